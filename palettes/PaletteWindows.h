// The floating palette windows and the list panes they hold.
//
// PaletteWindow is a captioned floating window owned by the main window: a kind word (its
// palette number: 1 toolbox, 2 control palette, 100 and up the group windows), a hide-nesting
// count (0 shown as asked, negative suppressed that many times), caption dragging with an
// outline that snaps to the other palettes, and a close box that only hides it.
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
    // A left press in the client area (client coordinates).
    virtual void OnClick(POINT /*at*/) {}
    virtual void OnDoubleClick(POINT /*at*/) {}

    // The outline drag of the window by its caption from screen point `start`.
    void DragByCaption(POINT start);
    // The outline drag of `frame` (screen coordinates) from `start` until the button is
    // released, snapping to the other palettes (and to this one with `snapToSelf`): the offset
    // from the start, or (kNoSnap, kNoSnap) when released outside the main window.
    POINT DragOutline(POINT start, const RECT& frame, bool snapToSelf);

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
    std::uint32_t sizeState = 3;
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

    static constexpr LONG kTabHeight = 16;
    static constexpr LONG kDefaultWidth = 208;
    static constexpr LONG kDefaultHeight = 116;

private:
    void PlaceFrontPane();
    std::vector<PalettePane*> m_panes;
    PalettePane* m_front = nullptr;
};
