// The dialog procedures a filter library exports, one per build, until the parameter dialog is
// built: each handles no message (answers FALSE). They are weak, so the shell's own procedures
// replace them as soon as the shell defines them; the library's version script exports only
// the one of its build.
#include "platform/base/PlatformTypes.h"

#include <cstdint>

extern "C" {

[[gnu::weak]] std::intptr_t DoParameters(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

[[gnu::weak]] std::intptr_t DoParameters1(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

[[gnu::weak]] std::intptr_t DoParameters2(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

}  // extern "C"
