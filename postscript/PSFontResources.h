// The fonts of a PostScript job as resources: which it needs from the printer and which it
// supplies, the font loader that decides between asking the printer ("%%IncludeResource:")
// and sending the font, and the printer-memory estimate of a font charged to the save levels.
//
// A font is a printer font when the printer description lists it (*Font; "ROM" or no value: in
// ROM, else on the printer's disk). Any other font is sent when the job's download mode allows
// it and the machine has it as a Type 1 font program; a face the machine has only as an sfnt
// (TrueType or OpenType) file is not converted to a Type 42 font: it is named as needed and
// printed as the printer's substitute. A font that a job with a printer description neither
// finds listed nor sends raises the substituted-font warning; without a description the job
// cannot tell, and names the font as needed.
//
//   BeginJobFonts(job);                              // job start
//   std::string shortName;
//   bool define = false;
//   err = LoadJobFont({.name = "NimbusSans-Regular", .face = "Nimbus Sans", .size = 24},
//                     &shortName, &define);          // "AA"; define: write its definition
//   err = WriteSuppliedFonts(); err = WriteNeededFonts();   // trailer
//   EndJobFonts();
#pragma once

#include "print/PPDData.h"

#include "platform/base/ErrCode.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace lc {
struct OutlineFont;
}
struct PostScriptJob;
struct PRINTREC;

inline constexpr lc::ErrCode kErrFontList = 0xFFFF;

// The job's download mode: 1 sfnt faces through the driver (none here), 2 also Type 1 faces,
// 0 nothing is sent.
std::uint16_t GetFontDownloadMode();
// The job's double-byte font mode (1 composite fonts, 2 bitmaps, 3 through the driver), 0 none.
std::uint16_t GetPrintColorMode();
// The job's character-set choice for double-byte text.
std::uint8_t GetPrintRecordCJKOption();

// Sets up the job's font resources (the lists, the font tables) for `job`'s description and
// settings; kErrFontList without memory.
[[nodiscard]] lc::ErrCode BeginJobFonts(const PostScriptJob& job);
void EndJobFonts();

// The font-name list: a 10-character header ("%4d%5d ": count, free bytes), then per font its
// name, a zero byte, the flag (1 needed, 0 supplied) and a zero byte; 800 bytes at first,
// 800 more whenever fewer than 80 are free.
[[nodiscard]] lc::ErrCode CreateFontList();
void FreeFontList();
// A name already listed keeps its first flag. kErrFontList when the list cannot grow.
[[nodiscard]] lc::ErrCode AddFontToList(std::string_view name, std::uint8_t flag);
// The list as it is kept (for its checks).
const std::string& FontListBytes();
// "%%+ font <name>" for each supplied font (after the procsets of the trailer's
// "%%DocumentSuppliedResources:").
[[nodiscard]] lc::ErrCode WriteSuppliedFonts();
// The rest of the "%%DocumentNeededResources:" line: " font <first>", then "%%+ font <name>"
// lines; a line end alone when none is needed.
[[nodiscard]] lc::ErrCode WriteNeededFonts();

// 0 not listed by the description, 1 in the printer's ROM, 2 on its disk. kErrNoPPD when the
// job has no description (*kind 0).
[[nodiscard]] lc::ErrCode GetPrinterFontKind(std::string_view name, std::uint8_t* kind);
// The description's *LanguageLevel, 1 when it has none.
std::int16_t GetPrinterLanguageLevel();
// The memory a font of height size `size` (twice its points) takes in the printer.
std::uint32_t EstimateFontVM(std::uint32_t size);

struct JobFontRequest {
    std::string name;            // PostScript name (the resource)
    std::string face;            // the face the run names (for the machine's font files)
    bool bold = false;
    bool italic = false;
    std::uint32_t size = 0;      // height size
    bool doubleByte = false;
    std::string key;             // the font tables' key; the name when empty
};

// The font loader: makes the font available to the job (named as needed or sent), charges its
// memory, and gives it its short name. *define is true when the font was loaded now and its
// definition under *shortName is owed; false when it was already there.
[[nodiscard]] lc::ErrCode LoadJobFont(const JobFontRequest& request, std::string* shortName,
                                      bool* define);

// The machine's outline of a face in the style nearest to the one asked for, asked once a job
// (platform/win/OutlineFonts.h); null when the machine has no such face.
const lc::OutlineFont* JobOutlineFont(std::string_view face, bool bold, bool italic);
