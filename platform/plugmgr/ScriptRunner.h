// The script runner of the plug-in manager: a script file (or one line) run through the
// program's interfaces, the manager's own character classes and state machine lent to the
// program's line tokenizer, and the command manager's record of each line's command.
//
//   ScriptRun run;
//   if (LCRunScriptFile("/tmp/make.lcs", &PrintReply, nullptr, &run) != lc::kNoErr)
//       std::fprintf(stderr, "line %d: %d\n", run.failedLine, run.code);
//
// Each line is a command word and its arguments ("new 3", "saveas \"a.G65\""), a query ("name?"),
// a comment ("-- text") or blank. The runner reaches the program only through the interface
// manager handed over at start-up (interfaces 100 and 101), tokenizes the line, has its
// arguments converted by the command's parameter letters, runs the command and stops at the
// first line that fails. A query's replies are handed to `reply` on one line, comma-separated.
// Lines are the system code page's bytes.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PlugInterfaces.h"

#include <cstdint>
#include <string>

// The character class of each byte (0 to 9) and the transition table (10 entries a state; a
// negative entry ends the token collected so far), as the program's tokenizer is handed them.
[[nodiscard]] const std::uint8_t* LCScriptClasses();
[[nodiscard]] const std::int16_t* LCScriptTransitions();

using LCScriptReply = void (*)(const char* line, void* context);

struct ScriptRun {
    int lines = 0;         // lines run (comments and blank lines not counted)
    int failedLine = 0;    // 1-based line of the first failure, 0 when none failed
    lc::ErrCode code = lc::kNoErr;
};

// Interfaces the manager cannot obtain (no hand-over yet, or the manager refused).
inline constexpr lc::ErrCode kErrNoProgramInterface = 7248;

// Runs every line of the file at `path`. A file that cannot be read answers kErrRefused with
// failedLine 0. Otherwise the first failing line's code (and *run names it), or kNoErr.
[[nodiscard]] lc::ErrCode LCRunScriptFile(const char* path, LCScriptReply reply, void* context,
                                          ScriptRun* run);
// Runs the lines of `text` (separated by line feeds) the same way.
[[nodiscard]] lc::ErrCode LCRunScriptText(const std::string& text, LCScriptReply reply,
                                          void* context, ScriptRun* run);
