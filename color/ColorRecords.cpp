// Colour records and the colour to draw with (ColorRecords.h).
#include "color/ColorRecords.h"

#include "store/PageRecords.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr std::uint32_t kFullComponent = 0xFFFF;

std::uint32_t ColorRef(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) |
           (static_cast<std::uint32_t>(b) << 16);
}

std::uint8_t ToByte(double v)
{
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

void LightenRgb(std::uint8_t* rgb, std::uint16_t tint)
{
    for (int i = 0; i < 3; ++i)
        rgb[i] = LightenForTint(rgb[i], tint);
}

// Scaled CMYK to RGB by the plain formula, each channel 255 (1 - ink)(1 - black).
std::uint32_t CmykToRgb(const std::uint16_t* cmyk)
{
    const double k = 1.0 - cmyk[3] / 65535.0;
    const auto channel = [k](std::uint16_t ink) { return ToByte(255.0 * (1.0 - ink / 65535.0) * k); };
    return ColorRef(channel(cmyk[0]), channel(cmyk[1]), channel(cmyk[2]));
}

// L*a*b* bytes (L 0-255 for 0-100, a and b with 128 neutral) to sRGB, D65 white.
std::uint32_t LabToRgb(std::uint8_t l8, std::uint8_t a8, std::uint8_t b8)
{
    const double l = l8 * 100.0 / 255.0;
    const double a = static_cast<double>(a8) - 128.0;
    const double b = static_cast<double>(b8) - 128.0;
    const double fy = (l + 16.0) / 116.0;
    const double fx = fy + a / 500.0;
    const double fz = fy - b / 200.0;
    const auto inverse = [](double f) {
        constexpr double kDelta = 6.0 / 29.0;
        return f > kDelta ? f * f * f : 3.0 * kDelta * kDelta * (f - 4.0 / 29.0);
    };
    const double x = 0.95047 * inverse(fx);
    const double y = 1.00000 * inverse(fy);
    const double z = 1.08883 * inverse(fz);
    const auto gamma = [](double c) {
        c = std::clamp(c, 0.0, 1.0);
        return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
    };
    const double r = gamma(3.2404542 * x - 1.5371385 * y - 0.4985314 * z);
    const double g = gamma(-0.9692660 * x + 1.8760108 * y + 0.0415560 * z);
    const double bl = gamma(0.0556434 * x - 0.2040259 * y + 1.0572252 * z);
    return ColorRef(ToByte(r * 255.0), ToByte(g * 255.0), ToByte(bl * 255.0));
}

void StoreComponent(ColorRecord* record, int i, std::uint16_t v)
{
    std::memcpy(record->components + 2 * i, &v, sizeof v);
}

std::uint16_t ComponentOf(const ColorRecord& record, int i)
{
    std::uint16_t v = 0;
    std::memcpy(&v, record.components + 2 * i, sizeof v);
    return v;
}

// A colour the colour engine has not converted yet (no engine entry) keeps no derived values:
// they are worked out from its definition plainly, as the engine would at its simplest.
void DeriveWithoutEngine(ColorRecord* record)
{
    if (record->engineId != 0)
        return;
    std::uint32_t rgb = 0;
    switch (record->model) {
    case kColorModelCmyk: {
        std::uint16_t cmyk[4];
        for (int i = 0; i < 4; ++i) {
            cmyk[i] = ComponentOf(*record, i);
            record->definitionCmyk[i] = cmyk[i];
        }
        rgb = CmykToRgb(cmyk);
        break;
    }
    case kColorModelLab:
        rgb = LabToRgb(record->components[0], record->components[1], record->components[2]);
        break;
    case kColorModelRgbLike:
    case kColorModelRgb:
        rgb = ColorRef(record->components[0], record->components[1], record->components[2]);
        break;
    default:
        return;   // an ink mix keeps the screen colour it was given
    }
    for (int i = 0; i < 3; ++i)
        record->screenRgb[i] = static_cast<std::uint8_t>(rgb >> (8 * i));
    std::memcpy(record->outputRgb, record->screenRgb, sizeof record->outputRgb);
}

}  // namespace

lc::ErrCode ReadColorRecord(HSTORELIST colors, std::int32_t index, ColorRecord* out)
{
    if (colors == 0 || out == nullptr || index < 0 ||
        static_cast<std::uint32_t>(index) >= FSGetListElementCount(colors) ||
        FSGetListElementSize(colors) != sizeof(ColorRecord))
        return lc::Fail(lc::kErrRefused);
    ColorRecord copy;
    if (lc::ErrCode err = FSReadBytes(colors, index, 1, &copy); err != lc::kNoErr)
        return err;
    DeriveWithoutEngine(&copy);
    *out = copy;
    return lc::kNoErr;
}

std::uint32_t ScreenColorOf(const ColorRecord& record)
{
    return ColorRef(record.screenRgb[0], record.screenRgb[1], record.screenRgb[2]);
}

std::uint8_t LightenForTint(std::uint8_t c, std::uint16_t tint)
{
    const int t = std::min<int>(tint, 100);
    return static_cast<std::uint8_t>(c + (255 - c) * (100 - t) / 100);
}

lc::ErrCode GetColorRGB(std::int16_t index, std::uint16_t tint, std::uint32_t* out)
{
    if (out == nullptr)
        return lc::Fail(lc::kErrRefused);
    *out = 0;
    const bool fullStrength = tint > 99;
    if (index != kFirstFixedColor && index != kPaperColor && !fullStrength) {
        std::uint32_t tinted = 0;
        if (GetTintedColorRGB(index, tint, &tinted) == 0)
            return lc::Fail(lc::kErrRefused);
        *out = tinted;
        return lc::kNoErr;
    }
    ColorRecord record;
    if (lc::ErrCode err = ReadColorRecord(CurrentPub().colors, index, &record);
        err != lc::kNoErr)
        return err;
    *out = ScreenColorOf(record);
    return lc::kNoErr;
}

std::int16_t GetTintedColorRGB(std::int16_t index, std::uint16_t tint, std::uint32_t* out)
{
    if (out == nullptr)
        return 0;
    *out = 0;
    if (tint > 100)
        return 0;
    ColorRecord copy;
    if (ReadColorRecord(CurrentPub().colors, index, &copy) != lc::kNoErr)
        return 0;
    const std::uint32_t f = std::min<std::uint32_t>((tint * kFullComponent + 50) / 100,
                                                    kFullComponent);
    const std::uint16_t flags = copy.flags;
    const bool lightenStored = (flags & kColorTintLightensRgb) != 0;
    switch (copy.model) {
    case kColorModelCmyk: {
        std::uint16_t cmyk[4];
        for (int i = 0; i < 4; ++i) {
            const std::uint16_t base = copy.definitionCmyk[i];
            cmyk[i] = static_cast<std::uint16_t>((f * base + 0x7FFF) / kFullComponent);
            StoreComponent(&copy, i, cmyk[i]);
        }
        if (lightenStored) {
            LightenRgb(copy.screenRgb, tint);
            LightenRgb(copy.outputRgb, tint);
        }
        *out = CmykToRgb(cmyk);
        return 1;
    }
    case kColorModelLab: {
        copy.flags = static_cast<std::uint16_t>(flags & ~kColorTintLightensRgb);
        const double x = 1.0 - static_cast<double>(f) / kFullComponent;
        const auto toward = [x](std::uint8_t v, double target) {
            return static_cast<std::uint8_t>(v + x * (target - v));
        };
        copy.components[0] = toward(copy.components[0], 255.0);
        copy.components[1] = toward(copy.components[1], 128.0);
        copy.components[2] = toward(copy.components[2], 128.0);
        *out = LabToRgb(copy.components[0], copy.components[1], copy.components[2]);
        return 1;
    }
    case kColorModelInkMix:
        LightenRgb(copy.screenRgb, tint);
        *out = ScreenColorOf(copy);
        return 1;
    case kColorModelRgbLike:
    case kColorModelRgb:
        LightenRgb(copy.components, tint);
        if (lightenStored) {
            LightenRgb(copy.screenRgb, tint);
            LightenRgb(copy.outputRgb, tint);
        }
        *out = ColorRef(copy.components[0], copy.components[1], copy.components[2]);
        return 1;
    default:
        return 0;   // a model this program does not define
    }
}

namespace {

// One list of the current publication opened for readers: how many uses it has and whether
// it was opened here (a list the publication keeps open itself is never closed here).
struct ArrayUse {
    HSTORE store = 0;
    HSTORELIST list = 0;
    std::int32_t uses = 0;
    bool openedHere = false;
};

ArrayUse& ColorUse()
{
    static ArrayUse use;
    return use;
}

ArrayUse& InkUse()
{
    static ArrayUse use;
    return use;
}

lc::ErrCode OpenArray(ArrayUse* use, HSTORELIST DocumentState::*slot, std::int16_t listId,
                      lc::ErrCode failure)
{
    const DocumentState& state = CurrentPub();
    if (use->uses > 0 && use->store != state.store)
        *use = ArrayUse{};   // the uses of a publication no longer current
    if (state.*slot == 0) {
        HSTORELIST list = 0;
        if (state.store == 0 || listId <= 0 ||
            FSOpenList(state.store, listId, 0, &list) != lc::kNoErr)
            return lc::Fail(failure);
        (*CurrentPubChange()).*slot = list;
        use->openedHere = true;
        use->list = list;
        use->uses = 0;
    } else if (use->uses == 0) {
        use->openedHere = false;
        use->list = state.*slot;
    }
    use->store = state.store;
    ++use->uses;
    return lc::kNoErr;
}

void CloseArray(ArrayUse* use, HSTORELIST DocumentState::*slot)
{
    if (use->uses == 0 || use->store != CurrentPub().store)
        return;
    if (--use->uses > 0)
        return;
    if (use->openedHere && CurrentPub().*slot == use->list) {
        lc::IgnoreCode(FSCloseList(use->list), "a read-only list has nothing to write");
        (*CurrentPubChange()).*slot = 0;
    }
    *use = ArrayUse{};
}

}  // namespace

lc::ErrCode OpenColorArrays(bool colors, bool inks)
{
    const DEFAULTSREC& settings = CurrentPub().settings;
    if (colors) {
        if (lc::ErrCode err = OpenArray(&ColorUse(), &DocumentState::colors,
                                        settings.colorListId, kErrColorListOpen);
            err != lc::kNoErr)
            return err;
    }
    if (inks) {
        if (lc::ErrCode err = OpenArray(&InkUse(), &DocumentState::inks, settings.inkListId,
                                        kErrInkListOpen);
            err != lc::kNoErr) {
            if (colors)
                CloseArray(&ColorUse(), &DocumentState::colors);
            return err;
        }
    }
    return lc::kNoErr;
}

void CloseColorArrays(bool colors, bool inks)
{
    if (colors)
        CloseArray(&ColorUse(), &DocumentState::colors);
    if (inks)
        CloseArray(&InkUse(), &DocumentState::inks);
}
