// The document windows: the frames new publication and story windows open at, tiling and
// cascading them inside the main window, and the entries of the Window menu (menu 8) that
// list them.
//
//   DocWindowManager& windows = TheDocWindowManager();
//   windows.FillWindowMetrics(mainWindow);           // once the main window exists
//   windows.AddPubWindowMenuItem(pubWindow);          // its title becomes an item of menu 8
//   windows.AddWindowMenuItem(storyWindow, pubWindow, "Story");   // the item turns into a
//                                                     // sub-menu: the publication, then ":1"
//   if (windows.ActivateWindowMenuEntry(commandId)) ...           // a Window-menu entry
//
// Document windows are child windows of the main window (the frame); the windows in front
// are the frame's first children. A publication with story windows open shows in menu 8 as a
// sub-menu titled like the publication: its first item (string 10137) stands for the
// publication window, then a separator, then one item per story window ("name:n"). Every
// text shown in the menu has its "&" doubled.
//
// Sub-menus take their ids from a pool of 80 (155 to 234), which the font menus share
// (AllocWindowMenuId). Entries take command ids of the Window menu's group from 2176 up.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"
#include "platform/memory/FileSpec.h"
#include "platform/store/StoreDesc.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::uint16_t kWindowMenuNumber = 8;
inline constexpr std::uint16_t kCmdTileWindows = 2050;
inline constexpr std::uint16_t kCmdCascadeWindows = 2051;
// The pool of sub-menu ids.
inline constexpr std::uint16_t kFirstWindowMenuId = 155;
inline constexpr std::uint16_t kLastWindowMenuId = 234;
inline constexpr int kWindowMenuIdCount = kLastWindowMenuId - kFirstWindowMenuId + 1;
// The command ids of Window-menu entries.
inline constexpr std::uint16_t kFirstWindowEntryId = 0x0880;
inline constexpr int kWindowEntryIdCount = 128;
// The text of a publication's own item in its sub-menu (at most 20 bytes).
inline constexpr std::uint32_t kStringPubWindowItem = 10137;
// The window metrics of the resource library: RCDATA 11.
inline constexpr std::uint16_t kWindowMetricsId = 11;

// The smallest document window tiling and cascading make.
inline constexpr int kMinDocWindowWidth = 180;
inline constexpr int kMinDocWindowHeight = 130;

// RCDATA 11, 16-bit words: the default story-window size (width, height), the step between
// new story windows (x, y), then five further point pairs kept for the palettes and views.
struct WindowMetricsRecord {
    std::int16_t defaultWidth;
    std::int16_t defaultHeight;
    std::int16_t storyStepX;
    std::int16_t storyStepY;
    std::int16_t pairs[5][2];
};
static_assert(sizeof(WindowMetricsRecord) == 28);

// `text` with every "&" doubled.
[[nodiscard]] std::string MenuSafeTitle(std::string_view text);

class DocWindowManager {
public:
    DocWindowManager();

    // Everything forgotten (no entries, every id free), the built-in metrics back.
    void Reset();

    // The frame whose client area holds the document windows (0: the main window), its
    // Window menu (0: menu 8 of the main menu bar), and the metrics of RCDATA 11 when the
    // resource library has them. The cascade state starts again.
    void FillWindowMetrics(HWND frame = 0, HMENU windowMenu = 0);
    // Kind 1 or 3: the next publication window opens at the frame's top left; 0 or 3: the
    // next story window opens one story step in; 2 or 3: the story-frame limit is set again.
    void ResetWindowMetrics(int kind);

    // The frame of a new publication window (client coordinates of the frame). `stored` is
    // the publication's stored window rectangle (null or empty: none); `openPubs` the number
    // of publications open.
    void NextPubWindowRect(RECT* out, const RECT* stored, int openPubs);
    // The frame of a new story window.
    void NextStoryWindowRect(RECT* out);

    // A free sub-menu id (155 to 234), or -1 when all 80 are in use. Ids outside the pool are
    // ignored when given back.
    [[nodiscard]] std::int16_t AllocWindowMenuId();
    void FreeWindowMenuId(std::uint16_t id);

    // Appends the publication window's item (its title) to menu 8 and checks it.
    // kErrRefused for a window listed already or no Window menu; kErrNoMemory when no entry
    // id or menu item can be had.
    lc::ErrCode AddPubWindowMenuItem(HWND pubWindow);
    // Titles the story window "<publication>:<story>:n" (the smallest n no listed window's
    // title has) and adds its item to the publication's sub-menu, making the sub-menu first
    // when there is none. The window is titled even when no entry can be had (kErrNoMemory:
    // the sub-menu ids are all in use). kErrRefused for an unlisted publication window.
    lc::ErrCode AddWindowMenuItem(HWND storyWindow, HWND pubWindow, std::string_view storyName);
    // The publication's entry (its sub-menu when it has one) takes the window's title.
    lc::ErrCode RenameWindowMenuItem(HWND pubWindow);
    // Takes the window's entry out. A publication's story entries go with it; the last story
    // window of a publication turns its sub-menu back into a plain item.
    lc::ErrCode RemoveWindowMenuItem(HWND window);
    // Moves the check mark to the window's entry; nothing for a window without one.
    lc::ErrCode CheckWindowMenuItem(HWND window);
    // The window of a Window-menu entry brought to the front (a maximised front window hands
    // its maximised state on); false when no entry has that command id.
    bool ActivateWindowMenuEntry(std::uint16_t commandId);
    // The window of a Window-menu entry (0: no entry has that command id).
    [[nodiscard]] HWND WindowOfEntry(std::uint16_t commandId) const;
    // The first document window, front to back, whose title is `title` (0: none), and the
    // publication window it belongs to (itself for a publication window; 0: not listed).
    [[nodiscard]] HWND FindWindowByTitle(std::string_view title) const;
    [[nodiscard]] HWND PubWindowOf(HWND window) const;

    // Window menu commands 2050 and 2051. The story forms work on the story windows of
    // `pubWindow`, or of every publication when `allPubs` (Shift held).
    void TilePubWindows();
    void CascadePubWindows();
    void TileStoryWindows(HWND pubWindow, bool allPubs);
    void CascadeStoryWindows(HWND pubWindow, bool allPubs);

    // ---- Look-ups --------------------------------------------------------------------------
    [[nodiscard]] HMENU WindowMenu() const;
    [[nodiscard]] HWND Frame() const;
    // The command id of a window's entry (0: none); the sub-menu of a publication (0: none)
    // and its id (0: none).
    [[nodiscard]] std::uint16_t EntryIdOf(HWND window) const;
    [[nodiscard]] HMENU SubMenuOf(HWND pubWindow) const;
    [[nodiscard]] std::uint16_t SubMenuIdOf(HWND pubWindow) const;
    // The entry that bears the check mark (0: none).
    [[nodiscard]] std::uint16_t CheckedEntryId() const { return m_checkedId; }
    [[nodiscard]] bool IsEntryId(std::uint16_t commandId) const;
    // The story windows of a publication window, front to back.
    [[nodiscard]] std::vector<HWND> StoryWindowsOf(HWND pubWindow) const;
    // The document window in front in the frame (0: none).
    [[nodiscard]] HWND FrontWindow() const;

private:
    struct PubEntry {
        HWND window;
        std::uint16_t commandId;
        HMENU subMenu;
        std::uint16_t subMenuId;
    };
    struct StoryEntry {
        HWND window;
        HWND pub;
        std::uint16_t commandId;
    };

    [[nodiscard]] RECT Area() const;
    [[nodiscard]] PubEntry* FindPub(HWND window);
    [[nodiscard]] const PubEntry* FindPub(HWND window) const;
    [[nodiscard]] std::uint16_t AllocEntryId();
    void FreeEntryId(std::uint16_t id);
    [[nodiscard]] bool TitleInUse(const std::string& title) const;
    // The document windows front to back (the frame's z-order) that `wanted` accepts.
    template <typename Wanted>
    [[nodiscard]] std::vector<HWND> FrontToBack(Wanted wanted) const;
    [[nodiscard]] std::vector<HWND> StoryWindowsFor(HWND pubWindow, bool allPubs) const;
    void Tile(const std::vector<HWND>& windows, bool rowsFirst);
    void Cascade(const std::vector<HWND>& windows);
    void FoldSubMenu(PubEntry& pub);

    // The next publication and story windows' origins, the default story size and the step
    // between story windows, the story-frame limit (widest story frame, cascade step).
    POINT m_nextPubOrigin{};
    POINT m_nextStoryOrigin{};
    POINT m_defaultSize{};
    POINT m_storyStep{};
    POINT m_storyLimit{};
    std::int16_t m_pairs[5][2]{};
    std::uint16_t m_checkedId = 0;
    std::array<std::uint8_t, 10> m_idMap{};
    std::array<bool, kWindowEntryIdCount> m_entryIds{};
    HWND m_frame = 0;
    HMENU m_windowMenu = 0;
    std::vector<PubEntry> m_pubs;
    std::vector<StoryEntry> m_stories;
};

// The program's document-window manager.
[[nodiscard]] DocWindowManager& TheDocWindowManager();

// The Window menu's tile (or cascade) under the wait cursor: the
// publication windows, or with `storyWindows` the current publication's story windows (with
// `allPubs` every publication's).
void ArrangeDocWindows(bool tile, bool storyWindows, bool allPubs);

// The shell-service entries of the store (store/Services.h): a sub-menu id of the pool, 0
// when none is left; one given back.
std::uint16_t ShellAllocWindowMenuId();
void ShellFreeWindowMenuId(std::uint16_t id);

// The shell-service entries of the publication windows (store/services/ShellServices.h), one
// layout window for each open publication of the application frame, found through the frame's
// records:
// - the current publication (a new record of the frame) gets its window, a child of the main
//   window cascaded below the one before, and a Window-menu entry; kErrServiceMissing without
//   a main window, kErrNoMemory when the record or the window cannot be made;
// - the current publication's window, entry and record go, the record in front becomes
//   current;
// - the window (*pub, the id ShellPubStateBlock takes) of the open publication whose store has
//   the file `spec` names; false for none;
// - the state copy the publication of window `pub` keeps; null for a window that shows none;
// - the open publication of `store` made current (fonts and palettes brought up to date) and
//   its window brought to the front; false when no open publication has that store.
[[nodiscard]] lc::ErrCode ShellOpenPubWindow();
void ShellClosePubWindow();
bool ShellFindPubWindowByFile(const _FILESPEC* spec, std::uint32_t* pub);
[[nodiscard]] std::uint8_t* ShellPubStateBlock(std::uint32_t pub);
bool ShellActivatePubWindow(HSTORE store);
// After the current publication's window closed: the document window now in front brought to
// the top with its Window-menu entry checked, and its publication made current; nothing when
// no document window is left.
void ShellActivatePreviousWindow();
// The main window brought to the top of the screen's windows (nothing before it exists).
void ShellBringMainWindowToTop();
// `window` placed right behind its sibling `after` in the frame's window order, neither
// activated; nothing when they are not siblings.
void ShellPlaceWindowBehind(HWND window, HWND after);
// A Window-menu entry chosen: its window brought to the front and the publication it belongs
// to made current, so that the next command acts on it; false when no entry has that id.
bool ActivateWindowMenuEntryOfPub(std::uint16_t commandId);
// The shell-service entry of the scripts' activatewindow: the first document window of that
// title brought to the front as its Window-menu entry brings it, and its publication made
// current; false for a null title or when no window has it.
bool ShellActivateWindowByTitle(const char* title);
