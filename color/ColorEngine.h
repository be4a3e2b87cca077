// The program's session with the colour engine (platform/colorengine) and the thin calls every
// other colour operation reaches the engine through.
//
// The application makes one CmsSession at start-up and chains it into the toolbox's event
// chain; it opens the engine session and closes it when it goes. Code that runs without the
// application (the developer tools, the tests) gets the session opened on first use.
//
// Colour settings: the application's settings (the defaults') and each publication's, kept
// as the publication state's colour profile value (store/PageRecords.h CmsProfileOf). The
// current publication's settings, else the application's, are the selected ones whenever a
// colour is converted.
//
//   if (lc::ErrCode err = SelectCurrentCmsSettings(); err != lc::kNoErr) return err;
//   std::int32_t id = 0;
//   CmsCreateEntry(kCmsModelCmyk, 2, &id);
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/colorengine/ColorEngine.h"
#include "platform/memory/Memory.h"
#include "platform/toolbox/EventChain.h"

#include <cstdint>

// No session to close.
inline constexpr lc::ErrCode kErrNoCmsSession = 30482;

// The engine session the application keeps: opened when made (construction fails with the
// engine's code), closed when it goes. The flattened settings block of CmsFlattenSettings is
// held here until CmsFreeFlatSettings.
class CmsSession : public lc::toolbox::EventChainObject {
public:
    CmsSession();
    ~CmsSession() override;
};

// ---- Session -----------------------------------------------------------------------------
// Opens the session when none is open; kNoErr when one is.
[[nodiscard]] lc::ErrCode OpenCmsSession();
// Closes it (with every settings object, entry and handle); kErrNoCmsSession when none is open.
[[nodiscard]] lc::ErrCode CloseCmsSession();
// The open session (0: none).
[[nodiscard]] HCMSSESSION GetCmsSession();

// ---- Settings ----------------------------------------------------------------------------
// The settings flattened into a zero-filled movable block held by the session: *data its
// locked bytes, *size its length, until CmsFreeFlatSettings. kErrNoMemory / kErrLockFailed
// when the block cannot be had.
[[nodiscard]] lc::ErrCode CmsFlattenSettings(HCMSSETTINGS which, const void** data,
                                             std::uint32_t* size);
void CmsFreeFlatSettings();
[[nodiscard]] lc::ErrCode CmsLoadSettings(const void* data, std::uint32_t size,
                                          HCMSSETTINGS* settings);
// *settings replaced by a new copy (the old handle is left to its holder).
[[nodiscard]] lc::ErrCode CmsCopySettings(HCMSSETTINGS* settings);
[[nodiscard]] lc::ErrCode CmsDisposeSettings(HCMSSETTINGS settings);
[[nodiscard]] lc::ErrCode CmsSelectSettings(HCMSSETTINGS settings);
[[nodiscard]] lc::ErrCode CmsGetState(std::int16_t* on);
[[nodiscard]] lc::ErrCode CmsSetState(std::int16_t on);

// The settings colours are converted with now: the current publication's, else the
// application's (made with the engine's defaults when there are none yet).
[[nodiscard]] lc::ErrCode CurrentCmsSettings(HCMSSETTINGS* settings);
// Makes CurrentCmsSettings the selected ones.
[[nodiscard]] lc::ErrCode SelectCurrentCmsSettings();
// New settings (from a flattened block; size 0: the engine's defaults) become the
// application's and, when a publication is current, the publication's. Nothing changes when
// the block cannot be read (the engine's code).
[[nodiscard]] lc::ErrCode InstallCmsSettings(const std::uint8_t* data, std::uint32_t size);

// ---- Entries and handles -----------------------------------------------------------------
[[nodiscard]] lc::ErrCode CmsCreateEntry(std::uint16_t modelKind, std::uint16_t entryKind,
                                         std::int32_t* id);
[[nodiscard]] lc::ErrCode CmsGetColorHandle(std::int32_t id, std::uint16_t modelKind,
                                            std::uint16_t handleKind, HCMSCOLOR* handle);
void CmsReleaseColorHandle(HCMSCOLOR handle);
// One reference more or less on a handle that an object keeps (placed images).
[[nodiscard]] lc::ErrCode CmsRetainHandle(HCMSCOLOR handle);
void CmsReleaseHandle(HCMSCOLOR handle);
[[nodiscard]] lc::ErrCode CmsConvert(HCMSCOLOR handle, std::uint16_t from, const void* source,
                                     std::uint16_t to, void* target);
