/*
 * Turns one stored colour record into the flat description that output reads. The record asked for
 * supplies its own name, the overprint mark and the placed-graphic mark; the colour at the end of
 * its tint chain supplies the name, CMYK, screens, inks and plate kind. The fixed black and paper
 * entries are then forced to set values, so those steps have to come last. The result is built in
 * a local and copied out at the end, so a failure leaves the caller's record untouched.
 */
#include "color/OutputColors.h"

#include "color/ColorConvert.h"
#include "color/ColorList.h"
#include "color/ColorRecords.h"
#include "color/TintChains.h"

#include "platform/base/ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <iterator>

lc::ErrCode LoadOutputColor(HSTORELIST colors, std::int32_t index, OutputColor* out)
{
    if (!out)
        return lc::Fail(lc::kErrRefused);
    ColorRecord own{};
    if (lc::ErrCode err = ReadColorRecord(colors, index, &own); err != lc::kNoErr)
        return err;
    OutputColor c{};
    // A colour that is no tint goes out at full strength; only a tint replaces this with its
    // chain's factor.
    c.tint = 0xFFFF;
    c.overprint = (own.flags & kColorOverprints) != 0 ? 1 : 0;
    c.placedGraphic = (own.flags & kColorFromGraphic) != 0 ? 1 : 0;
    std::memcpy(c.ownName, own.name, sizeof c.ownName - 1);
    // For a plain colour the base is the colour itself, so the tests against fixed entries below
    // work for both cases.
    std::int32_t base = index;
    ColorRecord record = own;
    if ((own.flags & kColorIsTint) != 0) {
        std::uint16_t factor = 0;
        if (lc::ErrCode err = ResolveTintChain(colors, index, &base, &factor); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = ReadColorRecord(colors, base, &record); err != lc::kNoErr)
            return err;
        c.tint = factor;
    }
    std::memcpy(c.name, record.name, sizeof c.name - 1);
    std::memcpy(c.cmyk, record.definitionCmyk, sizeof c.cmyk);
    std::memcpy(c.screenAngle, record.screenAngle, sizeof c.screenAngle - 1);
    std::memcpy(c.screenRuling, record.screenRuling, sizeof c.screenRuling - 1);
    // An all-zero definition in these models means no CMYK was stored, not white, so a substitute
    // is looked for.
    if (record.model != kColorModelCmyk && record.model != kColorModelInkMix &&
        std::all_of(std::begin(record.definitionCmyk), std::end(record.definitionCmyk),
                    [](std::uint16_t v) { return v == 0; })) {
        // An RGB or L*a*b* colour keeps no CMYK of its own: output takes its separation CMYK
        // where the colour engine worked one out for a CMYK output, else the output RGB
        // separated plainly (not printed as paper).
        if (std::any_of(std::begin(record.separationCmyk), std::end(record.separationCmyk),
                        [](std::uint16_t v) { return v != 0; }))
            std::memcpy(c.cmyk, record.separationCmyk, sizeof c.cmyk);
        else
            PlainRgbToCmyk(ColorRefOf(record.outputRgb[0], record.outputRgb[1],
                                      record.outputRgb[2]),
                           c.cmyk);
    }
    if (record.model == kColorModelInkMix) {
        // The cap keeps a stored count that is too large from running past the ink array.
        c.inkCount = std::min<std::uint16_t>(record.inkCount, kMaxColorInks);
        for (std::uint16_t i = 0; i < c.inkCount; ++i) {
            // Entries are six bytes, little-endian: entry 2 has its id at bytes 12-15 and its
            // amount at 16-17.
            c.inks[i].id = static_cast<std::int32_t>(lc::LoadLE32(record.inkEntries + 6 * i));
            c.inks[i].amount = lc::LoadLE16(record.inkEntries + 6 * i + 4);
        }
    }
    const std::uint16_t kind = (record.flags & kColorKindMask) >> kColorKindShift;
    c.process = kind == kColorKindProcess ? 1 : 0;
    c.ownPlate = kind == kColorKindSpot && (record.flags & kColorSpotPrints) != 0 ? 1 : 0;
    c.registration = base == kRegistrationColor ? 1 : 0;
    // Tested on the base, so a tint of black becomes process black too and keeps its tint factor.
    if (base == kBlackColor) {
        c.process = 1;
        c.ownPlate = 0;
        c.cmyk[0] = c.cmyk[1] = c.cmyk[2] = 0;
        c.cmyk[3] = 0xFFFF;
        c.inkCount = 0;
    }
    // Tested on the index asked for, not the base, so only the paper entry itself is blanked.
    if (index == kPaperColor) {
        c.paper = 1;
        c.overprint = 0;
        c.tint = 0;
        c.cmyk[0] = c.cmyk[1] = c.cmyk[2] = c.cmyk[3] = 0;
        c.inkCount = 0;
    }
    *out = c;
    return lc::kNoErr;
}
