// The formatting records hold no padding (their sizes are asserted in the header), so they
// are compared, cleared and filled as plain bytes.
#include "text/TextSpecs.h"

#include "foundation/ResourceStrings.h"
#include "foundation/Scripts.h"
#include "platform/base/CodePage.h"

#include <algorithm>
#include <cstring>

namespace lc {
namespace {

// The paragraph spacing defaults of the interface language: nine 16-bit words, the three
// spacing triples in record order.
constexpr std::uint16_t kSpacingResType = 301;
constexpr std::uint16_t kSpacingResId = 121;
constexpr std::size_t kSpacingWordCount = 9;

// Holds kParaFlagSizeThreshold (0x01), so the default size threshold of 40, or 4 pt, is switched
// on, and one of the two kParaFlagsMarkerSetting bits (0x10).
constexpr std::uint8_t kDefaultParaFlags = 0x1D;
constexpr std::int32_t kDefaultRuleLineCode = 1280;
// In twips: 720 is half an inch, and the metric 680 is close to 1.2 cm.
constexpr std::int16_t kTabIntervalInch = 720;
constexpr std::int16_t kTabIntervalMetric = 680;


// Starts past word 0, which means nothing in a mask. `size` must be at least 2, or the range would
// end before it begins.
bool AllOnesFrom2(const void* record, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(record);
    return std::all_of(bytes + 2, bytes + size, [](std::uint8_t b) { return b == 0xFF; });
}

// (a x b) / 1000 to the nearest integer, for the non-negative fields of a TypeSpec.
std::int32_t PerMille(std::uint32_t a, std::uint32_t b)
{
    // The product needs 64 bits: GetBaselineOffset passes twice a 16-bit size, and 131070 x 65535
    // is beyond 32 bits. Adding 500 before the division rounds halves up, so 125 x 700 = 87500
    // gives 88.
    const std::uint64_t product = static_cast<std::uint64_t>(a) * b;
    return static_cast<std::int32_t>((product + 500) / 1000);
}

// Leaves distance12 and distance14 untouched, so the caller must have cleared the record first.
// With flags 0 the rule is off, yet its line code and colour already name a line for when kRuleOn
// is set.
void InitDefaultRule(ParaRule& rule)
{
    rule.flags = 0;
    rule.lineKind = 0;
    rule.byte3 = 0;
    rule.lineCode = kDefaultRuleLineCode;
    rule.color = kColorBlack;
    rule.tint = 100;
    rule.distance16 = kRuleDistanceAuto;
}

}  // namespace

std::span<const TabStop> GetTabStops(const TabSpec& spec)
{
    // The span points into `spec` and copies nothing, so it must not outlive the record. A count
    // of 200 yields 40 stops.
    return {spec.stops, std::min<std::size_t>(spec.count, kMaxTabStops)};
}

bool SameSpecBody(const void* a, const void* b, std::size_t size)
{
    // Without this test `size - 2` would wrap round to a huge length for sizes 0 and 1.
    if (size <= 2)
        return true;
    return std::memcmp(static_cast<const std::uint8_t*>(a) + 2,
                       static_cast<const std::uint8_t*>(b) + 2, size - 2) == 0;
}

bool SameSpecBody(const TypeSpec& a, const TypeSpec& b)
{
    return SameSpecBody(&a, &b, sizeof(TypeSpec));
}

bool SameSpecBody(const ParaSpec& a, const ParaSpec& b)
{
    return SameSpecBody(&a, &b, sizeof(ParaSpec));
}

bool SameSpecBody(const TabSpec& a, const TabSpec& b)
{
    // The whole array takes part, so entries past `count` must match as well.
    return SameSpecBody(&a, &b, sizeof(TabSpec));
}

void SetUniformMask(TypeSpec& mask) { std::memset(&mask, 0xFF, sizeof mask); }
void SetUniformMask(ParaSpec& mask) { std::memset(&mask, 0xFF, sizeof mask); }
void SetUniformMask(TabSpec& mask) { std::memset(&mask, 0xFF, sizeof mask); }
void SetUniformMask(SpecTriple& mask) { std::memset(&mask, 0xFF, sizeof mask); }

bool IsMaskFullyUniform(const TypeSpec& mask) { return AllOnesFrom2(&mask, sizeof mask); }
bool IsMaskFullyUniform(const ParaSpec& mask) { return AllOnesFrom2(&mask, sizeof mask); }
bool IsMaskFullyUniform(const TabSpec& mask) { return AllOnesFrom2(&mask, sizeof mask); }

bool IsMaskFullyUniform(const SpecTriple& mask)
{
    // Each record is tested by itself because each has its own word 0 to skip, at bytes 0, 164 and
    // 256 of the triple.
    return IsMaskFullyUniform(mask.tab) && IsMaskFullyUniform(mask.para) &&
           IsMaskFullyUniform(mask.type);
}

ErrCode SetParaModeBits(ParaSpec& spec, std::int16_t mode)
{
    std::uint8_t bits = 0;
    switch (mode) {
    case 0: bits = kParaModeBit0; break;
    case 1: bits = 0; break;
    case 2: bits = kParaModeBit2; break;
    default: return Fail(kErrRefused);
    }
    // Both mode bits are cleared before the new one goes in, so an earlier mode cannot linger:
    // 0xFE set to mode 2 becomes 0xFC, then 0xFD.
    const auto others = static_cast<std::uint8_t>(spec.modeBits & ~(kParaModeBit0 | kParaModeBit2));
    spec.modeBits = static_cast<std::uint8_t>(others | bits);
    return kNoErr;
}

std::int16_t GetParaModeBits(const ParaSpec& spec)
{
    if (spec.modeBits & kParaModeBit2)
        return 2;
    if (spec.modeBits & kParaModeBit0)
        return 0;
    return 1;
}

ErrCode SetBaselineShift(TypeSpec& spec, std::int32_t tenths, ShiftDirection direction)
{
    // The limit also keeps the doubled value within 16 bits: 16000 is stored as 32000.
    if (tenths < 0 || tenths > kBaselineShiftTenthsMax)
        return Fail(kErrRefused);
    const std::int32_t stored = direction == ShiftDirection::Down ? -2 * tenths : 2 * tenths;
    spec.baselineShift = static_cast<std::int16_t>(stored);
    return kNoErr;
}

EnteredShift GetBaselineShift(const TypeSpec& spec)
{
    const std::int32_t stored = spec.baselineShift;
    // Negated in 32 bits, so even -32768 has a magnitude. A stored -31 gives (31 + 1) / 2 = 16
    // tenths down.
    const std::int32_t magnitude = stored < 0 ? -stored : stored;
    return {(magnitude + 1) / 2, stored < 0 ? ShiftDirection::Down : ShiftDirection::Up};
}

std::int32_t GetSmallCapsSize(const TypeSpec& spec)
{
    return PerMille(spec.size, spec.smallCapsSize);
}

std::int32_t GetScriptSize(const TypeSpec& spec)
{
    return PerMille(spec.size, spec.scriptSize);
}

std::int32_t GetBaselineOffset(const TypeSpec& spec)
{
    // The size is doubled below to turn tenths of a point into twentieths, the unit of the shift.
    // Size 120 with superscript position 333 gives 240 x 333 / 1000 = 80, and a shift of -30
    // leaves 50.
    std::int32_t offset = spec.baselineShift;
    if (spec.styleBits & kStyleSuperscript)
        offset += PerMille(2u * spec.size, spec.superscriptPosition);
    else if (spec.styleBits & kStyleSubscript)
        offset -= PerMille(2u * spec.size, spec.subscriptPosition);
    return offset;
}

std::int16_t InitDefaultTypeSpec(TypeSpec& out)
{
    std::memset(&out, 0, sizeof out);
    out.font = kFontNone;
    out.size = 120;
    out.leading = kLeadingAuto;
    out.color = kColorBlack;
    out.setWidth = kSetWidthNormal;
    out.track = kTrackNone;
    out.tint = 100;
    // 1000 x 7/10, 1000 x 7/12 and 1000 x 1/3, truncated.
    out.smallCapsSize = 700;
    out.scriptSize = 583;
    out.subscriptPosition = 333;
    out.superscriptPosition = 333;
    const std::int16_t script = CurrentScript();
    out.ruleSet = script == kScriptKorean ? 0 : 1;
    return script;
}

void InitDefaultParaSpec(ParaSpec& out, std::uint8_t language, MeasureSystem measures)
{
    std::memset(&out, 0, sizeof out);
    out.flags = kDefaultParaFlags;
    // Must follow the clearing above, since SetParaModeBits keeps the other bits of the byte.
    IgnoreCode(SetParaModeBits(out, 1), "mode 1 is valid");
    out.alignment = kAlignJustify;
    out.byte4 = 2;
    out.language = language >= 0x24 && language <= 0x27 ? 1 : language;
    out.styleKey = kStyleKeyNone;
    out.sizeThreshold = 40;
    out.spacingPercent = 150;
    // Each triple reads minimum, maximum, desired, so the last number lies between the first two.
    out.wordSpacing = {75, 150, 100};
    out.letterSpacing = {-5, 10, 0};
    out.doubleByteSpacing = {-10, 10, 0};

    // A table shorter than nine words is not read at all: its end would lie past the data.
    std::uint32_t handle = 0;
    const void* data = nullptr;
    if (GetResDataSize(kSpacingResType, kSpacingResId) >= kSpacingWordCount * 2 &&
        LoadResData(kSpacingResType, kSpacingResId, &handle, &data) == kNoErr) {
        std::int16_t words[kSpacingWordCount];
        // Copied out before the resource is freed, as `data` is not used after that. A longer
        // resource gives only its first 18 bytes.
        std::memcpy(words, data, sizeof words);
        IgnoreCode(FreeResData(handle), "always succeeds");
        out.wordSpacing = {words[0], words[1], words[2]};
        out.letterSpacing = {words[3], words[4], words[5]};
        out.doubleByteSpacing = {words[6], words[7], words[8]};
    }

    out.tabInterval = measures == MeasureSystem::Metric ? kTabIntervalMetric : kTabIntervalInch;
    out.byte38 = 0;
    // Has no effect yet: the default rules below leave kRuleAlignToGrid clear.
    out.gridSize = 60;
    InitDefaultRule(out.ruleAbove);
    InitDefaultRule(out.ruleBelow);
}

void ClearTabSpec(TabSpec& out)
{
    // Zeroing the unused stops too makes any two cleared records equal for SameSpecBody.
    std::memset(&out, 0, sizeof out);
}

}  // namespace lc
