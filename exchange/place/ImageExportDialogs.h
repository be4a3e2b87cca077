// The option dialogs of an image export, opened by the save-image dialog's Options button for
// the format its file-type list shows: TIFF (dialog 99: compression, layout, preview, colour
// depth of rendered graphics, check box 11) and JPEG (dialog 100: quality, resolution). Each
// edits a copy of the options and gives back only its own fields on OK.
//
//   InstallImageExportDialogs();                          // once, at start-up
//   if (RunImageOptionsDialog(&options, kExportJpeg)) ... options.jpgQuality ...
#pragma once

#include "exchange/images/ImageExportOptions.h"

#include <cstdint>

inline constexpr int kTiffOptionsDialog = 99;
inline constexpr int kJpegOptionsDialog = 100;

// Items of dialogs 99 and 100.
inline constexpr int kTiffCompressionItem = 5;
inline constexpr int kTiffPreviewItem = 6;
inline constexpr int kTiffStyleItem = 7;
inline constexpr int kTiffCheck11Item = 11;
inline constexpr int kTiffColourItem = 14;
inline constexpr int kJpegQualityItem = 5;
inline constexpr int kJpegResolutionItem = 6;

// 1 when the user confirmed the dialog of `format` (the options then hold its choices), 0
// after Cancel and for a format without options dialog (GIF and DCS, for now).
std::int32_t RunImageOptionsDialog(ImageExportOptions* options, std::uint16_t format);

void InstallImageExportDialogs();
