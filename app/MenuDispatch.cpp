/*
 * Turns a menu command record into the work it stands for. DispatchMenuCommand offers the command
 * to the plug-ins, looks up the row of kGroups for the record's kind, commits the pending undo
 * step when the row asks for it, calls the row's handler and then tidies up. A handler switches on
 * the command id in the record's part and passes the work on to the edit, store, view, text and
 * tool code, or to an entry of AppCommandHooks. The tool-state word travels by pointer, so a
 * handler may change it for its caller; the current publication is the other state the handlers
 * share. Within a dispatch the order matters: veto first, then commit, handler and housekeeping.
 */
#include "app/MenuDispatch.h"

#include "app/AboutBox.h"
#include "app/framework/Alerts.h"
#include "app/Application.h"
#include "app/CommandHooks.h"
#include "app/CommandState.h"
#include "app/ContextMenus.h"
#include "app/DocWindows.h"
#include "app/Help.h"
#include "app/MenuServices.h"
#include "app/framework/DialogRunner.h"
#include "app/MainWindow.h"
#include "app/OleHooks.h"
#include "app/RepeatPaste.h"
#include "app/StartupHooks.h"

#include "dialogs/FrameOptions.h"
#include "edit/clipboard/CopyPaste.h"
#include "app/PrintCommand.h"
#include "exchange/clipboard/PasteSpecial.h"

#include "exchange/links/manager/EditOriginal.h"
#include "exchange/links/manager/LinksDialog.h"
#include "exchange/place/ExportCommand.h"
#include "exchange/place/ImageExportCommand.h"
#include "exchange/place/LoadedCursor.h"
#include "exchange/place/PlaceCommand.h"
#include "dialogs/ColorDialogs.h"
#include "dialogs/InkDialogs.h"
#include "dialogs/Preferences.h"
#include "dialogs/TabsDialog.h"
#include "foundation/ResourceStrings.h"
#include "palettes/ControlPaletteFacades.h"
#include "palettes/ControlPaletteModel.h"
#include "palettes/PaletteManager.h"
#include "platform/plugmgr/EventDispatch.h"
#include "plugins/LeftOutAdditions.h"
#include "plugins/handlers/AdditionCommands.h"
#include "platform/win/Input.h"
#include "store/FrameContent.h"
#include "store/FrameSelection.h"
#include "store/Groups.h"
#include "store/LayerCommands.h"
#include "store/NewOpen.h"
#include "store/OpenPubList.h"
#include "hyperlinks/HyperlinkController.h"
#include "store/PageRecords.h"
#include "store/SaveClose.h"
#include "store/services/HyperlinkServices.h"
#include "store/services/PluginServices.h"
#include "store/services/StoryEditorServices.h"
#include "store/services/ToolsServices.h"
#include "store/WaitCursor.h"
#include "store/Threads.h"
#include "storyeditor/FindWindows.h"
#include "storyeditor/LayoutRangeAttrs.h"
#include "platform/base/ByteOrder.h"
#include "platform/store/Store.h"
#include "text/BookDialog.h"
#include "text/EditStory.h"
#include "text/IndexEntry.h"
#include "text/IndexGen.h"
#include "text/IndexReview.h"
#include "text/StyleCommands.h"
#include "text/TypeCommands.h"
#include "tools/ApplyTransform.h"
#include "tools/Arrange.h"
#include "tools/FillAndLine.h"
#include "tools/Guides.h"
#include "tools/MaskCommand.h"
#include "tools/SelectionAttributes.h"
#include "tools/TempZoom.h"
#include "tools/ToolDispatch.h"
#include "tools/ToolState.h"
#include "tools/Undo.h"
#include "tools/adjust/LayoutAdjust.h"
#include "edit/Select.h"
#include "edit/TextCaret.h"
#include "edit/TextClick.h"
#include "edit/TextTyping.h"
#include "view/AppPalette.h"
#include "view/PageManagement.h"
#include "view/Rulers.h"
#include "view/ViewSize.h"
#include "view/WindowChildren.h"

#include <cstring>

namespace {

using Handler = std::int32_t (*)(LayoutEvent*, std::int16_t*);

// ---- Conventions of the handlers ----------------------------------------------------------

// Script recording suspended for the life of the scope.
class RecordingSuspended {
public:
    // Suspending and resuming are paired by scope, so a case that leaves early with break or
    // return still resumes recording.
    RecordingSuspended()
    {
        if (GetServices(&m_plugins) == lc::kNoErr)
            m_plugins->suspendScriptRecording();
    }
    ~RecordingSuspended()
    {
        // Tests the pointer and not the earlier answer: with no plug-in services it is still null,
        // nothing was suspended and nothing is resumed.
        if (m_plugins)
            m_plugins->resumeScriptRecording();
    }
    // A copy would resume recording a second time for a single suspension.
    RecordingSuspended(const RecordingSuspended&) = delete;
    RecordingSuspended& operator=(const RecordingSuspended&) = delete;

private:
    const PluginServices* m_plugins = nullptr;
};

CommandHooks& Hooks()
{
    return AppCommandHooks();
}

// Plug-in event `event` without data, after an operation.
void SendEvent(std::int32_t event)
{
    LCSetupAndDispatchEvent(event, nullptr);
}

// A command that has shown its own alert when it failed.
void Reported(lc::ErrCode err)
{
    // The code is dropped on purpose: a second alert here would show the user the same failure
    // twice.
    lc::IgnoreCode(err, "the command alerts its failure");
}

// A size of the View menu or its pop-up: the record's Shift bit picks the alternative size,
// its Alt bit applies the size to every page.
void ApplyViewMenuCommand(const LayoutEvent* record)
{
    // The record's flags are handed to ApplyViewCommand unconverted. Should either set of bits be
    // renumbered, the build stops here instead of Shift or Alt silently picking another option.
    static_assert(kLayoutFlagShift == kViewCmdOption && kLayoutFlagAlt == kViewCmdAllPages,
                  "the view commands read the record's own modifier bits");
    lc::IgnoreCode(ApplyViewCommand(record->part, record->flags),
                   "every id routed here is a view command; a failed page write keeps the view");
}

bool Shift(const LayoutEvent* record)
{
    return (record->flags & kLayoutFlagShift) != 0;
}
std::int16_t CtrlFlag(const LayoutEvent* record)
{
    return (record->flags & kLayoutFlagCtrl) != 0 ? 1 : 0;
}
std::int16_t AltFlag(const LayoutEvent* record)
{
    return (record->flags & kLayoutFlagAlt) != 0 ? 1 : 0;
}

// Both ends count: states 2, 3, 4 and 5 answer true. Some commands ask for a narrower set and test
// the state themselves, such as the quote keys of the Type menu, which leave out state 2.
bool IsTextTool(std::int16_t toolState)
{
    return toolState >= 2 && toolState <= 5;
}

bool StoryEditorActive()
{
    const StoryEditorServices* storyEditor = nullptr;
    // Without the story-editor services the answer is false, so LayoutViewActive then answers true
    // and commands act on the layout.
    return GetServices(&storyEditor) == lc::kNoErr && storyEditor->isStoryEditorActive();
}

bool LayoutViewActive()
{
    return !StoryEditorActive();
}

void InvalPubView()
{
    const ToolsServices* tools = nullptr;
    if (GetServices(&tools) == lc::kNoErr)
        tools->invalPubView();
}

void ClearSelection(std::int16_t* toolState)
{
    // The qualifier is needed: inside this namespace the plain name finds this one-argument
    // wrapper, which hides the global function of the same name.
    lc::IgnoreCode(::ClearSelection(toolState, -1), "nothing selected stays selected");
}

// The publication window's view rectangle invalidated with erase.
void EraseViewRect()
{
    // Without a publication window there is nothing to repaint; InvalidateRect given a null window
    // would repaint every window on the desktop.
    if (const HWND window = CurrentPub().windowParts.window; window != 0)
        InvalidateRect(window, &CurrentViewGeometry().viewRect, TRUE);
}

HWND MainWindowHandle()
{
    return g_mainWindowHandle;
}

// Not quite the opposite of IsTextTool: state 1, which stands for no open publication, is refused
// too. So 0 and 6 pass, while 1 and 5 do not.
bool CommandReachesLayer(std::int16_t toolState)
{
    return toolState < 1 || toolState > 5;
}

// The open publications closed in turn, each asked about its changes, until one stays open.
// True when none is left.
bool CloseEveryPub(std::int16_t* toolState, bool updateCloseItem)
{
    while (CountOpenPubs() > 0) {
        // The count has to fall with each pass. With 3 open the loop goes 3, 2, 1, 0 and answers
        // true; when the second close is refused it answers false with 2 still open.
        const std::int16_t before = CountOpenPubs();
        if (updateCloseItem)
            static_cast<void>(UpdateCommandState(0, nullptr, 2, kCmdClose));
        if (!ClosePubWithPrompt(toolState))
            return false;
        // Without this test a close that reports success but leaves the count at, say, 2 would
        // repeat for ever. The loop ends instead and the function answers false, so Exit does not
        // go on.
        if (CountOpenPubs() >= before)
            break;   // nothing more the store can close (the tool state says none is open)
    }
    return CountOpenPubs() == 0;
}

// The main window closes, which ends the message loop.
void QuitApplication()
{
    // Either pointer may be null, and then nothing is closed and the message loop runs on.
    if (Application* app = TheApplication())
        if (MainWindow* main = app->GetMainWindow())
            main->Close();
}

// A bit of the publication state's first word flipped; answers the new state.
bool FlipOption(std::uint16_t bit)
{
    CurrentPubChange change;
    // Exclusive-or changes the given bit and leaves the others: options 0x0110 with bit 0x0010
    // become 0x0100 and the answer is false; a second call gives 0x0110 and true.
    change->settings.options = static_cast<std::uint16_t>(change->settings.options ^ bit);
    return (change->settings.options & bit) != 0;
}
bool OptionSet(std::uint16_t bit)
{
    return (CurrentPub().settings.options & bit) != 0;
}

// The typographic-quotes preference: bit 0x0800 of the publication's preference word.
inline constexpr std::uint16_t kPrefTypographicQuotes = 0x0800;

// ---- The group table --------------------------------------------------------------------------

enum class Result : std::uint8_t { One, Handler, TypeMenu };

// How DispatchMenuCommand treats one group of commands. With Result::One the dispatch answers 1
// whatever the handler said; with Result::Handler the handler's answer is passed on;
// Result::TypeMenu does the same, except that 0 ends the dispatch at once, without the steps that
// follow a command.
struct GroupRow {
    std::uint16_t group;
    Handler handler;
    // Whether the dispatch commits the pending undo step before the handler runs. A handler in a
    // row with false has to commit for itself where it needs to, as DoTrackMenu does.
    bool commit;
    Result result;
    // Whether AfterCommand runs once the handler is done. A command of a group that has no row
    // gets it as well.
    bool housekeeping;
};

std::int32_t HelpModeCommand(LayoutEvent* record, std::int16_t* toolState)
{
    // In help mode the record's kind is replaced but its part is still the id of the chosen
    // command, so the command can be explained here instead of being carried out.
    static_cast<void>(
        ShowHelp(MainWindowHandle(), kHelpContext, HelpTopicOfCommand(record->part), toolState));
    return 1;
}

std::int32_t TextFeatureMenuCommand(LayoutEvent* record, std::int16_t* toolState)
{
    // TextFeatureCommand gives no answer, so this wrapper supplies the signature and the 1 that
    // the table needs.
    TextFeatureCommand(record->part, toolState);
    return 1;
}

// A command of the tools' Line or Fill menu, by its record.
template <void (*Command)(const LayoutEvent*, std::int16_t*)>
std::int32_t ToolCommand(LayoutEvent* record, std::int16_t* toolState)
{
    // The command is a template argument, so each instance is a plain function whose address fits
    // the Handler column without a run-time lookup.
    Command(record, toolState);
    return 1;
}

// A command of a Type sub-menu, by its id.
template <lc::ErrCode (*Command)(std::uint16_t, std::int16_t*)>
std::int32_t TypeMenuCommand(LayoutEvent* record, std::int16_t* toolState)
{
    Reported(Command(record->part, toolState));
    return 1;
}

std::int32_t TypeStyleCommand(LayoutEvent* record, std::int16_t* toolState)
{
    // One id of this group does not name a style but goes to ReverseCommand; it has to be caught
    // before the rest are passed on by id.
    if (record->part == kCmdToggleTypeStyleState)
        Reported(ReverseCommand(toolState));
    else
        Reported(TypeStyleMenuCommand(record->part, toolState));
    return 1;
}

std::int32_t StyleCommand(LayoutEvent* record, std::int16_t* toolState)
{
    // The style code has its own record type, filled from the kind, flags and id. It gets the tool
    // state by value, so this command cannot change the caller's tool state.
    const StyleCommandRecord command{static_cast<std::int16_t>(record->kind), record->flags,
                                     static_cast<std::int16_t>(record->part)};
    Reported(ApplyStyleCommand(command, *toolState));
    return 1;
}

std::int32_t ContextMenuCommand(LayoutEvent* record, std::int16_t* toolState)
{
    DoContextMenuCommand(record, toolState);
    return 1;
}

// A new menu needs a row here, otherwise its commands reach no handler. Each group should stand
// once, as FindGroup stops at the first match. The handlers take the record's kind on trust: a
// group paired with the wrong handler would have its ids compared with those of another menu, and
// nothing would run.
constexpr GroupRow kGroups[] = {
    {kCommandKindHelp, &HelpModeCommand, true, Result::One, true},
    {kGroupHelp, &DoHelpMenu, true, Result::One, true},
    {kGroupFile, &DoFileMenu, true, Result::One, true},
    {kGroupEdit, &DoEditMenu, true, Result::One, true},   // Undo: no commit (below)
    {kGroupLayout, &DoLayoutMenu, true, Result::Handler, true},
    {kGroupType, &DoTypeMenu, true, Result::TypeMenu, true},
    {kGroupElement, &DoElementMenu, true, Result::One, true},
    {kGroupUtilities, &DoUtilitiesMenu, true, Result::Handler, true},
    {kGroupWindow, &DoWindowMenu, false, Result::One, false},
    {kGroupView, &DoViewMenu, true, Result::Handler, false},
    {kGroupTypeSize, &TypeMenuCommand<&SizeMenuCommand>, true, Result::One, true},
    {kGroupFontMenu, &TypeMenuCommand<&FontMenuCommand>, true, Result::One, true},
    {kGroupLeading, &TypeMenuCommand<&LeadingMenuCommand>, true, Result::One, true},
    {kGroupTypeStyle, &TypeStyleCommand, true, Result::One, true},
    {kGroupAlignment, &TypeMenuCommand<&AlignMenuCommand>, true, Result::One, true},
    {kGroupStyles, &StyleCommand, true, Result::One, true},
    {kGroupStylesMore1, &StyleCommand, true, Result::One, true},
    {kGroupStylesMore2, &StyleCommand, true, Result::One, true},
    {kGroupStylesMore3, &StyleCommand, true, Result::One, true},
    {kGroupSetWidth, &TypeMenuCommand<&SetWidthMenuCommand>, true, Result::One, true},
    {kGroupTrack, &DoTrackMenu, false, Result::One, true},   // the handler commits
    {kGroupLine, &ToolCommand<&LineMenuCommand>, true, Result::One, true},
    {kGroupFill, &ToolCommand<&FillMenuCommand>, true, Result::One, true},
    {kGroupAdditions, &DoAdditionsMenuItem, true, Result::One, true},
    {kGroupViewSize, &DoViewSizeMenu, true, Result::One, false},
    {kGroupLayers, &DoLayerMenu, true, Result::One, true},
    {kGroupPrinterStyles, &DoPrinterStyleMenu, true, Result::One, true},
    {kGroupMenu69, &DoMenu69, true, Result::One, true},
    {kGroupImage, &DoImageMenu, true, Result::One, true},
    {kGroupContext, &ContextMenuCommand, true, Result::One, true},
    {kGroupPluginPalettes, &DoPluginPaletteItem, false, Result::One, true},
    {kGroupMenu83, &DoMenu83, true, Result::One, true},
    {kGroupSettings, &DoSettingsMenu, true, Result::One, true},
    {kGroupFrames, &DoFrameMenu, true, Result::One, true},
    {kGroupTextFeature, &TextFeatureMenuCommand, true, Result::One, true},
};

// Null means an unknown group, which is not an error for the dispatch: no commit and no handler,
// but the housekeeping still takes place.
const GroupRow* FindGroup(std::uint16_t kind)
{
    for (const GroupRow& row : kGroups)
        if (row.group == kind)
            return &row;
    return nullptr;
}

// True while command 21249 of DoMenu83 runs its Addition, and false otherwise. Code called during
// that run can ask through AdditionRunningFromMenu.
bool g_additionFromMenu = false;

}  // namespace

// ---- The dispatch -------------------------------------------------------------------------------

void NameUndoClear()
{
    // The string has to be set before the refresh, which puts the current undo name into the menu
    // item. Called after a deletion, it replaces the name the deletion left.
    CurrentUndo().undoString = kUndoStringClear;
    static_cast<void>(RefreshUndoItem());
}

bool CopySelectionCommand()
{
    // The answer matters to CutSelectionCommand, which deletes when it is true; the plain Copy
    // command ignores it.
    return CopySelectionToClipboard() == lc::kNoErr;
}

void CutSelectionCommand(std::int16_t* toolState)
{
    // What could not be copied stays where it is.
    if (!CopySelectionCommand())
        return;
    // State 5 deletes the selected text and then renames the undo step; in the other states the
    // selected objects are deleted and the undo name is left to DeleteSelectedSegments.
    if (*toolState == 5) {
        DeleteSelectedText(toolState);
        NameUndoClear();
    } else {
        lc::IgnoreCode(DeleteSelectedSegments(toolState), "nothing deleted stays as it was");
    }
}

void PasteObjectsCommand(std::int16_t alt)
{
    // Our own objects, or the best of another program's formats (its text as a new text block).
    lc::IgnoreCode(PasteIntoPub(alt != 0 ? kPasteInPlace : kPasteNudged), "its alert has been shown");
}

void TypeCommandKey(const LayoutEvent& record, std::int16_t* toolState)
{
    // TypeTextKey wants an event it may write to, while the record here is const, so it works on a
    // copy and the caller's record keeps its values.
    LayoutEvent event = record;
    TypeTextKey(&event, toolState);
}

void MarkPubStore(const std::int16_t* toolState)
{
    // Without an open publication CurrentPub() has no store to mark. Handlers can therefore call
    // this after a command without testing the tool state first.
    if (*toolState != kToolStateNoPub)
        lc::IgnoreCode(FSMarkModified(CurrentPub().store),
                       "a store that cannot be marked has no publication to lose");
}

LayoutEvent MakeCommandRecord(std::uint16_t commandId, std::uint16_t flags, bool helpMode)
{
    LayoutEvent record{};
    // The high byte of the id is its group: 1291 (0x050B) gives kind 0x0500, while part keeps
    // 1291. In help mode the kind becomes kCommandKindHelp and the part still tells
    // HelpModeCommand which command is meant.
    record.kind = helpMode ? kCommandKindHelp : static_cast<std::uint16_t>(commandId & 0xFF00u);
    record.flags = flags;
    record.part = commandId;
    return record;
}

std::uint16_t& BitmapMenuFlags()
{
    // One word for the whole program, handed out by reference so that other code can set bits in
    // it. The dispatch tests it for nonzero after a handler and then has the menu bitmaps removed.
    static std::uint16_t flags = 0;
    return flags;
}

bool AdditionRunningFromMenu()
{
    return g_additionFromMenu;
}

std::int32_t DispatchMenuCommand(LayoutEvent* record, std::int16_t* toolState)
{
    // Without a record or a tool state nothing happens at all: the plug-ins are not asked and no
    // housekeeping runs.
    if (!record || !toolState)
        return 0;
    // The group offered to the plug-ins comes from the id and not from record->kind, so in help
    // mode they still see the group of the chosen command.
    MenuCommandEventData offer{record->part,
                               static_cast<std::uint16_t>(record->part & 0xFF00u)};
    // A veto comes before the commit, so a refused command leaves the pending undo step as it was.
    // The answer is 0, as for an unknown group.
    if (LCEventVetoed(LCSetupAndDispatchEvent(kEventMenuCommand, &offer)))
        return 0;

    const GroupRow* row = FindGroup(record->kind);
    std::int32_t result = 0;
    bool housekeeping = true;
    if (row) {
        // Undo is excepted by its id, not by its row, since the other Edit commands do commit. A
        // commit at this point would settle the very step that Undo is about to take back.
        const bool commit = row->commit &&
                            !(row->group == kGroupEdit && record->part == kCmdUndo);
        if (commit)
            lc::IgnoreCode(CommitUndo(nullptr), "a commit answers kNoErr");
        const std::int32_t answer = row->handler(record, toolState);
        // A Type command that did not apply leaves here, before the bitmap and housekeeping steps.
        // For example, kerning command 1309 in tool state 7 makes DoTypeMenu answer 0, and so does
        // the dispatch.
        if (row->result == Result::TypeMenu && answer == 0)
            return 0;
        result = row->result == Result::One ? 1 : answer;
        housekeeping = row->housekeeping;
    }
    if (BitmapMenuFlags() != 0)
        RemoveMainMenuBitmaps();
    if (housekeeping)
        AfterCommand();
    return result;
}

// ---- Additions ----------------------------------------------------------------------------------

std::int16_t RunAdditionByName(std::uint16_t stringId, std::int16_t report)
{
    // The Addition is found by a name kept in the resources, not by a fixed id, so the string has
    // to match the name the Addition is registered under.
    char name[kAdditionNameTextSize] = {};
    lc::GetResString(0, stringId, name, sizeof name);
    // 0 stands for success and 1 for failure, so callers compare with 0 and must not read the
    // answer as a truth value. The alert for a failure appears when report is not 0.
    if (InvokeAdditionByName(name) == 0)
        return 0;
    if (report)
        ErrorAlert(0, kAlertAdditionFailed, 1);
    return 1;
}

void ShowAdditionPalette3(std::int16_t report)
{
    // The palette needs an open publication and the layout view. When either is missing, the
    // request to show it hides it instead.
    if (CountOpenPubs() > 0 && LayoutViewActive()) {
        // When showing fails the stored state is set to 0. A successful show stores nothing here.
        if (RunAdditionByName(kStringAdditionPalette3Show, report) != 0)
            StorePaletteShown(0, 3);
        return;
    }
    lc::IgnoreCode(RunAdditionByName(kStringAdditionPalette3Hide, report),
                   "hiding a palette that is not there changes nothing");
    // The stored state becomes 1 although the palette has just been hidden: the request to show it
    // is recorded, whatever the hiding answered.
    StorePaletteShown(1, 3);
}

void HideAdditionPalette3(std::int16_t report)
{
    // Unlike the hiding in ShowAdditionPalette3, this leaves the stored state alone. Printing
    // calls it with 0, so a failure there shows no alert.
    lc::IgnoreCode(RunAdditionByName(kStringAdditionPalette3Hide, report),
                   "its alert, when asked for, has been shown");
}

void RunAboutBox(const LayoutEvent* record)
{
    ScopedWaitCursor wait;
    AboutData data;
    // Shift wins over Ctrl: with both held the credits are chosen and the system information is
    // off. Ctrl alone turns the system information on.
    if (Shift(record)) {
        data.credits = 1;
        data.systemInformation = 0;
    } else {
        data.credits = 0;
        data.systemInformation = CtrlFlag(record);
    }
    data.alternatePicture = 0;
    RunWinDialog(&data, 10);
}

// ---- Help ---------------------------------------------------------------------------------------

std::int32_t DoHelpMenu(LayoutEvent* record, std::int16_t* toolState)
{
    switch (record->part) {
    case kCmdAbout:
        RunAboutBox(record);
        break;
    case 258:
    case 264: {
        ScopedWaitCursor wait;
        // The two items differ in the kind of help they ask for: 258 gives kind 2 and 264 gives
        // kind 3, both with topic 0.
        const std::int16_t kind = record->part == 258 ? 2 : 3;
        static_cast<void>(ShowHelp(MainWindowHandle(), kind, 0, toolState));
        break;
    }
    case 356:
        // Help mode's sink keeps the tool-state word it is given for its whole life: the
        // program's own word, never the dispatch's copy of it.
        EnterHelpMode(&CurrentToolState());
        break;
    default:
        break;
    }
    return 1;
}

// ---- File ---------------------------------------------------------------------------------------

std::int32_t DoFileMenu(LayoutEvent* record, std::int16_t* toolState)
{
    const std::uint16_t id = record->part;
    // These three commands leave the caret and the control palette as they are; for the rest both
    // are settled before the command starts.
    if (id != kCmdPlace && id != kCmdLinks && id != kCmdDocumentSetup) {
        const bool saving = id == kCmdSave || id == kCmdSaveAs;
        // A save stops the caret just when the layout view is active with a text tool, while the
        // other commands stop it in any state. In tool state 7, for instance, Save skips this call
        // and Print makes it.
        if (!saving || (LayoutViewActive() && IsTextTool(*toolState)))
            StopCaret();
        if (IsPaletteShown(2) != 0)
            UpdateControlPalette();
    }
    // Captures by reference, so the tool state is read after the save and any change the save made
    // to it counts.
    const auto afterSave = [&] {
        if (StoryEditorActive() || IsTextTool(*toolState))
            EraseViewRect();
    };
    switch (id) {
    case kCmdNew: {
        ScopedWaitCursor wait;
        lc::IgnoreCode(NewPub(toolState, 1, 0), "its alert has been shown");
        // Runs whether or not a publication was made, because the error code above is dropped and
        // does not end the case.
        RebuildAppPalette(MainWindowHandle());
        break;
    }
    case kCmdOpen: {
        ScopedWaitCursor wait;
        lc::IgnoreCode(OpenPubCommand(toolState), "its alert has been shown");
        RebuildAppPalette(MainWindowHandle());
        break;
    }
    case kCmdClose:
        // GetKeyState is negative while the key is down, so Shift counts even when the record does
        // not carry it. If one publication stays open, those not yet asked about stay open too.
        if (Shift(record) || GetKeyState(VK_SHIFT) < 0)
            CloseEveryPub(toolState, true);
        else
            ClosePubWithPrompt(toolState);
        break;
    case kCmdSave: {
        ScopedWaitCursor wait;
        // With a single publication open Shift makes no difference and the ordinary save runs.
        if (Shift(record) && CountOpenPubs() > 1)
            SaveOrAskAll(0);
        else
            lc::IgnoreCode(SavePub(toolState), "its alert has been shown");
        afterSave();
        break;
    }
    case kCmdSaveAs: {
        ScopedWaitCursor wait;
        lc::IgnoreCode(SaveAsPubCommand(toolState), "its alert has been shown");
        afterSave();
        break;
    }
    case kCmdRevert:
        // The selection goes first, since the reverted publication may no longer hold the objects
        // it refers to.
        ClearSelection(toolState);
        // The order of the tests matters: the store is asked for a checkpoint after the tool state
        // has shown that a publication is open. Without Shift or without a checkpoint the whole
        // publication is reverted.
        if (Shift(record) && *toolState != 1 && FSHasCheckpoint(CurrentPub().store))
            lc::IgnoreCode(RevertToCheckpoint(toolState, 1), "its alert has been shown");
        else
            lc::IgnoreCode(RevertPub(toolState, 1), "its alert has been shown");
        break;
    case kCmdPlace:
        PlaceCommand(toolState);
        break;
    case kCmdLinks: {
        ScopedWaitCursor wait;
        LinksCommand();
        break;
    }
    case kCmdDocumentSetup: {
        ScopedWaitCursor wait;
        AdjustLayoutToSetup(toolState, nullptr, 0);
        break;
    }
    case kCmdPrint: {
        HideAdditionPalette3(0);
        {
            // The inner block ends the wait cursor once printing is over, before the view is put
            // back.
            ScopedWaitCursor wait;
            RunPrintMenuCommand();
        }
        // The view the page record keeps, as printing may have changed the transform.
        const std::uint8_t* page = PageBytes(CurrentPub().page);
        // The page record keeps its numbers with the low byte first, whatever the machine: the
        // bytes 0x64 0x00 read as 100. The kind of view and its percentage sit at separate
        // offsets.
        ApplyViewScale(static_cast<std::int16_t>(lc::LoadLE16(page + kPageViewKindAt)),
                       static_cast<std::int16_t>(lc::LoadLE16(page + kPageViewPercentAt)));
        // The geometry depends on the scale just applied, and the scrolling depends on the
        // geometry, so these calls must stay in this order.
        RecalcViewGeometry();
        ScrollToViewCenter();
        break;
    }
    case kCmdExit:
        if (!CloseEveryPub(toolState, false))
            break;   // a publication stays open: the program goes on
        // Help is closed while the main window still exists, because the call needs its handle. By
        // now no publication is open.
        static_cast<void>(CloseHelp(MainWindowHandle()));
        {
            RecordingSuspended recording;
            QuitApplication();
        }
        break;
    case 537: {
        ScopedWaitCursor wait;
        Hooks().mailPubCommand();
        break;
    }
    default:
        break;
    }
    return 1;
}

// ---- Edit ---------------------------------------------------------------------------------------

std::int32_t DoEditMenu(LayoutEvent* record, std::int16_t* toolState)
{
    const std::uint16_t id = record->part;
    // The state as it was on entry. Tests in the cases below use this copy, so a command that
    // changes *toolState on the way does not change which branch is taken.
    const std::int16_t state = *toolState;
    switch (id) {
    case kCmdUndo: {
        RecordingSuspended recording;
        ScopedWaitCursor wait;
        RunUndoHooks(toolState);
        SendEvent(24);
        break;
    }
    case 771: {
        RecordingSuspended recording;
        // A refusal leaves before the cut, so nothing is copied or deleted and event 25 is not
        // sent.
        if (Hooks().hyperContentCutCheck() == kErrHyperContentRefused)
            break;
        CutSelectionCommand(toolState);
        SendEvent(25);
        break;
    }
    case 772:
        static_cast<void>(CopySelectionCommand());
        SendEvent(26);
        break;
    case 773:
        PasteObjectsCommand(AltFlag(record));
        NotifyLayersChanged();
        break;
    case kCmdDuplicate:
        lc::IgnoreCode(DuplicateSelection(), "its alert has been shown");
        NotifyLayersChanged();
        break;
    case 774:
        // In states 3 and 5 the command is passed on as a key, so the typing code removes the
        // text. The listed odd states delete the selected objects, and in the remaining states the
        // command does nothing.
        if (state == 3 || state == 5) {
            TypeCommandKey(*record, toolState);
        } else {
            switch (state) {
            case 7: case 9: case 11: case 13: case 15: case 17: case 19: case 27:
                lc::IgnoreCode(DeleteSelectedSegments(toolState), "nothing deleted stays as it was");
                break;
            default:
                break;
            }
        }
        break;
    case 776:
        // Text is selected in states 3 and 5 and objects in states 6 to 29. Elsewhere nothing is
        // selected, but event 30 is sent all the same.
        if (state == 3 || state == 5)
            lc::IgnoreCode(SelectAllText(toolState, true), "its alert has been shown");
        else if (state >= 6 && state <= 29)
            lc::IgnoreCode(SelectAllSegments(toolState, -1), "nothing selected stays as it was");
        SendEvent(30);
        break;
    case 777:
        ClearSelection(toolState);
        break;
    case 779:
        lc::IgnoreCode(RepeatPasteCommand(record->flags, nullptr), "its alert has been shown");
        MarkPubStore(toolState);
        break;
    case 780: {
        ScopedWaitCursor wait;
        lc::IgnoreCode(PasteSpecialCommand(), "its alert has been shown");
        break;
    }
    case 781: {
        ScopedWaitCursor wait;
        InsertObjectCommand();
        break;
    }
    case 784: {
        // Dialog 123 on the selection's character features; a failure has shown its alert.
        ScopedWaitCursor wait;
        lc::IgnoreCode(TextAttrDialogCommand(*toolState, nullptr, 0),
                       "a failure has shown its alert");
        break;
    }
    case 785:
        Hooks().editOptionToggleCommand(toolState);
        break;
    case 787:
        EditStoryCommand(*toolState);
        break;
    case 788: {
        // The kind of link decides who opens the original: kinds 0x1000 and 0x2000 go to their OLE
        // server with verb 0, its primary verb, and the rest go to EditOriginalCommand.
        const std::uint16_t kind = SelectionLinkKind();
        if (kind == 0x1000 || kind == 0x2000)
            DoOleVerb(0);
        else
            EditOriginalCommand(record, toolState);
        break;
    }
    // Commands 799 and 800 fix the way of pasting, nudged and in place, where 773 lets the Alt key
    // decide.
    case 799:
        PasteObjectsCommand(0);
        NotifyLayersChanged();
        break;
    case 800:
        PasteObjectsCommand(1);
        break;
    case 801:
    case 802:
        if (CommandReachesLayer(state))
            lc::IgnoreCode(SelectLayerObjects(GetCurLayer(), id == 802 ? 1 : 0),
                           "nothing is selected when the layer has no objects to select");
        break;
    default:
        break;
    }
    // A range of ids stands for the verbs of the selected OLE object: 868 is verb 0, 870 is verb 2
    // and 968 is verb 100. The link kind is read again here, so an id that arrives without such an
    // object selected does nothing.
    if (id >= 868 && id <= 968) {
        const std::uint16_t kind = SelectionLinkKind();
        if (kind == 0x1000 || kind == 0x2000)
            DoOleVerb(static_cast<std::int16_t>(id - 868));
    }
    return 1;
}

// ---- Utilities ----------------------------------------------------------------------------------

std::int32_t DoUtilitiesMenu(LayoutEvent* record, std::int16_t* toolState)
{
    // The find commands are tried first, and a true answer means the id has been dealt with. This
    // handler answers 0 on all its paths and its row passes that on, so a 0 from the dispatch does
    // not mean that nothing ran; the housekeeping still follows.
    if (RunFindMenuCommand(record->part, MainWindowHandle()))
        return 0;
    switch (record->part) {
    case 1800: {
        ScopedWaitCursor wait;
        BookMenuCommand(record->flags, *toolState);
        // State 1 means no publication is open, so there is no view to repaint after the book
        // command.
        if (*toolState != 1)
            InvalPubView();
        break;
    }
    case 1801:
    case 1802: {
        ScopedWaitCursor wait;
        Reported(record->part == 1801 ? IndexEntryCommand(record->part, *toolState)
                                           : ShowIndexCommand(record->flags, *toolState));
        break;
    }
    case 1803: {
        ScopedWaitCursor wait;
        {
            // The inner block keeps the clearing of the selection out of the recorded script.
            // Recording is on again before the index is created.
            RecordingSuspended recording;
            ClearSelection(toolState);
        }
        Reported(CreateIndexCommand(toolState, nullptr));
        break;
    }
    case 1804: {
        ScopedWaitCursor wait;
        ClearSelection(toolState);
        Hooks().generateStoryCommand(toolState);
        break;
    }
    case 1806: {
        ScopedWaitCursor wait;
        Hooks().applyPaletteColorCommand(toolState);
        MarkPubStore(toolState);
        break;
    }
    case 1816:
    case 1817:
        Reported(IndexEntryCommand(record->part, *toolState));
        break;
    default:
        break;
    }
    return 0;
}

// ---- Layout -------------------------------------------------------------------------------------

std::int32_t DoLayoutMenu(LayoutEvent* record, std::int16_t* toolState)
{
    switch (record->part) {
    case kCmdGoToPage:
    case kCmdNextPage:
    case kCmdPreviousPage: {
        ScopedWaitCursor wait;
        // The page code has its own record type. The flags go along unchanged, so the modifier
        // keys reach GoToPageCmd.
        const PageCommand command{static_cast<std::int16_t>(record->kind), record->flags,
                                  static_cast<std::int16_t>(record->part)};
        GoToPageCmd(command, toolState, 0);
        break;
    }
    case 1026:
    case 1027: {
        ScopedWaitCursor wait;
        ClearSelection(toolState);
        if (record->part == 1026) {
            Reported(DoInsertPages(nullptr, 0));
        } else if (const lc::ErrCode err = DoRemovePages(nullptr, 0); err != lc::kNoErr) {
            // On failure the page history is kept, as the pages it leads to may still be there.
            Reported(err);
        } else {
            // Nothing may lead back to a page that went.
            ClearCurrentHistory();
        }
        break;
    }
    case 1028:
        RunAdditionByName(11601, 1);
        break;
    case 1030:
    case 1031: {
        ScopedWaitCursor wait;
        // The comparison gives the direction: 1031 passes true and 1030 passes false.
        Reported(StepHistory(record->part == 1031, toolState));
        break;
    }
    case 1033: {
        ScopedWaitCursor wait;
        ColumnGuidesCommand(toolState, 1, 0, 0, 0, 0);
        break;
    }
    case 1034:
        Hooks().copyPageGuidesCommand();
        MarkPubStore(toolState);
        break;
    case 1036:
        ToggleAutoflow();
        // States 30 and 31 are the loaded cursor without and with autoflow. Going from 30 to 31
        // needs a cursor that is really loaded, while going back from 31 to 30 has no such
        // condition. In other states just the setting changes, and event 49 is sent in each case.
        if (*toolState == 30 && PlaceCursorLoaded())
            *toolState = 31;
        else if (*toolState == 31)
            *toolState = 30;
        SendEvent(49);
        break;
    case 1044:
        Hooks().insertOnePageCommand(toolState);
        break;
    default:
        break;
    }
    return 1;
}

// ---- Type ---------------------------------------------------------------------------------------

std::int32_t DoTypeMenu(LayoutEvent* record, std::int16_t* toolState)
{
    const std::uint16_t id = record->part;
    switch (id) {
    case 1289:
    case 1290:
    case 1291: {
        ScopedWaitCursor wait;
        if (id == 1289)
            Reported(TypeSpecsCommand(toolState));
        else if (id == 1290)
            Reported(ParagraphSpecsCommand(toolState));
        else
            Reported(IndentsTabsCommand(toolState));
        return 1;
    }
    case 1292: {
        ScopedWaitCursor wait;
        Hooks().paraOptionsCommand(record, toolState);
        return 1;
    }
    case 1297: {
        ScopedWaitCursor wait;
        RecordingSuspended recording;
        Reported(DefineStylesCommand(toolState));
        return 1;
    }
    case 1304: case 1305: case 1306: case 1307:
        Reported(SizeStepCommand(id, toolState));
        return 1;
    case 1308: case 1309: case 1310: case 1311: case 1312:
        // Kerning needs a text tool. The 0 makes the dispatch return at once, without the
        // housekeeping.
        if (!IsTextTool(*toolState))
            return 0;
        Reported(KernCommand(id, *toolState));
        return 1;
    case kCpCommandToggleFocus:
    case kCpCommandToggleTextView:
    case kCpCommandNextField:
    case kCpCommandPreviousField:
        // The control palette's shortcuts; nothing when it does not take them.
        return ControlPaletteCommand(id) ? 1 : 0;
    case 1317:
    case 1318:
        // State 2 is left out although IsTextTool accepts it. Outside states 3 to 5 nothing is
        // typed, yet the command still answers 1.
        if (*toolState >= 3 && *toolState <= 5) {
            // A straight quote typed as a key, with the typographic conversion off for it.
            LayoutEvent key = *record;
            key.kind = kLayoutEventKey;
            // The character codes of the straight quotes: 39 is the single one and 34 the double
            // one.
            key.part = id == 1317 ? 39 : 34;
            // The key is typed with a copy of the tool state, so a change made by the typing code
            // does not reach the caller.
            std::int16_t state = *toolState;
            // Read before the preference is switched off; the old value of its bit is needed to
            // put it back afterwards.
            const std::uint16_t kept = CurrentPub().settings.options1420;
            {
                // The block ends this change before the key is typed, so the typing code does not
                // run inside an open change of the publication.
                CurrentPubChange change;
                change->settings.options1420 =
                    static_cast<std::uint16_t>(kept & ~kPrefTypographicQuotes);
            }
            TypeTextKey(&key, &state);
            CurrentPubChange change;
            // Puts back the one bit and not the whole word, so other bits changed while typing
            // survive. With 0x0801 kept and 0x0003 found after typing, the result is 0x0803.
            change->settings.options1420 = static_cast<std::uint16_t>(
                (change->settings.options1420 & ~kPrefTypographicQuotes) |
                (kept & kPrefTypographicQuotes));
        }
        return 1;
    default:
        return 0;
    }
}

// ---- Element ------------------------------------------------------------------------------------

std::int32_t DoElementMenu(LayoutEvent* record, std::int16_t* toolState)
{
    switch (record->part) {
    case 1539:
        FillAndLineCommand(record, toolState);
        break;
    case 1544:
        RunAdditionByName(11607, 1);
        break;
    case 1545: {
        ScopedWaitCursor wait;
        Hooks().elementOptionsCommand(toolState);
        MarkPubStore(toolState);
        break;
    }
    case 1547:
        lc::IgnoreCode(GroupSelection(0), "a refusal has shown its alert");
        NotifyLayersChanged();
        break;
    case 1548:
        lc::IgnoreCode(UngroupSelection(), "a refusal changes nothing");
        NotifyLayersChanged();
        break;
    case 1549:
    case 1550:
        // One function serves both commands: 1549 passes 1 to lock and 1550 passes 0 to unlock.
        LockSelectionCommand(static_cast<std::int16_t>(record->part == 1549 ? 1 : 0));
        break;
    case 1552:
    case 1553:
        // The first argument tells the two commands apart, 1 for 1552 and 0 for 1553; Shift is
        // passed on as the second.
        ArrangeFrontBack(static_cast<std::int16_t>(record->part == 1552 ? 1 : 0),
                         static_cast<std::int16_t>(Shift(record) ? 1 : 0));
        break;
    case 1557:
        PolygonShapeCommand(toolState);
        break;
    case 1558: {
        ScopedWaitCursor wait;
        BoxStyleCommand(toolState);
        MarkPubStore(toolState);
        break;
    }
    case 1560: {
        ScopedWaitCursor wait;
        Hooks().linkInfoCommand();
        break;
    }
    case 1561: {
        ScopedWaitCursor wait;
        Hooks().linkOptionsCommand(toolState);
        break;
    }
    case 1563:
        NonPrintingCommand();
        break;
    case kCmdMaskSelection:
    case kCmdUnmaskSelection:
        lc::IgnoreCode(MaskSelectionCommand(record->part == kCmdMaskSelection ? 1 : 0, 0),
                       "without a shape to mask nothing changes");
        break;
    case 1564:
        lc::IgnoreCode(ApplyElementTransform(*toolState),
                       "an object that cannot stand upright keeps its transform");
        SendEvent(76);
        break;
    default:
        break;
    }
    return 1;
}

// ---- View ---------------------------------------------------------------------------------------

std::int32_t DoViewMenu(LayoutEvent* record, std::int16_t* toolState)
{
    // False in state 1, when no publication is open. The view options can still be flipped then;
    // repainting, showing or hiding child windows and clearing guides wait for an open
    // publication.
    const bool open = *toolState != 1;
    switch (record->part) {
    case 2305:
        Hooks().togglePageDisplayFlag();
        MarkPubStore(toolState);
        SendEvent(47);
        break;
    case 2306: {
        Hooks().redisplayPageCommand();
        if (open) {
            const std::int16_t page = CurrentPub().settings.currentPage;
            const bool master = page >= kFirstMasterPageNumber;
            // SwitchPage wants a master page counted from 0 plus a flag, while currentPage holds
            // both sorts in one number range. The first master page is therefore passed as 0 with
            // flag 1, and ordinary page 3 as 3 with flag 0.
            lc::IgnoreCode(SwitchPage(toolState,
                                      static_cast<std::int16_t>(
                                          master ? page - kFirstMasterPageNumber : page),
                                      1, 0, 0, master ? 1 : 0),
                           "a failed entry has shown its alert");
        }
        UpdateToolCursor();
        SendEvent(48);
        break;
    }
    case 2308:
    case 2309:
        ZoomStep(static_cast<std::int16_t>(record->part == 2308 ? 1 : 2));
        SendEvent(37);
        break;
    case 2310: case 2311: case 2312:
        ApplyViewMenuCommand(record);
        SendEvent(37);
        break;
    case 2316: {
        const bool shown = FlipOption(kDefaultsShowRulers);
        if (open) {
            // The rulers are shown before they are laid out and repainted; when they are being
            // hidden, those two steps are left out.
            ShowRulers(shown);
            if (shown) {
                static_cast<void>(LayoutRulers());
                InvalRulers();
            }
            MarkPubStore(toolState);
        }
        SendEvent(40);
        break;
    }
    case 2317:
        FlipOption(0x0040);
        SendEvent(40);
        break;
    case 2318:
        FlipOption(0x0010);
        // The zero box is repainted while the rulers are shown and its window exists; otherwise
        // the flipped option has nothing to redraw here.
        if (OptionSet(kDefaultsShowRulers))
            if (const HWND zeroBox = CurrentPub().windowParts.zeroBox; zeroBox != 0)
                InvalidateRect(zeroBox, nullptr, TRUE);
        MarkPubStore(toolState);
        SendEvent(40);
        break;
    case 2320:
        // With Shift the guides are deleted and the case ends, so the option is not flipped and
        // event 40 is not sent. Without an open publication Shift is ignored and the option is
        // flipped.
        if (Shift(record) && open) {
            ClearAllGuides();
            MarkPubStore(toolState);
            break;
        }
        FlipOption(0x0100);
        if (open) {
            InvalPubView();
            MarkPubStore(toolState);
        }
        SendEvent(40);
        break;
    case 2321:
    case 2322:
        FlipOption(record->part == 2321 ? 0x0020 : 0x0080);
        MarkPubStore(toolState);
        SendEvent(40);
        break;
    case 2323:
        if (open) {
            ClearAllGuides();
            MarkPubStore(toolState);
        }
        SendEvent(40);
        break;
    case 2324:
        Hooks().toggleGuideOrder();
        if (open) {
            InvalPubView();
            MarkPubStore(toolState);
        }
        SendEvent(40);
        break;
    case 2326: {
        const bool shown = FlipOption(kDefaultsSecondViewOption);
        if (open) {
            ShowPubChildWindows(shown ? 1 : 0);
            MarkPubStore(toolState);
        }
        SendEvent(40);
        break;
    }
    default:
        break;
    }
    return 1;
}

std::int32_t DoViewSizeMenu(LayoutEvent* record, std::int16_t*)
{
    const std::uint16_t id = record->part;
    // The six sizes go through the same path as those of the View menu, with Shift and Alt read
    // from the record. Id 16138 just repaints the view; other ids change nothing.
    if (id >= 16129 && id <= 16134) {
        ApplyViewMenuCommand(record);
        SendEvent(37);
    } else if (id == 16138) {
        InvalPubView();
    }
    return 1;
}

// ---- Window -------------------------------------------------------------------------------------

std::int32_t DoWindowMenu(LayoutEvent* record, std::int16_t*)
{
    switch (record->part) {
    case 2050:
    case 2051: {
        RecordingSuspended recording;
        // In the story editor: the current publication's story windows, with Shift every
        // publication's.
        ArrangeDocWindows(record->part == 2050, StoryEditorActive(), Shift(record));
        break;
    }
    case 2053:
    case 2054: {
        const std::int16_t type = record->part == 2053 ? 1 : 2;
        // A toggle: the palette's present state is read and its opposite asked for, so a shown
        // palette 1 is hidden by 2053 and shown again by the next 2053.
        lc::IgnoreCode(SetPaletteShown(type, IsPaletteShown(type) != 0 ? 0 : 1),
                       "a palette that cannot be shown stays hidden");
        break;
    }
    case 2056: case 2057: case 2059: case 2060: case 2062:
        TogglePaneByCommand(record->part);
        break;
    default:
        break;
    }
    return 1;
}

// ---- The smaller menus --------------------------------------------------------------------------

std::int32_t DoTrackMenu(LayoutEvent* record, std::int16_t* toolState)
{
    // Tested before the commit, so running the Addition leaves the pending undo step alone. That
    // is why this group's row has no commit of its own and the handler commits further down.
    if (record->part == kCmdTrackAddition) {
        RunAdditionByName(11602, 1);
        return 1;
    }
    lc::IgnoreCode(CommitUndo(nullptr), "a commit answers kNoErr");
    Reported(TrackMenuCommand(record->part, toolState));
    return 1;
}

std::int32_t DoAdditionsMenuItem(LayoutEvent* record, std::int16_t*)
{
    // This item has to be caught first: the calculation below would take its id for the position
    // of an Addition.
    if (record->part == kLeftOutAdditionsItem) {
        Reported(LetLeftOutAdditionsBack());
        return 1;
    }
    // The remainder turns the id into a position counted from 0: 15361 gives 0 and 15365 gives 4.
    // Id 15360 itself would give -1, so the items have to start at 15361.
    lc::IgnoreCode(static_cast<lc::ErrCode>(
                       RunAdditionMenuItem(static_cast<std::int16_t>(record->part % 15360 - 1))),
                   "an Addition reports its own failures");
    return 1;
}

std::int32_t DoPluginPaletteItem(LayoutEvent* record, std::int16_t*)
{
    const bool shown = Hooks().isPluginPaletteItemShown(record->part);
    Hooks().setPluginPaletteItemShown(record->part, !shown);
    return 1;
}

std::int32_t DoLayerMenu(LayoutEvent* record, std::int16_t*)
{
    CommandHooks::Plain op = nullptr;
    switch (record->part) {
    case 16385: op = Hooks().layerMenuOpA; break;
    case 16386: op = Hooks().layerMenuOpB; break;
    case 16387: op = Hooks().layerMenuOpC; break;
    case 16388: op = Hooks().layerMenuOpD; break;
    // An unknown id leaves here, so op is set whenever the call below is reached, and the layers
    // are not reported as changed for nothing.
    default: return 1;
    }
    // Called without a null test: the hook behind each of the four ids has to be filled in before
    // the menu can send it.
    op();
    NotifyLayersChanged();
    return 1;
}

std::int32_t DoPrinterStyleMenu(LayoutEvent* record, std::int16_t* toolState)
{
    // Done for each command of this group, including the one that opens the printer styles, and
    // without an alert if it fails.
    HideAdditionPalette3(0);
    if (record->part == 17153)
        RunPrinterStylesCommand();
    else if (*toolState != 1)
        Hooks().printWithStyleCommand(static_cast<std::int16_t>(Shift(record) ? 1 : 0),
                static_cast<std::int16_t>(record->part - 17155));
    return 1;
}

std::int32_t DoMenu69(LayoutEvent* record, std::int16_t*)
{
    if (record->part == 17665)
        RunAdditionByName(11604, 1);
    else if (record->part == 17666)
        RunAdditionByName(11605, 1);
    return 1;
}

std::int32_t DoImageMenu(LayoutEvent* record, std::int16_t* toolState)
{
    switch (record->part) {
    case 17921:
        Hooks().imageDisplayCommand(toolState);
        break;
    case 17922:
        Hooks().imageColorSourceCommand(*toolState);
        break;
    case 17923:
        RunAdditionByName(11606, 1);
        break;
    default:
        break;
    }
    return 1;
}

std::int32_t DoMenu83(LayoutEvent* record, std::int16_t* toolState)
{
    switch (record->part) {
    case 21249:
        // Set just around the run, so that AdditionRunningFromMenu answers true for code called
        // from this Addition and false for the others started by this menu.
        g_additionFromMenu = true;
        RunAdditionByName(11600, 1);
        g_additionFromMenu = false;
        break;
    case 21250: {
        ScopedWaitCursor wait;
        RunAdditionByName(11612, 1);
        break;
    }
    case 21252: {
        ScopedWaitCursor wait;
        ExportPlacedImage(toolState);
        break;
    }
    case 21253: {
        ScopedWaitCursor wait;
        ExportStoryThroughFilter(toolState);
        break;
    }
    default:
        break;
    }
    return 1;
}

std::int32_t DoSettingsMenu(LayoutEvent* record, std::int16_t* /*toolState*/)
{
    // None of these commands needs the tool state, so they can run with or without an open
    // publication as far as this handler is concerned.
    switch (record->part) {
    case 21505: {
        ScopedWaitCursor wait;
        PreferencesCommand();
        break;
    }
    case 21507: {
        ScopedWaitCursor wait;
        Hooks().onlinePrefsCommand();
        break;
    }
    case 21508: {
        ScopedWaitCursor wait;
        DefaultFrameOptionsCommand();
        break;
    }
    case 21509: {
        ScopedWaitCursor wait;
        InkSetupCommand();
        break;
    }
    case 21510:
        lc::IgnoreCode(DefineColorsCommand(), "a failure is shown to the user");
        break;
    default:
        break;
    }
    return 1;
}

std::int32_t DoFrameMenu(LayoutEvent* record, std::int16_t* toolState)
{
    switch (record->part) {
    case 21761:
        // One command does both jobs. The call with false asks whether the step is possible and
        // the call with true carries it out. Detaching is asked about first, and attaching is
        // considered when there is nothing to detach; when neither is possible, nothing changes.
        if (DetachSelFrameContent(false, false))
            DetachSelFrameContent(true, false);
        else if (AttachFrameContent(false, false))
            AttachFrameContent(true, false);
        break;
    case 21762:
        lc::IgnoreCode(FrameOptionsCommand(4), "a failure has shown its alert");
        break;
    case 21763:
        lc::IgnoreCode(ChangeToFrame(), "a refusal changes nothing");
        break;
    case 21765:
    case 21766:
        // The comparison gives the direction through the thread: 21766 passes true and 21765
        // passes false.
        GoToLinkedFrame(record->part == 21766, true, toolState);
        break;
    case 21768: {
        // RemoveSelFromThread needs a place to report whether the frame was found; the command
        // does not look at it.
        bool found = false;
        lc::IgnoreCode(RemoveSelFromThread(true, 0, false, &found),
                       "a frame that cannot be found stays threaded");
        break;
    }
    case 21770:
        DeleteSelFrameContent(true);
        break;
    default:
        break;
    }
    return 1;
}
