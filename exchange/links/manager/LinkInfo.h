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
#include "platform/base/PlatformTypes.h"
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

// The update-link file dialog (template 1705) with the link's information: the link's
// file, or "*.ext" in its folder when it is missing; a file that would throw away the
// publication's edits of the copy is taken only when the user agrees (CheckRelinkTarget).
[[nodiscard]] bool ChooseRelinkFile(const LINKINFO& link, RelinkChoice* choice);

// The information items of the update-link dialog `dialog` for `link` (its status computed
// again): 1385 the file's name, 1386 its path (1392 shown) or, for a link that is not linked,
// its name (1393 shown), 1387 the kind, 1388 the size in KB, 1389 the creation date, 1390
// the file's date, 1391 the date the copy was edited; 50036 what is not known, 50037 a copy
// never edited.
void ShowLinkInfo(HWND dialog, const LINKREC& link);
inline constexpr int kLinkInfoName = 1385;
inline constexpr int kLinkInfoPath = 1386;
inline constexpr int kLinkInfoKind = 1387;
inline constexpr int kLinkInfoSize = 1388;
inline constexpr int kLinkInfoCreated = 1389;
inline constexpr int kLinkInfoFileDate = 1390;
inline constexpr int kLinkInfoEdited = 1391;
inline constexpr int kLinkInfoPathLabel = 1392;
inline constexpr int kLinkInfoShortNameLabel = 1393;
// A date as the information items show it ("" for the unknown time 0xFFFFFFFF).
[[nodiscard]] std::string LinkDateText(std::uint32_t time);

// Whether `chosen` may take the place of the link's file: always, except for a linked link
// whose copy was edited in the publication, where dialog 49 (the same file name, in any case)
// or 63 (another name) asks whether the edits may be lost.
[[nodiscard]] bool CheckRelinkTarget(const LINKREC& link, const std::string& chosen);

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
// In a tool state acting on a selection (3, 5, 7, ... 19, 27) the selected object's options;
// in any other the defaults new links take (dialog 46, EditDefaultLinkOptions).
void LinkOptionsCommand(std::int16_t toolState);
