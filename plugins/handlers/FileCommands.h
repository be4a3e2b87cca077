// The file commands of scripts and plug-ins: new, open, save, save as, revert, close, quit,
// place, open URL, reload the page and set the book list. Each works through the File menu's
// own operations of the store, without their dialogs, and answers that operation's code.
//
//   new 3                       a publication of three pages (1..999; 0 makes one)
//   open "a.G65", 0             the file (-1: a template opens as a copy; 1: always a copy)
//   save                        the current publication under its own file
//   saveas "b.G65", 0, 0, -1    path, type (0 publication, 1 template, 2 the previous version),
//                               link copies (0 none, 1 copies, 2 all), save-option (-1 keep)
//   revert 0                    back to the last save (1: to the intermediate commit)
//   close ""                    the current one ("All": every one; a path; a window title)
//   quit                        everything closed without saving, then the program ends
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PlugInterfaces.h"

#include <cstdint>

// What the file commands need of the program's shell, set when it starts (a test may put its
// probes in). Each entry may be null.
struct FileCommandHooks {
    void (*quitApp)();                 // ends the program once nothing is left open
    void (*closeHelp)();
    void (*rebuildAppPalette)();       // the application palette of the main window
    void (*clearSelection)();
};
[[nodiscard]] FileCommandHooks& FileCommandHooksNow();


lc::ErrCode CmdNewPub(CMDCONTEXT* c);
lc::ErrCode CmdOpenPub(CMDCONTEXT* c);
lc::ErrCode CmdSavePub(CMDCONTEXT* c);
lc::ErrCode CmdSavePubAs(CMDCONTEXT* c);
lc::ErrCode CmdRevertPub(CMDCONTEXT* c);
lc::ErrCode CmdClosePub(CMDCONTEXT* c);
lc::ErrCode CmdQuit(CMDCONTEXT* c);
lc::ErrCode CmdReloadPage(CMDCONTEXT* c);
lc::ErrCode CmdPlaceFile(CMDCONTEXT* c);
lc::ErrCode CmdOpenUrl(CMDCONTEXT* c);
lc::ErrCode CmdSetBookList(CMDCONTEXT* c);

// True for a text that names a web document ("scheme://..."), not a local file.
[[nodiscard]] bool IsWebUrl(const char* text);
// A local file name for a URL's download: its last path part. Refused (7223) when that part is
// empty, "." or "..", or holds a '/' or a '\' after decoding.
[[nodiscard]] lc::ErrCode LocalNameFromUrl(const char* url, char* name, std::size_t size);
