// The tool state: which tool of the layout view is at work and in what phase (1: no
// publication open, 6: the pointer with nothing selected, ...). One word in the current
// publication's state block (DocumentState::toolState), so that each open publication keeps
// its own tool and a switch of publications switches it. The folders above the tools read and
// write it directly; the folders below reach it through ToolsServices::toolState and
// setToolState, which RegisterToolsServices points here.
// An even state is a tool with nothing to act on, the odd state above it the same tool with a
// selection or an object; the tables below give each state's toolbox button and cursor.
//
//   CurrentToolState() = ToolStateOfButton(kButtonPointer);   // 6
#pragma once

#include <cstdint>

// The current publication's tool state (1 while no publication is current). The reference
// names the word of whichever publication is current at the time it is used.
[[nodiscard]] std::int16_t& CurrentToolState();

// The states.
inline constexpr std::int16_t kToolNoPub = 1;
inline constexpr std::int16_t kToolTextIdle = 2;        // 2-5 the text tool and its editing
inline constexpr std::int16_t kToolTextCaret = 3;
inline constexpr std::int16_t kToolTextEntered = 4;
inline constexpr std::int16_t kToolTextRange = 5;
inline constexpr std::int16_t kToolPointer = 6;
inline constexpr std::int16_t kToolPointerSelection = 7;
inline constexpr std::int16_t kToolLine = 8;
inline constexpr std::int16_t kToolConstrainedLine = 10;
inline constexpr std::int16_t kToolRotate = 12;
inline constexpr std::int16_t kToolRectangle = 14;
inline constexpr std::int16_t kToolEllipse = 16;
inline constexpr std::int16_t kToolPolygon = 18;
inline constexpr std::int16_t kToolZoomIn = 20;
inline constexpr std::int16_t kToolZoomOut = 22;
inline constexpr std::int16_t kToolZoomLimit = 24;
inline constexpr std::int16_t kToolCrop = 26;
inline constexpr std::int16_t kToolHand = 28;
inline constexpr std::int16_t kToolHandActing = 29;
inline constexpr std::int16_t kToolTextPlace = 30;      // 30, 31 the text place cursor
inline constexpr std::int16_t kToolGraphicPlace = 32;   // 32-35 the graphic place cursor
inline constexpr std::int16_t kToolHyperlinkHand = 36;  // 36, 37
inline constexpr std::int16_t kToolContextHelp = 38;
inline constexpr std::int16_t kToolThreadLoaded = 39;
inline constexpr std::int16_t kToolStateCount = 40;

// Toolbox buttons (1-14 the tools, 15 the about button).
inline constexpr std::int16_t kButtonPointer = 1;
inline constexpr std::int16_t kButtonText = 2;
inline constexpr std::int16_t kButtonRotate = 3;
inline constexpr std::int16_t kButtonCrop = 4;
inline constexpr std::int16_t kButtonHand = 13;
inline constexpr std::int16_t kButtonZoom = 14;
inline constexpr std::int16_t kButtonAbout = 15;
inline constexpr std::int16_t kToolButtonCount = 14;

// Whether `state` has something to act on (its odd bit); the idle state of its tool.
[[nodiscard]] constexpr bool ToolActs(std::int16_t state) { return (state & 1) != 0; }
[[nodiscard]] constexpr std::int16_t ToolIdle(std::int16_t state)
{
    return static_cast<std::int16_t>(state & ~1);
}
[[nodiscard]] constexpr bool IsTextToolState(std::int16_t state) { return state >= 2 && state <= 5; }

// The state a toolbox button 1-14 chooses; -1 for any other button.
[[nodiscard]] std::int16_t ToolStateOfButton(std::int16_t button);
// The toolbox button that shows `state` (the rectangle, ellipse and polygon frames share their
// plain tool's button); 0 for a state the toolbox does not show.
[[nodiscard]] std::int16_t ToolboxButtonOfState(std::int16_t state);
// The program cursor index of `state` (0 outside 0-39).
[[nodiscard]] std::int16_t ToolCursorOfState(std::int16_t state);
