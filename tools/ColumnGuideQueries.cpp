/*
 * Compares column guides held in page records and gathers the settings record for the current
 * page, leaving the page records themselves unchanged. The test for custom columns rebuilds an
 * even layout on a scratch copy and compares it with the stored edges pair by pair.
 * GetColumnGuideSpec feeds that test with the margins, counts and gutters of the current
 * publication. The keep flags it yields also help decide the separate flag, so they have to be set
 * first.
 */
#include "tools/ColumnGuideQueries.h"

#include "platform/base/ByteOrder.h"
#include "tools/Autoflow.h"
#include "tools/Guides.h"
#include "tools/adjust/LayoutDescribe.h"

#include <algorithm>
#include <cstring>

namespace {

// Page-record flag: the left and right pages' columns are set separately.
constexpr std::uint16_t kPageColumnsSeparate = 0x0020;

// The two sides' words lie next to each other, so side 1 reads two bytes after side 0. The side is
// not checked here; SameColumnGuides does that before calling.
std::int16_t Gutter(const PageRecord& page, int side)
{
    return static_cast<std::int16_t>(
        lc::LoadLE16(PageBytes(page) + kPageLayoutWord2At + 2 * static_cast<std::size_t>(side)));
}

std::int16_t Width(const ShortRect& area)
{
    return static_cast<std::int16_t>(area.right - area.left);
}

}  // namespace

bool ColumnsAreCustom(const PageRecord& page, int side, std::uint16_t count, std::int16_t gutter,
                      std::int16_t start, std::int16_t end)
{
    if (side != 0 && side != 1)
        return false;
    PageRecord even = page;
    // Without an even layout there is nothing to compare against, and the columns then count as
    // not custom.
    if (!SpreadColumnGuides(&even, side, count, gutter, start, end))
        return false;
    // The loop bound is read back from the spread copy and not taken from the count argument,
    // whose bit 15 can carry the direction.
    const std::int16_t n = PageColumnCount(even, side);
    for (std::int16_t c = 0; c < n; ++c) {
        std::int16_t a = 0, b = 0, x = 0, y = 0;
        GetPageColumn(even, side, c, &a, &b);
        GetPageColumn(page, side, c, &x, &y);
        // Compared as 16-bit words: spans above 31680 units wrap the same way on both sides.
        if (static_cast<std::uint16_t>(a) != static_cast<std::uint16_t>(x) ||
            static_cast<std::uint16_t>(b) != static_cast<std::uint16_t>(y))
            return true;
    }
    return false;
}

void MarkCustomColumns(const PageRecord& page, ColumnGuideSpec* spec, const ShortRect areas[2])
{
    if (!spec || !areas)
        return;
    spec->keepLeft = ColumnsAreCustom(page, 0, static_cast<std::uint16_t>(spec->leftCount),
                                      spec->leftGutter, areas[0].left, areas[0].right)
                         ? 1
                         : 0;
    spec->keepRight = ColumnsAreCustom(page, 1, static_cast<std::uint16_t>(spec->rightCount),
                                       spec->rightGutter, areas[1].left, areas[1].right)
                          ? 1
                          : 0;
}

bool SameColumnGuides(const PageRecord& a, const PageRecord& b, int side)
{
    if (side != 0 && side != 1)
        return false;
    const std::int16_t n = PageColumnCount(a, side);
    // Comparing the count words first lets the single n taken from record a serve both records in
    // the loop.
    if (lc::LoadLE16(PageBytes(a) + kPageLayoutWord1At + 2 * static_cast<std::size_t>(side)) !=
            lc::LoadLE16(PageBytes(b) + kPageLayoutWord1At + 2 * static_cast<std::size_t>(side)) ||
        Gutter(a, side) != Gutter(b, side))
        return false;
    for (std::int16_t c = 0; c < std::min<std::int16_t>(n, kMaxColumns); ++c) {
        std::int16_t a1 = 0, a2 = 0, b1 = 0, b2 = 0;
        GetPageColumn(a, side, c, &a1, &a2);
        GetPageColumn(b, side, c, &b1, &b2);
        if (a1 != b1 || a2 != b2)
            return false;
    }
    return true;
}

void GetColumnGuideSpec(std::int16_t toolState, ColumnGuideSpec* out)
{
    if (!out)
        return;
    const DocumentState& g = CurrentPub();
    const ShortRect areas[2] = {SideMargins(&g.master, g.settings, 0),
                                SideMargins(&g.master, g.settings, 1)};
    // Starting from the current record keeps the fields that nothing below overwrites.
    ColumnGuideSpec k = CurrentColumnGuideSpec();
    k.leftWidth = Width(areas[0]);
    k.rightWidth = Width(areas[1]);
    if (toolState == 1) {
        k.leftPresent = 0;
        k.rightPresent = 1;
        k.leftCount = k.rightCount = static_cast<std::int16_t>(g.settings.columnCount);
        k.leftGutter = k.rightGutter = static_cast<std::int16_t>(g.settings.columnGutter);
        k.keepLeft = k.keepRight = 0;
        k.separate = 0;
    } else {
        MarkCustomColumns(g.page, &k, areas);
        const bool both = k.leftPresent != 0 && k.rightPresent != 0;
        const bool flagged = (lc::LoadLE16(PageBytes(g.page)) & kPageColumnsSeparate) != 0;
        // With both pages present, counts of 2 and 3 give 1 even when the page flag is clear. With
        // one page absent the result is 0 whatever the flag says.
        k.separate = both && (flagged || k.keepLeft != k.keepRight || k.leftCount != k.rightCount)
                         ? 1
                         : 0;
    }
    *out = k;
}
