// What the PostScript job tests share: a channel whose output is collected in memory, the
// shipped resource library for the procsets, a fixed clock and user, and a run of the
// interpreter over a job (skipped when this machine has none).
#pragma once

#include "postscript/PSChannel.h"
#include "postscript/PSJob.h"

#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/tests/TestPaths.h"
#include "store/services/ColorServices.h"
#include "store/tests/ServiceDoubles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace pstest {

struct Collect {
    std::string text;
    static lc::ErrCode Send(void* context, const std::uint8_t* data, std::uint16_t count,
                            std::uint16_t* taken)
    {
        static_cast<Collect*>(context)->text.append(reinterpret_cast<const char*>(data), count);
        *taken = count;
        return lc::kNoErr;
    }
};

// The interpreter this build found (LC_GHOSTSCRIPT), empty when none.
inline std::string Interpreter()
{
#ifdef LC_GHOSTSCRIPT
    const std::string path = LC_GHOSTSCRIPT;
    if (!path.empty() && std::filesystem::exists(path))
        return path;
#endif
    return {};
}

// Runs the interpreter over `job` (written to a file of the test's own); its exit status and
// what it printed.
inline int RunInterpreter(const std::string& job, const std::string& device, std::string* output)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("lc-psjob-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "job.ps";
    const std::filesystem::path log = dir / "gs.log";
    std::ofstream(file, std::ios::binary) << job;
    const std::string command = "'" + Interpreter() + "' -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=" +
                                device + " '" + file.string() + "' >'" + log.string() +
                                "' 2>&1 </dev/null";
    const int status = std::system(command.c_str());
    std::ifstream in(log);
    output->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(dir);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class JobTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        // Text and shapes take their colours from the colour service.
        ASSERT_EQ(RegisterServices(servicetest::QuietColor()), lc::kNoErr);
        SetPSSink({&Collect::Send, &out});
        SetPSJobEnvironment({[] { return std::time_t{1700000000}; },
                             [](char* name, std::size_t size) {
                                 std::snprintf(name, size, "tester");
                                 return true;
                             }});
        record = PRINTREC{};
        record.outputFlags = kOutputComposite;
        record.copies = 1;
        caps = PRINTERCAPS{};
        caps.paperWidth = 12240;
        caps.paperHeight = 15840;
        job.record = &record;
        job.caps = &caps;
        job.title = "Untitled-1";
        job.codePage = 3;
        job.pageCount = 3;
        job.frame[2] = 12240;
        job.frame[3] = 15840;
    }
    void TearDown() override
    {
        ClosePSChannel();
        SetPSSink({});
        SetPSJobEnvironment({});
    }
    // The whole job through the File printer's writers; its text.
    std::string Print(lc::ErrCode expected = lc::kNoErr)
    {
        out.text.clear();
        const PostScriptWriters& w = FilePrinterWriters();
        bool mustEnd = false;
        lc::ErrCode err = w.beginJob(job, &mustEnd);
        for (std::int16_t i = 0; err == lc::kNoErr && i < job.pageCount; ++i) {
            err = w.beginPage(job, static_cast<std::int16_t>(i + 1));
            if (err == lc::kNoErr && pageContent)
                err = pageContent();
            if (err == lc::kNoErr)
                err = w.endPage(job);
        }
        if (mustEnd) {
            const lc::ErrCode ended = w.endJob(job, err);
            if (err == lc::kNoErr)
                err = ended;
        }
        EXPECT_EQ(err, expected);
        return out.text;
    }

    lc::testres::ScopedResourceModule m_resources;
    Collect out;
    PRINTREC record{};
    PRINTERCAPS caps{};
    PostScriptJob job;
    // What each page holds between its set-up and "showpage"; empty: nothing.
    std::function<lc::ErrCode()> pageContent;
};

}  // namespace pstest

namespace pstest {

// A small checker of the conventions a job keeps: the header line, the order of its sections,
// Begin/End pairs that nest, every "(atend)" answered (the header's in the trailer, a page's in
// its page trailer), "%%Pages:" equal to the pages, and no line over 255 characters. Problems
// are returned one a line; empty when there are none.
inline std::string LintDSC(const std::string& job, bool eps = false)
{
    std::string problems;
    auto problem = [&](const std::string& what) { problems += what + "\n"; };
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < job.size();) {
        std::size_t end = job.find('\n', at);
        if (end == std::string::npos)
            end = job.size();
        lines.push_back(job.substr(at, end - at));
        at = end + 1;
    }
    // An included document's own comments are its own: only its brackets count here.
    int depth = 0;
    std::erase_if(lines, [&depth](const std::string& line) {
        if (line.rfind("%%BeginDocument", 0) == 0)
            return ++depth > 1;
        if (line.rfind("%%EndDocument", 0) == 0)
            return --depth > 0;
        return depth > 0;
    });
    if (lines.empty() || lines[0].rfind(eps ? "%!PS-Adobe-3.0 EPSF-3.0" : "%!PS-Adobe-3.0", 0) != 0)
        problem("no header line");
    const char* const order[] = {"%%EndComments", "%%BeginProlog", "%%EndProlog", "%%BeginSetup",
                                 "%%EndSetup",    "%%Page:",       "%%Trailer",   "%%EOF"};
    std::size_t last = 0;
    for (const char* section : order) {
        std::size_t found = lines.size();
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].rfind(section, 0) == 0) {
                found = i;
                break;
            }
        if (found == lines.size())
            problem(std::string("no ") + section);
        else if (found < last)
            problem(std::string(section) + " out of order");
        else
            last = found;
    }
    std::vector<std::string> open;
    std::vector<std::string> headerAtend, pageAtend;
    bool inHeader = true, inTrailer = false;
    int pages = 0, pagesAnswer = -1;
    const char* const pairs[] = {"Prolog", "Setup", "Resource", "Feature", "PageSetup", "Document"};
    for (const std::string& line : lines) {
        if (line.size() > 255)
            problem("a line of " + std::to_string(line.size()) + " characters");
        if (line.rfind("%%", 0) != 0 && line.rfind("%VLM", 0) != 0 && line.rfind("%ORR", 0) != 0)
            continue;
        const std::string keyword = line.substr(0, line.find(':') == std::string::npos
                                                       ? line.find(' ')
                                                       : line.find(':') + 1);
        if (line == "%%EndComments")
            inHeader = false;
        if (line == "%%Trailer") {
            inTrailer = true;
            for (const std::string& k : pageAtend)
                problem("page comment " + k + " not answered");
            pageAtend.clear();
        }
        for (const char* pair : pairs) {
            if (line.rfind(std::string("%%Begin") + pair, 0) == 0)
                open.push_back(pair);
            if (line.rfind(std::string("%%End") + pair, 0) == 0) {
                if (open.empty() || open.back() != pair)
                    problem(std::string("%%End") + pair + " without its %%Begin");
                else
                    open.pop_back();
            }
        }
        if (line.rfind("%%Page:", 0) == 0) {
            for (const std::string& k : pageAtend)
                problem("page comment " + k + " not answered");
            pageAtend.clear();
            ++pages;
        }
        const bool atend = line.find("(atend)") != std::string::npos;
        if (inHeader && atend)
            headerAtend.push_back(keyword);
        else if (!inHeader && !inTrailer && atend)
            pageAtend.push_back(keyword);
        else if (!inHeader && !inTrailer)
            std::erase(pageAtend, keyword);
        else if (inTrailer)
            std::erase(headerAtend, keyword);
        if (inTrailer && line.rfind("%%Pages:", 0) == 0)
            pagesAnswer = std::atoi(line.c_str() + 8);
    }
    for (const std::string& k : headerAtend)
        problem("header comment " + k + " not answered");
    if (!open.empty())
        problem("%%Begin" + open.back() + " not ended");
    if (!eps && pagesAnswer != pages)
        problem("%%Pages: " + std::to_string(pagesAnswer) + " for " + std::to_string(pages) +
                " pages");
    return problems;
}

}  // namespace pstest
