// Stands in for the dialog calls that fill a list box with the folders of a directory and read
// the user's choice back (DlgDirListA, DlgDirSelectExA). Sits on Files.h and the list box.
//
//   char spec[MAX_PATH] = "/home/me/book/*.*";
//   if (DlgDirListA(dialog, spec, kFolderList, kPathText, DDL_DIRECTORY | DDL_EXCLUSIVE)) ...
//   // spec is now "*.*"; the list holds "[..]" and "[chapters]", the path item "/home/me/book"
//   char chosen[MAX_PATH];
//   if (DlgDirSelectExA(dialog, chosen, sizeof chosen, kFolderList)) ... // "chapters/": a folder
//
// Linux has no drives: DDL_DRIVES adds nothing. The process's current folder is never changed
// (the listed folder is only shown in the path item); a caller that lists folders one below
// the other keeps the folder itself and passes full paths.
#pragma once

#include "platform/base/PlatformTypes.h"

inline constexpr UINT DDL_READWRITE = 0x0000;
inline constexpr UINT DDL_DIRECTORY = 0x0010;
inline constexpr UINT DDL_DRIVES = 0x4000;
inline constexpr UINT DDL_EXCLUSIVE = 0x8000;

// Fills list box `listId` of `dialog` (emptied first) from `pathSpec`: a folder, a pattern, or
// a folder and a pattern ("/a/b/*.g65"); relative to the current folder; a folder alone lists
// "*.*" in it. With DDL_DIRECTORY the list gets "[..]" (except at "/") and "[name]" for every
// folder in it; unless DDL_EXCLUSIVE it also gets the names of the files that match the
// pattern. Names that start with a dot are hidden and left out. Folders come first, each kind
// in byte order of its names. The absolute folder is written into item `staticPathId` (0:
// none), and pathSpec keeps only its pattern part. Answers nonzero; 0, with the list and
// pathSpec as they were, for a null argument, a missing list item, or a folder that cannot be
// listed.
int DlgDirListA(HWND dialog, char* pathSpec, int listId, int staticPathId, UINT fileType);

// The selected row of list box `listId` into out[0..size) (NUL-terminated, cut to fit): a
// folder "[name]" as "name/" (TRUE), a file's name as it is (FALSE). FALSE and an empty text
// without a selection or a list.
BOOL DlgDirSelectExA(HWND dialog, char* out, int size, int listId);
