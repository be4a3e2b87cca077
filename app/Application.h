// The program's application object: the frame of the open publications (AppFrame) with
// every application-wide sub-object, started by Initialize and ended by Terminate.
//
//   auto* app = new Application;                      // through the toolbox allocator
//   if (!lc::toolbox::IsObjectConstructed(app)) ...   // null or failed: an error exit
//   const std::int32_t code = app->Run(showState);     // Initialize, the loop, Terminate
//   delete app;
//
// The operations of subsystems not built yet are reached through the start-up hooks
// (StartupHooks.h).
#pragma once

#include "app/AppFrame.h"

#include "platform/base/PlatformTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class MainWindow;
class OpenPubList;
struct DocumentState;

namespace lc::toolbox {
class EventChainObject;
}

// Plug-in events of start-up and shutdown.
inline constexpr std::int32_t kEventStartupDone = 125;
inline constexpr std::int32_t kEventStartupFinished = 134;
inline constexpr std::int32_t kEventShutdownBegins = 135;
inline constexpr std::int32_t kEventShutdownFinal = 129;

// Exit code of a program whose application object could not be made.
inline constexpr std::int32_t kExitNoApplication = 2;

// ---- The application's globals (AppGlobals.cpp) --------------------------------------------
extern HINSTANCE g_programInstance;
extern HWND g_mainWindowHandle;    // 0 until the main window exists
extern std::int32_t g_displaySetting;
extern bool g_splashShown;
extern bool g_iconicStart;

class Application : public AppFrame {
public:
    Application();
    // Frees what the application owns, in order: the cached key remap resource, the story
    // list, the open-publication list, the holders and the plug-in manager, the colour
    // session, the settings record, the resource library; then the frame.
    ~Application() override;

    // The start-up steps; 1 on success, 0 to end the program (what was made is left to the
    // destructor).
    BOOL Initialize() override;
    // Shutdown events, the Additions, drop target, mail, palettes, OLE; then the toolbox's.
    void Terminate() override;

    // A new publication record in front, holding a copy of the current state (undo state
    // and colour profile cleared), made current; null when it cannot be made.
    PubDocument* CreatePublication() override;
    BOOL OnWindowRemoved(lc::toolbox::Window* window) override;
    // The frame's handling of the application's window messages (FrameMessages.cpp); what it
    // does not take goes to the toolbox's default frame handling.
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    // ---- Sub-objects ---------------------------------------------------------------------
    [[nodiscard]] ::MainWindow* GetMainWindow() const { return m_frameWindow; }
    [[nodiscard]] OpenPubList* GetOpenPubList() const { return m_openPubs; }
    [[nodiscard]] lc::toolbox::EventChainObject* StoryList() const { return m_storyList; }
    [[nodiscard]] lc::toolbox::EventChainObject* ColorSession() const { return m_colorSession; }
    [[nodiscard]] lc::toolbox::EventChainObject* FindChangeHolder() const { return m_findChange; }
    [[nodiscard]] lc::toolbox::EventChainObject* SpellingHolder() const { return m_spelling; }
    [[nodiscard]] lc::toolbox::EventChainObject* PluginManager() const { return m_pluginManager; }
    [[nodiscard]] std::uint8_t* SettingsRecord() const { return m_settings; }
    [[nodiscard]] bool OleAvailable() const { return m_oleAvailable != 0; }
    [[nodiscard]] bool AdditionsLoaded() const { return m_additionsLoaded; }

    // The command line's arguments (quoted arguments keep their spaces).
    [[nodiscard]] static std::vector<std::string> SplitCommandLine(const char* commandLine);

private:
    // Each start-up step; false ends start-up.
    bool ChainSubObjects();
    bool OpenMainWindow();
    void ShowMainWindow();

    OpenPubList* m_openPubs = nullptr;
    lc::toolbox::EventChainObject* m_storyList = nullptr;
    lc::toolbox::EventChainObject* m_findChange = nullptr;
    lc::toolbox::EventChainObject* m_spelling = nullptr;
    lc::toolbox::EventChainObject* m_pluginManager = nullptr;
    lc::toolbox::EventChainObject* m_colorSession = nullptr;
    std::uint8_t* m_settings = nullptr;
    std::uint32_t m_oleAvailable = 0;
    bool m_dropTarget = false;
    bool m_additionsLoaded = false;
    ::MainWindow* m_frameWindow = nullptr;
};

// The application object, or null while there is none.
[[nodiscard]] Application* TheApplication();

// Calls the application's CreatePublication; null without an application.
[[nodiscard]] PubDocument* CallCreatePublication();
// The state block of the current publication record; of the application record.
[[nodiscard]] DocumentState* GetCurrentPubState();
[[nodiscard]] DocumentState* GetAppRecordState();
// Takes the current publication record out (AppFrame::RemovePubRecord).
void CloseCurrentPubRecord();
// Plug-in event 1 without a block; the value is not used.
void SendPluginEvent1(std::int32_t ignored);
// The record of a window (AppFrame::FindPubOfWindow); null without an application.
[[nodiscard]] PubDocument* PubOfWindow(lc::toolbox::Window* window);

// What the program entry (WinMain) does: makes the application, hands it the instances, the
// command line and the show state, runs it and destroys it; answers the run's exit code, or
// kExitNoApplication when the application cannot be made (nothing of it is touched then).
std::int32_t RunProgram(HINSTANCE instance, HINSTANCE previousInstance, const char* commandLine,
                        std::int32_t showState);
