// Key routing: the pre-translate hook of the message loop. Every queued message passes
// TranslateAppKey before the toolbox applies its accelerators and translation. Keys of the
// accelerator table and of focused toolbox controls go through; keys of the layout view are
// rewritten through the key remap table into the private messages 1563 to 1566 (handled by
// the frame, FrameMessages.h); Shift+F10 asks for a context menu; the pointer hidden while
// typing shows again. While a page show runs, its turner takes key and button presses first
// (PageTurnerHost.h).
//
// The key remap table is RCDATA 130 of the resource library (else of the program), loaded on
// first use and cached in the application (its cached resource handle, freed with it). It is
// a matrix of 6-byte entries {virtual key, new wParam, new message}, 16-bit each, eight to a
// row, one column per modifier combination: column Ctrl (1) + Shift (2) + Alt (4), entry i of
// column c at byte 48 * i + 6 * c. A column ends at its first entry whose key is 0 (or at the
// end of the table).
//
//   app->SetPreTranslateHook(&TranslateAppKey);
#pragma once

#include "platform/base/PlatformTypes.h"
#include "platform/win/Messages.h"

#include <cstddef>
#include <cstdint>

inline constexpr std::uint16_t kKeyRemapTableId = 130;

// One entry of the key remap table, as stored.
struct KeyRemapEntry {
    std::uint16_t key;
    std::uint16_t wParam;
    std::uint16_t message;
};
static_assert(sizeof(KeyRemapEntry) == 6);
inline constexpr std::size_t kKeyRemapColumns = 8;
inline constexpr std::size_t kKeyRemapRowBytes = kKeyRemapColumns * sizeof(KeyRemapEntry);

// The column of a modifier combination.
inline constexpr std::size_t kRemapCtrl = 1;
inline constexpr std::size_t kRemapShift = 2;
inline constexpr std::size_t kRemapAlt = 4;

// 1 when the message was rewritten or translated here (the loop then only dispatches it), 0
// when the loop is to apply the accelerators and translate it.
BOOL TranslateAppKey(MSG* message);

// True when the key-down message is in the application's current accelerator table.
[[nodiscard]] bool IsAppAccelerator(const MSG* message);

// True when `key` belongs to the focused toolbox control `focus`: Tab and the page, Home, End
// and arrow keys of the toolbox's combo, text, radio and list boxes (never of the main
// window).
[[nodiscard]] bool RouteKeyToControl(HWND focus, WPARAM key);

// The entry of the remap table for `key` in `column`; false when the column has none, or
// there is no table. `table` and `size` as loaded.
bool FindKeyRemap(const void* table, std::size_t size, std::size_t column, std::uint16_t key,
                  KeyRemapEntry* out);

// True while the space bar is up, as of the last keyboard message seen.
[[nodiscard]] bool IsSpaceUp();

// The pointer hidden while the user types (the text editing hides it); shown again by the
// next mouse move elsewhere, a focus change or a key that is not typed text.
void HidePointerWhileTyping();
void ShowTypingPointer();
[[nodiscard]] bool IsTypingPointerHidden();

// MessageBeep with the exclamation sound.
void Beep();
// An empty routine, answering 0, that the dialog runner calls around modal dialogs.
std::int32_t NoOp(std::int32_t value);

// Forgets the cached table and the typing state (tests; the application frees its handle).
void ResetKeyRouting();
