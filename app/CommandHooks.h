// The command hooks: the operations the menu handlers (app/MenuDispatch.h) call in subsystems
// that are not built yet, in one table. An empty entry is the neutral default: it does
// nothing, and one that answers answers 0 (not done, not shown, nothing found). The code of a
// subsystem, once built, puts its own function into the entry at start-up; tests put recorders
// there.
//
//   AppCommandHooks().afterCommand = &AfterCommand;
//   AppCommandHooks().printCommand = [](const LayoutViewEvent* r, std::int16_t* t) { ... };
//
// Every entry is named after the operation it stands for.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"

#include <cstdint>
#include <functional>

struct LayoutViewEvent;

struct CommandHooks {
    using Record = const LayoutViewEvent*;
    using Tool = std::int16_t*;
    using RecordTool = std::function<void(Record, Tool)>;
    using ToolOnly = std::function<void(Tool)>;
    using IdTool = std::function<void(std::uint16_t, Tool)>;
    using Plain = std::function<void()>;

    // ---- Housekeeping of every command -------------------------------------------------
    // The last operation made final for undo (empty: the frame's commitUndo); the
    // after-command housekeeping (cursor, palettes, store checks); the sample bitmaps taken
    // out of the main window's menus.
    std::function<void(Record)> commitUndo;
    Plain afterCommand;
    Plain removeMenuBitmaps;
    // The state of `commandId`'s item (menu 0: no menu open) brought up to date.
    std::function<void(HMENU menu, std::int16_t mode, std::uint16_t commandId)>
        updateCommandState;
    // The current publication's store marked modified.
    Plain markPubModified;
    // The text caret stopped; whether palette `type` is shown (1 toolbox, 2 control palette),
    // a palette shown or hidden, recorded as shown or not for the next layout view; the
    // control palette rebuilt; the palette manager's item `commandId`.
    Plain stopCaret;
    std::function<bool(std::int16_t type)> isPaletteShown;
    std::function<void(std::int16_t type, bool shown)> setPaletteShown;
    std::function<void(std::int16_t shown, std::int16_t type)> storePaletteShown;
    Plain updateControlPalette;
    std::function<void(std::uint16_t commandId)> paletteMenuCommand;
    // Whether the layout view (not the story editor) is the active view.
    std::function<bool()> isLayoutViewActive;
    // The selection ended (the tool state, -1 for all).
    std::function<void(Tool, std::int16_t)> clearSelection;
    // The publication window's view rectangle invalidated with erase (after a save).
    Plain eraseViewRect;

    // ---- Help -------------------------------------------------------------------------
    // Help of `kind` (1 the command's topic, 2 the finder, 3 the contents).
    std::function<void(HWND main, std::int16_t kind, std::uint16_t commandId, Tool)> showHelp;
    ToolOnly enterHelpMode;
    std::function<void(HWND main)> closeHelp;

    // ---- File ---------------------------------------------------------------------------
    std::function<void(std::int16_t flag, Tool)> placeCommand;
    Plain linksCommand;
    std::function<void(Tool, std::int16_t ctrl)> adjustLayoutToSetup;
    RecordTool printCommand;
    // The view after printing: the view kind and percentage kept in the page record applied
    // again, the view's geometry, the view centred.
    Plain applyViewScale;
    Plain recalcViewGeometry;
    Plain scrollToViewCenter;
    // The application asked to quit (the main window closed).
    Plain quitApplication;
    Plain mailPubCommand;

    // ---- Edit -----------------------------------------------------------------------------
    ToolOnly undoLastOperation;
    std::function<lc::ErrCode()> hyperContentCutCheck;
    ToolOnly copySelectionToClipboard;
    RecordTool deleteSelectedText;
    std::function<void(std::int16_t undoString, std::int16_t redoString)> setUndoStrings;
    Plain refreshUndoItem;
    ToolOnly deleteSelectedSegments;
    std::function<void(Tool, std::int16_t alt)> pasteIntoPub;
    RecordTool typeTextKey;
    ToolOnly selectAllTextCmd;
    ToolOnly selectAllSegments;
    Plain olePasteSpecialCommand;
    Plain oleInsertObjectCommand;
    ToolOnly typeOptionsDialogCommand;
    ToolOnly editOptionToggleCommand;
    RecordTool editStoryCommand;
    // The selection's link kind (0x1000 and 0x2000: an OLE object), its verb run.
    std::function<std::uint16_t()> selectionLinkKind;
    std::function<void(std::int16_t verb)> doOleVerb;
    RecordTool editOriginalCommand;

    // ---- Utilities --------------------------------------------------------------------------
    RecordTool bookListCommand;
    RecordTool indexEntryCommand;
    RecordTool showIndexCommand;
    ToolOnly createIndexCommand;
    ToolOnly generateStoryCommand;
    ToolOnly applyPaletteColorCommand;

    // ---- Layout --------------------------------------------------------------------------
    ToolOnly doInsertPages;
    ToolOnly doRemovePages;
    Plain pageHistoryStepFirst;
    Plain pageHistoryStepSecond;
    std::function<void(Tool, std::int16_t ctrl)> columnGuidesCommand;
    Plain copyPageGuidesCommand;
    // Command 1036: the publication's place-mode word flipped; whether the place-text cursor
    // is loaded.
    Plain toggleAutoflow;
    std::function<bool()> placeCursorLoaded;
    ToolOnly insertOnePageCommand;

    // ---- Type and its sub-menus -------------------------------------------------------------
    ToolOnly typeSpecsCommand;
    ToolOnly paragraphSpecsCommand;
    ToolOnly indentsTabsCommand;
    RecordTool paraOptionsCommand;
    RecordTool defineStylesCommand;
    IdTool stepTypeSizeCommand;
    IdTool textRangeCommand;
    IdTool sizeMenuCommand;
    IdTool fontMenuCommand;
    IdTool leadingMenuCommand;
    IdTool typeStyleMenuCommand;
    IdTool toggleTypeStyleStateCommand;
    IdTool alignMenuCommand;
    RecordTool applyStyleCommand;
    IdTool setWidthMenuCommand;
    IdTool trackMenuCommand;
    IdTool textFeatureCommand;

    // ---- Element, lines and fills -----------------------------------------------------------
    RecordTool fillAndLineCommand;
    ToolOnly elementOptionsCommand;
    std::function<void(std::int16_t lock)> lockPositionCommand;
    std::function<void(std::int16_t front, std::int16_t shift)> arrangeFrontBackCommand;
    ToolOnly polygonShapeCommand;
    ToolOnly boxStyleCommand;
    Plain linkInfoCommand;
    ToolOnly linkOptionsCommand;
    Plain nonPrintingCommand;
    Plain applyElementTransform;
    RecordTool lineMenuCommand;
    RecordTool fillMenuCommand;

    // ---- View and view size -------------------------------------------------------------------
    Plain togglePageDisplayFlag;
    Plain redisplayPageCommand;
    Plain restoreCursor;
    std::function<void(std::int16_t direction)> zoomStep;
    std::function<void(bool shown)> showRulers;
    Plain layoutRulers;
    Plain invalRulers;
    Plain invalZeroPointWindow;
    Plain clearGuidesCommand;
    Plain toggleGuideOrder;
    std::function<void(bool shown)> showPubChildWindows;

    // ---- Window ---------------------------------------------------------------------------
    std::function<void(Record)> tileStoryWindows;
    Plain tilePubWindows;
    std::function<void(Record)> cascadeStoryWindows;
    Plain cascadePubWindows;

    // ---- Plug-ins ------------------------------------------------------------------------------
    // The Addition of that name run (0: it ran); the Addition registered at `index` run.
    std::function<std::int16_t(const char* name)> invokeAddition;
    std::function<void(std::int16_t index)> invokeMenuAddition;
    std::function<bool(std::uint16_t commandId)> isPluginPaletteItemShown;
    std::function<void(std::uint16_t commandId, bool shown)> setPluginPaletteItemShown;
    RecordTool doContextMenuCommand;

    // ---- Layers, printer styles, images, exports, settings, frames ------------------------------
    Plain layerMenuOpA;
    Plain layerMenuOpB;
    Plain layerMenuOpC;
    Plain layerMenuOpD;
    ToolOnly printerStylesDialog;
    std::function<void(std::int16_t shift, std::int16_t style)> printWithStyleCommand;
    ToolOnly imageDisplayCommand;
    std::function<void(std::int16_t toolState)> imageColorSourceCommand;
    ToolOnly placedImageCommand;
    ToolOnly exportStoryThroughFilter;
    Plain preferencesCommand;
    Plain onlinePrefsCommand;
    ToolOnly frameOptionsCommand;
    ToolOnly inkSetupCommand;
    std::function<void(std::int16_t page)> frameSettingsCommand;
};

// The process's table (every entry empty at first).
[[nodiscard]] CommandHooks& AppCommandHooks();
// Empties every entry again (tests).
void ResetCommandHooks();

// Calls `hook` when it is set; an empty one answers `neutral`.
template <typename Result, typename Hook, typename... Args>
Result CallHook(const Hook& hook, Result neutral, Args&&... args)
{
    return hook ? static_cast<Result>(hook(std::forward<Args>(args)...)) : neutral;
}
// The same for an entry that answers nothing.
template <typename Hook, typename... Args>
void RunHook(const Hook& hook, Args&&... args)
{
    if (hook)
        hook(std::forward<Args>(args)...);
}
