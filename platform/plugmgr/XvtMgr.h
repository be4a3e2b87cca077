// The plug-in manager object: the error of the current plug-in call, the depth of plug-in
// calls in progress, the style definition a plug-in is building, the program's interface
// manager (handed over once at start-up) and the command manager, which knows each command by
// its script name: a command as its name, a query as its name and "?".
//
//   if (!LCXvtMgr_InitManagers(manager)) ... start-up ends ...
//   LCXvtMgr_AddCommand("new", 128, kKindCommand, 1001, "N");
//   XCMDRECORD record{};
//   if (LCXvtMgr_LookupCommand("recorder?", &record) == 0) ... record.row, record.letters ...
//
// Single-threaded: everything runs on the application's thread.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PlugInterfaces.h"

#include <cstdint>
#include <string>

// The error of the current plug-in call: its code and the 1-based argument it names (0 none).
void LCXvtMgr_setErr(lc::ErrCode code, std::int16_t argument);
[[nodiscard]] lc::ErrCode LCXvtMgr_lastErr();
[[nodiscard]] std::int16_t LCXvtMgr_lastErrArgument();
void LCXvtMgr_clearErr();
// The texts of the alerts routed to the current plug-in call: the alert's own text starts the
// list afresh, its reason's text follows. LCXvtMgr_getErrMessage answers the block: each text
// ended by a zero byte, the list ended by an empty text (one zero byte when there is none).
// LCXvtMgr_clearErr forgets them.
void LCXvtMgr_setErrMessage(const char* text);
void LCXvtMgr_appendErrMessage(const char* text);
[[nodiscard]] std::string LCXvtMgr_getErrMessage();

// A plug-in call (a script line, an Addition's command) in progress: alerts raised meanwhile
// go to the manager unless it asks for them to be shown.
void LCXvtMgr_EnterXContext();
void LCXvtMgr_LeaveXContext();
[[nodiscard]] bool LCXvtMgr_InXContext();
[[nodiscard]] bool LCXvtMgr_getShowErrorAlert();
void LCXvtMgr_showErrorAlert(bool show);

// The style definition a plug-in is building (the program owns it), or null.
[[nodiscard]] void* LCXvtMgr_curStyleDef();
void LCXvtMgr_startStyleDef(void* definition);
void LCXvtMgr_clearStyleDef();

// Keeps the program's interface manager: false (start-up ends) for a null one. A second call
// replaces the first manager; null from LCXvtMgr_Manager until the hand-over.
[[nodiscard]] bool LCXvtMgr_InitManagers(CIInterfaceManager* manager);
[[nodiscard]] CIInterfaceManager* LCXvtMgr_Manager();

// The command manager. A name is at most 46 bytes; a query is registered under its name and
// "?". Answers kErrRefused for a name too long or empty, or letters of 64 bytes or more; a
// name given twice keeps the first entry.
[[nodiscard]] lc::ErrCode LCXvtMgr_AddCommand(const char* name, std::int16_t id, std::int16_t row,
                                              std::uint8_t kind, const char* letters);
// Fills *record for the script name `name` ("open", "recorder?"): 0, or -1 when no command
// has that name (record untouched).
[[nodiscard]] std::int16_t LCXvtMgr_LookupCommand(const char* name, XCMDRECORD* record);
// Forgets every command (the manager's table is filled again at start-up).
void LCXvtMgr_ClearCommands();
[[nodiscard]] std::size_t LCXvtMgr_CommandCount();
