// Selection handles (Handles.h).
#include "view/Handles.h"

#include "view/DrawDC.h"

#include "platform/win/Gdi.h"

#include <algorithm>

namespace {

struct HandleMetrics {
    int size = 6;
    int offset = 3;
};

HandleMetrics& Metrics()
{
    static HandleMetrics metrics;
    return metrics;
}

// The handle square at (x, y) inverted through the DC's brush.
void InvertHandle(int x, int y)
{
    const HDC dc = CurrentDrawDC();
    if (dc == 0)
        return;
    const HandleMetrics& m = Metrics();
    PatBlt(dc, x - m.offset, y - m.offset, m.size, m.size, PATINVERT);
}

}  // namespace

void SetHandleMetrics(int size, int offset)
{
    Metrics().size = std::max(size, 1);
    Metrics().offset = offset;
}

int HandleSize()
{
    return Metrics().size;
}

int HandleOffset()
{
    return Metrics().offset;
}

void DrawHollowHandle(int x, int y)
{
    const HDC dc = CurrentDrawDC();
    if (dc == 0)
        return;
    const HandleMetrics& m = Metrics();
    const int left = x - m.offset;
    const int top = y - m.offset;
    PatBlt(dc, left, top, m.size, m.size, PATINVERT);
    if (m.size > 2)
        PatBlt(dc, left + 1, top + 1, m.size - 2, m.size - 2, PATINVERT);
}

void DrawRectHandles(const RECT& rect, std::int16_t style)
{
    const int left = rect.left;
    const int top = rect.top;
    const int right = rect.right - 1;
    const int bottom = rect.bottom - 1;
    const int midX = static_cast<int>((static_cast<long>(rect.left) + rect.right) / 2);
    const int midY = static_cast<int>((static_cast<long>(rect.top) + rect.bottom) / 2);
    if (style == kHandleStyleCorners || style == kHandleStyleAll ||
        style == kHandleStyleCornersAndSides) {
        InvertHandle(left, top);
        InvertHandle(right, top);
        InvertHandle(left, bottom);
        InvertHandle(right, bottom);
    }
    if (style == kHandleStyleAll || style == kHandleStyleMiddles) {
        InvertHandle(midX, top);
        InvertHandle(midX, bottom);
    }
    InvertHandle(left, midY);
    InvertHandle(right, midY);
}

void DrawLineHandles(POINT a, POINT b)
{
    InvertHandle(a.x, a.y);
    InvertHandle(b.x, b.y);
}
