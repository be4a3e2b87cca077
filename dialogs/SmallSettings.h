// Small settings dialogs on records their commands fill first and store back on OK: the
// hyphenation dialog (42) and the six-way choice of dialog 29.
//
//   HyphenationRecord hyphenation{...};
//   if (RunDialog(&hyphenation, kHyphenationDialog) == 1) ... store it ...
#pragma once

#include "app/framework/DialogRunner.h"

#include <cstdint>

inline constexpr int kHyphenationDialog = 42;
inline constexpr int kChoiceDialog = 29;

// Dialog 42's items: 3 / 4 switch hyphenation on and off (and with it items 7-9), 5 the limit
// of consecutive hyphenated lines, 6 the hyphenation zone, 10-14 the method, 15 adds a word.
inline constexpr int kHyphenOnItem = 3;
inline constexpr int kHyphenOffItem = 4;
inline constexpr int kHyphenLimitItem = 5;
inline constexpr int kHyphenZoneItem = 6;
inline constexpr int kHyphenMethodFirst = 10;
inline constexpr int kHyphenMethodLast = 14;
inline constexpr int kHyphenAddWordItem = 15;

inline constexpr std::int16_t kHyphenNoLimit = 0;
inline constexpr std::int16_t kHyphenMaxLimit = 255;
inline constexpr std::int16_t kHyphenMaxZone = 2880;   // twips

struct HyphenationRecord {
    std::int16_t on;       // 1 on, 0 off
    std::int16_t method;   // 0..4: radio items 10-14
    std::int16_t zone;     // twips, 0..2880
    std::int16_t limit;    // 1..255, kHyphenNoLimit for none
};

// Dialog 29: radio items 3-8 choose a value 0-5; kChoiceMixed chooses none, and OK waits
// until one is chosen.
inline constexpr int kChoiceFirstItem = 3;
inline constexpr int kChoiceLastItem = 8;
inline constexpr std::uint8_t kChoiceMixed = 255;

std::int16_t HyphenationDialogProc(DialogContext* context, void* data, std::uintptr_t event);
// On one byte: the value chosen.
std::int16_t ChoiceDialogProc(DialogContext* context, void* data, std::uintptr_t event);
// Installs both procedures (once, at start-up); false when an entry does not take one.
bool InstallSmallSettingsDialogs();
