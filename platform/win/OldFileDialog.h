// The old-style file dialog: GetOpenFileNameA / GetSaveFileNameA given a record without
// OFN_EXPLORER that brings a hook (OFN_ENABLEHOOK) or a template (OFN_ENABLETEMPLATE).
//
// The dialog is made from the record's template (hInstance / lpTemplateName), else from a
// built-in one, and must hold the old items: the file list kOldFileList (a "LISTBOX": the
// current folder's files that match the current type's patterns, byte order), the folder
// list kOldFolderList ("[..]" except at "/", then "[name]" for each folder; a double-click
// enters one), the type box kOldTypeBox (a drop-down list of lpstrFilter's descriptions,
// nFilterIndex 1-based), the name field kOldNameField, the folder shown kOldFolderText, OK
// and Cancel. An item the template lacks is simply not used.
//
// The hook (lpfnHook, a DLGPROC) sees every message of the dialog first: WM_INITDIALOG with
// the OPENFILENAMEA* as lParam once the lists are filled, then each message before the
// dialog's own handling; a nonzero answer means the hook handled it and the dialog does
// nothing more (so a hook refuses an OK by answering nonzero to WM_COMMAND IDOK). Besides
// the window messages the hook gets:
//   kOldSelChanged   sent when the file list's selection or the name field's text changed;
//   kOldOkAgain      posted by the hook itself when it changed the name (an extension
//                    added) and wants the OK carried out with the new name;
//   kOldListReset    posted by a subclass of the file list after LB_RESETCONTENT (the list
//                    is refilled right after, so the hook sees the new rows when it comes).
// OK takes the typed name (or the selected file): a folder is entered, a name with '*' or
// '?' lists by it, anything else is taken relative to the folder, gets lpstrDefExt when it
// has no extension, is checked as the explorer-style dialog checks it (OFN_PATHMUSTEXIST,
// OFN_FILEMUSTEXIST, OFN_OVERWRITEPROMPT) and chosen. A FileChooser responder drives it as
// it drives the explorer-style dialog (CommonDialogs.h): a path it answers is typed into the
// name field and OKed, through the hook.
#pragma once

#include "platform/base/PlatformTypes.h"

namespace lc::win {

inline constexpr int kOldFileList = 1120;
inline constexpr int kOldFolderList = 1121;
inline constexpr int kOldTypeBox = 120;
inline constexpr int kOldNameField = 1152;
inline constexpr int kOldFolderText = 1088;

inline constexpr UINT kOldSelChanged = 1124;
inline constexpr UINT kOldOkAgain = 1126;
inline constexpr UINT kOldListReset = 1127;

}  // namespace lc::win
