#include "app/ToolWiring.h"

#include "app/AppFrame.h"
#include "app/CommandHooks.h"
#include "app/FrameMessages.h"
#include "app/ResourceLibrary.h"
#include "app/SelectionDrop.h"
#include "app/StartupHooks.h"
#include "app/StartupResources.h"
#include "dialogs/FillAndLineDialog.h"
#include "edit/TextEntry.h"
#include "edit/TextSelection.h"
#include "palettes/ControlPaletteFacades.h"
#include "palettes/PaletteManager.h"
#include "palettes/PaletteRefresh.h"
#include "platform/win/Input.h"
#include "store/PubDocument.h"
#include "tools/ApplyTransform.h"
#include "tools/Arrange.h"
#include "tools/FillAndLine.h"
#include "tools/Guides.h"
#include "tools/HitTestWalk.h"
#include "tools/MovingToolHooks.h"
#include "tools/SelectionAttributes.h"
#include "tools/ShapeToolHooks.h"
#include "tools/TempZoom.h"
#include "tools/ToolDispatch.h"
#include "tools/ToolState.h"
#include "tools/adjust/LayoutAdjust.h"
#include "view/PubView.h"
#include "view/Rulers.h"

namespace {

void ChooseButton(std::int16_t button)
{
    LayoutEvent choice{};
    choice.kind = kLayoutEventToolbox;
    choice.part = static_cast<std::uint16_t>(button);
    SelectToolboxTool(&choice, &CurrentToolState());
}

}  // namespace

void ShowProgramCursor(std::int16_t index)
{
    if (index < 0 || index >= kAppCursorCount)
        return;
    if (const HCURSOR cursor = AppStartupGlobals().cursors[index]; cursor != 0)
        SetCursor(cursor);
}

void InstallToolWiring()
{
    ToolLoopHooks& loop = TheToolLoopHooks();
    loop.controlPaletteTrackPoint = &ControlPaletteTrackPoint;
    loop.controlPaletteTrackDelta = &ControlPaletteTrackDelta;
    AppCommandHooks().updateControlPalette = &UpdateControlPalette;
    SetTextToolHooks(&loop);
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
        DispatchToolMouseDown(event, &CurrentToolState());
        return std::int16_t{1};
    };
    view.hitTest = [](LayoutEvent* event) {
        if (CurrentToolState() < kToolPointer)
            HitTestTextBlocks(event);
        else
            HitTestPubPoint(event);
    };
    view.dispatchKey = [](LayoutEvent* event) { return DispatchToolKey(event, &CurrentToolState()); };
    FrameHooks& frame = AppStartupHooks().frame;
    frame.dispatchToolKey = [](HWND, const LayoutEvent& event) {
        // The frame names a typed character kind 29 and a key of the remap table kind 27; the
        // tools take them the other way round.
        LayoutEvent key = event;
        if (key.kind == kToolEventChar)
            key.kind = kLayoutEventKey;
        else if (key.kind == kToolEventKey)
            key.kind = kLayoutEventCursorKey;
        return static_cast<LRESULT>(DispatchToolKey(&key, &CurrentToolState()));
    };
    frame.trackTempZoom = [](std::int32_t mode) { TrackTempZoom(static_cast<std::int16_t>(mode)); };
    frame.updateToolCursor = &UpdateToolCursor;
    loop.pubOfWindow = [](HWND window) -> DocumentState* {
        const AppFrame* frame = TheAppFrame();
        PubDocument* document = frame ? frame->FindPubOfLayoutWindow(window) : nullptr;
        return document ? document->StateCopy() : nullptr;
    };
    loop.textSelectionVertical = [] { return TextEdit().verticalText; };
    frame.selectToolboxTool = [](const LayoutEvent& event) {
        LayoutEvent choice = event;
        SelectToolboxTool(&choice, &CurrentToolState());
    };
    frame.togglePointerTool = [] { ChooseButton(TogglePointerButton(kButtonPointer)); };
    AppCommandHooks().applyElementTransform = [] {
        lc::IgnoreCode(ApplyElementTransform(CurrentToolState()),
                       "an object that cannot stand upright keeps its transform");
    };
    CommandHooks& c = AppCommandHooks();
    c.lineMenuCommand = &LineMenuCommand;
    c.fillMenuCommand = &FillMenuCommand;
    c.boxStyleCommand = &BoxStyleCommand;
    c.polygonShapeCommand = &PolygonShapeCommand;
    InstallElementDialogs();
    c.fillAndLineCommand = &FillAndLineCommand;
    InstallFillAndLineDialog();
    c.arrangeFrontBackCommand = &ArrangeFrontBack;
    c.lockPositionCommand = [](std::int16_t lock) { LockSelectionCommand(lock); };
    c.nonPrintingCommand = [] { NonPrintingCommand(); };
    c.clearGuidesCommand = &ClearAllGuides;
    c.columnGuidesCommand = [](CommandHooks::Tool toolState, std::int16_t) {
        ColumnGuidesCommand(toolState, 1, 0, 0, 0, 0);
    };
    c.adjustLayoutToSetup = [](CommandHooks::Tool toolState, std::int16_t) {
        AdjustLayoutToSetup(toolState, nullptr, 0);
    };
    InstallColumnGuidesDialog();
    const std::string rules = ProgramDataFile(kLayoutRulesFile);
    SetLayoutRulesFolder(rules.empty() ? std::string() : rules.substr(0, LastBackslash(rules.c_str())));
    RulerHooks rulers;
    rulers.dragGuide = &DragGuideFromRuler;
    SetRulerHooks(rulers);
}
