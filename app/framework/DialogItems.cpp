/*
 * Moves values between a dialog's controls and the program: texts, ruler lengths, tenths,
 * integers, check states, list rows and scroll positions. Most setters format into a local buffer
 * and finish in SetDlgText, while the field readers fetch through GetDlgText and pass the text to
 * a measure or tenths parser. The checked readers return 0 or a reason code after raising an alert
 * on the field, and write the caller's value only on success. A second family takes a bare window
 * handle; several context functions simply forward to it. Nothing is cached here: units and
 * options are read from the current publication at each call.
 */
#include "app/framework/DialogItems.h"

#include "app/framework/CustomControls.h"
#include "app/framework/MeasureField.h"
#include "app/framework/PopupLists.h"
#include "foundation/ResourceStrings.h"
#include "platform/win/Controls.h"
#include "platform/win/Dialog.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/Window.h"
#include "store/PageRecords.h"
#include "store/services/ComposeServices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

constexpr std::size_t kMeasureTextLimit = 33;   // 32 bytes of a length text and the NUL
// Upper bound for the enumeration in FillRuleSetPopup, which normally ends earlier, at the first
// index the service refuses.
constexpr std::int32_t kMaxRuleSets = 0x7FFF;
// Divisor from tenths of a point to tenths of an H unit in SetDlgTenthsQ.
constexpr double kPointsPerH = 0.7086669973779322;

// A missing context becomes window handle 0, so callers can test one value instead of testing the
// pointer and the window apart.
HWND DialogOf(const DialogContext* context)
{
    return context != nullptr ? context->window : 0;
}

// The result 0 covers three cases alike: no context, no window in it, or no control with that id.
HWND ItemOf(const DialogContext* context, int item)
{
    const HWND dialog = DialogOf(context);
    return dialog != 0 ? GetDlgItem(dialog, item) : 0;
}

// The comparison ignores case because Windows treats class names that way. A control of another
// class, even one built on the edit control, does not count.
bool IsEdit(HWND control)
{
    char cls[32] = {};
    return control != 0 && GetClassNameA(control, cls, sizeof cls) > 0 &&
           strcasecmp(cls, "edit") == 0;
}

// The ruler units of the current publication; inches are shown decimal.
std::int16_t RulerUnit(bool vertical)
{
    const DEFAULTSREC& s = CurrentPub().settings;
    const auto unit = static_cast<std::int16_t>(vertical ? s.verticalUnit : s.horizontalUnit);
    return unit == lc::kUnitInches ? lc::kUnitInchesDecimal : unit;
}

// The text follows the unit chosen at the moment of the call, so a text already in a field keeps
// its old unit until it is set again.
void FormatLength(std::int32_t value, bool vertical, char* text, std::size_t size)
{
    lc::MeasureField field(lc::kMeasureValueLong, lc::kMeasureLongLength);
    lc::LoadUnitLetters(&field);
    field.SetUnit(RulerUnit(vertical));
    // A failed conversion leaves an empty string, so the setters that pass the buffer on blank the
    // field rather than show a partial text.
    if (lc::SetMeasureFieldLong(&field, value, text, size) != lc::kNoErr && size > 0)
        text[0] = '\0';
}

// A length read in a ruler unit: 16-bit, unsigned 16-bit or 32-bit (-65535..65535).
enum class LengthWidth { Short, UShort, Long };
// Returns false when the control is missing or the text does not parse, and then leaves *out
// untouched. The widths share a 32-bit result, so an unsigned 40000 arrives as 40000 and not as a
// negative number.
bool ReadLength(DialogContext* context, int item, bool vertical, LengthWidth width,
                std::int32_t* out)
{
    char text[kMeasureTextLimit] = {};
    if (ItemOf(context, item) == 0)
        return false;
    GetDlgText(context, item, text, sizeof text);
    const std::int16_t unit = RulerUnit(vertical);
    switch (width) {
    case LengthWidth::Short: {
        lc::MeasureField field(lc::kMeasureValueShort, lc::kMeasureShortLength);
        lc::LoadUnitLetters(&field);
        field.SetUnit(unit);
        std::int16_t v = 0;
        if (lc::GetMeasureFieldInt16(&field, &v, text) != lc::kNoErr)
            return false;
        *out = v;
        return true;
    }
    case LengthWidth::UShort: {
        lc::MeasureField field(lc::kMeasureValueUShort, lc::kMeasureUShortLength);
        lc::LoadUnitLetters(&field);
        field.SetUnit(unit);
        std::uint16_t v = 0;
        if (lc::GetMeasureFieldShort(&field, &v, text) != lc::kNoErr)
            return false;
        *out = v;
        return true;
    }
    case LengthWidth::Long: {
        lc::MeasureField field(lc::kMeasureValueLong, lc::kMeasureLongLength);
        lc::LoadUnitLetters(&field);
        field.SetUnit(unit);
        // The wide reader sets its limits explicitly; in the two branches above the 16-bit result
        // type bounds the value.
        field.SetRange(-65535, 65535, true);
        std::int32_t v = 0;
        if (lc::GetMeasureFieldLong(&field, &v, text) != lc::kNoErr)
            return false;
        *out = v;
        return true;
    }
    }
    // Reached only with a width outside the enumeration, since each case returns.
    return false;
}

// A tenths reader's status as the markers.
std::int32_t TenthsResult(std::uint32_t value, int status)
{
    // The markers travel in the same return value as real numbers, so callers must compare against
    // them before using the result. Any status besides 0, 2 and 3, including the initial 1 set by
    // ReadTenths, becomes kDlgNotANumber.
    switch (status) {
    case 0: return static_cast<std::int32_t>(value);
    case 2: return kDlgTenthsTooLarge;
    case 3: return kDlgTenthsMalformed;
    default: return kDlgNotANumber;
    }
}

std::int32_t ReadTenths(DialogContext* context, int item, bool hUnits)
{
    char text[kMeasureTextLimit] = {};
    if (ItemOf(context, item) == 0)
        return kDlgNotANumber;
    GetDlgText(context, item, text, sizeof text);
    const char* p = text;
    // Leading blanks are dropped here, so the parser starts at the first other character or at the
    // end of an empty text.
    while (*p == ' ')
        ++p;
    // Starts as a failure, so a parser that returned without setting a status would still give
    // kDlgNotANumber.
    int status = 1;
    const char separator = lc::LocaleDecimalSeparator();
    const std::uint32_t value =
        hUnits ? lc::ParseTenthsQ(p, &status, separator) : lc::ParseTenths(p, &status, separator);
    return TenthsResult(value, status);
}

// The value / 10 with at most four integer digits, and the tenths digit after the locale
// separator when it is not 0.
void FormatTenthsText(std::int32_t tenths, char* text, std::size_t size)
{
    // The clamp gives the four-digit limit: 123 becomes "12.3" with a point as separator, 120
    // becomes "12", anything above 99999 becomes "9999.9" and a negative value becomes "0".
    const std::int32_t clamped = std::clamp<std::int32_t>(tenths, 0, 99999);
    if (clamped % 10 == 0)
        std::snprintf(text, size, "%d", clamped / 10);
    else
        std::snprintf(text, size, "%d%c%d", clamped / 10, lc::LocaleDecimalSeparator(),
                      clamped % 10);
}

void RepaintIconButton(HWND button)
{
    // The background is not erased, and UpdateWindow paints at once instead of waiting for the
    // message queue to run dry.
    InvalidateRect(button, nullptr, FALSE);
    UpdateWindow(button);
}

void MoveFocusOnIfHeld(HWND dialog, HWND control)
{
    // With 0 and FALSE the message moves the focus to the next tab stop. A control that was
    // disabled or hidden while holding the focus would leave the keyboard without a usable target.
    if (control != 0 && GetFocus() == control)
        SendMessageA(dialog, WM_NEXTDLGCTL, 0, FALSE);
}

// Shared by both families; moveFocus is what sets them apart. A missing control and an unknown
// state are both ignored.
void ApplyItemState(HWND dialog, HWND control, std::int16_t state, bool moveFocus)
{
    if (control == 0)
        return;
    switch (state) {
    case kItemDisable:
        // This must come before the control is disabled, while it still holds the focus and can
        // serve as the starting point for the next tab stop.
        if (moveFocus)
            MoveFocusOnIfHeld(dialog, control);
        EnableWindow(control, FALSE);
        break;
    case kItemEnable: EnableWindow(control, TRUE); break;
    case kItemShow: ShowWindow(control, SW_SHOW); break;
    case kItemHide:
        if (moveFocus)
            MoveFocusOnIfHeld(dialog, control);
        ShowWindow(control, SW_HIDE);
        break;
    default: break;
    }
}

// Hands the reason back so that a checked reader can raise the alert and return its code in one
// statement.
std::int16_t Alert(DialogContext* context, int item, std::int16_t message, std::int16_t reason)
{
    DlgFieldAlert(context, item, message, reason);
    return reason;
}

bool InRange(std::int32_t value, std::int32_t minimum, std::int32_t maximum)
{
    return value >= minimum && value <= maximum;
}

}  // namespace

void FormatRulerLength(std::int32_t value, bool vertical, char* text, std::size_t size)
{
    FormatLength(value, vertical, text, size);
}

// ---- texts ----

void FormatTenths(char* text, std::uint16_t tenths)
{
    // The buffer must hold kTenthsTextSize bytes, since the size is not passed in.
    if (!text)
        return;
    // The largest input, 65535, gives 6553 and the digit 5.
    const unsigned whole = (tenths / 10u) % 10000u;
    const unsigned digit = tenths % 10u;
    if (digit == 0)
        std::snprintf(text, kTenthsTextSize, "%u", whole);
    else
        std::snprintf(text, kTenthsTextSize, "%u%c%u", whole, lc::LocaleDecimalSeparator(), digit);
}

void SetDlgText(DialogContext* context, int item, const char* text)
{
    const HWND dialog = DialogOf(context);
    const HWND control = ItemOf(context, item);
    if (control == 0)
        return;
    // The message is sent, not posted, so the dialog procedure has handled this notification
    // before the text changes. Any EN_CHANGE caused by the write itself arrives afterwards.
    if (IsEdit(control))
        SendMessageA(dialog, WM_COMMAND,
                     MAKEWPARAM(static_cast<WORD>(item), kEditSetTextNotification),
                     static_cast<LPARAM>(control));
    SetDlgItemTextA(dialog, item, text != nullptr ? text : "");
}

void SetDlgTextSel(DialogContext* context, int item, const char* text, int start, int end)
{
    SetDlgText(context, item, text);
    // The pair 0, 0 means "leave focus and selection alone", so a caret at the very start has to
    // be asked for through SelectDlgText. By the edit control's rule 0, -1 selects the whole text.
    if (start != 0 || end != 0)
        SelectDlgText(context, item, start, end);
}

// When the string cannot be loaded the field keeps its present text instead of being cleared.
void SetDlgTextRes(DialogContext* context, int item, std::uint16_t id)
{
    char text[256] = {};
    if (lc::GetResString(0, id, text, sizeof text) > 0)
        SetDlgText(context, item, text);
}

void SetDlgUnitName(DialogContext* context, int item)
{
    char name[32] = {};
    if (lc::GetUnitName(static_cast<std::int16_t>(CurrentPub().settings.horizontalUnit), name,
                        sizeof name) > 0)
        SetDlgText(context, item, name);
}

void SetDlgUnitNameParen(DialogContext* context, int item)
{
    char name[32] = {};
    if (lc::GetUnitName(static_cast<std::int16_t>(CurrentPub().settings.horizontalUnit), name,
                        sizeof name) <= 0)
        return;
    // A name of at most 31 bytes plus two parentheses and the NUL needs 34 bytes, so it is not cut
    // here.
    char text[40] = {};
    std::snprintf(text, sizeof text, "(%s)", name);
    SetDlgText(context, item, text);
}

void SetDlgDecimalSample(DialogContext* context, int item)
{
    // The option bit picks one of two strings with adjacent ids, so kDecimalSampleString and the
    // id after it must stay together in the resources.
    const bool alternate = (CurrentPub().settings.options1420 & kPrefDecimalSampleBit) != 0;
    SetDlgTextRes(context, item, static_cast<std::uint16_t>(kDecimalSampleString + (alternate ? 1 : 0)));
}

// Returns the length in bytes without the NUL. A usable buffer is terminated on every path, so
// callers may parse it even when the control is missing or empty.
int GetDlgText(DialogContext* context, int item, char* buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return 0;
    buffer[0] = '\0';
    if (ItemOf(context, item) == 0)
        return 0;
    int length = static_cast<int>(GetDlgItemTextA(DialogOf(context), item, buffer, size));
    if (length <= 0)
        return 0;
    // A completely filled buffer may mean the text was cut. The walk has to start at the beginning
    // because a trail byte can have the same value as a lead byte, so the last byte alone proves
    // nothing. With size 5 and "abc" followed by a two-byte character, the lead byte at index 3 is
    // removed and 3 is returned.
    if (length == size - 1) {
        // Walk the characters: a lead byte in the last place has lost its trail byte.
        int at = 0;
        while (at < length) {
            if (IsDBCSLeadByte(static_cast<BYTE>(buffer[at]))) {
                if (at == length - 1) {
                    buffer[--length] = '\0';
                    break;
                }
                at += 2;
            } else {
                ++at;
            }
        }
    }
    return length;
}

// Returns false without writing start or end unless the control has the focus at this moment.
// Either pointer may be null.
bool GetFocusedDlgTextSel(DialogContext* context, int item, int* start, int* end)
{
    const HWND control = ItemOf(context, item);
    if (control == 0 || GetFocus() != control)
        return false;
    DWORD s = 0;
    DWORD e = 0;
    // The positions come through the pointers because the message's return value packs them into
    // 16 bits each.
    SendMessageA(control, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    if (start != nullptr)
        *start = static_cast<int>(s);
    if (end != nullptr)
        *end = static_cast<int>(e);
    return true;
}

void SelectDlgText(DialogContext* context, int item, int start, int end)
{
    const HWND control = ItemOf(context, item);
    if (control == 0)
        return;
    SetFocus(control);
    // SetFocus causes no notification when the control already has the focus, so one is sent
    // explicitly. When the focus really moves, an edit control sends its own as well, and the
    // dialog procedure must cope with both.
    SendMessageA(DialogOf(context), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(item), EN_SETFOCUS),
                 static_cast<LPARAM>(control));
    // The selection is set last, so that whatever the focus change does to it is overridden.
    SendMessageA(control, EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
}

// ---- integers and buttons ----

void SetDlgInt(DialogContext* context, int item, std::int32_t value, bool isSigned)
{
    // This path writes directly and does not send the notification SetDlgText gives an edit
    // control.
    WndSetItemInt(DialogOf(context), item, value, isSigned);
}

std::int32_t GetDlgInt(DialogContext* context, int item, bool* translated, bool isSigned)
{
    return WndGetItemInt(DialogOf(context), item, translated, isSigned);
}

void SetDlgInt16(DialogContext* context, int item, std::int16_t value)
{
    char text[8] = {};
    // The longest value, -32768, takes 7 bytes with its NUL. Going through SetDlgText gives an
    // edit control its advance notification, which SetDlgInt does not.
    std::snprintf(text, sizeof text, "%d", value);
    SetDlgText(context, item, text);
}

void CheckDlgBox(DialogContext* context, int button, int state)
{
    CheckDlgButton(DialogOf(context), button, static_cast<UINT>(state));
}

void CheckDlgRadio(DialogContext* context, int first, int last, int checked)
{
    CheckRadioButton(DialogOf(context), first, last, checked);
}

bool IsDlgBoxChecked(DialogContext* context, int button)
{
    // The indeterminate state counts as checked here; callers that must tell the two apart use
    // GetDlgBoxState.
    return IsDlgButtonChecked(DialogOf(context), button) != BST_UNCHECKED;
}

void SetIconButtonState(DialogContext* context, int item, bool down)
{
    WndSetIconButtonState(DialogOf(context), item, down);
}

void SetIconButtonGroup(DialogContext* context, int first, int last, int selected)
{
    WndSetIconButtonGroup(DialogOf(context), first, last, selected);
}

// ---- scroll bars ----

void SetDlgScrollRange(DialogContext* context, int item, int minimum, int maximum)
{
    WndSetScrollRange(DialogOf(context), item, minimum, maximum);
}
void SetDlgScrollPos(DialogContext* context, int item, int pos)
{
    WndSetScrollPos(DialogOf(context), item, pos);
}
int GetDlgScrollPos(DialogContext* context, int item)
{
    return WndGetScrollPos(DialogOf(context), item);
}

// ---- item states ----

bool IsDlgItemEnabled(DialogContext* context, int item)
{
    return WndIsItemEnabled(DialogOf(context), item);
}

void SetDlgItemState(DialogContext* context, int item, std::int16_t state)
{
    ApplyItemState(DialogOf(context), ItemOf(context, item), state, true);
}

void SetDlgItemRangeState(DialogContext* context, int first, int last, std::int16_t state)
{
    // Both ends are included, and ids without a control are skipped. When a range is disabled or
    // hidden, the focus may land on a later control of the range and is then moved on again when
    // its turn comes.
    for (int item = first; item <= last; ++item)
        SetDlgItemState(context, item, state);
}

void SetDlgItemRedraw(DialogContext* context, int item, bool on)
{
    const HWND control = ItemOf(context, item);
    if (control == 0)
        return;
    SendMessageA(control, WM_SETREDRAW, on ? TRUE : FALSE, 0);
    // Turning redraw back on does not repaint by itself, so the control is invalidated to show
    // what changed in the meantime.
    InvalidateRect(control, nullptr, TRUE);
}

// ---- list boxes ----

bool DlgListInsert(DialogContext* context, int item, int index, const char* text)
{
    // An index of -1 appends. This message inserts at the given place even in a sorted list, so
    // the caller is responsible for the order.
    const LRESULT r = SendDlgItemMessageA(DialogOf(context), item, LB_INSERTSTRING,
                                          static_cast<WPARAM>(index),
                                          reinterpret_cast<LPARAM>(text != nullptr ? text : ""));
    return r != LB_ERR && r != LB_ERRSPACE;
}

bool DlgListDelete(DialogContext* context, int item, int index)
{
    const LRESULT r = SendDlgItemMessageA(DialogOf(context), item, LB_DELETESTRING,
                                          static_cast<WPARAM>(index), 0);
    return r != LB_ERR && r != LB_ERRSPACE;
}

void DlgListReset(DialogContext* context, int item)
{
    SendDlgItemMessageA(DialogOf(context), item, LB_RESETCONTENT, 0, 0);
}

int DlgListGetSel(DialogContext* context, int item)
{
    // A message to a missing control answers 0, which would read as "first row selected"; the
    // check turns that into LB_ERR.
    if (ItemOf(context, item) == 0)
        return static_cast<int>(LB_ERR);
    return static_cast<int>(SendDlgItemMessageA(DialogOf(context), item, LB_GETCURSEL, 0, 0));
}

bool DlgListSetSel(DialogContext* context, int item, int index)
{
    const LRESULT r = SendDlgItemMessageA(DialogOf(context), item, LB_SETCURSEL,
                                          static_cast<WPARAM>(index), 0);
    // Clearing the selection answers LB_ERR by the list's own rule: that is no refusal.
    if (index < 0)
        return ItemOf(context, item) != 0;
    // The control is checked separately because the answer 0 from a missing one would pass both
    // error tests.
    return ItemOf(context, item) != 0 && r != LB_ERR && r != LB_ERRSPACE;
}

// Returns the bytes copied, which is 0 for an empty row, or -1 for an unusable buffer, a missing
// control or a bad index. A text that does not fit is cut between characters.
int DlgListGetText(DialogContext* context, int item, int index, char* buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return -1;
    buffer[0] = '\0';
    const HWND dialog = DialogOf(context);
    if (ItemOf(context, item) == 0)
        return -1;
    const LRESULT length =
        SendDlgItemMessageA(dialog, item, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0)
        return -1;
    // The list copies the whole text: read it into room of its own size, then cut.
    std::vector<char> whole(static_cast<std::size_t>(length) + 1, '\0');
    if (SendDlgItemMessageA(dialog, item, LB_GETTEXT, static_cast<WPARAM>(index),
                            reinterpret_cast<LPARAM>(whole.data())) < 0)
        return -1;
    int copied = 0;
    while (copied < length && copied < size - 1) {
        const bool lead = IsDBCSLeadByte(static_cast<BYTE>(whole[static_cast<std::size_t>(copied)]));
        // A lead byte takes its trail byte along. With size 4 and "ab" followed by a two-byte
        // character, the step from 2 would reach 4, past the 3 usable bytes, so "ab" is returned.
        // A lead byte at the very end counts as one byte.
        const int step = lead && copied + 1 < length ? 2 : 1;
        if (copied + step > size - 1)
            break;
        copied += step;
    }
    std::memcpy(buffer, whole.data(), static_cast<std::size_t>(copied));
    buffer[copied] = '\0';
    return copied;
}

void DlgPopupReset(DialogContext* context, int item)
{
    // The popup helpers, GetDlgBoxState and SetDlgTitle read the window straight from the context,
    // so they need a non-null one, unlike the list helpers above.
    SendDlgItemMessageA(context->window, item, CB_RESETCONTENT, 0, 0);
}

void DlgPopupAdd(DialogContext* context, int item, const char* text)
{
    SendDlgItemMessageA(context->window, item, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

int DlgPopupGetSel(DialogContext* context, int item)
{
    // CB_ERR, which is -1, comes back when nothing is selected.
    return static_cast<int>(SendDlgItemMessageA(context->window, item, CB_GETCURSEL, 0, 0));
}

void DlgPopupSetSel(DialogContext* context, int item, int index)
{
    // An index of -1 clears the selection. The combo box sends no selection-change notification
    // for this message, so the caller must do any follow-up work itself.
    SendDlgItemMessageA(context->window, item, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

std::int16_t GetDlgBoxState(DialogContext* context, int button)
{
    const UINT state = IsDlgButtonChecked(context->window, button);
    // Gives 0 for clear, 1 for checked and 2 for indeterminate, the same numbers CheckDlgBox
    // accepts as its state.
    return state == BST_INDETERMINATE ? 2 : state == BST_CHECKED ? 1 : 0;
}

void SetDlgTitle(DialogContext* context, const char* title)
{
    // A null or empty title leaves the present caption in place.
    if (title != nullptr && title[0] != '\0')
        SetWindowTextA(context->window, title);
}

bool GetDialogFont(LOGFONTA* out)
{
    if (out == nullptr)
        return false;
    // The system font is the fallback when the first one cannot be described. Stock objects belong
    // to the system and are not deleted here.
    for (int stock : {DEFAULT_GUI_FONT, SYSTEM_FONT}) {
        const HGDIOBJ font = GetStockObject(stock);
        if (font != 0 && GetObjectA(font, sizeof *out, out) > 0)
            return true;
    }
    return false;
}

// ---- field values ----

void SetDlgMeasureH(DialogContext* context, int item, std::int32_t value)
{
    // A length that cannot be formatted leaves the field blank, because FormatLength then yields
    // an empty string.
    char text[lc::kMeasureTextMax] = {};
    FormatLength(value, false, text, sizeof text);
    SetDlgText(context, item, text);
}

void SetDlgMeasureV(DialogContext* context, int item, std::int32_t value)
{
    char text[lc::kMeasureTextMax] = {};
    FormatLength(value, true, text, sizeof text);
    SetDlgText(context, item, text);
}

// A failed read and a real zero both return 0, so callers that care must pass ok.
std::int16_t GetDlgMeasure(DialogContext* context, int item, bool* ok)
{
    std::int32_t v = 0;
    const bool read = ReadLength(context, item, false, LengthWidth::Short, &v);
    if (ok != nullptr)
        *ok = read;
    return static_cast<std::int16_t>(read ? v : 0);
}

std::int16_t GetDlgMeasureV(DialogContext* context, int item, bool* ok)
{
    std::int32_t v = 0;
    const bool read = ReadLength(context, item, true, LengthWidth::Short, &v);
    if (ok != nullptr)
        *ok = read;
    return static_cast<std::int16_t>(read ? v : 0);
}

// The wide read accepts lengths up to 65535 in either direction, beyond what the 16-bit result of
// GetDlgMeasure can hold.
std::int32_t GetDlgMeasureLong(DialogContext* context, int item, bool* ok)
{
    std::int32_t v = 0;
    const bool read = ReadLength(context, item, false, LengthWidth::Long, &v);
    if (ok != nullptr)
        *ok = read;
    return read ? v : 0;
}

std::int32_t GetDlgMeasureVLong(DialogContext* context, int item, bool* ok)
{
    std::int32_t v = 0;
    const bool read = ReadLength(context, item, true, LengthWidth::Long, &v);
    if (ok != nullptr)
        *ok = read;
    return read ? v : 0;
}

// An unreadable text and a negative length give different reasons under the same message.
std::int16_t GetDlgMeasureNonNeg(DialogContext* context, int item, std::int16_t message,
                                 std::int32_t* value)
{
    std::int32_t v = 0;
    if (!ReadLength(context, item, false, LengthWidth::Long, &v))
        return Alert(context, item, message, kReasonNotANumber);
    if (v < 0)
        return Alert(context, item, message, kReasonNegative);
    if (value != nullptr)
        *value = v;
    return 0;
}

std::int32_t GetDlgTenths(DialogContext* context, int item)
{
    // The result may be one of the kDlg markers from TenthsResult instead of a value.
    return ReadTenths(context, item, false);
}

std::int32_t GetDlgTenthsQ(DialogContext* context, int item)
{
    return ReadTenths(context, item, true);
}

void SetDlgPointSize(DialogContext* context, int item, std::int32_t tenths)
{
    char text[16] = {};
    FormatTenthsText(tenths, text, sizeof text);
    SetDlgText(context, item, text);
}

void SetDlgTenthsQ(DialogContext* context, int item, std::int32_t tenths, bool cjkSizes)
{
    if (!cjkSizes) {
        SetDlgPointSize(context, item, tenths);
        return;
    }
    // In H units, with the letter the reader takes back.
    char text[20] = {};
    // Adding 0.5 before floor rounds to the nearest tenth: 120 tenths of a point divide to about
    // 169.3, become 169 and are shown as "16.9H".
    const auto h = static_cast<std::int32_t>(std::floor(double(tenths) / kPointsPerH + 0.5));
    // One byte is held back so that the letter fits after the number.
    FormatTenthsText(h, text, sizeof text - 1);
    std::strncat(text, "H", sizeof text - std::strlen(text) - 1);
    SetDlgText(context, item, text);
}

std::int32_t GetDlgPlainNumber(DialogContext* context, int item)
{
    char text[kMeasureTextLimit] = {};
    if (ItemOf(context, item) == 0)
        return kDlgNotANumber;
    GetDlgText(context, item, text, sizeof text);
    lc::MeasureField field(lc::kMeasureValueShort, lc::kMeasureThousandths);
    lc::LoadUnitLetters(&field);
    field.SetUnit(lc::kUnitNumber);
    std::int16_t v = 0;
    if (lc::GetMeasureFieldInt16(&field, &v, text) != lc::kNoErr)
        return kDlgNotANumber;
    // The result is a 16-bit number widened to 32 bits, with kDlgNotANumber standing for a missing
    // control or an unreadable text.
    return v;
}

void SetDlgPlainNumber(DialogContext* context, int item, std::int32_t thousandths)
{
    lc::MeasureField field(lc::kMeasureValueShort, lc::kMeasureThousandths);
    lc::LoadUnitLetters(&field);
    field.SetUnit(lc::kUnitNumber);
    char text[lc::kMeasureTextMax] = {};
    // The clamp keeps the cast from wrapping: 40000 is written as 32767, where a bare cast would
    // give -25536.
    const auto value = static_cast<std::int16_t>(std::clamp<std::int32_t>(thousandths, -32767, 32767));
    // Here a failed conversion leaves the field as it was, whereas the length setters blank it.
    if (lc::SetMeasureFieldShort(&field, value, text, sizeof text) == lc::kNoErr)
        SetDlgText(context, item, text);
}

bool GetDlgIntRange(DialogContext* context, int item, std::uint32_t minimum,
                    std::uint32_t maximum, std::uint32_t* out)
{
    bool translated = false;
    // The round trip through a signed 32-bit result keeps the bits, so 3000000000 compares
    // correctly once cast back to unsigned.
    const auto value = static_cast<std::uint32_t>(GetDlgInt(context, item, &translated, false));
    if (!translated) {
        Alert(context, item, kIntRangeAlert, kReasonNotANumber);
        return false;
    }
    if (value < minimum || value > maximum) {
        Alert(context, item, kIntRangeAlert, kReasonOutOfRange);
        return false;
    }
    if (out != nullptr)
        *out = value;
    return true;
}

// Reads the field according to kind, then checks the limits, both included. Unreadable text gives
// a fixed reason, while a value outside the limits gives the caller's reasonMessage.
std::int16_t GetDlgValueChecked(DialogContext* context, int item, std::int32_t* value,
                                std::int16_t kind, std::int32_t minimum, std::int32_t maximum,
                                std::int16_t contextMessage, std::int16_t reasonMessage)
{
    // A kind the switch does not know reads no field: the caller's incoming value, or 0 for a null
    // pointer, is then the one checked against the limits.
    std::int32_t v = value != nullptr ? *value : 0;
    switch (kind) {
    case kDlgValueTenths:
    case kDlgValueTenthsQ:
    case kDlgValuePlain:
        v = kind == kDlgValueTenths    ? GetDlgTenths(context, item)
            : kind == kDlgValueTenthsQ ? GetDlgTenthsQ(context, item)
                                       : GetDlgPlainNumber(context, item);
        if (v == kDlgNotANumber)
            return Alert(context, item, contextMessage, kReasonNotANumber);
        // The plain reader has a single marker, so these two tests apply to the tenths kinds
        // alone; a plain number equal to one of the other markers stays a number.
        if (kind != kDlgValuePlain && v == kDlgTenthsMalformed)
            return Alert(context, item, contextMessage, kReasonBadDecimal);
        // Too many digits for the parser are reported like a value above the maximum, with the
        // caller's own reason.
        if (kind != kDlgValuePlain && v == kDlgTenthsTooLarge)
            return Alert(context, item, contextMessage, reasonMessage);
        break;
    case kDlgValueLength:
    case kDlgValueULength:
        if (!ReadLength(context, item, false,
                        kind == kDlgValueLength ? LengthWidth::Long : LengthWidth::UShort, &v))
            return Alert(context, item, contextMessage, kReasonNotANumber);
        break;
    case kDlgValueInteger: {
        bool translated = false;
        // Read as signed, so a minus sign is accepted and the limits decide whether a negative
        // number may stand.
        v = GetDlgInt(context, item, &translated, true);
        if (!translated)
            return Alert(context, item, contextMessage, kReasonNotANumber);
        break;
    }
    default: break;
    }
    if (!InRange(v, minimum, maximum))
        return Alert(context, item, contextMessage, reasonMessage);
    if (value != nullptr)
        *value = v;
    return 0;
}

std::int16_t GetDlgVMeasureChecked(DialogContext* context, int item, std::int32_t minimum,
                                   std::int32_t maximum, std::int16_t kind, std::int16_t message,
                                   std::int16_t reason, std::int32_t* value)
{
    std::int32_t v = value != nullptr ? *value : 0;
    // The field is read only for kDlgValueVLength, in the vertical ruler unit. For any other kind
    // the incoming value goes straight to the range check.
    if (kind == kDlgValueVLength && !ReadLength(context, item, true, LengthWidth::Long, &v))
        return Alert(context, item, message, kReasonNotANumber);
    if (!InRange(v, minimum, maximum))
        return Alert(context, item, message, reason);
    if (value != nullptr)
        *value = v;
    return 0;
}

bool IsDlgEnding(const DialogContext* context)
{
    // Two edit states count as ending, kEditChanged and 2; a null context counts as not ending.
    return context != nullptr && (context->editState == kEditChanged || context->editState == 2);
}

// Builds the names in display order first and inserts them afterwards: the optional "none" entry,
// the first two rule sets in service order, then the rest sorted. Existing entries are not removed
// here. If the services are unavailable, only the "none" entry can appear.
void FillRuleSetPopup(DialogContext* context, int item, const char* selected, bool withNone)
{
    const ComposeServices* compose = nullptr;
    std::vector<std::string> builtIn;
    std::vector<std::string> others;
    if (GetServices(&compose) == lc::kNoErr) {
        std::uint8_t entry[kRuleSetEntrySize];
        for (std::int32_t i = 0; i < kMaxRuleSets; ++i) {
            // Clearing the entry each time keeps bytes of the previous name from showing through
            // when the service writes a shorter one.
            std::memset(entry, 0, sizeof entry);
            if (!compose->getRuleSetEntry(i, entry))
                break;
            // The name sits in a fixed-size field that may be filled to the end without a NUL,
            // hence the bounded length.
            std::string name(reinterpret_cast<const char*>(entry),
                             strnlen(reinterpret_cast<const char*>(entry), kRuleSetNameSize));
            (i < 2 ? builtIn : others).push_back(std::move(name));
        }
    }
    // The order is by byte value, so "Zeta" comes before "alpha".
    std::sort(others.begin(), others.end());
    std::vector<std::string> names;
    if (withNone) {
        char none[256] = {};   // an empty entry when the string is missing
        lc::GetResString(0, kRuleSetNoneString, none, sizeof none);
        names.emplace_back(none);
    }
    names.insert(names.end(), builtIn.begin(), builtIn.end());
    names.insert(names.end(), others.begin(), others.end());
    const std::uint32_t dialog = DialogOf(context);
    const auto id = static_cast<std::int16_t>(item);
    std::int16_t chosen = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Positions count from 1, which leaves 0 free to mean "no match yet". Of two equal names
        // the first is chosen.
        const auto position = static_cast<std::int16_t>(i + 1);
        InsertPopupItem(dialog, id, position, names[i].c_str());
        if (chosen == 0 && selected != nullptr &&
            std::strncmp(names[i].c_str(), selected, kRuleSetNameSize) == 0)
            chosen = position;
    }
    if (chosen != 0)
        SetPopupSel(dialog, id, chosen, 1);
}

// ---- the twin set ----

void WndSetItemState(HWND dialog, int item, std::int16_t state)
{
    // Unlike SetDlgItemState, this leaves the focus where it is even when its control is disabled
    // or hidden, so the caller has to move it.
    ApplyItemState(dialog, dialog != 0 ? GetDlgItem(dialog, item) : 0, state, false);
}

bool WndIsItemEnabled(HWND dialog, int item)
{
    const HWND control = dialog != 0 ? GetDlgItem(dialog, item) : 0;
    return control != 0 && IsWindowEnabled(control) != FALSE;
}

void WndSetIconButtonState(HWND dialog, int item, bool down)
{
    const HWND button = dialog != 0 ? GetDlgItem(dialog, item) : 0;
    if (button == 0)
        return;
    // A button that never had the property reads as up, the same as one with the value 0.
    const bool was = GetPropA(button, MAKEINTATOM(kIconButtonDown)) != 0;
    // Without a change there is no repaint, so setting the same state repeatedly does not flicker.
    if (was == down)
        return;
    SetPropA(button, MAKEINTATOM(kIconButtonDown), down ? 1 : 0);
    RepaintIconButton(button);
}

// Releases the whole range before pressing the selected button, so at most one button of the range
// is down afterwards. A selected value of 0 leaves them all up.
void WndSetIconButtonGroup(HWND dialog, int first, int last, int selected)
{
    for (int item = first; item <= last; ++item)
        WndSetIconButtonState(dialog, item, false);
    if (selected != 0)
        WndSetIconButtonState(dialog, selected, true);
}

void WndSetItemInt(HWND dialog, int item, std::int32_t value, bool isSigned)
{
    // The cast keeps the bits and isSigned decides how they are shown: -1 appears as "-1" when
    // signed and as "4294967295" when not.
    SetDlgItemInt(dialog, item, static_cast<UINT>(value), isSigned ? TRUE : FALSE);
}

std::int32_t WndGetItemInt(HWND dialog, int item, bool* translated, bool isSigned)
{
    BOOL ok = FALSE;
    // Text that is no number gives 0 with ok false, so 0 by itself proves nothing. An unsigned
    // value above 2147483647 comes back negative and has to be cast back, as GetDlgIntRange does.
    const UINT value = GetDlgItemInt(dialog, item, &ok, isSigned ? TRUE : FALSE);
    if (translated != nullptr)
        *translated = ok != FALSE;
    return static_cast<std::int32_t>(value);
}

void WndSetItemText(HWND dialog, int item, const char* text)
{
    // Sends an edit control no advance notification, in contrast to SetDlgText.
    SetDlgItemTextA(dialog, item, text != nullptr ? text : "");
}

int WndGetItemText(HWND dialog, int item, char* buffer, int size)
{
    // A temporary context carrying the window is all GetDlgText needs, and it gives this twin the
    // same protection against a split double-byte character.
    DialogContext context;
    context.window = dialog;
    return GetDlgText(&context, item, buffer, size);
}

void WndSetScrollRange(HWND dialog, int item, int minimum, int maximum)
{
    const HWND bar = dialog != 0 ? GetDlgItem(dialog, item) : 0;
    // SB_CTL says that the handle is the scroll bar itself rather than a window that owns one.
    if (bar != 0)
        SetScrollRange(bar, SB_CTL, minimum, maximum, TRUE);
}

void WndSetScrollPos(HWND dialog, int item, int pos)
{
    const HWND bar = dialog != 0 ? GetDlgItem(dialog, item) : 0;
    if (bar != 0)
        SetScrollPos(bar, SB_CTL, pos, TRUE);
}

int WndGetScrollPos(HWND dialog, int item)
{
    const HWND bar = dialog != 0 ? GetDlgItem(dialog, item) : 0;
    // A missing bar and a bar at position 0 give the same answer.
    return bar != 0 ? GetScrollPos(bar, SB_CTL) : 0;
}
