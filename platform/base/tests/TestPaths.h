// Where a test finds the build tree, the source tree and its folder's data, answered when the
// test runs from the variables the test launcher sets (lc_add_tests in cmake/LcTargets.cmake):
// LC_BUILD_DIR, LC_SOURCE_DIR and LC_TEST_DATA. No path is compiled into a test program, so
// one built in another clone compiles to the same objects and runs from wherever it is.
//
//   ASSERT_EQ(ResLoadModuleFile(lc::testpaths::KoResourceLibrary().c_str(), &library), kNoErr);
//   const std::string lcstore = lc::testpaths::Program("lcstore");
//
// A test run without the launcher stops at the first path it asks for, with a message that
// names the variable.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace lc::testpaths {

// The value of the launcher's `variable`. Exits with code 2 and a message when it is unset
// or empty.
inline std::string LauncherVariable(const char* variable)
{
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') {
        std::fprintf(stderr,
                     "%s is not set: the test programs take their paths from the test "
                     "launcher; run them through ctest (cmake/LcTargets.cmake sets %s)\n",
                     variable, variable);
        std::fflush(stderr);
        std::exit(2);
    }
    return value;
}

// The top of the build tree, the top of the source tree and the test's folder's tests/data.
inline std::string BuildDir() { return LauncherVariable("LC_BUILD_DIR"); }
inline std::string SourceDir() { return LauncherVariable("LC_SOURCE_DIR"); }
inline std::string TestData() { return LauncherVariable("LC_TEST_DATA"); }

// `relative` under the build tree or the source tree.
inline std::string BuildPath(std::string_view relative)
{
    return BuildDir() + "/" + std::string(relative);
}
inline std::string SourcePath(std::string_view relative)
{
    return SourceDir() + "/" + std::string(relative);
}

// A program of the build tree (bin/<name>), a library or plug-in module (lib/<file>) and a
// filter library (filters/lib<name>.so).
inline std::string Program(std::string_view name) { return BuildPath("bin/" + std::string(name)); }
inline std::string Library(std::string_view file) { return BuildPath("lib/" + std::string(file)); }
inline std::string FilterLibrary(std::string_view name)
{
    return BuildPath("filters/lib" + std::string(name) + ".so");
}

// The Korean resource library the program loads, and the program's icon font.
inline std::string KoResourceLibrary() { return BuildPath("lang/ko/LC65K.RSL"); }
inline std::string IconFontFile() { return BuildPath("fonts/OrrinIcon.ttf"); }

}  // namespace lc::testpaths
