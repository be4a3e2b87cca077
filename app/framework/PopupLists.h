// The pop-up lists of dialogs: a drop-down list control (a "COMBOBOX" item whose field shows
// the selected entry) addressed by its dialog and item id, with entries counted from 1 and 0
// meaning none.
//
// A framework dialog binds its pop-ups by name at initialisation: the program's POPUP_INFO
// record of that name gives the menu whose item texts fill the list, and the binding state is
// kept on the control as window properties (kPopupProp...). The dialog unbinds them when it
// ends:
//
//   LoadPopupInfo(context, kSizeItem, "size");          // 0, or 0xFFFF: the list stays empty
//   SetPopupSel(context, kSizeItem, kPopupLastItem, 1);  // the last entry
//   char text[32];
//   GetPopupText(context, kSizeItem, text, sizeof text);
//   ...
//   FreePopupInfo(context, kSizeItem);
//
// The item calls taking a DialogContext answer 0 for success and 0xFFFF for a failure; an
// index of kPopupLastItem names the last entry (for an insertion: the place after it). A
// context without a window, an item the dialog does not have, or an item that is no list
// control is a failure and reads as no selection.
//
// An older set of calls takes the dialog's window as a 32-bit id (the dialogs service table
// hands these to the floors below); it works on the same controls in the same way, with the
// rules its comments give.
#pragma once

#include "app/framework/DialogRunner.h"
#include "platform/base/PlatformTypes.h"

#include <cstdint>

inline constexpr int kPopupLastItem = 3500;
inline constexpr std::uint16_t kPopupOk = 0;
inline constexpr std::uint16_t kPopupFailed = 0xFFFF;

// The POPUP_INFO records: resource type kPopupInfoResType, named by the pop-up's name in
// capitals (LoadPopupInfo takes the name in any case). 10 bytes, little-endian: initial value
// (u16), menu id (u16), item count (u16), flags (u32).
inline constexpr std::uint16_t kPopupInfoResType = 340;
inline constexpr std::uint32_t kPopupInfoSize = 10;
inline constexpr std::uint32_t kPopupFlagTyped = 0x0002;    // the field takes typed values
inline constexpr std::uint32_t kPopupFlagSamples = 0x0004;  // the items are drawn as samples

// The window properties of a bound pop-up (integer atoms).
inline constexpr WORD kPopupPropValue = 1;          // the selected entry, 0 none
inline constexpr WORD kPopupPropTyped = 3;          // kPopupFlagTyped: 0 or 1
inline constexpr WORD kPopupPropMenu = 4;           // the loaded menu
inline constexpr WORD kPopupPropCount = 5;          // the record's item count
inline constexpr WORD kPopupPropSamples = 10;       // kPopupFlagSamples: 0 or 1
inline constexpr WORD kPopupPropSampleKind = 11;    // kPopupSample..., with samples only
inline constexpr WORD kPopupPropDropCountdown = 12; // focus drawings still awaited: 0, 1, 2
inline constexpr WORD kPopupPropPending = 13;       // a selection change waits: 0 or 1

// Sample kinds, by the record's menu.
inline constexpr std::uint32_t kPopupSampleShades = 1;      // menu 7000
inline constexpr std::uint32_t kPopupSampleLines = 2;       // menu 6900, and any other
inline constexpr std::uint32_t kPopupSampleLineStyles = 3;  // menu 7600
inline constexpr std::uint32_t kPopupSampleColours = 4;     // menu 79

// Binds the item to the POPUP_INFO record `name`: the value property takes the record's
// initial value (nothing is selected by it), the list gets the texts of the record's menu
// (from the resource library) appended in menu order. 0xFFFF when the item, the record or the
// menu is missing; the list then stays as it was.
std::uint16_t LoadPopupInfo(DialogContext* context, int item, const char* name);
// Destroys the bound menu and removes the binding's properties; nothing for a missing item.
void FreePopupInfo(DialogContext* context, int item);

// Inserts `text` before entry `position` (kPopupLastItem: at the end). 0xFFFF for a null
// text, a position below 1 or beyond the entry after the last, or a full list.
std::uint16_t InsertPopupItem(DialogContext* context, int item, int position, const char* text);
// Deletes entry `index` (kPopupLastItem: the last). 0xFFFF for an index outside the entries.
std::uint16_t DeletePopupItem(DialogContext* context, int item, int index);
// Removes every entry; the value property stays as it was.
std::uint16_t ClearPopupItems(DialogContext* context, int item);
// With `force` nonzero selects entry `index` (kPopupLastItem: the last; 0: none) and sets the
// value property to it; an index outside the entries changes nothing. With `force` 0 only
// clears the selection, and only when entry `index` is the one selected.
std::uint16_t SetPopupSel(DialogContext* context, int item, int index, int force);
// Selects nothing; the value property becomes 0.
std::uint16_t ClearPopupSel(DialogContext* context, int item);
// The selected entry's text into buffer[0, size), NUL-terminated and cut to size - 1 bytes on
// a character boundary; its length. 0 with the buffer untouched when nothing is selected.
int GetPopupText(DialogContext* context, int item, char* buffer, int size);
// The selected entry; 0 when none.
int GetPopupSel(DialogContext* context, int item);
// The first entry whose text equals `text` exactly (case-sensitive); 0 when none.
int FindPopupItem(DialogContext* context, int item, const char* text);

// ---- language pop-ups ----------------------------------------------------------------------
// Languages by their number (1-255; 0 = no language) in the numbering of the linguistic
// modules, shown by their names; string kNoLanguageString names no language, and a language
// that is not installed shows its name in braces ("{name}").
inline constexpr std::uint16_t kNoLanguageString = 10022;
inline constexpr int kLanguageNameSize = 25;    // a language's name and its NUL
inline constexpr int kNotALanguage = 255;       // GetLanguagePopupCode: no known language

// Appends the name of every usable language of the language list, in list order. 0xFFFF when
// the list cannot be had.
std::uint16_t FillLanguagePopup(DialogContext* context, int item);
// Inserts the name of `language` (string kNoLanguageString for 0), in braces when `available`
// is 0, before entry `position`; the entry that now holds that text (0 when none).
int InsertLanguageItem(DialogContext* context, int item, int position, std::int16_t language,
                       int available);
// The language's name into buffer[0, size) (at most kLanguageNameSize - 1 bytes); false, with
// an empty buffer, when it has none.
bool LanguageNameOf(std::int16_t language, char* buffer, int size);
// The language named `text`; for the text of string kNoLanguageString, true with 0. False with
// 0 for any other text.
bool ParseLanguageName(const char* text, std::int16_t* language);
// The language of the selected entry; kNotALanguage when nothing is selected or its text
// names no known language (a braced name included).
int GetLanguagePopupCode(DialogContext* context, int item);
// The entry showing `language`'s name (string kNoLanguageString for 0 or a language without
// a name); 0 when none.
int FindLanguagePopupItem(DialogContext* context, int item, std::int16_t language);
// Selects the entry of `language`; a language the pop-up does not list is added at its end,
// in braces (not installed), and selected. The entry selected; 0 when none could be had.
int SelectLanguagePopupItem(DialogContext* context, int item, std::int16_t language);

// ---- the dialog dispatcher's pop-up handling (dlgDispatch calls these) ------------------
// The notifications of a combo box of a framework dialog, through WM_COMMAND: 1 when the
// event is swallowed, 0 when the dialog procedure hears it as an item event. A drop-down of a
// sample pop-up makes the selection change that follows wait for two focus drawings of the
// list (PopupDrawItem), so that the procedure does not redraw the dialog under the open list.
int PopupNotify(HWND dialog, UINT message, WPARAM wParam, HWND control, DialogContext* context);
// WM_DRAWITEM of an owner-drawn combo box: the item's background and, for a sample pop-up,
// its sample. The dialog's answer to the message.
INT_PTR PopupDrawItem(HWND dialog, UINT message, WPARAM wParam, const DRAWITEMSTRUCT* item,
                      DialogContext* context);
// WM_MEASUREITEM of an owner-drawn combo box: the height of "M" in the dialog's DC (16
// without one), plus 2 for the list's items. Answers 1.
INT_PTR PopupMeasureItem(HWND dialog, UINT message, WPARAM wParam, MEASUREITEMSTRUCT* item,
                         DialogContext* context);

// The shade patterns of the sample pop-ups and of the fill menu's samples, lightest first:
// 10 %, 20 %, 30 %, 40 %, 60 %, 80 %, horizontal and vertical lines. A new pattern brush of
// pattern `index` (painting its black pixels in the DC's text colour, its white pixels in the
// background colour), for DeleteObject; 0 for an index outside 0..kShadePatternCount - 1 or
// when none can be made.
inline constexpr int kShadePatternCount = 8;
[[nodiscard]] HBRUSH CreateShadeBrush(int index);

// One band of dashes from `left` to `right` in the stock black brush and pen: pieces `dash`
// wide every dash + gap pixels (one piece over the whole band when dash + gap is below 1),
// rectangles, or with `round` octagons whose corners are cut by a third of the piece's width
// and height.
void DrawDashedBand(HDC dc, int left, int top, int right, int bottom, int dash, int gap,
                    bool round);

// ---- by the dialog's window ----------------------------------------------------------------
// Dialog handles are the window manager's 32-bit ids. A stale dialog, an item the dialog does
// not have, or an item that is no list control changes nothing and reads as no selection.
//
//   InsertPopupItem(dialog, 11, 1, "first");
//   SetPopupSel(dialog, 11, 1, 1);
//   const std::int16_t chosen = GetPopupSel(dialog, 11);   // 1

// Inserts `text` as entry `position` (1 = first); the entries from there move down by one.
// Nothing for a null text or a position below 1 or beyond the entry after the last.
void InsertPopupItem(std::uint32_t dialog, std::int16_t item, std::int16_t position,
                     const char* text);

// Selects entry `index` (0: no entry); with `force` 0 an entry already selected is left as it
// is, with any other value it is selected again. An index beyond the last entry changes
// nothing.
void SetPopupSel(std::uint32_t dialog, std::int16_t item, std::int16_t index,
                 std::int16_t force);

// The selected entry, counted from 1; 0 when none is selected.
std::int16_t GetPopupSel(std::uint32_t dialog, std::int16_t item);
