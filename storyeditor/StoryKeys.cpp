/*
 * Turns keystrokes in a story window into edits and caret moves. Typed characters are gathered
 * from the message queue into a burst, have their quotes converted, and go to the shared edit
 * command set, which continues a pending typing command or starts a new one; deletions take the
 * same route with a direction in place of text. The text or direction has to be set before Submit.
 * Caret moves work out a target offset from the story bytes or the line layout, then set the
 * selection, scroll and redraw.
 */
#include "storyeditor/StoryKeys.h"

#include "storyeditor/StoryEditCommands.h"
#include "storyeditor/StoryTextLayout.h"
#include "storyeditor/StoryWindow.h"

#include "edit/TextLocate.h"
#include "edit/TextTyping.h"
#include "foundation/CharClasses.h"
#include "foundation/DoubleByte.h"
#include "platform/plugmgr/EventDispatch.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/Window.h"
#include "store/PageRecords.h"
#include "text/Paragraphs.h"
#include "text/StoryObject.h"
#include "text/StoryTextBuffer.h"
#include "text/TextRange.h"
#include "text/TextScanners.h"
#include "text/TextSpecs.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint16_t kPrefTypographerQuotes = 0x0800;
constexpr std::size_t kParaLanguageByte = 5;
// Plug-in events around the keyboard's edits.
constexpr std::int32_t kEventStoryTyped = 131;
constexpr std::int32_t kEventStoryDeleted = 132;
constexpr std::int32_t kEventStoryBeforeDelete = 133;

// The code-page kind of the font at the selection start and the paragraph's language there.
void FontKindAt(TextSelection* selection, std::int16_t* kind, std::uint8_t* language)
{
    // Either read may fail on its own; its result then falls back to 0 and the other is still
    // used.
    lc::TypeSpec type{};
    *kind = selection->GetRangeSpec(kSpecType, reinterpret_cast<std::uint8_t*>(&type)) == lc::kNoErr
                ? lc::GetFontCodePage(type.font)
                : 0;
    std::uint8_t para[sizeof(lc::ParaSpec)] = {};
    *language = selection->GetRangeSpec(kSpecPara, para) == lc::kNoErr ? para[kParaLanguageByte] : 0;
}

// The byte kind at `offset` of the window's story.
std::int16_t ByteKind(Story* story, std::uint32_t offset)
{
    StoryStorage* storage = story ? story->Storage() : nullptr;
    return storage ? GetDbcsByteKind(storage, static_cast<std::int32_t>(offset)) : lc::kByteSingle;
}

// A character of the window's queue that may join the burst, taken from the queue; 0 when none.
std::uint8_t NextWaitingChar(HWND window, bool specialChars)
{
    MSG msg{};
    if (!PeekMessageA(&msg, window, WM_CHAR, WM_CHAR, PM_NOREMOVE))
        return 0;
    const auto c = static_cast<std::uint8_t>(msg.wParam);
    // Backspace needs its own test because AcceptBatchChar lets 8 through. It stays in the queue,
    // to be handled after the burst that precedes it.
    if (c == 8 || !AcceptBatchChar(c, specialChars))
        return 0;
    PeekMessageA(&msg, window, WM_CHAR, WM_CHAR, PM_REMOVE);
    return c;
}

// A waiting Backspace (or Delete key) taken from the queue.
bool NextWaitingDelete(HWND window, bool forward)
{
    MSG msg{};
    // The Delete key produces no WM_CHAR and is looked for as a key-down, while Backspace arrives
    // as character 8. If the first waiting message of that type is something else, it is left in
    // the queue and the run of presses ends.
    if (forward) {
        if (!PeekMessageA(&msg, window, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE) || msg.wParam != VK_DELETE)
            return false;
        PeekMessageA(&msg, window, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE);
        return true;
    }
    if (!PeekMessageA(&msg, window, WM_CHAR, WM_CHAR, PM_NOREMOVE) || msg.wParam != 8)
        return false;
    PeekMessageA(&msg, window, WM_CHAR, WM_CHAR, PM_REMOVE);
    return true;
}

// The active end shown: from below when it lies after the view, else from above.
void ShowActiveEnd(StoryEditorWindow* window, bool fromBelow)
{
    StoryTextLayout* layout = window->Layout();
    if (!layout)
        return;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    StorySelectionOffsets(window->Selection(), &start, &end);
    const std::uint32_t at = fromBelow ? end : start;
    // A failed scroll is tolerated, and the scroll bar is still brought up to date below.
    if (!layout->IsOffsetShown(at, true))
        lc::IgnoreCode(fromBelow ? layout->ScrollDownToShow(at) : layout->ScrollUpToShow(at),
                       "the view stays where it was");
    window->UpdateScrollBar();
}

void Refresh(StoryEditorWindow* window)
{
    InvalidateRect(window->Handle(), nullptr, TRUE);
}

// The offset of the previous (next) word start from `at`.
std::uint32_t WordBoundary(Story* story, std::uint32_t at, bool right)
{
    StoryCharReader reader(story->TextBuffer());
    const std::uint32_t length = story->Length();
    // Bytes from 0x80 up count as part of a word whatever their class, which keeps accented
    // letters and double-byte lead bytes inside words.
    const auto inWord = [&](std::uint32_t i) {
        const std::uint8_t c = reader.Byte(i);
        return c >= 0x80 || (TextCharClass(c) & kCharClassLetter) != 0 || (c >= '0' && c <= '9');
    };
    // Right leaves the current word, then skips the gap; left does the reverse. In "one, two",
    // right from 0 passes 3 and stops at 5, and left from 5 goes back over the gap to 3 and on to
    // 0.
    if (right) {
        while (at < length && inWord(at))
            ++at;
        while (at < length && !inWord(at))
            ++at;
        return at;
    }
    while (at > 0 && !inWord(at - 1))
        --at;
    while (at > 0 && inWord(at - 1))
        --at;
    return at;
}

std::uint32_t ParaBoundary(Story* story, std::uint32_t at, bool right)
{
    StoryCharReader reader(story->TextBuffer());
    const std::uint32_t length = story->Length();
    if (right) {
        while (at < length && reader.Byte(at) != '\r')
            ++at;
        return at < length ? at + 1 : at;
    }
    // Stepping back first gets a caret already at a paragraph start past the preceding mark. In
    // "ab\rcd", left from 3 goes to 0, while left from 4 stops at 3.
    if (at > 0)
        --at;
    while (at > 0 && reader.Byte(at - 1) != '\r')
        --at;
    return at;
}

// Moves the caret (or the active end when extending) to `to`.
void MoveTo(StoryEditorWindow* window, std::uint32_t to, bool extend)
{
    TextSelection* selection = window->Selection();
    TextPos pos{};
    // The new position starts as a copy of the selection's start, so it belongs to the same story
    // before its offset is changed. It is released below once the selection has been moved with
    // it.
    CopyTextPosBias(&pos, selection->Start(), 1);
    SetTextPosOffset(&pos, to);
    if (extend)
        selection->ExtendTo(&pos);
    else
        selection->CollapseTo(&pos);
    ReleaseTextPos(&pos);
    selection->SetRangeAnchor(0);
}

// The offset one line up (down) from `at`, nearest its x; the story start (end) past the
// first (last) line.
std::uint32_t LineStep(StoryEditorWindow* window, std::uint32_t at, bool down)
{
    StoryTextLayout* layout = window->Layout();
    Story* story = layout ? layout->LayoutStory() : nullptr;
    if (!story)
        return at;
    std::int16_t line = layout->LineOfOffset(at, true, down);
    if (line < 0)
        return at;
    // Measured before any scrolling, while the line index still matches the view.
    const std::int16_t x = layout->XOfOffset(line, at);
    if (down) {
        if (line + 1 >= layout->VisibleLineCount()) {
            lc::IgnoreCode(layout->ScrollLinesDown(1, true), "at the story end");
            line = layout->LineOfOffset(at, true, down);
        }
        if (line < 0 || line + 1 >= layout->VisibleLineCount())
            return story->Length();
        ++line;
    } else {
        if (line == 0) {
            lc::IgnoreCode(layout->ScrollLinesUp(1, true), "at the story start");
            line = layout->LineOfOffset(at, true, down);
        }
        if (line <= 0)
            return 0;
        --line;
    }
    std::uint32_t to = layout->OffsetAtX(line, x);
    // Not past the line's own end mark.
    const std::uint32_t lineEnd = layout->LineEndOffset(line);
    // A line's end offset lies after its paragraph mark and is the next line's start. For "ab\r"
    // at 10 to 13, a far-right x giving 13 is pulled back to 12, so the caret stays on the line it
    // moved to.
    if (to >= lineEnd && lineEnd > layout->LineStartOffset(line)) {
        StoryCharReader reader(story->TextBuffer());
        if (reader.Byte(lineEnd - 1) == '\r')
            to = lineEnd - 1;
    }
    return std::min(to, story->Length());
}

}  // namespace

// ---- rules ---------------------------------------------------------------------------------

void ConvertQuotes(std::uint8_t* burst, std::size_t* count, std::size_t capacity,
                   std::int16_t kind, std::uint8_t language, std::int32_t before)
{
    if (!HasTypographicQuotes(kind))
        return;
    std::size_t n = std::min(*count, capacity);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t c = burst[i];
        if (c != '\'' && c != '"')
            continue;
        // The first character is judged by the story byte ahead of the burst, where a negative
        // value means the story start and gives an opening quote. Later ones look at the preceding
        // burst byte, which may itself be a quote already converted.
        const bool opening = i == 0 ? (before < 0 || OpensQuote(static_cast<std::uint8_t>(before)))
                                    : OpensQuote(burst[i - 1]);
        std::uint8_t quote[2] = {};
        const std::size_t q = TypographicQuote(kind, language, c, opening, quote);
        if (q == 1) {
            // A one-byte quote replaces the straight one in place. A two-byte quote shifts the
            // tail: in a"b the b moves from index 2 to 3, the quote takes 1 and 2, and the count
            // grows to 4. Stepping i keeps the loop off the second quote byte. With the buffer
            // full, the straight quote stays.
            burst[i] = quote[0];
        } else if (q == 2 && n < capacity) {
            std::memmove(burst + i + 2, burst + i + 1, n - i - 1);
            burst[i] = quote[0];
            burst[i + 1] = quote[1];
            ++n;
            ++i;
        }
    }
    *count = n;
}

bool AcceptBatchChar(std::uint8_t c, bool specialCharsShown)
{
    // While special characters are shown a space is refused, so it is typed as a burst of its own.
    if (specialCharsShown && c == ' ')
        return false;
    return c == 8 || (TextCharClass(c) & kCharClassSpecial) == 0;
}

// ---- typing --------------------------------------------------------------------------------

lc::ErrCode StoryTypeBurst(StoryEditorWindow* window, const char* text, std::uint16_t length)
{
    StoryEditCommandSet& set = StoryEdCommands();
    // The typed text is handed over just for the Submit below and reset to null afterwards, so the
    // set does not keep a pointer to the caller's buffer.
    set.SetTypedText(text, length);
    lc::ErrCode err = lc::kNoErr;
    // A typing command pending for this same selection is continued by submitting null, which
    // makes successive bursts one command. Anything else pending, or another selection, starts a
    // new one.
    if (set.PendingKind() == kEditKindTyping && set.PendingFor(window->Selection()))
        err = set.Submit(nullptr, kEditKindTyping);
    else
        err = set.Submit(std::make_unique<StoryTypingCommand>(&set, window->Selection()),
                         kEditKindTyping);
    set.SetTypedText(nullptr, 0);
    if (err == lc::kNoErr) {
        window->Selection()->SetRangeAnchor(0);
        ShowActiveEnd(window, true);
        LCSetupAndDispatchEvent(kEventStoryTyped, nullptr);
    }
    ResetDbcsCache();
    Refresh(window);
    return err;
}

bool StoryKeyChar(StoryEditorWindow* window, const StoryKeyEvent& key)
{
    if (!window || !window->Selection())
        return false;
    TextSelection* selection = window->Selection();
    selection->UpdateRange();
    if (key.character == 8) {
        StoryDeleteKeys(window, false);
        return true;
    }
    const bool special = window->SpecialCharsShown();
    std::uint8_t burst[kStoryBurstBufferSize];
    std::size_t count = 0;
    burst[count++] = key.character;
    bool quote = key.character == '\'' || key.character == '"';
    // A special character goes alone, as does a space while special characters are shown;
    // otherwise waiting characters are collected up to kStoryBurstLimit. The buffer's full size is
    // left to ConvertQuotes, which may lengthen the burst.
    const bool batch = (TextCharClass(key.character) & kCharClassSpecial) == 0 &&
                       !(special && key.character == ' ');
    while (batch && count < kStoryBurstLimit) {
        const std::uint8_t c = NextWaitingChar(window->Handle(), special);
        if (c == 0)
            break;
        burst[count++] = c;
        quote = quote || c == '\'' || c == '"';
    }
    std::int16_t kind = 0;
    std::uint8_t language = 0;
    FontKindAt(selection, &kind, &language);
    if (quote && (CurrentPub().settings.options1420 & kPrefTypographerQuotes) != 0) {
        std::uint32_t start = 0;
        std::uint32_t end = 0;
        StorySelectionOffsets(selection, &start, &end);
        // With a range selected the byte before its start decides, since the range itself is about
        // to be replaced.
        std::int32_t before = -1;
        if (start > 0)
            before = StoryCharReader(selection->RangeStory()->TextBuffer()).Byte(start - 1);
        ConvertQuotes(burst, &count, sizeof burst, kind, language, before);
    }
    // The two-byte punctuation of a double-byte font typed with Shift and Alt is the input
    // method's.
    if (count == 1 && key.shift && key.alt &&
        (kind == 1 || kind == 2 || kind == 3 || kind == 25)) {
        const std::uint8_t c = burst[0];
        if (c == 145 || c == 146 || c == 147 || c == 148 || c == 10 || c == 11)
            return false;
    }
    // Shift+Tab at a caret is left to the caller, while over a selected range it is typed. As
    // above, a count of 1 means nothing further was taken from the queue, so returning false loses
    // no characters.
    if (count == 1 && burst[0] == '\t' && key.shift && selection->IsEmptyRange())
        return false;
    const lc::ErrCode err =
        StoryTypeBurst(window, reinterpret_cast<const char*>(burst), static_cast<std::uint16_t>(count));
    lc::IgnoreCode(err, "a failed burst leaves the story as it was and nothing pending");
    return true;
}

lc::ErrCode StoryTypeText(StoryEditorWindow* window, const char* text)
{
    if (!window || !text)
        return lc::Fail(lc::kErrRefused);
    const std::size_t length = std::strlen(text);
    std::size_t at = 0;
    // A paragraph mark or a character 14 goes in as a burst of its own and the text between them
    // in pieces of up to 0xFFFF bytes, the most the 16-bit length holds. "ab\rcd" makes three
    // bursts: "ab", the mark, "cd". On a failure the pieces already typed stay in the story.
    while (at < length) {
        std::size_t piece = 1;
        if (text[at] != '\r' && text[at] != 14) {
            while (at + piece < length && text[at + piece] != '\r' && text[at + piece] != 14 &&
                   piece < 0xFFFF)
                ++piece;
        }
        if (lc::ErrCode err = StoryTypeBurst(window, text + at, static_cast<std::uint16_t>(piece));
            err != lc::kNoErr)
            return err;
        at += piece;
    }
    return lc::kNoErr;
}

// ---- deleting ------------------------------------------------------------------------------

void StoryDeleteKeys(StoryEditorWindow* window, bool forward)
{
    if (!window || !window->Selection())
        return;
    ResetDbcsCache();
    TextSelection* selection = window->Selection();
    Story* story = selection->RangeStory();
    if (!story)
        return;
    selection->SetRangeAnchor(0);
    StoryEditCommandSet& set = StoryEdCommands();
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    StorySelectionOffsets(selection, &start, &end);
    std::int32_t direction = kDeleteSelection;
    // A selected range is deleted as it stands. At a caret the key in hand counts as one press and
    // waiting presses of the same key are added, so a held key removes several characters in one
    // command.
    if (start == end) {
        std::uint32_t presses = 1;
        while (presses < kStoryDeleteBurstLimit && NextWaitingDelete(window->Handle(), forward))
            ++presses;
        const std::uint32_t length = story->Length();
        if (forward) {
            // Double-byte characters go whole: a lead byte takes its trail byte along.
            std::uint32_t to = start;
            // The byte kind is asked for at each new position, so steps follow whole characters:
            // three presses over a single, a double and a single-byte character move to by 1, 2
            // and 1. At the story end nothing moves and the function returns without an event.
            for (std::uint32_t k = 0; k < presses && to < length; ++k)
                to += ByteKind(story, to) == lc::kByteLead && to + 1 < length ? 2 : 1;
            if (to == start)
                return;
            end = to;
            direction = kDeleteForward;
        } else {
            std::uint32_t from = start;
            // Going back, the byte before from is the one tested: a trail byte there means the
            // character began two bytes earlier.
            for (std::uint32_t k = 0; k < presses && from > 0; ++k)
                from -= ByteKind(story, from - 1) == lc::kByteTrail && from >= 2 ? 2 : 1;
            if (from == start)
                return;
            start = from;
            direction = kDeleteBackward;
        }
        // The range that goes is exactly [start, end): the delete command checks that range
        // for link markers and deletes their links with it.
        SelectStoryOffsets(selection, start, end);
    }
    // The direction is set before the event and the submit because the command set supplies it to
    // the delete command, new or continued.
    set.SetDeleteDirection(direction);
    LCSetupAndDispatchEvent(kEventStoryBeforeDelete, nullptr);
    lc::ErrCode err = lc::kNoErr;
    if (set.PendingKind() == kEditKindDeleting && set.PendingFor(selection))
        err = set.Submit(nullptr, kEditKindDeleting);
    else
        err = set.Submit(std::make_unique<StoryDeleteCommand>(&set, selection), kEditKindDeleting);
    if (err == lc::kNoErr) {
        ShowActiveEnd(window, forward);
        LCSetupAndDispatchEvent(kEventStoryDeleted, nullptr);
    } else {
        // The selection back as a caret where it was.
        SelectStoryOffsets(selection, forward ? start : end, forward ? start : end);
    }
    // Reset again because the deletion has shifted the bytes that cached kinds referred to.
    ResetDbcsCache();
    Refresh(window);
}

// ---- caret movement ------------------------------------------------------------------------

bool StoryMoveCaret(StoryEditorWindow* window, std::int16_t code, bool extend)
{
    // False means the code is not a move. A window without a story or layout still reports the key
    // as taken, though the caret stays put.
    if (!window || !window->Selection() || code < kMoveRight || code > kMoveStoryEnd)
        return false;
    TextSelection* selection = window->Selection();
    Story* story = selection->RangeStory();
    StoryTextLayout* layout = window->Layout();
    if (!story || !layout)
        return true;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    StorySelectionOffsets(selection, &start, &end);
    const std::uint32_t length = story->Length();
    const std::uint32_t active = TextPosOffset(selection->ActivePos());
    const bool empty = start == end;
    // Serves twice: it picks the side of the selection a plain move starts from, and later which
    // end is scrolled into view.
    const bool right = code == kMoveRight || code == kMoveDown || code == kMoveWordRight ||
                       code == kMoveParaRight || code == kMoveLineEnd || code == kMovePageDown ||
                       code == kMoveStoryEnd || code == 11;
    // Where a move that does not extend starts: the active end of a caret, else the side it
    // moves to.
    const std::uint32_t from = extend || empty ? active : (right ? end : start);
    std::uint32_t to = from;
    switch (code) {
    // Without extending, Right or Left on a range just collapses it: 4 to 9 becomes a caret at 9
    // or at 4. Otherwise the active end moves by one character, two bytes when it is a double-byte
    // one.
    case kMoveRight:
        if (!extend && !empty)
            to = end;
        else if (from < length)
            to = from + (ByteKind(story, from) == lc::kByteLead && from + 1 < length ? 2 : 1);
        break;
    case kMoveLeft:
        if (!extend && !empty)
            to = start;
        else if (from > 0)
            to = from - (ByteKind(story, from - 1) == lc::kByteTrail && from >= 2 ? 2 : 1);
        break;
    case kMoveUp: to = LineStep(window, from, false); break;
    case kMoveDown: to = LineStep(window, from, true); break;
    case kMoveWordRight: case 11: to = WordBoundary(story, from, true); break;
    case kMoveWordLeft: case 12: to = WordBoundary(story, from, false); break;
    case kMoveParaRight: to = ParaBoundary(story, from, true); break;
    case kMoveParaLeft: to = ParaBoundary(story, from, false); break;
    case kMoveLineEnd: to = layout->LineEndFrom(from, false); break;
    case kMoveLineStart: to = layout->LineStartFrom(from, false); break;
    case kMovePageUp:
    case kMovePageDown:
        // Paging scrolls the view first, and the caret then goes to the start of the top visible
        // line instead of keeping its place in the line.
        lc::IgnoreCode(code == kMovePageUp ? layout->PageUp() : layout->PageDown(), "at an end");
        to = layout->VisibleLineCount() > 0 ? layout->LineStartOffset(0) : from;
        break;
    case kMoveStoryStart: to = 0; break;
    case kMoveStoryEnd: to = length; break;
    default: break;
    }
    // The selection has to move before the view, since ShowActiveEnd reads its offsets back from
    // it.
    MoveTo(window, std::min(to, length), extend);
    ShowActiveEnd(window, right);
    Refresh(window);
    return true;
}

// Shift becomes the extend flag of the move, and Control widens arrows to words or paragraphs and
// Home and End to the whole story. Page keys ignore Control, and Delete ignores both modifiers.
// Keys not listed return false for the caller to handle.
bool StoryKeyDown(StoryEditorWindow* window, std::uint32_t virtualKey, bool shift, bool control)
{
    std::int16_t code = 0;
    switch (virtualKey) {
    case VK_RIGHT: code = control ? kMoveWordRight : kMoveRight; break;
    case VK_LEFT: code = control ? kMoveWordLeft : kMoveLeft; break;
    case VK_UP: code = control ? kMoveParaLeft : kMoveUp; break;
    case VK_DOWN: code = control ? kMoveParaRight : kMoveDown; break;
    case VK_HOME: code = control ? kMoveStoryStart : kMoveLineStart; break;
    case VK_END: code = control ? kMoveStoryEnd : kMoveLineEnd; break;
    case VK_PRIOR: code = kMovePageUp; break;
    case VK_NEXT: code = kMovePageDown; break;
    case VK_DELETE:
        StoryDeleteKeys(window, true);
        return true;
    default:
        return false;
    }
    return StoryMoveCaret(window, code, shift);
}
