// What the two file dialogs share (FileDialog.cpp, the explorer-style frame; OldFileDialog.cpp,
// the old-style dialog on its own template): path pieces, the filter pairs and their
// patterns, the listing of a folder by patterns, and the chosen path into the caller's record.
// Internal to platform/win.
#pragma once

#include "platform/base/PlatformTypes.h"
#include "platform/resources/Templates.h"
#include "platform/win/CommonDialogs.h"
#include "platform/win/DialogInternal.h"

#include <string>
#include <vector>

namespace lc::win {

// One pair of lpstrFilter: its description and its patterns ("*.g65;*.t65" split at ';',
// trimmed; "*" when it has none).
struct FileFilter {
    std::string description;
    std::vector<std::string> patterns;
};

// `name` in `folder`; a name that starts with '/' stands for itself.
std::string Join(const std::string& folder, const std::string& name);
// The path made full (GetFullPathNameA); the path as it is when that fails.
std::string FullPath(const std::string& path);
bool IsFolder(const std::string& path);
bool IsFile(const std::string& path);
// The folder part ("." without a '/', "/" for a name at the root) and the name part.
std::string ParentOf(const std::string& path);
std::string NameOf(const std::string& path);
// A name with a dot after its first character and something after the dot.
bool HasExtension(const std::string& name);
bool HasWildcard(const std::string& name);
// A name the list can show and give back as it is: not empty, no leading dot, valid UTF-8,
// no control character.
bool IsListable(const std::string& name);
std::vector<std::string> SplitPatterns(const std::string& text);
// The pairs of a filter text (NUL-separated, ended by an empty text); none for null.
std::vector<FileFilter> ParseFilters(const char* pairs);
// The text of item `id` of `window` ("" without one), and a text without its outer spaces.
std::string ItemText(HWND window, int id);
std::string Trimmed(std::string text);

// The listable entries of `folder`: its folders, and its files that match one of `patterns`,
// each in byte order. False when the folder cannot be read (the lists stay empty); a folder
// that does not exist lists nothing and answers true.
bool ReadFolderEntries(const std::string& folder, const std::vector<std::string>& patterns,
                       std::vector<std::string>* folders, std::vector<std::string>* files);

// Copies the chosen path into the caller's record (lpstrFile, nFileOffset, nFileExtension,
// lpstrFileTitle); false (with FNERR_BUFFERTOOSMALL and the bytes needed in lpstrFile's
// first two bytes) when it does not fit.
bool FillRecord(OPENFILENAMEA& ofn, const std::string& chosen);

// The record checked before anything is shown: 0, or the extended error of a record of another
// size, without a file buffer or with a stale owner.
DWORD CheckFileRecord(const OPENFILENAMEA* ofn);
// The record's filter pairs ("All files" when it has none) and the 0-based pair to start with.
std::vector<FileFilter> RecordFilters(const OPENFILENAMEA& ofn, int* selected);
// The record's template (OFN_ENABLETEMPLATE: hInstance / lpTemplateName); false when it
// cannot be loaded.
bool LoadRecordTemplate(const OPENFILENAMEA& ofn, lc::DialogTemplate* out);
// Where the dialog starts: the folder of the given name, the initial folder, `remembered`
// (the last dialog's, "" for none), the current one; *initialName the given name's rest.
void StartPlace(const OPENFILENAMEA& ofn, const std::string& remembered, std::string* folder,
                std::string* initialName);
// The dialog's caption: the record's title, else "Open" or "Save As".
const char* FileDialogCaption(const OPENFILENAMEA& ofn, bool save);

// What a typed name at OK stands for, relative to `folder`: a pattern (its name part; *target
// the folder to enter and list it in, "" for `folder` itself), a folder to enter (*target), or the file (*target, with `defExt`
// when it has no extension and no such file exists).
enum class TypedName { Pattern, Folder, File };
TypedName ResolveTypedName(const std::string& folder, const std::string& typed,
                           const std::string& defExt, std::string* target);
// The checks of a chosen path by the record's flags (OFN_PATHMUSTEXIST, OFN_FILEMUSTEXIST,
// OFN_OVERWRITEPROMPT), telling or asking in a message box over `owner`; false with *refusal
// (for the log) when the path is not to be taken.
bool ConfirmChosenPath(HWND owner, const OPENFILENAMEA& ofn, bool save, const std::string& path,
                       std::string* refusal);
// Ends a call: the modal log's line and the call's answer. A dialog that was not made fails
// with CDERR_INITIALIZATION; a chosen path becomes the current folder unless OFN_NOCHANGEDIR.
BOOL EndFileCall(const OPENFILENAMEA& ofn, const std::string& described, ModalEnd how, bool driven,
                 bool chosen, const std::string& why, const std::string& chosenPath);

// The old-style dialog (OldFileDialog.cpp): GetOpenFileNameA and GetSaveFileNameA send it a
// record without OFN_EXPLORER that brings a hook or a template of its own.
BOOL RunOldFileDialog(OPENFILENAMEA* ofn, bool save);

// The file dialogs of one kind on the screen now, innermost last (a hook may open another),
// and the one among them whose window (`Run::*window`) is `hwnd`.
template <typename Run>
std::vector<Run*>& RunningDialogs()
{
    thread_local std::vector<Run*> runs;
    return runs;
}
template <typename Run, HWND Run::*window>
Run* RunningDialogOf(HWND hwnd)
{
    for (Run* run : RunningDialogs<Run>())
        if (run->*window == hwnd)
            return run;
    return nullptr;
}

}  // namespace lc::win
