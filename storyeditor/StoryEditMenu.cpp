/*
 * Turns the menu commands, keystrokes, input-method messages and service-table calls of a story
 * window into edits at its selection. Cut, copy, paste and the range changes are built as command
 * objects and go through Run to the shared command set, which owns the one that Undo takes back;
 * clearing and typing go to the keyboard functions. A range-attribute edit takes a longer path:
 * its record is gathered from the selection, changed in a dialog, kept in g_rangeSpec and written
 * by a plain function that the pending command calls for both Do and Redo.
 */
#include "storyeditor/StoryEditMenu.h"

#include "storyeditor/LayoutRangeAttrs.h"
#include "storyeditor/StoryContextMenu.h"
#include "storyeditor/StoryEditCommands.h"
#include "storyeditor/StoryFormat.h"
#include "storyeditor/StoryIme.h"
#include "storyeditor/StoryKeys.h"
#include "storyeditor/StoryTextLayout.h"
#include "storyeditor/StoryWindow.h"

#include "app/framework/Alerts.h"
#include "platform/toolbox/ToolMessages.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/Window.h"
#include "store/services/ShellServices.h"
#include "store/services/StoryEditorServices.h"
#include "text/RangeAttrs.h"
#include "text/StoryObject.h"
#include "text/TextRange.h"
#include "text/TextScanners.h"
#include "text/TypeCommands.h"

#include <cstring>
#include <algorithm>
#include <memory>

namespace {

// After a window operation: the active end shown at half the view's height when it is not
// shown whole, and the window redrawn.
void ShowAfterEdit(StoryEditorWindow* window)
{
    if (StoryTextLayout* layout = window->Layout()) {
        std::uint32_t start = 0;
        std::uint32_t end = 0;
        StorySelectionOffsets(window->Selection(), &start, &end);
        const std::uint32_t active = TextPosOffset(window->Selection()->ActivePos());
        // An empty first line also forces the repositioning, even when the active end is in view.
        // The offset is placed at half the height, so in a view 300 high it lands at 150 with text
        // around it on both sides.
        if (!layout->IsOffsetShown(active, true) ||
            (layout->VisibleLineCount() > 0 && layout->LineLength(0) == 0))
            lc::IgnoreCode(layout->ShowOffset(active, static_cast<std::int16_t>(layout->ViewHeight() / 2)),
                           "the view stays where it was");
    }
    // Done without a layout too: the scroll bar and the picture must follow the text whether or
    // not the view moved.
    window->UpdateScrollBar();
    InvalidateRect(window->Handle(), nullptr, TRUE);
}

// Hands the command over to the set, which owns it from then on and drops the one pending before.
// The kind is kEditKindOther, so that later typing or deleting does not continue this command as
// part of its run.
lc::ErrCode Run(StoryEditorWindow* window, std::unique_ptr<StoryEditCommand> command, bool show)
{
    // Refused before Submit, so that the command already pending can still be undone.
    if (!window || !window->Selection())
        return lc::Fail(lc::kErrRefused);
    const HCURSOR old = SetCursor(LoadCursorA(0, MAKEINTRESOURCEA(IDC_WAIT)));
    const lc::ErrCode err = StoryEdCommands().Submit(std::move(command), kEditKindOther);
    // Shown after a failure as well, because a command can stop halfway: ExpandMarkers may have
    // replaced some markers before the one that failed.
    if (show)
        ShowAfterEdit(window);
    SetCursor(old);
    return err;
}

// The plain styles are tested as one run of numbers, from Normal to five past Bold, so a command
// number placed inside that run would be taken for a style.
bool IsTypeStyleCommand(std::uint16_t command)
{
    return (command >= kCmdTypeStyleNormal && command <= kCmdTypeStyleBold + 5) ||
           command == kCmdTypeStyleAllCaps || command == kCmdTypeStyleSmallCaps ||
           command == kCmdTypeStyleSuperscript || command == kCmdTypeStyleSubscript;
}

StoryEditorWindow* Of(HWND window)
{
    return StoryEditorWindow::FromHandle(window);
}

}  // namespace

lc::ErrCode StoryUndoLastEdit(StoryEditorWindow* window)
{
    if (!window || !window->Selection())
        return lc::Fail(lc::kErrRefused);
    // Called only for its side effect: a command made in another window is forgotten here, so that
    // UndoPending finds nothing and answers 0 and does not change text this window does not show.
    static_cast<void>(StoryEdCommands().PendingFor(window->Selection()));
    const lc::ErrCode err = StoryEdCommands().UndoPending();
    ShowAfterEdit(window);
    return err;
}

lc::ErrCode StoryCutSelection(StoryEditorWindow* window)
{
    StoryEditCommandSet& set = StoryEdCommands();
    return Run(window, std::make_unique<StoryCutCommand>(&set, window->Selection()), true);
}

// Copy changes no text, so the view is left where it is. It still becomes the pending command, and
// the edit before it can no longer be undone.
lc::ErrCode StoryCopySelection(StoryEditorWindow* window)
{
    StoryEditCommandSet& set = StoryEdCommands();
    return Run(window, std::make_unique<StoryCopyCommand>(&set, window->Selection()), false);
}

lc::ErrCode StoryPasteAtSelection(StoryEditorWindow* window)
{
    StoryEditCommandSet& set = StoryEdCommands();
    return Run(window, std::make_unique<StoryPasteCommand>(&set, window->Selection()), true);
}

// Goes through the keyboard's delete path and not through Run. With only a caret it succeeds
// without deleting, and the code answered after the deletion is always kNoErr.
lc::ErrCode StoryClearSelection(StoryEditorWindow* window)
{
    if (!window || !window->Selection())
        return lc::Fail(lc::kErrRefused);
    if (window->Selection()->IsEmptyRange())
        return lc::kNoErr;
    StoryDeleteKeys(window, true);
    return lc::kNoErr;
}

namespace {

// The annotations (kinds 1 and 3) of [start, end) cleared, the runs kept.
lc::ErrCode ClearAnnotations(TextSelection* selection, std::uint32_t start, std::uint32_t end,
                             std::uint32_t* changedEnd)
{
    // No character is added or removed, so the changed range ends where the selection did; Undo
    // relies on that end to know which text to replace.
    Story* story = selection->RangeStory();
    if (!story || !story->Storage())
        return lc::Fail(lc::kErrRefused);
    *changedEnd = end;
    const lc::ErrCode err = ClearRangeAnnotations(story->Storage(), static_cast<std::int32_t>(start),
                                                  static_cast<std::int32_t>(end));
    // The story's format is announced as changed only once the clearing succeeded and the range
    // holds something.
    if (err == lc::kNoErr && end > start)
        NotifyRangeFormat(story, start, end - start, 0);
    return err;
}

// Each marker of [start, end) replaced by its text; the selection covers the expanded range.
lc::ErrCode ExpandMarkers(TextSelection* selection, std::uint32_t start, std::uint32_t end,
                          std::uint32_t* changedEnd)
{
    Story* story = selection->RangeStory();
    if (!story || !story->Storage())
        return lc::Fail(lc::kErrRefused);
    lc::ErrCode err = lc::kNoErr;
    // Both the position and the end move as the text grows or shrinks. For [10, 20) with a marker
    // at 12 whose text has 5 characters, the scan goes on at 17 and the end becomes 24.
    for (std::uint32_t at = start; at < end && err == lc::kNoErr;) {
        RangeAttrRun run{};
        // The character alone does not prove a marker: its attribute run must be readable and be a
        // marker's too. Anything else is stepped over and stays as it is.
        if (StoryCharReader(story->TextBuffer()).Byte(at) != kRangeAttrMarkerChar ||
            ReadRangeAttrRun(story->Storage(), static_cast<std::int32_t>(at), &run) != lc::kNoErr ||
            !IsRangeAttrMarker(run)) {
            ++at;
            continue;
        }
        // The marker gives way to its text, never more than the run's text field holds.
        const std::uint16_t length = RangeAttrTextLength(run);
        // Deleting first leaves the caret at the marker's place, which is where InsertRangeText
        // then puts the text. An empty text only removes the marker.
        err = DeleteStoryTextRange(selection, at, at + 1);
        if (err == lc::kNoErr && length > 0)
            err = selection->InsertRangeText(run.text, length, 0, false, nullptr);
        if (err != lc::kNoErr)
            break;
        // Steps past the inserted text, so that a marker character within it is not expanded in
        // turn. With length 0 the position stays, since the next character has moved into it.
        at += length;
        end = end - 1 + length;
    }
    *changedEnd = std::min(end, story->Length());
    // Also reached after a failure, so the selection covers the markers expanded so far together
    // with those left.
    SelectStoryOffsets(selection, start, *changedEnd);
    return err;
}

// The record the pending range-attribute command writes (its Redo writes it again).
RangeAttrSpec g_rangeSpec{};

// g_rangeSpec over [start, end): a marker character first when the record is a new marker.
lc::ErrCode WriteRangeAttrs(TextSelection* selection, std::uint32_t start, std::uint32_t end,
                            std::uint32_t* changedEnd)
{
    Story* story = selection->RangeStory();
    if (!story || !story->Storage())
        return lc::Fail(lc::kErrRefused);
    // A copy, because the positions belong to this run alone: Redo comes through here again and
    // sets them from the selection it finds then.
    RangeAttrSpec spec = g_rangeSpec;
    *changedEnd = end;
    // An empty range means a new marker. To edit an existing one the caller must have selected it,
    // otherwise a second marker would be inserted beside it.
    const bool insert = start == end;
    if (insert) {
        const char marker = static_cast<char>(kRangeAttrMarkerChar);
        if (lc::ErrCode err = selection->InsertRangeText(&marker, 1, 0, false, nullptr);
            err != lc::kNoErr)
            return err;
        end = start + 1;
        *changedEnd = end;
    }
    // Set after the insertion, so that the record covers the new character: a caret at 40 gives
    // [40, 41).
    spec.start = static_cast<std::int32_t>(start);
    spec.end = static_cast<std::int32_t>(end);
    spec.run.runLength = 1;
    lc::ErrCode err = ApplyRangeAttrs(story->Storage(), spec);
    if (err != lc::kNoErr && insert) {
        // The marker goes again: the story is as it was.
        lc::IgnoreCode(DeleteStoryTextRange(selection, start, end), "the first code is answered");
        *changedEnd = start;
        return err;
    }
    if (err == lc::kNoErr) {
        NotifyRangeFormat(story, start, end - start, 0);
        // After a new marker the caret stands behind it, at 41 in that example, so typing goes on
        // after the marker; a range that was already there stays selected.
        SelectStoryOffsets(selection, insert ? end : start, end);
    }
    return err;
}

// Checks the story and its storage before a command is made, so that a refusal leaves the pending
// command and its Undo alone.
lc::ErrCode RunRangeChange(StoryEditorWindow* window, StoryRangeChangeCommand::Change change)
{
    TextSelection* selection = window ? window->Selection() : nullptr;
    Story* story = selection ? selection->RangeStory() : nullptr;
    if (!story || !story->Storage())
        return lc::Fail(lc::kErrRefused);
    StoryEditCommandSet& set = StoryEdCommands();
    return Run(window, std::make_unique<StoryRangeChangeCommand>(&set, selection, change), true);
}

}  // namespace

lc::ErrCode StoryRemoveAnnotations(StoryEditorWindow* window)
{
    return RunRangeChange(window, &ClearAnnotations);
}

lc::ErrCode StoryExpandMarkers(StoryEditorWindow* window)
{
    return RunRangeChange(window, &ExpandMarkers);
}

namespace {

// The record of the command for the window's selection: the gathered runs (a marker under a
// caret is the one edited), else the kind's defaults; the type of the first character and the
// range's own characters.
lc::ErrCode GatherForCommand(StoryEditorWindow* window, const RangeAttrCommandInfo& info,
                             RangeAttrSpec* spec)
{
    TextSelection* selection = window->Selection();
    Story* story = selection ? selection->RangeStory() : nullptr;
    if (!story || !story->Storage())
        return lc::Fail(lc::kErrRefused);
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    StorySelectionOffsets(selection, &start, &end);
    const bool wantsRange = info.kind == kRangeAttrOverText || info.kind == kRangeAttrMark;
    // The two kinds that lie over text need a selection and the others a caret. A caret with
    // kRangeAttrMark compares true with false and is refused, as is selected text with a marker
    // kind.
    if (wantsRange != (end > start))
        return lc::Fail(lc::kErrRefused);
    // A marker of this kind under the caret is edited where it is.
    if (lc::ErrCode err = GatherRangeAttrSpec(story->Storage(), start, end, info.kind,
                                              wantsRange, spec);
        err != lc::kNoErr)
        return err;
    lc::TypeSpec type{};
    lc::TypeSpec mask{};
    // A failure here does not stop the command; the record keeps the type it already had. The copy
    // takes the size of the record's field, which must therefore not exceed lc::TypeSpec.
    if (StorySelectionTypeSpec(window, &type, &mask) == lc::kNoErr)
        std::memcpy(spec->typeSpec, &type, sizeof spec->typeSpec);
    StoryCharReader chars(story->TextBuffer());
    // Takes no more characters than the field holds, so a long selection is cut short here, and a
    // caret yields none.
    for (std::uint32_t i = 0; i < sizeof spec->chars && start + i < end; ++i)
        spec->chars[i] = static_cast<char>(chars.Byte(start + i));
    return lc::kNoErr;
}

}  // namespace

// Gathers, asks, then writes. The order matters because the dialog starts from the gathered
// record, and nothing in the story changes before it is confirmed.
lc::ErrCode StoryRangeAttrCommand(StoryEditorWindow* window, std::uint16_t command)
{
    const RangeAttrCommandInfo* info = FindRangeAttrCommand(command);
    if (!window || !info)
        return lc::Fail(lc::kErrRefused);
    RangeAttrSpec spec{};
    if (lc::ErrCode err = GatherForCommand(window, *info, &spec); err != lc::kNoErr) {
        // A selection of the wrong shape is refused without an alert; other failures are shown.
        if (err != lc::kErrRefused)
            ErrorAlert(0, info->errorContext, err);
        return err;
    }
    // Leaving the dialog without confirming counts as success. g_rangeSpec is still untouched
    // then, so Redo of an earlier command writes its own record.
    if (!RunRangeAttrCommandDialog(*info, &spec))
        return lc::kNoErr;
    spec.run.kind = info->kind;
    // The change is a bare function pointer that receives only the selection and its offsets, so
    // the record has to reach WriteRangeAttrs this way, and before the command is submitted.
    g_rangeSpec = spec;
    // The existing marker edited is selected so that the change covers it.
    TextSelection* selection = window->Selection();
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    StorySelectionOffsets(selection, &start, &end);
    // With a caret at 40 and a gathered end of 41, [40, 41) is selected; WriteRangeAttrs then sees
    // a range that is not empty and rewrites the marker where it is.
    if (static_cast<std::uint32_t>(spec.end) > end)
        SelectStoryOffsets(selection, start, static_cast<std::uint32_t>(spec.end));
    const lc::ErrCode err = RunRangeChange(window, &WriteRangeAttrs);
    if (err != lc::kNoErr) {
        ErrorAlert(0, info->errorContext, err);
        return err;
    }
    // Only values that were really written become the defaults of the next record of this kind.
    RangeAttrDefaults(info->kind) = spec.run;
    return lc::kNoErr;
}

// The answer tells whether the command belongs to this window, not whether it worked: failures are
// dropped here and still give true, so that the caller does not offer the command elsewhere.
bool StoryEditMenuCommand(StoryEditorWindow* window, std::uint16_t command, bool)
{
    if (!window)
        return false;
    switch (command) {
    case kCmdStoryUndo:
        lc::IgnoreCode(StoryUndoLastEdit(window), "a failed undo leaves nothing pending");
        return true;
    case kCmdStoryCut:
        lc::IgnoreCode(StoryCutSelection(window), "a refused cut changes nothing");
        return true;
    case kCmdStoryCopy:
        lc::IgnoreCode(StoryCopySelection(window), "a refused copy changes nothing");
        return true;
    // Both commands insert the same way.
    case kCmdStoryPaste:
    case kCmdStoryPasteSpecial:
        lc::IgnoreCode(StoryPasteAtSelection(window), "a refused paste changes nothing");
        return true;
    case kCmdStoryClear:
        lc::IgnoreCode(StoryClearSelection(window), "nothing selected");
        return true;
    case kCmdAnnotateRange:
    case kCmdInsertMarker:
    case kCmdMarkRange:
    case kCmdInsertMarker4:
        lc::IgnoreCode(StoryRangeAttrCommand(window, command), "shown in the command's alert");
        return true;
    // Taken without doing anything.
    case kCmdRangeAttrNone:
        return true;
    case kCmdRemoveAnnotations:
        lc::IgnoreCode(StoryRemoveAnnotations(window), "the annotations stay");
        return true;
    case kCmdExpandMarkers:
        lc::IgnoreCode(StoryExpandMarkers(window), "the markers left stay");
        return true;
    case kCmdStoryTypeSpecs:
        lc::IgnoreCode(StoryTypeSpecsDialog(window), "the text keeps its format");
        return true;
    case kCmdStoryParaSpecs:
        lc::IgnoreCode(StoryParaSpecsDialog(window), "the paragraphs keep their format");
        return true;
    default:
        break;
    }
    // The commands known by range are tested after the single ones. A number that both this test
    // and the type menu's accept is handled as a style.
    if (IsTypeStyleCommand(command)) {
        lc::IgnoreCode(StoryTypeStyleCommand(window, command), "the text keeps its style");
        return true;
    }
    if (IsStoryTypeMenuCommand(command)) {
        lc::IgnoreCode(StoryTypeMenuCommand(window, command), "the text keeps its format");
        return true;
    }
    if (command >= kCmdAlignLeft && command <= kCmdAlignForceJustify) {
        lc::IgnoreCode(StoryAlignCommand(window, command), "the paragraphs keep their alignment");
        return true;
    }
    return false;
}

bool StoryEditMessage(StoryEditorWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                      LRESULT* result)
{
    *result = 0;
    switch (message) {
    // Backspace, Tab, line feed and Enter (8, 9, 10, 13) pass the filter below; Ctrl+C, which
    // arrives as 3, is answered with false.
    case WM_CHAR: {
        StoryKeyEvent key;
        key.character = static_cast<std::uint8_t>(wParam);
        // GetKeyState sets the high bit while a key is down, which makes its signed result
        // negative.
        key.shift = GetKeyState(VK_SHIFT) < 0;
        key.alt = GetKeyState(VK_MENU) < 0;
        // Control characters of Ctrl+letter keys are the menus' accelerators.
        if (key.character < 32 && key.character != 8 && key.character != 9 &&
            key.character != 13 && key.character != 10)
            return false;
        return StoryKeyChar(window, key);
    }
    case WM_KEYDOWN:
        return StoryKeyDown(window, static_cast<std::uint32_t>(wParam), GetKeyState(VK_SHIFT) < 0,
                            GetKeyState(VK_CONTROL) < 0);
    case WM_CONTEXTMENU: {
        // From the keyboard the point is (-1, -1).
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // The coordinates are read as signed values, which both this test and monitors left of or
        // above the primary one need. The pair (-1, -1) is not a place on the screen and must not
        // be converted to client coordinates.
        const bool keyboard = at.x == -1 && at.y == -1;
        if (!keyboard)
            ScreenToClient(window->Handle(), &at);
        ShowStoryContextMenu(window, at, keyboard);
        return true;
    }
    case WM_IME_REPORT:
    case WM_IME_CHAR:
        *result = StoryImeMessage(window, message, wParam, lParam);
        // A zero answer from the input-method code means the message was not taken, so it goes on
        // to the caller's default handling.
        return *result != 0;
    default:
        return false;
    }
}

namespace {

// Matches the current story window itself or a window whose immediate parent it is; deeper
// descendants do not count. A null window is turned away before the handles are compared.
StoryEditorWindow* CurrentStoryWindowOf(HWND window)
{
    StoryEditorWindow* current = CurrentStoryEditorWindow();
    if (!current || window == 0)
        return nullptr;
    const HWND handle = current->Handle();
    return window == handle || GetParent(window) == handle ? current : nullptr;
}

}  // namespace

bool IsCurrentStoryWindowPart(HWND window)
{
    return CurrentStoryWindowOf(window) != nullptr;
}

// The low byte is the virtual key and the modifier bit stands for Shift, so 0x125 is Shift with
// the left arrow (0x25). Ctrl is not carried in the value and is read from the keyboard.
bool StoryToolKey(HWND window, WPARAM key)
{
    StoryEditorWindow* story = CurrentStoryWindowOf(window);
    return story && StoryKeyDown(story, static_cast<std::uint32_t>(key & 0xFF),
                                 (key & kToolMessageModifierBit) != 0, GetKeyState(VK_CONTROL) < 0);
}

// Goes through the window's own WM_CHAR handling, so the same control characters are left to the
// menus. The modifier bit is removed first: 0x141 is typed as 0x41.
bool StoryToolChar(HWND window, WPARAM character)
{
    StoryEditorWindow* story = CurrentStoryWindowOf(window);
    LRESULT result = 0;
    return story && StoryEditMessage(story, WM_CHAR, character & ~kToolMessageModifierBit, 0, &result);
}

// Fills the table with functions that capture nothing: each finds its window from the handle at
// the time of the call or uses the program's one command set. Entries that return an error code
// refuse an unknown handle, and those without a result do nothing.
void SetStoryEditEntries(StoryEditorServices* table)
{
    table->storyWindowTypingSpec = [](HWND window) -> std::uint8_t* {
        return reinterpret_cast<std::uint8_t*>(StoryTypingSpec(window));
    };
    // Has nothing to release, since the entry above hands out the pointer without taking a lock.
    table->unlockStoryWindowTypingSpec = [](HWND) {};
    table->dropStoryWindowTypingSpec = &DropStoryTypingSpec;
    table->setStoryWindowTypingSpec = [](HWND window, const std::uint8_t* spec,
                                         const std::uint8_t* mask) -> lc::ErrCode {
        StoryEditorWindow* w = Of(window);
        if (!w || !spec)
            return lc::Fail(lc::kErrRefused);
        // The callers pass raw bytes, which must hold a whole lc::TypeSpec each; copying them also
        // removes any demand on their alignment. A null mask is passed on as null, not as an empty
        // mask.
        lc::TypeSpec record{};
        lc::TypeSpec bits{};
        std::memcpy(&record, spec, sizeof record);
        if (mask)
            std::memcpy(&bits, mask, sizeof bits);
        return SetStoryTypingSpec(w, record, mask ? &bits : nullptr);
    };
    table->typeInStoryWindow = [](HWND window, std::uint16_t character) {
        StoryEditorWindow* w = Of(window);
        if (!w)
            return;
        // A value above one byte is a two-byte character, typed high byte first as one string:
        // 0x82A0 becomes 0x82, 0xA0. Sent as a key it would lose its high byte.
        if (character >= 0x100) {
            const char bytes[3] = {static_cast<char>(character >> 8),
                                   static_cast<char>(character & 0xFF), 0};
            lc::IgnoreCode(StoryTypeText(w, bytes), "a failed burst changes nothing");
            return;
        }
        StoryKeyEvent key;
        key.character = static_cast<std::uint8_t>(character);
        StoryKeyChar(w, key);
    };
    table->clearStoryWindowSelection = [](HWND window) -> lc::ErrCode {
        StoryEditorWindow* w = Of(window);
        return w ? StoryClearSelection(w) : lc::Fail(lc::kErrRefused);
    };
    table->applyStoryWindowColor = [](HWND window, std::int16_t color) -> lc::ErrCode {
        StoryEditorWindow* w = Of(window);
        return w ? SetSelectionTypeWord8(w, color) : lc::Fail(lc::kErrRefused);
    };
    table->applyStoryWindowTint = [](HWND window, std::int16_t tint, bool* changed) -> lc::ErrCode {
        StoryEditorWindow* w = Of(window);
        return w ? SetSelectionTypeWord28(w, tint, changed) : lc::Fail(lc::kErrRefused);
    };
    table->copyStoryWindowSelection = [](HWND window) {
        if (StoryEditorWindow* w = Of(window))
            lc::IgnoreCode(StoryCopySelection(w), "a refused copy changes nothing");
    };
    table->cutStoryWindowSelection = [](HWND window) {
        if (StoryEditorWindow* w = Of(window))
            lc::IgnoreCode(StoryCutSelection(w), "a refused cut changes nothing");
    };
    table->pasteIntoStoryWindow = [](HWND window) {
        if (StoryEditorWindow* w = Of(window))
            lc::IgnoreCode(StoryPasteAtSelection(w), "a refused paste changes nothing");
    };
    table->forgetStoryEdUndo = [] { StoryEdCommands().Forget(false); };
    table->storyWindowCanPaste = [] { return StoryEdCanPaste(); };
    table->storyWindowUndoState = [](HWND window, std::uint16_t* label) {
        // The command set is the program's one: its pending command may be another window's.
        const StoryEditCommandSet& set = StoryEdCommands();
        // Compares the selections and does not call PendingFor, which would forget another
        // window's command; asking for the state must not change it.
        const StoryEditorWindow* w = Of(window);
        const bool pending = w && w->Selection() && set.Pending() &&
                             set.Pending()->Selection() == w->Selection();
        *label = pending ? set.UndoLabel() : 0;
        return pending;
    };
}
