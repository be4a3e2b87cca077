// Script files run end to end: lc65k started headless in a process of its own with
// --script, and lcdrive's script line, in a folder of the test's; the publication the script
// saved read back by lcstore.
#include "plugins/tests/ScriptProgramSupport.h"

#include "foundation/ItemTransform.h"
#include "foundation/Matrix.h"

#include "plugins/recorder/Recorder.h"

#include "platform/base/tests/TestPaths.h"
#include "platform/inet/tests/LoopbackWebServer.h"
#include "text/TextSpecs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using pluginstest::Outcome;
using pluginstest::ScriptProgram;

TEST_F(ScriptProgram, FileCommandsMakeAPublicationThatOutsideReadersAccept)
{
    const Outcome run = Script("-- made by a test\n"
                           "new 3\n"
                           "saveas \"a.G65\"\n"
                           "close\n"
                           "open \"a.G65\"\n"
                           "save\n"
                           "recorder \"r.txt\" 1\n"
                           "recorder?\n"
                           "quit\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "r.txt,1,6.52\n");
    ASSERT_TRUE(fs::is_regular_file(m_root / "a.G65"));
    EXPECT_TRUE(fs::exists(m_root / "r.txt"));
    const Outcome check = Shell("'" + lc::testpaths::Program("lcstore") + "' check a.G65");
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    // Debian's interpreter, where python3-olefile is installed.
    ASSERT_EQ(std::system("/usr/bin/python3 -c 'import olefile' 2>/dev/null"), 0)
        << "python3-olefile is missing (scripts/setup installs it)";
    const Outcome ole = Shell("/usr/bin/python3 -c \"import olefile,sys; o=olefile.OleFileIO('a.G65'); "
                              "sys.exit(0 if o.exists('Leafcraft') else 1)\"");
    EXPECT_EQ(ole.exitCode, 0) << ole.err;
}

// The Addition built with the program, run by name from a script: its Nth run makes a
// publication of 2 + N pages (its count kept through the utility interface), which the
// script saves; an Addition of no loaded name is a bad first argument.
TEST_F(ScriptProgram, ScriptsRunTheSampleAdditionThroughItsInterfaces)
{
    const Outcome run = Script("invokeaddition \"LCSample\"\n"
                               "saveas \"one.G65\"\n"
                               "invokeaddition \"LCSample\" 0\n"
                               "saveas \"two.G65\"\n"
                               "invokeaddition \"LCSample\" 2\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "line 5: 7223, argument 2\n");
    for (const auto& [file, pages] : {std::pair{"one.G65", "3"}, std::pair{"two.G65", "4"}}) {
        const Outcome lists = Shell("'" + lc::testpaths::Program("lcstore") + "' lists " + file +
                                    " | awk 'NR > 2 && $2 == 5 { print $4 }'");
        EXPECT_EQ(lists.out, std::string(pages) + "\n") << file << lists.err;
    }
    EXPECT_EQ(Script("invokeaddition \"Nobody\"\n").err, "line 1: 7223, argument 1\n");
    // The Additions loaded, and the folders searched: beside bin/, then the user's data folder.
    const Outcome query = Script("additions?\nadditionsfolders?\n");
    EXPECT_EQ(query.exitCode, 0) << query.err;
    EXPECT_EQ(query.out, "1,LCSample.add,LCSample\n" + lc::testpaths::BuildDir() +
                             "/lib/lc65k/additions," + (m_root / "data").string() +
                             "/lc65k/additions\n");
}

// An Addition of the user's folder that ends the program while it loads: that start ends, the
// next names it and starts without it (the script runs), and so does every start after it.
TEST_F(ScriptProgram, ADyingAdditionIsLeftOutAtTheNextStart)
{
    const fs::path folder = m_root / "data" / "lc65k" / "additions";
    fs::create_directories(folder);
    fs::copy_file(lc::testpaths::BuildPath("lib/lc65k/testadditions/LCDying.add"), folder / "Dying.add");
    fs::permissions(folder / "Dying.add", fs::perms::owner_read | fs::perms::owner_write);
    const std::string named = (folder / "Dying.add").string() + ": ended the program while it loaded";

    EXPECT_EQ(Script("additions?\n").exitCode, 3) << "ended inside the Addition";
    for (int start = 0; start < 2; ++start) {
        const Outcome run = Script("additions?\n");
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, "1,LCSample.add,LCSample\n");
        EXPECT_NE(run.err.find(named), std::string::npos) << run.err;
    }
}

// Each bad line stops the script with its code and its number, and nothing after it runs.
TEST_F(ScriptProgram, BadLinesStopTheScriptWithTheirCodeAndNumber)
{
    std::string tokens = "new";
    for (int i = 0; i < 160; ++i)
        tokens += " 1";
    const std::string huge = "saveas \"" + std::string(1 << 20, 'x') + "\"";
    struct Case {
        std::string line;
        const char* said;
    };
    const Case cases[] = {
        {"5 new", "line 2: 7226"},
        {"nosuch 1", "line 2: 7226"},
        {"new abc", "line 2: 7227"},
        {"new 123456789012345678901234567890", "line 2: 7227"},
        {tokens, "line 2: 7227"},
        {"saveas \"a\rb.G65\"", "line 2: 7227"},
        {"saveas", "line 2: 7223"},                // the path reads empty
        {huge, "line 2: 7227"},
        {"recorder \"" + std::string(256, 'r') + "\" 1", "line 2: 7223"},
        {"new 1000", "line 2: 7209"},
        {"openurl \"http://example.org/a%2F..%2Fx\"", "line 2: 7223"},   // a name out of its folder
        {"openurl \"http://example.org/..\"", "line 2: 7223"},
    };
    for (const Case& c : cases) {
        const Outcome run = Script("new 1\n" + c.line + "\nsaveas \"after.G65\"\nquit\n");
        EXPECT_EQ(run.exitCode, 1) << c.line.substr(0, 60);
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.line.substr(0, 60) << ": " << run.err;
        EXPECT_FALSE(fs::exists(m_root / "after.G65")) << c.line.substr(0, 60);
    }
}

// The sample Addition's first menu item (15361, the first of Utilities > Plug-ins) run as the
// menu runs it: a new publication of 3 pages, which a script line then saves.
TEST_F(ScriptProgram, ThePlugInsMenuRunsTheSampleAddition)
{
    Write("save.lcs", "saveas \"menu.G65\"\n");
    Write("drive.txt", "command 15361\nwait 100\nscript save.lcs\nquit\n");
    const Outcome run = Shell("'" + lc::testpaths::Program("lcdrive") + "' drive.txt");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const Outcome lists = Shell("'" + lc::testpaths::Program("lcstore") +
                                "' lists menu.G65 | awk 'NR > 2 && $2 == 5 { print $4 }'");
    EXPECT_EQ(lists.out, "3\n") << lists.err;
}

TEST_F(ScriptProgram, LcdriveRunsAScriptLine)
{
    Write("make.lcs", "new 3\nsaveas \"d.G65\"\nrecorder?\n");
    Write("drive.txt", "script make.lcs\nquit\n");
    const Outcome run = Shell("'" + lc::testpaths::Program("lcdrive") + "' drive.txt");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find(",0,6.52"), std::string::npos) << run.out;
    EXPECT_TRUE(fs::is_regular_file(m_root / "d.G65"));

    Write("bad.lcs", "new 1000\n");
    Write("drive.txt", "script bad.lcs\nquit\n");
    const Outcome bad = Shell("'" + lc::testpaths::Program("lcdrive") + "' drive.txt");
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_NE(bad.err.find("line 1: 7209"), std::string::npos) << bad.err;
}

// Shapes drawn by script lines become page objects (record type 25) of the page's list; a
// corner off the pasteboard is refused by its argument's number before anything is drawn.
TEST_F(ScriptProgram, BoxLinesMakePageObjects)
{
    const Outcome run = Script("new 2\nbox 10 10 40 30\nbox 50 50 60 60\nsaveas \"two.G65\"\n"
                               "box 1 1 9000 2\nsaveas \"after.G65\"\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "line 5: 7223, argument 3\n");
    EXPECT_FALSE(fs::exists(m_root / "after.G65"));
    EXPECT_NE(ListCounts("two.G65", 25).find("\n2\n"), std::string::npos) << ListCounts("two.G65", 25);
    EXPECT_EQ(PageObjects("two.G65"), "2\n");
}

// One script through the layout commands: it draws, picks, moves, scales, turns, skews,
// flips, groups and ungroups, sets guides and the zero point, turns pages, inserts and removes
// them and changes the setup; the publication it saves passes the store check.
TEST_F(ScriptProgram, LayoutCommandsWorkThePublicationAsTheToolsDo)
{
    const Outcome run = Script("new 4\n"
                               "line 10 10 50 10\nbox 10 20 40 40\noval 50 20 70 40\npolygon 10 50 40 80 0\n"
                               "setpolygonpoints 4 10 50 40 50 40 50 25 80\n"
                               "selectobject 1 2\nmoveby 720 -360\nscale 8 2000 1000 0 0\nrotate 1 45\n"
                               "selectobject 1 3\nskew 1 20\nflip 1 1\n"
                               "selectobject 0 20 65\nresize 8 60 90 0 0\n"
                               "selectinrect -100 -100 400 400\ngroup\nsaveas \"grouped.G65\"\n"
                               "selectobject 1 1\nungroup\n"
                               "addvguide 30\naddhguide 30\nremovehguide 30\nsetzeropoint 5 5\n"
                               "gotopage 3\ninsertpages 2 1\nremovepages 2 3\n"
                               "setpagesize 12240 15840 0\nsetmargins 1080 1080 720 720 0\n"
                               "setpagesides 1 1\nsetpagenumbering 5 -2 0 1000 \"ABCDEFGHIJKLMNOPQRST\"\n"
                               "saveas \"all.G65\"\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const char* file : {"grouped.G65", "all.G65"}) {
        const Outcome check = Shell("'" + lc::testpaths::Program("lcstore") + "' check " + file);
        EXPECT_EQ(check.exitCode, 0) << file << check.out << check.err;
    }
    // The grouped page (list 22): the group's records around its four members, in the order
    // drawn, each a member (second flag word 0x40); the box and the oval keep a transform.
    EXPECT_NE(ListCounts("grouped.G65", 25).find("\n6\n"), std::string::npos);
    const int kinds[6] = {14, 3, 4, 5, 12, 14};
    for (int i = 0; i < 6; ++i) {
        const std::vector<unsigned char> rec = Record("grouped.G65", 22, i);
        ASSERT_GT(rec.size(), 2u) << i;
        EXPECT_EQ(rec[0], kinds[i]) << i;
        EXPECT_EQ(rec[2] & 0x40, 0x40) << i;
        if (i == 4) {
            EXPECT_EQ(rec[56] & 1, 1);   // the polygon's own points are its shape
        }
    }
    EXPECT_NE(ListCounts("grouped.G65", 40).find('2'), std::string::npos) << ListCounts("grouped.G65", 40);
    // Four pages (4 + 2 - 2), numbered from 5, with the prefix cut to 15 bytes and its zero.
    EXPECT_EQ(ListCounts("all.G65", 5), "4\n");
    const std::vector<unsigned char> state = Record("all.G65", 1, 0);
    ASSERT_GT(state.size(), 1284u);
    EXPECT_EQ(state[52] | state[53] << 8, 5);
    EXPECT_EQ(state[1266] | state[1267] << 8, 5);   // style 1000 is the fifth style
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&state[1268])), "ABCDEFGHIJKLMNO");
}

// Several objects flip as one piece about the reference point of their bounds: left to right
// each box's edges are mirrored about the bounds' centre, top to bottom likewise, and the
// saved publication passes the store check.
TEST_F(ScriptProgram, SeveralObjectsFlipAsOnePiece)
{
    const std::string boxes = "new 1\nbox 10 10 20 20\nbox 30 15 50 35\nselectinrect -100 -100 400 400\n";
    const Outcome before = Script(boxes + "saveas \"before.G65\"\n");
    ASSERT_EQ(before.exitCode, 0) << before.err;
    const Outcome across = Script(boxes + "flip 1 1\nsaveas \"across.G65\"\n");
    ASSERT_EQ(across.exitCode, 0) << across.err;
    const Outcome run = Script(boxes + "flip 1 1\nflip 1 2\nsaveas \"down.G65\"\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto bounds = [&](const std::string& file, int i) {
        const std::vector<unsigned char> r = Record(file, 22, i);
        EXPECT_GT(r.size(), 14u) << file << i;
        std::array<int, 4> b{};
        for (std::size_t k = 0; k < 4 && r.size() > 14; ++k)
            b[k] = static_cast<std::int16_t>(r[6 + 2 * k] | r[7 + 2 * k] << 8);
        return b;   // left, top, right, bottom
    };
    const std::array<int, 4> a = bounds("before.G65", 0), b = bounds("before.G65", 1);
    const int cx2 = 2 * ((std::min(a[0], b[0]) + std::max(a[2], b[2])) / 2);
    // The second flip turns about the bounds the first one left.
    const std::array<int, 4> a1 = bounds("across.G65", 0), b1 = bounds("across.G65", 1);
    const int cy2 = 2 * ((std::min(a1[1], b1[1]) + std::max(a1[3], b1[3])) / 2);
    for (int i = 0; i < 2; ++i) {
        const std::array<int, 4> was = i == 0 ? a : b;
        const std::array<int, 4> across = bounds("across.G65", i);
        EXPECT_NEAR(across[0], cx2 - was[2], 1) << i;
        EXPECT_NEAR(across[2], cx2 - was[0], 1) << i;
        EXPECT_NEAR(across[1], was[1], 1) << i;
        EXPECT_NEAR(across[3], was[3], 1) << i;
        const std::array<int, 4> down = bounds("down.G65", i);
        EXPECT_NEAR(down[0], across[0], 1) << i;
        EXPECT_NEAR(down[2], across[2], 1) << i;
        // (the selection measures a transformed object's bounds to a twip of its record's)
        EXPECT_NEAR(down[1], cy2 - across[3], 2) << i;
        EXPECT_NEAR(down[3], cy2 - across[1], 2) << i;
    }
    for (const char* file : {"across.G65", "down.G65"}) {
        const Outcome check = Shell("'" + lc::testpaths::Program("lcstore") + "' check " + file);
        EXPECT_EQ(check.exitCode, 0) << file << check.out << check.err;
    }
    // Skewing several objects that are not one group stays refused.
    const Outcome skew = Script("new 1\nbox 10 10 20 20\nbox 30 15 50 35\n"
                                "selectinrect -100 -100 400 400\nskew 1 20\n");
    EXPECT_EQ(skew.err, "line 5: 7215\n");
}

// One selected group skews as one piece about the reference point of its rectangle: each
// member takes the shear a box there takes alone (the first box shares the group's top left
// corner and its height), the second box is shifted by the same amount, and the store check
// passes. A group with another object beside it stays refused.
TEST_F(ScriptProgram, OneGroupSkewsAsOnePiece)
{
    const Outcome alone = Script("new 1\nbox 10 10 100 60\nskew 5 10\nsaveas \"alone.G65\"\n");
    ASSERT_EQ(alone.exitCode, 0) << alone.err;
    const std::string group = "new 1\nbox 10 10 100 60\nbox 120 10 200 60\nselectall\ngroup\n";
    const Outcome before = Script(group + "saveas \"before.G65\"\n");
    ASSERT_EQ(before.exitCode, 0) << before.err;
    const Outcome run = Script(group + "skew 5 10\nsaveas \"skewed.G65\"\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto bounds = [&](const std::string& file, int i) {
        const std::vector<unsigned char> r = Record(file, 22, i);
        EXPECT_GT(r.size(), 14u) << file << i;
        std::array<int, 4> b{};
        for (std::size_t k = 0; k < 4 && r.size() > 14; ++k)
            b[k] = static_cast<std::int16_t>(r[6 + 2 * k] | r[7 + 2 * k] << 8);
        return b;   // left, top, right, bottom
    };
    // The page objects: the group's header, its two boxes, its end record.
    const std::array<int, 4> first = bounds("skewed.G65", 1);
    EXPECT_EQ(first, bounds("alone.G65", 0));
    const std::array<int, 4> was1 = bounds("before.G65", 1), was2 = bounds("before.G65", 2);
    const std::array<int, 4> second = bounds("skewed.G65", 2);
    EXPECT_NE(first[0], was1[0]) << "the first box is sheared";
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(second[k] - was2[k], first[k] - was1[k]) << k;
    const Outcome check = Shell("'" + lc::testpaths::Program("lcstore") + "' check skewed.G65");
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;

    const Outcome more = Script(group + "box 220 10 240 30\nselectall\nskew 5 10\n");
    EXPECT_EQ(more.err, "line 8: 7215\n");
}

// A turned polygon given new points keeps its turn: its stored vertices, through its stored
// transform, land on the page points the script named (those an upright polygon stores as
// they are), a regular polygon's shape becomes its own points, and the store check passes.
TEST_F(ScriptProgram, ATurnedPolygonTakesPagePointsAsItsVertices)
{
    const std::string points = "setpolygonpoints 4 10 50 40 50 40 60 25 80\n";
    const Outcome flat = Script("new 1\npolygon 10 50 40 80 0\n" + points + "saveas \"flat.G65\"\n");
    ASSERT_EQ(flat.exitCode, 0) << flat.err;
    const Outcome run = Script("new 1\npolygon 10 50 40 80 0\nrotate 1 45\nskew 1 10\n" + points +
                               "saveas \"turned.G65\"\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto word = [](const std::vector<unsigned char>& r, std::size_t at) {
        return static_cast<std::int16_t>(r[at] | r[at + 1] << 8);
    };
    // The polygon's vertices (4-byte records of the list its word at 46 names).
    const auto vertices = [&](const std::string& file, const std::vector<unsigned char>& polygon) {
        std::vector<ShortPoint> out;
        for (int i = 0; i < 4; ++i) {
            const std::vector<unsigned char> p = Record(file, word(polygon, 46), i);
            EXPECT_EQ(p.size(), 4u) << file << i;
            if (p.size() == 4)
                out.emplace_back(word(p, 0), word(p, 2));
        }
        return out;
    };
    const std::vector<unsigned char> upright = Record("flat.G65", 22, 0);
    const std::vector<unsigned char> turned = Record("turned.G65", 22, 0);
    ASSERT_GT(upright.size(), 57u);
    ASSERT_GT(turned.size(), 57u);
    EXPECT_EQ(turned[56] & 1, 1) << "its own points are its shape";
    const std::vector<ShortPoint> page = vertices("flat.G65", upright);
    const std::vector<ShortPoint> own = vertices("turned.G65", turned);
    ASSERT_EQ(page.size(), 4u);
    ASSERT_EQ(own.size(), 4u);
    // Its transform: the record of the type-40 list whose id (bytes 22-25) the polygon names.
    const std::string list =
        Shell("'" + lc::testpaths::Program("lcstore") + "' lists turned.G65 | awk '$2 == 40 { print $1 }'").out;
    const std::vector<unsigned char> xr = Record("turned.G65", std::stoi(list), 0);
    ASSERT_EQ(xr.size(), sizeof(SEGXFORM));
    SEGXFORM x{};
    std::memcpy(&x, xr.data(), sizeof x);
    const std::int32_t id = x.id, ref = turned[28] | turned[29] << 8 | turned[30] << 16 | turned[31] << 24;
    EXPECT_EQ(id, ref);
    const std::int32_t rotation = x.rotation, skew = x.skew;
    EXPECT_EQ(rotation, 45000);
    EXPECT_EQ(skew, 10000);
    DMATRIX m;
    BuildSegDMatrix(x, m);
    for (std::size_t i = 0; i < 4; ++i) {
        ShortPoint p = own[i];
        ASSERT_TRUE(XformPointD(p, m));
        EXPECT_NEAR(p.h, page[i].h, 2) << i;
        EXPECT_NEAR(p.v, page[i].v, 2) << i;
    }
    const Outcome check = Shell("'" + lc::testpaths::Program("lcstore") + "' check turned.G65");
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
}

// A line, a box and an ellipse drawn by the script's command are the same records as the tool
// draws with the mouse: each is dragged out with its tool (lcdrive), its corners read back in
// millimetres from the zero point (which a box at 0, 0 shows), and drawn again by script.
TEST_F(ScriptProgram, ShapeCommandsStoreWhatTheDrawingToolsStore)
{
    const auto word = [](const std::vector<unsigned char>& r, std::size_t at) {
        return static_cast<std::int16_t>(r[at] | r[at + 1] << 8);
    };
    Write("ref.lcs", "new 1\nbox 0 0 10 10\nsaveas \"ref.G65\"\n");
    ASSERT_EQ(Shell("'" + lc::testpaths::Program("lc65k") + "' --script ref.lcs").exitCode, 0);
    const std::vector<unsigned char> ref = Record("ref.G65", 22, 0);
    ASSERT_GT(ref.size(), 14u);
    const int zeroX = word(ref, 6), zeroY = word(ref, 8);
    struct Case {
        const char* tool;   // the toolbox button's point
        const char* command;
        std::size_t corners;   // where the record keeps the two corners: bounds, or a line's ends
    };
    const Case cases[] = {{"40 152", "box", 6}, {"40 173", "oval", 6}, {"40 131", "line", 40}};
    for (const Case& c : cases) {
        Write("new.lcs", "new 1\n");
        Write("save.lcs", "saveas \"tool.G65\"\n");
        Write("drive.txt", std::string("wait 500\nscript new.lcs\nwait 300\nclick ") + c.tool +
                               "\ndrag 400 300 600 450\nwait 200\nscript save.lcs\nquit\n");
        const Outcome drive = Shell("'" + lc::testpaths::Program("lcdrive") + "' drive.txt");
        ASSERT_EQ(drive.exitCode, 0) << c.command << drive.out << drive.err;
        const std::vector<unsigned char> tool = Record("tool.G65", 22, 0);
        ASSERT_EQ(tool.size(), 258u) << c.command;
        char line[160];
        const auto mm = [](int v, int zero) { return (v - zero) * 25.4 / 1440; };
        std::snprintf(line, sizeof line, "%s %.4f %.4f %.4f %.4f", c.command,
                      mm(word(tool, c.corners), zeroX), mm(word(tool, c.corners + 2), zeroY),
                      mm(word(tool, c.corners + 4), zeroX), mm(word(tool, c.corners + 6), zeroY));
        Write("draw.lcs", std::string("new 1\n") + line + "\nsaveas \"script.G65\"\n");
        const Outcome run = Shell("'" + lc::testpaths::Program("lc65k") + "' --script draw.lcs");
        ASSERT_EQ(run.exitCode, 0) << line << run.err;
        EXPECT_EQ(Record("script.G65", 22, 0), tool) << line;
    }
}

// Bad arguments stop the script with the code and the argument's number; nothing after runs.
TEST_F(ScriptProgram, LayoutCommandsRefuseBadArgumentsByNumber)
{
    struct Case {
        const char* line;
        const char* said;
    };
    const Case cases[] = {
        {"box 10 10 40", "7223, argument 4"},               // a missing corner reads -1
        {"oval 10 9000 40 30", "7223, argument 2"},
        {"rotate 1 360.001", "7223, argument 2"},
        {"skew 1 85.001", "7223, argument 2"},
        {"rotate 9 45", "7223, argument 1"},
        {"dragrefpoint 1 20 20", "7223, argument 1"},       // no drag moves the centre
        {"moveby 100000 0", "7209"},
        {"gotopage 0", "7223, argument 1"},
        {"gotopage 5", "7223, argument 1"},
        {"insertpages 996 1", "7223, argument 1"},
        {"removepages 3 5", "7223, argument 2"},            // past the last page
        {"removepages 0 1", "7223, argument 1"},
        {"setpagesize 239 720", "7223, argument 1"},
        {"setpagesize 240 719", "7223, argument 2"},
        {"setpagesides 0 1", "7223, argument 2"},
        {"setpagenumbering 9500 501 0 0 \"\"", "7223, argument 2"},
        {"setpagenumbering 1 -2 0 -1 \"\"", "7223, argument 4"},
        {"setpagenumbering 1 -2 3 0 \"\"", "7223, argument 3"},
        {"setpasteoffsets 65536 0", "7209"},
        {"removevguide 99", "7223, argument 1"},
        {"selectobject 1 9", "7229"},
        {"applymaster \"Nobody\" \"\" \"all\" 0 0", "6051"},
        {"newmaster \"\" 0", "7223, argument 1"},
        {"setviewsize 801", "7223, argument 1"},
        {"setviewsize 24", "7223, argument 1"},
        {"setpolygonpoints 2 10 10 40 10", "7223, argument 1"},
        {"setpolygonpoints 3 10 10 40 10 40 10", "7223, argument 1"},   // a repeat is dropped
        {"setpolygonpoints 3 10 10 40 10 9000 10", "7223, argument 6"},
        {"setpolygonpoints 3 10 10 40 10 25 40", "7215"},              // a box is no polygon
    };
    for (const Case& c : cases) {
        const Outcome run = Script(std::string("new 4\nbox 10 10 40 30\n") + c.line + "\nsaveas \"after.G65\"\n");
        EXPECT_EQ(run.exitCode, 1) << c.line;
        EXPECT_EQ(run.err, std::string("line 3: ") + c.said + "\n") << c.line;
        EXPECT_FALSE(fs::exists(m_root / "after.G65")) << c.line;
    }
    // Their limits themselves pass.
    const Outcome edges = Script("new 4\nbox 10 10 40 30\nrotate 1 360\nskew 1 85\nmoveby -100 50\n"
                                 "setpagesize 240 720\nsetpagenumbering 9500 500 0 0 \"\"\n"
                                 "setpasteoffsets 65535 -65535\nsaveas \"edges.G65\"\n");
    EXPECT_EQ(edges.exitCode, 0) << edges.err;
    EXPECT_EQ(ListCounts("edges.G65", 5), "500\n");
}

// Cut, copy and paste through the clipboard: the cut object comes back with a paste, and a
// multiple paste of 3 makes three copies.
TEST_F(ScriptProgram, ClipboardCommandsMoveTheSelectionThroughTheClipboard)
{
    const Outcome run = Script("new 1\nbox 10 10 40 30\ncut\nsaveas \"cut.G65\"\npaste\n"
                               "saveas \"pasted.G65\"\ncopy\npastemultiple 3 1440 720\n"
                               "saveas \"multiple.G65\"\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(PageObjects("cut.G65"), "0\n");
    EXPECT_EQ(PageObjects("pasted.G65"), "1\n");
    EXPECT_EQ(PageObjects("multiple.G65"), "4\n");
}

// A master made by script goes onto the pages asked for, left and right by their names, and
// its pages fall back to none when it is deleted.
TEST_F(ScriptProgram, MastersAreMadeAppliedAndDeletedByName)
{
    const Outcome run = Script("new 4\nnewmaster \"Chapter\" 0\nnewmaster \"Chapter\" 1\n"
                               "applymaster \"Chapter\" \"\" \"2-3\" 0 0\nsaveas \"left.G65\"\n"
                               "applymaster \"Chapter\" \"Chapter\" \"all\" 0 0\nsaveas \"all.G65\"\n"
                               "deletemaster \"Chapter\"\nsaveas \"none.G65\"\n"
                               "newmaster \"Chapter\" 0\napplymaster \"Chapter\" \"\" \"3-9\" 0 0\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "line 11: 7223, argument 3\n");
    // The master id of each page record (bytes 444-447), -5 for none.
    const auto masters = [this](const std::string& file) {
        std::string ids;
        for (int i = 0; i < 4; ++i) {
            const std::vector<unsigned char> page = Record(file, 2, i);
            if (page.size() < 448)
                return std::string("short record");
            const int id = static_cast<std::int32_t>(page[444] | page[445] << 8 | page[446] << 16 |
                                                     static_cast<unsigned>(page[447]) << 24);
            ids += (ids.empty() ? "" : " ") + (id == -5 ? std::string("none") : std::string("M"));
        }
        return ids;
    };
    EXPECT_EQ(masters("left.G65"), "none M none none");   // the left page of 2-3 only
    EXPECT_EQ(masters("all.G65"), "M M M M");
    EXPECT_EQ(masters("none.G65"), "none none none none");
    EXPECT_NE(ListCounts("all.G65", 47), ListCounts("none.G65", 47));
}

// A custom view size is kept in the page record as its reduction in 1/256 of actual size
// (150 % as 170); 100 % is the actual size command's kind.
// Pages inserted with a master named take its id (page record bytes 444-447); the master's
// page is gone to by its name; a name that is no master is refused, nothing inserted.
TEST_F(ScriptProgram, PagesAreInsertedAndTurnedToByMasterName)
{
    const Outcome run = Script("new 2\nnewmaster \"Chapter\" 0\ninsertpages 1 1 \"Chapter\"\n"
                               "gotopage -4 \"Chapter\"\nsaveas \"ins.G65\"\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto masterOf = [this](int index) {
        const std::vector<unsigned char> page = Record("ins.G65", 2, index);
        return page.size() < 448 ? 0 : static_cast<std::int32_t>(page[444] | page[445] << 8 | page[446] << 16 |
                                                                  static_cast<unsigned>(page[447]) << 24);
    };
    EXPECT_EQ(ListCounts("ins.G65", 5), "3\n");
    EXPECT_NE(masterOf(1), masterOf(0));   // the inserted page, after page 1
    EXPECT_EQ(masterOf(2), masterOf(0));
    const std::pair<const char*, const char*> refused[] = {
        {"new 2\ninsertpages 1 1 \"Nothing\"\nsaveas \"no.G65\"\n", "line 2: 6051"},
        {"new 2\nnewmaster \"Chapter\" 0\ninsertpages 1 1 \"\" \"Nothing\"\n", "line 3: 6051"},
        {"new 2\ngotopage -4 \"Nothing\"\n", "line 2: 6051"},
    };
    for (const auto& [script, said] : refused) {
        const Outcome bad = Script(script);
        EXPECT_EQ(bad.exitCode, 1) << script;
        EXPECT_NE(bad.err.find(said), std::string::npos) << script << ": " << bad.err;
    }
    EXPECT_FALSE(fs::exists(m_root / "no.G65"));
}

TEST_F(ScriptProgram, ViewSizesAreKeptInThePageRecord)
{
    const Outcome run = Script("new 2\nsetviewsize 150\nsaveas \"custom.G65\"\n"
                               "setviewsize 100\nsaveas \"actual.G65\"\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<unsigned char> custom = Record("custom.G65", 2, 0);
    const std::vector<unsigned char> actual = Record("actual.G65", 2, 0);
    ASSERT_GT(custom.size(), 8u);
    ASSERT_GT(actual.size(), 8u);
    EXPECT_EQ(custom[4], 8);     // custom
    EXPECT_EQ(custom[6], 170);   // 25600 / 150
    EXPECT_EQ(actual[4], 2);     // actual size
}

// A page holds 120 ruler guides: the next one is refused, not dropped as if added.
TEST_F(ScriptProgram, AGuideOnAFullPageIsRefused)
{
    std::string text = "new 1\n";
    for (int i = 1; i <= 120; ++i)
        text += "addhguide " + std::to_string(i) + "\n";
    text += "addhguide 1\nsaveas \"full.G65\"\naddhguide 130\n";   // a repeat adds nothing
    const Outcome run = Script(text);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "line 124: 7212\n");
    EXPECT_TRUE(fs::exists(m_root / "full.G65"));
}

// The values of a reply line, split at commas.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> out(1);
    for (const char ch : line) {
        if (ch == ',')
            out.emplace_back();
        else if (ch != '\n')
            out.back() += ch;
    }
    return out;
}

// Colours defined, queried in the colour models and applied by a script; tints arrive in
// tenths of a percent; the colour engine's L*a*b* agrees with lcms's transicc.
TEST_F(ScriptProgram, ScriptsDefineQueryAndApplyColours)
{
    const Outcome run = Script("new 1\n"
                               "definecolor \"Red\", 1, 100, 0, 0, 0\n"
                               "definecolor \"Leaf\", 3, 80, 0, 100, 0\n"
                               "colordefinition? 5, \"Red\"\n"
                               "colordefinition? 3, \"Red\"\n"
                               "colordefinition? 1, \"Leaf\"\n"
                               "colordefinition? 2, \"Red\"\n"
                               "color \"Leaf\"\n"
                               "color \"Leaf\", 99.4\n"
                               "color \"Leaf\", 99.5\n"
                               "applytint 99.4\n"
                               "colornames?\n"
                               "version?\n"
                               "saveas \"c.G65\"\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < run.out.size();) {
        const std::size_t end = run.out.find('\n', at);
        lines.push_back(run.out.substr(at, end - at));
        at = end == std::string::npos ? run.out.size() : end + 1;
    }
    ASSERT_EQ(lines.size(), 6u) << run.out;
    EXPECT_EQ(lines[0].substr(0, 9), "2550,0,0,") << lines[0];
    EXPECT_EQ(lines[2].substr(0, 11), "800,0,1000,") << lines[2];
    EXPECT_EQ(lines[3].substr(0, 9), "0,500,100") << lines[3];   // hue 0, lightness and saturation
    // Slot 8, the colour's own model: RGB 2 and CMYK 1.
    EXPECT_EQ(Fields(lines[0]).at(8), "2");
    EXPECT_EQ(Fields(lines[2]).at(8), "1");
    ASSERT_EQ(std::system("command -v transicc >/dev/null"), 0)
        << "transicc is missing (scripts/setup installs liblcms2-utils)";
    const Outcome lcms = Shell("echo '255 0 0' | transicc -i '*sRGB' -o '*Lab' -n | tail -1");
    double want[3] = {};
    ASSERT_EQ(std::sscanf(lcms.out.c_str(), "%lf %lf %lf", &want[0], &want[1], &want[2]), 3)
        << lcms.out;
    const std::vector<std::string> lab = Fields(lines[1]);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(std::stod(lab.at(i)), want[i], 1.0) << lines[1];
    EXPECT_NE(lines[4].find(",Red,Leaf"), std::string::npos) << lines[4];
    EXPECT_EQ(lines[5], "Velmo Leafcraft 6.52,6 . 5,6 . 5,4 . 0,1,LCSample (LCSample.add)");

    // Bad input: a clear code for the line, and nothing after it runs.
    // The fixed entries (none, registration, paper, black) come first in the list.
    const std::string black = Fields(lines[4]).at(4);
    struct Case {
        std::string line;
        const char* said;
    };
    const Case cases[] = {
        {"color \"Nobody\"", "line 2: 7223"},
        {"color \"Red\", 100.5", "line 2: 7223"},
        {"applytint 100.5", "line 2: 7223"},
        {"colordefinition? 6, \"Red\"", "line 2: 7209"},
        {"colordefinition? 1, \"Nobody\"", "line 2: 7209"},
        {"colordefinition? 4, \"Red\"", "line 2: 7223"},          // not a colour of inks
        {"definecolor \"Red\", 1, 101, 0, 0, 0", "line 2: 7223"},
        {"definecolor \"" + black + "\", 3, 0, 0, 0, 50", "line 2: 7223"},  // a fixed entry
        {"definecolor \"Red\", 2, 1, 0, 0, 0", "line 2: 7228"},     // CMY is not defined here
        {"changeall \"cat\", \"dog\", 2, 0, 0, 0", "line 2: 7230"},  // no story editor
        {"find \"cat\", 2, 1, 0, 0, 0", "line 2: 7230"},
        {"spellcheck 2, 1, 1, 1, 1", "line 2: 7230"},
        {"reloadservices 9", "line 2: 7209"},
        {"invokeaddition \"/x/LCSample.add\"", "line 2: 7223"},
    };
    for (const Case& c : cases) {
        fs::remove(m_root / "after.G65");
        const Outcome bad = Script("open \"c.G65\"\n" + c.line + "\nsaveas \"after.G65\"\n");
        EXPECT_EQ(bad.exitCode, 1) << c.line;
        EXPECT_NE(bad.err.find(c.said), std::string::npos) << c.line << ": " << bad.err;
        EXPECT_FALSE(fs::exists(m_root / "after.G65")) << c.line;
    }
}
// Find and change lines run in a story window opened on a placed story (Ctrl+E on its text
// block): what they find and change, and the codes of a bad scope, of nothing found or
// changed and of Find next without the find window.
TEST_F(ScriptProgram, FindAndChangeLinesWorkInTheStoryWindow)
{
    Write("cats.txt", "The cat sat on the mat. A CAT and a cat.\r\n");
    Write("make.txt", "new 1\nplace " + (m_root / "cats.txt").string() + "\nsaveas " +
                          (m_root / "cats.G65").string() + "\nclose\n");
    const Outcome made = Shell("'" + lc::testpaths::Program("lcpub") + "' --defaults config run make.txt");
    ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
    fs::copy_file(m_root / "cats.G65", m_root / "kept.G65");
    // The story window, the script, back to the layout and File > Save.
    const auto drive = [this](const std::string& script, const std::string& keys = "") {
        fs::copy_file(m_root / "kept.G65", m_root / "cats.G65", fs::copy_options::overwrite_existing);
        Write("s.lcs", script);
        Write("drive.txt", "wait 500\ncommand 2050\nwait 100\nclick 784 160\nwait 100\nkey ctrl+e\n"
                           "wait 300\n" + keys + "script s.lcs\ncommand 787\nwait 200\ncommand 518\nwait 200\nquit\n");
        return Shell("'" + lc::testpaths::Program("lcdrive") + "' drive.txt -- cats.G65");
    };
    const std::pair<const char*, const char*> bad[] = {
        {"find \"cat\", 3, 1, 0, 0, 0\n", "line 1: 7209"},
        {"find \"cat\", -3, 1, 0, 0, 0\n", "line 1: 7209"},
        {"spellcheck 3, 1, 1, 1, 1\n", "line 1: 7209"},
        {"findnext\n", "line 1: 7240"},
        {"changenext\n", "line 1: 7240"},
        {"find \"zebra\", 1, 1, 0, 0, 0\n", "line 1: 7232"},
        {"change \"zebra\", \"x\", 1, 1, 0, 0, 0\n", "line 1: 7232"},
        {"changeall \"zebra\", \"x\", 1, 0, 0, 0\n", "line 1: 7233"},
    };
    for (const auto& [line, said] : bad) {
        const Outcome run = drive(line);
        EXPECT_NE(run.exitCode, 0) << line;
        EXPECT_NE(run.err.find(said), std::string::npos) << line << ": " << run.err;
    }
    // A spelling step runs in the story window (its Korean text flags nothing).
    const Outcome spelled = drive("spellcheck 1, 1, 1, 1, 1\n");
    EXPECT_EQ(spelled.exitCode, 0) << spelled.out << spelled.err;
    const Outcome run = drive("find \"cat\", 1, 1, 0, 0, 0\nchangeall \"cat\", \"dog\", 1, 0, 0, 0\n");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    // The story's characters: the one-byte records of its list (type 13).
    const std::string lcstore = "'" + lc::testpaths::Program("lcstore") + "'";
    EXPECT_EQ(StoryChars("cats.G65"), "The dog sat on the mat. A DOG and a dog.\r");

    // The recorder's colour line, as it writes it, replayed over the whole story: the story's
    // type run takes the colour (word 8, the colour's index) and the tint (word 28).
    lc::TypeSpec spec{};
    spec.tint = 35;
    const std::string recorded = TypeAttrLines(spec, 0x2, "Leaf", "");
    ASSERT_EQ(recorded, "    color \"Leaf\", 35.0\n");
    const Outcome colour = drive("definecolor \"Leaf\", 3, 80, 0, 100, 0\n" + recorded, "key ctrl+a\n");
    ASSERT_EQ(colour.exitCode, 0) << colour.out << colour.err;
    const Outcome runs = Shell(lcstore + " lists cats.G65 | awk '$2 == 28 && $3 == 38 { print $1; exit }'");
    const Outcome run0 = Shell(lcstore + " dump cats.G65 " + runs.out.substr(0, runs.out.size() - 1) +
                               " 0 | awk '$1 == \"0000\" { print $11 $10 } $1 == \"0010\" { print $15 $14 }'");
    unsigned index = 0, tint = 0;
    ASSERT_EQ(std::sscanf(run0.out.c_str(), "%x %x", &index, &tint), 2) << run0.out << run0.err;
    EXPECT_EQ(tint, 35u);
    const Outcome names = Shell(lcstore + " lists cats.G65 | awk '$2 == 21 { print $1; exit }'");
    const Outcome leaf = Shell(lcstore + " dump cats.G65 " + names.out.substr(0, names.out.size() - 1) +
                               " " + std::to_string(index) + " | awk '$1 == \"0000\" { print $2 $3 $4 $5 $6 }'");
    EXPECT_EQ(leaf.out, "4C65616600\n") << "colour " << index << " is not Leaf";
}

// A box made a frame and typed into by script: the text's block is the frame's content (a
// record of the frame-content list naming the frame back, which names it as its content) and
// its story holds the text. A frame with content, no frame selected, an empty text and no
// publication are refused by line.
TEST_F(ScriptProgram, TextTypedIntoAFrameBecomesItsContent)
{
    // A frame as drawn, and one turned before it became a frame: the text goes into either.
    for (const char* turn : {"", "rotate 1 30\n"}) {
        const Outcome run = Script(std::string("new 1\nbox 10 10 100 60\n") + turn +
                                   "makeframes\ntypetextinframe \"Hello frame\"\nsaveas \"frame.G65\"\n");
        ASSERT_EQ(run.exitCode, 0) << turn << run.err;
        const std::string lcstore = "'" + lc::testpaths::Program("lcstore") + "'";
        const Outcome check = Shell(lcstore + " check frame.G65");
        EXPECT_EQ(check.exitCode, 0) << turn << check.out << check.err;
        EXPECT_EQ(StoryChars("frame.G65"), "Hello frame") << turn;
        // Every record of the object lists (type 25): the text content names its frame (bytes
        // 250-253), a box whose content key (246-249) is the content's own key.
        const auto key = [](const std::vector<unsigned char>& r, std::size_t at) {
            return static_cast<std::int32_t>(r[at] | r[at + 1] << 8 | r[at + 2] << 16 | r[at + 3] << 24);
        };
        const Outcome lists = Shell(lcstore + " lists frame.G65 | awk 'NR > 2 && $2 == 25 && $4 > 0 { print $1, $4 }'");
        std::istringstream rows(lists.out);
        std::vector<std::vector<unsigned char>> records;
        for (int listId = 0, n = 0; rows >> listId >> n;)
            for (int i = 0; i < n; ++i)
                records.push_back(Record("frame.G65", listId, i));
        int contents = 0;
        for (const auto& content : records) {
            ASSERT_EQ(content.size(), 258u);
            if (content[0] != 1 || key(content, 250) == -1)
                continue;
            ++contents;
            const auto frame = std::find_if(records.begin(), records.end(), [&](const auto& r) {
                return key(r, 254) == key(content, 250);
            });
            ASSERT_NE(frame, records.end());
            EXPECT_EQ((*frame)[0], 4);
            EXPECT_EQ(key(*frame, 246), key(content, 254));
        }
        EXPECT_EQ(contents, 1);
    }

    const std::pair<const char*, const char*> refused[] = {
        {"new 1\nbox 10 10 100 60\nmakeframes\ntypetextinframe \"a\"\nselectobject 1 1\n"
         "typetextinframe \"b\"\n", "line 6: 7274"},
        {"new 1\nbox 10 10 100 60\ntypetextinframe \"a\"\n", "line 3: 7214"},
        {"new 1\nbox 10 10 100 60\nmakeframes\ntypetextinframe \"\"\n", "line 4: 7223"},
        {"typetextinframe \"a\"\n", "line 1: 7215"},
    };
    for (const auto& [script, said] : refused) {
        const Outcome bad = Script(script);
        EXPECT_EQ(bad.exitCode, 1) << script;
        EXPECT_NE(bad.err.find(said), std::string::npos) << script << ": " << bad.err;
    }
}

// Palettes hidden and shown by script lines, and their states read back: the colours and
// layers panes, the toolbox; a state already as asked changes nothing. Tools chosen by their
// toolbox buttons; without a publication there is no tool to choose.
TEST_F(ScriptProgram, ScriptsShowAndHidePalettesAndReadTheirStates)
{
    const Outcome run = Script("new 1\n"
                               "colorspalette 0\ncolorspalette?\n"
                               "colorspalette 0\ncolorspalette?\n"
                               "colorspalette 1\ncolorspalette?\n"
                               "layerspalette 0\nlayerspalette?\n"
                               "layerspalette 1\nlayerspalette?\n"
                               "toolbox 0\ntoolbox?\ntoolbox 1\ntoolbox 1\ntoolbox?\n"
                               "toolboxbutton?\nselecttool 2\ntoolboxbutton?\nselecttool 1\ntoolboxbutton?\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The text tool is button 2, the pointer button 1.
    EXPECT_EQ(run.out, "0\n0\n1\n0\n1\n0\n1\n1\n2\n1\n");
    for (const auto& [line, said] : {std::pair{"showpalettebytype 7, 0", "line 2: 7223"},
                                     std::pair{"showpalettebytype 3, 2", "line 2: 7223"},
                                     std::pair{"showpalettebytype 0, 0", "line 2: 7223"},
                                     std::pair{"selecttool 15", "line 2: 7223"},
                                     std::pair{"selecttool 0", "line 2: 7223"}}) {
        const Outcome bad = Script(std::string("new 1\n") + line + "\n");
        EXPECT_EQ(bad.exitCode, 1) << line;
        EXPECT_NE(bad.err.find(said), std::string::npos) << line << ": " << bad.err;
    }
    EXPECT_EQ(Script("selecttool 2\n").err, "line 1: 7215\n");
}

// A window activated by its title takes the following lines: the box drawn after it lands in
// the publication behind, not in the one in front. Titles are compared whole.
TEST_F(ScriptProgram, ScriptsActivateAWindowByItsTitle)
{
    const Outcome run = Script("new 2\nsaveas \"one.G65\"\nnew 3\nsaveas \"two.G65\"\n"
                               "activatewindow \"one.G65\"\nbox 10 10 100 60\nsave\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(PageObjects("one.G65"), "1\n");
    EXPECT_EQ(PageObjects("two.G65"), "0\n");
    for (const auto& [line, said] : {std::pair{"activatewindow \"one\"", "line 3: 7212"},
                                     std::pair{"activatewindow \"one.G65 \"", "line 3: 7212"},
                                     std::pair{"activatewindow \"\"", "line 3: 7223"}}) {
        const Outcome bad = Script(std::string("new 1\nsaveas \"one.G65\"\n") + line + "\n");
        EXPECT_EQ(bad.exitCode, 1) << line;
        EXPECT_NE(bad.err.find(said), std::string::npos) << line << ": " << bad.err;
    }
    EXPECT_EQ(Script("activatewindow \"one.G65\"\n").err, "line 1: 7215\n");
}

// A script places a file as File > Place does: the item waits in the loaded place cursor (no
// toolbox button stands for it). A file that is not there names argument 1, a URL that names
// no file is refused, option pairs beyond 1,023 bytes are refused, and without a publication
// 7215.
TEST_F(ScriptProgram, ScriptsPlaceAFileIntoTheLoadedCursor)
{
    Write("t.txt", "Placed by a script\r\n");
    const Outcome run = Script("new 1\ntoolboxbutton?\nplace \"t.txt\", 0, -1, 1, 0, -2\n"
                               "toolboxbutton?\n");
    EXPECT_EQ(run.out, "1\n");
    EXPECT_EQ(run.err, "line 4: 7215\n");
    const std::string long259(259, 'x');
    std::string pairs = "4";
    for (int i = 0; i < 8; ++i)
        pairs += ", \"" + long259 + "\"";
    for (const auto& [line, said] :
         {std::pair<std::string, std::string>{"place \"none.txt\", 0", "line 2: 7223, argument 1"},
          {"place \"http://localhost/\", 0", "line 2: 7223, argument 1"},
          {"place \"t.txt\", 0, -1, -1, -1, -1, " + pairs, "line 2: 7207"}}) {
        const Outcome bad = Script("new 1\n" + line + "\n");
        EXPECT_EQ(bad.exitCode, 1) << line;
        EXPECT_EQ(bad.err.substr(0, said.size()), said) << line << ": " << bad.err;
    }
    EXPECT_EQ(Script("place \"t.txt\", 0\n").err, "line 1: 7215\n");
}

// The plates of separations by script: a process ink's printing and screen go into the print
// settings, a spot colour's into its record; both come back from the ink list in the order
// name, printed, ruling, angle, and are saved with the publication. With composite printing
// only the screen counts and the ink is not looked at. A bad argument is named.
TEST_F(ScriptProgram, ScriptsSetThePlatesOfSeparations)
{
    const std::string separate = "setprintseparations 1, -2, -2, -2, -2, -2, \"\", -2\n";
    const Outcome first = Script("new 1\ninklist?\n");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const std::vector<std::string> plates = Fields(first.out.substr(0, first.out.find('\n')));
    ASSERT_GE(plates.size(), 17u) << first.out;
    EXPECT_EQ(plates[0], std::to_string((plates.size() - 1) / 4));
    const std::string cyan = plates[1];
    const std::string red = plates[17];   // the first spot colour of a new publication

    const Outcome run = Script("new 1\ndefinecolor \"Spot\", 1, 0, 0, 100, 0\n" + separate +
                               "setprintink \"" + cyan + "\", 0, \"15.0\", \"120.0\"\n"
                               "setprintink \"Spot\", 1, \"\", \"85.0\"\n"
                               "setprintink \"Spot\", -2, \"22.5\", \"\"\n"
                               "setprintink \"" + red + "\", 1, \"\", \"90.0\"\n"
                               "saveas \"inks.G65\"\nclose\nopen \"inks.G65\"\ninklist?\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string list = run.out;
    EXPECT_NE(list.find("," + red + ",1,90.0,"), std::string::npos) << list;
    EXPECT_NE(list.find("," + cyan + ",0,120.0,15.0,"), std::string::npos) << list;
    EXPECT_NE(list.find(",Spot,1,85.0,22.5\n"), std::string::npos) << list;

    EXPECT_EQ(Script("new 1\nsetprintink \"Nobody\", 7, \"30.0\", \"\"\n").exitCode, 0)
        << "composite printing takes the screen alone";
    struct Case {
        std::string line;
        const char* said;
    };
    const Case cases[] = {
        {"setprintink \"Nobody\", 1, \"\", \"\"", "argument 1"},
        {"setprintink \"Spot\", 2, \"\", \"\"", "argument 2"},
        {"setprintink \"Spot\", 0, \"1234567890\", \"\"", "argument 3"},
        {"setprintink \"Spot\", 0, \"\", \"123456789.0\"", "argument 4"},
        {"setprintink \"" + cyan + "\", 3, \"\", \"\"", "argument 2"},
    };
    for (const Case& c : cases) {
        const Outcome bad = Script("open \"inks.G65\"\n" + separate + c.line + "\n");
        EXPECT_EQ(bad.exitCode, 1) << c.line;
        EXPECT_EQ(bad.err, std::string("line 3: 7223, ") + c.said + "\n") << c.line;
    }
    EXPECT_EQ(Script("setprintink \"Spot\", 1, \"\", \"\"\n").err, "line 1: 7215\n");
}

// Output values by script: a process ink's goes into the publication's settings and its ink
// record, and 0 brings back the program's default; a spot colour's stays with its record and
// is saved; inkdefaults? and inksettings? read them back. The trapping settings read as the
// new publication's defaults. Bad arguments are named.
TEST_F(ScriptProgram, ScriptsSetAndReadInkValues)
{
    const Outcome first = Script("new 1\ninklist?\n");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const std::vector<std::string> plates = Fields(first.out.substr(0, first.out.find('\n')));
    ASSERT_GE(plates.size(), 18u) << first.out;
    const std::string cyan = "\"" + plates[1] + "\"";
    const std::string red = "\"" + plates[17] + "\"";
    const Outcome run = Script(
        "new 1\ndefinecolor \"Spot\", 1, 0, 0, 100, 0\n"
        "inkdefaults? " + cyan + "\ninksettings? " + cyan + "\n"
        "setinkvalue " + cyan + ", 1, 700\ninkdefaults? " + cyan + "\ninksettings? " + cyan + "\n"
        "setinkvalue " + cyan + ", 0\ninkdefaults? " + cyan + "\ninksettings? " + cyan + "\n"
        "inkdefaults? \"Spot\"\nsetinkvalue \"Spot\", 1, 250\nsetinkvalue " + red + ", 1, 300\n"
        "saveas \"values.G65\"\nclose\nopen \"values.G65\"\n"
        "inkdefaults? \"Spot\"\ninkdefaults? " + red + "\nsetinkvalue " + red + ", 0\n"
        "inkdefaults? " + red + "\ntrapsettings?\ntrapsettings2?\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "0,610\n,,0,0\n1,610\n,,1,700\n0,610\n,,0,0\n0,0\n1,250\n1,300\n0,0\n"
                       "0,5,10,100,700,239,0\n1000,1,6500,1,1\n");
    struct Case {
        std::string line;
        const char* said;
    };
    const Case cases[] = {
        {"setinkvalue \"Nobody\", 1, 5", "line 2: 7223, argument 1"},
        {"setinkvalue \"Spot\", 2, 5", "line 2: 7223, argument 2"},
        {"setinkvalue \"Spot\", 1, 10001", "line 2: 7223, argument 3"},
        {"setinkvalue \"Spot\", 1, -1", "line 2: 7223, argument 3"},
        {"inkdefaults? \"Nobody\"", "line 2: 7223, argument 1"},
        {"inksettings? \"Nobody\"", "line 2: 7223, argument 1"},
    };
    for (const Case& c : cases) {
        const Outcome bad = Script("open \"values.G65\"\n" + c.line + "\n");
        EXPECT_EQ(bad.exitCode, 1) << c.line;
        EXPECT_EQ(bad.err.substr(0, std::strlen(c.said)), c.said) << c.line << ": " << bad.err;
    }
    EXPECT_EQ(Script("open \"values.G65\"\ninkdefaults? \"Spot\"\n").out, "1,250\n")
        << "a refused value changes nothing";
}

// The plug-in environment's small rows: a marked error answers 7266 once, then the plug-in
// library's last error; nothing? replies nothing; currentdirectory? the folder the script runs
// in.
TEST_F(ScriptProgram, TheEnvironmentRowsAnswerThePendingErrorAndTheFolder)
{
    const Outcome run = Script("markerrorpending\nlasterror?\nlasterror?\nnothing?\ncurrentdirectory?\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "7266\n0\n\n" + fs::canonical(m_root).string() + "\n");
}

// pubpath? names the publication's file once it has one; booklist? gives the numbering choice
// the book list was set with and the entries' paths; lasterrortext? gives the marked error's
// text once, then the (empty) text of the call's alerts.
TEST_F(ScriptProgram, TheEnvironmentQueriesNameThePublicationItsBookAndTheMarkedError)
{
    const Outcome none = Script("pubpath?\n");
    EXPECT_NE(none.exitCode, 0) << none.out;
    const Outcome run = Script("new 1\nsaveas \"a.G65\"\nnew 1\nsaveas \"b.G65\"\nbooklist?\n"
                               "booklist 2 2 \"a.G65\" \"b.G65\"\nbooklist?\npubpath?\n"
                               "markerrorpending\nlasterrortext?\nlasterrortext?\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string root = fs::canonical(m_root).string();
    const std::string paths = "0\n2,2," + root + "/a.G65," + root + "/b.G65\n" + root + "/b.G65\n";
    ASSERT_EQ(run.out.substr(0, paths.size()), paths);
    // The marked error's text (in the program's code page), then nothing.
    const std::string rest = run.out.substr(paths.size());
    EXPECT_GT(rest.size(), 3u) << rest;
    EXPECT_EQ(rest.find('\n'), rest.size() - 2) << rest;
    EXPECT_EQ(rest.substr(rest.size() - 2), "\n\n");
}

// A loopback web server over the test's folder "site" (python3 -m http.server on a free port).
class ScriptWeb : public ScriptProgram {
protected:
    void SetUp() override
    {
        ScriptProgram::SetUp();
        fs::create_directories(m_root / "site");
        fs::create_directories(m_root / "downloads");
        ASSERT_TRUE(m_server.Start((m_root / "site").string())) << m_server.Said();
    }
    void TearDown() override
    {
        m_server.Stop();
        ScriptProgram::TearDown();
    }
    std::string Url(const std::string& path) const { return m_server.Url(path); }
    // The script run with the downloads going to the test's folder "downloads".
    Outcome WebScript(const std::string& text) const
    {
        Write("s.lcs", text);
        return Shell("'XDG_DOWNLOAD_DIR=" + (m_root / "downloads").string() + "' 'http_proxy=' '" +
                     lc::testpaths::Program("lc65k") + "' --script s.lcs");
    }
    std::vector<std::string> Downloads() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_root / "downloads"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    LoopbackWebServer m_server;
};

// `place` of a URL downloads its document into the download folder and loads the place cursor
// with it; `openurl` downloads a publication and opens it, so that the following lines act on
// it. A document the server does not have fails the line and leaves no file.
TEST_F(ScriptWeb, ScriptsPlaceAndOpenTheDocumentsOfUrls)
{
    Write("site/t.txt", "Placed from the web\r\n");
    ASSERT_EQ(Script("new 2\nbox 10 10 100 60\nsaveas \"site/web.G65\"\n").exitCode, 0);

    const Outcome placed = WebScript("new 1\nplace \"" + Url("t.txt") + "\"\ntoolboxbutton?\n");
    EXPECT_EQ(placed.err, "line 3: 7215\n");
    EXPECT_EQ(Downloads(), std::vector<std::string>{"t.txt"});
    std::ifstream in(m_root / "downloads" / "t.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "Placed from the web\r\n");

    const Outcome opened = WebScript("openurl \"" + Url("web.G65") + "\"\nsaveas \"got.G65\"\n");
    ASSERT_EQ(opened.exitCode, 0) << opened.err;
    EXPECT_EQ(PageObjects("got.G65"), "1\n");
    EXPECT_EQ(WebScript("openurl \"web.G65\"\n").exitCode, 0) << "a local path does nothing";

    for (const std::string& line : {"place \"" + Url("none.txt") + "\"", "openurl \"" + Url("none.G65") + "\""}) {
        const Outcome bad = WebScript("new 1\n" + line + "\n");
        EXPECT_EQ(bad.exitCode, 1) << line;
        EXPECT_NE(bad.err.find("line 2: "), std::string::npos) << line << ": " << bad.err;
        EXPECT_EQ(Downloads().size(), 2u) << line;   // t.txt and web.G65 only
    }
}

// Create index from a script: the title keeps its first 31 characters (the state record's
// 32-byte field at 1338), the index story is written; without a publication 7215.
TEST_F(ScriptProgram, ScriptsCreateTheIndexWithATitleOfAtMost31Characters)
{
    const std::string title = "An index title of forty characters long!";
    ASSERT_EQ(title.size(), 40u);
    const Outcome run = Script("new 1\ncreateindex \"" + title + "\", 0, 0, 0\nsaveas \"ix.G65\"\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Outcome dump = Shell("'" + lc::testpaths::Program("lcstore") + "' dump ix.G65 1 0");
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    std::string bytes;
    // The full lines of 16 bytes as far as the title's field.
    for (std::size_t at = 0; at < dump.out.size() && bytes.size() < 1376;) {
        const std::size_t end = dump.out.find('\n', at);
        const std::string line = dump.out.substr(at, end - at);
        at = end == std::string::npos ? dump.out.size() : end + 1;
        unsigned offset = 0;
        if (line.size() < 54 || std::sscanf(line.c_str(), "%4x", &offset) != 1 || line[4] != ' ')
            continue;
        if (bytes.size() != offset)
            continue;
        for (int i = 0; i < 16; ++i)
            bytes += static_cast<char>(std::stoi(line.substr(6 + 3 * i, 2), nullptr, 16));
    }
    ASSERT_GE(bytes.size(), 1370u);
    EXPECT_EQ(std::string(bytes.c_str() + 1338), title.substr(0, 31));
    const Outcome lists = Shell("'" + lc::testpaths::Program("lcstore") +
                                "' lists ix.G65 | awk '$2 == 13 && $3 == 1 { n++ } END { print n }'");
    EXPECT_EQ(lists.out, "1\n") << "the index story";
    EXPECT_EQ(Script("createindex \"Index\", 0, 0, 0\n").err, "line 1: 7215\n");
}

}  // namespace
