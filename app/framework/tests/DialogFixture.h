// The set-up the shell's dialog and window tests share: a fresh window manager (no windows,
// no queued responders), the system code page 949, the Korean resource library loaded and
// current, a class of plain windows, and a visible main window (SetDialogOwnerWindow) that
// dialogs and alerts are owned by.
//
//   class AlertsTest : public DialogFixture {};          // SetUp makes all of it
//   class SaveDialogTest : public DialogFixtureOn<savetest::SaveCloseFixture> {};
//   class FrameTest : public DialogFixture {              // without the main window
//       void SetUp() override { LoadWindowsAndResources(); ... }
//   };
//
// The base's own SetUp runs between the resources and the main window; TearDown forgets the
// main window, runs the base's TearDown and lets the resource library go.
//
// The dialogtest helpers work a dialog as a user would, through scripted responders:
//
//   dialogtest::Drive([&](HWND dialog) {          // the next dialog shown
//       SetDlgItemTextA(dialog, 4, "12");
//       dialogtest::Click(dialog, IDOK);
//   });
#pragma once

#include "app/framework/Alerts.h"
#include "app/framework/DialogRunner.h"
#include "foundation/ResourceStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/CodePage.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/resources/Resources.h"
#include "platform/win/Dialog.h"
#include "platform/win/Input.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Window.h"
#include "store/services/ShellServices.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace dialogtest {

inline void Pump()
{
    lc::win::PumpDialogMessages();
}

inline std::string ItemText(HWND dialog, int item)
{
    char text[600] = {};
    GetDlgItemTextA(dialog, item, text, sizeof text);
    return text;
}

inline void Click(HWND dialog, int item)
{
    SendMessageA(GetDlgItem(dialog, item), BM_CLICK, 0, 0);
    Pump();
}

// Queues the user of the next dialog; a dialog it leaves open is cancelled.
inline void Drive(std::function<void(HWND)> act)
{
    lc::win::PushModalResponder(lc::win::ModalKind::Dialog,
                                [act](const lc::win::ModalCall& call) -> LRESULT {
                                    Pump();
                                    act(call.owner);
                                    Pump();
                                    return IDCANCEL;
                                });
}

// Queues the user of the next error alert: its numbers ("context:reason") are noted, then OK.
inline void NoteAlert(std::vector<std::string>* numbers)
{
    lc::win::PushModalResponder(lc::win::ModalKind::Dialog,
                                [numbers](const lc::win::ModalCall& call) -> LRESULT {
                                    Pump();
                                    numbers->push_back(ItemText(call.owner, kErrorAlertNumbersItem));
                                    return IDOK;
                                });
}

// The registered shell table with the entries `install` sets and the program's own error
// alert, registered again.
inline lc::ErrCode RegisterShellWith(void (*install)(ShellServices&))
{
    const ShellServices* registered = nullptr;
    if (lc::ErrCode err = GetServices(&registered); err != lc::kNoErr)
        return err;
    ShellServices shell = *registered;
    install(shell);
    shell.errorAlertWithReason = [](std::int16_t message, std::int16_t reason) {
        ErrorAlert(0, message, reason);
    };
    if (lc::ErrCode err = RegisterServices(shell); err != lc::kNoErr)
        return err;
    return lc::kNoErr;
}

}  // namespace dialogtest

template <typename Base = ::testing::Test>
class DialogFixtureOn : public Base {
protected:
    static constexpr const char* kWindowClass = "DialogFixtureWindow";

    void SetUp() override
    {
        LoadWindowsAndResources();
        if (::testing::Test::HasFatalFailure())
            return;
        Base::SetUp();
        if (::testing::Test::HasFatalFailure())
            return;
        MakeMainWindow();
    }
    void TearDown() override
    {
        SetDialogOwnerWindow(0);
        Base::TearDown();
        ReleaseResources();
    }

    // The window manager reset, code page 949, the Korean library current and kWindowClass
    // registered.
    void LoadWindowsAndResources()
    {
        lc::win::ResetWindowManager();
        lc::SetSystemCodePage(949);
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        m_library = m_resources.Module();
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = kWindowClass;
        ASSERT_NE(RegisterClassA(&wc), 0);
    }
    void MakeMainWindow()
    {
        SetDialogOwnerWindow(CreateWindowExA(0, kWindowClass, "main",
                                             WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600,
                                             0, 0, 0, nullptr));
        ASSERT_NE(DialogMainWindow(), 0u);
    }
    void ReleaseResources()
    {
        lc::IgnoreCode(m_resources.Release(), "loaded in SetUp");
        m_library = 0;
    }

    lc::testres::ScopedResourceModule m_resources;
    HMODULE m_library = 0;
};

using DialogFixture = DialogFixtureOn<>;
