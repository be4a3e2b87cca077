// The program entry.
#include "app/Application.h"
#include "app/ProgramHooks.h"
#include "app/ScriptFile.h"
#include "app/StartupHooks.h"

#include "platform/win/ModalResponder.h"
#include "platform/win/Presenter.h"
#include "platform/win/Window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <string>
#include <utility>
#include <vector>

// Fontconfig keeps its loaded configuration when something asks it again after one of the
// process's font sessions has finished it at exit (a few hundred bytes, once); the leak checker
// passes over that library.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

std::int32_t WinMain(HINSTANCE instance, HINSTANCE previousInstance, const char* commandLine,
                     std::int32_t showState)
{
    return RunProgram(instance, previousInstance, commandLine, showState);
}

// The arguments after the program's name become the command line, each one quoted so that
// spaces inside a path stay in it.
int main(int argc, char** argv)
{
    std::string commandLine;
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // "--script FILE" runs FILE once start-up is done; it names no publication to open.
    if (!TakeScriptArgument(&arguments)) {
        std::fprintf(stderr, "lc65k: --script needs a file\n");
        return 2;
    }
    for (const std::string& argument : arguments) {
        if (!commandLine.empty())
            commandLine += ' ';
        commandLine += '"';
        commandLine += argument;
        commandLine += '"';
    }
    InstallProgramHooks(std::move(arguments));
    // On a display when there is one, unless told to stay off screen.
    const char* headless = std::getenv("LC65K_HEADLESS");
    if (!headless || std::strcmp(headless, "1") != 0)
        lc::win::StartPresenter();  // false: no display, and the program runs headless
    const std::int32_t exitCode = WinMain(0, 0, commandLine.c_str(), SW_SHOWDEFAULT);
    // Without a display nobody saw the message boxes: a failed start, or a traced one, says
    // on the standard error what they asked.
    if (exitCode != 0 || IsStartupTraceOn())
        for (const std::string& line : lc::win::ModalLog())
            std::fprintf(stderr, "lc65k: %s\n", line.c_str());
    return exitCode == 0 && StartupScriptFailed() ? 1 : exitCode;
}
