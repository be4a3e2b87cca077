// Line output. Everything here works on one locked line image and the story it was built
// from; page-object kinds made on the fly (rules as lines, range boxes as boxes) never enter
// a store list: they are records on the stack drawn once through the object-drawing path.
#include "compose/LineOutput.h"

#include "compose/FontList.h"
#include "compose/FreeIntervals.h"
#include "compose/LineImageBuild.h"
#include "compose/TextBlockDraw.h"

#include "foundation/DoubleByte.h"
#include "foundation/Scripts.h"
#include "platform/base/ByteOrder.h"
#include "store/ObjectRecords.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/SegXformStore.h"
#include "store/Segment.h"
#include "store/services/ViewServices.h"
#include "text/RunLists.h"
#include "text/Story.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

lc::ErrCode WriteNoText(const PSTextRun&)
{
    return lc::kNoErr;
}
lc::ErrCode WriteNoObject(SEGMENT*)
{
    return lc::kNoErr;
}
std::int32_t SameCoord(std::int32_t v)
{
    return v;
}
// One in 16.16 fixed point. WriteRunPS multiplies by it and shifts right by 16, so with this scale
// an extra of 10 stays 10, where 0x8000 would make it 5.
Real UnitScale()
{
    return 0x10000;
}
std::int16_t NoColorMode()
{
    return 0;
}

PSTextOutput g_ps{&WriteNoText, &WriteNoObject, &SameCoord, &UnitScale, &NoColorMode};
bool g_psActive = false;
// Runs still to come in the same-font group announced last. WriteRunPS sets it when it opens a
// group and counts it down after each write. Changing or resetting the output clears it, so a
// half-written group cannot swallow the start of the next one.
std::int32_t g_groupLeft = 0;

lc::ErrCode NoColourSink(std::int16_t, std::int16_t, std::int16_t)
{
    return lc::kNoErr;
}
TextColourSink g_colourSink = &NoColourSink;

// The first error wins. Both arguments are evaluated before the call, so a step passed as the
// second one still runs after an earlier failure; the closing of lists and storage below depends
// on that.
lc::ErrCode Keep(lc::ErrCode first, lc::ErrCode next)
{
    return first != lc::kNoErr ? first : next;
}

// The range is symmetric, so -32768 is not produced and a result can be negated within 16 bits.
// 40000 becomes 32767.
std::int16_t Clamp16(std::int32_t v)
{
    return static_cast<std::int16_t>(std::clamp(v, -32767, 32767));
}

// Null when the services cannot be had, so callers have to test it before converting between page
// and device units.
const ViewServices* View()
{
    const ViewServices* view = nullptr;
    return GetServices(&view) == lc::kNoErr ? view : nullptr;
}

bool IsVertical(const LineImageHeader* image)
{
    return (image->flags & kLineImageVertical) != 0;
}

bool IsAnnotationImage(const LineImageHeader* image)
{
    return (image->flags & kLineImageAnnotation) != 0;
}

// The record of the run holding `position` in the list of `slot`, copied (size bytes at
// most); *start the run's first position.
lc::ErrCode ReadRunAt(StoryStorage* storage, int slot, std::int32_t position, void* out,
                      std::size_t size, std::int32_t* start = nullptr)
{
    const HSTORELIST list = storage->lists[slot];
    std::memset(out, 0, size);
    // A story without this list is refused here, while ForRunsOver takes the same state as nothing
    // to visit. Callers that can do without the list must test for it or ignore the error.
    if (list == 0)
        return lc::Fail(lc::kErrRefused);
    std::int32_t index = 0;
    std::int32_t offset = 0;
    std::uint8_t* run = nullptr;
    if (lc::ErrCode err = FindRunAt(list, CacheOfSlot(storage, slot), position, &index, &offset,
                                    &run);
        err != lc::kNoErr)
        return err;
    // The copy takes the smaller of the two sizes. When list elements are shorter than the
    // caller's structure, the tail keeps the zeros set above. It has to be made before the
    // release, after which the run pointer must not be used.
    if (run)
        std::memcpy(out, run, std::min<std::size_t>(size, FSGetListElementSize(list)));
    lc::IgnoreCode(FSReleaseElement(list), "read only");
    // The offset is how far the position lies inside its run: position 12 at offset 2 gives a
    // start of 10.
    if (start)
        *start = position - offset;
    return lc::kNoErr;
}

// Calls visit(record, runStart, runEnd) for every run of `slot` meeting [start, end).
template <typename Visit>
lc::ErrCode ForRunsOver(StoryStorage* storage, int slot, std::int32_t start, std::int32_t end,
                        std::size_t size, Visit visit)
{
    if (storage->lists[slot] == 0)
        return lc::kNoErr;
    std::vector<std::uint8_t> record(size);
    std::int32_t pos = start;
    // The runs passed on are whole, not cut to the range. For [5, 12) over runs 0-8 and 8-20 the
    // visitor gets (0, 8) and then (8, 20), so one that needs exact ends has to clip them itself.
    while (pos < end) {
        std::int32_t runStart = 0;
        // The record is copied and its element released before the visitor runs, so a visitor may
        // read other lists of the story, as the range boxes do. The buffer is reused for the next
        // run and must not be kept.
        if (lc::ErrCode err = ReadRunAt(storage, slot, pos, record.data(), size, &runStart);
            err != lc::kNoErr)
            return err;
        // A run's length is the first 16-bit field of its record, so the size passed in must be at
        // least two bytes.
        const std::int32_t runEnd = runStart + lc::LoadLE16(record.data());
        if (runEnd <= pos)
            break;   // past the text: the last run answers every later position
        if (lc::ErrCode err = visit(record.data(), runStart, runEnd); err != lc::kNoErr)
            return err;
        pos = runEnd;
    }
    return lc::kNoErr;
}

// Draws a temporary page object (a rule or a range box) on the current output.
void DrawTemporaryObject(SEGMENT* object)
{
    // PostScript output takes precedence over the view, and with neither of them nothing is drawn.
    // The device's text state is reset on both sides, so that text drawing starts afresh after the
    // object.
    const ViewServices* view = View();
    CurrentTextDrawDevice().resetTextDrawState();
    if (g_psActive)
        lc::IgnoreCode(g_ps.writeObject(object), "an object that cannot be written is skipped");
    else if (view)
        view->drawSegment(object);
    CurrentTextDrawDevice().resetTextDrawState();
}

// The key of -1 marks a record that has no place in a store. Transform and layer come from the
// text block, so a rule or box turns with the text it belongs to and sits on its layer.
SEGMENT TemporaryObject(std::uint8_t kind, const SEGMENT* textBlock)
{
    SEGMENT seg = NewSegment(kind);
    seg.flags = kind;
    if (textBlock)
        seg.transformRef = textBlock->transformRef;
    seg.key = -1;
    seg.layerKey = textBlock ? textBlock->layerKey : -1;
    return seg;
}

}  // namespace

// ---- hooks ----

PSTextOutput& CurrentPSTextOutput()
{
    return g_ps;
}

void ResetPSTextOutput()
{
    g_ps = PSTextOutput{&WriteNoText, &WriteNoObject, &SameCoord, &UnitScale, &NoColorMode};
    g_groupLeft = 0;
}

bool IsPSTextOutput()
{
    return g_psActive;
}

void SetPSTextOutput(bool on)
{
    g_psActive = on;
    g_groupLeft = 0;
}

TextColourSink& CurrentTextColourSink()
{
    return g_colourSink;
}

bool ColourPrintsHere(std::int16_t)
{
    return true;
}

// ---- runs ----

std::int32_t DrawImageRuns(LineImageHeader* image, const ShortRect& clip, StoryStorage* storage,
                           SEGMENT* textBlock, std::int16_t, std::int16_t screen,
                           const FIXMATRIX* matrix)
{
    if (!image)
        return 0;
    const bool vertical = IsVertical(image);
    const bool gridded = image->para.gridTwips != 0;
    const bool annotation = IsAnnotationImage(image);
    // The device pen. Each branch for a run with slots adds the run's width, even when nothing is
    // drawn, because the runs after it are placed from this sum.
    std::int32_t x = image->leftX + image->firstGlyphX;
    std::int32_t last = 0;
    const ViewServices* view = View();
    for (std::int32_t r = 0; r < image->runCount; ++r) {
        LineImageRun& run = image->runs[r];
        const std::int32_t slots = run.spec.runLength;
        if (slots == 0)
            continue;
        // The result is the slot count of the last run that has any, not a total for the line.
        last = slots;
        const bool doubleByte = (run.flags & kRunDoubleByte) != 0;
        // For a double-byte run in a vertical line a positive shift is left out and a negative one
        // still applies. Other runs take the shift whatever its sign.
        if (!(doubleByte && vertical) || run.xShift < 0)
            x += run.xShift;
        std::int32_t y = image->baselineY + run.baselineShift;
        // An annotation's image is left out because DrawAnnotations has already put its base run's
        // offset into the baseline; adding one here would move it twice.
        if ((vertical || gridded) && !annotation)
            y += VerticalRunOffset(image, r, 0);
        // This comes before the test for suppressed text, so inline graphics are still drawn when
        // only the text is held back.
        if ((run.flags & kRunInlineGraphic) != 0) {
            // An inline graphic: its anchored object, placed in page units.
            if (run.anchorKey != -1 && view && storage && textBlock) {
                const ShortPoint device{Clamp16(x), Clamp16(y)};
                ShortPoint page{};
                view->deviceToPagePoint(&device, &page);
                lc::IgnoreCode(DrawInlineGraphic(storage, run.anchorKey, storage->storyId,
                                                 page.h, page.v, clip, textBlock, matrix),
                               "an object that cannot be drawn is skipped");
                lc::IgnoreCode(NoteInlineGraphics(storage, textBlock),
                               "the word is noted again at the next draw");
            }
            x += run.width;
            continue;
        }
        if (IsTextOutputSuppressed()) {
            x += run.width;
            continue;
        }
        // A fixed space draws no glyphs of its own, but annotations other than those above the
        // line hang on its index and are drawn from here. The annotation test keeps an
        // annotation's image from looking for annotations in turn.
        if ((run.flags & kRunFixedSpace) != 0) {
            x += run.width;
            if (!annotation)
                DrawAnnotations(image, clip, storage, textBlock, 0, screen, matrix, r);
            continue;
        }
        if (ColourPrintsHere(run.spec.color)) {
            const TextRunDrawer drawer = CurrentTextDrawDevice().drawRun;
            if (drawer)
                drawer(image, r, 0, x, y, textBlock);
        }
        x += run.width;
    }
    return last;
}

// Returns how far to move a run from the line's baseline so that it sits centred in the band,
// which is the line ascent or the grid step if smaller. For a single-byte screen run of height 20
// and ascent 16 in an ascent of 24 without a grid: (20 - 24) / 2 = -2, then -2 + 16 - 20 = -6. The
// run reaches from 22 to 2 above the baseline, with 2 left free on either side.
std::int32_t VerticalRunOffset(const LineImageHeader* image, std::int32_t runIndex,
                               std::int16_t kind)
{
    if (!image || runIndex < 0 || runIndex >= image->runCount)
        return 0;
    const LineImageRun& run = image->runs[runIndex];
    const bool doubleByte = (run.flags & kRunDoubleByte) != 0;
    const bool ps = IsPSTextOutput();
    const bool korean = lc::GetFontCodePage(run.spec.font) == lc::kScriptKorean;
    const std::int32_t fullHeight = run.fontHeight;
    const std::int32_t e = run.fontAscent;
    // The height to centre: the ascent alone for PostScript and for double-byte runs in fonts that
    // are not Korean, the full font height otherwise.
    std::int32_t c = fullHeight;
    if ((doubleByte && !korean) || ps)
        c = e;
    std::int32_t d = image->ascent;
    // With this bit set the annotation's share of the ascent does not belong to the band, so the
    // text is centred in what remains.
    if ((image->para.cjk[kCjkBreakOptions] & 0x0020) != 0)
        d -= image->annotationHeight;
    std::int32_t g = 0;
    if (image->para.gridTwips != 0) {
        if (const ViewServices* view = View())
            g = view->pageToDeviceLengthY(image->para.gridTwips);
    }
    // A grid of 0, or one that cannot be converted because there is no view, leaves the whole
    // ascent as the band.
    const std::int32_t m = g != 0 ? std::min(g, d) : d;
    std::int32_t o = 0;
    if (c < m) {
        o = (m - d) + (c - m) / 2;
    } else {
        // A run at least as tall as the band is not centred. It is moved by the gap between band
        // and ascent: band 10, ascent 24 and height 16 give 10 - 24 = -14. The move is 0 when the
        // run fills the ascent too and the band is no smaller, or the run is double-byte or of
        // kind 2.
        o = c - d;
        if (c >= d && (m >= d || doubleByte || kind == 2))
            o = 0;
        else if (m < d && m < c)
            o = m - d;
    }
    // Under PostScript a single-byte run in a Korean font counts as single-byte here; on other
    // output it takes the path of the double-byte ones.
    const bool singleByte = !doubleByte && kind != 2 && !(korean && !ps);
    // Both forms add the ascent and take off the smaller of band and height, which turns the
    // position of the run's top into one for its baseline.
    if (singleByte)
        return m < c ? o + e - m : o + e - c;
    // Outside PostScript the part of the font height below the ascent is taken off as well. When
    // ascent and height are equal there is nothing to take.
    if (!ps && e != fullHeight)
        return o + (e - fullHeight);
    return o;
}

// The distance is counted from the line's first glyph, so the caller adds the image's left edge
// and first-glyph offset. It sums shifts and widths of the runs before, then the advances inside
// the run up to the base character: first slot 10 and base byte 14 add four slots.
std::int32_t AnnotationBaseX(const LineImageHeader* image, std::int32_t runIndex,
                             std::int32_t firstBaseByte)
{
    if (!image || runIndex < 0 || runIndex >= image->runCount)
        return 0;
    std::int32_t x = 0;
    for (std::int32_t r = 0; r < runIndex; ++r)
        x += image->runs[r].xShift + image->runs[r].width;
    const LineImageRun& run = image->runs[runIndex];
    x += run.xShift;
    const std::int32_t first = RunFirstSlot(image, runIndex);
    // The extra spacing at the run's first slot is taken off for double-byte runs, so the
    // annotation is measured from the character and not from the space added to it.
    if ((run.flags & kRunDoubleByte) != 0)
        x -= RunExtraAt(image, runIndex, first);
    // A base byte that lies before the run's first slot counts as the run's start; a negative slot
    // count is not passed on.
    x += SumAdvances(image, runIndex, first, std::max<std::int32_t>(firstBaseByte - first, 0));
    return x;
}

void DrawAnnotations(LineImageHeader* image, const ShortRect& clip, StoryStorage* storage,
                     SEGMENT* textBlock, std::int16_t, std::int16_t screen,
                     const FIXMATRIX* matrix, std::int32_t which)
{
    if (!image || IsTextOutputSuppressed())
        return;
    const ViewServices* view = View();
    if (!view)
        return;
    const bool vertical = IsVertical(image);
    const bool gridded = image->para.gridTwips != 0;
    for (std::int32_t i = 0; i < image->annotationCount; ++i) {
        const LineAnnotation& note = image->annotations[i];
        const std::int16_t kind = static_cast<std::int16_t>(lc::LoadLE16(note.range + 2));
        const bool above = kind == 1 || kind == 3;
        // One call draws either the annotations above the line, kinds 1 and 3, for the whole
        // image, or the remaining kinds of a single run. Kind 0 fails both tests and is not drawn.
        if (which == kAllAboveAnnotations ? !above
                                          : (above || kind == 0 || note.runIndex != which))
            continue;
        if (note.runIndex < 0 || note.runIndex >= image->runCount)
            continue;
        const LineImageRun& base = image->runs[note.runIndex];
        const std::int32_t baseX = AnnotationBaseX(image, note.runIndex, note.firstByte);
        // The annotation image belongs to this pass. It has to be freed on each way out of the
        // loop body, also when it was built but cannot be locked.
        const HGLOBAL annotationImage =
            BuildAnnotationImage(image, note.runIndex, note, note.firstByte);
        if (!annotationImage)
            continue;
        LineImageHeader* a = LockLineImage(annotationImage);
        if (!a) {
            FreeLineImage(annotationImage);
            continue;
        }
        std::int32_t x = image->leftX + image->firstGlyphX + baseX;
        std::int32_t y = image->baselineY + base.baselineShift;
        if (vertical || gridded)
            y += VerticalRunOffset(image, note.runIndex, 0);
        // The signed spacing is stored as half its value in twips: a stored 10 means 20 twips. It
        // is turned into device units before it is mixed with the image's coordinates.
        const std::int32_t spacingTwips =
            static_cast<std::int16_t>(lc::LoadLE16(note.range + 46)) * 2;
        const std::int32_t spacing = view->pageToDeviceLengthY(spacingTwips);
        if (above) {
            if (vertical) {
                y -= base.fontHeight;
            } else {
                const std::int32_t ascent = a->runCount > 0 ? a->runs[0].fontAscent : 0;
                // Above horizontal text the note is raised by the base run's ascent and by a
                // quarter of its own, rounded: an ascent of 10 adds (10 + 2) / 4 = 3.
                y -= (ascent + 2) / 4 + base.fontAscent;
            }
            y -= spacing;
        } else if (kind == 2) {
            if (vertical) {
                x += a->ascent - spacing - a->firstGlyphX;
            } else {
                // Without the flag DrawImageRuns treats this image like an ordinary line and works
                // out its vertical offset itself. The flag is read when drawing starts, so it has
                // to go before the call below.
                a->flags = static_cast<std::uint16_t>(a->flags & ~kLineImageAnnotation);
                x += a->firstGlyphX;
                y -= spacing;
            }
        }
        // For kind 2 this offset is already part of x. DrawImageRuns adds it to the left edge
        // again, so it must be cleared, and only after the branches above have read it.
        a->firstGlyphX = 0;
        a->leftX = x;
        a->baselineY = y;
        DrawImageRuns(a, clip, storage, textBlock, 0, screen, matrix);
        UnlockLineImage(annotationImage);
        FreeLineImage(annotationImage);
    }
}

// ---- tab leaders ----

lc::ErrCode SpecBeforeTab(StoryStorage* storage, const LineRecord& line, std::int32_t position,
                          lc::TypeSpec* out)
{
    if (!storage || !out)
        return lc::Fail(lc::kErrRefused);
    // The type is taken from the character before the last one, which is the tab: five characters
    // from 100 end with 104, and 103 is read. A piece with fewer than two characters has none
    // before it and uses its own position.
    const std::int32_t at = line.charCount < 2 ? position : position + line.charCount - 2;
    return ReadRunAt(storage, kSlotTypeSpecs, at, out, sizeof *out);
}

// Draws one leader between two device x positions, with the type of the text before the tab.
// Missing tab specs or a leader image that cannot be built mean no leader, not an error, so the
// line itself is still drawn.
void DrawLeader(std::int32_t leftX, LineImageHeader* image, std::int32_t startX,
                std::int32_t tabNumber, std::int32_t rightX, const lc::TypeSpec& spec,
                StoryStorage* storage, std::int32_t position, const SEGMENT* textBlock)
{
    if (!image || !storage || tabNumber <= 0 || !ColourPrintsHere(spec.color) ||
        IsTextOutputSuppressed())
        return;
    lc::TabSpec tabs{};
    if (ReadRunAt(storage, kSlotTabSpecs, position, &tabs, sizeof tabs) != lc::kNoErr)
        return;
    const std::span<const lc::TabStop> stops = lc::GetTabStops(tabs);
    // Stops are numbered from 1, so stop 1 is element 0; the guard at the top has already turned 0
    // away.
    if (static_cast<std::size_t>(tabNumber) > stops.size())
        return;   // a default tab stop has no leader
    std::int32_t start = startX;
    // The start is passed by address and may come back changed. The drawing below must use this
    // value and not the one the caller gave.
    const HGLOBAL leader = BuildLeaderImage(stops[tabNumber - 1], spec, leftX, &start, rightX);
    if (!leader)
        return;
    if (LineImageHeader* h = LockLineImage(leader)) {
        // The leader borrows the line's metrics so that it sits on the same baseline.
        // VerticalRunOffset centres a run within its image's ascent, so these have to be set
        // before it is asked.
        h->height = image->height;
        h->ascent = image->ascent;
        h->dc = image->dc;
        h->baselineY = image->baselineY;
        h->flags = static_cast<std::uint16_t>(h->flags | (image->flags & kLineImageVertical));
        std::int32_t y = image->baselineY;
        if (IsVertical(image) && h->runCount > 0)
            y += VerticalRunOffset(h, 0, 0);
        if (h->runCount > 0 && h->runs[0].spec.runLength > 0) {
            if (const TextRunDrawer drawer = CurrentTextDrawDevice().drawRun)
                drawer(h, 0, 0, start, y, textBlock);
        }
        UnlockLineImage(leader);
    }
    FreeLineImage(leader);
}

// Works across successive pieces through the leader state. For a word, a tab and a number, the
// first piece ends at the tab and records its end and type; the second piece then has the leader
// drawn from that end to its own left edge. Pieces must therefore come in text order with the same
// state record.
void DrawTabLeader(LeaderState* leader, StoryStorage* storage, LineImageHeader* image,
                   const LineRecord& line, const ShortRect& lineRect, std::int32_t position,
                   const SEGMENT* textBlock)
{
    if (!leader || !image)
        return;
    const ViewServices* view = View();
    if (!view)
        return;
    const std::uint16_t endKind = LineEndKind(line);
    // Flags A bits 11-15 name the tab stop that placed this piece: the leader before it is
    // that stop's. A piece ending at a tab leaves the leader pending for the next piece.
    const std::int32_t placedBy = (line.flagsA & kLineATabMask) >> kLineATabShift;
    const bool tabWithoutChars = endKind == kEndTab && line.charCount == 0;
    // The piece's left edge less its x within the block gives the block's left edge on the page,
    // here 437 is not involved: only the difference counts, and it is then turned into device
    // units.
    const ShortPoint blockLeftPage{Clamp16(lineRect.left - line.x), lineRect.top};
    ShortPoint blockLeft{};
    view->pageToDevicePoint(&blockLeftPage, &blockLeft);
    if (leader->pending != 0 && !tabWithoutChars) {
        // A piece that does not name its stop falls back on the number noted when the leader
        // became pending.
        const std::int32_t stop = placedBy != 0 ? placedBy : leader->tabNumber;
        DrawLeader(blockLeft.h, image, leader->startX, stop, image->leftX, leader->spec, storage,
                   position, textBlock);
        leader->startX = image->leftX + ImageXOfChar(image, line.charCount);
        // A piece without slots leaves the leader pending, and the next piece continues it from
        // the end just recorded.
        if (image->slotCount > 0)
            leader->pending = 0;
    }
    // This must follow the drawing above, because it overwrites the start and type the pending
    // leader still needs. A piece between two tabs goes through both parts: it finishes one leader
    // and begins the next.
    if (endKind == kEndTab) {
        leader->pending = 1;
        leader->startX = image->leftX + ImageXOfChar(image, line.charCount);
        leader->height = image->height;
        leader->tabNumber = static_cast<std::int16_t>(placedBy);
        if (SpecBeforeTab(storage, line, position, &leader->spec) != lc::kNoErr)
            leader->pending = 0;
    }
}

// ---- paragraph rules ----

void ReleaseBlockList(BlockListHolder* holder)
{
    // Clearing the handle makes a second call harmless, and lets RuleInterval open a list again
    // through the same holder.
    if (!holder || holder->list == 0)
        return;
    lc::IgnoreCode(FSCloseList(holder->list), "read only");
    holder->list = 0;
    holder->listId = -1;
}

// Tells whether the row starts a paragraph, so the rule above may be drawn, and whether it ends
// one, for the rule below. As a side effect the rectangle's right edge is moved to the end of the
// row's last piece, so callers that need the old one pass a copy.
lc::ErrCode RuleLineFlags(StoryStorage* storage, std::int32_t lineIndex, ShortRect* rect,
                          std::uint16_t* out)
{
    *out = 0;
    if (!storage || !rect)
        return lc::Fail(lc::kErrRefused);
    const std::int32_t count = LineRecordCount(storage);
    LineRecord line{};
    if (lc::ErrCode err = ReadLineRecord(storage, lineIndex, &line); err != lc::kNoErr)
        return err;
    const std::int32_t blockLeft = rect->left - line.x;
    // First: the piece before its row ended a paragraph (space records between paragraphs
    // are passed over, they belong to no paragraph's text).
    bool first = true;
    for (std::int32_t i = lineIndex - 1; i >= 0; --i) {
        LineRecord before{};
        if (lc::ErrCode err = ReadLineRecord(storage, i, &before); err != lc::kNoErr)
            return err;
        if (before.charCount == 0 && LineRecordKind(before) != kRecordText)
            continue;
        if (i == lineIndex - 1 && LineContinuesRow(before)) {
            // A later piece of the row: the row's own start decides.
            std::int32_t j = i;
            // Goes back over the pieces of the same row to the last record of the row before it.
            // If record 3 ends a row and 4 and 5 share the next, asking for 5 finds 4 continuing
            // the row and lets 3 decide. Running past record 0 means the row opens the story, and
            // it counts as a paragraph's first.
            while (j >= 0) {
                if (lc::ErrCode err = ReadLineRecord(storage, j, &before); err != lc::kNoErr)
                    return err;
                if (!LineContinuesRow(before))
                    break;
                --j;
            }
            if (j < 0)
                break;
            i = j;
            while (i >= 0 && before.charCount == 0 && LineRecordKind(before) != kRecordText) {
                if (--i < 0)
                    break;
                if (lc::ErrCode err = ReadLineRecord(storage, i, &before); err != lc::kNoErr)
                    return err;
            }
            if (i < 0)
                break;
        }
        first = LineEndKind(before) == kEndParagraph;
        break;
    }
    // Last: the row's last piece ends the paragraph; the rectangle reaches to its end.
    LineRecord end = line;
    for (std::int32_t i = lineIndex; LineContinuesRow(end) && i + 1 < count; ++i) {
        if (lc::ErrCode err = ReadLineRecord(storage, i + 1, &end); err != lc::kNoErr)
            return err;
    }
    // A piece's x is counted from the block's left edge: with the block at 100 and a last piece at
    // 300 that is 50 wide, the right edge becomes 450.
    rect->right = Clamp16(blockLeft + end.x + end.width);
    *out = static_cast<std::uint16_t>((first ? kRuleFlagAbove : 0) |
                                      (LineEndKind(end) == kEndParagraph ? kRuleFlagBelow : 0));
    return lc::kNoErr;
}

lc::ErrCode RuleInterval(StoryStorage* storage, const StoryBlockRecord& block,
                         BlockListHolder* holder, const ShortRect& lineRect,
                         const ShortRect& base, ShortRect* out, std::int16_t x)
{
    if (!storage || !holder || !out)
        return lc::Fail(lc::kErrRefused);
    const PUBCONTEXT* ctx = &storage->context;
    // The block list is opened at the first line that needs it and stays in the holder for later
    // lines. Whoever owns the holder has to call ReleaseBlockList, and must do so before using it
    // for another block.
    if (holder->list == 0 && block.blockListId != -1 && ctx->store != 0) {
        if (lc::ErrCode err = FSOpenList(ctx->store, block.blockListId, 0, &holder->list);
            err != lc::kNoErr)
            return err;
        holder->listId = block.blockListId;
    }
    FreeIntervals set{};
    // The free intervals are kept relative to the block, so the band is moved to the block's
    // origin here and the result is moved back below. With the block's left at 200, an interval
    // from 180 to 400 comes out as 380 to 600.
    const std::int16_t top = Clamp16(lineRect.top - base.top);
    const std::int16_t bottom = Clamp16(lineRect.bottom - base.top);
    if (lc::ErrCode err = GetBandIntervals(ctx, top, bottom, 0, block,
                                           block.blockListId != -1 ? holder->list : 0, &set);
        err != lc::kNoErr)
        return err;
    *out = lineRect;
    std::int16_t index = 0;
    if (set.count > 0 && FindInterval(set, Clamp16(x - base.left), &index) == 0) {
        out->left = Clamp16(base.left + set.starts[index]);
        out->right = Clamp16(base.left + set.ends[index]);
    } else {
        // Without an interval for x the rule gets the block's full width, so the result is usable
        // whenever the call succeeds.
        out->left = base.left;
        out->right = Clamp16(base.left + block.width);
    }
    return lc::kNoErr;
}

// Keeps width and height, except where the far edges are cut off at the 16-bit limit.
void MoveRectTo(ShortRect* rect, std::int16_t x, std::int16_t y)
{
    if (!rect)
        return;
    const std::int32_t width = rect->right - rect->left;
    const std::int32_t height = rect->bottom - rect->top;
    rect->left = x;
    rect->top = y;
    rect->right = Clamp16(x + width);
    rect->bottom = Clamp16(y + height);
}

lc::ErrCode DrawRule(const lc::ParaRule& rule, const ShortRect&, const ShortRect& lineRect,
                     const ShortRect& interval, const ShortRect& base, bool above,
                     std::int16_t baseline, const SEGMENT* textBlock)
{
    ShortRect extent = interval;
    // With this flag the rule spans the whole block; without it, it keeps to the free interval
    // beside whatever the text flows around.
    if ((rule.flags & lc::kRuleChoice) != 0) {
        extent.left = base.left;
        extent.right = base.right;
    }
    const std::int32_t leftIndent = rule.distance12;
    const std::int32_t rightIndent = rule.distance14;
    // Indents that together exceed the width leave nothing to draw, which is not an error. Indents
    // that use it up exactly still give a line of zero length.
    if (extent.right - extent.left < leftIndent + rightIndent)
        return lc::kNoErr;
    const std::int16_t position = rule.distance16;
    std::int32_t y = 0;
    // A set distance is measured from the baseline: with the baseline at 500 and a distance of 40,
    // the rule above lies at 460 and the one below at 540. An automatic one lies on the top or
    // bottom edge of the line instead.
    if (position != lc::kRuleDistanceAuto) {
        y = above ? baseline - position : baseline + position;
        MoveRectTo(&extent, extent.left, Clamp16(y));
    } else {
        y = above ? interval.top : interval.top + (lineRect.bottom - lineRect.top);
    }
    SEGMENT line = TemporaryObject(kSegKindLine, textBlock);
    line.line.stroke32 = rule.lineKind;
    line.line.stroke33 = rule.byte3;
    line.line.strokeWeight = static_cast<std::uint32_t>(rule.lineCode);
    line.attr4 = static_cast<std::uint16_t>(rule.color);
    line.attr224 = rule.tint;
    line.line.start = ShortPoint{Clamp16(extent.left + leftIndent), Clamp16(y)};
    line.line.end = ShortPoint{Clamp16(extent.right - rightIndent), Clamp16(y)};
    line.bounds = ShortRect{line.line.start, line.line.end};
    SetLineSegBounds(&line);
    DrawTemporaryObject(&line);
    return lc::kNoErr;
}

lc::ErrCode DrawParagraphRules(StoryStorage* storage, const StoryBlockRecord& block,
                               BlockListHolder* holder, std::int32_t lineIndex,
                               const ShortRect& clip, const ShortRect& lineRect,
                               const ShortRect& base, std::int16_t baseline,
                               std::uint16_t ruleFlags, const lc::ParaSpec& para,
                               const SEGMENT* textBlock)
{
    ShortRect rect = lineRect;
    std::uint16_t flags = 0;
    if (lc::ErrCode err = RuleLineFlags(storage, lineIndex, &rect, &flags); err != lc::kNoErr)
        return err;
    // A rule is drawn only if the caller asks for it and the row really is at that edge of its
    // paragraph.
    flags &= ruleFlags;
    if (flags == 0)
        return lc::kNoErr;
    LineRecord line{};
    if (lc::ErrCode err = ReadLineRecord(storage, lineIndex, &line); err != lc::kNoErr)
        return err;
    if (line.charCount == 0)
        return lc::kNoErr;
    ShortRect interval{};
    // The lookup uses the widened rectangle for the band but the piece's own left edge to choose
    // the interval, so the rule lands in the part of the row where this piece stands.
    if (lc::ErrCode err = RuleInterval(storage, block, holder, rect, base, &interval,
                                       lineRect.left);
        err != lc::kNoErr)
        return err;
    lc::ErrCode err = lc::kNoErr;
    if ((flags & kRuleFlagAbove) != 0)
        err = DrawRule(para.ruleAbove, clip, rect, interval, base, true, baseline, textBlock);
    // The lower rule is drawn even if the upper one failed, and the earlier error is the one
    // returned.
    if ((flags & kRuleFlagBelow) != 0)
        err = Keep(err, DrawRule(para.ruleBelow, clip, rect, interval, base, false, baseline,
                                 textBlock));
    return err;
}

// ---- range boxes ----

lc::ErrCode DrawRangeBoxes(StoryStorage* storage, const LineImageHeader* image,
                           const LineRecord& line, std::int32_t position,
                           const ShortRect& lineRect, const SEGMENT* textBlock)
{
    if (!storage || !image)
        return lc::Fail(lc::kErrRefused);
    if (IsTextOutputSuppressed())
        return lc::kNoErr;
    const ViewServices* view = View();
    if (!view)
        return lc::Fail(kErrServiceMissing);
    const std::int32_t end = position + line.charCount;
    const std::int32_t width = lineRect.right - lineRect.left;
    const bool vertical = IsVertical(image);
    // Each feature run that meets the piece gives its own box, so a range that continues over
    // several pieces is drawn as one box per piece.
    return ForRunsOver(
        storage, kSlotCharFeatures, position, end, kStorySlotSizes[kSlotCharFeatures],
        [&](const std::uint8_t* box, std::int32_t runStart, std::int32_t runEnd) {
            const std::uint32_t weight = lc::LoadLE32(box + kBoxWeightAt);
            if (box[kBoxFillAt] == 0 && box[kBoxStrokeAt] == 0 && weight == 0)
                return lc::kNoErr;
            // Both ends are cut to the piece and counted from its first character: a run from 90
            // to 110 in a piece of 20 characters at 100 becomes 0 to 10.
            const std::int32_t from = std::max(runStart, position) - position;
            const std::int32_t to = std::min(runEnd, end) - position;
            const std::int32_t left = std::clamp(
                view->deviceToPageLengthX(ImageXOfChar(image, from)), 0, width);
            const std::int32_t right =
                std::clamp(view->deviceToPageLengthX(ImageXOfChar(image, to)), 0, width);
            // An empty range has no box; one over the whole piece keeps it.
            if (left == right)
                return lc::kNoErr;
            // The box height comes from the type at the range's first character; larger type
            // further along does not raise it.
            lc::TypeSpec type{};
            if (lc::ErrCode err =
                    ReadRunAt(storage, kSlotTypeSpecs, position + from, &type, sizeof type);
                err != lc::kNoErr)
                return err;
            const std::int32_t sizeTwips = static_cast<std::int32_t>(type.size) * 2;
            const std::int32_t h = (sizeTwips * kBoxHeightPercent + 50) / 100;
            // Five sixths of the height, rounded, is the part above the baseline in horizontal
            // text: a height of 240 gives 1203 / 6 = 200.
            const std::int32_t a = (h * 5 + 3) / 6;
            // The shift of the image run holding the range's first character.
            std::int32_t shift = 0;
            for (std::int32_t r = 0, chars = 0; r < image->runCount; ++r) {
                const LineImageRun& run = image->runs[r];
                // Double-byte runs hold two slots per character, while the range counts
                // characters. With four double-byte slots followed by five single-byte ones,
                // character 3 lies in the second run. If no run holds the character, the shift
                // stays 0.
                const std::int32_t n = (run.flags & kRunDoubleByte) != 0
                                           ? run.spec.runLength / 2
                                           : run.spec.runLength;
                if (from < chars + n) {
                    shift = run.baselineShift;
                    break;
                }
                chars += n;
            }
            // The top is found in device units, where the baseline is known, and then turned back
            // into page units, since the box is a page object. Vertical text puts the whole height
            // above the baseline.
            const std::int32_t drop = view->pageToDeviceLengthY(vertical ? h : a);
            const ShortPoint deviceTop{Clamp16(image->leftX),
                                       Clamp16(image->baselineY + shift - drop)};
            ShortPoint pageTop{};
            view->deviceToPagePoint(&deviceTop, &pageTop);
            const std::int16_t insetLeft =
                static_cast<std::int16_t>(lc::LoadLE16(box + kBoxInsetsAt));
            const std::int16_t insetTop =
                static_cast<std::int16_t>(lc::LoadLE16(box + kBoxInsetsAt + 2));
            const std::int16_t insetRight =
                static_cast<std::int16_t>(lc::LoadLE16(box + kBoxInsetsAt + 4));
            const std::int16_t insetBottom =
                static_cast<std::int16_t>(lc::LoadLE16(box + kBoxInsetsAt + 6));
            const std::int32_t top = pageTop.v + insetTop;
            SEGMENT seg = TemporaryObject(kSegKindBox, textBlock);
            seg.bounds.left = Clamp16(lineRect.left + left + insetLeft);
            seg.bounds.right = Clamp16(lineRect.left + right - insetRight);
            seg.bounds.top = Clamp16(top);
            seg.bounds.bottom = Clamp16(top + h - insetBottom);
            seg.box.fill = box[kBoxFillAt];
            seg.box.stroke32 = box[kBoxStrokeAt];
            seg.box.strokeWeight = weight;
            seg.attr4 = lc::LoadLE16(box + kBoxFillColorAt);
            seg.attr224 = lc::LoadLE16(box + kBoxFillTintAt);
            seg.box.attr40 = lc::LoadLE16(box + kBoxLineColorAt);
            seg.box.attr44 = lc::LoadLE16(box + kBoxLineTintAt);
            DrawTemporaryObject(&seg);
            return lc::kNoErr;
        });
}

// ---- inline graphics ----

lc::ErrCode DrawInlineGraphic(StoryStorage* storage, std::int32_t anchorKey, std::int32_t,
                              std::int16_t x, std::int16_t y, const ShortRect&,
                              SEGMENT* textBlock, const FIXMATRIX* matrix)
{
    if (!storage || !textBlock)
        return lc::Fail(lc::kErrRefused);
    const HSTORELIST list = storage->lists[kSlotInlineObjects];
    if (list == 0)
        return lc::Fail(lc::kErrRefused);
    const std::int32_t count = static_cast<std::int32_t>(FSGetListElementCount(list));
    SEGMENT object{};
    SEGXFORM own{};
    bool found = false;
    for (std::int32_t i = 0; i < count && !found; ++i) {
        const std::uint8_t* run = FSLockElement(list, i, 0);
        if (!run)
            continue;
        // The key is read by byte offset from the segment embedded in the run, because the stored
        // bytes are little-endian and need not be aligned for direct access.
        if (run[kInlineRunPresentAt] != 0 &&
            static_cast<std::int32_t>(lc::LoadLE32(run + kInlineRunSegmentAt +
                                                   offsetof(SEGMENT, key))) == anchorKey) {
            // Both records are copied while the element is locked. What follows changes only the
            // copies, so placing the graphic does not alter the stored one.
            std::memcpy(&object, run + kInlineRunSegmentAt, sizeof object);
            std::memcpy(&own, run + kInlineRunTransformAt, sizeof own);
            found = true;
        }
        lc::IgnoreCode(FSReleaseElement(list), "read only");
    }
    if (!found)
        return lc::Fail(lc::kErrRefused);
    // Its left edge at x and its baseline (a third of its height above its bottom, as the
    // line image measures it) at y, inside the pasteboard.
    const ShortRect bounds = object.bounds;
    const std::int32_t width = bounds.right - bounds.left;
    const std::int32_t height = bounds.bottom - bounds.top;
    const ShortRect limit = CurrentPub().settings.pasteboardLimit;
    std::int32_t left = x;
    // Two thirds of the height go above the baseline: a graphic 30 high at y has its top at y - 20
    // and its bottom at y + 10.
    std::int32_t top = y - (height - height / 3);
    if (limit.right > limit.left && limit.bottom > limit.top) {
        // The inner maximum keeps the upper bound from falling below the lower one, which
        // std::clamp requires. A graphic wider than the pasteboard then starts at its left edge
        // and sticks out on the right. An empty limit switches the whole step off.
        left = std::clamp<std::int32_t>(left, limit.left,
                                        std::max<std::int32_t>(limit.left, limit.right - width));
        top = std::clamp<std::int32_t>(top, limit.top,
                                       std::max<std::int32_t>(limit.top, limit.bottom - height));
    }
    ShortRect placed{Clamp16(left), Clamp16(top), Clamp16(left + width), Clamp16(top + height)};
    if (matrix) {
        ShortRect mapped{};
        XformRectBounds(*matrix, placed, mapped);
        placed = mapped;
    }
    // A graphic turned, slanted or flipped in its line keeps its transform in its run (a line
    // keeps its turned ends): it is drawn through it, moved with the graphic to where the line
    // places it. Inside a turned block the block's matrix places its bounds only.
    const bool turned = GetSegKind(object) != kSegKindLine && !matrix && !IsIdentityXform(own) &&
                        own.baseRect.right > own.baseRect.left &&
                        own.baseRect.bottom > own.baseRect.top;
    if (turned) {
        // The transform is shifted by the same distance as the bounds. If the stored left edge is
        // 50 and the line places it at 400, the base rectangle and reference point both move by
        // 350, which keeps the turn about the same spot of the graphic.
        const std::int32_t dx = std::int32_t{placed.left} - bounds.left;
        const std::int32_t dy = std::int32_t{placed.top} - bounds.top;
        own.baseRect = ShortRect{Clamp16(own.baseRect.left + dx), Clamp16(own.baseRect.top + dy),
                                 Clamp16(own.baseRect.right + dx),
                                 Clamp16(own.baseRect.bottom + dy)};
        own.refPoint = ShortPoint{Clamp16(own.refPoint.h + dx), Clamp16(own.refPoint.v + dy)};
        object.transformRef = kHeldTransform;
    }
    object.bounds = placed;
    if (!turned)
        return CurrentTextDrawDevice().drawObject(&object);
    // The held transform has to live through the drawing call, because the object refers to it
    // only by the reference set above. It goes out of scope after the call has returned.
    const HeldSegXform held(own);
    return CurrentTextDrawDevice().drawObject(&object);
}

// ---- PostScript text ----

void CountSameFontRuns(const LineImageHeader* image, std::int32_t firstRun, std::int32_t* count,
                       std::int32_t* start, std::int32_t* length)
{
    *count = 0;
    *start = 0;
    *length = 0;
    if (!image || firstRun < 0 || firstRun >= image->runCount)
        return;
    const LineImageRun& first = image->runs[firstRun];
    *start = RunFirstSlot(image, firstRun);
    // Font, style and double-byte state must match; size and colour may differ within a group. The
    // first run matches itself, so the count is at least 1, and the length is in slots, not
    // characters.
    for (std::int32_t r = firstRun; r < image->runCount; ++r) {
        const LineImageRun& run = image->runs[r];
        if (run.spec.font != first.spec.font || run.spec.styleBits != first.spec.styleBits ||
            (run.flags & kRunDoubleByte) != (first.flags & kRunDoubleByte))
            break;
        *count += 1;
        *length += run.spec.runLength;
    }
}

// Turns one run, or a part of it, into a PSTextRun record and hands it to the current channel. A
// negative count means the rest of the run, and a negative width asks for the width to be worked
// out here. Returns the slots passed on, even when the channel reports an error.
std::int32_t WriteRunPS(LineImageHeader* image, std::int32_t runIndex, std::int32_t firstSlot,
                        std::int32_t x, std::int32_t y, const SEGMENT*, std::int32_t count,
                        std::int32_t width)
{
    if (!image || runIndex < 0 || runIndex >= image->runCount)
        return 0;
    const LineImageRun& run = image->runs[runIndex];
    const lc::TypeSpec& spec = run.spec;
    const std::int32_t slots = spec.runLength;
    firstSlot = std::clamp<std::int32_t>(firstSlot, 0, slots);
    if (count < 0 || count > slots - firstSlot)
        count = slots - firstSlot;
    const bool doubleByte = (run.flags & kRunDoubleByte) != 0;
    const bool vertical = doubleByte && IsVertical(image);
    const std::uint16_t style = spec.styleBits;

    PSTextRun out{};
    std::int32_t size = spec.size;
    // Both reductions are in thousandths and build on each other, each cut to a whole number. A
    // size of 120 with a script size of 600 gives 72, small caps of 800 then give 57, and the
    // doubling below makes it 114 twips.
    if ((style & (lc::kStyleSuperscript | lc::kStyleSubscript)) != 0)
        size = size * spec.scriptSize / 1000;
    std::int32_t smallCaps = 1000;
    if ((style & lc::kStyleSmallCaps) != 0) {
        smallCaps = spec.smallCapsSize;
        size = size * smallCaps / 1000;
    }
    size *= 2;
    out.size = size;
    out.horizontalSize = size;
    if (spec.setWidth != lc::kSetWidthNormal)
        out.horizontalSize = size * spec.setWidth / 1000;
    // Vertical glyphs are turned a quarter, so height and width change places. It must come after
    // the set width has been applied to the horizontal size.
    if (vertical)
        std::swap(out.size, out.horizontalSize);
    out.x = g_ps.scaleCoord(x);
    out.y = g_ps.scaleCoord(y);
    out.track = g_ps.scaleCoord(run.trackAdvance);

    char name[kFontNameSize] = {};
    GetFontSubstName(spec.font, name);   // a face without a substitute gives its own name
    if (name[0] == '\0')
        std::strcpy(name, "Courier");
    std::size_t at = 0;
    // On Windows a face name with a leading @ selects the font's variant with glyphs turned for
    // vertical text.
    if (vertical)
        out.faceName[at++] = '@';
    // The copy stops one byte early and the record starts out zeroed, so a name that is too long
    // is cut but still terminated.
    std::strncpy(out.faceName + at, name, sizeof out.faceName - at - 1);

    const Real scale = g_ps.scale();
    // The product is formed in 64 bits, since an extra times a 16.16 scale can pass 32 bits before
    // the shift.
    out.charExtra = static_cast<std::int32_t>((static_cast<std::int64_t>(run.charExtra) * scale) >> 16);
    out.spaceExtra =
        static_cast<std::int32_t>((static_cast<std::int64_t>(run.spaceExtra) * scale) >> 16);
    const std::int32_t first = RunFirstSlot(image, runIndex) + firstSlot;
    // A caller that splits a run gives the width of its part. Otherwise double-byte text sums the
    // advances of its slots, and single-byte text takes the run's width without the tracking part.
    if (width >= 0)
        out.width = width;
    else if (doubleByte)
        out.width = SumAdvances(image, runIndex, first, count);
    else
        out.width = run.width - run.trackWidth;
    out.color = spec.color;
    out.tint = spec.tint;
    out.styleFlags = static_cast<std::uint16_t>(style & 0x01FF);
    out.vertical = vertical;
    out.doubleByte = doubleByte;
    out.plainEncoding = std::strcmp(name, "Symbol") == 0 ||
                        (run.charExtra == 0 && run.spaceExtra == 0);
    out.byteCount = count;
    // The bytes are borrowed from the line image, so the image has to stay locked until the
    // channel's call returns.
    out.bytes = image->bytes + first;
    // In colour mode 1 the first run of a same-font group carries the group's size and the others
    // carry 0: three matching runs are written with 3, 0, 0.
    if (g_ps.colorMode() == 1 && g_groupLeft == 0) {
        std::int32_t runs = 0;
        std::int32_t start = 0;
        std::int32_t length = 0;
        CountSameFontRuns(image, runIndex, &runs, &start, &length);
        out.groupCount = runs;
        g_groupLeft = runs;
    }
    lc::IgnoreCode(g_ps.writeText(out), "the PostScript channel keeps its own error state");
    if (g_groupLeft > 0)
        --g_groupLeft;
    return count;
}

// Writes a Japanese double-byte run in parts, separating characters with the NEC extension lead
// byte from the others. Other runs, and those with option bit 0x20, go out whole. Two ordinary
// characters, one extension character and one ordinary give parts of 4, 2 and 2 slots.
std::int32_t WriteRunPSSplit(LineImageHeader* image, std::int32_t runIndex,
                             std::int32_t firstSlot, std::int32_t x, std::int32_t y,
                             const SEGMENT* textBlock)
{
    if (!image || runIndex < 0 || runIndex >= image->runCount)
        return 0;
    const LineImageRun& run = image->runs[runIndex];
    const bool doubleByte = (run.flags & kRunDoubleByte) != 0;
    if (!doubleByte || lc::GetFontCodePage(run.spec.font) != lc::kScriptJapanese ||
        (run.spec.optionFlags & 0x20) != 0)
        return WriteRunPS(image, runIndex, firstSlot, x, y, textBlock);
    const std::int32_t slots = run.spec.runLength;
    const std::int32_t base = RunFirstSlot(image, runIndex);
    std::int32_t drawn = 0;
    std::int32_t partStart = std::clamp<std::int32_t>(firstSlot, 0, slots);
    while (partStart < slots) {
        const bool nec = image->bytes[base + partStart] == kNecExtensionLead;
        std::int32_t partEnd = partStart;
        // Moves by whole characters of two slots. The first one matches its own test, so each part
        // is at least one character long and the outer loop advances. An odd slot count would
        // overshoot and is cut back below.
        while (partEnd < slots && (image->bytes[base + partEnd] == kNecExtensionLead) == nec)
            partEnd += 2;
        partEnd = std::min(partEnd, slots);
        const std::int32_t count = partEnd - partStart;
        const std::int32_t width = SumAdvances(image, runIndex, base + partStart, count);
        drawn += WriteRunPS(image, runIndex, partStart, x, y, textBlock, count, width);
        // Each part is placed after the measured width of the one before it, so the split does not
        // move the text.
        x += width;
        partStart = partEnd;
    }
    return drawn;
}

lc::ErrCode WriteObjectPS(SEGMENT* object)
{
    return g_ps.writeObject(object);
}

// ---- colours ----

lc::ErrCode NoteRuleColour(const lc::ParaRule& rule, std::int16_t forPrint)
{
    const std::uint16_t flags = rule.flags;
    const std::uint16_t tint = rule.tint;
    // For printing, a rule that is off or has no tint leaves no mark and is not reported.
    // Otherwise its colour counts as used even while the rule is off.
    if (forPrint != 0 && ((flags & lc::kRuleOn) == 0 || tint == 0))
        return lc::kNoErr;
    return g_colourSink(rule.color, static_cast<std::int16_t>(tint), forPrint);
}

lc::ErrCode ForEachRuleColour(StoryStorage* storage, std::int32_t lineIndex,
                              const ShortRect& rect, std::uint16_t ruleFlags,
                              const lc::ParaSpec& para, std::int16_t forPrint)
{
    // Works on a copy, because RuleLineFlags moves the right edge and the caller still needs its
    // rectangle unchanged.
    ShortRect r = rect;
    std::uint16_t flags = 0;
    if (lc::ErrCode err = RuleLineFlags(storage, lineIndex, &r, &flags); err != lc::kNoErr)
        return err;
    flags &= ruleFlags;
    if ((flags & kRuleFlagAbove) != 0)
        if (lc::ErrCode err = NoteRuleColour(para.ruleAbove, forPrint); err != lc::kNoErr)
            return err;
    if ((flags & kRuleFlagBelow) != 0)
        return NoteRuleColour(para.ruleBelow, forPrint);
    return lc::kNoErr;
}

// Reports the type colours of a piece first and then those of its range boxes. A colour goes to
// the sink once per run that uses it, so the sink must accept repeats. Its first error ends the
// walk and is returned.
lc::ErrCode ForEachLineColour(StoryStorage* storage, const LineRecord& line,
                              std::int32_t position, std::int16_t forPrint)
{
    if (!storage)
        return lc::Fail(lc::kErrRefused);
    const std::int32_t end = position + line.charCount;
    if (line.charCount == 0)
        return lc::kNoErr;
    if (lc::ErrCode err = ForRunsOver(
            storage, kSlotTypeSpecs, position, end, sizeof(lc::TypeSpec),
            [&](const std::uint8_t* record, std::int32_t, std::int32_t) {
                lc::TypeSpec spec{};
                std::memcpy(&spec, record, sizeof spec);
                return g_colourSink(spec.color, spec.tint, forPrint);
            });
        err != lc::kNoErr)
        return err;
    return ForRunsOver(
        storage, kSlotCharFeatures, position, end, kStorySlotSizes[kSlotCharFeatures],
        [&](const std::uint8_t* box, std::int32_t, std::int32_t) {
            // The same fields decide here as in DrawRangeBoxes: a box without fill, stroke and
            // weight is not drawn and so reports nothing. Fill and line are tested separately,
            // since a box may have just one of them.
            if (box[kBoxFillAt] != 0)
                if (lc::ErrCode err = g_colourSink(
                        static_cast<std::int16_t>(lc::LoadLE16(box + kBoxFillColorAt)),
                        static_cast<std::int16_t>(lc::LoadLE16(box + kBoxFillTintAt)), forPrint);
                    err != lc::kNoErr)
                    return err;
            if (box[kBoxStrokeAt] != 0 || lc::LoadLE32(box + kBoxWeightAt) != 0)
                return g_colourSink(
                    static_cast<std::int16_t>(lc::LoadLE16(box + kBoxLineColorAt)),
                    static_cast<std::int16_t>(lc::LoadLE16(box + kBoxLineTintAt)), forPrint);
            return lc::kNoErr;
        });
}

lc::ErrCode ForEachTextBlockColour(SEGMENT* textBlock, std::int16_t forPrint)
{
    if (!textBlock || GetSegKind(*textBlock) != kSegKindText)
        return lc::Fail(lc::kErrRefused);
    if (textBlock->text.storyId == -1)
        return lc::kNoErr;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    StoryStorage* storage = nullptr;
    if (lc::ErrCode err = OpenStoryStorage(&ctx, textBlock->text.storyId, 1, &storage);
        err != lc::kNoErr)
        return err;
    const ShortRect bounds = textBlock->bounds;
    LineWalk walk{};
    walk.forced = true;
    LineRecord line{};
    ShortRect rect{};
    lc::ErrCode err = lc::kNoErr;
    // From here on errors are collected rather than returned, because the block list and the
    // storage opened above must be closed on each path.
    while (err == lc::kNoErr &&
           NextDrawLine(textBlock, &walk, storage, &line, &rect, bounds, bounds, nullptr)) {
        err = ForEachLineColour(storage, line, walk.position, forPrint);
        // An empty line draws no paragraph rules, so their colours are left out here as well;
        // ForEachRuleColour does not test for this itself.
        if (err == lc::kNoErr && walk.ruleFlags != 0 && line.charCount > 0)
            err = ForEachRuleColour(storage, walk.lineIndex, rect, walk.ruleFlags, walk.para,
                                    forPrint);
    }
    // The walk stops in the same way at the end of the text and on a failure; its error field
    // tells the two apart and has to be read after the loop.
    err = Keep(err, walk.error);
    ReleaseBlockList(&walk.blockList);
    // The storage is closed last, after the list that was opened while walking it, and its own
    // error is returned only if nothing failed before.
    return Keep(err, CloseStoryStorage(storage));
}
