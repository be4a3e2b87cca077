// Texture settings of the texture build (type, scaling, relief, invert, light direction, path)
// and the texture its effects press the image into: one of four built-in TIFF resources of the
// library, or a grey or RGB layered image file the user picks, scaled by a percentage with
// bilinear resampling and fetched row by row.
//
// One texture at a time per library: SelectTexture, LoadTexture, GetTextureRow ..., FreeTexture.
#pragma once

#include "platform/base/PlatformTypes.h"

#include <cstddef>
#include <cstdint>

namespace lc::shell {

// ---- settings ---------------------------------------------------------------------------------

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

// ---- the texture ----------------------------------------------------------------------------

inline constexpr int16_t kTextureFileType = 5;
inline constexpr uint16_t kTextureResourceBase = 17000;  // built-in texture n is 17000 + n

// Releases what a previous run may have left and forgets the selection (a fresh run).
void ResetTextureState();
// Chooses the texture: types 1-4 built-in (the size of the build's table: the refraction
// variant's when the effect uses it), 5 the texture file of the current path (its size comes
// from the file). Another type changes only the scaling.
void SelectTexture(int16_t type, int16_t scaling);
// As SelectTexture with the refraction variant's sizes.
void SelectRefractTexture(int16_t type, int16_t scaling);
// 0 on success, 1 after a failure already reported (message -108: built-in texture missing or
// no memory; 19: texture file cannot be opened; 20: it cannot be read or is refused; 22: no
// memory for its scaled copy) and cleaned up.
[[nodiscard]] int16_t LoadTexture();
// Texture row y (wrapped both ways) repeated across `length` bytes, inverted when asked; random
// bytes before a texture is loaded.
void GetTextureRow(uint8_t* row, int32_t length, int32_t y, int16_t invert);
// Releases everything LoadTexture holds; safe to call twice.
void FreeTexture();
// Width and height of the loaded texture as used (after scaling); 0 when none.
int32_t GetTextureWidth();
int32_t GetTextureHeight();

// Runs the open dialog for a texture file (filter list of string 600) over `owner`; 1 with the
// chosen path in `path` (256 bytes), else 0 with `path` empty. A dialog that fails (rather than
// being cancelled) shows message 8.
[[nodiscard]] int16_t ChooseTextureFile(HWND owner, char* path);

// ---- images in memory -------------------------------------------------------------------------

struct ImageRecord {
    int32_t file;      // open file while the reader runs, else -1
    int16_t depth;     // bits per sample
    int16_t mode;      // 1 grey, 3 RGB, others as read
    int16_t channels;
    int32_t rows;
    int32_t columns;
    uint8_t compressed;  // the file's pixels are PackBits rows
    uint8_t* pixels;     // channels x rows x columns bytes, plane after plane
    int32_t size;        // bytes of pixels
    int16_t error;       // set while reading the pixels: 1 bad data, -108 no memory
};

// Zeroed record of depth 8 and mode 1 (one channel) or 3 (three), pixels allocated when rows and
// columns are both positive; null for another mode or no memory.
ImageRecord* NewImageRecord(int32_t rows, int32_t columns, int16_t mode);
void FreeImageRecord(ImageRecord* record);

// Reads a layered image file ("8BLM", raw or PackBits), opened read-only, through the image
// library's reader (platform/image/LayeredImage.h, which holds the codes: kLayeredCannotOpen,
// kLayeredNoMemory, kLayeredBadPixels for pixel data that ends early or does not decode, ...);
// null with *code set on any failure, 0 in *code on success.
ImageRecord* OpenLayeredImageFile(const char* path, int16_t* code);

// Mode 3 only: the first plane becomes (r + g + b) / 3 and the record one grey plane.
void ConvertImageToGrey(ImageRecord* record);
// Fills `to` from `from`, both mode 1, bilinearly (copied when the sizes agree); 1, or 0 when
// either record is not a grey image with pixels.
int16_t ResampleImage(ImageRecord* to, const ImageRecord* from);

// ---- the in-memory TIFF ---------------------------------------------------------------------

// A moveable, unlocked block holding a little-endian TIFF of one directory (the layout of the
// scaled textures), every byte 255 first when `fill`; 0 without memory or for photometric 3
// (palette, `palette` the RGB triples) without a palette. rowsPerStrip 0 or less: strips of
// about 8 KiB.
HGLOBAL NewTiffImage(int32_t width, int32_t height, int16_t photometric, int16_t bits,
                     int32_t rowsPerStrip, uint32_t xResolution, uint32_t yResolution,
                     const uint8_t* palette, bool fill);
// The bytes of that layout for these values; 0 for a size that does not fit 4 GiB.
std::size_t TiffImageSize(int32_t width, int32_t height, int16_t photometric, int16_t bits,
                          int32_t rowsPerStrip);

struct TiffEntry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint32_t value;
};
// Reads within `size` bytes only: a directory or value outside them is not there.
bool FindTiffTag(const uint8_t* tiff, std::size_t size, uint16_t tag, TiffEntry* entry);
uint32_t GetTiffTagValue(const uint8_t* tiff, std::size_t size, uint16_t tag, uint32_t index,
                         uint32_t fallback);
// The address of image row `row` + firstRow from column firstColumn of an 8-bit TIFF, for
// `count` rows of `columns` bytes each; false (and nothing written) when any of those rows
// would lie outside the `size` bytes.
bool MakeTiffRowTable(const uint8_t* tiff, std::size_t size, int32_t firstRow, int32_t count,
                      int32_t firstColumn, int32_t columns, const uint8_t** rows);

// Bilinear resampling of a sw x sh area to a dw x dh area, both given by row addresses, with
// `stride` bytes between pixels (3 for RGB, one channel at a time). Wraps at the right and
// bottom edges so that a tiled texture shows no seam.
void ResampleRows(const uint8_t* const* from, int32_t sw, int32_t sh, uint8_t* const* to,
                  int32_t dw, int32_t dh, int32_t stride);

}  // namespace lc::shell
