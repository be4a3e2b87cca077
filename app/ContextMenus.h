// The context menus: a right-click in the layout view (or Shift+F10 there) opens a pop-up chosen
// by the tool state, by what lies under the pointer and by the selection; a right-click on a
// ruler opens its units menu, one on a page icon the page commands. Every pop-up is a sub-menu
// of menu 0x4700 of the resource library, whose items carry commands 18177 upwards; a choice
// comes back as an ordinary menu command of group 0x4700 (DispatchMenuCommand), which hands it
// to DoContextMenuCommand.
//
//   RegisterContextMenus(shell);                  // at start-up: the view's right button
//   ...                                           // points here
//   ShowContextMenu(&event, &toolState);          // the layout view's right button
//   DoContextMenuCommand(&record, &toolState);    // the command chosen, with the event kept
//
// The event that opened the last menu is kept (GetContextMenuEvent): the commands read its
// point (-1, -1 for a keyboard request), its hit kind and, for a guide, the guide's slot + 1 in
// its part word.
// What the menus need of subsystems not built yet (the selection's bounds, the text caret,
// pasting at a point, the dialogs of guides and units) comes through ContextMenuHooks; the
// operations the menu bar shares with the context menus through the command hooks
// (app/CommandHooks.h). An empty entry does nothing and answers "nothing there".
#pragma once

#include "foundation/Geometry.h"
#include "store/LayoutEvent.h"

#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"

#include <cstdint>
#include <functional>

struct ShellServices;

struct LayoutEvent;

// ---- Menu 0x4700 -----------------------------------------------------------------------------

inline constexpr std::uint16_t kContextMenuResource = 0x4700;

// The sub-menus, by position in the menu.
inline constexpr int kContextSubObjects = 1;
inline constexpr int kContextSubImage = 2;
inline constexpr int kContextSubText = 3;
inline constexpr int kContextSubGuide = 4;
inline constexpr int kContextSubRulerUnits = 5;
inline constexpr int kContextSubView = 6;
inline constexpr int kContextSubPageIcons = 7;
inline constexpr int kContextSubTextBlocks = 8;

// The commands.
inline constexpr std::uint16_t kCtxCmdCut = 18177;
inline constexpr std::uint16_t kCtxCmdCopy = 18178;
inline constexpr std::uint16_t kCtxCmdPaste = 18179;
inline constexpr std::uint16_t kCtxCmdClear = 18180;
inline constexpr std::uint16_t kCtxCmdElementOptions = 18181;
inline constexpr std::uint16_t kCtxCmdFillAndLine = 18182;
inline constexpr std::uint16_t kCtxCmdPolygon = 18183;
inline constexpr std::uint16_t kCtxCmdBoxStyle = 18184;
inline constexpr std::uint16_t kCtxCmdTypeSpecs = 18185;
inline constexpr std::uint16_t kCtxCmdParagraphSpecs = 18186;
inline constexpr std::uint16_t kCtxCmdStyles = 18187;
inline constexpr std::uint16_t kCtxCmdUnitInches = 18188;          // unit 1
inline constexpr std::uint16_t kCtxCmdUnitDecimalInches = 18189;   // unit 2
inline constexpr std::uint16_t kCtxCmdUnitMillimetres = 18190;     // unit 3
inline constexpr std::uint16_t kCtxCmdUnitPicas = 18191;           // unit 0
inline constexpr std::uint16_t kCtxCmdUnitCiceros = 18192;         // unit 4
inline constexpr std::uint16_t kCtxCmdUnitCustom = 18193;          // unit 6, after dialog 97
inline constexpr std::uint16_t kCtxCmdLinkInfo = 18194;
inline constexpr std::uint16_t kCtxCmdLinkOptions = 18195;
inline constexpr std::uint16_t kCtxCmdViewFitWindow = 18196;       // view kind 7
inline constexpr std::uint16_t kCtxCmdView400 = 18203;             // view kind 0
inline constexpr std::uint16_t kCtxCmdViewPercent = 18204;         // dialog 98
inline constexpr std::uint16_t kCtxCmdInsertPagesHere = 18205;
inline constexpr std::uint16_t kCtxCmdRemovePages = 18206;
inline constexpr std::uint16_t kCtxCmdInsertPages = 18207;
inline constexpr std::uint16_t kCtxCmdGuidePosition = 18208;
inline constexpr std::uint16_t kCtxCmdRemoveGuide = 18210;
// The story opened in the story editor, with its find, change or spelling window.
inline constexpr std::uint16_t kCtxCmdStoryFind = 18211;
inline constexpr std::uint16_t kCtxCmdStoryChange = 18212;
inline constexpr std::uint16_t kCtxCmdStorySpelling = 18213;
inline constexpr std::uint16_t kCtxCmdImageColorSource = 18215;
inline constexpr std::uint16_t kCtxCmdPlacedImage = 18216;
inline constexpr std::uint16_t kCtxCmdImageAddition = 18217;

// The undo text of a guide removed, the text of the page menu's insert item for two pages, the
// name of the image-adjustment Addition.
inline constexpr std::int16_t kStrRemoveGuideUndo = 10235;
inline constexpr std::uint32_t kStrInsertTwoPages = 10971;
inline constexpr std::uint16_t kStrImageAddition = 11606;

// ---- Hit kinds of the layout hit test that the menus tell apart -----------------------------

inline constexpr std::int16_t kHitRulerGuide = 5;
inline constexpr std::int16_t kHitColumnGuide = 6;
inline constexpr std::int16_t kHitSelection = 4;         // inside the selection
inline constexpr std::int16_t kHitSelectionHandle = 11;  // on one of its handles
// A guide hit carries the guide's slot in the page record's table of 120 (vertical guides from
// slot 0 upwards, horizontal ones from slot 119 downwards) in the event's `position` field.

[[nodiscard]] bool IsUnselectedObjectHit(std::int16_t hit);   // 2, 9, 12, 13
[[nodiscard]] bool IsSelectionHit(std::int16_t hit);          // 3, 4, 7, 8, 10, 11, 14, 15

// ---- The choice of menu ----------------------------------------------------------------------

enum class ContextMenuKind : std::uint8_t { None, Text, Objects, Guide, ColumnGuide, View };
enum class ContextDeselect : std::uint8_t { None, All, Segments };

// What a request does before its menu is shown, and which menu it shows.
struct ContextMenuPlan {
    ContextMenuKind menu = ContextMenuKind::None;
    bool commitUndo = false;
    ContextDeselect deselect = ContextDeselect::None;
    bool selectUnderPointer = false;
    // The object menu only when the click selected something.
    bool menuNeedsSelection = false;
    bool clearSelection = false;
};

// The plan for a request in `toolState` on hit kind `hit`, with Shift held or not. With Shift
// in the pointer tool's selection state a click on another object adds it to the selection.
[[nodiscard]] ContextMenuPlan PlanContextMenu(std::int16_t toolState, std::int16_t hit,
                                              bool shift);

// ---- What the menus ask of other parts of the program ---------------------------------------

// The placed element under the selection, for the image menu.
struct SelectedImageInfo {
    bool isImage = false;            // an image (element kind 6)
    bool colorSourceSettable = false;
    char kindName[16] = {};          // its linked file's kind name ("TIFF", ...)
};

// What the menus ask of the subsystems not built yet. An empty entry falls back as its
// comment says; each is tried only when it is set. Selecting and deselecting at the click
// (edit/Select), the control palette's units (palettes/) and the story editor's find, change and
// spelling windows (storyeditor/FindWindows) are called directly.
struct ContextMenuHooks {
    // FIXME(selection summary: bounds with their handle): the selection's bounds in page
    // units, and whether its handle lies at their corner (false or empty: nothing selected,
    // the menu opens at the pointer).
    std::function<bool(ShortRect* bounds, bool* onHandle)> selectionBounds;
    // FIXME(text caret: its point): the text caret's point in device units (false or empty:
    // the caret is hidden); edit/TextCaret keeps the bar's rectangle only.
    std::function<bool(POINT* device)> caretPoint;
    // FIXME(text click without tracking): the text position placed at a click (in the block
    // clicked, or the insertion point moved; empty: the text selection stays).
    std::function<void(const LayoutEvent* event, std::int16_t* toolState)> placeTextAtClick;
    // FIXME(the selection's style and placed element): the paragraph style of the selection
    // (the story editor's, or the layout's): true with *key when the selection has a single
    // style (empty: no check mark); the placed element under the selection (empty: no image
    // items).
    std::function<bool(bool storyEditor, std::int32_t* key)> selectionStyle;
    std::function<bool(SelectedImageInfo* out)> selectedImage;
    // FIXME(paste at a point): the clipboard pasted with its top left at a page point (empty:
    // the Edit menu's paste); the paste takes only an offset (edit/clipboard PasteObjects).
    std::function<void(std::int16_t* toolState, ShortPoint pagePoint)> pasteAtPoint;
    // FIXME(ruler and guide dialogs): dialog 97, the custom ruler step (page units; true when
    // confirmed); dialog 98, a view percentage (true when confirmed). Empty: nothing changes.
    std::function<bool(std::int16_t* step)> customUnitDialog;
    std::function<bool(std::int16_t* percent)> viewPercentDialog;
    // FIXME(ruler and guide dialogs): dialog 96 (a column guide) and 95 (a ruler guide) for
    // the guide of the event (empty: nothing happens).
    std::function<void(const LayoutEvent* event, std::int16_t* toolState)>
        columnGuidePositionCommand;
    std::function<void(const LayoutEvent* event, std::int16_t* toolState)>
        rulerGuidePositionCommand;
};

[[nodiscard]] ContextMenuHooks& TheContextMenuHooks();
// Empties every entry and forgets the kept event (tests).
void ResetContextMenus();

// Points the layout view's right button (the shell's showLayoutContextMenu) here; the dispatch
// of group 0x4700 comes here by itself.
void RegisterContextMenus(ShellServices& shell);

// ---- The menus -------------------------------------------------------------------------------

// The event that opened the last context menu (all zero before the first).
[[nodiscard]] const LayoutEvent& GetContextMenuEvent();
// Whether the kept event came from the keyboard (point -1, -1).
[[nodiscard]] bool ContextMenuFromKeyboard();

// Builds, shows and tracks the context menu for `event` (device point of the publication
// window, or -1, -1 for a keyboard request; kind the hit kind). Always 1; nothing is shown when
// the menu resource or the chosen sub-menu is missing, or the plan has no menu.
std::int32_t ShowContextMenu(const LayoutEvent* event, std::int16_t* toolState);

// The builders: *out the sub-menu of `menu` to show, 0 when it is missing.
void BuildTextContextMenu(HMENU* out, HMENU menu);
void BuildObjectContextMenu(HMENU* out, HMENU menu);
void BuildViewContextMenu(HMENU* out, HMENU menu);
// Item 18187 of `textMenu` becomes a pop-up holding `styleMenu` (keeping its text), and the
// style of the selection is checked in it. Nothing when either is 0. True when attached.
bool AttachStyleSubMenu(HMENU textMenu, HMENU styleMenu, bool storyEditor);

// Enabling of a chosen sub-menu: Cut, Copy and Clear by the tool state, Paste by the clipboard
// and whether `pagePoint` lies inside the pasteboard.
void EnableContextMenuItems(HMENU sub, std::int16_t toolState, ShortPoint pagePoint);

// The units menu of a ruler (kind kRulerKindH or kRulerKindV, the screen point): the current
// unit of that ruler checked. No menu for a unit the menu does not list.
void ShowRulerUnitsMenu(const LayoutEvent& event);
// The page icon bar's page menu at a screen point: the insert commands kept or removed, and
// the number of pages the first inserts (2: its text says so).
void ShowPageIconMenu(POINT screen, bool insertAllowed, std::int16_t pagesToAdd);

// A command of group 0x4700: 1 when it is one of 18177-18217 that does something, else 0.
std::int32_t DoContextMenuCommand(const LayoutEvent* record, std::int16_t* toolState);
