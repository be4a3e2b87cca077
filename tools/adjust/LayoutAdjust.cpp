/*
 * Refits objects and guides after a change to column guides, document setup or master pages. Each
 * adjusting command commits a checkpoint, takes a snapshot of the old pages, saves the old page
 * rectangles, makes its change and saves the new ones, in that order. The pages concerned are then
 * visited; old and new layout are gathered per page or spread into a SpreadFacts, the rules run
 * over it, and the results are written to the current page. Master pages come before ordinary
 * ones. A failure after the change reopens the store at the checkpoint, and success installs an
 * undo that does the same.
 */
#include "tools/adjust/LayoutAdjust.h"

#include "app/framework/Alerts.h"
#include "app/framework/DialogItems.h"
#include "app/framework/DialogRunner.h"
#include "platform/win/MessageBox.h"
#include "store/DocSetup.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/Predicates.h"
#include "store/Progress.h"
#include "store/SaveClose.h"
#include "store/services/ShellServices.h"
#include "store/services/ToolsServices.h"
#include "tools/Autoflow.h"
#include "tools/Guides.h"
#include "tools/Invalidate.h"
#include "tools/ToolState.h"
#include "tools/Undo.h"
#include "tools/adjust/LayoutApply.h"
#include "view/PageManagement.h"
#include "view/PageOffsets.h"

#include <cstring>

namespace {

// Undo reopens the store at the checkpoint committed before the change instead of reversing single
// edits, so one step takes back columns, guides and objects on all the pages visited. The undo
// record is cleared afterwards because nothing is kept to redo from.
void UndoLayoutAdjust(std::int16_t* toolState)
{
    lc::IgnoreCode(ReopenPubStore(toolState), "a failed reopen shows its own alert");
    lc::IgnoreCode(ClearUndo(), "the return to the checkpoint has no redo");
    RefreshUndoItem();
    InvalPubView();
}

// Called only once a command has succeeded. The earlier operation was already made final by
// CommitUndo before the checkpoint, so overwriting the undo routine here loses nothing that could
// still be undone.
void SetAdjustUndo(std::uint16_t string)
{
    UndoState& u = CurrentUndo();
    u.undoA = &UndoLayoutAdjust;
    u.undoString = string;
    RefreshUndoItem();
}

// The way back when a command fails after its change began. Unlike UndoLayoutAdjust it leaves the
// undo record alone, since no adjust undo has been set at that point.
void Revert(std::int16_t* toolState)
{
    lc::IgnoreCode(ReopenPubStore(toolState), "a failed reopen shows its own alert");
    InvalPubView();
}

// The failure of a step before the change: shown once, nothing changed.
void AlertAdjust(lc::ErrCode err)
{
    // The error code itself serves as the alert's reason, narrowed to 16 bits.
    ErrorAlert(0, kAlertLayoutAdjust, static_cast<std::int16_t>(err));
}

// The sides of the current page that column guides are set on.
void SidesOf(std::int32_t page, bool* left, bool* right)
{
    // Side 0 is a left page, 1 a right page and 2 a spread showing both, so a spread sets both
    // flags.
    const std::int16_t side = GetPageSide(page);
    *left = side == 0 || side == 2;
    *right = side == 1 || side == 2;
}

// Spreads `count` columns evenly between the margins that the master gives this side. The page is
// marked as having its own layout only when the guides were really set; a side left as it was
// keeps its mark.
void SetSideColumns(PageRecord* page, const MasterPageRecord& master, const DEFAULTSREC& s,
                    int side, std::int16_t count, std::int16_t gutter)
{
    // A count of 0, which a caller without the dialog can pass, leaves this side's columns as they
    // are.
    if (count < 1)
        return;
    const ShortRect m = SideMargins(&master, s, side);
    if (SpreadColumnGuides(page, side, static_cast<std::uint16_t>(count), gutter, m.left, m.right))
        SetPageOwnLayout(page, side, 1);
}

}  // namespace

// ---- Dialog 5 -----------------------------------------------------------------------------------

ColumnGuideSpec CurrentColumnGuideSpec()
{
    // Reads the columns of the page now shown, so it has to run before any change.
    // ColumnGuidesCommand keeps a copy of the result to tell whether the dialog altered anything.
    const DocumentState& g = CurrentPub();
    ColumnGuideSpec k{};
    bool left = false, right = false;
    SidesOf(g.settings.currentPage, &left, &right);
    k.leftPresent = left ? 1 : 0;
    k.rightPresent = right ? 1 : 0;
    for (int side = 0; side < 2; ++side) {
        // A page that reports no columns counts as one column, which keeps the value inside the
        // dialog's range starting at 1.
        const std::int16_t n = std::max<std::int16_t>(PageColumnCount(g.page, side), 1);
        // The gutter is read straight from the page record's bytes as a little-endian 16-bit word:
        // the left side's at kPageLayoutWord2At, the right side's two bytes further on.
        const auto gutter = static_cast<std::int16_t>(
            lc::LoadLE16(PageBytes(g.page) + kPageLayoutWord2At + 2 * static_cast<std::size_t>(side)));
        (side == 0 ? k.leftCount : k.rightCount) = n;
        (side == 0 ? k.leftGutter : k.rightGutter) = gutter;
    }
    k.unitWord = g.settings.horizontalUnit;
    k.adjust = (g.settings.guideOptions & kGuideOptionAdjustOnColumns) != 0 ? 1 : 0;
    return k;
}

// Event 0 fills the fields; for other events the low word is the number of the item used. The
// record is written only on OK, so a cancel or a rejected field leaves the caller's values
// untouched.
std::int16_t ColumnGuidesDialogProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* k = static_cast<ColumnGuideSpec*>(data);
    if (!k)
        return kDlgNotHandled;
    // The dialog has one pair of fields for two sides. The right side's values are shown whenever
    // a right page is present, and also when neither side is; the left side's only when it stands
    // alone.
    const bool right = k->rightPresent != 0 || k->leftPresent == 0;
    if (event == 0) {
        SetDlgInt16(context, kColumnItemCount, right ? k->rightCount : k->leftCount);
        SetDlgMeasureH(context, kColumnItemGutter, right ? k->rightGutter : k->leftGutter);
        SetDlgUnitName(context, kColumnItemUnit);
        CheckDlgBox(context, kColumnItemAdjust, k->adjust != 0 ? 1 : 0);
        return kDlgNotHandled;
    }
    switch (LOWORD(event)) {
    case IDOK: {
        std::int32_t count = 0, gutter = 0;
        // GetDlgValueChecked gives the alert for a bad value, and a nonzero result keeps the
        // dialog open. Both fields are checked before either is stored.
        if (GetDlgValueChecked(context, kColumnItemCount, &count, kDlgValueInteger, 1, kMaxColumns,
                               kAlertColumnField, kReasonOutOfRange) != 0)
            return kDlgHandled;
        if (GetDlgValueChecked(context, kColumnItemGutter, &gutter, kDlgValueLength, 0,
                               kMaxColumnGutter, kAlertColumnField, kReasonOutOfRange) != 0)
            return kDlgHandled;
        // Both sides get the same values. With 2 columns on the left and 3 on the right the field
        // shows 3, and OK stores 3 for both.
        k->leftCount = k->rightCount = static_cast<std::int16_t>(count);
        k->leftGutter = k->rightGutter = static_cast<std::int16_t>(gutter);
        k->adjust = IsDlgBoxChecked(context, kColumnItemAdjust) ? 1 : 0;
        return kDlgEndOk;
    }
    case IDCANCEL:
        return kDlgEndCancel;
    default:
        return kDlgNotHandled;
    }
}

// Ties the procedure to the dialog number that ColumnGuidesCommand passes to RunDialog, so it has
// to be called before that command can show the dialog.
bool InstallColumnGuidesDialog()
{
    return SetDialogProc(kColumnGuidesDialog, &ColumnGuidesDialogProc);
}

// ---- Per page ------------------------------------------------------------------------------------

lc::ErrCode AdjustPageLayout(SpreadFacts* s, std::int32_t p, const PageSnapshot& z,
                             LayoutRulesIface& rules)
{
    // Page `p` must already be current: the new layout is read from the page shown, and guides and
    // objects are written back to it. The facts are filled by one of three branches (a master, a
    // single page, a spread) and then share one path through the rules.
    const DEFAULTSREC& now = CurrentPub().settings;
    const bool master = IsOnMasterPage(now);
    const std::int16_t side = GetPageSide(p);
    // The snapshot knows pages by their old numbers. If the first page went from 1 to 3, the shift
    // is 2 and page 5 is looked up as old page 3.
    const std::int32_t shift = now.firstPageNumber - z.firstPage;
    lc::ErrCode err = lc::kNoErr;
    if (master) {
        PageFacts* f = side != 0 ? &s->right : &s->left;
        SetPageFactsSide(f, side, 0);
        err = DescribeOldPage(z, p - kFirstMasterPageNumber, true, f);
        if (err == lc::kNoErr)
            DescribeNewPage(f);
    } else if (side != 2) {
        PageFacts* f = side != 0 ? &s->right : &s->left;
        SetPageFactsSide(f, side, 0);
        // In a facing publication the left page of a spread has the even number, so when only the
        // left side is shown for an odd number the facts come from the page before: 5 is looked up
        // as 4.
        const std::int32_t q = side == 0 && IsFacing(now) && (p % 2) != 0 ? p - 1 : p;
        err = DescribeOldPage(z, q - shift, false, f);
        if (err == lc::kNoErr)
            DescribeNewPage(f);
    } else {
        // Either page of a spread leads to the same pair: 4 and 5 both give q = 4, the left page,
        // with 5 as the right one.
        const std::int32_t q = (p % 2) != 0 ? p - 1 : p;
        SetPageFactsSide(&s->left, 0, 1);
        err = DescribeOldPage(z, q - shift, false, &s->left);
        if (err == lc::kNoErr) {
            DescribeNewPage(&s->left);
            SetPageFactsSide(&s->right, 1, 1);
            // The right page may be absent from the snapshot. That is no error: its side is
            // emptied and the spread is adjusted with the left page alone, whereas a left page
            // that cannot be described stops the whole step.
            if (DescribeOldPage(z, q + 1 - shift, false, &s->right) != lc::kNoErr) {
                ClearPageFacts(&s->right);
            } else {
                // Both sides go to the rules together, so the right page's guides are numbered on
                // from the left page's. With 2 horizontal and 3 vertical guides on the left, the
                // right page's numbers move up by 2 and 3.
                RenumberGuideFacts(&s->right, static_cast<std::uint16_t>(s->left.horGuides.size()),
                                   static_cast<std::uint16_t>(s->left.verGuides.size()));
                DescribeNewPage(&s->right);
            }
        }
    }
    if (err == lc::kNoErr) {
        // Objects are collected only after the sides are described, and for both sides at once.
        CollectObjectFacts(s, z);
        err = rules.RunRules(*s, kLayoutRulesFile);
        if (err == lc::kNoErr) {
            // The old guides are removed only once the rules have succeeded. They are cleared once
            // for the whole page or spread, before either side is stored; clearing between the two
            // would drop the left side's new guides.
            ClearCurrentPageGuides();
            if (s->left.present)
                StoreGuideFacts(s->left);
            if (s->right.present)
                StoreGuideFacts(s->right);
            err = ApplyObjectFacts(*s);
        }
    } else {
        // Only a failure to describe the page is alerted here. An error from the rules or from
        // placing the objects is just returned, and the command above reverts on it.
        AlertAdjust(err);
    }
    // Emptied on success and failure alike, because AdjustPageRun passes the same record on to the
    // next page.
    ClearSpreadFacts(s);
    return err;
}

namespace {

// Pages first..last, each made current and adjusted (a spread as one); with `masters` only
// those whose spread shows one of the two master records.
lc::ErrCode AdjustPageRun(std::int32_t first, std::int32_t last, std::int16_t* toolState,
                          SpreadFacts* spread, const PageSnapshot& z, LayoutRulesIface& rules,
                          PROGRESSREC* progress, const std::int32_t* masters)
{
    // The step depends on the page: for 2 to 5 in a facing publication the loop visits 2, which
    // covers 3, and then 4, which covers 5.
    for (std::int32_t p = first; p <= last;) {
        if (lc::ErrCode err = SwitchPage(toolState, static_cast<std::int16_t>(p), 0, 0, 1, 0);
            err != lc::kNoErr) {
            AlertAdjust(err);
            return err;
        }
        const std::int32_t step = GetPageSide(p) == 2 ? 2 : 1;
        bool wanted = masters == nullptr;
        if (!wanted) {
            // Both ids start at -1, meaning no master.
            std::int32_t l = -1, r = -1;
            GetSpreadMasterIds(CurrentPub().page.id, false, &l, &r);
            // The test for -1 is needed because `masters` may hold -1 as well; without it a page
            // with no master would match an absent one and be adjusted.
            for (const std::int32_t id : {l, r})
                wanted = wanted || (id != -1 && (id == masters[0] || id == masters[1]));
        }
        if (wanted)
            if (lc::ErrCode err = AdjustPageLayout(spread, p, z, rules); err != lc::kNoErr)
                return err;
        // Pages passed over are stepped too, and a spread counts as two, because the total given
        // at the start counts pages and not visits. An error from the step, such as a cancel, ends
        // the run.
        if (progress)
            if (lc::ErrCode err = StepProgressRec(progress, 0, step, 0); err != lc::kNoErr)
                return err;
        p += step;
    }
    return lc::kNoErr;
}

}  // namespace

lc::ErrCode AdjustPages(std::int32_t count, std::int32_t, std::int16_t* toolState,
                        SpreadFacts* spread, const PageSnapshot& z, LayoutRulesIface& rules,
                        PROGRESSREC* progress)
{
    // The run starts at the publication's own first page number: with a first page of 5 and a
    // count of 3 it covers 5 to 7.
    const std::int32_t first = CurrentPub().settings.firstPageNumber;
    return AdjustPageRun(first, first + count - 1, toolState, spread, z, rules, progress, nullptr);
}

// ---- Master spreads --------------------------------------------------------------------------------

namespace {

// The index of master record `id` in the snapshot; -1 when it holds none.
std::int32_t SnapshotMasterIndex(const PageSnapshot& z, std::int32_t id)
{
    // Master ids are stable names, while the snapshot lookup and SwitchPage go by the record's
    // index, so the callers translate here first.
    for (std::size_t j = 0; j < z.masters.size(); ++j)
        if (z.masters[j].page.id == id)
            return static_cast<std::int32_t>(j);
    return -1;
}

// Master j of the snapshot as it was and the current master as it is, as one side of the facts;
// false (the side absent) when the snapshot does not hold it.
bool DescribeMasterSide(PageFacts* f, std::int16_t side, std::int32_t spread, const PageSnapshot& z,
                        std::int32_t j)
{
    // On failure the half-filled side is emptied, so that later tests of `present` pass over it.
    // The new state is added only to a side whose old state was found.
    SetPageFactsSide(f, side, spread);
    if (DescribeOldPage(z, j, true, f) != lc::kNoErr) {
        ClearPageFacts(f);
        return false;
    }
    DescribeNewPage(f);
    return true;
}

// The master spread of master records iL and iR adjusted as one: the left master described
// first (a failure there leaves the right side alone), then the right one, which holds the
// spread's objects and takes the spread's guides. Without the move-guides preference the
// guides the right master has stay and the rules' guides are added to them.
lc::ErrCode AdjustMasterSpread(SpreadFacts* s, std::int16_t* toolState, std::int32_t iL,
                               std::int32_t iR, const PageSnapshot& z, LayoutRulesIface& rules)
{
    // A missing index takes the value of the other, so a lone master ends up with iL equal to iR.
    // With iL = 4 and iR = -1 both become 4, the left step is skipped and the master is handled as
    // a single right side.
    if (iR < 0)
        iR = iL;
    if (iL < 0)
        iL = iR;
    // Neither master is in the snapshot, so there is no old layout to compare with, and this
    // counts as success.
    if (iR < 0)
        return lc::kNoErr;
    if (iR != iL && SwitchPage(toolState, static_cast<std::int16_t>(iL), 0, 0, 0, 1) == lc::kNoErr)
        static_cast<void>(DescribeMasterSide(&s->left, 0, 1, z, iL));
    // The right master is entered last and stays current, since the objects and guides below are
    // written to the current page.
    lc::ErrCode err = SwitchPage(toolState, static_cast<std::int16_t>(iR), 0, 0, 0, 1);
    if (err == lc::kNoErr && !DescribeMasterSide(&s->right, 1, iR != iL ? 1 : 0, z, iR))
        err = lc::Fail(lc::kErrRefused);
    if (err != lc::kNoErr) {
        AlertAdjust(err);
    } else {
        CollectObjectFacts(s, z);
        err = rules.RunRules(*s, kLayoutRulesFile);
        if (err == lc::kNoErr) {
            err = ApplyObjectFacts(*s);
            // Objects are placed before the guides are touched here, the reverse of the order in
            // AdjustPageLayout.
            if (err == lc::kNoErr && (s->prefs & kGuideOptionMoveGuides) != 0)
                ClearCurrentPageGuides();
            StoreGuideFacts(s->right);
        }
    }
    ClearSpreadFacts(s);
    return err;
}

// Document Setup's pass over the master pages: each master spread of a facing publication
// (a left record followed by its right one) as one, every other master alone. Single-sided
// publications show only the second master of each pair; double-sided ones without facing
// pages show both, except the second of a pair of one-page masters.
lc::ErrCode AdjustSetupMasters(SpreadFacts* s, std::int16_t* toolState, const PageSnapshot& z,
                               LayoutRulesIface& rules, PROGRESSREC* progress)
{
    const DEFAULTSREC& now = CurrentPub().settings;
    const bool twoSidedOnly = IsDoubleSided(now) && !IsFacing(now);
    const auto count = static_cast<std::int32_t>(z.masters.size());
    const std::int32_t step = twoSidedOnly ? 1 : 2;
    // With six records this visits 1, 3 and 5, or 0 to 5 when the publication is double-sided
    // without facing pages.
    for (std::int32_t j = twoSidedOnly ? 0 : 1; j < count; j += step) {
        const MasterPageRecord& m = z.masters[static_cast<std::size_t>(j)];
        // The even index, 0, 2 or 4, is the first record of its pair.
        if (twoSidedOnly && m.kind == kMasterKindSingle1 && j % 2 == 0)
            continue;
        lc::ErrCode err = SwitchPage(toolState, static_cast<std::int16_t>(j), 0, 0, 1, 1);
        if (err != lc::kNoErr) {
            AlertAdjust(err);
            return err;
        }
        const std::int16_t side = GetPageSide(kFirstMasterPageNumber + j);
        PageFacts* f = side != 0 ? &s->right : &s->left;
        // A pair needs facing pages now and a double-sided publication before, with the kinds read
        // from the old records. The test of j > 0 must come before the look at record j - 1.
        const bool pair = IsFacing(now) && z.doubleSided && m.kind == kMasterKindRight && j > 0 &&
                          z.masters[static_cast<std::size_t>(j) - 1].kind == kMasterKindLeft;
        if (!DescribeMasterSide(f, side, pair ? 1 : 0, z, j)) {
            err = lc::Fail(lc::kErrRefused);
            AlertAdjust(err);
            ClearSpreadFacts(s);
            return err;
        }
        // The left master of the spread: a failure leaves its objects out, the rules still
        // run for the right one.
        bool collect = true;
        if (pair) {
            collect = DescribeMasterSide(&s->left, 0, 1, z, j - 1);
            // The right side was described first here, so its guides are renumbered once the left
            // side's counts are known.
            if (collect && (!s->left.horGuides.empty() || !s->left.verGuides.empty()))
                RenumberGuideFacts(&s->right, static_cast<std::uint16_t>(s->left.horGuides.size()),
                                   static_cast<std::uint16_t>(s->left.verGuides.size()));
        }
        if (collect)
            CollectObjectFacts(s, z);
        err = rules.RunRules(*s, kLayoutRulesFile);
        if (err == lc::kNoErr)
            err = ApplyObjectFacts(*s);
        // Without the move-guides preference the masters keep their guides and only the objects
        // move.
        if (err == lc::kNoErr && (s->prefs & kGuideOptionMoveGuides) != 0) {
            // Turned double-sided: the guides left of the spine go with the right side.
            if (!z.doubleSided && IsDoubleSided(now) && s->left.present == 0) {
                const PageRecord& page = CurrentPub().page;
                const GuideCounts counts = ClampedGuideCounts(page);
                // These guides have to be read before ClearCurrentPageGuides below removes them.
                // They are added after the rules have run, so they go back at the position they
                // had.
                for (std::int16_t i = 0; i < counts.vertical; ++i) {
                    // Positions are measured from the spine at 0: a guide at -300 is carried over,
                    // one at 300 is not. Guide numbers start at 1, hence i + 1.
                    const std::int16_t x =
                        GetPageGuide(page, GuideAxis::Vertical, static_cast<std::size_t>(i));
                    if (x < 0)
                        s->right.verGuides.push_back({x, static_cast<std::uint16_t>(i + 1), true});
                }
            }
            ClearCurrentPageGuides();
            if (s->left.present != 0)
                StoreGuideFacts(s->left);
            if (s->right.present != 0)
                StoreGuideFacts(s->right);
        }
        // Emptied before the error is looked at, so the record is clean for the next master and
        // for the pages that follow.
        ClearSpreadFacts(s);
        if (err == lc::kNoErr && progress)
            err = StepProgressRec(progress, 0, step, 0);
        if (err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

// Pages from..to adjusted after a master change: with `masters` (the ids of a master spread)
// that master spread first, as one, then only the pages whose spread shows one of its masters.
// A progress record runs when more than one page is visited; the rules poll its cancel too.
lc::ErrCode AdjustAfterMasterChange(std::int16_t* toolState, const std::int32_t* masters,
                                    std::int32_t from, std::int32_t to, const PageSnapshot& z,
                                    OwnLayoutRules& rules)
{
    PROGRESSREC progress{};
    bool started = false;
    // When the progress record cannot be started the work goes on without one, and `started` keeps
    // it from being stepped or ended.
    if (to > from && StartProgressRec(0, to - from + 1, 0, 0, &progress) == lc::kNoErr) {
        started = true;
        lc::IgnoreCode(SetProgressRecText(&progress, 0, nullptr, kProgressStringAdjust, nullptr),
                       "a cancel here is seen at the next step");
        // The rules hold a function that refers to the local `progress`. It steps by nothing and
        // serves only to report a cancel while a long page is being worked on.
        rules.SetCancelPoll([&progress] { return StepProgressRec(&progress, 0, 0, 0); });
    }
    SpreadFacts spread(CurrentPub().settings);
    lc::ErrCode err = lc::kNoErr;
    // The master pages first: the pages take their guides and columns from them.
    if (masters)
        err = AdjustMasterSpread(&spread, toolState, SnapshotMasterIndex(z, masters[0]),
                                 SnapshotMasterIndex(z, masters[1]), z, rules);
    // An empty range, `to` below `from`, is allowed and leaves only the master spread adjusted.
    if (err == lc::kNoErr && to >= from)
        err = AdjustPageRun(from, to, toolState, &spread, z, rules, started ? &progress : nullptr,
                            masters);
    // Must happen before this function returns: the caller's rules outlive `progress`, and a later
    // poll would otherwise reach a local that is gone.
    rules.SetCancelPoll(nullptr);
    if (started) {
        // The record is ended even after a failure, but an earlier error is the one returned. An
        // error reported only at the end still makes the command fail and revert.
        const lc::ErrCode ended = EndProgressRec(&progress);
        if (err == lc::kNoErr)
            err = ended;
    }
    return err;
}

}  // namespace

// ---- Column Guides ---------------------------------------------------------------------------------

void ColumnGuidesCommand(std::int16_t* toolState, std::int16_t dialog, std::uint16_t count,
                         std::int16_t gutter, std::int16_t which, std::int16_t adjust)
{
    if (!toolState)
        return;
    // The values come from the dialog, or from the arguments when `dialog` is 0; from there on
    // both ways are the same. An OK that changes nothing ends the command before any checkpoint is
    // made.
    ColumnGuideSpec k = CurrentColumnGuideSpec();
    const ColumnGuideSpec k0 = k;
    if (dialog != 0) {
        if (RunDialog(&k, kColumnGuidesDialog) != 1 || std::memcmp(&k, &k0, sizeof k) == 0)
            return;
    } else {
        // The limit is applied while the count is still unsigned. A count of 65535 becomes
        // kMaxColumns, where narrowing it first would have made it -1.
        const auto n = static_cast<std::int16_t>(std::min<std::uint16_t>(count, kMaxColumns));
        k.adjust = adjust != 0 ? 1 : 0;
        // `which` is 0 for both sides, 1 for the left and 2 for the right; a side not chosen keeps
        // the values just read from the page.
        if (which == 0 || which == 1)
            k.leftCount = n, k.leftGutter = gutter, k.keepLeft = 0;
        if (which == 0 || which == 2)
            k.rightCount = n, k.rightGutter = gutter, k.keepRight = 0;
    }
    {
        // The adjust choice is stored before the branch below, so it is remembered even when there
        // is no page to adjust.
        CurrentPubChange g;
        g->settings.guideOptions = static_cast<std::uint16_t>(
            k.adjust != 0 ? g->settings.guideOptions | kGuideOptionAdjustOnColumns
                          : g->settings.guideOptions & ~kGuideOptionAdjustOnColumns);
    }
    // With no page to work on, the values become settings for columns and no undo is set.
    if (*toolState == 1 || CurrentPub().store == 0) {
        CurrentPubChange g;
        g->settings.columnCount = static_cast<std::uint16_t>(k.rightCount);
        g->settings.columnGutter = static_cast<std::uint16_t>(k.rightGutter);
        return;
    }
    // Nothing has changed until the snapshot is taken, so failures up to that point alert and
    // return without a revert.
    lc::IgnoreCode(CommitUndo(nullptr), "the operation before becomes final");
    if (lc::ErrCode err = CommitPubCheckpoint(toolState); err != lc::kNoErr) {
        AlertAdjust(err);
        return;
    }
    PageSnapshot z;
    if (lc::ErrCode err = TakePageSnapshot(&z); err != lc::kNoErr) {
        AlertAdjust(err);
        return;
    }
    SnapshotCurrentPage(&z);
    SaveOldPageRects(CurrentPub().settings);
    // The user's selection plays no part: only the objects the rules place move.
    lc::IgnoreCode(ClearSelection(toolState, -1), "nothing selected is the aim");
    {
        CurrentPubChange g;
        if (k.leftPresent)
            SetSideColumns(&g->page, g->master, g->settings, 0, k.leftCount, k.leftGutter);
        if (k.rightPresent)
            SetSideColumns(&g->page, g->master, g->settings, 1, k.rightCount, k.rightGutter);
    }
    InvalPubView();
    lc::ErrCode err = lc::kNoErr;
    // With adjusting off the columns alone change, and the undo set below still covers them
    // through the checkpoint.
    if (k.adjust != 0) {
        SaveNewPageRects(CurrentPub().settings);
        OwnLayoutRules rules;
        const DEFAULTSREC& now = CurrentPub().settings;
        if (!IsOnMasterPage(now)) {
            SpreadFacts spread(now);
            // The page is already current, so no switch is needed, and a spread is handled as one.
            err = AdjustPageLayout(&spread, now.currentPage, z, rules);
        } else {
            // The master spread shown, then every page that shows one of its masters.
            const std::int16_t returnPage = now.currentPage;
            // Copied because `now` refers to the live settings, whose current page moves as the
            // pages are visited.
            std::int32_t masters[2] = {-1, -1};
            GetSpreadMasterIds(CurrentPub().page.id, true, &masters[0], &masters[1]);
            err = AdjustAfterMasterChange(toolState, masters, now.firstPageNumber,
                                          now.firstPageNumber + now.pageCount - 1, z, rules);
            lc::IgnoreCode(SwitchPage(toolState, returnPage, 1, 0, 1, 1),
                           "the page shown stays when it cannot be entered");
        }
        rules.Close();
    }
    // Covers errors from every step after the change, a cancel included: the new columns go back
    // along with the objects.
    if (err != lc::kNoErr)
        Revert(toolState);
    else
        SetAdjustUndo(kUndoStringAdjustColumns);
    InvalPubView();
}

// ---- Document Setup -----------------------------------------------------------------------------

void AdjustLayoutToSetup(std::int16_t* toolState, const DOCSETUP* record, std::int16_t kind)
{
    if (!toolState)
        return;
    const DEFAULTSREC& s = CurrentPub().settings;
    DOCSETUP l0{};
    if (lc::ErrCode err = GetDocSetup(&l0); err != lc::kNoErr) {
        AlertAdjust(err);
        return;
    }
    const std::int32_t adjustBit = (s.guideOptions & kGuideOptionAdjustOnSetup) != 0 ? 1 : 0;
    // The preference is put into the old record before the copy is made, so that the two differ
    // only by what the dialog or the caller changed.
    SetSetupAdjust(&l0, adjustBit);
    DOCSETUP l = l0;
    if (kind == kSetupKindDialog) {
        const ShellServices* shell = nullptr;
        // A false result from the dialog ends the command with nothing applied.
        if (GetServices(&shell) != lc::kNoErr || !shell->runDocSetupDialog(&l))
            return;
    } else if (kind == kSetupKindAll && record) {
        l = *record;
    } else {
        // The single-field kinds of the plug-in commands are applied as they stand.
        lc::IgnoreCode(ApplyDocumentSetup(record, kind, 1), "the setup alerts by itself");
        return;
    }
    if (std::memcmp(&l, &l0, sizeof l) == 0) {
        InvalPubView();
        return;
    }
    const std::int32_t adjust = GetSetupAdjust(l);
    const bool changed = l.width != l0.width || l.height != l0.height ||
                         l.topMargin != l0.topMargin || l.bottomMargin != l0.bottomMargin ||
                         l.insideMargin != l0.insideMargin || l.outsideMargin != l0.outsideMargin;
    // An odd move of the first page number swaps left and right pages: from 1 to 2 does, from 1 to
    // 3 does not. The remainder is compared with 0 because it is -1 for an odd move downwards.
    const bool parity = IsDoubleSided(s) && ((l.firstPage - s.firstPageNumber) % 2) != 0;
    // Facing pages imply double-sided, so either flag in the new record counts.
    const bool sides = IsDoubleSided(s) != (l.doubleSided != 0 || l.facingPages != 0);
    // If the choice is off, or nothing that shifts the layout has changed, the setup is applied
    // without checkpoint, snapshot or rules.
    if (*toolState == 1 || CurrentPub().store == 0 || adjust == 0 || !(changed || parity || sides)) {
        lc::IgnoreCode(ApplyDocumentSetup(&l, kSetupKindAll, 1), "the setup alerts by itself");
        InvalPubView();
        return;
    }

    // These three are copied now because `s` refers to the live settings, which the setup and the
    // page visits change.
    const std::int16_t pagesBefore = s.pageCount;
    const std::int16_t returnPage = s.currentPage;
    const bool masterView = IsOnMasterPage(s);
    lc::IgnoreCode(CommitUndo(nullptr), "the operation before becomes final");
    if (lc::ErrCode err = CommitPubCheckpoint(toolState); err != lc::kNoErr) {
        AlertAdjust(err);
        return;
    }
    PageSnapshot z;
    if (lc::ErrCode err = TakePageSnapshot(&z); err != lc::kNoErr) {
        AlertAdjust(err);
        return;
    }
    lc::IgnoreCode(ClearSelection(toolState, -1), "nothing selected is the aim");
    lc::ErrCode err = lc::kNoErr;
    {
        // Sized from the snapshot, thus from the old counts of masters and pages, and freed below
        // whether or not the setup succeeds.
        AllocPageOffsets(static_cast<std::int32_t>(z.masters.size()),
                         static_cast<std::int32_t>(z.pages.size()));
        SaveOldPageRects(CurrentPub().settings);
        err = ApplyDocumentSetup(&l, kSetupKindAll, 0);
        if (err != lc::kNoErr)
            AlertAdjust(err);
    }
    OwnLayoutRules rules;
    PROGRESSREC progress{};
    if (err == lc::kNoErr) {
        SaveNewPageRects(CurrentPub().settings);
        // Only pages that exist both before and after can be adjusted: going from 10 to 12 pages
        // gives 10, from 10 to 8 gives 8.
        const std::int32_t n = std::min<std::int32_t>(pagesBefore, CurrentPub().settings.pageCount);
        const auto masters = static_cast<std::int32_t>(z.masters.size());
        if (StartProgressRec(0, n + masters, 0, 0, &progress) == lc::kNoErr) {
            lc::IgnoreCode(SetProgressRecText(&progress, 0, nullptr, kProgressStringAdjust, nullptr),
                           "a cancel here is seen at the next step");
            rules.SetCancelPoll([&progress] { return StepProgressRec(&progress, 0, 0, 0); });
        }
        SpreadFacts spread(CurrentPub().settings);
        // One SpreadFacts serves both passes, masters first, and the pages are left out if a
        // master fails.
        err = AdjustSetupMasters(&spread, toolState, z, rules, &progress);
        if (err == lc::kNoErr)
            err = AdjustPages(n, 1, toolState, &spread, z, rules, &progress);
        lc::ErrCode ended = EndProgressRec(&progress);
        if (err == lc::kNoErr)
            err = ended;
    }
    FreePageOffsets();
    rules.Close();
    if (err != lc::kNoErr)
        Revert(toolState);
    else
        SetAdjustUndo(kUndoStringAdjustSetup);
    // Done after a revert as well as after success, since the visits leave another page current.
    lc::IgnoreCode(SwitchPage(toolState, returnPage, 1, 0, 1, masterView ? 1 : 0),
                   "the page shown stays when it cannot be entered");
    InvalPubView();
}

// ---- Master pages --------------------------------------------------------------------------------

namespace {

// What a master command adjusts after its change: the master records of two ids (and the pages
// showing them), or a run of page numbers.
struct MasterAdjustment {
    // -1 stands for no master.
    std::int32_t masters[2] = {-1, -1};
    // The default run is empty, its last page lying before its first.
    std::int32_t first = 0, last = -1;
    bool byMaster = false;
};

// Wraps a caller's change in the same checkpoint, snapshot, rules and undo as the other commands.
// The change runs exactly once if the steps before it succeed, and not at all if one fails.
lc::ErrCode AdjustAroundMasterChange(std::int16_t* toolState, const MasterAdjustment& what,
                                     MasterChange change, void* context, std::uint16_t undo)
{
    if (!toolState || !change)
        return lc::Fail(lc::kErrRefused);
    // Without a page to adjust the change is simply made, with no checkpoint or undo from here.
    if (*toolState == 1 || CurrentPub().store == 0)
        return change(context);
    const DEFAULTSREC& s = CurrentPub().settings;
    const std::int16_t returnPage = s.currentPage;
    const bool masterView = IsOnMasterPage(s);
    lc::IgnoreCode(CommitUndo(nullptr), "the operation before becomes final");
    if (lc::ErrCode err = CommitPubCheckpoint(toolState); err != lc::kNoErr) {
        AlertAdjust(err);
        return err;
    }
    PageSnapshot z;
    if (lc::ErrCode err = TakePageSnapshot(&z); err != lc::kNoErr) {
        AlertAdjust(err);
        return err;
    }
    SnapshotCurrentPage(&z);
    lc::IgnoreCode(ClearSelection(toolState, -1), "nothing selected is the aim");
    SaveOldPageRects(CurrentPub().settings);
    lc::ErrCode err = change(context);
    // The change works on the stored records, so the page in memory is loaded again before the new
    // rectangles are saved and the rules compare anything.
    if (err == lc::kNoErr)
        err = ReloadCurPage();
    OwnLayoutRules rules;
    if (err == lc::kNoErr) {
        SaveNewPageRects(CurrentPub().settings);
        const std::int32_t firstPage = CurrentPub().settings.firstPageNumber;
        const std::int32_t lastPage = firstPage + CurrentPub().settings.pageCount - 1;
        // A run is cut to the pages that exist after the change: 3 to 99 in a publication numbered
        // 5 to 12 becomes 5 to 12. A run wholly outside turns out empty and adjusts nothing.
        const std::int32_t from = what.byMaster ? firstPage : std::max(what.first, firstPage);
        const std::int32_t to = what.byMaster ? lastPage : std::min(what.last, lastPage);
        // A null list of masters means that every page in the run is adjusted, whatever master it
        // shows.
        err = AdjustAfterMasterChange(toolState, what.byMaster ? what.masters : nullptr, from, to,
                                      z, rules);
    }
    rules.Close();
    // A failure of the change itself also ends here, so a half-made change does not stay.
    if (err != lc::kNoErr)
        Revert(toolState);
    else
        SetAdjustUndo(undo);
    lc::IgnoreCode(SwitchPage(toolState, returnPage, 1, 0, 1, masterView ? 1 : 0),
                   "the page shown stays when it cannot be entered");
    InvalPubView();
    return err;
}

}  // namespace

lc::ErrCode ApplyMasterAdjusted(std::int16_t* toolState, std::int32_t leftId, std::int32_t rightId,
                                MasterChange change, void* context)
{
    // Sets no page run: with `byMaster` the whole publication is searched for pages showing either
    // master. -1 may be passed for a side that has none.
    MasterAdjustment what;
    what.masters[0] = leftId;
    what.masters[1] = rightId;
    what.byMaster = true;
    return AdjustAroundMasterChange(toolState, what, change, context, kUndoStringAdjustMaster);
}

lc::ErrCode AdjustLayoutToMaster(std::int16_t* toolState, std::int32_t first, std::int32_t last,
                                 MasterChange change, void* context)
{
    // `first` and `last` are page numbers, both included, and may reach past the publication's
    // ends.
    MasterAdjustment what;
    what.first = first;
    what.last = last;
    return AdjustAroundMasterChange(toolState, what, change, context,
                                    kUndoStringAdjustMastersApplied);
}

void SetLayoutAdjustEntries(ToolsServices* table)
{
    // Kind 0 reads `a` and `b` as the ids of the left and right master; any other kind reads them
    // as the first and last page. The tool state is fetched at each call, not when the table is
    // filled.
    table->adjustLayoutToMaster = [](std::int16_t kind, std::int32_t a, std::int32_t b,
                                     MasterChange change, void* context) {
        return kind == 0 ? ApplyMasterAdjusted(&CurrentToolState(), a, b, change, context)
                         : AdjustLayoutToMaster(&CurrentToolState(), a, b, change, context);
    };
}
