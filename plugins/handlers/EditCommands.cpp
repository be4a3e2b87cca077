/*
 * Cut, copy, paste and clear work on the story window's text while the story editor is active, and
 * otherwise on the layout selection once the current tool state allows it. The layout copy, the
 * object delete and the multiple paste go through one replaceable table of function pointers,
 * while the plain paste and select-all call the edit code directly. Cut and clear share a delete
 * step, which gets the address of the program's own tool state rather than a copy.
 */
#include "plugins/handlers/EditCommands.h"

#include "plugins/commands/HandlerFrame.h"

#include "edit/Select.h"
#include "edit/TextClick.h"
#include "edit/TextTyping.h"
#include "edit/clipboard/CopyPaste.h"
#include "storyeditor/StoryEditMenu.h"
#include "storyeditor/StoryWindow.h"
#include "tools/ToolState.h"

namespace {

// What the paste answers when the clipboard holds nothing it can paste.
constexpr lc::ErrCode kErrNothingToPaste = 6006;
constexpr lc::ErrCode kErrNothingToPasteHere = 6007;

EditCommandHooks DefaultHooks()
{
    // Value-initialised, so pasteMultiple and setPasteOffsets start null; their commands answer
    // kErrNotAvailable until something fills them in.
    EditCommandHooks h{};
    h.copySelection = [] { return CopySelectionToClipboard(); };
    h.deleteSelection = [](std::int16_t* toolState) { return DeleteSelectedSegments(toolState); };
    return h;
}

EditCommandHooks& Hooks()
{
    static EditCommandHooks hooks = DefaultHooks();
    return hooks;
}

// The selected text (tool state 5) or the selected objects deleted: the deleting half of Cut
// and Clear.
lc::ErrCode DeleteSelection(std::int16_t* toolState)
{
    if (*toolState == kToolTextRange) {
        DeleteSelectedText(toolState);
        return lc::kNoErr;
    }
    return Hooks().deleteSelection(toolState);
}

}  // namespace

EditCommandHooks& EditCommandHooksNow() { return Hooks(); }

// Assigns into the same table, so references taken earlier stay valid, and the two paste entries
// go back to null.
void ResetEditCommandHooks() { Hooks() = DefaultHooks(); }

lc::ErrCode CmdCut(CMDCONTEXT*)
{
    if (IsStoryEditorActive())
        return StoryCutSelection(CurrentStoryEditorWindow());
    std::int16_t& state = CurrentToolState();
    if (state < kToolTextIdle)
        return kErrNotAvailable;
    // Only what reached the clipboard may go from the page.
    if (lc::ErrCode err = Hooks().copySelection(); err != lc::kNoErr)
        return err;
    return DeleteSelection(&state);
}

lc::ErrCode CmdCopy(CMDCONTEXT*)
{
    if (IsStoryEditorActive())
        return StoryCopySelection(CurrentStoryEditorWindow());
    if (CurrentToolState() < kToolTextIdle)
        return kErrNotAvailable;
    return Hooks().copySelection();
}

lc::ErrCode CmdPaste(CMDCONTEXT*)
{
    if (IsStoryEditorActive())
        return StoryPasteAtSelection(CurrentStoryEditorWindow());
    if (CurrentToolState() <= kToolNoPub)
        return kErrNotAvailable;
    const lc::ErrCode err = PasteObjects(kPasteNudged, 0, 0);
    // Both nothing-to-paste codes become kErrNotAvailable, the same answer as for a tool state
    // that does not allow pasting; other codes pass through.
    return err == kErrNothingToPaste || err == kErrNothingToPasteHere ? kErrNotAvailable : err;
}

lc::ErrCode CmdPasteMultiple(CMDCONTEXT* c)
{
    if (IsStoryEditorActive())
        return kErrNotInStoryEditor;
    if (CurrentToolState() <= kToolNoPub || !Hooks().pasteMultiple)
        return kErrNotAvailable;
    if (!c->params)
        return kErrNoParamBlock;
    std::int16_t count = 0;
    std::int32_t offsets[2] = {};
    if (lc::ErrCode err = ShortArg(c, 0, &count); err != lc::kNoErr)
        return err;
    for (std::int16_t i = 0; i < 2; ++i)
        if (lc::ErrCode err = LongArg(c, static_cast<std::int16_t>(i + 1), &offsets[i]); err != lc::kNoErr)
            return err;
    return Hooks().pasteMultiple(count, offsets[0], offsets[1]);
}

lc::ErrCode CmdSetPasteOffsets(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    std::int32_t offsets[2] = {};
    for (std::int16_t i = 0; i < 2; ++i) {
        if (lc::ErrCode err = LongArg(c, i, &offsets[i]); err != lc::kNoErr)
            return err;
        // The limit itself is allowed: 65535 and -65535 pass, 65536 does not. Both offsets are
        // checked before the hook runs, so a bad second one leaves the first unapplied too.
        if (offsets[i] < -kMaxPasteOffset || offsets[i] > kMaxPasteOffset)
            return kErrBadValue;
    }
    if (!Hooks().setPasteOffsets)
        return kErrNotAvailable;
    Hooks().setPasteOffsets(offsets[0], offsets[1]);
    return lc::kNoErr;
}

lc::ErrCode CmdClear(CMDCONTEXT*)
{
    if (IsStoryEditorActive())
        return StoryClearSelection(CurrentStoryEditorWindow());
    std::int16_t& state = CurrentToolState();
    // Having nothing to clear counts as success here, whereas CmdCut answers kErrNotAvailable for
    // the states it turns away.
    if (state <= kToolNoPub)
        return lc::kNoErr;
    return DeleteSelection(&state);
}

lc::ErrCode CmdSelectAll(CMDCONTEXT*)
{
    if (IsStoryEditorActive())
        return kErrNotInStoryEditor;
    std::int16_t& state = CurrentToolState();
    if (state == kToolTextCaret || state == kToolTextRange)
        return SelectAllText(&state, true);
    // The caret and text-range states were dealt with above. What remains selects objects from
    // kToolPointer to 19 inclusive, except with the hand.
    if (state < kToolPointer || state > 19 || state == kToolHand)
        return kErrNotAvailable;
    return SelectAllSegments(&state, -1);
}
