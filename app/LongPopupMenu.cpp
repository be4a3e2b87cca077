/*
 * Spreads one list over a chain of pop-up menus, each opened by an item at the top of the one
 * before. Every object counts just its own items in m_count, without the overflow item, and
 * Place() turns such an index into a menu position. An index past the own items is passed down the
 * chain with m_count subtracted. Insertion pushes the last item of a full menu into the next one,
 * while removal pulls nothing up until the next menu is down to a single item.
 */
#include "app/LongPopupMenu.h"

#include "foundation/ResourceStrings.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/Menu.h"
#include "platform/win/Window.h"

namespace {

// Below this the chain could not move items on: a menu keeps at least this many.
constexpr int kSmallestLimit = 2;
// Item texts are read back up to this many bytes.
constexpr int kItemTextSize = 256;

// With a client height of 1040, menu bars of 20 and text 16 high, (1040 - 80) / 16 - 3 gives 57
// items. If the font cannot be measured, 16 is used as the height.
int ComputeLimit()
{
    LONG itemHeight = 0;
    if (const HDC dc = GetDC(0)) {
        const HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        TEXTMETRICA metrics{};
        if (GetTextMetricsA(dc, &metrics))
            itemHeight = metrics.tmHeight;
        if (old)
            SelectObject(dc, old);
        ReleaseDC(0, dc);
    }
    if (itemHeight <= 0)
        itemHeight = 16;
    const int usable = GetSystemMetrics(SM_CYFULLSCREEN) - 4 * GetSystemMetrics(SM_CYMENU);
    const int limit = usable / static_cast<int>(itemHeight) - 3;
    return limit < kSmallestLimit ? kSmallestLimit : limit;
}

// Zero means not computed yet; ComputeLimit gives at least kSmallestLimit, so it cannot be
// mistaken for a result.
int& LimitOfRun()
{
    static int limit = 0;
    return limit;
}

LongPopupItem ReadItem(HMENU menu, int position)
{
    LongPopupItem item;
    char text[kItemTextSize] = {};
    GetMenuStringA(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
    item.text = text;
    item.command = GetMenuItemID(menu, position);
    const UINT state = GetMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION);
    // GetMenuState also reports other bits, such as the item's type; only the three an item
    // carries along the chain are kept.
    item.state = state == kNoMenuItem ? 0 : state & (MF_CHECKED | MF_GRAYED | MF_DISABLED);
    return item;
}

}  // namespace

int LongPopupMenu::Limit()
{
    if (LimitOfRun() == 0)
        LimitOfRun() = ComputeLimit();
    return LimitOfRun();
}

LongPopupMenu::LongPopupMenu() : m_menu(CreatePopupMenu())
{
    static_cast<void>(Limit());
}

LongPopupMenu::LongPopupMenu(HMENU adopted) : m_adopted(true)
{
    static_cast<void>(Limit());
    const int count = GetMenuItemCount(adopted);
    // A handle that is no menu gives -1; m_menu then stays 0 and IsValid() reports it.
    if (count < 0)
        return;
    m_menu = adopted;
    m_count = count;
}

LongPopupMenu::LongPopupMenu(LongPopupMenu* owner, bool) : m_menu(CreatePopupMenu()), m_owner(owner)
{
}

LongPopupMenu::~LongPopupMenu()
{
    if (m_overflow) {
        // RemoveMenu takes the item out but leaves its pop-up alive for the overflow's own
        // destructor. DestroyMenu below also destroys attached pop-ups, so an attached overflow
        // would be destroyed twice, and an adopted menu would keep an item for a dead pop-up.
        RemoveMenu(m_menu, 0, MF_BYPOSITION);
        delete m_overflow;
        m_overflow = nullptr;
    }
    if (m_menu && !m_adopted)
        DestroyMenu(m_menu);
}

LongPopupMenu* LongPopupMenu::Top()
{
    LongPopupMenu* menu = this;
    while (menu->m_owner)
        menu = menu->m_owner;
    return menu;
}

int LongPopupMenu::ItemCount() const
{
    int count = 0;
    for (const LongPopupMenu* menu = this; menu; menu = menu->m_overflow)
        count += menu->m_count;
    return count;
}

bool LongPopupMenu::AppendHere(const char* text, UINT command, UINT state)
{
    if (!InsertMenuA(m_menu, static_cast<UINT>(-1), MF_BYPOSITION | MF_STRING | state, command,
                     text))
        return false;
    ++m_count;
    return true;
}

// Fills the new menu completely before hooking it in, and deletes the original of the moved item
// last, so an early failure leaves this menu as it was. With a limit of 57, the 58th item leaves
// 56 here under the overflow item and puts 2 in the next menu.
bool LongPopupMenu::MakeOverflow(const char* text, UINT command, UINT state)
{
    auto* next = new LongPopupMenu(this, true);
    if (!next->IsValid() || m_count == 0) {
        delete next;
        return false;
    }
    const int lastPlace = Place(m_count - 1);
    const LongPopupItem last = ReadItem(m_menu, lastPlace);
    if (!next->AppendHere(last.text.c_str(), last.command, last.state) ||
        !next->AppendHere(text, command, state)) {
        delete next;
        return false;
    }
    char title[64] = {};
    lc::GetResString(0, kOverflowItemString, title, sizeof title);
    if (!InsertMenuA(m_menu, 0, MF_BYPOSITION | MF_POPUP | MF_STRING, next->m_menu, title)) {
        delete next;
        return false;
    }
    m_overflow = next;
    // The last item is one place further down now.
    DeleteMenu(m_menu, static_cast<UINT>(lastPlace + 1), MF_BYPOSITION);
    --m_count;
    return true;
}

bool LongPopupMenu::InsertItem(const char* text, UINT command, int position, UINT state)
{
    state &= MF_CHECKED | MF_GRAYED | MF_DISABLED;
    if (!m_menu)
        return false;
    const int limit = Limit();
    if (position < 0)
        position = 0;
    if (position >= m_count) {
        // Once there is an overflow, the end of the list lies there, even if removals have left
        // room in this menu. kAppendItem is passed on unreduced so that it keeps its meaning.
        if (m_overflow)
            return m_overflow->InsertItem(
                text, command, position == kAppendItem ? kAppendItem : position - m_count, state);
        if (m_count >= limit)
            return MakeOverflow(text, command, state);
        return AppendHere(text, command, state);
    }
    if (!InsertMenuA(m_menu, static_cast<UINT>(Place(position)),
                     MF_BYPOSITION | MF_STRING | state, command, text))
        return false;
    ++m_count;
    // The overflow item takes one of the places, so with it a menu holds at most limit - 1 items
    // of its own. The moved item goes to index 0 of the next menu, which keeps the list's order.
    if (m_overflow && m_count >= limit) {
        // The last item moves on to the top of the overflow.
        const int lastPlace = Place(m_count - 1);
        const LongPopupItem last = ReadItem(m_menu, lastPlace);
        if (!m_overflow->InsertItem(last.text.c_str(), last.command, 0, last.state))
            return false;
        DeleteMenu(m_menu, static_cast<UINT>(lastPlace), MF_BYPOSITION);
        --m_count;
    } else if (!m_overflow && m_count > limit) {
        // The surplus item is taken out first because MakeOverflow moves the then last item
        // itself: of 58 items with a limit of 57, numbers 57 and 58 end up in the new menu, in
        // that order.
        const int lastPlace = Place(m_count - 1);
        const LongPopupItem last = ReadItem(m_menu, lastPlace);
        DeleteMenu(m_menu, static_cast<UINT>(lastPlace), MF_BYPOSITION);
        --m_count;
        if (!MakeOverflow(last.text.c_str(), last.command, last.state)) {
            AppendHere(last.text.c_str(), last.command, last.state);
            return false;
        }
    }
    return true;
}

// Expects an overflow with exactly one item and no further overflow, so that item sits at position
// 0. It must be read before the delete destroys its menu.
void LongPopupMenu::FoldOverflow()
{
    LongPopupMenu* overflow = m_overflow;
    const LongPopupItem item = ReadItem(overflow->m_menu, 0);
    RemoveMenu(m_menu, 0, MF_BYPOSITION);
    m_overflow = nullptr;
    delete overflow;
    AppendHere(item.text.c_str(), item.command, item.state);
}

bool LongPopupMenu::RemoveItem(int position, LongPopupItem* removed)
{
    if (!m_menu || position < 0)
        return false;
    if (position >= m_count) {
        if (!m_overflow || !m_overflow->RemoveItem(position - m_count, removed))
            return false;
        if (m_overflow->m_count == 1 && !m_overflow->m_overflow)
            FoldOverflow();
        return true;
    }
    const int place = Place(position);
    if (removed)
        *removed = ReadItem(m_menu, place);
    if (!DeleteMenu(m_menu, static_cast<UINT>(place), MF_BYPOSITION))
        return false;
    --m_count;
    return true;
}

// With 56 items here, chain index 58 becomes index 2 of the next menu. The position handed out
// includes the shift by an overflow item, so it can go straight to the menu calls.
bool LongPopupMenu::LocateItem(int index, HMENU* menu, int* position) const
{
    if (index < 0)
        return false;
    for (const LongPopupMenu* m = this; m; m = m->m_overflow) {
        if (index < m->m_count) {
            if (menu)
                *menu = m->m_menu;
            if (position)
                *position = m->Place(index);
            return true;
        }
        index -= m->m_count;
    }
    return false;
}

bool LongPopupMenu::ItemAt(int index, LongPopupItem* item) const
{
    HMENU menu = 0;
    int position = 0;
    if (!LocateItem(index, &menu, &position))
        return false;
    if (item)
        *item = ReadItem(menu, position);
    return true;
}

void LongPopupMenu::Clear()
{
    if (m_overflow) {
        RemoveMenu(m_menu, 0, MF_BYPOSITION);
        delete m_overflow;
        m_overflow = nullptr;
    }
    // With the overflow item gone, positions equal indexes again, and deleting from the end shifts
    // none of those left.
    for (; m_count > 0; --m_count)
        DeleteMenu(m_menu, static_cast<UINT>(m_count - 1), MF_BYPOSITION);
}

void LongPopupMenu::Detach()
{
    if (m_overflow) {
        // Zeroes the handles down the chain first, so the deletes that follow free the objects
        // without a call on menus that no longer exist.
        m_overflow->Detach();
        delete m_overflow;
        m_overflow = nullptr;
    }
    m_menu = 0;
    m_count = 0;
}
