// Stands in for the window system's message box. The next message-box responder
// (ModalResponder.h) answers it when one is queued; otherwise, on a display (Presenter.h), the
// user does: the box shows as a dialog of its own over its owner (the screen's middle without
// one), with the icon of MB_ICON*, the text wrapped to the box's width (a word wider than a
// line broken between characters; a text taller than the screen allows cut, its last line
// "...", so that the box stays on the screen; every "&" shown), and the buttons of the type:
// "OK", "Cancel", "&Yes", "&No", "&Abort", "&Retry", "&Ignore". The button of MB_DEFBUTTONn
// (the first when there is no n-th) is the default and has the focus. It is worked as any
// dialog (Dialog.h): Tab and the arrows move between the buttons, Enter chooses the focused
// one, Alt+letter (or the letter) the button it marks; Esc and the window manager's close
// answer IDCANCEL when the box has Cancel and IDOK for MB_OK, and do nothing otherwise. The
// owner is disabled while the box is up, whoever answers.
#pragma once

#include "platform/base/PlatformTypes.h"
#include "platform/win/Input.h"  // MB_OK and the MB_ICON* types, shared with MessageBeep

// Buttons (the low four bits of the type).
inline constexpr UINT MB_OKCANCEL = 0x00000001;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
inline constexpr UINT MB_YESNOCANCEL = 0x00000003;
inline constexpr UINT MB_YESNO = 0x00000004;
inline constexpr UINT MB_RETRYCANCEL = 0x00000005;
inline constexpr UINT MB_TYPEMASK = 0x0000000F;
// Icons (MB_ICONHAND ... MB_ICONASTERISK are in Input.h).
inline constexpr UINT MB_ICONSTOP = MB_ICONHAND;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr UINT MB_ICONMASK = 0x000000F0;
// Default button, modality and placement.
inline constexpr UINT MB_DEFBUTTON1 = 0x00000000;
inline constexpr UINT MB_DEFBUTTON2 = 0x00000100;
inline constexpr UINT MB_DEFBUTTON3 = 0x00000200;
inline constexpr UINT MB_DEFMASK = 0x00000F00;
inline constexpr UINT MB_APPLMODAL = 0x00000000;
inline constexpr UINT MB_SYSTEMMODAL = 0x00001000;
inline constexpr UINT MB_TASKMODAL = 0x00002000;
inline constexpr UINT MB_SETFOREGROUND = 0x00010000;
inline constexpr UINT MB_TOPMOST = 0x00040000;

// Answers (also the dialog's standard button ids).
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Shows lpText under lpCaption (null: the default caption "Error") with the buttons of uType and
// answers the button chosen. The responder's answer must be one of those buttons.
// Answers IDCANCEL, whatever the buttons, when nobody can answer: headless without a responder,
// a responder that answers a button the box does not have, or a display that goes away (or a
// WM_QUIT that comes, posted again for the program's loop) while the box is up; each call is
// logged (lc::win::ModalLog). Answers 0 (and shows nothing) for an unknown button type or a
// stale owner; hWnd 0 is no owner.
int MessageBoxA(HWND hWnd, const char* lpText, const char* lpCaption, UINT uType);
