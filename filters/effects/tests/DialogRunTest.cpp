// A real filter library's parameters dialog, driven through the host as a user would work it:
// the values it opens with, typed values checked against their ranges, the slider's report,
// and what OK and Cancel leave for the run.
#include "platform/filterhost/FilterHost.h"
#include "platform/filterhost/HostTestSupport.h"
#include "platform/win/Controls.h"
#include "platform/win/Dialog.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Messages.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using lc::filterhost::FilterLibrary;
using lc::filterhost::RunOptions;
using lc::filterhost::testing::EffectRun;
using lc::filterhost::testing::FilterLibraryPath;
using lc::filterhost::testing::MakeImage;
using lc::filterhost::testing::RunEffect;
using lc::image::PixelMode;
using lc::win::ModalCall;
using lc::win::ModalKind;

// Item ids in the dialog. The slider that belongs to kEdit2 has the id right after it, 1006.
constexpr int kEdit1 = 1003;
constexpr int kEdit2 = 1005;
constexpr int kEdit3 = 1007;
constexpr int kSlider2 = 1006;
// Goes into the high word of the slider message's lParam, with the slider's value in the low word:
// value 3 is sent as 0x7ffc0003.
constexpr uint32_t kSliderReleased = 0x7ffc;

// The buffer starts zeroed, so an item that yields nothing reads as empty text, and at most 255
// bytes are taken. Expected strings are compared with what LogText makes of the bytes, not with
// the bytes themselves.
std::string ItemText(HWND dialog, int id)
{
    char text[256] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return lc::win::LogText(text);
}

// Types `text` into the edit and moves the focus on, as tabbing away does.
void TypeAndLeave(HWND dialog, int edit, const char* text, int next)
{
    // The edit must hold the focus before it can lose it: the tests expect the range check once
    // the focus moves on to `next`, not while the text is being set.
    SetFocus(GetDlgItem(dialog, edit));
    SetDlgItemTextA(dialog, edit, text);
    SetFocus(GetDlgItem(dialog, next));
}

// Sends the click's WM_COMMAND, the id in the low word and BN_CLICKED (0) in the high word.
// SendMessageA returns only after the dialog has handled it, so callers can read the result on the
// next line.
void Press(HWND dialog, int id)
{
    SendMessageA(dialog, WM_COMMAND, static_cast<WPARAM>(id),
                 static_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Runs the library with the dialog, `drive` working it; answers the run.
EffectRun RunWithDialog(std::function<void(HWND)> drive, const std::string& name = "gurvesta")
{
    // Responders left over from an earlier test would answer first, so the queue is emptied before
    // this run's own is pushed.
    lc::win::ResetModalResponders();
    // `drive` is captured by value, so the responder owns its copy. The IDCANCEL returned here
    // does not override a button that `drive` pressed: tests that press 1 still expect result 0.
    lc::win::PushModalResponder(ModalKind::Dialog, [drive](const ModalCall& call) -> LRESULT {
        drive(call.owner);
        return IDCANCEL;
    });
    RunOptions options;
    options.showDialog = true;
    // No settings are passed, so the values a dialog opens with, such as 25, 10 and 11, are not
    // set by the test.
    return RunEffect(name, MakeImage(48, 32, PixelMode::Rgb), {}, options);
}

// Answers -1 for a key that was not recorded. The values expected in these tests are all zero or
// above, so a missing key fails the comparison instead of passing as a value.
int32_t Recorded(const EffectRun& run, uint32_t key)
{
    const auto* item = run.run.recorded.Find(key);
    return item != nullptr ? item->integer : -1;
}

TEST(DialogRun, OpensWithTheCurrentValuesAndTheEffectsName)
{
    // Filled while the dialog is open and compared after the run. If the dialog never opens, the
    // list stays empty and the comparison fails.
    std::vector<std::string> seen;
    const EffectRun run = RunWithDialog([&](HWND dialog) {
        char title[256] = {};
        GetWindowTextA(dialog, title, sizeof title);
        seen = {lc::win::LogText(title), ItemText(dialog, 1011), ItemText(dialog, kEdit1),
                ItemText(dialog, kEdit2), ItemText(dialog, kEdit3), ItemText(dialog, 2)};
        Press(dialog, 2);
    });
    const std::vector<std::string> expected = {"浮雕纸张", "图象平衡", "25", "10", "11", "取消"};
    EXPECT_EQ(seen, expected);
    // Cancel: the run does not happen and nothing more is shown.
    EXPECT_EQ(run.result, 1);
    // rfind with position 0 matches only at the start of the line, so this rejects lines that
    // begin with MessageBox and lets other messages through.
    for (const std::string& line : run.messages)
        EXPECT_NE(line.rfind("MessageBox", 0), 0u) << line;
}

TEST(DialogRun, TypedValuesAreCheckedAgainstTheirRangesAndOkRunsWithThem)
{
    std::vector<std::string> warnings;
    std::vector<std::string> shown;
    const EffectRun run = RunWithDialog([&](HWND dialog) {
        auto warn = [&](const ModalCall& call) -> LRESULT {
            warnings.push_back(lc::win::LogText(call.caption) + "|" + lc::win::LogText(call.text));
            return IDOK;
        };
        // One responder for each entry that must be refused: "999", "12a" and "-". The later "7"
        // and the slider's report have none waiting, as they must not warn.
        lc::win::PushModalResponder(ModalKind::MessageBox, warn);
        lc::win::PushModalResponder(ModalKind::MessageBox, warn);
        lc::win::PushModalResponder(ModalKind::MessageBox, warn);
        TypeAndLeave(dialog, kEdit1, "999", kEdit2);  // above 50: the maximum goes in
        shown.push_back(ItemText(dialog, kEdit1));
        TypeAndLeave(dialog, kEdit3, "12a", kEdit1);  // not a number: the last value comes back
        shown.push_back(ItemText(dialog, kEdit3));
        // A lone minus sign is no number either, so 11 comes back a second time with a third
        // warning.
        TypeAndLeave(dialog, kEdit3, "-", kEdit1);
        shown.push_back(ItemText(dialog, kEdit3));
        TypeAndLeave(dialog, kEdit3, "7", kEdit1);  // in range: no warning
        // The slider of row 2 reports its final value; the edit follows it.
        SendMessageA(dialog, RegisterWindowMessageA("QVSlCmd"), kSlider2,
                     static_cast<LPARAM>((kSliderReleased << 16) | 3u));
        shown.push_back(ItemText(dialog, kEdit2));
        Press(dialog, 1);
    });
    // The typed "7" is missing here because it is not read back from the edit; the recorded value
    // checks it below.
    const std::vector<std::string> expectedShown = {"50", "11", "11", "3"};
    EXPECT_EQ(shown, expectedShown);
    const std::vector<std::string> expectedWarnings = {
        "浮雕纸张|要求 0 和 50 之间的整数。\n已插入最接近的数值。",
        "浮雕纸张|要求 0 和 25 之间的整数。\n已插入上次合适的数值。",
        "浮雕纸张|要求 0 和 25 之间的整数。\n已插入上次合适的数值。",
    };
    EXPECT_EQ(warnings, expectedWarnings);
    ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
    EXPECT_EQ(run.result, 0);
    ASSERT_TRUE(run.run.hasRecorded);
    // 50 is the typed 999 after it was held to the maximum, and 3 is the slider's value, not the
    // 10 the row opened with.
    EXPECT_EQ(Recorded(run, lc::filter::FourCc("ImgB")), 50);
    EXPECT_EQ(Recorded(run, lc::filter::FourCc("Grns")), 3);
    // The trailing space is part of the four-character key.
    EXPECT_EQ(Recorded(run, lc::filter::FourCc("Rlf ")), 7);
}

// What one item of a dialog shows: an edit's text, or a combo's entry count and selection.
struct ItemShown {
    int id;
    std::string text;  // "" for a combo
    LRESULT count;     // combo entries
    LRESULT selection;
};

TEST(DialogRun, EachBuildShowsItsControlsFromTheCurrentValues)
{
    // The items that one library's dialog must show, and the ids that must not exist in it.
    struct Case {
        const char* library;
        std::vector<ItemShown> items;
        std::vector<int> absent;
    };
    const Case cases[] = {
        {"gurvesta", {{kEdit1, "25", 0, 0}, {kEdit2, "10", 0, 0}, {kEdit3, "11", 0, 0}},
         {1016, 1021, 1018}},
        // Combo build: row 2 shows parameter 3; the combo parameter 2 (index 0 first).
        {"talvesk", {{kEdit1, "40", 0, 0}, {kEdit2, "50", 0, 0}, {1016, "", 10, 0}},
         {kEdit3, 1021}},
        // Texture build: type 3 and light direction 5 select entries 2 and 4.
        {"belvoni",
         {{kEdit1, "6", 0, 0}, {kEdit2, "4", 0, 0}, {1025, "100", 0, 0}, {1026, "4", 0, 0},
          {1016, "", 5, 2}, {1021, "", 8, 4}},
         {kEdit3}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> mismatches;
        // Stays -1 for the dialogs without item 1021, which skip the file chooser step.
        LRESULT typeAfterCancelledLoad = -1;
        const EffectRun run = RunWithDialog(
            [&](HWND dialog) {
                for (const ItemShown& item : c.items) {
                    // Empty text marks a combo, so an edit expected to be empty cannot be
                    // described in this table.
                    if (item.text.empty()) {
                        const LRESULT count = SendDlgItemMessageA(dialog, item.id, CB_GETCOUNT, 0, 0);
                        const LRESULT sel = SendDlgItemMessageA(dialog, item.id, CB_GETCURSEL, 0, 0);
                        // Differences are collected as text and reported after the run, so the
                        // callback gets to pressing Cancel whatever it finds.
                        if (count != item.count || sel != item.selection)
                            mismatches.push_back(std::to_string(item.id) + ": " + std::to_string(count) +
                                                 " entries, selection " + std::to_string(sel));
                    } else if (ItemText(dialog, item.id) != item.text) {
                        mismatches.push_back(std::to_string(item.id) + ": " + ItemText(dialog, item.id));
                    }
                }
                for (int id : c.absent)
                    if (GetDlgItem(dialog, id) != 0)
                        mismatches.push_back(std::to_string(id) + " should not exist");
                if (GetDlgItem(dialog, 1021) != 0) {
                    // Loading a texture file, cancelled: the type falls back to 3.
                    lc::win::PushModalAnswer(ModalKind::FileChooser, 0);
                    // CB_SETCURSEL does not notify the parent, so the CBN_SELCHANGE that a user's
                    // choice would cause is sent by hand. Entry 4 is the last of the five. The
                    // chooser's answer is queued beforehand because the chooser opens inside this
                    // SendMessageA.
                    SendDlgItemMessageA(dialog, 1016, CB_SETCURSEL, 4, 0);
                    SendMessageA(dialog, WM_COMMAND, (CBN_SELCHANGE << 16) | 1016u,
                                 static_cast<LPARAM>(GetDlgItem(dialog, 1016)));
                    typeAfterCancelledLoad = SendDlgItemMessageA(dialog, 1016, CB_GETCURSEL, 0, 0);
                }
                Press(dialog, 2);
            },
            c.library);
        EXPECT_TRUE(mismatches.empty()) << c.library << ": " << ::testing::PrintToString(mismatches);
        EXPECT_EQ(run.result, 1) << c.library;  // Cancel
        if (std::string(c.library) == "belvoni") {
            // Entry 2 is type 3, the selection the dialog opened with.
            EXPECT_EQ(typeAfterCancelledLoad, 2);
        }
    }
}

TEST(DialogRun, AltTurnsCancelIntoResetWhichRestoresTheOpeningValues)
{
    std::vector<std::string> seen;
    const EffectRun run = RunWithDialog([&](HWND dialog) {
        // 33 lies within 0 to 50, so no message box responder is needed.
        TypeAndLeave(dialog, kEdit1, "33", kEdit2);
        seen.push_back(ItemText(dialog, kEdit1));
        // The messages are pumped before the caption is read, so that the dialog has had the key.
        lc::win::InjectKey(VK_MENU, true);
        lc::win::PumpDialogMessages();
        seen.push_back(ItemText(dialog, 2));
        Press(dialog, 2);  // Reset: the dialog stays, the values are those it opened with
        // Item 2 was pressed as Reset, so the dialog must still be there to be read, and it shows
        // 25 instead of 33.
        seen.push_back(ItemText(dialog, kEdit1));
        // Letting go of Alt must bring the Cancel caption back, and it keeps the key from staying
        // down for later tests.
        lc::win::InjectKey(VK_MENU, false);
        lc::win::PumpDialogMessages();
        seen.push_back(ItemText(dialog, 2));
        Press(dialog, 1);
    });
    const std::vector<std::string> expected = {"33", "复位", "25", "取消"};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(Recorded(run, lc::filter::FourCc("ImgB")), 25);
}

TEST(DialogRun, ASlidersDialogWithTwoSlidersIsShorterWithoutRowThree)
{
    // Index 0 is gurvesta with three rows, index 1 lumisk with two. A dialog that never opens
    // leaves its height at 0, which fails one of the two comparisons at the end.
    int heights[2] = {};
    int index = 0;
    for (const char* name : {"gurvesta", "lumisk"}) {
        bool rowThree = true;
        RunWithDialog(
            [&](HWND dialog) {
                RECT rect{};
                GetWindowRect(dialog, &rect);
                heights[index] = rect.bottom - rect.top;
                // One of the three ids is enough to count as a third row, so lumisk must have none
                // of them.
                rowThree = GetDlgItem(dialog, kEdit3) != 0 || GetDlgItem(dialog, 1008) != 0 ||
                           GetDlgItem(dialog, 1013) != 0;
                Press(dialog, 2);
            },
            name);
        EXPECT_EQ(rowThree, index == 0) << name;
        ++index;
    }
    EXPECT_LT(heights[1], heights[0]);
    // Guards against a collapsed window: if the first is 300 high, the second must be between 151
    // and 299.
    EXPECT_GT(heights[1], heights[0] / 2);
}

TEST(DialogRun, TheAboutBoxOpensOverTheLibraryAndAnswersOk)
{
    std::unique_ptr<FilterLibrary> library;
    std::string error;
    ASSERT_EQ(FilterLibrary::Open(FilterLibraryPath("gurvesta"), &library, &error), lc::kNoErr)
        << error;
    lc::win::ResetModalResponders();
    // Starts as a text that differs from the expected empty caption, so a responder that is never
    // called fails the test.
    std::string caption = "(none)";
    lc::win::PushModalResponder(ModalKind::Dialog, [&](const ModalCall& call) -> LRESULT {
        caption = lc::win::LogText(call.caption);
        return IDOK;
    });
    std::int16_t result = -1;
    // Selector 0 is the about call. It is sent straight to the opened library, without the rest of
    // a filter run.
    ASSERT_EQ(lc::filterhost::CallSelector(*library, 0, MakeImage(8, 8, PixelMode::Rgb),
                                           RunOptions{}, &result),
              lc::kNoErr);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(caption, "");  // the about box has no caption
    // Nothing pending means that the box really opened and used up the responder.
    EXPECT_EQ(lc::win::PendingModalResponders(ModalKind::Dialog), 0u);
}

TEST(DialogRun, ScreenshotOfTheSlidersDialog)
{
    const char* buildDir = std::getenv("LC_BUILD_DIR");
    // A missing build folder fails this test, whereas KeepForLooking quietly does nothing.
    ASSERT_NE(buildDir, nullptr);
    const std::filesystem::path folder = std::filesystem::path(buildDir) / "test-output";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "gurvesta-dialog-101.png").string();
    lc::ErrCode saved = -1;
    RECT size{};
    RunWithDialog([&](HWND dialog) {
        // Handles the messages still waiting, paints among them, before the window is captured.
        lc::win::PumpDialogMessages();
        saved = lc::win::SaveWindowPng(dialog, path.c_str());
        // Read before Cancel is pressed, while the window still exists.
        GetWindowRect(dialog, &size);
        Press(dialog, 2);
    });
    EXPECT_EQ(saved, lc::kNoErr);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_GT(size.right - size.left, 100);
}

}  // namespace
