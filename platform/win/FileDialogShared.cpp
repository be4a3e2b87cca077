// What the explorer-style and the old-style file dialogs share (FileDialogInternal.h).
#include "platform/win/FileDialogInternal.h"

#include "platform/base/ByteOrder.h"
#include "platform/base/CodePage.h"
#include "platform/win/Dialog.h"
#include "platform/win/Files.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Window.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace lc::win {

// The test for an empty name keeps front() from being called on an empty string. A root folder
// gets no second slash: "/" and "a" give "/a", "/d" and "a" give "/d/a".
std::string Join(const std::string& folder, const std::string& name)
{
    if (!name.empty() && name.front() == '/')
        return name;
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string FullPath(const std::string& path)
{
    char full[4096];
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    // GetFullPathNameA answers 0 on failure and the size it needs when the buffer is too small. In
    // both cases `full` holds no usable path, so the caller gets its own text back.
    return length == 0 || length >= sizeof full ? path : std::string(full, length);
}

bool IsFolder(const std::string& path)
{
    struct stat info {};
    // stat follows symbolic links, so a link to a folder counts as a folder; a path that cannot be
    // examined counts as none.
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFile(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string ParentOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // A slash at index 0 is itself the parent: "/a" gives "/", where substr(0, 0) would give an
    // empty text. "/a/b" gives "/a".
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool HasExtension(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    // The last dot decides: "a.g65" has an extension, ".g65" and "a." have none.
    return dot != std::string::npos && dot > 0 && dot + 1 < name.size();
}

bool HasWildcard(const std::string& name)
{
    return name.find_first_of("*?") != std::string::npos;
}

bool IsListable(const std::string& name)
{
    // The leading dot also keeps "." and ".." out of the lists.
    if (name.empty() || name.front() == '.' || !lc::IsValidUtf8(name))
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        // Where char is signed, the bytes of a multi-byte UTF-8 character are negative and would
        // pass for control characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

std::vector<std::string> SplitPatterns(const std::string& text)
{
    std::vector<std::string> patterns;
    std::size_t start = 0;
    while (start <= text.size()) {
        // After the last ';' find answers npos, which min turns into the end of the text. In
        // "*.g65; *.t65" the pieces end at 5 and 12; start then becomes 13, past the size, and the
        // loop stops.
        const std::size_t end = std::min(text.find(';', start), text.size());
        std::string pattern = text.substr(start, end - start);
        // A piece of nothing but spaces is emptied here, since npos as a count erases everything.
        // The next line then computes npos + 1, which wraps to 0 and is harmless on an empty text.
        pattern.erase(0, pattern.find_first_not_of(' '));
        pattern.erase(pattern.find_last_not_of(' ') + 1);
        if (!pattern.empty())
            patterns.push_back(pattern);
        start = end + 1;
    }
    return patterns;
}

std::vector<FileFilter> ParseFilters(const char* pairs)
{
    std::vector<FileFilter> filters;
    while (pairs && *pairs) {
        FileFilter filter;
        filter.description = pairs;
        // Steps over the description and its NUL to the pattern text. With "Text", "*.txt" and the
        // closing empty text, this advances 5 and the later step 6, which lands on the empty text
        // that ends the loop.
        pairs += filter.description.size() + 1;
        filter.patterns = SplitPatterns(pairs);
        pairs += std::strlen(pairs) + 1;
        if (filter.patterns.empty())
            filter.patterns.push_back("*");
        filters.push_back(std::move(filter));
    }
    return filters;
}

std::string ItemText(HWND window, int id)
{
    const HWND item = GetDlgItem(window, id);
    const int length = item != 0 ? GetWindowTextLengthA(item) : 0;
    // One byte more than the length, because GetWindowTextA also writes a NUL; the resize below
    // takes off that NUL and anything unfilled.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    if (length > 0)
        GetWindowTextA(item, text.data(), length + 1);
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::string Trimmed(std::string text)
{
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

bool ReadFolderEntries(const std::string& folder, const std::vector<std::string>& patterns,
                       std::vector<std::string>* folders, std::vector<std::string>* files)
{
    // Cleared before the search starts, so that an early return cannot leave the entries of an
    // earlier folder in the lists.
    folders->clear();
    files->clear();
    WIN32_FIND_DATAA found{};
    const HANDLE find = FindFirstFileA(Join(folder, "*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        const std::string name = found.cFileName;
        if (!IsListable(name))
            continue;
        // Folders skip the patterns, so they can still be entered while a filter such as "*.g65"
        // hides most files.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            folders->push_back(name);
        } else if (std::any_of(patterns.begin(), patterns.end(), [&](const std::string& pattern) {
                       // any_of stops at the first match, so a file that fits several patterns is
                       // listed once.
                       return NameMatchesPattern(pattern, name);
                   })) {
            files->push_back(name);
        }
    } while (FindNextFileA(find, &found));
    FindClose(find);
    // The search answers names in byte order already.
    return true;
}

bool FillRecord(OPENFILENAMEA& ofn, const std::string& chosen)
{
    // The 1 is for the closing NUL: a buffer of 10 bytes takes a path of at most 9.
    if (chosen.size() + 1 > ofn.nMaxFile) {
        if (ofn.nMaxFile >= 2) {
            // The size has to fit in 16 bits, so larger needs are reported as 0xFFFF. A path of
            // 300 bytes needs 301, stored low byte first as 2D 01.
            const auto needed = static_cast<WORD>(std::min<std::size_t>(chosen.size() + 1, 0xFFFF));
            lc::StoreLE16(ofn.lpstrFile, needed);
        }
        CommonDialogError() = FNERR_BUFFERTOOSMALL;
        return false;
    }
    std::memcpy(ofn.lpstrFile, chosen.c_str(), chosen.size() + 1);
    const std::size_t slash = chosen.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = chosen.rfind('.');
    ofn.nFileOffset = static_cast<WORD>(std::min<std::size_t>(nameStart, 0xFFFF));
    // The dot must come after the name's first character, so a dot in a folder name or a leading
    // one gives 0. For "/tmp/a.g65" the name starts at 5, the dot is at 6 and the extension at 7.
    ofn.nFileExtension = static_cast<WORD>(
        dot != std::string::npos && dot > nameStart ? std::min<std::size_t>(dot + 1, 0xFFFF) : 0);
    if (ofn.lpstrFileTitle && ofn.nMaxFileTitle > 0) {
        // Unlike the path, a title that is too long is cut to fit and is no error. The test above
        // for a size over 0 keeps the unsigned subtraction from wrapping.
        const std::size_t length =
            std::min<std::size_t>(chosen.size() - nameStart, ofn.nMaxFileTitle - 1);
        std::memcpy(ofn.lpstrFileTitle, chosen.c_str() + nameStart, length);
        ofn.lpstrFileTitle[length] = '\0';
    }
    return true;
}

DWORD CheckFileRecord(const OPENFILENAMEA* ofn)
{
    // The size comes first, so the other fields are read only from a record of a known layout.
    if (!ofn || (ofn->lStructSize != sizeof(OPENFILENAMEA) &&
                 ofn->lStructSize != kOpenFileNameShortSize))
        return CDERR_STRUCTSIZE;
    // An owner of 0 is allowed. StartPlace and FillRecord use lpstrFile without a null test of
    // their own and rely on this check.
    if (!ofn->lpstrFile || ofn->nMaxFile == 0 ||
        (ofn->hwndOwner != 0 && !IsWindow(ofn->hwndOwner)))
        return CDERR_INITIALIZATION;
    return 0;
}

std::vector<FileFilter> RecordFilters(const OPENFILENAMEA& ofn, int* selected)
{
    std::vector<FileFilter> filters = ParseFilters(ofn.lpstrFilter);
    // At least one pair is always returned, so *selected is a valid index. nFilterIndex counts
    // from 1: with three pairs, 3 selects index 2, while 0 or 4 falls back to index 0.
    if (filters.empty())
        filters.push_back(FileFilter{"All files", {"*"}});
    *selected = ofn.nFilterIndex >= 1 && ofn.nFilterIndex <= filters.size()
                    ? static_cast<int>(ofn.nFilterIndex - 1)
                    : 0;
    return filters;
}

bool LoadRecordTemplate(const OPENFILENAMEA& ofn, lc::DialogTemplate* out)
{
    // A value up to 0xFFFF is a numeric resource id carried in the pointer, not an address, and
    // must not be read as text.
    const auto name = reinterpret_cast<std::uintptr_t>(ofn.lpTemplateName);
    return name <= 0xFFFF ? LoadDialogResource(ofn.hInstance, static_cast<WORD>(name), out)
                          : LoadDialogResource(ofn.hInstance, ofn.lpTemplateName, out);
}

void StartPlace(const OPENFILENAMEA& ofn, const std::string& remembered, std::string* folder,
                std::string* initialName)
{
    // The initial name, read no further than the buffer: one without its NUL is none.
    const std::size_t length = strnlen(ofn.lpstrFile, ofn.nMaxFile);
    std::string given = length < ofn.nMaxFile ? std::string(ofn.lpstrFile, length) : "";
    std::string start;
    if (given.find('/') != std::string::npos) {
        const std::string parent = FullPath(ParentOf(given));
        // Only when the folder exists is the name cut down to its last part. Otherwise `given`
        // keeps its slashes and the places below are tried in turn, each only while `start` is
        // empty.
        if (IsFolder(parent)) {
            start = parent;
            given = NameOf(given);
        }
    }
    if (start.empty() && ofn.lpstrInitialDir && IsFolder(ofn.lpstrInitialDir))
        start = FullPath(ofn.lpstrInitialDir);
    if (start.empty() && !remembered.empty() && IsFolder(remembered))
        start = remembered;
    if (start.empty())
        start = FullPath(".");
    // Trailing slashes go so that Join does not double them; the size test keeps the root "/"
    // whole.
    while (start.size() > 1 && start.back() == '/')
        start.pop_back();
    *folder = start;
    *initialName = given;
}

const char* FileDialogCaption(const OPENFILENAMEA& ofn, bool save)
{
    // The pointer is the record's own title or a literal: the caller must not free it, and it
    // lasts no longer than that title.
    return ofn.lpstrTitle ? ofn.lpstrTitle : (save ? "Save As" : "Open");
}

TypedName ResolveTypedName(const std::string& folder, const std::string& typed,
                           const std::string& defExt, std::string* target)
{
    if (HasWildcard(NameOf(typed))) {
        *target = typed.find('/') != std::string::npos ? Join(folder, ParentOf(typed)) : "";
        return TypedName::Pattern;
    }
    std::string path = FullPath(Join(folder, typed));
    // Tested before the default extension is added, so typing the name of an existing folder
    // enters it rather than naming a file.
    if (IsFolder(path)) {
        *target = path;
        return TypedName::Folder;
    }
    // With "g65", "/d/a" becomes "/d/a.g65", unless a file "/d/a" exists, which is then taken as
    // typed. defExt is expected without its dot, which is added here.
    if (!HasExtension(NameOf(path)) && !defExt.empty() && !IsFile(path))
        path += "." + defExt;
    *target = path;
    return TypedName::File;
}

bool ConfirmChosenPath(HWND owner, const OPENFILENAMEA& ofn, bool save, const std::string& path,
                       std::string* refusal)
{
    const DWORD flags = ofn.Flags;
    const std::string shown = NameOf(path);
    const char* caption = FileDialogCaption(ofn, save);
    // Either flag asks for the folder, in a save as well; the file itself is required only when
    // opening.
    if ((flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !IsFolder(ParentOf(path))) {
        *refusal = "the folder of \"" + LogText(path.c_str()) + "\" does not exist";
        MessageBoxA(owner,
                    (ParentOf(path) + "\nThe folder does not exist.\nCheck the path and try again.").c_str(),
                    caption, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (!save && (flags & OFN_FILEMUSTEXIST) && !IsFile(path)) {
        *refusal = "\"" + LogText(path.c_str()) + "\" does not exist";
        MessageBoxA(owner, (shown + "\nFile not found.\nCheck the file name and try again.").c_str(),
                    caption, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // The order matters: the question is put only if the flag is set and the file exists. Any
    // answer but IDYES, a message box that fails included, keeps the old file.
    if (save && (flags & OFN_OVERWRITEPROMPT) && IsFile(path) &&
        MessageBoxA(owner, (shown + " already exists.\nDo you want to replace it?").c_str(), caption,
                    MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
        *refusal = "\"" + LogText(path.c_str()) + "\" exists and was not to be replaced";
        return false;
    }
    return true;
}

BOOL EndFileCall(const OPENFILENAMEA& ofn, const std::string& described, ModalEnd how, bool driven,
                 bool chosen, const std::string& why, const std::string& chosenPath)
{
    // Comes before `chosen` is looked at, so a dialog that was not created fails whatever the
    // other arguments say.
    if (how == ModalEnd::NotCreated) {
        AppendModalLog(described + ": could not be created; cancelled");
        CommonDialogError() = CDERR_INITIALIZATION;
        return FALSE;
    }
    const std::string where = driven ? "" : " on the display";
    // CommonDialogError is left as it is here, so an error set earlier, such as FillRecord's
    // FNERR_BUFFERTOOSMALL, stays readable by the caller.
    if (!chosen) {
        AppendModalLog(described + where + (why.empty() ? "" : ": " + why) + ": cancelled");
        return FALSE;
    }
    const std::string folder = ParentOf(chosenPath);
    // The current folder belongs to the whole process, and later relative paths and StartPlace's
    // last fallback depend on it. A failed chdir is only logged; the call still succeeds with the
    // chosen path.
    if (!(ofn.Flags & OFN_NOCHANGEDIR) && chdir(folder.c_str()) != 0)
        AppendModalLog(described + ": the current folder stays, " + folder + " cannot be entered");
    AppendModalLog(described + where + ": chose \"" + LogText(chosenPath.c_str()) + "\"");
    return TRUE;
}

}  // namespace lc::win
