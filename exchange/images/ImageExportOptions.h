// The options of an image export: the output file and the choices of the save-image dialog and
// of the TIFF, JPEG, GIF and DCS option dialogs, in the 614-byte layout that scripts and
// plug-ins pass (little-endian, packed). The application keeps one copy that starts the next
// export when the remember option is set.
//
//   ImageExportOptions options{};
//   SetImageExportDefaults(&options);         // TIFF, compression 2, replace the object
//   GetStoredExportOptions(&options);         // or the copy the last export remembered
#pragma once

#include "platform/memory/FileSpec.h"

#include <cstdint>

inline constexpr std::uint16_t kExportTiff = 1;
inline constexpr std::uint16_t kExportJpeg = 2;
inline constexpr std::uint16_t kExportGif = 3;
inline constexpr std::uint16_t kExportDcs = 4;

#pragma pack(push, 1)
struct ImageExportOptions {
    _FILESPEC spec;                 // 0: the output file; its file type at 8
    std::uint32_t remember;         // 292: store these options as the application's
    std::uint32_t replace;          // 296: the placed object shows the exported file afterwards
    std::uint32_t crop;             // 300: only the object's cropped area
    std::uint32_t storeColourSource;// 304
    std::uint32_t colourManaged;    // 308
    std::uint32_t reserved312;
    std::uint32_t storedCopy;       // 316: read a linked image from the publication's copy
    std::uint16_t format;           // 320: kExportTiff .. kExportDcs
    std::uint16_t tifCompression;   // 322: 1 none, 2 PackBits or LZW, 3 LZW, 4 LZW + predictor
    std::uint16_t tifStyle;         // 324: 1 chunky strips, 2 planar strips, 3/4 tiles
    std::uint16_t tifPreview;       // 326
    std::uint16_t tifColour;        // 328: depth of rendered graphics
    std::uint32_t tifCheck11;       // 330
    std::uint16_t jpgQuality;       // 334: 1 (largest) .. 4 (smallest file)
    std::uint16_t jpgResolution;    // 336: 2 = reduce to 72 pixels per inch
    std::uint32_t jpgRgb;           // 338: convert CMYK to RGB
    std::uint16_t gifColours;       // 342: 1-7 for 4 .. 256 colours
    std::uint16_t gifPalette;       // 344: 1-5; 4 the 216-entry, 5 the 256-entry fixed palette
    std::uint16_t gifTransparency;  // 346
    std::uint16_t gifResolution;    // 348: 2 = reduce to 72 pixels per inch
    char gifText[255];              // 350
    std::uint32_t gifCheck15;       // 605
    std::uint16_t dcsPreview;       // 609
    std::uint16_t dcsComposite;     // 611
    std::uint8_t dcsFlags;          // 613: bit 0 binary data, bit 1 separate plate files
};
#pragma pack(pop)
static_assert(sizeof(ImageExportOptions) == 614);

// The defaults from the remember option on; the _FILESPEC is left alone.
void SetImageExportDefaults(ImageExportOptions* options);

// The file type of an export format: 'TIF', 'JPG', 'GIF', 'EPS' (four bytes, space padded);
// "" for another format.
const char* GetExportFileType(std::uint16_t format);

// Sets the file type of the output file (options->spec, offset 8) to that of options->format:
// GetExportFileType's four bytes, zeros for a format that has none.
void SetExportFileType(ImageExportOptions* options);

// The adjustments of the options a script or a plug-in passes (the dialogs apply the same
// rules as the user chooses): the file type of the format; for TIFF, a picture of greys has no
// LZW with predictor (compression 4 becomes 3); for GIF, a picture of greys is written with
// its own greys (colour and palette options 0), and a palette option other than 2 and 3
// (those built from the picture) takes no colour count (colour option 0).
void AdjustCallerExportOptions(ImageExportOptions* options, bool grey);

// The application's copy (the defaults until an export stored one); the _FILESPEC of
// the stored copy is kept as well, so the next export proposes the last folder.
void GetStoredExportOptions(ImageExportOptions* out);
void StoreExportOptions(const ImageExportOptions& options);
