// A module for the module loader's tests: two entries with answers only this file knows.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) std::int32_t LcTestModuleAnswer()
{
    return 4711;
}

// A counter kept in the module: it starts over only when the module was really unloaded.
extern "C" __attribute__((visibility("default"))) std::int32_t LcTestModuleCount()
{
    static std::int32_t count = 0;
    return ++count;
}

// Not exported: GetProcAddress must not find it.
extern "C" std::int32_t LcTestModuleHidden()
{
    return 1;
}
