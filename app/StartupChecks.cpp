/*
 * Decides whether start-up may go on, and makes command-line paths absolute. The arguments are
 * stored first, because CheckStartupConditions passes them to the single-instance claim; only a
 * start that was not handed over reaches the memory check. That check gets its figures through a
 * replaceable reader and its texts from the resource library, with built-in texts as the fallback.
 * Path completion is separate: MakeCommandLinePath first asks GetCanonicalPath for an existing
 * file and then adds the default extension where one is lacking. The arguments and the memory
 * reader are the state kept between calls.
 */
#include "app/StartupChecks.h"

#include "app/ResourceLibrary.h"
#include "app/ScriptFile.h"
#include "app/SingleInstance.h"

#include "platform/win/Files.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/MessageBox.h"
#include "platform/win/StringResources.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

constexpr char kStartupErrorCaption[] = "Cannot Run Leafcraft";
// The order is part of the interface: ShowStartupError takes index 1 to 3 and subtracts one. A
// further text also needs its range check widened.
constexpr const char* kStartupErrorTexts[] = {
    "Cannot find Leafcraft's resource file lc65.rsl.",
    "Cannot find Leafcraft's resource directory.",
    "Cannot find Leafcraft's registry settings.",
};
constexpr char kLowMemoryText[] = "Leafcraft 6.0 needs %uK, %luK available. Continue ?";
constexpr char kLowMemoryCaption[] = "Warning";

std::vector<std::string>& Arguments()
{
    static std::vector<std::string> arguments;
    return arguments;
}

// The kernel's count of available memory and free swap.
bool ReadSystemMemory(StartupMemoryStatus* status)
{
    std::ifstream meminfo("/proc/meminfo");
    if (!meminfo)
        return false;
    bool phys = false;
    bool swap = false;
    std::string name;
    std::uint64_t kilobytes = 0;
    std::string unit;
    // A line holds a name, a number and perhaps a unit; getline drops the rest so that the next
    // read starts at a name. A line whose second word is not a number ends the loop.
    while (meminfo >> name >> kilobytes) {
        std::getline(meminfo, unit);
        if (name == "MemAvailable:") {
            status->availPhys = kilobytes * 1024;
            phys = true;
        } else if (name == "SwapFree:") {
            status->availPageFile = kilobytes * 1024;
            swap = true;
        }
    }
    // Both entries must have been seen. A SwapFree of 0 counts as seen and leads
    // CheckStartupMemory to the larger requirement.
    return phys && swap;
}

StartupMemoryProc& MemoryProc()
{
    static StartupMemoryProc proc = &ReadSystemMemory;
    return proc;
}

// The warning's text with its two numbers: each of the first two conversions (%u, %lu, %d,
// %ld) takes the next number, "%%" is a percent sign, and anything else stays as written.
// The text is ours (the resource library's), but it is still never handed to printf.
std::string FormatTwoNumbers(const char* format, std::uint64_t first, std::uint64_t second)
{
    std::string out;
    const std::uint64_t numbers[] = {first, second};
    std::size_t used = 0;
    for (const char* p = format; *p; ++p) {
        if (p[0] != '%') {
            out += *p;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
            ++p;
            continue;
        }
        const char* q = p + 1;
        if (*q == 'l')
            ++q;
        // With 8192 and 5120, "%uK, %luK" becomes "8192K, 5120K": the optional l is skipped, and p
        // moves to the conversion letter so the loop continues after it. A third conversion, or a
        // lone percent sign at the end, falls through and is copied.
        if ((*q == 'u' || *q == 'd') && used < 2) {
            out += std::to_string(numbers[used++]);
            p = q;
            continue;
        }
        out += *p;
    }
    return out;
}

bool HasExtension(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
           dot + 1 < path.size();
}

bool HasDotInName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

}  // namespace

void SetStartupArguments(std::vector<std::string> arguments)
{
    Arguments() = std::move(arguments);
}

const std::vector<std::string>& GetStartupArguments()
{
    return Arguments();
}

std::int16_t CheckStartupConditions(HINSTANCE /*instance*/, HINSTANCE /*previousInstance*/)
{
    // The claim comes first, so a start that is handed over ends without a memory warning.
    if (ClaimSingleInstance(GetStartupArguments()) == InstanceClaim::HandedOver) {
        RefuseStartupScriptElsewhere();
        return 1;
    }
    return CheckStartupMemory();
}

std::int16_t CheckStartupMemory()
{
    StartupMemoryStatus status;
    if (!MemoryProc()(&status))
        return 0;
    const bool swap = status.availPageFile > 0;
    const std::uint64_t needed = swap ? kMemoryNeededWithSwap : kMemoryNeededWithoutSwap;
    // Memory and swap count together. 5 MiB free with 4 MiB of swap passes, as 9 is at least 8; 10
    // MiB with no swap falls short of 12.
    const std::uint64_t available = status.availPhys + status.availPageFile;
    if (available >= needed)
        return 0;
    if (swap) {
        // With swap present, a sum below the mark is not final: if a block of the full size can be
        // allocated, it is freed at once and start-up goes on without the warning.
        if (const HGLOBAL probe = GlobalAlloc(GMEM_MOVEABLE, needed); probe != kNullHandle) {
            GlobalFree(probe);
            return 0;
        }
    }
    char format[256] = {};
    if (LoadStartupString(kStringLowMemory, format, sizeof format, nullptr) != 0)
        std::strcpy(format, kLowMemoryText);
    char caption[64] = {};
    if (LoadStartupString(kStringStartupCaption, caption, sizeof caption, nullptr) != 0)
        std::strcpy(caption, kLowMemoryCaption);
    // The order matters: the first conversion of the text takes the need, the second what is
    // available, both in units of 1024 bytes.
    const std::string text = FormatTwoNumbers(format, needed / 1024, available / 1024);
    // The box offers OK only, as a notice: OK goes on with what memory there is.
    return MessageBoxA(kNullHandle, text.c_str(), caption, MB_OK | MB_ICONEXCLAMATION) == IDOK
               ? 0
               : 3;
}

StartupMemoryProc SetStartupMemoryProc(StartupMemoryProc proc)
{
    const StartupMemoryProc before = MemoryProc();
    // Null selects the system's reader, so the stored pointer is never null and CheckStartupMemory
    // can call it untested.
    MemoryProc() = proc ? proc : &ReadSystemMemory;
    return before;
}

void ShowStartupError(int index)
{
    if (index < 1 || index > 3)
        return;
    MessageBoxA(kNullHandle, kStartupErrorTexts[index - 1], kStartupErrorCaption,
                MB_OK | MB_ICONHAND | MB_SYSTEMMODAL);
}

std::int16_t LoadStartupString(std::uint32_t id, char* buffer, int size, int* length)
{
    if (length)
        *length = 0;
    if (!buffer || size <= 0)
        return kLoadStringMissing;
    buffer[0] = '\0';
    const int copied = LoadStringA(GetResourceLibraryInstance(), id, buffer, size);
    // An empty string counts as missing too, since LoadStringA returns 0 for both.
    if (copied <= 0)
        return kLoadStringMissing;
    if (length)
        *length = copied;
    return 0;
}

void GetCanonicalPath(const char* path, char* buffer)
{
    if (!buffer)
        return;
    buffer[0] = '\0';
    if (!path || !*path)
        return;
    char full[MAX_PATH] = {};
    char* name = nullptr;
    const DWORD length = GetFullPathNameA(path, sizeof full, full, &name);
    // A path that ends in a slash has no last name and is given up, as is one whose absolute form
    // does not fit.
    if (length == 0 || length >= sizeof full || !name || !*name)
        return;
    const std::string leaf = name;
    const std::string folder(full, static_cast<std::size_t>(name - full));
    // Only the folder is resolved, so a last name that is itself a link stays and is not replaced
    // by its target.
    char* resolved = realpath(folder.c_str(), nullptr);
    if (!resolved)
        return;
    std::string real = resolved;
    std::free(resolved);
    // The root comes back from realpath as "/", already ending in a slash; other folders need one
    // added before the name.
    if (real.empty() || real.back() != '/')
        real += '/';
    WIN32_FIND_DATAA found{};
    const std::string probe = real + leaf;
    if (probe.size() >= MAX_PATH)
        return;
    // The name is matched literally: a name holding "*" or "?" must not pick another file.
    if (leaf.find_first_of("*?") != std::string::npos)
        return;
    const HANDLE find = FindFirstFileA(probe.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    FindClose(find);
    const std::string result = real + found.cFileName;
    // Checked again because the listed name replaces the one asked for. The buffer is filled only
    // after this last test, so each earlier return leaves it empty.
    if (result.size() >= MAX_PATH)
        return;
    std::memcpy(buffer, result.c_str(), result.size() + 1);
}

lc::ErrCode MakeCommandLinePath(const char* argument, std::string* out)
{
    if (!out)
        return lc::Fail(lc::kErrRefused);
    out->clear();
    if (!argument || !*argument)
        return lc::Fail(lc::kErrRefused);
    char canonical[MAX_PATH] = {};
    GetCanonicalPath(argument, canonical);
    // A file that does not exist yet has no canonical path, so its argument is used as typed.
    // Leading blanks can occur only in that case, because a canonical path starts with a slash.
    std::string path = canonical[0] ? canonical : argument;
    const std::size_t first = path.find_first_not_of(' ');
    if (first == std::string::npos)
        return lc::Fail(lc::kErrRefused);
    path.erase(0, first);
    if (!HasExtension(path)) {
        char extension[4] = {};
        if (LoadStartupString(kStringDefaultExtension, extension, sizeof extension, nullptr) ==
            0) {
            // With an extension "abc", both "report" and "report." become "report.abc". A dot in a
            // folder name does not count, so "/a.b/report" gets the dot as well. If the extension
            // string cannot be loaded, the path stays without one.
            if (!HasDotInName(path))
                path += '.';
            path += extension;
        }
    }
    char full[MAX_PATH] = {};
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    if (length == 0 || length >= sizeof full)
        return lc::Fail(lc::kErrRefused);
    *out = full;
    return lc::kNoErr;
}
