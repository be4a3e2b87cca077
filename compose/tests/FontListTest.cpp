/*
 * Tests the font list from its first fill to its compaction, against a real store and the faces
 * installed on the machine. A typical test takes the publication that FontFixture builds, adds
 * face records with chosen flags, runs a rebuild, check or lookup, and reads the records back by
 * index. Record order is part of what is checked: substitutes and the font numbers held in runs,
 * ranges, styles and settings must still name the right face after records move. Some tests write
 * record bytes directly to set up such a state.
 */
#include "compose/FontList.h"

#include "compose/FontCache.h"
#include "compose/tests/FontFixture.h"

#include "platform/base/ByteOrder.h"
#include "platform/memory/Memory.h"
#include "platform/win/Gdi.h"
#include "store/PageRecords.h"
#include "store/StyleRecord.h"
#include "store/services/ComposeServices.h"
#include "text/Story.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class FontListTest : public testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test body, so the tests can take a
    // built fixture for granted.
    void SetUp() override { ASSERT_EQ(f.Build(), lc::kNoErr); }
    void TearDown() override
    {
        // The path is reset first, so the font mapping no longer points into the folder when it is
        // deleted or at m_folder's text when that string goes.
        SetFontMapDataPath(nullptr);
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder);
    }

    // Position in the result equals record index, which is why tests can turn an iterator from
    // std::find into a record number.
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        char name[kFontNameSize];
        for (std::int32_t i = 0; i < CountFontRecords(); ++i)
            names.emplace_back(GetFontName(static_cast<std::int16_t>(i), name));
        return names;
    }

    FontRecord Record(std::int16_t index)
    {
        FontRecord record{};
        // The expectation isn't fatal: a failed read is reported with its index and the caller
        // goes on with whatever the record holds.
        EXPECT_TRUE(ReadFontRecord(index, &record)) << index;
        return record;
    }

    // A folder of the font mapping's settings with these lines.
    void MappingSettings(const std::string& lines)
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        m_folder = std::filesystem::temp_directory_path() /
                   ("lc-fontmap-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder);
        // The stream is a temporary, so the file is written and closed at the end of this
        // statement, before the path is handed over.
        std::ofstream(m_folder + "/fontmap.txt") << lines;
        SetFontMapDataPath(m_folder.c_str());
    }

    // A new list of `type` in the publication's store holding `records` of `size` bytes.
    std::int16_t NewList(std::uint8_t type, const std::vector<std::vector<std::uint8_t>>& records)
    {
        std::int16_t id = -1;
        EXPECT_EQ(FSNewList(f.Pub().Store(), type, &id), lc::kNoErr);
        HSTORELIST list = 0;
        EXPECT_EQ(FSOpenList(f.Pub().Store(), id, 1, &list), lc::kNoErr);
        // The insert is given no length, so each vector must hold a whole record of the list's
        // type; a shorter one would be read past its end.
        for (const std::vector<std::uint8_t>& r : records)
            EXPECT_EQ(FSInsertBytes(list, -2, 1, 0, r.data()), lc::kNoErr);
        EXPECT_EQ(FSCloseList(list), lc::kNoErr);
        return id;
    }

    // The 16-bit word at `at` of every record of list `id`.
    std::vector<std::int16_t> WordsOf(std::int16_t id, std::size_t at)
    {
        std::vector<std::int16_t> words;
        HSTORELIST list = 0;
        EXPECT_EQ(FSOpenList(f.Pub().Store(), id, 0, &list), lc::kNoErr);
        // An element that can't be locked is left out, so the result comes out shorter and the
        // caller's comparison fails.
        for (std::uint32_t i = 0; i < FSGetListElementCount(list); ++i)
            if (const std::uint8_t* r = FSLockElement(list, static_cast<std::int32_t>(i), 0))
                words.push_back(static_cast<std::int16_t>(lc::LoadLE16(r + at)));
        EXPECT_EQ(FSCloseList(list), lc::kNoErr);
        return words;
    }

    FontFixture f;
    std::string m_folder;
};

TEST_F(FontListTest, ANewPublicationListsTheInstalledFaces)
{
    ASSERT_EQ(CountFontRecords(), 0);
    ASSERT_EQ(RebuildFontList(0, f.Display()->Dc()), lc::kNoErr);
    const std::vector<std::string> names = Names();
    EXPECT_GT(names.size(), 10u);
    const auto at = std::find(names.begin(), names.end(), "Nimbus Sans");
    ASSERT_NE(at, names.end());
    const FontRecord nimbus = Record(static_cast<std::int16_t>(at - names.begin()));
    EXPECT_EQ(nimbus.fontFlags & kFontInstalled, kFontInstalled);
    EXPECT_EQ(nimbus.fontKind, kFontKindTrueType);
    EXPECT_EQ(nimbus.otherIndex, kNoOtherFont);
    EXPECT_EQ(nimbus.emSize, 1000);
    EXPECT_EQ(GetPubFontsMapped(), 1u) << "substitution has run for the publication";
    // A face listed under several character sets is kept under the system's (949: Hangul).
    const auto nanum = std::find(names.begin(), names.end(), "NanumGothic");
    ASSERT_NE(nanum, names.end());
    EXPECT_EQ(Record(static_cast<std::int16_t>(nanum - names.begin())).charSet, 129);
    EXPECT_EQ(std::count(names.begin(), names.end(), "NanumGothic"), 1);

    // Rebuilding again keeps every record where it was.
    ASSERT_EQ(RebuildFontList(0, f.Display()->Dc()), lc::kNoErr);
    EXPECT_EQ(Names(), names);
}

TEST_F(FontListTest, AMissingFaceShowsItsSubstitute)
{
    // A face that is used but not installed is what makes the rebuild look for a substitute.
    const std::int16_t missing = f.AddFont("Frobozz Sans", 0, 0x22, kFontUsed);
    ASSERT_EQ(RebuildFontList(0, f.Display()->Dc()), lc::kNoErr);
    const FontRecord record = Record(missing);
    EXPECT_EQ(record.fontFlags & kFontInstalled, 0);
    ASSERT_EQ(record.fontFlags & kFontHasOther, kFontHasOther);
    ASSERT_NE(record.otherIndex, kNoOtherFont);
    char substitute[kFontNameSize];
    ASSERT_EQ(GetFontSubstName(missing, substitute), 1);
    EXPECT_EQ(Record(static_cast<std::int16_t>(record.otherIndex)).fontFlags & kFontInstalled,
              kFontInstalled);
    char menu[kFontMenuNameSize];
    ASSERT_TRUE(GetFontMenuName(missing, menu));
    EXPECT_EQ(std::string(menu), std::string("Frobozz Sans [") + substitute + "]");
    // Parsing takes the name in brackets, so it gives the substitute, while the lookup below takes
    // the same text and gives the missing face.
    char parsed[kFontNameSize];
    EXPECT_EQ(ParseMenuFontName(menu, parsed), 1);
    EXPECT_STREQ(parsed, substitute);
    EXPECT_EQ(FindFontByName(menu, 1), missing) << "the menu text finds the face it names";

    // A face the font mapping knows as an equivalent of an installed one stands for itself.
    SetPubFontsMapped(0);
    const std::int16_t helvetica = f.AddFont("Helvetica", 0, 0x22, kFontUsed);
    ASSERT_EQ(RebuildFontList(0, f.Display()->Dc()), lc::kNoErr);
    const FontRecord equivalent = Record(helvetica);
    // Masking with both flags checks two things at once: kFontInstalled is set and kFontHasOther
    // is clear.
    EXPECT_EQ(equivalent.fontFlags & (kFontInstalled | kFontHasOther), kFontInstalled);
    EXPECT_EQ(equivalent.fontKind, kFontKindEquivalent);
}

TEST_F(FontListTest, WithoutAutomaticMappingTheDefaultSubstituteStandsIn)
{
    // The settings must be in place before the rebuild, since that is where the substitute is
    // chosen.
    MappingSettings("automatic=0\ndefault=DejaVu Sans\n");
    const std::int16_t missing = f.AddFont("Frobozz Sans", 0, 0x22, kFontUsed);
    ASSERT_EQ(RebuildFontList(0, f.Display()->Dc()), lc::kNoErr);
    char menu[kFontMenuNameSize];
    ASSERT_TRUE(GetFontMenuName(missing, menu));
    EXPECT_STREQ(menu, "Frobozz Sans [DejaVu Sans]");
    EXPECT_EQ(Record(missing).fontFlags & kFontSubstChanged, 0);
}

TEST_F(FontListTest, VerticalFacesAreStoredWithoutTheirAtSign)
{
    FontRecord record{};
    std::strcpy(record.faceName, "@NanumGothic");
    record.charSet = 129;
    record.fontFlags = kFontInstalled;
    record.otherIndex = kNoOtherFont;
    const std::int16_t index = AddOrUpdateFontRecord(f.FontList(), record);
    ASSERT_EQ(index, 0);
    EXPECT_STREQ(Record(index).faceName, "NanumGothic");
    EXPECT_EQ(Record(index).verticalScript, 3);
    // The same face without the sign must find the existing record. The test never sets
    // verticalScript in what it passes, so the 3 read back below was kept from the first call.
    std::strcpy(record.faceName, "NanumGothic");
    EXPECT_EQ(AddOrUpdateFontRecord(f.FontList(), record), index) << "one record for both";
    EXPECT_EQ(Record(index).verticalScript, 3) << "the vertical variant stays known";
    const std::int16_t latin = f.AddFont("DejaVu Sans");

    struct Case {
        std::int16_t font;
        std::uint8_t flags;
        const char* face;
    };
    // Flag 0x10 asks for the vertical face. The sign comes back only for a font that has such a
    // variant: the Hangul face gets it, and DejaVu Sans keeps its plain name despite the flag.
    for (const Case& c : {Case{index, 0x10, "@NanumGothic"}, Case{index, 0, "NanumGothic"},
                          Case{latin, 0x10, "DejaVu Sans"}}) {
        SCOPED_TRACE(c.face);
        lc::TypeSpec spec = FontFixture::Spec(c.font, 120);
        spec.flags = c.flags;
        char face[kFontNameSize];
        std::uint8_t charSet = 0;
        std::uint8_t pitch = 0;
        ASSERT_TRUE(GetSpecFontFace(spec, face, &charSet, &pitch));
        EXPECT_STREQ(face, c.face);
    }
}

TEST_F(FontListTest, NamesAreFoundAsMenusAndImportsWriteThem)
{
    // Added without kFontUsed, so that the test can see which lookup sets it.
    const std::int16_t dejavu = f.AddFont("DejaVu Sans", 0, 0x22, kFontInstalled);
    HSTORELIST list = f.FontList();
    // A leading question mark is skipped in the comparison.
    EXPECT_EQ(FindFontIndex(list, "?DejaVu Sans", 1, 0), dejavu);
    EXPECT_EQ(FindFontIndex(list, "dejavu sans", 1, 0), -1) << "names compare exactly";
    // With 0 as the third argument a name that isn't found gives font 0 instead of -1, so the
    // result alone doesn't tell a miss from a match on the first record.
    EXPECT_EQ(FindFontIndex(list, "Nowhere", 0, 0), 0);
    EXPECT_EQ(Record(dejavu).fontFlags & kFontUsed, 0);
    // The last argument marks the found record as used; the lookups above passed 0 and left the
    // flag clear.
    EXPECT_EQ(FindFontIndex(list, "DejaVu Sans", 1, 1), dejavu);
    EXPECT_EQ(Record(dejavu).fontFlags & kFontUsed, kFontUsed);

    char out[kFontNameSize];
    EXPECT_EQ(ParseMenuFontName("Times [Nimbus Roman", out), 1);
    EXPECT_STREQ(out, "Nimbus Roman") << "to the end without the bracket";
    // Without a bracket the result is 0, but the whole name is still copied out.
    EXPECT_EQ(ParseMenuFontName("DejaVu Sans", out), 0);
    EXPECT_STREQ(out, "DejaVu Sans");
    EXPECT_EQ(HasInstanceSuffix("Myriad_MM_400"), 1);
    // An underscore alone doesn't make an instance suffix.
    EXPECT_EQ(HasInstanceSuffix("Under_score"), 0);

    const std::int16_t imported = AddFontByMapping("DejaVu Sans", 0, 0x22);
    EXPECT_EQ(imported, dejavu) << "an installed face is found";
    const std::int16_t mapped = AddFontByMapping("Frobozz Serif", 0, 0x12);
    ASSERT_GE(mapped, 0);
    EXPECT_STRNE(Record(mapped).faceName, "Frobozz Serif") << "filled from the mapping";
    EXPECT_EQ(Record(mapped).fontFlags & kFontUsed, kFontUsed);
}

TEST_F(FontListTest, MenusListDoubleByteFacesFirstAndAtMostSevenHundred)
{
    // Names are added in descending order, from "Face 747" at index 0 to "Face 000" at index 747,
    // so a result in list order can't pass for a sorted one. With the two faces below the list has
    // 750 records, more than the limit.
    for (int i = 0; i < 748; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Face %03d", 747 - i);
        f.AddFont(name);
    }
    const std::int16_t wide = f.AddFont("zzz Hangul", 129);
    const std::int16_t hidden = f.AddFont(".Hidden");
    std::int32_t count = 0;
    const HGLOBAL block = GetSortedFontIndexes(&count);
    ASSERT_NE(block, 0u);
    EXPECT_EQ(count, kMaxSortedFonts);
    void* data = nullptr;
    ASSERT_EQ(VMLockHandle(block, &data), lc::kNoErr);
    const auto* indexes = static_cast<const std::int32_t*>(data);
    // By name this face would sort last and be cut off by the limit; its character set, 129, puts
    // it first.
    EXPECT_EQ(indexes[0], wide);
    EXPECT_EQ(indexes[1], 747) << "\"Face 000\" is the last record written";
    // A period sorts before the letters in ASCII, so the limit can't explain why this face is
    // absent: names that start with a period are left out.
    for (std::int32_t i = 0; i < count; ++i)
        EXPECT_NE(indexes[i], hidden);
    lc::IgnoreCode(VMUnlockHandle(block), "locked above");
    lc::IgnoreCode(VMDisposeHandle(block), "the test's");
}

TEST_F(FontListTest, ChecksDropUnusedFontsAndRenumberWhatNamesThem)
{
    const std::int16_t a = f.AddFont("A Face");
    const std::int16_t b = f.AddFont("B Face");
    const std::int16_t c = f.AddFont("C Face");
    ASSERT_EQ(CheckFontList(0), lc::kNoErr);
    EXPECT_EQ(CountFontRecords(), 3) << "a list whose records are all used stays";

    f.AddFont("D Face", 0, 0x22, kFontInstalled);
    f.AddFont("E Face", 0, 0x22, kFontInstalled);
    ASSERT_EQ(CheckFontList(0), lc::kNoErr);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A Face", "B Face", "C Face"}))
        << "unused records at the end go";

    // B is no longer used: the list is compacted and every reference renumbered.
    {
        std::uint8_t* record = FSLockElement(f.FontList(), b, 0);
        ASSERT_NE(record, nullptr);
        // Offset 86 holds the record's flags. Storing kFontInstalled alone takes away kFontUsed,
        // and the list and its block are then marked as changed before the element is released.
        lc::StoreLE16(record + 86, kFontInstalled);
        FSSetListChanged(f.FontList());
        ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(f.FontList())), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(f.FontList()), lc::kNoErr);
    }
    std::vector<std::uint8_t> run(38, 0);
    // A run keeps its font number at offset 2.
    lc::StoreLE16(run.data() + 2, static_cast<std::uint16_t>(c));
    std::vector<std::uint8_t> farRun = run;
    lc::StoreLE16(farRun.data() + 2, 900);   // out of range: font 0
    const std::int16_t runs = NewList(28, {run, farRun});
    std::vector<std::uint8_t> range(64, 0);
    lc::StoreLE16(range.data() + 2, 1);
    range[50] = 0x01;
    lc::StoreLE16(range.data() + 52, static_cast<std::uint16_t>(c));
    const std::int16_t ranges = NewList(50, {range});
    StoryRecord story{};
    // Slots without a list hold -1, so that just the two lists set below belong to the story.
    for (std::int16_t& id : story.listIds)
        id = -1;
    story.listIds[kSlotTypeSpecs] = runs;
    story.listIds[kSlotRangeAttrs] = ranges;
    HSTORELIST stories = 0;
    ASSERT_EQ(FSOpenList(f.Pub().Store(), CurrentPub().settings.storyListId, 1, &stories),
              lc::kNoErr);
    ASSERT_EQ(FSInsertBytes(stories, -2, 1, 0, &story), lc::kNoErr);
    ASSERT_EQ(FSCloseList(stories), lc::kNoErr);
    std::vector<std::uint8_t> style(kStyleRecordSize, 0);
    lc::StoreLE16(style.data() + kStyleTypeSpecAt + 2, static_cast<std::uint16_t>(c));
    {
        HSTORELIST styles = 0;
        ASSERT_EQ(FSOpenList(f.Pub().Store(), f.StyleListId(), 1, &styles), lc::kNoErr);
        ASSERT_EQ(FSInsertBytes(styles, -2, 1, 0, style.data()), lc::kNoErr);
        ASSERT_EQ(FSCloseList(styles), lc::kNoErr);
        // The change ends with this block, so the settings are complete before the fonts are
        // collected.
        CurrentPubChange change;
        lc::StoreLE16(change->settings.typeSpec + 2, static_cast<std::uint16_t>(a));
        change->settings.prefFontNumber = c;
    }

    // The result has one 32-bit flag for each of the three records. A counts through the
    // out-of-range run and the default spec, C through the first run among others, and nothing
    // names B.
    const HGLOBAL used = CollectUsedFonts(3);
    ASSERT_NE(used, 0u);
    void* data = nullptr;
    ASSERT_EQ(VMLockHandle(used, &data), lc::kNoErr);
    const auto* flags = static_cast<const std::int32_t*>(data);
    EXPECT_EQ(flags[a], 1);
    EXPECT_EQ(flags[b], 0);
    EXPECT_EQ(flags[c], 1);
    lc::IgnoreCode(VMUnlockHandle(used), "locked above");
    lc::IgnoreCode(VMDisposeHandle(used), "the test's");

    ASSERT_EQ(CheckFontList(0), lc::kNoErr);
    // The story's first run met C first, the out-of-range run then A.
    EXPECT_EQ(Names(), (std::vector<std::string>{"C Face", "A Face"}));
    // Records are renumbered in the order they are first met: C goes from 2 to 0 and A from 0 to
    // 1. The run that held 900 counted as font 0, which was A, so it now holds 1.
    EXPECT_EQ(WordsOf(runs, 2), (std::vector<std::int16_t>{0, 1}));
    EXPECT_EQ(WordsOf(ranges, 52), (std::vector<std::int16_t>{0}));
    EXPECT_EQ(WordsOf(f.StyleListId(), kStyleTypeSpecAt + 2), (std::vector<std::int16_t>{0}));
    EXPECT_EQ(lc::LoadLE16(CurrentPub().settings.typeSpec + 2), 1);
    EXPECT_EQ(CurrentPub().settings.prefFontNumber, 0);
    for (std::int16_t i = 0; i < 2; ++i)
        EXPECT_EQ(Record(i).fontFlags & kFontUsed, kFontUsed);
}

TEST_F(FontListTest, ACompactionBringsSubstitutesAlong)
{
    const std::int16_t unused = f.AddFont("Unused", 0, 0x22, kFontInstalled);
    const std::int16_t missing = f.AddFont("Missing", 0, 0x22, kFontUsed);
    const std::int16_t substitute = f.AddFont("Substitute", 0, 0x22, kFontInstalled);
    {
        std::uint8_t* record = FSLockElement(f.FontList(), missing, 0);
        lc::StoreLE16(record + 86, kFontUsed | kFontHasOther | kFontSubstChanged);
        // Offset 88 holds the index of the substitute, here 2. Nothing else refers to that record
        // and it isn't marked as used, so this link alone must keep it.
        lc::StoreLE16(record + 88, static_cast<std::uint16_t>(substitute));
        FSSetListChanged(f.FontList());
        ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(f.FontList())), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(f.FontList()), lc::kNoErr);
        CurrentPubChange change;
        lc::StoreLE16(change->settings.typeSpec + 2, static_cast<std::uint16_t>(missing));
        change->settings.prefFontNumber = missing;
    }
    static_cast<void>(unused);
    ASSERT_EQ(CompactFontList(), lc::kNoErr);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Missing", "Substitute"}));
    const FontRecord moved = Record(0);
    // With "Unused" gone, "Missing" moves from 1 to 0 and its substitute from 2 to 1, and the link
    // has to follow.
    EXPECT_EQ(moved.otherIndex, 1);
    EXPECT_EQ(moved.fontFlags & (kFontHasOther | kFontSubstChanged), kFontHasOther);
}

TEST_F(FontListTest, StyleRecordsAreInsertedWithTheirDefaults)
{
    const ComposeServices* compose = nullptr;
    ASSERT_EQ(GetServices(&compose), lc::kNoErr);
    HSTORELIST styles = 0;
    ASSERT_EQ(FSOpenList(f.Pub().Store(), f.StyleListId(), 1, &styles), lc::kNoErr);
    std::uint8_t type[38] = {};
    std::uint8_t para[92] = {};
    std::uint8_t tabs[164] = {};
    // Each block gets a different value at a different offset, so a block copied to the wrong
    // place in the record would show below.
    type[2] = 7;
    para[0] = 9;
    tabs[3] = 2;
    std::int32_t id = 0;
    ASSERT_EQ(compose->addStyleRecord(styles, -2, "A style name longer than thirty-one bytes",
                                      type, para, tabs, &id),
              lc::kNoErr);
    EXPECT_GT(id, 0);
    const std::uint8_t* record = FSLockElement(styles, 0, 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(lc::LoadLE16(record), kStyleNew);
    EXPECT_EQ(record[kStyleTabSpecAt + 3], 2);
    EXPECT_EQ(record[kStyleParaSpecAt], 9);
    EXPECT_EQ(record[kStyleTypeSpecAt + 2], 7);
    // The name is cut to 31 characters and still ends in a null.
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(record + kStyleNameAt)), 31u);
    EXPECT_EQ(static_cast<std::int32_t>(lc::LoadLE32(record + kStyleBasedOnAt)), -1);
    EXPECT_EQ(static_cast<std::int32_t>(lc::LoadLE32(record + kStyleNextAt)), -1);
    // The id handed back is the key stored in the record; the two links above hold -1 because a
    // new style refers to no other.
    EXPECT_EQ(static_cast<std::int32_t>(lc::LoadLE32(record + kStyleKeyAt)), id);
    ASSERT_EQ(FSReleaseElement(styles), lc::kNoErr);
    ASSERT_EQ(FSCloseList(styles), lc::kNoErr);
}

}  // namespace
