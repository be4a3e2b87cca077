// The floating palette windows and the list panes they hold.
//
// PaletteWindow is a captioned floating window owned by the main window: a kind word (its
// palette number: 1 toolbox, 2 control palette, 100 and up the group windows), a hide-nesting
// count (0 shown as asked, negative suppressed that many times), caption dragging with an
// outline that snaps to the other palettes, and a close box in the caption that only hides it
// (a group also has a zoom box beside it).
// FloatingPaletteWindow adds mode flags: the palette is enabled unless a broadcast mode bit is
// among its flags (disabled, its client area takes no clicks; its caption and close box work). PalettePane is a list pane shown as a tab of a PaletteGroupWindow; its mode
// flags decide when it is enabled in the same sense.
#pragma once

#include "palettes/PalettePlacement.h"
#include "palettes/TabLayout.h"

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class PaletteManager;
class PaletteGroupWindow;

// The broadcast mode bits.
inline constexpr int kModeLayoutView = 1;
inline constexpr int kModeStoryEditor = 2;
inline constexpr int kModePubCurrent = 16;
inline constexpr int kModeNoPub = 32;
inline constexpr int kModeFrame64 = 64;
inline constexpr int kModeSystemPalette = 128;

// Whether an object with mode flags `flags` is enabled after mode `mode`, given its state
// before (`enabled`) and, for a general refresh (mode 0 and other values), the program state.
struct ModeContext {
    std::int16_t toolState = 0;
    bool storyEditorActive = false;
    bool layoutViewActive = false;
};
[[nodiscard]] bool EnabledForMode(std::uint16_t flags, int mode, bool enabled,
                                  const ModeContext& context);

class PaletteWindow {
public:
    PaletteWindow(PaletteManager* manager, std::int16_t kind);
    virtual ~PaletteWindow();
    PaletteWindow(const PaletteWindow&) = delete;
    PaletteWindow& operator=(const PaletteWindow&) = delete;

    // Creates the hidden window at `frame` (client coordinates of the owner); false when it
    // cannot be made.
    bool Create(HWND owner, const RECT& frame, const char* title);

    // The size of a palette window whose client area is width x height.
    [[nodiscard]] static SIZE FrameSizeForClient(LONG width, LONG height);

    [[nodiscard]] HWND Handle() const { return m_hwnd; }
    [[nodiscard]] std::int16_t Kind() const { return m_kind; }
    [[nodiscard]] bool IsVisible() const;
    void Show(bool show);
    // The frame in the owner's client coordinates, and in screen coordinates.
    [[nodiscard]] RECT Frame() const;
    [[nodiscard]] RECT ScreenFrame() const;
    void SetFrame(const RECT& frame);
    void MoveBy(POINT offset);

    [[nodiscard]] std::int16_t HideNesting() const { return m_hideNesting; }
    // 1 raises the nesting (never above 0); any other value lowers it.
    void AdjustHideNesting(int direction);

    virtual void OnMode(int /*mode*/) {}
    // Show has shown or hidden the window.
    virtual void OnShown(bool /*shown*/) {}
    virtual void OnPaint(HDC dc, const RECT& client);
    // The zoom box was pressed (only windows with one have it).
    [[nodiscard]] virtual bool HasZoomBox() const { return false; }
    virtual void OnZoom() {}
    // The window's client area changed size (by the frame set here or by the window system).
    virtual void OnResized() {}

    // The hit codes of the caption's boxes, and a box's rectangle in screen coordinates.
    static constexpr LRESULT kHitZoomBox = 100;
    static constexpr LRESULT kHitCloseBox = 101;
    [[nodiscard]] RECT CaptionBoxRect(LRESULT hit) const;
    // A left press in the client area (client coordinates).
    virtual void OnClick(POINT /*at*/) {}
    virtual void OnDoubleClick(POINT /*at*/) {}
    // A notification of a child control (WM_COMMAND): true when taken.
    virtual bool OnControlNotify(WORD /*id*/, WORD /*code*/, HWND /*control*/) { return false; }

    // The outline drag of the window by its caption from screen point `start`.
    void DragByCaption(POINT start);
    // What a drag of a palette's outline takes along: the frame (screen coordinates), and for
    // a tab the tab-shaped outline of its pane (a screen polygon; empty for none), over which
    // the group windows under the cursor become drop targets. With `snapToSelf` the outline
    // snaps to this window as well (a tab leaving a group of several).
    // With `limitToOutline` the cursor may not come nearer the main window's top than the
    // press was to the frame's top, so the outline's top stays inside the main window.
    struct OutlineDrag {
        RECT frame{};
        std::vector<POINT> dock;
        bool snapToSelf = false;
        bool limitToOutline = false;
    };
    // Where it was released: the offset from the start, or (kNoSnap, kNoSnap) when released
    // outside the main window; with a dock outline, the group under the release (null for
    // none).
    struct DragOutcome {
        POINT offset{kNoSnap, kNoSnap};
        PaletteGroupWindow* target = nullptr;
    };
    // The outline drag from `start` until the button is released, snapping to the other
    // palettes; over a group no snap applies, and while a tab is over another group (or has
    // left its own once) that group's pane area shows highlighted. The outlines are drawn
    // inverted over the main window while they move, and erased at the end.
    DragOutcome DragOutline(POINT start, const OutlineDrag& drag);

    // The outline of a drag: a 2-pixel inverted frame of `screen` over the main window (over
    // its children too); drawn twice it is gone. Nothing without a main window. The shape
    // form frames any polygons the same way, `thickness` pixels inside their edges with
    // `grey`, as one outline: where two frames cross or share an edge it shows once.
    void DrawDragOutline(const RECT& screen) const;
    void DrawOutlineShapes(const std::vector<std::vector<POINT>>& screen, int thickness,
                           COLORREF grey) const;

    static LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    PaletteManager* m_manager;

private:
    HWND m_hwnd = 0;
    std::int16_t m_kind;
    std::int16_t m_hideNesting = 0;
};

class FloatingPaletteWindow : public PaletteWindow {
public:
    FloatingPaletteWindow(PaletteManager* manager, std::int16_t kind, std::uint16_t modeFlags);
    void OnMode(int mode) override;
    [[nodiscard]] std::uint16_t ModeFlags() const { return m_modeFlags; }
    [[nodiscard]] bool IsEnabled() const { return m_enabled; }

private:
    std::uint16_t m_modeFlags;
    bool m_enabled = true;
};

// How a pane may be sized (its pane area, below the tab strip): whether the user may resize
// it, and its least and greatest size.
struct PaneSizeLimits {
    bool resizable = true;
    SIZE least{168, 0};
    SIZE most{720, 2000};
};

class PalettePane {
public:
    // The pane of palette number `id` (-1 to -5) with its title, saved value and mode flags.
    PalettePane(std::int16_t id, std::string title, std::uint32_t savedValue,
                std::uint16_t modeFlags);
    virtual ~PalettePane();
    PalettePane(const PalettePane&) = delete;
    PalettePane& operator=(const PalettePane&) = delete;

    [[nodiscard]] std::int16_t Id() const { return m_id; }
    [[nodiscard]] const std::string& Title() const { return m_title; }
    [[nodiscard]] std::uint32_t SavedValue() const { return m_savedValue; }
    [[nodiscard]] std::uint16_t ModeFlags() const { return m_modeFlags; }
    [[nodiscard]] bool IsEnabled() const { return m_enabled; }
    // The pane's stand-in view: a child window of its group.
    [[nodiscard]] HWND Handle() const { return m_hwnd; }
    bool CreateView(HWND group);
    void DestroyView();

    std::uint32_t wantedShown = 1;
    std::uint32_t front = 0;
    // How its group is sized while it is in front: 0 collapsed to the tab strip, 1 the
    // pane's collapsed size (when that has a height; the pane is parked as at 0), 2 the fit
    // size, 3 the user's size (userSize, the group's frame size; 0 x 0 until the user sized
    // it).
    std::uint32_t sizeState = 3;
    SIZE userSize{0, 0};
    PaletteGroupWindow* owner = nullptr;

    // Enables or disables the pane after a mode broadcast (see EnabledForMode); it never
    // shows or hides it. A pane that extends it calls this one.
    virtual void UpdateVisibilityForMode(int mode, const ModeContext& context);

    // What the panes that derive from this one supply. SetUpPane builds the pane's child
    // views once its view exists (false: the pane is not usable); BuildPaletteMenu then makes
    // its palette menu (SetPaletteMenu), an error refusing the pane. GroupClosing: its group
    // window is closing. Activate and Deactivate: the pane became, or stopped being, its
    // group's front tab. Show and Hide follow ShowPalette and HidePalette (wantedShown is
    // already set).
    virtual bool SetUpPane() { return true; }
    // The pane's view took a new size (its pane area, below the tab strip): the pane lays out
    // its child views in it. A press, double click, move or release of the mouse in the view
    // (client coordinates of the view; `keys` the buttons and keys held) while the pane is
    // enabled: true when the pane took it. The base has no child views and takes nothing.
    virtual void LayOut(SIZE /*area*/) {}
    virtual bool HandleMouse(UINT /*message*/, POINT /*at*/, WPARAM /*keys*/) { return false; }
    virtual lc::ErrCode BuildPaletteMenu() { return lc::kNoErr; }
    virtual void GroupClosing() {}
    virtual void Activate() {}
    virtual void Deactivate() {}
    virtual void Show() {}
    virtual void Hide() {}

    // The palette menu the group's menu button opens while the pane is in front (0 for none);
    // the pane owns it. Before it opens the pane sets its items' states; a chosen item's
    // command comes back to the pane.
    [[nodiscard]] HMENU PaletteMenu() const { return m_menu; }
    void SetPaletteMenu(HMENU menu);
    virtual void UpdatePaletteMenu() {}
    virtual void DoPaletteCommand(UINT /*command*/) {}
    // The pane's size limits: the group takes them on whenever the pane comes to the front.
    [[nodiscard]] virtual PaneSizeLimits SizeLimits() const { return {}; }
    // Sizes of the pane area (below the tab strip). The default size: 208 x 112. The
    // collapsed size, when the pane has one (false: none; the panes of the program answer
    // 208 x 0 and false). The fit size, the size that shows its contents (false: none); the
    // base answers the default size.
    static constexpr LONG kDefaultWidth = 208;
    static constexpr LONG kDefaultHeight = 112;
    [[nodiscard]] virtual SIZE DefaultSize() const { return SIZE{kDefaultWidth, kDefaultHeight}; }
    [[nodiscard]] virtual bool CollapsedSize(SIZE* size) const
    {
        *size = SIZE{kDefaultWidth, 0};
        return false;
    }
    [[nodiscard]] virtual bool FitSize(SIZE* size) const
    {
        *size = DefaultSize();
        return true;
    }

private:
    std::int16_t m_id;
    std::string m_title;
    std::uint32_t m_savedValue;
    std::uint16_t m_modeFlags;
    bool m_enabled = true;
    HWND m_hwnd = 0;
    HMENU m_menu = 0;
};

// A group window: a tab strip at the top with one tab per pane, the front pane below it.
class PaletteGroupWindow : public PaletteWindow {
public:
    PaletteGroupWindow(PaletteManager* manager, std::int16_t kind);

    std::uint32_t storedShown = 1;

    // Appends the pane as a tab (hidden until it is the front tab).
    void AddPaneTab(PalettePane* pane);
    // 4 when the pane has no tab here. The front pane leaving is deactivated, and the next
    // tab comes to the front.
    int RemovePaneTab(PalettePane* pane);
    // The group window is closing: each of its panes is told.
    void Close();
    // The pane comes to the front: the old front pane is deactivated and hidden, the new one
    // activated, sized by its limits and shown. 4 when the pane has no tab here.
    int SelectPaneTab(PalettePane* pane);
    [[nodiscard]] PalettePane* FrontPane() const { return m_front; }
    [[nodiscard]] const std::vector<PalettePane*>& Panes() const { return m_panes; }
    [[nodiscard]] std::size_t TabCount() const { return m_panes.size(); }
    // The tabs laid out across the strip (titles measured in the strip's bold font).
    [[nodiscard]] std::vector<TabSlot> TabSlots() const;
    // The tab under a client point, or null.
    [[nodiscard]] PalettePane* HitTab(POINT at) const;
    // A tab's rectangle in client coordinates (its right side slants out below it).
    [[nodiscard]] RECT TabRect(std::size_t index) const;
    // The palette menu button at the strip's right end (client coordinates), and its press:
    // the front pane's menu, its items all disabled while the pane is.
    [[nodiscard]] RECT MenuButtonRect() const;
    void OpenPaletteMenu();
    // The pane area below the strip, in screen coordinates.
    [[nodiscard]] RECT ScreenPaneArea() const;
    // The outline a dragged tab shows: the tab's shape on top of its pane area, in screen
    // coordinates.
    [[nodiscard]] std::vector<POINT> TabDragShape(std::size_t index) const;
    // The drop-target highlight: a 3-pixel inverted frame around the pane area; drawn twice
    // it is gone. A group is a drop target while visible with at least one tab.
    void HighlightDropTarget() const;
    [[nodiscard]] bool IsDropTarget() const { return IsVisible() && !m_panes.empty(); }

    void OnPaint(HDC dc, const RECT& client) override;
    void OnClick(POINT at) override;
    // On the front tab: ToggleCollapsed.
    void OnDoubleClick(POINT at) override;
    [[nodiscard]] bool HasZoomBox() const override { return true; }
    // The zoom box: a collapsed or user-sized group goes to its fit size, a fit-sized one
    // to its collapsed size.
    void OnZoom() override;
    // The front pane follows the group's client area.
    void OnResized() override { PlaceFrontPane(); }
    // A collapsed group (0 or 1) comes back at the front pane's user size (the default size
    // for a dimension the user never set), an expanded one goes to its collapsed size (from
    // the user's size keeping the user's width).
    void ToggleCollapsed();

    // The front pane's size state (3 without one), read again from the frame: 0 when only
    // the tab strip shows, 1 at the pane's collapsed size (one it answered, with a height),
    // 2 at the fit size, else 3; with `remember`, a 3 keeps the frame's
    // size as the pane's user size.
    [[nodiscard]] std::uint32_t SizeState() const;
    void DeriveSizeState(bool remember);
    // The fit size: the front pane's fit size with the tab strip and borders, no larger than
    // the main window's client area inset by 2 (false, the frame's size: the pane has none).
    // The collapsed size: the front pane's collapsed size with the strip and borders when it
    // has a height; else as wide as now, only the tab strip high.
    [[nodiscard]] bool FitSize(SIZE* size) const;
    [[nodiscard]] SIZE CollapsedSize() const;
    // The frame resized (its top-left kept unless it must move to stay in the work area;
    // a group on the work area's bottom or right edge grows away from it), the front pane
    // placed or parked, the size state derived again.
    void ApplySize(SIZE size, bool remember);

    // The size grip in the bottom-right corner (client coordinates), shown unless the group
    // is collapsed, and its drag: the frame follows the cursor until the release, no smaller
    // than a pane width of kMinPaneWidth and the tab strip; the new size is the user size.
    [[nodiscard]] bool SizeGripShown() const { return m_resizable && SizeState() != 0; }
    [[nodiscard]] RECT SizeGripRect() const;
    void ResizeByGrip(POINT start);

    // The front pane's size limits taken on: its pane area brought within them (the group
    // frame following, kept in the work area), the grip shown only for a resizable pane, the
    // grip's drag limited to them.
    void ApplyPaneSize();
    // The least and greatest frame size the grip allows.
    [[nodiscard]] SIZE LeastFrameSize() const { return m_least; }
    [[nodiscard]] SIZE MostFrameSize() const { return m_most; }

    // A press on a tab at screen point `start`, followed until the button is released: it
    // becomes a drag once it has been held kFrontTabDelay (the front tab) or kBackTabDelay
    // (any other) milliseconds, or the cursor has left the 10-pixel box around the start.
    // Timer kTabTimer wakes the wait meanwhile.
    enum class TabPress { Click, Drag };
    TabPress TrackTab(PalettePane* pane, POINT start);

    // The tab strip's height: GetPaletteTabHeight, read when the group is made.
    [[nodiscard]] LONG TabHeight() const { return m_tabHeight; }
    static constexpr LONG kDefaultWidth = 208;
    static constexpr LONG kDefaultHeight = 116;
    static constexpr LONG kMinPaneWidth = 168;
    static constexpr LONG kGripSize = 12;
    static constexpr std::uintptr_t kTabTimer = 100;
    static constexpr std::uint32_t kFrontTabDelay = 112;
    static constexpr std::uint32_t kBackTabDelay = 450;
    static constexpr LONG kTabDeadBox = 10;

private:
    void PlaceFrontPane();
    // The front pane's collapsed size (its pane area) when it answered one with a height.
    [[nodiscard]] bool PaneCollapsedArea(SIZE* area) const;
    void DrawTabStrip(HDC dc, const RECT& client) const;
    LONG m_tabHeight;
    bool m_resizable = true;
    SIZE m_least{0, 0};
    SIZE m_most{32767, 32767};
    std::vector<PalettePane*> m_panes;
    PalettePane* m_front = nullptr;
    // The tab being pressed, drawn highlighted.
    PalettePane* m_pressed = nullptr;
};
