// Type 1 fonts sent into a job as font resources: a PFB file (segments of ASCII and binary
// font program, each behind 0x80 and its type) goes out with its binary parts as hex lines,
// a PFA file ("%!" text) as it is, either between "%%BeginResource: font <name>" and
// "%%EndResource".
//
// Every segment is checked before a byte is written: a file that is neither, or a PFB whose
// segments run past its end or have a type of no meaning, sends nothing at all; the font is then
// printed as the printer's substitute and the job's substituted-font warning is raised.
//
//   bool sent = false;
//   err = DownloadType1Font("/usr/share/fonts/x.pfb", "NimbusSans-Regular", &sent);
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>
#include <string>
#include <string_view>

// Largest font file sent.
inline constexpr std::size_t kMaxFontFileBytes = 16u << 20;

// The font program of `file` as the job writes it (the hex of binary segments in lines of 64
// digits); false when it is not a whole PFB or PFA font.
bool Type1FontText(std::string_view file, std::string* out);

// Sends the font file at `path` as the resource `psName`; *sent tells whether it went. A file
// that cannot be read or is no whole font is not an error of the job: nothing is written,
// *sent is false and the substituted-font warning is raised.
[[nodiscard]] lc::ErrCode DownloadType1Font(const char* path, std::string_view psName, bool* sent);
