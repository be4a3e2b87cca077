// The message queue, timers and the virtual clock.
//
// Retrieval walks the sources in a fixed order (posted, quit, input, paint, timers; see
// Messages.h). Input events are turned into messages one at a time and only when the walk
// reaches them, so that the window under the point and the capture are decided as the
// program sees them, after it handled the messages before. WM_PAINT and WM_TIMER are never
// queued: they are synthesized from the update regions and the timers' due times.
#include "platform/win/Messages.h"

#include "platform/win/Clock.h"
#include "platform/win/Input.h"
#include "platform/win/PresenterInternal.h"
#include "platform/win/WindowManagerInternal.h"

#include "platform/base/ErrCode.h"

#include <algorithm>
#include <strings.h>

namespace lc::win {

namespace {

// SetTimer clamps each period into this range, so a request for 0 or 1 ms becomes 10. Since no
// period is zero, a timer that has just fired is due strictly later than the current clock and
// cannot fire again at the same instant.
constexpr UINT kMinimumElapse = 10;
constexpr UINT kMaximumElapse = 0x7FFFFFFF;
// A driver that claims progress this many times in a row without a message is taken as
// having nothing to give, so that a faulty driver cannot hang a test.
constexpr int kMaxIdleSpins = 100000;
// Headless, once the idle driver has nothing more to give, timers alone carry a program on for
// at most this much virtual time: a repeating timer (a caret's blink) must not keep a program
// nobody can answer alive for ever.
constexpr DWORD kMaxTimerOnlyTime = 10 * 60 * 1000;

// The window and number limits of one PeekMessageA or GetMessageA call, applied alike to every
// source that PeekInternal walks.
struct Filter {
    HWND hwnd;
    UINT min;
    UINT max;

    // 0 accepts everything, kThreadMessagesOnly accepts just messages without a window, and a real
    // window accepts itself and its descendants but no thread messages.
    bool MatchesWindow(HWND target) const
    {
        if (hwnd == 0)
            return true;
        if (hwnd == kThreadMessagesOnly)
            return target == 0;
        return target != 0 && IsDescendantOrSelf(hwnd, target);
    }
    // 0 and 0 together mean no limit. Otherwise both ends are included, and a min above max
    // matches nothing.
    bool MatchesNumber(UINT message) const
    {
        if (min == 0 && max == 0)
            return true;
        return message >= min && message <= max;
    }
    bool Matches(HWND target, UINT message) const
    {
        return MatchesWindow(target) && MatchesNumber(message);
    }
    // Tests whether two ranges overlap, not whether one contains the other: a filter of 0x100 to
    // 0x100 still meets a block of 0x100 to 0x108.
    bool MatchesRange(UINT first, UINT last) const
    {
        if (min == 0 && max == 0)
            return true;
        return min <= last && max >= first;
    }
    // Whether any input message could pass. A peek for paints or timers alone must not turn
    // input events into messages early: their target is decided when they are converted.
    bool MayTakeInput() const
    {
        return hwnd != kThreadMessagesOnly &&
               (MatchesRange(WM_NCMOUSEMOVE, WM_NCMBUTTONDBLCLK) ||
                MatchesRange(WM_KEYFIRST, WM_KEYLAST) || MatchesRange(WM_MOUSEFIRST, WM_MOUSELAST));
    }
};

// Feeds GetMessageTime and GetMessagePos. PeekInternal calls it for each message it reports, also
// when the message is only looked at and stays queued.
void Record(const MSG& msg)
{
    Manager().lastMessageTime = msg.time;
    Manager().lastMessagePos = static_cast<DWORD>(MAKELPARAM(msg.pt.x, msg.pt.y));
}

// One pass over the sources without waiting; the first match wins. With `remove` false the match
// stays where it is, but messages and timers of destroyed windows met on the way are discarded all
// the same.
bool PeekInternal(MSG* out, const Filter& filter, bool remove)
{
    FollowRealTime();
    WindowManager& wm = Manager();
    for (auto it = wm.posted.begin(); it != wm.posted.end();) {
        if (it->hwnd && !LookupWindow(it->hwnd)) {
            it = wm.posted.erase(it);
            continue;
        }
        if (filter.Matches(it->hwnd, it->message)) {
            *out = *it;
            if (remove)
                wm.posted.erase(it);
            Record(*out);
            return true;
        }
        ++it;
    }
    // Quit is a flag looked at after the posted messages, so whatever matching messages were
    // posted are delivered first. A filter on a particular window does not see it and leaves it
    // pending.
    if (wm.quitPending && (filter.hwnd == 0 || filter.hwnd == kThreadMessagesOnly) &&
        filter.MatchesNumber(WM_QUIT)) {
        *out = MSG{0, WM_QUIT, static_cast<WPARAM>(wm.quitCode), 0, static_cast<DWORD>(wm.now),
                   wm.cursorPos};
        if (remove)
            wm.quitPending = false;
        Record(*out);
        return true;
    }
    // Index i passes over converted messages that the filter rejects; they stay in order for a
    // later call. MayTakeInput does not change during the loop, so a filter that excludes input
    // skips it entirely.
    for (size_t i = 0; filter.MayTakeInput(); ++i) {
        // Converts raw events only when the messages already converted are used up. Being a loop,
        // it also copes with a conversion that succeeds without adding a message.
        while (i >= wm.inputMessages.size())
            if (!ConvertNextInput())
                goto noInput;
        InputMessage& input = wm.inputMessages[i];
        if (!LookupWindow(input.msg.hwnd)) {
            wm.inputMessages.erase(wm.inputMessages.begin() + static_cast<std::ptrdiff_t>(i));
            // Cancels the loop's ++i, because the next message has moved into this slot. At i == 0
            // the unsigned value wraps to its maximum and ++i brings it back to 0.
            --i;
            continue;
        }
        if (filter.Matches(input.msg.hwnd, input.msg.message)) {
            *out = input.msg;
            if (remove) {
                // The key state travels with the message, so TranslateMessage sees the keys as
                // they were for this event and not as later events, still waiting, leave them. A
                // mere look must not change it.
                wm.syncKeys = input.keyState;
                wm.inputMessages.erase(wm.inputMessages.begin() + static_cast<std::ptrdiff_t>(i));
            }
            Record(*out);
            return true;
        }
    }
noInput:
    if (filter.hwnd != kThreadMessagesOnly && filter.MatchesNumber(WM_PAINT)) {
        // Nothing is taken off a queue here, whatever `remove` says: the same window is found
        // again as long as it still needs painting.
        if (const HWND target = FindWindowNeedingPaint(filter.hwnd)) {
            *out = MSG{target, WM_PAINT, 0, 0, static_cast<DWORD>(wm.now), wm.cursorPos};
            Record(*out);
            return true;
        }
    }
    if (filter.MatchesNumber(WM_TIMER)) {
        // Timers without a window belong to the thread and are kept.
        const auto orphaned = [](const Timer& t) { return t.window && !LookupWindow(t.window); };
        wm.timers.erase(std::remove_if(wm.timers.begin(), wm.timers.end(), orphaned),
                        wm.timers.end());
        Timer* next = nullptr;
        // Picks the matching timer that has been due longest; on equal due times the one earlier
        // in the list wins.
        for (Timer& timer : wm.timers)
            if (timer.due <= wm.now && filter.MatchesWindow(timer.window) &&
                (!next || timer.due < next->due))
                next = &timer;
        if (next) {
            *out = MSG{next->window, WM_TIMER, next->id, reinterpret_cast<LPARAM>(next->proc),
                       static_cast<DWORD>(wm.now), wm.cursorPos};
            // Counted from now, not from the missed due time, so a late timer ticks once instead
            // of catching up. With a period of 100 due at 100 and a clock at 350, one message
            // comes and the next is due at 450.
            if (remove)
                next->due = wm.now + next->elapse;
            Record(*out);
            return true;
        }
    }
    return false;
}

}  // namespace

// Matches this exact handle, so children are not covered by the call. Converted input for the
// window is left alone here; PeekInternal discards it once the handle no longer resolves.
void DropWindowFromQueue(HWND hwnd)
{
    WindowManager& wm = Manager();
    wm.posted.erase(std::remove_if(wm.posted.begin(), wm.posted.end(),
                                   [&](const MSG& m) { return m.hwnd == hwnd; }),
                    wm.posted.end());
    wm.timers.erase(std::remove_if(wm.timers.begin(), wm.timers.end(),
                                   [&](const Timer& t) { return t.window == hwnd; }),
                    wm.timers.end());
}

// Timers and clock are reset together because due times are absolute: a timer kept from a clock at
// 5000 would stay silent until the restarted clock got there again. Clearing the registered names
// means their numbers are handed out anew.
void ResetQueue()
{
    WindowManager& wm = Manager();
    wm.posted.clear();
    wm.quitPending = false;
    wm.quitCode = 0;
    wm.rawInput.clear();
    wm.inputMessages.clear();
    wm.timers.clear();
    wm.nextThreadTimerId = 1;
    wm.registeredMessages.clear();
    wm.lastMessageTime = 0;
    wm.lastMessagePos = 0;
    wm.now = 0;
}

// Fires nothing by itself; timers that become due are noticed at the next walk of the queue.
void AdvanceClock(DWORD milliseconds)
{
    Manager().now += milliseconds;
}

void SetIdleDriver(IdleDriver driver)
{
    Manager().idleDriver = std::move(driver);
}

// True tells GetMessageA to walk the sources again, false that nothing more can be expected from
// here. The display is waited on only when the driver is absent or reports no progress.
bool RunIdleDriver()
{
    // A copy: the driver may replace itself.
    IdleDriver driver = Manager().idleDriver;
    if (driver && driver())
        return true;
    // On a display more input can always come: wait for it (or the next timer).
    return g_presenting && PresenterWait();
}

}  // namespace lc::win

using namespace lc::win;

// The cast keeps the low 32 bits, so the value wraps after 2^32 ms, about 49.7 days. Callers
// should compare times by unsigned subtraction.
DWORD GetTickCount()
{
    FollowRealTime();
    return static_cast<DWORD>(Manager().now);
}

// Headless, this returns at once with the clock moved on. No messages are dispatched from here in
// that case.
void Sleep(DWORD milliseconds)
{
    if (g_presenting)
        PresenterSleep(milliseconds);
    else
        AdvanceClock(milliseconds);
}

// Calls the window procedure directly, past the queue, and returns its result; procedures can
// therefore nest.
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const Window* window = LookupWindow(hwnd);
    if (!window || !window->proc) {
        lc::Fail(lc::kErrBadHandle);
        return 0;
    }
    // Taken out first, and `window` is not touched after the call, since the procedure may destroy
    // its own window.
    const WNDPROC proc = window->proc;
    return proc(hwnd, message, wParam, lParam);
}

// Time and cursor position are stamped at posting, not at retrieval. A handle of 0 posts a thread
// message, which the program's loop must handle itself because DispatchMessageA ignores it.
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowManager& wm = Manager();
    if (hwnd == HWND_BROADCAST) {
        // Each top-level window gets its own copy; the result is TRUE even when there are none.
        for (HWND top : wm.topLevel)
            wm.posted.push_back(MSG{top, message, wParam, lParam, static_cast<DWORD>(wm.now),
                                    wm.cursorPos});
        return TRUE;
    }
    if (hwnd && !LookupWindow(hwnd)) {
        lc::Fail(lc::kErrBadHandle);
        return FALSE;
    }
    wm.posted.push_back(
        MSG{hwnd, message, wParam, lParam, static_cast<DWORD>(wm.now), wm.cursorPos});
    return TRUE;
}

// Since this sets a flag, two calls before retrieval give a single WM_QUIT carrying the later
// code.
void PostQuitMessage(int exitCode)
{
    Manager().quitPending = true;
    Manager().quitCode = exitCode;
}

// Unlike GetMessageA, this neither runs the idle driver nor jumps the clock to the next timer.
BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT min, UINT max, UINT remove)
{
    if (!msg || (hwnd && hwnd != kThreadMessagesOnly && !LookupWindow(hwnd))) {
        lc::Fail(lc::kErrBadHandle);
        return FALSE;
    }
    if (g_presenting)
        PresenterPoll();
    return PeekInternal(msg, Filter{hwnd, min, max}, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

// Repeats the walk until something matches, between walks asking the idle driver or display for
// progress and, failing that, moving the clock to the next timer. An error gives -1, which a loop
// testing only for non-zero takes for a message.
BOOL GetMessageA(MSG* msg, HWND hwnd, UINT min, UINT max)
{
    if (!msg || (hwnd && hwnd != kThreadMessagesOnly && !LookupWindow(hwnd))) {
        lc::Fail(lc::kErrBadHandle);
        return -1;
    }
    WindowManager& wm = Manager();
    const Filter filter{hwnd, min, max};
    int spins = 0;
    for (;;) {
        if (PeekInternal(msg, filter, true)) {
            // Ticks do not end a timer-only run, so the start is kept across calls and the limit
            // covers the whole run.
            if (msg->message != WM_TIMER)
                wm.timerOnlySince = kNoTimerOnlyRun;
            return msg->message == WM_QUIT ? FALSE : TRUE;
        }
        // Once the spin budget is spent the driver is no longer asked, and control falls through
        // to the timers.
        if (spins++ < kMaxIdleSpins && RunIdleDriver()) {
            if (g_presenting)
                spins = 0;  // each turn waited on the display
            wm.timerOnlySince = kNoTimerOnlyRun;
            continue;
        }
        // A 530 ms timer started at 0 with nothing else happening still ticks at 599960 and
        // 600490; the next call finds 600490 above the limit of 600000 and stops.
        if (!g_presenting) {
            if (wm.timerOnlySince == kNoTimerOnlyRun)
                wm.timerOnlySince = wm.now;
            else if (wm.now - wm.timerOnlySince > kMaxTimerOnlyTime)
                break;
        }
        const Timer* next = nullptr;
        // If the filter rejects WM_TIMER, moving the clock could not produce a message that
        // passes, so no timer is considered.
        if (filter.MatchesNumber(WM_TIMER))
            for (const Timer& timer : wm.timers)
                if (filter.MatchesWindow(timer.window) && (!next || timer.due < next->due))
                    next = &timer;
        // The walk removed orphaned timers, but the idle driver has run since and may have
        // destroyed a window.
        if (next && (!next->window || LookupWindow(next->window))) {
            // Skips the idle time instead of waiting; max keeps the clock from going backwards.
            // The next walk then finds the timer due.
            wm.now = std::max(wm.now, next->due);
            spins = 0;
            continue;
        }
        break;
    }
    // Nobody can supply another message, so the program's loop is ended with a WM_QUIT of code 0,
    // made here without touching quitPending.
    wm.timerOnlySince = kNoTimerOnlyRun;
    *msg = MSG{0, WM_QUIT, 0, 0, static_cast<DWORD>(wm.now), wm.cursorPos};
    return FALSE;
}

namespace {

// Maps a virtual key to a character by the US layout, or 0 for none. Bit 0x80 of a key state means
// held down; bit 0x01 of Caps Lock means switched on.
char CharOfKey(int vk, const std::array<BYTE, 256>& keys)
{
    const bool shift = (keys[VK_SHIFT] & 0x80) != 0;
    const bool control = (keys[VK_CONTROL] & 0x80) != 0;
    const bool caps = (keys[VK_CAPITAL] & 0x01) != 0;
    if (vk >= 'A' && vk <= 'Z') {
        // Ctrl+letter gives the control codes 1 to 26: Ctrl+C is 'C' - 'A' + 1 = 3.
        if (control)
            return static_cast<char>(vk - 'A' + 1);
        // Shift and Caps Lock cancel each other, so both together give a lower-case letter.
        return static_cast<char>((shift != caps) ? vk : vk - 'A' + 'a');
    }
    // Must come after the letters: with Ctrl held the remaining keys, Enter and Tab included, give
    // no character.
    if (control)
        return 0;
    if (vk >= '0' && vk <= '9')
        return shift ? ")!@#$%^&*("[vk - '0'] : static_cast<char>(vk);
    if (vk >= 0x60 && vk <= 0x69)
        return static_cast<char>('0' + vk - 0x60);
    switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return '\b';
    case VK_TAB: return '\t';
    case VK_ESCAPE: return 0x1B;
    case 0x6A: return '*';
    case 0x6B: return '+';
    case 0x6D: return '-';
    case 0x6E: return '.';
    case 0x6F: return '/';
    case 0xBA: return shift ? ':' : ';';
    case 0xBB: return shift ? '+' : '=';
    case 0xBC: return shift ? '<' : ',';
    case 0xBD: return shift ? '_' : '-';
    case 0xBE: return shift ? '>' : '.';
    case 0xBF: return shift ? '?' : '/';
    case 0xC0: return shift ? '~' : '`';
    case 0xDB: return shift ? '{' : '[';
    case 0xDC: return shift ? '|' : '\\';
    case 0xDD: return shift ? '}' : ']';
    case 0xDE: return shift ? '"' : '\'';
    default: return 0;
    }
}

}  // namespace

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    const char ch = CharOfKey(static_cast<int>(msg->wParam & 0xFF), Manager().syncKeys);
    if (!ch)
        return FALSE;
    const UINT message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    // Put at the front so that the character is retrieved before messages already posted, directly
    // after its key press.
    Manager().posted.push_front(MSG{msg->hwnd, message,
                                    static_cast<WPARAM>(static_cast<unsigned char>(ch)),
                                    msg->lParam, msg->time, msg->pt});
    return TRUE;
}

// Timer messages with a procedure go to that procedure, the rest to the window's own; a thread
// message without a window is dropped with 0.
LRESULT DispatchMessageA(const MSG* msg)
{
    if (!msg)
        return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        // Only a procedure that a live timer was set with is called: a posted WM_TIMER with
        // any other value in lParam must not become a call through an arbitrary address.
        for (const Timer& timer : Manager().timers) {
            if (timer.window == msg->hwnd && timer.id == msg->wParam &&
                reinterpret_cast<LPARAM>(timer.proc) == msg->lParam) {
                // Copied, and the loop left right after the call, because the procedure may set or
                // kill timers and so change the list being walked.
                const TIMERPROC proc = timer.proc;
                proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
                return 0;
            }
        }
        lc::Fail(lc::kErrRefused);
        return 0;
    }
    if (!msg->hwnd)
        return 0;
    return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

UINT RegisterWindowMessageA(const char* name)
{
    // The order matters: small values, which Win32 uses for integer ids in place of strings, are
    // turned away before the name is read.
    if (!name || reinterpret_cast<std::uintptr_t>(name) < 0x10000 || !*name) {
        lc::Fail(lc::kErrRefused);
        return 0;
    }
    auto& names = Manager().registeredMessages;
    // The number is the name's index added to the first one, so entries must not be reordered or
    // removed singly. Names differing only in case share a number.
    for (size_t i = 0; i < names.size(); ++i)
        if (strcasecmp(names[i].c_str(), name) == 0)
            return kFirstRegisteredMessage + static_cast<UINT>(i);
    // Both ends of the range are usable: with last - first = 3, four names fit and the fifth is
    // refused.
    if (names.size() > kLastRegisteredMessage - kFirstRegisteredMessage) {
        lc::Fail(lc::kErrNoMemory);
        return 0;
    }
    names.emplace_back(name);
    return kFirstRegisteredMessage + static_cast<UINT>(names.size() - 1);
}

LONG GetMessageTime()
{
    return static_cast<LONG>(Manager().lastMessageTime);
}

DWORD GetMessagePos()
{
    return Manager().lastMessagePos;
}

UINT GetCaretBlinkTime()
{
    return 530;
}

// Setting a timer that exists for the same window and id replaces its period and procedure and
// starts it afresh from now.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    WindowManager& wm = Manager();
    if (hwnd && !LookupWindow(hwnd)) {
        lc::Fail(lc::kErrBadHandle);
        return 0;
    }
    elapse = std::clamp(elapse, kMinimumElapse, kMaximumElapse);
    // Brings the clock up to date before the due time is computed from it.
    FollowRealTime();
    auto existing = std::find_if(wm.timers.begin(), wm.timers.end(), [&](const Timer& t) {
        return t.window == hwnd && t.id == id;
    });
    // A thread timer that is not a replacement ignores the caller's id and gets an unused one; 0
    // is skipped when the counter wraps.
    if (!hwnd && existing == wm.timers.end()) {
        do {
            id = wm.nextThreadTimerId++;
            if (wm.nextThreadTimerId == 0)
                wm.nextThreadTimerId = 1;
        } while (std::any_of(wm.timers.begin(), wm.timers.end(),
                             [&](const Timer& t) { return !t.window && t.id == id; }));
    }
    Timer timer{hwnd, id, elapse, proc, wm.now + elapse};
    if (existing != wm.timers.end())
        *existing = timer;
    else
        wm.timers.push_back(timer);
    // 0 would read as failure, so a window timer with id 0 reports 1; the stored id, used by
    // KillTimer and WM_TIMER, stays 0.
    return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    auto& timers = Manager().timers;
    auto it = std::find_if(timers.begin(), timers.end(),
                           [&](const Timer& t) { return t.window == hwnd && t.id == id; });
    if (it == timers.end()) {
        lc::Fail(lc::kErrRefused);
        return FALSE;
    }
    // Ticks are made from this list on demand, so a tick already due but not yet retrieved
    // disappears with the timer.
    timers.erase(it);
    return TRUE;
}
