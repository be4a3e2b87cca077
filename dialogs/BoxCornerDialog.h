// The box corner dialog (29) of the Element menu on one byte: the corner style of the selected
// boxes, 0 (square) to 5, or 255 when they differ. Each corner is a radio button; with the
// corners mixed none is checked and OK waits for a choice.
//
//   InstallBoxCornerDialog();                          // at start-up, by the shell
//   std::uint8_t corner = 255;
//   if (RunDialog(&corner, kBoxCornerDialog) == 1) ... // OK: corner holds 0-5
#pragma once

#include "app/framework/DialogRunner.h"

#include <cstdint>

inline constexpr int kBoxCornerDialog = 29;
// Items of dialog 29: the radio buttons of corner styles 0-5.
inline constexpr int kBoxCornerFirstItem = 3;
inline constexpr int kBoxCornerLastItem = 8;
inline constexpr std::uint8_t kBoxCornerStyles = 6;
inline constexpr std::uint8_t kBoxCornerMixed = 255;

// The procedure: the record's corner checked (none, and OK disabled, for a value outside
// 0-5); a corner chosen enables OK; OK writes the checked corner back, Cancel leaves the
// byte as it was.
std::int16_t BoxCornerDialogProc(DialogContext* context, void* data, std::uintptr_t event);
// Installs the procedure of dialog 29 (once, at start-up); false when it is not taken.
bool InstallBoxCornerDialog();
// Runs dialog 29 on *corner (255 when the selected boxes differ): true for OK, *corner then
// the corner chosen. The Element menu's corner command asks it (the tools' box-style dialog).
bool RunBoxCornerDialog(std::uint8_t* corner);
