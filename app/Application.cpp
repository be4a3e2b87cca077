#include "app/Application.h"

#include "app/CommandLineFiles.h"
#include "app/DocWindows.h"
#include "app/KeyRouting.h"
#include "app/MainWindow.h"
#include "app/PaletteHooks.h"
#include "app/ResourceLibrary.h"
#include "app/SingleInstance.h"
#include "app/AppServices.h"
#include "app/StartupHooks.h"
#include "app/Splash.h"
#include "app/StartupChecks.h"
#include "app/StartupResources.h"
#include "app/framework/DialogRunner.h"
#include "color/ColorEngine.h"
#include "compose/CodePages.h"
#include "dialogs/SettingsStorage.h"
#include "edit/clipboard/SystemClipboard.h"

#include "palettes/DocumentSwitch.h"
#include "palettes/PaletteRefresh.h"
#include "platform/plugmgr/EventDispatch.h"
#include "plugins/PluginSetup.h"
#include "plugins/handlers/AdditionCommands.h"
#include "platform/resources/Resources.h"
#include "platform/toolbox/Application.h"
#include "platform/toolbox/EventChain.h"
#include "platform/win/DropFiles.h"
#include "platform/win/Window.h"
#include "hyperlinks/HyperContentManager.h"
#include "print/AppSettings.h"
#include "store/OpenPubList.h"
#include "store/PageRecords.h"
#include "store/PubDocument.h"
#include "store/SaveClose.h"
#include "store/StorageCallbacks.h"
#include "storyeditor/LingManager.h"
#include "text/OpenStoryList.h"
#include "tools/ToolState.h"
#include "view/AppPalette.h"
#include "view/DrawPipeline.h"

#include <cstring>
#include <new>

namespace {

// The undo state inside a publication's state block, and the colour-profile word; a new
// publication starts with neither.
constexpr std::size_t kUndoStateAt = 4832;
constexpr std::size_t kUndoStateSize = 314;
constexpr std::size_t kProfileWordAt = 5678;
static_assert(kUndoStateAt + kUndoStateSize <= kDocumentStateSize);
static_assert(kProfileWordAt + 4 <= kDocumentStateSize);

// A failed OLE start: alert 8027, with reason 6625 for code 2 and 8031 for any other.
constexpr std::int16_t kAlertCannotStart = 8027;
constexpr std::int16_t kReasonOleStart = 6625;
constexpr std::int16_t kReasonOtherStart = 8031;

void ReportOleStartError(std::int16_t code)
{
    ShowStartupAlert(kAlertCannotStart, code == 2 ? kReasonOleStart : kReasonOtherStart);
}

// Show commands of a saved placement that come back as normal.
constexpr UINT kShowMinimize = 6;
constexpr UINT kShowMinimized = 2;
constexpr std::int32_t kShowMinNoActive = 7;
constexpr std::int32_t kShowMaximized = 3;
// The setting that opens the main window maximised when no placement is saved.

bool Constructed(const lc::toolbox::ObjectHeader* object)
{
    return lc::toolbox::IsObjectConstructed(object);
}

template <typename T>
void DeleteAndClear(T*& object)
{
    delete object;
    object = nullptr;
}

}  // namespace

Application* TheApplication()
{
    return dynamic_cast<Application*>(lc::toolbox::GetApplication());
}

Application::Application() : AppFrame(30, 48, 8192) {}

Application::~Application()
{
    if (const HGLOBAL remap = CachedResource()) {
        FreeResource(remap);
        SetCachedResource(0);
    }
    DeleteAndClear(m_storyList);
    if (m_openPubs) {
        m_openPubs = nullptr;
        DestroyOpenPubList();
    }
    DeleteAndClear(m_findChange);
    DeleteAndClear(m_spelling);
    DeleteAndClear(m_pluginManager);
    DeleteAndClear(m_colorSession);
    if (m_frameWindow) {
        // A window still open at this point goes without its services (they were closed).
        DeleteAndClear(m_frameWindow);
        SetMainWindow(nullptr);
    }
    if (m_settings)
        FreeAppSettings(reinterpret_cast<APPSETTINGS*>(m_settings));
    delete[] m_settings;
    m_settings = nullptr;
    EndSingleInstance();
    LingShutdown();
    FreeResourceLibrary();
    g_mainWindowHandle = 0;
    SetClipboardOwnerWindow(0);
    SetDialogOwnerWindow(0);
    ::SetMainWindow(HWND{0});
}

bool Application::ChainSubObjects()
{
    const StartupHooks& hooks = AppStartupHooks();
    if (CreateOpenPubList() != lc::kNoErr)
        return false;
    m_openPubs = TheOpenPubList();
    m_storyList = new OpenStoryList;   // null when memory is short
    if (!Constructed(m_storyList))
        return false;
    m_colorSession = new CmsSession;   // null when memory is short
    if (!Constructed(m_colorSession))
        return false;
    m_findChange = hooks.createFindChangeHolder();
    if (!Constructed(m_findChange))
        return false;
    m_spelling = hooks.createSpellingHolder();
    if (!Constructed(m_spelling))
        return false;
    m_pluginManager = CreatePluginManager();
    if (!Constructed(m_pluginManager))
        return false;
    lc::toolbox::EventChain& chain = GetEventChain();
    lc::toolbox::EventChainObject* const order[] = {m_openPubs,   m_storyList, m_colorSession,
                                                    m_findChange, m_spelling,  m_pluginManager};
    for (lc::toolbox::EventChainObject* object : order)
        if (chain.Add(object) != lc::kNoErr)
            return false;
    return true;
}

bool Application::OpenMainWindow()
{
    m_frameWindow = new ::MainWindow(1);
    if (!Constructed(m_frameWindow))
        return false;
    SetMainWindow(m_frameWindow);
    // An empty rectangle: the window system's default place and size.
    const RECT none{0, 0, 0, 0};
    return m_frameWindow->Open(&none) != 0;
}

void Application::ShowMainWindow()
{
    const HWND hwnd = m_frameWindow->Handle();
    if (ShowState() == kShowMinNoActive) {
        ShowWindow(hwnd, kShowMinNoActive);
        return;
    }
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (RestoreWindowPlacement(&placement)) {
        if (placement.showCmd == kShowMinimize || placement.showCmd == kShowMinimized)
            placement.showCmd = SW_SHOWNORMAL;
        if (SetWindowPlacement(hwnd, &placement))
            return;
    }
    std::int32_t show = ShowState();
    if (TheAppSettings().startupOption != 0)
        show = kShowMaximized;
    ShowWindow(hwnd, show);
}

BOOL Application::Initialize()
{
    const StartupHooks& hooks = AppStartupHooks();
    const auto fail = [](int step) {
        TraceStartup("start-up ends at step %d", step);
        return BOOL{0};
    };

    TraceStartup("step 1: platform and display setting");
    g_displaySetting = 1;

    TraceStartup("step 2: toolbox");
    if (!AppFrame::Initialize())
        return fail(2);

    TraceStartup("step 3: display capabilities");
    g_programInstance = Instance();
    ReadDisplayCaps();

    TraceStartup("step 4: resource library");
    if (!LoadStartupLibrary())
        return fail(4);

    TraceStartup("step 5: start-up checks");
    if (CheckStartupConditions(Instance(), PreviousInstance()) != 0)
        return fail(5);

    TraceStartup("step 6: resource instance and key hook");
    if (const HMODULE library = GetResourceLibraryInstance())
        SetResourceInstance(library);
    g_splashShown = false;
    SetPreTranslateHook(&TranslateAppKey);

    TraceStartup("step 7: code pages, links, storage callbacks and services");
    if (InitCodePageTables() != lc::kNoErr)
        return fail(7);
    if (RegisterStorageCallbacks() != lc::kNoErr)
        return fail(7);
    if (RegisterProgramServices() != lc::kNoErr)
        return fail(7);

    TraceStartup("step 8: OLE");
    const std::int16_t oleCode = lc::toolbox::OleStart();

    TraceStartup("step 9-10: sub-objects on the event chain");
    if (!ChainSubObjects())
        return fail(9);

    TraceStartup("step 11: palette and icon fonts");
    LoadPaletteFontName();
    if (InstallIconFont() != lc::kNoErr)
        return fail(11);

    TraceStartup("step 12: settings record");
    m_settings = new (std::nothrow) std::uint8_t[kAppSettingsSize]();
    if (m_settings)
        lc::IgnoreCode(LoadAppSettingsFromDefaults(reinterpret_cast<APPSETTINGS*>(m_settings)),
                       "a file that cannot be read leaves the defaults");

    TraceStartup("step 13: hyper-content manager");
    RegisterHyperContentManager();

    TraceStartup("step 14: window metrics");
    TheDocWindowManager().FillWindowMetrics();

    TraceStartup("step 15: main window");
    if (!OpenMainWindow())
        return fail(15);

    TraceStartup("step 16: splash");
    g_mainWindowHandle = m_frameWindow->Handle();
    SetDialogOwnerWindow(g_mainWindowHandle);
    SetClipboardOwnerWindow(g_mainWindowHandle);
    // The palette messages and the redraw check know the main window.
    ::SetMainWindow(g_mainWindowHandle);
    if (IsIconic(g_mainWindowHandle) || ShowState() == kShowMinNoActive)
        g_iconicStart = true;
    else {
        ShowSplash(g_mainWindowHandle);
        g_splashShown = true;
    }

    TraceStartup("step 17: plug-in interfaces");
    if (!InitPluginManagers())
        return fail(17);

    TraceStartup("step 18: show the main window");
    ShowMainWindow();

    TraceStartup("step 19: palettes");
    ShowPalettesAtStartup();

    TraceStartup("step 20: single-instance hand-over");
    SetSingleInstanceWindow(g_mainWindowHandle);

    TraceStartup("step 21: drop target");
    // Files dropped on the main window are placed there (the frame's WM_DROPFILES).
    lc::win::DragAcceptFiles(g_mainWindowHandle, TRUE);
    m_dropTarget = true;

    TraceStartup("step 22: window classes and application services");
    if (!RegisterAppClasses(PreviousInstance(), Instance()))
        return fail(22);
    if (!FinishAppInit(Instance(), PreviousInstance()))
        return fail(22);

    TraceStartup("step 23: mail and accelerators");
    hooks.loadMailLibrary();
    SetAccelerators(AppStartupGlobals().accelerators);

    TraceStartup("step 24: story-editor defaults");
    // The story list's display defaults from the resource library; the built-in ones stay
    // when the library has none.
    if (!static_cast<OpenStoryList*>(m_storyList)->LoadStoryEdDefaults())
        TraceStartup("the story editor keeps its built-in defaults");

    TraceStartup("step 25: OLE result");
    if (oleCode != 0) {
        ReportOleStartError(oleCode);
        return fail(25);
    }

    TraceStartup("step 26: OLE available");
    m_oleAvailable = lc::toolbox::IsOleStarted() ? 1 : 0;

    TraceStartup("step 27: filter self-registration");
    hooks.selfRegisterFilters();

    TraceStartup("step 28: command-line files");
    for (const std::string& argument : SplitCommandLine(CommandLine())) {
        RebuildAppPalette(g_mainWindowHandle);
        OpenCommandLineFiles(&CurrentToolState(), argument.c_str());
    }
    RebuildAppPalette(g_mainWindowHandle);

    TraceStartup("step 29: Additions");
    hooks.createQuickTimeGlue();
    m_additionsLoaded = LoadAdditions();
    // The palettes, the Additions' among them, with the colours pane on the selection's colour
    // and the current type and paragraph settings read again.
    RefreshPalettes();

    TraceStartup("step 30: start-up done");
    LCSetupAndDispatchEvent(kEventStartupDone, nullptr);
    LCSetupAndDispatchEvent(kEventStartupFinished, nullptr);
    return 1;
}

void Application::Terminate()
{
    const StartupHooks& hooks = AppStartupHooks();
    TraceStartup("terminate");
    // A loop that ended without the main window's close (an exit cancelled at a publication's
    // save question, then no more input) still ends as that close does: the publications left
    // open are closed without a save (each file keeps its last save, as when the process ends),
    // then the main window's close saves the placement, writes the defaults and lets the
    // services and libraries go. The close's own quit message is for a loop that no longer runs.
    if (m_frameWindow && m_frameWindow->IsOpen()) {
        for (std::int16_t left = CountOpenPubs(); left > 0; --left) {
            std::int16_t cancelled = 0;
            lc::IgnoreCode(SaveAsPub(&CurrentToolState(), 1, 0, 0, 0, nullptr, 0, 0, &cancelled),
                           "a publication that cannot be closed stays with the store");
            if (CountOpenPubs() >= left)
                break;
        }
        m_frameWindow->Close();
        MSG quit{};
        while (PeekMessageA(&quit, 0, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }
    if (m_pluginManager) {
        LCSetupAndDispatchEvent(kEventShutdownBegins, nullptr);
        LCSetupAndDispatchEvent(kEventShutdownFinal, nullptr);
        if (m_additionsLoaded) {
            ReleaseAdditions();
            m_additionsLoaded = false;
        }
    }
    if (m_dropTarget) {
        lc::win::DragAcceptFiles(g_mainWindowHandle, FALSE);
        m_dropTarget = false;
    }
    hooks.freeMailLibrary();
    SavePalettesAtEnd();
    if (lc::toolbox::IsOleStarted())
        lc::toolbox::OleEnd();
    hooks.endQuickTimeGlue();
    AppFrame::Terminate();
}

PubDocument* Application::CreatePublication()
{
    PubDocument* current = GetCurrentPub();
    PubDocument* document = AppFrame::CreatePublication();
    if (!document)
        return nullptr;
    if (current) {
        // The new record starts from the state in the globals, without the undo state and
        // the colour profile of the publication it came from.
        if (auto* block = reinterpret_cast<std::uint8_t*>(document->StateCopy())) {
            SwitchDocumentState(0, block, nullptr, 1);
            std::memset(block + kUndoStateAt, 0, kUndoStateSize);
            std::memset(block + kProfileWordAt, 0, 4);
            SwitchDocumentState(0, nullptr, block, 1);
        }
    }
    return document;
}

BOOL Application::OnWindowRemoved(lc::toolbox::Window* window)
{
    // Story windows are no toolbox windows: they leave the open story list as they close
    // (storyeditor/StoryWindow.h). The find, change and spelling windows, which go with the
    // last of them, are not built yet.
    return AppFrame::OnWindowRemoved(window);
}

std::vector<std::string> Application::SplitCommandLine(const char* commandLine)
{
    std::vector<std::string> arguments;
    if (!commandLine)
        return arguments;
    const char* p = commandLine;
    while (*p) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            break;
        std::string argument;
        bool quoted = false;
        for (; *p && (quoted || (*p != ' ' && *p != '\t')); ++p) {
            if (*p == '"')
                quoted = !quoted;
            else
                argument += *p;
        }
        if (!argument.empty())
            arguments.push_back(argument);
    }
    return arguments;
}

PubDocument* CallCreatePublication()
{
    AppFrame* frame = TheAppFrame();
    return frame ? frame->CreatePublication() : nullptr;
}

DocumentState* GetCurrentPubState()
{
    const AppFrame* frame = TheAppFrame();
    PubDocument* current = frame ? frame->GetCurrentPub() : nullptr;
    return current ? current->StateCopy() : nullptr;
}

DocumentState* GetAppRecordState()
{
    const AppFrame* frame = TheAppFrame();
    PubDocument* record = frame ? frame->GetAppRecord() : nullptr;
    return record ? record->StateCopy() : nullptr;
}

void CloseCurrentPubRecord()
{
    if (AppFrame* frame = TheAppFrame())
        frame->RemovePubRecord(frame->GetCurrentPub());
}

void SendPluginEvent1(std::int32_t /*ignored*/)
{
    LCSetupAndDispatchEvent(1, nullptr);
}

PubDocument* PubOfWindow(lc::toolbox::Window* window)
{
    AppFrame* frame = TheAppFrame();
    return frame ? frame->FindPubOfWindow(window) : nullptr;
}

std::int32_t RunProgram(HINSTANCE instance, HINSTANCE previousInstance, const char* commandLine,
                        std::int32_t showState)
{
    auto* app = new Application;
    if (!lc::toolbox::IsObjectConstructed(app)) {
        delete app;
        return kExitNoApplication;
    }
    app->SetInstances(instance, previousInstance);
    app->SetCommandLine(commandLine);
    const std::int32_t exitCode = app->Run(showState);
    delete app;
    return exitCode;
}
