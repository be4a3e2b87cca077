// The colour commands of the colours palette's menu and of a Ctrl-click on a row: a new colour
// (from the selected one), editing one, making a tint of one, changing its kind. They run the
// edit-colour dialog on a working copy of one colour record.
#pragma once

#include "platform/base/ErrCode.h"

#include "platform/store/Store.h"

#include <cstddef>
#include <cstdint>

inline constexpr int kColourCommandNew = 0;
inline constexpr int kColourCommandEdit = 1;
inline constexpr int kColourCommandTint = 2;
inline constexpr int kColourCommandKind = 3;

// Runs command `command` on colour `color` (-1: none selected); `variant` the Shift or Alt
// variant of the command. The palette is reloaded when the colours changed.
[[nodiscard]] lc::ErrCode RunColourCommand(int command, std::int32_t color, bool variant);

// The name check of the edit-colour dialog's OK: leading and trailing spaces removed (with
// `trim`); the characters 0x11 ! ( ) + / ; < [ ^ refused (kErrColorNameCharacter), or replaced
// by spaces with `replaceBad` (a colour from a library); an empty name kErrColorNameEmpty.
// *length (may be null) the name's length after. text holds at most 32 bytes with its NUL.
inline constexpr lc::ErrCode kErrColorNameInUse = 5234;
inline constexpr lc::ErrCode kErrColorNameCharacter = 5238;
inline constexpr lc::ErrCode kErrColorNameEmpty = 5239;
inline constexpr lc::ErrCode kErrColorNameRefused = 5293;
[[nodiscard]] lc::ErrCode ValidateColorName(char* text, bool trim, bool replaceBad,
                                            std::size_t* length);
// kErrColorNameInUse when the name index `names` lists `name` for another colour than `self`.
[[nodiscard]] lc::ErrCode CheckColorNameFree(HSTORELIST names, const char* name,
                                             std::int32_t self);

// A tint base chosen for colour `index` of `colors`: refused when it is the paper or no colour
// (kErrTintBaseFixed) or when it is the colour itself or its chain of bases leads back to it
// (kErrTintBaseLoop); a chain that loops without it is damaged (kErrColorListDamaged).
inline constexpr lc::ErrCode kErrTintBaseFixed = 5276;
inline constexpr lc::ErrCode kErrTintBaseLoop = 5277;
[[nodiscard]] lc::ErrCode CheckTintBase(HSTORELIST colors, std::int32_t index, std::int32_t base);
