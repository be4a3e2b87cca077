// The "BUTTON" class. Its state lives in the window's extra bytes so that it goes with the
// window: the check and push state word and the font.
#include "platform/win/Controls.h"

#include "platform/win/ControlsInternal.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/Paint.h"
#include "platform/win/Window.h"

#include <algorithm>

namespace {

using namespace lc::win::ctl;

// The extra bytes hold two LONGs side by side: the state word in bytes 0 to 3 and the font handle
// in bytes 4 to 7. A further field has to start at offset 8, with kExtraBytes raised to match.
constexpr int kStateOffset = 0;
constexpr int kFontOffset = 4;
constexpr int kExtraBytes = 8;

// The check value (0 unchecked, 1 checked, 2 indeterminate) fills the low two bits, and the pushed
// and focus bits sit above it. The two bits that record how a press began are private: BM_GETSTATE
// masks them out.
constexpr LONG kCheckMask = 0x0003;
constexpr LONG kPushed = static_cast<LONG>(BST_PUSHED);
constexpr LONG kFocus = static_cast<LONG>(BST_FOCUS);
constexpr LONG kMouseDown = 0x0100;  // pressed by the mouse, which is captured
constexpr LONG kSpaceDown = 0x0200;  // pressed by the Space key

constexpr int kBoxSize = 13;

DWORD StyleOf(HWND hwnd)
{
    return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
}

DWORD KindOf(HWND hwnd)
{
    return StyleOf(hwnd) & BS_TYPEMASK;
}

LONG StateOf(HWND hwnd)
{
    return GetWindowLongA(hwnd, kStateOffset);
}

void SetState(HWND hwnd, LONG state)
{
    SetWindowLongA(hwnd, kStateOffset, state);
}

bool IsRadioKind(DWORD kind)
{
    return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
}

// Radio buttons count as check kinds too, so code that treats them differently has to test
// IsRadioKind first, as PaintCheck and SetCheck do.
bool IsCheckKind(DWORD kind)
{
    return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE ||
           kind == BS_AUTO3STATE || IsRadioKind(kind);
}

// ClearOtherRadios relies on this answer: a button that returns DLGC_RADIOBUTTON is unchecked when
// another radio of its group is chosen.
LRESULT DialogCode(DWORD kind)
{
    switch (kind) {
    case BS_DEFPUSHBUTTON:
        return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_PUSHBUTTON:
    case BS_USERBUTTON:
    case BS_OWNERDRAW:
        return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX:
        return DLGC_STATIC;
    default:
        return DLGC_BUTTON;
    }
}

// ---- drawing ----

void SendDrawItem(HWND hwnd, HDC dc, UINT action)
{
    const HWND parent = GetParent(hwnd);
    if (parent == 0)
        return;
    const LONG state = StateOf(hwnd);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    dis.itemID = 0;
    dis.itemAction = action;
    dis.itemState = ((state & kPushed) ? ODS_SELECTED : 0) | ((state & kFocus) ? ODS_FOCUS : 0) |
                    (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
    dis.hwndItem = hwnd;
    dis.hDC = dc;
    GetClientRect(hwnd, &dis.rcItem);
    SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

// The grey for a disabled window is set here, last, so it replaces whatever text colour the caller
// chose. The box is passed by value because DrawTextA takes a pointer to it.
void DrawLabel(HWND hwnd, HDC dc, RECT box, UINT format)
{
    const std::string text = TextOf(hwnd);
    if (text.empty())
        return;
    if (!IsWindowEnabled(hwnd))
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &box, format | DT_SINGLELINE);
}

void PaintPush(HWND hwnd, HDC dc, const RECT& client, LONG state)
{
    PaintColours colours(hwnd, dc, WM_CTLCOLORBTN, COLOR_3DFACE, COLOR_BTNTEXT);
    FillRect(dc, &client, colours.Brush());
    RECT face = client;
    const bool isDefault = KindOf(hwnd) == BS_DEFPUSHBUTTON;
    // The default button gives up its outermost pixel to a dark frame, and everything after is
    // laid out from the smaller face. In a 75 by 23 client the face becomes 1, 1, 74, 22.
    if (isDefault) {
        const COLORREF black = GetSysColor(COLOR_WINDOWFRAME);
        DrawFrame(dc, face, black, black);
        face = RECT{face.left + 1, face.top + 1, face.right - 1, face.bottom - 1};
    }
    // Only the inside is filled, since the one-pixel rim is drawn by one of the two branches
    // below.
    FillSolid(dc, RECT{face.left + 1, face.top + 1, face.right - 1, face.bottom - 1},
              GetSysColor(COLOR_3DFACE));
    const bool pushed = (state & kPushed) != 0;
    if (pushed) {
        const COLORREF shadow = GetSysColor(COLOR_3DSHADOW);
        DrawFrame(dc, face, shadow, shadow);
    } else {
        DrawRaisedEdge(dc, face);
    }
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    RECT text{face.left + 2, face.top + 2, face.right - 2, face.bottom - 2};
    // The label moves one pixel right and down while pushed, keeping its size: in a 75 by 23
    // button that is not the default, 2, 2, 73, 21 becomes 3, 3, 74, 22. The focus frame below is
    // placed from the face and stays put.
    if (pushed) {
        ++text.left;
        ++text.right;
        ++text.top;
        ++text.bottom;
    }
    DrawLabel(hwnd, dc, text, DT_CENTER | DT_VCENTER);
    if (state & kFocus)
        DrawFocusFrame(dc, RECT{face.left + 3, face.top + 3, face.right - 3, face.bottom - 3});
}

void DrawCheckMark(HDC dc, const RECT& box, COLORREF color)
{
    const HPEN pen = CreatePen(PS_SOLID, 1, color);
    const HGDIOBJ old = SelectObject(dc, pen);
    // A tick three pixels thick: down-right from the left, then up-right.
    for (int i = 0; i < 3; ++i) {
        MoveToEx(dc, box.left + 3, box.top + 5 + i, nullptr);
        LineTo(dc, box.left + 5, box.top + 7 + i);
        LineTo(dc, box.left + 10, box.top + 2 + i);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

void PaintCheck(HWND hwnd, HDC dc, const RECT& client, LONG state)
{
    PaintColours colours(hwnd, dc, WM_CTLCOLORSTATIC, COLOR_3DFACE, COLOR_WINDOWTEXT);
    FillRect(dc, &client, colours.Brush());
    const bool leftText = (StyleOf(hwnd) & BS_LEFTTEXT) != 0;
    // Centres the box vertically: in a client 20 pixels high, (20 - 13) / 2 puts its top at 3 and
    // its bottom at 16.
    const int top = client.top + (client.bottom - client.top - kBoxSize) / 2;
    const int left = leftText ? client.right - kBoxSize : client.left;
    const RECT box{left, top, left + kBoxSize, top + kBoxSize};
    const LONG check = state & kCheckMask;
    const bool pushed = (state & kPushed) != 0;
    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    // A box that is pressed, disabled or indeterminate gets the face colour as its background
    // instead of the window colour, so a press shows before the check value changes.
    const COLORREF well =
        pushed || !enabled || check == BST_INDETERMINATE ? GetSysColor(COLOR_3DFACE)
                                                          : GetSysColor(COLOR_WINDOW);
    if (IsRadioKind(KindOf(hwnd))) {
        const HBRUSH wellBrush = CreateSolidBrush(well);
        const HPEN rim = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DSHADOW));
        const HGDIOBJ oldBrush = SelectObject(dc, wellBrush);
        const HGDIOBJ oldPen = SelectObject(dc, rim);
        Ellipse(dc, box.left, box.top, box.right - 1, box.bottom - 1);
        if (check == BST_CHECKED) {
            const HBRUSH dot = CreateSolidBrush(GetSysColor(COLOR_WINDOWTEXT));
            SelectObject(dc, dot);
            // With the null pen the dot is fill only, with no outline widening it.
            SelectObject(dc, GetStockObject(NULL_PEN));
            Ellipse(dc, box.left + 4, box.top + 4, box.right - 4, box.bottom - 4);
            // Selecting the well brush again takes the dot brush out of the DC before it is
            // deleted. The old pen and brush go back below for the same reason, before the rim and
            // the well brush are deleted.
            SelectObject(dc, wellBrush);
            DeleteObject(dot);
        }
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(rim);
        DeleteObject(wellBrush);
    } else {
        FillSolid(dc, box, well);
        DrawSunkenEdge(dc, box);
        if (check == BST_CHECKED)
            DrawCheckMark(dc, box, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        else if (check == BST_INDETERMINATE)
            DrawCheckMark(dc, box, GetSysColor(COLOR_GRAYTEXT));
    }
    // The label takes the rest of the client beside the box, with a gap of 4 pixels on whichever
    // side the box is.
    RECT text = client;
    if (leftText)
        text.right = box.left - 4;
    else
        text.left = box.right + 4;
    DrawLabel(hwnd, dc, text, DT_LEFT | DT_VCENTER);
    // The focus frame surrounds the label and not the whole control, so the text is measured first
    // and centred the way DT_VCENTER places it. For text 13 high in a rectangle 20 high, y is 3
    // and the frame runs from 2 to 17. Its right edge stops at the client edge when the label is
    // too long.
    if (state & kFocus) {
        const std::string label = TextOf(hwnd);
        RECT measure = text;
        DrawTextA(dc, label.c_str(), static_cast<int>(label.size()), &measure,
                  DT_SINGLELINE | DT_CALCRECT);
        const int height = measure.bottom - measure.top;
        const int y = text.top + (text.bottom - text.top - height) / 2;
        DrawFocusFrame(dc, RECT{text.left - 1, y - 1,
                                std::min<LONG>(measure.right + 1, client.right), y + height + 1});
    }
}

void PaintGroup(HWND hwnd, HDC dc, const RECT& client)
{
    PaintColours colours(hwnd, dc, WM_CTLCOLORSTATIC, COLOR_3DFACE, COLOR_WINDOWTEXT);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    // The top line of the frame runs through the middle of the caption: with a text height of 13
    // it lies 6 pixels below the client top.
    const int lineY = client.top + metrics.tmHeight / 2;
    // Etched: a shadow line with a highlight line one pixel down and right.
    const RECT outer{client.left, lineY, client.right - 1, client.bottom - 1};
    const COLORREF shadow = GetSysColor(COLOR_3DSHADOW);
    const COLORREF light = GetSysColor(COLOR_3DHILIGHT);
    DrawFrame(dc, RECT{outer.left + 1, outer.top + 1, outer.right + 1, outer.bottom + 1}, light,
              light);
    DrawFrame(dc, outer, shadow, shadow);
    const std::string text = TextOf(hwnd);
    if (text.empty())
        return;
    RECT label{client.left + 8, client.top, client.right - 8, client.top + metrics.tmHeight};
    RECT measure = label;
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &measure,
              DT_SINGLELINE | DT_CALCRECT);
    // The caption is as wide as its text plus 2 pixels, but never reaches nearer than 8 pixels to
    // the right edge. The fill below, which starts 2 pixels further left, wipes out the piece of
    // frame behind it, so it has to come after both frames and before the text.
    label.right = std::min(label.right, measure.right + 2);
    const RECT behind{label.left - 2, label.top, label.right, label.bottom};
    FillRect(dc, &behind, colours.Brush());
    DrawLabel(hwnd, dc, label, DT_LEFT | DT_TOP);
}

// Each way of painting gets a DC with the button's font already selected, because they measure
// text as well as draw it. With no font set, the DC keeps the one it has. An owner-drawn button
// gets no background here: its parent draws everything.
void PaintButton(HWND hwnd, HDC dc)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    const HFONT font = static_cast<HFONT>(GetWindowLongA(hwnd, kFontOffset));
    const HGDIOBJ oldFont = font != 0 ? SelectObject(dc, font) : 0;
    const DWORD kind = KindOf(hwnd);
    const LONG state = StateOf(hwnd);
    if (kind == BS_OWNERDRAW)
        SendDrawItem(hwnd, dc, ODA_DRAWENTIRE);
    else if (kind == BS_GROUPBOX)
        PaintGroup(hwnd, dc, client);
    else if (IsCheckKind(kind))
        PaintCheck(hwnd, dc, client, state);
    else
        PaintPush(hwnd, dc, client, state);
    if (oldFont != 0)
        SelectObject(dc, oldFont);
}

// Invalidates without erasing, since the paint code fills the background itself. For state changes
// this and DrawOwnerChange complement each other: for a given kind only one of them acts, so
// callers can call both.
void Repaint(HWND hwnd)
{
    if (KindOf(hwnd) == BS_OWNERDRAW)
        return;  // the owner redraws on its own notifications
    InvalidateRect(hwnd, nullptr, FALSE);
}

// The owner hears of a push or focus change at once, as it happens.
void DrawOwnerChange(HWND hwnd, UINT action)
{
    if (KindOf(hwnd) != BS_OWNERDRAW || !IsWindowVisible(hwnd))
        return;
    if (const HDC dc = GetDC(hwnd)) {
        SendDrawItem(hwnd, dc, action);
        ReleaseDC(hwnd, dc);
    }
}

// ---- behaviour ----

void SetPushed(HWND hwnd, bool pushed)
{
    const LONG state = StateOf(hwnd);
    if (((state & kPushed) != 0) == pushed)
        return;
    SetState(hwnd, pushed ? (state | kPushed) : (state & ~kPushed));
    if (KindOf(hwnd) == BS_USERBUTTON)
        Notify(hwnd, pushed ? BN_HILITE : BN_UNHILITE);
    DrawOwnerChange(hwnd, ODA_SELECT);
    Repaint(hwnd);
}

// A radio button holds its group's tab stop while it is checked, so that Tab lands on the
// option chosen.
void SetCheck(HWND hwnd, LONG check)
{
    const LONG state = StateOf(hwnd);
    // The tab stop is set before the test for an unchanged check value, so unchecking a radio
    // button that is already unchecked still takes WS_TABSTOP away from it.
    if (IsRadioKind(KindOf(hwnd))) {
        const DWORD style = StyleOf(hwnd);
        const DWORD wanted = check == BST_CHECKED ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP);
        if (wanted != style)
            SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(wanted));
    }
    if ((state & kCheckMask) == check)
        return;
    SetState(hwnd, (state & ~kCheckMask) | check);
    Repaint(hwnd);
}

// Works through messages, so each button of the group runs its own BM_SETCHECK and gives up its
// tab stop too. Group members that are not of the BUTTON class, or do not report themselves as
// radio buttons, are left alone.
void ClearOtherRadios(HWND hwnd)
{
    for (const HWND other : GroupOf(hwnd)) {
        if (other == hwnd || !IsClass(other, "BUTTON"))
            continue;
        if (SendMessageA(other, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
            SendMessageA(other, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// Carries out a completed click from the mouse, the Space key or BM_CLICK. The automatic kinds
// change their check value before BN_CLICKED goes out, so a parent that asks in its handler reads
// the new value. The other kinds keep theirs until somebody sends BM_SETCHECK.
void Click(HWND hwnd)
{
    const LONG state = StateOf(hwnd);
    const LONG check = state & kCheckMask;
    LONG next = check;
    switch (KindOf(hwnd)) {
    case BS_AUTOCHECKBOX:
        next = check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        break;
    case BS_AUTO3STATE:
        // Goes round unchecked, checked, indeterminate: 0 to 1, 1 to 2, and (2 + 1) % 3 back to 0.
        next = (check + 1) % 3;
        break;
    case BS_AUTORADIOBUTTON:
        next = BST_CHECKED;
        // This runs even if the clicked button is already checked, so a group left with two
        // checked buttons ends up with one.
        ClearOtherRadios(hwnd);
        break;
    default:
        break;
    }
    if (next != check)
        SetCheck(hwnd, next);
    Notify(hwnd, BN_CLICKED);
}

// The coordinates must be read as signed: while the mouse is captured it can be left of or above
// the client, and a low word of 0xFFFB means -5, not 65531. The right and bottom edges count as
// outside.
bool PointInside(HWND hwnd, LPARAM lParam)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    return x >= client.left && x < client.right && y >= client.top && y < client.bottom;
}

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // This call sees every message first, and one it reports as handled goes no further.
    if (ForwardDialogKey(hwnd, message, wParam, lParam))
        return 0;
    const DWORD kind = KindOf(hwnd);
    switch (message) {
    case WM_NCHITTEST:
        // A group box frames the controls inside it: the pointer goes through to them.
        if (kind == BS_GROUPBOX)
            return HTTRANSPARENT;
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_GETDLGCODE:
        return DialogCode(kind);
    case WM_SETFONT:
        SetWindowLongA(hwnd, kFontOffset, static_cast<LONG>(wParam));
        if (lParam)
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        // The step through DWORD keeps a handle with its top bit set from being sign-extended
        // where LRESULT is wider than LONG.
        return static_cast<LRESULT>(static_cast<DWORD>(GetWindowLongA(hwnd, kFontOffset)));
    case BM_GETCHECK:
        return IsCheckKind(kind) ? (StateOf(hwnd) & kCheckMask) : 0;
    case BM_SETCHECK: {
        // Values above 2 are ignored rather than masked. Indeterminate is accepted for the
        // three-state kinds and turned into checked for the others, so a two-state button does not
        // get it from this message.
        if (!IsCheckKind(kind) || wParam > BST_INDETERMINATE)
            return 0;
        LONG check = static_cast<LONG>(wParam);
        if (check == BST_INDETERMINATE && kind != BS_3STATE && kind != BS_AUTO3STATE)
            check = BST_CHECKED;
        SetCheck(hwnd, check);
        return 0;
    }
    case BM_GETSTATE:
        return StateOf(hwnd) & (kCheckMask | kPushed | kFocus);
    case BM_SETSTATE:
        SetPushed(hwnd, wParam != 0);
        return 0;
    case BM_SETSTYLE: {
        // Only the low word, which holds the button's own style bits, is replaced. A style of
        // 0x50010000 with wParam 1 becomes 0x50010001, so visibility, tab stop and the other
        // window bits survive.
        const DWORD style = (StyleOf(hwnd) & 0xFFFF0000u) | (static_cast<DWORD>(wParam) & 0xFFFFu);
        SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(style));
        if (lParam)
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    // Goes straight to Click, without showing the button pushed or moving the focus.
    case BM_CLICK:
        if (IsWindowEnabled(hwnd) && kind != BS_GROUPBOX)
            Click(hwnd);
        return 0;
    case WM_LBUTTONDOWN:
    // The second press of a double click starts a press like the first, so two quick clicks toggle
    // a check box twice. Some kinds, or BS_NOTIFY, also report the double click.
    case WM_LBUTTONDBLCLK:
        if (kind == BS_GROUPBOX)
            return 0;
        if (message == WM_LBUTTONDBLCLK &&
            (kind == BS_USERBUTTON || kind == BS_OWNERDRAW || IsRadioKind(kind) ||
             (StyleOf(hwnd) & BS_NOTIFY) != 0))
            Notify(hwnd, BN_DOUBLECLICKED);
        if (GetFocus() != hwnd)
            SetFocus(hwnd);
        // The state is read again here because SetFocus has just run the focus handlers, which
        // change the same word.
        SetState(hwnd, StateOf(hwnd) | kMouseDown);
        SetCapture(hwnd);
        SetPushed(hwnd, true);
        return 0;
    case WM_MOUSEMOVE:
        // Dragging off the button lets it come up and dragging back pushes it down again, as long
        // as the press began here.
        if (StateOf(hwnd) & kMouseDown)
            SetPushed(hwnd, PointInside(hwnd, lParam));
        return 0;
    case WM_LBUTTONUP: {
        if ((StateOf(hwnd) & kMouseDown) == 0)
            return 0;
        const bool inside = PointInside(hwnd, lParam);
        // The mouse bit is cleared before the capture is released, so the WM_CAPTURECHANGED that
        // follows finds no press to cancel.
        SetState(hwnd, StateOf(hwnd) & ~kMouseDown);
        ReleaseCapture();
        SetPushed(hwnd, false);
        // SetPushed can notify the parent, whose handler may destroy the button, so the window is
        // checked before the click. A release outside ends the press without a click.
        if (inside && IsWindow(hwnd))
            Click(hwnd);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // The bit is still set only if the capture went elsewhere in the middle of a press. The
        // button comes up and no click is sent.
        if (StateOf(hwnd) & kMouseDown) {
            SetState(hwnd, StateOf(hwnd) & ~kMouseDown);
            SetPushed(hwnd, false);
        }
        return 0;
    case WM_KEYDOWN:
        // Space is not taken while the mouse holds the button, so one press cannot be ended by two
        // different releases.
        if (wParam == VK_SPACE && kind != BS_GROUPBOX && (StateOf(hwnd) & kMouseDown) == 0) {
            SetState(hwnd, StateOf(hwnd) | kSpaceDown);
            SetPushed(hwnd, true);
            return 0;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_KEYUP:
        // Only a Space that went down on this button clicks it. One pressed in another window and
        // released here goes to the default handling.
        if (wParam == VK_SPACE && (StateOf(hwnd) & kSpaceDown) != 0) {
            SetState(hwnd, StateOf(hwnd) & ~kSpaceDown);
            SetPushed(hwnd, false);
            Click(hwnd);
            return 0;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_CHAR:
        return 0;
    case WM_SETFOCUS:
        SetState(hwnd, StateOf(hwnd) | kFocus);
        DrawOwnerChange(hwnd, ODA_FOCUS);
        Repaint(hwnd);
        if (StyleOf(hwnd) & BS_NOTIFY)
            Notify(hwnd, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS: {
        const LONG state = StateOf(hwnd);
        // Losing the focus abandons a Space press: with the bit gone, a later key-up does not
        // click. The pushed bit is left in place so that SetPushed sees a change and does its
        // redraw and notification.
        SetState(hwnd, state & ~(kFocus | kSpaceDown));
        if (state & kSpaceDown)
            SetPushed(hwnd, false);
        DrawOwnerChange(hwnd, ODA_FOCUS);
        Repaint(hwnd);
        if (StyleOf(hwnd) & BS_NOTIFY)
            Notify(hwnd, BN_KILLFOCUS);
        return 0;
    }
    case WM_ENABLE:
        if (!wParam && kind == BS_USERBUTTON)
            Notify(hwnd, BN_DISABLE);
        // Invalidates directly and not through Repaint, which skips owner-drawn buttons; those
        // must be redrawn too when they are enabled or disabled.
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_SETTEXT: {
        // The default handling stores the new text, so it comes before the repaint request.
        const LRESULT result = DefWindowProcA(hwnd, message, wParam, lParam);
        InvalidateRect(hwnd, nullptr, FALSE);
        return result;
    }
    case WM_ERASEBKGND:
        return 1;  // WM_PAINT covers the whole client area
    case WM_PAINT: {
        PAINTSTRUCT ps;
        const HDC dc = BeginPaint(hwnd, &ps);
        if (dc != 0) {
            PaintButton(hwnd, dc);
            EndPaint(hwnd, &ps);
        }
        // Sent after EndPaint, when this paint is over. The window is checked again because
        // painting sends messages to the parent, which may have destroyed it.
        if (kind == BS_USERBUTTON && IsWindow(hwnd))
            Notify(hwnd, BN_PAINT);
        return 0;
    }
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

}  // namespace

namespace lc::win {

// CS_DBLCLKS is what makes the window receive WM_LBUTTONDBLCLK; without it the BN_DOUBLECLICKED
// branch would not run.
BOOL EnsureButtonClass()
{
    return ctl::EnsureOneClass("BUTTON", ButtonProc, CS_DBLCLKS, kExtraBytes);
}

}  // namespace lc::win
