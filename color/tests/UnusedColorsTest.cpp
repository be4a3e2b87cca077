/*
 * Checks which colours and inks of a publication count as unused and what becomes of them when
 * they are removed. CasePub builds a small publication whose colours are used in known ways or not
 * at all, and the tests compare marks and removals with that plan. The two dialog hooks share the
 * g_ globals: answers come from a queue, while questions and summaries are recorded. Build empties
 * these globals, so a test must fill the queue after building. The fault test repeats one removal,
 * with the failing store operation placed one step later in each run.
 */
#include "color/UnusedColors.h"

#include "color/ColorList.h"
#include "color/tests/ColorListBuilder.h"

#include "exchange/InkList.h"
#include "platform/base/ByteOrder.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/Segment.h"
#include "store/StoreLists.h"
#include "store/StyleRecord.h"
#include "store/tests/PubFixture.h"
#include "text/Story.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using colortest::Cmyk;
using colortest::ColorList;

// The colours of the case's list, by index.
enum : std::uint16_t {
    // The numbering starts at 4, the list index of the first colour that Build adds, so colour k
    // sits at extra[k - 4]. The sixteen names in Build follow this order and kColorCount comes to
    // 20; a colour added here needs its name at the same place there.
    kPageFill = 4, kPageLine, kMasterLine, kGraphic, kStyleType, kStyleRule, kRunType,
    kRunRule, kUnusedA, kUnusedB, kUnusedC, kTintBase, kTint, kOnDeleted, kDefaultFill,
    kRangeColor, kColorCount
};

// Shared by the hooks and the tests: the answers still to give, the names asked about, and the
// colour and ink counts of each summary.
std::vector<std::int16_t> g_answers;
std::vector<std::string> g_asked;
std::vector<std::pair<int, int>> g_summaries;

std::int16_t Answer(const char* name)
{
    g_asked.emplace_back(name);
    // An exhausted queue answers keep, so a case may list just the answers that matter: keep,
    // remove against four questions leaves the last two colours in place.
    if (g_answers.empty())
        return kUnusedKeep;
    const std::int16_t a = g_answers.front();
    g_answers.erase(g_answers.begin());
    return a;
}

void Summary(std::uint16_t colors, std::uint16_t inks) { g_summaries.emplace_back(colors, inks); }

// The case's publication: the colours above, used by a box, a polygon and a deleted box on
// the page, a line on the master, a style, the runs of a story and the defaults.
class CasePub {
public:
    // The checks in here return early on failure, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE; otherwise a test would go on with a half-built publication.
    void Build()
    {
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        std::vector<ColorRecord> extra;
        const char* names[] = {"Page fill", "Page line", "Master line", "Graphic", "Style type",
                               "Style rule", "Run type", "Run rule", "Unused A", "Unused B",
                               "Unused C", "Tint base", "Tint", "On deleted", "Default fill",
                               "Range"};
        for (const char* n : names)
            extra.push_back(Cmyk(n, 0, 30000, 0, 0));
        // Nothing built below names this colour, so its use count alone has to keep it.
        extra[kGraphic - 4].useCount = 1;
        extra[kTint - 4].flags |= kColorIsTint;
        // The polygon below uses the tint while nothing uses its base, which lets the tests check
        // that a base stays as long as its tint does.
        extra[kTint - 4].tintBase = kTintBase;
        extra[kTint - 4].tintFactor = 32768;
        ASSERT_EQ(m_colors.Build(m_pub.Store(), extra), lc::kNoErr);

        m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, [](SEGMENT* s) {
            s->attr4 = kPageFill;
            s->box.attr40 = kPageLine;
        });
        m_pub.AddObject(m_pub.PageObjects(), kSegKindPolygon, [](SEGMENT* s) {
            s->attr4 = kTint;
            // Index 3 lies below the colours added here, so this line colour marks none of those
            // under test.
            s->polygon.attr40 = 3;
        });
        m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, [](SEGMENT* s) {
            s->attr4 = kOnDeleted;
            // The flag is what makes this colour unused, although the record still names it.
            s->flags |= kSegDeleted;
        });
        m_pub.AddObject(m_pub.MasterObjects(), kSegKindLine,
                        [](SEGMENT* s) { s->attr4 = kMasterLine; });

        std::int16_t styles = -1;
        ASSERT_EQ(NewStoreList(m_pub.Store(), kStyleRecordType, &styles), lc::kNoErr);
        HSTORELIST list = 0;
        ASSERT_EQ(OpenStoreList(m_pub.Store(), styles, 1, &list), lc::kNoErr);
        std::uint8_t* s = nullptr;
        ASSERT_EQ(FSInsertElements(list, -2, 1, 1, &s), lc::kNoErr);
        // The type colour is at offset 8 of the type part. In the paragraph part byte 62 switches
        // on the rule whose colour is at 70; the colour at 52 goes with the switch at 44, which is
        // not set here. The story's run below uses that other pair, so both rules are covered.
        lc::StoreLE16(s + kStyleTypeSpecAt + 8, kStyleType);
        s[kStyleParaSpecAt + 62] = 1;
        lc::StoreLE16(s + kStyleParaSpecAt + 70, kStyleRule);
        lc::StoreLE16(s + kStyleParaSpecAt + 52, kUnusedA);   // its rule is off
        // The bytes were written in place through the pointer, so the block is marked modified
        // before the list is closed.
        ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(list)), lc::kNoErr);
        ASSERT_EQ(CloseStoreList(&list), lc::kNoErr);
        {
            // The inner scope ends the change object before GetPubContext below fills the context.
            CurrentPubChange change;
            change->settings.styleListId = styles;
            change->settings.fillColor = kDefaultFill;
            change->settings.lineColor = 3;
        }

        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        StoryStorage* story = nullptr;
        ASSERT_EQ(CreateStory(&ctx, &story), lc::kNoErr);
        // Changes element 0 of a story list in place: lock, change, mark modified, release. A
        // failed check leaves just this lambda and not Build, but the failure is recorded and the
        // caller's ASSERT_NO_FATAL_FAILURE still sees it.
        const auto edit = [&](int slot, auto change) {
            ASSERT_NE(story->lists[slot], 0u);
            std::uint8_t* r = FSLockElement(story->lists[slot], 0, 0);
            ASSERT_NE(r, nullptr);
            change(r);
            ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(story->lists[slot])), lc::kNoErr);
            ASSERT_EQ(FSReleaseElement(story->lists[slot]), lc::kNoErr);
        };
        edit(kSlotTypeSpecs, [](std::uint8_t* r) { lc::StoreLE16(r + 8, kRunType); });
        edit(kSlotParaSpecs, [](std::uint8_t* r) {
            r[44] = 1;
            lc::StoreLE16(r + 52, kRunRule);
        });
        // A story without this list leaves kRangeColor unused, which alters the expected removals;
        // m_rangeListed lets the tests tell the two situations apart.
        if (story->lists[kSlotRangeAttrs]) {
            std::uint8_t run[64] = {};
            lc::StoreLE16(run + 50, 0x0002);
            lc::StoreLE16(run + 54, kRangeColor);
            ASSERT_EQ(FSInsertBytes(story->lists[kSlotRangeAttrs], -2, 1, 0, run), lc::kNoErr);
            m_rangeListed = true;
        }
        ASSERT_EQ(CloseStoryStorage(story), lc::kNoErr);

        g_answers.clear();
        g_asked.clear();
        g_summaries.clear();
        SetUnusedColorDialogs(&Answer, &Summary);
    }
    // The hooks are global, so they are taken out together with the publication they served.
    ~CasePub() { SetUnusedColorDialogs(nullptr, nullptr); }

protected:
    // The indexes of the removed colours.
    std::set<std::uint16_t> Removed() const
    {
        std::set<std::uint16_t> out;
        // Starts at 0, not 4, so that a wrongly removed colour from the front of the list shows up
        // as well.
        for (std::uint16_t i = 0; i < kColorCount; ++i)
            if (m_colors.At(i).flags & kColorRemoved)
                out.insert(i);
        return out;
    }

    PubFixture m_pub;
    ColorList m_colors;
    bool m_rangeListed = false;
};

class UnusedColorsTest : public testing::Test, protected CasePub {
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Build()); }
};

TEST_F(UnusedColorsTest, TheScanFindsEveryUse)
{
    std::vector<bool> used;
    ASSERT_EQ(MarkUsedColors(kColorCount, true, &used), lc::kNoErr);
    for (std::uint16_t c : {kPageFill, kPageLine, kMasterLine, kStyleType, kStyleRule, kRunType,
                            kRunRule, kTint, kDefaultFill})
        EXPECT_TRUE(used[c]) << c;
    // kGraphic and kTintBase are unmarked here although a removal keeps them: the use count and
    // the tint standing on a base are weighed apart from this scan.
    for (std::uint16_t c : {kGraphic, kUnusedA, kUnusedB, kUnusedC, kTintBase, kOnDeleted})
        EXPECT_FALSE(used[c]) << c;
    if (m_rangeListed) {
        EXPECT_TRUE(used[kRangeColor]);
    }
    // Without the objects only text, styles and defaults count.
    ASSERT_EQ(MarkUsedColors(kColorCount, false, &used), lc::kNoErr);
    EXPECT_FALSE(used[kPageFill]);
    EXPECT_FALSE(used[kMasterLine]);
    EXPECT_TRUE(used[kRunType]);
    EXPECT_TRUE(used[kStyleRule]);
}

TEST(UnusedColorsAnswersTest, TheAnswersDecideWhatGoes)
{
    // Asked in list order: Unused A, Unused B, Unused C, On deleted (and Range when the story
    // has no range-attribute list).
    const std::set<std::uint16_t> unused = {kUnusedA, kUnusedB, kUnusedC, kOnDeleted};
    // In the fourth case remove-all at the second question settles the later colours too, so two
    // questions are asked and three colours go. Stopping keeps the removal already answered,
    // Unused A, and gives no summary.
    const struct {
        const char* what;
        std::int16_t all;
        std::vector<std::int16_t> answers;
        std::set<std::uint16_t> removed;
        std::size_t asked;
        bool summary;
    } cases[] = {
        {"all: none asked", 1, {}, unused, 0, false},
        {"keep everything", 0, {kUnusedKeep, kUnusedKeep, kUnusedKeep, kUnusedKeep}, {}, 4, true},
        {"remove the second", 0, {kUnusedKeep, kUnusedRemove}, {kUnusedB}, 4, true},
        {"remove all from the second on", 0, {kUnusedKeep, kUnusedRemoveAll},
         {kUnusedB, kUnusedC, kOnDeleted}, 2, true},
        {"stop at the second", 0, {kUnusedRemove, kUnusedStop}, {kUnusedA}, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The derived struct opens the protected members to this test. A new publication for each
        // case keeps removals from carrying over.
        struct Pub : CasePub {
            using CasePub::m_colors;
            using CasePub::m_rangeListed;
            using CasePub::Removed;
        } pub;
        ASSERT_NO_FATAL_FAILURE(pub.Build());
        // The expected sets count on Range being used; without the list it would be a fifth
        // question.
        ASSERT_TRUE(pub.m_rangeListed) << "a story without range attributes";
        ColorList& colors = pub.m_colors;
        g_answers = c.answers;
        UnusedColorsResult result;
        ASSERT_EQ(RemoveUnusedColors(colors.Colors(), 0, colors.Names(), 0, c.all, &result),
                  lc::kNoErr);
        EXPECT_EQ(pub.Removed(), c.removed);
        EXPECT_EQ(g_asked.size(), c.asked);
        EXPECT_EQ(result.colorsRemoved, c.removed.size());
        ASSERT_EQ(g_summaries.size(), c.summary ? 1u : 0u);
        if (c.summary) {
            EXPECT_EQ(g_summaries[0].first, static_cast<int>(c.removed.size()));
        }
        // The removed colours leave the name index; the tint stays on its base.
        for (std::uint16_t r : c.removed)
            EXPECT_EQ(colors.Find(colors.At(r).name), -1);
        EXPECT_EQ(colors.At(kTint).tintBase, kTintBase);
        EXPECT_EQ(colors.At(kTintBase).flags & kColorRemoved, 0);
    }
}

// Whichever store operation fails during the scan, each colour is either removed whole (marked,
// its name gone, no tint left on it) or kept whole (its record and its name as they were).
TEST(UnusedColorsFaultTest, AFailureLeavesEachColourRemovedWholeOrKept)
{
    // Counts the runs that returned an error. The check after the loop needs more than one, so a
    // loop that ended before a fault did anything cannot pass.
    int failures = 0;
    for (int n = 1; n <= 400; ++n) {
        SCOPED_TRACE("failing store operation " + std::to_string(n));
        struct Pub : CasePub {
            using CasePub::m_colors;
        } pub;
        ASSERT_NO_FATAL_FAILURE(pub.Build());
        ColorList& colors = pub.m_colors;
        std::vector<ColorRecord> before;
        for (std::uint16_t i = 0; i < kColorCount; ++i)
            before.push_back(colors.At(i));
        // Armed after the build and the snapshot, and disarmed before the records are read back,
        // so the fault can hit nothing but the removal.
        FSFaults().Arm(n, lc::FaultRepeat::Once);
        UnusedColorsResult result;
        const lc::ErrCode err =
            RemoveUnusedColors(colors.Colors(), 0, colors.Names(), 0, 1, &result);
        const int injected = FSFaults().Disarm();
        if (err != lc::kNoErr)
            ++failures;
        int removed = 0;
        for (std::uint16_t i = 0; i < kColorCount; ++i) {
            SCOPED_TRACE(before[i].name);
            const ColorRecord now = colors.At(i);
            if (now.flags & kColorRemoved) {
                ++removed;
                EXPECT_EQ(before[i].flags & kColorRemoved, 0);
                EXPECT_EQ(colors.Find(before[i].name), -1);
            } else if (now.flags & kColorIsTint) {
                // A tint's values are worked out again from its base; what it is stays.
                EXPECT_EQ(now.flags, before[i].flags);
                EXPECT_EQ(now.tintBase, before[i].tintBase);
                EXPECT_EQ(colors.Find(before[i].name), i);
            } else {
                EXPECT_EQ(std::memcmp(&now, &before[i], sizeof now), 0);
                EXPECT_EQ(colors.Find(before[i].name), i);
            }
            // Checked for removed colours too: a record still flagged as a tint must point to a
            // base that stands.
            if (now.flags & kColorIsTint) {
                EXPECT_EQ(colors.At(now.tintBase).flags & kColorRemoved, 0);
            }
        }
        // The count has to agree even when the removal ended with an error, so it must cover what
        // was really removed up to then.
        EXPECT_EQ(removed, result.colorsRemoved);
        // No injection means the removal finished in fewer than n operations. The fault points are
        // used up, and this undisturbed run must succeed and remove something.
        if (injected == 0) {
            EXPECT_EQ(err, lc::kNoErr);
            EXPECT_GT(removed, 0);
            break;
        }
    }
    EXPECT_GT(failures, 1);
}

TEST_F(UnusedColorsTest, InToolStateOneOnlyTextStylesAndDefaultsKeepColours)
{
    UnusedColorsResult result;
    ASSERT_EQ(RemoveUnusedColors(m_colors.Colors(), 0, m_colors.Names(), kToolStateNoObjectScan,
                                 1, &result),
              lc::kNoErr);
    // Objects alone use Page fill and Master line, so without the object scan they go. The graphic
    // stays by its use count, which needs no scan.
    const std::set<std::uint16_t> removed = Removed();
    EXPECT_TRUE(removed.count(kPageFill));
    EXPECT_TRUE(removed.count(kMasterLine));
    EXPECT_FALSE(removed.count(kRunType));
    EXPECT_FALSE(removed.count(kGraphic));   // placed graphics use it
    EXPECT_FALSE(removed.count(kDefaultFill));
}

TEST_F(UnusedColorsTest, InksNoColourNamesGoWithTheColours)
{
    std::int16_t id = -1;
    ASSERT_EQ(NewStoreList(m_pub.Store(), kInkListType, &id), lc::kNoErr);
    HSTORELIST inks = 0;
    ASSERT_EQ(OpenStoreList(m_pub.Store(), id, 1, &inks), lc::kNoErr);
    // Page fill is the name of a colour of the case and Orphan is not. Process is not either; what
    // sets it apart is its process-ink id. One ink is expected to go and two to stay.
    std::vector<InkRecord> records(3);
    std::strcpy(records[0].name, "Page fill");   // a spot colour's plate: used
    records[0].id = 7;
    std::strcpy(records[1].name, "Orphan");
    records[1].id = 8;
    std::strcpy(records[2].name, "Process");
    records[2].id = kProcessInkCyan;
    ASSERT_EQ(FSInsertBytes(inks, -2, 3, 0, records.data()), lc::kNoErr);
    UnusedColorsResult result;
    // With the queue empty the questions are answered keep; the summary still comes and counts the
    // one ink.
    ASSERT_EQ(RemoveUnusedColors(m_colors.Colors(), inks, m_colors.Names(), 0, 0, &result),
              lc::kNoErr);
    EXPECT_EQ(result.inksRemoved, 1);
    ASSERT_EQ(FSGetListElementCount(inks), 2u);
    InkRecord first{};
    ASSERT_EQ(FSReadBytes(inks, 0, 1, &first), lc::kNoErr);
    EXPECT_STREQ(first.name, "Page fill");
    ASSERT_EQ(g_summaries.size(), 1u);
    EXPECT_EQ(g_summaries[0].second, 1);
    ASSERT_EQ(CloseStoreList(&inks), lc::kNoErr);
}

}  // namespace
