// The walk over a text block's lines. A block's lines are its share of the story's line
// list: the first is the sum of the line counts of the block records before it, the first
// character the sum of their character counts. Each piece's page rectangle is built from the
// block's base bounds (left + piece x, top + the heights of the rows above it); a row's first
// piece carries the row's height, which its other pieces take over (RowHeightOf).
//
// Per piece that meets the clip the walk decides between imaging and greeking, then hands the
// image to the line output in a fixed order: highlight, tab leader, range boxes, paragraph
// rules, annotations above the text, runs. Once the interruption poll has answered yes, every
// remaining piece is only invalidated, so that the paint resumes later and never shows half a
// block.
#include "compose/TextBlockDraw.h"

#include "compose/LineImageBuild.h"
#include "compose/LineImageCache.h"
#include "compose/LineOutput.h"

#include "store/ObjectRecords.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/Segment.h"
#include "store/SegXformStore.h"
#include "store/services/EditServices.h"
#include "store/services/StoryEditorServices.h"
#include "store/services/ToolsServices.h"
#include "store/services/ViewServices.h"
#include "store/Threads.h"
#include "text/RunLists.h"
#include "text/Story.h"

#include "platform/store/Store.h"

#include <algorithm>
#include <cstring>

namespace {

// Set from the story's vertical flag for the length of one DrawTextBlockLines call and put back at
// each of its exits, so a nested draw leaves the outer block's value intact.
bool g_vertical = false;
// While true, this file draws no greek bars, highlights or paragraph rules. The leader, box,
// annotation and run drawers are still called.
bool g_suppressed = false;
// Counts pieces with at least one character that reach DrawPiece, greeked ones included. Nothing
// in this file resets it, so a caller has to compare two readings.
std::uint64_t g_piecesDrawn = 0;

// The earliest error wins. Both arguments are evaluated before the call, so a close or release
// passed as `next` runs even when `first` already holds a failure.
lc::ErrCode Keep(lc::ErrCode first, lc::ErrCode next)
{
    return first != lc::kNoErr ? first : next;
}

bool Overlaps(const ShortRect& a, const ShortRect& b)
{
    // Edges are inclusive: a rectangle ending at 100 overlaps one starting at 100. A piece of zero
    // width or height can therefore still meet the clip.
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Yields the upright bounds of the transformed rectangle, so under a rotation the result can cover
// more than the piece itself. A null matrix means an untransformed block and returns the rectangle
// unchanged.
ShortRect Mapped(const ShortRect& r, const FIXMATRIX* matrix)
{
    if (!matrix)
        return r;
    ShortRect out{};
    XformRectBounds(*matrix, r, out);
    return out;
}

bool IsTransformed(const SEGMENT& seg)
{
    // Both 0 and kNoTransform stand for "no transform"; testing for one alone would send plain
    // blocks to the transform store.
    const std::int32_t ref = seg.transformRef;
    return ref != kNoTransform && ref != 0;
}

// In these two tool states UpdateWindowshade leaves the thread byte as it is, and DrawTextBlock
// keeps the locks of the selection's story.
bool KeepsThreadState(std::int16_t toolState)
{
    return toolState == kToolLoadingText1 || toolState == kToolLoadingText2;
}

// The device rectangle of a page rectangle (mapped through the block's transform first).
ShortRect DeviceRectOf(const ViewServices* view, const ShortRect& page, const FIXMATRIX* matrix)
{
    // After mapping, the rectangle is upright again, so converting two opposite corners is enough.
    const ShortRect r = Mapped(page, matrix);
    const ShortPoint topLeft{r.left, r.top};
    const ShortPoint bottomRight{r.right, r.bottom};
    ShortPoint a{};
    ShortPoint b{};
    view->pageToDevicePoint(&topLeft, &a);
    view->pageToDevicePoint(&bottomRight, &b);
    // The smaller and larger coordinates are sorted out here, so the result stays a proper
    // rectangle even if the page-to-device mapping swaps left with right or top with bottom.
    return ShortRect{std::min(a.h, b.h), std::min(a.v, b.v), std::max(a.h, b.h),
                     std::max(a.v, b.v)};
}

// Maps a single point, not a rectangle's bounds. `x` matters because under a rotation the
// resulting height depends on the horizontal position as well.
std::int16_t DeviceY(const ViewServices* view, std::int16_t x, std::int16_t y,
                     const FIXMATRIX* matrix)
{
    ShortPoint p{x, y};
    if (matrix)
        XformShortPoint(p, *matrix);
    ShortPoint d{};
    view->pageToDevicePoint(&p, &d);
    return d.v;
}

// Writes the windowshade bytes and the inline-graphic word of `textBlock` into its stored
// record (the drawing pipeline hands copies around) and into its counterpart.
lc::ErrCode WriteBackTextBlock(const SEGMENT* textBlock)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    const std::int32_t key = textBlock->key;
    const HSTORELIST lists[] = {ctx.pageObjects, ctx.frameContents, ctx.masterObjects};
    HSTORELIST holder = 0;
    // The lists are searched in this order and the first one holding the key takes the write. A
    // list that is absent, lacks the key or yields no element is passed over.
    for (const HSTORELIST list : lists) {
        if (list == 0)
            continue;
        const std::int32_t index = FSIndexOfId(list, key);
        if (index < 0)
            continue;
        std::uint8_t* stored = FSLockElement(list, index, 0);
        if (!stored)
            continue;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(textBlock);
        // Four bytes are copied, not the whole record: the caller's segment may be a copy, and its
        // other fields must not overwrite what the store holds.
        std::memcpy(stored + 40, bytes + 40, 2);
        std::memcpy(stored + 46, bytes + 46, 2);
        lc::ErrCode err = MarkListDirty(list);
        // The release runs even if marking the list dirty failed, because the element is still
        // locked; the first of the two errors is reported.
        err = Keep(err, FSReleaseElement(list));
        if (err != lc::kNoErr)
            return err;
        holder = list;
        break;
    }
    if (holder == 0)
        return lc::kNoErr;   // a block drawn from outside the current publication's lists
    const std::int32_t frameKey = textBlock->frameKey;
    const std::int32_t counterpartKey = textBlock->text.counterpartKey;
    // A frameKey of -1 means the block lies in no frame. That decides where the counterpart is
    // looked for: the other list for framed text, the page objects for plain text.
    if (frameKey != -1) {
        // A frame's text: its counterpart lies in the other of the two lists.
        const HSTORELIST other = holder == ctx.frameContents ? ctx.pageObjects : ctx.frameContents;
        if (other != 0 && counterpartKey != -1)
            lc::IgnoreCode(CopySegToCounterpart(textBlock, other),
                           "a frame's text without a counterpart has nothing to follow it");
    } else if (counterpartKey != -1 && ctx.pageObjects != 0) {
        // The sync call takes a segment it may write to, while this function promises not to
        // change `textBlock`, so it works on a copy.
        SEGMENT copy = *textBlock;
        lc::IgnoreCode(SyncSegCounterpart(&copy, ctx.pageObjects, false),
                       "the counterpart is brought up to date again by the frame code");
    }
    return lc::kNoErr;
}

// Called for pieces the walk passes over, so a block keeps its inline-graphic word even when the
// line holding the graphic lies outside the clip. A failure goes into walk->error; success leaves
// that field alone.
void NoteIfInline(StoryStorage* storage, SEGMENT* textBlock, const LineRecord& line,
                  LineWalk* walk)
{
    if ((line.flagsB & kLineBInlineGraphic) == 0)
        return;
    if (lc::ErrCode err = NoteInlineGraphics(storage, textBlock); err != lc::kNoErr)
        walk->error = err;
}

// Reads the current piece (walk->lineIndex) into *line and builds its rectangle on `top`.
bool ReadPiece(LineWalk* walk, StoryStorage* storage, LineRecord* line, ShortRect* rect,
               const ShortRect& base, std::int16_t top)
{
    if (lc::ErrCode err = ReadLineRecord(storage, walk->lineIndex, line); err != lc::kNoErr) {
        walk->error = err;
        return false;
    }
    // The sums are made in 32 bits and clamped to +/-32767 afterwards, since the rectangle's
    // 16-bit fields would wrap for a block near the edge of the coordinate range.
    const std::int32_t left = base.left + line->x;
    const std::int32_t right = left + line->width;
    // RowHeightOf changes walk->row, so it must run once per piece and in line order. Skipping or
    // repeating a piece would give later pieces of the row the wrong height.
    const std::int32_t bottom = top + RowHeightOf(*line, &walk->row);
    *rect = ShortRect{static_cast<std::int16_t>(std::clamp(left, -32767, 32767)), top,
                      static_cast<std::int16_t>(std::clamp(right, -32767, 32767)),
                      static_cast<std::int16_t>(std::clamp(bottom, -32767, 32767))};
    return true;
}

// What every piece of one block is drawn with.
struct PieceOutput {
    const ViewServices* view;
    StoryStorage* storage;
    SEGMENT* textBlock;
    ShortRect clip;
    ShortRect base;
    const FIXMATRIX* matrix;
    // A forced draw images pieces of any size, is not polled for interruption and shows no
    // highlight.
    bool forced;
    // True for a printer and also for PostScript output. Either way pieces are imaged at any size
    // and their images are built afresh instead of taken from the kept ones.
    bool printing;
    std::int16_t zoom;
    // The smallest device size at which text is still imaged once the zoom is above 256.
    std::uint16_t threshold;
    std::uint16_t options;
};

PieceOutput MakeOutput(const ViewServices* view, StoryStorage* storage, SEGMENT* textBlock,
                       const ShortRect& clip, const ShortRect& base, const FIXMATRIX* matrix,
                       bool forced)
{
    // The view call fills all three values, but just the zoom goes into the result.
    std::int16_t zoom = 256;
    std::int16_t num = 1;
    std::int16_t den = 1;
    view->getViewScale(&zoom, &num, &den);
    const DocumentState& g = CurrentPub();
    return PieceOutput{view,   storage,
                       textBlock, clip,
                       base,   matrix,
                       forced, view->isPrinting() || IsPSTextOutput(),
                       zoom,   g.settings.prefWord1426,
                       g.settings.options1420};
}

void DrawPiece(const PieceOutput& out, LineWalk* walk, const LineRecord& line,
               const ShortRect& rect)
{
    if (line.charCount == 0)
        return;   // space records hold nothing to show
    // Counted before the choice between imaging and greeking, so the total covers both.
    ++g_piecesDrawn;
    const ViewServices* view = out.view;
    const std::int16_t rowHeight = static_cast<std::int16_t>(rect.bottom - rect.top);
    const std::int32_t size = GreekTestSize(line, rowHeight, walk->para);
    // The greeking threshold is in device units, so the size is converted before LineIsImaged
    // compares it.
    const std::int32_t deviceSize = view->pageToDeviceLengthY(size);
    const ShortRect deviceRect = DeviceRectOf(view, rect, out.matrix);
    const std::int16_t baseline = static_cast<std::int16_t>(rect.top + line.baseline);
    const std::int16_t deviceBaseline = DeviceY(view, rect.left, baseline, out.matrix);
    // Two independent reasons, each needing its preference bit and the matching line flag; either
    // one is enough.
    const bool highlight =
        ((out.options & kPrefHighlightCut) != 0 && (line.flagsB & kLineBCut) != 0) ||
        ((out.options & kPrefHighlightMarked) != 0 && (line.flagsB & kLineBRedraw) != 0);
    if (!LineIsImaged(line, deviceSize, out.zoom, out.threshold, out.printing, out.forced)) {
        if (g_suppressed)
            return;
        // A greeked piece gets the highlight or the grey bar, not both. Drawing is complete at
        // this point, as no image is needed.
        if (highlight)
            CurrentTextDrawDevice().highlightDeviceRect(&deviceRect);
        else
            CurrentTextDrawDevice().drawGreekBar(&deviceRect, deviceBaseline);
        return;
    }
    // The screen draws from the kept images; a printer's images are built for each page.
    KeptLine kept;
    // `image` stays 0 for a kept image, and the end of the function uses that to tell whether
    // there is a handle to unlock and free.
    HGLOBAL image = 0;
    LineImageHeader* h = nullptr;
    if (out.printing) {
        image = BuildLineImage(out.storage, line, walk->position, rect, walk->block);
        h = image ? LockLineImage(image) : nullptr;
    } else {
        // `h` points into the local `kept`, so it is valid just until this function returns.
        if (KeptImageOfLine(out.storage, line, walk->position, rect, walk->block, &kept))
            h = &kept.header;
    }
    if (!h) {
        // An image that cannot be built is greeked.
        if (!g_suppressed)
            CurrentTextDrawDevice().drawGreekBar(&deviceRect, deviceBaseline);
        // This handle exists but could not be locked, so it is freed without an unlock, and under
        // the same flag as on the normal path.
        if (image && (out.storage->flags & kStoryPrivateLineImages) != 0)
            FreeLineImage(image);
        return;
    }
    // Drawn before everything else so that the text lands on top of it. A forced piece skips it.
    if (highlight && !out.forced && !g_suppressed)
        CurrentTextDrawDevice().highlightDeviceRect(&deviceRect);
    // walk->leader carries the leader's state from piece to piece. This is why LineTouchesClip
    // hands over the pieces at both ends of a tab even when they lie outside the clip.
    DrawTabLeader(&walk->leader, out.storage, h, line, rect, walk->position, out.textBlock);
    lc::IgnoreCode(DrawRangeBoxes(out.storage, h, line, walk->position, rect, out.textBlock),
                   "a box that cannot be built is skipped");
    if (walk->ruleFlags != 0 && !g_suppressed)
        lc::IgnoreCode(DrawParagraphRules(out.storage, walk->block, &walk->blockList,
                                          walk->lineIndex, out.clip, rect, out.base, baseline,
                                          walk->ruleFlags, walk->para, out.textBlock),
                       "a rule that cannot be built is skipped");
    // Tells the annotation and run drawers whether they draw for the screen (1) or for print (0).
    const std::int16_t screen = out.printing ? 0 : 1;
    DrawAnnotations(h, out.clip, out.storage, out.textBlock, 0, screen, out.matrix,
                    kAllAboveAnnotations);
    DrawImageRuns(h, out.clip, out.storage, out.textBlock, 0, screen, out.matrix);
    // A kept image has no handle here, so there is nothing to release.
    if (image == 0)
        return;
    // Unlock comes before the free. The handle is freed here just for stories with private line
    // images.
    UnlockLineImage(image);
    if ((out.storage->flags & kStoryPrivateLineImages) != 0)
        FreeLineImage(image);
}

void InvalidatePiece(const ViewServices* view, const ShortRect& rect, const ShortRect& base,
                     const FIXMATRIX* matrix)
{
    // The whole width of the block: a leader or a rule of the piece may reach beyond it.
    const ShortRect band{base.left, rect.top, base.right, rect.bottom};
    const ShortRect device = DeviceRectOf(view, band, matrix);
    view->invalidateDeviceRect(&device);
}

// Reads the base bounds and (for a transformed block) the matrix.
lc::ErrCode BlockGeometry(const SEGMENT* textBlock, ShortRect* base, FIXMATRIX* matrix,
                          bool* transformed)
{
    // For an untransformed block the stored bounds are the base bounds and *matrix is left
    // untouched, so callers must pass a null matrix on whenever *transformed is false.
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    const SegXformContext xctx = SegXformContextOf(ctx);
    *transformed = IsTransformed(*textBlock);
    if (!*transformed) {
        *base = textBlock->bounds;
        return lc::kNoErr;
    }
    if (lc::ErrCode err = GetSegBaseBounds(xctx, textBlock, base); err != lc::kNoErr)
        return err;
    return GetSegMatrix(xctx, textBlock, matrix);
}

}  // namespace

bool IsDrawingVerticalText()
{
    return g_vertical;
}

std::uint64_t TextPiecesDrawn()
{
    return g_piecesDrawn;
}

bool IsTextOutputSuppressed()
{
    return g_suppressed;
}

void SetTextOutputSuppressed(bool on)
{
    g_suppressed = on;
}

// LineContinuesRow says that the next piece belongs to the same row. Pieces of heights 240, 200
// and 200, the first two continuing, give 240, 240 and 240; the third closes the row. A following
// single piece of height 180 then gives its own 180.
std::int16_t RowHeightOf(const LineRecord& line, RowCarry* carry)
{
    const bool continues = LineContinuesRow(line);
    if (!carry->open) {
        if (continues) {
            carry->open = true;
            carry->height = line.height;
        }
        return line.height;
    }
    if (!continues)
        carry->open = false;
    return carry->height;
}

// Errs towards 1, because the piece's own rectangle does not cover all that is drawn with it:
// leaders, paragraph rules and the marks of zero-width pieces can lie beyond it.
int LineTouchesClip(const ShortRect& lineRect, const ShortRect& clip, bool forced,
                    const LineRecord& line, std::uint16_t ruleFlags, const SEGMENT*,
                    const FIXMATRIX* matrix)
{
    if (forced)
        return 1;
    if (Overlaps(Mapped(lineRect, matrix), clip))
        return 1;
    // A leader reaches from a piece ending at a tab to the piece the tab stop placed: either
    // may lie outside the clip while the leader crosses it.
    if (LineEndKind(line) == kEndTab || (line.flagsA & kLineATabMask) != 0)
        return 1;
    // Paragraph rules can span the full interval, and a zero-width piece has no extent to test, so
    // the rectangle is widened to intervalWidth and tested again.
    if (line.charCount > 0 && (ruleFlags != 0 || line.width == 0)) {
        ShortRect wide = lineRect;
        // The widening starts from the edge the text is set against. With an interval of 300, a
        // right-aligned piece ending at 500 is tested from 200 to 500, while one starting at 100
        // with another alignment is tested from 100 to 400.
        if (LineAlignment(line) == lc::kAlignRight)
            wide.left = static_cast<std::int16_t>(wide.right - line.intervalWidth);
        else
            wide.right = static_cast<std::int16_t>(wide.left + line.intervalWidth);
        if (Overlaps(Mapped(wide, matrix), clip))
            return 1;
    }
    return 0;
}

// *flags is zeroed first and *out is written on success alone, so after an error the caller has no
// rules to draw and its old paragraph data.
lc::ErrCode ParaRuleFlags(StoryStorage* storage, std::int32_t position, lc::ParaSpec* out,
                          std::uint16_t* flags)
{
    *flags = 0;
    const HSTORELIST paras = storage ? storage->lists[kSlotParaSpecs] : 0;
    if (paras == 0)
        return lc::Fail(lc::kErrRefused);
    std::int32_t index = 0;
    std::int32_t offset = 0;
    std::uint8_t* run = nullptr;
    if (lc::ErrCode err = FindRunAt(paras, CacheOfSlot(storage, kSlotParaSpecs), position,
                                    &index, &offset, &run);
        err != lc::kNoErr)
        return err;
    lc::ParaSpec spec{};
    // The stored element may be shorter than ParaSpec; the copy is limited to its size and the
    // remaining fields keep their defaults. The data is copied out before the release, which ends
    // access to `run`.
    if (run)
        std::memcpy(&spec, run, std::min<std::size_t>(sizeof spec, FSGetListElementSize(paras)));
    lc::IgnoreCode(FSReleaseElement(paras), "read only");
    *out = spec;
    const std::uint16_t above = spec.ruleAbove.flags;
    const std::uint16_t below = spec.ruleBelow.flags;
    *flags = static_cast<std::uint16_t>(((above & lc::kRuleOn) != 0 ? kRuleFlagAbove : 0) |
                                        ((below & lc::kRuleOn) != 0 ? kRuleFlagBelow : 0));
    return lc::kNoErr;
}

// Takes the leading out of the row height to estimate the size of the text. Row height 240 and
// baseline 180 at 120 percent give 200 and 150, so the result is 200.
std::int32_t GreekTestSize(const LineRecord& line, std::int16_t rowHeight,
                           const lc::ParaSpec& para)
{
    // A paragraph without an automatic-leading percent counts as 100 %.
    const std::int32_t percent = para.spacingPercent != 0 ? para.spacingPercent : 100;
    const std::int32_t byHeight = static_cast<std::int32_t>(rowHeight) * 100 / percent;
    const std::int32_t byBaseline = static_cast<std::int32_t>(line.baseline) * 100 / percent;
    return std::max(byHeight, byBaseline);
}

// Greeking needs every condition to fail: on screen, not forced, zoom above 256, no inline
// graphic, and a size under the threshold. At zoom 512 with threshold 9, a device size of 8 is
// greeked and 9 is imaged.
bool LineIsImaged(const LineRecord& line, std::int32_t deviceSize, std::int16_t zoom,
                  std::uint16_t greekThreshold, bool printing, bool forced)
{
    return printing || zoom <= 256 || deviceSize >= greekThreshold || forced ||
           (line.flagsB & kLineBInlineGraphic) != 0;
}

// Returns 0 both at the end of the block and on a failure; walk->error tells them apart. At the
// end of the block, *line and *lineRect still hold the last piece.
int StepDrawLine(LineWalk* walk, StoryStorage* storage, LineRecord* line, ShortRect* lineRect,
                 const ShortRect& base)
{
    walk->linesDone += 1;
    // linesDone counts the finished pieces, so a block with lineCount 3 steps twice and stops on
    // the third call.
    if (walk->linesDone >= walk->block.lineCount)
        return 0;
    // Copied because ReadPiece overwrites *line, while the row, position and paragraph tests below
    // need the piece just left.
    const LineRecord previous = *line;
    std::int32_t top = lineRect->top;
    // Pieces of one row share its top; the top moves down after the row's last piece. A row from
    // 100 to 124 puts the next one at 124.
    if (!LineContinuesRow(previous))
        top += lineRect->bottom - lineRect->top;
    // The position must move on before the paragraph lookup below, which asks for the paragraph at
    // the start of the new piece.
    walk->position += previous.charCount;
    walk->lineIndex += 1;
    // The paragraph data is read again just after a paragraph end; between such ends the values in
    // the walk remain valid.
    if (LineEndKind(previous) == kEndParagraph) {
        if (lc::ErrCode err = ParaRuleFlags(storage, walk->position, &walk->para,
                                            &walk->ruleFlags);
            err != lc::kNoErr) {
            walk->error = err;
            return 0;
        }
    }
    return ReadPiece(walk, storage, line, lineRect, base,
                     static_cast<std::int16_t>(std::clamp(top, -32767, 32767)))
               ? 1
               : 0;
}

// Each call continues from the state in `walk`: the first finds the block and reads its first
// piece, later ones step until a piece touches the clip. A result of 0 can mean the end, a block
// not in the story, or an error, so the caller has to check walk->error afterwards.
int NextDrawLine(SEGMENT* textBlock, LineWalk* walk, StoryStorage* storage, LineRecord* line,
                 ShortRect* lineRect, const ShortRect& clip, const ShortRect& base,
                 const FIXMATRIX* matrix)
{
    if (!textBlock || !walk || !storage || !line || !lineRect || walk->error != lc::kNoErr)
        return 0;
    // A negative blockIndex marks a walk that has not yet found its block, so this search and the
    // windowshade update run once per walk.
    if (walk->blockIndex < 0) {
        const std::int32_t count = BlockRecordCount(storage);
        const std::int32_t key = textBlock->text.blockEntryId;
        std::int32_t chars = 0;
        std::int32_t lines = 0;
        StoryBlockRecord record{};
        std::int32_t index = 0;
        for (; index < count; ++index) {
            if (lc::ErrCode err = ReadBlockRecord(storage, index, &record); err != lc::kNoErr) {
                walk->error = err;
                return 0;
            }
            if (record.key == key)
                break;
            chars += record.charCount;
            lines += record.lineCount;
        }
        // Not an error: blockIndex stays negative, and DrawTextBlockLines takes that as the sign
        // to put the inline-graphic word back.
        if (index >= count)
            return 0;
        walk->block = record;
        walk->blockIndex = index;
        walk->position = chars;
        walk->lineIndex = lines;
        walk->linesDone = 0;
        walk->haveLine = false;
        walk->row = RowCarry{};
        if (lc::ErrCode err = UpdateWindowshade(textBlock, storage, chars + record.charCount);
            err != lc::kNoErr) {
            walk->error = err;
            return 0;
        }
    }
    if (!walk->haveLine) {
        if (walk->block.lineCount == 0)
            return 0;
        // Must come before the first clip test, which depends on the rule flags.
        if (lc::ErrCode err = ParaRuleFlags(storage, walk->position, &walk->para,
                                            &walk->ruleFlags);
            err != lc::kNoErr) {
            walk->error = err;
            return 0;
        }
        if (!ReadPiece(walk, storage, line, lineRect, base, base.top))
            return 0;
        walk->haveLine = true;
        if (LineTouchesClip(*lineRect, clip, walk->forced, *line, walk->ruleFlags, textBlock,
                            matrix))
            return 1;
        NoteIfInline(storage, textBlock, *line, walk);
    }
    for (;;) {
        if (!StepDrawLine(walk, storage, line, lineRect, base))
            return 0;
        if (LineTouchesClip(*lineRect, clip, walk->forced, *line, walk->ruleFlags, textBlock,
                            matrix))
            break;
        // The piece will not be returned, so its inline graphic has to be noted here.
        NoteIfInline(storage, textBlock, *line, walk);
        if (walk->error != lc::kNoErr)
            return 0;
    }
    const ShortRect shown = Mapped(*lineRect, matrix);
    // Forced, tab and ruled pieces can be accepted although they lie below the clip. With a clip
    // bottom of 500, a mapped top of 499 is returned and one of 500 ends the walk, except for a
    // zero-width piece, which is still returned.
    return shown.top < clip.bottom || line->width == 0 ? 1 : 0;
}

// option40 becomes 1 for the story's first block, and option41 tells how the thread goes on after
// this one. `endPosition` is the character position just past the block. A block missing from the
// story leaves both bytes alone and is no error.
lc::ErrCode UpdateWindowshade(SEGMENT* textBlock, StoryStorage* storage,
                              std::int32_t endPosition)
{
    if (!textBlock || !storage)
        return lc::Fail(lc::kErrRefused);
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    const std::int32_t count = BlockRecordCount(storage);
    const std::int32_t key = textBlock->text.blockEntryId;
    std::int32_t index = -1;
    for (std::int32_t i = 0; i < count; ++i) {
        StoryBlockRecord record{};
        if (lc::ErrCode err = ReadBlockRecord(storage, i, &record); err != lc::kNoErr)
            return err;
        if (record.key == key) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return lc::kNoErr;
    const std::uint8_t first = index == 0 ? 1 : 0;
    std::uint8_t thread = textBlock->text.option41;
    if (!KeepsThreadState(tools->toolState())) {
        // The order matters. In a story of 500 characters a block ending at 500 ends the thread,
        // whether or not it is the last record; the last record ending at 400 is overset; an
        // earlier one ending at 400 continues.
        if (endPosition >= static_cast<std::int32_t>(StoryCharCount(storage)))
            thread = kThreadEndsHere;
        else if (index == count - 1)
            thread = kThreadOverset;
        else
            thread = kThreadContinues;
    }
    // Unchanged bytes are not written, so an ordinary repaint does not dirty the store.
    if (first == textBlock->text.option40 && thread == textBlock->text.option41)
        return lc::kNoErr;
    textBlock->text.option40 = first;
    textBlock->text.option41 = thread;
    return WriteBackTextBlock(textBlock);
}

lc::ErrCode NoteInlineGraphics(StoryStorage* storage, SEGMENT* textBlock)
{
    if (!storage || !textBlock)
        return lc::Fail(lc::kErrRefused);
    const HSTORELIST inlines = storage->lists[kSlotInlineObjects];
    // A value other than -1 means the list is already noted. As DrawTextBlockLines resets the word
    // to -1 before its walk, several inline lines cause one write.
    if (textBlock->text.inlineListId != -1 || inlines == 0)
        return lc::kNoErr;
    textBlock->text.inlineListId = FSGetListId(inlines);
    return WriteBackTextBlock(textBlock);
}

lc::ErrCode DrawTextBlockLines(SEGMENT* textBlock, const ShortRect* clip, StoryStorage* storage,
                               std::int16_t forced, const TextDrawDevice& device)
{
    if (!textBlock || !clip || !storage)
        return lc::Fail(lc::kErrRefused);
    const ViewServices* view = nullptr;
    if (lc::ErrCode err = GetServices(&view); err != lc::kNoErr)
        return err;
    // Makes `device` the one CurrentTextDrawDevice returns until this function ends.
    const ScopedTextDrawDevice onDevice(device);
    const bool savedVertical = g_vertical;
    g_vertical = (storage->flags & kStoryDrawVertical) != 0;
    device.resetTextDrawState();
    const std::int16_t inlineBefore = textBlock->text.inlineListId;
    // Set again below while a line of the block still holds an inline graphic.
    textBlock->text.inlineListId = -1;

    ShortRect base{};
    FIXMATRIX matrix{};
    bool transformed = false;
    if (lc::ErrCode err = BlockGeometry(textBlock, &base, &matrix, &transformed);
        err != lc::kNoErr) {
        textBlock->text.inlineListId = inlineBefore;
        g_vertical = savedVertical;
        return err;
    }
    const FIXMATRIX* m = transformed ? &matrix : nullptr;
    // The walk goes on even when there is no output, because it also brings the windowshade bytes
    // and the inline-graphic word up to date.
    lc::IgnoreCode(device.prepareTextOutput() != 0 ? lc::kNoErr : lc::kErrRefused,
                   "without an output DC the drawers draw nothing");
    const PieceOutput out = MakeOutput(view, storage, textBlock, *clip, base, m, forced != 0);

    LineWalk walk{};
    walk.forced = forced != 0;
    LineRecord line{};
    ShortRect rect{};
    bool interrupted = false;
    while (NextDrawLine(textBlock, &walk, storage, &line, &rect, *clip, base, m)) {
        // Once the answer is yes the poll is not asked again, so the rest of the block is treated
        // alike.
        if (!out.forced && !out.printing && !interrupted)
            interrupted = view->checkRedrawInterrupt() != 0;
        if (interrupted) {
            // The walk carries on instead of stopping, so that each remaining piece that meets the
            // clip is invalidated for the later paint.
            InvalidatePiece(view, rect, base, m);
            continue;
        }
        DrawPiece(out, &walk, line, rect);
    }
    lc::ErrCode err = walk.error;
    // A new list id was already stored by NoteInlineGraphics; what remains to be stored here is
    // the loss of one. If the word was 7 and is still -1 after the walk, the block no longer shows
    // an inline graphic and -1 is written.
    if (walk.blockIndex >= 0 && textBlock->text.inlineListId != inlineBefore &&
        textBlock->text.inlineListId == -1)
        err = Keep(err, WriteBackTextBlock(textBlock));
    // DrawParagraphRules is handed this list for each ruled piece, so it is released once, after
    // the last piece.
    ReleaseBlockList(&walk.blockList);
    if (walk.blockIndex < 0)
        textBlock->text.inlineListId = inlineBefore;   // the block is not in this story
    g_vertical = savedVertical;
    return err;
}

// `top` and `bottom` are depths below the top of the block's base bounds, not page coordinates. An
// empty or reversed band does nothing, and neither does a segment that is not text.
void InvalidateTextBlockBand(const SEGMENT* textBlock, std::int16_t top, std::int16_t bottom)
{
    if (!textBlock || bottom <= top || GetSegKind(*textBlock) != kSegKindText)
        return;
    const ViewServices* view = nullptr;
    if (GetServices(&view) != lc::kNoErr)
        return;
    ShortRect base{};
    FIXMATRIX matrix{};
    bool transformed = false;
    if (BlockGeometry(textBlock, &base, &matrix, &transformed) != lc::kNoErr)
        return;
    auto at = [&](std::int32_t depth) {
        // Added in 32 bits, then clamped: a base top of 30000 and a depth of 5000 give 32767, not
        // a wrapped negative value.
        return static_cast<std::int16_t>(std::clamp<std::int32_t>(base.top + depth, -32767, 32767));
    };
    const ShortRect band{base.left, at(top), base.right, at(bottom)};
    InvalidatePiece(view, band, base, transformed ? &matrix : nullptr);
}

// Draws one piece from the caller's line and rectangle instead of reading the stored list. The
// caller keeps `walk` between calls, as it carries the row height and the tab leader from piece to
// piece.
void DrawComposedLine(ComposedLineDraw* draw)
{
    if (!draw || !draw->storage || !draw->walk || !draw->textBlock)
        return;
    const ViewServices* view = nullptr;
    if (GetServices(&view) != lc::kNoErr)
        return;
    ShortRect base{};
    FIXMATRIX matrix{};
    bool transformed = false;
    if (BlockGeometry(draw->textBlock, &base, &matrix, &transformed) != lc::kNoErr)
        return;
    const FIXMATRIX* m = transformed ? &matrix : nullptr;
    LineWalk* walk = draw->walk;
    walk->block = draw->block;
    walk->position = draw->position;
    walk->lineIndex = draw->lineIndex;
    // Called for its effect on the row carry, not its result. It comes before the clip test so
    // that a piece outside the clip still opens or closes its row.
    RowHeightOf(draw->line, &walk->row);
    if (ParaRuleFlags(draw->storage, draw->position, &walk->para, &walk->ruleFlags) !=
        lc::kNoErr)
        return;
    if (!Overlaps(Mapped(draw->lineRect, m), draw->clip) &&
        !LineTouchesClip(draw->lineRect, draw->clip, false, draw->line, walk->ruleFlags,
                         draw->textBlock, m))
        return;
    const PieceOutput out =
        MakeOutput(view, draw->storage, draw->textBlock, draw->clip, base, m, false);
    const ScopedTextDrawDevice onDevice(draw->device ? *draw->device : NoTextDrawDevice());
    DrawPiece(out, walk, draw->line, draw->lineRect);
}

lc::ErrCode DrawTextBlock(SEGMENT* textBlock, const ShortRect* clip,
                          const TextDrawDevice& device)
{
    if (!textBlock || !clip || GetSegKind(*textBlock) != kSegKindText)
        return lc::Fail(lc::kErrRefused);
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (IsTransformed(*textBlock)) {
        ShortRect base{};
        if (lc::ErrCode err = GetSegBaseBounds(SegXformContextOf(ctx), textBlock, &base);
            err != lc::kNoErr)
            return err;
        // A transformed block whose base bounds have no height has nothing to draw.
        if (base.bottom == base.top)
            return lc::kNoErr;
    }
    const std::int32_t storyId = textBlock->text.storyId;
    if (storyId == -1)
        return lc::kNoErr;
    const ViewServices* view = nullptr;
    const EditServices* edit = nullptr;
    const ToolsServices* tools = nullptr;
    const StoryEditorServices* editor = nullptr;
    if (lc::ErrCode err = GetServices(&view, &edit, &tools, &editor); err != lc::kNoErr)
        return err;
    // Drawing only brings the windowshade bytes up to date: a store without changes before
    // it is left without changes after it.
    const bool hadChanges = ctx.store != 0 && FSHasChanges(ctx.store) != 0;

    std::int32_t selStart = 0;
    std::int32_t selLength = 0;
    std::int32_t selStory = -1;
    const bool selectionStory =
        edit->getTextSelRange(&selStart, &selLength, &selStory) && selStory == storyId;
    StoryStorage* storage = nullptr;
    bool opened = false;
    // The story holding the selection may already be open with edits in progress, so its own
    // storage is used and not closed here; `opened` records which case applies.
    if (selectionStory) {
        if (lc::ErrCode err = edit->openSelectionStory(&storage); err != lc::kNoErr)
            return err;
    } else {
        // Read only: drawing writes nothing into the story, and a writable close would look
        // for pointer writes in every changed block of its streams, giving each a new stamp
        // (FSListStamp) that the kept line images would have to check against the bytes.
        if (lc::ErrCode err = OpenStoryStorage(&ctx, storyId, 0, &storage); err != lc::kNoErr)
            return err;
        opened = true;
    }
    if (!storage)
        return lc::Fail(lc::kErrRefused);

    // The storage can be shared with the selection, so the two bits set for this block are put
    // back after drawing.
    const std::int16_t savedFlags = storage->flags;
    std::int16_t flags = static_cast<std::int16_t>(storage->flags & ~kStoryPrivateLineImages);
    if ((textBlock->flags & kSegPrivateLineImages) != 0)
        flags = static_cast<std::int16_t>(flags | kStoryPrivateLineImages);
    // In a frame the block's own flag decides on vertical text; outside one the story's flag
    // stands.
    if (textBlock->frameKey != -1) {
        flags = static_cast<std::int16_t>(flags & ~kStoryDrawVertical);
        if ((textBlock->flags2 & kSeg2VerticalText) != 0)
            flags = static_cast<std::int16_t>(flags | kStoryDrawVertical);
    }
    storage->flags = flags;

    lc::ErrCode err = lc::kNoErr;
    // A story kept for the active story editor is shown as a placeholder on screen, but printing
    // still draws its text.
    if ((storage->flags & kStoryKeptForEditor) != 0 && editor->isStoryEditorActive() &&
        !view->isPrinting())
        device.drawTextPlaceholder(textBlock);
    else
        err = DrawTextBlockLines(textBlock, clip, storage, 0, device);

    // Limited to the two borrowed bits, so other flags changed while drawing survive. It has to
    // happen before the storage is closed below.
    const std::int16_t restoredBits = kStoryDrawVertical | kStoryPrivateLineImages;
    storage->flags = static_cast<std::int16_t>((storage->flags & ~restoredBits) |
                                               (savedFlags & restoredBits));
    if (!(selectionStory && KeepsThreadState(tools->toolState())))
        ReleaseStoryLocks(storage);
    if (opened)
        err = Keep(err, CloseStoryStorage(storage));
    // Commits just the changes this draw caused. If the store already had pending changes, they
    // and the new bytes stay uncommitted for whoever began them.
    if (!hadChanges && ctx.store != 0 && FSHasChanges(ctx.store) != 0)
        err = Keep(err, FSCommit(ctx.store));
    return err;
}

TextDrawDevice PostScriptTextDevice()
{
    // Starts from the device that draws nothing and replaces two entries, so in PostScript output
    // highlights, greek bars and the like go to the empty device's functions.
    TextDrawDevice device = NoTextDrawDevice();
    device.drawRun = &WriteRunPSSplit;
    device.drawObject = &WriteObjectPS;
    return device;
}

lc::ErrCode DrawTextBlockPS(SEGMENT* textBlock, const ShortRect* clip)
{
    // The PostScript flag makes MakeOutput treat the draw as printing, so pieces are imaged at any
    // size and not interrupted. The earlier value is put back whether or not the draw succeeds.
    const bool wasPS = IsPSTextOutput();
    SetPSTextOutput(true);
    const lc::ErrCode err = DrawTextBlock(textBlock, clip, PostScriptTextDevice());
    SetPSTextOutput(wasPS);
    return err;
}

// Invalidates the text block that holds the anchor's inline list, then the old and new places of
// the anchor, and finally draws the anchor through `device`. If no block refers to the list, the
// first step is skipped.
lc::ErrCode InvalidateInlineAnchors(SEGMENT* anchor, const SEGPOS* position, PUBCONTEXT* ctx,
                                    const SEGMENT* old, const TextDrawDevice& device)
{
    if (!anchor || !position || !ctx || ctx->pageObjects == 0)
        return lc::Fail(lc::kErrRefused);
    const ViewServices* view = nullptr;
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&view, &tools); err != lc::kNoErr)
        return err;
    const std::int16_t listId = position->listId;
    const std::int32_t count = static_cast<std::int32_t>(FSGetListElementCount(ctx->pageObjects));
    SEGMENT block{};
    bool found = false;
    for (std::int32_t i = 0; i < count && !found; ++i) {
        const std::uint8_t* bytes = FSLockElement(ctx->pageObjects, i, 0);
        if (!bytes)
            continue;
        SEGMENT seg{};
        // The segment is copied out because the element is released before its fields are
        // examined, and the match is used after the loop.
        std::memcpy(&seg, bytes, sizeof seg);
        lc::IgnoreCode(FSReleaseElement(ctx->pageObjects), "read only");
        if (GetSegKind(seg) == kSegKindText && seg.text.inlineListId == listId) {
            block = seg;
            found = true;
        }
    }
    if (found) {
        StoryStorage* storage = nullptr;
        if (lc::ErrCode err = OpenStoryStorage(ctx, block.text.storyId, 1, &storage);
            err != lc::kNoErr)
            return err;
        ShortRect base{};
        FIXMATRIX matrix{};
        bool transformed = false;
        lc::ErrCode err = BlockGeometry(&block, &base, &matrix, &transformed);
        if (err == lc::kNoErr) {
            const FIXMATRIX* m = transformed ? &matrix : nullptr;
            // A clip covering the whole coordinate range lets the walk return the block's pieces
            // wherever they lie.
            const ShortRect everything{-32767, -32767, 32767, 32767};
            LineWalk walk{};
            LineRecord line{};
            ShortRect rect{};
            while (NextDrawLine(&block, &walk, storage, &line, &rect, everything, base, m))
                InvalidatePiece(view, rect, base, m);
            err = walk.error;
            ReleaseBlockList(&walk.blockList);
        }
        // The storage is closed even when the geometry or the walk failed, and the earlier error
        // is the one returned.
        err = Keep(err, CloseStoryStorage(storage));
        if (err != lc::kNoErr)
            return err;
    }
    anchor->flags = static_cast<std::uint16_t>(anchor->flags & ~(0x0800 | 0x0100));
    anchor->flags = static_cast<std::uint16_t>(anchor->flags | 0x0900);
    // `old` is the segment as it was before the change, or null if there is none; invalidating it
    // lets the place it occupied be repainted too.
    if (old)
        tools->invalSegment(old);
    tools->invalSegment(anchor);
    return device.drawObject(anchor);
}
