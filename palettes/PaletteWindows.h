// The floating palette windows and the list panes they hold.
//
// PaletteWindow is a captioned floating window owned by the main window: a kind word (its
// palette number: 1 toolbox, 2 control palette, 100 and up the group windows), a hide-nesting
// count (0 shown as asked, negative suppressed that many times), caption dragging with an
// outline that snaps to the other palettes, and a close box in the caption that only hides it
// (a group also has a zoom box beside it).
// FloatingPaletteWindow adds mode flags: the window is enabled unless a broadcast mode bit is
// among its flags. PalettePane is a list pane shown as a tab of a PaletteGroupWindow; its mode
// flags decide when it is enabled in the same sense.
#pragma once

#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class PaletteManager;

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
    virtual void OnPaint(HDC dc, const RECT& client);
    // The zoom box was pressed (only windows with one have it).
    [[nodiscard]] virtual bool HasZoomBox() const { return false; }
    virtual void OnZoom() {}

    // The hit codes of the caption's boxes, and a box's rectangle in screen coordinates.
    static constexpr LRESULT kHitZoomBox = 100;
    static constexpr LRESULT kHitCloseBox = 101;
    [[nodiscard]] RECT CaptionBoxRect(LRESULT hit) const;
    // A left press in the client area (client coordinates).
    virtual void OnClick(POINT /*at*/) {}
    virtual void OnDoubleClick(POINT /*at*/) {}

    // The outline drag of the window by its caption from screen point `start`.
    void DragByCaption(POINT start);
    // The outline drag of `frame` (screen coordinates) from `start` until the button is
    // released, snapping to the other palettes (and to this one with `snapToSelf`): the offset
    // from the start, or (kNoSnap, kNoSnap) when released outside the main window. The
    // outline is drawn inverted over the main window while it moves, and erased at the end.
    POINT DragOutline(POINT start, const RECT& frame, bool snapToSelf);

    // The outline of a drag: a 2-pixel inverted frame of `screen` over the main window (over
    // its children too); drawn twice it is gone. Nothing without a main window.
    void DrawDragOutline(const RECT& screen) const;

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

class PaletteGroupWindow;

class PalettePane {
public:
    // The pane of palette number `id` (-1 to -5) with its title, saved value and mode flags.
    PalettePane(std::int16_t id, std::string title, std::uint32_t savedValue,
                std::uint16_t modeFlags);
    ~PalettePane();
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
    // How its group is sized while it is in front: 0 collapsed to the tab strip, 2 the fit
    // size, 3 the user's size (userSize, the group's frame size; 0 x 0 until the user sized
    // it).
    std::uint32_t sizeState = 3;
    SIZE userSize{0, 0};
    PaletteGroupWindow* owner = nullptr;

    void UpdateVisibilityForMode(int mode, const ModeContext& context);
    // Default size of the pane area: 208 x 112.
    static constexpr LONG kDefaultWidth = 208;
    static constexpr LONG kDefaultHeight = 112;

private:
    std::int16_t m_id;
    std::string m_title;
    std::uint32_t m_savedValue;
    std::uint16_t m_modeFlags;
    bool m_enabled = true;
    HWND m_hwnd = 0;
};

// A group window: a tab strip at the top with one tab per pane, the front pane below it.
class PaletteGroupWindow : public PaletteWindow {
public:
    PaletteGroupWindow(PaletteManager* manager, std::int16_t kind);

    std::uint32_t storedShown = 1;

    // Appends the pane as a tab (hidden until it is the front tab).
    void AddPaneTab(PalettePane* pane);
    // 4 when the pane has no tab here.
    int RemovePaneTab(PalettePane* pane);
    int SelectPaneTab(PalettePane* pane);
    [[nodiscard]] PalettePane* FrontPane() const { return m_front; }
    [[nodiscard]] const std::vector<PalettePane*>& Panes() const { return m_panes; }
    [[nodiscard]] std::size_t TabCount() const { return m_panes.size(); }
    // The tab under a client point, or null.
    [[nodiscard]] PalettePane* HitTab(POINT at) const;
    // A tab's rectangle in client coordinates.
    [[nodiscard]] RECT TabRect(std::size_t index) const;

    void OnPaint(HDC dc, const RECT& client) override;
    void OnClick(POINT at) override;
    // On the front tab: ToggleCollapsed.
    void OnDoubleClick(POINT at) override;
    [[nodiscard]] bool HasZoomBox() const override { return true; }
    // The zoom box: a collapsed or user-sized group goes to its fit size, a fit-sized one
    // collapses to its tab strip.
    void OnZoom() override;
    // A collapsed group comes back at the front pane's user size (the default size for a
    // dimension the user never set), an expanded one collapses to its tab strip.
    void ToggleCollapsed();

    // The front pane's size state (3 without one), read again from the frame: 0 when only
    // the tab strip shows, 2 at the fit size, else 3; with `remember`, a 3 keeps the frame's
    // size as the pane's user size.
    [[nodiscard]] std::uint32_t SizeState() const;
    void DeriveSizeState(bool remember);
    // The fit size: the default frame, no larger than the main window's client area inset
    // by 2. The collapsed size: as wide as now, only the tab strip high.
    [[nodiscard]] SIZE FitSize() const;
    [[nodiscard]] SIZE CollapsedSize() const;
    // The frame resized (its top-left kept unless it must move to stay in the work area;
    // a group on the work area's bottom or right edge grows away from it), the front pane
    // placed or parked, the size state derived again.
    void ApplySize(SIZE size, bool remember);

    // The size grip in the bottom-right corner (client coordinates), shown unless the group
    // is collapsed, and its drag: the frame follows the cursor until the release, no smaller
    // than a pane width of kMinPaneWidth and the tab strip; the new size is the user size.
    [[nodiscard]] bool SizeGripShown() const { return SizeState() != 0; }
    [[nodiscard]] RECT SizeGripRect() const;
    void ResizeByGrip(POINT start);

    // A press on a tab at screen point `start`, followed until the button is released: it
    // becomes a drag once it has been held kFrontTabDelay (the front tab) or kBackTabDelay
    // (any other) milliseconds, or the cursor has left the 10-pixel box around the start.
    // Timer kTabTimer wakes the wait meanwhile.
    enum class TabPress { Click, Drag };
    TabPress TrackTab(PalettePane* pane, POINT start);

    static constexpr LONG kTabHeight = 16;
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
    std::vector<PalettePane*> m_panes;
    PalettePane* m_front = nullptr;
    // The tab being pressed, drawn highlighted.
    PalettePane* m_pressed = nullptr;
};
