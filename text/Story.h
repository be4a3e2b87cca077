// The story record (one per story in a publication's stories list) and StoryStorage, the
// in-memory object through which a story's ten streams are read and edited: opened from a
// publication context and a story id, used, and closed again (closing writes back what
// changed in the record).
//
//   StoryStorage* story = nullptr;
//   if (lc::ErrCode err = OpenStoryStorage(&ctx, storyId, 1, &story); err != lc::kNoErr)
//       return err;
//   ... story->lists[kSlotChars], the run lists and their caches (RunLists.h) ...
//   lc::ErrCode err = CloseStoryStorage(story);   // frees it, whatever it answers
//
// A story's streams, by slot: the block list (the part of the story in each text block), the
// line runs of the composed text, the characters (one byte each, in the publication's code
// page; a double-byte character takes two), and seven run lists that each cover the whole
// text: TypeSpec, ParaSpec and TabSpec runs, inline objects, link markers, range attributes and
// character features. A plain story (of the internal clipboard publication) has no block list
// and no line runs; the inline-object and link-marker lists are made on first use.
//
// A stored story that cannot be right -- a stream of another record type or size than its
// slot's, a run list without runs, or run lengths that do not add up to the character count
// -- opens as damaged (kErrStoreDamaged), with nothing left open.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "store/PubContext.h"
#include "text/RunLists.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// The story record, store record type 26, 40 bytes, little-endian:
//   offset  size  meaning
//   0       20    list ids of the ten streams, by slot (-1: the stream does not exist)
//   20      4     zero when created
//   24      2     story flags (kStory...)
//   26      4     link key of the file the story was placed from, -1 none
//   30      2     zero when created
//   32      4     two words, zero when created
//   36      4     record id (the story id; given by the store)
struct StoryRecord {
    std::int16_t listIds[10];
    std::uint32_t reserved20;
    std::uint16_t flags;
    std::int32_t linkKey;
    std::uint16_t reserved30;
    std::uint16_t reserved32[2];
    std::int32_t id;
};

// The part of a story in one text block, store record type 27, 24 bytes:
//   offset  size  meaning
//   0       2     characters of the story in this block (at most kMaxBlockChars)
//   2       2     kept by composition
//   4       2     line runs of this block
//   6       4     id of the page that holds the text block
//   10      8     four words kept by composition
//   18      2     flags (kBlockEntry...)
//   20      4     record id of the entry (given by the store)
// The record type carries its record id in its last four bytes, so bytes 20-23 are the entry's
// id and nothing else. The text block names the entry by that id (its blockEntryId) and the
// story by its story id; the entry reaches its text block through the page at offset 6 and
// that pair, never through a key stored here.
struct BlockEntry {
    std::uint16_t charCount;
    std::uint16_t word2;
    std::uint16_t lineRunCount;
    std::int32_t pageId;
    std::uint16_t words10[4];
    std::uint16_t flags;
    std::int32_t id;
};

#pragma pack(pop)

static_assert(sizeof(StoryRecord) == 40);
static_assert(offsetof(StoryRecord, reserved20) == 20 && offsetof(StoryRecord, flags) == 24 &&
              offsetof(StoryRecord, linkKey) == 26 && offsetof(StoryRecord, reserved30) == 30 &&
              offsetof(StoryRecord, reserved32) == 32 && offsetof(StoryRecord, id) == 36);
static_assert(sizeof(BlockEntry) == 24);
static_assert(offsetof(BlockEntry, lineRunCount) == 4 && offsetof(BlockEntry, pageId) == 6 &&
              offsetof(BlockEntry, flags) == 18 && offsetof(BlockEntry, id) == 20);

inline constexpr std::uint8_t kStoryRecordType = 26;
inline constexpr std::uint8_t kBlockEntryType = 27;
inline constexpr std::uint16_t kMaxBlockChars = 0x3FFF;
inline constexpr std::uint16_t kBlockEntryRecompose = 0x0004;
inline constexpr std::uint16_t kBlockEntryOnMaster = 0x0040;

// Story flags (record offset 24).
inline constexpr std::uint16_t kStoryComposeFlag = 0x0002;   // follows the text blocks' bit 3
inline constexpr std::uint16_t kStoryNeedsCompose = 0x0004;
inline constexpr std::uint16_t kStoryNoLinkNotice = 0x0008;  // cleared at every close
inline constexpr std::uint16_t kStoryPlaced = 0x0020;
inline constexpr std::uint16_t kStoryInTextEdit = 0x0040;
inline constexpr std::uint16_t kStoryKeptForEditor = 0x0080;
inline constexpr std::uint16_t kStoryPlain = 0x0100;
// The marks of what this session does with a story (typed in the layout view, kept for a
// story editor window): they mean nothing in a publication read from its file.
inline constexpr std::uint16_t kStorySessionBits = kStoryInTextEdit | kStoryKeptForEditor;

// The slots of the ten streams.
enum StorySlot : int {
    kSlotBlocks = 0,
    kSlotLineRuns,
    kSlotChars,
    kSlotTypeSpecs,
    kSlotParaSpecs,
    kSlotTabSpecs,
    kSlotInlineObjects,
    kSlotLinkMarkers,
    kSlotRangeAttrs,
    kSlotCharFeatures,
    kStorySlotCount
};
// The record type and element size of each slot's stream (extended record set).
inline constexpr std::uint8_t kStorySlotTypes[kStorySlotCount] = {27, 9, 13, 28, 11,
                                                                 12, 18, 33, 50, 52};
inline constexpr std::uint16_t kStorySlotSizes[kStorySlotCount] = {24, 16, 1,  38, 92,
                                                                  164, 294, 28, 64, 34};
// The run caches, one per run list: slot kSlotTypeSpecs + i has cache i.
inline constexpr int kRunListCount = 7;
inline constexpr int kFirstRunSlot = kSlotTypeSpecs;

// One open story. Owns its list handles while it is open. Every open storage is also named by
// a 32-bit handle (`handle`, given at open or create and refused once the storage is closed),
// for the callers that pass a storage through a 32-bit word.
struct StoryStorage {
    PUBCONTEXT context;                     // a copy of the context it was opened from
    std::int32_t storyId;                   // the record id
    std::int32_t writable;
    std::int16_t plain;                     // 1 when story flag kStoryPlain is set
    HSTORELIST lists[kStorySlotCount];      // 0 when the stream does not exist
    RunCache caches[kRunListCount];         // {0, 0} at open
    std::int16_t flags;                     // the story flags, as edited in memory
    std::uint32_t handle;                   // its handle while it is open
};

// The run list and cache of slot `slot` (kFirstRunSlot..kSlotCharFeatures).
inline RunCache* CacheOfSlot(StoryStorage* storage, int slot)
{
    return &storage->caches[slot - kFirstRunSlot];
}

// Opens story `storyId` from the context's stories list; the streams writable when
// `writable` is 1. kErrStoreNoId when there is no such story, kErrStoreDamaged for a story that
// cannot be right (above); on failure *storage is null and nothing stays open.
[[nodiscard]] lc::ErrCode OpenStoryStorage(const PUBCONTEXT* ctx, std::int32_t storyId,
                                           std::int32_t writable, StoryStorage** storage);
// Appends a new story to the stories list and answers its storage, writable: empty text, the
// block list and line runs empty, the TypeSpec, ParaSpec, TabSpec, range-attribute and
// character-feature lists one run of length 0 each, no inline-object or link-marker list.
// On failure nothing is left behind (lists made are deleted, the record removed).
[[nodiscard]] lc::ErrCode CreateStory(const PUBCONTEXT* ctx, StoryStorage** storage);
// As CreateStory; `plain` 1 makes a story without block list and line runs (flag kStoryPlain),
// as the internal clipboard publication keeps them.
[[nodiscard]] lc::ErrCode CreateStoryOfKind(const PUBCONTEXT* ctx, std::int16_t plain,
                                            StoryStorage** storage);
// Writes back what changed (the flags word; an inline-object or link-marker list made while
// open gets its id recorded; such a list left with nothing anchored is deleted and its id
// becomes -1), closes every stream and frees the storage. Null does nothing.
[[nodiscard]] lc::ErrCode CloseStoryStorage(StoryStorage* storage);
// Removes the story: its hyperlinks, its anchored objects, every stream and its record. A
// story kept for a story editor window (flag kStoryKeptForEditor) keeps its record and text
// and loses its block list and line runs and its placed flag instead.
[[nodiscard]] lc::ErrCode DeleteStory(const PUBCONTEXT* ctx, std::int32_t storyId);
// Frees the anchored objects of the inline-object list and deletes every list named (words
// from 2 when plain); the last error is answered.
[[nodiscard]] lc::ErrCode DeleteStoryLists(const PUBCONTEXT* ctx, const std::int16_t* listIds,
                                           std::int16_t plain);
// Writes flags kStoryPlaced, kStoryInTextEdit and kStoryKeptForEditor (each argument 0 or 1)
// into the stored record and the storage's flags.
[[nodiscard]] lc::ErrCode SetStoryStateBits(StoryStorage* storage, std::int16_t placed,
                                            std::int16_t inTextEdit, std::int16_t keptForEditor);
// Unlocks the locked element of every open stream.
void ReleaseStoryLocks(StoryStorage* storage);
// 1 when the characters or the TypeSpec, ParaSpec, TabSpec or link-marker runs changed
// through this storage, else 0.
std::int16_t StoryListsModified(const StoryStorage* storage);

// The number of characters of the story (0 for a null storage).
std::uint32_t StoryCharCount(const StoryStorage* storage);
// Checks that every run list covers the characters and has elements of its slot's size:
// kNoErr, or kErrStoreDamaged.
[[nodiscard]] lc::ErrCode CheckStoryStreams(const StoryStorage* storage);
// 1 when the character counts of the story's block list add up to its character count, else
// 0 (also for a plain story, which has no block list, or a null storage).
[[nodiscard]] std::int16_t CheckBlockListTotal(const StoryStorage* storage);

// The open storage of `handle`; kErrBadHandle, *storage null, for 0, a closed storage's handle
// or one that never named a storage.
[[nodiscard]] lc::ErrCode FindStoryStorage(std::uint32_t handle, StoryStorage** storage);

struct StoryServices;
// Sets the story entries the publication store asks of the story storage (those that
// RegisterStoryServices registers) in `table`, leaving the others as they are.
// Clears kStorySessionBits on every story of the publication of `store` (after it is read from
// its file); an unchanged publication stays unchanged.
[[nodiscard]] lc::ErrCode ClearStorySessionBits(HSTORE store);
void SetStoryStorageEntries(StoryServices* table);

// Registers the story entries the publication store asks of the story code
// (StoryServices: deleteStory, storyBlockCount, hasBlockEntry, removeBlockEntry,
// markBlockForRecompose) over the neutral table for the rest, which the open story list,
// the story editor and the text editor provide when they are built.
[[nodiscard]] lc::ErrCode RegisterStoryServices();
