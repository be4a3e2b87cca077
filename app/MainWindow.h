// The program's frame window, in its least form: the toolbox frame with the title and the
// menu bar of the resource library, which turns a close request into the exit command (535)
// and ends the program on it. The layout and story-editor menus, the palette manager and the
// command dispatch come with the main window's own code.
#pragma once

#include "platform/toolbox/Window.h"

#include <cstdint>

// The program's exit command.
inline constexpr std::uint16_t kExitCommand = 535;
// The menu bar of the layout view in the resource library.
inline constexpr std::uint16_t kLayoutMenuBar = 641;

class MainWindow : public lc::toolbox::Window {
public:
    explicit MainWindow(std::int32_t argument);
    ~MainWindow() override;

    // Opens the frame with title string 10004 (of the resource library, else the program's
    // own) and the menu bar kLayoutMenuBar of the resource library (an empty bar when the
    // library has none); not shown. `bounds` as the toolbox window takes it.
    BOOL Open(const RECT* bounds);
    // Closes the application services, the frame and the application libraries; the
    // message loop then ends.
    BOOL Close() override;

    // Closing asks for the exit command.
    BOOL OnCloseRequest(const lc::toolbox::ChainEvent& event) override;
    // The exit command closes the window; other commands go to the toolbox (event chain).
    BOOL HandleMenuCommand(const lc::toolbox::ChainEvent& event) override;

private:
    using lc::toolbox::Window::Open;
    std::int32_t m_argument;
};
