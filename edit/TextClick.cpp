/*
 * Turns mouse presses, drags and cursor keys into a text selection and keeps its highlight on
 * screen. A page point becomes a character position in PositionAtPoint, a key code becomes one in
 * MoveForKey, and LocateSelEnd then gives that position its place on the page. The ends live in
 * the shared TextEdit() state as anchor, active and extAnchor. Highlighting inverts pixels, so a
 * range is taken off by drawing it a second time, and it must come off before the ends it was
 * drawn from change. The story must be open before positions are worked out, and its locks are
 * released once they are.
 */
#include "edit/TextClick.h"

#include "app/framework/Alerts.h"
#include "app/framework/DialogRunner.h"
#include "compose/ComposedRecords.h"
#include "compose/LineImage.h"
#include "compose/LineImageBuild.h"
#include "compose/TextBlockDraw.h"
#include "edit/TextCaret.h"
#include "edit/TextEntry.h"
#include "edit/TextLocate.h"
#include "edit/TextSelection.h"
#include "foundation/DoubleByte.h"
#include "platform/plugmgr/EventDispatch.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "store/PageRecords.h"
#include "text/Paragraphs.h"
#include "text/Story.h"
#include "text/TextCursor.h"
#include "tools/ToolState.h"
#include "view/DrawDC.h"
#include "view/DrawPipeline.h"
#include "view/MouseTracking.h"
#include "view/PubWindow.h"
#include "view/ViewTransform.h"
#include "view/WindowChildren.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The text blocks of the current page that show the selection's story, with their block ids.
std::vector<SEGMENT> StoryBlocksOnPage(std::int32_t storyId)
{
    // The block records are copied out of the page's list, so callers can draw or compose line
    // images while walking the result. A page without an object list gives no blocks.
    std::vector<SEGMENT> blocks;
    const HSTORELIST list = CurrentPub().pageObjects;
    const std::uint32_t count = list ? FSGetListElementCount(list) : 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        SEGMENT seg{};
        // A failed read ends the walk, and the blocks found so far are still answered.
        if (FSReadBytes(list, static_cast<std::int32_t>(i), 1, &seg) != lc::kNoErr)
            break;
        // The kind is tested first because seg.text has meaning only for a text block.
        if ((seg.flags & kSegKindMask) == kSegKindText && seg.text.storyId == storyId)
            blocks.push_back(seg);
    }
    return blocks;
}

// Inverts one rectangle given in page units. A second call with the same rectangle restores the
// pixels, which is how a highlight is removed. Without a current DC, or with an empty or reversed
// rectangle, nothing is drawn.
void InvertPageRect(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom)
{
    const HDC dc = CurrentDrawDC();
    if (dc == 0 || right <= left || bottom <= top)
        return;
    ShortRect page(left, top, right, bottom);
    ShortRect device{};
    PageRectToDevice(&page, &device);
    const RECT r{device.left, device.top, device.right, device.bottom};
    InvertRect(dc, &r);
}

// The rectangles of [low, high) in one block, each handed to `rect` (left, top, right,
// bottom): the part of low's line, the lines between, the part of high's line.
template <typename Rect>
void ForEachRangeRect(const SEGMENT& block, const TextSelEnd& low, const TextSelEnd& high,
                      bool lowIn, bool highIn, Rect rect)
{
    // With low's line at 100 to 112 and high's at 136 to 148, the parts are low.x to the right
    // edge at 100 to 112, the full width at 112 to 136, and the left edge to high.x at 136 to 148.
    // When neither end is in the block, the middle part alone covers the whole block.
    const ShortRect& b = block.bounds;
    if (lowIn) {
        const bool sameLine = highIn && low.top == high.top && low.bottom == high.bottom;
        rect(low.x, low.top, sameLine ? high.x : b.right, low.bottom);
        if (sameLine)
            return;
    }
    // When high's line begins where low's ends there is no middle part.
    if (!(lowIn && highIn && high.top == low.bottom))
        rect(b.left, lowIn ? low.bottom : b.top, b.right, highIn ? high.top : b.bottom);
    if (highIn)
        rect(b.left, high.top, high.x, high.bottom);
}

void HiliteBlockRange(const SEGMENT& block, const TextSelEnd& low, const TextSelEnd& high,
                      bool lowIn, bool highIn)
{
    ForEachRangeRect(block, low, high, lowIn, highIn, &InvertPageRect);
}

// The word around `position` (unit 1) or its paragraph (unit 3): *start and *end.
void UnitBounds(StoryStorage* story, std::uint32_t position, std::int32_t unit,
                std::uint32_t* start, std::uint32_t* end)
{
    // Both bounds start at the position itself, so a paragraph lookup that fails gives an empty
    // range there.
    const auto length = static_cast<std::int32_t>(StoryCharCount(story));
    auto pos = static_cast<std::int32_t>(position);
    std::int32_t s = pos, e = pos;
    if (unit == 3) {
        std::int32_t n = 0;
        if (ExpandToParagraphs(story, &s, &n) == lc::kNoErr)
            e = s + n;
    } else {
        // Walks back to the nearest word boundary. A failing boundary test stops the walk where it
        // stands.
        std::int16_t boundary = 0;
        while (s > 0 && IsWordBoundary(story, s, &boundary) == lc::kNoErr && !boundary)
            --s;
        // The end stops before a space or paragraph mark, which stay outside the word. In "big
        // cat" with position 5 and a boundary at 4, the start goes back to 4 and the end runs on
        // to 7. A position already on a space gets no characters after it.
        while (e < length) {
            std::uint8_t c = 0;
            if (FSReadBytes(story->lists[kSlotChars], e, 1, &c) != lc::kNoErr ||
                c == ' ' || c == kParagraphMark)
                break;
            ++e;
            // The boundary is tested after the step, so a word's first character is taken even
            // though the word starts on a boundary.
            if (IsWordBoundary(story, e, &boundary) == lc::kNoErr && boundary)
                break;
        }
    }
    *start = static_cast<std::uint32_t>(std::max(s, 0));
    *end = static_cast<std::uint32_t>(std::clamp(e, s, length));
}

// The new end becomes the active end: the state follows, the added or removed part inverted.
// A range that started as a word or paragraph keeps it whichever way it grows: when the new
// end passes to the other side of that unit, the anchor changes to the unit's other end.
void ExtendTextSelection(TextSelEnd* next, std::int16_t* state)
{
    // Take a double-clicked word 4 to 7, dragged on to 10: anchor 4, extAnchor 7, active 10. A new
    // end at 2 lies on the anchor's side of 7, so 7 to 10 is inverted off, the anchor becomes 7
    // and the active end 4, and then 2 to 4 is inverted on. The range is now 2 to 7 with the word
    // still inside.
    TextEditState& t = TextEdit();
    const std::uint32_t unitEnd = t.extAnchor.position;
    // After a plain click extAnchor equals the anchor, so neither test can hold and the anchor
    // stays put.
    if ((next->position < unitEnd && t.anchor.position < unitEnd) ||
        (next->position > unitEnd && t.anchor.position > unitEnd)) {
        // This must come before the swap, because the highlight routine compares its argument with
        // the current anchor and inverts from the current active end.
        HiliteTextSelection(&t.extAnchor);   // back to the unit alone
        std::swap(t.anchor, t.extAnchor);
        t.active = t.extAnchor;
    }
    // The comparison uses the anchor as it stands after a possible swap. A new end on it leaves an
    // empty range, which is shown as a caret.
    if (next->position == t.anchor.position) {
        *state = kToolTextCaret;
    } else {
        StopCaret();
        *state = kToolTextRange;
    }
    // Inverts just the stretch between the old active end and the new one, so the active end may
    // be overwritten only afterwards.
    HiliteTextSelection(next);
    t.active = *next;
    if (*state == kToolTextCaret)
        StartCaret();
}

// Dispatches an event that carries no data.
void SendEvent(std::int32_t event)
{
    LCSetupAndDispatchEvent(event, nullptr);
}

// Keeps the window's DC pushed for the length of a scope, and pops it only if the push gave one.
// The order of the members matters: window is initialized first and dc's initializer uses it.
struct WindowDC {
    WindowDC() : window(PubWindow()), dc(window ? PushWindowDC(window) : 0) {}
    ~WindowDC()
    {
        if (dc)
            PopWindowDC(window);
    }
    HWND window;
    HDC dc;
};

// Reads the page object the event points at and accepts it only as a text block. A missing list,
// an index outside it or another kind of object gives kErrPositionOutside, so callers can use
// block.text without a further test.
lc::ErrCode ReadClickedBlock(const LayoutEvent& event, SEGMENT* seg)
{
    const HSTORELIST list = CurrentPub().pageObjects;
    if (list == 0 || event.pos.index < 0 ||
        static_cast<std::uint32_t>(event.pos.index) >= FSGetListElementCount(list))
        return lc::Fail(kErrPositionOutside);
    if (lc::ErrCode err = FSReadBytes(list, event.pos.index, 1, seg); err != lc::kNoErr)
        return err;
    if ((seg->flags & kSegKindMask) != kSegKindText)
        return lc::Fail(kErrPositionOutside);
    return lc::kNoErr;
}

// Turns a page point into a located selection end. The selection's story must be open. *end comes
// in holding an earlier end, and its position is already overwritten if the final step fails, so
// callers pass a copy and store it on success.
lc::ErrCode PlaceAt(const SEGMENT& block, ShortPoint page, TextSelEnd* end)
{
    TextEditState& t = TextEdit();
    const std::int32_t index = FSIndexOfId(t.selStory->lists[kSlotBlocks], block.text.blockEntryId);
    if (index < 0)
        return lc::Fail(kErrPositionOutside);
    std::uint32_t position = 0;
    // One character position can be both the end of a line and the start of the next. This value
    // carries the side that was hit on to LocateSelEnd.
    std::int16_t nextLine = -1;
    if (lc::ErrCode err = PositionAtPoint(t.selStory, index, block, page, &position, &nextLine);
        err != lc::kNoErr)
        return err;
    end->position = position;
    return LocateSelEnd(t.selStory, end, nextLine);
}

// One step of a drag to page point `p` in text block `block`: the active end follows, by whole
// words or paragraphs after a double or triple click.
void DragTo(const SEGMENT& block, ShortPoint p, std::int16_t* state)
{
    // Works on a copy of the active end, so a point that cannot be placed leaves the selection as
    // it was.
    TextEditState& t = TextEdit();
    TextSelEnd next = t.active;
    if (PlaceAt(block, p, &next) != lc::kNoErr)
        return;
    if (t.selUnit != 0) {
        // The direction is taken from the anchor, not from the last mouse position. With the
        // anchor at 4, reaching 10 inside a word 8 to 12 takes the end to 12; coming from an
        // anchor at 20 it goes to 8.
        const bool forward = t.anchor.position < next.position;
        const auto pos = static_cast<std::int32_t>(next.position);
        std::int16_t bound = 0;
        const lc::ErrCode err = t.selUnit == 3 ? IsParagraphStart(t.selStory, pos, &bound)
                                               : IsWordBoundary(t.selStory, pos, &bound);
        // An end already on a boundary is kept, otherwise it would jump over the whole next unit.
        if (err == lc::kNoErr && !bound) {
            std::uint32_t s = 0, e = 0;
            UnitBounds(t.selStory, next.position, t.selUnit, &s, &e);
            next.position = forward ? e : s;
            // The position moved away from the mouse point, so its place on the page has to be
            // found again.
            if (LocateSelEnd(t.selStory, &next) != lc::kNoErr)
                return;
        }
    }
    // Mouse moves within the same character or unit change nothing and draw nothing.
    if (next.position != t.active.position)
        ExtendTextSelection(&next, state);
}

// A click in text block `block`: in the selection's story the range's highlight or the caret
// is taken off (when `hide`), another story's editing ends and that story becomes the
// selection's, opened; *page the click's page point. *entered whether the story is new.
lc::ErrCode EnterClickedStory(const LayoutEvent& event, const SEGMENT& block, std::int16_t* state,
                              std::int16_t device, bool hide, ShortPoint* page, bool* entered)
{
    TextEditState& t = TextEdit();
    *entered = block.text.storyId != t.selStoryId;
    // The old display has to go while the selection ends still describe what is on the screen.
    if (!*entered) {
        if (hide && *state == kToolTextRange)
            HiliteTextSelection(nullptr);
        else if (hide)
            StopCaret();
    } else {
        // Editing is left while selStoryId still names the old story. The new id must then be set
        // before OpenSelectionStory runs, as that takes no argument and works from the state.
        LeaveTextEdit(state);
        t.selStoryId = block.text.storyId;
    }
    if (lc::ErrCode err = OpenSelectionStory(); err != lc::kNoErr)
        return err;
    *page = ShortPoint(event.x, event.y);
    // A nonzero device means the event's coordinates are device units; otherwise they are page
    // units already.
    if (device) {
        const ShortPoint at(event.x, event.y);
        DevicePointToPage(&at, page);
    }
    return lc::kNoErr;
}

// Handles a whole press: places the ends, shows them, follows the mouse while the button is held,
// then loads the typing attributes. A failure is returned with the state partly changed, and
// EndClick deals with that by leaving text editing.
lc::ErrCode Click(LayoutEvent* event, std::int16_t* state, std::int16_t device, bool* entered)
{
    TextEditState& t = TextEdit();
    SEGMENT block{};
    if (lc::ErrCode err = ReadClickedBlock(*event, &block); err != lc::kNoErr)
        return err;
    // This is decided before the story is entered, because entering makes the clicked story the
    // selection's and the comparison would then hold for any block.
    const bool extend = block.text.storyId == t.selStoryId && (event->flags & kLayoutFlagShift) != 0;
    ShortPoint page{};
    if (lc::ErrCode err = EnterClickedStory(*event, block, state, device, true, &page, entered);
        err != lc::kNoErr)
        return err;
    TextSelEnd end = extend ? t.active : t.anchor;
    if (lc::ErrCode err = PlaceAt(block, page, &end); err != lc::kNoErr)
        return err;
    if (extend) {
        // The range from the anchor to the click, highlighted afresh.
        t.active = end;
        t.extAnchor = end;
    } else {
        // The triple flag is looked at first, so it wins when the double flag is set as well. An
        // extending click leaves the unit of the earlier click in force.
        t.selUnit = (event->flags & kLayoutFlagTriple) ? 3 : (event->flags & kLayoutFlagDouble) ? 1 : 0;
        t.anchor = end;
        t.active = end;
        if (t.selUnit != 0) {
            std::uint32_t s = 0, e = 0;
            UnitBounds(t.selStory, end.position, t.selUnit, &s, &e);
            t.anchor.position = s;
            t.active.position = e;
            // The unit's bounds gave positions only; both ends still need their lines and x values
            // before they can be drawn.
            if (lc::ErrCode err = LocateTextSelection(); err != lc::kNoErr)
                return err;
        }
        // Holds the far end of the clicked unit. After a double click on a word 4 to 7 the anchor
        // is 4 and this is 7; after a plain click it equals the anchor.
        t.extAnchor = t.active;
    }
    if (t.active.position != t.anchor.position) {
        *state = kToolTextRange;
        // The earlier highlight has been taken off by now, so inverting the whole range puts the
        // new one on.
        HiliteTextSelection(nullptr);
    } else {
        *state = kToolTextCaret;
        StartCaret();
    }
    // Held and moved: the selection follows the mouse over the story's blocks of the page.
    const PressRecord press{event->x, event->y, event->time};
    if (device && event->part != 7654 && PubWindow() != 0 && TrackClick(press)) {
        ShortPoint at{};
        while (GetDragState(PubWindow(), &at) != 0) {
            // Scrolling comes before the conversion, since it changes which page point lies under
            // the same device point.
            ScrollTextDragNearEdge(at, state);
            ShortPoint p{};
            DevicePointToPage(&at, &p);
            DragTextSelection(p, state);
        }
    }
    std::uint32_t start = 0, length = 0;
    GetTextSelRange(&start, &length, nullptr);
    lc::IgnoreCode(LoadTypeSpecsAt(start, length), "the typing attributes stay as they were");
    // The goal column is measured from the block's left edge. An active end with no block (id -1)
    // gives column 0.
    t.goalX = t.active.blockId == -1 ? 0 : ClampPageUnit(t.active.x - block.bounds.left);
    return lc::kNoErr;
}

// Where a key code moves `from` (codes 1-20); *reset when the extension anchor starts afresh.
lc::ErrCode MoveForKey(std::uint16_t code, const TextSelEnd& from, std::uint32_t* to,
                       bool* keepGoalX, std::int16_t* nextLine)
{
    // Codes without a move of their own leave *to at the starting position and succeed. *nextLine
    // is written only by the moves that go through PositionAtPoint, so the caller can tell from an
    // untouched value that no line was found.
    TextEditState& t = TextEdit();
    StoryStorage* story = t.selStory;
    const std::uint32_t length = StoryCharCount(story);
    const auto pos = static_cast<std::int32_t>(from.position);
    *to = from.position;
    *keepGoalX = false;
    switch (code) {
    case kKeyCharRight:
    case kKeyCharLeft: *to = StepOneChar(story, from.position, code == kKeyCharRight); return lc::kNoErr;
    case kKeySentenceRight:
    case kKeySentenceLeft: {
        std::int32_t next = pos;
        if (lc::ErrCode err = MoveToSentence(story, pos, code == kKeySentenceRight ? 1 : 0, &next);
            err != lc::kNoErr)
            return err;
        *to = static_cast<std::uint32_t>(next);
        return lc::kNoErr;
    }
    case kKeyParaDown:
    case kKeyParaUp: {
        std::int32_t next = pos;
        // Going up, the search starts one character back, so that from a paragraph's start it does
        // not find that same start again.
        if (lc::ErrCode err = FindParaBoundary(story, code == kKeyParaDown ? pos : std::max(pos - 1, 0),
                                               code == kKeyParaDown ? 1 : 0, &next);
            err != lc::kNoErr)
            return err;
        *to = static_cast<std::uint32_t>(next);
        return lc::kNoErr;
    }
    case kKeyStoryEnd: *to = length; return lc::kNoErr;
    case kKeyStoryStart: *to = 0; return lc::kNoErr;
    case kKeyBlockStart:
    case kKeyBlockEnd: {
        // The characters of the blocks before the end's block, and of that block.
        const HSTORELIST blocks = story->lists[kSlotBlocks];
        const auto count = static_cast<std::uint32_t>(FSGetListElementCount(blocks));
        std::uint32_t start = 0;
        BlockEntry entry{};
        // The loop runs up to and including the end's own block, so entry is left holding that
        // block while start sums those before it. With blocks of 300, 200 and 400 characters and
        // index 1, the start is 300 and the end 500.
        for (std::uint32_t i = 0; i <= from.blockIndex && i < count; ++i) {
            if (lc::ErrCode err = FSReadBytes(blocks, static_cast<std::int32_t>(i), 1, &entry);
                err != lc::kNoErr)
                return err;
            if (i < from.blockIndex)
                start += entry.charCount;
        }
        *to = std::min(code == kKeyBlockStart ? start : start + entry.charCount, length);
        return lc::kNoErr;
    }
    case kKeyWordRight:
    case kKeyWordLeft: {
        std::uint32_t s = 0, e = 0;
        // Looking one character ahead or back gets a position on a word's edge out of that word.
        // In "big cat" a move right from 0 looks at 1 and gives 3, and from 3 it looks at 4 and
        // gives 7. On a run of spaces the word is empty, and the lower limit of one character
        // still moves the position on.
        const std::uint32_t at = code == kKeyWordRight ? std::min(from.position + 1, length)
                                                       : (from.position > 0 ? from.position - 1 : 0);
        UnitBounds(story, at, 1, &s, &e);
        *to = code == kKeyWordRight ? std::max(e, std::min(from.position + 1, length)) : s;
        return lc::kNoErr;
    }
    default: break;
    }
    // Line moves: a point on the line above or below (or at its ends) in the end's block.
    if (from.blockId == -1)
        return lc::kNoErr;
    for (const SEGMENT& b : StoryBlocksOnPage(t.selStoryId)) {
        if (b.text.blockEntryId != from.blockId)
            continue;
        // Starts at the goal column and the line's top. For a line at 100 to 112, up looks at 99
        // and down at 113, just past its edges, while line start and end look at 101 to stay on
        // it.
        ShortPoint p(ClampPageUnit(b.bounds.left + t.goalX), from.top);
        switch (code) {
        case kKeyLineUp: p.v = ClampPageUnit(from.top - 1); *keepGoalX = true; break;
        case kKeyLineDown: p.v = ClampPageUnit(from.bottom + 1); *keepGoalX = true; break;
        case kKeyLineEnd: p.h = ClampPageUnit(b.bounds.right - 1); p.v = ClampPageUnit(from.top + 1); break;
        case kKeyLineStart: p.h = ClampPageUnit(b.bounds.left + 1); p.v = ClampPageUnit(from.top + 1); break;
        case kKeyScreenUp:
        case kKeyScreenDown: {
            // Two thirds of the view's height up or down, at the goal column.
            ShortRect view{};
            GetPubViewRect(&view);
            // The view is measured in device units and the lines in page units. A view 600 high
            // gives 400 device units, which are then converted.
            const std::int32_t h = DeviceToPageDistY(
                ClampPageUnit((std::max(view.bottom - view.top, 0) * 2) / 3));
            p.v = code == kKeyScreenDown ? ClampPageUnit(from.bottom + h)
                                         : ClampPageUnit(from.top - h + 1);
            *keepGoalX = true;
            break;
        }
        default: return lc::kNoErr;
        }
        if (code == kKeyLineUp && p.v < b.bounds.top) {
            // Up from the first line: its start, the goal forgotten.
            p.h = b.bounds.left;
            t.goalX = 0;
            *keepGoalX = false;
        }
        // The search stays in this block: a point above it gives the block's start and one below
        // its last line gives the block's end.
        const std::int32_t index = static_cast<std::int32_t>(from.blockIndex);
        return PositionAtPoint(story, index, b, p, to, nextLine);
    }
    return lc::kNoErr;
}

}  // namespace

// The low byte is the virtual key and bit 0x100 is shift, which is ignored here and read by
// DoTextCursorKey. So 0x125 is the left arrow with shift and gives kKeyCharLeft, or kKeyWordLeft
// with control. 0xFFFF means the key moves no cursor.
std::uint16_t CursorKeyOfVirtualKey(std::uint16_t key, bool ctrl)
{
    struct Entry {
        std::uint8_t vk;
        std::uint16_t plain, withCtrl;
    };
    static constexpr Entry kKeys[] = {
        {0x27, kKeyCharRight, kKeyWordRight}, {0x25, kKeyCharLeft, kKeyWordLeft},
        {0x26, kKeyLineUp, kKeyParaUp},       {0x28, kKeyLineDown, kKeyParaDown},
        {0x23, kKeyLineEnd, kKeyStoryEnd},    {0x24, kKeyLineStart, kKeyStoryStart},
        {0x21, kKeyScreenUp, kKeyScreenUp},   {0x22, kKeyScreenDown, kKeyScreenDown},
    };
    if (key > 0x1FF)
        return 0xFFFF;
    for (const Entry& e : kKeys)
        if ((key & 0xFF) == e.vk)
            return ctrl ? e.withCtrl : e.plain;
    return 0xFFFF;
}

// Narrows down in three steps: the line by its height, the piece of the line by its x range, then
// the character edge nearest to the point. *nextLine is 1 when the answer starts its piece, 0 when
// it ends it and -1 in between. The locks taken for the cursor may still be held on a failure, and
// the callers here release them.
lc::ErrCode PositionAtPoint(StoryStorage* story, std::int32_t blockIndex, const SEGMENT& block,
                            ShortPoint at, std::uint32_t* position, std::int16_t* nextLine)
{
    if (story == nullptr || position == nullptr)
        return lc::Fail(lc::kErrRefused);
    // A caller that does not want the side gets this local one, so the code below can write
    // through the pointer without testing it.
    std::int16_t side = -1;
    if (nextLine == nullptr)
        nextLine = &side;
    *nextLine = -1;
    TextCursor cursor{};
    if (lc::ErrCode err = InitTextCursor(story, &cursor, blockIndex); err != lc::kNoErr)
        return err;
    const ShortRect& b = block.bounds;
    *position = static_cast<std::uint32_t>(cursor.blockStart);
    *nextLine = 1;
    // A point above the block, or a block without characters, answers the block's start.
    if (at.v < b.top || cursor.blockChars == 0)
        return lc::kNoErr;
    LineRun* run = nullptr;
    if (lc::ErrCode err = LoadCursorRun(&cursor, &run); err != lc::kNoErr)
        return err;
    // The line whose bottom lies below the point.
    while (run != nullptr && at.v >= b.top + cursor.lineY + cursor.lineHeight) {
        const std::int32_t lineStart = cursor.lineStart;
        // Pieces of one line share lineStart, so all of them are stepped over together.
        while (run != nullptr && cursor.lineStart == lineStart) {
            if (lc::ErrCode err = StepCursorRun(&cursor, &run, 0); err != lc::kNoErr)
                return err;
            // Runs go on into the next block of the story; leaving this block counts as having no
            // more lines.
            if (cursor.block != blockIndex)
                run = nullptr;
            // A run without characters does not move lineStart on. If it is not a continuation it
            // is a new line all the same, and its height must be tested on its own.
            if (run != nullptr && cursor.lineStart == lineStart && cursor.runLength == 0 &&
                !LineRunContinues(*run))
                break;
        }
    }
    if (run == nullptr) {
        *position = static_cast<std::uint32_t>(cursor.blockStart + cursor.blockChars);
        *nextLine = 0;
        ReleaseStoryLocks(story);
        return lc::kNoErr;
    }
    // The run is copied because the locks on the story are released before its values are used.
    LineRecord line{};
    std::memcpy(&line, run, sizeof line);
    // A line broken around a wrap object has several pieces: the first that does not end
    // left of x (the last when x lies beyond them all).
    while (at.h >= b.left + line.x + line.width) {
        // Steps a copy, so that when the next piece is in another line or block, or is empty, the
        // cursor still stands on the last usable piece.
        TextCursor next = cursor;
        LineRun* nextRun = run;
        if (lc::ErrCode err = StepCursorRun(&next, &nextRun, 0); err != lc::kNoErr)
            return err;
        if (nextRun == nullptr || next.block != blockIndex || next.lineStart != cursor.lineStart)
            break;
        LineRecord piece{};
        std::memcpy(&piece, nextRun, sizeof piece);
        if (piece.charCount == 0)
            break;
        cursor = next;
        run = nextRun;
        line = piece;
    }
    StoryBlockRecord record{};
    ReleaseStoryLocks(story);
    if (lc::ErrCode err = FSReadBytes(story->lists[kSlotBlocks], blockIndex, 1, &record);
        err != lc::kNoErr)
        return err;
    const std::int32_t left = b.left + line.x;
    std::int32_t offset = 0;
    // A point left of the piece keeps offset 0, and so does one in a piece whose line image cannot
    // be had.
    if (at.h > left && line.charCount > 0) {
        const ShortRect rect = LinePieceRect(b, cursor, line);
        const HGLOBAL image = BuildLineImage(story, line, cursor.runStart, rect, record);
        if (LineImageHeader* h = image ? LockLineImage(image) : nullptr) {
            // In double-byte text a character can take two positions, so the image is searched by
            // character and the result turned back into an offset by OffsetOfChar.
            const std::int32_t chars = CharsInText(story, cursor.runStart, line.charCount);
            const std::int32_t target = PageToDeviceDistX(ClampPageUnit(std::min<std::int32_t>(at.h, b.right) - left));
            std::int32_t best = 0, bestGap = 0x7FFFFFFF;
            // There is one more edge than there are characters, hence the inclusive end. With
            // edges at 0, 8, 15 and 24 and a target of 13 the gaps are 13, 5, 2 and 11, so edge 2
            // is taken. On a tie the earlier edge stays.
            for (std::int32_t c = 0; c <= chars; ++c) {
                const std::int32_t gap = std::abs(ImageXOfChar(h, c) - target);
                if (gap < bestGap) {
                    best = c;
                    bestGap = gap;
                }
            }
            UnlockLineImage(image);
            // Under this flag the image belongs to the caller of BuildLineImage and is freed here,
            // after it is unlocked.
            if ((story->flags & kStoryPrivateLineImages) != 0)
                FreeLineImage(image);
            offset = OffsetOfChar(story, cursor.runStart, line.charCount, best);
        }
        // The caret never follows a line's closing paragraph mark.
        std::uint8_t last = 0;
        // A line of three letters and its mark has charCount 4; a click far to the right finds
        // offset 4, which becomes 3.
        if (offset == line.charCount &&
            FSReadBytes(story->lists[kSlotChars], cursor.runStart + line.charCount - 1, 1, &last) ==
                lc::kNoErr &&
            last == kParagraphMark)
            --offset;
    }
    *position = static_cast<std::uint32_t>(cursor.runStart + offset);
    *nextLine = offset == 0 ? 1 : (offset >= line.charCount ? 0 : -1);
    return lc::kNoErr;
}

void ScrollTextDragNearEdge(ShortPoint at, const std::int16_t* state)
{
    ShortRect view{};
    GetPubViewRect(&view);
    // Points on the view's outermost units already count as being at the edge, so the mouse need
    // not leave the view for it to scroll.
    if (at.v > view.top && at.v < view.bottom - 1 && at.h > view.left && at.h < view.right - 1)
        return;
    // The scroll moves what is drawn and draws the uncovered part afresh, without the
    // highlight: the highlight goes before it and comes back whole after it.
    const bool range = state != nullptr && *state == kToolTextRange;
    if (range)
        HiliteTextSelection(nullptr);
    else
        StopCaret();
    static_cast<void>(AutoScrollPubWindow(at, nullptr, nullptr, nullptr, nullptr));
    // The whole range is inverted again at its new place on the screen, using the mapping that
    // holds after the scroll.
    if (range)
        HiliteTextSelection(nullptr);
    else if (state != nullptr && *state == kToolTextCaret)
        StartCaret();
}

// Draws into the publication window. With null it toggles the whole selection, otherwise the
// stretch from the active end to *end. While redrawing is deferred it does nothing.
void HiliteTextSelection(const TextSelEnd* end)
{
    if ((RedrawFlags() & kRedrawDeferring) != 0)
        return;
    // The pushed DC has to outlive the next call, because InvertPageRect draws into whatever DC is
    // current.
    WindowDC scope;
    HiliteTextSelectionInDC(end);
}

void HiliteTextSelectionInDC(const TextSelEnd* end)
{
    const TextEditState& t = TextEdit();
    TextSelEnd a = t.anchor, b = t.active;
    // An end lying on the anchor is handled like null: the range shrinks to nothing, and that
    // means inverting all of it.
    if (end != nullptr && end->position != t.anchor.position) {
        a = t.active;
        b = *end;
    }
    if (a.position == b.position)
        return;
    const TextSelEnd& low = a.position < b.position ? a : b;
    const TextSelEnd& high = a.position < b.position ? b : a;
    const bool spans = low.blockIndex < high.blockIndex;
    for (const SEGMENT& block : StoryBlocksOnPage(t.selStoryId)) {
        const bool lowIn = low.blockId == block.text.blockEntryId;
        const bool highIn = high.blockId == block.text.blockEntryId;
        if (lowIn || highIn) {
            HiliteBlockRange(block, low, high, lowIn, highIn);
        } else if (spans && t.selStory != nullptr) {
            const std::int32_t index =
                FSIndexOfId(t.selStory->lists[kSlotBlocks], block.text.blockEntryId);
            // With the ends in blocks 1 and 4, blocks 2 and 3 are inverted whole where they show
            // on this page. A block not found in the story has index -1 and fails the first test.
            if (index >= static_cast<std::int32_t>(low.blockIndex) &&
                index <= static_cast<std::int32_t>(high.blockIndex))
                HiliteBlockRange(block, low, high, false, false);
        }
    }
}

// Gives the bounding rectangle of a selection that lies within one block. It answers false without
// a selection story, when the ends are in different blocks, or when the block is not on the
// current page.
bool GetTextSelRect(ShortRect* out)
{
    const TextEditState& t = TextEdit();
    if (out == nullptr || t.selStoryId == -1 || t.anchor.blockIndex != t.active.blockIndex)
        return false;
    const bool activeLower = t.active.position < t.anchor.position;
    const TextSelEnd& low = activeLower ? t.active : t.anchor;
    const TextSelEnd& high = activeLower ? t.anchor : t.active;
    for (const SEGMENT& block : StoryBlocksOnPage(t.selStoryId)) {
        const bool lowIn = low.blockId == block.text.blockEntryId;
        const bool highIn = high.blockId == block.text.blockEntryId;
        if (!lowIn && !highIn)
            continue;
        // An insertion point is one unit wide.
        TextSelEnd last = high;
        // Without this widening the single part would have no width and the union would come out
        // empty.
        if (low.position == high.position)
            last.x = ClampPageUnit(last.x + 1);
        ShortRect united{};
        united.SetEmpty();
        // Uses the same parts as the highlight. A range over several lines therefore gives a
        // rectangle as wide as the block.
        ForEachRangeRect(block, low, last, lowIn, highIn,
                         [&](std::int16_t l, std::int16_t tp, std::int16_t r, std::int16_t b) {
                             united += ShortRect(l, tp, r, b);
                         });
        if (united.Empty())
            return false;
        *out = united;
        return true;
    }
    return false;
}

// Reports the anchor's x and top as they stand. There is no test for a current selection, so the
// caller has to know that there is one.
bool TextInsertionPoint(ShortPoint* out, bool* vertical)
{
    const TextEditState& t = TextEdit();
    if (out == nullptr)
        return false;
    *out = ShortPoint(t.anchor.x, t.anchor.top);
    if (vertical != nullptr)
        *vertical = t.verticalText;
    return true;
}

namespace {

// The context menu's right-click: the insertion point at the point, all three ends on it.
lc::ErrCode PlaceCaret(const LayoutEvent& event, std::int16_t* state, std::int16_t device)
{
    TextEditState& t = TextEdit();
    SEGMENT block{};
    if (lc::ErrCode err = ReadClickedBlock(event, &block); err != lc::kNoErr)
        return err;
    // What stands selected is taken off the screen only where it shows.
    const bool active = IsAppActive();
    ShortPoint page{};
    bool entered = false;
    if (lc::ErrCode err = EnterClickedStory(event, block, state, device, active, &page, &entered);
        err != lc::kNoErr)
        return err;
    TextSelEnd end = t.anchor;
    if (lc::ErrCode err = PlaceAt(block, page, &end); err != lc::kNoErr)
        return err;
    // A unit left from an earlier double click would make later drags snap to words or paragraphs.
    t.selUnit = 0;
    t.anchor = end;
    t.active = end;
    t.extAnchor = end;
    t.goalX = end.blockId == -1 ? 0 : ClampPageUnit(end.x - block.bounds.left);
    *state = kToolTextCaret;
    if (active)
        StartCaret();
    lc::IgnoreCode(LoadTypeSpecsAt(end.position, 0), "the typing attributes stay as they were");
    return lc::kNoErr;
}

}  // namespace

namespace {

// After a click's work: the caches and locks let go; a failure shows alert `alert` and ends
// text editing. Whether the click succeeded.
bool EndClick(lc::ErrCode err, std::int16_t alert, std::int16_t* state)
{
    // Runs after success and failure alike, since locks can still be held on either path. The
    // story may be null when opening it failed.
    ResetDbcsCache();
    if (TextEdit().selStory != nullptr)
        ReleaseStoryLocks(TextEdit().selStory);
    if (err == lc::kNoErr)
        return true;
    ErrorAlert(0, alert, static_cast<std::int16_t>(err));
    LeaveTextEdit(state);
    return false;
}

}  // namespace

void PlaceCaretAtClick(const LayoutEvent* event, std::int16_t* state, std::int16_t device)
{
    if (event == nullptr || state == nullptr)
        return;
    static_cast<void>(EndClick(PlaceCaret(*event, state, device), kPlaceCaretAlert, state));
}

// Runs a click to its end and then announces it. For a newly entered story the start of editing is
// sent before the placed selection; after a failure neither is sent.
void TrackTextClick(LayoutEvent* event, std::int16_t* state, std::int16_t device)
{
    if (event == nullptr || state == nullptr)
        return;
    bool entered = false;
    if (!EndClick(Click(event, state, device, &entered), kClickAlert, state))
        return;
    if (entered)
        SendEvent(kEventTextEditStarted);
    SendEvent(kEventTextSelPlaced);
}

void DoTextCursorKey(LayoutEvent* event, std::int16_t* state)
{
    TextEditState& t = TextEdit();
    std::uint16_t code = event ? event->part : 0;
    // Codes above kKeyNothing are taken as virtual keys. One that cannot be mapped keeps its value
    // and is refused by the range test below.
    if (code > kKeyNothing) {
        const std::uint16_t mapped = CursorKeyOfVirtualKey(code, (GetKeyState(VK_CONTROL) & 0x8000) != 0);
        if (mapped != 0xFFFF) {
            if ((code & 0x100) != 0)
                event->flags = static_cast<std::uint16_t>(event->flags | kLayoutFlagShift);
            code = mapped;
            // The event now holds the cursor code and the shift flag, so handling it again would
            // not map it a second time.
            event->part = mapped;
        }
    }
    if (event == nullptr || state == nullptr || event->kind != kLayoutEventCursorKey ||
        t.selStoryId == -1 || code == 19 || code > kKeyNothing) {
        ErrorAlert(0, kCursorKeyAlert, kErrPositionOutside);
        return;
    }
    // Moves nothing, but still tells the listeners where the selection stands.
    if (code == kKeyNothing) {
        SendEvent(kEventTextSelPlaced);
        return;
    }
    if (lc::ErrCode err = OpenSelectionStory(); err != lc::kNoErr) {
        ErrorAlert(0, kCursorKeyAlert, static_cast<std::int16_t>(err));
        return;
    }
    // The turned key is kept apart from the event's code, which stays as it came.
    std::uint16_t key = code;
    if ((t.selStory->flags & kStoryDrawVertical) != 0) {
        // Vertical text: the arrows turn a quarter.
        static constexpr std::uint16_t kVertical[5] = {0, 3, 4, 2, 1};
        // Key 1 acts as 3, 2 as 4, 3 as 2 and 4 as 1. Entry 0 is a filler for the index, and the
        // other codes are not turned.
        if (key >= 1 && key <= 4)
            key = kVertical[key];
    }
    const bool shift = (event->flags & kLayoutFlagShift) != 0;
    const bool forward = key == kKeyCharRight || key == kKeyLineDown || key == kKeyWordRight ||
                         key == kKeyParaDown || key == kKeyLineEnd || key == kKeySentenceRight ||
                         key == kKeyScreenDown || key == kKeyStoryEnd || key == kKeyBlockEnd;
    const bool low = t.active.position < t.anchor.position;
    // Without shift the move starts from the end that lies in its direction, whichever of the two
    // is active. From a range 4 to 7 in single-byte text, a character right goes to 8 and a
    // character left to 3. With shift it is the active end that moves.
    TextSelEnd from = shift ? t.active : ((forward != low) ? t.active : t.anchor);
    if (!shift)
        StopCaret();
    std::uint32_t to = from.position;
    bool keepGoalX = false;
    // Moves through the text: a boundary reached going back, or before the anchor of a range,
    // shows at the start of the next line; line, screen and block moves keep the line found.
    constexpr std::int16_t kNotFound = -3;
    std::int16_t nextLine = kNotFound;
    lc::ErrCode err = lc::kNoErr;
    if (key == kKeyToPosition) {
        // The position just after the last character is allowed.
        if (event->textPos < 0 || static_cast<std::uint32_t>(event->textPos) > StoryCharCount(t.selStory))
            err = lc::Fail(kErrPositionOutside);
        else
            to = static_cast<std::uint32_t>(event->textPos);
    } else {
        err = MoveForKey(key, from, &to, &keepGoalX, &nextLine);
    }
    if (nextLine == kNotFound) {
        // When extending, an end after the anchor is shown at its line's end rather than at the
        // start of the next line, and an end before the anchor at the line start.
        if (shift && to != t.anchor.position)
            nextLine = to < t.anchor.position ? 1 : 0;
        else
            nextLine = forward ? -1 : 1;
    }
    TextSelEnd next = from;
    next.position = to;
    if (err == lc::kNoErr)
        err = LocateSelEnd(t.selStory, &next, nextLine);
    ReleaseStoryLocks(t.selStory);
    ResetDbcsCache();
    if (err != lc::kNoErr) {
        ErrorAlert(0, kCursorKeyAlert, static_cast<std::int16_t>(err));
        return;
    }
    // Line and screen moves keep the old column, so going through a short line and on to a longer
    // one comes back to it. Other moves set the column from where they arrived.
    if (!keepGoalX && next.blockId != -1)
        for (const SEGMENT& b : StoryBlocksOnPage(t.selStoryId))
            if (b.text.blockEntryId == next.blockId)
                t.goalX = ClampPageUnit(next.x - b.bounds.left);
    if (shift) {
        if (next.position != t.active.position)
            ExtendTextSelection(&next, state);
    } else {
        // The highlight is worked out from the anchor and the active end, so it is removed before
        // they are overwritten.
        if (*state == kToolTextRange)
            HiliteTextSelection(nullptr);
        t.anchor = t.active = t.extAnchor = next;
        t.selUnit = 0;
        *state = kToolTextCaret;
        StartCaret();
    }
    std::uint32_t start = 0, length = 0;
    GetTextSelRange(&start, &length, nullptr);
    lc::IgnoreCode(LoadTypeSpecsAt(start, length), "the typing attributes stay as they were");
    SendEvent(kEventTextSelPlaced);
}

// The state pointer may be null only when there is no selection story. With redraw false the old
// display is taken off and the new one is left to the caller. A failure shows an alert and sends
// the placed event; success sends no event from here.
lc::ErrCode SelectAllText(std::int16_t* state, bool redraw)
{
    TextEditState& t = TextEdit();
    lc::ErrCode err = lc::kNoErr;
    if (t.selStoryId == -1) {
        if (state)
            *state = kToolTextIdle;
        err = lc::Fail(kErrNoSelectionStory);
    } else {
        err = OpenSelectionStory();
    }
    if (err == lc::kNoErr) {
        if (*state == kToolTextCaret)
            StopCaret();
        else if (*state == kToolTextRange)
            HiliteTextSelection(nullptr);
        const std::uint32_t length = StoryCharCount(t.selStory);
        t.anchor.position = 0;
        t.anchor.blockIndex = 0;
        // Set while the anchor is at 0, so the extension anchor equals it and later extending has
        // no unit to keep.
        t.extAnchor = t.anchor;
        t.selUnit = 0;
        t.active.position = length;
        // The last block's index, or 0 for an empty list; the count is made signed so that taking
        // one from zero cannot wrap around.
        t.active.blockIndex = static_cast<std::uint32_t>(
            std::max<std::int32_t>(static_cast<std::int32_t>(FSGetListElementCount(t.selStory->lists[kSlotBlocks])) - 1, 0));
        *state = length == 0 ? kToolTextCaret : kToolTextRange;
        // Fills in the places on the page for the positions just set, which the drawing below
        // needs.
        err = LocateTextSelection();
        ReleaseStoryLocks(t.selStory);
        if (err == lc::kNoErr && redraw) {
            if (*state == kToolTextRange)
                HiliteTextSelection(nullptr);
            else
                StartCaret();
        }
        if (err == lc::kNoErr)
            lc::IgnoreCode(LoadTypeSpecsAt(0, length), "the typing attributes stay as they were");
    }
    if (err != lc::kNoErr) {
        ErrorAlert(0, kSelectAllAlert, static_cast<std::int16_t>(err));
        SendEvent(kEventTextSelPlaced);
    }
    return err;
}

// Follows the mouse over the blocks of the selection's story on this page. Over empty page or
// another story's block the selection keeps its last end.
void DragTextSelection(ShortPoint page, std::int16_t* state)
{
    TextEditState& t = TextEdit();
    if (state == nullptr || t.selStory == nullptr)
        return;
    for (const SEGMENT& b : StoryBlocksOnPage(t.selStoryId)) {
        if (page.h < b.bounds.left || page.h > b.bounds.right || page.v < b.bounds.top ||
            page.v > b.bounds.bottom)
            continue;
        DragTo(b, page, state);
        return;
    }
}

bool IsPagePointInTextSelection(ShortPoint p)
{
    const TextEditState& t = TextEdit();
    // A bare insertion point contains no points.
    if (t.selStoryId == -1 || t.anchor.position == t.active.position)
        return false;
    const TextSelEnd& first = t.anchor.position < t.active.position ? t.anchor : t.active;
    const TextSelEnd& last = t.anchor.position < t.active.position ? t.active : t.anchor;
    // All four edges count as inside.
    auto inside = [&](std::int32_t left, std::int32_t top, std::int32_t right,
                      std::int32_t bottom) {
        return p.h >= left && p.h <= right && p.v >= top && p.v <= bottom;
    };
    const bool oneLine = first.blockId == last.blockId && first.top == last.top;
    for (const SEGMENT& b : StoryBlocksOnPage(t.selStoryId)) {
        const std::int32_t id = b.text.blockEntryId;
        const bool hasFirst = id == first.blockId;
        const bool hasLast = id == last.blockId;
        std::int32_t index = -1;
        // The index is needed only for a block holding neither end, to tell whether it lies
        // strictly between those that do.
        if (!hasFirst && !hasLast && t.selStory != nullptr)
            index = FSIndexOfId(t.selStory->lists[kSlotBlocks], id);
        const bool between = index > static_cast<std::int32_t>(first.blockIndex) &&
                             index < static_cast<std::int32_t>(last.blockIndex);
        if (!hasFirst && !hasLast && !between)
            continue;
        const ShortRect& r = b.bounds;
        if (hasFirst &&
            inside(first.x, first.top, oneLine ? last.x : r.right, first.bottom))
            return true;
        if (oneLine)
            continue;
        const std::int32_t top = hasFirst ? first.bottom : r.top;
        const std::int32_t bottom = hasLast ? last.top : r.bottom;
        // For lines at 100 to 112 and 112 to 124 the band between them is 112 to 112. As edges
        // count as inside, it would accept a point at 112 across the whole width, so it is left
        // out.
        if (!(hasFirst && hasLast && first.bottom == last.top) &&
            inside(r.left, top, r.right, bottom))
            return true;
        if (hasLast && inside(r.left, last.top, last.x, last.bottom))
            return true;
    }
    return false;
}

// Takes the event's coordinates as device units, and a null event is outside the selection.
bool IsPointInTextSelection(const LayoutEvent* event)
{
    if (event == nullptr)
        return false;
    const ShortPoint at(event->x, event->y);
    ShortPoint page{};
    DevicePointToPage(&at, &page);
    return IsPagePointInTextSelection(page);
}
