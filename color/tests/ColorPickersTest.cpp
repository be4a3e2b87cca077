/*
 * Feeds hand-made picker entries through the conversion to colour records, first singly and then
 * as a raw block, and then runs a real picker Addition from the build folder. Entry and Block make
 * the input for the conversion tests. The Addition tests go through FindColorLibraries first,
 * because PickFromLibrary needs the library it returned. The output vectors are deliberately not
 * empty before several failing calls, so that a refusal has to clear them. CPCallback is called
 * directly with little-endian byte buffers.
 */
#include "color/ColorPickers.h"

#include "color/ColorList.h"

#include "platform/base/ByteOrder.h"
#include "platform/base/tests/TestPaths.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Starts from a zeroed entry, so a test sets just the fields it is about. Both low flag bits are
// set because an entry with flags 0, or an ink mix with 0x0001, is refused.
PickerEntry Entry(std::uint16_t space, std::uint16_t kind, const char* name)
{
    PickerEntry e{};
    e.space = space;
    e.flags = 0x0003;
    e.kind = kind;
    // Copies up to the whole field: a shorter name is padded with zeros, one that fills the field
    // would have no terminator.
    std::strncpy(e.name, name, sizeof e.name);
    return e;
}

// Lays the entries end to end as raw bytes, the form ReadPickerEntries takes.
std::vector<std::uint8_t> Block(const std::vector<PickerEntry>& entries)
{
    std::vector<std::uint8_t> bytes(entries.size() * sizeof(PickerEntry));
    // An empty vector may give null from data(), which memcpy must not be handed even for zero
    // bytes.
    if (!entries.empty())
        std::memcpy(bytes.data(), entries.data(), bytes.size());
    return bytes;
}

TEST(ColorPickersTest, EntriesBecomeRecordsByTheirSpace)
{
    PickerEntry cmyk = Entry(2, 2, "Orange");
    cmyk.cmyk[1] = 32768;
    cmyk.extra = 9;
    PickerEntry rgb = Entry(1, 1, "PANTONE 300");
    rgb.rgb[0] = 65535;
    PickerEntry lab = Entry(4, 4, "Lab");
    lab.lab[0] = 50;
    lab.lab[1] = 108;   // a -20, stored plus 128
    lab.lab[2] = 158;
    PickerEntry mix = Entry(8, 16, "Mix");
    mix.inkCount = 5;   // the most that end before the name
    PickerEntry longName = Entry(2, 1, "");
    std::memset(longName.name, 'x', sizeof longName.name);   // no terminator in its field

    // One record takes all the conversions in turn, so a value left over from the entry before
    // would show in the checks that follow.
    ColorRecord r{};
    ASSERT_EQ(PickerEntryToRecord(cmyk, &r), lc::kNoErr);
    EXPECT_EQ(r.model, kColorModelCmyk);
    EXPECT_EQ((r.flags & kColorKindMask) >> kColorKindShift, kColorKindProcess);
    EXPECT_EQ(r.definitionCmyk[1], 32768);
    EXPECT_EQ(r.reserved174, 9);
    EXPECT_TRUE(r.flags2 & kColorPickerWord);
    EXPECT_STREQ(r.name, "Orange");
    ASSERT_EQ(PickerEntryToRecord(rgb, &r), lc::kNoErr);
    EXPECT_EQ(r.model, kColorModelRgb);
    // Full scale stays full scale when 16 bits become 8: 65535 gives 255. The CMYK definition
    // above keeps its 16 bits.
    EXPECT_EQ(r.components[0], 255);
    EXPECT_TRUE(r.flags & kColorBookName);
    EXPECT_EQ((r.flags & kColorKindMask) >> kColorKindShift, kColorKindSpot);
    ASSERT_EQ(PickerEntryToRecord(lab, &r), lc::kNoErr);
    EXPECT_EQ(r.model, kColorModelLab);
    // Lightness is rescaled from 0..100 to 0..255: 50 * 255 / 100 = 127.5, cut to 127. The other
    // two are already offset by 128 and pass unchanged.
    EXPECT_EQ(r.components[0], 127);
    EXPECT_EQ(r.components[1], 108);
    EXPECT_EQ(r.components[2], 158);
    ASSERT_EQ(PickerEntryToRecord(mix, &r), lc::kNoErr);
    EXPECT_EQ(r.inkCount, 5);
    ASSERT_EQ(PickerEntryToRecord(longName, &r), lc::kNoErr);
    // The unterminated field is cut to 31 characters, which leaves room for the terminator.
    EXPECT_EQ(std::strlen(r.name), 31u);
}

TEST(ColorPickersTest, BadAnswersAreRefusedWhole)
{
    // Valid apart from the ink count, so a refusal can be put down to that count.
    const auto withInks = [](std::uint16_t n) {
        PickerEntry e = Entry(8, 16, "Mix");
        e.inkCount = n;
        return e;
    };
    PickerEntry unusable = Entry(2, 2, "Off");
    unusable.flags = 0;
    // Two inks is an acceptable count, which leaves the missing flag as the reason for refusal.
    PickerEntry mixOneFlag = withInks(2);
    mixOneFlag.flags = 0x0001;
    const struct {
        const char* what;
        std::vector<PickerEntry> entries;
        std::uint32_t count;
        std::size_t bytes;   // 0: the entries' own size
    } cases[] = {
        {"ink count 9", {withInks(9)}, 1, 0},
        {"ink count 200", {withInks(200)}, 1, 0},
        {"six inks run into the name", {withInks(6)}, 1, 0},
        {"no inks", {withInks(0)}, 1, 0},
        {"an ink mix without both flags", {mixOneFlag}, 1, 0},
        {"an unusable entry", {unusable}, 1, 0},
        {"an unknown space", {Entry(3, 2, "?")}, 1, 0},
        {"an unknown kind", {Entry(2, 5, "?")}, 1, 0},
        {"a count past the block", {Entry(2, 2, "A")}, 2, 0},
        {"a count past a short block", {Entry(2, 2, "A"), Entry(2, 2, "B")}, 2, 150},
        {"no entries", {Entry(2, 2, "A")}, 0, 0},
        {"a good entry after a bad one", {withInks(9), Entry(2, 2, "B")}, 2, 0},
    };
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> block = Block(c.entries);
        // Begins with one record, so an empty vector afterwards shows that the refusal cleared it.
        // In the last case this also shows that the good entry is not kept when its neighbour is
        // bad.
        std::vector<ColorRecord> out(1);
        EXPECT_EQ(ReadPickerEntries(block.data(), c.bytes ? c.bytes : block.size(), c.count, &out),
                  kErrPickerEntry)
            << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
    }
    // The same reader accepts a well-formed block and keeps the entries in order.
    std::vector<ColorRecord> out;
    const std::vector<std::uint8_t> two = Block({Entry(2, 2, "A"), Entry(1, 1, "B")});
    ASSERT_EQ(ReadPickerEntries(two.data(), two.size(), 2, &out), lc::kNoErr);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_STREQ(out[1].name, "B");
}

TEST(ColorPickersTest, ATestPickerSuppliesALibraryWhoseFirstEntryBecomesTheColour)
{
    const std::string folder = lc::testpaths::BuildDir() + "/test-pickers";
    ColorLibraries libraries;
    ASSERT_EQ(FindColorLibraries(folder, &libraries), lc::kNoErr);
    ASSERT_EQ(libraries.size(), 1u);
    EXPECT_EQ(libraries[0].name, "Test book");
    EXPECT_EQ(libraries[0].data, 7u);
    std::vector<ColorRecord> colours;
    const std::uint16_t cmyk[4] = {0, 0, 0, 65535};
    ASSERT_EQ(PickFromLibrary(folder, libraries[0], "Black", cmyk, &colours), lc::kNoErr);
    // The Addition answers with three entries, and all of them come back as records. The checks on
    // the first cover the same CMYK and extra-word path as the hand-made entries above.
    ASSERT_EQ(colours.size(), 3u);
    EXPECT_STREQ(colours[0].name, "Book orange");
    EXPECT_EQ(colours[0].model, kColorModelCmyk);
    EXPECT_EQ(colours[0].definitionCmyk[2], 65535);
    EXPECT_EQ(colours[0].reserved174, 42);
    EXPECT_EQ(colours[2].inkCount, 2);
    // A folder without Additions offers none; an unknown library's Addition is refused.
    ASSERT_EQ(FindColorLibraries(lc::testpaths::BuildDir() + "/no-such-folder", &libraries),
              lc::kNoErr);
    // The vector still held the library found earlier, so this also shows that a missing folder
    // empties it while counting as success.
    EXPECT_TRUE(libraries.empty());
    ColorLibrary missing{"x", "x.book", "/no/such.add", 0};
    EXPECT_NE(PickFromLibrary(folder, missing, "", cmyk, &colours), lc::kNoErr);
    // The three colours of the successful pick must not survive a failed one.
    EXPECT_TRUE(colours.empty());
}

TEST(ColorPickersTest, TheCallbackAnswersItsSelectors)
{
    // Arguments and answers travel as 32-bit little-endian values in plain byte buffers.
    std::uint8_t in[4], out[4] = {};
    lc::StoreLE32(in, 2001);
    EXPECT_EQ(CPCallback(7, in, out), 0);
    // The answer is read back as unsigned and cast, because the host id is compared as a signed
    // number.
    EXPECT_EQ(static_cast<std::int32_t>(lc::LoadLE32(out)), kPickerHostId);
    lc::StoreLE32(in, 2002);
    EXPECT_EQ(CPCallback(7, in, out), -1);
    lc::StoreLE32(in, 6);
    // Selector 40 writes no answer here, so it must manage with a null output; the value 6 is
    // accepted and 5 refused.
    EXPECT_EQ(CPCallback(40, in, nullptr), 0);
    lc::StoreLE32(in, 5);
    EXPECT_EQ(CPCallback(40, in, nullptr), -1);
    for (std::uint32_t s : {1u, 2u, 3u, 4u})
        EXPECT_EQ(CPCallback(s, nullptr, nullptr), 0);
    EXPECT_EQ(CPCallback(99, nullptr, nullptr), -1);
}

}  // namespace

// A picker Addition that group or others may write is not loaded, neither to list its
// libraries nor to pick from one.
TEST(ColorPickersTest, APickerOthersMayWriteIsNotLoaded)
{
    namespace fs = std::filesystem;
    const fs::path from = lc::testpaths::BuildDir() + "/test-pickers";
    // The process id keeps runs that share the temporary folder apart; remove_all clears what an
    // earlier process with the same id may have left.
    const fs::path folder = fs::temp_directory_path() / ("lc_pickers_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Works on a copy so that the build folder's own Addition keeps its permissions for the other
    // tests.
    for (const auto& item : fs::directory_iterator(from)) {
        fs::copy_file(item.path(), folder / item.path().filename());
        if (item.path().extension() == ".add")
            fs::permissions(folder / item.path().filename(), fs::perms::others_write,
                            fs::perm_options::add);
    }
    ColorLibraries libraries;
    ASSERT_EQ(FindColorLibraries(folder.string(), &libraries), lc::kNoErr);
    EXPECT_TRUE(libraries.empty());
    // The copy lists nothing, so a usable library description has to come from the untouched
    // folder.
    ColorLibraries good;
    ASSERT_EQ(FindColorLibraries(from.string(), &good), lc::kNoErr);
    ASSERT_EQ(good.size(), 1u);
    ColorLibrary writable = good[0];
    // Points the good description at the writable copy of the same Addition, so the pick is
    // refused on its own account and not because the listing came back empty.
    writable.additionPath = (folder / fs::path(good[0].additionPath).filename()).string();
    std::vector<ColorRecord> colours;
    const std::uint16_t cmyk[4] = {0, 0, 0, 65535};
    EXPECT_NE(PickFromLibrary(folder.string(), writable, "Black", cmyk, &colours), lc::kNoErr);
    EXPECT_TRUE(colours.empty());
    fs::remove_all(folder);
}
