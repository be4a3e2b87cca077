// The live preview against a scripted host: advanceState delivers a synthetic image and records
// what it was asked for; displayPixels keeps a copy of what it was asked to draw.
#include "filters/shell/Preview.h"

#include "filters/shell/Shell.h"
#include "filters/shell/tests/FakeEffect.h"
#include "platform/filterhost/FilterInterface.h"
#include "platform/win/Controls.h"
#include "platform/win/Messages.h"
#include "platform/win/Window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

extern "C" void ENTRYPOINT1(std::int16_t selector, void* record, std::intptr_t* data,
                            std::int16_t* result);
extern "C" BOOL DllEntry(HINSTANCE instance, DWORD reason, void* reserved);

namespace lc::shell {
namespace {

using lc::filter::FilterPixelMap;
using lc::filter::FilterRecord;
using lc::filter::FilterRect;
using lc::filter::FilterRect32;

constexpr int kRows = 200;
constexpr int kColumns = 300;
constexpr int kPlanes = 3;

uint8_t SourceByte(int x, int y, int plane) { return static_cast<uint8_t>(x * 7 + y * 3 + plane * 50); }

struct Drawn {
    FilterRect32 bounds;
    int32_t rowBytes = 0;
    int32_t colBytes = 0;
    int32_t row = 0;
    int32_t column = 0;
    std::vector<uint8_t> bytes;  // bounds rows of rowBytes
};

struct FakeHost {
    FilterRecord* record = nullptr;
    std::vector<FilterRect> inRects;
    std::vector<uint8_t> in;
    std::vector<uint8_t> out;
    std::vector<Drawn> drawn;
    int16_t failWith = 0;
};

FakeHost& Host()
{
    static FakeHost host;
    return host;
}

int16_t FakeAdvanceState()
{
    FakeHost& host = Host();
    FilterRecord& r = *host.record;
    if (host.failWith != 0)
        return host.failWith;
    host.inRects.push_back(r.inRect);
    const int planes = r.inHiPlane - r.inLoPlane + 1;
    const int width = r.inRect.right - r.inRect.left;
    const int height = r.inRect.bottom - r.inRect.top;
    const int rowBytes = r.inRowBytes > 0 ? r.inRowBytes : width * planes;
    host.in.assign(static_cast<size_t>(std::max(0, height)) * rowBytes + 1, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int p = 0; p < planes; ++p)
                host.in[static_cast<size_t>(y) * rowBytes + x * planes + p] =
                    SourceByte(r.inRect.left + x, r.inRect.top + y, p);
    r.inData = height > 0 && width > 0 ? host.in.data() : nullptr;
    const int outHeight = r.outRect.bottom - r.outRect.top;
    host.out.assign(static_cast<size_t>(std::max(0, outHeight)) * std::max(1, r.outRowBytes) + 1, 0);
    r.outData = outHeight > 0 ? host.out.data() : nullptr;
    return 0;
}

int16_t FakeDisplayPixels(const FilterPixelMap* map, const FilterRect32* source, int32_t row,
                          int32_t column, HDC)
{
    Drawn d;
    d.bounds = *source;
    d.rowBytes = map->rowBytes;
    d.colBytes = map->colBytes;
    d.row = row;
    d.column = column;
    const auto* base = static_cast<const uint8_t*>(map->baseAddr);
    d.bytes.assign(base, base + static_cast<size_t>(source->bottom) * map->rowBytes);
    Host().drawn.push_back(std::move(d));
    return 0;
}

class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetShellForTesting();
        ResetPreviewForTesting();
        testing::ResetFake();
        testing::Fake().rowByRow = true;
        Host() = FakeHost{};
        Host().record = &record;
        ASSERT_EQ(DllEntry(0, lc::filter::kDllProcessAttach, nullptr), 1);
        record.imageSize = {kRows, kColumns};
        record.filterRect = {0, 0, kRows, kColumns};
        record.planes = kPlanes;
        record.imageMode = lc::filter::kFilterModeRgb;
        record.maxSpace = 4000000;
        record.advanceState = FakeAdvanceState;
        record.displayPixels = FakeDisplayPixels;
        int16_t result = 0;
        ENTRYPOINT1(lc::filter::kFilterSelectorPrepare, &record, nullptr, &result);
        ASSERT_EQ(GetFilterRecord(), &record);
        Host().inRects.clear();

        ASSERT_TRUE(lc::win::EnsureControlClasses());
        ASSERT_TRUE(RegisterPreviewClass(GetInstance()));
        dialog = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, 0, 0,
                                 GetInstance(), nullptr);
        ASSERT_NE(dialog, 0u);
        preview = CreateWindowExA(0, kPreviewClassName, "", WS_CHILD | WS_VISIBLE, 10, 10, 102,
                                  82, dialog, static_cast<HMENU>(kPreviewItem), GetInstance(),
                                  nullptr);
        ASSERT_NE(preview, 0u);
        label = CreateWindowExA(0, "STATIC", "", WS_CHILD, 10, 100, 60, 20, dialog,
                                static_cast<HMENU>(kPreviewZoomLabelItem), GetInstance(), nullptr);
        plus = CreateWindowExA(0, "BUTTON", "+", WS_CHILD, 80, 100, 20, 20, dialog,
                               static_cast<HMENU>(kPreviewZoomInItem), GetInstance(), nullptr);
        minus = CreateWindowExA(0, "BUTTON", "-", WS_CHILD, 100, 100, 20, 20, dialog,
                                static_cast<HMENU>(kPreviewZoomOutItem), GetInstance(), nullptr);
        ASSERT_EQ(RequestPreviewInput(), 0);
        AttachPreview(dialog);
        Host().inRects.clear();
    }

    void TearDown() override
    {
        DetachPreview(dialog);
        DestroyWindow(dialog);
        Host().record = nullptr;
    }

    std::string Label() const
    {
        char text[32] = {};
        GetWindowTextA(label, text, sizeof text);
        return text;
    }

    FilterRecord record{};
    HWND dialog = 0;
    HWND preview = 0;
    HWND label = 0;
    HWND plus = 0;
    HWND minus = 0;
};

TEST_F(PreviewTest, CentredRectangleStaysInsideTheImage)
{
    struct Case {
        int cx, cy, width, height, step;
        PreviewRect expected;
    } cases[] = {
        {150, 100, 100, 80, 1, {60, 100, 140, 200}},
        {290, 100, 100, 80, 1, {60, 200, 140, 300}},   // near the right edge: moves left
        {5, 5, 100, 80, 1, {0, 0, 80, 100}},           // near the top-left corner
        {150, 100, 400, 300, 1, {0, 0, 200, 300}},     // larger than the image
        {150, 100, 100, 80, 3, {60, 100, 138, 199}},   // cut to multiples of the step
    };
    for (const Case& c : cases) {
        PreviewRect r = CenterPreviewRect(c.cx, c.cy, c.width, c.height, c.step);
        EXPECT_EQ(r.top, c.expected.top) << c.cx << "," << c.cy;
        EXPECT_EQ(r.left, c.expected.left) << c.cx << "," << c.cy;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.cx << "," << c.cy;
        EXPECT_EQ(r.right, c.expected.right) << c.cx << "," << c.cy;
    }
}

TEST_F(PreviewTest, MemoryReserveFollowsTheHost)
{
    record.bufferSpace = 0;
    EXPECT_EQ(ReservePreviewMemory(), kPlanes * 80000 + 100000);
    EXPECT_TRUE(IsPreviewEnabled());

    record.bufferSpace = 3500000;  // 0.9 x maxSpace is exceeded
    ReservePreviewMemory();
    EXPECT_FALSE(IsPreviewEnabled());

    ResetPreviewForTesting();
    record.bufferSpace = 0;
    record.displayPixels = nullptr;
    EXPECT_EQ(ReservePreviewMemory(), 0);
    EXPECT_FALSE(IsPreviewEnabled());
}

TEST_F(PreviewTest, FirstInputIsACentredSquareWithinTheBudget)
{
    const int32_t budget =
        static_cast<int32_t>(0.9 * (record.maxSpace - record.bufferSpace)) - 10 * kColumns * kPlanes;
    EXPECT_EQ(GetPreviewBudget(), budget);
    EXPECT_EQ(record.inputPadding, -2);
    EXPECT_EQ(record.outputPadding, -2);
    EXPECT_EQ(record.maskPadding, -2);
    EXPECT_EQ(record.inHiPlane, kPlanes - 1);
    EXPECT_EQ(record.outRect.top, record.outRect.bottom);
    // The budget covers more than the whole image: the square is the image.
    EXPECT_EQ(record.inRect.left, 0);
    EXPECT_EQ(record.inRect.right, kColumns);
}

TEST_F(PreviewTest, RenderFetchesTheRegionAndDrawsItFiltered)
{
    RenderPreview(dialog);
    ASSERT_FALSE(Host().inRects.empty());
    const FilterRect& fetched = Host().inRects.front();
    EXPECT_EQ(fetched.top, 60);
    EXPECT_EQ(fetched.left, 100);
    EXPECT_EQ(fetched.bottom, 140);
    EXPECT_EQ(fetched.right, 200);
    EXPECT_FALSE(IsPreviewRenderPending());

    ASSERT_FALSE(Host().drawn.empty());
    const Drawn& d = Host().drawn.back();
    EXPECT_EQ(d.bounds.bottom, 80);
    EXPECT_EQ(d.bounds.right, 100);
    EXPECT_EQ(d.rowBytes, kPlanes * (100 + 16));
    EXPECT_EQ(d.colBytes, kPlanes);
    EXPECT_EQ(d.row, 1);
    EXPECT_EQ(d.column, 1);
    for (int y : {0, 40, 79})
        for (int x : {0, 55, 99})
            for (int p = 0; p < kPlanes; ++p)
                EXPECT_EQ(d.bytes[static_cast<size_t>(y) * d.rowBytes + x * kPlanes + p],
                          255 - SourceByte(100 + x, 60 + y, p))
                    << x << "," << y;
    EXPECT_FALSE(IsPreviewMode());
    EXPECT_EQ(GetWorkingRect().bottom, kRows);
}

TEST_F(PreviewTest, ZoomStepsAndTheirLabels)
{
    RenderPreview(dialog);
    EXPECT_EQ(GetPreviewLargestStep(), 4);  // max(200 / 80, 300 / 100) + 1
    EXPECT_EQ(Label(), "100%");
    for (int i = 0; i < 20; ++i)
        ZoomPreviewIn(dialog);
    EXPECT_EQ(GetPreviewZoom(), 16);
    EXPECT_EQ(Label(), "1600%");
    EXPECT_FALSE(IsWindowEnabled(plus));
    EXPECT_TRUE(IsPreviewRenderPending());

    for (int i = 0; i < 15; ++i)
        ZoomPreviewOut(dialog);
    EXPECT_EQ(Label(), "100%");
    EXPECT_TRUE(IsWindowEnabled(plus));
    ZoomPreviewOut(dialog);
    ZoomPreviewOut(dialog);
    EXPECT_EQ(GetPreviewStep(), 3);
    EXPECT_EQ(Label(), "33%");
    ZoomPreviewOut(dialog);
    ZoomPreviewOut(dialog);
    EXPECT_EQ(GetPreviewStep(), 4);
    EXPECT_EQ(Label(), "25%");
    EXPECT_FALSE(IsWindowEnabled(minus));
}

TEST_F(PreviewTest, ZoomedInPixelsAreRepeated)
{
    RenderPreview(dialog);
    ZoomPreviewIn(dialog);
    RenderPreview(dialog);
    const Drawn& d = Host().drawn.back();
    const PreviewRect region = GetPreviewRegion();
    for (int y : {0, 1, 2, 3})
        for (int x : {0, 1, 2, 3})
            EXPECT_EQ(d.bytes[static_cast<size_t>(y) * d.rowBytes + x * kPlanes],
                      255 - SourceByte(region.left + x / 2, region.top + y / 2, 0));
}

TEST_F(PreviewTest, InterruptedRunFinishesFromTheTimer)
{
    testing::Fake().onContinue = [] {
        if (testing::Fake().continueCalls == 2)
            PostMessageA(0, WM_KEYDOWN, 'A', 0);
    };
    RenderPreview(dialog);
    EXPECT_TRUE(IsPreviewInterrupted());
    EXPECT_TRUE(IsPreviewRenderPending());
    ASSERT_FALSE(Host().drawn.empty());
    // The source is shown meanwhile.
    EXPECT_EQ(Host().drawn.back().bytes[0], SourceByte(100, 60, 0));

    MSG message;
    while (PeekMessageA(&message, 0, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
    testing::Fake().onContinue = nullptr;
    PreviewTimerTick(dialog);
    EXPECT_FALSE(IsPreviewInterrupted());
    EXPECT_FALSE(IsPreviewRenderPending());
    EXPECT_EQ(Host().drawn.back().bytes[0], 255 - SourceByte(100, 60, 0));
}

TEST_F(PreviewTest, HostFailureTurnsThePreviewOffForGood)
{
    Host().failWith = lc::filter::kFilterErrMemory;
    RenderPreview(dialog);
    EXPECT_FALSE(IsPreviewEnabled());
    EXPECT_TRUE(Host().drawn.empty());
    Host().failWith = 0;
    RefreshPreview(dialog);
    RenderPreview(dialog);
    EXPECT_TRUE(Host().inRects.empty());
    EXPECT_TRUE(Host().drawn.empty());
}

TEST_F(PreviewTest, DraggingMovesTheRegionAgainstTheHand)
{
    RenderPreview(dialog);
    const int continues = testing::Fake().continueCalls;
    SendMessageA(preview, WM_LBUTTONDOWN, 0, (50 << 16) | 50);
    SendMessageA(preview, WM_MOUSEMOVE, 0, (40 << 16) | 70);  // 20 right, 10 up
    PreviewRect region = GetPreviewRegion();
    EXPECT_EQ(region.left, 80);
    EXPECT_EQ(region.top, 70);
    EXPECT_EQ(testing::Fake().continueCalls, continues);  // shown unfiltered while held
    EXPECT_EQ(Host().drawn.back().bytes[0], SourceByte(80, 70, 0));

    SendMessageA(preview, WM_LBUTTONUP, 0, (40 << 16) | 70);
    EXPECT_TRUE(IsPreviewRenderPending());
    RenderPreview(dialog);
    EXPECT_EQ(Host().drawn.back().bytes[0], 255 - SourceByte(80, 70, 0));
}

WNDPROC& PreviousDialogProc()
{
    static WNDPROC proc = nullptr;
    return proc;
}

int& CancelsSeen()
{
    static int count = 0;
    return count;
}

LRESULT CountingDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && wParam == 2)
        ++CancelsSeen();
    return CallWindowProcA(PreviousDialogProc(), window, message, wParam, lParam);
}

TEST_F(PreviewTest, UserCancelInTheHostCancelsTheDialog)
{
    CancelsSeen() = 0;
    PreviousDialogProc() = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
        dialog, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(CountingDialogProc)));
    Host().failWith = lc::filter::kFilterErrUserCancel;
    RenderPreview(dialog);
    EXPECT_EQ(CancelsSeen(), 1);
    EXPECT_TRUE(IsPreviewEnabled());  // a cancel is no failure of the preview
    EXPECT_TRUE(Host().drawn.empty());
    SetWindowLongPtrA(dialog, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(PreviousDialogProc()));
}

}  // namespace
}  // namespace lc::shell
