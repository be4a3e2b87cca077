// Message boxes and dialogs on a real X server, answered as a person would, with xdotool only
// (no responders): what they say read back from the display through _LC_TEXT, the keys and
// clicks that answer them, a box from inside a dialog, F10 into the menu bar down to a
// question box, and a display that goes away while a box is up. Skipped where Xvfb, xdotool
// or xprop is missing.
#include "platform/win/CommonDialogs.h"
#include "platform/win/Controls.h"
#include "platform/win/Dialog.h"
#include "platform/win/Menu.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Presenter.h"
#include "platform/win/PresenterInternal.h"
#include "platform/win/tests/WmTestSupport.h"
#include "platform/win/tests/XServerProbe.h"
#include "platform/win/tests/XvfbSession.h"

#include "platform/base/CodePage.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <X11/Xlib.h>

namespace lc::win::testing {
namespace {

using Clock = std::chrono::steady_clock;

// SetUp tests this path with access() and Texts runs the same one, so the skip covers exactly the
// program that gets started.
constexpr const char* kXprop = "/usr/bin/xprop";
// The command id ties the menu item to the hook that waits for it. It has to fit in 16 bits, since
// the hook compares it with LOWORD(wParam).
constexpr UINT kExit = 535;

// One thing the person does, or waits to see, once the program waits for input: false while
// it cannot be done yet (it is tried again at the next idle turn).
using Step = std::function<bool()>;

// The lines of xprop's answer for a UTF8_STRING property: `NAME(UTF8_STRING) = "..."` with C
// escapes (\n, \t, \", \\ and octal for other bytes).
std::vector<std::string> ParseXprop(const std::string& output)
{
    // The text runs from the first quote to the last, so an escaped quote inside it does not end
    // it. With no quote or just one there is no text and the result is an empty vector, while a
    // property holding "" gives one empty line.
    const std::size_t open = output.find('"');
    const std::size_t close = output.rfind('"');
    std::vector<std::string> lines(1);
    if (open == std::string::npos || close <= open)
        return {};
    for (std::size_t i = open + 1; i < close; ++i) {
        char c = output[i];
        if (c == '\\' && i + 1 < close) {
            // The index moves on to the character after the backslash. A quote or a backslash
            // matches none of the cases below and so stands for itself.
            c = output[++i];
            if (c == 'n') {
                lines.emplace_back();
                continue;
            }
            if (c == 't')
                c = '\t';
            if (c >= '0' && c <= '7') {
                // At most three digits are taken, so a digit of the text right after an escape
                // stays text. For \354 the value goes 3, 29, 236, which is the byte 0xEC. Longer
                // UTF-8 characters come together again byte by byte in lines.back().
                int value = 0;
                for (int k = 0; k < 3 && i < close && output[i] >= '0' && output[i] <= '7'; ++k)
                    value = value * 8 + (output[i++] - '0');
                // The digit loop stops one past the last digit. Stepping back lets the ++i of the
                // outer loop land on that character instead of skipping it.
                --i;
                c = static_cast<char>(value);
            }
        }
        lines.back() += c;
    }
    return lines;
}

std::string ClassOf(HWND window)
{
    // The buffer starts zeroed, so a call that writes nothing gives an empty string, which matches
    // none of the class names compared here.
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::string TextOf(HWND window)
{
    char text[65536] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

std::string CodePageOf(const char* utf8)
{
    std::string bytes;
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
    // returns void. After a failure the caller goes on with whatever the conversion left in bytes.
    EXPECT_EQ(Utf8ToCodePage(utf8, GetSystemCodePage(), &bytes), kNoErr);
    return bytes;
}

// Gives each test a shown owner window and a way to answer calls that block. A modal call does not
// return until it is answered, so a test hands WhileDoing the call and a list of steps, and the
// idle driver runs the steps from inside the call's own waiting. Steps look at the program through
// Win32 calls and at the display through Xlib, xprop and xdotool.
class PresenterModalTest : public OnXServerTest {
protected:
    void SetUp() override
    {
        // Checked before the base class's SetUp, so a skip here leaves that work undone.
        if (access(kXprop, X_OK) != 0)
            GTEST_SKIP() << "no xprop";
        OnXServerTest::SetUp();
        // A skip or fatal failure inside the base SetUp returns only from that function, so
        // control still arrives here. Ready() is what tells whether to go on.
        if (!Ready())
            return;
        m_owner = CreateWindowExA(0, kClass, "owner", WS_OVERLAPPEDWINDOW, 100, 80, 600, 400, 0,
                                  0, 0, nullptr);
        ShowWindow(m_owner, SW_SHOW);
        UpdateWindow(m_owner);
        Pump();
        PresenterFlush();
        // A timer keeps the modal loops turning, so the steps run even while the display has
        // nothing to say.
        SetTimer(m_owner, 1, 20, nullptr);
    }
    // The innermost modal window the person sees: the active dialog, once it is viewable on
    // the server.
    HWND ShownDialog() const
    {
        // Two things must agree: the program's idea of the active window and the server's idea of
        // what is mapped. The server can lag behind, and until both hold the result is 0, which
        // makes the steps built on it return false and be tried again. The result is also 0 once
        // m_display has been set to null.
        const HWND active = GetActiveWindow();
        if (!m_display || !active || ClassOf(active) != "#32770")
            return 0;
        // An id of 0 means there is no X window to ask about. IsViewable is stricter than mapped:
        // the window's ancestors have to be mapped as well.
        const std::uint32_t id = PresenterWindowId(active);
        XWindowAttributes a{};
        if (!id || !XGetWindowAttributes(m_display, id, &a) || a.map_state != IsViewable)
            return 0;
        return active;
    }
    // What the display says the window says.
    std::vector<std::string> Texts(HWND window) const
    {
        // xprop is a separate client with its own connection, so it sees only what has reached the
        // server, not what the program still holds. If it fails the result is an empty vector,
        // which fails the comparisons made by the callers.
        const CommandResult read =
            m_x.Run({kXprop, "-id", std::to_string(PresenterWindowId(window)), "_LC_TEXT"});
        return read.exitCode == 0 ? ParseXprop(read.output) : std::vector<std::string>{};
    }
    bool Xdotool(std::vector<std::string> args) const
    {
        // args is a copy, so the program's path can be put in front to complete the command line.
        // True means xdotool exited with 0, not that the program has handled the input yet.
        // Scripts that depend on the effect wait for it with FocusIs, Until or Shown.
        args.insert(args.begin(), kXdotoolPath);
        return m_x.Run(args).exitCode == 0;
    }

    // Steps.
    Step Shown(const char* caption)
    {
        // The caption is captured as a pointer, so it has to outlive the steps, as string literals
        // do.
        return [=, this] {
            const HWND d = ShownDialog();
            return d && TextOf(d) == caption;
        };
    }
    // Keys sent to the shown dialog's X window (xdotool key --window).
    Step Press(const char* key)
    {
        // The target is whichever dialog is shown when the step runs, not when it is built. A key
        // meant for a newly opened dialog therefore needs a Shown step before it, or it may go to
        // the one underneath.
        return [=, this] {
            const HWND d = ShownDialog();
            return d && Xdotool({"key", "--window", std::to_string(PresenterWindowId(d)), key});
        };
    }
    Step Type(const char* text)
    {
        return [=, this] {
            const HWND d = ShownDialog();
            return d && Xdotool({"type", "--window", std::to_string(PresenterWindowId(d)), text});
        };
    }
    Step FocusIs(int item)
    {
        // Compares handles inside the program, so it also serves as a wait: it holds the script
        // until the key sent before it has been handled and the focus has moved.
        return [=, this] {
            const HWND d = ShownDialog();
            return d && GetFocus() == GetDlgItem(d, item);
        };
    }
    // What the shown dialog says, read while its owner waits disabled.
    Step Read(std::vector<std::string>* said)
    {
        // Done in one go and not retried, so it belongs after a Shown step. The vector it fills
        // must outlive the WhileDoing call.
        return [this, said] {
            *said = Texts(ShownDialog());
            EXPECT_FALSE(IsWindowEnabled(m_owner));
            return true;
        };
    }
    // A condition already has the shape of a step. It may be asked many times, so it should have
    // no effect of its own.
    static Step Until(std::function<bool()> condition) { return condition; }
    static Step Do(std::function<void()> action)
    {
        // Reports success whatever the action did, so the action runs once. A failed ASSERT inside
        // it leaves only the action, and the script carries on.
        return [action] {
            action();
            return true;
        };
    }

    // Runs `call` while the idle driver carries out `steps` in turn. A case that has not done
    // them all within 8 s is ended with WM_QUIT rather than left hanging.
    template <typename Call>
    auto WhileDoing(Call call, std::vector<Step> steps) -> decltype(call())
    {
        // A test may call WhileDoing several times, so both the count and the flag start afresh
        // each time.
        m_step = 0;
        m_timedOut = false;
        // One deadline for the whole script, not for each step.
        const auto deadline = Clock::now() + std::chrono::seconds(8);
        SetIdleDriver([this, steps, deadline] {
            if (Clock::now() > deadline) {
                // The driver can be called again while the modal loops unwind, and the flag keeps
                // it from posting a second quit.
                if (!m_timedOut)
                    PostQuitMessage(0);
                m_timedOut = true;
                return true;
            }
            // At most one step per idle turn, so the program gets to handle what a step caused
            // before the next is tried. Once the steps are used up the size test fails first and
            // the driver merely naps. The nap also keeps a step that is not ready from spinning.
            if (m_step < steps.size() && steps[m_step]())
                ++m_step;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return false;
        });
        // The result is kept in a variable, so the call has to return a value. This is why the
        // message loop in the F10 test ends with return 0.
        auto result = call();
        // Taken away as soon as the call is over, since the steps hold references to locals of the
        // calling test.
        SetIdleDriver({});
        EXPECT_FALSE(m_timedOut) << "stuck at step " << m_step << " of " << steps.size();
        // Catches a call that returned too early, for instance a box closed by a key before the
        // last one. The final key still counts, because the driver adds it to m_step before the
        // loop gets to handle the key and return.
        EXPECT_EQ(m_step, steps.size());
        if (m_timedOut) {
            // The posted quit may still be in the queue, where it would end the next modal loop at
            // once. If a loop has already taken it, the peek finds nothing and does no harm.
            MSG quit;
            PeekMessageA(&quit, 0, WM_QUIT, WM_QUIT, PM_REMOVE);
        }
        return result;
    }

    // No dialog is left, and the owner is enabled and active again.
    void ExpectOwnerBack()
    {
        EXPECT_TRUE(IsWindowEnabled(m_owner));
        EXPECT_EQ(GetActiveWindow(), m_owner);
        // Walks the top-level windows in Z order, so a dialog that lost activation but was not
        // destroyed is found too.
        for (HWND w = GetTopWindow(0); w != 0; w = GetWindow(w, GW_HWNDNEXT))
            EXPECT_NE(ClassOf(w), "#32770") << "a dialog is left: " << TextOf(w);
    }

    std::string ArtifactPath(const char* name) const
    {
        // With LC_BUILD_DIR set to out, message-box.png goes to
        // out/test-artifacts/message-box.png. Without it the file goes straight into the system's
        // temporary folder.
        const char* build = std::getenv("LC_BUILD_DIR");
        const std::filesystem::path folder = build
                                                 ? std::filesystem::path(build) / "test-artifacts"
                                                 : std::filesystem::temp_directory_path();
        std::filesystem::create_directories(folder);
        return (folder / name).string();
    }

    HWND m_owner = 0;
    // The index of the step to try next, and so also the number already done.
    std::size_t m_step = 0;
    bool m_timedOut = false;
};

TEST_F(PresenterModalTest, AMessageBoxSaysWhatItAsksAndTheKeysAnswerIt)
{
    struct Case {
        const char* name;
        UINT type;
        // In the order the box publishes them, with the & of the mnemonic left in.
        std::vector<const char*> labels;
        std::vector<const char*> keys;
        int answer;
    };
    // Shift+Tab on Yes, No, Cancel: the focus starts on Yes, steps back past the first button to
    // Cancel, and Return presses it, giving IDCANCEL. In the row without Cancel, the Return after
    // Escape shows that the box was still up. Had Escape closed it, no dialog would be left to
    // take Return and the step count would fall one short.
    const Case cases[] = {
        {"Return answers the default button", MB_YESNO | MB_DEFBUTTON2, {"&Yes", "&No"},
         {"Return"}, IDNO},
        {"Escape answers Cancel", MB_YESNOCANCEL | MB_ICONQUESTION, {"&Yes", "&No", "Cancel"},
         {"Escape"}, IDCANCEL},
        {"Escape closes a box of one button", MB_OK | MB_ICONASTERISK, {"OK"}, {"Escape"}, IDOK},
        {"Escape does nothing without Cancel", MB_YESNO, {"&Yes", "&No"}, {"Escape", "Return"},
         IDYES},
        {"Alt and a mnemonic", MB_YESNOCANCEL, {"&Yes", "&No", "Cancel"}, {"alt+n"}, IDNO},
        {"a mnemonic letter alone", MB_ABORTRETRYIGNORE | MB_DEFBUTTON3 | MB_ICONHAND,
         {"&Abort", "&Retry", "&Ignore"}, {"r"}, IDRETRY},
        {"Tab then Return picks the other button", MB_OKCANCEL | MB_ICONEXCLAMATION,
         {"OK", "Cancel"}, {"Tab", "Return"}, IDCANCEL},
        {"Shift+Tab wraps round to the last button", MB_YESNOCANCEL, {"&Yes", "&No", "Cancel"},
         {"shift+Tab", "Return"}, IDCANCEL},
        {"the arrows move among the buttons", MB_RETRYCANCEL, {"&Retry", "Cancel"},
         {"Right", "Return"}, IDCANCEL},
        {"a default past the last button is the first", MB_OKCANCEL | MB_DEFBUTTON3,
         {"OK", "Cancel"}, {"Return"}, IDOK},
    };
    // The & in R&D must come back as it is, since in a message it marks no mnemonic. The text also
    // has to fit on one line, because the expected list has a single entry for it.
    const char* text = "Save the changes to R&D.pub?";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> said;
        // Read comes before the keys because an answering key closes the box and its texts go with
        // it.
        std::vector<Step> steps{Shown("Question"), Read(&said)};
        for (const char* key : c.keys)
            steps.push_back(Press(key));
        const int answer =
            WhileDoing([&] { return MessageBoxA(m_owner, text, "Question", c.type); }, steps);
        EXPECT_EQ(answer, c.answer);
        // The published order is the caption, the message, then the buttons from left to right.
        std::vector<std::string> expected{"Question", text};
        expected.insert(expected.end(), c.labels.begin(), c.labels.end());
        EXPECT_EQ(said, expected);
        ExpectOwnerBack();
        EXPECT_NE(ModalLog().back().find("on the display"), std::string::npos) << ModalLog().back();
    }
}

TEST_F(PresenterModalTest, AClickOnAButtonAnswersIt)
{
    const int answer = WhileDoing(
        [&] { return MessageBoxA(m_owner, "Replace it?", "Replace", MB_YESNO); },
        {Shown("Replace"), [&] {
             // Measured once the box is shown, as the button does not exist before that. The
             // rectangle is in screen coordinates, which is what the click needs, and its middle
             // is well clear of the border.
             RECT no{};
             GetWindowRect(GetDlgItem(ShownDialog(), IDNO), &no);
             return ClickAtScreen(m_x, POINT{(no.left + no.right) / 2, (no.top + no.bottom) / 2});
         }});
    EXPECT_EQ(answer, IDNO);
    ExpectOwnerBack();
}

// Looked at by a person as well: the screenshot is kept in test-artifacts.
TEST_F(PresenterModalTest, ABoxLaysOutItsIconTextAndButtonsAndSpeaksUtf8)
{
    // The A functions take bytes in the system code page while the display answers in UTF-8. The
    // test therefore needs a code page with Hangul, or CodePageOf reports a failure.
    const std::string caption = CodePageOf("저장");
    const std::string text = CodePageOf(
        "게시물 \"brochure.G65\"의 변경 내용을 저장하시겠습니까? The publication was changed "
        "since it was last saved, and closing it now without saving loses every change made "
        "to its pages, its stories and its styles since then.");
    std::vector<std::string> said;
    // Filled in by the step while the box is up, since its windows are gone once MessageBoxA
    // returns.
    RECT icon{}, label{}, yes{}, no{}, cancel{}, box{};
    bool yesIsDefault = false;
    const std::string shot = ArtifactPath("message-box.png");
    const int answer = WhileDoing(
        [&] {
            return MessageBoxA(m_owner, text.c_str(), caption.c_str(),
                               MB_YESNOCANCEL | MB_ICONQUESTION);
        },
        {Until([&] { return ShownDialog() != 0; }), Do([&] {
             const HWND d = ShownDialog();
             said = Texts(d);
             GetWindowRect(d, &box);
             GetWindowRect(GetDlgItem(d, IDYES), &yes);
             GetWindowRect(GetDlgItem(d, IDNO), &no);
             GetWindowRect(GetDlgItem(d, IDCANCEL), &cancel);
             // Relies on the order of the box's children: the icon first, then the text.
             HWND child = GetWindow(d, GW_CHILD);
             GetWindowRect(child, &icon);
             GetWindowRect(GetWindow(child, GW_HWNDNEXT), &label);
             // The button type is a number in the low bits and not a flag, so the style is masked
             // before it is compared. The default look and the focus have to be on the same
             // button.
             yesIsDefault = (GetWindowLongA(GetDlgItem(d, IDYES), GWL_STYLE) & BS_TYPEMASK) ==
                                BS_DEFPUSHBUTTON &&
                            GetFocus() == GetDlgItem(d, IDYES);
             // Sends the pending drawing and waits for the server, so that the screenshot shows a
             // finished box.
             PresenterFlush();
             PresenterSync();
             EXPECT_TRUE(m_x.Screenshot(shot, PresenterWindowId(d)));
         }),
         Press("Return")});
    EXPECT_EQ(answer, IDYES);
    // The caption, at least one line of text and three buttons make five. The iterator arithmetic
    // below would leave the vector if there were fewer, hence ASSERT.
    ASSERT_GE(said.size(), 5u);
    EXPECT_EQ(said.front(), "저장");
    EXPECT_EQ(std::vector<std::string>(said.end() - 3, said.end()),
              (std::vector<std::string>{"&Yes", "&No", "Cancel"}));
    // The text is wrapped: more than one line, and nothing lost.
    const std::vector<std::string> lines(said.begin() + 1, said.end() - 3);
    EXPECT_GT(lines.size(), 1u);
    std::string joined;
    // A line is broken at a space and that space is dropped, so putting one back between lines
    // must restore the message exactly.
    for (const std::string& line : lines)
        joined += (joined.empty() ? "" : " ") + line;
    std::string utf8;
    // The expected text makes the same trip through the code page as the message did.
    ASSERT_EQ(CodePageToUtf8(text, GetSystemCodePage(), &utf8), kNoErr);
    EXPECT_EQ(joined, utf8);
    // The icon left of the text, the buttons in a row under both, apart from each other and
    // inside the box, which is centred over its owner.
    EXPECT_LE(icon.right, label.left);
    // Either the icon or the text may be the taller, so the buttons have to clear the lower of the
    // two.
    EXPECT_LE(std::max(icon.bottom, label.bottom), yes.top);
    EXPECT_EQ(yes.top, no.top);
    EXPECT_EQ(no.top, cancel.top);
    EXPECT_LT(yes.right, no.left);
    EXPECT_LT(no.right, cancel.left);
    EXPECT_GE(yes.left, box.left);
    EXPECT_LE(cancel.right, box.right);
    EXPECT_LE(cancel.bottom, box.bottom);
    EXPECT_TRUE(yesIsDefault);
    RECT owner{};
    GetWindowRect(m_owner, &owner);
    // The owner is created from 100 to 700 across and 80 to 480 down, so its middle is 400, 280.
    // The tolerance of 1 allows for a box of odd width or height, whose middle is rounded by the
    // integer division.
    EXPECT_NEAR((box.left + box.right) / 2, (owner.left + owner.right) / 2, 1);
    EXPECT_NEAR((box.top + box.bottom) / 2, (owner.top + owner.bottom) / 2, 1);
}

TEST_F(PresenterModalTest, TextsTooLongForTheScreenAreWrappedAndCut)
{
    std::string words;
    // Gives "publication0 page1 page2 publication3 ...". The running number makes each word
    // different, so a lost or repeated one shows up in the comparison with the start of the text.
    for (int i = 0; words.size() < 20000; ++i)
        words += (i ? " " : "") + std::string(i % 3 == 0 ? "publication" : "page") +
                 std::to_string(i);
    words.resize(20000);
    // Has no space to break at, so wrapping has to split the word itself.
    const std::string word(5000, 'w');
    // The cast gives both pointers the same type. Without it one would be const and the other not,
    // and the list's type could not be deduced.
    for (const std::string* text : {static_cast<const std::string*>(&words), &word}) {
        SCOPED_TRACE(text == &word ? "one word of 5000 characters" : "20000 characters");
        std::vector<std::string> said;
        RECT box{};
        XWindowAttributes onServer{};
        const int answer = WhileDoing(
            [&] { return MessageBoxA(m_owner, text->c_str(), "Long", MB_OK | MB_ICONHAND); },
            {Shown("Long"), Do([&] {
                 const HWND d = ShownDialog();
                 said = Texts(d);
                 GetWindowRect(d, &box);
                 // The server's own geometry is read next to GetWindowRect, because the program's
                 // idea of the box could differ from what is on the screen.
                 XGetWindowAttributes(m_display, PresenterWindowId(d), &onServer);
             }),
             Press("Return")});
        EXPECT_EQ(answer, IDOK);
        // The whole box on the screen, on the server too.
        EXPECT_GE(box.left, 0);
        EXPECT_GE(box.top, 0);
        EXPECT_LE(box.right, GetSystemMetrics(SM_CXSCREEN));
        EXPECT_LE(box.bottom, GetSystemMetrics(SM_CYSCREEN));
        EXPECT_GE(onServer.x, 0);
        EXPECT_GE(onServer.y, 0);
        EXPECT_LE(onServer.x + onServer.width, WidthOfScreen(DefaultScreenOfDisplay(m_display)));
        EXPECT_LE(onServer.y + onServer.height, HeightOfScreen(DefaultScreenOfDisplay(m_display)));
        // Lines of the text's start, then a line of dots, then the button.
        ASSERT_GE(said.size(), 5u);
        EXPECT_EQ(said[said.size() - 2], "...");
        EXPECT_EQ(said.back(), "OK");
        std::string shown;
        // Skips the caption at the front and the dots and the button at the back. With five
        // entries that leaves 1 and 2. Adding to i rather than subtracting from size() keeps the
        // unsigned arithmetic from wrapping.
        for (std::size_t i = 1; i + 2 < said.size(); ++i) {
            EXPECT_LT(said[i].size(), 200u) << "line " << i << " is not wrapped";
            // The space lost at a line break is put back for the words. The single long word was
            // split without losing anything, so its pieces join directly.
            shown += (i > 1 && text == &words ? " " : "") + said[i];
        }
        // A useful amount has to be shown, yet less than the whole, or the dots would be untrue.
        EXPECT_GT(shown.size(), 500u);
        EXPECT_LT(shown.size(), text->size());
        EXPECT_EQ(text->compare(0, shown.size(), shown), 0) << "the lines are not the text's start";
        ExpectOwnerBack();
    }
}

// A dialog of a template: a label and field, a check box, OK (the default) and Cancel.
struct FindDialog {
    static constexpr int kField = 100;
    static constexpr int kMatchCase = 101;
    static constexpr int kAsk = 102;
    // Static because Proc is a plain callback with no object to write to. The values stay readable
    // after the dialog is gone, until the next Run clears them.
    inline static std::string field;
    inline static bool matchCase = false;
    inline static std::vector<int> asked;  // what the boxes opened from the dialog answered

    // The order of the items matters: it is the tab order and the order in which their texts are
    // published. The label stands right before the field, so its mnemonic passes the focus on to
    // the field.
    static lc::DialogTemplate Template(bool withDefault = true)
    {
        lc::DialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT;
        t.x = 60;
        t.y = 60;
        t.cx = 200;
        t.cy = 80;
        t.caption = "Find";
        t.pointSize = 9;
        t.items = {
            {WS_VISIBLE, 0xFFFF, "STATIC", 6, 8, 40, 10, "&Name:"},
            {WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, kField, "EDIT", 48, 6, 90, 12,
             ""},
            {WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, kMatchCase, "BUTTON", 6, 26, 80, 12,
             "&Match case"},
            {WS_VISIBLE | WS_TABSTOP | (withDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), IDOK,
             "BUTTON", 144, 6, 50, 14, "OK"},
            {WS_VISIBLE | WS_TABSTOP, IDCANCEL, "BUTTON", 144, 24, 50, 14, "Cancel"},
            {WS_VISIBLE | WS_TABSTOP, kAsk, "BUTTON", 144, 42, 50, 14, "&Ask"},
        };
        return t;
    }
    static INT_PTR Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
    {
        // TRUE for WM_INITDIALOG lets the dialog manager put the focus on the first tab stop,
        // which is the field. FALSE for other messages leaves them to the default handling.
        if (message != WM_COMMAND)
            return message == WM_INITDIALOG;
        const int id = LOWORD(wParam);
        if (id == IDOK) {
            // Read before EndDialog, while the controls still exist. Cancel skips this, so field
            // stays empty as Run left it.
            char text[64] = {};
            GetDlgItemTextA(dialog, kField, text, sizeof text);
            field = text;
            matchCase = IsDlgButtonChecked(dialog, kMatchCase) == BST_CHECKED;
        }
        if (id == IDOK || id == IDCANCEL)
            EndDialog(dialog, id);
        if (id == kAsk)
            asked.push_back(MessageBoxA(dialog, "Search the whole story?", "Ask", MB_YESNO));
        return TRUE;
    }
    static INT_PTR Run(HWND owner, const lc::DialogTemplate& t)
    {
        // Without this a cancelled run would still show what the run before it had typed.
        field.clear();
        matchCase = false;
        asked.clear();
        return DialogBoxIndirectParamA(0, &t, owner, Proc, 0);
    }
};

TEST_F(PresenterModalTest, ADialogOfATemplateIsWorkedWithTheKeyboard)
{
    using D = FindDialog;
    struct Case {
        const char* name;
        std::vector<Step> steps;
        INT_PTR answer;
        std::string field;
        bool matchCase;
    };
    // In the Tab row the focus goes from the field to the check box, OK and Cancel, and Return
    // there gives IDCANCEL although OK is the template's default: a focused push button takes
    // Return for itself. The FocusIs between two Tabs makes sure the first has arrived.
    const Case cases[] = {
        {"typing goes to the first field and Return takes the default button",
         {FocusIs(D::kField), Type("abc"), Press("Return")}, IDOK, "abc", false},
        {"Escape cancels", {FocusIs(D::kField), Press("Escape")}, IDCANCEL, "", false},
        {"Tab moves through the tab stops and Return presses the focused button",
         {FocusIs(D::kField), Press("Tab"), FocusIs(D::kMatchCase), Press("Tab"), FocusIs(IDOK),
          Press("Tab"), FocusIs(IDCANCEL), Press("Return")},
         IDCANCEL, "", false},
        {"Alt and a mnemonic check the box",
         {FocusIs(D::kField), Press("alt+m"),
          Until([] { return IsDlgButtonChecked(GetActiveWindow(), D::kMatchCase) == BST_CHECKED; }),
          Press("Return")},
         IDOK, "", true},
        {"a label's mnemonic focuses the field after it",
         {FocusIs(D::kField), Press("Tab"), FocusIs(D::kMatchCase), Press("alt+n"),
          FocusIs(D::kField), Type("x"), Press("Return")},
         IDOK, "x", false},
    };
    const lc::DialogTemplate t = D::Template();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> said;
        std::vector<Step> steps{Shown("Find"), Read(&said)};
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        EXPECT_EQ(WhileDoing([&] { return D::Run(m_owner, t); }, steps), c.answer);
        EXPECT_EQ(D::field, c.field);
        EXPECT_EQ(D::matchCase, c.matchCase);
        // The edit field adds no entry, so the label is followed directly by the check box.
        EXPECT_EQ(said, (std::vector<std::string>{"Find", "&Name:", "&Match case", "OK", "Cancel",
                                                  "&Ask"}));
        ExpectOwnerBack();
    }
}

TEST_F(PresenterModalTest, TemplatesWithoutADefaultOrWithAnItemOutsideStillWork)
{
    using D = FindDialog;
    lc::DialogTemplate noDefault = D::Template(false);
    lc::DialogTemplate outside = D::Template();
    // The dialog is 200 by 80 units, so 400, 300 lies outside it both ways. As the last item it is
    // also the last tab stop: Shift+Tab from the field wraps back to it and Tab wraps forward to
    // the field.
    outside.items.push_back({WS_VISIBLE | WS_TABSTOP, 300, "BUTTON", 400, 300, 50, 14, "Far"});
    struct Case {
        const char* name;
        // Points at the templates above, which have to outlive the table.
        const lc::DialogTemplate* t;
        std::vector<Step> steps;
        INT_PTR answer;
    };
    const Case cases[] = {
        {"Return without a default button is OK", &noDefault,
         {FocusIs(D::kField), Type("q"), Press("Return")}, IDOK},
        {"an item outside the window is there and out of the way", &outside,
         {FocusIs(D::kField), Do([&] {
              const std::vector<std::string> said = Texts(ShownDialog());
              ASSERT_FALSE(said.empty());
              EXPECT_EQ(said.back(), "Far");
          }),
          Press("shift+Tab"), FocusIs(300), Press("Tab"), FocusIs(D::kField), Type("q"),
          Press("Return")},
         IDOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Step> steps{Shown("Find")};
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        EXPECT_EQ(WhileDoing([&] { return D::Run(m_owner, *c.t); }, steps), c.answer);
        EXPECT_EQ(D::field, "q");
        ExpectOwnerBack();
    }
}

TEST_F(PresenterModalTest, ABoxFromInsideADialogReturnsToTheDialog)
{
    using D = FindDialog;
    const lc::DialogTemplate t = D::Template();
    // Set by a step while the dialog is up and compared later, to show that the same dialog comes
    // back and not a new one.
    HWND outer = 0;
    const INT_PTR answer = WhileDoing(
        [&] { return D::Run(m_owner, t); },
        {Shown("Find"), Do([&] { outer = ShownDialog(); }), Press("alt+a"), Shown("Ask"),
         Do([&] {
             // Each modal level disables its own owner: the box disables the dialog, and the
             // dialog has already disabled the main window.
             EXPECT_FALSE(IsWindowEnabled(outer));
             EXPECT_FALSE(IsWindowEnabled(m_owner));
         }),
         Press("y"),
         // Back in the dialog, which has the keyboard again.
         Until([&] { return ShownDialog() == outer && IsWindowEnabled(outer) && GetFocus() != 0 &&
                            IsChild(outer, GetFocus()); }),
         Press("alt+a"), Shown("Ask"), Press("n"), Shown("Find"), Press("Escape")});
    EXPECT_EQ(answer, IDCANCEL);
    // Proc appends an answer as each box closes, so y and then n give IDYES, IDNO. Escape
    // afterwards ends the dialog itself.
    EXPECT_EQ(D::asked, (std::vector<int>{IDYES, IDNO}));
    ExpectOwnerBack();
}

TEST_F(PresenterModalTest, ADisplayGoneWhileABoxIsUpCancelsEveryModalCallAndEndsTheLoop)
{
    using D = FindDialog;
    const lc::DialogTemplate t = D::Template();
    const auto start = Clock::now();
    const INT_PTR answer = WhileDoing([&] { return D::Run(m_owner, t); },
                                      {Shown("Find"), Press("alt+a"), Shown("Ask"), Do([&] {
                                           // Our own connection first: Xlib would end this
                                           // process when the server vanishes under it.
                                           XCloseDisplay(m_display);
                                           // ShownDialog tests this pointer, so it returns 0 from
                                           // here on instead of using a closed connection.
                                           m_display = nullptr;
                                           m_x.Kill();
                                       })});
    EXPECT_EQ(answer, IDCANCEL);
    // Nobody presses a key after the server is gone. The box gives up first with IDCANCEL, Proc
    // stores that, and then the dialog underneath ends with IDCANCEL too.
    EXPECT_EQ(D::asked, std::vector<int>{IDCANCEL});
    // Well below the 8 s deadline of WhileDoing, so a call ended by the timeout cannot pass for
    // one ended by the lost display.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(IsPresenting());
    const std::vector<std::string> log = ModalLog();
    ASSERT_GE(log.size(), 2u);
    // Entries are added as calls finish, so the inner box comes before the dialog that opened it
    // and is the last but one.
    const std::string& box = log[log.size() - 2];
    EXPECT_NE(box.find("MessageBox \"Ask\""), std::string::npos) << box;
    EXPECT_NE(box.find("answered IDCANCEL"), std::string::npos) << box;
    EXPECT_NE(log.back().find("DialogBox \"Find\" on the display"), std::string::npos)
        << log.back();
    // The quit is there for the program's own loop, which ends at once.
    MSG msg;
    int dispatched = 0;
    // GetMessageA returns 0 for WM_QUIT, which leaves it in msg for the check below. The owner's
    // timer keeps supplying messages, so without a quit the loop would run on, and the count puts
    // an end to it.
    while (GetMessageA(&msg, 0, 0, 0) > 0 && dispatched < 10000) {
        DispatchMessageA(&msg);
        ++dispatched;
    }
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_LT(dispatched, 10000);
    EXPECT_TRUE(IsWindowEnabled(m_owner));
}

TEST_F(PresenterModalTest, TheColourChooserIsWorkedOnTheDisplay)
{
    struct Case {
        const char* name;
        std::vector<const char*> keys;
        BOOL chosen;
        COLORREF colour;
    };
    // The red field starts at 1, and typing 2, 0, 0 after Alt+R has to give 200. That works only
    // if the mnemonic selects the old content so that typing replaces it.
    const Case cases[] = {
        {"the fields typed and Return",
         {"alt+r", "2", "0", "0", "alt+g", "9", "alt+b", "5", "0", "Return"}, TRUE,
         RGB(200, 9, 50)},
        {"Escape cancels", {"alt+r", "7", "Escape"}, FALSE, RGB(1, 2, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COLORREF custom[16] = {};
        CHOOSECOLORA cc{};
        cc.lStructSize = sizeof cc;
        cc.hwndOwner = m_owner;
        cc.rgbResult = RGB(1, 2, 3);
        cc.lpCustColors = custom;
        // Makes the chooser start from rgbResult. A cancelled call must leave that value alone, as
        // the second row checks with RGB(1, 2, 3).
        cc.Flags = CC_RGBINIT;
        std::vector<Step> steps{Shown("Color")};
        for (const char* key : c.keys)
            steps.push_back(Press(key));
        EXPECT_EQ(WhileDoing([&] { return ChooseColorA(&cc); }, steps), c.chosen);
        EXPECT_EQ(cc.rgbResult, c.colour);
        ExpectOwnerBack();
    }
}

// The program's way out from the keyboard: F10 opens the bar's first menu, Up wraps round to
// its last item, Return chooses it, and the question it asks is the person's to answer, with
// the keys sent to the window (XSendEvent) or typed on the server's keyboard (XTEST) while the
// focus is on a child window.
TEST_F(PresenterModalTest, F10UpReturnReachesExitAndItsQuestionShows)
{
    const HMENU file = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(file, MF_STRING, 101, "&New"));
    ASSERT_TRUE(AppendMenuA(file, MF_SEPARATOR, 0, nullptr));
    ASSERT_TRUE(AppendMenuA(file, MF_STRING, kExit, "E&xit\tCtrl+Q"));
    const HMENU bar = CreateMenu();
    ASSERT_TRUE(AppendMenuA(bar, MF_POPUP, file, "&File"));
    ASSERT_TRUE(SetMenu(m_owner, bar));
    // Takes the focus in both runs, so F10 has to find its way from a child to the menu bar of its
    // parent.
    const HWND view = MakeChild(m_owner, 10, 10, 300, 200);
    int asked = 0;
    Log().hook = [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
        if (hwnd != m_owner || message != WM_COMMAND || LOWORD(wParam) != kExit)
            return false;
        // The box runs inside the handling of WM_COMMAND, nested in the message loop further down.
        // The quit is posted only after the answer, and it ends that outer loop and lets
        // WhileDoing return.
        asked = MessageBoxA(m_owner, "Save changes?", "Leafcraft",
                            MB_YESNOCANCEL | MB_ICONQUESTION);
        PostQuitMessage(0);
        *result = 0;
        return true;
    };
    for (const bool xtest : {false, true}) {
        SCOPED_TRACE(xtest ? "XTEST" : "--window");
        // The run before has moved the activation and the focus, so both are put back before the
        // keys start again.
        SetActiveWindow(m_owner);
        SetFocus(view);
        Pump();
        PresenterFlush();
        asked = 0;
        std::vector<std::string> items;
        const auto key = [&](const char* name) -> Step {
            // name is copied because the step runs long after this parameter is gone. Unlike
            // Press, these keys are aimed at the main window or at no window, even the n that has
            // to reach the question box.
            return [&, name, xtest] {
                if (xtest)
                    return Xdotool({"key", name});
                return Xdotool(
                    {"key", "--window", std::to_string(PresenterWindowId(m_owner)), name});
            };
        };
        // The child covers 10 to 310 by 10 to 210 of the client area, so 200, 150 is over it.
        // mousemove takes screen coordinates, hence the conversion.
        POINT inside{200, 150};
        ClientToScreen(m_owner, &inside);
        const std::vector<Step> steps{
            // XTEST keys go where the pointer is: over the main window.
            [&] {
                return Xdotool({"mousemove", std::to_string(inside.x), std::to_string(inside.y)});
            },
            key("F10"),
            Until([&] { return CountShownPopups(m_display) == 1; }),
            [&] {
                // An open menu is not a dialog, so ShownDialog does not find it. It is looked for
                // by the class of popup menus, and the step before has made sure that exactly one
                // is shown.
                for (HWND w = GetTopWindow(0); w != 0; w = GetWindow(w, GW_HWNDNEXT))
                    if (ClassOf(w) == "#32768")
                        items = Texts(w);
                return true;
            },
            key("Up"), key("Return"), Shown("Leafcraft"), key("n")};
        WhileDoing(
            [&] {
                MSG msg;
                while (GetMessageA(&msg, 0, 0, 0) > 0) {
                    TranslateMessage(&msg);
                    DispatchMessageA(&msg);
                }
                return 0;
            },
            steps);
        EXPECT_EQ(asked, IDNO);
        // The first entry is the popup's empty caption, and the separator adds none. The tab
        // before the shortcut stays in the text.
        EXPECT_EQ(items, (std::vector<std::string>{"", "&New", "E&xit\tCtrl+Q"}));
        ExpectOwnerBack();
    }
}

}  // namespace
}  // namespace lc::win::testing

namespace lc::win::testing {
namespace {

// Looked at by a person as well: the screenshot is kept in test-artifacts.
TEST_F(PresenterModalTest, APersonTypesANameIntoTheFileDialogAndEscCancelsIt)
{
    // An array and not a pointer to a literal, because mkdtemp writes the unique name over the X
    // characters.
    char folder[] = "/tmp/lc-filedlg-x-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string root = folder;
    for (const char* name : {"brochure.g65", "annual report.g65", "logo.tif"})
        std::fclose(std::fopen((root + "/" + name).c_str(), "wb"));
    std::filesystem::create_directory(root + "/pictures");
    char buffer[260] = {};
    OPENFILENAMEA ofn{};
    ofn.lStructSize = kOpenFileNameShortSize;
    ofn.hwndOwner = m_owner;
    // Pairs of a label and a pattern, ended by an empty string. The literal's own terminator after
    // the last \0 supplies that ending.
    ofn.lpstrFilter = "Publications (*.g65)\0*.g65\0All files\0*\0";
    // Counts from 1, so this is the first pair.
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer;
    ofn.nMaxFile = sizeof buffer;
    ofn.lpstrInitialDir = folder;
    // Appended when the typed name has no extension: "new issue" is returned as "new issue.g65".
    // No such file exists in the folder, so the overwrite prompt does not come up.
    ofn.lpstrDefExt = "g65";
    ofn.Flags = OFN_NOCHANGEDIR | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    std::vector<std::string> said;
    const std::string shot = ArtifactPath("file-dialog.png");
    // The focus is awaited before anything is typed, so that the name goes into the file name
    // field.
    const BOOL saved = WhileDoing([&] { return GetSaveFileNameA(&ofn); },
                                  {Shown("Save As"), Read(&said), FocusIs(kFileNameField),
                                   Do([&] { EXPECT_TRUE(m_x.Screenshot(shot, PresenterWindowId(ShownDialog()))); }),
                                   Type("new issue"), Press("Return")});
    EXPECT_EQ(saved, TRUE);
    EXPECT_EQ(std::string(buffer), root + "/new issue.g65");
    // The window texts; the rows of the list are drawn, not published.
    const std::vector<std::string> expected{"Save As", "Look &in:", root, "File &name:",
                                            "Save as &type:", "&Save", "Cancel"};
    for (const std::string& text : expected)
        EXPECT_NE(std::find(said.begin(), said.end(), text), said.end()) << text;
    ExpectOwnerBack();

    // The buffer still holds the saved path, which the next dialog would take as its starting
    // name. Emptied, it also shows below that a cancelled dialog does not write the typed name
    // into it.
    buffer[0] = '\0';
    const BOOL opened = WhileDoing([&] { return GetOpenFileNameA(&ofn); },
                                   {Shown("Open"), Type("brochure"), Press("Escape")});
    EXPECT_EQ(opened, FALSE);
    // Both a cancel and a failure return FALSE, and an extended error of 0 is what marks this as a
    // cancel.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_STREQ(buffer, "");
    ExpectOwnerBack();
    EXPECT_NE(ModalLog().back().find("on the display: cancelled"), std::string::npos)
        << ModalLog().back();
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace lc::win::testing
