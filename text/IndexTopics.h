// The topic list of the book index: one stored list (record type 31) of the topics that page
// references and cross-references name, kept sorted in alphabetic sections, and the operations
// every part of the index shares: finding or adding a topic, reading it, marking and sweeping,
// copying between lists, capitalising and renumbering.
//
//   std::int16_t listId = CurrentPub().settings.indexTopicListId;   // -1: no index yet
//   HSTORELIST topics = 0;
//   if (lc::ErrCode err = OpenTopicList(store, &listId, &topics); err != lc::kNoErr)
//       return err;
//   ... write listId back into the publication state when it changed ...
//   char main[kTopicTextSize] = "Chairs";
//   std::int32_t id = -1;
//   lc::ErrCode err = AddTopic(topics, main, nullptr, nullptr, nullptr, nullptr, nullptr,
//                              nullptr, &id);   // found or added; id names it from now on
//   char l1[kTopicTextSize], l2[kTopicTextSize], l3[kTopicTextSize];
//   err = ReadTopic(topics, id, l1, l2, l3, nullptr, nullptr, nullptr);
//   lc::IgnoreCode(CloseStoreList(&topics), "read only");
//
// Layout of the list. It starts with directory elements: with N topic sections (resource
// string 12601) there are N / 28 + 1 of them, and directory element j holds the counts of
// sections 28j to 28j + 27. The count of section 0 is the number of directory elements; the
// count of section s (1..N) is the number of elements (not topics) of its topics. Section s
// therefore starts at the sum of the counts of sections 0 to s - 1. Topics follow section by
// section, each as one head element and its continuations in the fixed order level 2, level
// 3, sort 1, sort 2, sort 3 (a continuation only for a non-empty text); every element of a
// topic carries the topic's element count (1 to 6) and section. Within a section topics stand
// in collation order. A topic's id is the record id of its head element.
//
// Collation: two texts compare with CompareNamesUpTo (store/StyleRecord.h) over their 52
// bytes, whatever the script: ASCII letters without case first, then every byte as it is.
// Topics are found by comparing, stopping at the first difference: for each level in turn
// the sort keys (the sort string when not empty, else the text), then the texts; then the
// first bytes (signed) of the three sort strings.
//
// Sections follow from the first character of the level-1 sort key, classified by the
// resource tables 301/109 (a section per single byte; 0: look at the next character),
// 301/148 (kana) and 301/149 (a remap of the values 128 and up). Under the Korean script a
// Hangul syllable lands in one of the fourteen initial-consonant sections 28-41; full-width
// Latin letters take the section of their half-width form; every other double-byte character
// goes to section 1.
//
// Every operation answers 0 or a code: the store's codes pass through unchanged;
// kErrTopicRefused for a topic that cannot be (empty level 1, level 3 without level 2, a
// text over 51 bytes, no section); kErrTopicListMalformed when the list is not laid out as
// above (an element of the wrong kind where a head was expected, a missing element). No
// operation leaves an element of the list locked, or half a topic inserted.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <cstddef>
#include <cstdint>

struct INDEXITEM;

#pragma pack(push, 1)

// INDEXTOPIC, the element of the topic list, store record type 31, 62 bytes, little-endian:
//   offset  size  meaning
//   0       2     flags (kTopic...)
//   2       2     topic element: the number of elements of the topic (1-6)
//                 directory element: bytes 2-57 are the 28 section counts (counts[])
//   4       2     topic element: the topic's section
//   6       52    topic element: one text, NUL-terminated, at most 51 bytes
//   58      4     record id (given by the store; the head's is the topic id)
struct INDEXTOPIC {
    std::uint16_t flags;
    union {
        struct {
            std::uint16_t count;
            std::uint16_t section;
            char text[52];
        } topic;
        std::uint16_t counts[28];
    };
    std::int32_t id;
};

#pragma pack(pop)

static_assert(sizeof(INDEXTOPIC) == 62);
static_assert(offsetof(INDEXTOPIC, topic.count) == 2 && offsetof(INDEXTOPIC, topic.section) == 4 &&
              offsetof(INDEXTOPIC, topic.text) == 6 && offsetof(INDEXTOPIC, counts) == 2 &&
              offsetof(INDEXTOPIC, id) == 58);

inline constexpr std::uint8_t kIndexTopicType = 31;
inline constexpr std::size_t kTopicTextSize = 52;
inline constexpr std::size_t kMaxTopicText = kTopicTextSize - 1;   // bytes of one text
inline constexpr std::int32_t kSectionsPerDirectory = 28;
inline constexpr std::int16_t kMaxTopicElements = 6;

// Flags of an INDEXTOPIC element.
inline constexpr std::uint16_t kTopicDirectory = 0x0001;
inline constexpr std::uint16_t kTopicHead = 0x0002;        // its text is level 1
inline constexpr std::uint16_t kTopicLevel2 = 0x0004;      // continuations, by what they hold
inline constexpr std::uint16_t kTopicLevel3 = 0x0008;
inline constexpr std::uint16_t kTopicSort1 = 0x0010;
inline constexpr std::uint16_t kTopicSort2 = 0x0020;
inline constexpr std::uint16_t kTopicSort3 = 0x0040;
inline constexpr std::uint16_t kTopicContinuations = 0x007C;
inline constexpr std::uint16_t kTopicAdded = 0x0080;       // set on every new head
inline constexpr std::uint16_t kTopicReferenced = 0x0100;  // set while collecting
inline constexpr std::uint16_t kTopicCapitalised = 0x0200; // its first byte was raised

// Codes.
inline constexpr lc::ErrCode kErrTopicRefused = 5245;
inline constexpr lc::ErrCode kErrTopicListMalformed = lc::kErrRefused;   // 0xFFFF

// Resources: the number of topic sections (12601) and of group sections after them (12602),
// and the section names (section s is string kFirstSectionNameString + s - 1).
inline constexpr std::uint32_t kTopicSectionCountString = 12601;
inline constexpr std::uint32_t kGroupSectionCountString = 12602;
inline constexpr std::uint32_t kFirstSectionNameString = 12603;
inline constexpr std::uint16_t kSectionTableType = 301;
inline constexpr std::uint16_t kByteSectionTable = 109;
inline constexpr std::uint16_t kKanaSectionTable = 148;
inline constexpr std::uint16_t kHighSectionTable = 149;
// The fourteen Hangul initial-consonant sections.
inline constexpr std::int16_t kFirstHangulSection = 28;
inline constexpr std::int16_t kLastHangulSection = 41;
// The alert of RenumberTopicList's caller when it fails.
inline constexpr std::int16_t kAlertRenumberTopics = 8220;

// The number of topic sections (resource string 12601); kErrRefused when it is missing or not
// a number from 1 to 32000.
[[nodiscard]] lc::ErrCode CountIndexSections(std::int16_t* count);

// Opens the topic list *listId of `store` writable into *list. When *listId is -1 (0xFFFF) a
// list of type 31 is made, its id written to *listId and its directory elements appended (all
// counts 0, slot 0 of the first the number of directory elements); on any failure after that
// the new list is deleted again and *listId is -1. On failure *list is 0. The caller writes a
// changed id into the publication state (DEFAULTSREC indexTopicListId) or wherever it keeps it.
[[nodiscard]] lc::ErrCode OpenTopicList(HSTORE store, std::int16_t* listId, HSTORELIST* list);

// The section of a sort key (walked character by character until one has a section, in the
// current script); kErrTopicRefused when none has one, or a lead byte ends the text. *section
// is 0 on failure.
[[nodiscard]] lc::ErrCode ClassifyTopic(const char* text, std::int16_t* section);

// Trims a level text in place: leading and trailing blanks (a space, a byte whose class in
// the character-class table is a space, the codes 25, 26 and 27, and the full-width space of
// the current script) are removed and the rest moved to the front. A null text does nothing.
// kErrServiceMissing while the composition table (the class table) is not registered.
[[nodiscard]] lc::ErrCode TrimTopicText(char* text);

// Finds or adds a topic. The three level texts are trimmed in place (each a writable
// NUL-terminated text; level2, level3 and the sort strings may be null for empty), then
// checked: level 1 not empty, no level 3 without level 2, no text over 51 bytes; the section
// is that of the level-1 sort key. An equal topic (above) answers its head's index and id and
// nothing changes; otherwise the topic is inserted where it sorts, its head flagged
// kTopicHead | kTopicAdded, and its section count raised by its element count. *index and
// *topicId (either may be null) are -1 on failure.
[[nodiscard]] lc::ErrCode AddTopic(HSTORELIST list, char* level1, char* level2, char* level3,
                                   const char* sort1, const char* sort2, const char* sort3,
                                   std::int32_t* index, std::int32_t* topicId);

// Reads the topic holding element *index (a continuation steps back to its head, at most five
// elements) and sets *index to its head. Each of the six buffers (kTopicTextSize bytes; any may
// be null, and is then not written) is cleared and gets its text; with `expand` an empty sort
// buffer gets its level's text. *topicId and *count (may be null) get the topic's id and
// element count. kErrTopicListMalformed when the element is a directory element, no head is
// found, the head's element count does not reach the element, or an element of the topic is
// not a continuation; the store's code for an index outside the list.
[[nodiscard]] lc::ErrCode ReadTopicAt(HSTORELIST list, std::int16_t expand, std::int32_t* index,
                                      std::int32_t* topicId, std::int16_t* count, char* level1,
                                      char* level2, char* level3, char* sort1, char* sort2,
                                      char* sort3);
// ReadTopicAt (without expand) at the head of topic `topicId`; kErrStoreNoId when the list has
// no element of that id.
[[nodiscard]] lc::ErrCode ReadTopic(HSTORELIST list, std::int32_t topicId, char* level1,
                                    char* level2, char* level3, char* sort1, char* sort2,
                                    char* sort3);

// The elements of section `section`: *first its first element, *end one past its last. -1 and
// kErrTopicListMalformed for a section the directory does not have (0 or past its slots).
[[nodiscard]] lc::ErrCode SectionRange(HSTORELIST list, std::int16_t section, std::int32_t* first,
                                       std::int32_t* end);
// Adds `delta` to the count of `section`; kErrTopicListMalformed when the section does not exist
// or the count would leave 0..65535.
[[nodiscard]] lc::ErrCode AddToSectionCount(HSTORELIST list, std::int16_t section,
                                            std::int32_t delta);

// Sets kTopicReferenced on the head element `index`; kErrTopicListMalformed when it is no head.
[[nodiscard]] lc::ErrCode MarkTopicReferenced(HSTORELIST list, std::int32_t index);
// Clears kTopicAdded (clearAdded 1) and/or kTopicReferenced (clearReferenced 1) on every head.
[[nodiscard]] lc::ErrCode ClearTopicMarks(HSTORELIST list, std::int16_t clearAdded,
                                          std::int16_t clearReferenced);
// Deletes every topic (all its elements) that carries kTopicAdded (removeAdded 1) or lacks
// kTopicReferenced (removeUnreferenced 1), lowering its section's count. The directory stays.
[[nodiscard]] lc::ErrCode RemoveMarkedTopics(HSTORELIST list, std::int16_t removeAdded,
                                             std::int16_t removeUnreferenced);
// 1 when the list holds only its directory elements (also for a list that cannot be read),
// else 0.
std::int16_t TopicListIsEmpty(HSTORELIST list);

// Reads topic `topicId` of `from` with its sort strings and adds it to `to` (AddTopic: an
// equal topic there is taken). *newId (may be null) is its id in `to`, -1 on failure.
[[nodiscard]] lc::ErrCode CopyTopic(HSTORELIST from, std::int32_t topicId, HSTORELIST to,
                                    std::int32_t* newId);

// Capitalising the topics an index review work list names (text/IndexRefs.h).
// Level bits of the flag words: kCapitaliseLevel1/2/3; kCapitaliseNothing in an answer means
// that nothing changed.
inline constexpr std::uint16_t kCapitaliseNothing = 0x0001;
inline constexpr std::uint16_t kCapitaliseLevel1 = 0x0002;
inline constexpr std::uint16_t kCapitaliseLevel2 = 0x0004;
inline constexpr std::uint16_t kCapitaliseLevel3 = 0x0008;
inline constexpr std::uint16_t kCapitaliseLevels = 0x000E;
// For the topic that work item `item` names (a page reference or cross-reference; any other
// item changes nothing): each level *flags asks for whose text starts with a single-byte
// lower-case letter (by the character-class table) gets that byte upper-cased and its element
// kTopicCapitalised. *flags becomes the level bits that changed, kCapitaliseNothing when none.
[[nodiscard]] lc::ErrCode CapitaliseTopic(HSTORELIST topicList, const INDEXITEM* item,
                                          std::uint16_t* flags);
// Lowers the first byte of every element of the item's topic that carries kTopicCapitalised
// and clears the mark.
[[nodiscard]] lc::ErrCode UncapitaliseTopic(HSTORELIST topicList, const INDEXITEM* item);
// CapitaliseTopic over every live item of the work list (not removed, no directory or section
// header, not added-and-removed); each item that changed its topic gets kItemCapitalised.
// *flags in: the levels; out: the levels that changed anywhere, kCapitaliseNothing when none.
[[nodiscard]] lc::ErrCode CapitaliseAllTopics(HSTORELIST workList, HSTORELIST topicList,
                                              std::uint16_t* flags);
// UncapitaliseTopic for every item carrying kItemCapitalised, which loses the bit.
[[nodiscard]] lc::ErrCode UncapitaliseAllTopics(HSTORELIST workList, HSTORELIST topicList);

// Rebuilds the current publication's topic list: every topic copied in order into a new list of
// the publication's store (sorted afresh, its section found again) keeping its topic id, so
// that page references and cross-references stay valid; then the old list is deleted and the
// new id stored in the publication state. Two topics that have come to sort as equal both stay,
// each with its own id. Nothing to do without a topic list. On failure the new list is deleted
// and the old one stays the publication's.
[[nodiscard]] lc::ErrCode RenumberTopicList();
