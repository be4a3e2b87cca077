// lcpub started from a copy of the build's layout (bin/, lib/, lang/ko/) that lacks one of the
// files it loads as it runs: it fails with a message that names the missing file and where it
// was looked for, and exits 1. The whole copy renders, so each failure is the missing file's.
#include "devtools/lcstore/tests/RunCommand.h"
#include "platform/base/tests/TestPaths.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// A hard link where the file system allows one, else a copy.
void Place(const fs::path& from, const fs::path& to)
{
    fs::create_directories(to.parent_path());
    std::error_code error;
    fs::create_hard_link(from, to, error);
    if (error)
        fs::copy_file(from, to);
}

TEST(LcPubMissingRuntimeTest, NamesTheFileItCouldNotLoad)
{
    const fs::path build = fs::path(lc::testpaths::Program("lcpub")).parent_path().parent_path();
    const fs::path engine = build / "lib" / "libTresvik32.so";
    const fs::path library = build / "lang" / "ko" / "LC65K.RSL";
    ASSERT_TRUE(fs::exists(engine)) << engine;
    ASSERT_TRUE(fs::exists(library)) << library;

    struct Case {
        const char* name;
        bool withEngine;
        bool withLibrary;
        int status;
        std::string said;   // what the output holds; {copy} stands for the copy's folder
    };
    const Case cases[] = {
        {"complete", true, true, 0, "  render: {copy}/page.png, "},
        {"no engine", false, true, 1,
         "lcpub: line 2: render {copy}/page.png: failed: the graphics engine library could not "
         "be loaded (libTresvik32.so not found in {copy}/lib; code 1)\n"},
        {"no resource library", true, false, 1,
         "lcpub: the code-page tables of the Korean resource library cannot be read: the "
         "resource file could not be opened or read ({copy}/lang/ko/LC65K.RSL; code -201)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path copy = fs::temp_directory_path() /
                              ("lcpub-runtime-" + std::to_string(getpid()) + "-" +
                               std::to_string(&c - cases));
        fs::remove_all(copy);
        Place(lc::testpaths::Program("lcpub"), copy / "bin" / "lcpub");
        fs::create_directories(copy / "lib");
        if (c.withEngine)
            Place(engine, copy / "lib" / engine.filename());
        if (c.withLibrary)
            Place(library, copy / "lang" / "ko" / library.filename());
        std::ofstream(copy / "script") << "new 1\nrender " << (copy / "page.png").string() << "\n";

        const RunResult run = RunCommand("'" + (copy / "bin" / "lcpub").string() +
                                         "' --defaults '" + (copy / "config").string() +
                                         "' run '" + (copy / "script").string() + "'");
        std::string said = c.said;
        for (std::size_t at; (at = said.find("{copy}")) != std::string::npos;)
            said.replace(at, 6, copy.string());
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_THAT(run.output, HasSubstr(said));
        EXPECT_EQ(fs::exists(copy / "page.png"), c.status == 0);
        fs::remove_all(copy);
    }
}

}  // namespace
