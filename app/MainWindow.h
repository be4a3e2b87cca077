// The program's frame window: the toolbox frame with the title and the layout view's menu bar
// of the resource library. It remembers its placement in the settings from one run to the
// next, keeps the application-active flag, tells the plug-ins when it is moved, activated or
// deactivated, and turns a close request into the exit command (535), which ends the program.
//
//   auto* main = new MainWindow(1);
//   if (!lc::toolbox::IsObjectConstructed(main) || !main->Open(&bounds)) ...
//   WINDOWPLACEMENT placement{sizeof placement};
//   if (RestoreWindowPlacement(&placement)) SetWindowPlacement(main->Handle(), &placement);
//   ...
//   main->Close();          // saves the placement, closes the services and the frame
//
// The recent publications (view/RecentPubs.h) are the pop-up of menu 0x44 in the File menu:
// Open fills it from the settings, its commands open the entries (Shift held: a copy), and
// Close writes it back and frees it while the menus are still there.
//
// The placement is one string value (its name is string 30100) of the language key of the
// settings (OpenLanguageKey): ten integers, "flags showCmd minX minY maxX maxY left top right
// bottom" as GetWindowPlacement gives them. A fresh settings file has no language key yet:
// saving makes it (CreateLanguageKey), so that the next start finds the placement. Without a
// settings key (the user went on without settings) nothing is saved.
//
// The story-editor menus, the palette manager and the command dispatch come later; the
// layout view's menus are the ones installed.
#pragma once

#include "app/FrameMessages.h"
#include "platform/toolbox/Window.h"
#include "platform/win/Window.h"

#include <cstddef>
#include <cstdint>

// The program's exit command.
inline constexpr std::uint16_t kExitCommand = 535;
// The menu bar of the layout view in the resource library.
inline constexpr std::uint16_t kLayoutMenuBar = 641;
// The story editor's menu: the first pop-up of this menu resource.
inline constexpr std::uint16_t kStoryEditorMenuBar = 642;
// Resource strings: the frame's title, the settings value of the placement.
inline constexpr std::uint32_t kStringMainWindowTitle = 10004;
inline constexpr std::uint32_t kStringPlacementValue = 30100;
// kMsgAfterActivate (app/FrameMessages.h) is posted to the main window when the
// application becomes active (see AfterActivate).
// Plug-in events of the main window, sent without data.
inline constexpr std::int32_t kEventMainWindowMoved = 93;
inline constexpr std::int32_t kEventMainWindowActivated = 94;
inline constexpr std::int32_t kEventMainWindowDeactivated = 95;

class MainWindow : public lc::toolbox::Window {
public:
    explicit MainWindow(std::int32_t argument);
    ~MainWindow() override;

    // Opens the frame with title string 10004 (of the resource library, else the program's
    // own, at most 32 bytes) and the menu bar kLayoutMenuBar of the resource library (an
    // empty bar when the library has none); not shown. `bounds` as the toolbox window takes
    // it.
    BOOL Open(const RECT* bounds);
    // Saves the placement, closes the application services, the frame and the application
    // libraries; the message loop then ends. The frame's answer.
    BOOL Close() override;

    // An activation while the application is marked inactive marks it active and posts
    // kMsgAfterActivate to the window; then plug-in event 94. Answers 1.
    BOOL OnActivate(const lc::toolbox::ChainEvent& event) override;
    // Plug-in event 95 first; a deactivation while the application is active marks it
    // inactive. Answers 1.
    BOOL OnDeactivate(const lc::toolbox::ChainEvent& event) override;
    // Unless the toolbox takes the move: plug-in event 93. Answers 1.
    BOOL OnMoved(const lc::toolbox::ChainEvent& event) override;
    // Closing asks for the exit command.
    BOOL OnCloseRequest(const lc::toolbox::ChainEvent& event) override;
    // The toolbox (event chain) first; then the splash closes, and the exit command closes
    // the window.
    BOOL HandleMenuCommand(const lc::toolbox::ChainEvent& event) override;

    // kMsgAfterActivate: the font list is refreshed (compose/FontList.h, RefreshFontList) and
    // the focus goes to the main window. Answers 1.
    BOOL AfterActivate();

    // Which view's menus are installed: the layout view's (1) or the story editor's.
    [[nodiscard]] bool LayoutMenusInstalled() const { return m_layoutView != 0; }
    [[nodiscard]] bool StoryEditorMenusInstalled() const { return m_storyEditor != 0; }
    // The story editor's mode while a story window is current: its menu goes into the bar
    // before the Layout menu; LeaveStoryEditor takes it out again. Each does nothing when the
    // mode is already the one asked for.
    void EnterStoryEditor();
    void LeaveStoryEditor();

private:
    using lc::toolbox::Window::Open;
    std::int32_t m_argument;
    std::int32_t m_layoutView = 1;
    std::int32_t m_storyEditor = 0;
    HMENU m_storyMenu = 0;   // loaded on first use, kept while the window lives
    char m_storyMenuTitle[32] = {};
    // Whether the recent publications list holds this window's menus.
    bool m_recentAttached = false;
};

// Writes the placement of `window` into the language key of the settings, made when missing;
// false when the window, the settings key or the value name is missing or the key or value
// cannot be written.
bool SaveWindowPlacement(HWND window);
// Reads the saved placement into *placement (its length set): true only when the value holds
// ten integers (decimal, or hexadecimal and octal as C writes them) that each fit in 32 bits;
// *placement is untouched otherwise.
bool RestoreWindowPlacement(WINDOWPLACEMENT* placement);

// The right-button preference: 1 when the right button zooms instead of showing the context
// menu, as the program's settings (TheAppSettings, setting 10202) read it at start-up.
[[nodiscard]] std::int16_t ReadRightButtonPreference();
// The text and its reading, as above (exposed for tests): the text of `placement` into
// `text` (at least kPlacementTextSize bytes), and the ten integers of `text`.
inline constexpr std::size_t kPlacementTextSize = 128;
void FormatWindowPlacement(const WINDOWPLACEMENT& placement, char* text, std::size_t size);
bool ParseWindowPlacement(const char* text, WINDOWPLACEMENT* placement);
