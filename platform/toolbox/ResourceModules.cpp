/*
 * Keeps the toolbox's two module handles in one function-local static, which the setter replaces
 * as a pair and the getter copies out, skipping null pointers.
 */
#include "platform/toolbox/ResourceModules.h"

namespace lc::toolbox {
namespace {

struct ModulePair {
    HMODULE library = 0;
    HMODULE program = 0;
};

ModulePair& Modules()
{
    static ModulePair modules;
    return modules;
}

}  // namespace

void SetResourceModules(HMODULE library, HMODULE program)
{
    Modules() = ModulePair{library, program};
}

void GetResourceModules(HMODULE* library, HMODULE* program)
{
    if (library)
        *library = Modules().library;
    if (program)
        *program = Modules().program;
}

}  // namespace lc::toolbox
