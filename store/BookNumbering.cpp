// Book page numbering. The two operations that change pages leave the current page first
// (SavePageRecord) and enter it again last (OpenPageLists), also after a failure in between, so
// that the publication is on a page whenever they return, and the page record copy that the
// current page holds is never lost under a change of the page list or of the page numbers.
#include "store/BookNumbering.h"

#include "store/DefaultsRecord.h"
#include "store/DocSetup.h"
#include "store/PageInsertion.h"
#include "store/PageNumberMarkers.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/Scopes.h"
#include "store/services/ComposeServices.h"
#include "store/services/EditServices.h"
#include "store/services/PaletteServices.h"
#include "store/services/PluginServices.h"
#include "store/services/StoryServices.h"
#include "store/services/ToolsServices.h"
#include "store/services/ViewServices.h"

namespace {

// The master numbers the relayout takes for the two masters of the first pair.
constexpr std::int16_t kLeftMasterNumber = kFirstMasterPageNumber;
constexpr std::int16_t kRightMasterNumber = kFirstMasterPageNumber + 1;
// The master text wrap applied again to every page after the sides changed.
constexpr std::uint16_t kAllSidesWrapKind = 3;

// Every table the numbering and the page switching under it use.
struct NumberingServices {
    const ViewServices* view = nullptr;
    const StoryServices* stories = nullptr;
    const ToolsServices* tools = nullptr;
    const EditServices* edit = nullptr;
    const ComposeServices* compose = nullptr;
    const PaletteServices* palettes = nullptr;
    const PluginServices* plugins = nullptr;
};

lc::ErrCode GetNumberingServices(NumberingServices* sv)
{
    return GetServices(&sv->view, &sv->stories, &sv->tools, &sv->edit, &sv->compose,
                       &sv->palettes, &sv->plugins);
}


std::int16_t Bit(bool on) { return on ? 1 : 0; }

// Enters the current page again; the first error is answered.
lc::ErrCode ReenterPage(lc::ErrCode err)
{
    const DEFAULTSREC& s = CurrentPub().settings;
    const lc::ErrCode opened = OpenPageLists(s.currentPage, 0, 0, Bit(IsOnMasterPage(s)), 1);
    return err != lc::kNoErr ? err : opened;
}

// The ids of the first two master records.
lc::ErrCode GetFirstMasterPair(std::int32_t* left, std::int32_t* right)
{
    const DocumentState& g = CurrentPub();
    HSTORELIST masters = 0;
    if (lc::ErrCode err = FSOpenList(g.store, g.settings.masterListId, 0, &masters);
        err != lc::kNoErr)
        return err;
    ListCloser closer(masters);
    if (FSGetListElementCount(masters) < 2)
        return lc::Fail(kErrStoreNoElement);
    *left = FSIdAtIndex(masters, 0);
    *right = FSIdAtIndex(masters, 1);
    return lc::kNoErr;
}

// Lays out the masters and the pages first..last again from the old sides to the new ones.
lc::ErrCode Relayout(const ViewServices& view, std::int16_t first, std::int16_t last,
                     std::int16_t parity, bool oldDouble, bool oldFacing, bool newDouble,
                     bool newFacing, std::int16_t flag)
{
    if (lc::ErrCode err = view.relayoutPageRange(kLeftMasterNumber, kRightMasterNumber, parity,
                                                 Bit(oldDouble), Bit(oldFacing), Bit(newDouble),
                                                 Bit(newFacing), flag);
        err != lc::kNoErr)
        return err;
    if (last < first)
        return lc::kNoErr;
    return view.relayoutPageRange(first, last, parity, Bit(oldDouble), Bit(oldFacing),
                                  Bit(newDouble), Bit(newFacing), flag);
}

// RenumberPubPages between leaving and entering the page.
lc::ErrCode Renumber(const NumberingServices& sv, DOCSETUP setup, std::int16_t relayout)
{
    const DEFAULTSREC& s = CurrentPub().settings;
    const std::int16_t n = setup.firstPage;
    const std::int16_t first = s.firstPageNumber;
    const std::int16_t count = s.pageCount;
    const auto last = static_cast<std::int16_t>(first + count - 1);
    const bool parity = IsDoubleSided(s) && ((n - first) & 1) != 0;
    if (parity) {
        if (lc::ErrCode err = Relayout(*sv.view, first, last, 0, IsDoubleSided(s), IsFacing(s),
                                       false, false, relayout);
            err != lc::kNoErr)
            return err;
        CurrentPubChange change;
        DEFAULTSREC& c = change->settings;
        c.options = static_cast<std::uint16_t>(
            c.options & ~(kDefaultsDoubleSided | kDefaultsFacingPages));
    }
    const bool toDouble = setup.doubleSided != 0;
    const bool toFacing = toDouble && setup.facingPages != 0;
    if (IsDoubleSided(s) != toDouble || IsFacing(s) != toFacing)
        if (lc::ErrCode err = Relayout(*sv.view, first, last, Bit(parity && toDouble),
                                       IsDoubleSided(s), IsFacing(s), toDouble, toFacing,
                                       relayout);
            err != lc::kNoErr)
            return err;
    if (lc::ErrCode err = ApplyDocSetup(&setup); err != lc::kNoErr)
        return err;
    {
        CurrentPubChange change;
        DEFAULTSREC& c = change->settings;
        if (!IsOnMasterPage(c))
            c.currentPage = static_cast<std::int16_t>(c.currentPage + (n - first));
        c.viewWord2346 = static_cast<std::uint16_t>(c.rightPage.left);
        c.viewWord2348 = static_cast<std::uint16_t>(c.rightPage.top);
    }
    if (lc::ErrCode err = RefreshPageNumberMarkers(); err != lc::kNoErr)
        return err;
    if (parity && count > 0)
        sv.tools->applyMasterWraps(0, count - 1, kAllSidesWrapKind, nullptr);
    return lc::kNoErr;
}

}  // namespace

lc::ErrCode RenumberPubPages(std::int16_t n, std::int16_t relayout)
{
    NumberingServices sv;
    if (lc::ErrCode err = GetNumberingServices(&sv); err != lc::kNoErr)
        return err;
    const DEFAULTSREC& s = CurrentPub().settings;
    if (n < 1 || n > kMaxPageNumber || n + s.pageCount - 1 > kMaxPageNumber)
        return lc::Fail(lc::kErrRefused);
    DOCSETUP setup;
    if (lc::ErrCode err = GetDocSetup(&setup); err != lc::kNoErr)
        return err;
    setup.firstPage = n;
    if (!IsDocSetupUsable(setup))
        return lc::Fail(lc::kErrRefused);
    std::int16_t toolState = sv.tools->toolState();
    if (lc::ErrCode err = SavePageRecord(&toolState); err != lc::kNoErr)
        return err;
    return ReenterPage(Renumber(sv, setup, relayout));
}

lc::ErrCode AddBlankLastPage(std::int16_t refreshIcons)
{
    NumberingServices sv;
    if (lc::ErrCode err = GetNumberingServices(&sv); err != lc::kNoErr)
        return err;
    const DEFAULTSREC& s = CurrentPub().settings;
    const std::int32_t a = std::int32_t{s.firstPageNumber} + s.pageCount;
    if (s.pageCount >= kMaxPubPages || a > kMaxPageNumber)
        return lc::Fail(lc::kErrRefused);
    std::int32_t leftMaster = 0;
    std::int32_t rightMaster = 0;
    if (lc::ErrCode err = GetFirstMasterPair(&leftMaster, &rightMaster); err != lc::kNoErr)
        return err;
    std::int16_t toolState = sv.tools->toolState();
    if (lc::ErrCode err = SavePageRecord(&toolState); err != lc::kNoErr)
        return err;

    const auto page = static_cast<std::int16_t>(a);
    const auto before = static_cast<std::int16_t>(a - 1);
    const bool twoSided = IsDoubleSided(s);
    const bool facing = IsFacing(s);
    // The last page stands alone on the left of its spread until the new page joins it: the
    // new page is odd, whatever the first page number and the count (pages 1-4 leave page 4
    // alone as much as pages 2-4 do).
    const bool lone = facing && (a & 1) != 0;
    if (lone)
        if (lc::ErrCode err = sv.view->relayoutPageRange(before, before, 0, Bit(twoSided),
                                                         Bit(facing), 0, 0, 1);
            err != lc::kNoErr)
            return ReenterPage(err);
    const std::int16_t countBefore = s.pageCount;
    lc::ErrCode err = InsertPages(page, 1, leftMaster, rightMaster);
    if (lone) {
        // The spread as it now stands: completed when the page went in (also when marking its
        // block failed afterwards), else the lone page alone again.
        const bool added = s.pageCount > countBefore;
        const lc::ErrCode laid = sv.view->relayoutPageRange(
            before, added ? page : before, 0, 0, 0, Bit(twoSided), Bit(facing), 1);
        if (err == lc::kNoErr)
            err = laid;
    }
    if (err == lc::kNoErr && refreshIcons)
        sv.view->placePageIconBar(0);
    return ReenterPage(err);
}

lc::ErrCode NextBookStartPage(std::uint16_t flags, std::int16_t* start, std::int16_t refreshIcons,
                              std::int16_t relayout)
{
    if (!start || *start < 0)
        return lc::Fail(lc::kErrRefused);
    if ((flags & kBookKeepPageNumbers) != 0)
        return lc::kNoErr;
    NumberingServices sv;
    if (lc::ErrCode err = GetNumberingServices(&sv); err != lc::kNoErr)
        return err;
    const DocumentState& g = CurrentPub();
    const DEFAULTSREC& s = g.settings;
    std::int32_t n = *start;
    if (n == 0 || (s.bookIndexOptions & kBookOwnFirstPage) != 0)
        n = s.firstPageNumber;
    if ((flags & kBookNextOddPage) != 0 && (n & 1) == 0)
        ++n;
    if ((flags & kBookNextEvenPage) != 0 && (n & 1) != 0)
        ++n;
    if (n + s.pageCount > kMaxPageNumber)
        n = (flags & kBookNextEvenPage) != 0 ? 2 : 1;
    // A setup the renumbering would refuse is refused before the blank page goes in.
    if (n != s.firstPageNumber) {
        DOCSETUP setup;
        if (lc::ErrCode err = GetDocSetup(&setup); err != lc::kNoErr)
            return err;
        setup.firstPage = static_cast<std::int16_t>(n);
        if (!IsDocSetupUsable(setup))
            return lc::Fail(lc::kErrRefused);
    }
    if ((flags & kBookAddBlankPage) != 0 &&
        (flags & (kBookNextOddPage | kBookNextEvenPage)) != 0 && (s.pageCount & 1) != 0 &&
        s.pageCount < kMaxPubPages)
        if (lc::ErrCode err = AddBlankLastPage(refreshIcons); err != lc::kNoErr)
            return err;
    if (n != s.firstPageNumber)
        if (lc::ErrCode err = RenumberPubPages(static_cast<std::int16_t>(n), relayout);
            err != lc::kNoErr)
            return err;
    if (lc::ErrCode err = FSMarkModified(g.store); err != lc::kNoErr)
        return err;
    *start = static_cast<std::int16_t>(s.pageCount + n);
    return lc::kNoErr;
}
