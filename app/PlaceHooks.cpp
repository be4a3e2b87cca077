/*
 * Fills the hook tables through which the tool loop, the application services and the place
 * command reach placing, filters and the font menu. It runs no placing itself; the selection
 * callback reads the selection anew at each call.
 */
#include "app/PlaceHooks.h"

#include "app/AppServices.h"
#include "app/Application.h"
#include "app/CommandHooks.h"
#include "app/CommandState.h"
#include "app/FontMenu.h"
#include "exchange/filters/FilterCallbacks.h"
#include "exchange/filters/FilterSetup.h"
#include "exchange/place/ImageExportCommand.h"
#include "exchange/place/ImageExportDialogs.h"
#include "exchange/place/LoadedCursor.h"
#include "exchange/place/PlaceCommand.h"
#include "tools/ToolDispatch.h"

void InstallPlaceCommand()
{
    InstallImageExportDialogs();
    ToolLoopHooks& loop = TheToolLoopHooks();
    loop.placeLoadedText = &PlaceLoadedTextEvent;
    loop.freeUnplacedStory = [] {
        lc::IgnoreCode(FreeUnplacedStory(), "its alert has been shown");
    };
    loop.clearPendingPlace = &ClearPendingPlace;
    AppServiceHooks& services = GetAppServiceHooks();
    services.initFilterManager = &InitFilterManager;
    services.closeFilterManager = &CloseFilterManager;
    ThePlaceHooks().selection = [](PlaceSelection* out) {
        SelectionFlags flags{};
        GetSelectionFlags(&flags);
        out->w0 = flags.kinds;
        // Packs two values into one word, state in the low byte and attributes above it: state
        // 0x12 with attributes 0x03 gives 0x0312.
        out->w2 = static_cast<std::uint16_t>(flags.state | (flags.attributes << 8));
        out->storyId = flags.firstStoryId;
        out->storyEditor = GetCommandStateHooks().storyEditorState() > 0;
    };
    ThePlaceHooks().fontsAdded = &RefreshFontMenu;
    SetFilterInstanceSource([] { return g_programInstance; });
}
