#include "text/Paragraphs.h"

#include "text/RunLists.h"
#include "text/Story.h"

#include "foundation/DoubleByte.h"
#include "platform/base/ByteOrder.h"
#include "platform/store/Store.h"
#include "store/NeutralServices.h"
#include "store/PubContext.h"
#include "store/services/ComposeServices.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Fonts of the tests: font n has the character set kCharsets[n].
constexpr std::uint8_t kCharsets[] = {0, 0, 129, 128, 136, 134};
constexpr std::uint16_t kLatinFont = 1;
constexpr std::uint16_t kKoreanFont = 2;

bool TestCharset(std::int16_t font, std::uint8_t* charset)
{
    if (font < 0 || font >= static_cast<std::int16_t>(sizeof kCharsets))
        return false;
    *charset = kCharsets[font];
    return true;
}

// The classes of the tests: ASCII letters and digits belong to words, space and punctuation
// end them.
std::uint16_t TestClasses(std::uint8_t c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return 0x0100;
    if (c == ' ' || c == ',' || c == '.' || c == 13)
        return kClassEndsWord;
    return 0;
}

// UTF-8 text in a double-byte code page, and where iconv says its characters start.
struct Encoded {
    std::string bytes;
    std::vector<bool> starts;   // one per byte
};

Encoded Encode(const char* codePage, const std::string& utf8)
{
    Encoded out;
    iconv_t to = iconv_open(codePage, "UTF-8");
    if (to == reinterpret_cast<iconv_t>(-1))
        return out;
    // One character at a time, so that every character's first byte is known.
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t len = 1;
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead >= 0xF0) len = 4;
        else if (lead >= 0xE0) len = 3;
        else if (lead >= 0xC0) len = 2;
        std::string one = utf8.substr(i, len);
        char buffer[8];
        char* src = one.data();
        std::size_t srcLeft = one.size();
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        if (iconv(to, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1)) {
            iconv_close(to);
            return Encoded{};
        }
        const std::size_t n = sizeof buffer - dstLeft;
        for (std::size_t k = 0; k < n; ++k)
            out.starts.push_back(k == 0);
        out.bytes.append(buffer, n);
        i += len;
    }
    iconv_close(to);
    return out;
}

class ParagraphsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        GetPubContext(&m_ctx);
        ComposeServices compose = NeutralCompose();
        compose.charClassFlags = &TestClasses;
        ASSERT_EQ(RegisterServices(compose), lc::kNoErr);
        lc::SetFontCharsetLookup(&TestCharset);
        ResetDbcsCache();
        ASSERT_EQ(CreateStory(&m_ctx, &m_story), lc::kNoErr);
    }
    void TearDown() override
    {
        ResetDbcsCache();
        lc::SetFontCharsetLookup(nullptr);
        EXPECT_EQ(CloseStoryStorage(m_story), lc::kNoErr);
    }

    // Inserts text at `at` in font `font`, every run list growing with it.
    void Insert(std::int32_t at, const std::string& text, std::uint16_t font,
                StoryStorage* story = nullptr)
    {
        story = story ? story : m_story;
        const auto count = static_cast<std::uint32_t>(text.size());
        ASSERT_EQ(FSInsertBytes(story->lists[kSlotChars], at, count, 0, text.data()),
                  lc::kNoErr);
        std::vector<std::uint8_t> type(kStorySlotSizes[kSlotTypeSpecs], 0);
        lc::StoreLE16(type.data() + 2, font);
        ASSERT_EQ(ExtendRunForInsert(story->lists[kSlotTypeSpecs],
                                     CacheOfSlot(story, kSlotTypeSpecs), at, type.data(), count),
                  lc::kNoErr);
        for (int slot : {kSlotParaSpecs, kSlotTabSpecs, kSlotCharFeatures})
            ASSERT_EQ(ExtendRunForInsert(story->lists[slot], CacheOfSlot(story, slot), at,
                                         nullptr, count),
                      lc::kNoErr);
        ASSERT_EQ(InsertRangeAttrRun(story, at, nullptr, count), lc::kNoErr);
    }
    void Append(const std::string& text, std::uint16_t font)
    {
        Insert(static_cast<std::int32_t>(StoryCharCount(m_story)), text, font);
    }

    PubFixture m_pub;
    PUBCONTEXT m_ctx{};
    StoryStorage* m_story = nullptr;
};

TEST_F(ParagraphsTest, ParagraphStartsAndBoundaries)
{
    // "ab\r" "\r" "cd\r" "ef": paragraphs start at 0, 3, 4 and 7.
    Append("ab\r\rcd\ref", kLatinFont);
    struct Case {
        std::int32_t position;
        std::int16_t starts;
        std::int32_t next, previous;
    };
    const Case cases[] = {
        {0, 1, 3, 0},   {1, 0, 3, 0},  {2, 0, 3, 0},
        {3, 1, 4, 0},   // just after a mark: backward gives the paragraph the mark ends
        {4, 1, 7, 3},   {5, 0, 7, 4},  {7, 1, 9, 4},
        {8, 0, 9, 7},   {9, 1, 9, 7},   // the end of the text
        {12, 1, 9, 7},  // past the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        std::int16_t starts = -1;
        ASSERT_EQ(IsParagraphStart(m_story, c.position, &starts), lc::kNoErr);
        EXPECT_EQ(starts, c.starts);
        std::int32_t next = -1, previous = -1;
        ASSERT_EQ(FindParaBoundary(m_story, c.position, 1, &next), lc::kNoErr);
        ASSERT_EQ(FindParaBoundary(m_story, c.position, 0, &previous), lc::kNoErr);
        EXPECT_EQ(next, c.next);
        EXPECT_EQ(previous, c.previous);
    }
    std::int16_t flag = 0;
    EXPECT_EQ(IsParagraphStart(nullptr, 0, &flag), lc::kErrRefused);
}

// A range grows to the paragraphs it touches: an end that starts a paragraph stays unless the
// range is empty; an insertion point at the text end belongs to the paragraph before it unless
// a mark closed that one; a range outside the text is first brought inside.
TEST_F(ParagraphsTest, ExpandToParagraphsTakesTheParagraphsARangeTouches)
{
    // "ab\r" "\r" "cd\r" "ef": paragraphs [0, 3), [3, 4), [4, 7), [7, 9).
    Append("ab\r\rcd\ref", kLatinFont);
    struct Case {
        std::int32_t start, length;
        std::int32_t wantStart, wantLength;
    } const cases[] = {
        {1, 0, 0, 3},   {0, 0, 0, 3},   {5, 1, 4, 3},   {1, 4, 0, 7},
        {4, 3, 4, 3},   // ends where the next paragraph starts
        {3, 0, 3, 1},   {9, 0, 7, 2},   {8, 1, 7, 2},
        {-4, 2, 0, 3},  {20, 5, 7, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << "+" << c.length);
        std::int32_t start = c.start, length = c.length;
        ASSERT_EQ(ExpandToParagraphs(m_story, &start, &length), lc::kNoErr);
        EXPECT_EQ(start, c.wantStart);
        EXPECT_EQ(length, c.wantLength);
    }
    Append("\r", kLatinFont);
    std::int32_t start = 10, length = 0;
    ASSERT_EQ(ExpandToParagraphs(m_story, &start, &length), lc::kNoErr);
    EXPECT_EQ(start, 10);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(ExpandToParagraphs(nullptr, &start, &length), lc::kErrRefused);
}

TEST_F(ParagraphsTest, BoundariesOfALongParagraphAreFoundAcrossReadChunks)
{
    const std::string para(700, 'x');
    Append(para + "\r" + para, kLatinFont);
    std::int32_t out = 0;
    ASSERT_EQ(FindParaBoundary(m_story, 5, 1, &out), lc::kNoErr);
    EXPECT_EQ(out, 701);
    ASSERT_EQ(FindParaBoundary(m_story, 1400, 0, &out), lc::kNoErr);
    EXPECT_EQ(out, 701);
    ASSERT_EQ(FindParaBoundary(m_story, 700, 0, &out), lc::kNoErr);
    EXPECT_EQ(out, 0);
}

TEST_F(ParagraphsTest, ParagraphFormatsComeFromTheParagraphThePositionIsIn)
{
    Append("ab\rcd", kLatinFont);
    // The second paragraph's ParaSpec runs get alignment 2: split at 3 and set the later run.
    const HSTORELIST paras = m_story->lists[kSlotParaSpecs];
    ASSERT_EQ(SplitRunAtPos(paras, CacheOfSlot(m_story, kSlotParaSpecs), 3), lc::kNoErr);
    std::uint8_t* run = FSLockElement(paras, 1, 0);
    ASSERT_NE(run, nullptr);
    run[offsetof(lc::ParaSpec, alignment)] = 2;
    ASSERT_EQ(FSReleaseElement(paras), lc::kNoErr);
    struct Case {
        std::int32_t position;
        std::uint8_t alignment;
    };
    // At 3 the position starts the second paragraph; at 2 it is the first's character before.
    for (const Case& c : {Case{0, 0}, Case{2, 0}, Case{3, 2}, Case{4, 2}, Case{5, 2}}) {
        SCOPED_TRACE(c.position);
        lc::ParaSpec para{};
        lc::TabSpec tab{};
        ASSERT_EQ(GetParaSpecsAt(m_story, c.position, &para, &tab), lc::kNoErr);
        EXPECT_EQ(para.alignment, c.alignment);
    }
    EXPECT_EQ(FSGetListFlags(paras) & kListLocked, 0);
}

TEST_F(ParagraphsTest, WordBoundariesInLatinText)
{
    // "ab cd\x12" "ef,g"
    Append("ab cd\x12" "ef,g", kLatinFont);
    struct Case {
        std::int32_t position;
        std::int16_t boundary;
        const char* what;
    };
    const Case cases[] = {
        {0, 1, "the start"},
        {1, 0, "between two letters"},
        {3, 1, "after a space"},
        {6, 0, "after the marker character"},
        {9, 1, "after a comma"},
        {10, 0, "at the end after a letter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::int16_t boundary = -1;
        ASSERT_EQ(IsWordBoundary(m_story, c.position, &boundary), lc::kNoErr);
        EXPECT_EQ(boundary, c.boundary);
    }
}

TEST_F(ParagraphsTest, WordBoundariesInDoubleByteText)
{
    struct Case {
        std::uint16_t font;
        const char* codePage;
    };
    // Korean, Japanese, Traditional and Simplified Chinese.
    for (const Case& c : {Case{2, "CP949"}, Case{3, "CP932"}, Case{4, "CP950"},
                          Case{5, "CP936"}}) {
        SCOPED_TRACE(c.codePage);
        const Encoded ideographs = Encode(c.codePage, "\xE4\xB8\x80\xE4\xBA\x8C");   // two CJK
        ASSERT_EQ(ideographs.bytes.size(), 4u);
        StoryStorage* story = nullptr;
        ASSERT_EQ(CreateStory(&m_ctx, &story), lc::kNoErr);
        Insert(0, ideographs.bytes, c.font, story);
        Insert(4, "ab", kLatinFont, story);
        struct Expect {
            std::int32_t position;
            std::int16_t boundary;
        };
        // Inside a character 0; after one 1, even before a letter; between the letters 0.
        for (const Expect& e : {Expect{1, 0}, Expect{2, 1}, Expect{3, 0}, Expect{4, 1},
                                Expect{5, 0}}) {
            SCOPED_TRACE(e.position);
            std::int16_t boundary = -1;
            ASSERT_EQ(IsWordBoundary(story, e.position, &boundary), lc::kNoErr);
            EXPECT_EQ(boundary, e.boundary);
        }
        ASSERT_EQ(CloseStoryStorage(story), lc::kNoErr);
    }
}

// Byte kinds of every position, asked in forward, backward and random order, against the
// character starts iconv gives.
void ExpectKindsAgree(StoryStorage* story, const Encoded& text, std::uint32_t seed)
{
    const auto n = static_cast<std::int32_t>(text.bytes.size());
    std::vector<std::int32_t> order;
    for (std::int32_t p = 0; p < n; ++p)
        order.push_back(p);
    for (std::int32_t p = n - 1; p >= 0; --p)
        order.push_back(p);
    std::vector<std::int32_t> shuffled(order.begin(), order.begin() + n);
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(seed));
    order.insert(order.end(), shuffled.begin(), shuffled.end());
    for (const std::int32_t p : order) {
        const bool start = text.starts[static_cast<std::size_t>(p)];
        const bool lead =
            start && p + 1 < n && !text.starts[static_cast<std::size_t>(p + 1)];
        const std::int16_t expected = !start ? lc::kByteTrail : lead ? lc::kByteLead
                                                                     : lc::kByteSingle;
        ASSERT_EQ(GetDbcsByteKind(story, p), expected) << "position " << p;
    }
}

TEST_F(ParagraphsTest, ByteKindsAgreeWithIconvInEveryDoubleByteScript)
{
    // Mixed ASCII and double-byte characters, long enough for the windows without line runs
    // to slide (50 before and 30 after the position).
    std::string utf8;
    for (int i = 0; i < 40; ++i)
        utf8 += i % 3 == 0 ? "a\xE4\xB8\x80" : "\xE4\xBA\x8C" "7";
    struct Case {
        std::uint16_t font;
        std::int16_t script;
        const char* codePage;
    };
    for (const Case& c : {Case{2, 3, "CP949"}, Case{3, 1, "CP932"}, Case{4, 2, "CP950"},
                          Case{5, 25, "CP936"}}) {
        SCOPED_TRACE(c.codePage);
        const Encoded text = Encode(c.codePage, utf8);
        ASSERT_FALSE(text.bytes.empty());
        StoryStorage* story = nullptr;
        ASSERT_EQ(CreateStory(&m_ctx, &story), lc::kNoErr);
        Insert(0, text.bytes, c.font, story);
        ExpectKindsAgree(story, text, c.font);
        EXPECT_EQ(GetDbcsCacheFont(), static_cast<std::int16_t>(c.font));
        EXPECT_EQ(GetDbcsCacheCodePage(), c.script);
        ASSERT_EQ(CloseStoryStorage(story), lc::kNoErr);
    }
}

TEST_F(ParagraphsTest, ByteKindsFollowLineRunsWhenTheStoryHasThem)
{
    std::string utf8;
    for (int i = 0; i < 60; ++i)
        utf8 += i % 4 == 0 ? "b" : "\xED\x95\x9C";   // Hangul syllables and a Latin letter
    const Encoded text = Encode("CP949", utf8);
    Append(text.bytes, kKoreanFont);
    // Lines of 7 characters each: the windows start where the lines do.
    const HSTORELIST lines = m_story->lists[kSlotLineRuns];
    ASSERT_NE(lines, 0u);
    std::int32_t left = static_cast<std::int32_t>(text.bytes.size());
    for (std::int32_t at = 0; left > 0; at += 7) {
        std::uint8_t run[16] = {};
        lc::StoreLE16(run, static_cast<std::uint16_t>(std::min(left, 7)));
        ASSERT_EQ(FSInsertBytes(lines, -2, 1, 0, run), lc::kNoErr);
        left -= 7;
    }
    ExpectKindsAgree(m_story, text, 7);
}

TEST_F(ParagraphsTest, ASingleByteFontAnswersSingleForEveryByte)
{
    // Bytes that would be lead bytes in CP949, set in a Latin font.
    Append("\xC7\xD1\xB1\xB9 \xBE\xEE", kLatinFont);
    for (std::int32_t p = 0; p < 8; ++p)
        EXPECT_EQ(GetDbcsByteKind(m_story, p), lc::kByteSingle) << p;
    EXPECT_EQ(GetDbcsCacheCodePage(), 0);
    EXPECT_EQ(GetDbcsCacheFont(), static_cast<std::int16_t>(kLatinFont));
}

TEST_F(ParagraphsTest, TheCacheIsRightAfterAnEditAndAResetAndAcrossStories)
{
    const Encoded korean = Encode("CP949", "\xED\x95\x9C\xEA\xB5\xAD");   // two syllables
    Append(korean.bytes, kKoreanFont);
    ASSERT_EQ(GetDbcsByteKind(m_story, 1), lc::kByteTrail);
    // One Latin byte in front: every byte's kind moves by one. The editor resets the cache.
    Insert(0, "x", kKoreanFont);
    ResetDbcsCache();
    EXPECT_EQ(GetDbcsCacheCodePage(), 0);
    const std::int16_t expected[] = {lc::kByteSingle, lc::kByteLead, lc::kByteTrail,
                                     lc::kByteLead, lc::kByteTrail};
    for (std::int32_t p = 0; p < 5; ++p)
        EXPECT_EQ(GetDbcsByteKind(m_story, p), expected[p]) << p;
    // Another story takes the cache over without a reset.
    StoryStorage* other = nullptr;
    ASSERT_EQ(CreateStory(&m_ctx, &other), lc::kNoErr);
    Insert(0, "yy" + korean.bytes, kKoreanFont, other);
    EXPECT_EQ(GetDbcsByteKind(other, 1), lc::kByteSingle);
    EXPECT_EQ(GetDbcsByteKind(other, 2), lc::kByteLead);
    EXPECT_EQ(GetDbcsByteKind(m_story, 2), lc::kByteTrail);
    // Positions outside the text.
    EXPECT_EQ(GetDbcsByteKind(m_story, 5), lc::kByteSingle);
    EXPECT_EQ(GetDbcsByteKind(m_story, -1), lc::kByteSingle);
    EXPECT_EQ(GetDbcsByteKind(nullptr, 0), lc::kByteSingle);
    ASSERT_EQ(CloseStoryStorage(other), lc::kNoErr);
}

TEST_F(ParagraphsTest, TheCacheLeavesTheTypeSpecListsLockedElementWhereItWas)
{
    Append("ab", kLatinFont);
    Append("\xC7\xD1", kKoreanFont);
    const HSTORELIST types = m_story->lists[kSlotTypeSpecs];
    ASSERT_NE(FSLockElement(types, 0, 0), nullptr);
    EXPECT_EQ(GetDbcsByteKind(m_story, 3), lc::kByteTrail);
    EXPECT_NE(FSGetListFlags(types) & kListLocked, 0);
    EXPECT_EQ(FSCurrentIndex(types), 0);
    ASSERT_EQ(FSReleaseElement(types), lc::kNoErr);
}

}  // namespace
