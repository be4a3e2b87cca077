// The typing undo: a whole run of typing at the text selection undone and redone as one
// operation of the one-level undo (tools/Undo.h). Text that the typing removed is kept in an
// undo story on the application's scratch store; the range of the selection's story that was
// typed under the record is TextEdit().undoTypedStart/undoTypedEnd.
//
//   BeginTextChange -> PrepareTypingUndo   // a new record after any other operation
//   DeleteTextRange                        // earlier text removed goes into the undo story
//   EndTextChange                          // the Undo item shows 10228, or the record goes
//   Undo command    -> UndoTypingProc      // typed text out, the undo story's text back in;
//                                          // the item now shows 10229 and offers the way back
//   any other operation -> CommitUndo -> DropTypingUndo
#pragma once

#include "edit/TextSelection.h"
#include "platform/base/ErrCode.h"
#include "store/PubContext.h"

#include <cstdint>

struct StoryStorage;
struct TextEditChange;

// Undo item texts: typing and its way back; Clear of text and its way back.
inline constexpr std::uint16_t kUndoStringTyping = 10228;
inline constexpr std::uint16_t kRedoStringTyping = 10229;
inline constexpr std::uint16_t kUndoStringDeleteText = 10237;
inline constexpr std::uint16_t kRedoStringDeleteText = 10238;
// The alert context of a failed undo of typing.
inline constexpr std::int16_t kUndoTypingAlert = 8103;

#pragma pack(push, 1)
// What the typing undo keeps beside the undo story: the item text the record shows after it
// ran once, the undo story's id on the scratch store (-1 none), the three selection ends as
// offsets back from the end of the range the record started at, the selection unit, and the
// paragraph and tab specs in force at that end; and how many characters at the undo story's
// end lay after the typed range (Delete at the typed end), past that end.
struct TypingUndoRecord {
    std::uint16_t oppositeString;
    std::int32_t undoStoryId;
    std::uint32_t anchorOffset;
    std::uint32_t extAnchorOffset;
    std::uint32_t activeOffset;
    std::int16_t selUnit;
    std::uint8_t paraSpec[kTypingParaSpecSize];
    std::uint8_t tabSpec[kTypingTabSpecSize];
    std::uint32_t appendedCount;
};
#pragma pack(pop)
static_assert(sizeof(TypingUndoRecord) == 2 + 4 + 12 + 2 + 92 + 164 + 4);

// The one record (like the text selection, it belongs to the publication being edited).
[[nodiscard]] TypingUndoRecord& TypingUndo();

// A publication context on the scratch store (the defaults store) in which undo stories are
// made: its stories list is made there on first use. kErrRefused without a defaults store.
[[nodiscard]] lc::ErrCode ScratchPubContext(PUBCONTEXT* ctx);

// At the begin of a text change: the previous operation made final unless it is typing; a new
// typing record (hooks, item 10228) after any other operation, with its undo story. A change
// that does not continue where the typing left off restarts the record (SaveUndoText).
[[nodiscard]] lc::ErrCode PrepareTypingUndo(TextEditChange* change);
// Restarts the record from the selection as it is: the undo story emptied, the ends' offsets,
// the unit and the paragraph specs at the range's end kept, nothing typed yet.
[[nodiscard]] lc::ErrCode SaveUndoText(TextEditChange* change);
// The record's undo story opened writable (into TextEdit().undoStory) when it is closed.
[[nodiscard]] lc::ErrCode OpenTypingUndoStory();

// The undo hook: the typed range deleted, the undo story's text put back, the selection and
// the paragraph's specs as they were; the item swapped to the opposite direction. A failure is
// shown with alert context 8103 and leaves no undo.
void UndoTypingProc(std::int16_t* state);
// The commit hook: nothing typed, the undo story closed and deleted.
void DropTypingUndo(void* context);

// Closes the storage in *storage (when any; the slot becomes null) and, when storyId is not
// null and names a story, deletes that story from the scratch store (the id becomes -1). The
// first failure's code.
[[nodiscard]] lc::ErrCode ReleaseUndoStory(StoryStorage** storage, std::int32_t* storyId);
