// The option dialogs of an image export, opened by the save-image dialog's Options button for
// the format its file-type list shows: TIFF (dialog 99: compression, layout, preview, colour
// depth of rendered graphics, check box 11), JPEG (dialog 100: quality, resolution), GIF
// (dialog 108: colours, palette, transparency, resolution, text, check box 15) and DCS
// (dialog 107: preview, composite, data and plate-file radios). Each edits a copy of the
// options and gives back only its own fields on OK.
//
//   InstallImageExportDialogs();                          // once, at start-up
//   if (RunImageOptionsDialog(&options, kExportJpeg)) ... options.jpgQuality ...
#pragma once

#include "exchange/images/ImageExportOptions.h"

#include <cstdint>

inline constexpr int kTiffOptionsDialog = 99;
inline constexpr int kJpegOptionsDialog = 100;
// Dialog 101 is the Print dialog's: the GIF options have an id of their own.
inline constexpr int kGifOptionsDialog = 108;
inline constexpr int kDcsOptionsDialog = 107;

// Items of dialogs 99, 100, 108 and 107.
inline constexpr int kTiffCompressionItem = 5;
inline constexpr int kTiffPreviewItem = 6;
inline constexpr int kTiffStyleItem = 7;
inline constexpr int kTiffCheck11Item = 11;
inline constexpr int kTiffColourItem = 14;
inline constexpr int kJpegQualityItem = 5;
inline constexpr int kJpegResolutionItem = 6;
inline constexpr int kGifPaletteItem = 5;
inline constexpr int kGifColoursItem = 6;
inline constexpr int kGifTransparencyItem = 7;
inline constexpr int kGifResolutionItem = 8;
inline constexpr int kGifTextItem = 13;
inline constexpr int kGifCheck15Item = 15;
inline constexpr int kDcsPreviewItem = 5;
inline constexpr int kDcsCompositeItem = 6;
inline constexpr int kDcsBinaryRadio = 11;
inline constexpr int kDcsHexRadio = 12;
inline constexpr int kDcsPlateFilesRadio = 13;
inline constexpr int kDcsOneFileRadio = 14;

// What the exported picture lets the dialogs offer. The TIFF colour depth is chosen only for a
// graphic that is rendered first; a picture of greys has no LZW with predictor (a 4 becomes
// 3), no preview, and no GIF colour or palette choice; the TIFF preview is chosen only with
// the colour-managed option on.
struct ExportPictureTraits {
    bool rendered = false;   // a metafile or an EPS, rendered before the export
    bool grey = false;
};

// 1 when the user confirmed the dialog of `format` (the options then hold its choices), 0
// after Cancel and for a format without options dialog.
std::int32_t RunImageOptionsDialog(ImageExportOptions* options, std::uint16_t format,
                                   const ExportPictureTraits& traits = {});

void InstallImageExportDialogs();
