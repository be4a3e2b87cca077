// Page numbering across the publications of a book: the first page number each publication of
// the book gets, a blank page added so that the next one starts on the side asked for, and the
// renumbering of a publication's pages with its page sides laid out again when the parity of
// its first page changes.
//
// These work on the current publication; a walk over a book makes each of its publications
// current in turn (PushCurrentPub / PopCurrentPub) and hands the start page on:
//
//   std::int16_t start = 0;   // the first publication keeps its own first page number
//   for (each publication of the book) {
//       ... push it ...
//       if (lc::ErrCode err = NextBookStartPage(options, &start, 0, 1); err != lc::kNoErr) ...
//       ... pop it, saving changes ...
//   }
//
// Each operation asks for every table of services it and the page switching it runs use
// before it changes anything; store errors pass up unchanged.
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>

// The book's numbering options (the flags of NextBookStartPage).
inline constexpr std::uint16_t kBookKeepPageNumbers = 0x0001;   // leave every publication alone
inline constexpr std::uint16_t kBookNextPage = 0x0002;          // go on with the next page
inline constexpr std::uint16_t kBookNextOddPage = 0x0004;       // start on the next odd page
inline constexpr std::uint16_t kBookNextEvenPage = 0x0008;      // start on the next even page
inline constexpr std::uint16_t kBookAddBlankPage = 0x0040;      // add a blank page where needed
// In the publication's own book options word (DEFAULTSREC bookIndexOptions): the publication
// starts at its own first page number, whatever the book hands it.
inline constexpr std::uint16_t kBookOwnFirstPage = 0x0080;

// Numbers the current publication as a part of a book whose next page number is *start, and
// sets *start to the number after its last page:
// 1. with kBookKeepPageNumbers nothing changes (kNoErr, *start as it was);
// 2. n = *start, or the publication's own first page number when *start is 0 or its own book
//    options ask for it (kBookOwnFirstPage);
// 3. with kBookNextOddPage an even n becomes n + 1; then with kBookNextEvenPage an odd n
//    becomes n + 1;
// 4. when n + the number of pages is above 9999, n restarts at 1 (2 with kBookNextEvenPage);
// 5. with kBookAddBlankPage and kBookNextOddPage or kBookNextEvenPage, a publication with an odd
//    number of pages below 999 gets a blank last page (AddBlankLastPage, refreshIcons);
// 6. a publication whose first page number is not n is renumbered (RenumberPubPages, relayout);
// 7. the store is marked changed and *start = number of pages + n.
// kErrRefused, nothing changed, for a null start or a negative *start; kErrServiceMissing
// while a table it needs is not registered; the code of a failed step, *start as it was.
[[nodiscard]] lc::ErrCode NextBookStartPage(std::uint16_t flags, std::int16_t* start,
                                            std::int16_t refreshIcons, std::int16_t relayout);

// Adds one page after the last one. The page is left (SavePageRecord), the page inserted with
// the publication's first pair of masters (the first and second master records); a facing
// publication whose last page stands alone on the left of its spread (an odd number of pages
// and an odd number for the new page) has that page laid out as a single page before the
// insert and the completed spread laid out as facing pages after it (the view's
// relayoutPageRange; after a failed insert the lone page is laid out back as it was). With
// refreshIcons the page icon bar is placed again. The current page is entered again at the
// end, also after a failure (the first error is answered).
[[nodiscard]] lc::ErrCode AddBlankLastPage(std::int16_t refreshIcons);

// Makes n the number of the publication's first page. The page is left (SavePageRecord); when
// the parity of the first page changes in a double-sided publication, the masters and pages
// are laid out as single pages and then back to the publication's sides with the parity
// change (the view's relayoutPageRange, each with the `relayout` flag); the current ordinary
// page keeps naming its record; the document setup is applied with the new number
// (ApplyDocSetup), the page-number markers of the stories refreshed, master text wrap applied
// again over all pages when the parity changed, and the view origin words (DEFAULTSREC 2346,
// 2348) set to the right page's left and top. The current page is entered again last (its
// code is the answer). kErrRefused, nothing changed, for n outside 1..9999 or a publication
// whose last page would pass 9999.
[[nodiscard]] lc::ErrCode RenumberPubPages(std::int16_t n, std::int16_t relayout);
