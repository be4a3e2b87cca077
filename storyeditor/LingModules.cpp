/*
 * Answers the story editor's spelling, hyphenation and language questions from one of two
 * backends, mostly chosen at each call: the module manager while IsLingRunning() holds, otherwise
 * the platform speller and hyphenator opened per language. One static Manager holds the selected
 * language, the check context, the session state and the per-language handles and word sets. A
 * language has to be selected before text is scanned, and a hyphenator loaded before its points
 * are asked for, with one release for each successful load. ResetLingModules closes what is open
 * and clears that state, and RegisterStoryEditorServices publishes many of the functions in the
 * service table.
 */
#include "storyeditor/LingModules.h"

#include "platform/linguistic/Hyphenator.h"
#include "platform/linguistic/Speller.h"
#include "platform/linguistic/WordCheck.h"
#include "storyeditor/LingManager.h"
#include "store/NeutralServices.h"
#include "store/services/StoryEditorServices.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace {

// The kind of the module manager's encoded point that is the engine's best.
constexpr std::uint8_t kLingKindBest = 5;

// The order here is the order LingLanguageList reports. Korean has no pattern name, so without the
// module manager it gets no kLingCodeHyphenation bit and LoadHyphenator answers kErrLingNoPatterns
// for it.
constexpr LingLanguageEntry kLanguages[] = {
    {kLingLanguageEnglish, "en_US", 1252, "en_US", "English"},
    {kLingLanguageGerman, "de_DE", 1252, "de_DE", "German"},
    {kLingLanguageSwissGerman, "de_CH", 1252, "de_CH", "Swiss German"},
    {kLingLanguageKorean, "ko_KR", 949, nullptr, "Korean"},
};

// The state of one language on the plain path, where the module manager is not running. An entry
// appears on first use and lasts until ResetLingModules.
struct Module {
    std::uint32_t speller = 0;  // 0 until opened
    std::uint32_t hyphenator = 0;  // 0 until opened
    // Loads not yet released. LingHyphenationPoints answers only while this is above 0, but the
    // handle stays open at 0, so the next load needs no reopening.
    std::int32_t hyphenatorUses = 0;
    std::set<std::string> userWords;
    std::set<std::string> ignoredWords;
};

// State shared by both backends: modules serves the plain path, while sessionBegun and the
// hyphenation fields record what is held from the module manager, so that each begin is matched by
// one end.
struct Manager {
    std::map<std::int16_t, Module> modules;
    std::int16_t selected = 0;
    std::int16_t defaultLanguage = 0;
    // Carries the previous word and the sentence state from one plain-path scan to the next, so a
    // repeated word can be found across chunks.
    lc::WordCheckContext context;
    bool sessionBegun = false;   // the module manager's spelling session
    // The module manager's hyphenation session while composition holds a hyphenator: its
    // language and the uses held.
    std::int16_t hyphenationLanguage = 0;
    std::int32_t hyphenationUses = 0;
};

// Built on the first call, so it is ready whatever the initialization order of other static
// objects.
Manager& Global()
{
    static Manager manager;
    return manager;
}

// Compares exact bytes, so a word stored as "Teh" does not cover "teh".
bool IsWordOf(const Module& module, const std::string& word)
{
    return module.userWords.count(word) != 0 || module.ignoredWords.count(word) != 0;
}

}  // namespace

const LingLanguageEntry* FindLingLanguage(std::int16_t language)
{
    for (const LingLanguageEntry& entry : kLanguages)
        if (entry.language == language)
            return &entry;
    return nullptr;
}

// Composes the kLingCode bits for a language. With the module manager running, a known language
// without services gives 0; on the plain path it gives at least kLingCodeModule, even when neither
// dictionary nor patterns are found.
std::uint16_t GetLanguageCode(std::int16_t language)
{
    const LingLanguageEntry* entry = FindLingLanguage(language);
    if (!entry)
        return 0;
    if (IsLingRunning()) {
        const std::uint16_t services = GetLanguageServices(language);
        if (services == 0)
            return 0;
        return static_cast<std::uint16_t>(
            kLingCodeModule | ((services & kLingServiceSpelling) ? kLingCodeHasEngine : 0) |
            ((services & kLingServiceHyphenation) ? kLingCodeHyphenation : 0));
    }
    std::uint16_t code = kLingCodeModule;
    if (lc::HasDictionary(entry->dictionary))
        code |= kLingCodeHasEngine;
    if (entry->patterns && lc::HasHyphenationPatterns(entry->patterns))
        code |= kLingCodeHyphenation;
    return code;
}

std::int16_t DefaultLingLanguage()
{
    return Global().defaultLanguage;
}

void SetDefaultLingLanguage(std::int16_t language)
{
    Global().defaultLanguage = language;
}

// Makes the language current for LingWordScan and LingAlternatives. On failure the earlier value
// of selected is kept.
bool SelectLingLanguage(std::int16_t language)
{
    const LingLanguageEntry* entry = FindLingLanguage(language);
    if (!entry)
        return false;
    Manager& manager = Global();
    if (IsLingRunning()) {
        // Through the module manager's spelling session, begun on first use.
        if (!manager.sessionBegun && BeginSpelling() != 0)
            return false;
        // Set before the language is tried: if SetSpellingLanguage fails, the session is still
        // open, and a later call must not begin it a second time.
        manager.sessionBegun = true;
        if (SetSpellingLanguage(language, GetLanguageCodeOf(language)) != 0)
            return false;
        manager.selected = language;
        return true;
    }
    Module& module = manager.modules[language];
    if (module.speller == 0 &&
        lc::OpenSpeller(entry->dictionary, entry->codePage, &module.speller) != lc::kNoErr) {
        module.speller = 0;
        return false;
    }
    // Selecting the same language again keeps the context, so scanning can go on across chunks; a
    // change drops it, since the last word of one language must not count as a repeat in another.
    if (manager.selected != language) {
        manager.context.previousWord.clear();
        manager.context.afterSentenceEnd = false;
    }
    manager.selected = language;
    return true;
}

std::int16_t SelectedLingLanguage()
{
    return Global().selected;
}

// Does nothing and answers 0 when a session is already begun or the module manager is not running,
// so it can be called repeatedly.
std::int16_t BeginLingSpellingSession()
{
    Manager& manager = Global();
    if (manager.sessionBegun || !IsLingRunning())
        return 0;
    if (BeginSpelling() != 0)
        return GetLingError();
    manager.sessionBegun = true;
    return 0;
}

// If the module manager has stopped in the meantime, the flag is simply dropped. On the plain path
// no session was begun, so the selection survives this call.
void EndLingSpellingSession()
{
    Manager& manager = Global();
    if (!manager.sessionBegun)
        return;
    if (IsLingRunning())
        static_cast<void>(EndSpelling());
    manager.sessionBegun = false;
    manager.selected = 0;
}

// Passes the notice to the open spelling session and to the plain path's own context. A break
// forgets only the previous word, so a repeat across it is not reported; a restart also forgets
// that a sentence had ended.
void LingNotice(std::int16_t notice)
{
    Manager& manager = Global();
    if (IsLingRunning() && manager.sessionBegun)
        static_cast<void>(ResetCheckContext(notice == kLingNoticeRestart ? 3 : 1));
    if (notice == kLingNoticeBreak || notice == kLingNoticeRestart)
        manager.context.previousWord.clear();
    if (notice == kLingNoticeRestart)
        manager.context.afterSentenceEnd = false;
}

// Finds the first problem in the chunk and reports its kind, with its place in *offset and
// *wordLength. Both are zeroed first, so the early exits leave no stale place behind.
std::int16_t LingWordScan(const char* chunk, std::int32_t length, std::int32_t* offset,
                          std::int32_t* wordLength)
{
    *offset = 0;
    *wordLength = 0;
    Manager& manager = Global();
    const LingLanguageEntry* entry = FindLingLanguage(manager.selected);
    if (!entry || !chunk || length < 0)
        return kLingScanStop;
    if (IsLingRunning()) {
        // VerifyWord takes an inclusive last character, so an empty chunk would put last before
        // start.
        if (length == 0)
            return kLingScanNone;
        std::int16_t at = 0, size = 0;
        const std::int32_t verdict = VerifyWord(chunk, chunk + length - 1, &at, &size);
        *offset = at;
        *wordLength = size;
        switch (verdict) {
        case 0:
            return kLingScanNone;
        case kLingVerdictMisspelled:
        case 11:
            return kLingScanMisspelled;
        case kLingVerdictRepeated:
            return kLingScanRepeated;
        case kLingVerdictCapital:
            return kLingScanCapital;
        // A negative verdict is a failure and stops the scan; a positive one without a case of its
        // own goes to the caller unchanged.
        default:
            return verdict < 0 ? kLingScanStop : static_cast<std::int16_t>(verdict);
        }
    }
    Module& module = manager.modules[manager.selected];
    if (module.speller == 0)
        return kLingScanStop;

    const auto known = [&module](const std::string& word) { return IsWordOf(module, word); };
    switch (lc::FindWordProblem(module.speller, entry->codePage, chunk, length, &manager.context,
                                known, offset, wordLength)) {
    case lc::WordProblem::Misspelled:
        return kLingScanMisspelled;
    case lc::WordProblem::Repeated:
        return kLingScanRepeated;
    case lc::WordProblem::Capital:
        return kLingScanCapital;
    case lc::WordProblem::Stop:
        return kLingScanStop;
    case lc::WordProblem::None:
        break;
    }
    return kLingScanNone;
}

namespace {

// Describes the latest LingAlternatives call only. It is cleared on entry there and set again only
// on the module manager's path, so plain-path answers are never marked sure.
bool g_alternativesSure = false;

}  // namespace

bool LingAlternativesSure() { return g_alternativesSure; }

std::int16_t LingAlternatives(const char* word, char* buffer, std::int32_t size)
{
    g_alternativesSure = false;
    if (size > 0)
        buffer[0] = '\0';
    Manager& manager = Global();
    if (IsLingRunning()) {
        bool sure = false;
        // GetSuggestions takes a 16-bit size, so a buffer of 40000 bytes is offered as 32767
        // instead of wrapping to a negative number.
        const std::int32_t count =
            word && size > 0
                ? GetSuggestions(word, buffer, static_cast<std::int16_t>(std::min(size, 0x7FFF)),
                                 &sure)
                : -1;
        g_alternativesSure = sure && count > 0;
        return static_cast<std::int16_t>(std::clamp<std::int32_t>(count, -1, INT16_MAX));
    }
    // Looks the entry up with find, because indexing the map would create an empty one for a
    // language that was never opened.
    const auto found = manager.modules.find(manager.selected);
    if (!word || size <= 0 || found == manager.modules.end() || found->second.speller == 0)
        return -1;
    std::uint16_t count = 0;
    if (lc::GetAlternatives(found->second.speller, word, buffer, static_cast<std::size_t>(size),
                            &count) != lc::kNoErr)
        return -1;
    return static_cast<std::int16_t>(std::min<std::uint16_t>(count, INT16_MAX));
}

// Adds or removes a user or ignored word, answering -1 for an unknown language, operation or mode,
// or for a length outside 1 to kMaxWordBytes. On the plain path, adding a word twice or removing
// an absent one still answers 0.
std::int16_t LingWordOp(std::int16_t which, std::int16_t language, const char* word,
                        std::int32_t length, std::int16_t mode)
{
    if (!FindLingLanguage(language) || !word || length <= 0 ||
        static_cast<std::size_t>(length) > lc::kMaxWordBytes)
        return -1;
    if ((which != kLingOpUserDictionary && which != kLingOpIgnore) ||
        (mode != kLingModeAdd && mode != kLingModeRemove))
        return -1;
    if (IsLingRunning()) {
        // The word comes with a length and need not end in NUL; the copy supplies the terminator
        // that IgnoreWord relies on.
        const std::string text(word, static_cast<std::size_t>(length));
        // Ignored words can only be added here, and they go to the session without the language
        // argument.
        if (which == kLingOpIgnore)
            return mode == kLingModeAdd ? IgnoreWord(text.c_str()) : std::int16_t{-1};
        const auto size = static_cast<std::int16_t>(length);
        if (mode == kLingModeRemove)
            return RemoveUserWord(language, kLingDictionaryAnyCase, text.data(), size);
        // A word added again takes the points given now.
        const std::int16_t added = AddUserWord(language, kLingDictionaryAnyCase, text.data(), size);
        // An existing entry would keep its old points, so it is removed and added afresh. If the
        // removal fails, the first add's failure is returned.
        if (added != 0 && GetLingError() == kLingErrWordExists &&
            RemoveUserWord(language, kLingDictionaryAnyCase, text.data(), size) == 0)
            return AddUserWord(language, kLingDictionaryAnyCase, text.data(), size);
        return added;
    }
    Module& module = Global().modules[language];
    std::set<std::string>& words = which == kLingOpUserDictionary ? module.userWords
                                                                  : module.ignoredWords;
    const std::string text(word, static_cast<std::size_t>(length));
    if (mode == kLingModeAdd)
        words.insert(text);
    else
        words.erase(text);
    return 0;
}

// True on both paths, since the plain path serves when the module manager is not running;
// IsLingRunning tells the two apart.
bool LingManagerRunning()
{
    return true;
}

// Takes one use of the language's hyphenator, to be given back with ReleaseHyphenator; a failed
// load takes none. The module manager's session has a single current language: after loading
// English and then German, two uses are held and only German gets points.
lc::ErrCode LoadHyphenator(std::int16_t language)
{
    if (IsLingRunning()) {
        // Through the module manager: its hyphenation session over the language.
        Manager& manager = Global();
        if ((GetLanguageServices(language) & kLingServiceHyphenation) == 0)
            return lc::kErrLingNoPatterns;
        const bool begun = manager.hyphenationUses > 0;
        if (!begun && BeginHyphenation() != 0)
            return GetLingError();
        if ((!begun || manager.hyphenationLanguage != language) &&
            SetHyphenationLanguage(language, GetLanguageCodeOf(language), nullptr) != 0) {
            const std::int16_t error = GetLingError();
            // Ends only a session begun by this very call; an older one still belongs to its
            // earlier holders.
            if (!begun)
                static_cast<void>(EndHyphenation());
            return error != 0 ? error : lc::kErrLingNoPatterns;
        }
        manager.hyphenationLanguage = language;
        ++manager.hyphenationUses;
        return lc::kNoErr;
    }
    const LingLanguageEntry* entry = FindLingLanguage(language);
    if (!entry || !entry->patterns)
        return lc::kErrLingNoPatterns;
    Module& module = Global().modules[language];
    if (module.hyphenator == 0) {
        if (lc::ErrCode err = lc::OpenHyphenator(entry->patterns, entry->codePage,
                                                 &module.hyphenator);
            err != lc::kNoErr) {
            module.hyphenator = 0;
            return err;
        }
    }
    ++module.hyphenatorUses;
    return lc::kNoErr;
}

// While session uses are held, the language argument is not consulted: any release lowers the
// shared count, and the last one ends the session.
void ReleaseHyphenator(std::int16_t language)
{
    Manager& manager = Global();
    if (manager.hyphenationUses > 0) {
        if (--manager.hyphenationUses == 0) {
            static_cast<void>(EndHyphenation());
            manager.hyphenationLanguage = 0;
        }
        return;
    }
    const auto found = manager.modules.find(language);
    if (found != manager.modules.end() && found->second.hyphenatorUses > 0)
        --found->second.hyphenatorUses;
}

// Fills one byte per character with the kind of break point there, or 0. False means no hyphenator
// is loaded for this language, or the engine refused the word.
bool LingHyphenationPoints(std::int16_t language, std::uint16_t options, const char* word,
                           std::int32_t length, std::uint8_t* points)
{
    if (!points || length <= 0)
        return false;
    std::fill(points, points + std::min<std::int32_t>(
                                   length, static_cast<std::int32_t>(lc::kMaxHyphenationWord)),
              std::uint8_t{0});
    Manager& manager = Global();
    if (manager.hyphenationUses > 0) {
        // The length is checked before the call because it is narrowed to 16 bits and only the
        // first kMaxHyphenationWord points were cleared.
        if (manager.hyphenationLanguage != language ||
            length > static_cast<std::int32_t>(lc::kMaxHyphenationWord) ||
            HyphenateWord(options, word, static_cast<std::int16_t>(length), points) != 0)
            return false;   // every point still 0
        // The engine's best points are its patterns' (or the user dictionary's): composition
        // takes them as the dictionary's kind, as it does the patterns' on the plain path.
        for (std::int32_t i = 0; i < length; ++i)
            if (points[i] != 0)
                points[i] = (points[i] & 0x07) == kLingKindBest ? kHyphenPointDictionary
                                                                : static_cast<std::uint8_t>(points[i] & 0x07);
        return true;
    }
    const auto found = manager.modules.find(language);
    if (found == manager.modules.end() || found->second.hyphenator == 0 ||
        found->second.hyphenatorUses == 0)
        return false;
    if (lc::HyphenationPoints(found->second.hyphenator, word, static_cast<std::size_t>(length),
                              points, nullptr) != lc::kNoErr)
        return false;
    // The patterns are the module's dictionary: their points are of the dictionary's kind,
    // which a paragraph's default hyphenation setting breaks at (the plain kind is kept for
    // points found by rule alone, which only the most liberal setting uses).
    for (std::int32_t i = 0; i < length && i < static_cast<std::int32_t>(lc::kMaxHyphenationWord);
         ++i)
        if (points[i] == lc::kHyphenPointPlain)
            points[i] = kHyphenPointDictionary;
    return true;
}

bool LingLanguageName(std::int16_t language, char* name, std::int32_t size)
{
    if (!name || size <= 0)
        return false;
    name[0] = '\0';
    const LingLanguageEntry* entry = FindLingLanguage(language);
    if (!entry)
        return false;
    // One byte is kept for the NUL: with size 8, "Swiss German" can become at most "Swiss G".
    const std::size_t room = static_cast<std::size_t>(
        std::min<std::int32_t>(size - 1, kLingLanguageNameMax));
    const std::size_t n = std::min(std::strlen(entry->name), room);
    std::memcpy(name, entry->name, n);
    name[n] = '\0';
    return true;
}

// Returns the number of languages known, not of rows written: with capacity 2, two rows are filled
// and the answer is 4. A null out just counts.
std::int32_t LingLanguageList(LingLanguageListEntry* out, std::int32_t capacity)
{
    std::int32_t count = 0;
    for (const LingLanguageEntry& entry : kLanguages) {
        if (out && count < capacity) {
            LingLanguageListEntry& row = out[count];
            row = LingLanguageListEntry{};
            row.language = entry.language;
            row.services = GetLanguageCode(entry.language);
            (void)LingLanguageName(entry.language, row.name, sizeof row.name);
        }
        ++count;
    }
    return count;
}

bool FindLingLanguageByName(const char* name, std::int16_t* language)
{
    if (language)
        *language = 0;
    if (!name || !language)
        return false;
    for (const LingLanguageEntry& entry : kLanguages) {
        // The table name goes through LingLanguageName first, so a name shortened by its length
        // limit is compared in its shortened form. The match is case-sensitive.
        char known[kLingListNameSize] = {};
        if (LingLanguageName(entry.language, known, sizeof known) && std::strcmp(known, name) == 0) {
            *language = entry.language;
            return true;
        }
    }
    return false;
}

// The handles must be closed before the state is overwritten, as nothing else remembers them.
// Default language, selection and word sets are lost too.
void ResetLingModules()
{
    Manager& manager = Global();
    for (auto& [language, module] : manager.modules) {
        if (module.speller != 0)
            (void)lc::CloseSpeller(module.speller);
        if (module.hyphenator != 0)
            (void)lc::CloseHyphenator(module.hyphenator);
    }
    if (manager.sessionBegun && IsLingRunning())
        static_cast<void>(EndSpelling());
    // One end is enough however many uses are held, because the session was begun only for the
    // first.
    if (manager.hyphenationUses > 0 && IsLingRunning())
        static_cast<void>(EndHyphenation());
    manager = Manager{};
}

lc::ErrCode RegisterStoryEditorServices()
{
    const StoryEditorServices* current = nullptr;
    // Starts from a copy of the registered table, or the neutral one if there is none, so entries
    // not set below keep their present functions.
    StoryEditorServices table =
        GetServices(&current) == lc::kNoErr ? *current : NeutralStoryEditor();
    table.getLanguageCode = &GetLanguageCode;
    table.defaultLingLanguage = &DefaultLingLanguage;
    table.selectLingLanguage = &SelectLingLanguage;
    table.lingNotice = &LingNotice;
    table.lingWordScan = &LingWordScan;
    table.lingAlternatives = &LingAlternatives;
    table.lingWordOp = &LingWordOp;
    table.lingManagerRunning = &LingManagerRunning;
    table.loadHyphenator = &LoadHyphenator;
    table.releaseHyphenator = &ReleaseHyphenator;
    table.hyphenationPoints = &LingHyphenationPoints;
    table.languageName = &LingLanguageName;
    table.languageList = &LingLanguageList;
    table.findLanguageByName = &FindLingLanguageByName;
    return RegisterServices(table);
}
