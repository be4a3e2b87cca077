/*
 * Builds the palette manager at start-up from a PaletteHost of callbacks into the frame, tools and
 * menus, and takes it down at the end. The manager reaches the program through these callbacks,
 * and dialogs reach the palettes' remembered publication window through DialogHooks.
 * ShowPalettesAtStartup reads g_mainWindowHandle, so the main window must exist by then.
 */
#include "app/PaletteHooks.h"

#include "app/AppFrame.h"
#include "app/Application.h"
#include "app/FrameMessages.h"
#include "app/MenuServices.h"
#include "app/ResourceLibrary.h"
#include "app/SizeMenus.h"
#include "app/StartupHooks.h"
#include "app/StartupResources.h"
#include "app/framework/DialogRunner.h"
#include "palettes/DocumentSwitch.h"
#include "palettes/PaletteManager.h"
#include "store/PubDocument.h"
#include "store/services/StoryEditorServices.h"
#include "tools/ToolDispatch.h"
#include "tools/ToolState.h"
#include "tools/Undo.h"
#include "view/Rulers.h"

#include <cstdio>

namespace {

// Answers false when the story editor's services cannot be had or lack the entry, and
// layoutViewActive, its exact opposite, then answers true.
bool StoryWindowInFront()
{
    const StoryEditorServices* storyEditor = nullptr;
    return GetServices(&storyEditor) == lc::kNoErr && storyEditor->isStoryEditorActive &&
           storyEditor->isStoryEditorActive();
}

}  // namespace

void ShowPalettesAtStartup()
{
    PaletteHost host;
    host.mainWindow = g_mainWindowHandle;
    host.rulerWidth = RulerThickness();
    host.rulerHeight = RulerThickness();
    host.resources = GetResourceLibraryInstance();
    host.fontName = AppStartupGlobals().paletteFontName;
    host.toolState = [] { return CurrentToolState(); };
    // Which view of the main window is in front: a current story window in front of the
    // publication windows is the story editor, anything else the layout view.
    host.storyEditorActive = &StoryWindowInFront;
    host.layoutViewActive = [] { return !StoryWindowInFront(); };
    // The open undo step is committed before the tool changes, so the work of the old tool is
    // closed off first. The click is passed on as a made-up button event whose part is the
    // button's number.
    host.toolboxClick = [](std::int16_t button) {
        lc::IgnoreCode(CommitUndo(nullptr), "a commit answers kNoErr");
        LayoutEvent choice{};
        choice.kind = kToolEventButton;
        choice.part = static_cast<std::uint16_t>(button);
        SelectToolboxTool(&choice, &CurrentToolState());
    };
    host.currentPub = []() -> void* {
        AppFrame* frame = TheAppFrame();
        return frame ? frame->GetCurrentPub() : nullptr;
    };
    host.restoreCurrentPub = [](void* pub) {
        if (AppFrame* frame = TheAppFrame())
            frame->RestoreCurrentPub(static_cast<PubDocument*>(pub));
    };
    // The size and leading menus depend on the selection, so they are refilled each time they are
    // asked for; other menus are returned as they are.
    host.typeMenu = [](std::uint16_t number) {
        if (number == kSizeMenu || number == kLeadingMenu)
            static_cast<void>(FillSelectionSizeMenus(CurrentToolState(), number));
        return GetMenuHandle(number);
    };
    PaletteManager* manager = CreatePaletteManager(host);
    // A dialog keeps the publication that was current when it opened current while it runs
    // (the palettes' remembered publication window).
    DialogHooks dialogs;
    dialogs.pushCurrentPubWindow = [] { return PushCurrentPubWindow() != 0; };
    dialogs.restoreRememberedPubWindow = &RestorePushedPubWindow;
    dialogs.popCurrentPubWindow = &PopCurrentPubWindow;
    SetDialogHooks(std::move(dialogs));
    if (manager->CreatePalettes() != 0) {
        std::fprintf(stderr, "lc65k: the palettes cannot be made\n");
        return;
    }
    manager->ShowPalettesAfterStartup();
}

void SavePalettesAtEnd()
{
    PaletteManager* manager = ThePaletteManager();
    if (!manager)
        return;
    // Layout and settings are taken from the manager while it still exists. The dialog hooks are
    // emptied before it is destroyed, so a later dialog does not call into the palettes.
    manager->SavePaletteLayout();
    SavePaletteSettings(manager->Settings());
    SetDialogHooks(DialogHooks{});
    DestroyPaletteManager();
}
