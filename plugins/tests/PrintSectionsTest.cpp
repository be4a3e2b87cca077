// An Addition writing into a print job from the running program: LCPSOut.add hears the job's
// section events and writes in each through the PostScript output interface; its writes land
// where each section opens in the job, the refusals (outside the events of a slot, the
// printer's memory, a line that is not a comment) write nothing, the resource it sent is
// listed among the job's resources, and Ghostscript reads the job.
#include "plugins/tests/ScriptProgramSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class PrintSections : public pluginstest::ScriptProgram {
protected:
    void SetUp() override
    {
        ScriptProgram::SetUp();
        const fs::path folder = m_root / "data" / "lc65k" / "additions";
        fs::create_directories(folder);
        fs::copy_file(lc::testpaths::BuildPath("lib/lc65k/testadditions/LCPSOut.add"),
                      folder / "LCPSOut.add");
        fs::permissions(folder / "LCPSOut.add", fs::perms::owner_read | fs::perms::owner_write);
    }

    std::vector<std::string> Lines(const char* file) const
    {
        std::ifstream in(m_root / file, std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
};

constexpr char kWrote[] = "% LCPSOut wrote this";

TEST_F(PrintSections, AnAdditionsWritesLandInTheSectionsOfTheJob)
{
    Write("page.ps", "% LCPSOut sent this file\n");
    Write("print.lcs", "new 1\ninvokeaddition \"LCPSOut\"\nprint 1 1 1 \"out.ps\"\n");
    const pluginstest::Outcome printed = Shell(
        "env LCPSOUT_FILE=page.ps '" + lc::testpaths::Program("lc65k") + "' --script print.lcs");
    ASSERT_EQ(printed.exitCode, 0) << printed.err;
    const std::vector<std::string> lines = Lines("out.ps");
    ASSERT_FALSE(lines.empty());

    // Each case: the job's line, how far from it, the line found there.
    struct Case {
        const char* anchor;
        int offset;
        std::string line;
    };
    const Case cases[] = {
        {"%%EndComments", -1, "%LCPSOut 103 write 7254"},
        {"%%BeginProlog", 1, "/LCPSOutDict 1 dict def"},
        {"%%BeginProlog", 2, "%LCPSOut 104 write 7254 big 7256 resource 0"},
        {"%%EndProlog", -1, "%LCPSOut 105 write 7254"},
        {"%%BeginSetup", 1, kWrote},
        {"%%BeginSetup", 2, "%LCPSOut 106 write 0 code 7257"},
        {"%%EndSetup", -5, kWrote},
        {"%%EndSetup", -3, "/LCPSOutFlag true def"},
        {"%%EndSetup", -1, "%LCPSOut 107 write 0 bracketed 0"},
        {"%%Page: 1 1", 1, "%LCPSOut 108 write 7254"},
        {"%%BeginPageSetup ", 1, kWrote},
        {"%%BeginPageSetup ", 2, "% LCPSOut sent this file"},
        {"%%BeginPageSetup ", 3, "%LCPSOut 109 write 0 file 0"},
        {"%%EndPageSetup ", -2, kWrote},
        {"%%EndPageSetup ", -1, "%LCPSOut 110 write 0"},
        {"showpage", 1, kWrote},
        {"showpage", 2, "%LCPSOut 113 write 0"},
        {"%%Trailer", -1, "%LCPSOut 114 write 0"},
        {"%%Trailer", 1, kWrote},
        {"%%Trailer", 2, "%LCPSOut 117 write 0"},
        {"%%EOF", -2, kWrote},
        {"%%EOF", -1, "%LCPSOut 118 write 0 bracketed 7253"},
        {"%%+ procset G65IMAGE_PS 1.0 1", 1, "%%+ procset LCPSOut 1.0 0"},
    };
    std::ostringstream job;
    for (const std::string& line : lines)
        job << line << '\n';
    for (const Case& c : cases) {
        const auto at = std::find(lines.begin(), lines.end(), c.anchor);
        ASSERT_NE(at, lines.end()) << c.anchor << '\n' << job.str();
        const std::ptrdiff_t index = (at - lines.begin()) + c.offset;
        ASSERT_TRUE(index >= 0 && index < static_cast<std::ptrdiff_t>(lines.size())) << c.anchor;
        EXPECT_EQ(lines[static_cast<std::size_t>(index)], c.line)
            << c.anchor << " " << c.offset << '\n' << job.str();
    }
    // Refused writes leave nothing: neither the resource too large for the printer's memory
    // (nor its name among the job's resources) nor the code sent as comments.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "% LCPSOut big resource"), 0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "showpage"), 1);
    EXPECT_EQ(job.str().find("LCPSOutBig"), std::string::npos);

    const pluginstest::Outcome gs =
        Shell("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=bbox out.ps 2>&1 | grep -c '^%%BoundingBox:'");
    EXPECT_EQ(gs.out, "1\n") << gs.err;
}

}  // namespace
