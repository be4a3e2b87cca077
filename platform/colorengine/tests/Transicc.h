// The reference the colour tests judge conversions by: the colour calculator that ships with
// the colour management library (liblcms2-utils' transicc), run on the same profiles.
//
//   const auto rgb = lc::cmstest::Transicc(CEDefaultCmykProfilePath(), "*sRGB", {{100, 0, 0, 0}});
//   // rgb[0] = {0, 174.5, 239.4}: cyan through the CMYK profile on the screen
//
// Inputs are in transicc's units: CMYK in percent, RGB 0-255, L*a*b* as L 0-100 and a, b.
// RGB results are bounded to 0-255 (-s); L*a*b* results as transicc prints them.
#pragma once

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace lc::cmstest {

inline bool HaveTransicc()
{
    return std::system("command -v transicc >/dev/null 2>&1") == 0;
}

// One row of three results for each row of inputs; empty when transicc cannot be run.
inline std::vector<std::array<double, 3>> Transicc(const std::string& input,
                                                   const std::string& output,
                                                   const std::vector<std::vector<double>>& rows,
                                                   int intent = 0)
{
    std::vector<std::array<double, 3>> results;
    for (const std::vector<double>& row : rows) {
        std::ostringstream command;
        command << "printf '";
        for (double v : row)
            command << v << ' ';
        command << "\\n' | transicc '-i" << input << "' '-o" << output << "' -t" << intent
                << " -n" << (output == "*sRGB" ? " -s" : "") << " 2>/dev/null";
        std::FILE* pipe = ::popen(command.str().c_str(), "r");
        if (!pipe)
            return {};
        std::array<double, 3> values{};
        const int got = std::fscanf(pipe, "%lf %lf %lf", &values[0], &values[1], &values[2]);
        ::pclose(pipe);
        if (got != 3)
            return {};
        results.push_back(values);
    }
    return results;
}

}  // namespace lc::cmstest
