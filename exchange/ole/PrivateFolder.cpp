/*
 * Makes folders with mkdtemp and keeps one record per process of those noted, grouped by owner
 * handle. Making a folder does not note it, so the caller has to do both. A noted folder goes when
 * its owner is named or when the record is destroyed at exit.
 */
#include "exchange/ole/PrivateFolder.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace {

struct NotedFolders {
    std::multimap<std::uint32_t, std::string> byOwner;
    ~NotedFolders()
    {
        for (const auto& [owner, path] : byOwner) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }
};

NotedFolders& Noted()
{
    // Built at first use; its destructor runs at a normal exit, but not after _exit.
    static NotedFolders folders;
    return folders;
}

}  // namespace

bool MakePrivateFolder(const char* prefix, std::string* path)
{
    if (!path)
        return false;
    path->clear();
    const char* base = std::getenv("TMPDIR");
    // An unset, empty or relative TMPDIR falls back to /tmp.
    std::string pattern = base && base[0] == '/' ? base : "/tmp";
    pattern += '/';
    pattern += prefix ? prefix : "lc";
    pattern += "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkdtemp makes the folder with mode 0700 under a name nobody else holds.
    if (!::mkdtemp(buffer.data()))
        return false;
    *path = buffer.data();
    return true;
}

void NotePrivateFolder(std::uint32_t owner, const std::string& path)
{
    if (!path.empty())
        Noted().byOwner.emplace(owner, path);
}

void RemovePrivateFolders(std::uint32_t owner)
{
    auto& folders = Noted().byOwner;
    const auto [first, last] = folders.equal_range(owner);
    for (auto it = first; it != last; ++it) {
        std::error_code ignored;
        std::filesystem::remove_all(it->second, ignored);
    }
    folders.erase(first, last);
}
