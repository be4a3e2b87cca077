// The toolbox application: the base of the program's one application object, the getter
// that reaches it from anywhere, and the run operation that drives it.
//
//   class MyApp : public Application { BOOL Initialize() override; ... };
//   auto* app = new MyApp;                        // through the toolbox allocator
//   if (!IsObjectConstructed(app)) { delete app; return kExitStartFailed; }
//   const std::int32_t exitCode = app->Run(showState);
//   delete app;
//
// Run calls Initialize; when that answers 0 the run ends at once with kExitStartFailed.
// Otherwise it runs the message loop, then calls Terminate, and answers the loop's exit
// code. The message loop and the default frame-message handling are steps that the
// windowing layer installs; until it does, the loop answers 0 at once and the default
// handling answers 0.
#pragma once

#include "EventChain.h"
#include "Object.h"

#include "platform/base/PlatformTypes.h"

#include <cstdint>

namespace lc::toolbox {

class Application;

// The exit code of a run whose application could not start.
inline constexpr std::int32_t kExitStartFailed = 1;

// Runs the message loop until the application quits; answers the exit code.
using MessageLoopProc = std::int32_t (*)(Application& app);
// The default handling of a frame message that the application does not take; answers
// the message's result. Window handles and message parameters are 32-bit.
using FrameMessageProc = std::int32_t (*)(std::uint32_t window, std::uint32_t message,
                                          std::uint32_t wParam, std::int32_t lParam);

// Install the process-wide steps; null puts back the built-in one.
void SetMessageLoop(MessageLoopProc loop);
void SetDefaultFrameProc(FrameMessageProc proc);

// The application object, or null while there is none. Derived applications cast the
// answer to their own class.
[[nodiscard]] Application* GetApplication();

class Application : public Object {
public:
    // The three sizing numbers are kept as given (the program passes 900, 48, 8192). The
    // first application constructed becomes the one GetApplication answers until it is
    // destroyed; constructing another while it lives fails with kErrRefused. Construction
    // also fails with kErrNoMemory when the event chain cannot be made.
    Application(std::int32_t firstSizing, std::int32_t secondSizing, std::int32_t thirdSizing);
    ~Application() override;

    // Nonzero when the application is ready to run its loop. The base has nothing to set
    // up and answers 1.
    virtual BOOL Initialize();
    // Called after the message loop ends. The base does nothing.
    virtual void Terminate();
    // The application's handling of a frame message; the base hands every message to the
    // default frame handling and answers its result.
    virtual std::int32_t HandleMessage(std::uint32_t window, std::uint32_t message,
                                       std::uint32_t wParam, std::int32_t lParam);

    // Records the show state, then Initialize, the message loop and Terminate as above.
    // An application that failed construction, is not the current application, or is
    // already running is not started (kExitStartFailed).
    std::int32_t Run(std::int32_t showState);

    // The sizing numbers given to the constructor, by position 0..2; 0 for another index.
    [[nodiscard]] std::int32_t Sizing(std::int32_t index) const;

    [[nodiscard]] EventChain& GetEventChain() { return m_eventChain; }

    // What the program entry hands over. The command line is kept as a pointer: it must
    // outlive the application.
    void SetInstances(HINSTANCE instance, HINSTANCE previousInstance);
    [[nodiscard]] HINSTANCE Instance() const { return m_instance; }
    [[nodiscard]] HINSTANCE PreviousInstance() const { return m_previousInstance; }
    void SetResourceInstance(HINSTANCE instance) { m_resourceInstance = instance; }
    [[nodiscard]] HINSTANCE ResourceInstance() const { return m_resourceInstance; }
    void SetCommandLine(const char* commandLine) { m_commandLine = commandLine; }
    [[nodiscard]] const char* CommandLine() const { return m_commandLine ? m_commandLine : ""; }
    void SetShowState(std::int32_t showState) { m_showState = showState; }
    [[nodiscard]] std::int32_t ShowState() const { return m_showState; }

private:
    std::int32_t m_sizing[3];
    EventChain m_eventChain;
    HINSTANCE m_instance = 0;
    HINSTANCE m_previousInstance = 0;
    HINSTANCE m_resourceInstance = 0;
    const char* m_commandLine = nullptr;
    std::int32_t m_showState = 0;
    bool m_running = false;
};

}  // namespace lc::toolbox
