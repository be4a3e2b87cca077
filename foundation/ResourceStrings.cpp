#include "foundation/ResourceStrings.h"

#include "platform/memory/Memory.h"
#include "platform/resources/Resources.h"
#include "platform/toolbox/ResourceModules.h"

#include <limits>

namespace lc {
namespace {

struct ResourceModules {
    HMODULE library = kNullHandle;
    HMODULE program = kNullHandle;
};

// The toolbox keeps the one pair, so that its resource strings and these lookups can never
// disagree about which modules are loaded.
ResourceModules Modules()
{
    ResourceModules modules;
    toolbox::GetResourceModules(&modules.library, &modules.program);
    return modules;
}

// Finds, loads and locks one resource of one module. A resource that loads but does not
// lock is freed here, so that a failed lookup never keeps a handle alive.
bool LoadFrom(HMODULE module, ResName name, std::uint16_t type, std::uint32_t* handle,
              const void** data)
{
    if (module == kNullHandle)
        return false;
    const HRSRC found = FindResourceA(module, name, type);
    if (found == kNullHandle)
        return false;
    const HGLOBAL loaded = LoadResource(module, found);
    if (loaded == kNullHandle)
        return false;
    const void* bytes = LockResource(loaded);
    if (!bytes) {
        FreeResource(loaded);
        return false;
    }
    *handle = loaded;
    *data = bytes;
    return true;
}

DWORD SizeFrom(HMODULE module, ResName name, std::uint16_t type, bool* found)
{
    *found = false;
    if (module == kNullHandle)
        return 0;
    const HRSRC resource = FindResourceA(module, name, type);
    if (resource == kNullHandle)
        return 0;
    *found = true;
    return SizeofResource(module, resource);
}

DWORD SizeOf(ResName name, std::uint16_t type)
{
    bool found = false;
    const DWORD size = SizeFrom(Modules().library, name, type, &found);
    if (found)
        return size;
    return SizeFrom(Modules().program, name, type, &found);
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

void SetResourceModules(HMODULE library, HMODULE program)
{
    toolbox::SetResourceModules(library, program);
}

HMODULE GetResourceLibrary()
{
    return Modules().library;
}

HMODULE GetProgramModule()
{
    return Modules().program;
}

std::int32_t GetResString(std::uint16_t group, std::uint32_t id, char* buffer,
                          std::int32_t maxLength)
{
    const ResourceModules modules = Modules();
    std::int32_t length = 0;
    if (modules.library != kNullHandle)
        length = VMLoadString(modules.library, group, id, buffer, maxLength);
    if (length == 0)
        length = VMLoadString(modules.program, group, id, buffer, maxLength);
    return length;
}

ErrCode GetResNumber(std::uint16_t group, std::uint32_t id, std::int16_t* out)
{
    if (!out)
        return Fail(kErrRefused);
    *out = 0;
    char text[8];
    if (GetResString(group, id, text, sizeof text) == 0)
        return Fail(kErrRefused);
    const char* at = text;
    while (IsSpace(*at))
        ++at;
    const bool negative = *at == '-';
    if (*at == '-' || *at == '+')
        ++at;
    if (*at < '0' || *at > '9')
        return Fail(kErrRefused);
    // The string holds at most 7 bytes, so the value cannot overflow here; a number
    // outside 16 bits is refused rather than wrapped into a wrong one.
    std::int32_t value = 0;
    for (; *at >= '0' && *at <= '9'; ++at)
        value = value * 10 + (*at - '0');
    if (negative)
        value = -value;
    if (value < std::numeric_limits<std::int16_t>::min() ||
        value > std::numeric_limits<std::int16_t>::max())
        return Fail(kErrRefused);
    *out = static_cast<std::int16_t>(value);
    return kNoErr;
}

ErrCode LoadResData(std::uint16_t type, std::uint16_t id, std::uint32_t* handle, const void** data)
{
    if (!handle || !data)
        return Fail(kErrRefused);
    *handle = kNullHandle;
    *data = nullptr;
    if (LoadFrom(Modules().library, id, type, handle, data) ||
        LoadFrom(Modules().program, id, type, handle, data))
        return kNoErr;
    return Fail(kErrRefused);
}

ErrCode FreeResData(std::uint32_t handle)
{
    FreeResource(handle);
    return kNoErr;
}

DWORD GetResDataSize(std::uint16_t type, std::uint16_t id)
{
    return SizeOf(id, type);
}

ErrCode LoadNamedResData(std::uint16_t type, const char* name, std::uint32_t* handle,
                         const void** data)
{
    if (!handle || !data)
        return Fail(kErrNamedResData);
    *handle = kNullHandle;
    *data = nullptr;
    if (!name)
        return Fail(kErrNamedResData);
    // Every failure in the library is a 100, so the program is asked after any of them.
    if (LoadFrom(Modules().library, name, type, handle, data) ||
        LoadFrom(Modules().program, name, type, handle, data))
        return kNoErr;
    return Fail(kErrNamedResData);
}

DWORD GetNamedResDataSize(std::uint16_t type, const char* name)
{
    if (!name)
        return 0;
    return SizeOf(name, type);
}

}  // namespace lc

namespace lc {

std::string ResText(std::uint32_t id)
{
    char text[512] = {};
    if (GetResString(0, id, text, sizeof text) <= 0)
        return {};
    return text;
}

}  // namespace lc
