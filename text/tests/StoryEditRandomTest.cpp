// Seeded random insertions, deletions and copies on two stories in two publications, each
// step checked against a plain model of the text, its fonts, its paragraph tags and its link
// markers, and every run list against the character count.
#include "text/StoryEdit.h"

#include "text/RunLists.h"
#include "text/Story.h"
#include "text/tests/StoryEditFixture.h"

#include "store/NeutralServices.h"
#include "store/services/ComposeServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace story_edit_test;

// Expected state of one story. fonts and paras hold one entry per byte of text, so all three must
// stay the same length; markers holds the positions of the characters that carry a link marker.
// Insert and Delete change everything together, and the test calls them only after the store call
// has succeeded.
struct Model {
    std::string text;
    std::vector<std::uint16_t> fonts;
    std::vector<std::uint16_t> paras;
    std::set<std::uint32_t> markers;

    void Insert(std::uint32_t at, const std::string& s, std::uint16_t font, std::uint16_t para,
                bool marker)
    {
        std::set<std::uint32_t> moved;
        // A marker at the insertion point moves too, because the new text goes in front of its
        // character. With 3 characters inserted at 5, a marker at 5 goes to 8 and one at 4 stays.
        for (std::uint32_t m : markers)
            moved.insert(m >= at ? m + static_cast<std::uint32_t>(s.size()) : m);
        markers = moved;
        // The marker belongs to the last character inserted: 4 characters at 10 put it at 13. This
        // needs a non-empty s, and it must follow the shift above or the new marker would be moved
        // as well.
        if (marker)
            markers.insert(at + static_cast<std::uint32_t>(s.size()) - 1);
        text.insert(at, s);
        fonts.insert(fonts.begin() + at, s.size(), font);
        paras.insert(paras.begin() + at, s.size(), para);
    }
    void Delete(std::uint32_t at, std::uint32_t n)
    {
        std::set<std::uint32_t> kept;
        // Markers inside the deleted range go with their characters. Deleting 3 characters at 4
        // turns markers 3, 5 and 7 into 3 and 4.
        for (std::uint32_t m : markers) {
            if (m < at)
                kept.insert(m);
            else if (m >= at + n)
                kept.insert(m - n);
        }
        markers = kept;
        // The string would cut an n that runs past the end, but the vector erasures below would
        // not, so callers must keep at + n within the text.
        text.erase(at, n);
        fonts.erase(fonts.begin() + at, fonts.begin() + at + n);
        paras.erase(paras.begin() + at, paras.begin() + at + n);
    }
};

// Random text: CP949 Hangul syllables and ASCII letters.
std::string RandomText(std::mt19937& random, std::uint32_t length)
{
    std::string s;
    while (s.size() < length) {
        // A syllable takes two bytes and is drawn only while two are left, so the result has
        // exactly `length` bytes and never ends in half a character. The lead byte falls in 0xB0
        // to 0xC8 and the trail byte in 0xA1 to 0xFE.
        if (length - s.size() >= 2 && random() % 2 == 0) {
            s += static_cast<char>(0xB0 + random() % 25);
            s += static_cast<char>(0xA1 + random() % 94);
        } else {
            s += static_cast<char>('a' + random() % 26);
        }
    }
    return s;
}

// Returns void because the ASSERT macros need it; the first mismatch ends this comparison.
void ExpectMatches(const StoryStorage* story, const Model& model)
{
    ASSERT_EQ(CheckStoryStreams(story), lc::kNoErr);
    ASSERT_EQ(TextOf(story), model.text);
    ASSERT_EQ(PerChar(story, kSlotTypeSpecs), model.fonts);
    ASSERT_EQ(PerChar(story, kSlotParaSpecs), model.paras);
    const std::vector<std::uint32_t> markers = AnchorsOf(story, kSlotLinkMarkers);
    ASSERT_EQ(std::set<std::uint32_t>(markers.begin(), markers.end()), model.markers);
    // The set above hides duplicates: markers read as 13 and 13 would equal a model holding 13
    // once. The count catches that.
    ASSERT_EQ(markers.size(), model.markers.size());
}

using RandomEdits = TwoPubsTest;

TEST_F(RandomEdits, EveryStepAgreesWithAPlainModel)
{
    constexpr int kSteps = 600;
    constexpr std::uint32_t kMaxLength = 4000;
    // The fixed seed makes each run draw the same edits, so a failing step number can be
    // reproduced. Adding, removing or reordering a draw changes all the steps after it.
    std::mt19937 random(20250125);
    StoryStorage* stories[2] = {};
    ASSERT_EQ(CreateStory(&m_a, &stories[0]), lc::kNoErr);
    ASSERT_EQ(CreateStory(&m_b, &stories[1]), lc::kNoErr);
    Model models[2];
    const std::vector<std::uint8_t> link = LinkRecord(2);

    for (int step = 0; step < kSteps; ++step) {
        SCOPED_TRACE(step);
        const int which = static_cast<int>(random() % 2);
        StoryStorage* story = stories[which];
        Model& model = models[which];
        const auto size = static_cast<std::uint32_t>(model.text.size());
        // 0 to 3 insert, 4 to 6 delete, 7 to 9 copy. An empty story gets an insertion whatever the
        // draw, which also keeps the `% size` below from dividing by zero.
        const std::uint32_t kind = random() % 10;
        if (kind < 4 || size == 0) {
            const std::uint32_t at = random() % (size + 1);
            const std::uint32_t n = 1 + random() % 40;
            const std::string s = RandomText(random, n);
            // Now and then the text joins the run before it.
            const bool join = at > 0 && random() % 4 == 0;
            // A joining insertion passes null records, and the text is then expected to have the
            // font and paragraph tag of the character before it. That is why join requires at > 0.
            const auto font = static_cast<std::uint16_t>(join ? model.fonts[at - 1] : 1 + random() % 4);
            const auto para = static_cast<std::uint16_t>(join ? model.paras[at - 1] : 1 + random() % 3);
            const bool marker = random() % 8 == 0;
            const std::vector<std::uint8_t> type = Record(kSlotTypeSpecs, font);
            const std::vector<std::uint8_t> paraSpec = Record(kSlotParaSpecs, para);
            ASSERT_EQ(InsertStoryText(story, static_cast<std::int32_t>(at),
                                      static_cast<std::uint16_t>(n), s.data(),
                                      join ? nullptr : type.data(), join ? nullptr : paraSpec.data(),
                                      nullptr, nullptr, marker ? link.data() : nullptr, nullptr,
                                      nullptr),
                      lc::kNoErr);
            model.Insert(at, s, font, para, marker);
        } else if (kind < 7) {
            const std::uint32_t at = random() % size;
            // Cut to what is left of the text: with size 50 and at 45, a draw of 30 deletes 5.
            const std::uint32_t n = std::min(size - at, 1 + static_cast<std::uint32_t>(random() % 60));
            ASSERT_EQ(DeleteStoryText(story, static_cast<std::int32_t>(at), n), lc::kNoErr);
            model.Delete(at, n);
        } else {
            // A copy into the other story, or into this one before or after the range.
            const int into = random() % 3 == 0 ? which : 1 - which;
            // May be the same object as model, when the story is copied into itself.
            Model& target = models[into];
            const std::uint32_t from = random() % size;
            const std::uint32_t n = std::min(size - from, 1 + static_cast<std::uint32_t>(random() % 80));
            // Nothing has been changed yet, so the step can be dropped along with its checks.
            if (target.text.size() + n > kMaxLength)
                continue;
            std::uint32_t at = random() % (static_cast<std::uint32_t>(target.text.size()) + 1);
            // CopyStoryText refuses a target strictly inside its own source range, so such a
            // target moves to the start of the range. For 5 characters from 10, a target of 12
            // becomes 10, while 15, just after the range, stays.
            if (into == which && at > from && at < from + n)
                at = from;
            // Taken by value because target may be this same model: its Insert would shift the
            // text, fonts and markers that are still to be read.
            const Model source = model;
            ASSERT_EQ(CopyStoryText(story, stories[into], static_cast<std::int32_t>(from),
                                    static_cast<std::int32_t>(n), static_cast<std::int32_t>(at)),
                      lc::kNoErr);
            std::set<std::uint32_t> copied;
            for (std::uint32_t m : source.markers) {
                if (m >= from && m < from + n)
                    copied.insert(m - from);
            }
            // The zeros only make room in fonts and paras, and the two copies below overwrite
            // them. Markers already in the target are shifted here, so the copied ones are added
            // afterwards.
            target.Insert(at, source.text.substr(from, n), 0, 0, false);
            std::copy(source.fonts.begin() + from, source.fonts.begin() + from + n,
                      target.fonts.begin() + at);
            std::copy(source.paras.begin() + from, source.paras.begin() + from + n,
                      target.paras.begin() + at);
            // Offsets within the range become target positions: a marker at 23 in a range from 20,
            // copied to 5, lands at 8.
            for (std::uint32_t m : copied)
                target.markers.insert(at + m);
        }
        // Both stories are compared, so an edit that disturbs the other one shows up too.
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            ExpectMatches(stories[i], models[i]);
        }
        // Keep the stories small enough for a quick test.
        for (int i = 0; i < 2; ++i) {
            // Only an insertion can pass the limit, by at most 40 characters. The halved story is
            // compared by the checks of a later step.
            if (models[i].text.size() > kMaxLength) {
                const auto cut = static_cast<std::uint32_t>(models[i].text.size() / 2);
                ASSERT_EQ(DeleteStoryText(stories[i], 0, cut), lc::kNoErr);
                models[i].Delete(0, cut);
            }
        }
    }
    for (StoryStorage* story : stories)
        ASSERT_EQ(CloseStoryStorage(story), lc::kNoErr);
}


// Classes for the walk back to a word's start: letters are stepped over, a space is a clean
// break (so that insertions mark the lines of the word before them).
std::uint16_t WordClasses(std::uint8_t c)
{
    if (c >= 'a' && c <= 'z')
        return kClassWordRun;
    // Other bytes, those of Hangul syllables included, have no class flags.
    return c == ' ' ? kClassCleanBreak : 0;
}

class RandomComposedEdits : public TwoPubsTest {
protected:
    void SetUp() override
    {
        TwoPubsTest::SetUp();
        ComposeServices compose = NeutralCompose();
        compose.charClassFlags = &WordClasses;
        ASSERT_EQ(RegisterServices(compose), lc::kNoErr);
    }
    void TearDown() override
    {
        // EXPECT, not ASSERT, so that the base class is still torn down if this fails.
        EXPECT_EQ(RegisterServices(NeutralCompose()), lc::kNoErr);
        TwoPubsTest::TearDown();
    }
};

// Composed text edited as the editors do it: an insertion is followed by GrowRunsForInsert, a
// deletion comes with ShrinkRunsForDelete (before or after it), a copy from a plain story of
// the other publication is followed by GrowRunsForInsert. The first block starts close to
// full, so that insertions fill it and pass characters on to the next one.
TEST_F(RandomComposedEdits, BlocksAndLinesStayInStepWithTheText)
{
    constexpr int kSteps = 400;
    // The layout below starts with 16870 characters, which leaves 330 for growth. Its first block
    // holds 16370, 13 short of kMaxBlockChars.
    constexpr std::uint32_t kMaxLength = 17200;
    std::mt19937 random(20250217);
    cursor_model::Layout layout;
    // Lines end at character boundaries: each line's text is made on its own.
    layout.blocks = {Lines({16000, 370}), Lines({120, 80}), Lines({100, 100, 100})};
    for (const std::vector<cursor_model::Run>& block : layout.blocks) {
        for (const cursor_model::Run& line : block)
            layout.text += RandomText(random, line.length);
    }
    // An anchored object above the last block's first line.
    layout.blocks[2].insert(layout.blocks[2].begin(), cursor_model::Run{0, 0x0040, 0, 30});
    StoryStorage* story = ComposedStory(&m_a, layout);
    ASSERT_NE(story, nullptr);
    StoryStorage* source = nullptr;
    ASSERT_EQ(CreateStoryOfKind(&m_b, 1, &source), lc::kNoErr);
    const std::string sourceText = RandomText(random, 300);
    // Insertions below use fonts 1 to 4, so 9 marks the characters that came from the source
    // story.
    const std::vector<std::uint8_t> sourceType = Record(kSlotTypeSpecs, 9);
    ASSERT_EQ(InsertStoryText(source, 0, static_cast<std::uint16_t>(sourceText.size()),
                              sourceText.data(), sourceType.data(), nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr),
              lc::kNoErr);

    // The starting text and fonts are taken from the story itself; from here on they are edited
    // alongside it as the expected values.
    std::string text = TextOf(story);
    std::vector<std::uint16_t> fonts = PerChar(story, kSlotTypeSpecs);
    std::uint32_t passedOn = 0;   // insertions that filled a block
    for (int step = 0; step < kSteps; ++step) {
        SCOPED_TRACE(step);
        const auto size = static_cast<std::uint32_t>(text.size());
        // At the size limit the draws 0 to 4 fall through to a deletion, and 8 and 9 edit nothing.
        // In an empty story 5 to 7 become copies.
        const std::uint32_t kind = random() % 10;
        // Read before the edit, so that the step in which the block becomes full can be told from
        // later ones where it already was.
        const std::uint16_t firstBlock = BlocksOf(story)[0].charCount;
        if (kind < 5 && size < kMaxLength) {
            const std::uint32_t at = random() % (size + 1);
            std::string s = RandomText(random, 1 + random() % 40);
            // RandomText makes no spaces, so this is what gives the word walk its clean breaks.
            if (random() % 3 == 0)
                s += ' ';
            const auto font = static_cast<std::uint16_t>(1 + random() % 4);
            const std::vector<std::uint8_t> type = Record(kSlotTypeSpecs, font);
            ASSERT_EQ(InsertStoryText(story, static_cast<std::int32_t>(at),
                                      static_cast<std::uint16_t>(s.size()), s.data(),
                                      type.data(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr),
                      lc::kNoErr);
            ASSERT_EQ(GrowRunsForInsert(story, static_cast<std::int32_t>(at),
                                        static_cast<std::uint32_t>(s.size())),
                      lc::kNoErr);
            text.insert(at, s);
            fonts.insert(fonts.begin() + at, s.size(), font);
        } else if (kind < 8 && size > 0) {
            const std::uint32_t at = random() % size;
            const std::uint32_t n =
                std::min(size - at, 1 + static_cast<std::uint32_t>(random() % 60));
            const auto p = static_cast<std::int32_t>(at);
            // Either order must leave blocks and lines in step with the text.
            if (random() % 2 == 0) {
                ASSERT_EQ(ShrinkRunsForDelete(story, p, n), lc::kNoErr);
                ASSERT_EQ(DeleteStoryText(story, p, n), lc::kNoErr);
            } else {
                ASSERT_EQ(DeleteStoryText(story, p, n), lc::kNoErr);
                ASSERT_EQ(ShrinkRunsForDelete(story, p, n), lc::kNoErr);
            }
            text.erase(at, n);
            fonts.erase(fonts.begin() + at, fonts.begin() + at + n);
        } else if (size < kMaxLength) {
            // from is at most 199 and n at most 100, so the range always lies within the 300
            // characters of the source.
            const std::uint32_t from = random() % 200;
            const std::uint32_t n = 1 + random() % 100;
            const std::uint32_t at = random() % (size + 1);
            ASSERT_EQ(CopyStoryText(source, story, static_cast<std::int32_t>(from),
                                    static_cast<std::int32_t>(n), static_cast<std::int32_t>(at)),
                      lc::kNoErr);
            ASSERT_EQ(GrowRunsForInsert(story, static_cast<std::int32_t>(at), n), lc::kNoErr);
            text.insert(at, sourceText.substr(from, n));
            fonts.insert(fonts.begin() + at, n, 9);
        }
        if (firstBlock < kMaxBlockChars && BlocksOf(story)[0].charCount == kMaxBlockChars)
            ++passedOn;
        ASSERT_EQ(CheckStoryStreams(story), lc::kNoErr);
        ASSERT_EQ(TextOf(story), text);
        ASSERT_EQ(PerChar(story, kSlotTypeSpecs), fonts);
        ExpectComposedInStep(story);
        // A fatal failure inside ExpectComposedInStep returns only from that helper. Asking here
        // stops the loop at the first bad step and still closes both stories.
        if (testing::Test::HasFatalFailure())
            break;
    }
    // Guards the test itself: without a filled first block, the passing on of characters would
    // never have been tried.
    EXPECT_GT(passedOn, 0u);
    EXPECT_NE(story->flags & kStoryNeedsCompose, 0);
    ASSERT_EQ(CloseStoryStorage(source), lc::kNoErr);
    ASSERT_EQ(CloseStoryStorage(story), lc::kNoErr);
}

}  // namespace
