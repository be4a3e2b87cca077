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
//
// Templates, each compiled into a data resource of its customary type (menu 4, dialog 5,
// accelerators 9) in the layouts of platform/resources/Templates.h. Their texts are UTF-8 here
// and stored in the script's code page, as `text` items are. <id> is a number or a "name";
// <style> is numbers and style names joined by '|' (WS_CHILD | BS_AUTOCHECKBOX | 0x20).
//   menu <id> {                                  a menu bar
//     popup "<text>" { <menu items> }            a pop-up; pop-ups nest 16 deep at most
//     item "<text>" <command> [grayed] [checked];
//     separator;
//   }
//   accelerators <id> {
//     <key> <command> [virtkey] [shift] [control] [alt];
//   }
//     <key>: "A" (a character code), "^C" (a control character; never virtkey), a VK_ name
//     (a virtual key), or a number 1..255; shift, control and alt need a virtual key, and
//     a letter given with virtkey names its key, upper case.
//   dialog <id> <x> <y> <cx> <cy> {              dialog units; a pop-up with a border and
//     caption "<text>";                          a system menu unless `style` says otherwise;
//     style <style>;                             caption adds WS_CAPTION, font DS_SETFONT
//     font <points> "<face>";
//     control "<text>" <item id> "<class>" <style> <x> <y> <cx> <cy>;
//     <kind> ["<text>"] <item id> <x> <y> <cx> <cy> [<style>];   added to the kind's own
//   }
//     kinds with a text, their class and own style:
//       pushbutton BUTTON BS_PUSHBUTTON|WS_TABSTOP    defpushbutton BUTTON BS_DEFPUSHBUTTON|WS_TABSTOP
//       checkbox BUTTON BS_CHECKBOX|WS_TABSTOP        autocheckbox BUTTON BS_AUTOCHECKBOX|WS_TABSTOP
//       radiobutton BUTTON BS_RADIOBUTTON             autoradiobutton BUTTON BS_AUTORADIOBUTTON
//       groupbox BUTTON BS_GROUPBOX                   ltext, rtext, ctext STATIC SS_LEFT,
//                                                     SS_RIGHT, SS_CENTER, each |WS_GROUP
//     kinds without a text:
//       edittext EDIT ES_LEFT|WS_BORDER|WS_TABSTOP    listbox LISTBOX LBS_NOTIFY|WS_BORDER
//       combobox COMBOBOX CBS_SIMPLE|WS_TABSTOP       scrollbar SCROLLBAR SBS_HORZ
//     Every item is WS_CHILD | WS_VISIBLE; items keep the script's order (the Tab order).
// Statements inside templates end with ';'.
//
// The resources of the filter plug-in libraries (layouts and type numbers in
// PluginResources.h). A data statement may name its type PIPL, AETE, PIMI, _8BFM, FLTD or
// TIFF instead of giving the number. <code> is a four-character code in quotes ("Gvst").
//   pipl <id> {                             a property list; properties in the script's order,
//     kind <code>;                          all of vendor "8BIM", no key twice
//     version <major> <minor>;              'vers': major in the high 16 bits
//     name "<text>";                        'name' / 'catg': a length byte and the code-page
//     category "<text>";                    bytes, zero-padded to a multiple of 4
//     entry "<name>";                       'wx86': NUL-terminated, zeros to a multiple of 4
//                                           with at least four zero bytes in all
//     modes grey rgb;                       'mode': grey 0x40, rgb 0x10, or numbers
//     fici <bytes>;                         'fici': four bytes per case
//     terminology <class> <event> <id>;     'hstm': 20 bytes
//     property <key> { <items> }            any other property, of data items; its data is
//   }                                       padded to a multiple of 4 after its length
//   aete <id> {                             scripting terminology of one event
//     suite "<name>" <code>;                first, once
//     event "<name>" <class> <code>;        once; its reply is 'null', its direct parameter
//     parameter "<name>" <key> <type> [<flags>];    '#ImR' with flags 0xB000
//     enumeration <type> { "<name>" <code>; ... }
//   }
//   version <id> {                          the version block
//     fileversion <major> <minor> <build>;
//     productversion <major> <minor> <build>;
//     field "<ASCII name>" "<text>";        any number, each name once
//   }
//   cursor <id> <hot x> <hot y> {           a 32 x 32 cursor drawn as 32 rows of 32
//     "...##oo~..."                         characters: '.' clear, '#' black, 'o' white,
//   }                                       '~' the screen inverted
// Texts of these resources are stored in the script's code page.
//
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
