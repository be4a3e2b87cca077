// One run of lcpub: the program's start-up as far as the publication life cycle needs it, the
// script's commands through the store's File-menu code, and the shutdown.
//
//   Session session(std::cout, std::cerr);
//   if (!session.Start({.defaultsFile = path, .events = true})) return 1;
//   for (const ScriptCommand& command : commands)
//       if (!session.Run(command)) break;
//   const bool finished = session.Finish();
//
// Start registers the services (devtools/lcpub/StartUp.h) and the storage callbacks, makes the
// defaults store, loads the application defaults from the defaults file (a damaged one is set
// aside as "<path>.damaged" and the built-in defaults used, which is said on the error
// stream), makes the open-publication list and listens to the plug-in events. Finish closes
// what is still open without saving it (and says so), writes the defaults file when the
// defaults changed, and takes everything down again; a Session that started must finish.
#pragma once

#include "devtools/lcpub/Script.h"

#include "platform/store/Store.h"

#include <cstdint>
#include <iosfwd>
#include <string>

class Session {
public:
    struct Options {
        std::string defaultsFile;   // the defaults file to read and to write
        bool events = false;        // every plug-in event told on the output
    };

    // Commands and what the user sees go to `out`; failures to `err`.
    Session(std::ostream& out, std::ostream& err);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // False, having said why on `err` and taken down what it made, when the program cannot
    // start: a service, the callbacks, the defaults store or the defaults cannot be had.
    [[nodiscard]] bool Start(const Options& options);

    // Runs one command; false, having said on `err` which line failed and why, when its code
    // is not 0, when a dialog or question had no answer in the script, or when it needs an
    // open publication and none is open.
    [[nodiscard]] bool Run(const ScriptCommand& command);

    // False when the defaults could not be written (said on `err`).
    [[nodiscard]] bool Finish();

private:
    bool RunNew(const ScriptCommand& command);
    bool RunOpen(const ScriptCommand& command);
    bool RunSave(const ScriptCommand& command);
    bool RunRevert(const ScriptCommand& command);
    bool RunClose(const ScriptCommand& command);
    bool RunBox(const ScriptCommand& command);
    bool RunObject(const ScriptCommand& command);
    bool RunVerb(const ScriptCommand& command);
    bool RunPlace(const ScriptCommand& command);
    bool RunExport(const ScriptCommand& command);
    bool RunChangeAll(const ScriptCommand& command);
    bool RunShape(const ScriptCommand& command);
    bool RunResize(const ScriptCommand& command);
    bool RunRender(const ScriptCommand& command);
    bool RunColour(const ScriptCommand& command);
    bool RunPrint(const ScriptCommand& command);
    bool RunLink(const ScriptCommand& command);
    bool RunLinks(const ScriptCommand& command);
    void RunList();
    // Says what the current publication is now: its file (or untitled) and pages.
    void TellCurrent(const char* verb);
    bool Failed(const ScriptCommand& command, const std::string& why);
    bool Checked(const ScriptCommand& command, lc::ErrCode err);

    std::ostream& m_out;
    std::ostream& m_err;
    bool m_started = false;
    HSTORE m_defaultsStore = 0;
    std::uint32_t m_listener = 0;
    std::int32_t m_placedStory = -1;   // the story placed last (export), in the store
    HSTORE m_placedStore = 0;          // of this publication
};
