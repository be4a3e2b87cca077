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
// code. The built-in loop (RunMessageLoop) takes messages from the window system's queue
// until WM_QUIT and answers its exit code; each message goes first to the application's
// pre-translate hook (nonzero: the hook translated or rewrote it, and it is only
// dispatched), else the accelerator table is applied for the main window, then the message
// is translated and dispatched. The default frame-message handling is DefWindowProcA. A
// test or a driver may install its own steps in place of both.
#pragma once

#include "platform/toolbox/EventChain.h"
#include "platform/toolbox/Object.h"

#include "platform/base/PlatformTypes.h"
#include "platform/win/Messages.h"

#include <cstdint>

namespace lc::toolbox {

class Application;
class Window;

// The exit code of a run whose application could not start.
inline constexpr std::int32_t kExitStartFailed = 1;

// Runs the message loop until the application quits; answers the exit code.
using MessageLoopProc = std::int32_t (*)(Application& app);
// The default handling of a frame message that the application does not take; answers
// the message's result. Message parameters are pointer-wide, as the window system's.
using FrameMessageProc = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Sees each queued message before the loop translates it; nonzero when it translated or
// rewrote the message itself (the loop then only dispatches it), 0 to let the loop apply
// the accelerators and translate.
using PreTranslateProc = BOOL (*)(MSG* message);

// Install the process-wide steps; null puts back the built-in one.
void SetMessageLoop(MessageLoopProc loop);
void SetDefaultFrameProc(FrameMessageProc proc);

// The built-in message loop, for loops installed in its place that want to end in it.
std::int32_t RunMessageLoop(Application& app);
// One queued message through the steps of the loop: the pre-translate hook, the
// accelerators of the main window, translation and dispatch.
void PreTranslateAndDispatch(Application& app, MSG* message);
// Modeless dialogs whose messages the loop hands to IsDialogMessageA (Tab, Enter, Esc and
// mnemonics), after the main window's accelerators; a dialog is removed before it goes.
void AddModelessDialog(HWND dialog);
void RemoveModelessDialog(HWND dialog);
// The default frame handling currently installed.
LRESULT DefaultFrameMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The toolbox's OLE session: started once (further starts count), ended by as many ends.
// Everything OLE serves here is in-process (compound files), so the start answers 0, but for
// tests: after FailOleStartWith(code) every start answers that code and leaves OLE
// unstarted, until FailOleStartWith(0).
std::int16_t OleStart();
void OleEnd();
[[nodiscard]] bool IsOleStarted();
void FailOleStartWith(std::int16_t code);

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
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // The document-window operations, called by the toolbox windows as they open, close, are
    // activated, raised or moved in front of `other`. The base accepts every window (1) and
    // does nothing else.
    virtual BOOL OnWindowAdded(Window* window, std::int32_t argument);
    virtual BOOL OnWindowRemoved(Window* window);
    virtual BOOL OnWindowActivated(Window* window);
    virtual BOOL OnWindowRaised(Window* window);
    virtual BOOL OnWindowMoved(Window* window, Window* other);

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

    // The main window (not owned), the accelerator table the loop applies for it (0: none),
    // the pre-translate hook (null: none) and the one cached resource handle (the
    // application frees what it caches; 0: none).
    void SetMainWindow(Window* window) { m_mainWindow = window; }
    [[nodiscard]] Window* MainWindow() const { return m_mainWindow; }
    [[nodiscard]] HWND MainWindowHandle() const;
    void SetAccelerators(HACCEL table) { m_accelerators = table; }
    [[nodiscard]] HACCEL Accelerators() const { return m_accelerators; }
    void SetPreTranslateHook(PreTranslateProc hook) { m_preTranslate = hook; }
    [[nodiscard]] PreTranslateProc PreTranslateHook() const { return m_preTranslate; }
    void SetCachedResource(HGLOBAL resource) { m_cachedResource = resource; }
    [[nodiscard]] HGLOBAL CachedResource() const { return m_cachedResource; }

private:
    std::int32_t m_sizing[3];
    EventChain m_eventChain;
    HINSTANCE m_instance = 0;
    HINSTANCE m_previousInstance = 0;
    HINSTANCE m_resourceInstance = 0;
    const char* m_commandLine = nullptr;
    std::int32_t m_showState = 0;
    Window* m_mainWindow = nullptr;
    HACCEL m_accelerators = 0;
    PreTranslateProc m_preTranslate = nullptr;
    HGLOBAL m_cachedResource = 0;
    bool m_running = false;
};

}  // namespace lc::toolbox
