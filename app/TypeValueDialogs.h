// The Other... items of the Type menu's size, leading and set width submenus: dialogs 64
// (size in points), 65 (leading in points) and 66 (set width in percent), each one field
// (item 4) showing the selection's value when it is uniform.
//
//   lc::ErrCode err = RunTypeSizeDialog(&spec, &mask);   // OK: spec.size set, mask.size uniform
//
// Each answers kNoErr with the field set and its mask made uniform when confirmed, and
// kErrRefused (nothing to write, the records as they were) when cancelled. A value outside its
// range (size 4-650 points, leading 0.1-1300 points, set width 5-250 %) is refused with a field
// alert and the dialog stays. A set width of 100 % is stored as normal.
#pragma once

#include "platform/base/ErrCode.h"
#include "text/TextSpecs.h"

#include <cstdint>

inline constexpr int kTypeSizeDialog = 64;
inline constexpr int kLeadingDialog = 65;
inline constexpr int kSetWidthDialog = 66;
inline constexpr int kTypeValueItem = 4;

[[nodiscard]] lc::ErrCode RunTypeSizeDialog(lc::TypeSpec* spec, lc::TypeSpec* mask);
[[nodiscard]] lc::ErrCode RunLeadingDialog(lc::TypeSpec* spec, lc::TypeSpec* mask);
[[nodiscard]] lc::ErrCode RunSetWidthDialog(lc::TypeSpec* spec, lc::TypeSpec* mask);

// Installs the three dialogs' procedures; false when one was taken already.
bool InstallTypeValueDialogs();
