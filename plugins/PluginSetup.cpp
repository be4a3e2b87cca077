#include "plugins/PluginSetup.h"

#include "plugins/InterfaceManager.h"
#include "plugins/commands/CmdTable.h"
#include "plugins/interfaces/ProgramInterfaces.h"
#include "plugins/recorder/Recorder.h"

#include "app/framework/Alerts.h"
#include "foundation/ResourceStrings.h"
#include "platform/plugmgr/AdditionSet.h"
#include "platform/plugmgr/XvtMgr.h"
#include "platform/toolbox/EventChain.h"
#include "platform/win/Settings.h"
#include "store/services/PluginServices.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

namespace {

constexpr std::uint16_t kLettersResId = 402;

class PluginManagerObject final : public lc::toolbox::EventChainObject {};

ProgInterfaceManager& TheInterfaceManager()
{
    static ProgInterfaceManager manager;
    return manager;
}

// The letters of each row, one zero-terminated text a row.
std::vector<std::string> LoadLetters()
{
    std::vector<std::string> letters;
    std::uint32_t handle = 0;
    const void* data = nullptr;
    if (lc::LoadResData(301, kLettersResId, &handle, &data) != lc::kNoErr)
        return letters;
    const auto* bytes = static_cast<const char*>(data);
    const std::size_t size = lc::GetResDataSize(301, kLettersResId);
    std::size_t at = 0;
    while (at < size) {
        const std::size_t length = strnlen(bytes + at, size - at);
        letters.emplace_back(bytes + at, length);
        at += length + 1;
    }
    lc::IgnoreCode(lc::FreeResData(handle), "always succeeds");
    return letters;
}

}  // namespace

lc::ErrCode RegisterPluginServices()
{
    PluginServices t{};
    // FIXME(plug-in private data): interface 2000 is told of objects that go away.
    t.notifyObjectGone = [](PUBCONTEXT*, std::int32_t) {};
    t.suspendScriptRecording = &SuspendScriptRecording;
    t.resumeScriptRecording = &ResumeScriptRecording;
    // No Addition installs a reopen procedure: the store reopens by itself.
    t.runInstalledReopen = [](std::int16_t*, lc::ErrCode*) { return false; };
    // The commands completed by a dialog write no line of their own yet.
    t.recordPendingCommand = [](std::uint16_t) {};
    t.sendPostScriptSection = &SendPostScriptJobSection;
    t.nextPostScriptResourceName = &NextPostScriptResourceName;
    return RegisterServices(t);
}

lc::toolbox::EventChainObject* CreatePluginManager()
{
    return new PluginManagerObject;   // null when memory is short
}

bool InitPluginManagers()
{
    if (!LCXvtMgr_InitManagers(&TheInterfaceManager()))
        return false;
    InstallPluginAlertRouting();
    // The Additions loader keeps its journal beside the settings file.
    if (const std::string settings = lc::win::GetSettingsPath(); !settings.empty() && settings[0] == '/')
        LCSetAdditionJournal(std::filesystem::path(settings).parent_path().string());
    // Without the command table (a resource library that lacks it) scripts know no command.
    LCXvtMgr_ClearCommands();
    CmdTable table;
    if (table.LoadCmdTable() != 0)
        return true;
    const std::vector<std::string> letters = LoadLetters();
    for (std::int16_t row = 0; row < table.GetCount(); ++row) {
        CMDROW entry{};
        if (table.CopyEntry(row, &entry) != lc::kNoErr)
            break;
        const char* rowLetters =
            static_cast<std::size_t>(row) < letters.size() ? letters[static_cast<std::size_t>(row)].c_str() : "";
        lc::IgnoreCode(LCXvtMgr_AddCommand(entry.name, entry.id, row, entry.kind, rowLetters),
                       "a name given twice keeps its first row");
    }
    return true;
}

void InstallPluginAlertRouting()
{
    AlertHooks hooks;
    hooks.plugin.inCall = [] { return LCXvtMgr_InXContext(); };
    hooks.plugin.setError = [](const char* text, std::int16_t reason) {
        LCXvtMgr_setErr(reason, LCXvtMgr_lastErrArgument());
        LCXvtMgr_setErrMessage(text);
    };
    hooks.plugin.appendError = [](const char* text) { LCXvtMgr_appendErrMessage(text); };
    hooks.plugin.showErrorAlert = [] { return LCXvtMgr_getShowErrorAlert(); };
    SetAlertHooks(std::move(hooks));
}
