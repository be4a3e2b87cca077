// The Element-menu commands that act on the selected objects without changing their shape:
// stacking order (to front, to back, forward, backward), lock position and non-printing.
// None records an undo; those that change anything clear it. Each sends its plug-in event.
//
// Stacking order is the order of the page's object list (later records lie in front); every
// layer keeps its own run of records, and a group is the run from its own record to its
// closing record. The commands keep both: objects move only within their layer, a group
// moves as a whole.
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>

inline constexpr std::int32_t kEventArranged = 73;
inline constexpr std::int32_t kEventLocked = 75;
inline constexpr std::int32_t kEventNonPrinting = 67;

// Every layer's selected objects to the front of the layer (front) or its back.
lc::ErrCode BringToFrontCommand();
lc::ErrCode SendToBackCommand();
// Every selected object (a group as a whole) one place forward within its layer, past the
// object (or group) directly in front of it; runs of selected objects move together, and an
// object already frontmost in its layer stays. Selected members inside an unselected group
// move within the group. SendBackward is the mirror.
lc::ErrCode BringForwardCommand();
lc::ErrCode SendBackwardCommand();
// The Element menu's entry: front 1 to the front (Shift: one forward), 0 to the back (Shift:
// one backward).
void ArrangeFrontBack(std::int16_t front, std::int16_t shift);

// Lock 1 locks, 0 unlocks the selected objects (and the content of a selected frame). An
// object that already has the state is left alone; when nothing changed the undo is kept.
// Answers the number of objects changed.
std::int32_t LockSelectionCommand(std::int16_t lock);

// Flips the command's toggle and gives every selected object the new non-printing state;
// with non-printing objects hidden, an object that became non-printing is deselected and
// erased. Answers the number of objects changed.
std::int32_t NonPrintingCommand();
// The command's toggle: the state the last use gave the selection.
[[nodiscard]] bool NonPrintingToggle();
// Whether non-printing objects are shown (the publication's view word 916, bit 8).
[[nodiscard]] bool NonPrintingShown();
// The View setting: shown non-printing objects are hidden (the selection ended first), hidden
// ones shown; the page view is redrawn unless the tool state is 1. Answers true.
bool ToggleShowNonPrinting(std::int16_t* toolState);
