// The link check of a publication: every link's file compared with the time the publication
// read it, and the text links and placed pictures that read their file updated from it.
//
//   LinkCheckResult result = CheckPubLinks(&ctx, kLinkCheckAtOpen);
//   if (result.changed) lc::IgnoreCode(RecomposeStories(1), "...");
#pragma once

#include "platform/base/ErrCode.h"
#include "store/PubContext.h"

#include <cstdint>
#include <string>

struct LINKINFO;
struct LINKREC;

// Mode bits of a check request.
inline constexpr std::uint16_t kLinkCheckFind = 0x0001;
inline constexpr std::uint16_t kLinkCheckUpdate = 0x0008;
inline constexpr std::uint16_t kLinkCheckProgress = 0x0020;
// A walk that could not be made (the store's failure).
inline constexpr std::int16_t kAlertLinkCheck = 8901;
// The request made when a publication opens.
inline constexpr std::uint16_t kLinkCheckAtOpen = 16811;
// An update that failed, shown by the walk for that link: a graphic's (with its file's path)
// or a text's.
inline constexpr std::int16_t kAlertObjectLinkUpdate = 8904;
inline constexpr std::int16_t kAlertTextLinkUpdate = 8905;
// The walk's progress: the check's line, and a link's update with its path.
inline constexpr std::uint16_t kLinkCheckProgressText = 10766;
inline constexpr std::uint16_t kLinkUpdateProgressText = 10767;

struct LinkCheckResult {
    bool changed = false;         // a story was updated
    lc::ErrCode first = lc::kNoErr;  // the first failure, or kErrUserCancelled
    bool firstShown = false;      // the walk showed it for its link
    std::int32_t updated = 0;
    std::int32_t skipped = 0;     // modified, but left for the user to decide
    std::int32_t found = 0;       // missing files found in a search folder
};

// The questions before a modified link is read again: dialog 47 (skip it, stop updating,
// update it, update it and every further one) and dialog 49 (lose the publication's edits of
// its copy?). Dialog 47's buttons 2 and 4 are there only when several links may ask.
inline constexpr int kUpdateLinkDialog = 47;
inline constexpr int kDiscardEditsDialog = 49;
// The same question when another file, of another name, is to replace the copy.
inline constexpr int kDiscardEditsOtherNameDialog = 63;
inline constexpr int kUpdateLinkItemName = 6;
inline constexpr int kDiscardEditsItemName = 3;
enum class UpdateLinkAnswer : std::uint8_t { Skip = 1, Stop = 2, Update = 3, UpdateAll = 4 };
[[nodiscard]] UpdateLinkAnswer AskUpdateLink(const std::string& path, bool several);
[[nodiscard]] bool AskDiscardEdits(const std::string& path, int dialog = kDiscardEditsDialog);
// Dialog 61: the linked file is in use by another program (3 its name); 1 try again, 2 give
// up. True to try again.
inline constexpr int kFileInUseDialog = 61;
[[nodiscard]] bool AskFileInUse(const std::string& name);
void InstallLinkUpdateQuestions();

// What the questions of one walk have settled so far.
struct LinkUpdateQuestions {
    bool yesToAll = false;
    bool stop = false;
    bool several = false;
};
// Whether the modified link `info` is to be read again: never once the walk was stopped; a
// link with the alert flag asks dialog 47 unless every further link was agreed to; an update
// that would lose the publication's edits of the copy asks dialog 49, which has the last word.
[[nodiscard]] bool ConfirmLinkUpdate(const LINKINFO& info, LinkUpdateQuestions* questions);

// Whether the check updates the link without a question: modified, read from its file, with
// no alert asked and no edits of the publication's copy to lose.
[[nodiscard]] bool LinkUpdatesWithoutQuestion(const LINKINFO& info);

// How a walk runs besides its mode: the update question answered for every link beforehand
// (Update all); embedded and linked objects updated too; a progress level of one step a link
// (app/framework/Progress.h) whose cancel ends the walk with kErrUserCancelled.
struct LinkWalkOptions {
    bool yesToAll = false;
    bool objects = false;
    bool progress = false;
};

// Walks the links of the publication in list order. With kLinkCheckFind, a missing file is
// first looked for in the search folders (LinkSearch.h). With kLinkCheckUpdate, each modified text
// link is read again when it needs no question or the questions agree (ConfirmLinkUpdate); one
// the user leaves is counted as skipped. A failed update is shown for its link (8904 with the
// file's path, 8905 for a text); after it the walk stops when something was already changed,
// else it goes on.
[[nodiscard]] LinkCheckResult CheckPubLinks(PUBCONTEXT* ctx, std::uint16_t mode,
                                            const LinkWalkOptions& options = {});

// The check after an open (the link services' slot): the walk with `mode`, the changed
// stories composed again and a failure shown. 0 when the user stopped the open, else 1.
std::int16_t CheckPubLinksAfterOpen(std::int16_t commitFirst, std::int16_t mode,
                                    std::int16_t walkAll);

// Whether the filter manager still offers the filter that read `link` (its filter record's
// name, asked under kLinkFilterQuery), its saved import settings readable; true while no
// filter manager is open. The link status's filter test (SetLinkFilterQuery).
inline constexpr std::uint16_t kLinkFilterQuery = 32516;
[[nodiscard]] bool LinkFilterOffered(const PUBCONTEXT* ctx, const LINKREC& link);

// Puts the check after an open into the registered link services, and the filter test into
// the link status (after exchange/ registered
// them).
[[nodiscard]] lc::ErrCode RegisterLinkCheckServices();
