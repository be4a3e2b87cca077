// File > Export > Graphic and the context menu's Export item: the selected placed picture
// saved as a TIFF, JPEG or GIF file through the save-image dialog, with the application's
// stored export options; afterwards, with the replace option, the object shows the exported
// file (its stored copy is remade from it). Failures are told with alert 8416; the earlier
// file of the chosen name is kept whole.
//
//   ExportPlacedImage(&toolState);                       // the menu command
//   ExportSelectedImage(options, /*dialogs*/ false);     // the same without dialogs
#pragma once

#include "exchange/images/ImageExportOptions.h"
#include "platform/base/ErrCode.h"

#include <cstdint>

inline constexpr std::int16_t kAlertImageExportFailed = 8416;
// Plug-in events around the writing, with the output path as their data: a nonzero answer to
// the first vetoes the export (nothing is written, the second is not sent).
inline constexpr std::int32_t kEventBeforeImageExport = 71;
inline constexpr std::int32_t kEventAfterImageExport = 72;

void ExportPlacedImage(std::int16_t* toolState);
// The kinds of object the export takes: placed pictures, enhanced metafiles and placed EPS.
[[nodiscard]] bool IsExportablePictureKind(std::uint8_t kind);

// The export of the one selected placed picture with `options` (their spec's path is the
// output file). With `dialogs` the save-image dialog runs first (a cancel answers
// kErrExportCancelled) and the options it ends with are remembered when their remember
// option is set. Events 71 and 72 go round the writing; a veto answers kErrExportCancelled.
// No alert is shown.
[[nodiscard]] lc::ErrCode ExportSelectedImage(const ImageExportOptions& options, bool dialogs);
