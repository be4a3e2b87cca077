#include "foundation/EngineLoader.h"

#include "foundation/FixedPoint.h"

#include "platform/base/PlatformTypes.h"
#include "platform/win/Module.h"

// The loader keeps two things for the process: the engine library's handle and the session
// GNewSession answered last. The session is only remembered, never owned: its maker
// releases it. Unloading forgets it, because its code leaves with the library.
namespace {

struct EngineState {
    HMODULE module = kNullHandle;
    GSession* session = nullptr;
};

EngineState& State()
{
    static EngineState state;
    return state;
}

// An entry of the loaded engine, or null without an engine or without the entry. Looked up
// through the engine's own handle, which reaches only the engine's names.
void* FindEngineEntry(const char* name)
{
    const HMODULE module = State().module;
    return module == kNullHandle ? nullptr : GetProcAddress(module, name);
}

void UnloadEngine()
{
    EngineState& state = State();
    if (state.module != kNullHandle)
        FreeLibrary(state.module);
    state.module = kNullHandle;
    state.session = nullptr;
}

lc::ErrCode CheckEngineVersion(std::uint32_t requiredVersion)
{
    std::uint32_t version = 0;
    // An engine without a version entry leaves both untouched: it serves no nonzero version.
    std::uint32_t oldest = 0;
    if (lc::ErrCode err = GGetEngineVersion(&version, &oldest); err != lc::kNoErr)
        return err;
    if (oldest <= requiredVersion && requiredVersion <= version)
        return lc::kNoErr;
    return lc::Fail(lc::kErrEngineVersion);
}

}  // namespace

namespace lc {

ErrCode LoadGraphicsEngine(const char* name, std::uint32_t requiredVersion)
{
    EngineState& state = State();
    ErrCode result = kNoErr;
    bool loadedHere = false;
    if (state.module == kNullHandle) {
        state.module = EngineLoadFaults().ShouldFail()
                           ? kNullHandle
                           : LoadLibraryA(name ? name : kDefaultEngineLibrary);
        if (state.module == kNullHandle)
            result = Fail(kErrEngineLoad);
        else
            loadedHere = true;
    }
    if (result == kNoErr && requiredVersion != 0) {
        result = CheckEngineVersion(requiredVersion);
        if (result != kNoErr && loadedHere)
            UnloadEngine();
    }
    _FPTrigInit(1);
    return result;
}

FaultInjector& EngineLoadFaults()
{
    static FaultInjector faults;
    return faults;
}

ErrCode FreeGraphicsEngine()
{
    UnloadEngine();
    return kNoErr;
}

GSession* GetEngineSession()
{
    return State().session;
}

}  // namespace lc

lc::ErrCode GGetEngineVersion(std::uint32_t* version, std::uint32_t* oldest)
{
    if (!version)
        return lc::Fail(lc::kErrRefused);
    *version = 0;
    if (State().module == kNullHandle)
        return lc::Fail(lc::kErrEngineNotLoaded);
    auto entry = reinterpret_cast<GGetEngineVersionProc>(FindEngineEntry(kGGetEngineVersionEntry));
    return entry ? entry(version, oldest) : lc::kNoErr;
}

GSession* GNewSession(lc::ErrCode* error)
{
    lc::ErrCode err = lc::kNoErr;
    GSession* session = nullptr;
    if (State().module == kNullHandle)
        err = lc::LoadGraphicsEngine(nullptr, 0);
    if (err == lc::kNoErr) {
        auto entry = reinterpret_cast<GNewSessionProc>(FindEngineEntry(kGNewSessionEntry));
        if (entry)
            session = entry(&err);
        else
            err = lc::Fail(lc::kErrEngineNoSession);
    }
    // No session and no reason would read as success to a caller that checks the code.
    if (!session && err == lc::kNoErr)
        err = lc::Fail(lc::kErrRefused);
    State().session = session;
    if (error)
        *error = err;
    return session;
}
