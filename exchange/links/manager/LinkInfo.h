// Link information: a link pointed at another file (or its own again) and read from it.
//
//   bool changed = false;
//   lc::ErrCode err = RelinkLink(&ctx, linkId, &ChooseRelinkFile, &changed);
//
// The chooser starts at the link's file (its folder and "*.ext" when the file is missing); a
// plug-in answering event 20 keeps the old file; event 21 follows a relink.
#pragma once

#include "exchange/links/LinkRecords.h"
#include "platform/base/ErrCode.h"
#include "store/PubContext.h"

#include <cstdint>
#include <functional>
#include <string>

inline constexpr std::int32_t kEventBeforeRelink = 20;
inline constexpr std::int32_t kEventAfterRelink = 21;
inline constexpr std::int16_t kAlertLinkInfo = 8902;

// What event 20 and 21 carry: the link's file and the chosen one.
struct RelinkPaths {
    char oldPath[sizeof(_FILESPEC::path)];
    char newPath[sizeof(_FILESPEC::path)];
};

// The file the user chose for a link, and whether Shift was down at OK (which forces the
// update).
struct RelinkChoice {
    std::string path;
    bool force = false;
};
// False when the user cancelled.
using RelinkChooser = std::function<bool(const LINKINFO& link, RelinkChoice* choice)>;

// The file dialog: the link's file, or "*.ext" in its folder when it is missing.
[[nodiscard]] bool ChooseRelinkFile(const LINKINFO& link, RelinkChoice* choice);

// Relinks link `linkId` to the file `choose` answers: another file replaces the link's; the
// link is read from its file when the file changed, when forced, or when the file is newer
// than the publication's copy or the copy was edited. *changed when the publication changed.
// A cancelled choice changes nothing (0); a veto of event 20 gives 5345; OLE objects and links
// without a source 6802. A failed update leaves the link as it was.
[[nodiscard]] lc::ErrCode RelinkLink(PUBCONTEXT* ctx, std::int32_t linkId,
                                     const RelinkChooser& choose, bool* changed);

// Element > Link info (1560) and Link options (1561) on the one selected placed object with a
// link: its link pointed at a file the user chooses (alert 8902 on failure), or its options
// edited in dialog 52 (alert 8906); the stories compose again after a change. Nothing for a
// selection without such an object.
void LinkInfoCommand();
void LinkOptionsCommand();
