/*
 * Keeps accelerator tables behind handles and turns a matching key message into a WM_COMMAND for a
 * window. Creating a table copies the caller's entries, and translating looks for the first entry
 * that fits the message and the modifier keys held. If the command is also in the window's menu
 * bar, the window may update its menu first, and a disabled item then uses up the key without a
 * command. The tables are part of the window system's shared state and go when that is reset.
 */
#include "platform/win/Accelerator.h"

#include "platform/win/Input.h"
#include "platform/win/Menu.h"
#include "platform/win/ProcessStateInternal.h"
#include "platform/win/Window.h"

#include "platform/base/ErrCode.h"
#include "platform/base/HandleSeeds.h"
#include "platform/base/HandleTable.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kMaxEntries = 32767;
constexpr BYTE kKnownBits = FVIRTKEY | FNOINVERT | FSHIFT | FCONTROL | FALT;
// FNOINVERT is kept in the stored entry but has no part in matching.
constexpr BYTE kModifierBits = FSHIFT | FCONTROL | FALT;

struct AcceleratorTable {
    std::vector<ACCEL> entries;
};

// Every accelerator table; the reset destroys them.
struct Accelerators : lc::win::StatePart {
    static constexpr lc::win::PartId kPart = lc::win::PartId::Accelerators;
    lc::HandleTable<AcceleratorTable> tables{lc::kAcceleratorSeed};
    void Reset() override { tables.RemoveAll(); }
};

lc::HandleTable<AcceleratorTable>& Tables()
{
    return lc::win::State().Part<Accelerators>().tables;
}

// The high bit of GetKeyState says that the key is down; the low bit is the toggle state and must
// not count.
bool IsDown(int virtualKey)
{
    return (GetKeyState(virtualKey) & 0x8000) != 0;
}

bool Matches(const ACCEL& entry, const MSG& msg)
{
    if (entry.fVirt & FVIRTKEY) {
        if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)
            return false;
        if (msg.wParam != entry.key)
            return false;
        BYTE held = 0;
        if (IsDown(VK_SHIFT))
            held |= FSHIFT;
        if (IsDown(VK_CONTROL))
            held |= FCONTROL;
        // Not the message kind: F10 alone comes as WM_SYSKEYDOWN too.
        if (IsDown(VK_MENU))
            held |= FALT;
        // The modifiers must be equal, not just included: with Ctrl and Shift held the value is
        // 0x0C, which does not fit an entry for Ctrl alone, 0x08.
        return held == (entry.fVirt & kModifierBits);
    }
    // For a character entry FALT picks the message kind. Its Shift and Ctrl bits are not looked
    // at.
    const bool alt = (entry.fVirt & FALT) != 0;
    if (msg.message != (alt ? WM_SYSCHAR : WM_CHAR))
        return false;
    return msg.wParam == entry.key;
}

}  // namespace

HACCEL CreateAcceleratorTableA(const ACCEL* paccel, int cAccel)
{
    if (!paccel || cAccel < 1 || cAccel > kMaxEntries)
        return 0;
    auto table = std::make_unique<AcceleratorTable>();
    table->entries.assign(paccel, paccel + cAccel);
    for (ACCEL& entry : table->entries)
        entry.fVirt &= kKnownBits;
    const HACCEL id = Tables().Add(std::move(table));
    if (id == 0)
        lc::IgnoreCode(lc::Fail(lc::kErrNoMemory), "reported to the caller as a null table");
    return id;
}

BOOL DestroyAcceleratorTable(HACCEL hAccel)
{
    return Tables().Remove(hAccel) == lc::kNoErr ? TRUE : FALSE;
}

int CopyAcceleratorTableA(HACCEL hAccelSrc, ACCEL* lpAccelDst, int cAccelEntries)
{
    const AcceleratorTable* table = Tables().Lookup(hAccelSrc);
    if (!table)
        return 0;
    const int size = static_cast<int>(table->entries.size());
    // A null array asks for the size, whatever count is passed.
    if (!lpAccelDst)
        return size;
    // A negative count becomes 0 and copies nothing.
    const int n = std::clamp(cAccelEntries, 0, size);
    std::copy_n(table->entries.begin(), n, lpAccelDst);
    return n;
}

int TranslateAcceleratorA(HWND hWnd, HACCEL hAccTable, const MSG* lpMsg)
{
    const AcceleratorTable* table = Tables().Lookup(hAccTable);
    if (!table || !lpMsg || !IsWindow(hWnd))
        return FALSE;
    const auto it = std::find_if(table->entries.begin(), table->entries.end(),
                                 [&](const ACCEL& entry) { return Matches(entry, *lpMsg); });
    if (it == table->entries.end())
        return FALSE;
    // Copied out now, because the messages sent below run the window's own code, which could
    // destroy the table and leave the iterator dangling.
    const WORD command = it->cmd;
    // The owner brings its menu up to date before the command is judged by it.
    if (lc::win::GetBarCommandState(hWnd, command) != kNoMenuItem) {
        SendMessageA(hWnd, WM_INITMENU, GetMenu(hWnd), 0);
        lc::win::InitBarCommandPopups(hWnd, command);
        // Read again, because the handlers just called may have enabled, grayed or removed the
        // item. A removed item no longer blocks the command.
        const UINT state = lc::win::GetBarCommandState(hWnd, command);
        if (state != kNoMenuItem && (state & (MF_GRAYED | MF_DISABLED)))
            return TRUE;
    }
    // The menu messages may have destroyed the window. The key still counts as used, so the answer
    // stays TRUE.
    if (IsWindow(hWnd))
        SendMessageA(hWnd, WM_COMMAND, MAKEWPARAM(command, 1), 0);
    return TRUE;
}
