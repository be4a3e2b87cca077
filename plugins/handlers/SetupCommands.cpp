/*
 * Changes the page size, margins, page sides and page numbering of the current publication. Each
 * command reads the present setup into a DOCSETUP, overwrites the fields its checked arguments are
 * about and hands the record on, so the other fields keep their present values. Page size and
 * margins go through AdjustToSetup, which can also have the layout adjusted; sides and numbering
 * go to ApplyDocumentSetup directly.
 */
#include "plugins/handlers/SetupCommands.h"

#include "plugins/commands/HandlerFrame.h"

#include "platform/store/Store.h"
#include "store/DocSetup.h"
#include "store/PageRecords.h"
#include "tools/ToolState.h"
#include "tools/adjust/LayoutAdjust.h"
#include "view/PageManagement.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

constexpr std::uint16_t kOptionFacing = 0x0002;
constexpr std::uint16_t kOptionFacingTall = 0x0004;   // with facing pages: the narrow side is the width
// The numbering word's restart bit.
constexpr std::uint16_t kNumberingRestart = 0x0080;
// Passed for a numbering argument whose present value should stay.
constexpr std::int16_t kKeep = -2;
// Byte 60 of the setup record: the layout adjustment asked for.
constexpr std::size_t kSetupAdjustAt = 60 - offsetof(DOCSETUP, reserved30);

// With facing pages one side may be long and the other must be narrow; the tall option makes the
// narrow one the width. Without facing pages both sides share kMaxPageSide.
void SizeLimits(std::uint32_t* width, std::uint32_t* height)
{
    const std::uint16_t options = CurrentPub().settings.options;
    *width = *height = kMaxPageSide;
    if ((options & kOptionFacing) != 0) {
        const bool tall = (options & kOptionFacingTall) != 0;
        *width = tall ? kFacingNarrowSide : kFacingLongSide;
        *height = tall ? kFacingLongSide : kFacingNarrowSide;
    }
}

// The present setup, the record the setup operations compare against.
lc::ErrCode PresentSetup(DOCSETUP* setup)
{
    if (CurrentPub().store == 0)
        return kErrNotAvailable;
    return GetDocSetup(setup) == lc::kNoErr ? lc::kNoErr : kErrCmdFailed;
}

// The setup changed, with the layout adjusted by the rules only when `adjust` asks (the whole
// setup then goes to the adjustment, its byte 60 set); the user's own choice of adjusting is
// the same afterwards.
void AdjustToSetup(DOCSETUP setup, std::int16_t kind, std::int16_t adjust)
{
    // The option bit is noted first because it may differ after the adjustment. Just that bit is
    // put back, so other guide options keep what the adjustment left.
    const std::uint16_t remembered = CurrentPub().settings.guideOptions & kGuideOptionAdjustOnSetup;
    const std::int32_t on = adjust > 0 ? 1 : 0;
    std::memcpy(setup.reserved30 + kSetupAdjustAt, &on, sizeof on);
    // A wanted adjustment passes the whole setup as its kind; otherwise just the kind the caller
    // changed is applied.
    AdjustLayoutToSetup(&CurrentToolState(), &setup, on != 0 ? kSetupKindAll : kind);
    if ((CurrentPub().settings.guideOptions & kGuideOptionAdjustOnSetup) != remembered) {
        CurrentPubChange pub;
        pub->settings.guideOptions = static_cast<std::uint16_t>(
            (pub->settings.guideOptions & ~kGuideOptionAdjustOnSetup) | remembered);
        lc::IgnoreCode(FSMarkModified(pub->store), "the option is kept in memory either way");
    }
}

}  // namespace

// Longer text is cut: "ABCDE" in a field of 4 becomes "ABC" and a zero. The field is cleared
// first, so a null text leaves it all zero and no old bytes follow a shorter prefix.
void CopyNumberPrefix(const char* text, char* field, std::size_t size)
{
    if (!field || size == 0)
        return;
    std::memset(field, 0, size);
    if (text)
        std::memcpy(field, text, strnlen(text, size - 1));
}

lc::ErrCode CmdSetPageSize(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    std::int32_t width = 0, height = 0;
    if (lc::ErrCode err = LongArg(c, 0, &width); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = LongArg(c, 1, &height); err != lc::kNoErr)
        return err;
    std::int16_t adjust = 0;
    // The third argument may be missing, which counts as 0; a negative one is raised to 0 as well.
    if (c->params->CountParms() > 2) {
        if (lc::ErrCode err = ShortArg(c, 2, &adjust); err != lc::kNoErr)
            return err;
        adjust = std::max<std::int16_t>(adjust, 0);
    }
    std::uint32_t maxWidth = 0, maxHeight = 0;
    SizeLimits(&maxWidth, &maxHeight);
    // A negative number turned unsigned becomes huge (-1 is 4294967295), so a single range test
    // covers it too.
    if (lc::ErrCode err = CheckULongRange(static_cast<std::uint32_t>(width), kMinPageWidth, maxWidth, 1);
        err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = CheckULongRange(static_cast<std::uint32_t>(height), kMinPageHeight, maxHeight, 2);
        err != lc::kNoErr)
        return err;
    DOCSETUP setup;
    if (lc::ErrCode err = PresentSetup(&setup); err != lc::kNoErr)
        return err;
    setup.width = static_cast<std::uint16_t>(width);
    setup.height = static_cast<std::uint16_t>(height);
    AdjustToSetup(setup, kSetupKindPageSize, adjust);
    return lc::kNoErr;
}

lc::ErrCode CmdSetMargins(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    const DEFAULTSREC& s = CurrentPub().settings;
    const std::uint32_t w = static_cast<std::uint32_t>(s.rightPage.right - s.rightPage.left);
    const std::uint32_t h = static_cast<std::uint32_t>(s.rightPage.bottom - s.rightPage.top);
#pragma pack(push, 1)
    // Packed so that four 32-bit values and one 16-bit value take 18 bytes. With usual alignment
    // the structure would be padded to 20, and sizeof m would no longer be the size of the
    // arguments.
    struct {
        std::int32_t inside, top, outside, bottom;
        std::int16_t adjust;
    } m{};
#pragma pack(pop)
    if (lc::ErrCode err = c->params->Lock(&m, sizeof m); err != lc::kNoErr)
        return err;
    c->params->Release();
    // Checked as unsigned 16-bit values, in this order.
    const std::uint16_t inside = static_cast<std::uint16_t>(m.inside);
    const std::uint16_t outside = static_cast<std::uint16_t>(m.outside);
    const std::uint16_t top = static_cast<std::uint16_t>(m.top);
    const std::uint16_t bottom = static_cast<std::uint16_t>(m.bottom);
    if (m.inside < 0 || inside > w)
        return ReportBadArg(1);
    if (m.outside < 0 || outside > w)
        return ReportBadArg(3);
    if (m.top < 0 || top > h)
        return ReportBadArg(2);
    if (m.bottom < 0 || bottom > h)
        return ReportBadArg(4);
    // Two margins that pass alone can still meet: 6120 and 6120 on a page 12240 wide leave nothing
    // between them. The outside or bottom margin is the one reported for its pair.
    if (std::uint32_t{inside} + outside + kMinPageWidth > w)
        return ReportBadArg(3);
    if (std::uint32_t{top} + bottom + kMinPageHeight > h)
        return ReportBadArg(4);
    DOCSETUP setup;
    if (lc::ErrCode err = PresentSetup(&setup); err != lc::kNoErr)
        return err;
    setup.insideMargin = inside;
    setup.outsideMargin = outside;
    setup.topMargin = top;
    setup.bottomMargin = bottom;
    AdjustToSetup(setup, kSetupKindMargins, std::max<std::int16_t>(m.adjust, 0));
    return lc::kNoErr;
}

lc::ErrCode CmdSetPageSides(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    DOCSETUP setup;
    std::int16_t twoSided = 0, facing = 0;
    if (lc::ErrCode err = ShortArg(c, 0, &twoSided); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = ShortArg(c, 1, &facing); err != lc::kNoErr)
        return err;
    // Facing pages need double-sided ones. A single-sided call with facing 1 is refused, while
    // another facing value becomes 0. A double-sided call with a negative value gets 1, so 1 and
    // -1 turn both on.
    if (twoSided == 0 && facing == 1)
        return ReportBadArg(2);
    if (twoSided != 0 && facing < 0)
        facing = 1;
    if (twoSided == 0)
        facing = 0;
    const DEFAULTSREC& s = CurrentPub().settings;
    if (facing != 0) {
        // The limits are worked out here rather than with SizeLimits, which goes by the facing
        // option in force: with that still off it would answer kMaxPageSide.
        const bool tall = (s.options & kOptionFacingTall) != 0;
        const std::uint32_t w = static_cast<std::uint32_t>(s.rightPage.right - s.rightPage.left);
        const std::uint32_t h = static_cast<std::uint32_t>(s.rightPage.bottom - s.rightPage.top);
        if (w > (tall ? kFacingNarrowSide : kFacingLongSide) || h > (tall ? kFacingLongSide : kFacingNarrowSide))
            return kErrNotAvailable;
    }
    if (lc::ErrCode err = PresentSetup(&setup); err != lc::kNoErr)
        return err;
    setup.doubleSided = twoSided != 0 ? 1 : 0;
    setup.facingPages = facing != 0 ? 1 : 0;
    return ApplyDocumentSetup(&setup, kSetupKindSides, 1);
}

lc::ErrCode CmdSetPageNumbering(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
#pragma pack(push, 1)
    struct {
        std::int16_t start, count, restart, style;
        const char* prefix;
    } n{};
#pragma pack(pop)
    if (c->params->Lock(&n, sizeof n) != lc::kNoErr)
        return kErrCmdFailed;
    // As large as the settings' own field, so the last memcpy fills all of it. The argument is
    // just a pointer, so its text is copied before the block is released.
    char prefix[sizeof DEFAULTSREC{}.setupText];
    CopyNumberPrefix(n.prefix, prefix, sizeof prefix);
    c->params->Release();
    const DEFAULTSREC& s = CurrentPub().settings;
    DOCSETUP setup;
    if (lc::ErrCode err = PresentSetup(&setup); err != lc::kNoErr)
        return err;
    if (n.start != kKeep) {
        if (n.start < 1 || n.start > 9999)
            return ReportBadArg(1);
        setup.firstPage = n.start;
    }
    // A kept start counts as 0, which leaves the limit at 999 pages. With start 9990 the limit is
    // 10000 - 9990 = 10, so the last page is 9999.
    const std::int32_t start = n.start == kKeep ? 0 : n.start;
    if (n.count != kKeep) {
        if (n.count < 1 || n.count > std::min<std::int32_t>(999, 10000 - start))
            return ReportBadArg(2);
        setup.pageCount = n.count;
    }
    if (n.restart == 1)
        setup.numberingWord = kNumberingRestart;
    else if (n.restart == kKeep)
        setup.numberingWord = s.bookIndexOptions;
    else if (n.restart == 0)
        setup.numberingWord = 0;
    else
        return ReportBadArg(3);
    // Values 0 to 4 are stored as given, and 1000 and 1001 become 5 and 6. Passing 5 or 6 directly
    // is refused.
    std::uint16_t style = 0;
    if (n.style == kKeep)
        style = s.pageNumberStyle;
    else if (n.style >= 0 && n.style <= 4)
        style = static_cast<std::uint16_t>(n.style);
    else if (n.style == 1000 || n.style == 1001)
        style = static_cast<std::uint16_t>(n.style - 995);
    else
        return ReportBadArg(4);
    if (lc::ErrCode err = ApplyDocumentSetup(&setup, kSetupKindNumbering, 1); err != lc::kNoErr)
        return err;
    // Style and prefix are written straight to the settings, after the setup has been applied, so
    // a refused setup leaves both as they were.
    CurrentPubChange pub;
    pub->settings.pageNumberStyle = style;
    std::memcpy(pub->settings.setupText, prefix, sizeof prefix);
    return FSMarkModified(pub->store);
}
