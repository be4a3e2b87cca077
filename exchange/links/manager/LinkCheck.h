// The link check of a publication: every link's file compared with the time the publication
// read it, and the text links and placed pictures that read their file updated from it.
//
//   LinkCheckResult result = CheckPubLinks(&ctx, kLinkCheckAtOpen);
//   if (result.changed) lc::IgnoreCode(RecomposeStories(1), "...");
#pragma once

#include "platform/base/ErrCode.h"
#include "store/PubContext.h"

#include <cstdint>

struct LINKINFO;

// Mode bits of a check request.
inline constexpr std::uint16_t kLinkCheckFind = 0x0001;
inline constexpr std::uint16_t kLinkCheckUpdate = 0x0008;
// The request made when a publication opens.
inline constexpr std::uint16_t kLinkCheckAtOpen = 16811;
// An update of a text link that failed (shown once, after the walk).
inline constexpr std::int16_t kAlertTextLinkUpdate = 8905;

struct LinkCheckResult {
    bool changed = false;         // a story was updated
    lc::ErrCode first = lc::kNoErr;  // the first failure that is shown
    std::int32_t updated = 0;
    std::int32_t skipped = 0;     // modified, but left for the user to decide
    std::int32_t found = 0;       // missing files found in a search folder
};

// Whether the check updates the link without a question: modified, read from its file, with
// no alert asked and no edits of the publication's copy to lose.
[[nodiscard]] bool LinkUpdatesWithoutQuestion(const LINKINFO& info);

// Walks the links of the publication in list order. With kLinkCheckFind, a missing file is
// first looked for in the search folders (LinkSearch.h). With kLinkCheckUpdate, each modified text
// link that updates without a question is read again; a link that asks (the alert flag, or a
// copy edited in the publication) is left as it is and counted as skipped. After a failed
// update the walk stops when something was already changed, else it goes on.
[[nodiscard]] LinkCheckResult CheckPubLinks(PUBCONTEXT* ctx, std::uint16_t mode);

// The check after an open (the link services' slot): the walk with `mode`, the changed
// stories composed again and a failure shown. 0 when the user stopped the open, else 1.
std::int16_t CheckPubLinksAfterOpen(std::int16_t commitFirst, std::int16_t mode,
                                    std::int16_t walkAll);

// Puts the check after an open into the registered link services (after exchange/ registered
// them).
[[nodiscard]] lc::ErrCode RegisterLinkCheckServices();
