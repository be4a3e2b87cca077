// The program's own dialog controls: icon button, rule, text and multi-column list.
#include "app/framework/CustomControls.h"

#include "app/framework/DialogRunner.h"
#include "foundation/ResourceStrings.h"
#include "platform/win/Controls.h"
#include "platform/win/Dialog.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/Version.h"
#include "platform/win/Window.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Implements four window procedures for dialog controls whose state hangs on the window itself.
// Small integers are kept as window properties under atoms, and a property that was never set
// reads as 0; the text control adds a window word of style flags and an optional global buffer.
// The list also needs strings and column edges, which live in a fixed array of slots found by
// window handle. WM_CREATE parses the window name as parameters and sets this state up, the
// message handlers change it and invalidate, painting reads it back, and WM_DESTROY releases it.
int GetIntProp(HWND hwnd, WORD atom)
{
    return static_cast<int>(GetPropA(hwnd, MAKEINTATOM(atom)));
}

// The integer travels in the handle value itself; nothing is allocated, so removing the property
// is all the cleanup it needs.
void SetIntProp(HWND hwnd, WORD atom, int value)
{
    SetPropA(hwnd, MAKEINTATOM(atom), static_cast<HANDLE>(value));
}

// The face colour of the program's controls: the button face where the system draws 3-D
// controls, the window colour elsewhere.
int FaceColourIndex()
{
    // The low byte of GetVersion is the major version, so platform kind 2 qualifies from major
    // version 4 on.
    if (g_platformKind == 1 || (g_platformKind == 2 && (GetVersion() & 0xFFu) > 3))
        return COLOR_BTNFACE;
    return COLOR_WINDOW;
}

void FillWithColour(HDC dc, const RECT& rect, int colourIndex)
{
    const HBRUSH brush = CreateSolidBrush(GetSysColor(colourIndex));
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

// ---- icon button ----

bool g_tracking = false;
// The side of the button on which the pointer was last seen during a press. One pair of flags
// serves all icon buttons, as one window at a time holds the capture.
bool g_pointerOutside = false;

bool PointInClient(HWND hwnd, LPARAM lParam)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    const int x = GET_X_LPARAM(lParam);
    // Sign-extended, because with the capture held the pointer can be above the control: a high
    // word of 0xFFFB means -5, not 65531. The right and bottom edges are exclusive.
    const int y = static_cast<SHORT>((lParam >> 16) & 0xFFFF);
    return x >= client.left && x < client.right && y >= client.top && y < client.bottom;
}

// No erase is requested since painting fills the whole client area, and UpdateWindow paints at
// once so that the press is seen immediately.
void ToggleDown(HWND hwnd)
{
    SetIntProp(hwnd, kIconButtonDown, GetIntProp(hwnd, kIconButtonDown) ? 0 : 1);
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
}

// Draws icon `id` of the resource library, else of the program's module, at the system icon
// size in the top-left corner; nothing when neither module has it.
void DrawButtonIcon(HDC dc, int id)
{
    // The first module that has the icon wins, which lets the resource library override the
    // program's own.
    for (HMODULE module : {lc::GetResourceLibrary(), lc::GetProgramModule()}) {
        const HICON icon = module != 0 ? LoadIconA(module, static_cast<WORD>(id)) : 0;
        if (icon != 0) {
            DrawIcon(dc, 0, 0, icon);
            DestroyIcon(icon);
            return;
        }
    }
}

// The icon on the face colour. Down and disabled looks blit over it, from a memory bitmap
// holding the icon of the id's group (its low three bits cleared) on the button face.
void PaintIconButton(HWND hwnd)
{
    PAINTSTRUCT ps{};
    const HDC dc = BeginPaint(hwnd, &ps);
    RECT client{};
    GetClientRect(hwnd, &client);
    FillWithColour(dc, client, FaceColourIndex());
    const int id = GetIntProp(hwnd, kIconButtonIconId);
    DrawButtonIcon(dc, id);
    const bool down = GetIntProp(hwnd, kIconButtonDown) != 0;
    const bool enabled = GetIntProp(hwnd, kIconButtonEnabled) != 0;
    // Down takes precedence over disabled when both hold. If the memory DC or the bitmap cannot be
    // created, the plain icon stays.
    if (down || !enabled) {
        const int width = GetSystemMetrics(SM_CXICON);
        const int height = GetSystemMetrics(SM_CYICON);
        const HDC memory = CreateCompatibleDC(dc);
        // Made from the window's DC: a fresh memory DC holds a monochrome bitmap, and a bitmap
        // compatible with that would lose the colours.
        const HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
        if (memory != 0 && bitmap != 0) {
            const HGDIOBJ old = SelectObject(memory, bitmap);
            const RECT all{0, 0, width, height};
            FillWithColour(memory, all, COLOR_BTNFACE);
            // Clearing the low three bits maps icons 128 to 135 to 128, so up to eight icons share
            // one mask picture.
            DrawButtonIcon(memory, id & 0xFFF8);
            if (down) {
                // DSxn inverts the exclusive-or of screen and source: pixels equal in both turn
                // white, and the others show where the icon differs from its group's picture.
                BitBlt(dc, 0, 0, width, height, memory, 0, 0, ROP_DSxn);
            } else {
                // The brush is selected for this one blit and the former one put back; a stock
                // brush is not deleted.
                const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(GRAY_BRUSH));
                BitBlt(dc, 0, 0, width, height, memory, 0, 0, ROP_0xBA0B09);
                SelectObject(dc, oldBrush);
            }
            // A bitmap cannot be deleted while it is selected into a DC, so the original goes back
            // first.
            SelectObject(memory, old);
        }
        if (bitmap != 0)
            DeleteObject(bitmap);
        if (memory != 0)
            DeleteDC(memory);
    }
    EndPaint(hwnd, &ps);
}

// ---- text control ----

HGLOBAL TextBuffer(HWND hwnd)
{
    // 0 means that the control has no reserved buffer and its text is kept by the default window
    // procedure.
    return static_cast<HGLOBAL>(GetPropA(hwnd, MAKEINTATOM(kTextBuffer)));
}

// "#n" with n a positive size: the size, else 0.
int ReservedSize(const char* text)
{
    // "#120" gives 120; "#", "#0", "#-5" and a name without '#' give 0.
    if (text == nullptr || text[0] != '#')
        return 0;
    short size = 0;
    if (std::sscanf(text + 1, "%hd", &size) != 1 || size <= 0)
        return 0;
    return size;
}

// The caller owns the font and must delete it; 0 comes back when creation fails.
HFONT CreateStyledFont(int height, int weight, bool italic, bool underline)
{
    HGDIOBJ base = GetStockObject(DEFAULT_GUI_FONT);
    LOGFONTA font{};
    // Falls back to the system font when the GUI font is missing or cannot be read.
    if (base == 0 || GetObjectA(base, sizeof font, &font) == 0)
        GetObjectA(GetStockObject(SYSTEM_FONT), sizeof font, &font);
    // A negative height asks for the character height without internal leading. Height 0 keeps
    // that of the base font.
    if (height != 0)
        font.lfHeight = -height;
    font.lfWeight = weight;
    font.lfItalic = italic ? 1 : 0;
    font.lfUnderline = underline ? 1 : 0;
    return CreateFontIndirectA(&font);
}

void PaintText(HWND hwnd)
{
    PAINTSTRUCT ps{};
    const HDC dc = BeginPaint(hwnd, &ps);
    // The low style word saved by WM_CREATE: the font height in the kTextHeightMask bits, the look
    // in the others.
    const WORD flags = GetWindowWord(hwnd, 0);
    RECT client{};
    GetClientRect(hwnd, &client);
    const int face = FaceColourIndex();
    FillWithColour(dc, client, face);
    const HFONT font = CreateStyledFont(flags & kTextHeightMask, (flags & kTextBold) ? 700 : 400,
                                        (flags & kTextItalic) != 0, (flags & kTextUnderline) != 0);
    const HGDIOBJ oldFont = font != 0 ? SelectObject(dc, font) : 0;
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(face));
    SetBkMode(dc, TRANSPARENT);

    // Zero-filled, and at most 255 bytes are copied in, so it stays terminated even when strncpy
    // adds no NUL. Longer texts are drawn cut.
    char text[256] = {};
    const HGLOBAL buffer = TextBuffer(hwnd);
    if (buffer != 0) {
        if (const char* stored = static_cast<const char*>(GlobalLock(buffer))) {
            std::strncpy(text, stored, std::min<std::size_t>(sizeof text - 1, GlobalSize(buffer)));
            GlobalUnlock(buffer);
        }
    } else {
        // Asks the default procedure directly, which holds the text when there is no buffer.
        DefWindowProcA(hwnd, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    }
    RECT box = client;
    // The edge is drawn only on a button-face background; on the window colour the flag changes
    // nothing and the text keeps the full client area.
    if ((flags & kTextSunken) != 0 && face == COLOR_BTNFACE) {
        // A sunken edge: shadow on the top and left, highlight on the bottom and right.
        const RECT top{0, 0, client.right, 1}, left{0, 0, 1, client.bottom};
        const RECT bottom{0, client.bottom - 1, client.right, client.bottom};
        const RECT right{client.right - 1, 0, client.right, client.bottom};
        FillWithColour(dc, top, COLOR_3DSHADOW);
        FillWithColour(dc, left, COLOR_3DSHADOW);
        // Drawn after the shadow, so the highlight owns the two corners that the edges share.
        FillWithColour(dc, bottom, COLOR_3DHILIGHT);
        FillWithColour(dc, right, COLOR_3DHILIGHT);
        // Keeps the text clear of the one-pixel edge.
        box.left += 3;
        box.top += 2;
        box.right -= 2;
        box.bottom -= 2;
    }
    UINT format = (flags & kTextSingleLine) ? (DT_SINGLELINE | DT_VCENTER) : DT_WORDBREAK;
    // Without this flag DrawText takes '&' as a mnemonic mark and underlines the next character.
    if (flags & kTextNoPrefix)
        format |= DT_NOPREFIX;
    DrawTextA(dc, text, -1, &box, format);
    if (font != 0) {
        // The old font goes back before the styled one is deleted, as a selected font must not be
        // deleted.
        SelectObject(dc, oldFont);
        DeleteObject(font);
    }
    EndPaint(hwnd, &ps);
}

// ---- multi-column list ----

struct ListSlot {
    // 0 marks a free slot.
    HWND hwnd = 0;
    // One string for each row, its columns divided by kColumnSeparator.
    std::vector<std::string> items;
    // 0 means that no font was asked for, and the DC's own is used.
    int fontHeight = 0;
    int columns = 0;
    // Left edges in client pixels, converted from dialog units at creation; the first `columns`
    // entries are meaningful.
    std::array<int, kMultiColumnMaxColumns> edges{};
};

// The array never grows or moves, so a ListSlot pointer keeps pointing at its slot. Its size
// limits how many lists can hold content at the same time.
std::array<ListSlot, kMultiColumnSlots>& Slots()
{
    static std::array<ListSlot, kMultiColumnSlots> slots;
    return slots;
}

// Handle 0 is refused explicitly, since it would otherwise match the first free slot.
ListSlot* SlotOf(HWND hwnd)
{
    for (ListSlot& slot : Slots()) {
        if (slot.hwnd == hwnd && hwnd != 0)
            return &slot;
    }
    return nullptr;
}

int Rows(HWND hwnd) { return GetIntProp(hwnd, kListRows); }
int Top(HWND hwnd) { return GetIntProp(hwnd, kListTop); }
// Turns the stored kListNoSelection into -1, so the other helpers can treat "none" as an index
// below every row.
int Selection(HWND hwnd)
{
    const int selection = GetIntProp(hwnd, kListSelection);
    return selection == kListNoSelection ? -1 : selection;
}

// The largest first row that still fills the view: 12 items in 5 rows give 7, 3 items give 0.
int MaxTop(HWND hwnd, const ListSlot& slot)
{
    return std::max(0, static_cast<int>(slot.items.size()) - Rows(hwnd));
}

// To be called after each change of the item count. It pulls the top row back into range: with 12
// items in 5 rows scrolled to 7, deleting one moves the top to 6.
void UpdateScrollRange(HWND hwnd, const ListSlot& slot)
{
    const int maxTop = MaxTop(hwnd, slot);
    const int top = std::clamp(Top(hwnd), 0, maxTop);
    SetIntProp(hwnd, kListTop, top);
    SetScrollRange(hwnd, SB_VERT, 0, maxTop, FALSE);
    SetScrollPos(hwnd, SB_VERT, top, TRUE);
    ShowScrollBar(hwnd, SB_VERT, maxTop > 0);
}

// Takes unchecked targets and clamps them, so callers can pass top - 1 or top + rows as they are.
// An unchanged position causes no repaint.
void ScrollTo(HWND hwnd, const ListSlot& slot, int top)
{
    top = std::clamp(top, 0, MaxTop(hwnd, slot));
    if (top == Top(hwnd))
        return;
    SetIntProp(hwnd, kListTop, top);
    SetScrollPos(hwnd, SB_VERT, top, TRUE);
    InvalidateRect(hwnd, nullptr, TRUE);
}

HFONT ListFont(HWND hwnd, const ListSlot& slot)
{
    // Callers test for 0 before selecting or deleting a font.
    if (slot.fontHeight == 0)
        return 0;
    LOGFONTA font{};
    // Starts from the dialog's font and changes only the height, so the list keeps the face of the
    // controls around it. The caller deletes the result.
    const HGDIOBJ dialogFont =
        static_cast<HGDIOBJ>(SendMessageA(GetParent(hwnd), WM_GETFONT, 0, 0));
    if (dialogFont == 0 || GetObjectA(dialogFont, sizeof font, &font) == 0)
        GetObjectA(GetStockObject(SYSTEM_FONT), sizeof font, &font);
    font.lfHeight = -slot.fontHeight;
    return CreateFontIndirectA(&font);
}

// The row's rectangle across the full width, in client coordinates.
RECT RowRect(HWND hwnd, int index)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    const int height = GetIntProp(hwnd, kListRowHeight);
    // Rows start one pixel below the top, as in PaintList. Row 7 with top row 5 and height 16
    // starts at 33.
    const int y = 1 + (index - Top(hwnd)) * height;
    return RECT{client.left, y, client.right, y + height};
}

// Inverting twice restores the pixels, which is how a highlight is both set and removed. Rows out
// of view are skipped, and so is -1, as the top row is never below 0.
void InvertRow(HWND hwnd, int index)
{
    if (index < Top(hwnd) || index >= Top(hwnd) + Rows(hwnd))
        return;
    const HDC dc = GetDC(hwnd);
    const RECT row = RowRect(hwnd, index);
    InvertRect(dc, &row);
    ReleaseDC(hwnd, dc);
}

// Cuts `text` (whole characters) until it and "..." fit in `width`.
std::string FitColumn(HDC dc, const std::string& text, int width)
{
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    if (size.cx <= width)
        return text;
    // Offsets at which whole characters start. A lead byte takes its trail byte with it, so no cut
    // can split a double-byte character.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        starts.push_back(i);
        if (IsDBCSLeadByte(static_cast<BYTE>(text[i])) && i + 1 < text.size())
            ++i;
    }
    // Drops one character from the end on each turn: "Widget" is tried as "Widge...", then
    // "Widg...". The bare "..." is returned even where it does not fit.
    while (!starts.empty()) {
        std::string candidate = text.substr(0, starts.back()) + "...";
        starts.pop_back();
        GetTextExtentPoint32A(dc, candidate.c_str(), static_cast<int>(candidate.size()), &size);
        if (size.cx <= width)
            return candidate;
    }
    return "...";
}

void PaintList(HWND hwnd, ListSlot& slot)
{
    PAINTSTRUCT ps{};
    const HDC dc = BeginPaint(hwnd, &ps);
    RECT client{};
    GetClientRect(hwnd, &client);
    FillWithColour(dc, client, COLOR_WINDOW);
    if (!slot.items.empty()) {
        const HFONT font = ListFont(hwnd, slot);
        const HGDIOBJ oldFont = font != 0 ? SelectObject(dc, font) : 0;
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        SetBkMode(dc, TRANSPARENT);
        const int count = static_cast<int>(slot.items.size());
        const int width = GetIntProp(hwnd, kListWidth);
        // Room for the scroll bar is reserved under the condition that makes UpdateScrollRange
        // show it: more items than rows.
        const int barWidth = count > Rows(hwnd) ? GetSystemMetrics(SM_CXVSCROLL) : 0;
        const int height = GetIntProp(hwnd, kListRowHeight);
        for (int row = 0; row < Rows(hwnd) && Top(hwnd) + row < count; ++row) {
            const std::string& item = slot.items[static_cast<std::size_t>(Top(hwnd) + row)];
            std::size_t start = 0;
            // A start equal to the item's size is allowed: it is the empty column after a trailing
            // separator. Columns beyond slot.columns are not drawn.
            for (int column = 0; column < slot.columns && start <= item.size(); ++column) {
                std::size_t end = item.find(kColumnSeparator, start);
                if (end == std::string::npos)
                    end = item.size();
                // At most 99 bytes of a column are drawn.
                const std::string text = item.substr(start, std::min<std::size_t>(end - start, 99));
                start = end + 1;
                const int left = slot.edges[static_cast<std::size_t>(column)];
                // A column ends where the next begins, and the last one at the list's width less
                // the scroll bar.
                const int right = column + 1 < slot.columns
                                      ? slot.edges[static_cast<std::size_t>(column + 1)]
                                      : width - barWidth;
                const std::string shown = FitColumn(dc, text, right - left);
                TextOutA(dc, left, 1 + row * height, shown.c_str(),
                         static_cast<int>(shown.size()));
                if (end >= item.size())
                    break;
            }
        }
        if (font != 0) {
            SelectObject(dc, oldFont);
            DeleteObject(font);
        }
        // The highlight is an inversion over the finished text, with the same rectangle that
        // InvertRow uses, so a later InvertRow can take it off again.
        const int selection = Selection(hwnd);
        if (selection >= Top(hwnd) && selection < Top(hwnd) + Rows(hwnd)) {
            const RECT row = RowRect(hwnd, selection);
            InvertRect(dc, &row);
        }
    }
    EndPaint(hwnd, &ps);
    lc::win::PaintFrameScrollBars(hwnd);
}

// Selects `index` (-1: none), scrolling it into view; answers whether it changed.
bool SetSelection(HWND hwnd, ListSlot& slot, int index)
{
    const int old = Selection(hwnd);
    // Indexes out of range clear the selection instead of failing.
    if (index < -1 || index >= static_cast<int>(slot.items.size()))
        index = -1;
    // Scrolls no further than needed. Index 9 with top row 2 and 5 rows makes 5 the top, showing
    // rows 5 to 9.
    if (index >= 0) {
        if (index < Top(hwnd))
            ScrollTo(hwnd, slot, index);
        else if (index >= Top(hwnd) + Rows(hwnd))
            ScrollTo(hwnd, slot, index - Rows(hwnd) + 1);
    }
    // The scrolling above has been done by then, so reselecting the current row brings it back
    // into view without counting as a change.
    if (old == index)
        return false;
    // The old row is inverted back, the new index stored and the new row inverted, which avoids a
    // full repaint. After a scroll the whole client area is already invalid, and the next paint
    // draws the highlight from the stored index.
    InvertRow(hwnd, old);
    SetIntProp(hwnd, kListSelection, index < 0 ? kListNoSelection : index);
    InvertRow(hwnd, index);
    return true;
}

// Sent, not posted: the dialog has dealt with the notification before this returns.
void Notify(HWND hwnd, WORD code)
{
    SendMessageA(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code),
                 static_cast<LPARAM>(hwnd));
}

void SelectAtPoint(HWND hwnd, ListSlot& slot, LPARAM lParam)
{
    // Signed, because a drag with the capture held can leave the control at the top.
    const int y = static_cast<SHORT>((lParam >> 16) & 0xFFFF);
    // At least 1, as the height divides below.
    const int height = std::max(1, GetIntProp(hwnd, kListRowHeight));
    const int count = static_cast<int>(slot.items.size());
    const int top = Top(hwnd);
    const int rows = Rows(hwnd);
    RECT client{};
    GetClientRect(hwnd, &client);
    int index;
    // Dragging above or below the list picks the row just out of view, and SetSelection scrolls by
    // one. Each further mouse message outside moves one more row.
    if (y < 0) {
        index = top > 0 ? top - 1 : top;
    } else if (y >= client.bottom) {
        index = top + rows < count ? top + rows : top + rows - 1;
    } else {
        // With height 16 and top row 5, y = 40 gives (40 - 1) / 16 = 2, so row 7. The limits keep
        // the top pixel and any space under the last row within the visible rows.
        index = top + std::min(rows - 1, std::max(0, (y - 1) / height));
    }
    // A point below the last item clears the selection.
    if (index >= count)
        index = -1;
    SetSelection(hwnd, slot, index);
}

void FreeSlot(HWND hwnd, ListSlot& slot)
{
    // Assigning an empty slot releases the strings and sets the handle to 0, which makes the slot
    // available to the next list.
    slot = ListSlot{};
    for (WORD atom : {kListCount, kListTop, kListSelection, kListWidth, kListRows, kListCapacity,
                      kListRowHeight})
        RemovePropA(hwnd, MAKEINTATOM(atom));
}

LRESULT CreateList(HWND hwnd, const CREATESTRUCTA* create)
{
    // A slot still naming this handle belonged to a window gone without its WM_DESTROY (a
    // reset window manager hands handles out again): it is free.
    for (ListSlot& stale : Slots()) {
        if (stale.hwnd == hwnd)
            stale = ListSlot{};
    }
    ListSlot* slot = nullptr;
    for (ListSlot& candidate : Slots()) {
        // A slot whose window no longer exists is taken over as well, its old content dropped
        // first.
        if (candidate.hwnd == 0 || !IsWindow(candidate.hwnd)) {
            candidate = ListSlot{};
            slot = &candidate;
            break;
        }
    }
    if (slot == nullptr)
        return 0;  // created, but stays empty and inert

    // The layout: font height, column count, then each column's left edge in dialog units.
    std::vector<int> numbers;
    const char* text = create != nullptr && create->lpszName != nullptr ? create->lpszName : "";
    // Splits the name at commas: "12,2,4,90" means font height 12, two columns, and left edges at
    // 4 and 90 dialog units.
    for (const char* p = text; *p != '\0';) {
        const char* comma = std::strchr(p, ',');
        const std::size_t length = comma != nullptr ? static_cast<std::size_t>(comma - p)
                                                    : std::strlen(p);
        // Eight characters at most, so the value passed to atoi fits an int.
        numbers.push_back(std::atoi(std::string(p, std::min<std::size_t>(length, 8)).c_str()));
        p += length;
        if (*p == ',')
            ++p;
    }
    slot->hwnd = hwnd;
    slot->fontHeight = numbers.empty() ? 0 : std::max(0, numbers[0]);
    slot->columns = numbers.size() > 1 ? std::clamp(numbers[1], 0, kMultiColumnMaxColumns) : 0;
    // No more columns than edges given: "12,3,4,90" claims three but lists two edges, so two are
    // used. A name with fewer than two numbers gives a negative count here, which the next line
    // raises to 0.
    slot->columns = std::min<int>(slot->columns, static_cast<int>(numbers.size()) - 2);
    slot->columns = std::max(slot->columns, 0);
    SIZE units{};
    // Edges scale with the parent dialog's font; the system's base units stand in when the parent
    // has none to give.
    if (lc::win::GetDialogBaseUnitsOf(GetParent(hwnd), &units) != lc::kNoErr) {
        const LONG base = GetDialogBaseUnits();
        units = SIZE{LOWORD(static_cast<std::uintptr_t>(base)),
                     static_cast<LONG>((static_cast<std::uint32_t>(base) >> 16) & 0xFFFF)};
    }
    // A horizontal dialog unit is a quarter of the base width, and adding 2 rounds to the nearest
    // pixel: edge 5 with a base width of 7 gives 37 / 4 = 9.
    for (int i = 0; i < slot->columns; ++i)
        slot->edges[static_cast<std::size_t>(i)] =
            (numbers[static_cast<std::size_t>(i + 2)] * units.cx + 2) / 4;
    slot->items.reserve(50);

    // Kept when the font cannot be measured; it also makes sure that the division below has a
    // divisor.
    int rowHeight = 10;
    const HDC dc = GetDC(hwnd);
    // Measured with the font that PaintList will use, so the rows fit the drawn text.
    const HFONT font = ListFont(hwnd, *slot);
    const HGDIOBJ oldFont = font != 0 ? SelectObject(dc, font) : 0;
    TEXTMETRICA metrics{};
    if (dc != 0 && GetTextMetricsA(dc, &metrics))
        rowHeight = std::max<int>(1, metrics.tmHeight + metrics.tmExternalLeading);
    if (font != 0) {
        SelectObject(dc, oldFont);
        DeleteObject(font);
    }
    ReleaseDC(hwnd, dc);

    RECT client{}, window{};
    GetClientRect(hwnd, &client);
    GetWindowRect(hwnd, &window);
    // Whole rows only. A client height of 100 with 16-pixel rows holds 6, and the window is
    // resized to a client height of 6 * 16 + 2 = 98, the 2 being the margins above and below the
    // rows.
    const int rows = client.bottom / rowHeight;
    // What the window's border adds to the client height; SetWindowPos takes outer sizes.
    const int frame = (window.bottom - window.top) - client.bottom;
    SetWindowPos(hwnd, 0, 0, 0, window.right - window.left, rows * rowHeight + 2 + frame,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Read again after the resize, since the width stored below is what PaintList lays the last
    // column out by.
    GetClientRect(hwnd, &client);
    SetIntProp(hwnd, kListCount, 0);
    SetIntProp(hwnd, kListTop, 0);
    SetIntProp(hwnd, kListSelection, kListNoSelection);
    SetIntProp(hwnd, kListWidth, client.right);
    SetIntProp(hwnd, kListRows, rows);
    SetIntProp(hwnd, kListCapacity, 1);
    SetIntProp(hwnd, kListRowHeight, rowHeight);
    ShowScrollBar(hwnd, SB_VERT, FALSE);
    return 0;
}

// An index equal to the item count appends. Success is answered with 0, not with the new index as
// a standard list box does.
LRESULT InsertItem(HWND hwnd, ListSlot& slot, int index, const char* text)
{
    if (text == nullptr || index < 0 || index > static_cast<int>(slot.items.size()))
        return LB_ERR;
    slot.items.insert(slot.items.begin() + index, std::string(text));
    SetIntProp(hwnd, kListCount, static_cast<int>(slot.items.size()));
    // Counted in blocks of 50: 50 items give 1, 51 give 2.
    SetIntProp(hwnd, kListCapacity, static_cast<int>((slot.items.size() + 49) / 50));
    // The insertion may have shifted the selected row, so the selection is dropped instead of
    // adjusted. No notification is sent.
    SetIntProp(hwnd, kListSelection, kListNoSelection);
    UpdateScrollRange(hwnd, slot);
    InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
}

LRESULT HandleKey(HWND hwnd, ListSlot& slot, WPARAM key)
{
    const int count = static_cast<int>(slot.items.size());
    const int selection = Selection(hwnd);
    // Keys move an existing selection only; with nothing selected they are ignored.
    if (count == 0 || selection < 0)
        return 0;
    const int top = Top(hwnd);
    const int rows = Rows(hwnd);
    int next = selection;
    switch (static_cast<int>(key)) {
    // The page keys go to the first and last visible rows: with top row 5, 5 rows and row 8
    // selected, Page Up gives 5 and Page Down 9.
    case VK_PRIOR: next = top; break;
    case VK_NEXT: next = std::min(top + rows - 1, count - 1); break;
    case VK_END: next = count - 1; break;
    case VK_HOME: next = 0; break;
    case VK_UP: next = std::max(0, selection - 1); break;
    case VK_DOWN: next = std::min(count - 1, selection + 1); break;
    default: return 0;
    }
    // The dialog is told only of a real change, so holding Up on the first row sends nothing.
    if (SetSelection(hwnd, slot, next))
        Notify(hwnd, LBN_SELCHANGE);
    return 0;
}

// Moves the view and leaves the selection alone. ScrollTo does the clamping, so the steps need no
// checks here.
void HandleScroll(HWND hwnd, ListSlot& slot, WPARAM wParam)
{
    const int top = Top(hwnd);
    const int rows = Rows(hwnd);
    switch (static_cast<int>(LOWORD(wParam))) {
    case SB_LINEUP: ScrollTo(hwnd, slot, top - 1); break;
    case SB_LINEDOWN: ScrollTo(hwnd, slot, top + 1); break;
    case SB_PAGEUP: ScrollTo(hwnd, slot, top - rows); break;
    case SB_PAGEDOWN: ScrollTo(hwnd, slot, top + rows); break;
    case SB_TOP: ScrollTo(hwnd, slot, 0); break;
    case SB_BOTTOM: ScrollTo(hwnd, slot, MaxTop(hwnd, slot)); break;
    // The position comes in the high word of wParam. Dragging the thumb has no case of its own;
    // the list moves when the thumb is released.
    case SB_THUMBPOSITION:
        ScrollTo(hwnd, slot, static_cast<SHORT>((wParam >> 16) & 0xFFFF));
        break;
    default: break;
    }
}

}  // namespace

LRESULT IconButtonControl(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // The window name holds the icon's number in decimal; it stays 0 without a readable name.
        short icon = 0;
        if (create != nullptr && create->lpszName != nullptr)
            std::sscanf(create->lpszName, "%hd", &icon);
        SetIntProp(hwnd, kIconButtonDown, 0);
        SetIntProp(hwnd, kIconButtonIconId, static_cast<WORD>(icon));
        SetIntProp(hwnd, kIconButtonCtrlId, GetDlgCtrlID(hwnd));
        SetIntProp(hwnd, kIconButtonEnabled, 1);
        return 0;
    }
    case WM_DESTROY:
        for (WORD atom : {kIconButtonDown, kIconButtonIconId, kIconButtonCtrlId,
                          kIconButtonEnabled})
            RemovePropA(hwnd, MAKEINTATOM(atom));
        // A button destroyed in the middle of a press gives the capture back and ends the
        // tracking, which other icon buttons share.
        if (g_tracking && GetCapture() == hwnd) {
            g_tracking = false;
            ReleaseCapture();
        }
        return 0;
    case WM_ENABLE:
        // wParam is reduced to 0 or 1 first, so the comparison with the stored flag is exact and
        // an unchanged state is not repainted.
        if ((wParam != 0 ? 1 : 0) != GetIntProp(hwnd, kIconButtonEnabled)) {
            SetIntProp(hwnd, kIconButtonEnabled, wParam != 0 ? 1 : 0);
            InvalidateRect(hwnd, nullptr, FALSE);
            UpdateWindow(hwnd);
        }
        return 0;
    case WM_LBUTTONDOWN:
        g_tracking = true;
        g_pointerOutside = false;
        // With the capture the moves and the release reach this button even when the pointer has
        // left it.
        SetCapture(hwnd);
        ToggleDown(hwnd);
        return 0;
    case WM_MOUSEMOVE:
        if (g_tracking && GetCapture() == hwnd) {
            const bool outside = !PointInClient(hwnd, lParam);
            // Toggles only when the pointer crosses the edge, so the look follows it in and out
            // without a repaint for each move.
            if (outside != g_pointerOutside) {
                g_pointerOutside = outside;
                ToggleDown(hwnd);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (g_tracking) {
            g_tracking = false;
            ReleaseCapture();
            // A release inside keeps the state that the press set, so each full click flips the
            // button between up and down. The command is posted, and the parent gets it after this
            // handler has returned.
            if (PointInClient(hwnd, lParam)) {
                PostMessageA(GetParent(hwnd), WM_COMMAND,
                             static_cast<WPARAM>(GetIntProp(hwnd, kIconButtonCtrlId)),
                             static_cast<LPARAM>(hwnd));
            } else if (!g_pointerOutside) {
                // Released outside without a move seen there: undo the press.
                ToggleDown(hwnd);
            }
        }
        return 0;
    case WM_PAINT:
        PaintIconButton(hwnd);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT RuleControl(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    PAINTSTRUCT ps{};
    const HDC dc = BeginPaint(hwnd, &ps);
    RECT client{};
    GetClientRect(hwnd, &client);
    MoveToEx(dc, client.left, client.top, nullptr);
    // The line follows the longer side: along the top when the control is wider than tall,
    // otherwise down the left edge.
    if (client.right - client.left > client.bottom - client.top)
        LineTo(dc, client.right, client.top);
    else
        LineTo(dc, client.left, client.bottom);
    EndPaint(hwnd, &ps);
    return 0;
}

LRESULT TextControl(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // The window class must reserve at least two extra bytes for this word. It is a snapshot:
        // style bits changed later do not reach the painting.
        SetWindowWord(hwnd, 0,
                      static_cast<WORD>(create != nullptr ? (create->style & 0xFFFF) : 0));
        const int size = ReservedSize(create != nullptr ? create->lpszName : nullptr);
        if (size > 0) {
            // GHND gives zero-filled memory, so the control starts with an empty text instead of
            // showing "#n".
            const HGLOBAL buffer = GlobalAlloc(GHND, static_cast<std::size_t>(size));
            // Answering -1 to WM_CREATE makes the window's creation fail.
            if (buffer == 0)
                return -1;
            SetPropA(hwnd, MAKEINTATOM(kTextBuffer), buffer);
        }
        return 0;
    }
    case WM_DESTROY:
        // Removing the property hands the buffer over to this line, so it is freed once.
        if (const HGLOBAL buffer = static_cast<HGLOBAL>(RemovePropA(hwnd, MAKEINTATOM(kTextBuffer))))
            GlobalFree(buffer);
        return 0;
    case WM_SETTEXT: {
        const HGLOBAL buffer = TextBuffer(hwnd);
        if (buffer == 0) {
            const LRESULT result = DefWindowProcA(hwnd, message, wParam, lParam);
            InvalidateRect(hwnd, nullptr, TRUE);
            return result;
        }
        char* stored = static_cast<char*>(GlobalLock(buffer));
        if (stored == nullptr)
            return FALSE;
        // A text longer than the reserved buffer is cut to fit, keeping its terminator.
        const std::size_t room = GlobalSize(buffer);
        const char* text = reinterpret_cast<const char*>(lParam);
        std::size_t length = text != nullptr ? std::strlen(text) : 0;
        length = std::min(length, room - 1);
        // A trail byte can have a lead byte's value, so the last byte alone settles nothing. The
        // walk from the start ends beyond length only if the last kept byte lacks its trail byte:
        // a single byte and then a lead byte, cut at 2, step to 1 and then 3, and length drops to
        // 1.
        if (IsDBCSLeadByte(static_cast<BYTE>(length > 0 ? text[length - 1] : 0))) {
            std::size_t i = 0;
            while (i < length)
                i += IsDBCSLeadByte(static_cast<BYTE>(text[i])) ? 2 : 1;
            if (i > length)
                length -= 1;
        }
        if (length > 0)
            std::memcpy(stored, text, length);
        // length is at most room - 1 here, so the terminator falls inside the buffer.
        stored[length] = '\0';
        GlobalUnlock(buffer);
        InvalidateRect(hwnd, nullptr, TRUE);
        // Paints at once, so a new text shows even if the caller goes on without returning to its
        // message loop.
        UpdateWindow(hwnd);
        return TRUE;
    }
    case WM_PAINT:
        PaintText(hwnd);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT MultiColumnListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Handled before the lookup, because creation is what gives the window its slot.
    if (message == WM_CREATE)
        return CreateList(hwnd, reinterpret_cast<const CREATESTRUCTA*>(lParam));
    ListSlot* slot = SlotOf(hwnd);
    if (slot == nullptr) {
        // A list that found no free slot stays empty and ignores the list messages.
        if (message >= LB_ADDSTRING && message <= LB_GETITEMHEIGHT)
            return LB_ERR;
        if (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_VSCROLL ||
            (message >= WM_MOUSEMOVE && message <= WM_LBUTTONDBLCLK))
            return 0;
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    LRESULT frameResult = 0;
    // The scroll bar handling sees each message first, and one it claims goes no further.
    if (lc::win::HandleFrameScrollBars(hwnd, message, wParam, lParam, &frameResult))
        return frameResult;
    const int count = static_cast<int>(slot->items.size());
    switch (message) {
    case WM_DESTROY:
        FreeSlot(hwnd, *slot);
        return 0;
    case WM_PAINT:
        PaintList(hwnd, *slot);
        return 0;
    case LB_ADDSTRING:
        return InsertItem(hwnd, *slot, count, reinterpret_cast<const char*>(lParam));
    case LB_INSERTSTRING:
        return InsertItem(hwnd, *slot, static_cast<int>(wParam),
                          reinterpret_cast<const char*>(lParam));
    case LB_DELETESTRING: {
        const int index = static_cast<int>(wParam);
        if (index < 0 || index >= count)
            return LB_ERR;
        // Later rows move up by one, so the selection is cleared as on insertion. The answer is 0,
        // not the remaining count.
        slot->items.erase(slot->items.begin() + index);
        SetIntProp(hwnd, kListCount, count - 1);
        SetIntProp(hwnd, kListSelection, kListNoSelection);
        UpdateScrollRange(hwnd, *slot);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case LB_RESETCONTENT:
        slot->items.clear();
        SetIntProp(hwnd, kListCount, 0);
        SetIntProp(hwnd, kListSelection, kListNoSelection);
        // Set before UpdateScrollRange, which reads the top row.
        SetIntProp(hwnd, kListTop, 0);
        SetIntProp(hwnd, kListCapacity, 1);
        UpdateScrollRange(hwnd, *slot);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case LB_GETCOUNT:
        return count;
    case LB_GETTOPINDEX:
        return Top(hwnd);
    // Selecting from the program sends no notification. Passing -1 clears the selection and, as
    // for a list box, answers LB_ERR.
    case LB_SETCURSEL: {
        const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
        SetSelection(hwnd, *slot, index);
        return index >= 0 && index < count ? index : LB_ERR;
    }
    case LB_GETCURSEL:
        // Answers the property as stored: kListNoSelection, not the -1 used inside, when nothing
        // is selected.
        return GetIntProp(hwnd, kListSelection);
    case LB_GETTEXT:
    case LB_GETTEXTLEN: {
        const int index = static_cast<int>(wParam);
        if (index < 0 || index >= count)
            return LB_ERR;
        const std::string& item = slot->items[static_cast<std::size_t>(index)];
        // The whole item is copied with its separators and NUL, so the caller's buffer must hold
        // the LB_GETTEXTLEN answer plus 1.
        if (message == LB_GETTEXT && lParam != 0)
            std::memcpy(reinterpret_cast<char*>(lParam), item.c_str(), item.size() + 1);
        return static_cast<LRESULT>(item.size());
    }
    // Matches the whole item, case included, from the first row on, where a standard list box
    // compares prefixes; wParam is not used. Without a match the selection is cleared and -1
    // returned.
    case LB_SELECTSTRING: {
        const char* text = reinterpret_cast<const char*>(lParam);
        int found = -1;
        for (int i = 0; text != nullptr && i < count; ++i) {
            if (slot->items[static_cast<std::size_t>(i)] == text) {
                found = i;
                break;
            }
        }
        SetSelection(hwnd, *slot, found);
        return found;
    }
    case WM_KEYDOWN:
        return HandleKey(hwnd, *slot, wParam);
    case WM_KEYUP:
        // The press moved the selection; its release moves nothing more, so one press is
        // one row.
        return 0;
    case WM_VSCROLL:
        HandleScroll(hwnd, *slot, wParam);
        return 0;
    case WM_LBUTTONDOWN:
        // Keeps the drag coming here when the pointer leaves the list, which is what lets
        // SelectAtPoint scroll.
        SetCapture(hwnd);
        SelectAtPoint(hwnd, *slot, lParam);
        return 0;
    case WM_MOUSEMOVE:
        if (GetCapture() == hwnd && (wParam & MK_LBUTTON) != 0)
            SelectAtPoint(hwnd, *slot, lParam);
        return 0;
    case WM_LBUTTONUP:
        // The selection follows the pointer silently during the drag; the dialog hears of it once,
        // on release, even if the same row is selected as before.
        if (GetCapture() == hwnd) {
            ReleaseCapture();
            Notify(hwnd, LBN_SELCHANGE);
        }
        return 0;
    // Takes no capture, so the button release that follows sends no further LBN_SELCHANGE.
    case WM_LBUTTONDBLCLK:
        SelectAtPoint(hwnd, *slot, lParam);
        Notify(hwnd, LBN_DBLCLK);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}
