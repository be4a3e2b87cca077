// Latin words composed in the publication's default face, a Korean one set in the Hangul
// character set: lines end at word spaces (never inside a word), and the last line of a
// justified paragraph keeps its natural width. Korean text beside them still breaks between
// any two syllables. The character classes are the program's (the Korean resource library's
// tables, as the composition fixture loads them): with no class table no space is a break and
// no character 13 ends a paragraph, and these tests fail.
#include "compose/ComposedRecords.h"
#include "compose/tests/ComposeFixture.h"
#include "compose/tests/WordSamples.h"

#include "text/TextSpecs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr std::uint8_t kHangulCharset = 129;

// Words of the placed story, `count` of them in a pseudo-random order, ended by a full stop.
std::string Words(int count, unsigned seed)
{
    static const char* const kWords[] = {
        "the",   "quick", "brown",  "fox",  "jumps", "over", "a",    "lazy",      "dog",
        "while", "every", "column", "of",   "page",  "takes", "its", "lines",     "in",
        "turn",  "and",   "justified", "text", "spreads", "to", "margins"};
    return PickWords(kWords, count, seed);
}

// Korean words of two to four syllables (KS X 1001) with Latin words among them.
std::string MixedWords(int count, unsigned seed)
{
    return MixedKoreanWords(count, seed, "justified", "column");
}

class LatinBreaksTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(f.Build(2), lc::kNoErr);
        const std::int16_t font = f.Fonts().AddFont("NanumBarunGothic", kHangulCharset);
        ASSERT_GE(font, 0);
        type = f.Type(120);
        type.font = font;
    }

    // The story's text from `from` for `count` characters.
    std::string Slice(std::int32_t from, std::int32_t count) const
    {
        return text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(count));
    }

    ComposeFixture f;
    lc::TypeSpec type{};
    std::string text;
};

bool IsLatinLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

TEST_F(LatinBreaksTest, LinesEndAtWordSpacesAndTheLastLineIsNotSpread)
{
    struct Case { std::uint8_t alignment; const char* what; };
    constexpr Case kCases[] = {
        {lc::kAlignJustify, "justified"},
        {lc::kAlignLeft, "flush left"},
    };
    // Two paragraphs of each alignment, one story.
    for (const Case& c : kCases) {
        lc::ParaSpec para = ComposeFixture::Para();
        para.alignment = c.alignment;
        ASSERT_EQ(f.Append(Words(110, 7 + c.alignment) + '\r', type, para), lc::kNoErr) << c.what;
        ASSERT_EQ(f.Append(Words(90, 11 + c.alignment) + '\r', type, para), lc::kNoErr) << c.what;
    }
    text = f.Text();
    f.AddBlock(0, {1440, 1440, 1440 + 4680, 14400});   // a column of 3.25 inches
    f.AddBlock(1, {1440, 1440, 1440 + 4680, 14400});
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    ASSERT_TRUE(f.CheckInvariants()) << f.Dump();

    const std::vector<LineRecord> lines = f.Lines();
    ASSERT_GT(lines.size(), 20u);
    std::int32_t at = 0;
    int paragraphs = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const LineRecord r = lines[i];
        const std::int32_t n = r.charCount;
        ASSERT_GT(n, 0) << "line " << i;
        const std::int32_t end = at + n;
        ASSERT_LE(end, static_cast<std::int32_t>(text.size()));
        const std::string shown = Slice(at, n);
        const std::uint16_t endKind = LineEndKind(r);
        if (endKind == kEndParagraph) {
            EXPECT_EQ(text[static_cast<std::size_t>(end - 1)], '\r') << "line " << i << ": "
                                                                     << shown;
            EXPECT_LT(r.width, r.intervalWidth)
                << "line " << i << ": a paragraph's last line keeps its natural width: "
                << shown;
            ++paragraphs;
        } else {
            EXPECT_EQ(endKind, kEndFull) << "line " << i;
            EXPECT_EQ(text[static_cast<std::size_t>(end - 1)], ' ')
                << "line " << i << " ends inside a word: [" << shown << "]";
            EXPECT_TRUE(IsLatinLetter(text[static_cast<std::size_t>(end)]))
                << "line " << i << ": the next line starts a word";
            EXPECT_EQ(LineTrailingSpaces(r), 1) << "line " << i;
        }
        at = end;
    }
    EXPECT_EQ(at, static_cast<std::int32_t>(text.size()));
    EXPECT_EQ(paragraphs, 4);
}

TEST_F(LatinBreaksTest, KoreanBreaksBetweenSyllablesLatinWordsStayWhole)
{
    lc::ParaSpec para = ComposeFixture::Para();
    para.alignment = lc::kAlignJustify;
    ASSERT_EQ(f.Append(MixedWords(160, 3) + '\r', type, para), lc::kNoErr);
    text = f.Text();
    f.AddBlock(0, {1440, 1440, 1440 + 4680, 14400});
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    ASSERT_TRUE(f.CheckInvariants()) << f.Dump();

    const std::vector<LineRecord> lines = f.Lines();
    ASSERT_GT(lines.size(), 5u);
    std::int32_t at = 0;
    int insideKorean = 0;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::int32_t end = at + lines[i].charCount;
        const auto before = static_cast<unsigned char>(text[static_cast<std::size_t>(end - 1)]);
        const auto after = static_cast<unsigned char>(text[static_cast<std::size_t>(end)]);
        EXPECT_FALSE(IsLatinLetter(static_cast<char>(before)) &&
                     IsLatinLetter(static_cast<char>(after)))
            << "line " << i << " ends inside a Latin word";
        // A line that ends between two syllables ends on a whole character: the text up to
        // it holds whole double-byte pairs since the last single-byte character.
        if (before >= 0xA1 && after >= 0xB0) {
            std::int32_t run = 0;
            for (std::int32_t p = end - 1;
                 p >= 0 && static_cast<unsigned char>(text[static_cast<std::size_t>(p)]) >= 0xA1;
                 --p)
                ++run;
            EXPECT_EQ(run % 2, 0) << "line " << i << " splits a syllable";
            ++insideKorean;
        }
        at = end;
    }
    EXPECT_GT(insideKorean, 0) << "some lines break inside a Korean word";
}

}  // namespace
