// View sizes of the layout view: the view kinds and their reductions, the fits, the zoom
// commands, and the geometry that follows a change of size (view rectangle, its centre, the
// scroll limits, the handle margins) and keeps the view centred on a page point.
//
//   SetViewSize(kViewFitSpread, 0, 0);      // the spread fitted into the window, centred
//   ApplyViewCommand(kCmdViewActual, 0);    // actual size around the selection's centre
//
// The view words live in the current page record (store/PageRecords.h): byte 4 the kind, 6
// the custom reduction, 8/10 the view centre in page units, 12/14 the same centre as a device
// offset from the page origin (the scroll position). RecalcViewGeometry keeps the view
// rectangle and the scroll limits in the current state (DocumentState::viewGeometry), where the
// rest of the view reads them. What belongs to other parts of the program (the selection, the
// frame's child order, the palettes, script recording) is handed in through SetViewWindowHooks.
#pragma once

#include "foundation/Geometry.h"

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"

#include <cstddef>
#include <cstdint>

// View kinds; the reduction is in 1/256 of actual size (larger is smaller on screen).
inline constexpr std::int16_t kView400 = 0;
inline constexpr std::int16_t kView200 = 1;
inline constexpr std::int16_t kViewActual = 2;
inline constexpr std::int16_t kView75 = 3;
inline constexpr std::int16_t kView50 = 4;
inline constexpr std::int16_t kView25 = 5;
inline constexpr std::int16_t kViewFitPasteboard = 6;
inline constexpr std::int16_t kViewFitSpread = 7;
inline constexpr std::int16_t kViewCustom = 8;
inline constexpr std::int16_t kViewCustomKeepOrigin = 9;   // as 8, without recentring

// The zoom commands of the View menu.
inline constexpr std::uint16_t kCmdViewActualSize = 2310;
inline constexpr std::uint16_t kCmdViewFitWindow = 2311;
inline constexpr std::uint16_t kCmdViewPasteboard = 2312;
inline constexpr std::uint16_t kCmdView25 = 16129;
inline constexpr std::uint16_t kCmdView50 = 16130;
inline constexpr std::uint16_t kCmdView75 = 16131;
inline constexpr std::uint16_t kCmdViewActual = 16132;
inline constexpr std::uint16_t kCmdView200 = 16133;
inline constexpr std::uint16_t kCmdView400 = 16134;

// Flags of a view command, in the layout-view event record's layout: the option bit (Shift)
// picks the alternative kind of 2311 and 16133; 0x80 applies the kind to every page.
inline constexpr std::uint16_t kViewCmdOption = 0x0020;
inline constexpr std::uint16_t kViewCmdAllPages = 0x0080;

// The page-record offsets of the view words are store/PageRecords.h's kPageView*At.

// Tool states the view-size code reads: no publication open, the text tool's caret before a
// story exists (4; the view centres on the insertion point in it), and the zoom tool's states
// (24/25 while it zooms, back to 20/21 after).
inline constexpr std::int16_t kToolStateNoPub = 1;
inline constexpr std::int16_t kToolStateCaretBeforeStory = 4;

// The publication window's parts as they are now: its client rectangle, the rulers' width and
// height (0 when hidden) and the scroll bars' width and height (0 when hidden).
struct ViewWindowParts {
    RECT client{};
    std::int16_t rulerWidth = 0;
    std::int16_t rulerHeight = 0;
    std::int16_t scrollBarWidth = 0;
    std::int16_t scrollBarHeight = 0;
};

// What the view-size code needs of the selection, the tools and the frame. Every entry may be
// null: no selection, nothing else done. The display's pixels per inch are the display
// information context's (LOGPIXELSX, LOGPIXELSY; 96 when it answers none); the publication
// window's parts are GetPubViewWindowParts's, its scroll bars set by SetPubScrollBars and its
// rulers invalidated by InvalRulers.
struct ViewWindowHooks {
    // The union of the redraw bounds of the selected objects (false: none selected), the
    // rectangle of the text selection (false: none) and the insertion point with the caret's
    // orientation bit (false: no caret); the shell fills them from the tools and the text
    // editing.
    bool (*selectedObjectsBounds)(ShortRect* out) = nullptr;
    bool (*textSelectionRect)(ShortRect* out) = nullptr;
    bool (*insertionPoint)(ShortPoint* out, bool* vertical) = nullptr;
};
void SetViewWindowHooks(const ViewWindowHooks& hooks);

// The geometry RecalcViewGeometry computes (device units of the publication window).
struct ViewGeometry {
    RECT viewRect{};          // the client rectangle less the rulers and scroll bars
    ShortPoint center{0, 0};  // where the view centre stands
    // The range of the centre's device offset from the page origin.
    std::int32_t scrollMinX = 0, scrollMaxX = 0, scrollMinY = 0, scrollMaxY = 0;
    // Half a handle in page units, plus 1.
    std::int16_t handleMarginX = 0, handleMarginY = 0;
};
[[nodiscard]] const ViewGeometry& CurrentViewGeometry();

// The smallest reduction (the largest magnification) a custom size may take. The tools
// recompute it (computeMaxViewScale) when it is 31 or less.
void SetMinViewReduction(std::int16_t reduction);
// The display's pixels per inch (the display information context's; 96 when it answers none).
void DisplayDpi(std::int16_t* x, std::int16_t* y);
[[nodiscard]] std::int16_t MinViewReduction();

// The reduction of a view kind: the table for 0-5, the fits for 6 and 7, the custom value
// for 8 and 9 (never below the minimum reduction), 256 for any other kind.
[[nodiscard]] std::int16_t GetViewScale(std::int16_t kind, std::int16_t percent);
// The fixed kind (0-5) a zoom step from kind `kind` at `percent` counts from, so that one step
// in `direction` (1 in, 2 out) lands on the next fixed kind: a fixed kind is its own; a fit or
// custom view whose scale equals a fixed kind's takes that kind; otherwise zooming out takes
// the nearest more magnified fixed kind and zooming in the nearest less magnified one (6, the
// kind after 25 %, for a scale reduced beyond 25 %). A scale at or beyond the largest
// magnification answers 8 when zooming out: there is no fixed kind to count from.
[[nodiscard]] std::int16_t NearestViewKind(std::int16_t kind, std::int16_t percent,
                                           std::int16_t direction);
// The fit of a page-unit extent into the window's inset client area: at most 200 % (128);
// 32767 when the client area is empty.
[[nodiscard]] std::int16_t FitViewScale(std::int32_t extentX, std::int32_t extentY);
// The reduction at which a page-unit rectangle fills that area, down to the smallest
// reduction a custom size may take (the zoom to a dragged rectangle).
[[nodiscard]] std::int16_t ViewScaleForRect(const ShortRect& rect);
// The rectangles the fits take: the publication's pasteboard, and its spread (the second page,
// mirrored about x = 0 with facing pages).
[[nodiscard]] ShortRect PasteboardRect();
[[nodiscard]] ShortRect SpreadRect();

// Sets the view transform for the display against 1440 units per inch at the kind's
// reduction; unless the kind is 9, scrolls to the view centre.
void ApplyViewScale(std::int16_t kind, std::int16_t percent);
// Moves the view origin so that the page record's device offset stands at the view centre.
void ScrollToViewCenter();
void RecalcViewGeometry();
// Nothing with no publication open. Stores kind and percent in the current page, applies the
// scale and keeps the view centred (on the spread for kind 7 unless keepCenter); scroll bars,
// page view and rulers redrawn, the text selection located again.
void SetViewSize(std::int16_t kind, std::int16_t percent, std::int16_t keepCenter);
// The kind a view command selects (-1: not a view command).
[[nodiscard]] std::int16_t ViewKindOfCommand(std::uint16_t commandId, std::uint16_t flags);
// A zoom command: kErrRefused for an id that is not one; kNoErr otherwise (also when no
// publication is open: nothing changes then). With kViewCmdAllPages every page record takes
// the kind.
[[nodiscard]] lc::ErrCode ApplyViewCommand(std::uint16_t commandId, std::uint16_t flags);
// The zoom toggle at a clicked device point: actual size <-> fit the spread, or with the
// option bit 200 % <-> actual size, centred on the point.
void ToggleViewSize(ShortPoint devicePoint, std::uint16_t flags);
// The view centre on the selection (objects, then text, then the caret, else the spread).
void UpdateSelectionCenter();
void SetViewCenterFromRect(const ShortRect& rect);
// The view scrolled so that the page point (x, y) stands at the view centre, without
// drawing: the point becomes the page's stored centre.
void CenterViewOnPagePoint(std::int16_t x, std::int16_t y);
// Puts the publication window first in the frame when another child is active; palettes
// refreshed.
void BringPubWindowToFront();
