/*
 * Builds one four-paragraph story with known text, formatting and markers, and runs find requests
 * over it to compare the spans, marker counts and end positions that come back. SetUp inserts
 * kText and then lays fonts, leading, styles, colour and alignment over it, so the offsets used by
 * the tests are offsets into kText. All repeats FindInRange over the whole story and gathers the
 * matches that the string, link-code and attribute tables are checked against. Two further tests
 * leave the tables aside: one walks the combined formatting runs directly, the other replaces a
 * match, checks that the run lists still cover the text, and searches again.
 */
#include "text/FindChange.h"

#include "foundation/DoubleByte.h"
#include "foundation/ResourceStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/resources/Resources.h"
#include "store/NeutralServices.h"
#include "store/PubContext.h"
#include "store/services/HyperlinkServices.h"
#include "text/AttrRuns.h"
#include "text/Story.h"
#include "text/StoryObject.h"
#include "text/StoryTextBuffer.h"
#include "text/TextRange.h"
#include "text/TextSpecs.h"
#include "text/tests/CharClassFixture.h"
#include "text/tests/OpenStoryFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::int16_t kKoreanFont = kKoreanTestFont;

// Paragraph 1 in font 0, automatic leading, "sat" bold, "on" superscript, "the" after it bold
// superscript, "mat" reverse; paragraph 2 in font 1 led 24 pt; paragraph 3 Korean (code
// page 949, font 2), aligned right: 가 B0A1, 나 B3AA, 다 B4D9, full-width A and B, 갂 8141
// (its trail byte is an "A"); paragraph
// 4 with an index marker (24) inside "index", a 17 and an 18.
const std::string kP1 = "The cat sat on the mat.\r";
const std::string kP2 = "Cat's cat_9 2cat catalog cat.\r";
const std::string kP3 = "\xB0\xA1\xB3\xAA\xB4\xD9 \xA3\xC1\xA3\xC2\x81\x41\r";
// The literal is split after \x18 because a hex escape takes every hex digit that follows, and the
// "de" of "dex" would otherwise become part of it.
const std::string kP4 = "in\x18" "dex mark\x11 and\x12link";
// The paragraphs are 24, 30, 14 and 21 bytes long, so they start at 0, 24, 54 and 68 and the story
// is 89 bytes. The last one has no closing return.
const std::string kText = kP1 + kP2 + kP3 + kP4;

// One match: the story bytes it covers, markers included, and the number of markers the search
// passed over or matched inside it.
struct Span {
    std::string text;
    std::int16_t markers;
    bool operator==(const Span&) const = default;
};

// GoogleTest picks this up by its name and signature to show a span in a failure message; without
// it the message would be a dump of bytes.
void PrintTo(const Span& s, std::ostream* os) { *os << '"' << s.text << "\"/" << s.markers; }

class FindChangeTest : public OpenStoryTest {
protected:
    void SetUp() override
    {
        BuildStory(Backing::Memory, "find_change_");   // registers the quiet services first
        RegisterQuietLayout();
        RegisterCharClasses();
        UseKoreanTestFonts();
        ASSERT_EQ(InsertIntoStory(m_story, 0, kText.data(),
                                  static_cast<std::uint32_t>(kText.size()), 0),
                  lc::kNoErr);

        const auto p2 = Off(kP1.size());
        const auto p3 = Off(kP1.size() + kP2.size());
        const auto p4 = Off(kP1.size() + kP2.size() + kP3.size());
        lc::TypeSpec type{};
        lc::TypeSpec mask{};
        // A mask field of all ones lets the matching field of the spec through, and a field left
        // at zero keeps what the text already has. That is how the later style and colour passes
        // leave font and leading alone.
        mask.font = -1;
        mask.leading = 0xFFFF;
        type.leading = lc::kLeadingAuto;
        // The base pass covers the whole story, and the passes for paragraphs 2 and 3 overwrite
        // parts of it, so it has to come first. Paragraph 4 keeps font 0 and automatic leading
        // from here.
        Type(0, Off(kText.size()), type, mask);
        type.font = 1;
        type.leading = 240;
        Type(p2, p3, type, mask);
        type.font = kKoreanFont;
        // The spec is reused from paragraph 2 and the mask still covers leading, so the value 240
        // must be put back to automatic or paragraph 3 would take it too.
        type.leading = lc::kLeadingAuto;
        Type(p3, p4, type, mask);

        lc::TypeSpec style{};
        lc::TypeSpec styleMask{};
        // The mask covers the whole style word, so each pass sets exactly the bits given: "on"
        // ends up with 0x0200 alone, while "the" has 0x0201.
        styleMask.styleBits = 0xFFFF;
        style.styleBits = 0x0001;
        Type(Find("sat"), Find("sat") + 3, style, styleMask);
        style.styleBits = 0x0200;
        Type(Find("on"), Find("on") + 2, style, styleMask);
        style.styleBits = 0x0201;
        Type(Find("the"), Find("the") + 3, style, styleMask);
        lc::TypeSpec color{};
        lc::TypeSpec colorMask{};
        color.color = lc::kColorPaper;
        colorMask.color = -1;
        Type(Find("mat"), Find("mat") + 3, color, colorMask);

        lc::ParaSpec para{};
        lc::ParaSpec paraMask{};
        para.alignment = 2;
        paraMask.alignment = 0xFF;
        // The range 54 to 68 is exactly paragraph 3, so its alignment boundaries fall on the font
        // boundaries set above. The walker test relies on that.
        ASSERT_EQ(SetRangeParaSpec(m_story->Storage(), p3, p4, para, paraMask, nullptr),
                  lc::kNoErr);
        // The specs were written through Storage() rather than through the text buffer, so blocks
        // it cached earlier are dropped before a test reads formatting from it.
        m_story->TextBuffer()->DropBlockCache();
    }

    static std::int32_t Off(std::size_t n) { return static_cast<std::int32_t>(n); }
    // Gives the first, case-sensitive occurrence: "the" is found at 15, not at the "The" that
    // opens the story. Adding an earlier occurrence to kText would move the formatting; a string
    // that is absent gives -1.
    static std::int32_t Find(const char* what) { return Off(kText.find(what)); }

    void Type(std::int32_t start, std::int32_t end, const lc::TypeSpec& spec,
              const lc::TypeSpec& mask)
    {
        // A failed assertion leaves only this helper, so SetUp goes on with its next step, but
        // GoogleTest then does not run the test body.
        ASSERT_EQ(SetRangeTypeSpec(m_story->Storage(), start, end, spec, mask), lc::kNoErr);
    }

    // Every match of `request` from 0 to the story end, each search starting at the last
    // match's end.
    std::vector<Span> All(const FindRequest& request)
    {
        std::vector<Span> spans;
        TextPos pos;
        InitTextPos(&pos, m_story, 0);
        FindSearch search{&pos, m_story->Length()};
        // The limit of 40 is well above the longest expected list, so a search that keeps matching
        // ends as a failed comparison instead of a very long run.
        while (spans.size() < 40 && FindInRange(&search, request)) {
            const std::uint32_t start = TextPosOffset(&pos);
            // A successful search leaves the position at the start of the match. Cutting the span
            // out of kText works only while the story still holds that text, so this helper is not
            // for use after an edit.
            spans.push_back({kText.substr(start, search.matchEnd - start), search.markers});
            // Resuming at the match end keeps matches from overlapping, and the start + 1 makes an
            // empty match advance as well.
            SetTextPosOffset(&pos, std::max(search.matchEnd, start + 1));
        }
        EXPECT_EQ(TextPosOffset(&pos), m_story->Length()) << "a search that fails ends there";
        ReleaseTextPos(&pos);
        return spans;
    }

    // Adds up the 16-bit lengths that open each run of the list in `slot`. Runs that cover the
    // text without a gap or an overlap add up to the story length.
    std::uint32_t RunLengthSum(std::int32_t slot)
    {
        const HSTORELIST list = m_story->Storage()->lists[slot];
        std::uint32_t sum = 0;
        for (std::uint32_t i = 0; i < FSGetListElementCount(list); ++i) {
            const std::uint8_t* run = FSLockElement(list, static_cast<std::int32_t>(i), 0);
            EXPECT_NE(run, nullptr);
            std::uint16_t length = 0;
            std::memcpy(&length, run, sizeof length);
            sum += length;
        }
        lc::IgnoreCode(FSReleaseElement(list), "test");
        return sum;
    }

};

TEST_F(FindChangeTest, PatternStringsFindTheExpectedSpans)
{
    struct Case {
        const char* what;
        const char* pattern;
        bool matchCase, wholeWord;
        std::int16_t codePage;
        std::vector<Span> want;
    };
    // Code page 3 searches by Korean double-byte characters, 0 by single bytes. Two \x04 codes
    // match B0A1 B3AA, and the search resumes at B4D9, which has a space after it and so gives no
    // second pair; the full-width A and B make the next one. The return ending paragraph 2 counts
    // as a single-byte character, hence the match that crosses into paragraph 3. A1 B3 does occur
    // at offset 55, but as the trail byte of one character and the lead byte of the next, so even
    // the single-byte search must pass it by.
    const std::vector<Case> cases = {
        {"case off", "cat", false, false, 0,
         {{"cat", 0}, {"Cat", 0}, {"cat", 0}, {"cat", 0}, {"cat", 0}, {"cat", 0}}},
        {"case on", "Cat", true, false, 0, {{"Cat", 0}}},
        {"whole word: apostrophe, underscore, digit before and a longer word fail", "cat", false,
         true, 0, {{"cat", 0}, {"cat", 0}}},
        {"any character", "s\x01t", false, false, 0, {{"sat", 0}}},
        {"a space character", "\x02on", false, false, 0, {{" on", 0}}},
        {"a word character", "m\x17t", false, false, 0, {{"mat", 0}}},
        {"two double-byte characters", "\x04\x04", false, false, 3,
         {{"\xB0\xA1\xB3\xAA", 0}, {"\xA3\xC1\xA3\xC2", 0}}},
        {"single-byte then double-byte", "\x03\x04", false, false, 3,
         {{"\r\xB0\xA1", 0}, {" \xA3\xC1", 0}}},
        {"a Korean character", "\xB3\xAA", false, false, 3, {{"\xB3\xAA", 0}}},
        {"trail and lead bytes of two characters are no character", "\xA1\xB3", false, false, 3,
         {}},
        {"the same bytes in a single-byte search", "\xA1\xB3", false, false, 0, {}},
        {"full-width letters fold to ASCII without match case", "ab", false, false, 3,
         {{"\xA3\xC1\xA3\xC2", 0}}},
        {"but not with it", "AB", true, false, 3, {}},
        {"a letter found as a trail byte stands for nothing", "A", true, false, 0, {}},
        {"nor in a double-byte search", "A", true, false, 3, {}},
        {"a match across an index marker counts it", "index", false, false, 0,
         {{"in\x18" "dex", 1}}},
        {"a marker 17", "mark and", false, false, 0, {{"mark\x11 and", 1}}},
    };
    for (const Case& c : cases) {
        FindRequest request;
        request.pattern = c.pattern;
        request.matchCase = c.matchCase;
        request.wholeWord = c.wholeWord;
        request.codePage = c.codePage;
        EXPECT_EQ(All(request), c.want) << c.what;
    }
}

TEST_F(FindChangeTest, ALinkCodeStandsForTheMarkerOfALinkSourceOrAnchor)
{
    // The link letters of the caret table in the Korean library: ";" a source, ":" an anchor.
    lc::testres::ScopedResourceModule library;
    ASSERT_EQ(library.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
    HyperlinkServices links = NeutralHyperlinks();
    links.isSourceMarkerAt = [](HSTORE, std::int32_t, std::uint32_t offset) {
        // The byte 0x12 occurs once in the text, at 84, so that is the one offset reported as a
        // link source.
        return offset == kText.find('\x12');
    };
    ASSERT_EQ(RegisterServices(links), lc::kNoErr);
    // The link code has to agree with the kind of marker, yet a pattern without a code still
    // matches across it. In both cases the marker is counted in the span.
    const struct {
        const char* pattern;
        std::vector<Span> want;
    } cases[] = {
        {"and^;link", {{"and\x12link", 1}}},
        {"and^:link", {}},    // the marker opens a source, not an anchor
        {"and^link", {}},     // a lone caret is a caret
        {"andlink", {{"and\x12link", 1}}},   // a marker is passed over anyway
    };
    for (const auto& c : cases) {
        FindRequest request;
        request.pattern = c.pattern;
        EXPECT_EQ(All(request), c.want) << c.pattern;
    }
    // The registration outlasts the fixture's own members, so the neutral services go back in
    // before another test runs.
    ASSERT_EQ(RegisterServices(NeutralHyperlinks()), lc::kNoErr);
    EXPECT_EQ(library.Release(), lc::kNoErr);
}

TEST_F(FindChangeTest, AttributePatternsNarrowTheSearch)
{
    // Starts from a default pattern, which asks for nothing, and lets the caller set just the
    // fields a case is about.
    const auto with = [](auto set) {
        FindAttrPattern p;
        set(p);
        return p;
    };
    struct Case {
        const char* what;
        FindAttrPattern attrs;
        const char* pattern;
        std::vector<Span> want;
    };
    // With an empty string the match is the whole stretch that has the attributes: 0x0200 gives
    // "on" and "the" separately because the space between them is unstyled, and 0x4200 drops
    // "the", which is bold too. Reverse text is found by the paper colour given to "mat", not by a
    // style bit. Automatic leading leaves one "cat" of six, since the other five are in paragraph
    // 2. With a string, the match may cross runs as long as each of them fits, so "t sat on the"
    // is found by leading but "sat on" is not found by bold.
    const std::vector<Case> cases = {
        {"automatic leading only", with([](FindAttrPattern& p) { p.leading = 0xFFFF; }), "cat",
         {{"cat", 0}}},
        {"any leading", with([](FindAttrPattern& p) { p.leading = 0xFFFE; }), "cat",
         {{"cat", 0}, {"Cat", 0}, {"cat", 0}, {"cat", 0}, {"cat", 0}, {"cat", 0}}},
        {"a font", with([](FindAttrPattern& p) { p.font = 1; }), "cat.", {{"cat.", 0}}},
        {"a font nothing is set in", with([](FindAttrPattern& p) { p.font = 7; }), "cat", {}},
        {"bold, no string: the stretch", with([](FindAttrPattern& p) { p.typeStyle = 0x0001; }),
         "", {{"sat", 0}, {"the", 0}}},
        {"superscript: the runs having the bit",
         with([](FindAttrPattern& p) { p.typeStyle = 0x0200; }), "", {{"on", 0}, {"the", 0}}},
        {"position bits alone decide", with([](FindAttrPattern& p) { p.typeStyle = 0x4200; }),
         "", {{"on", 0}}},
        {"reverse text", with([](FindAttrPattern& p) { p.typeStyle = 0x2000; }), "",
         {{"mat", 0}}},
        {"a string across runs that all match",
         with([](FindAttrPattern& p) { p.leading = 0xFFFF; }), "t sat on the",
         {{"t sat on the", 0}}},
        {"a string must lie inside the stretch",
         with([](FindAttrPattern& p) { p.typeStyle = 0x0001; }), "sat on", {}},
        {"paragraph alignment", with([](FindAttrPattern& p) { p.alignment = 2; }), "\x04",
         {{"\xB0\xA1", 0},
          {"\xB3\xAA", 0},
          {"\xB4\xD9", 0},
          {"\xA3\xC1", 0},
          {"\xA3\xC2", 0},
          {"\x81\x41", 0}}},
        {"paragraph and character parts together", with([](FindAttrPattern& p) {
             // Right alignment holds only in paragraph 3, whose text is in the Korean font, so no
             // character satisfies both parts.
             p.alignment = 2;
             p.font = 0;
         }),
         "\x04", {}},
    };
    for (const Case& c : cases) {
        FindRequest request;
        request.pattern = c.pattern;
        request.codePage = 3;
        // The request holds a pointer to the pattern, which stays valid because the case table
        // outlives the search.
        request.attrs = &c.attrs;
        // The two flags tell the search which half of the pattern to test, so they are derived
        // from the pattern and not set by hand in each case.
        request.paraPart = IsParaPatternSet(c.attrs);
        request.charPart = IsCharPatternSet(c.attrs);
        EXPECT_EQ(All(request), c.want) << c.what;
    }
}

TEST_F(FindChangeTest, TheCombinedWalkerStopsAtEveryRunBoundaryOfItsMembers)
{
    TextPos pos;
    InitTextPos(&pos, m_story, 1);
    CombinedRunWalker walker(&pos, 3);
    ASSERT_TRUE(walker.IsConstructed());
    std::vector<std::uint32_t> ends;
    // The end of the current run is recorded before moving on, so the first run is included, and
    // the last end recorded must be the story length.
    do {
        ASSERT_LT(walker.WalkerRunStart(), walker.WalkerRunEnd());
        ends.push_back(walker.WalkerRunEnd());
    } while (walker.WalkerNextRun() && ends.size() < 40);
    ReleaseTextPos(&pos);
    const auto p3 = static_cast<std::uint32_t>(kP1.size() + kP2.size());
    EXPECT_EQ(ends.back(), m_story->Length());
    // Character runs and the paragraph boundary of the aligned paragraph (which is also a font
    // boundary) are all there, each once.
    for (const std::uint32_t at : {static_cast<std::uint32_t>(Find("sat")),
                                   static_cast<std::uint32_t>(Find("sat") + 3), p3,
                                   static_cast<std::uint32_t>(p3 + kP3.size())})
        EXPECT_EQ(std::count(ends.begin(), ends.end(), at), 1) << at;
}

TEST_F(FindChangeTest, ChangingTheFoundTextKeepsTheRunsConsistent)
{
    FindRequest request;
    request.pattern = "s\x01t";
    TextPos pos;
    InitTextPos(&pos, m_story, 0);
    FindSearch search{&pos, m_story->Length()};
    ASSERT_TRUE(FindInRange(&search, request));
    const std::uint32_t start = TextPosOffset(&pos);
    // The selection starts at the match, offset 8, and its end is then moved to the match end, 11,
    // so the insertion below replaces "sat".
    TextSelection found(&pos);
    ReleaseTextPos(&pos);
    TextPos end;
    InitTextPos(&end, m_story, 1);
    SetTextPosOffset(&end, search.matchEnd);
    found.SetRangeEnd(&end);
    ReleaseTextPos(&end);

    // Taking the next character's format (the flag the index-mark entries use) gives the new
    // text the format of the replaced start, which is what a change wants.
    ASSERT_EQ(found.InsertRangeText("stood", 0, 0, true, nullptr), lc::kNoErr);
    const std::uint32_t length = m_story->Length();
    // Five characters replace three, so the story grows from 89 to 91.
    EXPECT_EQ(length, kText.size() + 2);
    // The character, paragraph and tab runs are separate lists, and an edit has to adjust each of
    // them by the same amount. One that was missed would still add up to 89.
    for (const std::int32_t slot : {kSlotTypeSpecs, kSlotParaSpecs, kSlotTabSpecs})
        EXPECT_EQ(RunLengthSum(slot), length) << slot;
    lc::ErrCode err = lc::kNoErr;
    // Checks the first and last characters of "stood", at 8 and 12, so that a run covering only
    // part of the new text is noticed.
    for (const std::uint32_t at : {start, start + 4}) {
        const std::uint8_t* spec = m_story->TextBuffer()->SpecAt(kSpecType, at, false, &err);
        ASSERT_NE(spec, nullptr);
        lc::TypeSpec type{};
        std::memcpy(&type, spec, sizeof type);
        EXPECT_EQ(type.styleBits, 0x0001) << "the new text is formatted as the replaced start";
    }

    // The changed story is searched as it is now.
    request.pattern = "stood on";
    TextPos again;
    InitTextPos(&again, m_story, 0);
    // The limit is the new length, since the old one would leave the last two characters out of
    // the search.
    FindSearch next{&again, length};
    EXPECT_TRUE(FindInRange(&next, request));
    EXPECT_EQ(TextPosOffset(&again), start);
    // "stood on" is eight characters from offset 8, so the match ends at 16. It runs from the bold
    // new text through the plain space into the superscript "on", which the edit shifted by two.
    EXPECT_EQ(next.matchEnd, start + 8);
    ReleaseTextPos(&again);
}

}  // namespace
