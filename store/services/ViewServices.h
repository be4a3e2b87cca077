// The service table of view/: page display and the publication window. How a table is registered
// and asked for is the convention of store/Services.h.
#pragma once

#include "platform/store/Store.h"
#include "store/services/ServiceRegistry.h"

#include <cstdint>

struct DEFAULTSREC;
struct SEGMENT;
struct ShortPoint;
struct ShortRect;

// The drawing-procedure table of an output: one procedure per slot, each drawing one object
// (its page-space area given) and answering 0 when it drew it. The drawing pipeline sends each
// object kind to its slot; slot kSegDrawFallback draws the placeholder of an object whose own
// procedure failed. A null slot draws nothing and answers 0xFFFF.
using SegDrawProc = std::uint16_t (*)(SEGMENT* seg, const ShortRect* area);
inline constexpr int kSegDrawSlots = 18;
inline constexpr int kSegDrawFallback = 15;
struct SegDrawProcTable {
    SegDrawProc slot[kSegDrawSlots];
};
// The outline of a page object for output, one point at a time (page units x 4096, the
// object's transform applied): kSegPathStart opens a contour at the point, kSegPathPoint draws
// a straight line to it, a flag of 0 is a curve control point (two come before the point that
// ends a cubic curve); kSegPathEnd (with kSegPathClosed when the contour is closed) ends the
// contour, and kSegPathDone ends the outline. A nonzero answer stops the walk and is answered.
using SegPathPointProc = lc::ErrCode (*)(void* context, std::int32_t x, std::int32_t y,
                                         std::uint16_t flags);
inline constexpr std::uint16_t kSegPathPoint = 0x01;
inline constexpr std::uint16_t kSegPathStart = 0x02;
inline constexpr std::uint16_t kSegPathEnd = 0x04;
inline constexpr std::uint16_t kSegPathClosed = 0x08;
inline constexpr std::uint16_t kSegPathDone = 0x10;
// Output kinds of the tables.
inline constexpr std::int16_t kSegDrawScreen = 1;
inline constexpr std::int16_t kSegDrawPostScript = 3;

struct ViewServices {
    // The front view's horizontal half-scale word (half of its first scale word).
    std::int16_t (*viewHalfScale)();
    // Drawing of frames on the current drawing device (the screen, a feedback bitmap or the
    // print job), in page coordinates. Whether the device prints (empty frames and frame edges
    // are then not drawn).
    bool (*isPrinting)();
    // Draws one page object as the drawing pipeline draws it.
    void (*drawSegment)(const SEGMENT* seg);
    // A thin line from `from` to `to` (the diagonals of an empty frame).
    void (*drawLine)(ShortPoint from, ShortPoint to);
    // Clips later drawing to `rect` until the matching popClip.
    void (*pushClipRect)(const ShortRect* rect);
    void (*popClip)();
    // The thread marks of a frame in pattern 1 or 2.
    void (*drawThreadMarks)(const SEGMENT* frame, std::int16_t pattern);
    // Drawing of a dragged frame's content goes to an off-screen bitmap of `rect`, shown when
    // it ends.
    void (*beginOffscreen)(const ShortRect* rect);
    void (*endOffscreen)();
    // Page switching: the view kind and percent of the page being entered (flag 0; kind 7 the
    // view that fits the window), the page icon bar showing page `number` (0x7FF0 / 0x7FF1 the
    // left / right master), the publication window's drawing context kept around a stretch of
    // work, and the window painted now.
    void (*setViewSize)(std::int16_t kind, std::int16_t percent, std::int16_t flag);
    void (*refreshPageIconBar)(std::int16_t number);
    void (*pushWindowDC)();
    void (*popWindowDC)();
    void (*updatePubWindow)();
    // Making a publication current and releasing it: the display opened as its target device
    // and its target device closed, the page icon bar and horizontal scroll bar placed, the
    // view size of the current page applied again around the selection's centre, and the
    // paint suppression (1: the publication window does not paint) set.
    void (*openDisplayDevice)();
    void (*closeTargetDevice)();
    void (*placePageIconBar)(std::int16_t flag);
    void (*updateSelectionCenter)();
    void (*setPaintSuppressed)(std::int32_t on);
    // Lays the pages first..last (or the masters 0x7FF0-0x7FF1) out again after their sides
    // changed from the old double-sided and facing bits to the new ones.
    lc::ErrCode (*relayoutPageRange)(std::int16_t first, std::int16_t last,
                                     std::int16_t parityChanged, std::int16_t oldDoubleSided,
                                     std::int16_t oldFacing, std::int16_t newDoubleSided,
                                     std::int16_t newFacing, std::int16_t flag);
    // The two view words (page record bytes 12 and 14) a newly inserted page starts with.
    void (*newPageViewWords)(std::int16_t* word12, std::int16_t* word14);
    // Whether the front window is a publication's layout view.
    bool (*isLayoutViewFront)();
    // The view tools reset and the two view options of the publication state applied: the
    // rulers shown (nonzero) or hidden, and the second view option on or off.
    void (*applyViewOptions)(std::int16_t rulers, std::int16_t secondOption);
    // The rulers measure in these units (DEFAULTSREC's horizontal and vertical unit words).
    void (*setRulerUnits)(std::uint16_t horizontal, std::uint16_t vertical);
    // The shared information contexts of devices (view/DeviceContexts.h): the one of the
    // device, driver and port (each NUL-terminated, may be null) with one more use, 0 when it
    // cannot be made; one use given back.
    HDC (*getDeviceIC)(const char* device, const char* driver, const char* port);
    void (*releaseDeviceIC)(HDC ic);
    // The front view's zoom word (256 = 100 %) and its vertical scale numY / denY (device
    // units per page unit) that the display fonts are sized by.
    void (*getViewScale)(std::int16_t* zoom, std::int16_t* numY, std::int16_t* denY);
    // The front view scrolled so that the page point (x, y), in twips of the current page,
    // stands at its centre (without drawing).
    void (*centerViewOnPagePoint)(std::int16_t x, std::int16_t y);
    // The page display's own procedure for a slot of the drawing-procedure table of an output
    // kind (kSegDrawScreen, kSegDrawPostScript, other), or null when the display has none.
    SegDrawProc (*segDrawProc)(std::int16_t slot, std::int16_t outputKind);
    // Text block drawing (compose/TextBlockDraw.h):
    // - checkRedrawInterrupt: 1 when the redraw in progress should stop for user input
    //   waiting in the queue, 0 to go on.
    // - invalidateDeviceRect: the device rectangle of the publication window is painted again
    //   later (no erase); nothing without a window.
    // - pageToDevicePoint / deviceToPagePoint: a point through the current view transform;
    //   pageToDeviceLengthY, deviceToPageLengthX / Y: lengths (no origin).
    // What a text block puts on its output goes through the drawing device its caller hands
    // (compose/TextDrawCallbacks.h), not through this table.
    std::int16_t (*checkRedrawInterrupt)();
    void (*invalidateDeviceRect)(const ShortRect* deviceRect);
    void (*pageToDevicePoint)(const ShortPoint* page, ShortPoint* device);
    void (*deviceToPagePoint)(const ShortPoint* device, ShortPoint* page);
    std::int32_t (*pageToDeviceLengthY)(std::int32_t length);
    std::int32_t (*deviceToPageLengthX)(std::int32_t length);
    std::int32_t (*deviceToPageLengthY)(std::int32_t length);
    // The outline of a box, ellipse or polygon through `proc` (above); kErrRefused for another
    // kind; the graphics engine's code.
    lc::ErrCode (*enumSegmentPath)(const SEGMENT* seg, SegPathPointProc proc, void* context);
};

[[nodiscard]] lc::ErrCode RegisterServices(const ViewServices& table);
[[nodiscard]] lc::ErrCode GetServices(const ViewServices** table);
