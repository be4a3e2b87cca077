// Dropped files. The drop handle is our own block layout; the URI list comes from another
// client of the display and is read as outside input: bounded in count, decoded without
// producing NUL bytes, and only local absolute paths kept.
#include "platform/win/DropFiles.h"

#include "platform/base/ByteOrder.h"
#include "platform/base/HexDigit.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/Window.h"

#include <cstring>
#include <set>

namespace lc::win {

namespace {

// Three little-endian 32-bit words open the block: the number of paths at 0, the drop point's x at
// 4 and its y at 8. The paths follow, each ended by a NUL.
constexpr std::size_t kDropHeader = 12;

// The one set shared by DragAcceptFiles and DropTargetOf, created on first use.
std::set<HWND>& Acceptors()
{
    static std::set<HWND> windows;
    return windows;
}

// The paths of a drop handle, read with every offset checked against the block.
bool ReadDrop(HDROP drop, std::vector<std::string>* paths, POINT* point)
{
    if (!drop)
        return false;
    const auto* at = static_cast<const std::uint8_t*>(GlobalLock(drop));
    if (!at)
        return false;
    const std::size_t size = GlobalSize(drop);
    // The header words are read only once the block is known to hold all twelve bytes.
    bool ok = size >= kDropHeader;
    if (ok) {
        const std::uint32_t count = LoadLE32(at);
        if (point) {
            point->x = static_cast<LONG>(static_cast<std::int32_t>(LoadLE32(at + 4)));
            point->y = static_cast<LONG>(static_cast<std::int32_t>(LoadLE32(at + 8)));
        }
        std::size_t offset = kDropHeader;
        // A null `paths` skips the loop, so DragQueryPoint checks and reads the header alone.
        for (std::uint32_t i = 0; ok && i < count && paths; ++i) {
            // The search is limited to what is left of the block, and `offset` never passes its
            // end. A count larger than the stored paths therefore finds no NUL and fails.
            const void* nul = std::memchr(at + offset, 0, size - offset);
            if (!nul) {
                ok = false;
                break;
            }
            const std::size_t end = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - at);
            paths->emplace_back(reinterpret_cast<const char*>(at + offset), end - offset);
            offset = end + 1;
        }
    }
    // Every way out after the lock succeeded comes through here, which is why the loop breaks and
    // does not return.
    GlobalUnlock(drop);
    return ok;
}

// Percent-decodes `text`; false for a bad escape or an escaped NUL.
bool PercentDecode(std::string_view text, std::string* out)
{
    out->clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\0')
            return false;   // a path never holds a NUL, written or encoded
        if (text[i] != '%') {
            out->push_back(text[i]);
            continue;
        }
        // Both digits must exist: "%4" at the end of the text is refused. A complete "%20" gives 2
        // * 16 + 0 = 32, a space.
        if (i + 2 >= text.size())
            return false;
        const int high = HexDigitValue(text[i + 1]);
        const int low = HexDigitValue(text[i + 2]);
        if (high < 0 || low < 0 || (high == 0 && low == 0))
            return false;
        out->push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return true;
}

// Only `text` is folded to lower case, so `prefix` must be given in lower case. The folding is
// plain ASCII and does not depend on the locale.
bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

}  // namespace

void DragAcceptFiles(HWND window, BOOL accept)
{
    if (!window)
        return;
    if (accept)
        Acceptors().insert(window);
    else
        Acceptors().erase(window);
}

HWND DropTargetOf(HWND window)
{
    // Walks from the window under the drop up through its parents, so a child without its own
    // entry passes the drop on. IsWindow is asked because an entry stays in the set until
    // DragAcceptFiles removes it.
    for (HWND w = window; w != 0; w = GetParent(w))
        if (Acceptors().count(w) != 0 && IsWindow(w))
            return w;
    return 0;
}

UINT DragQueryFileA(HDROP drop, UINT index, char* buffer, UINT size)
{
    std::vector<std::string> paths;
    if (!ReadDrop(drop, &paths, nullptr))
        return 0;
    // This index asks for the number of paths, so it must be handled before the range check, which
    // would refuse it.
    if (index == 0xFFFFFFFFu)
        return static_cast<UINT>(paths.size());
    if (index >= paths.size())
        return 0;
    const std::string& path = paths[index];
    // Without a buffer the answer is the full length without the NUL, so a caller must add one
    // when it allocates.
    if (!buffer)
        return static_cast<UINT>(path.size());
    if (size == 0)
        return 0;
    // Size 0 was turned away above, so size - 1 cannot wrap. With size 5, "/a/bcd" is copied as
    // "/a/b" and the answer is 4.
    const std::size_t n = std::min<std::size_t>(path.size(), size - 1);
    std::memcpy(buffer, path.data(), n);
    buffer[n] = '\0';
    return static_cast<UINT>(n);
}

BOOL DragQueryPoint(HDROP drop, POINT* point)
{
    if (!point)
        return FALSE;
    return ReadDrop(drop, nullptr, point) ? TRUE : FALSE;
}

void DragFinish(HDROP drop)
{
    if (drop)
        GlobalFree(drop);
}

// Writes the layout that ReadDrop takes apart. The caller owns the returned block and releases it
// with DragFinish. Paths must hold no NUL, since ReadDrop would split them there.
HDROP MakeDropHandle(const std::vector<std::string>& paths, POINT point)
{
    if (paths.empty() || paths.size() > kMaxDroppedFiles)
        return 0;
    std::size_t size = kDropHeader;
    // Each path takes its length plus a NUL: "/a" and "/bc" need 12 + 3 + 4 = 19 bytes.
    for (const std::string& path : paths)
        size += path.size() + 1;
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    auto* at = block ? static_cast<std::uint8_t*>(GlobalLock(block)) : nullptr;
    if (!at) {
        // If the block was allocated but could not be locked, it is freed here because no handle
        // is returned to the caller.
        if (block)
            GlobalFree(block);
        return 0;
    }
    StoreLE32(at, static_cast<std::uint32_t>(paths.size()));
    StoreLE32(at + 4, static_cast<std::uint32_t>(point.x));
    StoreLE32(at + 8, static_cast<std::uint32_t>(point.y));
    std::size_t offset = kDropHeader;
    for (const std::string& path : paths) {
        std::memcpy(at + offset, path.c_str(), path.size() + 1);
        offset += path.size() + 1;
    }
    GlobalUnlock(block);
    return block;
}

ErrCode FilesOfUriList(std::string_view list, std::vector<std::string>* paths)
{
    if (!paths)
        return Fail(kErrRefused);
    paths->clear();
    std::size_t uris = 0;
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find('\n', start);
        // The last line may lack a newline; it then runs to the end of the list, and `start` moves
        // past the end and stops the loop.
        if (end == std::string_view::npos)
            end = list.size();
        std::string_view line = list.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        // Every URI counts towards the limit, even one that is skipped below, so the limit bounds
        // the work as well as the result. Going over it refuses the whole list and keeps no
        // partial one.
        if (++uris > kMaxDroppedFiles) {
            paths->clear();
            return Fail(kErrRefused);
        }
        if (!StartsWithNoCase(line, "file:"))
            continue;
        std::string_view rest = line.substr(5);
        if (rest.substr(0, 2) == "//") {
            rest.remove_prefix(2);
            const std::size_t slash = rest.find('/');
            if (slash == std::string_view::npos)
                continue;
            const std::string_view host = rest.substr(0, slash);
            if (!host.empty() && host != "localhost")
                continue;
            rest.remove_prefix(slash);
        }
        std::string path;
        if (rest.empty() || rest.front() != '/' || !PercentDecode(rest, &path))
            continue;
        paths->push_back(std::move(path));
    }
    // Unusable lines are passed over one by one; only a list that yields no path at all is an
    // error.
    return paths->empty() ? Fail(kErrRefused) : kNoErr;
}

}  // namespace lc::win
