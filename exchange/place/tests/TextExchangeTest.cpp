// Formatted text in and out: the attribute tokens both ways, what the token processor does
// with bad tokens, the export's character map, and stories placed from and exported to
// tagged and plain text.
#include "exchange/filters/FilterSetup.h"
#include "exchange/filters/TextExport.h"
#include "exchange/filters/TextImport.h"
#include "exchange/filters/TextTokens.h"
#include "exchange/links/LinkRecords.h"
#include "exchange/place/LoadedCursor.h"
#include "exchange/place/PlaceCommand.h"
#include "exchange/place/tests/PlaceTestHelpers.h"

#include "color/ColorRecords.h"
#include "color/tests/ColorListBuilder.h"
#include "compose/FontList.h"
#include "exchange/InkList.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/CodePage.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/filtermgr/TaggedText.h"
#include "platform/plugmgr/EventRecorder.h"
#include "store/PageRecords.h"
#include "store/StyleRecord.h"
#include "store/tests/PubFixture.h"
#include "text/Story.h"
#include "text/StoryEdit.h"
#include "text/StyleList.h"
#include "text/Styles.h"
#include "tools/ToolState.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::uint16_t Word(const std::uint8_t* r, std::size_t at)
{
    std::uint16_t w = 0;
    std::memcpy(&w, r + at, 2);
    return w;
}

// Every simple attribute token: a value set on import reads back as the same value on export.
TEST(TextTokens, EveryAttributeTokenReadsBackItsValue)
{
    const struct {
        std::uint16_t code;
        std::int32_t value;
    } cases[] = {
        {9, 240}, {18, 900}, {19, 7}, {80, -25}, {81, 60}, {17, 2}, {11, 700}, {12, 580},
        {13, 330}, {14, 330}, {10, 0x0105}, {20, -40}, {21, 1}, {16, 300}, {16, -1},
        {95, 20}, {107, 0x81}, {60, 12}, {22, 720}, {23, 360}, {24, -360}, {25, 120},
        {26, 60}, {27, 2}, {53, 3}, {33, 7}, {43, 180}, {35, 110}, {37, 80}, {38, 100},
        {39, 150}, {40, -5}, {41, 0}, {42, 25}, {54, 1440}, {55, 1}, {50, 3}, {51, 1},
        {52, 2}, {91, 10}, {92, 20}, {93, 30}, {89, 1}, {89, 2}, {90, 3}, {105, 4},
        {106, 5},
    };
    std::size_t covered = 0;
    for (const auto& c : cases) {
        std::uint8_t type[kTypeSpecSize] = {};
        std::uint8_t para[kParaSpecSize] = {};
        ASSERT_TRUE(ApplyAttributeToken(c.code, c.value, false, type, para)) << c.code;
        std::int32_t back = 0;
        ASSERT_TRUE(AttributeTokenValue(c.code, type, para, &back)) << c.code;
        EXPECT_EQ(back, c.value) << "token " << c.code;
        ++covered;
    }
    // Every code of the tables is in the cases above.
    for (const std::span<const AttributeToken> table : {CharAttributeTokens(), ParaAttributeTokens()})
        for (const AttributeToken& t : table) {
            bool found = false;
            for (const auto& c : cases)
                found = found || c.code == t.code;
            EXPECT_TRUE(found) << "token " << t.code << " is not tested";
        }
    EXPECT_GT(covered, 40u);
}

TEST(TextTokens, ValuesTheImportMendsOrIgnores)
{
    std::uint8_t type[kTypeSpecSize] = {};
    std::uint8_t para[kParaSpecSize] = {};
    // Style bits: only the lower of each pair (9, 10), (11, 12), (5, 6); bits outside 0x1F1F go.
    ASSERT_TRUE(ApplyAttributeToken(10, 0xE660, false, type, para));
    EXPECT_EQ(Word(type, 10), 0x0220 & 0x1F1F);
    // Negative indents become 0; kerning in tenths is not read inside a style definition.
    ASSERT_TRUE(ApplyAttributeToken(22, -50, false, type, para));
    EXPECT_EQ(Word(para, 10), 0);
    ASSERT_TRUE(ApplyAttributeToken(19, 5, true, type, para));
    EXPECT_EQ(Word(type, 16), 0);
    // Token 53 outside 1..4 clears both its fields; token 60 sets the rules' grid bit.
    ASSERT_TRUE(ApplyAttributeToken(53, 4, false, type, para));
    EXPECT_EQ(para[4], 4);
    ASSERT_TRUE(ApplyAttributeToken(53, 9, false, type, para));
    EXPECT_EQ(para[4], 0);
    EXPECT_EQ(para[2] & 0x08, 0);
    ASSERT_TRUE(ApplyAttributeToken(60, 1, false, type, para));
    EXPECT_EQ(Word(para, 44) & 4, 4);
    EXPECT_EQ(Word(para, 62) & 4, 4);
    EXPECT_FALSE(ApplyAttributeToken(61, 1, false, type, para));
}

// Bad tokens never write past a record, and their counts are bound by the payload.
TEST(TextTokens, BadTokensStayInsideTheirRecords)
{
    struct Guarded {
        std::uint8_t record[kTypeSpecSize];
        std::uint8_t guard[16];
    } g{};
    std::memset(g.guard, 0xA5, sizeof g.guard);
    const std::uint8_t payload[1] = {0x7E};
    for (const std::int32_t value : {-1, 5, 9, 200, 0x7FFFFFFF})
        EXPECT_FALSE(ApplyTypeByteToken(value, payload, 1, g.record)) << value;
    EXPECT_FALSE(ApplyTypeByteToken(2, payload, 0, g.record));
    EXPECT_TRUE(ApplyTypeByteToken(4, payload, 1, g.record));
    EXPECT_EQ(g.record[37], 0x7E);
    for (const std::uint8_t b : g.guard)
        ASSERT_EQ(b, 0xA5);

    const struct {
        const char* what;
        std::uint32_t got;
        std::uint32_t expected;
    } counts[] = {
        {"77 with 1,000 entries in 66 bytes", TableEntryCount(1000, 66, kFontEntryBytes, 0xFFFF), 1},
        {"78 with 300 entries in plenty", TableEntryCount(300, 41 * 300, kColorEntryBytes, kMaxColorEntries), 256},
        {"34 with 1,000 stops in 66 bytes", TableEntryCount(1000, 66, kTabEntryBytes, 40), 11},
        {"31 with a negative count", TableEntryCount(-3, 600, kTabEntryBytes, 40), 0},
        {"74 with 9 levels", IndexEntryLevels(9, 4 + 156 * 9), 3},
        {"74 with 3 levels in one level's bytes", IndexEntryLevels(3, 4 + 156), 1},
        {"74 shorter than its head", IndexEntryLevels(1, 3), 0},
        {"61 longer than its payload", TextTokenLength(5000, 10), 10},
        {"61 of value 0", TextTokenLength(0, 10), 0},
        {"61 of value 1", TextTokenLength(1, 10), 0},
        {"61 as it should be", TextTokenLength(4, 3), 3},
    };
    for (const auto& c : counts)
        EXPECT_EQ(c.got, c.expected) << c.what;

    // A tab ruler of 1,000 stops in 66 bytes: 11 stops, the rest of the record cleared.
    std::uint8_t tabs[kTabSpecSize + 8];
    std::memset(tabs, 0xA5, sizeof tabs);
    std::vector<std::uint8_t> stops(66, 1);
    ApplyTabToken(1000, stops.data(), 66, tabs);
    EXPECT_EQ(tabs[3], 11);
    EXPECT_EQ(tabs[4 + 11 * 4], 0);
    for (std::size_t i = kTabSpecSize; i < sizeof tabs; ++i)
        ASSERT_EQ(tabs[i], 0xA5);
}

// Leaders above 3 are pairs of characters kept in the publication's table of 32: a pair met
// before keeps its code, a new one takes the first free code, and a full table gives none.
// The export writes the pair back.
TEST(TextTokens, TabLeaderPairsTakeCodesOfThePublicationsTable)
{
    char leaders[32][2] = {{' ', ' '}, {'.', '.'}, {'-', '-'}, {'_', '_'}, {'*', '+'}};
    // Stops {position, kind, leader, pair}: a fixed leader, the known pair, two new pairs.
    const std::uint8_t stops[] = {
        0x10, 0x00, 1, 2, 0,   0,     // leader 2, the pair ignored
        0x20, 0x00, 0, 9, '*', '+',   // the pair of code 4
        0x30, 0x00, 0, 7, '=', '=',   // new: code 5
        0x40, 0x00, 0, 8, '=', '=',   // the same new pair again: code 5
        0x50, 0x00, 0, 4, '~', '^',   // another: code 6
    };
    std::uint8_t tabs[kTabSpecSize] = {};
    ApplyTabToken(5, stops, sizeof stops, tabs, leaders);
    ASSERT_EQ(tabs[3], 5);
    const std::uint8_t expected[] = {2, 4, 5, 5, 6};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(tabs[4 + i * 4 + 3], expected[i]) << "stop " << i;
    EXPECT_EQ(leaders[5][0], '=');
    EXPECT_EQ(leaders[6][1], '^');

    std::uint8_t out[5 * kTabEntryBytes] = {};
    ASSERT_EQ(TabTokenPayload(tabs, out, sizeof out, leaders), sizeof out);
    EXPECT_EQ(out[1 * kTabEntryBytes + 4], '*');
    EXPECT_EQ(out[2 * kTabEntryBytes + 5], '=');
    EXPECT_EQ(out[0 * kTabEntryBytes + 4], 0) << "a fixed leader carries no pair";

    // A full table: no code is left, the stop has no leader; without a table neither.
    for (int code = 7; code < 32; ++code)
        leaders[code][0] = leaders[code][1] = static_cast<char>('A' + code % 26);
    EXPECT_EQ(LeaderCodeOfPair('#', '#', leaders), 0);
    EXPECT_EQ(LeaderCodeOfPair('=', '=', leaders), 5);
    EXPECT_EQ(LeaderCodeOfPair('=', '=', nullptr), 0);
}

TEST(TextExport, ControlCharactersByCodePage)
{
    const struct {
        std::uint8_t c;
        int single;   // code page 1252
        int dbcs;     // code page 949: no lead bytes for control codes
    } cases[] = {
        {4, 149, 4}, {5, 150, 5}, {6, 151, 6}, {9, 9, 9}, {10, 147, 10}, {11, 148, 11},
        {13, 13, 13}, {14, 14, 14}, {16, 16, 16}, {25, 25, 25}, {27, 27, 27}, {31, 31, 31},
        {1, -1, -1}, {0, -1, -1}, {18, -1, -1}, {12, -1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExportedControlChar(c.c, 1252), c.single) << int(c.c);
        EXPECT_EQ(ExportedControlChar(c.c, 949), c.dbcs) << int(c.c);
    }
    EXPECT_EQ(ExportFilterForPath("/a/b.TAG"), lc::filtermgr::kFilterTagged + 100);
    EXPECT_EQ(ExportFilterForPath("/a/b.txt"), lc::filtermgr::kFilterTextUtf8 + 100);
    EXPECT_EQ(ExportFilterForPath("/a.tag/b"), lc::filtermgr::kFilterTextUtf8 + 100);
}

class TextExchangeTest : public testing::Test {
protected:
    void SetUp() override
    {
        lc::SetSystemCodePage(949);
        m_folder = testing::TempDir() + "/textx_" + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(m_folder);
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        ASSERT_EQ(m_pub.BuildOnFile(m_folder + "/a.g65"), lc::kNoErr);
        ASSERT_EQ(InitFilterManager(), lc::kNoErr);
    }
    void TearDown() override
    {
        ThePendingPlace() = PendingPlace{};
        CloseFilterManager();
        fs::remove_all(m_folder);
    }
    std::string File(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_folder + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Places the file as a new item: the new story, -1 on failure (with *code).
    std::int32_t Place(const std::string& path, lc::ErrCode* code = nullptr, bool tags = false)
    {
        _FILESPEC spec{};
        std::strncpy(spec.path, path.c_str(), sizeof spec.path - 1);
        PLACEREQ request = NewPlaceRequest(&spec, CurrentToolState());
        request.textOptions[2] = tags ? 1 : 0;
        const lc::ErrCode err = PlaceFileIntoPub(&request);
        if (code)
            *code = err;
        const std::int32_t story = err == lc::kNoErr ? ThePendingPlace().storyId : -1;
        ThePendingPlace() = PendingPlace{};
        return story;
    }
    // The story's runs as one text to compare: each run's records as `head` writes them,
    // then its text; with `merge`, a run whose head is the one before it is written without it.
    template <typename Head>
    std::string EachRun(std::int32_t storyId, bool merge, Head head)
    {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        StoryStorage* story = nullptr;
        EXPECT_EQ(OpenStoryStorage(&ctx, storyId, 0, &story), lc::kNoErr);
        if (!story)
            return {};
        std::string out;
        std::string last;
        const auto length = static_cast<std::int32_t>(StoryCharCount(story));
        for (std::int32_t at = 0; at < length;) {
            StoryRunRecords r{};
            std::uint32_t piece = 0;
            EXPECT_EQ(GetRunSpecsAt(story, at, 0xFFFF, &r, &piece), lc::kNoErr);
            if (piece == 0)
                break;
            std::string text(piece, '\0');
            EXPECT_EQ(FSReadBytes(story->lists[kSlotChars], static_cast<std::uint32_t>(at),
                                  piece, text.data()),
                      lc::kNoErr);
            const std::string written = head(r);
            if (!merge || written != last)
                out += written;
            last = written;
            out += text;
            at += static_cast<std::int32_t>(piece);
        }
        EXPECT_EQ(CloseStoryStorage(story), lc::kNoErr);
        return out;
    }
    // The story's text and its TypeSpec, ParaSpec and TabSpec runs.
    std::string Runs(std::int32_t storyId)
    {
        return EachRun(storyId, false, [](const StoryRunRecords& r) {
            return "[size " + std::to_string(Word(r.typeSpec, 4)) + " style " +
                   std::to_string(Word(r.typeSpec, 10)) + " indent " +
                   std::to_string(Word(r.paraSpec, 10)) + " tabs " +
                   std::to_string(r.tabSpec[3]) + " flag6 " +
                   std::to_string(r.paraSpec[2] & 0x40) + " style " +
                   std::to_string(ParaStyleKey(r.paraSpec)) + "]";
        });
    }
    // The story's text in runs of its font and colour (TypeSpec words 2 and 8).
    std::string FontsAndColours(std::int32_t storyId)
    {
        return EachRun(storyId, true, [](const StoryRunRecords& r) {
            return "[font " + std::to_string(static_cast<std::int16_t>(Word(r.typeSpec, 2))) +
                   " colour " + std::to_string(static_cast<std::int16_t>(Word(r.typeSpec, 8))) +
                   "]";
        });
    }

    lc::testres::ScopedResourceModule m_resources;
    PubFixture m_pub;
    std::string m_folder;
};

// A tagged file of three paragraphs with sizes, bold, an indent, tabs and a per-paragraph
// flag.
std::string FormattedTaggedFile()
{
    std::string file(lc::filtermgr::kTaggedSignature);
    file += "\n<9 240><10 1>Big bold<9 200><10 0> plain\\x0D\n";
    file += "<22 720><44><34 2 #12 680100000000D00201000000>Indented\\x09tab\\x0D\n";
    file += "<22 0>Last \\<not a tag>\\x0D\n<3>\n";
    return file;
}

TEST_F(TextExchangeTest, ATaggedFilePlacesWithItsFormatting)
{
    const std::int32_t story = Place(File("a.tag", FormattedTaggedFile()));
    ASSERT_NE(story, -1);
    const std::string runs = Runs(story);
    EXPECT_NE(runs.find("[size 120 style 1 indent 0 tabs 0 flag6 0 style 0]Big bold"), std::string::npos)
        << runs;
    EXPECT_NE(runs.find("[size 100 style 0 indent 0 tabs 0 flag6 0 style 0] plain\r"), std::string::npos)
        << runs;
    EXPECT_NE(runs.find("[size 100 style 0 indent 720 tabs 2 flag6 64 style 0]Indented\ttab\r"),
              std::string::npos)
        << runs;
    // The flag of the second paragraph does not go on to the third.
    EXPECT_NE(runs.find("[size 100 style 0 indent 0 tabs 2 flag6 0 style 0]Last <not a tag>\r"),
              std::string::npos)
        << runs;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    LINKINFO link{};
    ASSERT_EQ(GetStoryLink(&ctx, story, &link), lc::kNoErr);
    LINKFILTER filter{};
    ASSERT_EQ(GetLinkFilter(&ctx, link.rec.format - kLinkFormatFilter, &filter), lc::kNoErr);
    EXPECT_STREQ(filter.name, "Leafcraft Tagged Text");
}

TEST_F(TextExchangeTest, AStoryExportedAsTaggedTextPlacesAsTheSameStory)
{
    const std::int32_t story = Place(File("a.tag", FormattedTaggedFile()));
    ASSERT_NE(story, -1);
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    const std::string out = m_folder + "/out.tag";
    ASSERT_EQ(ExportStoryToFile(&ctx, story, out.c_str()), lc::kNoErr);
    const std::int32_t again = Place(out);
    ASSERT_NE(again, -1);
    EXPECT_EQ(Runs(again), Runs(story));
    // And once more: the export of the re-placed story is the same file.
    const std::string out2 = m_folder + "/out2.tag";
    GetPubContext(&ctx);
    ASSERT_EQ(ExportStoryToFile(&ctx, again, out2.c_str()), lc::kNoErr);
    EXPECT_EQ(Read(out2), Read(out));
    // The story placed from a.tag keeps its link to a.tag.
    LINKINFO link{};
    ASSERT_EQ(GetStoryLink(&ctx, story, &link), lc::kNoErr);
    EXPECT_EQ(fs::path(link.rec.spec.path).filename(), "a.tag");
}

// A paragraph's style goes out by name and comes back as the style of that name; a name the
// publication lacks makes that style (from the import's defaults for a style token, from the
// text's formatting for a paragraph tag).
TEST_F(TextExchangeTest, StylesTravelByName)
{
    // The publication gets a style list of two styles.
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    std::int16_t listId = -1;
    ASSERT_EQ(FSNewList(ctx.store, kStyleRecordType, &listId), lc::kNoErr);
    {
        CurrentPubChange change;
        change->settings.styleListId = listId;
    }
    HSTORELIST styles = 0;
    ASSERT_EQ(FSOpenList(ctx.store, listId, 1, &styles), lc::kNoErr);
    StyleRecord second{};
    for (const char* styleName : {"Body", "Caption"}) {
        std::uint8_t* record = nullptr;
        ASSERT_EQ(FSInsertElements(styles, -2, 1, 1, &record), lc::kNoErr);
        std::strncpy(reinterpret_cast<char*>(record + kStyleNameAt), styleName, kStyleNameSize - 1);
        lc::IgnoreCode(FSMarkModified(FSGetListCurrentBlock(styles)), "test");
        ReadStyleRecord(record, &second);
        lc::IgnoreCode(FSReleaseElement(styles), "test");
    }
    ASSERT_EQ(FSCloseList(styles), lc::kNoErr);
    const std::string name = second.name;
    const std::string hex = TaggedHex(name);
    const std::string file = std::string(lc::filtermgr::kTaggedSignature) + "<58 0 #" +
                             std::to_string(name.size()) + " " + hex + ">Styled\\x0D" +
                             "<58 0 #3 5A5A5A>Unknown style\\x0D<58 0>None\\x0D";
    const std::int32_t story = Place(File("s.tag", file));
    ASSERT_NE(story, -1);
    const std::string runs = Runs(story);
    EXPECT_NE(runs.find("style " + std::to_string(second.key) + "]Styled\r"), std::string::npos)
        << runs;
    StyleRecord made{};
    {
        ASSERT_EQ(FSOpenList(ctx.store, listId, 0, &styles), lc::kNoErr);
        std::int32_t index = -1;
        EXPECT_EQ(FindStyleByName(styles, "ZZZ", &index), lc::kNoErr);
        ASSERT_GE(index, 0) << "token 58 of a missing name makes the style";
        EXPECT_EQ(FSReadBytes(styles, index, 1, &made), lc::kNoErr);
        ASSERT_EQ(FSCloseList(styles), lc::kNoErr);
    }
    const std::uint16_t madeFlags = made.flags;
    EXPECT_EQ(madeFlags & (kStyleImported | kStyleNew), kStyleImported);
    EXPECT_EQ(Word(made.typeSpec, 4),
              Word(reinterpret_cast<const std::uint8_t*>(CurrentPub().settings.typeSpec), 4));
    EXPECT_NE(runs.find("style " + std::to_string(made.key) + "]Unknown style\r"), std::string::npos)
        << runs;
    EXPECT_NE(runs.find("style -1]None\r"), std::string::npos) << runs;
    // Text option 3: "<Caption>" at a paragraph's start names its style and is no text; a
    // "<" not closed within 31 characters stays text. Exported with tags, the tags come back.
    const std::string longTag = "<" + std::string(32, 'x') + ">";
    const std::int32_t tagged =
        Place(File("t.txt", "<Caption>Title\nBody <Caption> stays\n" + longTag + "long\n"),
              nullptr, true);
    ASSERT_NE(tagged, -1);
    const std::string taggedRuns = Runs(tagged);
    EXPECT_NE(taggedRuns.find("style " + std::to_string(second.key) + "]Title\r"),
              std::string::npos)
        << taggedRuns;
    EXPECT_NE(taggedRuns.find("]Title\rBody <Caption> stays\r" + longTag + "long\r"),
              std::string::npos)
        << taggedRuns;
    const std::string withTags = m_folder + "/t-out.txt";
    GetPubContext(&ctx);
    ASSERT_EQ(RunStoryExport(&ctx, tagged, 0, -1, withTags.c_str(),
                             ExportFilterForPath(withTags.c_str()), true),
              lc::kNoErr);
    EXPECT_EQ(Read(withTags).substr(0, 15), "<Caption>Title\n");
    // A tag naming a style the publication lacks makes it from the text's formatting there.
    const std::int32_t heading = Place(
        File("h.tag", std::string(lc::filtermgr::kTaggedSignature) + "<9 300>\\<Heading>Big\\x0D"),
        nullptr, true);
    ASSERT_NE(heading, -1);
    StyleRecord headingStyle{};
    {
        GetPubContext(&ctx);
        ASSERT_EQ(FSOpenList(ctx.store, listId, 0, &styles), lc::kNoErr);
        std::int32_t index = -1;
        EXPECT_EQ(FindStyleByName(styles, "Heading", &index), lc::kNoErr);
        ASSERT_GE(index, 0) << "a tag of a missing name makes the style";
        EXPECT_EQ(FSReadBytes(styles, index, 1, &headingStyle), lc::kNoErr);
        ASSERT_EQ(FSCloseList(styles), lc::kNoErr);
    }
    EXPECT_EQ(Word(headingStyle.typeSpec, 4), 150);
    EXPECT_NE(Runs(heading).find("style " + std::to_string(headingStyle.key) + "]Big\r"),
              std::string::npos)
        << Runs(heading);

    const std::string out = m_folder + "/s-out.tag";
    GetPubContext(&ctx);
    ASSERT_EQ(ExportStoryToFile(&ctx, story, out.c_str()), lc::kNoErr);
    EXPECT_NE(Read(out).find("<58 " + std::to_string(name.size()) + " #"), std::string::npos);
    const std::int32_t again = Place(out);
    ASSERT_NE(again, -1);
    EXPECT_EQ(Runs(again), runs);
}

// A font table entry of token 77: the name in 64 bytes, then the character set and pitch.
std::string FontEntry(const std::string& name, std::uint8_t charSet)
{
    std::string entry(kFontEntryBytes, '\0');
    entry.replace(0, name.size(), name);
    entry[kFontNameSize] = static_cast<char>(charSet);
    return entry;
}

// Fonts travel by the file's font table and colours by name: a font the publication has is
// found by name, one it lacks is added once, an id the table lacks and a nameless entry give
// the import's default font; a colour name matches exactly (case counts) a colour that is not
// hidden, else the colour is 3. Exported and placed again, the story is the same.
TEST_F(TextExchangeTest, FontsAndColoursTravelByName)
{
    // The four fixed colours first, as every publication has them.
    ColorRecord hidden = colortest::Cmyk("Hidden", 0, 0, 0, 0);
    hidden.flags = 0x0004;
    colortest::ColorList colors;
    ASSERT_EQ(colors.Build(CurrentPub().store, {colortest::Cmyk("Sky", 0, 0, 0, 0), hidden}),
              lc::kNoErr);
    CurrentPubChange()->settings.colorListId = colors.Id();
    const std::int16_t firstColor = 4;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    const TestFontList fontList;
    const HSTORELIST fonts = fontList.List();
    ASSERT_NE(fonts, HSTORELIST{0});
    FontRecord beta{};
    std::strncpy(beta.faceName, "Beta", sizeof beta.faceName - 1);
    beta.otherIndex = kNoOtherFont;
    const std::int16_t betaIndex = AddOrUpdateFontRecord(fonts, beta);
    ASSERT_GE(betaIndex, 0);
    const std::int32_t fontsBefore = CountFontRecords();

    const std::string table =
        FontEntry("Beta", 0) + FontEntry("Gamma", 129) + FontEntry("", 0);
    std::string file(lc::filtermgr::kTaggedSignature);
    file += "<77 3 #" + std::to_string(table.size()) + " " + TaggedHex(table) + ">";
    file += "<8 0>beta <8 1>gamma <8 2>nameless <8 9>unknown <8 1>again ";
    file += "<15 4 #3 " + TaggedHex("Sky") + ">sky <15 7 #6 " + TaggedHex("Hidden") + ">hidden <15 4 #3 " +
            TaggedHex("sky") + ">lower\\x0D<3>";
    // The font menus are built again when a place adds fonts, and only then.
    static int menusRebuilt = 0;
    menusRebuilt = 0;
    const PlaceHooks savedHooks = ThePlaceHooks();
    ThePlaceHooks().fontsAdded = [] { ++menusRebuilt; };
    struct HooksBack {
        PlaceHooks hooks;
        ~HooksBack() { ThePlaceHooks() = hooks; }
    } hooksBack{savedHooks};
    const std::int32_t story = Place(File("f.tag", file));
    ASSERT_NE(story, -1);
    EXPECT_EQ(menusRebuilt, 1);
    // Gamma joined the publication's fonts once, with its character set.
    ASSERT_EQ(CountFontRecords(), fontsBefore + 1);
    FontRecord gamma{};
    ASSERT_TRUE(ReadFontRecord(fontsBefore, &gamma));
    EXPECT_STREQ(gamma.faceName, "Gamma");
    EXPECT_EQ(gamma.charSet, 129);
    const auto defaultFont = static_cast<std::int16_t>(
        Word(reinterpret_cast<const std::uint8_t*>(CurrentPub().settings.typeSpec), 2));
    const auto defaultColor = static_cast<std::int16_t>(
        Word(reinterpret_cast<const std::uint8_t*>(CurrentPub().settings.typeSpec), 8));
    const auto run = [](std::int32_t font, std::int32_t color, const char* text) {
        return "[font " + std::to_string(font) + " colour " + std::to_string(color) + "]" + text;
    };
    const std::string expected =
        run(betaIndex, defaultColor, "beta ") + run(fontsBefore, defaultColor, "gamma ") +
        run(defaultFont, defaultColor, "nameless unknown ") +
        run(fontsBefore, defaultColor, "again ") + run(fontsBefore, firstColor, "sky ") +
        run(fontsBefore, kDefaultTextColor, "hidden lower\r");
    EXPECT_EQ(FontsAndColours(story), expected);

    const std::string out = m_folder + "/f-out.tag";
    GetPubContext(&ctx);
    ASSERT_EQ(ExportStoryToFile(&ctx, story, out.c_str()), lc::kNoErr);
    const std::int32_t again = Place(out);
    ASSERT_NE(again, -1);
    EXPECT_EQ(CountFontRecords(), fontsBefore + 1);
    EXPECT_EQ(menusRebuilt, 1) << "no font added the second time";
    EXPECT_EQ(FontsAndColours(again), expected);
}

// A colour table entry: the name, the model and four components.
std::string ColorEntry(const std::string& name, std::uint8_t model,
                       std::array<std::uint16_t, 4> components)
{
    std::string entry(kColorEntryBytes, '\0');
    entry.replace(0, name.size(), name);
    entry[32] = static_cast<char>(model);
    for (std::size_t i = 0; i < 4; ++i) {
        entry[33 + 2 * i] = static_cast<char>(components[i] & 0xFF);
        entry[34 + 2 * i] = static_cast<char>(components[i] >> 8);
    }
    return entry;
}

// The file's colour table (token 78) brings the colours the publication lacks, which the text
// then names; a colour of a name the publication has keeps its own definition, an entry of no
// name or of another model adds nothing. The export writes the table of the colours its text
// uses, so that a publication without them gets them.
TEST_F(TextExchangeTest, TheColourTableBringsTheColoursTheTextNames)
{
    colortest::ColorList colors;
    ASSERT_EQ(colors.Build(CurrentPub().store, {colortest::Cmyk("Leaf", 30000, 0, 65535, 0)}),
              lc::kNoErr);
    std::int16_t inksId = -1;
    ASSERT_EQ(NewStoreList(CurrentPub().store, kInkListType, &inksId), lc::kNoErr);
    {
        CurrentPubChange change;
        change->settings.colorListId = colors.Id();
        change->settings.inkListId = inksId;
        change->tempListHandles[kTempColorArray] = colors.Names()->list;
    }
    struct IndexForgetter {
        ~IndexForgetter() { CurrentPubChange()->tempListHandles[kTempColorArray] = 0; }
    } forget;
    const std::uint32_t before = FSGetListElementCount(colors.Colors());
    const std::string table = ColorEntry("Sea", kColorModelRgb, {0, 0x8000, 0xFFFF, 0}) +
                              ColorEntry("Leaf", kColorModelCmyk, {1, 2, 3, 4}) +
                              ColorEntry("", kColorModelCmyk, {1, 2, 3, 4}) +
                              ColorEntry("Lab", kColorModelLab, {1, 2, 3, 4}) +
                              ColorEntry("Ink", kColorModelCmyk, {0, 0, 0, 0x8000});
    std::string file(lc::filtermgr::kTaggedSignature);
    file += "<78 5 #" + std::to_string(table.size()) + " " + TaggedHex(table) + ">";
    file += "<15 4 #3 " + TaggedHex("Sea") + ">sea <15 5 #4 " + TaggedHex("Leaf") + ">leaf\x0D<3>";
    const std::int32_t story = Place(File("c.tag", file));
    ASSERT_NE(story, -1);
    ASSERT_EQ(colors.Reindex(), lc::kNoErr);
    EXPECT_EQ(FSGetListElementCount(colors.Colors()), before + 2);
    const std::int32_t sea = colors.Find("Sea");
    const std::int32_t leaf = colors.Find("Leaf");
    ASSERT_GE(sea, 4);
    EXPECT_GE(colors.Find("Ink"), 4);
    EXPECT_EQ(colors.Find("Lab"), -1);
    const ColorRecord kept = colors.At(leaf);
    const std::uint16_t cyan = static_cast<std::uint16_t>(kept.components[0] | kept.components[1] << 8);
    EXPECT_EQ(cyan, 30000) << "the publication's Leaf stays as it was";
    const ColorRecord added = colors.At(sea);
    const std::uint16_t model = added.model;
    EXPECT_EQ(model, kColorModelRgb);
    EXPECT_EQ(added.components[1], 0x80);
    const std::string runs = FontsAndColours(story);
    EXPECT_NE(runs.find("colour " + std::to_string(sea) + "]sea "), std::string::npos) << runs;
    EXPECT_NE(runs.find("colour " + std::to_string(leaf) + "]leaf\r"), std::string::npos) << runs;

    // Exported: the table holds the two colours the text uses, Sea at its stored precision.
    const std::string out = m_folder + "/c-out.tag";
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    ASSERT_EQ(ExportStoryToFile(&ctx, story, out.c_str()), lc::kNoErr);
    const std::string written = Read(out);
    const std::string leafEntry =
        ColorEntry("Leaf", kColorModelCmyk, {30000, 0, 65535, 0});
    const std::string exported =
        "<78 2 #82 " + TaggedHex(ColorEntry("Sea", kColorModelRgb, {0, 0x8080, 0xFFFF, 0}) + leafEntry) +
        ">";
    EXPECT_NE(written.find(exported), std::string::npos) << written;
}

// A name token's text: "<code length #length hex>".
std::string NameToken(int code, const std::string& name)
{
    return "<" + std::to_string(code) + " " + std::to_string(name.size()) + " #" +
           std::to_string(name.size()) + " " + TaggedHex(name) + ">";
}

// The file's style definitions (70 to 73) join the publication's styles: based on a style of
// the file, with a next style the file names but never defines (made from the defaults); a
// style the publication has keeps its own definition. A failed import leaves none of them.
// Exported, the story carries the definitions of its styles, and placing the file into a
// publication without them brings them back as they were.
TEST_F(TextExchangeTest, StyleDefinitionsJoinThePublicationsStyles)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    std::int16_t listId = -1;
    ASSERT_EQ(FSNewList(ctx.store, kStyleRecordType, &listId), lc::kNoErr);
    CurrentPubChange()->settings.styleListId = listId;
    GetPubContext(&ctx);
    auto styleNamed = [&](const char* name, StyleRecord* out) {
        HSTORELIST styles = 0;
        EXPECT_EQ(FSOpenList(ctx.store, listId, 0, &styles), lc::kNoErr);
        std::int32_t index = -1;
        EXPECT_EQ(FindStyleByName(styles, name, &index), lc::kNoErr);
        if (index >= 0) {
            EXPECT_EQ(FSReadBytes(styles, index, 1, out), lc::kNoErr);
        }
        EXPECT_EQ(FSCloseList(styles), lc::kNoErr);
        return index >= 0;
    };
    auto styleCount = [&] {
        HSTORELIST styles = 0;
        EXPECT_EQ(FSOpenList(ctx.store, listId, 0, &styles), lc::kNoErr);
        const std::uint32_t count = FSGetListElementCount(styles);
        EXPECT_EQ(FSCloseList(styles), lc::kNoErr);
        return count;
    };
    {
        HSTORELIST styles = 0;
        ASSERT_EQ(FSOpenList(ctx.store, listId, 1, &styles), lc::kNoErr);
        std::uint8_t* record = nullptr;
        ASSERT_EQ(FSInsertElements(styles, -2, 1, 1, &record), lc::kNoErr);
        std::strncpy(reinterpret_cast<char*>(record + kStyleNameAt), "Body", kStyleNameSize - 1);
        const std::uint16_t size = 110;
        std::memcpy(record + kStyleTypeSpecAt + 4, &size, 2);
        lc::IgnoreCode(FSMarkModified(FSGetListCurrentBlock(styles)), "test");
        lc::IgnoreCode(FSReleaseElement(styles), "test");
        ASSERT_EQ(FSCloseList(styles), lc::kNoErr);
    }
    const std::string definitions =
        NameToken(70, "Base") + "<9 300>" + "<71>" + NameToken(70, "Head") + NameToken(72, "Base") +
        "<10 1>" + NameToken(73, "Next") + "<71>" + NameToken(70, "Body") + "<9 500><71>";
    const std::string text = NameToken(58, "Head") + "Title\\x0D" + NameToken(58, "Body") + "text\\x0D<3>";
    const std::string head(lc::filtermgr::kTaggedSignature);

    // A file that fails after its definitions leaves no style and no story.
    lc::ErrCode code = lc::kNoErr;
    EXPECT_EQ(Place(File("bad.tag", head + definitions + "broken<1 7>"), &code), -1);
    EXPECT_NE(code, lc::kNoErr);
    EXPECT_EQ(styleCount(), 1u);

    const std::int32_t story = Place(File("s.tag", head + definitions + text));
    ASSERT_NE(story, -1);
    EXPECT_EQ(styleCount(), 4u);
    StyleRecord base{}, heading{}, next{}, body{};
    ASSERT_TRUE(styleNamed("Base", &base));
    ASSERT_TRUE(styleNamed("Head", &heading));
    ASSERT_TRUE(styleNamed("Next", &next));
    ASSERT_TRUE(styleNamed("Body", &body));
    auto check = [&](const StyleRecord& style, std::uint16_t size, std::uint16_t bits,
                     std::int32_t basedOn, std::int32_t nextKey, const char* what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(Word(style.typeSpec, 4), size);
        EXPECT_EQ(Word(style.typeSpec, 10), bits);
        const std::int32_t b = style.basedOn;
        const std::int32_t n = style.next;
        const std::uint16_t flags = style.flags;
        EXPECT_EQ(b, basedOn);
        EXPECT_EQ(n, nextKey);
        EXPECT_EQ(flags & (kStyleImported | kStyleNew), kStyleImported);
        const std::int32_t key = style.key;
        EXPECT_EQ(ParaStyleKey(style.paraSpec), key);
    };
    const auto defaultSize = Word(reinterpret_cast<const std::uint8_t*>(CurrentPub().settings.typeSpec), 4);
    check(base, 150, 0, -1, -1, "Base");
    check(heading, 150, 1, base.key, next.key, "Head: Base's size, its own bold");
    check(next, defaultSize, 0, -1, -1, "Next: the import's defaults");
    EXPECT_EQ(Word(body.typeSpec, 4), 110) << "the publication's Body stays";
    const std::string runs = Runs(story);
    EXPECT_NE(runs.find("style " + std::to_string(heading.key) + "]Title\r"), std::string::npos) << runs;

    // Exported, then placed where the three are missing: they come back as they were.
    const std::string out = m_folder + "/s-out.tag";
    ASSERT_EQ(ExportStoryToFile(&ctx, story, out.c_str()), lc::kNoErr);
    const std::string written = Read(out);
    EXPECT_NE(written.find(NameToken(72, "Base")), std::string::npos) << written;
    EXPECT_NE(written.find(NameToken(73, "Next")), std::string::npos) << written;
    EXPECT_LT(written.find(NameToken(70, "Base")), written.find(NameToken(70, "Head"))) << written;
    {
        HSTORELIST styles = 0;
        ASSERT_EQ(FSOpenList(ctx.store, listId, 1, &styles), lc::kNoErr);
        for (const char* name : {"Base", "Head", "Next"}) {
            std::int32_t index = -1;
            ASSERT_EQ(FindStyleByName(styles, name, &index), lc::kNoErr);
            ASSERT_GE(index, 0);
            ASSERT_EQ(FSChangeElements(styles, 1, index, 1, 0, 0), lc::kNoErr);
        }
        ASSERT_EQ(FSCloseList(styles), lc::kNoErr);
    }
    ASSERT_NE(Place(out), -1);
    EXPECT_EQ(styleCount(), 4u);
    StyleRecord base2{}, heading2{}, next2{};
    ASSERT_TRUE(styleNamed("Base", &base2));
    ASSERT_TRUE(styleNamed("Head", &heading2));
    ASSERT_TRUE(styleNamed("Next", &next2));
    check(base2, 150, 0, -1, -1, "Base again");
    check(heading2, 150, 1, base2.key, next2.key, "Head again");
    EXPECT_EQ(std::memcmp(heading2.tabSpec, heading.tabSpec, sizeof heading.tabSpec), 0);
    EXPECT_EQ(std::memcmp(heading2.typeSpec + 2, heading.typeSpec + 2, sizeof heading.typeSpec - 2), 0);
}

TEST_F(TextExchangeTest, PlainTextExportsAsItsTextAndLinksAnUnlinkedStory)
{
    // A story made in the publication (no link), with an empty paragraph and a line break.
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    StoryStorage* made = nullptr;
    ASSERT_EQ(CreateStory(&ctx, &made), lc::kNoErr);
    const std::int32_t story = made->storyId;
    const std::string text = "One line\rTwo \xB0\xA1 line\r\rThree\x0A" "broken\x01\r";
    std::uint8_t type[kTypeSpecSize] = {};
    std::uint8_t para[kParaSpecSize] = {};
    std::uint8_t tabs[kTabSpecSize] = {};
    ASSERT_EQ(InsertStoryText(made, -2, static_cast<std::uint16_t>(text.size()), text.data(),
                              type, para, tabs, nullptr, nullptr, nullptr, nullptr),
              lc::kNoErr);
    ASSERT_EQ(CloseStoryStorage(made), lc::kNoErr);
    LINKINFO link{};
    ASSERT_EQ(GetStoryLink(&ctx, story, &link), lc::kNoErr);
    ASSERT_EQ(link.rec.id, -1);
    const std::string out = m_folder + "/out.txt";
    ASSERT_EQ(ExportStoryToFile(&ctx, story, out.c_str()), lc::kNoErr);
    // Character 1 is dropped; the line break stays a control code in code page 949.
    EXPECT_EQ(Read(out), "One line\nTwo \xEA\xB0\x80 line\n\nThree\nbroken\n");
    GetPubContext(&ctx);
    ASSERT_EQ(GetStoryLink(&ctx, story, &link), lc::kNoErr);
    EXPECT_STREQ(link.rec.spec.path, out.c_str());
}

TEST_F(TextExchangeTest, AVetoOfEvent16WritesNothing)
{
    const std::int32_t story = Place(File("in.txt", "text\n"));
    ASSERT_NE(story, -1);
    std::unique_ptr<lc::EventRecorder> events;
    ASSERT_EQ(lc::EventRecorder::Create(&events), lc::kNoErr);
    events->AnswerOnce(kEventBeforeStoryExport, 1);
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    const std::string out = m_folder + "/vetoed.txt";
    EXPECT_EQ(ExportStoryToFile(&ctx, story, out.c_str()), kErrExportVetoed);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(events->Count(kEventAfterStoryExport), 0u);
    // Without the veto: both events, the file.
    ASSERT_EQ(ExportStoryToFile(&ctx, story, out.c_str()), lc::kNoErr);
    EXPECT_TRUE(fs::exists(out));
    EXPECT_EQ(events->Count(kEventBeforeStoryExport), 2u);
    EXPECT_EQ(events->Count(kEventAfterStoryExport), 1u);
}

TEST_F(TextExchangeTest, MalformedTaggedFilesLeaveNoStory)
{
    const std::string sig(lc::filtermgr::kTaggedSignature);
    for (const std::string body : {"<9 24", "text <61 3 #5 41>", "a\\q"}) {
        lc::ErrCode err = lc::kNoErr;
        EXPECT_EQ(Place(File("bad.tag", sig + body), &err), -1) << body;
        EXPECT_EQ(err, lc::kErrRefused) << body;
    }
    // Tokens that would write past a record are ignored: the text is still placed.
    const std::int32_t story =
        Place(File("odd.tag", sig + "<96 9 #1 7F><96 -4 #1 7F><34 1000 #6 010000000000>"
                                    "<77 1000 #1 00><61 5000 #2 6869>ok\\x0D"));
    ASSERT_NE(story, -1);
    EXPECT_NE(Runs(story).find("hiok\r"), std::string::npos);
}

}  // namespace
