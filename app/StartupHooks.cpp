#include "app/StartupHooks.h"

#include "app/AppFrame.h"
#include "app/Application.h"
#include "app/ContextMenus.h"
#include "app/PubStoryWindows.h"
#include "app/framework/DialogRunner.h"
#include "app/DocWindows.h"
#include "app/FontMenu.h"
#include "app/FrameMessages.h"
#include "app/Help.h"
#include "app/MainWindow.h"
#include "app/MenuDispatch.h"
#include "app/PageTurnerHost.h"
#include "app/StartupResources.h"
#include "app/ToolWiring.h"
#include "platform/base/CodePage.h"
#include "platform/toolbox/EventChain.h"
#include "platform/win/Input.h"
#include "platform/win/MessageBox.h"
#include "services/BuiltFolders.h"
#include "store/NeutralServices.h"
#include "store/OpenPubList.h"
#include "store/PageRecords.h"
#include "store/PubDocument.h"
#include "tools/ToolState.h"
#include "view/PageIconBar.h"
#include "view/PubWindow.h"
#include "view/RecentPubs.h"
#include "view/Rulers.h"
#include "view/ViewSize.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// An event-chain object that takes nothing: the default sub-object of a subsystem not built.
class InertChainObject : public lc::toolbox::EventChainObject {};

lc::toolbox::EventChainObject* MakeInert()
{
    return new InertChainObject;   // null when memory is short
}

// A Yes/No question over the main window, titled as the main window is; true for Yes.
bool AskYesNoInBox(const char* text)
{
    char caption[128] = {};
    if (g_mainWindowHandle != 0)
        GetWindowTextA(g_mainWindowHandle, caption, sizeof caption);
    return MessageBoxA(g_mainWindowHandle, text ? text : "", caption,
                       MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// The wait cursor over the cursor it replaced, put back when the last of nested calls ends.
void SetProgramWaitCursor(std::int16_t on)
{
    static int depth = 0;
    static HCURSOR replaced = 0;
    if (on != 0) {
        if (depth++ == 0)
            replaced = SetCursor(LoadCursorA(0, MAKEINTRESOURCEA(IDC_WAIT)));
    } else if (depth > 0 && --depth == 0) {
        SetCursor(replaced);
    }
}

// The neutral shell with the program's own entries: alerts and questions go to the start-up
// log, and the open publications and their windows are the application frame's.
ShellServices DefaultShell()
{
    ShellServices shell = NeutralShell();
    shell.errorAlert = [](std::int16_t message) { TraceStartup("alert %d", message); };
    shell.errorAlertWithReason = [](std::int16_t message, std::int16_t reason) {
        TraceStartup("alert %d (%d)", message, reason);
    };
    shell.countOpenPubs = [] {
        const AppFrame* frame = TheAppFrame();
        return static_cast<std::int16_t>(frame ? frame->CountOpenPubs() : 0);
    };
    shell.queryAlert = [](std::int16_t question, const char*) {
        TraceStartup("question %d", question);
        return std::int16_t{2};
    };
    shell.closePubWindow = &ShellClosePubWindow;
    // After Save as the window and its Window-menu entry take the publication's new name.
    shell.refreshPubWindowTitle = [] {
        RetitlePubWindow();
        lc::IgnoreCode(TheDocWindowManager().RenameWindowMenuItem(CurrentPub().windowParts.window),
                       "the window has its new title without its Window-menu entry");
        RetitleStoryWindows(CurrentPub().store);
    };
    // The main window's menus follow the story editor: its own while a story window is
    // current, the layout view's otherwise.
    shell.storyWindowMadeCurrent = [](HWND window) {
        const Application* app = TheApplication();
        ::MainWindow* main = app ? app->GetMainWindow() : nullptr;
        if (main && window != 0)
            main->EnterStoryEditor();
        else if (main)
            main->LeaveStoryEditor();
    };
    shell.openPubWindow = &ShellOpenPubWindow;
    shell.activatePubWindow = &ShellActivatePubWindow;
    shell.activateWindowByTitle = &ShellActivateWindowByTitle;
    shell.arrangeWindows = [](bool tile, bool storyWindows) { ArrangeDocWindows(tile, storyWindows, false); };
    shell.findPubWindowByFile = &ShellFindPubWindowByFile;
    shell.pubStateBlock = &ShellPubStateBlock;
    // The window in front after a close, the main window over the others for the save
    // questions, and story windows restacked among the frame's windows.
    shell.activatePreviousWindow = &ShellActivatePreviousWindow;
    shell.bringMainWindowToTop = &ShellBringMainWindowToTop;
    shell.placeWindowBehind = &ShellPlaceWindowBehind;
    // A publication's Window-menu id is its font menu's: a closing publication leaves it to
    // the font menus while one still goes by it, and a change of its font mapping makes the
    // shared menu of that id stale.
    shell.windowMenuRecordHolds = &FontMenuHoldsId;
    shell.notifyWindowMenuItem = &FontMappingChanged;
    // A dialog of the dialog runner's table: Cancel (2) unless it ended with OK.
    shell.runDialog = [](std::int16_t id, std::int16_t* answer) {
        if (RunDialog(answer, id) == 0 && answer)
            *answer = 2;
    };
    shell.askYesNo = &AskYesNoInBox;
    shell.setWaitCursor = &SetProgramWaitCursor;
    shell.messageBeep = [](std::uint16_t kind) { MessageBeep(kind); };
    // Every file opened or saved under a new name goes to the top of the recent list.
    shell.noteOpenedFile = &NoteRecentPub;
    // Context help, and the frame's current publication switched for a while.
    shell.showHelpCursor = &SetHelpCursorInHelpMode;
    shell.leaveHelpMode = &LeaveHelpModeIfOn;
    shell.showHelp = [](std::uint32_t topic) {
        static_cast<void>(ShowHelp(g_mainWindowHandle, kHelpContext, topic, &CurrentToolState()));
    };
    shell.closeHelp = [] { static_cast<void>(CloseHelp(g_mainWindowHandle)); };
    shell.swapCurrentPub = [](PubDocument* document) {
        AppFrame* frame = TheAppFrame();
        PubDocument* previous = frame ? frame->GetCurrentPub() : CurrentPubDocument();
        if (frame && document)
            frame->SetCurrentPubOf(document, true);
        return previous;
    };
    shell.restoreCurrentPub = [](PubDocument* previous) {
        if (AppFrame* frame = TheAppFrame(); frame && previous)
            frame->RestoreCurrentPub(previous);
    };
    // The rulers' and the page icon bar's right-click menus.
    shell.showRulerMenu = [](const LayoutEvent* event) {
        if (event)
            ShowRulerUnitsMenu(*event);
    };
    shell.showPageIconMenu = [](std::int32_t x, std::int32_t y, bool insertAllowed,
                                std::int16_t pagesToAdd) {
        ShowPageIconMenu(POINT{x, y}, insertAllowed, pagesToAdd);
    };
    // Whether the layout view's menus show; the pointer is the view's while the program is
    // active with them; the right button's setting, read once.
    shell.layoutMenusShown = [] {
        const Application* app = TheApplication();
        const ::MainWindow* main = app ? app->GetMainWindow() : nullptr;
        return main == nullptr || main->LayoutMenusInstalled();
    };
    shell.layoutViewOwnsPointer = [] {
        const Application* app = TheApplication();
        const ::MainWindow* main = app ? app->GetMainWindow() : nullptr;
        return IsAppActive() && main != nullptr && main->LayoutMenusInstalled();
    };
    shell.rightButtonZooms = [] {
        static const std::int16_t zooms = ReadRightButtonPreference();
        return zooms;
    };
    shell.attachPageTurner = &AttachPageTurner;
    shell.detachPageTurner = &DetachPageTurner;
    shell.showProgramCursor = &ShowProgramCursor;
    shell.runAboutBox = &RunAboutBox;
    return shell;
}

StartupHooks Defaults()
{
    StartupHooks h{};

    h.createFindChangeHolder = &MakeInert;
    h.createSpellingHolder = &MakeInert;
    h.createQuickTimeGlue = [] {};
    h.endQuickTimeGlue = [] {};
    h.loadMailLibrary = [] {};
    h.freeMailLibrary = [] {};
    h.selfRegisterFilters = [] {};
    return h;
}

StartupConfig DefaultConfig()
{
    StartupConfig config{};
    config.registerFolderServices = &RegisterBuiltFolderServices;
    config.shell = DefaultShell();
    config.checkShellEntries = false;
    return config;
}

struct TraceState {
    bool decided = false;
    bool on = false;
};

TraceState& Trace()
{
    static TraceState state;
    return state;
}

}  // namespace

StartupHooks& AppStartupHooks()
{
    static StartupHooks hooks = Defaults();
    return hooks;
}

StartupConfig& AppStartupConfig()
{
    static StartupConfig config = DefaultConfig();
    return config;
}

void ResetStartupHooks()
{
    AppStartupHooks() = Defaults();
    AppStartupConfig() = DefaultConfig();
}

namespace {
void ReportStartupFault(std::string_view line);
}  // namespace

lc::ErrCode RegisterProgramServices()
{
    const StartupConfig& config = AppStartupConfig();
    if (lc::ErrCode err = config.registerFolderServices(); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = RegisterServices(config.shell); err != lc::kNoErr)
        return err;
    // Before any neutral table stands in: every entry of a folder built is its folder's own,
    // but for those whose subsystem is not built yet.
    std::vector<MissingService> missing = ListServicesNotProvided();
    if (!config.checkShellEntries)
        std::erase_if(missing, [](const MissingService& service) {
            return std::strcmp(service.provider, "app") == 0;
        });
    if (missing.empty())
        return RegisterNeutralServices();
    const std::vector<MissingService> unregistered = ListUnregisteredServices();
    const auto isUnregistered = [&unregistered](const MissingService& service) {
        for (const MissingService& other : unregistered)
            if (std::strcmp(other.provider, service.provider) == 0 &&
                std::strcmp(other.entry, service.entry) == 0)
                return true;
        return false;
    };
    char line[256];
    for (const MissingService& service : missing) {
        std::snprintf(line, sizeof line, "the service %s.%s is %s", service.provider,
                      service.entry, isUnregistered(service) ? "not registered" : "still neutral");
        ReportStartupFault(line);
    }
    std::snprintf(line, sizeof line, "%zu entries of the folders built are not provided",
                  missing.size());
    ReportStartupFault(line);
    return lc::Fail(kErrServiceMissing);
}

void SetStartupTrace(bool on)
{
    Trace().decided = true;
    Trace().on = on;
}

bool IsStartupTraceOn()
{
    TraceState& state = Trace();
    if (!state.decided) {
        const char* value = std::getenv("LC65K_TRACE");
        state.on = value && *value && std::strcmp(value, "0") != 0;
        state.decided = true;
    }
    return state.on;
}

namespace {
std::function<void(std::string_view)>& LogSink()
{
    static std::function<void(std::string_view)> sink;
    return sink;
}
}  // namespace

void SetStartupLogSink(std::function<void(std::string_view)> sink)
{
    LogSink() = std::move(sink);
}

void WriteStartupLog(std::string_view line)
{
    if (LogSink()) {
        LogSink()(line);
        return;
    }
    if (!IsStartupTraceOn())
        return;
    // The log's texts are in the system code page; the terminal reads UTF-8.
    std::string text;
    if (lc::CodePageToUtf8(line, lc::GetSystemCodePage(), &text) != lc::kNoErr)
        text.assign(line);
    std::fprintf(stderr, "lc65k: %s\n", text.c_str());
}

namespace {
// A fault that ends start-up: on stderr whether or not the log is traced, and in the log.
void ReportStartupFault(std::string_view line)
{
    // Once on stderr, where the traced log goes too.
    if (LogSink() || !IsStartupTraceOn())
        std::fprintf(stderr, "lc65k: %.*s\n", static_cast<int>(line.size()), line.data());
    if (LogSink() || IsStartupTraceOn())
        WriteStartupLog(line);
}
}  // namespace

void TraceStartup(const char* format, ...)
{
    if (!LogSink() && !IsStartupTraceOn())
        return;
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    WriteStartupLog(line);
}
