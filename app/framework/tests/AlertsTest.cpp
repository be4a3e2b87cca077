// Alerts: the error alert's texts and numbers read back from the dialog, the cancelled
// operation that shows nothing, query answers, texts from outside shown as written, the
// routing to a plug-in, the flash on the virtual clock and a screenshot of the alert.
#include "app/framework/Alerts.h"

#include "app/framework/tests/DialogFixture.h"
#include "app/framework/DialogRunner.h"
#include "foundation/ResourceStrings.h"
#include "platform/base/CodePage.h"
#include "platform/resources/Resources.h"
#include "platform/win/Clock.h"
#include "platform/win/Gdi.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Window.h"
#include "store/PageRecords.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using lc::win::ModalCall;
using lc::win::ModalKind;

constexpr std::uint16_t kOutsideReason = 6609;
constexpr char kOutsideText[] = "disk full (%s, %d%%, %n)";

std::string ItemText(HWND dialog, int id)
{
    char text[300] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

class AlertsTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        if (HasFatalFailure())
            return;
        SetAlertHooks(BaseHooks());
        // The program in front, as when the user works in it.
        SetAppActive(true);
    }
    void TearDown() override
    {
        SetAppActive(false);
        SetAlertHooks(AlertHooks{});
        DialogFixture::TearDown();
    }
    AlertHooks BaseHooks()
    {
        AlertHooks hooks;
        // The store knows the reason and words it with conversions of its own.
        hooks.libraryTexts.push_back([](std::uint16_t id, char* text) {
            if (id != kOutsideReason)
                return false;
            std::strcpy(text, kOutsideText);
            return true;
        });
        return hooks;
    }
    static std::string ProgramText(std::uint16_t id, const char* fallbackFormat)
    {
        char text[kAlertTextSize] = {};
        if (lc::GetResString(0, id, text, sizeof text) > 0)
            return text;
        // The template's own text, in the system code page as the dialog holds it.
        std::string format;
        EXPECT_EQ(lc::Utf8ToCodePage(fallbackFormat, lc::GetSystemCodePage(), &format),
                  lc::kNoErr);
        const AlertArg number[] = {static_cast<std::int32_t>(id)};
        FormatAlertText(format.c_str(), number, text, sizeof text);
        return text;
    }

};

TEST(AlertFormatTest, OwnFormatsTakeTypedArgumentsAndStayInBounds)
{
    struct Case {
        const char* format;
        std::vector<AlertArg> args;
        const char* expected;
    };
    const Case cases[] = {
        {"%04d:%04d", {8027, 6609}, "8027:6609"},
        {"%04d", {7}, "0007"},
        {"[%-5s|%5.2s]", {"ab", "xyz"}, "[ab   |   xy]"},
        {"%u %x %X %c", {-1, 255, 255, 'A'}, "4294967295 ff FF A"},
        {"%ld %hd", {12, 34}, "12 34"},
        {"100%% %s", {"끝"}, "100% 끝"},
        {"%d", {"글"}, "글"},             // a text where a number was expected: the text
        {"%s", {42}, "42"},               // a number where a text was expected: its digits
        {"%s/%d", {}, "/"},               // missing arguments show nothing
        {"%n %p %", {1}, "%n %p %"},      // not conversions of ours: as written
        {"%100d", {1}, "%100d"},          // a field wider than 64
        {"%s", {static_cast<const char*>(nullptr)}, ""},
    };
    for (const Case& c : cases) {
        char out[kAlertTextSize] = {};
        FormatAlertText(c.format, c.args, out, sizeof out);
        EXPECT_STREQ(out, c.expected) << c.format;
    }
    // Output is cut to the buffer, however long the argument.
    const std::string longText(1000, 'x');
    const AlertArg arg[] = {longText.c_str()};
    char small[8];
    std::memset(small, '#', sizeof small);
    EXPECT_EQ(FormatAlertText("a%sb", arg, small, sizeof small), 7u);
    EXPECT_STREQ(small, "axxxxxx");
}

TEST_F(AlertsTest, ErrorAlertShowsBothMessagesAndTheirNumbers)
{
    std::string context;
    std::string reason;
    std::string numbers;
    bool shownByItself = false;
    long darkPixels = 0;
    lc::win::PushModalResponder(ModalKind::Dialog, [&](const ModalCall& call) -> LRESULT {
        const HWND dialog = call.owner;
        lc::win::PumpDialogMessages();
        shownByItself = IsWindowVisible(dialog) != FALSE;
        context = ItemText(dialog, kErrorAlertContextItem);
        reason = ItemText(dialog, kErrorAlertReasonItem);
        numbers = ItemText(dialog, kErrorAlertNumbersItem);
        UpdateWindow(dialog);

        const char* build = std::getenv("LC_BUILD_DIR");
        const std::filesystem::path folder =
            std::filesystem::path(build != nullptr ? build : ::testing::TempDir()) / "screenshots";
        std::filesystem::create_directories(folder);
        const std::string path = (folder / "alert.png").string();
        EXPECT_EQ(lc::win::SaveWindowPng(dialog, path.c_str()), lc::kNoErr);
        EXPECT_GT(std::filesystem::file_size(path), 0u);

        // Text is drawn where the numbers are: pixels unlike the dialog's background.
        const HWND item = GetDlgItem(dialog, kErrorAlertNumbersItem);
        RECT rect{};
        GetWindowRect(item, &rect);
        POINT corner{rect.left, rect.top};
        ScreenToClient(dialog, &corner);
        const HDC dc = GetDC(dialog);
        const COLORREF background = GetPixel(dc, 1, 1);
        for (int y = corner.y; y < corner.y + (rect.bottom - rect.top); ++y)
            for (int x = corner.x; x < corner.x + (rect.right - rect.left); ++x)
                if (GetPixel(dc, x, y) != background)
                    ++darkPixels;
        ReleaseDC(dialog, dc);
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        return 0;
    });
    ErrorAlert(0, 8027, static_cast<std::int16_t>(kOutsideReason), {"a.pub", 3});

    EXPECT_EQ(lc::win::PendingModalResponders(ModalKind::Dialog), 0u);
    EXPECT_TRUE(shownByItself);
    EXPECT_EQ(numbers, "8027:6609");
    EXPECT_EQ(context, ProgramText(8027, "작업 %d"));
    // The store's text is shown as it is, its conversions included.
    EXPECT_EQ(reason, kOutsideText);
    EXPECT_GT(darkPixels, 20);
    EXPECT_EQ(AlertFlashWindow(), 0u);
}

TEST_F(AlertsTest, AReasonWithoutTextShowsTheItemsOwnTextWithTheNumber)
{
    std::string reason;
    lc::win::PushModalResponder(ModalKind::Dialog, [&](const ModalCall& call) -> LRESULT {
        lc::win::PumpDialogMessages();
        reason = ItemText(call.owner, kErrorAlertReasonItem);
        return 1;
    });
    // Owner -1: the libraries are not asked, so the store's text is not used either.
    ErrorAlert(kAlertOwnerProgramOnly, 8027, static_cast<std::int16_t>(kOutsideReason));
    EXPECT_EQ(reason, ProgramText(kOutsideReason, "원인 %d"));
}

TEST_F(AlertsTest, APendingRepaintOfThePublicationWindowWaitsUntilTheAlertIsGone)
{
    const HWND pubWindow = CreateWindowExA(0, kWindowClass, "pub", WS_CHILD | WS_VISIBLE, 10, 10,
                                           300, 200, DialogMainWindow(), 0, 0, nullptr);
    ASSERT_NE(pubWindow, 0u);
    CurrentPubChange()->windowParts.window = pubWindow;
    ValidateRect(pubWindow, nullptr);
    const RECT damaged{20, 30, 120, 80};
    InvalidateRect(pubWindow, &damaged, FALSE);
    bool pendingDuring = true;
    lc::win::PushModalResponder(ModalKind::Dialog, [&](const ModalCall&) -> LRESULT {
        RECT rect{};
        pendingDuring = GetUpdateRect(pubWindow, &rect, FALSE) != FALSE;
        return 1;
    });
    ErrorAlert(0, 8027, 0);
    EXPECT_FALSE(pendingDuring) << "the publication window does not paint under the alert";
    RECT after{};
    ASSERT_TRUE(GetUpdateRect(pubWindow, &after, FALSE));
    EXPECT_EQ(after.left, damaged.left);
    EXPECT_EQ(after.top, damaged.top);
    EXPECT_EQ(after.right, damaged.right);
    EXPECT_EQ(after.bottom, damaged.bottom);
    CurrentPubChange()->windowParts.window = 0;
    DestroyWindow(pubWindow);
}

TEST_F(AlertsTest, ACancelledOperationShowsNothingAndReachesNoPlugin)
{
    AlertHooks hooks = BaseHooks();
    int pluginCalls = 0;
    hooks.plugin.inCall = [&] {
        ++pluginCalls;
        return true;
    };
    SetAlertHooks(std::move(hooks));
    lc::win::PushModalAnswer(ModalKind::Dialog, 1);
    ErrorAlert(0, 8027, kReasonUserCancelled);
    EXPECT_EQ(lc::win::PendingModalResponders(ModalKind::Dialog), 1u);
    EXPECT_TRUE(lc::win::ModalLog().empty());
    EXPECT_EQ(pluginCalls, 0);
}

TEST_F(AlertsTest, InsidePluginCallTheErrorGoesToThePluginWithEachTextOnce)
{
    struct Case {
        std::int16_t reason;
        bool showAlert;
        std::vector<std::string> appended;
    };
    const Case cases[] = {
        {1, false, {}},  // no text anywhere: nothing more than the context
        {static_cast<std::int16_t>(kOutsideReason), true, {kOutsideText}},
    };
    for (const Case& c : cases) {
        lc::win::ResetModalResponders();
        std::string started;
        std::int16_t startedReason = 0;
        std::vector<std::string> appended;
        AlertHooks hooks = BaseHooks();
        hooks.plugin.inCall = [] { return true; };
        hooks.plugin.setError = [&](const char* text, std::int16_t reason) {
            started = text;
            startedReason = reason;
        };
        hooks.plugin.appendError = [&](const char* text) { appended.emplace_back(text); };
        hooks.plugin.showErrorAlert = [&] { return c.showAlert; };
        SetAlertHooks(std::move(hooks));
        lc::win::PushModalAnswer(ModalKind::Dialog, 1);

        ErrorAlert(0, 10004, c.reason, {5});
        EXPECT_EQ(started, ProgramText(10004, "")) << c.reason;
        EXPECT_EQ(startedReason, c.reason);
        EXPECT_EQ(appended, c.appended) << c.reason;
        EXPECT_EQ(lc::win::PendingModalResponders(ModalKind::Dialog), c.showAlert ? 0u : 1u);
    }
    // Owner -1 never goes to the plug-in.
    int routed = 0;
    AlertHooks hooks = BaseHooks();
    hooks.plugin.inCall = [&] { return ++routed, true; };
    SetAlertHooks(std::move(hooks));
    lc::win::PushModalAnswer(ModalKind::Dialog, 1);
    ErrorAlert(kAlertOwnerProgramOnly, 8027, 1);
    EXPECT_EQ(routed, 0);
}

TEST_F(AlertsTest, TheOwnerFlashesEvery500msWhileTheAlertWaitsBehindAnotherWindow)
{
    SetAppActive(false);
    const HWND cover = CreateWindowExA(0, kWindowClass, "other",
                                       WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200, 0,
                                       0, 0, nullptr);
    ASSERT_NE(cover, 0u);
    BringWindowToTop(cover);
    ASSERT_FALSE(IsMainWindowUncovered());
    HWND flashingDuring = 0;
    std::vector<bool> looks;
    lc::win::PushModalResponder(ModalKind::Dialog, [&](const ModalCall& call) -> LRESULT {
        flashingDuring = AlertFlashWindow();
        // Each tick turns the owner's caption to the other look.
        for (int i = 0; i < 3; ++i) {
            lc::win::AdvanceClock(kAlertFlashInterval);
            lc::win::PumpDialogMessages();
            looks.push_back(lc::win::IsCaptionFlashed(DialogMainWindow()));
        }
        EndDialog(call.owner, 1);
        return 1;
    });
    ErrorAlert(0, 8027, 1);
    EXPECT_EQ(flashingDuring, DialogMainWindow());
    EXPECT_EQ(looks, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(AlertFlashWindow(), 0u);
    EXPECT_FALSE(StopAlertFlash());

    // The application in front: no flash.
    SetAppActive(true);
    FlashWindow(DialogMainWindow(), FALSE);
    bool flashed = false;
    lc::win::PushModalResponder(ModalKind::Dialog, [&](const ModalCall&) -> LRESULT {
        flashingDuring = AlertFlashWindow();
        lc::win::AdvanceClock(2000);
        lc::win::PumpDialogMessages();
        flashed = lc::win::IsCaptionFlashed(DialogMainWindow());
        return 1;
    });
    ErrorAlert(0, 8027, 1);
    EXPECT_EQ(flashingDuring, 0u);
    EXPECT_FALSE(flashed);
}

TEST_F(AlertsTest, QueryAlertAsksWithTheTablesStyleAndMapsTheAnswer)
{
    EXPECT_EQ(QueryAlertTable[0].stringId, kFirstQueryString);
    EXPECT_EQ(QueryAlertTable[1].style, 0x23u);
    EXPECT_EQ(QueryAlertTable[3].style, 0x1010u);
    EXPECT_EQ(QueryAlertTable[45].stringId, kFirstQueryString + 1);
    EXPECT_EQ(QueryAlertTable[45].style, 0x124u);
    for (int empty : {20, 21, 60}) {
        EXPECT_EQ(QueryAlertTable[static_cast<std::size_t>(empty)].stringId, 0u);
        EXPECT_EQ(QueryAlertTable[static_cast<std::size_t>(empty)].style, 0u);
    }
    EXPECT_EQ(QueryAlertTable[70].stringId, kFirstQueryString + 70);

    struct Case {
        int number;
        LRESULT button;
        int expected;
    };
    const Case cases[] = {
        {0, IDOK, IDYES}, {0, IDCANCEL, IDCANCEL}, {1, IDYES, IDYES},
        {1, IDNO, IDNO},  {5, IDNO, IDNO},         {75, IDOK, IDYES},
    };
    for (const Case& c : cases) {
        lc::win::ResetModalResponders();
        UINT style = 0;
        std::string text;
        std::string caption;
        lc::win::PushModalResponder(ModalKind::MessageBox, [&](const ModalCall& call) {
            style = call.style;
            text = call.text != nullptr ? call.text : "";
            caption = call.caption != nullptr ? call.caption : "";
            return c.button;
        });
        EXPECT_EQ(QueryAlert(0, c.number), c.expected) << c.number;
        EXPECT_EQ(caption, ProgramText(kQueryCaptionString, ""));
        if (c.number < 71) {
            EXPECT_EQ(style, QueryAlertTable[static_cast<std::size_t>(c.number)].style);
        } else {
            EXPECT_EQ(text, "QueryAlert 75.\n");
        }
    }
}

}  // namespace
