// DlgAboutLC, the one dialog procedure of the start-up splash (no data record), the about box
// with its scrolling credits and the system-information view. The dialog runner passes the
// data record as the init parameter of WM_INITDIALOG.
//
// Items: 1 OK, 13 picture, 14, 15 credit heading, 16 credit line, 17 version text, 21 and 24
// the alternating pictures, 22, 23, 26, 27 status text, 1151 information list. Timers (on the
// window system's clock): 1986 every 1,500 ms shows the next credit, 1997 after 4,000 ms
// changes the splash picture and then closes the splash.
#pragma once

#include "platform/base/PlatformTypes.h"
#include "platform/win/Dialog.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The data record of the about box as the dialog table keeps it.
struct AboutData {
    std::int32_t credits = 0;           // nonzero: the scrolling credits
    std::int32_t alternatePicture = 0;  // nonzero: picture 507 in place of 502
    std::int32_t systemInformation = 0; // nonzero: the list of library versions
    std::int16_t nextCredit = 11000;    // the string number of the next credit
    std::int16_t marker = 0;            // 9999 while the credits run
};

inline constexpr UINT_PTR kCreditsTimer = 1986;
inline constexpr UINT kCreditsInterval = 1500;
inline constexpr UINT_PTR kPictureTimer = 1997;
inline constexpr UINT kPictureDelay = 4000;
inline constexpr std::int16_t kFirstCredit = 11000;
inline constexpr std::int16_t kCreditsRunning = 9999;

// The room the version text is built in.
inline constexpr std::size_t kAboutVersionTextSize = 150;

// The neutral entries of AboutBoxHooks.
std::string NoAboutVersionText();
void NoAboutSystemInfo(HWND list);

// What the about box asks of the plug-in interface, which is not built yet. Each entry
// defaults to its neutral function; the program and the tests put their own in.
struct AboutBoxHooks {
    // The version text of item 17 (at most kAboutVersionTextSize bytes): the product texts the
    // plug-in interface gives out; neutral: none, the item keeps its template text.
    std::string (*versionText)() = &NoAboutVersionText;
    // FIXME(system information: the filter manager's information lines and the libraries'
    // revision numbers): the information list (item 1151) of the system-information view:
    // the Additions, the filter manager's lines and the libraries' and plug-ins' versions;
    // neutral: the list stays empty.
    void (*fillSystemInfo)(HWND list) = &NoAboutSystemInfo;
};
[[nodiscard]] AboutBoxHooks& TheAboutBoxHooks();

INT_PTR DlgAboutLC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The credit shown for string `number` into items 15 and 16, and the next number to show:
// number + 1, number + 2 after a ":" heading, or 11000 when the string is missing or starts
// with ".".
std::int16_t ShowNextCredit(HWND window, std::int16_t number);
