// The message box. A scripted responder answers it first; otherwise, on a display, it is a
// dialog of its own built here (an icon, the text, the buttons of its type) and run through
// the dialog manager's modal loop, so that the keyboard works it as any dialog: Tab and the
// arrows between the buttons, Enter for the focused or default button, Esc, Alt+letter.
#include "platform/win/MessageBox.h"

#include "platform/win/ControlsInternal.h"
#include "platform/win/DialogInternal.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/ListControls.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Presenter.h"
#include "platform/win/Window.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace lc::win;

constexpr const char* kDefaultCaption = "Error";

struct BoxButton {
    int id;
    const char* label;
};

// The buttons of each type, left to right. The program's resources hold no texts of their
// own for these buttons, so they are the platform's.
std::vector<BoxButton> ButtonsOf(UINT buttons)
{
    switch (buttons) {
    case MB_OK: return {{IDOK, "OK"}};
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    default: return {};
    }
}

bool HasButton(UINT buttons, LRESULT answer)
{
    const std::vector<BoxButton> all = ButtonsOf(buttons);
    return std::any_of(all.begin(), all.end(),
                       [answer](const BoxButton& b) { return b.id == answer; });
}

std::string Describe(const char* caption, const char* text, UINT type)
{
    char style[16];
    std::snprintf(style, sizeof style, "0x%X", type);
    return "MessageBox \"" + lc::win::LogText(caption) + "\" \"" + lc::win::LogText(text) +
           "\" (type " + style + ")";
}

// ---- the box on the display ----

// The layout, in pixels.
constexpr int kMargin = 12;
constexpr int kIconSide = 32;
constexpr int kIconGap = 12;           // between the icon and the text
constexpr int kButtonGap = 8;          // between two buttons
constexpr int kButtonMinWidth = 75;
constexpr int kButtonPadding = 12;     // on either side of a button's label
constexpr int kPreferredTextWidth = 560;  // lines break here, screen allowing
constexpr int kTabSpaces = 4;
constexpr int kIconItem = 20;          // the items that are no buttons
constexpr int kTextItem = 0xFFFF;
constexpr const char* kCutLine = "...";

struct BoxRun {
    const char* text = nullptr;
    UINT type = 0;
    std::vector<BoxButton> buttons;
    int defaultIndex = 0;
};

int TextWidth(HDC dc, std::string_view text)
{
    SIZE size{};
    if (text.empty() ||
        !GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size))
        return 0;
    return size.cx;
}

// Bytes of the character at text[at]: 2 for a double-byte character of the system code page.
std::size_t CharBytes(std::string_view text, std::size_t at)
{
    return IsDBCSLeadByte(static_cast<BYTE>(text[at])) && at + 1 < text.size() ? 2 : 1;
}

// The longest start of `word` (whole characters, at least one) that is at most `room` wide.
std::size_t FittingPrefix(HDC dc, std::string_view word, int room)
{
    std::vector<std::size_t> ends;  // the byte end of each character
    for (std::size_t at = 0; at < word.size(); at += CharBytes(word, at))
        ends.push_back(at + CharBytes(word, at));
    // Gallop up from a few characters, then halve: few measures, each of a start about a
    // line long, even for a word of thousands of characters.
    std::size_t fits = 0;  // characters known to fit
    std::size_t step = 16;
    std::size_t tooMany = ends.size() + 1;
    while (fits + 1 < tooMany) {
        const std::size_t trial = std::min(fits + step, tooMany - 1);
        if (TextWidth(dc, word.substr(0, ends[trial - 1])) <= room) {
            fits = trial;
            step *= 2;
        } else {
            tooMany = trial;
            step = std::max<std::size_t>(1, (tooMany - fits) / 2);
        }
    }
    return ends[std::max<std::size_t>(fits, 1) - 1];
}

// Breaks `text` into lines at most `width` wide, as the static draws them: at line breaks, at
// spaces, and before each double-byte character; a word wider than the line is broken
// between characters. Stops after `maxLines` + 1 lines (what is beyond is cut anyway).
std::vector<std::string> WrapText(HDC dc, std::string_view text, int width, std::size_t maxLines)
{
    std::vector<std::string> lines;
    std::string line;
    int lineWidth = 0;
    bool inked = false;
    const auto finish = [&] {
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        lines.push_back(std::move(line));
        line.clear();
        lineWidth = 0;
        inked = false;
    };
    std::size_t at = 0;
    while (at < text.size() && lines.size() <= maxLines) {
        const char byte = text[at];
        if (byte == '\r' || byte == '\n') {
            at += byte == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
            finish();
            continue;
        }
        // The next unit: a run of spaces, a word of single-byte characters, or one
        // double-byte character.
        std::size_t end = at;
        if (byte == ' ') {
            while (end < text.size() && text[end] == ' ')
                ++end;
            const std::string_view spaces = text.substr(at, end - at);
            line += spaces;
            lineWidth += TextWidth(dc, spaces);
            at = end;
            continue;
        }
        if (CharBytes(text, at) == 2) {
            end = at + 2;
        } else {
            while (end < text.size() && text[end] != ' ' && text[end] != '\r' &&
                   text[end] != '\n' && CharBytes(text, end) == 1)
                ++end;
        }
        std::string_view unit = text.substr(at, end - at);
        at = end;
        int unitWidth = TextWidth(dc, unit);
        if (inked && lineWidth + unitWidth > width)
            finish();
        if (lineWidth + unitWidth > width) {
            // Wider than a line: broken between characters.
            for (;;) {
                const std::size_t cut = FittingPrefix(dc, unit, width - lineWidth);
                if (cut >= unit.size() || lines.size() > maxLines)
                    break;
                line += unit.substr(0, cut);
                finish();
                unit.remove_prefix(cut);
            }
            unitWidth = TextWidth(dc, unit);
        }
        line += unit;
        lineWidth += unitWidth;
        inked = true;
    }
    if (!line.empty() || inked)
        finish();
    return lines;
}

// The standard pictures of the four icon types, drawn into `r` (kIconSide square).
void DrawBoxIcon(HDC dc, const RECT& r, UINT icon)
{
    ctl::FillSolid(dc, r, GetSysColor(COLOR_3DFACE));
    COLORREF fill = RGB(30, 90, 200);
    COLORREF mark = RGB(255, 255, 255);
    const char* glyph = nullptr;
    switch (icon) {
    case MB_ICONHAND: fill = RGB(200, 30, 30); break;
    case MB_ICONQUESTION: glyph = "?"; break;
    case MB_ICONEXCLAMATION: fill = RGB(250, 200, 30); mark = RGB(0, 0, 0); glyph = "!"; break;
    case MB_ICONASTERISK: glyph = "i"; break;
    default: return;
    }
    const HPEN outline =
        CreatePen(PS_SOLID, 1, icon == MB_ICONEXCLAMATION ? RGB(120, 90, 0) : fill);
    const HBRUSH brush = CreateSolidBrush(fill);
    const HGDIOBJ oldPen = SelectObject(dc, outline);
    const HGDIOBJ oldBrush = SelectObject(dc, brush);
    if (icon == MB_ICONEXCLAMATION) {
        const POINT triangle[] = {{(r.left + r.right) / 2, r.top + 1},
                                  {r.right - 1, r.bottom - 2},
                                  {r.left + 1, r.bottom - 2}};
        Polygon(dc, triangle, 3);
    } else {
        Ellipse(dc, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(outline);
    if (icon == MB_ICONHAND) {
        const HPEN cross = CreatePen(PS_SOLID, 4, mark);
        const HGDIOBJ previous = SelectObject(dc, cross);
        const int inset = kIconSide / 3;
        MoveToEx(dc, r.left + inset, r.top + inset, nullptr);
        LineTo(dc, r.right - inset, r.bottom - inset);
        MoveToEx(dc, r.right - inset, r.top + inset, nullptr);
        LineTo(dc, r.left + inset, r.bottom - inset);
        SelectObject(dc, previous);
        DeleteObject(cross);
        return;
    }
    const HFONT font = CreateFontA(-(kIconSide * 3 / 4), 0, 0, 0, FW_BOLD, 0, 0, 0,
                                   DEFAULT_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_SWISS, nullptr);
    const HGDIOBJ oldFont = SelectObject(dc, font);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = SetTextColor(dc, mark);
    RECT text = r;
    if (icon == MB_ICONEXCLAMATION)
        text.top += kIconSide / 8;  // the triangle's weight is low
    DrawTextA(dc, glyph, 1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
    DeleteObject(font);
}

bool HasIcon(UINT type)
{
    const UINT icon = type & MB_ICONMASK;
    return icon == MB_ICONHAND || icon == MB_ICONQUESTION || icon == MB_ICONEXCLAMATION ||
           icon == MB_ICONASTERISK;
}

// Sizes and places the box and its items from the measured text: the text wrapped to the
// box's width and, when it is taller than the screen allows, cut with a line of dots, so
// that the whole box stays on the screen.
void LayOut(HWND dialog, const BoxRun& run)
{
    const HDC dc = GetDC(dialog);
    if (dc == 0)
        return;
    const auto font = static_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
    const HGDIOBJ oldFont = font != 0 ? SelectObject(dc, font) : 0;
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    const int lineHeight = std::max<int>(1, metrics.tmHeight);

    RECT frame{0, 0, 0, 0};
    AdjustWindowRect(&frame, static_cast<DWORD>(GetWindowLongA(dialog, GWL_STYLE)), FALSE);
    const int frameWidth = frame.right - frame.left;
    const int frameHeight = frame.bottom - frame.top;
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    const bool icon = HasIcon(run.type);
    const int textLeft = kMargin + (icon ? kIconSide + kIconGap : 0);

    // The buttons: one height, each as wide as its label needs.
    const int buttonHeight = std::max(23, lineHeight + 9);
    std::vector<int> buttonWidths;
    int rowWidth = 0;
    for (const BoxButton& button : run.buttons) {
        RECT label{0, 0, 0, 0};
        DrawTextA(dc, button.label, -1, &label, DT_CALCRECT | DT_SINGLELINE);
        buttonWidths.push_back(std::max<int>(kButtonMinWidth, label.right + 2 * kButtonPadding));
        rowWidth += buttonWidths.back() + (buttonWidths.size() > 1 ? kButtonGap : 0);
    }

    const int maxClientWidth = std::max(rowWidth + 2 * kMargin, screenWidth - frameWidth);
    const int wrapWidth =
        std::max(lineHeight, std::min(kPreferredTextWidth, maxClientWidth - textLeft - kMargin));
    const int textRoom = screenHeight - frameHeight - 3 * kMargin - buttonHeight;
    const std::size_t maxLines = static_cast<std::size_t>(std::max(1, textRoom / lineHeight));

    std::string text = run.text != nullptr ? run.text : "";
    for (std::size_t tab = text.find('\t'); tab != std::string::npos; tab = text.find('\t', tab))
        text.replace(tab, 1, std::string(kTabSpaces, ' '));
    std::vector<std::string> lines = WrapText(dc, text, wrapWidth, maxLines);
    if (lines.size() > maxLines) {
        lines.resize(maxLines - 1);
        lines.emplace_back(kCutLine);
    }
    int widest = 0;
    std::string shown;
    for (const std::string& line : lines) {
        widest = std::max(widest, TextWidth(dc, line));
        if (&line != &lines.front())
            shown += '\n';
        shown += line;
    }
    const int textHeight = static_cast<int>(lines.size()) * lineHeight;

    // The caption is drawn in the stock GUI font; the box leaves it room, screen allowing.
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    const std::string caption = ctl::TextOf(dialog);
    const int captionWidth = TextWidth(dc, caption) + 4 * kMargin;
    if (oldFont != 0)
        SelectObject(dc, oldFont);
    ReleaseDC(dialog, dc);

    const int clientWidth =
        std::min(maxClientWidth,
                 std::max({textLeft + widest + kMargin, rowWidth + 2 * kMargin, captionWidth}));
    const int bodyHeight = std::max(textHeight, icon ? kIconSide : 0);
    const int buttonsTop = kMargin + bodyHeight + kMargin;
    const int clientHeight = buttonsTop + buttonHeight + kMargin;

    if (icon)
        MoveWindow(GetDlgItem(dialog, kIconItem), kMargin, kMargin, kIconSide, kIconSide, FALSE);
    const int textTop = kMargin + (bodyHeight - textHeight) / 2;
    const HWND textItem = GetDlgItem(dialog, kTextItem);
    SetWindowTextA(textItem, shown.c_str());
    MoveWindow(textItem, textLeft, textTop, clientWidth - textLeft - kMargin, textHeight, FALSE);
    int x = (clientWidth - rowWidth) / 2;
    for (std::size_t i = 0; i < run.buttons.size(); ++i) {
        MoveWindow(GetDlgItem(dialog, run.buttons[i].id), x, buttonsTop, buttonWidths[i],
                   buttonHeight, FALSE);
        x += buttonWidths[i] + kButtonGap;
    }
    SetWindowPos(dialog, 0, 0, 0, clientWidth + frameWidth, clientHeight + frameHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CentreOverOwner(dialog, GetWindow(dialog, GW_OWNER));
}

const BoxRun* RunOf(HWND dialog)
{
    return reinterpret_cast<const BoxRun*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
}

INT_PTR BoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
        const BoxRun& run = *reinterpret_cast<const BoxRun*>(lParam);
        LayOut(dialog, run);
        SetFocus(GetDlgItem(dialog, run.buttons[static_cast<std::size_t>(run.defaultIndex)].id));
        return FALSE;
    }
    case WM_COMMAND: {
        const BoxRun* run = RunOf(dialog);
        const int id = LOWORD(wParam);
        if (run == nullptr)
            return TRUE;
        const UINT buttons = run->type & MB_TYPEMASK;
        if (HasButton(buttons, id))
            EndDialog(dialog, id);
        else if (id == IDCANCEL && buttons == MB_OK)
            EndDialog(dialog, IDOK);  // Esc closes a box of one button; without Cancel, nothing
        return TRUE;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        const BoxRun* run = RunOf(dialog);
        if (item == nullptr || run == nullptr || wParam != static_cast<WPARAM>(kIconItem))
            return FALSE;
        DrawBoxIcon(item->hDC, item->rcItem, run->type & MB_ICONMASK);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

lc::DialogTemplate BoxTemplate(const char* caption, const BoxRun& run)
{
    lc::DialogTemplate dialog;
    dialog.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT;
    dialog.caption = caption;
    dialog.pointSize = 9;  // the default face; the items are placed once the text is measured
    if (HasIcon(run.type))
        dialog.items.push_back({WS_VISIBLE | WS_DISABLED | BS_OWNERDRAW, kIconItem, "BUTTON", 0,
                                0, 0, 0, ""});
    dialog.items.push_back(
        {WS_VISIBLE | SS_LEFT | SS_NOPREFIX, kTextItem, "STATIC", 0, 0, 0, 0, ""});
    for (std::size_t i = 0; i < run.buttons.size(); ++i) {
        const bool isDefault = static_cast<int>(i) == run.defaultIndex;
        dialog.items.push_back({WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0u) |
                                    (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                                static_cast<std::uint16_t>(run.buttons[i].id), "BUTTON", 0, 0, 0,
                                0, run.buttons[i].label});
    }
    return dialog;
}

// The user answers the box on the display; IDCANCEL when the display went away first.
int ShowToTheUser(HWND owner, const char* text, const char* caption, UINT type,
                  lc::win::ModalEnd* how)
{
    BoxRun run;
    run.text = text;
    run.type = type;
    run.buttons = ButtonsOf(type & MB_TYPEMASK);
    const int wanted = static_cast<int>((type & MB_DEFMASK) >> 8);
    run.defaultIndex = wanted < static_cast<int>(run.buttons.size()) ? wanted : 0;
    const lc::DialogTemplate dialog = BoxTemplate(caption, run);
    const ModalOutcome outcome =
        RunModalDialog(0, dialog, owner, BoxProc, reinterpret_cast<LPARAM>(&run), nullptr);
    *how = outcome.how;
    if (outcome.how == ModalEnd::Ended && HasButton(type & MB_TYPEMASK, outcome.result))
        return static_cast<int>(outcome.result);
    return IDCANCEL;
}

}  // namespace

int MessageBoxA(HWND hWnd, const char* lpText, const char* lpCaption, UINT uType)
{
    using namespace lc::win;
    const char* caption = lpCaption ? lpCaption : kDefaultCaption;
    const UINT buttons = uType & MB_TYPEMASK;
    if (buttons > MB_RETRYCANCEL) {
        AppendModalLog(Describe(caption, lpText, uType) + ": refused, unknown buttons; answered 0");
        return 0;
    }
    if (hWnd != 0 && !IsWindow(hWnd)) {
        AppendModalLog(Describe(caption, lpText, uType) + ": refused, stale owner; answered 0");
        return 0;
    }
    ModalResponder responder;
    if (!TakeModalResponder(ModalKind::MessageBox, &responder)) {
        if (!IsPresenting()) {
            AppendModalLog(Describe(caption, lpText, uType) +
                           ": no responder and no display; answered IDCANCEL");
            return IDCANCEL;
        }
        ModalEnd how = ModalEnd::Ended;
        const int answer = ShowToTheUser(hWnd, lpText, caption, uType, &how);
        std::string said = ": answered " + std::to_string(answer) + " on the display";
        if (how == ModalEnd::NotCreated)
            said = ": the box could not be made; answered IDCANCEL";
        else if (how != ModalEnd::Ended)
            said = ": the display went away or the program was told to quit; answered IDCANCEL";
        AppendModalLog(Describe(caption, lpText, uType) + said);
        return answer;
    }
    // The owner takes no input while the box is up, as with any modal window.
    const FocusKeeper focus;
    const bool disabledOwner = hWnd != 0 && !EnableWindow(hWnd, FALSE);
    LRESULT answer = 0;
    {
        const ModalScope modal;
        answer = responder(
            ModalCall{ModalKind::MessageBox, hWnd, lpText, caption, uType, 0, POINT{0, 0}});
    }
    if (disabledOwner && IsWindow(hWnd))
        EnableWindow(hWnd, TRUE);
    focus.Restore();
    if (!HasButton(buttons, answer)) {
        AppendModalLog(Describe(caption, lpText, uType) + ": the responder answered " +
                       std::to_string(answer) + ", not a button of the box; answered IDCANCEL");
        return IDCANCEL;
    }
    AppendModalLog(Describe(caption, lpText, uType) + ": answered " + std::to_string(answer));
    return static_cast<int>(answer);
}
