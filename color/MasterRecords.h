// Master pages: the names in the master records (type 47) of a publication, the master list
// that the master pages palette shows ("None", the document master, then every master by
// name), the 204-byte MasterInfo through which the master commands pass their arguments, the
// name check, and the record-level master operations (a new master, applying masters to
// pages, deleting a master).
//
// Every master stands in two consecutive records, a first (kind 0 or 2) and a second (kind 1
// or 3); the first two records of the list are the document master's. A master's name is the
// first 32 bytes of its second record: a NUL within them ends it, and a name that fills all 32
// bytes is read as those 32 bytes, never past them.
//
//   MasterInfo info{};
//   std::strcpy(info.leftName, "Chapter");
//   lc::ErrCode err = CheckMasterName(info.leftName, -1, false, nullptr);   // 0: unused
//   if (err == lc::kNoErr) err = CreateMasterFromInfo(info);
#pragma once

#include "store/PageRecords.h"

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "platform/win/Menu.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#pragma pack(push, 1)
struct MasterInfo {
    std::int16_t margins[4];   // left (inside), top, right (outside), bottom
    char leftName[32];
    char rightName[32];
    std::int16_t leftColumns;
    std::int16_t rightColumns;
    char rangeText[64];
    std::int32_t firstPage;
    std::int32_t lastPage;
    std::int16_t leftGutter;
    std::int16_t rightGutter;
    std::int32_t leftIndex;
    std::int32_t rightIndex;
    std::int32_t leftId;
    std::int32_t rightId;
    std::int32_t onePage;
    std::int32_t replaceExisting;
    std::int32_t reserved[2];
    std::int32_t applyLeft;
    std::int32_t applyRight;
    std::int32_t leftMixed;
    std::int32_t rightMixed;
    std::int32_t adjustLayout;
};
#pragma pack(pop)
static_assert(sizeof(MasterInfo) == 204);
static_assert(offsetof(MasterInfo, rangeText) == 76);
static_assert(offsetof(MasterInfo, firstPage) == 140);
static_assert(offsetof(MasterInfo, leftId) == 160);
static_assert(offsetof(MasterInfo, rightId) == 164);
static_assert(offsetof(MasterInfo, adjustLayout) == 200);

inline constexpr std::size_t kMasterNameField = 32;
inline constexpr std::int32_t kNoneMasterId = -5;

inline constexpr lc::ErrCode kErrMasterNotFound = 6051;
inline constexpr lc::ErrCode kErrMasterNameReserved = 6052;
inline constexpr lc::ErrCode kErrMasterNameInUse = 6053;
inline constexpr lc::ErrCode kErrMasterNameUnusable = 6054;
inline constexpr lc::ErrCode kErrMasterListUnopened = 6070;
inline constexpr lc::ErrCode kErrNoMasterGiven = 6071;

inline constexpr std::uint16_t kNoneMasterString = 11310;
inline constexpr std::uint16_t kDocumentMasterString = 11309;

// The name held in a master record's 32-byte name field.
[[nodiscard]] std::string MasterNameOf(const MasterPageRecord& record);
// Copies `name` into a 32-byte name field: at most 31 characters, then NUL, the rest zero.
void CopyMasterName(char* field, const char* name);

// One entry of the master list: its name, the ids of its two records and whether it is a
// one-page master.
struct MasterListEntry {
    std::string name;
    std::int32_t leftId;
    std::int32_t rightId;
    std::int32_t onePage;
};
// The master list of master list `listId` of `store` (0 and -1: the current publication's):
// "None" and the document master (the ids of the list's first two records; 1 and 2 while it
// cannot be read), then the masters in ascending order of their names (a new
// entry goes before the first one whose name does not compare greater). The store's code
// when the list cannot be opened; *out then holds the two fixed entries.
[[nodiscard]] lc::ErrCode BuildMasterList(HSTORE store, std::int16_t listId,
                                          std::vector<MasterListEntry>* out);
// The entry's ids by position (-1 for a position out of range).
void GetMasterEntryIds(const std::vector<MasterListEntry>& list, std::int32_t position,
                       std::int32_t* leftId, std::int32_t* rightId);

// Finds master `name` of the current publication: the ids of its records (-1 when none) and
// their record indexes (-1 for the "None" id).
[[nodiscard]] lc::ErrCode FindMasterByName(const char* name, std::int32_t* leftId,
                                           std::int32_t* rightId, std::int32_t* leftIndex,
                                           std::int32_t* rightIndex);
// Describes master info->leftName ("None" and the document master by the names their entries
// show; with an empty name, the master of record
// info->leftId): names, margins, columns, gutters, ids and list positions; 6051 without such
// a master, 6070 when the list cannot be opened.
[[nodiscard]] lc::ErrCode GetMasterInfo(MasterInfo* info);
// Describes the master of the current page or spread: on a master page the master being
// edited, with the columns and gutters of the live page record; otherwise the master the
// current page names ("None" read as the document master). The page range is the current
// page's (CurrentMasterRange) and rangeText "first-last". 6070 without the master list, 6051
// when no master has that id.
[[nodiscard]] lc::ErrCode GetCurrentMasterInfo(MasterInfo* info);
// The current page's number range: the spread's two pages in a double-sided publication with
// facing pages (an odd page and the one before it, an even page and the one after it, where
// they exist), else the page alone; the first page number while a master page is shown.
void CurrentMasterRange(std::int32_t* first, std::int32_t* last);
// The master pop-up menu of the page icon bar: one item per master-list entry in list order
// (item id the entry's right id, cast), "None" grayed, the current master's entry ("None" for
// id -5) checked with its position in *checkedPos (-1: none). Null when no menu could be made.
[[nodiscard]] HMENU BuildMasterPopupMenu(std::int32_t* checkedPos);

// The name of master record `id` (-5: "None"), or of the record at `index` when it is not
// -1, into name[0..32).
[[nodiscard]] lc::ErrCode GetMasterName(char* name, std::int32_t id, std::int32_t index);

// Cleans `name` (32 bytes: leading blanks skipped, at most 31 characters kept, trailing
// blanks cut, written back) and checks it: 6054 when it is empty, begins with "[" or ends
// with "]"; 6052 for the "None" entry's or the document master's name; 6053 for the name of
// another master (those of master record `exceptId` and its partner are left out). With
// `ask`, questions 64, 63 and 65 are shown and *replace is set when 63 is answered Yes.
[[nodiscard]] lc::ErrCode CheckMasterName(char* name, std::int32_t exceptId, bool ask,
                                          std::int32_t* replace);

// A master name made from `base` that no master has (the palettes' copy marker and a number
// appended), into out[0..32); false when none was found.
[[nodiscard]] bool MakeUniqueMasterName(const char* base, char* out);

// A new master named info.leftName, one page (onePage) or two, as a copy of the document
// master's page part with empty object lists, and the margins (distances from the page edges,
// as the dialogs leave them), columns and gutters of `info` unless they are all 0; its
// records' ids go to info->leftId/rightId and their indexes to leftIndex/rightIndex.
[[nodiscard]] lc::ErrCode CreateMasterFromInfo(MasterInfo* info);
// Master info.rightName (its former name) takes the name info.leftName and the margins
// (distances), columns and gutters of `info`.
[[nodiscard]] lc::ErrCode ChangeMasterOptions(const MasterInfo& info);
// Pages first..last (page numbers) take the masters info.leftId (left pages) and
// info.rightId (right pages); with one id -1 that side keeps its master.
[[nodiscard]] lc::ErrCode ApplyMastersToPages(std::int32_t first, std::int32_t last,
                                              const MasterInfo& info);
// Deletes master info.leftName with its object lists; the pages that used it take "None".
[[nodiscard]] lc::ErrCode DeleteMasterByInfo(const MasterInfo& info);
// The objects of master `from` (its records at from.leftIndex and from.rightIndex) copied onto
// master `to`'s pages, a story threading its blocks copied once for the copy (EditServices'
// copyItemsBetweenPages): the first failure, nothing of the copy left.
[[nodiscard]] lc::ErrCode CopyMasterObjects(const MasterInfo& from, const MasterInfo& to);
