// Type attribute commands and style definitions run as script lines against a small
// publication: with nothing selected they change the publication defaults (the tool state of
// no text), with a pending definition only the definition; the recorder's lines replay to the
// TypeSpec they were written from.
#include "plugins/handlers/StyleDefCommands.h"
#include "plugins/commands/HandlerFrame.h"
#include "plugins/commands/ScriptParse.h"
#include "plugins/PluginSetup.h"
#include "plugins/recorder/Recorder.h"
#include "plugins/tests/PluginTestSupport.h"

#include "app/framework/PopupLists.h"
#include "app/framework/tests/TestLanguages.h"
#include "compose/RuleSets.h"
#include "edit/StyleReformat.h"
#include "foundation/ResourceStrings.h"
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
#include "tools/SelectionSummary.h"
#include "color/tests/ColorListBuilder.h"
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

// The paragraph setters with nothing selected change the publication's default paragraph:
// every value is checked whole (a 32-bit 70000 is refused, not kept as 4464), a refusal
// names its argument and changes nothing.
TEST_F(TypeScript, ParagraphSettersCheckWholeValuesAndWriteTheirFields)
{
    const auto para = [] {
        ParaSpec spec{};
        ParaSpec mask{};
        EXPECT_EQ(GetSelParaSpec(kDefaultsKind, &spec, &mask), kNoErr);
        return spec;
    };
    const auto twips = [](const char* measure) {
        std::int32_t v = 0;
        EXPECT_EQ(ParseMeasure(measure, &v, -2), kNoErr) << measure;
        return v;
    };
    const ParaSpec start = para();
    struct Case {
        std::string line;
        ErrCode code;
        std::int16_t argument;   // of a refusal
    };
    // Measures in the preference unit: one just past 30240 twips, and one of 70000 twips, whose
    // low 16 bits (4464) would pass.
    const std::int32_t unit = twips("1");
    ASSERT_GT(unit, 0);
    const std::string past = std::to_string(30240 / unit + 1);
    const std::string wraps = std::to_string(70000 / unit);
    const std::string zone = std::to_string(2880 / unit + 1);
    const Case cases[] = {
        {"setindents 1,0.5,2", kNoErr, 0},
        {"setindents 1,-1.5,0", kErrOutOfRange, 2},   // the first line before the left edge
        {"setindents " + past + ",0,0", kErrOutOfRange, 1},
        {"setindents " + wraps + ",0,0", kErrOutOfRange, 1},
        {"setindents 0,0," + wraps, kErrOutOfRange, 3},
        {"setspacing " + wraps + ",0", kErrOutOfRange, 1},
        {"setalignment 2", kNoErr, 0},
        {"setalignment 5", kErrOutOfRange, 1},
        {"setspacing 0.25,0.5", kNoErr, 0},
        {"setspacing 0,-1", kErrOutOfRange, 2},
        {"sethyphenation 5,3,0.25", kErrOutOfRange, 1},
        {"sethyphenation 1,256,0.25", kErrOutOfRange, 2},
        {"sethyphenation 1,3," + zone, kErrOutOfRange, 3},
    };
    for (const Case& c : cases) {
        {
            CurrentPubChange change;
            std::memcpy(change->settings.paraSpec, &start, sizeof start);
        }
        LCXvtMgr_clearErr();
        EXPECT_EQ(Run(c.line), c.code) << c.line;
        const ParaSpec now = para();
        if (c.code != kNoErr) {
            EXPECT_EQ(std::memcmp(&now, &start, sizeof now), 0) << c.line << " changed the paragraph";
            EXPECT_EQ(LCXvtMgr_lastErrArgument(), c.argument) << c.line;
        }
    }
    ASSERT_EQ(Run("setindents 1,0.5,2\nsetspacing 0.25,0.5\nsetalignment 2"), kNoErr);
    const ParaSpec set = para();
    EXPECT_EQ(set.leftIndent, twips("1"));
    EXPECT_EQ(set.firstIndent, twips("0.5"));
    EXPECT_EQ(set.rightIndent, twips("2"));
    EXPECT_EQ(set.spaceBefore, twips("0.25"));
    EXPECT_EQ(set.spaceAfter, twips("0.5"));
    EXPECT_EQ(set.alignment, 1);   // right
}

// The spacing, option and rule-option setters over the publication defaults: each refusal
// names its argument and leaves the paragraph; -2 leaves a field; the three spacing ranges
// are told apart by their identifiers, their desired value checked against the range as it
// becomes.
TEST_F(TypeScript, SpacingOptionAndRuleOptionSetters)
{
    const auto para = [] {
        ParaSpec spec{};
        ParaSpec mask{};
        EXPECT_EQ(GetSelParaSpec(kDefaultsKind, &spec, &mask), kNoErr);
        return spec;
    };
    ParaSpec start = para();
    start.letterSpacing = {-5, 10, 0};
    start.doubleByteSpacing = {-10, 10, 0};
    struct Case {
        std::string line;
        ErrCode code;
        std::int16_t argument;   // of a refusal
    };
    const Case refused[] = {
        {"setspacingrange -5,100,150", kErrOutOfRange, 1},      // word spacing from 0 %
        {"setspacingrange 50,100,501", kErrOutOfRange, 3},
        {"setspacingrange 50,40,150", kErrOutOfRange, 2},       // desired below the minimum
        {"setspacingrange2 -201,0,10", kErrOutOfRange, 1},
        {"setspacingrange2 -2,20,-2", kErrOutOfRange, 2},       // past the maximum kept (10)
        {"setspacingrange3 -10,0,201", kErrOutOfRange, 3},
        {"setspacingoptions 1,3.9,0,100", kErrOutOfRange, 2},   // threshold 4 .. 650 points
        {"setspacingoptions -2,-2,3,100", kErrOutOfRange, 3},   // leading mode 0 .. 2
        {"setspacingoptions -2,-2,-2,201", kErrOutOfRange, 4},
        {"setparaoptions 1,0,1,0,4,0,0", kErrOutOfRange, 5},
        {"setparaoptions -2,-2,-2,-2,-2,-2,-1", kErrOutOfRange, 7},
        {"setruleoptions 32768,-2,-2,-2", kErrOutOfRange, 1},
        {"setruleoptions -2,-3,-2,-2", kErrOutOfRange, 2},
        {"setruleoptions -2,-2,1,1300.1", kErrOutOfRange, 4},
    };
    for (const Case& c : refused) {
        {
            CurrentPubChange change;
            std::memcpy(change->settings.paraSpec, &start, sizeof start);
        }
        LCXvtMgr_clearErr();
        EXPECT_EQ(Run(c.line), c.code) << c.line;
        const ParaSpec now = para();
        EXPECT_EQ(std::memcmp(&now, &start, sizeof now), 0) << c.line << " changed the paragraph";
        EXPECT_EQ(LCXvtMgr_lastErrArgument(), c.argument) << c.line;
    }

    {
        CurrentPubChange change;
        std::memcpy(change->settings.paraSpec, &start, sizeof start);
    }
    ASSERT_EQ(Run("setspacingrange 50,100,150\nsetspacingrange2 -2,5,-2\n"
                  "setspacingrange3 -20,0,20"),
              kNoErr);
    ParaSpec set = para();
    EXPECT_EQ(set.wordSpacing.minimum, 50);
    EXPECT_EQ(set.wordSpacing.desired, 100);
    EXPECT_EQ(set.wordSpacing.maximum, 150);
    EXPECT_EQ(set.letterSpacing.minimum, -5);   // left
    EXPECT_EQ(set.letterSpacing.desired, 5);
    EXPECT_EQ(set.letterSpacing.maximum, 10);
    EXPECT_EQ(set.doubleByteSpacing.minimum, -20);
    EXPECT_EQ(set.doubleByteSpacing.maximum, 20);

    ASSERT_EQ(Run("setspacingoptions 1,12,1,120\nsetparaoptions 1,0,1,1,3,-2,2"), kNoErr);
    set = para();
    EXPECT_EQ(set.flags & kParaFlagSizeThreshold, kParaFlagSizeThreshold);
    EXPECT_EQ(set.sizeThreshold, 120);
    EXPECT_EQ(GetParaModeBits(set), 0);   // the script's mode 1
    EXPECT_EQ(set.spacingPercent, 120);
    EXPECT_EQ(set.optionBits & 0x0C01, 0x0401);
    EXPECT_EQ(set.flags & 0x40, 0x40);
    EXPECT_EQ((set.optionBits >> 1) & 3, 3);
    EXPECT_EQ((set.optionBits >> 4) & 3, (start.optionBits >> 4) & 3);   // left
    EXPECT_EQ((set.optionBits >> 7) & 3, 2);

    ASSERT_EQ(Run("setruleoptions 0.25,-1,1,12"), kNoErr);
    set = para();
    std::int32_t quarter = 0;
    ASSERT_EQ(ParseMeasure("0.25", &quarter, -2), kNoErr);
    EXPECT_EQ(set.ruleAbove.distance16, quarter);
    EXPECT_EQ(set.ruleBelow.distance16, kRuleDistanceAuto);
    EXPECT_EQ(set.ruleAbove.flags & kRuleAlignToGrid, kRuleAlignToGrid);
    EXPECT_EQ(set.ruleBelow.flags & kRuleAlignToGrid, kRuleAlignToGrid);
    EXPECT_EQ(set.gridSize, 120);
    ASSERT_EQ(Run("setruleoptions -2,-2,0,-2"), kNoErr);
    set = para();
    EXPECT_EQ(set.ruleAbove.flags & kRuleAlignToGrid, 0);
    EXPECT_EQ(set.ruleAbove.distance16, quarter);   // left

    // Tabs without a definition go to the selection, here the publication defaults, with the
    // new leader pair in the publication's table.
    ASSERT_EQ(Run("settabs 2, 0,1,\"-\", 3,2,\"=~\""), kNoErr);
    TabSpec tabs{};
    TabSpec tabMask{};
    ASSERT_EQ(GetSelTabSpec(kDefaultsKind, &tabs, &tabMask), kNoErr);
    ASSERT_EQ(tabs.count, 2);
    EXPECT_EQ(tabs.stops[0].leader, 2);   // hyphens
    EXPECT_EQ(tabs.stops[1].kind, 3);
    const std::uint8_t custom = tabs.stops[1].leader;
    ASSERT_GE(custom, kFixedLeaders);
    EXPECT_EQ(CurrentPub().settings.tabLeaders[custom][0], '=');
    EXPECT_EQ(CurrentPub().settings.tabLeaders[custom][1], '~');
}

// The rules above and below by name of colour: a menu line's style and weight, the tint in
// tenths, the offsets (-1 is 0) and the flags; each refusal names its argument and leaves the
// paragraph; turning one rule off leaves the other.
TEST_F(TypeScript, RulesAboveAndBelowByColourName)
{
    colortest::ColorList colors;
    ASSERT_EQ(colors.Build(m_pub.Store(), {colortest::Cmyk("Teal", 65535, 0, 32768, 0)}), kNoErr);
    bool found = false;
    std::int32_t teal = -1;
    ASSERT_EQ(FindNameValue(colors.Names()->list, "Teal", &found, &teal), kNoErr);
    ASSERT_TRUE(found);
    CurrentPubChange()->tempListHandles[kTempColorArray] = colors.Names()->list;
    struct Restore {
        ~Restore() { CurrentPubChange()->tempListHandles[kTempColorArray] = 0; }
    } restore;

    const auto para = [] {
        ParaSpec spec{};
        ParaSpec mask{};
        EXPECT_EQ(GetSelParaSpec(kDefaultsKind, &spec, &mask), kNoErr);
        return spec;
    };
    const ParaSpec start = para();
    std::int32_t unit = 0;   // twips of one preference unit
    ASSERT_EQ(ParseMeasure("1", &unit, -2), kNoErr);
    ASSERT_GT(unit, 0);
    const std::string far = std::to_string(40000 / unit);   // past 32767 twips
    const struct {
        std::string line;
        std::int16_t argument;
    } refused[] = {
        {"setruleabove 1,18,\"Teal\",1,0,0,-2,0,-2", 2},
        {"setruleabove 1,2,\"Nobody\",1,0,0,-2,0,-2", 3},
        {"setruleabove 1,2,\"Teal\",1," + far + ",0,-2,0,-2", 5},
        {"setrulebelow 1,2,\"Teal\",1,0,-" + far + ",-2,0,-2", 6},
        {"setrulebelow 1,31,\"Teal\",1,0,0,-1,0,-2", 7},     // a custom line needs its weight
        {"setrulebelow 1,31,\"Teal\",1,0,0,8001,0,-2", 7},
        {"setruleabove 1,2,\"Teal\",1,0,0,-2,0,101", 9},
    };
    for (const auto& c : refused) {
        LCXvtMgr_clearErr();
        EXPECT_EQ(Run(c.line), kErrOutOfRange) << c.line;
        const ParaSpec now = para();
        EXPECT_EQ(std::memcmp(&now, &start, sizeof now), 0) << c.line << " changed the paragraph";
        EXPECT_EQ(LCXvtMgr_lastErrArgument(), c.argument) << c.line;
    }

    ASSERT_EQ(Run("setruleabove 1,2,\"Teal\",0,0.25,-1,-2,1,50\n"
                  "setrulebelow 1,31,\"Teal\",1,0,0,40,0,-2"),
              kNoErr);
    ParaSpec set = para();
    std::uint8_t style = 0;
    std::uint32_t weight = 0;
    GetLineStyleEntry(3, &style, &weight, nullptr, false, false);
    std::int32_t quarter = 0;
    ASSERT_EQ(ParseMeasure("0.25", &quarter, -2), kNoErr);
    const ParaRule above = set.ruleAbove;
    EXPECT_EQ(above.flags & (kRuleOn | kRuleChoice), kRuleOn | kRuleChoice);   // width flag 0
    EXPECT_EQ(above.lineKind, style);
    EXPECT_EQ(static_cast<std::uint32_t>(above.lineCode), weight);
    EXPECT_EQ(above.color, teal);
    EXPECT_EQ(above.tint, 50);
    EXPECT_EQ(above.distance12, quarter);
    EXPECT_EQ(above.distance14, 0);   // -1 stores 0
    EXPECT_EQ(above.byte3, 1);
    const ParaRule below = set.ruleBelow;
    EXPECT_EQ(below.flags & (kRuleOn | kRuleChoice), kRuleOn);
    EXPECT_EQ(below.lineKind, 0);     // the custom line
    EXPECT_EQ(below.lineCode, 40 * 128);
    EXPECT_EQ(below.tint, start.ruleBelow.tint);   // left

    ASSERT_EQ(Run("setrulebelow 0"), kNoErr);
    set = para();
    EXPECT_EQ(set.ruleBelow.flags & kRuleOn, 0);
    EXPECT_EQ(set.ruleAbove.flags & kRuleOn, kRuleOn);
}

// Hyphenation and tabs of a pending definition: the modes' levels and bits, the limit and the
// zone; tab leaders "." and ".." both dots, a custom pair taking a free entry of the
// publication's table, and falling positions or too many stops refused with nothing kept.
TEST_F(TypeScript, HyphenationAndTabsOfADefinition)
{
    ASSERT_EQ(Run("styledef \"Tabbed\""), kNoErr);
    StyleDefinition* def = PendingStyleDefinition();
    ASSERT_NE(def, nullptr);
    const ParaSpec& para = def->edit.triple.para;
    // The new style has no dictionary: only the level that needs none (mode 1, level 4).
    ASSERT_EQ(para.language, 0);
    const ParaSpec unhyphenated = para;
    EXPECT_EQ(Run("sethyphenation 2,3,0.25"), kErrBadValue);
    EXPECT_EQ(std::memcmp(&para, &unhyphenated, sizeof para), 0);
    ASSERT_EQ(Run("sethyphenation 1,3,0.25"), kNoErr);
    EXPECT_EQ(para.byte4, 4);
    EXPECT_EQ(para.flags & 0x38, 0x08);   // on, neither level bit
    EXPECT_EQ(para.byte38, 3);
    std::int32_t zone = 0;
    ASSERT_EQ(ParseMeasure("0.25", &zone, -2), kNoErr);
    EXPECT_EQ(para.tabInterval, zone);
    ASSERT_EQ(Run("sethyphenation 0,0,0"), kNoErr);
    EXPECT_EQ(para.flags & 0x08, 0);
    EXPECT_EQ(def->edit.mask.para.flags & 0x08, 0x08);

    char leaders[kMaxLeaders][2];
    std::memcpy(leaders, CurrentPub().settings.tabLeaders, sizeof leaders);
    ASSERT_EQ(Run("settabs 3, 0,1,\".\", 1,2,\"..\", 3,3,\"*+\""), kNoErr);
    const TabSpec& tabs = def->edit.triple.tab;
    ASSERT_EQ(tabs.count, 3);
    EXPECT_EQ(tabs.stops[0].leader, 1);
    EXPECT_EQ(tabs.stops[1].leader, 1);
    EXPECT_EQ(tabs.stops[1].kind, 2);   // the script's kind 1
    const std::uint8_t custom = tabs.stops[2].leader;
    ASSERT_GE(custom, kFixedLeaders);
    EXPECT_EQ(CurrentPub().settings.tabLeaders[custom][0], '*');
    EXPECT_EQ(CurrentPub().settings.tabLeaders[custom][1], '+');

    const TabSpec kept = tabs;
    std::memcpy(leaders, CurrentPub().settings.tabLeaders, sizeof leaders);
    const char* refused[] = {
        "settabs 2, 0,2,\"\", 0,1,\"\"",        // falling
        "settabs 2, 0,1,\"\", 0,1,\"\"",        // equal
        "settabs 1, 4,1,\"\"",                  // no such kind
        "settabs 1, 0,1,\"abc\"",               // no leader
        "settabs 41",                           // too many stops
        "settabs 2, 0,1,\"#!\", 0,0.5,\"\"",    // a new pair, then a refusal: the table unchanged
    };
    for (const char* line : refused) {
        EXPECT_EQ(Run(line), kErrBadValue) << line;
        EXPECT_EQ(std::memcmp(&tabs, &kept, sizeof kept), 0) << line;
        EXPECT_EQ(std::memcmp(leaders, CurrentPub().settings.tabLeaders, sizeof leaders), 0) << line;
    }
    ASSERT_EQ(Run("settabs 0"), kNoErr);
    EXPECT_EQ(tabs.count, 0);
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

TEST_F(TypeScript, ParagraphStyleLinkLanguageAndPreferenceFlag)
{
    ASSERT_EQ(RegisterServices(popuptest::TestLanguages()), kNoErr);
    styletest::MakeStyles({{"Body"}, {.name = "Head", .basedOn = "Body"}}, &m_keys);
    const auto setPara = [](std::int32_t style, std::uint8_t language) {
        ParaSpec para{};
        InitDefaultParaSpec(para, 0, MeasureSystem::Metric);
        para.styleKey = style;
        para.language = language;
        CurrentPubChange change;
        std::memcpy(change->settings.paraSpec, &para, sizeof para);
    };
    struct Case {
        std::int32_t style;
        std::uint8_t language;
        const char* link;
        std::string languageName;
    };
    const Case cases[] = {
        {m_keys.at("Head"), 4, "Body", "German"},
        {m_keys.at("Body"), 1, "", "English"},     // no based-on style
        {kNoStyleKey, 0, "", ResText(kNoLanguageString)},
        {m_keys.at("Head") + 1000, 9, "", ""},    // an unknown style and language
    };
    for (const Case& c : cases) {
        setPara(c.style, c.language);
        ASSERT_EQ(Run("parastylelink?\nparalanguage?"), kNoErr);
        ASSERT_EQ(m_replies.size(), 2u);
        EXPECT_EQ(m_replies[0], c.link) << c.style;
        EXPECT_EQ(m_replies[1], c.languageName) << int(c.language);
    }

    // A pending definition answers its own based-on style.
    setPara(kNoStyleKey, 0);
    ASSERT_EQ(Run("styledef \"Sub\"\nbasedon \"Head\"\nparastylelink?"), kNoErr);
    ASSERT_EQ(m_replies.size(), 1u);
    EXPECT_EQ(m_replies[0], "Head");
    DiscardPendingStyleDefinition();

    // The preference flag: bit 1 of the first nudge unit, inverted; slot 0 is always -2.
    for (const auto& [unit, reply] : {std::pair<std::uint16_t, const char*>{0, "-2,1"},
                                      {2, "-2,0"}, {3, "-2,0"}, {5, "-2,1"}}) {
        CurrentPubChange()->settings.unit2248 = unit;
        ASSERT_EQ(Run("prefsflag?"), kNoErr);
        ASSERT_EQ(m_replies.size(), 1u);
        EXPECT_EQ(m_replies[0], reply) << unit;
    }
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

// The dictionary by a loaded module's name, or none by the no-language name; anything else is
// refused and leaves the paragraph. A definition given a dictionary takes the levels of
// hyphenation that need one.
TEST_F(TypeScript, DictionaryByTheNameOfALoadedModule)
{
    ASSERT_EQ(RegisterServices(popuptest::TestLanguages()), kNoErr);
    const auto language = [] {
        ParaSpec spec{};
        ParaSpec mask{};
        EXPECT_EQ(GetSelParaSpec(kDefaultsKind, &spec, &mask), kNoErr);
        return spec.language;
    };
    const std::string none = ResText(kNoLanguageString);
    ASSERT_FALSE(none.empty());
    struct Case {
        std::string name;
        ErrCode code;
        std::uint8_t language;   // afterwards
    };
    const Case cases[] = {
        {"German", kNoErr, 4},
        {"german", kErrBadValue, 4},     // names compare exactly
        {"", kErrBadValue, 4},
        {"Klingon", kErrBadValue, 4},
        {"English", kNoErr, 1},
        {none, kNoErr, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run("setdictionary \"" + c.name + "\""), c.code) << c.name;
        EXPECT_EQ(language(), c.language) << c.name;
    }
    EXPECT_EQ(Run("setdictionary"), kErrBadValue) << "no name at all";
    EXPECT_EQ(language(), 0);

    ASSERT_EQ(Run("styledef \"Hyphenated\""), kNoErr);
    StyleDefinition* def = PendingStyleDefinition();
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(Run("sethyphenation 2,3,0.25"), kErrBadValue) << "no dictionary yet";
    ASSERT_EQ(Run("setdictionary \"German\""), kNoErr);
    EXPECT_EQ(def->edit.triple.para.language, 4);
    EXPECT_EQ(def->edit.mask.para.language, 0xFF);
    EXPECT_EQ(language(), 0) << "the definition, not the selection";
    ASSERT_EQ(Run("sethyphenation 2,3,0.25"), kNoErr);
    EXPECT_EQ(def->edit.triple.para.byte4, 2);
}

// The CJK type options and type style work on the layout's selection (here the publication
// defaults), even while a definition is pending: the rule set by name, five spacing values
// as percents less 100, six option flags; -1 or -2 leaves a value, a refusal changes nothing.
TEST_F(TypeScript, CjkTypeOptionsAndStyleOnTheLayoutSelection)
{
    RuleSetEntry second{};
    ASSERT_EQ(GetRuleSetEntry(1, &second), 1);
    ASSERT_NE(second.name[0], '\0');
    const std::string set(second.name, strnlen(second.name, sizeof second.name));
    const auto defaultsMask = [] {
        TypeSpec spec{};
        TypeSpec mask{};
        EXPECT_EQ(GetLayoutTypeSpec(kDefaultsKind, &spec, &mask), kNoErr);
        return spec;
    };
    {
        CurrentPubChange change;
        TypeSpec type = Defaults();
        type.ruleSet = 0;
        std::memset(type.adjustments, 0, sizeof type.adjustments);
        type.optionFlags = 0x01;
        std::memcpy(change->settings.typeSpec, &type, sizeof type);
    }
    ASSERT_EQ(Run("styledef \"Pending\""), kNoErr);
    const TypeSpec pendingBefore = PendingStyleDefinition()->edit.triple.type;

    ASSERT_EQ(Run("settypeoptions \"" + set + "\",50,100,150.4,,-2,1,0,-1,1,,0"), kNoErr);
    TypeSpec now = defaultsMask();
    EXPECT_EQ(now.ruleSet, 1);
    const std::int8_t adjusted[5] = {-50, 0, 50, 0, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(now.adjustments[i], adjusted[i]) << i;
    // Flags to bits 0x80, 0x40, 0x04, 0x08, 0x20, 0x10: the first and fourth set, the second
    // and sixth clear, the others left; 0x01 is no flag's bit.
    EXPECT_EQ(now.optionFlags, 0x80 | 0x08 | 0x01);
    EXPECT_EQ(std::memcmp(&PendingStyleDefinition()->edit.triple.type, &pendingBefore,
                          sizeof pendingBefore), 0)
        << "the definition is not the CJK setters' target";

    // Refused: a percent past 200 (every value is argument 1), before anything changes.
    const TypeSpec kept = defaultsMask();
    for (const char* line : {"settypeoptions \"\",,,,,200.5", "settypeoptions \"\",-5"}) {
        EXPECT_EQ(Run(line), kErrOutOfRange) << line;
        const TypeSpec after = defaultsMask();
        EXPECT_EQ(std::memcmp(&after, &kept, sizeof kept), 0) << line;
    }
    // An unknown set leaves the number as it was.
    ASSERT_EQ(Run("settypeoptions \"No such set\",,,,,,,,,,,"), kNoErr);
    EXPECT_EQ(defaultsMask().ruleSet, 1);

    // The type style's two bits follow the argument's bits 0x01 and 0x02, the rest stay.
    ASSERT_EQ(Run("settypestyle 3"), kNoErr);
    EXPECT_EQ(defaultsMask().optionFlags, 0x80 | 0x08 | 0x03);
    ASSERT_EQ(Run("settypestyle 2"), kNoErr);
    EXPECT_EQ(defaultsMask().optionFlags, 0x80 | 0x08 | 0x02);
    ASSERT_EQ(Run("settypestyle 0"), kNoErr);
    EXPECT_EQ(defaultsMask().optionFlags, 0x80 | 0x08);
}

}  // namespace
