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

// Runs `program` (as above: an absolute path of an executable file) with `arguments` and waits
// for it: its exit status, or -1 when it cannot be started or does not exit normally.
int RunProgramAndWait(const std::string& program, const std::vector<std::string>& arguments);

// The absolute path of the executable file `name` in the folders of PATH; "" when none has
// one (and for a name with a "/").
std::string FindProgramOnPath(const std::string& name);

}  // namespace lc
