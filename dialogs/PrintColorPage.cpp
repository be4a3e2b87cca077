/*
 * Turns the print record's colour settings into the values a dialog shows, and writes them back
 * once they pass their range checks. Loading copies the record's texts and flags into
 * ColorPageValues, and the dialog procedure edits that working copy as the user switches mode or
 * ink. One pair of fields serves the composite screen and all four inks, so what they show is read
 * back before the mode or the selected ink changes. On OK the values go into a copy of the record,
 * which replaces the caller's record only when nothing was refused. The pop-up position means
 * different things depending on mode and available sets, so loading, listing and storing share one
 * test for it.
 */
#include "dialogs/PrintColorPage.h"

#include "dialogs/PrintDialog.h"

#include "app/framework/DialogRunner.h"
#include "app/framework/MeasureField.h"
#include "foundation/ResourceStrings.h"

#include "platform/win/Controls.h"
#include "platform/win/Dialog.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Window.h"

#include <cstring>

namespace {

constexpr double kAngleMaximum = 360.0;
// The usual screen is kept as text because it stands in for text fields of the record and passes
// through the same check as typed input.
constexpr const char* kUsualAngle = "45.0";
constexpr const char* kUsualRuling = "60.0";
constexpr double kRulingMinimum = 1.0;
constexpr double kRulingMaximum = 500.0;
// The ink index of the composite screen in a refusal.
constexpr int kCompositeScreen = -1;

// The length stops at the array's size, so a field filled to its last byte with no terminator is
// still read within bounds.
template <std::size_t N>
std::string FieldText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

// 0 when `text` reads as a number within minimum..maximum, else the field's code.
std::int16_t CheckScreenText(const std::string& text, double minimum, double maximum)
{
    lc::MeasureField field(lc::kMeasureValueFloat, lc::kMeasureFloat);
    field.SetUnit(lc::kUnitNumber);
    field.SetRange(minimum, maximum, true);
    // The number read is dropped: the record keeps the text itself, and only the return code
    // matters here.
    float value = 0;
    return static_cast<std::int16_t>(lc::GetMeasureFieldFloat(&field, &value, text.c_str()));
}

// The buffer starts zeroed and the lookup's result is ignored, so a lookup that writes nothing
// gives an empty string.
std::string ResString(std::uint32_t id)
{
    char text[64] = {};
    static_cast<void>(lc::GetResString(0, id, text, sizeof text));
    return text;
}

// True when a pop-up position stands for a screen set; otherwise it picks one of two fixed items.
// ScreenSetItems, LoadColorValues and StoreColorValues must all agree on this, or a position would
// be stored as something other than what was shown.
bool WithSets(std::span<const ScreenSetChoice> sets, bool separations)
{
    return separations && !sets.empty();
}

}  // namespace

std::vector<std::string> ScreenSetItems(std::span<const ScreenSetChoice> sets, bool separations)
{
    std::vector<std::string> items;
    if (WithSets(sets, separations)) {
        // Sets A, B, C are listed as C, B, A, so position p stands for set size - 1 - p. Loading
        // and storing apply the same reversal, and a change of order here must be made there too.
        for (auto it = sets.rbegin(); it != sets.rend(); ++it)
            items.push_back(it->label);
        return items;
    }
    items.push_back(ResString(kColorScreenDefaultString));
    items.push_back(ResString(kColorScreenTypedString));
    return items;
}

std::string InkEntryText(const char* name, bool printed)
{
    return std::string(printed ? "x" : " ") + "        " + (name ? name : "");
}

ColorPageValues LoadColorValues(const PRINTREC& record, std::span<const ScreenSetChoice> sets)
{
    ColorPageValues v;
    const std::uint16_t out = record.outputFlags;
    v.separations = (out & kOutputComposite) == 0;
    for (int ink = 0; ink < 4; ++ink) {
        v.plates[ink] = (out & ProcessPlateBit(ink)) != 0;
        v.angle[ink] = FieldText(record.inkAngle[ink]);
        v.ruling[ink] = FieldText(record.inkRuling[ink]);
    }
    // A screen the record leaves empty (no description gave one) shows the printer's usual
    // screen: the composite one for an ink, 45 degrees at 60 lines for that.
    v.defaultAngle = FieldText(record.defaultAngle);
    v.defaultRuling = FieldText(record.defaultRuling);
    if (v.defaultAngle.empty())
        v.defaultAngle = kUsualAngle;
    if (v.defaultRuling.empty())
        v.defaultRuling = kUsualRuling;
    // This runs after the composite screen has received its own fallback, so no ink is left empty:
    // with both the ink's angle and the default empty, the ink shows 45.0.
    for (int ink = 0; ink < 4; ++ink) {
        if (v.angle[ink].empty())
            v.angle[ink] = v.defaultAngle;
        if (v.ruling[ink].empty())
            v.ruling[ink] = v.defaultRuling;
    }
    if (WithSets(sets, v.separations)) {
        // The pop-up lists the sets last to first; the record's set, else the first item.
        const std::string suffix = FieldText(record.screenSetSuffix);
        // With three sets, a match at index 0 gives position 2. The loop runs on after a match, so
        // of two sets with the same suffix the later one wins. Without a match the position stays
        // 0, the last set, and OK then stores that set's suffix.
        for (std::size_t i = 0; i < sets.size(); ++i)
            if (sets[i].suffix == suffix)
                v.screenSet = static_cast<int>(sets.size() - 1 - i);
    } else {
        v.screenSet = (record.colorFlags & kColorScreenDefaults) != 0 ? 1 : 0;
    }
    return v;
}

// Works in two passes, checks first and writes second, because the text fields are written
// straight into the record. Only the screens of the chosen mode are checked and stored; texts held
// for the other mode are left out. An angle of 400 for ink 2, for example, returns kColorItemAngle
// with *ink at 2 and the record unchanged. On success neither *reason nor *ink is written.
int StoreColorValues(const ColorPageValues& v, std::span<const ScreenSetChoice> sets,
                     PRINTREC* record, std::int16_t* reason, int* ink)
{
    // Every screen the page shows must read before anything is stored.
    auto refuse = [&](std::int16_t err, int item, int which) {
        *reason = err;
        if (ink)
            *ink = which;
        return item;
    };
    if (!v.separations) {
        if (const std::int16_t err = CheckScreenText(v.defaultAngle, 0, kAngleMaximum))
            return refuse(err, kColorItemAngle, kCompositeScreen);
        if (const std::int16_t err = CheckScreenText(v.defaultRuling, kRulingMinimum, kRulingMaximum))
            return refuse(err, kColorItemRuling, kCompositeScreen);
    } else {
        for (int i = 0; i < 4; ++i) {
            if (const std::int16_t err = CheckScreenText(v.angle[i], 0, kAngleMaximum))
                return refuse(err, kColorItemAngle, i);
            if (const std::int16_t err = CheckScreenText(v.ruling[i], kRulingMinimum, kRulingMaximum))
                return refuse(err, kColorItemRuling, i);
        }
    }
    std::uint16_t out = record->outputFlags;
    std::uint16_t color = record->colorFlags;
    out = v.separations ? static_cast<std::uint16_t>(out & ~kOutputComposite)
                        : static_cast<std::uint16_t>(out | kOutputComposite);
    // This reading of position 1 holds only for the two fixed items; with sets listed, position 1
    // is a set and the branch below does not use it.
    const bool typed = v.screenSet == 1;
    if (!v.separations) {
        SetRecordText(record->defaultAngle, v.defaultAngle.c_str());
        SetRecordText(record->defaultRuling, v.defaultRuling.c_str());
        color = typed ? static_cast<std::uint16_t>(color | kColorScreenDefaults)
                      : static_cast<std::uint16_t>(color & ~kColorScreenDefaults);
    } else {
        for (int i = 0; i < 4; ++i) {
            out = v.plates[i] ? static_cast<std::uint16_t>(out | ProcessPlateBit(i))
                              : static_cast<std::uint16_t>(out & ~ProcessPlateBit(i));
            SetRecordText(record->inkAngle[i], v.angle[i].c_str());
            SetRecordText(record->inkRuling[i], v.ruling[i].c_str());
        }
        if (WithSets(sets, true)) {
            const auto at = static_cast<std::size_t>(v.screenSet);
            // Undoes the reversed listing: of three sets, position 0 is index 2 and position 2 is
            // index 0. A position past the end, or a negative one made huge by the cast, falls
            // back to the last set.
            const std::size_t index = at < sets.size() ? sets.size() - 1 - at : sets.size() - 1;
            SetRecordText(record->screenSetSuffix, sets[index].suffix.c_str());
            // Choosing a set turns this flag on as well, so the same record loaded in composite
            // mode, or without sets, starts at the second fixed item.
            color = static_cast<std::uint16_t>(color | kColorScreenDefaults);
        } else {
            color = typed ? static_cast<std::uint16_t>(color | kColorScreenDefaults)
                          : static_cast<std::uint16_t>(color & ~kColorScreenDefaults);
        }
    }
    record->outputFlags = out;
    record->colorFlags = color;
    return 0;
}

namespace {

// The dialog's state for one run, reached through the window's user data. The current ink indexes
// the four-entry arrays directly and so must stay within 0 to 3.
struct ColorPage {
    PrintColorPageData* data = nullptr;
    ColorPageValues values;
    int current = 0;   // the selected ink entry
};

std::string ItemText(HWND dialog, int item)
{
    char text[64] = {};
    GetDlgItemTextA(dialog, item, text, static_cast<int>(sizeof text));
    return text;
}

bool Checked(HWND dialog, int item)
{
    return IsDlgButtonChecked(dialog, item) == BST_CHECKED;
}

// The four names have consecutive string numbers, so ink 2 reads string 10381.
std::string InkName(int ink)
{
    return ResString(kProcessInkNameString + static_cast<std::uint32_t>(ink));
}

void FillInkList(HWND dialog, const ColorPage& page)
{
    SendDlgItemMessageA(dialog, kColorItemInks, LB_RESETCONTENT, 0, 0);
    for (int ink = 0; ink < 4; ++ink) {
        const std::string text = InkEntryText(InkName(ink).c_str(), page.values.plates[ink]);
        SendDlgItemMessageA(dialog, kColorItemInks, LB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(text.c_str()));
    }
    // Resetting the list drops its selection, so it is set again here. Selecting by message sends
    // no LBN_SELCHANGE, so refilling does not re-enter the selection handler.
    SendDlgItemMessageA(dialog, kColorItemInks, LB_SETCURSEL, static_cast<WPARAM>(page.current), 0);
}

void FillScreenSets(HWND dialog, const ColorPage& page)
{
    SendDlgItemMessageA(dialog, kColorItemScreenSet, CB_RESETCONTENT, 0, 0);
    for (const std::string& text : ScreenSetItems(page.data->screenSets, page.values.separations))
        SendDlgItemMessageA(dialog, kColorItemScreenSet, CB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(text.c_str()));
    SendDlgItemMessageA(dialog, kColorItemScreenSet, CB_SETCURSEL,
                        static_cast<WPARAM>(page.values.screenSet), 0);
}

// The fields show the composite screen, or the selected ink's screen and print flag.
void ShowEntry(HWND dialog, const ColorPage& page)
{
    const ColorPageValues& v = page.values;
    const bool sep = v.separations;
    SetDlgItemTextA(dialog, kColorItemAngle, (sep ? v.angle[page.current] : v.defaultAngle).c_str());
    SetDlgItemTextA(dialog, kColorItemRuling, (sep ? v.ruling[page.current] : v.defaultRuling).c_str());
    // In composite mode the box is shown unchecked and disabled, whatever the plates hold.
    // ReadEntry skips it in that mode, so the plate choices survive a switch to composite and
    // back.
    CheckDlgButton(dialog, kColorItemPrintInk, sep && v.plates[page.current] ? BST_CHECKED : BST_UNCHECKED);
    for (const int item : {kColorItemInks, kColorItemPrintInk, kColorItemAllOn, kColorItemAllOff})
        EnableWindow(GetDlgItem(dialog, item), sep);
}

// The fields' texts back into the values of what they show.
void ReadEntry(HWND dialog, ColorPage* page)
{
    // The target is chosen by the stored mode and ink, not by the controls, so callers must run
    // this before changing either one.
    ColorPageValues& v = page->values;
    if (v.separations) {
        v.angle[page->current] = ItemText(dialog, kColorItemAngle);
        v.ruling[page->current] = ItemText(dialog, kColorItemRuling);
        v.plates[page->current] = Checked(dialog, kColorItemPrintInk);
    } else {
        v.defaultAngle = ItemText(dialog, kColorItemAngle);
        v.defaultRuling = ItemText(dialog, kColorItemRuling);
    }
    // CB_GETCURSEL gives a negative result when nothing is selected, which becomes the first item.
    const LRESULT set = SendDlgItemMessageA(dialog, kColorItemScreenSet, CB_GETCURSEL, 0, 0);
    v.screenSet = set < 0 ? 0 : static_cast<int>(set);
}

void ShowCapability(HWND dialog, const PrintColorPageData& data)
{
    // The PostScript test comes first, so the colour capability bit has no effect on the text for
    // other printers.
    const std::uint32_t id = !data.postScript                 ? kColorCapabilityOtherString
                             : (data.capFlags & kCapColor) != 0 ? kColorCapabilityColorString
                                                                : kColorCapabilityGrayString;
    SetDlgItemTextA(dialog, kColorItemCapability, ResString(id).c_str());
}

void ShowAll(HWND dialog, const ColorPage& page)
{
    ShowCapability(dialog, *page.data);
    CheckRadioButton(dialog, kColorItemComposite, kColorItemSeparations,
                     page.values.separations ? kColorItemSeparations : kColorItemComposite);
    FillInkList(dialog, page);
    FillScreenSets(dialog, page);
    ShowEntry(dialog, page);
}

INT_PTR ColorPageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The pointer is null until WM_INITDIALOG stores it, and commands arriving earlier are passed
    // over.
    auto* page = reinterpret_cast<ColorPage*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
        ShowAll(dialog, *reinterpret_cast<ColorPage*>(lParam));
        return TRUE;
    }
    if (message != WM_COMMAND || !page)
        return FALSE;
    const int item = LOWORD(wParam);
    // A control sends its window handle in lParam, so the zero test keeps a control that happens
    // to be numbered IDCANCEL from closing the page, while a cancel command that comes from no
    // control does close it.
    if (item == kColorItemCancel || (item == IDCANCEL && lParam == 0)) {
        EndDialog(dialog, 0);
        return TRUE;
    }
    if ((item == kColorItemComposite || item == kColorItemSeparations) &&
        HIWORD(wParam) == BN_CLICKED) {
        const bool separations = Checked(dialog, kColorItemSeparations);
        if (separations == page->values.separations)
            return TRUE;
        // Reading must come before the mode changes: otherwise the composite texts still in the
        // fields would be saved as the selected ink's screen, or the reverse.
        ReadEntry(dialog, page);
        page->values.separations = separations;
        // The pop-up's items differ between the modes: the record's choice for the new one.
        PRINTREC mode = *page->data->record;
        mode.outputFlags = separations ? static_cast<std::uint16_t>(mode.outputFlags & ~kOutputComposite)
                                       : static_cast<std::uint16_t>(mode.outputFlags | kOutputComposite);
        // Only the pop-up position is taken from this load; angles, rulings and plates edited so
        // far stay in the working values.
        page->values.screenSet = LoadColorValues(mode, page->data->screenSets).screenSet;
        FillScreenSets(dialog, *page);
        ShowEntry(dialog, *page);
        return TRUE;
    }
    if (item == kColorItemInks && HIWORD(wParam) == LBN_SELCHANGE) {
        // The list has already moved on, but the current ink is still the old one, so the typed
        // texts are saved under the ink they belong to.
        ReadEntry(dialog, page);
        const LRESULT at = SendDlgItemMessageA(dialog, kColorItemInks, LB_GETCURSEL, 0, 0);
        page->current = at < 0 || at > 3 ? 0 : static_cast<int>(at);
        ShowEntry(dialog, *page);
        return TRUE;
    }
    if (item == kColorItemPrintInk || item == kColorItemAllOn || item == kColorItemAllOff) {
        // Saves the typed angle and ruling, which ShowEntry is about to rewrite. The fill has to
        // follow, since this call also sets the current plate from the print box.
        ReadEntry(dialog, page);
        if (item != kColorItemPrintInk)
            page->values.plates.fill(item == kColorItemAllOn);
        // The print mark is part of each entry's text, so a changed plate needs the list rebuilt.
        FillInkList(dialog, *page);
        ShowEntry(dialog, *page);
        return TRUE;
    }
    if (item != kColorItemOK)
        return FALSE;
    ReadEntry(dialog, page);
    PRINTREC record = *page->data->record;
    std::int16_t reason = 0;
    int ink = 0;
    if (const int refused = StoreColorValues(page->values, page->data->screenSets, &record,
                                             &reason, &ink)) {
        // The refused ink's screen is the one the fields show.
        if (ink >= 0 && ink != page->current) {
            // Moving to the refused ink first puts its text in the fields before the alert names
            // one of them. A refused composite screen reports -1 and leaves the selection alone.
            page->current = ink;
            FillInkList(dialog, *page);
            ShowEntry(dialog, *page);
        }
        RefusePrintEntry(dialog, refused, reason);
        return TRUE;
    }
    *page->data->record = record;
    EndDialog(dialog, 1);
    return TRUE;
}

}  // namespace

// Returns false without opening the dialog when there is no record. The page state lives in this
// frame, so the dialog must have ended before the function returns.
bool RunPrintColorPage(PrintColorPageData* data)
{
    if (!data || !data->record)
        return false;
    ColorPage page;
    page.data = data;
    page.values = LoadColorValues(*data->record, data->screenSets);
    return RunTemplateDialog(kColorPage, &ColorPageProc, &page) == 1;
}
