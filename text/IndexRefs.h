// Index entries and the collected index. An entry is either a page reference -- an index
// marker, an invisible character 18 in a story whose link-marker run names a topic and how far
// its page range reaches -- or a cross-reference, a stored INDEXXREF record leading from one
// topic to another. Collecting gathers every entry of the current publication, or of every
// publication of its book, into one sorted work list of INDEXITEMs in the defaults store,
// which the index review dialog and the index generator read.
//
//   INDEXCOLLECT collect;
//   if (lc::ErrCode err = InitIndexCollect(0, book, 0, 1, &collect); err != lc::kNoErr) ...
//   lc::ErrCode err = CollectIndex(&progress, &collect);   // one major step per publication
//   if (err == lc::kNoErr) {
//       std::int16_t sections = 0;
//       err = CountItemSections(&sections);
//       for (std::int16_t s = 1; s <= sections; ++s) {
//           std::int32_t first = 0, end = 0;
//           err = ItemSectionRange(collect.workList, s, &first, &end);
//           ... FSReadBytes(collect.workList, i, 1, &item) for first <= i < end ...
//       }
//   }
//   CloseCollectLists(&collect);   // the scratch lists are never kept
//
// The work list (record type 34) starts with directory elements (12 section counts each,
// S / 12 + 1 of them for S sections); then, section by section, one header and the section's
// items. The count of section 0 is the number of directory elements; that of section s is 1
// (its header) + its items. S is the number of topic sections (resource 12601) plus the group
// sections (12602), which only carry headings. An item stands in the section of its topic
// (the topic's section in its topic list); within a section, by topic position (the element
// index of the topic in its topic list), then a topic's page references before its
// cross-references; page references by publication, first page and last page;
// cross-references by kind and the target's position.
//
// Every operation answers 0 or a code: the store's codes pass through unchanged;
// kErrIndexListMalformed for a work list that is not laid out as above; the progress
// indicator's cancel as kErrUserCancelled (6506).
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/memory/FileSpec.h"
#include "platform/store/Store.h"
#include "store/PubContext.h"

#include <cstddef>
#include <cstdint>

struct StoryStorage;
struct PROGRESSREC;

#pragma pack(push, 1)

// An index marker: the link-marker run (store record type 33, 28 bytes) of a marker character
// whose kind is 1 and subtype kMarkerIndexRef:
//   offset  size  meaning
//   0       2     run length (1 for a marker)
//   2       1     kind: 1, a marker is anchored at the run's last character
//   3       1     subtype: 1 index page reference; 5-7 links of a generated index; 2-4 other
//                 hypertext markers
//   4       1     paragraph count of the kind "for the next N paragraphs" (1-255)
//   5       1     not used by the index
//   6       2     flags: kMarkerBold, kMarkerItalic, kMarkerUnderline (the page number's
//                 style), and one kind bit of kMarkerKindBits
//   8       4     topic id (INDEXTOPIC record id)
//   12      4     style key (StyleRecord key) of the kind "to the next use of a style"
//   16      8     not used by the index
//   24      4     record id of the run, the marker's key (given by the store)
struct INDEXMARKER {
    std::uint16_t length;
    std::uint8_t kind;
    std::uint8_t subtype;
    std::uint8_t paraCount;
    std::uint8_t byte5;
    std::uint16_t flags;
    std::int32_t topicId;
    std::int32_t styleKey;
    std::uint8_t bytes16[8];
    std::int32_t key;
};

// INDEXXREF, the cross-reference record, store record type 32, 14 bytes:
//   0    4   topic id of the entry that shows the cross-reference
//   4    4   topic id of the target
//   8    2   flags: kXrefBold, kXrefItalic, kXrefUnderline and one kind bit (XrefKindOfFlags)
//   10   4   record id (given by the store)
struct INDEXXREF {
    std::int32_t fromId;
    std::int32_t toId;
    std::uint16_t flags;
    std::int32_t id;
};

// INDEXITEM, the element of the work list, store record type 34, 26 bytes (defaults store
// only). Which member holds depends on the flags:
//   directory (kItemDirectory): 0 flags, 2 twelve u16 section counts
//   section header (kItemSectionHeader): 0 flags, 2 section, 4 name (char[22], NUL-terminated)
//   page reference (kItemPageRef): 0 flags, 2 topic id, 6 publication number, 8 first page,
//     10 last page, 12 paragraph count, 13 book flag (1: collected from a book), 14 style key,
//     18 story id, 22 marker key
//   cross-reference (kItemXref): 0 flags, 2 topic id, 6 target topic id, 10 record id of the
//     INDEXXREF (-1: made in the index review), 14 kind (8-17), 16 publication number,
//     18-25 zero
struct INDEXITEM {
    std::uint16_t flags;
    union {
        std::uint16_t counts[12];
        struct {
            std::uint16_t section;
            char name[22];
        } header;
        struct {
            std::int32_t topicId;
            std::uint16_t pubNumber;
            std::uint16_t firstPage;
            std::uint16_t lastPage;
            std::uint8_t paraCount;
            std::uint8_t bookFlag;
            std::int32_t styleKey;
            std::int32_t storyId;
            std::int32_t markerKey;
        } page;
        struct {
            std::int32_t topicId;
            std::int32_t targetId;
            std::int32_t xrefId;
            std::uint16_t kind;
            std::int16_t pubNumber;
            std::uint8_t zero[8];
        } xref;
    };
};

// INDEXPUB, one per collected publication in collection order (its index is the publication
// number), store record type 38, 310 bytes (defaults store only):
//   0    2     page-numbering style (publication state byte 1266)
//   2    16    page-number prefix (publication state byte 1268)
//   18   292   file spec of the publication (its open-file fields 280-291 zero)
struct INDEXPUB {
    std::int16_t pageNumberStyle;
    char prefix[16];
    _FILESPEC spec;
};

#pragma pack(pop)

static_assert(sizeof(INDEXMARKER) == 28);
static_assert(offsetof(INDEXMARKER, kind) == 2 && offsetof(INDEXMARKER, subtype) == 3 &&
              offsetof(INDEXMARKER, paraCount) == 4 && offsetof(INDEXMARKER, flags) == 6 &&
              offsetof(INDEXMARKER, topicId) == 8 && offsetof(INDEXMARKER, styleKey) == 12 &&
              offsetof(INDEXMARKER, key) == 24);
static_assert(sizeof(INDEXXREF) == 14);
static_assert(offsetof(INDEXXREF, toId) == 4 && offsetof(INDEXXREF, flags) == 8 &&
              offsetof(INDEXXREF, id) == 10);
static_assert(sizeof(INDEXITEM) == 26);
static_assert(offsetof(INDEXITEM, counts) == 2 && offsetof(INDEXITEM, header.name) == 4 &&
              offsetof(INDEXITEM, page.pubNumber) == 6 && offsetof(INDEXITEM, page.firstPage) == 8 &&
              offsetof(INDEXITEM, page.lastPage) == 10 && offsetof(INDEXITEM, page.paraCount) == 12 &&
              offsetof(INDEXITEM, page.bookFlag) == 13 && offsetof(INDEXITEM, page.styleKey) == 14 &&
              offsetof(INDEXITEM, page.storyId) == 18 && offsetof(INDEXITEM, page.markerKey) == 22);
static_assert(offsetof(INDEXITEM, xref.targetId) == 6 && offsetof(INDEXITEM, xref.xrefId) == 10 &&
              offsetof(INDEXITEM, xref.kind) == 14 && offsetof(INDEXITEM, xref.pubNumber) == 16 &&
              offsetof(INDEXITEM, xref.zero) == 18);
static_assert(sizeof(INDEXPUB) == 310);
static_assert(offsetof(INDEXPUB, prefix) == 2 && offsetof(INDEXPUB, spec) == 18);

inline constexpr std::uint8_t kIndexXrefType = 32;
inline constexpr std::uint8_t kIndexItemType = 34;
inline constexpr std::uint8_t kIndexPubType = 38;
inline constexpr std::int32_t kSectionsPerItemDirectory = 12;
inline constexpr std::size_t kSectionNameSize = 22;

inline constexpr lc::ErrCode kErrIndexListMalformed = lc::kErrRefused;   // 0xFFFF

// ---- Index markers ------------------------------------------------------------------------

inline constexpr std::uint8_t kMarkerKindPresent = 1;
inline constexpr std::uint8_t kMarkerIndexRef = 1;          // subtype of a page reference
inline constexpr std::uint8_t kMarkerIndexLinkFirst = 5;    // subtypes 5-7: generated index
inline constexpr std::uint8_t kMarkerIndexLinkLast = 7;
inline constexpr std::uint16_t kMarkerBold = 0x0001;
inline constexpr std::uint16_t kMarkerItalic = 0x0002;
inline constexpr std::uint16_t kMarkerUnderline = 0x0004;
inline constexpr std::uint16_t kMarkerCurrentPage = 0x0008;
inline constexpr std::uint16_t kMarkerNextParas = 0x0010;
inline constexpr std::uint16_t kMarkerNextStyleUse = 0x0020;
inline constexpr std::uint16_t kMarkerNextStyleChange = 0x0040;
inline constexpr std::uint16_t kMarkerNoPageNumber = 0x0080;
inline constexpr std::uint16_t kMarkerKindBits = 0x00F8;

// Page-reference kinds, as the dialogs number them.
inline constexpr std::int16_t kRefCurrentPage = 1;
inline constexpr std::int16_t kRefNextParas = 2;
inline constexpr std::int16_t kRefNoPageNumber = 3;
inline constexpr std::int16_t kRefNextStyleUse = 4;
inline constexpr std::int16_t kRefNextStyleChange = 5;

// The kind (kRef...) of a page-reference marker; 0 for another subtype or no kind bit.
std::int16_t MarkerKind(const INDEXMARKER& marker);
// Sets the kind bit of a page-reference marker (the other kind bits cleared); false, nothing
// changed, for another subtype or a kind outside 1-5.
bool SetMarkerKind(INDEXMARKER* marker, std::int16_t kind);

// Inserts a marker character (18) at `position` of the open writable story, with `marker` as
// its link-marker run (its key 0: the store gives one) and the formats given (null: those of
// the text before). In a composed story the block and line runs grow with it and its lines are
// marked for composition (GrowRunsForInsert). On failure the story is as it was.
[[nodiscard]] lc::ErrCode InsertIndexMarker(StoryStorage* storage, std::int32_t position,
                                            const INDEXMARKER* marker, const std::uint8_t* typeSpec,
                                            const std::uint8_t* paraSpec,
                                            const std::uint8_t* tabSpec);
// In a link-marker run list: the character position of the marker whose key is `key` (the run
// lengths up to it, minus 1) and a copy of its run (may be null). kErrStoreNoId when none.
[[nodiscard]] lc::ErrCode FindMarkerByKey(HSTORELIST markers, std::int32_t key,
                                          std::int32_t* position, INDEXMARKER* record);
// The index marker (subtype 1) whose run ends at position + 1: its key and a copy of its run
// (may be null). kErrStoreNoId when no index marker is anchored at `position`.
[[nodiscard]] lc::ErrCode IndexMarkerAt(HSTORELIST markers, std::int32_t position,
                                        std::int32_t* key, INDEXMARKER* record);
// Deletes the marker character of key `key` from the open writable story (the composed runs
// shrink with it). kErrStoreNoId when the story has no such marker.
[[nodiscard]] lc::ErrCode DeleteIndexMarkerAt(StoryStorage* storage, std::int32_t key);
// DeleteIndexMarkerAt on story `storyId` of the publication: a story editor's open storage of
// the story is released first, and the story opened writable and closed again.
[[nodiscard]] lc::ErrCode DeleteIndexMarker(const PUBCONTEXT* ctx, std::int32_t storyId,
                                            std::int32_t key);
// Rewrites the marker a page-reference item names (story and marker key): its paragraph
// count, style bits, kind bit, topic id and style key from the item.
[[nodiscard]] lc::ErrCode UpdateIndexMarker(const PUBCONTEXT* ctx, const INDEXITEM* item);
// Deletes every marker of subtypes 1, 5, 6 and 7 from the open writable story. When no marker
// of subtypes 2-4 is left, the story's link-marker list is deleted as well and its story
// record's slot set to -1 (when the storage is closed).
[[nodiscard]] lc::ErrCode RemoveIndexMarkers(StoryStorage* storage);

// ---- Cross-references ---------------------------------------------------------------------

inline constexpr std::uint16_t kXrefBold = 0x0001;
inline constexpr std::uint16_t kXrefItalic = 0x0002;
inline constexpr std::uint16_t kXrefUnderline = 0x0004;
inline constexpr std::uint16_t kXrefKindBits = 0x0FF8;
// Cross-reference kinds, as the dialogs number them (the words of each: index generation).
inline constexpr std::int16_t kFirstXrefKind = 8;
inline constexpr std::int16_t kLastXrefKind = 17;

// Opens the cross-reference list *listId of `store` writable, making it (type 32) when *listId
// is -1; on failure *list is 0 (and a list just made is deleted, *listId -1 again).
[[nodiscard]] lc::ErrCode OpenXrefList(HSTORE store, std::int16_t* listId, HSTORELIST* list);
// The flag bit of a kind (8: none; 0 and false for a kind outside 8-17) and the kind of a
// record's flags (8 when no kind bit is set).
[[nodiscard]] bool XrefFlagsOfKind(std::int16_t kind, std::uint16_t* bit);
std::int16_t XrefKindOfFlags(const INDEXXREF& record);
// Appends a record; *id (may be null) its record id. kErrRefused for a missing list, a topic
// id of -1 or a kind outside 8-17.
[[nodiscard]] lc::ErrCode AddXref(HSTORELIST list, std::int32_t fromId, std::int32_t toId,
                                  std::int16_t bold, std::int16_t italic, std::int16_t underline,
                                  std::int16_t kind, std::int32_t* id);
// Rewrites record `recordId`; kErrStoreNoId when there is none.
[[nodiscard]] lc::ErrCode ChangeXref(HSTORELIST list, std::int32_t recordId, std::int32_t fromId,
                                     std::int32_t toId, std::int16_t bold, std::int16_t italic,
                                     std::int16_t underline, std::int16_t kind);
[[nodiscard]] lc::ErrCode DeleteXref(HSTORELIST list, std::int32_t recordId);

// ---- The work list ------------------------------------------------------------------------

// Flags of an INDEXITEM.
inline constexpr std::uint16_t kItemDirectory = 0x0001;
inline constexpr std::uint16_t kItemSectionHeader = 0x0002;
inline constexpr std::uint16_t kItemPageRef = 0x0004;
inline constexpr std::uint16_t kItemXref = 0x0008;
inline constexpr std::uint16_t kItemAdded = 0x0010;       // in the index review
inline constexpr std::uint16_t kItemRemoved = 0x0020;
inline constexpr std::uint16_t kItemChanged = 0x0040;
inline constexpr std::uint16_t kItemBold = 0x0080;
inline constexpr std::uint16_t kItemItalic = 0x0100;
inline constexpr std::uint16_t kItemUnderline = 0x0200;
inline constexpr std::uint16_t kItemCurrentPage = 0x0400;
inline constexpr std::uint16_t kItemNextParas = 0x0800;
inline constexpr std::uint16_t kItemNextStyleUse = 0x1000;
inline constexpr std::uint16_t kItemNextStyleChange = 0x2000;
inline constexpr std::uint16_t kItemNoPageNumber = 0x4000;
inline constexpr std::uint16_t kItemKindBits = 0x7C00;
inline constexpr std::uint16_t kItemCapitalised = 0x8000;

// Page numbers of items: the publication's page numbers, and these for other pages.
inline constexpr std::uint16_t kItemLeftMasterPage = 0x7FF0;
inline constexpr std::uint16_t kItemRightMasterPage = 0x7FF1;
inline constexpr std::uint16_t kItemPasteboardPage = 0x7FF2;
inline constexpr std::uint16_t kItemNoBlockPage = 0x7FF3;      // the story has no text block
inline constexpr std::uint16_t kItemUnplacedPage = 0x7FF4;     // the story was never composed
inline constexpr std::uint16_t kItemHiddenPage = 0x7FF5;

// The kind of an item: kRef... of a page reference (from its kind bits, 0 without one), the
// kind word of a cross-reference, 0 for any other element.
std::int16_t ItemKind(const INDEXITEM& item);
// Sets the kind of a page reference (kRef...: its kind bit) or cross-reference (8-17: its kind
// word); false, nothing changed, for a kind that does not fit the item.
bool SetItemKind(INDEXITEM* item, std::int16_t kind);

// The number of topic sections (resource 12601) plus the group sections (12602): the sections
// of the work list. kErrRefused when either resource is missing.
[[nodiscard]] lc::ErrCode CountItemSections(std::int16_t* count);

// Makes the work list in `store` when *listId is -1 -- its directory and one header per
// section, named by its resource string -- and opens it writable. A missing section name
// fails with kErrIndexListMalformed and nothing is left made (*listId -1, *list 0).
[[nodiscard]] lc::ErrCode CreateIndexItemList(HSTORE store, std::int16_t* listId,
                                              HSTORELIST* list);

// Inserts a page-reference item (flags, topic and the fields of a page reference filled) in
// the section of its topic in `topicList`, in order. An equal item (same topic, publication,
// first and last page) is a duplicate: it is not inserted (*index -1, kNoErr) unless
// `keepDuplicates`, or unless the equal item has kItemNoPageNumber and the new one has not;
// then it goes after it. *index (may be null) is the new item's index. kErrStoreNoId when the
// topic is not in the topic list.
[[nodiscard]] lc::ErrCode AddPageRefItem(HSTORELIST workList, HSTORELIST topicList,
                                         const INDEXITEM* item, std::int16_t keepDuplicates,
                                         std::int32_t* index);
// Inserts a cross-reference item from topic `fromId` to `toId` of kind `kind` (8-17), with
// the style bits, publication number and `recordId` (-1 for one made in the review), flagged
// kItemAdded when `added`. An equal item (same topic, kind and target) is a duplicate: not
// inserted unless `keepDuplicates`, except that before an equal item flagged kItemRemoved the
// new one is inserted. *index is the new item's index (-1 for a duplicate), *section (may be
// null) its section.
[[nodiscard]] lc::ErrCode AddXrefItem(HSTORELIST workList, HSTORELIST topicList,
                                      std::int32_t fromId, std::int32_t toId,
                                      std::int32_t recordId, std::int16_t bold,
                                      std::int16_t italic, std::int16_t underline,
                                      std::int16_t kind, std::int16_t pubNumber,
                                      std::int16_t keepDuplicates, std::int16_t added,
                                      std::int32_t* index, std::int16_t* section);
// Moves item *index of `section` to where it now sorts, after its topic or kind changed (also
// into another section); *index and *newSection (may be null) tell where it went. The item is
// never dropped as a duplicate.
[[nodiscard]] lc::ErrCode ResortIndexItem(HSTORELIST workList, HSTORELIST topicList,
                                          std::int16_t section, std::int32_t* index,
                                          std::int16_t* newSection);
// Deletes item `index` of `section` and lowers the section's count. kErrIndexListMalformed
// when the index is not an item of that section.
[[nodiscard]] lc::ErrCode DeleteIndexItem(HSTORELIST workList, std::int16_t section,
                                          std::int32_t index);
// The items of `section`: *first the first (after the header), *end one past the last.
[[nodiscard]] lc::ErrCode ItemSectionRange(HSTORELIST workList, std::int16_t section,
                                           std::int32_t* first, std::int32_t* end);
// The header of `section` and its number of items.
[[nodiscard]] lc::ErrCode ItemSectionHeader(HSTORELIST workList, std::int16_t section,
                                            std::int32_t* headerIndex, std::int32_t* itemCount);
// From *section on, the first section that has an item not flagged kItemRemoved: *section and
// *headerIndex name it; *section is the number of sections (and *headerIndex -1) when none.
[[nodiscard]] lc::ErrCode NextLiveSection(HSTORELIST workList, std::int16_t* section,
                                          std::int32_t* headerIndex);

// ---- Measuring a page reference -----------------------------------------------------------

// The page of position `position` of the open story, through its block list: *page the page
// number, or kItemUnplacedPage for a story never composed, kItemNoBlockPage for one without
// block entries, kItemPasteboardPage on the pasteboard; for a block on a master page *master
// is true and *page 0x7FF0 + the master's index. A position past the blocks takes the last
// block's page.
[[nodiscard]] lc::ErrCode IndexPageOfTextPos(const PUBCONTEXT* ctx, StoryStorage* storage,
                                            std::int32_t position, std::uint16_t* page,
                                            bool* master);
// Fills *item with the page reference of the marker `marker` whose character ends just before
// `after` in the open story: flags, topic, paragraph count, style key, story id and marker
// key from the marker; publication number and book flag as given; the first page that of the
// marker, the last page by the kind (the same page, the page where the N paragraphs or the
// style's run end); a page on a master page becomes kItemLeftMasterPage or
// kItemRightMasterPage.
[[nodiscard]] lc::ErrCode MakePageRefItem(const PUBCONTEXT* ctx, StoryStorage* storage,
                                          const INDEXMARKER& marker, std::int32_t after,
                                          std::uint16_t pubNumber, std::uint8_t bookFlag,
                                          INDEXITEM* item);

// ---- Collecting ---------------------------------------------------------------------------

// The collection context, in memory only. The ids are -1 and the handles 0 while their list
// does not exist.
struct INDEXCOLLECT {
    std::int16_t removeUnreferenced;   // topics nothing names are removed from each topic list
    std::int16_t book;                 // the whole book of the current publication
    std::int16_t keepDuplicates;       // equal page references all stay (index review)
    std::int16_t allReferences;        // markers of unplaced stories and off the pages stay
    HSTORE store;                      // the current publication's store
    std::int16_t bookListId;           // its book list (state byte 30)
    std::uint16_t bookOptions;         // its book page-numbering options (state byte 2232)
    HSTORE defaultsStore;              // where the scratch lists are made
    std::int16_t workListId;
    HSTORELIST workList;
    std::int16_t mergedTopicListId;    // book only: the topics of every publication
    HSTORELIST mergedTopics;
    std::int16_t pubListId;            // the INDEXPUB records
    HSTORELIST pubList;
    std::int16_t currentPubIndex;      // publication number of the current publication
    std::int16_t pubCounter;           // publications collected so far
    PUBCONTEXT pubContext;             // of the publication being collected
    HSTORELIST topicList;              // its topic list, cross-references and stories
    HSTORELIST xrefList;
    HSTORELIST storiesList;
    PROGRESSREC* progress;             // null: no progress shown
};

// Clears *collect, sets all ids to -1, and fills the store, book list id, book options,
// defaults store and publication context from the current publication.
[[nodiscard]] lc::ErrCode InitIndexCollect(std::int16_t removeUnreferenced, std::int16_t book,
                                           std::int16_t keepDuplicates,
                                           std::int16_t allReferences, INDEXCOLLECT* collect);
// Makes the scratch lists in the defaults store, each open writable: the work list, in a book
// the merged topic list, and the publication list.
[[nodiscard]] lc::ErrCode OpenCollectLists(INDEXCOLLECT* collect);
// Closes and deletes those of the scratch lists that exist.
void CloseCollectLists(INDEXCOLLECT* collect);

// Collects the current publication (its INDEXPUB appended, its page references and
// cross-references inserted) into the open scratch lists.
[[nodiscard]] lc::ErrCode CollectPubIndex(INDEXCOLLECT* collect);
// Collects every publication of the book list of the current publication (text/BookList.h
// ForEachBookPub: each made current in turn, numbered as the book numbers it, collected; the
// changes of a publication opened for the walk are not saved). The current publication is
// current again afterwards. When it is not in its own book list it gets an INDEXPUB of its own
// (and the next publication number) and nothing of it is collected.
[[nodiscard]] lc::ErrCode CollectBookIndex(INDEXCOLLECT* collect);
// Sets the progress texts, opens the scratch lists and collects the book (CollectBookIndex;
// a publication without a book list is collected alone, into the merged topics all the same)
// or the current publication. `progress` is a started record with one major step for each
// publication (the book list's entries, or 1), or null. On failure the scratch lists are
// closed and deleted.
[[nodiscard]] lc::ErrCode CollectIndex(PROGRESSREC* progress, INDEXCOLLECT* collect);

// Program strings of the collection's progress lines.
inline constexpr std::uint16_t kCollectProgressTitle = 10759;
inline constexpr std::uint16_t kCollectProgressLine = 10752;
inline constexpr std::uint16_t kCollectProgressPub = 10760;
