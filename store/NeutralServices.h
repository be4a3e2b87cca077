// Neutral tables for the folders above the store that are not built yet: complete tables whose
// entries do the neutral thing. An entry that reports or draws does nothing; a query answers
// "none" (no object, no window, no selection, false); an operation that needs the missing
// folder answers kErrServiceMissing where its callers stop cleanly on it, and kNoErr where the
// store's callers must go on (a publication without stories, links or hyperlinks has nothing to
// drop, rebind or keep).
//
// A folder's real table replaces the neutral one as soon as the folder registers it. A caller
// that needs one entry of its own (the program's publication windows, a tool's alerts) copies
// the neutral table, sets that entry and registers the copy:
//
//   ShellServices shell = NeutralShell();
//   shell.errorAlert = &ShowAlert;
//   if (lc::ErrCode err = RegisterServices(shell); err != lc::kNoErr) return err;
//
// The tables of the folders that are built (text, color, dialogs, postscript, exchange, print)
// have no neutral form: those folders register their own.
#pragma once

#include "platform/base/ErrCode.h"
#include "store/services/ComposeServices.h"
#include "store/services/ConvertServices.h"
#include "store/services/EditServices.h"
#include "store/services/FontMapServices.h"
#include "store/services/HyperlinkServices.h"
#include "store/services/LinkServices.h"
#include "store/services/PaletteServices.h"
#include "store/services/PluginServices.h"
#include "store/services/ShellServices.h"
#include "store/services/StoryEditorServices.h"
#include "store/services/StoryServices.h"
#include "store/services/ToolsServices.h"
#include "store/services/ViewServices.h"

#include <cstdint>
#include <vector>

// app/: no alert and no progress indicator is shown, and nothing is ever cancelled; every
// dialog and question is cancelled (runDialog answers 2, queryAlert 2, askYesNo No); there are
// no publication windows (countOpenPubs 0, none found, no state block), no Window-menu ids and
// no print and tiling words; a publication opened gets no window (openPubWindow kNoErr).
// Tenths are formatted with a '.' separator, lengths as an empty text, and no dialog item is
// set. Help mode is never on and no help page is shown; the current publication is the
// store's and stays (swapCurrentPub answers it and switches nothing). No right-click menu is
// shown, the layout view's menus count as shown, the pointer is never the view's and the right
// button does not zoom.
[[nodiscard]] ShellServices NeutralShell();

// view/: nothing is drawn; no view (half-scale word 0, new pages' view words 0), no layout view
// in front, no rulers; relaying pages out has nothing to do.
[[nodiscard]] ViewServices NeutralView();

// The tool state the neutral tools table keeps for the folders below the tools, tested without
// them: 1 (no publication open) until setToolState sets another. Once the tools register, the
// tool state is theirs (tools/ToolState.h) and this word is not used.
[[nodiscard]] std::int16_t& NeutralToolState();

// tools/: the tool state is NeutralToolState(); nothing is redrawn, wrapped or undone, objects
// keep their stored bounds (getSegBounds false), polygons their size, a frame's interior has no
// points, and no column guides are fitted.
[[nodiscard]] ToolsServices NeutralTools();

// edit/: nothing is selected and there is no clipboard (lists 0); no story range can be marked
// for recomposition and no text selection set (kErrServiceMissing), and no story text is
// placed on a page, as without text editing.
[[nodiscard]] EditServices NeutralEdit();

// palettes/: no palette shows anything; no style is selected in the style list (-6), and
// selecting or marking one shows nothing (kNoErr). The document state moves between
// publications as MoveDocumentState (store/PageRecords.h) moves it.
[[nodiscard]] PaletteServices NeutralPalettes();

// hyperlinks/: objects have none, every consent is given, there is no hyper content to keep,
// and a publication has no navigation history and no link list (0).
[[nodiscard]] HyperlinkServices NeutralHyperlinks();

// convert/: no converter of older versions: such a file cannot be opened (kErrCallbackInert,
// which the store passes on as a failed open).
[[nodiscard]] ConvertServices NeutralConvert();

// text/stories: publications without stories. Every story has one block, removing its text
// reports its last block gone, dropping and rebinding a publication's stories have nothing to
// do; no story is open (-1; closing and reopening it kErrServiceMissing), no text selection has
// formats to read (kErrServiceMissing) and none differs from its style.
[[nodiscard]] StoryServices NeutralStories();

// storyeditor/: no story editor is active; no linguistic module is loaded (every language code
// word 0, nothing selected, scans and word operations refused).
[[nodiscard]] StoryEditorServices NeutralStoryEditor();

// compose/: nothing can be recomposed and no style record added (kErrServiceMissing; a new
// style's id -1); the stories of a page entered are all composed, since there are none; no font
// object is held and no rule set is installed; every byte has character-class flags 0.
[[nodiscard]] ComposeServices NeutralCompose();

// exchange/links: no links manager. Nothing is linked (links are made with id -1), an image
// releases its data reference (set to -1), every file can be reached (state 0), every step is
// let pass and the link check lets an open go on.
[[nodiscard]] LinkServices NeutralLinks();

// plugins/: no plug-in interface and no script recorder; the store's own reopen runs.
[[nodiscard]] PluginServices NeutralPlugins();

// platform/fontmap: a mapping that cannot open its context (kErrRefused): names stay as they
// are.
[[nodiscard]] FontMapServices NeutralFontMap();

// Registers the neutral table of every table above that nobody has registered yet; tables
// registered before keep their registration. Answers the first refusal (none while the tables
// are complete).
[[nodiscard]] lc::ErrCode RegisterNeutralServices();

// Every entry of a registered table that is still the entry of its neutral table above, table
// by table in the order of store/Services.h.
[[nodiscard]] std::vector<MissingService> ListNeutralEntries();

// An entry that stays neutral because the subsystem that provides it is not built yet (entry
// null: every entry of the provider's table). Each is marked FIXME(<subsystem>) where it is
// listed.
struct AwaitedService {
    const char* provider;
    const char* entry;
    const char* subsystem;
};
[[nodiscard]] const std::vector<AwaitedService>& AwaitedServices();
[[nodiscard]] bool IsAwaitedService(const char* provider, const char* entry);

// The program's start-up check, made before any neutral table is registered: every entry of a
// table not registered, and every entry still neutral (ListNeutralEntries), that
// AwaitedServices does not name. Empty when every folder built provides all of its entries.
[[nodiscard]] std::vector<MissingService> ListServicesNotProvided();
