// Stands in for the module loader of the system kernel: LoadLibraryA, GetProcAddress and
// FreeLibrary over dlopen, dlsym and dlclose. Sits on platform/base and libdl.
//
//   HMODULE engine = LoadLibraryA("Tresvik32.dll");    // opens <folder>/libTresvik32.so
//   if (engine == kNullHandle) return ...;             // lc::LastFailure() says why
//   auto* entry = reinterpret_cast<Proc>(GetProcAddress(engine, "GNewSession"));
//   ...
//   FreeLibrary(engine);
//
// Names. A caller names a module the way the program always has, "<stem>.dll" (the suffix in
// any case). On Linux that module is the file "lib<stem>.so", looked up only in the program's
// library folders: by default the folder "../lib" beside the running executable (the layout
// of the build tree and of an installation), or the folders a test sets with
// SetModuleFolders. The first folder holding the file decides. A name carrying a folder ("/"
// or "\"), an empty stem or another suffix is refused, so a name can never reach a file
// outside those folders; the current folder and the dynamic loader's search path are never
// searched.
//
// Handles. An HMODULE is a 32-bit id into this folder's table of loaded modules; ids of
// platform/resources (resource modules) are a different table and are refused here. Loading
// a file that is already loaded answers the same handle and counts one more use; each
// LoadLibraryA is matched by one FreeLibrary, and the last one unloads the file and retires
// the handle, so later uses of it are refused. Modules are opened with every symbol bound at
// once and kept local: a module's names never satisfy another module's references, and
// GetProcAddress finds only names of that module and of the libraries it depends on.
// All calls may be made from any thread; one lock guards the table.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"

#include <string>
#include <vector>

namespace lc {

// Codes recorded through lc::Fail when a call answers its failure value.
// The name is not "<stem>.dll" or carries a folder.
inline constexpr ErrCode kErrModuleName = -241;
// No library folder holds the file.
inline constexpr ErrCode kErrModuleNotFound = -242;
// The file exists but the dynamic loader refused it (not a library, unresolved names).
inline constexpr ErrCode kErrModuleLoad = -243;
// The module has no entry of that name.
inline constexpr ErrCode kErrModuleNoEntry = -244;

// The Linux file name of a module name: "Tresvik32.dll" gives "libTresvik32.so". A name
// that is not a bare "<stem>.dll" gives kErrModuleName and leaves *fileName unchanged.
[[nodiscard]] ErrCode MapModuleName(const char* name, std::string* fileName);

// Replaces the library folders searched by LoadLibraryA, in order; an empty list restores
// the default (the executable's "../lib"). Modules already loaded stay loaded.
void SetModuleFolders(std::vector<std::string> folders);
// The folders in effect, in search order; empty when the executable's folder is unknown
// and no folders were set.
[[nodiscard]] std::vector<std::string> GetModuleFolders();

}  // namespace lc

// Loads the module of `name` (see Names above) and answers its handle, or the null handle
// when the name is refused, no folder holds the file or the file cannot be loaded.
[[nodiscard]] HMODULE LoadLibraryA(const char* name);

// The address of the entry `name` of a loaded module, or null for a stale or unknown
// handle, a null name, an entry the module lacks, and for ordinals (a "name" below 0x10000
// that is a number, not a pointer): ordinals are not supported.
[[nodiscard]] void* GetProcAddress(HMODULE module, const char* name);

// Ends one use of a module; the last use unloads it. Answers 1, or 0 for a stale or unknown
// handle (nothing changes).
BOOL FreeLibrary(HMODULE module);
