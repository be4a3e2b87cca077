/*
 * Turns a print record, a printer's sheet data and the paper, source and option lists of a setup
 * into the controls of a paper page, and turns the controls back into the record when OK is
 * pressed. The upper functions work on plain values without a window: load, store, fit scale, fit
 * question and preview input. The dialog procedure below calls them on values read fresh from the
 * controls. Edits go to a working copy, and the caller's record is replaced only after the store
 * succeeds and a fit question, if one arises, is answered Yes. Indexes into the paper popup are
 * shared by nearly all of this code, and they shift by one when the custom item is present.
 */
#include "dialogs/PrintPaperPage.h"

#include "dialogs/CustomPaperDialog.h"
#include "dialogs/PrintDialog.h"
#include "dialogs/TilingPreview.h"
#include "print/ControlStates.h"
#include "print/PrintJob.h"

#include "app/framework/Alerts.h"
#include "app/framework/DialogRunner.h"
#include "app/framework/MeasureField.h"
#include "foundation/ResourceStrings.h"
#include "foundation/Units.h"

#include "platform/win/Controls.h"
#include "platform/win/Dialog.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Window.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// The page's rows of the control-state table.
constexpr int kRowPaper = 17;
constexpr int kRowSource = 18;
constexpr int kRowTiling = 19;
constexpr int kRowMarks = 21;
constexpr int kRowMarksOption = 22;
constexpr int kRowMarksCjk = 23;
constexpr int kRowMarksPlain = 24;
constexpr int kRowPageInfo = 25;
// These numbers index the control-state table itself, so they must stay in step with its row
// order.
constexpr int kRowScaled = 29;
constexpr int kRowReduce = 30;
constexpr int kRowThumbnails = 32;

// Spreads reduced to fit are checked against the paper above this resolution (dots an inch).
constexpr std::int16_t kFitCheckResolution = 600;

// When this holds, the custom item takes index 0 of the paper list and each listed paper moves up
// by one. Code that turns an index into a paper or back has to allow for it.
bool HasCustomItem(const PaperPageSetup& setup) { return (setup.capFlags & kCapCustomPage) != 0; }

// The paper of item `index`; null for the custom item or an index outside the list.
const PaperSize* PaperOf(const PaperPageSetup& setup, int index)
{
    // With the custom item, index 3 is papers[2], and index 0 becomes -1, which the test below
    // turns into null. Without it, index 0 is papers[0].
    const int at = index - (HasCustomItem(setup) ? 1 : 0);
    if (at < 0 || static_cast<std::size_t>(at) >= setup.papers.size())
        return nullptr;
    return &setup.papers[static_cast<std::size_t>(at)];
}

// The sheet and imageable area {left, top, right, bottom} item `index` prints on.
void SheetOf(const PaperPageSetup& setup, const PRINTREC& record, int index, std::uint16_t* width,
             std::uint16_t* height, std::int16_t area[4])
{
    // Whatever is not a listed paper falls through to the record's custom size. Callers that may
    // have an empty list therefore test PaperItems first.
    if (const PaperSize* paper = PaperOf(setup, index)) {
        *width = paper->width;
        *height = paper->height;
        // The size comes from the member because the parameter `area` is only a pointer here, and
        // its sizeof would not cover the four values.
        std::memcpy(area, paper->area, sizeof paper->area);
        return;
    }
    *width = record.customWidth;
    *height = record.customHeight;
    // A custom sheet counts as printable to its edges. Vertical values grow upwards, so top holds
    // the height and bottom is 0, and a height is top minus bottom.
    area[0] = 0;
    area[1] = static_cast<std::int16_t>(record.customHeight);
    area[2] = static_cast<std::int16_t>(record.customWidth);
    area[3] = 0;
}

}  // namespace

// Keeps the order of the PPD's choices, since the popup index is a position in this vector. Size
// and imageable area are looked up by the choice's name, while the label serves for display.
std::vector<PaperSize> ListPaperSizes(PPDView ppd)
{
    std::vector<PaperSize> papers;
    for (PaperListChoice& choice : ListPaperPageChoices(ppd, kPPDListPaper)) {
        PaperSize paper;
        paper.name = std::move(choice.name);
        paper.label = std::move(choice.label);
        GetPaperDimension(ppd, paper.name.c_str(), 0, &paper.width, &paper.height);
        GetImageableArea(ppd, paper.name.c_str(), 0, paper.area);
        papers.push_back(std::move(paper));
    }
    return papers;
}

// The order here defines the index that PaperOf undoes: custom first, then the papers. The result
// is empty only without both, and callers take that to mean that there is no sheet to choose.
std::vector<std::string> PaperItems(const PaperPageSetup& setup)
{
    std::vector<std::string> items;
    if (HasCustomItem(setup))
        items.push_back(lc::ResText(kPaperCustomString));
    for (const PaperSize& paper : setup.papers)
        items.push_back(paper.label);
    return items;
}

// Matches by name, not by label. The custom item and an index outside the list have no paper and
// so count as not forbidden; range checks are up to the caller.
bool PaperForbidden(const PaperPageSetup& setup, int index)
{
    const PaperSize* paper = PaperOf(setup, index);
    return paper && std::find(setup.forbidden.begin(), setup.forbidden.end(), paper->name) != setup.forbidden.end();
}

std::vector<std::string> SourceItems(const PaperPageSetup& setup)
{
    std::vector<std::string> items;
    if (setup.sources.empty())
        items.push_back(lc::ResText(HasCustomItem(setup) ? kPaperAutoSourceString : kPaperDefaultSourceString));
    for (const PaperListChoice& source : setup.sources)
        items.push_back(source.label);
    if (setup.capFlags & kCapManualFeed)
        items.push_back(lc::ResText(kPaperManualFeedString));
    return items;
}

// Finds popup indexes for what the record stores by name and flag. The result can be shown even
// when the record names a paper or slot this printer lacks.
PaperPageValues LoadPaperValues(const PRINTREC& record, const PaperPageSetup& setup, std::int16_t unit)
{
    PaperPageValues v;
    v.options = LoadNonPSValues(record, unit);
    const bool custom = HasCustomItem(setup);
    // The length is bounded by the field's size, so a name that fills the field without a NUL is
    // still read correctly.
    const std::string paper(record.paperName, strnlen(record.paperName, sizeof record.paperName));
    const auto named = std::find_if(setup.papers.begin(), setup.papers.end(),
                                    [&](const PaperSize& p) { return p.name == paper; });
    // The custom flag wins over the paper name, which may still hold an earlier choice because
    // storing a custom sheet leaves the name alone. A name that is not found selects the first
    // listed paper, or index 0 when there is none.
    if (custom && (record.colorFlags & kColorCustomPaper))
        v.paper = 0;
    else if (named != setup.papers.end())
        v.paper = static_cast<int>(named - setup.papers.begin()) + (custom ? 1 : 0);
    else
        v.paper = custom && !setup.papers.empty() ? 1 : 0;
    // A forbidden paper gives way to the first allowed one in the list. The search skips the
    // custom item, so a sheet size the user did not ask for is not chosen. If each listed paper is
    // forbidden, the index stays and StorePaperValues refuses it.
    if (PaperForbidden(setup, v.paper)) {
        const int items = static_cast<int>(PaperItems(setup).size());
        for (int i = custom ? 1 : 0; i < items; ++i)
            if (!PaperForbidden(setup, i)) {
                v.paper = i;
                break;
            }
    }
    const std::string slot(record.inputSlot, strnlen(record.inputSlot, sizeof record.inputSlot));
    const std::vector<std::string> sources = SourceItems(setup);
    // Manual feed is kept as a flag, not as a slot name, so it is tested before the slot is looked
    // up.
    if ((setup.capFlags & kCapManualFeed) && (record.colorFlags & kColorManualFeed)) {
        v.source = static_cast<int>(sources.size()) - 1;
    } else {
        const auto at = std::find_if(setup.sources.begin(), setup.sources.end(),
                                     [&](const PaperListChoice& s) { return s.name == slot; });
        // A slot the printer does not list selects the first item.
        v.source = at == setup.sources.end() ? 0 : static_cast<int>(at - setup.sources.begin());
    }
    return v;
}

// Checks the values and writes them to both the record and the caps. Returns 0 on success, or the
// item to blame with `reason` set. A refusal leaves the record and caps as they were, since the
// work is done on copies that are assigned at the end.
int StorePaperValues(const PaperPageValues& v, const PaperPageSetup& setup, std::int16_t unit,
                     PRINTREC* record, PRINTERCAPS* caps, std::int16_t* reason)
{
    const int papers = static_cast<int>(PaperItems(setup).size());
    const int sources = static_cast<int>(SourceItems(setup).size());
    // With an empty paper list the limit is still 1, so index 0 passes and the page can be stored
    // for a printer without papers.
    if (v.paper < 0 || v.paper >= std::max(papers, 1) || PaperForbidden(setup, v.paper)) {
        *reason = kPrintReasonOutOfRange;
        return kPaperItemSize;
    }
    if (v.source < 0 || v.source >= sources) {
        *reason = kPrintReasonOutOfRange;
        return kPaperItemSource;
    }
    PRINTREC work = *record;
    PRINTERCAPS sheet = *caps;
    // Without papers the sheet already in the caps stays in force and is what the options are
    // checked against.
    if (papers > 0) {
        std::int16_t area[4] = {};
        SheetOf(setup, work, v.paper, &sheet.paperWidth, &sheet.paperHeight, area);
        sheet.areaLeft = area[0];
        sheet.areaTop = area[1];
        sheet.areaRight = area[2];
        sheet.areaBottom = area[3];
    }
    // The overlap of automatic tiling is checked against the chosen sheet.
    switch (StoreNonPSValues(v.options, sheet, unit, &work, reason)) {
    case 0: break;
    case kNonPSItemOverlap: return kPaperItemOverlap;
    case kNonPSItemThumbnailCount: return kPaperItemThumbnailCount;
    default: return kPaperItemScale;
    }
    if (papers > 0) {
        // Choosing a listed paper sets its name and clears the custom flag. The custom choice only
        // sets the flag and keeps the name, which is why loading tests the flag first.
        if (const PaperSize* paper = PaperOf(setup, v.paper)) {
            SetRecordText(work.paperName, paper->name.c_str());
            work.colorFlags = static_cast<std::uint16_t>(work.colorFlags & ~kColorCustomPaper);
        } else {
            work.colorFlags = static_cast<std::uint16_t>(work.colorFlags | kColorCustomPaper);
        }
    }
    // For example, two sources and manual feed give three items, so index 2 is manual feed and 0
    // and 1 are slots.
    const bool manual = (setup.capFlags & kCapManualFeed) != 0 && v.source == sources - 1;
    if (!manual) {
        const std::string text = static_cast<std::size_t>(v.source) < setup.sources.size()
                                     ? setup.sources[static_cast<std::size_t>(v.source)].name
                                     : SourceItems(setup)[static_cast<std::size_t>(v.source)];
        SetRecordText(work.inputSlot, text.c_str());
    }
    if (setup.capFlags & kCapManualFeed)
        work.colorFlags = static_cast<std::uint16_t>(manual ? work.colorFlags | kColorManualFeed
                                                            : work.colorFlags & ~kColorManualFeed);
    *record = work;
    *caps = sheet;
    return 0;
}

// Gives the largest scale at which the page fits the chosen sheet, in tenths of a percent, so 1000
// is 100%. It also returns 1000 when there is no sheet to measure. With a null `custom` the custom
// item has a zero size and ends in that case too.
std::int16_t PaperFitScale(const PaperPageValues& v, const PaperPageSetup& setup, const PRINTREC* custom)
{
    const PRINTREC none{};
    std::uint16_t width = 0, height = 0;
    std::int16_t area[4] = {};
    if (PaperItems(setup).empty())
        return 1000;
    SheetOf(setup, custom ? *custom : none, v.paper, &width, &height, area);
    // The differences are taken in 32 bits, as two 16-bit edges can lie further apart than 16 bits
    // hold.
    const std::int32_t across = area[2] - area[0];
    const std::int32_t down = area[1] - area[3];
    if (across <= 0 || down <= 0)
        return 1000;
    const bool marked = v.options.marks || v.options.pageInfo;
    // One scale serves both directions, so the tighter one decides: 950 across and 880 down give
    // 880.
    return std::min(FitPageScale(across, setup.pageWidth, marked, v.options.marksCjk),
                    FitPageScale(down, setup.pageHeight, marked, v.options.marksCjk));
}

// Returns the question to ask before the page closes, or 0. `stored` must be the record after
// StorePaperValues, because the scale compared here is the one just entered.
int PaperFitQuery(const PaperPageValues& v, const PaperPageSetup& setup, const PRINTREC& stored)
{
    const NonPSValues& o = v.options;
    const bool spreads = (stored.fileFlags & kFileSpreads) != 0;
    // With spreads the spread is what must fit.
    PaperPageSetup printed = setup;
    if (spreads && setup.spreadWidth > 0)
        printed.pageWidth = setup.spreadWidth;
    // Reduced spreads are questioned when the resolution is above the limit and they would have to
    // shrink at all. At 600 exactly this case does not apply, and the next test returns 0 because
    // reduce to fit is on.
    if (!o.tiling && !o.thumbnails && o.reduceToFit && spreads && stored.resolution > kFitCheckResolution)
        return PaperFitScale(v, printed, &stored) < 1000 ? kPaperSpreadsFitQuery : 0;
    if (o.tiling || o.thumbnails || o.reduceToFit || !(o.marks || o.pageInfo))
        return 0;
    // At a fit scale of 950 a stored scale of 950 passes and 951 asks.
    if (stored.scale <= PaperFitScale(v, printed, &stored))
        return 0;
    return spreads ? kPaperSpreadsFitQuery : kPaperFitQuery;
}

// Builds the preview from the values on the controls together with the record's custom sheet, so
// it can show choices not yet stored.
TilingPreviewInput PaperPreviewInput(const PaperPageValues& v, const PaperPageSetup& setup,
                                     const PRINTREC& record, std::int16_t unit, bool usePaperSize)
{
    PRINTERCAPS sheet{};
    std::int16_t area[4] = {};
    const bool listed = !PaperItems(setup).empty();
    if (listed)
        SheetOf(setup, record, v.paper, &sheet.paperWidth, &sheet.paperHeight, area);
    // Tiling and thumbnails print no spreads, whatever the record's bit.
    const bool spreads = (record.fileFlags & kFileSpreads) != 0 && setup.spreadWidth > 0 &&
                         !v.options.tiling && !v.options.thumbnails;
    TilingPreviewInput in = NonPSPreviewInput(v.options, record, sheet, unit,
                                              spreads ? setup.spreadWidth : setup.pageWidth,
                                              setup.pageHeight);
    // An area without width or height is not passed on, and the printable area then stays as
    // NonPSPreviewInput set it.
    if (listed && area[2] > area[0] && area[1] > area[3])
        in.printable = {area[0], area[1], area[2], area[3]};
    in.usePaperSize = usePaperSize;
    if (const PaperSize* paper = PaperOf(setup, v.paper)) {
        std::string upper = paper->name;
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which a plain char may hold.
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Only the paper's name tells a listed paper that lies across, in upper or lower case:
        // "A4.Transverse" matches. A custom sheet has its own field for this.
        in.transverse = upper.find(".TRANSVERSE") != std::string::npos;
    } else {
        in.transverse = record.customTransverse != 0;
    }
    return in;
}

namespace {

// State of one run of the page, living on the stack of RunPrintPaperPage and reached through the
// window's user data. `record` and `caps` belong to the caller and are written only on OK; `setup`
// is borrowed for the run.
struct PaperPage {
    PRINTREC* record = nullptr;
    PRINTERCAPS* caps = nullptr;
    const PaperPageSetup* setup = nullptr;
    std::int16_t unit = 0;
    PRINTREC work{};   // the record with the custom sheet as the custom size dialog left it
    ControlStates states;
    // When the table cannot be loaded the page still runs, but without the rules that enable and
    // link its controls.
    bool statesLoaded = false;
    int previewMode = 0;        // 0 the picture, 1 the legend, 2 the credits
    bool usePaperSize = true;   // the preview centres the page on the paper
};

// Starts from the caller's record, so options without a control here keep their stored value, then
// overwrites those that have one. Texts are taken unparsed, and StorePaperValues checks them on
// OK.
PaperPageValues ReadPaperValues(HWND dialog, const PaperPage& page)
{
    PaperPageValues v;
    v.options = LoadNonPSValues(*page.record, page.unit);   // the two-sided choice stays
    v.paper = PrintPopupSelection(dialog, kPaperItemSize);
    v.source = PrintPopupSelection(dialog, kPaperItemSource);
    // The popup folds two flags into one index: 0 is no tiling, 1 automatic, 2 manual.
    // ShowPaperValues makes the same mapping the other way.
    const int tiling = PrintPopupSelection(dialog, kPaperItemTiling);
    v.options.tiling = tiling != 0;
    v.options.manualTiling = tiling == 2;
    v.options.overlap = PrintItemText(dialog, kPaperItemOverlap);
    v.options.reduceToFit = PrintItemChecked(dialog, kPaperItemReduce);
    v.options.scale = PrintItemText(dialog, kPaperItemScale);
    v.options.thumbnails = PrintItemChecked(dialog, kPaperItemThumbnails);
    v.options.thumbnailCount = PrintItemText(dialog, kPaperItemThumbnailCount);
    v.options.marks = PrintItemChecked(dialog, kPaperItemMarks);
    v.options.marksOption = PrintItemChecked(dialog, kPaperItemMarksOption);
    v.options.marksCjk = PrintItemChecked(dialog, kPaperItemMarksCjk);
    v.options.pageInfo = PrintItemChecked(dialog, kPaperItemPageInfo);
    return v;
}

// Shows the fit scale for the current controls, with 937 appearing as (93.7%). It uses the working
// copy so that a custom size just entered counts.
void ShowFitScale(HWND dialog, const PaperPage& page)
{
    char text[32] = {};
    std::snprintf(text, sizeof text, "(%.1f%c)",
                  PaperFitScale(ReadPaperValues(dialog, page), *page.setup, &page.work) / 10.0, '%');
    SetDlgItemTextA(dialog, kPaperItemFitScale, text);
}

// The rows' states onto their controls: enabled for every bound control, the value for lists
// (kind 2) and buttons (kinds 0, 1 and 3).
void PushStates(HWND dialog, PaperPage& page)
{
    page.states.Push([dialog](int, const ControlRow& row) {
        HWND control = GetDlgItem(dialog, row.item);
        if (!control)
            return;
        if (row.kind != 2 && row.kind != 9)
            EnableWindow(control, (row.flags & kRowEnabled) != 0);
        // CB_SETCURSEL does not send CBN_SELCHANGE, so setting a list here does not come back as a
        // user change.
        if (row.kind == 2)
            SendMessageA(control, CB_SETCURSEL, static_cast<WPARAM>(row.value), 0);
        else if (row.kind == 0 || row.kind == 1 || row.kind == 3)
            CheckDlgButton(dialog, row.item, row.value ? BST_CHECKED : BST_UNCHECKED);
    });
}

// The offset choice shows in the legend view only, and not with tiling (nothing is centred).
void ShowOffsetChoice(HWND dialog, const PaperPage& page)
{
    const bool shown = page.previewMode == 1 && PrintPopupSelection(dialog, kPaperItemTiling) == 0;
    for (const int item : {kPaperItemOffsetGroup, kPaperItemUsePaper, kPaperItemUsePrintable})
        ShowWindow(GetDlgItem(dialog, item), shown ? SW_SHOW : SW_HIDE);
}

// Reads the controls on each paint, so a change only has to invalidate the preview item to show
// up.
void DrawPaperPreview(HWND dialog, const PaperPage& page, const DRAWITEMSTRUCT& item)
{
    TilingPreviewInput in = PaperPreviewInput(ReadPaperValues(dialog, page), *page.setup, page.work,
                                              page.unit, page.usePaperSize);
    in.legend = page.previewMode == 1;
    in.credits = page.previewMode == 2;
    const int width = static_cast<int>(item.rcItem.right - item.rcItem.left);
    const int height = static_cast<int>(item.rcItem.bottom - item.rcItem.top);
    PaintTilingPreview(item.hDC, in, ComputeTilingPreview(in, width, height), page.unit);
}

// Fills the controls from the record first and loads the state table second. The page therefore
// shows its values even if the table fails to load.
void ShowPaperValues(HWND dialog, PaperPage& page)
{
    const PaperPageValues v = LoadPaperValues(*page.record, *page.setup, page.unit);
    FillPrintPopup(dialog, kPaperItemSize, PaperItems(*page.setup), v.paper);
    FillPrintPopup(dialog, kPaperItemSource, SourceItems(*page.setup), v.source);
    FillPrintPopup(dialog, kPaperItemTiling,
         {lc::ResText(kPaperTilingOffString), lc::ResText(kPaperTilingOffString + 1),
          lc::ResText(kPaperTilingOffString + 2)},
         !v.options.tiling ? 0 : v.options.manualTiling ? 2 : 1);
    SetDlgItemTextA(dialog, kPaperItemOverlap, v.options.overlap.c_str());
    char unit[33] = {};
    static_cast<void>(lc::GetUnitName(PrintShownUnit(page.unit), unit, sizeof unit));
    SetDlgItemTextA(dialog, kPaperItemUnitName, unit);
    SetDlgItemTextA(dialog, kPaperItemScale, v.options.scale.c_str());
    SetDlgItemTextA(dialog, kPaperItemThumbnailCount, v.options.thumbnailCount.c_str());
    CheckPrintItem(dialog, kPaperItemScaled, !v.options.reduceToFit);
    CheckPrintItem(dialog, kPaperItemReduce, v.options.reduceToFit);
    CheckPrintItem(dialog, kPaperItemThumbnails, v.options.thumbnails);
    CheckPrintItem(dialog, kPaperItemMarks, v.options.marks);
    CheckPrintItem(dialog, kPaperItemMarksOption, v.options.marksOption);
    CheckPrintItem(dialog, kPaperItemMarksCjk, v.options.marksCjk);
    CheckPrintItem(dialog, kPaperItemMarksPlain, !v.options.marksCjk);
    CheckPrintItem(dialog, kPaperItemPageInfo, v.options.pageInfo);
    page.statesLoaded = page.states.Load() == lc::kNoErr;
    if (page.statesLoaded) {
        ControlStates& s = page.states;
        s.Load(kRowPaper, static_cast<std::int16_t>(v.paper));
        s.Load(kRowSource, static_cast<std::int16_t>(v.source));
        s.Load(kRowTiling, static_cast<std::int16_t>(!v.options.tiling ? 0 : v.options.manualTiling ? 2 : 1));
        s.Load(kRowMarks, v.options.marks);
        s.Load(kRowMarksOption, v.options.marksOption);
        s.Load(kRowMarksCjk, v.options.marksCjk);
        s.Load(kRowMarksPlain, !v.options.marksCjk);
        s.Load(kRowPageInfo, v.options.pageInfo);
        // Stricter than the check mark set above: with thumbnails on, the scale button is off as
        // well. PushStates then brings the button into line with the row.
        s.Load(kRowScaled, !v.options.reduceToFit && !v.options.thumbnails);
        s.Load(kRowReduce, v.options.reduceToFit);
        s.Load(kRowThumbnails, v.options.thumbnails);
        // The rules run only once each row has its value, so none of them works on a half-filled
        // table.
        for (const int row : {kRowTiling, kRowScaled, kRowThumbnails, kRowMarks})
            s.ApplyRowRules(row);
        PushStates(dialog, page);
    }
    ShowFitScale(dialog, page);
    SetDlgItemTextA(dialog, kPaperItemOffsetGroup, TilingPreviewString(11444, " Offset Calculation ").c_str());
    SetDlgItemTextA(dialog, kPaperItemUsePaper, TilingPreviewString(11445, "Use Paper Size").c_str());
    SetDlgItemTextA(dialog, kPaperItemUsePrintable, TilingPreviewString(11446, "Use Printable Area").c_str());
    CheckRadioButton(dialog, kPaperItemUsePaper, kPaperItemUsePrintable,
                     page.usePaperSize ? kPaperItemUsePaper : kPaperItemUsePrintable);
    ShowOffsetChoice(dialog, page);
}

// The user changed a control bound to a row: its value into the row, the rules after it.
void ControlChanged(HWND dialog, PaperPage& page, int item)
{
    if (!page.statesLoaded)
        return;
    // A control without a row gives a negative index and needs no state change.
    const int row = page.states.RowOf(kPaperPane, static_cast<std::int16_t>(item));
    if (row < 0)
        return;
    const ControlRow state = page.states.Row(row);
    const int value = state.kind == 2 ? PrintPopupSelection(dialog, item) : PrintItemChecked(dialog, item) ? 1 : 0;
    // A radio's partner turned off with it: both rows hear of it.
    if (item == kPaperItemScaled || item == kPaperItemReduce)
        page.states.SetValue(page.states.RowOf(kPaperPane, item == kPaperItemScaled ? kPaperItemReduce
                                                                                   : kPaperItemScaled),
                             static_cast<std::int16_t>(!value));
    if (item == kPaperItemMarksCjk || item == kPaperItemMarksPlain)
        page.states.SetValue(page.states.RowOf(kPaperPane, item == kPaperItemMarksCjk ? kPaperItemMarksPlain
                                                                                     : kPaperItemMarksCjk),
                             static_cast<std::int16_t>(!value));
    // The changed control's own row is set after its partner's, and the controls are updated once
    // at the end, when both rows agree.
    page.states.SetValue(row, static_cast<std::int16_t>(value));
    PushStates(dialog, page);
}

// Handles the page's messages. Changes pass through in a fixed order: repaint request, special
// cases that end early, state rules, then the fit scale. OK is dealt with last.
INT_PTR PaperPageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // This is null for messages that arrive before WM_INITDIALOG has stored the pointer, hence the
    // tests of `page` below.
    auto* page = reinterpret_cast<PaperPage*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
        ShowPaperValues(dialog, *reinterpret_cast<PaperPage*>(lParam));
        return TRUE;
    }
    if (message == WM_DRAWITEM && page && wParam == kPaperItemPreview) {
        DrawPaperPreview(dialog, *page, *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    }
    if (message != WM_COMMAND || !page)
        return FALSE;
    const int item = LOWORD(wParam);
    // A zero lParam means that no control sent the command. A control with the same number as
    // IDCANCEL passes its window handle there and so does not close the page.
    if (item == kPaperItemCancel || (item == IDCANCEL && lParam == 0)) {
        EndDialog(dialog, 0);
        return TRUE;
    }
    // Every change shows in the preview.
    if (item != kPaperItemOK)
        InvalidateRect(GetDlgItem(dialog, kPaperItemPreview), nullptr, FALSE);
    if (item == kPaperItemPreview) {
        // A click turns between the picture and the legend; with Shift, Ctrl and Alt held it
        // shows the credits.
        const bool all = lc::win::IsKeyDown(VK_SHIFT) && lc::win::IsKeyDown(VK_CONTROL) && lc::win::IsKeyDown(VK_MENU);
        page->previewMode = NextTilingPreviewMode(page->previewMode, all);
        ShowOffsetChoice(dialog, *page);
        return TRUE;
    }
    if (item == kPaperItemUsePaper || item == kPaperItemUsePrintable) {
        // This choice affects the preview only; it lasts as long as the page and is not stored in
        // the record.
        page->usePaperSize = PrintItemChecked(dialog, kPaperItemUsePaper);
        return TRUE;
    }
    if (item == kPaperItemTiling)
        ShowOffsetChoice(dialog, *page);
    // This has to come before ControlChanged: the paper row still holds the previous index, which
    // is put back into the list. Without the table, the index is worked out again from the working
    // copy.
    if (item == kPaperItemSize && HIWORD(wParam) == CBN_SELCHANGE &&
        PaperForbidden(*page->setup, PrintPopupSelection(dialog, kPaperItemSize))) {
        // A paper the chosen options forbid is not taken.
        const int before = page->statesLoaded ? page->states.Value(kRowPaper)
                                              : LoadPaperValues(page->work, *page->setup, page->unit).paper;
        SendDlgItemMessageA(dialog, kPaperItemSize, CB_SETCURSEL, static_cast<WPARAM>(before), 0);
        return TRUE;
    }
    // The size dialog runs before the rules and the fit scale below, so both follow the new sheet.
    if (item == kPaperItemSize && HIWORD(wParam) == CBN_SELCHANGE && HasCustomItem(*page->setup) &&
        PrintPopupSelection(dialog, kPaperItemSize) == 0)
        // The custom item: its sheet is set in the custom size dialog (the page's copy).
        static_cast<void>(RunCustomPaperDialog(&page->work, *page->caps, page->unit));
    if (item != kPaperItemOK) {
        // Lists also send notifications for opening, closing and focus, and only a changed
        // selection may reach the rows.
        const bool list = item == kPaperItemSize || item == kPaperItemSource || item == kPaperItemTiling;
        if (!list || HIWORD(wParam) == CBN_SELCHANGE)
            ControlChanged(dialog, *page, item);
        ShowFitScale(dialog, *page);
        return FALSE;
    }
    // OK works on copies, starting from the working record so that the custom sheet is included. A
    // refusal or a declined question returns with the page still open and the caller's data
    // unchanged.
    PRINTREC record = page->work;
    PRINTERCAPS caps = *page->caps;
    std::int16_t reason = 0;
    const PaperPageValues values = ReadPaperValues(dialog, *page);
    if (const int refused = StorePaperValues(values, *page->setup, page->unit, &record, &caps, &reason)) {
        RefusePrintEntry(dialog, refused, reason);
        return TRUE;
    }
    // Asked after the store, because the question compares the scale now in `record`. Any answer
    // but Yes returns to the page.
    if (const int query = PaperFitQuery(values, *page->setup, record);
        query != 0 && QueryAlert(dialog, query) != IDYES)
        return TRUE;
    *page->record = record;
    *page->caps = caps;
    // The value 1 is what RunPrintPaperPage takes as OK; cancelling ends with 0.
    EndDialog(dialog, 1);
    return TRUE;
}

}  // namespace

// Runs the page and returns true only when it closed with OK and the record and caps were updated.
// A null record or caps gives false without opening it. `setup` is held by pointer and must stay
// valid until the call returns.
bool RunPrintPaperPage(PRINTREC* record, PRINTERCAPS* caps, const PaperPageSetup& setup,
                       std::int16_t unit)
{
    if (!record || !caps)
        return false;
    PaperPage page;
    page.record = record;
    // The working copy must be filled before the dialog starts, as the first fit scale and preview
    // already read the custom sheet from it.
    page.work = *record;
    page.caps = caps;
    page.setup = &setup;
    page.unit = unit;
    // The preview starts centred on the paper, or for a printer with capability 0x8 on the
    // printable area.
    page.usePaperSize = (caps->capFlags & kCapColor) == 0;
    return RunTemplateDialog(kPaperPage, &PaperPageProc, &page) == 1;
}
