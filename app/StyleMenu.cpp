/*
 * Keeps the items, the command numbers and the check mark of the style menu in step, over a menu
 * that may be split into a chain of pop-ups. The item operations get the LongPopupMenu from
 * Items(), which looks the menu up again when it has changed, and share one state with the menu
 * handle, that wrapper and the checked index. Insertion hands out the next free command wherever
 * the item lands, so commands can differ from positions until RemoveStyleMenuItem renumbers the
 * rest. RebuildStyleMenu clears the menu and then appends name by name.
 */
#include "app/StyleMenu.h"

#include "app/LongPopupMenu.h"
#include "app/MenuDispatch.h"
#include "app/MenuServices.h"

#include "store/PageRecords.h"
#include "store/StyleRecord.h"
#include "store/services/ShellServices.h"
#include "text/StyleCommands.h"

#include "platform/win/Menu.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <memory>

namespace {

constexpr std::uint16_t kFailed = 0xFFFF;
// The groups whose items the style commands take, in turn: the menu's own, then the spare
// groups beside the Type menu's.
constexpr std::array<std::uint16_t, 4> kStyleGroups{28, 29, 25, 26};
// The item number is the low byte of a command and runs from 1 to 255; 0 is left out, as
// StyleIndexOfCommand takes it for no item.
constexpr int kItemsPerGroup = 255;
// Item texts are read back up to this many bytes when renumbering.
constexpr int kStyleTextSize = 64;

// One state for the whole program. The checked value is an index over the whole menu, not a
// command, so insertions and removals have to shift it.
struct StyleMenuState {
    HMENU handle = 0;
    std::unique_ptr<LongPopupMenu> items;
    std::uint16_t checked = kNoStyleChecked;
};

StyleMenuState& State()
{
    static StyleMenuState state;
    return state;
}

// The long pop-up over menu 28, made anew when the menu found is another one.
LongPopupMenu* Items()
{
    StyleMenuState& state = State();
    // GetMenuItemCount answers -1 for a handle that is no longer a menu, so a destroyed menu is
    // noticed here and looked up again.
    if (state.items && state.items->IsValid() && GetMenuItemCount(state.handle) >= 0)
        return state.items.get();
    const HMENU menu = GetMenuHandle(kStyleMenu);
    if (!menu)
        return nullptr;
    if (state.items)
        state.items->Detach();
    state.items = std::make_unique<LongPopupMenu>(menu);
    state.handle = menu;
    // An index into the former menu's items means nothing in the new one.
    state.checked = kNoStyleChecked;
    return state.items->IsValid() ? state.items.get() : nullptr;
}

// Rewrites the item at `index` with the command of its position.
bool Renumber(LongPopupMenu* items, int index)
{
    HMENU menu = 0;
    int position = 0;
    if (!items->LocateItem(index, &menu, &position))
        return false;
    char text[kStyleTextSize] = {};
    GetMenuStringA(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
    // ModifyMenuA replaces the item's flags along with its text and command, so the check mark and
    // the grayed or disabled state are read first and passed back.
    const UINT state = GetMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION);
    const UINT kept = state == kNoMenuItem ? 0 : state & (MF_CHECKED | MF_GRAYED | MF_DISABLED);
    return ModifyMenuA(menu, static_cast<UINT>(position), MF_BYPOSITION | MF_STRING | kept,
                       StyleCommandId(index), text) != FALSE;
}

bool SetCheck(LongPopupMenu* items, int index, bool check)
{
    HMENU menu = 0;
    int position = 0;
    if (!items->LocateItem(index, &menu, &position))
        return false;
    // CheckMenuItem answers the item's earlier state, so kNoMenuItem is the one answer that means
    // failure; an item already in the wanted state counts as done.
    return CheckMenuItem(menu, static_cast<UINT>(position),
                         MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED)) != kNoMenuItem;
}

}  // namespace

std::uint16_t StyleCommandId(int n)
{
    if (n < 0 || n >= kStyleMenuCapacity)
        return 0;
    // Position 3 gives 28 * 256 + 1 + 3 = 7172; position 255 opens the next group with 29 * 256 +
    // 1 = 7425; the last position, 1019, gives 26 * 256 + 255 = 6911.
    const auto group = kStyleGroups[static_cast<std::size_t>(n / kItemsPerGroup)];
    return static_cast<std::uint16_t>(group * 256 + 1 + n % kItemsPerGroup);
}

int StyleIndexOfCommand(std::uint16_t command)
{
    const int item = command & 0xFF;
    if (item == 0)
        return -1;
    // Undoes StyleCommandId: 7425 has the high byte 29, the group at place 1, and item 1, so the
    // position is 255 + 1 - 1 = 255.
    for (std::size_t g = 0; g < kStyleGroups.size(); ++g)
        if ((command >> 8) == kStyleGroups[g])
            return static_cast<int>(g) * kItemsPerGroup + item - 1;
    return -1;
}

std::uint16_t GetStyleMenu(HMENU* menu)
{
    LongPopupMenu* items = Items();
    if (menu)
        *menu = items ? items->Handle() : 0;
    return items ? 0 : kFailed;
}

int StyleMenuItemCount()
{
    LongPopupMenu* items = Items();
    return items ? items->ItemCount() : 0;
}

std::uint16_t StyleMenuCheckIndex()
{
    // Answers the recorded index without looking for the menu, unlike StyleMenuItemCount.
    return State().checked;
}

std::uint16_t InsertStyleMenuItem(int position, const char* name)
{
    LongPopupMenu* items = Items();
    if (!items)
        return kFailed;
    if (position < 0 || position >= kStyleMenuCapacity)
        return 0;
    if (items->ItemCount() >= kStyleMenuCapacity) {
        // The last item goes; the others keep their commands, so the new one takes the
        // command of the count.
        if (RemoveStyleMenuItem(kStyleMenuCapacity - 1) != 0)
            return kFailed;
    }
    // Counted after the removal above. The commands in use are those of 0 to count - 1, in some
    // order, so the command of count is free: with 5 items, an insertion at 2 takes 7174.
    const int count = items->ItemCount();
    const int at = position >= count ? kAppendItem : position;
    if (!items->InsertItem(name ? name : "", StyleCommandId(count), at))
        return kFailed;
    std::uint16_t& checked = State().checked;
    // With item 3 checked, an insertion at 2 or 3 pushes it to 4, while one at 4 leaves the index
    // alone.
    if (checked != kNoStyleChecked && position <= checked) {
        ++checked;
        if (checked >= kStyleMenuCapacity)
            checked = kNoStyleChecked;
    }
    return 0;
}

std::uint16_t RenameStyleMenuItem(int position, const char* name)
{
    LongPopupMenu* items = Items();
    if (!items)
        return kFailed;
    HMENU menu = 0;
    int place = 0;
    if (!items->LocateItem(position, &menu, &place))
        return 0;
    // The command is read from the item, not worked out from the position, since the two differ
    // after an insertion in the middle.
    const UINT command = GetMenuItemID(menu, place);
    const UINT state = GetMenuState(menu, static_cast<UINT>(place), MF_BYPOSITION);
    const UINT kept = state == kNoMenuItem ? 0 : state & (MF_CHECKED | MF_GRAYED | MF_DISABLED);
    return ModifyMenuA(menu, static_cast<UINT>(place), MF_BYPOSITION | MF_STRING | kept, command,
                       name ? name : "")
               ? 0
               : kFailed;
}

std::uint16_t RemoveStyleMenuItem(int position)
{
    LongPopupMenu* items = Items();
    if (!items)
        return kFailed;
    if (position < 0 || position >= items->ItemCount())
        return 0;
    if (!items->RemoveItem(position))
        return kFailed;
    const int count = items->ItemCount();
    // Every item is renumbered, not just those after the gap, because earlier insertions may have
    // left commands out of order before it too.
    for (int i = 0; i < count; ++i)
        if (!Renumber(items, i))
            return kFailed;
    std::uint16_t& checked = State().checked;
    // Removing item 2 turns a check index of 5 into 4; removing the checked item itself leaves
    // none checked.
    if (checked != kNoStyleChecked) {
        if (position == checked)
            checked = kNoStyleChecked;
        else if (position < checked)
            --checked;
    }
    return 0;
}

std::uint16_t ClearStyleMenu()
{
    LongPopupMenu* items = Items();
    if (!items)
        return kFailed;
    items->Clear();
    State().checked = kNoStyleChecked;
    return items->ItemCount() == 0 && GetMenuItemCount(items->Handle()) == 0 ? 0 : kFailed;
}

std::uint16_t CheckStyleMenuItem(int index)
{
    LongPopupMenu* items = Items();
    if (!items)
        return kFailed;
    const int count = items->ItemCount();
    // An index without an item becomes -1 instead of ending the call, so the old mark still comes
    // off.
    if (index < 0 || index >= count)
        index = -1;
    std::uint16_t& checked = State().checked;
    // The old mark goes before the new one is set, and the index is cleared in between, so a
    // failure at the new item leaves none recorded.
    if (checked != kNoStyleChecked && checked < count && !SetCheck(items, checked, false))
        return kFailed;
    checked = kNoStyleChecked;
    if (index >= 0) {
        if (!SetCheck(items, index, true))
            return kFailed;
        checked = static_cast<std::uint16_t>(index);
    }
    return 0;
}

std::uint16_t RebuildStyleMenu(HSTORELIST names)
{
    if (ClearStyleMenu() != 0)
        return kFailed;
    if (!names)
        return 0;
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(names));
    std::uint16_t result = 0;
    // Names past the capacity are left out, and the first failure ends the loop with the items so
    // far in place.
    for (std::int32_t i = 0; i < count && i < kStyleMenuCapacity && result == 0; ++i) {
        const std::uint8_t* entry = FSLockElement(names, i, 0);
        if (!entry) {
            result = kFailed;
            break;
        }
        // The extra byte keeps the text NUL-terminated even when the name fills its whole field.
        char name[kStyleNameSize + 1] = {};
        std::memcpy(name, entry + kNameEntryNameAt, kStyleNameSize);
        result = InsertStyleMenuItem(i, name);
    }
    // Reached after a failed lock or insertion as well, so the list is released on those paths
    // too.
    lc::IgnoreCode(FSReleaseElement(names), "the entries were only read");
    return result;
}

std::uint16_t RebuildStyleMenuOfCurrentPub()
{
    return RebuildStyleMenu(CurrentPub().tempListHandles[kTempStyleNames]);
}

void ForgetStyleMenu()
{
    StyleMenuState& state = State();
    if (state.items)
        state.items->Detach();
    state.items.reset();
    state.handle = 0;
    state.checked = kNoStyleChecked;
}

bool GetStyleMenuItemText(std::uint16_t commandId, char* text, std::size_t size)
{
    if (text == nullptr || size == 0)
        return false;
    text[0] = '\0';
    HMENU menu = 0;
    if (GetStyleMenu(&menu) != 0 || menu == 0)
        return false;
    // GetMenuStringA takes the size as an int, so a larger buffer is counted as INT_MAX.
    const int room = static_cast<int>(std::min<std::size_t>(size, INT_MAX));
    // A search by command also covers the sub-menus, so items further down the chain are found
    // from the top menu. An item with an empty text answers false as well.
    return GetMenuStringA(menu, commandId, text, room, MF_BYCOMMAND) > 0;
}

void InstallStyleMenuEntries(ShellServices& shell)
{
    shell.getMenuItemText = &GetStyleMenuItemText;
    // The style menu shows the rows of the styles palette; a menu call that fails leaves the
    // menu as far as it got, and the next rebinding builds it again.
    shell.insertStyleMenuItem = [](std::int16_t position, const char* text) {
        static_cast<void>(InsertStyleMenuItem(position, text));
    };
    shell.renameStyleMenuItem = [](std::int16_t position, const char* text) {
        static_cast<void>(RenameStyleMenuItem(position, text));
    };
    shell.removeStyleMenuItem = [](std::int16_t position) {
        static_cast<void>(RemoveStyleMenuItem(position));
    };
    shell.clearStyleMenu = [] { static_cast<void>(ClearStyleMenu()); };
    shell.checkStyleMenuItem = [](std::int16_t position) {
        static_cast<void>(CheckStyleMenuItem(position));
    };
    shell.styleMenu = [] { return GetMenuHandle(kStyleMenu); };
}
