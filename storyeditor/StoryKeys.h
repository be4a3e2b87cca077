// The story editor's keyboard: typed characters collected in bursts and carried into the story
// by the typing command (StoryEditCommands.h), Backspace and Delete by the delete command, and
// the caret moved by character, word, line, paragraph, page and story end.
//
//   StoryKeyChar(window, {'a', false, false});      // WM_CHAR of a story window
//   StoryKeyDown(window, VK_LEFT, shift);           // WM_KEYDOWN: movement and Delete
//   StoryTypeText(window, "Hello");                 // a string as typed text
#pragma once

#include "platform/base/ErrCode.h"

#include <cstddef>
#include <cstdint>

class StoryEditorWindow;

// A burst holds at most this many typed characters; each quote may become two bytes.
inline constexpr std::size_t kStoryBurstLimit = 199;
inline constexpr std::size_t kStoryBurstBufferSize = 2 * kStoryBurstLimit;
// A deleting burst takes at most this many key presses.
inline constexpr std::uint16_t kStoryDeleteBurstLimit = 200;

// Movement codes.
inline constexpr std::int16_t kMoveRight = 1;
inline constexpr std::int16_t kMoveLeft = 2;
inline constexpr std::int16_t kMoveUp = 3;
inline constexpr std::int16_t kMoveDown = 4;
inline constexpr std::int16_t kMoveWordRight = 5;
inline constexpr std::int16_t kMoveWordLeft = 6;
inline constexpr std::int16_t kMoveParaRight = 7;
inline constexpr std::int16_t kMoveParaLeft = 8;
inline constexpr std::int16_t kMoveLineEnd = 9;
inline constexpr std::int16_t kMoveLineStart = 10;
inline constexpr std::int16_t kMovePageUp = 13;
inline constexpr std::int16_t kMovePageDown = 14;
inline constexpr std::int16_t kMoveStoryStart = 15;
inline constexpr std::int16_t kMoveStoryEnd = 16;

struct StoryKeyEvent {
    std::uint8_t character = 0;
    bool shift = false;
    bool alt = false;
};

// Straight quotes (39, 34) of burst[0, *count) turned into the typographer's quotes of
// code-page kind `kind` (HasTypographicQuotes; other kinds change nothing). A quote opens at
// the burst's start when `before` is negative (nothing before the insertion) or opens after
// it, else after the burst's previous character. Two-byte quotes move the rest up by one;
// the burst never grows past `capacity` (a quote that would not fit stays straight).
void ConvertQuotes(std::uint8_t* burst, std::size_t* count, std::size_t capacity,
                   std::int16_t kind, std::uint8_t language, std::int32_t before);

// Whether a waiting character may join the burst: not a control or marker character, or a
// Backspace; with special characters shown never a space.
[[nodiscard]] bool AcceptBatchChar(std::uint8_t c, bool specialCharsShown);

// A character key; false to pass it on.
bool StoryKeyChar(StoryEditorWindow* window, const StoryKeyEvent& key);
// Backspace (forward false) or Delete and Clear (forward true).
void StoryDeleteKeys(StoryEditorWindow* window, bool forward);
// A key of WM_KEYDOWN: the arrows, Home, End, Page Up/Down, Delete; false for any other.
bool StoryKeyDown(StoryEditorWindow* window, std::uint32_t virtualKey, bool shift, bool control);
// Movement code `code` (above); false for a code not handled.
bool StoryMoveCaret(StoryEditorWindow* window, std::int16_t code, bool extend);
// A NUL-terminated string inserted as typed text: runs between paragraph marks (13) and
// character 14 in one piece each, every mark alone.
lc::ErrCode StoryTypeText(StoryEditorWindow* window, const char* text);
// `length` bytes as one typed burst at the selection (the typing command continued or made).
lc::ErrCode StoryTypeBurst(StoryEditorWindow* window, const char* text, std::uint16_t length);
