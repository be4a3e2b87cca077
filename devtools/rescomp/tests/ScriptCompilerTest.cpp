/*
 * Feeds short resource scripts to ScriptCompiler and checks the items, code page and dependencies
 * it yields, or the message it refuses with. A compiler gathers what every accepted script
 * defines, so tests start with a new one unless they check how scripts act on each other. The path
 * passed beside the text names the script in messages and gives the folder that `file` items are
 * read from. Results are read through Content(), Dependencies() and Build() after kNoErr, and
 * through Error() after kErrRefused.
 */
#include "devtools/rescomp/ScriptCompiler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace lc {
namespace {

// Without LC_TEST_DATA the folder is relative, so it is found from the directory the tests are
// started in.
std::filesystem::path DataFolder()
{
    const char* data = std::getenv("LC_TEST_DATA");
    return data ? std::filesystem::path(data) : std::filesystem::path("tests/data");
}

// The length comes from the view: a plain literal ends at its first NUL, so expected bytes that
// hold a NUL must be passed as a string_view with an explicit length.
std::vector<std::uint8_t> Bytes(std::string_view text)
{
    // The iterator pair converts each char to an unsigned byte, so '\xB0' becomes 0xB0 even where
    // char is signed.
    return {text.begin(), text.end()};
}

// Looks an item up by number or by name. With a name given the id is ignored; without one the item
// must be unnamed, so data 10 "5" is not found as (10, 5). The result points into content.data and
// is null when nothing matches.
const ResDataItem* FindData(const ResContent& content, std::uint16_t type, std::uint16_t id,
                            const std::string& name = {})
{
    for (const ResDataItem& item : content.data)
        if (item.type == type && item.name == name && (name.empty() ? item.id == id : true))
            return &item;
    return nullptr;
}

// Returns a pointer into content.strings, or null when the pair of group and id is not there.
const ResStringItem* FindString(const ResContent& content, std::uint16_t group, std::uint16_t id)
{
    for (const ResStringItem& item : content.strings)
        if (item.group == group && item.id == id)
            return &item;
    return nullptr;
}

TEST(ScriptCompiler, CompilesStringsWithEscapesAndJoins)
{
    ScriptCompiler compiler;
    // In a raw literal the backslashes reach the compiler untouched, so it is the compiler's own
    // escape handling that is tested and not that of C++.
    ASSERT_EQ(compiler.AddScriptText(R"(# strings of two groups
string 1 "plain"
string 0x10 "a\\b\"c\nd\re\tf"
string 3:4 "joined " "over"
    " lines"
string 5 "\u{D55C}\u{AE00}"   # two syllables by code point
string 6 "한글"
string 7 ""
)", "t.lcr"),
              kNoErr)
        << compiler.Error();
    const ResContent& content = compiler.Content();
    struct Case { std::uint16_t group, id; std::string text; };
    // An id without a group falls in group 0, and 0x10 is id 16. The three quoted pieces of 3:4
    // make one string although a line break lies between them. Strings 5 and 6 expect the same
    // bytes, since U+D55C written as an escape and the syllable typed directly both encode as ED
    // 95 9C.
    const Case cases[] = {
        {0, 1, "plain"},
        {0, 16, "a\\b\"c\nd\re\tf"},
        {3, 4, "joined over lines"},
        {0, 5, "\xED\x95\x9C\xEA\xB8\x80"},
        {0, 6, "\xED\x95\x9C\xEA\xB8\x80"},
        {0, 7, ""},
    };
    // With the count equal and each distinct key found below, the compiler can have made no extra
    // string. The order of the strings is left open.
    ASSERT_EQ(content.strings.size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const ResStringItem* item = FindString(content, c.group, c.id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->utf8, c.text) << "strings are kept in UTF-8";
    }
    // 949 is the code page of a script that has no codepage statement.
    EXPECT_EQ(content.codePage, 949u);
}

TEST(ScriptCompiler, LaysOutDataItemsLittleEndian)
{
    ScriptCompiler compiler;
    ASSERT_EQ(compiler.AddScriptText(R"(
data 10 3 {
    u8 0 255 0x7f
    i8 -128 127 -1
    u16 0x1234 65535
    i16 -2 -32768
    u32 0xDEADBEEF
    i32 -1 -2147483648
}
data 301 0 { hex "0A0b ff"
                 "00" "12" }   # joined across lines
data 302 "Prolog" { text "가" textz "A" }
data 302 "Empty" { }
)", "t.lcr"),
              kNoErr)
        << compiler.Error();
    const ResContent& content = compiler.Content();
    const ResDataItem* numbers = FindData(content, 10, 3);
    ASSERT_NE(numbers, nullptr);
    // Values follow each other without padding: the u32 starts at offset 14, after 3 + 3 + 4 + 4
    // bytes, which is no multiple of four. The low byte comes first, so 0x1234 is stored as 34 12,
    // and negative numbers are in two's complement, so the i16 -2 is FE FF.
    const std::vector<std::uint8_t> expected = {
        0x00, 0xFF, 0x7F,                      // u8
        0x80, 0x7F, 0xFF,                      // i8
        0x34, 0x12, 0xFF, 0xFF,                // u16
        0xFE, 0xFF, 0x00, 0x80,                // i16
        0xEF, 0xBE, 0xAD, 0xDE,                // u32
        0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80,  // i32
    };
    EXPECT_EQ(numbers->bytes, expected);
    // Quoted pieces are joined, blanks between digits are skipped and both letter cases count:
    // "0A0b ff", "00" and "12" give five bytes.
    const ResDataItem* hex = FindData(content, 301, 0);
    ASSERT_NE(hex, nullptr);
    EXPECT_EQ(hex->bytes, (std::vector<std::uint8_t>{0x0A, 0x0B, 0xFF, 0x00, 0x12}));
    const ResDataItem* text = FindData(content, 302, 0, "Prolog");
    ASSERT_NE(text, nullptr);
    // The length 4 keeps the final NUL in the expected bytes. The literal is split because "\xA1A"
    // would be read as one longer hex escape. The single NUL at the end also shows that `text`
    // adds none after its two bytes.
    EXPECT_EQ(text->bytes, Bytes(std::string_view("\xB0\xA1" "A\0", 4))) << "text in code page 949, textz ends in NUL";
    // Empty braces still define an item, one of zero bytes.
    const ResDataItem* empty = FindData(content, 302, 0, "Empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->bytes.empty());
}

TEST(ScriptCompiler, CodePageStatementChangesTextItems)
{
    ScriptCompiler compiler;
    // The same syllable takes two bytes, B0 A1, in code page 949 and three, EA B0 80, in 65001,
    // which is UTF-8.
    ASSERT_EQ(compiler.AddScriptText("codepage 65001\ndata 10 1 { text \"가\" }\n", "t.lcr"), kNoErr)
        << compiler.Error();
    EXPECT_EQ(compiler.Content().codePage, 65001u);
    EXPECT_EQ(compiler.Content().data[0].bytes, Bytes("\xEA\xB0\x80"));
}

// Each script holds one mistake, and the message must start with the place of the token or
// character at fault. Lines and columns count from 1.
TEST(ScriptCompiler, ReportsErrorsWithFileLineAndColumn)
{
    // `error` is the start of the message without the folder. It may stop early, as the duplicate
    // cases do before the place of the first definition.
    struct Case { const char* script; const char* error; };
    // Where a token is wrong, its own place is given: in `string 1 2` that is the 2 at column 10.
    // Where the script ends too soon, the last token is named with "after this", as at 3:10. A bad
    // escape is placed at its backslash, but a NUL or a character the code page lacks at the
    // opening quote. Columns count characters: after the two Korean syllables 70000 stands at
    // column 22, though at byte 26. Duplicates compare values, so 5 equals 0:5 and 3 equals 0x3.
    const Case cases[] = {
        // Statements
        {"strin 1 \"x\"", "t.lcr:1:1: unknown statement 'strin'"},
        {"12 \"x\"", "t.lcr:1:1: expected a statement"},
        {"bitmap 100 { }", "t.lcr:1:1: unknown statement 'bitmap'"},
        {"string 1 \"x\" @", "t.lcr:1:14: unexpected character '@'"},
        {"\n\n  string 1", "t.lcr:3:10: expected the string's text in quotes after this"},
        {"string 1 2", "t.lcr:1:10: expected the string's text in quotes"},
        {"string 1:2:3 \"x\"", "t.lcr:1:11: expected the string's text in quotes"},
        // Numbers and ranges
        {"string 70000 \"x\"", "t.lcr:1:8: string id 70000 is out of range 0..65535"},
        {"string -1 \"x\"", "t.lcr:1:8: string id -1 is out of range 0..65535"},
        {"string 65536:1 \"x\"", "t.lcr:1:8: string group 65536 is out of range 0..65535"},
        {"string 1:65536 \"x\"", "t.lcr:1:10: string id 65536 is out of range 0..65535"},
        {"string 1: \"x\"", "t.lcr:1:11: expected string id"},
        {"string 0x1g \"x\"", "t.lcr:1:8: malformed number"},
        {"string 0x \"x\"", "t.lcr:1:8: malformed number"},
        {"string - \"x\"", "t.lcr:1:8: a '-' must be followed by a number"},
        {"string 99999999999999999999 \"x\"", "t.lcr:1:8: number too large"},
        {"data 70000 1 { }", "t.lcr:1:6: data type 70000 is out of range 0..65535"},
        {"data 10 65536 { }", "t.lcr:1:9: data id or name 65536 is out of range 0..65535"},
        {"data 10 1 { u8 256 }", "t.lcr:1:16: u8 256 is out of range 0..255"},
        {"data 10 1 { u8 -1 }", "t.lcr:1:16: u8 -1 is out of range 0..255"},
        {"data 10 1 { i8 -129 }", "t.lcr:1:16: i8 -129 is out of range -128..127"},
        {"data 10 1 { i8 128 }", "t.lcr:1:16: i8 128 is out of range -128..127"},
        {"data 10 1 { u16 1 65536 }", "t.lcr:1:19: u16 65536 is out of range 0..65535"},
        {"data 10 1 { i16 32768 }", "t.lcr:1:17: i16 32768 is out of range -32768..32767"},
        {"data 10 1 { u32 0x100000000 }", "t.lcr:1:17: u32 4294967296 is out of range 0..4294967295"},
        {"data 10 1 { i32 2147483648 }", "t.lcr:1:17: i32 2147483648 is out of range"},
        // Strings and escapes
        {"string 1 \"abc", "t.lcr:1:10: string not closed on its line"},
        {"string 1 \"ab\ncd\"", "t.lcr:1:10: string not closed on its line"},
        {"string 1 \"a\\qb\"", "t.lcr:1:12: unknown escape '\\q'"},
        {"string 1 \"\\u{D800}\"", "t.lcr:1:11: \\u{...} names no Unicode character"},
        {"string 1 \"\\u{110000}\"", "t.lcr:1:11: \\u{...} names no Unicode character"},
        {"string 1 \"\\u{}\"", "t.lcr:1:11: a \\u{...} escape takes 1 to 6 hex digits"},
        {"string 1 \"\\u{1234567}\"", "t.lcr:1:11: a \\u{...} escape takes 1 to 6 hex digits"},
        {"string 1 \"\\u0041\"", "t.lcr:1:11: expected '{' after \\u"},
        {"string 1 \"a\\0b\"", "t.lcr:1:10: a string cannot hold a NUL character"},
        {"string 1 \"\\u{1F600}\"", "t.lcr:1:10: the text has characters that code page 949 lacks"},
        {"string 1 \"한글\" string 70000 \"x\"", "t.lcr:1:22: string id 70000"},  // columns count characters
        {"# \xC3\x28 broken\n", "t.lcr:1:3: the script is not valid UTF-8 here"},
        {"string 1 \"ok\"\nstring 2 \"\xED\xA0\x80\"", "t.lcr:2:11: the script is not valid UTF-8 here"},
        // Data statements and items
        {"data 10 1 u8 1", "t.lcr:1:11: expected '{'"},
        {"data 10 1 { u8 1", "t.lcr:1:11: this '{' is never closed"},
        {"data 10 1 { float 1 }", "t.lcr:1:13: unknown data item 'float'"},
        {"data 10 1 { 1 2 }", "t.lcr:1:13: expected a data item or '}'"},
        {"data 10 1 { u8 }", "t.lcr:1:13: 'u8' must be followed by at least one number"},
        {"data 10 1 { hex \"ABC\" }", "t.lcr:1:17: hex data has an odd number of digits"},
        {"data 10 1 { hex \"0G\" }", "t.lcr:1:17: hex data holds 'G', not a hex digit"},
        {"data 10 1 { text 5 }", "t.lcr:1:18: expected text in quotes"},
        {"data 10 1 { text \"\\u{1F600}\" }", "t.lcr:1:18: the text has characters that code page 949 lacks"},
        {"data 10 \"\" { }", "t.lcr:1:9: a resource name is 1 to 255 printable ASCII characters"},
        {"data 10 \"caf\\u{E9}\" { }", "t.lcr:1:9: a resource name is 1 to 255"},
        {"data 10 \"a\\nb\" { }", "t.lcr:1:9: a resource name is 1 to 255"},
        {"data 10 1 { file \"/etc/hostname\" }", "t.lcr:1:18: a file path must be relative"},
        {"data 10 1 { file \"../data/bytes.bin\" }", "t.lcr:1:18: the file path leaves the script's folder"},
        {"data 10 1 { file \"sub/../../x\" }", "t.lcr:1:18: the file path leaves the script's folder"},
        {"data 10 1 { file \"\" }", "t.lcr:1:18: a file path must be relative"},
        {"data 10 1 { file \"missing.bin\" }", "t.lcr:1:18: no file 'missing.bin' beside the script"},
        {"data 10 1 { file \"sub\" }", "t.lcr:1:18: no file 'sub' beside the script"},
        // Code pages
        {"string 1 \"a\"\ncodepage 949", "t.lcr:2:1: codepage must come before the first resource"},
        {"codepage 949\ncodepage 949", "t.lcr:2:1: codepage is given twice"},
        {"codepage 12345", "t.lcr:1:10: code page 12345 is not known"},
        {"codepage 0", "t.lcr:1:10: code page 0 is out of range 1..65535"},
        // Duplicates
        {"string 5 \"a\"\nstring 0:5 \"b\"", "t.lcr:2:1: string 0:5 is already defined at "},
        {"data 10 3 { }\n  data 10 0x3 { u8 1 }", "t.lcr:2:3: data 10 3 is already defined at "},
        {"data 10 \"N\" { }\ndata 10 \"N\" { }", "t.lcr:2:1: data 10 \"N\" is already defined at "},
    };
    // The path lies in the real data folder because the `file` cases look for missing.bin and sub
    // beside the script.
    const std::filesystem::path script = DataFolder() / "t.lcr";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // A new compiler for each case keeps definitions and the code page of one script from
        // changing the error of the next.
        ScriptCompiler compiler;
        EXPECT_EQ(compiler.AddScriptText(c.script, script), kErrRefused);
        const std::string expected = DataFolder().string() + "/" + c.error;
        // Cutting the message to the expected length makes this a prefix test; the full message is
        // printed when it fails.
        EXPECT_EQ(compiler.Error().substr(0, expected.size()), expected) << compiler.Error();
    }
}

// The key of a string is its group and id, that of a data item its type and its id or name. The
// name "5" and the number 5 are different keys.
TEST(ScriptCompiler, SameKeysOfDifferentKindsAreNoDuplicates)
{
    ScriptCompiler compiler;
    ASSERT_EQ(compiler.AddScriptText(R"(
string 5 "group 0"
string 1:5 "group 1"
data 10 5 { }
data 11 5 { }
data 10 "5" { }
data 11 "5" { }
)", "t.lcr"),
              kNoErr)
        << compiler.Error();
    // Building goes beyond parsing: the six items must also fit together in one image.
    std::vector<std::uint8_t> image;
    EXPECT_EQ(compiler.Build(&image), kNoErr);
}

TEST(ScriptCompiler, DuplicatesAndCodePagesAreCheckedAcrossScripts)
{
    {
        ScriptCompiler compiler;
        ASSERT_EQ(compiler.AddScriptText("string 1 \"a\"\n", "first.lcr"), kNoErr);
        EXPECT_EQ(compiler.AddScriptText("\n\nstring 1 \"b\"\n", "second.lcr"), kErrRefused);
        EXPECT_EQ(compiler.Error(), "second.lcr:3:1: string 0:1 is already defined at first.lcr:1:1");
    }
    {
        ScriptCompiler compiler;
        ASSERT_EQ(compiler.AddScriptText("codepage 65001\nstring 1 \"a\"\n", "first.lcr"), kNoErr);
        // The second script has no codepage statement and so counts as 949. The clash is reported
        // at its first resource, and the place given for 65001 is also the first resource, at 2:1,
        // not the statement at 1:1.
        EXPECT_EQ(compiler.AddScriptText("string 2 \"b\"\n", "second.lcr"), kErrRefused);
        EXPECT_EQ(compiler.Error(),
                  "second.lcr:1:1: code page 949 differs from code page 65001 of first.lcr:2:1");
    }
    {
        ScriptCompiler compiler;
        // The code page is settled by the first resource and not by the first script, so one that
        // holds a comment alone leaves the next free to choose 932.
        ASSERT_EQ(compiler.AddScriptText("# nothing but a comment\n", "empty.lcr"), kNoErr);
        ASSERT_EQ(compiler.AddScriptText("codepage 932\nstring 2 \"b\"\n", "second.lcr"), kNoErr)
            << "a script without resources fixes no code page";
        EXPECT_EQ(compiler.Content().codePage, 932u);
    }
}

TEST(ScriptCompiler, ReadsFilesBesideTheScriptOnly)
{
    const std::filesystem::path folder = DataFolder();
    ScriptCompiler compiler;
    // A path may contain ".." as long as it ends up inside the script's folder, as
    // sub/../sub/inner.bin does. Two `file` items in one statement are appended in order.
    ASSERT_EQ(compiler.AddScriptText("data 303 1 { file \"bytes.bin\" file \"sub/../sub/inner.bin\" }",
                                     folder / "t.lcr"),
              kNoErr)
        << compiler.Error();
    // The first byte is NUL, so the length must be given: 4 bytes of bytes.bin and 5 of inner.bin.
    EXPECT_EQ(compiler.Content().data[0].bytes, Bytes(std::string_view("\x00\x01\x02\xff" "inner", 9)));
    const std::vector<std::string>& dependencies = compiler.Dependencies();
    // There are three entries for two data files, and bytes.bin is the second of them.
    ASSERT_EQ(dependencies.size(), 3u);
    // weakly_canonical makes the path absolute and resolves links, so the comparison also holds
    // when DataFolder() is relative.
    EXPECT_EQ(std::filesystem::path(dependencies[1]), std::filesystem::weakly_canonical(folder / "bytes.bin"));

    // A link beside the script that points outside its folder is refused like "../".
    const std::filesystem::path temp = std::filesystem::temp_directory_path() /
                                       ("lc-rescomp-" + std::to_string(getpid()));
    // Creates the parent folder too. The process id in its name keeps test runs going on at the
    // same time apart.
    std::filesystem::create_directories(temp / "scripts");
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before anything reads it.
    std::ofstream(temp / "outside.bin") << "secret";
    std::filesystem::create_symlink(temp / "outside.bin", temp / "scripts" / "link.bin");
    ScriptCompiler linked;
    // The text "link.bin" has no ".." in it; the compiler must resolve the link to see that it
    // leads out of scripts.
    EXPECT_EQ(linked.AddScriptText("data 1 1 { file \"link.bin\" }", temp / "scripts" / "t.lcr"),
              kErrRefused);
    EXPECT_NE(linked.Error().find("leaves the script's folder"), std::string::npos) << linked.Error();
    // The checks above are EXPECT and not ASSERT, so a failed one still reaches this cleanup.
    // remove_all deletes the link itself and does not follow it.
    std::filesystem::remove_all(temp);
}

TEST(ScriptCompiler, ReportsScriptsThatCannotBeRead)
{
    // One compiler serves both calls: after each refusal Error() must describe the latest one.
    ScriptCompiler compiler;
    EXPECT_EQ(compiler.AddScript(DataFolder() / "no-such-script.lcr"), kErrRefused);
    EXPECT_NE(compiler.Error().find("no-such-script.lcr: cannot open the script"), std::string::npos)
        << compiler.Error();
    // A folder does exist, so it gets a message of its own instead of "cannot open the script".
    EXPECT_EQ(compiler.AddScript(DataFolder()), kErrRefused);
    EXPECT_NE(compiler.Error().find("a folder, not a script"), std::string::npos);
}

}  // namespace
}  // namespace lc
