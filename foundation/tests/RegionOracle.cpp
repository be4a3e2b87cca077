/*
 * Judges a batch of shape cases by handing them to an external Python script and reading its
 * verdicts back. The cases go out as one JSON file and the verdicts return as text lines, both in
 * a temporary folder named after the process id. The child process must finish with exit code 0
 * before its output is read, and the folder is removed before success or failure is reported.
 */
#include "foundation/tests/RegionOracle.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Writes rings as nested JSON arrays of [x,y] pairs. The separator goes before each element but
// the first, so an empty list gives [] and no trailing comma can appear.
void WriteRings(std::ostream& out, const std::vector<OracleRing>& rings)
{
    out << '[';
    for (std::size_t i = 0; i < rings.size(); ++i) {
        out << (i ? "," : "") << '[';
        for (std::size_t k = 0; k < rings[i].size(); ++k)
            out << (k ? "," : "") << '[' << rings[i][k].first << ',' << rings[i][k].second << ']';
        out << ']';
    }
    out << ']';
}

}  // namespace

bool RunRegionOracle(const std::vector<RegionOracleCase>& cases,
                     std::vector<RegionOracleVerdict>* verdicts, std::string* why)
{
    // Cleared before the first early return, so a caller never sees verdicts of an earlier run.
    verdicts->clear();
    const char* data = std::getenv("LC_TEST_DATA");
    if (!data) {
        *why = "LC_TEST_DATA is not set: run the tests through ctest";
        return false;
    }
    // Three steps up from the data folder: /src/foundation/tests/data gives /src. A trailing slash
    // in the variable would use up one of the steps.
    const std::filesystem::path script = std::filesystem::path(data).parent_path().parent_path()
                                             .parent_path() /
                                         "foundation" / "tests" / "data" / "region_oracle.py";
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("lc-region-oracle-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string in = (folder / "cases.json").string();
    const std::string out = (folder / "results.txt").string();
    {
        // The inner scope closes and flushes the file before the child opens it.
        std::ofstream json(in);
        // The default of 6 significant digits would write 1234567.25 as 1.23457e+06 and move the
        // vertex.
        json.precision(12);
        json << '[';
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const RegionOracleCase& c = cases[i];
            json << (i ? "," : "") << "{\"op\":\"" << c.op << "\",\"a\":";
            WriteRings(json, c.a);
            json << ",\"b\":";
            WriteRings(json, c.b);
            json << ",\"result\":";
            WriteRings(json, c.result);
            json << '}';
        }
        json << ']';
    }
    // Debian's own interpreter, isolated from the environment's Python settings, which may
    // belong to another installation without python3-shapely.
    const std::string scriptPath = script.string();
    char python[] = "/usr/bin/python3";
    char isolated[] = "-I";
    // The pointers refer to the named strings above, which must outlive the spawn call. The null
    // entry ends the list.
    std::vector<char*> argv{python, isolated, const_cast<char*>(scriptPath.c_str()),
                            const_cast<char*>(in.c_str()), const_cast<char*>(out.c_str()), nullptr};
    pid_t child = 0;
    int status = 0;
    const bool ran = posix_spawn(&child, python, nullptr, nullptr, argv.data(), environ) == 0 &&
                     waitpid(child, &status, 0) == child && WIFEXITED(status) &&
                     WEXITSTATUS(status) == 0;
    if (ran) {
        std::ifstream results(out);
        for (std::string line; std::getline(results, line);) {
            std::istringstream fields(line);
            std::size_t index = 0;
            RegionOracleVerdict v;
            fields >> index >> v.mismatch >> v.expected;
            // Line n must carry index n. A malformed, skipped or repeated index ends the reading,
            // and the count check below then reports the shortfall.
            if (!fields || index != verdicts->size())
                break;
            verdicts->push_back(v);
        }
    }
    std::filesystem::remove_all(folder);
    if (!ran) {
        *why = "the oracle " + scriptPath + " failed; is python3-shapely installed (scripts/setup)?";
        return false;
    }
    if (verdicts->size() != cases.size()) {
        *why = "the oracle answered " + std::to_string(verdicts->size()) + " of " +
               std::to_string(cases.size()) + " cases";
        return false;
    }
    return true;
}
