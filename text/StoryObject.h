// Story references and story objects: the live side of a story that is open outside the
// layout view.
//
// A StoryRef names a story inside its publication (the publication's context and the story
// id) and walks the publication's stories list. A Story binds a StoryRef, the story's open
// storage (its text) and its EditLog (EditLog.h); every change made through the Story is
// recorded in the log, so that held TextPos values stay valid, and announced to the Story's
// listeners. At most one Story exists for a story at a time: building one sets
// kStoryKeptForEditor in the story record, and a second build fails while it is set.
//
//   auto* ref = new StoryRef(ctx, storyId);
//   auto* story = ref && ref->IsConstructed() ? new Story(ref) : nullptr;  // takes ref
//   if (!lc::toolbox::IsObjectConstructed(story)) { ... ConstructionError(), delete ... }
//   err = InsertIntoStory(story, 0, "Hello", 5, 0);
//   delete story;                                    // clears the record's flag again
//
// Every StoryRef counts in its publication's story-reference count (StoryRefCount) while
// it lives.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "platform/toolbox/Dependents.h"
#include "platform/toolbox/Object.h"
#include "store/PubContext.h"
#include "text/EditLog.h"

#include <cstdint>

struct StoryStorage;
class StoryTextBuffer;

inline constexpr lc::ErrCode kErrStoryRefBuild = 10802;     // no stories list, no new story
inline constexpr lc::ErrCode kErrStoryDefaults = 10810;     // a new story lacks its formats
inline constexpr lc::ErrCode kErrStoryRefToEnd = 10812;
inline constexpr lc::ErrCode kErrStoryRefStep = 10813;
inline constexpr lc::ErrCode kErrStoryInUse = 11302;        // the story has a Story already
inline constexpr lc::ErrCode kErrStoryBuild = 11902;
inline constexpr lc::ErrCode kErrStoryDetached = 11905;
inline constexpr lc::ErrCode kErrStoryReload = 11910;

// Change messages to a Story's listeners: {kind, count, position} (position kNoTextPos for
// none). kStoryWiden in the count asks the receiver to widen its update.
inline constexpr std::uint32_t kStoryDeleted = 0;
inline constexpr std::uint32_t kStoryInserted = 1;
inline constexpr std::uint32_t kStoryFormatted = 2;
inline constexpr std::uint32_t kStoryRedraw = 3;
inline constexpr std::uint32_t kStoryChangedInStorage = 4;
inline constexpr std::uint32_t kStoryRebuilt = 5;
inline constexpr std::uint32_t kStoryDetach = 6;
inline constexpr std::uint32_t kStoryReleaseForRefresh = 7;
inline constexpr std::uint32_t kStoryReattach = 8;
inline constexpr std::uint32_t kStoryWiden = 0x10000000;
inline constexpr std::uint32_t kNoTextPos = 0xFFFFFFFFu;

class StoryRef : public lc::toolbox::Object {
public:
    // Story `storyId` of the publication; -1 creates a new story first (CreateNewStory).
    // Fails with kErrStoryRefBuild when that fails.
    StoryRef(const PUBCONTEXT& pub, std::int32_t storyId);
    // The first story of the publication's stories list; a new one when the list is empty.
    explicit StoryRef(const PUBCONTEXT& pub);
    // The same publication and story as `other`.
    explicit StoryRef(const StoryRef* other);
    ~StoryRef() override;

    [[nodiscard]] const PUBCONTEXT& Publication() const { return m_pub; }
    [[nodiscard]] std::int32_t StoryId() const { return m_storyId; }

    // The story's index in the stories list, and the list's count in *count (may be null);
    // -1 when the list cannot be opened or the story is not there.
    std::int32_t GetStoryListIndex(std::int32_t* count) const;
    // To the first (first 1) or last (0) story: kErrStoryRefToEnd when there is none.
    [[nodiscard]] lc::ErrCode SetStoryRefToEnd(std::int16_t first);
    // To the next (1) or previous (0) story: kErrStoryRefStep when there is none.
    [[nodiscard]] lc::ErrCode StepStoryRef(std::int16_t next);
    // The story record's flags word (0 when it cannot be read).
    [[nodiscard]] std::uint16_t GetStoryFlags() const;
    [[nodiscard]] bool IsStoryFree() const;           // kStoryInTextEdit and kStoryKeptForEditor clear
    [[nodiscard]] bool IsStoryInBuffer() const;       // kStoryKeptForEditor
    [[nodiscard]] bool IsStoryLayoutLocked() const;   // kStoryInTextEdit
    [[nodiscard]] bool IsStoryUsed() const;           // kStoryPlaced
    [[nodiscard]] bool IsStoryBit2Set() const;        // kStoryNeedsCompose
    // Changes kStoryInTextEdit (when setInTextEdit) and kStoryKeptForEditor (when setKept) in
    // the stored record, then commits the store unless it is read-only or already holds
    // unsaved changes.
    [[nodiscard]] lc::ErrCode SetStoryRecordFlags(bool setInTextEdit, bool inTextEdit,
                                                  bool setKept, bool kept);
    // Deletes the story, its hyperlinks first.
    [[nodiscard]] lc::ErrCode DeleteRefStory();
    // A new story in the publication whose first TypeSpec, ParaSpec and TabSpec runs get the
    // publication's defaults; the ref names it. false (kErrStoryDefaults as the code) when it
    // could not be made; nothing is left behind.
    [[nodiscard]] bool CreateNewStory();

private:
    // The id at `index` of the stories list (-1 when there is none).
    std::int32_t IdAtIndex(std::int32_t index) const;

    PUBCONTEXT m_pub{};
    std::int32_t m_storyId = -1;
};

// The number of StoryRefs living for the publication of `store`.
[[nodiscard]] std::uint16_t StoryRefCount(HSTORE store);

class Story : public lc::toolbox::Object {
public:
    // Takes `ref` (deleted with the Story, also when construction fails). Builds the text
    // buffer (StoryTextBuffer.h: it marks the story kept for the editor and opens its storage
    // writable; with `mayTakeFromLayout` a story held by the layout text selection is taken
    // from it) and the log; fails with kErrStoryBuild when the story has a Story already (the
    // mark stays as the first one set it, the error state is the buffer's kErrStoryInUse),
    // when its storage cannot be opened or the log cannot be built.
    explicit Story(StoryRef* ref, bool mayTakeFromLayout = false);
    // Destroys the buffer (closing the storage, clearing the mark) and the log.
    ~Story() override;

    [[nodiscard]] StoryRef* Ref() const { return m_ref; }
    [[nodiscard]] EditLog* Log() const { return m_log; }
    // kNoErr while usable; the sticky code of the first failure otherwise.
    [[nodiscard]] lc::ErrCode ErrorState() const { return m_error; }
    [[nodiscard]] bool IsDetached() const { return m_detached != 0; }
    // The story's characters now (the count when it was detached, while detached).
    [[nodiscard]] std::uint32_t Length() const;
    // The open storage, opened again when it was closed for the layout view; null while
    // detached or after a failure.
    StoryStorage* Storage();
    // The story's text buffer (owned by the Story; null only after a failed build).
    StoryTextBuffer* TextBuffer() { return m_buffer; }

    lc::toolbox::Dependents& Listeners() { return m_listeners; }
    void Announce(std::uint32_t kind, std::uint32_t count, std::uint32_t position);

    // For the story's own operations (below).
    lc::ErrCode SetError(lc::ErrCode err);
    void SetDetached(std::int32_t detached) { m_detached = detached; }
    void CloseStorage();
    [[nodiscard]] lc::ErrCode OpenStorage();
    [[nodiscard]] lc::ErrCode Rebuild(StoryRef* ref, bool mayTakeFromLayout);

private:
    lc::ErrCode m_error = -1;
    StoryRef* m_ref;
    StoryTextBuffer* m_buffer = nullptr;
    EditLog* m_log = nullptr;
    lc::toolbox::Dependents m_listeners;
    std::int32_t m_detached = 0;
};

// The publication context of the story.
[[nodiscard]] const PUBCONTEXT& GetStoryPublication(const Story* story);

// Inserts `length` characters of `text` at `position`, recorded and announced (kind 1). A
// null text announces characters the caller has already put into the storage itself (kind 4
// first). While detached: kErrStoryDetached for text, nothing (the error state) without.
// The new characters take their formatting as StoryTextBuffer::InsertBufferText gives it:
// `takeNextFormat` from the character after them (the index-mark entry commands insert in
// front of the marker they go with), `callerSpec` (a SpecTriple) from the caller.
[[nodiscard]] lc::ErrCode InsertIntoStory(Story* story, std::uint32_t position,
                                          const char* text, std::uint32_t length,
                                          std::uint32_t callerFlag, bool takeNextFormat = false,
                                          const std::uint8_t* callerSpec = nullptr);
// Deletes [start, start + count): the characters go when `fullDelete`, else the caller has
// removed them already and only the bookkeeping is done. Nothing for an empty range. While
// detached: kErrStoryDetached for a full delete, nothing (the error state) otherwise.
[[nodiscard]] lc::ErrCode DeleteStoryRange(Story* story, std::uint32_t start,
                                           std::uint32_t count, bool fullDelete,
                                           std::uint32_t callerFlag);
// Types `string` (`count` bytes) over the `length` characters from `position`: character by
// character (a double-byte character whole) each replaces the next character of the range;
// what is left of the string is then inserted, or what is left of the range deleted.
[[nodiscard]] lc::ErrCode InsertStoryString(Story* story, std::uint32_t position,
                                            const char* string, std::uint32_t count,
                                            std::uint32_t length, std::uint32_t callerFlag);
// The story's title: its first characters past leading white space (characters below 32,
// the no-break space and the clean breaks of the character-class table, kClassCleanBreak), up
// to `size` - 1 of them, ending before the first character that always ends a word
// (kClassEndsWord); characters below 32 are dropped and a lead byte left at the end goes.
// NUL-terminated. Null, an empty title and the error state kErrStoryTitle when the text
// cannot be read.
inline constexpr lc::ErrCode kErrStoryTitle = 11907;
const char* GetStoryTitle(Story* story, char* out, std::uint32_t size);
void NotifyRangeFormat(Story* story, std::uint32_t start, std::uint32_t count,
                       std::uint32_t callerFlag);
void NotifyStoryFormat(Story* story);
void NotifyStoryRedraw(Story* story, std::uint32_t callerFlag);
// Replaces the text buffer by a new one built from `ref` (taken; the old ref goes), recorded as
// a reload; kErrStoryReload when it cannot be built.
[[nodiscard]] lc::ErrCode ReloadStoryText(Story* story, StoryRef* ref,
                                          bool mayTakeFromLayout = false);
class ScratchStory;
// Copies the characters and runs of [start, start + count) into `reader` (a scratch story), at
// its start or, with `atEnd`, its end. kErrStoryDetached while detached.
[[nodiscard]] lc::ErrCode ReadStoryRange(Story* story, std::uint32_t start, std::uint32_t count,
                                         ScratchStory* reader, bool atEnd);
// Writes the text of `reader` with its runs into the story at `position`, announced as an
// insertion (kind 4, recorded, kind 1). Nothing for an empty reader; kErrStoryDetached while
// detached.
[[nodiscard]] lc::ErrCode WriteReaderToStory(Story* story, std::uint32_t position,
                                             ScratchStory* reader);
// kStoryDetach or kStoryReleaseForRefresh give up the storage; kStoryReattach takes it up
// again.
[[nodiscard]] lc::ErrCode SetStoryAttachment(Story* story, std::uint32_t kind);
// Gives the storage up for a refresh and takes it up again.
[[nodiscard]] lc::ErrCode RefreshStory(Story* story);
