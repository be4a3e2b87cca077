/*
 * Builds, shows and tears down the pop-up for a story window, then passes the chosen item on as a
 * command. ShowStoryContextMenu settles the point and the selection first, because
 * LoadStoryContextMenu greys items by the selection it finds. The style menu belongs to the
 * application and is only lent to the pop-up, so each successful load has to be paired with
 * ReleaseStoryContextMenu before the handles are dropped.
 */
#include "storyeditor/StoryContextMenu.h"

#include "storyeditor/StoryEditCommands.h"
#include "storyeditor/StoryTextLayout.h"
#include "storyeditor/StoryWindow.h"

#include "foundation/ResourceStrings.h"
#include "platform/win/Menu.h"
#include "platform/win/MenuResources.h"
#include "platform/win/Messages.h"
#include "platform/win/Window.h"
#include "store/services/ShellServices.h"
#include "text/TextRange.h"

namespace {

// The application's style menu, 0 when there is none.
HMENU StyleMenu()
{
    const ShellServices* shell = nullptr;
    return GetServices(&shell) == lc::kNoErr && shell->styleMenu ? shell->styleMenu() : 0;
}

// The style item at its place holding the style menu, or taken out without one.
void AttachStyleMenu(HMENU popup)
{
    // GetMenuItemID gives -1 for an item that opens a sub-menu or does not exist, so this holds
    // only while the plain style item stands at its place. Otherwise the item is taken out by its
    // id, wherever it is.
    if (GetMenuItemID(popup, kCtxStyleMenuPosition) != kCtxStyleMenu) {
        RemoveMenu(popup, kCtxStyleMenu, MF_BYCOMMAND);
        return;
    }
    const HMENU styles = StyleMenu();
    // ModifyMenuA replaces the whole item, so its text is read first and handed back with the
    // sub-menu.
    char text[64] = {};
    GetMenuStringA(popup, kCtxStyleMenuPosition, text, sizeof text, MF_BYPOSITION);
    if (styles == 0 || !ModifyMenuA(popup, kCtxStyleMenuPosition, MF_BYPOSITION | MF_POPUP,
                                    static_cast<UINT_PTR>(styles), text))
        RemoveMenu(popup, kCtxStyleMenuPosition, MF_BYPOSITION);
}

}  // namespace


// The end offset is exclusive: with 10 to 15 selected, a hit on 10 or 14 counts and one on 15 does
// not. A caret has no highlighted part and gives false.
bool IsPointInSelection(StoryEditorWindow* window, POINT at)
{
    StoryTextLayout* layout = window ? window->Layout() : nullptr;
    if (!layout || layout->VisibleLineCount() <= 0)
        return false;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    StorySelectionOffsets(window->Selection(), &start, &end);
    if (end <= start)
        return false;
    const auto last = static_cast<std::int16_t>(layout->VisibleLineCount() - 1);
    // Points above the first visible line or below the last are turned away before the hit test,
    // which would be asked for an offset where no text is shown.
    if (at.y < layout->LineTop(0) || at.y > layout->LineBottom(last))
        return false;
    const std::uint32_t offset = window->HitTestPoint(at);
    return offset >= start && offset < end;
}

// The caller owns the returned menu, while `popup` is a part of it and goes with it. `window` must
// not be null. The resource is loaded anew for each call, so items greyed here need no enabling
// later.
HMENU LoadStoryContextMenu(StoryEditorWindow* window, HMENU* popup)
{
    *popup = 0;
    const HMENU menu = LoadMenuA(lc::GetResourceLibrary(), kStoryContextMenu);
    if (menu == 0)
        return 0;
    const HMENU sub = GetSubMenu(menu, 0);
    if (sub == 0) {
        DestroyMenu(menu);
        return 0;
    }
    if (window->Selection()->IsEmptyRange())
        for (const UINT item : {kCtxCut, kCtxCopy, kCtxClear})
            EnableMenuItem(sub, item, MF_BYCOMMAND | MF_GRAYED);
    if (!StoryEdCanPaste())
        EnableMenuItem(sub, kCtxPaste, MF_BYCOMMAND | MF_GRAYED);
    CheckMenuItem(sub, kCtxStyleColumn, MF_BYCOMMAND | (window->StyleColumnWanted() ? MF_CHECKED : MF_UNCHECKED));
    AttachStyleMenu(sub);
    *popup = sub;
    return menu;
}

// DestroyMenu destroys sub-menus too, so the shared style menu is detached first; RemoveMenu takes
// an item out without destroying its sub-menu. Either handle may be 0.
void ReleaseStoryContextMenu(HMENU menu, HMENU popup)
{
    const HMENU styles = StyleMenu();
    if (popup != 0 && styles != 0 && GetSubMenu(popup, kCtxStyleMenuPosition) == styles)
        RemoveMenu(popup, kCtxStyleMenuPosition, MF_BYPOSITION);
    if (menu != 0)
        DestroyMenu(menu);
}

void ShowStoryContextMenu(StoryEditorWindow* window, POINT at, bool fromKeyboard)
{
    if (!window || window->Handle() == 0 || !window->Layout())
        return;
    StoryTextLayout* layout = window->Layout();
    const RECT client = window->TextRect();
    if (fromKeyboard) {
        std::uint32_t start = 0;
        std::uint32_t end = 0;
        StorySelectionOffsets(window->Selection(), &start, &end);
        const std::int16_t line = layout->LineOfOffset(start);
        // The pop-up opens under the line that holds the selection start. When the layout has no
        // line for that offset, it opens at the client origin.
        at = line >= 0 ? POINT{layout->XOfOffset(line, start), layout->LineBottom(line)}
                       : POINT{0, 0};
    } else {
        if (at.x < client.left || at.x > client.right || at.y < 0 || at.y > client.bottom)
            return;
        // A click on the highlight leaves the selection alone, so that Cut or Copy acts on it.
        if (!IsPointInSelection(window, at))
            window->ClickAt(at, false);
    }
    HMENU popup = 0;
    const HMENU menu = LoadStoryContextMenu(window, &popup);
    if (menu == 0)
        return;
    POINT screen = at;
    ClientToScreen(window->Handle(), &screen);
    // TPM_RETURNCMD makes the call return the chosen id instead of sending WM_COMMAND; 0 means
    // that nothing was chosen. The menu can therefore be released before the command runs.
    const UINT command = static_cast<UINT>(TrackPopupMenu(
        popup, TPM_RIGHTBUTTON | TPM_RETURNCMD, screen.x, screen.y, 0, window->Handle(), nullptr));
    ReleaseStoryContextMenu(menu, popup);
    switch (command) {
    case 0:
        return;
    case kCtxCut: window->HandleMenuCommand(771, false); return;
    case kCtxCopy: window->HandleMenuCommand(772, false); return;
    case kCtxPaste: window->HandleMenuCommand(773, false); return;
    case kCtxClear: window->HandleMenuCommand(774, false); return;
    case kCtxStyleColumn: window->HandleMenuCommand(kCmdToggleStyleColumn, false); return;
    default:
        // The type and paragraph dialogs of the story editor; a style of the style menu goes
        // on, as from the menu bar, when the window does not take it.
        SendMessageA(window->Handle(), WM_COMMAND,
                     command == kCtxTypeSpecs   ? 1289
                     : command == kCtxParagraph ? 1290
                                                : command,
                     0);
        return;
    }
}
