// The palette manager: the one owner of the toolbox window, the control palette, the group
// windows and the list panes they hold. The shell creates it with the main window
// (CreatePaletteManager, then CreatePalettes and ShowPalettesAfterStartup), saves the layout at
// the end (SavePaletteLayout) and destroys it with the main window (DestroyPaletteManager).
// Every facade below fetches the manager itself and does nothing, or answers its neutral
// value, while there is none.
//
// Palette numbers: 1 toolbox, 2 control palette, 3 and 4 palettes of Additions, -1 colours,
// -2 styles, -3 master pages, -4 layers, -5 hyperlinks, 100 and up the group windows.
#pragma once

#include "palettes/PalettePlacement.h"
#include "palettes/PaletteWindows.h"

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"
#include "platform/win/Fonts.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ToolboxWindow;

// What the palettes need of the shell above them, given once at start-up.
struct PaletteHost {
    HWND mainWindow = 0;
    // The rulers' thickness: the vertical ruler's width, the horizontal ruler's height.
    LONG rulerWidth = 0;
    LONG rulerHeight = 0;
    // The program state for a general mode refresh (null: tool state 0, nothing active).
    // The resource library (toolbox pictures); 0: the buttons show without them.
    HMODULE resources = 0;
    std::int16_t (*toolState)() = nullptr;
    bool (*storyEditorActive)() = nullptr;
    bool (*layoutViewActive)() = nullptr;
    // A toolbox button clicked (1-15).
    void (*toolboxClick)(std::int16_t button) = nullptr;
    // The palette font's face name as start-up read it (null or empty: the system's default
    // face); the shell keeps it for the manager's life.
    const char* fontName = nullptr;
    // The current publication record and making a remembered one current again (no redraw).
    void* (*currentPub)() = nullptr;
    void (*restoreCurrentPub)(void* pub) = nullptr;
    // The main window's menu `number` brought up to date for the selection (the sizes 22, the
    // leading values 23, set widths 30, tracks 31); the control palette's lists are its items.
    HMENU (*typeMenu)(std::uint16_t number) = nullptr;
};

// What is kept between runs: the shown flags of palettes 1-4, the toolbox and control
// palette frames (client coordinates of the main window) and the group layout block.
struct PaletteSettings {
    std::uint32_t shown[4] = {1, 1, 0, 0};
    RECT toolboxFrame{};
    RECT controlFrame{};
    std::vector<std::uint8_t> layout;
};

// Reads and writes the settings in the program's settings file; a missing or damaged value
// leaves the defaults.
void LoadPaletteSettings(PaletteSettings* settings);
void SavePaletteSettings(const PaletteSettings& settings);

// The pane ids and their titles.
inline constexpr std::int16_t kColorsPane = -1;
inline constexpr std::int16_t kStylesPane = -2;
inline constexpr std::int16_t kMastersPane = -3;
inline constexpr std::int16_t kLayersPane = -4;
inline constexpr std::int16_t kHyperlinksPane = -5;
inline constexpr std::int16_t kFirstGroupNumber = 100;

// How the pane of an id is made: the folder that builds that pane registers its maker once at
// start-up, before the palettes are created; an id nobody registered gets the base pane, an
// empty stand-in. The maker gets the pane's title and mode flags; null refuses the pane.
using PaneFactory = std::unique_ptr<PalettePane> (*)(std::int16_t id, std::string title,
                                                     std::uint16_t modeFlags);
// kErrNoSuchPalette for an id that names no pane (-5 to -1); a null maker restores the base.
lc::ErrCode RegisterPaneFactory(std::int16_t id, PaneFactory factory);

class PaletteManager {
public:
    PaletteManager(const PaletteHost& host, PaletteSettings settings);
    ~PaletteManager();
    PaletteManager(const PaletteManager&) = delete;
    PaletteManager& operator=(const PaletteManager&) = delete;

    [[nodiscard]] const PaletteHost& Host() const { return m_host; }
    [[nodiscard]] PaletteSettings& Settings() { return m_settings; }

    // Start-up: toolbox, control palette, saved frames, saved or default groups, mode 32.
    // 0 or -1.
    std::int16_t CreatePalettes();
    void ShowPalettesAfterStartup();
    // The frames and layout stored into Settings(). The palette windows do it themselves when
    // the main window is destroyed (they go with it); after that it keeps what they stored.
    void SavePaletteLayout();
    std::int16_t RestorePaletteLayout();
    std::int16_t CreateDefaultPaletteGroups();
    std::int16_t CreatePalettePane(PaletteGroupWindow* group, std::int16_t id,
                                   std::uint32_t skip, std::uint32_t front,
                                   std::uint32_t sizeState);

    [[nodiscard]] PalettePane* FindPalettePane(std::int16_t id) const;
    [[nodiscard]] PaletteWindow* GetPaletteWindow(std::int16_t number) const;
    [[nodiscard]] PaletteGroupWindow* FindPaletteGroup(std::int16_t number) const;
    // A group from the free list or a new one (not yet in use); null when none can be had.
    PaletteGroupWindow* GetPaletteGroup();
    PaletteGroupWindow* NewPaletteGroup();
    // An emptied group: out of use, hidden, kept for reuse.
    void RetireGroup(PaletteGroupWindow* group);
    // The visible group with tabs under a screen point, the topmost first; null for none.
    [[nodiscard]] PaletteGroupWindow* GroupAtPoint(POINT screen) const;
    // The pane moves from its group to `target` and becomes its front tab; an emptied group
    // is retired.
    void MovePane(PalettePane* pane, PaletteGroupWindow* target);
    // A tab of `from` dropped on `target` (null: on no group), `offset` from where it was
    // pressed, its outline `size` large: onto its own group it comes to the front, onto
    // another group it joins it; elsewhere the only tab moves its group, one of several makes
    // a new group of that size there.
    void DropPaneTab(PaletteGroupWindow* from, PalettePane* pane, PaletteGroupWindow* target,
                     POINT offset, SIZE size);
    [[nodiscard]] const std::vector<PaletteGroupWindow*>& GroupsInUse() const { return m_inUse; }
    [[nodiscard]] ToolboxWindow* Toolbox() const { return m_toolbox; }
    [[nodiscard]] FloatingPaletteWindow* ControlPalette() const { return m_control.get(); }

    void BroadcastPaletteMode(int mode);
    [[nodiscard]] ModeContext CurrentModeContext() const;

    // The Tab key: hides every shown palette (the toolbox stays with Shift), or shows again
    // what the last Tab hid.
    void TogglePalettes(bool shiftDown);
    [[nodiscard]] bool PalettesShown() const { return m_palettesShown; }

    // The palette work area in the main window's client coordinates and in screen ones.
    [[nodiscard]] RECT WorkArea() const;
    [[nodiscard]] RECT ScreenWorkArea() const;
    // Palettes brought back inside a main window that became smaller.
    void KeepPalettesInWorkArea();
    // The frames of the visible palettes but `dragged`, in screen coordinates.
    [[nodiscard]] std::vector<RECT> SnapFrames(const PaletteWindow* dragged) const;

    void ForgetToolbox() { m_toolbox = nullptr; }

private:
    void HideAll(bool keepToolbox);
    void ShowAll(bool keepToolbox);
    void PlaceGroupByDefault(PaletteGroupWindow* group);

    PaletteHost m_host;
    PaletteSettings m_settings;
    ToolboxWindow* m_toolbox = nullptr;
    std::unique_ptr<FloatingPaletteWindow> m_control;
    std::vector<PaletteGroupWindow*> m_inUse;
    std::vector<PaletteGroupWindow*> m_free;
    std::vector<std::unique_ptr<PaletteGroupWindow>> m_groups;
    std::vector<std::unique_ptr<PalettePane>> m_panes;
    std::int16_t m_nextGroup = kFirstGroupNumber;
    GroupCascade m_cascade;
    bool m_palettesShown = true;
    bool m_keepToolbox = false;
};

// The manager's life, kept by the shell.
PaletteManager* CreatePaletteManager(const PaletteHost& host);
void DestroyPaletteManager();
[[nodiscard]] PaletteManager* ThePaletteManager();

// ---- Facades ----------------------------------------------------------------------------
// The palette font, in which the tab strips and the panes' lists draw their text: its face
// name (the host's, at most 255 bytes; empty without a manager or a name), its size (string
// 11753, 0 when missing) and its second size (string 11752, 8 when missing); any out-argument
// may be null. The font is made at the size, or at the second size when the size is 0, in
// points of the screen.
void GetPaletteFontSpec(char* name, std::int16_t* size, std::int16_t* size2);
inline constexpr int kPaletteFaceNameSize = 256;
[[nodiscard]] LOGFONTA PaletteLogFont(bool bold);
// The row height of the panes' lists: string 11755, 22 when missing.
[[nodiscard]] int GetPaletteRowHeight();
// The height of a group's tab strip: string 11754, 16 when missing (or not a height).
inline constexpr int kDefaultPaletteTabHeight = 16;
[[nodiscard]] int GetPaletteTabHeight();
// A pane (number <= 0) shown or hidden with its wanted-shown flag; the control palette (2)
// made inactive (mode 1: it shows and takes nothing) and brought back to the selection. Other
// numbers change nothing. IsPaletteActive answers 0 only for such a hidden pane or control
// palette.
void ShowPalette(std::int16_t number);
void HidePalette(std::int16_t number);
[[nodiscard]] int IsPaletteActive(std::int16_t number);
void InvalPalette(std::int16_t number);
[[nodiscard]] int IsPaletteShown(std::int16_t number);
[[nodiscard]] int GetStoredPaletteShown(std::int16_t number);
void StorePaletteShown(int shown, std::int16_t number);
// A palette number that names no palette is refused with kErrNoSuchPalette.
inline constexpr lc::ErrCode kErrNoSuchPalette = 2;
lc::ErrCode SetPaletteShown(std::int16_t number, int show);
[[nodiscard]] bool IsPaletteVisible(std::int16_t paneId);
// Window menu commands 2056 colours, 2057 styles, 2059 layers, 2060 masters, 2062 hyperlinks.
void TogglePaneByCommand(std::uint16_t command);
void NotifyPalettesOfMode(int mode);
void TogglePalettes();

// The toolbox: a button selected and redrawn (1-14; others change nothing), the selected
// button (0 without a toolbox), whether the pointer (button 1) is selected, and button 2's
// picture set (0 or 1).
void SetToolboxButton(std::int16_t index);
// The button that shows a tool state selected, by the tools' table (ToolsServices'
// toolboxButtonOfState); a state no button shows changes nothing.
void ShowToolStateInToolbox(std::int16_t toolState);
[[nodiscard]] std::int16_t GetToolboxButton();
[[nodiscard]] bool IsPointerToolSelected();
std::int16_t SetToolboxVariant(std::int16_t variant);
// 0 while the control palette is shown and one of its fields has the keyboard, else 1.
[[nodiscard]] int ControlPaletteLacksFocus();
// The selected row of a list palette (kind 1 styles, 2 colours, 6 layers); -1 while the panes
// have no lists, and for any other kind.
[[nodiscard]] std::int32_t GetPaletteSelection(std::int16_t kind);
