// An outside judge of advances: FreeType reading a face file directly, for checks of what the
// font objects measure.
#pragma once

#include <cstdint>
#include <string>

// The sum of the advances of the characters of `utf8` in the face of `file` (its first face)
// at an em of `em` units, each advance rounded to a whole unit. False when the file cannot be
// read or a character has no glyph.
[[nodiscard]] bool SumFaceAdvances(const std::string& file, const char* utf8, std::int32_t em,
                                   std::int32_t* sum);
