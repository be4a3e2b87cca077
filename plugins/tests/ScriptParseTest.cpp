/*
 * Runs script lines through TokenizeScriptLine and ParseScriptArgs and compares the resulting
 * parameter block, as Describe shows it, with the expected one. The fixture supplies a small
 * keyword resource, and its Parse registers a command "t" whose letters say how each argument is
 * converted. Tables of cases cover the letters, and further tests cover the token limit,
 * double-byte text and measurements under another locale. The keyword table and the command table
 * outlive a test, so the fixture resets both.
 */
#include "plugins/commands/HandlerFrame.h"
#include "plugins/commands/ScriptParse.h"
#include "plugins/tests/PluginTestSupport.h"

#include "foundation/tests/ScopedResourceModule.h"
#include "platform/plugmgr/ScriptRunner.h"
#include "platform/plugmgr/XvtMgr.h"
#include "platform/resources/ResourceFormat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A resource library of its own: the script words the converters' cases use.
std::vector<std::uint8_t> KeywordBytes()
{
    struct Word {
        const char* word;
        std::int16_t id;
        std::int32_t value;
    };
    const Word words[] = {{"one", 1, 1}, {"two", 2, 2}, {"four", 3, 4}, {"eighteen", 4, 18},
                          {"bit8", 5, 8}};
    std::vector<std::uint8_t> bytes;
    for (const Word& w : words) {
        // A record is 30 bytes: the word from offset 0, padded with zeros, the id at 24 and the
        // value at 26. A word must stay under 24 characters to keep a zero behind it, because the
        // id is written over whatever stands at 24.
        std::uint8_t record[30] = {};
        std::memcpy(record, w.word, std::strlen(w.word));
        std::memcpy(record + 24, &w.id, 2);
        std::memcpy(record + 26, &w.value, 4);
        bytes.insert(bytes.end(), record, record + 30);
    }
    return bytes;
}

class ScriptParse : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_resources.LoadContent(lc::ResContent{949, {}, {{301, kKeywordResId, "", KeywordBytes()}}}),
                  lc::kNoErr);
        // Forgotten after the load, so that the next lookup takes its words from this module and
        // not from a table read earlier.
        ForgetKeywordTable();
    }
    void TearDown() override
    {
        // Dropped while the module is still loaded: m_resources is destroyed only after TearDown.
        ForgetKeywordTable();
        LCXvtMgr_ClearCommands();
    }

    // Tokenizes and converts `line` for a command "t" of `letters`.
    lc::ErrCode Parse(std::string line, const char* letters, XLCData* out)
    {
        // Each call registers "t" afresh, since the letters differ from case to case.
        LCXvtMgr_ClearCommands();
        // EXPECT and not ASSERT, because ASSERT returns without a value and this method returns a
        // code.
        EXPECT_EQ(LCXvtMgr_AddCommand("t", 1, 0, kKindCommand, letters), lc::kNoErr);
        auto list = std::make_unique<TOKENLIST>();
        list->classes = LCScriptClasses();
        list->transitions = LCScriptTransitions();
        char* cursor = line.data();
        if (lc::ErrCode err = TokenizeScriptLine(list.get(), &cursor); err != lc::kNoErr)
            return err;
        XCMDRECORD record{};
        return ParseScriptArgs(list.get(), out, &record);
    }

    lc::testres::ScopedResourceModule m_resources;
};

struct Case {
    const char* line;
    const char* letters;
    lc::ErrCode code;
    // Compared only when code is kNoErr; refused cases leave it empty.
    const char* values;   // the block as Describe shows it
};

// The letter sets the scale and the range. D keeps tenths, so 12.34 gives 123, and T keeps
// thousandths, so 1.5 gives 1500. N refuses 40000 but takes -32768, while L takes 70000.
TEST_F(ScriptParse, LettersConvertTheirTokens)
{
    const Case cases[] = {
        {"t 5", "NN", 0, "5,-1"},                        // a missing last argument reads -1
        {"t one+two", "B", kErrScriptArgument, ""},      // 3 is no boolean
        {"t one+two", "N", 0, "3"},
        {"t -one+two", "N", kErrScriptArgument, ""},
        {"t -eighteen", "E", 0, "18"},
        {"t -four", "E", 0, "5"},
        {"t 12.34", "D", 0, "123"},
        {"t -1", "D", 0, "-1"},                          // kept unscaled
        {"t 3276.7", "D", kErrScriptArgument, ""},
        {"t", "F", 0, "-100"},
        {"t 3, 7, 8, 9", "CN", 0, "3,7,8,9"},
        {"t 161", "CN", kErrScriptArgument, ""},
        {"t 2, 5", "QXY", 0, "2,1200,-2"},               // 5 in the default unit, picas
        {"t abc", "N", kErrScriptArgument, ""},          // a word that is no keyword
        {"t 123456789012345678901234567890", "N", kErrScriptArgument, ""},
        {"t 40000", "N", kErrScriptArgument, ""},
        {"t -32768", "N", 0, "-32768"},
        {"t 70000", "L", 0, "70000"},
        {"t 1.5", "T", 0, "1500"},
        {"t one bit8, four", "I", 0, "13"},
        {"t \"a\\\"b\\\\c\"", "S", 0, "a\"b\\c"},
        {"t \"a\rb\"", "S", kErrScriptArgument, ""},     // a carriage return in a string
        {"t \"a\rb\"", "Z", 0, "a\rb"},
        {"t , 4", "NN", 0, "-1,4"},                      // an empty argument
        {"t ,, 4", "NNN", 0, "-1,-1,4"},
        {"t 4", "S", kErrScriptArgument, ""},
        {"t 1", "K", kErrScriptArgument, ""},            // no such letter
        {"t \"x\", 2", "SN", 0, "x,2"},
        {"5 t", "N", kErrScriptUnknown, ""},             // no command word
        {"nosuch 1", "N", kErrScriptUnknown, ""},
        {"t $", "N", kErrScriptArgument, ""},           // a token of no kind
        {"t$", "N", kErrScriptUnknown, ""},
    };
    for (const Case& c : cases) {
        XLCData block;
        std::string line = c.line;
        // This case goes round Parse, which would register "t", so that the lookup meets an empty
        // command table.
        if (std::strcmp(c.line, "nosuch 1") == 0) {
            LCXvtMgr_ClearCommands();
            auto list = std::make_unique<TOKENLIST>();
            list->classes = LCScriptClasses();
            list->transitions = LCScriptTransitions();
            char* cursor = line.data();
            ASSERT_EQ(TokenizeScriptLine(list.get(), &cursor), lc::kNoErr);
            XCMDRECORD record{};
            EXPECT_EQ(ParseScriptArgs(list.get(), &block, &record), kErrScriptUnknown);
            continue;
        }
        EXPECT_EQ(Parse(line, c.letters, &block), c.code) << c.line << " " << c.letters;
        if (c.code == lc::kNoErr) {
            EXPECT_EQ(block.Describe(), c.values) << c.line << " " << c.letters;
        }
    }
}

TEST_F(ScriptParse, SameLettersGiveTheSameBlockTwice)
{
    for (int i = 0; i < 2; ++i) {
        XLCData block;
        // After a Q of 0 the 1 is converted, but the last place reads -2 although the line gives a
        // 2 there. The second pass must show the same, so nothing of the first may carry over.
        ASSERT_EQ(Parse("t 0, 1, 2", "QNN", &block), lc::kNoErr);
        EXPECT_EQ(block.Describe(), "0,1,-2");
    }
}

// The command word counts too: Numbers(3) is "t 1 1".
std::string Numbers(int count)
{
    std::string line = "t";
    for (int i = 1; i < count; ++i)
        line += " 1";
    return line;
}

TEST_F(ScriptParse, TokenLimitAndHugeLinesAreRefusedCleanly)
{
    auto list = std::make_unique<TOKENLIST>();
    list->classes = LCScriptClasses();
    list->transitions = LCScriptTransitions();
    std::string ok = Numbers(160);
    char* cursor = ok.data();
    EXPECT_EQ(TokenizeScriptLine(list.get(), &cursor), lc::kNoErr);
    // The list counts one entry more than the line has words, 161 for 160.
    EXPECT_EQ(list->count, 161);
    // One word more than the longest line accepted above.
    std::string over = Numbers(161);
    cursor = over.data();
    EXPECT_EQ(TokenizeScriptLine(list.get(), &cursor), kErrScriptArgument);
    // Even when the line is refused, the cursor is left on a zero byte.
    EXPECT_EQ(*cursor, 0);

    // A single token of 1,048,576 characters: the token limit is not reached, so the refusal
    // concerns the string's length.
    std::string huge(1 << 20, 'x');
    huge = "t \"" + huge + "\"";
    XLCData block;
    EXPECT_EQ(Parse(huge, "S", &block), kErrScriptArgument);
    // The opposite extreme, over half a million short words, far past the token limit.
    std::string words = "t";
    while (words.size() < (1u << 20))
        words += " w";
    EXPECT_EQ(Parse(words, "N", &block), kErrScriptArgument);
}

TEST_F(ScriptParse, DoubleByteCharactersAreNeverQuotesOrSeparators)
{
    // Lead byte 0xB0, trail byte 0xA1 (code page 949): one letter inside a word and a string.
    XLCData block;
    ASSERT_EQ(Parse("t \"\xB0\xA1\", 2", "SN", &block), lc::kNoErr);
    EXPECT_EQ(block.Describe(), "\xB0\xA1,2");
}

// The measurement units a script may name, written and read back with a comma locale for
// numbers: the value comes back to the digits shown.
TEST_F(ScriptParse, MeasurementsRoundTripEveryUnitUnderACommaLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string it returned; the copy is what
    // the last line restores.
    const std::string kept = previous ? previous : "C";
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr)
        << "de_DE.UTF-8 is missing (scripts/setup installs locales-all)";
    for (std::int16_t unit = 0; unit < 6; ++unit)
        for (const std::int32_t value : {0, 1440, 720, 2881, -3600, 100000}) {
            char text[64] = {};
            ASSERT_EQ(FormatMeasure(value, text, sizeof text, unit), lc::kNoErr) << unit;
            std::int32_t back = 0;
            ASSERT_EQ(ParseMeasure(text, &back, unit), lc::kNoErr) << text;
            char again[64] = {};
            ASSERT_EQ(FormatMeasure(back, again, sizeof again, unit), lc::kNoErr);
            // The two texts are compared, not back with value, since the text may show fewer
            // digits than the value needs.
            EXPECT_STREQ(again, text) << unit << " " << value;
            // A decimal comma would split the measurement in two, as a comma separates script
            // arguments.
            EXPECT_EQ(std::strchr(text, ','), nullptr) << text;
        }
    std::setlocale(LC_NUMERIC, kept.c_str());
}

TEST(HandlerFrame, HelpersKeepTheirRanges)
{
    EXPECT_EQ(CheckShortRange(-1, 0, 10, 2), kErrOutOfRange);
    // The upper limit itself is in range.
    EXPECT_EQ(CheckShortRange(10, 0, 10, 2), lc::kNoErr);
    // Read as unsigned, 0xFFFF is 65535 and lies above the upper limit, not below the lower one.
    EXPECT_EQ(CheckUShortRange(0xFFFF, 0, 0x7FFF, 1), kErrOutOfRange);
    EXPECT_EQ(PageCodeForScript(7, true), -4);
    EXPECT_EQ(PageCodeForScript(8, true), -3);
    EXPECT_EQ(PageCodeForScript(32756, false), -7);
    std::string name = "cmyk";
    std::int16_t model = 0;
    EXPECT_EQ(ColorModelName(&name, &model), kErrCmdFailed);
    // An empty name asks the other way round: the model number is given and its name is filled in,
    // here 2 to "CMY".
    name.clear();
    model = 2;
    EXPECT_EQ(ColorModelName(&name, &model), lc::kNoErr);
    EXPECT_EQ(name, "CMY");
    // Both arguments are read and written: code 5 comes back as code 2 with 30 in percent.
    std::int16_t code = 5, percent = 0;
    ScriptTextSize(&code, &percent);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(percent, 30);
}

}  // namespace
