// The search for missing linked files: a link whose file is not at its recorded path is
// looked for by its file name in the search folders, the publication's own folder first and
// then the folders of the search-path setting; the first folder that holds a plain file of
// that name gives the link its new path.
//
//   SearchFolders folders = BuildSearchFolders(&ctx);
//   lc::IgnoreCode(FindMissingLinkFiles(&ctx, &folders, nullptr), "...");
#pragma once

#include "platform/base/ErrCode.h"
#include "store/PubContext.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The longest search-path text kept, and the longest folder path in it.
inline constexpr std::size_t kSearchPathMaxBytes = 1300;
inline constexpr std::size_t kSearchFolderMaxLength = 259;

// Folders, each ending with "/", in search order.
struct SearchFolders {
    std::vector<std::string> folders;
};

// The folders of a search-path text: entries end at ";", ",", a blank or the end, empty ones
// are passed over; the folders are kept in order up to the first entry longer than
// kSearchFolderMaxLength or naming no existing folder, and while the kept text (each folder
// with its "/" and ";") stays within kSearchPathMaxBytes.
[[nodiscard]] std::vector<std::string> ParseSearchPath(std::string_view text);

// The publication's folder (none for an untitled one), then each folder of the search-path
// setting not already in the list.
[[nodiscard]] SearchFolders BuildSearchFolders(const PUBCONTEXT* ctx);

// Looks for the file of link `linkId` when it is missing: at its path (found: nothing more),
// then in each folder in order. A file found elsewhere becomes the link's path (the record
// written); *moved tells so. OLE objects are never searched. False when it is not found.
[[nodiscard]] bool FindLinkFile(const PUBCONTEXT* ctx, std::int32_t linkId,
                                const SearchFolders& folders, bool* moved);

// FindLinkFile for every linked link that names a file; *found (may be null) counts the
// links given a new path.
[[nodiscard]] lc::ErrCode FindMissingLinkFiles(const PUBCONTEXT* ctx, const SearchFolders& folders,
                                               std::int32_t* found);
