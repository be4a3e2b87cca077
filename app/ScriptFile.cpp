/*
 * Carries a script named on the command line from the argument list to its single run, and
 * connects the commands scripts use to the program's windows and multiple paste. The path, the run
 * and its outcome share one record, whose flag makes the run and the refusal exclude each other.
 * TakeScriptArgument has to come first, as the others do nothing without a path.
 */
#include "app/ScriptFile.h"

#include "app/Application.h"
#include "app/Help.h"
#include "app/MainWindow.h"
#include "app/RepeatPaste.h"
#include "plugins/handlers/EditCommands.h"
#include "plugins/handlers/FileCommands.h"
#include "platform/plugmgr/XvtMgr.h"
#include "view/AppPalette.h"

#include <cstring>

namespace {

struct StartupScript {
    std::string path;
    // Set by a refusal too, so a refused script cannot start later.
    bool ran = false;
    bool failed = false;
};

StartupScript& Script()
{
    static StartupScript script;
    return script;
}

void PrintReply(const char* line, void* context)
{
    std::FILE* out = static_cast<std::FILE*>(context);
    std::fprintf(out, "%s\n", line);
    // Flushed line by line, so a program reading through a pipe gets each reply as it is made.
    std::fflush(out);
}

}  // namespace

bool TakeScriptArgument(std::vector<std::string>* arguments)
{
    for (std::size_t i = 0; i < arguments->size(); ++i) {
        if ((*arguments)[i] != "--script")
            continue;
        if (i + 1 >= arguments->size())
            return false;
        Script().path = (*arguments)[i + 1];
        // With {"a", "--script", "f", "b"} i is 1, and items 1 and 2 go, leaving "a" and "b".
        arguments->erase(arguments->begin() + static_cast<std::ptrdiff_t>(i),
                         arguments->begin() + static_cast<std::ptrdiff_t>(i + 2));
        return true;
    }
    return true;
}

lc::ErrCode RunScriptFileNow(const char* path, std::FILE* out, std::FILE* err, ScriptRun* run)
{
    ScriptRun local;
    ScriptRun& r = run ? *run : local;
    const lc::ErrCode code = LCRunScriptFile(path, &PrintReply, out, &r);
    if (code != lc::kNoErr) {
        // A failed line of 0 stands for a file that was not read. The argument number is printed
        // only when the last recorded error matches this run's code.
        if (r.failedLine == 0)
            std::fprintf(err, "cannot read %s\n", path ? path : "");
        else if (const std::int16_t argument = LCXvtMgr_lastErrArgument();
                 LCXvtMgr_lastErr() == r.code && argument > 0)
            // A refused argument is named by its number.
            std::fprintf(err, "line %d: %d, argument %d\n", r.failedLine, static_cast<int>(r.code), argument);
        else
            std::fprintf(err, "line %d: %d\n", r.failedLine, static_cast<int>(r.code));
        std::fflush(err);
    }
    return code;
}

void RunStartupScriptOnce()
{
    StartupScript& s = Script();
    // Without a main window nothing is marked, so a later call can still run the script.
    if (s.ran || s.path.empty() || g_mainWindowHandle == 0)
        return;
    // Marked before the run, so a call made while the script is running returns at once.
    s.ran = true;
    s.failed = RunScriptFileNow(s.path.c_str(), stdout, stderr, nullptr) != lc::kNoErr;
}

bool StartupScriptFailed() { return Script().failed; }

void RefuseStartupScriptElsewhere()
{
    StartupScript& s = Script();
    if (s.ran || s.path.empty())
        return;
    s.ran = true;
    s.failed = true;
    std::fprintf(stderr, "lc65k: another lc65k is running: %s was not run (end it first)\n",
                 s.path.c_str());
    std::fflush(stderr);
}

void InstallScriptHooks()
{
    FileCommandHooks& h = FileCommandHooksNow();
    h.quitApp = [] {
        if (Application* app = TheApplication())
            if (MainWindow* main = app->GetMainWindow())
                main->Close();
    };
    h.closeHelp = [] { static_cast<void>(CloseHelp(g_mainWindowHandle)); };
    h.rebuildAppPalette = [] { RebuildAppPalette(g_mainWindowHandle); };
    EditCommandHooks& edit = EditCommandHooksNow();
    edit.pasteMultiple = [](std::int16_t count, std::int32_t horizontal, std::int32_t vertical) {
        const RepeatPasteValues values{count, 0, horizontal, vertical};
        return RepeatPasteCommand(0, &values);
    };
    // Only the offsets change; the count used last stays.
    edit.setPasteOffsets = [](std::int32_t horizontal, std::int32_t vertical) {
        LastRepeatPasteValues().horizontal = horizontal;
        LastRepeatPasteValues().vertical = vertical;
    };
}
