// The item calls of framework dialogs. A dialog procedure never touches window handles: it
// names its items by id on its DialogContext, and these calls add the framework's rules to the
// window system's item calls:
// - a text the program puts into an edit item is announced first (edit state 5), so that the
//   procedure can tell it from typing;
// - an item that is disabled or hidden gives the focus to the next item first;
// - a text read back never ends in half a double-byte character;
// - a number read from a field is checked against its range, and a bad one is reported with a
//   field alert (DlgFieldAlert) that puts the focus back into the field with its text selected.
//
//   std::int32_t count = 0;
//   if (GetDlgValueChecked(context, kCountItem, &count, kDlgValueInteger, 1, 999, 8505, 5215))
//       return kDlgHandled;   // the alert was shown, the field has the focus again
//
// Lengths are read and shown in the ruler units of the current publication (its state
// record's horizontal and vertical unit words); inches are shown in their decimal form.
//
// A twin set of calls (prefix Wnd) works on dialogs that keep their window in a record of
// their own instead of a DialogContext; they never move the focus.
#pragma once

#include "app/framework/DialogRunner.h"
#include "platform/base/PlatformTypes.h"
#include "platform/win/Fonts.h"

#include <cstddef>
#include <cstdint>

// Item states of SetDlgItemState.
inline constexpr std::int16_t kItemDisable = 0;
inline constexpr std::int16_t kItemEnable = 1;
inline constexpr std::int16_t kItemShow = 2;
inline constexpr std::int16_t kItemHide = 3;

// Kinds of GetDlgValueChecked and GetDlgVMeasureChecked.
inline constexpr std::int16_t kDlgValueGiven = 0;      // (any kind not listed) the value in *value
inline constexpr std::int16_t kDlgValueTenths = 1;
inline constexpr std::int16_t kDlgValueLength = 2;     // horizontal unit
inline constexpr std::int16_t kDlgValueInteger = 3;    // signed
inline constexpr std::int16_t kDlgValueULength = 4;    // horizontal unit, read as unsigned
inline constexpr std::int16_t kDlgValueVLength = 5;    // vertical unit (GetDlgVMeasureChecked)
inline constexpr std::int16_t kDlgValuePlain = 6;      // thousandths
inline constexpr std::int16_t kDlgValueTenthsQ = 7;

// Markers of the tenths and plain-number readers.
inline constexpr std::int32_t kDlgTenthsMalformed = -1;
inline constexpr std::int32_t kDlgTenthsTooLarge = -2;
inline constexpr std::int32_t kDlgNotANumber = -3;

// Reasons of the field alerts.
inline constexpr std::int16_t kReasonNotANumber = 5205;
inline constexpr std::int16_t kReasonBadDecimal = 5211;
inline constexpr std::int16_t kReasonOutOfRange = 5215;
inline constexpr std::int16_t kReasonNegative = 5250;
inline constexpr std::int16_t kIntRangeAlert = 8505;

// Strings.
inline constexpr std::uint16_t kDecimalSampleString = 11716;  // 11717 with preference bit 3
inline constexpr std::uint16_t kRuleSetNoneString = 10510;
// The bit of the preferences word (word 1420 of the current publication's state record) that
// chooses the decimal sample.
inline constexpr std::uint16_t kPrefDecimalSampleBit = 0x0008;

// ---- texts ----
// The value / 10 (at most four digits) and, when the tenths digit is not 0, the program's
// decimal separator and that digit: 125 -> "12.5", 120 -> "12". `size` at least 8.
inline constexpr std::size_t kTenthsTextSize = 8;
void FormatTenths(char* text, std::uint16_t tenths);
void SetDlgText(DialogContext* context, int item, const char* text);
// SetDlgText, then SelectDlgText when start or end is not 0.
void SetDlgTextSel(DialogContext* context, int item, const char* text, int start, int end);
// String `id` of group 0 (at most 255 bytes); nothing when it is missing.
void SetDlgTextRes(DialogContext* context, int item, std::uint16_t id);
// The name of the horizontal ruler unit (string 10960 + unit), bare or inside "(...)".
void SetDlgUnitName(DialogContext* context, int item);
void SetDlgUnitNameParen(DialogContext* context, int item);
// String 11716, or 11717 when bit 3 of the preferences word is set.
void SetDlgDecimalSample(DialogContext* context, int item);
// Copies the text (NUL-terminated, at most size-1 bytes) and answers its length; a text that
// fills the buffer and ends in a lone lead byte loses that byte. 0 (and "") for a missing item.
int GetDlgText(DialogContext* context, int item, char* buffer, int size);
// The item's selection when it has the focus; false (outputs left alone) otherwise.
bool GetFocusedDlgTextSel(DialogContext* context, int item, int* start, int* end);
// Gives the item the focus, tells the dialog the field is entered (EN_SETFOCUS) and selects
// start..end.
void SelectDlgText(DialogContext* context, int item, int start, int end);

// ---- integers and buttons ----
void SetDlgInt(DialogContext* context, int item, std::int32_t value, bool isSigned);
std::int32_t GetDlgInt(DialogContext* context, int item, bool* translated, bool isSigned);
void SetDlgInt16(DialogContext* context, int item, std::int16_t value);
void CheckDlgBox(DialogContext* context, int button, int state);
void CheckDlgRadio(DialogContext* context, int first, int last, int checked);
bool IsDlgBoxChecked(DialogContext* context, int button);
// Icon buttons (CustomControls.h): the down state, repainted when it changes; a group put up
// and then `selected` down (none for 0).
void SetIconButtonState(DialogContext* context, int item, bool down);
void SetIconButtonGroup(DialogContext* context, int first, int last, int selected);

// ---- scroll bars ----
void SetDlgScrollRange(DialogContext* context, int item, int minimum, int maximum);
void SetDlgScrollPos(DialogContext* context, int item, int pos);
int GetDlgScrollPos(DialogContext* context, int item);

// ---- item states ----
bool IsDlgItemEnabled(DialogContext* context, int item);
// kItemDisable .. kItemHide; disabling or hiding the item with the focus moves the focus on.
void SetDlgItemState(DialogContext* context, int item, std::int16_t state);
void SetDlgItemRangeState(DialogContext* context, int first, int last, std::int16_t state);
// Drawing of the item switched off or on; then its client area is invalidated with erase.
void SetDlgItemRedraw(DialogContext* context, int item, bool on);

// ---- list boxes ----
// Insert, delete and select answer false for the list's error answers.
bool DlgListInsert(DialogContext* context, int item, int index, const char* text);
bool DlgListDelete(DialogContext* context, int item, int index);
void DlgListReset(DialogContext* context, int item);
int DlgListGetSel(DialogContext* context, int item);
bool DlgListSetSel(DialogContext* context, int item, int index);
// The item's text, cut to size-1 bytes on a character boundary; its length, -1 for a bad index.
int DlgListGetText(DialogContext* context, int item, int index, char* buffer, int size);

// ---- pop-up lists (drop-down list items), entries counted from 0 ----
void DlgPopupReset(DialogContext* context, int item);
void DlgPopupAdd(DialogContext* context, int item, const char* text);
// The selected entry; -1 for none.
int DlgPopupGetSel(DialogContext* context, int item);
// Selects entry `index`; -1 selects none.
void DlgPopupSetSel(DialogContext* context, int item, int index);

// A check box's state: 0, 1, or 2 for a three-state box showing its third state.
std::int16_t GetDlgBoxState(DialogContext* context, int button);
// The dialog's title; an empty text leaves the template's.
void SetDlgTitle(DialogContext* context, const char* title);

// The description of the default GUI font, else of the system font; false when neither.
bool GetDialogFont(LOGFONTA* out);

// ---- field values ----
// A length in the horizontal or vertical ruler unit of the current publication (inches shown
// decimal), as the measurement fields write it; empty when it cannot be written.
void FormatRulerLength(std::int32_t value, bool vertical, char* text, std::size_t size);
// Lengths in the horizontal (H) and vertical (V) ruler units: 16-bit (-32767..32767) and
// 32-bit (-65535..65535). *ok false when the text (at most 32 bytes) is no length in range.
void SetDlgMeasureH(DialogContext* context, int item, std::int32_t value);
void SetDlgMeasureV(DialogContext* context, int item, std::int32_t value);
std::int16_t GetDlgMeasure(DialogContext* context, int item, bool* ok);
std::int16_t GetDlgMeasureV(DialogContext* context, int item, bool* ok);
std::int32_t GetDlgMeasureLong(DialogContext* context, int item, bool* ok);
std::int32_t GetDlgMeasureVLong(DialogContext* context, int item, bool* ok);
// A length that may not be negative: 0, or the reason shown with `message` (5205, 5250).
std::int16_t GetDlgMeasureNonNeg(DialogContext* context, int item, std::int16_t message,
                                 std::int32_t* value);
// Tenths of a point: the value, or a marker above.
std::int32_t GetDlgTenths(DialogContext* context, int item);
std::int32_t GetDlgTenthsQ(DialogContext* context, int item);
// "12" for 120, "12.5" for 125 (the locale separator); SetDlgTenthsQ adds the H letter when
// the CJK size preference is on.
void SetDlgPointSize(DialogContext* context, int item, std::int32_t tenths);
void SetDlgTenthsQ(DialogContext* context, int item, std::int32_t tenths, bool cjkSizes);
// A plain number in thousandths; kDlgNotANumber when it cannot be read.
std::int32_t GetDlgPlainNumber(DialogContext* context, int item);
void SetDlgPlainNumber(DialogContext* context, int item, std::int32_t thousandths);
// An unsigned integer within minimum..maximum into *out; else false after field alert 8505
// with 5205 or 5215.
bool GetDlgIntRange(DialogContext* context, int item, std::uint32_t minimum,
                    std::uint32_t maximum, std::uint32_t* out);
// Reads the field as `kind` says into *value (other kinds check *value as it is) and checks it
// against minimum..maximum. 0 when good; else the reason, shown in a field alert with
// `contextMessage`: 5205 not a number, 5211 a malformed decimal part, `reasonMessage` a value
// too large or out of range. *value is written only when the value is good.
std::int16_t GetDlgValueChecked(DialogContext* context, int item, std::int32_t* value,
                                std::int16_t kind, std::int32_t minimum, std::int32_t maximum,
                                std::int16_t contextMessage, std::int16_t reasonMessage);
// Kind kDlgValueVLength reads a vertical length; other kinds check *value.
std::int16_t GetDlgVMeasureChecked(DialogContext* context, int item, std::int32_t minimum,
                                   std::int32_t maximum, std::int16_t kind, std::int16_t message,
                                   std::int16_t reason, std::int32_t* value);
// Whether the field's text was changed by the user (edit states 1 and 2).
bool IsDlgEnding(const DialogContext* context);
// A pop-up list of the installed line-breaking rule sets: string 10510 first with `withNone`,
// the two built-in sets, the others sorted by name; the entry named `selected` is selected.
void FillRuleSetPopup(DialogContext* context, int item, const char* selected, bool withNone);

// ---- the twin set on a dialog window ----
void WndSetItemState(HWND dialog, int item, std::int16_t state);
bool WndIsItemEnabled(HWND dialog, int item);
void WndSetIconButtonState(HWND dialog, int item, bool down);
void WndSetIconButtonGroup(HWND dialog, int first, int last, int selected);
void WndSetItemInt(HWND dialog, int item, std::int32_t value, bool isSigned);
std::int32_t WndGetItemInt(HWND dialog, int item, bool* translated, bool isSigned);
void WndSetItemText(HWND dialog, int item, const char* text);
int WndGetItemText(HWND dialog, int item, char* buffer, int size);
void WndSetScrollRange(HWND dialog, int item, int minimum, int maximum);
void WndSetScrollPos(HWND dialog, int item, int pos);
int WndGetScrollPos(HWND dialog, int item);
