/*
 * Adds up a string's advances straight from a font file: each UTF-8 character is decoded, looked
 * up as a glyph, and its unscaled advance is converted to the requested em and rounded.
 */
#include "compose/tests/FreeTypeReference.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>

namespace {

// The next code point of `utf8` at *at; 0 at the end or on a malformed sequence.
std::uint32_t NextCodePoint(const char* utf8, std::size_t* at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
    const unsigned char lead = byte(*at);
    if (lead == 0)
        return 0;
    // For U+D55C, bytes ED 95 9C: ED >> 4 is 14, so the length is 3, and the lead keeps its low
    // four bits, 0xD.
    int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : 4;
    std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        // The terminating zero fails this test too, so a cut-off sequence is not read past the
        // string's end.
        if ((byte(*at + i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(*at + i) & 0x3F);
    }
    *at += static_cast<std::size_t>(length);
    return code;
}

}  // namespace

bool SumFaceAdvances(const std::string& file, const char* utf8, std::int32_t em, std::int32_t* sum)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    FT_Face face = nullptr;
    bool ok = FT_New_Face(library, file.c_str(), 0, &face) == 0;
    *sum = 0;
    for (std::size_t at = 0; ok;) {
        const std::uint32_t code = NextCodePoint(utf8, &at);
        if (code == 0)
            break;
        const FT_UInt glyph = FT_Get_Char_Index(face, code);
        // Glyph index 0 means that the face lacks the character.
        ok = glyph != 0 && FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE) == 0;
        if (ok)
            *sum += static_cast<std::int32_t>(std::lround(
                static_cast<double>(face->glyph->advance.x) * em / face->units_per_EM));
    }
    if (face)
        FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok;
}
