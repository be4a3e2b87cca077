// The frame options dialogs: the default frame options of the publication (dialog 106) and
// the options of the selected frames (dialog 109).
//
//   InstallFrameOptionsDialogs();          // once, at start-up
//   DefaultFrameOptionsCommand();          // Settings > Frame options
#pragma once

#include "app/framework/DialogRunner.h"
#include "platform/base/ErrCode.h"
#include "store/FrameOptions.h"

#include <cstdint>

inline constexpr int kDefaultFrameOptionsDialog = 106;
inline constexpr int kFrameOptionsDialog = 109;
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

// The record of dialog 109: the options of the selected frames (a mixed alignment, 255 in
// FRAMEOPTS, shows as the pop-ups' fourth entry), the kind of their content (1 text, which
// takes no alignment; 2 anything else, which may keep its proportions), the smallest width
// and height among them (the insets' limits) and the caller's flag.
struct FrameOptionsRecord {
    FRAMEOPTS opts;
    std::uint8_t contentKind;
    std::int16_t flag;
    std::int16_t maxWidth;
    std::int16_t maxHeight;
};
// Dialog 109's items.
inline constexpr int kFrameVAlignItem = 5;
inline constexpr int kFrameHAlignItem = 7;
inline constexpr int kFrameKeepItem = 12;
inline constexpr int kFrameInsetItems[4] = {15, 18, 21, 24};   // left, top, right, bottom

// The command: dialog 109 on the options of the selected frames (with none selected, the
// defaults for new frames), applied to them on OK. A failure to apply shows alert 8544 with
// its code and is answered.
lc::ErrCode FrameOptionsCommand(std::int16_t flag);

std::int16_t FrameOptionsDialogProc(DialogContext* context, void* data, std::uintptr_t event);
std::int16_t DefaultFrameOptionsDialogProc(DialogContext* context, void* data,
                                           std::uintptr_t event);
// Installs the procedures (once, at start-up); false when an entry does not take one.
bool InstallFrameOptionsDialogs();
