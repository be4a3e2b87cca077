// What the text tool does at a press on empty page space: text editing starts there with a
// caret and no story yet (tool state 4); the first key typed makes the story and its text
// block (CreateStoryAtClick). The tool dispatch reaches these through its hook table.
//
//   EnterTextEdit(&event, &state, 0, 1);    // state 4, caret blinking at the click
#pragma once

#include "foundation/Geometry.h"
#include "store/LayoutEvent.h"

#include <cstdint>

struct ToolLoopHooks;
struct TextSelEnd;

// Plug-in events: editing started in a story; a click or cursor key placed the selection.
inline constexpr std::int32_t kEventTextEditStarted = 120;
inline constexpr std::int32_t kEventTextSelPlaced = 121;

// The depth of the first line of a new text block: 0 with `noLeading`, else from the default
// paragraph's leading option and the default size and leading (tenths of a point).
[[nodiscard]] std::int16_t FirstLineDepth(bool noLeading);

// The caret of an end in a block without a line for it (a new block): x by the typing
// paragraph's alignment and indents, the line from top + depth two typing leadings deep, the
// edge class against the rectangle.
void LocateCaret(const ShortRect& rect, std::int16_t depth, TextSelEnd* end);

// The caret waiting for a text block still to be made (tool state 4) placed again in the
// block's rectangle by the typing attributes (after they changed): all three ends on it.
void PrepareCaretGeometry();

// Starts typing at the press: the typing attributes become the publication defaults, the new
// block's rectangle is the column at the point (its top at the press), the caret is placed
// and started, *state becomes 4. With leaveFirst the current text edit ends first.
void EnterTextEdit(LayoutEvent* event, std::int16_t* state, std::int16_t noLeading,
                   std::int16_t leaveFirst);

// The rectangle of a text block started at page point `at`: the column of the page side
// holding it (the side's margins when between columns), from the point down; off the pages
// a block two inches wide and one deep.
[[nodiscard]] ShortRect NewTextRectAt(ShortPoint at);

// Sets the text-editing hooks of the tool dispatch.
void SetTextToolHooks(ToolLoopHooks* hooks);
