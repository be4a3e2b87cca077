/*
 * Runs child processes for tests and keeps one X server among them. RunCommand forks, collects
 * both output streams through pipes up to a deadline and reaps the child; SpawnProcess only forks
 * and leaves the waiting to WaitForExit. A session's Start stores the server's process id and
 * display name, and the window, key and screenshot helpers go through Run, which passes that
 * display on as DISPLAY. Start must succeed first: without a display the entry is a bare
 * "DISPLAY=", which removes the variable from the child.
 */
#include "platform/win/tests/XvfbSession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace lc::win::testing {

namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline)
{
    // Rounds down to whole milliseconds and stops at 0, because poll takes a negative time as
    // "wait for ever".
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// In the child, between fork and exec: only async-signal-safe calls and setenv.
[[noreturn]] void ExecChild(const std::vector<std::string>& argv, const std::vector<std::string>& env)
{
    for (const std::string& entry : env) {
        // Split at the first '=', so "A=b=c" sets A to "b=c"; an entry without one is skipped.
        const std::size_t equals = entry.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string name = entry.substr(0, equals);
        if (equals + 1 == entry.size())
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), entry.c_str() + equals + 1, 1);
    }
    // The pointers borrow from `argv`, which outlives them up to the exec. `argv` must not be
    // empty, or args[0] would be the closing null.
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // PATH is searched after the entries above were applied, so an entry for PATH changes where
    // the program is found.
    execvp(args[0], args.data());
    // Reached only when the exec failed; callers see it as exit code 127. _exit skips the exit
    // handlers and buffered output copied from the parent.
    _exit(127);
}

void RedirectTo(int fd, int target)
{
    // When the parent ran with this stream closed, open may already have returned the target
    // number; closing it then would lose the stream.
    if (fd != target) {
        dup2(fd, target);
        close(fd);
    }
}

bool Exists(const char* path)
{
    return access(path, X_OK) == 0;
}

}  // namespace

CommandResult RunCommand(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         int timeoutMs)
{
    CommandResult result;
    if (argv.empty())
        return result;
    int out[2], err[2];
    // Close-on-exec keeps the pipe ends out of other programs started meanwhile, which would hold
    // off the end of file. The dup2 copies in the child do not carry the flag and survive the
    // exec.
    if (pipe2(out, O_CLOEXEC) != 0)
        return result;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return result;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        const int devNull = open("/dev/null", O_RDONLY);
        if (devNull >= 0)
            RedirectTo(devNull, STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        ExecChild(argv, env);
    }
    // The parent's write ends must go, or read would never report the end of the output and each
    // command would last until its deadline.
    close(out[1]);
    close(err[1]);
    if (pid < 0) {
        close(out[0]);
        close(err[0]);
        return result;
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Both pipes are polled together: reading one to its end first could block a child that has
    // filled the other.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* texts[2] = {&result.output, &result.errors};
    int openPipes = 2;
    while (openPipes > 0) {
        const int left = MillisecondsLeft(deadline);
        if (left == 0) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        const int ready = poll(fds, 2, left);
        if (ready < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            // A hang-up counts too, since it may come without POLLIN and only the read returning 0
            // closes that pipe.
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                // poll passes over negative descriptors, so the other pipe can go on alone.
                fds[i].fd = -1;
                --openPipes;
            }
        }
    }
    // After a timeout the pipes may still be open; they are not drained, as a grandchild could
    // hold them open much longer.
    for (pollfd& fd : fds)
        if (fd.fd >= 0)
            close(fd.fd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!result.timedOut && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

pid_t SpawnProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const std::string& log)
{
    if (argv.empty())
        return -1;
    // A program that cannot be executed still gets a process id here; the failure shows later as
    // exit code 127 from WaitForExit, which the caller also needs to reap the child.
    const pid_t pid = fork();
    if (pid == 0) {
        const int devNull = open("/dev/null", O_RDONLY);
        if (devNull >= 0)
            RedirectTo(devNull, STDIN_FILENO);
        const int sink = log.empty() ? open("/dev/null", O_WRONLY)
                                     : open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (sink >= 0) {
            // Both streams share one open file, so their output lands in the log in the order it
            // is written.
            dup2(sink, STDOUT_FILENO);
            RedirectTo(sink, STDERR_FILENO);
        }
        ExecChild(argv, env);
    }
    return pid;
}

int WaitForExit(pid_t pid, int timeoutMs)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        // Asked before the deadline is checked, so a limit of 0 is a single look without waiting.
        // A child that has ended is reaped here, and a second call for it answers -1.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0 && errno != EINTR)
            return -1;
        if (MillisecondsLeft(deadline) == 0)
            return -2;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool WaitUntil(int timeoutMs, const std::function<bool()>& condition)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Tested at least once, even with a limit of 0, and once more after the last sleep.
        if (condition())
            return true;
        if (MillisecondsLeft(deadline) == 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

XvfbSession::~XvfbSession()
{
    Stop();
}

bool XvfbSession::Installed()
{
    return Exists(kXvfbProgram);
}

bool XvfbSession::Start(std::string* why, int width, int height)
{
    // Stop does nothing until m_pid is set; after that it ends a server that came up without
    // reporting a display.
    auto fail = [&](const std::string& reason) {
        if (why)
            *why = reason;
        Stop();
        return false;
    };
    // A session already started keeps its server and screen size; the new width and height are not
    // used.
    if (Running())
        return true;
    if (!Installed())
        return fail(std::string(kXvfbProgram) + " is not installed");
    // The server writes the display number it chose to this pipe once it takes connections.
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
        return fail("no pipe for -displayfd");
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::string fd = std::to_string(ready[1]);
    const pid_t pid = fork();
    if (pid == 0) {
        // Cleared in the child only, so that this server alone inherits the write end whose number
        // it gets after -displayfd.
        fcntl(ready[1], F_SETFD, 0);
        const int devNull = open("/dev/null", O_RDWR);
        if (devNull >= 0) {
            dup2(devNull, STDIN_FILENO);
            dup2(devNull, STDOUT_FILENO);
            RedirectTo(devNull, STDERR_FILENO);
        }
        ExecChild({kXvfbProgram, "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp",
                   "-noreset"},
                  {});
    }
    // With the parent's copy closed, a server that dies early ends the read at once instead of
    // costing the full 10 s.
    close(ready[1]);
    if (pid < 0) {
        close(ready[0]);
        return fail("fork failed");
    }
    m_pid = pid;
    std::string number;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    pollfd poller{ready[0], POLLIN, 0};
    // The number may arrive in pieces, such as "12" and then "3\n", so reading goes on until the
    // line ends.
    while (number.find('\n') == std::string::npos) {
        const int left = MillisecondsLeft(deadline);
        if (left == 0 || poll(&poller, 1, left) <= 0)
            break;
        char buffer[32];
        const ssize_t n = read(ready[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        number.append(buffer, static_cast<std::size_t>(n));
    }
    close(ready[0]);
    // "99\n" becomes "99" and then the display ":99".
    while (!number.empty() && (number.back() == '\n' || number.back() == '\r'))
        number.pop_back();
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
        return fail("Xvfb did not report a display within 10 s");
    m_display = ":" + number;
    return true;
}

void XvfbSession::Stop()
{
    if (!Running())
        return;
    kill(m_pid, SIGTERM);
    // Only -2 means still running; any other answer means there is nothing left to kill.
    if (WaitForExit(m_pid, 3000) == -2) {
        kill(m_pid, SIGKILL);
        WaitForExit(m_pid, 3000);
    }
    // Forgotten once waited for, since the system may give the number to another process.
    // m_display keeps its last value.
    m_pid = -1;
}

void XvfbSession::Kill()
{
    if (!Running())
        return;
    kill(m_pid, SIGKILL);
    WaitForExit(m_pid, 3000);
    m_pid = -1;
}

CommandResult XvfbSession::Run(const std::vector<std::string>& argv, int timeoutMs) const
{
    return RunCommand(argv, {DisplayEnv()}, timeoutMs);
}

pid_t XvfbSession::Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         const std::string& log) const
{
    // DISPLAY comes first and ExecChild applies entries in order, so a DISPLAY entry in `env`
    // wins.
    std::vector<std::string> all = {DisplayEnv()};
    all.insert(all.end(), env.begin(), env.end());
    return SpawnProcess(argv, all, log);
}

unsigned long XvfbSession::WaitForWindow(const std::string& name, int timeoutMs) const
{
    // xdotool's search gives up at once when a window it is looking at goes away meanwhile
    // (a splash screen closing), so it is asked again until the time is up.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              end - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            return 0;
        // Each try gets only the time that is left, so the retries together keep to `timeoutMs`.
        const CommandResult found = Run(
            {"xdotool", "search", "--sync", "--onlyvisible", "--name", name}, static_cast<int>(left));
        if (found.exitCode == 0)
            return std::strtoul(found.output.c_str(), nullptr, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::string XvfbSession::WindowTree() const
{
    return Run({"xwininfo", "-root", "-tree"}).output;
}

bool XvfbSession::Screenshot(const std::string& path, unsigned long window) const
{
    const std::string target = window == 0 ? "root" : std::to_string(window);
    return Run({"import", "-window", target, path}, 20000).exitCode == 0;
}

bool XvfbSession::Keys(const std::vector<std::string>& keys) const
{
    for (const std::string& key : keys) {
        // Stops at the first key that fails; the keys before it have already been sent.
        if (Run({"xdotool", "key", key}).exitCode != 0)
            return false;
        usleep(150 * 1000);
    }
    return true;
}

bool XvfbSession::Type(const std::string& text) const
{
    // At 40 ms a character, some 250 characters use up Run's default 10 s, and the answer is then
    // false.
    return Run({"xdotool", "type", "--delay", "40", text}).exitCode == 0;
}

std::string XvfbSession::PublishedText(unsigned long window) const
{
    const std::string shown = Run({"xprop", "-notype", "-id", std::to_string(window), "_LC_TEXT"}).output;
    // The value stands between the first and the last quote, so escaped quotes inside it do not
    // end it. Without two quotes there is no text.
    const std::size_t open = shown.find('"');
    const std::size_t close = shown.rfind('"');
    if (open == std::string::npos || close <= open)
        return {};
    std::string text;
    for (std::size_t i = open + 1; i < close; ++i) {
        // Undoes the escapes: a backslash and n become a line break, and before any other
        // character the backslash is dropped, so \" gives a plain quote.
        if (shown[i] == '\\' && i + 1 < close) {
            ++i;
            text += shown[i] == 'n' ? '\n' : shown[i];
        } else {
            text += shown[i];
        }
    }
    return text;
}

}  // namespace lc::win::testing
