#include "storyeditor/SpellSession.h"

#include "storyeditor/LingEngine.h"
#include "storyeditor/LingManager.h"
#include "storyeditor/LingModules.h"
#include "text/EditLog.h"
#include "text/OpenStoryList.h"
#include "text/StoryObject.h"
#include "text/TextRange.h"
#include "text/WordReader.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

std::vector<std::string> g_suggestions;

}  // namespace

SpellingSession::SpellingSession() = default;

SpellingSession::~SpellingSession() { Restart(); }

void SpellingSession::CloseStory()
{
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
    m_start = m_end = -1;
    m_word.clear();
    m_sure = false;
    g_suggestions.clear();
}

bool SpellingSession::OpenStory(std::int32_t storyId)
{
    CloseStory();
    TextSelection* current = m_source ? m_source() : nullptr;
    Story* story = nullptr;
    if (current && current->RangeStory() && current->RangeStory()->Ref()->StoryId() == storyId) {
        story = current->RangeStory();   // the window's: not ours to delete
    } else if (Story* open = FindOpenStory(m_pub.store, storyId, false, nullptr)) {
        story = open;                    // another window's (a second Story could not be built)
    } else {
        auto* ref = new StoryRef(m_pub, storyId);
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
    m_storyId = storyId;
    return true;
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

int SpellingSession::CheckNextProblem(bool ignore)
{
    if (ignore && m_start >= 0 && IsIgnorableVerdict(m_verdict) && !m_word.empty())
        static_cast<void>(LingWordOp(kLingOpIgnore, Language(), m_word.data(),
                                     static_cast<std::int32_t>(m_word.size()), kLingModeAdd));
    m_noLanguage = false;
    if (!m_reader) {
        m_reader = new LingWordReader;
        m_reader->SetDefaultLanguage();
        m_reader->SetStopAtRepeated(true);
    }
    if (!m_range) {
        TextSelection* current = m_source ? m_source() : nullptr;
        std::int32_t first = -1;
        if (current && current->RangeStory()) {
            first = current->RangeStory()->Ref()->StoryId();
            if (!m_hasPub)
                SetPublication(GetStoryPublication(current->RangeStory()));
        } else if (m_hasPub) {
            StoryRef ref(m_pub);
            if (ref.IsConstructed())
                first = ref.StoryId();
        }
        if (first < 0 || !OpenStory(first))
            return 0;
        m_startStory = first;
    }
    for (int guard = 0; guard < 100000; ++guard) {
        const std::int16_t code = m_reader->NextLingWord(m_range);
        m_range->UpdateRange();
        const std::uint32_t start = TextPosOffset(m_range->Start());
        const std::uint32_t end = TextPosOffset(m_range->End());
        Story* story = m_range->RangeStory();
        if (code == kLingWordNone) {
            StoryRef ref(m_pub, m_storyId);
            if (!ref.IsConstructed() ||
                (ref.StepStoryRef(1) != lc::kNoErr && ref.SetStoryRefToEnd(1) != lc::kNoErr) ||
                ref.StoryId() == m_startStory || !OpenStory(ref.StoryId())) {
                m_flaggedBefore = m_start >= 0 || m_flaggedBefore;
                const bool flagged = m_flaggedBefore;
                Restart();
                m_flaggedBefore = flagged;
                m_verdict = 0;
                return 0;
            }
            continue;
        }
        // What follows the word (or the text without an engine) is checked next.
        SetTextPosOffset(m_range->Start(), end);
        SetTextPosOffset(m_range->End(), story->Length());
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
        for (std::int16_t n = 1; n <= m_reader->AlternativeCount(); ++n)
            if (const char* s = m_reader->GetLingAlternative(n))
                g_suggestions.emplace_back(s);
        // A repeated word has no alternatives and a capital only the one the reader made:
        // the engine's word on sureness is about neither.
        m_sure = code != kSpellVerdictRepeated && code != kSpellVerdictCapital &&
                 !g_suggestions.empty() && LingAlternativesSure();
        m_flaggedBefore = true;
        return ShowFlagged() ? 1 : 0;
    }
    return 0;
}

bool SpellingSession::ShowFlagged()
{
    if (!m_show)
        return true;
    Story* story = m_range->RangeStory();
    auto* word = new TextSelection(story);
    SetTextPosOffset(word->Start(), static_cast<std::uint32_t>(m_start));
    SetTextPosOffset(word->End(), static_cast<std::uint32_t>(m_end));
    if (!m_story) {
        m_show(word, false);
        return true;
    }
    // The walk's own story becomes the new window's; the walk goes on in it.
    delete m_range;
    m_range = nullptr;
    m_story = nullptr;
    TextSelection* shown = m_show(word, true);
    if (!shown) {
        const bool flagged = m_flaggedBefore;
        Restart();
        m_flaggedBefore = flagged;
        m_verdict = 0;
        return false;
    }
    m_range = new TextSelection(shown->RangeStory());
    SetTextPosOffset(m_range->Start(), static_cast<std::uint32_t>(m_end));
    SetTextPosOffset(m_range->End(), shown->RangeStory()->Length());
    return true;
}

bool SpellingSession::Replace(const std::string& text)
{
    if (!m_range || m_start < 0 || m_end <= m_start)
        return false;
    TextRange word(m_range->RangeStory());
    SetTextPosOffset(word.Start(), static_cast<std::uint32_t>(m_start));
    SetTextPosOffset(word.End(), static_cast<std::uint32_t>(m_end));
    const lc::ErrCode err =
        text.empty() ? word.DeleteRangeText(0)
                     : word.InsertRangeText(text.data(), static_cast<std::uint32_t>(text.size()),
                                            0, false, nullptr);
    if (err != lc::kNoErr)
        return false;
    m_end = m_start + static_cast<std::int32_t>(text.size());
    // The walk goes on after the new text.
    SetTextPosOffset(m_range->Start(), static_cast<std::uint32_t>(m_end));
    return true;
}

std::string SpellingSession::Suggestion(std::int16_t n) const
{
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
    return m_sure ? Suggestion(1) : m_word;
}

std::vector<std::string> SpellingSession::ListedSuggestions() const
{
    if (!showSuggestions || m_start < 0)
        return {};
    return {g_suggestions.begin() + (m_sure ? 1 : 0), g_suggestions.end()};
}

std::int16_t SpellingSession::StatusString() const
{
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

std::int16_t SpellingSession::ScriptSpellCheck(std::int16_t showRepeatedWords, std::int16_t ignore)
{
    if (showRepeatedWords != -1)
        showRepeated = showRepeatedWords != 0;
    CheckNextProblem(ignore == 1);
    return StatusString();
}

std::int16_t SpellAlertForError(std::int16_t error)
{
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
    std::string plain = word.substr(0, kUserWordSize - 1);
    if (plain.size() > kUserWordMarkedChars)
        return plain;
    char marked[kUserWordSize] = {};
    std::memcpy(marked, plain.data(), plain.size());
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
    const auto ask = [this](std::int16_t alert) { return m_alert ? m_alert(alert) : 0; };
    if (action == kUserWordRemove) {
        if (RemoveUserWord(language, dictionary, marked.data(), length) != 0) {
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
    error = GetLingError();
    ask(SpellAlertForError(error));
    return error;
}

SpellingSession& TheSpelling()
{
    static SpellingSession session;
    return session;
}
