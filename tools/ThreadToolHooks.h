// The thread tool's presses on a frame's ports handed to the tool dispatch's loop entries
// (tools/ToolDispatch.h): the check before a thread operation, the operation itself (load,
// link or unlink a thread), and the loaded thread source the pointer carries in state 39.
//
// A press's part word names the port as the hit test's handle does: 1 the top port (the
// frame's previous side), 17 the bottom port (its next side). The loaded source's flag word
// carries 0x800 when the thread was taken at the top.
//
//   InstallThreadToolHooks();   // at start-up
#pragma once

#include "store/LayoutEvent.h"

#include <cstdint>

inline constexpr std::uint16_t kThreadPortTop = 1;
inline constexpr std::uint16_t kThreadPortBottom = 17;
inline constexpr std::uint16_t kThreadTakenAtTop = 0x0800;

// 0 when the thread operation may go on. A press on something other than a frame, on a port
// whose side is linked already (alert 7402 with 7403; Shift+Ctrl, the unlink, excepted), or in
// state 39 on a frame the loaded thread cannot be linked to (the refusal's alert) sets the state
// to 7 and answers 1.
[[nodiscard]] std::int16_t CheckThreadTarget(LayoutEvent* event, std::int16_t* state);
// Shift+Ctrl unlinks the thread at the port; in state 39 the frame is linked to the loaded
// thread (before it on the bottom port, after it on the top one) and the state becomes 7;
// otherwise the frame's thread is loaded at the port (state 39), or refused with alert 7402
// for a frame holding content other than text (state 7).
void ClickThreadPort(LayoutEvent* event, std::int16_t* state);
// The loaded thread source's flag word (kThreadTakenAtTop or 0; 0 when none is loaded), set,
// and dropped.
[[nodiscard]] std::uint16_t ThreadSourceFlags();
void SetThreadSourceFlags(std::uint16_t flags);
void DropThreadSource();

void InstallThreadToolHooks();
