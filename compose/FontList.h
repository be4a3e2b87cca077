// The publication's font list: the stored font records that text runs, styles and the defaults
// name by number (word 1 of a TypeSpec), and the operations on them: names for menus, finding
// and adding faces, rebuilding the list from the installed fonts, substituting missing faces,
// compacting the list when fonts fall out of use, and the face composition uses for a run.
//
//   char name[kFontNameSize];
//   if (GetFontMenuName(font, name))             // "Helvetica [Nimbus Sans]" for a stand-in
//       ...
//   std::int16_t index = FindFontByName("Nimbus Sans", 1);   // -1 when absent
//
// The list is the current publication's (the defaults store's while none is open): list
// fontListId of its state record in CurrentPub().store. It is opened on first need and kept
// open in one handle until a check, a compaction or a rebuild closes it; a handle opened for
// another publication's list is closed and the current one opened. Store errors are answered
// as they come and leave the handle closed.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"
#include "platform/store/Store.h"

#include <cstddef>
#include <cstdint>

namespace lc {
struct TypeSpec;
}

// The font record, store record type 19, 94 bytes, little-endian:
//   offset  size  meaning
//   0       64    faceName: NUL-terminated; a vertical face is stored without its leading '@'
//   64      1     charSet: the face's character set
//   65      1     pitchAndFamily
//   66      2     verticalScript: the script of a vertical variant seen for the face, 0 none
//   68      17    mapData: a composite font's definition, else the face's classification
//                 (filled and read by the font mapping)
//   85      1     fontKind (kFontKind...)
//   86      2     fontFlags (kFont...)
//   88      2     otherIndex: the substitute's record, or a composite's main component;
//                 0xFFFF none
//   90      2     emSize: units per em of the installed face
//   92      2     copied with the record, not read here
struct FontRecord {
    char faceName[64];
    std::uint8_t charSet;
    std::uint8_t pitchAndFamily;
    std::uint16_t verticalScript;
    std::uint8_t mapData[17];
    std::uint8_t fontKind;
    std::uint16_t fontFlags;
    std::uint16_t otherIndex;
    std::uint16_t emSize;
    std::uint16_t word92;
};
static_assert(sizeof(FontRecord) == 94);
static_assert(offsetof(FontRecord, charSet) == 64 && offsetof(FontRecord, verticalScript) == 66 &&
              offsetof(FontRecord, mapData) == 68 && offsetof(FontRecord, fontKind) == 85 &&
              offsetof(FontRecord, fontFlags) == 86 && offsetof(FontRecord, otherIndex) == 88 &&
              offsetof(FontRecord, emSize) == 90 && offsetof(FontRecord, word92) == 92);

inline constexpr std::uint8_t kFontListRecordType = 19;
inline constexpr std::size_t kFontNameSize = 64;
inline constexpr std::uint16_t kNoOtherFont = 0xFFFF;

inline constexpr std::uint16_t kFontInstalled = 0x01;
inline constexpr std::uint16_t kFontSubstChanged = 0x04;   // cleared when a substitution is set
inline constexpr std::uint16_t kFontHasOther = 0x08;       // otherIndex stands in for it
inline constexpr std::uint16_t kFontPermanent = 0x10;      // the substitution is permanent
inline constexpr std::uint16_t kFontUsed = 0x20;
inline constexpr std::uint16_t kFontComposite = 0x40;      // otherIndex: the main component

inline constexpr std::uint8_t kFontKindOther = 0;
inline constexpr std::uint8_t kFontKindRasteriser = 1;
inline constexpr std::uint8_t kFontKindMMInstance = 2;
inline constexpr std::uint8_t kFontKindTrueType = 3;
inline constexpr std::uint8_t kFontKindEquivalent = 6;

// Menus show at most this many faces.
inline constexpr std::int32_t kMaxSortedFonts = 700;

// Resource strings: the settings value that admits faces of character set 255, the default
// roman face of a single-byte system.
inline constexpr std::uint32_t kStringOemFacesSetting = 10090;
inline constexpr std::uint32_t kStringDefaultRomanFace = 10099;

// ---- the list handle ----

// The current publication's font list open in the handle (opened writable when closed).
[[nodiscard]] lc::ErrCode OpenFontList(HSTORELIST* list);
// Closes the handle (nothing when closed); the first store error is answered.
lc::ErrCode CloseFontList();
// Reads record `index` into *out; false when there is none.
[[nodiscard]] bool ReadFontRecord(std::int32_t index, FontRecord* out);
// The number of records (0 when the list cannot be opened).
[[nodiscard]] std::int32_t CountFontRecords();

// ---- names ----

// Copies the face name of record `index` into buffer (kFontNameSize bytes): the buffer, or
// null (buffer emptied) when there is no such record.
char* GetFontName(std::int16_t index, char* buffer);
// A substitute's or composite's other record's name (1; buffer empty and 0 when that record
// is missing), else the record's own name (0).
int GetFontSubstName(std::int16_t index, char* buffer);
// The name, and " [" other "]" for a face with a substitute: false when there is no record.
// `buffer` holds at least 2 * kFontNameSize + 4 bytes.
bool GetFontMenuName(std::int16_t index, char* buffer);
inline constexpr std::size_t kFontMenuNameSize = 2 * kFontNameSize + 4;
// The text between "[" and "]" (to the end without "]") into out (kFontNameSize bytes), 1;
// without "[" the whole text, 0.
int ParseMenuFontName(const char* menuText, char* out);
// The index of the face named by a menu text (cut before its first "[" unless it starts
// with one), marking it used; when absent -1 with absentFlag, else 0.
std::int16_t FindFontByName(const char* name, int absentFlag);
// The first record named `name` (one leading "?" skipped); with markUsed it gets 0x20. When
// absent -1 with absentFlag, else 0.
std::int16_t FindFontIndex(HSTORELIST list, const char* name, int absentFlag, int markUsed);
void MarkFontUsed(HSTORELIST list, std::int16_t index);
int IsMMInstance(std::int16_t index);
// 1 when the name holds an underscore followed by a digit (a multiple-master instance).
int HasInstanceSuffix(const char* name);
// The name cut at its first underscore.
void TrimFontNameSuffix(char* name);

// ---- adding and the sorted names ----

// Adds the record, or updates the record of the same name (see FontList.cpp); its index, -1
// on a store error (*err the code when not null).
std::int16_t AddOrUpdateFontRecord(HSTORELIST list, const FontRecord& record,
                                   lc::ErrCode* err = nullptr);
// A face named by imported text: mapped to an installed face when the mapping finds one, then
// found or added; its index (-1 on a store error).
std::int16_t AddFontByMapping(const char* name, std::uint8_t charSet, std::uint8_t pitch);
// The face name of `record` replaced by the installed face of `list` the font mapping gives
// it, silently: false, the record as it was, when the mapping gives none.
bool MapToInstalledFace(HSTORELIST list, FontRecord* record);
// The record indexes in menu order (double-byte faces first, then by upper-cased name; names
// starting with "." or "%" left out), at most kMaxSortedFonts, in a movable block of 32-bit
// indexes; *count the number. 0 when memory fails or the list cannot be read.
[[nodiscard]] HGLOBAL GetSortedFontIndexes(std::int32_t* count);

// ---- upkeep ----

// A zeroed movable block of `count` 32-bit flags: 1 for every font named by a text run, a
// range record, a style or the defaults. 0 on a store error.
[[nodiscard]] HGLOBAL CollectUsedFonts(std::int32_t count);
// The font caches flushed; kind 1 compacts; otherwise unused records at the end are deleted,
// and the list compacted when an unused record lies before a used one.
lc::ErrCode CheckFontList(std::int16_t kind);
// Keeps only the fonts in use and renumbers every reference to them.
lc::ErrCode CompactFontList();
// Rebuilds the list from the installed faces of `dc` (see FontList.cpp); `unused` is not read.
lc::ErrCode RebuildFontList(std::int16_t unused, HDC dc);
// SubstitutionBusy or the font-mapping state when set; the number of open publications when
// none is current; else the list rebuilt for the target device and the caches flushed.
std::int32_t RefreshFontList();
// The missing faces of the list mapped to installed ones (interactive: the user may be asked).
lc::ErrCode SubstituteFonts(HSTORELIST list, int interactive);

// The face of the type spec's font (following a substitute or a composite's main component once),
// with a leading '@' for vertical text in a double-byte face that has a vertical variant.
// False when the list has no record for the font (the outs are then the defaults: empty name,
// set 0, pitch 0).
bool GetSpecFontFace(const lc::TypeSpec& spec, char* faceName, std::uint8_t* charSet,
                     std::uint8_t* pitchAndFamily);

// Inserts a style record at `index` (-2: the end): defaults, the 294 bytes of tab, paragraph
// and type specs after its first word, the name cut to 31 characters; *value the record's last
// 32-bit word (its key). Store errors are answered with *value -1.
lc::ErrCode InsertStyleRecord(HSTORELIST styles, std::int32_t index, const std::uint8_t* specs,
                              const char* name, std::int32_t* value);

// The character set of font `index` for the script lookups of the double-byte helpers.
bool FontCharsetOf(std::int16_t index, std::uint8_t* charSet);

// Whether substitution is running (a re-entrant refresh returns at once).
[[nodiscard]] bool IsSubstitutionBusy();
// The folder the font mapping keeps its settings in (empty: its defaults). The shell sets it.
void SetFontMapDataPath(const char* path);
// Whether faces of the OEM character set (255) are listed: the settings value named by string
// 10090, read by the shell at start-up (default: not listed).
void SetOemFacesAllowed(bool allowed);
