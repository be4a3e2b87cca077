/*
 * Copies the ink setup between the publication's settings and a flat record, in both directions.
 * The five on/off choices share one option word and are unpacked to 0 or 1 on reading and packed
 * again on writing; widths, limits and densities are copied field by field. The word indexes used
 * here must agree between the two functions and with CurrentTrapLimits, which reads the same
 * settings for the trapping pass.
 */
#include "postscript/TrapSettings.h"

#include "store/DefaultsRecord.h"
#include "store/PageRecords.h"

#include <cstring>

namespace {

// Bits of the ink setup's option word.
constexpr std::uint16_t kBits[5] = {0x0001, 0x0002, 0x0004, 0x0008, 0x0010};

// `i` indexes kBits and must be 0 to 4. A word of 0x0015 yields 1, 0, 1, 0, 1.
std::int32_t Bit(std::uint16_t word, int i) { return (word & kBits[i]) != 0 ? 1 : 0; }

}  // namespace

void GetInkSetupSettings(InkSetupSettings* out)
{
    const DEFAULTSREC& s = CurrentPub().settings;
    out->trappingOn = Bit(s.inkOptions, 0);
    out->flag1 = Bit(s.inkOptions, 1);
    out->blackTextOverprints = Bit(s.inkOptions, 2);
    out->blackStrokesOverprint = Bit(s.inkOptions, 3);
    out->blackFillsOverprint = Bit(s.inkOptions, 4);
    out->defaultWidth = s.inkValue2308;
    out->blackWidth = s.inkValue2312;
    // The words are unsigned in the settings and signed in the record. A value above 32767 reads
    // as negative, and the cast back in SetInkSetupSettings restores the same bits.
    out->stepLimit = static_cast<std::int16_t>(s.inkWords[0]);
    out->centreline = static_cast<std::int16_t>(s.inkWords[1]);
    out->textSize = static_cast<std::int16_t>(s.inkWords[2]);
    out->blackLimit = static_cast<std::int16_t>(s.inkWords[3]);
    out->secondTextSize = static_cast<std::int16_t>(s.inkWords[4]);
    for (int i = 0; i < 4; ++i)
        out->densities[i] = static_cast<std::int16_t>(s.processInkDefaults[i]);
}

lc::ErrCode SetInkSetupSettings(const InkSetupSettings& in)
{
    CurrentPubChange change;
    DEFAULTSREC& s = change->settings;
    const std::int32_t flags[5] = {in.trappingOn, in.flag1, in.blackTextOverprints,
                                   in.blackStrokesOverprint, in.blackFillsOverprint};
    // Starts from the stored word so that bits outside the five survive: 0x0120 with only
    // trappingOn set becomes 0x0121.
    std::uint16_t word = s.inkOptions;
    for (int i = 0; i < 5; ++i)
        word = static_cast<std::uint16_t>(flags[i] != 0 ? word | kBits[i] : word & ~kBits[i]);
    s.inkOptions = word;
    s.inkValue2308 = in.defaultWidth;
    s.inkValue2312 = in.blackWidth;
    s.inkWords[0] = static_cast<std::uint16_t>(in.stepLimit);
    s.inkWords[1] = static_cast<std::uint16_t>(in.centreline);
    s.inkWords[2] = static_cast<std::uint16_t>(in.textSize);
    s.inkWords[3] = static_cast<std::uint16_t>(in.blackLimit);
    s.inkWords[4] = static_cast<std::uint16_t>(in.secondTextSize);
    for (int i = 0; i < 4; ++i)
        s.processInkDefaults[i] = static_cast<std::uint16_t>(in.densities[i]);
    return lc::kNoErr;
}
