#include "tools/Undo.h"

#include "platform/plugmgr/EventDispatch.h"
#include "store/FrameContent.h"
#include "store/PageRecords.h"
#include "store/StoreLists.h"
#include "store/services/EditServices.h"
#include "store/services/PaletteServices.h"
#include "store/services/ViewServices.h"
#include "tools/ToolDispatch.h"
#include "tools/ToolState.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <type_traits>

static_assert(sizeof(UndoState) <= sizeof(DocumentState::undoState));
static_assert(std::is_trivially_copyable_v<UndoState>);

namespace {

// Sent around a move and its undo (no data).
constexpr std::int32_t kEventBeforeMove = 79;
constexpr std::int32_t kEventAfterMove = 80;

UndoItemState& ItemState()
{
    static UndoItemState item;
    return item;
}

void*& Committing()
{
    static void* context = nullptr;
    return context;
}

void SendEvent(std::int32_t event)
{
    lc::IgnoreCode(static_cast<lc::ErrCode>(LCSetupAndDispatchEvent(event, nullptr)),
                   "a move cannot be vetoed");
}

}  // namespace

UndoState& CurrentUndo()
{
    CurrentPubChange change;
    return *reinterpret_cast<UndoState*>(change->undoState);
}

const UndoItemState& CurrentUndoItem()
{
    return ItemState();
}

lc::ErrCode CommitUndo(void* context)
{
    UndoState& u = CurrentUndo();
    // A hook may install the next record; each runs from what was set when the commit began.
    const CommitHook a = u.commitA;
    const CommitHook b = u.commitB;
    void* const outer = Committing();
    Committing() = context;
    if (a)
        a(context);
    if (b)
        b(context);
    Committing() = outer;
    UndoState& after = CurrentUndo();
    if (after.undoString != kUndoStringNone)
        after.lastString = after.undoString;
    if (CurrentPub().pageObjects != 0)
        lc::IgnoreCode(PurgeDeletedProxies(nullptr),
                       "a counterpart left stays marked deleted until the next commit");
    return ClearUndo();
}

void* CommittingContext()
{
    return Committing();
}

lc::ErrCode ClearUndo()
{
    UndoState& u = CurrentUndo();
    const std::uint16_t last = u.lastString;
    // A duplicate after the last committed move goes by that move's offset.
    const MoveUndoData move = u.move;
    u = UndoState{};
    u.undoString = kUndoStringNone;
    u.lastString = last;
    std::copy(std::begin(move.delta), std::end(move.delta), std::begin(u.move.delta));
    std::copy(std::begin(move.negated), std::end(move.negated), std::begin(u.move.negated));
    u.move.listIds[0] = kNoUndoList;
    u.move.listIds[1] = kNoUndoList;
    ItemState() = UndoItemState{};
    return lc::kNoErr;
}

std::uint16_t RefreshUndoItem()
{
    const UndoState& u = CurrentUndo();
    if ((u.undoA || u.undoB) && u.undoString != kUndoStringBusy) {
        ItemState() = UndoItemState{true, u.undoString};
        return u.undoString;
    }
    ItemState() = UndoItemState{false, kUndoStringNone};
    return 0;
}

void RunUndoHooks(std::int16_t* toolState)
{
    const UndoState& u = CurrentUndo();
    const UndoHook a = u.undoA;
    const UndoHook b = u.undoB;
    if (a)
        a(toolState);
    if (b)
        b(toolState);
}

lc::ErrCode ClearSelection(std::int16_t* toolState, std::int32_t layer)
{
    if (!toolState)
        return lc::Fail(lc::kErrRefused);
    const EditServices* edit = nullptr;
    if (lc::ErrCode err = GetServices(&edit); err != lc::kNoErr)
        return err;
    if (*toolState >= 2 && *toolState <= 5) {
        edit->leaveTextEdit();
        *toolState = 2;
        return lc::kNoErr;
    }
    edit->deselectSegments(toolState, 1, layer);
    return lc::kNoErr;
}

void AfterCommand()
{
    // The pointer's states show the pointer in the toolbox, whatever a command chose there.
    const std::int16_t state = CurrentToolState();
    const PaletteServices* palettes = nullptr;
    if ((state == kToolPointer || state == kToolPointerSelection) &&
        GetServices(&palettes) == lc::kNoErr && palettes->toolboxButton() != kButtonPointer) {
        // Leaving the hand, the hyperlink source frames it showed are redrawn away.
        if (palettes->toolboxButton() == kButtonHand)
            CallToolHook(TheToolLoopHooks().redrawLinkFrames);
        palettes->setToolboxButton(kButtonPointer);
    }
    UpdateToolCursor();
    // FIXME(store library): a failed integrity check of the open store alerts and recovers
    // it, and a commit the store asks for is made here; the store library offers neither
    // test yet.
    RefreshUndoItem();
    // The palettes show what the command left: the selection's colours, specs and layers.
    if (palettes || GetServices(&palettes) == lc::kNoErr)
        palettes->refreshPalettes();
}

void RecordMoveUndo(std::int16_t toolState, ShortPoint centreBefore, ShortPoint centreAfter,
                    const std::int32_t delta[2], bool withCommit,
                    void (*mover)(const std::int32_t delta[2]))
{
    UndoState& u = CurrentUndo();
    u.undoA = &MoveUndoHook;
    u.commitA = withCommit ? &MoveCommitHook : nullptr;
    u.undoB = nullptr;
    u.commitB = nullptr;
    u.undoString = kUndoStringMove;
    MoveUndoData& m = u.move;
    m = MoveUndoData{};
    m.toolState = toolState;
    m.centreBefore = centreBefore;
    m.centreAfter = centreAfter;
    m.pos = SEGPOS{-1, -1, 0};
    m.delta[0] = delta[0];
    m.delta[1] = delta[1];
    m.negated[0] = -delta[0];
    m.negated[1] = -delta[1];
    // A list id left from an earlier move names a list that may be live again by now.
    m.listIds[0] = kNoUndoList;
    m.listIds[1] = kNoUndoList;
    m.mover = mover;
}

void SetMoveUndoList(int slot, std::int16_t listId)
{
    UndoState& u = CurrentUndo();
    if ((slot != 0 && slot != 1) || u.undoA != &MoveUndoHook)
        return;
    u.move.listIds[slot] = listId;
}

void MoveUndoHook(std::int16_t* /*toolState: the move keeps its own*/)
{
    UndoState& u = CurrentUndo();
    if (u.undoString != kUndoStringMove && u.undoString != kRedoStringMove)
        return;
    SendEvent(kEventBeforeMove);
    const bool undo = u.undoString == kUndoStringMove;
    const MoveUndoData m = u.move;
    const std::int32_t* apply = undo ? m.negated : m.delta;
    const bool sameView =
        m.centreBefore.h == m.centreAfter.h && m.centreBefore.v == m.centreAfter.v;
    const ViewServices* view = nullptr;
    if (!sameView && GetServices(&view) == lc::kNoErr) {
        const ShortPoint centre = undo ? m.centreBefore : m.centreAfter;
        view->centerViewOnPagePoint(centre.h, centre.v);
    }
    if (m.mover)
        m.mover(apply);
    UndoState& after = CurrentUndo();
    after.undoString = undo ? kRedoStringMove : kUndoStringMove;
    RefreshUndoItem();
    SendEvent(kEventAfterMove);
}

void MoveCommitHook(void* /*context*/)
{
    UndoState& u = CurrentUndo();
    if (u.undoString != kUndoStringMove && u.undoString != kRedoStringMove)
        return;
    // The list deleted is the one the second id names, in either state: that is the id tested.
    std::int16_t id = u.move.listIds[1];
    u.move.listIds[0] = kNoUndoList;
    u.move.listIds[1] = kNoUndoList;
    if (id == kNoUndoList || id == 0 || CurrentPub().store == 0)
        return;
    lc::IgnoreCode(DeleteStoreList(CurrentPub().store, &id),
                   "a list not deleted only takes space in the file");
}
