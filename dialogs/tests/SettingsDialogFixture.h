// The set-up of the settings dialogs' tests: the dialog fixture (app/framework/tests), the
// procedures of the preferences, frame options and small settings dialogs installed, no
// publication current (the state holds what stands for the application defaults) and a
// recorder of plug-in events. TearDown removes the procedures and checks that every scripted
// user of a dialog was used. The helpers work a dialog's items as a user would.
#pragma once

#include "dialogs/FrameOptions.h"
#include "dialogs/Preferences.h"
#include "dialogs/SmallSettings.h"

#include "foundation/ResourceStrings.h"
#include "platform/plugmgr/EventRecorder.h"
#include "store/PageRecords.h"

#include "app/framework/tests/DialogFixture.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace settingsdialogs {

inline bool Open(HWND dialog)
{
    return IsWindow(dialog) && IsWindowVisible(dialog);
}
inline bool Enabled(HWND dialog, int item)
{
    return IsWindowEnabled(GetDlgItem(dialog, item)) != FALSE;
}
// The user picks entry `index` (from 0) of pop-up `item`.
inline void Pick(HWND dialog, int item, int index)
{
    const HWND combo = GetDlgItem(dialog, item);
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(item, CBN_SELCHANGE), static_cast<LPARAM>(combo));
    dialogtest::Pump();
}
// The text of the entry pop-up `item` shows ("" for none).
inline std::string Shown(HWND dialog, int item)
{
    const HWND combo = GetDlgItem(dialog, item);
    const auto at = static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
    char text[64] = {};
    if (at >= 0)
        SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(at),
                     reinterpret_cast<LPARAM>(text));
    return text;
}
// The text of string `id`, as the dialogs show it (code page 949).
inline std::string Res(std::uint16_t id)
{
    char text[64] = {};
    static_cast<void>(lc::GetResString(0, id, text, sizeof text));
    return text;
}

// A text typed into an item that OK is to refuse.
struct Refused {
    int item;
    const char* text;
};
// Types each text in turn and presses OK, noting the field alert shown and whether the dialog
// stayed open; the item's text before is put back after each.
inline void TryRefused(HWND dialog, std::initializer_list<Refused> cases,
                       std::vector<std::string>* alerts, std::vector<bool>* stayed)
{
    for (const Refused& c : cases) {
        const std::string kept = dialogtest::ItemText(dialog, c.item);
        SetDlgItemTextA(dialog, c.item, c.text);
        dialogtest::NoteAlert(alerts);
        dialogtest::Click(dialog, IDOK);
        stayed->push_back(Open(dialog));
        SetDlgItemTextA(dialog, c.item, kept.c_str());
    }
}

}  // namespace settingsdialogs

class SettingsDialogFixture : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(InstallPreferencesDialogs());
        ASSERT_TRUE(InstallFrameOptionsDialogs());
        ASSERT_TRUE(InstallSmallSettingsDialogs());
        ASSERT_EQ(lc::EventRecorder::Create(&m_events), lc::kNoErr);
        *CurrentPubChange() = DocumentState{};
    }
    void TearDown() override
    {
        for (int id : {kPreferencesDialog, kMorePreferencesDialog, kDefaultFrameOptionsDialog,
                       kFrameOptionsDialog, kHyphenationDialog, kChoiceDialog})
            SetDialogProc(id, nullptr);
        EXPECT_EQ(lc::win::PendingModalResponders(lc::win::ModalKind::Dialog), 0u);
        *CurrentPubChange() = DocumentState{};
        m_events.reset();
        DialogFixture::TearDown();
    }

    std::unique_ptr<lc::EventRecorder> m_events;
};
