#include "platform/win/Module.h"

#include "platform/win/ProcessStateInternal.h"

#include "platform/base/HandleSeeds.h"
#include "platform/base/HandleTable.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <system_error>
#include <utility>

#include <dlfcn.h>

// One table of loaded modules. An entry holds one dlopen reference per use, so that
// FreeLibrary can give back exactly one with each call and the dynamic loader's own count
// decides when the file is unmapped.
namespace {

struct LoadedModule {
    void* library = nullptr;   // the dlopen handle
    std::uint32_t uses = 0;
};

// Kept by the reset: unloading a module under its users would crash them.
struct ModuleState : lc::win::StatePart {
    static constexpr lc::win::PartId kPart = lc::win::PartId::Modules;
    std::mutex mutex;
    lc::HandleTable<LoadedModule> modules{lc::kLoadedModuleSeed};
    std::vector<std::string> folders;   // set by SetModuleFolders; empty: the default
};

ModuleState& Modules()
{
    return lc::win::State().Part<ModuleState>();
}

// The executable's "../lib", or nothing when the executable cannot be found.
std::vector<std::string> DefaultFolders()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || program.empty())
        return {};
    return {(program.parent_path().parent_path() / "lib").lexically_normal().string()};
}

std::vector<std::string> FoldersInEffect(const ModuleState& state)
{
    return state.folders.empty() ? DefaultFolders() : state.folders;
}

bool EndsWithDll(std::string_view name)
{
    if (name.size() < 4)
        return false;
    const std::string_view suffix = name.substr(name.size() - 4);
    return suffix[0] == '.' && (suffix[1] | 0x20) == 'd' && (suffix[2] | 0x20) == 'l' &&
           (suffix[3] | 0x20) == 'l';
}

// The first folder that holds `fileName`, joined with it; empty when none does.
std::string FindModuleFile(const std::vector<std::string>& folders, const std::string& fileName)
{
    for (const std::string& folder : folders) {
        if (folder.empty())
            continue;
        const std::filesystem::path candidate = std::filesystem::path(folder) / fileName;
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error))
            return candidate.string();
    }
    return {};
}

}  // namespace

namespace lc {

ErrCode MapModuleName(const char* name, std::string* fileName)
{
    if (!name)
        return Fail(kErrModuleName);
    const std::string_view view(name);
    if (!EndsWithDll(view) || view.size() == 4)
        return Fail(kErrModuleName);
    if (view.find_first_of("/\\") != std::string_view::npos)
        return Fail(kErrModuleName);
    const std::string_view stem = view.substr(0, view.size() - 4);
    if (stem == "." || stem == "..")
        return Fail(kErrModuleName);
    *fileName = "lib" + std::string(stem) + ".so";
    return kNoErr;
}

void SetModuleFolders(std::vector<std::string> folders)
{
    ModuleState& state = Modules();
    std::lock_guard lock(state.mutex);
    state.folders = std::move(folders);
}

std::vector<std::string> GetModuleFolders()
{
    ModuleState& state = Modules();
    std::lock_guard lock(state.mutex);
    return FoldersInEffect(state);
}

}  // namespace lc

HMODULE LoadLibraryA(const char* name)
{
    std::string fileName;
    if (lc::MapModuleName(name, &fileName) != lc::kNoErr)
        return kNullHandle;

    ModuleState& state = Modules();
    std::lock_guard lock(state.mutex);
    const std::string path = FindModuleFile(FoldersInEffect(state), fileName);
    if (path.empty()) {
        lc::IgnoreCode(lc::Fail(lc::kErrModuleNotFound), "the null handle reports it");
        return kNullHandle;
    }
    // Local binding keeps a module's entry names from being found in place of the program's
    // own functions of the same names (or the other way round).
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        lc::IgnoreCode(lc::Fail(lc::kErrModuleLoad), "the null handle reports it");
        return kNullHandle;
    }

    HMODULE found = kNullHandle;
    state.modules.ForEach([&](std::uint32_t id, const LoadedModule& module) {
        if (module.library == library)
            found = id;
    });
    if (found != kNullHandle) {
        ++state.modules.Lookup(found)->uses;
        return found;
    }

    auto module = std::unique_ptr<LoadedModule>(new (std::nothrow) LoadedModule{library, 1});
    const HMODULE id = module ? state.modules.Add(std::move(module)) : kNullHandle;
    if (id == kNullHandle) {
        dlclose(library);
        lc::IgnoreCode(lc::Fail(lc::kErrNoMemory), "the null handle reports it");
    }
    return id;
}

void* GetProcAddress(HMODULE module, const char* name)
{
    // A "name" in the lowest 64 KiB is an ordinal number, which modules here do not have.
    if (reinterpret_cast<std::uintptr_t>(name) < 0x10000) {
        lc::IgnoreCode(lc::Fail(lc::kErrModuleNoEntry), "null reports it");
        return nullptr;
    }
    ModuleState& state = Modules();
    std::lock_guard lock(state.mutex);
    LoadedModule* loaded = nullptr;
    if (state.modules.Find(module, &loaded) != lc::kNoErr)
        return nullptr;
    void* entry = dlsym(loaded->library, name);
    if (!entry)
        lc::IgnoreCode(lc::Fail(lc::kErrModuleNoEntry), "null reports it");
    return entry;
}

BOOL FreeLibrary(HMODULE module)
{
    ModuleState& state = Modules();
    std::lock_guard lock(state.mutex);
    LoadedModule* loaded = nullptr;
    if (state.modules.Find(module, &loaded) != lc::kNoErr)
        return 0;
    void* library = loaded->library;
    if (--loaded->uses == 0)
        lc::IgnoreCode(state.modules.Remove(module), "the id was found just above");
    dlclose(library);
    return 1;
}
