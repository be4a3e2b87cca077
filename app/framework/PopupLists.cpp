#include "app/framework/PopupLists.h"

#include "platform/win/Dialog.h"
#include "platform/win/ListControls.h"
#include "platform/win/Window.h"

#include <cctype>
#include <cstring>

namespace {

constexpr const char kPopupClass[] = "COMBOBOX";

// The item's control when it is a list control of the pop-up kind, else 0. A missing item or
// one of another class answers list messages with 0, which would read as the first entry.
HWND PopupControl(std::uint32_t dialog, std::int16_t item)
{
    const HWND control = GetDlgItem(static_cast<HWND>(dialog), item);
    if (control == 0)
        return 0;
    char name[sizeof kPopupClass + 1] = {};
    const int length = GetClassNameA(control, name, sizeof name);
    if (length != static_cast<int>(sizeof kPopupClass - 1))
        return 0;
    for (int i = 0; i < length; ++i) {
        if (std::toupper(static_cast<unsigned char>(name[i])) != kPopupClass[i])
            return 0;
    }
    return control;
}

}  // namespace

void InsertPopupItem(std::uint32_t dialog, std::int16_t item, std::int16_t position,
                     const char* text)
{
    // The control takes index -1 as "at the end"; position 0 must not become that.
    if (!text || position < 1)
        return;
    if (const HWND popup = PopupControl(dialog, item))
        SendMessageA(popup, CB_INSERTSTRING, static_cast<WPARAM>(position - 1),
                     reinterpret_cast<LPARAM>(text));
}

void SetPopupSel(std::uint32_t dialog, std::int16_t item, std::int16_t index,
                 std::int16_t force)
{
    const HWND popup = PopupControl(dialog, item);
    if (popup == 0 || index < 0 || index > SendMessageA(popup, CB_GETCOUNT, 0, 0))
        return;
    if (!force && GetPopupSel(dialog, item) == index)
        return;
    // Index 0 becomes -1, which clears the selection.
    SendMessageA(popup, CB_SETCURSEL, static_cast<WPARAM>(static_cast<LRESULT>(index) - 1), 0);
}

std::int16_t GetPopupSel(std::uint32_t dialog, std::int16_t item)
{
    const HWND popup = PopupControl(dialog, item);
    if (popup == 0)
        return 0;
    const LRESULT selected = SendMessageA(popup, CB_GETCURSEL, 0, 0);
    if (selected < 0 || selected >= 0x7FFF)
        return 0;
    return static_cast<std::int16_t>(selected + 1);
}
