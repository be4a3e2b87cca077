#include "app/MainWindow.h"

#include "app/StartupHooks.h"

#include "platform/resources/Resources.h"
#include "platform/win/Menu.h"
#include "platform/win/MenuResources.h"
#include "platform/win/Window.h"

#include <cstring>

namespace {

// The program's own title when the resource library has none.
constexpr const char* kBuiltInTitle = "LC65K";
// Titles are cut to this many bytes.
constexpr std::size_t kMaxTitle = 32;

}  // namespace

MainWindow::MainWindow(std::int32_t argument) : m_argument(argument) {}

MainWindow::~MainWindow() = default;

BOOL MainWindow::Open(const RECT* bounds)
{
    const HMODULE library = AppStartupHooks().resourceLibrary();
    char title[kMaxTitle + 1] = {};
    if (!library || ResLoadString(library, 0, 10004, title, sizeof title) <= 0)
        std::strncpy(title, kBuiltInTitle, kMaxTitle);
    HMENU bar = library ? LoadMenuA(library, kLayoutMenuBar) : 0;
    if (!bar)
        bar = CreateMenu();
    if (!bar)
        return 0;
    if (!Window::Open(title, bounds, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN)) {
        DestroyMenu(bar);
        return 0;
    }
    SetMenuBar(bar);   // the window owns it from now on
    return 1;
}

BOOL MainWindow::Close()
{
    const StartupHooks& hooks = AppStartupHooks();
    hooks.closeAppServices();
    const BOOL closed = Window::Close();
    hooks.releaseAppLibraries();
    return closed;
}

BOOL MainWindow::OnCloseRequest(const lc::toolbox::ChainEvent& event)
{
    const lc::toolbox::ChainEvent command = lc::toolbox::MakeEvent(
        event.window, WM_COMMAND, kExitCommand, 0, lc::toolbox::kEventCommand, 0);
    HandleMenuCommand(command);
    return 1;
}

BOOL MainWindow::HandleMenuCommand(const lc::toolbox::ChainEvent& event)
{
    AppStartupHooks().closeSplash();
    if (event.CommandId() == kExitCommand) {
        Close();
        return 1;
    }
    return Window::HandleMenuCommand(event);
}
