#include "tools/ToolState.h"

#include "store/PageRecords.h"

#include <array>

namespace {

// The state each toolbox button chooses, buttons 1-14.
constexpr std::array<std::int16_t, kToolButtonCount> kButtonTool = {
    6, 2, 12, 26, 8, 10, 14, 14, 16, 16, 18, 18, 28, 20};

// The cursor of each state, 0-39.
constexpr std::array<std::int16_t, kToolStateCount> kToolCursor = {
    0, 0,                  // no tool
    2, 2, 2, 2,            // text
    0, 0,                  // pointer
    1, 1, 1, 1,            // line, constrained line
    20, 20,                // rotating
    1, 1, 1, 1, 1, 1,      // rectangle, ellipse, polygon
    21, 21, 22, 22, 27, 27,  // zoom in, out, at the end of its range
    3, 3,                  // cropping
    14, 14,                // hand
    4, 17,                 // text place cursor
    6, 5, 7, 16,           // graphic place cursor
    35, 36,                // hand over a hyperlink
    19,                    // context help
    39};                   // pointer carrying a thread

}  // namespace

std::int16_t& CurrentToolState()
{
    // The word lives in the state block for good; the block is switched under it.
    return CurrentPubChange()->toolState;
}

std::int16_t ToolStateOfButton(std::int16_t button)
{
    if (button < 1 || button > kToolButtonCount)
        return -1;
    return kButtonTool[static_cast<std::size_t>(button - 1)];
}

std::int16_t ToolboxButtonOfState(std::int16_t state)
{
    if (IsTextToolState(state))
        return kButtonText;
    switch (ToolIdle(state)) {
    case kToolPointer: return kButtonPointer;
    case kToolLine: return 5;
    case kToolConstrainedLine: return 6;
    case kToolRotate: return kButtonRotate;
    case kToolRectangle: return 7;
    case kToolEllipse: return 9;
    case kToolPolygon: return 11;
    case kToolZoomIn:
    case kToolZoomOut:
    case kToolZoomLimit: return kButtonZoom;
    case kToolCrop: return kButtonCrop;
    case kToolHand: return kButtonHand;
    default: return 0;
    }
}

std::int16_t ToolCursorOfState(std::int16_t state)
{
    if (state < 0 || state >= kToolStateCount)
        return 0;
    return kToolCursor[static_cast<std::size_t>(state)];
}
