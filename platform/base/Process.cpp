#include "platform/base/Process.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace lc {

bool StartDetachedProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    struct stat info {};
    if (program.empty() || program[0] != '/' || stat(program.c_str(), &info) != 0 ||
        !S_ISREG(info.st_mode) || access(program.c_str(), X_OK) != 0)
        return false;
    // Everything the child needs is made before the fork: after it, only fork, exec and
    // _exit run there.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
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
        _exit(runner < 0 ? 1 : 0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace lc
