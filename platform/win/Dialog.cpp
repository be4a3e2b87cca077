#include "platform/win/Dialog.h"

#include "platform/win/Input.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Window.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr const char* kDialogClass = "#32770";

struct DialogState {
    DLGPROC proc = nullptr;
    bool ended = false;
    INT_PTR result = 0;
    int defaultId = IDOK;
};

// Dialogs alive now, by window; an entry goes with its window's WM_NCDESTROY.
std::map<HWND, DialogState>& Dialogs()
{
    static std::map<HWND, DialogState> dialogs;
    return dialogs;
}

DialogState* FindDialog(HWND hwnd)
{
    auto it = Dialogs().find(hwnd);
    return it == Dialogs().end() || !IsWindow(hwnd) ? nullptr : &it->second;
}

void Command(HWND dialog, int id)
{
    const HWND item = GetDlgItem(dialog, id);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), static_cast<LPARAM>(item));
}

LRESULT DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    DialogState* state = FindDialog(hwnd);
    if (state == nullptr)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        const DLGPROC proc = state->proc;
        Dialogs().erase(hwnd);
        proc(hwnd, message, wParam, lParam);
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    const DLGPROC proc = state->proc;
    const INT_PTR handled = proc(hwnd, message, wParam, lParam);
    if (message == WM_INITDIALOG)
        return handled;
    if (handled)
        return TRUE;
    // The procedure may have destroyed the dialog.
    state = FindDialog(hwnd);
    if (state == nullptr)
        return 0;
    switch (message) {
    case WM_CLOSE:
        Command(hwnd, IDCANCEL);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) {
            Command(hwnd, IDCANCEL);
            return 0;
        }
        if (wParam == VK_RETURN) {
            Command(hwnd, state->defaultId);
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

bool IsButtonClass(const std::string& name)
{
    static constexpr char kButton[] = "BUTTON";
    if (name.size() != sizeof kButton - 1)
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != kButton[i])
            return false;
    return true;
}

bool EnsureDialogClass()
{
    if (!lc::win::EnsureControlClasses())
        return false;
    WNDCLASSA existing{};
    if (GetClassInfoA(0, kDialogClass, &existing))
        return true;
    WNDCLASSA wc{};
    wc.style = CS_GLOBALCLASS | CS_SAVEBITS;
    wc.lpfnWndProc = DialogProc;
    wc.lpszClassName = kDialogClass;
    return RegisterClassA(&wc) != 0;
}

// Creates the dialog and its items and sends WM_INITDIALOG; 0 on failure (nothing left behind).
HWND CreateDialogWindow(HINSTANCE instance, const lc::DialogTemplate& dialog, HWND owner,
                        DLGPROC proc, LPARAM param, bool modal)
{
    if (proc == nullptr || (owner != 0 && !IsWindow(owner)) || !EnsureDialogClass())
        return 0;
    using lc::win::DialogUnitsToPixelsX;
    using lc::win::DialogUnitsToPixelsY;
    // A modal dialog is shown only once it is ready; modeless ones as their template says.
    const DWORD style = (dialog.style & ~WS_CHILD & ~WS_VISIBLE) | WS_POPUP;
    RECT frame{0, 0, DialogUnitsToPixelsX(dialog.cx), DialogUnitsToPixelsY(dialog.cy)};
    AdjustWindowRect(&frame, style, FALSE);
    const HWND hwnd = CreateWindowExA(
        0, kDialogClass, dialog.caption.c_str(), style, DialogUnitsToPixelsX(dialog.x),
        DialogUnitsToPixelsY(dialog.y), frame.right - frame.left, frame.bottom - frame.top, owner,
        0, instance, nullptr);
    if (hwnd == 0)
        return 0;
    DialogState state;
    state.proc = proc;
    HWND firstTabStop = 0;
    for (const lc::DialogTemplateItem& item : dialog.items) {
        const HWND control = CreateWindowExA(
            0, item.className.c_str(), item.text.c_str(), (item.style | WS_CHILD) & ~WS_POPUP,
            DialogUnitsToPixelsX(item.x), DialogUnitsToPixelsY(item.y),
            DialogUnitsToPixelsX(item.cx), DialogUnitsToPixelsY(item.cy), hwnd,
            static_cast<HMENU>(item.id), instance, nullptr);
        if (control == 0) {
            lc::win::AppendModalLog("Dialog \"" + lc::win::LogText(dialog.caption.c_str()) +
                           "\": item " + std::to_string(item.id) + " of class \"" +
                           item.className + "\" could not be created");
            DestroyWindow(hwnd);
            return 0;
        }
        if (firstTabStop == 0 && (item.style & WS_TABSTOP) != 0)
            firstTabStop = control;
        if (IsButtonClass(item.className) && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON &&
            state.defaultId == IDOK)
            state.defaultId = item.id;
    }
    Dialogs()[hwnd] = state;
    SendMessageA(hwnd, WM_INITDIALOG, static_cast<WPARAM>(firstTabStop), param);
    if (!IsWindow(hwnd))
        return 0;
    if (!modal && (dialog.style & WS_VISIBLE) != 0)
        ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

std::string Describe(const lc::DialogTemplate& dialog)
{
    return "DialogBox \"" + lc::win::LogText(dialog.caption.c_str()) + "\"";
}

}  // namespace

INT_PTR DialogBoxIndirectParamA(HINSTANCE hInstance, const lc::DialogTemplate* lpTemplate,
                                HWND hWndParent, DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
    using namespace lc::win;
    if (lpTemplate == nullptr || lpDialogFunc == nullptr ||
        (hWndParent != 0 && !IsWindow(hWndParent))) {
        AppendModalLog("DialogBox: refused, no template, no procedure or a stale owner; answered -1");
        return -1;
    }
    ModalResponder driver;
    if (!TakeModalResponder(ModalKind::Dialog, &driver)) {
        AppendModalLog(Describe(*lpTemplate) + ": no responder and no display; answered IDCANCEL");
        return IDCANCEL;
    }
    const bool disabledOwner = hWndParent != 0 && !EnableWindow(hWndParent, FALSE);
    const HWND dialog =
        CreateDialogWindow(hInstance, *lpTemplate, hWndParent, lpDialogFunc, dwInitParam, true);
    if (dialog == 0) {
        if (disabledOwner && IsWindow(hWndParent))
            EnableWindow(hWndParent, TRUE);
        AppendModalLog(Describe(*lpTemplate) + ": could not be created; answered -1");
        return -1;
    }
    ShowWindow(dialog, SW_SHOW);
    const LRESULT answer = driver(ModalCall{ModalKind::Dialog, dialog, nullptr,
                                            lpTemplate->caption.c_str(), lpTemplate->style, 0,
                                            POINT{0, 0}});
    // Input the driver posted (keys, clicks) reaches the dialog before it is judged.
    MSG msg;
    for (int i = 0; i < 10000 && FindDialog(dialog) && !FindDialog(dialog)->ended &&
                    PeekMessageA(&msg, 0, 0, 0, PM_REMOVE);
         ++i) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    INT_PTR result = answer;
    bool ended = false;
    if (DialogState* state = FindDialog(dialog); state != nullptr && state->ended) {
        result = state->result;
        ended = true;
    }
    if (IsWindow(dialog))
        DestroyWindow(dialog);
    if (disabledOwner && IsWindow(hWndParent))
        EnableWindow(hWndParent, TRUE);
    AppendModalLog(Describe(*lpTemplate) + (ended ? ": ended with " : ": the driver answered ") +
                   std::to_string(result));
    return result;
}

INT_PTR DialogBoxParamA(HMODULE hInstance, ResName lpTemplateName, HWND hWndParent,
                        DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
    const HRSRC found = FindResourceA(hInstance, lpTemplateName, RT_DIALOG);
    const HGLOBAL loaded = found != 0 ? LoadResource(hInstance, found) : 0;
    const void* bytes = loaded != 0 ? LockResource(loaded) : nullptr;
    lc::DialogTemplate dialog;
    const bool parsed = bytes != nullptr &&
                        lc::ParseDialogTemplate(bytes, SizeofResource(hInstance, found), &dialog) ==
                            lc::kNoErr;
    if (loaded != 0)
        FreeResource(loaded);
    if (!parsed) {
        lc::win::AppendModalLog("DialogBox: the dialog resource is missing or damaged; answered -1");
        return -1;
    }
    return DialogBoxIndirectParamA(hInstance, &dialog, hWndParent, lpDialogFunc, dwInitParam);
}

HWND CreateDialogIndirectParamA(HINSTANCE hInstance, const lc::DialogTemplate* lpTemplate,
                                HWND hWndParent, DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
    if (lpTemplate == nullptr)
        return 0;
    return CreateDialogWindow(hInstance, *lpTemplate, hWndParent, lpDialogFunc, dwInitParam, false);
}

BOOL EndDialog(HWND hDlg, INT_PTR nResult)
{
    DialogState* state = FindDialog(hDlg);
    if (state == nullptr)
        return FALSE;
    state->ended = true;
    state->result = nResult;
    ShowWindow(hDlg, SW_HIDE);
    return TRUE;
}

BOOL SetDlgItemTextA(HWND hDlg, int nIDDlgItem, const char* lpString)
{
    const HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item != 0 ? SetWindowTextA(item, lpString) : FALSE;
}

UINT GetDlgItemTextA(HWND hDlg, int nIDDlgItem, char* lpString, int cchMax)
{
    if (lpString == nullptr || cchMax <= 0)
        return 0;
    lpString[0] = '\0';
    const HWND item = GetDlgItem(hDlg, nIDDlgItem);
    if (item == 0)
        return 0;
    const int copied = GetWindowTextA(item, lpString, cchMax);
    return copied > 0 ? static_cast<UINT>(copied) : 0;
}

BOOL SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned)
{
    char text[16];
    if (bSigned)
        std::snprintf(text, sizeof text, "%d", static_cast<int>(uValue));
    else
        std::snprintf(text, sizeof text, "%u", uValue);
    return SetDlgItemTextA(hDlg, nIDDlgItem, text);
}

UINT GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned)
{
    if (lpTranslated != nullptr)
        *lpTranslated = FALSE;
    char text[64];
    const HWND item = GetDlgItem(hDlg, nIDDlgItem);
    if (item == 0 || GetWindowTextLengthA(item) >= static_cast<int>(sizeof text))
        return 0;
    GetWindowTextA(item, text, sizeof text);
    const char* p = text;
    while (*p == ' ')
        ++p;
    bool negative = false;
    if (*p == '-' && bSigned) {
        negative = true;
        ++p;
    }
    if (*p < '0' || *p > '9')
        return 0;
    unsigned long long value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + static_cast<unsigned>(*p - '0');
        if (value > 0xFFFFFFFFull)
            return 0;
        ++p;
    }
    while (*p == ' ')
        ++p;
    if (*p != '\0')
        return 0;
    if (bSigned && value > (negative ? 0x80000000ull : 0x7FFFFFFFull))
        return 0;
    if (lpTranslated != nullptr)
        *lpTranslated = TRUE;
    return negative ? static_cast<UINT>(0u - static_cast<UINT>(value)) : static_cast<UINT>(value);
}

LRESULT SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    const HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item != 0 ? SendMessageA(item, Msg, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck)
{
    const HWND item = GetDlgItem(hDlg, nIDButton);
    if (item == 0 || uCheck > BST_INDETERMINATE)
        return FALSE;
    SendMessageA(item, BM_SETCHECK, uCheck, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND hDlg, int nIDButton)
{
    return static_cast<UINT>(SendDlgItemMessageA(hDlg, nIDButton, BM_GETCHECK, 0, 0));
}
