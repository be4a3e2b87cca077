/*
 * Calls RunCommand inside the test process and checks its exit code, its two output texts and the
 * files it writes. Apart from the cut-paper test, the filter loaded is a probe library whose state
 * the fixture shares: a test sets the probe's behaviour there, runs a command, then reads which
 * calls and values reached it. Because the process is shared, the random generator and the
 * environment can be checked the same way. The last test starts the built program instead, to see
 * the exit code come back from a real process.
 */
#include "devtools/lcfilter/LcFilter.h"

#include "platform/base/tests/TestPaths.h"
#include "platform/crt/Rand.h"
#include "platform/filterhost/Descriptor.h"
#include "platform/filterhost/HostTestSupport.h"
#include "platform/filterhost/tests/ProbeFilter.h"
#include "platform/filterhost/tests/ProbeLibrary.h"
#include "platform/image/ImageFile.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using lc::testpaths::ProbeLibrary;

using namespace lc::lcfilter;
using lc::filterhost::probe::ProbeMode;
using lc::filterhost::probe::ProbeState;
using lc::image::PixelMode;

class LcFilter : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body, but TearDown still runs, so whatever was set up
    // before the failure is released there.
    void SetUp() override
    {
        // Holding the probe open keeps its state across the command's own load and unload.
        m_probe = dlopen(ProbeLibrary().c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_probe, nullptr) << dlerror();
        // Loading a library that is already loaded answers the same instance, so the state behind
        // this pointer is the one the command's filter works on. It is reset at once, since a
        // library that stayed loaded would keep values from before.
        auto stateOf = reinterpret_cast<ProbeState* (*)()>(dlsym(m_probe, "ProbeStateOf"));
        ASSERT_NE(stateOf, nullptr);
        probe = stateOf();
        *probe = ProbeState{};
        // The process id and the test's name keep the folders of test programs running side by
        // side apart, so no run finds an output another one wrote.
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = std::filesystem::temp_directory_path() /
                 ("lcfilter-" + std::to_string(getpid()) + "-" + test->name());
        std::filesystem::create_directories(folder);
        input = (folder / "in.png").string();
        outputPath = (folder / "out.png").string();
        source = lc::filterhost::testing::MakeImage(6, 4, PixelMode::Rgb);
        ASSERT_EQ(lc::image::WriteImageFile(input, source), lc::kNoErr);
    }
    // The error_code form keeps a failed removal from throwing, which would leave the library
    // open. The handle is null when dlopen failed in SetUp.
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        if (m_probe)
            dlclose(m_probe);
    }

    // Replaces out and err on each call, so checks after it see the texts of the latest run alone.
    // A test that needs an earlier text must look at it before calling again.
    int Command(std::vector<std::string> args)
    {
        std::ostringstream outText, errText;
        const int code = RunCommand(args, outText, errText);
        out = outText.str();
        err = errText.str();
        return code;
    }
    // A complete run over the fixture's input, with the extra options at the end; tests of a
    // missing option or of another path spell out their arguments instead.
    std::vector<std::string> RunArgs(std::vector<std::string> extra = {})
    {
        std::vector<std::string> args = {"run", ProbeLibrary(), "--in", input, "--out",
                                         outputPath};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    // Points into the probe library, so it is valid only until TearDown closes m_probe. Assigning
    // ProbeState{} between two runs of one test drops the recorded calls and also the settings,
    // which must then be made again.
    ProbeState* probe = nullptr;
    std::filesystem::path folder;
    std::string input, outputPath, out, err;
    lc::image::Image source;

private:
    void* m_probe = nullptr;
};

// The probe inverts each value, so 10 becomes 245. PNG is lossless, which allows an exact
// comparison. The size and mode are asserted first because the loop indexes the result by the
// source's length.
TEST_F(LcFilter, RunWritesTheFilteredImage)
{
    ASSERT_EQ(Command(RunArgs()), kExitOk) << err;
    lc::image::Image result;
    ASSERT_EQ(lc::image::ReadImageFile(outputPath, {}, &result), lc::kNoErr);
    ASSERT_EQ(result.width, 6);
    ASSERT_EQ(result.height, 4);
    ASSERT_EQ(result.mode, PixelMode::Rgb);
    for (std::size_t i = 0; i < source.pixels.size(); ++i)
        ASSERT_EQ(result.pixels[i], 255 - source.pixels[i]) << i;
}

TEST_F(LcFilter, SelectionAndColoursReachTheFilter)
{
    // The rectangle is given as top, left, bottom, right: 1,2,3,5 must arrive with left 2 and
    // bottom 3. The numbers within each option differ, so swapped edges or colour channels would
    // show.
    ASSERT_EQ(Command(RunArgs({"--rect", "1,2,3,5", "--fg", "1,2,3", "--bg", "4,5,6",
                               "--max-space", "1000000"})),
              kExitOk)
        << err;
    EXPECT_EQ(probe->atPrepare.filterRect.left, 2);
    EXPECT_EQ(probe->atPrepare.filterRect.bottom, 3);
    EXPECT_EQ(probe->atPrepare.foreColor[2], 3);
    EXPECT_EQ(probe->atPrepare.backColor[0], 4);
    EXPECT_EQ(probe->atPrepare.maxSpace, 1000000);
    EXPECT_EQ(probe->calls.front().selector, lc::filter::kFilterSelectorPrepare);
}

// The dialog is for a person at a display: without one the run stops before the filter is
// called and writes nothing.
TEST_F(LcFilter, TheDialogWithoutADisplayIsRefused)
{
    struct Case {
        const char* display;  // null: DISPLAY unset
        const char* says;
    };
    // The two ways to have no display: the variable is missing, or it names a server that does not
    // answer. The second case relies on no X server running as number 4093.
    const Case cases[] = {
        {nullptr, "DISPLAY is not set"},
        {":4093", "the display :4093 could not be opened"},
    };
    const char* saved = std::getenv("DISPLAY");
    // A copy, because the pointer from getenv may no longer hold the old value once setenv or
    // unsetenv has changed the variable.
    const std::string before = saved != nullptr ? saved : "";
    for (const Case& c : cases) {
        *probe = ProbeState{};
        if (c.display != nullptr)
            setenv("DISPLAY", c.display, 1);
        else
            unsetenv("DISPLAY");
        // The loop uses EXPECT throughout: an ASSERT would return from the test before DISPLAY is
        // restored, and later tests in this process would inherit the changed value.
        EXPECT_EQ(Command(RunArgs({"--dialog"})), kExitUsage) << c.says;
        EXPECT_NE(err.find("--dialog shows the filter's dialog on an X display"), std::string::npos)
            << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_TRUE(probe->calls.empty());
        EXPECT_FALSE(std::filesystem::exists(outputPath));
    }
    // An unset variable is put back as unset, not as an empty string, which a program can tell
    // apart.
    if (saved != nullptr)
        setenv("DISPLAY", before.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

TEST_F(LcFilter, RecordedValuesReplay)
{
    probe->useScripting = true;
    const std::string record = (folder / "values.json").string();
    ASSERT_EQ(Command(RunArgs({"--set", "Levl=7", "--set", "Shap=Crcl", "--set", "Flag=yes",
                               "--record", record})),
              kExitOk)
        << err;
    const std::vector<std::string> firstLog = probe->readLog;
    // The values are logged here in the order of the --set options, and the text yes has become 1.
    // The replay below logs Flag before Shap, so it is compared with a list of its own.
    EXPECT_EQ(firstLog, (std::vector<std::string>{"Levl=7", "Shap=Crcl", "Flag=1"}));
    std::ifstream file(record);
    std::stringstream json;
    json << file.rdbuf();
    lc::filterhost::Descriptor recorded;
    ASSERT_EQ(lc::filterhost::DescriptorFromJson(json.str(), &recorded), lc::kNoErr) << json.str();
    EXPECT_EQ(recorded.Find(lc::filter::FourCc("Levl"))->integer, 7);

    *probe = ProbeState{};
    // The reset above cleared this setting along with the log of the first run.
    probe->useScripting = true;
    ASSERT_EQ(Command(RunArgs({"--replay", record})), kExitOk) << err;
    EXPECT_EQ(probe->readLog.size(), 4u);  // the three values and the texture the filter wrote
    EXPECT_EQ(std::vector<std::string>(probe->readLog.begin(), probe->readLog.begin() + 3),
              (std::vector<std::string>{"Levl=7", "Flag=1", "Shap=Crcl"}));
}

TEST_F(LcFilter, SeedRestartsTheSharedGenerator)
{
    // The command draws from the same generator as this test. After seed 5 and a run in which the
    // probe draws nothing, the next number is the first of the sequence, the same one CrtSrand(5)
    // gives. If the seed were ignored, or restarted at another point than before the filter, the
    // two could differ.
    ASSERT_EQ(Command(RunArgs({"--seed", "5"})), kExitOk) << err;
    const int afterRun = CrtRand();
    CrtSrand(5);
    EXPECT_EQ(afterRun, CrtRand());
}

TEST_F(LcFilter, ExitCodesSayWhoFailed)
{
    const std::string record = (folder / "r.json").string();
    const std::string badJson = (folder / "bad.json").string();
    // A JSON text that breaks off inside its list, so the file can be read but not parsed.
    std::ofstream(badJson) << "{\"items\": [";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int expected;
        const char* says;
    };
    // Each case breaks one thing in an otherwise usable command: 256 is one past the largest
    // colour value, 1,2,3 lacks the fourth edge, and 0,0,9,9 reaches beyond the 6 x 4 source. The
    // text to find matters as much as the code, since all these cases answer kExitUsage and a
    // wrong reason would otherwise pass.
    const std::vector<Case> cases = {
        {"no command", {}, kExitUsage, "no command"},
        {"unknown command", {"frobnicate"}, kExitUsage, "unknown command"},
        {"unknown option", RunArgs({"--fast"}), kExitUsage, "unknown option"},
        {"no output", {"run", ProbeLibrary(), "--in", input}, kExitUsage, "--out"},
        {"record and replay", RunArgs({"--record", record, "--replay", record}), kExitUsage,
         "do not go together"},
        {"bad colour", RunArgs({"--fg", "1,2,256"}), kExitUsage, "--fg"},
        {"bad rectangle", RunArgs({"--rect", "1,2,3"}), kExitUsage, "--rect"},
        {"rectangle outside", RunArgs({"--rect", "0,0,9,9"}), kExitUsage, "selection"},
        {"missing library", {"run", "/nonexistent/lib.so", "--in", input, "--out", outputPath},
         kExitUsage, "cannot load"},
        {"missing input", {"run", ProbeLibrary(), "--in", "/nonexistent.png", "--out",
                           outputPath},
         kExitUsage, "nonexistent.png"},
        {"unknown key", RunArgs({"--set", "Nope=1"}), kExitUsage, "unknown key"},
        {"bad replay", RunArgs({"--replay", badJson}), kExitUsage, "bad.json"},
        {"missing replay", RunArgs({"--replay", "/nonexistent.json"}), kExitUsage, "cannot read"},
        {"output of no known format",
         {"run", ProbeLibrary(), "--in", input, "--out", (folder / "out.bmp").string()},
         kExitUsage, "ends in none of .png, .tif, .tiff, .jpg and .jpeg"},
        {"output without an extension",
         {"run", ProbeLibrary(), "--in", input, "--out", (folder / "out").string()},
         kExitUsage, "ends in none of"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Command(c.args), c.expected) << c.what;
        EXPECT_NE(err.find(c.says), std::string::npos) << c.what << ": " << err;
    }
    // Checked once after the loop, as none of the cases may leave one of these files behind.
    EXPECT_FALSE(std::filesystem::exists(outputPath));
    EXPECT_FALSE(std::filesystem::exists(folder / "out.bmp"));
}

TEST_F(LcFilter, AnOutputOfNoKnownFormatIsRefusedBeforeTheFilterRuns)
{
    const std::string bmp = (folder / "out.bmp").string();
    EXPECT_EQ(Command({"run", ProbeLibrary(), "--in", input, "--out", bmp}), kExitUsage);
    // The exit code and the missing file would be the same if the refusal came after the effect
    // had run; the empty call list shows that it came before.
    EXPECT_TRUE(probe->calls.empty()) << probe->calls.size() << " calls";
    EXPECT_FALSE(std::filesystem::exists(bmp));
}

TEST_F(LcFilter, TheOutputsFormatFollowsItsExtensionInAnyCase)
{
    struct Case {
        const char* name;
        std::string signature;  // the file's first bytes
    };
    // The lengths are given because the TIFF signature ends in a zero byte: built from the bare
    // literal, the string would stop after three characters and the zero would go unchecked.
    const std::string png("\x89PNG\r\n\x1a\n", 8);
    const std::string tiff("II*\0", 4);
    const std::string jpeg("\xff\xd8\xff", 3);
    // Upper and mixed case must choose the same format as lower case, and dotted.name.tif shows
    // that the last dot starts the extension.
    const Case cases[] = {
        {"out.png", png},   {"OUT.PNG", png},   {"out.Png", png},    {"out.tif", tiff},
        {"out.TIF", tiff},  {"out.tiff", tiff}, {"out.TiFf", tiff},  {"dotted.name.tif", tiff},
        {"out.jpg", jpeg},  {"out.JPG", jpeg},  {"out.jpeg", jpeg},  {"out.JpEg", jpeg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (folder / c.name).string();
        ASSERT_EQ(Command({"run", ProbeLibrary(), "--in", input, "--out", path}), kExitOk)
            << err;
        std::ifstream file(path, std::ios::binary);
        std::string head(c.signature.size(), '\0');
        file.read(head.data(), static_cast<std::streamsize>(head.size()));
        EXPECT_EQ(head, c.signature);
        lc::image::Image result;
        ASSERT_EQ(lc::image::ReadImageFile(path, {}, &result), lc::kNoErr)
            << lc::image::LastImageError();
        // Sizes are compared but not pixel values, because the JPEG cases are lossy.
        EXPECT_EQ(result.width, source.width);
        EXPECT_EQ(result.pixels.size(), source.pixels.size());
    }
}

TEST_F(LcFilter, AJpegPhotoIsTakenAsInput)
{
    // The fixture's source stored as JPEG. Its values may shift in the compression, so the result
    // is checked for size and mode only.
    const std::string photo = (folder / "photo.jpg").string();
    ASSERT_EQ(lc::image::WriteImageFile(photo, source), lc::kNoErr) << lc::image::LastImageError();
    ASSERT_EQ(Command({"run", ProbeLibrary(), "--in", photo, "--out", outputPath}), kExitOk)
        << err;
    lc::image::Image result;
    ASSERT_EQ(lc::image::ReadImageFile(outputPath, {}, &result), lc::kNoErr);
    EXPECT_EQ(result.width, source.width);
    EXPECT_EQ(result.height, source.height);
    EXPECT_EQ(result.mode, PixelMode::Rgb);
}

TEST_F(LcFilter, MessagesNameTheFileOnce)
{
    const std::string damaged = (folder / "damaged.png").string();
    std::ofstream(damaged) << "neither a PNG nor a TIFF";
    const std::string missingLibrary = (folder / "libmissing.so").string();
    // An existing file that is no library, so loading fails on its contents and not on its
    // absence. The loader's own error text usually starts with the path, so a message that adds
    // the path again would name it twice.
    const std::string notALibrary = input;
    const std::string unwritable = (folder / "no-such-folder" / "out.png").string();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string file;
    };
    const std::vector<Case> cases = {
        {"missing input", {"run", ProbeLibrary(), "--in", "/nonexistent.png", "--out",
                           outputPath},
         "/nonexistent.png"},
        {"input of no known format", {"run", ProbeLibrary(), "--in", damaged, "--out",
                                      outputPath},
         damaged},
        {"output in a missing folder", {"run", ProbeLibrary(), "--in", input, "--out",
                                        unwritable},
         unwritable},
        {"output of no known format", {"run", ProbeLibrary(), "--in", input, "--out",
                                       (folder / "out.bmp").string()},
         (folder / "out.bmp").string()},
        {"missing library", {"run", missingLibrary, "--in", input, "--out", outputPath},
         missingLibrary},
        {"not a library", {"run", notALibrary, "--in", input, "--out", outputPath}, notALibrary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Command(c.args), kExitUsage);
        // The second search starts one character after the first hit and so finds any repetition.
        // The ASSERT between them is needed: npos + 1 wraps to 0, and the second search would then
        // start from the beginning.
        const std::size_t first = err.find(c.file);
        ASSERT_NE(first, std::string::npos) << err;
        EXPECT_EQ(err.find(c.file, first + 1), std::string::npos) << err;
    }
}

TEST_F(LcFilter, TimeReportsReadingTheEffectAndWritingApart)
{
    ASSERT_EQ(Command(RunArgs()), kExitOk) << err;
    EXPECT_EQ(out.find("seconds:"), std::string::npos) << out;
    ASSERT_EQ(Command(RunArgs({"--time"})), kExitOk) << err;
    // The -1 start values fail the checks below unless a number was really read.
    double read = -1, effect = -1, rate = -1, write = -1;
    const std::size_t at = out.find("lcfilter: seconds: ");
    ASSERT_NE(at, std::string::npos) << out;
    // sscanf stops at the first text that does not match, so an answer of 4 also confirms the
    // wording between the numbers.
    ASSERT_EQ(std::sscanf(out.c_str() + at,
                          "lcfilter: seconds: read %lf, effect %lf (%lf megapixels/s), write %lf",
                          &read, &effect, &rate, &write),
              4)
        << out;
    // Zero is accepted because the run is so small: 24 pixels in a millisecond are 0.024
    // megapixels per second, and short times may be printed as 0.
    EXPECT_GE(read, 0);
    EXPECT_GE(effect, 0);
    EXPECT_GE(rate, 0);
    EXPECT_GE(write, 0);
}

// The cut-paper effect makes about (2 x levels + 3) continue calls a row on RGB images, each
// with progress: a guard bound to a multiple of the height stopped it on any image taller than
// about 142 rows.
TEST_F(LcFilter, TheCutPaperEffectFinishesAtItsDefaultsOnATallImage)
{
    const lc::image::Image tall = lc::filterhost::testing::MakeImage(240, 180, PixelMode::Rgb);
    // Overwrites the fixture's input, while source still holds the small image; the checks below
    // therefore use 240 and 180 directly.
    ASSERT_EQ(lc::image::WriteImageFile(input, tall), lc::kNoErr);
    ASSERT_EQ(Command({"run", lc::testpaths::FilterLibrary("pelidra"), "--in", input, "--out",
                       outputPath}),
              kExitOk)
        << err;
    unsigned width = 0, height = 0, calls = 0;
    const std::size_t at = out.find(" written (");
    ASSERT_NE(at, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + at, " written (%u x %u, %u continue calls)", &width,
                          &height, &calls),
              3)
        << out;
    // The bound for 180 rows is 1720 calls. With 4 levels a row takes 11 calls, 1980 in all, which
    // is past it; at 142 rows 1562 calls would still fit under 1568. Fewer calls than this would
    // mean that the test no longer reaches the case it is for.
    EXPECT_GT(calls, 4u * 180 + 1000);
    lc::image::Image result;
    ASSERT_EQ(lc::image::ReadImageFile(outputPath, {}, &result), lc::kNoErr);
    EXPECT_EQ(result.width, 240);
    EXPECT_EQ(result.height, 180);
    EXPECT_EQ(result.mode, PixelMode::Rgb);
}

TEST_F(LcFilter, FilterFailuresExitWithOne)
{
    // Failure reported by the filter itself: its result appears in the message as number and text.
    probe->prepareResult = lc::filter::kFilterErrMemory;
    EXPECT_EQ(Command(RunArgs()), kExitFilterFailed);
    EXPECT_NE(err.find("-108: not enough memory"), std::string::npos) << err;

    *probe = ProbeState{};
    // Failure found by the host: the probe never finishes, and the run ends because the host stops
    // it. The reset above is needed, or the run would already fail at prepare with the memory
    // error. Both cases exit alike, so the messages tell them apart.
    probe->mode = ProbeMode::Endless;
    EXPECT_EQ(Command(RunArgs()), kExitFilterFailed);
    EXPECT_NE(err.find("continue calls"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(outputPath));
}

TEST_F(LcFilter, InfoShowsPropertyListAndTerminology)
{
    ASSERT_EQ(Command({"info", ProbeLibrary()}), kExitOk) << err;
    // The pieces are searched for one by one, so their order in the report is free. Names outside
    // ASCII are given as bytes and must appear unchanged. The two spaces after Pth are intended:
    // four-character codes keep their trailing blank, and a separator follows.
    for (const char* expected :
         {"name: Probe...", "category: \xe6\xb5\x8b\xe8\xaf\x95", "kind: 8BFM, interface 3.0",
          "entry: ENTRYPOINT1", "modes: grey RGB", "event: Fltr Prob, terminology 128",
          "'Levl' long \"level\"", "'Shap' Shap \"\xe5\xbd\xa2\xe7\x8a\xb6\": 0 'Sqre' \"square\"",
          "'Txtr' Pth  \"texture file\"", "preserved transparency, no selection: 10 1 1 0"})
        EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
}

TEST_F(LcFilter, ProgramAnswersItsExitCodes)
{
    // Covers what the other tests bypass: main dropping the program name from the arguments and
    // returning RunCommand's answer to the system.
    const std::string program = lc::testpaths::Program("lcfilter");
    const std::string quiet = " >/dev/null 2>&1";
    int status = std::system((program + " info '" + ProbeLibrary() + "'" + quiet).c_str());
    // std::system answers a wait status, not an exit code; WEXITSTATUS has a meaning only once
    // WIFEXITED has confirmed a normal end.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kExitOk);
    // A run without a library or files is a usage error, so the program must exit with 2.
    status = std::system((program + " run" + quiet).c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kExitUsage);
}

}  // namespace
