// The combo box: a field showing the selected item (an edit, for CBS_DROPDOWN), with a button
// that drops the item list in a popup window below it (above when the screen has no room). The
// items live in that list; the combo box forwards its item calls to it. While dropped, the
// list holds the mouse and the combo box (or its edit) keeps the keyboard, and the selection
// moved in the list is confirmed or undone when the list closes.
#include "platform/win/ListControls.h"

#include "platform/win/Controls.h"
#include "platform/win/Input.h"
#include "platform/win/ListControlsInternal.h"
#include "platform/win/ProcessStateInternal.h"
#include "platform/win/Window.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

using namespace lc::win::listctl;

namespace {

// Runs the COMBOBOX window class from a per-window record that ComboBoxProc looks up for each
// message. Item messages are translated and sent on to the list, while keys, clicks and focus
// changes end in Open, Close or UserSelect, which keep the list's selection, the field and the
// parent's notifications in step. The selection itself is stored only in the list and asked for
// when needed. WM_CREATE must have stored the list's handle before item messages have anywhere to
// go. Sent messages can run the parent's code, which may destroy the combo box, so many steps find
// the record again or test IsWindow before going on.
constexpr int kDefaultItemHeight = 16;
constexpr int kMaxItemHeight = 255;
// The field is the item's height plus its frame and inner margin.
constexpr int kFieldMargin = 6;
// The function key that opens and closes the list.
constexpr WPARAM kKeyF4 = 0x73;

struct Combo {
    HWND list = 0;
    // Set by Open before the list appears and cleared by Close before anything else, so a nested
    // call to either sees the new state and returns.
    bool dropped = false;
    // Stays false for an editable field, because WM_SETFOCUS hands the focus to the edit before it
    // would set this.
    bool focused = false;
    // The list's selection when it was dropped, -1 for none. Close compares with it to decide on
    // CBN_SELCHANGE, and restores it on a cancel.
    int selAtOpen = -1;
    // The item's height without kFieldMargin. Create and SetItemHeight accept only 1 to
    // kMaxItemHeight for it.
    int fieldItemHeight = kDefaultItemHeight;
    int droppedHeight = 0;  // the whole height asked at creation: field and list together
    HFONT font = 0;
    HWND edit = 0;          // the field of a CBS_DROPDOWN: an EDIT child
    bool settingText = false;  // our own change of the edit's text, not the user's
};

// The id real callers look the field's edit up by.
constexpr int kEditId = 1001;

// Per combo box, from WM_NCCREATE to WM_NCDESTROY; the reset drops them with the windows.
// editClassProc is the edit's own procedure, kept when a field's edit is subclassed (every
// edit has the class's).
struct ComboBoxes : lc::win::StatePart {
    static constexpr lc::win::PartId kPart = lc::win::PartId::ComboBoxes;
    // An unordered_map keeps its elements in place when it grows, so a Combo pointer or reference
    // outlives the creation of other combo boxes. It dies when its own entry is erased or the map
    // is cleared.
    std::unordered_map<HWND, Combo> combos;
    WNDPROC editClassProc = nullptr;
    void Reset() override
    {
        combos.clear();
        editClassProc = nullptr;
    }
};

std::unordered_map<HWND, Combo>& Combos()
{
    return lc::win::State().Part<ComboBoxes>().combos;
}

// Null for a window without a record, which is also how callers notice that the combo box was
// destroyed during a message they sent.
Combo* Find(HWND hwnd)
{
    auto it = Combos().find(hwnd);
    return it == Combos().end() ? nullptr : &it->second;
}

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }

bool OwnerDrawn(HWND hwnd) { return (StyleOf(hwnd) & CBS_OWNERDRAWFIXED) != 0; }

bool HasStrings(HWND hwnd)
{
    // Without owner drawing the items are always texts. An owner-drawn list holds texts only with
    // CBS_HASSTRINGS, otherwise just a data value for each item.
    const DWORD style = StyleOf(hwnd);
    return !(style & CBS_OWNERDRAWFIXED) || (style & CBS_HASSTRINGS);
}

// The whole type is compared, not one bit: CBS_DROPDOWNLIST (3) contains the bit of CBS_DROPDOWN
// (2), so a plain bit test would give drop-down lists an edit too.
bool Editable(HWND hwnd) { return (StyleOf(hwnd) & CBS_TYPEMASK) == CBS_DROPDOWN; }

// The parent handles the notification before this returns and may change or destroy the combo box
// meanwhile. A caller that goes on afterwards has to look at the window or record again.
void Notify(HWND hwnd, WORD code)
{
    const HWND parent = GetParent(hwnd);
    if (parent)
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code),
                     static_cast<LPARAM>(hwnd));
}

int CurrentSel(const Combo& combo)
{
    // LB_GETCURSEL answers LB_ERR (-1) when nothing is selected, so a negative value means no
    // selection throughout.
    return static_cast<int>(SendMessageA(combo.list, LB_GETCURSEL, 0, 0));
}

int FieldHeight(const Combo& combo) { return combo.fieldItemHeight + kFieldMargin; }

int ListItemHeight(const Combo& combo)
{
    return static_cast<int>(SendMessageA(combo.list, LB_GETITEMHEIGHT, 0, 0));
}

// The list's height: what the creation asked beyond the field, at least one item.
int ListHeight(const Combo& combo)
{
    // With a creation height of 120 and items of 16 the field takes 22 and the list gets 98. A
    // creation height of 22 would leave 0, so the list gets 16 + 2 = 18 instead.
    return std::max(combo.droppedHeight - FieldHeight(combo), ListItemHeight(combo) + 2);
}

RECT ButtonRect(HWND hwnd)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    // The button is as wide as a scroll bar but never wider than the client area less a pixel on
    // each side. For a client of 100 by 22 and a scroll bar of 16 the rectangle is 83, 1, 99, 21.
    const int width = std::min<int>(GetSystemMetrics(SM_CXVSCROLL), client.right - 2);
    return RECT{client.right - 1 - width, 1, client.right - 1, client.bottom - 1};
}

RECT TextRect(HWND hwnd)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    const RECT button = ButtonRect(hwnd);
    // The insets of 3 above and below add up to kFieldMargin, so a client as high as FieldHeight
    // leaves exactly the item's height: 22 - 6 = 16. The maxima stop a tiny window from giving a
    // rectangle with its sides crossed.
    return RECT{3, 3, std::max<LONG>(button.left - 2, 3), std::max<LONG>(client.bottom - 3, 3)};
}

std::string SelectedText(HWND hwnd, const Combo& combo)
{
    const int sel = CurrentSel(combo);
    // Without strings the list has only data values to give, so there is no text to ask for.
    if (sel < 0 || !HasStrings(hwnd))
        return {};
    const LRESULT length = SendMessageA(combo.list, LB_GETTEXTLEN, static_cast<WPARAM>(sel), 0);
    if (length < 0)
        return {};
    // LB_GETTEXT writes a closing NUL after the text, which needs the extra byte. The resize below
    // drops it again.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    SendMessageA(combo.list, LB_GETTEXT, static_cast<WPARAM>(sel),
                 reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// Sets the edit's text as the program's change, which the parent does not hear as the user's.
void SetEditText(HWND hwnd, const char* text)
{
    Combo* combo = Find(hwnd);
    if (!combo || !combo->edit)
        return;
    // While this is set, the WM_COMMAND case does not turn the edit's EN_CHANGE into
    // CBN_EDITCHANGE. It is cleared through a fresh lookup, as the change may have ended the combo
    // box.
    combo->settingText = true;
    const HWND edit = combo->edit;
    SetWindowTextA(edit, text);
    if (Combo* again = Find(hwnd))
        again->settingText = false;
}

// An editable field shows its own text, which follows the selection.
void SyncFieldText(HWND hwnd, const Combo& combo)
{
    if (combo.edit) {
        // With nothing selected, or items without strings, this is empty and the edit is cleared.
        const std::string text = SelectedText(hwnd, combo);
        SetEditText(hwnd, text.c_str());
        if (!IsWindow(hwnd))
            return;
    }
    InvalidateRect(hwnd, nullptr, FALSE);
}

void PaintField(HWND hwnd, const Combo& combo)
{
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(hwnd, &ps);
    if (!dc)
        return;
    // 0 stands for no font chosen, in which case the DC keeps its own and nothing is put back at
    // the end.
    const HGDIOBJ oldFont = combo.font ? SelectObject(dc, combo.font) : 0;
    RECT client{};
    GetClientRect(hwnd, &client);
    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    FillSolid(dc, client, GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    const HBRUSH frame = MakeSysBrush(COLOR_WINDOWFRAME);
    FrameRect(dc, &client, frame);
    DeleteObject(frame);
    DrawArrowBox(dc, ButtonRect(hwnd), Axis::Vertical, Toward::End,
                 combo.dropped ? Look::Pressed : Look::Raised);

    const RECT text = TextRect(hwnd);
    const int sel = CurrentSel(combo);
    // While the list is down it shows the selection itself, and an editable field shows its caret,
    // so the field is highlighted only when closed, focused and not editable.
    const bool highlighted = combo.focused && !combo.dropped && !Editable(hwnd);
    if (OwnerDrawn(hwnd)) {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_COMBOBOX;
        dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
        // With no selection, -1 becomes the largest UINT, the usual item id for an empty field.
        // The owner then gets itemData 0.
        dis.itemID = static_cast<UINT>(sel);
        dis.itemAction = ODA_DRAWENTIRE;
        // ODS_COMBOBOXEDIT tells the owner that it is drawing the field and not a row of the list.
        dis.itemState = ODS_COMBOBOXEDIT | (highlighted ? ODS_SELECTED | ODS_FOCUS : 0) |
                        (enabled ? 0 : ODS_DISABLED);
        dis.hwndItem = hwnd;
        dis.hDC = dc;
        dis.rcItem = text;
        dis.itemData = sel >= 0 ? static_cast<ULONG_PTR>(SendMessageA(
                                      combo.list, LB_GETITEMDATA, static_cast<WPARAM>(sel), 0))
                                : 0;
        SendMessageA(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    } else {
        COLORREF color = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
        if (highlighted && sel >= 0) {
            FillSolid(dc, text, GetSysColor(COLOR_HIGHLIGHT));
            color = GetSysColor(COLOR_HIGHLIGHTTEXT);
        }
        // An edit paints its own text over this area.
        if (!combo.edit)
            DrawItemText(dc, text, SelectedText(hwnd, combo), color);
    }
    // The owner's WM_DRAWITEM handler may have destroyed the window, so the old font goes back
    // only while the window exists.
    if (oldFont && IsWindow(hwnd))
        SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

void Open(HWND hwnd)
{
    Combo* combo = Find(hwnd);
    if (!combo || combo->dropped || !IsWindowEnabled(hwnd))
        return;
    // Sent before anything is measured, so a parent may fill the list on CBN_DROPDOWN. The height
    // and the starting selection are read afterwards and include its changes.
    Notify(hwnd, CBN_DROPDOWN);
    combo = Find(hwnd);
    if (!combo || combo->dropped || !IsWindow(combo->list))
        return;
    RECT field{};
    GetWindowRect(hwnd, &field);
    const int width = field.right - field.left;
    const int height = ListHeight(*combo);
    int y = field.bottom;
    // The list goes above only when it does not fit below and does fit above. On a screen 600
    // high, a field from 560 to 582 and a list of 98 would end at 680, so the list starts at 462.
    // When neither side has room it stays below.
    if (y + height > GetSystemMetrics(SM_CYSCREEN) && field.top - height >= 0)
        y = field.top - height;
    combo->selAtOpen = CurrentSel(*combo);
    combo->dropped = true;
    SetWindowPos(combo->list, HWND_TOP, field.left, y, width, height,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    if (combo->selAtOpen >= 0)
        SendMessageA(combo->list, LB_SETCURSEL, static_cast<WPARAM>(combo->selAtOpen), 0);
    SendMessageA(combo->list, kMsgListTrack, TRUE, 0);
    InvalidateRect(hwnd, nullptr, FALSE);
}

// How the list closes: confirming the item moved to, or going back to the one selected when
// it opened.
enum class Closing { Pick, Cancel };

void Close(HWND hwnd, Closing how)
{
    Combo* combo = Find(hwnd);
    if (!combo || !combo->dropped)
        return;
    // Cleared first, because ending the tracking, hiding the list or notifying the parent can lead
    // back here. The nested call then returns and the parent is not told twice.
    combo->dropped = false;
    const HWND list = combo->list;
    // The handle and the old selection are copied out because the record may be gone after a
    // notification.
    const int before = combo->selAtOpen;
    SendMessageA(list, kMsgListTrack, FALSE, 0);
    ShowWindow(list, SW_HIDE);
    const int now = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
    if (how == Closing::Pick) {
        // Opened at item 2 and confirmed at 5, the parent gets CBN_SELCHANGE, CBN_SELENDOK and
        // CBN_CLOSEUP. Confirmed at 2 again, it gets only the last two. The edit is updated before
        // CBN_SELCHANGE, so a parent reading the text then finds the new one.
        if (now != before) {
            SyncFieldText(hwnd, *combo);
            Notify(hwnd, CBN_SELCHANGE);
        }
        if (IsWindow(hwnd))
            Notify(hwnd, CBN_SELENDOK);
    } else {
        // Moving through the open list with keys changes only the list, so restoring its selection
        // is enough and the edit needs no update. A before of -1 clears the selection.
        SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(before), 0);
        Notify(hwnd, CBN_SELENDCANCEL);
    }
    if (!IsWindow(hwnd))
        return;
    InvalidateRect(hwnd, nullptr, FALSE);
    Notify(hwnd, CBN_CLOSEUP);
}

// A selection the user moved while the list is closed: shown and reported at once.
void UserSelect(HWND hwnd, const Combo& combo, int index)
{
    // A negative index (nothing found) and the current item are both ignored, so the parent hears
    // CBN_SELCHANGE only for a real change. CB_SETCURSEL from the program does not come this way
    // and sends no such notification.
    if (index < 0 || index == CurrentSel(combo))
        return;
    SendMessageA(combo.list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SyncFieldText(hwnd, combo);
    Notify(hwnd, CBN_SELCHANGE);
}

bool IsNavigationKey(WPARAM key)
{
    return key == VK_UP || key == VK_DOWN || key == VK_HOME || key == VK_END ||
           key == VK_PRIOR || key == VK_NEXT;
}

LRESULT KeyDown(HWND hwnd, Combo& combo, WPARAM key, LPARAM lParam)
{
    // Tested before the dropped state, since the same key opens and closes. Closing with it
    // confirms the selection, as Enter does.
    if (key == kKeyF4) {
        if (combo.dropped)
            Close(hwnd, Closing::Pick);
        else
            Open(hwnd);
        return 0;
    }
    if (combo.dropped) {
        if (key == VK_RETURN)
            Close(hwnd, Closing::Pick);
        else if (key == VK_ESCAPE)
            Close(hwnd, Closing::Cancel);
        else if (IsNavigationKey(key))
            SendMessageA(combo.list, kMsgListMoveKey, key, 0);
        // Any other key is swallowed while the list is down, so it reaches neither the field nor
        // the dialog.
        return 0;
    }
    if (key == VK_RETURN || key == VK_ESCAPE) {
        // Esc and Enter belong to the dialog holding the combo box.
        if (const HWND parent = GetParent(hwnd))
            SendMessageA(parent, WM_KEYDOWN, key, lParam);
        return 0;
    }
    if (IsNavigationKey(key)) {
        const int count = static_cast<int>(SendMessageA(combo.list, LB_GETCOUNT, 0, 0));
        // Only the new index is worked out here. UserSelect drops it when it is negative or the
        // current one, as at the ends of the list.
        const int to = MoveIndexForKey(static_cast<int>(key), CurrentSel(combo), count, 1);
        UserSelect(hwnd, combo, to);
    }
    return 0;
}

WNDPROC& EditClassProc()
{
    return lc::win::State().Part<ComboBoxes>().editClassProc;
}

bool IsComboKey(WPARAM key)
{
    // Unlike IsNavigationKey this leaves out Home and End, which the edit needs for moving its
    // caret.
    return key == kKeyF4 || key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT ||
           key == VK_RETURN || key == VK_ESCAPE;
}

// The field's edit: keys that work the list go to the combo box; the rest is the edit's.
LRESULT ComboEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    const HWND combo = GetParent(edit);
    switch (message) {
    case WM_KEYDOWN:
        if (IsComboKey(wParam)) {
            SendMessageA(combo, WM_KEYDOWN, wParam, lParam);
            return 0;
        }
        break;
    case WM_SYSKEYDOWN:
        // These arrive as system keys when Alt is held. The combo box opens or closes the list on
        // them.
        if (wParam == VK_DOWN || wParam == VK_UP) {
            SendMessageA(combo, WM_SYSKEYDOWN, wParam, lParam);
            return 0;
        }
        break;
    case WM_GETDLGCODE:
        // The two answers are combined: the edit's own wishes, plus the combo box's claim on Enter
        // and Esc while the list is down.
        return CallWindowProcA(EditClassProc(), edit, message, wParam, lParam) |
               SendMessageA(combo, WM_GETDLGCODE, wParam, lParam);
    case WM_KILLFOCUS: {
        // The edit finishes its own focus handling first, because the cancel below notifies the
        // parent and may destroy both windows. The result is kept for that reason.
        const LRESULT result = CallWindowProcA(EditClassProc(), edit, message, wParam, lParam);
        // The focus leaving the field for another window ends a drop.
        if (static_cast<HWND>(wParam) != combo && IsWindow(combo))
            SendMessageA(combo, kMsgListCancel, 0, 0);
        return result;
    }
    default:
        break;
    }
    return CallWindowProcA(EditClassProc(), edit, message, wParam, lParam);
}

bool CreateEdit(HWND hwnd)
{
    WNDCLASSA editClass{};
    if (!GetClassInfoA(0, "EDIT", &editClass) &&
        (!lc::win::EnsureControlClasses() || !GetClassInfoA(0, "EDIT", &editClass)))
        return false;
    const RECT text = TextRect(hwnd);
    const HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL,
                                      text.left, text.top, text.right - text.left,
                                      text.bottom - text.top, hwnd,
                                      static_cast<HMENU>(kEditId), 0, nullptr);
    Combo* combo = Find(hwnd);
    if (!edit || !combo)
        return false;
    // Stored before the subclassing below, since ComboEditProc passes messages on through it from
    // its first call.
    EditClassProc() = editClass.lpfnWndProc;
    SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ComboEditProc));
    // The text the combo box was created with is the field's.
    char initial[256] = {};
    // Asks the default procedure directly, because the combo box's own WM_GETTEXT would answer the
    // selected item's text while no edit is recorded. At most 255 bytes and a NUL are taken.
    DefWindowProcA(hwnd, WM_GETTEXT, sizeof(initial), reinterpret_cast<LPARAM>(initial));
    // Must come before SetEditText, which does nothing without a recorded edit.
    combo->edit = edit;
    if (initial[0])
        SetEditText(hwnd, initial);
    return true;
}

LRESULT Create(HWND hwnd, const CREATESTRUCTA* cs)
{
    Combo& combo = Combos()[hwnd];
    // Taken before the window is shrunk to its field further down, after which the height asked
    // for could no longer be read from the window.
    combo.droppedHeight = cs ? cs->cy : 0;
    const DWORD style = StyleOf(hwnd);
    // Created without WS_VISIBLE, the list stays hidden until Open shows it. As a popup it can
    // reach outside the parent's client area.
    DWORD listStyle = WS_POPUP | WS_BORDER | WS_VSCROLL;
    if (style & CBS_OWNERDRAWFIXED)
        listStyle |= LBS_OWNERDRAWFIXED;
    if (style & CBS_HASSTRINGS)
        listStyle |= LBS_HASSTRINGS;
    if (style & CBS_SORT)
        listStyle |= LBS_SORT;
    const int width = cs ? cs->cx : 0;
    const HWND list = CreateWindowExA(
        0, kDroppedListClass, "", listStyle, 0, 0, width,
        std::max(combo.droppedHeight, kDefaultItemHeight), hwnd, 0, 0,
        reinterpret_cast<void*>(static_cast<std::uintptr_t>(hwnd)));
    Combo* again = Find(hwnd);
    // Answering -1 to WM_CREATE makes the window's creation fail, here and below.
    if (!list || !again)
        return -1;
    again->list = list;
    if (style & CBS_OWNERDRAWFIXED) {
        // The field first, then the list's items, as owners expect.
        for (const UINT item : {static_cast<UINT>(-1), 0u}) {
            MEASUREITEMSTRUCT mis{};
            mis.CtlType = ODT_COMBOBOX;
            mis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
            mis.itemID = item;
            mis.itemWidth = static_cast<UINT>(width);
            // Filled in beforehand, so an owner that does not answer leaves the default of 16.
            mis.itemHeight = kDefaultItemHeight;
            SendMessageA(GetParent(hwnd), WM_MEASUREITEM, mis.CtlID,
                         reinterpret_cast<LPARAM>(&mis));
            again = Find(hwnd);
            if (!again)
                return -1;
            // An answer outside 1 to 255 is ignored and the height already in force stays.
            if (mis.itemHeight < 1 || mis.itemHeight > kMaxItemHeight)
                continue;
            if (item == 0)
                SendMessageA(list, LB_SETITEMHEIGHT, 0, static_cast<LPARAM>(mis.itemHeight));
            else
                again->fieldItemHeight = static_cast<int>(mis.itemHeight);
        }
    }
    // The window is the field; the rest of the height asked for is the dropped list's.
    SetWindowPos(hwnd, 0, 0, 0, width, FieldHeight(*again), SWP_NOMOVE | SWP_NOZORDER |
                                                                SWP_NOACTIVATE | SWP_NOREDRAW);
    again = Find(hwnd);
    if (!again)
        return -1;
    // The edit comes after the resize because it is placed by TextRect, which depends on the final
    // client area.
    if (Editable(hwnd) && !CreateEdit(hwnd))
        return -1;
    return 0;
}

LRESULT SetItemHeight(HWND hwnd, Combo& combo, WPARAM which, LPARAM lParam)
{
    const int height = LOWORD(static_cast<std::uintptr_t>(lParam));
    if (height < 1 || height > kMaxItemHeight)
        return CB_ERR;
    // An index of -1 means the field, and the signed cast lets the unsigned WPARAM be compared
    // with it. Any other value sets the one height shared by the list's items.
    if (static_cast<std::intptr_t>(which) != -1)
        return SendMessageA(combo.list, LB_SETITEMHEIGHT, 0, height);
    combo.fieldItemHeight = height;
    RECT window{};
    GetWindowRect(hwnd, &window);
    SetWindowPos(hwnd, 0, 0, 0, window.right - window.left, FieldHeight(combo),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The edit does not follow its parent's size by itself, so it is fitted to the new text area.
    if (Combo* again = Find(hwnd); again && again->edit) {
        const RECT text = TextRect(hwnd);
        MoveWindow(again->edit, text.left, text.top, text.right - text.left,
                   text.bottom - text.top, TRUE);
    }
    InvalidateRect(hwnd, nullptr, FALSE);
    return CB_OKAY;
}

// The combo box messages that are list box messages of its list.
UINT ListMessageFor(UINT message)
{
    // Only messages whose parameters and results mean the same to both controls are paired. The
    // item height messages are absent because their -1 addresses the field. 0 means that the
    // message is not one for the list.
    switch (message) {
    case CB_ADDSTRING:
        return LB_ADDSTRING;
    case CB_INSERTSTRING:
        return LB_INSERTSTRING;
    case CB_DELETESTRING:
        return LB_DELETESTRING;
    case CB_RESETCONTENT:
        return LB_RESETCONTENT;
    case CB_GETCOUNT:
        return LB_GETCOUNT;
    case CB_GETCURSEL:
        return LB_GETCURSEL;
    case CB_SETCURSEL:
        return LB_SETCURSEL;
    case CB_GETLBTEXT:
        return LB_GETTEXT;
    case CB_GETLBTEXTLEN:
        return LB_GETTEXTLEN;
    case CB_FINDSTRING:
        return LB_FINDSTRING;
    case CB_FINDSTRINGEXACT:
        return LB_FINDSTRINGEXACT;
    case CB_SELECTSTRING:
        return LB_SELECTSTRING;
    case CB_GETITEMDATA:
        return LB_GETITEMDATA;
    case CB_SETITEMDATA:
        return LB_SETITEMDATA;
    default:
        return 0;
    }
}

// Calls that change what the field shows.
bool ChangesField(UINT message)
{
    return message == CB_SETCURSEL || message == CB_SELECTSTRING || message == CB_DELETESTRING ||
           message == CB_RESETCONTENT || message == CB_INSERTSTRING || message == CB_ADDSTRING;
}

LRESULT ComboBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        // Assigning a new record also clears anything left under a reused handle.
        Combos()[hwnd] = Combo{};
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    if (message == WM_CREATE)
        return Create(hwnd, reinterpret_cast<const CREATESTRUCTA*>(lParam));
    Combo* found = Find(hwnd);
    // The record lasts until WM_NCDESTROY, so messages during destruction still find it. Messages
    // outside its lifetime get default handling.
    if (!found || message == WM_NCDESTROY) {
        if (message == WM_NCDESTROY)
            Combos().erase(hwnd);
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    Combo& combo = *found;
    if (const UINT listMessage = ListMessageFor(message)) {
        const LRESULT result = SendMessageA(combo.list, listMessage, wParam, lParam);
        if (ChangesField(message) && Find(hwnd)) {
            // Selecting or emptying replaces the edit's text. Adding, inserting or deleting an
            // item only repaints, which leaves what the user typed in place.
            if (message == CB_SETCURSEL || message == CB_SELECTSTRING ||
                message == CB_RESETCONTENT)
                SyncFieldText(hwnd, *Find(hwnd));
            else
                InvalidateRect(hwnd, nullptr, FALSE);
        }
        return result;
    }
    switch (message) {
    case WM_DESTROY:
        // The list is a popup owned by the combo box, not its child. The test covers a creation
        // that failed before a list was stored.
        if (IsWindow(combo.list))
            DestroyWindow(combo.list);
        return 0;
    case WM_PAINT:
        PaintField(hwnd, combo);
        return 0;
    case WM_ERASEBKGND:
        // Claims the background as erased, since PaintField fills the whole client area; erasing
        // first would only flicker.
        return 1;
    case WM_SETFOCUS:
        // An editable field's keyboard is its edit's.
        if (combo.edit) {
            SetFocus(combo.edit);
            return 0;
        }
        combo.focused = true;
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_KILLFOCUS:
        combo.focused = false;
        InvalidateRect(hwnd, nullptr, FALSE);
        // Focus passing from the combo box to its own edit is not a loss and must not close the
        // list.
        if (!combo.edit || static_cast<HWND>(wParam) != combo.edit)
            Close(hwnd, Closing::Cancel);
        return 0;
    case WM_ENABLE:
        // Disabling ends a drop without confirming. Close may notify the parent, hence the fresh
        // lookup before the edit is enabled or disabled to match.
        if (!wParam)
            Close(hwnd, Closing::Cancel);
        if (Combo* again = Find(hwnd); again && again->edit)
            EnableWindow(again->edit, static_cast<BOOL>(wParam));
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetFocus(hwnd);
        if (Find(hwnd) && !Find(hwnd)->dropped)
            Open(hwnd);
        return 0;
    case WM_COMMAND:
        // The user's typing in the field's edit.
        if (combo.edit && static_cast<HWND>(lParam) == combo.edit && HIWORD(wParam) == EN_CHANGE &&
            !combo.settingText)
            Notify(hwnd, CBN_EDITCHANGE);
        return 0;
    case WM_KEYDOWN:
        return KeyDown(hwnd, combo, wParam, lParam);
    case WM_SYSKEYDOWN:
        if (wParam == VK_DOWN || wParam == VK_UP) {
            if (combo.dropped)
                Close(hwnd, Closing::Pick);
            else
                Open(hwnd);
            return 0;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_CHAR: {
        const int to = static_cast<int>(SendMessageA(combo.list, kMsgListFindChar, wParam, 0));
        if (to < 0)
            return 0;
        // In an open list the character only moves the selection, and the parent hears of it when
        // the list closes. In a closed one the change is reported at once.
        if (combo.dropped)
            SendMessageA(combo.list, LB_SETCURSEL, static_cast<WPARAM>(to), 0);
        else
            UserSelect(hwnd, combo, to);
        return 0;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        if (combo.edit)
            return SendMessageA(combo.edit, message, wParam, lParam);
        // A drop-down list's text is its selected item's.
        const std::string text = SelectedText(hwnd, combo);
        if (message == WM_GETTEXTLENGTH)
            return static_cast<LRESULT>(text.size());
        char* out = reinterpret_cast<char*>(lParam);
        if (!out || wParam == 0)
            return 0;
        // The buffer size counts the NUL: "Blue" into 3 bytes gives "Bl", a NUL and the answer 2.
        // The check for 0 above keeps wParam - 1 from wrapping round to a huge size.
        const std::size_t n = std::min<std::size_t>(text.size(), wParam - 1);
        std::memcpy(out, text.data(), n);
        out[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case WM_SETTEXT: {
        // A drop-down list's field shows the selected item and has no text of its own; the
        // creation's text goes to an editable field's edit.
        if (!combo.edit)
            return Editable(hwnd) ? DefWindowProcA(hwnd, message, wParam, lParam) : FALSE;
        SetEditText(hwnd, reinterpret_cast<const char*>(lParam));
        return TRUE;
    }
    case kMsgListPicked:
        // The picked item must be selected first, because Close reads the new selection back from
        // the list.
        SendMessageA(combo.list, LB_SETCURSEL, wParam, 0);
        Close(hwnd, Closing::Pick);
        return 0;
    case kMsgListCancel:
        Close(hwnd, Closing::Cancel);
        return 0;
    case CB_SHOWDROPDOWN:
        if (wParam)
            Open(hwnd);
        else
            Close(hwnd, Closing::Cancel);
        return TRUE;
    case WM_GETDLGCODE: {
        // While dropped, Enter and Esc close the list instead of the dialog.
        LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
        const auto* msg = reinterpret_cast<const MSG*>(lParam);
        // lParam may be null when a dialog asks in general and not about one message, so it is
        // tested before use.
        if (combo.dropped && msg && msg->message == WM_KEYDOWN &&
            (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_SETFONT: {
        combo.font = static_cast<HFONT>(wParam);
        SendMessageA(combo.list, WM_SETFONT, wParam, 0);
        if (Combo* again = Find(hwnd); again && again->edit)
            SendMessageA(again->edit, WM_SETFONT, wParam, lParam);
        Combo* again = Find(hwnd);
        if (!again)
            return 0;
        // Owner-drawn items keep the height the owner measured. Otherwise the field follows the
        // font: a line height of 20 makes it 26 high.
        if (!OwnerDrawn(hwnd)) {
            const int height = FontLineHeight(hwnd, again->font);
            if (height >= 1 && height <= kMaxItemHeight)
                SetItemHeight(hwnd, *again, static_cast<WPARAM>(-1), height);
        }
        if (lParam)
            InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    }
    case WM_GETFONT:
        return static_cast<LRESULT>(combo.font);
    case CB_GETDROPPEDSTATE:
        return combo.dropped ? TRUE : FALSE;
    case CB_SETITEMHEIGHT:
        return SetItemHeight(hwnd, combo, wParam, lParam);
    case CB_GETITEMHEIGHT:
        // As in SetItemHeight, -1 asks for the field and any other value for the list's items.
        if (static_cast<std::intptr_t>(wParam) == -1)
            return combo.fieldItemHeight;
        return ListItemHeight(combo);
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

}  // namespace

namespace lc::win::listctl {

BOOL EnsureComboBoxClass()
{
    // CS_DBLCLKS makes the second of two quick clicks arrive as WM_LBUTTONDBLCLK, which
    // ComboBoxProc treats like a single press.
    return EnsureOneClass("COMBOBOX", ComboBoxProc, CS_DBLCLKS);
}

}  // namespace lc::win::listctl
