// The progress indicator.
#include "app/framework/Progress.h"

#include "app/framework/Alerts.h"
#include "app/framework/DialogRunner.h"
#include "foundation/ResourceStrings.h"
#include "platform/win/Clock.h"
#include "platform/win/Gdi.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"

#include <algorithm>
#include <cstring>

namespace {

// Keeps one progress dialog for nested levels of work, with its whole state in a global memory
// block that each entry point locks for the length of its call. BeginProgress opens the block, the
// dialog and a hook on the main window, or adds a level to them. Steps pass through
// PIUpdateBarProc, which first waits out the delay, then polls for a cancel and moves the bar. The
// poll pumps the dialog's messages, and PIDlgProc answers by setting the cancelled flag in the
// same block. Every BeginProgress that counted needs its EndProgress, since the last one puts the
// main window back and frees the block.
constexpr UINT kWmActivateApp = 0x001C;
constexpr std::size_t kLineChars = kProgressLineSize - 1;
constexpr int kFillSlice = 4;

// Nonzero exactly while a block is held; a failed opening and the last EndProgress set it back to
// 0, which BeginProgress reads as "open the first level".
HGLOBAL g_state = 0;
bool g_suppressed = false;
bool (*g_activeQuery)() = nullptr;

bool AppActive()
{
    return g_activeQuery != nullptr ? g_activeQuery() : IsAppActive();
}

// The state for the length of one call: locked on construction, unlocked on destruction.
class LockedState {
public:
    LockedState() : m_state(g_state != 0 ? static_cast<ProgressState*>(GlobalLock(g_state)) : nullptr) {}
    ~LockedState()
    {
        if (m_state != nullptr)
            GlobalUnlock(g_state);
    }
    LockedState(const LockedState&) = delete;
    LockedState& operator=(const LockedState&) = delete;
    ProgressState* operator->() const { return m_state; }
    explicit operator bool() const { return m_state != nullptr; }
    ProgressState* get() const { return m_state; }

private:
    ProgressState* m_state;
};

bool TimeHasCome(std::uint32_t when)
{
    // The signed difference survives the wrap of the 32-bit tick count: with `when` 0xFFFFFFF0 and
    // a tick of 0x10 it is 32, so the time has come. It holds for distances below 2^31 ms, about
    // 24 days.
    return static_cast<std::int32_t>(GetTickCount() - when) >= 0;
}

ProgressLevel& Current(ProgressState* s)
{
    return s->levels[s->levelIndex];
}

void CopyLine(char* line, const char* text)
{
    std::strncpy(line, text, kLineChars);
    // strncpy writes no NUL when the text fills the count, so a text of 120 characters needs this
    // one after its first 99.
    line[kLineChars] = '\0';
}

void ShowLines(ProgressState* s)
{
    SetDlgItemTextA(s->dialog, kProgressLine1Item, Current(s).line1);
    SetDlgItemTextA(s->dialog, kProgressLine2Item, Current(s).line2);
}

// Places the dialog half across and three fifths down over the main window (the screen when
// there is none).
void PlaceDialog(HWND dialog)
{
    RECT over{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (IsWindow(DialogMainWindow()))
        GetWindowRect(DialogMainWindow(), &over);
    RECT box{};
    GetWindowRect(dialog, &box);
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    // The free space is divided, not the window: a 300 x 100 dialog over a 1000 x 800 window at
    // the origin lands at 350, 420. Negative results become 0 below, which keeps the title
    // reachable when the dialog is larger than the window.
    const int x = over.left + (over.right - over.left - width) / 2;
    const int y = over.top + (over.bottom - over.top - height) * 3 / 5;
    SetWindowPos(dialog, 0, std::max(0, x), std::max(0, y), 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// Leaves nextTime to the caller, which must move it on; until then it still holds the end of the
// delay. The lines are not written here either.
void Show(ProgressState* s)
{
    s->savedCursor = SetCursor(LoadCursorA(0, MAKEINTRESOURCEA(IDC_ARROW)));
    PlaceDialog(s->dialog);
    ShowWindow(s->dialog, SW_SHOWNORMAL);
    UpdateWindow(s->dialog);
    s->shown = 1;
}

void FillBar(ProgressState* s, int from, int to)
{
    const HDC dc = GetDC(s->barWindow);
    if (dc == 0)
        return;
    // Positions count from the inner left edge of the bar. From 0 to 10 this paints 0-4, 4-8 and
    // 8-10, the last slice cut at `to`.
    for (int left = from; left < to; left += kFillSlice) {
        const RECT slice{s->barRect[0] + left, s->barRect[1],
                         s->barRect[0] + std::min(to, left + kFillSlice), s->barRect[3]};
        FillRect(dc, &slice, s->brush);
    }
    ReleaseDC(s->barWindow, dc);
}

// The bar position of the open levels, in pixels (not clamped).
std::uint32_t BarPosition(const ProgressState* s)
{
    // With a bar of 200, an outer level at 4 of 10 with chunk 2 gives 80 and leaves a scale of 40;
    // an inner level at 1 of 5 adds 8, so the position is 88. 64 bits hold the products of scale
    // and units.
    std::uint64_t position = 0;
    std::uint64_t scale = static_cast<std::uint16_t>(s->barWidth);
    for (int i = 0; i <= s->levelIndex; ++i) {
        const ProgressLevel& level = s->levels[i];
        // Avoids a division by zero; the level adds nothing and the next one spreads over the same
        // stretch.
        if (level.total == 0)
            continue;
        position += scale * level.done / level.total;
        scale = scale * level.chunk / level.total;
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(position, 0xFFFFFFFFu));
}

void AdvanceBar(ProgressState* s, std::uint32_t done)
{
    ProgressLevel& level = Current(s);
    const std::uint32_t count = std::min(done, level.total);
    if (count <= level.done)
        return;
    // Stored before the time check, so steps that draw nothing still count in the next drawing. A
    // step that reaches the total skips the wait, or the level could end with its bar short.
    level.done = count;
    if (!TimeHasCome(s->nextTime) && count != level.total)
        return;
    const std::uint32_t position = BarPosition(s);
    // The bar only grows: a position that falls back, say after a raised total, draws nothing
    // until it passes the drawn one.
    if (position > static_cast<std::uint32_t>(s->drawnPosition)) {
        // A total lowered below the units done can push the position past the bar's end.
        const int to = static_cast<int>(std::min<std::uint32_t>(position, s->barWidth));
        FillBar(s, s->drawnPosition, to);
        s->drawnPosition = static_cast<std::int16_t>(to);
    }
    s->nextTime = GetTickCount() + kProgressInterval;
}

void SetCancelledLine(ProgressState* s)
{
    char text[kProgressLineSize] = {};
    lc::GetResString(0, kProgressCancelledString, text, sizeof text);
    CopyLine(Current(s).line2, text);
    if (s->shown)
        SetDlgItemTextA(s->dialog, kProgressLine2Item, Current(s).line2);
}

// Step 4 of the protocol: true when the user cancelled. `now` ignores the 500 ms spacing.
bool PollCancel(ProgressState* s, bool now)
{
    if ((!now && !TimeHasCome(s->nextTime)) || Current(s).noCancel || !s->shown)
        return false;
    // A cancel found by a spaced poll leaves nextTime in the past, so the following steps arrive
    // here and answer at once, without pumping or sleeping again.
    if (s->cancelled)
        return true;
    PubDocument* current = KeepCurrentPub();
    // The first level decides, as its setting is the one that hides the button at opening. With
    // the focus on Cancel, the keyboard can press it.
    if (!s->levels[0].noCancel)
        SetFocus(GetDlgItem(s->dialog, kProgressCancelItem));
    MSG msg{};
    while (!s->cancelled && PeekMessageA(&msg, 0, 0, 0, PM_REMOVE | PM_NOYIELD)) {
        if (msg.hwnd != s->dialog && !IsChild(s->dialog, msg.hwnd))
            break;  // not the dialog's: dropped
        if (!IsDialogMessageA(s->dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    if (current != nullptr)
        RestoreKeptPub(current);
    if (!s->cancelled)
        return false;
    SetCancelledLine(s);
    // Paints the line now; the thread handles no messages during the sleep that gives the user
    // time to read it.
    UpdateWindow(s->dialog);
    Sleep(1000);
    return true;
}

void CloseIndicator(ProgressState* s)
{
    SetCursor(s->savedCursor);
    ReleaseCapture();
    if (IsWindow(DialogMainWindow())) {
        SetFocus(DialogMainWindow());
        // Put back only while PIWndProc is still the installed procedure; if another one was set
        // over it since, writing the saved one would cut that one out.
        if (s->subclassed &&
            GetWindowLongPtrA(DialogMainWindow(), GWL_WNDPROC) ==
                reinterpret_cast<LONG_PTR>(&PIWndProc))
            SetWindowLongPtrA(DialogMainWindow(), GWL_WNDPROC,
                              reinterpret_cast<LONG_PTR>(s->savedMainProc));
    }
    // Activation moves before the dialog is destroyed, so that Windows does not pick the next
    // active window itself.
    if (IsWindow(s->previousActive))
        SetActiveWindow(s->previousActive);
    else if (IsWindow(DialogMainWindow()) && !IsWindowEnabled(DialogMainWindow()))
        SetActiveWindow(DialogMainWindow());
    DestroyWindow(s->dialog);
}

// The resource library's dialog 129, else the program's own.
HWND CreateIndicatorDialog()
{
    for (HMODULE module : {lc::GetResourceLibrary(), lc::GetProgramModule()}) {
        if (module == 0)
            continue;
        // WM_INITDIALOG reaches PIDlgProc before this returns, while the state's dialog field is
        // still 0; that is why the procedure places the window by its own parameter.
        const HWND dialog =
            CreateDialogParamA(module, kProgressDialogId, DialogMainWindow(), PIDlgProc, 0);
        if (dialog != 0)
            return dialog;
    }
    return 0;
}

lc::ErrCode OpenFirstLevel(std::int16_t noCancel, std::int16_t delaySeconds, std::uint32_t total)
{
    // GHND fills the block with zeros, on which the rest relies: not shown, not cancelled, level
    // 0, empty lines, nothing drawn.
    g_state = GlobalAlloc(GHND, sizeof(ProgressState));
    if (g_state == 0)
        return lc::kErrNoMemory;
    LockedState s;
    if (!s) {
        GlobalFree(g_state);
        g_state = 0;
        return lc::kErrNoMemory;
    }
    s->levels[0].total = total;
    s->levels[0].noCancel = noCancel != 0;
    s->depth = 1;
    s->dialogProc = PIDlgProc;
    s->previousActive = GetActiveWindow();
    if (IsWindow(DialogMainWindow())) {
        // Saved before the procedure is replaced, because PIWndProc looks it up from the first
        // message it gets.
        s->savedMainProc =
            reinterpret_cast<WNDPROC>(GetWindowLongPtrA(DialogMainWindow(), GWL_WNDPROC));
        s->subclassed = SetWindowLongPtrA(DialogMainWindow(), GWL_WNDPROC,
                                          reinterpret_cast<LONG_PTR>(&PIWndProc)) != 0;
    }
    s->dialog = CreateIndicatorDialog();
    if (s->dialog == 0) {
        if (s->subclassed)
            SetWindowLongPtrA(DialogMainWindow(), GWL_WNDPROC,
                              reinterpret_cast<LONG_PTR>(s->savedMainProc));
        // The block must be unlocked before it is freed, yet `s` lives until the return. Clearing
        // g_state first keeps its destructor from naming the freed block.
        const HGLOBAL block = g_state;
        g_state = 0;
        GlobalUnlock(block);
        GlobalFree(block);
        return kErrProgressDialog;
    }
    s->barWindow = GetDlgItem(s->dialog, kProgressBarItem);
    RECT bar{};
    GetClientRect(s->barWindow, &bar);
    s->barRect[0] = bar.left + 1;
    s->barRect[1] = bar.top + 1;
    s->barRect[2] = bar.right - 1;
    s->barRect[3] = bar.bottom - 1;
    s->barWidth = static_cast<std::int16_t>(std::max(0, s->barRect[2] - s->barRect[0]));
    s->brush = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    if (s->levels[0].noCancel)
        ShowWindow(GetDlgItem(s->dialog, kProgressCancelItem), SW_HIDE);
    if (delaySeconds <= 0) {
        Show(s.get());
        s->nextTime = GetTickCount() + kProgressInterval;
    } else {
        // A delay of 2 sets the time 2000 ms ahead. No timer runs: the dialog appears with the
        // first step after that moment, so work that makes no steps stays without one.
        s->nextTime = GetTickCount() + static_cast<std::uint32_t>(delaySeconds) * 1000u;
    }
    return lc::kNoErr;
}

int SetLine(bool first, std::uint16_t stringId, const char* text1, const char* text2)
{
    if (!AppActive())
        return 1;
    LockedState s;
    if (!s)
        return 1;
    if (PollCancel(s.get(), false))
        return 0;
    ProgressLevel& level = Current(s.get());
    char* line = first ? level.line1 : level.line2;
    // The line is kept in the level even while the dialog is hidden; PIUpdateBarProc writes the
    // kept lines out when it shows the dialog.
    FormatProgressLine(stringId, text1, text2, line);
    if (s->shown)
        SetDlgItemTextA(s->dialog, first ? kProgressLine1Item : kProgressLine2Item, line);
    return 1;
}

}  // namespace

HGLOBAL ProgressStateHandle()
{
    return g_state;
}

void SetProgressSuppressed(bool suppressed)
{
    g_suppressed = suppressed;
}

void SetProgressActiveQuery(bool (*query)())
{
    g_activeQuery = query;
}

void FormatProgressLine(std::uint16_t stringId, const char* text1, const char* text2, char* out)
{
    char format[kProgressLineSize] = {};
    lc::GetResString(0, stringId, format, sizeof format);
    // Each text as the caller gave it, cut at 99 characters; the format's own text is copied
    // and only its "%s" take a text ("%%" is a percent sign), so nothing in either is read as
    // a conversion.
    const char* texts[2] = {text1 != nullptr ? text1 : "", text2 != nullptr ? text2 : ""};
    // Counts the texts used. "Page %s of %s (50%%)" with "3" and "12" gives "Page 3 of 12 (50%)";
    // a third "%s" would give nothing, and a lone "%" is copied as it is.
    int next = 0;
    std::size_t length = 0;
    auto put = [&](char c) {
        if (length < kLineChars)
            out[length++] = c;
    };
    for (const char* p = format; *p != '\0'; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            const char* text = next < 2 ? texts[next++] : "";
            for (std::size_t i = 0; i < kLineChars && text[i] != '\0'; ++i)
                put(text[i]);
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            put('%');
            ++p;
        } else {
            put(*p);
        }
    }
    // put stops at 99 characters, so the NUL falls at index 99 at the latest, inside the buffer
    // the caller must provide.
    out[length] = '\0';
}

lc::ErrCode BeginProgress(std::int16_t noCancel, std::int16_t delaySeconds, std::uint32_t total)
{
    if (g_suppressed || !AppActive())
        return lc::kNoErr;
    if (g_state == 0) {
        if (const lc::ErrCode err = OpenFirstLevel(noCancel, delaySeconds, total); err != lc::kNoErr)
            return err;
    } else {
        LockedState s;
        if (!s)
            return lc::kNoErr;
        ++s->depth;
        // Deeper calls raise only the depth, so that their ends match up; levelIndex stays at the
        // last level, and steps made there leave the bar alone.
        if (s->depth <= kProgressLevels) {
            const ProgressLevel& outer = Current(s.get());
            ProgressLevel& inner = s->levels[s->depth - 1];
            inner.chunk = 0;
            inner.total = total;
            inner.done = 0;
            inner.noCancel = noCancel != 0 || outer.noCancel != 0;
            // The inner level starts with the outer texts, so the dialog keeps its wording until
            // the inner work sets its own.
            std::memcpy(inner.line1, outer.line1, kProgressLineSize);
            std::memcpy(inner.line2, outer.line2, kProgressLineSize);
            s->levelIndex = static_cast<std::int16_t>(s->depth - 1);
        }
    }
    RecaptureProgress();
    return lc::kNoErr;
}

int EndProgress()
{
    if (!AppActive())
        return 1;
    bool cancelled = false;
    {
        LockedState s;
        if (!s)
            return 1;
        // This last poll ignores the spacing, so a press made just before the end still counts.
        cancelled = s->cancelled != 0 || PollCancel(s.get(), true);
        if (s->depth > 1) {
            // Read before the depth drops: ending the fifth level leaves levelIndex at 3, ending
            // the fourth moves it to 2.
            const bool hadLevel = s->depth <= kProgressLevels;
            --s->depth;
            if (hadLevel) {
                s->levelIndex = static_cast<std::int16_t>(s->depth - 1);
                // The chunk is used up; a next nested level moves the bar only after a new
                // SetProgressChunk. The outer level has its own second line, so after a cancel the
                // text must be written again.
                Current(s.get()).chunk = 0;
                if (cancelled)
                    SetCancelledLine(s.get());
                else if (s->shown)
                    ShowLines(s.get());
            }
            return cancelled ? 0 : 1;
        }
        CloseIndicator(s.get());
    }
    // Done after the scope above, whose end releases the lock; the answer comes from the local
    // copy, as the state is gone.
    GlobalFree(g_state);
    g_state = 0;
    return cancelled ? 0 : 1;
}

int PIUpdateBarProc(std::uint32_t done)
{
    LockedState s;
    if (!s || s->depth > kProgressLevels)
        return 1;
    if (!s->shown) {
        // Steps made before this moment are not recorded. The step that shows the dialog draws no
        // bar; the next one due, 500 ms later or at the total, catches up in one go.
        if (TimeHasCome(s->nextTime)) {
            Show(s.get());
            s->nextTime = GetTickCount() + kProgressInterval;
            ShowLines(s.get());
        }
        return 1;
    }
    if (PollCancel(s.get(), false))
        return 0;
    AdvanceBar(s.get(), done);
    return 1;
}

int StepProgress(std::uint32_t done)
{
    if (!AppActive())
        return 1;
    return PIUpdateBarProc(done);
}

void SetProgressChunk(std::uint32_t units)
{
    if (!AppActive())
        return;
    LockedState s;
    if (!s)
        return;
    ProgressLevel& level = Current(s.get());
    // At 90 of 100, a chunk of 25 becomes 10. The inner min keeps the unsigned subtraction from
    // wrapping when a lowered total lies below the units done.
    level.chunk = std::min(units, level.total - std::min(level.done, level.total));
}

int SetProgressLine1(std::uint16_t stringId, const char* text1, const char* text2)
{
    return SetLine(true, stringId, text1, text2);
}

int SetProgressLine2(std::uint16_t stringId, const char* text1, const char* text2)
{
    return SetLine(false, stringId, text1, text2);
}

int PollProgressCancel()
{
    if (!AppActive())
        return 1;
    LockedState s;
    if (!s)
        return 1;
    return PollCancel(s.get(), true) ? 0 : 1;
}

void SetProgressTotal(std::uint32_t total)
{
    LockedState s;
    if (s)
        Current(s.get()).total = total;
}

int SetProgressCancellable(std::int16_t noCancel)
{
    LockedState s;
    if (!s)
        return 0;
    const int cancelled = s->cancelled;
    s->cancelled = 0;
    ProgressLevel& level = Current(s.get());
    const std::int32_t outer = s->levelIndex > 0 ? s->levels[s->levelIndex - 1].noCancel : 0;
    // A level cannot allow what its outer level forbids: with the outer one set, passing 0 still
    // gives 1 and the button stays hidden.
    const std::int32_t wanted = (noCancel != 0 || outer != 0) ? 1 : 0;
    if (wanted != level.noCancel) {
        level.noCancel = wanted;
        ShowWindow(GetDlgItem(s->dialog, kProgressCancelItem), wanted ? SW_HIDE : SW_SHOW);
    }
    return cancelled;
}

bool IsProgressShown()
{
    if (!AppActive())
        return false;
    LockedState s;
    return s && s->shown != 0;
}

void RecaptureProgress()
{
    LockedState s;
    // With the capture, mouse presses over the thread's other windows go to the dialog too, even
    // while it is still hidden during the delay.
    if (s && IsWindow(s->dialog))
        SetCapture(s->dialog);
}

void RepaintProgress()
{
    LockedState s;
    if (!s || !s->shown)
        return;
    RECT update{};
    // FALSE asks for no erasing, and the query leaves the update region in place for the dialog's
    // default painting, which follows because PIDlgProc answers FALSE.
    if (!GetUpdateRect(s->dialog, &update, FALSE))
        return;
    const HWND cancel = GetDlgItem(s->dialog, kProgressCancelItem);
    if (cancel != 0 && GetUpdateRect(cancel, &update, FALSE))
        UpdateWindow(cancel);
    // The grey fill is drawn straight onto the bar's window and kept nowhere, so it is painted
    // again from 0 up to the drawn position.
    FillBar(s.get(), 0, s->drawnPosition);
    ShowLines(s.get());
}

INT_PTR PIDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    (void)wParam;
    switch (message) {
    case WM_INITDIALOG:
        PlaceDialog(dialog);
        return FALSE;
    case WM_PAINT:
        RepaintProgress();
        return FALSE;
    // The command's source is not looked at: besides a click on Cancel, Escape or Enter, which
    // IsDialogMessageA turns into commands, cancels as well.
    case WM_COMMAND: {
        LockedState s;
        if (s)
            s->cancelled = 1;
        return FALSE;
    }
    case WM_LBUTTONDOWN: {
        // With the capture, presses anywhere come to the dialog: only one on Cancel counts.
        LockedState s;
        if (!s)
            return FALSE;
        const HWND cancel = GetDlgItem(dialog, kProgressCancelItem);
        // The coordinates are signed, since a captured press can lie left of or above the dialog:
        // 0xFFFB means -5, not 65531.
        POINT at{static_cast<std::int16_t>(LOWORD(lParam)), static_cast<std::int16_t>(HIWORD(lParam))};
        ClientToScreen(dialog, &at);
        RECT box{};
        if (cancel != 0 && IsWindowVisible(cancel) && GetWindowRect(cancel, &box) &&
            at.x >= box.left && at.x < box.right && at.y >= box.top && at.y < box.bottom)
            s->cancelled = 1;
        return FALSE;
    }
    case kWmActivateApp:
        return TRUE;
    default:
        return FALSE;
    }
}

LRESULT PIWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kWmActivateApp)
        return 0;
    WNDPROC saved = nullptr;
    {
        LockedState s;
        if (s)
            saved = s->savedMainProc;
    }
    if (saved == nullptr)
        return DefWindowProcA(window, message, wParam, lParam);
    return CallWindowProcA(saved, window, message, wParam, lParam);
}
