// One-level undo: the one undoable operation each publication keeps, how it is undone and how
// it is made final, and the Edit menu's Undo item that shows it.
//
// The record lives in the current publication's state (DocumentState's undo area), so it goes
// with the publication when another one becomes current. Every undoable operation follows one
// protocol:
//
//   CommitUndo(nullptr);                  // the previous operation becomes final
//   ... the work ...
//   UndoState& u = CurrentUndo();
//   u.undoA = &MyUndoHook;  u.commitA = &MyCommitHook;  u.undoString = kUndoStringMove;
//   RefreshUndoItem();
//
// An undo hook that supports redo switches undoString to its partner (id + 1) and back and
// calls RefreshUndoItem itself. 10211 means nothing can be undone; 0 means an operation is
// under way (Undo stays unavailable even when hooks are set).
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "store/Segment.h"

#include <cstdint>

inline constexpr std::uint16_t kUndoStringNone = 10211;
inline constexpr std::uint16_t kUndoStringBusy = 0;
inline constexpr std::uint16_t kUndoStringMove = 10212;
inline constexpr std::uint16_t kRedoStringMove = 10213;
inline constexpr std::uint16_t kUndoStringDelete = 10218;
inline constexpr std::uint16_t kRedoStringDelete = 10219;
inline constexpr std::uint16_t kUndoStringClear = 10220;
inline constexpr std::uint16_t kRedoStringClear = 10221;
inline constexpr std::uint16_t kUndoStringClipboard = 10222;
inline constexpr std::uint16_t kRedoStringClipboard = 10223;

// Undo hooks take the tool-state word the Undo command passes on; commit hooks the context
// handed to CommitUndo (an event record or null).
using UndoHook = void (*)(std::int16_t* toolState);
using CommitHook = void (*)(void* context);

// No stored list (the saved list ids of a move).
inline constexpr std::int16_t kNoUndoList = -1;

// What a move saves for its undo.
struct MoveUndoData {
    std::int16_t toolState;
    ShortPoint centreBefore;
    ShortPoint centreAfter;
    SEGPOS pos;
    std::int32_t negated[2];
    std::int32_t delta[2];
    std::int16_t baselineBefore;
    std::int16_t baselineAfter;
    // The store lists saved for the undo: the first written by the move of the selection, the
    // second by the control palette's move of a polygon; kNoUndoList (or 0) none.
    std::int16_t listIds[2];
    // Moves the selection by a delta again (the undo and the redo).
    void (*mover)(const std::int32_t delta[2]);
};

// The record (lives in DocumentState's undo area).
struct UndoState {
    std::uint16_t undoString;
    std::uint16_t lastString;   // what the last commit replaced, unless that was 10211
    UndoHook undoA;
    CommitHook commitA;
    UndoHook undoB;
    CommitHook commitB;
    // The plain hooks of the tools table's setUndo (ToolsServices.h), run by the record's
    // own hooks; the kind that operation gave.
    void (*plainUndo)();
    void (*plainCommit)();
    std::int16_t kind;
    // The tool word of the deleting command; the saved place of an operation.
    std::int16_t savedToolWord;
    MoveUndoData move;
};

// The current publication's record.
[[nodiscard]] UndoState& CurrentUndo();

// The two application-wide words the Edit menu reads for its Undo item.
struct UndoItemState {
    bool enabled = false;
    std::uint16_t stringId = kUndoStringNone;
};
[[nodiscard]] const UndoItemState& CurrentUndoItem();

// Makes the current operation final: commit hook A then B (each when set) with `context`, the
// undo string kept as the last one (unless it was 10211), the deleted counterparts removed from
// the page, and the record cleared. kNoErr.
lc::ErrCode CommitUndo(void* context);
// The context of the CommitUndo whose hooks are running; null outside them.
[[nodiscard]] void* CommittingContext();
// Forgets the operation without running any hook (the last string id stays). kNoErr.
lc::ErrCode ClearUndo();
// Publishes the Undo item from the record: the undo string when a hook is set and the string
// is not 0 (enabled), else disabled with 10211. Answers the string shown enabled, else 0.
std::uint16_t RefreshUndoItem();
// The Undo command: undo hook A, then B, each when set, with toolState.
void RunUndoHooks(std::int16_t* toolState);

// Ends the current selection: in the text states (2-5) text editing ends; otherwise the
// page's selected objects are deselected, all of them (layer -1) or those of layer `layer`.
lc::ErrCode ClearSelection(std::int16_t* toolState, std::int32_t layer);

// Housekeeping after a command, a key or a mouse press: the pointer's states (6, 7) show the
// pointer button in the toolbox, the tool's cursor is brought up to date and the Undo item
// published.
void AfterCommand();

// The record of a move of the selection by `delta` (page units), made after the move: undo
// hook MoveUndoHook, commit hook MoveCommitHook when withCommit, the centres before and after,
// string 10212; `mover` moves the selection by a delta for the undo and the redo. Both saved
// list ids start at none for every move; the move then names the list it saved with
// SetMoveUndoList. The caller refreshes the Undo item.
void RecordMoveUndo(std::int16_t toolState, ShortPoint centreBefore, ShortPoint centreAfter,
                    const std::int32_t delta[2], bool withCommit,
                    void (*mover)(const std::int32_t delta[2]));
// Names the store list saved for the undo of the current move: slot 0 the selection mover's,
// slot 1 the control palette's polygon move. Nothing when the record holds no move.
void SetMoveUndoList(int slot, std::int16_t listId);
// The move's hooks (installed by RecordMoveUndo; public for their tests).
void MoveUndoHook(std::int16_t* toolState);
void MoveCommitHook(void* context);
