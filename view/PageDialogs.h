// The page dialogs of the Layout menu: insert pages (6), remove pages (7) and go to page (14).
// The commands under them (view/PageManagement.h, store/PageSwitching.h) fill the dialogs'
// records; the procedures show them, check the user's answers on their items (a bad answer
// keeps the dialog open with a field alert) and write them back on OK.
//
//   InstallPageDialogs(shell);   // at start-up, before the shell's table is registered
//
// Installing also puts the two dialogs into the page commands' runners.
#pragma once

#include "app/framework/DialogRunner.h"
#include "store/PageSwitching.h"
#include "view/PageManagement.h"

#include <cstdint>

struct ShellServices;

// Items of dialog 6: the left master pop-up, the right master pop-up, the position pop-up, the
// count; the right-master label (13), the note that one master serves both sides (17), and the
// check box that gives right pages a master of their own (18).
inline constexpr int kInsertItemLeftMaster = 3;
inline constexpr int kInsertItemRightMaster = 4;
inline constexpr int kInsertItemPosition = 5;
inline constexpr int kInsertItemCount = 7;
inline constexpr int kInsertItemRightLabel = 13;
inline constexpr int kInsertItemBothSidesNote = 17;
inline constexpr int kInsertItemSeparateRight = 18;
// Items of dialog 7: to (5) and from (6).
inline constexpr int kRemoveItemTo = 5;
inline constexpr int kRemoveItemFrom = 6;
// Items of dialog 14: the master and page choices (radios 3 and 4), the page number (6), the
// master pop-up (10) and the left and right radios (11, 12).
inline constexpr int kGoToItemMaster = 3;
inline constexpr int kGoToItemPage = 4;
inline constexpr int kGoToItemNumber = 6;
inline constexpr int kGoToItemMasterList = 10;
inline constexpr int kGoToItemLeft = 11;
inline constexpr int kGoToItemRight = 12;

// The procedures (framework dialog procedures on the records of the header above).
std::int16_t InsertPagesDialogProc(DialogContext* context, void* data, std::uintptr_t event);
std::int16_t RemovePagesDialogProc(DialogContext* context, void* data, std::uintptr_t event);
std::int16_t GoToPageDialogProc(DialogContext* context, void* data, std::uintptr_t event);

// Runs the dialogs on their records: true for OK. Dialog 14 answers a master by its index in
// the master list (record.master 1), a page by its number (record.master 0).
bool RunInsertPagesDialog(InsertPagesRecord* record);
bool RunRemovePagesDialog(RemovePagesRecord* record);
bool RunGoToPageDialog(GoToPageDialogRecord* record);

// Installs the three procedures, the page commands' dialog runners and the shell's
// runGoToPageDialog.
void InstallPageDialogs(ShellServices& shell);
