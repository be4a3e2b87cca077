// A private X server for tests that show windows: Xvfb on a display number of its own choosing,
// started and waited for, the X tools (xdotool, xwininfo, import) run against it with DISPLAY
// set, and stopped again. Tests skip when the server is not installed:
//
//   LC_SKIP_WITHOUT_XVFB();
//   lc::win::testing::XvfbSession x;
//   ASSERT_TRUE(x.Start(&why)) << why;
//   const CommandResult tree = x.Run({"xwininfo", "-root", "-tree"});
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace lc::win::testing {

inline constexpr const char* kXvfbProgram = "/usr/bin/Xvfb";

// What a command printed and how it ended.
struct CommandResult {
    int exitCode = -1;      // -1 when it did not exit normally (a signal, or started at all)
    bool timedOut = false;  // killed at the time limit
    std::string output;     // standard output
    std::string errors;     // standard error
};

// Runs `argv` (no shell; argv[0] looked up in PATH) with `env` ("NAME=value", added to this
// process's environment; "NAME=" removes NAME), waiting at most `timeoutMs` before killing it.
CommandResult RunCommand(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         int timeoutMs);

// Starts `argv` in the background with `env` as above, its standard output and error into the
// file `log` (appended; /dev/null when empty). Answers its process id, -1 when it could not.
pid_t SpawnProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const std::string& log);

// Waits at most `timeoutMs` for the child `pid` to end: its exit code, -1 when a signal ended it,
// -2 when it is still running at the limit (it is left running).
int WaitForExit(pid_t pid, int timeoutMs);

class XvfbSession {
public:
    XvfbSession() = default;
    XvfbSession(const XvfbSession&) = delete;
    XvfbSession& operator=(const XvfbSession&) = delete;
    ~XvfbSession();

    static bool Installed();

    // Starts the server with one screen of width x height at 24 bits and waits until it takes
    // connections; false with the reason in *why when it did not come up within a few seconds.
    bool Start(std::string* why = nullptr, int width = 1280, int height = 1024);
    // Ends the server (SIGTERM, then SIGKILL if it lingers) and waits for it.
    void Stop();
    // Ends the server at once, as a crash or a pulled cable would (SIGKILL).
    void Kill();

    bool Running() const { return m_pid > 0; }
    const std::string& Display() const { return m_display; }

    // The environment entry that points a program at this server.
    std::string DisplayEnv() const { return "DISPLAY=" + m_display; }

    // Runs an X tool against this server.
    CommandResult Run(const std::vector<std::string>& argv, int timeoutMs = 10000) const;
    // Starts a program against this server, as SpawnProcess.
    pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                const std::string& log = "") const;

    // The first visible window whose name matches the regular expression `name`, once it exists
    // (xdotool search --sync); 0 when none came within `timeoutMs`.
    unsigned long WaitForWindow(const std::string& name, int timeoutMs = 5000) const;
    // Every window of the server (xwininfo -root -tree), one line each.
    std::string WindowTree() const;
    // Saves the whole screen, or one window, as a PNG (ImageMagick's import); false on failure.
    bool Screenshot(const std::string& path, unsigned long window = 0) const;
    // Keys typed on the server (xdotool key: to the window under the pointer), each given a
    // moment to be taken; text typed (xdotool type). False when xdotool fails.
    bool Keys(const std::vector<std::string>& keys) const;
    bool Type(const std::string& text) const;
    // What a window of our programs publishes in _LC_TEXT: its text and its items' texts, one
    // a line ("" when it publishes nothing).
    std::string PublishedText(unsigned long window) const;

private:
    pid_t m_pid = -1;
    std::string m_display;
};

// Polls `condition` every few milliseconds until it holds or `timeoutMs` passes.
bool WaitUntil(int timeoutMs, const std::function<bool()>& condition);

}  // namespace lc::win::testing

#define LC_SKIP_WITHOUT_XVFB()                                                              \
    do {                                                                                    \
        if (!::lc::win::testing::XvfbSession::Installed())                                  \
            GTEST_SKIP() << ::lc::win::testing::kXvfbProgram                                \
                         << " is not installed (scripts/setup installs xvfb)";              \
    } while (false)
