// The colour engine: sessions, colour settings, colour entries and colour handles, and the
// conversions between colour spaces that a handle does.
//
//   HCMSSESSION session = 0;
//   CEOpenSession(&session);
//   HCMSSETTINGS settings = 0;
//   CENewSettings(session, &settings);          // or CELoadSettings from a flattened block
//   CESelectSettings(session, settings);
//   std::int32_t entry = 0;
//   CECreateEntry(session, kCmsModelCmyk, 2, &entry);
//   HCMSCOLOR screen = 0;
//   CEGetColorHandle(session, entry, kCmsModelCmyk, kCmsHandleScreen, &screen);
//   const std::uint16_t cyan[4] = {65535, 0, 0, 0};
//   std::uint8_t rgb[3];
//   CEConvert(screen, kCmsSpaceCmyk, cyan, kCmsSpaceRgb, rgb);
//   CEReleaseColorHandle(screen);
//
// Settings are the colour management of one publication (or of the program's defaults): the
// CMYK profile that process colours are printed with (by default the CMYK profile the
// system's Ghostscript installs), the rendering intent, whether management is on, and the
// counter of entry ids. Entries belong to the settings they were made under and are not kept
// when settings are flattened: a colour whose stored entry id its settings do not know gets a
// new entry (kErrCmsUnknownEntry). Entry ids come from one counter that every flattened block
// carries and every loaded block raises, so an id is never handed out twice for colours that
// are stored together. Handles are cached per entry and kind; transforms are cached per
// settings and pair of spaces, so a conversion costs one table look-up and the transform.
//
// Spaces and their values: RGB (3) three bytes; CMYK (7) four u16, 0 no ink ... 65535 full;
// L*a*b* (8) three bytes (L 0-255 for 0-100, a and b with 128 neutral); ink sets of 2 to 8
// inks (11 ... 17) one CmsInk a ink: the inks' amounts are combined with each ink's process
// (CMYK) values into one CMYK colour, each channel the sum of amount x value, at most full.
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>
#include <string>

using HCMSSESSION = std::uint32_t;
using HCMSSETTINGS = std::uint32_t;
using HCMSCOLOR = std::uint32_t;

// The engine's codes.
inline constexpr lc::ErrCode kErrCmsNoValue = 30521;          // a tagged value is absent
inline constexpr lc::ErrCode kErrCmsSettingsDamaged = 30522;  // a flattened block that cannot be read
inline constexpr lc::ErrCode kErrCmsUnknownModel = 30523;     // a model, space or handle kind not defined
inline constexpr lc::ErrCode kErrCmsProfile = 30524;          // a profile that cannot be used
inline constexpr lc::ErrCode kErrCmsNoSettings = 30525;       // no settings are selected
inline constexpr lc::ErrCode kErrCmsIdsUsedUp = 30526;        // the entry id counter is at its end
inline constexpr lc::ErrCode kErrCmsUnknownEntry = 30614;     // an entry id the settings do not know

// Model kinds of entries.
inline constexpr std::uint16_t kCmsModelRgb = 1;
inline constexpr std::uint16_t kCmsModelCmyk = 2;
inline constexpr std::uint16_t kCmsModelLab = 3;
inline constexpr std::uint16_t kCmsModelInkMix = 4;

// Handle kinds: the screen's RGB, the output (separation CMYK), ink amounts of an ink-set
// output, L*a*b*.
inline constexpr std::uint16_t kCmsHandleScreen = 1;
inline constexpr std::uint16_t kCmsHandleOutput = 2;
inline constexpr std::uint16_t kCmsHandleInks = 3;
inline constexpr std::uint16_t kCmsHandleLab = 4;

// Colour spaces.
inline constexpr std::uint16_t kCmsSpaceRgb = 3;
inline constexpr std::uint16_t kCmsSpaceCmyk = 7;
inline constexpr std::uint16_t kCmsSpaceLab = 8;
inline constexpr std::uint16_t kCmsSpaceInks2 = 11;   // 2 inks; n inks: 11 + n - 2
inline constexpr std::uint16_t kCmsSpaceInks8 = 17;

// Classes of a handle's target (CEHandleClass): RGB-like 2-6, CMYK-like 11-15, ink sets 16-22.
inline constexpr std::uint16_t kCmsClassRgb = 3;
inline constexpr std::uint16_t kCmsClassCmyk = 12;
inline constexpr std::uint16_t kCmsClassLab = 8;
inline constexpr std::uint16_t kCmsClassNone = 0;

// Rendering intents (the ICC numbers).
inline constexpr std::uint16_t kCmsIntentPerceptual = 0;
inline constexpr std::uint16_t kCmsIntentRelative = 1;
inline constexpr std::uint16_t kCmsIntentSaturation = 2;
inline constexpr std::uint16_t kCmsIntentAbsolute = 3;

// One ink of an ink-set colour: its amount and its process values, 0-65535 each.
struct CmsInk {
    std::uint16_t amount;
    std::uint16_t cmyk[4];
};

// The CMYK profile settings use when they name none.
[[nodiscard]] const char* CEDefaultCmykProfilePath();

// ---- Sessions ----------------------------------------------------------------------------
[[nodiscard]] lc::ErrCode CEOpenSession(HCMSSESSION* session);
// Disposes of every settings object and handle of the session. kErrBadHandle for a bad one.
[[nodiscard]] lc::ErrCode CECloseSession(HCMSSESSION session);

// ---- Settings ----------------------------------------------------------------------------
// New settings: the default CMYK profile, perceptual intent, management on.
[[nodiscard]] lc::ErrCode CENewSettings(HCMSSESSION session, HCMSSETTINGS* settings);
// Settings read from a flattened block (CEFlattenSettings). kErrCmsSettingsDamaged for a
// block that is short, long, of another kind or holds a value outside its range;
// kErrCmsProfile when the profile it names cannot be used. Nothing is made then and the
// session's counter is unchanged; else the counter is raised to the block's.
[[nodiscard]] lc::ErrCode CELoadSettings(HCMSSESSION session, const void* data,
                                         std::uint32_t size, HCMSSETTINGS* settings);
// The settings flattened into `out` (capacity bytes; null to learn the size); *size the
// block's size. kErrRefused when out is too small.
[[nodiscard]] lc::ErrCode CEFlattenSettings(HCMSSESSION session, HCMSSETTINGS settings,
                                            void* out, std::uint32_t capacity,
                                            std::uint32_t* size);
// A new copy of the settings with their entries.
[[nodiscard]] lc::ErrCode CECopySettings(HCMSSESSION session, HCMSSETTINGS settings,
                                         HCMSSETTINGS* copy);
// Settings are counted: one more holder, one less; the last one gone disposes of them and
// their entries and handles (selected settings are then none).
[[nodiscard]] lc::ErrCode CERetainSettings(HCMSSESSION session, HCMSSETTINGS settings);
[[nodiscard]] lc::ErrCode CEDisposeSettings(HCMSSESSION session, HCMSSETTINGS settings);
// Makes the settings the session's current ones (0: none).
[[nodiscard]] lc::ErrCode CESelectSettings(HCMSSESSION session, HCMSSETTINGS settings);
[[nodiscard]] HCMSSETTINGS CESelectedSettings(HCMSSESSION session);
// The CMYK profile of the settings (null or empty: the default). kErrCmsProfile when it
// cannot be used (the settings keep theirs). Entries stay; cached transforms are dropped.
[[nodiscard]] lc::ErrCode CESetCmykProfile(HCMSSESSION session, HCMSSETTINGS settings,
                                           const char* path);
[[nodiscard]] lc::ErrCode CESetIntent(HCMSSESSION session, HCMSSETTINGS settings,
                                      std::uint16_t intent);
// Whether management is on in the selected settings.
[[nodiscard]] lc::ErrCode CEGetState(HCMSSESSION session, std::int16_t* on);
[[nodiscard]] lc::ErrCode CESetState(HCMSSESSION session, std::int16_t on);

// ---- Entries and handles -----------------------------------------------------------------
// A new entry of the model kind in the selected settings. kErrCmsUnknownModel for a model
// kind outside 1-4.
[[nodiscard]] lc::ErrCode CECreateEntry(HCMSSESSION session, std::uint16_t modelKind,
                                        std::uint16_t entryKind, std::int32_t* id);
// The model kind of an entry of the selected settings; kErrCmsUnknownEntry when none.
[[nodiscard]] lc::ErrCode CEEntryModel(HCMSSESSION session, std::int32_t id,
                                       std::uint16_t* modelKind);
[[nodiscard]] lc::ErrCode CEDeleteEntry(HCMSSESSION session, std::int32_t id);
// The handle of kind 1-4 of an entry of the selected settings, one reference more.
// kErrCmsUnknownEntry when the settings have no entry of that id and model kind (an id
// stored under other settings, or the model of the colour changed), kErrCmsUnknownModel for
// another kind. Kind 3 answers 0 (no ink-set output is set up).
[[nodiscard]] lc::ErrCode CEGetColorHandle(HCMSSESSION session, std::int32_t id,
                                           std::uint16_t modelKind, std::uint16_t handleKind,
                                           HCMSCOLOR* handle);
[[nodiscard]] lc::ErrCode CERetainColorHandle(HCMSCOLOR handle);
// One reference less; the handle stays cached with its entry.
[[nodiscard]] lc::ErrCode CEReleaseColorHandle(HCMSCOLOR handle);
// The class of the handle's target space.
[[nodiscard]] lc::ErrCode CEHandleClass(HCMSCOLOR handle, std::uint16_t* colorClass);
// Converts one colour from `source` values of space `from` into `target` of space `to`
// through the handle's settings. kErrCmsUnknownModel for a space outside the list;
// kErrCmsProfile when no transform can be made.
[[nodiscard]] lc::ErrCode CEConvert(HCMSCOLOR handle, std::uint16_t from, const void* source,
                                    std::uint16_t to, void* target);

// ---- PostScript ----------------------------------------------------------------------------
// The PostScript colour space array ("[ /CIEBasedABC << ... >> ]" and its kin) that renders a
// colour of the handle's entry device-independently: the L*a*b* space for a handle of kind 4,
// else the space of the entry's model (the sRGB profile for RGB, the settings' CMYK profile
// for CMYK and ink sets), with the settings' rendering intent. Its values are 0-1 each; the
// L*a*b* space takes L / 100, (a + 128) / 255 and (b + 128) / 255.
// A colour rendering dictionary ("<< /ColorRenderingType 1 ... >>") that renders into the
// settings' CMYK profile at their intent, for setcolorrendering.
// Both replace *text; kErrCmsProfile when the library makes no text of the profile.
[[nodiscard]] lc::ErrCode CEGetPostScriptCSA(HCMSCOLOR handle, std::string* text);
[[nodiscard]] lc::ErrCode CEGetPostScriptCRD(HCMSCOLOR handle, std::string* text);
