// The publication's colour list as data: lookups by index and by name, the comparison of two
// colour definitions, named colours added and released (the colours placed graphics bring
// in), removing a colour, and the colour name index built from a colour list.
//
//   NameList names;                          // over the colour name index (type 23)
//   names.list = CurrentPub().tempListHandles[kTempColorArray];
//   std::uint16_t cmyk[4] = {65535, 0, 0, 0};
//   err = AddCmykNamedColor(colors, inks, &names, "Cyan", kColorKindProcess, cmyk);
//   ...
//   err = ReleaseNamedColorUse(colors, &names, "Cyan");
//
// A name that is already listed with another definition asks the name-clash question (keep,
// replace, replace all, keep all) through the function SetColorClashQuestion installed; the
// two "all" answers are remembered until a caller clears them. Without a question installed,
// or where no question may be asked, the stored definition is kept.
//
// Colour records (ColorRecords.h) keep fixed entries at 0-3; added colours start at 4, and
// records with kColorFreeSlot are removed colours whose slot the next added colour reuses.
#pragma once

#include "color/ColorRecords.h"
#include "color/TintChains.h"

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <cstddef>
#include <cstdint>

struct NameList;

// Flag word at 32.
inline constexpr std::uint16_t kColorInUseMark = 0x0001;     // the unused-colour scan's mark
inline constexpr std::uint16_t kColorReferenced = 0x0002;
inline constexpr std::uint16_t kColorFreeSlot = 0x0004;
inline constexpr std::uint16_t kColorFromGraphic = 0x0008;
inline constexpr std::uint16_t kColorRemoved = 0x0020;       // replaced by the colour at 182
inline constexpr std::uint16_t kColorKindMask = 0x0300;      // 0 spot, 1 process, 2 tint
inline constexpr int kColorKindShift = 8;
inline constexpr std::uint16_t kColorKindCopyMask = 0x0C00;  // written with the kind
inline constexpr int kColorKindCopyShift = 10;
inline constexpr std::uint16_t kColorSpotPrints = 0x1000;    // a spot colour's own plate prints
inline constexpr std::uint16_t kColorIsTint = 0x2000;        // tint of the colour at 178
// Second flag word at 34.
inline constexpr std::uint16_t kColorOwnOutputValue = 0x0004;  // the value at 204 is the colour's own
inline constexpr std::uint16_t kColorOriginMask = 0x0038;
inline constexpr int kColorOriginShift = 3;
inline constexpr std::uint16_t kColorOriginCmyk = 1;
inline constexpr std::uint16_t kColorOriginRgb = 3;
inline constexpr std::uint16_t kColorOriginInkMix = 4;
inline constexpr std::uint16_t kColorUncounted = 0x0040;     // added or replaced, no use counted

inline constexpr std::uint16_t kColorKindSpot = 0;
inline constexpr std::uint16_t kColorKindProcess = 1;
inline constexpr std::uint16_t kColorKindTint = 2;

// A flag word given the kind `kind` (bits 8-9): a colour made a spot colour gets its own plate
// (bit 12), any other kind has none.
inline constexpr std::uint16_t WithColorKind(std::uint16_t flags, std::uint16_t kind)
{
    const auto bits = static_cast<std::uint16_t>((flags & ~(kColorKindMask | kColorSpotPrints)) |
                                                 ((kind << kColorKindShift) & kColorKindMask));
    return kind == kColorKindSpot ? static_cast<std::uint16_t>(bits | kColorSpotPrints) : bits;
}

// The fixed entries and the first index an added colour may take.
inline constexpr std::int32_t kRegistrationColor = 1;
inline constexpr std::int32_t kBlackColor = 3;
inline constexpr std::int32_t kFirstAddedColor = 4;
inline constexpr std::int32_t kFirstReusedSlot = 2;

// The most ink entries one colour holds, and the largest difference of two components that
// still define the same colour.
inline constexpr std::uint16_t kMaxColorInks = 8;
inline constexpr std::uint16_t kColorComponentTolerance = 64;

// A colour with uses by placed graphics cannot be removed.
inline constexpr lc::ErrCode kErrColorInUse = 5232;

// Record `index` of the current publication's colour list, locked: *out points at it until
// the caller releases the list's element (FSReleaseElement). kErrRefused (-1) when the list
// is not open, the index is not below its record count or out is null; the store's code.
[[nodiscard]] lc::ErrCode LockColorRecord(std::int32_t index, ColorRecord** out);

// The name of colour `index` of the current publication into buffer[32]; buffer, or null with
// the buffer emptied when the record cannot be read.
char* GetColorName(std::int32_t index, char* buffer);

// 1 when the two records define the same colour: the same model and kind (bits 8, 9 and 13),
// CMYK components within kColorComponentTolerance of each other, the same RGB or L*a*b*
// bytes, the same inks in an ink mix with amounts within the tolerance. Model 1 definitions
// are never equal.
[[nodiscard]] std::int16_t ColorsEqual(const ColorRecord& a, const ColorRecord& b);

// Three bytes widened to 16-bit components, each (v x 65535 + 128) / 255; out[3] = 0.
void Rgb8To16Bit(std::uint16_t* out, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
// Every component below 1 % of 65535 (655) becomes 0.
void ClearFaintComponents(std::uint16_t* components);

// The answer the name-clash question gives: keep the stored definition, replace it, and the
// two that are remembered for the rest of the batch.
enum class ColorClashAnswer : std::int16_t { Keep = 1, Replace = 2, ReplaceAll = 3, KeepAll = 4 };
using ColorClashQuestion = ColorClashAnswer (*)(const char* name);
// Installs the question (null: none can be asked, the stored definition is kept).
void SetColorClashQuestion(ColorClashQuestion question);
// The remembered answers; callers clear both before a batch of colours from one source.
void SetReplaceAllAnswer(bool on);
void SetKeepAllAnswer(bool on);

// Adds record r to the colour list under its name, or reconciles it with the colour of that
// name: a new name takes the first free slot from index 2 on or a new record at the end and
// is entered in the name index; a fixed entry 1-3 of that name is only marked referenced; an
// equal definition (ColorsEqual) gets one use more when countUse; a different one is kept or
// replaced as the name-clash question answers (the question is asked only when countUse or
// `mayAsk`). A replaced definition keeps the stored use count, and the tint chains are
// flattened afterwards. r's name is cut to 31 characters. The store's codes;
// kErrColorListDamaged (nothing changed) when the list's chains are damaged.
[[nodiscard]] lc::ErrCode AddNamedColor(HSTORELIST colors, HSTORELIST inks, NameList* names,
                                        const ColorRecord& r, bool countUse,
                                        bool mayAsk = false);

// The named colours a placed graphic defines, added with one use counted. An empty name adds
// nothing (kNoErr). A CMYK or RGB colour gets its colour-engine entry and its derived values
// (ConvertNewColor, ColorConvert.h) first; the engine's code stops it, nothing written. `kind` is kColorKindSpot or kColorKindProcess. CMYK and RGB components
// are 16-bit; an ink mix gives `count` (2-8) six-byte entries (i32 ink id, u16 amount) and
// its RGB as three 16-bit values. kErrRefused for a null argument or an ink count outside
// 2-8 (nothing written).
[[nodiscard]] lc::ErrCode AddCmykNamedColor(HSTORELIST colors, HSTORELIST inks, NameList* names,
                                            const char* name, std::uint16_t kind,
                                            const std::uint16_t* cmyk);
[[nodiscard]] lc::ErrCode AddRgbNamedColor(HSTORELIST colors, HSTORELIST inks, NameList* names,
                                           const char* name, std::uint16_t kind,
                                           const std::uint16_t* rgb);
[[nodiscard]] lc::ErrCode AddInkMixNamedColor(HSTORELIST colors, HSTORELIST inks,
                                              NameList* names, const char* name,
                                              std::uint16_t kind, std::uint16_t count,
                                              const std::uint8_t* entries,
                                              const std::uint16_t* rgb);

// One use of the colour of that name less (the list opened writable from the current
// publication when `colors` is 0, and closed again): at 0 uses bits 1 and 3 are cleared. A
// name not listed changes nothing (kNoErr).
[[nodiscard]] lc::ErrCode ReleaseNamedColorUse(HSTORELIST colors, NameList* names,
                                               const char* name);

// An edited colour stored: with `index` -1 as a new colour (the first free slot from 2 on or
// a new record, its name into the index), else into its slot, the use count kept, the name
// index following a new name and every tint based on it worked out again. *at (may be null)
// the colour's index, -1 on failure; nothing changes on failure. The caller checks the name
// (ValidateColorName, CheckColorNameFree).
[[nodiscard]] lc::ErrCode StoreEditedColor(HSTORELIST colors, NameList* names, std::int32_t index,
                                           const ColorRecord& record, std::int32_t* at);

// Removes colour `index`: it becomes a removed colour replaced by colour 3, its name leaves
// the name index, and every tint based on it is based on colour 3 and worked out again.
// Fixed entries 0-3 are never removed (kNoErr, nothing done); kErrColorInUse for a colour
// placed graphics use; kErrColorListDamaged when a tint chain is damaged; nothing changes on
// failure. The caller asks whether to go on when tints are based on the colour
// (HasTintsBasedOn).
[[nodiscard]] lc::ErrCode RemoveColor(HSTORELIST colors, NameList* names, std::int32_t index);
// Whether a tint in the list is based directly on colour `index`.
[[nodiscard]] lc::ErrCode HasTintsBasedOn(HSTORELIST colors, std::int32_t index, bool* any);

// The colour name index of colour list `colorListId` of `store`, in a new list of record
// type 23 there: the fixed entries first (0, 2, 3, 1), then every other colour that is not a
// free slot or removed, sorted by name. *indexId its id; -1, with nothing left made, on
// failure.
[[nodiscard]] lc::ErrCode DuplicateColorArray(HSTORE store, std::int16_t colorListId,
                                              std::int16_t* indexId);
