// The registered hooks live in one function-local record, read at every call, so a hook
// registered after a caller was set up is reached all the same.
#include "store/DefaultsServices.h"

namespace {

struct RegisteredDefaultsHooks {
    DefaultSpecsProc initSpecs = nullptr;
    TargetDeviceNamesProc getNames = nullptr;
    ProcessInkDefaultsProc getInkDefaults = nullptr;
};

RegisteredDefaultsHooks& Hooks()
{
    static RegisteredDefaultsHooks hooks;
    return hooks;
}

}  // namespace

void RegisterDefaultSpecsHook(DefaultSpecsProc initSpecs)
{
    Hooks().initSpecs = initSpecs;
}

void RegisterTargetDeviceNamesHook(TargetDeviceNamesProc getNames)
{
    Hooks().getNames = getNames;
}

void RegisterProcessInkDefaultsHook(ProcessInkDefaultsProc getInkDefaults)
{
    Hooks().getInkDefaults = getInkDefaults;
}

DefaultSpecsProc GetDefaultSpecsHook()
{
    return Hooks().initSpecs;
}

TargetDeviceNamesProc GetTargetDeviceNamesHook()
{
    return Hooks().getNames;
}

ProcessInkDefaultsProc GetProcessInkDefaultsHook()
{
    return Hooks().getInkDefaults;
}
