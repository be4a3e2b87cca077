// The styles palette's outside program, started from a folder whose path has spaces with a
// program beside it that a command line split at the first space would start instead; names
// that would leave the folder refused; and the palette menus' labels kept within their
// 64-character buffer whatever the name and the format.
#include "color/ListPane.h"
#include "color/StylesPalette.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// An executable shell script that writes its arguments, one a line, to `record`.
void WriteRecorder(const fs::path& at, const fs::path& record)
{
    std::ofstream out(at);
    out << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << record.string() << ".tmp'\nmv '"
        << record.string() << ".tmp' '" << record.string() << "'\n";
    out.close();
    ASSERT_EQ(chmod(at.c_str(), 0755), 0);
}

std::string WaitForFile(const fs::path& file)
{
    for (int i = 0; i < 500 && !fs::exists(file); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class StyleToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = fs::path(::testing::TempDir()) / ("styletool-" + std::to_string(getpid()));
        fs::remove_all(m_root);
        m_folder = m_root / "My Tools";
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_root); }

    fs::path m_root;
    fs::path m_folder;
};

TEST_F(StyleToolTest, TheProgramOfTheFolderGetsItsFileAsOneArgument)
{
    WriteRecorder(m_folder / "styletool", m_root / "args");
    // What a command line cut at the space would start.
    WriteRecorder(m_root / "My", m_root / "wrong");
    ASSERT_EQ(StartStyleToolIn(m_folder.string(), "styletool", "styles list.txt"), lc::kNoErr);
    EXPECT_EQ(WaitForFile(m_root / "args"), (m_folder / "styles list.txt").string() + "\n");
    EXPECT_FALSE(fs::exists(m_root / "wrong"));
}

TEST_F(StyleToolTest, NamesThatLeaveTheFolderAreRefused)
{
    WriteRecorder(m_root / "outside", m_root / "ran");
    WriteRecorder(m_folder / "styletool", m_root / "ran");
    struct Case {
        std::string folder;
        std::string program;
        std::string argument;
    };
    const Case cases[] = {
        {m_folder.string(), "../outside", "x"},
        {m_folder.string(), "sub/styletool", "x"},
        {m_folder.string(), "..", "x"},
        {m_folder.string(), "", "x"},
        {m_folder.string(), "styletool", "../../etc/passwd"},
        {"My Tools", "styletool", "x"},   // not an absolute folder
        {m_folder.string(), "missing", "x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StartStyleToolIn(c.folder, c.program, c.argument), lc::kErrRefused)
            << c.folder << " " << c.program << " " << c.argument;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(fs::exists(m_root / "ran"));
}

TEST(MenuLabels, AreFormattedWithinTheirBuffer)
{
    const std::string longName(200, 'n');
    struct Case {
        std::string format;
        const char* name;
        std::string want;
    };
    const Case cases[] = {
        {"Edit \"%s\"...", "Body", "Edit \"Body\"..."},
        {"Edit \"%s\"...", longName.c_str(), "Edit \"" + std::string(57, 'n')},
        {"Plain", "Body", "Plain"},
        // A format that asks for a number is no format of a name: taken as text.
        {"Item %d %n", "Body", "Item %d %n"},
        {"%s", nullptr, ""},
        {"", "Body", ""},
    };
    for (const Case& c : cases) {
        char out[64];
        std::memset(out, 'x', sizeof out);
        FormatMenuLabel(out, sizeof out, c.format, c.name);
        EXPECT_EQ(std::string(out), c.want) << c.format;
        EXPECT_LT(std::strlen(out), sizeof out);
    }
}

}  // namespace
