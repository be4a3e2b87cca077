// Toolbox views: rectangles of a host window that draw into a port of their own, hold
// subviews and pass the keyboard to a focus view. A view is no window of the window system:
// its bounds lie in its host window's client coordinates, and everything it draws goes
// through its port, whose origin is the view's top-left corner and whose clip is its bounds.
//
//   class TextView : public View {
//       void Draw(const RECT& area) override { ... m_port.dc ... }   // view coordinates
//   };
//   auto* text = new TextView;
//   root->AddSubview(text);                        // owned by root from now on
//   text->SetBounds(RECT{0, 0, 300, 200});
//   text->Invalidate(nullptr, true);               // repainted by the host's next WM_PAINT
//   // the host's WM_PAINT: root->Paint(ps.hdc, ps.rcPaint);
//
// Drawing outside Paint brackets the calls with BeginDrawing / EndDrawing, which take the
// host's device context and give it back.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"
#include "platform/toolbox/FontObject.h"
#include "platform/toolbox/Object.h"

#include <cstdint>
#include <vector>

namespace lc::toolbox {

class View : public Object {
public:
    View();
    // Destroys the subviews; a view still in a parent leaves it first.
    ~View() override;

    // ---- the operations a view class overrides (the toolbox's slot order) ---------------
    // The view's window is going: the base closes the subviews.
    virtual void Close();
    // After the view is attached and sized; the base sets up the subviews and answers the
    // first failure.
    virtual ErrCode SetUp();
    // May change proposed bounds (host coordinates) before they are taken.
    virtual void LimitBounds(RECT* proposed);
    // After the bounds changed: places the subviews. The base does nothing.
    virtual void Layout();
    virtual void Activate(bool active);
    // Draws `area` (view coordinates) into the port, which is clipped to it.
    virtual void Draw(const RECT& area);
    // Mouse and keys, in view coordinates; nonzero when taken.
    virtual bool MouseDown(POINT at, UINT keys);
    virtual bool MouseStill(POINT at, UINT keys);
    virtual bool MouseUp(POINT at, UINT keys);
    virtual bool DoubleClick(POINT at, UINT keys);
    // The base hands the key to the focus view, if it is another.
    virtual bool Key(UINT code, UINT keys);
    virtual bool Command(std::uint16_t command);
    virtual void ItemNotice(std::uint16_t item, std::uint16_t notice);
    virtual void FocusChanged(bool gained);
    virtual void SetMode(std::int16_t mode);
    virtual void SetViewFont(FontObject* font);
    // The smallest and largest sizes the view takes; the base allows any.
    virtual void SizeLimits(POINT* smallest, POINT* largest);

    // ---- the tree ----------------------------------------------------------------------
    // `child` becomes the last subview (owned), drawn over the others; a view in another
    // parent leaves it. kErrRefused for null, this view or one of its parents.
    ErrCode AddSubview(View* child);
    // Takes `child` out (not destroyed; the caller owns it again); the focus leaves it.
    void RemoveSubview(View* child);
    [[nodiscard]] View* Parent() const { return m_parent; }
    [[nodiscard]] const std::vector<View*>& Subviews() const { return m_subviews; }
    // The host window of the tree (set on the root, read by every view under it).
    void SetHost(HWND host) { m_host = host; }
    [[nodiscard]] HWND Host() const;

    // ---- bounds, showing, focus ---------------------------------------------------------
    // Bounds in the host's client coordinates, through LimitBounds, then Layout. The old and
    // the new places are invalidated.
    void SetBounds(const RECT& bounds);
    [[nodiscard]] RECT Bounds() const { return m_bounds; }
    // The bounds from the view's own origin: {0, 0, width, height}.
    [[nodiscard]] RECT LocalBounds() const;
    void Show(bool show);
    // Shown itself and every parent shown.
    [[nodiscard]] bool IsShown() const;
    // The view of this tree that gets keys: a subview at any depth, or null. The old focus
    // hears FocusChanged(false), the new one FocusChanged(true).
    void SetFocusView(View* view);
    [[nodiscard]] View* FocusView() const;

    // ---- painting ------------------------------------------------------------------------
    // Adds `rect` (view coordinates; null: the whole view), cut to the bounds, to the host's
    // update region; with `erase` the background is erased first. Nothing for a view not
    // shown or without a host.
    void Invalidate(const RECT* rect, bool erase);
    // The part of the view still to be painted, in view coordinates: while drawing, what the
    // port's clip leaves; else the host's pending update over the view. Empty when none.
    [[nodiscard]] RECT ClipRect() const;
    // Takes the host's device context (nested calls share it) with the origin at the view's
    // corner and the clip at its bounds. kErrRefused without a host or context.
    ErrCode BeginDrawing();
    void EndDrawing();
    [[nodiscard]] bool IsDrawing() const { return m_drawDepth > 0; }
    [[nodiscard]] Port* ViewPort() { return &m_port; }
    // For the host's WM_PAINT: draws this view and its shown subviews that meet `area`
    // (host coordinates) on `dc`, each clipped to its bounds and to the area.
    void Paint(HDC dc, const RECT& area);
    // The deepest shown view under `point` (host coordinates), or null.
    [[nodiscard]] View* ViewAt(POINT point);

private:
    void DrawOn(HDC dc, const RECT& area);
    [[nodiscard]] View* Root();
    [[nodiscard]] const View* Root() const;

    HWND m_host = 0;
    RECT m_bounds{};
    View* m_parent = nullptr;
    std::vector<View*> m_subviews;
    View* m_focus = nullptr;   // kept by the root
    Port m_port;
    int m_drawDepth = 0;
    int m_savedDc = 0;
    bool m_shown = true;
};

}  // namespace lc::toolbox
