// Link records in a publication store: the flags a new link takes, what a read clears, the
// shared filter records, story links and the import settings blob.
#include "exchange/links/LinkRecords.h"

#include "store/PageRecords.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Gives each test a publication store of its own, built in a fresh folder, plus a source file to
// link to. googletest makes a new fixture object for each test, so link counts and filter use
// counts start afresh and a test may check exact numbers.
class LinkRecordsTest : public testing::Test {
protected:
    // The order matters: the folder has to exist before the store is built in it, and the context
    // is taken from the store once that is built. If the ASSERT fails, SetUp returns early and
    // googletest skips the test body, but still runs TearDown.
    void SetUp() override
    {
        // The process id and the test name together keep runs in parallel processes, and tests
        // within one process, out of each other's files.
        m_folder = testing::TempDir() + "/links_" + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(m_folder);
        ASSERT_EQ(m_pub.BuildOnFile(m_folder + "/a.g65"), lc::kNoErr);
        GetPubContext(&m_ctx);
        // The five bytes written here are the size that AStoryKeepsItsLinkInItsRecord later
        // expects in the link status.
        m_source = Spec(File("story.txt", "text\n"));
    }
    // Runs while m_pub still exists, because the fixture's members are destroyed only after
    // TearDown has returned.
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    // Writes the bytes unchanged (binary mode) and returns the full path. The temporary stream is
    // destroyed at the end of its statement, so the file is flushed and closed before a caller
    // links to it.
    std::string File(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_folder + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // The struct starts zeroed and at most size - 1 characters are copied, so the path stays
    // terminated. A path that is too long is cut, not refused.
    static _FILESPEC Spec(const std::string& path)
    {
        _FILESPEC spec{};
        std::strncpy(spec.path, path.c_str(), sizeof spec.path - 1);
        return spec;
    }
    // Two records made here differ in filterName alone, so a test that passes two names shows that
    // the name is enough to tell filters apart. The kind of 1 is what
    // LinksThroughOneFilterShareItsRecord finds again in the link's flags.
    static ImportRecord Through(const char* filter)
    {
        ImportRecord import;
        import.filterName = filter;
        import.filterSecond = "TXT";
        import.filterThird = "third";
        import.filterKind = 1;
        return import;
    }
    // Uses EXPECT because ASSERT needs a function that returns void. After a failed read the test
    // therefore goes on, with a record that began zeroed.
    LINKREC Read(std::int32_t id)
    {
        LINKREC rec{};
        EXPECT_EQ(GetLinkRecord(&m_ctx, -1, id, &rec), lc::kNoErr);
        return rec;
    }
    // Gives 0 for any error, so a missing filter record and one with no uses look the same here. A
    // test that must tell them apart calls GetLinkFilter itself and checks the error.
    std::int32_t FilterUses(std::int32_t id)
    {
        LINKFILTER filter{};
        if (GetLinkFilter(&m_ctx, id, &filter) != lc::kNoErr)
            return 0;
        const std::uint16_t uses = filter.useCount;
        return uses;
    }

    PubFixture m_pub;
    // Filled in by SetUp from m_pub. The tests pass it to the link calls, and the story test also
    // takes the store and the stories list id from it.
    PUBCONTEXT m_ctx{};
    std::string m_folder;
    // The spec of story.txt, shared by the tests as link source. A test that needs other spec
    // bytes changes a copy.
    _FILESPEC m_source{};
};

// Creates one link per row and checks which of four flags it ends up with. Update and alert build
// on each other: without a stored copy neither is kept, and without update the alert is dropped.
// So store 0, update 1, alert 1 gives no flag at all, and store 1, update 0, alert 1 gives only
// kLinkStoreCopy.
TEST_F(LinkRecordsTest, OptionsGiveConsistentFlags)
{
    const struct {
        const char* what;
        // When false, CreateLink gets a null options pointer and the row's options are ignored.
        // The link then stores a copy and neither updates nor alerts.
        bool withOptions;
        LINKOPTIONS options;
        // Matters in the rows without options: -1 adds kLinkHeldByObject, while 7 leaves it out.
        std::int16_t dataList;
        std::uint16_t expected;   // of 0x80, 0x20, 0x40, 0x100
    } cases[] = {
        {"update without a copy", true, {0, 1, 1, 0, 0, {}, 1}, -1, 0},
        {"alert without update", true, {1, 0, 1, 0, 0, {}, 1}, -1, kLinkStoreCopy},
        {"all three", true, {1, 1, 1, 1, 0, {}, 1}, -1,
         kLinkStoreCopy | kLinkAutoUpdate | kLinkAlert | kLinkHeldByObject},
        {"no options, no data list", false, {}, -1, kLinkStoreCopy | kLinkHeldByObject},
        {"no options, a data list", false, {}, 7, kLinkStoreCopy},
    };
    for (const auto& c : cases) {
        std::int32_t id = -1;
        // The 6 is the holder kind, read back below as holderKind. A failed create ends the test
        // at once, since the final count relies on every row having made its link.
        ASSERT_EQ(CreateLink(&m_ctx, kLinkSourceObject, kLinkFormatNone, c.dataList, &m_source,
                             c.withOptions ? &c.options : nullptr, nullptr, 6, &id),
                  lc::kNoErr)
            << c.what;
        const LINKREC rec = Read(id);
        // Copied to a local because EXPECT_EQ takes its arguments by reference. The macro then
        // binds to an ordinary variable and not to the record's field.
        const std::uint16_t flags = rec.flags;
        // Masked to the four flags under test, because the same word also carries the state and
        // spec bits checked next.
        EXPECT_EQ(flags & (kLinkStoreCopy | kLinkAutoUpdate | kLinkAlert | kLinkHeldByObject),
                  c.expected)
            << c.what;
        EXPECT_EQ(flags & kLinkStateMask, kLinkStateLinked) << c.what;
        EXPECT_NE(flags & kLinkHasSpec, 0) << c.what;
        const std::uint8_t holder = rec.holderKind;
        EXPECT_EQ(holder, 6) << c.what;
    }
    // The five rows share one store and delete nothing, so the count is also the number of rows.
    EXPECT_EQ(GetLinkCount(&m_ctx), 5);
}

// Passes a spec with all bits set and looks at what comes back. 0xFF loses 0x04, 0x08 and 0x20
// (together 0x2C) and leaves 0xD3, the sum of the five bits expected below; the reserved byte
// comes back as 0.
TEST_F(LinkRecordsTest, AReadNeverShowsTheSpecsRunTimeBits)
{
    std::int32_t id = -1;
    _FILESPEC spec = m_source;
    spec.flags = 0xFF;
    spec.reserved7 = 0xFF;
    ASSERT_EQ(CreateLink(&m_ctx, kLinkSourceObject, kLinkFormatNone, -1, &spec, nullptr, nullptr,
                         6, &id),
              lc::kNoErr);
    LINKREC rec = Read(id);
    EXPECT_EQ(rec.spec.flags, 0x01 | 0x02 | 0x10 | 0x40 | 0x80);
    EXPECT_EQ(rec.spec.reserved7, 0);
    // These are exactly the three bits that went missing above. Writing them through
    // WriteLinkRecord and reading 0 shows that this route does not let them through either.
    rec.spec.flags = 0x2C;
    ASSERT_EQ(WriteLinkRecord(&m_ctx, id, rec), lc::kNoErr);
    EXPECT_EQ(Read(id).spec.flags, 0);
    // A link without a record reads as id -1 and no error.
    LINKREC none{};
    EXPECT_EQ(GetLinkRecord(&m_ctx, -1, -1, &none), lc::kNoErr);
    const std::int32_t noneId = none.id;
    EXPECT_EQ(noneId, -1);
    // Id -1 stands for no link, so deleting it succeeds, just as reading it does. Callers need no
    // check of their own before either call.
    EXPECT_EQ(DeleteLink(&m_ctx, -1), lc::kNoErr);
}

// Follows a filter record through its life: created by the first link, counted up by the second,
// counted down by a delete and removed with its last link. A third link through another filter
// shows that its record is left alone.
TEST_F(LinkRecordsTest, LinksThroughOneFilterShareItsRecord)
{
    const ImportRecord utf8 = Through("Plain text (UTF-8)");
    std::int32_t first = -1;
    std::int32_t second = -1;
    std::int32_t other = -1;
    ASSERT_EQ(CreateLink(&m_ctx, kLinkSourceStory, kLinkFormatFilter, -1, &m_source, nullptr,
                         &utf8, 1, &first),
              lc::kNoErr);
    ASSERT_EQ(CreateLink(&m_ctx, kLinkSourceStory, kLinkFormatFilter, -1, &m_source, nullptr,
                         &utf8, 1, &second),
              lc::kNoErr);
    const ImportRecord cp949 = Through("Plain text (CP949)");
    ASSERT_EQ(CreateLink(&m_ctx, kLinkSourceStory, kLinkFormatFilter, -1, &m_source, nullptr,
                         &cp949, 1, &other),
              lc::kNoErr);
    // The formats are read before any delete, since afterwards the deleted links' records could no
    // longer supply the filter id.
    const std::uint16_t firstFormat = Read(first).format;
    const std::uint16_t secondFormat = Read(second).format;
    const std::uint16_t otherFormat = Read(other).format;
    const std::uint16_t firstFlags = Read(first).flags;
    // A filter link's format is kLinkFormatFilter plus the id of its filter record, so subtracting
    // the base gives the id that GetLinkFilter takes.
    const std::int32_t filter = firstFormat - kLinkFormatFilter;
    EXPECT_EQ(secondFormat, firstFormat);
    EXPECT_NE(otherFormat, firstFormat);
    // The filter kind sits in the top bits of the flags. With no mask after the shift, the check
    // also requires the bits above the kind to be 0.
    EXPECT_EQ(firstFlags >> kLinkFilterKindShift, 1);
    EXPECT_EQ(FilterUses(filter), 2);
    ASSERT_EQ(DeleteLink(&m_ctx, first), lc::kNoErr);
    EXPECT_EQ(FilterUses(filter), 1);
    ASSERT_EQ(DeleteLink(&m_ctx, second), lc::kNoErr);
    LINKFILTER gone{};
    // Checks the error itself, because FilterUses would give 0 both for a removed record and for
    // one left behind with no uses.
    EXPECT_EQ(GetLinkFilter(&m_ctx, filter, &gone), kErrStoreNoId);
    EXPECT_EQ(FilterUses(otherFormat - kLinkFormatFilter), 1);
    // Three links were created and two deleted.
    EXPECT_EQ(GetLinkCount(&m_ctx), 1);
}

// Builds a story record by hand, gives it a link and then reads the link back through the story.
// It also shows that the stored record and the computed status are separate: removing the file
// changes the status, while the link is still found.
TEST_F(LinkRecordsTest, AStoryKeepsItsLinkInItsRecord)
{
    // A story record of its own in the stories list, with no link.
    HSTORELIST stories = 0;
    ASSERT_EQ(FSOpenList(m_ctx.store, m_ctx.storyListId, 1, &stories), lc::kNoErr);
    std::uint8_t* fresh = nullptr;
    ASSERT_EQ(FSInsertElements(stories, -2, 1, 1, &fresh), lc::kNoErr);
    const std::int32_t none = -1;
    // Offset 26 of a story record holds its link id, and -1 means no link. memcpy is used because
    // 26 is not a multiple of 4, so the field need not be aligned for a 32-bit access.
    std::memcpy(fresh + 26, &none, 4);
    std::int32_t storyId = 0;
    // Nothing in this test writes offset 36, so the id is the one the insertion put there. It is
    // copied out before the element is released, after which fresh must not be used.
    std::memcpy(&storyId, fresh + 36, 4);
    // The block is marked while the inserted element is still held; releasing the element and
    // closing the list come after that.
    ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(stories)), lc::kNoErr);
    ASSERT_EQ(FSReleaseElement(stories), lc::kNoErr);
    ASSERT_EQ(FSCloseList(stories), lc::kNoErr);

    LINKINFO info{};
    // A story without a link is no error: the call succeeds and the record's id is -1.
    ASSERT_EQ(GetStoryLink(&m_ctx, storyId, &info), lc::kNoErr);
    const std::int32_t before = info.rec.id;
    EXPECT_EQ(before, -1);
    const ImportRecord utf8 = Through("Plain text (UTF-8)");
    std::int32_t linkId = -1;
    ASSERT_EQ(CreateStoryLink(&m_ctx, storyId, &m_source, nullptr, &utf8, &linkId), lc::kNoErr);
    ASSERT_EQ(GetStoryLink(&m_ctx, storyId, &info), lc::kNoErr);
    const std::int32_t after = info.rec.id;
    EXPECT_EQ(after, linkId);
    EXPECT_STREQ(info.rec.spec.path, m_source.path);
    EXPECT_EQ(info.rec.flags & kLinkSourceMask, kLinkSourceStory);
    // The status is computed from the file: found, its size and its time.
    EXPECT_NE(info.status.flags & kStatusFileFound, 0);
    const std::uint32_t size = info.status.size;
    const std::uint32_t fileTime = info.status.fileTime;
    const std::uint32_t recorded = info.rec.fileTime;
    EXPECT_EQ(size, 5u);
    // Creating the link recorded the file's time. The file has not been touched since, so the time
    // computed now must be the same.
    EXPECT_EQ(fileTime, recorded);
    // Only the file goes. The call below still succeeds, but the found flag is clear and the size
    // is 0.
    std::filesystem::remove(m_source.path);
    ASSERT_EQ(GetStoryLink(&m_ctx, storyId, &info), lc::kNoErr);
    EXPECT_EQ(info.status.flags & kStatusFileFound, 0);
    const std::uint32_t gone = info.status.size;
    EXPECT_EQ(gone, 0u);
}

// Sends settings and private bytes through a link and back. Setting 1 is never assigned here and
// returns as 0, and the private bytes return in number and order.
TEST_F(LinkRecordsTest, ImportSettingsRoundTrip)
{
    ImportRecord import = Through("Plain text (UTF-8)");
    import.settings[0] = 1;
    import.settings[2] = 5;
    import.privateBytes = {1, 2, 3};
    std::int32_t id = -1;
    ASSERT_EQ(CreateLink(&m_ctx, kLinkSourceStory, kLinkFormatFilter, -1, &m_source, nullptr,
                         &import, 1, &id),
              lc::kNoErr);
    ImportSettings settings;
    // Takes the link record, not its id, so the record is read first.
    ASSERT_EQ(LoadImportSettings(&m_ctx, Read(id), &settings), lc::kNoErr);
    EXPECT_EQ(settings.settings[0], 1);
    EXPECT_EQ(settings.settings[1], 0);
    EXPECT_EQ(settings.settings[2], 1);   // read back as a flag
    // The extra parentheses keep the commas in the braces from being taken as separators of macro
    // arguments.
    EXPECT_EQ(settings.privateBytes, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_FALSE(settings.otherByteOrder);
}

// Checks how the parser picks the private byte count when the blob may have been written in the
// other byte order. Both readings of the count word are tried against the bytes that follow the
// header. If one fits, it is taken; if both fit, the larger wins. For 0x0001 with 300 bytes the
// readings are 1 and 256, so 256 bytes are taken and the order counts as swapped; with 0x0002 and
// 10 bytes, 512 does not fit and 2 is taken.
TEST(ImportSettingsBlob, TakesTheCountThatFitsOrNone)
{
    const struct {
        const char* what;
        std::uint16_t n;
        // Anything but 0 here rules out private bytes: the last row has a count of 3 and 3 bytes
        // present, yet takes none.
        std::uint16_t fifth;
        std::size_t bytes;         // private bytes in the blob
        std::size_t taken;
        bool swapped;
    } cases[] = {
        {"as stored", 3, 0, 3, 3, false},
        {"the larger when both fit", 0x0001, 0, 300, 0x0100, true},
        {"swapped when only that fits", 0x0300, 0, 3, 3, true},
        {"the smaller when the larger does not fit", 0x0002, 0, 10, 2, false},
        {"neither fits: no private bytes", 0x1234, 0, 8, 0, false},
        {"a count of 0", 0, 0, 4, 0, false},
        {"a fifth word not 0", 3, 1, 3, 0, false},
    };
    for (const auto& c : cases) {
        // The 10 is the header, five 16-bit words; the private bytes follow it directly.
        std::vector<std::uint8_t> blob(10 + c.bytes, 0xAB);
        // The words are in the byte order of the machine running the test, so "swapped" below
        // means the opposite of that order. The third word is 2 so that the loop can also check
        // that a setting reads back as 1.
        const std::uint16_t words[5] = {1, 0, 2, c.n, c.fifth};
        std::memcpy(blob.data(), words, sizeof words);
        ImportSettings settings;
        // The parse succeeds even in the rows that take no private bytes. The settings are still
        // usable then, as the check on settings[2] shows.
        ASSERT_TRUE(ParseImportSettings(blob.data(), blob.size(), &settings)) << c.what;
        EXPECT_EQ(settings.privateBytes.size(), c.taken) << c.what;
        EXPECT_EQ(settings.otherByteOrder, c.swapped) << c.what;
        EXPECT_EQ(settings.settings[2], 1) << c.what;
    }
    ImportSettings settings;
    // Six bytes cannot hold the ten-byte header, and this is refused outright, unlike a count that
    // does not fit.
    const std::uint8_t shortBlob[6] = {};
    EXPECT_FALSE(ParseImportSettings(shortBlob, sizeof shortBlob, &settings));
}

// With no link given, the options come from the preference bits and words. A null words pointer is
// accepted, as the first call shows, and when words are given they end up in prefs.
TEST(LinkOptions, FollowThePreferencesWithoutALink)
{
    LINKOPTIONS options{};
    GetLinkOptions(kLinkSourceStory, nullptr, 0x03, nullptr, &options);
    EXPECT_EQ(options.store, 1);
    EXPECT_EQ(options.update, 1);
    EXPECT_EQ(options.alert, 1);
    const std::uint16_t words[3] = {7, 8, 9};
    // Reuses the struct from the first call, where alert was 1. The 0 expected below therefore
    // shows that the call writes alert even when it is off.
    GetLinkOptions(kLinkSourceObject, nullptr, 0x0C, words, &options);
    EXPECT_EQ(options.store, 1);
    EXPECT_EQ(options.update, 1);
    EXPECT_EQ(options.alert, 0);
    EXPECT_EQ(options.prefs[2], 9);
}

}  // namespace
