// Runs the rescomp and resdump programs as the build runs them.
#include "devtools/rescomp/OutputFiles.h"
#include "devtools/rescomp/ResourceDump.h"
#include "devtools/rescomp/ScriptCompiler.h"
#include "platform/base/CodePage.h"
#include "platform/base/DurableWrite.h"
#include "platform/base/FaultInjector.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/resources/Resources.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Without LC_TEST_DATA the path is relative, so the tests then find their scripts only when
// started from the folder that holds tests/data.
std::filesystem::path DataFolder()
{
    const char* data = std::getenv("LC_TEST_DATA");
    return data ? std::filesystem::path(data) : std::filesystem::path("tests/data");
}

// Commands go through a shell. Single quotes keep spaces and `$` in a path from being split or
// expanded; the path itself must hold no single quote, which would end the quoting early.
std::string Quoted(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

struct RunResult {
    // Stays -1 when the pipe could not be opened, so such a run can't be taken for an exit code of
    // 0, 1 or 2.
    int status = -1;
    std::string output;  // stdout and stderr together
};

// Runs the command through popen and waits for it to end. Since stderr is folded into stdout, a
// test can look for an error message, or for complete silence, in one string.
RunResult RunCommand(const std::string& command)
{
    RunResult result;
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    char chunk[4096];
    std::size_t got = 0;
    // Reads until end of file before pclose. A program with much to say would otherwise block on a
    // full pipe, or be cut off when the reading end closes. Appending by count keeps any zero
    // bytes.
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        result.output.append(chunk, got);
    const int status = pclose(pipe);
    // pclose gives a wait status, not an exit code: an exit code of 2 has to be unpacked with
    // WEXITSTATUS. A shell ended by a signal has no exit code and is reported as -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators skip no whitespace and don't stop at zero bytes, so binary files
    // come back exact. A file that can't be opened reads as an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test a folder of its own, empty at the start and deleted at the end. Tests that count
// directory entries or check that a file is absent rely on that.
class RescompTool : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id separates test programs running at the same time, and the test name
        // separates tests within one process. A folder left by an earlier run with the same id is
        // cleared before use.
        m_temp = std::filesystem::temp_directory_path() /
                 ("lc-rescomp-tool-" + std::to_string(getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_temp);
        std::filesystem::create_directories(m_temp);
        lc::SetSystemCodePage(949);
    }
    void TearDown() override { std::filesystem::remove_all(m_temp); }

    std::filesystem::path m_temp;
};

TEST_F(RescompTool, CompilesALibraryThatLoads)
{
    const std::filesystem::path output = m_temp / "LC65K.RSL";
    const std::filesystem::path depfile = m_temp / "LC65K.RSL.d";
    const RunResult run =
        RunCommand(lc::testpaths::Program("rescomp") + " --library " + Quoted(output) +
                   " --depfile " + Quoted(depfile) + " " + Quoted(DataFolder() / "sample.lcr"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "") << "quiet when all is well";

    HMODULE module = kNullHandle;
    ASSERT_EQ(ResLoadModuleFile(output.c_str(), &module), lc::kNoErr);
    char text[64];
    // The length counts bytes in code page 949, without the terminator: five Hangul characters of
    // two bytes each and one space make 11.
    EXPECT_EQ(ResLoadString(module, 0, 2, text, sizeof text), 11);
    EXPECT_STREQ(text, "\xC7\xD1\xB1\xDB \xB9\xAE\xC0\xDA\xBF\xAD") << "한글 문자열 in 949";
    EXPECT_EQ(ResLoadString(module, 0, 3, text, sizeof text), 17);
    EXPECT_STREQ(text, "tab\there and more");
    EXPECT_EQ(ResLoadString(module, 7, 1, text, sizeof text), 11);

    const HRSRC prolog = FindResourceA(module, "Prolog", 302);
    ASSERT_NE(prolog, kNullHandle);
    EXPECT_EQ(SizeofResource(module, prolog), 5u);
    const HGLOBAL loaded = LoadResource(module, prolog);
    // Both strings are built with an explicit length of 5, because the last byte is a zero that a
    // plain C string comparison would not see.
    EXPECT_EQ(std::string(static_cast<const char*>(LockResource(loaded)), 5), std::string("%!PS\0", 5));
    EXPECT_EQ(FreeResource(loaded), 1);

    const HRSRC mixed = FindResourceA(module, 1, 303);
    ASSERT_NE(mixed, kNullHandle);
    const HGLOBAL mixedLoaded = LoadResource(module, mixed);
    // The eight expected bytes include zeros at the start and in the middle, so the length comes
    // from SizeofResource and not from a terminator.
    EXPECT_EQ(std::string(static_cast<const char*>(LockResource(mixedLoaded)), SizeofResource(module, mixed)),
              std::string("\x00\x01\x02\xff\xff\x00\xB0\xA1", 8))
        << "file bytes, hex bytes, text in 949";
    EXPECT_EQ(FreeResource(mixedLoaded), 1);
    EXPECT_EQ(ResFreeModule(module), lc::kNoErr);

    const std::string dependencies = ReadFile(depfile);
    // Calling rfind with position 0 tests only the start of the text: the rule must begin with the
    // output path as its target. The names searched for below are its prerequisites, which include
    // binary files as well as the script, so that a change to one of them can trigger a rebuild.
    EXPECT_EQ(dependencies.rfind(output.string() + ":", 0), 0u) << dependencies;
    EXPECT_NE(dependencies.find("sample.lcr"), std::string::npos) << dependencies;
    EXPECT_NE(dependencies.find("bytes.bin"), std::string::npos) << dependencies;
    EXPECT_NE(dependencies.find("inner.bin"), std::string::npos) << dependencies;
}

TEST_F(RescompTool, AnErrorLeavesTheOldOutputInPlace)
{
    const std::filesystem::path output = m_temp / "out.rsl";
    // The temporary stream closes at the end of this statement, so the old content is on disk
    // before the program starts.
    std::ofstream(output) << "the previous build";
    // The good script comes first, so the failure appears after one input that compiles. The
    // output must still be left alone, as if nothing had been compiled.
    const RunResult run =
        RunCommand(lc::testpaths::Program("rescomp") + " --library " + Quoted(output) + " " +
                   Quoted(DataFolder() / "sample.lcr") + " " + Quoted(DataFolder() / "bad.lcr"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("bad.lcr:3:10: string not closed on its line"), std::string::npos)
        << run.output;
    EXPECT_EQ(ReadFile(output), "the previous build");
    // The one entry allowed is out.rsl itself.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_temp), {}), 1)
        << "no temporary file is left behind";
}

TEST_F(RescompTool, RefusesWrongCommandLines)
{
    const std::string sample = Quoted(DataFolder() / "sample.lcr");
    // Every output option in the table points at this one path, so a single check after the loop
    // shows that none of the refused command lines created it.
    const std::string out = Quoted(m_temp / "x");
    struct Case { std::string arguments; const char* message; };
    // Each row breaks one rule and names the text that must appear. A missing value and a repeated
    // option share a message. In the last row no output option is given either, yet the unknown
    // option is what gets reported.
    const Case cases[] = {
        {"", "give either --library or --cpp"},
        {"--library " + out, "no scripts given"},
        {"--library " + out + " --cpp " + out + " " + sample, "give either --library or --cpp"},
        {"--cpp " + out + " " + sample, "--cpp needs --header and --symbol"},
        {"--cpp " + out + " --header " + out + " --symbol 9lives " + sample, "must be a C++ identifier"},
        {"--library " + out + " --symbol X " + sample, "--header and --symbol go with --cpp"},
        {"--library " + out + " --library " + out + " " + sample, "--library takes one value, once"},
        {"--library", "--library takes one value, once"},
        {"--verbose " + sample, "unknown option --verbose"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const RunResult run = RunCommand(lc::testpaths::Program("rescomp") + " " + c.arguments);
        // Status 2 marks a wrong command line, as opposed to 1 for a script that fails to compile.
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
    EXPECT_FALSE(std::filesystem::exists(m_temp / "x"));
}

TEST_F(RescompTool, CppOutputHoldsTheSameBytesAsTheLibrary)
{
    const std::filesystem::path library = m_temp / "sample.rsl";
    const std::filesystem::path source = m_temp / "SampleBlob.cpp";
    const std::filesystem::path header = m_temp / "SampleBlob.h";
    const std::string script = Quoted(DataFolder() / "sample.lcr");
    ASSERT_EQ(RunCommand(lc::testpaths::Program("rescomp") + " --library " + Quoted(library) + " " +
                         script)
                  .status,
              0);
    const RunResult run =
        RunCommand(lc::testpaths::Program("rescomp") + " --cpp " + Quoted(source) + " --header " +
                   Quoted(header) + " --symbol SampleBlob " + script);
    ASSERT_EQ(run.status, 0) << run.output;

    const std::string cpp = ReadFile(source);
    EXPECT_NE(cpp.find("#include \"SampleBlob.h\""), std::string::npos);
    EXPECT_NE(cpp.find("ResBlob SampleBlob()"), std::string::npos);
    const std::string h = ReadFile(header);
    EXPECT_NE(h.find("#include \"platform/resources/Resources.h\""), std::string::npos);
    EXPECT_NE(h.find("ResBlob SampleBlob();"), std::string::npos);

    // The array's bytes, read back from the source text.
    std::string bytes;
    // The search starts at the array's opening brace, so that a hex number earlier in the source
    // is not taken for data.
    const std::size_t open = cpp.find("= {");
    ASSERT_NE(open, std::string::npos);
    // Steps from one "0x" to the next and stops at the closing "};". Each byte must be written
    // with two hex digits: for "0x25", the two characters after the prefix give 37, and the next
    // search begins four characters on.
    for (std::size_t at = cpp.find("0x", open); at != std::string::npos && at < cpp.find("};", open);
         at = cpp.find("0x", at + 4))
        bytes.push_back(static_cast<char>(std::stoi(cpp.substr(at + 2, 2), nullptr, 16)));
    EXPECT_EQ(bytes, ReadFile(library));
}

TEST_F(RescompTool, ResdumpListsAndRefuses)
{
    const std::filesystem::path library = m_temp / "sample.rsl";
    ASSERT_EQ(RunCommand(lc::testpaths::Program("rescomp") + " --library " + Quoted(library) + " " +
                  Quoted(DataFolder() / "sample.lcr"))
                  .status,
              0);
    const RunResult dump = RunCommand(lc::testpaths::Program("resdump") + " " + Quoted(library));
    ASSERT_EQ(dump.status, 0) << dump.output;
    // Each line is looked for anywhere in the output, so their order is not checked. Strings are
    // expected as readable text with the tab escaped, not as raw 949 bytes. The five bytes of
    // "Prolog" are the same ones the library test loads.
    const char* const lines[] = {
        "code page 949",
        "strings: 4",
        "  string 0:2 \"한글 문자열\"",
        "  string 0:3 \"tab\\there and more\"",
        "  string 7:1 \"group seven\"",
        "data: 5",
        "  data 10 3: 10 bytes { 01 00 02 00 03 00 04 00 05 00 }",
        "  data 302 \"Prolog\": 5 bytes { 25 21 50 53 00 }",
    };
    for (const char* line : lines)
        EXPECT_NE(dump.output.find(line), std::string::npos) << line << "\n" << dump.output;

    std::string listing;
    const std::string bytes = ReadFile(library);
    // Calls the dump function directly with a limit of 1. The limit applies to each section
    // separately: 4 strings leave 3 more, and 5 data entries leave 4 more.
    ASSERT_EQ(lc::DumpResImage({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, 1,
                               &listing),
              lc::kNoErr);
    EXPECT_NE(listing.find("  ... and 3 more"), std::string::npos) << listing;
    EXPECT_NE(listing.find("  ... and 4 more"), std::string::npos) << listing;

    const std::filesystem::path damaged = m_temp / "damaged.rsl";
    // Dropping just the last byte is enough to make the file unacceptable, so a cut-off library is
    // refused rather than listed in part.
    std::ofstream(damaged, std::ios::binary) << bytes.substr(0, bytes.size() - 1);
    const RunResult refused = RunCommand(lc::testpaths::Program("resdump") + " " + Quoted(damaged));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.output.find("not a resource file, or damaged"), std::string::npos) << refused.output;
    // As with rescomp, a missing argument gives 2, while a file that can't be read gives 1.
    EXPECT_EQ(RunCommand(lc::testpaths::Program("resdump")).status, 2);
    EXPECT_EQ(
        RunCommand(lc::testpaths::Program("resdump") + " " + Quoted(m_temp / "missing")).status, 1);
}

TEST_F(RescompTool, OutputsReplaceTheOldFileWholeOrNotAtAll)
{
    const std::filesystem::path output = m_temp / "out.rsl";
    std::string error;
    ASSERT_EQ(lc::WriteFileBeside(output, "old", &error), lc::kNoErr) << error;
    // The new content arrives in a different file that is renamed over the old one, so the mode
    // would be lost unless it were carried across. The test sets a narrow mode to make that
    // visible.
    std::filesystem::permissions(output, std::filesystem::perms(0600));
    ASSERT_EQ(lc::WriteFileBeside(output, "new bytes", &error), lc::kNoErr) << error;
    EXPECT_EQ(ReadFile(output), "new bytes");
    EXPECT_EQ(std::filesystem::status(output).permissions(), std::filesystem::perms(0600))
        << "a replaced output keeps its permissions";

    // The steps of a write, failed one at a time: create, write, flush, rename.
    struct Case { int failingStep; lc::ErrCode code; const char* message; };
    // Write and flush failures share a code and a message, so steps 2 and 3 differ only in where
    // the fault strikes.
    const Case cases[] = {
        {1, lc::kErrDurableCreate, "cannot create the new file beside it"},
        {2, lc::kErrDurableWrite, "cannot write the new file"},
        {3, lc::kErrDurableWrite, "cannot write the new file"},
        {4, lc::kErrDurableRename, "cannot rename the new file into place"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failingStep);
        lc::FaultInjector faults;
        faults.Arm(c.failingStep, lc::FaultRepeat::Once);
        error.clear();
        EXPECT_EQ(lc::WriteFileBeside(output, "lost", &error, &faults), c.code);
        EXPECT_EQ(faults.Disarm(), 1);
        // The message must start with the output's path, then the failed step; the trailing colon
        // leaves room for the reason.
        EXPECT_EQ(error.rfind(output.string() + ": " + c.message + ": ", 0), 0u) << error;
        // Holds for every step, the rename included: until that succeeds, the old file is
        // untouched and "lost" never shows up under the output's name.
        EXPECT_EQ(ReadFile(output), "new bytes");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_temp), {}), 1)
            << "no temporary file is left behind";
    }

    error.clear();
    // A real failure without the injector: the parent folder doesn't exist and is not created for
    // the caller, so the first step fails and the system's own reason ends up in the message.
    EXPECT_EQ(lc::WriteFileBeside(m_temp / "missing" / "out.rsl", "x", &error), lc::kErrDurableCreate);
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

TEST(OutputFiles, EscapesDependencyPaths)
{
    // Follows make's escaping: a space becomes backslash-space, `$` is doubled and `#` gets a
    // backslash. Each prerequisite stands on its own continued line, and the last ends with a
    // plain newline.
    EXPECT_EQ(lc::MakeDepfile("/b/out.rsl", {"/s/a b.lcr", "/s/x$y#z"}),
              "/b/out.rsl: \\\n  /s/a\\ b.lcr \\\n  /s/x$$y\\#z\n");
}

}  // namespace
