// Painting the dense text spread: a scroll moves the window's pixels and paints only the band
// it uncovered, and what it leaves on the screen is what a full repaint draws there.
#include "devtools/lcpub/tests/DenseSpread.h"

#include "compose/LineImageCache.h"
#include "compose/TextBlockDraw.h"

#include "platform/win/Gdi.h"
#include "platform/win/Window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// The window's pixels as drawn so far, row by row.
std::vector<std::uint32_t> Pixels(HWND window, int* width, int* height)
{
    RECT client{};
    GetClientRect(window, &client);
    *width = client.right - client.left;
    *height = client.bottom - client.top;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(*width) *
                                      static_cast<std::size_t>(*height));
    const HDC windowDc = GetDC(window);
    const HDC memory = CreateCompatibleDC(windowDc);
    const HBITMAP bitmap = CreateCompatibleBitmap(windowDc, *width, *height);
    const HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, *width, *height, windowDc, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = *width;
    info.bmiHeader.biHeight = -*height;   // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const int rows = GetDIBits(memory, bitmap, 0, static_cast<UINT>(*height), pixels.data(),
                               &info, DIB_RGB_COLORS);
    EXPECT_EQ(rows, *height);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, windowDc);
    return pixels;
}

// Where two pictures of the window first differ ("" when they are equal).
std::string FirstDifference(const std::vector<std::uint32_t>& a,
                            const std::vector<std::uint32_t>& b, int width)
{
    if (a.size() != b.size())
        return "of different sizes";
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return "first at x " + std::to_string(i % static_cast<std::size_t>(width)) + ", y " +
                   std::to_string(i / static_cast<std::size_t>(width));
    return "";
}

DenseSpread& Spread()
{
    static std::unique_ptr<DenseSpread> spread = std::make_unique<DenseSpread>();
    return *spread;
}

TEST(TextPaint, AScrollPaintsOnlyTheUncoveredBandAndLeavesWhatAFullRepaintDraws)
{
    DenseSpread& spread = Spread();
    int width = 0;
    int height = 0;
    spread.SetView(spread.FitView());
    spread.PaintAll();
    std::uint64_t before = TextPiecesDrawn();
    spread.PaintAll();
    const std::uint64_t full = TextPiecesDrawn() - before;
    ASSERT_GT(full, 2500u) << "a full paint draws every line of the spread";
    Pixels(spread.Window(), &width, &height);

    struct Case {
        const char* what;
        int dy;
    };
    const Case cases[] = {
        {"one line down", DenseSpread::LinePixels()},
        {"one line up", -DenseSpread::LinePixels()},
        {"a seventh of the window down (the arrow's step)", height / 7},
        {"six sevenths down (a page)", 6 * height / 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The spread fills the window at 100 %: it starts moved away by the scroll and a little
        // more, so that the band the scroll uncovers holds text.
        ViewRecord start = spread.FitView();
        const int away = (c.dy > 0 ? c.dy : -c.dy) + height / 14;
        start.originY = static_cast<std::int16_t>(start.originY + (c.dy > 0 ? away : -away));
        spread.SetView(start);
        spread.PaintAll();
        before = TextPiecesDrawn();
        spread.ScrollBy(c.dy);
        const std::uint64_t band = TextPiecesDrawn() - before;
        // Each of the ten columns has the rows of the band to draw, and a row touching either
        // edge of it; nothing that was moved is drawn again.
        const int bandRows = c.dy > 0 ? c.dy : -c.dy;
        const std::uint64_t rowsPerColumn =
            static_cast<std::uint64_t>(bandRows / DenseSpread::LinePixels() + 3);
        EXPECT_GT(band, 0u);
        EXPECT_LE(band, 10 * rowsPerColumn) << "of " << full;
        const std::vector<std::uint32_t> scrolled = Pixels(spread.Window(), &width, &height);
        // The full repaint with every line imaged anew at the new origin: the kept images that
        // the band was drawn from moved with the view.
        DiscardLineImages();
        spread.PaintAll();
        const std::vector<std::uint32_t> repainted = Pixels(spread.Window(), &width, &height);
        EXPECT_EQ(FirstDifference(scrolled, repainted, width), "")
            << "the scrolled window differs from a full repaint";
    }
}

}  // namespace
