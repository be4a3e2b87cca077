// Texture settings of the texture build (type, scaling, relief, invert, light direction, path)
// and the texture calls of its hooks.
//
// FIXME: texture loading is not built yet: LoadTexture shows message 4 (resource not found) and
// answers 1, GetTextureRow fills zero bytes, SelectTexture and FreeTexture do nothing. Only
// effects of the texture build call them.
#pragma once

#include <cstdint>

namespace lc::shell {

// Stores the five values in the current values; the path only with type 5.
void SetTextureSettings(int16_t type, int16_t scaling, int16_t relief, int16_t invert,
                        int16_t lightDirection, const char* path);
void SetTextureDefaults(int16_t type, int16_t scaling, int16_t relief, int16_t invert,
                        int16_t lightDirection);
void GetTextureSettings(int16_t* type, int16_t* scaling, int16_t* relief, int16_t* invert,
                        int16_t* lightDirection, char* path);
// Each of the five current values clamped to the table's texture ranges.
void ClampTextureSettings();

void SetRefractTextureSettings(int16_t type, int16_t scaling, int16_t invert, const char* path);
void GetRefractTextureSettings(int16_t* type, int16_t* scaling, int16_t* invert, char* path);
void SetRefractTextureDefaults(int16_t type, int16_t scaling, int16_t invert);
// Type to 1..5 by fixed bounds, scaling and invert to the table's ranges.
void ClampRefractTextureSettings();

void ResetTextureState();
void SelectTexture(int16_t type, int16_t scaling);
// 0 on success, 1 after a failure already reported and cleaned up.
[[nodiscard]] int16_t LoadTexture();
void GetTextureRow(uint8_t* row, int32_t length, int32_t y, int16_t invert);
void FreeTexture();

}  // namespace lc::shell
