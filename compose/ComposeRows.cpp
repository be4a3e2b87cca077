// The rows of one text block. A row is made in two steps: its pieces are measured (or the
// stored ones taken) without touching the line list, then, once it is known to fit, written.
// A row that does not fit, or the rows of a paragraph that must move on together, are undone
// by putting back the state saved at a row start; nothing of theirs was written by then, or
// what was written stays in the line list for the next block to meet again.
#include "compose/ComposeRows.h"

#include "compose/ComposeFormat.h"
#include "compose/FreeIntervals.h"
#include "compose/LineFill.h"
#include "compose/TextBlockDraw.h"

#include "platform/base/ByteOrder.h"
#include "platform/win/Messages.h"
#include "store/services/EditServices.h"
#include "text/RunLists.h"

#include <algorithm>
#include <vector>

namespace {

// The anchored-marker runs of the inline-object list: byte 2 the kind (1: an object anchored at
// the run's last character), a flags word at 4 (0x10: passed over unless asked for; 0x0400 and
// 0x0800 cleared when the marker's block moves to another page), the key of the block the
// marker's character lies in at 262 and its state word at 266.
constexpr std::uint8_t kMarkerAnchored = 1;
constexpr std::size_t kMarkerFlagsAt = 4;
constexpr std::uint16_t kMarkerPassedOver = 0x0010;
constexpr std::uint16_t kMarkerPageBits = 0x0C00;
constexpr std::size_t kMarkerBlockKeyAt = 262;
constexpr std::size_t kMarkerStateAt = 266;
constexpr std::uint16_t kMarkerRowState = 1;

// What a visit of a marker did: changed the run (the list is then marked changed), and
// whether the walk stops there.
struct MarkerVisit {
    bool changed = false;
    bool stop = false;
};

// Calls fn(run, run index, character position) for every anchored marker whose character lies
// in [from, to), runs flagged kMarkerPassedOver only `withPassedOver`.
template <typename Fn>
lc::ErrCode ForEachAnchoredMarker(StoryStorage* storage, std::int32_t from, std::int32_t to,
                                  bool withPassedOver, Fn&& fn)
{
    const HSTORELIST list = storage->lists[kSlotInlineObjects];
    from = std::max(from, 0);
    if (list == 0 || from >= to)
        return lc::kNoErr;
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
    if (count == 0 || FSGetListElementSize(list) < kMarkerStateAt + 2)
        return lc::kNoErr;
    std::int32_t index = 0, offset = 0;
    if (lc::ErrCode err = FindRunAt(list, CacheOfSlot(storage, kSlotInlineObjects), from, &index,
                                    &offset, nullptr);
        err != lc::kNoErr)
        return err;
    std::int32_t start = from - offset;
    for (; index < count && start < to; ++index) {
        auto* run = static_cast<std::uint8_t*>(FSLockElement(list, index, 0));
        if (!run) {
            const lc::ErrCode err = FSIterStatus(list);
            return err != lc::kNoErr ? err : lc::Fail(kErrStoreDamaged);
        }
        const std::int32_t length = lc::LoadLE16(run);
        const std::int32_t last = start + length - 1;
        MarkerVisit visit;
        if (length > 0 && run[kMarkerPresentAt] == kMarkerAnchored && last >= from && last < to &&
            (withPassedOver || (lc::LoadLE16(run + kMarkerFlagsAt) & kMarkerPassedOver) == 0))
            visit = fn(run, index, last);
        const lc::ErrCode err = visit.changed ? MarkListDirty(list) : lc::kNoErr;
        lc::IgnoreCode(FSReleaseElement(list), "read or written");
        if (err != lc::kNoErr || visit.stop)
            return err;
        start += length;
    }
    return lc::kNoErr;
}

// Input waiting in the queue: a key or a mouse message, left there.
bool InputWaiting()
{
    MSG msg{};
    return PeekMessageA(&msg, 0, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE) != FALSE ||
           PeekMessageA(&msg, 0, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE) != FALSE;
}

void HandWaitingKeysToEdit()
{
    const EditServices* edit = nullptr;
    if (GetServices(&edit) == lc::kNoErr)
        edit->collectTypeAhead();
}

constexpr std::int16_t kMaxDepth = 32767;
constexpr std::size_t kMaxRowPieces = 256;

std::int16_t Clamp16(std::int32_t v)
{
    return static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
}

lc::ErrCode Failed(ComposeState* state, lc::ErrCode err)
{
    if (state->error == lc::kNoErr)
        state->error = err;
    return err;
}

lc::ErrCode EnsureFormat(ComposeState* state)
{
    if (!state->formatStale)
        return lc::kNoErr;
    if (lc::ErrCode err = LoadComposeFormat(state, state->position); err != lc::kNoErr)
        return err;
    state->formatStale = false;
    return lc::kNoErr;
}

// The stored record at `index`, when there is one (*has).
lc::ErrCode StoredAt(ComposeState* state, std::int32_t index, LineRecord* out, bool* has)
{
    *has = false;
    if (index >= LineRecordCount(state->storage))
        return lc::kNoErr;
    const lc::ErrCode err = ReadLineRecord(state->storage, index, out);
    // The sweep of obsolete records may have removed the records from here to the end.
    if (index >= LineRecordCount(state->storage))
        return lc::kNoErr;
    if (err != lc::kNoErr)
        return err;
    *has = true;
    return lc::kNoErr;
}

// Moves `difference` characters between the new piece before `index` and the stored records
// from `index` on: a positive difference is taken from them (a record left without characters
// goes), a negative one given to the first that holds characters. Every record so changed is
// marked for recomposition.
lc::ErrCode ShiftLineChars(ComposeState* state, std::int32_t index, std::int32_t difference)
{
    StoryStorage* storage = state->storage;
    std::int32_t at = index;
    while (difference != 0 && at < LineRecordCount(storage)) {
        LineRecord r{};
        if (lc::ErrCode err = FSReadBytes(storage->lists[kSlotLineRuns], at, 1, &r);
            err != lc::kNoErr)
            return err;
        if (r.charCount == 0) {
            ++at;
            continue;
        }
        if (difference < 0) {
            r.charCount = static_cast<std::uint16_t>(
                std::min<std::int32_t>(r.charCount - difference, 0xFFFF));
            r.flagsB |= kLineBRecompose;
            return WriteLineRecord(storage, at, r);
        }
        const std::int32_t take = std::min<std::int32_t>(r.charCount, difference);
        difference -= take;
        if (take == r.charCount) {
            if (lc::ErrCode err = RemoveLineRecords(storage, at, 1); err != lc::kNoErr)
                return err;
            continue;
        }
        r.charCount = static_cast<std::uint16_t>(r.charCount - take);
        r.flagsB |= kLineBRecompose;
        return WriteLineRecord(storage, at, r);
    }
    return lc::kNoErr;
}

bool SameRecord(const LineRecord& a, const LineRecord& b)
{
    constexpr std::uint16_t kMaskB = static_cast<std::uint16_t>(~kLineBRedraw);
    return a.charCount == b.charCount && a.flagsA == b.flagsA &&
           (a.flagsB & kMaskB) == (b.flagsB & kMaskB) && a.height == b.height &&
           a.baseline == b.baseline && a.x == b.x && a.width == b.width &&
           a.intervalWidth == b.intervalWidth;
}

// Writes `piece` at the state's line index against the record stored there; *same when the
// stored one passes for it (same characters, x and end kind, widths close, not marked).
lc::ErrCode WritePiece(ComposeState* state, LineRecord piece, bool* same)
{
    *same = false;
    StoryStorage* storage = state->storage;
    LineRecord stored{};
    bool has = false;
    if (lc::ErrCode err = StoredAt(state, state->lineIndex, &stored, &has); err != lc::kNoErr)
        return err;
    ComposeCounters& counters = PassComposeCounters();
    if (!has || (LineEndKind(stored) != LineEndKind(piece) && piece.charCount < stored.charCount) ||
        (piece.charCount == 0 && stored.charCount != 0)) {
        piece.flagsB |= kLineBRedraw;
        if (lc::ErrCode err = InsertLineRecord(storage, state->lineIndex, piece); err != lc::kNoErr)
            return err;
        ++counters.linesWritten;
        state->blockChanged = true;
        ++state->lineIndex;
        return has ? ShiftLineChars(state, state->lineIndex, piece.charCount) : lc::kNoErr;
    }
    *same = (stored.flagsB & kLineBRecompose) == 0 && stored.charCount == piece.charCount &&
            stored.x == piece.x && LineEndKind(stored) == LineEndKind(piece) &&
            WidthsClose(stored.width, piece.width);
    if (!SameRecord(stored, piece)) {
        piece.flagsB |= kLineBRedraw;
        if (lc::ErrCode err = WriteLineRecord(storage, state->lineIndex, piece); err != lc::kNoErr)
            return err;
        ++counters.linesWritten;
        state->blockChanged = true;
    } else if (stored.flagsB & kLineBRedraw) {
        // Unchanged: kept as it is, redraw mark and all.
    }
    const std::int32_t difference = piece.charCount - stored.charCount;
    ++state->lineIndex;
    return ShiftLineChars(state, state->lineIndex, difference);
}

// A space record of `kind` and `height` at the line index (written as a piece).
lc::ErrCode WriteSpace(ComposeState* state, std::uint16_t kind, std::int16_t height)
{
    LineRecord space{};
    if (!MakeSpaceRecord(height, kEndFull, 0, 0, state->width, kind, &space))
        return lc::kNoErr;
    bool same = false;
    if (lc::ErrCode err = WritePiece(state, space, &same); err != lc::kNoErr)
        return err;
    ++state->blockLines;
    ++state->blockRows;
    state->blockDepth = Clamp16(std::min<std::int32_t>(state->blockDepth + height, kMaxDepth));
    return lc::kNoErr;
}

// The rest of the block as one space record of `kind`; the block is full.
lc::ErrCode FillRestOfBlock(ComposeState* state, std::uint16_t kind)
{
    state->blockFull = true;
    const std::int32_t rest = state->allowedDepth - state->blockDepth;
    if (rest <= 0)
        return lc::kNoErr;
    return WriteSpace(state, kind, Clamp16(rest));
}

// Takes the stored row at the line index as it is, when it stays valid here: not marked, of
// text pieces, set in the one free interval of its band, and fitting the depth left.
lc::ErrCode TryStoredRow(ComposeState* state, RowResult* result, bool* taken)
{
    *taken = false;
    StoryStorage* storage = state->storage;
    const std::int32_t count = LineRecordCount(storage);
    LineRecord first{};
    bool has = false;
    if (lc::ErrCode err = StoredAt(state, state->lineIndex, &first, &has); err != lc::kNoErr)
        return err;
    if (!has)
        return lc::kNoErr;
    LineRecord row[kMaxRowPieces];
    std::size_t n = 0;
    std::int32_t chars = 0;
    std::int16_t baseline = 0;
    for (std::int32_t at = state->lineIndex;; ++at) {
        if (at >= count || n >= kMaxRowPieces)
            return lc::kNoErr;
        LineRecord r{};
        if (at == state->lineIndex) {
            r = first;
        } else if (lc::ErrCode err = FSReadBytes(storage->lists[kSlotLineRuns], at, 1, &r);
                   err != lc::kNoErr) {
            return err;
        }
        const std::uint16_t kind = LineRecordKind(r);
        if ((r.flagsB & (kLineBRecompose | kLineBObsolete)) || (kind != kRecordText && kind != kRecordEmpty))
            return lc::kNoErr;
        row[n++] = r;
        chars += r.charCount;
        baseline = std::max(baseline, r.baseline);
        if (!LineContinuesRow(r))
            break;
    }
    if (state->position + chars > state->storyLength)
        return lc::kNoErr;
    const std::int16_t height = std::max<std::int16_t>(first.height, 1);
    if (state->blockDepth + height > state->allowedDepth)
        return lc::kNoErr;
    FreeIntervals band{};
    if (lc::ErrCode err = GetBandIntervals(&state->ctx, state->blockDepth,
                                           Clamp16(state->blockDepth + height), 0, state->block,
                                           state->wrapList, &band);
        err != lc::kNoErr)
        return err;
    if (band.count != 1)
        return lc::kNoErr;
    for (std::size_t i = 0; i < n; ++i)
        if (row[i].intervalWidth != band.ends[0] - band.starts[0])
            return lc::kNoErr;

    for (std::size_t i = 0; i < n; ++i) {
        if (row[i].flagsB & kLineBRedraw) {
            LineRecord r = row[i];
            r.flagsB = static_cast<std::uint16_t>(r.flagsB & ~kLineBRedraw);
            if (lc::ErrCode err = WriteLineRecord(storage, state->lineIndex + static_cast<std::int32_t>(i), r);
                err != lc::kNoErr)
                return err;
        }
    }
    state->position += chars;
    state->lineIndex += static_cast<std::int32_t>(n);
    state->formatStale = true;
    PassComposeCounters().linesReused += static_cast<std::int32_t>(n);
    result->reused = true;
    result->height = height;
    result->baseline = baseline;
    result->records = static_cast<std::int32_t>(n);
    result->chars = chars;
    result->paraEnd = LineEndKind(row[n - 1]) == kEndParagraph;
    for (std::size_t i = 0; i < n; ++i)
        if (row[i].flagsB & kLineBInlineGraphic)
            result->inlineGraphic = true;
    *taken = true;
    return lc::kNoErr;
}

// The row's limits from the paragraph's indents.
void SetRowLimits(ComposeState* state)
{
    const lc::ParaSpec& para = state->format.para;
    std::int32_t left = para.leftIndent + (state->paraStart ? para.firstIndent : 0);
    std::int32_t right = state->width - para.rightIndent;
    left = std::clamp<std::int32_t>(left, 0, state->width);
    right = std::clamp<std::int32_t>(right, left, state->width);
    state->rowLeft = Clamp16(left);
    state->rowRight = Clamp16(right);
}

}  // namespace

ComposeRowState SaveRowState(const ComposeState* state)
{
    ComposeRowState s;
    s.position = state->position;
    s.lineIndex = state->lineIndex;
    s.blockChars = state->blockChars;
    s.blockLines = state->blockLines;
    s.blockDepth = state->blockDepth;
    s.paraRows = state->paraRows;
    s.paraStart = state->paraStart;
    s.formatStale = state->formatStale;
    s.lineMode = state->lineMode;
    s.paraOptions = state->paraOptions;
    s.paraSpaceAfter = state->paraSpaceAfter;
    s.paraPrevKeep = state->paraPrevKeep;
    s.afterSpacePending = state->afterSpacePending;
    s.blockTextRows = state->blockTextRows;
    s.format = state->format;
    s.fill = state->fill;
    return s;
}

void RestoreRowState(ComposeState* state, const ComposeRowState& s)
{
    state->position = s.position;
    state->lineIndex = s.lineIndex;
    state->blockChars = s.blockChars;
    state->blockLines = s.blockLines;
    state->blockDepth = s.blockDepth;
    state->paraRows = s.paraRows;
    state->paraStart = s.paraStart;
    state->formatStale = s.formatStale;
    state->lineMode = s.lineMode;
    state->paraOptions = s.paraOptions;
    state->paraSpaceAfter = s.paraSpaceAfter;
    state->paraPrevKeep = s.paraPrevKeep;
    state->afterSpacePending = s.afterSpacePending;
    state->blockTextRows = s.blockTextRows;
    state->format = s.format;
    state->fill = s.fill;
}

bool GrowBlockDepth(ComposeState* state, std::int32_t needed)
{
    if (needed <= state->allowedDepth)
        return true;
    if (state->growLimit <= state->allowedDepth)
        return false;
    const std::int32_t room = kMaxDepth - std::max<std::int32_t>(state->bounds.top, 0);
    const std::int32_t depth = std::min({needed, static_cast<std::int32_t>(state->growLimit), room});
    if (depth <= state->allowedDepth)
        return false;
    state->allowedDepth = Clamp16(depth);
    state->block.height = state->allowedDepth;
    return needed <= state->allowedDepth;
}

std::int16_t KeepStatus(const ComposeState* state, bool paraEnd)
{
    const std::uint16_t options = state->paraOptions;
    if (paraEnd)
        return (options & kParaKeepNextMask) != 0 ? 1 : 0;
    const std::int32_t rows = state->paraRows;
    if (rows == 1 && state->paraPrevKeep != 0)
        return 1;
    const std::int32_t first = (options & kParaFirstCountMask) >> kParaFirstCountShift;
    if ((options & kParaKeepTogether) || rows < state->paraPrevKeep || rows <= first)
        return 1;
    return (options & kParaSecondCountMask) != 0 ? 2 : 0;
}

void DrawComposedRow(ComposeState* state, std::int16_t top, std::int16_t height)
{
    if (!state->interactive || state->drawNothing || height <= 0)
        return;
    // The row's band of the text block as it stands on the page, through the block's
    // transform: a rotated or skewed block shows its row where the row is.
    SEGMENT textBlock{};
    if (state->blockObjects == 0 || state->blockSegIndex < 0 ||
        FSReadBytes(state->blockObjects, state->blockSegIndex, 1, &textBlock) != lc::kNoErr)
        return;
    InvalidateTextBlockBand(&textBlock, top, Clamp16(std::int32_t{top} + height));
}

lc::ErrCode ParagraphSpace(ComposeState* state, std::int16_t space, bool before,
                           std::int16_t* height)
{
    *height = 0;
    std::int32_t total = std::max<std::int16_t>(space, 0);
    const lc::ParaSpec& para = state->format.para;
    if (before && (para.ruleAbove.flags & lc::kRuleAlignToGrid) && para.gridSize > 0) {
        // The grid value is in tenths of a point; its double is the grid step in twips.
        const std::int32_t step = 2 * para.gridSize;
        const std::int32_t y = state->bounds.top + state->blockDepth + total;
        const std::int32_t rem = ((y % step) + step) % step;
        if (rem != 0)
            total += step - rem;
    }
    LineRecord stored{};
    bool has = false;
    if (lc::ErrCode err = StoredAt(state, state->lineIndex, &stored, &has); err != lc::kNoErr)
        return err;
    const bool storedSpace = has && stored.charCount == 0 && LineRecordKind(stored) == kRecordParaSpace;
    if (total == 0) {
        if (storedSpace) {
            if (lc::ErrCode err = RemoveLineRecords(state->storage, state->lineIndex, 1);
                err != lc::kNoErr)
                return err;
            state->blockChanged = true;
        }
        return lc::kNoErr;
    }
    total = std::min<std::int32_t>(total, kMaxDepth);
    if (state->blockDepth + total > state->allowedDepth) {
        *height = Clamp16(total);
        return lc::kNoErr;   // the caller finds the block full
    }
    if (lc::ErrCode err = WriteSpace(state, kRecordParaSpace, Clamp16(total)); err != lc::kNoErr)
        return err;
    *height = Clamp16(total);
    return lc::kNoErr;
}

lc::ErrCode MakeRow(ComposeState* state, const ComposeRowState& start, RowResult* result,
                    bool retryAllowed)
{
    *result = RowResult{};
    if (state->allowedDepth <= 0 || state->width <= 0) {
        result->nothingFits = true;
        return lc::kNoErr;
    }
    if (state->lineMode == 2 && !state->forceRow) {
        bool taken = false;
        if (lc::ErrCode err = TryStoredRow(state, result, &taken); err != lc::kNoErr)
            return Failed(state, err);
        if (taken) {
            state->blockChars += result->chars;
            state->blockLines += result->records;
            state->blockDepth =
                Clamp16(std::min<std::int32_t>(state->blockDepth + result->height, kMaxDepth));
            result->fillsBlock = state->blockDepth >= state->allowedDepth;
            return lc::kNoErr;
        }
    }
    state->lineMode = 1;
    if (lc::ErrCode err = EnsureFormat(state); err != lc::kNoErr)
        return Failed(state, err);
    SetRowLimits(state);

    // The free intervals of the band; where there are none, the row moves down.
    const std::int16_t band = std::max<std::int16_t>(state->format.leading, 1);
    std::int32_t skip = 0;
    for (;;) {
        const std::int32_t top = state->blockDepth + skip;
        if (top + band > state->allowedDepth) {
            if (GrowBlockDepth(state, top + band))
                continue;
            if (skip == 0 && retryAllowed && state->blockDepth == 0) {
                // A block too shallow for one row still takes its first row.
                state->intervals = FreeIntervals{};
                if (lc::ErrCode err = GetBandIntervals(&state->ctx, 0, 1, 0, state->block,
                                                       state->wrapList, &state->intervals);
                    err != lc::kNoErr)
                    return Failed(state, err);
                if (state->intervals.count > 0)
                    break;
            }
            result->skipDepth = Clamp16(state->allowedDepth - state->blockDepth);
            result->fillsBlock = true;
            if (result->skipDepth <= 0)
                result->nothingFits = true;
            return lc::kNoErr;
        }
        state->intervals = FreeIntervals{};
        if (lc::ErrCode err = GetBandIntervals(&state->ctx, Clamp16(top), Clamp16(top + band), 0,
                                               state->block, state->wrapList, &state->intervals);
            err != lc::kNoErr)
            return Failed(state, err);
        if (state->intervals.count > 0)
            break;
        skip += band;
    }
    if (skip > 0) {
        result->skipDepth = Clamp16(skip);
        return lc::kNoErr;
    }

    // The pieces, left to right.
    BeginRowPieces(state);
    std::vector<LineRecord> pieces;
    for (;;) {
        LineRecord piece{};
        const std::int16_t end = FillLinePiece(state, &piece, retryAllowed);
        if (end < 0) {
            if (state->error != lc::kNoErr)
                return state->error;
            break;
        }
        pieces.push_back(piece);
        if ((end != kEndContinues && end != kEndTab) || pieces.size() >= kMaxRowPieces)
            break;
    }
    if (pieces.empty()) {
        result->nothingFits = state->position < state->storyLength;
        return lc::kNoErr;
    }
    std::int16_t height = 1;
    std::int16_t baseline = 0;
    std::int32_t chars = 0;
    for (const LineRecord& p : pieces) {
        height = std::max(height, p.height);
        baseline = std::max(baseline, p.baseline);
        chars += p.charCount;
        if (p.flagsB & kLineBInlineGraphic)
            result->inlineGraphic = true;
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        pieces[i].baseline = baseline;
        pieces[i].height = i == 0 ? height : 0;
    }

    // Fit: a row whose height passes the depth left may still stay when its baseline fits,
    // and the first row of a block always stays.
    const std::int32_t needed = state->blockDepth + height;
    if (needed > state->allowedDepth)
        GrowBlockDepth(state, needed);
    if (needed > state->allowedDepth) {
        const bool baselineFits = state->blockDepth + baseline <= state->allowedDepth;
        if (!baselineFits && !retryAllowed) {
            RestoreRowState(state, start);
            result->skipDepth = Clamp16(state->allowedDepth - state->blockDepth);
            result->fillsBlock = true;
            if (result->skipDepth <= 0)
                result->nothingFits = true;
            return lc::kNoErr;
        }
        result->fillsBlock = true;
    }

    // Write the pieces against the stored row.
    bool allSame = true;
    for (const LineRecord& p : pieces) {
        bool same = false;
        if (lc::ErrCode err = WritePiece(state, p, &same); err != lc::kNoErr)
            return Failed(state, err);
        allSame = allSame && same;
    }
    result->same = allSame;
    result->height = height;
    result->baseline = baseline;
    result->records = static_cast<std::int32_t>(pieces.size());
    result->chars = chars;
    result->paraEnd = LineEndKind(pieces.back()) == kEndParagraph;
    state->blockChars += chars;
    state->blockLines += result->records;
    state->blockDepth = Clamp16(std::min<std::int32_t>(needed, kMaxDepth));
    if (state->blockDepth >= state->allowedDepth)
        result->fillsBlock = true;
    if (allSame)
        state->lineMode = 2;
    state->forceRow = false;
    return lc::kNoErr;
}

lc::ErrCode ComposeBlockLines(ComposeState* state)
{
    state->blockFull = false;
    while (!state->blockFull && state->error == lc::kNoErr) {
        if (state->position < 0 || state->position >= state->storyLength) {
            // The space after the story's last paragraph is not kept.
            state->position = -1;
            break;
        }
        const ComposeRowState rowStart = SaveRowState(state);
        if (state->afterSpacePending) {
            state->afterSpacePending = false;
            std::int16_t h = 0;
            if (state->paraSpaceAfter > 0) {
                if (lc::ErrCode err = ParagraphSpace(state, state->paraSpaceAfter, false, &h);
                    err != lc::kNoErr)
                    return Failed(state, err);
                if (state->blockDepth + h > state->allowedDepth && state->blockDepth > 0) {
                    RestoreRowState(state, rowStart);
                    state->blockFull = true;
                    break;
                }
            }
            continue;
        }
        if (state->paraStart && state->paraRows == 0) {
            // The runs of the paragraph that ended are used up: step on to this one's.
            if (lc::ErrCode err = state->formatStale ? EnsureFormat(state)
                                                     : AdvanceExhaustedRuns(state);
                err != lc::kNoErr)
                return Failed(state, err);
            state->paraOptions = state->format.para.optionBits;
            state->paraSpaceAfter = state->format.para.spaceAfter;
            state->paraPrevKeep = state->format.prevKeep;
            const bool column = (state->paraOptions & kParaColumnBreakBefore) != 0;
            const bool page = (state->paraOptions & kParaPageBreakBefore) != 0;
            if ((column && state->blockChars > 0) ||
                (page && (state->blockChars > 0 || state->pageHasChars))) {
                if (lc::ErrCode err = FillRestOfBlock(state, kRecordBreakBefore); err != lc::kNoErr)
                    return Failed(state, err);
                break;
            }
            std::int16_t h = 0;
            const std::int16_t before = state->format.para.spaceBefore;
            const bool atTop = state->blockDepth == 0;
            if (!(atTop && before >= state->allowedDepth)) {
                if (lc::ErrCode err = ParagraphSpace(state, before, true, &h); err != lc::kNoErr)
                    return Failed(state, err);
                if (state->blockDepth + h > state->allowedDepth && !atTop) {
                    RestoreRowState(state, rowStart);
                    if (lc::ErrCode err = FillRestOfBlock(state, kRecordBottomSpace); err != lc::kNoErr)
                        return Failed(state, err);
                    break;
                }
            }
            state->paraRows = 0;
        }

        const ComposeRowState start = SaveRowState(state);
        const std::int16_t top = state->blockDepth;
        RowResult row;
        if (lc::ErrCode err = MakeRow(state, start, &row, state->blockTextRows == 0);
            err != lc::kNoErr)
            return Failed(state, err);
        if (row.nothingFits) {
            state->blockFull = true;
            break;
        }
        if (row.records == 0) {
            // Nothing fits here: skip down (a wrapping object), or the block is full.
            if (row.fillsBlock && state->keepChainOpen && state->keepChainStart.blockChars > 0) {
                RestoreRowState(state, state->keepChainStart);
                state->keepChainOpen = false;
                if (lc::ErrCode err = FillRestOfBlock(state, kRecordKeepSpace); err != lc::kNoErr)
                    return Failed(state, err);
                break;
            }
            if (row.fillsBlock) {
                if (lc::ErrCode err = FillRestOfBlock(state, kRecordBottomSpace); err != lc::kNoErr)
                    return Failed(state, err);
                break;
            }
            if (lc::ErrCode err = WriteSpace(state, kRecordBottomSpace, row.skipDepth);
                err != lc::kNoErr)
                return Failed(state, err);
            continue;
        }

        // A text row.
        ++state->paraRows;
        ++state->blockTextRows;
        ++state->blockRows;
        const std::int16_t status = KeepStatus(state, row.paraEnd);
        state->lastKeepStatus = status;
        if (status == 1) {
            if (!state->keepChainOpen) {
                state->keepChainOpen = true;
                state->keepChainStart = start;
            }
        } else {
            state->keepChainOpen = false;
        }
        if (!row.reused && !row.same) {
            DrawComposedRow(state, top, row.height);
            // The anchored objects of a changed row take the row's state.
            if (row.inlineGraphic && !state->drawNothing) {
                if (lc::ErrCode err = ForEachAnchoredMarker(
                        state->storage, start.position, start.position + row.chars, false,
                        [state](std::uint8_t* run, std::int32_t index, std::int32_t) {
                            state->lastMarkerRun = index;
                            MarkerVisit visit;
                            visit.changed = lc::LoadLE16(run + kMarkerStateAt) != kMarkerRowState;
                            if (visit.changed)
                                lc::StoreLE16(run + kMarkerStateAt, kMarkerRowState);
                            return visit;
                        });
                    err != lc::kNoErr)
                    return Failed(state, err);
            }
        }
        if (row.paraEnd) {
            state->paraStart = true;
            state->paraRows = 0;
            state->afterSpacePending = true;
        } else {
            state->paraStart = false;
        }
        if (row.fillsBlock) {
            state->blockFull = true;
            // The block ends after a row that may not end it: the governed rows move on.
            if (status == 1 && state->position < state->storyLength &&
                state->keepChainStart.blockChars > 0) {
                RestoreRowState(state, state->keepChainStart);
                state->keepChainOpen = false;
                if (lc::ErrCode err = FillRestOfBlock(state, kRecordKeepSpace); err != lc::kNoErr)
                    return Failed(state, err);
            }
        }
        // Characters typed meanwhile go to the typing's type-ahead, between the rows.
        if (state->handKeysToEdit)
            HandWaitingKeysToEdit();
        // Type-ahead: once past the selection, waiting input stops the pass after this row.
        if (state->typeAhead && state->position >= 0 && state->position < state->storyLength &&
            state->position > state->selectionEnd && InputWaiting()) {
            state->suspended = true;
            break;
        }
    }
    return state->error;
}

lc::ErrCode FindMarkerRunAt(StoryStorage* storage, std::int32_t position, bool withPassedOver,
                            std::int32_t* at, std::int32_t* index)
{
    *at = -1;
    *index = -1;
    if (!storage)
        return lc::Fail(lc::kErrRefused);
    const auto length = static_cast<std::int32_t>(StoryCharCount(storage));
    return ForEachAnchoredMarker(storage, position, length, withPassedOver,
                                 [&](std::uint8_t*, std::int32_t i, std::int32_t character) {
                                     *index = i;
                                     *at = character;
                                     MarkerVisit visit;
                                     visit.stop = true;
                                     return visit;
                                 });
}

lc::ErrCode UpdateBlockMarkers(ComposeState* state)
{
    StoryStorage* storage = state->storage;
    if (storage->lists[kSlotInlineObjects] == 0)
        return lc::kNoErr;
    const std::int32_t end = state->position < 0 ? state->storyLength : state->position;
    const std::int32_t key = state->block.key;
    const std::int32_t pageId = state->block.pageId;
    const HSTORELIST blocks = storage->lists[kSlotBlocks];
    return ForEachAnchoredMarker(
        storage, end - state->blockChars, end, true,
        [&](std::uint8_t* run, std::int32_t, std::int32_t) {
            MarkerVisit visit;
            const auto old = static_cast<std::int32_t>(lc::LoadLE32(run + kMarkerBlockKeyAt));
            if (old == key)
                return visit;
            // The marker comes from another block: from another page its placement is stale.
            StoryBlockRecord from{};
            const std::int32_t at = old == -1 ? -1 : FSIndexOfId(blocks, old);
            if (at < 0 || FSReadBytes(blocks, at, 1, &from) != lc::kNoErr || from.pageId != pageId) {
                const std::uint16_t flags = lc::LoadLE16(run + kMarkerFlagsAt);
                lc::StoreLE16(run + kMarkerFlagsAt,
                              static_cast<std::uint16_t>(flags & ~kMarkerPageBits));
            }
            lc::StoreLE32(run + kMarkerBlockKeyAt, static_cast<std::uint32_t>(key));
            visit.changed = true;
            return visit;
        });
}
