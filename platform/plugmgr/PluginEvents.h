// The numbered events the story editor and the control palette send to plug-ins through
// LCSetupAndDispatchEvent, with the data block each one carries. Only event 2's answer is read:
// nonzero means a plug-in took the command. The attribute events 51, 52, 55 and 56 are
// declared with the commands that send them (text/TypeCommands.h, text/StyleCommands.h).
#pragma once

#include <cstdint>

// A command is offered before it runs ({command id, menu group}; an answer takes it).
inline constexpr std::int32_t kEventMenuCommand = 2;
struct MenuCommandEventData {
    std::uint16_t commandId;
    std::uint16_t group;
};
static_assert(sizeof(MenuCommandEventData) == 4);

// The control palette resizes (77, 78) or transforms (83, 84) the selection: before, after.
inline constexpr std::int32_t kEventBeforePaletteResize = 77;
inline constexpr std::int32_t kEventAfterPaletteResize = 78;
inline constexpr std::int32_t kEventBeforePaletteTransform = 83;
inline constexpr std::int32_t kEventAfterPaletteTransform = 84;

// A story editor window was resized, activated, deactivated.
inline constexpr std::int32_t kEventStoryWindowResized = 99;
inline constexpr std::int32_t kEventStoryWindowActivated = 100;
inline constexpr std::int32_t kEventStoryWindowDeactivated = 101;

// In a story editor window: the selection changed by the mouse, a typing burst was inserted,
// a deleting burst is about to run (133) and has run (132).
inline constexpr std::int32_t kEventStorySelectionByMouse = 130;
inline constexpr std::int32_t kEventStoryTypingBurst = 131;
inline constexpr std::int32_t kEventStoryAfterDeleteBurst = 132;
inline constexpr std::int32_t kEventStoryBeforeDeleteBurst = 133;
