/*
 * Tests how track tables are validated, compiled and looked up by style, font, track and size. The
 * helpers turn Section values into table bytes, which go either straight through CompileTrackTable
 * into TrackAmountIn, or into a file that GetTrackAmount finds through the installed sources. The
 * fixture installs a two-font list before each test and withdraws sources, resources and files
 * after it, because the sources and the held table are shared by the whole process.
 */
#include "compose/TrackTable.h"

#include "foundation/ResourceStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/ByteOrder.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/resources/Resources.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Builds source-form track tables.
struct Selector {
    // The tests use bit 1 for bold and bit 2 for italic; 0 also answers for styles that have no
    // closer match.
    std::uint16_t style;
    std::string text;   // "device:font"
};
struct Track {
    std::uint8_t number;
    // Pairs of size and amount in ascending size. SectionBytes stores their number in one byte, so
    // a track can hold at most 255.
    std::vector<std::pair<std::int16_t, std::int16_t>> points;
};
struct Section {
    std::vector<Selector> selectors;
    std::vector<Track> tracks;
};

// Appends the low byte first, so 0x1234 becomes 34 12 on any host.
void Put(std::vector<std::uint8_t>* out, std::uint16_t v)
{
    out->push_back(static_cast<std::uint8_t>(v));
    out->push_back(static_cast<std::uint8_t>(v >> 8));
}

// Lays out a section as size, selector count, selectors, track count, tracks. One "Dotum" selector
// with the three points of kDocumented takes 2 + 2 + (2 + 6) + 2 + (2 + 12) = 28 bytes.
std::vector<std::uint8_t> SectionBytes(const Section& s)
{
    std::vector<std::uint8_t> body;
    Put(&body, static_cast<std::uint16_t>(s.selectors.size()));
    for (const Selector& sel : s.selectors) {
        Put(&body, sel.style);
        body.insert(body.end(), sel.text.begin(), sel.text.end());
        body.push_back(0);
        // Text and its terminator must fill whole words: "Dotum" takes 6 bytes as it is, while
        // "Batang" needs 7 and gets an eighth. An empty text becomes two zero bytes.
        if (sel.text.size() % 2 == 0)
            body.push_back(0);
    }
    Put(&body, static_cast<std::uint16_t>(s.tracks.size()));
    for (const Track& t : s.tracks) {
        body.push_back(t.number);
        body.push_back(static_cast<std::uint8_t>(t.points.size()));
        for (const auto& [size, amount] : t.points) {
            Put(&body, static_cast<std::uint16_t>(size));
            Put(&body, static_cast<std::uint16_t>(amount));
        }
    }
    std::vector<std::uint8_t> out;
    // The size word counts itself, hence the 2 added to the body.
    Put(&out, static_cast<std::uint16_t>(body.size() + 2));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<std::uint8_t> Table(const std::vector<Section>& sections)
{
    std::vector<std::uint8_t> out;
    Put(&out, kTrackTableMark);
    for (const Section& s : sections) {
        const std::vector<std::uint8_t> bytes = SectionBytes(s);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    // A zero where the next section's size would stand ends the list of sections.
    Put(&out, 0);
    Put(&out, kTrackTableEnd);
    return out;
}

const Track kDocumented{0, {{6, 0}, {12, -10}, {24, -20}}};

// Font names are resolved here through the installed sources, so SetUp must have run. EXPECT is
// used because ASSERT cannot return from a function that yields a value.
std::vector<std::uint8_t> Compiled(const std::vector<std::uint8_t>& source,
                                   const std::string& device = "")
{
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(CompileTrackTable(source.data(), source.size(), device, &out));
    return out;
}

// Fonts "Batang" (3) and "Dotum" (5) are in the publication's font list.
std::int16_t TwoFonts(const char* name)
{
    const std::string n = name;
    return n == "Batang" ? 3 : n == "Dotum" ? 5 : -1;
}

class TrackTableTest : public testing::Test {
protected:
    void SetUp() override
    {
        TrackTableSources sources;
        sources.findFontIndex = &TwoFonts;
        SetTrackTableSources(sources);
    }
    void TearDown() override
    {
        SetTrackTableSources({});
        EXPECT_EQ(m_resources.Release(), lc::kNoErr);
        // The folder exists only for tests that called PlaceTableFile; clearing the name below
        // keeps the next test from removing it again.
        if (!s_folder.empty())
            std::filesystem::remove_all(s_folder);
        s_folder.clear();
    }

    void UseKoreanLibrary()
    {
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
    }
    // A folder with the table file (string 10094 of the library) holding `bytes`, which the
    // file search then looks in.
    void PlaceTableFile(const std::vector<std::uint8_t>& bytes)
    {
        s_folder = testing::TempDir() + "/tracks_" + std::to_string(::getpid());
        std::filesystem::create_directories(s_folder);
        char name[64] = {};
        // The name comes from the resource library, so UseKoreanLibrary has to be called first. A
        // failure here leaves only this helper, not the calling test.
        ASSERT_GT(lc::GetResString(0, kTrackFileNameString, name, sizeof name), 0);
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before the sources are installed. A second call overwrites the earlier file.
        std::ofstream(s_folder + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        TrackTableSources sources;
        sources.findFontIndex = &TwoFonts;
        // The missing folder comes first to show that the search goes on past it.
        sources.fileFolders = [] { return std::vector<std::string>{"/nonexistent", s_folder}; };
        SetTrackTableSources(sources);
    }

    lc::testres::ScopedResourceModule m_resources;
    // Static, so that the lambda above can read it without capturing the fixture.
    static inline std::string s_folder;
};

TEST_F(TrackTableTest, AmountsInterpolateBetweenPoints)
{
    const std::vector<std::uint8_t> table = Compiled(Table({{{{0, ""}}, {kDocumented}}}));
    // Size 7 lies a sixth of the way from 6 to 12, giving -1.67 and so -2. Sizes 4 and 30 lie
    // outside the points and take the nearest end's amount, with no extrapolation.
    const std::pair<std::int16_t, std::int16_t> cases[] = {
        {9, -5}, {18, -15}, {4, 0}, {30, -20}, {6, 0}, {12, -10}, {24, -20}, {7, -2}, {10, -7}};
    for (const auto& [size, amount] : cases)
        EXPECT_EQ(TrackAmountIn(table, 0, 0, 0, size), amount) << size;
    // Rounding half away from zero.
    const std::vector<std::uint8_t> halves =
        Compiled(Table({{{{0, ""}}, {{1, {{0, 0}, {4, -3}}}, {2, {{0, 0}, {4, 3}}}}}}));
    // Halfway to -3 is -1.5, which becomes -2; the mirrored track below gives 2.
    EXPECT_EQ(TrackAmountIn(halves, 0, 0, 1, 2), -2);
    EXPECT_EQ(TrackAmountIn(halves, 0, 0, 2, 2), 2);
    EXPECT_EQ(TrackAmountIn(table, 0, 0, kNoTrack, 9), 0);
    EXPECT_EQ(TrackAmountIn(table, 0, 0, 1, 9), 0) << "no entry for the track";
}

TEST_F(TrackTableTest, SectionChoiceByFontAndStyle)
{
    const std::vector<std::uint8_t> table = Compiled(Table({
        {{{0, "Dotum"}}, {{0, {{1, 50}}}}},            // fallback for Dotum
        {{{1, "Dotum"}}, {{0, {{1, 60}}}}},            // bold Dotum
        {{{0, ""}, {2, "Batang"}}, {{0, {{1, 70}}}}},  // any font; italic Batang
        {{{1, "Nowhere"}}, {{0, {{1, 80}}}}},          // a font the publication lacks
    }));
    struct Case {
        std::uint16_t style;
        std::int16_t font;
        std::int16_t amount;
    };
    // Style 1 | 4 has no section of its own and falls to bold Dotum. Font 9 is named nowhere, so
    // the any-font selector answers with 70. The amount 80 must never appear, as its font has no
    // index.
    for (const Case c : {Case{0, 5, 50}, Case{1, 5, 60}, Case{1 | 4, 5, 60}, Case{2, 3, 70},
                         Case{0, 3, 70}, Case{1, 3, 70}, Case{1, 9, 70}})
        EXPECT_EQ(TrackAmountIn(table, c.style, c.font, 0, 1), c.amount)
            << c.style << " " << c.font;
}

TEST_F(TrackTableTest, SelectorsOfTheDevice)
{
    const std::vector<std::uint8_t> source = Table({
        {{{0, "Proof 2000:"}}, {{0, {{1, 10}}}}},
        {{{0, ":Batang"}}, {{0, {{1, 20}}}}},
        {{{0, "Proof 2000:Batang"}}, {{0, {{1, 30}}}}},
    });
    // The device is chosen at compile time, so the same source yields a different table for each
    // printer.
    const std::vector<std::uint8_t> other = Compiled(source, "Laser 5");
    EXPECT_EQ(TrackAmountIn(other, 0, 3, 0, 1), 20);
    EXPECT_EQ(TrackAmountIn(other, 0, 4, 0, 1), 0) << "the other printer's section has no effect";
    // The case differs from the selector's "Proof 2000" on purpose: device names match regardless
    // of case.
    const std::vector<std::uint8_t> proof = Compiled(source, "proof 2000");
    EXPECT_EQ(TrackAmountIn(proof, 0, 4, 0, 1), 10);
    EXPECT_EQ(TrackAmountIn(proof, 0, 3, 0, 1), 10)
        << "the general Batang selector gave way to the device's, after the device's any-font one";
}

TEST_F(TrackTableTest, DamagedTablesAreRefused)
{
    const std::vector<std::uint8_t> good = Table({{{{0, "Dotum"}}, {kDocumented}}});
    ASSERT_TRUE(ValidateTrackTable(good.data(), good.size()));
    // Overwrites one word in a copy, leaving the good table intact for the next case. Offset 2 is
    // the section's size and offset 4 its selector count.
    const auto with = [&good](std::size_t at, std::uint16_t word) {
        std::vector<std::uint8_t> t = good;
        lc::StoreLE16(t.data() + at, word);
        return t;
    };
    const std::size_t sectionSize = lc::LoadLE16(good.data() + 2);
    std::vector<std::uint8_t> truncated(good.begin(), good.end() - 3);
    const std::vector<std::vector<std::uint8_t>> bad = {
        with(0, 1023),                                   // mark
        with(2, static_cast<std::uint16_t>(sectionSize + 1)),   // odd size
        with(2, 0x8002),                                 // negative size
        with(2, 0x1000),                                 // past the table
        with(2, 6),                                      // entries outside the section
        with(4, 9),                                      // selectors outside the section
        with(good.size() - 2, 0xBABF),                   // end mark
        truncated,
    };
    for (std::size_t i = 0; i < bad.size(); ++i) {
        EXPECT_FALSE(ValidateTrackTable(bad[i].data(), bad[i].size())) << i;
        // Starts non-empty so that the check below proves that a refusal clears the output.
        std::vector<std::uint8_t> out{1};
        EXPECT_FALSE(CompileTrackTable(bad[i].data(), bad[i].size(), "", &out)) << i;
        EXPECT_TRUE(out.empty());
    }
    // A track entry with more points than its section holds.
    std::vector<std::uint8_t> points = good;
    // Steps back over the two closing words, three points of 4 bytes and one more byte: 34 - 4 -
    // 12 - 1 = 17, the point count. A fourth point would still lie inside the table, over the
    // closing words, so only a check against the section's end catches it.
    points[good.size() - 4 - 4 * 3 - 1] = 4;
    EXPECT_FALSE(ValidateTrackTable(points.data(), points.size()));
}

TEST_F(TrackTableTest, BuiltInTableAndTheFileMerge)
{
    UseKoreanLibrary();
    // Without a file: the built-in normal track.
    EXPECT_EQ(GetTrackAmount(0, 0, 0, 12), 0);
    EXPECT_EQ(GetTrackAmount(0, 0, 0, 4), 10);
    EXPECT_EQ(GetTrackAmount(0, 0, -2, 72), -100);
    // A file with a section for bold text: exact matches of the file win over the built-in
    // any-style section, which still answers plain text.
    PlaceTableFile(Table({{{{1, ""}}, {kDocumented}}}));
    // Bold at size 9 comes from the file, halfway between 0 and -10.
    EXPECT_EQ(GetTrackAmount(1, 0, 0, 9), -5);
    EXPECT_EQ(GetTrackAmount(0, 0, 0, 4), 10);
    // A damaged file is left out; the built-in table still works.
    std::vector<std::uint8_t> odd = Table({{{{1, ""}}, {kDocumented}}});
    // Turns the section size from 24 into 25, and an odd size is refused.
    odd[2] |= 1;
    PlaceTableFile(odd);
    // Five eighths of the way from 10 down to 0 gives 3.75, rounded to 4. The file's -5 must be
    // gone although nothing here frees the table explicitly.
    EXPECT_EQ(GetTrackAmount(1, 0, 0, 9), 4) << "the built-in normal track, between 4 and 12";
    EXPECT_EQ(GetTrackAmount(0, 0, 0, 4), 10);
}

TEST_F(TrackTableTest, ReloadAfterDiscardAndNoTableGivesZero)
{
    EXPECT_EQ(EnsureTrackTable(), -1) << "no library, no file";
    EXPECT_EQ(GetTrackAmount(0, 0, 0, 4), 0);
    UseKoreanLibrary();
    // A failed load is remembered, so a library that arrives later has no effect until
    // FreeTrackTable resets the state.
    EXPECT_EQ(EnsureTrackTable(), -1) << "held until freed";
    FreeTrackTable();
    EXPECT_EQ(EnsureTrackTable(), 0);
    DiscardTrackTable();
    EXPECT_TRUE(HeldTrackTable().empty());
    // After a discard, unlike after a failure, the lookup itself loads the table again.
    EXPECT_EQ(GetTrackAmount(0, 0, 0, 4), 10);
    EXPECT_FALSE(HeldTrackTable().empty());
}

TEST_F(TrackTableTest, TrackingAddsToTheManualAmount)
{
    UseKoreanLibrary();
    PerMilleSplit split{};
    EXPECT_FALSE(ApplyTracking(0, kNoTrack, 0, 0, 12, 240, &split));
    EXPECT_EQ(split.whole, 0);
    ASSERT_TRUE(ApplyTracking(0, 0, 0, 0, 4, 240, &split));   // 10/1000 of 240
    EXPECT_EQ(split.whole, 2);
    EXPECT_EQ(split.remainder, 400);
    EXPECT_EQ(split.sign, 1);
    // No track is chosen, so only the manual amount counts: 240 * 35 / 1000 is 8.4. The sign shows
    // in whole and in sign, while the remainder stays positive, in thousandths.
    ASSERT_TRUE(ApplyTracking(-35, kNoTrack, 0, 0, 12, 240, &split));
    EXPECT_EQ(split.whole, -8);
    EXPECT_EQ(split.remainder, 400);
    EXPECT_EQ(split.sign, -1);
}

}  // namespace
