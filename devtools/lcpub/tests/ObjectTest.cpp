// Objects inserted from files: embedded and linked, drawn from their presentations, kept in the
// file's object pool beside the hyperlinks through save, close and reopen.
#include "devtools/lcstore/tests/RunCommand.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/win/tests/PngReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

std::string Quoted(const fs::path& path)
{
    return "\"" + path.string() + "\"";
}

class LcPubObjectTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = fs::temp_directory_path() /
                   ("lcpub-object-" + std::to_string(getpid()) + "-" +
                    testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    fs::path Path(const std::string& name) const { return m_folder / name; }

    void WriteFile(const std::string& name, std::size_t size)
    {
        std::ofstream out(Path(name), std::ios::binary);
        for (std::size_t i = 0; i < size; ++i)
            out.put(static_cast<char>('A' + i % 26));
    }

    // lcpub on `script`; `environment` goes before the command ("PATH=... ").
    RunResult Lcpub(const std::string& script, const std::string& environment = {})
    {
        const fs::path file = Path("script." + std::to_string(++m_scripts));
        std::ofstream(file) << script;
        return RunCommand(environment + lc::testpaths::Program("lcpub") + " --defaults " +
                          Quoted(Path("config")) + " run " + Quoted(file));
    }

    // A stand-in for the desktop's opener, first on PATH: it writes how many arguments it got
    // and the first one into `record`, and keeps what it was handed: the file as
    // `record`.file and its folder's mode as `record`.mode.
    std::string FakeOpener(const fs::path& record)
    {
        fs::create_directories(Path("bin"));
        const fs::path opener = Path("bin") / "xdg-open";
        std::ofstream(opener) << "#!/bin/sh\ncp \"$1\" " << Quoted(record) << ".file 2>/dev/null; "
                              << "stat -c %a \"$(dirname \"$1\")\" > " << Quoted(record) << ".mode; "
                              << "printf '%s\\n%s' \"$#\" \"$1\" > " << Quoted(record)
                              << ".part && mv " << Quoted(record) << ".part " << Quoted(record)
                              << "\n";
        fs::permissions(opener, fs::perms::owner_all);
        return "PATH=" + Quoted(Path("bin")) + ":\"$PATH\" ";
    }

    // What the opener recorded, once it has (it runs on its own): {argument count, argument}.
    static std::vector<std::string> Recorded(const fs::path& record)
    {
        for (int i = 0; i < 500 && !fs::exists(record); ++i)
            usleep(10000);
        std::ifstream in(record);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // Pixels of the icon's text lines in a rendered page.
    static int IconPixels(const fs::path& png)
    {
        lc::win::testing::PngImage image;
        EXPECT_TRUE(lc::win::testing::ReadPng(png.string(), &image)) << png;
        int count = 0;
        for (std::size_t i = 0; i + 2 < image.rgb.size(); i += 3)
            count += image.rgb[i] == 70 && image.rgb[i + 1] == 90 && image.rgb[i + 2] == 160;
        return count;
    }

    // `gsf list` of the file: element path to size, with the control characters that start
    // OLE's own stream names left out.
    static std::map<std::string, long> GsfList(const fs::path& file)
    {
        std::map<std::string, long> out;
        const RunResult list = RunCommand("gsf list " + Quoted(file));
        EXPECT_EQ(list.status, 0) << list.output;
        std::istringstream lines(list.output);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string kind, name;
            long size = 0;
            if (!(words >> kind >> size >> name))
                continue;
            std::string plain;
            for (const char c : name)
                if (static_cast<unsigned char>(c) >= 0x20)
                    plain += c;
            out[plain] = size;
        }
        return out;
    }

    fs::path m_folder;
    int m_scripts = 0;
};

TEST_F(LcPubObjectTest, EmbeddedAndLinkedObjectsSurviveSaveAndReopenBesideTheHyperlinks)
{
    WriteFile("logo.eps", 33000);
    WriteFile("GPL-3", 35000);
    const RunResult run = Lcpub("new 1\n"
                                "object " + Quoted(Path("logo.eps")) + "\n"
                                "object " + Quoted(Path("GPL-3")) + " link\n"
                                "link 1 2\n"
                                "render " + Quoted(Path("before.png")) + "\n"
                                "save " + Quoted(Path("pub.g65")) + "\n"
                                "close\n"
                                "open " + Quoted(Path("pub.g65")) + "\n"
                                "links\n"
                                "render " + Quoted(Path("after.png")) + "\n"
                                "close\n"
                                "new 1\n"
                                "render " + Quoted(Path("empty.png")) + "\n");
    ASSERT_EQ(run.status, 0) << run.output;
    std::smatch embedded, linked;
    const std::string& out = run.output;
    ASSERT_TRUE(std::regex_search(out, embedded, std::regex("object: embedded, link id (\\d+)")))
        << out;
    ASSERT_TRUE(std::regex_search(out, linked, std::regex("object: linked, link id (\\d+)")))
        << out;
    EXPECT_THAT(out, HasSubstr("open: " + Path("pub.g65").string() + ", 1 page, 2 objects"));
    EXPECT_THAT(out, testing::ContainsRegex("2 HYPL \"[^\"]+ 2\""));

    // Both icons are drawn, before the save and from the reopened file alike.
    const int drawn = IconPixels(Path("before.png"));
    EXPECT_GT(drawn, 0);
    EXPECT_EQ(IconPixels(Path("after.png")), drawn);
    EXPECT_EQ(IconPixels(Path("empty.png")), 0);

    if (RunCommand("command -v gsf").status != 0)
        GTEST_SKIP() << "gsf (libgsf-bin) is not installed";
    const std::map<std::string, long> elements = GsfList(Path("pub.g65"));
    const std::string e = "ObjectPool/" + embedded[1].str() + "/";
    const std::string l = "ObjectPool/" + linked[1].str() + "/";
    ASSERT_TRUE(elements.count(e + "Ole10Native")) << out;
    EXPECT_GT(elements.at(e + "Ole10Native"), 33000) << "the embedded file's bytes";
    EXPECT_TRUE(elements.count(e + "OlePres000"));
    ASSERT_TRUE(elements.count(l + "Ole10Native"));
    EXPECT_LT(elements.at(l + "Ole10Native"), 1000) << "a linked object keeps no copy";
    EXPECT_TRUE(elements.count(l + "OlePres000"));
    EXPECT_TRUE(elements.count("ObjectPool/HyperContent/ObjectList"));
}

// An object carries one hyperlink: linking it again is refused and leaves the first alone.
TEST_F(LcPubObjectTest, ASecondHyperlinkOnTheSameObjectIsRefused)
{
    WriteFile("logo.eps", 4000);
    const std::string objects = "new 1\n"
                                "object " + Quoted(Path("logo.eps")) + "\n"
                                "object " + Quoted(Path("logo.eps")) + "\n"
                                "link 1 2\n";
    const RunResult twice = Lcpub(objects + "link 1 2\n");
    EXPECT_NE(twice.status, 0) << twice.output;
    EXPECT_THAT(twice.output, HasSubstr("link 1 2: failed"));
    EXPECT_THAT(twice.output, HasSubstr("code 25504"));
    const RunResult toUrl = Lcpub(objects + "link http://example.org/a 2\n");
    EXPECT_NE(toUrl.status, 0) << toUrl.output;
    EXPECT_THAT(toUrl.output, HasSubstr("code 25504"));
    const RunResult once = Lcpub(objects + "links\n");
    ASSERT_EQ(once.status, 0) << once.output;
    EXPECT_THAT(once.output, HasSubstr("2 HYPL"));
    EXPECT_THAT(once.output, testing::Not(HasSubstr("3 HYPL")));
}

// A hyperlink made in a saved publication is a change of its own: the close asks, and the
// save it answers keeps the hyperlink.
TEST_F(LcPubObjectTest, AHyperlinkAloneChangesThePublication)
{
    const std::string pub = Quoted(Path("pub.g65"));
    ASSERT_EQ(Lcpub("new 1\nbox\nbox\nsave " + pub + "\nclose\n").status, 0);
    const RunResult run = Lcpub("open " + pub + "\nlink 1 2\nlist\nclose yes\n"
                                "open " + pub + "\nlinks\nlist\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::size_t linked = run.output.find("link: hyperlink");
    ASSERT_NE(linked, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("objects on page 1, changed", linked), std::string::npos)
        << run.output;
    EXPECT_THAT(run.output, HasSubstr("question: save changes to pub.g65? yes"));
    EXPECT_THAT(run.output,
                testing::ContainsRegex("2 HYPL \"[^\"]+ 2\" on 4 [0-9]+ -1 -> 1"));
    EXPECT_THAT(run.output, HasSubstr("2 items"));
    // Reading the hyperlinks back is no change.
    EXPECT_THAT(run.output.substr(run.output.rfind("> list")),
                HasSubstr("objects on page 1\n")) << run.output;
}

TEST_F(LcPubObjectTest, AFileThatCannotBeReadMakesNoObject)
{
    const RunResult run = Lcpub("new 1\n"
                                "object " + Quoted(Path("missing.eps")) + "\n");
    EXPECT_NE(run.status, 0);
    EXPECT_THAT(run.output, HasSubstr("6815"));
    const RunResult linked = Lcpub("new 1\n"
                                   "object " + Quoted(m_folder) + " link\n"
                                   "list\n");
    EXPECT_NE(linked.status, 0);
    EXPECT_THAT(linked.output, HasSubstr("6819"));
}

TEST_F(LcPubObjectTest, TheVerbHandsTheOpenerTheFileAsOneArgument)
{
    WriteFile("my logo.eps", 4000);
    WriteFile("GPL 3", 500);
    const std::string opener = FakeOpener(Path("embedded.txt"));
    const RunResult run = Lcpub("new 1\n"
                                "object " + Quoted(Path("my logo.eps")) + "\n"
                                "verb 1\n",
                                opener);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> got = Recorded(Path("embedded.txt"));
    ASSERT_EQ(got.size(), 2u) << run.output;
    EXPECT_EQ(got[0], "1");
    // An embedded file is opened from a copy in a private folder, under its own name.
    const fs::path copy = got[1];
    EXPECT_THAT(run.output, HasSubstr("verb: opened " + copy.string()));
    EXPECT_EQ(copy.filename(), "my logo.eps");
    EXPECT_NE(copy.parent_path(), m_folder);
    std::string mode;
    std::getline(std::ifstream(Path("embedded.txt.mode")), mode);
    EXPECT_EQ(mode, "700");
    std::ifstream a(Path("embedded.txt.file"), std::ios::binary);
    std::ifstream b(Path("my logo.eps"), std::ios::binary);
    EXPECT_TRUE(std::equal(std::istreambuf_iterator<char>(a), std::istreambuf_iterator<char>(),
                           std::istreambuf_iterator<char>(b), std::istreambuf_iterator<char>()));
    // The private copy goes with its publication.
    EXPECT_FALSE(fs::exists(copy.parent_path()));

    // A linked file is opened where it is; once moved, the verb fails with 6816.
    const std::string linkOpener = FakeOpener(Path("linked.txt"));
    const RunResult linked = Lcpub("new 1\n"
                                   "object " + Quoted(Path("GPL 3")) + " link\n"
                                   "verb 1\n"
                                   "save " + Quoted(Path("linked.g65")) + "\n",
                                   linkOpener);
    ASSERT_EQ(linked.status, 0) << linked.output;
    EXPECT_EQ(Recorded(Path("linked.txt")), (std::vector<std::string>{"1", Path("GPL 3").string()}));
    fs::rename(Path("GPL 3"), Path("moved"));
    const RunResult moved = Lcpub("open " + Quoted(Path("linked.g65")) + "\nverb 1\n", linkOpener);
    EXPECT_NE(moved.status, 0);
    EXPECT_THAT(moved.output, HasSubstr("6816"));
}

}  // namespace
