// The open story list: the Story objects that are open outside the layout view, the story
// editor windows that show them (front-most first), which window is current, where the
// windows of recently closed stories stood, and the story editor's display defaults. Around it
// stand the current-story operations, through which the rest of the program reaches the story
// of the current story editor window.
//
//   auto* list = new OpenStoryList;          // the application's list from now on
//   if (!lc::toolbox::IsObjectConstructed(list)) ... list->ConstructionError() ...
//   list->LoadStoryEdDefaults();
//   Story* story = FindOpenStory(store, storyId, true, &created);
//   ...
//   delete list;                             // with every Story still listed
//
// Story editor windows are opaque handles made and driven by the story editor's table
// (StoryEditorServices); with the neutral table no window can be made.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"
#include "platform/store/Store.h"
#include "platform/toolbox/EventChain.h"
#include "platform/toolbox/List.h"
#include "platform/toolbox/String.h"

#include <cstdint>
#include <functional>

class Story;
class StoryRef;
struct StoryStorage;
class TextSelection;

inline constexpr lc::ErrCode kErrStoryListNotMade = 10602;
inline constexpr lc::ErrCode kErrStoryListFull = 10605;
inline constexpr lc::ErrCode kErrStoryWindowNotMade = 10607;
inline constexpr lc::ErrCode kErrStoryTitleUnread = 10612;
inline constexpr lc::ErrCode kErrNoStoryToOpen = 10616;
inline constexpr lc::ErrCode kErrNoStoryWindowForSpec = 10620;
inline constexpr lc::ErrCode kErrNoStoryWindowForSelection = 10625;
inline constexpr lc::ErrCode kErrNoStoryWindowForClear = 10626;
inline constexpr lc::ErrCode kErrNoStoryWindowForColor = 10627;
inline constexpr lc::ErrCode kErrNoStoryWindowForTint = 10628;
inline constexpr lc::ErrCode kErrStoryCharsOutside = 10629;
inline constexpr lc::ErrCode kErrStoryTextNotReloaded = 10631;
inline constexpr lc::ErrCode kErrFormatRangeOutside = 10632;
inline constexpr lc::ErrCode kErrStoryWindowNotListed = 10634;
inline constexpr lc::ErrCode kErrClearCommandNotMade = 12620;

// Placements remembered for the windows of closed stories.
inline constexpr std::int16_t kMaxStoryPlacements = 5;

// The story editor's display defaults.
struct StoryEdDefaults {
    std::uint8_t option = 5;
    std::int16_t fontSize = 9;          // points
    std::int16_t styleColumn = 1440;    // width of the style-name column, 1/1440 inch
    std::int16_t tabWidth = 1440;       // 1/1440 inch
    std::int32_t displayValue = 1;
};

class OpenStoryList : public lc::toolbox::EventChainObject {
public:
    // Becomes the application's list (TheOpenStoryList) when there is none. Construction
    // fails with kErrStoryListNotMade when a list cannot be made.
    OpenStoryList();
    // Destroys the Stories still listed and the remembered story references.
    ~OpenStoryList() override;

    // Replaces the display defaults from the story editor defaults record of the resource
    // library; false (the defaults as they were) when it cannot be read.
    bool LoadStoryEdDefaults();
    [[nodiscard]] const StoryEdDefaults& Defaults() const { return m_defaults; }
    [[nodiscard]] const char* DisplayFontName() const { return m_fontName.Text(); }
    void SetDisplayValue(std::int32_t value) { m_defaults.displayValue = value; }

    // ---- Story slots ---------------------------------------------------------------------
    // Appends a slot for `story` (window count 0) unless it is listed; kErrStoryListFull.
    [[nodiscard]] lc::ErrCode AddOpenStory(Story* story);
    // Destroys the slot's Story and removes the slot.
    void RemoveOpenStory(std::int16_t slot);
    [[nodiscard]] Story* FirstOpenStory();
    [[nodiscard]] Story* NextOpenStory(const Story* story);
    [[nodiscard]] std::int16_t OpenStoryIndex(const Story* story);
    [[nodiscard]] std::int16_t StoryCount() const { return m_storyCount; }
    // The n-th story slot (from 0) whose Story names the publication and story of `ref`, the
    // story still in its stories list; -1 when there is none.
    [[nodiscard]] std::int16_t FindStoryForRef(const StoryRef* ref, std::int16_t n);
    [[nodiscard]] Story* StoryOfRef(const StoryRef* ref);

    // ---- Window slots --------------------------------------------------------------------
    // Lists `window` on `story` (already listed), or moves a listed window to `story`.
    [[nodiscard]] lc::ErrCode EnterStoryWindow(HWND window, Story* story);
    // Unlists the window and removes its Window-menu item; its Story, or null when it was not
    // listed.
    Story* LeaveStoryWindow(HWND window);
    // Unlists the window, forgets the story editor's undo and removes its Story when no other
    // window shows it; 1 when the window was listed.
    std::int16_t CloseStoryWindowSlot(HWND window);
    [[nodiscard]] HWND FirstStoryWindow();
    [[nodiscard]] HWND NextStoryWindow(HWND window);
    [[nodiscard]] HWND LastStoryWindow();
    [[nodiscard]] std::int16_t StoryWindowIndex(HWND window);
    [[nodiscard]] bool IsStoryWindowListed(HWND window) { return StoryWindowIndex(window) >= 0; }
    [[nodiscard]] Story* StoryOfWindow(HWND window);
    [[nodiscard]] std::int16_t StoryWindowCount(const Story* story);
    [[nodiscard]] std::int16_t WindowSlotCount() const;
    // The (n+1)-th window from the front on the story; 0 when there is none.
    [[nodiscard]] HWND NthWindowOfStory(const Story* story, std::int16_t n);
    [[nodiscard]] HWND NthWindowOfRef(const StoryRef* ref, std::int16_t n);
    // The window's slot becomes the front one; kErrStoryWindowNotListed, kErrStoryListFull.
    [[nodiscard]] lc::ErrCode MoveOpenStoryToFront(HWND window);

    // ---- The current window --------------------------------------------------------------
    // A listed window becomes the last current window and the front slot current (the caller
    // moved it to the front); 0 or an unlisted window: no window is current. With
    // `tellApplication` the application learns which window is current now.
    void SetCurrentStoryWindow(HWND window, bool tellApplication = false);
    // The current window; without one, 0 unless `create`: then the last current window when
    // it is still listed, else the front one, made current.
    [[nodiscard]] HWND GetCurrentStoryWindow(bool create);
    // The front window's Story while a window is current; null otherwise.
    [[nodiscard]] Story* GetCurrentStory();
    [[nodiscard]] std::int16_t CurrentIndex() const { return m_currentIndex; }

    // ---- Windows -------------------------------------------------------------------------
    // Lists the selection's Story when it is not, makes a story editor window on the
    // selection (which the window then holds), titles and places it, lists it and hands it
    // to the application. kErrStoryWindowNotMade; a window made is then in *window for the
    // caller to destroy (still listed when it is the story's only one, so that the story
    // goes with it), else *window is 0 and the selection is still the caller's.
    [[nodiscard]] lc::ErrCode CreateStoryWindow(TextSelection* selection, HWND* window);
    // Where the window of a closing story stood, kept for when the story opens again.
    void RememberStoryPlacement(HWND window, std::int32_t value1, std::int32_t value2);
    // Places a new window of the story where its last one stood; else leaves the window
    // where the story editor put it with the display values 0.
    void RestoreStoryPlacement(const Story* story, HWND window);
    // Forgets the placements of the publication of `store`.
    void ForgetPubPlacements(HSTORE store);
    [[nodiscard]] std::int16_t PlacementCount() const { return m_placements.Count(); }
    // The story's title (20 bytes at most), or string 640 of group 600 when it is empty;
    // kErrStoryTitleUnread.
    [[nodiscard]] lc::ErrCode SetStoryWindowTitle(Story* story, HWND window);
    // After the publication's store was replaced: windows whose story is gone are closed,
    // every story of the publication is brought up to date or opened.
    [[nodiscard]] lc::ErrCode ResyncPubStories(HSTORE store);
    void RedrawAllStoryWindows();
    // Brings the text blocks of every open story up to date (RefreshStoryBlocks), each
    // publication made current for its stories while more than one is open; afterwards the
    // publication and the story window that were current are current again.
    void ActivateStoryPubs(bool recompose);
    // From the front: every window for which `answersYes` holds goes right behind the window
    // before it.
    void RestackStoryWindows(const std::function<bool(HWND)>& answersYes);
    // Redraw message to every Story of the publication; the current window redraws its
    // selection when the story editor is active.
    [[nodiscard]] lc::ErrCode NotifyPubStoriesRedraw(HSTORE store);

private:
    struct Slot {
        Story* story;
        std::uint32_t value;   // story slot: its window count; window slot: the window
    };
    struct Placement {
        StoryRef* ref;
        std::int32_t rect[4];
        std::int32_t value1;
        std::int32_t value2;
    };
    Slot* SlotAt(std::int16_t index);
    Placement* PlacementAt(std::int16_t index);
    void ChangeWindowCount(const Story* story, std::int32_t delta);
    bool StoryIsOpen(const StoryRef* ref);

    lc::toolbox::List m_slots;
    std::int16_t m_storyCount = 0;
    lc::toolbox::List m_placements;
    std::int16_t m_currentIndex = 0;
    HWND m_lastCurrent = 0;
    StoryEdDefaults m_defaults;
    lc::toolbox::String m_fontName;
};

// The application's list; null while there is none.
[[nodiscard]] OpenStoryList* TheOpenStoryList();

// ---- Current-story operations --------------------------------------------------------------
// The publication is named by its store handle (an entry of the open-publication list).

// The open Story of story `storyId` of the publication; with `create` (id -1: a new story)
// one is built when there is none (*created 1; not yet listed). Null when the publication is
// not open, or the Story cannot be built (a new story is deleted again).
[[nodiscard]] Story* FindOpenStory(HSTORE store, std::int32_t storyId, bool create,
                                   bool* created);
[[nodiscard]] std::int16_t CountStoryWindows();
[[nodiscard]] bool IsStoryInStoryEditor(HSTORE store, std::int32_t storyId);
// Opens a story editor window on the story with [start, end) selected. kErrNoStoryToOpen;
// after a failure nothing is left behind (a new story is deleted again).
[[nodiscard]] lc::ErrCode OpenStoryEditorAt(HSTORE store, std::int32_t storyId,
                                            std::int32_t start, std::int32_t end);
// The story's front window brought forward, else OpenStoryEditorAt(0, 0).
[[nodiscard]] lc::ErrCode ShowStoryInEditor(HSTORE store, std::int32_t storyId);
void ForgetStoryUndo();
[[nodiscard]] HWND GetCurrentStoryWindowIfAny();
[[nodiscard]] std::int32_t GetCurrentStoryId();
[[nodiscard]] bool StoryEdHasTypingSpec();
[[nodiscard]] std::uint8_t* GetStoryEdTypingSpec();
void UnlockStoryEdTypingSpec();
void DropStoryEdTypingSpec();
[[nodiscard]] lc::ErrCode SetStoryEdTypingSpec(const std::uint8_t* spec, const std::uint8_t* mask);
[[nodiscard]] lc::ErrCode SetStoryEdSelection(std::int32_t start, std::int32_t end,
                                              std::int16_t flag);
[[nodiscard]] lc::ErrCode ClearStoryEdSelection();
[[nodiscard]] lc::ErrCode ApplyStoryEdColor(std::int16_t color);
[[nodiscard]] lc::ErrCode SetStoryEdSelTint(std::int16_t tint, bool* changed);
// Bookkeeping of characters the caller removed from / put into an open story's storage.
[[nodiscard]] lc::ErrCode DeleteStoryChars(HSTORE store, std::int32_t storyId, std::int32_t from,
                                           std::int32_t to);
[[nodiscard]] lc::ErrCode InsertStoryChars(HSTORE store, std::int32_t storyId,
                                           std::int32_t offset, std::int32_t count);
// RefreshStory on the matching open stories (store 0, id -1: all); the first error.
[[nodiscard]] lc::ErrCode RefreshOpenStories(HSTORE store, std::int32_t storyId);
// NotifyRangeFormat over [from, to) of each matching open story (the whole story when either
// is -1); kErrFormatRangeOutside.
[[nodiscard]] lc::ErrCode NotifyStoryRangeFormat(HSTORE store, std::int32_t storyId,
                                                 std::int32_t from, std::int32_t to);
[[nodiscard]] lc::ErrCode NotifyPubRedraw(HSTORE store);
void SetStoryDetached(HSTORE store, std::int32_t storyId, bool detach);
void StoryEdCommand(std::uint16_t command);
void TypeInStoryEditor(std::uint16_t character);
void StoryEdCopy();
void StoryEdCut();
void StoryEdPaste();
void SetStoryEdDisplayValue(std::int32_t value);

// The text buffers of open stories. The specs are records of text/TextSpecs.h sizes.
[[nodiscard]] bool IsStoryStorageOpen(HSTORE store, std::int32_t storyId);
// Closes the buffer's storage; a borrowed one is kept.
void ReleaseStoryStorage(HSTORE store, std::int32_t storyId);
void SetStoryPlacedFlag(HSTORE store, std::int32_t storyId, bool placed);
// The end format of the current window's story: the records given (each may be null) whole.
// kErrNoStoryWindowForSpec without a current window.
[[nodiscard]] lc::ErrCode SetCurrentEndFormat(const std::uint8_t* typeSpec,
                                              const std::uint8_t* paraSpec,
                                              const std::uint8_t* tabSpec);
// The end format of an open story takes the style `styleKey`; kNoErr when it is not open.
[[nodiscard]] lc::ErrCode SetStoryEndStyle(HSTORE store, std::int32_t storyId,
                                           std::int32_t styleKey);
[[nodiscard]] std::uint8_t* GetStoryEndFormat(HSTORE store, std::int32_t storyId);
void UnlockStoryEndFormat(HSTORE store, std::int32_t storyId);
// Reloads an open story's buffer from the caller's storage, which stays open.
// kErrStoryTextNotReloaded when the story is not open or its buffer holds a storage.
[[nodiscard]] lc::ErrCode RefreshStoryEdText(HSTORE store, std::int32_t storyId,
                                             StoryStorage* storage);
// The formats of the current window's selection (the typing TypeSpec when the window holds
// one); kErrNoStoryWindowForSpec.
[[nodiscard]] lc::ErrCode GetStoryEdTypeSpec(std::uint8_t* spec);
[[nodiscard]] lc::ErrCode GetStoryEdParaSpec(std::uint8_t* spec);
[[nodiscard]] lc::ErrCode GetStoryEdTabSpec(std::uint8_t* spec);
// The current window's selection as offsets; kErrNoStoryWindowForSelection.
[[nodiscard]] lc::ErrCode GetStoryEdSelection(std::int32_t* start, std::int32_t* end);
// The current story's storage, opened when needed; null without one or on error.
[[nodiscard]] StoryStorage* GetCurrentStoryStorage();
[[nodiscard]] bool IsCurrentStoryEmpty();
struct StoryServices;
// Sets the story entries the open story list provides (the current window's selection and its
// story's storage, by handle) in `table`, leaving the others as they are.
void SetOpenStoryListEntries(StoryServices* table);
[[nodiscard]] std::uint32_t GetCurrentStoryLength();
