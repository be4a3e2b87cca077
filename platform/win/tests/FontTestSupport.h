// Fixtures of the font tests: a description of a face by its UTF-8 name, a font selected into
// a DC for the length of a scope, and the metrics of an AFM file to check measurements by.
#pragma once

#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/tests/GdiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

namespace lc::win::testing {

// The description of `faceUtf8` (spelt in the system code page) at `height`.
inline LOGFONTA Describe(const char* faceUtf8, LONG height, BYTE charSet,
                         LONG weight = FW_NORMAL, bool italic = false)
{
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfItalic = italic ? 1 : 0;
    lf.lfCharSet = charSet;
    const std::string face = InCodePage(faceUtf8);
    EXPECT_LT(face.size(), sizeof lf.lfFaceName);
    std::memcpy(lf.lfFaceName, face.data(), std::min(face.size(), sizeof lf.lfFaceName - 1));
    return lf;
}

// A font selected into a DC for the length of a scope.
class SelectedFont {
public:
    SelectedFont(HDC dc, const LOGFONTA& lf) : m_dc(dc), m_font(CreateFontIndirectA(&lf))
    {
        m_old = SelectObject(m_dc, m_font);
    }
    ~SelectedFont()
    {
        SelectObject(m_dc, m_old);
        DeleteObject(m_font);
    }
    SelectedFont(const SelectedFont&) = delete;
    SelectedFont& operator=(const SelectedFont&) = delete;
    HFONT font() const { return m_font; }

private:
    HDC m_dc;
    HFONT m_font;
    HGDIOBJ m_old = 0;
};

// The widths and kerning pairs of an AFM metrics file, by glyph names.
struct AfmMetrics {
    std::map<std::string, int> widths;
    std::map<std::pair<std::string, std::string>, int> kerning;
};

// Reads the AFM file at `path`; false when it cannot be read or lists no widths.
inline bool ReadAfm(const std::string& path, AfmMetrics* out)
{
    std::ifstream file(path);
    if (!file)
        return false;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream in(line);
        std::string word;
        in >> word;
        if (word == "C") {
            // C code ; WX width ; N name ; B ...
            std::string name;
            int width = 0;
            std::string token;
            while (in >> token) {
                if (token == "WX")
                    in >> width;
                else if (token == "N")
                    in >> name;
            }
            if (!name.empty())
                out->widths[name] = width;
        } else if (word == "KPX") {
            std::string first, second;
            int amount = 0;
            in >> first >> second >> amount;
            out->kerning[{first, second}] = amount;
        }
    }
    return !out->widths.empty();
}

}  // namespace lc::win::testing
