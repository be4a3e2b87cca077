/*
 * Checks how attributes are read, masked and written over ranges of a story's run lists, both
 * directly and through the current text selection. The fixture builds a publication and an empty
 * story, and each test fills the story with runs of known values before it changes a range. The
 * layout side is played by one shared LayoutDouble: the registered service functions answer from
 * it and record in it what they were asked. It outlives a single test, so SetUp resets it before
 * the story is attached. Results are read back as run lengths and values, which shows splitting
 * and merging as well as the values themselves.
 */
#include "text/AttrRuns.h"

#include "text/RunLists.h"
#include "text/Story.h"

#include "platform/base/ByteOrder.h"
#include "platform/store/Store.h"
#include "store/NeutralServices.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/services/EditServices.h"
#include "store/services/ShellServices.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// What the layout view's text editing answers and was asked, in the tests.
struct LayoutDouble {
    // False makes getTextSelRange report that there is no text selection, whatever start and
    // length hold.
    bool selection = false;
    std::int32_t start = 0, length = 0;
    // Borrowed from the fixture, which creates the story and closes it.
    StoryStorage* story = nullptr;
    lc::TypeSpec typingType{};
    lc::ParaSpec typingPara{};
    lc::TabSpec typingTab{};
    std::int32_t markersRemoved = 0;   // what removeMarkerChars answers
    int removeCalls = 0;
    // Goes up by one when the wait cursor is switched on and down by one when it is switched off,
    // so 0 after a call means that the two were balanced.
    int waitDepth = 0;
    // Holds the start and length of the latest recompose request, not a history; empty means that
    // none was made since the last reset.
    std::vector<std::int32_t> recomposed;
};

// The service lambdas capture nothing, so they reach the test's state through this one static
// object.
LayoutDouble& Layout()
{
    static LayoutDouble d;
    return d;
}

void RegisterLayoutDoubles()
{
    // Starting from the neutral services keeps an answer in place for every service that isn't
    // replaced below.
    EditServices edit = NeutralEdit();
    // The outputs are filled in even when the answer is false, and the story id is -1 while no
    // story is attached.
    edit.getTextSelRange = [](std::int32_t* start, std::int32_t* length, std::int32_t* id) {
        *start = Layout().start;
        *length = Layout().length;
        *id = Layout().story ? Layout().story->storyId : -1;
        return Layout().selection;
    };
    edit.openSelectionStory = [](StoryStorage** storage) {
        *storage = Layout().story;
        return lc::kNoErr;
    };
    // A null pointer means that the caller doesn't want that spec, so each one is copied on its
    // own.
    edit.getTypingSpecs = [](std::uint8_t* type, std::uint8_t* para, std::uint8_t* tab) {
        if (type) std::memcpy(type, &Layout().typingType, sizeof(lc::TypeSpec));
        if (para) std::memcpy(para, &Layout().typingPara, sizeof(lc::ParaSpec));
        if (tab) std::memcpy(tab, &Layout().typingTab, sizeof(lc::TabSpec));
    };
    // A null spec leaves that part of the typing attributes as it was.
    edit.setTypingSpecs = [](const std::uint8_t* type, const std::uint8_t* para,
                             const std::uint8_t* tab) {
        if (type) std::memcpy(&Layout().typingType, type, sizeof(lc::TypeSpec));
        if (para) std::memcpy(&Layout().typingPara, para, sizeof(lc::ParaSpec));
        if (tab) std::memcpy(&Layout().typingTab, tab, sizeof(lc::TabSpec));
    };
    edit.invalStoryRange = [](HSTORE, std::int32_t, std::int32_t, std::int32_t) {
        return lc::kNoErr;
    };
    // Leaves the range as it is, so paragraph writes cover exactly the range that the test
    // selected.
    edit.expandToParagraphs = [](StoryStorage*, std::int32_t*, std::int32_t*) {
        return lc::kNoErr;
    };
    // Only counts the call and reports the number that the test set. No character leaves the
    // story, which matters for tests that look at the story's end afterwards.
    edit.removeMarkerChars = [](StoryStorage*, std::int32_t, std::int32_t, std::int32_t* removed) {
        ++Layout().removeCalls;
        *removed = Layout().markersRemoved;
        return lc::kNoErr;
    };
    edit.recomposeSpecRange = [](std::int32_t start, std::int32_t length, std::int16_t) {
        Layout().recomposed = {start, length};
        return lc::kNoErr;
    };
    ASSERT_EQ(RegisterServices(edit), lc::kNoErr);
    ShellServices shell = NeutralShell();
    shell.setWaitCursor = [](std::int16_t on) { Layout().waitDepth += on ? 1 : -1; };
    ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
}

class AttrRunsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        GetPubContext(&m_ctx);
        // Must come before the story is attached below, since the reset clears the story pointer
        // too.
        Layout() = LayoutDouble{};
        RegisterLayoutDoubles();
        ASSERT_EQ(CreateStory(&m_ctx, &m_story), lc::kNoErr);
        Layout().story = m_story;
    }
    void TearDown() override
    {
        EXPECT_EQ(CloseStoryStorage(m_story), lc::kNoErr);
    }

    // Appends `count` characters in their own TypeSpec run of `size` (and every other list).
    void AppendRun(std::uint32_t count, std::uint16_t size, std::uint8_t language = 0)
    {
        // Taken before the characters go in, so it is the position where the new run starts.
        const auto at = static_cast<std::int32_t>(StoryCharCount(m_story));
        const std::string text(count, 'x');
        // The characters go straight into the character list, past the story's own insert code.
        // Every run list therefore has to be extended by the same count below, or it would no
        // longer cover the text.
        ASSERT_EQ(FSInsertBytes(m_story->lists[kSlotChars], -2, count, 0, text.data()),
                  lc::kNoErr);
        lc::TypeSpec type{};
        type.size = size;
        ASSERT_EQ(ExtendRunForInsert(m_story->lists[kSlotTypeSpecs], Cache(kSlotTypeSpecs), at,
                                     reinterpret_cast<std::uint8_t*>(&type), count),
                  lc::kNoErr);
        lc::ParaSpec para{};
        para.language = language;
        ASSERT_EQ(ExtendRunForInsert(m_story->lists[kSlotParaSpecs], Cache(kSlotParaSpecs), at,
                                     reinterpret_cast<std::uint8_t*>(&para), count),
                  lc::kNoErr);
        // These lists get no spec of their own; a null spec is passed, and only their length has
        // to follow the text.
        for (int slot : {kSlotTabSpecs, kSlotCharFeatures})
            ASSERT_EQ(ExtendRunForInsert(m_story->lists[slot], Cache(slot), at, nullptr, count),
                      lc::kNoErr);
        ASSERT_EQ(InsertRangeAttrRun(m_story, at, nullptr, count), lc::kNoErr);
    }
    RunCache* Cache(int slot) { return CacheOfSlot(m_story, slot); }

    // {length, size} of every TypeSpec run.
    std::vector<std::pair<int, int>> TypeRuns()
    {
        // Gives the runs in list order and joins nothing, so two neighbours with equal values show
        // up as two pairs. That is how a test tells a split that was left in place from a merged
        // one.
        std::vector<std::pair<int, int>> out;
        const HSTORELIST list = m_story->lists[kSlotTypeSpecs];
        for (std::uint32_t i = 0; i < FSGetListElementCount(list); ++i) {
            lc::TypeSpec run{};
            std::memcpy(&run, FSLockElement(list, static_cast<std::int32_t>(i), 0), sizeof run);
            out.emplace_back(run.runLength, run.size);
        }
        EXPECT_EQ(FSReleaseElement(list), lc::kNoErr);
        return out;
    }

    PubFixture m_pub;
    PUBCONTEXT m_ctx{};
    StoryStorage* m_story = nullptr;
};

using Runs = std::vector<std::pair<int, int>>;

TEST_F(AttrRunsTest, ARangeInsideOneRunSplitsItInThreeAndChangesTheMiddle)
{
    AppendRun(10, 120);
    lc::TypeSpec source{};
    source.size = 240;
    // The last two numbers are a start and a length: positions 3 to 6 change, which leaves 3
    // characters on each side. The source's own run length is 0 and isn't taken over.
    ASSERT_EQ(SetRunsInRange(m_story->lists[kSlotTypeSpecs], Cache(kSlotTypeSpecs), 3, 4,
                             reinterpret_cast<std::uint8_t*>(&source)),
              lc::kNoErr);
    EXPECT_EQ(TypeRuns(), (Runs{{3, 120}, {4, 240}, {3, 120}}));
}

TEST_F(AttrRunsTest, MaskedMergesTakeOnlyTheMaskedFields)
{
    AppendRun(4, 120);
    AppendRun(4, 140);
    lc::TypeSpec source{};
    source.size = 300;
    source.leading = 50;
    lc::TypeSpec mask{};
    // An all-zero mask changes no value, but the runs are split all the same.
    ASSERT_EQ(MaskRunsInRange(m_story->lists[kSlotTypeSpecs], Cache(kSlotTypeSpecs), 2, 4,
                              reinterpret_cast<std::uint8_t*>(&source),
                              reinterpret_cast<std::uint8_t*>(&mask)),
              lc::kNoErr);
    // The range runs from 2 to 6 across the border at 4, so both runs are cut in half and no value
    // changes.
    EXPECT_EQ(TypeRuns(), (Runs{{2, 120}, {2, 120}, {2, 140}, {2, 140}}));
    // Only the size: the leading stays, neighbours merge through the range writer.
    mask.size = 0xFFFF;
    // This writer takes a start and an end, unlike the call above, so 2 and 6 name the same four
    // characters. Both middle pieces become 300 and join into one run of 4; the outer ones differ
    // from it and stay apart.
    ASSERT_EQ(SetRangeTypeSpec(m_story, 2, 6, source, mask), lc::kNoErr);
    EXPECT_EQ(TypeRuns(), (Runs{{2, 120}, {4, 300}, {2, 140}}));
    lc::TypeSpec spec{}, read{};
    ASSERT_EQ(GetRangeTypeSpec(m_story, 2, 6, &spec, &read), lc::kNoErr);
    EXPECT_EQ(spec.size, 300);
    // The source's leading of 50 isn't taken, because the mask has no bits set for it.
    EXPECT_EQ(spec.leading, 0);
    EXPECT_TRUE(lc::IsMaskFullyUniform(read));
}

TEST_F(AttrRunsTest, VaryMasksOfTypeSpecRanges)
{
    AppendRun(4, 120);
    AppendRun(4, 140);
    struct Case {
        std::int32_t start, length;
        bool sizeUniform;
        const char* what;
    };
    // The border between the runs is at 4. The third range covers 2 to 6 and so meets both sizes,
    // while the last has no characters and must still give a uniform answer.
    const Case cases[] = {
        {0, 4, true, "one run"},
        {1, 2, true, "inside one run"},
        {2, 4, false, "two runs differing in the size"},
        {4, 0, true, "an empty range: the run before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lc::TypeSpec mask{};
        ASSERT_EQ(GetTypeSpecMask(m_story, c.start, c.length, &mask), lc::kNoErr);
        EXPECT_EQ(mask.size, c.sizeUniform ? 0xFFFF : 0);
        // Every other field is the same.
        lc::TypeSpec others = mask;
        // The size has been checked already, so it is forced to uniform here and the test below
        // judges the other fields alone.
        others.size = 0xFFFF;
        EXPECT_TRUE(lc::IsMaskFullyUniform(others));
        // The run length is no attribute: its mask stays 0 even when everything else is the same,
        // and the uniform check must pass regardless.
        EXPECT_EQ(mask.runLength, 0);
    }
}

TEST_F(AttrRunsTest, NormalisingMasksMakesPartlyKnownFieldsVary)
{
    lc::TypeSpec type{};
    // All fields start as the same throughout, so each one spoiled below shows its own rule, and
    // an untouched one such as the leading shows that nothing else is cleared.
    lc::SetUniformMask(type);
    type.size = 0xFFF0;                 // a partly set word varies
    type.flags = 0xF6;                  // differing merge bits alone: nothing the same
    type.styleBits = 0xFFFF & ~lc::kStyleSubscript;   // half of the script pair
    type.subscriptPosition = 0x00FF;    // kept bit by bit
    NormalizeTypeSpecMask(type);
    EXPECT_EQ(type.size, 0);
    EXPECT_EQ(type.flags, 0);
    EXPECT_EQ(type.styleBits,
              0xFFFF & ~(lc::kStyleSubscript | lc::kStyleSuperscript));
    EXPECT_EQ(type.subscriptPosition, 0x00FF);
    EXPECT_EQ(type.leading, 0xFFFF);

    lc::ParaSpec para{};
    lc::SetUniformMask(para);
    para.styleKey = 0x7FFFFFFF;             // a key is one field
    // Clearing bit 1 gives 0xFFFD. Its partner, bit 2, has to go with it, which makes 0xFFF9.
    para.optionBits = 0xFFFF & ~0x0002;     // half of the pair {1, 2}
    // Clearing bit 4 takes bit 3 with it, so 0xFFEF becomes 0xFFE7.
    para.breakOptions = 0xFFFF & ~0x0010;   // half of the pair {3, 4}
    para.ruleAbove.lineCode = 0x0000FFFF;
    NormalizeParaSpecMask(para);
    EXPECT_EQ(std::int32_t{para.styleKey}, 0);
    EXPECT_EQ(para.optionBits, 0xFFFF & ~0x0006);
    EXPECT_EQ(para.breakOptions, 0xFFFF & ~0x0018);
    EXPECT_EQ(std::int32_t{para.ruleAbove.lineCode}, 0);
    EXPECT_EQ(std::int32_t{para.leftIndent}, -1);

    // Tab stops are one field, the last stop's leader included.
    lc::TabSpec tab{};
    lc::SetUniformMask(tab);
    // One partly set leader is enough to clear the count and the stops together, while byte2 lies
    // outside that field and keeps its bits.
    tab.stops[39].leader = 0xF0;
    NormalizeTabSpecMask(tab);
    EXPECT_EQ(tab.count, 0);
    EXPECT_EQ(tab.stops[0].position, 0);
    EXPECT_EQ(tab.byte2, 0xFF);
    lc::SetUniformMask(tab);
    NormalizeTabSpecMask(tab);
    EXPECT_TRUE(lc::IsMaskFullyUniform(tab));
}

TEST_F(AttrRunsTest, SelectionKindsThatNeedATextSelectionRefuseWithoutOne)
{
    AppendRun(4, 120);
    lc::TypeSpec spec{}, mask{};
    spec.size = 500;
    lc::SetUniformMask(mask);
    // The reset left `selection` false, so both kinds must answer the error from the readers and
    // the writers alike.
    for (std::int16_t kind : {kSpecSourceTextSelection, kSpecSourceTextRange}) {
        SCOPED_TRACE(kind);
        lc::TypeSpec out{}, outMask{};
        EXPECT_EQ(GetSelTypeSpec(kind, &out, &outMask), kErrNoTextSelection);
        EXPECT_EQ(SetSelTypeSpec(kind, spec, mask, 1), kErrNoTextSelection);
        lc::ParaSpec para{}, paraMask{};
        EXPECT_EQ(SetSelParaSpec(kind, para, paraMask, 1), kErrNoTextSelection);
        std::uint8_t features[kCharFeatureSize], featureMask[kCharFeatureSize];
        EXPECT_EQ(GetSelCharFeatures(kind, features, featureMask), kErrNoTextSelection);
    }
    // A refused write must leave no trace, neither in the story's runs nor in the typing
    // attributes, whose size is still 0 and not 500.
    EXPECT_EQ(TypeRuns(), (Runs{{4, 120}}));
    EXPECT_EQ(Layout().typingType.size, 0);
}

TEST_F(AttrRunsTest, SelectionSpecsByKind)
{
    AppendRun(4, 120);
    AppendRun(4, 140);
    Layout().selection = true;
    Layout().start = 2;
    Layout().length = 4;
    Layout().typingType.size = 100;
    lc::TypeSpec spec{}, mask{};
    // The selected text: the run at the start, the mask over the range.
    ASSERT_EQ(GetSelTypeSpec(kSpecSourceTextRange, &spec, &mask), lc::kNoErr);
    // The selection covers 2 to 6. The value comes from the run at its start, 120, and the size
    // mask is 0 because the selection also reaches into the run of 140.
    EXPECT_EQ(spec.size, 120);
    EXPECT_EQ(mask.size, 0);
    // The typing attributes, uniform.
    ASSERT_EQ(GetSelTypeSpec(kSpecSourceTyping, &spec, &mask), lc::kNoErr);
    EXPECT_EQ(spec.size, 100);
    EXPECT_TRUE(lc::IsMaskFullyUniform(mask));
    // The publication defaults.
    {
        // The inner block ends the change object's life before the defaults are read back.
        CurrentPubChange change;
        lc::StoreLE16(change->settings.typeSpec + offsetof(lc::TypeSpec, size), 777);
    }
    ASSERT_EQ(GetSelTypeSpec(2, &spec, &mask), lc::kNoErr);
    EXPECT_EQ(spec.size, 777);

    // Writing the selected text: masked over the range, merged, composed, typing updated,
    // the wait cursor put back.
    lc::TypeSpec write{};
    write.size = 180;
    lc::TypeSpec writeMask{};
    writeMask.size = 0xFFFF;
    ASSERT_EQ(SetSelTypeSpec(kSpecSourceTextRange, write, writeMask, 1), lc::kNoErr);
    // The selected halves of both runs take 180 and join into one run of 4, with 2 characters left
    // on each side.
    EXPECT_EQ(TypeRuns(), (Runs{{2, 120}, {4, 180}, {2, 140}}));
    EXPECT_EQ(Layout().recomposed, (std::vector<std::int32_t>{2, 4}));
    EXPECT_EQ(Layout().typingType.size, 180);
    EXPECT_EQ(Layout().waitDepth, 0);
}

TEST_F(AttrRunsTest, AParagraphWriteThatChangesTheLanguageRemovesMarkersFirst)
{
    AppendRun(4, 120, 1);
    AppendRun(4, 120, 1);
    Layout().selection = true;
    Layout().start = 0;
    Layout().length = 8;
    Layout().markersRemoved = 2;
    lc::ParaSpec spec{}, mask{};
    spec.alignment = 3;
    // The language mask stays 0, so the 0 in the spec isn't a change of language although the text
    // has language 1.
    mask.alignment = 0xFF;
    // The language is not applied: no markers go.
    ASSERT_EQ(SetSelParaSpec(kSpecSourceTextRange, spec, mask, 1), lc::kNoErr);
    EXPECT_EQ(Layout().removeCalls, 0);
    EXPECT_EQ(Layout().recomposed, (std::vector<std::int32_t>{0, 8}));
    // The language applied and different: removed, and the range shortened by two.
    spec.language = 2;
    mask.language = 0xFF;
    ASSERT_EQ(SetSelParaSpec(kSpecSourceTextRange, spec, mask, 1), lc::kNoErr);
    EXPECT_EQ(Layout().removeCalls, 1);
    // Eight selected characters less the two reported as removed leave six to write and recompose.
    EXPECT_EQ(Layout().recomposed, (std::vector<std::int32_t>{0, 6}));
    lc::ParaSpec read{}, readMask{};
    ASSERT_EQ(GetRangeParaSpec(m_story, 0, 6, &read, &readMask), lc::kNoErr);
    EXPECT_EQ(read.language, 2);
    EXPECT_EQ(read.alignment, 3);
    std::int16_t common = 0;
    // The double removed nothing, so the story still has 8 characters: the first six now have
    // language 2 and the last two still have 1. A range of mixed languages answers -1.
    ASSERT_EQ(CommonParaLanguage(m_story, 0, 8, &common), lc::kNoErr);
    EXPECT_EQ(common, -1);
}

// The Indents/Tabs dialog's writer: the whole TabSpec over the selected text (and into the
// typing attributes), the typing attributes alone for kind 4, the defaults for the others.
TEST_F(AttrRunsTest, TabStopsAreWrittenWholeOverTheSelectedText)
{
    AppendRun(4, 120);
    AppendRun(4, 140);
    Layout().selection = true;
    Layout().start = 2;
    Layout().length = 4;
    lc::TabSpec tabs{};
    tabs.count = 2;
    tabs.stops[0] = {720, 1, 0};
    tabs.stops[1] = {1440, 3, 2};
    ASSERT_EQ(SetLayoutTabSpec(kSpecSourceTextRange, tabs), lc::kNoErr);
    // Gives the stop count followed by the position, kind and leader of at most two stops, so that
    // a whole spec can be compared as one vector.
    const auto stopsAt = [&](std::int32_t from, std::int32_t to) {
        lc::TabSpec read{}, mask{};
        EXPECT_EQ(GetRangeTabSpec(m_story, from, to, &read, &mask), lc::kNoErr);
        std::vector<int> out{read.count};
        for (std::uint8_t i = 0; i < std::min<std::uint8_t>(read.count, 2); ++i)
            out.insert(out.end(), {read.stops[i].position, read.stops[i].kind, read.stops[i].leader});
        return out;
    };
    EXPECT_EQ(stopsAt(2, 6), (std::vector<int>{2, 720, 1, 0, 1440, 3, 2}));
    // The characters on either side of the selection keep a spec without stops, so the vector
    // holds the count 0 alone.
    EXPECT_EQ(stopsAt(0, 2), (std::vector<int>{0}));
    EXPECT_EQ(stopsAt(6, 8), (std::vector<int>{0}));
    EXPECT_EQ(Layout().recomposed, (std::vector<std::int32_t>{2, 4}));
    EXPECT_EQ(Layout().typingTab.count, 2);
    EXPECT_EQ(Layout().waitDepth, 0);
    // Kind 4 writes the typing attributes only; the defaults take the other kinds.
    Layout().recomposed.clear();
    tabs.count = 1;
    ASSERT_EQ(SetLayoutTabSpec(kSpecSourceTyping, tabs), lc::kNoErr);
    EXPECT_EQ(Layout().typingTab.count, 1);
    EXPECT_TRUE(Layout().recomposed.empty());
    ASSERT_EQ(SetLayoutTabSpec(2, tabs), lc::kNoErr);
    // The defaults are kept as bytes, and the stop count is read at byte 3.
    EXPECT_EQ(CurrentPub().settings.tabSpec[3], 1);
}

TEST_F(AttrRunsTest, CharacterFeaturesOfTheSelectedText)
{
    AppendRun(4, 120);
    Layout().selection = true;
    Layout().start = 1;
    Layout().length = 2;
    std::uint8_t record[kCharFeatureSize], mask[kCharFeatureSize];
    // An unset run reads 3, 3, 100, 100.
    ASSERT_EQ(GetSelCharFeatures(kSpecSourceTextRange, record, mask), lc::kNoErr);
    EXPECT_EQ(lc::LoadLE16(record + 10), 3);
    EXPECT_EQ(lc::LoadLE16(record + 12), 3);
    EXPECT_EQ(lc::LoadLE16(record + 14), 100);
    EXPECT_EQ(lc::LoadLE16(record + 16), 100);
    // Writing word 10 over the selection splits the runs around it.
    std::uint8_t write[kCharFeatureSize] = {};
    std::uint8_t writeMask[kCharFeatureSize] = {};
    lc::StoreLE16(write + 10, 7);
    lc::StoreLE16(writeMask + 10, 0xFFFF);
    ASSERT_EQ(SetSelCharFeatures(kSpecSourceTextRange, write, writeMask, 0, 0), lc::kNoErr);
    // The selection covers characters 1 and 2 of 4, so one run becomes three, of lengths 1, 2 and
    // 1.
    EXPECT_EQ(FSGetListElementCount(m_story->lists[kSlotCharFeatures]), 3u);
    ASSERT_EQ(GetSelCharFeatures(kSpecSourceTextRange, record, mask), lc::kNoErr);
    EXPECT_EQ(lc::LoadLE16(record + 10), 7);
    // The value 100 was only the reading of an unset run. Once a word has been written, the
    // record's own contents are returned, and word 14 was never set.
    EXPECT_EQ(lc::LoadLE16(record + 14), 0);
}

}  // namespace
