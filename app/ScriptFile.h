// Script files run in the program: `lc65k --script FILE` runs FILE once start-up is done (its
// queries' replies on the standard output); headless the program then ends, with exit code 1
// and "line N: CODE" on the standard error when a line failed. On a display it stays.
//
//   std::vector<std::string> arguments = ...;
//   TakeScriptArgument(&arguments);           // "--script FILE" taken out
//   ...
//   RunStartupScriptOnce();                   // the program's first idle turn
//   if (StartupScriptFailed()) return 1;
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/ScriptRunner.h"

#include <cstdio>
#include <string>
#include <vector>

// Takes "--script FILE" out of `arguments`, keeping FILE for RunStartupScriptOnce. False (and
// the arguments as they were) when "--script" has no FILE after it.
bool TakeScriptArgument(std::vector<std::string>* arguments);
// Runs the kept script the first time it is called; later calls do nothing.
void RunStartupScriptOnce();
// True when the kept script ran and a line of it failed (the failure was printed), or when
// it was refused.
[[nodiscard]] bool StartupScriptFailed();
// Another instance runs and took this start over: the hand-over carries paths only, so the
// kept script runs neither there nor here. Says so on the standard error; the
// program then ends with exit code 1. Nothing happens without a kept script.
void RefuseStartupScriptElsewhere();

// Runs the script file at `path` now: replies as lines on `out`, a failure as
// "line N: CODE" on `err` (a file that cannot be read as "cannot read PATH").
lc::ErrCode RunScriptFileNow(const char* path, std::FILE* out, std::FILE* err, ScriptRun* run);

// What the file commands need of the shell: the end of the program, the help window closed,
// the application palette rebuilt.
void InstallScriptHooks();
