// The program as a user starts it: the lc65k binary run headless in a process of its own, with
// a settings file of the test's, its start-up traced.
#include "platform/base/tests/TestPaths.h"
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs a separately built binary through the shell and judges it from outside, by its exit code,
// its standard error, its running time and the files it leaves. The fixture lays out a private
// configuration and runtime folder, and its environment list points the child there and turns
// tracing and headless mode on. A test passes that list to RunProgram, which blocks until the
// child has ended, then checks the returned record and the folder. Runs within one test share the
// folder, so what one run writes is there for the next.
struct ProgramRun {
    int exitCode = -1;
    std::string errors;
    double seconds = 0;
};

// Runs `program` with the environment `env` added, standard error captured.
ProgramRun RunProgram(const fs::path& program, const std::vector<std::string>& env)
{
    // The name holds only the process id, so successive runs reuse one path; the file is read and
    // removed before returning.
    const fs::path errors = fs::temp_directory_path() /
                            ("lc65k_program_" + std::to_string(::getpid()) + ".err");
    // env adds to the inherited environment rather than replacing it. The single quotes keep
    // spaces in paths whole, but a value must not itself contain a single quote.
    std::string command = "env";
    for (const std::string& e : env)
        command += " '" + e + "'";
    command += " '" + program.string() + "' 2>'" + errors.string() + "'";
    ProgramRun run;
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // system returns a wait status, not the exit code: an exit with 3 arrives encoded and is
    // unpacked to 3. An abnormal end gives -1, which also fails a check for 0.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(errors);
    run.errors.assign(std::istreambuf_iterator<char>(in), {});
    fs::remove(errors);
    return run;
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = fs::temp_directory_path() / ("lc65k_program_" + std::to_string(::getpid()));
        fs::create_directories(m_root / "config" / "lc65k");
        fs::create_directories(m_root / "run");
        fs::permissions(m_root / "run", fs::perms::owner_all);
        // After C++ unescaping the file holds two backslashes between the parts of the key, and
        // quotes around names and values.
        std::ofstream(m_root / "config" / "lc65k" / "settings")
            << "lc65k-settings 1\n"
               "k \"HKCU\\\\software\\\\velmo\\\\Leafcraft65\"\n"
               "v \"LC65DBCSLangDir\" sz \"ko\"\n";
    }
    // Tests in one process share this path, so a defaults file left behind would be read by the
    // next test.
    void TearDown() override { fs::remove_all(m_root); }

    std::vector<std::string> Env() const
    {
        return {"XDG_CONFIG_HOME=" + (m_root / "config").string(),
                "XDG_RUNTIME_DIR=" + (m_root / "run").string(), "LC65K_TRACE=1",
                "LC65K_HEADLESS=1"};
    }
    fs::path Settings() const { return m_root / "config" / "lc65k" / "settings"; }

    fs::path m_root;
};

TEST_F(ProgramTest, StartsHeadlessThroughEveryStepAndQuits)
{
    const ProgramRun run = RunProgram(lc::testpaths::Program("lc65k"), Env());
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    // The steps in order, the splash's own steps inside step 22, then the end.
    const std::vector<std::string> marks = {
        "step 1:", "step 4: resource library", "step 15: main window", "splash shown",
        "step 22:", "splash step 15:", "splash step 25:", "step 28: command-line files",
        "step 30: start-up done", "terminate"};
    // Searching on from the end of the previous mark checks order as well as presence. The colon
    // in "step 1:" keeps it from matching "step 15:".
    std::size_t at = 0;
    for (const std::string& mark : marks) {
        const std::size_t found = run.errors.find(mark, at);
        ASSERT_NE(found, std::string::npos) << mark << " missing after offset " << at << " in\n"
                                            << run.errors;
        at = found + mark.size();
    }
    std::printf("start-up to a ready main window and quit: %.3f s\n", run.seconds);
    // The time covers the shell, env and the quit as well as the start-up.
    EXPECT_LT(run.seconds, 2.0) << "the goal is under 0.15 s";
}

TEST_F(ProgramTest, AMissingResourceLibraryEndsWithItsTextAndWritesNothing)
{
    // The program alone in a folder whose language folder is empty.
    const fs::path lone = m_root / "lone";
    fs::create_directories(lone / "lang" / "ko");
    fs::copy_file(lc::testpaths::Program("lc65k"), lone / "lc65k");
    fs::permissions(lone / "lc65k", fs::perms::owner_all);
    const auto stamp = fs::last_write_time(Settings());
    const ProgramRun run = RunProgram(lone / "lc65k", Env());
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.errors.find("Cannot find Leafcraft's resource file lc65.rsl."),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(run.errors.find("step 5:"), std::string::npos) << "start-up ends at step 4";
    EXPECT_EQ(fs::last_write_time(Settings()), stamp);
    // The one entry is the settings file from SetUp, so a defaults file here would make the count
    // 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_root / "config" / "lc65k"),
                            fs::directory_iterator()),
              1)
        << "nothing written beside the settings";
}

TEST_F(ProgramTest, TheDefaultsAreWrittenAtTheEndAndADamagedFileIsSetAside)
{
    const fs::path defaults = m_root / "config" / "lc65k" / "defaults";
    ProgramRun run = RunProgram(lc::testpaths::Program("lc65k"), Env());
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    ASSERT_TRUE(fs::exists(defaults)) << "written at the end";
    const auto size = fs::file_size(defaults);
    EXPECT_GT(size, 0u);

    // Read back at the next start without a word; then a damaged file is kept aside.
    run = RunProgram(lc::testpaths::Program("lc65k"), Env());
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.errors.find("cannot be used"), std::string::npos) << run.errors;
    // A third of the length leaves a cut-off file: 900 bytes would become 300.
    fs::resize_file(defaults, size / 3);
    // Read before the next run, which puts a new file at this path.
    const std::string damaged = [&] {
        std::ifstream in(defaults, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    run = RunProgram(lc::testpaths::Program("lc65k"), Env());
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.errors.find("the defaults file cannot be used"), std::string::npos)
        << run.errors;
    std::ifstream kept(defaults.string() + ".damaged", std::ios::binary);
    // A missing copy reads as an empty string, so it too differs from the bytes saved above.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), damaged)
        << "the damaged file is kept as it was";
    EXPECT_EQ(fs::file_size(defaults), size) << "the built-in defaults written anew";
}

}  // namespace
