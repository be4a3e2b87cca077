/*
 * Loads linguistic engine modules from shared libraries and passes spelling, hyphenation and user
 * dictionary work to them. LingInit comes first: it opens the resource file, scans the module
 * folders and builds one language list in which each service slot points to the module that serves
 * it. Services are opened on demand within a budget of units; when it runs short, the languages
 * used longest ago are closed, then other modules unloaded. A session (begin, set a language,
 * words, end) keeps one current language for hyphenation and one for spelling. Status stores the
 * detailed error code for GetLingError and reduces it for the caller.
 */
#include "storyeditor/LingManager.h"

#include "platform/resources/Resources.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <list>
#include <memory>
#include <optional>

namespace {

namespace fs = std::filesystem;

// The index here is the slot number used throughout: 0 user dictionary, 1 hyphenation, 2 spelling.
// Engines are given the bit, the functions of this file the index.
constexpr std::uint16_t kServiceBits[3] = {kLingServiceUserDictionary, kLingServiceHyphenation,
                                           kLingServiceSpelling};
// What a slot covers in a services word. Hyphenation takes its capability bits along, so they come
// and go with it.
constexpr std::uint16_t kServiceMasks[3] = {0x0001, 0x7002, 0x0004};
constexpr std::size_t kMaxPath = 255;
constexpr std::size_t kMaxInstallFolder = 189;
// The total that costs and needs are reckoned against. They are figures the modules declare;
// nothing here measures them.
constexpr int kUnits = 1024;

// A length-prefixed copy of a string (cut to 255 bytes).
std::array<std::uint8_t, 257> Prefixed(const std::string& text)
{
    // Room for the length byte, 255 characters and a NUL, which the zeroed array supplies: "abc"
    // becomes 3, a, b, c, 0.
    std::array<std::uint8_t, 257> out{};
    const std::size_t n = std::min<std::size_t>(text.size(), 255);
    out[0] = static_cast<std::uint8_t>(n);
    std::memcpy(out.data() + 1, text.data(), n);
    return out;
}

// The length byte comes from the module, so it is held to the field: a 34-byte name yields at most
// 33 characters.
std::string Unprefixed(const std::uint8_t* text, std::size_t capacity)
{
    const std::size_t n = std::min<std::size_t>(text[0], capacity - 1);
    return std::string(reinterpret_cast<const char*>(text + 1), n);
}

struct ModuleRec;

// One service of one language. From 2 up the state counts activations: 3 means two users, and only
// the step from 2 to 1 reaches the engine. `module` is not owned; `open` and `instance` have a
// meaning only while the state says so.
struct Slot {
    std::uint8_t state = 0;   // 0 closed, 1 open, 2 and up active
    std::uintptr_t open = 0;
    std::uintptr_t instance = 0;
    std::uint32_t extra = 0;
    ModuleRec* module = nullptr;
    std::uint8_t usage[4] = {};
};

// One language merged over the modules, so its slots may belong to different ones. openCount is
// the number of slots not closed; at 0 CloseSlots takes the language off the open list.
struct LanguageRec {
    std::int16_t id = 0;
    std::uint16_t code = 0;
    std::uint16_t services = 0;
    std::uint16_t order = 0xFFFF;
    std::uint8_t openCount = 0;
    Slot slots[3];
};

// A record keeps its paths after UnloadModule, so OpenSlot can load the library again. It has no
// destructor that closes the library: UnloadModule must run before it is freed.
struct ModuleRec {
    std::uint16_t services = 0;
    bool loaded = false;
    std::uintptr_t context = 0;
    const LingEngineTable* table = nullptr;
    std::uint8_t cost = 0;
    std::uint8_t need[4] = {};
    std::uint8_t minimumNeed[4] = {};
    std::string path, dataFolder, networkDataFolder, languageFolder, networkLanguageFolder;
    std::string name, version;
    void* library = nullptr;
    std::int16_t languageCount = 0;
};

// `languages` and `modules` own their records; `open`, `hyphenation`, `spelling` and the slots
// only point to them, which is why the records sit at fixed addresses behind unique_ptr. A current
// id of 0 means no session, -1 a session without a usable language.
struct Manager {
    std::list<std::unique_ptr<ModuleRec>> modules;
    std::list<std::unique_ptr<LanguageRec>> languages;   // in order-table order
    std::list<LanguageRec*> open;                          // most recently used first
    std::int16_t maxId = 0;
    std::uint16_t wanted = 7;
    std::uint16_t marker = '~';
    std::int16_t lastError = 0;
    std::int16_t hyphenationId = 0;
    LanguageRec* hyphenation = nullptr;
    std::int16_t spellingId = 0;
    LanguageRec* spelling = nullptr;
    LingLimits limits;
    std::uint16_t usageTotal = 0;
    std::uint16_t fourthTotal = 0;
    HMODULE resources = 0;
    LingReporter reporter = nullptr;
};

// Holds a value exactly while the manager runs. An error that arises without a manager, or that
// ends it, goes to g_staticError.
std::optional<Manager> g_manager;
std::int16_t g_staticError = 0;

Manager* M() { return g_manager ? &*g_manager : nullptr; }

// Stores the code, 0 included, so a success clears the previous error. Callers get 0,
// kLingNotFound, or -1 for everything else.
std::int16_t Status(std::int16_t code)
{
    if (Manager* m = M())
        m->lastError = code;
    else
        g_staticError = code;
    return code == 0 ? 0 : code == kLingNotFound ? kLingNotFound : -1;
}

// Without resources this returns 0 and leaves the buffer alone, which is why callers clear it
// first. A negative result of ResLoadString counts as 0.
std::int16_t LoadString(std::uint32_t id, char* buffer, std::int32_t size)
{
    Manager* m = M();
    if (!m || !m->resources || size <= 0)
        return 0;
    buffer[0] = 0;
    const std::int32_t n = ResLoadString(m->resources, 0, id, buffer, size);
    return static_cast<std::int16_t>(std::max<std::int32_t>(n, 0));
}

void Report(std::int16_t code, const std::string& detail)
{
    Manager* m = M();
    if (!m || !m->reporter)
        return;
    char text[257] = {};
    GetLingErrorText(sizeof text - 1, text, code);
    // The prefixed copies last only for this call, so a reporter must copy what it wants to keep.
    m->reporter(Prefixed(text).data(), Prefixed(detail).data(), code);
}

// Order matters: terminate runs while the library is still mapped, and the table pointer is
// dropped before dlclose, as the table lies in the library. A second call finds nothing to do.
void UnloadModule(ModuleRec* module)
{
    Manager* m = M();
    if (!module->loaded && !module->library)
        return;
    if (module->loaded && module->table && module->table->terminate)
        module->table->terminate(module->context);
    if (module->loaded && m)
        m->usageTotal = static_cast<std::uint16_t>(std::max(0, m->usageTotal - module->cost));
    module->loaded = false;
    module->table = nullptr;
    if (module->library)
        dlclose(module->library);
    module->library = nullptr;
}

// Loads the module's library by its full path and binds its entry point.
std::int16_t LoadModule(ModuleRec* module, std::int16_t reload, LingReporter reporter)
{
    if (module->loaded)
        return 0;
    Manager* m = M();
    // dlopen searches the system's library folders for a name without a slash; insisting on an
    // absolute path ties it to the file the scan found. RTLD_NOW makes unresolved symbols fail
    // here and not at a later call, and RTLD_LOCAL keeps one module's symbols from serving
    // another.
    const bool fullPath = fs::path(module->path).is_absolute();
    void* library = fullPath ? dlopen(module->path.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
    void* entry = library ? dlsym(library, kLingEntryName) : nullptr;
    if (!entry) {
        if (library)
            dlclose(library);
        if (reporter)
            Report(kLingErrModuleLoad, module->path);
        return -1;
    }
    module->library = library;
    // These copies end with this function, so the engine may use the strings only during the entry
    // call. An empty network folder is passed as null.
    const auto path = Prefixed(module->path);
    const auto data = Prefixed(module->dataFolder);
    const auto networkData = Prefixed(module->networkDataFolder);
    const auto language = Prefixed(module->languageFolder);
    const auto networkLanguage = Prefixed(module->networkLanguageFolder);
    const LingEngineTable* table = reinterpret_cast<LingEntryPoint>(entry)(
        path.data(), data.data(), module->networkDataFolder.empty() ? nullptr : networkData.data(),
        language.data(), module->networkLanguageFolder.empty() ? nullptr : networkLanguage.data(),
        reload, reporter, &module->context);
    if (!table) {
        dlclose(library);
        module->library = nullptr;
        return -1;
    }
    module->table = table;
    module->loaded = true;
    // Tested before a table function is called, because the layout of the table depends on the
    // version.
    if ((table->version >> 16) != kLingEngineVersion) {
        if (reporter)
            Report(kLingErrModuleVersion, module->path);
        module->loaded = false;   // never entered: nothing to terminate
        UnloadModule(module);
        return -1;
    }
    LingModuleInfo info{};
    if (const std::int16_t status = table->getModuleInfo(module->context, &info); status != 0) {
        UnloadModule(module);
        return status;
    }
    module->name = Unprefixed(info.name, sizeof info.name);
    module->version = Unprefixed(info.version, sizeof info.version);
    module->services = static_cast<std::uint16_t>(info.services[0] | info.services[1] << 8);
    module->cost = info.cost;
    std::memcpy(module->need, info.need, 4);
    std::memcpy(module->minimumNeed, info.minimumNeed, 4);
    // Booked on each load, as UnloadModule takes it off again.
    if (m)
        m->usageTotal = static_cast<std::uint16_t>(m->usageTotal + module->cost);
    return 0;
}

LanguageRec* FindLanguage(std::int16_t id)
{
    Manager* m = M();
    if (!m)
        return nullptr;
    for (auto& language : m->languages)
        if (language->id == id)
            return language.get();
    return nullptr;
}

// The module's languages into the language list (ordered by the order table).
std::int16_t ReadLanguages(ModuleRec* module)
{
    Manager* m = M();
    std::vector<std::uint16_t> order;
    if (HRSRC found = FindResourceA(m->resources, 1, kLingOrderTableType)) {
        if (HGLOBAL loaded = LoadResource(m->resources, found)) {
            const auto* words = static_cast<const std::uint8_t*>(LockResource(loaded));
            const DWORD size = SizeofResource(m->resources, found);
            // The resource is a row of little-endian words: a count, then the order of id 1, id 2
            // and so on. The count is held to what the resource can contain: 10 bytes allow at
            // most 10 / 2 - 1 = 4 entries.
            if (words && size >= 2) {
                const std::size_t count =
                    std::min<std::size_t>(words[0] | words[1] << 8, size / 2 - 1);
                for (std::size_t i = 0; i < count; ++i)
                    order.push_back(static_cast<std::uint16_t>(words[2 + 2 * i] |
                                                               words[3 + 2 * i] << 8));
            }
            FreeResource(loaded);
        }
    }
    // The engine keeps the position: 1 starts its list, 0 asks for the next language and
    // kLingNotFound ends it.
    for (std::int16_t first = 1;; first = 0) {
        std::int16_t id = 0;
        std::uint16_t code = 0, services = 0;
        const std::int16_t status =
            module->table->enumLanguages(module->context, first, &id, &code, &services);
        if (status == kLingNotFound)
            break;
        if (status != 0)
            return status;
        if (id <= 0)
            continue;
        // The language is known already: this module fills only empty slots, so the one registered
        // first keeps its services. The same id with a different code is skipped, not merged.
        if (LanguageRec* known = FindLanguage(id)) {
            if (known->code != code)
                continue;
            bool took = false;
            for (int s = 0; s < 3; ++s) {
                if (!known->slots[s].module && (services & kServiceBits[s]) != 0) {
                    known->slots[s].module = module;
                    known->services |= services & kServiceMasks[s];
                    took = true;
                }
            }
            // Counted once however many slots were taken; RegisterModule frees a module that is
            // left at 0.
            if (took)
                ++module->languageCount;
            continue;
        }
        if (services == 0)
            continue;
        auto language = std::make_unique<LanguageRec>();
        language->id = id;
        language->code = code;
        language->services = services;
        // id 1 reads order[0]. An id beyond the table gets 0xFFFF and so goes behind those with a
        // smaller order.
        language->order = static_cast<std::size_t>(id) <= order.size()
                              ? order[static_cast<std::size_t>(id) - 1]
                              : 0xFFFF;
        for (int s = 0; s < 3; ++s)
            if ((services & kServiceBits[s]) != 0)
                language->slots[s].module = module;
        // Goes before the first language whose order is not smaller, so of two equal ones the
        // later comes first. Without a table each goes to the front: 1, 4, 5 end up as 5, 4, 1.
        auto at = m->languages.begin();
        if (!order.empty())
            while (at != m->languages.end() && (*at)->order < language->order)
                ++at;
        m->languages.insert(at, std::move(language));
        m->maxId = std::max(m->maxId, id);
        ++module->languageCount;
    }
    return 0;
}

// Unloads first, because erasing the record loses the library handle. Slots that pointed to the
// module must not be used afterwards.
void FreeModule(std::list<std::unique_ptr<ModuleRec>>::iterator at)
{
    UnloadModule(at->get());
    M()->modules.erase(at);
}

// A module that does not load, or offers none of the wanted services, is dropped with status 0 so
// that the scan goes on. Only a failed language enumeration is passed up, and that ends LingInit.
std::int16_t RegisterModule(std::unique_ptr<ModuleRec> module)
{
    Manager* m = M();
    if (LoadModule(module.get(), 0, m->reporter) != 0) {
        UnloadModule(module.get());
        return 0;
    }
    if ((module->services & m->wanted) == 0) {
        UnloadModule(module.get());
        return 0;
    }
    // The record joins the list before its languages are read, because the slots take its address.
    m->modules.push_front(std::move(module));
    ModuleRec* rec = m->modules.front().get();
    if (const std::int16_t status = ReadLanguages(rec); status != 0) {
        FreeModule(m->modules.begin());
        return status;
    }
    // It was given no slot, so nothing points to the record and it can go.
    if (rec->languageCount == 0)
        FreeModule(m->modules.begin());
    return 0;
}

// Expects one subfolder per module and registers the first file in it, by sorted name, that has
// the module ending. With `network` true the network folder is scanned, but the local module
// folder must still exist, as it is the data folder.
std::int16_t ScanModules(const std::string& folder, const std::string& networkFolder,
                         const std::string& languageFolder,
                         const std::string& networkLanguageFolder, bool network)
{
    // Both names come from the resource file, so it must be loaded before a scan.
    char pattern[33] = {};
    char name[33] = {};
    LoadString(kLingStringModulePattern, pattern, sizeof pattern);
    LoadString(kLingStringModuleFolder, name, sizeof name);
    if (!pattern[0] || !name[0])
        return kLingErrNoModuleNames;
    const fs::path scanned = fs::path(network ? networkFolder : folder) / name;
    std::error_code ec;
    if (!fs::is_directory(scanned, ec))
        return 0;
    // Directory order is the file system's; sorted, the scan is the same on every run.
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(scanned, ec))
        entries.push_back(entry.path());
    std::sort(entries.begin(), entries.end());
    for (const fs::path& sub : entries) {
        const std::string leaf = sub.filename().string();
        if (leaf.empty() || leaf[0] == '.' || !fs::is_directory(sub, ec))
            continue;
        std::vector<fs::path> files;
        for (const auto& file : fs::directory_iterator(sub, ec))
            files.push_back(file.path());
        std::sort(files.begin(), files.end());
        fs::path moduleFile;
        for (const fs::path& file : files) {
            const std::string fileName = file.filename().string();
            // The pattern is a plain ending, not a wildcard, and a file whose whole name is the
            // ending does not count.
            if (fs::is_regular_file(file, ec) && fileName.size() > std::strlen(pattern) &&
                fileName.ends_with(pattern)) {
                moduleFile = file;
                break;
            }
        }
        if (moduleFile.empty())
            continue;
        const fs::path data = fs::path(folder) / name;
        if (!fs::is_directory(data, ec))
            continue;
        auto module = std::make_unique<ModuleRec>();
        module->path = moduleFile.string();
        module->dataFolder = data.string();
        if (!networkFolder.empty() && fs::is_directory(fs::path(networkFolder) / name, ec))
            module->networkDataFolder = (fs::path(networkFolder) / name).string();
        module->languageFolder = languageFolder;
        module->networkLanguageFolder = networkLanguageFolder;
        if (const std::int16_t status = RegisterModule(std::move(module)); status != 0)
            return status;
    }
    return 0;
}

// Null becomes empty and trailing slashes go, except that "/" stays: "/a/b//" gives "/a/b".
std::string Normalised(const char* folder)
{
    std::string out = folder ? folder : "";
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

// Works out how many languages may be open at once. One module of cost 4 with needs 40, 40, 40
// takes 120 units a language: (924 - 4) / 120 = 7, held to 6, with a usage limit of 6 * 120 + 4 =
// 724.
void ComputeLimits()
{
    Manager* m = M();
    m->limits = LingLimits{};
    int costs = 0;
    std::uint8_t need[4] = {}, minimum[4] = {};
    for (const auto& module : m->modules) {
        costs += module->cost;
        for (int i = 0; i < 4; ++i) {
            // A need is the largest one declared, since a language may be served by whichever
            // module asks most; the costs add up, as the modules are loaded side by side.
            need[i] = std::max(need[i], module->need[i]);
            minimum[i] = std::max(minimum[i], module->minimumNeed[i]);
        }
    }
    const int available = kUnits - 100;
    const int perLanguage = need[0] + need[1] + need[2];
    // Not even one language fits by the full needs, so one is allowed, on the minimum needs.
    if (perLanguage > available) {
        m->limits.maxOpenLanguages = 1;
        std::memcpy(m->limits.need, minimum, 4);
        m->limits.usageLimit = static_cast<std::uint16_t>(available);
    } else if (perLanguage > 0) {
        std::memcpy(m->limits.need, need, 4);
        m->limits.maxOpenLanguages =
            static_cast<std::uint8_t>(std::clamp((available - costs) / perLanguage, 0, 6));
        m->limits.usageLimit =
            static_cast<std::uint16_t>(m->limits.maxOpenLanguages * perLanguage + costs);
    }
}

// Takes one activation off and tells the engine only when the last one goes. With `force` all go
// at once, as CloseSlots needs before closing the service. The slot stays open either way.
void DeactivateSlot(LanguageRec* language, int s, bool force)
{
    Slot& slot = language->slots[s];
    if (slot.state < 2 && !force)
        return;
    if (slot.state == 2 || (force && slot.state >= 2)) {
        if (slot.module && slot.module->table) {
            if (s == 1 && slot.module->table->deactivateHyphenation)
                slot.module->table->deactivateHyphenation(slot.instance);
            if (s == 2 && slot.module->table->deactivateSpelling)
                slot.module->table->deactivateSpelling(slot.instance);
        }
        slot.state = 1;
    } else if (slot.state > 2) {
        --slot.state;
    }
}

std::int16_t ActivateSlot(LanguageRec* language, int s)
{
    Slot& slot = language->slots[s];
    // Already active: the instance and its extra value are shared and only the count goes up.
    if (slot.state >= 2) {
        ++slot.state;
        return 0;
    }
    if (slot.state != 1 || !slot.module || !slot.module->table)
        return kLingErrNoService;
    const LingEngineTable* table = slot.module->table;
    // Stands for slot 0, since a user dictionary is used without activation, and for an engine
    // that lacks the entry.
    std::int16_t status = kLingErrNoService;
    if (s == 1 && table->activateHyphenation)
        status = table->activateHyphenation(slot.open, &slot.instance, &slot.extra);
    if (s == 2 && table->activateSpelling)
        status = table->activateSpelling(slot.open, &slot.instance);
    if (status == 0)
        slot.state = 2;
    return status;
}

// Closes the open slots named in `mask` (7 for all) and takes the language off the open list once
// none is left. The statuses of several closes are or-ed, so a nonzero result tells that something
// failed but not reliably what.
std::int16_t CloseSlots(LanguageRec* language, std::uint16_t mask)
{
    Manager* m = M();
    std::int16_t result = 0;
    for (int s = 0; s < 3; ++s) {
        Slot& slot = language->slots[s];
        if ((mask & kServiceBits[s]) == 0 || slot.state == 0)
            continue;
        if (slot.state >= 2)
            DeactivateSlot(language, s, true);
        slot.state = 0;
        --language->openCount;
        if (slot.module && slot.module->table && slot.module->table->closeService)
            result |= slot.module->table->closeService(slot.open, kServiceBits[s]);
        // Gives back what OpenSlot booked, from the slot's own figures, which are then zeroed so
        // that they cannot be given back twice.
        m->fourthTotal = static_cast<std::uint16_t>(std::max(0, m->fourthTotal - slot.usage[3]));
        m->usageTotal = static_cast<std::uint16_t>(
            std::max(0, m->usageTotal - slot.usage[0] - slot.usage[1] - slot.usage[2]));
        std::memset(slot.usage, 0, 4);
    }
    if (language->openCount == 0) {
        const auto at = std::find(m->open.begin(), m->open.end(), language);
        if (at == m->open.end())
            return kLingErrNotOpen;
        m->open.erase(at);
    }
    return result;
}

// Loads the module again if it was unloaded, opens the service and books its usage. When a step
// fails, the slot stays closed and no usage is booked for it.
std::int16_t OpenSlot(LanguageRec* language, int s, std::int16_t reload)
{
    Manager* m = M();
    Slot& slot = language->slots[s];
    if (!slot.module)
        return kLingErrNoService;
    if (const std::int16_t status = LoadModule(slot.module, reload, nullptr); status != 0)
        return status;
    // The engine receives the needs from the limits and may change them; what it leaves there is
    // what gets booked.
    std::uint8_t usage[4];
    std::memcpy(usage, m->limits.need, 4);
    std::uintptr_t handle = 0;
    if (const std::int16_t status = slot.module->table->openService(
            slot.module->context, kServiceBits[s], language->id, usage, &handle);
        status != 0)
        return status;
    slot.state = 1;
    slot.open = handle;
    std::memcpy(slot.usage, usage, 4);
    ++language->openCount;
    m->fourthTotal = static_cast<std::uint16_t>(m->fourthTotal + usage[3]);
    m->usageTotal = static_cast<std::uint16_t>(m->usageTotal + usage[0] + usage[1] + usage[2]);
    return 0;
}

// Gets a slot open, making room if necessary, and moves the language to the front of the open
// list. A slot that is open already returns at once, outside the budget. Activation is left to the
// caller.
std::int16_t OpenService(std::int16_t id, int s, LanguageRec** out)
{
    Manager* m = M();
    *out = nullptr;
    LanguageRec* language = nullptr;
    bool fresh = false;
    if (const auto at = std::find_if(m->open.begin(), m->open.end(),
                                     [id](const LanguageRec* l) { return l->id == id; });
        at != m->open.end()) {
        language = *at;
        m->open.erase(at);
        m->open.push_front(language);
        if (language->slots[s].state >= 1) {
            *out = language;
            return 0;
        }
    } else {
        language = FindLanguage(id);
        if (!language)
            return kLingErrUnknownLanguage;
        fresh = true;
    }
    // Null when no engine offers the service, or when an earlier call gave up on it below.
    if (!language->slots[s].module)
        return kLingErrNoService;
    if (fresh)
        m->open.push_front(language);
    const int need3 = m->limits.need[0] + m->limits.need[1] + m->limits.need[2];
    bool evicted = false;
    bool shortOfRoom = false;
    std::int16_t status = 0;
    // A round either closes the language used longest ago or tries to open. A failed try counts as
    // lack of room, so the next round closes something even if the figures allowed the opening; a
    // failure after the last resort ends the loop.
    for (int round = 0; round < 64; ++round) {
        // A fresh language is on the list already, hence the - 1. With 3 allowed and 3 others
        // open, 4 - 1 >= 3 closes one; the next round finds 3 - 1 = 2 and has room.
        const bool countFull =
            fresh && static_cast<int>(m->open.size()) - 1 >= m->limits.maxOpenLanguages;
        // A sum may reach its limit but not pass it: needs of 120 on a usage of 604 still fit a
        // usage limit of 724.
        shortOfRoom = shortOfRoom || countFull ||
                      m->limits.need[3] + m->fourthTotal > m->limits.fourthLimit ||
                      need3 + m->usageTotal > m->limits.usageLimit ||
                      need3 > kUnits - m->limits.reserve;
        if (shortOfRoom && !evicted) {
            LanguageRec* last = m->open.back();
            if (last != language) {
                CloseSlots(last, 7);
                if (!m->open.empty() && m->open.back() == last)
                    m->open.pop_back();   // closed with nothing open: off the list
                shortOfRoom = false;
                continue;
            }
            // The wanted language is alone on the list, so the last resort is to unload the other
            // modules. The tries after this one pass `reload` as 1.
            evicted = true;
            for (auto& module : m->modules)
                if (module.get() != language->slots[s].module)
                    UnloadModule(module.get());
        }
        status = OpenSlot(language, s, evicted ? 1 : 0);
        if (status == 0) {
            *out = language;
            return 0;
        }
        if (shortOfRoom && evicted)
            break;
        shortOfRoom = true;
    }
    // The service stays unavailable for this language for the rest of the run.
    CloseSlots(language, 7);
    const auto at = std::find(m->open.begin(), m->open.end(), language);
    if (at != m->open.end())
        m->open.erase(at);
    // With no module the slot is refused at once by later calls. The language's other services
    // were closed as well, but they keep their modules and can be opened again.
    language->slots[s].module = nullptr;
    language->services &= static_cast<std::uint16_t>(~kServiceMasks[s]);
    return status;
}

// Languages go before modules, since closing a service calls into the module's library. The pop
// makes sure the loop ends even if CloseSlots left the language on the list.
void CloseAll()
{
    Manager* m = M();
    while (!m->open.empty()) {
        LanguageRec* language = m->open.front();
        if (CloseSlots(language, 7) == kLingErrNotOpen || (!m->open.empty() && m->open.front() == language))
            m->open.pop_front();
    }
    for (auto& module : m->modules)
        UnloadModule(module.get());
}

// Afterwards `m` and all that was reached through it are invalid, and so is an error code kept in
// the manager: a caller that has one to report must put it in g_staticError.
void Stop()
{
    Manager* m = M();
    CloseAll();
    m->languages.clear();
    m->modules.clear();
    if (m->resources)
        static_cast<void>(ResFreeModule(m->resources));
    g_manager.reset();
}

// The language code check of the sessions.
std::int16_t CheckCode(std::uint16_t code, std::uint16_t expected)
{
    if (code == expected)
        return 0;
    // Same family and width make a language usable though not the one expected: 0x2005 is
    // compatible with an expected 0x2004, 0x4014 is incompatible.
    if ((code & kLingFamilyMask) == (expected & kLingFamilyMask) &&
        (code & kLingWidthMask) == (expected & kLingWidthMask) &&
        (expected & kLingWidthMask) != 0x1000)
        return kLingErrCompatibleCode;
    return kLingErrIncompatibleCode;
}

// The bytes of one character of a language's width (0 for a width words cannot be read in).
std::size_t CharBytes(std::uint16_t code)
{
    switch (code & kLingWidthMask) {
    case kLingWidthBytes:
        return 1;
    case kLingWidthWide:
        return 2;
    default:
        return 0;
    }
}

std::uint16_t CharAt(const void* word, std::size_t width, std::size_t i)
{
    const auto* bytes = static_cast<const std::uint8_t*>(word);
    if (width == 2) {
        std::uint16_t c;
        // Copied bytewise because the word need not be aligned for 16-bit access.
        std::memcpy(&c, bytes + 2 * i, 2);
        return c;
    }
    return bytes[i];
}

void PutChar(void* word, std::size_t width, std::size_t i, std::uint16_t c)
{
    auto* bytes = static_cast<std::uint8_t*>(word);
    if (width == 2)
        std::memcpy(bytes + 2 * i, &c, 2);
    else
        bytes[i] = static_cast<std::uint8_t>(c);
}

// After a word operation: the current languages whose service was closed are opened again.
void KeepCurrentUsable()
{
    Manager* m = M();
    struct Current {
        std::int16_t* id;
        LanguageRec** rec;
        int service;
    } currents[] = {{&m->hyphenationId, &m->hyphenation, 1}, {&m->spellingId, &m->spelling, 2}};
    // Room for another language may have been made by closing a session's one, which shows as a
    // state below 2. If reopening fails, the id becomes -1 and word calls answer
    // kLingErrNoCurrentLanguage until a language is set again.
    for (const Current& c : currents) {
        if (*c.id == 0 || *c.id == -1 || !*c.rec || (*c.rec)->slots[c.service].state >= 2)
            continue;
        LanguageRec* language = nullptr;
        if (OpenService(*c.id, c.service, &language) != 0 ||
            ActivateSlot(language, c.service) != 0) {
            *c.id = -1;
            *c.rec = nullptr;
        }
    }
}

// Makes `id` current for session `s` (1 hyphenation, 2 spelling). The old language is let go
// before the new one is opened and is not brought back on failure; the session is then left at -1.
std::int16_t SetSessionLanguage(int s, std::int16_t id, std::uint16_t expected,
                                std::uint32_t* extra)
{
    Manager* m = M();
    if (!m)
        return Status(kLingErrNotRunning);
    std::int16_t& current = s == 1 ? m->hyphenationId : m->spellingId;
    LanguageRec*& rec = s == 1 ? m->hyphenation : m->spelling;
    // The same language again: `expected` is not checked and *extra is not written.
    if (current == id && id != 0 && id != -1)
        return Status(0);
    if (current != -1 && current != 0 && rec)
        DeactivateSlot(rec, s, false);
    LanguageRec* language = nullptr;
    if (const std::int16_t status = OpenService(id, s, &language); status != 0) {
        current = -1;
        rec = nullptr;
        return Status(status);
    }
    // A compatible code still makes the language current, yet the call returns -1 with
    // kLingErrCompatibleCode stored, so a caller must read GetLingError before giving up. An
    // incompatible one is not activated.
    std::int16_t result = CheckCode(language->code, expected);
    if (result != kLingErrIncompatibleCode)
        if (const std::int16_t status = ActivateSlot(language, s); status != 0)
            result = status;
    if (result == 0 || result == kLingErrCompatibleCode) {
        current = id;
        rec = language;
        // Taken from the slot, because an engine whose slot was active already is not asked again.
        if (extra && s == 1)
            *extra = language->slots[1].extra;
    } else {
        current = -1;
        rec = nullptr;
    }
    return Status(result);
}

// Gives up the activation but leaves the service open, so the next session in this language finds
// it ready unless it was closed for room.
std::int16_t EndSession(int s)
{
    Manager* m = M();
    if (!m)
        return Status(kLingErrNotRunning);
    std::int16_t& current = s == 1 ? m->hyphenationId : m->spellingId;
    LanguageRec*& rec = s == 1 ? m->hyphenation : m->spelling;
    if (current != -1 && current != 0 && rec)
        DeactivateSlot(rec, s, false);
    current = 0;
    rec = nullptr;
    return Status(0);
}

// Null comes with its reason in *status: no manager, or no current language.
LanguageRec* CurrentSpelling(std::int16_t* status)
{
    Manager* m = M();
    *status = !m                                                        ? kLingErrNotRunning
              : (m->spellingId == 0 || m->spellingId == -1 || !m->spelling) ? kLingErrNoCurrentLanguage
                                                                           : 0;
    return *status == 0 ? m->spelling : nullptr;
}

// Reads a marked word into plain characters (markers dropped, or turned into points).
struct PlainWord {
    // 126 one-byte or 63 wide characters. The 60 point bytes are 29 pairs and the end pair that
    // UserWordOp adds to its copy.
    std::uint8_t chars[126] = {};
    std::size_t length = 0;      // characters
    std::uint8_t points[60] = {};
    std::size_t pointCount = 0;
    bool overflow = false;
};

// The number of markers in a row ranks the point: one is best, two second, three or more third.
// GetHyphenationMarks writes the same numbers back.
constexpr std::uint8_t ClassOfRun(std::size_t run)
{
    return run == 1 ? kLingPointBest : run == 2 ? kLingPointSecond : kLingPointThird;
}

// Splits a marked word in one pass. With ~ as marker, "da~~ta~base" gives "database" and the
// points {2, second} and {4, best}. Markers before the first letter are dropped, as there is no
// letter to attach them to.
PlainWord ReadMarked(const void* word, std::size_t width, std::size_t length,
                     std::uint16_t marker, bool withPoints)
{
    PlainWord plain;
    const std::size_t capacity = sizeof plain.chars / width;
    std::size_t run = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint16_t c = CharAt(word, width, i);
        if (c == marker) {
            ++run;
            continue;
        }
        // A run is settled at the letter after it, when its length is known; its position is the
        // number of letters already read.
        if (run > 0 && withPoints && plain.length > 0) {
            if (plain.pointCount == 29) {
                plain.overflow = true;
                return plain;
            }
            plain.points[2 * plain.pointCount] = static_cast<std::uint8_t>(plain.length);
            plain.points[2 * plain.pointCount + 1] = ClassOfRun(run);
            ++plain.pointCount;
        }
        run = 0;
        if (plain.length == capacity) {
            plain.overflow = true;
            return plain;
        }
        PutChar(plain.chars, width, plain.length++, c);
    }
    if (run > 0 && withPoints && plain.length > 0) {
        // A run that ends the word counts one marker less.
        if (plain.pointCount == 29) {
            plain.overflow = true;
            return plain;
        }
        plain.points[2 * plain.pointCount] = static_cast<std::uint8_t>(plain.length);
        // So "data~" gives the third class at 4 and "data~~" the best.
        plain.points[2 * plain.pointCount + 1] = run == 1 ? kLingPointThird : ClassOfRun(run - 1);
        ++plain.pointCount;
    }
    return plain;
}

// Works on slot 0, which needs no activation. When adding, markers become points; when removing
// they are just dropped, so the word may be given with or without them.
std::int16_t UserWordOp(std::int16_t id, std::int16_t dictionary, const void* markedWord,
                        std::int16_t length, bool add)
{
    Manager* m = M();
    if (!m)
        return Status(kLingErrNotRunning);
    LanguageRec* language = nullptr;
    if (const std::int16_t status = OpenService(id, 0, &language); status != 0)
        return Status(status);
    if ((language->services & kLingServiceUserDictionary) == 0)
        return Status(kLingErrNoService);
    const std::size_t width = CharBytes(language->code);
    // A width whose characters cannot be read, or a word longer than the plain buffer.
    if (width == 0 || length < 0 || !markedWord)
        return Status(kLingErrTooLong);
    const PlainWord plain =
        ReadMarked(markedWord, width, static_cast<std::size_t>(length), m->marker, add);
    if (plain.overflow || plain.length >= 64)
        return Status(kLingErrTooLong);
    std::uint8_t points[60];
    std::memcpy(points, plain.points, 2 * plain.pointCount);
    points[2 * plain.pointCount] = kLingPointsEnd;
    points[2 * plain.pointCount + 1] = 0;
    const LingEngineTable* table = language->slots[0].module->table;
    std::int16_t status = kLingErrNoService;
    if (add && table->addWord)
        status = table->addWord(language->slots[0].open, dictionary, plain.chars,
                                static_cast<std::int16_t>(plain.length), points);
    if (!add && table->removeWord)
        status = table->removeWord(language->slots[0].open, dictionary, plain.chars,
                                   static_cast<std::int16_t>(plain.length));
    // Runs whatever the engine answered, since the room was made earlier, when the dictionary was
    // opened.
    KeepCurrentUsable();
    return Status(status);
}

// The encoded byte of one engine point.
std::uint8_t EncodePoint(std::uint8_t flags)
{
    // The low three bits give the class: 5 best, 4 second, 6 third, 0 none. Values 1 to 14 go
    // above them with bit 7 set: 0xC0 gives 5, 0xC3 gives 5 | 0x80 | 0x18 = 0x9D. The value 15
    // goes without bit 7: 0xCF gives 5 | 0x70 = 0x75.
    const std::uint8_t klass = flags & 0xC0;
    const std::uint8_t kind = klass == kLingPointBest     ? 5
                              : klass == kLingPointSecond ? 4
                              : klass == kLingPointThird  ? 6
                                                          : 0;
    const std::uint8_t value = flags & 0x0F;
    if (value >= 1 && value <= 14)
        return static_cast<std::uint8_t>(kind | 0x80 | value << 3);
    if (value == 15)
        return static_cast<std::uint8_t>(kind | 0x70);
    return kind;
}

}  // namespace

// ---- Manager ------------------------------------------------------------------------------

std::int16_t LingInit(LingReporter reporter, std::uint16_t services, std::uint16_t marker,
                      const char* folder, const char* networkFolder, const char* languageFolder,
                      const char* networkLanguageFolder)
{
    // A second start is a restart: the earlier manager is gone even if this call fails.
    if (g_manager)
        Stop();
    // Leaves room for a separator and the resource file's name within 255 characters.
    const std::size_t roomForFile = kMaxPath - 1 - std::strlen(kLingResourceFile);
    if ((folder && std::strlen(folder) > kMaxInstallFolder) ||
        (networkFolder && std::strlen(networkFolder) > kMaxInstallFolder) ||
        (languageFolder && std::strlen(languageFolder) > roomForFile) ||
        (networkLanguageFolder && std::strlen(networkLanguageFolder) > roomForFile)) {
        g_staticError = kLingErrFolderTooLong;
        return -1;
    }
    g_manager.emplace();
    Manager* m = M();
    m->wanted = services;
    m->marker = marker;
    m->reporter = reporter;
    const std::string install = Normalised(folder);
    const std::string network = Normalised(networkFolder);
    const std::string language = Normalised(languageFolder);
    const std::string networkLanguage = Normalised(networkLanguageFolder);

    auto fail = [](std::int16_t code) {
        // Every module loaded so far goes with the manager, also those of an earlier pass.
        Stop();
        // Written directly, because Stop has just removed the manager that Status would write to.
        g_staticError = code;
        return static_cast<std::int16_t>(-1);
    };
    const std::string first = (fs::path(language) / kLingResourceFile).string();
    const std::string second = (fs::path(networkLanguage) / kLingResourceFile).string();
    std::error_code ec;
    // The language folder goes before the network one. A file that does not load lets the next be
    // tried, and the first that loads supplies the strings and the order table.
    for (const std::string* path : {&first, &second}) {
        if ((path == &first ? language : networkLanguage).empty() ||
            !fs::is_regular_file(*path, ec))
            continue;
        if (ResLoadModuleFile(path->c_str(), &m->resources) == lc::kNoErr)
            break;
        m->resources = 0;
    }
    if (!m->resources) {
        // The error texts lie in the very file that could not be loaded, so this message is fixed.
        if (reporter)
            reporter(Prefixed("No Resource for Inhyph found").data(),
                     Prefixed(first + " and " + second).data(), kLingErrNoResourceFile);
        return fail(kLingErrNoResourceFile);
    }
    // The local pass comes first, and ReadLanguages leaves a filled slot alone, so a local module
    // goes before a network one for the same service of a language.
    if (const std::int16_t status =
            ScanModules(install, network, language, networkLanguage, false);
        status != 0)
        return fail(status);
    if (!network.empty())
        if (const std::int16_t status =
                ScanModules(install, network, language, networkLanguage, true);
            status != 0)
            return fail(status);
    if (m->modules.empty())
        return fail(kLingErrNoModules);
    // Needs the complete module list, as it adds up costs and takes the largest needs.
    ComputeLimits();
    m->reporter = nullptr;   // reloads report nothing
    return Status(0);
}

std::int16_t LingShutdown()
{
    if (g_manager)
        Stop();
    g_staticError = 0;
    return 0;
}

bool IsLingRunning() { return M() != nullptr; }

std::int16_t GetLingError()
{
    const Manager* m = M();
    return m ? m->lastError : g_staticError;
}

std::int16_t SetLingError(std::int16_t code) { return Status(code); }

// Returns the number of characters written, cut to maxLength - 1; 0 for a code outside 0x7000 to
// 0x70FF or one without a text.
std::int16_t GetLingErrorText(std::int16_t maxLength, char* buffer, std::int16_t code)
{
    if (!buffer || maxLength <= 0)
        return 0;
    buffer[0] = 0;
    if (code < 0x7000 || code > 0x70FF)
        return 0;
    // The second-lowest hex digits pick the group and the lowest digit the message: 0x7023 is
    // group 2 with n = 3, string 32400 + 40 + 3 = 32443.
    const int group = (code - 0x7000) / 16;
    const int n = code - 0x7000 - 16 * group;
    auto put = [&](const std::string& text) {
        const std::size_t count = std::min<std::size_t>(text.size(), maxLength - 1);
        std::memcpy(buffer, text.data(), count);
        buffer[count] = 0;
        return static_cast<std::int16_t>(count);
    };
    char text[257] = {};
    if (code == kLingErrNoResourceFile)
        return put(std::string("The file ") + kLingResourceFile + " was not found");
    if (group <= 4) {
        if (LoadString(static_cast<std::uint32_t>(32400 + 20 * group + n), text, sizeof text) == 0)
            return 0;
        return put(text);
    }
    if (group == 5) {
        // One string serves five codes and a digit tells them apart: 0x7057 has n = 7, so string
        // 32501 and the digit 2.
        if (LoadString(static_cast<std::uint32_t>(32500 + n / 5), text, sizeof text) == 0)
            return 0;
        return put(std::string(text) + static_cast<char>('0' + n % 5));
    }
    if (group == 6) {
        // One string for the whole group, with n as two digits: 0x706C ends in 12.
        if (LoadString(32520, text, sizeof text) == 0)
            return 0;
        return put(std::string(text) + static_cast<char>('0' + n / 10) +
                   static_cast<char>('0' + n % 10));
    }
    return 0;
}

// The list is cleared first, so it is empty when no manager runs. A language without a name string
// is still listed, with an empty name.
std::int16_t GetLanguageList(std::vector<LingLanguageInfo>* out)
{
    out->clear();
    Manager* m = M();
    if (!m)
        return Status(kLingErrNotRunning);
    for (const auto& language : m->languages) {
        LingLanguageInfo info{};
        info.id = language->id;
        info.code = language->code;
        info.services = language->services;
        GetLanguageName(language->id, info.name);
        out->push_back(info);
    }
    return Status(0);
}

// `name` must hold kLingNameSize bytes and is empty on failure. id 1 has the first name string,
// hence the - 1.
bool GetLanguageName(std::int16_t id, char* name)
{
    name[0] = 0;
    if (!M() || id <= 0)
        return false;
    return LoadString(kLingStringLanguageNames + static_cast<std::uint32_t>(id) - 1, name,
                      static_cast<std::int32_t>(kLingNameSize)) > 0;
}

// Compares the names with their case; of equal names the first in list order is taken.
bool FindLanguageByName(const char* name, std::int16_t* id)
{
    *id = 0;
    Manager* m = M();
    if (!m || !name)
        return false;
    for (const auto& language : m->languages) {
        char own[kLingNameSize];
        if (GetLanguageName(language->id, own) && std::strcmp(own, name) == 0) {
            *id = language->id;
            return true;
        }
    }
    return false;
}

// 0 for an unknown id or without a manager. A service that OpenService gave up on is missing here
// from then on.
std::uint16_t GetLanguageServices(std::int16_t id)
{
    const LanguageRec* language = FindLanguage(id);
    return language ? language->services : 0;
}

std::uint16_t GetLanguageCodeOf(std::int16_t id)
{
    const LanguageRec* language = FindLanguage(id);
    return language ? language->code : 0;
}

void GetLingLimits(LingLimits* out)
{
    *out = M() ? M()->limits : LingLimits{};
}

// Takes effect at the next opening; languages that are open already are not closed here.
void SetLingLimits(const LingLimits& limits)
{
    if (Manager* m = M())
        m->limits = limits;
}

std::int16_t OpenLanguageCount()
{
    return M() ? static_cast<std::int16_t>(M()->open.size()) : 0;
}

bool IsLanguageOpen(std::int16_t id)
{
    const LanguageRec* language = FindLanguage(id);
    return language && language->openCount > 0;
}

// Modules count as registered whether loaded or not; the two figures differ when some were
// unloaded to make room.
std::int16_t LingModuleCount(std::int16_t* loaded)
{
    *loaded = 0;
    Manager* m = M();
    if (!m)
        return 0;
    for (const auto& module : m->modules)
        *loaded = static_cast<std::int16_t>(*loaded + (module->loaded ? 1 : 0));
    return static_cast<std::int16_t>(m->modules.size());
}

// `service` is the slot number 0 to 2, not one of the service bits.
std::int16_t OpenLanguageService(std::int16_t id, std::int16_t service)
{
    if (!M())
        return Status(kLingErrNotRunning);
    if (service < 0 || service > 2)
        return Status(kLingErrNoService);
    LanguageRec* language = nullptr;
    return Status(OpenService(id, service, &language));
}

// ---- Word services ------------------------------------------------------------------------

std::int16_t BeginHyphenation()
{
    Manager* m = M();
    if (!m)
        return Status(kLingErrNotRunning);
    // Marks a session without a language: word calls are refused until SetHyphenationLanguage has
    // made one current.
    m->hyphenationId = -1;
    m->hyphenation = nullptr;
    return Status(0);
}

std::int16_t SetHyphenationLanguage(std::int16_t id, std::uint16_t expectedCode,
                                    std::uint32_t* extra)
{
    return SetSessionLanguage(1, id, expectedCode, extra);
}

// `result` gets one byte for each character, 0 where there is no point. For "database" with a
// plain best point at 4, result[3] is 5 and the rest 0. A length of 0 succeeds even without a
// manager.
std::int16_t HyphenateWord(std::uint16_t options, const void* word, std::int16_t length,
                           std::uint8_t* result)
{
    if (length == 0)
        return Status(0);
    Manager* m = M();
    if (!m)
        return Status(kLingErrNotRunning);
    if (m->hyphenationId == 0 || m->hyphenationId == -1 || !m->hyphenation)
        return Status(kLingErrNoCurrentLanguage);
    if (length < 0 || !word || !result)
        return Status(kLingErrTooLong);
    const Slot& slot = m->hyphenation->slots[1];
    std::uint8_t points[30];
    // Filled with the end mark beforehand, so the loop below stops even if an engine writes no end
    // of its own.
    std::memset(points, kLingPointsEnd, sizeof points);
    const std::int16_t status =
        slot.module->table->hyphenate(slot.instance, options, word, length, points, 30);
    if (status != 0)
        return Status(status);
    std::memset(result, 0, static_cast<std::size_t>(length));
    for (std::size_t i = 0; i + 1 < sizeof points && points[i] != kLingPointsEnd; i += 2) {
        // Only points inside the word: an engine's position is not trusted.
        const std::uint8_t position = points[i];
        if (position >= 1 && position <= length)
            result[position - 1] = EncodePoint(points[i + 1]);
    }
    return Status(0);
}

std::int16_t EndHyphenation() { return EndSession(1); }

std::int16_t BeginSpelling()
{
    Manager* m = M();
    if (!m)
        return Status(kLingErrNotRunning);
    m->spellingId = -1;
    m->spelling = nullptr;
    return Status(0);
}

std::int16_t SetSpellingLanguage(std::int16_t id, std::uint16_t expectedCode)
{
    return SetSessionLanguage(2, id, expectedCode, nullptr);
}

std::int16_t EndSpelling() { return EndSession(2); }

// `last` points at the last character itself. A null or reversed range counts as no problem and
// leaves offset and length unwritten.
std::int32_t VerifyWord(const char* start, const char* last, std::int16_t* offset,
                        std::int16_t* length)
{
    std::int16_t status = 0;
    LanguageRec* language = CurrentSpelling(&status);
    if (!language)
        return Status(status);
    if (!start || !last || last < start)
        return Status(0);
    const Slot& slot = language->slots[2];
    const std::int32_t verdict = slot.module->table->verify(slot.instance, start, last, offset,
                                                            length);
    // Verdicts lie below 0x7000 and pass unchanged, after the stored error is cleared; a negative
    // value or one from 0x7000 up is an error.
    if (verdict >= 0 && verdict < 0x7000) {
        Status(0);
        return verdict;
    }
    return Status(static_cast<std::int16_t>(verdict));
}

std::int32_t VerifyWordText(const char* text, std::int16_t* offset, std::int16_t* length)
{
    const std::size_t n = text ? std::strlen(text) : 0;
    if (n == 0) {
        *offset = 0;
        *length = 0;
        return Status(0);
    }
    return VerifyWord(text, text + n - 1, offset, length);
}

std::int16_t ResetCheckContext(std::int16_t kind)
{
    std::int16_t status = 0;
    LanguageRec* language = CurrentSpelling(&status);
    if (!language)
        return Status(status);
    const Slot& slot = language->slots[2];
    return Status(slot.module->table->resetContext(slot.instance, kind));
}

std::int32_t GetSuggestions(const char* word, char* buffer, std::int16_t size, bool* sure)
{
    *sure = false;
    std::int16_t status = 0;
    LanguageRec* language = CurrentSpelling(&status);
    if (!language)
        return Status(status);
    if (!word || !buffer || size <= 0)
        return Status(kLingErrTooLong);
    const Slot& slot = language->slots[2];
    std::int16_t sureFlag = 0;
    const std::int32_t count = slot.module->table->suggest(slot.instance, word, buffer, size,
                                                           &sureFlag);
    if (count < 0)
        return Status(static_cast<std::int16_t>(count));
    *sure = sureFlag != 0;
    Status(0);
    return count;
}

std::int16_t IgnoreWord(const char* word)
{
    std::int16_t status = 0;
    LanguageRec* language = CurrentSpelling(&status);
    if (!language)
        return Status(status);
    const Slot& slot = language->slots[2];
    // An engine may leave this table entry null, which is reported as a missing service.
    return Status(slot.module->table->ignore ? slot.module->table->ignore(slot.instance, word)
                                             : kLingErrNoService);
}

std::int16_t LearnReplacement(const char* word, const char* replacement)
{
    std::int16_t status = 0;
    LanguageRec* language = CurrentSpelling(&status);
    if (!language)
        return Status(status);
    const Slot& slot = language->slots[2];
    return Status(slot.module->table->learnReplacement
                      ? slot.module->table->learnReplacement(slot.instance, word, replacement)
                      : kLingErrNoService);
}

std::int16_t AddUserWord(std::int16_t id, std::int16_t dictionary, const void* markedWord,
                         std::int16_t length)
{
    return UserWordOp(id, dictionary, markedWord, length, true);
}

std::int16_t RemoveUserWord(std::int16_t id, std::int16_t dictionary, const void* markedWord,
                            std::int16_t length)
{
    return UserWordOp(id, dictionary, markedWord, length, false);
}

// Rewrites the word in place with markers at its points: with ~ as marker and a best point at 4,
// "database" becomes "data~base", with a second-class one "data~~base". maxLength counts
// characters, the ending 0 included.
std::int16_t GetHyphenationMarks(std::int16_t id, std::int16_t length, std::int16_t maxLength,
                                 void* word)
{
    Manager* m = M();
    if (!m)
        return Status(kLingErrNotRunning);
    if (length == 0)
        return Status(0);
    LanguageRec* language = nullptr;
    if (const std::int16_t status = OpenService(id, 1, &language); status != 0)
        return Status(status);
    const std::size_t width = CharBytes(language->code);
    if (width == 0 || length < 0 || maxLength <= 0 || !word)
        return Status(kLingErrTooLong);
    // The activation lasts for this one lookup. If a session has the language active, the state
    // goes from 2 to 3 and back, and the session keeps its instance.
    if (const std::int16_t status = ActivateSlot(language, 1); status != 0)
        return Status(status);
    std::uint8_t points[32];
    std::memset(points, kLingPointsEnd, sizeof points);
    const Slot& slot = language->slots[1];
    const std::int16_t status =
        slot.module->table->hyphenate(slot.instance, 0x7000, word, length, points, 32);
    DeactivateSlot(language, 1, false);
    if (status != 0)
        return Status(status);
    if (static_cast<std::size_t>(length) * width >= 64)
        return Status(kLingErrTooLong);
    // Letters are read from a copy, since inserted markers overwrite letters not yet moved.
    std::uint8_t copy[64];
    std::memcpy(copy, word, static_cast<std::size_t>(length) * width);
    std::size_t written = 0;
    std::size_t p = 0;
    bool whole = true;
    for (std::size_t i = 0; i < static_cast<std::size_t>(length); ++i) {
        // Keeps one character for the ending 0. What fits stays in `word`, terminated, and the
        // call reports kLingErrTooLong.
        if (written + 1 > static_cast<std::size_t>(maxLength) - 1) {
            whole = false;
            break;
        }
        PutChar(word, width, written++, CharAt(copy, width, i));
        // Passes over points that lie before this letter, such as a position 0, so that they
        // cannot hold up those after them.
        while (p + 1 < sizeof points && points[p] != kLingPointsEnd && points[p] < i + 1)
            p += 2;
        if (p + 1 < sizeof points && points[p] == i + 1) {
            const std::uint8_t klass = points[p + 1] & 0xC0;
            std::size_t markers = klass == kLingPointBest     ? 1
                                  : klass == kLingPointSecond ? 2
                                  : klass == kLingPointThird  ? 3
                                                              : 0;
            // A point after the last letter gets one marker whatever its class, and is left out
            // without an error when there is no room for it.
            if (i + 1 == static_cast<std::size_t>(length))
                markers = 1;
            if (written + markers > static_cast<std::size_t>(maxLength) - 1) {
                if (i + 1 != static_cast<std::size_t>(length))
                    whole = false;
                break;
            }
            for (std::size_t k = 0; k < markers; ++k)
                PutChar(word, width, written++, m->marker);
        }
    }
    PutChar(word, width, written, 0);
    KeepCurrentUsable();
    return Status(whole ? 0 : kLingErrTooLong);
}
