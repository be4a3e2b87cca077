// The 6.0 passes over built 6.0 publications, and the record converters on damaged records.
#include "convert/Convert60.h"
#include "convert/ConvertDriver.h"
#include "convert/fixture/Old4xFixture.h"
#include "convert/fixture/Old5xFixture.h"
#include "convert/fixture/Old60Fixture.h"
#include "convert/tests/ConvTestKit.h"

#include "store/DefaultsRecord.h"
#include "store/Layers.h"
#include "store/PageRecords.h"
#include "store/StoreDescription.h"
#include "store/tests/ServiceDoubles.h"

#include "text/TextSpecs.h"

#include "platform/base/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using convtest::Bytes;
using convtest::Records;
using convtest::TextAt;
using convtest::W16;
using convtest::W32;

struct Seen {
    int alerts = 0;
    std::int16_t reason = 0;
    int queries = 0;
    // The reply to the question about cutting short text. ShortRunsAskOnceWhetherToCutTheText
    // shows both values: 6 cuts the text to its runs, 7 keeps the text and lengthens the last run.
    std::int16_t answer = 6;
    int polls = 0;           // stories begun
    int cancelAtPoll = -1;   // the story at whose start the user cancels; -1 never
};

// The callbacks capture nothing, so they and the tests share this one object. It outlives a single
// test, which is why SetUp puts it back to its defaults.
Seen& TheSeen()
{
    static Seen seen;
    return seen;
}

class Convert60Test : public testing::Test {
protected:
    // The quiet services go in first and the shell with the recording callbacks after them. The
    // shared state is cleared last, so a test that scripts a reply or a cancel must do so after
    // this has run. The loops that call SetUp themselves set their values below that call for the
    // same reason.
    void SetUp() override
    {
        servicetest::RegisterQuietServices();
        ShellServices shell = servicetest::QuietShell();
        shell.errorAlertWithReason = [](std::int16_t message, std::int16_t reason) {
            // Other alerts are not counted. The reason is overwritten by each conversion alert, so
            // it tells of the last one.
            if (message == kErrConversionAlert) {
                ++TheSeen().alerts;
                TheSeen().reason = reason;
            }
        };
        shell.queryAlert = [](std::int16_t question, const char*) -> std::int16_t {
            // Questions other than the one about cutting text get a fixed 2 and leave the query
            // count alone.
            if (question != kQueryCutShortText)
                return 2;
            ++TheSeen().queries;
            return TheSeen().answer;
        };
        // True means carry on, false means the user cancelled. The count of stories only grows
        // during a conversion, so once it reaches cancelAtPoll each later poll answers false as
        // well. With -1 the first test is true and no cancel happens.
        shell.pollProgressCancel = [] {
            return TheSeen().cancelAtPoll < 0 || TheSeen().polls < TheSeen().cancelAtPoll;
        };
        shell.setProgressLine2 = [](std::uint16_t id, const char*, const char*) {
            // The story is counted before the answer is worked out, so the call that announces a
            // story can itself cancel it. With cancelAtPoll at 2, the first announcement gives 1 <
            // 2 and goes on, the second gives 2 < 2 and stops.
            if (id == kConvertingStoryString)
                ++TheSeen().polls;
            return TheSeen().cancelAtPoll < 0 || TheSeen().polls < TheSeen().cancelAtPoll;
        };
        ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
        TheSeen() = Seen{};
        *CurrentPubChange() = DocumentState{};
    }
    void TearDown() override
    {
        // A handle of 0 stands for a store the test did not make, as with tests that call a record
        // converter directly, and is skipped.
        for (HSTORE store : {m_source, m_target})
            if (store)
                lc::IgnoreCode(FSCloseStore(store, 1), "test stores");
        *CurrentPubChange() = DocumentState{};
        UnregisterAllServices();
    }

    // Builds the old publication, makes a new target and converts between them. The result is
    // handed back unchecked, because some tests expect a failure. The build is checked with
    // EXPECT_EQ, as googletest's ASSERT macros can only be used in functions returning void. Both
    // stores stay open for the test to read, and TearDown closes them.
    lc::ErrCode Convert(const Old60Options& options)
    {
        EXPECT_EQ(BuildOld60Store(options, &m_source, &m_made), lc::kNoErr);
        m_target = convtest::NewStore();
        return ConvertFile(m_source, m_target);
    }

    // The document record is the first record of the target's root list, and the tests reach the
    // other lists from the ids it holds. On an empty root list at() throws, which fails the test
    // instead of reading past the end.
    Bytes Document() { return Records(m_target, FSRootListId(m_target)).at(0); }

    HSTORE m_source = 0;
    HSTORE m_target = 0;
    // What the builder put into the source, such as the object kinds and keys, so that the tests
    // compare with it and not with repeated literals.
    Old60Made m_made;
};

// Both layouts convert into the same publication: its lists made, its pages, objects,
// stories and links as the old ones, and the fields the current layout adds set.
TEST_F(Convert60Test, BothLayoutsConvertIntoTheCurrentLayout)
{
    for (const bool variant : {true, false}) {
        SCOPED_TRACE(variant ? "variant" : "plain");
        // googletest has already run SetUp once for the whole test. Each pass of the loop runs the
        // pair again, so the second layout starts with new stores, cleared counters and a fresh
        // document state.
        TearDown();
        SetUp();
        Old60Options options;
        options.variant = variant;
        ASSERT_EQ(Convert(options), lc::kNoErr);
        EXPECT_EQ(TheSeen().alerts, 0) << TheSeen().reason;

        const Bytes doc = Document();
        // The size is asserted before the fields are read, since the offsets below run to 2462 and
        // would leave a shorter record.
        ASSERT_EQ(doc.size(), kDefaultsRecordSize);
        EXPECT_EQ(W16(doc, 50), 10);
        EXPECT_EQ(lc::LoadLE16(doc.data() + 916), 0x1123) << "bits 12-15 become bit 12";
        EXPECT_EQ(doc[929], 1);
        EXPECT_EQ(W16(doc, 2274), 240);
        EXPECT_EQ(doc[2301], 1);
        EXPECT_EQ(W16(doc, 2462), -1);
        EXPECT_STREQ(reinterpret_cast<const char*>(doc.data() + 592), "LPT1:");
        EXPECT_EQ(W16(doc, 64), 0) << "the right page";
        EXPECT_EQ(W16(doc, 68), 12240);

        // Lists hang together by id: a 16-bit word in one record names a list in the same store,
        // and Records reads that list's records. Here word 2444 of the document names the layer
        // list. Further down, word 2 of a page leads to its objects and words 0 to 18 of a story
        // to its text, runs and links.
        const auto layers = Records(m_target, W16(doc, 2444));
        ASSERT_EQ(layers.size(), 1u);
        // The mask keeps just the two flags, so this says shown and not locked, whatever the other
        // bits of the word are.
        EXPECT_EQ(W16(layers[0], 32) & (kLayerShown | kLayerLocked), kLayerShown);
        EXPECT_TRUE(Records(m_target, W16(doc, 28)).empty())
            << "no type-50 list in the fixture: an empty type-51 list";
        EXPECT_NE(W16(doc, 2460), -1);

        const auto pages = Records(m_target, W16(doc, 2));
        ASSERT_EQ(pages.size(), 10u);
        const auto objects = Records(m_target, W16(pages[0], 2));
        ASSERT_EQ(objects.size(), m_made.objectCount);
        // Objects are compared by position, so this also checks that the conversion keeps their
        // order within the page.
        for (std::size_t i = 0; i < objects.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(objects[i].size(), kNewObjectSize);
            EXPECT_EQ(objects[i][0], m_made.objectKinds[i]);
            EXPECT_EQ(W32(objects[i], 254), m_made.objectKeys[i]);
            EXPECT_EQ(objects[i][230], 1) << "layer 1";
            EXPECT_EQ(W32(objects[i], 246), -1);
            EXPECT_EQ(W32(objects[i], 250), -1);
        }
        EXPECT_EQ(Records(m_target, W16(doc, 4)).size(), 2u);

        const auto stories = Records(m_target, W16(doc, 6));
        ASSERT_EQ(stories.size(), 1u);
        const Bytes& story = stories[0];
        EXPECT_EQ(W32(story, 36), m_made.storyKey);
        EXPECT_EQ(W16(story, 30), -1);
        EXPECT_EQ(Records(m_target, W16(story, 4)).size(), 100u);
        const auto charRuns = Records(m_target, W16(story, 6));
        ASSERT_EQ(charRuns.size(), 1u);
        EXPECT_EQ(charRuns[0].size(), 38u);
        EXPECT_EQ(charRuns[0][37], variant ? 0x5A : 0) << "plain runs widen with zeros";
        const auto paraRuns = Records(m_target, W16(story, 8));
        ASSERT_EQ(paraRuns.size(), 1u);
        if (!variant) {
            lc::ParaSpec defaults{};
            // The plain layout's paragraph runs take bytes 80 to 91 from the default paragraph
            // spec. The expected bytes come from the same initialiser and not from literals, so
            // the check follows a change of the defaults.
            lc::InitDefaultParaSpec(defaults, 0, lc::MeasureSystem::Inch);
            EXPECT_EQ(std::memcmp(paraRuns[0].data() + 80,
                                  reinterpret_cast<const std::uint8_t*>(&defaults) + 80, 12),
                      0);
            EXPECT_EQ(W16(paraRuns[0], 0), 100);
        }
        // These two lists hold the extended runs. A text of 100 characters fits into one run of
        // each; LongPlainStoryGetsExtendedRunsOfAtMost65535 covers the split.
        for (std::size_t at : {16, 18})
            EXPECT_EQ(Records(m_target, W16(story, at)).size(), 1u) << at;
        const auto inlines = Records(m_target, W16(story, 12));
        ASSERT_EQ(inlines.size(), 2u) << "the graphic, and a run over the rest of the text";
        EXPECT_EQ(inlines[0][4], 4) << "the embedded box";
        EXPECT_NE(W32(inlines[0], 258), 0) << "a new key";
        EXPECT_EQ(inlines[1][4], 0) << "no object";
        EXPECT_EQ(W16(inlines[0], 0) + W16(inlines[1], 0), 100) << "runs over the whole text";

        // The text blocks are tied to the story's link records.
        const auto links = Records(m_target, W16(story, 0));
        ASSERT_EQ(links.size(), 2u);
        const auto second = Records(m_target, W16(pages[1], 2));
        ASSERT_EQ(second.size(), 1u);
        // The first page's text block is its last object, and the second page holds nothing but
        // the story's other block.
        const Bytes& firstBlock = objects[m_made.objectCount - 1];
        // Checked before the comparison with the link record, because two words of -1 would also
        // be equal and prove no tie.
        EXPECT_NE(W16(firstBlock, 44), -1);
        EXPECT_EQ(W16(links[0], 16), W16(firstBlock, 44));
        EXPECT_EQ(W16(links[1], 16), W16(second[0], 44));
        // The two values share no bit, so the word must be 0x007F: 0x005B with 0x0024 added to it.
        EXPECT_EQ(lc::LoadLE16(links[0].data() + 18), 0x005B | 0x0024);

        const auto linkRecords = Records(m_target, W16(doc, 10));
        ASSERT_EQ(linkRecords.size(), 1u);
        // 501 is the new number of old kind 8, that is 8 + 493; LinkKindCodesMoveToTheirNewNumbers
        // has the whole rule.
        EXPECT_EQ(W16(linkRecords[0], 306), 501);

        const auto styles = Records(m_target, W16(doc, 14));
        ASSERT_EQ(styles.size(), 2u);
        EXPECT_STREQ(reinterpret_cast<const char*>(styles[0].data() + 296), "Body");
        EXPECT_STREQ(reinterpret_cast<const char*>(styles[1].data() + 296), "Caption");
        EXPECT_EQ(lc::LoadLE16(styles[0].data()), 0x0001);

        const auto print = Records(m_target, W16(doc, 2450));
        ASSERT_EQ(print.size(), 1u);
        EXPECT_EQ(lc::LoadLE16(print[0].data()), 0x0001);
        EXPECT_EQ(lc::LoadLE16(print[0].data() + 4), 0x0001);
        EXPECT_EQ(lc::LoadLE16(print[0].data() + 492), 0x0001);
    }
}

// The damaged publication converts with one alert naming the first error; what is damaged is
// cut (guides), dropped (the story without runs) or marked (the kind-13 object).
TEST_F(Convert60Test, DamagedPublicationConvertsWithOneAlert)
{
    Old60Options options;
    options.damaged = true;
    // Damage does not fail the conversion. It comes back as kNoErr, and the errors found on the
    // way show up only through the alert.
    ASSERT_EQ(Convert(options), lc::kNoErr);
    EXPECT_EQ(TheSeen().alerts, 1);
    const Bytes doc = Document();
    // The field takes 32 bytes, 848 to 879: 31 characters and the terminator at 879. The next
    // field begins at 880, so the check of its text also shows that the first one did not run over
    // into it.
    EXPECT_EQ(doc[848 + 31], 0) << "an unterminated text ends within its field";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(doc.data() + 848)), std::string(31, 'X'));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(doc.data() + 880)), std::string(31, 'Y'));
    const auto pages = Records(m_target, W16(doc, 2));
    ASSERT_EQ(pages.size(), 10u);
    // All 120 words of the guide area go to the count from the start, which leaves none for the
    // count from the end. PageGuidesAreCopiedByTheirCountsWithinTheArea shows the same outcome for
    // counts of 200 and 0.
    EXPECT_EQ(W16(pages[2], 20), 120);
    EXPECT_EQ(W16(pages[2], 22), 0);
    EXPECT_EQ(Records(m_target, W16(doc, 6)).size(), 1u) << "the story without runs is dropped";
    const auto styles = Records(m_target, W16(doc, 14));
    ASSERT_EQ(styles.size(), 2u);
    EXPECT_STREQ(reinterpret_cast<const char*>(styles[1].data() + 296), "1")
        << "the unnamed style is rebuilt under a number";
    EXPECT_EQ(W16(styles[1], 262), 120);
    EXPECT_EQ(W16(styles[1], 178), 480);
    const auto objects = Records(m_target, W16(pages[0], 2));
    // The object is found by its kind byte, so the test does not depend on where the builder
    // placed it.
    const auto odd = std::find_if(objects.begin(), objects.end(),
                                  [](const Bytes& r) { return r[0] == 13; });
    ASSERT_NE(odd, objects.end());
    // The first word holds the kind in its low byte and flags above it. The mask takes bits 8 to
    // 12, leaves the 13 out, and expects bit 12 alone to be set.
    EXPECT_EQ(lc::LoadLE16(odd->data()) & 0x1F00, 0x1000);
}

// Guide counts name words from the area's start and from its end; only those are copied, and
// counts past the 120 words of the area are cut to it and reported.
TEST_F(Convert60Test, PageGuidesAreCopiedByTheirCountsWithinTheArea)
{
    // down counts guide words from the start of the area, up from its end. The kept values are the
    // counts expected in the converted record, and code is what the converter returns for them.
    struct Case {
        std::uint16_t down, up;
        std::uint16_t keptDown, keptUp;
        lc::ErrCode code;
    };
    // The count from the start is served first and the other gets what is left. For 100 and 100
    // the first keeps 100 and the second 120 - 100 = 20. For 65535 twice, the first is cut to 120
    // and nothing remains; that case also shows that the counts are taken as unsigned, since as
    // signed words they would be -1.
    const Case cases[] = {
        {3, 2, 3, 2, lc::kNoErr},       {200, 0, 120, 0, kErrConvListMismatch},
        {0, 200, 0, 120, kErrConvListMismatch}, {100, 100, 100, 20, kErrConvListMismatch},
        {65535, 65535, 120, 0, kErrConvListMismatch},
    };
    for (const bool variant : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << variant << " " << c.down << "/" << c.up);
            ConvContext ctx;
            // The source version tells the converter which layout it reads: 0x8600 for the
            // variant, 0x0600 for the plain one.
            ctx.sourceVersion = variant ? 0x8600 : 0x0600;
            Bytes old(kPageRecordSize60, 0);
            lc::StoreLE16(old.data() + 20, c.down);
            lc::StoreLE16(old.data() + 22, c.up);
            // The words get the distinct values 1000 to 1119, so a word copied to a wrong place is
            // noticed and not only a missing one.
            for (std::size_t i = 0; i < kGuideAreaWords; ++i)
                lc::StoreLE16(old.data() + kGuideAreaOffset + 2 * i,
                              static_cast<std::uint16_t>(1000 + i));
            // The output starts out as 0xEE bytes, not zeros. The zeros expected between the two
            // kept ends must therefore be written by the converter itself.
            Bytes rec(kPageRecordSize60, 0xEE);
            EXPECT_EQ(ConvertPageRecord60(&ctx, old.data(), rec.data()), c.code);
            EXPECT_EQ(W16(rec, 20), c.keptDown);
            EXPECT_EQ(W16(rec, 22), c.keptUp);
            // For the plain layout only the counts and the returned code are compared here, not
            // the words of the area.
            if (!variant)
                continue;
            for (std::size_t i = 0; i < kGuideAreaWords; ++i) {
                // With counts of 3 and 2 the words 0 to 2 and 118 to 119 are kept, giving 1000 to
                // 1002 and 1118 to 1119, and the 115 words between them are 0.
                const bool kept = i < c.keptDown || i >= kGuideAreaWords - c.keptUp;
                ASSERT_EQ(W16(rec, kGuideAreaOffset + 2 * i), kept ? 1000 + i : 0) << i;
            }
        }
    }
}

// Link kinds 0-6 stay, 7 becomes 0 and 8 and above move up by 493.
TEST_F(Convert60Test, LinkKindCodesMoveToTheirNewNumbers)
{
    ConvContext ctx;
    // The values stand on both sides of each change of rule: 6 is the last to stay, 7 is the
    // single one that becomes 0, and 8 is the first to move, to 8 + 493 = 501. In the same way 10
    // becomes 503.
    for (const auto& [from, to] : {std::pair{6, 6}, {7, 0}, {8, 501}, {10, 503}, {0, 0}}) {
        Bytes old(kLinkRecordSize60, 0);
        lc::StoreLE16(old.data() + 306, static_cast<std::uint16_t>(from));
        for (std::size_t at : {312, 314, 316, 326})
            lc::StoreLE16(old.data() + at, 0xFFFF);
        Bytes rec(kLinkRecordSize60, 0);
        EXPECT_EQ(ConvertLinkRecord60(&ctx, old.data(), rec.data()), lc::kNoErr);
        EXPECT_EQ(W16(rec, 306), to) << from;
    }
}

// An object's group key comes over; 6.0 named no group with -1, or 0 for a frame's content,
// and the current layout names none with -1 (a 0 would put every object into group 0).
TEST_F(Convert60Test, ObjectsKeepTheirGroupKeys)
{
    ConvContext ctx;
    for (const auto& [from, to] : {std::pair{-1, -1}, {0, -1}, {17, 17}}) {
        Bytes old(kOld60ObjectSize, 0);
        old[0] = 3;
        lc::StoreLE16(old.data() + 26, 0xFFFF);
        // The key moves from offset 118 of the old record to offset 220 of the new one. It is a
        // signed 32-bit value, and -1 is stored as four 0xFF bytes.
        lc::StoreLE32(old.data() + 118, static_cast<std::uint32_t>(from));
        Bytes rec(kNewObjectSize, 0);
        EXPECT_EQ(ConvertObject60(&ctx, old.data(), rec.data()), lc::kNoErr);
        EXPECT_EQ(static_cast<std::int32_t>(W32(rec, 220)), to) << from;
    }
}

// The shapes of page 1 and the story's type come out drawable: their colour is the black of
// the four fixed colours the list starts with, at full tint (the words drawing takes: a line's
// object colour and the tint at 224, a box's or ellipse's line colour at 40 and tint at 44).
// Colour 0 is "no colour": a publication whose shapes named it showed only the placeholders
// of its placed graphics.
TEST_F(Convert60Test, ShapesAndTypeKeepTheirColourAndTint)
{
    for (const bool variant : {true, false}) {
        SCOPED_TRACE(variant ? "variant" : "plain");
        TearDown();
        SetUp();
        Old60Options options;
        options.variant = variant;
        ASSERT_EQ(Convert(options), lc::kNoErr);
        const Bytes doc = Document();
        const auto colours = Records(m_target, W16(doc, 16));
        // Guards the reads of record 3 below. The shapes and the type name their colour by its
        // index in this list, so the 3 expected of them further down means this record.
        ASSERT_GE(colours.size(), 4u);
        EXPECT_EQ(TextAt(colours[3], 0), "Black");
        EXPECT_EQ(W16(colours[3], 36), 0) << "a process colour";
        EXPECT_EQ(lc::LoadLE16(colours[3].data() + 44), 65535) << "all black";
        const auto pages = Records(m_target, W16(doc, 2));
        ASSERT_FALSE(pages.empty());
        int shapes = 0;
        for (const Bytes& object : Records(m_target, W16(pages[0], 2))) {
            const std::uint8_t kind = object[0];
            // Kinds 3, 4 and 5 are the line, the box and the ellipse. The page's other objects,
            // such as the text block, are passed over.
            if (kind != 3 && kind != 4 && kind != 5)
                continue;
            SCOPED_TRACE(kind);
            ++shapes;
            // A line keeps colour and tint in other words than the closed shapes, so the offsets
            // depend on the kind.
            const bool line = kind == 3;
            EXPECT_EQ(W16(object, line ? 4 : 40), 3);
            EXPECT_EQ(W16(object, line ? 224 : 44), 100);
            EXPECT_NE(W32(object, 34), 0) << "a stroke weight";
        }
        // Without this count the loop would also pass on a page where no shape had come through at
        // all.
        EXPECT_EQ(shapes, 3) << "a line, a box and an ellipse";
        const auto stories = Records(m_target, W16(doc, 6));
        ASSERT_EQ(stories.size(), 1u);
        for (const Bytes& run : Records(m_target, W16(stories[0], 6)))
            EXPECT_EQ(W16(run, 8), 3) << "type in black";
    }
}

// Runs of 90 over 100 characters: a yes cuts the text, and later stories are cut without
// asking; a no lengthens the last run.
TEST_F(Convert60Test, ShortRunsAskOnceWhetherToCutTheText)
{
    for (const std::int16_t answer : {6, 7}) {
        SCOPED_TRACE(answer);
        TearDown();
        SetUp();
        // Must follow SetUp, which puts the answer back to 6.
        TheSeen().answer = answer;
        Old60Options options;
        // The runs cover 90 of the text's 100 characters. With the extra story two stories fall
        // short, so a second question could be asked.
        options.charRunTotal = 90;
        options.extraStories = 1;
        ASSERT_EQ(Convert(options), lc::kNoErr);
        // One question for two short stories, with either answer: the reply given for the first
        // story holds for the second too.
        EXPECT_EQ(TheSeen().queries, 1);
        const auto stories = Records(m_target, W16(Document(), 6));
        ASSERT_EQ(stories.size(), 2u);
        for (const Bytes& story : stories) {
            // The text list has one element per character, so its record count is the length of
            // the text. It must agree with the length in the single run, checked below: 90 and 90
            // after a yes, 100 and 100 after a no.
            EXPECT_EQ(Records(m_target, W16(story, 4)).size(), answer == 6 ? 90u : 100u);
            const auto runs = Records(m_target, W16(story, 6));
            ASSERT_EQ(runs.size(), 1u);
            EXPECT_EQ(W16(runs[0], 0), answer == 6 ? 90 : 100);
        }
    }
}

// A plain story of 70,000 characters gets extended runs of 65,535 and 4,465.
TEST_F(Convert60Test, LongPlainStoryGetsExtendedRunsOfAtMost65535)
{
    Old60Options options;
    options.variant = false;
    // A run's length is a 16-bit word, so 65535 is the most one run can cover. The remaining 70000
    // - 65535 = 4465 characters need a second run.
    options.storyChars = 70000;
    ASSERT_EQ(Convert(options), lc::kNoErr);
    const Bytes story = Records(m_target, W16(Document(), 6)).at(0);
    for (std::size_t at : {16, 18}) {
        const auto runs = Records(m_target, W16(story, at));
        ASSERT_EQ(runs.size(), 2u);
        // Read unsigned with LoadLE16, because W16 gives signed values and would show this length
        // as -1.
        EXPECT_EQ(lc::LoadLE16(runs[0].data()), 65535);
        EXPECT_EQ(lc::LoadLE16(runs[1].data()), 4465);
    }
}

// Twelve page records in a publication of ten pages: ten pages converted.
TEST_F(Convert60Test, PagesBeyondTheDocumentsCountAreDropped)
{
    Old60Options options;
    options.pageRecords = 12;
    ASSERT_EQ(Convert(options), lc::kNoErr);
    EXPECT_EQ(Records(m_target, W16(Document(), 2)).size(), 10u);
    // The pass still returns kNoErr; the surplus records are reported through the alert and its
    // reason.
    EXPECT_EQ(TheSeen().reason, kErrConvListMismatch);
}

// A cancel while the stories convert ends the pass with 6506; pages stay converted.
TEST_F(Convert60Test, CancelDuringTheStoriesEndsThePass)
{
    Old60Options options;
    // Three more stories beside the usual one make four in the source, so a cancel at the second
    // leaves some undone.
    options.extraStories = 3;
    TheSeen().cancelAtPoll = 2;   // while the second story converts
    EXPECT_EQ(Convert(options), kErrUserCancelled);
    // The two lists checked here are converted before the stories, so they are complete although
    // the pass ended early.
    EXPECT_EQ(Records(m_target, W16(Document(), 2)).size(), 10u);
    EXPECT_EQ(Records(m_target, W16(Document(), 4)).size(), 2u);
    // Only fewer than the source's four is required. How much of the story under way at the cancel
    // remains is left open.
    EXPECT_LT(Records(m_target, W16(Document(), 6)).size(), 4u);
}

// The program's default font before the conversion becomes the converted publication's
// default font when its font list has it; otherwise the converted default stays.
TEST_F(Convert60Test, TheDefaultFontIsLookedUpInTheConvertedFontList)
{
    // Of the two names only Gulim is in the built publication's font list, where it is record 1.
    // Dotum is not there.
    for (const char* current : {"Gulim", "Dotum"}) {
        SCOPED_TRACE(current);
        TearDown();
        SetUp();
        // A small store with a font list of one record plays the publication that is current
        // before the conversion.
        STOREDESC desc;
        ASSERT_EQ(InitStoreDesc(&desc, false, true), lc::kNoErr);
        HSTORE defaults = 0;
        ASSERT_EQ(FSCreateStore(&desc, &defaults), lc::kNoErr);
        FreeStoreDesc(&desc);
        std::int16_t fonts = -1;
        ASSERT_EQ(FSNewList(defaults, 19, &fonts), lc::kNoErr);
        HSTORELIST list = 0;
        ASSERT_EQ(FSOpenList(defaults, fonts, 1, &list), lc::kNoErr);
        // The name stands at the start of the record. The record is zeroed first, so the bytes
        // after the name terminate it.
        Bytes font(94, 0);
        std::memcpy(font.data(), current, std::strlen(current));
        // A position of -2 adds the record at the end of the list, here and in the other inserts
        // of these tests.
        ASSERT_EQ(FSInsertBytes(list, -2, 1, 0, font.data()), lc::kNoErr);
        ASSERT_EQ(FSCloseList(list), lc::kNoErr);
        {
            // The braces end the change object's life before Convert runs. The block has to come
            // after SetUp, which resets the document state.
            CurrentPubChange change;
            change->store = defaults;
            change->settings.fontListId = fonts;
            change->settings.typeSpec[2] = 0;   // the default font: record 0
            change->settings.typeSpec[3] = 0;
        }
        ASSERT_EQ(Convert(Old60Options{}), lc::kNoErr);
        // The current font is record 0 of its own list but record 1 of the converted one, so Gulim
        // giving 1 shows that the name is looked up and the index not simply carried over. Dotum
        // finds no match and leaves the converted default, 0.
        EXPECT_EQ(W16(Document(), 962), std::strcmp(current, "Gulim") == 0 ? 1 : 0);
        // This store is the test's own; TearDown closes only the source and the target.
        EXPECT_EQ(FSCloseStore(defaults, 1), lc::kNoErr);
    }
}

// A document list of two records, or none, is no publication to convert.
TEST_F(Convert60Test, NoSingleDocumentRecordIsNotConvertible)
{
    // The value picks the damage: 1 adds a second document record, 2 removes the single one there
    // is.
    for (const std::uint32_t extra : {1u, 2u}) {
        TearDown();
        SetUp();
        ASSERT_EQ(BuildOld60Store(Old60Options{}, &m_source, &m_made), lc::kNoErr);
        HSTORELIST root = 0;
        ASSERT_EQ(FSOpenList(m_source, FSRootListId(m_source), 1, &root), lc::kNoErr);
        if (extra == 1)
            ASSERT_EQ(FSInsertElements(root, -2, 1, 0, nullptr), lc::kNoErr);
        else
            ASSERT_EQ(FSChangeElements(root, 1, 0, 1, 0, 0), lc::kNoErr);
        ASSERT_EQ(FSCloseList(root), lc::kNoErr);
        // The target is made by hand, not through Convert, because the source's root list has to
        // be changed between building and converting.
        STOREDESC desc;
        ASSERT_EQ(InitStoreDesc(&desc, false, true), lc::kNoErr);
        ASSERT_EQ(FSCreateStore(&desc, &m_target), lc::kNoErr);
        FreeStoreDesc(&desc);
        EXPECT_EQ(ConvertFile(m_source, m_target), kErrNotConvertible);
    }
}

// Texts are copied within their fields and always terminated.
TEST_F(Convert60Test, FieldTextsStayInsideTheirFields)
{
    struct Case {
        const char* what;
        Bytes from;
        std::string expected;
    };
    // The field is six bytes long, so at most five characters and a terminator fit. The
    // unterminated case therefore loses its last letter.
    const Case cases[] = {
        {"terminated", {'a', 'b', 0, 'z', 'z', 'z'}, "ab"},
        {"unterminated", {'a', 'b', 'c', 'd', 'e', 'f'}, "abcde"},
        {"empty", {0, 'x', 'x', 'x', 'x', 'x'}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Filled with 0xEE so that the loop below can tell a cleared byte from an untouched one.
        // The rest of the field must be zero, not just the byte after the text, and the old bytes
        // behind the source's terminator must not come over.
        Bytes to(6, 0xEE);
        CopyFieldText(to.data(), c.from.data(), to.size());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(to.data())), c.expected);
        for (std::size_t i = c.expected.size(); i < to.size(); ++i)
            EXPECT_EQ(to[i], 0) << i;
    }
}

// Paragraph runs end at paragraph ends: a boundary inside a paragraph moves behind its end,
// runs left empty go, the last reaches the end of the text.
TEST_F(Convert60Test, ParagraphRunsAreAlignedToParagraphEnds)
{
    // The run lengths before and after the alignment, in characters; '\r' ends a paragraph.
    struct Case {
        const char* text;
        std::vector<std::uint16_t> runs;
        std::vector<std::uint16_t> expected;
    };
    // In "ab\rcd\r" the paragraphs end at 3 and 6. Runs of 1, 1 and 4 end at 1, 2 and 6: the first
    // end moves to 3, the second does too and leaves its run empty, so it goes, and the third
    // covers 3 to 6. That gives 3 and 3. Without any '\r' the first run takes all six characters.
    // In "ab\rcd" the last run grows to the end of the text, 3 to 5.
    const Case cases[] = {
        {"ab\rcd\r", {3, 3}, {3, 3}},
        {"ab\rcd\r", {2, 4}, {3, 3}},
        {"ab\rcd\r", {1, 1, 4}, {3, 3}},
        {"abcdef", {2, 2, 2}, {6}},
        {"ab\rcd", {1, 1}, {3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        STOREDESC desc;
        ASSERT_EQ(InitStoreDesc(&desc, false, true), lc::kNoErr);
        HSTORE store = 0;
        ASSERT_EQ(FSCreateStore(&desc, &store), lc::kNoErr);
        FreeStoreDesc(&desc);
        std::int16_t textId = -1;
        std::int16_t runId = -1;
        ASSERT_EQ(FSNewList(store, 13, &textId), lc::kNoErr);
        ASSERT_EQ(FSNewList(store, 11, &runId), lc::kNoErr);
        HSTORELIST text = 0;
        HSTORELIST runs = 0;
        ASSERT_EQ(FSOpenList(store, textId, 1, &text), lc::kNoErr);
        ASSERT_EQ(FSOpenList(store, runId, 1, &runs), lc::kNoErr);
        // The text goes in as one element per character, without the C string's terminator, so the
        // element count equals the length the runs must cover.
        ASSERT_EQ(FSInsertBytes(text, -2, std::strlen(c.text), 0, c.text), lc::kNoErr);
        for (std::uint16_t length : c.runs) {
            Bytes run(kParaSpecSize, 0);
            lc::StoreLE16(run.data(), length);
            ASSERT_EQ(FSInsertBytes(runs, -2, 1, 0, run.data()), lc::kNoErr);
        }
        // Changes the run list in place through the open handle. Runs can disappear, so the loop
        // below asks for the count anew and does not use that of the input.
        ASSERT_EQ(AlignParaRunsToParaEnds(text, runs), lc::kNoErr);
        std::vector<std::uint16_t> got;
        for (std::uint32_t i = 0; i < FSGetListElementCount(runs); ++i)
            got.push_back(lc::LoadLE16(FSLockElement(runs, static_cast<std::int32_t>(i), 0)));
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(FSCloseList(runs), lc::kNoErr);
        EXPECT_EQ(FSCloseList(text), lc::kNoErr);
        EXPECT_EQ(FSCloseStore(store, 1), lc::kNoErr);
    }
}

}  // namespace

namespace {

// The fuzz target's seeds are the built publications: an image read back into a store holds
// the same lists, and converts as the store it came from. With LC_WRITE_CONVERT_SEEDS set to
// the seed folder the images are written there. (The tests run in the folder of their sources.)
TEST_F(Convert60Test, FuzzSeedsAreTheBuiltPublications)
{
    struct Seed {
        const char* name;
        bool variant;
        bool damaged;
        bool fiveX = false;
        bool fourX = false;
    };
    // For the 5x and 4x seeds the variant flag has no effect, as their builders get options of
    // their own. Only the damaged flag reaches them.
    const Seed seeds[] = {{"variant", true, false},        {"plain", false, false},
                          {"variant-damaged", true, true}, {"plain-damaged", false, true},
                          {"5x", true, false, true},       {"5x-damaged", true, true, true},
                          {"4x", true, false, false, true}, {"4x-damaged", true, true, false, true}};
    const char* folder = std::getenv("LC_WRITE_CONVERT_SEEDS");
    for (const Seed& seed : seeds) {
        SCOPED_TRACE(seed.name);
        Old60Options options;
        options.variant = seed.variant;
        options.damaged = seed.damaged;
        Old5xOptions fiveX;
        fiveX.damaged = seed.damaged;
        HSTORE built = 0;
        Old4xOptions fourX;
        fourX.damaged = seed.damaged;
        fourX.bitmapCopy = seed.damaged;
        // fourX is looked at first, then fiveX; with neither set the 6.0 builder is used.
        ASSERT_EQ(seed.fourX   ? BuildOld4xStore(fourX, &built)
                  : seed.fiveX ? BuildOld5xStore(fiveX, &built)
                               : BuildOld60Store(options, &built),
                  lc::kNoErr);
        Bytes image;
        ASSERT_EQ(Old60StoreImage(built, &image), lc::kNoErr);
        EXPECT_EQ(FSCloseStore(built, 1), lc::kNoErr);
        const std::string path = std::string(folder ? folder : "fuzz/corpus") + "/" +
                                 seed.name;
        if (folder) {
            // The stream is a temporary, so the file is flushed and closed at the end of this
            // statement. The read below relies on that to see the whole image.
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(image.data()),
                       static_cast<std::streamsize>(image.size()));
        }
        // Runs whether or not the seeds were just written. Without the variable it compares the
        // stored seeds with what the builders make now, so a changed builder fails here until the
        // seeds are written again. A file that cannot be opened reads as empty and fails too.
        std::ifstream in(path, std::ios::binary);
        const Bytes kept{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(kept, image) << "the seed " << path << " is not the built publication";

        HSTORE source = 0;
        // The 4.x and 5.x images are read back with this same function. Taking an image of the
        // restored store and comparing the bytes shows that nothing was lost on the way.
        ASSERT_EQ(StoreFromOld60Image(image.data(), image.size(), &source), lc::kNoErr);
        Bytes again;
        ASSERT_EQ(Old60StoreImage(source, &again), lc::kNoErr);
        EXPECT_EQ(again, image);
        STOREDESC desc;
        ASSERT_EQ(InitStoreDesc(&desc, false, true), lc::kNoErr);
        HSTORE target = 0;
        ASSERT_EQ(FSCreateStore(&desc, &target), lc::kNoErr);
        FreeStoreDesc(&desc);
        // The damaged seeds must convert without an error code as well.
        EXPECT_EQ(ConvertFile(source, target), lc::kNoErr);
        EXPECT_EQ(FSCloseStore(target, 1), lc::kNoErr);
        EXPECT_EQ(FSCloseStore(source, 1), lc::kNoErr);
    }
}

}  // namespace

namespace {

// A list of `type` in the target holding the records, each of the list's size.
std::int16_t TargetList(HSTORE store, std::uint8_t type, const std::vector<Bytes>& records)
{
    std::int16_t id = -1;
    EXPECT_EQ(FSNewList(store, type, &id), lc::kNoErr);
    HSTORELIST list = 0;
    EXPECT_EQ(FSOpenList(store, id, 1, &list), lc::kNoErr);
    for (const Bytes& r : records) {
        // The insert below is given a count of records and no byte length, so a record of another
        // size would not match what the list takes from it.
        EXPECT_EQ(r.size(), FSGetListElementSize(list));
        EXPECT_EQ(FSInsertBytes(list, -2, 1, 0, r.data()), lc::kNoErr);
    }
    EXPECT_EQ(FSCloseList(list), lc::kNoErr);
    return id;
}

// A record of the list type's size with the id in its last four bytes.
Bytes Keyed(HSTORE store, std::uint8_t type, std::int32_t id)
{
    // The record size is known only to an open list, so an empty list of the type is made, asked
    // for it and deleted again. The store is left without the probe.
    std::int16_t probe = -1;
    EXPECT_EQ(FSNewList(store, type, &probe), lc::kNoErr);
    HSTORELIST list = 0;
    EXPECT_EQ(FSOpenList(store, probe, 0, &list), lc::kNoErr);
    Bytes r(FSGetListElementSize(list), 0);
    EXPECT_EQ(FSCloseList(list), lc::kNoErr);
    EXPECT_EQ(FSDeleteList(store, probe), lc::kNoErr);
    lc::StoreLE32(r.data() + r.size() - 4, static_cast<std::uint32_t>(id));
    return r;
}

}  // namespace

// The text blocks of one object list, their stories mixed: each story's link record named by
// a block gets that block's word 44, whatever story came between; blocks naming no story or
// no link record, and objects of other kinds, write nothing. The blocks noted at conversion
// stand for the list while it is unchanged; a list changed since is read again.
TEST_F(Convert60Test, TextBlocksOfMixedStoriesInOneListReachTheirLinkRecords)
{
    struct Block {
        std::uint8_t kind;
        std::int32_t story;
        std::int32_t link;
        std::uint16_t word;
    };
    // The good blocks alternate between the stories 5000, 6000 and 5000, so the pass has to leave
    // the first story's link list and come back to it. Each block has a word of its own, which
    // tells whose value arrived: 11 belongs in record 501, 22 in 601 and 33 in 502.
    const Block blocks[] = {
        {1, 5000, 501, 11}, {4, 5000, 502, 99},   // a box with a block's fields
        {1, 6000, 601, 22}, {1, 4242, 502, 98},   // no such story
        {1, 5000, 777, 97},                       // no such link record
        {1, 5000, 502, 33},
    };
    // None gives the pass no notes, AsTheList gives notes whose stamp still fits, and Stale gives
    // notes stamped before the list was changed. The results expected at the end are the same for
    // all three.
    enum class Notes { None, AsTheList, Stale };
    for (const Notes mode : {Notes::None, Notes::AsTheList, Notes::Stale}) {
        SCOPED_TRACE(static_cast<int>(mode));
        TearDown();
        SetUp();
        m_target = convtest::NewStore();
        const auto link = [&](std::int32_t id) {
            Bytes r = Keyed(m_target, 27, id);
            // A mark that none of the blocks carries, so a link record the pass did not reach
            // shows up in the checks.
            lc::StoreLE16(r.data() + 16, 0x7777);
            return r;
        };
        const std::int16_t linksA = TargetList(m_target, 27, {link(501), link(502)});
        const std::int16_t linksB = TargetList(m_target, 27, {link(601)});
        Bytes storyA = Keyed(m_target, 26, 5000);
        Bytes storyB = Keyed(m_target, 26, 6000);
        // Word 0 of a story names its list of link records, which is how the pass gets from a
        // block's story to the record to write.
        lc::StoreLE16(storyA.data(), static_cast<std::uint16_t>(linksA));
        lc::StoreLE16(storyB.data(), static_cast<std::uint16_t>(linksB));
        const std::int16_t stories = TargetList(m_target, 26, {storyA, storyB});

        std::vector<Bytes> objects;
        std::int32_t key = 9000;
        conv60::NotedObjectList noted;
        for (const Block& b : blocks) {
            Bytes r = Keyed(m_target, 25, ++key);
            r[0] = b.kind;
            lc::StoreLE32(r.data() + 32, static_cast<std::uint32_t>(b.story));
            lc::StoreLE32(r.data() + 36, static_cast<std::uint32_t>(b.link));
            lc::StoreLE16(r.data() + 44, b.word);
            objects.push_back(r);
            // Only text blocks are noted. The box is left out, although its story and link fields
            // would match.
            if (b.kind == 1) {
                conv60::TextBlockNote note;
                note.story = static_cast<std::uint32_t>(b.story);
                note.link = static_cast<std::uint32_t>(b.link);
                // A stale note says otherwise than the list.
                lc::StoreLE16(note.word, mode == Notes::Stale ? 0x5555 : b.word);
                noted.blocks.push_back(note);
            }
        }
        const std::int16_t objectList = TargetList(m_target, 25, objects);
        {
            HSTORELIST list = 0;
            ASSERT_EQ(FSOpenList(m_target, objectList, 1, &list), lc::kNoErr);
            // The stamp is taken before the change below. In the stale case it therefore no longer
            // fits the list when the pass compares the two.
            noted.stamp = FSListStamp(list);
            if (mode == Notes::Stale) {
                // Changed after the noting (a byte of the box written).
                std::uint8_t* box = FSLockElement(list, 1, 0);
                ASSERT_NE(box, nullptr);
                // Byte 100 is none of those the test fills in, so the change affects the stamp and
                // not the outcome expected from reading the list again.
                box[100] ^= 1;
                ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(list)), lc::kNoErr);
            }
            ASSERT_EQ(FSCloseList(list), lc::kNoErr);
        }
        conv60::TextBlockNotes notes;
        // Notes are filed under the id of the object list, the same id that word 2 of the page
        // record holds.
        notes.lists[objectList] = noted;
        Bytes page = Keyed(m_target, 5, 1);
        lc::StoreLE16(page.data() + 2, static_cast<std::uint16_t>(objectList));
        // The pass is run by itself on a context filled by hand: entry 0 is the page list, entry 2
        // the story list, and entry 5 holds -1 in place of a list id.
        ConvContext ctx;
        ctx.target = m_target;
        ctx.targetListIds[0] = TargetList(m_target, 5, {page});
        ctx.targetListIds[2] = stories;
        ctx.targetListIds[5] = -1;
        ctx.textBlockNotes = mode == Notes::None ? nullptr : &notes;
        ASSERT_EQ(LinkTextBlocks60(&ctx), lc::kNoErr);

        const auto a = Records(m_target, linksA);
        const auto b = Records(m_target, linksB);
        ASSERT_EQ(a.size(), 2u);
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ(W16(a[0], 16), 11);
        EXPECT_EQ(W16(a[1], 16), 33) << "the story's list again after another story's";
        EXPECT_EQ(W16(b[0], 16), 22);
    }
}
