/*
 * Derives line-making values from paragraph, tab and range-attribute runs and leaves them in
 * state->format. A loader stores its record there first, because the helpers it then calls read
 * the stored copy and not the argument. Leading depends on the paragraph, the range annotation and
 * the current font together, so the paragraph and range loaders both end up in
 * UpdateFormatLeading. The font must already be in place, since its widths, size and line height
 * are read here.
 */
#include "compose/ParaSettings.h"

#include "compose/CodePages.h"
#include "compose/ComposeState.h"
#include "compose/FontObjects.h"

#include "platform/base/ByteOrder.h"

#include <algorithm>

namespace {

// Option bits of the ParaSpec read here.
constexpr std::uint8_t kParaFlagHyphenate = 0x08;          // byte 2
constexpr std::uint16_t kBreakOptAnnotationLeading = 0x20;  // word 86: automatic leading
                                                            // makes room for annotations

constexpr std::uint8_t kHyphenMarks[] = {21, 22, 23, 31};
constexpr std::uint8_t kDashCodes[] = {45, 5, 6, 150, 151};

bool IsAutoLeading(std::int32_t leading)
{
    return leading == -1 || leading == 0xFFFF;
}

}  // namespace

// Computes floor(a x b / c + 1/2) in integers by doubling both sides. For -5 / 2, twice is -8 and
// den 4, which gives -2; for -7 / 4, twice is -10 and den 8, where truncation gives -1 and the
// correction makes it -2.
std::int32_t MulDivHalfUp(std::int64_t a, std::int64_t b, std::int64_t c)
{
    if (c == 0)
        return 0;
    // With the sign moved to the numerator den is positive, so the test of twice < 0 below is
    // enough to tell a negative quotient.
    if (c < 0) {
        a = -a;
        c = -c;
    }
    const std::int64_t twice = 2 * a * b + c;
    const std::int64_t den = 2 * c;
    // Floor division, so that halves go up on both sides of zero.
    std::int64_t q = twice / den;
    if ((twice % den != 0) && (twice < 0))
        --q;
    return static_cast<std::int32_t>(q);
}

std::int16_t LeadingTwips(std::int32_t leading, std::int32_t size, std::int32_t percent)
{
    // Rounding happens in tenths of a point before the doubling, so size 105 at 115 % is 120.75,
    // then 121, then 242 twips. An automatic leading is therefore an even number of twips unless
    // the clamp takes effect.
    const std::int32_t tenths =
        IsAutoLeading(leading) ? MulDivHalfUp(size, percent, 100) : leading;
    return static_cast<std::int16_t>(std::clamp(MulDivHalfUp(tenths, 20, 10), -32768, 32767));
}

void SetLineLeading(ComposeState* state, std::int32_t leading, std::int32_t percent,
                    std::int16_t method)
{
    ComposeFormat& f = state->format;
    const MeasureFont& font = f.font;
    std::int32_t d = font.lineHeight;
    // Vertical text in a double-byte font needs at least the width of a double-byte character; the
    // table holds device units, hence the conversion to twips.
    if (f.vertical && font.script != 0 && font.widths && font.resolution > 0)
        d = std::max(d, MulDivRound(font.widths[kDbcsWidthEntry], 1440, font.resolution));

    // Room for annotations set above the text.
    std::int32_t allowance = 0;
    if (f.range.kind == kRangeKindAboveKeep || f.range.kind == kRangeKindAbove) {
        // A size of -1 stands for half the type size. Type size 120 with spacing 10 gives g = 60 +
        // 10 = 70 tenths, an allowance of 140 twips; a negative spacing that outweighs the size
        // adds nothing.
        const std::int32_t size = f.range.size == -1 ? f.type.size / 2 : f.range.size;
        const std::int32_t g = size + f.range.spacing;
        if (g > 0)
            allowance = g * 20 / 10;
    }

    std::int32_t size = font.size;
    // A minimum above the font size replaces it for the automatic leading and, doubled into twips,
    // replaces the line height too. Minimum 140 over size 120 gives d = 280 and, at 120 %, a
    // leading of 336.
    const std::int32_t minimum = f.para.optionCount90;
    if (minimum > size) {
        size = minimum;
        d = 2 * minimum;
    }
    std::int32_t lead = LeadingTwips(leading, size, percent);

    std::int32_t base = d;
    if (f.vertical) {
        // Method 1 centres the extra leading in vertical text: d = 240 and lead = 288 give 264.
        // Any method other than 1 and 2 keeps d.
        if (method == 1)
            base = (d + lead) / 2;
        else if (method == 2)
            base = lead;
    } else {
        // Two thirds of the leading, where the added 1 rounds a positive value to nearest: 288
        // gives 192, 289 gives 193.
        if (method == 1)
            base = (lead * 2 + 1) / 3;
        else if (method == 2)
            base = lead;
    }
    // Only automatic leading grows. Both values rise by the same amount, so the space below the
    // baseline stays as it was and the room appears above the text.
    if (IsAutoLeading(leading) && (f.para.breakOptions & kBreakOptAnnotationLeading)) {
        base += allowance;
        lead += allowance;
    }
    f.leading = static_cast<std::int16_t>(std::clamp(lead, -32768, 32767));
    f.baseline = static_cast<std::int16_t>(std::clamp(base, -32768, 32767));
}

void SetSpacingFractions(ComposeState* state)
{
    ComposeFormat& f = state->format;
    const std::int32_t* w = f.font.widths;
    // The factor 10 here and the divisor 1000 below make the settings percentages of the width. A
    // space of 25 units gives s = 250: word spacing 100 yields 25, and letter spacing 5 yields
    // whole 1, remainder 250. Without a width table all allowances are 0.
    const std::int32_t s = w ? 10 * w[32] : 0;
    const std::int32_t e = w ? 10 * w[kDbcsWidthEntry] : 0;
    const lc::SpacingTriple word = f.para.wordSpacing;
    const lc::SpacingTriple letter = f.para.letterSpacing;
    const lc::SpacingTriple cjk = f.para.doubleByteSpacing;
    f.wordDesired = MulDivHalfUp(s, word.desired, 1000);
    // Minimum and maximum are kept as differences from the desired value; word spacing is rounded
    // to whole units, while letter and double-byte spacing keep their thousandths.
    f.wordMinDelta = MulDivHalfUp(s, word.minimum - word.desired, 1000);
    f.wordMaxDelta = MulDivHalfUp(s, word.maximum - word.desired, 1000);
    SplitPerMille(s, letter.desired, &f.letterDesired);
    SplitPerMille(s, letter.minimum - letter.desired, &f.letterMinDelta);
    SplitPerMille(s, letter.maximum - letter.desired, &f.letterMaxDelta);
    SplitPerMille(e, cjk.desired, &f.cjkDesired);
    SplitPerMille(e, cjk.minimum - cjk.desired, &f.cjkMinDelta);
    SplitPerMille(e, cjk.maximum - cjk.desired, &f.cjkMaxDelta);
}

void SetBreakClasses(std::int32_t level, std::int32_t noDashBreaks)
{
    // The class table outlives the paragraph, so marks enabled by an earlier level are cleared
    // before the new level sets its own.
    for (const std::uint8_t c : kHyphenMarks)
        SetCharClassBits(c, kCharClassBreakAfter, false);
    // The lowest code that still breaks at each level; 31 always does from level 1 to 4.
    std::uint8_t from = 0;
    switch (level) {
    case 1: from = 21; break;
    case 2: from = 22; break;
    case 3: from = 23; break;
    case 4: from = 31; break;
    default: break;
    }
    if (from != 0)
        for (const std::uint8_t c : kHyphenMarks)
            if (c >= from)
                SetCharClassBits(c, kCharClassBreakAfter, true);
    for (const std::uint8_t c : kDashCodes)
        SetCharClassBits(c, kCharClassBreakAfter, noDashBreaks == 0);
}

void SetParaBreakOptions(ComposeState* state, const lc::ParaSpec& spec, bool lookBack,
                         HSTORELIST list, std::int32_t index)
{
    ComposeFormat& f = state->format;
    const std::uint16_t options = spec.optionBits;
    const auto low = static_cast<std::uint8_t>(options & 0xFF);
    const auto high = static_cast<std::uint8_t>(options >> 8);
    f.breakBefore = static_cast<std::uint8_t>(((low & 0x10) ? 1 : 0) + ((low & 0x20) ? 2 : 0));
    // The two bits straddle the byte boundary: 0x0080 counts 1 and 0x0100 counts 2, so options
    // 0x0180 give 3.
    f.keep = static_cast<std::uint8_t>(((low & 0x80) ? 1 : 0) + ((high & 0x01) ? 2 : 0));
    f.firstOption = static_cast<std::uint8_t>(low & 0x01);
    f.modeBits = static_cast<std::uint8_t>(lc::GetParaModeBits(spec));
    // Cleared before the early returns, so the previous paragraph's value cannot linger from an
    // earlier call.
    f.prevKeep = 0;
    if (!lookBack || index <= 0 || list == 0)
        return;
    std::uint8_t* element = nullptr;
    if (FSReadElement(list, index - 1, &element, nullptr) != lc::kNoErr || !element)
        return;
    // A list with shorter elements does not reach the option byte; prevKeep then stays 0, and the
    // element is still released below.
    if (FSGetListElementSize(list) > offsetof(lc::ParaSpec, optionBits)) {
        const std::uint8_t previous = element[offsetof(lc::ParaSpec, optionBits)];
        f.prevKeep =
            static_cast<std::uint8_t>(((previous & 0x02) ? 1 : 0) + ((previous & 0x04) ? 2 : 0));
    }
    lc::IgnoreCode(FSReleaseElement(list), "the record was only read");
}

void UpdateFormatLeading(ComposeState* state)
{
    ComposeFormat& f = state->format;
    if (f.inlineGraphicHere) {
        // An inline graphic that starts the run sets the line by its own metrics.
        f.leading = f.inlineHeight;
        f.baseline = f.inlineBaseline;
        return;
    }
    SetLineLeading(state, f.type.leading, f.para.spacingPercent, lc::GetParaModeBits(f.para));
}

std::int16_t LoadParaSpecForLine(ComposeState* state, const lc::ParaSpec& spec)
{
    state->format.para = spec;
    SetSpacingFractions(state);
    UpdateFormatLeading(state);
    // The hyphenation level is the settings byte at 4 (its high neighbour is the language).
    SetBreakClasses((spec.flags & kParaFlagHyphenate) ? spec.byte4 : 0, 0);
    return 1;
}

std::int16_t LoadTabSpecForLine(ComposeState* state, const lc::TabSpec& spec)
{
    state->format.tabs = spec;
    return 1;
}

std::int16_t LoadRangeAttrForLine(ComposeState* state, const std::uint8_t* record,
                                  std::size_t size)
{
    // Filled locally and stored only at the end, so the early return leaves the state alone, and a
    // null record replaces the old annotation with the defaults.
    RangeAnnotation range{};
    if (record) {
        if (size < 64)
            return 0;
        range.kind = static_cast<std::int16_t>(lc::LoadLE16(record + kRangeAttrKindAt));
        const std::uint16_t flags = lc::LoadLE16(record + kRangeAttrFlagsAt);
        if (range.kind == kRangeKindAboveKeep) {
            range.flagOne = (flags & 0x0080) != 0;
            // Bit 0x0020 overrides 0x0100: flags 0x0100 set flagTwo, flags 0x0120 do not.
            range.flagTwo = (flags & 0x0100) != 0 && (flags & 0x0020) == 0;
        }
        if (flags & 0x0004)
            range.size = static_cast<std::int16_t>(lc::LoadLE16(record + kRangeAttrSizeAt));
        range.spacing = static_cast<std::int16_t>(lc::LoadLE16(record + kRangeAttrSpacingAt));
    }
    state->format.range = range;
    // The annotation's size and spacing feed the allowance in SetLineLeading, so the leading has
    // to be worked out again.
    UpdateFormatLeading(state);
    return 1;
}
