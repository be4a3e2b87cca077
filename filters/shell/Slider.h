// The shell's own horizontal (or vertical) value slider, window class "Slider": a line with a
// triangular thumb, driven by the messages below and reporting to its parent through the
// registered message "QVSlCmd". Registered only while the parameters dialog is up.
#pragma once

#include <cstdint>

#include "platform/base/PlatformTypes.h"

namespace lc::shell {

inline constexpr const char* kSliderClassName = "Slider";
inline constexpr const char* kSliderMessageName = "QVSlCmd";
inline constexpr const char* kSliderProperty = "QVSlData";

// Messages the slider answers (wParam / lParam as noted).
inline constexpr UINT kSliderSetDrawProc = 1224;    // wParam 1 track, 0 thumb; lParam procedure
inline constexpr UINT kSliderSetStyle = 1225;       // lParam style word
inline constexpr UINT kSliderSetThumbSize = 1226;   // lParam width low 16, height high 16
inline constexpr UINT kSliderSetTrackOffset = 1227; // wParam offset, -1 for the bottom
inline constexpr UINT kSliderSetPosition = 1228;    // wParam value, repaints
inline constexpr UINT kSliderGetPosition = 1229;    // wParam 1 thumb pixel, 0 value
inline constexpr UINT kSliderGetRange = 1230;       // answers max high 16, min low 16
inline constexpr UINT kSliderSetRange = 1231;       // lParam min low 16, max high 16

// Notification codes (high 16 bits of lParam; the value is in the low 16 bits).
inline constexpr uint16_t kSliderMoved = 0x7ffb;
inline constexpr uint16_t kSliderReleased = 0x7ffc;
inline constexpr uint16_t kSliderRepeat = 0x7ffd;
inline constexpr uint16_t kSliderFirstRepeat = 0x7ffe;

// The pointer must rest this long on the thumb before repeats are sent.
inline constexpr DWORD kSliderRepeatMs = 250;

struct SliderState;
// Draws the track or the thumb of a slider into dc.
using SliderDrawProc = void (*)(const SliderState* state, HDC dc);

// One per slider window, in a zero-filled moveable global block kept as the window property
// "QVSlData" and locked only while in use.
struct SliderState {
    HWND window;
    int32_t vertical;       // 1 when the window style has bit 0x1000
    int32_t minimum;        // the maximum must exceed the minimum
    int32_t maximum;
    int32_t thumbPixel;     // thumb centre along the track
    int32_t value;
    int32_t trackOffset;    // track line across the slider
    int16_t thumbWidth;
    int16_t thumbHeight;
    int32_t dragFlags;      // bit 30 would snap the thumb to whole values during a drag
    int32_t style;          // set by message 1225, read by nothing else
    SliderDrawProc thumbProc;
    SliderDrawProc trackProc;
    SliderState* lower;     // neighbours bounding this thumb's drag; unused (null)
    SliderState* upper;
};

inline constexpr int32_t kSliderVerticalStyle = 0x1000;

// Registers the class and, once per loaded library, the message; true when both are available.
bool RegisterSliderClass(HINSTANCE instance);
void UnregisterSliderClass(HINSTANCE instance);
// The registered notification message, 0 until registered.
UINT GetSliderMessage();

// Value to thumb pixel (toPixel) or pixel to value along the slider's usable length.
int32_t ConvertSliderPosition(const SliderState& state, int32_t clientLength, int32_t position,
                              bool toPixel);

void DrawSliderTrack(const SliderState* state, HDC dc);
void DrawSliderThumb(const SliderState* state, HDC dc);

}  // namespace lc::shell

extern "C" LRESULT SliderWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
