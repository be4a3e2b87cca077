// The two drawing procedures that text block drawing calls for what it puts on the output:
// one run of a line image, and an anchored object (an inline graphic) already moved into its
// place in the line. The screen installs its run drawer and the page-object drawer; PostScript
// output installs its run writer and object writer for the length of one block and restores
// the pair it found.
//
//   TextDrawCallbacks saved = CurrentTextDrawCallbacks();
//   CurrentTextDrawCallbacks() = {WriteRunPSSplit, WriteObjectPS};
//   ... DrawTextBlockLines(...) ...
//   CurrentTextDrawCallbacks() = saved;
#pragma once

#include "compose/LineImage.h"

#include "platform/base/ErrCode.h"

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

struct TextDrawCallbacks {
    TextRunDrawer drawRun;
    AnchoredObjectDrawer drawObject;
};

// The pair in use. Until one is installed both draw nothing (the run drawer answers the run's
// slot count, the object drawer kNoErr).
[[nodiscard]] TextDrawCallbacks& CurrentTextDrawCallbacks();
// Puts the do-nothing pair back (tests, and the program's end).
void ResetTextDrawCallbacks();
