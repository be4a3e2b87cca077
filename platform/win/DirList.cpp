// The folder listing of dialog list boxes, on the file search of Files.h: the rows are made
// once, sorted, and put into the list box in one go.
#include "platform/win/DirList.h"

#include "platform/win/Dialog.h"
#include "platform/win/Files.h"
#include "platform/win/ListControls.h"
#include "platform/win/Window.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A path that does not exist gives INVALID_FILE_ATTRIBUTES, which has all bits set and so the
// directory bit too; it must be ruled out before the bit is tested.
bool IsFolder(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Splits a spec into its absolute folder and its pattern ("*.*" when it names a folder).
bool SplitSpec(const char* pathSpec, std::string* folder, std::string* pattern)
{
    std::string spec = pathSpec[0] ? pathSpec : "*.*";
    char full[MAX_PATH];
    // The whole spec is tried as a folder first, so "/home/me/book" lists that folder instead of
    // looking for a file "book" in "/home/me".
    if (IsFolder(spec)) {
        *pattern = "*.*";
    } else {
        const std::size_t slash = spec.rfind('/');
        *pattern = slash == std::string::npos ? spec : spec.substr(slash + 1);
        spec = slash == std::string::npos ? std::string(".") : spec.substr(0, slash + 1);
        if (pattern->empty())
            *pattern = "*.*";
    }
    const DWORD length = GetFullPathNameA(spec.c_str(), sizeof full, full, nullptr);
    // GetFullPathNameA answers 0 on failure and the size it needs when the buffer is too small, so
    // a length that reaches the buffer size means that `full` holds no usable path.
    if (length == 0 || length >= sizeof full)
        return false;
    *folder = full;
    // Trailing slashes go so that Join and the path item see one form: "/home/me/book/" becomes
    // "/home/me/book". The size test keeps the root as "/", which DlgDirListA compares against.
    while (folder->size() > 1 && folder->back() == '/')
        folder->pop_back();
    return IsFolder(*folder);
}

std::string Join(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

}  // namespace

int DlgDirListA(HWND dialog, char* pathSpec, int listId, int staticPathId, UINT fileType)
{
    if (!pathSpec)
        return 0;
    const HWND list = GetDlgItem(dialog, listId);
    if (list == 0)
        return 0;
    std::string folder;
    std::string pattern;
    if (!SplitSpec(pathSpec, &folder, &pattern))
        return 0;

    // Both searches finish before the list is touched, so each early return of 0 leaves the old
    // rows and pathSpec in place.
    std::vector<std::string> folders;
    std::vector<std::string> files;
    WIN32_FIND_DATAA found{};
    const HANDLE find = FindFirstFileA(Join(folder, "*").c_str(), &found);
    // A search that finds nothing is an empty folder and goes on to an empty listing; other errors
    // mean that the folder could not be read.
    if (find == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_NOT_FOUND)
        return 0;
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            // In a do-while, `continue` jumps to the condition, so a skipped name still moves the
            // search on. This test also drops "." and "..".
            if (name.empty() || name.front() == '.')
                continue;
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                folders.push_back(name);
            else
                files.push_back(name);
        } while (FindNextFileA(find, &found));
        FindClose(find);
    }
    // The files that match the pattern, by the search's own matching.
    std::vector<std::string> matching;
    // The second search is skipped when only folders are wanted or the first one saw no visible
    // file.
    if ((fileType & DDL_EXCLUSIVE) == 0 && !files.empty()) {
        const HANDLE match = FindFirstFileA(Join(folder, pattern).c_str(), &found);
        if (match != INVALID_HANDLE_VALUE) {
            do {
                if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                    found.cFileName[0] != '.')
                    matching.push_back(found.cFileName);
            } while (FindNextFileA(match, &found));
            FindClose(match);
        }
    }
    std::sort(folders.begin(), folders.end());
    std::sort(matching.begin(), matching.end());

    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    if ((fileType & DDL_DIRECTORY) != 0) {
        // The -1 index of LB_INSERTSTRING appends the row as it stands, which keeps the order
        // sorted above; "[..]" therefore stays on top.
        if (folder != "/")
            SendMessageA(list, LB_INSERTSTRING, static_cast<WPARAM>(-1),
                         reinterpret_cast<LPARAM>("[..]"));
        for (const std::string& name : folders) {
            const std::string row = "[" + name + "]";
            SendMessageA(list, LB_INSERTSTRING, static_cast<WPARAM>(-1),
                         reinterpret_cast<LPARAM>(row.c_str()));
        }
    }
    for (const std::string& name : matching)
        SendMessageA(list, LB_INSERTSTRING, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(name.c_str()));
    if (staticPathId != 0)
        SetDlgItemTextA(dialog, staticPathId, folder.c_str());
    // The pattern is copied with its terminating NUL. pathSpec was last read in SplitSpec, so it
    // can be overwritten here.
    std::memmove(pathSpec, pattern.c_str(), pattern.size() + 1);
    return 1;
}

BOOL DlgDirSelectExA(HWND dialog, char* out, int size, int listId)
{
    if (!out || size <= 0)
        return FALSE;
    // The text is emptied before the first lookup, so that every later FALSE leaves a valid empty
    // string in `out`.
    out[0] = '\0';
    const HWND list = GetDlgItem(dialog, listId);
    if (list == 0)
        return FALSE;
    const LRESULT row = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (row < 0)
        return FALSE;
    const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
    if (length < 0)
        return FALSE;
    // One byte more than the reported length leaves room for the NUL that LB_GETTEXT writes; the
    // resize below then cuts the string at that NUL.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::strlen(text.c_str()));
    const bool isFolder = text.size() >= 2 && text.front() == '[' && text.back() == ']';
    if (isFolder)
        text = text.substr(1, text.size() - 2) + "/";
    // One byte is kept for the NUL: with size 5, "chapters/" is cut to "chap". The result still
    // says TRUE, because isFolder was settled before the cut.
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return isFolder ? TRUE : FALSE;
}
