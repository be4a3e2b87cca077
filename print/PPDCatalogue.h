// The catalogue of the printer descriptions (PPD files) of one folder: their nicknames, in
// display order, kept in a cache file so that a later run re-reads only the files that
// changed.
//
// The folder is the settings value named by string 11400 (else 11401) under the program's
// settings key. The cache file (string 11402) lives in the program's configuration folder,
// beside its settings file, never in a folder a publication names.
//
//   if (EnsurePPDCatalogue(false) < 0) ... PPDCatalogueState() says why ...
//   for (int i = 0; i < PPDCatalogueCount(); ++i)
//       show(GetPPDEntry(i)->nickName);
#pragma once

#include "platform/base/ErrCode.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kPPDCatalogueMax = 474;
inline constexpr lc::ErrCode kErrNoPPDDirectory = 5810;
inline constexpr lc::ErrCode kErrNoPPDCatalogue = 5901;

inline constexpr std::uint32_t kPPDDirectoryValueString = 11400;
inline constexpr std::uint32_t kPPDDirectoryValue2String = 11401;
inline constexpr std::uint32_t kPPDCacheFileString = 11402;

// catFlags
inline constexpr std::uint16_t kCatReadNick = 0x01;
inline constexpr std::uint16_t kCatUnreadable = 0x02;
inline constexpr std::uint16_t kCatMadeUnique = 0x04;
inline constexpr std::uint16_t kCatHasOptions = 0x08;
inline constexpr std::uint16_t kCatDuplicate = 0x10;

#pragma pack(push, 1)
struct PPDCATENTRY {
    std::uint16_t catFlags;
    std::uint16_t optionListIndex;   // words from the start of the cache's data area
    char fileName[64];
    char nickName[64];
    std::uint32_t fileStamp;         // low five bits clear
};
static_assert(sizeof(PPDCATENTRY) == 136);
#pragma pack(pop)

// The cache file: a 274-byte header (format 3, current entry, count n, total size, "PPDF" at
// 270), n entries, then the option lists.
inline constexpr std::size_t kPPDCacheHeaderSize = 274;
inline constexpr std::uint16_t kPPDCacheFormat = 3;

struct PPDCacheImage {
    std::int16_t current = -1;
    std::vector<PPDCATENTRY> entries;
    std::vector<std::uint8_t> data;   // the option lists
};
// Reads a cache file's bytes: false for another format or tag, a stored size other than the
// file's, or an entry count that does not fit that size (274 + 136 n).
[[nodiscard]] bool ReadPPDCacheImage(const std::uint8_t* bytes, std::size_t size,
                                     PPDCacheImage* out);
std::vector<std::uint8_t> WritePPDCacheImage(const PPDCacheImage& image);

// The extension is ".ppd" in any case and the name has at most 63 bytes.
bool IsPPDFileName(const char* name);

// Finds the folder (state 5810 when none holds a file) and the cache file's path. 0 or 5810.
[[nodiscard]] lc::ErrCode LocatePPDDirectory();
const std::string& PPDDirectory();
const std::string& PPDCacheFilePath();
// The accepted files of the folder, at most 474.
int CountPPDFiles();
// 1 when the folder has no description.
int NoPPDFiles();

// Makes the catalogue usable: 1 when it was rebuilt, 0 when kept, -1 when none can be had
// (PPDCatalogueState then says why: 5810, 5901 for no entries, or the error of the scan).
int EnsurePPDCatalogue(bool force);
lc::ErrCode PPDCatalogueState();
void FreePPDCatalogue();

// Entries in display order.
int PPDCatalogueCount();
const PPDCATENTRY* GetPPDEntry(int position);
// Display positions by name (exact, then without case); -1 when none.
int FindPPDByFileName(const char* name);
int FindPPDByNickName(const char* name);
[[nodiscard]] bool GetPPDFileName(int position, char* out, std::size_t size);
// The full path of a catalogued file; empty when the file is not in the catalogue.
std::string MakePPDFilePath(const char* fileName);
// 1 when the file is not catalogued or its stamp changed since, else 0.
int PPDFileChanged(const char* fileName);
// Keeps the entry at `position` as current, in the cache file's header too.
void RememberCurrentPPD(int position);
int GetCurrentPPD();

// Picks an entry that compiles: by nickname, else file name, else the current one, else the
// first that loads. Its nickname and file name are written back (64 bytes each); the display
// position, or -1 when nothing loads.
int ChoosePPD(char* nickName, char* fileName);
