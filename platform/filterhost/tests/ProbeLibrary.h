// The filter library the host's tests load (tests/ProbeFilter.cpp, built as
// lib/libFilterHostProbe.so of the build tree).
#pragma once

#include "platform/base/tests/TestPaths.h"

#include <string>

namespace lc::testpaths {

inline std::string ProbeLibrary() { return Library("libFilterHostProbe.so"); }

}  // namespace lc::testpaths
