// The line filler. One call makes one piece of a row:
//   1. find the free interval of the row's current x and its usable part (SetupInterval);
//   2. measure stretches of characters (MeasureChars), each as long as the shortest formatting
//      run and the contiguous characters allow, until the measurer ends the line;
//   3. when the text is over the usable width, choose the break: the last ordinary break that
//      fits, a hyphen, automatic hyphenation of the overflowing word (once), a justified
//      line's overflow kept for shrinking, or the fallback order;
//   4. place the piece by its tab stop or alignment, and say where the next piece starts.
// The piece is handed back as a LineRecord; the row maker stores it.
#include "compose/LineFill.h"

#include "compose/CodePages.h"
#include "compose/ComposeState.h"
#include "compose/FreeIntervals.h"
#include "compose/Hyphenation.h"
#include "compose/MeasureChars.h"

#include "foundation/DoubleByte.h"
#include "platform/store/Store.h"
#include "text/Story.h"

#include <algorithm>
#include <climits>

namespace {

constexpr std::uint8_t kParaFlagHyphenate = 0x08;   // ParaSpec byte 2
constexpr std::int16_t kEmptyPieceHeight = 1;
constexpr std::int32_t kTabNumberMax = 31;

bool IsHyphenMarkOrJoin(std::uint8_t c)
{
    return c == 21 || c == 22 || c == 23 || c == 31;
}

std::int16_t Clamp16(std::int32_t v)
{
    return static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
}

// The character before `position`, 0 at the story's start or when it cannot be read.
std::uint8_t CharBefore(ComposeState* state, std::int32_t position)
{
    if (position <= 0)
        return 0;
    HSTORELIST chars = state->storage->lists[kSlotChars];
    std::uint8_t c = 0;
    if (FSReadBytes(chars, position - 1, 1, &c) != lc::kNoErr)
        return 0;
    return c;
}

void MakeEmptyPiece(std::int16_t x, std::int16_t intervalWidth, LineRecord* out)
{
    *out = LineRecord{};
    out->flagsB = static_cast<std::uint16_t>(kRecordEmpty << kLineBKindShift);
    out->height = kEmptyPieceHeight;
    out->x = x;
    out->intervalWidth = intervalWidth;
}

// Asks for the hyphenation points of the word at `wordStart`; true when marks went into the
// story. The pass's stop position, moved-character counter and story length follow the marks.
bool Hyphenate(ComposeState* state, std::int32_t wordStart, std::int32_t overflow)
{
    HyphenRequest request;
    request.storage = state->storage;
    request.wordStart = wordStart;
    request.overflow = overflow;
    request.language = state->format.para.language;
    request.settings = state->format.para.byte4;
    HyphenResult result;
    if (!HyphenateWord(request, &result) || result.count <= 0)
        return false;
    const std::int16_t count = std::min<std::int16_t>(result.count, kMaxHyphenWord + 1);
    for (std::int16_t k = 0; k < count; ++k)
        if (state->stopPosition >= 0 && result.positions[k] <= state->stopPosition)
            ++state->stopPosition;
    ComposeMovedChars() += count;
    state->storyLength += count;
    return true;
}

}  // namespace

void BeginRowPieces(ComposeState* state)
{
    state->fill.tab = RowTabState{};
    state->fill.tab.minNextX = state->rowLeft;
    state->fill.x = state->rowLeft;
}

std::int16_t IntervalAlignment(std::int16_t alignment, std::int16_t index, std::int16_t count)
{
    if (count <= 1)
        return alignment;
    const bool first = index == 0;
    const bool last = index >= count - 1;
    switch (alignment) {
    case 0: return last ? 0 : 3;
    case 1: return first ? 1 : 3;
    case 2: return first ? 1 : (last ? 0 : 3);
    case 3: return 3;
    case 4: return (first || last) ? 4 : 3;
    default: return alignment;
    }
}

bool SetupInterval(const ComposeState* state, std::int16_t index, std::int16_t tabX,
                   std::int16_t* left, std::int16_t* width)
{
    const FreeIntervals& set = state->intervals;
    std::int32_t l = state->rowLeft;
    std::int32_t r = state->rowRight;
    if (set.count > 0) {
        const std::int16_t i = std::clamp<std::int16_t>(index, 0, static_cast<std::int16_t>(
                                                                       set.count - 1));
        l = set.starts[i];
        r = set.ends[i];
    }
    const std::int32_t intervalRight = r;
    if (tabX != 0)
        l = tabX;
    l = std::max<std::int32_t>(l, state->rowLeft);
    r = std::min<std::int32_t>(r, state->rowRight);
    if (l < r) {
        *left = Clamp16(l);
        *width = Clamp16(r - l);
        return true;
    }
    *left = Clamp16(intervalRight - kMinFreeStretch);
    *width = kMinFreeStretch;
    return false;
}

std::int16_t FindTabStop(const lc::TabSpec& tabs, std::int32_t x, std::int32_t rightLimit,
                         std::int32_t defaultTab, std::int16_t* stopX, std::int16_t* stopNumber)
{
    const int count = std::min<int>(tabs.count, static_cast<int>(lc::kMaxTabStops));
    for (int k = 0; k < count; ++k) {
        const lc::TabStop stop = tabs.stops[k];
        if (stop.position < x)
            continue;
        if (stop.position > rightLimit)
            return kTabNone;
        *stopX = stop.position;
        *stopNumber = static_cast<std::int16_t>(k + 1);
        return stop.kind >= kTabRight && stop.kind <= kTabDecimal ? stop.kind : kTabLeft;
    }
    if (defaultTab <= 0)
        return kTabNone;
    // The next multiple after x (floor division keeps a negative x in step).
    std::int32_t steps = x / defaultTab;
    if (x < 0 && x % defaultTab != 0)
        --steps;
    const std::int32_t position = (steps + 1) * defaultTab;
    if (position > rightLimit || position > 32767)
        return kTabNone;
    *stopX = static_cast<std::int16_t>(position);
    *stopNumber = static_cast<std::int16_t>(count + 1);
    return kTabLeft;
}

void AdvanceTabState(ComposeState* state, std::int16_t right, std::int16_t end,
                     std::int16_t index)
{
    LineFillState& fill = state->fill;
    const FreeIntervals& set = state->intervals;
    const std::int16_t count = std::max<std::int16_t>(set.count, 0);
    RowTabState& tab = fill.tab;
    tab.pendingStop = 0;
    tab.pendingKind = kTabLeft;
    tab.minNextX = right;
    auto nextInterval = [&]() {
        fill.x = index + 1 < count ? set.starts[index + 1] : Clamp16(state->rowRight + 1);
    };
    if (end == kEndTab) {
        const std::int16_t defaultTab =
            state->format.para.tabInterval > 0 ? state->format.para.tabInterval : fill.defaultTab;
        for (std::int16_t j = index; j < std::max<std::int16_t>(count, 1); ++j) {
            const std::int32_t from = (count == 0 || j == index)
                                          ? right
                                          : std::max<std::int32_t>(right, set.starts[j]);
            const std::int32_t limit =
                count == 0 ? state->rowRight : std::min<std::int32_t>(set.ends[j], state->rowRight);
            std::int16_t stopX = 0, number = 0;
            const std::int16_t kind =
                FindTabStop(state->format.tabs, from, limit, defaultTab, &stopX, &number);
            if (kind == kTabNone)
                continue;
            tab.pendingStop = number;
            tab.pendingKind = kind;
            tab.startX = stopX;
            // A left stop starts the next piece there; the others place it once it is measured.
            fill.x = kind == kTabLeft ? stopX : Clamp16(from);
            return;
        }
        nextInterval();
        return;
    }
    if (end == kEndContinues)
        nextInterval();
    else
        fill.x = right;
}

bool TolerateJustifiedOverflow(std::int32_t overflow, std::int32_t room, std::int32_t tolerance,
                               std::int32_t candidate)
{
    if (candidate < 1)
        return true;
    return tolerance > 0 &&
           std::int64_t{room} * tolerance >= std::int64_t{overflow} * candidate / 3;
}

std::int16_t FillLinePiece(ComposeState* state, LineRecord* out, bool retryAllowed)
{
    *out = LineRecord{};
    if (!state || !state->storage || state->position < 0 ||
        state->position >= state->storyLength)
        return -1;
    LineFillState& fill = state->fill;
    ComposeFormat& format = state->format;
    const FreeIntervals& set = state->intervals;
    const std::int16_t count = std::max<std::int16_t>(set.count, 0);

    // The interval of the current x; an x beyond every interval leaves no room in this row.
    std::int16_t index = 0;
    bool beyond = fill.x > state->rowRight;
    if (count > 0 && FindInterval(set, fill.x, &index) != 0)
        beyond = true;
    const bool lastInterval = count == 0 || index >= count - 1;
    const std::int32_t intervalLeft = count > 0 ? set.starts[index] : state->rowLeft;
    const std::int32_t intervalRight = count > 0 ? set.ends[index] : state->rowRight;
    const std::int16_t intervalWidth = Clamp16(intervalRight - intervalLeft);
    if (beyond) {
        MakeEmptyPiece(Clamp16(intervalRight - kMinFreeStretch), intervalWidth, out);
        out->flagsA = static_cast<std::uint16_t>(kEndFull << kLineAEndShift);
        fill.tab = RowTabState{};
        return kEndFull;
    }

    const std::int32_t pieceStart = state->position;
    const bool startIsBreak = !IsHyphenMarkOrJoin(CharBefore(state, pieceStart));
    fill.hyphenated = false;
    HSTORELIST chars = state->storage->lists[kSlotChars];

    for (;;) {   // one attempt; hyphenation starts it again
        if (lc::ErrCode err = AdvanceExhaustedRuns(state); err != lc::kNoErr) {
            state->error = err;
            return -1;
        }
        LineLayout& L = fill.layout;
        const std::int32_t pageNumber = L.pageNumber;
        L = LineLayout{};
        L.pageNumber = pageNumber;
        L.pieceStart = pieceStart;
        // A line start that counts as a break opportunity also starts the line's first word,
        // so that a word too long for the line can be offered to the hyphenator.
        if (startIsBreak)
            L.wordStart = pieceStart;

        const auto alignment = IntervalAlignment(format.para.alignment, index, count);
        const bool justified = alignment == 3 || alignment == 4;
        if (justified)
            L.flags |= kLayoutJustified;

        const RowTabState tab = fill.tab;
        std::int16_t tabX = 0;
        if (tab.pendingStop != 0)
            tabX = tab.pendingKind == kTabLeft ? tab.startX : fill.x;
        else if (fill.x > intervalLeft)
            tabX = fill.x;
        std::int16_t left = 0, usable = 0;
        if (!SetupInterval(state, index, tabX, &left, &usable)) {
            MakeEmptyPiece(left, intervalWidth, out);
            const std::int16_t end = lastInterval ? kEndFull : kEndContinues;
            out->flagsA = static_cast<std::uint16_t>(end << kLineAEndShift);
            AdvanceTabState(state, Clamp16(intervalRight), kEndContinues, index);
            return end;
        }
        fill.usableLeft = left;
        fill.usableWidth = usable;
        L.available = usable;
        L.overflowLimit = usable + std::max<std::int32_t>(usable, 1440);
        L.decimalPending = tab.pendingStop != 0 && tab.pendingKind == kTabDecimal;
        L.height = format.leading;
        L.baseline = format.baseline;

        // Measure until the measurer ends the line.
        std::int16_t reason = kMeasureMore;
        bool cut = false;
        for (;;) {
            if (lc::ErrCode err = AdvanceExhaustedRuns(state); err != lc::kNoErr) {
                state->error = err;
                return -1;
            }
            if (state->position >= state->storyLength) {
                reason = kMeasureParaEnd;
                break;
            }
            std::int32_t n = std::min(state->storyLength - state->position,
                                      static_cast<std::int32_t>(kMaxPieceChars) - L.pieceChars);
            for (int k = 0; k < kFormatRunKinds; ++k)
                n = std::min(n, format.runs.left[k]);
            if (n <= 0) {
                if (L.pieceChars >= kMaxPieceChars) {
                    reason = kMeasureFull;
                    cut = true;
                } else {
                    reason = kMeasureParaEnd;   // a run list ended before the text
                }
                break;
            }
            std::uint8_t* element = nullptr;
            std::uint8_t* blockEnd = nullptr;
            if (lc::ErrCode err = FSReadElement(chars, state->position, &element, &blockEnd);
                err != lc::kNoErr || !element) {
                state->error = err != lc::kNoErr ? err : lc::Fail(kErrStoreDamaged);
                return -1;
            }
            const std::int32_t wanted = n;
            n = std::min<std::int32_t>(n, static_cast<std::int32_t>(blockEnd - element));
            // A double-byte character split by the end of a store block is read whole.
            std::uint8_t pair[2]{};
            const std::uint8_t* text = element;
            if (n == 1 && wanted >= 2 && format.font.script != 0 &&
                lc::IsLeadByteOfScript(format.font.script, element[0])) {
                lc::IgnoreCode(FSReleaseElement(chars), "the characters were only read");
                if (lc::ErrCode err = FSReadBytes(chars, state->position, 2, pair);
                    err != lc::kNoErr) {
                    state->error = err;
                    return -1;
                }
                text = pair;
                n = 2;
            }
            std::int32_t used = 0;
            const std::int16_t r = MeasureChars(state, text, n, &used);
            lc::IgnoreCode(FSReleaseElement(chars), "the characters were only read");
            state->position += used;
            for (int k = 0; k < kFormatRunKinds; ++k)
                if (format.runs.left[k] != INT32_MAX)
                    format.runs.left[k] -= used;
            L.pieceChars += used;
            if (r != kMeasureMore) {
                reason = r;
                break;
            }
            if (L.pieceChars >= kMaxPieceChars) {
                reason = kMeasureFull;
                cut = true;
                break;
            }
            if (used == 0) {
                // Without a font for the run nothing can be measured: the pass ends with an
                // error rather than filling block after block with empty lines.
                if (!format.font.widths) {
                    state->error = lc::Fail(kErrNoRunFont);
                    return -1;
                }
                reason = kMeasureFull;   // cannot happen with whole characters; never spin
                break;
            }
        }

        // Choose the break.
        std::int16_t trailing = L.pendingSpaces;
        int chosen = -1;
        bool keep = false;
        const bool over = L.width > usable;
        if (over) {
            const BreakCandidate* c = L.candidates;
            auto fits = [&](int k) {
                return c[k].held && c[k].width <= usable && c[k].position > pieceStart;
            };
            if (fits(kCandidateBreak))
                chosen = kCandidateBreak;
            else if (fits(kCandidateHyphenOver))
                chosen = kCandidateHyphenOver;
            else if (fits(kCandidateHyphen))
                chosen = kCandidateHyphen;
            if (chosen < 0 && !fill.hyphenated && (format.para.flags & kParaFlagHyphenate) &&
                L.wordStart >= pieceStart && !L.hyphenInWord && L.overflowPos >= 0) {
                fill.hyphenated = true;
                if (Hyphenate(state, L.wordStart, L.overflowPos)) {
                    state->position = pieceStart;
                    if (lc::ErrCode err = LoadComposeFormat(state, pieceStart);
                        err != lc::kNoErr) {
                        state->error = err;
                        return -1;
                    }
                    continue;   // measure again: the marks are break opportunities now
                }
            }
            if (chosen < 0 && justified) {
                const std::int32_t overflow = L.width - usable;
                const BreakCandidate& c1 = c[kCandidateBreak];
                if (reason == kMeasureParaEnd && overflow <= L.shrink)
                    keep = true;
                else if ((L.flags & kLayoutOverWidth) && overflow <= L.shrink &&
                         TolerateJustifiedOverflow(overflow, c1.held ? usable - c1.width : 0,
                                                   L.spaces, c1.held ? c1.spaces : 0))
                    keep = true;
            }
            if (!keep && chosen < 0) {
                for (const int k : {kCandidateHyphen, kCandidateBreak, kCandidateHyphenOver})
                    if (c[k].held && c[k].position > pieceStart) {
                        chosen = k;
                        break;
                    }
            }
            // A word too wide for the interval, with no break in the piece, moves on to the
            // next interval when the interval ends before the row does, or, in a block that
            // already holds text, when a wrap narrows the interval from the left (a band
            // further down may be wider). An interval as wide as the row can never take it:
            // the word is cut where it stops fitting, rather than leaving row after row
            // empty down to the block's bottom.
            if (!keep && chosen < 0 && startIsBreak &&
                ((state->blockChars > 0 && intervalLeft > state->rowLeft) ||
                 intervalRight < state->rowRight)) {
                state->position = pieceStart;
                if (lc::ErrCode err = LoadComposeFormat(state, pieceStart); err != lc::kNoErr) {
                    state->error = err;
                    return -1;
                }
                MakeEmptyPiece(left, intervalWidth, out);
                const std::int16_t end = lastInterval ? kEndFull : kEndContinues;
                out->flagsA = static_cast<std::uint16_t>(end << kLineAEndShift);
                AdvanceTabState(state, Clamp16(intervalRight), kEndContinues, index);
                return end;
            }
            if (!keep && chosen < 0 && c[kCandidateOverflow].held &&
                c[kCandidateOverflow].position > pieceStart)
                chosen = kCandidateOverflow;
            if (keep) {
                L.flags |= kLayoutOverfull;
                if (reason != kMeasureParaEnd)
                    reason = kMeasureFull;
            } else if (chosen >= 0) {
                const BreakCandidate cand = c[chosen];
                const bool sameRuns =
                    std::equal(std::begin(cand.runs.index), std::end(cand.runs.index),
                               std::begin(format.runs.index));
                state->position = cand.position;
                if (sameRuns) {
                    format.runs = cand.runs;
                } else if (lc::ErrCode err = LoadComposeFormat(state, cand.position);
                           err != lc::kNoErr) {
                    state->error = err;
                    return -1;
                }
                L.width = cand.width;
                L.spaces = cand.spaces;
                L.stretch = cand.stretch;
                L.shrink = cand.shrink;
                L.height = std::max(cand.height, format.leading);
                L.baseline = std::max(cand.baseline, format.baseline);
                constexpr std::uint16_t kBreakFlags =
                    kLayoutHyphen | kLayoutKerned | kLayoutGermanCk | kLayoutBreakClass;
                L.flags = static_cast<std::uint16_t>((L.flags & ~kBreakFlags) |
                                                     (cand.flags & kBreakFlags));
                if (chosen != kCandidateOverflow)
                    L.flags = static_cast<std::uint16_t>(L.flags & ~kLayoutFresh);
                trailing = cand.trailing;
                reason = kMeasureFull;
                cut = false;
            }
        } else if (reason == kMeasureParaEnd || reason == kMeasureTab || reason == kMeasureForced) {
            L.flags = static_cast<std::uint16_t>(L.flags & ~kLayoutFresh);
        } else if (reason == kMeasureFull && !cut) {
            // Stopped at a break that fits: the line ends there.
            L.flags = static_cast<std::uint16_t>(L.flags & ~kLayoutFresh);
        }
        bool cutFlag = cut;
        if (!over && alignment == 4 && (reason == kMeasureParaEnd || reason == kMeasureForced) &&
            L.width < usable)
            cutFlag = true;
        if (state->position >= state->storyLength)
            reason = kMeasureParaEnd;

        // A piece that does not end the row's text continues in the next interval.
        std::int16_t end = reason;
        if (end == kMeasureFull && !lastInterval)
            end = kEndContinues;
        const bool recompose = retryAllowed && (L.flags & kLayoutBreakClass) != 0;

        std::int32_t width = keep ? L.width : std::min(L.width, static_cast<std::int32_t>(usable));
        const std::int32_t usableRight = left + usable;

        // Place the piece: its tab stop, else its alignment.
        std::int32_t x = left;
        std::uint16_t alignBits = static_cast<std::uint16_t>(alignment);
        std::int32_t tabNumber = 0;
        if (tab.pendingStop != 0) {
            tabNumber = std::min<std::int32_t>(tab.pendingStop, kTabNumberMax);
            const std::int32_t stop = tab.startX;
            switch (tab.pendingKind) {
            case kTabRight:
                x = stop - width;
                alignBits = 1;
                break;
            case kTabCentre:
                x = stop - (width + 1) / 2;
                alignBits = 2;
                break;
            case kTabDecimal:
                x = stop - (L.decimalX >= 0 ? L.decimalX
                                            : (L.lastDigitX >= 0 ? L.lastDigitX : width));
                alignBits = 1;
                break;
            default:
                x = left;
                alignBits = 0;
                break;
            }
            x = std::max<std::int32_t>(x, tab.minNextX);
            if (x + width > usableRight)
                x = std::max<std::int32_t>(usableRight - width, tab.minNextX);
        } else if (reason != kMeasureTab) {
            switch (alignment) {
            case 1: x = left + usable - width; break;
            case 2: x = left + (usable - width + 1) / 2; break;
            case 3:
                if (reason != kMeasureParaEnd)
                    width = left + usable - x;
                break;
            case 4: width = left + usable - x; break;
            default: break;
            }
        } else {
            alignBits = 0;   // a piece that ends at a tab stays where it starts
        }

        AdvanceTabState(state, Clamp16(x + width), end, index);
        if (state->position >= state->storyLength)
            fill.tab = RowTabState{};

        out->charCount = static_cast<std::uint16_t>(state->position - pieceStart);
        std::uint16_t a = static_cast<std::uint16_t>(alignBits & kLineAAlignMask);
        if (L.flags & kLayoutHyphen)
            a |= kLineAHyphen;
        if (L.flags & kLayoutKerned)
            a |= kLineAKerned;
        a |= static_cast<std::uint16_t>((end & 7) << kLineAEndShift);
        if (L.flags & kLayoutOverfull)
            a |= kLineAShrink;
        if (L.flags & kLayoutGermanCk)
            a |= kLineAGermanCk;
        if (L.flags & kLayoutBreakClass)
            a |= kLineABreakClass;
        a |= static_cast<std::uint16_t>(tabNumber << kLineATabShift);
        out->flagsA = a;
        std::uint16_t b = 0;
        if (L.flags & kLayoutInline)
            b |= kLineBInlineGraphic;
        if (cutFlag)
            b |= kLineBCut;
        if (recompose)
            b |= kLineBRecompose;
        b |= static_cast<std::uint16_t>((trailing & 0xFF) << kLineBSpacesShift);
        out->flagsB = b;
        std::int32_t height = L.height;
        if (L.flags & kLayoutInline) {
            const std::int32_t textDepth = L.height - L.baseline;
            height = std::max({height, static_cast<std::int32_t>(L.inlineHeight),
                               L.inlineBaseline + textDepth});
        }
        out->height = Clamp16(std::max<std::int32_t>(height, 1));
        out->baseline = L.baseline;
        out->x = Clamp16(x);
        out->width = Clamp16(width);
        out->intervalWidth = intervalWidth;
        return end;
    }
}
