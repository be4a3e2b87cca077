/*
 * Runs the start-up checks in scripted surroundings: queued responders answer the message boxes
 * and record them, a substitute procedure supplies the memory figures, and the path tests work on
 * real files in the settings folder. An answer has to be queued before the call that raises its
 * box. Texts come from built-in strings until LoadResourceLibrary has been called, so a test that
 * needs the library's strings loads it first. The path tests also change the process's current
 * folder and put it back.
 */
#include "app/StartupChecks.h"

#include "app/ResourceLibrary.h"
#include "app/tests/StartupTestSupport.h"
#include "platform/win/Files.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModalResponder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using lc::win::ModalCall;
using lc::win::ModalKind;

// Holds copies of what a box showed, so a test can check them after the call that raised it has
// returned.
struct Box {
    std::string text;
    std::string caption;
    UINT style = 0;
};

// Answers the next message box with `answer` and keeps what it showed.
void AnswerBox(int answer, std::vector<Box>* shown)
{
    // The responder keeps the pointer `shown`, so the caller's vector must live until the box has
    // been answered.
    lc::win::PushModalResponder(ModalKind::MessageBox, [answer, shown](const ModalCall& call) {
        // A null text or caption is kept as an empty string, since std::string cannot be built
        // from null.
        shown->push_back({call.text ? call.text : "", call.caption ? call.caption : "",
                          call.style});
        return static_cast<LRESULT>(answer);
    });
}

// ScriptedMemory has no parameter for a test's figures, so they reach it through this static. They
// outlast a test, so each one sets them before it runs the check.
StartupMemoryStatus& Memory()
{
    static StartupMemoryStatus status;
    return status;
}

bool ScriptedMemory(StartupMemoryStatus* status)
{
    *status = Memory();
    return true;
}

class StartupChecksTest : public testing::Test {
protected:
    // Takes the scripted figures away so that they do not reach the tests that follow.
    void TearDown() override { SetStartupMemoryProc(nullptr); }
    StartupSettings m_settings;
};

TEST_F(StartupChecksTest, StartupErrorsShowTheirBuiltInTextsAndNothingElse)
{
    const char* const texts[] = {"Cannot find Leafcraft's resource file lc65.rsl.",
                                 "Cannot find Leafcraft's resource directory.",
                                 "Cannot find Leafcraft's registry settings."};
    for (int index = 1; index <= 3; ++index) {
        std::vector<Box> shown;
        AnswerBox(IDOK, &shown);
        ShowStartupError(index);
        ASSERT_EQ(shown.size(), 1u) << index;
        EXPECT_EQ(shown[0].text, texts[index - 1]);
        EXPECT_EQ(shown[0].caption, "Cannot Run Leafcraft");
        EXPECT_NE(shown[0].style & MB_SYSTEMMODAL, 0u);
    }
    // Clears the log of the three boxes above, so the empty log below speaks only for the indexes
    // outside 1 to 3.
    lc::win::ResetModalResponders();
    for (int index : {0, 4, -1})
        ShowStartupError(index);
    EXPECT_TRUE(lc::win::ModalLog().empty());
}

struct MemoryCase {
    const char* what;
    std::uint64_t phys;
    std::uint64_t swap;
    int answer;       // 0: no box expected
    // 0 lets the start-up go on; 3 is returned when the warning is dismissed.
    std::int16_t result;
};

TEST_F(StartupChecksTest, TheMemoryCheckWarnsOnlyWhenShortAndOkGoesOn)
{
    // Without swap 12 MB are needed, so 10 MB raises the box. With swap the two figures count
    // together: 4 + 4 MB reaches the 8 MB needed, and 1 + 1 MB falls short but still passes
    // without a box.
    const MemoryCase cases[] = {
        {"plenty without swap", 64u << 20, 0, 0, 0},
        {"exactly the 12 MB needed without swap", kMemoryNeededWithoutSwap, 0, 0, 0},
        {"8 MB is enough with swap", 4u << 20, 4u << 20, 0, 0},
        {"short with swap, but the block can be had", 1u << 20, 1u << 20, 0, 0},
        {"short without swap, OK goes on", 10u << 20, 0, IDOK, 0},
        {"short without swap, the box dismissed", 10u << 20, 0, IDCANCEL, 3},
    };
    SetStartupMemoryProc(&ScriptedMemory);
    for (const MemoryCase& c : cases) {
        SCOPED_TRACE(c.what);
        lc::win::ResetModalResponders();
        Memory() = {c.phys, c.swap};
        std::vector<Box> shown;
        if (c.answer)
            AnswerBox(c.answer, &shown);
        EXPECT_EQ(CheckStartupMemory(), c.result);
        EXPECT_EQ(shown.size(), c.answer ? 1u : 0u);
        // `shown` is filled only by a queued responder, so the log is compared as well, to catch a
        // box that no case expected.
        EXPECT_TRUE(lc::win::ModalLog().size() == shown.size());
    }
}

TEST_F(StartupChecksTest, TheWarningNamesWhatIsNeededAndWhatIsThere)
{
    SetStartupMemoryProc(&ScriptedMemory);
    // 1000 * 1024 bytes is the 1000K of the message; with no swap the need is 12 MB, shown as
    // 12288K.
    Memory() = {1000 * 1024, 0};
    std::vector<Box> shown;
    AnswerBox(IDOK, &shown);
    EXPECT_EQ(CheckStartupMemory(), 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Leafcraft 6.0 needs 12288K, 1000K available. Continue ?")
        << "built-in while no library is loaded";
    EXPECT_EQ(shown[0].caption, "Warning");
    EXPECT_NE(shown[0].style & MB_ICONEXCLAMATION, 0u);

    ASSERT_TRUE(LoadResourceLibrary());
    shown.clear();
    AnswerBox(IDOK, &shown);
    EXPECT_EQ(CheckStartupMemory(), 0);
    ASSERT_EQ(shown.size(), 1u);
    // The library's wording may differ from the built-in text, so only the two figures are looked
    // for. The absence of '%' shows that no placeholder was left unfilled.
    EXPECT_NE(shown[0].text.find("12288K"), std::string::npos) << shown[0].text;
    EXPECT_NE(shown[0].text.find("1000K"), std::string::npos) << shown[0].text;
    EXPECT_EQ(shown[0].text.find('%'), std::string::npos) << shown[0].text;
}

TEST_F(StartupChecksTest, StartupStringsComeFromTheLibraryOnly)
{
    // The buffer and the length start with wrong values, so the checks show that a missing string
    // still writes "" and 0.
    char buffer[8] = "x";
    int length = -1;
    EXPECT_EQ(LoadStartupString(kStringDefaultExtension, buffer, sizeof buffer, &length),
              kLoadStringMissing)
        << "no library yet";
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(length, 0);
    ASSERT_TRUE(LoadResourceLibrary());
    EXPECT_EQ(LoadStartupString(kStringDefaultExtension, buffer, sizeof buffer, &length), 0);
    EXPECT_STREQ(buffer, "G65");
    EXPECT_EQ(length, 3);
    // A size of 3 leaves room for two characters and the terminator, so "G65" comes back as "G6".
    EXPECT_EQ(LoadStartupString(kStringDefaultExtension, buffer, 3, &length), 0);
    EXPECT_STREQ(buffer, "G6") << "size - 1 bytes at most";
    EXPECT_EQ(LoadStartupString(65000, buffer, sizeof buffer, &length), kLoadStringMissing);
}

TEST_F(StartupChecksTest, TheCanonicalPathResolvesTheFolderAndKeepsTheListedName)
{
    const fs::path real = m_settings.Folder() / "real";
    fs::create_directories(real);
    std::ofstream(real / "Pub.G65") << "x";
    fs::create_directory_symlink(real, m_settings.Folder() / "link");
    const std::string expected = fs::canonical(real / "Pub.G65").string();

    char buffer[MAX_PATH] = {};
    GetCanonicalPath((m_settings.Folder() / "link" / "." / "Pub.G65").c_str(), buffer);
    EXPECT_EQ(std::string(buffer), expected);

    const fs::path before = fs::current_path();
    fs::current_path(real);
    GetCanonicalPath("Pub.G65", buffer);
    // The folder is put back before the check, as it belongs to the whole process.
    fs::current_path(before);
    EXPECT_EQ(std::string(buffer), expected) << "relative to the current folder";

    const std::string tooLong = "/" + std::string(300, 'a');
    // In turn: a file that does not exist, a pattern although Pub.G65 would match it, an empty
    // path, and a path of 301 characters, longer than MAX_PATH.
    const std::string empties[] = {(real / "none.G65").string(), (real / "*.G65").string(), "",
                                   tooLong};
    for (const std::string& empty : empties) {
        std::strcpy(buffer, "stale");
        GetCanonicalPath(empty.c_str(), buffer);
        EXPECT_STREQ(buffer, "") << empty;
    }
}

TEST_F(StartupChecksTest, CommandLinePathsAreMadeWholeWithTheDefaultExtension)
{
    ASSERT_TRUE(LoadResourceLibrary());
    // Resolved first, because the expected paths must match the current folder as the system
    // reports it, with links followed.
    const fs::path folder = fs::canonical(m_settings.Folder());
    std::ofstream(folder / "brochure.G65") << "x";
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    struct Case {
        const char* argument;
        std::string expected;
    };
    // Leading blanks are dropped, a bare final dot still gets the extension, and an extension
    // already given stays. The dot in "sub.dir" belongs to a folder and does not count as one.
    // Only brochure.G65 exists, so the file need not be there.
    const Case cases[] = {
        {"brochure", (folder / "brochure.G65").string()},
        {"   brochure.G65", (folder / "brochure.G65").string()},
        {"letter.", (folder / "letter.G65").string()},
        {"letter.T65", (folder / "letter.T65").string()},
        {"sub.dir/letter", (folder / "sub.dir" / "letter.G65").string()},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(MakeCommandLinePath(c.argument, &out), lc::kNoErr) << c.argument;
        EXPECT_EQ(out, c.expected) << c.argument;
    }
    // Starts stale to show that a failure empties the result.
    std::string out = "stale";
    EXPECT_NE(MakeCommandLinePath("   ", &out), lc::kNoErr);
    EXPECT_EQ(out, "");
    EXPECT_NE(MakeCommandLinePath(("/" + std::string(400, 'a')).c_str(), &out), lc::kNoErr);
    EXPECT_NE(MakeCommandLinePath(nullptr, &out), lc::kNoErr);
    // The checks since the change of folder are all EXPECT: a failing ASSERT would return early
    // and leave later tests in the wrong folder.
    fs::current_path(before);
}

}  // namespace
