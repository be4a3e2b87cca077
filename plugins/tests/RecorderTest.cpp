/*
 * Checks the text the recorder writes for scripts. TypeAttrLines turns the TypeSpec of Sample into
 * attribute lines, which are compared exactly, under a narrower field mask, and after a trip
 * through the script tokenizer and argument parser. The last test drives the recorder itself:
 * starts that must fail, then a start through CmdRecorder onto a temporary file. The command table
 * outlives a test, so the one that fills it clears it before and after.
 */
#include "plugins/recorder/Recorder.h"
#include "plugins/commands/HandlerFrame.h"
#include "plugins/commands/ScriptParse.h"
#include "plugins/tests/PluginTestSupport.h"

#include "platform/plugmgr/ScriptRunner.h"
#include "platform/plugmgr/XvtMgr.h"
#include "text/TextSpecs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

using namespace lc;

// The numbers are scaled integers, as the expected lines below show: size 120 is written 12.0,
// smallCapsSize 700 is 70.0, and baselineShift -40 becomes 2.0,down, twenty units to 1.0.
TypeSpec Sample()
{
    TypeSpec s{};
    s.font = 0;
    s.size = 120;
    s.leading = kLeadingAuto;
    s.color = 3;
    s.styleBits = kStyleBold | kStyleUnderline | kStyleSuperscript | 0x800;
    s.setWidth = kSetWidthNormal;
    s.track = -2;
    s.flags = kTypeFlagNoBreak;
    s.smallCapsSize = 700;
    s.scriptSize = 583;
    s.subscriptPosition = 333;
    s.superscriptPosition = 333;
    s.baselineShift = -40;
    s.tint = 100;
    return s;
}

TEST(Recorder, TypeAttributeLinesAreExact)
{
    const std::string all = TypeAttrLines(Sample(), 0x3FFF, "Black", "Gulim");
    EXPECT_EQ(all,
              "    size  12.0\n"
              "    color \"Black\",100.0\n"
              "    position superscript\n"
              "    case allcaps\n"
              "    leading auto\n"
              "    setwidth 100\n"
              "    track verytight\n"
              "    typeoptions  70.0, 58.3, 33.3, 33.3,  2.0,down\n"
              "    typestyle normal\n"
              "    typestyle bold\n"
              "    typestyle underline\n"
              "    font \"Gulim\"\n"
              "    nobreak on\n");
    // 0x3FFE is the full mask with bit 0 clear. That one bit takes away both the size and the
    // nobreak line, while the font line stays.
    const std::string noBreak = TypeAttrLines(Sample(), 0x3FFE, "Black", "Gulim");
    EXPECT_EQ(noBreak.find("size"), std::string::npos);
    EXPECT_EQ(noBreak.find("nobreak"), std::string::npos);
    EXPECT_NE(noBreak.find("    font \"Gulim\"\n"), std::string::npos);
}

// A colour name with a quote, a backslash and a line end writes one line that a script reads
// back as the name (without the line end).
TEST(Recorder, NamesAreEscapedAsScriptsReadThemBack)
{
    // Mask 0x2 leaves the color line alone, so a second line end could come only from the name.
    const std::string line = TypeAttrLines(Sample(), 0x2, "Red \"x\" \\ y\nnext", "");
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);

    LCXvtMgr_ClearCommands();
    ASSERT_EQ(LCXvtMgr_AddCommand("color", 1, 0, kKindCommand, "SD"), lc::kNoErr);
    std::string text = line.substr(0, line.size() - 1);
    auto list = std::make_unique<TOKENLIST>();
    list->classes = LCScriptClasses();
    list->transitions = LCScriptTransitions();
    char* cursor = text.data();
    ASSERT_EQ(TokenizeScriptLine(list.get(), &cursor), lc::kNoErr);
    XLCData block;
    XCMDRECORD record{};
    ASSERT_EQ(ParseScriptArgs(list.get(), &block, &record), lc::kNoErr);
    EXPECT_STREQ(block.StringAt(0), "Red \"x\" \\ ynext");
    LCXvtMgr_ClearCommands();
}

class RecorderFile : public pluginstest::PluginTest {};

TEST_F(RecorderFile, StartsOnlyOnAFileItCanOpen)
{
    EXPECT_EQ(StartStopRecording(std::string(256, 'a').c_str(), 1), -1);
    EXPECT_EQ(StartStopRecording("/nonexistent-folder/r.txt", 1), -1);
    EXPECT_FALSE(IsScriptRecording());

    CMDCONTEXT c{};
    XLCData reply;
    c.reply = &reply;
    ASSERT_EQ(QueryRecorder(&c), lc::kNoErr);
    EXPECT_EQ(reply.Describe(), ",0,6.52");

    const std::string path = ::testing::TempDir() + "recorded.txt";
    // A file left by an earlier run could upset the line count below.
    std::remove(path.c_str());
    XLCData params;
    const std::int16_t one = 1;
    ASSERT_EQ(params.PutNextParm(kXString, path.c_str(), 0), lc::kNoErr);
    ASSERT_EQ(params.PutNextParm(kXShort, &one, 0), lc::kNoErr);
    c.params = &params;
    ASSERT_EQ(CmdRecorder(&c), lc::kNoErr);
    EXPECT_TRUE(IsScriptRecording());
    SuspendScriptRecording();
    RecordComment(11893);   // suspended: nothing written
    ResumeScriptRecording();
    RecordComment(11893);
    // The file is read with recording still on, so the line must have reached it by the time
    // RecordComment returns.
    std::ifstream in(path);
    std::stringstream written;
    written << in.rdbuf();
    const std::string text = written.str();
    EXPECT_EQ(text.rfind("-- ", 0), 0u);
    // One line from two calls shows that the suspended comment was dropped, not held back until
    // the resume.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
}

}  // namespace
