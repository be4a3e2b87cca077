// The program's own engine module for the linguistic module manager: spelling over the
// system's hunspell dictionaries and hyphenation over its libhyphen pattern files (both
// through platform/linguistic), and a user dictionary per language in the user's
// configuration folder ($XDG_CONFIG_HOME/lc65k/userdict/<language code>.txt, else under
// $HOME/.config). Built as a loadable module (engine.lcling) and found by the manager in the
// module folder of the installation.
//
// A user dictionary file holds one word a line: the word, then for each hyphenation point a
// space and <position>:<class>. A file that does not read so is refused as damaged
// (kErrUserDictionaryDamaged) and left as it is.
#include "storyeditor/LingEngine.h"
#include "storyeditor/LingUserDictionary.h"

#include "platform/linguistic/Hyphenator.h"
#include "platform/linguistic/Speller.h"
#include "platform/linguistic/WordCheck.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::int16_t kErrEngine = 0x7060;
constexpr std::int16_t kErrEngineNoService = 0x7002;

struct Language {
    std::int16_t id;
    const char* code;
    std::uint32_t codePage;
    bool hyphenates;
};
// This is the upper bound of what is offered: EnumLanguages still asks, row by row, whether a
// dictionary or patterns are installed. The Korean row has hyphenates false, so it is not asked
// about patterns.
constexpr Language kLanguages[] = {
    {1, "en_US", 1252, true},
    {4, "de_DE", 1252, true},
    {5, "de_CH", 1252, true},
    {20, "ko_KR", 949, false},
};
// Family bits: Latin 0x2000, Korean 0x4000; one byte a character in the code page.
constexpr std::uint16_t CodeOf(const Language& l)
{
    // The id fills the low bits, so ids must stay below 0x0800 to keep clear of the width bits.
    // en_US gives 0x2000 | 1 = 0x2001, ko_KR 0x4000 | 20 = 0x4014.
    return static_cast<std::uint16_t>((l.codePage == 949 ? 0x4000 : 0x2000) | l.id);
}

const Language* FindLanguage(std::int16_t id)
{
    for (const Language& l : kLanguages)
        if (l.id == id)
            return &l;
    return nullptr;
}

// State for one language, shared by its spelling, hyphenation and user dictionary services. It
// lives until the last open is given back or Terminate runs, so ignored words and the checking
// context end with it.
struct OpenLanguage {
    const Language* language = nullptr;
    std::uint32_t speller = 0;
    std::uint32_t hyphenator = 0;
    UserWords userWords;
    bool userLoaded = false;
    std::set<std::string> ignored;
    lc::WordCheckContext context;
    int opens = 0;
};

// Keyed by language id. The handle given out is the address of the OpenLanguage, so an entry must
// not be replaced while one of its services is open.
std::map<std::int16_t, std::unique_ptr<OpenLanguage>> g_open;

// A variable that is unset, empty or not an absolute path is passed over. With neither usable the
// result is empty and EnsureUserWords starts without words.
std::string UserDictionaryPath(const Language& l)
{
    std::string base;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        base = config;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        base = std::string(home) + "/.config";
    else
        return {};
    return base + "/lc65k/userdict/" + l.code + ".txt";
}

// Reads the file on first need. userLoaded is set only after success, so after a failure the next
// call tries again and picks up a file put right in the meantime.
std::int16_t EnsureUserWords(OpenLanguage* open)
{
    if (open->userLoaded)
        return 0;
    const std::string path = UserDictionaryPath(*open->language);
    if (!path.empty())
        if (const std::int16_t status = LoadUserWords(path, &open->userWords); status != 0)
            return status;
    open->userLoaded = true;
    return 0;
}

// The handle is compared with the addresses in g_open and followed only if it matches one of them.
OpenLanguage* Of(std::uintptr_t handle)
{
    for (auto& [id, open] : g_open)
        if (reinterpret_cast<std::uintptr_t>(open.get()) == handle)
            return open.get();
    return nullptr;
}

// ---- Module-level entries ------------------------------------------------------------------

void Terminate(std::uintptr_t)
{
    // OpenLanguage has no destructor that closes its engines, so clearing the map alone would
    // leave spellers and hyphenators open.
    for (auto& [id, open] : g_open) {
        if (open->speller)
            static_cast<void>(lc::CloseSpeller(open->speller));
        if (open->hyphenator)
            static_cast<void>(lc::CloseHyphenator(open->hyphenator));
    }
    g_open.clear();
}

std::int16_t GetModuleInfo(std::uintptr_t, LingModuleInfo* info)
{
    const char name[] = "hunspell and libhyphen";
    // sizeof counts the NUL, so the length byte is 22, while the copy below takes 23 bytes and
    // ends the name with its NUL.
    info->name[0] = sizeof name - 1;
    std::memcpy(info->name + 1, name, sizeof name);
    info->version[0] = 3;
    std::memcpy(info->version + 1, "1.0", 4);
    const std::uint16_t services = 0x0007;
    info->services[0] = static_cast<std::uint8_t>(services);
    info->services[1] = static_cast<std::uint8_t>(services >> 8);
    info->cost = 4;
    // The manager adds the first three together (120 units) when it works out how many languages
    // may be open, and counts the fourth separately.
    const std::uint8_t need[4] = {40, 40, 40, 1};
    std::memcpy(info->need, need, 4);
    std::memcpy(info->minimumNeed, need, 4);
    return 0;
}

// The position in kLanguages, kept between calls: a nonzero `first` starts over, a zero one goes
// on after the row returned last. Two enumerations cannot be interleaved.
std::size_t g_next = 0;
std::int16_t EnumLanguages(std::uintptr_t, std::int16_t first, std::int16_t* id,
                           std::uint16_t* code, std::uint16_t* services)
{
    if (first)
        g_next = 0;
    while (g_next < std::size(kLanguages)) {
        const Language& l = kLanguages[g_next++];
        // Either kind of data brings the user dictionary with it, as its words serve both checking
        // and hyphenation. With a dictionary but no patterns en_US offers 4 | 1 = 5.
        std::uint16_t offered = 0;
        if (lc::HasDictionary(l.code))
            offered |= kLingServiceSpelling | kLingServiceUserDictionary;
        if (l.hyphenates && lc::HasHyphenationPatterns(l.code))
            offered |= kLingServiceHyphenation | kLingServiceUserDictionary;
        if (offered == 0)
            continue;
        *id = l.id;
        *code = CodeOf(l);
        *services = offered;
        return 0;
    }
    return -2;
}

std::int16_t OpenService(std::uintptr_t, std::uint16_t service, std::int16_t id,
                         std::uint8_t* usage, std::uintptr_t* handle)
{
    const Language* language = FindLanguage(id);
    if (!language)
        return kErrEngineNoService;
    auto& open = g_open[id];
    if (!open) {
        open = std::make_unique<OpenLanguage>();
        open->language = language;
    }
    std::int16_t status = 0;
    // A speller that is open already is kept. After a failure the field goes back to 0, which the
    // other functions read as not open.
    if (service == kLingServiceSpelling && open->speller == 0 &&
        lc::OpenSpeller(language->code, language->codePage, &open->speller) != lc::kNoErr) {
        open->speller = 0;
        status = kErrEngine;
    }
    if (service == kLingServiceHyphenation && open->hyphenator == 0 &&
        lc::OpenHyphenator(language->code, language->codePage, &open->hyphenator) != lc::kNoErr) {
        open->hyphenator = 0;
        status = kErrEngine;
    }
    // Spelling and hyphenation go on without the words of a damaged user dictionary; editing
    // it is refused.
    if (status == 0 && service == kLingServiceUserDictionary)
        status = EnsureUserWords(open.get());
    else if (status == 0)
        static_cast<void>(EnsureUserWords(open.get()));
    if (status != 0)
        return status;
    // Counts successful opens only, so CloseService is due once for each of them.
    ++open->opens;
    // Bytes 0 to 2 keep the figures the manager passed in, and it books those.
    usage[3] = 1;
    *handle = reinterpret_cast<std::uintptr_t>(open.get());
    return 0;
}

std::int16_t CloseService(std::uintptr_t handle, std::uint16_t service)
{
    OpenLanguage* open = Of(handle);
    if (!open)
        return kErrEngine;
    if (service == kLingServiceSpelling && open->speller) {
        static_cast<void>(lc::CloseSpeller(open->speller));
        open->speller = 0;
    }
    if (service == kLingServiceHyphenation && open->hyphenator) {
        static_cast<void>(lc::CloseHyphenator(open->hyphenator));
        open->hyphenator = 0;
    }
    // The entry outlives a single service and goes with the last open; `open` is dangling after
    // the erase.
    if (--open->opens <= 0)
        g_open.erase(open->language->id);
    return 0;
}

// ---- The user dictionary ------------------------------------------------------------------

std::int16_t AddWord(std::uintptr_t handle, std::int16_t dictionary, const void* word,
                     std::int16_t length, const std::uint8_t* points)
{
    OpenLanguage* open = Of(handle);
    if (!open || length <= 0 || static_cast<std::size_t>(length) > lc::kMaxWordBytes)
        return kErrEngine;
    if (const std::int16_t status = EnsureUserWords(open); status != 0)
        return status;
    std::string text(static_cast<const char*>(word), static_cast<std::size_t>(length));
    // In the file a space separates a word from its points and a line ends the entry, so a word
    // with a space or control character could not be read back.
    for (const char c : text)
        if (static_cast<unsigned char>(c) <= 32)
            return kErrEngine;
    // Both dictionaries share one map and one file. The any-case one differs in that the word is
    // lowered before it is stored.
    if (dictionary != kLingDictionaryExactCase)
        text = lc::LowerWord(text);
    if (open->userWords.count(text) != 0)
        return kLingErrWordExists;
    UserWord entry;
    // Copies {position, flags} pairs up to the end mark, at most 29, and keeps only the class
    // bits. For "data~base" the manager sends 4, 0xC0, 0xFF and the entry holds {4, 0xC0}.
    for (std::size_t i = 0; i < 58 && points[i] != kLingPointsEnd; i += 2) {
        entry.points.push_back(points[i]);
        entry.points.push_back(points[i + 1] & 0xC0);
    }
    // The change is made on a copy and saved first, so if saving fails the words in memory stay as
    // they were and the failure is returned.
    auto words = open->userWords;
    words[text] = entry;
    if (const std::int16_t status = SaveUserWords(UserDictionaryPath(*open->language), words);
        status != 0)
        return status;
    open->userWords = std::move(words);
    return 0;
}

// Removes the word as typed, else (from the any-case dictionary) its lower-case entry.
std::int16_t RemoveWord(std::uintptr_t handle, std::int16_t dictionary, const void* word,
                        std::int16_t length)
{
    OpenLanguage* open = Of(handle);
    if (!open || length <= 0)
        return kErrEngine;
    if (const std::int16_t status = EnsureUserWords(open); status != 0)
        return status;
    std::string text(static_cast<const char*>(word), static_cast<std::size_t>(length));
    if (open->userWords.count(text) == 0 && dictionary != kLingDictionaryExactCase)
        text = lc::LowerWord(text);
    if (open->userWords.count(text) == 0)
        return kLingErrWordMissing;
    auto words = open->userWords;
    words.erase(text);
    if (const std::int16_t status = SaveUserWords(UserDictionaryPath(*open->language), words);
        status != 0)
        return status;
    open->userWords = std::move(words);
    return 0;
}

// ---- Hyphenation ---------------------------------------------------------------------------

std::int16_t Activate(std::uintptr_t handle, std::uintptr_t* instance, std::uint32_t* extra)
{
    // An instance is the open language itself, so hyphenation and spelling share its words, and
    // Deactivate has nothing to release.
    if (!Of(handle))
        return kErrEngine;
    *instance = handle;
    if (extra)
        *extra = 0;
    return 0;
}
std::int16_t ActivateSpelling(std::uintptr_t handle, std::uintptr_t* instance)
{
    return Activate(handle, instance, nullptr);
}
std::int16_t Deactivate(std::uintptr_t) { return 0; }

std::int16_t Hyphenate(std::uintptr_t instance, std::uint16_t, const void* word,
                       std::int16_t length, std::uint8_t* points, std::int16_t pointsSize)
{
    OpenLanguage* open = Of(instance);
    if (!open || pointsSize < 2)
        return kErrEngine;
    std::int16_t at = 0;
    const auto put = [&](std::uint8_t position, std::uint8_t klass) {
        // Asks for two bytes for the pair and keeps room for the end mark; further points are
        // dropped. In 30 bytes 14 points fit: the last at 26 and 27, the end mark at 28.
        if (at + 4 <= pointsSize) {
            points[at++] = position;
            points[at++] = klass;
        }
    };
    const std::string text(static_cast<const char*>(word),
                           static_cast<std::size_t>(std::max<std::int16_t>(length, 0)));
    // The word as written is looked up before its lower-case form, so an entry stored with
    // capitals can have points of its own.
    const auto user = open->userWords.find(text);
    const auto lowerUser = open->userWords.find(lc::LowerWord(text));
    const auto found = user != open->userWords.end() ? user : lowerUser;
    // A user word replaces the patterns completely: one entered without markers has no points and
    // is not hyphenated at all.
    if (found != open->userWords.end()) {
        for (std::size_t i = 0; i + 1 < found->second.points.size(); i += 2)
            put(found->second.points[i], found->second.points[i + 1]);
    } else if (open->hyphenator && length > 0 &&
               static_cast<std::size_t>(length) <= lc::kMaxHyphenationWord) {
        // A nonzero entry at index i becomes the 1-based position i + 1, so index 3 gives 4. If
        // the lookup fails, the list stays empty and the call still succeeds.
        std::uint8_t plain[lc::kMaxHyphenationWord] = {};
        if (lc::HyphenationPoints(open->hyphenator, text.data(), text.size(), plain, nullptr) ==
            lc::kNoErr)
            for (std::int16_t i = 0; i < length; ++i)
                if (plain[i] != 0)
                    put(static_cast<std::uint8_t>(i + 1), kLingPointBest);
    }
    points[at] = kLingPointsEnd;
    return 0;
}

// ---- Spelling ------------------------------------------------------------------------------

std::int32_t Verify(std::uintptr_t instance, const char* start, const char* last,
                    std::int16_t* offset, std::int16_t* length)
{
    OpenLanguage* open = Of(instance);
    if (!open || !open->speller)
        return kErrEngine;
    const auto known = [open](const std::string& word) {
        return open->userWords.count(word) != 0 || open->ignored.count(word) != 0;
    };
    std::int32_t at = 0, size = 0;
    // `last` points at the last character, not past it, hence the + 1. The count is held to 0x7FFF
    // so that offset and length fit their 16-bit results.
    const std::int32_t count = static_cast<std::int32_t>(std::min<std::ptrdiff_t>(last - start + 1, 0x7FFF));
    const lc::WordProblem problem = lc::FindWordProblem(
        open->speller, open->language->codePage, start, count, &open->context, known, &at, &size);
    *offset = static_cast<std::int16_t>(at);
    *length = static_cast<std::int16_t>(size);
    switch (problem) {
    case lc::WordProblem::Misspelled:
        return kLingVerdictMisspelled;
    case lc::WordProblem::Repeated:
        return kLingVerdictRepeated;
    case lc::WordProblem::Capital:
        return kLingVerdictCapital;
    case lc::WordProblem::Stop:
        return kErrEngine;
    case lc::WordProblem::None:
        break;
    }
    return 0;
}

std::int16_t ResetContext(std::uintptr_t instance, std::int16_t kind)
{
    OpenLanguage* open = Of(instance);
    if (!open)
        return kErrEngine;
    // The context carries over from one Verify to the next. Kind 3 drops both parts; another kind
    // forgets only the previous word.
    open->context.previousWord.clear();
    if (kind == 3)
        open->context.afterSentenceEnd = false;
    return 0;
}

std::int32_t Suggest(std::uintptr_t instance, const char* word, char* buffer, std::int16_t size,
                     std::int16_t* sure)
{
    OpenLanguage* open = Of(instance);
    *sure = 0;
    if (!open || !open->speller || size <= 0)
        return kErrEngine;
    std::uint16_t count = 0;
    if (lc::GetAlternatives(open->speller, word, buffer, static_cast<std::size_t>(size), &count) !=
        lc::kNoErr)
        return kErrEngine;
    return count;
}

std::int16_t Ignore(std::uintptr_t instance, const char* word)
{
    OpenLanguage* open = Of(instance);
    if (!open || !word)
        return kErrEngine;
    // Held in memory and matched with its case; the user dictionary file is not touched.
    open->ignored.insert(word);
    return 0;
}

std::int16_t LearnReplacement(std::uintptr_t instance, const char*, const char*)
{
    return Of(instance) ? std::int16_t{0} : kErrEngine;
}

// Filled by position, so the order must match LingEngineTable, with null for entries not offered.
// The version goes into the high half, 3 << 16, where LoadModule looks for it.
const LingEngineTable kTable = {
    kLingEngineVersion << 16, &Terminate, &GetModuleInfo, &EnumLanguages, nullptr,
    &OpenService, &CloseService, &AddWord, &RemoveWord, nullptr, nullptr,
    &Activate, &Deactivate, &Hyphenate, nullptr, nullptr,
    &ActivateSpelling, &Deactivate, &Verify, &ResetContext, &Suggest,
    nullptr, nullptr, nullptr, &Ignore, &LearnReplacement,
};

}  // namespace

// Exported under its plain C name so that dlsym finds it. The state is in file-level variables, so
// the context is just a token that the entries ignore.
extern "C" __attribute__((visibility("default"))) const LingEngineTable* LingModuleEntry(
    const std::uint8_t*, const std::uint8_t*, const std::uint8_t*, const std::uint8_t*,
    const std::uint8_t*, std::int16_t, LingReporter, std::uintptr_t* context)
{
    *context = 1;
    return &kTable;
}
