// PathBuffer: one path and the answers the program asks of it (the full path, the title, the
// name, the extension, whether the file exists and may be written, the path shortened with
// "..." to a width in pixels for display, the description of its file type), and
// ShortenPathForWindow, which shortens a caller's path in place.
//
//   PathBuffer path;
//   if (path.Init("/home/me/brochures/spring.g65") != lc::kNoErr) ...;   // cut to 258 bytes
//   SetWindowTextA(label, path.ShortenToWidth(label, 0));   // "/.../spring.g65" when narrow
//   const char* kind = path.FileTypeName();                 // the publication type's name
//
// Paths are UTF-8 POSIX paths (platform/win/Files.h): "/" separates names, names keep their
// case, a backslash is an ordinary byte of a name. Every query writes the one result buffer of
// the object and answers it, so an answer is valid until the next query on the same object.
// The file queries answer bytes of the path; the display answers (ShortenToWidth,
// FileTypeName) are text in the system code page, ready for the A-style window calls.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"

#include <cstddef>
#include <cstdint>

namespace lc {

// Bytes of a path a PathBuffer keeps, and the size of its result buffer (with the NUL).
inline constexpr std::size_t kPathBufferPathLength = 258;
inline constexpr std::size_t kPathBufferResultSize = 260;

class PathBuffer {
public:
    // The empty path.
    PathBuffer();

    // The empty path, then Set(path) when a path is given; null leaves the path empty and
    // answers kNoErr. Answers what Set answers.
    [[nodiscard]] ErrCode Init(const char* path);
    // Copies `path`. A path of more than kPathBufferPathLength bytes keeps its first 258
    // bytes, cut back to the start of the character the cut would split (UTF-8, or the system
    // code page's double-byte characters for a path that is not UTF-8), and answers
    // kErrSpecBadPath so that the caller knows the path no longer names its file; a null path
    // is refused with kErrRefused and the path left as it was.
    [[nodiscard]] ErrCode Set(const char* path);
    // Replaces the extension of the last name: "a/b.txt" with ".g65" (or "g65") becomes
    // "a/b.g65", "a/b" becomes "a/b.g65"; a null or empty extension removes it. kErrSpecBadPath,
    // the path unchanged, when the path has no last name (empty, or ending in "/") or the new
    // path would be longer than kPathBufferPathLength bytes.
    [[nodiscard]] ErrCode SetExtension(const char* extension);

    // The path as held, never null.
    [[nodiscard]] const char* Path() const { return m_path; }

    // The absolute path (relative to the current folder, "." and ".." and repeated "/"
    // removed by the text, links not followed); empty for an empty path or one whose absolute
    // form does not fit the result.
    const char* FullPath();
    // The last name of the path: "/a/b.g65" gives "b.g65"; empty when the path is empty or
    // ends in "/".
    const char* Title();
    // The last name without its extension: "/a/b.tar.g65" gives "b.tar".
    const char* Name();
    // The extension of the last name with its dot: from the last dot that is not the name's
    // first byte ("b.g65" gives ".g65", "b." gives "."); empty when there is none (".profile",
    // "b", "..").
    const char* Extension();

    // Whether the file or folder exists; whether it exists and this program may write it.
    // False for an empty path.
    [[nodiscard]] bool Exists() const;
    [[nodiscard]] bool Writable() const;

    // The path as the window shows it, shortened to `width` pixels as measured with the text
    // extent on the window's device context (whatever font it holds); width 0 means the
    // client area's width less one. A path that fits comes back whole. Otherwise the first
    // directory after the leading "/" gives way to "...", then one directory after another
    // ("/a/b/c/file.txt" becomes "/.../b/c/file.txt", "/.../c/file.txt", "/.../file.txt");
    // when that is still too wide the name is cut from the end of its stem, one character at a
    // time, and "..." and the extension without its dot follow the cut ("/.../fil...txt",
    // "/.../fi...txt" ... "/.../...txt"). The first of these that fits is the answer, or the
    // last one when none fits. A double-byte character is never cut. The answer is in the
    // system code page (a path that is not UTF-8 is taken as it stands). Empty for a null or
    // stale window, or when the text cannot be measured.
    const char* ShortenToWidth(HWND window, int width);

    // The description of the file type that the extension names, from the program's table of
    // the file types it reads and writes, in the system code page: ".g65" (in any case) gives
    // the publication's description, ".t65" the template's. Null for a path without an
    // extension and for an extension the table does not hold.
    const char* FileTypeName();

private:
    const char* Answer(const char* text, std::size_t length);

    char m_path[kPathBufferPathLength + 1];
    char m_result[kPathBufferResultSize];
};

// Shortens the NUL-terminated `path` in place for `window` at `width`, as
// PathBuffer::ShortenToWidth does: when the answer is not empty it replaces the path. The path
// is display text afterwards, in the system code page. kErrRefused, the path unchanged, for a
// null path, a size of 0, an empty answer (null or stale window), or an answer that does not
// fit `size` bytes with its NUL (a short path can come back longer, "/file.txt" as
// "/fil...txt"). A path longer than kPathBufferPathLength bytes is shortened from its first
// 258 bytes.
[[nodiscard]] ErrCode ShortenPathForWindow(char* path, std::size_t size, HWND window, int width);

}  // namespace lc
