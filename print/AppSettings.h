// The application settings block: one 5,608-byte record of program-wide settings that lives
// for the whole run (the application object allocates it, InitAppSettings gives it its
// defaults, LoadAppSettings reads it from the application defaults file). It holds the
// recently used publications, the image export defaults and settings of other subsystems,
// plus an optional extra block of variable length (a movable global block).
//
// In the defaults file: the 128-byte header's word at byte 2 is 128 when the header is valid,
// its 32-bit word at byte 124 the file offset of this record (0: none); at that offset the
// 5,608-byte fixed part, then, only when there is an extra block, its 32-bit length and its
// bytes.
//
//   APPSETTINGS* s = ...;                 // 5,608 bytes the application owns
//   lc::IgnoreCode(LoadAppSettingsFromDefaults(s), "the defaults stay");
//   ...
//   FreeAppSettings(s);                   // before the bytes go
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"
#include "platform/memory/FileSpec.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

static_assert(std::endian::native == std::endian::little,
              "stored records are little-endian and read in place");

inline constexpr std::int16_t kAppSettingsVersion = 2;
inline constexpr std::size_t kAppSettingsRecordSize = 5608;
inline constexpr std::size_t kAppSettingsRecentCapacity = 8;
inline constexpr std::size_t kAppSettingsHeaderSize = 128;
inline constexpr std::size_t kAppSettingsHeaderLengthAt = 2;
inline constexpr std::size_t kAppSettingsOffsetAt = 124;
// An extra block is taken only when 0 < length < this.
inline constexpr std::uint32_t kAppSettingsExtraLimit = 65535;
// The image export options record: its 292-byte file path comes first and is not kept here;
// bytes 292.. of the record sit at bytes 0.. of the export defaults.
inline constexpr std::size_t kExportOptionsSpecSize = 292;
inline constexpr std::size_t kExportOptionsSize = 614;
inline constexpr std::size_t kAppSettingsExportSize = 612;

#pragma pack(push, 1)
// offset  size      field (default)
//   0     2         version (2)
//   2     4         extra block: HGLOBAL, 0 none
//   6     4 x 4     four points (0)
//  22     10 x 4    settings words 1-10 (1, 1, 0, 0, 1, 1, 1, 1, 1, 0)
//  62     612       image export defaults (the options' defaults from their byte 292 on)
// 674     2         word (0)
// 676     2 x 4     two flags (1, 1)
// 684     2         number (80)
// 686     2 x 1024  text 1, text 2 (empty)
// 2734    2 x 260   text 3, text 4: paths (empty)
// 3254    4 x 4     four words (0)
// 3270    2         recent count
// 3272    8 x 292   recent publications, their file paths
struct APPSETTINGS {
    std::int16_t version;
    std::uint32_t extraBlock;
    std::int16_t points[4][2];
    std::int32_t words[10];
    std::uint8_t exportDefaults[kAppSettingsExportSize];
    std::int16_t word674;
    std::uint32_t flags[2];
    std::int16_t number;
    char text1[1024];
    char text2[1024];
    char text3[260];
    char text4[260];
    std::int32_t words3254[4];
    std::int16_t recentCount;
    _FILESPEC recent[kAppSettingsRecentCapacity];
};
#pragma pack(pop)

static_assert(sizeof(APPSETTINGS) == kAppSettingsRecordSize);
static_assert(offsetof(APPSETTINGS, extraBlock) == 2);
static_assert(offsetof(APPSETTINGS, words) == 22);
static_assert(offsetof(APPSETTINGS, words) + 6 * 4 == 46);
static_assert(offsetof(APPSETTINGS, exportDefaults) == 62);
static_assert(offsetof(APPSETTINGS, word674) == 674);
static_assert(offsetof(APPSETTINGS, flags) == 676);
static_assert(offsetof(APPSETTINGS, number) == 684);
static_assert(offsetof(APPSETTINGS, text1) == 686);
static_assert(offsetof(APPSETTINGS, text3) == 2734);
static_assert(offsetof(APPSETTINGS, words3254) == 3254);
static_assert(offsetof(APPSETTINGS, recentCount) == 3270);
static_assert(offsetof(APPSETTINGS, recent) == 3272);

// The defaults of the table (no extra block).
void InitAppSettings(APPSETTINGS* settings);

// Reads the record from the defaults file at `path` into *live, with the defaults first
// (InitAppSettings). A header whose byte 2 word is not 128, or a record offset 0, reads
// nothing (kNoErr). A record of another version is ignored but its extra block is still read.
// Texts are taken up to their first NUL and always end in one; a recent count outside 0..8 is
// brought into it. kErrSpecNoFile / kErrSpecRefused when the file cannot be opened,
// kErrSeekFailed when a read fails (the defaults stay). kErrRefused for a null argument.
[[nodiscard]] lc::ErrCode LoadAppSettings(APPSETTINGS* live, const char* path);
// The same from the defaults file the dialogs table names (its openDefaultsFile); the
// defaults alone, with the table's code, when it cannot say.
[[nodiscard]] lc::ErrCode LoadAppSettingsFromDefaults(APPSETTINGS* live);

// Appends the block as the defaults file holds it to *out: the fixed part, then, when there is
// an extra block, its length and its bytes. The extra block stays.
void AppendAppSettingsImage(const APPSETTINGS* settings, std::vector<std::uint8_t>* out);
// Writes the fixed part at `offset` of `file`, then, when there is an extra block, its length
// at offset + 5,608 and its bytes after it; the extra block is freed and cleared afterwards.
// kErrSeekFailed when a write fails. kErrRefused for a null argument.
[[nodiscard]] lc::ErrCode WriteAppSettings(APPSETTINGS* settings, std::FILE* file,
                                           std::uint32_t offset);

// Copies the 292 bytes of `spec` into recent entry `index` (0-7); false for a bad index or a
// null argument. The caller sets the recent count.
bool SetRecentAppSetting(APPSETTINGS* settings, std::size_t index, const _FILESPEC* spec);

// Bytes 292 to 613 of the image export options record `options` (614 bytes) copied into the
// export defaults at the same offsets less 292.
void UpdateExportDefaults(APPSETTINGS* settings, const std::uint8_t* options);

// Frees the extra block, if any, and clears the handle.
void FreeAppSettings(APPSETTINGS* settings);
