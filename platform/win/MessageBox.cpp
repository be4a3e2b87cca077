#include "platform/win/MessageBox.h"

#include "platform/win/ModalResponder.h"
#include "platform/win/Window.h"

#include <cstdio>
#include <string>

namespace {

constexpr const char* kDefaultCaption = "Error";

bool HasButton(UINT buttons, LRESULT answer)
{
    switch (buttons) {
    case MB_OK: return answer == IDOK;
    case MB_OKCANCEL: return answer == IDOK || answer == IDCANCEL;
    case MB_ABORTRETRYIGNORE: return answer == IDABORT || answer == IDRETRY || answer == IDIGNORE;
    case MB_YESNOCANCEL: return answer == IDYES || answer == IDNO || answer == IDCANCEL;
    case MB_YESNO: return answer == IDYES || answer == IDNO;
    case MB_RETRYCANCEL: return answer == IDRETRY || answer == IDCANCEL;
    default: return false;
    }
}

std::string Describe(const char* caption, const char* text, UINT type)
{
    char style[16];
    std::snprintf(style, sizeof style, "0x%X", type);
    return "MessageBox \"" + lc::win::LogText(caption) + "\" \"" + lc::win::LogText(text) +
           "\" (type " + style + ")";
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
        AppendModalLog(Describe(caption, lpText, uType) +
                       ": no responder and no display; answered IDCANCEL");
        return IDCANCEL;
    }
    // The owner takes no input while the box is up, as with any modal window.
    const bool disabledOwner = hWnd != 0 && !EnableWindow(hWnd, FALSE);
    const LRESULT answer =
        responder(ModalCall{ModalKind::MessageBox, hWnd, lpText, caption, uType, 0, POINT{0, 0}});
    if (disabledOwner && IsWindow(hWnd))
        EnableWindow(hWnd, TRUE);
    if (!HasButton(buttons, answer)) {
        AppendModalLog(Describe(caption, lpText, uType) + ": the responder answered " +
                       std::to_string(answer) + ", not a button of the box; answered IDCANCEL");
        return IDCANCEL;
    }
    AppendModalLog(Describe(caption, lpText, uType) + ": answered " + std::to_string(answer));
    return static_cast<int>(answer);
}
