#include "dialogs/TabsDialog.h"

#include "app/framework/Alerts.h"
#include "app/framework/DialogItems.h"
#include "app/framework/DialogRunner.h"
#include "app/framework/MeasureField.h"
#include "foundation/ResourceStrings.h"
#include "platform/plugmgr/EventDispatch.h"
#include "platform/win/Clock.h"
#include "platform/win/Controls.h"
#include "platform/win/Dialog.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/Menu.h"
#include "platform/win/MenuResources.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/Window.h"
#include "store/PageObjectLists.h"
#include "store/PageRecords.h"
#include "store/services/EditServices.h"
#include "text/AttrRuns.h"
#include "text/Story.h"
#include "text/TextCursor.h"
#include "text/TypeCommands.h"
#include "view/ViewTransform.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

// Pixel geometry of the ruler window.
constexpr int kRulerMargin = 6;         // each side, so that the end markers show whole
constexpr int kMarkerHalf = 4;          // half a marker's width, in pixels
constexpr std::int32_t kTickStep = 180; // an eighth of an inch
constexpr std::int32_t kScrollStep = 1440;  // what an arrow press moves the ruler by
constexpr int kMaxArrow = 16;           // an arrow's side, at most
constexpr int kMinArrow = 6;            // the least room beside the ruler for an arrow
// Holding an arrow, or dragging past an end: the first repeat after the first delay, then one
// step each repeat delay (milliseconds).
constexpr DWORD kFirstRepeat = 400;
constexpr DWORD kRepeat = 60;
constexpr UINT_PTR kRepeatTimer = 1;

enum class Drag { None, Tab, Left, First, Right };

struct TabsDialogState {
    TabsDialogRecord* record = nullptr;
    TabRulerTabs tabs;
    std::int32_t left = 0;    // both indents as ruler positions
    std::int32_t first = 0;
    std::int32_t right = 0;   // the right indent's marker position: width - right indent
    std::uint8_t kind = 0;    // of new stops
    std::uint8_t leader = 0;  // of new stops
    char leaders[lc::kMaxLeaders][2] = {};   // the record's table, with the custom ones added
    Drag drag = Drag::None;
    HWND dialog = 0;
    bool applied = false;   // Cancel must put the text back
    std::int32_t origin = 0;    // the position at the ruler's start
    DWORD pressTick = 0;        // when the arrow was pressed
    DWORD lastStep = 0;         // when the ruler last scrolled
    bool guideShown = false;    // the dragged marker's guide line is drawn at guideAt
    std::int32_t guideAt = 0;
    int dragAlong = 0;          // where the pointer last was along the ruler while dragging
    bool dragShift = false;
    int arrowHeld = 0;          // -1 the back arrow, 1 the forward arrow is held down
};

// The states of the open dialogs, by dialog window (the ruler finds its own by its parent).
std::map<HWND, TabsDialogState*>& States()
{
    static std::map<HWND, TabsDialogState*> states;
    return states;
}

TabsDialogState* StateOf(HWND dialog)
{
    auto it = States().find(dialog);
    return it == States().end() ? nullptr : it->second;
}

std::int32_t LineWidth(const TabsDialogState& s)
{
    return std::clamp<std::int32_t>(s.record->lineWidth, 1, kMaxTabLineWidth);
}

// The ruler runs along its longer side: across for horizontal text (dialog 15), downwards for
// vertical text (dialog 117), whose positions run along y.
bool RulerVertical(HWND ruler)
{
    RECT r{};
    GetClientRect(ruler, &r);
    return r.bottom - r.top > r.right - r.left;
}

// The ruler's extent along its positions and across them, in pixels.
int RulerLength(HWND ruler)
{
    RECT r{};
    GetClientRect(ruler, &r);
    return static_cast<int>(RulerVertical(ruler) ? r.bottom - r.top : r.right - r.left);
}

int RulerDepth(HWND ruler)
{
    RECT r{};
    GetClientRect(ruler, &r);
    return static_cast<int>(RulerVertical(ruler) ? r.right - r.left : r.bottom - r.top);
}

int RulerPixels(HWND ruler)
{
    return std::max(1, RulerLength(ruler) - 2 * kRulerMargin);
}

// The pixels the whole line takes along the ruler: the ruler's own length, or the line's
// length in the layout view when that is longer (the ruler then scrolls).
std::int64_t LinePixels(HWND ruler, const TabsDialogState& s)
{
    return std::max<std::int64_t>(RulerPixels(ruler), s.record->linePixels);
}

// The positions the ruler shows, from its origin.
std::int32_t VisibleTwips(HWND ruler, const TabsDialogState& s)
{
    return static_cast<std::int32_t>(RulerPixels(ruler) * LineWidth(s) / LinePixels(ruler, s));
}

std::int32_t MarkerTwips(HWND ruler, const TabsDialogState& s)
{
    return std::max<std::int32_t>(
        1, static_cast<std::int32_t>(kMarkerHalf * 2 * LineWidth(s) / LinePixels(ruler, s)));
}

void ShowPosition(const TabsDialogState& s, std::int32_t twips)
{
    const std::string text = FormatTabPosition(twips, s.record->unit, s.record->decimal);
    SetDlgItemTextA(s.dialog, kTabsItemPosition, text.c_str());
}

void ShowKind(const TabsDialogState& s)
{
    for (int item = kTabsItemKindLeft; item <= kTabsItemKindDecimal; ++item)
        CheckDlgButton(s.dialog, item, item - kTabsItemKindLeft == s.kind ? BST_CHECKED : 0);
}

void SelectStop(TabsDialogState& s, std::int16_t index)
{
    s.tabs.current = index;
    if (index < 0 || index >= s.tabs.spec.count)
        return;
    s.kind = s.tabs.spec.stops[index].kind;
    s.leader = s.tabs.spec.stops[index].leader;
    ShowKind(s);
    ShowPosition(s, s.tabs.spec.stops[index].position);
}

void RemoveStop(TabRulerTabs* tabs, std::int16_t index)
{
    lc::TabSpec& spec = tabs->spec;
    if (index < 0 || index >= spec.count)
        return;
    std::copy(spec.stops + index + 1, spec.stops + spec.count, spec.stops + index);
    --spec.count;
    tabs->current = spec.count > 0 ? 0 : -1;
}

// The current stop moved to `position`, kept in order among the others.
void MoveCurrent(TabsDialogState& s, std::int32_t position)
{
    lc::TabStop stop = s.tabs.spec.stops[s.tabs.current];
    stop.position = static_cast<std::int16_t>(position);
    RemoveStop(&s.tabs, s.tabs.current);
    lc::IgnoreCode(InsertTab(&s.tabs, stop), "one stop was taken out first");
}

void Redraw(const TabsDialogState& s)
{
    InvalidateRect(GetDlgItem(s.dialog, kTabsItemRuler), nullptr, TRUE);
}

// The dragged marker's guide line across the text block in the layout view, inverted (drawn
// twice it is gone).
void InvertGuide(const TabsDialogState& s, std::int32_t position, bool vertical)
{
    const HWND window = s.record->guideWindow;
    const RECT& block = s.record->guideBlock;
    if (window == 0 || !IsWindow(window) || block.right <= block.left || block.bottom <= block.top)
        return;
    const HDC dc = GetDC(window);
    if (!dc)
        return;
    const std::int64_t width = LineWidth(s);
    const int old = SetROP2(dc, R2_NOT);
    if (vertical) {
        const int y = block.top + static_cast<int>(position * (block.bottom - block.top) / width);
        MoveToEx(dc, block.left + 1, y, nullptr);
        LineTo(dc, block.right, y);
    } else {
        const int x = block.left + static_cast<int>(position * (block.right - block.left) / width);
        MoveToEx(dc, x, block.top + 1, nullptr);
        LineTo(dc, x, block.bottom);
    }
    SetROP2(dc, old);
    ReleaseDC(window, dc);
}

void MoveGuide(TabsDialogState& s, HWND ruler, std::int32_t position)
{
    const bool vertical = RulerVertical(ruler);
    if (s.guideShown && s.guideAt == position)
        return;
    if (s.guideShown)
        InvertGuide(s, s.guideAt, vertical);
    InvertGuide(s, position, vertical);
    s.guideShown = true;
    s.guideAt = position;
}

void HideGuide(TabsDialogState& s, HWND ruler)
{
    if (s.guideShown)
        InvertGuide(s, s.guideAt, RulerVertical(ruler));
    s.guideShown = false;
}

// The ruler scrolled by `steps` arrow steps (negative: towards the line's start), its origin
// kept inside the line; false when it could not move.
bool ScrollRuler(HWND ruler, TabsDialogState& s, int steps)
{
    const std::int32_t last = std::max<std::int32_t>(0, LineWidth(s) - VisibleTwips(ruler, s));
    const std::int32_t origin = std::clamp<std::int32_t>(s.origin + steps * kScrollStep, 0, last);
    if (origin == s.origin)
        return false;
    const int before = TabRulerX(ruler, 0);
    s.origin = origin;
    const int by = TabRulerX(ruler, 0) - before;
    if (RulerVertical(ruler))
        ScrollWindowEx(ruler, 0, by, nullptr, nullptr, 0, nullptr, SW_INVALIDATE | SW_ERASE);
    else
        ScrollWindowEx(ruler, by, 0, nullptr, nullptr, 0, nullptr, SW_INVALIDATE | SW_ERASE);
    // The markers at the ends are drawn whole again.
    InvalidateRect(ruler, nullptr, TRUE);
    s.lastStep = GetTickCount();
    return true;
}

void RefuseFullRuler(const TabsDialogState& s)
{
    ErrorAlert(s.dialog, kAlertTooManyTabs, kErrTooManyTabsReason);
}

// ---- painting -------------------------------------------------------------------------------

// A box given along the ruler [from, to) and across it [top, bottom): x and y on a horizontal
// ruler, y and x on a vertical one.
void FillBox(HDC dc, bool vertical, int from, int top, int to, int bottom, HBRUSH brush)
{
    const RECT r = vertical ? RECT{top, from, bottom, to} : RECT{from, top, to, bottom};
    FillRect(dc, &r, brush);
}

void PaintRuler(HWND ruler, const TabsDialogState& s)
{
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(ruler, &ps);
    RECT client{};
    GetClientRect(ruler, &client);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const bool v = RulerVertical(ruler);
    const int height = RulerDepth(ruler);
    const int base = height / 2;   // the marker band above (left), the ticks below (right)
    const HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    const std::int32_t width = LineWidth(s);
    // The line and its ticks: an inch long, a half inch half as long, the eighths short.
    FillBox(dc, v, TabRulerX(ruler, 0), base, TabRulerX(ruler, width) + 1, base + 1, black);
    for (std::int32_t t = 0; t <= width; t += kTickStep) {
        const int length = t % 1440 == 0 ? height / 2 : t % 720 == 0 ? height / 4 : height / 8;
        const int x = TabRulerX(ruler, t);
        FillBox(dc, v, x, base, x + 1, base + std::max(1, length), black);
    }
    // Indent markers: the first-line indent hangs from the top, the left one stands on the
    // line, the right one is a box on the line.
    const int first = TabRulerX(ruler, s.first);
    FillBox(dc, v, first - kMarkerHalf, 0, first + kMarkerHalf + 1, kMarkerHalf, black);
    const int left = TabRulerX(ruler, s.left);
    FillBox(dc, v, left - kMarkerHalf, base - kMarkerHalf, left + kMarkerHalf + 1, base, black);
    const int right = TabRulerX(ruler, s.right);
    FillBox(dc, v, right - kMarkerHalf, base - kMarkerHalf * 2, right + kMarkerHalf + 1, base, black);
    // Stops: a stem with a foot to the right (left stop), to the left (right stop), both ways
    // (centre) or both ways with a dot (decimal).
    for (std::uint8_t i = 0; i < s.tabs.spec.count; ++i) {
        const lc::TabStop& stop = s.tabs.spec.stops[i];
        const int x = TabRulerX(ruler, stop.position);
        const int top = base - kMarkerHalf * 2 - 2;
        FillBox(dc, v, x, top, x + 1, base - 1, black);
        const int footLeft = stop.kind == 0 ? x : x - kMarkerHalf;
        const int footRight = stop.kind == 1 ? x + 1 : x + kMarkerHalf + 1;
        FillBox(dc, v, footLeft, base - 2, footRight, base - 1, black);
        if (stop.kind == 3)
            FillBox(dc, v, x + 2, top + 2, x + 4, top + 4, black);
    }
    EndPaint(ruler, &ps);
}

// ---- the mouse ------------------------------------------------------------------------------

void StartDrag(HWND ruler, TabsDialogState& s, int x)
{
    const std::int32_t width = LineWidth(s);
    const std::int32_t position = TabRulerTwips(ruler, x);
    if (position < 0 || position > width)
        return;
    const std::int16_t hit =
        HitTabMarker(s.tabs, position, MarkerTwips(ruler, s), s.left, s.first, s.right);
    switch (hit) {
    case kTabHitLeftIndent:
        s.drag = Drag::Left;
        break;
    case kTabHitFirstIndent:
        s.drag = Drag::First;
        break;
    case kTabHitRightIndent:
        s.drag = Drag::Right;
        break;
    case kTabHitNone:
        if (InsertTab(&s.tabs, {static_cast<std::int16_t>(position), s.kind, s.leader}) != lc::kNoErr) {
            RefuseFullRuler(s);
            return;
        }
        s.drag = Drag::Tab;
        SelectStop(s, s.tabs.current);
        break;
    default:
        s.drag = Drag::Tab;
        SelectStop(s, hit);
        break;
    }
    s.dragAlong = x;
    SetCapture(ruler);
    SetTimer(ruler, kRepeatTimer, kRepeat, nullptr);
    s.lastStep = GetTickCount() - kRepeat;   // the first pass over an end scrolls at once
    MoveGuide(s, ruler, position);
    Redraw(s);
}

void FollowDrag(HWND ruler, TabsDialogState& s, int x, bool shift)
{
    if (s.drag == Drag::None)
        return;
    s.dragAlong = x;
    s.dragShift = shift;
    // Past an end the ruler scrolls, a step at the arrows' pace.
    const int steps = x < kRulerMargin ? -1 : x > RulerLength(ruler) - kRulerMargin ? 1 : 0;
    if (steps != 0 && GetTickCount() - s.lastStep >= kRepeat)
        static_cast<void>(ScrollRuler(ruler, s, steps));
    const std::int32_t position = std::clamp<std::int32_t>(
        std::clamp<std::int32_t>(TabRulerTwips(ruler, x), s.origin,
                                 s.origin + VisibleTwips(ruler, s)),
        0, LineWidth(s));
    switch (s.drag) {
    case Drag::None:
        return;
    case Drag::Tab:
        MoveCurrent(s, position);
        break;
    case Drag::Left:
        // The first-line indent goes along unless Shift holds it where it is.
        if (!shift)
            s.first += position - s.left;
        s.left = position;
        break;
    case Drag::First:
        s.first = position;
        break;
    case Drag::Right:
        s.right = position;
        break;
    }
    ShowPosition(s, position);
    MoveGuide(s, ruler, position);
    Redraw(s);
}

void StopDrag(HWND ruler, TabsDialogState& s)
{
    s.drag = Drag::None;
    KillTimer(ruler, kRepeatTimer);
    HideGuide(s, ruler);
}

// x: the pointer along the ruler, y: across it.
void EndDrag(HWND ruler, TabsDialogState& s, int x, int y, bool shift)
{
    if (s.drag == Drag::None)
        return;
    if (s.drag == Drag::Tab && (y < 0 || y >= RulerDepth(ruler)))
        RemoveStop(&s.tabs, s.tabs.current);
    else
        FollowDrag(ruler, s, x, shift);
    StopDrag(ruler, s);
    ReleaseCapture();
    Redraw(s);
}

// ---- the arrows -----------------------------------------------------------------------------

// Arrow `id` pointing back (towards the line's start) or forward, along the ruler's axis.
void PaintArrow(HWND arrow, bool back, bool vertical, bool pressed)
{
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(arrow, &ps);
    RECT r{};
    GetClientRect(arrow, &r);
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(pressed ? GRAY_BRUSH : LTGRAY_BRUSH)));
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const int cx = (r.left + r.right) / 2;
    const int cy = (r.top + r.bottom) / 2;
    const int size = std::max<int>(2, std::min(r.right - r.left, r.bottom - r.top) / 4);
    POINT points[3];
    const int tip = back ? -size : size;
    if (vertical)
        points[0] = POINT{cx, cy + tip}, points[1] = POINT{cx - size, cy - tip},
        points[2] = POINT{cx + size, cy - tip};
    else
        points[0] = POINT{cx + tip, cy}, points[1] = POINT{cx - tip, cy - size},
        points[2] = POINT{cx - tip, cy + size};
    const HGDIOBJ pen = SelectObject(dc, GetStockObject(NULL_PEN));
    const HGDIOBJ brush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Polygon(dc, points, 3);
    SelectObject(dc, brush);
    SelectObject(dc, pen);
    EndPaint(arrow, &ps);
}

// A press on an arrow scrolls one step at once and more while it is held.
void PressArrow(HWND arrow, TabsDialogState& s, bool back)
{
    const HWND ruler = GetDlgItem(s.dialog, kTabsItemRuler);
    static_cast<void>(ScrollRuler(ruler, s, back ? -1 : 1));
    s.pressTick = GetTickCount();
    s.arrowHeld = back ? -1 : 1;
    SetCapture(arrow);
    SetTimer(arrow, kRepeatTimer, kRepeat, nullptr);
    InvalidateRect(arrow, nullptr, TRUE);
}

void ReleaseArrow(HWND arrow, TabsDialogState& s)
{
    if (s.arrowHeld == 0)
        return;
    s.arrowHeld = 0;
    KillTimer(arrow, kRepeatTimer);
    if (GetCapture() == arrow)
        ReleaseCapture();
    InvalidateRect(arrow, nullptr, TRUE);
}

// The ruler's arrows, square as the ruler is deep (at most kMaxArrow), just outside its two
// ends along its positions where the dialog has room for them, else the ruler made shorter at
// both ends for them.
void MakeArrows(HWND dialog)
{
    const HWND ruler = GetDlgItem(dialog, kTabsItemRuler);
    if (ruler == 0)
        return;
    RECT r{};
    GetWindowRect(ruler, &r);
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    ScreenToClient(dialog, &corners[0]);
    ScreenToClient(dialog, &corners[1]);
    r = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    RECT client{};
    GetClientRect(dialog, &client);
    const bool vertical = r.bottom - r.top > r.right - r.left;
    const int depth = vertical ? r.right - r.left : r.bottom - r.top;
    const int room = vertical ? std::min(r.top - client.top, client.bottom - r.bottom)
                              : std::min(r.left - client.left, client.right - r.right);
    const bool outside = room >= kMinArrow;
    const int side = std::min({depth, kMaxArrow, outside ? static_cast<int>(room) : kMaxArrow});
    char className[64] = {};
    if (GetClassNameA(ruler, className, sizeof className) <= 0)
        return;
    RECT back{}, forward{}, rest = r;
    if (vertical) {
        const int top = outside ? r.top - side : r.top;
        const int bottom = outside ? r.bottom + side : r.bottom;
        back = RECT{r.left, top, r.left + side, top + side};
        forward = RECT{r.left, bottom - side, r.left + side, bottom};
        if (!outside) {
            rest.top += side;
            rest.bottom -= side;
        }
    } else {
        const int left = outside ? r.left - side : r.left;
        const int right = outside ? r.right + side : r.right;
        back = RECT{left, r.top, left + side, r.top + side};
        forward = RECT{right - side, r.top, right, r.top + side};
        if (!outside) {
            rest.left += side;
            rest.right -= side;
        }
    }
    if (!outside)
        MoveWindow(ruler, rest.left, rest.top, rest.right - rest.left, rest.bottom - rest.top, FALSE);
    for (const auto& [id, box] : {std::pair{kTabsItemArrowBack, back},
                                  std::pair{kTabsItemArrowForward, forward}})
        CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE, box.left, box.top,
                        box.right - box.left, box.bottom - box.top, dialog,
                        static_cast<HMENU>(id), 0, nullptr);
}

// ---- the dialog -----------------------------------------------------------------------------

// The position typed in 1058, or false after its field alert.
bool TypedPosition(TabsDialogState& s, std::int32_t* out)
{
    DialogContext context;
    context.window = s.dialog;
    context.dialogId = kTabsDialog;
    bool ok = false;
    const std::int32_t value = GetDlgMeasureLong(&context, kTabsItemPosition, &ok);
    if (!ok) {
        ErrorAlert(s.dialog, kTabsPositionAlert, kTabsReasonNotNumber);
        return false;
    }
    if (value < 0 || value > LineWidth(s)) {
        ErrorAlert(s.dialog, kTabsPositionAlert, kTabsReasonOffRuler);
        return false;
    }
    *out = value;
    return true;
}

std::int16_t StopAt(const TabsDialogState& s, std::int32_t position)
{
    for (std::uint8_t i = 0; i < s.tabs.spec.count; ++i)
        if (s.tabs.spec.stops[i].position == position)
            return i;
    return -1;
}

void RepeatCurrent(TabsDialogState& s)
{
    const std::int16_t k = s.tabs.current;
    if (k < 0 || k >= s.tabs.spec.count)
        return;
    const lc::TabStop stop = s.tabs.spec.stops[k];
    const std::int32_t step = k == 0 ? stop.position : stop.position - s.tabs.spec.stops[k - 1].position;
    s.tabs.spec.count = static_cast<std::uint8_t>(k + 1);
    if (step <= 0)
        return;
    for (std::int32_t at = stop.position + step;
         at < LineWidth(s) && s.tabs.spec.count < lc::kMaxTabStops; at += step) {
        lc::TabStop copy = stop;
        copy.position = static_cast<std::int16_t>(at);
        s.tabs.spec.stops[s.tabs.spec.count++] = copy;
    }
    s.tabs.current = k;
}

// The custom leader typed in 1056 as an entry of the table: the entry that holds it, else the
// first free one; none (0) after alert 8525 / 5252 when every entry is taken, or for no text.
std::uint8_t CustomLeader(TabsDialogState& s)
{
    char text[8] = {};
    GetDlgItemTextA(s.dialog, kTabsItemLeaderText, text, sizeof text);
    if (text[0] == '\0')
        return 0;
    const char wanted[2] = {text[0], text[1]};
    auto& table = s.leaders;
    for (std::size_t i = lc::kFixedLeaders; i < lc::kMaxLeaders; ++i)
        if (table[i][0] == wanted[0] && table[i][1] == wanted[1])
            return static_cast<std::uint8_t>(i);
    for (std::size_t i = lc::kFixedLeaders; i < lc::kMaxLeaders; ++i)
        if (table[i][0] == '\0') {
            table[i][0] = wanted[0];
            table[i][1] = wanted[1];
            return static_cast<std::uint8_t>(i);
        }
    ErrorAlert(s.dialog, lc::kAlertTooManyLeaders, lc::kErrTooManyLeaders);
    return 0;
}

// Sub-menu `which` of menu 7100 under item `item`, the current leader checked; the command
// chosen, 0 when dismissed.
int PickFromMenu(const TabsDialogState& s, int which, int item)
{
    const HMENU menu = LoadMenuA(lc::GetResourceLibrary(), kTabsMenu);
    if (menu == 0)
        return 0;
    int chosen = 0;
    if (const HMENU popup = GetSubMenu(menu, which)) {
        if (which == 0)
            CheckMenuItem(popup, kTabsItemLeaderNone + std::min<int>(s.leader, 4),
                          MF_BYCOMMAND | MF_CHECKED);
        RECT r{};
        GetWindowRect(GetDlgItem(s.dialog, item), &r);
        chosen = static_cast<int>(TrackPopupMenu(popup, TPM_RETURNCMD, r.left, r.bottom, 0,
                                                 s.dialog, nullptr));
    }
    DestroyMenu(menu);
    return chosen;
}

void Command(TabsDialogState& s, int item)
{
    if (item == kTabsItemLeaderMenu || item == kTabsItemPositionMenu) {
        if (const int chosen = PickFromMenu(s, item == kTabsItemLeaderMenu ? 0 : 1, item))
            Command(s, chosen);
        return;
    }
    if (item >= kTabsItemLeaderNone && item <= kTabsItemLeaderCustom) {
        s.leader = item == kTabsItemLeaderCustom ? CustomLeader(s)
                                                 : static_cast<std::uint8_t>(item - kTabsItemLeaderNone);
        if (s.tabs.current >= 0 && s.tabs.current < s.tabs.spec.count)
            s.tabs.spec.stops[s.tabs.current].leader = s.leader;
        return;
    }
    if (item >= kTabsItemKindLeft && item <= kTabsItemKindDecimal) {
        s.kind = static_cast<std::uint8_t>(item - kTabsItemKindLeft);
        if (s.tabs.current >= 0 && s.tabs.current < s.tabs.spec.count)
            s.tabs.spec.stops[s.tabs.current].kind = s.kind;
        ShowKind(s);
        Redraw(s);
        return;
    }
    std::int32_t position = 0;
    switch (item) {
    case kTabsItemClearAll:
        s.tabs.spec.count = 0;
        s.tabs.current = -1;
        break;
    case kTabsItemAddAt:
        if (!TypedPosition(s, &position))
            return;
        if (const std::int16_t at = StopAt(s, position); at >= 0) {
            s.tabs.spec.stops[at].kind = s.kind;
            s.tabs.spec.stops[at].leader = s.leader;
            s.tabs.current = at;
        } else if (InsertTab(&s.tabs, {static_cast<std::int16_t>(position), s.kind, s.leader}) !=
                   lc::kNoErr) {
            RefuseFullRuler(s);
            return;
        }
        break;
    case kTabsItemDeleteAt:
        if (!TypedPosition(s, &position))
            return;
        RemoveStop(&s.tabs, StopAt(s, position));
        break;
    case kTabsItemMoveTo:
        if (!TypedPosition(s, &position))
            return;
        if (s.tabs.current >= 0 && s.tabs.current < s.tabs.spec.count)
            MoveCurrent(s, position);
        break;
    case kTabsItemRepeat:
        RepeatCurrent(s);
        break;
    default:
        return;
    }
    Redraw(s);
}

void StoreBack(const TabsDialogState& s, TabsDialogRecord* out)
{
    TabsDialogRecord& r = *out;
    r.tabs = s.tabs.spec;
    std::memcpy(r.leaders, s.leaders, sizeof r.leaders);
    r.leftIndent = static_cast<std::int16_t>(s.left);
    r.firstIndent = static_cast<std::int16_t>(s.first - s.left);
    r.rightIndent = static_cast<std::int16_t>(LineWidth(s) - s.right);
}

BOOL InitDialog(HWND dialog, TabsDialogRecord* record)
{
    auto* s = new TabsDialogState;
    s->record = record;
    s->dialog = dialog;
    LoadTabSpec(record->tabs, &s->tabs);
    std::memcpy(s->leaders, record->leaders, sizeof s->leaders);
    const std::int32_t width = LineWidth(*s);
    s->left = std::clamp<std::int32_t>(record->leftIndent, 0, width);
    s->first = std::clamp<std::int32_t>(record->leftIndent + record->firstIndent, 0, width);
    s->right = std::clamp<std::int32_t>(width - record->rightIndent, 0, width);
    States()[dialog] = s;
    MakeArrows(dialog);
    // Apply writes to the text while the dialog is open, where the caller offers it.
    EnableWindow(GetDlgItem(dialog, kTabsItemApply), record->apply != nullptr);
    SelectStop(*s, s->tabs.current);
    ShowKind(*s);
    return TRUE;
}

}  // namespace

int TabRulerX(HWND ruler, std::int32_t twips)
{
    const TabsDialogState* s = StateOf(GetParent(ruler));
    const std::int32_t width = s ? LineWidth(*s) : kMaxTabLineWidth;
    const std::int64_t pixels = s ? LinePixels(ruler, *s) : RulerPixels(ruler);
    const std::int64_t origin = s ? s->origin : 0;
    return kRulerMargin + static_cast<int>((twips - origin) * pixels / width);
}

std::int32_t TabRulerOrigin(HWND ruler)
{
    const TabsDialogState* s = StateOf(GetParent(ruler));
    return s ? s->origin : 0;
}

std::int32_t TabRulerTwips(HWND ruler, int x)
{
    const TabsDialogState* s = StateOf(GetParent(ruler));
    const std::int32_t width = s ? LineWidth(*s) : kMaxTabLineWidth;
    const std::int64_t pixels = s ? LinePixels(ruler, *s) : RulerPixels(ruler);
    const std::int64_t offset = x - kRulerMargin;
    const std::int32_t origin = s ? s->origin : 0;
    // Rounded to the nearest twip the pixel stands for.
    return origin + static_cast<std::int32_t>(
                        (offset * width * 2 + (offset >= 0 ? pixels : -pixels)) / (2 * pixels));
}

LRESULT TabRulerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    TabsDialogState* s = StateOf(GetParent(window));
    if (s == nullptr)
        return DefWindowProcA(window, message, wParam, lParam);
    // The pointer along the ruler and across it.
    const bool vertical = RulerVertical(window);
    const int along = vertical ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
    const int across = vertical ? GET_X_LPARAM(lParam) : GET_Y_LPARAM(lParam);
    const int id = GetDlgCtrlID(window);
    if (id == kTabsItemArrowBack || id == kTabsItemArrowForward) {
        const bool back = id == kTabsItemArrowBack;
        switch (message) {
        case WM_PAINT:
            PaintArrow(window, back, RulerVertical(GetDlgItem(s->dialog, kTabsItemRuler)),
                       s->arrowHeld == (back ? -1 : 1));
            return 1;
        case WM_LBUTTONDOWN:
            PressArrow(window, *s, back);
            return 1;
        case WM_TIMER:
            // Held down: after the first delay one step a repeat.
            if (s->arrowHeld != 0 && GetTickCount() - s->pressTick >= kFirstRepeat)
                static_cast<void>(ScrollRuler(GetDlgItem(s->dialog, kTabsItemRuler), *s, s->arrowHeld));
            return 0;
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED:
            ReleaseArrow(window, *s);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
        }
    }
    switch (message) {
    case WM_PAINT:
        PaintRuler(window, *s);
        return 1;
    case WM_LBUTTONDOWN:
        StartDrag(window, *s, along);
        return 1;
    case WM_TIMER:
        // A drag held past an end goes on scrolling.
        if (s->drag != Drag::None &&
            (s->dragAlong < kRulerMargin || s->dragAlong > RulerLength(window) - kRulerMargin))
            FollowDrag(window, *s, s->dragAlong, s->dragShift);
        return 0;
    case WM_MOUSEMOVE:
        FollowDrag(window, *s, along, (wParam & MK_SHIFT) != 0);
        return 0;
    case WM_LBUTTONUP:
        EndDrag(window, *s, along, across, (wParam & MK_SHIFT) != 0);
        return 0;
    case WM_CAPTURECHANGED:
        if (s->drag != Drag::None && GetCapture() != window)
            StopDrag(window, *s);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

INT_PTR DlgTabsSpec(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return InitDialog(dialog, reinterpret_cast<TabsDialogRecord*>(lParam));
    case WM_COMMAND: {
        TabsDialogState* s = StateOf(dialog);
        if (s == nullptr)
            return FALSE;
        const int item = LOWORD(wParam);
        if (item == IDOK) {
            StoreBack(*s, s->record);
            EndDialog(dialog, 1);
        } else if (item == IDCANCEL) {
            if (s->applied)
                lc::IgnoreCode(s->record->apply(s->record->applyContext, *s->record),
                               "the text keeps what the last Apply gave it");
            EndDialog(dialog, 0);
        } else if (item == kTabsItemApply && s->record->apply) {
            TabsDialogRecord edited = *s->record;
            StoreBack(*s, &edited);
            if (lc::ErrCode err = s->record->apply(s->record->applyContext, edited);
                err != lc::kNoErr)
                ErrorAlert(dialog, kTabsPositionAlert, err);
            else
                s->applied = true;
        } else {
            Command(*s, item);
        }
        return TRUE;
    }
    case WM_DESTROY:
        if (auto it = States().find(dialog); it != States().end()) {
            delete it->second;
            States().erase(it);
        }
        return FALSE;
    default:
        return FALSE;
    }
}

void InstallTabsDialog()
{
    static_cast<void>(SetWinDialogProc(kTabsDialog, &DlgTabsSpec));
    static_cast<void>(SetWinDialogProc(kVerticalTabsDialog, &DlgTabsSpec));
}

namespace {

// Where IndentsTabsCommand writes: the source kind and the paragraph format read.
struct WriteTarget {
    std::int16_t kind;
    lc::ParaSpec para;
};

// The three indents over the paragraphs (their other fields kept), then the whole TabSpec.
lc::ErrCode WriteTabsAndIndents(void* context, const TabsDialogRecord& record)
{
    auto* target = static_cast<WriteTarget*>(context);
    lc::ParaSpec mask{};
    std::memset(&mask.leftIndent, 0xFF, sizeof mask.leftIndent);
    std::memset(&mask.firstIndent, 0xFF, sizeof mask.firstIndent);
    std::memset(&mask.rightIndent, 0xFF, sizeof mask.rightIndent);
    lc::ParaSpec para = target->para;
    para.leftIndent = record.leftIndent;
    para.firstIndent = record.firstIndent;
    para.rightIndent = record.rightIndent;
    if (lc::ErrCode err = SetLayoutParaSpec(target->kind, para, mask, 1); err != lc::kNoErr)
        return err;
    return SetLayoutTabSpec(target->kind, record.tabs);
}

}  // namespace

TabLine TabLineOfSelection(std::int16_t kind)
{
    TabLine line;
    const EditServices* edit = nullptr;
    if ((kind != kSpecSourceTextSelection && kind != kSpecSourceTextRange) ||
        GetServices(&edit) != lc::kNoErr)
        return line;
    std::int32_t start = 0, length = 0, storyId = -1;
    StoryStorage* storage = nullptr;
    if (!edit->getTextSelRange(&start, &length, &storyId) || storyId < 0 ||
        edit->openSelectionStory(&storage) != lc::kNoErr || !storage)
        return line;
    TextCursor cursor{};
    LineRun* run = nullptr;
    if (InitTextCursor(storage, &cursor, 0) != lc::kNoErr ||
        SeekTextCursor(&cursor, start, 0, &run) != lc::kNoErr || cursor.block < 0)
        return line;
    BlockEntry entry{};
    const HSTORELIST blocks = storage->lists[kSlotBlocks];
    const std::uint8_t* element = FSLockElement(blocks, cursor.block, 0);
    if (!element)
        return line;
    std::memcpy(&entry, element, sizeof entry);
    lc::IgnoreCode(FSReleaseElement(blocks), "copied");
    // Only a text block of the page on show is at hand; one elsewhere keeps the longest line.
    SEGMENT block{};
    std::int32_t at = -1;
    const HSTORELIST page = CurrentPub().pageObjects;
    if (page == 0 || FindStoryTextBlock(storyId, entry.id, page, &at, &block) != lc::kNoErr)
        return line;
    const ShortRect bounds = block.bounds;
    line.vertical = (block.flags2 & kSeg2VerticalText) != 0;
    const std::int32_t extent =
        line.vertical ? bounds.bottom - bounds.top : bounds.right - bounds.left;
    line.width = std::clamp<std::int32_t>(extent, 1, kMaxTabLineWidth);
    // Where the layout view shows the block, for the ruler's scale and the guide line.
    if (const HWND window = CurrentPub().windowParts.window; window != 0) {
        ShortRect device{};
        PageRectToDevice(&bounds, &device);
        if (device.right > device.left && device.bottom > device.top) {
            line.window = window;
            line.block = RECT{device.left, device.top, device.right, device.bottom};
        }
    }
    return line;
}

lc::ErrCode IndentsTabsCommand(std::int16_t* kind)
{
    if (!kind)
        return lc::Fail(lc::kErrRefused);
    lc::ParaSpec para{}, paraMask{};
    lc::TabSpec tab{}, tabMask{};
    lc::ErrCode err = GetLayoutParaSpec(*kind, &para, &paraMask);
    if (err == lc::kNoErr)
        err = GetLayoutTabSpec(*kind, &tab, &tabMask);
    if (err != lc::kNoErr) {
        ErrorAlert(0, kAlertSpecRead, err);
        return err;
    }
    const DocumentState& pub = CurrentPub();
    TabsDialogRecord record;
    record.tabs = tab;
    std::memcpy(record.leaders, pub.settings.tabLeaders, sizeof record.leaders);
    record.leftIndent = para.leftIndent;
    record.firstIndent = para.firstIndent;
    record.rightIndent = para.rightIndent;
    const TabLine line = TabLineOfSelection(*kind);
    record.lineWidth = line.width;
    if (line.window != 0) {
        record.guideWindow = line.window;
        record.guideBlock = line.block;
        record.linePixels = line.vertical ? line.block.bottom - line.block.top
                                          : line.block.right - line.block.left;
    }
    record.unit = static_cast<std::int16_t>(pub.settings.horizontalUnit);
    record.decimal = lc::LocaleDecimalSeparator();
    WriteTarget target{*kind, para};
    // Apply is offered where the dialog edits selected text.
    if (*kind == kSpecSourceTextSelection || *kind == kSpecSourceTextRange) {
        record.apply = &WriteTabsAndIndents;
        record.applyContext = &target;
    }
    if (RunWinDialog(&record, line.vertical ? kVerticalTabsDialog : kTabsDialog) != 1)
        return lc::kNoErr;
    // A custom leader the stops now use stays in the publication's table.
    if (std::memcmp(record.leaders, CurrentPub().settings.tabLeaders, sizeof record.leaders) != 0) {
        CurrentPubChange change;
        std::memcpy(change->settings.tabLeaders, record.leaders, sizeof record.leaders);
    }
    err = WriteTabsAndIndents(&target, record);
    if (err != lc::kNoErr) {
        ErrorAlert(0, kAlertSpecWrite, err);
        return err;
    }
    static_cast<void>(LCSetupAndDispatchEvent(kEventTabsChanged, nullptr));
    return lc::kNoErr;
}
