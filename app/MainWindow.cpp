#include "app/MainWindow.h"

#include "app/AppServices.h"
#include "app/Application.h"
#include "app/CommandHooks.h"
#include "app/CommandState.h"
#include "app/DocWindows.h"
#include "app/FrameMessages.h"
#include "app/MenuDispatch.h"
#include "app/MenuServices.h"
#include "app/ResourceLibrary.h"
#include "app/Splash.h"
#include "app/StartupHooks.h"
#include "app/framework/DialogRunner.h"
#include "compose/FontList.h"
#include "dialogs/SettingsStorage.h"
#include "palettes/PaletteManager.h"
#include "store/AutoPageTurner.h"
#include "store/NewOpen.h"
#include "storyeditor/StoryWindow.h"
#include "text/OpenStoryList.h"
#include "tools/ToolState.h"
#include "tools/Undo.h"
#include "view/AppPalette.h"
#include "view/RecentPubs.h"

#include "platform/plugmgr/EventDispatch.h"
#include "platform/resources/Resources.h"
#include "platform/win/Input.h"
#include "platform/win/Menu.h"
#include "platform/win/MenuResources.h"
#include "platform/win/Messages.h"
#include "platform/win/Settings.h"
#include "platform/win/StringResources.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using lc::win::IsKeyDown;

namespace {

// The program's own title when the resource library has none.
constexpr const char* kBuiltInTitle = "LC65K";
// Titles are cut to this many bytes.
constexpr std::size_t kMaxTitle = 32;
// Room for the placement value's name.
constexpr int kValueNameSize = 64;

// The language key of the settings (for writing: made when missing), closed when it goes.
enum class KeyUse { Read, Write };

class LanguageKey {
public:
    explicit LanguageKey(KeyUse use)
    {
        HKEY settings = kNullHandle;
        if (!OpenSettingsKey(&settings))
            return;
        const BOOL opened = use == KeyUse::Write ? CreateLanguageKey(settings, &m_key)
                                                 : OpenLanguageKey(settings, &m_key);
        if (!opened)
            m_key = kNullHandle;
        lc::IgnoreCode(static_cast<lc::ErrCode>(RegCloseKey(settings)), "a key just opened");
    }
    ~LanguageKey()
    {
        if (m_key != kNullHandle)
            lc::IgnoreCode(static_cast<lc::ErrCode>(RegCloseKey(m_key)), "a key just opened");
    }
    LanguageKey(const LanguageKey&) = delete;
    LanguageKey& operator=(const LanguageKey&) = delete;

    [[nodiscard]] HKEY Key() const { return m_key; }

private:
    HKEY m_key = kNullHandle;
};

// The name of the placement value, from the resource library; false without one.
bool PlacementValueName(char (&name)[kValueNameSize])
{
    const HMODULE library = GetResourceLibraryInstance();
    return library != kNullHandle &&
           LoadStringA(library, kStringPlacementValue, name, kValueNameSize) > 0;
}

// One integer as "%i" reads it, into *value; the text after it in *next. False for no number
// or one outside 32 bits.
bool ReadInteger(const char* text, const char** next, long long* value)
{
    char* end = nullptr;
    errno = 0;
    const long long read = std::strtoll(text, &end, 0);
    if (end == text || errno == ERANGE || read < INT_MIN || read > static_cast<long long>(UINT_MAX))
        return false;
    *value = read;
    *next = end;
    return true;
}

// The File menu and the recent publications' pop-up in it.
constexpr std::uint16_t kFileMenuNumber = 2;
constexpr std::uint16_t kRecentPubMenuNumber = kRecentPubMenuId >> 8;

// The recent publications list takes the pop-up of `bar` as its menu, the pop-up's item in
// the File menu as its parent item, and the saved entries. False when the bar has no such
// pop-up (nothing is taken then).
bool AttachRecentPubs(HMENU bar)
{
    const HMENU recent = FindMenuHandle(bar, kRecentPubMenuNumber);
    const HMENU file = FindMenuHandle(bar, kFileMenuNumber);
    if (!recent || !file)
        return false;
    RecentPubList& list = MainRecentPubList();
    list.FreeRecentPubs();
    for (int i = 0; i < GetMenuItemCount(file); ++i)
        if (GetSubMenu(file, i) == recent) {
            list.SetParentItem(file, static_cast<UINT>(i));
            break;
        }
    lc::IgnoreCode(list.LoadRecentPubs(recent), "an empty list is fine");
    return true;
}

// The list lets go of the main window's menus before they go: its entries are freed (saved
// first when `save`), and it holds no menu, so that a file noted later adds nothing.
void DetachRecentPubs(bool save)
{
    RecentPubList& list = MainRecentPubList();
    if (save)
        lc::IgnoreCode(list.SaveRecentPubs(), "the list is only a convenience");
    list.FreeRecentPubs();
    list.SetParentItem(0, 0);
    lc::IgnoreCode(list.LoadRecentPubs(0), "no menu: the list is detached");
}

}  // namespace

MainWindow::MainWindow(std::int32_t argument) : m_argument(argument) {}

MainWindow::~MainWindow()
{
    // A window destroyed without Close still takes the list's entries from its menus.
    if (m_recentAttached)
        DetachRecentPubs(false);
    // The story editor's menu outside the bar is ours; in it, it goes with the bar.
    if (m_storyMenu != 0 && m_storyEditor == 0)
        DestroyMenu(m_storyMenu);
}

namespace {

// Where the story editor's menu goes in the menu bar: before the Layout menu.
constexpr UINT kStoryMenuPosition = 3;

}  // namespace

void MainWindow::EnterStoryEditor()
{
    if (m_storyEditor != 0)
        return;
    // A story the place tool was armed with goes back to the story editor.
    CancelArmedStory();
    ReturnFromArmedStory(GetCurrentStoryWindowIfAny());
    if (m_storyMenu == 0) {
        const HMODULE library = GetResourceLibraryInstance();
        const HMENU loaded = library ? LoadMenuA(library, kStoryEditorMenuBar) : 0;
        if (loaded && GetSubMenu(loaded, 0) != 0) {
            GetMenuStringA(loaded, 0, m_storyMenuTitle, sizeof m_storyMenuTitle, MF_BYPOSITION);
            m_storyMenu = GetSubMenu(loaded, 0);
            RemoveMenu(loaded, 0, MF_BYPOSITION);   // the pop-up is kept, its bar goes
        }
        if (loaded)
            DestroyMenu(loaded);
    }
    const HMENU bar = MenuBar();
    if (bar && m_storyMenu) {
        InsertMenuA(bar, kStoryMenuPosition, MF_BYPOSITION | MF_POPUP,
                    static_cast<UINT_PTR>(m_storyMenu), m_storyMenuTitle);
        DrawMenuBar(Handle());
    }
    m_storyEditor = 1;
    m_layoutView = 0;
    // The palettes of the layout view alone go grey, the control palette shows the text.
    NotifyPalettesOfMode(kModeStoryEditor);
}

void MainWindow::LeaveStoryEditor()
{
    if (m_storyEditor == 0)
        return;
    const HMENU bar = MenuBar();
    if (bar && m_storyMenu) {
        const int count = GetMenuItemCount(bar);
        for (int i = 0; i < count; ++i)
            if (GetSubMenu(bar, i) == m_storyMenu) {
                RemoveMenu(bar, static_cast<UINT>(i), MF_BYPOSITION);
                break;
            }
        DrawMenuBar(Handle());
    }
    m_storyEditor = 0;
    m_layoutView = 1;
    NotifyPalettesOfMode(kModeLayoutView);
}

BOOL MainWindow::Open(const RECT* bounds)
{
    const HMODULE library = GetResourceLibraryInstance();
    char title[kMaxTitle + 1] = {};
    if (!library || ResLoadString(library, 0, kStringMainWindowTitle, title, sizeof title) <= 0)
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
    m_recentAttached = AttachRecentPubs(bar);
    return 1;
}

BOOL MainWindow::Close()
{
    // A page show ends with its window: the palettes come back before they are closed.
    StopAutoPageTurnIfActive();
    if (IsOpen())
        SaveWindowPlacement(Handle());
    if (m_recentAttached) {
        DetachRecentPubs(true);
        m_recentAttached = false;
    }
    CloseAppServices();
    const BOOL closed = Window::Close();
    ReleaseAppLibraries();
    return closed;
}

BOOL MainWindow::OnActivate(const lc::toolbox::ChainEvent& event)
{
    Window::OnActivate(event);
    if (event.code == lc::toolbox::kEventActivated && !IsAppActive()) {
        SetAppActive(true);
        PostMessageA(Handle(), kMsgAfterActivate, 0, 0);
    }
    LCSetupAndDispatchEvent(kEventMainWindowActivated, nullptr);
    return 1;
}

BOOL MainWindow::OnDeactivate(const lc::toolbox::ChainEvent& event)
{
    LCSetupAndDispatchEvent(kEventMainWindowDeactivated, nullptr);
    Window::OnDeactivate(event);
    // The application stays active while the activation goes to another window of its own (a
    // dialog, the progress indicator); it is inactive when no window of ours takes it.
    const HWND next = static_cast<HWND>(event.lParam);
    if (event.code == lc::toolbox::kEventDeactivated && IsAppActive() &&
        !(next != 0 && IsWindow(next)))
        SetAppActive(false);
    return 1;
}

BOOL MainWindow::OnMoved(const lc::toolbox::ChainEvent& event)
{
    if (!Window::OnMoved(event))
        LCSetupAndDispatchEvent(kEventMainWindowMoved, nullptr);
    return 1;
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
    // In help mode every command asks for its help topic: the help mode's sink would swallow
    // it on the event chain, so it goes straight to the dispatch.
    const bool helpMode = CurrentToolState() == kToolStateHelpMode;
    if (!helpMode && Window::HandleMenuCommand(event))
        return 1;
    CloseSplash();
    const auto commandId = static_cast<std::uint16_t>(event.CommandId());
    if (!helpMode && TheDocWindowManager().IsEntryId(commandId)) {
        ActivateWindowMenuEntryOfPub(commandId);
        return 1;
    }
    if (!helpMode && OpenRecentPubCommand(commandId, IsShiftDown() || IsKeyDown(VK_SHIFT))) {
        SetMenuShiftState(false);
        // The open's after-work, and the palette built from what may be a new publication's
        // colours.
        AfterCommand();
        RebuildAppPalette(g_mainWindowHandle);
        return 1;
    }
    // The command goes to its menu's handler with the Shift state recorded when the menu
    // opened (an accelerator has no menu: the key state now) and Ctrl and Alt as they are.
    std::int16_t state = CurrentToolState();
    std::uint16_t flags = 0;
    if (IsShiftDown() || IsKeyDown(VK_SHIFT))
        flags |= kLayoutFlagShift;
    if (IsKeyDown(VK_CONTROL))
        flags |= kLayoutFlagCtrl;
    if (IsKeyDown(VK_MENU))
        flags |= kLayoutFlagAlt;
    LayoutEvent record = MakeCommandRecord(commandId, flags, helpMode);
    const std::int16_t before = state;
    DispatchMenuCommand(&record, &state);
    if (state != before)
        CurrentToolState() = state;
    SetMenuShiftState(false);
    return 1;
}

BOOL MainWindow::AfterActivate()
{
    // FIXME(links check on activation): the links check runs first, unless the manager is
    // busy.
    // The font list brought up to the faces installed now (it answers at once while a font
    // mapping runs).
    static_cast<void>(RefreshFontList());
    if (IsOpen())
        SetFocus(Handle());
    return 1;
}

void FormatWindowPlacement(const WINDOWPLACEMENT& p, char* text, std::size_t size)
{
    if (!text || size == 0)
        return;
    std::snprintf(text, size, "%d %d %d %d %d %d %d %d %d %d", static_cast<int>(p.flags),
                  static_cast<int>(p.showCmd), static_cast<int>(p.ptMinPosition.x),
                  static_cast<int>(p.ptMinPosition.y), static_cast<int>(p.ptMaxPosition.x),
                  static_cast<int>(p.ptMaxPosition.y), static_cast<int>(p.rcNormalPosition.left),
                  static_cast<int>(p.rcNormalPosition.top),
                  static_cast<int>(p.rcNormalPosition.right),
                  static_cast<int>(p.rcNormalPosition.bottom));
}

bool ParseWindowPlacement(const char* text, WINDOWPLACEMENT* placement)
{
    if (!text || !placement)
        return false;
    long long values[10] = {};
    const char* at = text;
    for (long long& value : values)
        if (!ReadInteger(at, &at, &value))
            return false;
    // The flags and the show command are unsigned; the points and the rectangle signed.
    for (int i = 2; i < 10; ++i)
        if (values[i] > INT_MAX)
            return false;
    WINDOWPLACEMENT read{};
    read.length = sizeof read;
    read.flags = static_cast<UINT>(values[0]);
    read.showCmd = static_cast<UINT>(values[1]);
    read.ptMinPosition = POINT{static_cast<LONG>(values[2]), static_cast<LONG>(values[3])};
    read.ptMaxPosition = POINT{static_cast<LONG>(values[4]), static_cast<LONG>(values[5])};
    read.rcNormalPosition = RECT{static_cast<LONG>(values[6]), static_cast<LONG>(values[7]),
                                 static_cast<LONG>(values[8]), static_cast<LONG>(values[9])};
    *placement = read;
    return true;
}

bool SaveWindowPlacement(HWND window)
{
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!window || !GetWindowPlacement(window, &placement))
        return false;
    char name[kValueNameSize] = {};
    if (!PlacementValueName(name))
        return false;
    const LanguageKey key(KeyUse::Write);
    if (key.Key() == kNullHandle)
        return false;
    char text[kPlacementTextSize] = {};
    FormatWindowPlacement(placement, text, sizeof text);
    return RegSetValueExA(key.Key(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                          static_cast<DWORD>(std::strlen(text) + 1)) == ERROR_SUCCESS;
}

bool RestoreWindowPlacement(WINDOWPLACEMENT* placement)
{
    if (!placement)
        return false;
    char name[kValueNameSize] = {};
    if (!PlacementValueName(name))
        return false;
    const LanguageKey key(KeyUse::Read);
    if (key.Key() == kNullHandle)
        return false;
    char text[kPlacementTextSize] = {};
    DWORD type = 0;
    DWORD size = sizeof text - 1;   // one byte stays 0: the text ends in the buffer
    if (RegQueryValueExA(key.Key(), name, nullptr, &type, reinterpret_cast<BYTE*>(text),
                         &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    return ParseWindowPlacement(text, placement);
}

std::int16_t ReadRightButtonPreference()
{
    return TheAppSettings().rightButtonZoom != 0 ? 1 : 0;
}
