// Menus are trees of items held in one handle table; a pop-up item refers to its sub-menu by
// HMENU, so a destroyed sub-menu leaves at worst a stale id that every walk skips. The menu
// bars and system menus of windows are kept here by HWND, checked against the window manager
// on each use (a window does not tell this file when it dies; a dead window's entries are
// simply ignored).
#include "platform/win/Menu.h"

#include "platform/win/MenuInternal.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Presenter.h"
#include "platform/win/ProcessStateInternal.h"
#include "platform/win/Window.h"
#include "platform/win/WindowManagerInternal.h"

#include "platform/base/ErrCode.h"
#include "platform/base/HandleSeeds.h"
#include "platform/base/HandleTable.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using lc::win::AppendModalLog;

// Sub-menus deeper than this are refused: a walk over a menu tree stays bounded.
constexpr int kMaxDepth = 32;
constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT;
constexpr UINT kKindBits = MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW | MF_POPUP;
constexpr UINT kKeptBits = kStateBits | kKindBits | MF_MENUBARBREAK | MF_MENUBREAK | MF_HELP |
                           MF_USECHECKBITMAPS;

struct MenuItem {
    UINT flags = 0;     // kKeptBits only
    UINT_PTR id = 0;    // command id; the sub-menu for a pop-up item
    std::string text;   // MF_STRING items
    UINT_PTR data = 0;  // the HBITMAP of MF_BITMAP, the item data of MF_OWNERDRAW
};

struct Menu {
    std::vector<MenuItem> items;
    bool popup = false;
    HWND systemOf = 0;  // the window whose system menu this is
};

// Every menu, and the bars and system menus of windows. The reset destroys them all.
struct MenuState : lc::win::StatePart {
    static constexpr lc::win::PartId kPart = lc::win::PartId::Menus;
    lc::HandleTable<Menu> menus{lc::kMenuSeed};
    std::map<HWND, HMENU> bars;
    std::map<HWND, HMENU> systemMenus;
    void Reset() override
    {
        menus.RemoveAll();
        bars.clear();
        systemMenus.clear();
    }
};

MenuState& Menus()
{
    return lc::win::State().Part<MenuState>();
}

Menu* FindMenu(HMENU menu)
{
    return Menus().menus.Lookup(menu);
}

bool IsPopupItem(const MenuItem& item)
{
    return (item.flags & MF_POPUP) != 0;
}

struct ItemPlace {
    Menu* menu = nullptr;
    std::size_t index = 0;
};

bool FindByCommand(Menu* menu, UINT id, int depth, ItemPlace* out)
{
    if (depth > kMaxDepth)
        return false;
    for (std::size_t i = 0; i < menu->items.size(); ++i) {
        const MenuItem& item = menu->items[i];
        if (IsPopupItem(item)) {
            Menu* sub = FindMenu(static_cast<HMENU>(item.id));
            if (sub && FindByCommand(sub, id, depth + 1, out))
                return true;
        } else if ((item.flags & MF_SEPARATOR) == 0 && item.id == id) {
            *out = ItemPlace{menu, i};
            return true;
        }
    }
    return false;
}

// The item named by (position, flags) in hMenu; false for a stale menu or no such item.
bool FindItem(HMENU hMenu, UINT position, UINT flags, ItemPlace* out)
{
    Menu* menu = FindMenu(hMenu);
    if (!menu)
        return false;
    if (flags & MF_BYPOSITION) {
        if (position >= menu->items.size())
            return false;
        *out = ItemPlace{menu, position};
        return true;
    }
    return FindByCommand(menu, position, 0, out);
}

// Whether `target` is `menu` or lies anywhere below it.
bool Contains(HMENU menu, HMENU target, int depth)
{
    if (menu == target)
        return true;
    const Menu* m = FindMenu(menu);
    if (!m || depth > kMaxDepth)
        return false;
    for (const MenuItem& item : m->items)
        if (IsPopupItem(item) && Contains(static_cast<HMENU>(item.id), target, depth + 1))
            return true;
    return false;
}

int Depth(HMENU menu, int depth)
{
    const Menu* m = FindMenu(menu);
    if (!m || depth > kMaxDepth)
        return depth;
    int deepest = depth;
    for (const MenuItem& item : m->items)
        if (IsPopupItem(item))
            deepest = std::max(deepest, Depth(static_cast<HMENU>(item.id), depth + 1));
    return deepest;
}

// Whether some pop-up item already opens `sub`.
bool IsAttached(HMENU sub)
{
    bool attached = false;
    Menus().menus.ForEach([&](std::uint32_t, const Menu& menu) {
        for (const MenuItem& item : menu.items)
            attached = attached || (IsPopupItem(item) && item.id == sub);
    });
    return attached;
}

// Builds the item an append, insert or modify asks for into `hMenu`; false for a bad one.
// `replacedSub` is the sub-menu of the item a modify replaces (0 otherwise).
bool MakeItem(HMENU hMenu, UINT flags, UINT_PTR id, const char* newItem, HMENU replacedSub,
              MenuItem* out)
{
    MenuItem item;
    item.flags = flags & kKeptBits;
    if (flags & MF_POPUP) {
        const HMENU sub = static_cast<HMENU>(id);
        if (id > 0xFFFFFFFFu || !FindMenu(sub))
            return false;
        // A menu inside itself would make every walk endless, and one opened from two items
        // would be destroyed twice and make walks grow with every sharing level: each sub-menu
        // hangs under one item.
        if (Contains(sub, hMenu, 0) || Depth(sub, 1) > kMaxDepth)
            return false;
        if (sub != replacedSub && IsAttached(sub))
            return false;
        item.flags &= ~(MF_SEPARATOR | MF_BITMAP);
    }
    item.id = id;
    if (flags & MF_SEPARATOR) {
        item.flags &= ~(MF_POPUP | MF_BITMAP | MF_OWNERDRAW);
        item.id = 0;
    } else if (flags & (MF_BITMAP | MF_OWNERDRAW)) {
        item.data = reinterpret_cast<UINT_PTR>(newItem);
    } else if (newItem) {
        item.text = newItem;
    }
    *out = std::move(item);
    return true;
}

void DestroyTree(HMENU menu, int depth)
{
    std::unique_ptr<Menu> m = Menus().menus.Take(menu);
    if (!m)
        return;
    for (auto it = Menus().bars.begin(); it != Menus().bars.end();) {
        if (it->second != menu) {
            ++it;
            continue;
        }
        const HWND window = it->first;
        it = Menus().bars.erase(it);
        lc::win::SetMenuBarBand(window, false);
    }
    if (m->systemOf)
        Menus().systemMenus.erase(m->systemOf);
    if (depth > kMaxDepth)
        return;
    for (const MenuItem& item : m->items)
        if (IsPopupItem(item))
            DestroyTree(static_cast<HMENU>(item.id), depth + 1);
}

HMENU NewMenu(bool popup)
{
    auto menu = std::make_unique<Menu>();
    menu->popup = popup;
    const HMENU id = Menus().menus.Add(std::move(menu));
    if (id == 0)
        lc::IgnoreCode(lc::Fail(lc::kErrNoMemory), "reported to the caller as a null menu");
    return id;
}

BOOL PlaceItem(HMENU hMenu, UINT position, UINT flags, UINT_PTR id, const char* newItem,
               bool append)
{
    Menu* menu = FindMenu(hMenu);
    MenuItem item;
    if (!menu || !MakeItem(hMenu, flags, id, newItem, 0, &item))
        return FALSE;
    if (append) {
        menu->items.push_back(std::move(item));
        return TRUE;
    }
    if (flags & MF_BYPOSITION) {
        const std::size_t at = std::min<std::size_t>(position, menu->items.size());
        menu->items.insert(menu->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
        return TRUE;
    }
    ItemPlace place;
    if (!FindByCommand(menu, position, 0, &place))
        return FALSE;
    place.menu->items.insert(place.menu->items.begin() + static_cast<std::ptrdiff_t>(place.index),
                             std::move(item));
    return TRUE;
}

BOOL TakeItem(HMENU hMenu, UINT position, UINT flags, bool destroySubMenu)
{
    ItemPlace place;
    if (!FindItem(hMenu, position, flags, &place))
        return FALSE;
    const MenuItem item = place.menu->items[place.index];
    place.menu->items.erase(place.menu->items.begin() + static_cast<std::ptrdiff_t>(place.index));
    if (destroySubMenu && IsPopupItem(item))
        DestroyTree(static_cast<HMENU>(item.id), 0);
    return TRUE;
}

bool IsLiveTopLevel(HWND hWnd)
{
    return IsWindow(hWnd) && (GetWindowLongA(hWnd, GWL_STYLE) & static_cast<LONG>(WS_CHILD)) == 0;
}

// Sends WM_INITMENUPOPUP for the menu and then for its sub-menus, depth first, as a user
// opening each of them on the way to a choice would cause.
void InitPopups(HWND owner, HMENU menu, int position, bool system, int depth)
{
    if (!FindMenu(menu) || depth > kMaxDepth || !IsWindow(owner))
        return;
    SendMessageA(owner, WM_INITMENUPOPUP, menu, MAKELPARAM(position, system ? 1 : 0));
    // The owner may have changed the menu: read its items afresh.
    std::vector<HMENU> subs;
    std::vector<int> places;
    if (const Menu* m = FindMenu(menu))
        for (std::size_t i = 0; i < m->items.size(); ++i)
            if (IsPopupItem(m->items[i])) {
                subs.push_back(static_cast<HMENU>(m->items[i].id));
                places.push_back(static_cast<int>(i));
            }
    for (std::size_t i = 0; i < subs.size(); ++i)
        InitPopups(owner, subs[i], places[i], false, depth + 1);
}

// Runs one menu modally for `owner`; the command chosen, or 0. Headless (or with a scripted
// answer queued) the next pop-up-menu responder answers, told of `at`; on a display the menu
// opens at `shownAt` for the user, the first item highlighted when `keyboard`.
UINT RunMenu(HMENU hMenu, HWND owner, UINT flags, POINT at, int position, const char* what,
             POINT shownAt, bool keyboard)
{
    const std::string name = what;
    if (!FindMenu(hMenu)) {
        AppendModalLog(name + ": refused, stale menu; answered 0");
        return 0;
    }
    if (!IsWindow(owner)) {
        AppendModalLog(name + ": refused, stale owner window; answered 0");
        return 0;
    }
    const bool system = FindMenu(hMenu)->systemOf != 0;
    const bool shown = lc::win::IsPresenting() &&
                       lc::win::PendingModalResponders(lc::win::ModalKind::PopupMenu) == 0;
    LRESULT answer = 0;
    if (shown) {
        // Each sub-menu hears WM_INITMENUPOPUP when the user opens it.
        if ((flags & TPM_NONOTIFY) == 0)
            SendMessageA(owner, WM_INITMENUPOPUP, hMenu, MAKELPARAM(position, system ? 1 : 0));
        if (!FindMenu(hMenu) || !IsWindow(owner)) {
            AppendModalLog(name + ": the menu or its owner went away before it opened");
            return 0;
        }
        answer = lc::win::TrackMenuOnDisplay(hMenu, owner, flags, shownAt, keyboard);
        if (answer == 0) {
            AppendModalLog(name + ": dismissed on the display");
            return 0;
        }
    } else {
        if ((flags & TPM_NONOTIFY) == 0)
            InitPopups(owner, hMenu, position, system, 0);
        lc::win::ModalResponder responder;
        if (!lc::win::TakeModalResponder(lc::win::ModalKind::PopupMenu, &responder)) {
            AppendModalLog(name + ": no responder and no display; dismissed, answered 0");
            return 0;
        }
        answer = responder(lc::win::ModalCall{lc::win::ModalKind::PopupMenu, owner, nullptr,
                                              nullptr, flags, hMenu, at});
        if (answer == 0) {
            AppendModalLog(name + ": dismissed by the responder");
            return 0;
        }
    }
    ItemPlace place;
    if (answer < 0 || answer > 0xFFFF || !FindItem(hMenu, static_cast<UINT>(answer), 0, &place)) {
        AppendModalLog(name + ": the responder chose " + std::to_string(answer) +
                       ", not a command of the menu; dismissed");
        return 0;
    }
    if (place.menu->items[place.index].flags & (MF_GRAYED | MF_DISABLED)) {
        AppendModalLog(name + ": the responder chose " + std::to_string(answer) +
                       ", which is disabled; dismissed");
        return 0;
    }
    AppendModalLog(name + ": chose " + std::to_string(answer));
    return static_cast<UINT>(answer);
}

}  // namespace

HMENU CreateMenu()
{
    return NewMenu(false);
}

HMENU CreatePopupMenu()
{
    return NewMenu(true);
}

BOOL DestroyMenu(HMENU hMenu)
{
    if (!FindMenu(hMenu))
        return FALSE;
    DestroyTree(hMenu, 0);
    return TRUE;
}

BOOL AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, const char* lpNewItem)
{
    return PlaceItem(hMenu, 0, uFlags, uIDNewItem, lpNewItem, true);
}

BOOL InsertMenuA(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem,
                 const char* lpNewItem)
{
    return PlaceItem(hMenu, uPosition, uFlags, uIDNewItem, lpNewItem, false);
}

BOOL ModifyMenuA(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem,
                 const char* lpNewItem)
{
    ItemPlace place;
    MenuItem item;
    if (!FindItem(hMnu, uPosition, uFlags, &place))
        return FALSE;
    const MenuItem& current = place.menu->items[place.index];
    const HMENU currentSub = IsPopupItem(current) ? static_cast<HMENU>(current.id) : 0;
    if (!MakeItem(hMnu, uFlags, uIDNewItem, lpNewItem, currentSub, &item))
        return FALSE;
    // MakeItem may not move the items: place is still good.
    MenuItem& old = place.menu->items[place.index];
    const bool dropSub = IsPopupItem(old) && !(IsPopupItem(item) && item.id == old.id);
    const HMENU oldSub = static_cast<HMENU>(old.id);
    old = std::move(item);
    if (dropSub)
        DestroyTree(oldSub, 0);
    return TRUE;
}

BOOL RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags)
{
    return TakeItem(hMenu, uPosition, uFlags, false);
}

BOOL DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags)
{
    return TakeItem(hMenu, uPosition, uFlags, true);
}

UINT EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable)
{
    ItemPlace place;
    if (!FindItem(hMenu, uIDEnableItem, uEnable, &place))
        return kNoMenuItem;
    UINT& flags = place.menu->items[place.index].flags;
    const UINT previous = flags & (MF_GRAYED | MF_DISABLED);
    flags = (flags & ~(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
    return previous;
}

DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck)
{
    ItemPlace place;
    if (!FindItem(hMenu, uIDCheckItem, uCheck, &place))
        return kNoMenuItem;
    UINT& flags = place.menu->items[place.index].flags;
    const UINT previous = flags & MF_CHECKED;
    flags = (flags & ~MF_CHECKED) | (uCheck & MF_CHECKED);
    return previous;
}

UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags)
{
    ItemPlace place;
    if (!FindItem(hMenu, uId, uFlags, &place))
        return kNoMenuItem;
    const MenuItem& item = place.menu->items[place.index];
    if (IsPopupItem(item)) {
        const Menu* sub = FindMenu(static_cast<HMENU>(item.id));
        const UINT count = sub ? static_cast<UINT>(std::min<std::size_t>(sub->items.size(), 0xFF))
                               : 0;
        return (count << 8) | (item.flags & 0xFF);
    }
    return item.flags;
}

int GetMenuStringA(HMENU hMenu, UINT uIDItem, char* lpString, int cchMax, UINT flags)
{
    ItemPlace place;
    if (!FindItem(hMenu, uIDItem, flags, &place))
        return 0;
    const MenuItem& item = place.menu->items[place.index];
    if (item.flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW))
        return 0;
    if (!lpString)
        return static_cast<int>(item.text.size());
    if (cchMax <= 0)
        return 0;
    const std::size_t n = std::min(item.text.size(), static_cast<std::size_t>(cchMax - 1));
    std::memcpy(lpString, item.text.data(), n);
    lpString[n] = '\0';
    return static_cast<int>(n);
}

int GetMenuItemCount(HMENU hMenu)
{
    const Menu* menu = FindMenu(hMenu);
    return menu ? static_cast<int>(menu->items.size()) : -1;
}

UINT GetMenuItemID(HMENU hMenu, int nPos)
{
    const Menu* menu = FindMenu(hMenu);
    if (!menu || nPos < 0 || static_cast<std::size_t>(nPos) >= menu->items.size())
        return kNoMenuItem;
    const MenuItem& item = menu->items[static_cast<std::size_t>(nPos)];
    return IsPopupItem(item) ? kNoMenuItem : static_cast<UINT>(item.id);
}

HMENU GetSubMenu(HMENU hMenu, int nPos)
{
    const Menu* menu = FindMenu(hMenu);
    if (!menu || nPos < 0 || static_cast<std::size_t>(nPos) >= menu->items.size())
        return 0;
    const MenuItem& item = menu->items[static_cast<std::size_t>(nPos)];
    if (!IsPopupItem(item) || !FindMenu(static_cast<HMENU>(item.id)))
        return 0;
    return static_cast<HMENU>(item.id);
}

BOOL SetMenu(HWND hWnd, HMENU hMenu)
{
    if (!IsLiveTopLevel(hWnd) || (hMenu != 0 && !FindMenu(hMenu)))
        return FALSE;
    if (hMenu == 0)
        Menus().bars.erase(hWnd);
    else
        Menus().bars[hWnd] = hMenu;
    lc::win::SetMenuBarBand(hWnd, hMenu != 0);
    return TRUE;
}

HMENU GetMenu(HWND hWnd)
{
    if (!IsLiveTopLevel(hWnd))
        return 0;
    auto it = Menus().bars.find(hWnd);
    return it != Menus().bars.end() && FindMenu(it->second) ? it->second : 0;
}

BOOL DrawMenuBar(HWND hWnd)
{
    if (!IsWindow(hWnd))
        return FALSE;
    // The bar is part of the frame, drawn again before the next paint.
    lc::win::InvalidateFrame(hWnd);
    return TRUE;
}

HMENU GetSystemMenu(HWND hWnd, BOOL bRevert)
{
    if (!IsWindow(hWnd))
        return 0;
    auto it = Menus().systemMenus.find(hWnd);
    const bool have = it != Menus().systemMenus.end() && FindMenu(it->second);
    if (bRevert) {
        if (have)
            DestroyTree(it->second, 0);
        return 0;
    }
    if (have)
        return it->second;
    const HMENU menu = NewMenu(true);
    if (menu == 0)
        return 0;
    struct Standard {
        UINT id;
        const char* text;
    };
    static constexpr Standard kItems[] = {
        {SC_RESTORE, "&Restore"}, {SC_MOVE, "&Move"},         {SC_SIZE, "&Size"},
        {SC_MINIMIZE, "Mi&nimize"}, {SC_MAXIMIZE, "Ma&ximize"}, {0, nullptr},
        {SC_CLOSE, "&Close\tAlt+F4"},
    };
    for (const Standard& item : kItems) {
        if (item.text)
            AppendMenuA(menu, MF_STRING, item.id, item.text);
        else
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    }
    FindMenu(menu)->systemOf = hWnd;
    Menus().systemMenus[hWnd] = menu;
    return menu;
}

BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int /*nReserved*/, HWND hWnd,
                    const RECT* /*prcRect*/)
{
    const UINT command =
        RunMenu(hMenu, hWnd, uFlags, POINT{x, y}, 0, "TrackPopupMenu", POINT{x, y}, false);
    if (command == 0)
        return 0;
    if (uFlags & TPM_RETURNCMD)
        return static_cast<BOOL>(command);
    const Menu* menu = FindMenu(hMenu);
    const UINT message = menu && menu->systemOf ? WM_SYSCOMMAND : WM_COMMAND;
    PostMessageA(hWnd, message, MAKEWPARAM(static_cast<int>(command), 0), 0);
    return TRUE;
}

namespace lc::win {

UINT TrackMenuBar(HWND hWnd, int position, bool keyboard)
{
    const HMENU bar = GetMenu(hWnd);
    if (bar == 0) {
        AppendModalLog("menu bar: refused, the window has no menu bar; answered 0");
        return 0;
    }
    SendMessageA(hWnd, WM_INITMENU, bar, 0);
    const HMENU popup = GetSubMenu(GetMenu(hWnd), position);
    if (popup == 0) {
        AppendModalLog("menu bar: refused, no pop-up at position " + std::to_string(position) +
                       "; answered 0");
        return 0;
    }
    POINT at{0, 0};
    ClientToScreen(hWnd, &at);
    // Shown, the pop-up hangs below its title.
    RECT title{};
    const POINT below = GetMenuItemRect(hWnd, GetMenu(hWnd), static_cast<UINT>(position), &title)
                            ? POINT{title.left, title.bottom}
                            : at;
    const UINT command = RunMenu(popup, hWnd, 0, at, position, "menu bar", below, keyboard);
    if (command != 0)
        PostMessageA(hWnd, WM_COMMAND, MAKEWPARAM(static_cast<int>(command), 0), 0);
    return command;
}

void DestroyWindowMenus(HWND window)
{
    for (auto* menus : {&Menus().bars, &Menus().systemMenus}) {
        auto it = menus->find(window);
        if (it == menus->end())
            continue;
        const HMENU menu = it->second;
        menus->erase(it);
        if (FindMenu(menu))
            lc::IgnoreCode(DestroyMenu(menu) ? lc::kNoErr : lc::kErrRefused,
                           "a menu destroyed elsewhere already is gone");
    }
}

UINT GetBarCommandState(HWND hWnd, UINT id)
{
    return GetMenuState(GetMenu(hWnd), id, MF_BYCOMMAND);
}

void InitBarCommandPopups(HWND hWnd, UINT id)
{
    // The pop-ups from the bar down to the item, each with its position in its parent.
    struct Step {
        HMENU popup;
        int position;
    };
    std::vector<Step> path;
    const std::function<bool(HMENU, int)> walk = [&](HMENU menu, int depth) {
        const Menu* m = FindMenu(menu);
        if (m == nullptr || depth > kMaxDepth)
            return false;
        for (std::size_t i = 0; i < m->items.size(); ++i) {
            const MenuItem& item = m->items[i];
            if (IsPopupItem(item)) {
                path.push_back(Step{static_cast<HMENU>(item.id), static_cast<int>(i)});
                if (walk(static_cast<HMENU>(item.id), depth + 1))
                    return true;
                path.pop_back();
            } else if ((item.flags & MF_SEPARATOR) == 0 && item.id == id) {
                return true;
            }
        }
        return false;
    };
    if (!walk(GetMenu(hWnd), 0))
        return;
    for (const Step& step : path)
        if (FindMenu(step.popup) && IsWindow(hWnd))
            SendMessageA(hWnd, WM_INITMENUPOPUP, step.popup, MAKELPARAM(step.position, 0));
}

}  // namespace lc::win
