/*
 * Wraps window-system controls in pane objects and routes their messages through them. Create
 * makes the window, puts PaneWindowProc in front of its class procedure and then calls OnCreated;
 * from there each message finds its pane through a shared table and falls back to the class
 * procedure. Settings made before Create are kept in the pane and applied when the window is made.
 * The type-ahead combo box binds a second window, its edit field, to the same pane, so message
 * handlers have to look at which window a message is for.
 */
#include "platform/toolbox/Panes.h"

#include "platform/toolbox/ClassRegistry.h"

#include "platform/win/Controls.h"
#include "platform/win/Gdi.h"
#include "platform/win/ListControls.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/Window.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace lc::toolbox {
namespace {

// The pane behind each window that runs through PaneWindowProc, and the procedure the window
// had before. Handles are not wide enough to hold pointers as window properties.
struct Binding {
    // Null once the pane has let go of the window; the entry itself stays until WM_NCDESTROY.
    Pane* pane;
    WNDPROC classProc;
};
// A local static is built on first use, so the table is there however early a pane asks for it.
std::unordered_map<HWND, Binding>& Bindings()
{
    static std::unordered_map<HWND, Binding> bindings;
    return bindings;
}

const Binding* FindBinding(HWND window)
{
    const auto found = Bindings().find(window);
    return found != Bindings().end() ? &found->second : nullptr;
}

// The field of a drop-down combo box (ListControls.h).
constexpr int kComboFieldId = 1001;

// The new class is a copy of the standard one under another name, with the same window procedure
// and extra bytes, so it answers the same control messages. A name that is registered already is
// left as it is, which makes repeated calls harmless.
BOOL EnsureClassOver(const char* name, const char* standard)
{
    WNDCLASSA existing{};
    if (GetClassInfoA(0, name, &existing))
        return TRUE;
    WNDCLASSA wc{};
    if (!GetClassInfoA(0, standard, &wc))
        return FALSE;
    wc.lpszClassName = name;
    return RegisterClassA(&wc) != 0;
}

}  // namespace

LRESULT PaneWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

BOOL EnsureToolboxClasses()
{
    // Comes first because the classes below are copied from standard ones that must be registered
    // by then.
    if (!lc::win::EnsureControlClasses())
        return FALSE;
    return EnsureClassOver(kComboBoxClass, "COMBOBOX") && EnsureClassOver(kTextBoxClass, "EDIT") &&
           EnsureClassOver(kRadioClass, "BUTTON") && EnsureClassOver(kListBoxClass, "LISTBOX");
}

LRESULT PaneWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Pane* pane = Pane::FromHandle(window);
    if (message == WM_NCDESTROY) {
        // The class procedure still needs its binding for this last message, so the entry is
        // erased afterwards. It must go, as the system may give the same handle to a later window.
        const LRESULT result = Pane::CallClassProc(window, message, wParam, lParam);
        Bindings().erase(window);
        // The window may be a combo box's field, whose end must not clear the handle of the combo
        // box itself.
        if (pane && pane->m_hwnd == window)
            pane->m_hwnd = 0;
        return result;
    }
    if (!pane)
        return Pane::CallClassProc(window, message, wParam, lParam);
    return pane->OnMessage(window, message, wParam, lParam);
}

// ---- Pane ----

Pane::Pane() = default;

Pane::~Pane()
{
    if (m_brush)
        DeleteObject(m_brush);
    if (m_hwnd) {
        const HWND hwnd = m_hwnd;
        // Nothing of the pane runs while its window goes: its messages go to the class.
        Unbind(hwnd);
        DestroyWindow(hwnd);
    }
}

void Pane::ReadTemplate(const std::uint32_t*, std::size_t) {}

ErrCode Pane::Create(HWND parent, std::uint16_t id, const RECT& rect, const char* text)
{
    // A pane has one window at a time; a second Create is refused while the first window lives.
    if (m_hwnd || !IsWindow(parent))
        return Fail(kErrRefused);
    if (!EnsureToolboxClasses())
        return Fail(kErrNoMemory);
    DWORD style = WS_CHILD | WindowStyle();
    if (m_shown)
        style |= WS_VISIBLE;
    if (!m_enabled)
        style |= WS_DISABLED;
    // The size comes from the edges: left 10 and right 110 give a width of 100. For a child window
    // the menu argument carries the control id.
    const HWND hwnd = CreateWindowExA(0, WindowClass(), text ? text : "", style, rect.left,
                                      rect.top, rect.right - rect.left, rect.bottom - rect.top,
                                      parent, static_cast<HMENU>(id),
                                      0, nullptr);
    if (!hwnd)
        return Fail(kErrNoMemory);
    m_hwnd = hwnd;
    m_id = id;
    m_rect = rect;
    // Messages sent during CreateWindowExA went to the class alone. The handle is stored before
    // this line, so handlers that compare `window` with Handle() work from the first message on.
    SubclassWindow(hwnd);
    if (ErrCode err = OnCreated(); err != kNoErr) {
        Unbind(hwnd);
        DestroyWindow(hwnd);
        // Needed here because WM_NCDESTROY finds no pane after Unbind and so cannot clear the
        // handle.
        m_hwnd = 0;
        return err;
    }
    return kNoErr;
}

// Clears the pane but keeps the entry, since the class procedure in it is still needed for the
// messages sent while the window is destroyed.
void Pane::Unbind(HWND window)
{
    const auto found = Bindings().find(window);
    if (found != Bindings().end())
        found->second.pane = nullptr;
}

void Pane::SubclassWindow(HWND window)
{
    const auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
    // Binding a window twice would store PaneWindowProc as its own class procedure, and each
    // message would then recurse without end.
    if (previous == &PaneWindowProc)
        return;
    // The binding goes in before the procedure is switched, so that the first message to
    // PaneWindowProc already finds it.
    Bindings()[window] = Binding{this, previous};
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PaneWindowProc));
}

LRESULT Pane::CallClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const Binding* binding = FindBinding(window);
    // Copied out before the call, because the message may destroy the window and erase the entry.
    const WNDPROC proc = binding ? binding->classProc : nullptr;
    return proc ? CallWindowProcA(proc, window, message, wParam, lParam)
                : DefWindowProcA(window, message, wParam, lParam);
}

LRESULT Pane::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return CallClassProc(window, message, wParam, lParam);
}

// Windows that do not run through PaneWindowProc give null without a table lookup. The field of a
// type-ahead combo box answers the combo box's pane.
Pane* Pane::FromHandle(HWND window)
{
    if (!window || reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC)) !=
                       &PaneWindowProc)
        return nullptr;
    const Binding* binding = FindBinding(window);
    return binding ? binding->pane : nullptr;
}

void Pane::Show(bool show)
{
    // Kept without a window too; Create reads it for WS_VISIBLE, as it reads m_enabled for
    // WS_DISABLED.
    m_shown = show;
    if (m_hwnd)
        ShowWindow(m_hwnd, show ? SW_SHOW : SW_HIDE);
}

void Pane::Enable(bool enable)
{
    m_enabled = enable;
    if (m_hwnd)
        EnableWindow(m_hwnd, enable ? TRUE : FALSE);
}

void Pane::SetRect(const RECT& rect)
{
    m_rect = rect;
    if (m_hwnd)
        MoveWindow(m_hwnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                   TRUE);
}

void Pane::SetColor(int sysColor)
{
    if (sysColor == m_color)
        return;
    m_color = sysColor;
    // The cached brush has the old colour; ColorBrush makes a new one when next asked.
    if (m_brush) {
        DeleteObject(m_brush);
        m_brush = 0;
    }
    if (m_hwnd)
        InvalidateRect(m_hwnd, nullptr, TRUE);
}

// The brush stays the pane's: callers must not delete it, and it is valid until SetColor changes
// the colour or the pane is destroyed.
HBRUSH Pane::ColorBrush()
{
    if (m_color == kNoColor)
        return 0;
    if (!m_brush)
        m_brush = CreateSolidBrush(GetSysColor(m_color));
    return m_brush;
}

void Pane::SetText(const char* text)
{
    if (m_hwnd)
        SetWindowTextA(m_hwnd, text ? text : "");
}

std::string Pane::Text() const
{
    if (!m_hwnd)
        return {};
    const int length = GetWindowTextLengthA(m_hwnd);
    if (length <= 0)
        return {};
    // One byte more than the length, for the terminator GetWindowTextA writes: "Edit" needs 5. The
    // resize then cuts the string to what was copied, as the reported length may be larger than
    // the real one.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const int copied = GetWindowTextA(m_hwnd, text.data(), length + 1);
    text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
    return text;
}

bool Pane::DeliverEvent(std::uint16_t code)
{
    return HandleEvent(MakeEvent(m_hwnd, 0, 0, 0, code, 0));
}

bool Pane::HandleEvent(const ChainEvent& event)
{
    m_lastEvent = event.code;
    return false;
}

// ---- TextPane ----

DWORD TextPane::WindowStyle() const
{
    return WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | (m_readOnly ? ES_READONLY : 0);
}

void TextPane::SetReadOnly(bool readOnly)
{
    // Kept without a window too, since WindowStyle reads it during Create.
    m_readOnly = readOnly;
    if (!Handle())
        return;
    const auto style = static_cast<DWORD>(GetWindowLongA(Handle(), GWL_STYLE));
    SetWindowLongA(Handle(), GWL_STYLE,
                   static_cast<LONG>(readOnly ? (style | ES_READONLY) : (style & ~ES_READONLY)));
    InvalidateRect(Handle(), nullptr, TRUE);
}

void TextPane::GetSelection(std::int32_t* start, std::int32_t* end) const
{
    // Without a window both ends are answered as 0. Either pointer may be null when the caller
    // wants one end only.
    DWORD s = 0;
    DWORD e = 0;
    if (Handle())
        SendMessageA(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    if (start)
        *start = static_cast<std::int32_t>(s);
    if (end)
        *end = static_cast<std::int32_t>(e);
}

void TextPane::SetSelection(std::int32_t anchor, std::int32_t caret)
{
    if (Handle())
        SendMessageA(Handle(), EM_SETSEL, static_cast<WPARAM>(anchor), static_cast<LPARAM>(caret));
}

LRESULT TextPane::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The edit handles the focus first; selecting before that could be undone by its own handling.
    // The range 0 to -1 selects the whole text.
    const LRESULT result = Pane::OnMessage(window, message, wParam, lParam);
    if (message == WM_SETFOCUS && m_directEdit && window == Handle())
        SetSelection(0, -1);
    return result;
}

// ---- FixTxtPn ----

DWORD FixTxtPn::WindowStyle() const
{
    // Only the remainder by 3 counts: codes 1 and 4 are centred, 2 and 5 go right, 0 and 3 go
    // left. Negative codes go left as well.
    const int column = m_alignment >= 0 ? m_alignment % 3 : 0;
    return (column == 1 ? SS_CENTER : column == 2 ? SS_RIGHT : SS_LEFT) |
           (m_framed ? WS_BORDER : 0);
}

void FixTxtPn::SetAlignment(std::int16_t code)
{
    m_alignment = code;
    if (Handle())
        InvalidateRect(Handle(), nullptr, TRUE);
}

void FixTxtPn::SetTextColor(int sysColor)
{
    m_textColor = sysColor;
    if (Handle())
        InvalidateRect(Handle(), nullptr, TRUE);
}

void FixTxtPn::SetFramed(bool framed)
{
    m_framed = framed;
    if (Handle())
        InvalidateRect(Handle(), nullptr, TRUE);
}

// ---- type-ahead ----

std::int32_t FindTypeAheadEntry(const std::vector<std::string>& entries, const char* typed,
                                std::size_t count)
{
    // A count of 0 would match the first entry, whatever it is.
    if (typed == nullptr || count == 0)
        return -1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The size test keeps memcmp inside the entry. The match is by exact bytes and the first
        // one wins: "Co" finds "Courier", but "co" does not.
        if (entries[i].size() >= count && std::memcmp(entries[i].data(), typed, count) == 0)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

// ---- PopupListView ----

DWORD PopupListView::WindowStyle() const { return CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP; }

// Neither combo style here has CBS_SORT, so the entries keep their order and a combo index is also
// an index into m_entries. The reset drops the current selection as well.
static void FillCombo(HWND combo, const std::vector<std::string>& entries)
{
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (const std::string& entry : entries)
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
}

ErrCode PopupListView::OnCreated()
{
    FillCombo(Handle(), m_entries);
    Select(m_defaultFirst);
    return kNoErr;
}

void PopupListView::SetEntries(const std::vector<std::string>& entries)
{
    m_entries = entries;
    if (Handle()) {
        FillCombo(Handle(), m_entries);
        // Refilling cleared the selection, so the default is chosen again and not the entry the
        // user had picked.
        Select(m_defaultFirst);
    }
}

// Does not touch the current selection; the first value is used at the next OnCreated or
// SetEntries.
void PopupListView::SetDefaultPair(std::int16_t first, std::int16_t second)
{
    m_defaultFirst = first;
    m_defaultSecond = second;
}

// The answer -1 stands both for no window and for nothing selected.
std::int32_t PopupListView::Selection() const
{
    return Handle() ? static_cast<std::int32_t>(SendMessageA(Handle(), CB_GETCURSEL, 0, 0)) : -1;
}

// An index of -1 clears the selection. CB_SETCURSEL does not notify the parent, so a choice made
// here raises no selection event.
void PopupListView::Select(std::int32_t index)
{
    if (Handle())
        SendMessageA(Handle(), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// Closes the list if it is open and sends nothing that changes the chosen entry.
void PopupListView::Deselect()
{
    if (Handle() && SendMessageA(Handle(), CB_GETDROPPEDSTATE, 0, 0))
        SendMessageA(Handle(), CB_SHOWDROPDOWN, FALSE, 0);
}

// ---- TypeAheadComboBox ----

DWORD TypeAheadComboBox::WindowStyle() const { return CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP; }

ErrCode TypeAheadComboBox::OnCreated()
{
    FillCombo(Handle(), m_entries);
    // Typed characters go to the edit field inside the combo box, so that field has to run through
    // OnMessage too.
    if (const HWND field = Field())
        SubclassWindow(field);
    return kNoErr;
}

void TypeAheadComboBox::SetEntries(const std::vector<std::string>& entries)
{
    m_entries = entries;
    if (Handle())
        FillCombo(Handle(), m_entries);
}

std::int32_t TypeAheadComboBox::Selection() const
{
    return Handle() ? static_cast<std::int32_t>(SendMessageA(Handle(), CB_GETCURSEL, 0, 0)) : -1;
}

HWND TypeAheadComboBox::Field() const { return Handle() ? GetDlgItem(Handle(), kComboFieldId) : 0; }

LRESULT TypeAheadComboBox::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The edit inserts the character first, so the text and caret read below already include it.
    const LRESULT result = Pane::OnMessage(window, message, wParam, lParam);
    // Characters only: key releases and the control characters are the edit's own.
    if (message != WM_CHAR || window == Handle() || (wParam & 0xFF) < 0x20)
        return result;
    // After the insertion the start of the selection is the caret, which tells how many characters
    // stand before it. The text behind the caret plays no part in the search.
    DWORD start = 0;
    SendMessageA(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
    char text[256] = {};
    GetWindowTextA(window, text, static_cast<int>(sizeof text));
    const std::size_t typed = std::min<std::size_t>(start, std::strlen(text));
    const std::int32_t index = FindTypeAheadEntry(m_entries, text, typed);
    if (index < 0)
        return result;
    SendMessageA(Handle(), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    const std::string& entry = m_entries[static_cast<std::size_t>(index)];
    // Sends further messages through this same method; they are not WM_CHAR and so return early.
    SetWindowTextA(window, entry.c_str());
    // Selects the completed tail, so the next character replaces it. Typing "C" with an entry
    // "Courier" selects 1 to 7; typing "o" then leaves "Co", and the search runs again with 2
    // characters. It comes last because setting the text resets the selection.
    SendMessageA(window, EM_SETSEL, static_cast<WPARAM>(entry.size()), static_cast<LPARAM>(typed));
    return result;
}

// ---- buttons and lists ----

bool ButtonPane::Checked() const
{
    // A third, undetermined state counts as not checked.
    return Handle() && SendMessageA(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void ButtonPane::SetChecked(bool checked)
{
    if (Handle())
        SendMessageA(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

DWORD PushButtonPane::WindowStyle() const { return BS_PUSHBUTTON | WS_TABSTOP; }
// The automatic styles let the control change its own check mark on a click, so no pane code has
// to do it.
DWORD CheckBoxPane::WindowStyle() const { return BS_AUTOCHECKBOX | WS_TABSTOP; }
DWORD RadioButtonPane::WindowStyle() const { return BS_AUTORADIOBUTTON; }
DWORD GroupBoxPane::WindowStyle() const { return BS_GROUPBOX; }
DWORD ListPane::WindowStyle() const { return LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP; }

// The pane comes without a window; the caller still has to call Create. Types not listed give
// null.
Pane* CreatePaneForItemType(std::int16_t itemType)
{
    switch (itemType) {
    case 0: return new Pane;
    case 6: return new PushButtonPane;
    case 7: return new CheckBoxPane;
    case 8: return new RadioButtonPane;
    case 9: return new GroupBoxPane;
    case 10: return new FixTxtPn;
    case 11: {
        auto* pane = new FixTxtPn;
        if (pane)
            pane->SetFramed(true);
        return pane;
    }
    default: return nullptr;
    }
}

namespace {

// Gives each class a plain function with the same signature, which the registrations below can
// point to.
template <typename T>
Pane* Make()
{
    return new T;
}

// These objects are constructed during static initialisation. The name given is not always the C++
// class name: PopupListView is entered as "PopupList" and TypeAheadComboBox as "ComboBox".
const ClassRegistration kPaneClass("Pane", nullptr, &Make<Pane>);
const ClassRegistration kTextPaneClass("TextPane", "Pane", &Make<TextPane>);
const ClassRegistration kFixTxtPnClass("FixTxtPn", "Pane", &Make<FixTxtPn>);
const ClassRegistration kPopupListClass("PopupList", "Pane", &Make<PopupListView>);
const ClassRegistration kComboBoxClassEntry("ComboBox", "Pane", &Make<TypeAheadComboBox>);
const ClassRegistration kPushButtonClass("PushButton", "Pane", &Make<PushButtonPane>);
const ClassRegistration kCheckBoxClass("CheckBox", "Pane", &Make<CheckBoxPane>);
const ClassRegistration kRadioButtonClass("RadioButton", "Pane", &Make<RadioButtonPane>);
const ClassRegistration kGroupBoxClass("GroupBox", "Pane", &Make<GroupBoxPane>);
const ClassRegistration kListPaneClass("ListPane", "Pane", &Make<ListPane>);

}  // namespace

}  // namespace lc::toolbox
