// The edit-colour dialog (EditColorDialog.h).
#include "dialogs/EditColorDialog.h"

#include "color/ColorConvert.h"
#include "color/ColorInfoLine.h"
#include "color/ColorList.h"

#include "app/framework/Alerts.h"
#include "app/framework/DialogItems.h"
#include "app/framework/DialogRunner.h"
#include "foundation/ResourceStrings.h"
#include "platform/win/Controls.h"
#include "platform/win/Gdi.h"
#include "platform/win/Window.h"
#include "text/NameList.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The name context goes with a name refused on OK, the base context with a refused kind or tint
// base, and the value context with refused values and with the warnings about book and library
// colours.
constexpr std::int16_t kNameAlertContext = 8520;
constexpr std::int16_t kBaseAlertContext = 8535;
constexpr std::int16_t kValueAlertContext = 8543;
// These three reasons are warnings only: the change they speak of is made all the same.
constexpr std::int16_t kBookProcessReason = 5297;
constexpr std::int16_t kBookValueReason = 5298;
constexpr std::int16_t kLibraryValueReason = 5213;

// The kind pop-up's rows: spot, process, tint (an ink-mix colour: its kind, tint).
constexpr int kKindSpot = 1;
// These numbers are what SetEditKind is given. For a colour that is no ink mix they are the pop-up
// row plus 1.
constexpr int kKindProcess = 2;
constexpr int kKindTint = 3;

// Holds the one folder source of the program in a function-local static, so it is set up on first
// use whichever file calls first. It stays null until SetColorPickerFolder stores a source.
PickerFolderSource& FolderSource()
{
    static PickerFolderSource source = nullptr;
    return source;
}

// Asks the source anew on each call. Without a source the answer is an empty string, which
// FillLibraries takes to mean that there are no libraries to look for.
std::string PickerFolder()
{
    return FolderSource() ? FolderSource()() : std::string();
}

bool IsTint(const ColorRecord& r) { return (r.flags & kColorIsTint) != 0; }
bool IsInkMix(const ColorRecord& r) { return r.model == kColorModelInkMix; }

// The length is bounded by the array, so a name that fills it without a closing NUL is still read
// within bounds.
std::string NameOf(const ColorRecord& r)
{
    return std::string(r.name, strnlen(r.name, sizeof r.name));
}

// The row depends on which rows FillKindAndModel added. An ink mix has two, so its tint is row 1;
// other colours have three, so their tint is row 2. A colour that is no tint is row 0 as an ink
// mix or with no kind bits set, and row 1 otherwise.
int KindRow(const ColorRecord& r)
{
    if (IsTint(r))
        return IsInkMix(r) ? 1 : 2;
    return IsInkMix(r) || (r.flags & kColorKindMask) == 0 ? 0 : 1;
}

// The model pop-up's rows: RGB, HSB, CMYK (an ink mix: its own model alone).
int ModelRow(const ColorRecord& r)
{
    // An ink mix gets row 0 because its pop-up holds a single row. A record with no shown model
    // yet falls to the CMYK row, in line with ShowValues, which labels such a record as CMYK.
    switch (ShownModelOf(r)) {
    case kShownRgb: return 0;
    case kShownHsb: return 1;
    case kShownInkMix: return 0;
    default: return 2;
    }
}

// Fills the control with the colour's screen form and draws a black edge over it. It paints
// straight into the control, so nothing lasts past the next repaint; EditColorProc calls it again
// on each paint event of a swatch. Each brush is deleted and the DC released before returning, or
// every repaint would leak GDI objects.
void PaintSwatch(DialogContext* context, int item, const ColorRecord& r)
{
    HWND control = GetDlgItem(context->window, item);
    if (!control)
        return;
    HDC dc = GetDC(control);
    RECT rect{};
    GetClientRect(control, &rect);
    HBRUSH brush = CreateSolidBrush(ScreenColorOf(r));
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
    HBRUSH frame = CreateSolidBrush(RGB(0, 0, 0));
    FrameRect(dc, &rect, frame);
    DeleteObject(frame);
    ReleaseDC(control, dc);
}

// Only marks the swatches as out of date. The background is not erased, since PaintSwatch covers
// the whole client area and erasing first would just flicker.
void RepaintSwatches(DialogContext* context)
{
    for (int item : {kColourItemOldSwatch, kColourItemNewSwatch})
        if (HWND control = GetDlgItem(context->window, item))
            InvalidateRect(control, nullptr, FALSE);
}

// The description line: the shown model and the values, "CMYK 0:50:100:0".
void ShowDescription(DialogContext* context, const EditColorData* d)
{
    std::int16_t icon = 0;
    std::string values;
    // Works on a copy, because the default model may have to be filled in for the text and the
    // record itself is const here.
    ColorRecord shown = d->working;
    if (ShownModelOf(shown) == 0)
        DefaultShownModel(&shown);
    FormatColorValues(shown, 100, &icon, &values);
    // FormatColorValues reports through the icon which model it wrote, and the label is taken from
    // that, so label and numbers cannot disagree. An icon that is none of the three gets the CMYK
    // label.
    const std::uint32_t model = icon == kIconRgb ? 10390 : icon == kIconHsb ? 10391
                                : icon == kIconInkMix                       ? 10393
                                                                            : 10392;
    std::string text;
    // A tint's only edited value is its percentage, put ahead of the model: a value of 50 gives
    // "50% " and then the label and values.
    if (IsTint(d->working)) {
        char percent[16];
        std::snprintf(percent, sizeof percent, "%d%% ", ReadEditValues(d->working).v[0]);
        text = percent;
    }
    text += lc::ResText(model) + " " + values;
    SetDlgText(context, kColourItemDescription, text.c_str());
}

// A window's rectangle in the dialog's client coordinates.
RECT ItemRect(HWND dialog, int item)
{
    // GetWindowRect answers in screen coordinates, while MoveWindow places a child in its parent's
    // client coordinates, hence the two conversions.
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, item), &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(dialog, &a);
    ScreenToClient(dialog, &b);
    return RECT{a.x, a.y, b.x, b.y};
}

// The dialog as tall as the value rows shown: the description line under the last of them.
void FitToRows(DialogContext* context, int rows)
{
    // Spacing is measured from the live controls. Say row 1 spans 100 to 120 and row 2 starts at
    // 126: the gap is 6. With four rows the last ends at 198, so the description goes to 204. The
    // value rows themselves never move here, so the method can run again after every change of
    // model.
    HWND dialog = context->window;
    const int gap = ItemRect(dialog, kColourItemFirstValue + 1).top -
                    ItemRect(dialog, kColourItemFirstValue).bottom;
    // With no rows the first row's place is used, instead of the item before it. Hidden rows still
    // have a rectangle to measure.
    const RECT last = ItemRect(dialog, kColourItemFirstValue + std::max(rows, 1) - 1);
    const RECT line = ItemRect(dialog, kColourItemDescription);
    const int top = last.bottom + gap;
    MoveWindow(GetDlgItem(dialog, kColourItemDescription), line.left, top, line.right - line.left,
               line.bottom - line.top, TRUE);
    RECT client{}, frame{};
    GetClientRect(dialog, &client);
    GetWindowRect(dialog, &frame);
    // The dialog never gets shorter than item 2, the Cancel button, plus one gap, however few rows
    // are shown.
    const int wanted = std::max<int>(top + (line.bottom - line.top) + gap,
                                     ItemRect(dialog, 2).bottom + gap);
    // Swaps the client height for the wanted one and keeps the caption and borders. With a 350
    // high window, a 320 high client area and 226 wanted, the new height is 256, of which 30 is
    // still frame.
    const int height = (frame.bottom - frame.top) + wanted - client.bottom;
    SetWindowPos(dialog, 0, 0, 0, frame.right - frame.left, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The value rows: labels, values, units and scroll bars for the values shown; the other rows
// hidden.
void ShowValues(DialogContext* context, EditColorData* d)
{
    // Brings the dialog in line with the working record, from which alone it reads. Whatever
    // changes the record calls this afterwards; text typed but not yet applied is overwritten, so
    // fields must go through ApplyFields first.
    const ShownValues values = ReadEditValues(d->working);
    const std::uint16_t shown = ShownModelOf(d->working) ? ShownModelOf(d->working) : kShownCmyk;
    for (int i = 0; i < kColourValueRows; ++i) {
        const bool used = i < values.count;
        for (int first : {kColourItemFirstValue, kColourItemFirstBar, kColourItemFirstLabel,
                          kColourItemFirstUnit})
            SetDlgItemState(context, first + i, used ? kItemShow : kItemHide);
        if (!used)
            continue;
        std::string label, unit;
        // Tested before the models, because a tint shows a percentage whatever model its colour is
        // shown in.
        if (IsTint(d->working)) {
            label = lc::ResText(10384);
            unit = lc::ResText(10364);
        } else if (shown == kShownInkMix) {
            char ink[48];
            std::snprintf(ink, sizeof ink, "%d:", i + 1);
            label = ink;
            unit = lc::ResText(10366);
        } else if (shown == kShownHsb) {
            // The label numbers run on from the first row, so row 2 of HSB takes 10361. Only row 0
            // has a unit of its own.
            label = lc::ResText(10359 + static_cast<std::uint32_t>(i));
            unit = lc::ResText(i == 0 ? 10365 : 10366);
        } else if (shown == kShownRgb) {
            // RGB values have no unit. The empty string is still written below, which removes the
            // unit left by the model shown before.
            label = lc::ResText(10355 + static_cast<std::uint32_t>(i));
        } else {
            label = lc::ResText(10351 + static_cast<std::uint32_t>(i));
            unit = lc::ResText(10366);
        }
        SetDlgText(context, kColourItemFirstLabel + i, label.c_str());
        SetDlgText(context, kColourItemFirstUnit + i, unit.c_str());
        SetDlgInt(context, kColourItemFirstValue + i, values.v[i], true);
        // The maximum belongs to the model and row, so the range is set again at each refresh
        // along with the position.
        SetDlgScrollRange(context, kColourItemFirstBar + i, 0, EditValueMaximum(d->working, i));
        SetDlgScrollPos(context, kColourItemFirstBar + i, values.v[i]);
    }
    FitToRows(context, values.count);
    // Model and base exclude each other: a tint takes its colour from its base, so its model
    // cannot be chosen, and other colours have no base to choose.
    SetDlgItemState(context, kColourItemModel, IsTint(d->working) ? kItemDisable : kItemEnable);
    SetDlgItemState(context, kColourItemBase, IsTint(d->working) ? kItemEnable : kItemDisable);
    DlgPopupSetSel(context, kColourItemModel, ModelRow(d->working));
    ShowDescription(context, d);
    RepaintSwatches(context);
}

void FillBaseList(DialogContext* context, EditColorData* d)
{
    // The rows are built once per run of the dialog; later calls only move the selection. Row n of
    // the pop-up is the colour at baseRows[n], so both must be filled together and in the same
    // order. Free and removed slots, paper and the colour being edited are left out, the last
    // because a colour cannot be a tint of itself.
    if (!d->baseListFilled) {
        DlgPopupReset(context, kColourItemBase);
        d->baseRows.clear();
        const std::uint32_t count = FSGetListElementCount(d->request.colors);
        for (std::uint32_t k = 1; k < count; ++k) {
            ColorRecord r{};
            if (ReadColorRecord(d->request.colors, static_cast<std::int32_t>(k), &r) !=
                    lc::kNoErr ||
                (r.flags & (kColorFreeSlot | kColorRemoved)) ||
                static_cast<std::int32_t>(k) == kPaperColor ||
                static_cast<std::int32_t>(k) == d->request.index)
                continue;
            d->baseRows.push_back(static_cast<std::int32_t>(k));
            DlgPopupAdd(context, kColourItemBase, NameOf(r).c_str());
        }
        d->baseListFilled = true;
    }
    const auto at = std::find(d->baseRows.begin(), d->baseRows.end(), d->working.tintBase);
    // With -1 nothing is selected, as when the record's base is not among the rows offered.
    DlgPopupSetSel(context, kColourItemBase,
                   at == d->baseRows.end() ? -1 : static_cast<int>(at - d->baseRows.begin()));
}

// Rebuilds both pop-ups, since an ink mix offers other rows than other colours. KindRow, ModelRow,
// ChooseKind and ChooseModel all rely on the order used here. The model's selection is not set
// here, so a call to ShowValues must follow.
void FillKindAndModel(DialogContext* context, const EditColorData* d)
{
    DlgPopupReset(context, kColourItemKind);
    DlgPopupReset(context, kColourItemModel);
    if (IsInkMix(d->working)) {
        DlgPopupAdd(context, kColourItemKind, lc::ResText(10389).c_str());
        DlgPopupAdd(context, kColourItemKind, lc::ResText(10388).c_str());
        DlgPopupAdd(context, kColourItemModel, lc::ResText(10393).c_str());
    } else {
        for (std::uint32_t id : {10386u, 10387u, 10388u})
            DlgPopupAdd(context, kColourItemKind, lc::ResText(id).c_str());
        for (std::uint32_t id : {10390u, 10391u, 10392u})
            DlgPopupAdd(context, kColourItemModel, lc::ResText(id).c_str());
    }
    DlgPopupSetSel(context, kColourItemKind, KindRow(d->working));
}

// Pop-up rows and d->libraries run in step, and ChooseLibrary uses the row as index. A failed
// search raises no alert; with no library found the pop-up is just disabled.
void FillLibraries(DialogContext* context, EditColorData* d)
{
    DlgPopupReset(context, kColourItemLibrary);
    d->libraries.clear();
    d->pickerFolder = PickerFolder();
    if (!d->pickerFolder.empty())
        lc::IgnoreCode(FindColorLibraries(d->pickerFolder, &d->libraries), "none offered");
    for (const ColorLibrary& library : d->libraries)
        DlgPopupAdd(context, kColourItemLibrary, library.name.c_str());
    SetDlgItemState(context, kColourItemLibrary, d->libraries.empty() ? kItemDisable : kItemEnable);
}

// Looks only for a first character, so a name that is not valid can still enable OK. The full
// checks wait for AcceptName.
void UpdateOk(DialogContext* context)
{
    char name[64] = {};
    GetDlgText(context, kColourItemName, name, sizeof name);
    SetDlgItemState(context, 1, name[0] ? kItemEnable : kItemDisable);
}

// Every shown value read from its field, applied, and written back clamped.
void ApplyFields(DialogContext* context, EditColorData* d)
{
    // Starts from the record's values, so a field that cannot be read keeps its old number. With
    // 0:50:100:0, typing 60 in the second field and emptying the third applies 0:60:100:0.
    ShownValues values = ReadEditValues(d->working);
    bool same = true;
    for (int i = 0; i < values.count; ++i) {
        bool ok = false;
        const std::int32_t v = GetDlgInt(context, kColourItemFirstValue + i, &ok, true);
        if (ok && v != values.v[i]) {
            values.v[i] = v;
            same = false;
        }
    }
    // Leaving a field without a change must not count as an edit: it would mark the definition as
    // changed and could raise the book warning.
    if (same) {
        ShowValues(context, d);   // a field left empty or unreadable shows its value again
        return;
    }
    // Taken before the values are applied, so the warning does not depend on what that call does
    // to the flags.
    const bool wasBook = (d->working.flags & kColorBookName) != 0 || d->fromLibrary;
    const lc::ErrCode err =
        ApplyEditValues(&d->working, d->request.colors, d->request.inks, &values);
    if (err != lc::kNoErr) {
        // Kept past the alert, as EditColor returns it if the dialog is then left without OK.
        d->lastError = err;
        ErrorAlert(context->window, kValueAlertContext, static_cast<std::int16_t>(err));
    } else {
        d->definitionChanged = true;
        // The warning appears once per run of the dialog, not at every further value.
        if (wasBook && !d->valueAlertShown) {
            d->valueAlertShown = true;
            ErrorAlert(context->window, kValueAlertContext,
                       (d->working.flags & kColorBookName) ? kBookValueReason
                                                           : kLibraryValueReason);
        }
    }
    ShowValues(context, d);
}

// A step starts from the number in the field, which may be newer than the record. Scroll events
// other than those listed leave the value alone.
void ScrollValue(DialogContext* context, EditColorData* d, int row)
{
    const int item = kColourItemFirstValue + row;
    bool ok = false;
    std::int32_t v = GetDlgInt(context, item, &ok, true);
    switch (context->subEvent) {
    case kSubScrollLineUp: --v; break;
    case kSubScrollLineDown: ++v; break;
    case kSubScrollPageUp: v -= 10; break;
    case kSubScrollPageDown: v += 10; break;
    case kSubScrollThumb: v = GetDlgScrollPos(context, kColourItemFirstBar + row); break;
    default: return;
    }
    // The number goes into the field first because ApplyFields reads the fields. Where the maximum
    // is 100, a page down from 95 makes 105 and is written as 100.
    SetDlgInt(context, item, std::clamp<std::int32_t>(v, 0, EditValueMaximum(d->working, row)),
              true);
    ApplyFields(context, d);
}

void ChooseKind(DialogContext* context, EditColorData* d)
{
    const int row = DlgPopupGetSel(context, kColourItemKind);
    // The row is turned back into a kind, the reverse of KindRow. An ink mix has only two rows, so
    // its row 1 means tint and not process.
    int kind = row + 1;
    if (IsInkMix(d->working))
        kind = row == 1 ? kKindTint : kKindSpot;
    if (kind == kKindProcess && (d->working.flags & kColorBookName))
        ErrorAlert(context->window, kValueAlertContext, kBookProcessReason);
    const lc::ErrCode err = SetEditKind(&d->working, d->request.colors, kind);
    // After a refusal the pop-up already shows the new choice, so it is set back to the record's
    // kind.
    if (err != lc::kNoErr) {
        ErrorAlert(context->window, kBaseAlertContext, static_cast<std::int16_t>(err));
        DlgPopupSetSel(context, kColourItemKind, KindRow(d->working));
        return;
    }
    d->kindChanged = true;
    // The base list is needed only for tints, so it is first filled when one is chosen. Reading
    // the whole colour list is spared for other colours.
    if (kind == kKindTint)
        FillBaseList(context, d);
    ShowValues(context, d);
}

void ChooseModel(DialogContext* context, EditColorData* d)
{
    // An ink mix offers its own model alone, so there is nothing to switch.
    if (IsInkMix(d->working))
        return;
    const int row = DlgPopupGetSel(context, kColourItemModel);
    const std::uint16_t shown = row == 0 ? kShownRgb : row == 1 ? kShownHsb : kShownCmyk;
    // Only the bits of the shown model are replaced. The colour's definition stays as it is and
    // the values are read again in the new model, which is why definitionChanged is not set.
    d->working.flags2 = static_cast<std::uint16_t>((d->working.flags2 & ~kColorOriginMask) |
                                                   (shown << kColorOriginShift));
    ShowValues(context, d);
}

void ChooseBase(DialogContext* context, EditColorData* d)
{
    const int row = DlgPopupGetSel(context, kColourItemBase);
    if (row < 0 || static_cast<std::size_t>(row) >= d->baseRows.size())
        return;
    const lc::ErrCode err = SetEditTintBase(&d->working, d->request.colors, d->request.index,
                                            d->baseRows[static_cast<std::size_t>(row)]);
    if (err != lc::kNoErr) {
        ErrorAlert(context->window, kBaseAlertContext, static_cast<std::int16_t>(err));
        // The list is already filled, so this call only selects the base the record still has.
        FillBaseList(context, d);
        return;
    }
    d->definitionChanged = true;
    ShowValues(context, d);
}

// The first colour picked replaces the working record; further ones wait in d->picked and join the
// list only when EditColor stores the result. A second pick replaces the waiting ones, so picks do
// not add up.
void ChooseLibrary(DialogContext* context, EditColorData* d)
{
    const int row = DlgPopupGetSel(context, kColourItemLibrary);
    if (row < 0 || static_cast<std::size_t>(row) >= d->libraries.size())
        return;
    char name[32] = {};
    GetDlgText(context, kColourItemName, name, sizeof name);
    // The current name and CMYK values go along to PickFromLibrary with the library chosen.
    std::uint16_t cmyk[4];
    std::memcpy(cmyk, d->working.definitionCmyk, sizeof cmyk);
    std::vector<ColorRecord> colours;
    const lc::ErrCode err = PickFromLibrary(d->pickerFolder, d->libraries[static_cast<std::size_t>(row)],
                                            name, cmyk, &colours);
    // No error and no colours means nothing was picked: the dialog stays as it was, without an
    // alert.
    if (err != lc::kNoErr || colours.empty()) {
        if (err != lc::kNoErr)
            ErrorAlert(context->window, kPickerAlertContext, static_cast<std::int16_t>(err));
        return;
    }
    ColorRecord first = colours.front();
    // What the list keeps of the colour edited stays: its uses and its place.
    first.useCount = d->working.useCount;
    if (lc::ErrCode converted = ReconvertColor(&first, d->request.inks); converted != lc::kNoErr)
        lc::IgnoreCode(converted, "the library's own screen colour is shown");
    d->working = first;
    d->picked.assign(colours.begin() + 1, colours.end());
    // From here on AcceptName checks the name as a library name, and the first change of a value
    // raises a warning.
    d->fromLibrary = true;
    d->definitionChanged = true;
    SetDlgText(context, kColourItemName, NameOf(d->working).c_str());
    // The new colour may be an ink mix where the old one was not, or the reverse, so the pop-up
    // rows are rebuilt before ShowValues selects among them.
    FillKindAndModel(context, d);
    ShowValues(context, d);
    UpdateOk(context);
}

// OK: the name checked (an alert on the field keeps the dialog open).
bool AcceptName(DialogContext* context, EditColorData* d)
{
    char name[32] = {};
    GetDlgText(context, kColourItemName, name, sizeof name);
    std::size_t length = 0;
    lc::ErrCode err = ValidateColorName(name, true, d->fromLibrary, &length);
    if (err == lc::kNoErr) {
        // A colour being edited may keep its own name, so its index is passed along; a new colour
        // has no entry yet and passes -1.
        const std::int32_t self = d->request.isNew ? -1 : d->request.index;
        err = CheckColorNameFree(d->request.names, name, self);
    }
    if (err != lc::kNoErr) {
        DlgFieldAlert(context, kColourItemName, kNameAlertContext, static_cast<std::int16_t>(err));
        return false;
    }
    // The whole array is cleared first, so a shorter name leaves no tail of the longer one before
    // it.
    std::memset(d->working.name, 0, sizeof d->working.name);
    std::memcpy(d->working.name, name, length);
    std::memcpy(d->name, name, sizeof d->name);
    // The word in the name is enough to mark a book colour, even if the name was typed by hand.
    // The flag is only set here, not taken away.
    if (std::strstr(name, "PANTONE"))
        d->working.flags |= kColorBookName;
    return true;
}

// Handles the dialog's events: 0 is the opening, otherwise the low word is the item and the high
// word a control notification. All edits go to d->working, and the caller's colour list is changed
// only after OK, by EditColor.
std::int16_t EditColorProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* d = static_cast<EditColorData*>(data);
    if (!d)
        return kDlgEndCancel;
    if (event == 0) {
        // Done before the copy to d->old, so that going back to the old colour also brings back a
        // shown model.
        if (ShownModelOf(d->working) == 0)
            DefaultShownModel(&d->working);
        d->old = d->working;
        SetDlgText(context, kColourItemName, NameOf(d->working).c_str());
        FillKindAndModel(context, d);
        if (IsTint(d->working))
            FillBaseList(context, d);
        CheckDlgBox(context, kColourItemOverprint, (d->working.flags & kColorOverprint) ? 1 : 0);
        FillLibraries(context, d);
        // The colour engine's source choice for one colour is not offered here.
        SetDlgItemState(context, kColourItemSource, kItemDisable);
        ShowValues(context, d);
        UpdateOk(context);
        return kDlgHandled;
    }
    const int item = LOWORD(event);
    const WORD code = HIWORD(event);
    if (item >= kColourItemFirstValue && item < kColourItemFirstValue + kColourValueRows) {
        // Values are applied when the field is left, not at each keystroke. This also keeps the
        // numbers written by ShowValues from being applied in turn.
        if (code == EN_KILLFOCUS || context->editState == kEditLeft)
            ApplyFields(context, d);
        return kDlgHandled;
    }
    if (item >= kColourItemFirstBar && item < kColourItemFirstBar + kColourValueRows) {
        ScrollValue(context, d, item - kColourItemFirstBar);
        return kDlgHandled;
    }
    // A choice can arrive as the framework's own event or as the combo box's notification; either
    // counts.
    const bool popup = context->subEvent == kSubPopupSelection || code == CBN_SELCHANGE;
    switch (item) {
    case 1:
        // Ignores an OK that arrives while the button is disabled, so an empty name does not get
        // past UpdateOk.
        if (!IsDlgItemEnabled(context, 1))
            return kDlgHandled;
        // OK by the Enter key does not take the focus from a value field, so text still being
        // typed is applied here.
        ApplyFields(context, d);
        return AcceptName(context, d) ? kDlgEndOk : kDlgHandled;
    case 2:
        // Undoes the edits in the record and drops the library's waiting colours.
        d->working = d->old;
        d->picked.clear();
        return kDlgEndCancel;
    case kColourItemName:
        if (code == EN_CHANGE) {
            d->nameChanged = true;
            UpdateOk(context);
        }
        return kDlgHandled;
    case kColourItemKind:
        if (popup)
            ChooseKind(context, d);
        return kDlgHandled;
    case kColourItemModel:
        if (popup)
            ChooseModel(context, d);
        return kDlgHandled;
    case kColourItemBase:
        if (popup)
            ChooseBase(context, d);
        return kDlgHandled;
    case kColourItemLibrary:
        if (popup)
            ChooseLibrary(context, d);
        return kDlgHandled;
    case kColourItemOverprint:
        // The record's bit is toggled and the box set from it, so the two cannot drift apart.
        d->working.flags ^= kColorOverprint;
        CheckDlgBox(context, kColourItemOverprint, (d->working.flags & kColorOverprint) ? 1 : 0);
        return kDlgHandled;
    case kColourItemOldSwatch:
        // The old swatch is also a button: a paint event draws it, any other event on it restores
        // the colour. The name field keeps its text, and AcceptName takes the name from there.
        if (context->subEvent == kSubButtonPaint) {
            PaintSwatch(context, kColourItemOldSwatch, d->old);
        } else {
            // The colour as it was when the dialog opened, back.
            d->working = d->old;
            d->picked.clear();
            FillKindAndModel(context, d);
            if (IsTint(d->working))
                FillBaseList(context, d);
            ShowValues(context, d);
        }
        return kDlgHandled;
    case kColourItemNewSwatch:
        // The new swatch only paints; a click on it does nothing.
        if (context->subEvent == kSubButtonPaint)
            PaintSwatch(context, kColourItemNewSwatch, d->working);
        return kDlgHandled;
    default: return kDlgNotHandled;
    }
}

}  // namespace

void SetColorPickerFolder(PickerFolderSource source)
{
    FolderSource() = source;
}

std::string ColorPickerFolder()
{
    return PickerFolder();
}

// Runs the dialog on a copy of the request's starting colour and writes to the list only after OK:
// first the edited colour, then the others picked from a library. Both outputs are optional and
// are preset to false and -1, so an early return leaves them saying that nothing was stored.
lc::ErrCode EditColor(const ColourEditRequest& request, bool* changed, std::int32_t* stored)
{
    if (changed)
        *changed = false;
    if (stored)
        *stored = -1;
    if (request.colors == 0)
        return lc::Fail(lc::kErrRefused);
    EditColorData d;
    d.request = request;
    d.working = request.start;
    // Cancel returns the last error a value change met, or no error if there was none. In both
    // cases *changed stays false, so a caller tells Cancel from OK by that flag.
    if (RunDialog(&d, kEditColorDialog) != 1)
        return d.lastError == lc::kNoErr ? lc::kNoErr : d.lastError;
    // One name list serves the edited colour and the picked ones after it.
    NameList names{};
    names.list = request.names;
    const std::int32_t index = request.isNew ? -1 : request.index;
    std::int32_t at = -1;
    if (lc::ErrCode err = StoreEditedColor(request.colors, &names, index, d.working, &at);
        err != lc::kNoErr)
        return err;
    // A library's further colours join the list under their own names; a name already listed
    // keeps its colour.
    for (ColorRecord r : d.picked) {
        // One byte less than the record's name is copied into a zeroed buffer, so the name checked
        // next ends in a NUL.
        char name[32] = {};
        std::memcpy(name, r.name, sizeof r.name - 1);
        // A name that does not pass leaves out that colour alone; the rest still join the list.
        if (ValidateColorName(name, true, true, nullptr) != lc::kNoErr)
            continue;
        std::memset(r.name, 0, sizeof r.name);
        std::memcpy(r.name, name, strnlen(name, sizeof r.name - 1));
        // A failed conversion does not keep the colour out; only an error in adding it ends the
        // loop.
        lc::IgnoreCode(ReconvertColor(&r, request.inks), "the library's screen colour is kept");
        if (lc::ErrCode err = AddNamedColor(request.colors, request.inks, &names, r, false);
            err != lc::kNoErr)
            return err;
    }
    if (changed)
        *changed = true;
    if (stored)
        *stored = at;
    return lc::kNoErr;
}

// Registers the procedure under the number EditColor passes to RunDialog, and hands EditColor
// itself over as the runner for colour editing. It has to run before the first colour is edited.
void InstallEditColorDialog()
{
    SetDialogProc(kEditColorDialog, EditColorProc);
    SetColourEditRunner(&EditColor);
}
