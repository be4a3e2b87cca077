// The control palette's object modes, between the palette and the tools: the snapshot of the
// selection a rebuild takes, and the typed values written back through the tool layer (a move,
// a change of size at the proxy's reference point, a rotation, a skew, a flip). Each change
// is one entry of the undo and sends the tool layer's plug-in events: 77 and 78 around a
// change of size, 83 and 84 around a rotation, skew or flip; a pure move sends none.
//
//   CpSnapshot snap;
//   GetControlPaletteSnapshot(&snap);
//   if (lc::ErrCode err = ApplyCpWidth(snap, proxyPoint, 2880, toolState)) ... alert ...
#pragma once

#include "foundation/ItemTransform.h"
#include "platform/base/ErrCode.h"
#include "store/Segment.h"

#include <cstdint>

// Plug-in events sent around an applied change.
inline constexpr std::int32_t kCpEventResizeBegin = 77;
inline constexpr std::int32_t kCpEventResizeEnd = 78;
inline constexpr std::int32_t kCpEventTransformBegin = 83;
inline constexpr std::int32_t kCpEventTransformEnd = 84;

struct CpSnapshot {
    // The selection summary (the mode choice's input).
    std::int32_t count = 0;        // selected objects, a group once with its members
    bool anyUnlocked = false;
    std::uint16_t kindWord = 0;    // the one object's kind byte and flags above
    std::int32_t groupKey = -1;
    // The one object (count 1): its record, its transform and the union of the selection.
    SEGMENT record{};
    SEGXFORM xform{};
    ShortRect bounds{};
};

// Whether a change applies to the selection as one object: several objects (their bounds,
// shown untransformed) or one group (its members). Such a change is one undo, a return to
// the selection as it was (a selection checkpoint).
[[nodiscard]] bool IsCpWholeSelection(const CpSnapshot& snap);
// `bounds` made dw wider and dh higher with proxy point `point` kept in place.
[[nodiscard]] ShortRect CpResizedRect(const ShortRect& bounds, int point, std::int32_t dw,
                                      std::int32_t dh);

// The selection of the current page; false when no page is open.
bool GetControlPaletteSnapshot(CpSnapshot* out);

// A point index 0-8 of the proxy as a reference-point code of the tools (0 for another).
[[nodiscard]] std::int16_t ProxyToRefPoint(int point);
// The position of proxy point `point` on `bounds`.
[[nodiscard]] ShortPoint CpRefPointPosition(const ShortRect& bounds, int point);
// The nearest integer; an exact half goes toward zero (2.5 -> 2, -2.5 -> -2).
[[nodiscard]] std::int32_t RoundToNearest(double value);

// A move of the selection by (dx, dy): kCpErrPasteboard (301) when it would leave the
// pasteboard less its margins, nothing changed.
[[nodiscard]] lc::ErrCode ApplyCpMove(const CpSnapshot& snap, std::int32_t dx, std::int32_t dy,
                                      std::int16_t toolState);
// The offset word of the one in-line graphic (mode 5) set to `offset`, the object moved down
// by the change: kCpErrOffsetRange (300) for an offset outside 0..its height (a line's
// height from its end points), nothing changed.
[[nodiscard]] lc::ErrCode ApplyCpOffset(const CpSnapshot& snap, std::int32_t offset,
                                        std::int16_t toolState);
// A change of width and height by (dw, dh) that keeps proxy point `point` where it is; with
// `proportional` the other side follows in proportion, with `printerFit` an image keeps whole
// printer dots (the palette's toggles 11 and 12). With a constraint, no change of size (0, 0)
// fits the object to it; nothing is written when the size stays.
// With `crop` a graphic's frame is cropped instead (field 10's second button). A group is
// resized with its members scaled in proportion (no constraint, no crop).
[[nodiscard]] lc::ErrCode ApplyCpResize(const CpSnapshot& snap, int point, std::int32_t dw,
                                        std::int32_t dh, std::int16_t toolState,
                                        bool proportional = false, bool printerFit = false,
                                        bool crop = false);
// The rotation or the skew (thousandths of a degree) set about proxy point `point`; for the
// whole selection (IsCpWholeSelection) the change from the one shown turns all of it.
[[nodiscard]] lc::ErrCode ApplyCpRotation(const CpSnapshot& snap, int point,
                                          std::int32_t rotation, std::int16_t toolState);
[[nodiscard]] lc::ErrCode ApplyCpSkew(const CpSnapshot& snap, int point, std::int32_t skew,
                                      std::int16_t toolState);
// A left-right (1) or top-bottom (2) mirror about proxy point `point`.
[[nodiscard]] lc::ErrCode ApplyCpFlip(const CpSnapshot& snap, int point, std::int16_t flip,
                                      std::int16_t toolState);

// The change of a line's extents (x = end - start, y = start - end vertically) that gives it
// `length` along its own direction: the whole change on the axis of a horizontal or
// vertical line, else each extent rounded to the nearest (a half toward zero).
struct LineLengthDelta {
    std::int32_t dx;
    std::int32_t dy;
};
[[nodiscard]] LineLengthDelta CpLineLengthDelta(std::int32_t x, std::int32_t y,
                                                std::int32_t previous, std::int32_t length);
// The one line made `length` long (field 7), its first end kept: kCpErrPasteboard when the
// moved end would leave the pasteboard less its margins, nothing changed. Events 77 and 78.
[[nodiscard]] lc::ErrCode ApplyCpLineLength(const CpSnapshot& snap, std::int32_t previous,
                                            std::int32_t length, std::int16_t toolState);
