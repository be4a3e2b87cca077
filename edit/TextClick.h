// The text tool in text that is there: a click places the insertion point (a double click
// selects the word, a triple click the paragraph, Shift extends the selection), a drag
// extends it while the button is held, the cursor keys move the caret or extend the range,
// and Select All takes the whole story. A range shows as inverted text.
//
//   TrackTextClick(&event, &state, 1);       // event.pos names the clicked text block
//   DoTextCursorKey(&key, &state);           // key.part: the cursor-key code (0-20)
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "store/LayoutEvent.h"
#include "store/Segment.h"

#include <cstdint>

struct StoryStorage;
struct TextSelEnd;

// The alert contexts: click tracking, a cursor key, the right-click's caret, Select All.
inline constexpr std::int16_t kClickAlert = 8107;
inline constexpr std::int16_t kCursorKeyAlert = 8108;
inline constexpr std::int16_t kPlaceCaretAlert = 8116;
inline constexpr std::int16_t kSelectAllAlert = 8109;
// Select All without a story.
inline constexpr lc::ErrCode kErrNoSelectionStory = 5505;

// The cursor-key codes (the key word of a kind-29 event).
enum TextCursorKey : std::uint16_t {
    kKeyToPosition = 0,   // the story position at byte 38 of the event
    kKeyCharRight = 1,
    kKeyCharLeft = 2,
    kKeyLineUp = 3,
    kKeyLineDown = 4,
    kKeyWordRight = 5,
    kKeyWordLeft = 6,
    kKeyParaDown = 7,
    kKeyParaUp = 8,
    kKeyLineEnd = 9,
    kKeyLineStart = 10,
    kKeySentenceRight = 11,
    kKeySentenceLeft = 12,
    kKeyScreenUp = 13,
    kKeyScreenDown = 14,
    kKeyStoryEnd = 15,
    kKeyStoryStart = 16,
    kKeyBlockStart = 17,
    kKeyBlockEnd = 18,
    kKeyNothing = 20,
};

// The cursor-key code of a key of the layout view's key remap table (its virtual key in the
// low byte, 0x100 for Shift): the arrows, Home, End, Page Up and Down, with Ctrl by words,
// paragraphs and to the story's ends. 0xFFFF for any other key.
[[nodiscard]] std::uint16_t CursorKeyOfVirtualKey(std::uint16_t key, bool ctrl);

// The story position nearest page point `at` in text block `block` (block index `blockIndex`
// of the story): above the text its first position, below it the block's last, else on the
// line the point's y falls in, at the character boundary nearest x.
// *nextLine (when given) tells LocateSelEnd the line found: 1 at a line's start, 0 at its end,
// -1 inside it.
[[nodiscard]] lc::ErrCode PositionAtPoint(StoryStorage* story, std::int32_t blockIndex,
                                          const SEGMENT& block, ShortPoint at,
                                          std::uint32_t* position,
                                          std::int16_t* nextLine = nullptr);

// Whether a press lies on the highlighted text: the event's device point, or page point `p`
// (inclusive rectangles: the first end's line from its caret on, the lines between, the last
// end's line up to its caret). False without a range.
[[nodiscard]] bool IsPointInTextSelection(const LayoutEvent* event);
[[nodiscard]] bool IsPagePointInTextSelection(ShortPoint p);

// One step of a drag at page point `page`: the active end moves to the text of the story's
// block there (nothing outside every block), by whole words or paragraphs after a double or
// triple click, the anchor going to the unit's other end when the drag passes back over it.
void DragTextSelection(ShortPoint page, std::int16_t* state);

// A drag's pointer at device point `at` on or beyond the view's edge scrolls the view toward
// it (AutoScrollPubWindow), the highlight or caret taken off and put back around the scroll.
void ScrollTextDragNearEdge(ShortPoint at, const std::int16_t* state);

// The page rectangle the text selection covers when both its ends lie in one text block of
// the current page (an insertion point one unit wide); false otherwise.
[[nodiscard]] bool GetTextSelRect(ShortRect* out);
// The caret of a text block still to be made (tool state 4): its page point at the top of its
// line and whether the text goes vertically.
[[nodiscard]] bool TextInsertionPoint(ShortPoint* out, bool* vertical);

// Inverts the range between the anchor and the active end (between the active end and `end`
// when given) over the text blocks of the current page; nothing while redraw is deferred.
void HiliteTextSelection(const TextSelEnd* end);
// The same into the current drawing DC (a paint's, clipped to what it paints).
void HiliteTextSelectionInDC(const TextSelEnd* end);

// A text-tool click in the text block of event->pos; `device` 1 when the event's point is in
// device coordinates (then a drag extends the selection while the button is held).
void TrackTextClick(LayoutEvent* event, std::int16_t* state, std::int16_t device);
// The context menu's right-click in the text block of event->pos: the insertion point there
// (state 3), without tracking and without plug-in events; the selection shown before is taken
// off the screen, and the caret started, only while the program is active. A failure shows
// alert 8116 and ends text editing.
void PlaceCaretAtClick(const LayoutEvent* event, std::int16_t* state, std::int16_t device);
// One cursor key (kind 29) in states 3 and 5; codes 19 and above 20 are refused (5507, alert
// 8108). A key of the remap table (CursorKeyOfVirtualKey) is turned into its code first.
void DoTextCursorKey(LayoutEvent* event, std::int16_t* state);
// Edit > Select All while text is edited: the whole story; an empty story leaves an insertion
// point (state 3). kErrNoSelectionStory (alert 8109) without a story.
lc::ErrCode SelectAllText(std::int16_t* state, bool redraw);
