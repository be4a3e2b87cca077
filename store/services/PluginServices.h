// The service table of plugins/: the plug-in and script command interface. How a table is
// registered and asked for is the convention of store/Services.h.
#pragma once

#include "store/services/ServiceRegistry.h"

#include <cstddef>
#include <cstdint>

struct PUBCONTEXT;

// What a print job offers an Addition while it dispatches one of its PostScript sections.
class PostScriptChannel {
public:
    virtual lc::ErrCode WriteRaw(const char* data, std::size_t length) = 0;
    // The printer memory still free by the job's bookkeeping, and some of it taken.
    virtual std::int32_t FreePrinterMemory() = 0;
    virtual void ReservePrinterMemory(std::int32_t bytes) = 0;
    // Room made in printer memory for `bytes`, then a save level marked `mark` opened / closed.
    virtual lc::ErrCode OpenSaveLevel(std::int32_t bytes, std::int16_t mark) = 0;
    virtual lc::ErrCode CloseSaveLevel(std::int16_t mark) = 0;

protected:
    ~PostScriptChannel() = default;
};

struct PluginServices {
    // Tells the plug-ins' program interface 2000 that the object `key` of the store whose file
    // `ctx` names goes away.
    void (*notifyObjectGone)(PUBCONTEXT* ctx, std::int32_t key);
    // Halve and double the script recorder's state, so that one command is recorded as one.
    void (*suspendScriptRecording)();
    void (*resumeScriptRecording)();
    // A reopen procedure installed by the plug-in manager, run in place of the store's own
    // reopen of the current publication: false when none is installed, else true with its
    // code in *result.
    bool (*runInstalledReopen)(std::int16_t* toolState, lc::ErrCode* result);
    // The script recorder is handed the command `command` before the dialog that completes
    // it runs.
    void (*recordPendingCommand)(std::uint16_t command);
    // Sends event `event` of a PostScript job's sections (103-118) with `data`, and answers as
    // the event dispatch does; while it is delivered the Additions' writes through the
    // PostScript output interface go to `channel`.
    std::int32_t (*sendPostScriptSection)(std::int32_t event, void* data,
                                          PostScriptChannel* channel);
    // The next name of a resource Additions wrote into the job, null past the last (which
    // forgets them all).
    const char* (*nextPostScriptResourceName)();
};

[[nodiscard]] lc::ErrCode RegisterServices(const PluginServices& table);
[[nodiscard]] lc::ErrCode GetServices(const PluginServices** table);
