// The define-colours dialog (dialog 24) and the question of the unused-colour scan (dialog 93).
//
//   InstallColorDialogs();                 // at start-up: the scan asks through dialog 93
//   DefineColorsData data{};
//   data.colors = ...; data.inks = ...; data.names = ...;   // the publication's lists
//   RunDialog(&data, kDefineColorsDialog);
//   DefineColorsCommand();                 // the menu command: the same on the publication
//
// Remove and Remove unused change the lists at once (Cancel does not bring colours back).
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "text/NameList.h"

#include <cstdint>

struct DialogContext;

inline constexpr int kDefineColorsDialog = 24;
inline constexpr int kUnusedColorsDialog = 93;

// Dialog 24's items.
inline constexpr int kDefineColorsItemNew = 3;
inline constexpr int kDefineColorsItemEdit = 4;
inline constexpr int kDefineColorsItemImport = 5;
inline constexpr int kDefineColorsItemRemove = 6;
inline constexpr int kDefineColorsItemList = 8;
inline constexpr int kDefineColorsItemSwatch = 9;
inline constexpr int kDefineColorsItemRemoveUnused = 15;

// Dialog 93's items: the question's buttons 1500-1503, its text 1504 (a format of the name);
// the summary's title 1507, its texts 1508 (a format of the two counts) and 1509, button 1510.
inline constexpr int kUnusedItemText = 1504;
inline constexpr int kUnusedItemCounts = 1508;
inline constexpr int kUnusedItemNone = 1509;

struct DefineColorsData {
    std::uint16_t initialIndex = 0xFFFF;   // selected at the start (past the list: none)
    std::uint32_t* results = nullptr;      // four flags, cleared at start; [3]: inks removed
    std::uint32_t changed = 0;
    std::uint32_t changed2 = 0;
    lc::ErrCode lastError = lc::kNoErr;
    HSTORELIST colors = 0;
    HSTORELIST inks = 0;
    HSTORELIST names = 0;
    NameList list{};
    std::uint32_t listChanged = 0;
};

struct UnusedColorsDialogData {
    char name[32];
    std::int16_t answer;          // in: 1510 for the summary form; out: the button's id
    std::uint16_t colorsRemoved;
    std::uint16_t inksRemoved;
};

// The colour's removal as the dialog and the colours palette ask for it: the fixed entries are
// never removed; a colour placed graphics use is refused (alert 8521 / 5232); when tints are
// based on it, question 49 must be answered Yes (with `all` 0xFFFF it is asked). `context`
// (may be null) is the running dialog whose list shows the names.
[[nodiscard]] lc::ErrCode RemoveColorAsked(DialogContext* context, DefineColorsData* data,
                                           std::int32_t index, std::uint16_t all);

// The define-colours command: dialog 24 on the current publication's colour lists (the
// colour selected in the colours palette selected at the start); the colours palette shows
// the lists as the dialog left them. A failure is shown (alert 8543 with its code) and
// answered; kNoErr also when no publication is open.
[[nodiscard]] lc::ErrCode DefineColorsCommand();

// Installs the procedures of dialogs 24 and 93 and makes dialog 93 the unused-colour scan's
// question and summary.
void InstallColorDialogs();
