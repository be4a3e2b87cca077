#include "postscript/PSColorState.h"

#include "postscript/PSChannel.h"
#include "postscript/PSInkUsage.h"
#include "postscript/PSPlates.h"
#include "postscript/PSText.h"

#include "store/DefaultsRecord.h"
#include "store/PageRecords.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr std::int16_t kPaperColorIndex = 2;
// The colour pair of a two-colour object, and the colours it stands for.
constexpr std::uint16_t kPairedColor = 65300;
constexpr std::uint16_t kPairedInk = 65301;
constexpr std::uint16_t kPairedBackground = 65302;
// A percent no colour takes: the slot's next colour is always written.
constexpr std::int16_t kNoPercent = static_cast<std::int16_t>(0xEEEE);

// After a reset nothing is known of what the page holds (a restore brings back the values of
// its save): the first colour and overprint of each slot are written whatever they are.
struct Slot {
    bool known = false;          // color, percent and shade are what the page holds
    std::uint16_t color = 0;     // 0: nothing painted (stroke and fill)
    std::int16_t percent = kNoPercent;
    std::int16_t shade = 0;
    std::int8_t overprint = -1;  // the overprint line last written; -1 none yet
    bool ownOverprint = false;   // the colour's own overprint, or its black's
    bool inkless = false;        // text: overprints with no ink on the plate
};

struct ColorState {
    Slot text, stroke, fill;
};

ColorState& State()
{
    static ColorState s;
    return s;
}

// The colour as output has it; *listed false for a colour outside the list (the colour
// pair's ink), which goes as the screen's RGB in *rgb.
struct LoadedColor {
    std::uint16_t index = 0;
    OutputColor c{};
    bool listed = true;
    std::uint32_t rgb = 0;
};

std::uint16_t ResolvePairedColor(std::uint16_t color)
{
    if (color == kPairedColor)
        return kPairedInk;
    if (color == kPairedBackground)
        return static_cast<std::uint16_t>(kPaperColorIndex);
    return color;
}

lc::ErrCode LoadColor(std::uint16_t color, std::int16_t percent, LoadedColor* out)
{
    color = ResolvePairedColor(color);
    out->index = color;
    const ColorServices* colors = nullptr;
    if (lc::ErrCode err = GetServices(&colors); err != lc::kNoErr)
        return err;
    const lc::ErrCode loaded = colors->loadOutputColor(static_cast<std::int16_t>(color), &out->c);
    if (loaded != lc::kErrRefused)
        return loaded;
    out->listed = false;
    return colors->getColorRGB(static_cast<std::int16_t>(color), percent, &out->rgb);
}

// `percent` of the colour (above 99 full strength) times its own tint times `shade`
// thousandths.
double ColorShare(const OutputColor& c, std::int16_t percent, std::int16_t shade)
{
    return std::clamp<int>(percent, 0, 100) * 0.01 * (c.tint == 0xFFFF ? 1.0 : c.tint / 65535.0) *
           (shade * 0.001);
}

// One colour line for the slot operator `op`: `percent` of the colour (above 99 full
// strength) times its own tint times `shade` thousandths.
lc::ErrCode WriteColorLine(const LoadedColor& color, std::int16_t percent, std::int16_t shade,
                           const char* op)
{
    if (!color.listed) {
        const std::uint32_t rgb = color.rgb;
        return PSPrintf("%g %g %g (%s) %g %s %s\n", (rgb & 0xFF) / 255.0,
                        ((rgb >> 8) & 0xFF) / 255.0, ((rgb >> 16) & 0xFF) / 255.0, "", 1.0,
                        "_rgb", op);
    }
    const OutputColor& c = color.c;
    const double share = ColorShare(c, percent, shade);
    if (c.paper != 0 || c.registration != 0)
        return PSPrintf("%s %g %s %s\n", "null", share,
                        c.paper != 0 ? "_paper" : "_registration", op);
    // A spot colour prints on a plate of its own, or as its process components when the job
    // converts spots.
    MarkPSColorUsed(color.index, c, share);
    const bool ownPlates = c.process == 0 || c.inkCount > 0;
    const bool converted = ownPlates && ArePSSpotsConverted();
    if (ownPlates && !converted && share > 0)
        NoteSpotColorUsed(color.index, c);
    char name[sizeof c.name + 1] = {};
    std::memcpy(name, c.name, sizeof c.name);
    std::string quoted;
    AppendPSStringText(name, &quoted);
    if (c.inkCount > 0 && !converted) {
        // A colour mixed of inks: its CMYK for a composite page, its inks for the plates.
        std::string inks;
        unsigned count = 0;
        if (lc::ErrCode err = MultiInkOperandsPS(c, &inks, &count); err != lc::kNoErr)
            return err;
        return PSPrintf("%g %g %g %g%s %u (%s) %g %s %s\n", c.cmyk[0] / 65535.0,
                        c.cmyk[1] / 65535.0, c.cmyk[2] / 65535.0, c.cmyk[3] / 65535.0,
                        inks.c_str(), count, quoted.c_str(), share, "_hifi", op);
    }
    return PSPrintf("%g %g %g %g (%s) %g %s %s\n", c.cmyk[0] / 65535.0, c.cmyk[1] / 65535.0,
                    c.cmyk[2] / 65535.0, c.cmyk[3] / 65535.0, quoted.c_str(), share,
                    c.process != 0 || converted ? "_process" : "_spot", op);
}

const DEFAULTSREC& Settings() { return CurrentPub().settings; }

bool AutoOverprintAsked(std::uint16_t flag) { return (Settings().inkOptions & flag) != 0; }

// The overprint line of a slot when its state changes.
lc::ErrCode WriteOverprint(Slot* slot, bool overprint, const char* op)
{
    if (slot->overprint == (overprint ? 1 : 0))
        return lc::kNoErr;
    if (lc::ErrCode err = PSPrintf("%s %s\n", overprint ? "T" : "F", op); err != lc::kNoErr)
        return err;
    slot->overprint = overprint ? 1 : 0;
    return lc::kNoErr;
}

// The stroke and fill slots: the colour line when the colour, percent or shade changes, then
// the overprint line when the overprint changes.
lc::ErrCode SetPaintSlot(Slot* slot, std::uint16_t color, std::int16_t percent, bool overprint,
                         std::int16_t shade, std::uint16_t autoFlag, const char* colorOp,
                         const char* overprintOp)
{
    if (!slot->known || color != slot->color || percent != slot->percent ||
        shade != slot->shade) {
        LoadedColor loaded;
        if (lc::ErrCode err = LoadColor(color, percent, &loaded); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = WriteColorLine(loaded, percent, shade, colorOp); err != lc::kNoErr)
            return err;
        slot->known = true;
        slot->color = color;
        slot->percent = percent;
        slot->shade = shade;
        slot->ownOverprint =
            loaded.listed && (loaded.c.overprint != 0 ||
                              (AutoOverprintAsked(autoFlag) && IsAutoOverprintBlack(loaded.c, percent)));
    }
    return WriteOverprint(slot, slot->ownOverprint || overprint, overprintOp);
}

}  // namespace

void ResetPSColorState() { State() = ColorState{}; }

bool IsAutoOverprintBlack(const OutputColor& color, std::int16_t percent)
{
    if (color.cmyk[0] != 0 || color.cmyk[1] != 0 || color.cmyk[2] != 0 || color.paper != 0 ||
        color.registration != 0)
        return false;
    const std::uint32_t p = static_cast<std::uint32_t>(std::clamp<int>(percent, 0, 100));
    const std::uint32_t tint = color.tint;
    const std::uint32_t black = (p * ((tint * color.cmyk[3] + 0x7FFF) / 0xFFFF) + 50) / 100;
    const std::uint32_t limit = (std::uint32_t{Settings().inkWords[3]} * 0xFFFF + 500) / 1000;
    return black >= limit;
}

bool IsAutoOverprintText(const OutputColor& color, std::int16_t percent, std::int32_t size)
{
    // The limit is in tenths of a point, the size in page units (twentieths of a point).
    return AutoOverprintAsked(kAutoOverprintText) && IsAutoOverprintBlack(color, percent) &&
           size < 2 * static_cast<std::int32_t>(Settings().inkWords[2]);
}

lc::ErrCode SetTextColorPS(std::uint16_t color, std::int16_t percent, std::int32_t size,
                           bool force)
{
    Slot& slot = State().text;
    const bool same = slot.known && color == slot.color && percent == slot.percent;
    if (same && !force)
        return lc::kNoErr;
    LoadedColor loaded;
    if (lc::ErrCode err = LoadColor(color, percent, &loaded); err != lc::kNoErr)
        return err;
    const bool overprint = loaded.listed && (loaded.c.overprint != 0 ||
                                             IsAutoOverprintText(loaded.c, percent, size));
    if (lc::ErrCode err = WriteOverprint(&slot, overprint, "g`65"); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = WriteColorLine(loaded, percent, 1000, "d`65"); err != lc::kNoErr)
        return err;
    slot.known = true;
    slot.color = color;
    slot.percent = percent;
    slot.inkless = overprint && !HasInkOnPSPlate(loaded.c, ColorShare(loaded.c, percent, 1000));
    return lc::kNoErr;
}

bool IsPSTextInkless()
{
    const Slot& slot = State().text;
    return slot.known && slot.inkless;
}

lc::ErrCode SetStrokeColorPS(std::uint16_t color, std::int16_t percent, bool overprint,
                             bool present)
{
    Slot& slot = State().stroke;
    if (!present || color == 0) {
        if (slot.known && slot.color == 0)
            return lc::kNoErr;
        if (lc::ErrCode err = PSPrintf("%s %s %s %s\n", "null", "null", "null", "a`65");
            err != lc::kNoErr)
            return err;
        slot = Slot{true, 0, kNoPercent, 0, slot.overprint, false};
        return lc::kNoErr;
    }
    return SetPaintSlot(&slot, color, percent, overprint, 1000, kAutoOverprintStrokes, "a`65",
                        "f`65");
}

lc::ErrCode SetFillColorPS(std::uint16_t color, std::int16_t percent, bool overprint,
                           std::int16_t shade)
{
    if (color == 0)
        return ClearFillColorPS();
    return SetPaintSlot(&State().fill, color, percent, overprint, shade, kAutoOverprintFills,
                        "b`65", "e`65");
}

lc::ErrCode ClearFillColorPS()
{
    Slot& slot = State().fill;
    if (slot.known && slot.color == 0)
        return lc::kNoErr;
    if (lc::ErrCode err = PSPrintf("%s %s %s %s\n", "null", "null", "null", "b`65");
        err != lc::kNoErr)
        return err;
    slot = Slot{true, 0, kNoPercent, 0, slot.overprint, false};
    return lc::kNoErr;
}
