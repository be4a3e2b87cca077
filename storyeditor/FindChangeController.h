// Find and change: the settings the find and change windows edit, the search steps over the
// selection, the current story or all stories of the current publication, the replacement of
// what was found, Change All, and the back-ends of the find and change script commands.
//
//   FindChangeController& fc = TheFindChange();
//   fc.SetSelectionSource([] { return CurrentStorySelection(); });   // the story editor's
//   fc.scope = kFindScopeAllStories;
//   if (fc.ScriptChangeAll("cat", "dog", kFindScopeAllStories, -1, -1, 0) == 1) ... changed
//
// Offsets are byte offsets into a story's text (a double-byte character counts two). The
// story editor supplies the current story window's selection; without one (and for stories no
// window shows) the controller opens the stories itself, and its own selection stands for the
// window's until the step ends.
#pragma once

#include "platform/base/ErrCode.h"
#include "store/PubContext.h"
#include "text/FindChange.h"
#include "text/IndexEntry.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Story;
class StoryRef;
class TextSelection;

inline constexpr std::int16_t kFindScopeWidest = -2;     // script value: what the state allows
inline constexpr std::int16_t kFindScopeKeep = -1;       // script value: unchanged
inline constexpr std::int16_t kFindScopeSelection = 0;
inline constexpr std::int16_t kFindScopeStory = 1;
inline constexpr std::int16_t kFindScopeAllStories = 2;
// Where the search runs: the current publication, or every open publication in the order of
// the open-publication list (always over all their stories).
inline constexpr std::int16_t kFindWhereCurrentPub = 0;
inline constexpr std::int16_t kFindWhereAllPubs = 1;

// Alerts of a search over all publications that moves on to another publication while the
// patterns name a paragraph style (style numbers are the publication's own): the find style,
// the change style, or both set aside until the search comes back.
inline constexpr std::uint32_t kAlertFindStyleSetAside = 316;
inline constexpr std::uint32_t kAlertChangeStyleSetAside = 317;
inline constexpr std::uint32_t kAlertBothStylesSetAside = 318;

// A caret code of the change text requests index-entry command kCmdIndexTopicOfSelection or
// kCmdIndexProperName (text/IndexEntry.h).

// The paragraph style of an attribute pattern that is not tested (find) or not changed
// (change); 0xFFFFFFFF is "no style".
inline constexpr std::uint32_t kFindStyleKeyAny = 0xFFFE;

// Menu commands of the Utilities menu that open the windows.
inline constexpr std::uint16_t kCmdFind = 1795;
inline constexpr std::uint16_t kCmdFindNext = 1796;
inline constexpr std::uint16_t kCmdChange = 1797;
inline constexpr std::uint16_t kCmdSpelling = 1798;

// A window of a show command that could not be shown (the other window refused to close, or
// the new one could not be made).
inline constexpr lc::ErrCode kErrScriptWindowNotShown = 7212;
// A scope outside -2..2 or a show flag other than 0 or 1.
inline constexpr lc::ErrCode kErrScriptBadParam = 7209;

// Line 1 of Change All's progress indicator: the count of changes so far (%s); line 2 over
// all stories: story %s of %s.
inline constexpr std::uint16_t kStringChangeAllProgress = 10783;
inline constexpr std::uint16_t kStringChangeAllStory = 10784;

// The character fields (font to rule set) or the paragraph fields (style, alignment, leading
// method) of a pattern back to "any".
void ClearCharAttrs(FindAttrPattern* pattern);
void ClearParaAttrs(FindAttrPattern* pattern);

// Makes the open publication of `store` current for a walk over all publications and fills
// *pub with its context: through `enter` when given (the program: its window in front), else
// read through a publication reference. kNoErr, or why not.
using EnterPublicationFn = std::function<bool(HSTORE store, PUBCONTEXT* pub)>;
[[nodiscard]] lc::ErrCode EnterOpenPublication(HSTORE store, const EnterPublicationFn& enter,
                                               PUBCONTEXT* pub);
// The stores of the open publications in the order of the open-publication list.
[[nodiscard]] std::vector<HSTORE> OpenPublicationStores();

// The windows the show commands and the menu commands open.
enum class FindWindowKind : std::uint8_t { Find, Change, Spelling };

// What the controller needs of the windows and the program around it; every member may be
// empty (no window, no question asked, no index command).
struct FindChangeHost {
    // The selection of the current story editor window (null: none).
    std::function<TextSelection*()> currentSelection;
    // The wrap-around question to the user: true for yes.
    std::function<bool()> askWrapAround;
    // Runs index-entry command 1816 or 1817 on [start, end) of the story.
    std::function<lc::ErrCode(Story* story, std::uint32_t start, std::uint32_t end,
                              std::uint16_t command)>
        indexEntryCommand;
    // Opens (show) or closes a window: kNoErr when it is open (or closed) afterwards.
    std::function<lc::ErrCode(FindWindowKind kind, bool show)> showWindow;
    // Whether the window is open.
    std::function<bool(FindWindowKind kind)> isWindowOpen;
    // Told after a step changed a story's text (recomposition, redrawing).
    std::function<void(Story* story)> storyChanged;
    // Opens a story editor window on a match in a story no window shows. It takes `selection`
    // and its story whatever happens (both are gone when no window could be made); the
    // window's selection, null when none was made.
    std::function<TextSelection*(TextSelection* selection)> openStoryWindow;
    // The selection of a story editor window that shows the story of `ref`; null when none
    // does.
    std::function<TextSelection*(const StoryRef& ref)> windowSelection;
    // Shows the match a find step selected in a window's `selection`: the window current and
    // in front, the match scrolled into view.
    std::function<void(TextSelection* selection)> showFound;
    // Makes the open publication of `store` current, its window in front, for a search over
    // all publications, and fills *pub with its context; false when it cannot be. Without
    // it the publication is read through a publication reference and nothing is shown.
    EnterPublicationFn enterPublication;
    // Shows alert 316, 317 or 318 (a paragraph style set aside).
    std::function<void(std::uint32_t alert)> alert;
};

class FindChangeController {
public:
    FindChangeController() = default;
    ~FindChangeController();
    FindChangeController(const FindChangeController&) = delete;
    FindChangeController& operator=(const FindChangeController&) = delete;

    // Settings, kept between openings of the windows.
    std::string findText;      // as typed: caret codes not yet expanded
    std::string changeText;
    bool matchCase = false;
    bool wholeWord = false;
    std::int16_t scope = kFindScopeStory;
    std::int16_t where = kFindWhereCurrentPub;
    // The search runs over every open publication (the paragraph attribute dialogs then offer
    // no style while more than one is open: styles are a publication's own).
    [[nodiscard]] bool IsSearchingAllPubs() const { return where == kFindWhereAllPubs; }
    FindAttrPattern findPattern{};
    FindAttrPattern changePattern{};
    // The characters after "^" in the change text that request command 1816, command 1817,
    // and nothing.
    char caretCodes[3] = {';', 'z', ':'};
    // The answer of scripted searches to the wrap question.
    bool wrapAnswer = true;

    void SetHost(FindChangeHost host) { m_host = std::move(host); }
    // The publication searched in scope 2 (and when no story window is current).
    void SetPublication(const PUBCONTEXT& pub) { m_pub = pub; m_hasPub = true; }

    // One find step with the settings: 1 found (the selection is the match), 0 not found.
    int RunFind();
    // Replaces the selection a find step made: 1 changed, 0 nothing to change.
    int ChangeFoundText();
    // ChangeFoundText, then RunFind: the find's result.
    int ChangeThenFind();
    // Every match in the scope changed: 1 when at least one was. *count (may be null) their
    // number.
    std::int16_t ChangeAll(std::int32_t* count = nullptr);
    // 1 keeps the selection as the text found; 0 forgets it (the next step starts anew).
    void SetFoundState(bool found);
    // The widest scope the state allows: 2 without a story window, 0 with a selection, else
    // 1. With `force` the scope becomes it; without, the scope is only raised to it.
    void AdjustScope(bool force);
    [[nodiscard]] bool HasFound() const { return m_foundStart >= 0; }
    [[nodiscard]] std::int32_t FoundStart() const { return m_foundStart; }
    [[nodiscard]] std::int32_t FoundEnd() const { return m_foundEnd; }
    // The story and selection of the last step (null when none).
    [[nodiscard]] TextSelection* StepSelection() const;
    // The first failure of a store or story operation in the last step (kNoErr: none).
    [[nodiscard]] lc::ErrCode LastError() const { return m_lastError; }
    // Whether the last step ended because the wrap question was answered no (no "not found"
    // alert follows then).
    [[nodiscard]] bool WrapDeclined() const { return m_wrapDeclined; }
    // Counts the searches over all stories begun (over all publications one search for the
    // whole round): the story window a search opened serves its later matches, in whichever
    // publication they lie, only while this stays the same.
    [[nodiscard]] std::uint32_t SearchNumber() const { return m_searchNumber; }

    // The change text with its index-entry caret codes taken out and the rest expanded
    // (*command 0, 1816 or 1817).
    [[nodiscard]] std::string DecodeChangeText(const std::string& text,
                                               std::uint16_t* command) const;
    // The offset in the change text of a position `delta` bytes into a match of the expanded
    // find text.
    [[nodiscard]] static std::uint32_t MapChangedOffset(const std::string& find,
                                                        const std::string& change,
                                                        std::uint32_t delta);

    // Script back-ends: a scope of -2..2, -1 for the flags keeps them; a nonzero
    // clearAttrs (other than -1) sets the attribute patterns to "any" first. 1 found (and
    // changed), 0 not.
    int ScriptFind(const char* find, std::int16_t scope, std::int16_t wrap,
                   std::int16_t matchCase, std::int16_t wholeWord, std::int16_t clearAttrs);
    int ScriptFindNext();
    int ScriptChange(const char* find, const char* change, std::int16_t scope,
                     std::int16_t wrap, std::int16_t matchCase, std::int16_t wholeWord,
                     std::int16_t clearAttrs);
    int ScriptFindAndChangeNext();
    int ScriptChangeAll(const char* find, const char* change, std::int16_t scope,
                        std::int16_t matchCase, std::int16_t wholeWord, std::int16_t clearAttrs);
    // Shows (1) or hides (0) a window for a script: kNoErr, kErrScriptWindowNotShown when it
    // is not open afterwards, kErrScriptBadParam for another flag.
    [[nodiscard]] lc::ErrCode ShowWindowForScript(FindWindowKind kind, std::int16_t show);

private:
    struct Target;
    bool BeginTarget(Target* target);
    int MatchInRange(Story* story, std::uint32_t start, std::uint32_t end);
    int FindInSelection();
    int FindInStory();
    int FindInAllStories();
    int FindInAllPublications();
    bool EnterPublication(HSTORE store);
    // Change All over all stories: the progress indicator's inner level moves on to the step's
    // story (with `first`, the first story of a publication: n of m counted anew).
    void ProgressStory(bool first);
    void SetAsideStyles(HSTORE leaving);
    void RestoreStyles();
    // The patterns' fonts by name in the publication made current: false when the find font
    // is not there (the publication is not searched); a missing change font is not changed.
    bool TranslateFonts();
    // The current story window's selection when its story belongs to the publication
    // searched (null otherwise).
    [[nodiscard]] TextSelection* CurrentSelection() const;
    bool AskWrapAround();
    void SelectMatch(std::uint32_t start, std::uint32_t end);
    int ShowMatch();
    [[nodiscard]] bool StepSelectionLive() const;
    bool OpenOwnStory(std::int32_t storyId);
    void CloseOwnStory();
    void SetOptions(bool change, const char* find, const char* change2, std::int16_t scope,
                    std::int16_t wrap, std::int16_t matchCase, std::int16_t wholeWord);
    void ClearPatterns(bool change);
    // The change pattern's character fields over [start, end) of the step's story, its
    // alignment and leading method over the paragraphs the range touches.
    lc::ErrCode ApplyChangePattern(std::uint32_t start, std::uint32_t end);
    void NoteError(lc::ErrCode err);

    FindChangeHost m_host;
    PUBCONTEXT m_pub{};
    bool m_hasPub = false;

    std::string m_expandedFind;    // the find text with its caret codes expanded
    std::int32_t m_foundStart = -1;
    std::int32_t m_foundEnd = -1;
    std::int32_t m_mark = -1;      // where the search began (scope 1) or ends (scope 0)
    bool m_wrapped = false;
    bool m_wrapDeclined = false;
    bool m_changingAll = false;
    bool m_scripted = false;
    std::int16_t m_markers = 0;    // markers passed inside the last match
    std::int32_t m_startStory = -1;   // story id where an all-stories search began
    std::uint32_t m_searchNumber = 0;
    Story* m_stepStory = nullptr;     // the story of the last match
    TextSelection* m_stepSelection = nullptr;
    // A story no window shows, opened by the search, and its selection.
    Story* m_ownStory = nullptr;
    TextSelection* m_ownSelection = nullptr;
    lc::ErrCode m_lastError = lc::kNoErr;
    // The search over all publications: where it began, where its last match was (0: a new
    // search begins), and the paragraph styles set aside with the publication they are for.
    HSTORE m_startPub = 0;
    HSTORE m_stopPub = 0;
    HSTORE m_stylePub = 0;
    std::uint32_t m_savedFindStyle = kFindStyleKeyAny;
    std::uint32_t m_savedChangeStyle = kFindStyleKeyAny;
    // The names of the patterns' fonts where the search began (font numbers are the
    // publication's own).
    std::string m_findFontName;
    std::string m_changeFontName;
    // Change All's progress over all stories: an outer level over the publication's stories
    // and an inner one over the story's text.
    bool m_progressStories = false;
    bool m_progressInner = false;
    std::int32_t m_storyNumber = 0;
    std::int32_t m_storyCount = 0;
};

// The application's controller (made on first use, kept for the run).
[[nodiscard]] FindChangeController& TheFindChange();
