#include "exchange/ole/PrivateFolder.h"

#include <cstdlib>
#include <vector>

#include <unistd.h>

bool MakePrivateFolder(const char* prefix, std::string* path)
{
    if (!path)
        return false;
    path->clear();
    const char* base = std::getenv("TMPDIR");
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
