// The lcpub program run as a process on scripts of the File menu's commands: the events and
// alerts it tells, the files it leaves, and its exit status.
#include "convert/fixture/Old4xFixture.h"
#include "devtools/lcstore/tests/RunCommand.h"

#include "store/AppDefaults.h"
#include "store/NewOpen.h"

#include "platform/base/ByteOrder.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/colorengine/ColorEngine.h"
#include "platform/colorengine/tests/Transicc.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

using Bytes = std::vector<char>;

Bytes FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string Quoted(const fs::path& path)
{
    return "'" + path.string() + "'";
}

// The numbers of the events lcpub told, in order.
std::vector<int> Events(const std::string& output)
{
    std::vector<int> events;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("  event "))
            events.push_back(std::stoi(line.substr(8)));
    return events;
}

std::set<std::string> Entries(const fs::path& folder)
{
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

bool HaveOlefile()
{
    static const bool have = RunCommand("/usr/bin/python3 -c 'import olefile'").status == 0;
    return have;
}

class LcPubLifeCycleTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = fs::temp_directory_path() /
                   ("lcpub-" + std::to_string(getpid()) + "-" +
                    testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder / "scripts");
        m_config = m_folder / "config";
    }

    void TearDown() override { fs::remove_all(m_folder); }

    fs::path Path(const std::string& name) const { return m_folder / name; }

    // lcpub with its events told and the defaults in the test's folder, on `script`.
    RunResult Lcpub(const std::string& script, const fs::path& config = {})
    {
        // Beside the files, not among them.
        const fs::path file = Path("scripts") / std::to_string(++m_scripts);
        WriteFile(file, script);
        return RunCommand(lc::testpaths::Program("lcpub") + " --events --defaults " +
                          Quoted(config.empty() ? m_config : config) + " run " + Quoted(file));
    }

    // A saved file as two readers see it: lcstore's check, and the compound-file reader
    // olefile (nobody here wrote it) when it is installed, finding the one store stream.
    static void ExpectSound(const fs::path& file)
    {
        SCOPED_TRACE(file.string());
        const RunResult check =
            RunCommand(lc::testpaths::Program("lcstore") + " check " + Quoted(file));
        EXPECT_EQ(check.status, 0) << check.output;
        EXPECT_THAT(check.output, HasSubstr("no problems found"));
        if (!HaveOlefile())
            return;
        const std::size_t at = check.output.find("store stream: ");
        ASSERT_NE(at, std::string::npos) << check.output;
        const std::string bytes =
            check.output.substr(at + 14, check.output.find(' ', at + 14) - at - 14);
        const RunResult ole = RunCommand(
            "/usr/bin/python3 -c 'import olefile, sys\n"
            "f = olefile.OleFileIO(sys.argv[1])\n"
            "for s in f.listdir(): print(\"/\".join(s), f.get_size(\"/\".join(s)))' " +
            Quoted(file));
        ASSERT_EQ(ole.status, 0) << ole.output;
        EXPECT_EQ(ole.output, "Leafcraft " + bytes + "\n");
    }

    fs::path m_folder;
    fs::path m_config;
    int m_scripts = 0;
};

// New, save, close, open, save as a template, a change, revert and close, in one run: each
// command's events in the order the File menu sends them, and each saved file sound.
TEST_F(LcPubLifeCycleTest, ScriptedLifeCycleSendsItsEventsInOrderAndWritesSoundFiles)
{
    auto script = [](const fs::path& folder, std::size_t lines) {
        const std::string all[] = {
            "new 3",
            "save " + (folder / "pub.G65").string(),
            "close",
            "open " + (folder / "pub.G65").string(),
            "saveas " + (folder / "pub.T65").string() + " template",
            "box",
            "revert yes",
            "close",
        };
        std::string text;
        for (std::size_t i = 0; i < lines; ++i)
            text += all[i] + "\n";
        return text;
    };
    // Right after each save, in a run that ends there.
    struct AfterSave {
        std::size_t lines;
        const char* file;
    };
    for (const AfterSave& after : {AfterSave{2, "pub.G65"}, AfterSave{5, "pub.T65"}}) {
        const fs::path folder = Path("after-" + std::to_string(after.lines));
        fs::create_directories(folder);
        const RunResult run = Lcpub(script(folder, after.lines));
        ASSERT_EQ(run.status, 0) << run.output;
        ExpectSound(folder / after.file);
    }

    const fs::path folder = Path("whole");
    fs::create_directories(folder);
    const RunResult run = Lcpub(script(folder, 8));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(Events(run.output), ElementsAre(4,          // new
                                                9, 10,      // save, a name asked
                                                7, 8,       // close
                                                5, 6,       // open
                                                9, 10,      // save as a template
                                                87,         // the box, a new object
                                                11, 12,     // revert
                                                7, 8));     // close
    const std::string pub = (folder / "pub.G65").string();
    const std::string tpl = (folder / "pub.T65").string();
    EXPECT_THAT(run.output, HasSubstr("new: untitled, 3 pages, 0 objects on page 1; "
                                      "1 publication open"));
    EXPECT_THAT(run.output, HasSubstr("save-as dialog: " + pub + "\n"));
    EXPECT_THAT(run.output, HasSubstr("save-as dialog: " + tpl + " (template)\n"));
    EXPECT_THAT(run.output, HasSubstr("box: " + tpl + ", 3 pages, 1 object on page 1, changed"));
    // The revert brought back the saved template, without the box.
    EXPECT_THAT(run.output, HasSubstr("question: revert to the last save? yes\n"));
    EXPECT_THAT(run.output, HasSubstr("revert: " + tpl + ", 3 pages, 0 objects on page 1; "));
    EXPECT_THAT(run.output, Not(HasSubstr("closed without saving")));
    EXPECT_THAT(run.output, Not(HasSubstr("alert")));
    ExpectSound(pub);
    ExpectSound(tpl);
}

// With the limit's count of publications open the next New or Open is refused before anything
// is touched; with one fewer it goes ahead.
TEST_F(LcPubLifeCycleTest, OpenPublicationLimitRefusesTheNextNewOrOpen)
{
    const fs::path pub = Path("pub.G65");
    ASSERT_EQ(Lcpub("new 1\nsave " + pub.string() + "\nclose\n").status, 0);
    const Bytes saved = FileBytes(pub);
    const fs::file_time_type written = fs::last_write_time(pub);
    const std::set<std::string> entries = Entries(m_folder);

    struct Case {
        int open;
        std::string command;
        bool refused;
    };
    const Case cases[] = {
        {kMaxOpenPubs, "new 1", true},
        {kMaxOpenPubs, "open " + pub.string(), true},
        {kMaxOpenPubs - 1, "new 1", false},
        {kMaxOpenPubs - 1, "open " + pub.string(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.open) + " open, then " + c.command);
        std::string script;
        for (int i = 0; i < c.open; ++i)
            script += "new 1\n";
        script += c.command + "\nlist\n";
        const RunResult run = Lcpub(script);
        if (c.refused) {
            EXPECT_EQ(run.status, 1) << run.output;
            EXPECT_THAT(run.output, HasSubstr("alert 8026: 75 publications are open, the most "
                                              "the program takes (code 6616)"));
            EXPECT_THAT(run.output,
                        HasSubstr("lcpub: line " + std::to_string(c.open + 1) + ": " +
                                  c.command + ": failed: 75 publications are open, the most "
                                              "the program takes (code 6616) (alert 8026)\n"));
            EXPECT_THAT(run.output, HasSubstr("75 publications closed without saving"));
        } else {
            EXPECT_EQ(run.status, 0) << run.output;
            EXPECT_THAT(run.output, HasSubstr("\n  75 publications open\n"));
        }
        EXPECT_EQ(FileBytes(pub), saved);
        EXPECT_EQ(fs::last_write_time(pub), written);
        EXPECT_EQ(Entries(m_folder), entries);
    }
}

// A template opens as an untitled copy: Save asks for a name, and saving the copy under a new
// one leaves the template as it was.
TEST_F(LcPubLifeCycleTest, TemplateOpensAsAnUntitledCopy)
{
    const fs::path tpl = Path("letter.T65");
    const fs::path copy = Path("letter.G65");
    ASSERT_EQ(Lcpub("new 2\nsaveas " + tpl.string() + " template\nclose\n").status, 0);
    const Bytes saved = FileBytes(tpl);

    RunResult run = Lcpub("open " + tpl.string() + "\nlist\nsave\n");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_THAT(run.output,
                HasSubstr("  1 * untitled (a copy of " + tpl.string() + "), 2 pages"));
    EXPECT_THAT(run.output, HasSubstr("lcpub: line 3: save: the script gives no answer to the "
                                      "save-as dialog"));
    EXPECT_EQ(FileBytes(tpl), saved);

    run = Lcpub("open " + tpl.string() + "\nbox\nsave " + copy.string() + "\nlist\nclose\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(Events(run.output), ElementsAre(5, 6, 87, 9, 10, 7, 8));
    EXPECT_THAT(run.output, HasSubstr("save-as dialog: " + copy.string() + "\n"));
    EXPECT_THAT(run.output,
                HasSubstr("  1 * " + copy.string() + ", 2 pages, 1 object on page 1\n"));
    EXPECT_EQ(FileBytes(tpl), saved);
    ExpectSound(copy);
}

// Opening a file that is open already makes its window active: no second entry, and each
// publication keeps its own state.
TEST_F(LcPubLifeCycleTest, OpeningAnOpenFileActivatesItsWindow)
{
    const fs::path pub = Path("pub.G65");
    ASSERT_EQ(Lcpub("new 3\nsave " + pub.string() + "\nclose\n").status, 0);

    const RunResult run =
        Lcpub("open " + pub.string() + "\nnew 1\nopen " + pub.string() + "\nbox\nlist\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(Events(run.output), ElementsAre(5, 6, 4, 5, 6, 87));
    EXPECT_THAT(run.output, HasSubstr("open: already open, its window made active: " +
                                      pub.string() + ", 3 pages"));
    EXPECT_THAT(run.output, HasSubstr("  1 * " + pub.string() +
                                      ", 3 pages, 1 object on page 1, changed\n"
                                      "  2   untitled, 1 page, 0 objects on page 1\n"
                                      "  2 publications open\n"));
}

// The defaults file is written at the end with a valid header; a damaged one gives the built-in
// defaults, is said to be damaged and is kept aside, and a sound one takes its place.
TEST_F(LcPubLifeCycleTest, DefaultsFileIsWrittenAndADamagedOneKeptAside)
{
    const fs::path file = m_config / "defaults";
    auto expectValid = [](const fs::path& path) {
        const Bytes bytes = FileBytes(path);
        ASSERT_GE(bytes.size(), kDefaultsHeaderSize);
        const auto* header = reinterpret_cast<const std::uint8_t*>(bytes.data());
        EXPECT_EQ(CheckDefaultsHeader(header), lc::kNoErr);
        EXPECT_EQ(lc::LoadLE32(header + kDefaultsFileLengthAt), bytes.size());
    };
    RunResult run = Lcpub("list\n");
    ASSERT_EQ(run.status, 0) << run.output;
    expectValid(file);
    const Bytes sound = FileBytes(file);
    ASSERT_GT(sound.size(), 300u);

    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string flipped(sound.begin(), sound.end());
    flipped[kDefaultsHeaderSize + 200] = static_cast<char>(flipped[kDefaultsHeaderSize + 200] ^ 1);
    const Case cases[] = {
        {"not a defaults file", "not a defaults file"},
        {"truncated", std::string(sound.begin(), sound.begin() + 100)},
        {"cut after the header", std::string(sound.begin(), sound.begin() + 300)},
        {"a list byte changed", flipped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(fs::path(file.string() + kDamagedDefaultsSuffix));
        WriteFile(file, c.bytes);
        run = Lcpub("new 1\nclose\n");
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_THAT(run.output, HasSubstr("lcpub: the defaults file " + file.string() +
                                          " is damaged or cannot be read"));
        EXPECT_THAT(run.output, HasSubstr("the built-in defaults are used; the file is kept as " +
                                          file.string() + kDamagedDefaultsSuffix + "\n"));
        const Bytes kept = FileBytes(file.string() + kDamagedDefaultsSuffix);
        EXPECT_EQ(std::string(kept.begin(), kept.end()), c.bytes);
        expectValid(file);
    }

    // Defaults that cannot be written fail the run, and say so.
    WriteFile(Path("plain"), "a file, not a folder");
    run = Lcpub("list\n", Path("plain") / "config");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_THAT(run.output, HasSubstr("alert 8021"));
    EXPECT_THAT(run.output, HasSubstr("lcpub: the defaults file " +
                                      (Path("plain") / "config" / "defaults").string() +
                                      " could not be written"));
}

// A wrong command line or script is refused before anything runs: no file is written, not even
// the defaults.
TEST_F(LcPubLifeCycleTest, WrongCommandLineOrScriptExitsTwoAndTouchesNothing)
{
    const fs::path script = Path("script");
    const fs::path pub = Path("pub.G65");
    WriteFile(script, "new 3\nsave " + pub.string() + "\nbogus\n");
    const std::string lcpub = lc::testpaths::Program("lcpub");
    const std::string defaults = " --defaults " + Quoted(m_config);
    const std::string cases[] = {
        "",
        " run",
        defaults + " run",
        defaults + " frobnicate " + Quoted(script),
        defaults + " --bogus run " + Quoted(script),
        defaults + " run " + Quoted(script) + " extra",
        " run " + Quoted(script) + " --defaults",
        defaults + " run " + Quoted(Path("no-such-script")),
        defaults + " run " + Quoted(script),
    };
    for (const std::string& args : cases) {
        SCOPED_TRACE(args);
        const RunResult run = RunCommand(lcpub + args);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_FALSE(fs::exists(pub));
        EXPECT_FALSE(fs::exists(m_config));
    }
    const RunResult run = RunCommand(lcpub + defaults + " run " + Quoted(script));
    EXPECT_THAT(run.output, HasSubstr(script.string() + ":3: unknown command bogus"));
    EXPECT_EQ(RunCommand(lcpub + " --help").status, 0);
}

}  // namespace

// A text file placed into a new publication is composed with autoflow: column after column, page
// after page, pages added at the end while text is left; the saved file opens again with it. A
// publication of one page re-enters its lone first page each time a page goes in behind it,
// and the block placed there has to stay on it through those entries.
TEST_F(LcPubLifeCycleTest, PlacedTextFlowsOverPagesAddedAtTheEnd)
{
    const fs::path text = Path("story.txt");
    {
        std::ofstream out(text, std::ios::binary);
        for (int p = 0; p < 60; ++p) {
            for (int w = 0; w < 120; ++w)
                out << (w ? " " : "") << "word" << (p * 7 + w) % 13;
            out << ".\n";
        }
    }
    for (const int startPages : {1, 2}) {
        SCOPED_TRACE(startPages);
        const fs::path pub = Path("placed" + std::to_string(startPages) + ".G65");
        const RunResult run =
            Lcpub("new " + std::to_string(startPages) + "\nplace " + text.string() +
                  "\nsaveas " + pub.string() + "\nclose\nopen " + pub.string() + "\nlist\n");
        ASSERT_EQ(run.status, 0) << run.output;
        const std::size_t at = run.output.find("  place: ");
        ASSERT_NE(at, std::string::npos) << run.output;
        const std::string said = run.output.substr(at, run.output.find('\n', at) - at);
        EXPECT_THAT(said, Not(HasSubstr("left over"))) << said;
        // More pages than it began with.
        const std::size_t current = run.output.find("  place: untitled, ");
        ASSERT_NE(current, std::string::npos) << run.output;
        int pages = 0;
        ASSERT_EQ(std::sscanf(run.output.c_str() + current + 19, "%d pages", &pages), 1)
            << run.output;
        EXPECT_GT(pages, startPages) << run.output;
        ExpectSound(pub);
    }
}

// Save as in each older form writes a file that opens again with the publication's pages and
// objects; the publication keeps its name and its changed state.
TEST_F(LcPubLifeCycleTest, SaveAsTheOlderFormsWritesFilesThatOpenAgain)
{
    for (const char* form : {"lc6", "lc6plain", "plain"}) {
        SCOPED_TRACE(form);
        const fs::path older = Path(std::string("older_") + form + ".LC6");
        const RunResult run = Lcpub("new 3\nbox\nsaveas " + older.string() + " " + form +
                                    "\nclose no\nopen " + older.string() + "\nlist\n");
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_THAT(run.output,
                    HasSubstr("saveas: untitled, 3 pages, 1 object on page 1, changed"));
        EXPECT_THAT(run.output, HasSubstr("a copy of " + older.string() +
                                          "), 3 pages, 1 object on page 1"));
    }
}

namespace {

// Every "text wrap areas: ..." lcpub told, in order.
std::vector<std::string> WrapAreasTold(const std::string& output)
{
    std::vector<std::string> told;
    const std::string key = "text wrap areas: ";
    for (std::size_t at = output.find(key); at != std::string::npos; at = output.find(key, at)) {
        at += key.size();
        told.push_back(output.substr(at, output.find('\n', at) - at));
    }
    return told;
}

}  // namespace

// A box drawn with a wrap over placed text gives the text block a wrap area; resizing the box
// by a handle gives it a new one, the same resize without movement keeps it, and a resize out
// of the page space is refused with the script stopped there.
TEST_F(LcPubLifeCycleTest, AResizedWrappingBoxRewrapsTheText)
{
    const fs::path text = Path("story.txt");
    {
        std::ofstream out(text, std::ios::binary);
        for (int p = 0; p < 5; ++p) {
            for (int w = 0; w < 60; ++w)
                out << (w ? " " : "") << "word" << (p * 7 + w) % 13;
            out << ".\n";
        }
    }
    const RunResult run = Lcpub("new 1\nplace " + text.string() +
                                "\nshape box 150 120 120 100 wrap=4\nresize 2 bottomright 60 40\n"
                                "resize 2 bottomright 0 0\nresize 2 right 3000 0\nlist\n");
    EXPECT_NE(run.status, 0);
    EXPECT_THAT(run.output, HasSubstr("resize 2 right 3000 0: refused: the object would leave "
                                      "the 16-bit page space"));
    EXPECT_THAT(run.output, Not(HasSubstr("> list")));
    const std::vector<std::string> areas = WrapAreasTold(run.output);
    ASSERT_EQ(areas.size(), 3u) << run.output;
    EXPECT_NE(areas[0], "none");
    EXPECT_NE(areas[1], areas[0]) << "the resize re-wraps";
    EXPECT_EQ(areas[2], areas[1]) << "no movement, no new area";
}

// A graphic places at once as a page object and the script goes on; a file that gives neither
// a story nor a graphic stops the script.
TEST_F(LcPubLifeCycleTest, PlacingAGraphicIsASuccessAndPlacingNothingIsNot)
{
    const fs::path eps = Path("box.eps");
    {
        std::ofstream out(eps, std::ios::binary);
        out << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 72 36\n%%EndComments\n"
               "0 0 72 36 rectfill\n%%EOF\n";
    }
    const RunResult placed = Lcpub("new 1\nplace " + eps.string() + "\nlist\n");
    EXPECT_EQ(placed.status, 0) << placed.output;
    EXPECT_THAT(placed.output, HasSubstr("place: a graphic from " + eps.string()));
    EXPECT_THAT(placed.output, HasSubstr("> list"));

    const fs::path empty = Path("empty.txt");
    { std::ofstream out(empty, std::ios::binary); }
    const RunResult nothing = Lcpub("new 1\nplace " + empty.string() + "\nlist\n");
    EXPECT_NE(nothing.status, 0) << nothing.output;
    EXPECT_THAT(nothing.output, Not(HasSubstr("> list")));
}

namespace {

// The pixels of each colour of a PNG, as ImageMagick (nobody here wrote it) counts them.
std::map<std::string, long> Histogram(const fs::path& png)
{
    std::map<std::string, long> counts;
    const RunResult run =
        RunCommand("/usr/bin/convert " + Quoted(png) + " -format %c histogram:info:-");
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        long count = 0;
        int r = 0, g = 0, b = 0;
        if (std::sscanf(line.c_str(), " %ld: (%d,%d,%d", &count, &r, &g, &b) == 4)
            counts[std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b)] += count;
    }
    return counts;
}

}  // namespace

// Colours given by RGB or L*a*b* are spot colours with plates of their own: a job of the spot
// plates prints one for each.
TEST_F(LcPubLifeCycleTest, RgbAndLabColoursPrintTheirOwnPlates)
{
    const fs::path job = Path("spots.ps");
    const RunResult run = Lcpub("new 1\n"
                                "colour Rose rgb 230 60 120\n"
                                "colour Moss lab 50 -30 40\n"
                                "shape box 50 50 100 100 fill=2 colour=Rose\n"
                                "shape box 200 50 100 100 fill=2 colour=Moss\n"
                                "print " + job.string() + " separations=spots\n"
                                "close no\n");
    ASSERT_EQ(run.status, 0) << run.output;
    std::ifstream in(job);
    std::string plates;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("%%PlateColor:", 0) == 0)
            plates += line + "\n";
    EXPECT_EQ(plates, "%%PlateColor: Rose\n%%PlateColor: Moss\n");
}

// Colours defined in each model, boxes filled with them and with a tint of one, saved, and
// drawn again from the reopened file in the screen colours the colour commands reported.
TEST_F(LcPubLifeCycleTest, NamedColoursAndTheirTintsSurviveSaveAndReopen)
{
    if (!fs::exists("/usr/bin/convert"))
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    const fs::path pub = Path("colours.G65");
    const fs::path png = Path("page.png");
    const RunResult run = Lcpub("new 1\n"
                                "colour Teal cmyk 100 0 50 0\n"
                                "colour Rose rgb 230 60 120\n"
                                "colour Moss lab 50 -30 40\n"
                                "shape box 50 50 200 200 fill=2 colour=Teal\n"
                                "shape box 300 50 200 200 fill=2 colour=Teal tint=50\n"
                                "shape box 50 300 200 200 fill=2 colour=Rose\n"
                                "shape box 300 300 200 200 fill=2 colour=Moss\n"
                                "save " + pub.string() + "\nclose\n"
                                "open " + pub.string() + "\n"
                                "colour Teal cmyk 100 0 50 0\n"
                                "render " + png.string() + "\n");
    ASSERT_EQ(run.status, 0) << run.output;
    ExpectSound(pub);
    // "colour: NAME is colour N, screen R G B" for each of the four colour lines.
    std::map<std::string, std::string> screen;
    std::map<std::string, std::vector<std::string>> index;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        char name[32] = {};
        int at = 0, r = 0, g = 0, b = 0;
        if (std::sscanf(line.c_str(), "  colour: %31s is colour %d, screen %d %d %d", name, &at,
                        &r, &g, &b) == 5) {
            screen[name] = std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b);
            index[name].push_back(std::to_string(at));
        }
    }
    ASSERT_EQ(screen.size(), 3u) << run.output;
    EXPECT_EQ(index["Teal"].size(), 2u);
    EXPECT_EQ(index["Teal"].front(), index["Teal"].back())
        << "the reopened publication has Teal where it was, and defining it again adds nothing";
    EXPECT_EQ(screen["Rose"], "230 60 120");
    // The colour library's own calculator (transicc) agrees within 1 on the converted ones.
    if (lc::cmstest::HaveTransicc()) {
        const struct {
            const char* name;
            std::string from;
            std::vector<double> values;
        } converted[] = {{"Teal", CEDefaultCmykProfilePath(), {100, 0, 50, 0}},
                         {"Moss", "*Lab", {50, -30, 40}}};
        for (const auto& c : converted) {
            const auto want = lc::cmstest::Transicc(c.from, "*sRGB", {c.values});
            ASSERT_EQ(want.size(), 1u) << c.name;
            int rgb[3] = {};
            ASSERT_EQ(std::sscanf(screen[c.name].c_str(), "%d %d %d", &rgb[0], &rgb[1], &rgb[2]), 3);
            for (int i = 0; i < 3; ++i)
                EXPECT_LE(std::abs(rgb[i] - want[0][i]), 1.0) << c.name << " channel " << i;
        }
    }

    // Each box is 200 points square: about 267 pixels on a side at 96 dots an inch.
    const std::map<std::string, long> counts = Histogram(png);
    constexpr long kBoxPixels = 60000;
    for (const auto& [name, rgb] : screen) {
        const auto it = counts.find(rgb);
        ASSERT_NE(it, counts.end()) << name << " " << rgb << " is not drawn";
        EXPECT_GT(it->second, kBoxPixels) << name;
    }
    // The tint: another colour as large, lighter than Teal in every channel.
    int tr = 0, tg = 0, tb = 0;
    ASSERT_EQ(std::sscanf(screen["Teal"].c_str(), "%d %d %d", &tr, &tg, &tb), 3);
    bool tint = false;
    for (const auto& [rgb, count] : counts) {
        int r = 0, g = 0, b = 0;
        if (count > kBoxPixels && std::sscanf(rgb.c_str(), "%d %d %d", &r, &g, &b) == 3 &&
            rgb != screen["Teal"] && r >= tr && g >= tg && b >= tb && r + g + b < 765)
            tint = true;
    }
    EXPECT_TRUE(tint) << "no box in a lighter Teal";
}

// print writes the publication's job through the File printer: a saved publication's path as
// its title, one page frame for each page; without a publication the command fails.
TEST_F(LcPubLifeCycleTest, PrintWritesTheJobOfThePublication)
{
    const fs::path pub = Path("a)b(c.G65");
    const fs::path job = Path("job.ps");
    RunResult run = Lcpub("new 2\nsave " + pub.string() + "\nprint " + job.string() + "\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("  print: 2 pages to " + job.string() + "\n"));
    const Bytes bytes = FileBytes(job);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_THAT(text, HasSubstr("%%Title: (" + Path("a\\)b\\(c.G65").string() + ")\n"));
    EXPECT_THAT(text, HasSubstr("%%Pages: 2\n"));
    EXPECT_THAT(text, HasSubstr("%%Page: 2 2\n"));
    run = Lcpub("print " + job.string() + "\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.output, HasSubstr("no publication is open"));
}

// print's options: odd pages 2-7 two-sided are the blank side of page 2 and pages 3, 5, 7, for
// each of two copies; a range past the last page is refused and reported, not half printed.
TEST_F(LcPubLifeCycleTest, PrintOptionsChooseThePagesAndCopies)
{
    const fs::path job = Path("odd.ps");
    RunResult run = Lcpub("new 8\nprint " + job.string() + " pages=2-7 odd twosided copies=2\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("  print: 8 pages to " + job.string() + "\n"));
    const Bytes bytes = FileBytes(job);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_THAT(text, HasSubstr("%%Pages: 8\n"));
    EXPECT_THAT(text, HasSubstr("%%Page: 0 1\n%%"));
    EXPECT_THAT(text, HasSubstr("%%Page: 3 2\n"));
    EXPECT_THAT(text, HasSubstr("%%Page: 7 8\n"));
    const fs::path bad = Path("bad.ps");
    run = Lcpub("new 8\nprint " + bad.string() + " pages=5-12\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.output, HasSubstr("5833"));
    EXPECT_FALSE(fs::exists(bad));
}

// A 4.x publication with a placed PostScript graphic, opened first thing in a run: its kept
// data converts through the filter manager, so the copy comes up without the conversion alert.
TEST_F(LcPubLifeCycleTest, AnOlderPublicationOpenedFirstKeepsItsGraphicsData)
{
    Old4xOptions options;
    options.eps = true;
    const fs::path file = Path("eps.lc4");
    ASSERT_EQ(WriteOld4xFile(options, file.c_str()), lc::kNoErr);
    const RunResult run = Lcpub("open " + file.string() + "\nclose\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("untitled (a copy of " + file.string() + ")"));
    EXPECT_THAT(run.output, Not(HasSubstr("alert 6685"))) << run.output;
}
