// The files a placed graphic depends on besides its own (a placed illustration's linked
// image, its plate files), as its graphic renderer lists them, each looked for in the
// publication's folder. The Links dialog marks a graphic one of whose files is missing, and
// Save as copies them along with the linked files.
//
//   DependentFileCheck check;
//   if (CheckDependentFiles(&ctx, info, &check) && check.hasFiles) ...  // all of them are there
#pragma once

#include "exchange/links/LinkRecords.h"
#include "platform/base/ErrCode.h"
#include "store/PubContext.h"
#include "store/Segment.h"

#include <cstdint>
#include <string>
#include <vector>

struct DependentFileCheck {
    bool hasFiles = false;           // the graphic lists at least one
    std::vector<std::string> found;  // the paths of those that are there
    std::vector<std::string> missing;  // the names of those that are not
};

// One file a graphic's renderer lists: its name as the graphic holds it, and its path when it
// was found (in the publication's folder, or a full path as it is), else empty.
struct DependentFileName {
    std::string name;
    std::string path;
};
// What reads a graphic's renderer for its dependent files (the placed file itself left out);
// the program installs it over the PostScript renderer. None installed: no graphic has any.
using DependentFileLister = void (*)(const SEGMENT& holder, std::vector<DependentFileName>* out);
void SetDependentFileLister(DependentFileLister lister);

// The dependent files of the graphic `holder` shows, as the lister gives them.
void ListDependentFiles(const SEGMENT& holder, DependentFileCheck* out);

// The dependent files of the graphic that holds link `info` (the current publication's). True
// when every one is there, or when it has none (or no object holds the link); false when one
// is missing.
[[nodiscard]] bool CheckDependentFiles(const PUBCONTEXT* ctx, const LINKINFO& info,
                                       DependentFileCheck* out);

// Whether the Links dialog checks the dependent files of a link: a placed illustration, a
// PostScript or PDF file, or an object link.
[[nodiscard]] bool LinkMayHaveDependentFiles(const LINKINFO& info, std::uint8_t holderKind);
