// The fixture of the tests that run lc65k headless in a process of its own with --script (and
// the developer programs beside it) in a folder of the test's, with the program's environment.
#pragma once

#include "platform/base/tests/TestPaths.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace pluginstest {

namespace fs = std::filesystem;

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class ScriptProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = fs::temp_directory_path() /
                 ("lc65k_script_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        fs::create_directories(m_root / "config");
        fs::create_directories(m_root / "run");
        fs::permissions(m_root / "run", fs::perms::owner_all);
    }
    void TearDown() override { fs::remove_all(m_root); }

    void Write(const std::string& name, const std::string& text) const
    {
        std::ofstream(m_root / name, std::ios::binary) << text;
    }

    // Runs `command` in the test's folder with the program's environment.
    Outcome Shell(const std::string& command) const
    {
        const fs::path out = m_root / "stdout.txt";
        const fs::path err = m_root / "stderr.txt";
        const std::string line = "cd '" + m_root.string() + "' && env LC65K_HEADLESS=1 'XDG_DATA_HOME=" +
                                 (m_root / "data").string() + "' 'XDG_CONFIG_HOME=" +
                                 (m_root / "config").string() + "' 'XDG_RUNTIME_DIR=" +
                                 (m_root / "run").string() + "' " + command + " >'" +
                                 out.string() + "' 2>'" + err.string() + "'";
        Outcome run;
        const int status = std::system(line.c_str());
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream o(out), e(err);
        run.out.assign(std::istreambuf_iterator<char>(o), {});
        run.err.assign(std::istreambuf_iterator<char>(e), {});
        return run;
    }

    Outcome Script(const std::string& text) const
    {
        Write("s.lcs", text);
        return Shell("'" + lc::testpaths::Program("lc65k") + "' --script s.lcs");
    }

    // lcstore's answer for `file`: the record count of the lists of `type` (one line each).
    std::string ListCounts(const std::string& file, int type) const
    {
        return Shell("'" + lc::testpaths::Program("lcstore") + "' lists " + file +
                     " | awk 'NR > 2 && $2 == " + std::to_string(type) + " { print $4 }'")
            .out;
    }
    // The page objects lcstore check counts in the last save.
    std::string PageObjects(const std::string& file) const
    {
        return Shell("'" + lc::testpaths::Program("lcstore") + "' check " + file +
                     " | sed -n 's/^last real save: page objects: \\([0-9]*\\) object.*/\\1/p'")
            .out;
    }
    // The characters of the first story's text (its list of one-byte records, type 13), as
    // lcstore dumps them; "" when the file has none.
    std::string StoryChars(const std::string& file) const
    {
        const std::string lcstore = "'" + lc::testpaths::Program("lcstore") + "'";
        const Outcome list =
            Shell(lcstore + " lists " + file + " | awk '$2 == 13 && $3 == 1 { print $1, $4; exit }'");
        int id = 0, count = 0;
        if (std::sscanf(list.out.c_str(), "%d %d", &id, &count) != 2)
            return "";
        std::string chars;
        for (int i = 0; i < count; ++i) {
            const Outcome byte = Shell(lcstore + " dump " + file + " " + std::to_string(id) + " " +
                                       std::to_string(i) + " | awk '$1 == \"0000\" { print $2 }'");
            chars += static_cast<char>(std::stoi(byte.out, nullptr, 16));
        }
        return chars;
    }
    // The bytes of one record as lcstore dumps them.
    std::vector<unsigned char> Record(const std::string& file, int list, int index) const
    {
        const Outcome dump = Shell("'" + lc::testpaths::Program("lcstore") + "' dump " + file + " " +
                                   std::to_string(list) + " " + std::to_string(index));
        std::vector<unsigned char> bytes;
        std::istringstream lines(dump.out);
        std::string line;
        std::getline(lines, line);   // the heading
        while (std::getline(lines, line)) {
            std::istringstream words(line.substr(0, std::min<std::size_t>(line.size(), 54)));
            std::string word;
            words >> word;   // the offset
            while (words >> word)
                bytes.push_back(static_cast<unsigned char>(std::stoi(word, nullptr, 16)));
        }
        return bytes;
    }

    fs::path m_root;
};

}  // namespace pluginstest
