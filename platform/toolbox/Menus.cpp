/*
 * Looks up, inserts and removes pop-ups and command items by number. A pop-up's number is not
 * stored: it is worked out from the command ids inside it at each lookup, so changing its first
 * command can change its number. Removals search for the position first and act on it at once,
 * because positions shift with each change.
 */
#include "platform/toolbox/Menus.h"

#include "platform/toolbox/Application.h"
#include "platform/toolbox/Window.h"

#include "platform/win/Menu.h"

namespace lc::toolbox {
namespace {

// Sub-menus nest this deep at most; deeper ones are not searched.
constexpr int kMaxMenuDepth = 8;

// A command inside a leading sub-menu wins over a later one beside it. The answer 0 lets the
// caller's loop go on to the next item.
std::uint16_t FirstCommand(HMENU menu, int depth)
{
    if (depth > kMaxMenuDepth)
        return 0;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        if (const HMENU sub = GetSubMenu(menu, i)) {
            if (const std::uint16_t id = FirstCommand(sub, depth + 1))
                return id;
            continue;
        }
        const UINT id = GetMenuItemID(menu, i);
        // A separator has id 0, so a pop-up that starts with one gets its number from a command
        // further down.
        if (id != kNoMenuItem && id != 0)
            return static_cast<std::uint16_t>(id);
    }
    return 0;
}

bool FindItem(HMENU menu, std::uint16_t commandId, MenuItem* item, int depth)
{
    if (depth > kMaxMenuDepth)
        return false;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        if (const HMENU sub = GetSubMenu(menu, i)) {
            if (FindItem(sub, commandId, item, depth + 1))
                return true;
            continue;
        }
        // The position counts within `menu`, the menu that holds the item directly, so the two are
        // of use only as a pair.
        if (GetMenuItemID(menu, i) == commandId) {
            *item = MenuItem{menu, i};
            return true;
        }
    }
    return false;
}

}  // namespace

HMENU MainMenuBar()
{
    const Application* app = GetApplication();
    const Window* main = app ? app->MainWindow() : nullptr;
    return main ? main->MenuBar() : 0;
}

std::uint16_t MenuNumberOf(HMENU popup)
{
    if (!popup || GetMenuItemCount(popup) < 0)
        return 0;
    // Id 1797 is 7 * 256 + 5, so the shift gives menu number 7.
    return static_cast<std::uint16_t>(FirstCommand(popup, 0) >> 8);
}

HMENU FindMenu(HMENU bar, std::uint16_t number, int* position)
{
    if (number == 0)
        return 0;
    const int count = GetMenuItemCount(bar);
    for (int i = 0; i < count; ++i) {
        const HMENU sub = GetSubMenu(bar, i);
        if (sub && MenuNumberOf(sub) == number) {
            if (position)
                *position = i;
            return sub;
        }
    }
    return 0;
}

BOOL InsertMenuBefore(HMENU bar, HMENU popup, const char* title, std::uint16_t beforeNumber)
{
    if (GetMenuItemCount(bar) < 0)
        return FALSE;
    int position = -1;
    if (!FindMenu(bar, beforeNumber, &position))
        position = -1;
    // Position -1 becomes the largest UINT, which a by-position insert takes as the end of the
    // bar.
    return InsertMenuA(bar, static_cast<UINT>(position), MF_BYPOSITION | MF_POPUP | MF_STRING,
                       popup, title);
}

HMENU RemoveMenuNumber(HMENU bar, std::uint16_t number)
{
    int position = -1;
    const HMENU popup = FindMenu(bar, number, &position);
    // RemoveMenu detaches the pop-up without destroying it, so the caller now has to insert it
    // again or destroy it.
    if (!popup || !RemoveMenu(bar, static_cast<UINT>(position), MF_BYPOSITION))
        return 0;
    return popup;
}

bool FindCommandItem(HMENU bar, std::uint16_t commandId, MenuItem* item)
{
    if (!item || GetMenuItemCount(bar) < 0)
        return false;
    return FindItem(bar, commandId, item, 0);
}

BOOL InsertCommandItem(HMENU menu, int position, std::uint16_t commandId, const char* text)
{
    return InsertMenuA(menu, static_cast<UINT>(position), MF_BYPOSITION | MF_STRING, commandId,
                       text);
}

BOOL RemoveCommandItem(HMENU bar, std::uint16_t commandId)
{
    MenuItem item{};
    if (!FindCommandItem(bar, commandId, &item))
        return FALSE;
    return RemoveMenu(item.menu, static_cast<UINT>(item.position), MF_BYPOSITION);
}

}  // namespace lc::toolbox
