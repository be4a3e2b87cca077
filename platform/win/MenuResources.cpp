#include "platform/win/MenuResources.h"

#include "platform/win/Accelerator.h"
#include "platform/win/Menu.h"

#include "platform/base/ErrCode.h"
#include "platform/resources/Templates.h"

#include <vector>

namespace {

// The bytes of resource (type, name), valid while the module lives; false when missing.
bool GetTemplateBytes(HMODULE module, ResName name, WORD type, const void** bytes, DWORD* size)
{
    const HRSRC found = FindResourceA(module, name, type);
    if (found == 0)
        return false;
    const HGLOBAL loaded = LoadResource(module, found);
    *bytes = LockResource(loaded);
    *size = SizeofResource(module, found);
    // The bytes stay with the module: the handle is only the way to them.
    if (loaded != 0)
        FreeResource(loaded);
    return *bytes != nullptr;
}

// Appends `items` to `menu`; false, with what was appended left for the caller to destroy,
// when a menu call fails.
bool AppendItems(HMENU menu, const std::vector<lc::MenuTemplateItem>& items)
{
    for (const lc::MenuTemplateItem& item : items) {
        UINT state = 0;
        if ((item.flags & lc::kMenuItemGrayed) != 0)
            state |= MF_GRAYED;
        if ((item.flags & lc::kMenuItemChecked) != 0)
            state |= MF_CHECKED;
        if ((item.flags & lc::kMenuItemSeparator) != 0) {
            if (!AppendMenuA(menu, MF_SEPARATOR, 0, nullptr))
                return false;
        } else if ((item.flags & lc::kMenuItemPopup) != 0) {
            const HMENU sub = CreatePopupMenu();
            if (sub == 0)
                return false;
            if (!AppendItems(sub, item.children) ||
                !AppendMenuA(menu, MF_POPUP | MF_STRING | state, sub, item.text.c_str())) {
                DestroyMenu(sub);
                return false;
            }
        } else if (!AppendMenuA(menu, MF_STRING | state, item.command, item.text.c_str())) {
            return false;
        }
    }
    return true;
}

}  // namespace

HMENU LoadMenuA(HMODULE module, ResName name)
{
    const void* bytes = nullptr;
    DWORD size = 0;
    if (!GetTemplateBytes(module, name, RT_MENU, &bytes, &size)) {
        lc::IgnoreCode(lc::Fail(lc::kErrRefused), "the menu answers 0");
        return 0;
    }
    lc::MenuTemplate parsed;
    if (const lc::ErrCode err = lc::ParseMenuTemplate(bytes, size, &parsed); err != lc::kNoErr) {
        lc::IgnoreCode(err, "the menu answers 0; the parser recorded why");
        return 0;
    }
    const HMENU bar = CreateMenu();
    if (bar == 0) {
        lc::IgnoreCode(lc::Fail(lc::kErrNoMemory), "the menu answers 0");
        return 0;
    }
    if (!AppendItems(bar, parsed.items)) {
        DestroyMenu(bar);
        lc::IgnoreCode(lc::Fail(lc::kErrNoMemory), "the menu answers 0");
        return 0;
    }
    return bar;
}

HACCEL LoadAcceleratorsA(HMODULE module, ResName name)
{
    const void* bytes = nullptr;
    DWORD size = 0;
    if (!GetTemplateBytes(module, name, RT_ACCELERATOR, &bytes, &size)) {
        lc::IgnoreCode(lc::Fail(lc::kErrRefused), "the table answers 0");
        return 0;
    }
    lc::AcceleratorTemplate parsed;
    if (const lc::ErrCode err = lc::ParseAcceleratorTemplate(bytes, size, &parsed); err != lc::kNoErr) {
        lc::IgnoreCode(err, "the table answers 0; the parser recorded why");
        return 0;
    }
    std::vector<ACCEL> entries;
    entries.reserve(parsed.items.size());
    for (const lc::AcceleratorTemplateItem& item : parsed.items)
        entries.push_back({static_cast<BYTE>(item.flags), item.key, item.command});
    // An empty table is refused by CreateAcceleratorTableA as well.
    return CreateAcceleratorTableA(entries.data(), static_cast<int>(entries.size()));
}
