// What the size-menu tests share: a face to fill the size menu for.
#pragma once

#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"

// The first face installed on the screen (every face here is an outline, so the size menu
// offers it the standard sizes); an empty face name when there is none.
inline LOGFONTA FirstInstalledFace()
{
    LOGFONTA font{};
    const HDC screen = GetDC(0);
    EnumFontFamiliesA(
        screen, nullptr,
        [](const LOGFONTA* face, const TEXTMETRICA*, DWORD, LPARAM data) {
            *reinterpret_cast<LOGFONTA*>(data) = *face;
            return 0;
        },
        reinterpret_cast<LPARAM>(&font));
    ReleaseDC(0, screen);
    return font;
}
