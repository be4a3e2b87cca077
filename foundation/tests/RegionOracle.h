// The GEOS oracle of the region tests (foundation/tests/data/region_oracle.py, run by Debian's
// /usr/bin/python3 with python3-shapely): a batch of cases judged in one run. Each case names
// two shapes a and b (rings by the even-odd rule), the shape expected of them (op: "and",
// "a-b", "b-a" or "a") and the result to judge; the verdict is the area of result xor
// expected and the expected area.
//
//   std::vector<RegionOracleVerdict> verdicts;
//   std::string why;
//   ASSERT_TRUE(RunRegionOracle(cases, &verdicts, &why)) << why;
#pragma once

#include <string>
#include <utility>
#include <vector>

using OracleRing = std::vector<std::pair<double, double>>;   // the closing point not repeated

struct RegionOracleCase {
    std::vector<OracleRing> a;
    std::vector<OracleRing> b;
    std::string op;
    std::vector<OracleRing> result;
};

struct RegionOracleVerdict {
    double mismatch = 0.0;   // the area of result xor expected
    double expected = 0.0;   // the area of expected
};

// One verdict per case, in order. False, with *why, when the oracle cannot be found or run
// (python3-shapely missing: scripts/setup installs it) or answers for other cases than asked.
// The script is found beside this file's folder from LC_TEST_DATA (the test's own data
// folder, three levels below the source tree).
[[nodiscard]] bool RunRegionOracle(const std::vector<RegionOracleCase>& cases,
                                   std::vector<RegionOracleVerdict>* verdicts, std::string* why);
