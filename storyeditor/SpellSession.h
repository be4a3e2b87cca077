// The spelling walk of the spelling window and the spelling script command: the stories of
// the current publication (from the current story editor window's story when there is one),
// word by word through the word reader (text/WordReader.h), one flagged word at a time.
//
//   SpellingSession& session = TheSpelling();
//   session.SetPublication(ctx);
//   while (session.CheckNextProblem(false) == 1)
//       ... session.FlaggedWord(), session.Verdict(), session.Suggestion(1) ... Replace("The")
#pragma once

#include "store/PubContext.h"
#include "storyeditor/FindChangeController.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Story;
class TextSelection;
class LingWordReader;

// Status strings of the spelling window by the last check's result.
inline constexpr std::int16_t kSpellStatusMisspelled = 620;
inline constexpr std::int16_t kSpellStatusCapital = 621;
inline constexpr std::int16_t kSpellStatusRepeated = 622;
inline constexpr std::int16_t kSpellStatusDone = 633;
inline constexpr std::int16_t kSpellStatusNothing = 635;
inline constexpr std::int16_t kSpellStatusNoLanguage = 638;

// The verdicts the walk reports (the word reader's codes).
inline constexpr std::int16_t kSpellVerdictMisspelled = 1;
inline constexpr std::int16_t kSpellVerdictRepeated = 5;
inline constexpr std::int16_t kSpellVerdictCapital = 12;

// Alerts of the spelling window for the module manager's errors: the user dictionary could
// not be read or written (0x7050-0x705F), the word too long or unfit (0x7003, 0x7025), not in
// the dictionary (0x7024), already there (0x7023: a question, yes replaces the entry), an
// unknown language (0x7020), no spelling for the language (0x7002), anything else; and the
// word removed.
inline constexpr std::int16_t kSpellAlertDictionaryFile = 304;
inline constexpr std::int16_t kSpellAlertWordUnfit = 305;
inline constexpr std::int16_t kSpellAlertWordMissing = 306;
inline constexpr std::int16_t kSpellAlertWordExists = 307;
inline constexpr std::int16_t kSpellAlertUnknownLanguage = 308;
inline constexpr std::int16_t kSpellAlertOther = 309;
inline constexpr std::int16_t kSpellAlertWordRemoved = 310;
inline constexpr std::int16_t kSpellAlertNoSpelling = 315;
// The alert for a status of the module manager.
[[nodiscard]] std::int16_t SpellAlertForError(std::int16_t error);

// What the add-word dialog asked of a word.
inline constexpr std::int16_t kUserWordAdd = 1;
inline constexpr std::int16_t kUserWordCancel = 2;
inline constexpr std::int16_t kUserWordRemove = 3;
// The longest word the add-word dialog takes, in bytes with its NUL, and the longest part of
// it that gets its hyphenation points marked.
inline constexpr std::size_t kUserWordSize = 128;
inline constexpr std::size_t kUserWordMarkedChars = 126;

class SpellingSession {
public:
    SpellingSession();
    ~SpellingSession();
    SpellingSession(const SpellingSession&) = delete;
    SpellingSession& operator=(const SpellingSession&) = delete;

    void SetPublication(const PUBCONTEXT& pub) { m_pub = pub; m_hasPub = true; }
    // The selection of the current story editor window (null: none), where a walk starts.
    void SetSelectionSource(std::function<TextSelection*()> source) { m_source = std::move(source); }
    // Shows a flagged word: `word` is a range over it, which the hook takes. With `own` the
    // range's story was opened by the walk and goes to the hook too (a new story editor
    // window on the word); otherwise a window shows the story and selects the word. The
    // window's selection, null when no window could be made (the walk then ends).
    void SetShowHook(std::function<TextSelection*(TextSelection* word, bool own)> hook)
    {
        m_show = std::move(hook);
    }
    // Makes another open publication current for the walk over all publications (see
    // EnterOpenPublication).
    void SetPublicationHook(EnterPublicationFn enter) { m_enter = std::move(enter); }

    // What the walk checks: the selected text, the current story (from the selection on,
    // then from its start when `wrap` is on) or all stories (kFindScope...); in the current
    // publication or in every open one (kFindWhere..., always all stories).
    std::int16_t storyScope = kFindScopeStory;
    std::int16_t pubScope = kFindWhereCurrentPub;
    bool wrap = true;
    // The narrowest story scope the current story window allows: the selected text when it
    // has a selection, the current story with a caret, all stories without a window or over
    // all publications.
    [[nodiscard]] std::int16_t NarrowestScope() const;
    // With `force` the story scope becomes the narrowest, else it is only widened to it; a
    // change of scope forgets the walk.
    void SetScopesFromSelection(bool force);

    // Repeated words are flagged as well (default on).
    bool showRepeated = true;
    // The window lists the suggestions for a flagged word (default on).
    bool showSuggestions = true;

    // The next problem from where the walk stands: 1 with the word flagged (and selected in
    // its story), 0 when every story was checked (the walk then starts afresh). With
    // `ignore` a flagged word the engine does not know is passed over for the rest of the
    // session.
    int CheckNextProblem(bool ignore);
    // Replaces the flagged word by `text`; false when nothing is flagged or the story refuses.
    bool Replace(const std::string& text);
    // Forgets the walk; the next check starts at the current story.
    void Restart();

    // Counts the walks begun: a window the walk opened serves its later words only while
    // this stays the same.
    [[nodiscard]] std::uint32_t WalkNumber() const { return m_walkNumber; }

    [[nodiscard]] const std::string& FlaggedWord() const { return m_word; }
    [[nodiscard]] std::int16_t Verdict() const { return m_verdict; }
    // The n-th (1-based) suggestion for the flagged word (empty: none).
    [[nodiscard]] std::string Suggestion(std::int16_t n) const;
    [[nodiscard]] std::int16_t SuggestionCount() const;
    // The engine called suggestion 1 a sure correction of the flagged word.
    [[nodiscard]] bool SureCorrection() const { return m_sure; }
    // What the change-to field offers for the flagged word: a sure correction, else the word
    // itself for the user to mend; empty for a repeated word (replacing it by nothing takes
    // the repetition out) and when nothing is flagged.
    [[nodiscard]] std::string ChangeToText() const;
    // The suggestions the window lists: none while showSuggestions is off, and a sure
    // correction (in the change-to field already) left out.
    [[nodiscard]] std::vector<std::string> ListedSuggestions() const;
    // The status string of the last check (kSpellStatus...).
    [[nodiscard]] std::int16_t StatusString() const;
    // The story id and offsets of the flagged word (-1 when none).
    [[nodiscard]] std::int32_t FlaggedStory() const { return m_storyId; }
    [[nodiscard]] std::int32_t FlaggedStart() const { return m_start; }
    [[nodiscard]] std::int32_t FlaggedEnd() const { return m_end; }

    // The language of the words checked last; before the first check the program's default,
    // or English (1) when the default has no spelling.
    [[nodiscard]] std::int16_t Language() const;
    // `word` in the marked notation of the language (its hyphenation points shown), at most
    // kUserWordSize - 1 bytes; the plain word (cut to that) when no points can be had.
    [[nodiscard]] static std::string MarkedWord(std::int16_t language, const std::string& word);
    // Asks an alert (kSpellAlert...): the answer, 1 for yes (or OK). Without it no alert is
    // shown and every question is answered no.
    void SetAlertHook(std::function<int(std::int16_t alert)> hook) { m_alert = std::move(hook); }
    // Adds (kUserWordAdd) or removes (kUserWordRemove) the marked word in the language's user
    // dictionary, the one that matches only as typed with `exactCase`. A failure is alerted
    // (a word there already is replaced when the alert is answered yes), a removal too. 0, or
    // the module manager's status.
    std::int16_t EditUserWord(std::int16_t language, bool exactCase, const std::string& marked,
                              std::int16_t action);

    // The module manager's spelling session, begun by the spelling window when it opens (or
    // by the script command) and ended when it closes: 0, or the manager's status (the
    // session then stays unbegun). Ending it forgets the walk.
    std::int16_t BeginSpellingSession();
    void EndSpellingSession();
    [[nodiscard]] bool SpellingSessionBegun() const { return m_sessionBegun; }

    // The spelling script command: one check step in the current publication. The story
    // scope (kFindScope..., kFindScopeWidest: the narrowest the selection allows), wrapping
    // to the story start, listing suggestions, flagging repeated words and ignoring each
    // unknown word found (for the rest of the session); -1 leaves an option as it is. The
    // result of the check: the verdict of the word flagged (kSpellVerdict...), 0 when the
    // scope held nothing more, kErrLingNoLanguage when it met only text without an engine.
    std::int16_t ScriptSpellCheck(std::int16_t storyScopeArg, std::int16_t wrapArg,
                                  std::int16_t showSuggestionsArg, std::int16_t showRepeatedArg,
                                  std::int16_t ignoreArg);
    // Ignore each unknown word the script command finds (default on).
    bool scriptIgnore = true;
    // Told after each step of the script command, with its result and whether the step gave
    // the repeated-words option (the spelling window shows the new settings).
    void SetScriptStepHook(std::function<void(int found, bool repeatedGiven)> hook)
    {
        m_scriptStep = std::move(hook);
    }

private:
    bool OpenStory(std::int32_t storyId);
    // Restart, the status strings still knowing that a word was flagged before.
    void ForgetWalk();
    // The engine passes over the flagged word for the rest of the session when it is one it
    // does not know.
    void IgnoreFlagged();
    bool BeginWalk();
    // The walk over the publication's stories from `story` (one of them), else from its first.
    bool BeginStoriesWalk(Story* story);
    // Nothing more in the range: the wrap phase, the next story or the next publication is
    // taken up (true), or the walk is over.
    bool MoveOn();
    bool NextPublication();
    void SetRangeOffsets(std::uint32_t start, std::uint32_t end);
    [[nodiscard]] std::uint32_t RangeEnd(const Story* story) const;
    void CloseStory();
    bool ShowFlagged();

    PUBCONTEXT m_pub{};
    bool m_hasPub = false;
    std::function<TextSelection*()> m_source;
    std::function<TextSelection*(TextSelection* word, bool own)> m_show;
    std::function<int(std::int16_t alert)> m_alert;
    EnterPublicationFn m_enter;
    std::function<void(int found, bool repeatedGiven)> m_scriptStep;
    bool m_scriptRun = false;   // a step of the script command is running
    bool m_sessionBegun = false;   // the module manager's spelling session is ours
    std::uint32_t m_walkNumber = 0;
    std::int16_t m_walkScope = kFindScopeAllStories;   // the story scope the walk runs in
    std::int32_t m_limit = -1;     // the range's end in the selection scope and the wrap phase
    std::int32_t m_wrapEnd = -1;   // where the current-story walk began
    bool m_wrapPhase = false;
    HSTORE m_startPub = 0;         // where the walk over all publications began
    Story* m_story = nullptr;          // opened by the walk
    TextSelection* m_range = nullptr;  // what is left of the story to check
    LingWordReader* m_reader = nullptr;
    std::int32_t m_storyId = -1;
    std::int32_t m_startStory = -1;
    std::int32_t m_start = -1;
    std::int32_t m_end = -1;
    std::string m_word;
    std::int16_t m_verdict = 0;
    bool m_flaggedBefore = false;
    bool m_sure = false;
    bool m_noLanguage = false;
};

[[nodiscard]] SpellingSession& TheSpelling();
