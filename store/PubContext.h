// The publication context PUBCONTEXT and the page-object iterator SEGITER: every walk over
// the objects of the current page, its master page, frame contents, the inline objects of
// text blocks and the inline objects of all stories.
//
//   PUBCONTEXT ctx{};
//   GetPubContext(&ctx);
//   SEGITER it;
//   for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkObjects, 0, 1); seg;
//        seg = NextSegment(&it, 1)) {
//       ... read seg; after a change: DirtyCurSegment(&it) ...
//       if (done) { EndSegIter(&it); break; }   // stopping early
//   }
//   if (it.error != lc::kNoErr) return it.error;   // a walk ended by a store error
//
// A returned SEGMENT* is locked in its list and valid until the next call on the iterator.
// At most one element of each list handle is locked; EndSegIter releases them. NextSegment
// ends the walk itself when it answers null. The context holds no ownership: its handles
// belong to the open publication.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "store/Segment.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#pragma pack(push, 1)

// Snapshot of the current publication's store, list ids and open list handles, 92 bytes:
//   offset  size  meaning
//   0       2     flags; GetPubContext clears bits 0-2 and keeps the others
//   2       4     store handle
//   6       2     list id of the current page's object list (page record word 2)
//   8       16    list ids from the state record: stories (type 26), type 19, type 16,
//                 styles (type 20), colours (21), inks (48), the list of state word 16,
//                 layers (49)
//   24      32    open handles: page objects, frame contents, type 19, colours, inks, 0,
//                 master objects (the second object list), 0
//   56      4     handle of the defaults store
//   60      2     the word kept beside it
//   62      6     list ids: type 37, transforms (type 40), type 7
//   68      6     three words GetPubContext leaves as they are
//   74      4     colour-management profile value
//   78      2     list id of the line-breaking rule sets (type 51)
//   80      4     its open handle
//   84      8     list ids: frame contents (type 25), type 42, state word 2462, type 6
struct PUBCONTEXT {
    std::uint16_t flags;
    HSTORE store;
    std::int16_t pageListId;
    std::int16_t storyListId;
    std::int16_t fontListId;
    std::int16_t linkListId;
    std::int16_t styleListId;
    std::int16_t colorListId;
    std::int16_t inkListId;
    std::int16_t word16ListId;
    std::int16_t layerListId;
    HSTORELIST pageObjects;
    HSTORELIST frameContents;
    HSTORELIST fontList;
    HSTORELIST colors;
    HSTORELIST inks;
    HSTORELIST nullSlot44;
    HSTORELIST masterObjects;
    HSTORELIST nullSlot52;
    HSTORE defaultsStore;
    std::uint16_t defaultsWord;
    std::int16_t type37ListId;
    std::int16_t transformListId;
    std::int16_t type7ListId;
    std::uint16_t unfilled[3];
    std::uint32_t cmsProfile;
    std::int16_t ruleSetListId;
    HSTORELIST ruleSets;
    std::int16_t contentListId;
    std::int16_t frameOptionsListId;
    std::int16_t contextListId;
    std::int16_t pdataListId;
};

// The iterator, 72 bytes:
//   0   2   walk flags (kWalk*)
//   2   12  own-list markers: first object list, second object list, frame-content list
//           (nonzero: the iterator opened it and EndSegIter closes it)
//   14  4   step: +1 forwards, -1 backwards
//   18  4   story id of the current inline object; -1 none
//   22  2   list id of the open inline-object list; -1 none
//   24  4   text offset of the current inline object: the lengths of the runs passed so
//           far, the current one included
//   28  4   index after the current run of the inline-object list; -1 none
//   32  4   index of the current element of the object list walked (of the stories list in
//           a story walk); -1 off the list
//   36  4   index of the current frame content; -1 none
//   40  20  handles: first object list, inline-object list, second object list, stories
//           list, frame-content list
//   60  4   store handle
//   64  4   nonzero while the inline list's locked element is the current inline-object run
//           (CurInlineObjectRun answers it)
//   68  2   state word (kIter*)
//   70  2   error word: the first store error met; nothing more is returned once it is set
struct SEGITER {
    std::uint16_t flags;
    std::uint32_t ownsFirst;
    std::uint32_t ownsSecond;
    std::uint32_t ownsContent;
    std::int32_t step;
    std::int32_t storyId;
    std::int16_t inlineListId;
    std::int32_t textOffset;
    std::int32_t inlineIndex;
    std::int32_t index;
    std::int32_t contentIndex;
    HSTORELIST firstList;
    HSTORELIST inlineList;
    HSTORELIST secondList;
    HSTORELIST storyList;
    HSTORELIST contentList;
    HSTORE store;
    std::uint32_t curRun;
    std::uint16_t state;
    lc::ErrCode error;
};

#pragma pack(pop)

static_assert(sizeof(PUBCONTEXT) == 92);
static_assert(offsetof(PUBCONTEXT, store) == 2);
static_assert(offsetof(PUBCONTEXT, pageListId) == 6);
static_assert(offsetof(PUBCONTEXT, storyListId) == 8);
static_assert(offsetof(PUBCONTEXT, layerListId) == 22);
static_assert(offsetof(PUBCONTEXT, pageObjects) == 24);
static_assert(offsetof(PUBCONTEXT, frameContents) == 28);
static_assert(offsetof(PUBCONTEXT, masterObjects) == 48);
static_assert(offsetof(PUBCONTEXT, defaultsStore) == 56);
static_assert(offsetof(PUBCONTEXT, defaultsWord) == 60);
static_assert(offsetof(PUBCONTEXT, type37ListId) == 62);
static_assert(offsetof(PUBCONTEXT, unfilled) == 68);
static_assert(offsetof(PUBCONTEXT, cmsProfile) == 74);
static_assert(offsetof(PUBCONTEXT, ruleSetListId) == 78);
static_assert(offsetof(PUBCONTEXT, ruleSets) == 80);
static_assert(offsetof(PUBCONTEXT, contentListId) == 84);
static_assert(offsetof(PUBCONTEXT, pdataListId) == 90);

static_assert(sizeof(SEGITER) == 72);
static_assert(offsetof(SEGITER, ownsFirst) == 2);
static_assert(offsetof(SEGITER, step) == 14);
static_assert(offsetof(SEGITER, storyId) == 18);
static_assert(offsetof(SEGITER, inlineListId) == 22);
static_assert(offsetof(SEGITER, textOffset) == 24);
static_assert(offsetof(SEGITER, inlineIndex) == 28);
static_assert(offsetof(SEGITER, index) == 32);
static_assert(offsetof(SEGITER, contentIndex) == 36);
static_assert(offsetof(SEGITER, firstList) == 40);
static_assert(offsetof(SEGITER, contentList) == 56);
static_assert(offsetof(SEGITER, store) == 60);
static_assert(offsetof(SEGITER, curRun) == 64);
static_assert(offsetof(SEGITER, state) == 68);
static_assert(offsetof(SEGITER, error) == 70);

// ---- Walk flags -----------------------------------------------------------------------------

// The objects of the object lists (without it only groups, with kWalkGroups, or inline
// objects, with kWalkInline, come out).
inline constexpr std::uint16_t kWalkObjects = 0x0001;
// The inline objects composed in each text block, each before the block itself.
inline constexpr std::uint16_t kWalkInline = 0x0002;
// Story walk: the inline-object lists of all stories instead of the object lists.
inline constexpr std::uint16_t kWalkStories = 0x0004;
// Also the master page's objects (the second object list) when it exists, differs from the
// first and is not empty.
inline constexpr std::uint16_t kWalkMaster = 0x0010;
// Do not take the context's first object list and frame-content handles: the first list is
// not walked at all.
inline constexpr std::uint16_t kWalkNoContextLists = 0x0020;
// Read-only: lists the iterator opens are read-only, nothing is marked changed or repaired.
inline constexpr std::uint16_t kWalkReadOnly = 0x0040;
// Groups (kind 14): in their place with kWalkObjects, alone without it.
inline constexpr std::uint16_t kWalkGroups = 0x0100;
// The content of every frame just before the frame; only together with kWalkObjects.
inline constexpr std::uint16_t kWalkFrameContent = 0x0200;

// ---- State word -------------------------------------------------------------------------------

inline constexpr std::uint16_t kIterObject = 0x0001;        // an object-list or content element
inline constexpr std::uint16_t kIterInline = 0x0002;        // an inline object
inline constexpr std::uint16_t kIterInlineUnplaced = 0x0004;
inline constexpr std::uint16_t kIterPassedOverset = 0x0008;
inline constexpr std::uint16_t kIterInSecondList = 0x0080;
inline constexpr std::uint16_t kIterGroupSeen = 0x0100;
inline constexpr std::uint16_t kIterContent = 0x0200;       // a frame's content
inline constexpr std::uint16_t kIterFrame = 0x0400;         // the current object is a frame

// ---- Inline-object runs (store record type 18, 294 bytes), as the walk reads them -----------
//   0    2    run length (characters; the object is anchored at the run's last one)
//   2    1    present: nonzero when an object is anchored there
//   4    258  the anchored object's SEGMENT
//   262  4    block-entry id of the text block in which the object is composed
//   266  2    placement: 0 placed, 1 not placed, 2 overset
//   268  26   the object's transform
inline constexpr std::uint8_t kInlineRunRecordType = 18;
inline constexpr std::size_t kInlineRunSize = 294;
inline constexpr std::size_t kInlineRunLengthAt = 0;
inline constexpr std::size_t kInlineRunPresentAt = 2;
inline constexpr std::size_t kInlineRunSegmentAt = 4;
inline constexpr std::size_t kInlineRunBlockAt = 262;
inline constexpr std::size_t kInlineRunPlacementAt = 266;
inline constexpr std::size_t kInlineRunTransformAt = 268;
inline constexpr std::uint16_t kInlinePlaced = 0;
inline constexpr std::uint16_t kInlineNotPlaced = 1;
inline constexpr std::uint16_t kInlineOverset = 2;

// Story records (type 26, 40 bytes), the fields a story walk reads.
inline constexpr std::size_t kStoryInlineListAt = 12;   // 16 bits; -1 none
inline constexpr std::size_t kStoryFlagsAt = 24;        // 16 bits
inline constexpr std::size_t kStoryIdAt = 36;           // 32 bits
// Story flag: inline objects placed in the story's text are not returned by a story walk
// without kWalkInline.
inline constexpr std::uint16_t kStoryInlineHidden = 0x0020;

// A story's text-block list (its record's first word; type 27, 24-byte entries), the fields
// of an entry that say how much of the story it holds, and its record id (the text block's
// blockEntryId).
inline constexpr std::size_t kStoryBlockListAt = 0;     // 16 bits; -1 none
struct StoryBlockEntryInfo {
    std::int32_t id = -1;
    std::uint16_t charCount = 0;   // word 0
    std::uint16_t thirdWord = 0;   // word 2 (the entry's line runs)
};
// The text-block list entries of story `storyId` of the context's stories list, in order, and
// in *storyChars the element count of the story's character stream (record word 2; 0 when it
// has none). kErrStoreNoId when there is no such story; store codes pass up. Lists are
// opened read-only. storyChars may be null.
[[nodiscard]] lc::ErrCode ReadStoryBlockEntries(const PUBCONTEXT* ctx, std::int32_t storyId,
                                                std::vector<StoryBlockEntryInfo>* out,
                                                std::int32_t* storyChars);

// ---- Context -----------------------------------------------------------------------------

// Fills the context from the current publication's globals (PageRecords.h). Null: nothing.
void GetPubContext(PUBCONTEXT* ctx);

// ---- Walks ------------------------------------------------------------------------------

// Zeroes the iterator, sets the inline list id, the inline index, the object index, the
// story id and the content index to -1 and keeps the store. Null: nothing.
void InitSegIter(SEGITER* it, HSTORE store);

// Begins a walk with `flags` (kWalk*). start 0 with step +1 walks forwards from the first
// element (the page's objects, then the master's); start -2 with step -1 backwards from the
// last (the master's, then the page's). Null when nothing is accepted or a list cannot be
// opened (it->error then holds the code). A null iterator or context, or another start or
// step, answers null with it->error = kErrRefused when the iterator is there.
SEGMENT* FirstSegment(SEGITER* it, PUBCONTEXT* ctx, std::uint16_t flags, std::int32_t start,
                      std::int32_t step);
// Moves by `step` (0 re-evaluates the current place) and answers the next accepted element;
// null at the end or after an error, having ended the walk.
SEGMENT* NextSegment(SEGITER* it, std::int32_t step);
// Releases every locked element, closes the inline and stories lists and every list the
// iterator opened itself, and clears handles, state and the current run; the story id and
// content index become -1. The error word stays. Safe to call twice; null: nothing.
void EndSegIter(SEGITER* it);

// The current element locked again: an inline object past its run's prefix, a frame content,
// or the object of the list walked. Null when nothing is current or the error word is set.
SEGMENT* CurSegment(SEGITER* it);
// Releases the element of CurSegList and forgets the current inline-object run.
void UnlockCurSegment(SEGITER* it);
// The list of the current element: the inline list (state kIterInline), else the frame-
// content list (kIterContent), else the second or first object list (kIterObject). 0 when
// the error word is set or nothing is current.
HSTORELIST CurSegList(SEGITER* it);
// Marks the current element's list changed and its block modified, unless the walk is
// read-only or in error.
void DirtyCurSegment(SEGITER* it);
// The state word. With out not null, out = {-1, -1, 0} and then the place of the current
// element: {inline list id, run index, state} for an inline object, {content list id, content
// index, state} for a frame content, {list id, object index, state} for an object. With the
// error word set: 0 and out untouched.
std::uint16_t GetSegIterPos(SEGITER* it, SEGPOS* out);
// Reaches the element at a position taken by GetSegIterPos: initialises the iterator on the
// context's store (walk flags kWalkObjects | kWalkInline, the position's state), opens the
// named list writable and answers the element there. A content position that fails falls
// back to the inline and object cases. Null, with the walk ended, when nothing is there or
// the position is unusable (state 0, list id -1); null arguments answer null.
SEGMENT* SegmentAtPos(SEGITER* it, PUBCONTEXT* ctx, const SEGPOS* pos);
// Deletes the current element and leaves the iterator so that the next step in the walk's
// direction lands on the element that follows it. The error word when set; kErrRefused when
// nothing is current (nothing changes); otherwise the store's code, also kept in the error
// word. Deleting a frame content leaves its frame to be returned next.
[[nodiscard]] lc::ErrCode DeleteCurSegment(SEGITER* it);
// Adds n to the object index within the list walked, passing from the end of the first list
// to index 0 of the second (n > 0) and from below 0 of the second to the last of the first
// (n < 0) when the other list is there; an index outside the list becomes -1. The list now
// walked (0 when none).
HSTORELIST StepSegIter(SEGITER* it, std::int32_t n);

// The run record (294 bytes) of the current inline object, still locked; null when no
// inline object is current or it was released.
std::uint8_t* CurInlineObjectRun(SEGITER* it);
// Fills *out with {list id walked, index of `key` in it, state | kIterGroupSeen} when the key
// is in the list walked; otherwise *out is left. True when found.
bool SegPosOfKey(std::int32_t key, SEGITER* it, SEGPOS* out);
// The current story record (40 bytes) of a story walk, locked; null otherwise.
std::uint8_t* CurStoryOfSegIter(SEGITER* it);
// Releases the frame-content element, sets the content index to -1 and clears kIterContent.
void ReleaseIterContent(SEGITER* it);
