/*
 * Runs context-help mode and opens HTML help pages through the desktop's viewer. Entering the mode
 * overwrites the caller's tool state and puts a sink on the event chain; a click caught by the
 * sink, or a context request to ShowHelp, ends it through LeaveHelpMode, which picks the next tool
 * state by whether a publication is open and deletes the sink. ShowHelp builds the help folder's
 * path on first need, chooses a page in it and starts the viewer. The sink pointer and the path
 * buffer are shared by these functions, and an empty path means "build it again".
 */
#include "app/Help.h"

#include "app/AppFrame.h"
#include "app/FrameMessages.h"
#include "app/ResourceLibrary.h"
#include "app/StartupResources.h"
#include "foundation/ResourceStrings.h"
#include "palettes/PaletteManager.h"
#include "platform/toolbox/Application.h"
#include "platform/toolbox/EventChain.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Settings.h"
#include "tools/ToolDispatch.h"
#include "tools/ToolState.h"
#include "tools/Undo.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A command id holds its menu in the high byte. 5376 is 21 * 256, so the items of menus 0 to 20
// fall below the limit.
constexpr std::uint16_t kLastPlainTopic = 5376;
constexpr std::uint16_t kMenuNotExplained = 11;
constexpr std::uint16_t kWindowMenu = 8;

bool Exists(const std::string& path)
{
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0;
}

// stat follows links, so a link to a page counts, while a folder that happens to be named like a
// page does not.
bool IsPlainFile(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// xdg-open from the absolute folders of the search path, the page its one argument.
bool OpenWithDesktopViewer(const std::string& page)
{
    const char* searchPath = std::getenv("PATH");
    // The default list stands in when PATH is unset; a PATH that is set but empty gives no folders
    // and the answer is false.
    std::string_view rest = searchPath ? searchPath : "/usr/local/bin:/usr/bin:/bin";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        // An empty or relative entry would be resolved against the current folder, so
        // "/usr/bin::bin:/bin" is searched in /usr/bin and /bin alone.
        if (folder.empty() || folder.front() != '/')
            continue;
        const std::string viewer = std::string(folder) + "/xdg-open";
        if (access(viewer.c_str(), X_OK) == 0)
            return StartBrowser(viewer, page);
    }
    return false;
}

char g_helpPath[kHelpPathSize] = {};

// Help mode's input: the layout view's clicks, keys and commands are swallowed; a click ends
// help mode; the cursor is the help cursor.
class HelpSink : public lc::toolbox::EventChainObject {
public:
    // The pointer is borrowed and written through when a click ends help mode, so the tool state
    // must outlive the sink.
    explicit HelpSink(std::int16_t* toolState) : m_toolState(toolState) {}

    bool HandleEvent(const lc::toolbox::ChainEvent& event) override
    {
        if (event.message == WM_SETCURSOR) {
            SetHelpCursor();
            return true;
        }
        // Tested before the ranges below: WM_LBUTTONDOWN lies inside the mouse range and would
        // otherwise be swallowed without ending help mode.
        if (event.message == WM_LBUTTONDOWN) {
            // Ending help mode destroys this sink: nothing of it is touched afterwards.
            LeaveHelpMode(m_toolState);
            return true;
        }
        return (event.message >= WM_MOUSEFIRST && event.message <= WM_MOUSELAST) ||
               (event.message >= WM_KEYFIRST && event.message <= WM_KEYLAST) ||
               event.message == WM_COMMAND;
    }
    bool HandleCommand(std::uint16_t) override { return true; }

private:
    std::int16_t* m_toolState;
};

HelpSink*& Sink()
{
    static HelpSink* sink = nullptr;
    return sink;
}

}  // namespace

void ResetHelp()
{
    RemoveHelpSink();
    g_helpPath[0] = '\0';
}

// ---- Help mode ----------------------------------------------------------------------------

void SetHelpCursor()
{
    // The program's cursor set holds cursor 19 of the group of the screen's size class.
    if (const HCURSOR cursor = AppStartupGlobals().cursors[kHelpToolCursor]; cursor != 0)
        SetCursor(cursor);
}

bool SetHelpCursorInHelpMode()
{
    if (CurrentToolState() != kToolStateHelp)
        return false;
    SetHelpCursor();
    return true;
}

bool LeaveHelpModeIfOn()
{
    if (CurrentToolState() != kToolStateHelp)
        return false;
    // CurrentToolState gives a reference, so its address lets LeaveHelpMode change the program's
    // own state.
    static_cast<void>(LeaveHelpMode(&CurrentToolState()));
    return true;
}

void InstallHelpSink(std::int16_t* toolState)
{
    // A second call keeps the first sink together with the tool state pointer it was given.
    if (Sink())
        return;
    auto* sink = new HelpSink(toolState);
    if (!lc::toolbox::IsObjectConstructed(sink)) {
        delete sink;
        return;
    }
    // Recorded before joining the chain, so RemoveHelpSink can still free the sink when there is
    // no application or Add fails.
    Sink() = sink;
    if (lc::toolbox::Application* app = lc::toolbox::GetApplication())
        lc::IgnoreCode(app->GetEventChain().Add(sink),
                       "help mode goes on without swallowing input");
}

void RemoveHelpSink()
{
    HelpSink* sink = Sink();
    if (!sink)
        return;
    // Cleared before the delete, so a call arriving while the destructor runs finds no sink to
    // delete twice.
    Sink() = nullptr;
    // Leaving the chain is the destructor's.
    delete sink;
}

bool HelpSinkInstalled()
{
    return Sink() != nullptr;
}

void EnterHelpMode(std::int16_t* toolState)
{
    if (!toolState || *toolState == kToolStateHelp)
        return;
    // ClearSelection runs while the old tool state is still stored. With no publication open, the
    // selection and the palette are left alone.
    if (*toolState != kToolStateNoPub) {
        lc::IgnoreCode(ClearSelection(toolState, -1), "help mode starts with what stays selected");
        HidePalette(kControlPalette);
    }
    *toolState = kToolStateHelp;
    InstallHelpSink(toolState);
    SetHelpCursor();
}

std::int32_t LeaveHelpMode(std::int16_t* toolState)
{
    // A missing frame counts as no open publication. A null `toolState` skips the state change,
    // but the cursor and the sink are still dealt with.
    const AppFrame* frame = TheAppFrame();
    if (frame && frame->CountOpenPubs() != 0) {
        if (toolState)
            *toolState = kToolStatePointer;
        ShowPalette(kControlPalette);
        SetToolboxButton(kButtonPointer);
    } else if (toolState) {
        *toolState = kToolStateNoPub;
    }
    UpdateToolCursor();
    // Kept last because the caller may be the sink itself; from here on nothing reads its members.
    RemoveHelpSink();
    return 0;
}

std::uint16_t HelpTopicOfCommand(std::uint16_t commandId)
{
    // Examples: 264 is menu 1 and stays 264; 2050 is menu 8 and becomes 8 * 256 + 1 = 2049; 5380
    // is past the limit and becomes 21 * 256 + 1 = 5377.
    const std::uint16_t menu = static_cast<std::uint16_t>(commandId >> 8);
    if (commandId <= kLastPlainTopic && menu != kWindowMenu && menu != kMenuNotExplained)
        return commandId;
    return static_cast<std::uint16_t>(menu * 256 + 1);
}

// ---- The viewer ---------------------------------------------------------------------------

std::uint16_t BuildHelpPath(char* buffer)
{
    if (!buffer)
        return 0xFFFF;
    // Emptied first, so each later failure leaves an empty path, which ShowHelp takes as not
    // built.
    buffer[0] = '\0';
    char name[257] = {};
    if (lc::GetResString(0, kStringHelpName, name, sizeof name) <= 0)
        return 0xFFFF;
    // A name that leaves the folder it is looked up in is no help folder.
    if (std::strchr(name, '/') || std::string_view(name) == "..")
        return 0xFFFF;
    std::string path = std::string(GetLanguageDir()) + "/" + name;
    if (!Exists(path)) {
        char section[257] = {};
        char value[257] = {};
        char folder[kHelpPathSize] = {};
        // The default is empty, so a length of 0 covers both a missing setting and a blank one.
        if (lc::GetResString(0, kStringSharedSection, section, sizeof section) <= 0 ||
            lc::GetResString(0, kStringSharedValue, value, sizeof value) <= 0 ||
            GetProfileStringA(section, value, "", folder, sizeof folder) == 0)
            return 0xFFFF;
        path = std::string(folder) + "/" + name;
    }
    // The terminator needs a byte too: 259 characters is the longest path that fits the 260-byte
    // buffer.
    if (path.size() >= kHelpPathSize)
        return 0xFFFF;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return 0;
}

const char* HelpPath()
{
    return g_helpPath;
}

std::string HelpPageFor(const std::string& folder, std::int32_t kind, std::uint32_t contextId)
{
    const std::string contents = folder + "/" + std::to_string(kHelpContentsTopic) + ".html";
    if (kind == kHelpFinder)
        return folder + "/finder.html";
    if (kind == kHelpContext) {
        const std::string page = folder + "/" + std::to_string(contextId) + ".html";
        // The context page alone is checked on disk: topic 2049 gives 2049.html if that is a plain
        // file, else 264.html.
        if (IsPlainFile(page))
            return page;
    }
    return contents;
}

std::int32_t ShowHelp(HWND, std::int32_t kind, std::uint32_t contextId, std::int16_t* toolState)
{
    // Unknown kinds return here, before the help mode test below, so they leave help mode on.
    if (kind != kHelpContext && kind != kHelpFinder && kind != kHelpContents)
        return 0;
    if (g_helpPath[0] == '\0')
        lc::IgnoreCode(BuildHelpPath(g_helpPath) == 0 ? lc::kNoErr : lc::kErrRefused,
                       "no help folder: nothing is opened");
    std::int32_t shown = 0;
    if (g_helpPath[0] != '\0')
        shown = OpenWithDesktopViewer(HelpPageFor(g_helpPath, kind, contextId)) ? 1 : 0;
    // Help mode ends whether or not a page opened, and LeaveHelpMode's 0 then replaces `shown`.
    if (kind == kHelpContext && toolState && *toolState == kToolStateHelp)
        return LeaveHelpMode(toolState);
    return shown;
}

std::int32_t CloseHelp(HWND)
{
    // The desktop's viewer is a program of its own: it stays open; the path is built again.
    g_helpPath[0] = '\0';
    return 1;
}
