// The resource script compiler: reads .lcr scripts into the content of one compiled file.
//
//   ScriptCompiler compiler;
//   for (const std::string& script : scripts)
//       if (compiler.AddScript(script) != lc::kNoErr) { print compiler.Error(); return 1; }
//   std::vector<std::uint8_t> image;
//   if (compiler.Build(&image) != lc::kNoErr) ...
//
// The script language, UTF-8 text:
//   # comment to the end of the line (outside strings)
//   codepage 949                       once, before any resource: code page of `text` items
//   string <id> "<text>"               a string of group 0
//   string <group>:<id> "<text>"       a string of another group
//   data <type> <id> { <items> }       binary data with an integer id
//   data <type> "<name>" { <items> }   binary data with a name (printable ASCII)
// Items, any number, little-endian: u8 i8 u16 i16 u32 i32 followed by one or more numbers
// of that width; hex "0A ff.."; text "..." (in the code page, no terminator); textz "..."
// (NUL-terminated); file "relative/path" (bytes of a file beside the script, never outside
// its folder). Numbers are decimal or 0x hex, with a '-' where the width is signed. Strings
// take the escapes \\ \" \n \r \t \0 \u{XXXX}, and adjacent strings are joined.
// Every error names file:line:column; the first one stops the compiler.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/resources/ResourceFormat.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace lc {

struct ScriptPlace {
    std::string file;
    int line = 0;
    int column = 0;
};

class ScriptCompiler {
public:
    // Reads and compiles one script file, adding its resources to those of earlier scripts.
    // On an error answers kErrRefused with Error() set, and the content must not be used.
    [[nodiscard]] ErrCode AddScript(const std::filesystem::path& path);
    // As AddScript for `text` given as the contents of `path` (whose folder anchors `file`
    // items).
    [[nodiscard]] ErrCode AddScriptText(std::string_view text, const std::filesystem::path& path);

    // Lays out everything added so far as a compiled file.
    [[nodiscard]] ErrCode Build(std::vector<std::uint8_t>* out);

    [[nodiscard]] const ResContent& Content() const { return m_content; }
    // Every file read so far (scripts and `file` items), for dependency files.
    [[nodiscard]] const std::vector<std::string>& Dependencies() const { return m_dependencies; }
    // "file:line:column: message" of the error that stopped the compiler.
    [[nodiscard]] const std::string& Error() const { return m_error; }

private:
    friend class ScriptParser;

    using DataKey = std::tuple<std::uint16_t, bool, std::uint16_t, std::string>;

    ResContent m_content;
    bool m_codePageFixed = false;
    ScriptPlace m_codePagePlace;
    std::map<std::pair<std::uint16_t, std::uint16_t>, ScriptPlace> m_stringPlaces;
    std::map<DataKey, ScriptPlace> m_dataPlaces;
    std::vector<std::string> m_dependencies;
    std::string m_error;
};

}  // namespace lc
