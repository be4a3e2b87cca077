// The list box: a column of items, one of them selected, scrolled by a bar in its frame when
// the items overflow. The same procedure runs the list a combo box drops, which reports picks
// to its combo box instead of notifying a parent. Also the system colours and the class
// registration of the list controls.
#include "platform/win/ListControls.h"

#include "platform/win/Controls.h"
#include "platform/win/Fonts.h"
#include "platform/win/GdiInternal.h"
#include "platform/win/Input.h"
#include "platform/win/ListControlsInternal.h"
#include "platform/win/ProcessStateInternal.h"
#include "platform/win/Window.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>
#include <unordered_map>
#include <vector>

using namespace lc::win::listctl;
using lc::win::HandleFrameScrollBars;
using lc::win::PaintFrameScrollBars;

namespace {

// Without a font to measure, rows are as tall as the default font's line.
constexpr int kDefaultItemHeight = 16;
// Heights outside 1..255 are refused by MeasureItems, WM_SETFONT and LB_SETITEMHEIGHT, and the
// earlier height stays. That also keeps itemHeight from becoming 0, which Rows and IndexAt divide
// by.
constexpr int kMaxItemHeight = 255;
// Positions travel in 16-bit halves of scroll messages: more items than this could not be
// scrolled to.
constexpr std::size_t kMaxItems = 32767;

// One row. In a list that has strings, text is what is shown and searched, and data starts at 0
// until LB_SETITEMDATA. In a list without strings, Insert puts the caller's value in data and text
// stays empty.
struct Item {
    std::string text;
    ULONG_PTR data = 0;
};

// The state of one window. sel is -1 or a valid index, and top is brought back into 0..MaxTop by
// UpdateBar, so code that changes the items or the row height must adjust sel and then call
// UpdateBar.
struct ListBox {
    std::vector<Item> items;
    int sel = -1;
    int top = 0;
    int itemHeight = kDefaultItemHeight;
    bool focused = false;
    bool wantsBar = false;  // created with WS_VSCROLL: shows the bar while items overflow
    bool tracking = false;  // the button is down in the items
    // The selection when the button went down. The release compares against it, so a drag across
    // many rows is reported once, and not at all when it ends where it began.
    int selAtDown = -1;
    HWND combo = 0;          // set for the list a combo box drops
    // Set while a dropped list holds the mouse for its combo box. Moves then select without a
    // button held, and a release over an item is the pick.
    bool comboTracking = false;
    HFONT font = 0;          // WM_SETFONT's; 0 draws in the DC's system font
};

// Per list box: its items and state, from WM_NCCREATE to WM_NCDESTROY. The reset, which
// drops windows without a message, drops these with them.
struct ListBoxes : lc::win::StatePart {
    static constexpr lc::win::PartId kPart = lc::win::PartId::ListBoxes;
    std::unordered_map<HWND, ListBox> lists;
    void Reset() override { lists.clear(); }
};

std::unordered_map<HWND, ListBox>& Lists()
{
    return lc::win::State().Part<ListBoxes>().lists;
}

// Null before WM_NCCREATE and after WM_NCDESTROY. Pointers to the map's elements survive the
// insertion of other lists, so a found list stays valid until its own entry is erased; after any
// call that can run foreign code, look it up again.
ListBox* Find(HWND hwnd)
{
    auto it = Lists().find(hwnd);
    return it == Lists().end() ? nullptr : &it->second;
}

// Owners answer drawing and colour messages with any call, destroying the list included.
bool Alive(HWND hwnd, const ListBox& lb) { return Find(hwnd) == &lb; }

// Compared without regard to case, as window class names are. WM_NCCREATE uses this to decide
// whether the creation parameter is a combo box handle.
bool IsDroppedList(HWND hwnd)
{
    char name[32] = {};
    GetClassNameA(hwnd, name, sizeof(name));
    return strcasecmp(name, kDroppedListClass) == 0;
}

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }

bool OwnerDrawn(HWND hwnd) { return (StyleOf(hwnd) & LBS_OWNERDRAWFIXED) != 0; }

// Owner-drawn lists hold bare values unless LBS_HASSTRINGS is also given; a list drawn here has
// strings whatever that bit says.
bool HasStrings(HWND hwnd)
{
    const DWORD style = StyleOf(hwnd);
    return !(style & LBS_OWNERDRAWFIXED) || (style & LBS_HASSTRINGS);
}

int Count(const ListBox& lb) { return static_cast<int>(lb.items.size()); }

// The index comes from a message's wParam, so a caller's -1 arrives as a huge unsigned value. The
// signed cast turns it back into -1, which the range check refuses.
bool Valid(const ListBox& lb, WPARAM index)
{
    const auto i = static_cast<std::intptr_t>(index);
    return i >= 0 && i < Count(lb);
}

// Whole rows that fit: a client height of 100 with rows of 16 gives 6, and the cut-off seventh is
// not counted. At least 1 is answered, so paging and EnsureShown still work in a window shorter
// than one row.
int Rows(HWND hwnd, const ListBox& lb)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    return std::max(1, static_cast<int>(client.bottom) / lb.itemHeight);
}

// The largest top that leaves no empty rows at the end: 10 items with 6 rows give 4, and a list
// that fits gives 0.
int MaxTop(HWND hwnd, const ListBox& lb) { return std::max(0, Count(lb) - Rows(hwnd, lb)); }

// The text with its single-byte capitals made small; the bytes of double-byte characters
// (whose second byte may look like a capital) stay as they are.
std::string Fold(const char* text, std::size_t length)
{
    std::string out(text, length);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto byte = static_cast<unsigned char>(out[i]);
        // Steps over the second byte of a pair so that it is not folded. A lead byte at the very
        // end has no partner and is kept as it is.
        if (lc::win::IsLeadByteOfSystemCodePage(byte) && i + 1 < out.size())
            ++i;
        else if (byte >= 'A' && byte <= 'Z')
            out[i] = static_cast<char>(byte - 'A' + 'a');
    }
    return out;
}

std::string Fold(const std::string& text) { return Fold(text.data(), text.size()); }

// Case-insensitive for single-byte letters, in byte order otherwise.
int CompareNoCase(const std::string& a, const std::string& b)
{
    return Fold(a).compare(Fold(b));
}

// Only the first n bytes of the text are folded and compared, so "Alp" matches "alphabet". A text
// shorter than the prefix is ruled out before Fold could read past its end.
bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    const std::size_t n = std::strlen(prefix);
    return n <= text.size() && Fold(text.data(), n) == Fold(prefix, n);
}

// Searches the items after `start` (-1: from the first), wrapping around once.
LRESULT FindItem(HWND hwnd, const ListBox& lb, WPARAM start, LPARAM key, bool exact)
{
    const int count = Count(lb);
    if (count == 0)
        return LB_ERR;
    const bool strings = HasStrings(hwnd);
    // With strings the key is a pointer to text, so 0 cannot be searched for. Without strings the
    // key is a plain value and 0 is a legitimate one.
    if (strings && key == 0)
        return LB_ERR;
    int from = static_cast<int>(static_cast<std::intptr_t>(start));
    // A start outside the items, such as one left over from a longer list, searches from the first
    // item instead of failing.
    if (from < -1 || from >= count)
        from = -1;
    for (int step = 1; step <= count; ++step) {
        // The start item itself is tried last. With 5 items and from = 3 the order is 4, 0, 1, 2,
        // 3; with from = -1 it is 0 to 4.
        const int i = (from + step) % count;
        const Item& item = lb.items[static_cast<std::size_t>(i)];
        if (!strings) {
            if (item.data == static_cast<ULONG_PTR>(key))
                return i;
            continue;
        }
        const char* text = reinterpret_cast<const char*>(key);
        if (exact ? CompareNoCase(item.text, text) == 0 : StartsWithNoCase(item.text, text))
            return i;
    }
    return LB_ERR;
}

// The item a typed character jumps to: the next one after the selection that starts with it.
int FindByChar(HWND hwnd, const ListBox& lb, char c)
{
    // Only printable single-byte characters jump (not Enter, Esc or parts of double bytes).
    const auto byte = static_cast<unsigned char>(c);
    if (!HasStrings(hwnd) || byte < 0x20 || byte >= 0x7F)
        return -1;
    const char prefix[2] = {c, 0};
    // A selection of -1 passes through WPARAM and is read back as -1, so the search begins at the
    // first item. Typing the same letter again moves on to the next match, since the current item
    // is tried last.
    const LRESULT found = FindItem(hwnd, lb, static_cast<WPARAM>(lb.sel),
                                   reinterpret_cast<LPARAM>(prefix), false);
    return static_cast<int>(found);
}

// The parent handles the message before this returns and may destroy the list in doing so. Callers
// that go on afterwards must look the list up again.
void Notify(HWND hwnd, WORD code)
{
    if (!(StyleOf(hwnd) & LBS_NOTIFY))
        return;
    const HWND parent = GetParent(hwnd);
    if (parent)
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code),
                     static_cast<LPARAM>(hwnd));
}

// Who draws and measures owner-drawn items: the list box's parent, or for a dropped list the
// combo box's parent, told it is the combo box.
struct Owner {
    HWND window;
    UINT type;
    UINT id;
    HWND control;
};

Owner OwnerOf(HWND hwnd, const ListBox& lb)
{
    // The combo box's own parent is asked, and control names the combo box, so the owner need not
    // know that a separate list window exists.
    if (lb.combo)
        return Owner{GetParent(lb.combo), ODT_COMBOBOX, static_cast<UINT>(GetDlgCtrlID(lb.combo)),
                     lb.combo};
    return Owner{GetParent(hwnd), ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(hwnd)), hwnd};
}

// In client coordinates, relative to the top row: with top = 3 and rows of 16, item 5 spans y 32
// to 48. Items above the top get a negative y.
RECT ItemRect(HWND hwnd, const ListBox& lb, int index)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    const int y = (index - lb.top) * lb.itemHeight;
    return RECT{0, y, client.right, y + lb.itemHeight};
}

// The extra row covers the one cut off at the bottom edge, which Rows leaves out but which still
// has visible pixels.
bool ItemShown(HWND hwnd, const ListBox& lb, int index)
{
    return index >= lb.top && index < lb.top + Rows(hwnd, lb) + 1 && index < Count(lb);
}

void DrawOne(HWND hwnd, const ListBox& lb, HDC dc, int index, UINT action, HBRUSH background)
{
    const RECT rect = ItemRect(hwnd, lb, index);
    const bool selected = index == lb.sel;
    const bool focus = lb.focused && selected;
    // The owner paints the whole row, background and selection included, so nothing is drawn here
    // before or after it. The message is synchronous, which is why a pointer to the local
    // structure can be passed, and why callers check Alive before the next row.
    if (OwnerDrawn(hwnd)) {
        const Owner owner = OwnerOf(hwnd, lb);
        DRAWITEMSTRUCT dis{};
        dis.CtlType = owner.type;
        dis.CtlID = owner.id;
        dis.itemID = static_cast<UINT>(index);
        dis.itemAction = action;
        dis.itemState = (selected ? ODS_SELECTED : 0) | (focus ? ODS_FOCUS : 0) |
                        (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
        dis.hwndItem = owner.control;
        dis.hDC = dc;
        dis.rcItem = rect;
        dis.itemData = lb.items[static_cast<std::size_t>(index)].data;
        SendMessageA(owner.window, WM_DRAWITEM, owner.id, reinterpret_cast<LPARAM>(&dis));
        return;
    }
    COLORREF text = GetSysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    if (selected) {
        FillSolid(dc, rect, GetSysColor(COLOR_HIGHLIGHT));
        text = GetSysColor(COLOR_HIGHLIGHTTEXT);
    } else {
        FillRect(dc, &rect, background);
    }
    RECT inner = rect;
    inner.left += 2;
    DrawItemText(dc, inner, lb.items[static_cast<std::size_t>(index)].text, text);
}

// Reads the live style bit, which ShowScrollBar changes. It tells whether the bar is there now;
// wantsBar remembers whether the list was created to have one.
bool BarShown(HWND hwnd) { return (StyleOf(hwnd) & WS_VSCROLL) != 0; }

// Answers the brush for unselected rows. A brush supplied by the parent remains the parent's and
// own stays 0; otherwise a new brush is made and also stored in own, and the caller must delete
// it.
HBRUSH Background(HWND hwnd, const ListBox& lb, HDC dc, HBRUSH* own)
{
    *own = 0;
    const HWND asker = lb.combo ? lb.combo : hwnd;
    const HBRUSH given = AskParentBrush(asker, WM_CTLCOLORLISTBOX, dc);
    if (given)
        return given;
    *own = MakeSysBrush(COLOR_WINDOW);
    return *own;
}

// The frame: a border, drawn through the whole-window DC, and the bar.
void PaintFrame(HWND hwnd)
{
    if (StyleOf(hwnd) & WS_BORDER) {
        if (const HDC dc = GetWindowDC(hwnd)) {
            RECT window{};
            GetWindowRect(hwnd, &window);
            // GetWindowRect answers screen coordinates while the window DC starts at the window's
            // corner, so the rectangle is moved to 0, 0.
            const RECT whole{0, 0, window.right - window.left, window.bottom - window.top};
            const HBRUSH frame = MakeSysBrush(COLOR_WINDOWFRAME);
            FrameRect(dc, &whole, frame);
            DeleteObject(frame);
            ReleaseDC(hwnd, dc);
        }
    }
    PaintFrameScrollBars(hwnd);
}

// Fills the exposed area, then draws the rows that touch it. Asking for the brush and drawing
// owner-drawn rows both send messages that can destroy the list, so lb is checked again after each
// of them, while the DC is restored and released in any case.
void Paint(HWND hwnd, const ListBox& lb)
{
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(hwnd, &ps);
    if (!dc)
        return;
    const HGDIOBJ oldFont = lb.font ? SelectObject(dc, lb.font) : 0;
    HBRUSH own = 0;
    const HBRUSH background = Background(hwnd, lb, dc, &own);
    if (Alive(hwnd, lb)) {
        FillRect(dc, &ps.rcPaint, background);
        const int last = lb.top + Rows(hwnd, lb) + 1;
        // One row beyond Rows is drawn for the partly visible one. Alive comes before Count
        // because Count reads lb, which is gone once the list is destroyed.
        for (int i = lb.top; i < last && Alive(hwnd, lb) && i < Count(lb); ++i) {
            const RECT r = ItemRect(hwnd, lb, i);
            if (r.bottom > ps.rcPaint.top && r.top < ps.rcPaint.bottom)
                DrawOne(hwnd, lb, dc, i, ODA_DRAWENTIRE, background);
        }
    }
    if (own)
        DeleteObject(own);
    if (oldFont)
        SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
    // Tests the window itself, since the list may have been destroyed during drawing; EndPaint
    // above still has to run to match BeginPaint.
    if (IsWindow(hwnd))
        PaintFrame(hwnd);
}

// Redraws the given items at once (selection or focus changes), as ODA_SELECT / ODA_FOCUS.
void RedrawItems(HWND hwnd, const ListBox& lb, int a, int b, UINT action)
{
    if (!IsWindowVisible(hwnd))
        return;
    const HDC dc = GetDC(hwnd);
    if (!dc)
        return;
    const HGDIOBJ oldFont = lb.font ? SelectObject(dc, lb.font) : 0;
    HBRUSH own = 0;
    const HBRUSH background = Background(hwnd, lb, dc, &own);
    if (Alive(hwnd, lb) && a >= 0 && ItemShown(hwnd, lb, a))
        DrawOne(hwnd, lb, dc, a, action, background);
    // When a and b are the same item, as in focus changes, it is drawn once. A b of -1 means there
    // is no second item, for example when the selection is cleared.
    if (Alive(hwnd, lb) && b >= 0 && b != a && ItemShown(hwnd, lb, b))
        DrawOne(hwnd, lb, dc, b, action, background);
    if (own)
        DeleteObject(own);
    if (oldFont)
        SelectObject(dc, oldFont);
    ReleaseDC(hwnd, dc);
}

void UpdateBar(HWND hwnd, ListBox& lb)
{
    // Deleting items or enlarging the window can leave top too far down. With 6 rows and top = 4,
    // going from 10 items to 9 lowers MaxTop to 3, and top follows.
    lb.top = std::clamp(lb.top, 0, MaxTop(hwnd, lb));
    if (!lb.wantsBar)
        return;
    const int rows = Rows(hwnd, lb);
    const bool overflow = Count(lb) > rows;
    // The bar is switched only when its state has to change. ShowScrollBar resizes the client
    // area, and the WM_SIZE that follows enters this function again; by then the bar matches, so
    // the nested call does not switch it once more.
    if (overflow != BarShown(hwnd)) {
        ShowScrollBar(hwnd, SB_VERT, overflow ? TRUE : FALSE);
        ListBox* again = Find(hwnd);  // WM_SIZE ran in between
        if (!again)
            return;
    }
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // The range is inclusive, so the last position is nMax - nPage + 1. With 10 items and 6 rows
    // that is 9 - 6 + 1 = 4, the same as MaxTop, so the thumb and top agree at the end.
    info.nMax = std::max(Count(lb) - 1, 0);
    info.nPage = static_cast<UINT>(rows);
    info.nPos = lb.top;
    SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
}

// Takes any number and clamps it, so callers can pass top - 1 or top + rows without checking the
// ends. An unchanged top returns early and causes no repaint.
void SetTop(HWND hwnd, ListBox& lb, int top)
{
    top = std::clamp(top, 0, MaxTop(hwnd, lb));
    if (top == lb.top)
        return;
    lb.top = top;
    UpdateBar(hwnd, lb);
    InvalidateRect(hwnd, nullptr, TRUE);
}

// Scrolls as little as possible: an item above becomes the first row, an item below the last. With
// 6 rows and top = 0, item 8 gives top = 8 - 6 + 1 = 3.
void EnsureShown(HWND hwnd, ListBox& lb, int index)
{
    if (index < 0)
        return;
    const int rows = Rows(hwnd, lb);
    if (index < lb.top)
        SetTop(hwnd, lb, index);
    else if (index >= lb.top + rows)
        SetTop(hwnd, lb, index - rows + 1);
}

// Moves the selection (no notification) and redraws the two items concerned.
void Select(HWND hwnd, ListBox& lb, int index)
{
    if (index == lb.sel)
        return;
    const int old = lb.sel;
    // Set before anything is redrawn, because DrawOne compares each index with lb.sel: the old
    // item must already count as unselected and the new one as selected.
    lb.sel = index;
    const int topBefore = lb.top;
    EnsureShown(hwnd, lb, index);
    // If bringing the item into view scrolled the list, SetTop has already invalidated the whole
    // client area and the coming paint shows both items.
    if (lb.top == topBefore)
        RedrawItems(hwnd, lb, old, index, ODA_SELECT);
}

// A selection the user made: moved, shown, and reported.
void UserSelect(HWND hwnd, ListBox& lb, int index)
{
    // Choosing the item already selected is not a change, so it sends no LBN_SELCHANGE. This
    // covers an arrow key pressed at either end of the list, where the index is clamped to the
    // current one.
    if (index < 0 || index >= Count(lb) || index == lb.sel)
        return;
    Select(hwnd, lb, index);
    Notify(hwnd, LBN_SELCHANGE);
}

// Answers -1 both outside the client area and in the blank space below the last item, so callers
// that treat the two differently must test the point themselves.
int IndexAt(HWND hwnd, const ListBox& lb, POINT p)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    if (p.x < 0 || p.x >= client.right || p.y < 0 || p.y >= client.bottom)
        return -1;
    const int index = lb.top + p.y / lb.itemHeight;
    return index < Count(lb) ? index : -1;
}

// Shared by LB_ADDSTRING and LB_INSERTSTRING; answers the index where the item landed. In a list
// without strings lParam is the item's value, and sorted has no effect as there is no text to
// compare.
LRESULT Insert(HWND hwnd, ListBox& lb, int index, LPARAM lParam, bool sorted)
{
    if (lb.items.size() >= kMaxItems)
        return LB_ERRSPACE;
    Item item;
    if (HasStrings(hwnd)) {
        if (lParam == 0)
            return LB_ERR;
        item.text = reinterpret_cast<const char*>(lParam);
    } else {
        item.data = static_cast<ULONG_PTR>(lParam);
    }
    if (index < 0 || index > Count(lb))
        index = Count(lb);
    if (sorted && HasStrings(hwnd)) {
        // Finds the place after all equal texts, so equal items keep the order in which they were
        // added. Adding "PEAR" to "apple", "Pear" gives index 2. The search relies on the items
        // already being in this order.
        const auto at = std::upper_bound(
            lb.items.begin(), lb.items.end(), item,
            [](const Item& a, const Item& b) { return CompareNoCase(a.text, b.text) < 0; });
        index = static_cast<int>(at - lb.items.begin());
    }
    try {
        lb.items.insert(lb.items.begin() + index, std::move(item));
    } catch (const std::bad_alloc&) {
        return LB_ERRSPACE;
    }
    // Keeps the same item selected when one is put at or before it: with sel = 2, an insertion at
    // 2 makes it 3. A sel of -1 stays, since index is never negative here.
    if (lb.sel >= index)
        ++lb.sel;
    UpdateBar(hwnd, lb);
    InvalidateRect(hwnd, nullptr, TRUE);
    return index;
}

LRESULT Delete(HWND hwnd, ListBox& lb, WPARAM index)
{
    if (!Valid(lb, index))
        return LB_ERR;
    const int i = static_cast<int>(index);
    lb.items.erase(lb.items.begin() + i);
    // Deleting the selected item leaves nothing selected, without notifying the parent. Deleting
    // an earlier one shifts sel down so that it stays on the same item.
    if (lb.sel == i)
        lb.sel = -1;
    else if (lb.sel > i)
        --lb.sel;
    UpdateBar(hwnd, lb);
    InvalidateRect(hwnd, nullptr, TRUE);
    return Count(lb);
}

LRESULT GetText(HWND hwnd, const ListBox& lb, WPARAM index, LPARAM buffer)
{
    if (!Valid(lb, index) || buffer == 0)
        return LB_ERR;
    const Item& item = lb.items[index];
    char* out = reinterpret_cast<char*>(buffer);
    // Without strings the buffer receives the raw value, as many bytes as a ULONG_PTR has, and no
    // terminator.
    if (!HasStrings(hwnd)) {
        std::memcpy(out, &item.data, sizeof(item.data));
        return sizeof(item.data);
    }
    // Copies the terminator too, so the caller's buffer must hold one byte more than the length
    // LB_GETTEXTLEN answers.
    std::memcpy(out, item.text.c_str(), item.text.size() + 1);
    return static_cast<LRESULT>(item.text.size());
}

// Asks the owner once, for all rows, since they share one height. The present height is filled in
// beforehand, so an owner that does not answer leaves it as it was.
void MeasureItems(HWND hwnd, ListBox& lb)
{
    const Owner owner = OwnerOf(hwnd, lb);
    RECT client{};
    GetClientRect(hwnd, &client);
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = owner.type;
    mis.CtlID = owner.id;
    mis.itemID = 0;
    mis.itemWidth = static_cast<UINT>(client.right);
    mis.itemHeight = static_cast<UINT>(lb.itemHeight);
    SendMessageA(owner.window, WM_MEASUREITEM, owner.id, reinterpret_cast<LPARAM>(&mis));
    if (mis.itemHeight >= 1 && mis.itemHeight <= kMaxItemHeight)
        lb.itemHeight = static_cast<int>(mis.itemHeight);
}

// Esc and Enter belong to the dialog holding the list, whichever item has the keyboard.
bool ForwardDialogKey(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // True means the key is used up, and that holds even when there is no parent to send it to.
    // The list itself then does nothing with it.
    if (message != WM_KEYDOWN || (wParam != VK_ESCAPE && wParam != VK_RETURN))
        return false;
    const HWND parent = GetParent(hwnd);
    if (parent)
        SendMessageA(parent, message, wParam, lParam);
    return true;
}

// The coordinates are signed: while the mouse is captured, points left of or above the client area
// arrive as negative numbers.
POINT PointOf(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

RECT ClientOf(HWND hwnd)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    return client;
}

bool InRect(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

void Scroll(HWND hwnd, ListBox& lb, WPARAM wParam)
{
    const int rows = Rows(hwnd, lb);
    switch (static_cast<int>(LOWORD(wParam))) {
    case SB_LINEUP:
        SetTop(hwnd, lb, lb.top - 1);
        break;
    case SB_LINEDOWN:
        SetTop(hwnd, lb, lb.top + 1);
        break;
    case SB_PAGEUP:
        SetTop(hwnd, lb, lb.top - rows);
        break;
    case SB_PAGEDOWN:
        SetTop(hwnd, lb, lb.top + rows);
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        // The position is the signed upper half of wParam, which is why the number of items is
        // limited to 32767.
        SetTop(hwnd, lb, static_cast<SHORT>(HIWORD(wParam)));
        break;
    case SB_TOP:
        SetTop(hwnd, lb, 0);
        break;
    case SB_BOTTOM:
        SetTop(hwnd, lb, MaxTop(hwnd, lb));
        break;
    default:
        break;
    }
}

// Works in two modes. A list tracking for its combo box follows the pointer and reports to the
// combo box by private messages; an ordinary list selects from press to release and notifies its
// parent at the end.
LRESULT MouseMessage(HWND hwnd, ListBox& lb, UINT message, POINT p)
{
    const int index = IndexAt(hwnd, lb, p);
    if (lb.comboTracking) {
        switch (message) {
        case WM_MOUSEMOVE:
            if (index >= 0)
                Select(hwnd, lb, index);
            break;
        // A press is tried as an item, then as the list's own scroll bar, and otherwise cancels
        // the drop if it is outside the client area. A press in the blank space below the items
        // does nothing.
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (index >= 0)
                Select(hwnd, lb, index);
            else if (OnFrameBar(hwnd, p))
                StartFrameBarAt(hwnd, p, AfterPress::KeepMouse);
            else if (!InRect(ClientOf(hwnd), p))
                SendMessageA(lb.combo, kMsgListCancel, 0, 0);
            break;
        // A release away from the items is ignored and the list stays open.
        case WM_LBUTTONUP:
            if (index >= 0)
                SendMessageA(lb.combo, kMsgListPicked, static_cast<WPARAM>(index), 0);
            break;
        default:
            break;
        }
        return 0;
    }
    switch (message) {
    case WM_LBUTTONDOWN:
        SetFocus(hwnd);
        // Changing the focus sends messages to other windows, and their handlers may have
        // destroyed this list.
        if (!Find(hwnd))
            return 0;
        if (index < 0)
            return 0;
        // Must be stored before Select changes sel, or the release would see no difference and the
        // parent would not be told.
        lb.selAtDown = lb.sel;
        lb.tracking = true;
        SetCapture(hwnd);
        Select(hwnd, lb, index);
        return 0;
    case WM_MOUSEMOVE:
        if (!lb.tracking)
            return 0;
        if (index >= 0) {
            Select(hwnd, lb, index);
        } else if (p.y < 0 && lb.top > 0) {
            // Dragged above or below the list: the next hidden row comes into view, selected.
            Select(hwnd, lb, lb.top - 1);
        } else if (p.y >= ClientOf(hwnd).bottom && lb.top + Rows(hwnd, lb) < Count(lb)) {
            // This index is just below the last whole row, so Select scrolls by one. With 10
            // items, 6 rows and top = 2, item 8 is selected and top becomes 3. Each further mouse
            // move outside the list advances another row.
            Select(hwnd, lb, lb.top + Rows(hwnd, lb));
        }
        return 0;
    case WM_LBUTTONUP:
        if (!lb.tracking)
            return 0;
        lb.tracking = false;
        if (GetCapture() == hwnd)
            ReleaseCapture();
        // Releasing the capture sends WM_CAPTURECHANGED, so the list is looked up again before its
        // selection is read.
        if (ListBox* again = Find(hwnd); again && again->sel != again->selAtDown)
            Notify(hwnd, LBN_SELCHANGE);
        return 0;
    case WM_LBUTTONDBLCLK:
        SetFocus(hwnd);
        if (!Find(hwnd) || index < 0)
            return 0;
        // The first press of the double click has normally selected the item already, so this
        // usually does nothing and only LBN_DBLCLK follows.
        UserSelect(hwnd, lb, index);
        if (Find(hwnd))
            Notify(hwnd, LBN_DBLCLK);
        return 0;
    default:
        return 0;
    }
}

// One procedure for the three list classes. State is made in WM_NCCREATE and dropped in
// WM_NCDESTROY; messages outside that span get default handling. In between, the frame's scroll
// bars see each message first, then the dialog keys are passed on, and what is left is handled
// here.
LRESULT ListBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        ListBox fresh;
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // The creation parameter is read as a combo box handle only for the dropped list's class.
        // In other lists it may be anything the creator passed, so it is ignored.
        if (cs && cs->lpCreateParams && IsDroppedList(hwnd))
            fresh.combo = static_cast<HWND>(reinterpret_cast<std::uintptr_t>(cs->lpCreateParams));
        Lists()[hwnd] = std::move(fresh);
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    ListBox* found = Find(hwnd);
    if (!found || message == WM_NCDESTROY) {
        if (message == WM_NCDESTROY) {
            Lists().erase(hwnd);
            HandleFrameScrollBars(hwnd, message, wParam, lParam, nullptr);
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    ListBox& lb = *found;
    if (LRESULT answer = 0; HandleFrameScrollBars(hwnd, message, wParam, lParam, &answer))
        return answer;
    // Handling the frame's bars can send messages whose receivers destroy the list, and lb would
    // then refer to an erased entry.
    if (!Find(hwnd))
        return DefWindowProcA(hwnd, message, wParam, lParam);
    if (!lb.combo && ForwardDialogKey(hwnd, message, wParam, lParam))
        return 0;
    switch (message) {
    case WM_CREATE:
        // Remembered now because UpdateBar, just below, may hide the bar and so clear the style
        // bit this is read from.
        lb.wantsBar = (StyleOf(hwnd) & WS_VSCROLL) != 0;
        if (OwnerDrawn(hwnd) && !lb.combo)
            MeasureItems(hwnd, lb);
        UpdateBar(hwnd, lb);
        return 0;
    case WM_SIZE:
        UpdateBar(hwnd, lb);
        return 0;
    case WM_PAINT:
        Paint(hwnd, lb);
        return 0;
    case WM_ERASEBKGND:
        // Says the background is erased, although nothing was drawn: Paint fills it itself, with
        // the brush the parent supplies.
        return 1;
    case WM_SETFOCUS:
        lb.focused = true;
        RedrawItems(hwnd, lb, lb.sel, lb.sel, ODA_FOCUS);
        return 0;
    case WM_KILLFOCUS:
        lb.focused = false;
        RedrawItems(hwnd, lb, lb.sel, lb.sel, ODA_FOCUS);
        return 0;
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETDLGCODE:
        // Asks the dialog to leave arrow keys and characters to the list, which would otherwise be
        // used to move between controls.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
        lb.font = static_cast<HFONT>(wParam);
        // Rows follow the font; owner-drawn rows keep what their owner measured.
        if (!OwnerDrawn(hwnd)) {
            // A measured height of 0 means failure, and the old row height is kept.
            const int height = FontLineHeight(hwnd, lb.font);
            if (height >= 1 && height <= kMaxItemHeight)
                lb.itemHeight = height;
            UpdateBar(hwnd, lb);
        }
        if (lParam)
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return static_cast<LRESULT>(lb.font);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
        return MouseMessage(hwnd, lb, message, PointOf(lParam));
    case WM_CAPTURECHANGED:
        // lParam is the window gaining the capture. The list taking it again itself is not a loss.
        if (static_cast<HWND>(lParam) != hwnd) {
            lb.tracking = false;
            if (lb.comboTracking) {
                // Someone else took the mouse: the drop is over.
                lb.comboTracking = false;
                SendMessageA(lb.combo, kMsgListCancel, 0, 0);
            }
        }
        return 0;
    case WM_VSCROLL:
        // A nonzero lParam names a scroll bar control; the bar in the list's own frame sends 0.
        if (lParam == 0)
            Scroll(hwnd, lb, wParam);
        return 0;
    case WM_KEYDOWN: {
        const int to = MoveIndexForKey(static_cast<int>(wParam), lb.sel, Count(lb),
                                       Rows(hwnd, lb));
        if (to >= 0)
            UserSelect(hwnd, lb, to);
        return 0;
    }
    case WM_CHAR: {
        const int to = FindByChar(hwnd, lb, static_cast<char>(wParam));
        if (to >= 0)
            UserSelect(hwnd, lb, to);
        return 0;
    }
    case LB_ADDSTRING:
        return Insert(hwnd, lb, -1, lParam, (StyleOf(hwnd) & LBS_SORT) != 0);
    case LB_INSERTSTRING: {
        // Here -1 means at the end, and other indexes outside 0..Count are refused. The item goes
        // exactly where asked, even in a list with LBS_SORT.
        const auto index = static_cast<std::intptr_t>(wParam);
        if (index < -1 || index > Count(lb))
            return LB_ERR;
        return Insert(hwnd, lb, static_cast<int>(index), lParam, false);
    }
    case LB_DELETESTRING:
        return Delete(hwnd, lb, wParam);
    case LB_RESETCONTENT:
        lb.items.clear();
        lb.sel = -1;
        lb.top = 0;
        UpdateBar(hwnd, lb);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case LB_GETCOUNT:
        return Count(lb);
    case LB_SETCURSEL:
        // Clearing the selection answers LB_ERR even though it works, so callers cannot take that
        // answer as a failure for -1.
        if (static_cast<std::intptr_t>(wParam) == -1) {
            Select(hwnd, lb, -1);
            return LB_ERR;
        }
        if (!Valid(lb, wParam))
            return LB_ERR;
        Select(hwnd, lb, static_cast<int>(wParam));
        return static_cast<LRESULT>(wParam);
    case LB_GETCURSEL:
        return lb.sel;
    case LB_GETTEXT:
        return GetText(hwnd, lb, wParam, lParam);
    case LB_GETTEXTLEN:
        if (!Valid(lb, wParam))
            return LB_ERR;
        return HasStrings(hwnd) ? static_cast<LRESULT>(lb.items[wParam].text.size())
                                : static_cast<LRESULT>(sizeof(ULONG_PTR));
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        return FindItem(hwnd, lb, wParam, lParam, message == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
        // Selects the match without LBN_SELCHANGE: only choices made by the user are reported.
        const LRESULT found = FindItem(hwnd, lb, wParam, lParam, false);
        if (found >= 0)
            Select(hwnd, lb, static_cast<int>(found));
        return found;
    }
    case LB_GETITEMDATA:
        return Valid(lb, wParam) ? static_cast<LRESULT>(lb.items[wParam].data) : LB_ERR;
    case LB_SETITEMDATA:
        if (!Valid(lb, wParam))
            return LB_ERR;
        lb.items[wParam].data = static_cast<ULONG_PTR>(lParam);
        return LB_OKAY;
    case LB_GETTOPINDEX:
        return lb.top;
    case LB_SETTOPINDEX:
        if (!Valid(lb, wParam))
            return LB_ERR;
        // Clamped to MaxTop, so LB_OKAY does not promise that this item became the first row: with
        // 10 items and 6 rows, asking for 8 gives 4.
        SetTop(hwnd, lb, static_cast<int>(wParam));
        return LB_OKAY;
    case LB_GETITEMHEIGHT:
        return lb.itemHeight;
    case LB_SETITEMHEIGHT: {
        const int height = LOWORD(static_cast<std::uintptr_t>(lParam));
        if (height < 1 || height > kMaxItemHeight)
            return LB_ERR;
        lb.itemHeight = height;
        UpdateBar(hwnd, lb);
        InvalidateRect(hwnd, nullptr, TRUE);
        return LB_OKAY;
    }
    case kMsgListTrack:
        // A dropped list shows the caret on its selection, as a focused list does: owners
        // count those focus drawings.
        if (wParam) {
            SetCapture(hwnd);
            // Taking the capture notifies the window that had it, whose handler may end this list,
            // so it is looked up again before the flags are set.
            if (ListBox* again = Find(hwnd)) {
                again->comboTracking = true;
                again->focused = true;
            }
        } else {
            // Cleared before the capture is released. WM_CAPTURECHANGED would otherwise find
            // comboTracking still set and send the combo box a cancel for a drop it is ending
            // itself.
            lb.comboTracking = false;
            lb.focused = false;
            if (GetCapture() == hwnd)
                ReleaseCapture();
        }
        return 0;
    // Moves the selection for a key the combo box received and answers the new index, or LB_ERR
    // for a key that does not move. Nothing is notified.
    case kMsgListMoveKey: {
        const int to = MoveIndexForKey(static_cast<int>(wParam), lb.sel, Count(lb),
                                       Rows(hwnd, lb));
        if (to >= 0)
            Select(hwnd, lb, to);
        return to >= 0 ? to : LB_ERR;
    }
    case kMsgListFindChar:
        return FindByChar(hwnd, lb, static_cast<char>(wParam));
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

}  // namespace


namespace lc::win::listctl {

// Answers 0 when no DC or metrics can be had, which callers must treat as no answer and not as a
// height. A font of 0 measures whatever font the DC has.
int FontLineHeight(HWND window, HFONT font)
{
    const HDC dc = GetDC(window);
    if (!dc)
        return 0;
    const HGDIOBJ old = font ? SelectObject(dc, font) : 0;
    TEXTMETRICA metrics{};
    const bool ok = GetTextMetricsA(dc, &metrics) != FALSE;
    if (old)
        SelectObject(dc, old);
    ReleaseDC(window, dc);
    return ok ? static_cast<int>(metrics.tmHeight) : 0;
}

// The caller owns the new brush and must delete it.
HBRUSH MakeSysBrush(int colorIndex) { return CreateSolidBrush(GetSysColor(colorIndex)); }

void FillSolid(HDC dc, const RECT& rect, COLORREF color)
{
    const HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

// Draws on one line, centred vertically, over the background already there. DT_NOPREFIX keeps an
// ampersand in the text as a character instead of underlining the next one. The DC's colour and
// mode are put back, so rows do not affect one another.
void DrawItemText(HDC dc, const RECT& rect, const std::string& text, COLORREF color)
{
    if (text.empty())
        return;
    const COLORREF oldColor = SetTextColor(dc, color);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    RECT box = rect;
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &box,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColor);
}

HBRUSH AskParentBrush(HWND control, UINT message, HDC dc)
{
    const HWND parent = GetParent(control);
    if (!parent)
        return 0;
    const LRESULT answer =
        SendMessageA(parent, message, static_cast<WPARAM>(dc), static_cast<LPARAM>(control));
    const auto brush = static_cast<HBRUSH>(answer);
    // Parents that do not handle the message may answer anything. The answer counts only if it is
    // positive, survives the conversion to HBRUSH and back, and names a live brush; otherwise the
    // caller falls back to its own.
    if (answer <= 0 || static_cast<LRESULT>(brush) != answer || GetObjectType(brush) != OBJ_BRUSH)
        return 0;
    return brush;
}

// Answers the index a key leads to, or -1 when the list is empty or the key does not move. With
// nothing selected, End goes to the last item and the other movement keys to the first.
int MoveIndexForKey(int key, int current, int count, int page)
{
    if (count <= 0)
        return -1;
    int to = -1;
    switch (key) {
    case VK_UP:
        to = current < 0 ? 0 : current - 1;
        break;
    case VK_DOWN:
        to = current < 0 ? 0 : current + 1;
        break;
    case VK_HOME:
        to = 0;
        break;
    case VK_END:
        to = count - 1;
        break;
    case VK_PRIOR:
        to = current < 0 ? 0 : current - std::max(page - 1, 1);
        break;
    case VK_NEXT:
        // A page is one row less than what fits, so a row of the old view stays visible: with 6
        // rows, item 2 leads to 7. In a window of one row the step is still 1. With only 7 items
        // the clamp below makes that 6.
        to = current < 0 ? 0 : current + std::max(page - 1, 1);
        break;
    default:
        return -1;
    }
    return std::clamp(to, 0, count - 1);
}

// The dropped list is registered without CS_DBLCLKS, so quick presses in it arrive as ordinary
// ones. Registration stops at the first class that fails.
BOOL EnsureListBoxClasses()
{
    // The file chooser's list is a list box under the name its hooks look it up by.
    const bool ok = EnsureOneClass("LISTBOX", ListBoxProc, CS_DBLCLKS) &&
                    EnsureOneClass(kFileListClass, ListBoxProc, CS_DBLCLKS) &&
                    EnsureOneClass(kDroppedListClass, ListBoxProc, CS_SAVEBITS);
    return ok ? TRUE : FALSE;
}

}  // namespace lc::win::listctl

namespace lc::win {

// Answers TRUE only if the list box, combo box and scroll bar classes are all there; a failure
// stops the ones after it from being tried.
BOOL EnsureListControlClasses()
{
    const bool ok = EnsureListBoxClasses() && EnsureComboBoxClass() && EnsureScrollBarClass();
    return ok ? TRUE : FALSE;
}

}  // namespace lc::win
