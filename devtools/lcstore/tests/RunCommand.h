// Runs a shell command for the tests of the lcstore program and keeps what it printed.
#pragma once

#include <array>
#include <cstdio>
#include <string>

#include <sys/wait.h>

struct RunResult {
    int status = -1;        // the exit status, -1 when the command did not exit
    std::string output;     // standard output and standard error together
};

inline RunResult RunCommand(const std::string& command)
{
    RunResult result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    std::array<char, 4096> buffer;
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        result.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}
