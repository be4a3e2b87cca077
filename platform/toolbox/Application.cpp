/*
 * Keeps one process-wide state (current application, replaceable loop and frame steps, OLE count,
 * modeless dialogs) and runs the application from it. Run brackets the installed loop between
 * Initialize and Terminate; the built-in loop fetches messages and passes each one through
 * PreTranslateAndDispatch until WM_QUIT. Constructing an Application publishes it in that state
 * and destroying it withdraws it, so Run accepts only the published object.
 */
#include "platform/toolbox/Application.h"

#include "platform/toolbox/Window.h"

#include "platform/win/Accelerator.h"
#include "platform/win/Dialog.h"
#include "platform/win/Window.h"

#include <algorithm>
#include <vector>

namespace lc::toolbox {
namespace {

// The two procedure pointers start at the built-in steps and their setters turn null back into
// those, so callers invoke them without a test.
struct ApplicationState {
    Application* current = nullptr;
    MessageLoopProc loop = &RunMessageLoop;
    FrameMessageProc defaultFrame = &DefWindowProcA;
    std::int32_t oleStarts = 0;
    std::int16_t oleStartFailure = 0;
    std::vector<HWND> modelessDialogs;
};

ApplicationState& State()
{
    static ApplicationState state;
    return state;
}

}  // namespace

void SetMessageLoop(MessageLoopProc loop)
{
    State().loop = loop ? loop : &RunMessageLoop;
}

void SetDefaultFrameProc(FrameMessageProc proc)
{
    State().defaultFrame = proc ? proc : &DefWindowProcA;
}

LRESULT DefaultFrameMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return State().defaultFrame(window, message, wParam, lParam);
}

void PreTranslateAndDispatch(Application& app, MSG* message)
{
    // A modeless dialog's messages: the main window's accelerators, then the dialog's keys.
    for (const HWND dialog : State().modelessDialogs) {
        // A message belongs to a dialog when it is addressed to the dialog itself or to one of its
        // descendants, such as an edit field.
        if (message->hwnd != dialog && !IsChild(dialog, message->hwnd))
            continue;
        const HWND main = app.MainWindowHandle();
        if (main && app.Accelerators() && TranslateAcceleratorA(main, app.Accelerators(), message))
            return;
        // Handling the key can run dialog code that calls RemoveModelessDialog and changes the
        // vector being walked. Both ways on from here leave the walk, so the iterator is not used
        // again.
        if (IsDialogMessageA(dialog, message))
            return;
        break;
    }
    // The hook may already have translated the key; calling TranslateMessage as well could queue
    // its character a second time.
    if (const PreTranslateProc hook = app.PreTranslateHook(); hook && hook(message)) {
        DispatchMessageA(message);
        return;
    }
    const HWND main = app.MainWindowHandle();
    if (main && app.Accelerators() && TranslateAcceleratorA(main, app.Accelerators(), message))
        return;
    TranslateMessage(message);
    DispatchMessageA(message);
}

void AddModelessDialog(HWND dialog)
{
    std::vector<HWND>& dialogs = State().modelessDialogs;
    // Thread messages carry a window handle of 0, so a listed 0 would claim them as a dialog's.
    if (dialog != 0 && std::find(dialogs.begin(), dialogs.end(), dialog) == dialogs.end())
        dialogs.push_back(dialog);
}

void RemoveModelessDialog(HWND dialog)
{
    std::vector<HWND>& dialogs = State().modelessDialogs;
    dialogs.erase(std::remove(dialogs.begin(), dialogs.end(), dialog), dialogs.end());
}

std::int32_t RunMessageLoop(Application& app)
{
    MSG message{};
    for (;;) {
        // GetMessageA has three outcomes: 0 for WM_QUIT, -1 for an error, otherwise a message.
        // Treating the result as true or false would dispatch a message that was not filled in.
        const BOOL got = GetMessageA(&message, 0, 0, 0);
        if (got == 0)
            return static_cast<std::int32_t>(message.wParam);
        if (got < 0)
            return kExitStartFailed;
        PreTranslateAndDispatch(app, &message);
    }
}

std::int16_t OleStart()
{
    // A failed start is not counted, so it needs no matching OleEnd.
    if (State().oleStartFailure != 0)
        return State().oleStartFailure;
    ++State().oleStarts;
    return 0;
}

void FailOleStartWith(std::int16_t code)
{
    State().oleStartFailure = code;
}

void OleEnd()
{
    // Surplus ends stop at 0; a negative count would make the next successful start look
    // unstarted.
    if (State().oleStarts > 0)
        --State().oleStarts;
}

bool IsOleStarted()
{
    return State().oleStarts > 0;
}

Application* GetApplication()
{
    return State().current;
}

Application::Application(std::int32_t firstSizing, std::int32_t secondSizing,
                         std::int32_t thirdSizing)
    : m_sizing{firstSizing, secondSizing, thirdSizing}
{
    if (State().current) {
        FailConstruction(kErrRefused);
        return;
    }
    if (!m_eventChain.IsConstructed()) {
        FailConstruction(m_eventChain.ConstructionError());
        return;
    }
    // Published last, so an application that failed construction is never the current one.
    State().current = this;
}

Application::~Application()
{
    // A refused second application is also destroyed through here, and must not withdraw the
    // first.
    if (State().current == this)
        State().current = nullptr;
}

BOOL Application::Initialize()
{
    return 1;
}

void Application::Terminate() {}

LRESULT Application::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return State().defaultFrame(window, message, wParam, lParam);
}

BOOL Application::OnWindowAdded(Window* /*window*/, std::int32_t /*argument*/)
{
    return 1;
}

BOOL Application::OnWindowRemoved(Window* /*window*/)
{
    return 1;
}

BOOL Application::OnWindowActivated(Window* /*window*/)
{
    return 1;
}

BOOL Application::OnWindowRaised(Window* /*window*/)
{
    return 1;
}

BOOL Application::OnWindowMoved(Window* /*window*/, Window* /*other*/)
{
    return 1;
}

HWND Application::MainWindowHandle() const
{
    return m_mainWindow ? m_mainWindow->Handle() : 0;
}

std::int32_t Application::Run(std::int32_t showState)
{
    // The m_running test turns away a nested Run, for example one made from a message handler.
    if (!IsConstructed() || State().current != this || m_running)
        return kExitStartFailed;
    m_showState = showState;
    m_running = true;
    // When Initialize answers 0, Terminate is not called, so Initialize has to undo its own
    // partial work.
    if (Initialize() == 0) {
        m_running = false;
        return kExitStartFailed;
    }
    // The loop pointer is read only now, so a loop installed during Initialize takes effect for
    // this run.
    const std::int32_t exitCode = State().loop(*this);
    Terminate();
    m_running = false;
    return exitCode;
}

std::int32_t Application::Sizing(std::int32_t index) const
{
    return index >= 0 && index < 3 ? m_sizing[index] : 0;
}

void Application::SetInstances(HINSTANCE instance, HINSTANCE previousInstance)
{
    m_instance = instance;
    m_previousInstance = previousInstance;
}

}  // namespace lc::toolbox
