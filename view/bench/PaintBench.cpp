// A full paint of the publication window over a letter page of 2,000 shapes -- boxes, ellipses
// and regular polygons and stars, solid, dashed and compound strokes, solid and pattern fills,
// every tenth shape masked by its neighbour -- at 100 % and at 400 %, through PaintPubWindow as the
// window's WM_PAINT runs it. The goal at 100 % is a paint within half a 60 Hz frame (8 ms) on
// one core. Also the XOR outlines of 500 selected objects drawn and taken away again, as a drag
// of a large selection shows them at every mouse move.
//
//   view_paint_bench                  the Google Benchmark runs
//   view_paint_bench --check [ms]     the fastest of many paints at 100 %; fails when it takes
//                                     `ms` (8) or more, or when the page's pixels are not those
//                                     the page has always been painted with (ms 0: the pixels
//                                     only, for builds whose timings mean nothing)
#include "view/DrawPipeline.h"
#include "view/tests/SegDrawTestSupport.h"

#include "view/EngineSession.h"
#include "view/ViewServices.h"
#include "view/ViewTransform.h"
#include "view/XorFeedback.h"

#include "view/DrawDC.h"

#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/services/ColorServices.h"
#include "store/services/ExchangeServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"

#include "platform/base/Checksum.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/Paint.h"
#include "platform/win/Window.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kShapes = 2000;
constexpr int kColumns = 40;
// A letter page in twips, and the window of a 96-dpi display showing it at 100 %.
constexpr std::int16_t kPageWidth = 12240;
constexpr std::int16_t kPageHeight = 15840;
constexpr int kWindowWidth = 816;
constexpr int kWindowHeight = 1056;

int t_index = 0;
std::int32_t t_maskKey = 0;

void FillShape(SEGMENT* seg)
{
    const int i = t_index;
    const int column = i % kColumns;
    const int row = i / kColumns;
    const std::int16_t cellW = kPageWidth / kColumns;
    const std::int16_t cellH = kPageHeight / (kShapes / kColumns);
    const auto left = static_cast<std::int16_t>(column * cellW + 20);
    const auto top = static_cast<std::int16_t>(row * cellH + 20);
    // A mask (every tenth shape's left neighbour) reaches over the shape it masks.
    const std::int16_t width = i % 10 == 8 ? 2 * cellW - 40 : cellW - 40;
    seg->bounds = ShortRect(left, top, static_cast<std::int16_t>(left + width),
                            static_cast<std::int16_t>(top + cellH - 40));
    seg->flags = static_cast<std::uint16_t>(seg->flags | 0x0100);
    seg->maskKey = i % 10 == 9 ? t_maskKey : 0;
    seg->attr4 = static_cast<std::uint16_t>(3 + i % 4);
    seg->attr224 = 100;
    seg->box.stroke32 = static_cast<std::uint8_t>(i % 8);   // solid, compound, dashed, dotted
    seg->box.strokeWeight = static_cast<std::uint32_t>(64 * (15 + 15 * (i % 3)));
    seg->box.fill = static_cast<std::uint8_t>(i % 2 == 0 ? 2 : 3 + i % 6);
    seg->box.corner = static_cast<std::uint8_t>(i % 3);
    seg->box.attr40 = static_cast<std::uint16_t>(3 + (i + 1) % 4);
    seg->box.attr44 = 100;
    if (GetSegKind(*seg) == kSegKindPolygon) {
        seg->polygon.pointListId = -1;
        seg->polygon.outlineSelector = 0;   // regular: sides and star inset
        seg->polygon.outline64 = static_cast<std::uint8_t>(5 + i % 4);
        seg->polygon.outline65 = static_cast<std::uint8_t>(i % 2 == 0 ? 0 : 40);
    }
}

LRESULT PaintProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT)
        return PaintPubWindow();
    if (message == WM_ERASEBKGND)
        return 1;
    return DefWindowProcA(window, message, wParam, lParam);
}

class BusyPage {
public:
    BusyPage()
    {
        lc::win::ResetWindowManager();
        if (m_pub.Build() != lc::kNoErr || m_pub.AddLayerAndTransformLists() != lc::kNoErr)
            std::abort();
        ColorServices color = servicetest::QuietColor();
        color.getColorRGB = [](std::int16_t index, std::int16_t, std::uint32_t* out) {
            static const std::uint32_t rgb[] = {0x000000, 0xFFFFFF, 0xFFFFFF, 0x202020,
                                                0x0000C0, 0x00A000, 0xC00000};
            *out = rgb[static_cast<std::uint16_t>(index) % 7];
            return lc::kNoErr;
        };
        color.isColorOnOutput = [](const SEGMENT*, std::int16_t) { return std::int16_t{1}; };
        ExchangeServices exchange = servicetest::QuietExchange();
        exchange.initSegDrawProcs = &FillFromView;
        if (RegisterServices(color) != lc::kNoErr || RegisterServices(exchange) != lc::kNoErr ||
            RegisterViewServices() != lc::kNoErr || StartEngineSession() != lc::kNoErr)
            std::abort();
        RefreshScreenSegDrawProcs();
        std::int16_t colorsId = -1;
        if (FSNewList(m_pub.Store(), 21, &colorsId) != lc::kNoErr ||
            FSOpenList(m_pub.Store(), colorsId, 1, &m_colors) != lc::kNoErr)
            std::abort();
        {
            CurrentPubChange change;
            change->colors = m_colors;
            change->settings.rightPage = ShortRect(0, 0, kPageWidth, kPageHeight);
            change->settings.leftPage = ShortRect(-kPageWidth, 0, 0, kPageHeight);
            change->leftPageAbsent = 1;
            change->rightPagePresent = 1;
        }
        for (t_index = 0; t_index < kShapes; ++t_index) {
            static const std::uint8_t kinds[] = {kSegKindBox, kSegKindEllipse,
                                                 kSegKindPolygon};
            const std::int32_t key =
                m_pub.AddObject(m_pub.PageObjects(), kinds[t_index % 3], &FillShape);
            if (t_index % 10 == 8)
                t_maskKey = key;   // masks its right neighbour
        }
        WNDCLASSA wc{};
        wc.lpfnWndProc = PaintProc;
        wc.lpszClassName = "PaintBenchWindow";
        RegisterClassA(&wc);
        m_window = CreateWindowExA(0, "PaintBenchWindow", "pub", WS_POPUP | WS_VISIBLE, 0, 0,
                                   kWindowWidth, kWindowHeight, 0, 0, 0, nullptr);
        SetActiveWindow(m_window);
        SetPubWindow(m_window);
    }
    ~BusyPage()
    {
        SetPubWindow(0);
        EndEngineSession();
        CurrentPubChange()->colors = 0;
        lc::IgnoreCode(FSCloseList(m_colors), "bench teardown");
        lc::win::ResetWindowManager();
    }
    void PaintAll()
    {
        InvalidateRect(m_window, nullptr, FALSE);
        UpdateWindow(m_window);
    }
    HWND Window() const { return m_window; }
    // Copies of the first `count` objects of the page.
    static std::vector<SEGMENT> Objects(int count)
    {
        std::vector<SEGMENT> out;
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        SEGITER it;
        InitSegIter(&it, ctx.store);
        for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkObjects, 0, 1); seg;
             seg = NextSegment(&it, 1)) {
            out.push_back(*seg);
            if (static_cast<int>(out.size()) == count) {
                EndSegIter(&it);
                break;
            }
        }
        return out;
    }

private:
    PubFixture m_pub;
    HSTORELIST m_colors = 0;
    HWND m_window = 0;
};

BusyPage& Page()
{
    static std::unique_ptr<BusyPage> page = std::make_unique<BusyPage>();
    return *page;
}

void BM_PaintPage(benchmark::State& state)
{
    BusyPage& page = Page();
    const auto zoom = static_cast<std::int16_t>(state.range(0));
    if (SetViewTransform({96, 96, 1440, 1440, zoom, 0, 0}) != 1)
        std::abort();
    for (auto _ : state)
        page.PaintAll();
    state.SetLabel(zoom == 256 ? "100 %" : "400 %");
    static bool saved[2] = {false, false};
    if (!saved[zoom == 256 ? 0 : 1]) {
        saved[zoom == 256 ? 0 : 1] = true;
        const std::string png =
            "/tmp/lc65k-paint-bench-" + std::to_string(25600 / zoom) + ".png";
        lc::IgnoreCode(lc::win::SaveWindowPng(page.Window(), png.c_str()), "a picture to look at");
    }
}
BENCHMARK(BM_PaintPage)->Arg(256)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_XorOutlines(benchmark::State& state)
{
    BusyPage& page = Page();
    if (SetViewTransform({96, 96, 1440, 1440, 256, 0, 0}) != 1)
        std::abort();
    const std::vector<SEGMENT> selection = BusyPage::Objects(500);
    const HDC dc = PushWindowDC(page.Window());
    if (!dc)
        std::abort();
    for (auto _ : state) {
        for (int pass = 0; pass < 2; ++pass)   // shown, then taken away
            for (const SEGMENT& seg : selection)
                lc::IgnoreCode(XorSegmentOutline(&seg, false), "feedback is best effort");
    }
    PopWindowDC(page.Window());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(selection.size()));
}
BENCHMARK(BM_XorOutlines)->Unit(benchmark::kMillisecond);

// The digest of the window's pixels (0x00RRGGBB, rows top down).
std::uint64_t WindowDigest(HWND window)
{
    const HDC screen = GetDC(window);
    const HDC memory = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, kWindowWidth, kWindowHeight);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWindowWidth) * kWindowHeight);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kWindowWidth;
    info.bmiHeader.biHeight = -kWindowHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::uint64_t digest = 0;
    if (screen && memory && bitmap) {
        const HGDIOBJ old = SelectObject(memory, bitmap);
        const bool copied =
            BitBlt(memory, 0, 0, kWindowWidth, kWindowHeight, screen, 0, 0, SRCCOPY) != 0;
        SelectObject(memory, old);
        if (copied && GetDIBits(memory, bitmap, 0, kWindowHeight, pixels.data(), &info,
                                DIB_RGB_COLORS) == kWindowHeight) {
            for (std::uint32_t& p : pixels)
                p &= 0x00FFFFFF;
            digest = lc::Checksum64(pixels.data(), pixels.size() * sizeof pixels[0]);
        }
    }
    if (bitmap)
        DeleteObject(bitmap);
    if (memory)
        DeleteDC(memory);
    if (screen)
        ReleaseDC(window, screen);
    return digest;
}

// The page's pixels at 100 % as the shapes have always been drawn: a faster paint must leave
// every one of them as it was.
constexpr std::uint64_t kPageDigest100 = 0x82ab4f5f041e4440ull;

int RunCheck(double goalMs)
{
    BusyPage& page = Page();
    if (SetViewTransform({96, 96, 1440, 1440, 256, 0, 0}) != 1)
        return 2;
    page.PaintAll();
    const std::uint64_t digest = WindowDigest(page.Window());
    std::printf("page digest at 100 %%   %016llx\n", static_cast<unsigned long long>(digest));
    const bool same = digest == kPageDigest100;
    if (!same)
        std::printf("the page's pixels changed (expected %016llx)\n",
                    static_cast<unsigned long long>(kPageDigest100));
    if (goalMs <= 0)
        return same ? 0 : 1;
    // On a machine that may be busy: the fastest of many paints, measured again up to three
    // times before it counts as missed.
    double best = 1e9;
    for (int attempt = 1; attempt <= 3 && best >= goalMs; ++attempt) {
        for (int i = 0; i < 60; ++i) {
            const auto start = std::chrono::steady_clock::now();
            page.PaintAll();
            const std::chrono::duration<double, std::milli> took =
                std::chrono::steady_clock::now() - start;
            best = std::min(best, took.count());
        }
        std::printf("2,000 shapes at 100 %%   %6.2f ms (fastest of 60)\n", best);
    }
    std::printf("goal %.1f ms: %s\n", goalMs, best < goalMs ? "kept" : "missed");
    return same && best < goalMs ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--check") == 0)
        return RunCheck(argc >= 3 ? std::strtod(argv[2], nullptr) : 8.0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
