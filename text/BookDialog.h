// The book list's dialogs: the Book list dialog (33, DlgBook) on the record of the Book
// command (text/BookList.h), the locate dialog (131) for a publication of the book that is
// not where the list says, the alerts that name a file of the book, and the Book command as
// the Utilities menu runs it.
//
//   InstallBookDialogs(shell);   // at start-up, before the shell's table is registered
#pragma once

#include "platform/base/PlatformTypes.h"
#include "platform/win/Dialog.h"

#include <cstdint>

struct ShellServices;
struct _FILESPEC;

inline constexpr int kBookDialog = 33;
inline constexpr int kBookItemFiles = 1353;      // folders and publications of the folder
inline constexpr int kBookItemFolder = 1365;     // the folder shown in kBookItemFiles
inline constexpr int kBookItemBook = 1355;       // the book's publications, in order
inline constexpr int kBookItemOk = 1351;
inline constexpr int kBookItemCancel = 1352;
inline constexpr int kBookItemInsert = 1356;
inline constexpr int kBookItemRemove = 1357;
inline constexpr int kBookItemUp = 1358;
inline constexpr int kBookItemDown = 1359;
inline constexpr int kBookItemKeepNumbers = 1360;   // then 1361 next page, 1362 next odd page,
inline constexpr int kBookItemNextEven = 1363;      // 1363 next even page

inline constexpr int kLocateDialog = 131;
inline constexpr int kLocateItemText = 1440;

// Texts of the book alerts and the locate dialog.
inline constexpr std::int16_t kBookFileMissingText = 12590;
inline constexpr std::int16_t kBookFileDamagedText = 12591;
inline constexpr std::int16_t kBookNoLocateText = 12592;
inline constexpr std::int16_t kBookUnreadableReason = 12593;
inline constexpr std::uint16_t kLocateQuestionText = 12594;
inline constexpr std::uint16_t kLocateChooserTitle = 12595;
inline constexpr std::uint16_t kLocateChooserFilter = 12596;
inline constexpr std::int16_t kBookCommandText = 12597;

// The dialog procedure of dialog 33; its lParam at WM_INITDIALOG is the BookDialogRecord.
INT_PTR DlgBook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The shell's entries (store/Services.h): dialog 33 on a BookDialogRecord (1 OK, 0 Cancel);
// the locate dialog (1 with *chosen, 1430-1433, -1 when it could not be shown); the alert that
// names the book's file `path`.
std::int16_t RunBookDialog(void* record);
std::int16_t RunBookLocateDialog(const _FILESPEC* missing, _FILESPEC* chosen);
void ShowBookFileAlert(std::int16_t what, const char* path);

// The Book command of the Utilities menu with the command record's flags: BookCommand
// (text/BookList.h) on the current publication, a failure other than a cancel or a
// publication already listed shown in an alert.
void BookMenuCommand(std::uint16_t flags, std::int16_t toolState);

// Installs DlgBook and sets the three entries of `shell`.
void InstallBookDialogs(ShellServices& shell);
