#include "app/framework/PopupLists.h"

#include "foundation/DoubleByte.h"
#include "foundation/ResourceStrings.h"
#include "platform/base/ByteOrder.h"
#include "platform/win/Dialog.h"
#include "platform/win/ListControls.h"
#include "platform/win/Menu.h"
#include "platform/win/MenuResources.h"
#include "platform/win/Window.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char kPopupClass[] = "COMBOBOX";
// Menu item texts are read into this much room.
constexpr int kMenuTextSize = 100;

constexpr WORD kBindingProps[] = {kPopupPropValue,   kPopupPropTyped,      kPopupPropCount,
                                  kPopupPropMenu,    kPopupPropSamples,    kPopupPropSampleKind,
                                  kPopupPropDropCountdown, kPopupPropPending};

// The item's control when it is a list control of the pop-up kind, else 0. A missing item or
// one of another class answers list messages with 0, which would read as the first entry.
HWND PopupControl(HWND dialog, int item)
{
    const HWND control = dialog != 0 ? GetDlgItem(dialog, item) : 0;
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

HWND PopupOf(const DialogContext* context, int item)
{
    return context != nullptr ? PopupControl(context->window, item) : 0;
}

void SetProp(HWND popup, WORD atom, std::uint32_t value)
{
    SetPropA(popup, MAKEINTATOM(atom), static_cast<HANDLE>(value));
}

std::uint32_t Prop(HWND popup, WORD atom)
{
    return static_cast<std::uint32_t>(GetPropA(popup, MAKEINTATOM(atom)));
}

int EntryCount(HWND popup)
{
    const LRESULT count = SendMessageA(popup, CB_GETCOUNT, 0, 0);
    return count > 0 ? static_cast<int>(count) : 0;
}

// The selected entry counted from 1; 0 when none.
int SelectedEntry(HWND popup)
{
    const LRESULT selected = SendMessageA(popup, CB_GETCURSEL, 0, 0);
    if (selected < 0 || selected >= 0x7FFF)
        return 0;
    return static_cast<int>(selected + 1);
}

// Entry `index` (0: none) selected; the value property follows what the control selected.
void SelectEntry(HWND popup, int index)
{
    // Index 0 becomes -1, which clears the selection.
    SendMessageA(popup, CB_SETCURSEL, static_cast<WPARAM>(static_cast<LRESULT>(index) - 1), 0);
    SetProp(popup, kPopupPropValue, static_cast<std::uint32_t>(SelectedEntry(popup)));
}

// kPopupLastItem named as the entry it stands for.
int ResolveIndex(HWND popup, int index)
{
    return index == kPopupLastItem ? EntryCount(popup) : index;
}

std::uint16_t InsertEntry(HWND popup, int position, const char* text)
{
    // The control takes index -1 as "at the end"; position 0 must not become that.
    if (popup == 0 || text == nullptr || position < 1)
        return kPopupFailed;
    const WPARAM at = position == kPopupLastItem ? static_cast<WPARAM>(-1)
                                                 : static_cast<WPARAM>(position - 1);
    const LRESULT r = SendMessageA(popup, CB_INSERTSTRING, at, reinterpret_cast<LPARAM>(text));
    return r == CB_ERR || r == CB_ERRSPACE ? kPopupFailed : kPopupOk;
}

// The whole text of entry `index` (0-based); false for a bad index.
bool EntryText(HWND popup, LRESULT index, std::string* out)
{
    const LRESULT length = SendMessageA(popup, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0)
        return false;
    // The control copies the whole text: read it into room of its own size.
    std::vector<char> whole(static_cast<std::size_t>(length) + 1, '\0');
    if (SendMessageA(popup, CB_GETLBTEXT, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(whole.data())) < 0)
        return false;
    out->assign(whole.data(), static_cast<std::size_t>(length));
    return true;
}

std::uint32_t SampleKindOf(std::uint16_t menu)
{
    switch (menu) {
    case 7000: return kPopupSampleShades;
    case 7600: return kPopupSampleLineStyles;
    case 79: return kPopupSampleColours;
    default: return kPopupSampleLines;
    }
}

}  // namespace

std::uint16_t LoadPopupInfo(DialogContext* context, int item, const char* name)
{
    const HWND popup = PopupOf(context, item);
    if (popup == 0 || name == nullptr)
        return kPopupFailed;
    // The records are named in capitals; the dialogs pass the names in lower case.
    std::string upper(name);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (lc::GetNamedResDataSize(kPopupInfoResType, upper.c_str()) < kPopupInfoSize)
        return kPopupFailed;
    std::uint32_t resource = 0;
    const void* data = nullptr;
    if (lc::LoadNamedResData(kPopupInfoResType, upper.c_str(), &resource, &data) != lc::kNoErr)
        return kPopupFailed;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const std::uint16_t initial = lc::LoadLE16(bytes);
    const std::uint16_t menuId = lc::LoadLE16(bytes + 2);
    const std::uint16_t count = lc::LoadLE16(bytes + 4);
    const std::uint32_t flags = lc::LoadLE32(bytes + 6);
    lc::IgnoreCode(lc::FreeResData(resource), "always succeeds");

    SetProp(popup, kPopupPropValue, initial);
    SetProp(popup, kPopupPropTyped, (flags & kPopupFlagTyped) != 0 ? 1 : 0);
    SetProp(popup, kPopupPropCount, count);
    const HMENU menu = LoadMenuA(lc::GetResourceLibrary(), menuId);
    if (menu == 0)
        return kPopupFailed;
    // A pop-up bound again lets its earlier menu go.
    if (const HMENU previous = Prop(popup, kPopupPropMenu); previous != 0)
        DestroyMenu(previous);
    const bool samples = (flags & kPopupFlagSamples) != 0;
    SetProp(popup, kPopupPropMenu, menu);
    SetProp(popup, kPopupPropSamples, samples ? 1 : 0);
    SetProp(popup, kPopupPropDropCountdown, 0);
    SetProp(popup, kPopupPropPending, 0);
    if (samples)
        SetProp(popup, kPopupPropSampleKind, SampleKindOf(menuId));
    const int items = GetMenuItemCount(menu);
    for (int position = 0; position < items; ++position) {
        char text[kMenuTextSize] = {};
        GetMenuStringA(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
        SendMessageA(popup, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    return kPopupOk;
}

void FreePopupInfo(DialogContext* context, int item)
{
    const HWND popup = PopupOf(context, item);
    if (popup == 0)
        return;
    if (const HMENU menu = Prop(popup, kPopupPropMenu); menu != 0)
        DestroyMenu(menu);
    for (const WORD atom : kBindingProps)
        RemovePropA(popup, MAKEINTATOM(atom));
}

std::uint16_t InsertPopupItem(DialogContext* context, int item, int position, const char* text)
{
    return InsertEntry(PopupOf(context, item), position, text);
}

std::uint16_t DeletePopupItem(DialogContext* context, int item, int index)
{
    const HWND popup = PopupOf(context, item);
    if (popup == 0)
        return kPopupFailed;
    const int entry = ResolveIndex(popup, index);
    if (entry < 1)
        return kPopupFailed;
    const LRESULT r = SendMessageA(popup, CB_DELETESTRING, static_cast<WPARAM>(entry - 1), 0);
    return r == CB_ERR ? kPopupFailed : kPopupOk;
}

std::uint16_t ClearPopupItems(DialogContext* context, int item)
{
    const HWND popup = PopupOf(context, item);
    if (popup == 0)
        return kPopupFailed;
    SendMessageA(popup, CB_RESETCONTENT, 0, 0);
    return kPopupOk;
}

std::uint16_t SetPopupSel(DialogContext* context, int item, int index, int force)
{
    const HWND popup = PopupOf(context, item);
    if (popup == 0)
        return kPopupFailed;
    const int entry = ResolveIndex(popup, index);
    if (force != 0) {
        if (entry >= 0 && entry <= EntryCount(popup))
            SelectEntry(popup, entry);
    } else if (entry > 0 && SelectedEntry(popup) == entry) {
        SelectEntry(popup, 0);
    }
    return kPopupOk;
}

std::uint16_t ClearPopupSel(DialogContext* context, int item)
{
    const HWND popup = PopupOf(context, item);
    if (popup == 0)
        return kPopupFailed;
    SelectEntry(popup, 0);
    return kPopupOk;
}

int GetPopupText(DialogContext* context, int item, char* buffer, int size)
{
    const HWND popup = PopupOf(context, item);
    if (popup == 0 || buffer == nullptr || size <= 0)
        return 0;
    const int selected = SelectedEntry(popup);
    std::string text;
    if (selected == 0 || !EntryText(popup, selected - 1, &text))
        return 0;
    auto length = static_cast<std::int32_t>(text.size());
    if (length > size - 1)
        length = lc::CharStartAt(lc::GetCurCodePage(), text.data(), length, size - 1);
    std::memcpy(buffer, text.data(), static_cast<std::size_t>(length));
    buffer[length] = '\0';
    return length;
}

int GetPopupSel(DialogContext* context, int item)
{
    const HWND popup = PopupOf(context, item);
    return popup != 0 ? SelectedEntry(popup) : 0;
}

int FindPopupItem(DialogContext* context, int item, const char* text)
{
    const HWND popup = PopupOf(context, item);
    if (popup == 0 || text == nullptr)
        return 0;
    const int count = EntryCount(popup);
    std::string entry;
    for (int i = 0; i < count; ++i) {
        if (EntryText(popup, i, &entry) && entry == text)
            return i + 1;
    }
    return 0;
}

// ---- by the dialog's window ----------------------------------------------------------------

void InsertPopupItem(std::uint32_t dialog, std::int16_t item, std::int16_t position,
                     const char* text)
{
    const HWND popup = PopupControl(static_cast<HWND>(dialog), item);
    if (popup == 0 || position > EntryCount(popup) + 1)
        return;
    lc::IgnoreCode(static_cast<lc::ErrCode>(InsertEntry(popup, position, text)),
                   "these callers fill lists they made; a refused entry is just missing");
}

void SetPopupSel(std::uint32_t dialog, std::int16_t item, std::int16_t index,
                 std::int16_t force)
{
    const HWND popup = PopupControl(static_cast<HWND>(dialog), item);
    if (popup == 0 || index < 0 || index > EntryCount(popup))
        return;
    if (!force && SelectedEntry(popup) == index)
        return;
    SelectEntry(popup, index);
}

std::int16_t GetPopupSel(std::uint32_t dialog, std::int16_t item)
{
    const HWND popup = PopupControl(static_cast<HWND>(dialog), item);
    return popup != 0 ? static_cast<std::int16_t>(SelectedEntry(popup)) : std::int16_t{0};
}
