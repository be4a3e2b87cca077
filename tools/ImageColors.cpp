/*
 * Turns colour ids and tints into colours for a device context or into byte triples. Both the
 * drawing path and the triple path go through one lookup that yields black on failure, so neither
 * works with an unset value. The drawing functions act on whatever DC is current when they are
 * called and do nothing without one, so the DC has to be in place first.
 */
#include "tools/ImageColors.h"

#include "platform/image/ImageLib.h"
#include "platform/win/Gdi.h"
#include "store/services/ColorServices.h"
#include "view/AppPalette.h"
#include "view/DeviceContexts.h"
#include "view/DrawDC.h"

#include <algorithm>

namespace {

inline constexpr std::uint16_t kPaper = 2;
inline constexpr std::uint16_t kDefaultInk = 3;
inline constexpr std::uint16_t kFullStrength = 61166;

// The tint as the colour table takes it: above 99 the full colour.
std::int16_t TintArg(std::uint16_t tint)
{
    // 61166 does not fit a signed 16-bit value and arrives as -4370; tints 0 to 99 pass unchanged.
    return static_cast<std::int16_t>(tint > 99 ? kFullStrength : tint);
}

lc::ErrCode LookUp(std::uint16_t id, std::uint16_t tint, std::uint32_t* out)
{
    *out = 0;
    const ColorServices* color = nullptr;
    if (lc::ErrCode err = GetServices(&color); err != lc::kNoErr)
        return err;
    const lc::ErrCode err = color->getColorRGB(static_cast<std::int16_t>(id), TintArg(tint), out);
    // Clears whatever a failed call may have left, so callers that ignore the code still get
    // black.
    if (err != lc::kNoErr)
        *out = 0;
    return err;
}

void Triple(std::uint32_t ref, std::uint8_t rgb[3])
{
    // Red sits in the lowest byte of a COLORREF: 0x00FF8000 gives {0, 128, 255}.
    rgb[0] = static_cast<std::uint8_t>(ref & 0xFF);
    rgb[1] = static_cast<std::uint8_t>((ref >> 8) & 0xFF);
    rgb[2] = static_cast<std::uint8_t>((ref >> 16) & 0xFF);
}

}  // namespace

std::int16_t GetDeviceColorClass(HDC dc, std::int16_t outputKind)
{
    if (dc == 0)
        dc = GetDisplayIC();
    if (dc == 0)
        return kImageClassDirect;
    // Depth is bits per plane times planes, so 4 planes of 1 bit count as 4; the floor of 1 keeps
    // a plane count of 0 from wiping out the depth.
    const int bits = GetDeviceCaps(dc, BITSPIXEL) * std::max(1, GetDeviceCaps(dc, PLANES));
    const bool printQuality = outputKind == 2 || outputKind == 3;
    const std::int16_t kind = ImGetPortKindAndInvTable(bits, printQuality, nullptr);
    switch (outputKind) {
    case 0:
        // Exactly 8 bits still takes the library's kind.
        return bits > 8 ? kImageClassDirect : kind;
    case 3:
        return 1;
    case 4:
        return kind == kImPortPalette ? kind : std::int16_t{4};
    case 5:
        return 5;
    case 6:
        return 12;
    default:
        return kind;
    }
}

void SetDrawColors(COLORREF text, COLORREF background)
{
    const HDC dc = CurrentDrawDC();
    if (dc == 0)
        return;
    SetTextColor(dc, ToPaletteColor(text, dc));
    SetBkColor(dc, ToPaletteColor(background, dc));
}

void SetImageColors(std::uint16_t colourId, std::uint16_t tint, COLORREF* oldText,
                    COLORREF* oldBackground)
{
    // Cleared before the DC check, so a caller has defined values even on the early return.
    if (oldText)
        *oldText = 0;
    if (oldBackground)
        *oldBackground = 0;
    const HDC dc = CurrentDrawDC();
    if (dc == 0)
        return;
    std::uint32_t ink = 0;
    std::uint32_t paper = 0;
    lc::IgnoreCode(LookUp(colourId == 0 ? kDefaultInk : colourId, tint, &ink), "black stands in");
    lc::IgnoreCode(LookUp(kPaper, kFullStrength, &paper), "black stands in");
    const COLORREF text = SetTextColor(dc, ToPaletteColor(ink, dc));
    const COLORREF background = SetBkColor(dc, ToPaletteColor(paper, dc));
    if (oldText)
        *oldText = text;
    if (oldBackground)
        *oldBackground = background;
}

lc::ErrCode GetColorPairRGB(std::uint16_t colourValue, std::uint16_t tint, std::uint8_t ink[3],
                            std::uint8_t paper[3])
{
    if (!ink || !paper)
        return lc::Fail(lc::kErrRefused);
    const bool pair = colourValue == kImageColorPair;
    std::uint32_t inkRef = 0;
    std::uint32_t paperRef = 0;
    const lc::ErrCode inkErr = LookUp(pair ? kImageColorPairInk : colourValue, tint, &inkRef);
    // The paper is looked up even when the ink failed, so both triples are filled before an error
    // is returned; 100 is above 99 and so means full strength.
    const lc::ErrCode paperErr = LookUp(pair ? kImageColorPairPaper : kPaper, 100, &paperRef);
    Triple(inkRef, ink);
    Triple(paperRef, paper);
    return inkErr != lc::kNoErr ? inkErr : paperErr;
}
