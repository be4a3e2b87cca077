// The checks start-up makes before anything else exists: a single running instance (a second
// start hands its file arguments to the first and ends, SingleInstance.h) and enough free
// memory; the built-in texts shown before the resource library is loaded; the paths of the
// command line made whole.
//
//   SetStartupArguments({argv + 1, argv + argc});             // in main, before the start-up
//   if (CheckStartupConditions(instance, previous) != 0) return 0;   // first step of start-up
//
// Everything here runs on the window-manager thread.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Resource strings: the default extension of publication files (at most 3 characters), the
// low-memory warning and its caption.
inline constexpr std::uint32_t kStringDefaultExtension = 10026;
inline constexpr std::uint32_t kStringLowMemory = 10108;
inline constexpr std::uint32_t kStringStartupCaption = 10114;
inline constexpr std::int16_t kLoadStringMissing = 10;

// The memory start-up asks for: with free swap space, and without.
inline constexpr std::uint64_t kMemoryNeededWithSwap = 8388608;
inline constexpr std::uint64_t kMemoryNeededWithoutSwap = 12582912;

// The file arguments of the program (without the program's name), kept for the start-up
// checks and the files opened at the end of start-up.
void SetStartupArguments(std::vector<std::string> arguments);
const std::vector<std::string>& GetStartupArguments();

// 0: go on. 1: a running instance took this start over (this one ends). 3: too little memory
// and the user did not go on. Neither handle is used. When the single-instance channel cannot
// be had (SingleInstance.h), the check is skipped and the memory check still runs.
std::int16_t CheckStartupConditions(HINSTANCE instance, HINSTANCE previousInstance);

// The memory check on its own: 0 when enough is free (or the user confirms the warning with
// OK), 3 when the warning is answered otherwise.
std::int16_t CheckStartupMemory();

// What the system reports of free memory, in bytes.
struct StartupMemoryStatus {
    std::uint64_t availPhys = 0;
    std::uint64_t availPageFile = 0;
};
// Fills *status; false when nothing can be read (start-up then goes on as if enough were
// free). Tests set their own; null restores the system's. Answers the one set before.
using StartupMemoryProc = bool (*)(StartupMemoryStatus* status);
StartupMemoryProc SetStartupMemoryProc(StartupMemoryProc proc);

// A system-modal message box with built-in text `index` (1 the resource file, 2 the resource
// folder, 3 the settings) under the caption "Cannot Run Leafcraft"; other indexes show
// nothing.
void ShowStartupError(int index);

// String `id` of the resource library into `buffer`, at most size - 1 bytes and a NUL;
// *length (may be null) the bytes copied. 0, or kLoadStringMissing (10) when the string is
// missing (the buffer then empty) or the library is not loaded.
std::int16_t LoadStartupString(std::uint32_t id, char* buffer, int size, int* length);

// The absolute path of `path` with the folder's links resolved and the last name as the
// folder lists it, into `buffer` (at least MAX_PATH bytes). The buffer is empty when the
// path is null or empty, the file does not exist, or the result would not fit.
void GetCanonicalPath(const char* path, char* buffer);

// One path of the command line made whole: its canonical path (the argument itself when
// there is none), leading blanks skipped, "." (when there is no dot) and the default
// extension appended when the last name has no extension, and the absolute form taken.
// kNoErr, or kErrRefused for a null or empty argument or a result of MAX_PATH bytes or more
// (*out empty).
[[nodiscard]] lc::ErrCode MakeCommandLinePath(const char* argument, std::string* out);
