// Word wrap of the story editor's line table against a reference wrap written from the rules
// (leading spaces, the word and its trailing spaces as one token; a token that does not fit
// moves whole to the next line when its word is ASCII, a double-byte word fills the line; a
// word too long for a line splits at the last character that fits), with widths from
// FreeType reading the face files.
#include "storyeditor/tests/LayoutFixture.h"

#include "compose/tests/FreeTypeReference.h"
#include "foundation/CharClasses.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace {

const char* kMonoFile = "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf";
const char* kNanumFile = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf";
constexpr std::int32_t kEm = 16;   // 12 points at 96 to the inch

// The advance in pixels of one character (its code-page bytes) in a face file.
using CharWidth = std::function<std::int32_t(const std::string&)>;

CharWidth FaceWidths(const char* file, std::uint32_t codePage)
{
    auto cache = std::make_shared<std::map<std::string, std::int32_t>>();
    return [=](const std::string& bytes) {
        if (auto it = cache->find(bytes); it != cache->end())
            return it->second;
        std::string utf8;
        std::int32_t width = -1000;   // fails the comparison loudly
        if (lc::CodePageToUtf8(bytes, codePage, &utf8) == lc::kNoErr &&
            !SumFaceAdvances(file, utf8.c_str(), kEm, &width))
            width = -1000;
        (*cache)[bytes] = width;
        return width;
    };
}

// The line starts of `text` (CP949 bytes) wrapped at `wrap` pixels, the story end last.
std::vector<std::uint32_t> ReferenceWrap(const std::string& text, std::int32_t wrap,
                                         const CharWidth& charWidth)
{
    const auto flags = [&](std::size_t at) {
        return CharClassFixture::Flags(static_cast<std::uint8_t>(text[at]));
    };
    const auto charLength = [&](std::size_t at) -> std::size_t {
        return static_cast<std::uint8_t>(text[at]) >= 0x81 && at + 1 < text.size() ? 2 : 1;
    };
    const auto width = [&](std::size_t at, std::size_t count) {
        std::int32_t w = 0;
        for (std::size_t i = at; i < at + count;) {
            const std::size_t n = charLength(i);
            w += charWidth(text.substr(i, n));
            i += n;
        }
        return w;
    };
    const auto isSpace = [&](std::size_t at) { return (flags(at) & kCharClassWordSpace) != 0; };
    std::vector<std::uint32_t> starts{0};
    std::size_t pos = 0;
    std::int32_t x = 0;
    const auto newLine = [&](std::size_t at) {
        if (at < text.size())
            starts.push_back(static_cast<std::uint32_t>(at));
        x = 0;
    };
    while (pos < text.size()) {
        // One token: spaces, the word, spaces, a paragraph mark.
        std::size_t at = pos;
        while (at < text.size() && isSpace(at))
            ++at;
        const std::size_t wordStart = at;
        const bool doubleByte = at < text.size() && charLength(at) == 2;
        while (at < text.size() && !isSpace(at) && text[at] != '\r' &&
               (charLength(at) == 2) == doubleByte) {
            const bool breakAfter = charLength(at) == 1 && (flags(at) & kCharClassBreakAfter) != 0;
            at += charLength(at);
            if (breakAfter)
                break;
        }
        const std::size_t wordEnd = at;
        while (at < text.size() && isSpace(at))
            ++at;
        const bool paraEnd = at < text.size() && text[at] == '\r';
        const std::size_t measuredEnd = at;
        if (paraEnd)
            ++at;
        const std::int32_t w = width(pos, measuredEnd - pos);
        if (x + w <= wrap) {
            x += w;
            pos = at;
            if (paraEnd)
                newLine(pos);
            continue;
        }
        const std::int32_t room = wrap - x;
        const std::int32_t wordWidth = width(wordStart, wordEnd - wordStart);
        if (x == 0 && wordEnd == wordStart && paraEnd) {
            pos = at;   // spaces alone end their paragraph
            newLine(pos);
            continue;
        }
        if (x > 0 && !doubleByte) {
            newLine(pos);   // an ASCII word moves whole
            continue;
        }
        if (x == 0 && wordStart > pos) {
            pos = wordStart;   // the line breaks before its word
            newLine(pos);
            continue;
        }
        if (wordWidth <= room || (x == 0 && wordEnd - wordStart == 1)) {
            pos = at;   // the word stays, its spaces past the edge
            newLine(pos);
            continue;
        }
        // The last character that fits; on an empty line one at least.
        std::size_t split = wordStart;
        std::int32_t used = 0;
        while (split < wordEnd) {
            const std::int32_t c = width(split, charLength(split));
            if (used + c > room && !(x == 0 && split == wordStart))
                break;
            used += c;
            split += charLength(split);
        }
        pos = split;
        newLine(pos);
    }
    starts.push_back(static_cast<std::uint32_t>(text.size()));
    return starts;
}

std::vector<std::uint32_t> TableStarts(StoryLineTable* lines)
{
    std::vector<std::uint32_t> starts;
    for (const StoryLineTable::Entry& entry : lines->Entries())
        starts.push_back(entry.offset);
    return starts;
}

class StoryWrapTest : public LayoutFixture {};

TEST_F(StoryWrapTest, TheGplTextWrapsAsTheReferenceInAFixedPitchFace)
{
    const std::string text = Paragraphs("/usr/share/common-licenses/GPL-3");
    ASSERT_GT(text.size(), 30000u);
    ASSERT_NO_FATAL_FAILURE(SetText(text, kMonoFont));
    StoryTextLayout* layout = Open(0, 400, 300, kMonoFont);
    ASSERT_TRUE(lc::toolbox::IsObjectConstructed(layout));
    ExtendToEnd(layout->LineTable());
    ASSERT_EQ(layout->LineTable()->ErrorState(), lc::kNoErr);
    const std::vector<std::uint32_t> want = ReferenceWrap(text, 400, FaceWidths(kMonoFile, 949));
    const std::vector<std::uint32_t> got = TableStarts(layout->LineTable());
    EXPECT_GT(want.size(), 900u);   // some 35,000 characters at 40 to the line
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(got, want);
}

// Small cases where the rules part ways: a table of texts and wrap widths.
TEST_F(StoryWrapTest, LongWordsSpacesAndBreaksWrapAsTheReference)
{
    const std::string longWord(70, 'w');
    const std::vector<std::pair<std::string, std::int16_t>> cases = {
        {"one two three four five six seven eight nine ten eleven twelve\r", 200},
        {longWord + " tail\r", 200},                         // split at the last byte that fits
        {"ab " + longWord + "\r", 200},                      // a line with text takes none of it
        {"      indented start of a paragraph that wraps\r", 160},
        {"words then many trailing spaces                         \rnext\r", 150},
        {"self-contained well-known hyphen-ated words wrap at hyphens\r", 170},
        {"x\r\r\ry\r", 150},                                // empty paragraphs
        {"                                                            \rz\r", 150},
        {"no final mark at all, just text that goes on", 150},
    };
    const CharWidth widths = FaceWidths(kMonoFile, 949);
    for (const auto& [text, wrap] : cases) {
        SCOPED_TRACE(text);
        ASSERT_NO_FATAL_FAILURE(SetText(text, kMonoFont));
        StoryTextLayout* layout = Open(0, wrap, 200, kMonoFont);
        ASSERT_TRUE(lc::toolbox::IsObjectConstructed(layout));
        ExtendToEnd(layout->LineTable());
        EXPECT_EQ(TableStarts(layout->LineTable()), ReferenceWrap(text, wrap, widths));
    }
}

TEST_F(StoryWrapTest, KoreanTextWrapsByTheDoubleByteRulesWithFreeTypeWidths)
{
    const std::string sentence =
        "\xEB\x8B\xA4\xEB\x9E\x8C\xEC\xA5\x90 \xED\x97\x8C \xEC\xB3\x87\xEB\xB0\x94\xED\x80\xB4"
        "\xEC\x97\x90 \xED\x83\x80\xEA\xB3\xA0\xED\x8C\x8C \xEA\xB0\x80\xEB\x82\x98\xEB\x8B\xA4"
        "\xEB\x9D\xBC\xEB\xA7\x88\xEB\xB0\x94\xEC\x82\xAC ";   // Hangul words and spaces
    std::string utf8;
    for (int p = 0; p < 6; ++p) {
        for (int s = 0; s <= p; ++s)
            utf8 += sentence;
        utf8 += "\r";
    }
    const std::string text = ToCp949(utf8);
    ASSERT_GT(text.size(), 200u);
    ASSERT_NO_FATAL_FAILURE(SetText(text, kHangulFont));
    const CharWidth widths = FaceWidths(kNanumFile, 949);
    for (const std::int16_t wrap : {std::int16_t{150}, std::int16_t{233}, std::int16_t{400}}) {
        SCOPED_TRACE(wrap);
        StoryTextLayout* layout = Open(0, wrap, 300, kHangulFont);
        ASSERT_TRUE(lc::toolbox::IsObjectConstructed(layout));
        EXPECT_EQ(layout->FontSlot(), kSlotDoubleByte);
        ExtendToEnd(layout->LineTable());
        const std::vector<std::uint32_t> want = ReferenceWrap(text, wrap, widths);
        EXPECT_GT(want.size(), 12u);
        EXPECT_EQ(TableStarts(layout->LineTable()), want);
        // Each syllable measures FreeType's advance of the same glyph.
        StoryCharReader reader = layout->MakeReader();
        for (std::uint32_t at = 0; at < 40; at += reader.CharLength(at)) {
            const std::uint32_t n = reader.CharLength(at);
            EXPECT_EQ(layout->MeasureSpan(reader, at, n, 0), widths(text.substr(at, n))) << at;
        }
    }
}

TEST_F(StoryWrapTest, DisplaySizesAreHeldWithinSixAndSeventyTwoPoints)
{
    ASSERT_NO_FATAL_FAILURE(SetText("size\r", kMonoFont));
    const std::vector<std::pair<std::int16_t, std::int16_t>> cases = {
        {40, 6}, {60, 6}, {95, 9}, {720, 72}, {960, 72}};
    for (const auto& [tenths, shown] : cases) {
        StoryTextLayout* layout = Open(0, 400, 300, kMonoFont, tenths);
        ASSERT_TRUE(lc::toolbox::IsObjectConstructed(layout));
        EXPECT_EQ(layout->DisplaySize(), shown) << tenths;
    }
}

TEST_F(StoryWrapTest, TwoLayoutsOfOneFaceAndSizeMeasureTheTablesOnce)
{
    ASSERT_NO_FATAL_FAILURE(SetText("shared tables\r", kMonoFont));
    StoryTextLayout* first = MakeLayout(0, 400, 300, kMonoFont);
    const std::int32_t measured = GetDisplayFontSlot(kSlotRoman)->MeasureCount();
    StoryTextLayout* second = MakeLayout(0, 300, 200, kMonoFont);
    EXPECT_EQ(GetDisplayFontSlot(kSlotRoman)->MeasureCount(), measured);
    StoryTextLayout* bigger = MakeLayout(0, 300, 200, kMonoFont, 140);
    EXPECT_EQ(GetDisplayFontSlot(kSlotRoman)->MeasureCount(), measured + 1);
    delete first;
    delete second;
    delete bigger;
}

// The double-byte cell width of slot 1 follows the kind of the system's code page: the
// kanji 0x889F for Japanese, the full-width space 0xA1A1 for the Chinese and Korean ones.
TEST_F(StoryWrapTest, TheDoubleByteCellIsMeasuredOnTheCodePagesReferenceCharacter)
{
    ASSERT_NO_FATAL_FAILURE(SetText("cells\r", kMonoFont));
    const std::vector<std::pair<std::uint32_t, std::string>> cases = {
        {932, "\x88\x9F"}, {950, "\xA1\xA1"}, {949, "\xA1\xA1"}};
    for (const auto& [codePage, reference] : cases) {
        SCOPED_TRACE(codePage);
        lc::SetSystemCodePage(codePage);
        DestroyDisplayFontSlots();
        StoryTextLayout* layout = Open(0, 400, 300, kMonoFont);
        ASSERT_TRUE(lc::toolbox::IsObjectConstructed(layout));
        const std::uint32_t* table = GetDisplayFontSlot(kSlotDoubleByte)->Table(0);
        ASSERT_NE(table, nullptr);
        lc::toolbox::FontObject face;
        face.SetFont("", 12, 0);
        ASSERT_TRUE(lc::toolbox::SelectPortFont(&m_port, &face));
        SIZE extent{};
        ASSERT_TRUE(GetTextExtentPoint32A(m_port.dc, reference.data(), 2, &extent));
        EXPECT_EQ(table[kDbcsCellEntry], static_cast<std::uint32_t>(extent.cx));
        EXPECT_GT(table[kDbcsCellEntry], table[static_cast<std::uint8_t>('i')]);
        delete m_layout;
        m_layout = nullptr;
    }
}

TEST_F(StoryWrapTest, IconGlyphsMeasureTheirAdvancesInTheIconFontFile)
{
    lc::toolbox::Port& port = m_port;
    StoryIconFont* icons = EnsureStoryIconFont(&port, 1440);
    ASSERT_NE(icons, nullptr);
    const char* kIconSpecials[] = {"\xC2\x90", "\xC2\x91", "\xC2\x92", "\xC2\x93", "\xC2\x94",
                                   "\xC2\x95"};
    const std::int32_t em = (kIconFontSize * 96 + 36) / 72;
    for (int i = 0; i < 6; ++i) {
        std::int32_t advance = 0;
        ASSERT_TRUE(SumFaceAdvances(lc::testpaths::IconFontFile(), kIconSpecials[i], em, &advance))
            << i;
        EXPECT_EQ(icons->glyphWidths[i], advance) << i;
    }
    // Tab stops every 64 pixels (the largest power of two in 96), the tab glyph kept before.
    EXPECT_EQ(icons->tabShift, 6);
    EXPECT_EQ(icons->TabStop(0), 64);
    EXPECT_EQ(icons->TabStop(64 - icons->tabOffset - 1), 64);
    EXPECT_EQ(icons->TabStop(64 - icons->tabOffset), 128);
}

}  // namespace
