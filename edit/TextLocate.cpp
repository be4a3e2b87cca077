/*
 * Translates byte positions in a story into places: a caret on the page, a sentence boundary, a
 * page number. LocateTextSelection runs LocateSelEnd over the ends held in TextEditState; that
 * seeks the composed line, finds its block among the current page's objects and measures x in the
 * line image, or falls back on LocateCaret where no line exists. ScrollSelEndIntoView expects an
 * end already located this way. The page lookups take another path, from the story's block entries
 * to the page records, and so also work for text that is not on the current page.
 */
#include "edit/TextLocate.h"

#include "compose/CjkChars.h"
#include "compose/ComposedRecords.h"
#include "compose/LineImage.h"
#include "compose/LineImageBuild.h"
#include "compose/TextBlockDraw.h"
#include "edit/TextEntry.h"
#include "edit/TextSelection.h"
#include "store/DefaultsRecord.h"
#include "store/Layers.h"
#include "store/PageObjectLists.h"
#include "store/PageRecords.h"
#include "store/Predicates.h"
#include "store/Scopes.h"
#include "store/services/ComposeServices.h"
#include "store/services/EditServices.h"
#include "foundation/DoubleByte.h"
#include "text/GenStory.h"
#include "text/Paragraphs.h"
#include "text/Story.h"
#include "text/TextCursor.h"
#include "view/DrawPipeline.h"
#include "view/PubWindow.h"
#include "view/ViewTransform.h"
#include "view/WindowChildren.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Compares device pixels, unlike LocateCaret, so a caret that rounds to the same pixel as the
// block's side counts as being on that side. LocateSelEnd calls this after LocateCaret as well,
// and this result replaces the earlier one.
void SetEdge(TextSelEnd* end, const ShortRect& block)
{
    const std::int32_t x = PageToDeviceX(end->x);
    end->edge = x <= PageToDeviceX(block.left) ? 0 : (x < PageToDeviceX(block.right) ? 1 : 2);
}

// The x of `position` in the line of `cursor` whose run is `line`, in page units.
std::int16_t XInLine(StoryStorage* story, const TextCursor& cursor, const LineRecord& line,
                     const StoryBlockRecord& block, const ShortRect& blockRect,
                     std::uint32_t position)
{
    const std::int32_t left = blockRect.left + line.x;
    const auto offset = static_cast<std::int32_t>(position) - cursor.runStart;
    // Both ends of the run are answered from the line record alone; a line image is built only for
    // a position strictly inside.
    if (offset <= 0)
        return ClampPageUnit(left);
    if (offset >= line.charCount)
        return ClampPageUnit(left + line.width);
    const ShortRect rect = LinePieceRect(blockRect, cursor, line);
    const HGLOBAL image = BuildLineImage(story, line, cursor.runStart, rect, block);
    // Without an image the caret falls back to the start of the line; the caller sees no error.
    if (image == 0)
        return ClampPageUnit(left);
    // The image is indexed by characters while positions count bytes, hence the conversion. The
    // result is in device pixels and is turned into page units below.
    const std::int32_t device =
        LineImageOffsetAt(image, CharsInText(story, cursor.runStart, offset));
    if ((story->flags & kStoryPrivateLineImages) != 0)
        FreeLineImage(image);
    return ClampPageUnit(left + DeviceToPageDistX(ClampPageUnit(device)));
}

}  // namespace

// The height is the piece's own line.height, which can differ from the cursor.lineHeight that
// LocateSelEnd uses for the caret.
ShortRect LinePieceRect(const ShortRect& blockRect, const TextCursor& cursor,
                        const LineRecord& line)
{
    ShortRect rect;
    rect.left = ClampPageUnit(blockRect.left + line.x);
    rect.top = ClampPageUnit(blockRect.top + cursor.lineY);
    rect.right = ClampPageUnit(rect.left + line.width);
    rect.bottom = ClampPageUnit(rect.top + line.height);
    return rect;
}

// `from` must be the start of a character. A double-byte character whose lead byte lies within
// `bytes` counts in full: for a letter followed by a lead and a trail byte, both 3 bytes and 2
// bytes give 2 characters.
std::int32_t CharsInText(StoryStorage* story, std::int32_t from, std::int32_t bytes)
{
    std::int32_t chars = 0;
    for (std::int32_t offset = 0; offset < bytes; ++chars)
        offset += GetDbcsByteKind(story, from + offset) == lc::kByteLead ? 2 : 1;
    return chars;
}

// The inverse of CharsInText, limited to `bytes`. For a letter and a double-byte character, 2
// characters give offset 3; if only 2 bytes are allowed, the final minimum cuts this to 2.
std::int32_t OffsetOfChar(StoryStorage* story, std::int32_t from, std::int32_t bytes,
                          std::int32_t chars)
{
    std::int32_t offset = 0;
    for (std::int32_t c = 0; c < chars && offset < bytes; ++c)
        offset += GetDbcsByteKind(story, from + offset) == lc::kByteLead ? 2 : 1;
    return std::min(offset, bytes);
}

std::uint16_t TextCharClass(std::uint8_t c)
{
    const ComposeServices* compose = nullptr;
    // Without the compose service only the space and the paragraph mark have a class; with class 0
    // a letter is neither word nor space to IsCaretBreakAt.
    if (GetServices(&compose) != lc::kNoErr || !compose->charClassFlags)
        return c == ' ' || c == kParagraphMark ? kCharClassSpaceNoWidth : 0;
    return compose->charClassFlags(c);
}

// Moves one byte, then one more over a link marker and one more when it would stop on a trail
// byte. With a lead byte at 4 and its trail at 5, forward from 4 gives 6 and back from 6 gives 4.
// A position past the story's end is first cut to the length.
std::uint32_t StepOneChar(StoryStorage* story, std::uint32_t position, bool forward)
{
    const std::uint32_t length = StoryCharCount(story);
    std::uint32_t p = std::min(position, length);
    if (forward) {
        if (p >= length)
            return length;
        ++p;
        if (p < length && IsLinkMarkerAt(story, static_cast<std::int32_t>(p - 1)))
            ++p;
        if (p < length && GetDbcsByteKind(story, static_cast<std::int32_t>(p)) == lc::kByteTrail)
            ++p;
        return p;
    }
    if (p == 0)
        return 0;
    --p;
    if (p > 0 && IsLinkMarkerAt(story, static_cast<std::int32_t>(p)))
        --p;
    if (p > 0 && GetDbcsByteKind(story, static_cast<std::int32_t>(p)) == lc::kByteTrail)
        --p;
    return p;
}

// Sets the flag when a sentence starts at `position`, which is how MoveToSentence reads it.
// Paragraph starts and paragraph marks count at once; otherwise the text unit before the position
// is scanned for a sentence mark.
lc::ErrCode IsSentenceEnd(StoryStorage* story, std::int32_t position, std::int16_t* flag)
{
    if (story == nullptr || flag == nullptr)
        return lc::Fail(lc::kErrRefused);
    *flag = 0;
    const HSTORELIST chars = story->lists[kSlotChars];
    // One return serves two cases: a failure, or a paragraph start, where the flag is already 1
    // and err is still kNoErr.
    if (lc::ErrCode err = IsParagraphStart(story, position, flag); err != lc::kNoErr || *flag)
        return err;
    std::uint8_t c = 0;
    if (lc::ErrCode err = FSReadBytes(chars, position, 1, &c); err != lc::kNoErr)
        return err;
    if (c == kParagraphMark) {
        *flag = 1;
        return lc::kNoErr;
    }
    // The word before the position and the spaces after it.
    std::int32_t p = position;
    if (lc::ErrCode err = MoveByTextUnit(story, position, 0, &p); err != lc::kNoErr)
        return err;
    bool mark = false, wideStop = false;
    while (p < position) {
        if (lc::ErrCode err = FSReadBytes(chars, p, 1, &c); err != lc::kNoErr)
            return err;
        if (GetDbcsByteKind(story, p) == lc::kByteLead) {
            std::uint8_t trail = 0;
            if (lc::ErrCode err = FSReadBytes(chars, p + 1, 1, &trail); err != lc::kNoErr)
                return err;
            // The lead byte goes into the high half of the code: 0x81 and 0x41 make 0x8141.
            const std::int32_t cls = lc::ClassOf(lc::ClassifyChar(
                GetDbcsCacheFont(), static_cast<std::uint16_t>(c << 8 | trail), 0));
            wideStop = wideStop || cls == lc::kClassExclamation || cls == lc::kClassFullStop;
            p += 2;
            continue;
        }
        const std::uint16_t word = TextCharClass(c);
        // Stops at the first byte that ends the word. In "Hi. Go" with position 4 and a scan from
        // 0, the full stop sets mark and the space at 3 ends the loop, so p < position and a
        // sentence starts. A single-byte mark directly before the position does not count, while a
        // double-byte stop needs no space after it.
        if ((word & kClassEndsWord) != 0)
            break;
        mark = mark || (word & kCharClassSentenceEnd) != 0;
        ++p;
    }
    *flag = (mark && p < position) || (wideStop && p >= position) ? 1 : 0;
    return lc::kNoErr;
}

// Moves at least one unit before testing, so a call from a sentence start goes on to the
// neighbouring one. It ends at a sentence start or when MoveByTextUnit no longer moves, as at the
// story's ends. On an error *out is left alone.
lc::ErrCode MoveToSentence(StoryStorage* story, std::int32_t position, std::int16_t forward,
                           std::int32_t* out)
{
    if (story == nullptr || out == nullptr)
        return lc::Fail(lc::kErrRefused);
    std::int32_t p = position;
    for (;;) {
        std::int32_t next = p;
        if (lc::ErrCode err = MoveByTextUnit(story, p, forward, &next); err != lc::kNoErr)
            return err;
        if (next == p)
            break;
        p = next;
        std::int16_t starts = 0;
        if (lc::ErrCode err = IsSentenceEnd(story, p, &starts); err != lc::kNoErr)
            return err;
        if (starts)
            break;
    }
    *out = p;
    return lc::kNoErr;
}

// Flag 1 means a line may break here, so the caret belongs at the start of the lower line; 0 keeps
// it at the end of the upper one. Both ends of the story report 1.
lc::ErrCode IsCaretBreakAt(StoryStorage* story, std::int32_t position, std::int16_t* flag)
{
    if (story == nullptr || flag == nullptr)
        return lc::Fail(lc::kErrRefused);
    *flag = 1;
    if (position <= 0 || position >= static_cast<std::int32_t>(StoryCharCount(story)))
        return lc::kNoErr;
    const HSTORELIST chars = story->lists[kSlotChars];
    // Steps back to the lead byte when a double-byte character precedes, so that its kind and not
    // its trail byte is judged.
    std::int32_t beforeAt = position - 1;
    if (GetDbcsByteKind(story, beforeAt) == lc::kByteTrail)
        --beforeAt;
    const bool wideBefore = GetDbcsByteKind(story, beforeAt) == lc::kByteLead;
    const bool wideAfter = GetDbcsByteKind(story, position) == lc::kByteLead;
    std::uint8_t before = 0, after = 0;
    if (lc::ErrCode err = FSReadBytes(chars, beforeAt, 1, &before); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = FSReadBytes(chars, position, 1, &after); err != lc::kNoErr)
        return err;
    if (wideBefore || wideAfter) {
        // Between two double-byte characters the caret keeps to the upper line.
        *flag = wideBefore && wideAfter ? 0 : 1;
        return lc::kNoErr;
    }
    const std::uint16_t a = TextCharClass(before), b = TextCharClass(after);
    // The hyphen counts as part of a word. Thus "ab" split in the middle, "a-" before "b" and a
    // letter before a space all give 0, while a space before a letter or a letter before a bracket
    // gives 1.
    constexpr std::uint16_t kWord = kCharClassHyphen | kCharClassLetter | kCharClassDigit;
    if (((a | b) & kCharClassLineEnd) != 0)
        *flag = 1;
    else if ((a & kCharClassSpaceNoWidth) != 0)
        *flag = (b & kCharClassSpaceNoWidth) != 0 ? 0 : 1;
    else if ((a & kWord) != 0)
        *flag = (b & (kWord | kCharClassSpaceNoWidth)) != 0 ? 0 : 1;
    else
        *flag = 0;
    return lc::kNoErr;
}

// nextLine chooses between two lines that meet at the position: 1 the one starting there, 0 the
// one ending there, negative lets the text decide. It also sets the story's vertical bit when the
// block is the content of a frame.
lc::ErrCode LocateSelEnd(StoryStorage* story, TextSelEnd* end, std::int16_t nextLine)
{
    if (story == nullptr || end == nullptr)
        return lc::Fail(lc::kErrRefused);
    const std::uint32_t length = StoryCharCount(story);
    if (end->position > length)
        return lc::Fail(kErrPositionOutside);
    const auto pos = static_cast<std::int32_t>(end->position);
    if (nextLine < 0) {
        // An insertion point on a line boundary: below at a break, above inside a word.
        nextLine = 0;
        if (pos > 0 && end->position < length) {
            if (lc::ErrCode err = IsCaretBreakAt(story, pos, &nextLine); err != lc::kNoErr)
                return err;
            // IsCaretBreakAt reports a break between single-byte and double-byte text. For a byte
            // from 33 to 127 before a lead byte this is taken back, and the caret stays on the
            // upper line; a space, 32, keeps the break. The byte at pos - 1 is a whole character
            // here, because two double-byte neighbours already gave 0.
            std::uint8_t before = 0;
            if (nextLine && FSReadBytes(story->lists[kSlotChars], pos - 1, 1, &before) == lc::kNoErr &&
                before >= 33 && before <= 127 && GetDbcsByteKind(story, pos) == lc::kByteLead)
                nextLine = 0;
        }
    }
    TextCursor cursor{};
    LineRun* run = nullptr;
    // An empty story has no line to seek: its first block is where typing goes.
    if (length != 0) {
        if (lc::ErrCode err = InitTextCursor(story, &cursor, 0); err != lc::kNoErr)
            return err;
        // At the story's very end no further line starts, so the following line is not asked for
        // there even when nextLine is set.
        const std::int16_t atEnd = nextLine != 0 && end->position < length ? 1 : 0;
        if (lc::ErrCode err = SeekTextCursor(&cursor, pos, atEnd, &run); err != lc::kNoErr)
            return err;
    }
    LineRecord line{};
    const bool hasLine = run != nullptr && cursor.run >= 0;
    if (hasLine)
        std::memcpy(&line, run, sizeof line);
    // For an empty story the zeroed cursor names block 0. A cursor past the last block is brought
    // back to the last one: with 3 blocks, index 2.
    std::int32_t blockIndex = cursor.block;
    if (blockIndex == kPastLastBlock)
        blockIndex = std::max(CursorBlockCount(&cursor) - 1, 0);
    StoryBlockRecord block{};
    if (lc::ErrCode err = FSReadBytes(story->lists[kSlotBlocks], blockIndex, 1, &block);
        err != lc::kNoErr)
        return err;
    // From here on the copies in line and block are used; run is not touched again once the locks
    // are released.
    ReleaseStoryLocks(story);
    end->blockIndex = static_cast<std::uint32_t>(blockIndex);
    std::int32_t at = -1;
    SEGMENT seg{};
    if (FindStoryTextBlock(story->storyId, block.key, CurrentPub().pageObjects, &at, &seg) !=
        lc::kNoErr) {
        // Not an error, since a selection can reach onto other pages. The coordinates keep their
        // earlier values, so callers must test blockId before using them.
        end->blockId = -1;
        return lc::kNoErr;
    }
    end->blockId = block.key;
    // The text of a frame is set vertically when its block says so; the cursor keys and the
    // caret follow the story's vertical bit.
    if ((seg.frameFlags & kFrameIsContent) != 0) {
        const bool vertical = (seg.flags2 & kSeg2VerticalText) != 0;
        story->flags = static_cast<std::int16_t>(vertical ? story->flags | kStoryDrawVertical
                                                          : story->flags & ~kStoryDrawVertical);
    }
    const ShortRect& rect = seg.bounds;
    // The pieces of a line broken around a wrap object after its first have no height of
    // their own: the line's height is the first piece's.
    if (!hasLine || cursor.block == kPastLastBlock || cursor.lineHeight == 0) {
        // No line holds the position yet: where a new first line (or the line after the last
        // one) would stand.
        const std::int16_t depth = hasLine ? ClampPageUnit(cursor.lineY) : 0;
        LocateCaret(rect, depth, end);
        SetEdge(end, rect);
        return lc::kNoErr;
    }
    end->x = XInLine(story, cursor, line, block, rect, end->position);
    end->top = ClampPageUnit(rect.top + cursor.lineY);
    end->bottom = ClampPageUnit(end->top + cursor.lineHeight);
    SetEdge(end, rect);
    return lc::kNoErr;
}

// Needs an open selStory. The ends are located one after another, so a failure leaves the earlier
// ones updated and goalX unchanged.
lc::ErrCode LocateTextSelection()
{
    TextEditState& t = TextEdit();
    if (t.selStory == nullptr)
        return lc::Fail(lc::kErrRefused);
    // A range shows from the start of the line after a boundary at its lower end and up to
    // the end of the line before one at its higher end.
    const std::uint32_t anchorAt = t.anchor.position, activeAt = t.active.position;
    const std::uint32_t low = std::min(anchorAt, activeAt);
    const bool range = anchorAt != activeAt;
    for (TextSelEnd* end : {&t.anchor, &t.active, &t.extAnchor}) {
        // With the anchor at 10 and the active end at 25, the end at 10 gets 1 and the one at 25
        // gets 0. An insertion point passes -1 and leaves the choice to LocateSelEnd.
        const std::int16_t side = !range ? -1 : (end->position == low ? 1 : 0);
        if (lc::ErrCode err = LocateSelEnd(t.selStory, end, side); err != lc::kNoErr)
            return err;
    }
    // The active caret's distance from the left of its block, or 0 when that block is not on the
    // current page.
    t.goalX = 0;
    if (t.active.blockId != -1) {
        std::int32_t at = -1;
        SEGMENT seg{};
        if (FindStoryTextBlock(t.selStoryId, t.active.blockId, CurrentPub().pageObjects, &at,
                               &seg) == lc::kNoErr)
            t.goalX = ClampPageUnit(t.active.x - seg.bounds.left);
    }
    return lc::kNoErr;
}

// Reads the end's stored coordinates, so it must be located first. When the caret is out of view,
// the whole block is brought in if it fits, otherwise a part of it around the caret.
lc::ErrCode ScrollSelEndIntoView(const TextSelEnd& end)
{
    if ((RedrawFlags() & kRedrawDeferring) != 0)
        return lc::kNoErr;
    const TextEditState& t = TextEdit();
    ShortRect blockRect = t.editedBlockRect;
    if (t.selStoryId != -1) {
        if (end.blockId == -1)
            return kErrEndNotOnPage;
        std::int32_t at = -1;
        SEGMENT block{};
        if (FindStoryTextBlock(t.selStoryId, end.blockId, CurrentPub().pageObjects, &at,
                               &block) != lc::kNoErr)
            return kErrEndNotOnPage;
        blockRect = block.bounds;
    }
    ShortRect view{};
    GetPubViewRect(&view);
    if (view.right <= view.left || view.bottom <= view.top)
        return lc::kNoErr;
    ShortRect b{};
    PageRectToDevice(&blockRect, &b);
    const std::int32_t caretX = PageToDeviceX(end.x);
    const std::int32_t caretTop = PageToDeviceY(end.top);
    const std::int32_t caretBottom = PageToDeviceY(end.bottom);
    // A caret too tall for the view counts as visible once its top is one pixel below the view's.
    // That is where the scroll below puts it: in a view from 0 to 100, a caret from 50 to 200 is
    // cut to 50 to 148 and moves by 49, to 1. Without this test such a line would go through the
    // scroll again at each call.
    if (caretX > view.left && caretX < view.right && caretTop > view.top &&
        (caretBottom < view.bottom || caretTop - view.top <= 1))
        return lc::kNoErr;
    // The view a little narrowed, the block cut to what of it the view can hold.
    std::int32_t vl = view.left, vt = view.top, vr = view.right, vb = view.bottom;
    if (vb - vt > 2) {
        ++vt;
        --vb;
    }
    if (vr - vl > 8) {
        vl += 4;
        vr -= 4;
    }
    const std::int32_t width = vr - vl;
    const std::int32_t height = vb - vt;
    std::int32_t bl = b.left, bt = b.top, br = b.right, bb = b.bottom;
    if (br - bl > width) {
        // Keeps the side of the block nearer the caret, or centres on the caret if that would lose
        // it. With width 400 and a block from 0 to 1000, a caret at 900 keeps 600 to 1000; one at
        // 500 would fall outside, so 300 to 700 is taken.
        if (br - caretX <= caretX - bl) {
            bl = br - width;
        } else {
            br = bl + width;
        }
        if (caretX < bl || caretX > br) {
            bl = caretX - width / 2;
            br = bl + width;
        }
    }
    // A block too tall for the view is reduced to the caret's line, itself cut to the view's
    // height.
    if (bb - bt > height) {
        bt = caretTop;
        bb = std::min(caretBottom, caretTop + height);
    }
    // The piece is now no wider than the view, so at most one side sticks out and moving by that
    // amount brings it in whole.
    std::int32_t dx = 0;
    if (br > vr)
        dx = br - vr;
    else if (bl < vl)
        dx = bl - vl;
    // The mean of both overhangs centres the piece vertically. In a view from 1 to 99, a piece
    // from 150 to 170 gives (71 + 149) / 2 = 110 and ends up from 40 to 60.
    std::int32_t dy = 0;
    if (bt < vt || bb > vb)
        dy = ((bb - vb) + (bt - vt)) / 2;
    // The scroll distance is 16 bits wide, so it is limited before the cast, which could otherwise
    // turn its sign. ClampScrollPos may then reduce it to nothing, and no scroll takes place.
    auto sx = static_cast<std::int16_t>(std::clamp(dx, -32767, 32767));
    auto sy = static_cast<std::int16_t>(std::clamp(dy, -32767, 32767));
    ClampScrollPos(&sx, &sy);
    if (sx != 0 || sy != 0) {
        ShortPoint delta(sx, sy);
        ScrollWithRepaint(&delta, nullptr, nullptr);
    }
    return lc::kNoErr;
}

namespace {

// Bit 0 of DEFAULTSREC byte 1423: the pages of text positions are found without the layer test.
constexpr std::uint16_t kNoLayerTestForTextPages = 0x0100;

// The page record list (or master list) of the current publication, opened read-only.
lc::ErrCode OpenPageRecords(const StoryStorage& story, bool master, HSTORELIST* list)
{
    // The caller must close the list; both callers here give it to a ListCloser.
    const DEFAULTSREC& s = CurrentPub().settings;
    return FSOpenList(story.context.store, master ? s.masterListId : s.pageListId, 0, list);
}

}  // namespace

// Success with *entryId still -1 means that no block holds the position: the list is empty or the
// position lies beyond the text of all blocks.
lc::ErrCode FindBlockEntryOfPos(StoryStorage* story, std::int32_t position, BlockEntry* entry,
                                std::int32_t* entryId)
{
    if (!story || !entry || !entryId)
        return lc::Fail(lc::kErrRefused);
    *entryId = -1;
    const HSTORELIST blocks = story->lists[kSlotBlocks];
    const auto count = blocks ? static_cast<std::int32_t>(FSGetListElementCount(blocks)) : 0;
    if (count == 0)
        return lc::kNoErr;
    std::vector<BlockEntry> entries(static_cast<std::size_t>(count));
    if (lc::ErrCode err = FSReadBytes(blocks, 0, static_cast<std::uint32_t>(count), entries.data());
        err != lc::kNoErr)
        return err;
    std::int32_t sum = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        sum += entries[static_cast<std::size_t>(i)].charCount;
        // A boundary belongs to the following block, except at the end of the last one. With
        // blocks of 10 and 5 bytes, position 10 is in the second, 15 is still in the second, and
        // 16 finds nothing.
        if (position < sum || (position == sum && i == count - 1)) {
            *entry = entries[static_cast<std::size_t>(i)];
            *entryId = FSIdAtIndex(blocks, i);
            return lc::kNoErr;
        }
    }
    return lc::kNoErr;
}

// A negative *pageId is a result, not an error: -4 for a story that is not placed, -3 when no
// block holds the position, -6 when the story's layer is hidden. Other negative ids come straight
// from the block entry and skip the layer test.
lc::ErrCode FindBlockPageOfPos(StoryStorage* story, std::int32_t position, std::int32_t* pageId,
                               bool* master)
{
    if (!story || !pageId || !master)
        return lc::Fail(lc::kErrRefused);
    *master = false;
    *pageId = -3;
    if ((story->flags & kStoryPlaced) == 0) {
        *pageId = -4;
        return lc::kNoErr;
    }
    BlockEntry entry{};
    std::int32_t entryId = -1;
    if (lc::ErrCode err = FindBlockEntryOfPos(story, position, &entry, &entryId);
        err != lc::kNoErr || entryId == -1)
        return err;
    const BlockEntry* found = &entry;
    *pageId = found->pageId;
    *master = (found->flags & kBlockEntryOnMaster) != 0;
    if ((CurrentPub().settings.options1422 & kNoLayerTestForTextPages) != 0 || *pageId < 0)
        return lc::kNoErr;
    // The story's layer on that page: text on a hidden layer does not show there.
    HSTORELIST pages = 0;
    if (lc::ErrCode err = OpenPageRecords(*story, *master, &pages); err != lc::kNoErr)
        return err;
    ListCloser pagesCloser(pages);
    std::int32_t at = FSIndexOfId(pages, *pageId);
    if (at < 0)
        return lc::kNoErr;
    // A spread of facing pages keeps its objects in the list of its odd-numbered page, as
    // the page switch enters it: a block on the even page of the pair is found there.
    const DEFAULTSREC& s = CurrentPub().settings;
    // With first page number 1, index 1 is page 2: 1 + 1 is even, so index 2, page 3, is used. An
    // even page with no page after it keeps its own list.
    if (!*master && IsFacing(s) && ((at + s.firstPageNumber) & 1) == 0 &&
        at + 1 < static_cast<std::int32_t>(FSGetListElementCount(pages)))
        ++at;
    std::int16_t objectListId = -1;
    // Master pages have a record type of their own, so the list must be read with the type that
    // matches the one OpenPageRecords opened.
    if (*master) {
        MasterPageRecord record{};
        if (lc::ErrCode err = FSReadBytes(pages, at, 1, &record); err != lc::kNoErr)
            return err;
        objectListId = record.page.objectListId;
    } else {
        PageRecord record{};
        if (lc::ErrCode err = FSReadBytes(pages, at, 1, &record); err != lc::kNoErr)
            return err;
        objectListId = record.objectListId;
    }
    // If the page's objects cannot be opened, the layer test is dropped and the page id found so
    // far stands.
    HSTORELIST objects = 0;
    if (FSOpenList(story->context.store, objectListId, 0, &objects) != lc::kNoErr)
        return lc::kNoErr;
    ListCloser objectsCloser(objects);
    const std::int32_t layer = GetStoryLayer(objects, found->id);
    if (layer != kNoLayerKey && IsLayerShown(layer) == 0)
        *pageId = -6;
    return lc::kNoErr;
}

// *master is filled in by FindBlockPageOfPos and then selects the list the id is looked up in.
// Master pages are numbered from kFirstMasterPageNumber, so index 2 gives that number plus 2; for
// a negative id the result of PageIdToIndex is passed on unchanged.
lc::ErrCode FindPageOfTextPos(StoryStorage* story, std::int32_t position, std::int16_t* page,
                              bool* master)
{
    if (!page || !master)
        return lc::Fail(lc::kErrRefused);
    std::int32_t id = -3;
    if (lc::ErrCode err = FindBlockPageOfPos(story, position, &id, master); err != lc::kNoErr)
        return err;
    HSTORELIST pages = 0;
    if (lc::ErrCode err = OpenPageRecords(*story, *master, &pages); err != lc::kNoErr)
        return err;
    ListCloser closer(pages);
    const std::int32_t index = PageIdToIndex(pages, id, *master);
    if (index < 0 || id < 0 || !*master)
        *page = static_cast<std::int16_t>(index);
    else
        *page = static_cast<std::int16_t>(kFirstMasterPageNumber + index);
    return lc::kNoErr;
}

// The service takes a story id, so each call opens the story read-only and closes it again.
// Failures and negative page numbers both come out as kPageOfTextNotPlaced, and callers cannot
// tell them apart.
void SetTextLocateEntries(EditServices* table)
{
    table->findPageOfTextPos = [](std::int32_t storyId, std::int32_t position) {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        StoryStorage* story = nullptr;
        if (ctx.store == 0 || OpenStoryStorage(&ctx, storyId, 0, &story) != lc::kNoErr)
            return kPageOfTextNotPlaced;
        std::int16_t page = kPageOfTextNotPlaced;
        bool master = false;
        if (FindPageOfTextPos(story, position, &page, &master) != lc::kNoErr || page < 0)
            page = kPageOfTextNotPlaced;
        lc::IgnoreCode(CloseStoryStorage(story), "opened read-only");
        return page;
    };
}
