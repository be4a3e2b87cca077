// Input-method text in a story window: a committed string (WM_IME_REPORT) or one composed
// character (WM_IME_CHAR) inserted at the selection as typed text, one typing command that a
// run of them continues.
//
//   LRESULT taken = StoryImeMessage(window, message, wParam, lParam);   // 1: consumed
#pragma once

#include "platform/base/PlatformTypes.h"

#include <cstdint>
#include <string>

class StoryEditorWindow;

// WM_IME_REPORT's kinds: the text at the block's start, or at the offset its second 32-bit
// word holds.
inline constexpr WPARAM kImeReportString = 0x0140;
inline constexpr WPARAM kImeReportStringAt = 0x0180;

// The NUL-terminated text of a report block of `kind` into *text. False, with *text empty,
// for a handle that names no live block, an offset outside the block, or text that runs to
// the block's end without a NUL.
[[nodiscard]] bool ReadImeReportText(HGLOBAL block, WPARAM kind, std::string* text);

// The text inserted at the window's selection as typed text; false when nothing went in.
bool InsertImeText(StoryEditorWindow* window, const char* text);

// 1 when the message was the input method's and was consumed, else 0.
LRESULT StoryImeMessage(StoryEditorWindow* window, UINT message, WPARAM wParam, LPARAM lParam);
