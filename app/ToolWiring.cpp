/*
 * Fills the hook tables through which the tools, the publication view and the rulers reach
 * functions of other modules, and shows program cursors by number. InstallToolWiring does this in
 * one pass; its lambdas adapt arguments and results, and read the current tool, publication or
 * selection when they are called, not at installation. Presses, keys and hit tests from the view
 * work on the one tool state of CurrentToolState().
 */
#include "app/ToolWiring.h"

#include "app/ActivationFeedback.h"
#include "app/AppFrame.h"
#include "app/FrameMessages.h"
#include "app/ResourceLibrary.h"
#include "app/SelectionDrop.h"
#include "app/StartupHooks.h"
#include "app/StartupResources.h"
#include "dialogs/BoxCornerDialog.h"
#include "dialogs/FillAndLineDialog.h"
#include "edit/TextEntry.h"
#include "edit/TextSelection.h"
#include "exchange/links/manager/EditOriginal.h"
#include "palettes/ControlPaletteFacades.h"
#include "palettes/PaletteManager.h"
#include "palettes/PaletteRefresh.h"
#include "platform/win/Input.h"
#include "store/LayerCommands.h"
#include "store/Layers.h"
#include "store/OpenPubList.h"
#include "store/PageNumberMarkers.h"
#include "store/PageRecords.h"
#include "store/PubDocument.h"
#include "text/EditStory.h"
#include "text/NameList.h"
#include "text/StyleCommands.h"
#include "tools/Guides.h"
#include "tools/HitTestWalk.h"
#include "tools/MovingToolHooks.h"
#include "tools/SelectionAttributes.h"
#include "tools/ShapeToolHooks.h"
#include "tools/ThreadToolHooks.h"
#include "tools/ToolDispatch.h"
#include "tools/ToolState.h"
#include "tools/adjust/LayoutAdjust.h"
#include "view/PubView.h"
#include "view/Rulers.h"
#include "view/ViewTransform.h"

namespace {

// The control palette's position display: the pointer's point in the publication window, as
// a page point.
void ShowPointerInControlPalette(ShortPoint device)
{
    ShortPoint page(0, 0);
    DevicePointToPage(&device, &page);
    // ControlPaletteTrackPoint takes a page point, so the view's and the rulers' entries come
    // through here, while the tool loop's entry is bound straight to it.
    ControlPaletteTrackPoint(page);
}

}  // namespace

void ShowProgramCursor(std::int16_t index)
{
    if (index < 0 || index >= kAppCursorCount)
        return;
    // A cursor that is not loaded leaves the present one showing; SetCursor with 0 would take the
    // pointer off the screen.
    if (const HCURSOR cursor = AppStartupGlobals().cursors[index]; cursor != 0)
        SetCursor(cursor);
}

void InstallToolWiring()
{
    // A reference to the shared table, so the entries set further down, after SetTextToolHooks has
    // been given its address, land in the same table.
    ToolLoopHooks& loop = TheToolLoopHooks();
    loop.controlPaletteTrackPoint = &ControlPaletteTrackPoint;
    loop.controlPaletteTrackDelta = &ControlPaletteTrackDelta;
    loop.controlPaletteTrackRotation = &ControlPaletteTrackRotation;
    SetTextToolHooks(&loop);
    // The toolbox button is read anew at each call, so the answer follows the user's latest
    // choice.
    InstallShapeToolHooks([] {
        const std::int16_t button = GetToolboxButton();
        return button == 8 || button == 10 || button == 12;
    });
    InstallMovingToolHooks();
    InstallSelectionDrop();
    loop.dragExistingGuide = &DragExistingGuide;
    loop.dragColumnGuide = &DragColumnGuide;
    PubViewHooks& view = ThePubViewHooks();
    view.dispatchMouseDown = [](LayoutEvent* event, std::int16_t) {
        // The tool state goes in by address, so handling a press can also change the current tool.
        // The answer is 1 whatever the press did.
        DispatchToolMouseDown(event, &CurrentToolState());
        return std::int16_t{1};
    };
    view.hitTest = [](LayoutEvent* event) {
        // This depends on the order of the tool numbers: the states below kToolPointer look for
        // text blocks, and kToolPointer and those above it test the whole publication.
        if (CurrentToolState() < kToolPointer)
            HitTestTextBlocks(event);
        else
            HitTestPubPoint(event);
    };
    view.dispatchKey = [](LayoutEvent* event) { return DispatchToolKey(event, &CurrentToolState()); };
    view.showPointInControlPalette = &ShowPointerInControlPalette;
    view.activateLayoutView = &ShowSelectionFeedback;
    view.deactivateLayoutView = &HideSelectionFeedback;
    loop.pubOfWindow = [](HWND window) -> DocumentState* {
        // Both the frame and the publication may be missing, for instance for a window that is no
        // layout window; the answer is then null.
        const AppFrame* frame = TheAppFrame();
        PubDocument* document = frame ? frame->FindPubOfLayoutWindow(window) : nullptr;
        return document ? document->StateCopy() : nullptr;
    };
    loop.textSelectionVertical = [] { return TextEdit().verticalText; };
    loop.verticalTextWord = [] {
        // The answer is the masked bit itself, not 0 or 1, so it is to be tested against zero.
        return static_cast<std::int16_t>(CurrentPub().settings.pageSideBits & kDefaultsVerticalText);
    };
    // A triple click on a selected text block opens its story in a story window.
    loop.editStoryCommand = [](LayoutEvent* event, std::int16_t* state) {
        if (event && state)
            EditStoryCommand(*state, &event->pos);
    };
    InstallThreadToolHooks();
    loop.flushOpenPubFiles = &FlushOpenPubFiles;
    loop.editLinkedSourceAtClick = &EditLinkedSourceAtClick;
    // A place cursor's click: the current layer is shown and unlocked first, or the user says no.
    loop.mergeCurrentLayer = [] {
        // 0 lets the click go on; each error, a refusal by the user included, becomes 1.
        return static_cast<std::int16_t>(
            MakeLayersEditable(nullptr, 0, 0, GetCurLayer()) == lc::kNoErr ? 0 : 1);
    };
    // A style key (1-5 in the part word) applies that row of the styles palette.
    loop.applyStyleCommand = [](LayoutEvent* event, std::int16_t* state) {
        if (!event || !state)
            return;
        // The key event is repacked as a style command: kind, flags and part, with kind and part
        // narrowed to 16 bits.
        const StyleCommandRecord command{static_cast<std::int16_t>(event->kind), event->flags,
                                         static_cast<std::int16_t>(event->part)};
        lc::IgnoreCode(ApplyStyleCommand(command, *state), "a failure has shown its alert");
    };
    loop.styleKeyApplied = [] {
        // The remembered palette value is dropped before the refresh, so the refresh cannot find
        // the value from before the style key there.
        CachedStylesPaletteValue() = kPaletteValueUnknown;
        lc::IgnoreCode(RefreshCurrentSpecs(), "the style display shows what it can");
    };
    InstallElementDialogs();
    InstallFillAndLineDialog();
    InstallBoxCornerDialog();
    SetBoxStyleDialog(&RunBoxCornerDialog);
    InstallColumnGuidesDialog();
    // The folder is the file's path cut at its last backslash. An empty path gives an empty folder
    // and skips the cut.
    const std::string rules = ProgramDataFile(kLayoutRulesFile);
    SetLayoutRulesFolder(rules.empty() ? std::string() : rules.substr(0, LastBackslash(rules.c_str())));
    // Entries of RulerHooks not set here keep the defaults of a new record.
    RulerHooks rulers;
    rulers.dragGuide = &DragGuideFromRuler;
    rulers.showPosition = &ShowPointerInControlPalette;
    SetRulerHooks(rulers);
}
