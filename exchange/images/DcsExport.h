// DCS 2.0 output of a CMYK picture: a composite EPS naming one plate per process ink (Cyan,
// Magenta, Yellow, Black) and the plates themselves, as files beside the composite (name.C,
// name.M, name.Y, name.B) or appended inside it (offsets in its "%%PlateFile:" lines). The
// PostScript is written here in its least form (level 2 image dictionaries, no screen
// preview): the composite image full or reduced (dcspssz 3 / 2) or left out (1), the data as
// binary or hexadecimal text. Every file is published whole; after a failure or a cancel no
// file of the export is left and an earlier file of the composite's name is kept.
//
//   DcsRequest request;  request.picture = &cmyk;  request.path = "/out/pic.eps";
//   lc::ErrCode err = ExportDcsFile(request, options);
#pragma once

#include "exchange/images/ImageExportOptions.h"
#include "platform/base/ErrCode.h"
#include "platform/image/ImageFile.h"

#include <functional>
#include <string>
#include <vector>

// No colour source that gives plates: the picture is not CMYK.
inline constexpr lc::ErrCode kErrDcsNoColourSource = 5624;
// Cancelled by the user: told to nobody, nothing kept.
inline constexpr lc::ErrCode kErrDcsCancelled = 6506;

struct DcsRequest {
    const lc::image::Image* picture = nullptr;   // Cmyk
    double xResolution = 72, yResolution = 72;   // pixels per inch
    std::string path;                            // the composite
    std::string sourceName;                      // the placed file's name ("" none)
    std::string sourcePath;                      // the file the picture came from ("" none)
    std::string creator = "Leafcraft 6.5K";         // as the PostScript job names the program
    std::function<bool()> cancelled;             // asked between the files' parts
};

// The plate file's suffix: the first letter or digit of at most three words of the plate
// name (a word begins at the start or after a blank or a tab); other characters are left
// out, so that a plate name never puts a separator or a wildcard into a file name.
std::string PlateSuffix(const std::string& plateName);
// A DSC text value as the PostScript job writes them: as it is when it is one line of printable
// characters that does not start with "(" or a blank, end in a blank or hold "\" "(" ")"; else
// a PostScript string in parentheses (those three escaped, control bytes as \ooo).
std::string DscText(const std::string& text);

// The plate files' names of the composite at `path` (multi-file form).
std::vector<std::string> DcsPlatePaths(const std::string& path);

// Writes the DCS files as options.dcsFlags and dcsComposite say. kErrExportSameFile when the
// composite would be the picture's own file, kErrDcsNoColourSource for a picture that is not
// CMYK, kErrDcsCancelled, lc::image::kErrImageWrite for a write that
// failed.
[[nodiscard]] lc::ErrCode ExportDcsFile(const DcsRequest& request, const ImageExportOptions& options);
