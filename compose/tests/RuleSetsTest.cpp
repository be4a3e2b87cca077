/*
 * Checks how rule sets are loaded, selected and asked for character classes, break prohibitions
 * and spacing. Most tests follow one path: rule files are built in memory and written to a folder
 * of the test's own, the folder is loaded, a run's type spec selects a set, and the queries then
 * answer for that selection. The selection, the loaded sets and the publication's rule-set list
 * are shared state, so a query means something only after SelectRuleSet, and the fixture undoes
 * loading and list in TearDown. Expected numbers come either from the built-in tables or from the
 * small tables in GoodSet.
 */
#include "compose/RuleSets.h"

#include "compose/CodePages.h"
#include "compose/tests/CodePageOracle.h"
#include "compose/tests/JapaneseStoryFixture.h"
#include "compose/tests/RuleFileBuilder.h"

#include "foundation/DoubleByte.h"
#include "foundation/ResourceStrings.h"
#include "foundation/Scripts.h"
#include "platform/base/CodePage.h"
#include "platform/resources/Resources.h"
#include "store/PageRecords.h"
#include "store/services/ComposeServices.h"
#include "text/tests/OpenStoryFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Packs a class above its character code, the form the spacing and break queries take: class 0x27
// with code 0x8142 is 0x278142.
constexpr std::int32_t Classified(std::int32_t cls, std::uint16_t code) { return cls << 16 | code; }

// Makes a run's spec with everything else zero. `compression` drives CharSpacing in these tests
// and `spacing` drives PairSpacing.
lc::TypeSpec RunSpec(std::int16_t ruleSet, std::int16_t font, std::int8_t spacing,
                     std::int8_t compression = 0, std::uint8_t options = 0)
{
    lc::TypeSpec spec{};
    spec.font = font;
    spec.ruleSet = ruleSet;
    spec.adjustments[0] = compression;
    // Slots 1 to 4 all get the same value, so a test need not care which of them a pair of classes
    // reads.
    for (int i = 1; i < 5; ++i)
        spec.adjustments[i] = spacing;
    spec.optionFlags = options;
    return spec;
}

// A sound rule set for Japanese text with every table.
RuleFileBuilder GoodSet()
{
    RuleFileBuilder file("Good", lc::kScriptJapanese);
    // 0x8141 has different classes before and after, so a lookup that mixes up the two sides
    // shows.
    file.classOverrides = {{0x8141, 0x23, 0x27}, {0x8160, 0x28, 0x28}};
    file.breaks = {{0x8142, 0x01, 0}, {0x8145, 0x08, 0}};
    file.pairSecond.classes = 3;
    // Row by row this is a 3 by 3 matrix: cell 1,1 names triple 1, cell 2,2 names triple 2, and
    // the rest name the all-zero triple 0.
    file.pairSecond.matrix = {0, 0, 0, 0, 1, 0, 0, 0, 2};
    // Each row holds min, normal, max and a zero for option 0, then the same for option 1.
    file.pairSecond.triples = {{0, 0, 0, 0, 0, 0, 0, 0},
                               {10, 20, 30, 0, 1, 2, 3, 0},
                               {-30, -20, -10, 0, -3, -2, -1, 0}};
    // The range covers three codes from base 0, so it needs exactly the three value rows below.
    // 0x8141 is the second code and reads {5, 6, 7, 8}.
    file.spacingEntries = {{0x8140, 0x8142, 0}};
    file.spacingValues = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    file.pairs = {{0x8150, 0x8151, 5, 7}};
    return file;
}

class RuleSetsTest : public JapaneseStoryTest {
protected:
    void SetUp() override
    {
        JapaneseStoryTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be asked
        // for here before anything builds on it.
        if (HasFatalFailure())
            return;
        // The process id and test name keep tests that run at the same time out of each other's
        // folders.
        m_folder = testing::TempDir() + "/rulesets_" + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override
    {
        // Loaded sets and sources outlive a fixture object, so they are dropped here, or the next
        // test would start with them.
        FreeRuleSets();
        SetRuleSetSources({});
        if (m_list != 0) {
            // The publication must let go of the list before it is closed. m_list is 0 in tests
            // that never called MakeList.
            CurrentPubChange()->ruleSets = 0;
            EXPECT_EQ(FSCloseList(m_list), lc::kNoErr);
        }
        std::filesystem::remove_all(m_folder);
        // The base comes last because the list closed above lives in the store of its publication.
        JapaneseStoryTest::TearDown();
    }

    void WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement and can be loaded as soon as WriteFile returns.
        std::ofstream(m_folder + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    // The publication's rule-set list with records of these names (the first two built in).
    void MakeList(const std::vector<std::string>& names)
    {
        // Records go in one by one in the order of `names`, so a name's position is the record
        // number that a run's ruleSet uses.
        std::int16_t id = -1;
        ASSERT_EQ(FSNewList(m_pub.Store(), kRuleSetRecordType, &id), lc::kNoErr);
        ASSERT_EQ(FSOpenList(m_pub.Store(), id, 1, &m_list), lc::kNoErr);
        for (std::size_t i = 0; i < names.size(); ++i) {
            RuleSetEntry record{};
            // Copying one byte less than the field into a zeroed record keeps the name terminated.
            std::strncpy(record.name, names[i].c_str(), sizeof record.name - 1);
            // The field holds 0 for the two built-in sets and 1 for the others, the same values
            // GetRuleSetEntry is expected to report.
            record.builtIn = i < 2 ? 0 : 1;
            record.setScript = i < 2 ? -1 : lc::kScriptJapanese;
            ASSERT_EQ(FSInsertBytes(m_list, -2, 1, 0, &record), lc::kNoErr);
        }
        CurrentPubChange change;
        change->ruleSets = m_list;
        change->settings.styleListId = -1;
    }
    RuleSetEntry Record(std::int32_t index)
    {
        RuleSetEntry record{};
        // ASSERT_EQ cannot be used in a function that returns a value, so a failed read is only
        // reported and the test goes on with `record`.
        EXPECT_EQ(FSReadBytes(m_list, index, 1, &record), lc::kNoErr);
        return record;
    }

    HSTORELIST m_list = 0;
    std::string m_folder;
};

TEST_F(RuleSetsTest, BuiltInPairSpacingFollowsCompression)
{
    struct Case {
        std::int32_t before;
        std::int32_t after;
        std::int32_t min, normal, max;
    };
    // The cells in the remarks are the classes less 31: classes 32 and 33 are cell 1,2, and
    // classes 39 and 38 are cell 8,7.
    const Case cases[] = {
        {Classified(32, 'a'), Classified(33, 0x889F), 0, 200, 330},     // cell 1,2: triple 4
        {Classified(35, 0xA1A2), Classified(31, 0xA1A1), 0, 500, 750},  // cell 4,0: triple 1
        {Classified(39, 0x8142), Classified(38, 0x8146), 0, 750, 1000}, // cell 8,7: triple 2
        {Classified(38, 0x8146), Classified(38, 0x8146), 0, 500, 750},  // cell 7,7: triple 1
        {Classified(32, 'a'), Classified(35, 0x8176), 0, 0, 0},         // cell 1,4: none
        {Classified(34, '('), Classified(33, 0x889F), 0, 0, 0},         // single byte above 1
    };
    for (const Case& c : cases) {
        // The run's adjustment picks the column of the triple: -100 gives min, 0 normal and 100
        // max.
        for (const auto& [p, expected] :
             {std::pair{-100, c.min}, std::pair{0, c.normal}, std::pair{100, c.max}}) {
            const lc::TypeSpec spec = RunSpec(0, 2, static_cast<std::int8_t>(p));
            SelectRuleSet(&spec, false);
            ASSERT_EQ(CurrentSpacingMethod(), SpacingMethod::BuiltIn);
            EXPECT_EQ(PairSpacing(c.before, c.after, 0), expected)
                << std::hex << c.before << " " << c.after << std::dec << " p " << p;
        }
        // The run itself asks for the maximum here, so an answer of c.min can come only from the
        // option.
        const lc::TypeSpec spec = RunSpec(0, 2, 100);
        SelectRuleSet(&spec, false);
        EXPECT_EQ(PairSpacing(c.before, c.after, 0x04), c.min) << "option 0x04 is compression -100";
    }
    const lc::TypeSpec spec = RunSpec(0, 2, 0);
    SelectRuleSet(&spec, false);
    // Codes 17 and 18 carry class 32 like a letter, yet must get no spacing. With 'a' in place of
    // 17 the same classes give 200.
    EXPECT_EQ(PairSpacing(Classified(32, 17), Classified(33, 0x889F), 0), 0) << "inline graphic";
    EXPECT_EQ(PairSpacing(Classified(33, 0x889F), Classified(32, 18), 0), 0) << "marker";
    // With no spec there is no set, and the pair that gave 200 before now gives 0.
    SelectRuleSet(nullptr, false);
    EXPECT_EQ(CurrentRuleSetNumber(), kNoRuleSet);
    EXPECT_EQ(PairSpacing(Classified(32, 'a'), Classified(33, 0x889F), 0), 0);
}

TEST_F(RuleSetsTest, BuiltInCharSpacingRows)
{
    // Compression -100 is the tight end. The same opening bracket goes from -600 here to -500 at 0
    // and -450 at 50.
    const lc::TypeSpec spec = RunSpec(1, 2, 0, -100);
    SelectRuleSet(&spec, false);
    // The second argument is the side, 0 before and 1 after. An opening bracket gives up space
    // only before itself, and the closing class 0x27 below gives it up after.
    EXPECT_EQ(CharSpacing(Classified(0x22, 0x8169), 0, 0), -600);
    EXPECT_EQ(CharSpacing(Classified(0x22, 0x8169), 1, 0), 0);
    EXPECT_EQ(CharSpacing(Classified(0x27, 0x8142), 1, 0), -600);
    EXPECT_EQ(CharSpacing(Classified(0x26, 0x8146), 0, 0), -300);
    // Option 0x08 changes only the side before for this class: -300 becomes -200, while the side
    // after stays at -300.
    EXPECT_EQ(CharSpacing(Classified(0x26, 0x8146), 0, 0x08), -200) << "the alternative rows";
    EXPECT_EQ(CharSpacing(Classified(0x26, 0x8146), 1, 0x08), -300);
    EXPECT_EQ(CharSpacing(Classified(0x20, 'a'), 0, 0), 0);
    const lc::TypeSpec normal = RunSpec(1, 2, 0, 0);
    SelectRuleSet(&normal, false);
    EXPECT_EQ(CharSpacing(Classified(0x22, 0x8169), 0, 0), -500);
    const lc::TypeSpec loose = RunSpec(1, 2, 0, 50);
    SelectRuleSet(&loose, false);
    EXPECT_EQ(CharSpacing(Classified(0x22, 0x8169), 0, 0), -450);
}

TEST_F(RuleSetsTest, AFolderWithoutFilesLeavesTheBuiltInSets)
{
    ASSERT_EQ(LoadRuleSetsFromFolder(m_folder), lc::kNoErr);
    RuleSetEntry entry{};
    ASSERT_EQ(GetRuleSetEntry(0, &entry), 1);
    std::string name;
    // The built-in names are held in code page 949, so they are converted before being compared
    // with UTF-8 text.
    ASSERT_EQ(lc::CodePageToUtf8(entry.name, 949, &name), lc::kNoErr);
    EXPECT_EQ(name, "약한 금칙");
    EXPECT_EQ(entry.builtIn, 0);
    EXPECT_EQ(entry.setScript, -1);
    EXPECT_EQ(GetRuleSetEntry(1, &entry), 1);
    // Sets 0 and 1 are built in, so 2 is the first number a loaded file can take.
    EXPECT_EQ(GetRuleSetEntry(2, &entry), 0);
    // The same through the data folder and string 11710.
    RuleSetSources sources;
    // A folder that does not exist counts as one without files: loading succeeds and adds nothing.
    sources.dataFolder = [] { return std::string("/nonexistent"); };
    SetRuleSetSources(sources);
    EXPECT_EQ(LoadRuleSets(), lc::kNoErr);
    EXPECT_EQ(LoadedRuleSetCount(), 0u);
}

TEST_F(RuleSetsTest, DamagedFilesAreNotLoaded)
{
    const std::vector<std::uint8_t> good = GoodSet().Build();
    RuleFileTables tables;
    // The sound file must pass first. Otherwise the damaged copies could be refused for some
    // reason other than their damage.
    ASSERT_TRUE(ValidateRuleFile(good.data(), good.size(), &tables));
    // Each copy differs from the sound file in a single field, so a refusal points at the check
    // for that field.
    const auto patched = [&good](std::size_t at, std::uint32_t value, int width) {
        std::vector<std::uint8_t> bad = good;
        if (width == 4)
            lc::StoreLE32(bad.data() + at, value);
        else
            lc::StoreLE16(bad.data() + at, static_cast<std::uint16_t>(value));
        return bad;
    };
    const std::uint32_t size = static_cast<std::uint32_t>(good.size());
    // The offsets are taken from `tables` while it still describes the sound file, since the loop
    // below passes it to the validator again for each damaged copy.
    const std::uint32_t pairAt = tables.pairSecond;
    const std::uint32_t indexAt = tables.spacingIndex;
    struct Damage {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    // The order matters, as entries 0 and 8 are written to disk below. Most values push a table
    // past the end of the file: a break count of 3 needs 14 bytes where the last section has 10.
    // Others break a relation between fields: base 1 with a range of three codes needs four value
    // rows, and there are three.
    const Damage damaged[] = {
        {"signature", patched(0, 0x434A4B55, 4)},
        {"class override offset", patched(80, size - 1, 4)},
        {"class override count", patched(tables.classOverride, 500, 2)},
        {"break table offset", patched(100, size + 8, 4)},
        {"break table count", patched(tables.breakTable, 3, 2)},
        {"pair table offset", patched(88, size - 4, 4)},
        {"class count", patched(pairAt + 4, 200, 2)},
        {"triple offset", patched(pairAt, size - 8, 4)},
        {"triple index", patched(pairAt + 6 + 8 * 2, 500, 2)},
        {"spacing index entries", patched(indexAt, 40, 2)},
        {"spacing index values", patched(indexAt + 2, 2, 2)},
        {"spacing range reversed", patched(indexAt + 4, 0x8143, 2)},
        {"spacing base", patched(indexAt + 8, 1, 2)},
        {"pair spacing count", patched(tables.pairSpacing, 100, 2)},
        {"short header", std::vector<std::uint8_t>(good.begin(), good.begin() + 100)},
        {"truncated", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
    };
    for (const Damage& d : damaged)
        EXPECT_FALSE(ValidateRuleFile(d.bytes.data(), d.bytes.size(), &tables)) << d.what;

    WriteFile("Good.KEX", good);
    WriteFile("Signature.kex", damaged[0].bytes);
    WriteFile("Triple.KEX", damaged[8].bytes);
    WriteFile("Face.SBX", RuleFileBuilder("MS Mincho", lc::kScriptJapanese).Build());
    // Sound content under another extension must be passed over, as the count of 1 below shows.
    WriteFile("notes.txt", good);
    WriteFile("X.KEXT", good);
    ASSERT_EQ(LoadRuleSetsFromFolder(m_folder), lc::kNoErr);
    EXPECT_EQ(LoadedRuleSetCount(), 1u);
    EXPECT_EQ(LoadedSpacingTableCount(), 1u);
    RuleSetEntry entry{};
    ASSERT_EQ(GetRuleSetEntry(2, &entry), 1);
    EXPECT_STREQ(entry.name, "Good");
    EXPECT_EQ(entry.builtIn, 1);
    EXPECT_EQ(entry.setScript, lc::kScriptJapanese);
}

TEST_F(RuleSetsTest, ALoadedSetAnswersFromItsTables)
{
    WriteFile("Good.KEX", GoodSet().Build());
    // The list starts without "Good", so loading has to append its record, and that becomes record
    // 2.
    MakeList({"a", "b"});
    ASSERT_EQ(LoadRuleSetsFromFolder(m_folder), lc::kNoErr);
    ASSERT_EQ(FSGetListElementCount(m_list), 3u) << "the loaded set is added to the list";
    EXPECT_STREQ(Record(2).name, "Good");
    const lc::TypeSpec spec = RunSpec(2, 2, 0);
    SelectRuleSet(&spec, false);
    EXPECT_EQ(CurrentRuleSetKind(), 2);
    EXPECT_EQ(CurrentSpacingMethod(), SpacingMethod::SetTable);

    // The override gives 0x8141 class 0x23 before and 0x27 after. 0x889F has none and falls back
    // to the general classification.
    EXPECT_EQ(ClassifyWithRules(2, 0x8141, 0), Classified(0x23, 0x8141));
    EXPECT_EQ(ClassifyWithRules(2, 0x8141, 1), Classified(0x27, 0x8141));
    EXPECT_EQ(ClassifyWithRules(2, 0x889F, 0), lc::ClassifyChar(2, 0x889F, 0));
    // Flags 0x01 on 0x8142 prohibit the break under option 0 only. 0x8145 has 0x08 and is asked
    // under option 1.
    EXPECT_EQ(IsBreakProhibited(Classified(0x27, 0x8142), 0), 1);
    EXPECT_EQ(IsBreakProhibited(Classified(0x27, 0x8142), 1), 0);
    EXPECT_EQ(IsBreakProhibited(Classified(0x21, 0x8145), 1), 1);
    EXPECT_EQ(IsBreakProhibited(Classified(0x22, 0x8169), 0), 0) << "not in the set's table";

    // Pair amount and class triple add up, in tenths: (5 + 20) * 10 = 250 under option 0 and (7 +
    // 2) * 10 = 90 under option 1.
    EXPECT_EQ(PairSpacing(Classified(32, 0x8150), Classified(32, 0x8151), 0), 250);
    EXPECT_EQ(PairSpacing(Classified(32, 0x8150), Classified(32, 0x8151), 1), 90);
    // Class 33 is index 2 already, and class 40 would be index 9, so it is held to 2. Cell 2,2
    // names triple 2, whose normal -20 gives -200.
    EXPECT_EQ(PairSpacing(Classified(33, 0x889F), Classified(40, 0x815C), 0), -200)
        << "classes at or above the class count count as class 2";
    // The row of 0x8141 is read at side + 2 * option: side 1, option 0 is 6, giving 60, and side
    // 0, option 1 is 7, giving 70.
    EXPECT_EQ(CharSpacing(Classified(0x23, 0x8141), 1, 0), 60);
    EXPECT_EQ(CharSpacing(Classified(0x23, 0x8141), 0, 1), 70);
    EXPECT_EQ(CharSpacing(Classified(0x23, 0x8170), 0, 0), 0) << "not in the spacing index";

    // A Korean run does not take the Japanese set's own tables.
    lc::SetFontCharsetLookup([](std::int16_t, std::uint8_t* charset) {
        *charset = 129;
        return true;
    });
    // Selecting nothing in between makes the next run choose its set afresh under the new charset.
    SelectRuleSet(nullptr, false);
    const lc::TypeSpec korean = RunSpec(2, 1, 0);
    SelectRuleSet(&korean, false);
    EXPECT_EQ(CurrentSpacingMethod(), SpacingMethod::BuiltIn);
    EXPECT_EQ(ClassifyWithRules(1, 0x8141, 0), lc::ClassifyChar(1, 0x8141, 0));
}

TEST_F(RuleSetsTest, AMissingSetKeepsItsRecordAndUsesTheBuiltInRules)
{
    WriteFile("Good.KEX", GoodSet().Build());
    // "Gone" has no file and sits before "Good", so list record numbers and loaded set numbers
    // differ from here on.
    MakeList({"a", "b", "Gone", "Good"});
    ASSERT_EQ(LoadRuleSetsFromFolder(m_folder), lc::kNoErr);
    ASSERT_EQ(CheckRuleSetList(0), lc::kNoErr);
    ASSERT_EQ(FSGetListElementCount(m_list), 4u);
    // Only the record without a matching set loses the known flag. No record is added or removed.
    const std::uint16_t expected[] = {kRuleSetKnown, kRuleSetKnown, 0, kRuleSetKnown};
    for (std::int32_t i = 0; i < 4; ++i) {
        const RuleSetEntry record = Record(i);
        EXPECT_EQ(record.listFlags, expected[i]) << i;
    }
    // Record 2 is "Gone". The run still resolves, to the built-in kind, and 200 is the built-in
    // normal for this pair.
    const lc::TypeSpec gone = RunSpec(2, 2, 0);
    SelectRuleSet(&gone, false);
    EXPECT_EQ(CurrentRuleSetKind(), 1);
    EXPECT_EQ(CurrentSpacingMethod(), SpacingMethod::BuiltIn);
    EXPECT_EQ(PairSpacing(Classified(32, 'a'), Classified(33, 0x889F), 0), 200);
    // Record 3 is loaded set 2 and the mapping works both ways. The record without a set answers
    // 0.
    EXPECT_EQ(RuleSetOfListRecord(m_list, 3), 2);
    EXPECT_EQ(ListRecordOfRuleSet(m_list, 2), 3);
    EXPECT_EQ(RuleSetOfListRecord(m_list, 2), 0);
}

TEST_F(RuleSetsTest, CompactingRenumbersRunsAndDropsUnusedRecords)
{
    WriteFile("Good.KEX", GoodSet().Build());
    MakeList({"a", "b", "Gone", "Good", "Used"});
    ASSERT_EQ(LoadRuleSetsFromFolder(m_folder), lc::kNoErr);
    Append("abcdef", 0, 0);
    lc::TypeSpec type{};
    lc::TypeSpec mask{};
    // The mask covers only ruleSet, so just that field changes, and only for part of the text.
    // Other runs keep their number.
    type.ruleSet = 4;
    mask.ruleSet = -1;
    ASSERT_EQ(SetRangeTypeSpec(m_story->Storage(), 2, 4, type, mask), lc::kNoErr);

    ASSERT_EQ(CheckRuleSetList(kCheckRuleSetUse), lc::kNoErr);
    // "Used" has no file, so being in use is its only flag. "Gone" is neither loaded nor used and
    // gets 0.
    EXPECT_EQ(Record(4).listFlags, kRuleSetInUse);
    EXPECT_EQ(Record(2).listFlags, 0);
    ASSERT_EQ(CheckRuleSetList(kCheckRuleSetCompact), lc::kNoErr);
    ASSERT_EQ(FSGetListElementCount(m_list), 4u);
    // A record survives if it is loaded, like "Good", or used, like "Used". Dropping "Gone" moves
    // "Used" from 4 to 3.
    EXPECT_STREQ(Record(2).name, "Good");
    EXPECT_STREQ(Record(3).name, "Used");
    EXPECT_EQ(Record(3).listFlags, kRuleSetInUse);

    std::vector<std::int16_t> numbers;
    const HSTORELIST runs = m_story->Storage()->lists[kSlotTypeSpecs];
    for (std::uint32_t i = 0; i < FSGetListElementCount(runs); ++i) {
        lc::TypeSpec run{};
        ASSERT_EQ(FSReadBytes(runs, static_cast<std::int32_t>(i), 1, &run), lc::kNoErr);
        numbers.push_back(run.ruleSet);
    }
    // The runs must follow the move, or text set with "Used" would point past the end of the
    // shortened list.
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), 3), numbers.end());
    EXPECT_EQ(std::find(numbers.begin(), numbers.end(), 4), numbers.end());
}

// The built-in break prohibitions against the Unicode line-break classes: opening punctuation
// (OP) may not end a line, and the ideographic comma and full stop (CL) may not begin one.
TEST_F(RuleSetsTest, BuiltInBreakRulesAgreeWithUnicodeClasses)
{
    UnicodeDatabase unicode;
    if (!unicode.Load())
        GTEST_SKIP() << "unicode-data is not installed";
    const lc::TypeSpec spec = RunSpec(1, 2, 0);
    SelectRuleSet(&spec, false);
    CodePageOracle cp932("CP932");
    ASSERT_TRUE(cp932.Ok());
    int opening = 0;
    for (const char32_t u : unicode.OfLineBreak("OP")) {
        // The rows of JIS X 0208 (not the vendor rows 13 and 89-92, nor the IBM rows).
        const std::uint16_t code = cp932.Encode(u);
        const int lead = code >> 8;
        // Each lead byte covers two rows: 0x87 starts at (0x87 - 0x81) * 2 + 1 = 13, and 0xED at
        // (0xED - 0xC1) * 2 + 1 = 89. Codes below 0x100 are not double-byte and are left out too.
        if (code < 0x100 || lead == 0x87 || (lead >= 0xED && lead <= 0xEE) || lead >= 0xFA)
            continue;
        ++opening;
        const std::int32_t classified = ClassifyWithRules(2, code, 0);
        EXPECT_EQ(lc::ClassOf(classified), lc::kClassOpening) << std::hex << code;
        EXPECT_EQ(IsBreakProhibited(classified, 0), 1) << std::hex << code;
    }
    // Keeps the loop from passing without having tested anything, should the list come back short.
    EXPECT_GE(opening, 9);
    for (const char32_t u : {U'、', U'。'}) {
        ASSERT_EQ(unicode.LineBreakOf(u), "CL");
        EXPECT_EQ(IsBreakProhibited(ClassifyWithRules(2, cp932.Encode(u), 0), 0), 1);
        EXPECT_EQ(IsBreakProhibited(ClassifyWithRules(2, cp932.Encode(u), 0), 1), 1);
    }
    for (const char32_t u : {U'，', U'．'}) {
        const std::int32_t classified = ClassifyWithRules(2, cp932.Encode(u), 0);
        EXPECT_EQ(IsBreakProhibited(classified, 0), 1);
        EXPECT_EQ(IsBreakProhibited(classified, 1), 0) << "marked to give way under option 1";
    }
    // Small kana (NS) are classed as such, for the break table to keep them off a line start.
    for (const char32_t u : {U'ぁ', U'ッ', U'ゃ'}) {
        // CJ is the Unicode class for small kana, which strict line breaking treats as NS.
        ASSERT_EQ(unicode.LineBreakOf(u), "CJ");
        EXPECT_EQ(lc::ClassOf(ClassifyWithRules(2, cp932.Encode(u), 0)), lc::kClassSmallKana);
    }
    // An ideograph (ID) is neither.
    EXPECT_EQ(unicode.LineBreakOf(U'漢'), "ID");
    EXPECT_EQ(IsBreakProhibited(ClassifyWithRules(2, cp932.Encode(U'漢'), 0), 0), 0);
}

TEST_F(RuleSetsTest, RegisteredServices)
{
    ASSERT_EQ(InitCodePageTables(), lc::kNoErr);
    ASSERT_EQ(RegisterRuleServices(), lc::kNoErr);
    const ComposeServices* compose = nullptr;
    ASSERT_EQ(GetServices(&compose), lc::kNoErr);
    EXPECT_EQ(compose->charClassFlags(' '), CharClassWord(' '));
    // The service fills raw bytes rather than a RuleSetEntry. The set's script is the word at 66,
    // where -1 reads as 0xFFFF.
    std::uint8_t entry[72] = {};
    EXPECT_TRUE(compose->getRuleSetEntry(1, entry));
    EXPECT_EQ(lc::LoadLE16(entry + 66), 0xFFFF);
    EXPECT_FALSE(compose->getRuleSetEntry(2, entry));
    ResetCodePageTables();
}

TEST(RuleSetHelpers, SpacingUnitAndQuoteClass)
{
    // The values fit a division by 20, rounded and never below 1: 29 gives 1.45 and so 1, 30 gives
    // 1.5 and so 2.
    EXPECT_EQ(SpacingUnit(0), 1);
    EXPECT_EQ(SpacingUnit(29), 1);
    EXPECT_EQ(SpacingUnit(30), 2);
    EXPECT_EQ(SpacingUnit(240), 12);
    // Either character of the pair can decide the class, so '&' gives 3 on both sides. A space and
    // a letter give 0.
    EXPECT_EQ(QuoteClassOf('&', 'a'), 3);
    EXPECT_EQ(QuoteClassOf('a', '&'), 3);
    EXPECT_EQ(QuoteClassOf('\'', 'a'), 2);
    EXPECT_EQ(QuoteClassOf('#', 'a'), 1);
    EXPECT_EQ(QuoteClassOf('a', '"'), 1);
    EXPECT_EQ(QuoteClassOf(' ', 'a'), 0);
    EXPECT_EQ(QuoteClassOf('a', 0x8141), 3);
}

}  // namespace
