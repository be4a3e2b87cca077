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
#include <cstdint>
#include <span>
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

// Binary data as lines of the job's text, 64 characters a line: hexadecimal (what
// readhexstring and the Type 1 download read) or ASCII85 (the /ASCII85Decode filter's, four
// bytes in five characters, "z" for four zeros). A line never starts with "%", so that no data
// line reads as a comment. Data may come in parts; Finish ends the last line, and for ASCII85
// writes the last short group and the "~>" end.
//
//   PSDataLines lines(PSDataLines::Kind::Ascii85);
//   lines.Append(bytes, &text);
//   lines.Finish(&text);
class PSDataLines {
public:
    enum class Kind { Hex, Ascii85 };
    explicit PSDataLines(Kind kind) : m_kind(kind) {}
    void Append(std::span<const std::uint8_t> bytes, std::string* out);
    void Finish(std::string* out);

private:
    void Put(char c, std::string* out);
    void PutGroup(std::size_t count, std::string* out);

    Kind m_kind;
    std::size_t m_column = 0;
    std::uint8_t m_group[4] = {0, 0, 0, 0};
    std::size_t m_groupBytes = 0;
};
