// Texts inside PostScript strings and DSC comments. Every name, title or path a writer puts
// into a PostScript string goes through AppendPSStringText, so that no text of a user's can end
// the string or start PostScript of its own.
//
//   std::string inside;
//   AppendPSStringText("a)b(c\\d", &inside);        // a\)b\(c\\d
//   lc::ErrCode err = PSPrintf("(%s) show\n", inside.c_str());
#pragma once

#include "platform/base/ErrCode.h"

#include <cstddef>
#include <string>
#include <string_view>

// Appends `text` as the inside of a PostScript string: "\", "(" and ")" after a backslash;
// bytes below 0x20 and 0x7F as a backslash and three octal digits. Bytes from 0x80 stay (text
// in the system code page). At most `limit` bytes are appended, and an escape that would not
// fit whole ends the text there.
void AppendPSStringText(std::string_view text, std::string* out, std::size_t limit = SIZE_MAX);
// The same, written into the channel.
[[nodiscard]] lc::ErrCode WritePSStringText(std::string_view text);

// Appends `text` as DSC <text>: as it is when it is one line of printable characters that does
// not start with "(" and has no "\" "(" ")" ; else as a PostScript string in parentheses.
// At most `limit` bytes are appended (a string keeps its closing parenthesis), so a comment line
// can be kept within the DSC line length.
void AppendDSCText(std::string_view text, std::string* out, std::size_t limit);
