// The layout view's event record: what a mouse press, a key, a toolbox choice, a scroll-bar
// request or a menu command becomes before it goes to the tools, the key handlers, the
// scrolling code or the menu handlers. One record for all of them, zero-filled before use; the
// tracking code of the tools and of text editing reads it by these offsets.
//
//   LayoutEvent event{};
//   event.kind = kHitNothing;
//   event.flags = kLayoutFlagMouse | kLayoutFlagShift;
//   event.x = 120; event.y = 80;
#pragma once

#include "store/Segment.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// 48 bytes:
//   0   kind: the hit code of a press (kHit*), a key kind (kLayoutEventKey ...), a toolbox
//       choice (kLayoutEventToolbox), a scroll request (kLayoutEventVScroll / HScroll), a
//       command's menu group
//   2   flags (kLayoutFlag*)
//   4   device point of the press (x, y); a thumb request holds the thumb position in both
//   8   message time
//   12  story id of the text block under the point (text tools), -1 none
//   16  SEGPOS of the object hit (list id, element index, iterator state)
//   24  a second number a caller carries along (a menu's page count)
//   28  part word: handle, vertex, edge, port or guide number of the hit; key code of a key
//       event; button number of a toolbox choice; scroll code; a command's full id
//   30  device point of the hit text-wrap vertex or edge (hit codes 7 and 8)
//   34  reserved, zero
//   38  story position (a cursor-key event with key code 0; the text position under the point)
//   42  reserved, zero
struct LayoutEvent {
    std::uint16_t kind;
    std::uint16_t flags;
    std::int16_t x;
    std::int16_t y;
    std::uint32_t time;
    std::int32_t story;
    SEGPOS pos;
    std::int32_t value;
    std::uint16_t part;
    std::int16_t wrapX;
    std::int16_t wrapY;
    std::uint8_t reserved34[4];
    std::int32_t textPos;
    std::uint8_t reserved42[6];
};
#pragma pack(pop)
static_assert(sizeof(LayoutEvent) == 48);
static_assert(offsetof(LayoutEvent, flags) == 2 && offsetof(LayoutEvent, x) == 4 &&
              offsetof(LayoutEvent, y) == 6 && offsetof(LayoutEvent, time) == 8 &&
              offsetof(LayoutEvent, story) == 12 && offsetof(LayoutEvent, pos) == 16 &&
              offsetof(LayoutEvent, value) == 24 && offsetof(LayoutEvent, part) == 28 &&
              offsetof(LayoutEvent, wrapX) == 30 && offsetof(LayoutEvent, wrapY) == 32 &&
              offsetof(LayoutEvent, textPos) == 38);

// Hit codes: the kind of a mouse press, as the hit test classifies it.
inline constexpr std::uint16_t kHitNone = 0;              // nothing to dispatch
inline constexpr std::uint16_t kHitNothing = 1;           // empty page or pasteboard
inline constexpr std::uint16_t kHitBody = 2;              // an unselected object
inline constexpr std::uint16_t kHitHandle = 3;            // a handle of a selected object
inline constexpr std::uint16_t kHitSelectedBody = 4;      // a selected object
inline constexpr std::uint16_t kHitGuide = 5;             // a ruler guide
inline constexpr std::uint16_t kHitColumn = 6;            // a column guide
inline constexpr std::uint16_t kHitWrapEdge = 7;          // an edge of a selected wrap boundary
inline constexpr std::uint16_t kHitWrapVertex = 8;        // a vertex of it
inline constexpr std::uint16_t kHitInline = 9;            // an unselected inline graphic
inline constexpr std::uint16_t kHitInlineHandle = 10;     // a handle of a selected one
inline constexpr std::uint16_t kHitInlineBody = 11;       // a selected one
inline constexpr std::uint16_t kHitFixedBody = 12;        // unselected, not to be dragged
inline constexpr std::uint16_t kHitFixedInline = 13;      // the same for an inline graphic
inline constexpr std::uint16_t kHitFixedHandle = 14;      // a handle of a selected such object
inline constexpr std::uint16_t kHitFixedSelected = 15;    // the body of a selected such object
inline constexpr std::uint16_t kHitLast = 15;

// Other kinds.
inline constexpr std::uint16_t kLayoutEventView = kHitNothing;   // a press the view answers
inline constexpr std::uint16_t kLayoutEventToolbox = 16;         // button number in the part
inline constexpr std::uint16_t kLayoutEventStyle = 18;           // a style applied by key
inline constexpr std::uint16_t kLayoutEventVScroll = 23;
inline constexpr std::uint16_t kLayoutEventHScroll = 24;
inline constexpr std::uint16_t kLayoutEventKey = 27;             // a typed character
inline constexpr std::uint16_t kLayoutEventCursorKey = 29;       // a cursor-movement key
inline constexpr std::uint16_t kLayoutEventStyleKey = 34;        // style 1-5 in the part
inline constexpr std::uint16_t kLayoutEventNoAction = 35;        // a key with no tool action
// Text committed by the input method: the story word holds the global block of its
// zero-terminated text in the system code page.
inline constexpr std::uint16_t kLayoutEventImeText = 50;

inline constexpr std::uint16_t kLayoutFlagTriple = 0x01;
inline constexpr std::uint16_t kLayoutFlagDouble = 0x02;
inline constexpr std::uint16_t kLayoutFlagMouse = 0x04;
inline constexpr std::uint16_t kLayoutFlagShift = 0x20;
inline constexpr std::uint16_t kLayoutFlagCtrl = 0x40;
inline constexpr std::uint16_t kLayoutFlagAlt = 0x80;

// Scroll codes (the window system's scroll-bar request codes).
inline constexpr std::uint16_t kScrollLineUp = 0;
inline constexpr std::uint16_t kScrollLineDown = 1;
inline constexpr std::uint16_t kScrollPageUp = 2;
inline constexpr std::uint16_t kScrollPageDown = 3;
inline constexpr std::uint16_t kScrollThumbPosition = 4;
inline constexpr std::uint16_t kScrollThumbTrack = 5;

