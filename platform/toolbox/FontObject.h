// Toolbox font objects and the drawing port they are selected into: a face, a size in points
// and a style, realised as a window-layer font for the port's resolution; the metrics and
// widths of the selected font; lengths in 1/1440 inch turned into pixels.
//
//   lc::toolbox::Port port;
//   if (OpenMemoryPort(&port) != kNoErr) return ...;
//   lc::toolbox::FontObject font;
//   font.SetFont("Times New Roman", 12, kFontStyleBold);
//   SelectPortFont(&port, &font);                // realises the font for the port
//   TEXTMETRICA metrics{}; font.Metrics(&port, &metrics);
//   ClosePort(&port);
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"
#include "platform/toolbox/Object.h"
#include "platform/win/Fonts.h"

#include <cstdint>

namespace lc::toolbox {

// Style bits of a font object (the low bits of a TypeSpec style word).
inline constexpr std::uint16_t kFontStyleBold = 0x0001;
inline constexpr std::uint16_t kFontStyleItalic = 0x0002;

inline constexpr std::int32_t kTwipsPerInch = 1440;

// A drawing port: the device context a view draws into, its resolution and the font object
// selected into it (not owned).
struct Port {
    HDC dc = 0;
    std::int16_t pixelsPerInchX = 96;
    std::int16_t pixelsPerInchY = 96;
    class FontObject* font = nullptr;
    bool ownsDc = false;
};

// A port on a memory device context of its own (the screen's resolution). kErrNoMemory when
// no context can be made.
[[nodiscard]] ErrCode OpenMemoryPort(Port* port);
// A port on a context the caller keeps (its resolution read from it).
void OpenPortOnDc(Port* port, HDC dc);
// Deselects the font and deletes an owned context.
void ClosePort(Port* port);

class FontObject : public Object {
public:
    FontObject() = default;
    // The window-layer font goes with the object.
    ~FontObject() override;

    // Face (system code page bytes, at most 31 kept; empty: the system's default face for
    // the character set), size in points (at least 1) and style. The realised font is
    // dropped and made again on the next selection.
    void SetFont(const char* face, std::int16_t points, std::uint16_t style,
                 std::uint8_t charSet = DEFAULT_CHARSET);
    void SetStyle(std::uint16_t style);
    void SetSize(std::int16_t points);
    // A copy of another font object's face, size, style and character set.
    void CopyFont(const FontObject& other);

    [[nodiscard]] const char* Face() const { return m_face; }
    [[nodiscard]] std::int16_t Size() const { return m_points; }
    [[nodiscard]] std::uint16_t Style() const { return m_style; }
    [[nodiscard]] std::uint8_t CharSet() const { return m_charSet; }

    // The window-layer font for a port of `pixelsPerInchY` (made on first need; 0 when it
    // cannot be made).
    HFONT Realise(std::int16_t pixelsPerInchY);
    // The text metrics of the font selected into the port's context.
    [[nodiscard]] bool Metrics(Port* port, TEXTMETRICA* out);

private:
    void Drop();

    char m_face[LF_FACESIZE] = {};
    std::int16_t m_points = 12;
    std::uint16_t m_style = 0;
    std::uint8_t m_charSet = DEFAULT_CHARSET;
    HFONT m_font = 0;
    std::int16_t m_fontPpi = 0;
};

// Selects the font object into the port (realised for the port's resolution); false when it
// cannot be realised, the port's font unchanged.
bool SelectPortFont(Port* port, FontObject* font);

// A length in 1/1440 inch as pixels at `pixelsPerInch`, rounded towards zero.
[[nodiscard]] std::int16_t TwipsToPixels(std::int32_t twips, std::int32_t pixelsPerInch);
// The shift that turns 1/1440 inch into pixels: the number of bits of 1440 / pixelsPerInch
// (4 at 96 to the inch).
[[nodiscard]] std::int16_t TwipsShift(std::int32_t pixelsPerInch);

}  // namespace lc::toolbox
