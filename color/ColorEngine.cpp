// The program's colour-engine session (ColorEngine.h).
#include "color/ColorEngine.h"

#include "store/PageRecords.h"
#include "store/PubDocument.h"

#include <cstring>

namespace {

// One set of values serves the whole program, and a zero field means there is none. The
// application's settings are made lazily by CurrentCmsSettings or replaced by InstallCmsSettings.
struct EngineState {
    HCMSSESSION session = 0;
    HCMSSETTINGS appSettings = 0;   // the application's colour settings (one holder)
    HGLOBAL flat = 0;               // the block of CmsFlattenSettings, locked while held
};

// A function-local static is built on the first call, so the state is ready even for code that
// runs during static initialisation.
EngineState& Engine()
{
    static EngineState state;
    return state;
}

// Gets the session for the calls that may come first, opening it on demand. *session is left alone
// when opening fails.
lc::ErrCode Session(HCMSSESSION* session)
{
    if (lc::ErrCode err = OpenCmsSession(); err != lc::kNoErr)
        return err;
    *session = Engine().session;
    return lc::kNoErr;
}

// The settings a publication state names, when the session still has them.
bool IsLiveSettings(HCMSSETTINGS settings)
{
    // With no buffer the engine is only asked for the length, which is thrown away; success is the
    // proof that the session still knows the handle.
    std::uint32_t size = 0;
    return settings != 0 &&
           CEFlattenSettings(Engine().session, settings, nullptr, 0, &size) == lc::kNoErr;
}

}  // namespace

CmsSession::CmsSession()
{
    if (lc::ErrCode err = OpenCmsSession(); err != lc::kNoErr)
        FailConstruction(err);
}

CmsSession::~CmsSession()
{
    // The flattened block comes from the memory manager, not from the engine, so closing the
    // session would not give it back.
    CmsFreeFlatSettings();
    if (Engine().session != 0)
        lc::IgnoreCode(CloseCmsSession(), "open, so it closes");
}

lc::ErrCode OpenCmsSession()
{
    EngineState& engine = Engine();
    if (engine.session != 0)
        return lc::kNoErr;
    return CEOpenSession(&engine.session);
}

lc::ErrCode CloseCmsSession()
{
    EngineState& engine = Engine();
    if (engine.session == 0)
        return lc::Fail(kErrNoCmsSession);
    // The fields are cleared only after the engine has closed the session. When it refuses, the
    // session stays recorded and closing can be tried again.
    if (lc::ErrCode err = CECloseSession(engine.session); err != lc::kNoErr)
        return err;
    engine.session = 0;
    // The settings went with the session, so a handle kept here would be stale in the next one.
    // With 0 here, CurrentCmsSettings makes new settings when they are next needed.
    engine.appSettings = 0;
    return lc::kNoErr;
}

HCMSSESSION GetCmsSession()
{
    return Engine().session;
}

// Works in two passes, first for the length and then for the bytes. *data and *size are set only
// when both have succeeded.
lc::ErrCode CmsFlattenSettings(HCMSSETTINGS which, const void** data, std::uint32_t* size)
{
    HCMSSESSION session = 0;
    if (!data || !size)
        return lc::Fail(lc::kErrRefused);
    if (lc::ErrCode err = Session(&session); err != lc::kNoErr)
        return err;
    std::uint32_t length = 0;
    if (lc::ErrCode err = CEFlattenSettings(session, which, nullptr, 0, &length); err != lc::kNoErr)
        return err;
    // Only one block is held at a time, so the bytes handed out by an earlier call end here. This
    // comes after the length query, so a refused query leaves the earlier block in place.
    CmsFreeFlatSettings();
    HGLOBAL block = 0;
    if (VMNewHandle(length, &block) != lc::kNoErr)
        return lc::Fail(lc::kErrNoMemory);
    void* bytes = nullptr;
    if (VMLockHandle(block, &bytes) != lc::kNoErr) {
        lc::IgnoreCode(VMDisposeHandle(block), "never handed out");
        return lc::Fail(lc::kErrLockFailed);
    }
    std::memset(bytes, 0, length);
    if (lc::ErrCode err = CEFlattenSettings(session, which, bytes, length, &length);
        err != lc::kNoErr) {
        lc::IgnoreCode(VMUnlockHandle(block), "locked above");
        lc::IgnoreCode(VMDisposeHandle(block), "never handed out");
        return err;
    }
    // The block stays locked from here on because *data points into it; CmsFreeFlatSettings undoes
    // both the lock and the allocation.
    Engine().flat = block;
    *data = bytes;
    *size = length;
    return lc::kNoErr;
}

// Does nothing when no block is held, and zeroes the field after disposal, so calling it twice in
// a row does no harm.
void CmsFreeFlatSettings()
{
    EngineState& engine = Engine();
    if (engine.flat == 0)
        return;
    lc::IgnoreCode(VMUnlockHandle(engine.flat), "locked when made");
    lc::IgnoreCode(VMDisposeHandle(engine.flat), "held here");
    engine.flat = 0;
}

lc::ErrCode CmsLoadSettings(const void* data, std::uint32_t size, HCMSSETTINGS* settings)
{
    HCMSSESSION session = 0;
    if (lc::ErrCode err = Session(&session); err != lc::kNoErr)
        return err;
    return CELoadSettings(session, data, size, settings);
}

lc::ErrCode CmsCopySettings(HCMSSETTINGS* settings)
{
    HCMSSESSION session = 0;
    if (!settings)
        return lc::Fail(lc::kErrRefused);
    if (lc::ErrCode err = Session(&session); err != lc::kNoErr)
        return err;
    // The copy lands in a local first, so on failure *settings still holds the caller's handle. A
    // caller who must dispose of the old settings has to keep that handle elsewhere, as it is
    // overwritten on success.
    HCMSSETTINGS copy = 0;
    if (lc::ErrCode err = CECopySettings(session, *settings, &copy); err != lc::kNoErr)
        return err;
    *settings = copy;
    return lc::kNoErr;
}

// Takes the session as it stands instead of opening one, since a settings handle can only come
// from a session that was already open.
lc::ErrCode CmsDisposeSettings(HCMSSETTINGS settings)
{
    return CEDisposeSettings(Engine().session, settings);
}

// A choice made here lasts until SelectCurrentCmsSettings next runs and finds other settings
// current.
lc::ErrCode CmsSelectSettings(HCMSSETTINGS settings)
{
    return CESelectSettings(Engine().session, settings);
}

lc::ErrCode CmsGetState(std::int16_t* on)
{
    // Selecting also opens the session when there is none, so the handle read for the engine call
    // below is a real one.
    if (lc::ErrCode err = SelectCurrentCmsSettings(); err != lc::kNoErr)
        return err;
    return CEGetState(Engine().session, on);
}

lc::ErrCode CmsSetState(std::int16_t on)
{
    if (lc::ErrCode err = SelectCurrentCmsSettings(); err != lc::kNoErr)
        return err;
    return CESetState(Engine().session, on);
}

// The handle returned is borrowed: no reference is added for the caller, who must not dispose of
// it.
lc::ErrCode CurrentCmsSettings(HCMSSETTINGS* settings)
{
    HCMSSESSION session = 0;
    if (lc::ErrCode err = Session(&session); err != lc::kNoErr)
        return err;
    EngineState& engine = Engine();
    const HCMSSETTINGS pub = CmsProfileOf(CurrentPub());
    // The publication stores its handle as a plain value that can outlast the session it came
    // from. It is therefore probed first, and a zero or stale one falls through to the
    // application's settings.
    if (CurrentPub().store != 0 && IsLiveSettings(pub)) {
        *settings = pub;
        return lc::kNoErr;
    }
    if (engine.appSettings == 0)
        if (lc::ErrCode err = CENewSettings(session, &engine.appSettings); err != lc::kNoErr)
            return err;
    *settings = engine.appSettings;
    return lc::kNoErr;
}

lc::ErrCode SelectCurrentCmsSettings()
{
    HCMSSETTINGS settings = 0;
    if (lc::ErrCode err = CurrentCmsSettings(&settings); err != lc::kNoErr)
        return err;
    // Settings already selected are not selected again, so this can be called ahead of each
    // conversion.
    if (CESelectedSettings(Engine().session) == settings)
        return lc::kNoErr;
    return CESelectSettings(Engine().session, settings);
}

lc::ErrCode InstallCmsSettings(const std::uint8_t* data, std::uint32_t size)
{
    HCMSSESSION session = 0;
    if (!data && size != 0)
        return lc::Fail(lc::kErrRefused);
    if (lc::ErrCode err = Session(&session); err != lc::kNoErr)
        return err;
    // The new settings are made completely before any old ones are touched, which is what keeps a
    // bad block from changing anything.
    HCMSSETTINGS fresh = 0;
    if (lc::ErrCode err = size == 0 ? CENewSettings(session, &fresh)
                                    : CELoadSettings(session, data, size, &fresh);
        err != lc::kNoErr)
        return err;
    EngineState& engine = Engine();
    if (CurrentPub().store != 0) {
        const HCMSSETTINGS old = CmsProfileOf(CurrentPub());
        // The new settings start with one hold, which goes to the application; the publication
        // needs a second. When the next install replaces both, each of the two disposals below
        // drops one hold, so neither owner frees settings the other still uses.
        lc::IgnoreCode(CERetainSettings(session, fresh), "made above");
        SetCurrentPubCmsProfile(fresh);
        // A handle left from a closed session is not disposed of, as this session does not know
        // it.
        if (old != 0 && old != fresh && IsLiveSettings(old))
            lc::IgnoreCode(CEDisposeSettings(session, old), "the publication's hold on it");
    }
    if (engine.appSettings != 0)
        lc::IgnoreCode(CEDisposeSettings(session, engine.appSettings), "the application's hold");
    engine.appSettings = fresh;
    // An error from here is returned with the new settings already installed.
    return SelectCurrentCmsSettings();
}

// Neither opens the session nor selects settings; the caller runs SelectCurrentCmsSettings first.
lc::ErrCode CmsCreateEntry(std::uint16_t modelKind, std::uint16_t entryKind, std::int32_t* id)
{
    return CECreateEntry(Engine().session, modelKind, entryKind, id);
}

lc::ErrCode CmsGetColorHandle(std::int32_t id, std::uint16_t modelKind, std::uint16_t handleKind,
                              HCMSCOLOR* handle)
{
    return CEGetColorHandle(Engine().session, id, modelKind, handleKind, handle);
}

// A zero handle is ignored. The engine's refusal is ignored too, because the handle may already
// have gone with its settings.
void CmsReleaseColorHandle(HCMSCOLOR handle)
{
    if (handle != 0)
        lc::IgnoreCode(CEReleaseColorHandle(handle), "a handle gone with its settings");
}

lc::ErrCode CmsRetainHandle(HCMSCOLOR handle)
{
    return CERetainColorHandle(handle);
}

void CmsReleaseHandle(HCMSCOLOR handle)
{
    CmsReleaseColorHandle(handle);
}

// Works from the handle alone, without the session. The layout of source and target must match the
// kinds in from and to, since untyped pointers give the compiler nothing to check.
lc::ErrCode CmsConvert(HCMSCOLOR handle, std::uint16_t from, const void* source, std::uint16_t to,
                       void* target)
{
    return CEConvert(handle, from, source, to, target);
}
