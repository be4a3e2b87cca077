// The ink setup (dialog 81) and the ink list (dialog 82): the ink settings of the print
// settings, and each ink's plate and screen over working copies of the publication's colour
// list, colour name index and ink list (color/Inks.h), committed when the user says OK.
//
//   InstallInkDialogs();       // at start-up
//   InkSetupCommand();         // the ink setup command of the File menu
#pragma once

#include "color/Inks.h"
#include "color/OutputHooks.h"

#include "platform/memory/Memory.h"

#include <cstdint>

inline constexpr int kInkSetupDialog = 81;
inline constexpr int kInkListDialog = 82;

// Dialog 81: 5 the ink settings apply (enables 6-11); 6-10 their five numbers; 11, 13, 15 and
// 16 four options; 18 opens dialog 82.
inline constexpr int kInkSetupItemEnable = 5;
inline constexpr int kInkSetupItemFirstValue = 6;
inline constexpr int kInkSetupItemLastValue = 10;
inline constexpr int kInkSetupItemOptions[4] = {11, 13, 15, 16};
inline constexpr int kInkSetupItemInks = 18;
// Dialog 82: 7 the inks; 5 the selected ink prints; 6 its screen angle, applied by 4 (0-10000);
// 8 its screen ruling (shown); 11 the inks rebuilt from the colours.
inline constexpr int kInkListItemApply = 4;
inline constexpr int kInkListItemPrints = 5;
inline constexpr int kInkListItemAngle = 6;
inline constexpr int kInkListItemList = 7;
inline constexpr int kInkListItemRuling = 8;
inline constexpr int kInkListItemRebuild = 11;

// What both dialogs work on.
struct InkSetupDialogRecord {
    InkSettings settings;
    InkSetup* working = nullptr;   // the working copies (a clone)
    HSTORE workStore = 0;          // the store that holds them
    HGLOBAL table = 0;             // the ink table of the working lists (BuildInkTable)
    std::int32_t tableCount = 0;
    std::int16_t inksChanged = 0;
    std::int16_t colorsChanged = 0;
    std::int16_t cancelled = 0;    // dialog 82 was cancelled
};

// Installs the two dialogs' procedures.
void InstallInkDialogs();

// The ink setup command: nothing without a current publication whose colour and ink lists
// open. Dialog 81 runs over working copies unless a print job fixes the settings; OK asks the
// plug-ins first (event 35, a veto cancels), stores the settings back, commits the working
// lists when inks or colours changed and tells the plug-ins (event 36).
void InkSetupCommand();
