// A pop-up menu for lists that may be longer than the screen (font names, style names,
// palette lists). Each menu of it holds at most Limit() items; a full menu gets an overflow
// item at its top (string 10100) that opens the next menu of the chain, which holds the
// items past the limit and may overflow again. Items are addressed by their index over the
// whole chain, so callers see one list.
//
//   LongPopupMenu fonts;
//   for (const std::string& name : names)
//       fonts.InsertItem(name.c_str(), nextId++, kAppendItem);
//   TrackPopupMenu(fonts.Handle(), TPM_RETURNCMD, x, y, 0, owner, nullptr);
//
// The limit is computed once per run, when the first menu is made: (the full-screen client
// height - 4 menu bars) / the height of a menu item in the menu font - 3.
#pragma once

#include "platform/base/PlatformTypes.h"

#include <cstdint>
#include <string>

// The text of the item that opens the rest of a long menu.
inline constexpr std::uint32_t kOverflowItemString = 10100;
// InsertItem's position for "at the end".
inline constexpr int kAppendItem = 0x7FFF;

// One item of the list: its text, command id and state (MF_CHECKED, MF_GRAYED, MF_DISABLED),
// which an item keeps when it moves between the menus of the chain.
struct LongPopupItem {
    std::string text;
    UINT command = 0;
    UINT state = 0;
};

class LongPopupMenu {
public:
    // A new, empty pop-up.
    LongPopupMenu();
    // Takes over `menu`, a pop-up that lives elsewhere (on a menu bar): its items become the
    // first items of the list, and the menu itself is left alive when this object goes.
    explicit LongPopupMenu(HMENU adopted);
    // Destroys the overflow chain, and the pop-up unless it was adopted.
    ~LongPopupMenu();
    LongPopupMenu(const LongPopupMenu&) = delete;
    LongPopupMenu& operator=(const LongPopupMenu&) = delete;

    // False when the pop-up could not be made.
    [[nodiscard]] bool IsValid() const { return m_menu != 0; }
    [[nodiscard]] HMENU Handle() const { return m_menu; }

    // Inserts a text item at chain index `position` (negative: 0; at or past the end, or
    // kAppendItem: appended). False, with the item left out, when a menu call fails.
    bool InsertItem(const char* text, UINT command, int position, UINT state = 0);
    // Removes the item at chain index `position` into *removed (when not null); false for an
    // index past the end. An overflow menu left with one item gives it back to its owner.
    bool RemoveItem(int position, LongPopupItem* removed = nullptr);
    // The item at chain index `index`; false past the end.
    bool ItemAt(int index, LongPopupItem* item) const;
    // Where the item at chain index `index` sits: its menu and position there.
    bool LocateItem(int index, HMENU* menu, int* position) const;
    // Removes every item.
    void Clear();
    // Forgets the menus without touching them, for when they were destroyed elsewhere (the
    // menu bar went); the object is then empty and invalid.
    void Detach();

    // The first menu of the chain.
    [[nodiscard]] LongPopupMenu* Top();
    // Items of this menu alone (not the overflow item), and of the whole chain from here.
    [[nodiscard]] int OwnCount() const { return m_count; }
    [[nodiscard]] int ItemCount() const;
    [[nodiscard]] LongPopupMenu* Overflow() const { return m_overflow; }

    // Items per menu of the run.
    [[nodiscard]] static int Limit();

private:
    LongPopupMenu(LongPopupMenu* owner, bool);
    bool AppendHere(const char* text, UINT command, UINT state);
    bool MakeOverflow(const char* text, UINT command, UINT state);
    // This menu's position of its item `index` (past the overflow item).
    [[nodiscard]] int Place(int index) const { return m_overflow ? index + 1 : index; }
    void FoldOverflow();

    HMENU m_menu = 0;
    int m_count = 0;
    LongPopupMenu* m_overflow = nullptr;
    LongPopupMenu* m_owner = nullptr;
    bool m_adopted = false;
};
