// The plug-in resource statements: property lists, terminology, version blocks and cursors,
// and the filter libraries' own scripts compiled with them.
#include "devtools/rescomp/PluginResources.h"
#include "devtools/rescomp/ScriptCompiler.h"
#include "platform/base/ByteOrder.h"
#include "platform/base/CodePage.h"
#include "platform/base/tests/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace lc {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(std::string_view text)
{
    return {text.begin(), text.end()};
}

// Gives the bytes expected in a compiled resource, as code page 936 stores them: a Chinese
// character here takes two bytes and an ASCII one takes one.
std::string Gbk(std::string_view utf8)
{
    std::string out;
    EXPECT_EQ(Utf8ToCodePage(utf8, 936, &out), kNoErr);
    return out;
}

// With a name given, the id is ignored, so callers pass 0 for it. Without one, only unnamed items
// match, by id. The pointer leads into `content`, which must outlive it.
const ResDataItem* FindData(const ResContent& content, std::uint16_t type, std::uint16_t id,
                            const std::string& name = {})
{
    for (const ResDataItem& item : content.data)
        if (item.type == type && item.name == name && (!name.empty() || item.id == id))
            return &item;
    return nullptr;
}

// Fields read past the end fail the test and answer 0.
std::uint32_t ReadU32(const Bytes& bytes, std::size_t at)
{
    EXPECT_LE(at + 4, bytes.size()) << "a field past the end";
    return LoadLE32At(bytes.data(), bytes.size(), at);
}

std::uint16_t ReadU16(const Bytes& bytes, std::size_t at)
{
    EXPECT_LE(at + 2, bytes.size()) << "a field past the end";
    return LoadLE16At(bytes.data(), bytes.size(), at);
}

// Takes the high byte first: 0x3842494D gives "8BIM". In the file the same code reads "MIB8",
// because it is stored little-endian.
std::string CodeText(std::uint32_t code)
{
    return {static_cast<char>(code >> 24), static_cast<char>(code >> 16), static_cast<char>(code >> 8),
            static_cast<char>(code)};
}

// `length` is the stored length, and `data` holds just that many bytes, without the padding after
// them.
struct Property {
    std::string key;
    std::uint32_t length = 0;
    Bytes data;
};

// Walks a property list the way a host does: each property's data is padded to 4.
std::vector<Property> ReadPipl(const Bytes& bytes)
{
    std::vector<Property> properties;
    EXPECT_EQ(ReadU16(bytes, 0), 1);
    EXPECT_EQ(ReadU32(bytes, 2), 0u);
    const std::uint32_t count = ReadU32(bytes, 6);
    // The list header takes 10 bytes: a 16-bit 1, a 32-bit 0 and the 32-bit count of properties.
    std::size_t at = 10;
    for (std::uint32_t n = 0; n < count; ++n) {
        Property property;
        EXPECT_EQ(CodeText(ReadU32(bytes, at)), "8BIM");
        property.key = CodeText(ReadU32(bytes, at + 4));
        EXPECT_EQ(ReadU32(bytes, at + 8), 0u);
        property.length = ReadU32(bytes, at + 12);
        // Steps over the property's own header of four 32-bit fields: vendor, key, zero and
        // length.
        at += 16;
        property.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             bytes.begin() + static_cast<std::ptrdiff_t>(at + property.length));
        // Rounds the length up to a multiple of 4: 5 moves on by 8, while 4 moves on by 4. The
        // stored length itself is not rounded.
        at += (property.length + 3) / 4 * 4;
        properties.push_back(std::move(property));
    }
    EXPECT_EQ(at, bytes.size()) << "the list ends after the last property's padding";
    return properties;
}

// Texts are kept as code-page bytes. A parameter is its name, key, type and flags; an enumeration
// is found by its type code and keeps its name and code pairs in stored order.
struct AeteSummary {
    std::string suiteName, suiteCode, eventName, eventClass, eventCode;
    std::vector<std::tuple<std::string, std::string, std::string, std::uint16_t>> parameters;
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> enumerations;
};

// A reader of the terminology layout, independent of the writer.
class AeteReader {
public:
    explicit AeteReader(const Bytes& bytes) : m_bytes(bytes) {}

    // Reads the block strictly from front to back. Nothing in it gives the position of a later
    // field, so one field of the wrong width shifts everything after it and shows up as a string
    // of failures. The position is not reset, so a reader serves for one call.
    AeteSummary Read()
    {
        AeteSummary s;
        EXPECT_EQ(U16(), 1);
        // at() throws past the end, which fails the test instead of reading beyond the block.
        EXPECT_EQ(m_bytes.at(m_at++), 1);
        EXPECT_EQ(m_bytes.at(m_at++), 0);
        EXPECT_EQ(U16(), 0);
        EXPECT_EQ(U16(), 0);
        EXPECT_EQ(U16(), 1) << "one suite";
        s.suiteName = Text();
        // An empty description still takes one byte, its zero length.
        EXPECT_EQ(Text(), "");
        s.suiteCode = Code();
        EXPECT_EQ(U16(), 0);
        EXPECT_EQ(U16(), 0);
        EXPECT_EQ(U16(), 1) << "one event";
        s.eventName = Text();
        EXPECT_EQ(Text(), "");
        s.eventClass = Code();
        s.eventCode = Code();
        EXPECT_EQ(Code(), "null");
        EXPECT_EQ(Text(), "");
        EXPECT_EQ(U16(), 0);
        EXPECT_EQ(Code(), "#ImR");
        EXPECT_EQ(Text(), "");
        EXPECT_EQ(U16(), 0xB000);
        const std::uint16_t parameters = U16();
        for (std::uint16_t n = 0; n < parameters; ++n) {
            // Name, key and type are read in statements of their own because each call moves the
            // position, and C++ does not fix the order in which the arguments of one call are
            // evaluated. Just one read, of the flags, is left inside the emplace_back below.
            std::string name = Text();
            std::string key = Code();
            std::string type = Code();
            EXPECT_EQ(Text(), "");
            s.parameters.emplace_back(name, key, type, U16());
        }
        EXPECT_EQ(U16(), 0) << "classes";
        EXPECT_EQ(U16(), 0) << "comparison operators";
        const std::uint16_t enumerations = U16();
        for (std::uint16_t n = 0; n < enumerations; ++n) {
            const std::string type = Code();
            const std::uint16_t values = U16();
            // Looking the type up creates its entry even when no values follow. A type that came
            // twice would add to the same list.
            auto& list = s.enumerations[type];
            for (std::uint16_t v = 0; v < values; ++v) {
                std::string name = Text();
                // The name is already read, so the code is the only read left among these
                // arguments.
                list.emplace_back(name, Code());
                EXPECT_EQ(Text(), "");
            }
        }
        EXPECT_EQ(m_at, m_bytes.size()) << "nothing after the enumerations";
        return s;
    }

private:
    std::uint16_t U16()
    {
        const std::uint16_t value = ReadU16(m_bytes, m_at);
        m_at += 2;
        return value;
    }
    std::string Code()
    {
        const std::uint32_t value = ReadU32(m_bytes, m_at);
        m_at += 4;
        return CodeText(value);
    }
    // A length byte and then that many bytes, with no terminator and no padding: "Lumenedit" takes
    // 10 bytes.
    std::string Text()
    {
        const std::size_t length = m_bytes.at(m_at++);
        std::string text(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_at),
                         m_bytes.begin() + static_cast<std::ptrdiff_t>(m_at + length));
        m_at += length;
        return text;
    }

    // A reference, not a copy: the bytes must outlive the reader. The tests pass the bytes of an
    // item in a ResContent they still hold.
    const Bytes& m_bytes;
    // Offset of the next unread byte. U16 moves it by 2, Code by 4, and Text by 1 plus the text's
    // length.
    std::size_t m_at = 0;
};

// Returns a copy, since the compiler and its content end with this function. A script that fails
// to compile is reported here, but the test goes on with what was returned, so callers check that
// an item was found before using it.
ResContent Compile(const std::string& script)
{
    ScriptCompiler compiler;
    EXPECT_EQ(compiler.AddScriptText(script, "t.lcr"), kNoErr) << compiler.Error();
    return compiler.Content();
}

TEST(PluginResources, PropertyListPadsEachPropertyToFourBytes)
{
    const ResContent content = Compile(R"(codepage 936
pipl 16000 {
  kind "8BFM";
  version 3 0;
  name "浮雕纸张...";
  category "素描";
  property "odd5" { u8 1 2 3 4 5 }
  entry "ENTRYPOINT1";
  modes grey rgb;
  fici 1 1 1 0  10 1 1 0;
  terminology "Fltr" "Gvst" 128;
}
)");
    const ResDataItem* pipl = FindData(content, kResTypePipl, 16000);
    ASSERT_NE(pipl, nullptr);
    EXPECT_EQ(pipl->bytes[10], 'M') << "codes are stored little-endian: '8BIM' as \"MIB8\"";
    EXPECT_EQ(ReadU32(pipl->bytes, 6), 9u);
    const std::vector<Property> properties = ReadPipl(pipl->bytes);
    ASSERT_EQ(properties.size(), 9u);

    // Four characters of two bytes and three dots make 11, hence the length byte 0x0B. With that
    // byte the data is 12 long and needs no padding.
    const std::string name = "\x0B" + Gbk("浮雕纸张...");
    // Length byte and four bytes of text make 5, so three zeros bring the data to 8. These zeros
    // count in the property's length, unlike those that follow "odd5".
    const std::string category = "\x04" + Gbk("素描") + std::string(3, '\0');
    struct Case {
        std::string key;
        std::uint32_t length;
        Bytes data;
    };
    // Codes appear reversed because they are stored little-endian. Version 3.0 is 0x00030000,
    // hence 0, 0, 3, 0. The entry name has 11 bytes; rounding to 12 would leave a single zero, but
    // at least four are required, so it takes 16. The modes join as 0x40 | 0x10 = 0x50. In "hstm"
    // the class lies at byte 4, the event at 8 and the id at 12.
    const Case cases[] = {
        {"kind", 4, ToBytes("MFB8")},
        {"vers", 4, {0, 0, 3, 0}},
        {"name", 12, ToBytes(name)},
        {"catg", 8, ToBytes(category)},
        {"odd5", 5, {1, 2, 3, 4, 5}},
        {"wx86", 16, ToBytes(std::string("ENTRYPOINT1") + std::string(5, '\0'))},
        {"mode", 4, {0x50, 0, 0, 0}},
        {"fici", 8, {1, 1, 1, 0, 10, 1, 1, 0}},
        {"hstm", 20, {0, 0, 0, 0, 'r', 't', 'l', 'F', 't', 's', 'v', 'G', 128, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        SCOPED_TRACE(cases[n].key);
        EXPECT_EQ(properties[n].key, cases[n].key);
        EXPECT_EQ(properties[n].length, cases[n].length);
        EXPECT_EQ(properties[n].data, cases[n].data);
    }
    // The property after the five-byte one starts after three zeros of padding.
    const auto odd = std::search(pipl->bytes.begin(), pipl->bytes.end(), cases[4].data.begin(),
                                 cases[4].data.end());
    ASSERT_NE(odd, pipl->bytes.end());
    // Seven bytes follow the five of data: the three zeros of padding, then the next property's
    // vendor code "8BIM" as stored.
    EXPECT_EQ(Bytes(odd + 5, odd + 12), (Bytes{0, 0, 0, 'M', 'I', 'B', '8'}));
}

TEST(PluginResources, TerminologyListsSuiteEventParametersAndEnumerations)
{
    const ResContent content = Compile(R"(codepage 936
aete 128 {
  suite "Lumenedit" "LMNE";
  event "浮雕纸张" "Fltr" "Gvst";
  parameter "光照方向" "LghD" "LghD" 0x2000;
  parameter "粒度" "Grns" "long";
  enumeration "LghD" {
    "底" "LDBt";
    "左下" "LDBL";
  }
}
)");
    const ResDataItem* aete = FindData(content, kResTypeAete, 128);
    ASSERT_NE(aete, nullptr);
    const AeteSummary s = AeteReader(aete->bytes).Read();
    EXPECT_EQ(s.suiteName, "Lumenedit");
    EXPECT_EQ(s.suiteCode, "LMNE");
    EXPECT_EQ(s.eventName, Gbk("浮雕纸张"));
    EXPECT_EQ(s.eventClass, "Fltr");
    EXPECT_EQ(s.eventCode, "Gvst");
    ASSERT_EQ(s.parameters.size(), 2u);
    EXPECT_EQ(s.parameters[0], std::make_tuple(Gbk("光照方向"), std::string("LghD"), std::string("LghD"),
                                               std::uint16_t{0x2000}));
    // "粒度" is declared without flags, which are then stored as 0.
    EXPECT_EQ(s.parameters[1], std::make_tuple(Gbk("粒度"), std::string("Grns"), std::string("long"),
                                               std::uint16_t{0}));
    ASSERT_EQ(s.enumerations.size(), 1u);
    const auto& values = s.enumerations.at("LghD");
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0], std::make_pair(Gbk("底"), std::string("LDBt")));
    EXPECT_EQ(values[1], std::make_pair(Gbk("左下"), std::string("LDBL")));
}

TEST(PluginResources, VersionBlockKeepsNumbersAndFieldsInOrder)
{
    const ResContent content = Compile(R"(codepage 936
version 1 {
  fileversion 5 0 0;
  productversion 5 1 2;
  field "FileDescription" "浮雕纸张";
  field "OriginalFilename" "libgurvesta.so";
}
)");
    const ResDataItem* block = FindData(content, kResTypeVersion, 1);
    ASSERT_NE(block, nullptr);
    const std::string description = Gbk("浮雕纸张");
    // Eight little-endian 16-bit numbers: 1, the file version 5 0 0, the product version 5 1 2,
    // and the count of fields, 2.
    Bytes expected = {1, 0, 5, 0, 0, 0, 0, 0, 5, 0, 1, 0, 2, 0, 2, 0};
    // Appends one field: the name after a single length byte, then the value after a 16-bit
    // length. Lengths count stored bytes, so the four characters of the description count as 8.
    // Neither text has a terminator.
    const auto field = [&](std::string_view name, std::string_view value) {
        expected.push_back(static_cast<std::uint8_t>(name.size()));
        expected.insert(expected.end(), name.begin(), name.end());
        // Makes room for the 16-bit length first, since StoreLE16 writes into bytes that must
        // already exist.
        expected.resize(expected.size() + 2);
        StoreLE16(expected.data() + expected.size() - 2, static_cast<std::uint16_t>(value.size()));
        expected.insert(expected.end(), value.begin(), value.end());
    };
    field("FileDescription", description);
    field("OriginalFilename", "libgurvesta.so");
    EXPECT_EQ(block->bytes, expected);
}

TEST(PluginResources, CursorPictureBecomesMasksAndHotSpot)
{
    std::string script = "cursor \"HAND\" 7 3 {\n";
    for (int row = 0; row < kCursorSize; ++row) {
        std::string line(kCursorSize, '.');
        // Just the first four pixels of row 0 differ from clear, so each kind of pixel is seen
        // once and the expected mask bytes can be worked out by hand.
        if (row == 0)
            line.replace(0, 4, "#o~.");
        script += "  \"" + line + "\"\n";
    }
    script += "}\n";
    const ResContent content = Compile(script);
    const ResDataItem* cursor = FindData(content, kResTypeCursor, 0, "HAND");
    ASSERT_NE(cursor, nullptr);
    // Four 16-bit numbers (width, height, hot spot x and y), then the AND mask and the XOR mask.
    // Each mask has 32 rows of 32 bits, which is 128 bytes.
    ASSERT_EQ(cursor->bytes.size(), 8u + 2 * 128);
    EXPECT_EQ(ReadU16(cursor->bytes, 0), 32);
    EXPECT_EQ(ReadU16(cursor->bytes, 2), 32);
    EXPECT_EQ(ReadU16(cursor->bytes, 4), 7);
    EXPECT_EQ(ReadU16(cursor->bytes, 6), 3);
    // Row 0, left to right: black (AND 0, XOR 0), white (0, 1), inverted (1, 1), clear (1, 0).
    EXPECT_EQ(cursor->bytes[8], 0x3F);
    EXPECT_EQ(cursor->bytes[136], 0x60);
    EXPECT_EQ(cursor->bytes[9], 0xFF) << "the rest of the row is clear";
    EXPECT_EQ(cursor->bytes[137], 0x00);
}

TEST(PluginResources, DataTakesThePluginTypeNames)
{
    const ResContent content = Compile(R"(codepage 936
data PIMI 1 { i16 3 textz "素描" hex "03 00" }
data _8BFM 1 { i16 3 textz "浮雕纸张..." }
data FLTD 1 { u8 0 }
data 301 118 { u8 0 }
)");
    EXPECT_NE(FindData(content, kResTypePimi, 1), nullptr);
    EXPECT_NE(FindData(content, kResType8bfm, 1), nullptr);
    EXPECT_NE(FindData(content, kResTypeFltd, 1), nullptr);
    EXPECT_NE(FindData(content, 301, 118), nullptr);
    const ResDataItem* pimi = FindData(content, kResTypePimi, 1);
    ASSERT_NE(pimi, nullptr);
    // The lengths 2 and 3 are spelt out because a string built from a literal alone would stop at
    // its first zero byte. The zero before the second 03 is the terminator that textz adds.
    EXPECT_EQ(pimi->bytes, ToBytes(std::string("\x03\x00", 2) + Gbk("素描") + std::string("\0\x03\x00", 3)));
}

// The numbers are stored in every compiled filter library and read by the host and the
// filters' own code (the textures): they never change.
TEST(PluginResources, TypeNamesKeepTheirStoredNumbers)
{
    struct Case { const char* name; std::uint16_t type; };
    // An unknown name answers 0. The match is on the whole name with case significant, so "tiff"
    // and "TIF" are both unknown.
    const Case cases[] = {
        {"PIPL", 2000}, {"AETE", 2001}, {"PIMI", 2002}, {"_8BFM", 2003}, {"FLTD", 2004},
        {"TIFF", 2005}, {"tiff", 0}, {"TIF", 0}, {"", 0}, {"RCDATA", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindPluginResourceType(c.name), c.type);
    }
    EXPECT_EQ(kResTypeTiff, 2005);
}

TEST(PluginResources, RefusesMalformedStatementsWithTheirPlace)
{
    // A well-formed row of 32 clear pixels, so the row count case fails on the number of rows and
    // not on a row's length.
    const std::string row = "\"" + std::string(32, '.') + "\"\n";
    struct Case {
        const char* what;
        std::string script;
        const char* message;
    };
    // Each script breaks one rule, and the message is a fragment of the expected error, so
    // rewording an error in the compiler can fail this test. The long name has 128 + 128 = 256
    // bytes, one more than a length byte can tell. U+D55C is a Korean syllable, which code page
    // 936 lacks.
    const Case cases[] = {
        {"short code", "pipl 1 { kind \"8BF\"; }", "four printable ASCII"},
        {"key twice", "pipl 1 { kind \"8BFM\"; kind \"8BFM\"; }", "already in the list"},
        {"unknown property", "pipl 1 { colour 1; }", "unknown property statement"},
        {"fici not in fours", "pipl 1 { fici 1 1 1; }", "four bytes for each case"},
        {"unknown mode", "pipl 1 { modes cmyk; }", "unknown mode"},
        {"name too long", "codepage 936\npipl 1 { name \"" + std::string(128, 'x') + std::string(128, 'y') + "\"; }",
         "longer than 255 bytes"},
        {"text outside GBK", "codepage 936\npipl 1 { name \"\\u{D55C}\"; }", "lacks"},
        {"event before suite", "aete 1 { event \"e\" \"Fltr\" \"Gvst\"; }", "after the suite"},
        {"parameter before event", "aete 1 { suite \"s\" \"LMNE\"; parameter \"p\" \"ImgB\" \"long\"; }",
         "after the event"},
        {"no event", "aete 1 { suite \"s\" \"LMNE\"; }", "needs a suite and its event"},
        {"empty enumeration", "aete 1 { suite \"s\" \"LMNE\"; event \"e\" \"Fltr\" \"Gvst\"; enumeration \"LghD\" { } }",
         "at least one value"},
        {"field twice", "version 1 { field \"A\" \"1\"; field \"A\" \"2\"; }", "given twice"},
        {"cursor row count", "cursor \"G\" 16 16 {\n" + row + "}", "has 32 rows, not 1"},
        {"cursor row length", "cursor \"G\" 16 16 { \"...\" }", "a row is 32"},
        {"cursor hot spot", "cursor \"G\" 32 0 { }", "out of range 0..31"},
        {"unknown data type", "data PIPE 1 { u8 0 }", "unknown data type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptCompiler compiler;
        EXPECT_EQ(compiler.AddScriptText(c.script, "bad.lcr"), kErrRefused);
        EXPECT_NE(compiler.Error().find(c.message), std::string::npos) << compiler.Error();
        // rfind with position 0 tests for a prefix: the error has to start with the script's name,
        // as the place comes before the message.
        EXPECT_EQ(compiler.Error().rfind("bad.lcr:", 0), 0u) << compiler.Error();
    }
}

// --- The filter libraries' scripts. ---

std::filesystem::path FilterResources()
{
    return lc::testpaths::SourcePath("filters/shell/resources");
}

// Gives the names without extension. common.lcr is left out because it is compiled into each
// library by CompileFilter and is no library itself. The names are sorted because a directory is
// listed in no fixed order.
std::vector<std::string> FilterScripts()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(FilterResources()))
        if (entry.path().extension() == ".lcr" && entry.path().stem() != "common")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Both scripts go through one compiler, so the shared resources and the library's own end up in
// the same content, the shared ones first.
ResContent CompileFilter(const std::string& name)
{
    ScriptCompiler compiler;
    EXPECT_EQ(compiler.AddScript(FilterResources() / "common.lcr"), kNoErr) << compiler.Error();
    EXPECT_EQ(compiler.AddScript(FilterResources() / (name + ".lcr")), kNoErr) << compiler.Error();
    return compiler.Content();
}

// Looks in group 0 only. The text is UTF-8, so it has to go through Gbk before it can be compared
// with bytes of a compiled property or terminology block.
const std::string* FindText(const ResContent& content, std::uint16_t id)
{
    for (const ResStringItem& item : content.strings)
        if (item.group == 0 && item.id == id)
            return &item.utf8;
    return nullptr;
}

TEST(FilterScripts, EveryLibraryHasItsScript)
{
    // The number is fixed, so adding or removing a library's script means changing it here too.
    EXPECT_EQ(FilterScripts().size(), 44u);
}

TEST(FilterScripts, TextureBuildDeclaresTheTextureKeyOncePerType)
{
    const ResContent content = CompileFilter("belvoni");
    const ResDataItem* aete = FindData(content, kResTypeAete, 128);
    ASSERT_NE(aete, nullptr);
    const AeteSummary s = AeteReader(aete->bytes).Read();
    std::vector<std::pair<std::string, std::uint16_t>> textureTypes;
    for (const auto& [name, key, type, flags] : s.parameters)
        if (key == "TxtT")
            textureTypes.emplace_back(type, flags);
    // One key is declared twice, once for each type it may have, and the order matters to this
    // comparison. "Pth " ends in a blank because a code has four characters.
    EXPECT_EQ(textureTypes, (std::vector<std::pair<std::string, std::uint16_t>>{{"TxtT", 0x8000}, {"Pth ", 0x8000}}));
    EXPECT_EQ(s.enumerations.size(), 2u);
    EXPECT_EQ(s.enumerations.count("LghD"), 1u);
    EXPECT_EQ(s.enumerations.count("TxtT"), 1u);
}

// Every combo list of every library ends at an entry "0", and each entry before it is a real
// text; the terminology's enumeration of the list has one value per entry.
TEST(FilterScripts, EveryComboListEndsAtAZeroEntry)
{
    for (const std::string& name : FilterScripts()) {
        SCOPED_TRACE(name);
        const ResContent content = CompileFilter(name);
        // A list begins at string 500 or 800 and runs through consecutive ids. A library without a
        // string at that id has no such list and is passed over.
        for (const std::uint16_t first : {std::uint16_t{500}, std::uint16_t{800}}) {
            if (!FindText(content, first))
                continue;
            std::uint16_t id = first;
            // Stops at the entry "0" or at the first missing id. A gap in the list therefore ends
            // on a null text, which the assertion after the loop reports.
            while (FindText(content, id) && *FindText(content, id) != "0") {
                EXPECT_FALSE(FindText(content, id)->empty());
                ++id;
            }
            ASSERT_NE(FindText(content, id), nullptr) << "list " << first << " has no \"0\" entry";
            // If the first string were already "0", id would still equal first.
            EXPECT_GT(id, first) << "an empty list";
        }
    }
}

TEST(FilterScripts, PropertyListsNameTheEntryAndTheEventOfTheTerminology)
{
    for (const std::string& name : FilterScripts()) {
        SCOPED_TRACE(name);
        const ResContent content = CompileFilter(name);
        const ResDataItem* pipl = FindData(content, kResTypePipl, 16000);
        const ResDataItem* aete = FindData(content, kResTypeAete, 128);
        // A failed ASSERT ends the whole test, so the libraries after this one in the sorted order
        // are then not checked.
        ASSERT_NE(pipl, nullptr);
        ASSERT_NE(aete, nullptr);
        const std::vector<Property> properties = ReadPipl(pipl->bytes);
        std::vector<std::string> keys;
        for (const Property& p : properties)
            keys.push_back(p.key);
        // Fixes the order as well as the set of keys. The indices 2, 3 and 7 used below for the
        // name, the category and "hstm" rest on it.
        EXPECT_EQ(keys, (std::vector<std::string>{"kind", "vers", "name", "catg", "wx86", "mode", "fici", "hstm"}));
        const AeteSummary s = AeteReader(aete->bytes).Read();
        ASSERT_EQ(properties.size(), 8u);
        const Bytes& hstm = properties[7].data;
        // The property list points to the terminology by event code, at byte 8, and by resource
        // id, at byte 12. That id has to be 128, the one under which the aete block was found
        // above.
        EXPECT_EQ(CodeText(ReadU32(hstm, 8)), s.eventCode);
        EXPECT_EQ(ReadU16(hstm, 12), 128);
        // The display name is the event's name with "..." added.
        const Bytes& nameData = properties[2].data;
        // The first byte is the text's length; taking just that many bytes leaves the zero padding
        // out of the comparison.
        EXPECT_EQ(std::string(nameData.begin() + 1, nameData.begin() + 1 + nameData[0]), s.eventName + "...");
        EXPECT_TRUE(nameData.size() == 12 || nameData.size() == 16) << nameData.size();
        const std::size_t categorySize = properties[3].data.size();
        EXPECT_TRUE(categorySize == 8 || categorySize == 12) << categorySize;
        // The display name is also string 201, and the same text in UTF-8.
        ASSERT_NE(FindText(content, 201), nullptr);
        // Compared with the event's name, so string 201 must not have the "..." that ends the name
        // in the property list.
        EXPECT_EQ(Gbk(*FindText(content, 201)), s.eventName);
    }
}


// What every library carries beside its property list: the records no code reads, kept byte
// for byte, the cursors, the version block and the name records.
TEST(FilterScripts, EveryLibraryCarriesTheSharedRecords)
{
    const Bytes fltd = {0, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 0, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2,
                        0, 2, 0, 2, 0, 2, 0, 2, 0, 0, 0, 0xFF, 0, 5, 0, 2, 0, 5, 0, 2, 0, 5, 0, 2, 0};
    for (const std::string& name : FilterScripts()) {
        SCOPED_TRACE(name);
        const ResContent content = CompileFilter(name);
        const ResDataItem* fltdItem = FindData(content, kResTypeFltd, 1);
        ASSERT_NE(fltdItem, nullptr);
        EXPECT_EQ(fltdItem->bytes, fltd);
        const ResDataItem* zeros = FindData(content, 301, 118);
        ASSERT_NE(zeros, nullptr);
        // Both the length, 160 bytes, and the zeros are checked.
        EXPECT_EQ(zeros->bytes, Bytes(160, 0));

        // The cursors GLOBE1 to GLOBE7 are found by name and share the hot spot 16, 16.
        for (int phase = 1; phase <= 7; ++phase) {
            const ResDataItem* globe = FindData(content, kResTypeCursor, 0, "GLOBE" + std::to_string(phase));
            ASSERT_NE(globe, nullptr) << phase;
            EXPECT_EQ(ReadU16(globe->bytes, 4), 16);
            EXPECT_EQ(ReadU16(globe->bytes, 6), 16);
        }
        const ResDataItem* hand = FindData(content, kResTypeCursor, 0, "HAND");
        ASSERT_NE(hand, nullptr);
        EXPECT_EQ(ReadU16(hand->bytes, 4), 7);
        EXPECT_EQ(ReadU16(hand->bytes, 6), 7);

        // The name records repeat the property list's texts.
        const std::vector<Property> properties = ReadPipl(FindData(content, kResTypePipl, 16000)->bytes);
        ASSERT_EQ(properties.size(), 8u);
        // Reads a text that follows its length byte and ignores the padding after it.
        const auto pascal = [](const Bytes& data) {
            return std::string(data.begin() + 1, data.begin() + 1 + data[0]);
        };
        const std::string displayName = pascal(properties[2].data);
        const std::string category = pascal(properties[3].data);
        const ResDataItem* bfm = FindData(content, kResType8bfm, 1);
        ASSERT_NE(bfm, nullptr);
        // The record is a 16-bit 3 and the display name with a terminating zero, but without the
        // length byte and padding it has in the property list.
        EXPECT_EQ(bfm->bytes, ToBytes(std::string("\x03\x00", 2) + displayName + std::string(1, '\0')));
        const ResDataItem* pimi = FindData(content, kResTypePimi, 1);
        ASSERT_NE(pimi, nullptr);
        // The 17 bytes after the category begin with its terminating zero and end in four blanks.
        // The explicit length is needed because of the zeros among them.
        EXPECT_EQ(pimi->bytes,
                  ToBytes(std::string("\x03\x00", 2) + category +
                          std::string("\0\x03\0\0\0\0\0\x10\0\0\0\x0A\0    ", 17)));

        const ResDataItem* version = FindData(content, kResTypeVersion, 1);
        ASSERT_NE(version, nullptr);
        // Seven 16-bit numbers: 1, then 5 0 0 for the file and again for the product. The count of
        // fields comes next and is not compared.
        EXPECT_EQ(Bytes(version->bytes.begin(), version->bytes.begin() + 14),
                  (Bytes{1, 0, 5, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0}));
        const std::string fileName = "lib" + name + ".so";
        // Searches the raw bytes, so the library's file name may stand in any field of the version
        // block.
        EXPECT_NE(std::search(version->bytes.begin(), version->bytes.end(), fileName.begin(), fileName.end()),
                  version->bytes.end());
    }
}

}  // namespace
}  // namespace lc
