// The drawing device of text block drawing: what the walk over a block's lines puts on its
// output goes through it -- the runs of a line image, anchored objects, the grey bar of a
// greeked line, highlights, the placeholder of a block whose story is in a story window, and
// the output made ready for text. The caller of the text-block drawer hands the device of its
// output: the screen's drawing-procedure slot the screen device (view/ScreenText.h), PostScript
// output its run and object writers (PostScriptTextDevice), a test a recorder.
//
//   const TextDrawDevice device = ScreenTextDevice();
//   lc::ErrCode err = DrawTextBlock(seg, &area, device);
//
// While a block is drawn the device it was handed is the current one (CurrentTextDrawDevice),
// which the line output (LineOutput.h) draws through; outside a drawing the current device
// draws nothing.
#pragma once

#include "compose/LineImage.h"

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"

#include <cstdint>

struct SEGMENT;

// Draws run `run` of the locked line image `image` from slot `firstSlot` on, the run's first
// character at device x `x` on the baseline at device y `y`; `textBlock` is the block being
// drawn (its transform and options). Answers the number of slots it drew.
using TextRunDrawer = std::int32_t (*)(LineImageHeader* image, std::int32_t run,
                                       std::int32_t firstSlot, std::int32_t x, std::int32_t y,
                                       const SEGMENT* textBlock);
// Draws an anchored object whose record has been moved to its place in the line.
using AnchoredObjectDrawer = lc::ErrCode (*)(SEGMENT* object);

struct TextDrawDevice {
    TextRunDrawer drawRun;
    AnchoredObjectDrawer drawObject;
    // The grey bar of a greeked line over its device rectangle, at the device baseline y.
    void (*drawGreekBar)(const ShortRect* deviceRect, std::int16_t baseline);
    // The highlight over a device rectangle.
    void (*highlightDeviceRect)(const ShortRect* deviceRect);
    // What a text block shows while its story is open in a story editor window, over the
    // block's bounds.
    void (*drawTextPlaceholder)(const SEGMENT* textBlock);
    // The output device context (0: none) made ready for text (transparent background,
    // baseline alignment).
    HDC (*prepareTextOutput)();
    // The run drawer forgets its last colour and font; text is black until a run sets its
    // own colour.
    void (*resetTextDrawState)();
};

// A device that draws nothing: the run drawer answers the run's slot count from the first
// slot on, the object drawer kNoErr, the others do nothing (prepareTextOutput answers 0).
[[nodiscard]] TextDrawDevice NoTextDrawDevice();
// The device of the block being drawn; the do-nothing device outside a drawing.
[[nodiscard]] const TextDrawDevice& CurrentTextDrawDevice();

// Makes `device` the current one for its life and puts the one before back.
class ScopedTextDrawDevice {
public:
    explicit ScopedTextDrawDevice(const TextDrawDevice& device);
    ~ScopedTextDrawDevice();
    ScopedTextDrawDevice(const ScopedTextDrawDevice&) = delete;
    ScopedTextDrawDevice& operator=(const ScopedTextDrawDevice&) = delete;

private:
    TextDrawDevice m_saved;
};
