// The about box, the splash and the system-information view: one dialog procedure.
#include "app/AboutBox.h"

#include "app/Application.h"
#include "app/FrameMessages.h"
#include "app/Splash.h"
#include "app/StartupHooks.h"
#include "foundation/ResourceStrings.h"
#include "platform/win/Controls.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/Window.h"
#include "view/AppPalette.h"

#include <cstring>

namespace {

constexpr int kItemOk = 1;
constexpr int kItemPicture = 13;
constexpr int kItem14 = 14;
constexpr int kItemCreditHeading = 15;
constexpr int kItemCreditLine = 16;
constexpr int kItemVersion = 17;
constexpr int kItemPictureA = 21;
constexpr int kItemPictureB = 24;
constexpr int kItem26 = 26;
constexpr int kItemInfoList = 1151;
constexpr WPARAM kCommandWeb = 28;
constexpr std::uint16_t kStringWebAddress = 13034;
// The small square of the about box that opens the web address.
constexpr RECT kWebSquare = {10, 4, 53, 47};

// The user data is zero until InitDialog stores the record and stays zero for the splash, so null
// is a normal result and callers test for it.
AboutData* DataOf(HWND window)
{
    return reinterpret_cast<AboutData*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

bool IsSplash(HWND window)
{
    return DataOf(window) == nullptr;
}

bool SystemInfoMode(HWND window)
{
    const AboutData* data = DataOf(window);
    return data && data->systemInformation != 0;
}

void MoveItem(HWND window, int id, int x, int y)
{
    const HWND item = GetDlgItem(window, id);
    RECT rect{};
    if (item == 0 || !GetWindowRect(item, &rect))
        return;
    SetWindowPos(item, 0, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

SIZE ItemSize(HWND window, int id)
{
    RECT rect{};
    const HWND item = GetDlgItem(window, id);
    if (item == 0 || !GetWindowRect(item, &rect))
        return SIZE{0, 0};
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

void ShowItem(HWND window, int id, bool show)
{
    if (const HWND item = GetDlgItem(window, id))
        ShowWindow(item, show ? SW_SHOWNA : SW_HIDE);
}

bool ItemShown(HWND window, int id)
{
    const HWND item = GetDlgItem(window, id);
    return item != 0 && (GetWindowLongA(item, GWL_STYLE) & static_cast<LONG>(WS_VISIBLE)) != 0;
}

// Centres the dialog over its owner, or over the screen without one.
void CentreDialog(HWND window)
{
    RECT own{};
    GetWindowRect(window, &own);
    RECT over{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const HWND owner = GetWindow(window, GW_OWNER);
    if (owner != 0)
        GetWindowRect(owner, &over);
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    // The offset can be negative: a dialog 300 wide over an owner 200 wide at left 100 gets x =
    // 100 + (200 - 300) / 2 = 50, so it overhangs both sides equally.
    SetWindowPos(window, 0, over.left + (over.right - over.left - width) / 2,
                 over.top + (over.bottom - over.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The record is stored first, as later messages learn the mode from it through DataOf. Positions
// are client pixels worked out from the sizes the template gave the items. With both flags set,
// the system-information branch at the end wins, yet the version text is still skipped.
void InitDialog(HWND window, AboutData* data)
{
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(data));
    const bool systemInfo = data && data->systemInformation != 0;
    const bool credits = data && data->credits != 0;
    RECT client{};
    GetClientRect(window, &client);
    const int width = client.right;
    const int height = client.bottom;

    if (!systemInfo) {
        MoveItem(window, kSplashStatusItem, width * 3 / 100, height * 10 / 17);
        if (const HWND picture = GetDlgItem(window, kItemPicture)) {
            SetWindowPos(picture, 0, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
            // A disabled child passes its mouse clicks to the parent, so a click on the picture
            // reaches the dialog's button-down cases.
            EnableWindow(picture, FALSE);
        }
        if (GetDlgItem(window, kItemOk) != 0) {
            ShowItem(window, kItemOk, false);
            ShowItem(window, kItemPictureB, false);  // the second picture follows the first
        } else {
            // Without an OK item both pictures go. A hidden item is not drawn, so OnDrawItem does
            // not start the picture timer here.
            for (int id : {kItemPictureA, kItemPictureB}) {
                if (const HWND item = GetDlgItem(window, id)) {
                    EnableWindow(item, FALSE);
                    ShowWindow(item, SW_HIDE);
                }
            }
        }
    }
    if (!credits) {
        if (const std::string version = TheAboutBoxHooks().versionText(); !version.empty()) {
            SetDlgItemTextA(window, kItemVersion, version.c_str());
            // The template's item holds one line: it grows by a line for each further one.
            int lines = 1;
            // A newline at the very end adds no line: in a text of size 4 with newlines at 1 and
            // 3, the first counts, the second fails 3 + 1 < 4, and the result is 2.
            for (std::size_t at = version.find('\n'); at != std::string::npos && at + 1 < version.size();
                 at = version.find('\n', at + 1))
                ++lines;
            // Read before the resize, so cy is the height of a single line: with 16 pixels and
            // three lines the item becomes 48 high.
            const SIZE line = ItemSize(window, kItemVersion);
            if (const HWND item = GetDlgItem(window, kItemVersion); item != 0 && lines > 1)
                SetWindowPos(item, 0, 0, 0, line.cx, line.cy * lines,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        // Measured again because the item may have grown; item 26 goes directly below whatever
        // height it now has.
        const SIZE version = ItemSize(window, kItemVersion);
        const SIZE other = ItemSize(window, kItem26);
        MoveItem(window, kItemVersion, width - version.cx - 8, 4);
        MoveItem(window, kItem26, width - other.cx - 8, 4 + version.cy);
    }
    CentreDialog(window);

    if (systemInfo) {
        ShowItem(window, kItem14, false);
        TheAboutBoxHooks().fillSystemInfo(GetDlgItem(window, kItemInfoList));
    } else if (credits) {
        const SIZE heading = ItemSize(window, kItemCreditHeading);
        const SIZE line = ItemSize(window, kItemCreditLine);
        // The two items stack upwards from the bottom edge: with a client height of 300, a heading
        // of 20 and a line of 16, the heading goes to 256 and the line to 276, leaving 8 below.
        MoveItem(window, kItemCreditHeading, 20, height - heading.cy - line.cy - 8);
        MoveItem(window, kItemCreditLine, 20, height - line.cy - 8);
        for (HWND item = GetWindow(window, GW_CHILD); item != 0;
             item = GetWindow(item, GW_HWNDNEXT)) {
            const int id = GetDlgCtrlID(item);
            if (id != kItemCreditHeading && id != kItemCreditLine && id != kItemPicture)
                ShowWindow(item, SW_HIDE);
        }
        // The first credit appears only when the timer first fires; until then items 15 and 16
        // keep their text.
        SetTimer(window, kCreditsTimer, kCreditsInterval, nullptr);
        data->marker = kCreditsRunning;
    } else {
        ShowItem(window, kItemCreditHeading, false);
        ShowItem(window, kItemCreditLine, false);
    }
}

// Ends the about box (or closes the splash) with `result`.
void EndAbout(HWND window, INT_PTR result)
{
    KillTimer(window, kCreditsTimer);
    if (AboutData* data = DataOf(window))
        data->marker = 0;
    // A modal dialog leaves its loop through EndDialog; the splash is closed by CloseSplash, and
    // `result` is then dropped.
    if (IsSplash(window) && SplashWindow() == window) {
        CloseSplash();
    } else {
        EndDialog(window, result);
    }
    RebuildAppPalette(g_mainWindowHandle);
}

void OnCommand(HWND window, WPARAM command)
{
    switch (command) {
    case kCommandWeb:
    case 1:
    case 6: {
        EndAbout(window, 1);
        if (command == kCommandWeb) {
            char address[257] = {};
            const std::string browser = ConfiguredBrowserPath();
            // Without an address string or a configured browser nothing is started and nothing is
            // traced; only a failed start writes the trace line.
            if (lc::GetResString(0, kStringWebAddress, address, sizeof address) > 0 &&
                !browser.empty() && !StartBrowser(browser, address))
                TraceStartup("the browser could not be started");
        }
        break;
    }
    case 2:
    case 7:
        EndAbout(window, 0);
        break;
    default:
        break;
    }
}

void OnDrawItem(HWND window, const DRAWITEMSTRUCT* draw)
{
    if (!draw)
        return;
    if (draw->itemAction & ODA_SELECT) {
        CloseSplash();
        return;
    }
    const HWND owner = GetWindow(window, GW_OWNER);
    const bool mainActive = owner != 0 && GetActiveWindow() == owner;
    if (draw->CtlID == kItemPicture) {
        // The picture: white until the program's pictures ship.
        FillRect(draw->hDC, &draw->rcItem, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    } else if (draw->CtlID == kItemPictureA && mainActive) {
        // Setting a timer id that is already running restarts it, so a redraw of item 21 before
        // the first change begins the 4,000 ms again.
        SetTimer(window, kPictureTimer, kPictureDelay, nullptr);
    }
}

// Works in two steps, told apart by which picture is showing: the first tick swaps 21 for 24, the
// next hides 24 and closes the splash, about 8,000 ms after the timer was set. The timer repeats
// by itself until killed. With neither item shown a tick does nothing.
void OnPictureTimer(HWND window)
{
    if (ItemShown(window, kItemPictureA)) {
        ShowItem(window, kItemPictureA, false);
        ShowItem(window, kItemPictureB, true);
    } else if (ItemShown(window, kItemPictureB)) {
        ShowItem(window, kItemPictureB, false);
        SetSplashStatus(25, nullptr);
        KillTimer(window, kPictureTimer);
        CloseSplash();
    }
}

void OnMouseDown(HWND window, LPARAM where)
{
    if (SplashWindow() != 0) {
        CloseSplash();
        return;
    }
    if (SystemInfoMode(window))
        return;
    const int x = GET_X_LPARAM(where);
    const int y = GET_Y_LPARAM(where);
    const bool inSquare = x >= kWebSquare.left && x < kWebSquare.right && y >= kWebSquare.top &&
                          y < kWebSquare.bottom;
    // Posted rather than sent, so the box ends only after this mouse message has been dealt with.
    // A click outside the square acts as OK.
    PostMessageA(window, WM_COMMAND, inSquare ? kCommandWeb : 1, 0);
}

}  // namespace

std::string NoAboutVersionText()
{
    return {};
}

void NoAboutSystemInfo(HWND)
{
}

AboutBoxHooks& TheAboutBoxHooks()
{
    static AboutBoxHooks hooks;
    return hooks;
}

std::int16_t ShowNextCredit(HWND window, std::int16_t number)
{
    char text[257] = {};
    // The items are left untouched at the end of the list, so the last credit stays for one more
    // interval before 11000 is shown again.
    if (lc::GetResString(0, static_cast<std::uint16_t>(number), text, sizeof text) <= 0 ||
        text[0] == '.')
        return kFirstCredit;
    // A heading takes its line along in the same step: if string 11000 starts with ":", 11000 and
    // 11001 are shown together and 11002 is returned.
    if (text[0] == ':') {
        SetDlgItemTextA(window, kItemCreditHeading, text + 1);
        char line[257] = {};
        lc::GetResString(0, static_cast<std::uint16_t>(number + 1), line, sizeof line);
        SetDlgItemTextA(window, kItemCreditLine, line);
        return static_cast<std::int16_t>(number + 2);
    }
    // Only the line changes, so several lines can run under the heading set earlier.
    SetDlgItemTextA(window, kItemCreditLine, text);
    return static_cast<std::int16_t>(number + 1);
}

INT_PTR DlgAboutLC(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        InitDialog(window, reinterpret_cast<AboutData*>(lParam));
        return TRUE;
    case WM_DRAWITEM:
        OnDrawItem(window, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_TIMER:
        if (wParam == kCreditsTimer) {
            if (AboutData* data = DataOf(window))
                data->nextCredit = ShowNextCredit(window, data->nextCredit);
            return TRUE;
        }
        if (wParam == kPictureTimer) {
            OnPictureTimer(window);
            return TRUE;
        }
        return FALSE;
    case WM_COMMAND:
        OnCommand(window, LOWORD(wParam));
        return TRUE;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        OnMouseDown(window, lParam);
        return TRUE;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORDLG:
        // FALSE leaves the system-information view its standard colours. The other modes draw text
        // without a background, and the null brush keeps the control from painting over the
        // picture.
        if (SystemInfoMode(window))
            return FALSE;
        SetBkMode(static_cast<HDC>(wParam), TRANSPARENT);
        return static_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
    case WM_ERASEBKGND:
        return SystemInfoMode(window) ? FALSE : TRUE;
    default:
        return FALSE;
    }
}
