// The live preview of the parameters dialog. The preview fetches only the region it shows, in
// bands that fit the memory budget, and filters only the visible part plus a 25-pixel margin so
// that neighbourhood effects see real context; a run yields to user input and the 25 ms timer
// finishes it.
#include "filters/shell/Preview.h"

#include "filters/shell/EffectHooks.h"
#include "filters/shell/Shell.h"
#include "filters/shell/ShellInternal.h"
#include "platform/win/Dialog.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/StringResources.h"
#include "platform/win/Window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace lc::shell {

namespace {

using lc::filter::FilterRecord;
using lc::filter::FilterRect;

constexpr int32_t kMarginPixels = 25;
constexpr int32_t kBytesPerPlane = 80000;
constexpr int32_t kBaseBytes = 100000;
constexpr UINT_PTR kTimerId = 0x5056;
constexpr int kMessageBytes = 256;

struct PreviewState {
    // Turned off when host callbacks are missing, memory is short, or a fetch or run fails.
    // AttachPreview leaves it alone, so the verdict of ReservePreviewMemory still stands when the
    // dialog opens.
    bool enabled = true;
    bool firstPaint = true;
    bool allowed = true;
    bool outOfMemory = false;
    bool hostFailed = false;
    // Bytes one fetch may take. RequestPreviewInput works it out; at 0, fetching still goes on in
    // bands of one step.
    int32_t budget = 0;
    int32_t controlWidth = 0;
    int32_t controlHeight = 0;
    // Bytes from one row of image to the next. It covers more columns than the control shows, so
    // use it as the stride in place of displayWidth times the plane count.
    int32_t displayRowBytes = 0;
    std::vector<uint8_t> image;
    // Display pixels per image pixel, while step is image pixels per display pixel. The zoom
    // buttons change one only while the other is 1, so the scale is either a whole enlargement or
    // a whole reduction.
    int32_t zoom = 1;
    int32_t step = 1;
    int32_t largestStep = 1;
    // The part of the image on view, in image coordinates. CenterPreviewRect cuts its width and
    // height to multiples of step, so the division in ComputePreviewSize leaves no remainder.
    PreviewRect region;
    int32_t displayWidth = 0;
    int32_t displayHeight = 0;
    // The size at the previous drawing. DisplayPreviewPixels compares it with the new size to
    // decide whether the old picture could stick out around the new one.
    int32_t lastDisplayWidth = 0;
    int32_t lastDisplayHeight = 0;
    int32_t renderedZoom = 0;
    int32_t renderedStep = 0;
    // The pixels in image are out of date. It is cleared after a complete render, so an abandoned
    // run leaves it set and the work is done again.
    bool renderPending = false;
    // A run gave way to user input. While this is set WM_PAINT does not render, and
    // PreviewTimerTick picks the work up instead.
    bool interrupted = false;
    // Guards RenderPreview against re-entry: PeekMessageA can deliver sent messages in the middle
    // of a run. Each exit after it is set must clear it, or the preview would stay frozen.
    bool painting = false;
    bool buttonPressed = false;
    bool dragging = false;
    bool dragActive = false;  // the button is held with the mouse captured
    int32_t dragStartX = 0;
    int32_t dragStartY = 0;
    int32_t dragLastX = 0;
    int32_t dragLastY = 0;
    int32_t dragCentreX = 0;
    int32_t dragCentreY = 0;
    // The record's mask rectangle from before a run. It is valid between the start of
    // RunFilterOnPreview and EndPreviewRun, and only if the record has a mask.
    FilterRect savedMaskRect;
    HWND dialog = 0;
};

PreviewState& Preview()
{
    // One state serves the whole process, so two dialogs cannot have independent previews at the
    // same time.
    static PreviewState state;
    return state;
}

// Inverted rectangles count as empty too. VisibleRegion relies on this, since intersecting two
// separate rectangles gives a right edge left of the left edge.
bool IsEmpty(const PreviewRect& r) { return !(r.top < r.bottom && r.left < r.right); }
bool IsEmpty(const FilterRect& r) { return !(r.top < r.bottom && r.left < r.right); }

FilterRect ToFilterRect(const PreviewRect& r)
{
    // The record holds 16-bit coordinates, so the rectangle must already lie within that range.
    // The order is top, left, bottom, right.
    return FilterRect{static_cast<int16_t>(r.top), static_cast<int16_t>(r.left),
                      static_cast<int16_t>(r.bottom), static_cast<int16_t>(r.right)};
}

bool LayerPlanesComeIn(const FilterRecord& record)
{
    // True only for a non-floating layer that brings at least one transparency or mask plane
    // along. Without such a plane the plain range from record.planes is used.
    return record.isFloating == 0 && record.inLayerPlanes != 0 &&
           (record.inTransparencyMask != 0 || record.inLayerMasks != 0 ||
            record.inInvertedLayerMasks != 0);
}

// The plane ranges of a preview request. The high plane follows the record's plane count: the
// image mode number is not a plane count (a Lab image has mode 9 and three planes).
void SetPlaneRanges(FilterRecord& record)
{
    record.inLoPlane = 0;
    record.outLoPlane = 0;
    record.outHiPlane = static_cast<int16_t>(record.planes - 1);
    record.inHiPlane = record.outHiPlane;
    if (LayerPlanesComeIn(record)) {
        // The extra planes follow the colour planes, and the high plane is an index, hence the
        // minus 1. Three layer planes and one transparency plane give 3 + 1 - 1 = 3, that is
        // planes 0 to 3.
        record.inHiPlane = static_cast<int16_t>(record.inLayerPlanes + record.inTransparencyMask +
                                                record.inLayerMasks +
                                                record.inInvertedLayerMasks - 1);
        record.outHiPlane =
            static_cast<int16_t>(record.outLayerPlanes + record.outTransparencyMask +
                                 record.outLayerMasks + record.outInvertedLayerMasks - 1);
    }
}

int32_t InputPlanes(const FilterRecord& record)
{
    // The floor of 1 protects the callers, which divide the budget by this number.
    return std::max(1, record.inHiPlane - record.inLoPlane + 1);
}

FilterRect EmptyTopRow(const FilterRecord& record)
{
    FilterRect rect = record.filterRect;
    // Keeps the full width but has no rows, so a request can bring input in without asking for
    // output.
    rect.bottom = rect.top;
    return rect;
}

// A host error during a fetch or a run: the user's cancel cancels the dialog (-1), others turn
// the preview off with the matching message (0).
int HostError(int16_t error)
{
    PreviewState& state = Preview();
    if (error == lc::filter::kFilterErrUserCancel) {
        if (state.dialog)
            SendMessageA(state.dialog, WM_COMMAND, IDCANCEL, 0);
        return -1;
    }
    if (error == lc::filter::kFilterErrMemory)
        state.outOfMemory = true;
    else
        state.hostFailed = true;
    return 0;
}

void FreeBuffers()
{
    PreviewState& state = Preview();
    // Swapping with a temporary gives the memory back, which clear() would not. The copy loops
    // derive their row count from the vector's size, so with an empty buffer they write nothing.
    std::vector<uint8_t>().swap(state.image);
}

void SetZoomLabel(HWND dialog)
{
    char text[16];
    FormatPreviewZoom(Preview().zoom, Preview().step, text, sizeof text);
    SetDlgItemTextA(dialog, kPreviewZoomLabelItem, text);
}

void ComputePreviewSize()
{
    PreviewState& state = Preview();
    // The old size must be saved before the new one is computed, or the next drawing would see no
    // change and leave remains of a larger picture.
    state.lastDisplayWidth = state.displayWidth;
    state.lastDisplayHeight = state.displayHeight;
    int32_t width = state.region.right - state.region.left;
    int32_t height = state.region.bottom - state.region.top;
    // Multiplying comes first to keep precision. A region 800 wide gives 200 display pixels at
    // step 4, and one 67 wide gives 201 at zoom 3.
    state.displayWidth = width * state.zoom / state.step;
    state.displayHeight = height * state.zoom / state.step;
}

// Writes one fetched row (planes interleaved, inputPlanes bytes a pixel) into display row
// `displayRow`, every step-th pixel, each pixel zoom times, the row zoom times.
void CopyPreviewRows(const uint8_t* source, int32_t inputPlanes, int32_t pixels,
                     int32_t displayRow)
{
    PreviewState& state = Preview();
    const int32_t planes = GetPlanes();
    // The limits come from the buffer, not from the region, because an enlarged region can be
    // slightly larger than the control.
    const int32_t rows = static_cast<int32_t>(state.image.size()) / state.displayRowBytes;
    const int32_t columns = state.displayRowBytes / planes;
    for (int32_t zr = 0; zr < state.zoom; ++zr) {
        int32_t row = displayRow + zr;
        if (row >= rows)
            return;
        uint8_t* out = state.image.data() + static_cast<size_t>(row) * state.displayRowBytes;
        int32_t column = 0;
        for (int32_t x = 0; x < pixels && column < columns; x += state.step) {
            // The source advances by inputPlanes but only the image's own planes are copied. With
            // four planes coming in and three shown, the fourth byte of a pixel is passed over.
            const uint8_t* pixel = source + static_cast<size_t>(x) * inputPlanes;
            for (int32_t zc = 0; zc < state.zoom && column < columns; ++zc, ++column)
                std::memcpy(out + static_cast<size_t>(column) * planes, pixel,
                            static_cast<size_t>(planes));
        }
    }
}

// 1 done, 0 failed (flags set), -1 cancelled.
int FetchPreviewSource()
{
    PreviewState& state = Preview();
    FilterRecord* record = GetFilterRecord();
    SetPlaneRanges(*record);
    const int32_t inputPlanes = InputPlanes(*record);
    const PreviewRect& region = state.region;
    const int32_t width = region.right - region.left;
    const int32_t height = region.bottom - region.top;
    if (width <= 0 || height <= 0)
        return 1;
    record->inRect.left = static_cast<int16_t>(region.left);
    record->inRect.right = static_cast<int16_t>(region.right);
    record->inRowBytes = width * inputPlanes;
    // The fetch only reads: output and mask get rectangles without rows. The output rectangle is
    // still like this when RunFilterOnPreview makes its first request.
    record->outRect = EmptyTopRow(*record);
    if (record->haveMask)
        record->maskRect = record->outRect;

    // Rows per request. With a budget of 100000 bytes, 3 planes and a width of 200 this is 100000
    // / 3 / 200 = 166. At step 4 it is rounded down to 164, so that each band starts on a sampled
    // row. It is at least one step, which keeps the loop moving even with a budget of 0.
    int32_t band = state.budget / inputPlanes / width;
    band = band / state.step * state.step;
    if (band <= state.step)
        band = state.step;
    if (height <= band)
        band = height;

    int32_t displayRow = 0;
    for (int32_t row = region.top; row < region.bottom; row += band) {
        int32_t bottom = std::min(row + band, region.bottom);
        record->inRect.top = static_cast<int16_t>(row);
        record->inRect.bottom = static_cast<int16_t>(bottom);
        if (int16_t error = record->advanceState(); error != 0)
            return HostError(error);
        const auto* data = static_cast<const uint8_t*>(record->inData);
        if (!data)
            continue;
        for (int32_t y = row; y < bottom; ++y) {
            // Counted from the top of the region, not of the band, so the sampling pattern runs on
            // across band borders. StoreOutputRow uses the same origin, which puts filtered rows
            // exactly over the fetched ones.
            if ((y - region.top) % state.step != 0)
                continue;
            CopyPreviewRows(data + static_cast<size_t>(y - row) * record->inRowBytes, inputPlanes,
                            width, displayRow);
            // One sampled row fills zoom display rows, so the target moves on by that many.
            displayRow += state.zoom;
        }
    }
    return 1;
}

bool IsUserInputWaiting()
{
    MSG message;
    // The mouse range starts at WM_LBUTTONDOWN, which leaves out WM_MOUSEMOVE: merely moving the
    // pointer does not stop a run. PM_NOREMOVE keeps the message in the queue for the dialog to
    // handle.
    return PeekMessageA(&message, 0, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE) ||
           PeekMessageA(&message, 0, WM_LBUTTONDOWN, WM_MOUSELAST, PM_NOREMOVE);
}

void EndPreviewRun()
{
    FilterRecord* record = GetFilterRecord();
    // Undoes what RunFilterOnPreview set up, and every exit after SetPreviewMode(true) must pass
    // through here. FinishFilter comes first so that it still runs in preview mode and with the
    // preview's working rectangle.
    FinishFilter();
    SetPreviewMode(false);
    if (record->haveMask)
        record->maskRect = Preview().savedMaskRect;
    SetWorkingRect(record->filterRect);
}

PreviewRect VisibleRegion()
{
    const PreviewRect& region = Preview().region;
    const FilterRect& f = GetFilterRecord()->filterRect;
    // The region can reach beyond the area to be filtered. Only the overlap is filtered; the rest
    // keeps the fetched pixels.
    return PreviewRect{std::max<int32_t>(region.top, f.top), std::max<int32_t>(region.left, f.left),
                       std::min<int32_t>(region.bottom, f.bottom),
                       std::min<int32_t>(region.right, f.right)};
}

PreviewRect AddPreviewMargin(const PreviewRect& r)
{
    const FilterRect& f = GetFilterRecord()->filterRect;
    // The margin stops at the filter rectangle. With a filter area from 0 to 1000, a visible span
    // of 0 to 200 becomes 0 to 225. StoreOutputRow drops the margin pixels again.
    return PreviewRect{std::max<int32_t>(r.top - kMarginPixels, f.top),
                       std::max<int32_t>(r.left - kMarginPixels, f.left),
                       std::min<int32_t>(r.bottom + kMarginPixels, f.bottom),
                       std::min<int32_t>(r.right + kMarginPixels, f.right)};
}

// The part of one output row inside the visible region, at its display place.
void StoreOutputRow(const uint8_t* row, const FilterRect& outRect, int32_t y,
                    const PreviewRect& visible)
{
    PreviewState& state = Preview();
    const PreviewRect& region = state.region;
    // Drops rows of the margin and rows that the step skips.
    if (y < visible.top || y >= visible.bottom || (y - region.top) % state.step != 0)
        return;
    const int32_t planes = GetPlanes();
    const int32_t rows = static_cast<int32_t>(state.image.size()) / state.displayRowBytes;
    const int32_t columns = state.displayRowBytes / planes;
    const int32_t displayRow = (y - region.top) / state.step * state.zoom;
    for (int32_t zr = 0; zr < state.zoom && displayRow + zr < rows; ++zr) {
        uint8_t* out =
            state.image.data() + static_cast<size_t>(displayRow + zr) * state.displayRowBytes;
        // The filter may deliver tiles narrower than the view, so the loop covers the overlap of
        // tile and visible region. Source offsets count from the tile's left edge, display columns
        // from the region's.
        for (int32_t x = std::max<int32_t>(visible.left, outRect.left);
             x < std::min<int32_t>(visible.right, outRect.right); ++x) {
            if ((x - region.left) % state.step != 0)
                continue;
            const uint8_t* pixel = row + static_cast<size_t>(x - outRect.left) * planes;
            // With the region starting at 100, x = 106 at step 3 and zoom 1 lands in column 2; x =
            // 102 at step 1 and zoom 4 fills columns 8 to 11.
            int32_t column = (x - region.left) / state.step * state.zoom;
            for (int32_t zc = 0; zc < state.zoom && column + zc < columns; ++zc)
                std::memcpy(out + static_cast<size_t>(column + zc) * planes, pixel,
                            static_cast<size_t>(planes));
        }
    }
}

// 1 done, 0 failed, -1 interrupted or cancelled.
int RunFilterOnPreview(const PreviewRect& visible)
{
    PreviewState& state = Preview();
    FilterRecord* record = GetFilterRecord();
    SetPreviewMode(true);
    if (record->haveMask)
        state.savedMaskRect = record->maskRect;
    SetPlaneRanges(*record);
    const PreviewRect working = AddPreviewMargin(visible);
    const FilterRect workingRect = ToFilterRect(working);
    SetWorkingRect(workingRect);
    const int32_t width = working.right - working.left;
    const int32_t height = working.bottom - working.top;
    const int32_t planes = GetPlanes();
    // If the whole working area fits the budget, it is requested in one go before the filter
    // starts. Otherwise input arrives piece by piece through the loop below. The product is taken
    // in 64 bits so that a large area cannot overflow.
    if (static_cast<int64_t>(width) * height * planes < state.budget) {
        record->inRect = workingRect;
        if (int16_t error = record->advanceState(); error != 0) {
            EndPreviewRun();
            return HostError(error);
        }
    }
    record->inRowBytes = width * planes;
    record->outRowBytes = width * planes;
    if (record->haveMask)
        record->maskRowBytes = record->outRowBytes / planes;

    // The result is shared with the filter hooks, so an old error must be cleared before they run.
    // StartFilter is skipped if PrepareFilter reports one.
    SetResult(0);
    PrepareFilter();
    if (GetResult() == 0)
        StartFilter();
    if (GetResult() != 0) {
        EndPreviewRun();
        return 0;
    }
    // The filter drives this loop: StartFilter and then ContinueFilter leave the next rectangles
    // in the record, and the run ends when both are empty.
    while (!IsEmpty(record->inRect) || !IsEmpty(record->outRect)) {
        if (record->haveMask)
            record->maskRect = record->outRect;
        const bool inEmpty = IsEmpty(record->inRect);
        const FilterRect inRect = record->inRect;
        // A filter that wants output but no input still needs a request to the host. The top row
        // of the working area stands in as input, and the filter's own empty rectangle is put back
        // afterwards so that ContinueFilter sees what it had set.
        if (inEmpty) {
            record->inRect = workingRect;
            record->inRect.bottom = static_cast<int16_t>(workingRect.top + 1);
        }
        int16_t error = record->advanceState();
        if (inEmpty)
            record->inRect = inRect;
        if (error != 0) {
            EndPreviewRun();
            return HostError(error);
        }
        // Taken before ContinueFilter, which replaces the record's rectangles with its next
        // request. The pixels are stored afterwards, once the filter has written them.
        const FilterRect outRect = record->outRect;
        const auto* outData = static_cast<const uint8_t*>(record->outData);
        const int32_t outRowBytes = record->outRowBytes;
        ContinueFilter();
        if (GetResult() != 0) {
            EndPreviewRun();
            return 0;
        }
        if (outData)
            for (int32_t y = outRect.top; y < outRect.bottom; ++y)
                StoreOutputRow(outData + static_cast<size_t>(y - outRect.top) * outRowBytes,
                               outRect, y, visible);
        // Checked after each tile, so the response to input is as quick as one tile. Nothing of
        // the run is resumed later: the next render fetches and filters from the beginning.
        if (IsUserInputWaiting()) {
            EndPreviewRun();
            state.renderPending = true;
            state.interrupted = true;
            return -1;
        }
    }
    EndPreviewRun();
    return 1;
}

void FillControl(HWND window, HDC dc)
{
    RECT client{};
    GetClientRect(window, &client);
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &client, brush);
    DeleteObject(brush);
}

void DrawPreviewMessage(HWND window)
{
    PreviewState& state = Preview();
    if (state.enabled)
        return;
    FilterRecord* record = GetFilterRecord();
    // The first of three consecutive string resources. Lack of memory is tested first, then
    // missing host callbacks; 335 to 337 serve the remaining failures.
    int first = 335;
    if (state.outOfMemory)
        first = 326;
    else if (!record || !record->displayPixels)
        first = 329;
    else if (!record->advanceState)
        first = 332;
    HDC dc = GetDC(window);
    if (!dc)
        return;
    FillControl(window, dc);
    RECT client{};
    GetClientRect(window, &client);
    const int h = client.bottom - client.top - 12;
    SetBkMode(dc, TRANSPARENT);
    for (int line = 0; line < 3; ++line) {
        char text[kMessageBytes] = {};
        int length = LoadStringA(GetInstance(), static_cast<UINT>(first + line), text, kMessageBytes);
        SIZE size{};
        GetTextExtentPoint32A(dc, text, length, &size);
        int x = std::max(0, (client.right - client.left - 2 - size.cx) / 2);
        // Places the three lines at a quarter, half and three quarters of the usable height: a
        // client height of 212 gives h = 200 and offsets 50, 100 and 150.
        TextOutA(dc, x, client.top + h * (line + 1) / 4, text, length);
    }
    ReleaseDC(window, dc);
}

void DisplayPreviewPixels(HWND window)
{
    PreviewState& state = Preview();
    FilterRecord* record = GetFilterRecord();
    if (!record || !record->displayPixels) {
        state.enabled = false;
        DrawPreviewMessage(window);
        return;
    }
    HDC dc = GetDC(window);
    if (!dc)
        return;
    // Clearing the control on each drawing would flicker, so it happens only if the size changed
    // by more than rounding to whole enlarged pixels explains. At zoom 4 a difference of up to 3
    // is ignored.
    if (std::abs(state.displayWidth - state.lastDisplayWidth) > state.zoom - 1 ||
        std::abs(state.displayHeight - state.lastDisplayHeight) > state.zoom - 1)
        FillControl(window, dc);
    lc::filter::FilterPixelMap map;
    map.version = 1;
    map.bounds.top = 0;
    map.bounds.left = 0;
    // Cuts off the overshoot of an enlarged region, so that the picture and its frame stay inside
    // the control.
    map.bounds.bottom = std::min(state.controlHeight, state.displayHeight);
    map.bounds.right = std::min(state.controlWidth, state.displayWidth);
    map.imageMode = record->imageMode;
    map.rowBytes = state.displayRowBytes;
    map.colBytes = GetPlanes();
    map.planeBytes = 1;
    map.baseAddr = state.image.data();
    // Centres the picture, but never before position 1, which leaves room for the frame. A control
    // height of 200 and a picture of 150 give row 26 and the frame at 25.
    int32_t row = std::max(1, (state.controlHeight - state.displayHeight) / 2 + 1);
    int32_t column = std::max(1, (state.controlWidth - state.displayWidth) / 2 + 1);
    // A host that cannot draw leaves the control as it was; the next paint tries again.
    IgnoreCode(record->displayPixels(&map, &map.bounds, row, column, dc), "redrawn on next paint");
    // The frame: one pixel around the image.
    RECT frame{column - 1, row - 1, column + map.bounds.right + 1, row + map.bounds.bottom + 1};
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    FrameRect(dc, &frame, black);
    DeleteObject(black);
    ReleaseDC(window, dc);
    state.lastDisplayWidth = state.displayWidth;
    state.lastDisplayHeight = state.displayHeight;
}

void DisablePreview(HWND window)
{
    // The flag must be cleared before the message is drawn, because DrawPreviewMessage does
    // nothing while the preview is enabled.
    Preview().enabled = false;
    FreeBuffers();
    DrawPreviewMessage(window);
}

// The cast to int16_t keeps the sign. With the mouse captured the pointer can leave the control to
// the left or top, and 0xFFFB must then read as -5, not 65531.
int32_t PointX(LPARAM lParam) { return static_cast<int16_t>(static_cast<uint32_t>(lParam) & 0xffffu); }
int32_t PointY(LPARAM lParam)
{
    return static_cast<int16_t>((static_cast<uint32_t>(lParam) >> 16) & 0xffffu);
}

// The view follows the hand: moving the mouse right shows what lies to the left. While the
// button is held the view is fetched and shown unfiltered; the release filters it.
void DragPreview(HWND window, UINT message, LPARAM lParam)
{
    PreviewState& state = Preview();
    const int32_t x = PointX(lParam);
    const int32_t y = PointY(lParam);
    if (message == WM_LBUTTONDOWN) {
        // At the largest step the whole image is in view, so there is nothing to drag to.
        if (!state.enabled || (state.step == state.largestStep && state.zoom == 1))
            return;
        SetCapture(window);
        state.dragActive = true;
        state.dragStartX = state.dragLastX = x;
        state.dragStartY = state.dragLastY = y;
        state.dragCentreX = (state.region.left + state.region.right) / 2;
        state.dragCentreY = (state.region.top + state.region.bottom) / 2;
        if (State().handCursor)
            SetCursor(State().handCursor);
        return;
    }
    if (!state.dragActive)
        return;
    if (message == WM_MOUSEMOVE) {
        if (x == state.dragLastX && y == state.dragLastY)
            return;
        state.dragLastX = x;
        state.dragLastY = y;
        // Measured from the start of the drag, not from the last move, so rounding errors do not
        // add up. Dragging 30 pixels to the right moves the centre by -60 image pixels at step 2,
        // or by -10 at zoom 3.
        const int32_t cx = state.dragCentreX + (state.dragStartX - x) * state.step / state.zoom;
        const int32_t cy = state.dragCentreY + (state.dragStartY - y) * state.step / state.zoom;
        const PreviewRect before = state.region;
        state.region = CenterPreviewRect(cx, cy, before.right - before.left,
                                         before.bottom - before.top, state.step);
        // At the image border the region stops changing, and a new fetch would bring the same
        // pixels.
        if (std::memcmp(&before, &state.region, sizeof before) == 0)
            return;
        ComputePreviewSize();
        state.dragging = true;
        state.renderPending = true;
        RenderPreview(GetParent(window));
        return;
    }
    // WM_LBUTTONUP
    state.dragActive = false;
    // Must be cleared before the repaint, because RenderPreview skips the filter while it is set.
    state.dragging = false;
    state.renderPending = true;
    InvalidateRect(window, nullptr, FALSE);
    ReleaseCapture();
}

LRESULT PreviewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    PreviewState& state = Preview();
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        DragPreview(window, message, lParam);
        return 0;
    case WM_PAINT: {
        if (!state.interrupted && !state.painting)
            RenderPreview(GetParent(window));
        // Drawing goes through GetDC, not BeginPaint, so the update region has to be cleared here;
        // otherwise Windows would keep sending WM_PAINT.
        ValidateRect(window, nullptr);
        return 0;
    }
    case WM_SETCURSOR:
        if (state.enabled && State().handCursor) {
            SetCursor(State().handCursor);
            return TRUE;
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void PreviewTimerProc(HWND window, UINT, UINT_PTR, DWORD) { PreviewTimerTick(window); }

void Recentre(HWND dialog, bool magnified)
{
    PreviewState& state = Preview();
    SetZoomLabel(dialog);
    int32_t cx = (state.region.left + state.region.right) / 2;
    int32_t cy = (state.region.top + state.region.bottom) / 2;
    int32_t width;
    int32_t height;
    const FilterRecord* record = GetFilterRecord();
    if (state.step == 1) {
        // The extra pixel makes up for the division: at zoom 3 a control of 200 gets 200 / 3 + 1 =
        // 67 image pixels, or 201 display pixels, and no gap at the edge.
        width = state.controlWidth / state.zoom + 1;
        height = state.controlHeight / state.zoom + 1;
    } else {
        width = std::min(state.controlWidth * state.step, static_cast<int32_t>(record->imageSize.h));
        height = std::min(state.controlHeight * state.step, static_cast<int32_t>(record->imageSize.v));
    }
    state.region = CenterPreviewRect(cx, cy, width, height, state.step);
    ComputePreviewSize();
    state.renderPending = !magnified;
    // Only marks the control for repainting. The render follows with WM_PAINT or, if a run was
    // interrupted, with the next timer tick.
    InvalidateRect(GetDlgItem(dialog, kPreviewItem), nullptr, FALSE);
}

}  // namespace

// ---- seams of the entry ----------------------------------------------------------------------

int32_t ReservePreviewMemory()
{
    PreviewState& state = Preview();
    FilterRecord* record = GetFilterRecord();
    if (!record || !record->displayPixels || !record->advanceState) {
        state.enabled = false;
        return 0;
    }
    // An RGB image needs 3 * 80000 + 100000 = 340000 bytes. A transparency plane raises this to
    // 420000; if that does not fit, half of it is tried before the preview is given up. A tenth of
    // maxSpace is left free.
    int64_t need = static_cast<int64_t>(record->planes) * kBytesPerPlane + kBaseBytes;
    const double limit = 0.9 * record->maxSpace;
    if (LayerPlanesComeIn(*record)) {
        need += static_cast<int64_t>(record->inTransparencyMask + record->inLayerMasks +
                                     record->inInvertedLayerMasks) *
                kBytesPerPlane;
        if (static_cast<double>(record->bufferSpace) + static_cast<double>(need) > limit)
            need /= 2;
    }
    if (static_cast<double>(record->bufferSpace) + static_cast<double>(need) > limit) {
        state.enabled = false;
        state.outOfMemory = true;
    }
    return static_cast<int32_t>(need);
}

int16_t RequestPreviewInput()
{
    PreviewState& state = Preview();
    FilterRecord* record = GetFilterRecord();
    if (!record || !state.enabled || !record->advanceState)
        return 0;
    state.budget = 0;
    const int32_t width = record->filterRect.right - record->filterRect.left;
    // Nine tenths of the free space less ten rows of the filter area. With 10000000 bytes free, a
    // width of 1000 and 3 planes this is 9000000 - 30000 = 8970000. Without free space the budget
    // stays 0 and no input is requested.
    if (record->maxSpace - record->bufferSpace > 0)
        state.budget = static_cast<int32_t>(0.9 * (record->maxSpace - record->bufferSpace)) -
                       10 * width * record->planes;
    if (state.budget <= 0)
        return 0;
    record->inputPadding = -2;
    record->outputPadding = -2;
    record->maskPadding = -2;
    SetPlaneRanges(*record);
    record->outRect = EmptyTopRow(*record);
    if (record->haveMask)
        record->maskRect = record->outRect;
    // The side of the largest square that fits the budget: 8970000 / 3 = 2990000 pixels give 1729.
    // The square is centred on the filter area and cut to the image.
    const int32_t side =
        static_cast<int32_t>(std::sqrt(static_cast<double>(state.budget / InputPlanes(*record))));
    if (side == 0)
        return 0;
    state.step = 1;
    const FilterRect& f = record->filterRect;
    record->inRect = ToFilterRect(
        CenterPreviewRect((f.left + f.right) / 2, (f.top + f.bottom) / 2, side, side, 1));
    return record->advanceState();
}

// ---- the dialog's calls ----------------------------------------------------------------------

bool RegisterPreviewClass(HINSTANCE instance)
{
    WNDCLASSA existing{};
    // Registering the same class name twice fails, so a class left from an earlier dialog counts
    // as success.
    if (GetClassInfoA(instance, kPreviewClassName, &existing))
        return true;
    WNDCLASSA wc{};
    // No background brush is set, so Windows does not erase the control before painting, which
    // would flicker.
    wc.lpfnWndProc = PreviewWndProc;
    wc.hInstance = instance;
    wc.lpszClassName = kPreviewClassName;
    return RegisterClassA(&wc) != 0;
}

void AttachPreview(HWND dialog)
{
    PreviewState& state = Preview();
    state.dialog = dialog;
    // Makes the next RenderPreview measure the control, allocate the buffer and go back to 100%.
    // DetachPreview freed the buffer, so a reopened dialog depends on this.
    state.firstPaint = true;
    state.allowed = true;
    state.interrupted = false;
    state.buttonPressed = false;
    SetTimer(dialog, kTimerId, kPreviewTimerMs, PreviewTimerProc);
    SetZoomLabel(dialog);
}

void DetachPreview(HWND dialog)
{
    KillTimer(dialog, kTimerId);
    FreeBuffers();
    Preview().dialog = 0;
}

void ZoomPreviewIn(HWND dialog)
{
    PreviewState& state = Preview();
    if (!state.enabled)
        return;
    // Steps back towards 100% first and enlarges after that: from step 3 the scale goes 33%, 50%,
    // 100%, 200%.
    if (state.step == 1) {
        if (state.zoom >= kPreviewMaxZoom)
            return;
        ++state.zoom;
        if (state.zoom == kPreviewMaxZoom) {
            EnableWindow(GetDlgItem(dialog, kPreviewZoomInItem), FALSE);
            // A disabled button that keeps the focus would swallow the keyboard, so the focus
            // moves to the opposite button.
            SetFocus(GetDlgItem(dialog, kPreviewZoomOutItem));
        }
    } else {
        --state.step;
    }
    EnableWindow(GetDlgItem(dialog, kPreviewZoomOutItem), TRUE);
    Recentre(dialog, false);
}

void ZoomPreviewOut(HWND dialog)
{
    PreviewState& state = Preview();
    if (!state.enabled)
        return;
    if (state.zoom == 1) {
        if (state.step >= state.largestStep)
            return;
        ++state.step;
        if (state.step == state.largestStep) {
            EnableWindow(GetDlgItem(dialog, kPreviewZoomOutItem), FALSE);
            SetFocus(GetDlgItem(dialog, kPreviewZoomInItem));
        }
    } else {
        --state.zoom;
    }
    EnableWindow(GetDlgItem(dialog, kPreviewZoomInItem), TRUE);
    Recentre(dialog, false);
}

void RefreshPreview(HWND dialog)
{
    Preview().renderPending = true;
    // Lets the coming WM_PAINT render at once instead of waiting for the timer.
    Preview().interrupted = false;
    InvalidateRect(GetDlgItem(dialog, kPreviewItem), nullptr, FALSE);
}

void SetPreviewButtonPressed(bool pressed) { Preview().buttonPressed = pressed; }

void PreviewTimerTick(HWND dialog)
{
    PreviewState& state = Preview();
    // Waits while a preview button is held down. The interrupted flag is cleared before rendering,
    // as the new run may be interrupted in turn and set it again.
    if (state.renderPending && state.interrupted && !state.buttonPressed) {
        state.interrupted = false;
        RenderPreview(dialog);
        State().previewProgressLine = false;
    }
}

void RenderPreview(HWND dialog)
{
    PreviewState& state = Preview();
    HWND window = GetDlgItem(dialog, kPreviewItem);
    if (state.painting)
        return;
    if (!state.enabled || !state.allowed) {
        FreeBuffers();
        DrawPreviewMessage(window);
        return;
    }
    FilterRecord* record = GetFilterRecord();
    state.painting = true;
    if (state.firstPaint) {
        state.firstPaint = false;
        state.renderPending = true;
        state.zoom = 1;
        state.step = 1;
        RECT client{};
        GetClientRect(window, &client);
        // Two pixels are kept for the frame. The floor of 1 protects the divisions by the control
        // size below.
        state.controlWidth = std::max(1, static_cast<int32_t>(client.right - client.left) - 2);
        state.controlHeight = std::max(1, static_cast<int32_t>(client.bottom - client.top) - 2);
        // The spare columns and rows take up the overshoot of enlarged regions; the copy loops
        // clip at the end of the buffer.
        state.displayRowBytes = GetPlanes() * (state.controlWidth + 16);
        state.image.assign(static_cast<size_t>(state.controlHeight + 16) * state.displayRowBytes, 0);
        // The smallest whole step at which the image is sure to fit. For 3000 by 2000 in a control
        // of 200 by 200 it is max(10, 15) + 1 = 16, since 16 * 200 = 3200 covers 3000.
        state.largestStep = std::max(record->imageSize.v / state.controlHeight,
                                     record->imageSize.h / state.controlWidth) + 1;
        EnableWindow(GetDlgItem(dialog, kPreviewZoomOutItem), state.largestStep > 1);
        const FilterRect& f = record->filterRect;
        state.region = CenterPreviewRect((f.left + f.right) / 2, (f.top + f.bottom) / 2,
                                         state.controlWidth, state.controlHeight, 1);
        ComputePreviewSize();
        SetZoomLabel(dialog);
    }
    if (state.renderPending) {
        int fetched = FetchPreviewSource();
        if (fetched == 0) {
            state.painting = false;
            DisablePreview(window);
            return;
        }
        if (fetched < 0) {
            state.painting = false;
            return;
        }
        PreviewRect visible = VisibleRegion();
        // Shows the unfiltered pixels first, so the user sees the new view while the filter is
        // still working. The filtered result is drawn over it at the end.
        if (!state.dragging)
            DisplayPreviewPixels(window);
        if (!state.dragging && !IsEmpty(visible)) {
            int ran = RunFilterOnPreview(visible);
            if (ran == 0) {
                state.painting = false;
                DisablePreview(window);
                return;
            }
            // Leaves renderPending set, so the view is rendered again later; the unfiltered
            // picture stays on screen until then.
            if (ran < 0) {
                state.painting = false;
                return;
            }
        }
        state.renderPending = false;
        state.renderedZoom = state.zoom;
        state.renderedStep = state.step;
    }
    // Without pending work this is all a repaint costs: the finished pixels are drawn again
    // without calling the filter.
    DisplayPreviewPixels(window);
    state.interrupted = false;
    state.painting = false;
}

// ---- state -------------------------------------------------------------------------------------

bool IsPreviewEnabled() { return Preview().enabled; }
int32_t GetPreviewZoom() { return Preview().zoom; }
int32_t GetPreviewStep() { return Preview().step; }
int32_t GetPreviewLargestStep() { return Preview().largestStep; }
PreviewRect GetPreviewRegion() { return Preview().region; }
bool IsPreviewRenderPending() { return Preview().renderPending; }
bool IsPreviewInterrupted() { return Preview().interrupted; }
int32_t GetPreviewBudget() { return Preview().budget; }

void FormatPreviewZoom(int32_t zoom, int32_t step, char* text, int bytes)
{
    // Whole percent, rounded down: step 3 shows 33%, zoom 2 shows 200%.
    std::snprintf(text, static_cast<size_t>(bytes), "%d%%", zoom * 100 / std::max(1, step));
}

PreviewRect CenterPreviewRect(int32_t cx, int32_t cy, int32_t width, int32_t height,
                              int32_t step)
{
    const FilterRecord* record = GetFilterRecord();
    // Without a record the image counts as 0 by 0 and the result is empty.
    const int32_t rows = record ? record->imageSize.v : 0;
    const int32_t columns = record ? record->imageSize.h : 0;
    PreviewRect r;
    r.top = std::max(0, cy - height / 2);
    r.left = std::max(0, cx - width / 2);
    r.bottom = std::min(cy + height / 2, rows);
    r.right = std::min(cx + width / 2, columns);
    // Where the image border cut the rectangle, it is extended on the other side to keep its size.
    // For a width of 200 in 1000 columns, centre 50 gives 0 to 200 and centre 980 gives 800 to
    // 1000. It stays smaller only if the image is. An odd size also gets back the pixel lost in
    // halving.
    if (r.bottom - r.top < height) {
        if (r.bottom < rows)
            r.bottom = std::min(rows, r.top + height);
        else if (r.top > 0)
            r.top = std::max(0, r.bottom - height);
    }
    if (r.right - r.left < width) {
        if (r.right < columns)
            r.right = std::min(columns, r.left + width);
        else if (r.left > 0)
            r.left = std::max(0, r.right - width);
    }
    step = std::max(1, step);
    // Done last, since the extension above could break the multiple again. The top left corner
    // stays put: a width of 200 at step 3 becomes 198.
    r.right = r.left + (r.right - r.left) / step * step;
    r.bottom = r.top + (r.bottom - r.top) / step * step;
    return r;
}

void ResetPreviewForTesting()
{
    Preview() = PreviewState{};
}

}  // namespace lc::shell
