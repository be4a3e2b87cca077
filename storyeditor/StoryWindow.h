// A story editor window: one story of a publication shown as running text in a child window
// of the main window, with its own display lines (StoryTextLayout), selection, caret, a
// vertical scroll bar of 0..256 and the closing questions of a story never placed.
//
//   StoryEditorWindow* w = StoryEditorWindow::Make(selection);   // hidden; holds the selection
//   if (!w) ... the selection is still the caller's ...
//   w->Show();                                    // shown, brought forward and activated
//   w->HandleMenuCommand(kCmdToggleSpecialChars, false);
//   w->CloseStoryWindow(false, 0);                // closes, asking alert 303 where it must
//
// The windows are registered with the open story list (text/OpenStoryList.h), which keeps
// their order and the current one; the program reaches them through StoryEditorServices.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"
#include "platform/store/Store.h"
#include "platform/toolbox/FontObject.h"

#include <cstdint>

class StoryTextLayout;
class TextSelection;

inline constexpr const char* kStoryWindowClassName = "LCStoryWindow";
inline constexpr lc::ErrCode kErrStoryWindowRange = 12602;
inline constexpr lc::ErrCode kErrStoryRangeOutside = 12609;
inline constexpr lc::ErrCode kErrStoryNotRetargeted = 12610;

// Menu commands the window takes itself.
inline constexpr std::uint16_t kCmdStorySelectAll = 776;
inline constexpr std::uint16_t kCmdReturnToLayout = 787;
inline constexpr std::uint16_t kCmdStoryPageDown = 1042;
inline constexpr std::uint16_t kCmdStoryPageUp = 1043;
inline constexpr std::uint16_t kCmdNewStory = 2817;
inline constexpr std::uint16_t kCmdCloseStory = 2818;
inline constexpr std::uint16_t kCmdToggleSpecialChars = 2820;
inline constexpr std::uint16_t kCmdToggleStyleColumn = 2821;
// The alert a story never placed asks when its window closes.
inline constexpr std::uint16_t kAlertCloseUnplacedStory = 303;
// Answers of that alert, and of a scripted close.
inline constexpr std::int16_t kCloseAnswerPlace = 1;
inline constexpr std::int16_t kCloseAnswerCancel = 2;
inline constexpr std::int16_t kCloseAnswerDiscard = 3;
// The scroll value of a window whose bar is hidden, and of one not known yet.
inline constexpr std::int16_t kScrollValueHidden = -2;
inline constexpr std::int16_t kScrollValueUnknown = -1;
// Tool states the window arms when a story is to be placed (place mode word 1: 31).
inline constexpr std::int16_t kToolStatePlaceStory = 30;
inline constexpr std::int16_t kToolStatePlaceStoryAuto = 31;
inline constexpr std::int16_t kToolStatePointer = 6;

// The scroll bar's value (0..256) for a view whose first shown character is `first` and whose
// shown text ends at `end`, of a story of `length` characters, with `entries` line tops
// (visible lines + 1) and `firstLineLength` characters on the first line;
// kScrollValueHidden when the whole story is shown or it is empty. Computed in 64 bits.
[[nodiscard]] std::int16_t StoryScrollValue(std::uint32_t first, std::uint32_t end,
                                            std::uint32_t length, std::int16_t entries,
                                            std::uint32_t firstLineLength);
// The story offset the thumb at `thumb` (0..256, clamped) stands for.
[[nodiscard]] std::uint32_t StoryThumbOffset(std::uint32_t length, std::int32_t thumb);
// The answer a scripted close (the answer given by the caller) takes in `mode`: place for
// mode 1, discard for mode 0, and for any other mode the window stays open (cancel).
[[nodiscard]] std::int16_t ScriptedCloseAnswer(std::int16_t mode);

class StoryEditorWindow {
public:
    // A hidden window on `selection`, which it takes (copied into its own selection and then
    // deleted) only when it is made; null otherwise.
    static StoryEditorWindow* Make(TextSelection* selection);
    [[nodiscard]] static StoryEditorWindow* FromHandle(HWND window);
    // Destroys the window, its layout and selection; the open story list is not told.
    ~StoryEditorWindow();
    StoryEditorWindow(const StoryEditorWindow&) = delete;
    StoryEditorWindow& operator=(const StoryEditorWindow&) = delete;

    [[nodiscard]] HWND Handle() const { return m_window; }
    [[nodiscard]] TextSelection* Selection() const { return m_selection; }
    [[nodiscard]] StoryTextLayout* Layout() const { return m_layout; }
    [[nodiscard]] bool SpecialCharsShown() const { return m_specialChars; }
    [[nodiscard]] bool StyleColumnWanted() const { return m_styleColumn; }
    [[nodiscard]] std::int16_t ScrollValue() const { return m_scrollValue; }
    // Where the text's line starts lie across the client area (after the style-name column
    // when it is shown), and the column's width (0 while it is hidden).
    [[nodiscard]] std::int16_t TextLeft() const { return m_leftMargin; }
    [[nodiscard]] std::int16_t StyleColumnWidth() const { return m_textLeft; }
    void SetViewSettings(bool specialChars, bool styleColumn);
    // The caret held hidden while the keyboard is elsewhere (the control palette), and shown
    // again: the paint leaves it out meanwhile, and a selected range shows as its outline.
    void SetCaretSuspended(bool suspend);
    [[nodiscard]] bool CaretSuspended() const { return m_caretSuspended; }
    // Closing takes the caller's mode instead of asking alert 303 (the scripting path).
    void SetAnswerGiven(bool given) { m_answerGiven = given; }

    // Shows the window in front and activates it.
    void Show();
    // The window becomes the current story window, in front, with the keyboard.
    void Activate();

    // [start, end) selected; kErrStoryRangeOutside when end < start or end lies past the
    // story. With `scroll` a start not shown is shown at half the view's height.
    lc::ErrCode SelectStoryRange(std::uint32_t start, std::uint32_t end, bool scroll);
    // The menu commands of the window, each offered to the plug-ins first; false for those
    // it passes on to the main window.
    bool HandleMenuCommand(std::uint16_t command, bool shift);
    void ToggleSpecialChars();
    void ToggleStyleColumn();
    // 1 when the window closed, 0 when it stays open (cancelled, or the story is to be
    // placed: the window is closed then, the place tool armed). The object is gone after 1.
    std::int16_t CloseStoryWindow(std::int16_t mode);
    // The Close command: every story window with Shift (stopping at the first that stays).
    void CloseRequest(bool shift);
    // Back to the layout view, the selection selected there with `select`.
    void ReturnToLayout(bool select);
    // Shows story `storyId` of the publication of `store` in this window, the caret at its
    // start (find and spelling move their window to the story of a match this way; the
    // caller makes that publication current first). A story another window shows already
    // brings that window forward instead; this window's own story only moves the caret. The
    // old story goes from the open-story list when no other window shows it.
    // kErrStoryNotRetargeted when the story cannot be held (the window keeps its story).
    [[nodiscard]] lc::ErrCode RetargetStory(HSTORE store, std::int32_t storyId);
    void UpdateScrollBar();
    void RedrawViews();
    // A band of the layout changed (LayoutDirtyBand): repainted, its line's tail erased, or
    // its pixels moved. Between a freeze and a thaw every other notice is dropped.
    void OnLayoutChangedNotice(std::int16_t top, std::int16_t bottom, std::int16_t code);
    // While the layout replaces the story's text: the first shown offset and the selection
    // kept (the window frozen), then put back, each clamped to the story, at the thaw.
    void TakeViewSnapshot();
    void RestoreViewSnapshot();
    [[nodiscard]] bool Frozen() const { return m_snapshot.held; }
    // Whether the next paint may stop after the selection's lines for input waiting (cleared
    // by a scroll, so that what it exposes is painted whole; set again by a complete paint).
    [[nodiscard]] bool Interruptible() const { return m_interruptible; }
    // The pixels of the band [top, bottom] moved by dy, what the move exposes painted; with
    // one floating list palette over the band the move is split at its edge.
    void ScrollBand(std::int16_t top, std::int16_t bottom, bool exposeAll, std::int16_t dy);

    // ---- the view ------------------------------------------------------------------------
    // The offset under a point of the client area.
    [[nodiscard]] std::uint32_t HitTestPoint(POINT at);
    void ClickAt(POINT at, bool shift);
    void DoubleClickAt(POINT at);
    void TripleClickAt(POINT at);
    void DragTo(POINT at);
    // Scroll-bar part (SB_LINEUP ..., SB_THUMBPOSITION with `thumb`).
    void Scroll(int part, int thumb);
    void Paint(HDC dc, const RECT& area);
    [[nodiscard]] RECT TextRect() const;
    // The smallest window the scroll bar and three style-column widths fit in.
    [[nodiscard]] SIZE MinimumSize() const;
    // A proposed window rectangle (the parent's client coordinates) made usable: one that
    // leaves less than 10 pixels of itself inside the main window becomes the default
    // rectangle of a new window, then it grows to the minimum size.
    void LimitBounds(RECT* proposed) const;

private:
    StoryEditorWindow() = default;
    bool SetUp(TextSelection* selection);
    // The layout over the selection's story, starting a little before the selection.
    bool MakeLayout();
    void DropLayout();
    void LayOutViews();
    void ShowSelectionChange();
    [[nodiscard]] std::int16_t WrapWidth() const;
    // The end of the band's first line got shorter: erased directly when no repaint is
    // pending over the band, else the band is left to the repaint.
    void EraseLineTail(std::int16_t top, std::int16_t bottom);
    // The first step of a scroll under a floating list palette: the part of the band on the
    // far side of the palette's edge moved and its exposed strip painted at once; the band
    // left to move is returned through top and bottom. False when no single palette is over
    // the band.
    bool SplitScrollAroundPalette(std::int16_t* top, std::int16_t* bottom, std::int16_t dy);
    // The bottom (or top) of the display line at y, or `fallback` when no line is there.
    [[nodiscard]] std::int16_t LineBottomAt(int y, std::int16_t fallback) const;
    [[nodiscard]] std::int16_t LineTopAt(int y, std::int16_t fallback) const;
    void PaintLine(HDC dc, std::int16_t line, std::uint32_t selStart, std::uint32_t selEnd,
                   bool last);
    // The style-name column: the style of each paragraph beside its first line (a 2-pixel
    // mark for none) and the separator on its right edge; a click there selects paragraphs.
    void PaintStyleNames(HDC dc, std::int16_t first, std::int16_t last, const RECT& area);
    void SelectParagraphsAt(POINT at, bool shift);
    [[nodiscard]] bool InStyleColumn(POINT at) const { return m_textLeft > 0 && at.x < m_textLeft; }
    // Closes the window and deletes the object (the open story list told); the next story
    // window comes forward with `activateNext`.
    void CloseWindow(bool activateNext = true);
    // Whether this is the open story list's current story window.
    [[nodiscard]] bool IsCurrent() const;
    friend LRESULT StoryWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_window = 0;
    StoryTextLayout* m_layout = nullptr;
    TextSelection* m_selection = nullptr;
    lc::toolbox::Port m_port;
    bool m_portOpen = false;
    bool m_specialChars = false;
    bool m_styleColumn = true;
    bool m_answerGiven = false;
    bool m_dragging = false;
    bool m_caretSuspended = false;
    bool m_interruptible = true;
    // The selection's rectangles of a paint while the control palette has the keyboard: the
    // selection is shown as their outline.
    HRGN m_outline = 0;
    struct ViewSnapshot {
        bool held = false;
        std::uint32_t first = 0;
        std::uint32_t start = 0;
        std::uint32_t end = 0;
    } m_snapshot;
    std::int16_t m_scrollValue = kScrollValueUnknown;
    std::int16_t m_leftMargin = 1;
    std::int16_t m_columnWidth = 0;
    std::int16_t m_textLeft = 0;   // the style-name column's width while it is shown
    std::int16_t m_selectionUnit = 0;   // 0 characters, 1 words, 2 paragraphs
    DWORD m_lastClickTime = 0;
    int m_clickCount = 0;
    POINT m_lastClick{};
};

LRESULT StoryWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// A menu command offered to the plug-ins (event 2 with {command, group}); true when one
// took it.
bool OfferedToPlugins(std::uint16_t command, std::uint16_t group);

// The story the place tool is armed with (the current publication's; -1: none). Closing a
// window on a never-placed story with Place arms the tool with it (tool state 30).
[[nodiscard]] std::int32_t ArmedStoryId();
// Entering the story editor while the place tool is armed (tool state 30 or 31): the tool
// goes back to the pointer (6), and an armed story never placed is deleted; the armed id
// stays.
void CancelArmedStory();
// Then: when the armed story is still never placed and kept for the editor, `window` (or
// else the open find, change or spelling window) is brought forward.
void ReturnFromArmedStory(HWND window);
// The story editor's Edit Story in tool states 30 and 31: the armed story opened in a story
// window, the tool state 6.
void OpenArmedStory();

// Whether a story editor window is in front of the main window's document windows.
[[nodiscard]] bool IsStoryEditorActive();
// The current story window's object, or null.
[[nodiscard]] StoryEditorWindow* CurrentStoryEditorWindow();
// Registers the window entries of StoryEditorServices (the rest of the table as it is) and
// the command sink that hands menu commands to the current story window.
[[nodiscard]] lc::ErrCode RegisterStoryWindowServices();
