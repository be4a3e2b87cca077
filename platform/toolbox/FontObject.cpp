/*
 * Turns a requested face, size and style into a GDI font and selects it into a drawing port. The
 * port is opened first, because its vertical resolution decides the pixel height of the font.
 * Changing a request only records it and drops the old handle; SelectPortFont has Realise create
 * the font, which then keeps one handle for one resolution at a time.
 */
#include "platform/toolbox/FontObject.h"

#include "platform/win/Gdi.h"

#include <algorithm>
#include <cstring>

namespace lc::toolbox {

ErrCode OpenMemoryPort(Port* port)
{
    *port = Port{};
    const HDC dc = CreateCompatibleDC(0);
    if (dc == 0)
        return Fail(kErrNoMemory);
    OpenPortOnDc(port, dc);
    // Set after OpenPortOnDc, which resets the whole port; with the flag cleared, ClosePort would
    // leave the context undeleted.
    port->ownsDc = true;
    return kNoErr;
}

void OpenPortOnDc(Port* port, HDC dc)
{
    *port = Port{};
    port->dc = dc;
    const int x = GetDeviceCaps(dc, LOGPIXELSX);
    const int y = GetDeviceCaps(dc, LOGPIXELSY);
    port->pixelsPerInchX = static_cast<std::int16_t>(x > 0 ? x : 96);
    port->pixelsPerInchY = static_cast<std::int16_t>(y > 0 ? y : 96);
}

void ClosePort(Port* port)
{
    if (port->dc != 0) {
        // The stock font displaces the port's font, because GDI does not delete a font that is
        // still selected into a context.
        SelectObject(port->dc, GetStockObject(SYSTEM_FONT));
        if (port->ownsDc)
            DeleteDC(port->dc);
    }
    *port = Port{};
}

FontObject::~FontObject()
{
    Drop();
}

void FontObject::Drop()
{
    if (m_font != 0)
        DeleteObject(m_font);
    m_font = 0;
    m_fontPpi = 0;
}

void FontObject::SetFont(const char* face, std::int16_t points, std::uint16_t style,
                         std::uint8_t charSet)
{
    // The local copy lets SetStyle and SetSize pass m_face itself as the face, and the zero fill
    // keeps a terminator after a cut name.
    char name[LF_FACESIZE] = {};
    if (face)
        std::strncpy(name, face, LF_FACESIZE - 1);
    const std::int16_t size = std::max<std::int16_t>(points, 1);
    if (std::strcmp(name, m_face) == 0 && size == m_points && style == m_style &&
        charSet == m_charSet)
        return;
    std::memcpy(m_face, name, sizeof m_face);
    m_points = size;
    m_style = style;
    m_charSet = charSet;
    Drop();
}

void FontObject::SetStyle(std::uint16_t style)
{
    SetFont(m_face, m_points, style, m_charSet);
}

void FontObject::SetSize(std::int16_t points)
{
    SetFont(m_face, points, m_style, m_charSet);
}

void FontObject::CopyFont(const FontObject& other)
{
    SetFont(other.m_face, other.m_points, other.m_style, other.m_charSet);
}

HFONT FontObject::Realise(std::int16_t pixelsPerInchY)
{
    if (m_font != 0 && m_fontPpi == pixelsPerInchY)
        return m_font;
    Drop();
    // 12 points at 96 to the inch give (1152 + 36) / 72 = 16, a height of -16; the 36 rounds to
    // the nearest pixel.
    LOGFONTA description{};
    // A negative height is the em: points at the port's resolution.
    description.lfHeight = -((static_cast<LONG>(m_points) * pixelsPerInchY + 36) / 72);
    description.lfWeight = (m_style & kFontStyleBold) != 0 ? FW_BOLD : FW_NORMAL;
    description.lfItalic = (m_style & kFontStyleItalic) != 0 ? 1 : 0;
    description.lfCharSet = m_charSet;
    std::memcpy(description.lfFaceName, m_face, sizeof m_face);
    m_font = CreateFontIndirectA(&description);
    m_fontPpi = m_font != 0 ? pixelsPerInchY : 0;
    return m_font;
}

bool FontObject::Metrics(Port* port, TEXTMETRICA* out)
{
    if (!SelectPortFont(port, this))
        return false;
    return GetTextMetricsA(port->dc, out) != 0;
}

bool SelectPortFont(Port* port, FontObject* font)
{
    const HFONT handle = font ? font->Realise(port->pixelsPerInchY) : 0;
    if (handle == 0 || port->dc == 0)
        return false;
    SelectObject(port->dc, handle);
    port->font = font;
    return true;
}

std::int16_t TwipsToPixels(std::int32_t twips, std::int32_t pixelsPerInch)
{
    return static_cast<std::int16_t>(static_cast<std::int64_t>(twips) * pixelsPerInch /
                                     kTwipsPerInch);
}

// At 96 to the inch the ratio is 15, binary 1111, so four bits are counted and the shift divides
// by 16. A resolution of zero or less gives 0.
std::int16_t TwipsShift(std::int32_t pixelsPerInch)
{
    std::int32_t ratio = pixelsPerInch > 0 ? kTwipsPerInch / pixelsPerInch : 0;
    std::int16_t bits = 0;
    for (; ratio > 0; ratio >>= 1)
        ++bits;
    return bits;
}

}  // namespace lc::toolbox
