/*
 * Opens shared libraries by path and hands out use-counted handles that LCAdditionEntry and
 * LCUnloadAddition look up in one table. The mutex stays held while dlopen and dlclose run library
 * code, so an Addition's initialisers and finalisers must not call these functions.
 */
#include "platform/plugmgr/Additions.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>

namespace {

struct Loaded {
    void* library = nullptr;
    std::string path;
    int uses = 0;
};

std::mutex g_lock;
std::map<std::uint32_t, Loaded> g_loaded;
// Starts at 1 because 0 is what a failed load leaves in *addition.
std::uint32_t g_next = 1;

}  // namespace

lc::ErrCode LCLoadAddition(const char* path, std::uint32_t* addition)
{
    if (!addition)
        return lc::Fail(lc::kErrRefused);
    *addition = 0;
    if (!path || path[0] != '/')
        return lc::Fail(kErrAdditionLoad);
    std::lock_guard<std::mutex> hold(g_lock);
    for (auto& [id, loaded] : g_loaded) {
        // Compares the text of the path, so another spelling of the same file gets its own handle.
        if (loaded.path == path) {
            ++loaded.uses;
            *addition = id;
            return lc::kNoErr;
        }
    }
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return lc::Fail(kErrAdditionLoad);
    const std::uint32_t id = g_next++;
    g_loaded[id] = Loaded{library, path, 1};
    *addition = id;
    return lc::kNoErr;
}

void* LCAdditionEntry(std::uint32_t addition, const char* name)
{
    if (!name)
        return nullptr;
    std::lock_guard<std::mutex> hold(g_lock);
    const auto at = g_loaded.find(addition);
    return at == g_loaded.end() ? nullptr : dlsym(at->second.library, name);
}

void LCUnloadAddition(std::uint32_t addition)
{
    std::lock_guard<std::mutex> hold(g_lock);
    const auto at = g_loaded.find(addition);
    // With two uses, the first call only lowers the count to 1.
    if (at == g_loaded.end() || --at->second.uses > 0)
        return;
    dlclose(at->second.library);
    g_loaded.erase(at);
}
