// The text buffer of a Story: the part that reads and changes the story's text.
//
// It opens the story's StoryStorage on demand, keeps one text block of the character stream
// locked as a cache for reads by offset, keeps the story length in step with every edit,
// applies insertions and deletions to the characters and every per-character list with
// roll-back, holds the formatting that text typed at the very end of the story will get (the
// end-format block) and offers the character searches of find and change.
//
//   StoryTextBuffer* buffer = story->TextBuffer();
//   const char* c = buffer->CharAt(10);                 // a static zero byte past the end
//   std::uint32_t n = 0;
//   const char* block = buffer->TextBlockAt(0, &n);     // n bytes readable from there
//
// Building one sets kStoryKeptForEditor in the story record; destroying it clears the bit
// again. The error state is sticky: after a failure every operation answers it.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"
#include "platform/toolbox/Dependents.h"
#include "platform/toolbox/Object.h"
#include "text/RunLists.h"

#include <cstddef>
#include <cstdint>

struct StoryStorage;
class StoryRef;

inline constexpr lc::ErrCode kErrBufferBuild = 11302;      // story held, or storage not opened
inline constexpr lc::ErrCode kErrBufferDelete = 11310;
inline constexpr lc::ErrCode kErrBufferInsert = 11313;
inline constexpr lc::ErrCode kErrBufferSpecKind = 11314;
inline constexpr lc::ErrCode kErrBufferOpen = 11320;
inline constexpr lc::ErrCode kErrBufferEndFormat = 11323;
inline constexpr lc::ErrCode kErrBufferNextBlock = 11324;

// Spec kinds of SpecAt, FormatRunAt, RunIndexAt and FindSpecSpan.
inline constexpr std::int16_t kSpecType = 0;
inline constexpr std::int16_t kSpecPara = 1;
inline constexpr std::int16_t kSpecTab = 2;

// The end-format block: a SpecTriple (TabSpec at 0, ParaSpec at 164, TypeSpec at 256).
inline constexpr std::size_t kEndFormatTabAt = 0;
inline constexpr std::size_t kEndFormatParaAt = 164;
inline constexpr std::size_t kEndFormatTypeAt = 256;
inline constexpr std::size_t kEndFormatSize = 294;

// The marker character that anchors a hyperlink source or an anchor.
inline constexpr char kMarkerChar18 = 18;

class StoryTextBuffer : public lc::toolbox::Object {
public:
    // Copies `ref` (the caller keeps it). Fails with kErrBufferBuild when another buffer holds
    // the story (kStoryKeptForEditor), when the layout text selection holds it
    // (kStoryInTextEdit) and `mayTakeFromLayout` is false or ending that selection does not
    // free it, or when the storage cannot be opened.
    StoryTextBuffer(const StoryRef* ref, bool mayTakeFromLayout);
    // Closes the storage, frees the end-format block, leaves the publication's list of open
    // buffers and clears kStoryKeptForEditor.
    ~StoryTextBuffer() override;

    // The story's characters (as last known while the storage is closed).
    [[nodiscard]] std::uint32_t Length() const;
    [[nodiscard]] lc::ErrCode ErrorState() const { return m_error; }
    [[nodiscard]] StoryRef* Ref() const { return m_ref; }
    [[nodiscard]] bool IsPlaced() const { return m_placed != 0; }

    // The open storage, opened on demand; null on error.
    StoryStorage* Storage();
    // Opens the story's storage writable, or takes `given` as borrowed (never closed by the
    // buffer). kErrBufferOpen when it cannot be opened (the storage stays null).
    [[nodiscard]] lc::ErrCode OpenBufferStorage(StoryStorage* given);
    // Closes an owned storage (an earlier error state is kept); a borrowed one is only
    // forgotten when `forgetBorrowed`. Unlocks the end-format block, clears the block cache.
    void CloseBufferStorage(bool forgetBorrowed);
    [[nodiscard]] bool IsStorageOpen() const { return m_storage != nullptr; }
    void SetPlacedFlag(bool placed) { m_placed = placed ? 1 : 0; }
    // kStoryNeedsCompose as held by the open storage (0 when it cannot be opened).
    [[nodiscard]] std::int16_t IsBufferStoryBit2Set();

    // The block cache. Drop it before anything changes the storage.
    void DropBlockCache();
    // The character at `offset`; a pointer to a static zero byte when there is none.
    const char* CharAt(std::uint32_t offset);
    // The rest of the block holding `offset` and, in *length, its length from there; null
    // (length 0) past the end.
    const char* TextBlockAt(std::uint32_t offset, std::uint32_t* length);
    // The block after the cached one; null at the end, and null with the error state
    // kErrBufferNextBlock when the store cannot read it.
    const char* NextTextBlock(std::uint32_t* length);
    // A block holding *offset with up to 200 characters before it; *offset comes back as the
    // block's start, *length its length.
    const char* TextBlockAround(std::uint32_t* offset, std::uint32_t* length);

    // The formatting record of `kind` in force at `offset` (the end-format block's part at the
    // story end when it applies; else the run holding the offset, or with `before` the run of
    // the character before it). Null and *err on failure (kErrBufferSpecKind for another kind).
    const std::uint8_t* SpecAt(std::int16_t kind, std::uint32_t offset, bool before,
                               lc::ErrCode* err);
    // The run of the kind's list holding `position` (bias 1: a position at a run's end belongs
    // to the next run; bias 0: to the run that ends there), its offset in the run and length.
    // With `record`, the run's record is copied there too (`recordSize` bytes at most).
    [[nodiscard]] lc::ErrCode RunIndexAt(std::int16_t kind, std::uint32_t position,
                                         std::int32_t bias, std::int32_t* runIndex,
                                         std::uint32_t* offsetInRun, std::uint32_t* runLength,
                                         std::uint8_t* record = nullptr,
                                         std::size_t recordSize = 0);
    // The run record at `runIndex` of the kind's run list; null and *err on failure. With
    // `recordSize`, the size of the list's records too.
    const std::uint8_t* FormatRunAt(std::int16_t kind, std::int32_t runIndex, lc::ErrCode* err,
                                    std::size_t* recordSize = nullptr);
    // FindRunSpan over the kind's run list for [from, to).
    [[nodiscard]] lc::ErrCode FindSpecSpan(std::int16_t kind, std::uint32_t from,
                                           std::uint32_t to, RunSpan* span);

    // Sets the end-format block: each part given without a mask is copied whole, with a mask
    // merged into the one in force at the story end; parts not given come from there.
    // kErrBufferEndFormat when a spec cannot be found (the block is freed).
    [[nodiscard]] lc::ErrCode SetEndFormat(const std::uint8_t* typeSpec,
                                           const std::uint8_t* typeMask,
                                           const std::uint8_t* paraSpec,
                                           const std::uint8_t* paraMask,
                                           const std::uint8_t* tabSpec,
                                           const std::uint8_t* tabMask);
    // The block locked (kEndFormatSize bytes), null when there is none.
    std::uint8_t* GetEndFormat();
    void UnlockEndFormat();
    void FreeEndFormat();
    [[nodiscard]] bool HasEndFormat() const { return m_endFormat != 0; }

    // Inserts *length characters of `text` at `offset` (*length 0: the string length of
    // `text`; *length comes back as the count inserted). The characters take their formatting
    // from the end-format block at the story end, else from the character before the offset
    // (the one at it with `takeNext`), else from `callerSpec` (a SpecTriple) when given. More
    // than 65,535 characters, or any failure, is kErrBufferInsert with the story unchanged.
    [[nodiscard]] lc::ErrCode InsertBufferText(std::uint32_t offset, const char* text,
                                               std::uint32_t* length, bool takeNext,
                                               const std::uint8_t* callerSpec);
    // Deletes [first, last). *spread (may be null) gets the number of characters past `last`
    // whose paragraph formatting changed as the joined paragraph took the first one's.
    [[nodiscard]] lc::ErrCode DeleteBufferText(std::uint32_t first, std::uint32_t last,
                                               std::uint32_t* spread);
    // Length bookkeeping for text the caller changed in the storage itself.
    void NoteInserted(std::uint32_t offset, std::uint32_t count);
    void NoteDeleted(std::uint32_t first, std::uint32_t last);

    // Whether `pattern` begins with a link code ("^" and the link source or anchor letter of
    // the caret table) that the marker 18 at `offset` answers to.
    bool IsMarkerOfPattern(std::uint32_t offset, const char* pattern);
    // The searches of find and change: from *offset to `end` inclusive; *offset ends at the
    // match (answer true) or past the end (false).
    // A character equal to a or b (the rules for the marker 18 and for `pattern`, a
    // NUL-terminated pattern string that may be null, are those of find).
    bool FindCharInText(char a, char b, std::uint32_t* offset, std::uint32_t end,
                        const char* pattern);
    // A big-endian 16-bit pair of the character and the next one equal to a or b.
    bool FindCodeInText(std::uint16_t a, std::uint16_t b, std::uint32_t* offset,
                        std::uint32_t end);
    // A character a or b (*kind 1), or a pair c, d or e (*kind 2).
    bool FindCharOrCodeInText(char a, char b, std::uint16_t c, std::uint16_t d,
                              std::uint16_t e, std::uint32_t* offset, std::uint32_t end,
                              std::int16_t* kind);

    // The close callback of the list of open buffers: CloseBufferStorage, keeping a borrowed
    // storage.
    static void CloseCallback(void* buffer);

private:
    lc::ErrCode Fail(lc::ErrCode err);
    void Unregister();
    const char* LoadBlockAt(std::uint32_t offset);
    bool EndsWithParaMark();
    HSTORELIST SpecList(std::int16_t kind, RunCache** cache);

    lc::ErrCode m_error = -1;
    StoryRef* m_ref = nullptr;
    std::int32_t m_placed = 0;
    std::uint32_t m_length = 0;
    StoryStorage* m_storage = nullptr;
    std::int32_t m_borrowed = 0;
    const char* m_block = nullptr;        // the locked text block
    std::uint32_t m_blockStart = 0;
    std::uint16_t m_blockLength = 0;      // 0xFFFF for 65,535 or more
    std::uint32_t m_blockFullLength = 0;
    HGLOBAL m_endFormat = 0;
    std::uint8_t* m_endFormatLocked = nullptr;
    bool m_marked = false;
    bool m_registered = false;
    // Listed with the publication's open-publication entry, whose flush and close
    // broadcasts close the storage (reopened on demand); leaves the entry when destroyed.
    struct StoreListener : lc::toolbox::Dependent {
        StoryTextBuffer* buffer = nullptr;
    } m_storeListener;
};

// Closes the storage of every buffer of the publication of `store` (each reopens it on
// demand). Every buffer is on this list from its build to its destruction.
void CloseStoryBuffersOf(HSTORE store);

// Case mapping of the searches: the byte through a table built once from the system's
// upper-case / lower-case mapping. 0 (the character unchanged) when the table cannot be built.
std::int16_t UpperCaseChar(char* c);
std::int16_t LowerCaseChar(char* c);
