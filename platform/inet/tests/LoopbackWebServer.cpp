/*
 * Forks python3's http.server on a port the system picks and learns the number from the first line
 * it prints, read through a pipe.
 */
#include "platform/inet/tests/LoopbackWebServer.h"

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

bool LoopbackWebServer::Start(const std::string& folder)
{
    Stop();
    int out[2];
    if (::pipe(out) != 0)
        return false;
    m_server = ::fork();
    if (m_server < 0) {
        ::close(out[0]);
        ::close(out[1]);
        return false;
    }
    if (m_server == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::execlp("python3", "python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1",
                 "--directory", folder.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    m_said.clear();
    char c = 0;
    // Blocks until the server has named its port. If python3 cannot run, the child's exit closes
    // the pipe and ends the loop.
    while (::read(out[0], &c, 1) == 1 && c != '\n')
        m_said += c;
    ::close(out[0]);
    const std::size_t at = m_said.find(" port ");
    m_port = at == std::string::npos ? 0 : std::atoi(m_said.c_str() + at + 6);
    if (m_port <= 0) {
        Stop();
        return false;
    }
    return true;
}

void LoopbackWebServer::Stop()
{
    // The guard matters: kill with -1 would signal every process this user may signal.
    if (m_server > 0) {
        ::kill(m_server, SIGTERM);
        int status = 0;
        ::waitpid(m_server, &status, 0);
    }
    m_server = -1;
    m_port = 0;
}

std::string LoopbackWebServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + "/" + path;
}
