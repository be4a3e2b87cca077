// A publication window made as the program makes it, headless: a publication with a colour
// list, a page 4000 x 3000 twips on a pasteboard of -8000..12000 x -3000..6000, the drawing
// pipeline and engine, and CreatePubWindow under a main window of its own. At 96 pixels to
// the inch a device pixel is 15 twips.
#pragma once

#include "view/DrawPipeline.h"
#include "view/tests/SegDrawTestSupport.h"
#include "view/EngineSession.h"
#include "view/PubView.h"
#include "view/PubWindow.h"
#include "view/ViewServices.h"
#include "view/ViewTransform.h"
#include "view/WindowChildren.h"

#include "store/Layers.h"
#include "store/PageRecords.h"
#include "store/PubDocument.h"
#include "store/services/ColorServices.h"
#include "store/services/ExchangeServices.h"
#include "store/services/ToolsServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"

#include "platform/base/ByteOrder.h"

#include "platform/toolbox/Object.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/Region.h"
#include "platform/win/Window.h"

#include <gtest/gtest.h>

namespace pubwindowtest {

inline constexpr COLORREF kWhite = RGB(255, 255, 255);
inline constexpr COLORREF kRed = RGB(255, 0, 0);
// Colour index that the getColorRGB double in Build answers with kRed. FillRedBox stores the same
// index, so a painted box can be told from the white page by its pixels.
inline constexpr std::uint16_t kRedColor = 5;

// Takes four edges, not a corner and a size: SRect(300, 300, 1500, 900) is 1200 x 600 twips, or 80
// x 40 pixels at 15 twips a pixel.
inline ShortRect SRect(std::int16_t l, std::int16_t t, std::int16_t r, std::int16_t b)
{
    ShortRect out;
    out.left = l;
    out.top = t;
    out.right = r;
    out.bottom = b;
    return out;
}

// Carries the bounds to FillRedBox, which is passed as a plain function pointer and gets nothing
// but the segment. AddRedBox sets it before each use.
inline ShortRect t_bounds;
inline void FillRedBox(SEGMENT* seg)
{
    seg->flags = static_cast<std::uint16_t>(seg->flags | 0x0100);
    seg->bounds = t_bounds;
    seg->layerKey = kDefaultLayerKey;
    seg->maskKey = 0;
    seg->attr4 = kRedColor;
    seg->attr224 = 100;
    seg->box.fill = 2;
    seg->box.strokeWeight = 0;
    seg->box.attr40 = kRedColor;
    seg->box.attr44 = 100;
}

inline LRESULT MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

class PubWindowFixture : public ::testing::Test {
protected:
    // The window's client size and the options word (rulers and scroll bars by default).
    void Build(int width, int height,
               std::uint16_t options = kViewOptionRulers | kViewOptionScrollBars,
               std::int16_t pages = 1)
    {
        // Process-wide state goes back to its defaults before anything is built, so a test does
        // not depend on the one before it. The first untitled title ending in "-1", for instance,
        // needs the counter reset here.
        lc::win::ResetWindowManager();
        ResetPubViewHooks();
        ResetUntitledCounter();
        SetPubWindowMetrics(PubWindowMetrics{});
        // A failed ASSERT returns from Build only, not from the test, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        ASSERT_EQ(m_pub.AddLayerAndTransformLists(), lc::kNoErr);
        ColorServices color = servicetest::QuietColor();
        color.getColorRGB = [](std::int16_t index, std::int16_t, std::uint32_t* out) {
            *out = index == kRedColor ? kRed : index == 2 ? kWhite : RGB(0, 0, 0);
            return lc::kNoErr;
        };
        color.isColorOnOutput = [](const SEGMENT*, std::int16_t) { return std::int16_t{1}; };
        ASSERT_EQ(RegisterServices(color), lc::kNoErr);
        ExchangeServices exchange = servicetest::QuietExchange();
        exchange.initSegDrawProcs = &FillFromView;
        ASSERT_EQ(RegisterServices(exchange), lc::kNoErr);
        ToolsServices tools = servicetest::QuietTools();
        // A default only: a test that needs another tool state registers a tools table of its own
        // after Build.
        tools.toolState = [] { return std::int16_t{6}; };
        ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
        ASSERT_EQ(RegisterViewServices(), lc::kNoErr);
        RefreshScreenSegDrawProcs();
        ASSERT_EQ(StartEngineSession(), lc::kNoErr);
        std::int16_t colorsId = -1;
        ASSERT_EQ(FSNewList(m_pub.Store(), 21, &colorsId), lc::kNoErr);
        // The list stays open for the whole test because the publication holds this handle;
        // TearDown closes it.
        ASSERT_EQ(FSOpenList(m_pub.Store(), colorsId, 1, &m_colors), lc::kNoErr);
        {
            // The block ends the change before the document and the window are made, so they start
            // from finished settings.
            CurrentPubChange change;
            change->colors = m_colors;
            change->settings.options = options;
            change->settings.pageCount = pages;
            change->settings.rightPage = SRect(0, 0, 4000, 3000);
            change->settings.leftPage = SRect(-4000, 0, 0, 3000);
            change->settings.pasteboardLimit = SRect(-8000, -3000, 12000, 6000);
            change->leftPageAbsent = 1;
            change->rightPagePresent = 1;
            // Actual size: the tests' pixel positions are at 96 pixels to the inch.
            lc::StoreLE16(PageBytes(&change->page) + kPageViewKindAt,
                          static_cast<std::uint16_t>(kViewActual));
        }
        // Owned by the fixture and deleted in TearDown.
        m_document = new PubDocument;
        ASSERT_TRUE(lc::toolbox::IsObjectConstructed(m_document));
        SetCurrentPubDocument(m_document);
        WNDCLASSA wc{};
        wc.lpfnWndProc = &MainProc;
        wc.lpszClassName = "PubWindowTestMain";
        // RegisterClassA returns 0 for a name already registered, so building again in the same
        // process relies on the window manager reset above.
        ASSERT_NE(RegisterClassA(&wc), 0);
        m_main = CreateWindowExA(0, "PubWindowTestMain", "main",
                                 WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, width + 40,
                                 height + 40, 0, 0, 0, nullptr);
        ASSERT_NE(m_main, 0u);
        SetMainWindow(m_main);
        SetActiveWindow(m_main);
        // The rectangle holds edges in the main window's client area. Build(640, 480) gives 10,
        // 10, 650, 490 inside a main window of 680 x 520, which leaves a margin on all sides.
        ASSERT_EQ(CreatePubWindow(m_main, RECT{10, 10, 10 + width, 10 + height}), 0);
        // Kept as a copy because closing the window clears the publication's handles, and tests
        // still ask IsWindow about the old one.
        m_window = CurrentPub().windowParts.window;
        ASSERT_NE(m_window, 0u);
        UpdateWindow(m_main);
    }

    // Runs even when Build stopped at a failed ASSERT, so each step has to cope with members still
    // at their null or 0 defaults.
    void TearDown() override
    {
        // The window goes first, while its document, colour list and engine session still exist.
        // Some tests have closed it already, so this can be a second call.
        ClosePubWindow();
        // Cleared before the delete so that the current document does not point at a freed object.
        SetCurrentPubDocument(nullptr);
        delete m_document;
        m_document = nullptr;
        DiscardDeferredRegion();
        SetRedrawFlags(kRedrawDeferring | kRedrawPainting | kRedrawAborted, false);
        SetPubWindow(0);
        SetMainWindow(0);
        SetRedrawInterruptCheck(nullptr);
        EndEngineSession();
        {
            // The publication lets go of the colour list before the list is closed below.
            CurrentPubChange change;
            change->colors = 0;
        }
        if (m_colors)
            lc::IgnoreCode(FSCloseList(m_colors), "test teardown");
        SetDragScrollPoll(nullptr);
        ResetPubViewHooks();
        lc::win::ResetWindowManager();
    }

    // Bounds are in page twips. Nothing is invalidated here, so a test must invalidate and update
    // the window before it looks for the box's pixels.
    std::int32_t AddRedBox(ShortRect bounds)
    {
        t_bounds = bounds;
        return m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, &FillRedBox);
    }

    // A child's rectangle in the publication window's client coordinates (left, top, width,
    // height).
    RECT ChildRect(HWND child) const
    {
        RECT r{};
        GetWindowRect(child, &r);
        // GetWindowRect answers in screen coordinates, so both corners are mapped from the screen
        // (window 0) to m_window. With the window at screen 10, 10, a child at 10, 10, 28, 26
        // comes out as 0, 0 with size 18 x 16.
        POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
        MapWindowPoints(0, m_window, corners, 2);
        return RECT{corners[0].x, corners[0].y, corners[1].x - corners[0].x,
                    corners[1].y - corners[0].y};
    }

    // Takes client coordinates of the publication window and reads what is on it now; a pending
    // paint does not show until UpdateWindow has run.
    COLORREF At(int x, int y) const
    {
        const HDC dc = GetDC(m_window);
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(m_window, dc);
        return c;
    }

    // Pixels of the window's pending update region that show (not under a child: the size
    // box covers the view's corner pixel).
    long PendingPixels(RECT* box = nullptr) const
    {
        // GetUpdateRgn copies into an existing region, so an empty one is made first. Asking this
        // way leaves the update region pending.
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        GetUpdateRgn(m_window, region, FALSE);
        const PubWindowParts& parts = CurrentPub().windowParts;
        for (HWND child : {parts.zeroBox, parts.hRuler, parts.vRuler, parts.iconBar,
                           parts.hScroll, parts.vScroll, parts.sizeBox}) {
            // A hidden child covers nothing, so its area still counts as the view's.
            if (!child || !IsWindowVisible(child))
                continue;
            const RECT r = ChildRect(child);
            // ChildRect returns width and height in right and bottom, so they are added to the
            // origin to get edges again.
            HRGN under = CreateRectRgn(r.left, r.top, r.left + r.right, r.top + r.bottom);
            CombineRgn(region, region, under, RGN_DIFF);
            DeleteObject(under);
        }
        RECT client{};
        GetClientRect(m_window, &client);
        long count = 0;
        // Testing pixel by pixel counts a region of any shape, with overlaps counted once: a
        // pending 10 x 5 rectangle gives 50.
        for (int y = client.top; y < client.bottom; ++y)
            for (int x = client.left; x < client.right; ++x)
                if (PtInRegion(region, x, y))
                    ++count;
        // The box surrounds what is left after the children are taken out, so it can span gaps
        // that the count leaves out.
        if (box)
            GetRgnBox(region, box);
        DeleteObject(region);
        return count;
    }

    // A value member, destroyed after TearDown has run, so its store is still there when the
    // colour list is closed.
    PubFixture m_pub;
    PubDocument* m_document = nullptr;
    HSTORELIST m_colors = 0;
    HWND m_main = 0;
    HWND m_window = 0;
};

}  // namespace pubwindowtest
