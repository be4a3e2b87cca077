// Adding index entries: the index entry command (the Utilities menu's index entry, and the
// two shortcut commands that make entries without a dialog), the entry record that the index
// entry dialog (35) edits, the topic dialog (36) that picks a stored topic, and the
// operations both dialogs call. The dialog windows are text/IndexDialogs.*; the
// command reaches them through ShellServices::runIndexEntryDialog.
//
//   // In the layout view, with "Chairs" selected:
//   lc::ErrCode err = IndexEntryCommand(kCmdIndexProperName, 0, toolState);
//   // -> topic "Chairs" found or added, a page-reference marker before the selection
//
//   INDEXENTRYREC entry;
//   err = InitEntryRec(kEntrySelRange, store, bookListId, topics, styles, storage, 4, 10,
//                      &entry);           // level 1 = the six selected characters
//   RotateEntryLevels(&entry);            // what dialog item 12 does
//
// An entry is either a page reference (kind 1-5, a marker character in the story) or a
// cross-reference (kind 8-17, a record of the publication's cross-reference list); the kinds
// are text/IndexRefs.h's. The entry names its topic by id once the typed texts are bound to a
// stored topic (ConfirmEntryTexts, or a topic chosen in dialog 36); -1 until then.
//
// Every operation answers 0 or a code: store and story codes pass through; the reasons of the
// dialogs' field alerts (kReasonEntry...) are answered with the item they concern.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "text/IndexTopics.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct StoryStorage;

// ---- Commands, dialogs, strings and alerts --------------------------------------------------

inline constexpr std::uint16_t kCmdIndexEntry = 1801;
inline constexpr std::uint16_t kCmdIndexTopicOfSelection = 1816;   // selection -> level 1
inline constexpr std::uint16_t kCmdIndexProperName = 1817;         // names, family name first

inline constexpr std::int16_t kIndexEntryDialog = 35;
inline constexpr std::int16_t kTopicDialog = 36;

// The failure of the entry command and dialogs; the field alerts' context.
inline constexpr std::int16_t kAlertIndexEntry = 8214;
inline constexpr std::int16_t kAlertEntryField = 8522;
// Reasons of the field alerts.
inline constexpr std::int16_t kReasonEntryNotANumber = 5205;
inline constexpr std::int16_t kReasonEntryParaCount = 5206;     // not 1 to 255
inline constexpr std::int16_t kReasonEntryNoStyle = 5242;
inline constexpr std::int16_t kReasonEntryTopic = 5245;         // = kErrTopicRefused
inline constexpr std::int16_t kReasonEntryNoTarget = 5246;

// Program strings.
inline constexpr std::uint16_t kEntryEditTitleString = 10560;     // dialog 35 in mode 2
inline constexpr std::uint16_t kTopicTargetTitleString = 10561;   // dialog 36 in mode 2
inline constexpr std::uint16_t kEntryPageKindLabel = 10589;
inline constexpr std::uint16_t kEntryXrefKindLabel = 10590;
inline constexpr std::uint16_t kEntryPageStyleLabel = 10591;
inline constexpr std::uint16_t kEntryXrefStyleLabel = 10592;
inline constexpr std::uint16_t kProperNameSeparatorString = 10599;
inline constexpr std::uint16_t kTopicImportProgressString = 10780;
// Resource data 301/104: the characters that may delimit names, in priority order.
inline constexpr std::uint16_t kNameDelimiterData = 104;

// The plug-in event sent after an entry is added or the index review applied its changes.
inline constexpr std::int32_t kEventIndexChanged = 32;

// ---- The entry record ----------------------------------------------------------------------

// Modes of an entry record.
inline constexpr std::int16_t kEntryModeNew = 1;
inline constexpr std::int16_t kEntryModeEdit = 2;     // an index marker of a story editor
inline constexpr std::int16_t kEntryModeReview = 4;   // a cross-reference of the index review

// Selection kinds of InitEntryRec (the tool states of a text selection).
inline constexpr std::int16_t kEntrySelCaret = 3;
inline constexpr std::int16_t kEntrySelRange = 5;

// The six texts of an entry, by their place in texts[].
inline constexpr int kEntryLevel1 = 0;
inline constexpr int kEntryLevel2 = 1;
inline constexpr int kEntryLevel3 = 2;
inline constexpr int kEntrySort1 = 3;
inline constexpr int kEntrySort2 = 4;
inline constexpr int kEntrySort3 = 5;
inline constexpr int kEntryTextCount = 6;

// INDEXENTRYREC, the record of the index entry dialog (memory only).
struct INDEXENTRYREC {
    std::int16_t mode;
    HSTORE store;
    std::int32_t book;                 // the entry belongs to an index review over a book
    std::int16_t bookListId;           // -1: none (the topic dialog offers no import)
    HSTORELIST topicList;              // open, writable
    HSTORELIST styleList;              // the style name list (NameEntry: name, key); 0 none
    std::int32_t topicId;              // -1 while the texts are not bound to a stored topic
    std::int16_t textsChanged;
    char texts[kEntryTextCount][kTopicTextSize];   // levels 1-3, sort strings 1-3
    std::int16_t kind;                 // 1-5 page references, 8-17 cross-references
    std::int16_t paraCount;            // of kind 2, 1-255
    std::int32_t styleKey;             // of kind 4; -1 none
    std::int32_t targetId;             // of a cross-reference; -1 none
    std::int16_t bold;
    std::int16_t italic;
    std::int16_t underline;
    StoryStorage* storage;             // the story of the selection; null: none
    std::int32_t start;                // the selection, start <= end
    std::int32_t end;
    std::int16_t changed;
};

// Clears *rec and sets it up for a new entry: mode 1, topic and target -1, texts changed,
// paragraph count 1, style key -1, the script's default cross-reference kind, the style bits
// from the current publication's defaults, changed. A caret (kEntrySelCaret) or a range
// (kEntrySelRange) makes the kind 1 (current page); a range's text (at most 51 bytes, never
// half a double-byte character, without the special characters) becomes level 1. Any other
// selection kind leaves the entry a cross-reference. kErrRefused for a null record, or a
// range without a storage.
[[nodiscard]] lc::ErrCode InitEntryRec(std::int16_t selKind, HSTORE store,
                                       std::int16_t bookListId, HSTORELIST topicList,
                                       HSTORELIST styleList, StoryStorage* storage,
                                       std::int32_t start, std::int32_t end, INDEXENTRYREC* rec);
// Fills *rec in mode 2 from the index marker anchored at `position` of the open story: its
// topic (read from `topicList`), kind, paragraph count, style key and style bits; the texts
// are unchanged and nothing is changed yet. *markerKey is the marker's key. kErrStoreNoId
// when no index marker stands at `position`.
[[nodiscard]] lc::ErrCode InitEntryRecFromMarker(HSTORE store, std::int16_t bookListId,
                                                 StoryStorage* storage, HSTORELIST topicList,
                                                 HSTORELIST styleList, std::int32_t position,
                                                 INDEXENTRYREC* rec, std::int32_t* markerKey);

// The cross-reference kinds of the kind pop-up in its order for `script` (foundation/
// Scripts.h numbers: the Chinese scripts 2 and 25 put kind 13 later), the default kind (13
// Japanese and Korean, 15 Chinese, 8 the others) and the program string that labels a kind
// (0 for a kind outside 8-17).
inline constexpr int kXrefKindCount = 10;
void GetXrefKindOrder(std::int16_t script, std::int16_t kinds[kXrefKindCount]);
std::int16_t DefaultXrefKind(std::int16_t script);
std::uint16_t XrefKindLabelString(std::int16_t kind);
inline bool IsXrefKind(std::int16_t kind)
{
    return kind >= 8 && kind <= 17;
}

// Item 12: level 1 takes level 3, level 2 level 1 and level 3 level 2, and the sort strings
// alike; the entry is unbound (topic -1) and its texts changed.
void RotateEntryLevels(INDEXENTRYREC* rec);

// Whether OK (and "add now") can be pressed on these texts: level 1 not empty, level 3 and
// sort 2 only with level 2, sort 3 only with level 3, and for a cross-reference a target.
// "Add now" (`addNow`) also needs mode 1 and a change.
[[nodiscard]] bool EntryCanConfirm(const INDEXENTRYREC& rec, bool addNow);

// Whether the current script can sort `text` as an index key: Korean and Chinese always;
// Japanese when every double-byte character is kana, a full-width Latin letter or a symbol of
// 0x8148-0x81A7; the single-byte scripts when it has no double-byte character.
[[nodiscard]] bool IsValidSortKey(const char* text);

// The checks of OK and "add now" on the record's decoded texts, after the paragraph count and
// the style were read: a cross-reference needs a target (kReasonEntryNoTarget, item 5); when
// the texts changed, level 1 must not be empty and it (or sort 1) must be a sort key the
// script can sort, level 3 must not stand without level 2, and levels 2 and 3 (or their sort
// strings) must be sort keys as well (kReasonEntryTopic on items 13, 15, 16 or 18); then the
// topic is found or added (AddTopic: its code on item 13), and the entry is bound to it. In
// modes 1 and 4 the style bits become the publication's defaults. 0, or the reason with
// *item the dialog item it concerns.
[[nodiscard]] lc::ErrCode ConfirmEntryTexts(INDEXENTRYREC* rec, std::int16_t* item);

// The style bits the publication's entries start with (state record word 2230, bits 0-2),
// and storing them.
void GetEntryStyleDefaults(std::int16_t* bold, std::int16_t* italic, std::int16_t* underline);
void SetEntryStyleDefaults(std::int16_t bold, std::int16_t italic, std::int16_t underline);

// ---- Storing an entry ----------------------------------------------------------------------

// The 28-byte marker of a page-reference entry (its key 0: the store gives one).
struct INDEXMARKER;
[[nodiscard]] lc::ErrCode BuildEntryMarker(const INDEXENTRYREC& rec, INDEXMARKER* marker);
// Inserts the entry's marker at its start (the formats of the text before it) and lets the
// selection follow: a caret moves after the marker, a range grows by one. With `display` the
// view learns of it: a story editor window of the story is told of the character and its
// selection set; in the layout view the text selection is moved and the story recomposed from
// the position. kErrRefused without a storage or for a cross-reference kind.
[[nodiscard]] lc::ErrCode InsertEntryMarker(INDEXENTRYREC* rec, std::int16_t display);
// Appends the entry's cross-reference (topic, target, style bits, kind) to the list *xrefListId
// of `store`, making the list when it is -1; a list made here is deleted again when the append
// fails. The caller keeps a changed id in the publication state.
[[nodiscard]] lc::ErrCode AddEntryXref(HSTORE store, const INDEXENTRYREC* rec,
                                       std::int16_t* xrefListId);
// After dialog 35 on an edited marker: a page-reference kind rewrites the marker `markerKey`
// in place; a cross-reference kind removes the marker character (the selection becomes a caret
// at its place) and appends the cross-reference, and the story editor's window is told of
// the removed character.
[[nodiscard]] lc::ErrCode UpdateEntryFromDialog(HSTORE store, std::int32_t markerKey,
                                                INDEXENTRYREC* rec, std::int16_t* xrefListId);
// A new entry of the current publication stored: a marker (InsertEntryMarker with display) or
// a cross-reference (AddEntryXref, the list id kept in the publication state). The entry is
// unchanged afterwards (changed 0), so OK does not store it twice after "add now".
[[nodiscard]] lc::ErrCode StoreIndexEntry(INDEXENTRYREC* rec);

// ---- Proper names --------------------------------------------------------------------------

// The delimiter between the names of `text` (length bytes, the current script): the
// candidates (resource data 301/104) in priority order; each character that is not a word
// character and is among the candidates left counts as a separation and leaves only the
// candidates before it; the last candidate counts only once two separations were seen (the
// blanks, the codes 25-27, 0xA0 and commas count as separations too). The highest-priority
// candidate found, 0 when none.
[[nodiscard]] char FindNameDelimiter(const char* text, std::int32_t length,
                                     const char* candidates);
// A name with the family name first: a first word followed by a comma stays as it is; else
// the second word, `separator`, the first word and what followed the second word. A single
// word stays. At most 51 bytes are kept, never half a double-byte character.
[[nodiscard]] std::string ReverseProperName(const std::string& name, const char* separator);

// ---- The command ---------------------------------------------------------------------------

// The index entry command (kCmdIndexEntry) and the two shortcut commands, on the text
// selection of the story editor (when one is active) or of the layout view (`toolState`:
// kEntrySelCaret, kEntrySelRange; any other state makes a cross-reference). The entry command
// on a single selected index marker of a story editor edits that marker. The shortcuts need a
// text range (otherwise nothing happens): kCmdIndexTopicOfSelection makes the selected text a
// level-1 topic with a current-page marker; kCmdIndexProperName an entry before every name of
// the selection, family name first. Failures are shown with alert kAlertIndexEntry (except a
// cancel, and while a progress indicator is shown) and answered.
lc::ErrCode IndexEntryCommand(std::uint16_t commandId, std::int16_t toolState);

// ---- The topic dialog ----------------------------------------------------------------------

inline constexpr std::int16_t kTopicModeEntry = 1;
inline constexpr std::int16_t kTopicModeTarget = 2;

// TOPICDLGREC, the record of the topic dialog (memory only).
struct TOPICDLGREC {
    std::int16_t mode;
    HSTORE store;
    std::int32_t book;
    std::int16_t bookListId;
    HSTORELIST topicList;
    std::int16_t section;
    std::int32_t selectedId;           // -1 none
    char levels[3][kTopicTextSize];
    char sorts[3][kTopicTextSize];
    std::int16_t ctrl;                 // OK was pressed with Ctrl held
    std::int16_t imported;             // the book's topics were imported once
};

// A row of the topic dialog's list: the topic and its levels joined by the character 7.
struct TopicRow {
    std::int32_t id;
    std::string line;
};

// *rec for dialog 36 over the entry: mode 1 starts from the entry's texts and topic, mode 2
// from its target; the section shown first is that of the topic, else the first section that
// holds topics, else that of the typed level 1, else 1.
[[nodiscard]] lc::ErrCode InitTopicDlgRec(std::int16_t mode, const INDEXENTRYREC& entry,
                                          TOPICDLGREC* rec);
// The topics of `section`, in list order.
[[nodiscard]] lc::ErrCode ListSectionTopics(HSTORELIST topics, std::int16_t section,
                                            std::vector<TopicRow>* rows);
// The next section after `section` that holds topics, wrapping after the last to 1;
// `section` itself when none does.
[[nodiscard]] lc::ErrCode NextTopicSection(HSTORELIST topics, std::int16_t section,
                                           std::int16_t* next);
// Topic `id` selected: its six texts into the record.
[[nodiscard]] lc::ErrCode SelectDialogTopic(TOPICDLGREC* rec, std::int32_t id);
// The typed topic (the record's levels and sorts) checked as OK checks it -- level 1 not
// empty, no level 3 without level 2, each level (or its sort string) a sort key of the
// script: else kReasonEntryTopic -- and found or added; it becomes the selection and its
// section the record's.
[[nodiscard]] lc::ErrCode AddDialogTopic(TOPICDLGREC* rec);
// Item 4: the topics of every publication of the book list copied into the dialog's topic
// list (once). The list is verified first; entries not found then are passed over, as is the
// current publication; a publication open in a window gives its own store, any other is
// opened read-only from its file and closed again. A cancel of the progress answers
// kErrUserCancelled.
[[nodiscard]] lc::ErrCode ImportBookTopics(TOPICDLGREC* rec);
// Back in dialog 35 after OK in dialog 36. Mode 1: without Ctrl every text takes the chosen
// topic's and the entry is bound to it; with Ctrl only the empty texts take them and the entry
// stays unbound with its texts changed. Mode 2: the chosen topic becomes the target.
void TakeTopicChoice(const TOPICDLGREC& topic, INDEXENTRYREC* entry);
