// The colour records of a publication (store record type 21) and the colour to draw one with.
//
// Every publication keeps its colours in one stored list of 210-byte records; the current
// publication's list is open in CurrentPub().colors while one of its pages is. Records 0-3 are
// the fixed entries (0 and 2 are never tinted: 2 is the paper colour).
//
// The colour to draw with (GetColorRGB, GetTintedColorRGB) is color/ColorConvert.h's.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// One colour record, 210 bytes, little-endian:
//   offset  size  meaning
//   0       32    name, NUL-terminated (at most 31 characters)
//   32      2     flags (below)
//   34      2     second flag word
//   36      2     colour model: 0 CMYK, 1 and 2 RGB, 3 L*a*b*, 4 ink mix
//   38      50    components in the model's encoding: CMYK four u16; RGB bytes 38-40;
//                 L*a*b* bytes 38-40 (L 0-255, a and b with 128 neutral); ink mix u16 count
//                 and six-byte entries
//   88      8     separation CMYK (four u16)
//   96      8     CMYK of the colour's own definition (four u16): a tint scales these
//   104     4     screen RGB: red, green, blue, 0 (a COLORREF)
//   108     4     output RGB for composite printing
//   112     4     (carried)
//   116     2     number of ink entries (0-8)
//   118     48    eight ink entries: i32 ink id, u16 amount
//   166     4     L*a*b* bytes and a zero byte
//   170     4     colour-engine entry id
//   174     2     (carried)
//   176     2     a tint's factor (0-65535)
//   178     2     a tint's base colour index
//   180     2     use count by placed graphics
//   182     2     index of the colour replacing a removed one
//   184     10    screen angle text
//   194     10    screen ruling text
//   204     2     value output takes when second-flag bit 2 is set
//   206     2     (carried)
//   208     2     last word
struct ColorRecord {
    char name[32];
    std::uint16_t flags;
    std::uint16_t flags2;
    std::uint16_t model;
    std::uint8_t components[50];
    std::uint16_t separationCmyk[4];
    std::uint16_t definitionCmyk[4];
    std::uint8_t screenRgb[4];
    std::uint8_t outputRgb[4];
    std::uint8_t reserved112[4];
    std::uint16_t inkCount;
    std::uint8_t inkEntries[48];
    std::uint8_t lab[4];
    std::int32_t engineId;
    std::uint16_t reserved174;
    std::uint16_t tintFactor;
    std::uint16_t tintBase;
    std::uint16_t useCount;
    std::uint16_t replacedBy;
    char screenAngle[10];
    char screenRuling[10];
    std::uint16_t outputValue;
    std::uint16_t reserved206;
    std::uint16_t lastWord;
};

#pragma pack(pop)

static_assert(sizeof(ColorRecord) == 210);
static_assert(offsetof(ColorRecord, flags) == 32);
static_assert(offsetof(ColorRecord, flags2) == 34);
static_assert(offsetof(ColorRecord, model) == 36);
static_assert(offsetof(ColorRecord, components) == 38);
static_assert(offsetof(ColorRecord, separationCmyk) == 88);
static_assert(offsetof(ColorRecord, definitionCmyk) == 96);
static_assert(offsetof(ColorRecord, screenRgb) == 104);
static_assert(offsetof(ColorRecord, outputRgb) == 108);
static_assert(offsetof(ColorRecord, inkCount) == 116);
static_assert(offsetof(ColorRecord, inkEntries) == 118);
static_assert(offsetof(ColorRecord, lab) == 166);
static_assert(offsetof(ColorRecord, engineId) == 170);
static_assert(offsetof(ColorRecord, tintFactor) == 176);
static_assert(offsetof(ColorRecord, tintBase) == 178);
static_assert(offsetof(ColorRecord, useCount) == 180);
static_assert(offsetof(ColorRecord, replacedBy) == 182);
static_assert(offsetof(ColorRecord, screenAngle) == 184);
static_assert(offsetof(ColorRecord, screenRuling) == 194);
static_assert(offsetof(ColorRecord, outputValue) == 204);
static_assert(offsetof(ColorRecord, lastWord) == 208);

inline constexpr std::uint16_t kColorModelCmyk = 0;
inline constexpr std::uint16_t kColorModelRgbLike = 1;
inline constexpr std::uint16_t kColorModelRgb = 2;
inline constexpr std::uint16_t kColorModelLab = 3;
inline constexpr std::uint16_t kColorModelInkMix = 4;

// Flag bit 14: a tint also lightens the stored RGB values.
inline constexpr std::uint16_t kColorTintLightensRgb = 0x4000;

// The fixed entries that are never tinted: the first one and the paper colour.
inline constexpr std::int16_t kFirstFixedColor = 0;
inline constexpr std::int16_t kPaperColor = 2;

// Record `index` of the open colour list `colors` copied into *out; a colour the colour engine
// has not converted (no engine entry) gets its screen and output RGB, and a process colour its
// definition CMYK, worked out from its definition. kErrRefused (0xFFFF) when
// the list is not open, the index is negative or not below the record count, or out is null;
// the store's code when the read fails. *out is unchanged on failure.
[[nodiscard]] lc::ErrCode ReadColorRecord(HSTORELIST colors, std::int32_t index,
                                          ColorRecord* out);

// The record's screen RGB as a COLORREF.
[[nodiscard]] std::uint32_t ScreenColorOf(const ColorRecord& record);
// A stored RGB byte lightened toward white for tint t: c + (255 - c) x (100 - t) / 100.
[[nodiscard]] std::uint8_t LightenForTint(std::uint8_t c, std::uint16_t tint);

// The use-counted opening of the current publication's colour and ink lists, which drawing,
// the colour dialogs and output read through CurrentPub().colors and .inks. Each wanted list
// is opened read-only when it is not open yet (and remembered as opened here) and gets one use
// more; kErrColorListOpen / kErrInkListOpen when it cannot be opened (nothing changed then).
// CloseColorArrays takes one use off each named list and closes a list opened here when its
// last use goes.
inline constexpr lc::ErrCode kErrColorListOpen = 5830;
inline constexpr lc::ErrCode kErrInkListOpen = 5844;
[[nodiscard]] lc::ErrCode OpenColorArrays(bool colors, bool inks);
void CloseColorArrays(bool colors, bool inks);
