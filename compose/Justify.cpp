// Line justification over the line image, on foundation's justification helpers
// (foundation/ScaledMath.h): the image is seen as a JustifyLine whose items are its runs, whose
// characters are its slots and whose advances are its slot advances (a double-byte character's
// full width on its first slot).
//
// The stages, in order:
//   1. the line view, what every run holds and how far the line may shrink and stretch
//      (ComputeItemSpacing, SumLineSpacing);
//   2. a line that must shrink beyond its minimum gives back what its last character holds
//      beyond its glyph (ReturnShortfall);
//   3. the word share: within the desired-to-limit ranges of the word spaces and letter gaps,
//      in proportion to the ranges; the letter share is the rest;
//   4. the letter share is split once more between single-byte and double-byte gaps by their
//      ranges, unless the current script is Korean, the paragraph asks for word spacing only
//      or there is no letter share: then the shares are only clamped (ClampSpacing);
//   5. every run takes its part of each share in proportion to its spaces and gaps, as a 16.16
//      increment with a remainder stepper (InitSpreadStep), and its width is measured again
//      (ApplyItemSpacing).
// Every split hands out exactly what it splits: the parts of a share telescope (part i is
// share x (units up to i) / all units, less the same for i - 1), and a run's units add up to
// its part through the steppers. So the justified runs are exactly `extra` wider than before.
// The image is written only once every run's result is known, so a refusal leaves it as it was.
#include "compose/Justify.h"

#include "foundation/DoubleByte.h"
#include "foundation/ScaledMath.h"
#include "foundation/Scripts.h"
#include "platform/memory/Memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <span>

namespace {

constexpr std::int32_t kMax16 = 0x7FFF;   // device coordinates are 16-bit
constexpr std::size_t kAlign = 8;

constexpr std::size_t AlignUp(std::size_t n)
{
    return (n + kAlign - 1) / kAlign * kAlign;
}

bool Fits16(std::int64_t v)
{
    return v >= -kMax16 - 1 && v <= kMax16;
}

std::int32_t ClampToInt32(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// One entry of the work table: what a run offers, counted exactly as ApplyItemSpacing and
// RunExtraStepper hand the units out, and what it takes.
struct RunPlan {
    std::int32_t firstSlot;
    std::int32_t gaps;        // letter-gap takers
    std::int32_t spaces;      // word-space takers among them (single-byte runs)
    std::int32_t natural;     // the run's width before justification
    std::int32_t given;       // width given back at the line's end
    std::int32_t wordShare;
    std::int32_t letterShare;
    bool doubleByte;
    // Results, written to the run at the end.
    std::int32_t width;
    std::int32_t charExtra;
    std::int32_t spaceExtra;
    lc::SpreadStep charStep;
    lc::SpreadStep spaceStep;
};

// The work block: the line view's items and 16-bit advances, the limits records and the plans.
struct Work {
    std::span<lc::JustifyItem> items;
    std::span<std::int16_t> advances;
    std::span<lc::SpacingLimits> limits;
    std::span<RunPlan> plans;
};

void* AllocWork(std::size_t runs, std::size_t slots, Work* work)
{
    const std::size_t itemsAt = 0;
    const std::size_t advancesAt = itemsAt + AlignUp(runs * sizeof(lc::JustifyItem));
    const std::size_t limitsAt = advancesAt + AlignUp(slots * sizeof(std::int16_t));
    const std::size_t plansAt = limitsAt + AlignUp(runs * sizeof(lc::SpacingLimits));
    const std::size_t size = plansAt + runs * sizeof(RunPlan);
    auto* block = static_cast<std::uint8_t*>(VMAllocate(static_cast<std::uint32_t>(size)));
    if (!block)
        return nullptr;
    std::memset(block, 0, size);
    work->items = {reinterpret_cast<lc::JustifyItem*>(block + itemsAt), runs};
    work->advances = {reinterpret_cast<std::int16_t*>(block + advancesAt), slots};
    work->limits = {reinterpret_cast<lc::SpacingLimits*>(block + limitsAt), runs};
    work->plans = {reinterpret_cast<RunPlan*>(block + plansAt), runs};
    return block;
}

// The units a run's increments hand out in all.
std::int64_t RunExtrasTotal(const LineImageRun& run)
{
    std::int64_t total = 0;
    if (run.spaceStep.divisor > 0)
        total += std::int64_t{run.spaceStep.divisor} * (run.spaceExtra / 0x10000) +
                 run.spaceStep.amount;
    if (run.charStep.divisor > 0)
        total += std::int64_t{run.charStep.divisor} * (run.charExtra / 0x10000) +
                 run.charStep.amount;
    return total;
}

bool HoldsIncrements(const LineImageRun& run)
{
    return run.charExtra != 0 || run.spaceExtra != 0 || run.charStep.divisor != 0 ||
           run.spaceStep.divisor != 0;
}

// Fills the line view and the plans from the locked image, the runs' widths taken back to
// before any earlier justification. kErrRefused when the image's counts do not agree (runs of
// more slots than the image holds, slot counts other than 1 and 2) or a value leaves 16 bits;
// *covered receives the slots the runs cover, *earlier the units of earlier increments.
lc::ErrCode BuildLineView(const LineImageHeader& image, const Work& w, std::int32_t* covered,
                          std::int64_t* earlier)
{
    const std::int32_t runs = image.runCount;
    std::int32_t slot = 0;
    std::int32_t ch = 0;
    *earlier = 0;
    for (std::int32_t r = 0; r < runs; ++r) {
        const LineImageRun& run = image.runs[r];
        const bool last = r + 1 == runs;
        const bool doubleByte = (run.flags & kRunDoubleByte) != 0;
        const bool fixedSpace = (run.flags & kRunFixedSpace) != 0;
        const std::int32_t first = slot;
        const std::int32_t runSlots = run.spec.runLength;
        std::int32_t chars = 0;
        for (std::int32_t used = 0; used < runSlots; ++ch, ++chars) {
            if (ch >= image.slotCapacity)
                return lc::Fail(lc::kErrRefused);
            const std::uint8_t count = image.slotCounts[ch];
            if ((count != 1 && count != 2) || slot + count > image.slotCount)
                return lc::Fail(lc::kErrRefused);
            // A double-byte character's full width is not in its slots: its first slot
            // carries it in the view, so that the view's advances add up to the run's width.
            const std::int64_t full = doubleByte && count == 2 ? run.spaceWidth : 0;
            for (std::int32_t k = 0; k < count; ++k) {
                const std::int64_t advance = image.advances[slot + k] + (k == 0 ? full : 0);
                if (!Fits16(advance))
                    return lc::Fail(lc::kErrRefused);
                w.advances[static_cast<std::size_t>(slot + k)] =
                    static_cast<std::int16_t>(advance);
            }
            used += count;
            slot += count;
            if (used > runSlots)
                return lc::Fail(lc::kErrRefused);
        }

        const std::int64_t had = RunExtrasTotal(run);
        const std::int64_t natural = std::int64_t{run.width} - had;
        if (!Fits16(natural) || !Fits16(run.spaceWidth) || !Fits16(2 * std::int64_t{chars}))
            return lc::Fail(lc::kErrRefused);
        *earlier += had;

        RunPlan& p = w.plans[static_cast<std::size_t>(r)];
        p = RunPlan{};
        p.firstSlot = first;
        p.natural = static_cast<std::int32_t>(natural);
        p.doubleByte = doubleByte;
        if (doubleByte) {
            p.gaps = std::max(chars - (last ? 1 : 0), 0);
        } else if (!fixedSpace) {
            const std::int32_t spaced = runSlots - (last && runSlots > 0 ? 1 : 0);
            for (std::int32_t s = first; s < first + spaced; ++s) {
                if (w.advances[static_cast<std::size_t>(s)] == 0)
                    continue;
                ++p.gaps;
                if (image.bytes[s] == ' ')
                    ++p.spaces;
            }
        }

        lc::JustifyItem& item = w.items[static_cast<std::size_t>(r)];
        item = lc::JustifyItem{};
        item.charCount = static_cast<std::int16_t>(runSlots);
        item.spaceCount = static_cast<std::int16_t>(p.spaces);
        item.unitWidth = fixedSpace ? 0 : static_cast<std::int16_t>(run.spaceWidth);
        // Letters in the helpers' counting: the item that ends the line counts its last
        // character, which takes nothing; a double-byte character counts two positions.
        if (doubleByte)
            item.letterCount = static_cast<std::int16_t>(2 * chars);
        else if (!fixedSpace)
            item.letterCount = static_cast<std::int16_t>(p.gaps + (last && runSlots > 0 ? 1 : 0));
        item.kindFlags = doubleByte ? lc::kItemDoubleByte : 0;
        item.width = static_cast<std::int16_t>(natural);
        // The line's end can give back a space's whole advance, or the tracking after its
        // last letter.
        if (last && !doubleByte && !fixedSpace && runSlots > 0) {
            const std::int32_t at = slot - 1;
            const std::int32_t advance = w.advances[static_cast<std::size_t>(at)];
            const std::int32_t give =
                image.bytes[at] == ' '
                    ? advance
                    : std::min({run.trackAdvance, run.trackWidth, advance});
            item.adjustment = static_cast<std::int16_t>(std::max(give, 0));
        }
    }
    *covered = slot;
    return lc::kNoErr;
}

// The line's totals as the splits read them: extra widths over the natural text at the
// minimum, desired and maximum settings, and the natural widths the weights fall back to.
struct Totals {
    std::int32_t spaces, gaps, cjkGaps;
    std::int32_t wordNatural, letterNatural, cjkNatural;
    std::int32_t wordMin, wordDesired, wordMax;
    std::int32_t letterMin, letterDesired, letterMax;   // single-byte gaps
    std::int32_t cjkMin, cjkDesired, cjkMax;            // double-byte gaps
};

// A range toward a limit, kept on the side of its direction: a paragraph whose desired value
// lies outside its minimum and maximum must not turn a stretch into a shrink.
std::int32_t DirectedRange(std::int32_t limit, std::int32_t desired, bool shrink)
{
    const std::int64_t r = std::int64_t{limit} - desired;
    return ClampToInt32(shrink ? std::min<std::int64_t>(r, 0) : std::max<std::int64_t>(r, 0));
}

// Splits `share` between two parties in proportion to their ranges toward the limits of the
// direction, starting from their desired amounts (rounded to nearest). A zero sum of ranges
// splits the share in proportion to the fallback weights (truncated).
std::int32_t SplitByRanges(std::int32_t share, std::int32_t desiredA, std::int32_t desiredB,
                           std::int32_t rangeA, std::int32_t rangeB, std::int64_t fallbackA,
                           std::int64_t fallbackB)
{
    const std::int64_t sum = std::int64_t{rangeA} + rangeB;
    if (sum == 0) {
        const std::int64_t all = fallbackA + fallbackB;
        return all == 0 ? 0 : ClampToInt32(std::int64_t{share} * fallbackA / all);
    }
    const std::int64_t beyond = std::int64_t{share} - desiredA - desiredB;
    return lc::ScaleMulDivAdd(ClampToInt32(beyond), rangeA, ClampToInt32(sum), desiredA);
}

// Hands `share` to the plans in proportion to units(plan), the parts adding up exactly to the
// share; `take` receives each plan and its part.
template <typename Units, typename Take>
void Apportion(std::int32_t share, std::span<RunPlan> plans, Units units, Take take)
{
    std::int64_t total = 0;
    for (const RunPlan& p : plans)
        total += units(p);
    if (total == 0 || share == 0)
        return;
    std::int64_t cumulative = 0;
    std::int64_t before = 0;
    for (RunPlan& p : plans) {
        cumulative += units(p);
        const std::int64_t upTo = std::int64_t{share} * cumulative / total;
        take(p, static_cast<std::int32_t>(upTo - before));
        before = upTo;
    }
}

// The increment of `share` over `count` takers: the 16.16 value, the stepper of its remainder
// and its integer part. False when the integer part leaves 16 bits.
bool SpreadShare(std::int32_t share, std::int32_t count, std::int32_t* fixed, lc::SpreadStep* step,
                 std::int32_t* whole)
{
    if (count <= 0) {
        *fixed = 0;
        *whole = 0;
        lc::InitSpreadStep(step, 0, 0);
        return share == 0;
    }
    *whole = share / count;
    if (!Fits16(*whole))
        return false;
    *fixed = static_cast<std::int32_t>(std::int64_t{share} * 0x10000 / count);
    lc::InitSpreadStep(step, share % count, count);
    return true;
}

// The run's results: its increments and its width measured again with them. False when a
// value leaves 16 bits or the measure does not come out at the run's shares.
bool MeasureRun(std::size_t r, RunPlan& p, const Work& w, lc::JustifyLine& line)
{
    lc::JustifyItem& item = w.items[r];
    std::int32_t wordWhole = 0, letterWhole = 0;
    if (p.doubleByte) {
        p.charExtra = 0;
        lc::InitSpreadStep(&p.charStep, 0, 0);
        if (!SpreadShare(p.letterShare, p.gaps, &p.spaceExtra, &p.spaceStep, &letterWhole))
            return false;
    } else if (!SpreadShare(p.wordShare, p.spaces, &p.spaceExtra, &p.spaceStep, &wordWhole) ||
               !SpreadShare(p.letterShare, p.gaps, &p.charExtra, &p.charStep, &letterWhole)) {
        return false;
    }
    const std::int64_t shares = std::int64_t{p.wordShare} + p.letterShare;
    if (shares == 0) {
        p.width = item.width;
        return true;
    }

    std::int64_t before = 0;
    for (std::int32_t k = 0; k < item.charCount; ++k)
        before += w.advances[static_cast<std::size_t>(p.firstSlot + k)];
    std::int64_t measured = 0;
    if (p.doubleByte) {
        // The helper spreads the per-gap integer part; the stepper adds its remainder.
        item.gapAdjustment = static_cast<std::int16_t>(letterWhole);
        measured = std::int64_t{lc::ApplyItemSpacing(nullptr, nullptr, 0, 0, r, line,
                                                     p.firstSlot)} +
                   p.spaceStep.amount;
    } else {
        // The helper takes the steppers as it goes: hand it copies, the run keeps the start.
        lc::SpreadStep wordStep = p.spaceStep;
        lc::SpreadStep letterStep = p.charStep;
        measured = lc::ApplyItemSpacing(&wordStep, &letterStep, wordWhole, letterWhole, r, line,
                                        p.firstSlot);
    }
    const std::int64_t width = std::int64_t{item.width} + (measured - before);
    if (measured - before != shares || !Fits16(width))
        return false;
    p.width = static_cast<std::int32_t>(width);
    return true;
}

}  // namespace

lc::ErrCode JustifyLineImage(LineImageHeader* image, std::int32_t extra)
{
    if (!image || extra < -kMax16 || extra > kMax16)
        return lc::Fail(lc::kErrRefused);
    if (image->runCount <= 0)
        return lc::kNoErr;
    if (image->runCount > image->runCapacity || image->runCount > kMax16 ||
        image->slotCount < 0 || image->slotCount > image->slotCapacity ||
        image->slotCount > kMax16 || !image->slotCounts || !image->bytes || !image->advances ||
        !image->runs)
        return lc::Fail(lc::kErrRefused);

    const auto runs = static_cast<std::size_t>(image->runCount);
    Work w;
    void* block = AllocWork(runs, static_cast<std::size_t>(image->slotCount), &w);
    if (!block)
        return lc::Fail(lc::kErrNoMemory);
    struct BlockOwner {
        void* p;
        ~BlockOwner() { VMFree(p); }
    } owner{block};

    std::int32_t covered = 0;
    std::int64_t earlier = 0;
    if (lc::ErrCode err = BuildLineView(*image, w, &covered, &earlier); err != lc::kNoErr)
        return err;
    // An image justified before gives its increments back: the widths are natural again and
    // the extra width grows by what they held.
    const std::int64_t wider = extra + earlier;
    if (wider < -kMax16 || wider > kMax16)
        return lc::Fail(lc::kErrRefused);
    extra = static_cast<std::int32_t>(wider);
    bool stale = false;
    for (std::size_t r = 0; r < runs; ++r)
        stale = stale || HoldsIncrements(image->runs[r]);

    const std::int16_t* s = image->para.spacing;
    const std::int16_t* c = image->para.cjk;
    lc::JustifyLine line{};
    line.charCount = static_cast<std::int16_t>(covered);
    line.items = w.items;
    line.advances = w.advances.first(static_cast<std::size_t>(covered));
    line.chars = {image->bytes, static_cast<std::size_t>(covered)};
    line.wordSpacing = {s[kWordSpacingMin], s[kWordSpacingMax], s[kWordSpacingDesired]};
    line.letterSpacing = {s[kLetterSpacingMin], s[kLetterSpacingMax], s[kLetterSpacingDesired]};
    line.doubleByteSpacing = {c[kCjkSpacingMin], c[kCjkSpacingMax], c[kCjkSpacingDesired]};

    lc::ItemSpacingTotals itemTotals{};
    lc::LineSpacingTotals lineTotals{};
    if (lc::ComputeItemSpacing(line, w.limits, &itemTotals) < 0 ||
        lc::SumLineSpacing(line, &lineTotals) != lc::kNoErr)
        return lc::Fail(lc::kErrRefused);

    const lc::SpacingLimits& all = itemTotals.all;
    Totals t{};
    t.spaces = all.spaces;
    t.gaps = all.gaps;
    for (const RunPlan& p : w.plans)
        t.cjkGaps += p.doubleByte ? p.gaps : 0;
    t.wordNatural = all.wordDesired;
    t.wordMin = all.wordShrink;
    t.wordDesired = lineTotals.wordExtraDesired;
    t.wordMax = all.wordStretch;
    t.letterNatural = all.letterTotal;
    t.letterMin = all.letterMinimum;
    t.letterDesired = all.letterDesired;
    t.letterMax = all.letterMaximum;
    t.cjkNatural = lineTotals.doubleByteTotal;
    t.cjkMin = lineTotals.doubleByteLimitMinimum;
    t.cjkDesired = lineTotals.doubleByteLimitDesired;
    t.cjkMax = lineTotals.doubleByteLimitMaximum;

    const bool anything = t.spaces + t.gaps + t.cjkGaps > 0;
    if (!stale && (extra == 0 || !anything))
        return lc::kNoErr;
    if (!anything)
        extra = 0;   // only the earlier increments go

    // A line that must shrink beyond its minimum gives back its end first.
    const std::int64_t minimum = std::int64_t{t.wordMin} + t.letterMin + t.cjkMin;
    if (extra != 0 && extra < minimum) {
        const std::int32_t shortfall = ClampToInt32(extra - minimum);
        const std::int32_t uncovered = lc::ReturnShortfall(line, &lineTotals, shortfall);
        extra += uncovered - shortfall;
        for (std::size_t r = 0; r < runs; ++r)
            w.plans[r].given = w.plans[r].natural - w.items[r].width;
    }

    std::int32_t wordShare = 0;
    std::int32_t letterShare = 0;
    bool splitLetters = false;
    std::int32_t singleShare = 0;
    if (extra != 0) {
        // The word share, from the ranges of the direction the line goes.
        const std::int32_t letterDesired =
            ClampToInt32(std::int64_t{t.letterDesired} + t.cjkDesired);
        const bool shrink = std::int64_t{t.wordDesired} + letterDesired > extra;
        const std::int32_t wordRange =
            DirectedRange(shrink ? t.wordMin : t.wordMax, t.wordDesired, shrink);
        const std::int32_t letterRange = ClampToInt32(
            std::int64_t{DirectedRange(shrink ? t.letterMin : t.letterMax, t.letterDesired,
                                       shrink)} +
            DirectedRange(shrink ? t.cjkMin : t.cjkMax, t.cjkDesired, shrink));
        wordShare = SplitByRanges(extra, t.wordDesired, letterDesired, wordRange, letterRange,
                                  t.wordNatural, std::int64_t{t.letterNatural} + t.cjkNatural);
        letterShare = ClampToInt32(std::int64_t{extra} - wordShare);

        // The simple clamp, or the letter share's second split between single-byte and
        // double-byte gaps.
        const bool wordOnly = s[kLetterSpacingMin] == 0 && s[kLetterSpacingMax] == 0 &&
                              s[kLetterSpacingDesired] == 0;
        const bool simple =
            lc::GetCurCodePage() == lc::kScriptKorean || wordOnly || letterShare == 0;
        if (simple)
            lc::ClampSpacing(extra, all, &wordShare, &letterShare);
        // Without word spaces the letter gaps take it all: the line must come out exact.
        if (t.spaces == 0) {
            wordShare = 0;
            letterShare = extra;
        }
        splitLetters = !simple && t.gaps > 0 && t.cjkGaps > 0;
        if (splitLetters) {
            const bool letterShrink = letterDesired > letterShare;
            // A zero range counts as 1, so that neither kind is left out of the split.
            auto rangeOrOne = [](std::int32_t r) { return r == 0 ? 1 : std::abs(r); };
            const std::int32_t single = rangeOrOne(DirectedRange(
                letterShrink ? t.letterMin : t.letterMax, t.letterDesired, letterShrink));
            const std::int32_t cjk = rangeOrOne(DirectedRange(
                letterShrink ? t.cjkMin : t.cjkMax, t.cjkDesired, letterShrink));
            singleShare = SplitByRanges(letterShare, t.letterDesired, t.cjkDesired, single,
                                        cjk, 1, 1);
        }
    }

    // The runs' parts. A double-byte run weighs its gaps twice.
    Apportion(wordShare, w.plans, [](const RunPlan& p) { return std::int64_t{p.spaces}; },
              [](RunPlan& p, std::int32_t part) { p.wordShare = part; });
    if (splitLetters) {
        const std::int32_t cjkShare = ClampToInt32(std::int64_t{letterShare} - singleShare);
        Apportion(singleShare, w.plans,
                  [](const RunPlan& p) { return p.doubleByte ? 0 : std::int64_t{p.gaps}; },
                  [](RunPlan& p, std::int32_t part) { p.letterShare += part; });
        Apportion(cjkShare, w.plans,
                  [](const RunPlan& p) { return p.doubleByte ? std::int64_t{p.gaps} : 0; },
                  [](RunPlan& p, std::int32_t part) { p.letterShare += part; });
    } else {
        Apportion(letterShare, w.plans,
                  [](const RunPlan& p) { return std::int64_t{p.gaps} * (p.doubleByte ? 2 : 1); },
                  [](RunPlan& p, std::int32_t part) { p.letterShare = part; });
    }

    for (std::size_t r = 0; r < runs; ++r) {
        if (!MeasureRun(r, w.plans[r], w, line))
            return lc::Fail(lc::kErrRefused);
    }

    // Everything is known: write the runs, and the advance the line's end gave from.
    for (std::size_t r = 0; r < runs; ++r) {
        const RunPlan& p = w.plans[r];
        LineImageRun& run = image->runs[r];
        run.width = p.width;
        run.charExtra = p.charExtra;
        run.spaceExtra = p.spaceExtra;
        run.charStep = p.charStep;
        run.spaceStep = p.spaceStep;
        if (p.given > 0) {
            const std::int32_t at = p.firstSlot + w.items[r].charCount - 1;
            image->advances[at] -= p.given;
            if (image->bytes[at] != ' ')
                run.trackWidth -= p.given;
        }
    }
    return lc::kNoErr;
}
