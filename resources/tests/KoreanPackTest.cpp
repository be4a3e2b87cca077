// Checks of the shipped Korean resource library: what its readers rely on, not a copy of
// the scripts. Strings must reach callers in code page 949 intact, texts must fit the fixed
// fields they are copied into, formats must take the arguments their callers pass, and the
// tables must have the sizes and the values without which their features break.
#include "platform/base/ByteOrder.h"
#include "platform/base/CodePage.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/resources/ResourceFormat.h"
#include "platform/resources/Resources.h"
#include "platform/resources/Templates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// Resource type of the lookup tables and default blocks below; Data takes it together with the id
// of the table.
constexpr std::uint16_t kTableType = 301;

// Strings whose callers copy them into fixed fields, and the room those fields leave for
// the text (the field size less its terminator).
struct FieldCase {
    // Both ends are included, and a single string is written as a range whose ends are equal.
    std::uint16_t first, last;
    // Counts code page 949 bytes, not characters. A Hangul syllable takes two, so a room of 15
    // holds seven syllables and one ASCII character.
    std::size_t maxBytes;
    const char* what;
    // With this set, an id that has no string is skipped; without it, a missing id fails the test.
    bool gaps = false;  // the range holds ids that are not strings
};
// Moving or adding a string in one of these ranges means changing the range here too. The rooms of
// 30 are 31 less the blank put before the word.
constexpr FieldCase kFieldCases[] = {
    {10003, 10003, 15, "progress record title"},
    {10028, 10028, 19, "settings key name"},
    {640, 640, 19, "story window title"},
    {50023, 50028, 19, "special page-number texts (20-byte page number)"},
    {10370, 10378, 31, "default colour names"},
    {10385, 10385, 31, "colour None"},
    {10501, 10513, 31, "style names and reserved style names", true},
    {10524, 10524, 31, "named frame options"},
    {11309, 11309, 31, "default master page name"},
    {11351, 11351, 31, "default layer name"},
    {10551, 10551, 31, "table-of-contents title"},
    {10552, 10552, 7, "table-of-contents separator"},
    {10553, 10553, 31, "index title"},
    {10554, 10559, 7, "index separators"},
    {10562, 10569, 31, "generated-story style names"},
    {10571, 10574, 31, "cross-reference words"},
    {10575, 10576, 7, "level joiner and closer"},
    {10577, 10581, 15, "preview sample topics"},
    {10582, 10585, 3, "preview sample page numbers"},
    {10586, 10586, 23, "empty-section note"},
    {10587, 10587, 51, "lost-topic name"},
    {10600, 10600, 31, "cross-reference word of kind 13"},
    // A blank is put before these under the Korean script.
    {10603, 10603, 30, "after-word of kind 14"},
    {10605, 10605, 30, "after-word of kind 15"},
    {10607, 10607, 31, "cross-reference word of kind 16"},
    {10609, 10609, 30, "after-word of kind 17"},
    {12501, 12532, 31, "style description labels A"},
    {10451, 10493, 31, "style description labels B"},
};

// Strings that callers format, with the conversions they supply, in order.
struct FormatCase {
    // Also marks the string as a known format: an id that is not listed here must contain no
    // conversion at all.
    std::uint16_t id;
    // Compared with the result of ConversionsOf, which keeps just the final letter of each
    // conversion. "%d" and "%5d" both read as "d", so flags, width and length modifiers do not
    // show up here.
    const char* conversions;  // one letter per argument
    const char* what;
};
// A string that gains a conversion needs a row here, or the second loop of
// FormatsTakeTheArgumentsTheirCallersPass reports it. The order of the letters matters as well as
// their number.
constexpr FormatCase kFormatCases[] = {
    {16652, "d", "change-all status, with the number of changes"},
    {11364, "d", "new layer name, with a number"},
    {11356, "s", "delete-layer title, with a layer name"},
    {8218, "s", "hyphenation module not loaded, with the language's name"},
    {6629, "s", "layout rules file not found, with its name"},
    {6634, "s", "layout rules file refused, with its name"},
    {8306, "ss", "printer description refused, with its file and line"},
    {8307, "s", "printer description refused, with its file"},
    {8513, "ss", "a printer that cannot be opened, with its device and port"},
    {8308, "ss", "printer description refused, with its file and keyword"},
    {8309, "ss", "printer description statement skipped, with its file and line"},
    {8310, "s", "printer description statement skipped, with its file"},
    {8311, "ss", "printer description statement skipped, with its file and keyword"},
    {8318, "s", "printer description replaced, with the one that is gone"},
    {10760, "s", "progress: publication being collected"},
    {10763, "s", "progress: file being copied into"},
    {10764, "s", "progress: file being opened"},
    {10783, "s", "progress: the changes Change All made so far"},
    {10784, "ss", "progress: story n of m of Change All over all stories"},
    {10775, "ss", "progress: page n of m of a conversion"},
    {10776, "ss", "progress: story n of m of a conversion"},
    {25010, "s", "save-as title, with the publication's name"},
    {21602, "s", "save-as target open elsewhere, with the file's name"},
    {25040, "s", "update-link title, with the link's name"},
    {25050, "s", "lost-link title, with the link's name"},
    {25070, "s", "choose-editor title, with the linked file's name"},
    {25080, "s", "find-publication title, with its name"},
    {10782, "s", "progress: file being opened as a copy"},
    {10108, "uu", "low-memory warning: kilobytes needed and available"},
    {10281, "s", "question: save the changes of a publication, with its title"},
    {10329, "s", "question: remove a colour tints are based on, with its name"},
    {10396, "s", "colours palette menu: remove, with the colour's name"},
    {10397, "s", "colours palette menu: edit, with the colour's name"},
    {10331, "s", "question: a rule set is not installed, with its name"},
    {12590, "s", "book: a publication of the book is missing, with its name"},
    {12591, "s", "book: a publication of the book cannot be read, with its name"},
    {12592, "s", "book: the locate dialog for a publication cannot open, with its name"},
    {12594, "s", "book: a file cannot be found, with its name"},
    {10334, "s", "question: the code page of a file differs, with its path"},
    {10348, "s", "question: make a hidden or locked layer editable, with its name"},
    {10343, "s", "question: replace the master of that name"},
    {10344, "s", "question: a reserved master name"},
    {10316, "d", "question: one EPS file a page, with the page count"},
    {10341, "s", "question: replace the printer style of that name"},
    {10345, "s", "question: an unusable master name"},
    {10346, "s", "question: delete the master"},
    {10349, "s", "question: remove the style"},
    {10314, "s", "question: choose a program for the linked file, with its path"},
    {10328, "s", "stop: the linked file could not be opened, with its path"},
    {10303, "d", "question: the save as does not fit, with the bytes short"},
    {10305, "s", "question: replace a file in the target folder, with its name"},
    {10768, "s", "progress: the linked file being copied, with its name"},
    {8908, "s", "alert: a linked file could not be copied, with the target path"},
    {8904, "s", "alert: a graphic's link could not be updated, with its file's path"},
    {10767, "s", "progress: the link being updated, with its file's path"},
    {10515, "s", "styles palette: edit the style"},
    {10516, "s", "styles palette: duplicate the style"},
    {11305, "s", "master pages palette: duplicate the master"},
    {11306, "s", "master pages palette: delete the master"},
    {11358, "s", "layers palette: delete the layer"},
    {11360, "s", "layers palette: delete the defaults' layer"},
    {50065, "s", "links dialog's information line, with the file's name"},
    {13004, "s", "hyperlinks palette: delete the item"},
    {13009, "s", "hyperlinks palette: edit the URL or the hyperlink"},
    {13010, "s", "hyperlinks palette: go to the item"},
    {13012, "s", "hyperlinks palette's info line, with the page"},
    {13022, "s", "question: delete the hyperlinks item"},
    {13026, "s", "question: the object is an anchor already, with its name"},
    {13027, "s", "question: the object has a hyperlink already, with its name"},
    {13038, "s", "hyperlinks palette's info line, with the kind"},
    {13043, "s", "question: make the download folder"},
    {11621, "d", "left-out Additions allowed back, with their number"},
};

// Resources whose readers index them by a fixed size (exact) or up to a fixed offset (at
// least that many bytes).
struct SizeCase {
    // In the order that Data takes them, the type first and then the id.
    std::uint16_t type, id;
    std::size_t size;
    // True where any other size is an error, false where the table may be longer than the size
    // given.
    bool exact;
    const char* what;
};
// A size is the highest offset read plus one. For the kana table 0x8396 - 0x82D0 is 0xC6, hence
// 0xC7 bytes; the story editor defaults are read up to byte 26, hence 27. Table 149 has one byte
// for each of the 128 values from 128 to 255.
constexpr SizeCase kSizeCases[] = {
    {RT_RCDATA, 3, 10, true, "locale record"},
    {kTableType, 109, 256, true, "section of every single byte"},
    {kTableType, 110, 256, true, "caret encoder"},
    {kTableType, 111, 256, true, "general caret decoder"},
    {kTableType, 112, 256, true, "index caret decoder"},
    {kTableType, 113, 256, true, "find caret decoder"},
    {kTableType, 121, 18, true, "nine paragraph spacing words"},
    {kTableType, 123, 27, false, "story editor defaults, read up to byte 26"},
    {kTableType, 144, 2, true, "code-page pair"},
    {kTableType, 148, 0xC7, false, "kana sections, indexed up to katakana 0x8396 - 0x82D0"},
    {kTableType, 149, 128, false, "remap of section values 128..255"},
};

// The first syllables of the fourteen consonant sections 28 to 41, in code page 949.
constexpr std::uint16_t kConsonantFirstSyllables[14] = {
    0xB0A1, 0xB3AA, 0xB4D9, 0xB6F3, 0xB8B6, 0xB9D9, 0xBBE7,
    0xBEC6, 0xC0DA, 0xC2F7, 0xC4AB, 0xC5B8, 0xC6C4, 0xC7CF,
};
// Section numbers start at 1 and section s is named by string 12603 + s - 1, so the consonant
// names run from 12630 (section 28) to 12643 (section 41).
constexpr std::uint16_t kFirstConsonantSection = 28;

// The compatibility jamo of the 19 initial consonants of precomposed Hangul syllables.
constexpr char32_t kInitialJamo[19] = {
    0x3131, 0x3132, 0x3134, 0x3137, 0x3138, 0x3139, 0x3141, 0x3142, 0x3143, 0x3145,
    0x3146, 0x3147, 0x3148, 0x3149, 0x314A, 0x314B, 0x314C, 0x314D, 0x314E,
};

// Decodes a text that is exactly one three-byte UTF-8 character and gives 0 for every other length
// or lead byte. EA B0 80 gives 0xA000 | 0xC00 | 0 = U+AC00, the first Hangul syllable.
char32_t DecodeSingleUtf8(const std::string& text)
{
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    if (text.size() == 3 && (b[0] & 0xF0) == 0xE0)
        return (char32_t(b[0] & 0x0F) << 12) | (char32_t(b[1] & 0x3F) << 6) | (b[2] & 0x3F);
    return 0;
}

// Writes the three-byte form only, so cp must lie between U+0800 and U+FFFF. The jamo passed here
// do: U+3131 becomes E3 84 B1.
std::string EncodeUtf8(char32_t cp)
{
    std::string out;
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
    return out;
}

// The printf conversions of `text` ("%%" is a literal percent sign).
std::string ConversionsOf(const std::string& text)
{
    std::string out;
    // Going byte by byte works on code page 949 text because the second byte of a double-byte
    // character is a letter or lies above 0x80, so it cannot be mistaken for a percent sign.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        std::size_t j = i + 1;
        // Skips flags, width, precision and length modifiers. A star is not among them, so "%*d"
        // is reported as "*" and cannot pass for a plain "d".
        while (j < text.size() && std::strchr("-+ #0123456789.lhz", text[j]) != nullptr)
            ++j;
        // Only two adjacent percent signs are a literal one: "100%% of %s" gives "s".
        if (j < text.size() && text[j] == '%' && j == i + 1) {
            i = j;
            continue;
        }
        // A percent sign that ends the text, alone or as in "%5", is reported as "?", which
        // matches no expected list. A bare percent sign before Hangul also shows, since the first
        // byte of the syllable is taken as the conversion.
        out += j < text.size() ? text[j] : '?';
        i = j;
    }
    return out;
}

// Holds two views of one library file: the parsed image, which lists what the file contains, and
// the loaded module, which gives strings and data the way callers receive them. Google Test builds
// a new fixture for each test, so the tests share no state and may run in any order.
class KoreanPack : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Done before anything is loaded, because ResLoadString is given no code page and the byte
        // lengths and comparisons below are all meant in 949.
        lc::SetSystemCodePage(949);
        std::ifstream file(lc::testpaths::KoResourceLibrary(), std::ios::binary);
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a
        // parsed image and a loaded module.
        ASSERT_TRUE(file) << lc::testpaths::KoResourceLibrary();
        m_bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        ASSERT_EQ(lc::ParseResImage(m_bytes, &m_image), lc::kNoErr);
        ASSERT_EQ(ResLoadModuleFile(lc::testpaths::KoResourceLibrary().c_str(), &m_module),
                  lc::kNoErr);
    }

    void TearDown() override
    {
        // TearDown runs even when SetUp stopped early, in which case no module was loaded and
        // there is nothing to free.
        if (m_module != 0) {
            EXPECT_EQ(ResFreeModule(m_module), lc::kNoErr);
        }
    }

    // The string as a caller gets it: code page 949 bytes through the string loader.
    [[nodiscard]] std::string String(std::uint16_t id, std::int32_t room = 4096) const
    {
        std::vector<char> buffer(static_cast<std::size_t>(room));
        const std::int32_t length = ResLoadString(m_module, 0, id, buffer.data(), room);
        // A negative result is turned into an empty string, as a negative length converted to
        // size_t would be huge. Callers that must tell a missing string from an empty one ask
        // HasString.
        return std::string(buffer.data(), static_cast<std::size_t>(std::max(length, 0)));
    }

    [[nodiscard]] bool HasString(std::uint16_t id) const
    {
        // Asks the parsed image instead of loading the string, because an empty result of String
        // does not say whether the id exists. The answer is an index, so 0 counts as found.
        return lc::FindResString(m_image, 0, id) >= 0;
    }

    // For comparing a string with text built in UTF-8, such as the jamo from EncodeUtf8.
    [[nodiscard]] std::string Utf8(std::uint16_t id) const
    {
        std::string utf8;
        // Google Test's ASSERT macros need a function that returns void, so the helpers that
        // return a value use EXPECT: a failure is recorded and the test goes on with what was
        // read.
        EXPECT_EQ(lc::CodePageToUtf8(String(id), 949, &utf8), lc::kNoErr);
        return utf8;
    }

    // The bytes of a data resource, through the calls its readers make.
    [[nodiscard]] std::vector<std::uint8_t> Data(std::uint16_t type, std::uint16_t id) const
    {
        // The call wants the id before the type, the reverse of this method's own parameters.
        const HRSRC found = FindResourceA(m_module, id, type);
        // A missing resource comes back as an empty vector, which the size checks of the tests
        // then report.
        if (found == 0)
            return {};
        const HGLOBAL loaded = LoadResource(m_module, found);
        const auto* bytes = static_cast<const std::uint8_t*>(LockResource(loaded));
        std::vector<std::uint8_t> out;
        // Copied out before the resource is freed, so the vector does not depend on the locked
        // memory.
        if (bytes != nullptr)
            out.assign(bytes, bytes + SizeofResource(m_module, found));
        EXPECT_NE(FreeResource(loaded), 0);
        return out;
    }

    // One of the 256-byte tables indexed by a character byte (sections 109, the caret
    // encoder 110, the decoders 111..113): a table of another size fails the test and is
    // cut or padded with zeros, so that indexing it stays in bounds.
    [[nodiscard]] std::vector<std::uint8_t> ByteTable(std::uint16_t id) const
    {
        std::vector<std::uint8_t> table = Data(kTableType, id);
        EXPECT_EQ(table.size(), 256u) << "table " << id;
        table.resize(256);
        return table;
    }

    // The second parameter is a byte offset, not a word index: word 4 is at 8. The result is
    // signed, so the bytes 38 FF read as -200.
    [[nodiscard]] static std::int16_t Word(const std::vector<std::uint8_t>& data, std::size_t at)
    {
        // This only records a failure, which is why the tests assert the size of the whole table
        // before they read words from it.
        EXPECT_LE(at + 2, data.size()) << "a word past the end";
        return static_cast<std::int16_t>(lc::LoadLE16At(data.data(), data.size(), at));
    }

    // A number string read as the lookup does: into 8 bytes, then as a 16-bit decimal.
    [[nodiscard]] int Number(std::uint16_t id) const
    {
        const std::string text = String(id, 8);
        char* end = nullptr;
        const long value = std::strtol(text.c_str(), &end, 10);
        // Checked on its own because strtol turns an empty text into 0 and leaves end on the
        // terminator, so the other two checks would accept it.
        EXPECT_FALSE(text.empty()) << id;
        // Anything after the digits fails, even a trailing blank.
        EXPECT_EQ(*end, '\0') << id << " is not a whole number: " << text;
        EXPECT_TRUE(value >= -32768 && value <= 32767) << id;
        return static_cast<int>(value);
    }

    // Must stay unchanged while m_image is in use: the offsets of the string entries count from
    // the start of these bytes.
    std::vector<std::uint8_t> m_bytes;
    lc::ResImage m_image;
    // Stays 0 until the library is loaded, which is how TearDown knows whether to free it.
    HMODULE m_module = 0;
};

// The other tests look strings up by id in group 0 only. A string filed under another group would
// be out of their reach, or be mistaken for the one with the same id in group 0.
TEST_F(KoreanPack, EveryStringIsOfGroupZero)
{
    // Without this, an image with no strings would pass this test and the other loops over the
    // strings without checking anything.
    ASSERT_FALSE(m_image.strings.empty());
    for (const lc::ResStringEntry& entry : m_image.strings)
        EXPECT_EQ(entry.group, 0) << "string " << entry.group << ":" << entry.id;
}

TEST_F(KoreanPack, EveryStringReachesCallersInCodePage949Unchanged)
{
    for (const lc::ResStringEntry& entry : m_image.strings) {
        SCOPED_TRACE(entry.id);
        // The text as stored in the file, in UTF-8, taken straight from the raw bytes and not
        // through the loader, so that the round trip has an independent side to compare with.
        const std::string source(reinterpret_cast<const char*>(m_bytes.data()) + entry.offset,
                                 entry.length);
        // The trip is stored UTF-8, then code page 949 from the loader, then UTF-8 again. A
        // character that 949 lacks is lost in the middle step and cannot return.
        const std::string bytes = String(entry.id);
        std::string back;
        ASSERT_EQ(lc::CodePageToUtf8(bytes, 949, &back), lc::kNoErr);
        // A character outside code page 949 would come back as '?' or U+FFFD.
        EXPECT_EQ(back, source);
    }
}

TEST_F(KoreanPack, TextsFitTheFieldsTheyAreCopiedInto)
{
    for (const FieldCase& c : kFieldCases) {
        // The counter is wider than the ids, so that a range ending at 65535 would still end; a
        // 16-bit counter would wrap to 0 and go on for ever.
        for (std::uint32_t id = c.first; id <= c.last; ++id) {
            if (c.gaps && !HasString(static_cast<std::uint16_t>(id)))
                continue;
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(id));
            // A missing string could read as empty and pass the length check below, so its
            // presence is checked separately.
            EXPECT_TRUE(HasString(static_cast<std::uint16_t>(id)));
            EXPECT_LE(String(static_cast<std::uint16_t>(id)).size(), c.maxBytes);
        }
    }
}

// TextsFitTheFieldsTheyAreCopiedInto sets only an upper limit, which an empty label would meet.
// This test adds the lower one for the 32 labels from 12501 and the 43 from 10451.
TEST_F(KoreanPack, LabelTablesAreComplete)
{
    for (std::uint16_t id = 12501; id <= 12532; ++id)
        EXPECT_FALSE(String(id).empty()) << id;
    for (std::uint16_t id = 10451; id <= 10493; ++id)
        EXPECT_FALSE(String(id).empty()) << id;
}

TEST_F(KoreanPack, FormatsTakeTheArgumentsTheirCallersPass)
{
    std::set<std::uint16_t> formats;
    for (const FormatCase& c : kFormatCases) {
        SCOPED_TRACE(c.what);
        // Collected so that the second loop can leave out the strings that are meant to hold
        // conversions.
        formats.insert(c.id);
        EXPECT_EQ(ConversionsOf(String(c.id)), c.conversions);
    }
    // Every other text may pass through a formatter as it stands (progress lines, dialog
    // titles): a stray conversion would read an argument that is not there.
    for (const lc::ResStringEntry& entry : m_image.strings) {
        if (formats.count(entry.id) == 0) {
            EXPECT_EQ(ConversionsOf(String(entry.id)), "") << entry.id;
        }
    }
}

TEST_F(KoreanPack, FormattedLayerNamesStayValid)
{
    const std::string format = String(11364);
    // One digit, two digits and the largest 16-bit number, whose five digits make the longest
    // name.
    for (int number : {1, 27, 32767}) {
        // Twice the limit of the check, so a name that is too long is measured as such: even when
        // snprintf cuts it to 63 bytes, it still fails the test for 32.
        char name[64];
        std::snprintf(name, sizeof name, format.c_str(), number);
        // At most 31 bytes and the terminator, the same room the default layer name has in
        // kFieldCases.
        EXPECT_LT(std::strlen(name), 32u) << number;
        EXPECT_NE(name, String(11351)) << "must differ from the default layer's name";
    }
}

TEST_F(KoreanPack, TablesHaveTheSizesTheirReadersIndex)
{
    for (const SizeCase& c : kSizeCases) {
        SCOPED_TRACE(c.what);
        // A missing resource gives size 0 here, which fails both kinds of check because no listed
        // size is 0.
        const std::vector<std::uint8_t> data = Data(c.type, c.id);
        if (c.exact) {
            EXPECT_EQ(data.size(), c.size);
        } else {
            EXPECT_GE(data.size(), c.size);
        }
    }
}

// The pop-ups whose field takes typed values (sizes, leading, set width, tints, the grid, the
// resolutions) are editable drop-downs in their dialogs: a drop-down list would take no text.
TEST_F(KoreanPack, PopupsThatTakeTypedValuesAreEditableFields)
{
    constexpr std::uint16_t kDialogType = 5;
    // The combo box kind is a number in the two lowest style bits: 1 is a simple box, 2 an
    // editable drop-down, 3 a drop-down list. Both bits have to be compared, since testing the bit
    // of value 2 alone would accept a list too.
    constexpr std::uint32_t kComboTypeMask = 0x3, kEditableDropDown = 0x2;
    struct Field {
        std::uint16_t dialog;
        std::uint16_t item;
        const char* what;
    };
    const Field fields[] = {
        {8, 4, "type size"},          {8, 6, "leading"},         {8, 8, "set width"},
        {8, 26, "tint"},              {55, 4, "leading"},        {50, 6, "upper rule's tint"},
        {50, 10, "lower rule's tint"}, {51, 6, "grid size"},     {68, 5, "story size"},
        {68, 7, "image resolution"},  {30, 10, "target resolution"},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(testing::Message() << "dialog " << f.dialog << " item " << f.item << ", "
                                        << f.what);
        const std::vector<std::uint8_t> bytes = Data(kDialogType, f.dialog);
        lc::DialogTemplate dialog;
        ASSERT_EQ(lc::ParseDialogTemplate(bytes.data(), bytes.size(), &dialog), lc::kNoErr);
        // Items are found by their control id, not by their position, so reordering the items of a
        // dialog does not disturb the test.
        const auto item = std::find_if(dialog.items.begin(), dialog.items.end(),
                                       [&](const lc::DialogTemplateItem& i) { return i.id == f.item; });
        // Has to be fatal, because the next lines dereference the iterator.
        ASSERT_NE(item, dialog.items.end());
        EXPECT_EQ(item->className, "COMBOBOX");
        EXPECT_EQ(item->style & kComboTypeMask, kEditableDropDown);
    }
}

TEST_F(KoreanPack, LocaleRecordSwitchesMetricAndA4On)
{
    const std::vector<std::uint8_t> locale = Data(RT_RCDATA, 3);
    // Five 16-bit words. The offsets below are twice the word numbers named in the messages.
    ASSERT_EQ(locale.size(), 10u);
    EXPECT_NE(Word(locale, 2), 0) << "metric switch (word 1)";
    EXPECT_NE(Word(locale, 4), 0) << "A4 switch (word 2)";
    EXPECT_EQ(Word(locale, 8), 20) << "spelling language (word 4): the engines' Korean";
}

TEST_F(KoreanPack, CodePagePairIsKorean)
{
    // Comparing whole vectors covers the length as well, so a missing or longer table fails too.
    EXPECT_EQ(Data(kTableType, 144), (std::vector<std::uint8_t>{3, 3}));
}

TEST_F(KoreanPack, CaretEncoderLeavesDoubleByteCharactersAlone)
{
    const std::vector<std::uint8_t> encode = ByteTable(110);
    // An entry of 0 means that the character has no caret code, as the next test's loop also reads
    // it.
    EXPECT_EQ(encode[0], 0);
    // The first byte of a double-byte character lies in this upper half. A caret code for such a
    // byte would replace half of a character and leave the other half behind.
    for (int b = 0x80; b < 256; ++b)
        EXPECT_EQ(encode[static_cast<std::size_t>(b)], 0) << b;
    EXPECT_EQ(encode['^'], '^') << "a typed caret must survive a round trip";
}

// Takes the encoder as the reference and requires each decoder to undo it. If tab, 9, were encoded
// as some letter, the general, index and find tables would all have to hold 9 at that letter. It
// follows that no two characters can share a letter, as one entry cannot give back both.
TEST_F(KoreanPack, EveryCaretCodeDecodesBackToItsCharacter)
{
    const std::vector<std::uint8_t> encode = ByteTable(110);
    const std::vector<std::uint8_t> general = ByteTable(111);
    const std::vector<std::uint8_t> index = ByteTable(112);
    const std::vector<std::uint8_t> find = ByteTable(113);
    // Characters that break an index entry apart are not taken from index texts.
    const std::set<int> notInIndex = {13, 14, 24};
    int codes = 0;
    for (int b = 1; b < 256; ++b) {
        const std::uint8_t letter = encode[static_cast<std::size_t>(b)];
        if (letter == 0)
            continue;
        ++codes;
        SCOPED_TRACE(b);
        EXPECT_TRUE(letter >= 0x21 && letter <= 0x7E) << "a letter one can type";
        EXPECT_EQ(general[letter], b);
        EXPECT_EQ(find[letter], b);
        // For the three characters kept out of index texts the letter must decode to itself, so
        // the code remains an ordinary letter there.
        EXPECT_EQ(index[letter], notInIndex.count(b) != 0 ? letter : b);
    }
    // At least tab, paragraph end and the caret itself.
    EXPECT_GE(codes, 3);
    EXPECT_NE(encode['\t'], 0);
    EXPECT_NE(encode['\r'], 0);
}

TEST_F(KoreanPack, CaretDecodersNeverCutTextShortOrForgeRecordCharacters)
{
    for (std::uint16_t id : {111, 112, 113}) {
        SCOPED_TRACE(id);
        const std::vector<std::uint8_t> decode = ByteTable(id);
        // A 0 in the decoded text would end it for whoever reads it as a C string. Letters without
        // a code therefore need some other value, such as the letter itself.
        for (int letter = 1; letter < 256; ++letter)
            EXPECT_NE(decode[static_cast<std::size_t>(letter)], 0) << letter;
        if (id == 113)
            continue;  // find may look for markers; it inserts nothing
        // Inline graphics, markers and hyphenation markers need records a typed text lacks.
        for (int letter = 0x20; letter <= 0x7E; ++letter) {
            const int value = decode[static_cast<std::size_t>(letter)];
            // Rules out 17, 18 and 21 to 23. The find table is left out above because it needs
            // some of them: the tests below expect 18 for the link letters and 23 among the
            // wildcards.
            EXPECT_TRUE(value != 17 && value != 18 && (value < 21 || value > 23)) << letter;
        }
    }
}

TEST_F(KoreanPack, FindDecoderGivesTheMatcherItsWildcards)
{
    const std::vector<std::uint8_t> find = ByteTable(113);
    // The codes that must be reachable from a printable letter in the find table. Only members of
    // this set are collected below, so the comparison at the end fails exactly when one has no
    // letter; several letters may share a code.
    const std::set<int> wildcardCodes = {1, 2, 3, 4, 23};
    std::set<int> found;
    for (int letter = 0x21; letter <= 0x7E; ++letter)
        if (wildcardCodes.count(find[static_cast<std::size_t>(letter)]) != 0)
            found.insert(find[static_cast<std::size_t>(letter)]);
    EXPECT_EQ(found, wildcardCodes) << "every wildcard of the matcher has a letter";
    EXPECT_EQ(find['?'], 1) << "any character";
}

TEST_F(KoreanPack, StoryEditorCaretLettersAreNotCaretCodes)
{
    const std::vector<std::uint8_t> defaults = Data(kTableType, 123);
    const std::vector<std::uint8_t> encode = ByteTable(110);
    const std::vector<std::uint8_t> general = ByteTable(111);
    const std::vector<std::uint8_t> find = ByteTable(113);
    ASSERT_GE(defaults.size(), 27u);
    // The last three bytes of the part that is read, which is why the size is asserted to be at
    // least 27 first.
    const std::uint8_t letters[3] = {defaults[24], defaults[25], defaults[26]};
    // Were two of them equal, a caret followed by that letter could stand for either of two
    // commands.
    EXPECT_TRUE(letters[0] != letters[1] && letters[1] != letters[2] && letters[0] != letters[2]);
    for (std::uint8_t letter : letters) {
        SCOPED_TRACE(letter);
        EXPECT_TRUE(letter >= 0x21 && letter <= 0x7E);
        // An encoded text must never read as an index command or a link code.
        EXPECT_EQ(std::count(encode.begin(), encode.end(), letter), 0);
        // The general decoder has to pass the letter through, so it gives no special character for
        // it.
        EXPECT_EQ(general[letter], letter);
    }
    // The link letters find the marker character.
    EXPECT_EQ(find[letters[0]], 18);
    EXPECT_EQ(find[letters[2]], 18);
}

TEST_F(KoreanPack, StoryEditorDefaultsAreUsable)
{
    const std::vector<std::uint8_t> defaults = Data(kTableType, 123);
    // The last word read starts at byte 22 and ends at 23. The three letters behind it are the
    // matter of the previous test.
    ASSERT_GE(defaults.size(), 24u);
    EXPECT_GE(Word(defaults, 18), 6) << "display size, points";
    EXPECT_LE(Word(defaults, 18), 72) << "display size, points";
    EXPECT_GT(Word(defaults, 20), 0) << "tab width";
    EXPECT_GT(Word(defaults, 22), 0) << "style-name column width";
}

// Nine words in three groups of six bytes, each stored as minimum, maximum, desired, with the
// desired value last and not in the middle. The second group thus has its minimum at 6, its
// maximum at 8 and its desired value at 10.
TEST_F(KoreanPack, ParagraphSpacingDefaultsAreConsistentTriples)
{
    const std::vector<std::uint8_t> spacing = Data(kTableType, 121);
    ASSERT_EQ(spacing.size(), 18u);
    struct Range {
        int low, high;
    };
    // Only the first group must not be negative. Checking the minimum against low and the maximum
    // against high is enough, as the order checks below put the desired value between them.
    constexpr Range kRanges[3] = {{0, 500}, {-200, 200}, {-200, 200}};
    for (int t = 0; t < 3; ++t) {
        SCOPED_TRACE(t);
        const int minimum = Word(spacing, static_cast<std::size_t>(t) * 6);
        const int maximum = Word(spacing, static_cast<std::size_t>(t) * 6 + 2);
        const int desired = Word(spacing, static_cast<std::size_t>(t) * 6 + 4);
        EXPECT_GE(minimum, kRanges[t].low);
        EXPECT_LE(maximum, kRanges[t].high);
        EXPECT_LE(minimum, desired);
        EXPECT_LE(desired, maximum);
    }
}

TEST_F(KoreanPack, IndexSectionCountsAreNumbersWithRoomForTheConsonants)
{
    const int topics = Number(12601);
    const int groups = Number(12602);
    // Section 41 is the last of the fourteen, 28 + 13, so a smaller count would leave some
    // consonants without a section.
    EXPECT_GE(topics, kFirstConsonantSection + 13) << "sections 28-41 hold Hangul";
    EXPECT_GE(groups, 0);
    // Topic sections come first and group sections follow in the same run of names. With 41 topics
    // and 5 groups, for example, the strings 12603 to 12648 must all exist.
    for (int s = 1; s <= topics + groups; ++s) {
        SCOPED_TRACE(s);
        const std::string name = String(static_cast<std::uint16_t>(12603 + s - 1));
        EXPECT_FALSE(name.empty()) << "a work list without a section name cannot be made";
        EXPECT_LE(name.size(), 21u);
    }
}

// Works the expected names out from the first syllable of each section, so no second list of names
// has to be kept in step with the library.
TEST_F(KoreanPack, ConsonantSectionsAreNamedByTheirConsonant)
{
    for (int i = 0; i < 14; ++i) {
        const std::uint16_t code = kConsonantFirstSyllables[i];
        // High byte first, the order in which a double-byte character is stored in a text.
        const std::string bytes = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        std::string syllable;
        ASSERT_EQ(lc::CodePageToUtf8(bytes, 949, &syllable), lc::kNoErr);
        const char32_t cp = DecodeSingleUtf8(syllable);
        // Keeps the index below within the 19 jamo, as (0xD7A3 - 0xAC00) / 588 is 18. It also
        // stops on the 0 that DecodeSingleUtf8 gives for anything unexpected.
        ASSERT_TRUE(cp >= 0xAC00 && cp <= 0xD7A3) << i;
        // Unicode orders the syllables by initial consonant, with 21 vowels times 28 endings, 588
        // syllables, for each. Code 0xB3AA is U+B098, and 1176 / 588 = 2 picks U+3134. Index 1 is
        // a doubled consonant, which has no section of its own among the fourteen.
        const std::string consonant = EncodeUtf8(kInitialJamo[(cp - 0xAC00) / 588]);
        EXPECT_EQ(Utf8(static_cast<std::uint16_t>(12603 + kFirstConsonantSection + i - 1)),
                  consonant)
            << "section " << kFirstConsonantSection + i;
    }
}

TEST_F(KoreanPack, SingleByteSectionsFileLettersByTheirLetter)
{
    const std::vector<std::uint8_t> sections = ByteTable(109);
    const int topics = Number(12601);
    for (int b = 0; b < 256; ++b) {
        const int s = sections[static_cast<std::size_t>(b)];
        // Three kinds of entry are allowed: 0 passes the character over, 1 up to the topic count
        // names a section directly, and 128 or more goes through the remap table 149. A value
        // between the topic count and 128 would lead nowhere.
        EXPECT_TRUE(s == 0 || (s >= 1 && s <= topics) || s >= 128) << b;
    }
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        SCOPED_TRACE(letter);
        const int upper = sections[static_cast<unsigned char>(letter)];
        // In ASCII a small letter lies 32 above its capital.
        EXPECT_EQ(sections[static_cast<unsigned char>(letter + 32)], upper) << "either case";
        // Fatal, since a section of 0 would make the next line read string 12602, which holds the
        // number of groups and not a name.
        ASSERT_GE(upper, 1);
        EXPECT_EQ(Utf8(static_cast<std::uint16_t>(12603 + upper - 1)), std::string(1, letter));
    }
    // Digits need some section but not one each; only being passed over is ruled out.
    for (char digit = '0'; digit <= '9'; ++digit)
        EXPECT_NE(sections[static_cast<unsigned char>(digit)], 0) << digit;
    // Leading quotes and brackets are passed over, so the topic files under its first word.
    for (char mark : {'"', '\'', '(', '[', '-', ' '})
        EXPECT_EQ(sections[static_cast<unsigned char>(mark)], 0) << mark;
}

TEST_F(KoreanPack, SectionTablesPointAtRealSections)
{
    const int topics = Number(12601);
    const int all = topics + Number(12602);
    // The entries of both tables must be topic sections at once. A second value of 128 or more
    // would need another remap, and a 0 would leave the character without a section.
    for (std::uint16_t id : {148, 149}) {
        const std::vector<std::uint8_t> table = Data(kTableType, id);
        ASSERT_FALSE(table.empty()) << id;
        for (std::size_t i = 0; i < table.size(); ++i)
            EXPECT_TRUE(table[i] >= 1 && table[i] <= topics) << id << " at " << i;
    }
    const std::vector<std::uint8_t> groups = Data(kTableType, 147);
    // Indexed by the section number itself, which starts at 1, so one byte more than the number of
    // topics is needed. Entry 0 is not checked.
    ASSERT_GE(groups.size(), static_cast<std::size_t>(topics) + 1);
    for (int s = 1; s <= topics; ++s) {
        const int g = groups[static_cast<std::size_t>(s)];
        // A topic section may belong to a group section, whose numbers follow the topics, or to
        // another topic section; hence the wider limit.
        EXPECT_TRUE(g >= 1 && g <= all) << "section " << s;
    }
}

TEST_F(KoreanPack, StyleNamesAreValidAndNeverReserved)
{
    // The ids 10502, 10503 and 10511 are left out of this list although they lie among these
    // numbers: they are the reserved names used below.
    const std::uint16_t styles[] = {10501, 10506, 10507, 10508, 10509, 10513, 10562,
                                    10563, 10564, 10565, 10566, 10567, 10568, 10569};
    std::set<std::string> reserved;
    for (std::uint16_t id : {10502, 10503, 10511}) {
        ASSERT_FALSE(String(id).empty()) << id;
        reserved.insert(String(id));
        // Both spellings are reserved, the bare name and the one in square brackets.
        reserved.insert("[" + String(id) + "]");
    }
    std::set<std::string> seen;
    for (std::uint16_t id : styles) {
        SCOPED_TRACE(id);
        const std::string name = String(id);
        ASSERT_FALSE(name.empty());
        EXPECT_LE(name.size(), 31u);
        EXPECT_NE(name.front(), '-');
        EXPECT_NE(name.front(), ' ');
        EXPECT_NE(name.back(), ' ');
        EXPECT_EQ(reserved.count(name), 0u);
        // insert reports false when the name is there already, so equal names fail even if their
        // ids lie far apart.
        EXPECT_TRUE(seen.insert(name).second) << "two styles of one name";
    }
}

TEST_F(KoreanPack, DefaultColourNamesAreAcceptedAndDistinct)
{
    std::set<std::string> seen;
    for (std::uint16_t id : {10385, 10372, 10370, 10371, 10373, 10374, 10375, 10376, 10377, 10378}) {
        SCOPED_TRACE(id);
        const std::string name = String(id);
        ASSERT_FALSE(name.empty());
        // A search by single bytes gives no false hit on Hangul, as none of these characters can
        // be the second byte of a code page 949 character.
        EXPECT_EQ(name.find_first_of("\x11!()+/;<[^"), std::string::npos);
        EXPECT_TRUE(seen.insert(name).second);
    }
}

TEST_F(KoreanPack, DefaultLayerNameIsAValidLayerName)
{
    const std::string name = String(11351);
    ASSERT_FALSE(name.empty());
    EXPECT_LT(name.size(), 32u);
    EXPECT_NE(name.front(), '-');
    EXPECT_NE(name.front(), ' ');
    EXPECT_NE(name.back(), ' ');
}

TEST_F(KoreanPack, ProperNameDelimitersAreSingleByteSeparators)
{
    const std::vector<std::uint8_t> delimiters = Data(kTableType, 104);
    // At least one delimiter and the terminating 0.
    ASSERT_GE(delimiters.size(), 2u);
    EXPECT_EQ(delimiters.back(), 0);
    std::set<std::uint8_t> seen;
    // Stops before the last byte, which is the terminator and would not count as a separator.
    for (std::size_t i = 0; i + 1 < delimiters.size(); ++i) {
        const std::uint8_t c = delimiters[i];
        SCOPED_TRACE(c);
        EXPECT_LT(c, 0x80) << "a single-byte character";
        EXPECT_FALSE(std::isalnum(c)) << "a word character never delimits names";
        EXPECT_TRUE(seen.insert(c).second);
    }
}

TEST_F(KoreanPack, OpenReadOnlyQuestionFitsItsBuffer)
{
    std::string question;
    for (std::uint16_t id = 50098; id <= 50103; ++id) {
        EXPECT_FALSE(String(id).empty()) << id;
        // The question is made of six strings joined together, so their total length has to fit
        // and no single one tells enough.
        question += String(id);
    }
    // Strictly less, which leaves a byte for the terminator.
    EXPECT_LT(question.size(), 2048u);
}

// The cursor sets the start-up code loads (base 200 or 300, 45 each): every cursor is a
// 32 x 32 picture with its hot spot on or beside what it draws, each cursor a tool shows has
// a picture of its own (one missing from the scripts would show as the arrow), and the set
// for fine screens is drawn larger rather than copied.
TEST_F(KoreanPack, CursorSetsHoldEveryToolCursor)
{
    constexpr std::uint16_t kCursorType = 1;
    constexpr int kSide = 32;
    struct Picture {
        // Stays at -1 when the cursor could not be read.
        int hotX = -1, hotY = -1;
        std::vector<bool> drawn;   // not left clear: black, white or inverted
        std::vector<std::uint8_t> masks;
    };
    const auto read = [&](std::uint16_t id) {
        Picture p;
        const std::vector<std::uint8_t> bytes = Data(kCursorType, id);
        // Eight bytes of header, then two masks of 32 x 32 bits, 128 bytes each: 264 in all.
        EXPECT_EQ(bytes.size(), 8u + 2u * 128u) << "cursor " << id;
        // The lambda returns a value and so cannot use ASSERT. It gives back an empty picture,
        // which the loop below recognises by its empty drawn vector.
        if (bytes.size() != 8u + 2u * 128u)
            return p;
        EXPECT_EQ(bytes[0] | bytes[1] << 8, kSide) << id;
        EXPECT_EQ(bytes[2] | bytes[3] << 8, kSide) << id;
        p.hotX = bytes[4] | bytes[5] << 8;
        p.hotY = bytes[6] | bytes[7] << 8;
        p.masks.assign(bytes.begin() + 8, bytes.end());
        p.drawn.resize(kSide * kSide);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                // A row takes four bytes and the leftmost pixel is the highest bit. Pixel x = 10,
                // y = 1 is in byte 5 of the mask, at bit 7 - 2 = 5.
                const std::size_t at = static_cast<std::size_t>(y * 4 + x / 8);
                const int bit = 7 - x % 8;
                const bool keep = (bytes[8 + at] >> bit & 1) != 0;
                // The second mask starts at 136, behind the header and the 128 bytes of the first.
                const bool flip = (bytes[136 + at] >> bit & 1) != 0;
                // The first mask is ANDed with the screen and the second XORed. Only a kept and
                // unflipped pixel leaves the screen as it was; 0 and 0 give black, 0 and 1 white,
                // 1 and 1 the inverted screen.
                p.drawn[static_cast<std::size_t>(y * kSide + x)] = !keep || flip;
            }
        return p;
    };
    // The cursors the tool states, handles, zoom and refusals show.
    constexpr std::uint16_t kShown[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 17,
                                        18, 19, 20, 21, 22, 27, 28, 35, 36, 39, 40, 41, 42, 43};
    for (const std::uint16_t base : {std::uint16_t{200}, std::uint16_t{300}}) {
        // The first cursor of a set is its arrow. Each set is compared with its own, so the two
        // arrows may differ.
        const Picture arrow = read(base);
        for (std::uint16_t i = 0; i < 45; ++i) {
            SCOPED_TRACE(base + i);
            const Picture p = read(static_cast<std::uint16_t>(base + i));
            // For i = 0 this covers the arrow as well: if it could not be read the test ends here,
            // before an empty mask could make every other cursor look different from it.
            ASSERT_FALSE(p.drawn.empty());
            ASSERT_TRUE(p.hotX >= 0 && p.hotX < kSide && p.hotY >= 0 && p.hotY < kSide);
            // Starts as an inside-out box. If no pixel is drawn, left stays 32 and right -1, so no
            // hot spot can lie within it and a blank cursor fails below.
            int left = kSide, top = kSide, right = -1, bottom = -1;
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x)
                    if (p.drawn[static_cast<std::size_t>(y * kSide + x)]) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
            // The bounds are included, so a hot spot on the edge passes. It need not be on a drawn
            // pixel, only within the box around them.
            EXPECT_TRUE(p.hotX >= left && p.hotX <= right && p.hotY >= top && p.hotY <= bottom)
                << "the hot spot lies outside the picture";
            if (std::find(std::begin(kShown), std::end(kShown), i) != std::end(kShown)) {
                EXPECT_NE(p.masks, arrow.masks) << "a tool's cursor drawn as the arrow";
            }
        }
        if (base == 300) {
            // One cursor stands for the whole set: the same picture in both sets must cover more
            // pixels in the fine one, which a plain copy would not.
            const Picture fine = read(301), plain = read(201);
            EXPECT_GT(std::count(fine.drawn.begin(), fine.drawn.end(), true),
                      std::count(plain.drawn.begin(), plain.drawn.end(), true))
                << "the fine-screen set is drawn larger";
        }
    }
}

}  // namespace
