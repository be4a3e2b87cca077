// The start-up splash.
#include "app/Splash.h"

#include "app/AboutBox.h"
#include "app/StartupResources.h"
#include "foundation/ResourceStrings.h"
#include "platform/resources/Resources.h"
#include "platform/resources/Templates.h"
#include "platform/win/Dialog.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/Paint.h"
#include "platform/win/Window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kSplashTextSize = 256;

HWND& Splash()
{
    static HWND window = 0;
    return window;
}


// The splash template of the resource library (else of the program), decoded.
bool LoadSplashTemplate(lc::DialogTemplate* out)
{
    // The first module that holds the template decides the result: if its copy does not parse, the
    // answer is false and the next module is not tried. A module that is not loaded or lacks the
    // template is passed over.
    for (HMODULE module : {lc::GetResourceLibrary(), lc::GetProgramModule()}) {
        if (module == 0)
            continue;
        const HRSRC found = FindResourceA(module, kSplashTemplateId, RT_DIALOG);
        if (found == 0)
            continue;
        const HGLOBAL loaded = LoadResource(module, found);
        const void* bytes = loaded ? LockResource(loaded) : nullptr;
        const bool parsed =
            bytes && lc::ParseDialogTemplate(bytes, SizeofResource(module, found), out) ==
                         lc::kNoErr;
        if (loaded)
            FreeResource(loaded);
        return parsed;
    }
    return false;
}

}  // namespace

HWND SplashWindow()
{
    // A handle whose window no longer exists is forgotten here, so ShowSplash can create a new
    // splash and SetSplashStatus does not write to a dead window.
    if (Splash() != 0 && !IsWindow(Splash()))
        Splash() = 0;
    return Splash();
}

void ShowSplash(HWND mainWindow)
{
    if (!IsWindow(mainWindow) || SplashWindow() != 0)
        return;
    lc::DialogTemplate dialog;
    if (!LoadSplashTemplate(&dialog)) {
        WriteStartupLog("splash: no template 127");
        return;
    }
    const HWND splash = CreateDialogIndirectParamA(AppStartupGlobals().programInstance, &dialog,
                                                   mainWindow, DlgAboutLC, 0);
    if (splash == 0) {
        WriteStartupLog("splash: not created");
        return;
    }
    ShowWindow(splash, SW_SHOWNORMAL);
    // Showing the dialog activates it, so the focus goes back afterwards. The handle is stored
    // only then, and code run by the messages up to here still finds no splash.
    SetFocus(mainWindow);
    Splash() = splash;
    UpdateWindow(splash);
    WriteStartupLog("splash shown");
}

void CloseSplash()
{
    const HWND splash = SplashWindow();
    if (splash == 0)
        return;
    // Cleared before the destroy, because DestroyWindow sends its messages synchronously and a
    // handler that calls CloseSplash again must find nothing to do.
    Splash() = 0;
    DestroyWindow(splash);
    WriteStartupLog("splash closed");
}

int SetSplashStatus(int step, const char* suffix)
{
    char text[kSplashTextSize + 1] = {};
    const std::int32_t length =
        lc::GetResString(0, static_cast<std::uint32_t>(step + kSplashStringBase), text,
                         kSplashTextSize);
    if (length <= 0)
        return 0;
    // A suffix that does not fit is dropped whole, not cut: after a string of 250 bytes, 5 more
    // are appended (255 < 256) but 6 are not.
    if (suffix && static_cast<std::size_t>(length) + std::strlen(suffix) < kSplashTextSize)
        std::strcat(text, suffix);
    WriteStartupLog("splash step " + std::to_string(step) + ": " + text);
    const HWND splash = SplashWindow();
    if (splash == 0)
        return 0;
    const HWND item = GetDlgItem(splash, kSplashStatusItem);
    if (item == 0)
        return 0;
    // The item keeps the text for later repaints; the direct drawing shows it without waiting for
    // one.
    SetWindowTextA(item, text);
    DrawSplashStatus(item, text);
    return 1;
}

void DrawSplashStatus(HWND item, const char* text)
{
    if (!IsWindow(item) || !text)
        return;
    RECT client{};
    GetClientRect(item, &client);
    // With a client width of 200 the cleared area ends 120 pixels from the left.
    RECT area{client.left, client.top, client.left + (client.right - client.left) * 3 / 5,
              client.bottom + 1};
    const HDC dc = GetDC(item);
    if (dc == 0)
        return;
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
    if (font == 0)
        font = GetStockObject(SYSTEM_FONT);
    const HGDIOBJ previous = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, text, -1, &area, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // The former font goes back before the context is released. The one used here is a stock
    // object and needs no deletion.
    SelectObject(dc, previous);
    ReleaseDC(item, dc);
}
