// The engine library's two entries. Everything else in the library is hidden, so that these
// are the only names a loader can find in it.
//
// The same source is built into test engines by compile definitions:
//   LC_GENGINE_VERSION, LC_GENGINE_OLDEST    the versions the engine reports
//   LC_GENGINE_VERSION_ANSWER                a nonzero answer of the version entry
//   LC_GENGINE_WITHOUT_VERSION_ENTRY         leaves out GGetEngineVersion
//   LC_GENGINE_WITHOUT_SESSION_ENTRY         leaves out GNewSession
#include "platform/gengine/EngineInternal.h"

#ifndef LC_GENGINE_VERSION
#define LC_GENGINE_VERSION 0x1001A00u
#endif
#ifndef LC_GENGINE_OLDEST
#define LC_GENGINE_OLDEST 0x1000000u
#endif
#ifndef LC_GENGINE_VERSION_ANSWER
#define LC_GENGINE_VERSION_ANSWER 0
#endif

#define LC_GENGINE_ENTRY extern "C" __attribute__((visibility("default")))

static_assert(LC_GENGINE_OLDEST <= LC_GENGINE_VERSION, "an engine serves its own version");

// The entries must keep the shape the loader casts them to.
#ifndef LC_GENGINE_WITHOUT_VERSION_ENTRY
LC_GENGINE_ENTRY std::int16_t GGetEngineVersion(std::uint32_t* version, std::uint32_t* oldest)
{
    if (!version || !oldest)
        return lc::Fail(lc::kErrRefused);
    *version = LC_GENGINE_VERSION;
    *oldest = LC_GENGINE_OLDEST;
    return LC_GENGINE_VERSION_ANSWER;
}
[[maybe_unused]] constexpr GGetEngineVersionProc kVersionEntryShape = &GGetEngineVersion;
#endif

#ifndef LC_GENGINE_WITHOUT_SESSION_ENTRY
LC_GENGINE_ENTRY GSession* GNewSession(std::int16_t* error)
{
    return lc::gengine::NewSession(error);
}
[[maybe_unused]] constexpr GNewSessionProc kSessionEntryShape = &GNewSession;
#endif
