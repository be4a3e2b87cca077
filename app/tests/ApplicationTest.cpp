#include "app/Application.h"

#include "app/MainWindow.h"
#include "app/ResourceLibrary.h"
#include "app/StartupChecks.h"
#include "app/StartupHooks.h"
#include "app/framework/DialogRunner.h"
#include "app/tests/StartupTestSupport.h"
#include "foundation/EngineLoader.h"

#include "platform/memory/Memory.h"
#include "platform/plugmgr/AdditionSet.h"
#include "platform/plugmgr/EventDispatch.h"
#include "platform/plugmgr/EventRecorder.h"
#include "platform/toolbox/Application.h"
#include "platform/win/DropFiles.h"
#include "platform/win/Fonts.h"
#include "platform/win/Input.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Menu.h"
#include "platform/win/Window.h"
#include "store/NewOpen.h"
#include "store/PageRecords.h"
#include "store/NeutralServices.h"
#include "store/services/ConvertServices.h"
#include "store/services/ToolsServices.h"
#include "store/services/ViewServices.h"
#include "storyeditor/LingManager.h"
#include "text/TextSpecs.h"
#include "tools/ToolState.h"
#include "view/AppPalette.h"
#include "view/DrawPipeline.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using testing::ElementsAre;

struct Seen {
    std::vector<std::string> opened;   // the files plug-in event 5 was asked to open
};

Seen& Log()
{
    static Seen seen;
    return seen;
}

// Posts the exit command to the main window, then runs the toolbox's own loop.
std::int32_t QuitThenLoop(lc::toolbox::Application& app)
{
    PostMessageA(app.MainWindowHandle(), WM_COMMAND, kExitCommand, 0);
    return lc::toolbox::RunMessageLoop(app);
}

// Event 5 names the file about to open; the veto keeps the test from opening it.
std::int32_t RecordAndVetoOpen(std::int32_t, void* data, void*)
{
    const auto* open = static_cast<const OpenEventData*>(data);
    Log().opened.emplace_back((*open->spec)->path);
    return 1;
}

// The start-up hooks' defaults for every case.
void InstallRecordingHooks()
{
    ResetStartupHooks();
}

// The events of the program's start and end, without those its windows send as they move
// and are activated.
std::vector<std::int32_t> LifeEvents(const lc::EventRecorder& recorder)
{
    std::vector<std::int32_t> events;
    for (const std::int32_t event : recorder.EventNumbers())
        if (event == kEventStartupDone || event == kEventStartupFinished ||
            event == kEventShutdownBegins || event == kEventShutdownFinal)
            events.push_back(event);
    return events;
}

class ApplicationTest : public testing::Test {
protected:
    void SetUp() override
    {
        lc::win::ResetWindowManager();
        UnregisterAllServices();
        InstallRecordingHooks();
        Log() = Seen{};
        lc::toolbox::SetMessageLoop(&QuitThenLoop);
        ASSERT_EQ(lc::EventRecorder::Create(&recorder), lc::kNoErr);
        ASSERT_EQ(LCAddEventListenerFor(kEventBeforeOpen, &RecordAndVetoOpen, nullptr,
                                        &m_openListener),
                  lc::kNoErr);
    }
    void TearDown() override
    {
        lc::toolbox::SetMessageLoop(nullptr);
        SetStartupTrace(false);
        ResetStartupHooks();
        UnregisterAllServices();
        lc::IgnoreCode(LCRemoveEventListener(m_openListener), "test teardown");
        EXPECT_EQ(lc::toolbox::GetApplication(), nullptr);
    }

    std::unique_ptr<lc::EventRecorder> recorder;
    std::uint32_t m_openListener = 0;
    // The settings file and the single-instance channel of the test's own; the resource
    // library is the build's.
    StartupSettings settings;
};

TEST_F(ApplicationTest, AHeadlessStartReachesTheLoopAndQuitsInOrder)
{
    SetStartupTrace(true);
    testing::internal::CaptureStderr();
    const auto begin = std::chrono::steady_clock::now();
    const std::int32_t code = RunProgram(0, 0, "", SW_SHOWNORMAL);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 0);
    EXPECT_THAT(LifeEvents(*recorder),
                ElementsAre(kEventStartupDone, kEventStartupFinished, kEventShutdownBegins,
                            kEventShutdownFinal));
    // Every step is logged, in order, then the shutdown.
    std::size_t at = 0;
    for (int step = 1; step <= 30; ++step) {
        if (step == 10)
            continue;   // logged together with step 9
        const std::string mark = "lc65k: step " + std::to_string(step) + (step == 9 ? "-" : ":");
        const std::size_t found = log.find(mark, at);
        ASSERT_NE(found, std::string::npos) << mark;
        at = found;
    }
    EXPECT_NE(log.find("lc65k: terminate", at), std::string::npos);
    EXPECT_TRUE(Log().opened.empty()) << "no argument, nothing opened";
    std::printf("start-up to a ready main window and quit: %.4f s\n", seconds);
    RecordProperty("StartQuitSeconds", std::to_string(seconds));
}

// In the loop the main window takes dropped files, OLE is started and available, and the
// Additions flag says whether the plug-in library loaded any; the end lets each go again.
TEST_F(ApplicationTest, TheRunningProgramTakesDropsHasOleAndItsAdditionsAndTheEndLetsThemGo)
{
    struct Running {
        bool takesDrops = false;
        bool oleStarted = false;
        bool oleAvailable = false;
        bool additionsLoaded = false;
        std::size_t additions = 0;
    };
    static Running running;
    running = Running{};
    lc::toolbox::SetMessageLoop([](lc::toolbox::Application& app) {
        const HWND main = app.MainWindowHandle();
        const Application* program = TheApplication();
        running.takesDrops = main != 0 && lc::win::DropTargetOf(main) == main;
        running.oleStarted = lc::toolbox::IsOleStarted();
        running.oleAvailable = program && program->OleAvailable();
        running.additionsLoaded = program && program->AdditionsLoaded();
        running.additions = LCAdditionCount();
        return QuitThenLoop(app);
    });
    EXPECT_EQ(RunProgram(0, 0, "", SW_SHOWNORMAL), 0);
    EXPECT_TRUE(running.takesDrops);
    EXPECT_TRUE(running.oleStarted);
    EXPECT_TRUE(running.oleAvailable);
    EXPECT_EQ(running.additionsLoaded, running.additions > 0);
    EXPECT_FALSE(lc::toolbox::IsOleStarted()) << "ended with the program";
    EXPECT_EQ(LCAdditionCount(), 0u) << "released with the program";
}

TEST_F(ApplicationTest, StartUpRegistersTheServicesOfEveryFolderBuilt)
{
    auto* app = new Application;
    ASSERT_TRUE(lc::toolbox::IsObjectConstructed(app));
    lc::toolbox::SetMessageLoop([](lc::toolbox::Application& running) {
        // Looked at while the loop runs.
        std::vector<std::string> missing;
        for (const MissingService& service : ListUnregisteredServices())
            missing.push_back(service.provider);
        const char* const built[] = {"text",   "color",      "dialogs",  "postscript", "exchange",
                                     "print",  "app",        "palettes", "compose",
                                     "hyperlinks"};
        for (const char* folder : built)
            EXPECT_THAT(missing, testing::Not(testing::Contains(std::string(folder)))) << folder;
        // The main window is up with its menu bar, and there is no open publication.
        const HWND main = running.MainWindowHandle();
        EXPECT_TRUE(IsWindowVisible(main));
        EXPECT_NE(GetMenu(main), 0u);
        EXPECT_EQ(g_mainWindowHandle, main);
        EXPECT_EQ(DialogMainWindow(), main) << "the dialogs are owned by the main window";
        EXPECT_EQ(TheAppFrame()->CountOpenPubs(), 0);
        EXPECT_NE(GetAppRecordState(), nullptr);
        EXPECT_EQ(GetCurrentPubState(), GetAppRecordState());
        return QuitThenLoop(running);
    });
    EXPECT_EQ(app->Run(SW_SHOWNORMAL), 0);
    delete app;
}

// A new installation builds its defaults after the locale is read: the default paragraph, which
// every paragraph placed or typed with the publication's defaults starts from, carries the
// locale's language (20, Korean, in this build's resource library).
TEST_F(ApplicationTest, ANewInstallationsDefaultParagraphCarriesTheLocalesLanguage)
{
    lc::toolbox::SetMessageLoop([](lc::toolbox::Application& running) {
        const std::uint8_t language =
            CurrentPub().settings.paraSpec[offsetof(lc::ParaSpec, language)];
        EXPECT_EQ(language, GetLocaleRecord().language);
        EXPECT_EQ(language, 20);
        return QuitThenLoop(running);
    });
    EXPECT_EQ(RunProgram(0, 0, "", SW_SHOWNORMAL), 0);
}

// The palette messages of the main window reach the application palette: a new-palette query
// builds and realizes it. The view knows the main window for as long as the program runs.
TEST_F(ApplicationTest, TheMainWindowsPaletteQueryBuildsTheApplicationPalette)
{
    auto* app = new Application;
    ASSERT_TRUE(lc::toolbox::IsObjectConstructed(app));
    lc::toolbox::SetMessageLoop([](lc::toolbox::Application& running) {
        const HWND main = running.MainWindowHandle();
        EXPECT_EQ(RegisteredMainWindow(), main);
        FreeAppPalette();
        EXPECT_EQ(SendMessageA(main, WM_QUERYNEWPALETTE, 0, 0), LRESULT{TRUE});
        EXPECT_NE(GetAppPalette(), 0u);
        return QuitThenLoop(running);
    });
    EXPECT_EQ(app->Run(SW_SHOWNORMAL), 0);
    delete app;
    EXPECT_EQ(RegisteredMainWindow(), 0u);
    ResetAppPalette();
}

// The tool state that the folders below write through the tools table (a story opened, the
// last publication closed) is the one the program reads, and the other way round.
TEST_F(ApplicationTest, TheToolStateIsOneWordForTheProgramAndTheFoldersBelow)
{
    auto* app = new Application;
    ASSERT_TRUE(lc::toolbox::IsObjectConstructed(app));
    lc::toolbox::SetMessageLoop([](lc::toolbox::Application& running) {
        const ToolsServices* tools = nullptr;
        EXPECT_EQ(GetServices(&tools), lc::kNoErr);
        if (tools) {
            for (const std::int16_t state : {std::int16_t{7}, std::int16_t{1}}) {
                tools->setToolState(state);
                EXPECT_EQ(tools->toolState(), state);
                EXPECT_EQ(CurrentToolState(), state);
            }
            CurrentToolState() = 6;
            EXPECT_EQ(tools->toolState(), 6);
            CurrentToolState() = 1;
        }
        return QuitThenLoop(running);
    });
    EXPECT_EQ(app->Run(SW_SHOWNORMAL), 0);
    delete app;
}

// The start-up check runs before any neutral table stands in: an entry of a folder built that
// is not registered or is still its neutral stand-in ends start-up at step 7 and is named in
// the log and on stderr, and no neutral table is registered after it.
TEST_F(ApplicationTest, AServiceOfAFolderBuiltMissingOrNeutralEndsStartUpAtStep7AndIsNamed)
{
    struct Case {
        const char* what;
        void (*arrange)(StartupConfig& config);
        const char* named;
    };
    static lc::ErrCode (*folders)() = nullptr;
    folders = AppStartupConfig().registerFolderServices;
    const Case cases[] = {
        // The folders built register nothing: their tables have no neutral form to stand in.
        {"nothing registered", [](StartupConfig& h) {
             h.registerFolderServices = [] { return lc::kNoErr; };
         }, "the service text.initDefaultSpecs is not registered"},
        {"a view entry left neutral", [](StartupConfig& h) {
             h.registerFolderServices = [] {
                 if (lc::ErrCode err = folders(); err != lc::kNoErr)
                     return err;
                 const ViewServices* view = nullptr;
                 if (lc::ErrCode err = GetServices(&view); err != lc::kNoErr)
                     return err;
                 ViewServices table = *view;
                 table.drawSegment = NeutralView().drawSegment;
                 return RegisterServices(table);
             };
         }, "the service view.drawSegment is still neutral"},
        {"the program's shell with an entry left neutral", [](StartupConfig& h) {
             h.checkShellEntries = true;
             h.shell.askYesNo = NeutralShell().askYesNo;
         }, "the service app.askYesNo is still neutral"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lc::win::ResetWindowManager();
        UnregisterAllServices();
        InstallRecordingHooks();
        c.arrange(AppStartupConfig());
        std::vector<std::string> log;
        SetStartupLogSink([&log](std::string_view line) { log.emplace_back(line); });
        testing::internal::CaptureStderr();
        const std::int32_t code = RunProgram(0, 0, "", SW_SHOWNORMAL);
        const std::string stderrText = testing::internal::GetCapturedStderr();
        SetStartupLogSink({});
        EXPECT_EQ(code, lc::toolbox::kExitStartFailed);
        EXPECT_THAT(log, testing::Contains(std::string(c.named)));
        EXPECT_THAT(log, testing::Contains(std::string("start-up ends at step 7")));
        EXPECT_THAT(stderrText, testing::HasSubstr(c.named));
        EXPECT_TRUE(LifeEvents(*recorder).empty());
        // The conversion table is the folder's own when the folders registered theirs, and
        // no neutral stand-in took its place.
        const ConvertServices* convert = nullptr;
        if (GetServices(&convert) == lc::kNoErr) {
            EXPECT_NE(convert->convertFile, NeutralConvert().convertFile);
        }
    }
}

// Each step fails where the program meets the system: a language without its resource
// library, too little memory declined, no font object for the icon font; the steps of
// subsystems not built yet fail through their entries.
TEST_F(ApplicationTest, AFailingStepEndsStartUpWithNothingLeft)
{
    struct Case {
        const char* what;
        void (*arrange)();
        int step;             // the step start-up ends at
        bool storyDefaults;   // whether start-up got as far as step 24
        const char* alert;    // the alert start-up ends with, when the case has one
    };
    static const auto lowMemory = [](StartupMemoryStatus* status) {
        *status = StartupMemoryStatus{1024 * 1024, 0};
        return true;
    };
    const Case cases[] = {
        {"no resource library of the language",
         [] { StartupSettings::SetValue(kLanguageValueName, "xx"); }, 4, false, nullptr},
        {"too little memory, the warning declined", [] {
             SetStartupMemoryProc(lowMemory);
             lc::win::PushModalAnswer(lc::win::ModalKind::MessageBox, IDCANCEL);
         }, 5, false, nullptr},
        {"no icon font", [] { lc::win::FontCreateFaults().Arm(1, lc::FaultRepeat::FromThenOn); },
         11, false, nullptr},
        {"no sub-object", [] {
             AppStartupHooks().createSpellingHolder =
                 []() -> lc::toolbox::EventChainObject* { return nullptr; };
         }, 9, false, nullptr},
        {"no graphics engine",
         [] { lc::EngineLoadFaults().Arm(1, lc::FaultRepeat::FromThenOn); }, 22, false, nullptr},
        // A failed OLE start goes on through the story-editor defaults, then ends with its
        // alert.
        {"OLE", [] { lc::toolbox::FailOleStartWith(2); }, 25, true,
         "alert 8027:6625"},
        {"OLE, another code", [] { lc::toolbox::FailOleStartWith(5); },
         25, true, "alert 8027:8031"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lc::win::ResetWindowManager();
        UnregisterAllServices();
        InstallRecordingHooks();
        StartupSettings::SetValue(kLanguageValueName, "ko");
        Log() = Seen{};
        recorder->Clear();
        c.arrange();
        std::vector<std::string> log;
        SetStartupLogSink([&log](std::string_view line) { log.emplace_back(line); });
        EXPECT_EQ(RunProgram(0, 0, "a.lc6", SW_SHOWNORMAL), lc::toolbox::kExitStartFailed);
        SetStartupLogSink({});
        lc::win::FontCreateFaults().Disarm();
        lc::EngineLoadFaults().Disarm();
        SetStartupMemoryProc(nullptr);
        lc::toolbox::FailOleStartWith(0);
        lc::win::ResetModalResponders();
        EXPECT_THAT(log, testing::Contains("start-up ends at step " + std::to_string(c.step)));
        if (c.alert) {
            EXPECT_THAT(log, testing::Contains(c.alert));
        }
        EXPECT_TRUE(LifeEvents(*recorder).empty()) << "no start-up or shutdown event";
        EXPECT_EQ(std::find(log.begin(), log.end(), "step 24: story-editor defaults") != log.end(),
                  c.storyDefaults);
        EXPECT_TRUE(Log().opened.empty());
        EXPECT_EQ(lc::toolbox::GetApplication(), nullptr);
        EXPECT_EQ(g_mainWindowHandle, 0u);
        EXPECT_EQ(DialogMainWindow(), 0u);
        EXPECT_EQ(GetResourceLibraryInstance(), HMODULE{0}) << "the library is let go";
    }
}

// The linguistic modules start with the late services: an installation without them ends
// start-up there with their alert, as the engine's failure does.
TEST_F(ApplicationTest, AnInstallationWithoutTheLinguisticModulesEndsStartUpWithTheirAlert)
{
    const std::filesystem::path root = settings.Install("nolinguistic", "ko");
    SetProgramFileFolder((root / "bin").string());
    std::vector<std::string> log;
    SetStartupLogSink([&log](std::string_view line) { log.emplace_back(line); });
    EXPECT_EQ(RunProgram(0, 0, "", SW_SHOWNORMAL), lc::toolbox::kExitStartFailed);
    SetStartupLogSink({});
    SetProgramFileFolder({});
    EXPECT_THAT(log, testing::Contains("alert 8208:8031"));
    EXPECT_THAT(log, testing::Contains("start-up ends at step 22"));
    EXPECT_FALSE(IsLingRunning());
    EXPECT_TRUE(LifeEvents(*recorder).empty()) << "no start-up or shutdown event";
    EXPECT_EQ(lc::toolbox::GetApplication(), nullptr);
}

TEST_F(ApplicationTest, AFailedAllocationOfTheApplicationIsAnErrorExit)
{
    VMAllocationFaults().Arm(1, lc::FaultRepeat::Once);
    const std::int32_t code = RunProgram(0, 0, "", SW_SHOWNORMAL);
    EXPECT_EQ(VMAllocationFaults().Disarm(), 1);
    EXPECT_EQ(code, kExitNoApplication);
    EXPECT_TRUE(recorder->EventNumbers().empty());
}

// The files named on the command line are opened in order, a quoted name with its blank, a
// name without extension as a publication; the application palette is built by then.
TEST_F(ApplicationTest, CommandLineFilesOpenInOrderWithTheApplicationPaletteBuilt)
{
    const std::filesystem::path folder = std::filesystem::canonical(settings.Folder());
    for (const char* name : {"one.G65", "with space.G65", "three.T65"})
        std::ofstream(folder / name) << "not a store";
    static bool paletteBuilt = false;
    paletteBuilt = false;
    lc::toolbox::SetMessageLoop([](lc::toolbox::Application& app) {
        paletteBuilt = GetAppPalette() != 0;
        return QuitThenLoop(app);
    });
    const std::string commandLine = (folder / "one").string() + " \"" +
                                    (folder / "with space.G65").string() + "\" " +
                                    (folder / "three.T65").string();
    EXPECT_EQ(RunProgram(0, 0, commandLine.c_str(), SW_SHOWNORMAL), 0);
    EXPECT_THAT(Log().opened, ElementsAre((folder / "one.G65").string(),
                                          (folder / "with space.G65").string(),
                                          (folder / "three.T65").string()));
    EXPECT_TRUE(paletteBuilt);
    ResetAppPalette();
}

TEST_F(ApplicationTest, APublicationRecordTakesTheCurrentStateAndGoesBack)
{
    auto* app = new Application;
    ASSERT_TRUE(lc::toolbox::IsObjectConstructed(app));
    lc::toolbox::SetMessageLoop([](lc::toolbox::Application& running) {
        AppFrame* frame = TheAppFrame();
        PubDocument* appRecord = frame->GetAppRecord();
        // The application's defaults store stands in the globals before the first
        // publication; that publication's store replaces the open one there.
        constexpr HSTORE kDefaultsStore = 0x5D01, kOpenStore = 0x5A17;
        const HSTORE appStore = CurrentPub().store;
        const HSTORE programDefaults = CurrentPub().defaultsStore;
        CurrentPubChange()->defaultsStore = kDefaultsStore;
        PubDocument* pub = CallCreatePublication();
        EXPECT_NE(pub, nullptr);
        CurrentPubChange()->store = kOpenStore;
        EXPECT_EQ(frame->CountOpenPubs(), 1);
        EXPECT_EQ(frame->GetCurrentPub(), pub);
        int visits = 0;
        frame->ForEachPubWindow([](void* n) { ++*static_cast<int*>(n); return BOOL{1}; }, false,
                                &visits);
        EXPECT_EQ(visits, 0);   // it has no window yet
        EXPECT_EQ(frame->GetCurrentPub(), pub);
        CloseCurrentPubRecord();
        EXPECT_EQ(frame->CountOpenPubs(), 0);
        EXPECT_EQ(frame->GetCurrentPub(), appRecord);
        EXPECT_EQ(PubOfWindow(running.MainWindow()), appRecord);
        // The application's state is back, its defaults store with it: the next New or
        // Open makes its lists there.
        EXPECT_EQ(CurrentPub().defaultsStore, kDefaultsStore);
        EXPECT_EQ(CurrentPub().store, appStore);
        CurrentPubChange()->defaultsStore = programDefaults;
        return QuitThenLoop(running);
    });
    EXPECT_EQ(app->Run(SW_SHOWNORMAL), 0);
    delete app;
}

// The main window is the application record's. It is activated again whenever it comes back
// to the front (after the splash, a dialog, another program); an open publication stays
// current then, its state where the commands read it.
TEST_F(ApplicationTest, ActivatingTheMainWindowLeavesAnOpenPublicationCurrent)
{
    auto* app = new Application;
    ASSERT_TRUE(lc::toolbox::IsObjectConstructed(app));
    lc::toolbox::SetMessageLoop([](lc::toolbox::Application& running) {
        AppFrame* frame = TheAppFrame();
        PubDocument* appRecord = frame->GetAppRecord();
        const HWND main = running.MainWindowHandle();
        constexpr HSTORE kOpenStore = 0x5A17;
        const HSTORE appStore = CurrentPub().store;   // the defaults' store
        PubDocument* pub = CallCreatePublication();
        EXPECT_NE(pub, nullptr);
        CurrentPubChange()->store = kOpenStore;
        SendMessageA(main, WM_ACTIVATE, WA_ACTIVE, 0);
        EXPECT_EQ(frame->GetCurrentPub(), pub);
        EXPECT_EQ(CurrentPub().store, kOpenStore);

        // With the publication closed the application record is current, and activating
        // its window keeps it so.
        CloseCurrentPubRecord();
        SendMessageA(main, WM_ACTIVATE, WA_ACTIVE, 0);
        EXPECT_EQ(frame->GetCurrentPub(), appRecord);
        EXPECT_EQ(CurrentPub().store, appStore);
        return QuitThenLoop(running);
    });
    EXPECT_EQ(app->Run(SW_SHOWNORMAL), 0);
    delete app;
}

}  // namespace
