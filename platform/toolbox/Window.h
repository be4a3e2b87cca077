// Toolbox windows: a toolbox object behind one top-level frame window of the window system.
//
//   class MainFrame : public Window {
//       BOOL HandleMenuCommand(const ChainEvent& event) override;   // WM_COMMAND
//   };
//   auto* frame = new MainFrame;
//   if (!IsObjectConstructed(frame) || !frame->Open("Title", nullptr, WS_OVERLAPPEDWINDOW))
//       ...
//
// The window's messages reach the object's operations below; whatever they do not take goes
// to the application's frame handling (Application::HandleMessage), which hands the rest to
// the default frame handling. Opening and closing tell the application (OnWindowAdded,
// OnWindowRemoved), as do activation (OnWindowActivated). Closing the application's main
// window ends the message loop (WM_QUIT with exit code 0).
#pragma once

#include "platform/toolbox/EventChain.h"
#include "platform/toolbox/Object.h"

#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"

#include <cstdint>

namespace lc::toolbox {

// Class flags of a toolbox window, as the application reads them.
inline constexpr std::uint32_t kWindowIsDocument = 0x0001;   // a document window
inline constexpr std::uint32_t kWindowNotRegistered = 0x0020; // kept out of the window lists

// The window system class of toolbox frame windows.
inline constexpr const char* kFrameClassName = "kivaFrame";

class Window : public Object {
public:
    Window();
    // Destroys a window still open, telling the application; no operation of a derived
    // class runs from here.
    ~Window() override;

    // Creates the frame window with `title` (null: empty), `bounds` in screen coordinates
    // (null, or an empty rectangle: the system's default place and size) and `style`, and
    // tells the application (OnWindowAdded with 0); the window is not shown. 0 when it is
    // open already, cannot be created, or the application refuses it (the window is then
    // destroyed again).
    virtual BOOL Open(const char* title, const RECT* bounds, DWORD style);
    // Tells the application (OnWindowRemoved) and destroys the window; 0 when it was not
    // open or the application refused.
    virtual BOOL Close();

    // Operations called by the window's messages; nonzero when taken.
    // WM_ACTIVATE: event code kEventActivated or kEventDeactivated. The base tells the
    // application of an activation and answers 1.
    virtual BOOL OnActivate(const ChainEvent& event);
    virtual BOOL OnDeactivate(const ChainEvent& event);
    // WM_CLOSE. The base closes the window and answers 1.
    virtual BOOL OnCloseRequest(const ChainEvent& event);
    // WM_COMMAND (event code kEventCommand). The base offers the command to the
    // application's event chain and answers whether one took it.
    virtual BOOL HandleMenuCommand(const ChainEvent& event);
    // WM_MOVE. The base takes nothing.
    virtual BOOL OnMoved(const ChainEvent& event);

    [[nodiscard]] HWND Handle() const { return m_hwnd; }
    [[nodiscard]] bool IsOpen() const { return m_hwnd != 0; }
    [[nodiscard]] std::uint32_t ClassFlags() const { return m_classFlags; }
    void SetClassFlags(std::uint32_t flags) { m_classFlags = flags; }

    // The frame's title; 0 for a window not open.
    BOOL SetTitle(const char* title);
    // The menu bar of the frame (0: none); SetMenuBar attaches `bar` (0 detaches; the old
    // bar is not destroyed). 0 for a window not open.
    [[nodiscard]] HMENU MenuBar() const;
    BOOL SetMenuBar(HMENU bar);

    // The toolbox window behind a window handle, or null.
    [[nodiscard]] static Window* FromHandle(HWND window);

private:
    friend LRESULT FrameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Forget();

    HWND m_hwnd = 0;
    std::uint32_t m_classFlags = kWindowIsDocument;
    bool m_closing = false;
};

// A window-system rectangle as the toolbox keeps one (top, left, bottom, right); values outside
// the 16-bit range are pinned to its ends.
[[nodiscard]] Rect ToolboxRect(const RECT& rect);

// The window procedure of kFrameClassName (exposed for tests that drive it directly).
LRESULT FrameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace lc::toolbox
