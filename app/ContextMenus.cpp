/*
 * Builds, shows and carries out the pop-up menus of the layout window, the rulers and the page
 * icons. A right click or keyboard request is first turned into a plan (which menu, and what
 * happens to the undo record and the selection), then the plan is carried out, the matching
 * sub-menu is trimmed and greyed, and the menu is tracked. The request is kept in one static
 * state, because the chosen command comes back later through DoContextMenuCommand and needs the
 * point, hit kind or page that the menu was opened for. The style menu borrowed from the menu bar
 * lives in the same state and has to be detached before the loaded menu is destroyed.
 */
#include "app/ContextMenus.h"

#include "app/Application.h"
#include "app/CommandHooks.h"
#include "app/CommandState.h"
#include "app/MenuDispatch.h"
#include "app/StartupHooks.h"
#include "app/StyleMenu.h"
#include "exchange/place/ImageExportCommand.h"

#include "foundation/ResourceStrings.h"
#include "platform/toolbox/Menus.h"
#include "platform/win/Menu.h"
#include "platform/win/MenuResources.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "palettes/ControlPaletteFacades.h"
#include "platform/win/Window.h"
#include "store/PageRecords.h"
#include "store/WaitCursor.h"
#include "store/services/ToolsServices.h"
#include "storyeditor/FindWindows.h"
#include "text/EditStory.h"
#include "text/NameList.h"
#include "text/Styles.h"
#include "text/TypeCommands.h"
#include "tools/ToolState.h"
#include "tools/Undo.h"
#include "edit/Select.h"
#include "edit/TextTyping.h"
#include "tools/FillAndLine.h"
#include "tools/SelectionAttributes.h"
#include "tools/ToolDispatch.h"
#include "view/PageIconBar.h"
#include "view/PageManagement.h"
#include "view/PubView.h"
#include "view/Rulers.h"
#include "view/ViewSize.h"
#include "view/ViewTransform.h"

#include <algorithm>
#include <cstring>

// A menu is shown with TPM_RETURNCMD and its choice posted to the main window as WM_COMMAND:
// the command then runs through the main window's command handling (Shift state, help mode,
// the tool state written back) after the menu is gone, as any menu command does. The
// publication window itself passes no WM_COMMAND on.
//
// The style menu is one menu shared with the menu bar, and a menu hangs under one item at a
// time: while the text menu shows it, it is taken off its place in the bar, and put back there
// as soon as the menu closes.

namespace {

// The one instance behind S(). `event` outlives the menu it was recorded for: the command handlers
// read it when the posted command arrives, and it stays until the next menu replaces it.
struct State {
    ContextMenuHooks hooks;
    LayoutEvent event{};
    // Where the borrowed style menu hung: its parent, position and text (0: not borrowed).
    HMENU styleParent = 0;
    // Meaningful only while styleParent is set; ReturnStyleMenu puts it back to -1.
    int stylePosition = -1;
    char styleText[64] = {};
    // Just the greyed and disabled bits of the bar item, so that it returns as available or
    // unavailable as it left.
    UINT styleFlags = 0;
    HMENU styleMenu = 0;
};

// A function-local static is built on first use, so callers need not care about the start-up order
// of other files.
State& S()
{
    static State state;
    return state;
}

// Calls `hook` when it is set.
template <typename Hook, typename... Args>
void RunHook(const Hook& hook, Args&&... args)
{
    // An unset hook turns the call into nothing, so a command whose hook is missing still counts
    // as handled.
    if (hook)
        hook(std::forward<Args>(args)...);
}

CommandHooks& Commands()
{
    return AppCommandHooks();
}

void CommitUndo()
{
    // The leading :: reaches the global function; unqualified, the name would find this wrapper,
    // which takes no argument.
    lc::IgnoreCode(::CommitUndo(nullptr), "a commit answers kNoErr");
}

void ClearSelection(std::int16_t* toolState)
{
    lc::IgnoreCode(::ClearSelection(toolState, -1), "nothing selected stays selected");
}

HWND PubWindowHandle()
{
    return CurrentPub().windowParts.window;
}

HMENU LoadContextMenu()
{
    // Each call loads a fresh copy of the resource, so items removed for one request are back for
    // the next. The caller owns the copy and has to destroy it.
    return LoadMenuA(lc::GetResourceLibrary(), kContextMenuResource);
}

bool IsKeyboardPoint(const LayoutEvent& event)
{
    // Both coordinates must be -1, the pair Windows gives a context-menu request that comes from
    // the keyboard.
    return event.x == -1 && event.y == -1;
}

// Takes out the separator at `position`; an item of another kind there stays.
void RemoveSeparatorAt(HMENU menu, int position)
{
    const UINT state = GetMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION);
    // The missing-item answer has to be ruled out first: GetMenuState reports it as all bits set,
    // which would pass the separator test too.
    if (state != kNoMenuItem && (state & MF_SEPARATOR) != 0)
        DeleteMenu(menu, static_cast<UINT>(position), MF_BYPOSITION);
}

void RemoveItem(HMENU menu, UINT command)
{
    // A command the menu does not hold makes the call fail without effect, so callers need not
    // test for the item first.
    DeleteMenu(menu, command, MF_BYCOMMAND);
}

void Disable(HMENU menu, UINT command)
{
    EnableMenuItem(menu, command, MF_BYCOMMAND | MF_GRAYED);
}

// The pop-up item of `within` or its sub-menus that opens `sub`: its menu and position.
bool FindPopupItem(HMENU within, HMENU sub, HMENU* parent, int* position, int depth = 0)
{
    // The depth limit bounds the recursion at nine levels, 0 to 8. On false, `parent` and
    // `position` are left untouched, which is why callers preset them.
    if (within == 0 || depth > 8)
        return false;
    const int count = GetMenuItemCount(within);
    for (int i = 0; i < count; ++i) {
        const HMENU child = GetSubMenu(within, i);
        if (child == 0)
            continue;
        // The child itself is compared before its own items are searched, so `parent` is the menu
        // that directly holds `sub`.
        if (child == sub) {
            *parent = within;
            *position = i;
            return true;
        }
        if (FindPopupItem(child, sub, parent, position, depth + 1))
            return true;
    }
    return false;
}

// The style menu taken off the menu bar, so that another menu may hold it.
void BorrowStyleMenu(HMENU styleMenu)
{
    State& s = S();
    const HMENU bar = lc::toolbox::MainMenuBar();
    HMENU parent = 0;
    int position = -1;
    // A style menu that is not in the bar leaves styleParent as it is; when that is 0, the later
    // ReturnStyleMenu has nothing to do.
    if (!FindPopupItem(bar, styleMenu, &parent, &position))
        return;
    s.styleText[0] = 0;
    // Text and state have to be read before the removal, since the item that carries them is gone
    // afterwards.
    GetMenuStringA(parent, static_cast<UINT>(position), s.styleText, sizeof s.styleText,
                   MF_BYPOSITION);
    const UINT state = GetMenuState(parent, static_cast<UINT>(position), MF_BYPOSITION);
    s.styleFlags = state == kNoMenuItem ? 0 : (state & (MF_GRAYED | MF_DISABLED));
    // RemoveMenu detaches the sub-menu and keeps its handle valid; DeleteMenu would destroy the
    // shared menu.
    if (!RemoveMenu(parent, static_cast<UINT>(position), MF_BYPOSITION))
        return;
    // Recorded only after the removal succeeded. Otherwise ReturnStyleMenu would insert a second
    // item beside the one still in the bar.
    s.styleParent = parent;
    s.stylePosition = position;
    s.styleMenu = styleMenu;
}

// The borrowed style menu back in its place in the bar.
void ReturnStyleMenu()
{
    State& s = S();
    // This guard makes the call harmless when nothing is borrowed, so clean-up paths can call it
    // unconditionally.
    if (s.styleParent == 0)
        return;
    // Inserting by position goes before the item that stands there now. Taken from position 5, the
    // menu's old neighbour has moved from 6 to 5, and inserting at 5 restores the order. This
    // holds as long as the parent's items before it have not changed meanwhile.
    InsertMenuA(s.styleParent, static_cast<UINT>(s.stylePosition),
                MF_BYPOSITION | MF_POPUP | MF_STRING | s.styleFlags,
                static_cast<UINT_PTR>(s.styleMenu), s.styleText);
    // Cleared so that a second call does not insert the menu again.
    s.styleParent = 0;
    s.stylePosition = -1;
    s.styleMenu = 0;
}

// The style menu taken out of the context menu `sub` again (by position, so that the shared
// menu survives the context menu's destruction) and returned to the bar.
void DetachStyleSubMenu(HMENU sub, HMENU styleMenu)
{
    HMENU parent = 0;
    int position = -1;
    // Searched by handle because the item became a pop-up and can no longer be found by its
    // command. The menu leaves `sub` before it goes back to the bar, and the return runs even when
    // the search finds nothing.
    if (styleMenu != 0 && FindPopupItem(sub, styleMenu, &parent, &position))
        RemoveMenu(parent, static_cast<UINT>(position), MF_BYPOSITION);
    ReturnStyleMenu();
}

// The menu tracked for the publication window at a screen point; the choice goes to the main
// window as a menu command.
void TrackAndPost(HMENU sub, POINT screen)
{
    const UINT command = static_cast<UINT>(TrackPopupMenu(
        sub, TPM_RIGHTBUTTON | TPM_RETURNCMD, screen.x, screen.y, 0, PubWindowHandle(), nullptr));
    // 0 means that the menu was dismissed or could not be shown. The zero high word of the
    // parameter marks the command as coming from a menu.
    if (command != 0 && g_mainWindowHandle != 0)
        PostMessageA(g_mainWindowHandle, WM_COMMAND, MAKEWPARAM(static_cast<int>(command), 0), 0);
}

// The ruler-units items and the units they set.
struct UnitItem {
    std::uint16_t command;
    std::uint16_t unit;
};
// Read in both directions: RulerUnitsCommand goes from command to unit, ShowRulerUnitsMenu from
// unit to command. Each command and each unit may therefore stand here once only; unit 3, for
// example, checks the millimetres item, and choosing that item gives 3 again.
constexpr UnitItem kUnitItems[] = {
    {kCtxCmdUnitInches, 1}, {kCtxCmdUnitDecimalInches, 2}, {kCtxCmdUnitMillimetres, 3},
    {kCtxCmdUnitPicas, 0},  {kCtxCmdUnitCiceros, 4},       {kCtxCmdUnitCustom, kRulerCustomUnit},
};

// The Layout menu's page commands the page icon menu sends.
constexpr std::uint16_t kCmdInsertPagesDialog = 1026;
constexpr std::uint16_t kCmdRemovePagesDialog = 1027;

// The page icon menu keeps the page clicked in the event's position field and the pages the
// first insert adds in its block field.
constexpr std::int16_t kEventPageIcon = 0;

// Runs a Layout menu command through that menu's own handler with a command record made here. It
// answers 1 whatever the handler did.
std::int32_t LayoutCommand(std::uint16_t commandId, std::int16_t* toolState)
{
    LayoutEvent record = MakeCommandRecord(commandId, 0, false);
    DoLayoutMenu(&record, toolState);
    return 1;
}

std::int32_t RulerUnitsCommand(std::uint16_t commandId, std::int16_t* toolState)
{
    const LayoutEvent& event = S().event;
    // The command itself does not say which ruler was clicked; the kind of the kept event does.
    const bool vertical = event.kind == kRulerKindV;
    const DEFAULTSREC& settings = CurrentPub().settings;
    std::uint16_t horizontal = settings.horizontalUnit;
    std::uint16_t verticalUnit = settings.verticalUnit;
    std::uint16_t step = settings.verticalRulerStep;
    // 0 is also the unit of picas, so a command outside the table would end up as picas. The
    // caller passes just the six unit commands.
    std::uint16_t unit = 0;
    for (const UnitItem& item : kUnitItems)
        if (item.command == commandId)
            unit = item.unit;
    // The dialog starts from the current step. A missing hook, a cancelled dialog or a value of 0
    // or less returns here, before anything has changed.
    if (unit == kRulerCustomUnit) {
        std::int16_t value = static_cast<std::int16_t>(step);
        if (!S().hooks.customUnitDialog || !S().hooks.customUnitDialog(&value) || value <= 0)
            return 1;
        step = static_cast<std::uint16_t>(value);
    }
    // Refers to one of the local copies, so the other ruler keeps its unit when both are written
    // below.
    std::uint16_t& changed = vertical ? verticalUnit : horizontal;
    // The step is compared as well: with the custom unit already set, changing the step from 12 to
    // 14 leaves the unit equal but still has to go through.
    if (changed == unit && step == settings.verticalRulerStep)
        return 1;
    changed = unit;
    {
        // The inner block ends the change object before the rulers and the palette are given the
        // new units.
        CurrentPubChange change;
        change->settings.horizontalUnit = horizontal;
        change->settings.verticalUnit = verticalUnit;
        change->settings.verticalRulerStep = step;
    }
    SetRulerUnits(horizontal, verticalUnit);
    SetControlPaletteUnits(horizontal, verticalUnit);
    InvalRulers();
    MarkPubStore(toolState);
    return 1;
}

std::int32_t ViewSizeCommand(std::uint16_t commandId, std::int16_t* toolState)
{
    std::int16_t kind = 0;
    std::int16_t percent = 0;
    if (commandId == kCtxCmdViewPercent) {
        // The stored percentage is the dialog's starting value; a page with none (0 or less)
        // starts at 100.
        percent = static_cast<std::int16_t>(
            lc::LoadLE16(PageBytes(CurrentPub().page) + kPageViewPercentAt));
        if (percent <= 0)
            percent = 100;
        // Without the hook, on cancel or with a percentage of 0 or less the view stays as it is,
        // and the command still counts as handled.
        if (!S().hooks.viewPercentDialog || !S().hooks.viewPercentDialog(&percent) ||
            percent <= 0)
            return 1;
        kind = kViewCustom;
    } else {
        // Commands and view kinds run in opposite directions: the fit-window command gives
        // kViewFitSpread, and each following command gives a kind one lower. The order of the
        // command ids must therefore match the order of the kinds.
        kind = static_cast<std::int16_t>(kViewFitSpread - (commandId - kCtxCmdViewFitWindow));
    }
    const LayoutEvent& event = S().event;
    if (IsKeyboardPoint(event)) {
        // A keyboard request has no clicked point to hold in place, so the view is set without
        // recentring.
        SetViewSize(kind, percent, 0);
    } else {
        // The clicked page point stays under the pointer: the view is set, the point's new
        // device place read, and the view centre moved by the difference.
        const ShortPoint clicked(event.x, event.y);
        ShortPoint page(0, 0);
        // Has to come before SetViewSize, because the conversion uses the view in force, and the
        // page point wanted is the one under the pointer in the old view.
        DevicePointToPage(&clicked, &page);
        SetViewSize(kind, percent, 1);
        ShortPoint now(0, 0);
        PagePointToDevice(&page, &now);
        const ShortPoint centre = CurrentViewGeometry().center;
        // Example: clicked at h 100, the page point lands at 160 in the new view, whose centre is
        // at 300. The point at 360 then becomes the centre, everything shifts 60 to the left, and
        // the page point is at 100 again.
        const ShortPoint moved(static_cast<std::int16_t>(centre.h + now.h - clicked.h),
                               static_cast<std::int16_t>(centre.v + now.v - clicked.v));
        ShortPoint newCentre(0, 0);
        DevicePointToPage(&moved, &newCentre);
        CenterViewOnPagePoint(newCentre.h, newCentre.v);
        SetViewSize(kind, percent, 1);
    }
    UpdateToolCursor();
    MarkPubStore(toolState);
    return 1;
}

// Removes the ruler guide of the kept event from the current page's guide table. False when
// the event names no guide of the table.
bool RemoveGuideAtClick(std::int16_t* toolState)
{
    const LayoutEvent& event = S().event;
    const PageRecord& page = CurrentPub().page;
    const int slots = static_cast<int>(kPageGuideSlots);
    const GuideCounts counts = ClampedGuideCounts(page);
    const int vCount = counts.vertical;
    const int hCount = counts.horizontal;
    // A guide hit carries the guide's slot + 1 in the part word.
    const std::int32_t slot = static_cast<std::int32_t>(event.part) - 1;
    GuideAxis axis = GuideAxis::Vertical;
    int index = 0;
    int count = 0;
    // Vertical guides fill the table from the front, horizontal ones from the end backwards. In a
    // table of 40 slots with 3 horizontal guides these hold slots 37 to 39, and a part word of 40
    // means slot 39, horizontal index 0. A part word of 0 gives slot -1 and fails both tests.
    if (slot >= 0 && slot < vCount) {
        index = slot;
        count = vCount;
    } else if (slot >= slots - hCount && slot < slots) {
        axis = GuideAxis::Horizontal;
        index = slots - 1 - slot;
        count = hCount;
    } else {
        return false;
    }
    // Read before the table closes up; the strip to redraw is computed from this position after
    // the entry is gone.
    const std::int16_t at = GetPageGuide(page, axis, static_cast<std::size_t>(index));
    // The undo is set up before the change below, while the table still holds the guide. If the
    // services cannot be had, the guide is removed without this step.
    if (const ToolsServices* tools = nullptr; GetServices(&tools) == lc::kNoErr)
        tools->setGuidesUndo(kStrRemoveGuideUndo);
    {
        CurrentPubChange change;
        // Later guides move down one place and the freed last entry becomes 0: removing index 1
        // from 10, 20, 30 leaves 10, 30, 0 with a count of 2. For the last guide the loop does not
        // run.
        for (int i = index; i + 1 < count; ++i)
            SetPageGuide(&change->page, axis, static_cast<std::size_t>(i),
                         GetPageGuide(change->page, axis, static_cast<std::size_t>(i + 1)));
        SetPageGuide(&change->page, axis, static_cast<std::size_t>(count - 1), 0);
        SetPageGuideCount(&change->page, axis, static_cast<std::int16_t>(count - 1));
    }
    MarkPubStore(toolState);
    // The strip the guide was drawn in, across the view.
    const RECT& view = CurrentViewGeometry().viewRect;
    // Starts as the whole view and is narrowed across the guide to three pixels: the right and
    // bottom edges of a RECT are exclusive, so x - 1 to x + 2 covers the guide's pixel and one on
    // each side.
    RECT strip = view;
    if (axis == GuideAxis::Vertical) {
        const int x = PageToDeviceX(at);
        strip.left = x - 1;
        strip.right = x + 2;
    } else {
        const int y = PageToDeviceY(at);
        strip.top = y - 1;
        strip.bottom = y + 2;
    }
    // Without a window there is nothing to redraw, but the guide has been removed and the answer
    // is still true.
    if (PubWindowHandle() != 0)
        InvalidateRect(PubWindowHandle(), &strip, FALSE);
    return true;
}

}  // namespace

// ---- Hit kinds and the plan -----------------------------------------------------------------

bool IsUnselectedObjectHit(std::int16_t hit)
{
    // In tool state 6 these hits select the object under the pointer. State 7 handles the same
    // four codes in two pairs, 2 and 12 apart from 9 and 13, since Shift matters for the first
    // pair only.
    return hit == 2 || hit == 9 || hit == 12 || hit == 13;
}

// Hits that open the object menu on the selection as it stands, with no deselecting and no new
// selection.
bool IsSelectionHit(std::int16_t hit)
{
    switch (hit) {
    case 3: case 4: case 7: case 8: case 10: case 11: case 14: case 15:
        return true;
    default:
        return false;
    }
}

// Decides without touching the page, the selection or the undo record; ShowContextMenu carries the
// plan out. The tool state is looked at first, and the hit is read only in the states where it
// makes a difference.
ContextMenuPlan PlanContextMenu(std::int16_t toolState, std::int16_t hit, bool shift)
{
    ContextMenuPlan plan;
    // The lambdas write to the shared `plan` and return a copy of it, so flags set before calling
    // one of them are part of the result.
    const auto guide = [&](std::int16_t h) {
        plan.menu = h == kHitRulerGuide ? ContextMenuKind::Guide : ContextMenuKind::ColumnGuide;
        return plan;
    };
    const auto objects = [&] {
        plan.commitUndo = true;
        plan.menu = ContextMenuKind::Objects;
        return plan;
    };
    const auto view = [&](bool commit) {
        plan.commitUndo = commit;
        plan.menu = ContextMenuKind::View;
        return plan;
    };
    // These states get the text menu whatever was hit.
    if (toolState >= 2 && toolState <= 5) {
        plan.commitUndo = true;
        plan.menu = ContextMenuKind::Text;
        return plan;
    }
    switch (toolState) {
    case 6:
        if (IsUnselectedObjectHit(hit)) {
            // The menu depends on the click really selecting something; with menuNeedsSelection
            // set, a click that selects nothing opens no menu.
            plan.selectUnderPointer = true;
            plan.menuNeedsSelection = true;
            return objects();
        }
        if (hit == kHitRulerGuide || hit == kHitColumnGuide)
            return guide(hit);
        return view(true);
    case 7:
        if (hit == 2 || hit == 12) {
            // Shift adds the object to the selection; otherwise it replaces the selection.
            plan.deselect = shift ? ContextDeselect::None : ContextDeselect::Segments;
            plan.selectUnderPointer = true;
            return objects();
        }
        if (IsSelectionHit(hit))
            return objects();
        if (hit == 9 || hit == 13) {
            // These hits replace the selection with Shift down as well.
            plan.deselect = ContextDeselect::All;
            plan.selectUnderPointer = true;
            return objects();
        }
        if (hit == kHitRulerGuide || hit == kHitColumnGuide)
            return guide(hit);
        // A click beside all objects drops the selection as an ordinary click would; Shift keeps
        // it. The undo record is not committed on this path.
        plan.clearSelection = !shift;
        return view(false);
    case 9: case 11: case 15: case 17: case 19:
        if (IsSelectionHit(hit))
            return objects();
        return view(true);
    case 12: case 13: case 26: case 27:
        // Only states 13 and 27 look at the hit here; 12 and 26 get the object menu for every hit.
        // Neither outcome commits the undo record.
        if ((toolState == 13 || toolState == 27) &&
            (hit == 5 || hit == 6 || hit == 12 || hit == 13))
            return view(false);
        plan.menu = ContextMenuKind::Objects;
        return plan;
    case 30: case 31: case 32: case 33: case 34: case 35:
        // The plan goes back as it was constructed, with no menu chosen.
        return plan;
    default:
        return view(false);
    }
}

// ---- Hooks and registration -----------------------------------------------------------------

ContextMenuHooks& TheContextMenuHooks()
{
    return S().hooks;
}

void ResetContextMenus()
{
    // A menu still borrowed goes back to the bar; with none borrowed this does nothing.
    ReturnStyleMenu();
    S().hooks = ContextMenuHooks{};
    S().event = LayoutEvent{};
}

void RegisterContextMenus(ShellServices& shell)
{
    shell.showLayoutContextMenu = [](const LayoutEvent* event) {
        // Passes the address of the current tool state itself, so changes made while showing the
        // menu take effect directly.
        ShowContextMenu(event, &CurrentToolState());
    };
}

// The request of the last menu that was shown. A request that ended without a menu does not
// replace it.
const LayoutEvent& GetContextMenuEvent()
{
    return S().event;
}

bool ContextMenuFromKeyboard()
{
    return IsKeyboardPoint(S().event);
}

// ---- Builders -------------------------------------------------------------------------------

void BuildTextContextMenu(HMENU* out, HMENU menu)
{
    *out = 0;
    // The returned sub-menu belongs to `menu` and dies with it, so the caller destroys `menu`
    // alone. *out stays 0 when the resource lacks the sub-menu.
    const HMENU sub = GetSubMenu(menu, kContextSubText);
    if (sub == 0)
        return;
    SelectionFlags flags{};
    GetSelectionFlags(&flags);
    // The low bit is the answer, and the high half carries the context bits, hence the mask. 1
    // asks for kCtxLinked; 9 asks for kCtxLinked and kCtxLinkOption together, so link options are
    // never offered without link info.
    const bool linkInfo = (TestCommandContext(kContextTextSelected, 1, 0, flags) & 1) != 0;
    const bool linkOptions = (TestCommandContext(kContextTextSelected, 9, 64, flags) & 1) != 0;
    if (!linkInfo)
        RemoveItem(sub, kCtxCmdLinkInfo);
    if (!linkOptions)
        RemoveItem(sub, kCtxCmdLinkOptions);
    // The separator goes only when both link items are gone, and its position is the one it has
    // after their removal.
    if (!linkInfo && !linkOptions)
        RemoveSeparatorAt(sub, 12);
    HMENU styleMenu = 0;
    // If the style menu cannot be had or attached, the plain item stays and the text menu is still
    // usable.
    if (GetStyleMenu(&styleMenu) == 0)
        AttachStyleSubMenu(sub, styleMenu, false);
    *out = sub;
}

// True means that `textMenu` now holds the shared style menu, which then has to be detached before
// `textMenu` is destroyed. On false, nothing stays borrowed by this call.
bool AttachStyleSubMenu(HMENU textMenu, HMENU styleMenu, bool storyEditor)
{
    if (textMenu == 0 || styleMenu == 0)
        return false;
    char text[51] = {};
    // An empty text alone does not prove that the item is missing, so its state is asked for too;
    // the call gives up only when both fail.
    if (GetMenuStringA(textMenu, kCtxCmdStyles, text, sizeof text, MF_BYCOMMAND) <= 0 &&
        GetMenuState(textMenu, kCtxCmdStyles, MF_BYCOMMAND) == kNoMenuItem)
        return false;
    // Comes before ModifyMenuA, since the menu must have left the bar before it hangs under
    // another item.
    BorrowStyleMenu(styleMenu);
    if (!ModifyMenuA(textMenu, kCtxCmdStyles, MF_BYCOMMAND | MF_POPUP | MF_STRING,
                     static_cast<UINT_PTR>(styleMenu), text)) {
        // The menu is already out of the bar at this point, so a failure has to put it back.
        ReturnStyleMenu();
        return false;
    }
    std::int32_t key = 0;
    NameList& names = CurrentStyleNames();
    // The mark belongs to the shared list and may still show an earlier selection's style, so it
    // is set at each attachment. Without the hook, or when the hook reports no style, the mark is
    // cleared.
    if (S().hooks.selectionStyle && S().hooks.selectionStyle(storyEditor, &key))
        lc::IgnoreCode(SelectNameInList(&names, nullptr, key),
                       "a style the list does not hold leaves the mark where it was");
    else
        lc::IgnoreCode(SelectNoneInNameList(&names), "no list bound: no mark to move");
    return true;
}

void BuildObjectContextMenu(HMENU* out, HMENU menu)
{
    *out = 0;
    SelectionFlags flags{};
    GetSelectionFlags(&flags);
    // The four flag bytes: the kinds, the state, the attributes and the groups.
    const std::uint8_t f0 = static_cast<std::uint8_t>(flags.kinds & 0xFF);
    const std::uint8_t f1 = flags.state;
    const std::uint8_t f2 = flags.attributes;
    const std::uint8_t f3 = flags.groups;
    const bool text = (f0 & kSelText) != 0;
    const bool graphic = (f0 & kSelGraphic) != 0;
    const bool drawn = (f0 & kSelDrawn) != 0;
    // Both bits have to be set; with just one of them the element options stay.
    const bool noElementOptions = (f1 & 0x0C) == 0x0C;
    HMENU sub = 0;
    // Example: kinds 0x10 (one graphic) gives the image menu, 0x01 or 0x03 (text blocks) the text
    // block menu. 0x30 (several graphics) and 0x11 (text and graphic) fall through to the general
    // object menu.
    if (graphic && (f0 & (kSelText | kSelDrawn | kSelGraphicMany | kSelDrawnMany |
                          kSelTextStories)) == 0) {
        sub = GetSubMenu(menu, kContextSubImage);
        if (sub == 0)
            return;
        SelectedImageInfo image;
        // When the hook answers false, whatever it may have written is thrown away, and the
        // defaults decide which items go.
        if (S().hooks.selectedImage && !S().hooks.selectedImage(&image))
            image = SelectedImageInfo{};
        if (!(image.isImage && image.colorSourceSettable))
            RemoveItem(sub, kCtxCmdImageColorSource);
        // The comparison is exact and case-sensitive; any other kind name removes the item.
        if (!(image.isImage && std::strcmp(image.kindName, "TIFF") == 0))
            RemoveItem(sub, kCtxCmdImageAddition);
        if (noElementOptions) {
            RemoveSeparatorAt(sub, 4);
            RemoveItem(sub, kCtxCmdElementOptions);
        }
    } else if (text && (f0 & (kSelGraphic | kSelDrawn)) == 0) {
        sub = GetSubMenu(menu, kContextSubTextBlocks);
        if (sub == 0)
            return;
    } else {
        sub = GetSubMenu(menu, kContextSubObjects);
        if (sub == 0)
            return;
        // Removed back to front, so that each separator is still at its place.
        const bool frameWithText = (f2 & 0x20) != 0 && (f2 & 0x40) != 0 && (f3 & 0x08) != 0;
        // The story commands need a text block in the selection, or all three of these attribute
        // and group bits; otherwise the items and their separator go.
        if (!text && !frameWithText) {
            RemoveItem(sub, kCtxCmdStoryFind);
            RemoveItem(sub, kCtxCmdStoryChange);
            RemoveItem(sub, kCtxCmdStorySpelling);
            RemoveSeparatorAt(sub, 10);
        }
        if ((f2 & kSelAttrBox) == 0)
            RemoveItem(sub, kCtxCmdBoxStyle);
        if ((f2 & kSelAttrPlainDrawn) == 0)
            RemoveItem(sub, kCtxCmdPolygon);
        // Fill and line stays as soon as one drawn object is selected, even beside a graphic.
        if (graphic && !drawn) {
            RemoveItem(sub, kCtxCmdFillAndLine);
            RemoveSeparatorAt(sub, 6);
        }
        if (noElementOptions || text) {
            RemoveItem(sub, kCtxCmdElementOptions);
            RemoveSeparatorAt(sub, 4);
        }
    }
    // Locked objects alone block Cut and Clear. With a locked and an unlocked object selected,
    // kSelAttrUnlocked is set and both items stay available.
    const bool onlyLocked = (f1 & kSelStateLocked) != 0 && (f2 & kSelAttrUnlocked) == 0;
    // A member selected inside its group blocks them as well. Copy is left alone, as it takes
    // nothing off the page.
    if (onlyLocked || (f3 & kSelGroupMember) != 0) {
        Disable(sub, kCtxCmdCut);
        Disable(sub, kCtxCmdClear);
    }
    *out = sub;
}

void BuildViewContextMenu(HMENU* out, HMENU menu)
{
    *out = 0;
    const HMENU sub = GetSubMenu(menu, kContextSubView);
    if (sub == 0)
        return;
    const std::int16_t kind =
        static_cast<std::int16_t>(lc::LoadLE16(PageBytes(CurrentPub().page) + kPageViewKindAt));
    std::uint16_t item = 0;
    // The reverse of the mapping in ViewSizeCommand: one kind higher means one command lower. A
    // kind outside the range that is not custom leaves `item` at 0, and nothing is checked.
    if (kind >= kView400 && kind <= kViewFitSpread)
        item = static_cast<std::uint16_t>(kCtxCmdView400 - kind);
    else if (kind == kViewCustom)
        item = kCtxCmdViewPercent;
    if (item != 0)
        CheckMenuItem(sub, item, MF_BYCOMMAND | MF_CHECKED);
    *out = sub;
}

void EnableContextMenuItems(HMENU sub, std::int16_t toolState, ShortPoint pagePoint)
{
    // Only ever greys items, so those greyed by BuildObjectContextMenu stay grey. Example: states
    // 5 and 7 keep Cut, Copy and Clear, state 3 loses Cut and Copy but keeps Clear, and state 4
    // loses all three.
    if (toolState % 2 == 0 || toolState == 3) {
        Disable(sub, kCtxCmdCut);
        Disable(sub, kCtxCmdCopy);
        if (toolState == 4 || (toolState >= 6 && toolState <= 29))
            Disable(sub, kCtxCmdClear);
    }
    const CommandStateHooks& state = GetCommandStateHooks();
    const bool canPaste = state.canPaste && state.canPaste();
    const ShortRect board = PasteboardRect();
    // The comparisons are strict, so a point exactly on the pasteboard's edge counts as outside.
    const bool inside = pagePoint.h > board.left && pagePoint.h < board.right &&
                        pagePoint.v > board.top && pagePoint.v < board.bottom;
    if (!canPaste || !inside)
        Disable(sub, kCtxCmdPaste);
}

// ---- Showing --------------------------------------------------------------------------------

std::int32_t ShowContextMenu(const LayoutEvent* event, std::int16_t* toolState)
{
    if (!event || !toolState)
        return 1;
    ContextMenuHooks& hooks = S().hooks;
    // A copy, because a keyboard request gets a new hit kind below, and the copy is what is kept
    // for the commands.
    LayoutEvent request = *event;
    const std::int16_t state = *toolState;
    const bool keyboard = IsKeyboardPoint(request);
    POINT at{request.x, request.y};
    if (keyboard) {
        // A keyboard request selects nothing and moves no text position: the menu stands at
        // the selection's corner, at the caret, or at the page view's bottom left.
        request.kind = 0;
        const RECT& view = CurrentViewGeometry().viewRect;
        // The fallback place, used when neither the selection nor the caret supplies a point.
        at = POINT{view.left, view.bottom};
        if (state >= 7 && state <= 29 && state % 2 == 1) {
            ShortRect bounds{};
            bool onHandle = false;
            if (hooks.selectionBounds && hooks.selectionBounds(&bounds, &onHandle)) {
                const ShortPoint corner(bounds.left, bounds.top);
                ShortPoint device(0, 0);
                PagePointToDevice(&corner, &device);
                at = POINT{device.h, device.v};
                // Gives the plan a hit on the selection, as if it had been clicked. Without bounds
                // the kind stays 0, which in state 7 leads to the view menu.
                request.kind = onHandle ? kHitSelectionHandle : kHitSelection;
            }
        } else if (state >= 3 && state <= 5) {
            POINT caret{};
            if (hooks.caretPoint && hooks.caretPoint(&caret))
                at = caret;
        }
    }

    // Loaded before the undo record or the selection is touched, so a failure here leaves both as
    // they were.
    const HMENU menu = LoadContextMenu();
    if (menu == 0)
        return 1;

    ContextMenuPlan plan =
        PlanContextMenu(state, request.kind, (request.flags & kLayoutFlagShift) != 0);
    // In state 7 the plan treats kind 0 as a click beside all objects; a keyboard request must not
    // lose the selection for that.
    if (keyboard)
        plan.clearSelection = false;
    if (plan.commitUndo)
        CommitUndo();
    HMENU sub = 0;
    HMENU styleMenu = 0;
    switch (plan.menu) {
    case ContextMenuKind::None:
        break;
    case ContextMenuKind::Text:
        // Checked before the text position is moved: without a style menu no text menu opens, and
        // the click changes nothing in the text.
        if (GetStyleMenu(&styleMenu) != 0 || styleMenu == 0)
            break;
        // The position moves before the menu is built, because the builder reads the selection to
        // decide on the link items.
        if (!keyboard && hooks.placeTextAtClick)
            hooks.placeTextAtClick(&request, toolState);
        BuildTextContextMenu(&sub, menu);
        break;
    case ContextMenuKind::Objects: {
        // Either deselection leaves no object of the page selected.
        if (plan.deselect != ContextDeselect::None)
            lc::IgnoreCode(DeselectSegments(toolState, 0, -1), "nothing selected stays selected");
        bool selected = false;
        // The result matters only when the plan needs a selection. In state 7 the menu opens even
        // if the click selected nothing.
        if (plan.selectUnderPointer)
            selected = SelectByClick(&request.pos, request.flags, toolState);
        if (!plan.menuNeedsSelection || selected)
            BuildObjectContextMenu(&sub, menu);
        break;
    }
    case ContextMenuKind::Guide:
    case ContextMenuKind::ColumnGuide:
        // Both guide kinds share one sub-menu; a column guide has no remove item.
        sub = GetSubMenu(menu, kContextSubGuide);
        if (sub != 0 && plan.menu == ContextMenuKind::ColumnGuide)
            RemoveItem(sub, kCtxCmdRemoveGuide);
        break;
    case ContextMenuKind::View:
        // Cleared before the menu is built and the items are greyed, so that both see the new
        // state.
        if (plan.clearSelection)
            ClearSelection(toolState);
        BuildViewContextMenu(&sub, menu);
        break;
    }

    if (sub != 0) {
        AfterCommand();
        // Stored before tracking, since the command is posted from there. A keyboard request keeps
        // its -1, -1 here although the menu stands at `at`; this is how Paste and the view
        // commands recognise it later.
        S().event = request;
        ShortPoint page(0, 0);
        const ShortPoint device(static_cast<std::int16_t>(at.x), static_cast<std::int16_t>(at.y));
        DevicePointToPage(&device, &page);
        // The tool state is read again, because selecting, clearing or placing text may have
        // changed it since `state` was taken. The point tested for Paste is where the menu stands.
        EnableContextMenuItems(sub, *toolState, page);
        POINT screen = at;
        // `at` is in the publication window's coordinates, while TrackPopupMenu takes screen
        // coordinates.
        ClientToScreen(PubWindowHandle(), &screen);
        TrackAndPost(sub, screen);
        // Must precede DestroyMenu, which destroys the attached sub-menus too and would take the
        // shared style menu with it.
        if (plan.menu == ContextMenuKind::Text)
            DetachStyleSubMenu(sub, styleMenu);
    }
    DestroyMenu(menu);
    return 1;
}

void ShowRulerUnitsMenu(const LayoutEvent& event)
{
    const bool vertical = event.kind == kRulerKindV;
    const DEFAULTSREC& settings = CurrentPub().settings;
    const std::uint16_t unit = vertical ? settings.verticalUnit : settings.horizontalUnit;
    std::uint16_t item = 0;
    for (const UnitItem& row : kUnitItems)
        if (row.unit == unit)
            item = row.command;
    // A unit the table does not hold opens no menu, and the kept event stays unchanged.
    if (item == 0)
        return;
    const HMENU menu = LoadContextMenu();
    if (menu == 0)
        return;
    if (const HMENU sub = GetSubMenu(menu, kContextSubRulerUnits); sub != 0) {
        // RulerUnitsCommand reads the kind from here to know which ruler to change.
        S().event = event;
        // The custom unit is the vertical ruler's own step: the horizontal ruler offers none.
        if (!vertical) {
            // The separator goes first, while it is still at position 5.
            RemoveSeparatorAt(sub, 5);
            RemoveItem(sub, kCtxCmdUnitCustom);
        }
        CheckMenuItem(sub, item, MF_BYCOMMAND | MF_CHECKED);
        // The event's point is used as a screen point without conversion, unlike in
        // ShowContextMenu, so the caller has to supply screen coordinates.
        TrackAndPost(sub, POINT{event.x, event.y});
    }
    DestroyMenu(menu);
}

void ShowPageIconMenu(POINT screen, bool insertAllowed, std::int16_t pagesToAdd)
{
    const HMENU menu = LoadContextMenu();
    if (menu == 0)
        return;
    if (const HMENU sub = GetSubMenu(menu, kContextSubPageIcons); sub != 0) {
        if (pagesToAdd == 2) {
            char text[51] = {};
            // If the string cannot be read, the item keeps the text from the resource. The
            // replacement keeps the same command id, so removing it by command still works below.
            if (lc::GetResString(0, kStrInsertTwoPages, text, sizeof text) > 0)
                ModifyMenuA(sub, kCtxCmdInsertPagesHere, MF_BYCOMMAND | MF_STRING,
                            kCtxCmdInsertPagesHere, text);
        }
        if (!insertAllowed) {
            RemoveItem(sub, kCtxCmdInsertPages);
            RemoveItem(sub, kCtxCmdInsertPagesHere);
        }
        // The page under the point, as a click on the bar finds it.
        std::int16_t page = 0;
        if (const HWND bar = CurrentPub().windowParts.iconBar; bar != 0) {
            POINT client = screen;
            ScreenToClient(bar, &client);
            std::int16_t master = 0;
            // Asks the bar with a made-up button press at the same client point. A hit on a master
            // icon counts as page 0, as does a missing bar.
            page = PageIconBarClick(WM_LBUTTONDOWN, 0, MAKELPARAM(client.x, client.y), &master);
            if (master != 0)
                page = 0;
        }
        LayoutEvent event{};
        event.kind = kEventPageIcon;
        event.x = static_cast<std::int16_t>(screen.x);
        event.y = static_cast<std::int16_t>(screen.y);
        // The later insert command reads the page from `part` and the number of pages from
        // `value`.
        event.part = static_cast<std::uint16_t>(page);
        event.value = pagesToAdd;
        S().event = event;
        TrackAndPost(sub, screen);
    }
    DestroyMenu(menu);
}

// ---- Commands -------------------------------------------------------------------------------

std::int32_t DoContextMenuCommand(const LayoutEvent* record, std::int16_t* toolState)
{
    // The answer is 1 for a command dealt with, even if the user cancelled it, and 0 for an
    // unknown one or one that does not apply.
    if (!record || !toolState)
        return 0;
    CommandHooks& c = Commands();
    ContextMenuHooks& hooks = S().hooks;
    const LayoutEvent& event = S().event;
    const std::uint16_t id = record->part;
    const std::int16_t state = *toolState;
    switch (id) {
    case kCtxCmdCut:
        CutSelectionCommand(toolState);
        return 1;
    case kCtxCmdCopy:
        static_cast<void>(CopySelectionCommand());
        return 1;
    case kCtxCmdPaste:
        // Pastes at the clicked place when there is one and the hook is set; a keyboard request
        // takes the ordinary paste.
        if (!IsKeyboardPoint(event) && hooks.pasteAtPoint) {
            const ShortPoint device(event.x, event.y);
            ShortPoint page(0, 0);
            DevicePointToPage(&device, &page);
            hooks.pasteAtPoint(toolState, page);
        } else {
            PasteObjectsCommand(0);
        }
        return 1;
    case kCtxCmdClear:
        // As the Edit menu's Clear, also in tool state 11, where the item is enabled too.
        switch (state) {
        // In these text states Clear is passed on as a typing command instead of deleting objects.
        case 3: case 5:
            TypeCommandKey(*record, toolState);
            return 1;
        case 7: case 9: case 11: case 13: case 15: case 17: case 19: case 27:
            lc::IgnoreCode(DeleteSelectedSegments(toolState), "nothing deleted stays as it was");
            return 1;
        default:
            return 0;
        }
    case kCtxCmdElementOptions: {
        ScopedWaitCursor wait;
        c.elementOptionsCommand(toolState);
        return 1;
    }
    case kCtxCmdFillAndLine: {
        ScopedWaitCursor wait;
        FillAndLineCommand(record, toolState);
        return 1;
    }
    case kCtxCmdPolygon: {
        ScopedWaitCursor wait;
        PolygonShapeCommand(toolState);
        return 1;
    }
    case kCtxCmdBoxStyle: {
        ScopedWaitCursor wait;
        BoxStyleCommand(toolState);
        return 1;
    }
    case kCtxCmdTypeSpecs: {
        ScopedWaitCursor wait;
        lc::IgnoreCode(TypeSpecsCommand(toolState), "the command alerts its failure");
        return 1;
    }
    case kCtxCmdParagraphSpecs: {
        ScopedWaitCursor wait;
        lc::IgnoreCode(ParagraphSpecsCommand(toolState), "the command alerts its failure");
        return 1;
    }
    case kCtxCmdUnitInches: case kCtxCmdUnitDecimalInches: case kCtxCmdUnitMillimetres:
    case kCtxCmdUnitPicas: case kCtxCmdUnitCiceros: case kCtxCmdUnitCustom:
        return RulerUnitsCommand(id, toolState);
    case kCtxCmdLinkInfo: {
        ScopedWaitCursor wait;
        c.linkInfoCommand();
        return 1;
    }
    case kCtxCmdLinkOptions: {
        ScopedWaitCursor wait;
        c.linkOptionsCommand(toolState);
        return 1;
    }
    case kCtxCmdInsertPagesHere: {
        ScopedWaitCursor wait;
        ClearSelection(toolState);
        // After the page clicked, with the current page's masters.
        const auto count = static_cast<std::int16_t>(std::max<std::int32_t>(1, event.value));
        InsertPagesRecord defaults{};
        DefaultInsertPagesRecord(&defaults);
        // Example: page 3 clicked with 2 pages to add gives position 4 and count 2. A count below
        // 1 has been raised to 1, and page 0 gives position 1.
        const InsertPagesCommand command{static_cast<std::int16_t>(static_cast<std::int16_t>(event.part) + 1), count,
                                         defaults.leftMasterId, defaults.rightMasterId};
        lc::IgnoreCode(DoInsertPages(&command, kCommandInsertPages),
                       "a failure has shown its alert");
        return 1;
    }
    case kCtxCmdRemovePages:
        return LayoutCommand(kCmdRemovePagesDialog, toolState);
    case kCtxCmdInsertPages:
        return LayoutCommand(kCmdInsertPagesDialog, toolState);
    case kCtxCmdGuidePosition: {
        ScopedWaitCursor wait;
        // One menu item serves both guide kinds; the kept hit kind decides which dialog hook runs.
        if (event.kind == kHitColumnGuide)
            RunHook(hooks.columnGuidePositionCommand, &event, toolState);
        else
            RunHook(hooks.rulerGuidePositionCommand, &event, toolState);
        return 1;
    }
    case kCtxCmdRemoveGuide:
        // Answers 0 when the kept event does not name a guide that is still in the table.
        return RemoveGuideAtClick(toolState) ? 1 : 0;
    case kCtxCmdStoryFind: case kCtxCmdStoryChange: case kCtxCmdStorySpelling:
        // Runs before the window opens, so the find, change or spelling window comes up after the
        // story has been asked for.
        EditStoryCommand(*toolState);
        lc::IgnoreCode(OpenFindWindow(id == kCtxCmdStoryFind     ? FindWindowKind::Find
                                      : id == kCtxCmdStoryChange ? FindWindowKind::Change
                                                                 : FindWindowKind::Spelling,
                                      g_mainWindowHandle),
                       "a window that cannot open has shown its alert");
        return 1;
    case kCtxCmdImageColorSource:
        c.imageColorSourceCommand(state);
        return 1;
    case kCtxCmdPlacedImage: {
        ScopedWaitCursor wait;
        ExportPlacedImage(toolState);
        return 1;
    }
    case kCtxCmdImageAddition:
        RunAdditionByName(kStrImageAddition, 1);
        return 1;
    default:
        // The view commands are tested as a range, so their ids must stay consecutive, with the
        // percentage command last.
        if (id >= kCtxCmdViewFitWindow && id <= kCtxCmdViewPercent)
            return ViewSizeCommand(id, toolState);
        return 0;
    }
}
