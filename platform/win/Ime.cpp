/*
 * Keeps, for each top-level window, the latest conversion placement and font requested by it or
 * its child windows. SendIMEMessageExA locks the caller's block, finds the top-level window,
 * converts points into that window's client area and stores the result. A point also goes on to
 * the presenter at once. GetImeConversion reads the same map back and never adds to it.
 */
#include "platform/win/Ime.h"

#include "platform/win/GlobalMemory.h"
#include "platform/win/PresenterInternal.h"
#include "platform/win/Window.h"
#include "platform/win/WindowManagerInternal.h"

#include <cstring>
#include <map>

namespace {

std::map<HWND, lc::win::ImeConversion>& Conversions()
{
    static std::map<HWND, lc::win::ImeConversion> conversions;
    return conversions;
}

// A point of `window`'s client area in `top`'s client coordinates.
POINT InTopClient(HWND window, HWND top, std::int32_t packed)
{
    // Each half is taken as signed 16 bits, so points left of or above the client area survive:
    // 0x0014FFFB gives x -5, y 20.
    POINT p{static_cast<std::int16_t>(packed & 0xFFFF), static_cast<std::int16_t>(packed >> 16)};
    if (window != top) {
        ClientToScreen(window, &p);
        ScreenToClient(top, &p);
    }
    return p;
}

}  // namespace

LRESULT SendIMEMessageExA(HWND window, LPARAM block)
{
    const HWND top = lc::win::TopLevelOf(window);
    if (top == 0)
        return 0;
    const auto handle = static_cast<HGLOBAL>(block);
    auto* request = static_cast<ImeRequest*>(GlobalLock(handle));
    if (request == nullptr)
        return 0;
    LRESULT done = 0;
    // The map entry is made on first use, so only a placement or a readable font creates one;
    // kImeGetOpen leaves the map alone.
    auto conversionOf = [top]() -> lc::win::ImeConversion& { return Conversions()[top]; };
    // Cases leave by break, not return, so that the unlock below is reached.
    switch (request->function) {
    case kImeGetOpen:
        request->count = 0;
        break;
    case kImeSetConversionWindow: {
        lc::win::ImeConversion& conversion = conversionOf();
        conversion.style = request->wParam;
        if ((request->wParam & kImeWindowPoint) != 0) {
            conversion.point = InTopClient(window, top, request->lParam1);
            conversion.spotSent = lc::win::SetPresenterImeSpot(top, conversion.point);
        }
        if ((request->wParam & kImeWindowClip) != 0) {
            const POINT a = InTopClient(window, top, request->lParam2);
            const POINT b = InTopClient(window, top, request->lParam3);
            conversion.clip = RECT{a.x, a.y, b.x, b.y};
        }
        done = 1;
        break;
    }
    case kImeSetConversionFont: {
        const auto font = static_cast<HGLOBAL>(request->lParam1);
        if (const void* logfont = GlobalLock(font)) {
            lc::win::ImeConversion& conversion = conversionOf();
            std::memcpy(&conversion.font, logfont, sizeof conversion.font);
            // The name came from the caller's memory and may fill the array; this guarantees its
            // terminator.
            conversion.font.lfFaceName[LF_FACESIZE - 1] = 0;
            conversion.fontSet = true;
            GlobalUnlock(font);
            done = 1;
        }
        break;
    }
    default: break;
    }
    GlobalUnlock(handle);
    return done;
}

namespace lc::win {

bool GetImeConversion(HWND top, ImeConversion* out)
{
    const auto found = Conversions().find(top);
    if (found == Conversions().end() || out == nullptr)
        return false;
    *out = found->second;
    return true;
}

}  // namespace lc::win
