// The edit log of an open story and the text positions that follow its edits.
//
// A Story (StoryObject.h) records every change of its text in its EditLog; nothing else
// writes the log. A TextPos is a character offset stamped with the log entry at which it was
// last valid: edits are never pushed to the positions, each position replays the entries it
// missed just before it is read. Every live position holds one reference on the entry its
// stamp names, and the log drops entries from its front once nobody references them.
//
//   TextPos pos;
//   InitTextPos(&pos, story, 0);          // offset 0, bias 0
//   ... story edits ...
//   SetTextPosOffset(&pos, 10);           // replays first, then clamps to the story length
//   ReleaseTextPos(&pos);                 // before the Story goes
//
// The entry list is a toolbox list, whose indexes are 16-bit: a log holds at most
// kMaxEditLogEntries entries. An edit that would go past that is refused with
// kErrEditLogFull, and the positions are not touched.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"
#include "platform/toolbox/List.h"
#include "platform/toolbox/Object.h"

#include <cstddef>
#include <cstdint>

class Story;
class PositionList;

inline constexpr lc::ErrCode kErrEditLogBuild = 11002;   // the entry list cannot be built
inline constexpr lc::ErrCode kErrEditLogFull = 11004;    // the entry list cannot grow
inline constexpr std::int16_t kMaxEditLogEntries = lc::toolbox::kMaxListCount;

// Entry kinds. Kinds from kEditReload up put a replayed position at the story end (bias 1)
// or at 0 (bias 0).
inline constexpr std::int32_t kEditDelete = 0;
inline constexpr std::int32_t kEditInsert = 1;
inline constexpr std::int32_t kEditReload = 5;
inline constexpr std::int32_t kEditDetach = 6;
inline constexpr std::int32_t kEditRelease = 7;
inline constexpr std::int32_t kEditReattach = 8;

struct EditLogEntry {
    std::int32_t kind;
    std::uint32_t position;
    std::int32_t length;
    std::int32_t references;   // positions on this entry (not bounded by the 16-bit count)
};

struct TextPos;

class EditLog : public lc::toolbox::Object {
public:
    // The first, blank entry appended with no references, base stamp 0; construction fails
    // with kErrEditLogBuild when the list cannot be built.
    explicit EditLog(Story* story);
    ~EditLog() override = default;

    // Fills the newest entry with the edit and appends a new blank one. kErrEditLogFull,
    // nothing changed, when the list is at kMaxEditLogEntries or cannot grow.
    [[nodiscard]] lc::ErrCode RecordEdit(std::int32_t kind, std::uint32_t position,
                                         std::int32_t length);
    // One more reference on the newest entry; its stamp.
    std::int32_t TakeLogStamp();
    // One reference less on the entry `stamp` names, then the unreferenced entries at the
    // front dropped (the newest never).
    void ReleaseLogStamp(std::int32_t stamp);
    // Brings one position (offset, stamp) up to date; the offset ends within 0 .. length.
    void ReplayEditLog(std::uint32_t* offset, std::int32_t* stamp, std::int32_t bias);
    // The same for `count` positions `stride` bytes apart, the first at `first`.
    void ReplayEditLogMany(TextPos* first, std::size_t stride, std::int32_t count);

    // Whether RecordEdit would be refused for want of room in the list's 16-bit count.
    [[nodiscard]] bool IsFull() const { return m_entries.Count() >= kMaxEditLogEntries; }
    [[nodiscard]] std::int32_t NewestStamp() const { return m_base + m_entries.Count() - 1; }
    [[nodiscard]] std::int32_t BaseStamp() const { return m_base; }
    [[nodiscard]] std::int16_t EntryCount() const { return m_entries.Count(); }
    // The owning story's length (characters) now.
    [[nodiscard]] std::uint32_t StoryLength() const;
    [[nodiscard]] Story* OwningStory() const { return m_story; }

private:
    EditLogEntry* Entry(std::int16_t index);
    // Applies the entries from the position's own to the newest; `dropped` carries the
    // leading run of entries found unreferenced.
    void ReplayOne(std::uint32_t* offset, std::int32_t* stamp, std::int32_t bias,
                   std::int16_t* dropped);
    void DropFront(std::int16_t count);

    Story* m_story;
    lc::toolbox::List m_entries;
    std::int32_t m_base = 0;
};

// A place in the text of an open story. Copied only with the operations below.
struct TextPos {
    EditLog* log = nullptr;
    std::int32_t stamp = 0;
    std::uint32_t offset = 0;
    std::int32_t bias = 0;   // 1: moves behind text inserted exactly at it
};

void InitTextPos(TextPos* pos, Story* story, std::int32_t bias);
void CopyTextPos(TextPos* pos, TextPos* other);
void CopyTextPosBias(TextPos* pos, TextPos* other, std::int32_t bias);
void AssignTextPos(TextPos* pos, TextPos* other);
void ReleaseTextPos(TextPos* pos);
// Brings the position up to date when its stamp is older than the newest.
void UpdateTextPos(TextPos* pos);
// The (replayed) offset.
std::uint32_t TextPosOffset(TextPos* pos);
std::int32_t CompareTextPos(TextPos* pos, TextPos* other);
void NextTextPos(TextPos* pos);
void PrevTextPos(TextPos* pos);
void OffsetTextPos(TextPos* pos, std::int32_t delta);
void BackTextPos(TextPos* pos, std::int32_t delta);
void SetTextPosOffset(TextPos* pos, std::uint32_t offset);

// A fresh position with the same log, offset and bias as `pos` (replayed) and its own stamp.
void CloneTextPos(TextPos* pos, TextPos* out);
// Over one character: two bytes for the lead byte of a double-byte character (the run's font
// decides), else one. Not past the story end.
void NextCharTextPos(TextPos* pos);
// Whether the position starts a word: offset 0, the story end, or after a character that
// always ends a word (kClassEndsWord of the character-class table).
[[nodiscard]] bool IsWordStartPos(TextPos* pos);
// Walking `count` bytes of the `length` bytes of `text` (in `script`) by characters: 1 when
// the walk overshoots (the boundary splits a double-byte character), -1 when the byte at the
// boundary is a lead byte, 0 otherwise (also at or past the end of the text).
[[nodiscard]] std::int32_t DbcsBoundaryKind(std::int16_t script, const char* text,
                                            std::uint32_t length, std::uint32_t count);
// A new movable block (in *handle, left locked) holding the `count` characters from the
// position; its bytes are answered. Null and a null handle when fewer characters remain or
// memory fails.
char* CopyTextFromPos(TextPos* pos, std::uint32_t count, HGLOBAL* handle);
// Whether the position is at a paragraph start: offset 0, the story end, or after the
// paragraph mark 13.
[[nodiscard]] bool IsParaStartPos(TextPos* pos);

// A text block of the story holding the character before the position, with up to 200
// characters of the block before that character where the story has them (TextBlockAround of
// the buffer): *offsetInBlock the position minus the block's start, *blockLength the block's
// length. For position 0 the block at the start. Null (outputs 0) for an empty story or when
// the text cannot be read.
const char* GetTextBefore(TextPos* pos, std::uint32_t* offsetInBlock,
                          std::uint32_t* blockLength);
// The searches of find and change forward from the position up to `end` (inclusive), safe
// for double-byte text: a match on the trail byte of a double-byte character is passed over,
// as is a match of a search character of 0x80 or above in text set in a single-byte font.
// The position moves to the match (true) or past the searched span (false). The rules of
// `a`, `b` and `pattern` are those of StoryTextBuffer::FindCharInText.
bool FindCharFrom(TextPos* pos, char a, char b, std::uint32_t end, const char* pattern);
// A pair (big-endian 16-bit) of the character and the next equal to a or b.
bool FindCodeFrom(TextPos* pos, std::uint16_t a, std::uint16_t b, std::uint32_t end);
// A character a or b (*kind 1) or a pair c, d or e (*kind 2).
bool FindCharOrCodeFrom(TextPos* pos, char a, char b, std::uint16_t c, std::uint16_t d,
                        std::uint16_t e, std::uint32_t end, std::int16_t* kind);

inline constexpr lc::ErrCode kErrPositionListBuild = 11802;
inline constexpr lc::ErrCode kErrPositionListSentinel = 11804;

// A sorted list of positions into one story, each followed by a payload of a fixed size
// (the story editor's line starts). The last element is the end sentinel, a bias-1 position
// at the story end; offsets ascend, and apart from the element just in front of the sentinel
// no two are equal. Stored offsets are read only after ReplayPositionList.
class PositionList : public lc::toolbox::Object {
public:
    PositionList(Story* story, std::int32_t bias, std::uint16_t payloadBytes);
    // Releases every element's stamp.
    ~PositionList() override;

    [[nodiscard]] std::int16_t Count() const { return m_elements.Count(); }
    [[nodiscard]] Story* GetFirstListStory();
    // The first element whose offset is not below the position's; its index in *index.
    // Replays the position and the probed elements only. Null when the list is empty.
    TextPos* FindPositionSlot(TextPos* pos, std::int16_t* index);
    [[nodiscard]] bool HasPosition(TextPos* pos);
    // A copy of the position (own stamp, the list's bias) at its slot, unless an element with
    // that offset is there already (then its index); an equal offset at the sentinel still
    // goes in front of it. -1 when the list cannot grow; nothing changes then.
    std::int16_t InsertPosition(TextPos* pos);
    void RemovePositionAt(std::int16_t index);
    void RemoveLeadingPositions(std::int16_t count);
    void RemovePositionsBeforeEnd(std::int16_t count);
    void ClearPositionList();
    // The stored offset (not replayed); 0 past the end.
    [[nodiscard]] std::uint32_t PositionOffsetAt(std::int16_t index);
    // Copies `count` bytes (0: the whole payload) into the payload of element `index` at
    // `at`; what would pass the payload's end is not copied.
    void SetPositionData(std::int16_t index, const void* data, std::uint16_t count,
                         std::uint16_t at);
    // Copies the payload of element `index` (m_payload bytes) into `out`; false past the end.
    bool ReadPositionData(std::int16_t index, void* out);
    void ReplayPositionList();

private:
    TextPos* At(std::int16_t index);
    void RemoveRange(std::int16_t first, std::int16_t count);

    std::int32_t m_bias;
    std::uint16_t m_payload;
    std::uint16_t m_stride;   // TextPos and payload, rounded up to keep positions aligned
    lc::toolbox::List m_elements;
};
