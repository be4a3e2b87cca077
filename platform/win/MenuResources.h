// Menus and accelerator tables built from the templates of a resource module (compiled from
// `menu` and `accelerators` statements of a resource script; layouts in
// platform/resources/Templates.h).
//
//   HMENU bar = LoadMenuA(resources, 100);           // a menu bar with its pop-ups
//   HACCEL keys = LoadAcceleratorsA(resources, 100);
//
// `module` is a resource module of platform/resources (ResLoadModuleFile), not a library of
// LoadLibraryA. Texts are passed on as the module stores them, bytes of its code page.
#pragma once

#include "platform/base/PlatformTypes.h"
#include "platform/resources/Resources.h"

// A new menu bar holding the template's items, pop-ups and their states, for DestroyMenu (or
// for SetMenu, after which the window's destruction takes it). 0, with nothing left behind,
// for an unknown module, a missing or damaged template, or a full menu table; lc::Fail
// records which.
HMENU LoadMenuA(HMODULE module, ResName name);

// A new accelerator table holding the template's entries in order, for
// DestroyAcceleratorTable. 0 as LoadMenuA, and for an empty template.
HACCEL LoadAcceleratorsA(HMODULE module, ResName name);
