/*
 * Ties a toolbox object to a frame window through the window's GWLP_USERDATA slot. Open passes the
 * object as the creation parameter, FrameWindowProc stores it at WM_NCCREATE, and later messages
 * read it back to find the operation to call. What an operation does not take, and messages of a
 * window without an object, go to the application, or to the default frame handling when there is
 * none. Forget clears the slot and m_hwnd before the object destroys its window, so messages sent
 * during the destruction no longer reach the object.
 */
#include "platform/toolbox/Window.h"

#include "platform/toolbox/Application.h"

#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/Menu.h"
#include "platform/win/Window.h"

namespace lc::toolbox {
namespace {

// Registering a class name a second time fails, so a class that is already there counts as success
// and Open can call this for each window.
bool EnsureFrameClass()
{
    WNDCLASSA existing{};
    if (GetClassInfoA(0, kFrameClassName, &existing))
        return true;
    WNDCLASSA frameClass{};
    frameClass.lpfnWndProc = &FrameWindowProc;
    frameClass.lpszClassName = kFrameClassName;
    // The frame's client area shows the workspace colour behind the document windows.
    frameClass.hbrBackground = static_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    return RegisterClassA(&frameClass) != 0;
}

LRESULT FrameHandling(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (Application* app = GetApplication())
        return app->HandleMessage(window, message, wParam, lParam);
    return DefaultFrameMessage(window, message, wParam, lParam);
}

}  // namespace

Window::Window() = default;

// The derived part is already gone here, so the link is cut before DestroyWindow and no message
// can call an operation. The application's answer to the removal is ignored, since a destructor
// cannot be refused, and its main window pointer is cleared so that it does not dangle.
Window::~Window()
{
    if (m_hwnd) {
        const HWND hwnd = m_hwnd;
        if (Application* app = GetApplication()) {
            app->OnWindowRemoved(this);
            if (app->MainWindow() == this)
                app->SetMainWindow(nullptr);
        }
        Forget();
        DestroyWindow(hwnd);
    }
}

BOOL Window::Open(const char* title, const RECT* bounds, DWORD style)
{
    if (m_hwnd || !EnsureFrameClass())
        return 0;
    int x = CW_USEDEFAULT, y = CW_USEDEFAULT, width = CW_USEDEFAULT, height = CW_USEDEFAULT;
    // Bounds of {100, 50, 500, 350} give x 100, y 50, width 400 and height 300. If right equals
    // left, all four values stay at CW_USEDEFAULT.
    if (bounds && bounds->right > bounds->left && bounds->bottom > bounds->top) {
        x = bounds->left;
        y = bounds->top;
        width = bounds->right - bounds->left;
        height = bounds->bottom - bounds->top;
    }
    // Creation sends messages before this call returns, while m_hwnd is still 0, so an operation
    // called from them cannot rely on Handle().
    const HWND hwnd = CreateWindowExA(0, kFrameClassName, title ? title : "",
                                      style & ~WS_VISIBLE, x, y, width, height, 0, 0, 0, this);
    if (!hwnd)
        return 0;
    m_hwnd = hwnd;
    Application* app = GetApplication();
    if (app && !app->OnWindowAdded(this, 0)) {
        Forget();
        DestroyWindow(hwnd);
        return 0;
    }
    return 1;
}

// The application is asked first, while the window is still intact, so a refusal leaves everything
// as it was. The object must outlive DestroyWindow, because m_closing is written after it.
BOOL Window::Close()
{
    if (!m_hwnd || m_closing)
        return 0;
    Application* app = GetApplication();
    if (app && !app->OnWindowRemoved(this))
        return 0;
    const HWND hwnd = m_hwnd;
    const bool wasMain = app && app->MainWindow() == this;
    m_closing = true;
    Forget();
    DestroyWindow(hwnd);
    m_closing = false;
    if (wasMain)
        PostQuitMessage(0);
    return 1;
}

BOOL Window::OnActivate(const ChainEvent& /*event*/)
{
    if (Application* app = GetApplication())
        app->OnWindowActivated(this);
    return 1;
}

BOOL Window::OnDeactivate(const ChainEvent& /*event*/)
{
    return 1;
}

// Answers 1 even if Close was refused; otherwise WM_CLOSE would go on to the frame handling after
// the application had said no.
BOOL Window::OnCloseRequest(const ChainEvent& /*event*/)
{
    Close();
    return 1;
}

BOOL Window::HandleMenuCommand(const ChainEvent& event)
{
    Application* app = GetApplication();
    return app && app->GetEventChain().OfferCommand(event.CommandId()) ? 1 : 0;
}

BOOL Window::OnMoved(const ChainEvent& /*event*/)
{
    return 0;
}

BOOL Window::SetTitle(const char* title)
{
    return m_hwnd ? SetWindowTextA(m_hwnd, title ? title : "") : 0;
}

HMENU Window::MenuBar() const
{
    return m_hwnd ? GetMenu(m_hwnd) : 0;
}

BOOL Window::SetMenuBar(HMENU bar)
{
    return m_hwnd ? SetMenu(m_hwnd, bar) : 0;
}

// Comparing the window procedure proves that the slot holds a Window pointer, as other classes may
// keep anything there. Null also comes back for a frame whose object has already let go of it.
Window* Window::FromHandle(HWND window)
{
    if (!window || !IsWindow(window))
        return nullptr;
    char name[16] = {};
    if (GetClassNameA(window, name, sizeof name) == 0)
        return nullptr;
    WNDCLASSA probe{};
    if (!GetClassInfoA(0, name, &probe) || probe.lpfnWndProc != &FrameWindowProc)
        return nullptr;
    return reinterpret_cast<Window*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

void Window::Forget()
{
    if (m_hwnd)
        SetWindowLongPtrA(m_hwnd, GWLP_USERDATA, 0);
    m_hwnd = 0;
}

LRESULT FrameWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create ? create->lpCreateParams : nullptr));
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    // Some messages, such as WM_GETMINMAXINFO, can arrive before WM_NCCREATE, when the slot is
    // still 0.
    auto* window = reinterpret_cast<Window*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!window)
        return FrameHandling(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_COMMAND: {
        const ChainEvent event = MakeEvent(hwnd, message, wParam, lParam, kEventCommand, 0);
        if (window->HandleMenuCommand(event))
            return 0;
        break;
    }
    case WM_CLOSE: {
        const ChainEvent event = MakeEvent(hwnd, message, wParam, lParam, 0, 0);
        if (window->OnCloseRequest(event))
            return 0;
        break;
    }
    // The answers of both operations are ignored: the message goes on to the frame handling in
    // either case.
    case WM_ACTIVATE: {
        if (LOWORD(wParam) != WA_INACTIVE)
            window->OnActivate(MakeEvent(hwnd, message, wParam, lParam, kEventActivated, 0));
        else
            window->OnDeactivate(MakeEvent(hwnd, message, wParam, lParam, kEventDeactivated, 0));
        break;
    }
    case WM_MOVE: {
        if (window->OnMoved(MakeEvent(hwnd, message, wParam, lParam, 0, 0)))
            return 0;
        break;
    }
    case WM_NCDESTROY:
        // The window went away under the object (destroyed by its owner).
        if (window->Handle() == hwnd)
            window->Forget();
        return DefWindowProcA(hwnd, message, wParam, lParam);
    default:
        break;
    }
    return FrameHandling(hwnd, message, wParam, lParam);
}

namespace {
// Clamps before the cast, which would otherwise wrap: 40000 becomes 32767, not -25536.
std::int16_t Pin16(LONG value)
{
    return static_cast<std::int16_t>(value < -32768 ? -32768 : value > 32767 ? 32767 : value);
}
}  // namespace

// The field order changes as well: a RECT of {10, 20, 40000, 300} (left, top, right, bottom)
// becomes {20, 10, 300, 32767}.
Rect ToolboxRect(const RECT& rect)
{
    return Rect{Pin16(rect.top), Pin16(rect.left), Pin16(rect.bottom), Pin16(rect.right)};
}

}  // namespace lc::toolbox
