/*
 * Holds a fixed table of pane classes that ClassRegistration objects fill and the lookup functions
 * search by name. Entries are only ever appended, so a found entry's address stays valid.
 */
#include "platform/toolbox/ClassRegistry.h"

#include <cstring>

namespace lc::toolbox {
namespace {

struct ClassEntry {
    const char* name;
    const char* baseName;
    PaneFactory factory;
};

// Function-local, so that registrations from other files' static initialisers find it ready
// whatever the order of initialisation.
struct Registry {
    ClassEntry entries[kMaxRegisteredClasses];
    std::size_t count = 0;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

const ClassEntry* Find(const char* name)
{
    if (name == nullptr || *name == '\0')
        return nullptr;
    const Registry& registry = TheRegistry();
    for (std::size_t i = 0; i < registry.count; ++i) {
        // Names match exactly, including case.
        if (std::strcmp(registry.entries[i].name, name) == 0)
            return &registry.entries[i];
    }
    return nullptr;
}

}  // namespace

ClassRegistration::ClassRegistration(const char* name, const char* baseName, PaneFactory factory)
    : m_registered(false)
{
    Registry& registry = TheRegistry();
    if (name == nullptr || *name == '\0' || factory == nullptr || Find(name) != nullptr ||
        registry.count == kMaxRegisteredClasses)
        return;
    // The base need not be registered yet, so a derived class may register before its base.
    registry.entries[registry.count++] = {name, (baseName && *baseName) ? baseName : nullptr,
                                          factory};
    m_registered = true;
}

bool IsClassRegistered(const char* name) { return Find(name) != nullptr; }

const char* BaseClassName(const char* name)
{
    const ClassEntry* entry = Find(name);
    return entry ? entry->baseName : nullptr;
}

bool IsClassDerivedFrom(const char* name, const char* ancestor)
{
    if (ancestor == nullptr)
        return false;
    // Bounded by the registry's size, so that a cycle of bases cannot loop.
    const char* current = name;
    // With A based on B and B on A, a search for C alternates between them for 65 steps, then
    // answers false. A chain without a cycle has at most 64 classes and ends sooner.
    for (std::size_t step = 0; current != nullptr && step <= kMaxRegisteredClasses; ++step) {
        // This comes before the comparison, so an unregistered ancestor never matches, even when a
        // registered class names it as its base.
        if (!IsClassRegistered(current))
            return false;
        if (std::strcmp(current, ancestor) == 0)
            return true;
        current = BaseClassName(current);
    }
    return false;
}

Pane* CreatePaneByName(const char* name)
{
    const ClassEntry* entry = Find(name);
    return entry ? entry->factory() : nullptr;
}

}  // namespace lc::toolbox
