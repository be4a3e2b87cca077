/*
 * Measures stretches of text in one format against the room left on a line and records where that
 * line may break. MeasureChars sums a stretch in the font's device units and adds the totals in
 * twips to state->fill.layout, which carries width, held-back spaces, previous character and break
 * candidates from one stretch to the next. It reads state->position but does not move it; the
 * caller learns how far it got from *consumed and why it stopped from the returned reason.
 * UpdateLineMetrics runs last and raises the line's height and baseline to suit the format just
 * measured.
 */
#include "compose/MeasureChars.h"

#include "compose/CodePages.h"
#include "compose/ComposeState.h"
#include "compose/FontObjects.h"
#include "compose/RuleSets.h"

#include "foundation/DoubleByte.h"
#include "foundation/PageNumbers.h"

#include <algorithm>
#include <climits>

namespace {

constexpr std::int32_t kCjkClassFloor = 0x00210000;   // classified codes of class 33 and up
// Or-ing a code of up to 16 bits into this base gives at most 0x0020FFFF, below kCjkClassFloor, so
// a character tagged this way never counts as CJK.
constexpr std::int32_t kSpecialClassBase = 0x00200000;

constexpr std::uint8_t kParaFlagKerning = 0x01;       // ParaSpec byte 2: kern above the size
constexpr std::uint8_t kHyphenCode = 45;

bool IsCjkClass(std::int32_t classified)
{
    return classified >= kCjkClassFloor;
}

// Whether a line may break between two classified codes of which one is double-byte, by the
// rule set's prohibitions: an opening bracket never ends a line, and a character the rule set
// keeps off a line start (closing marks and stops, small kana) never begins one.
bool BreakAllowedBetween(std::int32_t previous, std::int32_t current)
{
    // Tested before the current character, so two opening brackets in a row stay together although
    // a break before an opening bracket is otherwise allowed.
    if (lc::ClassOf(previous) == lc::kClassOpening)
        return false;
    if (lc::ClassOf(current) == lc::kClassOpening)
        return true;
    if (lc::ClassOf(current) == lc::kClassSmallKana)
        return false;
    return IsBreakProhibited(current, 0) == 0;
}

}  // namespace

// At 600 units per inch, 300 device units become 300 * 1440 / 600 = 720 twips, and TwipsToDevice
// takes 720 back to 300. The resolution must not be zero; MeasureChars substitutes 1440 for one
// that is not positive.
std::int32_t DeviceToTwips(std::int32_t value, std::int32_t resolution)
{
    return resolution == 1440 ? value : MulDivRound(value, 1440, resolution);
}

std::int32_t TwipsToDevice(std::int32_t value, std::int32_t resolution)
{
    return resolution == 1440 ? value : MulDivRound(value, resolution, 1440);
}

// Recognises a vowel, c, hyphenation mark, k, as in "Zuc-ker", which traditional German spelling
// breaks as "Zuk-ker". The answer only leads to a flag on the break candidate; the text is not
// changed here.
bool IsGermanCkBreak(std::uint8_t x, std::uint8_t c, std::uint8_t /*mark*/, std::uint8_t k)
{
    return (c == 'c' || c == 'C') && (k == 'k' || k == 'K') &&
           (CharClassWord(x) & kCharClassVowel) != 0;
}

// Height and baseline are raised separately and never lowered, so the largest of each wins even
// when they come from different formats.
void UpdateLineMetrics(ComposeState* state)
{
    LineLayout& layout = state->fill.layout;
    const ComposeFormat& f = state->format;
    layout.height = std::max(layout.height, f.leading);
    layout.baseline = std::max(layout.baseline, f.baseline);
    if (layout.flags & kLayoutInline) {
        layout.height = std::max(layout.height, layout.inlineHeight);
        layout.baseline = std::max(layout.baseline, layout.inlineBaseline);
    }
    // Only the "seen" bit is dropped. kLayoutInline stays set, so later stretches of the line
    // still take the inline height and baseline into account.
    layout.flags = static_cast<std::uint16_t>(layout.flags & ~kLayoutInlineSeen);
}

// Answers kMeasureMore when the stretch runs out, kMeasureFull when the line can take no more,
// kMeasureParaEnd or kMeasureForced at a line end and kMeasureTab at a tab. Character 13 is the
// line end that closes a paragraph. The character that ends a line or tab piece is itself
// consumed. With trackBreaks off, no candidate is saved and width never stops the measuring.
std::int16_t MeasureChars(ComposeState* state, const std::uint8_t* text, std::int32_t count,
                          std::int32_t* consumed)
{
    LineLayout& L = state->fill.layout;
    ComposeFormat& F = state->format;
    const MeasureFont& font = F.font;
    *consumed = 0;
    // Nothing is consumed and the layout is left untouched, so kMeasureMore alone does not prove
    // progress.
    if (!text || count <= 0 || !font.widths)
        return kMeasureMore;
    const std::int32_t* widths = font.widths;
    const std::int32_t res = font.resolution > 0 ? font.resolution : 1440;
    const std::int32_t start = state->position;

    // Room left in this stretch's units.
    const std::int32_t avail = TwipsToDevice(L.available - L.width, res);
    // Two limits apply: avail decides what fits, while measuring goes on until the width passes
    // limit. The text between them lets a hyphen just beyond the edge still be recorded as
    // kCandidateHyphenOver.
    const std::int32_t limit = TwipsToDevice(L.overflowLimit - L.width, res);

    SpacingCarry letter;
    letter.Set(F.letterDesired, F.tracking);
    // Word spaces get only the tracking here; their desired width is added separately from
    // F.wordDesired.
    SpacingCarry wordExtra;
    wordExtra.Set(F.tracking, PerMilleSplit{});
    SpacingCarry cjkLetter;
    cjkLetter.Set(F.cjkDesired, F.tracking);

    // The size must be strictly above the threshold: type of exactly that size is not kerned.
    const bool kerning = font.kerns && (F.para.flags & kParaFlagKerning) != 0 &&
                         static_cast<std::int32_t>(F.type.size) > F.para.sizeThreshold;
    const bool cjkFont = font.script != 0;
    const bool german = F.para.language == 4 || F.para.language == 5;
    const bool noBreakRange = F.range.kind == kRangeKindAboveKeep;
    const std::int32_t em = widths[kDbcsWidthEntry];

    // This stretch's totals, in device units.
    std::int32_t dWidth = 0, dStretch = 0, dShrink = 0, nSpaces = 0;

    // Snapshots the line as it would be if it ended at this position. L holds only the earlier
    // stretches, so this stretch's running totals are added in. Spaces still held back are missing
    // from the width and are counted in trailing instead. Saving again to a slot replaces what it
    // held.
    auto saveCandidate = [&](int slot, std::int32_t at, std::int32_t devWidth,
                             std::uint16_t flags, std::int16_t trailing) {
        BreakCandidate& c = L.candidates[slot];
        c.held = true;
        c.position = at;
        c.runs = F.runs;
        const std::int32_t used = at - start;
        // The run counts are moved on to the break so that composing can resume there: a run with
        // 10 bytes left and a candidate 4 bytes into the stretch keeps 6. INT32_MAX marks a run
        // without an end and must not be reduced.
        for (int k = 0; k < kFormatRunKinds; ++k)
            if (c.runs.left[k] != INT32_MAX)
                c.runs.left[k] = std::max(c.runs.left[k] - used, 0);
        c.flags = flags;
        c.width = L.width + DeviceToTwips(devWidth, res);
        c.spaces = L.spaces + nSpaces;
        c.stretch = L.stretch + DeviceToTwips(dStretch, res);
        c.shrink = L.shrink + DeviceToTwips(dShrink, res);
        c.trailing = trailing;
        c.height = std::max(L.height, F.leading);
        c.baseline = std::max(L.baseline, F.baseline);
    };
    // Spaces are held back until something with width follows, so those at the end of a line take
    // no room. This must run before a visible character's width is added, or the spaces before it
    // would be lost from the line.
    auto commitPending = [&]() {
        if (L.pendingSpaces == 0)
            return;
        dWidth += L.pendingWidth;
        dStretch += L.pendingStretch;
        dShrink += L.pendingShrink;
        nSpaces += L.pendingSpaces;
        L.pendingSpaces = 0;
        L.pendingWidth = L.pendingStretch = L.pendingShrink = 0;
    };

    std::int16_t reason = kMeasureMore;
    std::int32_t i = 0;
    while (i < count) {
        const std::uint8_t c = text[i];
        const std::int32_t at = start + i;

        // Letters and digits of a single-byte font: the fast loop.
        if (!cjkFont) {
            const std::uint16_t cw0 = CharClassWord(c);
            if ((cw0 & (kCharClassLetter | kCharClassDigit)) != 0 &&
                (cw0 & kCharClassBreakAfter) == 0) {
                commitPending();
                std::int32_t w = widths[c] + ((cw0 & kCharClassNoLetterSpace) ? 0 : letter.Step());
                if (kerning && L.prevChar >= 0) {
                    std::int32_t amount = 0;
                    if (FindMeasuringKern(static_cast<std::uint8_t>(L.prevChar), c, &amount)) {
                        w += amount;
                        L.flags |= kLayoutKerned;
                    }
                }
                // Saved before the character is added, and only for the first overflow. With 100
                // units available, 96 used and a character 6 wide, 102 is too much, so the
                // candidate stands before this character with width 96.
                if (L.overflowPos < 0 && dWidth + w > avail && L.trackBreaks) {
                    L.overflowPos = at;
                    saveCandidate(kCandidateOverflow, at, dWidth, L.flags, 0);
                }
                dWidth += w;
                // Keeps the right edge of the latest digit while a decimal alignment is pending;
                // decimalX below takes the left edge of the decimal character instead.
                if (L.decimalPending && (cw0 & kCharClassDigit))
                    L.lastDigitX = L.width + DeviceToTwips(dWidth, res);
                L.prevChar = c;
                L.prevClass = kSpecialClassBase | c;
                L.prevClassWord = cw0;
                L.lastClassWord = cw0;
                ++i;
                // The character that passes the limit is already consumed and counted; the
                // candidates hold the earlier positions to go back to.
                if (dWidth > limit && L.trackBreaks) {
                    reason = kMeasureFull;
                    break;
                }
                continue;
            }
        }

        // A double-byte character takes its trail byte; one split by the stretch's end waits.
        bool dbcs = false;
        std::uint16_t code = c;
        std::uint16_t cw = CharClassWord(c);
        std::int32_t length = 1;
        if (cjkFont && lc::IsLeadByteOfScript(font.script, c)) {
            // A lead byte at the end is left unconsumed when something came before it. When it is
            // the whole stretch it is measured as a single byte, so that the call still advances.
            if (i + 1 >= count) {
                if (i > 0)
                    break;
            } else {
                dbcs = true;
                code = static_cast<std::uint16_t>(c << 8 | text[i + 1]);
                cw = 0;
                length = 2;
            }
        }

        // Step 1: the class of the character.
        std::int32_t classified = kSpecialClassBase | code;
        if (cjkFont && (dbcs || c >= 32))
            classified = ClassifyWithRules(font.fontId, code, 0);

        // Steps 2 and 3: a break between double-byte characters (or next to one).
        const bool cjkPair = L.prevClass != 0 && (IsCjkClass(L.prevClass) || IsCjkClass(classified));
        if (cjkPair) {
            const bool allowed = L.trackBreaks && F.breaksAllowed && !noBreakRange &&
                                 BreakAllowedBetween(L.prevClass, classified);
            // A single-byte character that allows a break after itself gets none before it,
            // hyphens excepted; step 7 offers the one behind it.
            if (allowed && (dbcs || IsCjkClass(classified) || (cw & kCharClassBreakAfter) == 0 ||
                            (cw & kCharClassHyphen) != 0)) {
                // The text before this character is already too wide, so this break comes too
                // late. The character stays unconsumed and the earlier candidates are kept.
                if (dWidth > avail) {
                    L.flags |= kLayoutOverWidth;
                    reason = kMeasureFull;
                    break;
                }
                saveCandidate(kCandidateBreak, at, dWidth, L.flags, L.pendingSpaces);
                L.wordStart = at;
                L.hyphenInWord = false;
            }
            // Step 4: the spacing between the two classes.
            if ((L.prevClassWord & kCharClassNoLetterSpace) == 0) {
                const std::int32_t amount = PairSpacing(L.prevClass, classified, 0);
                if (amount != 0) {
                    // The candidate was saved before this spacing is added, so a line that breaks
                    // here does not carry it. The amount is in thousandths of the em: -500 with an
                    // em of 40 takes off 20.
                    commitPending();
                    dWidth += MulDivRound(em, amount, 1000);
                }
            }
        }

        // Step 5: the character's width.
        std::int32_t w = 0;
        bool space = false;
        std::int32_t ownHyphen = 0;   // a hyphenation mark's hyphen, shown only at a break
        if (dbcs) {
            w = em + MulDivRound(em, CharSpacing(classified, 0, 0), 1000) +
                MulDivRound(em, CharSpacing(classified, 1, 0), 1000) + cjkLetter.Step();
        } else if (cw & kCharClassWordSpace) {
            space = true;
            L.pendingSpaces++;
            L.pendingWidth += F.wordDesired + wordExtra.Step();
            L.pendingStretch += F.wordMaxDelta;
            // The minimum is stored as a signed difference from the desired width, so a delta of
            // -3 gives 3 units of shrink.
            L.pendingShrink += -F.wordMinDelta;
        } else if (cw & kCharClassSpaceNoWidth) {
            space = true;
            L.pendingSpaces++;
        } else if (c == 24) {
            // Character 24 is as wide as the page number it stands for, so its width depends on
            // L.pageNumber and not on its own table entry.
            char number[32];
            const std::int32_t prefix =
                lc::FormatPageNumber(L.pageNumber, 0, "", number, sizeof number, false);
            (void)prefix;
            for (const char* p = number; *p; ++p)
                w += widths[static_cast<std::uint8_t>(*p)];
        } else if (c == 17) {
            w = widths[17];
            L.flags |= kLayoutInline | kLayoutInlineSeen;
            // Halving and doubling rounds the height down to an even number: 25 becomes 24.
            L.inlineHeight = std::max(L.inlineHeight,
                                      static_cast<std::int16_t>(F.inlineHeight / 2 * 2));
            L.inlineBaseline = std::max(L.inlineBaseline, F.inlineBaseline);
        } else if ((cw & kCharClassHyphen) && (cw & kCharClassSpecial)) {
            // The mark itself adds no width to the line; its hyphen is counted only in the hyphen
            // candidates of step 7.
            ownHyphen = widths[c];
        } else if ((cw & kCharClassNoWidthLookup) ||
                   ((cw & kCharClassSpecial) && (c == 9 || c == 18 || c == 16))) {
            w = 0;
        } else {
            w = widths[c] + ((cw & kCharClassNoLetterSpace) ? 0 : letter.Step());
        }
        if (!space && !dbcs && kerning && L.prevChar >= 0 && ownHyphen == 0 && w != 0) {
            std::int32_t amount = 0;
            // Every hyphen character looks up its kerning pair as the plain hyphen.
            const auto second = static_cast<std::uint8_t>((cw & kCharClassHyphen) ? kHyphenCode : c);
            if (FindMeasuringKern(static_cast<std::uint8_t>(L.prevChar), second, &amount)) {
                w += amount;
                L.flags |= kLayoutKerned;
            }
        }
        // A single-byte character without width leaves the spaces pending, so spaces followed only
        // by such marks still count as trailing.
        if (!space && (w != 0 || dbcs))
            commitPending();
        if (L.decimalPending && !dbcs && c == L.decimalChar && L.decimalX < 0)
            L.decimalX = L.width + DeviceToTwips(dWidth, res);

        // Step 6: add it; note the first character that does not fit.
        if (L.overflowPos < 0 && dWidth + w > avail && L.trackBreaks) {
            L.overflowPos = at;
            saveCandidate(kCandidateOverflow, at, dWidth, L.flags, L.pendingSpaces);
        }
        dWidth += w;
        i += length;
        L.lastClassWord = cw;

        // Step 7: break opportunities and line ends.
        bool stop = false;
        if (cw & kCharClassBreakAfter) {
            if (cw & kCharClassBreakMark)
                L.flags |= kLayoutBreakClass;
            else
                L.flags = static_cast<std::uint16_t>(L.flags & ~kLayoutBreakClass);
            if (cw & kCharClassLineEnd) {
                reason = c == 13 ? kMeasureParaEnd : kMeasureForced;
                stop = true;
            } else if (cw & kCharClassTab) {
                reason = kMeasureTab;
                stop = true;
            } else if (cw & kCharClassHyphen) {
                // A hyphenation mark must fit together with its hyphen: with 100 available, 95
                // used and a hyphen of 4, the width is 99 and the break is good. A typed hyphen is
                // already in dWidth.
                const bool mark = ownHyphen != 0 || (cw & kCharClassSpecial) != 0;
                const std::int32_t withHyphen = dWidth + ownHyphen;
                std::uint16_t flags = L.flags;
                if (mark)
                    flags |= kLayoutHyphen;
                // The index has already moved past the mark, so text[i - 3] and text[i - 2] are
                // the two letters before it and text[i] the one after. All must lie in this
                // stretch; otherwise the case is not recognised.
                if (mark && german && i >= 3 && i < count &&
                    IsGermanCkBreak(text[i - 3], text[i - 2], c, text[i]))
                    flags |= kLayoutGermanCk;
                // Among hyphens past the edge the first is kept, being the least too wide; among
                // those that fit, each later one replaces the one before.
                if (withHyphen > avail) {
                    if (!L.candidates[kCandidateHyphenOver].held && L.trackBreaks)
                        saveCandidate(kCandidateHyphenOver, start + i, withHyphen, flags, 0);
                    L.flags |= kLayoutOverWidth;
                } else if (L.trackBreaks) {
                    saveCandidate(kCandidateHyphen, start + i, withHyphen, flags, 0);
                }
                if (!mark)
                    L.hyphenInWord = true;
            } else if (dWidth <= avail) {
                // Held-back spaces are not in dWidth, so they may hang over the edge: a word
                // ending at 98 of 100 followed by a space of 6 still breaks here, with one
                // trailing space.
                if (L.trackBreaks && F.breaksAllowed && !noBreakRange) {
                    saveCandidate(kCandidateBreak, start + i, dWidth, L.flags, L.pendingSpaces);
                    L.wordStart = start + i;
                    L.hyphenInWord = false;
                }
            } else {
                // Nothing after this break can fit either: the line is full here.
                L.flags |= kLayoutOverWidth;
                if (L.trackBreaks) {
                    reason = kMeasureFull;
                    stop = true;
                }
            }
        }

        // Step 8: the character kerning pairs with next.
        if ((cw & (kCharClassHyphen | kCharClassNoLetterSpace)) == 0)
            L.prevChar = dbcs ? -1 : c;
        // In a single-byte font a space leaves the previous class alone, so later class tests see
        // the character before the spaces. A CJK font records the space itself.
        if (!space || cjkFont) {
            L.prevClass = classified;
            L.prevClassWord = cw;
        }
        if (stop)
            break;
        if (dWidth > limit && L.trackBreaks) {
            reason = kMeasureFull;
            break;
        }
    }

    *consumed = i;
    // Converting the sum once avoids rounding every character: at 600 units per inch ten
    // characters of 7 units make 168 twips, while rounding each to 17 would give 170.
    L.width += DeviceToTwips(dWidth, res);
    L.spaces += nSpaces;
    L.stretch += DeviceToTwips(dStretch, res);
    L.shrink += DeviceToTwips(dShrink, res);
    // Spaces still pending keep their device units in L, unlike the totals above, so the
    // resolution they were measured in is stored with them.
    L.pendingResolution = static_cast<std::int16_t>(res);
    // A format of which nothing was consumed must not raise the line.
    if (i > 0)
        UpdateLineMetrics(state);
    return reason;
}
