// The single-line "EDIT" class. The text is the window's own text; the selection, limit,
// scroll offset and font are kept in a state record named by an id in the window's extra
// bytes, so that a window the manager forgot cannot reach a record of another.
#include "platform/win/Controls.h"

#include "platform/base/HandleSeeds.h"
#include "platform/base/HandleTable.h"
#include "platform/win/ControlsInternal.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/GdiInternal.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/Paint.h"
#include "platform/win/ProcessStateInternal.h"
#include "platform/win/Window.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

using namespace lc::win::ctl;

constexpr int kStateOffset = 0;
// Room for one 32-bit LONG at kStateOffset: the record's id, where 0 means that no record has been
// made yet.
constexpr int kExtraBytes = 4;
constexpr int kMargin = 2;
// Limits are held against text.size(), so they count bytes: a double-byte character uses up two.
constexpr int kDefaultLimit = 30000;
constexpr int kNoLimit = 0x7FFFFFFE;

// What one edit remembers besides its text. anchor and caret are byte offsets into the text and
// should lie on character boundaries. The selection is the range between them in either order, and
// equal values mean that nothing is selected.
struct EditState {
    HWND window = 0;
    int anchor = 0;
    int caret = 0;
    int limit = kDefaultLimit;
    int scroll = 0;      // pixels of text scrolled out on the left
    bool modified = false;
    bool mouseDown = false;
    int pendingLead = -1;  // the first byte of a double-byte character typed in two WM_CHARs
    // Set by WM_SETFONT and not deleted here; 0 leaves the device context's own font in use.
    HFONT font = 0;
};

// The edits' records; the reset drops them with the windows. When the table is full, the
// edits refused a record share the spare.
struct EditRecords : lc::win::StatePart {
    static constexpr lc::win::PartId kPart = lc::win::PartId::Edits;
    lc::HandleTable<EditState> states{lc::kEditStateSeed};
    EditState spare;
    void Reset() override
    {
        states.RemoveAll();
        spare = EditState{};
    }
};

lc::HandleTable<EditState>& States()
{
    return lc::win::State().Part<EditRecords>().states;
}

// Finds the window's record through the id in its extra bytes and makes one on first use, so
// callers need no creation step. The reference holds only until DropState or Reset removes the
// record, so code that has sent a notification must check IsWindow before it asks for the state
// again.
EditState& StateOf(HWND hwnd)
{
    EditState* state = nullptr;
    const auto id = static_cast<std::uint32_t>(GetWindowLongA(hwnd, kStateOffset));
    // The window stored in the record must match too: an id alone could name a record that belongs
    // to another window.
    if (id != 0 && States().Find(id, &state) == lc::kNoErr && state->window == hwnd)
        return *state;
    auto fresh = std::make_unique<EditState>();
    fresh->window = hwnd;
    // The pointer is taken before the move, since fresh is empty afterwards; it is used only when
    // the table accepted the record.
    EditState* raw = fresh.get();
    const std::uint32_t newId = States().Add(std::move(fresh));
    SetWindowLongA(hwnd, kStateOffset, static_cast<LONG>(newId));
    if (newId == 0) {
        EditState& spare = lc::win::State().Part<EditRecords>().spare;
        spare = EditState{};
        spare.window = hwnd;
        return spare;
    }
    return *raw;
}

// Runs at WM_NCDESTROY. The owner check keeps a stale id from removing another edit's record, and
// zeroing the extra bytes ends the link even when no record was found.
void DropState(HWND hwnd)
{
    const auto id = static_cast<std::uint32_t>(GetWindowLongA(hwnd, kStateOffset));
    EditState* state = nullptr;
    if (id != 0 && States().Find(id, &state) == lc::kNoErr && state->window == hwnd)
        lc::IgnoreCode(States().Remove(id), "the record was just found");
    SetWindowLongA(hwnd, kStateOffset, 0);
}

DWORD StyleOf(HWND hwnd)
{
    return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
}

// A lead byte counts only when another byte follows it. One standing last in the text is treated
// as a single-byte character, so stepping by two cannot run past the end.
bool IsLead(const std::string& text, int pos)
{
    return pos + 1 < static_cast<int>(text.size()) &&
           lc::win::IsLeadByteOfSystemCodePage(static_cast<unsigned char>(text[pos]));
}

// The character boundary at or before pos.
int Boundary(const std::string& text, int pos)
{
    pos = std::clamp(pos, 0, static_cast<int>(text.size()));
    // The walk starts at the beginning because a trail byte may have a value that is also a lead
    // byte, so looking backwards from pos cannot tell the two apart. With a double-byte character
    // at offsets 0 and 1, pos 1 gives 0 and pos 2 gives 2.
    int at = 0;
    while (at < pos) {
        const int next = at + (IsLead(text, at) ? 2 : 1);
        if (next > pos)
            break;
        at = next;
    }
    return at;
}

// Expects pos to be on a boundary already; from the middle of a double-byte character it would
// read the trail byte as the start of a new one.
int NextBoundary(const std::string& text, int pos)
{
    if (pos >= static_cast<int>(text.size()))
        return static_cast<int>(text.size());
    return pos + (IsLead(text, pos) ? 2 : 1);
}

int PreviousBoundary(const std::string& text, int pos)
{
    // Any offset inside the preceding character rounds down to its start, so pos - 1 is enough for
    // one-byte and two-byte characters alike.
    return pos <= 0 ? 0 : Boundary(text, pos - 1);
}

// Measures with the control's font.
class Measure {
public:
    Measure(HWND hwnd, HFONT font) : m_hwnd(hwnd), m_dc(GetDC(hwnd))
    {
        if (m_dc != 0 && font != 0)
            m_old = SelectObject(m_dc, font);
    }
    // The former font goes back before the context is released, so the control's font does not
    // stay selected in it.
    ~Measure()
    {
        if (m_dc == 0)
            return;
        if (m_old != 0)
            SelectObject(m_dc, m_old);
        ReleaseDC(m_hwnd, m_dc);
    }
    Measure(const Measure&) = delete;
    Measure& operator=(const Measure&) = delete;

    // Width in pixels of the first `count` bytes, 0 without a device context. `count` should end
    // on a character boundary.
    int Width(const std::string& text, int count) const
    {
        SIZE size{0, 0};
        if (m_dc == 0 || count <= 0)
            return 0;
        GetTextExtentPoint32A(m_dc, text.data(), count, &size);
        return size.cx;
    }

private:
    HWND m_hwnd;
    HDC m_dc;
    HGDIOBJ m_old = 0;
};

int ClientWidth(HWND hwnd)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    return client.right - client.left;
}

// Where the text starts (before scrolling) for the alignment styles.
int AlignOffset(HWND hwnd, int textWidth)
{
    // The margin is taken off both sides. In a client 100 pixels wide the room is 96, so a text of
    // 40 pixels starts 28 further right when centred and 56 when right-aligned. A text that fills
    // the room starts at the left and is left to scrolling.
    const int room = ClientWidth(hwnd) - 2 * kMargin;
    if (textWidth >= room)
        return 0;
    const DWORD align = StyleOf(hwnd) & (ES_CENTER | ES_RIGHT);
    if (align == ES_CENTER)
        return (room - textWidth) / 2;
    if (align == ES_RIGHT)
        return room - textWidth;
    return 0;
}

// Moves the scroll offset only as far as needed to show the caret, and must follow each change of
// text or caret. With a room of 100, a caret at 130 and scroll 0 give scroll 30; a caret then
// moved to 10 gives scroll 10.
void KeepCaretInView(HWND hwnd, EditState& state, const std::string& text)
{
    // Without ES_AUTOHSCROLL the text stays put; ReplaceSelection refuses input that would not
    // fit.
    if ((StyleOf(hwnd) & ES_AUTOHSCROLL) == 0) {
        state.scroll = 0;
        return;
    }
    const Measure measure(hwnd, state.font);
    const int caretX = measure.Width(text, state.caret);
    const int room = std::max(1, ClientWidth(hwnd) - 2 * kMargin);
    if (caretX - state.scroll > room)
        state.scroll = caretX - room;
    if (caretX < state.scroll)
        state.scroll = caretX;
    const int total = measure.Width(text, static_cast<int>(text.size()));
    // When the text has become shorter the old offset may lie too far right, and this pulls the
    // text back. With a total of 120 and a room of 100, scroll is at most 21.
    state.scroll = std::clamp(state.scroll, 0, std::max(0, total - room + 1));
}

// The boundary nearest to x, found by measuring the text up to each boundary in turn. A click on
// the right half of a character therefore puts the caret after it, and a click beyond the text
// gives the nearer end.
int HitTest(HWND hwnd, const EditState& state, const std::string& text, int x)
{
    const Measure measure(hwnd, state.font);
    const int total = measure.Width(text, static_cast<int>(text.size()));
    // Turns the client x into a distance from the start of the text, undoing the margin, scroll
    // and alignment that PaintEdit adds.
    const int target = x - kMargin + state.scroll - AlignOffset(hwnd, total);
    int best = 0;
    int bestDistance = target < 0 ? -target : target;
    for (int pos = NextBoundary(text, 0); pos <= static_cast<int>(text.size());) {
        const int distance = std::abs(measure.Width(text, pos) - target);
        if (distance < bestDistance) {
            best = pos;
            bestDistance = distance;
        }
        // The end must be left explicitly: NextBoundary returns the size again there, and the loop
        // condition would stay true.
        if (pos == static_cast<int>(text.size()))
            break;
        pos = NextBoundary(text, pos);
    }
    return best;
}

// Stores a new text without the notifications a WM_SETTEXT makes.
void StoreText(HWND hwnd, const std::string& text)
{
    // Goes straight to the default procedure, because sending WM_SETTEXT through EditProc would
    // put the caret at 0, clear the modified flag and notify.
    DefWindowProcA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// The user's change: the new text with the caret at `caret`, and the notifications.
void ApplyChange(HWND hwnd, const std::string& text, int caret)
{
    EditState& state = StateOf(hwnd);
    StoreText(hwnd, text);
    state.anchor = state.caret = caret;
    state.modified = true;
    KeepCaretInView(hwnd, state, text);
    Notify(hwnd, EN_UPDATE);
    // The handler of EN_UPDATE may have destroyed the window, and its record with it, so neither
    // `state` nor the window is touched before this check.
    if (!IsWindow(hwnd))
        return;
    InvalidateRect(hwnd, nullptr, FALSE);
    Notify(hwnd, EN_CHANGE);
}

// Puts `insert` in place of the selection, cut to what the limit allows when `cut` (else
// refused whole). False when nothing could go in.
bool ReplaceSelection(HWND hwnd, std::string insert, bool cut)
{
    EditState& state = StateOf(hwnd);
    const std::string text = TextOf(hwnd);
    const int start = std::min(state.anchor, state.caret);
    const int end = std::max(state.anchor, state.caret);
    // The selection's bytes are freed by the replacement. With a limit of 10, a text of 8 and 3
    // selected, the room is 10 - (8 - 3) = 5: a paste of 7 bytes is cut to 5, or to 4 if the fifth
    // byte would split a character.
    const int room = state.limit - (static_cast<int>(text.size()) - (end - start));
    bool refused = false;
    if (static_cast<int>(insert.size()) > room) {
        refused = true;
        // The room is zero or negative when the text left around the selection already fills the
        // limit, which WM_SETTEXT does not enforce.
        if (!cut || room <= 0)
            insert.clear();
        else
            insert.resize(static_cast<std::size_t>(Boundary(insert, room)));
    }
    std::string next = text.substr(0, static_cast<std::size_t>(start)) + insert +
                       text.substr(static_cast<std::size_t>(end));
    // Without scrolling the whole result must fit the client width. Input that does not fit is
    // dropped whole, even when `cut` is set, and `next` is built again without it.
    if ((StyleOf(hwnd) & ES_AUTOHSCROLL) == 0 && !insert.empty()) {
        const Measure measure(hwnd, state.font);
        if (measure.Width(next, static_cast<int>(next.size())) >
            ClientWidth(hwnd) - 2 * kMargin) {
            refused = true;
            insert.clear();
            next = text.substr(0, static_cast<std::size_t>(start)) +
                   text.substr(static_cast<std::size_t>(end));
        }
    }
    if (refused)
        Notify(hwnd, EN_MAXTEXT);
    if (!IsWindow(hwnd))
        return false;
    // An empty insert with a selection still goes on, which is how replacing with an empty string
    // deletes the selection.
    if (insert.empty() && start == end)
        return false;
    ApplyChange(hwnd, next, start + static_cast<int>(insert.size()));
    return !insert.empty();
}

// Both offsets must be character boundaries. An empty range, as from Backspace at the start or
// Delete at the end, changes nothing and sends no notification.
void DeleteRange(HWND hwnd, int start, int end)
{
    const std::string text = TextOf(hwnd);
    if (start >= end)
        return;
    ApplyChange(hwnd,
                text.substr(0, static_cast<std::size_t>(start)) +
                    text.substr(static_cast<std::size_t>(end)),
                start);
}

// With `extend` the anchor stays where it is, so the selection grows or shrinks between it and the
// new caret; otherwise the selection collapses to the caret. The caret is painted by PaintEdit,
// hence the repaint after each move.
void MoveCaret(HWND hwnd, int caret, bool extend)
{
    EditState& state = StateOf(hwnd);
    const std::string text = TextOf(hwnd);
    state.caret = Boundary(text, caret);
    if (!extend)
        state.anchor = state.caret;
    KeepCaretInView(hwnd, state, text);
    InvalidateRect(hwnd, nullptr, FALSE);
}

void OnKeyDown(HWND hwnd, WPARAM key)
{
    EditState& state = StateOf(hwnd);
    const std::string text = TextOf(hwnd);
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const int start = std::min(state.anchor, state.caret);
    const int end = std::max(state.anchor, state.caret);
    switch (key) {
    case VK_LEFT:
        // Left without Shift first collapses a selection to its start, and Right to its end; only
        // without a selection does the caret step one character.
        MoveCaret(hwnd, start != end && !shift ? start : PreviousBoundary(text, state.caret),
                  shift);
        break;
    case VK_RIGHT:
        MoveCaret(hwnd, start != end && !shift ? end : NextBoundary(text, state.caret), shift);
        break;
    case VK_HOME:
        MoveCaret(hwnd, 0, shift);
        break;
    case VK_END:
        MoveCaret(hwnd, static_cast<int>(text.size()), shift);
        break;
    case VK_DELETE:
        if (StyleOf(hwnd) & ES_READONLY)
            break;
        if (start != end)
            DeleteRange(hwnd, start, end);
        else
            DeleteRange(hwnd, start, NextBoundary(text, start));
        break;
    default:
        break;
    }
}

// Collects one whole character in `typed` from the forms WM_CHAR may bring, then inserts it. A
// value above 0xFF holds both bytes, lead byte high: 0x8140 becomes 0x81, 0x40.
void OnChar(HWND hwnd, WPARAM wParam)
{
    EditState& state = StateOf(hwnd);
    std::string typed;
    if (wParam > 0xFF) {
        typed.push_back(static_cast<char>((wParam >> 8) & 0xFF));
        typed.push_back(static_cast<char>(wParam & 0xFF));
        state.pendingLead = -1;
    } else if (state.pendingLead >= 0) {
        // The byte after a lead byte is its trail byte whatever its value, so this case comes
        // before the tests for Backspace and control characters.
        typed.push_back(static_cast<char>(state.pendingLead));
        typed.push_back(static_cast<char>(wParam));
        state.pendingLead = -1;
    } else if (wParam >= 0x80 &&
               lc::win::IsLeadByteOfSystemCodePage(static_cast<unsigned char>(wParam))) {
        state.pendingLead = static_cast<int>(wParam);
        return;
    } else if (wParam == '\b') {
        if (StyleOf(hwnd) & ES_READONLY)
            return;
        const std::string text = TextOf(hwnd);
        const int start = std::min(state.anchor, state.caret);
        const int end = std::max(state.anchor, state.caret);
        if (start != end)
            DeleteRange(hwnd, start, end);
        else
            DeleteRange(hwnd, PreviousBoundary(text, start), start);
        return;
    } else if (wParam < 0x20 || wParam == 0x7F) {
        return;  // Tab, Enter, Esc and control characters are the dialog's
    } else {
        typed.push_back(static_cast<char>(wParam));
    }
    const DWORD style = StyleOf(hwnd);
    const bool digitsOnly = std::all_of(typed.begin(), typed.end(),
                                        [](char c) { return c >= '0' && c <= '9'; });
    if ((style & ES_READONLY) || ((style & ES_NUMBER) && !digitsOnly)) {
        MessageBeep(MB_OK);
        return;
    }
    // Not cut: a double-byte character that does not fit the limit is refused whole rather than
    // halved.
    ReplaceSelection(hwnd, typed, false);
}

void PaintEdit(HWND hwnd, HDC dc)
{
    EditState& state = StateOf(hwnd);
    const DWORD style = StyleOf(hwnd);
    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    const bool readOnly = !enabled || (style & ES_READONLY) != 0;
    RECT client{};
    GetClientRect(hwnd, &client);
    // A disabled or read-only edit asks for its colours as a static control does and gets the
    // dialog face as its default background.
    PaintColours colours(hwnd, dc, readOnly ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT,
                         readOnly ? COLOR_3DFACE : COLOR_WINDOW,
                         enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    FillRect(dc, &client, colours.Brush());
    const HGDIOBJ oldFont = state.font != 0 ? SelectObject(dc, state.font) : 0;
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    const std::string text = TextOf(hwnd);
    SIZE extent{0, 0};
    GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &extent);
    const int x0 = client.left + kMargin - state.scroll + AlignOffset(hwnd, extent.cx);
    const int y = client.top + std::max(0, (client.bottom - client.top - metrics.tmHeight) / 2);
    auto xAt = [&](int pos) {
        SIZE size{0, 0};
        if (pos > 0)
            GetTextExtentPoint32A(dc, text.data(), pos, &size);
        return x0 + size.cx;
    };
    // The font was selected before this save, so RestoreDC brings back the clipping, background
    // mode and text colour but keeps the font; that is put back separately at the end.
    SaveDC(dc);
    IntersectClipRect(dc, client.left + 1, client.top, client.right - 1, client.bottom);
    SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, x0, y, text.data(), static_cast<int>(text.size()));
    const bool focused = GetFocus() == hwnd;
    const int start = std::min(state.anchor, state.caret);
    const int end = std::max(state.anchor, state.caret);
    if (start != end && (focused || (style & ES_NOHIDESEL) != 0)) {
        // The whole text is already drawn. The selected part is covered with the highlight colour
        // and drawn again on top, starting where the text before it ends.
        const RECT band{xAt(start), y, xAt(end), y + metrics.tmHeight};
        FillSolid(dc, band, GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        TextOutA(dc, band.left, y, text.data() + start, end - start);
    }
    if (focused) {
        const int caretX = xAt(state.caret);
        FillSolid(dc, RECT{caretX, y, caretX + 1, y + metrics.tmHeight},
                  GetSysColor(COLOR_WINDOWTEXT));
    }
    RestoreDC(dc, -1);
    if (oldFont != 0)
        SelectObject(dc, oldFont);
}

LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Dialog keys are offered first; a key taken there does not reach the cases below.
    if (ForwardDialogKey(hwnd, message, wParam, lParam))
        return 0;
    switch (message) {
    case WM_NCDESTROY:
        DropState(hwnd);
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_GETDLGCODE:
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETFONT:
        // The text is not measured again here, so scroll keeps its value until the next caret move
        // or text change.
        StateOf(hwnd).font = static_cast<HFONT>(wParam);
        if (lParam)
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return static_cast<LRESULT>(StateOf(hwnd).font);
    case WM_SETTEXT: {
        // The text is stored first; if that fails, the selection, the modified flag and the
        // owner's view of the edit stay as they were.
        const LRESULT result = DefWindowProcA(hwnd, message, wParam, lParam);
        if (!result)
            return result;
        EditState& state = StateOf(hwnd);
        state.anchor = state.caret = state.scroll = 0;
        state.modified = false;
        Notify(hwnd, EN_UPDATE);
        if (!IsWindow(hwnd))
            return result;
        InvalidateRect(hwnd, nullptr, FALSE);
        Notify(hwnd, EN_CHANGE);
        return result;
    }
    case EM_GETSEL: {
        const EditState& state = StateOf(hwnd);
        const auto start = static_cast<DWORD>(std::min(state.anchor, state.caret));
        const auto end = static_cast<DWORD>(std::max(state.anchor, state.caret));
        if (wParam != 0)
            *reinterpret_cast<DWORD*>(wParam) = start;
        if (lParam != 0)
            *reinterpret_cast<DWORD*>(lParam) = end;
        // The result packs each offset into 16 bits and holds larger ones at 0xFFFF; the two
        // pointers receive the full values.
        return static_cast<LRESULT>(
            MAKELPARAM(static_cast<int>(std::min<DWORD>(start, 0xFFFF)),
                       static_cast<int>(std::min<DWORD>(end, 0xFFFF))));
    }
    case EM_SETSEL: {
        EditState& state = StateOf(hwnd);
        const std::string text = TextOf(hwnd);
        const int size = static_cast<int>(text.size());
        // Read as signed, so that -1 is seen as -1. With "abc", 0 and -1 put the anchor at 0 and
        // the caret at 3, selecting everything; a start of -1 drops the selection at the caret.
        const auto start = static_cast<long long>(static_cast<LPARAM>(wParam));
        const auto end = static_cast<long long>(lParam);
        if (start == -1) {
            state.anchor = state.caret;
        } else {
            state.anchor = Boundary(text, static_cast<int>(std::clamp<long long>(start, 0, size)));
            const int clamped = static_cast<int>(std::min<long long>(end, size));
            state.caret = end < 0 ? size : Boundary(text, clamped);
        }
        KeepCaretInView(hwnd, state, text);
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    }
    case EM_REPLACESEL: {
        const char* insert = reinterpret_cast<const char*>(lParam);
        if (insert == nullptr)
            return 0;
        ReplaceSelection(hwnd, insert, true);
        return 0;
    }
    case EM_LIMITTEXT: {
        const auto limit = static_cast<long long>(wParam);
        // Zero, and values beyond kNoLimit, lift the limit. Text already longer than a new limit
        // is kept.
        StateOf(hwnd).limit = limit <= 0 || limit > kNoLimit ? kNoLimit : static_cast<int>(limit);
        return 0;
    }
    case EM_GETLIMITTEXT:
        return StateOf(hwnd).limit;
    case EM_GETMODIFY:
        return StateOf(hwnd).modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        StateOf(hwnd).modified = wParam != 0;
        return 0;
    case WM_KEYDOWN:
        OnKeyDown(hwnd, wParam);
        return 0;
    case WM_CHAR:
        OnChar(hwnd, wParam);
        return 0;
    case WM_LBUTTONDOWN: {
        if (GetFocus() != hwnd)
            SetFocus(hwnd);
        // Taking the focus notifies other windows, whose handlers may destroy this one, so the
        // state is fetched only after this check.
        if (!IsWindow(hwnd))
            return 0;
        EditState& state = StateOf(hwnd);
        const std::string text = TextOf(hwnd);
        MoveCaret(hwnd, HitTest(hwnd, state, text, GET_X_LPARAM(lParam)),
                  (wParam & MK_SHIFT) != 0);
        state.mouseDown = true;
        SetCapture(hwnd);
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        SendMessageA(hwnd, EM_SETSEL, 0, -1);
        return 0;
    case WM_MOUSEMOVE: {
        EditState& state = StateOf(hwnd);
        if (state.mouseDown)
            MoveCaret(hwnd, HitTest(hwnd, state, TextOf(hwnd), GET_X_LPARAM(lParam)), true);
        return 0;
    }
    case WM_LBUTTONUP:
        if (StateOf(hwnd).mouseDown) {
            // Cleared before the capture is released, since ReleaseCapture itself brings
            // WM_CAPTURECHANGED.
            StateOf(hwnd).mouseDown = false;
            ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the capture: the drag ends here, or later mouse moves would go on
        // selecting.
        StateOf(hwnd).mouseDown = false;
        return 0;
    case WM_SETFOCUS:
        InvalidateRect(hwnd, nullptr, FALSE);
        Notify(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        // Half of a double-byte character must not join a byte typed after the focus returns.
        StateOf(hwnd).pendingLead = -1;
        InvalidateRect(hwnd, nullptr, FALSE);
        Notify(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as erased; PaintEdit fills the whole client area itself.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        const HDC dc = BeginPaint(hwnd, &ps);
        if (dc != 0) {
            PaintEdit(hwnd, dc);
            EndPaint(hwnd, &ps);
        }
        DrawBorderIfAny(hwnd);
        return 0;
    }
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

}  // namespace

namespace lc::win {

BOOL EnsureEditClass()
{
    // CS_DBLCLKS is what makes WM_LBUTTONDBLCLK arrive, on which the edit selects all its text.
    return ctl::EnsureOneClass("EDIT", EditProc, CS_DBLCLKS, kExtraBytes);
}

}  // namespace lc::win
