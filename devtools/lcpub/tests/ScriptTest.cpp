/*
 * Feeds script text to ParseScript and compares the command records it fills in, or the line
 * number and message of the error, with expected values. Single commands go through tables with
 * one row per script line, while longer scripts check several commands at once and how lines are
 * counted. Accepting tests assert success and then the number of commands before they index into
 * the vector, so a failed parse stops the test instead of reading past the end. The tests share no
 * state and may run in any order. Paths are compared only as strings.
 */
#include "devtools/lcpub/Script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Builds the expected value for a relative path: the working directory is put in front and "." and
// ".." are folded by text alone, so neither the file nor its folders need exist. The result
// follows the directory the tests run in, which is why it can't be a literal.
std::string Absolute(const std::string& path)
{
    return std::filesystem::absolute(path).lexically_normal().string();
}

TEST(LcPubScriptTest, ReadsEachCommandWithItsAnswers)
{
    // Rows are filled by position, so the fields must keep this order. The two flags sit side by
    // side, and swapping them in a row would still compile.
    struct Case {
        const char* line;
        ScriptVerb verb;
        std::int16_t pages;
        std::string path;
        bool asCopy;
        bool asTemplate;
        ScriptAnswer answer;
    };
    // Fields a command doesn't use are expected at their defaults. A bare "new" gives 0 pages,
    // which can't be mistaken for a typed count because "new 0" is refused; 999 is the largest
    // count accepted. Quotes let a path hold a space and are not part of the stored path. The row
    // "rel/../b.G65" expects a path that is both absolute and normalised, so "rel" must be gone
    // from it.
    const Case cases[] = {
        {"new", ScriptVerb::New, 0, "", false, false, ScriptAnswer::None},
        {"new 3", ScriptVerb::New, 3, "", false, false, ScriptAnswer::None},
        {"new 999", ScriptVerb::New, 999, "", false, false, ScriptAnswer::None},
        {"open /tmp/a.G65", ScriptVerb::Open, 0, "/tmp/a.G65", false, false, ScriptAnswer::None},
        {"open /tmp/a.T65 copy", ScriptVerb::Open, 0, "/tmp/a.T65", true, false,
         ScriptAnswer::None},
        {"open \"/tmp/with space/a.G65\"", ScriptVerb::Open, 0, "/tmp/with space/a.G65", false,
         false, ScriptAnswer::None},
        {"open rel/../b.G65", ScriptVerb::Open, 0, Absolute("b.G65"), false, false,
         ScriptAnswer::None},
        {"save", ScriptVerb::Save, 0, "", false, false, ScriptAnswer::None},
        {"save /tmp/a.G65", ScriptVerb::Save, 0, "/tmp/a.G65", false, false, ScriptAnswer::None},
        {"save /tmp/a.T65 template", ScriptVerb::Save, 0, "/tmp/a.T65", false, true,
         ScriptAnswer::None},
        {"saveas /tmp/a.T65 template", ScriptVerb::SaveAs, 0, "/tmp/a.T65", false, true,
         ScriptAnswer::None},
        {"revert", ScriptVerb::Revert, 0, "", false, false, ScriptAnswer::None},
        {"revert no", ScriptVerb::Revert, 0, "", false, false, ScriptAnswer::No},
        {"close yes", ScriptVerb::Close, 0, "", false, false, ScriptAnswer::Yes},
        {"close cancel", ScriptVerb::Close, 0, "", false, false, ScriptAnswer::Cancel},
        {"  box  ", ScriptVerb::Box, 0, "", false, false, ScriptAnswer::None},
        {"place /tmp/story.txt", ScriptVerb::Place, 0, "/tmp/story.txt", false, false,
         ScriptAnswer::None},
        {"export /tmp/story.tag", ScriptVerb::Export, 0, "/tmp/story.tag", false, false,
         ScriptAnswer::None},
        {"list", ScriptVerb::List, 0, "", false, false, ScriptAnswer::None},
    };
    // The trace adds the script line to any failure in the loop. The ASSERT checks leave the whole
    // test, so rows after a failed parse are not tried, whereas a failed EXPECT lets the rest of
    // the row and table go on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<ScriptCommand> commands;
        ScriptError error;
        ASSERT_TRUE(ParseScript(c.line, &commands, &error)) << error.message;
        ASSERT_EQ(commands.size(), 1u);
        const ScriptCommand& command = commands[0];
        EXPECT_EQ(command.verb, c.verb);
        EXPECT_EQ(command.pages, c.pages);
        EXPECT_EQ(command.path, c.path);
        EXPECT_EQ(command.asCopy, c.asCopy);
        EXPECT_EQ(command.asTemplate, c.asTemplate);
        EXPECT_EQ(command.answer, c.answer);
        // Line numbers start at 1, not 0.
        EXPECT_EQ(command.line, 1);
    }
}

// The older forms of saveas carry their request bits.
TEST(LcPubScriptTest, ReadsTheOlderFormsOfSaveAs)
{
    // Each form word sets a different single bit, and a saveas without one gives 0. The words lc6
    // and lc6plain must stay apart although one begins with the other.
    const std::pair<const char*, std::uint16_t> cases[] = {
        {"saveas /tmp/a.LC6 lc6", 0x0010},
        {"saveas /tmp/a.LC6 lc6plain", 0x0020},
        {"saveas /tmp/a.G65 plain", 0x0040},
        {"saveas /tmp/a.G65", 0},
    };
    for (const auto& [line, bits] : cases) {
        SCOPED_TRACE(line);
        std::vector<ScriptCommand> commands;
        ScriptError error;
        ASSERT_TRUE(ParseScript(line, &commands, &error)) << error.message;
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].olderForm, bits);
        // Template is kept in its own flag, so an older form must not set it.
        EXPECT_FALSE(commands[0].asTemplate);
    }
}

TEST(LcPubScriptTest, ReadsShapesWithTheirOptionsAndRenders)
{
    std::vector<ScriptCommand> commands;
    ScriptError error;
    // The adjacent literals join into one script of three lines, with the newline written inside
    // each literal.
    ASSERT_TRUE(ParseScript("shape polygon 10 20.5 100 80 sides=7 inset=40 weight=1.5 mask\n"
                            "render /tmp/page.png 400\nrender /tmp/page.png\n",
                            &commands, &error))
        << error.message;
    ASSERT_EQ(commands.size(), 3u);
    const ScriptCommand& shape = commands[0];
    EXPECT_EQ(shape.verb, ScriptVerb::Shape);
    EXPECT_EQ(shape.shapeKind, "polygon");
    // Bounds keep the order X Y W H, so index 1 is Y and index 3 is H. They hold fractions, as
    // 20.5 shows.
    EXPECT_EQ(shape.shapeBounds[1], 20.5);
    EXPECT_EQ(shape.shapeBounds[3], 80);
    // Vector equality also compares order, so options must come out as they were typed. A bare
    // word such as mask is stored with the value 1.
    const std::vector<std::pair<std::string, double>> options{
        {"sides", 7}, {"inset", 40}, {"weight", 1.5}, {"mask", 1}};
    EXPECT_EQ(shape.shapeOptions, options);
    EXPECT_EQ(commands[1].verb, ScriptVerb::Render);
    EXPECT_EQ(commands[1].path, "/tmp/page.png");
    EXPECT_EQ(commands[1].percent, 400);
    // A render without a percentage gets 100.
    EXPECT_EQ(commands[2].percent, 100);
}

TEST(LcPubScriptTest, ReadsWrappingShapesAndResizes)
{
    std::vector<ScriptCommand> commands;
    ScriptError error;
    ASSERT_TRUE(ParseScript("shape box 100 100 50 50 wrap=4\nresize 2 bottomright 30 -12.5\n"
                            "resize 1 centre 0 0\n",
                            &commands, &error))
        << error.message;
    ASSERT_EQ(commands.size(), 3u);
    const std::vector<std::pair<std::string, double>> options{{"wrap", 4}};
    EXPECT_EQ(commands[0].shapeOptions, options);
    EXPECT_EQ(commands[1].verb, ScriptVerb::Resize);
    EXPECT_EQ(commands[1].object, 2);
    // The handle's name is turned into a number while parsing: bottomright becomes 36 here and
    // centre 38 below.
    EXPECT_EQ(commands[1].handle, 36);
    EXPECT_EQ(commands[1].move[0], 30);
    EXPECT_EQ(commands[1].move[1], -12.5);
    EXPECT_EQ(commands[2].handle, 38);
}

TEST(LcPubScriptTest, ReadsHyperlinks)
{
    std::vector<ScriptCommand> commands;
    ScriptError error;
    // The first operand of link is either an object number or a URL. An empty url marks the object
    // form; linkObject holds the second operand in both.
    ASSERT_TRUE(ParseScript("link 3 1\nlinks\nlink http://example.org/a 2\n", &commands, &error))
        << error.message;
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].verb, ScriptVerb::Link);
    EXPECT_EQ(commands[0].object, 3);
    EXPECT_EQ(commands[0].linkObject, 1);
    EXPECT_TRUE(commands[0].url.empty());
    EXPECT_EQ(commands[1].verb, ScriptVerb::Links);
    EXPECT_EQ(commands[2].verb, ScriptVerb::Link);
    EXPECT_EQ(commands[2].url, "http://example.org/a");
    EXPECT_EQ(commands[2].linkObject, 2);
}

TEST(LcPubScriptTest, ReadsColoursAndShapesInNamedColours)
{
    std::vector<ScriptCommand> commands;
    ScriptError error;
    // Without quotes a name ends at the first space, so in "colour Warm spot 0 85 85 0" the name
    // is Warm and spot is the model. The name "Old rose" needs its quotes.
    ASSERT_TRUE(ParseScript("colour Teal cmyk 100 0 50.5 0\ncolour \"Old rose\" rgb 230 60 120\n"
                            "colour Moss lab 50 -30 40\nshape box 0 0 10 10 colour=Teal tint=50\n"
                            "colour Warm spot 0 85 85 0\nshape ellipse 0 0 10 10 frame\n",
                            &commands, &error))
        << error.message;
    ASSERT_EQ(commands.size(), 6u);
    EXPECT_EQ(commands[0].verb, ScriptVerb::Colour);
    EXPECT_EQ(commands[0].colourName, "Teal");
    EXPECT_EQ(commands[0].colourModel, "cmyk");
    EXPECT_EQ(commands[0].colourValues[2], 50.5);
    EXPECT_EQ(commands[1].colourName, "Old rose");
    EXPECT_EQ(commands[1].colourValues[0], 230);
    EXPECT_EQ(commands[2].colourModel, "lab");
    EXPECT_EQ(commands[2].colourValues[1], -30);
    EXPECT_EQ(commands[3].shapeColourName, "Teal");
    // Option values are numbers, so the name in colour=Teal goes to shapeColourName and must not
    // appear in this list, which keeps only tint.
    const std::vector<std::pair<std::string, double>> options{{"tint", 50}};
    EXPECT_EQ(commands[3].shapeOptions, options);
    EXPECT_EQ(commands[4].colourModel, "spot");
    EXPECT_EQ(commands[4].colourValues[1], 85);
    const std::vector<std::pair<std::string, double>> framed{{"frame", 1}};
    EXPECT_EQ(commands[5].shapeOptions, framed);
}

TEST(LcPubScriptTest, SkipsCommentsAndBlankLinesAndCountsLines)
{
    std::vector<ScriptCommand> commands;
    ScriptError error;
    ASSERT_TRUE(ParseScript("# a life cycle\n\nnew 2\r\n   \n  # saved\nsave /tmp/x.G65\nclose",
                            &commands, &error));
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].line, 3);
    EXPECT_EQ(commands[0].text, "new 2");
    EXPECT_EQ(commands[1].line, 6);
    EXPECT_EQ(commands[2].line, 7);
    EXPECT_EQ(commands[2].verb, ScriptVerb::Close);
    // An empty script is valid. The vector still holds three commands from the parse above, so
    // this also proves that ParseScript clears its output.
    ASSERT_TRUE(ParseScript("", &commands, &error));
    EXPECT_TRUE(commands.empty());
}

// A script with one wrong line is refused whole, naming the line: nothing of it runs.
TEST(LcPubScriptTest, RefusesWrongLinesWhole)
{
    // One slash and 259 letters make 260 bytes, one more than the longest path allowed.
    const std::string tooLong = "/" + std::string(259, 'p');
    // The line is a std::string because some rows are joined at run time. The other field is only
    // a fragment of the message, so wording around it can change freely.
    struct Case {
        std::string line;
        const char* says;
    };
    // Many rows sit just outside a limit: 0 and 1000 pages, 0 and 21 columns, a name of 32
    // characters where 31 fit, and -129 where -128 is the lowest value.
    const Case cases[] = {
        {"bogus", "unknown command bogus"},
        {"new 0", "from 1 to 999"},
        {"new 1000", "from 1 to 999"},
        {"new 3x", "from 1 to 999"},
        {"new 1 2", "new [PAGES]"},
        {"open", "open PATH [copy]"},
        {"open /tmp/a.G65 twice", "open PATH [copy]"},
        {"saveas", "saveas PATH [template|lc6|lc6plain|plain]"},
        {"saveas /tmp/a.LC6 lc7", "saveas PATH [template|lc6|lc6plain|plain]"},
        {"save /tmp/a.LC6 lc6", "save [PATH [template]]"},
        {"place", "place PATH"},
        {"place /tmp/a.txt /tmp/b.txt", "place PATH"},
        {"place /tmp/a.txt columns=0", "place PATH [columns=1-20]"},
        {"place /tmp/a.txt columns=21", "place PATH [columns=1-20]"},
        {"place /tmp/a.txt columns=two", "place PATH [columns=1-20]"},
        {"export", "export PATH"},
        {"export /tmp/a.txt /tmp/b.txt", "export PATH"},
        {"changeall cat", "changeall FIND CHANGE"},
        {"changeall cat dog bird", "changeall FIND CHANGE"},
        {"save /tmp/a.G65 publication", "save [PATH [template]]"},
        {"revert cancel", "revert [yes|no]"},
        {"close maybe", "close [yes|no|cancel]"},
        {"list all", "list"},
        {"open \"/tmp/a.G65", "a quote is not closed"},
        {"open " + tooLong, "longer than 259 bytes"},
        {"shape box 1 2 3", "shape KIND X Y W H"},
        {"shape star 0 0 10 10", "box, rbox, ellipse, polygon or line"},
        {"shape box 0 0 10 wide", "a bound must be"},
        {"shape box 0 0 10 5000", "a bound must be"},
        {"shape ellipse 0 0 10 10 colour", "NAME=VALUE"},
        {"shape ellipse 0 0 10 10 shade=3", "NAME=VALUE"},
        {"shape ellipse 0 0 10 10 tint=-4", "NAME=VALUE"},
        {"shape box 0 0 10 10 wrap=3", "1, 2, 4 or 8"},
        {"resize 1 right 10", "resize N HANDLE DX DY"},
        {"resize 0 right 10 0", "from 1"},
        {"resize 1 middle 10 0", "the handle must be"},
        {"resize 1 right 10 4000", "from -3200 to 3200"},
        {"colour Teal", "colour NAME cmyk"},
        {"colour Teal hsb 1 2 3", "colour NAME cmyk"},
        {"colour Teal cmyk 1 2 3", "colour NAME cmyk"},
        {"colour Teal rgb 1 2 3 4", "colour NAME cmyk"},
        {"colour Teal cmyk 101 0 0 0", "from 0 to 100"},
        {"colour Teal rgb 0 256 0", "from 0 to 255"},
        {"colour Teal lab 50 -129 0", "from -128 to 127"},
        {"colour Teal lab 50 0 x", "from -128 to 127"},
        {"colour " + std::string(32, 'n') + " rgb 0 0 0", "1 to 31 characters"},
        {"link 1", "link N M"},
        {"link 1 1", "two different object numbers"},
        {"link 0 2", "two different object numbers"},
        {"link 1 x", "two different object numbers"},
        {"link http://example.org/ 0", "link URL M"},
        {"links 3", "expected links"},
        {"print", "print PATH"},
        {"print /tmp/a.ps /tmp/b.ps", "print PATH"},
        {"print /tmp/a.ps copies=0", "bad print option copies=0"},
        {"print /tmp/a.ps thumbnails=2.5", "bad print option"},
        {"print /tmp/a.ps mode=3", "bad print option"},
        {"print /tmp/a.ps separations=host", "bad print option"},
        {"print /tmp/a.ps odd even", "odd or even"},
        {"print /tmp/a.ps pages=", "bad print option"},
        {"render", "render PATH [PERCENT]"},
        {"render /tmp/a.png 10", "from 25 to 800"},
        {"render /tmp/a.png 99.5", "from 25 to 800"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<ScriptCommand> commands;
        ScriptError error;
        EXPECT_FALSE(ParseScript("new 3\n# then\n" + c.line + "\nclose\n", &commands, &error));
        EXPECT_TRUE(commands.empty());
        EXPECT_EQ(error.line, 3);
        EXPECT_NE(error.message.find(c.says), std::string::npos) << error.message;
    }
}

}  // namespace

namespace {

TEST(LcPubScriptTest, PlaceTakesTheColumnsOfThePage)
{
    std::vector<ScriptCommand> commands;
    ScriptError error;
    ASSERT_TRUE(ParseScript("place /tmp/story.txt columns=3\nplace /tmp/story.txt", &commands, &error))
        << error.message;
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].placeColumns, 3);
    EXPECT_EQ(commands[0].path, "/tmp/story.txt");
    // Zero stands for no columns option. A script can't ask for it directly, since columns=0 is
    // refused.
    EXPECT_EQ(commands[1].placeColumns, 0) << "autoflow";
}

}  // namespace
