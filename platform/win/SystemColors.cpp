// The system colours: one classic grey scheme (grey faces, white windows, dark blue captions
// and selections) that every control, frame and class background reads.
#include "platform/win/ListControls.h"

#include "platform/win/Gdi.h"

namespace {

constexpr COLORREF kSystemColors[31] = {
    RGB(224, 224, 224), RGB(0, 128, 128),   RGB(0, 0, 128),     RGB(128, 128, 128),
    RGB(192, 192, 192), RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(0, 0, 0),       RGB(255, 255, 255), RGB(192, 192, 192), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(0, 0, 128),     RGB(255, 255, 255), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(192, 192, 192),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(223, 223, 223), RGB(0, 0, 0),
    RGB(255, 255, 225), RGB(192, 192, 192), RGB(0, 0, 255),     RGB(16, 132, 208),
    RGB(181, 181, 181), RGB(0, 0, 128),     RGB(192, 192, 192),
};

}  // namespace

COLORREF GetSysColor(int index)
{
    if (index < 0 || index >= static_cast<int>(sizeof kSystemColors / sizeof kSystemColors[0]))
        return RGB(0, 0, 0);
    return kSystemColors[index];
}
