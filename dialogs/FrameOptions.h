// The frame options dialogs: the default frame options of the publication (dialog 106) and
// the options of the selected frames (dialog 109).
//
//   InstallFrameOptionsDialogs();          // once, at start-up
//   DefaultFrameOptionsCommand();          // Settings > Frame options
#pragma once

#include "app/framework/DialogRunner.h"

#include <cstdint>

inline constexpr int kDefaultFrameOptionsDialog = 106;
inline constexpr std::int32_t kEventDefaultFrameOptions = 50;

// The record of dialog 106: bits 0-4 of the state record's default frame word (2338) as five
// booleans, and its value at 2340.
struct DefaultFrameOptions {
    std::int32_t options[5];
    std::uint16_t value;
};
// The check boxes of the five options, in bit order, and the value's field.
inline constexpr int kDefaultFrameOptionItems[5] = {4, 5, 6, 9, 10};
inline constexpr int kDefaultFrameValueItem = 7;
inline constexpr std::uint16_t kDefaultFrameOptionMask = 0x001F;
inline constexpr std::int32_t kMaxDefaultFrameValue = 32767;

// The command: dialog 106 on the current publication's default frame options (with none open,
// the application defaults'); on OK they are written back, a publication is marked modified
// and plug-in event 50 follows.
void DefaultFrameOptionsCommand();

std::int16_t DefaultFrameOptionsDialogProc(DialogContext* context, void* data,
                                           std::uintptr_t event);
// Installs the procedures (once, at start-up); false when an entry does not take one.
bool InstallFrameOptionsDialogs();
