// The link check before printing: once per print, dialog 60 warns when a link used on a
// printed page is modified or its file is missing; the user prints anyway or stops.
//
//   if (CheckLinksBeforePrint(record.pageRanges, allPages) == kPrintCheckStop) return ...;
#pragma once

#include "platform/base/ErrCode.h"
#include "store/PubContext.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Dialog 60 and its answers: print, stop, skip this publication (a book's print only).
inline constexpr int kPrintLinkWarningDialog = 60;
inline constexpr std::int16_t kPrintCheckGoOn = 9;
inline constexpr std::int16_t kPrintCheckStop = 8;
inline constexpr std::int16_t kPrintCheckSkip = 10;

// The pages a print covers: every range of the page text (however many), or all pages.
struct PrintedPages {
    bool all = false;
    bool doubleSided = false;
    std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
};

// The ranges of `text` (at most `size` bytes, NUL-ended or not) over the publication's pages
// first .. first + count - 1; `all` covers every page. A text that does not parse gives the
// ranges before the fault.
[[nodiscard]] PrintedPages PrintedPagesOf(const char* text, std::size_t size, bool all,
                                          std::int16_t first, std::int16_t count,
                                          bool doubleSided);

// Whether page `page` is printed; a master page (0x7FF0 + its index, `onMaster`) counts when
// the publication is single-sided, a range spans more than one page, or a one-page range has
// the master's parity.
[[nodiscard]] bool IsPagePrinted(const PrintedPages& pages, std::int32_t page, bool onMaster);

// The first link (list order) whose use is on a printed page and that is modified or whose
// file is missing; -1 in *linkId when none.
[[nodiscard]] lc::ErrCode FindLinkToWarnBeforePrint(const PUBCONTEXT* ctx,
                                                    const PrintedPages& pages,
                                                    std::int32_t* linkId);

// The link services' slot: the check of the current publication for a print of the page
// text `ranges` (64 bytes) or all pages; kPrintCheckGoOn, or the answer of dialog 60. A failed
// check shows alert 8901 and stops.
std::int16_t CheckLinksBeforePrint(const char* ranges, std::int16_t allPages);

// Installs dialog 60's procedure.
void InstallPrintLinkWarning();
