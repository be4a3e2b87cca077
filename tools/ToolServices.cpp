/*
 * Fills the function table through which other code reaches the tools, then registers it.
 * RegisterToolsServices works on a copy of the current table, SetToolsEntries overwrites the
 * tools' entries in it, and the text wrap, autoflow and layout modules add theirs. The lambdas
 * capture nothing, as plain function pointers require, so they look up the current tool or undo
 * state at each call.
 */
#include "tools/ToolServices.h"

#include "store/NeutralServices.h"
#include "store/services/ToolsServices.h"
#include "tools/Autoflow.h"
#include "tools/Guides.h"
#include "tools/Invalidate.h"
#include "tools/MoveSegments.h"
#include "tools/SelectionAttributes.h"
#include "tools/TempZoom.h"
#include "tools/ToolDispatch.h"
#include "tools/TextWrap.h"
#include "tools/ToolState.h"
#include "tools/Undo.h"
#include "tools/adjust/LayoutAdjust.h"

void SetToolsEntries(ToolsServices* table)
{
    table->toolState = [] { return CurrentToolState(); };
    table->updateToolCursor = &UpdateToolCursor;
    table->setToolState = [](std::int16_t state) { CurrentToolState() = state; };
    table->setUndo = [](std::int16_t kind, std::int16_t stringId, void (*undo)(),
                        void (*finalise)()) {
        UndoState& u = CurrentUndo();
        u.kind = kind;
        u.undoString = static_cast<std::uint16_t>(stringId);
        u.plainUndo = undo;
        u.plainCommit = finalise;
        // The undo record's hooks take an argument but the caller's do not, so the caller's is
        // kept in plainUndo and fetched when the adapter runs. A null hook leaves undoA null too,
        // so no adapter stands in for it.
        u.undoA = undo ? [](std::int16_t*) {
            if (void (*hook)() = CurrentUndo().plainUndo)
                hook();
        } : UndoHook{nullptr};
        u.commitA = finalise ? [](void*) {
            if (void (*hook)() = CurrentUndo().plainCommit)
                hook();
        } : CommitHook{nullptr};
        // Cleared so that no second hook of an earlier action stays with the new one.
        u.undoB = nullptr;
        u.commitB = nullptr;
        // Comes last, when the record is complete.
        RefreshUndoItem();
    };
    table->clearUndo = [] { lc::IgnoreCode(ClearUndo(), "clearing cannot fail"); };
    table->commitUndo = [] { lc::IgnoreCode(CommitUndo(nullptr), "a commit answers kNoErr"); };
    table->commitContext = &CommittingContext;
    table->exitToolMode = [](std::int16_t) {
        lc::IgnoreCode(ExitToolMode(&CurrentToolState()), "a failed flush leaves the tool as it was");
    };
    table->computeMaxViewScale = [] { ComputeMaxViewScale(); };
    table->toolboxButtonOfState = &ToolboxButtonOfState;
    table->invalSegment = &InvalSegment;
    table->invalLayerSegs = &InvalLayerSegments;
    table->invalPubView = &InvalPubView;
    table->drawSegHandles = &DrawSegHandles;
    table->limitMoveToPasteboard = &PinOffsetToPasteboard;
    table->setGuidesUndo = &SetGuidesUndo;
    table->setColumnGuides = &SetDefaultMasterColumnGuides;
    table->getSelectionFeatureWords = &GetSelectionFeatureWords;
    SetTextWrapEntries(table);
    SetAutoflowEntries(table);
    SetLayoutAdjustEntries(table);
}

lc::ErrCode RegisterToolsServices()
{
    const ToolsServices* current = nullptr;
    // The pointer is followed only after kNoErr. Changes go to the copy, so the registered table
    // stays as it was until RegisterServices.
    ToolsServices table = GetServices(&current) == lc::kNoErr ? *current : NeutralTools();
    SetToolsEntries(&table);
    return RegisterServices(table);
}
