// The colour to draw with and the conversions behind it (ColorConvert.h).
#include "color/ColorConvert.h"

#include "color/ColorEngine.h"
#include "color/ColorList.h"

#include "exchange/InkList.h"
#include "store/PageRecords.h"

#include "platform/base/ByteOrder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr std::uint32_t kFullComponent = 0xFFFF;

// Rounds first and clamps before the cast, so 254.6 gives 255 and a slightly negative result gives
// 0 instead of wrapping round.
std::uint8_t ToByte(double v)
{
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

void LightenRgb(std::uint8_t* rgb, std::uint16_t tint)
{
    for (int i = 0; i < 3; ++i)
        rgb[i] = LightenForTint(rgb[i], tint);
}

// The components field is raw bytes laid out by model: four little-endian words for CMYK, three
// single bytes for RGB and Lab, and for an ink mix a 16-bit count followed by six bytes for each
// ink. This function and ComponentAt serve the 16-bit parts; the RGB and Lab code indexes the
// bytes directly.
void StoreComponent(ColorRecord* record, int i, std::uint16_t v)
{
    lc::StoreLE16(record->components + 2 * i, v);
}

std::uint16_t ComponentAt(const ColorRecord& record, int i)
{
    return lc::LoadLE16(record.components + 2 * i);
}

// GatherInks turns an ink id into a CMYK channel by subtracting the first id, so the four must
// stay consecutive and in this order.
constexpr std::int32_t kProcessInkFirst = kProcessInkCyan;   // cyan, magenta, yellow, black
constexpr std::int32_t kProcessInkLast = kProcessInkBlack;
constexpr std::size_t kInkRecordSize = sizeof(InkRecord);
constexpr int kMaxMixInks = 8;

// The engine space of a record's definition (an ink mix: its ink count's).
std::uint16_t SourceSpaceOf(const ColorRecord& record)
{
    switch (record.model) {
    case kColorModelCmyk:
        return kCmsSpaceCmyk;
    case kColorModelLab:
        return kCmsSpaceLab;
    case kColorModelInkMix:
        // The spaces for 2 to 8 inks have to be consecutive values: a count of 4 gives
        // kCmsSpaceInks2 + 2. ConvertDefinition lets GatherInks check the count before it comes
        // here.
        return static_cast<std::uint16_t>(kCmsSpaceInks2 + ComponentAt(record, 0) - 2);
    default:
        return kCmsSpaceRgb;
    }
}

// The process values of a spot ink: the definition CMYK of the colour that bears its name.
void SpotInkProcessValues(const char* name, std::uint16_t* cmyk)
{
    // When no colour matches, or a record cannot be read, cmyk stays as the caller set it.
    // GatherInks passes zeros, so such an ink adds no process colour.
    const HSTORELIST colors = CurrentPub().colors;
    const std::uint32_t count = colors ? FSGetListElementCount(colors) : 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        ColorRecord color;
        if (ReadColorRecord(colors, static_cast<std::int32_t>(i), &color) != lc::kNoErr)
            return;
        // A colour of the right name but another model is passed over and the search goes on; the
        // first CMYK match wins.
        if (std::strncmp(color.name, name, sizeof color.name) == 0 &&
            color.model == kColorModelCmyk) {
            std::memcpy(cmyk, color.definitionCmyk, sizeof color.definitionCmyk);
            return;
        }
    }
}

// The ink mix's inks with their process values; false for a count outside 2-8.
bool GatherInks(const ColorRecord& record, HSTORELIST inks, CmsInk* out, int* count)
{
    const int n = ComponentAt(record, 0);
    // Tested before anything is written, because n bounds the writes into the caller's array of
    // kMaxMixInks.
    if (n < 2 || n > kMaxMixInks)
        return false;
    for (int i = 0; i < n; ++i) {
        // Entry i follows the two-byte count and holds a four-byte ink id and a two-byte amount.
        // For the third ink, i = 2, the id starts at byte 14 and the amount at byte 18.
        const std::uint8_t* entry = record.components + 2 + 6 * i;
        const auto id = static_cast<std::int32_t>(lc::LoadLE32(entry));
        CmsInk& ink = out[i];
        ink = CmsInk{lc::LoadLE16(entry + 4), {0, 0, 0, 0}};
        if (id >= kProcessInkFirst && id <= kProcessInkLast) {
            ink.cmyk[id - kProcessInkFirst] = 0xFFFF;
            continue;
        }
        const std::int32_t at = inks ? FSIndexOfId(inks, id) : -1;
        std::uint8_t inkRecord[kInkRecordSize] = {};
        // The element size must match because inkRecord has room for exactly one InkRecord.
        if (at < 0 || FSGetListElementSize(inks) != kInkRecordSize ||
            FSReadBytes(inks, at, 1, inkRecord) != lc::kNoErr)
            continue;   // an ink the list does not have adds nothing
        // The record's first bytes are compared as a string, so a terminator is forced at byte 31
        // in case the stored name has none.
        inkRecord[31] = 0;
        SpotInkProcessValues(reinterpret_cast<const char*>(inkRecord), ink.cmyk);
    }
    *count = n;
    return true;
}

// Converts the record's definition into `target` of space `to` through `handle`.
lc::ErrCode ConvertDefinition(const ColorRecord& record, HSTORELIST inks, HCMSCOLOR handle,
                              std::uint16_t to, void* target)
{
    if (record.model == kColorModelInkMix) {
        CmsInk mix[kMaxMixInks];
        int count = 0;
        if (!GatherInks(record, inks, mix, &count))
            return lc::Fail(lc::kErrRefused);
        return CmsConvert(handle, SourceSpaceOf(record), mix, to, target);
    }
    if (record.model == kColorModelCmyk) {
        // The record is packed and keeps these words as little-endian bytes, so they are loaded
        // into an aligned array before the engine reads them.
        std::uint16_t cmyk[4];
        for (int i = 0; i < 4; ++i)
            cmyk[i] = ComponentAt(record, i);
        return CmsConvert(handle, kCmsSpaceCmyk, cmyk, to, target);
    }
    return CmsConvert(handle, SourceSpaceOf(record), record.components, to, target);
}

// The screen handle for a copy of a record: its own entry's, else that of one entry per model
// that the conversions of copies share (converting a copy leaves its record's id alone).
struct SharedEntries {
    HCMSSETTINGS settings = 0;
    // Indexed by the result of EngineModelKindOf, so each kind has to stay below 5. Slot 0 is
    // unused, as ScreenHandleOfCopy refuses kind 0 first.
    std::int32_t ids[5] = {};
};

lc::ErrCode ScreenHandleOfCopy(const ColorRecord& record, HCMSCOLOR* handle)
{
    const std::uint16_t kind = EngineModelKindOf(record.model);
    if (kind == 0)
        return lc::Fail(kErrCmsUnknownModel);
    if (lc::ErrCode err = SelectCurrentCmsSettings(); err != lc::kNoErr)
        return err;
    // An id the engine gives no handle for is not an error here; the shared entry takes over.
    if (record.engineId != 0 &&
        CmsGetColorHandle(record.engineId, kind, kCmsHandleScreen, handle) == lc::kNoErr)
        return lc::kNoErr;
    static SharedEntries shared;
    const HCMSSETTINGS settings = CESelectedSettings(GetCmsSession());
    // The shared ids belong to the settings they were made under, so a change of settings forgets
    // them all.
    if (shared.settings != settings)
        shared = SharedEntries{settings, {}};
    // A reference to the slot itself, so that an entry created below is found again by the next
    // copy of the same kind.
    std::int32_t& id = shared.ids[kind];
    if (id != 0 && CmsGetColorHandle(id, kind, kCmsHandleScreen, handle) == lc::kNoErr)
        return lc::kNoErr;
    if (lc::ErrCode err = CmsCreateEntry(kind, 2, &id); err != lc::kNoErr)
        return err;
    return CmsGetColorHandle(id, kind, kCmsHandleScreen, handle);
}

}  // namespace

std::uint32_t ColorRefOf(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    // Red goes in the low byte, as in a Windows COLORREF: 255, 128, 0 gives 0x0080FF.
    return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) |
           (static_cast<std::uint32_t>(b) << 16);
}

// Scaled CMYK to RGB by the plain formula, each channel 255 (1 - ink)(1 - black).
std::uint32_t PlainCmykToRgb(const std::uint16_t* cmyk)
{
    const double k = 1.0 - cmyk[3] / 65535.0;
    const auto channel = [k](std::uint16_t ink) { return ToByte(255.0 * (1.0 - ink / 65535.0) * k); };
    return ColorRefOf(channel(cmyk[0]), channel(cmyk[1]), channel(cmyk[2]));
}

// Black takes all that the brightest channel lacks, and each ink is what its channel lacks
// relative to that brightest one. 0x0080FF (255, 128, 0) gives cyan 0, magenta 32639, yellow 65535
// and black 0, which PlainCmykToRgb turns back into the same colour.
void PlainRgbToCmyk(std::uint32_t rgb, std::uint16_t* cmyk)
{
    const double r = (rgb & 0xFF) / 255.0;
    const double g = ((rgb >> 8) & 0xFF) / 255.0;
    const double b = ((rgb >> 16) & 0xFF) / 255.0;
    const double light = std::max({r, g, b});
    const auto word = [](double v) {
        return static_cast<std::uint16_t>(std::clamp(v, 0.0, 1.0) * 65535.0 + 0.5);
    };
    cmyk[3] = word(1.0 - light);
    // Pure black has light 0; the test avoids dividing by it and leaves the three inks at 0 with
    // black at 65535.
    const auto ink = [&](double channel) { return light > 0 ? (light - channel) / light : 0.0; };
    cmyk[0] = word(ink(r));
    cmyk[1] = word(ink(g));
    cmyk[2] = word(ink(b));
}

// L*a*b* bytes (L 0-255 for 0-100, a and b with 128 neutral) to sRGB, D65 white.
std::uint32_t PlainLabToRgb(std::uint8_t l8, std::uint8_t a8, std::uint8_t b8)
{
    const double l = l8 * 100.0 / 255.0;
    const double a = static_cast<double>(a8) - 128.0;
    const double b = static_cast<double>(b8) - 128.0;
    const double fy = (l + 16.0) / 116.0;
    const double fx = fy + a / 500.0;
    const double fz = fy - b / 200.0;
    const auto inverse = [](double f) {
        constexpr double kDelta = 6.0 / 29.0;
        // The cube and the straight piece meet at 6/29. Bytes 0, 128, 128 give f = 4/29 on all
        // three axes, where the straight piece is 0, so the result is black.
        return f > kDelta ? f * f * f : 3.0 * kDelta * kDelta * (f - 4.0 / 29.0);
    };
    const double x = 0.95047 * inverse(fx);
    const double y = 1.00000 * inverse(fy);
    const double z = 1.08883 * inverse(fz);
    const auto gamma = [](double c) {
        // Lab reaches colours that sRGB cannot show; their channels are cut to the range here,
        // before the curve is applied.
        c = std::clamp(c, 0.0, 1.0);
        return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
    };
    const double r = gamma(3.2404542 * x - 1.5371385 * y - 0.4985314 * z);
    const double g = gamma(-0.9692660 * x + 1.8760108 * y + 0.0415560 * z);
    const double bl = gamma(0.0556434 * x - 0.2040259 * y + 1.0572252 * z);
    return ColorRefOf(ToByte(r * 255.0), ToByte(g * 255.0), ToByte(bl * 255.0));
}

lc::ErrCode GetColorRGB(std::int16_t index, std::uint16_t tint, std::uint32_t* out)
{
    if (out == nullptr)
        return lc::Fail(lc::kErrRefused);
    *out = 0;
    // Both 100 and kNoTint (0xEEEE) count as full strength and read the stored colour. The first
    // fixed colour and paper do so at any tint.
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

// Answers 1 for success and 0 for failure, not an error code, and *out is 0 after a failure. The
// tinting is done on a copy, so the stored record never changes.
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
    // The percentage becomes a 16-bit fraction, rounded: 50 gives (50 x 65535 + 50) / 100 = 32768,
    // and 100 gives exactly 65535.
    const std::uint32_t f = std::min<std::uint32_t>((tint * kFullComponent + 50) / 100,
                                                    kFullComponent);
    const std::uint16_t flags = copy.flags;
    const bool lightenStored = (flags & kColorTintLightensRgb) != 0;
    switch (copy.model) {
    case kColorModelCmyk:
        // The scaled words go into components, since that is where ConvertDefinition reads them.
        // At 50 percent a word of 40000 becomes 20000. The largest product, 65535 x 65535 +
        // 0x7FFF, still fits in 32 bits.
        for (int i = 0; i < 4; ++i) {
            const std::uint16_t base = copy.definitionCmyk[i];
            StoreComponent(&copy, i, static_cast<std::uint16_t>((f * base + 0x7FFF) / kFullComponent));
        }
        if (lightenStored) {
            LightenRgb(copy.screenRgb, tint);
            LightenRgb(copy.outputRgb, tint);
        }
        break;
    case kColorModelLab: {
        copy.flags = static_cast<std::uint16_t>(flags & ~kColorTintLightensRgb);
        // x is how far the colour moves towards white, which is 255, 128, 128 in these bytes. At
        // 50 percent x is just under a half, so L 100 becomes 177 and a 180 becomes 154, fractions
        // being dropped.
        const double x = 1.0 - static_cast<double>(f) / kFullComponent;
        const auto toward = [x](std::uint8_t v, double target) {
            return static_cast<std::uint8_t>(v + x * (target - v));
        };
        copy.components[0] = toward(copy.components[0], 255.0);
        copy.components[1] = toward(copy.components[1], 128.0);
        copy.components[2] = toward(copy.components[2], 128.0);
        break;
    }
    case kColorModelInkMix:
        // The mix's amounts stay as defined, so its tint is its screen colour lightened.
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
        break;
    default:
        return 0;   // a model this program does not define
    }
    HCMSCOLOR screen = 0;
    if (ScreenHandleOfCopy(copy, &screen) != lc::kNoErr)
        return 0;
    std::uint8_t rgb[3] = {};
    // No ink list is needed, as an ink mix has already returned above. The handle is released
    // before the error is looked at, so both outcomes give it back.
    const lc::ErrCode err = ConvertDefinition(copy, 0, screen, kCmsSpaceRgb, rgb);
    CmsReleaseColorHandle(screen);
    if (err != lc::kNoErr)
        return 0;
    *out = ColorRefOf(rgb[0], rgb[1], rgb[2]);
    return 1;
}

// 0 means that the engine has no kind for the model, and callers test for it before asking for an
// entry or a handle.
std::uint16_t EngineModelKindOf(std::uint16_t model)
{
    switch (model) {
    case kColorModelCmyk:
        return kCmsModelCmyk;
    case kColorModelRgbLike:
    case kColorModelRgb:
        return kCmsModelRgb;
    case kColorModelLab:
        return kCmsModelLab;
    case kColorModelInkMix:
        return kCmsModelInkMix;
    default:
        return 0;
    }
}

void ReleaseColorEngineHandles(ColorEngineHandles* handles)
{
    if (!handles)
        return;
    // Each slot is zeroed after its release, so releasing the same set again cannot hand the
    // engine an old handle.
    for (HCMSCOLOR* h : {&handles->output, &handles->inks, &handles->screen, &handles->lab}) {
        CmsReleaseColorHandle(*h);
        *h = 0;
    }
}

lc::ErrCode GetColorEngineHandles(ColorRecord* record, ColorEngineHandles* handles,
                                  bool wantOutput, bool wantInks, bool wantScreen, bool wantLab)
{
    if (!record || !handles)
        return lc::Fail(lc::kErrRefused);
    // The set is emptied before it is filled, so it must hold zeros or live handles on entry. This
    // lets ReconvertAllColors use one set for all its records.
    ReleaseColorEngineHandles(handles);
    const std::uint16_t kind = EngineModelKindOf(record->model);
    if (kind == 0)
        return lc::Fail(kErrCmsUnknownModel);
    if (lc::ErrCode err = SelectCurrentCmsSettings(); err != lc::kNoErr)
        return err;
    const struct {
        bool wanted;
        std::uint16_t handleKind;
        HCMSCOLOR* slot;
    } order[] = {{wantOutput, kCmsHandleOutput, &handles->output},
                 {wantScreen, kCmsHandleScreen, &handles->screen},
                 {wantInks, kCmsHandleInks, &handles->inks},
                 {wantLab, kCmsHandleLab, &handles->lab}};
    for (const auto& step : order) {
        if (!step.wanted)
            continue;
        lc::ErrCode err = CmsGetColorHandle(record->engineId, kind, step.handleKind, step.slot);
        // An id the engine does not know is replaced by a new entry. The new id is stored in the
        // record at once, so the handles still to come in this loop are taken from the same entry.
        if (err == kErrCmsUnknownEntry) {
            std::int32_t id = 0;
            if ((err = CmsCreateEntry(kind, 2, &id)) == lc::kNoErr) {
                record->engineId = id;
                err = CmsGetColorHandle(id, kind, step.handleKind, step.slot);
            }
        }
        if (err != lc::kNoErr) {
            // A failure part way gives back the handles already obtained, so the caller gets the
            // whole set or none.
            ReleaseColorEngineHandles(handles);
            return err;
        }
    }
    return lc::kNoErr;
}

lc::ErrCode ConvertColorModel(const ColorConversion& request)
{
    if (!request.record)
        return lc::Fail(lc::kErrRefused);
    if (request.record->model > kColorModelInkMix)
        return lc::kNoErr;
    // The conversions work on a copy that is stored at the end, so an error at any step leaves the
    // caller's record as it was.
    ColorRecord next = *request.record;
    const ColorEngineHandles& h = request.handles;
    // Three converted bytes and a zero into one of the record's four-byte fields.
    const auto intoBytes = [&](HCMSCOLOR handle, std::uint16_t space, std::uint8_t* field) {
        // Converted into a local buffer first, so the field keeps its old bytes if the engine
        // fails.
        std::uint8_t bytes[3] = {};
        const lc::ErrCode err = ConvertDefinition(next, request.inks, handle, space, bytes);
        if (err == lc::kNoErr) {
            std::memcpy(field, bytes, 3);
            field[3] = 0;
        }
        return err;
    };
    if (request.screen && h.screen)
        if (lc::ErrCode err = intoBytes(h.screen, kCmsSpaceRgb, next.screenRgb); err != lc::kNoErr)
            return err;
    std::uint16_t outputClass = kCmsClassNone;
    if (h.output)
        lc::IgnoreCode(CEHandleClass(h.output, &outputClass), "a live handle answers");
    if (outputClass >= 2 && outputClass <= 6) {
        if (lc::ErrCode err = intoBytes(h.output, kCmsSpaceRgb, next.outputRgb); err != lc::kNoErr)
            return err;
    } else {
        // Without an output handle of classes 2 to 6 the output colour is the screen colour. The
        // screen step has to come first, so that a newly converted value is the one copied.
        std::memcpy(next.outputRgb, next.screenRgb, sizeof next.outputRgb);
    }
    if (request.separations) {
        // A CMYK colour separates into its own defined values, with no engine conversion. Another
        // model needs an output handle of classes 11 to 15, and otherwise keeps the separation
        // values it had.
        if (next.model == kColorModelCmyk) {
            for (int i = 0; i < 4; ++i)
                next.separationCmyk[i] = next.definitionCmyk[i] = ComponentAt(next, i);
        } else if (outputClass >= 11 && outputClass <= 15) {
            std::uint16_t cmyk[4] = {};
            if (lc::ErrCode err = ConvertDefinition(next, request.inks, h.output, kCmsSpaceCmyk, cmyk);
                err != lc::kNoErr)
                return err;
            std::memcpy(next.separationCmyk, cmyk, sizeof cmyk);
        }
    }
    if (request.lab && h.lab)
        if (lc::ErrCode err = intoBytes(h.lab, kCmsSpaceLab, next.lab); err != lc::kNoErr)
            return err;
    *request.record = next;
    return lc::kNoErr;
}

namespace {

// A record's engine entry, handles and derived values, made again with the current settings.
lc::ErrCode ConvertRecord(ColorRecord* record, HSTORELIST inks, ColorEngineHandles* handles)
{
    ColorConversion request;
    request.record = record;
    request.inks = inks;
    request.separations = true;
    request.lab = true;
    std::int16_t on = 1;
    if (lc::ErrCode err = CmsGetState(&on); err != lc::kNoErr)
        return err;
    // The handles are obtained even when the state is off, so the record still gets a valid engine
    // entry; its derived colours then stay as they were. The caller releases the handles, after a
    // failure too.
    if (lc::ErrCode err = GetColorEngineHandles(record, handles, true, false, true, true);
        err != lc::kNoErr)
        return err;
    if (!on)
        return lc::kNoErr;
    request.handles = *handles;
    return ConvertColorModel(request);
}

}  // namespace

lc::ErrCode ConvertNewColor(ColorRecord* record, HSTORELIST inks)
{
    if (!record)
        return lc::Fail(lc::kErrRefused);
    const std::uint16_t kind = EngineModelKindOf(record->model);
    if (kind == 0)
        return lc::Fail(kErrCmsUnknownModel);
    if (lc::ErrCode err = SelectCurrentCmsSettings(); err != lc::kNoErr)
        return err;
    ColorRecord next = *record;
    std::int32_t id = 0;   // the record is packed: its id field is not aligned
    // A new entry is made whatever id the record carries, so a record copied from another colour
    // does not go on sharing its entry. ReconvertColor, by contrast, keeps an id the engine still
    // knows.
    if (lc::ErrCode err = CmsCreateEntry(kind, 2, &id); err != lc::kNoErr)
        return err;
    next.engineId = id;
    if (lc::ErrCode err = ReconvertColor(&next, inks); err != lc::kNoErr)
        return err;
    *record = next;
    return lc::kNoErr;
}

lc::ErrCode ReconvertColor(ColorRecord* record, HSTORELIST inks)
{
    if (!record)
        return lc::Fail(lc::kErrRefused);
    if (lc::ErrCode err = SelectCurrentCmsSettings(); err != lc::kNoErr)
        return err;
    ColorRecord next = *record;
    ColorEngineHandles handles;
    const lc::ErrCode err = ConvertRecord(&next, inks, &handles);
    // Released before the error test, so that an early return cannot keep the handles.
    ReleaseColorEngineHandles(&handles);
    if (err != lc::kNoErr)
        return err;
    *record = next;
    return lc::kNoErr;
}

lc::ErrCode ReconvertAllColors(HSTORELIST colors, HSTORELIST inks)
{
    // The size must match because whole records are copied out of the list elements and back into
    // them.
    if (colors == 0 || FSGetListElementSize(colors) != sizeof(ColorRecord))
        return lc::Fail(lc::kErrRefused);
    const std::uint32_t count = FSGetListElementCount(colors);
    ColorEngineHandles handles;
    lc::ErrCode err = lc::kNoErr;
    for (std::uint32_t i = 0; i < count && err == lc::kNoErr; ++i) {
        std::uint8_t* stored = nullptr;
        if ((err = FSReadElement(colors, static_cast<std::int32_t>(i), &stored, nullptr)) !=
            lc::kNoErr)
            break;
        // The conversion runs on a local copy, so a failure leaves this stored record untouched.
        // Records before it keep their new values, as the loop stops without undoing them.
        ColorRecord record;
        std::memcpy(&record, stored, sizeof record);
        // Free, removed and tint records are skipped, and so is a model the engine has no kind
        // for, which would otherwise end the whole loop with an error.
        if (record.flags & (kColorFreeSlot | kColorRemoved | kColorIsTint) ||
            EngineModelKindOf(record.model) == 0)
            continue;
        if ((err = ConvertRecord(&record, inks, &handles)) != lc::kNoErr)
            break;
        std::memcpy(stored, &record, sizeof record);
        FSSetListChanged(colors);
        err = FSMarkModified(FSGetListCurrentBlock(colors));
    }
    // Each pass releases the handles of the one before it, so only the last set is left to release
    // here, whether the loop finished or broke off.
    ReleaseColorEngineHandles(&handles);
    lc::IgnoreCode(FSReleaseElement(colors), "the last record read");
    return err;
}
