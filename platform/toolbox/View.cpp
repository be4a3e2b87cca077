/*
 * Manages a tree of views that share one host window and draws, hit-tests and invalidates through
 * it. Bounds are in the host's coordinates at every depth, while drawing and the rectangles passed
 * to Draw and Invalidate are local to the view. The host and the focus are read from the root, so
 * any view of the tree can ask for them. Drawing comes either from Paint, which walks down the
 * tree, or from a BeginDrawing and EndDrawing pair around a single view.
 */
#include "platform/toolbox/View.h"

#include "platform/win/Gdi.h"
#include "platform/win/Paint.h"
#include "platform/win/Window.h"

#include <algorithm>

namespace lc::toolbox {

namespace {

// The result is computed before it is stored, so `out` may point at `a` or `b`, as ClipRect does.
// Rectangles that only touch do not meet: right edge 10 against left edge 10 leaves no width.
bool Meet(const RECT& a, const RECT& b, RECT* out)
{
    const RECT cut{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                   std::min(a.bottom, b.bottom)};
    if (out)
        *out = cut;
    return cut.left < cut.right && cut.top < cut.bottom;
}

RECT Moved(const RECT& r, int dx, int dy)
{
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

}  // namespace

View::View() = default;

View::~View()
{
    if (m_parent)
        m_parent->RemoveSubview(this);
    // The subviews go first to last; each leaves this view's list as it goes.
    while (!m_subviews.empty()) {
        View* child = m_subviews.front();
        // Detached by hand, so the child's destructor does not come back through RemoveSubview
        // into this half-destroyed view.
        child->m_parent = nullptr;
        m_subviews.erase(m_subviews.begin());
        delete child;
    }
}

void View::Close()
{
    for (View* child : m_subviews)
        child->Close();
}

// Stops at the first subview that fails; those before it stay set up.
ErrCode View::SetUp()
{
    for (View* child : m_subviews)
        if (const ErrCode err = child->SetUp(); err != kNoErr)
            return err;
    return kNoErr;
}

void View::LimitBounds(RECT*) {}
void View::Layout() {}
void View::Activate(bool) {}
void View::Draw(const RECT&) {}
bool View::MouseDown(POINT, UINT) { return false; }
bool View::MouseStill(POINT, UINT) { return false; }
bool View::MouseUp(POINT, UINT) { return false; }
bool View::DoubleClick(POINT, UINT) { return false; }

bool View::Key(UINT code, UINT keys)
{
    View* focus = FocusView();
    // A focused view that reaches this base method finds itself as the focus, and the test against
    // `this` ends the recursion.
    return focus && focus != this && focus->Key(code, keys);
}

bool View::Command(std::uint16_t) { return false; }
void View::ItemNotice(std::uint16_t, std::uint16_t) {}
void View::FocusChanged(bool) {}
void View::SetMode(std::int16_t) {}
void View::SetViewFont(FontObject*) {}

void View::SizeLimits(POINT* smallest, POINT* largest)
{
    if (smallest)
        *smallest = POINT{0, 0};
    if (largest)
        *largest = POINT{32767, 32767};
}

View* View::Root()
{
    View* view = this;
    while (view->m_parent)
        view = view->m_parent;
    return view;
}

const View* View::Root() const
{
    const View* view = this;
    while (view->m_parent)
        view = view->m_parent;
    return view;
}

ErrCode View::AddSubview(View* child)
{
    // Adding a view to itself or below its own descendant would close a loop, and Root would never
    // return.
    for (const View* up = this; up; up = up->m_parent)
        if (up == child)
            return Fail(kErrRefused);
    if (!child)
        return Fail(kErrRefused);
    // A child already in this list is moved to its end, where it is drawn last and hit first.
    if (child->m_parent)
        child->m_parent->RemoveSubview(child);
    m_subviews.push_back(child);
    child->m_parent = this;
    return kNoErr;
}

// Only unlinks the child; the caller then owns it.
void View::RemoveSubview(View* child)
{
    const auto it = std::find(m_subviews.begin(), m_subviews.end(), child);
    if (it == m_subviews.end())
        return;
    View* root = Root();
    // Climbs from the focus to see whether it lies in the child's subtree. This must precede the
    // unlinking, while the subtree still leads up to the root.
    for (View* v = root->m_focus; v; v = v->m_parent)
        if (v == child) {
            root->SetFocusView(nullptr);
            break;
        }
    m_subviews.erase(it);
    child->m_parent = nullptr;
}

HWND View::Host() const
{
    return Root()->m_host;
}

RECT View::LocalBounds() const
{
    return RECT{0, 0, m_bounds.right - m_bounds.left, m_bounds.bottom - m_bounds.top};
}

// Both the old and the new area are invalidated. An inverted rectangle collapses to zero size at
// its left or top: left 10 and right 4 become 10 and 10. Subviews do not move along, since their
// bounds are not relative to this view; placing them is left to Layout.
void View::SetBounds(const RECT& bounds)
{
    RECT taken = bounds;
    LimitBounds(&taken);
    taken.right = std::max(taken.right, taken.left);
    taken.bottom = std::max(taken.bottom, taken.top);
    Invalidate(nullptr, true);
    m_bounds = taken;
    Invalidate(nullptr, true);
    Layout();
}

void View::Show(bool show)
{
    if (show == m_shown)
        return;
    // Invalidate ignores hidden views, so hiding invalidates before the flag changes and showing
    // does so after.
    if (!show)
        Invalidate(nullptr, true);
    m_shown = show;
    if (show)
        Invalidate(nullptr, true);
}

bool View::IsShown() const
{
    for (const View* v = this; v; v = v->m_parent)
        if (!v->m_shown)
            return false;
    return true;
}

void View::SetFocusView(View* view)
{
    View* root = Root();
    if (view && view->Root() != root)
        return;
    View* old = root->m_focus;
    if (old == view)
        return;
    // The new focus is stored before either notice, so both handlers already see it through
    // FocusView.
    root->m_focus = view;
    if (old)
        old->FocusChanged(false);
    if (view)
        view->FocusChanged(true);
}

View* View::FocusView() const
{
    return Root()->m_focus;
}

// `rect` is local, null meaning the whole view. With bounds 100,50,200,90 the rectangle
// 80,0,150,20 moves to 180,50,250,70 and is cut to 180,50,200,70.
void View::Invalidate(const RECT* rect, bool erase)
{
    const HWND host = Host();
    if (!host || !IsShown())
        return;
    RECT area{};
    if (!Meet(rect ? Moved(*rect, m_bounds.left, m_bounds.top) : m_bounds, m_bounds, &area))
        return;
    InvalidateRect(host, &area, erase ? TRUE : FALSE);
}

// During drawing the DC's clip box is already local, because the viewport origin sits at the
// view's corner. Otherwise the host's update rectangle is used and moved to local coordinates.
RECT View::ClipRect() const
{
    RECT area{};
    if (m_drawDepth > 0) {
        if (GetClipBox(m_port.dc, &area) == RGN_ERROR || !Meet(area, LocalBounds(), &area))
            return RECT{};
        return area;
    }
    const HWND host = Host();
    if (!host || !GetUpdateRect(host, &area, FALSE) || !Meet(area, m_bounds, &area))
        return RECT{};
    return Moved(area, -m_bounds.left, -m_bounds.top);
}

ErrCode View::BeginDrawing()
{
    // Nested calls only count, so a pair inside Draw keeps using the DC being painted.
    if (m_drawDepth > 0) {
        ++m_drawDepth;
        return kNoErr;
    }
    const HWND host = Host();
    const HDC dc = host ? GetDC(host) : 0;
    if (!dc)
        return Fail(kErrRefused);
    FontObject* font = m_port.font;
    OpenPortOnDc(&m_port, dc);
    m_port.font = font;
    m_savedDc = SaveDC(dc);
    // The origin must be set before the clip, whose rectangle is given in local coordinates.
    SetViewportOrgEx(dc, m_bounds.left, m_bounds.top, nullptr);
    IntersectClipRect(dc, 0, 0, m_bounds.right - m_bounds.left, m_bounds.bottom - m_bounds.top);
    if (m_port.font)
        static_cast<void>(SelectPortFont(&m_port, m_port.font));
    m_drawDepth = 1;
    return kNoErr;
}

void View::EndDrawing()
{
    if (m_drawDepth == 0 || --m_drawDepth > 0)
        return;
    const HDC dc = m_port.dc;
    RestoreDC(dc, m_savedDc);
    // The host is looked up again here, so the view must stay under the same host until drawing
    // ends.
    ReleaseDC(Host(), dc);
    m_port.dc = 0;
}

void View::DrawOn(HDC dc, const RECT& area)
{
    RECT cut{};
    if (!m_shown || !Meet(area, m_bounds, &cut))
        return;
    const int saved = SaveDC(dc);
    SetViewportOrgEx(dc, m_bounds.left, m_bounds.top, nullptr);
    const RECT local = Moved(cut, -m_bounds.left, -m_bounds.top);
    IntersectClipRect(dc, local.left, local.top, local.right, local.bottom);
    // The port and depth are put aside so that painting can happen in the middle of a BeginDrawing
    // pair and leave it intact.
    const Port outer = m_port;
    const int depth = m_drawDepth;
    OpenPortOnDc(&m_port, dc);
    m_port.font = outer.font;
    if (m_port.font)
        static_cast<void>(SelectPortFont(&m_port, m_port.font));
    m_drawDepth = 1;
    Draw(local);
    m_drawDepth = depth;
    m_port = outer;
    RestoreDC(dc, saved);
    // Subviews are drawn over their parent after the DC is restored, each setting its own origin;
    // passing `cut` keeps them inside this view's visible part.
    for (View* child : m_subviews)
        child->DrawOn(dc, cut);
}

void View::Paint(HDC dc, const RECT& area)
{
    // DrawOn checks just the view's own flag on the way down, so hidden ancestors are ruled out
    // here.
    if (dc && IsShown())
        DrawOn(dc, area);
}

View* View::ViewAt(POINT point)
{
    if (!m_shown || point.x < m_bounds.left || point.x >= m_bounds.right ||
        point.y < m_bounds.top || point.y >= m_bounds.bottom)
        return nullptr;
    // Searches in reverse drawing order, so the topmost of overlapping subviews wins.
    for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it)
        if (View* hit = (*it)->ViewAt(point))
            return hit;
    return this;
}

}  // namespace lc::toolbox
