#include "platform/resources/Resources.h"

#include "platform/resources/ResourceFormat.h"

#include "platform/base/ByteOrder.h"
#include "platform/base/CodePage.h"
#include "platform/base/HandleSeeds.h"
#include "platform/base/HandleTable.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <string>
#include <vector>

// Three tables, one lock:
//   modules  HMODULE -> the checked bytes of a compiled file and its decoded tables
//   found    HRSRC   -> (module, data entry); one per entry per module, made on first find
//   loaded   HGLOBAL -> (module, data entry); one per LoadResource, until FreeResource
// A found or loaded entry names its module by id, so a freed module makes them unreachable
// even before ResFreeModule has removed them. ResFreeModule removes them all, so no id of a
// freed module ever answers again.
namespace {

struct Module {
    std::vector<std::uint8_t> bytes;
    lc::ResImage image;
    // The HRSRC given out for each data entry, 0 until the entry is first found.
    std::vector<HRSRC> found;
};

struct ResourceRef {
    HMODULE module;
    std::uint32_t entry;
};

// Seeds keep the ids of the three tables apart, so one kind of id handed to a call that
// takes another is refused rather than taken for a live object.
struct ResourceState {
    std::mutex mutex;
    lc::HandleTable<Module> modules{lc::kResModuleSeed};
    lc::HandleTable<ResourceRef> found{lc::kResFoundSeed};
    lc::HandleTable<ResourceRef> loaded{lc::kResLoadedSeed};
    lc::FaultInjector loadFaults;
    lc::FaultInjector lockFaults;
};

ResourceState& State()
{
    static ResourceState state;
    return state;
}

// Checks `bytes` and keeps them as a new module. `owned`, when given, holds the same bytes
// and is taken over; otherwise they are copied, and only once they have proved sound.
lc::ErrCode AddModule(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>* owned,
                      HMODULE* out)
{
    auto module = std::unique_ptr<Module>(new (std::nothrow) Module);
    if (!module)
        return lc::Fail(lc::kErrNoMemory);
    try {
        if (lc::ErrCode err = lc::ParseResImage(bytes, &module->image); err != lc::kNoErr)
            return err;
        if (owned)
            module->bytes = std::move(*owned);
        else
            module->bytes.assign(bytes.begin(), bytes.end());
        module->found.assign(module->image.data.size(), kNullHandle);
    } catch (const std::bad_alloc&) {
        return lc::Fail(lc::kErrNoMemory);
    }
    ResourceState& state = State();
    std::lock_guard lock(state.mutex);
    const HMODULE id = state.modules.Add(std::move(module));
    if (id == kNullHandle)
        return lc::Fail(lc::kErrNoMemory);
    *out = id;
    return lc::kNoErr;
}

// Appends up to `limit` more bytes of `file` to *bytes; false when the read fails.
bool ReadUpTo(std::FILE* file, std::size_t limit, std::vector<std::uint8_t>* bytes)
{
    std::uint8_t chunk[65536];
    while (limit > 0) {
        const std::size_t want = std::min(limit, sizeof chunk);
        const std::size_t got = std::fread(chunk, 1, want, file);
        bytes->insert(bytes->end(), chunk, chunk + got);
        limit -= got;
        if (got < want)
            return !std::ferror(file);
    }
    return true;
}

// Reads a file for ResLoadModuleFile: kErrResNoFile for anything that stops the read. The
// header is read first and bounds the rest: what is not a resource file is given to the
// parser to refuse after 40 bytes, and a file is read at most one byte past the size its
// header names, enough for the parser to tell that it is too long. The parser then answers
// exactly as it would for the whole file.
lc::ErrCode ReadModuleFile(const char* path, std::vector<std::uint8_t>* out)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return lc::Fail(lc::kErrResNoFile);
    std::vector<std::uint8_t> bytes;
    lc::ErrCode result = lc::kNoErr;
    try {
        if (!ReadUpTo(file, sizeof(lc::ResFileHeader), &bytes)) {
            result = lc::Fail(lc::kErrResNoFile);
        } else if (bytes.size() == sizeof(lc::ResFileHeader) &&
                   std::memcmp(bytes.data(), lc::kResMagic, sizeof lc::kResMagic) == 0) {
            const std::size_t named = lc::LoadLE32(bytes.data() + offsetof(lc::ResFileHeader, fileSize));
            const std::size_t limit = std::max(named, sizeof(lc::ResFileHeader)) + 1;
            if (!ReadUpTo(file, limit - bytes.size(), &bytes))
                result = lc::Fail(lc::kErrResNoFile);
        }
    } catch (const std::bad_alloc&) {
        result = lc::Fail(lc::kErrNoMemory);
    }
    std::fclose(file);
    if (result == lc::kNoErr)
        *out = std::move(bytes);
    return result;
}

// The number of bytes of the character that starts at text[at] in `codePage`: 2 for the
// lead byte of a double-byte character, the sequence length in UTF-8, else 1.
std::size_t CharLengthAt(std::string_view text, std::size_t at, std::uint32_t codePage)
{
    const auto byte = static_cast<std::uint8_t>(text[at]);
    switch (codePage) {
    case 932:
        return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC) ? 2 : 1;
    case 936:
    case 949:
    case 950:
        return byte >= 0x81 && byte <= 0xFE ? 2 : 1;
    case 1361:
        return (byte >= 0x84 && byte <= 0xD3) || (byte >= 0xD8 && byte <= 0xDE) ||
                       (byte >= 0xE0 && byte <= 0xF9)
                   ? 2
                   : 1;
    case lc::kCodePageUtf8:
        return byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    default:
        return 1;
    }
}

// The longest prefix of `text` of at most `limit` bytes that ends on a character boundary.
std::size_t FittingPrefix(std::string_view text, std::size_t limit, std::uint32_t codePage)
{
    std::size_t length = 0;
    while (length < text.size()) {
        const std::size_t next = length + CharLengthAt(text, length, codePage);
        if (next > limit || next > text.size())
            break;
        length = next;
    }
    return length;
}

// The module and data entry of a found resource, or null when either is stale or the
// resource was found in another module. Call with the lock held.
const Module* ModuleOfFound(ResourceState& state, HMODULE module, HRSRC resource,
                            std::uint32_t* entry)
{
    const ResourceRef* ref = state.found.Lookup(resource);
    if (!ref || ref->module != module)
        return nullptr;
    const Module* owner = state.modules.Lookup(module);
    if (!owner)
        return nullptr;
    *entry = ref->entry;
    return owner;
}

}  // namespace

lc::ErrCode ResLoadModuleFile(const char* path, HMODULE* out)
{
    if (!out)
        return lc::Fail(lc::kErrRefused);
    *out = kNullHandle;
    if (!path)
        return lc::Fail(lc::kErrRefused);
    std::vector<std::uint8_t> bytes;
    if (lc::ErrCode err = ReadModuleFile(path, &bytes); err != lc::kNoErr)
        return err;
    return AddModule(bytes, &bytes, out);
}

lc::ErrCode ResLoadModuleMemory(const void* bytes, std::size_t size, HMODULE* out)
{
    if (!out)
        return lc::Fail(lc::kErrRefused);
    *out = kNullHandle;
    if (!bytes)
        return lc::Fail(lc::kErrRefused);
    if (size > 0xFFFFFFFFu)
        return lc::Fail(lc::kErrResDamaged);
    return AddModule({static_cast<const std::uint8_t*>(bytes), size}, nullptr, out);
}

lc::ErrCode ResFreeModule(HMODULE module)
{
    ResourceState& state = State();
    std::unique_ptr<Module> owned;
    {
        std::lock_guard lock(state.mutex);
        owned = state.modules.Take(module);
        if (!owned)
            return lc::Fail(lc::kErrBadHandle);
        for (const HRSRC found : owned->found)
            if (found != kNullHandle)
                lc::IgnoreCode(state.found.Remove(found), "each entry was added once");
        std::vector<HGLOBAL> loaded;
        state.loaded.ForEach([&](std::uint32_t id, const ResourceRef& ref) {
            if (ref.module == module)
                loaded.push_back(id);
        });
        for (const HGLOBAL id : loaded)
            lc::IgnoreCode(state.loaded.Remove(id), "just listed as live");
    }
    return lc::kNoErr;
}

std::int32_t ResLoadString(HMODULE module, std::uint16_t group, std::uint32_t id, char* buffer,
                           std::int32_t maxLength)
{
    if (!buffer || maxLength <= 0)
        return 0;
    buffer[0] = '\0';
    if (id > 0xFFFFu)
        return 0;
    std::string utf8;
    {
        ResourceState& state = State();
        std::lock_guard lock(state.mutex);
        const Module* owner = state.modules.Lookup(module);
        if (!owner)
            return 0;
        const std::int64_t index = lc::FindResString(owner->image, group, static_cast<std::uint16_t>(id));
        if (index < 0)
            return 0;
        const lc::ResStringEntry& entry = owner->image.strings[static_cast<std::size_t>(index)];
        utf8.assign(reinterpret_cast<const char*>(owner->bytes.data()) + entry.offset, entry.length);
    }
    const std::uint32_t codePage = lc::GetSystemCodePage();
    std::string text;
    if (lc::Utf8ToCodePage(utf8, codePage, &text) != lc::kNoErr)
        return 0;
    const std::size_t length =
        FittingPrefix(text, static_cast<std::size_t>(maxLength) - 1, codePage);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return static_cast<std::int32_t>(length);
}

HRSRC FindResourceA(HMODULE module, ResName name, ResName type)
{
    if (!type.IsInteger() || !(name.IsInteger() || name.IsNamed()))
        return kNullHandle;
    ResourceState& state = State();
    std::lock_guard lock(state.mutex);
    Module* owner = state.modules.Lookup(module);
    if (!owner)
        return kNullHandle;
    const std::int64_t index =
        name.IsInteger() ? lc::FindResData(owner->image, owner->bytes, type.Id(), name.Id())
                         : lc::FindNamedResData(owner->image, owner->bytes, type.Id(), name.Name());
    if (index < 0)
        return kNullHandle;
    HRSRC& found = owner->found[static_cast<std::size_t>(index)];
    if (found == kNullHandle) {
        found = state.found.Add(
            std::make_unique<ResourceRef>(ResourceRef{module, static_cast<std::uint32_t>(index)}));
    }
    return found;
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource)
{
    ResourceState& state = State();
    std::lock_guard lock(state.mutex);
    std::uint32_t entry = 0;
    if (!ModuleOfFound(state, module, resource, &entry))
        return kNullHandle;
    if (state.loadFaults.ShouldFail())
        return kNullHandle;
    return state.loaded.Add(std::make_unique<ResourceRef>(ResourceRef{module, entry}));
}

const void* LockResource(HGLOBAL resource)
{
    ResourceState& state = State();
    std::lock_guard lock(state.mutex);
    const ResourceRef* ref = state.loaded.Lookup(resource);
    if (!ref)
        return nullptr;
    const Module* owner = state.modules.Lookup(ref->module);
    if (!owner)
        return nullptr;
    if (state.lockFaults.ShouldFail())
        return nullptr;
    return owner->bytes.data() + owner->image.data[ref->entry].dataOffset;
}

DWORD SizeofResource(HMODULE module, HRSRC resource)
{
    ResourceState& state = State();
    std::lock_guard lock(state.mutex);
    std::uint32_t entry = 0;
    const Module* owner = ModuleOfFound(state, module, resource, &entry);
    return owner ? owner->image.data[entry].dataSize : 0;
}

BOOL FreeResource(HGLOBAL resource)
{
    ResourceState& state = State();
    std::lock_guard lock(state.mutex);
    return state.loaded.Remove(resource) == lc::kNoErr ? 1 : 0;
}

lc::FaultInjector& ResLoadFaults()
{
    return State().loadFaults;
}

lc::FaultInjector& ResLockFaults()
{
    return State().lockFaults;
}

std::size_t ResGetModuleCount()
{
    ResourceState& state = State();
    std::lock_guard lock(state.mutex);
    return state.modules.Count();
}

std::size_t ResGetLoadedResourceCount()
{
    ResourceState& state = State();
    std::lock_guard lock(state.mutex);
    return state.loaded.Count();
}
