// The toolbox's class registry: pane classes known by name, each with the name of its base
// class and a factory. Classes register themselves at static initialisation; a template that
// names a class gets one made by name.
//
//   const ClassRegistration kNumPaneClass("NumPane", "TextPane", [] () -> Pane* { return new NumPane; });
//   Pane* pane = CreatePaneByName("NumPane");   // null for an unknown name or memory short
//   IsClassDerivedFrom("NumPane", "TextPane");  // true
#pragma once

#include <cstddef>

namespace lc::toolbox {

class Pane;

// Makes one object of the class; null when memory is short.
using PaneFactory = Pane* (*)();

// The most classes the registry holds.
inline constexpr std::size_t kMaxRegisteredClasses = 64;

// Registers `name` (kept as given: pass a literal) with `baseName` (null or empty: a root
// class) and `factory`. A null or empty name, a null factory, a name already registered or a
// full registry is refused; the first registration of a name stays.
class ClassRegistration {
public:
    ClassRegistration(const char* name, const char* baseName, PaneFactory factory);
    [[nodiscard]] bool Registered() const { return m_registered; }

private:
    bool m_registered;
};

[[nodiscard]] bool IsClassRegistered(const char* name);
// The base class's name; null for an unknown class or a root class.
[[nodiscard]] const char* BaseClassName(const char* name);
// True when `name` is `ancestor` or derives from it through registered bases.
[[nodiscard]] bool IsClassDerivedFrom(const char* name, const char* ancestor);
// A new object of the class, or null for an unknown class or memory short. The caller owns it
// and tests it with IsObjectConstructed.
[[nodiscard]] Pane* CreatePaneByName(const char* name);

}  // namespace lc::toolbox
