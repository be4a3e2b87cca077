// The layout view's event record: what a mouse-down, a key or a scroll-bar request of the
// publication window becomes before it goes to the tools, the key handlers or the scrolling
// code. Zero-filled before use.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// 48 bytes:
//   0   kind: kLayoutEventKey, kLayoutEventVScroll / kLayoutEventHScroll, kLayoutEventView
//       for a mouse-down the view answers itself, otherwise set by the hit test
//   2   flags (kLayoutFlag*)
//   4   device point (x, y); a thumb request holds the thumb position in both words
//   8   message time
//   12  hit fields: story id, text block id and text position under the point, then further
//       bytes of the hit test
//   46  key code of a key event, scroll code (kScroll*) of a scroll event
struct LayoutEvent {
    std::int16_t kind;
    std::uint16_t flags;
    std::int16_t x;
    std::int16_t y;
    std::uint32_t time;
    std::int32_t story;
    std::int32_t block;
    std::int32_t position;
    std::uint8_t hitRest[22];
    std::uint16_t code;
};
#pragma pack(pop)
static_assert(sizeof(LayoutEvent) == 48);
static_assert(offsetof(LayoutEvent, flags) == 2 && offsetof(LayoutEvent, x) == 4 &&
              offsetof(LayoutEvent, y) == 6 && offsetof(LayoutEvent, time) == 8 &&
              offsetof(LayoutEvent, story) == 12 && offsetof(LayoutEvent, code) == 46);

inline constexpr std::int16_t kLayoutEventView = 1;
inline constexpr std::int16_t kLayoutEventVScroll = 23;
inline constexpr std::int16_t kLayoutEventHScroll = 24;
inline constexpr std::int16_t kLayoutEventKey = 27;

inline constexpr std::uint16_t kLayoutFlagVariant1 = 0x01;
inline constexpr std::uint16_t kLayoutFlagVariant2 = 0x02;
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
