// Starting another program: an executable file given by its absolute path, with an argument
// vector and no shell, detached (a grandchild of this process, so that nobody here waits for
// it or reaps it). Stands in for the program starts the callers' platform did by a command line.
#pragma once

#include <string>
#include <vector>

namespace lc {

// Starts `program` with `arguments` (argv[1] ...). False when the path is not absolute or
// names no regular executable file, or the program cannot be started.
bool StartDetachedProgram(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace lc
