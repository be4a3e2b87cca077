// Stands in for the resource API: modules of compiled resources (a language's resource
// library file, or a blob built into the program or a filter library), strings by
// (group, id) and binary resources by (type, id or name), under the names callers use.
// Sits on platform/base; knows nothing of what the resources mean. Modules are compiled
// from resource scripts by devtools/rescomp (format in ResourceFormat.h).
//
//   HMODULE library = 0;
//   if (lc::ErrCode err = ResLoadModuleFile(path, &library); err != lc::kNoErr) return err;
//   char text[256];
//   std::int32_t length = ResLoadString(library, 0, 10003, text, sizeof text);
//   HRSRC found = FindResourceA(library, 104, 301);      // integer id and integer type
//   HRSRC named = FindResourceA(library, "Prolog", 302);  // a named resource
//
// Every handle here (HMODULE, HRSRC, and the HGLOBAL of a loaded resource) is a 32-bit id
// into this folder's own tables. The HGLOBAL of LoadResource is a resource handle, not a
// memory block of platform/memory: only LockResource and FreeResource take it. Freeing a
// module retires every HRSRC found in it and every resource handle loaded from it.
// All calls may be made from any thread; the tables are guarded by one lock.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/FaultInjector.h"
#include "platform/base/PlatformTypes.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// The customary integer type of application-defined binary data.
inline constexpr WORD RT_RCDATA = 10;

namespace lc {

// The file could not be opened or read.
inline constexpr ErrCode kErrResNoFile = -201;
// Not a resource file, or damaged: wrong magic, truncated, bad checksum, a table or an
// entry that points outside the file, entries out of order or duplicated.
inline constexpr ErrCode kErrResDamaged = -202;
// A resource file of a format version this build does not read.
inline constexpr ErrCode kErrResVersion = -203;

}  // namespace lc

// A resource id or type: an integer 0..65535, or a NUL-terminated name. Both kinds are
// spelled directly, with no pointer trick, and a literal 0 is the integer 0:
//   FindResourceA(module, 0, RT_RCDATA);  FindResourceA(module, "Prolog", 302);
// An integer outside 0..65535 or a null name makes a value that matches nothing.
// Names compare exactly, byte for byte (case-sensitive).
class ResName {
public:
    template <std::integral T>
    constexpr ResName(T id)  // NOLINT(google-explicit-constructor): spelled like an id
        : m_name(nullptr), m_id(IdOf(id))
    {
    }
    constexpr ResName(const char* name)  // NOLINT(google-explicit-constructor)
        : m_name(name), m_id(name ? kNamed : kInvalid)
    {
    }

    [[nodiscard]] constexpr bool IsInteger() const { return m_id <= 0xFFFFu; }
    [[nodiscard]] constexpr bool IsNamed() const { return m_id == kNamed; }
    // The integer id; meaningful only when IsInteger().
    [[nodiscard]] constexpr std::uint16_t Id() const { return static_cast<std::uint16_t>(m_id); }
    // The name; meaningful only when IsNamed().
    [[nodiscard]] constexpr const char* Name() const { return m_name; }

private:
    static constexpr std::uint32_t kNamed = 0x10000u;
    static constexpr std::uint32_t kInvalid = 0x10001u;

    template <std::integral T>
    static constexpr std::uint32_t IdOf(T id)
    {
        if constexpr (std::is_signed_v<T>) {
            if (id < 0)
                return kInvalid;
        }
        return static_cast<std::uintmax_t>(id) <= 0xFFFFu ? static_cast<std::uint32_t>(id)
                                                           : kInvalid;
    }

    const char* m_name;
    std::uint32_t m_id;
};

// A compiled module built into a binary by rescomp's C++ output (see lc_add_resource_blob).
struct ResBlob {
    const unsigned char* bytes;
    std::size_t size;
};

// Loads and checks the compiled resource file at `path` (UTF-8). On success *out is a new
// module handle for ResFreeModule. On failure *out is 0 and nothing is kept: kErrRefused for
// a null argument, kErrResNoFile when the file cannot be read, kErrResDamaged or
// kErrResVersion for a file that is not one this build can trust, kErrNoMemory. A file is
// read no further than its header's size field allows (one byte past it), and a file
// without the header's magic no further than the header.
[[nodiscard]] lc::ErrCode ResLoadModuleFile(const char* path, HMODULE* out);

// As ResLoadModuleFile for `size` bytes at `bytes`, which are checked in place and copied
// once sound: the caller may release them afterwards.
[[nodiscard]] lc::ErrCode ResLoadModuleMemory(const void* bytes, std::size_t size, HMODULE* out);

// Frees a module; its found resources and loaded resource handles become stale, and
// pointers from LockResource into it become invalid. kErrBadHandle for an unknown module.
[[nodiscard]] lc::ErrCode ResFreeModule(HMODULE module);

// Copies string `id` of `group` into `buffer`, converted to the system code page
// (lc::GetSystemCodePage), NUL-terminated, truncated to at most maxLength-1 bytes without
// splitting a character of that code page. Answers the number of bytes copied (without
// the NUL); 0 when the string is missing, the module unknown, `buffer` null or
// maxLength <= 0. An empty string also answers 0 (and leaves an empty buffer). Whenever
// buffer is not null and maxLength > 0, buffer holds a NUL-terminated string afterwards.
std::int32_t ResLoadString(HMODULE module, std::uint16_t group, std::uint32_t id, char* buffer,
                           std::int32_t maxLength);

// The resource of `type` named `name` in `module`, or 0 when the module is unknown or has
// no such resource. A named `type` finds nothing: resource types are integers. The same
// resource answers the same HRSRC until its module is freed.
HRSRC FindResourceA(HMODULE module, ResName name, ResName type);

// A new resource handle for a resource found in `module`; 0 when the module or the found
// resource is unknown, the resource belongs to another module, or a load fault is injected
// (ResLoadFaults). Each handle is freed with FreeResource.
HGLOBAL LoadResource(HMODULE module, HRSRC resource);

// The resource's bytes, valid until its module is freed; null for an unknown or freed
// handle or an injected lock fault (ResLockFaults). Locking needs no unlock.
const void* LockResource(HGLOBAL resource);

// The resource's size in bytes; 0 for an unknown module or found resource, or one that
// belongs to another module.
DWORD SizeofResource(HMODULE module, HRSRC resource);

// Frees a resource handle from LoadResource. Answers TRUE (1) when it was freed, FALSE (0)
// for an unknown or already freed handle.
BOOL FreeResource(HGLOBAL resource);

// Fault injectors for tests: the armed call of LoadResource (or LockResource) fails.
lc::FaultInjector& ResLoadFaults();
lc::FaultInjector& ResLockFaults();

// The number of live modules and of live resource handles, for leak checks in tests.
std::size_t ResGetModuleCount();
std::size_t ResGetLoadedResourceCount();
