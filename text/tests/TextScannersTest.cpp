/*
 * Runs the word and paragraph scanners over a five-paragraph story that mixes fonts, single-byte
 * and double-byte text, a tab, a hyphen and an empty paragraph. The fixture replaces the base
 * story with one holding this text, and the tests set fonts and paragraph specs on its storage
 * before they build a scanner. A scanner is constructed from a position that the test releases at
 * once, and then asked for tokens, indents, spacing, paragraph starts or a style name. Expected
 * values come from fixed tables or from a plain search of the same text, so the offsets depend on
 * the lengths of the paragraph strings.
 */
#include "text/TextScanners.h"

#include "foundation/DoubleByte.h"
#include "platform/base/ByteOrder.h"
#include "store/NeutralServices.h"
#include "store/PubContext.h"
#include "store/StyleRecord.h"
#include "store/services/ServiceRegistry.h"
#include "text/AttrRuns.h"
#include "text/StoryObject.h"
#include "text/StoryTextBuffer.h"
#include "text/TextSpecs.h"
#include "text/tests/CharClassFixture.h"
#include "text/tests/OpenStoryFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Paragraph 1 in font 0; paragraph 2 Korean (font 2): 가나 (Hangul) then full-width AB; in
// paragraph 3 "left" is in font 0 and "right half-set" in font 1; paragraph 4 is empty.
const std::string kP1 = "One two, three\tfour.\r";
// Twelve bytes: four characters of two bytes, a space, "ab" and the mark. The space also ends the
// last hex escape, which would otherwise take in the a and b.
const std::string kP2 = "\xB0\xA1\xB3\xAA\xA3\xC1\xA3\xC2 ab\r";
const std::string kP3 = "leftright half-set\r";
const std::string kP4 = "\r";
// Joined from the strings above, which must come first because globals in one source file are
// initialised in order. The paragraphs start at 0, 21, 33, 52 and 53, and the text ends at 57.
const std::string kText = kP1 + kP2 + kP3 + kP4 + "last";

class TextScannersTest : public OpenStoryTest {
protected:
    void SetUp() override
    {
        // The character classes and fonts are registered after the quiet services and before
        // MakeStory builds the story that the tests scan.
        BuildStory(Backing::Memory, "text_scanners_");   // registers the quiet services first
        RegisterQuietLayout();
        RegisterCharClasses();
        UseKoreanTestFonts();
        MakeStory();
    }

    // A new story of the fixture's publication context holding the text.
    void MakeStory()
    {
        // Drops the story the fixture holds and puts the new one in its place, so positions and
        // pointers into the old story must not be used after this call.
        delete m_story;
        m_story = new Story(new StoryRef(m_ctx, -1));
        ASSERT_TRUE(lc::toolbox::IsObjectConstructed(m_story));
        ASSERT_EQ(InsertIntoStory(m_story, 0, kText.data(),
                                  static_cast<std::uint32_t>(kText.size()), 0),
                  lc::kNoErr);
        const auto p2 = static_cast<std::int32_t>(kP1.size());
        const auto p3 = static_cast<std::int32_t>(p2 + kP2.size());
        // The whole text gets font 0 first, and the two narrower calls then override parts of it.
        // The last range starts at p3 + 4 to leave "left" in font 0, which puts a font change
        // inside "leftright".
        SetFont(0, static_cast<std::int32_t>(kText.size()), 0);
        SetFont(p2, p3, 2);
        SetFont(p3 + 4, p3 + static_cast<std::int32_t>(kP3.size()), 1);
        lc::ParaSpec para{};
        lc::ParaSpec mask{};
        para.styleKey = lc::kStyleKeyNone;
        // Setting all bits of a mask field selects that field; the fields left at zero keep their
        // values in the story.
        mask.styleKey = -1;
        Para(0, static_cast<std::int32_t>(kText.size()), para, mask);
    }

    void SetFont(std::int32_t start, std::int32_t end, std::int16_t font)
    {
        lc::TypeSpec type{};
        lc::TypeSpec mask{};
        type.font = font;
        mask.font = -1;
        ASSERT_EQ(SetRangeTypeSpec(m_story->Storage(), start, end, type, mask), lc::kNoErr);
        // The spec is written to the storage and not through the text buffer, so the buffer's
        // cached block is dropped before the next read.
        m_story->TextBuffer()->DropBlockCache();
    }
    void Para(std::int32_t start, std::int32_t end, const lc::ParaSpec& spec,
              const lc::ParaSpec& mask)
    {
        ASSERT_EQ(SetRangeParaSpec(m_story->Storage(), start, end, spec, mask, nullptr),
                  lc::kNoErr);
        m_story->TextBuffer()->DropBlockCache();
    }
    TextPos At(std::uint32_t offset)
    {
        // The caller releases the returned position.
        TextPos pos;
        InitTextPos(&pos, m_story, 0);
        SetTextPosOffset(&pos, offset);
        return pos;
    }

};

TEST_F(TextScannersTest, TheWordScannerWalksAMixedStory)
{
    struct Word {
        std::string leading, word, trailing;
        std::uint16_t flags;
        bool operator==(const Word&) const = default;
    };
    std::vector<Word> words;
    TextPos pos = At(0);
    WordScanner scanner(&pos);
    ReleaseTextPos(&pos);
    // The limit of 30 ends the loop if NextWord stops advancing; normally a token with no
    // characters ends it.
    while (words.size() < 30 && scanner.ErrorState() == lc::kNoErr &&
           scanner.LeadingCount() + scanner.WordCount() + scanner.TrailingCount() > 0) {
        // Position() is where the leading part begins, so the word starts LeadingCount() further
        // on and the trailing part follows the word.
        const std::uint32_t at = TextPosOffset(scanner.Position());
        const char* text = scanner.WordText();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text, scanner.WordCount()),
                  kText.substr(at + scanner.LeadingCount(), scanner.WordCount()));
        words.push_back({kText.substr(at, scanner.LeadingCount()),
                         std::string(text, scanner.WordCount()),
                         kText.substr(at + scanner.LeadingCount() + scanner.WordCount(),
                                      scanner.TrailingCount()),
                         scanner.Flags()});
        scanner.NextWord();
    }
    // Put end to end, the tokens give back the whole text. The last one carries kWordEndsPara
    // without kWordEndsBreak, because the story ends there with no mark, and the empty paragraph
    // is a token whose word has no characters.
    const std::vector<Word> want = {
        // Punctuation stays with its word; a tab or a forced line end closes the token.
        {"", "One", " ", kWordAfterParaStart},
        {"", "two,", " ", 0},
        {"", "three", "\t", kWordEndsTab},
        {"", "four.", "\r", kWordEndsBreak | kWordEndsPara},
        // Double-byte characters of one kind form a word; a single-byte one ends it.
        {"", "\xB0\xA1\xB3\xAA", "", kWordAfterParaStart},
        {"", "\xA3\xC1\xA3\xC2", " ", 0},
        {"", "ab", "\r", kWordEndsBreak | kWordEndsPara},
        // A change of font ends a word; so does a hyphen, which a break may follow.
        {"", "left", "", kWordAfterParaStart},
        {"", "right", " ", 0},
        {"", "half-", "", 0},
        {"", "set", "\r", kWordEndsBreak | kWordEndsPara},
        {"", "", "\r", kWordAfterParaStart | kWordEndsBreak | kWordEndsPara},
        {"", "last", "", kWordAfterParaStart | kWordEndsPara},
    };
    // A wrong count does not stop the test, and the loop runs to the shorter list, so the first
    // token that differs is still shown.
    EXPECT_EQ(words.size(), want.size());
    for (std::size_t i = 0; i < std::min(words.size(), want.size()); ++i) {
        EXPECT_EQ(words[i].leading, want[i].leading) << i;
        EXPECT_EQ(words[i].word, want[i].word) << i;
        EXPECT_EQ(words[i].trailing, want[i].trailing) << i;
        EXPECT_EQ(words[i].flags, want[i].flags) << i;
    }
}

TEST_F(TextScannersTest, ParagraphIndentsAndSpacing)
{
    struct Case {
        std::int16_t left, first, right;
        std::int16_t wantLeft, wantFirst, wantRight;
    };
    // The first-line result is measured from the same edge as the left one: 360 and 100 give 460.
    // If the sum falls below zero, it becomes 0 and the left indent grows to the size of the
    // hanging part, so 360 and -720 give 720 and 0. Negative left and right indents come back as
    // 0.
    for (const Case& c : std::vector<Case>{{360, -720, 0, 720, 0, 0},
                                           {360, 100, 50, 360, 460, 50},
                                           {360, -360, 0, 360, 0, 0},
                                           {-50, 0, -10, 0, 0, 0}}) {
        lc::ParaSpec para{};
        lc::ParaSpec mask{};
        para.leftIndent = c.left;
        para.firstIndent = c.first;
        para.rightIndent = c.right;
        mask.leftIndent = mask.firstIndent = mask.rightIndent = -1;
        Para(0, static_cast<std::int32_t>(kP1.size()), para, mask);
        TextPos pos = At(3);
        ParaScanner scanner(&pos);
        ReleaseTextPos(&pos);
        // Starts at 1 so that an expected 0 shows the scanner wrote the value.
        std::int16_t left = 1, first = 1, right = 1;
        EXPECT_EQ(scanner.ParaIndentsAt(&left, &first, &right), lc::kNoErr);
        EXPECT_EQ(left, c.wantLeft) << c.left << " " << c.first;
        EXPECT_EQ(first, c.wantFirst) << c.left << " " << c.first;
        EXPECT_EQ(right, c.wantRight) << c.left << " " << c.first;
    }

    struct Space {
        std::int16_t before, after;
        bool clamp;
        std::int16_t wantBefore, wantAfter;
    };
    // With clamp set, 10 is raised to 80 and 1000 cut to 720, while 200 and 720 pass unchanged;
    // without it the stored values come back as they are.
    for (const Space& c : std::vector<Space>{{10, 1000, true, 80, 720},
                                             {10, 1000, false, 10, 1000},
                                             {200, 720, true, 200, 720}}) {
        lc::ParaSpec para{};
        lc::ParaSpec mask{};
        para.spaceBefore = c.before;
        para.spaceAfter = c.after;
        mask.spaceBefore = mask.spaceAfter = -1;
        Para(0, 1, para, mask);
        TextPos pos = At(0);
        ParaScanner scanner(&pos);
        ReleaseTextPos(&pos);
        std::int16_t before = 0, after = 0;
        EXPECT_EQ(scanner.ParaSpaceAt(&before, &after, c.clamp), lc::kNoErr);
        EXPECT_EQ(before, c.wantBefore);
        EXPECT_EQ(after, c.wantAfter);
    }
}

TEST_F(TextScannersTest, ParagraphStartsWithAndWithoutALineTable)
{
    // Line starts every 5 characters from 10 on, and at each paragraph start after that.
    PositionList lines(m_story, 1, 0);
    // Starting at 10 leaves the beginning of the first paragraph out of the table, so for offsets
    // below 10 the scanner has no line start at or before the position to go by.
    for (std::uint32_t at = 10; at < kText.size(); ++at)
        if (at % 5 == 0 || kText[at - 1] == '\r') {
            TextPos pos = At(at);
            ASSERT_GE(lines.InsertPosition(&pos), 0);
            ReleaseTextPos(&pos);
        }
    // Finds both answers by a plain search, for each offset up to and including the end of the
    // text. From 22 they are 21 and 33; from 20, which is the mark itself, 0 and 21.
    for (std::uint32_t at = 0; at <= kText.size(); ++at) {
        std::uint32_t before = at;
        while (before > 0 && kText[before - 1] != '\r')
            --before;
        std::uint32_t after = at;
        while (after < kText.size() && kText[after] != '\r')
            ++after;
        // Steps over the mark to the next paragraph; the last paragraph has none, so its answer is
        // the end of the text.
        if (after < kText.size())
            ++after;
        // The line table may only change how the scanner searches, not what it finds. The cast
        // gives both entries the same pointer type, which the braced list needs.
        for (PositionList* table : {static_cast<PositionList*>(nullptr), &lines}) {
            TextPos pos = At(at);
            ParaScanner scanner(&pos);
            ReleaseTextPos(&pos);
            // Left unset here: the four calls below set them up, and the loop at the end releases
            // them.
            TextPos start, next, atStart, atEnd;
            scanner.ParaStartBefore(table, &start);
            scanner.ParaStartAfter(table, &next);
            // The last argument picks the side: 1 gives the start of the paragraph holding the
            // position, 0 the start of the next one.
            InitTextPosAtPara(&atStart, &scanner, table, 1);
            InitTextPosAtPara(&atEnd, &scanner, table, 0);
            EXPECT_EQ(TextPosOffset(&start), before) << at << (table ? " with lines" : "");
            EXPECT_EQ(TextPosOffset(&next), after) << at << (table ? " with lines" : "");
            EXPECT_EQ(TextPosOffset(&atStart), before) << at;
            EXPECT_EQ(TextPosOffset(&atEnd), after) << at;
            for (TextPos* p : {&start, &next, &atStart, &atEnd})
                ReleaseTextPos(p);
        }
    }

    // The previous paragraph: one character back, then its start.
    struct Prev {
        std::uint32_t from;
        bool ok;
        std::uint32_t want;
    };
    const auto p2 = static_cast<std::uint32_t>(kP1.size());
    // From 21 one step back lands on the mark at 20, so the answer is 0. From 23 it crosses one
    // double-byte character to 21, which is in the same paragraph, so the answer is that
    // paragraph's own start. At 0 there is nothing before, and the call returns false.
    for (const Prev& c : std::vector<Prev>{{0, false, 0}, {3, true, 0}, {p2, true, 0},
                                           {p2 + 2, true, p2}}) {
        TextPos pos = At(c.from);
        ParaScanner scanner(&pos);
        ReleaseTextPos(&pos);
        TextPos out;
        EXPECT_EQ(scanner.PrevParagraph(&out), c.ok) << c.from;
        EXPECT_EQ(TextPosOffset(&out), c.want) << c.from;
        // Released after a false result too, since the position is set to 0 even then.
        ReleaseTextPos(&out);
    }
}

TEST_F(TextScannersTest, TheStyleNameOfAParagraph)
{
    // The publication gets a style list; the story is made again to see it.
    ASSERT_EQ(FSNewList(m_ctx.store, kStyleRecordType, &m_ctx.styleListId), lc::kNoErr);
    MakeStory();
    HSTORELIST styles = 0;
    ASSERT_EQ(FSOpenList(m_ctx.store, m_ctx.styleListId, 1, &styles), lc::kNoErr);
    std::uint8_t* record = nullptr;
    ASSERT_EQ(FSInsertElements(styles, -2, 1, 1, &record), lc::kNoErr);
    std::strncpy(reinterpret_cast<char*>(record + kStyleNameAt), "Caption", kStyleNameSize - 1);
    // The block is marked as modified after the name is written and while the element is still
    // held.
    lc::IgnoreCode(FSMarkModified(FSGetListCurrentBlock(styles)), "test");
    // The test does not choose the key but reads it from the inserted record, before the element
    // is released and the pointer with it.
    const auto key = static_cast<std::int32_t>(lc::LoadLE32(record + kStyleKeyAt));
    lc::IgnoreCode(FSReleaseElement(styles), "test");
    ASSERT_EQ(FSCloseList(styles), lc::kNoErr);

    const auto p2 = static_cast<std::int32_t>(kP1.size());
    const auto p3 = static_cast<std::int32_t>(p2 + kP2.size());
    lc::ParaSpec para{};
    lc::ParaSpec mask{};
    mask.styleKey = -1;
    para.styleKey = key;
    Para(p2, p3, para, mask);
    para.styleKey = 0x7FFF0000;   // no such record
    Para(p3, p3 + static_cast<std::int32_t>(kP3.size()), para, mask);

    struct Case {
        std::uint32_t at;
        lc::ErrCode err;
        const char* name;
    };
    // The first paragraph still has kStyleKeyNone from MakeStory, which gives an empty name and no
    // error. A key without a record also gives an empty name, but with kErrParaNoStyle.
    for (const Case& c : std::vector<Case>{{0, lc::kNoErr, ""},
                                           {static_cast<std::uint32_t>(p2) + 3, lc::kNoErr,
                                            "Caption"},
                                           {static_cast<std::uint32_t>(p3) + 1, kErrParaNoStyle,
                                            ""}}) {
        TextPos pos = At(c.at);
        ParaScanner scanner(&pos);
        ReleaseTextPos(&pos);
        // Filled with "x" so that an empty result shows the scanner cleared the buffer, on the
        // error path as well.
        char name[kStyleNameSize] = "x";
        EXPECT_EQ(scanner.ParaStyleNameAt(name), c.err) << c.at;
        EXPECT_STREQ(name, c.name) << c.at;
    }
}

}  // namespace
