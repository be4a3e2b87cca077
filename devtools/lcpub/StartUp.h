// What lcpub registers at start-up, as the program will: the storage callbacks aside, the
// tables of services of every folder above the store that this build has, and the neutral
// tables (store/NeutralServices.h) for the folders that do not exist yet. lcpub's shell is the
// neutral one with the user's part taken from the script: the Document Setup, open and
// save-as dialogs and the questions are answered with what ScriptedUser() holds, and what a
// user would see (alerts, dialogs, questions) is told on the trace stream. The publication
// windows are lcpub's too (devtools/lcpub/PubWindows.h). The defaults file is the one
// DefaultsFilePath() names, not the one the program's settings would name.
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

// The user's part in the command that runs now: what the next dialogs and questions are
// answered with, and what came up. The session clears it before each command.
struct ScriptedUser {
    std::int16_t setupPages = 0;      // Document Setup: the pages; 0 takes those it proposes
    std::string openPath;             // the open dialog's choice; empty: nothing to choose
    std::int16_t openAsCopy = 0;
    std::string saveAsPath;           // the save-as dialog's choice; empty: nothing to choose
    std::int16_t saveAsType = 0;      // kSaveAsTypePublication, kSaveAsTypeTemplate or ...Previous
    std::uint16_t saveAsOption = 0;   // the dialog's request bits of an older form
    std::int16_t answer = 0;          // kAnswerYes, kAnswerNo, kAnswerCancel; 0: none
    // What was asked and had no answer in the script (each was cancelled).
    std::vector<std::string> unanswered;
    // The alerts shown: message and reason (0 without one).
    std::vector<std::pair<std::int16_t, std::int16_t>> alerts;
    bool questionAsked = false;
    bool saveAsAsked = false;
};
[[nodiscard]] ScriptedUser& TheScriptedUser();

// Where the stand-ins tell what a user would see, and whether the plug-in events are told
// there too (TraceEvent). Null: nowhere.
void SetTraceStream(std::ostream* out, bool events);
// Tells event `event` on the trace stream when events are told.
void TraceEvent(std::int32_t event);
// The event's name as the commands that send it know it; "" for others.
[[nodiscard]] const char* EventName(std::int32_t event);

// The defaults file the dialogs' stand-in names, for reading and writing alike; its folder is
// made when the file is written.
void SetDefaultsFilePath(std::string path);
[[nodiscard]] const std::string& DefaultsFilePath();

// The Korean resource library lcpub makes current at start-up, as the program does its own
// (its code-page tables and the names new publications' records take): the one the
// build makes beside bin/ (lang/ko/LC65K.RSL beside the running program's folder); empty when
// the program's own file cannot be found.
[[nodiscard]] std::string CodePageLibraryPath();

// Makes CodePageLibraryPath() current and reads its code-page tables (a library that cannot
// be read answers its platform/resources code), then registers the tables of text/, color/, dialogs/ (with the
// defaults file above), palettes/ (the document switch), print/, postscript/ and exchange/,
// lcpub's shell, and the neutral table of every other folder; the first refusal is answered.
// Afterwards no entry of any table is missing.
[[nodiscard]] lc::ErrCode RegisterLcPubServices();
