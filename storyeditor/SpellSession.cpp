/*
 * Walks the text of a selection, a story, a publication or the open publications in turn, and
 * stops at each word that the word reader reports. CheckNextProblem drives it: BeginWalk sets
 * m_range to the text still to be checked, the reader narrows that range to a word, and MoveOn
 * supplies the next stretch when one is used up. The word found is kept in m_start, m_end, m_word
 * and m_verdict, which the display, replace, ignore and status methods then work from. The walk
 * survives between calls until ForgetWalk or Restart drops it. Scope changes and the end of the
 * session drop it too, because its range and limits would no longer fit.
 */
#include "storyeditor/SpellSession.h"

#include "storyeditor/LingEngine.h"
#include "storyeditor/LingManager.h"
#include "storyeditor/LingModules.h"
#include "store/OpenPubList.h"
#include "text/EditLog.h"
#include "text/OpenStoryList.h"
#include "foundation/CharClasses.h"
#include "text/StoryObject.h"
#include "text/TextRange.h"
#include "text/TextScanners.h"
#include "text/WordReader.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The alternatives of the word flagged last. They sit at file level, so all SpellingSession
// objects share them, and a Restart of one clears them for the others.
std::vector<std::string> g_suggestions;

constexpr std::uint16_t kSpaceClasses =
    kCharClassWordSpace | kCharClassTab | kCharClassLineEnd | kCharClassSpaceNoWidth;

// Back to the start of the word at `at`: past no space and no "/".
std::uint32_t WordStart(StoryCharReader& text, std::uint32_t at)
{
    // An offset behind the text is pulled back to its end. In "and/or", offset 5 goes back to 4,
    // just behind the slash. A hyphen does not stop this scan although it stops WordEnd, so a
    // caret in the second half of "well-known" starts at the "w".
    at = std::min(at, text.Length());
    while (at > 0) {
        const std::uint8_t c = text.Byte(at - 1);
        if ((text.Flags(c) & kSpaceClasses) != 0 || c == '/')
            break;
        --at;
    }
    return at;
}

// On to the end of the word at `at`: just after a space, a "/" or a "-", or the story end.
std::uint32_t WordEnd(StoryCharReader& text, std::uint32_t at)
{
    while (at < text.Length()) {
        // The offset moves on before the test, so the stopping character is included: in "and/or",
        // offset 1 gives 4.
        const std::uint8_t c = text.Byte(at++);
        if ((text.Flags(c) & kSpaceClasses) != 0 || c == '/' || c == '-')
            break;
    }
    return at;
}

}  // namespace

SpellingSession::SpellingSession() = default;

SpellingSession::~SpellingSession() { Restart(); }

void SpellingSession::CloseStory()
{
    // The range refers to the story, so it goes first. m_story is set only for a story the walk
    // built itself; with a window's story it is null and nothing but the range is deleted.
    delete m_range;
    m_range = nullptr;
    delete m_story;
    m_story = nullptr;
}

void SpellingSession::Restart()
{
    CloseStory();
    delete m_reader;
    m_reader = nullptr;
    m_storyId = -1;
    m_startStory = -1;
    // -1 marks that no word is flagged; IgnoreFlagged, Replace, ChangeToText and ListedSuggestions
    // test m_start for it. m_verdict is not reset here, so CheckNextProblem and ShowFlagged zero
    // it themselves where a walk ends.
    m_start = m_end = -1;
    m_word.clear();
    m_sure = false;
    g_suggestions.clear();
}

void SpellingSession::ForgetWalk()
{
    const bool flagged = m_flaggedBefore;
    Restart();
    m_flaggedBefore = flagged;
}

bool SpellingSession::OpenStory(std::int32_t storyId)
{
    // The previous range is given up before anything is tried, so after a failure there is no
    // range and the next check has to begin a walk again.
    CloseStory();
    TextSelection* current = m_source ? m_source() : nullptr;
    Story* story = nullptr;
    if (current && current->RangeStory() && current->RangeStory()->Ref()->StoryId() == storyId &&
        GetStoryPublication(current->RangeStory()).store == m_pub.store) {
        story = current->RangeStory();   // the window's: not ours to delete
    } else if (Story* open = FindOpenStory(m_pub.store, storyId, false, nullptr)) {
        story = open;                    // another window's (a second Story could not be built)
    } else {
        auto* ref = new StoryRef(m_pub, storyId);
        // Construction reports failure through the object's state, so both the reference and the
        // story are tested before use.
        if (!lc::toolbox::IsObjectConstructed(ref)) {
            delete ref;
            return false;
        }
        m_story = new Story(ref);
        if (!lc::toolbox::IsObjectConstructed(m_story)) {
            delete m_story;
            m_story = nullptr;
            return false;
        }
        story = m_story;
    }
    m_range = new TextSelection(story);
    // The range starts as the whole story; BeginWalk narrows it afterwards for the selection and
    // story scopes.
    SetRangeOffsets(0, story->Length());
    m_storyId = storyId;
    return true;
}

void SpellingSession::SetRangeOffsets(std::uint32_t start, std::uint32_t end)
{
    SetTextPosOffset(m_range->Start(), start);
    // Keeps the range from turning round: if a word ends at 120 while the limit is 118, the result
    // is the empty range 120 to 120.
    SetTextPosOffset(m_range->End(), std::max(start, end));
}

std::uint32_t SpellingSession::RangeEnd(const Story* story) const
{
    const std::uint32_t length = story->Length();
    // A negative m_limit means up to the end of the story. The length is read on each call because
    // replacements change it.
    return m_limit >= 0 ? std::min(static_cast<std::uint32_t>(m_limit), length) : length;
}

std::int16_t SpellingSession::NarrowestScope() const
{
    TextSelection* current = m_source ? m_source() : nullptr;
    if (!current || pubScope == kFindWhereAllPubs)
        return kFindScopeAllStories;
    // A bare caret cannot bound a selection check, so the story is then the narrowest choice.
    return current->IsEmptyRange() ? kFindScopeStory : kFindScopeSelection;
}

void SpellingSession::SetScopesFromSelection(bool force)
{
    const std::int16_t narrowest = NarrowestScope();
    // Without force, a scope numbered at or above the narrowest stays as set; only a lower one,
    // such as the selection scope when nothing is selected, is raised.
    if (!force && storyScope >= narrowest)
        return;
    // With force the walk is dropped even if the scope stays the same, since the selection behind
    // it may be another one.
    if (storyScope != narrowest || force)
        ForgetWalk();
    storyScope = narrowest;
}

bool SpellingSession::BeginWalk()
{
    ++m_walkNumber;
    TextSelection* current = m_source ? m_source() : nullptr;
    Story* story = current ? current->RangeStory() : nullptr;
    if (story && (!m_hasPub || pubScope == kFindWhereAllPubs))
        SetPublication(GetStoryPublication(story));
    // Without a story the two narrower scopes fail below, while the scope of all stories can still
    // begin from m_pub.
    if (story && GetStoryPublication(story).store != m_pub.store)
        story = nullptr;   // a window of another publication than the one checked
    // NextPublication compares against this store to know when the round is complete.
    m_startPub = m_hasPub ? m_pub.store : 0;
    m_walkScope = pubScope == kFindWhereAllPubs ? kFindScopeAllStories : storyScope;
    m_limit = -1;
    m_wrapEnd = -1;
    m_wrapPhase = false;
    if (m_walkScope != kFindScopeAllStories) {
        if (!story || !OpenStory(story->Ref()->StoryId()))
            return false;
        // Bring the selection up to date before its offsets are read.
        current->UpdateRange();
        StoryCharReader text(story->TextBuffer());
        const std::uint32_t start = WordStart(text, TextPosOffset(current->Start()));
        if (m_walkScope == kFindScopeSelection) {
            // The selection's words, and no wrap.
            m_limit = static_cast<std::int32_t>(WordEnd(text, TextPosOffset(current->End())));
            // Both ends are widened to whole words, so a selection that starts inside a word does
            // not have a fragment checked as a word.
            SetRangeOffsets(start, static_cast<std::uint32_t>(m_limit));
        } else {
            // From the word at the caret to the end; then from the start up to it. From the
            // start of the story the whole of it is covered at once.
            m_wrapPhase = start == 0;
            // With the caret at 250 in a word that starts at 247, the first pass covers 247 to the
            // end and MoveOn then adds 0 to 247.
            m_wrapEnd = static_cast<std::int32_t>(start);
            SetRangeOffsets(start, story->Length());
        }
        m_startStory = m_storyId;
        return true;
    }
    return BeginStoriesWalk(story);
}

bool SpellingSession::BeginStoriesWalk(Story* story)
{
    // Stays negative when there is neither a story nor a usable reference, which makes the walk
    // fail to begin.
    std::int32_t first = -1;
    if (story) {
        first = story->Ref()->StoryId();
    } else if (m_hasPub) {
        StoryRef ref(m_pub);
        if (ref.IsConstructed())
            first = ref.StoryId();
    }
    if (first < 0 || !OpenStory(first))
        return false;
    m_startStory = first;
    return true;
}

bool SpellingSession::MoveOn()
{
    // A selection is one stretch, so running out of words ends the walk.
    if (m_walkScope == kFindScopeSelection)
        return false;
    if (m_walkScope == kFindScopeStory) {
        // One wrap at most: m_wrapPhase is set once it has happened, or from the outset when the
        // first pass began at offset 0.
        if (m_wrapPhase || !wrap || m_wrapEnd <= 0)
            return false;
        m_wrapPhase = true;
        // The limit must be in place before RangeEnd is asked, and it also holds for the later
        // calls that move the range past each word.
        m_limit = m_wrapEnd;
        SetRangeOffsets(0, RangeEnd(m_range->RangeStory()));
        return true;
    }
    // Stories are taken in turn from the current one. If there is no further step, the reference
    // is moved by SetStoryRefToEnd instead, and coming back to m_startStory means that this
    // publication is finished.
    StoryRef ref(m_pub, m_storyId);
    if (ref.IsConstructed() &&
        (ref.StepStoryRef(1) == lc::kNoErr || ref.SetStoryRefToEnd(1) == lc::kNoErr) &&
        ref.StoryId() != m_startStory)
        return OpenStory(ref.StoryId());
    return pubScope == kFindWhereAllPubs && NextPublication();
}

bool SpellingSession::NextPublication()
{
    const std::vector<HSTORE> stores = OpenPublicationStores();
    const HSTORE here = m_pub.store;   // a copy: the context is a packed record
    const auto at = std::find(stores.begin(), stores.end(), here);
    if (at == stores.end())
        return false;
    // The list is treated as a ring: with stores A, B and C and a start in B, the walk takes C,
    // then A, and ends on reaching B.
    const HSTORE next = *(at + 1 == stores.end() ? stores.begin() : at + 1);
    if (next == here)
        return false;
    PUBCONTEXT pub{};
    // Entered before the old story is closed, so the walk's own state is still whole if entering
    // fails.
    if (EnterOpenPublication(next, m_enter, &pub) != lc::kNoErr)
        return false;
    CloseStory();
    SetPublication(pub);
    // Round to where the walk began: that publication is current again and the walk is over.
    if (next == m_startPub)
        return false;
    // Its story walk begins at its current story, else at its first.
    TextSelection* current = m_source ? m_source() : nullptr;
    // Asked for only after the publication has been entered, since the current selection may be
    // another one by then.
    Story* story = current ? current->RangeStory() : nullptr;
    return BeginStoriesWalk(story && GetStoryPublication(story).store == pub.store ? story
                                                                                   : nullptr);
}

namespace {

// The verdicts of a word the engine does not know (the older path's one, the module
// manager's several): Ignore makes the engine pass over such a word for the rest of the
// session. A repeated word or a missing capital is only stepped over.
bool IsIgnorableVerdict(std::int16_t verdict)
{
    switch (verdict) {
    case kSpellVerdictMisspelled:
    case 10: case 11: case 17: case 22: case 23: case 26: case 36:
        return true;
    default:
        return false;
    }
}

}  // namespace

void SpellingSession::IgnoreFlagged()
{
    // The word goes into the ignored words of the language it was read in. The result is dropped:
    // if adding fails, the word can simply be flagged again.
    if (m_start >= 0 && IsIgnorableVerdict(m_verdict) && !m_word.empty())
        static_cast<void>(LingWordOp(kLingOpIgnore, Language(), m_word.data(),
                                     static_cast<std::int32_t>(m_word.size()), kLingModeAdd));
}

int SpellingSession::CheckNextProblem(bool ignore)
{
    // The window ignores the word it flagged before; the script command the word it finds.
    if (ignore && !m_scriptRun)
        IgnoreFlagged();
    // Set again below when text without an engine is passed over, so it describes this call alone.
    m_noLanguage = false;
    // The scope is adjusted only between walks; doing it during one could drop the position
    // reached.
    if (!m_range)
        SetScopesFromSelection(false);
    // The reader is kept from one call to the next and goes only with Restart, so its language and
    // settings carry through the walk.
    if (!m_reader) {
        m_reader = new LingWordReader;
        m_reader->SetDefaultLanguage();
        m_reader->SetStopAtRepeated(true);
    }
    if (!m_range && !BeginWalk()) {
        CloseStory();
        return 0;
    }
    // Bounds the steps of a single call. When they run out, 0 is returned but m_range is kept, so
    // the next call goes on from there.
    for (int guard = 0; guard < 100000; ++guard) {
        const std::int16_t code = m_reader->NextLingWord(m_range);
        // The reader has left its word in the range; the range is updated before the offsets are
        // taken from it.
        m_range->UpdateRange();
        const std::uint32_t start = TextPosOffset(m_range->Start());
        const std::uint32_t end = TextPosOffset(m_range->End());
        Story* story = m_range->RangeStory();
        if (code == kLingWordNone) {
            if (!MoveOn()) {
                // Must come before ForgetWalk, which sets m_start back to -1; StatusString later
                // needs to know whether anything was flagged.
                m_flaggedBefore = m_start >= 0 || m_flaggedBefore;
                ForgetWalk();
                m_verdict = 0;
                return 0;
            }
            // MoveOn has already put the next stretch into m_range.
            continue;
        }
        // What follows the word (or the text without an engine) is checked next.
        SetRangeOffsets(end, RangeEnd(story));
        // The range already begins behind the skipped text, so going round again cannot meet it
        // twice.
        if (code == kErrLingNoLanguage) {
            m_noLanguage = true;
            continue;
        }
        if (code == kSpellVerdictRepeated && !showRepeated)
            continue;
        m_verdict = code;
        m_start = static_cast<std::int32_t>(start);
        m_end = static_cast<std::int32_t>(end);
        m_word = m_reader->CurrentWord();
        g_suggestions.clear();
        // Alternatives are numbered from 1. They are copied into strings, so showing them later
        // does not depend on the reader.
        for (std::int16_t n = 1; n <= m_reader->AlternativeCount(); ++n)
            if (const char* s = m_reader->GetLingAlternative(n))
                g_suggestions.emplace_back(s);
        // A repeated word has no alternatives and a capital only the one the reader made:
        // the engine's word on sureness is about neither.
        m_sure = code != kSpellVerdictRepeated && code != kSpellVerdictCapital &&
                 !g_suggestions.empty() && LingAlternativesSure();
        m_flaggedBefore = true;
        // A script's word is ignored only once it is found, and it is still reported to the script
        // this time.
        if (ignore && m_scriptRun)
            IgnoreFlagged();
        return ShowFlagged() ? 1 : 0;
    }
    return 0;
}

bool SpellingSession::ShowFlagged()
{
    // With no display callback a flagged word counts as found without being shown.
    if (!m_show)
        return true;
    Story* story = m_range->RangeStory();
    auto* word = new TextSelection(story);
    SetTextPosOffset(word->Start(), static_cast<std::uint32_t>(m_start));
    SetTextPosOffset(word->End(), static_cast<std::uint32_t>(m_end));
    // The story belongs to a window already, so the walk keeps its range and only the new
    // selection is passed on.
    if (!m_story) {
        m_show(word, false);
        return true;
    }
    // The walk's own story becomes the new window's; the walk goes on in it.
    delete m_range;
    // Cleared without deleting the story, because it is handed to the window; otherwise CloseStory
    // would delete it under that window.
    m_range = nullptr;
    m_story = nullptr;
    TextSelection* shown = m_show(word, true);
    if (!shown) {
        ForgetWalk();
        m_verdict = 0;
        return false;
    }
    // The range is rebuilt on the story of the selection that was returned, starting behind the
    // flagged word.
    m_range = new TextSelection(shown->RangeStory());
    SetRangeOffsets(static_cast<std::uint32_t>(m_end), RangeEnd(shown->RangeStory()));
    return true;
}

bool SpellingSession::Replace(const std::string& text)
{
    if (!m_range || m_start < 0 || m_end <= m_start)
        return false;
    TextRange word(m_range->RangeStory());
    SetTextPosOffset(word.Start(), static_cast<std::uint32_t>(m_start));
    SetTextPosOffset(word.End(), static_cast<std::uint32_t>(m_end));
    // Empty text deletes the word; ChangeToText gives just that for a repeated word.
    const lc::ErrCode err =
        text.empty() ? word.DeleteRangeText(0)
                     : word.InsertRangeText(text.data(), static_cast<std::uint32_t>(text.size()),
                                            0, false, nullptr);
    if (err != lc::kNoErr)
        return false;
    // The limits behind the word move with it.
    const std::int32_t grown = static_cast<std::int32_t>(text.size()) - (m_end - m_start);
    // Replacing 40 to 46 by four bytes gives a growth of -2, so a limit of 200 becomes 198 while
    // one of 10 stays. An unset limit of -1 never matches, since m_end is above 0 here.
    if (m_limit >= m_end)
        m_limit += grown;
    if (m_wrapEnd >= m_end)
        m_wrapEnd += grown;
    // The flagged span now covers the new text, so a second Replace would act on that.
    m_end = m_start + static_cast<std::int32_t>(text.size());
    // The walk goes on after the new text.
    SetTextPosOffset(m_range->Start(), static_cast<std::uint32_t>(m_end));
    return true;
}

std::string SpellingSession::Suggestion(std::int16_t n) const
{
    // Numbers count from 1; any number outside the list gives an empty string.
    return n >= 1 && static_cast<std::size_t>(n) <= g_suggestions.size()
               ? g_suggestions[static_cast<std::size_t>(n) - 1]
               : std::string();
}

std::int16_t SpellingSession::SuggestionCount() const
{
    return static_cast<std::int16_t>(g_suggestions.size());
}

std::string SpellingSession::ChangeToText() const
{
    if (m_start < 0 || m_verdict == kSpellVerdictRepeated)
        return std::string();
    // Only a sure correction is offered in place of the word; otherwise the word is given back as
    // it was read.
    return m_sure ? Suggestion(1) : m_word;
}

std::vector<std::string> SpellingSession::ListedSuggestions() const
{
    if (!showSuggestions || m_start < 0)
        return {};
    // A sure first alternative is left out because ChangeToText already gives it: of "their" and
    // "there", only "there" is listed. m_sure implies a list that is not empty, so skipping one is
    // valid.
    return {g_suggestions.begin() + (m_sure ? 1 : 0), g_suggestions.end()};
}

std::int16_t SpellingSession::StatusString() const
{
    // A flagged word takes precedence over the note that some text had no engine.
    if (m_noLanguage && m_verdict == 0)
        return kSpellStatusNoLanguage;
    switch (m_verdict) {
    case kSpellVerdictMisspelled:
        return kSpellStatusMisspelled;
    case kSpellVerdictRepeated:
        return kSpellStatusRepeated;
    case kSpellVerdictCapital:
        return kSpellStatusCapital;
    default:
        return m_flaggedBefore ? kSpellStatusDone : kSpellStatusNothing;
    }
}

std::int16_t SpellingSession::ScriptSpellCheck(std::int16_t storyScopeArg, std::int16_t wrapArg,
                                               std::int16_t showSuggestionsArg,
                                               std::int16_t showRepeatedArg, std::int16_t ignoreArg)
{
    // An argument of -1 leaves its setting alone; other values are stored and stay in force for
    // later checks.
    if (wrapArg != -1)
        wrap = wrapArg != 0;
    // A script checks the current publication only.
    if (pubScope != kFindWhereCurrentPub) {
        pubScope = kFindWhereCurrentPub;
        ForgetWalk();
    }
    if (showSuggestionsArg != -1)
        showSuggestions = showSuggestionsArg != 0;
    if (storyScopeArg == kFindScopeWidest) {
        SetScopesFromSelection(true);
    } else if (storyScopeArg >= kFindScopeSelection && storyScopeArg <= kFindScopeAllStories) {
        // Naming a scope starts the walk over, even if it is the scope already set. A value
        // outside the range keeps the walk, so repeated calls can step from word to word.
        ForgetWalk();
        storyScope = storyScopeArg;
    }
    if (showRepeatedArg != -1)
        showRepeated = showRepeatedArg != 0;
    if (ignoreArg != -1)
        scriptIgnore = ignoreArg != 0;
    m_scriptRun = true;
    const int found = CheckNextProblem(scriptIgnore);
    // Reset before the callback, so a check made from there is not taken for a script's.
    m_scriptRun = false;
    if (m_scriptStep)
        m_scriptStep(found, showRepeatedArg != -1);
    if (found == 1)
        return m_verdict;
    return m_noLanguage ? kErrLingNoLanguage : std::int16_t{0};
}

std::int16_t SpellingSession::BeginSpellingSession()
{
    if (m_sessionBegun)
        return 0;
    // The flag is set only on success, so a session that failed to begin can be tried again.
    if (const std::int16_t status = BeginLingSpellingSession(); status != 0)
        return status;
    m_sessionBegun = true;
    return 0;
}

void SpellingSession::EndSpellingSession()
{
    if (!m_sessionBegun)
        return;
    // The reader's language goes with the session: the next check selects it anew.
    ForgetWalk();
    EndLingSpellingSession();
    m_sessionBegun = false;
}

std::int16_t SpellAlertForError(std::int16_t error)
{
    // This range takes in both user dictionary statuses, 0x7050 for a damaged file and 0x7051 for
    // a failed write.
    if (error >= 0x7050 && error <= 0x705F)
        return kSpellAlertDictionaryFile;
    switch (error) {
    case kLingErrNoService:
        return kSpellAlertNoSpelling;
    case kLingErrTooLong:
    case 0x7025:
        return kSpellAlertWordUnfit;
    case kLingErrUnknownLanguage:
        return kSpellAlertUnknownLanguage;
    case kLingErrWordExists:
        return kSpellAlertWordExists;
    case kLingErrWordMissing:
        return kSpellAlertWordMissing;
    default:
        return kSpellAlertOther;
    }
}

std::int16_t SpellingSession::Language() const
{
    // While a walk is on, the reader's language wins, so ignoring applies to the language of the
    // text just read.
    if (m_reader && m_reader->CurrentLanguage() > 0)
        return m_reader->CurrentLanguage();
    // The program's default language, or English when the default has no spelling.
    const std::int16_t language = DefaultLingLanguage();
    return language > 0 && (GetLanguageServices(language) & kLingServiceSpelling) != 0
               ? language
               : std::int16_t{1};
}

std::string SpellingSession::MarkedWord(std::int16_t language, const std::string& word)
{
    // Cut so that the terminating NUL still fits into the array of kUserWordSize bytes.
    std::string plain = word.substr(0, kUserWordSize - 1);
    if (plain.size() > kUserWordMarkedChars)
        return plain;
    char marked[kUserWordSize] = {};
    std::memcpy(marked, plain.data(), plain.size());
    // The marks are added in place, which is why both the word's length and the size of the whole
    // array are passed. If that fails, the word is used without marks.
    if (GetHyphenationMarks(language, static_cast<std::int16_t>(plain.size()),
                            static_cast<std::int16_t>(sizeof marked), marked) != 0)
        return plain;
    return std::string(marked, strnlen(marked, sizeof marked));
}

std::int16_t SpellingSession::EditUserWord(std::int16_t language, bool exactCase,
                                           const std::string& marked, std::int16_t action)
{
    if (action != kUserWordAdd && action != kUserWordRemove)
        return 0;
    const std::int16_t dictionary = exactCase ? kLingDictionaryExactCase : kLingDictionaryAnyCase;
    const auto length = static_cast<std::int16_t>(std::min(marked.size(), kUserWordSize - 1));
    // No alert while alerts are suppressed: a word there already is then not replaced.
    const auto ask = [this](std::int16_t alert) {
        // 0 stands for no answer, so without a callback or with alerts suppressed nothing is ever
        // confirmed.
        return m_alert && !AreAlertsSuppressed() ? m_alert(alert) : 0;
    };
    if (action == kUserWordRemove) {
        if (RemoveUserWord(language, dictionary, marked.data(), length) != 0) {
            // Fetched straight after the failed call and before the alert.
            const std::int16_t error = GetLingError();
            ask(SpellAlertForError(error));
            return error;
        }
        ask(kSpellAlertWordRemoved);
        return 0;
    }
    if (AddUserWord(language, dictionary, marked.data(), length) == 0)
        return 0;
    std::int16_t error = GetLingError();
    // A word there already: yes puts this one (with its points) in its place.
    if (ask(SpellAlertForError(error)) != 1 || error != kLingErrWordExists)
        return error;
    if (RemoveUserWord(language, dictionary, marked.data(), length) == 0 &&
        AddUserWord(language, dictionary, marked.data(), length) == 0)
        return 0;
    // Read again, because either the removal or the second adding may have failed for a different
    // reason.
    error = GetLingError();
    ask(SpellAlertForError(error));
    return error;
}

SpellingSession& TheSpelling()
{
    // Built on the first call and shared by all callers, so the walk and the settings are common
    // to them.
    static SpellingSession session;
    return session;
}
