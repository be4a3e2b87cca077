/*
 * Fills in, adjusts and remembers the options of an image export. Options passed in by a caller go
 * through AdjustCallerExportOptions, which derives the file type from the format and then drops
 * choices that do not go together. One copy for the whole process lives behind Stored():
 * StoreExportOptions replaces it, and GetStoredExportOptions hands out the defaults until that has
 * happened once.
 */
#include "exchange/images/ImageExportOptions.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

void SetImageExportDefaults(ImageExportOptions* options)
{
    // Clearing starts at offset 292, so 322 of the 614 bytes become 0; fields not set below, such
    // as crop, stay 0.
    std::memset(reinterpret_cast<std::uint8_t*>(options) + offsetof(ImageExportOptions, remember),
                0, sizeof *options - offsetof(ImageExportOptions, remember));
    options->remember = 1;
    options->replace = 1;
    options->format = kExportTiff;
    options->tifCompression = 2;
    options->tifStyle = 1;
    options->tifPreview = 3;
    options->tifColour = 4;
    options->jpgQuality = 3;
    options->jpgResolution = 1;
    options->gifColours = 7;
    options->gifPalette = 3;
    options->gifTransparency = 1;
    options->gifResolution = 2;
    options->gifCheck15 = 1;
    options->dcsPreview = 3;
    options->dcsComposite = 2;
    options->dcsFlags = 0x02;
}

const char* GetExportFileType(std::uint16_t format)
{
    switch (format) {
    case kExportTiff: return "TIF ";
    case kExportJpeg: return "JPG ";
    case kExportGif: return "GIF ";
    case kExportDcs: return "EPS ";
    default: return "";
    }
}

void SetExportFileType(ImageExportOptions* options)
{
    const char* type = GetExportFileType(options->format);
    std::memset(options->spec.fileType, 0, sizeof options->spec.fileType);
    std::memcpy(options->spec.fileType, type,
                std::min(std::strlen(type), sizeof options->spec.fileType));
}

void AdjustCallerExportOptions(ImageExportOptions* options, bool grey)
{
    SetExportFileType(options);
    if (options->format == kExportTiff && grey && options->tifCompression == 4)
        options->tifCompression = 3;
    if (options->format == kExportGif) {
        // A palette of 0 also meets the next test, which does no harm here. A colour picture with
        // palette 5 and colours 7 keeps palette 5 and gets colours 0.
        if (grey)
            options->gifColours = options->gifPalette = 0;
        if (options->gifPalette != 2 && options->gifPalette != 3)
            options->gifColours = 0;
    }
}

namespace {

struct StoredOptions {
    bool set = false;
    ImageExportOptions options{};
};

StoredOptions& Stored()
{
    static StoredOptions stored;
    return stored;
}

}  // namespace

void GetStoredExportOptions(ImageExportOptions* out)
{
    if (!Stored().set) {
        // The defaults leave the spec untouched, so it is cleared here first; otherwise the caller
        // would get back its own old bytes there.
        std::memset(out, 0, sizeof *out);
        SetImageExportDefaults(out);
        return;
    }
    *out = Stored().options;
}

void StoreExportOptions(const ImageExportOptions& options)
{
    Stored().options = options;
    Stored().set = true;
}
