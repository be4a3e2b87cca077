// The view-table entries of text block drawing, the screen's text drawing device and the text
// block slot of the screen table.
#include "view/TextBlockServices.h"

#include "compose/TextBlockDraw.h"
#include "view/DrawDC.h"
#include "view/DrawPipeline.h"
#include "view/ScreenServices.h"
#include "view/ScreenText.h"
#include "view/ViewTransform.h"

#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/Paint.h"

#include <algorithm>

namespace {

RECT ToRect(const ShortRect& r)
{
    return RECT{r.left, r.top, r.right, r.bottom};
}

void InvalidateDevice(const ShortRect* rect)
{
    const HWND window = PubWindow();
    if (!rect || window == 0)
        return;
    const RECT r = ToRect(*rect);
    InvalidateRect(window, &r, FALSE);
}

void PageToDevicePoint(const ShortPoint* page, ShortPoint* device)
{
    PagePointToDevice(page, device);
}

void DeviceToPagePoint(const ShortPoint* device, ShortPoint* page)
{
    DevicePointToPage(device, page);
}

std::int32_t Clamp16(std::int32_t v)
{
    return std::clamp(v, -32767, 32767);
}

void DrawGreekBar(const ShortRect* line, std::int16_t baseline)
{
    const HDC dc = CurrentDrawDC();
    if (!line || dc == 0)
        return;
    const RECT r = ToRect(GreekBarRect(*line, baseline));
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
}

void HighlightDevice(const ShortRect* rect)
{
    const HDC dc = CurrentDrawDC();
    if (!rect || dc == 0)
        return;
    const RECT r = ToRect(*rect);
    InvertRect(dc, &r);
}

// A block whose story is in a story editor window shows a light grey area with a frame.
void DrawPlaceholder(const SEGMENT* textBlock)
{
    const HDC dc = CurrentDrawDC();
    if (!textBlock || dc == 0)
        return;
    const ShortRect page = textBlock->bounds;
    ShortRect device{};
    PageRectToDevice(&page, &device);
    const RECT r = ToRect(device);
    FillLightGrey(dc, r);
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
}

// What a block's drawing set in the DC besides its runs: it stays set once the block's screen
// text context is ended (DrawTextBlockSlot), as it does when each run sets up the DC alone.
struct BlockDcSettings {
    bool prepared = false;   // transparent background, baseline alignment
    bool blackText = false;  // the text colour reset to black
};

BlockDcSettings& BlockSettings()
{
    static BlockDcSettings settings;
    return settings;
}

HDC PrepareTextOutput()
{
    const HDC dc = CurrentDrawDC();
    if (dc == 0)
        return 0;
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_BASELINE);
    BlockSettings().prepared = true;
    return dc;
}

// The screen run drawer sets the next run's colour afresh; until then text is black. What is
// drawn between runs (rules, boxes, anchored objects) may leave another font selected: the
// next run selects its own again.
void ResetTextDrawState()
{
    ForgetScreenTextColor();
    if (ScreenTextDrawer* drawer = GetScreenTextDrawer())
        drawer->hasSpec = false;
    if (const HDC dc = CurrentDrawDC()) {
        SetTextColor(dc, RGB(0, 0, 0));
        BlockSettings().blackText = true;
    }
}

}  // namespace

ShortRect GreekBarRect(const ShortRect& deviceLine, std::int16_t baseline)
{
    const std::int32_t height = deviceLine.bottom - deviceLine.top;
    const std::int32_t bar = std::max(height / 3, 1);
    ShortRect r = deviceLine;
    r.bottom = baseline;
    r.top = static_cast<std::int16_t>(Clamp16(baseline - bar));
    return r;
}

void FillTextBlockViewServices(ViewServices& table)
{
    table.checkRedrawInterrupt = &CheckRedrawInterrupt;
    table.invalidateDeviceRect = &InvalidateDevice;
    table.pageToDevicePoint = &PageToDevicePoint;
    table.deviceToPagePoint = &DeviceToPagePoint;
    table.pageToDeviceLengthY = [](std::int32_t length) {
        return PageToDeviceDistY(static_cast<std::int16_t>(Clamp16(length)));
    };
    table.deviceToPageLengthX = [](std::int32_t length) {
        return DeviceToPageDistX(static_cast<std::int16_t>(Clamp16(length)));
    };
    table.deviceToPageLengthY = [](std::int32_t length) {
        return DeviceToPageDistY(static_cast<std::int16_t>(Clamp16(length)));
    };
}

TextDrawDevice ScreenTextDevice()
{
    return TextDrawDevice{&DrawScreenRun,      &DrawScreenAnchoredObject, &DrawGreekBar,
                          &HighlightDevice,    &DrawPlaceholder,          &PrepareTextOutput,
                          &ResetTextDrawState};
}

std::uint16_t DrawTextBlockSlot(SEGMENT* seg, const ShortRect* area)
{
    // One screen text context for all the runs of the block: the DC is set up once, and a
    // run's font is selected only when it differs from the one before. A block drawn inside
    // another (an anchored object) uses the context already there.
    const HDC dc = CurrentDrawDC();
    const TextDrawDevice device = ScreenTextDevice();
    if (dc == 0 || GetScreenTextDrawer() != nullptr)
        return static_cast<std::uint16_t>(DrawTextBlock(seg, area, device));
    BlockSettings() = BlockDcSettings{};
    BeginScreenText(dc);
    const lc::ErrCode err = DrawTextBlock(seg, area, device);
    EndScreenText();
    const BlockDcSettings settings = BlockSettings();
    if (settings.prepared) {
        SetBkMode(dc, TRANSPARENT);
        SetTextAlign(dc, TA_BASELINE);
    }
    if (settings.blackText)
        SetTextColor(dc, RGB(0, 0, 0));
    return static_cast<std::uint16_t>(err);
}

std::uint16_t DrawTextBlockPSSlot(SEGMENT* seg, const ShortRect* area)
{
    return static_cast<std::uint16_t>(DrawTextBlockPS(seg, area));
}

