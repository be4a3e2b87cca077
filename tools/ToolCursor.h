// Which program cursor the current tool shows at the mouse, and the one place that shows it.
// UpdateToolCursor (tools/ToolDispatch.h) gathers what the choice reads -- the tool state, the
// keys, the layer, a hyperlink under the point, the vertical-text modes -- and passes it here:
//
//   ToolCursorQuery q = ToolCursorQueryNow(CurrentToolState(), CurrentPub());
//   q.link = ...;                                  // the hyperlink under the point, if asked
//   SetToolCursor(ChooseToolCursor(&q, &memory));  // q.state: the tool state to keep
#pragma once

#include <cstdint>

struct DocumentState;

// Cursor numbers of the cursor table that the choice gives.
inline constexpr std::int16_t kCursorIBeam = 2;
inline constexpr std::int16_t kCursorTextPlace = 4;
inline constexpr std::int16_t kCursorAutoflow = 17;
inline constexpr std::int16_t kCursorSemiAutoflow = 18;
inline constexpr std::int16_t kCursorVerticalTextPlace = 40;
inline constexpr std::int16_t kCursorVerticalAutoflow = 41;
inline constexpr std::int16_t kCursorVerticalSemiAutoflow = 42;
inline constexpr std::int16_t kCursorVerticalIBeam = 43;

// A hyperlink under the hand tool's point.
enum class LinkUnderPoint : std::uint8_t { None, Link, Url };

struct ToolCursorQuery {
    std::int16_t state = 0;           // in: the tool state; out: the state to keep
    bool inCurrentWindow = true;      // the mouse lies in the current publication's window
    bool layerRefused = false;        // the tool may not act on the current layer
    bool verticalStory = false;       // the text selection's story (or the mode) is vertical
    bool verticalSelection = false;   // the text selection is in vertical mode
    bool shift = false, ctrl = false;
    bool autoflowAllowed = true;      // the pending place operation may flow on by itself
    LinkUnderPoint link = LinkUnderPoint::None;
};

// What the hand remembers between calls: the state it goes back to off a hyperlink.
struct ToolCursorMemory {
    std::int16_t handBase = 28;
};

// The cursor number for q->state at the point. The hand's states (28; 36 and 37 over a
// hyperlink) follow q->link in the current window, q->state rewritten with the result; a
// refused layer shows cursor 28; the I-beam and the text place cursors take their vertical
// forms; the text place states 30 and 31 follow Shift and Ctrl.
[[nodiscard]] std::int16_t ChooseToolCursor(ToolCursorQuery* q, ToolCursorMemory* memory);

// The keys, and the layer (for the drawing tools) and the vertical-text mode of `pub` (the
// publication under the mouse) filled in for `state` (the hyperlink and the text selection's
// own mode are the caller's).
[[nodiscard]] ToolCursorQuery ToolCursorQueryNow(std::int16_t state, const DocumentState& pub);

// Shows cursor `number` of the cursor table (its low 16 bits) and answers the number shown
// before (0, the arrow, before the first call).
std::int16_t SetToolCursor(std::int32_t number);
