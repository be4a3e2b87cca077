/*
 * Runs a script of UI actions inside the program's own process, from its idle time. Drive fills
 * the shared Run, installs IdleTurn as the idle driver and calls RunProgram; IdleTurn then hands
 * one line at a time to Carry and moves on once the line is done. Answers to dialogs are queued
 * ahead, so a script gives them before the action that opens the dialog. Await lines rest on
 * WatchMainWindow, which counts the messages reaching the main window. After the loop ends, Drive
 * reports lines left over and picks the exit code.
 */
#include "devtools/lcdrive/Drive.h"

#include "devtools/common/CodeMeanings.h"

#include "app/AppServices.h"
#include "app/Application.h"
#include "app/ProgramHooks.h"
#include "app/StartupHooks.h"
#include "platform/base/CodePage.h"
#include "platform/plugmgr/ScriptRunner.h"
#include "platform/win/Clock.h"
#include "platform/win/Dialog.h"
#include "platform/win/CommonDialogs.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/Messages.h"
#include "platform/win/Presenter.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Window.h"
#include "store/PageRecords.h"

#include <chrono>
#include <cstring>
#include <map>
#include <string_view>
#include <thread>

namespace lcdrive {
namespace {

// The low two bits of a combo box's style hold its kind, and CBS_DROPDOWNLIST is 3, both bits set,
// so the mask has to come before the comparison. A null control gives false.
bool IsDropDownList(HWND control)
{
    char name[16] = {};
    return control && GetClassNameA(control, name, sizeof name) > 0 &&
           std::strcmp(name, "COMBOBOX") == 0 &&
           (static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE)) & 0x3) == CBS_DROPDOWNLIST;
}

// State of the run under way. The script and both streams are borrowed from Drive's caller and
// must outlive the message loop.
struct Run {
    const std::vector<Line>* script = nullptr;
    // Index of the line to run. It stays put while an await spans several turns, and Drive reads
    // it afterwards to list what was not run.
    std::size_t next = 0;
    std::ostream* out = nullptr;
    std::ostream* err = nullptr;
    // Makes Drive return kExitBadLine and leave out the list of lines not run.
    bool failed = false;
    bool stopped = false;   // quit sent, or a line failed: nothing more is run
    // The line under way that takes more than one turn (await), and when it started.
    bool awaiting = false;
    // Real time, unlike the virtual clock that wait, hold and drag move forward.
    std::chrono::steady_clock::time_point awaitStart;
    // The main window's own procedure, under the driver's, which counts what reaches it (sent
    // or dispatched) for await.
    HWND watched = 0;
    // Must be set before WatchMainWindow is installed, since that forwards every message to it.
    WNDPROC mainProc = nullptr;
    // Each await takes one arrival of its message, counted from the start of the run, so that
    // one that came in the same turn as the line before is not missed.
    std::map<UINT, std::uint64_t> seen;
    // Never above `seen` for the same message. With 3 seen and 1 taken, the next two awaits of it
    // pass at once.
    std::map<UINT, std::uint64_t> taken;
    // A dialog answered with a plain number: its loop is given nothing more, so that it ends
    // and the next line runs after it.
    HWND answeredDialog = 0;
};

// A single static instance, because the window procedure and the idle callback have no parameter
// through which to receive it.
Run& TheRun()
{
    static Run run;
    return run;
}

// A window's title in UTF-8 (the program keeps titles in the system code page).
std::string WindowTitle(HWND window)
{
    // Longer titles are cut to 255 bytes, so a script cannot match one by its full text.
    char title[256] = {};
    GetWindowTextA(window, title, sizeof title);
    std::string utf8;
    // If the conversion fails, the unconverted bytes are returned rather than nothing.
    if (lc::CodePageToUtf8(title, lc::GetSystemCodePage(), &utf8) != lc::kNoErr)
        return title;
    return utf8;
}

// The outer size, frame and caption included: a window from 100, 50 to 740, 530 gives "640 x 480".
std::string SizeText(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    return std::to_string(r.right - r.left) + " x " + std::to_string(r.bottom - r.top);
}

// The window titled `title`: the main window or one of its descendants, depth first.
HWND FindTitledBelow(HWND window, const std::string& title)
{
    // The whole title must match, and hidden windows count too. With duplicates, a parent wins
    // over its children and an earlier sibling's subtree over a later one.
    if (WindowTitle(window) == title)
        return window;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (HWND found = FindTitledBelow(child, title))
            return found;
    return 0;
}

// The same, and then the active window (a modal dialog the program shows) and its children.
HWND FindTitled(HWND main, const std::string& title)
{
    if (HWND found = FindTitledBelow(main, title))
        return found;
    // A dialog is not among the main window's children, so the walk above does not reach it. If
    // the main window is itself active, it has been searched already and the result is 0.
    const HWND active = GetActiveWindow();
    return active && active != main ? FindTitledBelow(active, title) : 0;
}

void ListWindows(std::ostream& out, HWND window, int depth)
{
    // Two spaces of margin plus two for each level: a grandchild (depth 2) is indented by six.
    out << "  " << std::string(static_cast<std::size_t>(depth) * 2, ' ') << '"'
        << WindowTitle(window) << "\" " << SizeText(window)
        << (IsWindowVisible(window) ? "" : " (hidden)") << '\n';
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        ListWindows(out, child, depth + 1);
}

lc::win::ModalKind ModalKindOf(AnswerKind kind)
{
    switch (kind) {
    case AnswerKind::Message: return lc::win::ModalKind::MessageBox;
    case AnswerKind::Menu: return lc::win::ModalKind::PopupMenu;
    case AnswerKind::Dialog: return lc::win::ModalKind::Dialog;
    case AnswerKind::File: return lc::win::ModalKind::FileChooser;
    case AnswerKind::Colour: return lc::win::ModalKind::ColourChooser;
    case AnswerKind::Print: return lc::win::ModalKind::PrintChooser;
    }
    return lc::win::ModalKind::MessageBox;
}

// A drag's moves: how many, and the virtual time between them.
constexpr int kDragSteps = 8;
// Eight steps of 40 ms make a drag last 320 ms of virtual time.
constexpr DWORD kDragStepMs = 40;

lc::win::MouseButton MouseButtonOf(Button button)
{
    switch (button) {
    case Button::Right: return lc::win::MouseButton::Right;
    case Button::Middle: return lc::win::MouseButton::Middle;
    case Button::Left: break;
    }
    return lc::win::MouseButton::Left;
}

LRESULT WatchMainWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Run& run = TheRun();
    // Counted before it is forwarded, so a message is known to have arrived even while its handler
    // is still running, for example inside a modal loop.
    ++run.seen[message];
    return CallWindowProcA(run.mainProc, window, message, wParam, lParam);
}

void Watch(HWND main)
{
    Run& run = TheRun();
    // IdleTurn calls this every turn. Hooking the same window twice would store WatchMainWindow as
    // its own `mainProc`, and the first message would then recurse without end.
    if (run.watched == main)
        return;
    run.watched = main;
    run.mainProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(main, GWLP_WNDPROC));
    SetWindowLongPtrA(main, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchMainWindow));
}

// A line that cannot be carried out: said with its number, the program asked to close.
void Fail(const Line& line, const std::string& why)
{
    Run& run = TheRun();
    *run.err << "lcdrive: script line " << line.number << ": " << why << '\n';
    // Callers still return true from Carry, so `next` passes the failed line; `stopped` is what
    // keeps later lines from running.
    run.failed = true;
    run.stopped = true;
    if (g_mainWindowHandle && IsWindow(g_mainWindowHandle))
        PostMessageA(g_mainWindowHandle, WM_CLOSE, 0, 0);
}

// Carries out one line; false while it needs more turns (await).
bool Carry(const Line& line)
{
    Run& run = TheRun();
    std::ostream& out = *run.out;
    const HWND main = g_mainWindowHandle;
    // IdleTurn checks just that the handle is set; a handle whose window has been destroyed is
    // caught here.
    if (!main || !IsWindow(main)) {
        Fail(line, "the program has no main window");
        return true;
    }
    switch (line.op) {
    case Op::Command:
        // Posted, not sent, so the idle turn finishes first and the command runs from the message
        // loop, even if it opens a dialog with a loop of its own.
        PostMessageA(main, WM_COMMAND, static_cast<WPARAM>(line.value), 0);
        out << "  command " << line.value << " posted to the main window\n";
        break;
    case Op::Key:
        lc::win::InjectKey(static_cast<int>(line.value), true, line.modifiers);
        lc::win::InjectKey(static_cast<int>(line.value), false, line.modifiers);
        out << "  key " << line.value << " pressed and released\n";
        break;
    case Op::Ime: {
        // Goes to the foreground window, which may be a dialog, and to the main window if there is
        // none.
        HWND top = GetForegroundWindow();
        if (!top)
            top = main;
        lc::win::DeliverImeText(top, line.path);
        out << "  input-method text committed: " << line.path << "\n";
        break;
    }
    case Op::Click:
    case Op::Move: {
        POINT at{static_cast<LONG>(line.x), static_cast<LONG>(line.y)};
        // Scripts give positions within the main window's client area, while input is injected,
        // and logged, in screen coordinates.
        ClientToScreen(main, &at);
        if (line.op == Op::Click)
            lc::win::InjectClick(at, MouseButtonOf(line.button));
        else
            lc::win::InjectMouseMove(at);
        out << "  mouse " << (line.op == Op::Click ? "clicked" : "moved") << " at " << at.x
            << ", " << at.y << " on the screen\n";
        break;
    }
    case Op::Drag: {
        // Pressed, moved in steps a little apart in time (so that the press counts as a
        // drag), released at the end.
        POINT from{static_cast<LONG>(line.x), static_cast<LONG>(line.y)};
        POINT to{static_cast<LONG>(line.x2), static_cast<LONG>(line.y2)};
        ClientToScreen(main, &from);
        ClientToScreen(main, &to);
        // The pointer is brought to the start before the press, so the press does not come with a
        // jump from wherever it was.
        lc::win::InjectMouseMove(from, line.modifiers);
        lc::win::InjectMouseButton(lc::win::MouseButton::Left, true, from, line.modifiers);
        for (int step = 1; step <= kDragSteps; ++step) {
            lc::win::AdvanceClock(kDragStepMs);
            // Multiplied before dividing, so the last step lands exactly on the end. From x 10 to
            // 110, step 1 is 10 + 100 / 8 = 22 and step 8 is 110; dividing first would stop at
            // 106.
            const POINT at{from.x + (to.x - from.x) * step / kDragSteps,
                           from.y + (to.y - from.y) * step / kDragSteps};
            lc::win::InjectMouseMove(at, line.modifiers);
        }
        lc::win::InjectMouseButton(lc::win::MouseButton::Left, false, to, line.modifiers);
        out << "  mouse dragged from " << from.x << ", " << from.y << " to " << to.x << ", "
            << to.y << " on the screen\n";
        break;
    }
    case Op::Hold: {
        POINT at{};
        // Presses where the pointer already is, so an earlier move line chooses the place.
        GetCursorPos(&at);
        lc::win::InjectMouseButton(lc::win::MouseButton::Left, true, at);
        lc::win::AdvanceClock(static_cast<DWORD>(line.value));
        lc::win::InjectMouseButton(lc::win::MouseButton::Left, false, at);
        out << "  mouse held " << line.value << " ms at " << at.x << ", " << at.y
            << " on the screen\n";
        break;
    }
    case Op::Wait:
        lc::win::AdvanceClock(static_cast<DWORD>(line.value));
        out << "  the clock advanced " << line.value << " ms\n";
        break;
    case Op::Answer:
        // A file answer without a path falls through to the plain number answer below.
        if (line.answer == AnswerKind::File && !line.path.empty()) {
            lc::win::PushTypedFile(line.path);
            out << "  file \"" << line.path << "\" queued\n";
            break;
        }
        // With items, the answer is queued for a dialog whatever its kind says. The responder runs
        // after this call has returned, so it holds its own copies of the items and the button.
        if (!line.items.empty()) {
            lc::win::PushModalResponder(
                lc::win::ModalKind::Dialog,
                [items = line.items, button = static_cast<int>(line.value)](
                    const lc::win::ModalCall& call) -> LRESULT {
                    lc::win::PumpDialogMessages();
                    // Items are applied in script order, so a click can change what later items
                    // find. The words "on", "off" and "click" are reserved: they cannot be entered
                    // as text in a field.
                    for (const auto& [item, text] : items) {
                        if (text == "on" || text == "off") {
                            // BM_SETCHECK sends the dialog no BN_CLICKED. Where the dialog's own
                            // handler has to react, the script uses "click" instead.
                            SendMessageA(GetDlgItem(call.owner, item), BM_SETCHECK,
                                         text == "on" ? BST_CHECKED : BST_UNCHECKED, 0);
                        } else if (text == "click") {
                            SendMessageA(GetDlgItem(call.owner, item), BM_CLICK, 0, 0);
                            lc::win::PumpDialogMessages();
                        } else if (HWND list = GetDlgItem(call.owner, item); IsDropDownList(list)) {
                            // A drop-down list has no text of its own: the item of that text
                            // is picked, as a person would.
                            SendMessageA(list, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(text.c_str()));
                            // CB_SELECTSTRING picks the item without notifying the parent, so the
                            // notification a user's choice would cause is sent by hand.
                            SendMessageA(call.owner, WM_COMMAND, MAKEWPARAM(item, CBN_SELCHANGE),
                                         static_cast<LPARAM>(list));
                            lc::win::PumpDialogMessages();
                        } else
                            SetDlgItemTextA(call.owner, item, text.c_str());
                    }
                    // The dialog's own handler for the button runs, so it can read the fields just
                    // filled in, before the same number is returned as the answer.
                    SendMessageA(call.owner, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                                 static_cast<LPARAM>(GetDlgItem(call.owner, button)));
                    lc::win::PumpDialogMessages();
                    return button;
                });
            out << "  answer " << line.value << " with " << line.items.size() << " item(s) queued\n";
            break;
        }
        if (line.answer == AnswerKind::Dialog) {
            lc::win::PushModalResponder(
                lc::win::ModalKind::Dialog,
                [answer = static_cast<LRESULT>(line.value)](const lc::win::ModalCall& call) {
                    // Noted so that IdleTurn feeds this dialog's loop nothing. The responder with
                    // items leaves this unset.
                    TheRun().answeredDialog = call.owner;
                    return answer;
                });
        } else {
            lc::win::PushModalAnswer(ModalKindOf(line.answer), static_cast<LRESULT>(line.value));
        }
        out << "  answer " << line.value << " queued\n";
        break;
    case Op::Await: {
        const auto now = std::chrono::steady_clock::now();
        const UINT number = static_cast<UINT>(line.value);
        // The start time is taken on the first turn alone; later turns of the same line measure
        // against it.
        if (!run.awaiting) {
            run.awaiting = true;
            run.awaitStart = now;
        }
        MSG message{};
        const bool arrived = run.seen[number] > run.taken[number];
        // A message still in the queue counts as well, and PM_NOREMOVE leaves it there for the
        // program to handle.
        if (arrived || PeekMessageA(&message, main, number, number, PM_NOREMOVE)) {
            if (arrived)
                ++run.taken[number];
            run.awaiting = false;
            const auto waited =
                std::chrono::duration_cast<std::chrono::milliseconds>(now - run.awaitStart);
            out << "  message " << number << " arrived after " << waited.count() << " ms\n";
            break;
        }
        // For await, `x` holds the time limit in milliseconds rather than a position.
        if (now - run.awaitStart > std::chrono::milliseconds(line.x)) {
            run.awaiting = false;
            Fail(line, "message " + std::to_string(number) + " did not come within " +
                           std::to_string(line.x) + " ms");
            break;
        }
        // A short sleep keeps the wait from spinning, and returning false lets the message loop
        // run before the line is tried again.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return false;
    }
    case Op::Screenshot: {
        const HWND window = line.window.empty() ? main : FindTitled(main, line.window);
        if (!window) {
            Fail(line, "no window is titled \"" + line.window + "\"");
            break;
        }
        if (lc::ErrCode code = lc::win::SaveWindowPng(window, line.path.c_str());
            code != lc::kNoErr) {
            Fail(line, "the screenshot cannot be written to " + line.path + ": " +
                           lc::devtools::DescribeCode(code));
            break;
        }
        out << "  " << (window == main ? "the main window" : "the window \"" + line.window + "\"")
            << " (" << SizeText(window) << ") written to " << line.path << '\n';
        break;
    }
    case Op::Script: {
        ScriptRun script;
        // Captures nothing; the output stream reaches it through the context pointer.
        auto reply = [](const char* text, void* context) {
            *static_cast<std::ostream*>(context) << "  " << text << '\n';
        };
        if (LCRunScriptFile(line.path.c_str(), reply, &out, &script) != lc::kNoErr) {
            Fail(line, script.failedLine == 0
                           ? "the script " + line.path + " cannot be read"
                           : "line " + std::to_string(script.failedLine) + ": " +
                                 std::to_string(script.code));
            break;
        }
        out << "  the script ran " << script.lines << " lines\n";
        break;
    }
    case Op::Windows:
        ListWindows(out, main, 0);
        // A dialog gets a listing of its own, as it is not below the main window.
        if (const HWND active = GetActiveWindow(); active && active != main)
            ListWindows(out, active, 0);
        break;
    case Op::Quit:
        PostMessageA(main, WM_CLOSE, 0, 0);
        out << "  the main window asked to close\n";
        // Lines after quit are skipped, and Drive reports them as not run.
        run.stopped = true;
        break;
    }
    return true;
}

// One turn of the program's idle time: second starts served as the program serves them, then
// the next line (once the main window exists). False when nothing more will come.
bool IdleTurn()
{
    Run& run = TheRun();
    // Checked every turn, before any line is run, so the counts cover messages that the script's
    // lines cause.
    if (g_mainWindowHandle && IsWindow(g_mainWindowHandle))
        Watch(g_mainWindowHandle);
    // Idle inside the loop of a dialog the driver answered: nothing more comes to it.
    if (run.answeredDialog != 0) {
        // The dialog is still there, so its loop is told nothing more will come. Once the window
        // is gone, the mark is cleared and the script goes on.
        if (IsWindow(run.answeredDialog))
            return false;
        run.answeredDialog = 0;
    }
    ProgramIdleTurn();
    // With no line left to run, or no main window yet, the program decides whether the loop goes
    // on.
    if (run.stopped || run.next >= run.script->size() || !g_mainWindowHandle)
        return CloseMainWindowWhenIdle();
    const Line& line = (*run.script)[run.next];
    // An await is echoed on its first turn and not again. The flush shows the line before it is
    // carried out, so the log names it even if the program hangs or crashes there.
    if (!run.awaiting)
        *run.out << "> " << line.text << '\n' << std::flush;
    if (Carry(line))
        ++run.next;
    run.out->flush();
    return true;
}

}  // namespace

// Runs the program to its end under the script and returns the exit code. A failed line takes
// precedence, then a nonzero code from the program, then kExitStillOpen if the main window
// remains.
int Drive(const std::vector<Line>& script, const std::vector<std::string>& arguments,
          const DriveOptions& options, std::ostream& out, std::ostream& err)
{
    Run& run = TheRun();
    // Clears the counts, flags and window handles of any earlier run in this process.
    run = Run{};
    run.script = &script;
    run.out = &out;
    run.err = &err;

    std::string commandLine;
    for (const std::string& argument : arguments) {
        if (!commandLine.empty())
            commandLine += ' ';
        // Each argument is quoted, so one with a space stays whole: a b and c become "a b" "c".
        commandLine += '"' + argument + '"';
    }
    InstallProgramHooks(arguments);
    if (options.trace)
        SetStartupLogSink([&out](std::string_view line) { out << "lc65k: " << line << '\n'; });
    // Must be in place before RunProgram, which returns after the program has ended.
    lc::win::SetIdleDriver(&IdleTurn);

    const std::int32_t code = RunProgram(0, 0, commandLine.c_str(), SW_SHOWDEFAULT);

    // Both callbacks are removed before returning: the log sink refers to `out`, and IdleTurn to
    // the script through Run, and neither is owned here.
    lc::win::SetIdleDriver({});
    SetStartupLogSink({});
    // With five lines and `next` at 3, the last two are reported. After a failure nothing is
    // listed, as the error already names the line.
    for (std::size_t i = run.next; i < script.size() && !run.failed; ++i)
        out << "> " << script[i].text << ": not run, the program had ended\n";
    if (code != 0 || options.trace)
        for (const std::string& line : lc::win::ModalLog())
            err << "lc65k: " << line << '\n';
    out << "the program ended with code " << code << '\n';
    if (run.failed)
        return kExitBadLine;
    // The loop ended while the main window was still there: nothing more came, and something
    // the program waited for (a question after the script's last line) was never answered.
    if (g_mainWindowHandle && IsWindow(g_mainWindowHandle)) {
        err << "lcdrive: the program's main window was still open when its message loop ran out"
               " of input (a question left unanswered?)\n";
        for (const std::string& line : lc::win::ModalLog())
            err << "lc65k: " << line << '\n';
        return code != 0 ? code : kExitStillOpen;
    }
    return code;
}

}  // namespace lcdrive
