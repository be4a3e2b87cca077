// The colours a placed graphic names (GraphicColors.h).
#include "color/GraphicColors.h"

#include "color/ColorList.h"
#include "color/Inks.h"

#include "store/PageRecords.h"
#include "store/Segment.h"
#include "text/NameList.h"

#include "platform/base/ByteOrder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr std::int16_t kItemGiven = 0;
constexpr std::int16_t kLevelEnd = 1;

GraphicColorSource& Source()
{
    static GraphicColorSource source = nullptr;
    return source;
}

// The enumerator's answer as the walk reads it: true for an item, false at the end; an error
// leaves kErrRefused in *err.
bool Given(std::int16_t answer, lc::ErrCode* err)
{
    if (answer == kItemGiven)
        return true;
    if (answer != kLevelEnd)
        *err = lc::Fail(lc::kErrRefused);
    return false;
}

// One ink of a graphic's ink mix: its transfer entry (the name; texts and value left alone
// when merged) and its amount as a 16-bit component.
struct GatheredInk {
    InkTransfer entry;
    std::uint16_t amount;
};

// The ink mix of colour `item`, gathered one ink at a time. An ink beyond the most a colour
// record holds ends the gathering with kErrRefused before it is kept.
lc::ErrCode GatherInkMix(const GraphicColorInterface& graphic, int item,
                         std::vector<GatheredInk>* inks)
{
    inks->clear();
    if (!graphic.inkDefinition)
        return lc::kNoErr;
    lc::ErrCode err = lc::kNoErr;
    for (int ink = 0;; ++ink) {
        char name[kGraphicNameSize] = {};
        double amount = 0;
        if (!Given(graphic.inkDefinition(graphic.graphic, item, ink, name, &amount), &err))
            return err;
        if (inks->size() == kMaxColorInks)
            return lc::Fail(lc::kErrRefused);
        GatheredInk gathered{};
        gathered.entry.value = -1;
        std::memcpy(gathered.entry.name, name, strnlen(name, sizeof gathered.entry.name - 1));
        const double share = std::isfinite(amount) ? std::clamp(amount, 0.0, 1.0) : 0.0;
        gathered.amount = static_cast<std::uint16_t>(std::lround(share * 65535.0));
        inks->push_back(gathered);
    }
}

// The gathered inks merged into the ink list by name, and the colour's six-byte entries (ink
// id, amount) made from them.
lc::ErrCode InkMixEntries(HSTORELIST inkList, const std::vector<GatheredInk>& inks,
                          std::uint8_t* entries)
{
    std::vector<InkTransfer> transfer;
    for (const GatheredInk& ink : inks)
        transfer.push_back(ink.entry);
    lc::ErrCode err = MergeInkEntries(inkList, transfer.data(), transfer.size());
    for (std::size_t i = 0; i < inks.size() && err == lc::kNoErr; ++i) {
        std::int32_t id = -1;
        if (!GetProcessInkId(inks[i].entry.name, &id) &&
            !FindInkIdByName(inkList, inks[i].entry.name, &id))
            err = lc::Fail(kErrInkNotFound);
        lc::StoreLE32(entries + 6 * i, static_cast<std::uint32_t>(id));
        lc::StoreLE16(entries + 6 * i + 4, inks[i].amount);
    }
    return err;
}

// Colour `item` named `name` added from its definitions.
lc::ErrCode AddOneColor(const GraphicColorLists& lists, const GraphicColorInterface& graphic,
                        int item, char* name, bool spot)
{
    const std::uint16_t kind = spot ? kColorKindSpot : kColorKindProcess;
    std::vector<GatheredInk> inks;
    if (lc::ErrCode err = GatherInkMix(graphic, item, &inks); err != lc::kNoErr)
        return err;
    lc::ErrCode err = lc::kNoErr;
    std::uint16_t rgb[3] = {0, 0, 0};
    const bool hasRgb =
        graphic.rgbDefinition && Given(graphic.rgbDefinition(graphic.graphic, item, name, rgb), &err);
    if (err != lc::kNoErr)
        return err;
    if (!inks.empty()) {
        if (inks.size() < 2)
            return lc::Fail(lc::kErrRefused);
        std::uint8_t entries[6 * kMaxColorInks] = {};
        if ((err = InkMixEntries(lists.inks, inks, entries)) != lc::kNoErr)
            return err;
        return AddInkMixNamedColor(lists.colors, lists.inks, lists.names, name, kind,
                                   static_cast<std::uint16_t>(inks.size()), entries, rgb);
    }
    if (hasRgb)
        return AddRgbNamedColor(lists.colors, lists.inks, lists.names, name, kind, rgb);
    std::uint16_t cmyk[4] = {0, 0, 0, 0};
    if (graphic.cmykDefinition &&
        Given(graphic.cmykDefinition(graphic.graphic, item, name, cmyk), &err))
        return AddCmykNamedColor(lists.colors, lists.inks, lists.names, name, kind, cmyk);
    return err;
}

// Calls `each` with every colour name of the graphic until it or the walk fails.
template <typename Each>
lc::ErrCode WalkNames(const GraphicColorInterface& graphic, Each each)
{
    if (!graphic.colorName)
        return lc::kNoErr;
    lc::ErrCode err = lc::kNoErr;
    for (int item = 0; err == lc::kNoErr; ++item) {
        char name[kGraphicNameSize] = {};
        bool spot = false;
        if (!Given(graphic.colorName(graphic.graphic, item, name, &spot), &err))
            break;
        name[kGraphicNameSize - 1] = '\0';
        err = each(item, name, spot);
    }
    return err;
}

bool SegmentColors(const SEGMENT* seg, GraphicColorInterface* graphic)
{
    return seg && Source() && Source()(seg, graphic) && graphic->colorName;
}

}  // namespace

lc::ErrCode AddGraphicColors(const GraphicColorLists& lists, const GraphicColorInterface& graphic)
{
    if (lists.colors == 0 || lists.inks == 0 || lists.names == nullptr)
        return lc::Fail(lc::kErrRefused);
    SetReplaceAllAnswer(false);
    SetKeepAllAnswer(false);
    return WalkNames(graphic, [&](int item, char* name, bool spot) {
        return AddOneColor(lists, graphic, item, name, spot);
    });
}

lc::ErrCode ReleaseGraphicColors(const GraphicColorLists& lists,
                                 const GraphicColorInterface& graphic)
{
    return WalkNames(graphic, [&](int, char* name, bool) {
        return ReleaseNamedColorUse(lists.colors, lists.names, name);
    });
}

bool GraphicHasColorNames(const GraphicColorInterface& graphic)
{
    char name[kGraphicNameSize] = {};
    bool spot = false;
    return graphic.colorName && graphic.colorName(graphic.graphic, 0, name, &spot) == kItemGiven;
}

void SetGraphicColorSource(GraphicColorSource source)
{
    Source() = source;
}

lc::ErrCode AddSegmentColors(const SEGMENT* seg)
{
    GraphicColorInterface graphic;
    if (!SegmentColors(seg, &graphic))
        return lc::kNoErr;
    WritablePubColorLists open;
    if (lc::ErrCode err = open.Open(); err != lc::kNoErr)
        return err;
    NameList names;
    names.list = open.names;
    return AddGraphicColors({open.colors, open.inks, &names}, graphic);
}

lc::ErrCode ReleaseSegmentColors(const SEGMENT* seg)
{
    GraphicColorInterface graphic;
    if (!SegmentColors(seg, &graphic))
        return lc::kNoErr;
    NameList names;
    names.list = CurrentPub().tempListHandles[kTempColorArray];
    return ReleaseGraphicColors({0, 0, &names}, graphic);
}
