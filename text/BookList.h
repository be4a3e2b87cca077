// The book list: the publications that form a book with the current one, in order, kept as a
// list of book entries (store record type 30) whose id is the publication state's bookListId
// (-1: no book). The Book command edits it in the Book list dialog (33), verifies it, numbers
// the pages of the whole book and copies the list into every publication of the book; the
// index, the table of contents and printing walk it.
//
//   std::int16_t count = 0;
//   if (lc::ErrCode err = VerifyBookList(store, listId, &count, 0); err != lc::kNoErr)
//       return err;                       // kErrBookCancelled: the user stopped, already told
//   std::vector<BookEntry> entries;
//   if (lc::ErrCode err = ReadBookList(store, listId, &entries); err != lc::kNoErr) ...
//
//   // or let the walk make each publication current in turn:
//   lc::ErrCode err = ForEachBookPub(store, listId, toolState, BookWalkSave::IfChanged,
//       [&](const BookPubVisit& visit) -> lc::ErrCode {
//           ... CurrentPub() is visit.entry's publication ...
//           return lc::kNoErr;            // another code stops the walk with it
//       });
//
// Every operation takes the store and list id (or an open list handle) it works on, so a
// list that is not the installed one (the Book command's working copy) is handled alike.
// Store errors pass up unchanged; nothing here throws.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/memory/FileSpec.h"
#include "platform/store/Store.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct DEFAULTSREC;

#pragma pack(push, 1)

// Book entry, store record type 30, 294 bytes:
//   offset  size  meaning
//   0       2     flags: kBookEntryNotFound, the publication was not found when the list was
//                 last verified
//   2       292   _FILESPEC of the publication (its file-type code at 2 + 8, its untitled flag
//                 kSpecNoOwnFile in its byte 6, its path at 2 + 16)
// Byte order: one 16-bit word and one file spec.
struct BookEntry {
    std::uint16_t flags;
    _FILESPEC spec;
};

#pragma pack(pop)

static_assert(sizeof(BookEntry) == 294);
static_assert(offsetof(BookEntry, spec) == 2);

// The entry's spec sits at an odd place in the packed record: copy it out (BookEntrySpec)
// rather than binding a reference or a pointer to it.
inline _FILESPEC BookEntrySpec(const BookEntry& entry)
{
    return entry.spec;
}

inline constexpr std::uint8_t kBookListType = 30;
inline constexpr std::uint16_t kBookEntryNotFound = 0x0001;

// Codes. kErrBookCancelled is the cancelled state of the book operations: whoever gets it
// has nothing more to show.
inline constexpr lc::ErrCode kErrBookCancelled = 6506;
inline constexpr lc::ErrCode kErrBookNotPublication = 6622;   // an entry of another file type
inline constexpr lc::ErrCode kErrBookAlreadyListed = 5257;    // the file is in the book already

// Alerts and texts of the book operations.
inline constexpr std::int16_t kAlertBookFileType = 8035;      // with kErrBookNotPublication
inline constexpr std::int16_t kAlertBookDuplicate = 8530;     // with kErrBookAlreadyListed
inline constexpr std::int16_t kAlertBookCopy = 8219;          // copying the list to the book
inline constexpr std::uint16_t kBookUndoString = 10248;
inline constexpr std::uint16_t kBookRedoString = 10249;
inline constexpr std::uint16_t kBookRenumberProgressString = 10761;
inline constexpr std::uint16_t kBookCopyProgressString = 10789;
inline constexpr std::int16_t kBookRenumberQuery = 35;        // "renumber the pages now?"
// The command record's flag (its flags word) that copies the book list into the book.
inline constexpr std::uint16_t kBookCommandCopyToBook = 0x0040;

// The book options word of a publication state (DEFAULTSREC bookIndexOptions): the low four
// bits the numbering choice (store/BookNumbering.h kBookKeepPageNumbers, kBookNextPage,
// kBookNextOddPage, kBookNextEvenPage), the high bits carried (kBookAddBlankPage ...).
// A stored 0 reads as kBookDefaultOptions (keep the numbers, blank pages on); so does a null
// settings pointer.
inline constexpr std::uint16_t kBookNumberingMask = 0x000F;
inline constexpr std::uint16_t kBookDefaultOptions = 0x0041;
std::uint16_t BookOptionsOf(const DEFAULTSREC* settings);
// The options with the numbering choice replaced: (options & 0xF0) | choice.
std::uint16_t WithBookNumbering(std::uint16_t options, std::uint16_t choice);

// The current publication's book list id (-1 none) and book options.
std::int16_t CurrentBookListId();
std::uint16_t CurrentBookOptions();

// The file types a book may hold, as VMMakeFileType codes: publications and templates of this
// program ("G65", "T65") and of the two earlier formats the open converts ("LC6", "GT6").
// Only "G65" and "T65" files are offered when a file is chosen or located.
bool IsBookFileType(std::uint32_t fileType);
bool IsOfferedBookFileType(std::uint32_t fileType);
std::uint32_t FileTypeOfSpec(const _FILESPEC& spec);

// Fills *spec from `path` for a book entry: the file spec of the file with the file-type code
// kept in the file itself (FSReadFileType). The store's or storage callbacks' code when the
// file holds no readable publication header (missing, damaged, no store); kErrSpecBadPath
// for a null or too long path. *spec is zeroed on failure.
[[nodiscard]] lc::ErrCode MakeBookFileSpec(const char* path, _FILESPEC* spec);

// The name a book entry is shown by: the part of its path after the last '/' (the whole path
// without one). Empty for an untitled entry (kSpecNoOwnFile): the caller shows the
// publication's window title then.
const char* BookEntryName(const BookEntry& entry);

// ---- Entries of an open list ------------------------------------------------------------
// `list` is a handle from OpenStoreList on a type-30 list (writable for the changes).
// Indexes count from 0. kErrRefused for a null pointer argument; store codes otherwise.

// The number of entries (0 for a closed handle).
std::int32_t BookEntryCount(HSTORELIST list);
// A copy of entry `index`; kErrStoreNoElement past the end (*entry zeroed on any failure).
[[nodiscard]] lc::ErrCode ReadBookEntry(HSTORELIST list, std::int32_t index, BookEntry* entry);
// Entry `index`'s flags and file spec replaced.
[[nodiscard]] lc::ErrCode WriteBookEntry(HSTORELIST list, std::int32_t index,
                                         const BookEntry& entry);
// A zeroed entry inserted at `index` (-2 or the count: appended) with `spec` copied into it;
// the list marked changed.
[[nodiscard]] lc::ErrCode InsertBookEntry(HSTORELIST list, std::int32_t index,
                                          const _FILESPEC* spec);
[[nodiscard]] lc::ErrCode DeleteBookEntry(HSTORELIST list, std::int32_t index);
// Moves entry `index` to `newIndex`. An index past the end is taken as the last entry; a
// target past the end appends. Moving to its own place changes nothing.
[[nodiscard]] lc::ErrCode MoveBookEntry(HSTORELIST list, std::int32_t index,
                                        std::int32_t newIndex);
// The first entry whose file spec names the same file as `spec` (VMSameFile); *index -1 when
// none (kNoErr).
[[nodiscard]] lc::ErrCode FindBookEntry(HSTORELIST list, const _FILESPEC* spec,
                                        std::int32_t* index);

// ---- Whole lists ------------------------------------------------------------------------

// Every entry of list `listId` of `store`, in order. A listId of -1 (or 0) gives an empty list and
// kNoErr. On failure *entries is empty.
[[nodiscard]] lc::ErrCode ReadBookList(HSTORE store, std::int16_t listId,
                                       std::vector<BookEntry>* entries);
// Clears or sets kBookEntryNotFound of entry `index` of list `listId`.
[[nodiscard]] lc::ErrCode SetBookEntryNotFound(HSTORE store, std::int16_t listId,
                                               std::int32_t index, bool notFound);

// The entry that carries the untitled flag (the publication itself before its first save)
// gets `spec`. Nothing to do (kNoErr) without a list or without such an entry.
[[nodiscard]] lc::ErrCode ReplaceOwnBookEntry(HSTORE store, std::int16_t listId,
                                              const _FILESPEC* spec);

// Checks every entry of the list and answers in *count the number of publications found.
// - An entry of a file type other than IsBookFileType: alert kAlertBookFileType with
//   kErrBookNotPublication, kErrBookCancelled.
// - A present file clears kBookEntryNotFound and counts.
// - A file that is there but cannot be read as a publication (damaged, not a store): the
//   shell is told which file (ShellServices::bookFileAlert with kBookFileDamaged), the entry
//   is flagged kBookEntryNotFound and the walk goes on.
// - A missing file, unless Skip all was chosen before, is looked for with the locate dialog
//   (ShellServices::runBookLocateDialog, told which file): kLocateCancel ends with
//   kErrBookCancelled; kLocateSkip flags it; kLocateSkipAll flags it and every later missing
//   one without asking; kLocateChosen takes the chosen file (again the dialog when that file
//   is listed at another place: alert kAlertBookDuplicate with kErrBookAlreadyListed);
//   kLocateRetry asks again. A dialog that could not be run (-1, 0 or any other answer)
//   counts as Cancel: it is reported (bookFileAlert with kBookFileNoDialog) and the answer is
//   kErrBookCancelled, never another round.
// - With `openFlag` each present publication is made current in turn and its links checked
//   (ShellServices::checkBookPubLinks): kBookLinksStop ends with kErrBookCancelled,
//   kBookLinksMissing flags the entry not found. The current publication is the same one
//   afterwards.
// The flags and chosen files are written back into the list. kErrRefused for a null count.
inline constexpr std::int16_t kLocateChosen = 1;
inline constexpr std::int16_t kLocateCancel = 1430;
inline constexpr std::int16_t kLocateRetry = 1431;
inline constexpr std::int16_t kLocateSkip = 1432;
inline constexpr std::int16_t kLocateSkipAll = 1433;
inline constexpr std::int16_t kBookLinksStop = 8;
inline constexpr std::int16_t kBookLinksMissing = 10;
// What bookFileAlert tells about a file of the book.
inline constexpr std::int16_t kBookFileMissing = 1;      // not there (skipped)
inline constexpr std::int16_t kBookFileDamaged = 2;      // there, but no readable publication
inline constexpr std::int16_t kBookFileNoDialog = 3;     // the locate dialog could not be run
[[nodiscard]] lc::ErrCode VerifyBookList(HSTORE store, std::int16_t listId, std::int16_t* count,
                                         std::int16_t openFlag);

// ---- Walking the publications of a book ---------------------------------------------------

struct BookPubVisit {
    std::int32_t index;          // of the entry in the list
    const BookEntry* entry;      // its copy as it was read
    bool isStartPub;             // the entry names the publication current when the walk began
    HSTORE store;                // CurrentPub().store during the visit
};
using BookPubVisitor = std::function<lc::ErrCode(const BookPubVisit& visit)>;

enum class BookWalkSave : std::int16_t {
    Discard = 0,     // a publication opened for the walk is closed without saving
    IfChanged = 1,   // it is saved when the visit changed it
};

// Makes each publication of the book current in turn (PushCurrentPub / PopCurrentPub; the
// tool state `toolState` is handed to an open) and calls `visit` on it. An entry flagged
// kBookEntryNotFound is not visited and loses its flag. A publication that cannot be reached
// (kErrPushFileUnreachable) or read (a damaged file) is reported (bookFileAlert naming it) and
// skipped; another push failure, or a visit's code other than kNoErr, ends the walk with that
// code. The publication current before the walk is current again afterwards, also after a
// failure. `visit` may be empty (the walk then only makes each current). `save` decides for
// the publications the walk opens from their files; the start publication, visited by its
// store (isStartPub), keeps what its visit changed in its store either way.
[[nodiscard]] lc::ErrCode ForEachBookPub(HSTORE store, std::int16_t listId,
                                         std::int16_t toolState, BookWalkSave save,
                                         const BookPubVisitor& visit);

// Numbers the pages of the whole book: each listed publication in turn continues after the
// previous one (NextBookStartPage with `options`, so kBookNextOddPage / kBookNextEvenPage
// starts and kBookAddBlankPage blank pages apply), its print record marked (bit 0x02 of its
// first byte) when it has one, and it is saved. Entries flagged not found only lose their flag;
// unreachable or damaged ones are reported and skipped. With `progress` the shell's progress
// indicator steps once for each entry.
[[nodiscard]] lc::ErrCode RenumberBookPages(std::uint16_t options, std::int16_t listId,
                                            HSTORE store, std::int16_t toolState,
                                            std::int16_t progress);

// Copies this publication's book list (and its option bits 0x7F, each keeping its own bit
// 0x80) into every other publication of the book, after verifying the list. An error other
// than kErrBookCancelled is shown with alert kAlertBookCopy and answered.
[[nodiscard]] lc::ErrCode CopyBookListToBook(HSTORE store, std::int16_t listId,
                                             std::int16_t toolState, std::int16_t progress);
// In the current publication: its book list replaced by a copy of `bookList` (an open list,
// possibly of another store) with every not-found flag cleared.
[[nodiscard]] lc::ErrCode CopyBookListToPub(HSTORELIST bookList);

// ---- The Book command ---------------------------------------------------------------------

// The record dialog 33 works on (memory only): the working list (open, writable), whether the
// user changed anything, and the options word.
struct BookDialogRecord {
    HSTORELIST list;
    std::int16_t changed;
    std::uint16_t options;
    // The publication's own file spec (the untitled entry's display name is the window title).
    const _FILESPEC* ownSpec;
};

// The command: flags word (kBookCommandCopyToBook ...), interactive 1 to run dialog 33 (else
// `options`' numbering choice and the `count` file specs `specs` become the book), and the
// tool state. Answers kNoErr, kErrBookCancelled (nothing changed), or the failure's code with
// the working list closed and deleted and the installed book list as it was.
[[nodiscard]] lc::ErrCode BookCommand(std::uint16_t commandFlags, std::int16_t interactive,
                                      std::uint16_t options, std::int16_t count,
                                      const _FILESPEC* specs, std::int16_t toolState);

// Dialog 33's commands on its record, for the dialog window (text/BookDialog.*): each answers
// kNoErr or the code of the refusal (kErrBookAlreadyListed after its alert, the store's
// code), and sets record->changed when it changes something. *selected is in and out: the
// entry selected before (-1 none), then the one selected afterwards (-1: the list is empty).
[[nodiscard]] lc::ErrCode BookDialogInsert(BookDialogRecord* record, const _FILESPEC* spec,
                                           std::int32_t* selected);
[[nodiscard]] lc::ErrCode BookDialogRemove(BookDialogRecord* record, std::int32_t* selected);
[[nodiscard]] lc::ErrCode BookDialogMove(BookDialogRecord* record, std::int32_t delta,
                                         std::int32_t* selected);
void BookDialogSetNumbering(BookDialogRecord* record, std::uint16_t choice);
