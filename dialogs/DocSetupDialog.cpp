/*
 * Runs the document setup dialog, and a small numbering dialog opened from it, over a record that
 * points at the caller's DOCSETUP. Event 0 fills the items from the record; later events are
 * clicks and edits, each handled by one helper that keeps record and items in step. Clicks on
 * orientation, sides, facing and a listed size change the setup at once, while typed fields reach
 * it only in Confirm, after all its checks have passed. RunDocSetupDialog wraps this for a bare
 * setup and carries the numbering and adjust choices over to the current publication.
 * InstallDocSetupDialogs has to run first, because RunDialog is given only a dialog number.
 */
#include "dialogs/DocSetupDialog.h"

#include "app/framework/Alerts.h"
#include "app/framework/DialogItems.h"
#include "app/framework/MeasureField.h"
#include "app/framework/PopupLists.h"
#include "foundation/Units.h"
#include "platform/win/Dialog.h"
#include "platform/win/MessageBox.h"
#include "store/PageRecords.h"
#include "store/TargetPrinter.h"
#include "store/services/ShellServices.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// Both values are also passed to CheckDlgRadio as the item to check, so they must stay equal to
// kSetupItemTall and kSetupItemWide.
constexpr std::uint16_t kTall = kSetupPortrait;
constexpr std::uint16_t kWide = kSetupLandscape;
constexpr std::uint16_t kFlag80 = 0x0080;
// The largest length a 16-bit field of the setup can hold.
constexpr std::int32_t kLengthMax = 65535;
constexpr std::uint16_t kScreenResolution = 72;

// Paper sizes at 20 twips to the point, rounded; then screen sizes at 72 dots per inch.
constexpr PageSizeEntry A(std::uint16_t w, std::uint16_t h)
{
    // The margins are twips too: at 1440 to the inch, 1134 is 20 mm and 1417 is 25 mm.
    return {w, h, kTall, 1134, 1417, 1134, 1134};
}
constexpr PageSizeEntry Screen(std::uint16_t w, std::uint16_t h)
{
    // One dot at 72 to the inch is 20 twips, so Screen(12800, 9600) is a page of 640 by 480 dots
    // with margins of 12 dots.
    return {w, h, kWide, 240, 240, 240, 240};
}
// The position in this table, counted from 1, is the entry number, and PickSize takes the selected
// line of the page size list as that number. The order must therefore match the list, and a row
// put in before Screen(10000, 6700) would also shift the 12 and 13 that IsScreenEntry tests.
constexpr std::array<PageSizeEntry, kPageSizeCount> kPageSizes = {{
    {12240, 15840, kTall, 1080, 1440, 1080, 1080},   // letter
    {12240, 20160, kTall, 1296, 1440, 1296, 1296},   // legal
    {15840, 24480, kTall, 1080, 1440, 1080, 1080},   // tabloid
    A(16838, 23811),                                  // A3
    A(11906, 16838),                                  // A4
    A(8391, 11906),                                   // A5
    A(5953, 8391),                                    // A6
    A(20636, 29197),                                  // B3
    A(14570, 20636),                                  // B4
    A(10318, 14570),                                  // B5
    A(7257, 10318),                                   // B6
    Screen(10000, 6700),
    Screen(12000, 9000),
    Screen(12800, 9600),
    Screen(16000, 12000),
    Screen(20480, 15360),
    Screen(12960, 9720),
    Screen(15360, 11520),
    A(6803, 6803),
    {5669, 8391, kTall, 454, 454, 454, 454},
}};
// Entries 12 and 13 are screen pages: single pages at screen resolution.
constexpr bool IsScreenEntry(int n)
{
    return n == 12 || n == 13;
}

// The low word of an event is the item and the high word its notification. BN_CLICKED is 0, so a
// click arrives as the bare item number; event 0 is the opening of the dialog and must match no
// item.
bool IsCommand(std::uintptr_t event, int item, WORD code)
{
    return event != 0 && LOWORD(event) == item && HIWORD(event) == code;
}
bool IsItem(std::uintptr_t event, int item)
{
    return event != 0 && LOWORD(event) == item;
}

// Saturates where a plain cast would wrap: 70000 becomes 65535 and not 4464, and a negative length
// becomes 0.
std::uint16_t Side(std::int32_t v)
{
    return static_cast<std::uint16_t>(std::clamp<std::int32_t>(v, 0, kLengthMax));
}

// The publication's horizontal unit decides the texts of the size limits.
std::int16_t LimitReason(std::int16_t picas, std::int16_t millimetres, std::int16_t ciceros,
                         std::int16_t otherwise)
{
    // The horizontal unit decides even when the height is the side at fault.
    switch (CurrentPub().settings.horizontalUnit) {
    case lc::kUnitPicas: return picas;
    case lc::kUnitMillimetres: return millimetres;
    case lc::kUnitCiceros: return ciceros;
    default: return otherwise;
    }
}

// Single-sided pages bound on the other side show the outside margin in item 6.
bool MarginsSwapped(const DocSetupDialogRecord& r)
{
    // Both inputs can change while the dialog is up. Code that changes one of them takes this
    // answer before and after, and swaps the two margin texts when it differs.
    return r.setup->doubleSided == 0 && r.choice32 == kSetupItemChoice33;
}
// The item that shows the inside margin at the moment. Margins must be written through this and
// OutsideItem; Confirm makes the same choice by swapping the variables it reads into.
int InsideItem(const DocSetupDialogRecord& r)
{
    return MarginsSwapped(r) ? kSetupItemOutside : kSetupItemInside;
}
int OutsideItem(const DocSetupDialogRecord& r)
{
    return MarginsSwapped(r) ? kSetupItemInside : kSetupItemOutside;
}

// Moves the texts as typed, without reading them as measures, so a half-typed field survives the
// swap. Both are fetched before either is set, since the first set overwrites one of them.
void SwapItemTexts(DialogContext* context, int a, int b)
{
    char first[lc::kMeasureTextMax] = {};
    char second[lc::kMeasureTextMax] = {};
    GetDlgText(context, a, first, sizeof first);
    GetDlgText(context, b, second, sizeof second);
    SetDlgText(context, a, second);
    SetDlgText(context, b, first);
}

void ShowSize(DialogContext* context, std::uint16_t width, std::uint16_t height)
{
    SetDlgMeasureH(context, kSetupItemWidth, width);
    SetDlgMeasureV(context, kSetupItemHeight, height);
}

// Depends on doubleSided and choice32 through the item choice, so both must be up to date before
// the call.
void ShowMargins(DialogContext* context, const DocSetupDialogRecord& r)
{
    SetDlgMeasureH(context, InsideItem(r), r.setup->insideMargin);
    SetDlgMeasureH(context, OutsideItem(r), r.setup->outsideMargin);
    SetDlgMeasureV(context, kSetupItemTop, r.setup->topMargin);
    SetDlgMeasureV(context, kSetupItemBottom, r.setup->bottomMargin);
}

// The page as the dialog now has it: the typed fields for a typed size (the record where a
// field does not read), else the record.
void PageNow(DialogContext* context, const DocSetupDialogRecord& r, std::uint32_t* width,
             std::uint32_t* height)
{
    *width = r.setup->width;
    *height = r.setup->height;
    // A listed size is already in the record, because PickSize and SetOrientation write it there.
    // A typed size lives only in the two fields until OK.
    if (r.sizeEntry != 0)
        return;
    bool ok = false;
    const std::int32_t w = GetDlgMeasureLong(context, kSetupItemWidth, &ok);
    // Each side falls back on its own: with an unreadable width and a good height, the answer is
    // the record's width and the typed height.
    if (ok && w > 0)
        *width = static_cast<std::uint32_t>(w);
    const std::int32_t h = GetDlgMeasureVLong(context, kSetupItemHeight, &ok);
    if (ok && h > 0)
        *height = static_cast<std::uint32_t>(h);
}

// The inside/outside pair and the left/right pair are in opposite states, so one call replaces one
// pair with the other.
void ShowSideLabels(DialogContext* context, bool doubleSided)
{
    const std::int16_t twoSided = doubleSided ? kItemShow : kItemHide;
    const std::int16_t oneSided = doubleSided ? kItemHide : kItemShow;
    SetDlgItemState(context, kSetupItemInsideLabel, twoSided);
    SetDlgItemState(context, kSetupItemOutsideLabel, twoSided);
    SetDlgItemState(context, kSetupItemLeftLabel, oneSided);
    SetDlgItemState(context, kSetupItemRightLabel, oneSided);
}

// The facing box after the sides or the page changed: with double sides and a page that
// fits, enabled and set to the last facing choice; else cleared and disabled.
void ShowFacing(DialogContext* context, DocSetupDialogRecord* r)
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PageNow(context, *r, &width, &height);
    // Needs doubleSided and sizeEntry to be updated first, as PageNow picks its source by
    // sizeEntry.
    const bool on = r->setup->doubleSided != 0 && FitsFacingLimits(width, height);
    // lastFacing is left alone when the box goes off. Turning double sides off and on again thus
    // brings back a facing choice of 1 instead of losing it.
    r->setup->facingPages = on ? r->lastFacing : 0;
    CheckDlgBox(context, kSetupItemFacing, r->setup->facingPages != 0 ? 1 : 0);
    SetDlgItemState(context, kSetupItemFacing, on ? kItemEnable : kItemDisable);
}

// Box 29 is off while 31 or 33 is chosen, or the start page is all that may change.
void ShowOption29(DialogContext* context, DocSetupDialogRecord* r)
{
    // A blocking choice clears the option for good, and undoing that choice only enables the box
    // again. startPageOnly alone disables the box but keeps its value.
    const bool blocked = r->choice30 == kSetupItemChoice31 || r->choice32 == kSetupItemChoice33;
    if (blocked) {
        r->option29 = 0;
        CheckDlgBox(context, kSetupItemOption29, 0);
    }
    SetDlgItemState(context, kSetupItemOption29,
                    blocked || r->startPageOnly != 0 ? kItemDisable : kItemEnable);
}

// Selects the resolution in the list by its decimal text. FindPopupItem answers 0 for a text that
// is not there, while 0 from InsertPopupItem means success, so a new text is looked up a second
// time to learn its number.
void ShowResolution(DialogContext* context, std::uint16_t resolution)
{
    char text[16] = {};
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(resolution));
    int entry = FindPopupItem(context, kSetupItemResolution, text);
    // A resolution the list does not offer is added to it.
    if (entry == 0 &&
        InsertPopupItem(context, kSetupItemResolution, kPopupLastItem, text) == 0)
        entry = FindPopupItem(context, kSetupItemResolution, text);
    // If the insertion failed too, the selection is left as it was.
    if (entry > 0)
        static_cast<void>(SetPopupSel(context, kSetupItemResolution, entry, 1));
}

// Terminates all three names by force, because a name in the setup may fill its field without a
// NUL. The copies here go by the sizes in PRINTERDEV and those in Confirm by the sizes in
// DOCSETUP, so the fields of the two must stay equally long.
PRINTERDEV CurrentPrinter(const DOCSETUP& setup)
{
    PRINTERDEV current{};
    std::memcpy(current.device, setup.targetDevice, sizeof current.device);
    std::memcpy(current.driver, setup.targetDriver, sizeof current.driver);
    std::memcpy(current.port, setup.targetPort, sizeof current.port);
    current.device[sizeof current.device - 1] = '\0';
    current.driver[sizeof current.driver - 1] = '\0';
    current.port[sizeof current.port - 1] = '\0';
    return current;
}

std::uint32_t DialogWindow(const DialogContext* context)
{
    return static_cast<std::uint32_t>(context->window);
}

std::int16_t Initialise(DialogContext* context, DocSetupDialogRecord* r)
{
    DOCSETUP& s = *r->setup;
    // The lists are loaded before anything is selected in them; ShowResolution searches the second
    // one.
    static_cast<void>(LoadPopupInfo(context, kSetupItemPageSize, "pagesize"));
    static_cast<void>(LoadPopupInfo(context, kSetupItemResolution, "resolut"));
    ShowResolution(context, r->resolution);

    // A sizeEntry of 0 stands for a typed size, which the list shows as its own line,
    // kPageSizeCustom.
    r->sizeEntry = static_cast<std::int16_t>(FindPageSizeEntry(s.width, s.height, s.orientation));
    static_cast<void>(SetPopupSel(context, kSetupItemPageSize,
                                  r->sizeEntry != 0 ? r->sizeEntry : kPageSizeCustom, 1));

    // Any value but kWide counts as tall, so that the radio call below gets one of its two items.
    if (s.orientation != kWide)
        s.orientation = kTall;
    CheckDlgRadio(context, kSetupItemTall, kSetupItemWide, s.orientation);
    // Taken before the branch below can clear facingPages. A single-sided setup that arrives with
    // facingPages 1 shows the box off, yet gets it back on when double sides are switched on.
    r->lastFacing = s.facingPages != 0 ? 1 : 0;
    CheckDlgBox(context, kSetupItemDoubleSided, s.doubleSided != 0 ? 1 : 0);
    CheckDlgBox(context, kSetupItemOption29, r->option29 != 0 ? 1 : 0);
    CheckDlgBox(context, kSetupItemAdjust, GetSetupAdjust(s) != 0 ? 1 : 0);
    if (s.doubleSided != 0 && FitsFacingLimits(s.width, s.height)) {
        CheckDlgBox(context, kSetupItemFacing, s.facingPages != 0 ? 1 : 0);
        SetDlgItemState(context, kSetupItemFacing, kItemEnable);
    } else {
        s.facingPages = 0;
        CheckDlgBox(context, kSetupItemFacing, 0);
        SetDlgItemState(context, kSetupItemFacing, kItemDisable);
    }
    ShowSideLabels(context, s.doubleSided != 0);

    ShowSize(context, s.width, s.height);
    ShowMargins(context, *r);
    SetDlgInt(context, kSetupItemPages, s.pageCount, true);
    SetDlgInt(context, kSetupItemStartPage, s.firstPage, true);

    // A style out of range resets the whole choice, its text included.
    if (r->numbering.style >= kNumberingStyleCount)
        r->numbering = NumberingChoice{};
    r->numbering.text[sizeof r->numbering.text - 1] = '\0';
    const PRINTERDEV current = CurrentPrinter(s);
    // The setup's address goes to this call, to GetChosenTargetPrinter and to
    // ReleaseTargetPrinterList alike, so r->setup must not be pointed elsewhere while the dialog
    // is up.
    static_cast<void>(FillTargetPrinterPopup(DialogWindow(context), &s, &current));
    for (int item : {20, 21, 26, 27, 28})
        SetDlgItemState(context, item, kItemDisable);
    // Values other than the second item of each pair fall back to the first. ShowMargins has
    // already run above, but it tests only for kSetupItemChoice33, which this leaves as it is.
    if (r->choice30 != kSetupItemChoice31)
        r->choice30 = kSetupItemChoice30;
    if (r->choice32 != kSetupItemChoice33)
        r->choice32 = kSetupItemChoice32;
    CheckDlgRadio(context, kSetupItemChoice30, kSetupItemChoice31, r->choice30);
    CheckDlgRadio(context, kSetupItemChoice32, kSetupItemChoice33, r->choice32);
    // Reads both choices, so it comes after they are put in range.
    ShowOption29(context, r);
    CheckDlgBox(context, kSetupItemFlag80, (r->flags & kFlag80) != 0 ? 1 : 0);

    // The range 0 to 0x7FFF reaches far beyond a field's text and so selects all of it.
    SelectDlgText(context, r->startPageOnly != 0 ? kSetupItemStartPage : kSetupItemInside, 0,
                  0x7FFF);
    return kDlgFocusSet;
}

// A click on the orientation already set changes no size and only selects the width again.
void SetOrientation(DialogContext* context, DocSetupDialogRecord* r, std::uint16_t orientation)
{
    DOCSETUP& s = *r->setup;
    CheckDlgRadio(context, kSetupItemTall, kSetupItemWide, orientation);
    if (orientation != s.orientation) {
        // A typed size is not in the record yet, so its texts change places. A listed size is
        // turned in the record and keeps its entry number: letter goes from 12240 x 15840 to 15840
        // x 12240, and FindPageSizeEntry still finds entry 1.
        if (r->sizeEntry == 0) {
            SwapItemTexts(context, kSetupItemWidth, kSetupItemHeight);
        } else {
            std::swap(s.width, s.height);
            ShowSize(context, s.width, s.height);
        }
        s.orientation = orientation;
    }
    SelectDlgText(context, kSetupItemWidth, 0, 0x7FFF);
}

void ToggleDoubleSided(DialogContext* context, DocSetupDialogRecord* r)
{
    // With kSetupItemChoice33 chosen, single-sided pages show the margins swapped and double-sided
    // ones do not, so this toggle has to exchange the two texts. With kSetupItemChoice32 they stay
    // put.
    const bool swappedBefore = MarginsSwapped(*r);
    r->setup->doubleSided = r->setup->doubleSided != 0 ? 0 : 1;
    CheckDlgBox(context, kSetupItemDoubleSided, r->setup->doubleSided);
    ShowFacing(context, r);
    ShowSideLabels(context, r->setup->doubleSided != 0);
    if (swappedBefore != MarginsSwapped(*r))
        SwapItemTexts(context, kSetupItemInside, kSetupItemOutside);
}

void PickSize(DialogContext* context, DocSetupDialogRecord* r, int entry)
{
    // Choosing the custom line leaves the fields as they are; from here on the size is read from
    // them.
    if (entry == kPageSizeCustom) {
        r->sizeEntry = 0;
        return;
    }
    // Null for a number outside the table, such as 0, and then the record and the items stay
    // unchanged.
    const PageSizeEntry* e = PageSizeTableEntry(entry);
    if (!e)
        return;
    DOCSETUP& s = *r->setup;
    r->sizeEntry = static_cast<std::int16_t>(entry);
    s.width = e->width;
    s.height = e->height;
    s.orientation = e->orientation;
    s.outsideMargin = e->outside;
    s.insideMargin = e->inside;
    s.topMargin = e->top;
    s.bottomMargin = e->bottom;
    // These two entries force single sides and the screen resolution. Clearing lastFacing as well
    // keeps the facing box off if double sides are switched on later.
    if (IsScreenEntry(entry)) {
        s.doubleSided = 0;
        r->lastFacing = 0;
        r->resolution = kScreenResolution;
        ShowResolution(context, r->resolution);
    }
    CheckDlgRadio(context, kSetupItemTall, kSetupItemWide, s.orientation);
    CheckDlgBox(context, kSetupItemDoubleSided, s.doubleSided != 0 ? 1 : 0);
    // Shown only after doubleSided is settled, because it decides which item gets which margin and
    // whether facing is possible.
    ShowSize(context, s.width, s.height);
    ShowMargins(context, *r);
    ShowFacing(context, r);
    ShowSideLabels(context, s.doubleSided != 0);
}

void SetChoice(DialogContext* context, DocSetupDialogRecord* r, int item)
{
    // Only the second pair of buttons can change this answer; the comparison below is harmless for
    // the first pair.
    const bool swappedBefore = MarginsSwapped(*r);
    if (item == kSetupItemChoice30 || item == kSetupItemChoice31) {
        r->choice30 = static_cast<std::int16_t>(item);
        CheckDlgRadio(context, kSetupItemChoice30, kSetupItemChoice31, item);
    } else {
        r->choice32 = static_cast<std::int16_t>(item);
        CheckDlgRadio(context, kSetupItemChoice32, kSetupItemChoice33, item);
    }
    // The margin fields keep showing what their labels say.
    if (swappedBefore != MarginsSwapped(*r))
        SwapItemTexts(context, kSetupItemInside, kSetupItemOutside);
    ShowOption29(context, r);
}

// Edits a copy and takes it over only when the dialog ends with 1, its answer for OK.
void EditNumbering(DocSetupDialogRecord* r)
{
    NumberingChoice copy = r->numbering;
    if (RunDialog(&copy, kNumberingDialog) == 1)
        r->numbering = copy;
}

// Called once, when the dialog really ends. Confirm still needs the printer list, so on OK this
// comes after it.
void ReleasePopups(DialogContext* context, DocSetupDialogRecord* r)
{
    FreePopupInfo(context, kSetupItemPageSize);
    FreePopupInfo(context, kSetupItemResolution);
    ReleaseTargetPrinterList(r->setup);
}

// A field alert on `item`; answers handled so that the dialog stays.
std::int16_t Refuse(DialogContext* context, int item, std::int16_t reason)
{
    DlgFieldAlert(context, item, kAlertSetupField, reason);
    return kDlgHandled;
}

// The OK checks, in order; the first fault keeps the dialog open with its alert on the item.
std::int16_t Confirm(DialogContext* context, DocSetupDialogRecord* r)
{
    DOCSETUP& s = *r->setup;
    // The start page is read first because the limit on the page count depends on it. When its
    // field is disabled, the record's value stands unchecked.
    std::int32_t first = s.firstPage;
    if (IsDlgItemEnabled(context, kSetupItemStartPage) &&
        GetDlgValueChecked(context, kSetupItemStartPage, &first, kDlgValueInteger, 1,
                           kMaxStartPage, kAlertSetupField, kReasonStartPage) != 0)
        return kDlgHandled;
    // A publication holds at most 999 pages, whose last number is at most 9999.
    const std::int32_t maxPages = std::min<std::int32_t>(kMaxPubPages, kMaxPageNumber + 1 - first);
    // With start page 9500 the limit above is 10000 - 9500 = 500 pages, the last one numbered
    // 9999; with start page 1 it is 999.
    std::int32_t pages = 0;
    if (GetDlgValueChecked(context, kSetupItemPages, &pages, kDlgValueInteger, 1, maxPages,
                           kAlertSetupField, kReasonSetupRange) != 0)
        return kDlgHandled;

    // A listed size is taken from the record, and the side checks below are for typed sizes only.
    std::int32_t width = s.width;
    std::int32_t height = s.height;
    if (r->sizeEntry == 0) {
        if (GetDlgVMeasureChecked(context, kSetupItemHeight, 0, kLengthMax, kDlgValueVLength,
                                  kAlertSetupField, kReasonSetupRange, &height) != 0)
            return kDlgHandled;
        if (height < static_cast<std::int32_t>(kMinTextHeight))
            return Refuse(context, kSetupItemHeight, kReasonSideTooShort);
        if (GetDlgValueChecked(context, kSetupItemWidth, &width, kDlgValueLength, 0, kLengthMax,
                               kAlertSetupField, kReasonSetupRange) != 0)
            return kDlgHandled;
        if (width <= static_cast<std::int32_t>(kMinTextWidth))
            return Refuse(context, kSetupItemWidth, kReasonSideTooShort);
        // If both sides are too long, the alert goes to the width.
        if (width > static_cast<std::int32_t>(kMaxPageSide) ||
            height > static_cast<std::int32_t>(kMaxPageSide))
            return Refuse(context,
                          width > static_cast<std::int32_t>(kMaxPageSide) ? kSetupItemWidth
                                                                          : kSetupItemHeight,
                          LimitReason(5259, 5258, 5260, kReasonSideTooLong));
        // The chosen orientation wins over the order of the typed sides: wide with 10000 x 15000
        // becomes 15000 x 10000. A square page has nothing to swap. The margin checks below use
        // the turned sides.
        if ((s.orientation == kWide) != (width > height) && width != height)
            std::swap(width, height);
        // This alert does not keep the dialog open. The OK goes on, and facingPages ends up 0
        // further down because the page is oversized.
        if (IsDlgBoxChecked(context, kSetupItemFacing) &&
            !FitsFacingLimits(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)))
            ErrorAlert(context->window, kAlertSetupFacing, LimitReason(5272, 5271, 5273, 5262));
    }
    const bool oversized =
        !FitsFacingLimits(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    // For an oversized page a single margin may be anything up to 65535; the sums below still hold
    // the margins to the real page.
    const std::int32_t across = oversized ? kLengthMax : width;
    const std::int32_t down = oversized ? kLengthMax : height;
    std::int32_t inside = 0;
    std::int32_t outside = 0;
    std::int32_t top = 0;
    std::int32_t bottom = 0;
    // Each field is read into the margin it currently shows. The chain stops at the first refusal,
    // so the user gets one alert and not four.
    if (GetDlgValueChecked(context, kSetupItemInside, MarginsSwapped(*r) ? &outside : &inside,
                           kDlgValueLength, 0, across, kAlertSetupField, kReasonSetupRange) != 0 ||
        GetDlgValueChecked(context, kSetupItemOutside, MarginsSwapped(*r) ? &inside : &outside,
                           kDlgValueLength, 0, across, kAlertSetupField, kReasonSetupRange) != 0 ||
        GetDlgVMeasureChecked(context, kSetupItemTop, 0, down, kDlgValueVLength,
                              kAlertSetupField, kReasonSetupRange, &top) != 0 ||
        GetDlgVMeasureChecked(context, kSetupItemBottom, 0, down, kDlgValueVLength,
                              kAlertSetupField, kReasonSetupRange, &bottom) != 0)
        return kDlgHandled;
    // The margins must leave the minimum text width: a 12240 page with two margins of 1080 has
    // 10080 left for text. The sums are 32-bit, so two margins of 65535 do not overflow.
    if (width < inside + outside + static_cast<std::int32_t>(kMinTextWidth))
        return Refuse(context, kSetupItemOutside, kReasonMarginsTooWide);
    if (height < top + bottom + static_cast<std::int32_t>(kMinTextHeight))
        return Refuse(context, kSetupItemBottom, kReasonMarginsTooWide);

    // The upper bound of 65535 lets the value fit the record's 16-bit resolution at the end.
    std::int32_t resolution = 0;
    if (GetDlgValueChecked(context, kSetupItemResolution, &resolution, kDlgValueInteger,
                           kMinResolution, kLengthMax, kAlertSetupField, kReasonResolution) != 0)
        return kDlgHandled;

    // Every check passed: the answer goes into the record.
    PRINTERDEV chosen = CurrentPrinter(s);
    // The result is ignored on purpose: chosen starts as the setup's own printer, so if the call
    // leaves it alone the setup keeps that printer.
    static_cast<void>(GetChosenTargetPrinter(DialogWindow(context), &s, &chosen));
    std::memcpy(s.targetDevice, chosen.device, sizeof s.targetDevice);
    std::memcpy(s.targetDriver, chosen.driver, sizeof s.targetDriver);
    std::memcpy(s.targetPort, chosen.port, sizeof s.targetPort);
    s.firstPage = static_cast<std::int16_t>(first);
    s.pageCount = static_cast<std::int16_t>(pages);
    s.width = Side(width);
    s.height = Side(height);
    s.insideMargin = Side(inside);
    s.outsideMargin = Side(outside);
    s.topMargin = Side(top);
    s.bottomMargin = Side(bottom);
    s.facingPages = s.doubleSided != 0 && !oversized && IsDlgBoxChecked(context, kSetupItemFacing)
                        ? 1
                        : 0;
    // The adjust choice is kept only in its box while the dialog runs; this is where it reaches
    // the setup.
    SetSetupAdjust(&s, IsDlgBoxChecked(context, kSetupItemAdjust) ? 1 : 0);
    r->resolution = static_cast<std::uint16_t>(resolution);
    return kDlgEndOk;
}

}  // namespace

// Entry numbers start at 1, so n = 1 is the first row; 0 and numbers past the end give null.
const PageSizeEntry* PageSizeTableEntry(int n)
{
    return n >= 1 && n <= kPageSizeCount ? &kPageSizes[static_cast<std::size_t>(n - 1)] : nullptr;
}

// The first entry that matches wins, and 0 means no listed size. For an entry of the other
// orientation the sides are compared crosswise: 15840 x 12240 wide matches letter, stored as 12240
// x 15840 tall, but 15840 x 12240 marked tall does not.
int FindPageSizeEntry(std::uint16_t width, std::uint16_t height, std::uint16_t orientation)
{
    for (int n = 1; n <= kPageSizeCount; ++n) {
        const PageSizeEntry& e = *PageSizeTableEntry(n);
        const bool same = e.orientation == orientation;
        if ((same ? e.width : e.height) == width && (same ? e.height : e.width) == height)
            return n;
    }
    return 0;
}

// Compares the shorter and the longer side, so turning the page does not change the answer. Sides
// equal to the limits still fit.
bool FitsFacingLimits(std::uint32_t width, std::uint32_t height)
{
    return std::min(width, height) <= kFacingShortSide &&
           std::max(width, height) <= kFacingLongSide;
}

std::int16_t DocSetupDialogProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* r = static_cast<DocSetupDialogRecord*>(data);
    // Without a record there is nothing to show, so the opening event ends the dialog as
    // cancelled.
    if (!r || !r->setup)
        return event == 0 ? kDlgEndCancel : kDlgNotHandled;
    DOCSETUP& s = *r->setup;
    if (event == 0)
        return Initialise(context, r);
    if (IsCommand(event, IDOK, BN_CLICKED)) {
        const std::int16_t answer = Confirm(context, r);
        // After a refused check the dialog stays up and still needs its lists, so they are
        // released only when it ends.
        if (answer == kDlgEndOk)
            ReleasePopups(context, r);
        return answer;
    }
    if (IsCommand(event, IDCANCEL, BN_CLICKED)) {
        ReleasePopups(context, r);
        return kDlgEndCancel;
    }
    if (IsCommand(event, kSetupItemTall, BN_CLICKED)) {
        SetOrientation(context, r, kTall);
        return kDlgHandled;
    }
    if (IsCommand(event, kSetupItemWide, BN_CLICKED)) {
        SetOrientation(context, r, kWide);
        return kDlgHandled;
    }
    if (IsCommand(event, kSetupItemDoubleSided, BN_CLICKED)) {
        ToggleDoubleSided(context, r);
        return kDlgHandled;
    }
    if (IsCommand(event, kSetupItemFacing, BN_CLICKED)) {
        // On single-sided pages a click changes nothing, and the box is simply set back to match
        // the record. Otherwise lastFacing follows the click, since ShowFacing restores the box
        // from it.
        if (s.doubleSided != 0) {
            s.facingPages = s.facingPages != 0 ? 0 : 1;
            r->lastFacing = s.facingPages;
        }
        CheckDlgBox(context, kSetupItemFacing, s.facingPages != 0 ? 1 : 0);
        return kDlgHandled;
    }
    if (IsCommand(event, kSetupItemFlag80, BN_CLICKED)) {
        r->flags ^= kFlag80;
        CheckDlgBox(context, kSetupItemFlag80, (r->flags & kFlag80) != 0 ? 1 : 0);
        return kDlgHandled;
    }
    if (IsCommand(event, kSetupItemPageSize, CBN_SELCHANGE)) {
        PickSize(context, r, GetPopupSel(context, kSetupItemPageSize));
        return kDlgHandled;
    }
    // Change events count only while editState is kEditChanged.
    if ((IsCommand(event, kSetupItemWidth, EN_CHANGE) ||
         IsCommand(event, kSetupItemHeight, EN_CHANGE)) &&
        context->editState == kEditChanged) {
        bool ok = false;
        if (LOWORD(event) == kSetupItemWidth)
            static_cast<void>(GetDlgMeasureLong(context, kSetupItemWidth, &ok));
        else
            static_cast<void>(GetDlgMeasureVLong(context, kSetupItemHeight, &ok));
        // The measure itself is dropped; only whether the text reads matters. A field that is
        // empty or half typed leaves the listed size selected. The facing box is not updated here,
        // and Confirm deals with a typed size too large for it.
        if (ok) {
            r->sizeEntry = 0;
            static_cast<void>(SetPopupSel(context, kSetupItemPageSize, kPageSizeCustom, 1));
        }
        return kDlgHandled;
    }
    if (IsCommand(event, kSetupItemAdjust, BN_CLICKED)) {
        CheckDlgBox(context, kSetupItemAdjust, IsDlgBoxChecked(context, kSetupItemAdjust) ? 0 : 1);
        return kDlgHandled;
    }
    if (IsCommand(event, kSetupItemOption29, BN_CLICKED)) {
        r->option29 = r->option29 != 0 ? 0 : 1;
        CheckDlgBox(context, kSetupItemOption29, r->option29);
        return kDlgHandled;
    }
    for (int item : {kSetupItemChoice30, kSetupItemChoice31, kSetupItemChoice32,
                     kSetupItemChoice33})
        if (IsCommand(event, item, BN_CLICKED)) {
            SetChoice(context, r, item);
            return kDlgHandled;
        }
    if (IsCommand(event, kSetupItemNumbering, BN_CLICKED)) {
        EditNumbering(r);
        return kDlgHandled;
    }
    // Events of the resolution list need no work, as Confirm reads the field itself, but they are
    // answered as handled.
    if (IsItem(event, kSetupItemResolution))
        return kDlgHandled;
    return kDlgNotHandled;
}

std::int16_t NumberingDialogProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* choice = static_cast<NumberingChoice*>(data);
    if (!choice)
        return event == 0 ? kDlgEndCancel : kDlgNotHandled;
    // The style buttons have consecutive item numbers, so a style is its item minus
    // kNumberingItemFirstStyle, and the third button is style 2.
    const int last = kNumberingItemFirstStyle + kNumberingStyleCount - 1;
    if (event == 0) {
        // A style out of range is shown as the first one; the caller's choice changes only on OK.
        const std::uint16_t style = choice->style < kNumberingStyleCount ? choice->style : 0;
        CheckDlgRadio(context, kNumberingItemFirstStyle, last, kNumberingItemFirstStyle + style);
        char shown[32] = {};
        std::memcpy(shown, choice->text, sizeof choice->text);
        // The stored text may fill its field without a NUL, so the last copied byte is overwritten
        // with one.
        shown[sizeof choice->text - 1] = '\0';
        SetDlgText(context, kNumberingItemText, shown);
        SelectDlgText(context, kNumberingItemText, 0, 0x7FFF);
        return kDlgFocusSet;
    }
    if (IsCommand(event, IDOK, BN_CLICKED)) {
        // If no button is checked, the old style stays.
        for (int item = kNumberingItemFirstStyle; item <= last; ++item)
            if (IsDlgBoxChecked(context, item))
                choice->style = static_cast<std::uint16_t>(item - kNumberingItemFirstStyle);
        // At most 15 bytes and the terminator, never half a double-byte character.
        char text[sizeof choice->text] = {};
        GetDlgText(context, kNumberingItemText, text, sizeof text);
        // The whole array is copied, so no bytes of the old text remain behind a shorter new one.
        // RunDocSetupDialog compares the full array, not just the string.
        std::memcpy(choice->text, text, sizeof choice->text);
        return kDlgEndOk;
    }
    if (IsCommand(event, IDCANCEL, BN_CLICKED))
        return kDlgEndCancel;
    return kDlgNotHandled;
}

bool RunDocSetupRecord(DocSetupDialogRecord* record)
{
    return record && record->setup && RunDialog(record, kDocSetupDialog) == 1;
}

bool RunDocSetupDialog(DOCSETUP* setup)
{
    if (!setup)
        return false;
    // A reference into the current publication, not a copy; the comparisons after the dialog run
    // against it.
    const DEFAULTSREC& settings = CurrentPub().settings;
    DocSetupDialogRecord record;
    record.setup = setup;
    record.numbering.style = settings.pageNumberStyle;
    std::memcpy(record.numbering.text, settings.setupText, sizeof record.numbering.text);
    record.numbering.text[sizeof record.numbering.text - 1] = '\0';
    if (!RunDocSetupRecord(&record))
        return false;
    // A CurrentPubChange is made only when the style or the text differs, so an OK that alters
    // neither makes none here.
    if (record.numbering.style != settings.pageNumberStyle ||
        std::memcmp(record.numbering.text, settings.setupText, sizeof settings.setupText) != 0) {
        CurrentPubChange change;
        change->settings.pageNumberStyle = record.numbering.style;
        std::memcpy(change->settings.setupText, record.numbering.text,
                    sizeof change->settings.setupText);
    }
    // The adjust choice is also kept in the publication as one bit of guideOptions. The other bits
    // are carried over, and the word is written only if that bit changed.
    const std::uint16_t options = settings.guideOptions;
    const std::uint16_t chosen = static_cast<std::uint16_t>(
        GetSetupAdjust(*setup) != 0 ? options | kGuideOptionAdjustOnSetup
                                    : options & ~kGuideOptionAdjustOnSetup);
    if (chosen != options)
        CurrentPubChange()->settings.guideOptions = chosen;
    return true;
}

// Ties each dialog number to its procedure and puts RunDocSetupDialog into the shell's table,
// through which other code can start the dialog.
void InstallDocSetupDialogs(ShellServices& shell)
{
    SetDialogProc(kDocSetupDialog, DocSetupDialogProc);
    SetDialogProc(kNumberingDialog, NumberingDialogProc);
    shell.runDocSetupDialog = &RunDocSetupDialog;
}

// Limits a drag from anchor to at most extent on each axis, in either direction. From 100 with
// extent 200, a drag to 500 ends at 300 and one to -500 ends at -100. The second corner may lie
// before the anchor and is not reordered here.
ShortRect ClampedSpan(ShortPoint anchor, ShortPoint dragged, ShortPoint extent)
{
    const auto clampAxis = [](std::int16_t from, std::int16_t to, std::int16_t limit) {
        // A negative extent counts as 0, which pins the corner to the anchor; std::clamp also
        // needs -room not to exceed room.
        const std::int32_t room = std::max<std::int32_t>(limit, 0);
        // Computed in 32 bits because two 16-bit coordinates can lie 65535 apart.
        const std::int32_t span = std::clamp<std::int32_t>(std::int32_t{to} - from, -room, room);
        // The end is held to the 16-bit range: 32000 plus a span of 1000 gives 32767 and does not
        // wrap to a negative number.
        return static_cast<std::int16_t>(std::clamp<std::int32_t>(from + span, -32768, 32767));
    };
    return ShortRect(anchor.h, anchor.v, clampAxis(anchor.h, dragged.h, extent.h),
                     clampAxis(anchor.v, dragged.v, extent.v));
}
