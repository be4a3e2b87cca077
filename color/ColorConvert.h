// The colour to draw a colour of the current publication with, and the conversions of colour
// definitions behind it.
//
//   std::uint32_t rgb = 0;
//   if (GetColorRGB(seg->attr4, 100, &rgb) == lc::kNoErr) ... draw with rgb (0x00BBGGRR) ...
//
// Only the screen is drawn for yet: there is no output context, so the screen RGB of a colour
// is what every lookup answers. Tints are worked out from the colour's own definition and
// converted by the colour engine (color/ColorEngine.h) with the current settings.
//
// A colour record keeps, beside its definition, the values derived from it: screen RGB (104),
// output RGB (108), separation CMYK (88), the CMYK a tint scales (96) and L*a*b* (166).
// ConvertColorModel works them out through the colour's engine handles, which
// GetColorEngineHandles fetches, making the colour's engine entry when its settings do not
// know the id at 170 (a colour read from a file, or one whose entry has another model).
#pragma once

#include "color/ColorRecords.h"

#include "platform/base/ErrCode.h"
#include "platform/colorengine/ColorEngine.h"
#include "platform/store/Store.h"

#include <cstdint>

// The COLORREF (0x00BBGGRR) to draw colour `index` of the current publication with at `tint`
// percent: above 99 the colour at full strength, the screen RGB of its record; colours 0 and
// 2 always at full strength; any other colour below full strength through GetTintedColorRGB.
// The tint is read as an unsigned value, so that 61166 and any other value above 99 mean full
// strength. kNoErr with *out set; on failure *out is 0 and the code is answered (kErrRefused
// for a null out, a closed list or an index outside it; the store's codes).
[[nodiscard]] lc::ErrCode GetColorRGB(std::int16_t index, std::uint16_t tint, std::uint32_t* out);

// The screen colour of colour `index` at `tint` percent (0-100), worked out from a copy of its
// record through the colour engine (nothing stored changes). 1 with *out set; 0 with *out 0
// for a tint above 100, a null out, a record that cannot be read, a model this program does
// not define or an engine that cannot convert.
[[nodiscard]] std::int16_t GetTintedColorRGB(std::int16_t index, std::uint16_t tint,
                                             std::uint32_t* out);

// A COLORREF (0x00BBGGRR) of three bytes.
[[nodiscard]] std::uint32_t ColorRefOf(std::uint8_t r, std::uint8_t g, std::uint8_t b);
// Four 16-bit CMYK components (cyan, magenta, yellow, black) as a screen COLORREF.
[[nodiscard]] std::uint32_t PlainCmykToRgb(const std::uint16_t* cmyk);
// A COLORREF as four 16-bit CMYK components, the black taken out in full (the plain inverse of
// PlainCmykToRgb).
void PlainRgbToCmyk(std::uint32_t rgb, std::uint16_t* cmyk);
// L*a*b* bytes (L 0-255 for 0-100, a and b with 128 neutral) as a screen COLORREF.
[[nodiscard]] std::uint32_t PlainLabToRgb(std::uint8_t l, std::uint8_t a, std::uint8_t b);

// The engine model kind of a record's colour model (CMYK 2, RGB models 1, L*a*b* 3, ink mix
// 4); 0 for a model this program does not define.
[[nodiscard]] std::uint16_t EngineModelKindOf(std::uint16_t model);

// The engine handles of one colour, by kind: output (2), ink amounts (3), screen (1), L*a*b* (4).
struct ColorEngineHandles {
    HCMSCOLOR output = 0;
    HCMSCOLOR inks = 0;
    HCMSCOLOR screen = 0;
    HCMSCOLOR lab = 0;
};

// Releases the handles in *handles, then fetches each wanted one for the colour's engine entry
// (id at 170) with the current settings selected, in the order output, screen, inks, L*a*b*.
// An id the settings do not know gets a new entry of the colour's model, its id written into
// *record, and the fetch is tried once more. kErrCmsUnknownModel for a model this program
// does not define (the record unchanged); the first other engine code stops.
[[nodiscard]] lc::ErrCode GetColorEngineHandles(ColorRecord* record, ColorEngineHandles* handles,
                                                bool wantOutput, bool wantInks, bool wantScreen,
                                                bool wantLab);
void ReleaseColorEngineHandles(ColorEngineHandles* handles);

// What ConvertColorModel works out: the record, the ink list its ink-mix entries name (0:
// none), its handles, and which values are wanted besides the screen RGB.
struct ColorConversion {
    ColorRecord* record = nullptr;
    HSTORELIST inks = 0;
    ColorEngineHandles handles;
    bool separations = false;
    bool inkAmounts = false;
    bool screen = true;
    bool lab = false;
};

// Fills the derived fields of the record from its definition: screen RGB through the screen
// handle, output RGB (a copy of the screen's when the output is not RGB-like), separation
// CMYK through an output handle of a CMYK-like class (and a CMYK definition copied into 88
// and 96), L*a*b*. An ink mix converts from its inks, each ink's process values read from the
// ink list (a process ink by its id 0xFF20-0xFF23, any other ink through the colour of the
// same name). Models above 4 are left alone. kErrRefused for an ink mix whose count is not
// 2-8; the engine's codes. The record is unchanged on failure.
[[nodiscard]] lc::ErrCode ConvertColorModel(const ColorConversion& request);

// A colour newly defined in a record: a new engine entry of its model (its id at 170) and,
// with the engine on, every derived field converted. The record is unchanged on failure.
[[nodiscard]] lc::ErrCode ConvertNewColor(ColorRecord* record, HSTORELIST inks);

// The derived fields of a record worked out again after its definition changed, through its
// engine entry (a new entry when the settings do not know the id at 170 or it has another
// model). The record is unchanged on failure.
[[nodiscard]] lc::ErrCode ReconvertColor(ColorRecord* record, HSTORELIST inks);

// Every colour of the list converted again (free slots, removed colours and tints skipped),
// each colour whose settings do not know its entry given a new one; `colors` (open writable)
// is marked changed. kErrRefused without a colour list; the first engine or store code stops
// the walk (colours converted before it keep their new values).
[[nodiscard]] lc::ErrCode ReconvertAllColors(HSTORELIST colors, HSTORELIST inks);
