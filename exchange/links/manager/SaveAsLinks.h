// Linked files that go with a publication saved under a new name: which files the copy mode
// takes, whether they fit on the target's disk with the publication (the user asked where
// not), and the copies into the target's folder after the save.
//
//   SaveAsFileList list;
//   bool fits = false;
//   if (!ProcessLinksForSaveAs(&ctx, &target, kSaveAsCopyAll, &list, &fits))
//       return;            // the user stopped the save
//   ... save ...
//   CopyLinkedFiles(&list);
#pragma once

#include "exchange/links/LinkRecords.h"
#include "platform/base/ErrCode.h"
#include "platform/memory/FileSpec.h"
#include "store/PubContext.h"

#include <cstdint>
#include <string>
#include <vector>

// Copy modes: every linked file but embedded objects' (1); only the files whose copy the
// publication does not keep, linked objects' left out (2).
inline constexpr std::int16_t kSaveAsCopyAll = 1;
inline constexpr std::int16_t kSaveAsCopyUnstored = 2;
// Some linked file is missing (24); automatically updated links are out of date (27); the
// files and the publication do not fit, %lu bytes short (23); a file of that name is in the
// target folder already (25).
inline constexpr int kQuerySaveAsNoRoom = 23;
inline constexpr int kQuerySaveAsMissing = 24;
inline constexpr int kQuerySaveAsReplace = 25;
inline constexpr int kQuerySaveAsStale = 27;
inline constexpr std::int16_t kAlertLinkFileCopy = 8908;

struct SaveAsFileList {
    std::string targetFolder;          // ends with "/"
    std::uint32_t clusterSize = 1;
    std::int16_t mode = 0;
    std::uint32_t bytesNeeded = 0;     // saturating
    std::vector<std::string> files;    // distinct paths
    bool staleAutoUpdate = false;      // a link left behind updates automatically and is out of date
};

// Whether copy mode `mode` takes the file of `link`.
[[nodiscard]] bool SaveAsCopyTakes(const LINKREC& link, std::int16_t mode);

// Every link with a source: one taken by the list's mode adds its file once (and its size in
// whole clusters); *allFound is false when a taken file is missing. A link not taken that
// updates automatically and whose file is missing or changed sets staleAutoUpdate.
[[nodiscard]] lc::ErrCode SumLinkedFiles(const PUBCONTEXT* ctx, SaveAsFileList* list,
                                         bool* allFound);

// The files the placed graphics depend on (DependentFiles.h) that are there, each once.
[[nodiscard]] lc::ErrCode CollectDependentFiles(const PUBCONTEXT* ctx, SaveAsFileList* list);
// Copy mode 2's support files of composition: the track table (beside the publication, else
// beside the program) and the composite-font definitions, those that are there.
void AddSaveAsSupportFiles(SaveAsFileList* list);

// The files of copy mode `mode` for a save to `target`, the questions about missing or stale
// files and about the room on its disk. True to go on with the save, false when the user
// stopped it. *fits: the list holds the files to copy (else it is emptied).
[[nodiscard]] bool ProcessLinksForSaveAs(const PUBCONTEXT* ctx, const _FILESPEC* target,
                                         std::int16_t mode, SaveAsFileList* list, bool* fits);

// After the save: each file into the target folder, with a progress that may be cancelled;
// the list is emptied. *copied (may be null) counts the files copied.
void CopyLinkedFiles(SaveAsFileList* list, std::int32_t* copied = nullptr);

// One file: a file of that name in the target asks query 25 (declined: skipped, kNoErr and
// *skipped); the same file is not copied onto itself (skipped too); the copy is published
// whole. A failure shows alert 8908 and answers its code.
[[nodiscard]] lc::ErrCode CopyOneLinkedFile(const std::string& from, const std::string& to,
                                            bool* skipped = nullptr);

// Replaces the free-space question of the target's disk (VMGetDiskFreeSpace): false when it
// cannot be told; null restores it. For tests.
using SaveAsFreeSpaceQuery = bool (*)(const char* folder, std::uint64_t* freeBytes,
                                      std::uint32_t* clusterSize);
void SetSaveAsFreeSpaceQuery(SaveAsFreeSpaceQuery query);

// The links service entries of a save as of the current publication: the files of `mode`
// made ready for `target` (1 to go on with the save, 0 when the user stopped it; mode 0
// takes none), then after the save copied (saved) or dropped.
[[nodiscard]] std::int16_t PrepareSaveAsLinks(const _FILESPEC* target, std::int16_t mode);
void FinishSaveAsLinks(std::int16_t saved);
