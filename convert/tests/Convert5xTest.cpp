// The 5.x pass over built 5.x publications, chained into the 6.0 pass, and its record
// converters on damaged records.
#include "convert/Convert5x.h"
#include "convert/Convert60.h"
#include "convert/ConvertDriver.h"
#include "convert/fixture/Old5xFixture.h"
#include "convert/fixture/Old60Fixture.h"
#include "convert/tests/ConvTestKit.h"

#include "store/DefaultsRecord.h"
#include "store/PageRecords.h"
#include "store/StoreDescription.h"
#include "store/tests/ServiceDoubles.h"

#include "platform/base/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using convtest::Bytes;
using convtest::Records;
using convtest::TextAt;
using convtest::W16;

// What the shell callbacks of a test saw and what they answer. The callbacks capture nothing, so
// they reach this state through TheSeen(). The counts and reason are results a test reads after
// the run; answer is an input it sets before.
struct Seen5x {
    int alerts = 0;
    // The first non-zero reason of a conversion alert, printed when a test that expects no alert
    // fails.
    std::int16_t reason = 0;
    int bookAlerts = 0;
    int queries = 0;
    // The reply to the cut-short question: 6 cuts the text, 7 grows the runs.
    std::int16_t answer = 6;
};

// One instance for the whole process, so counts would carry over from test to test if SetUp did
// not reset them.
Seen5x& TheSeen()
{
    static Seen5x seen;
    return seen;
}

// Owns a source and a target store for one test. SetUp registers the services and clears the
// shared state, Convert builds and converts, and TearDown closes whatever handles are set.
class Convert5xTest : public testing::Test {
protected:
    void SetUp() override
    {
        servicetest::RegisterQuietServices();
        ShellServices shell = servicetest::QuietShell();
        // The two kinds of alert are counted apart, so a dropped book list does not count as a
        // conversion alert. A book-list alert must match in both message and reason.
        shell.errorAlertWithReason = [](std::int16_t message, std::int16_t reason) {
            if (message == kErrConversionAlert) {
                ++TheSeen().alerts;
                if (TheSeen().reason == 0)
                    TheSeen().reason = reason;
            }
            if (message == kBookListAlertContext && reason == kBookListAlertReason)
                ++TheSeen().bookAlerts;
        };
        // Other questions get a fixed 2 and are not counted, so queries holds the number of
        // cut-short questions alone.
        shell.queryAlert = [](std::int16_t question, const char*) -> std::int16_t {
            if (question != kQueryCutShortText)
                return 2;
            ++TheSeen().queries;
            return TheSeen().answer;
        };
        ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
        // Puts answer back to 6 as well, so a test that wants another answer has to set it after
        // SetUp.
        TheSeen() = Seen5x{};
        *CurrentPubChange() = DocumentState{};
    }
    void TearDown() override
    {
        // A handle of 0 was never opened and is skipped; a test may leave either store unmade.
        for (HSTORE* store : {&m_source, &m_target})
            if (*store)
                lc::IgnoreCode(FSCloseStore(*store, 1), "test stores");
        // Zeroed so that TearDown can run twice without closing a store again: one test calls it
        // by hand, and the framework calls it once more at the end.
        m_source = m_target = 0;
        *CurrentPubChange() = DocumentState{};
        UnregisterAllServices();
    }

    // Builds the 5.x publication and converts it into a store of the current layout; the
    // source's image before the run in m_before.
    lc::ErrCode Convert(const Old5xOptions& options)
    {
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns a code. A failed build is therefore reported, but the
        // run goes on.
        EXPECT_EQ(BuildOld5xStore(options, &m_source, &m_made), lc::kNoErr);
        // Must come before ConvertFile, since ExpectSourceUnchanged compares against this image. A
        // test that builds its source without Convert leaves m_before empty and cannot use that
        // check.
        EXPECT_EQ(Old60StoreImage(m_source, &m_before), lc::kNoErr);
        m_target = convtest::NewStore();
        return ConvertFile(m_source, m_target);
    }
    void ExpectSourceUnchanged()
    {
        Bytes after;
        ASSERT_EQ(Old60StoreImage(m_source, &after), lc::kNoErr);
        EXPECT_EQ(after, m_before) << "the file being opened is only read";
    }

    // The first record of the root list. With an empty list at() throws, which fails the test
    // instead of reading past the end.
    Bytes Document() { return Records(m_target, FSRootListId(m_target)).at(0); }

    HSTORE m_source = 0;
    HSTORE m_target = 0;
    // What the builder put into the source, such as object kinds and the story key; the tests take
    // their expected values from it.
    Old5xMade m_made;
    Bytes m_before;
};

// A 5.x publication opens in the current layout through the 6.0 layout: its pages, masters,
// objects, stories, styles, colours, links and print settings, the source untouched.
TEST_F(Convert5xTest, PublicationConvertsThroughTheSixLayoutIntoTheCurrentOne)
{
    Old5xOptions options;
    options.compositionSets = true;
    ASSERT_EQ(Convert(options), lc::kNoErr);
    EXPECT_EQ(TheSeen().alerts, 0) << TheSeen().reason;
    EXPECT_EQ(TheSeen().bookAlerts, 0);
    ExpectSourceUnchanged();

    // The document record is the way into everything else: words at fixed offsets hold list ids,
    // such as 2 for pages, 4 for masters, 6 for stories, 14 for styles and 16 for colours, and
    // Records reads the list behind an id.
    const Bytes doc = Document();
    // Fatal, because the reads below go as far as offset 2450 and need a record of full size.
    ASSERT_EQ(doc.size(), kDefaultsRecordSize);
    EXPECT_EQ(W16(doc, 50), 4) << "the page count";
    EXPECT_EQ(TextAt(doc, 592), "LPT1:");
    EXPECT_EQ(W16(doc, 64), 0);
    EXPECT_EQ(W16(doc, 68), 12240);

    const auto masters = Records(m_target, W16(doc, 4));
    ASSERT_EQ(masters.size(), 2u);
    EXPECT_EQ(W16(masters[0], 34), 2);
    EXPECT_EQ(W16(masters[1], 34), 3);
    const auto pages = Records(m_target, W16(doc, 2));
    ASSERT_EQ(pages.size(), 4u);
    const auto objects = Records(m_target, W16(pages[0], 2));
    ASSERT_EQ(objects.size(), m_made.objectCount);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        SCOPED_TRACE(i);
        // Byte 0 is the object's kind. Comparing by index also shows that the objects keep their
        // order.
        EXPECT_EQ(objects[i][0], m_made.objectKinds[i]);
        EXPECT_NE(lc::LoadLE32(objects[i].data() + 254), 0u) << "each object has a key";
    }
    EXPECT_NE(lc::LoadLE32(objects[0].data() + 254), lc::LoadLE32(objects[1].data() + 254));

    const auto stories = Records(m_target, W16(doc, 6));
    ASSERT_EQ(stories.size(), 1u);
    EXPECT_EQ(static_cast<std::int32_t>(lc::LoadLE32(stories[0].data() + 36)), m_made.storyKey);
    EXPECT_EQ(Records(m_target, W16(stories[0], 4)).size(), 100u);
    const auto typeRuns = Records(m_target, W16(stories[0], 6));
    ASSERT_EQ(typeRuns.size(), 1u);
    EXPECT_EQ(W16(typeRuns[0], 16), 120) << "12 points in tenths";
    EXPECT_EQ(W16(typeRuns[0], 8), 4) << "colour 3 is colour 4 behind the new first colour";
    const auto links = Records(m_target, W16(stories[0], 0));
    ASSERT_EQ(links.size(), 2u);
    // The builder's last object is the text block, kind 1.
    const Bytes& firstBlock = objects[m_made.objectCount - 1];
    EXPECT_EQ(firstBlock[0], 1);
    // Checked before the comparison with the link: two unset fields would both read -1 and pass as
    // equal.
    EXPECT_NE(W16(firstBlock, 44), -1);
    EXPECT_EQ(W16(links[0], 16), W16(firstBlock, 44)) << "the text block is tied to its story";

    const auto styles = Records(m_target, W16(doc, 14));
    ASSERT_EQ(styles.size(), 3u);
    EXPECT_EQ(TextAt(styles[0], 296), "Body");
    EXPECT_EQ(TextAt(styles[2], 296), "Headline");

    // Eight colours give nine: the new first colour, then the old ones.
    const auto colours = Records(m_target, W16(doc, 16));
    ASSERT_EQ(colours.size(), 9u);
    EXPECT_EQ(TextAt(colours[1], 0), "Black");
    EXPECT_EQ(W16(colours[1], 178), 4) << "colour number 3 reads 4";
    // Index 6 is the sixth old colour, moved up by one. Its empty name stays empty and is flagged
    // by bit 0x0004 of the word at 32.
    EXPECT_EQ(TextAt(colours[6], 0), "");
    EXPECT_NE(lc::LoadLE16(colours[6].data() + 32) & 0x0004, 0) << "an empty name is marked";

    const auto sets = Records(m_target, W16(doc, 28));
    ASSERT_EQ(sets.size(), 2u) << "the composition sets";
    // The first set carries the marker, so the 10-byte prefix now stands before it and the marker
    // begins at byte 10. The second has no marker and keeps its plain name.
    EXPECT_EQ(std::memcmp(sets[0].data(), kCompositionPrefix, 10), 0);
    EXPECT_EQ(std::memcmp(sets[0].data() + 10, kCompositionMarker, 5), 0);
    EXPECT_EQ(TextAt(sets[1], 0), "Loose");

    const auto print = Records(m_target, W16(doc, 2450));
    ASSERT_EQ(print.size(), 1u) << "one print record of two";
    EXPECT_EQ(lc::LoadLE16(print[0].data() + 4) & 0x0040, 0);
}

// The 5.x pass works with its 6.0-layout store as the current publication and gives the
// current one back: no handle of the run's intermediate store stays behind once it is closed.
TEST_F(Convert5xTest, ThePassGivesTheCurrentPublicationBack)
{
    ASSERT_EQ(BuildOld5xStore(Old5xOptions{}, &m_source, &m_made), lc::kNoErr);
    // The 5.x pass runs alone here, so the target is made in the 6.0 layout instead of the current
    // one that Convert would give it.
    STOREDESC desc;
    ASSERT_EQ(InitOldStoreDesc5(&desc, false, true), lc::kNoErr);
    ASSERT_EQ(FSCreateStore(&desc, &m_target), lc::kNoErr);
    FreeStoreDesc(&desc);
    EXPECT_EQ(ConvertFrom5x(m_source, m_target), lc::kNoErr);
    // SetUp left an empty DocumentState as the current publication, so a store of 0 is the state
    // the pass has to restore.
    EXPECT_EQ(CurrentPub().store, 0u);
    EXPECT_EQ(Records(m_target, W16(Document(), 2)).size(), 4u) << "the pages in the 6.0 store";
}

// What is damaged is cut to its field or area, reported once, and the styles without names
// are rebuilt under the numbers 1 and 2.
TEST_F(Convert5xTest, DamagedPublicationConvertsWithOneAlert)
{
    Old5xOptions options;
    options.damaged = true;
    options.compositionSets = true;
    ASSERT_EQ(Convert(options), lc::kNoErr);
    // Several things are damaged at once (a set name, two texts, the guide counts, the style
    // names), yet the user sees a single alert.
    EXPECT_EQ(TheSeen().alerts, 1);
    ExpectSourceUnchanged();
    const Bytes doc = Document();
    const auto sets = Records(m_target, W16(doc, 28));
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0][31], 0) << "the 40-byte name ends within its field";
    EXPECT_EQ(sets[0][32], 'N') << "the bytes behind the field stay as they were";
    // A 64-byte field holds 63 characters and the terminator; the one at 880 holds 31 in 32 bytes.
    EXPECT_EQ(TextAt(doc, 80), std::string(63, 'X')) << "an unterminated text within its field";
    EXPECT_EQ(TextAt(doc, 880), std::string(31, 'Y'));
    const auto pages = Records(m_target, W16(doc, 2));
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(W16(pages[2], 20), 30);
    EXPECT_EQ(W16(pages[2], 22), 10) << "60 guide words cut to the 40 of the area";
    const auto styles = Records(m_target, W16(doc, 14));
    ASSERT_EQ(styles.size(), 3u);
    EXPECT_EQ(TextAt(styles[1], 296), "1");
    EXPECT_EQ(TextAt(styles[2], 296), "2");
    EXPECT_EQ(W16(styles[1], 262), 120);
}

// The 5.x page record's guide words are copied by their counts only within its 40 words.
TEST_F(Convert5xTest, PageGuidesStayWithinTheOldArea)
{
    // The two counts as stored at 20 and 22 of the old record, the counts expected after the
    // conversion, and the code returned.
    struct Case {
        std::uint16_t first, second, keptFirst, keptSecond;
        lc::ErrCode code;
    };
    // The first count is held to 40 and the second to what the first leaves: 30 and 30 keep 30 and
    // 40 - 30 = 10, while 0 and 41 keep 0 and 40. 65535 would be -1 if read as signed and slip
    // under a plain upper limit; here it takes all 40 words and leaves none for the second.
    const Case cases[] = {
        {3, 2, 3, 2, lc::kNoErr},
        {30, 30, 30, 10, kErrConvListMismatch},
        {0, 41, 0, 40, kErrConvListMismatch},
        {65535, 65535, 40, 0, kErrConvListMismatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << "/" << c.second);
        ConvContext ctx;
        Bytes old(kPageSize5x, 0);
        lc::StoreLE16(old.data() + 20, c.first);
        lc::StoreLE16(old.data() + 22, c.second);
        // Every word gets its own value, 1000 to 1039, so a word copied to the wrong place shows.
        for (std::size_t i = 0; i < kGuideArea5xWords; ++i)
            lc::StoreLE16(old.data() + 200 + 2 * i, static_cast<std::uint16_t>(1000 + i));
        Bytes rec(kPageRecordSize60, 0);
        EXPECT_EQ(ConvertPageFields5x(&ctx, old.data(), rec.data(), false, 1), c.code);
        EXPECT_EQ(W16(rec, 20), c.keptFirst);
        EXPECT_EQ(W16(rec, 22), c.keptSecond);
        // The first group fills the area from its start at 200 upwards.
        for (std::size_t i = 0; i < c.keptFirst; ++i)
            ASSERT_EQ(W16(rec, 200 + 2 * i), 1000 + static_cast<int>(i));
        // The second group is anchored at the end. The area grows from 40 words (200 to 280) to
        // 120 (200 to 440), so the last old word, 1039 at 278, moves to 438 and the others lie
        // before it. For 3 and 2, 436 and 438 hold 1038 and 1039.
        for (std::size_t i = 0; i < c.keptSecond; ++i)
            ASSERT_EQ(W16(rec, 438 - 2 * i), 1039 - static_cast<int>(i));
        // The gap between the groups has to stay zero: for 3 and 2 that is 206 up to 434.
        for (std::size_t at = 200u + 2u * c.keptFirst; at < 440u - 2u * c.keptSecond; at += 2)
            ASSERT_EQ(W16(rec, at), 0) << at;
    }
}

// A master page as current page, and the fill codes of the defaults.
TEST_F(Convert5xTest, DocumentFieldsMapCurrentPageAndFillCodes)
{
    struct Case {
        std::uint16_t page, keptPage;
        bool masterBit;
    };
    // A master page is stored as 0x7FF0 plus its number: 0x7FF1 becomes page 1 with bit 0x0400 set
    // in the flags at 916, and 0x7FF0 becomes page 0 with the same bit. An ordinary 5 stays 5
    // without it.
    for (const Case& c : {Case{0x7FF1, 1, true}, Case{0x7FF0, 0, true}, Case{5, 5, false}}) {
        ConvContext ctx;
        Bytes old(kDocSize5x, 0);
        lc::StoreLE16(old.data() + 36, c.page);
        Bytes rec(kOld60DocSizeVariant, 0);
        ASSERT_EQ(ConvertDocFields5x(&ctx, old.data(), rec.data()), lc::kNoErr);
        EXPECT_EQ(W16(rec, 48), c.keptPage);
        EXPECT_EQ((lc::LoadLE16(rec.data() + 916) & 0x0400) != 0, c.masterBit);
        EXPECT_EQ(lc::LoadLE16(rec.data() + 916) & 0x0200, 0);
    }
    // The element type is deduced from the first entry, so that one alone spells out std::pair.
    // Codes such as 20, 1 and 0 pass through unchanged.
    for (const auto& [from, to] : {std::pair{5, 2}, {12, 6}, {20, 20}, {1, 1}, {0, 0}}) {
        ConvContext ctx;
        Bytes old(kDocSize5x, 0);
        old[332 + 6] = static_cast<std::uint8_t>(from);
        Bytes rec(kOld60DocSizeVariant, 0);
        ASSERT_EQ(ConvertDocFields5x(&ctx, old.data(), rec.data()), lc::kNoErr);
        EXPECT_EQ(rec[938 + 6], to) << from;
    }
    // Old code 7 yields 2, as 5 did in the record above; the tint is returned beside the code.
    EXPECT_EQ(MapFillCode5x(7).code, 2);
    EXPECT_EQ(MapFillCode5x(7).tint, 60);
}

// A composition set named with the 5.0 marker keeps its name behind the new prefix, within
// its field; other names stay.
TEST_F(Convert5xTest, CompositionSetNamesKeepTheirFieldAndTheirTail)
{
    Bytes marked(kCompositionSize, 0);
    std::memcpy(marked.data(), kCompositionMarker, 5);
    std::memcpy(marked.data() + 5, "Std", 3);
    // A pattern in the tail, bytes 40 to 71, which the new prefix must not push along or
    // overwrite.
    std::memset(marked.data() + 40, 0x77, 32);
    // Filled with 0xEE so that a byte the converter fails to write is noticed.
    Bytes rec(kCompositionSize, 0xEE);
    ConvertCompositionSet5x(marked.data(), rec.data());
    EXPECT_EQ(std::memcmp(rec.data(), kCompositionPrefix, 10), 0);
    // Marker and "Std" are 8 bytes, which land behind the 10 of the prefix; the terminator follows
    // at 18.
    EXPECT_EQ(std::memcmp(rec.data() + 10, marked.data(), 8), 0);
    EXPECT_EQ(rec[18], 0);
    EXPECT_EQ(std::memcmp(rec.data() + 32, marked.data() + 32, 40), 0) << "the rest as it was";

    Bytes longName = marked;
    // Marker and name now fill bytes 0 to 44, past the 32-byte field. Behind the 10-byte prefix
    // there is room for 21 of them, then the terminator at 31; the bytes from 32 on are carried
    // over in place.
    std::memset(longName.data() + 5, 'N', 40);
    ConvertCompositionSet5x(longName.data(), rec.data());
    EXPECT_EQ(rec[31], 0) << "a 40-byte name ends within the 32-byte field";
    EXPECT_EQ(std::memcmp(rec.data() + 32, longName.data() + 32, 40), 0);

    Bytes plain(kCompositionSize, 0);
    std::memcpy(plain.data(), "Loose", 5);
    // rec still holds the long name, so equality over the whole record shows that an unmarked set
    // is copied in full, not just its name.
    ConvertCompositionSet5x(plain.data(), rec.data());
    EXPECT_EQ(rec, plain);
}

// Link codes: 0-5 stay, 6 becomes 0, 7 and above move up by one.
TEST_F(Convert5xTest, LinkCodesAndTheOldFileReference)
{
    for (const auto& [from, to] : {std::pair{6, 0}, {9, 10}, {5, 5}, {7, 8}, {0, 0}}) {
        ConvContext ctx;
        Bytes old(kLinkSize5x, 0);
        // The 16 bytes are the path without its terminator, which the zero-filled record supplies.
        std::memcpy(old.data() + kOldSpecNameAt, "C:\\PICS\\LEAF.TIF", 16);
        lc::StoreLE16(old.data() + 156, static_cast<std::uint16_t>(from));
        // These four words must arrive as -1, each 152 bytes further on: 160 goes to 312 and 174
        // to 326.
        for (std::size_t at : {160, 162, 164, 174})
            lc::StoreLE16(old.data() + at, 0xFFFF);
        Bytes rec(kLinkRecordSize60, 0);
        EXPECT_EQ(ConvertLinkRecord5x(&ctx, old.data(), rec.data()), lc::kNoErr);
        EXPECT_EQ(W16(rec, 306), to) << from;
        EXPECT_EQ(TextAt(rec, 16), "LEAF.TIF") << "the name alone beside the publication";
        for (std::size_t at : {312, 314, 316, 326})
            EXPECT_EQ(W16(rec, at), -1);
    }
    ConvContext ctx;
    Bytes old(kLinkSize5x, 'Z');   // an unterminated name
    // Set again because the fill with 'Z' went over them.
    for (std::size_t at : {160, 162, 164, 174})
        lc::StoreLE16(old.data() + at, 0xFFFF);
    Bytes rec(kLinkRecordSize60, 0);
    EXPECT_EQ(ConvertLinkRecord5x(&ctx, old.data(), rec.data()), lc::kNoErr);
    // With no separator and no terminator, the name runs to the end of its field and loses one
    // character to the terminator. This is not reported as an error.
    EXPECT_EQ(TextAt(rec, 16).size(), kOldSpecSize - kOldSpecNameAt - 1);
}

// Runs of 90 over 100 characters ask once: yes cuts every text, no grows every run.
TEST_F(Convert5xTest, ShortRunsAskOnceWhetherToCutTheText)
{
    for (const std::int16_t answer : {6, 7}) {
        SCOPED_TRACE(answer);
        // Each answer needs fresh stores and zeroed counts. The answer is set after SetUp, which
        // would reset it to 6.
        TearDown();
        SetUp();
        TheSeen().answer = answer;
        Old5xOptions options;
        options.charRunTotal = 90;
        // A second story with short runs shows that the one answer is applied to both.
        options.extraStories = 1;
        ASSERT_EQ(Convert(options), lc::kNoErr);
        EXPECT_EQ(TheSeen().queries, 1);
        const auto stories = Records(m_target, W16(Document(), 6));
        ASSERT_EQ(stories.size(), 2u);
        for (const Bytes& story : stories)
            EXPECT_EQ(Records(m_target, W16(story, 4)).size(), answer == 6 ? 90u : 100u);
    }
}

// A cancel during the 5.x pass ends the run with 6506: the 6.0 pass converts nothing into the
// target, and the source stays as it was.
TEST_F(Convert5xTest, ACancelEndsTheRun)
{
    ShellServices shell = servicetest::QuietShell();
    // Returning false is what cancels. This shell replaces the one from SetUp, so alerts and
    // queries are not counted in this test.
    shell.pollProgressCancel = [] { return false; };
    ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
    EXPECT_EQ(Convert(Old5xOptions{}), kErrUserCancelled);
    ExpectSourceUnchanged();
    EXPECT_EQ(FSRootListId(m_target), -1) << "nothing was converted into the target";
}

// A book list is dropped with one alert, not one in each pass.
TEST_F(Convert5xTest, BookListIsDroppedWithOneAlert)
{
    Old5xOptions options;
    options.bookList = true;
    ASSERT_EQ(Convert(options), lc::kNoErr);
    EXPECT_EQ(TheSeen().bookAlerts, 1);
    // The word at 30 is the book list's id; -1 means there is none.
    EXPECT_EQ(W16(Document(), 30), -1);
}

// A document list of two records, and a store whose records are shorter than the 5.x layout,
// are refused; the source stays as it was and the target gets no lists.
TEST_F(Convert5xTest, BadDocumentListsAreRefused)
{
    Old5xOptions options;
    options.twoDocRecords = true;
    EXPECT_EQ(Convert(options), kErrNotConvertible);
    ExpectSourceUnchanged();
    HSTORELIST list = 0;
    EXPECT_NE(FSOpenList(m_target, 1, 0, &list), lc::kNoErr) << "the target has no lists";

    // The plain description's document record is 1356 bytes.
    STOREDESC desc;
    ASSERT_EQ(InitOldStoreDesc4(&desc, false, false), lc::kNoErr);
    HSTORE shortStore = 0;
    ASSERT_EQ(FSCreateStore(&desc, &shortStore), lc::kNoErr);
    FreeStoreDesc(&desc);
    std::int16_t root = -1;
    ASSERT_EQ(FSNewList(shortStore, 24, &root), lc::kNoErr);
    ASSERT_EQ(FSOpenList(shortStore, root, 1, &list), lc::kNoErr);
    // A single record, so the refusal cannot be due to the count as it was above; it is the length
    // that falls short.
    Bytes doc(1356, 0);
    ASSERT_EQ(FSInsertBytes(list, -2, 1, 0, doc.data()), lc::kNoErr);
    ASSERT_EQ(FSCloseList(list), lc::kNoErr);
    STOREDESC sixDesc;
    ASSERT_EQ(InitOldStoreDesc5(&sixDesc, false, true), lc::kNoErr);
    HSTORE six = 0;
    ASSERT_EQ(FSCreateStore(&sixDesc, &six), lc::kNoErr);
    FreeStoreDesc(&sixDesc);
    EXPECT_EQ(ConvertFrom5x(shortStore, six), kErrNotConvertible);
    // Both stores are local to this test and unknown to TearDown, so they are closed here.
    lc::IgnoreCode(FSCloseStore(six, 1), "test store");
    lc::IgnoreCode(FSCloseStore(shortStore, 1), "test store");
}

}  // namespace
