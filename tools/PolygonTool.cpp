/*
 * Draws a polygon press by press in a message loop of its own, then stores it as a point list and
 * a record that refers to it. While the loop runs, vertices are device pixels and edges are
 * inverting lines, so what is on screen must match the vertex list, the band and the marker
 * exactly: a second drawing of the same line is what removes it. Only at the end are the points
 * snapped, turned into page units and written, and the bounds are computed from the stored list
 * before the record is added.
 */
#include "tools/PolygonTool.h"

#include "tools/DrawShapes.h"
#include "tools/MoveSegments.h"
#include "tools/ShapeDrag.h"
#include "tools/ToolHandles.h"

#include "store/FrameOptions.h"
#include "store/ObjectRecords.h"
#include "store/PageRecords.h"
#include "store/PointLists.h"
#include "tools/ToolTransform.h"
#include "view/DrawDC.h"
#include "view/Rulers.h"
#include "view/ViewTransform.h"

#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/Window.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Null until SetPolygonFrameQuery is called; TrackPolygon then stores a plain polygon, not a
// frame.
bool (*g_frameQuery)() = nullptr;

// Pixels grown around the drawn vertices when a polygon too small to keep is wiped away.
constexpr int kWipeMargin = 36;
constexpr int kNearPixels = 5;

ShortPoint PointOfLParam(LPARAM l)
{
    // The casts to 16 signed bits keep positions left of or above the window negative, as a
    // captured mouse reports them: a low word of 0xFFFE is -2.
    return {static_cast<std::int16_t>(l & 0xFFFF), static_cast<std::int16_t>((l >> 16) & 0xFFFF)};
}

// The inverting one-pixel line a -> b on the current drawing DC.
void XorLine(ShortPoint a, ShortPoint b)
{
    const HDC dc = CurrentDrawDC();
    if (dc == 0)
        return;
    // R2_NOT inverts the pixels, so the same line drawn twice restores them. The old mode and pen
    // go back because the DC is shared with other drawing.
    const int oldRop = SetROP2(dc, R2_NOT);
    const HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    DrawSegmentLine(POINT{a.h, a.v}, POINT{b.h, b.v});
    SelectObject(dc, oldPen);
    SetROP2(dc, oldRop);
}

// The edge from the last committed vertex to the cursor.
struct RubberBand {
    ShortPoint anchor{};
    ShortPoint end{};
    // Counts the placed vertices the band can start from; at 0 MoveEnd only records the point and
    // draws nothing.
    int committed = 0;
    bool drawn = false;
    void Draw()
    {
        XorLine(anchor, end);
        drawn = true;
    }
    void Erase()
    {
        if (drawn)
            XorLine(anchor, end);
        drawn = false;
    }
    void MoveEnd(ShortPoint p)
    {
        if (drawn && p.h == end.h && p.v == end.v)
            return;
        // The old line must go before `end` changes, since Erase retraces it from anchor to end.
        Erase();
        end = p;
        if (committed > 0)
            Draw();
    }
    // The band stays on screen as a placed edge.
    void Commit()
    {
        anchor = end;
        ++committed;
        // Clearing the flag without erasing leaves the line on screen; a later Erase would
        // otherwise remove an edge that is now placed.
        drawn = false;
    }
};

bool ShiftDown() { return lc::win::IsKeyDown(VK_SHIFT); }
bool CtrlDown() { return lc::win::IsKeyDown(VK_CONTROL); }

// The cursor point held on the pasteboard, snapped when the publication snaps, and with Shift
// held to 0/45/90 degrees from the last vertex.
ShortPoint CursorPoint(ShortPoint p, ShortPoint last, bool constrain)
{
    const ShortRect lim = PasteboardLessMargins();
    // The order matters: the point is held inside the limits first, then snapped, and the Shift
    // angle comes last so that snapping cannot bend the edge away from it.
    p.h = std::clamp(p.h, PageToDeviceX(lim.left), PageToDeviceX(lim.right));
    p.v = std::clamp(p.v, PageToDeviceY(lim.top), PageToDeviceY(lim.bottom));
    ShortPoint snapped = p;
    static_cast<void>(SnapDevicePoint(&p, &snapped, kSnapModeAll));
    p = snapped;
    return constrain ? ConstrainTo45(last, p) : p;
}

void WipeVertices(HWND window, const std::vector<ShortPoint>& v)
{
    if (v.empty())
        return;
    RECT r{v[0].h, v[0].v, v[0].h, v[0].v};
    for (const ShortPoint& p : v) {
        r.left = std::min<int>(r.left, p.h);
        r.top = std::min<int>(r.top, p.v);
        r.right = std::max<int>(r.right, p.h);
        r.bottom = std::max<int>(r.bottom, p.v);
    }
    // Vertices (100, 100) and (140, 120) invalidate 64 to 176 across and 64 to 156 down.
    r.left -= kWipeMargin;
    r.top -= kWipeMargin;
    r.right += kWipeMargin;
    r.bottom += kWipeMargin;
    InvalidateRect(window, &r, TRUE);
}

}  // namespace

void SetPolygonFrameQuery(bool (*query)()) { g_frameQuery = query; }

void MarkPolyReshaped(SEGMENT* s)
{
    // A segment with either flag set is left unmarked.
    if ((s->flags & (kSegCounterpart | kSegNoFraming)) == 0)
        SetPolyFlag(s, kPolyReshaped, true);
}

bool CloseMarker::IsNear(ShortPoint p) const
{
    // The test is strict on both axes: 4 pixels away is near, 5 is not.
    return std::abs(p.h - at.h) < kNearPixels && std::abs(p.v - at.v) < kNearPixels;
}

void CloseMarker::Show()
{
    // The frame is inverting, so a second Show without this check would wipe the marker.
    if (shown)
        return;
    PatFrameRect(RECT{at.h - 5, at.v - 5, at.h + 5, at.v + 5}, R2_NOT);
    shown = true;
}

void CloseMarker::Hide()
{
    if (!shown)
        return;
    PatFrameRect(RECT{at.h - 5, at.v - 5, at.h + 5, at.v + 5}, R2_NOT);
    shown = false;
}

void InitPolygonRecord(SEGMENT* out)
{
    NewShapeRecord(kSegKindPolygon, false, CurrentPub().settings, ShortPoint{0, 0}, out);
}

lc::ErrCode UpdatePolygonGeometry(SEGMENT* polygon)
{
    if (!polygon || GetSegKind(*polygon) != kSegKindPolygon)
        return lc::Fail(lc::kErrRefused);
    // A polygon that has a transform keeps its bounds, and that counts as success.
    if (polygon->transformRef != kNoTransform && polygon->transformRef != 0)
        return lc::kNoErr;
    ShortRect bounds{};
    if (lc::ErrCode err = GetPointListBounds(polygon, polygon->polygon.pointListId, true, 0,
                                             &bounds, false);
        err != lc::kNoErr)
        return err;
    // Reached only when the list was read, so a failure leaves the old bounds in place.
    polygon->bounds = bounds;
    return lc::kNoErr;
}

std::vector<ShortPoint> PolygonPagePoints(const std::vector<ShortPoint>& device, bool closed)
{
    std::vector<ShortPoint> page;
    page.reserve(device.size());
    for (ShortPoint d : device) {
        ShortPoint s = d;
        static_cast<void>(SnapDevicePoint(&d, &s, kSnapModeAll));
        page.push_back(PinPagePointToPasteboard(DeviceToPageX(s.h), DeviceToPageY(s.v)));
    }
    if (closed && !page.empty()) {
        // A closed outline may start at any vertex, so it is turned to begin at its leftmost one
        // with the order kept: h values 50, 20, 80 become 20, 80, 50. An open line keeps its
        // start, because its two ends matter.
        const auto first = std::min_element(page.begin(), page.end(),
                                            [](ShortPoint a, ShortPoint b) { return a.h < b.h; });
        std::rotate(page.begin(), first, page.end());
    }
    return page;
}

lc::ErrCode StoreNewPolygon(const std::vector<ShortPoint>& device, bool closed, bool frame)
{
    if (device.size() < 3)
        return lc::Fail(lc::kErrRefused);
    SEGMENT rec;
    InitPolygonRecord(&rec);
    SetPolyFlag(&rec, kPolyIrregular, true);
    SetPolyFlag(&rec, kPolyClosed, closed);
    const std::vector<ShortPoint> page = PolygonPagePoints(device, closed);
    const HSTORE store = CurrentPub().store;
    std::int16_t id = -1;
    HSTORELIST list = 0;
    if (lc::ErrCode err = NewPointList(store, 1, &id, &list); err != lc::kNoErr)
        return err;
    lc::ErrCode err = FSInsertBytes(list, -2, static_cast<std::uint32_t>(page.size()), 0, page.data());
    // The handle is closed whether or not the insert worked, and before the bounds are read back
    // through the list's id.
    lc::IgnoreCode(CloseListHandle(&list), "the new list is written");
    if (err == lc::kNoErr) {
        rec.polygon.pointListId = id;
        err = UpdatePolygonGeometry(&rec);
    }
    if (err == lc::kNoErr && frame)
        err = MakeEmptyFrame(&rec, &CurrentPub().settings);
    if (err == lc::kNoErr)
        err = AddNewSegment(&rec);
    // Whichever step failed, no record was added that owns the list, so it is deleted here.
    if (err != lc::kNoErr)
        lc::IgnoreCode(DeleteListById(store, &id), "no polygon: its points go too");
    return err;
}

// Runs until the polygon is ended and returns how it ended, not whether one was stored: a key
// pressed after one vertex gives Closed with nothing kept. On return *at is the last cursor point,
// and *placed holds the vertices in device pixels.
PolygonEnd TrackPolygon(HWND window, ShortPoint* at, std::vector<ShortPoint>* placed)
{
    std::vector<ShortPoint> v;
    if (!at || window == 0)
        return PolygonEnd::Open;
    const bool drawing = PushWindowDC(window) != 0;
    const HWND previousCapture = GetCapture();
    SetCapture(window);
    RubberBand band;
    band.anchor = band.end = *at;
    band.committed = 1;
    v.push_back(*at);
    CloseMarker marker;
    marker.at = *at;
    ShortPoint raw = *at;   // the true cursor position
    ShortPoint current = *at;
    PolygonEnd end = PolygonEnd::Open;
    bool done = false;
    bool alignFirst = false;
    ShortPoint closeAt{};
    const auto follow = [&](ShortPoint p, bool constrain) {
        current = CursorPoint(p, v.back(), constrain);
        band.MoveEnd(current);
        if (v.size() >= 3 && marker.IsNear(current))
            marker.Show();
        else
            marker.Hide();
    };
    // The placed edges, inverted (drawn or taken away).
    const auto showEdges = [&] {
        // Each call flips the edges between shown and hidden, so calls must come in pairs around
        // anything that repaints.
        for (std::size_t i = 1; i < v.size(); ++i)
            XorLine(v[i - 1], v[i]);
    };
    MSG msg{};
    while (!done) {
        if (!GetMessageA(&msg, 0, 0, 0)) {
            // GetMessageA has taken the quit message off the queue, so it is posted again. The
            // cleanup below still runs, and three or more vertices are stored as an open polygon.
            PostQuitMessage(static_cast<int>(msg.wParam));   // the program's loop sees it too
            break;
        }
        switch (msg.message) {
        case WM_MOUSEMOVE:
            raw = PointOfLParam(msg.lParam);
            follow(raw, ShiftDown());
            break;
        case WM_LBUTTONDOWN: {
            raw = PointOfLParam(msg.lParam);   // a press with no move before it
            follow(raw, ShiftDown());
            RECT client{};
            GetClientRect(window, &client);
            const ShortPoint p = current;
            POINT screen{PointOfLParam(msg.lParam).h, PointOfLParam(msg.lParam).v};
            ClientToScreen(window, &screen);
            // Capture also delivers presses made outside the window. The held and snapped point
            // must lie in the client area, and the true position must not be over another window;
            // otherwise the press ends the polygon open.
            const bool inside = msg.hwnd == window && p.h >= client.left && p.h < client.right &&
                                p.v >= client.top && p.v < client.bottom &&
                                WindowFromPoint(screen) == window;
            if (!inside) {
                done = true;
                break;
            }
            if (v.size() >= 3 && marker.IsNear(p)) {
                // The closing press adds no vertex. Shift is noted now because it may be up by the
                // time the first vertex is aligned.
                alignFirst = ShiftDown();
                closeAt = p;
                end = PolygonEnd::Closed;
                done = true;
                break;
            }
            v.push_back(p);
            band.MoveEnd(p);
            if (!band.drawn)
                band.Draw();
            band.Commit();
            break;
        }
        case WM_LBUTTONDBLCLK:
            // The first press of the pair already arrived as WM_LBUTTONDOWN and placed its vertex,
            // so this one only ends the line.
            done = true;
            break;
        case WM_KEYDOWN: {
            const int key = static_cast<int>(msg.wParam);
            if (key == VK_BACK || key == VK_DELETE) {
                // The first edge cannot be taken back. With A, B, C placed, the edge B to C goes
                // and the band runs from B to the cursor.
                if (v.size() >= 3) {
                    band.Erase();
                    const ShortPoint removed = v.back();
                    v.pop_back();
                    XorLine(v.back(), removed);   // its placed edge goes
                    band.anchor = v.back();
                    --band.committed;
                    band.end = current;
                    band.Draw();
                }
            } else if (key == VK_ESCAPE) {
                // Escape does not discard the drawing: three or more vertices are still stored, as
                // an open polygon.
                done = true;
            } else if (key == VK_SHIFT || ShiftDown()) {
                // Applies the angle at once from the true cursor position, without waiting for a
                // mouse move; key repeats change nothing because MoveEnd skips an equal point.
                follow(raw, true);
            } else if (key == VK_CONTROL || CtrlDown()) {
            } else {
                end = PolygonEnd::Closed;
                done = true;
            }
            break;
        }
        case WM_SYSKEYDOWN:
            end = PolygonEnd::Closed;
            done = true;
            break;
        case WM_KEYUP:
            if (static_cast<int>(msg.wParam) == VK_SHIFT || !ShiftDown())
                follow(raw, false);
            break;
        case WM_PAINT: {
            // A paint would leave the inverting lines half drawn: they go and come back.
            const bool markerShown = marker.shown;
            const bool bandShown = band.drawn;
            showEdges();
            band.Erase();
            marker.Hide();
            // The dispatched paint may set another drawing DC, so ours is put back before the
            // lines are drawn again.
            const HDC dc = CurrentDrawDC();
            const HWND dcWindow = CurrentDrawWindow();
            DispatchMessageA(&msg);
            SetCurrentDrawDC(dc);
            SetCurrentDrawWindow(dcWindow);
            showEdges();
            if (bandShown)
                band.Draw();
            if (markerShown)
                marker.Show();
            break;
        }
        default:
            // Other queued messages are dropped, not dispatched, while the loop runs.
            break;
        }
    }
    *at = current;
    // The inverting lines go before the new object is drawn in their place.
    band.Erase();
    // Must come before the first vertex is moved below, or the lines would be retraced in a
    // different place and leave traces.
    showEdges();
    marker.Hide();
    // With the last vertex at (200, 80) and the closing press at (103, 80), a first vertex at
    // (100, 78) moves to (100, 80), so the closing edge is level.
    if (alignFirst) {
        // The closing edge keeps the constraint of the last edge.
        if (closeAt.v == v.back().v)
            v.front().v = closeAt.v;
        else if (closeAt.h == v.back().h)
            v.front().h = closeAt.h;
    }
    const bool keep = v.size() >= 3;
    if (keep) {
        lc::IgnoreCode(StoreNewPolygon(v, end == PolygonEnd::Closed, g_frameQuery && g_frameQuery()),
                       "a polygon the store refuses is not made");
    } else {
        WipeVertices(window, v);
    }
    // Popped only if the push succeeded, which keeps the DC stack balanced.
    if (drawing)
        PopWindowDC(window);
    if (previousCapture != 0)
        SetCapture(previousCapture);
    else
        ReleaseCapture();
    if (placed)
        *placed = v;
    return end;
}
