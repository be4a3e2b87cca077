// The index review: the command that lists every index entry of the publication, or of all
// publications of its book, section by section in the index review dialog (37), the dialog's
// record and the operations of its buttons, and the writing of the changes into the
// publications. The dialog window (text/IndexDialogs.*) is reached through
// ShellServices::runIndexReviewDialog; the entry dialog (35) it opens for adding and editing
// works on an INDEXENTRYREC (text/IndexEntry.h) that the Begin... operations fill and the
// Finish... operations take back.
//
//   SHOWINDEXREC* rec = ...;                  // as the dialog is handed it
//   std::vector<ReviewLine> lines;
//   lc::ErrCode err = GetReviewLines(rec, &lines);   // the current section's live items
//   err = ReviewRemove(rec, ReviewRemoval::Selected); // flagged, written at OK or item 15
//
// Every change is made on the collected work list (text/IndexRefs.h) and flagged there
// (kItemAdded, kItemRemoved, kItemChanged, kItemCapitalised); nothing reaches a publication
// before item 15 ("apply now", one publication only) or OK. Capitalising changes the topic
// list at once; Cancel takes it back. Topics that capitalising made equal are merged in the
// work list at once and in the publication only when the changes are applied, so Cancel
// leaves every index marker and cross-reference as it was.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "text/IndexRefs.h"

#include <cstdint>
#include <string>
#include <vector>

struct INDEXENTRYREC;

inline constexpr std::uint16_t kCmdShowIndex = 1802;
inline constexpr std::int16_t kIndexReviewDialog = 37;
inline constexpr std::int16_t kCapitaliseDialog = 70;

// The command record's flag (its flags word) that keeps the review to the publication.
inline constexpr std::uint16_t kShowIndexSinglePub = 0x0040;

// The failures of the review; item 15 refused over a book (field alert and reason).
inline constexpr std::int16_t kAlertIndexReview = 8215;
inline constexpr std::int16_t kAlertReviewApplyNow = 8549;
inline constexpr std::int16_t kReasonReviewOverBook = 5269;

// Program strings of the lines and the progress.
inline constexpr std::uint16_t kReviewOpenEndString = 10570;      // a range's end not known yet
inline constexpr std::uint16_t kReviewTargetJoinString = 10575;   // target level 1 and level 2
inline constexpr std::uint16_t kReviewLostTopicString = 10587;
inline constexpr std::uint16_t kReviewApplyProgressString = 10781;
inline constexpr std::size_t kReviewLineSize = 320;

// Answers of the capitalise dialog (70): the selected topic's levels, every topic's level 1,
// every topic's levels; kCapitaliseNothing (text/IndexTopics.h) for Cancel.
inline constexpr std::uint16_t kCapitaliseAllFlag = 0x0010;
inline constexpr std::uint16_t kCapitaliseAllLevelsFlag = 0x0020;
inline constexpr std::uint16_t kCapitaliseSelected = 0x000E;
inline constexpr std::uint16_t kCapitaliseAllLevel1 = 0x0012;
inline constexpr std::uint16_t kCapitaliseAllLevels = 0x002E;

// A topic merged away into an equal one: its references go to `into` when the changes are
// applied; `capitalised` when its entries had been capitalised in this review (Cancel then
// lowers it again).
struct TopicMerge {
    std::int32_t from;
    std::int32_t into;
    bool capitalised;
};

// SHOWINDEXREC, the record of the index review dialog (memory only).
struct SHOWINDEXREC {
    HSTORE store;
    std::int16_t book;
    std::int16_t bookListId;           // -1 when the review runs over a book
    HSTORELIST styleList;              // the publication's style name list; 0 none
    HSTORELIST workList;
    HSTORELIST topicList;              // a book's merged topics, else the publication's own
    HSTORELIST pubList;
    std::int16_t currentPub;           // the publication number of the current publication
    std::int16_t section;
    std::int32_t changed;
    std::int32_t selectedItem;         // work-list index; -1 none
    std::int32_t selectedLine;         // line of the list item; -1 none
    std::uint16_t capitaliseFlags;
    INDEXCOLLECT collect;
    std::vector<TopicMerge> merges;    // applied with the changes, then cleared
};

// The command: the book of the current publication (unless `commandFlags` has
// kShowIndexSinglePub, or the publication has no book list) or the publication collected with
// every reference, dialog 37 run, and after OK with changes the changes applied (plug-in event
// 32). After Cancel over one publication the capitalisations and the topics added are taken
// back, and an empty topic list is deleted. Failures other than a cancel show alert
// kAlertIndexReview and are answered.
lc::ErrCode ShowIndexCommand(std::uint16_t commandFlags, std::int16_t toolState);

// Writes the changes of the work list into the publication (book 0) or each publication of
// the book (book 1: each made current in turn, its items' merged topics copied into its own
// topic list, saved when it was opened for this; the current publication is current again
// afterwards), then recomposes the stories marked for it. A failing publication is left
// unsaved and its code answered.
[[nodiscard]] lc::ErrCode ApplyShowIndexChanges(INDEXCOLLECT* collect, HSTORE store,
                                                std::int16_t book);
// Writes one item's change into the publication being applied (collect's context and
// cross-reference list): an item added and removed does nothing; a removed page reference
// deletes its marker, a changed one rewrites it; a removed cross-reference deletes its record,
// an added one appends one (the item takes its id), a changed one rewrites it. With `clear`
// and no error the item loses its flags of the review (a removed one its kind as well).
[[nodiscard]] lc::ErrCode ApplyItemChange(INDEXCOLLECT* collect, std::int16_t clear,
                                          INDEXITEM* item);
// ApplyShowIndexChanges for the review, then its topic merges (a single publication only).
[[nodiscard]] lc::ErrCode ApplyReviewChanges(SHOWINDEXREC* rec);

// ---- The dialog's list -------------------------------------------------------------------------

struct ReviewLine {
    std::int32_t index;                // of the item in the work list
    std::string text;
};

// The first section that has an item not removed, else 1.
[[nodiscard]] lc::ErrCode ReviewFirstSection(SHOWINDEXREC* rec);
// Item 6: the next section after the current one that has a live item, wrapping round; the
// section stays when no other has one.
[[nodiscard]] lc::ErrCode ReviewNextSection(SHOWINDEXREC* rec);
// The lines of the current section's live items in work-list order. The selection is kept
// when its item is among them, else the first line is selected (-1 for an empty section).
[[nodiscard]] lc::ErrCode GetReviewLines(SHOWINDEXREC* rec, std::vector<ReviewLine>* lines);
// The line of one item (at most kReviewLineSize - 1 bytes): the topic's three levels each
// followed by the character 7, then the pages of a page reference ("(12)" without a page
// number; "12-14" for a range, the end as string 10570 when not known) or the kind's word
// and the target of a cross-reference.
[[nodiscard]] lc::ErrCode FormatReviewLine(const SHOWINDEXREC& rec, const INDEXITEM& item,
                                           std::string* line);
// The item at work-list index `index` (-1: none) becomes the selection, and its section the
// current one.
void SelectReviewItem(SHOWINDEXREC* rec, std::int32_t index);

// ---- The buttons -------------------------------------------------------------------------------

// Item 12: *entry for dialog 35 (mode 4) on the selected item's topic, and for a
// cross-reference its target and style bits; after OK the new cross-reference goes into the
// work list flagged added, becomes the selection and its section the current one.
[[nodiscard]] lc::ErrCode BeginReviewXref(SHOWINDEXREC* rec, INDEXENTRYREC* entry);
[[nodiscard]] lc::ErrCode FinishReviewXref(SHOWINDEXREC* rec, const INDEXENTRYREC& entry);
// Item 12 with Alt: every item added in this review flagged removed.
[[nodiscard]] lc::ErrCode RemoveAddedReviewItems(SHOWINDEXREC* rec);
// Item 13: *entry (mode 2) from the selected item (kErrRefused without one); after OK a page
// reference that became a cross-reference is flagged removed and an added cross-reference
// takes its place, any other item takes the entry's kind, style bits, topic, and target or
// paragraph count and style key, flagged changed, and moves to where it now sorts.
[[nodiscard]] lc::ErrCode BeginReviewEdit(SHOWINDEXREC* rec, INDEXENTRYREC* entry);
[[nodiscard]] lc::ErrCode FinishReviewEdit(SHOWINDEXREC* rec, const INDEXENTRYREC& entry);

// Item 14 and its modifiers.
enum class ReviewRemoval : std::int16_t {
    Selected,         // the selection passes to the next live item of the section, else the one before
    AllPageRefs,      // Ctrl+Alt
    AllXrefs,         // Ctrl+Shift
    RestoreAll,       // Alt: every removed item back
};
[[nodiscard]] lc::ErrCode ReviewRemove(SHOWINDEXREC* rec, ReviewRemoval what);

// Item 15: the changes written into the publication now (ApplyReviewChanges), the marks of the
// topics cleared (the topics added so far stay even if the dialog is cancelled later), nothing
// changed any more. kReasonReviewOverBook, nothing done, over a book.
[[nodiscard]] lc::ErrCode ReviewApplyNow(SHOWINDEXREC* rec);

// Item 16 after dialog 70 answered `flags`: the selected topic's levels or every topic
// capitalised, then equal topics merged (MergeEqualTopics). kCapitaliseNothing does nothing.
[[nodiscard]] lc::ErrCode ReviewCapitalise(SHOWINDEXREC* rec, std::uint16_t flags);
// Topics of one section whose six texts and element counts are equal: every item of a later
// one names the first instead (and moves to its place); the later topics are noted in
// rec->merges and go when the changes are applied.
[[nodiscard]] lc::ErrCode MergeEqualTopics(SHOWINDEXREC* rec);
// After Cancel over one publication: the capitalisations of the review taken back (those of the
// items and those of the topics merged away).
[[nodiscard]] lc::ErrCode UndoReviewCapitalisations(SHOWINDEXREC* rec);
