// The rulers along the top and left edges of the publication window, the zero-point box where
// they meet, and the rounding and snapping of mouse positions to ruler ticks and guides.
//
//   RegisterRulerClass();                             // once, at start-up
//   CreateRulerWindows(pubWindow, 0);                 // the three windows, hidden until placed
//   SetRulerUnits(pub.settings.horizontalUnit, pub.settings.verticalUnit);
//   ...
//   ShortPoint p{x, y};
//   std::uint16_t snapped = SnapPointMode(&p, kSnapModeAll);   // kSnapX / kSnapY
//
// The three windows share the class kRulerClassName and RulerWndProc; their handles are the
// current publication's PubWindowParts (hRuler, vRuler, zeroBox). The units, tick tables,
// zero point and marker positions are per publication (RulerState, kept in DocumentState); the
// two marker brushes are program-wide.
//
// Page units are twips. Every unit row divides a labelled interval into ticks of several
// levels; the level drawn is the finest whose ticks stay at least 2 pixels apart.
#pragma once

#include "store/LayoutEvent.h"

#include "foundation/Geometry.h"
#include "platform/base/PlatformTypes.h"
#include "store/PageRecords.h"

#include <cstddef>
#include <cstdint>

inline constexpr const char* kRulerClassName = "OrrinRulerClass";

// ---- unit table ----
inline constexpr int kRulerUnitRows = 7;
inline constexpr int kRulerLevels = 10;
inline constexpr int kRulerHeightSlots = 100;
inline constexpr std::uint16_t kRulerCustomUnit = 6;
inline constexpr std::int32_t kDefaultCustomRulerStep = 240;

struct RulerUnitRow {
    std::int16_t labelStep;       // added to the label from one labelled tick to the next
    std::int32_t unitLength;      // page units of one label step, times the divisor
    std::int16_t divisor;
    std::int16_t subdivisions[kRulerLevels];   // ticks per labelled interval at each level
    std::int16_t tickLengths[kRulerLevels];    // sixteenths of the ruler thickness
};
// The row of a measurement unit index (an index past the table takes row 1, inches). Row 6 is
// the custom vertical unit: its length is the publication's custom vertical ruler step.
[[nodiscard]] const RulerUnitRow& RulerUnit(std::uint16_t index);

// ---- per-publication ruler state ----
struct RulerAxis {
    std::int16_t labelStep = 1;
    std::int32_t unitLength = 1440;
    std::int16_t divisor = 1;
    std::int16_t ticks = 1;       // N: ticks per labelled interval at the chosen level
    std::int16_t level = 0;       // the chosen level
    std::int16_t subdivisions[kRulerLevels]{};   // copied from the row
    std::uint8_t heights[kRulerHeightSlots]{};   // tick height (pixels) at each index < N
};

struct RulerState {
    RulerAxis h;
    RulerAxis v;
    std::int32_t hStepLength = 1440;   // label step x unit length of the horizontal axis
    std::int32_t hTicksDivisor = 1;    // N x divisor of the horizontal axis
    std::uint16_t hUnit = 1;
    std::uint16_t vUnit = 1;
    std::int32_t zeroX = 0;            // page units
    std::int32_t zeroY = 0;
    std::int16_t zeroPlaced = 0;       // nonzero once the zero point has been placed
    // The last drawn markers: the mouse position (publication-window device coordinates;
    // markerShown 0: none) and the object extent (extentShown 0: none).
    std::int16_t markerShown = 0;
    std::int16_t markerX = 0;
    std::int16_t markerY = 0;
    std::int16_t extentShown = 0;
    ShortRect extent{};
};

// The state is kept whole in DocumentState::rulerState.
static_assert(sizeof(RulerState) <= sizeof(DocumentState::rulerState));

// A state never set (a new or just opened publication) has inch units.
[[nodiscard]] RulerState GetRulerState();
void PutRulerState(const RulerState& state);

// ---- units and tick levels ----
// The level drawn for an axis: the last of the levels 0..9 (subdivisions 1..100, tick length
// nonzero) whose tick spacing is at least `minSpacing` page units; 0 when none is.
[[nodiscard]] std::int16_t ChooseTickLevel(const RulerUnitRow& row, std::int32_t unitLength,
                                           std::int32_t minSpacing);
// The height table of an axis at its chosen level for a ruler `thickness` pixels thick.
void FillTickHeights(const RulerUnitRow& row, std::int16_t thickness, RulerAxis* axis);
// The units of both axes (rows; out-of-range indexes take inches), their tick levels at the
// current view scale and the height tables, into the current publication's state. The entry
// the store calls when the units change.
void SetRulerUnits(std::uint16_t horizontal, std::uint16_t vertical);

// Ruler thickness (horizontal ruler height) and width (vertical ruler width), pixels: the
// publication window's metrics (WindowChildren.h).
[[nodiscard]] std::int16_t RulerThickness();
[[nodiscard]] std::int16_t RulerWidth();
// The font ruler labels are written in (0: a small sans face made here on first use); it stays
// the caller's.
void SetRulerFont(HFONT font);

// ---- windows ----
// What the ruler windows hand on to the tools and the control palette above them (the
// program's tool wiring fills these); unset hooks do nothing. The control palette's origin
// follows a zero point that moved through the palettes' table (refreshControlPalette).
struct RulerHooks {
    // A press in a ruler drags out a guide (kind 21 horizontal ruler, 20 vertical ruler).
    void (*dragGuide)(const LayoutEvent& event) = nullptr;
    // The control palette's position display, at a point of the publication window.
    void (*showPosition)(ShortPoint point) = nullptr;
};
void SetRulerHooks(const RulerHooks& hooks);
// Registers kRulerClassName; 1, or 0 when the class cannot be registered.
std::int16_t RegisterRulerClass();
// Creates the horizontal ruler, the vertical ruler and the zero-point box as hidden children
// of `parent` (the sizes are set by the layout) into the current publication's window parts,
// and the marker brushes. 1, or 0 when a window cannot be made (the ones made are destroyed).
std::int16_t CreateRulerWindows(HWND parent);
LRESULT RulerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Paints a ruler or the zero-point box.
void PaintRuler(HWND window);
// The ticks and labels of the axis into `dc`: the ruler is `length` pixels long and starts
// `offset` device pixels into the publication window.
void DrawHRulerTicks(HDC dc, std::int16_t length, std::int16_t offset);
void DrawVRulerTicks(HDC dc, std::int16_t length, std::int16_t offset);
// Shows (option 0x0008 set) or hides the rulers; showing needs the three windows and brushes.
// Then the view geometry follows, the units are set again and the scroll bars, and the view is
// invalidated when its scroll position had to move into the new limits.
void ShowRulers(bool show);
// Invalidates the three windows when rulers are shown and all three exist.
void InvalRulers();

// ---- markers ----
void InitRulerBrushes();
// Deletes the brushes (the last publication closing).
void FreeRulerBrushes();
// Moves the mouse markers to `point` (publication-window device coordinates).
void MoveRulerMarkers(ShortPoint point);
// Moves the extent markers to `extent` (device coordinates), or removes them (null).
void XorRulerMarkers(const ShortRect* extent);
// Removes every marker drawn (before a paint) and draws them again (after it).
void HideRulerMarkers();
void ShowRulerMarkers();

// ---- zero point ----
// What a press in a ruler window means: 1557 the horizontal ruler, 1556 the vertical one, 0
// (guides hidden, or the zero-point box: then the zero point is dragged when not locked).
inline constexpr std::int16_t kRulerKindH = 1557;
inline constexpr std::int16_t kRulerKindV = 1556;
std::int16_t RulerKindAt(HWND window);
void InvertZeroBox();
// The poll of the zero-point drag: the buttons held (0: released) and the pointer in client
// coordinates of `window`. Null: GetDragStateNoDispatch (MouseTracking.h).
using RulerDragPoll = std::uint16_t (*)(HWND window, ShortPoint* point);
void SetRulerDragPoll(RulerDragPoll poll);
void TrackZeroPointDrag();
// The zero point to the page corner (right edge for right-to-left page order), unless locked.
void ResetZeroPoint();
// The zero point of a publication goes to the page corner the first time its rulers paint
// (its first spread is on show by then), unless it has been placed before.
void PlaceZeroPoint();
// What the zero point is reset to.
[[nodiscard]] ShortPoint ZeroPointHome();

// ---- snapping ----
// The device coordinate as a page coordinate rounded to the ruler.
[[nodiscard]] std::int32_t SnapToRulerX(std::int16_t x);
[[nodiscard]] std::int32_t SnapToRulerY(std::int16_t y);
void DevicePointToRulerPage(const ShortPoint* in, ShortPoint* out);
// The device coordinate moved to a whole minor tick (*offset: its page distance from the zero).
std::int16_t SnapToMinorTick(std::int16_t device, std::int32_t* offset, bool vertical);

// Snap modes (bits): guides and rulers on each axis; 15 all of them.
inline constexpr std::int16_t kSnapModeAll = 15;
// The snap distance in pixels (a preference; default 4).
void SetSnapDistance(std::int16_t pixels);
// Snaps a page point as the view options ask; answers kSnapX / kSnapY (MouseTracking.h) for
// the axes moved to a guide or tick.
std::uint16_t SnapPagePoint(const ShortPoint* in, ShortPoint* out, std::int16_t mode);
std::uint16_t SnapDevicePoint(const ShortPoint* in, ShortPoint* out, std::int16_t mode);
// In place, device coordinates: the snap hook of the drag loops (DragSnapHooks).
std::uint16_t SnapPointMode(ShortPoint* point, std::int16_t mode);

// View options of the publication state that the rulers read.
inline constexpr std::uint16_t kViewOptionZeroLocked = 0x0010;
inline constexpr std::uint16_t kViewOptionGuidesShown = 0x0100;
inline constexpr std::uint16_t kPageSideRightToLeft = 0x0002;
