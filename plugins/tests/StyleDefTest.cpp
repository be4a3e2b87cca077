// Type attribute commands and style definitions run as script lines against a small
// publication: with nothing selected they change the publication defaults (the tool state of
// no text), with a pending definition only the definition; the recorder's lines replay to the
// TypeSpec they were written from.
#include "plugins/handlers/StyleDefCommands.h"
#include "plugins/commands/HandlerFrame.h"
#include "plugins/PluginSetup.h"
#include "plugins/recorder/Recorder.h"
#include "plugins/tests/PluginTestSupport.h"

#include "edit/StyleReformat.h"
#include "platform/plugmgr/ScriptRunner.h"
#include "platform/plugmgr/XvtMgr.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/StoreLists.h"
#include "store/tests/PubFixture.h"
#include "text/AttrRuns.h"
#include "text/Story.h"
#include "text/StyleList.h"
#include "text/TextServices.h"
#include "text/TextSpecs.h"
#include "text/tests/StylePubFixture.h"
#include "tools/ToolState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace lc;

constexpr std::int16_t kDefaultsKind = 6;

void CollectReply(const char* line, void* context)
{
    static_cast<std::vector<std::string>*>(context)->push_back(line);
}

class TypeScript : public pluginstest::PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        ASSERT_EQ(m_pub.BuildPaged({.pages = 1, .path = ::testing::TempDir() + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".G65"}), kNoErr);
        ASSERT_EQ(OpenPageLists(1, 0, 0, 0, 0), kNoErr);
        ASSERT_EQ(RegisterTextServices(), kNoErr);
        ASSERT_EQ(RegisterStoryServices(), kNoErr);
        ASSERT_EQ(RegisterEditServices(), kNoErr);
        ASSERT_TRUE(InitPluginManagers());
        CurrentToolState() = kDefaultsKind;
        styletest::MakeStyles({{"Body"}}, &m_keys);
        TypeSpec type{};
        InitDefaultTypeSpec(type);
        CurrentPubChange change;
        std::memcpy(change->settings.typeSpec, &type, sizeof type);
    }
    void TearDown() override
    {
        DiscardPendingStyleDefinition();
        LCXvtMgr_ClearCommands();
        PluginTest::TearDown();
    }

    // Runs `text`; the code of the first failing line (0 when none failed).
    ErrCode Run(const std::string& text)
    {
        ScriptRun run;
        m_replies.clear();
        return LCRunScriptText(text, &CollectReply, &m_replies, &run);
    }
    static TypeSpec Defaults()
    {
        TypeSpec spec{};
        TypeSpec mask{};
        EXPECT_EQ(GetSelTypeSpec(kDefaultsKind, &spec, &mask), kNoErr);
        return spec;
    }

    PubFixture m_pub;
    styletest::StyleKeys m_keys;
    std::vector<std::string> m_replies;
};

TEST_F(TypeScript, RecordedLinesReplayToTheSameTypeSpec)
{
    TypeSpec recorded = Defaults();
    recorded.size = 365;
    recorded.leading = 410;
    recorded.styleBits = kStyleBold | kStyleItalic | kStyleSubscript | 0x1000;
    recorded.setWidth = 850;
    recorded.track = kTrackLoose;
    recorded.flags |= kTypeFlagNoBreak;
    recorded.smallCapsSize = 700;
    recorded.scriptSize = 583;
    recorded.subscriptPosition = 250;     // the two positions differ, so a swap shows
    recorded.superscriptPosition = 333;
    recorded.baselineShift = -40;
    // Every line of the full mask but the colour and the font (the test publication has no
    // fonts listed).
    std::istringstream lines(TypeAttrLines(recorded, 0x3FFF, "", ""));
    std::string script;
    for (std::string line; std::getline(lines, line);)
        if (line.find("color") == std::string::npos && line.find("font") == std::string::npos)
            script += line + "\n";
    ASSERT_EQ(Run(script), kNoErr) << script;

    const TypeSpec replayed = Defaults();
    EXPECT_EQ(replayed.size, recorded.size);
    EXPECT_EQ(replayed.leading, recorded.leading);
    EXPECT_EQ(replayed.styleBits, recorded.styleBits);
    EXPECT_EQ(replayed.setWidth, recorded.setWidth);
    EXPECT_EQ(replayed.track, recorded.track);
    EXPECT_EQ(replayed.flags & kTypeFlagNoBreak, kTypeFlagNoBreak);
    EXPECT_EQ(replayed.smallCapsSize, recorded.smallCapsSize);
    EXPECT_EQ(replayed.scriptSize, recorded.scriptSize);
    EXPECT_EQ(replayed.subscriptPosition, recorded.subscriptPosition);
    EXPECT_EQ(replayed.superscriptPosition, recorded.superscriptPosition);
    EXPECT_EQ(replayed.baselineShift, recorded.baselineShift);
}

// Each line against the defaults: its code and what it leaves.
TEST_F(TypeScript, SettersCheckTheirValuesAndWriteTheirFields)
{
    struct Case {
        const char* line;
        ErrCode code;
        std::uint16_t size;
        std::uint16_t leading;
        std::uint16_t width;
    };
    const TypeSpec start = Defaults();
    const Case cases[] = {
        {"size 12.5", kNoErr, 125, start.leading, start.setWidth},
        {"size 3", kErrOutOfRange, start.size, start.leading, start.setWidth},
        {"size 650.1", kErrOutOfRange, start.size, start.leading, start.setWidth},
        {"leading auto", kNoErr, start.size, kLeadingAuto, start.setWidth},
        {"leading 0", kNoErr, start.size, 0, start.setWidth},
        {"leading 1300.1", kErrOutOfRange, start.size, start.leading, start.setWidth},
        {"setwidth 100", kNoErr, start.size, start.leading, kSetWidthNormal},
        {"setwidth 85", kNoErr, start.size, start.leading, 850},
        {"setwidth 4.9", kErrOutOfRange, start.size, start.leading, start.setWidth},
    };
    for (const Case& c : cases) {
        {
            CurrentPubChange change;
            std::memcpy(change->settings.typeSpec, &start, sizeof start);
        }
        EXPECT_EQ(Run(c.line), c.code) << c.line;
        const TypeSpec now = Defaults();
        EXPECT_EQ(now.size, c.size) << c.line;
        EXPECT_EQ(now.leading, c.leading) << c.line;
        EXPECT_EQ(now.setWidth, c.width) << c.line;
    }
}

TEST_F(TypeScript, NoBreakAndTypeOptionsKeepTheirState)
{
    ASSERT_EQ(Run("nobreak on\nnobreak on"), kNoErr);
    EXPECT_EQ(Defaults().flags & kTypeFlagNoBreak, kTypeFlagNoBreak);
    ASSERT_EQ(Run("nobreak off\nnobreak off"), kNoErr);
    EXPECT_EQ(Defaults().flags & kTypeFlagNoBreak, 0);

    // Skipped values (-1, -2) leave their fields; a baseline shift of 1600 points down is
    // -32000 twentieths.
    const TypeSpec before = Defaults();
    ASSERT_EQ(Run("typeoptions -1,-2,12.5,-1,1600,down"), kNoErr);
    const TypeSpec after = Defaults();
    EXPECT_EQ(after.smallCapsSize, before.smallCapsSize);
    EXPECT_EQ(after.scriptSize, before.scriptSize);
    EXPECT_EQ(after.subscriptPosition, 125);
    EXPECT_EQ(after.superscriptPosition, before.superscriptPosition);
    EXPECT_EQ(after.baselineShift, -32000);
    EXPECT_EQ(Run("typeoptions 0.5,,,,,up"), kErrOutOfRange);
    EXPECT_EQ(Defaults().smallCapsSize, before.smallCapsSize);
}

TEST_F(TypeScript, ADefinitionCollectsTheAttributesAndIsStoredAtItsEnd)
{
    const TypeSpec before = Defaults();
    ASSERT_EQ(Run("styledef \"Head\"\nsize 18\ntypestyle bold\ncase allcaps\ncharcaseflags?"),
              kNoErr);
    ASSERT_NE(PendingStyleDefinition(), nullptr);
    ASSERT_EQ(m_replies.size(), 1u);
    EXPECT_EQ(m_replies[0], "1");   // the query reads the definition, not the selection
    EXPECT_EQ(Defaults().size, before.size);
    const TypeSpec pending = PendingStyleDefinition()->edit.triple.type;
    EXPECT_EQ(pending.size, 180);
    EXPECT_EQ(pending.styleBits & kStyleBold, kStyleBold);

    EXPECT_EQ(Run("basedon \"Nothing\""), kErrStyleNotFound);
    ASSERT_EQ(Run("basedon \"Body\""), kNoErr);
    ASSERT_EQ(Run("endstyledef"), kNoErr) << LastFailure().file << ":" << LastFailure().line;
    EXPECT_EQ(PendingStyleDefinition(), nullptr);
    HSTORELIST styles = 0;
    ASSERT_EQ(OpenStoreList(CurrentPub().store, CurrentPub().settings.styleListId, 0, &styles),
              kNoErr);
    std::int32_t index = -1;
    EXPECT_EQ(FindStyleByName(styles, "Head", &index), kNoErr);
    ASSERT_GE(index, 0);
    StyleRecord head{};
    EXPECT_EQ(FSReadBytes(styles, index, 1, &head), kNoErr);
    const std::int32_t basedOn = head.basedOn;
    EXPECT_EQ(basedOn, m_keys.at("Body"));
    IgnoreCode(CloseStoreList(&styles), "read only");
    EXPECT_EQ(Run("basedon \"Body\""), kErrNotAvailable);   // no definition pending
    EXPECT_EQ(Run("applystyle \"Head\""), kNoErr);
    EXPECT_EQ(Run("applystyle \"Nothing\""), kErrBadValue);
    EXPECT_EQ(Run("endstyledef"), kErrNotAvailable);   // nothing pending
}

TEST_F(TypeScript, QueriesReadAttributesAndMeasures)
{
    {
        ParaSpec para{};
        InitDefaultParaSpec(para, 0, MeasureSystem::Metric);
        para.alignment = kAlignCenter;   // stored 2, answered 1
        CurrentPubChange change;
        std::memcpy(change->settings.paraSpec, &para, sizeof para);
    }
    ASSERT_EQ(Run("case allcaps\ncharcaseflags?\ncase normal\ncharcaseflags?\nparaalignment?\n"
                  "parsemeasure? \"1i\",-1\nparsemeasure? \"2i\",0\nformatmeasure? 2880,0"),
              kNoErr);
    ASSERT_EQ(m_replies.size(), 6u);
    EXPECT_EQ(m_replies[0], "1");
    EXPECT_EQ(m_replies[1], "0");
    EXPECT_EQ(m_replies[2], "1");      // centred
    EXPECT_EQ(m_replies[4], "2880");
    EXPECT_EQ(m_replies[5].rfind("2", 0), 0u) << m_replies[5];
    EXPECT_EQ(Run("parsemeasure? \"1i\",5"), kErrBadValue);   // no such unit here
}

TEST_F(TypeScript, TextTintInTenthsAndMixedOrUnsetAsMinusTwo)
{
    CurrentToolState() = 1;   // the defaults read as text (a tool word below 2)
    struct Case {
        std::int16_t tint;
        const char* reply;
    };
    for (const Case& c : {Case{50, "500"}, Case{100, "1000"}, Case{-1, "-2"}, Case{-4370, "-2"}}) {
        TypeSpec type = Defaults();
        type.tint = c.tint;
        {
            CurrentPubChange change;
            std::memcpy(change->settings.typeSpec, &type, sizeof type);
        }
        ASSERT_EQ(Run("texttint?\ntextcolor?"), kNoErr);
        ASSERT_EQ(m_replies.size(), 2u);
        EXPECT_EQ(m_replies[0], c.reply) << c.tint;
        EXPECT_EQ(m_replies[1], std::string(",") + c.reply) << c.tint;   // no colour list here
    }
}

TEST_F(TypeScript, RefusedDefinitionsLeaveNothingPending)
{
    EXPECT_EQ(Run("styledef \"" + std::string(32, 'n') + "\""), kErrStyleNameTooLong);
    EXPECT_EQ(PendingStyleDefinition(), nullptr);
    // An unknown font refuses the line and drops the definition it was meant for.
    ASSERT_EQ(Run("styledef \"Body\""), kNoErr);
    EXPECT_EQ(Run("font \"No such face\""), kErrBadValue);
    EXPECT_EQ(PendingStyleDefinition(), nullptr);
    // A second start drops the first and fails.
    ASSERT_EQ(Run("styledef \"Body\""), kNoErr);
    EXPECT_EQ(Run("styledef \"Other\""), kErrNotAvailable);
    EXPECT_EQ(PendingStyleDefinition(), nullptr);
}

}  // namespace
