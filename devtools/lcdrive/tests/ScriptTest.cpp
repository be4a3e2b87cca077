/*
 * Checks how ParseScript turns script text into a list of entries, without starting any program.
 * The tests hand it whole scripts and read the fields of the returned entries, or, for text that
 * must be refused, the ParseError filled in through the second argument. An error line of 0 stands
 * for success, since script lines count from 1. The first test passes one ParseError to several
 * calls in turn and asserts that 0 after each, before it indexes the entries.
 */
#include "devtools/lcdrive/Script.h"

#include "platform/win/Input.h"

#include <gtest/gtest.h>

namespace {

using lcdrive::Op;
using lcdrive::ParseError;
using lcdrive::ParseScript;

TEST(LcDriveScriptTest, ReadsEveryCommandWithItsLineNumber)
{
    ParseError error;
    const auto lines = ParseScript("# a comment\n"
                                   "\n"
                                   "command 535\r\n"
                                   "key ctrl+shift+o\n"
                                   "key f10\n"
                                   "click 10 -4 right\n"
                                   "wait 0x10\n"
                                   "answer message 6\n"
                                   "await 1567 3000\n"
                                   "screenshot \"out file.png\" \"brochure.G65\"\n"
                                   "windows\n"
                                   "quit",
                                   &error);
    ASSERT_EQ(error.line, 0) << error.message;
    // Twelve lines of text give ten entries: the comment and the blank line yield none but are
    // still counted. That is why the first entry has number 3 and the last, which has no newline
    // after it, number 12.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0].op, Op::Command);
    EXPECT_EQ(lines[0].number, 3);
    EXPECT_EQ(lines[0].value, 535);
    // The script ends this line with "\r\n"; the kept text has neither character.
    EXPECT_EQ(lines[0].text, "command 535");
    // The letter is written in lower case but comes back as 'O', because the virtual-key codes of
    // letters are their upper-case characters.
    EXPECT_EQ(lines[1].value, 'O');
    EXPECT_EQ(lines[1].modifiers, lc::win::kModControl | lc::win::kModShift);
    EXPECT_EQ(lines[2].value, VK_F10);
    EXPECT_EQ(lines[3].x, 10);
    EXPECT_EQ(lines[3].y, -4);
    EXPECT_EQ(lines[3].button, lcdrive::Button::Right);
    // The prefix makes the number hexadecimal: 0x10 is 16.
    EXPECT_EQ(lines[4].value, 16);
    EXPECT_EQ(lines[5].answer, lcdrive::AnswerKind::Message);
    EXPECT_EQ(lines[5].value, 6);
    EXPECT_EQ(lines[6].value, 1567);
    // The second number of an await line is kept in x, the field a click uses for its coordinate.
    EXPECT_EQ(lines[6].x, 3000);
    // The quotes are taken off and the space between them stays part of the path.
    EXPECT_EQ(lines[7].path, "out file.png");
    EXPECT_EQ(lines[7].window, "brochure.G65");
    EXPECT_EQ(lines[8].op, Op::Windows);
    EXPECT_EQ(lines[9].op, Op::Quit);
    EXPECT_EQ(lines[9].number, 12);

    // A file answer is a number (0: cancel) or the rest of the line as the path to type.
    const auto files = ParseScript("answer file 0\nanswer file /tmp/My Pubs/a.g65  \n", &error);
    ASSERT_EQ(error.line, 0) << error.message;
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].answer, lcdrive::AnswerKind::File);
    EXPECT_TRUE(files[0].path.empty());
    EXPECT_EQ(files[1].answer, lcdrive::AnswerKind::File);
    // Spaces inside the path are kept without quotes, while the two at the end of the line are
    // dropped.
    EXPECT_EQ(files[1].path, "/tmp/My Pubs/a.g65");

    // A dialog answer may fill items in first: a text, or a check box on or off.
    const auto dialog = ParseScript("answer dialog 1 3=12 5=on 7=off\nanswer dialog 2\n", &error);
    ASSERT_EQ(error.line, 0) << error.message;
    ASSERT_EQ(dialog.size(), 2u);
    // The order of the items counts in the comparison, and all values stay text: 12 is not turned
    // into a number, nor on and off into flags.
    const std::vector<std::pair<int, std::string>> items = {{3, "12"}, {5, "on"}, {7, "off"}};
    EXPECT_EQ(dialog[0].items, items);
    EXPECT_EQ(dialog[0].value, 1);
    EXPECT_TRUE(dialog[1].items.empty());

    // A script file of the program's script language: the rest of the line as its path.
    const auto scripts = ParseScript("script /tmp/My Scripts/make.lcs \n", &error);
    ASSERT_EQ(error.line, 0) << error.message;
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0].op, Op::Script);
    EXPECT_EQ(scripts[0].path, "/tmp/My Scripts/make.lcs");
}

TEST(LcDriveScriptTest, ReadsDragsWithTheirKeyAndHolds)
{
    ParseError error;
    const auto lines = ParseScript("drag 10 20 -30 40\ndrag 1 2 3 4 shift\ndrag 1 2 3 4 ctrl\n"
                                   "drag 1 2 3 4 alt\nhold 500\n",
                                   &error);
    ASSERT_EQ(error.line, 0) << error.message;
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].op, Op::Drag);
    EXPECT_EQ(lines[0].x, 10);
    EXPECT_EQ(lines[0].y, 20);
    EXPECT_EQ(lines[0].x2, -30);
    EXPECT_EQ(lines[0].y2, 40);
    EXPECT_EQ(lines[0].modifiers, 0u);
    EXPECT_EQ(lines[1].modifiers, lc::win::kModShift);
    EXPECT_EQ(lines[2].modifiers, lc::win::kModControl);
    EXPECT_EQ(lines[3].modifiers, lc::win::kModAlt);
    EXPECT_EQ(lines[4].op, Op::Hold);
    EXPECT_EQ(lines[4].value, 500);
}

TEST(LcDriveScriptTest, RefusesABadLineByItsNumber)
{
    struct Case {
        const char* script;
        int line;
    };
    // The number beside each script is that of its bad line, with blank lines counted: "\n\nwait
    // -1\n" fails at 3.
    const Case cases[] = {
        {"wait 10\nfly away\n", 2},
        {"command\n", 1},
        {"command 70000\n", 1},
        {"command 12abc\n", 1},
        {"\n\nwait -1\n", 3},
        {"key hyper+a\n", 1},
        {"key f13\n", 1},
        {"click 1\n", 1},
        {"click 1 2 sideways\n", 1},
        {"drag 1 2 3\n", 1},
        {"drag 1 2 3 4 meta\n", 1},
        {"drag 1 2 3 99999\n", 1},
        {"hold\n", 1},
        {"hold -5\n", 1},
        {"answer sometimes 1\n", 1},
        {"answer dialog 1 3\n", 1},
        {"answer dialog 1 =5\n", 1},
        {"answer dialog 1 70000=5\n", 1},
        {"answer message 1 3=5\n", 1},
        {"screenshot \"unclosed.png\n", 1},
        {"quit now\n", 1},
        {"wait 1\nscript\n", 2},
    };
    for (const Case& c : cases) {
        ParseError error;
        // One bad line empties the whole result, good lines before it included: "wait 10\nfly
        // away\n" gives no entries, not one.
        EXPECT_TRUE(ParseScript(c.script, &error).empty()) << c.script;
        EXPECT_EQ(error.line, c.line) << c.script;
        EXPECT_FALSE(error.message.empty()) << c.script;
    }
    // A NUL inside a line.
    ParseError error;
    // The length is given because a view made from the literal alone would end at the NUL. It
    // covers 7 characters of the first line and 8 of the second, NUL and newline included.
    EXPECT_TRUE(ParseScript(std::string_view("wait 1\nwait\0 2\n", 15), &error).empty());
    EXPECT_EQ(error.line, 2);
}

}  // namespace
