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
#include "platform/base/PlatformTypes.h"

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

// One pair of a description's option list: the number of an OpenUI option (0 its first; 0xFFFF
// a free slot) and a choice position counted from the end of that option's choices.
struct PPDOptionPair {
    std::uint16_t key;
    std::uint16_t value;
};
inline constexpr std::uint16_t kPPDFreeOption = 0xFFFF;
inline constexpr lc::ErrCode kErrPPDNameNotCatalogued = 5902;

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
// Loads and locks the description a print record names (GetCachedPPD): the catalogue entry of
// that nickname, as the print options choose descriptions, else the name taken as a file's
// path. Unlock with UnlockCachedPPD; the cache's code when neither loads.
[[nodiscard]] lc::ErrCode GetRecordPPD(const char* ppdName, const std::uint8_t** base);
// 1 when the file is not catalogued or its stamp changed since, else 0.
int PPDFileChanged(const char* fileName);
// Keeps the entry at `position` as current, in the cache file's header too.
void RememberCurrentPPD(int position);
int GetCurrentPPD();

// Picks an entry that compiles: by nickname, else file name, else the current one, else the
// first that loads. Its nickname and file name are written back (64 bytes each); the display
// position, or -1 when nothing loads.
int ChoosePPD(char* nickName, char* fileName);

// The display order: by file name instead of nickname (the publication's option word at 1420,
// bit 0x2000). A built catalogue is sorted again when this changes.
void SetPPDDisplayByFileName(bool byFileName);
bool PPDDisplayByFileName();

// The option list of one entry (its remembered installable-option choices), loaded from the
// cache's data area: 0, or -1 for a position out of range. An entry without a list, or whose
// list does not lie inside the data area, loads an empty one.
int SelectPPDOptionList(int position);
// Changes the value of `key` in the loaded list, taking a free slot or a new pair for a key it
// lacks. kErrRefused without a loaded list.
[[nodiscard]] lc::ErrCode SetPPDOption(std::uint16_t key, std::uint16_t value);
// kErrRefused without a loaded list or when the key is not in it.
[[nodiscard]] lc::ErrCode GetPPDOption(std::uint16_t key, std::uint16_t* out);
// Resizes the loaded list to n pairs (new ones free, 0 frees it): -1 when it grew, else the
// old count; 0 without a loaded list.
int SetPPDOptionCount(int n);
// Writes the loaded list back into the cache: in place when it is no longer than the stored
// one, else after the data area. kErrRefused without a loaded list.
[[nodiscard]] lc::ErrCode SavePPDOptionList();

// The plug-ins' catalogue command. `kind`'s low byte: 1 rebuild and answer whether the display
// is by file name, 2 the same without the rebuild, 3 call `callback` with the name of the
// entry `name` names (or of every entry, in display order, while it answers 0, with flag
// 0x400 or no name), 4 every display name in one block (*names, each name NUL-terminated, a
// second NUL at the end; the caller frees it). Flag 0x100: names are file names, else
// nicknames. With a name found, the entry's other name is copied to `out` (64 bytes).
// *answer gets 1 / 0 for kinds 1 and 2 and the callback's last answer for kind 3. kNoErr,
// the catalogue's state when none can be had, 5902 for a name not catalogued, 0x4001 /
// 0x4002 when the block cannot be had.
inline constexpr std::uint16_t kPPDCommandByFileName = 0x100;
inline constexpr std::uint16_t kPPDCommandWalkAll = 0x400;
using PPDNameCallback = int (*)(const char* name, void* data);
[[nodiscard]] lc::ErrCode PPDCatalogueCommand(std::uint16_t kind, const char* name, char* out,
                                              PPDNameCallback callback, void* data,
                                              std::int32_t* answer, HGLOBAL* names);
