// Composition seen whole, through ComposeStory on threaded text blocks: text wrapping around a
// box and a polygon, German words hyphenated with the real patterns, justified and force
// justified lines, tab stops, and Korean and Japanese text broken by the double-byte rules.
#include "compose/ComposedRecords.h"
#include "compose/Hyphenation.h"
#include "compose/LineFill.h"
#include "compose/RuleSets.h"
#include "compose/WrapContours.h"
#include "compose/tests/ComposeFixture.h"

#include "edit/StyleReformat.h"
#include "foundation/DoubleByte.h"
#include "platform/base/CodePage.h"
#include "platform/linguistic/Hyphenator.h"
#include "store/NeutralServices.h"
#include "store/PubContext.h"
#include "store/Segment.h"
#include "store/services/StoryEditorServices.h"
#include "storyeditor/LingModules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

// The pattern loader of the system's hyphenation library keeps a few hundred bytes of the
// German patterns it never hands back; the leak checker passes over that library.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libhyphen.so\n";
}

namespace {

// ---- Rows of a block ---------------------------------------------------------------------------

// One row of composed text: its pieces (line records) and its band in the block.
struct Row {
    std::int32_t top = 0;
    std::int32_t height = 0;
    std::vector<LineRecord> pieces;
};

// The rows of a block's lines; space records make no row but move the next one down.
std::vector<Row> RowsOf(const std::vector<LineRecord>& lines)
{
    std::vector<Row> rows;
    std::int32_t y = 0;
    bool open = false;
    for (const LineRecord& r : lines) {
        if (LineRecordKind(r) >= kRecordParaSpace) {
            y += r.height;
            open = false;
            continue;
        }
        if (!open) {
            rows.push_back(Row{y, r.height, {}});
            y += r.height;
        }
        rows.back().pieces.push_back(r);
        open = LineContinuesRow(r);
    }
    return rows;
}

// The text pieces of a row (kind 0 with characters).
std::vector<LineRecord> TextPieces(const Row& row)
{
    std::vector<LineRecord> out;
    for (const LineRecord& r : row.pieces)
        if (LineRecordKind(r) == kRecordText && r.charCount > 0)
            out.push_back(r);
    return out;
}

// Words of ordinary English prose in paragraphs of `words` words.
std::string Prose(std::size_t length, unsigned seed, int words = 60)
{
    static const char* const kWords[] = {
        "the", "composition", "of", "text", "into", "lines", "and", "blocks", "is", "lazy",
        "a", "story", "flows", "through", "frames", "page", "after", "page", "while", "type",
        "keeps", "its", "measure", "quick", "brown", "fox", "jumps", "over", "lazy", "dogs"};
    std::mt19937 rng(seed);
    std::string out;
    int n = 0;
    while (out.size() < length) {
        out += kWords[rng() % std::size(kWords)];
        out += ++n % words == 0 ? '\r' : ' ';
    }
    out.resize(length);
    out.back() = '\r';
    return out;
}

class ComposeWholeTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(f.Build(4), lc::kNoErr); }

    ComposeFixture f;
};

// ---- Wrap --------------------------------------------------------------------------------------

const ShortRect kWrapBlock{1440, 1440, 10080, 14400};   // 8,640 x 12,960
constexpr std::int16_t kWrapWidth = 8640;
constexpr std::int16_t kWrapHeight = 12960;

// Text runs around a box in the middle of the block (two pieces a row, one each side of the
// box), past a box at the right edge (one narrower piece) and around a diamond (two pieces
// whose gap follows the diamond's width); rows clear of the obstacles take the full width.
TEST_F(ComposeWholeTest, TextWrapsAroundABoxAndAPolygon)
{
    ASSERT_EQ(f.Append(Prose(9000, 3), f.Type(100), ComposeFixture::Para()), lc::kNoErr);
    f.AddBlock(0, kWrapBlock);

    WrapWorkRecord work{};
    InitWrapWork(&work, kWrapWidth, kWrapHeight);
    struct Box {
        std::int32_t left, top, right, bottom;
    };
    const Box middle{3000, 1500, 5000, 3500};
    const Box right{6640, 5000, 8640, 6500};
    for (const Box& b : {middle, right}) {
        const WrapObstacle box = WrapObstacleFromRect(b.left, b.top, b.right, b.bottom);
        ASSERT_FALSE(SkipWrapObstacle(&work, box, 4));
        ASSERT_EQ(ClipWrapRegionAround(&work, box, 4), lc::kNoErr);
    }
    // A diamond centred at x 4,320, from y 8,000 to 11,000: 3,000 wide at its middle.
    const WrapObstacle diamond =
        WrapObstacleFromOutline({{4320, 8000}, {5820, 9500}, {4320, 11000}, {2820, 9500}});
    ASSERT_FALSE(SkipWrapObstacle(&work, diamond, 4));
    ASSERT_EQ(ClipWrapRegionAround(&work, diamond, 4), lc::kNoErr);
    ASSERT_TRUE(work.changed);
    f.SetBlockWrap(0, &work);
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    ASSERT_TRUE(f.CheckInvariants()) << f.Dump();

    const std::vector<Row> rows = RowsOf(f.BlockLines(0));
    ASSERT_GT(rows.size(), 30u) << f.Dump();
    int besideMiddle = 0, besideRight = 0, besideDiamond = 0, clear = 0;
    auto overlaps = [](const Row& r, std::int32_t top, std::int32_t bottom) {
        return r.top < bottom && r.top + r.height > top;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "row at " << row.top << " height " << row.height);
        const std::vector<LineRecord> pieces = TextPieces(row);
        if (pieces.empty())
            continue;
        // No piece reaches into an obstacle its band crosses.
        for (const LineRecord& p : pieces) {
            const std::int32_t l = p.x, r = p.x + p.width;
            EXPECT_GE(l, 0);
            EXPECT_LE(r, kWrapWidth);
            if (overlaps(row, middle.top, middle.bottom)) {
                EXPECT_TRUE(r <= middle.left || l >= middle.right) << l << ".." << r;
            }
            if (overlaps(row, right.top, right.bottom)) {
                EXPECT_LE(r, right.left);
            }
        }
        // A paragraph may end in a row's first interval.
        const bool endsEarly = pieces.size() == 1 && LineEndKind(pieces[0]) == kEndParagraph;
        if (overlaps(row, middle.top, middle.bottom)) {
            ++besideMiddle;
            if (endsEarly) {
                EXPECT_EQ(+pieces[0].intervalWidth, middle.left);
                continue;
            }
            ASSERT_EQ(pieces.size(), 2u) << f.Dump();
            EXPECT_EQ(+pieces[0].x, 0);
            EXPECT_EQ(+pieces[0].intervalWidth, middle.left);
            EXPECT_GE(+pieces[1].x, middle.right);
            EXPECT_EQ(+pieces[1].intervalWidth, kWrapWidth - middle.right);
        } else if (overlaps(row, right.top, right.bottom)) {
            ++besideRight;
            ASSERT_EQ(pieces.size(), 1u);
            EXPECT_EQ(+pieces[0].intervalWidth, right.left);
        } else if (overlaps(row, 8000, 11000)) {
            // The band's free intervals are those free at its top and at its bottom: the gap
            // is at least the diamond's width there, at most its widest over the band.
            ++besideDiamond;
            auto half = [](std::int32_t y) {
                return std::max<std::int32_t>(0, 1500 - std::abs(y - 9500));
            };
            const std::int32_t top = row.top, bottom = row.top + row.height;
            const std::int32_t sampled = std::max(half(top), half(bottom - 1));
            const std::int32_t widest = top <= 9500 && bottom > 9500 ? 1500 : sampled;
            EXPECT_LE(pieces[0].intervalWidth, 4320 - sampled + 2);
            EXPECT_GE(pieces[0].intervalWidth, 4320 - widest - 2);
            if (endsEarly)
                continue;
            ASSERT_EQ(pieces.size(), 2u) << f.Dump();
            const std::int32_t start = kWrapWidth - pieces[1].intervalWidth;
            EXPECT_GE(start, 4320 + sampled - 2);
            EXPECT_LE(start, 4320 + widest + 2);
            EXPECT_GE(+pieces[1].x, start);
        } else {
            ++clear;
            ASSERT_EQ(pieces.size(), 1u);
            EXPECT_EQ(+pieces[0].intervalWidth, kWrapWidth);
        }
    }
    EXPECT_GE(besideMiddle, 6);
    EXPECT_GE(besideRight, 5);
    EXPECT_GE(besideDiamond, 9);
    EXPECT_GE(clear, 10);
}

// ---- Justification -------------------------------------------------------------------------------

// Every line of a justified paragraph but its last fills the interval exactly; the last keeps
// the width it has left aligned; force justify stretches the last line too.
TEST_F(ComposeWholeTest, JustifiedLinesFillTheIntervalButTheLast)
{
    const std::string text = Prose(1400, 11, 1000);   // one paragraph
    const ShortRect bounds{1440, 1440, 6480, 30000};
    std::vector<std::vector<LineRecord>> lines;
    for (const std::uint8_t alignment : {lc::kAlignLeft, lc::kAlignJustify, std::uint8_t{4}}) {
        ComposeFixture g;
        ASSERT_EQ(g.Build(1), lc::kNoErr);
        lc::ParaSpec para = ComposeFixture::Para();
        para.alignment = alignment;
        ASSERT_EQ(g.Append(text, g.Type(120), para), lc::kNoErr);
        g.AddBlock(0, bounds);
        ASSERT_EQ(g.ComposeAll(), lc::kNoErr);
        ASSERT_TRUE(g.CheckInvariants()) << g.Dump();
        std::vector<LineRecord> textLines;
        for (const LineRecord& r : g.Lines())
            if (LineRecordKind(r) == kRecordText)
                textLines.push_back(r);
        ASSERT_GT(textLines.size(), 10u) << g.Dump();
        lines.push_back(textLines);
    }
    const std::vector<LineRecord>& left = lines[0];
    const std::vector<LineRecord>& justified = lines[1];
    const std::vector<LineRecord>& forced = lines[2];
    // The breaks come out the same (no shrinking took a word back in these lines).
    ASSERT_EQ(justified.size(), left.size());
    ASSERT_EQ(forced.size(), left.size());
    const std::int16_t interval = left[0].intervalWidth;
    EXPECT_EQ(interval, bounds.right - bounds.left);
    for (std::size_t i = 0; i + 1 < justified.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(LineAlignment(justified[i]), lc::kAlignJustify);
        EXPECT_EQ(+justified[i].x, 0);
        EXPECT_EQ(+justified[i].width, interval);
        EXPECT_EQ(+forced[i].width, interval);
        EXPECT_LT(left[i].width, interval);
    }
    const LineRecord lastLeft = left.back();
    const LineRecord lastJustified = justified.back();
    const LineRecord lastForced = forced.back();
    EXPECT_EQ(LineEndKind(lastJustified), kEndParagraph);
    EXPECT_EQ(+lastJustified.width, +lastLeft.width);
    EXPECT_LT(lastJustified.width, interval);
    EXPECT_EQ(+lastForced.width, interval);
    EXPECT_EQ(LineAlignment(lastForced), 4);
}

// ---- Tabs ----------------------------------------------------------------------------------------

// The pieces of the first row of a one-line paragraph `text` with `tabs` (default interval
// `interval`).
std::vector<LineRecord> FirstRow(const std::string& text, const lc::TabSpec& tabs,
                                 std::int16_t interval)
{
    ComposeFixture g;
    EXPECT_EQ(g.Build(1), lc::kNoErr);
    lc::ParaSpec para = ComposeFixture::Para();
    para.tabInterval = interval;
    EXPECT_EQ(g.Append(text, g.Type(120), para, &tabs), lc::kNoErr);
    g.AddBlock(0, {360, 360, 12240, 10000});   // 11,880 wide
    EXPECT_EQ(g.ComposeAll(), lc::kNoErr);
    EXPECT_TRUE(g.CheckInvariants()) << g.Dump();
    const std::vector<Row> rows = RowsOf(g.Lines());
    return rows.empty() ? std::vector<LineRecord>{} : TextPieces(rows[0]);
}

// A right stop ends the text after it at the stop, a centre stop centres it there (an odd
// width leaving the extra unit on the left), and with no stop set a tab goes to the next
// multiple of the default interval past the text before it.
TEST_F(ComposeWholeTest, TabStopsPlaceThePiecesAfterThem)
{
    struct Case {
        const char* text;
        std::uint8_t kind;
    };
    for (const Case& c : {Case{"a\tRight aligned words", kTabRight},
                          Case{"a\tSeveral words here", kTabRight},
                          Case{"a\tCentred piece", kTabCentre},
                          Case{"a\tCentred text of another width", kTabCentre},
                          Case{"a\tmmmm iii", kTabCentre}}) {
        SCOPED_TRACE(c.text);
        const std::vector<LineRecord> pieces =
            FirstRow(c.text, ComposeFixture::Tabs({{10000, c.kind}}), 720);
        ASSERT_EQ(pieces.size(), 2u);
        EXPECT_EQ(LineEndKind(pieces[0]), kEndTab);
        const LineRecord after = pieces[1];
        const std::int32_t w = after.width;
        ASSERT_GT(w, 1000);
        if (c.kind == kTabRight) {
            EXPECT_EQ(after.x + w, 10000) << "width " << w;
        } else {
            EXPECT_EQ(after.x, 10000 - (w + 1) / 2) << "width " << w;
        }
        EXPECT_EQ(after.flagsA >> kLineATabShift, 1);
    }

    // Default stops every 720: texts before the tab of several widths.
    lc::TabSpec none{};
    lc::ClearTabSpec(none);
    int seen1440 = 0;
    for (const char* before : {"ab", "Word", "Words", "Longer", "Longest word", "Two words more"}) {
        SCOPED_TRACE(before);
        const std::vector<LineRecord> pieces = FirstRow(std::string(before) + "\tnext", none, 720);
        ASSERT_EQ(pieces.size(), 2u);
        const std::int32_t end = pieces[0].x + pieces[0].width;
        EXPECT_EQ(+pieces[1].x, (end / 720 + 1) * 720) << "text before ends at " << end;
        if (pieces[1].x == 1440 && end > 720)
            ++seen1440;
    }
    EXPECT_GE(seen1440, 1) << "no text before the tab ended between 720 and 1,440";
}

// ---- Hyphenation ---------------------------------------------------------------------------------

class ComposeHyphenationTest : public ComposeWholeTest {
protected:
    void SetUp() override
    {
        ComposeWholeTest::SetUp();
        if (HasFatalFailure())
            return;
        ResetLingModules();
        ASSERT_EQ(RegisterStoryEditorServices(), lc::kNoErr);
        ASSERT_EQ(RegisterEditServices(), lc::kNoErr);
        const StoryEditorServices* ling = nullptr;
        ASSERT_EQ(GetServices(&ling), lc::kNoErr);
        if ((ling->getLanguageCode(kLingLanguageGerman) & kLingCodeHyphenation) == 0)
            GTEST_SKIP() << "no German hyphenation patterns (scripts/setup installs hyphen-de)";
    }
    void TearDown() override
    {
        ResetLingModules();
        EXPECT_EQ(RegisterServices(NeutralStoryEditor()), lc::kNoErr);
        EXPECT_EQ(RegisterServices(NeutralEdit()), lc::kNoErr);
    }
};

// English text loads the English patterns once, at its first hyphenated word, and never the
// German ones, though German patterns are installed.
TEST_F(ComposeHyphenationTest, EnglishTextLoadsTheEnglishPatternsOnly)
{
    const std::string typed =
        "Internationalization and characterization of representational "
        "responsibilities require extraordinary organizational understanding.\r";
    lc::ParaSpec para = ComposeFixture::Para();
    para.alignment = lc::kAlignJustify;
    para.language = kLingLanguageEnglish;
    para.flags = static_cast<std::uint8_t>(para.flags | 0x08);   // hyphenate
    auto loads = [](const char* language) {
        const lc::PatternLoads l = lc::HyphenationPatternLoads(language);
        return l.fromPatternFile + l.fromCompiledCopy;
    };
    const std::uint32_t german = loads("de_DE");
    const std::uint32_t english = loads("en_US");
    ASSERT_EQ(f.Append(typed, f.Type(120), para), lc::kNoErr);
    f.AddBlock(0, {1440, 1440, 2880, 30000});   // an inch: narrower than the long words
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    const std::string text = f.Text();
    EXPECT_GE(std::count_if(text.begin(), text.end(),
                            [](char c) {
                                return c == kHyphenMark || c == kHyphenMarkKind4 ||
                                       c == kHyphenMarkKind5;
                            }),
              3);
    EXPECT_EQ(loads("en_US"), english + 1);
    EXPECT_EQ(loads("de_DE"), german);
}

// Long German words in a narrow justified column: the patterns' points go into the story as
// marks 22 (the dictionary's kind) and lines end at them; taking the marks out again gives the text as typed.
TEST_F(ComposeHyphenationTest, GermanWordsHyphenateWithTheirMarksInserted)
{
    const std::string typed =
        "Die Donaudampfschifffahrtsgesellschaft verhandelt mit der "
        "Bundesverfassungsgerichtsentscheidung und den Versicherungsunternehmen "
        "\xFC" "ber Geschwindigkeitsbegrenzungen, Haftpflichtversicherungen und "
        "Rechtsschutzversicherungsgesellschaften. Die Wettbewerbsbeschr\xE4nkungen "
        "der Arbeitsgemeinschaft betreffen Kraftfahrzeughaftpflichtversicherungen.\r";
    lc::ParaSpec para = ComposeFixture::Para();
    para.alignment = lc::kAlignJustify;
    para.language = kLingLanguageGerman;
    para.flags = static_cast<std::uint8_t>(para.flags | 0x08);   // hyphenate
    // The default hyphenation setting (byte 4 = 2): lines break at the dictionary's marks.
    ASSERT_EQ(f.Append(typed, f.Type(120), para), lc::kNoErr);
    f.AddBlock(0, {1440, 1440, 4320, 30000});   // 2,880 wide: about twelve letters
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    ASSERT_TRUE(f.CheckInvariants()) << f.Dump();

    const std::string text = f.Text();
    std::string without;
    int marks = 0;
    for (const char c : text) {
        if (c == kHyphenMark || c == kHyphenMarkKind4 || c == kHyphenMarkKind5)
            ++marks;
        else
            without += c;
    }
    EXPECT_EQ(without, typed);
    EXPECT_GE(std::count(text.begin(), text.end(), static_cast<char>(kHyphenMarkKind4)), 3);

    // Some lines end at a mark, with the hyphen flag; every flagged line ends at one.
    std::int32_t position = 0;
    int hyphenated = 0;
    for (const LineRecord& r : f.Lines()) {
        position += r.charCount;
        if ((r.flagsA & kLineAHyphen) == 0)
            continue;
        ++hyphenated;
        ASSERT_GT(position, 0);
        const auto last = static_cast<std::uint8_t>(text[static_cast<std::size_t>(position - 1)]);
        EXPECT_TRUE(last == kHyphenMark || last == kHyphenMarkKind4 || last == kHyphenMarkKind5 ||
                    last == '-')
            << "line ending at " << position << " ends with " << +last;
    }
    EXPECT_GE(hyphenated, 2) << f.Dump();

    // Composing again finds the marks in place and inserts no more.
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    EXPECT_EQ(f.Text(), text);
}

// ---- Korean and Japanese -------------------------------------------------------------------------

// One character of the text: where it starts and its code (lead byte high for double-byte).
struct Char {
    std::size_t at;
    std::uint16_t code;
};

std::vector<Char> CharsOf(const std::string& text, std::int16_t script)
{
    std::vector<Char> out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(text[i]);
        if (lc::IsLeadByteOfScript(script, b) && i + 1 < text.size()) {
            out.push_back({i, static_cast<std::uint16_t>(b << 8 | static_cast<std::uint8_t>(text[i + 1]))});
            ++i;
        } else {
            out.push_back({i, b});
        }
    }
    return out;
}

struct CjkCase {
    const char* face;
    std::uint8_t charSet;
    std::uint32_t codePage;
    std::vector<const char*> sentences;   // UTF-8
};

// Composes sentences drawn in a fixed random order into narrow blocks of several widths and
// checks every line end the filler chose: no line starts with a character the rule set keeps
// off a line start, none ends with an opening bracket. Answers the lines checked.
int CheckCjkBreaks(const CjkCase& c)
{
    ComposeFixture g;
    EXPECT_EQ(g.Build(4), lc::kNoErr);
    const std::int16_t font = g.Fonts().AddFont(c.face, c.charSet);
    EXPECT_GE(font, 0);
    const std::int16_t script = lc::GetFontCodePage(font);
    EXPECT_NE(script, 0) << c.face;

    std::mt19937 rng(5);
    std::string utf8;
    for (int k = 0; k < 260; ++k) {
        utf8 += c.sentences[rng() % c.sentences.size()];
        if (k % 12 == 11)
            utf8 += "\r";
    }
    utf8 += "\r";
    std::string text;
    EXPECT_EQ(lc::Utf8ToCodePage(utf8, c.codePage, &text), lc::kNoErr);
    lc::ParaSpec para = ComposeFixture::Para();
    para.alignment = lc::kAlignJustify;
    EXPECT_EQ(g.Append(text, FontFixture::Spec(font, 100), para), lc::kNoErr);
    // Columns 1,300 to 2,300 twips wide (six to eleven characters of 10 points).
    for (int page = 0; page < 4; ++page)
        for (int col = 0; col < 5; ++col) {
            const auto left = static_cast<std::int16_t>(720 + col * 2400);
            const auto width = static_cast<std::int16_t>(1300 + ((page * 5 + col) * 250) % 1000);
            g.AddBlock(page, {left, 720, static_cast<std::int16_t>(left + width), 15120});
        }
    std::int32_t stop = 0;
    EXPECT_EQ(g.ComposeAll(0, &stop), lc::kNoErr);
    EXPECT_TRUE(g.CheckInvariants()) << g.Dump().substr(0, 4000);

    const std::string stored = g.Text();
    const std::vector<Char> chars = CharsOf(stored, script);
    auto charAt = [&](std::size_t at) {
        const auto it = std::lower_bound(chars.begin(), chars.end(), at,
                                         [](const Char& ch, std::size_t a) { return ch.at < a; });
        return it;
    };
    int checked = 0;
    std::size_t position = 0;
    for (const LineRecord& r : g.Lines()) {
        position += r.charCount;
        if (LineRecordKind(r) != kRecordText || LineEndKind(r) != kEndFull ||
            position >= stored.size())
            continue;
        auto next = charAt(position);
        if (next == chars.end() || next->at != position) {
            ADD_FAILURE() << "a line ends inside a double-byte character at " << position;
            continue;
        }
        auto last = next;
        do {
            --last;
        } while (last != chars.begin() && (last->code == ' ' || last->code == 13));
        const std::int32_t first = ClassifyWithRules(font, next->code, 0);
        const std::int32_t end = ClassifyWithRules(font, last->code, 0);
        ++checked;
        // An opening bracket may always begin a line (its prohibition is the break after it).
        const bool keptOffStart =
            lc::ClassOf(first) != lc::kClassOpening &&
            (lc::ClassOf(first) == lc::kClassSmallKana || IsBreakProhibited(first, 0) != 0);
        EXPECT_FALSE(keptOffStart)
            << std::hex << "line starts with 0x" << next->code << " at " << std::dec << position;
        EXPECT_NE(lc::ClassOf(end), lc::kClassOpening)
            << std::hex << "line ends with 0x" << last->code << " at " << std::dec << position;
    }
    EXPECT_EQ(stop, -1) << "the text did not fit the blocks";
    return checked;
}

TEST_F(ComposeWholeTest, KoreanLinesKeepTheDoubleByteBreakRules)
{
    const CjkCase korean{
        "NanumGothic",
        129,
        949,
        {"\xEC\x98\xA4\xEB\x8A\x98\xEC\x9D\x80 \xEB\x82\xA0\xEC\x94\xA8\xEA\xB0\x80 "
         "\xEC\xA2\x8B\xEC\x8A\xB5\xEB\x8B\x88\xEB\x8B\xA4. ",                          // 오늘은 날씨가 좋습니다.
         "\xE2\x80\x9C\xEC\x95\x88\xEB\x85\x95\xED\x95\x98\xEC\x84\xB8\xEC\x9A\x94"
         "\xE2\x80\x9D\xEB\x9D\xBC\xEA\xB3\xA0 \xEB\xA7\x90\xED\x96\x88\xEB\x8B\xA4. ",  // “안녕하세요”라고 말했다.
         "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4(\xE9\x9F\x93\xE5\x9C\x8B\xE8\xAA\x9E)"
         "\xEB\x8A\x94 \xEC\x95\x84\xEB\xA6\x84\xEB\x8B\xB5\xEB\x8B\xA4, "
         "\xEA\xB7\xB8\xEB\xA0\x87\xEC\xA7\x80\xEC\x9A\x94? ",                        // 한국어(韓國語)는 아름답다, 그렇지요?
         "\xE3\x80\x8C\xEC\xB1\x85\xE3\x80\x8D\xEA\xB3\xBC \xE3\x80\x8E\xEC\x8B\xA0"
         "\xEB\xAC\xB8\xE3\x80\x8F\xEC\x9D\x84 \xEC\x9D\xBD\xEC\x97\x88\xEB\x8B\xA4. ",  // 「책」과 『신문』을 읽었다.
         "\xEB\xAC\xB8\xEC\x9E\x90\xEC\x97\xB4\xEC\x9D\x84\xEC\xA1\xB0\xED\x95\xA9"
         "\xED\x95\x98\xEB\x8A\x94\xEB\xB0\xA9\xEB\xB2\x95\xEC\x9D\x80\xEB\x8B\xA4"
         "\xEC\x96\x91\xED\x95\x98\xEB\x8B\xA4! "}};                                    // 문자열을조합하는방법은다양하다!
    EXPECT_GE(CheckCjkBreaks(korean), 300);
}

TEST_F(ComposeWholeTest, JapaneseLinesKeepTheDoubleByteBreakRules)
{
    const CjkCase japanese{
        "Noto Sans CJK JP",
        128,
        932,
        {"\xE4\xBB\x8A\xE6\x97\xA5\xE3\x81\xAF\xE3\x81\x84\xE3\x81\x84\xE5\xA4\xA9"
         "\xE6\xB0\x97\xE3\x81\xA7\xE3\x81\x99\xE3\x81\xAD\xE3\x80\x82",             // 今日はいい天気ですね。
         "\xE3\x80\x8C\xE3\x81\xA1\xE3\x82\x87\xE3\x81\xA3\xE3\x81\xA8\xE5\xBE\x85"
         "\xE3\x81\xA3\xE3\x81\xA6\xE3\x80\x8D\xE3\x81\xA8\xE5\xBD\xBC\xE3\x81\xAF"
         "\xE8\xA8\x80\xE3\x81\xA3\xE3\x81\x9F\xE3\x80\x82",                         // 「ちょっと待って」と彼は言った。
         "\xE6\x9D\xB1\xE4\xBA\xAC\xEF\xBC\x88\xE3\x81\xA8\xE3\x81\x86\xE3\x81\x8D"
         "\xE3\x82\x87\xE3\x81\x86\xEF\xBC\x89\xE3\x81\xAF\xE5\xA4\xA7\xE3\x81\x8D"
         "\xE3\x81\xAA\xE9\x83\xBD\xE5\xB8\x82\xE3\x81\xA7\xE3\x81\x99\xE3\x80\x81"
         "\xE3\x81\x9D\xE3\x81\x86\xE3\x81\xA7\xE3\x81\x97\xE3\x82\x87\xE3\x81\x86"
         "\xEF\xBC\x9F",                                                             // 東京（とうきょう）は大きな都市です、そうでしょう？
         "\xE3\x82\xB3\xE3\x83\xB3\xE3\x83\x94\xE3\x83\xA5\xE3\x83\xBC\xE3\x82\xBF"
         "\xE3\x81\xA7\xE3\x80\x8E\xE6\x96\x87\xE6\x9B\xB8\xE3\x80\x8F\xE3\x82\x92"
         "\xE4\xBD\x9C\xE3\x81\xA3\xE3\x81\x9F\xEF\xBC\x81",                         // コンピュータで『文書』を作った！
         "\xE3\x82\xA6\xE3\x82\xA3\xE3\x83\xB3\xE3\x83\x89\xE3\x82\xA6\xE3\x81\xAE"
         "\xE3\x82\xB7\xE3\x83\xA3\xE3\x83\x83\xE3\x82\xBF\xE3\x83\xBC\xE3\x82\x92"
         "\xE9\x96\x89\xE3\x82\x81\xE3\x82\x8B\xE3\x80\x82"}};                       // ウィンドウのシャッターを閉める。
    EXPECT_GE(CheckCjkBreaks(japanese), 300);
}

}  // namespace
