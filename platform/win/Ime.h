// What a window asks of the input method: where its conversion window goes (a point and a
// clip rectangle in the window's client coordinates), the font it composes in, and whether
// it is open. The requests come in a 32-byte block of movable global memory. The last
// placement and font of each top-level window are kept, and while presenting the point goes
// to the display's input method as its spot when that method composes over the spot.
//
//   const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, sizeof(ImeRequest));
//   auto* r = static_cast<ImeRequest*>(GlobalLock(block));
//   r->function = kImeSetConversionWindow;
//   r->wParam = kImeWindowPoint | kImeWindowClip;
//   r->lParam1 = y * 65536 + x;  ...
//   GlobalUnlock(block);
//   SendIMEMessageExA(window, static_cast<LPARAM>(block));
//   GlobalFree(block);
#pragma once

#include "platform/base/PlatformTypes.h"
#include "platform/win/Fonts.h"

#include <cstdint>

#pragma pack(push, 1)
struct ImeRequest {
    std::uint32_t function;   // kIme...
    std::uint32_t wParam;     // the style of a placement
    std::uint32_t count;      // the answer's character count
    std::uint32_t source;
    std::uint32_t destination;
    std::int32_t lParam1;     // a placement's point (y high, x low); a font's LOGFONTA block
    std::int32_t lParam2;     // the clip rectangle's top-left (y high, x low)
    std::int32_t lParam3;     // its bottom-right
};
#pragma pack(pop)
static_assert(sizeof(ImeRequest) == 32);

// Functions.
inline constexpr std::uint32_t kImeGetOpen = 5;              // answers nonzero when open
inline constexpr std::uint32_t kImeSetConversionWindow = 8;
inline constexpr std::uint32_t kImeSetConversionFont = 25;
// Placement styles: 0 the input method's own place; the point given, the clip rectangle
// given, the text set vertically.
inline constexpr std::uint32_t kImeWindowPoint = 0x0002;
inline constexpr std::uint32_t kImeWindowClip = 0x0001;
inline constexpr std::uint32_t kImeWindowVertical = 0x0008;

// Carries out the request in global block `block` for `window`: nonzero when done. A block
// that cannot be locked, or an unknown function, answers 0. kImeGetOpen answers 0 (the
// display's input method composes in windows of its own) and a count of 0.
LRESULT SendIMEMessageExA(HWND window, LPARAM block);

// The last placement and font asked for by the windows of top-level window `top`: the point
// and clip rectangle in the top-level window's client coordinates; spotSent when the display's
// input method was given the point as its spot. False when none was asked for.
namespace lc::win {

struct ImeConversion {
    std::uint32_t style = 0;
    POINT point{};
    RECT clip{};
    bool fontSet = false;
    LOGFONTA font{};
    bool spotSent = false;
};
bool GetImeConversion(HWND top, ImeConversion* out);

}  // namespace lc::win
