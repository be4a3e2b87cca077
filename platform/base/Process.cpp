/*
 * Runs other programs by fork and execv, after checking that the path is absolute and names an
 * executable regular file. Both starters build the argument vector before forking; the waiting one
 * answers the program's own exit status, the detached one only whether its second fork worked. The
 * search through PATH applies the same check to its candidates, so a name it finds can go to
 * either starter.
 */
#include "platform/base/Process.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace lc {

namespace {

bool IsExecutableFile(const std::string& path)
{
    struct stat info {};
    return !path.empty() && path[0] == '/' && stat(path.c_str(), &info) == 0 &&
           S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The argument vector of an exec, made before the fork: after it, only fork, exec and _exit
// run in the child.
std::vector<char*> ArgumentVector(const std::string& program,
                                  const std::vector<std::string>& arguments)
{
    // The pointers lead into the caller's strings, which must outlive the vector. The two extra
    // places hold the program's path and the closing null that execv needs.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

}  // namespace

bool StartDetachedProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    if (!IsExecutableFile(program))
        return false;
    std::vector<char*> argv = ArgumentVector(program, arguments);
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // A grandchild runs the program, so that it is nobody's child here to reap.
        setsid();
        const pid_t runner = fork();
        if (runner == 0) {
            execv(argv[0], argv.data());
            _exit(127);
        }
        // Tells the parent about the second fork only: when execv fails, the grandchild's 127
        // reaches nobody here and the start still counts as made.
        _exit(runner < 0 ? 1 : 0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int RunProgramAndWait(const std::string& program, const std::vector<std::string>& arguments)
{
    if (!IsExecutableFile(program))
        return -1;
    std::vector<char*> argv = ArgumentVector(program, arguments);
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    // A program ended by a signal has no exit status, so it gives -1 like a failed fork.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string FindProgramOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    if (name.empty() || name.find('/') != std::string::npos || !path)
        return {};
    std::string_view folders(path);
    while (!folders.empty()) {
        const std::size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        // From "/usr/bin:/bin" the first pass takes "/usr/bin" and leaves "/bin"; the next finds
        // no colon, takes the rest and empties the list, which ends the loop.
        folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
        if (folder.empty() || folder[0] != '/')
            continue;   // a relative folder would name a program by the current folder
        std::string candidate(folder);
        candidate += '/';
        candidate += name;
        if (IsExecutableFile(candidate))
            return candidate;
    }
    return {};
}

}  // namespace lc
