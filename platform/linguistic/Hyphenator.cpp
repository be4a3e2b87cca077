/*
 * Finds where a word may be broken by running it through libhyphen with its language's patterns.
 * Opening a language loads the patterns from a compiled copy or the pattern file, sets up a
 * converter if they are not in UTF-8, and files the engine under a handle. A query then takes the
 * word from code page bytes to code points, to lower case and to the patterns' encoding, and maps
 * the engine's answer back to one code per input byte. One mutex guards the folders, the load
 * counters and the handle table, and the functions that read a folder setting take it themselves.
 */
#include "platform/linguistic/Hyphenator.h"

#include "platform/base/CodePage.h"
#include "platform/base/HandleSeeds.h"
#include "platform/base/HandleTable.h"
#include "platform/linguistic/CompiledPatterns.h"
#include "platform/linguistic/LingFiles.h"

#include <hyphen.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iconv.h>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace lc {
namespace {

// Neither part of a broken word is shorter than this many characters.
constexpr int kMinPartChars = 2;

struct DictFree {
    void operator()(HyphenDict* dict) const { hnj_hyphen_free(dict); }
};

// Owns everything one handle needs. The table holds it by unique_ptr, and since the descriptor is
// closed in the destructor there must be only one owner.
struct Hyphenator {
    // The patterns as the engine built them from the file, or as read from a compiled copy;
    // `dict` is the one of the two there is.
    std::unique_ptr<HyphenDict, DictFree> built;
    // Frees its own memory, so a dictionary from here must not end up in `built`, whose deleter is
    // hnj_hyphen_free.
    std::unique_ptr<ling::CompiledPatterns> compiled;
    // Does not own what it points at; it is valid as long as `built` or `compiled` is.
    HyphenDict* dict = nullptr;
    std::uint32_t codePage = 0;
    // UTF-8 -> the pattern file's encoding; unused for a UTF-8 file.
    iconv_t toPatterns = reinterpret_cast<iconv_t>(-1);

    ~Hyphenator()
    {
        if (toPatterns != reinterpret_cast<iconv_t>(-1))
            iconv_close(toPatterns);
    }
};

// The lock is a plain std::mutex, not a recursive one: code that holds it must not call
// HyphenationFolder, HyphenationCacheFolder, PatternPath or LoadPatterns, which lock it again.
struct State {
    std::mutex lock;
    std::string folder;
    std::string cacheFolder;
    HandleTable<Hyphenator> hyphenators{lc::kHyphenatorSeed};
    std::map<std::string, PatternLoads, std::less<>> loads;
};

State& Global()
{
    static State state;
    return state;
}


// Puts the code into the path unchecked; OpenHyphenator and HasHyphenationPatterns run
// IsLanguageCode on it first, so that no '/' or '.' can lead out of the folder. Takes the state's
// lock through HyphenationFolder.
std::string PatternPath(std::string_view languageCode)
{
    return HyphenationFolder() + "/hyph_" + std::string(languageCode) + ".dic";
}

// The user's cache folder for compiled copies: $XDG_CACHE_HOME/lc65k/hyphen, else
// $HOME/.cache/lc65k/hyphen; empty (no copies) without either.
std::string DefaultCacheFolder()
{
    // A relative value is passed over as if unset, so the copies do not depend on the current
    // directory.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/')
        return std::string(cache) + "/lc65k/hyphen";
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return std::string(home) + "/.cache/lc65k/hyphen";
    return {};
}

// The language's patterns: the compiled copy when it is a sound copy of the pattern file as
// it is now, else built from the file, and the copy written again for the next process.
ErrCode LoadPatterns(std::string_view languageCode, Hyphenator* engine)
{
    const std::string path = PatternPath(languageCode);
    const std::string cacheFolder = HyphenationCacheFolder();
    ling::SourceStamp source;
    // The stamp is taken before the patterns are read. If the file changes while the engine is
    // building, the copy carries the older stamp and the next process refuses it; a stamp taken
    // afterwards could pass old patterns off as current.
    const bool cached = !cacheFolder.empty() && ling::StampOf(path, &source);
    const std::string copy = cacheFolder + "/hyph_" + std::string(languageCode) + ".lcpat";
    if (cached) {
        engine->compiled = ling::ReadCompiledPatterns(copy, source);
        if (engine->compiled) {
            engine->dict = engine->compiled->Dict();
            State& state = Global();
            std::lock_guard guard(state.lock);
            ++state.loads[std::string(languageCode)].fromCompiledCopy;
            return kNoErr;
        }
    }
    engine->built.reset(hnj_hyphen_load(path.c_str()));
    if (!engine->built)
        return Fail(kErrLingBadPatterns);
    engine->dict = engine->built.get();
    {
        // The lock is held for the counter alone; building can take seconds, and queries on other
        // handles go on meanwhile.
        State& state = Global();
        std::lock_guard guard(state.lock);
        ++state.loads[std::string(languageCode)].fromPatternFile;
    }
    // `cached` also tells that `source` was filled in. A failed write does not fail the load.
    if (cached)
        IgnoreCode(ling::WriteCompiledPatterns(*engine->dict, source, copy),
                   "without a copy the next process builds the patterns again");
    return kNoErr;
}


// Decodes well-formed UTF-8 (as CodePageToUtf8 writes it) into code points.
std::vector<char32_t> DecodeUtf8(const std::string& text)
{
    // The lead byte gives the number of continuation bytes and the top bits, and each continuation
    // byte adds six more. For 0xC3 0xA4, 0xC3 & 0x1F is 3, and (3 << 6) | 0x24 is 0xE4, "ä".
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t cp = c;
        if (c >= 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else if (c >= 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        }
        // A sequence cut off by the end of the text empties the whole result, which the caller
        // notices because the count no longer matches the word's length.
        if (i + static_cast<std::size_t>(extra) >= text.size())
            return {};
        for (int k = 1; k <= extra; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// The reverse of DecodeUtf8 for one code point: 0xE4 gives 0xC3 0xA4, and 0x20AC gives 0xE2 0x82
// 0xAC.
void AppendUtf8(char32_t cp, std::string* out)
{
    if (cp < 0x80) {
        out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// The patterns are written in lower case. The letters of the single-byte code pages: Latin-1,
// Latin Extended-A, Greek and Cyrillic capitals.
char32_t ToLower(char32_t cp)
{
    if (cp >= 'A' && cp <= 'Z')
        return cp + 0x20;
    // 0xC4 "Ä" becomes 0xE4 "ä". 0xD7 is the multiplication sign in the middle of the capitals and
    // has no lower case.
    if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7)
        return cp + 0x20;
    if (cp >= 0x100 && cp <= 0x137 && (cp & 1) == 0)
        return cp + 1;
    // In this stretch the capital has the odd code, as 0x141 "Ł" before 0x142 "ł"; from 0x14A it
    // is the even one again, and from 0x179 the odd.
    if (cp >= 0x139 && cp <= 0x148 && (cp & 1) == 1)
        return cp + 1;
    if (cp >= 0x14A && cp <= 0x177 && (cp & 1) == 0)
        return cp + 1;
    // The lower case of "Ÿ" lies back in Latin-1, outside the pairs around it.
    if (cp == 0x178)
        return 0xFF;
    if (cp >= 0x179 && cp <= 0x17E && (cp & 1) == 1)
        return cp + 1;
    // 0x3A2 is unassigned: the capital that would stand there belongs to final sigma, which has
    // none.
    if (cp >= 0x391 && cp <= 0x3AB && cp != 0x3A2)
        return cp + 0x20;
    if (cp >= 0x410 && cp <= 0x42F)
        return cp + 0x20;
    // These Cyrillic capitals lie 0x50 below their small letters, not 0x20: 0x401 "Ё" becomes
    // 0x451 "ё".
    if (cp >= 0x400 && cp <= 0x40F)
        return cp + 0x50;
    return cp;
}

// One character into the pattern file's encoding, appended to *out; false when the encoding
// lacks it.
bool AppendInPatternEncoding(Hyphenator& engine, char32_t cp, std::string* out)
{
    std::string utf8;
    AppendUtf8(cp, &utf8);
    if (engine.dict->utf8) {
        out->append(utf8);
        return true;
    }
    // Puts the descriptor back into its initial state, so that nothing left by an earlier
    // character, or by a failed conversion, affects this one.
    iconv(engine.toPatterns, nullptr, nullptr, nullptr, nullptr);
    char* src = utf8.data();
    std::size_t srcLeft = utf8.size();
    char buffer[8];
    char* dst = buffer;
    std::size_t dstLeft = sizeof buffer;
    if (iconv(engine.toPatterns, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1))
        return false;
    // A character that converts to no bytes counts as lacking. The caller relies on at least one
    // byte per character when it computes the offset of the last one.
    if (dst == buffer)
        return false;
    out->append(buffer, static_cast<std::size_t>(dst - buffer));
    return true;
}

// Frees what the pattern engine allocated for a word with replacements.
void FreeReplacements(char** rep, int* pos, int* cut, std::size_t size)
{
    // `rep` is an array of `size` strings, each allocated on its own and null where there is no
    // replacement. All three pointers may be null, for a word without replacements.
    if (rep) {
        for (std::size_t i = 0; i < size; ++i)
            std::free(rep[i]);
        std::free(rep);
    }
    std::free(pos);
    std::free(cut);
}

}  // namespace

void SetHyphenationFolder(std::string folder)
{
    State& state = Global();
    std::lock_guard guard(state.lock);
    state.folder = std::move(folder);
}

std::string HyphenationFolder()
{
    State& state = Global();
    std::lock_guard guard(state.lock);
    return ling::EngineFolder(state.folder, "LC_HYPHENATION_DIR", "/usr/share/hyphen");
}

void SetHyphenationCacheFolder(std::string folder)
{
    State& state = Global();
    std::lock_guard guard(state.lock);
    state.cacheFolder = std::move(folder);
}

// The default is worked out anew on each call and not stored, so a later change of the environment
// takes effect.
std::string HyphenationCacheFolder()
{
    State& state = Global();
    std::lock_guard guard(state.lock);
    return state.cacheFolder.empty() ? DefaultCacheFolder() : state.cacheFolder;
}

PatternLoads HyphenationPatternLoads(std::string_view languageCode)
{
    State& state = Global();
    std::lock_guard guard(state.lock);
    // Looks up without inserting, so asking about a language that was never loaded gives zeros and
    // leaves no entry behind.
    const auto found = state.loads.find(languageCode);
    return found == state.loads.end() ? PatternLoads{} : found->second;
}

bool HasHyphenationPatterns(std::string_view languageCode)
{
    return ling::IsLanguageCode(languageCode) && ling::IsReadableFile(PatternPath(languageCode));
}

// The handle is written last: on every failure *outId stays 0. The patterns are loaded before the
// lock is taken, because LoadPatterns locks for itself.
ErrCode OpenHyphenator(std::string_view languageCode, std::uint32_t codePage,
                       std::uint32_t* outId)
{
    *outId = 0;
    if (!HasHyphenationPatterns(languageCode))
        return kErrLingNoPatterns;
    {
        std::string probe;
        // Converts one letter just to learn whether the code page is known, before any time is
        // spent on loading patterns.
        if (CodePageToUtf8("a", codePage, &probe) != kNoErr)
            return Fail(kErrRefused);
    }
    auto engine = std::make_unique<Hyphenator>();
    engine->codePage = codePage;
    if (ErrCode err = LoadPatterns(languageCode, engine.get()); err != kNoErr)
        return err;
    if (!engine->dict->utf8) {
        // The name is cut at the end of its array at the latest, so iconv_open cannot read past
        // it.
        engine->dict->cset[MAX_NAME - 1] = '\0';
        engine->toPatterns = iconv_open(engine->dict->cset, "UTF-8");
        if (engine->toPatterns == reinterpret_cast<iconv_t>(-1))
            return Fail(kErrLingBadPatterns);
    }

    State& state = Global();
    std::lock_guard guard(state.lock);
    const std::uint32_t id = state.hyphenators.Add(std::move(engine));
    if (id == 0)
        return Fail(kErrNoMemory);
    *outId = id;
    return kNoErr;
}

ErrCode CloseHyphenator(std::uint32_t id)
{
    State& state = Global();
    // Declared outside the locked block so that the engine is destroyed after the lock is
    // released. HyphenationPoints holds the lock for its whole run, so an engine cannot be closed
    // under a running query.
    std::unique_ptr<Hyphenator> engine;
    {
        std::lock_guard guard(state.lock);
        engine = state.hyphenators.Take(id);
    }
    return engine ? kNoErr : Fail(kErrBadHandle);
}

ErrCode HyphenationPoints(std::uint32_t id, const char* word, std::size_t length,
                         std::uint8_t* points, std::size_t* count)
{
    if (count)
        *count = 0;
    if (!points)
        return Fail(kErrRefused);
    // Cleared before anything can fail, so a refused word leaves zeros and not the points of the
    // word before. The bound keeps an overlong `length` from writing past a buffer of
    // kMaxHyphenationWord codes.
    for (std::size_t i = 0; i < length && i < kMaxHyphenationWord; ++i)
        points[i] = 0;
    State& state = Global();
    std::lock_guard guard(state.lock);
    Hyphenator* engine = nullptr;
    if (ErrCode err = state.hyphenators.Find(id, &engine); err != kNoErr)
        return err;
    if (!word || length == 0 || length > kMaxHyphenationWord)
        return Fail(kErrLingBadWord);
    const std::string_view text(word, length);
    if (text.find('\0') != std::string_view::npos)
        return Fail(kErrLingBadWord);

    // One byte is one character of the code page; each becomes one code point.
    std::string utf8;
    if (CodePageToUtf8(text, engine->codePage, &utf8) != kNoErr)
        return Fail(kErrLingBadWord);
    const std::vector<char32_t> chars = DecodeUtf8(utf8);
    // Catches text that is not one byte a character: in a multi-byte code page a two-byte letter
    // would give fewer code points than bytes, and the points would no longer line up with the
    // word.
    if (chars.size() != length)
        return Fail(kErrLingBadWord);

    // The word in the patterns' encoding, and the offset of each character's last byte there.
    std::string encoded;
    // With a single-byte pattern encoding lastByte[k] is simply k; it differs once a character
    // takes more than one byte.
    std::vector<std::size_t> lastByte(length);
    for (std::size_t k = 0; k < length; ++k) {
        if (chars[k] == 0xFFFD || !AppendInPatternEncoding(*engine, ToLower(chars[k]), &encoded))
            return Fail(kErrLingBadWord);
        lastByte[k] = encoded.size() - 1;
    }

    // libhyphen asks for room for five more entries than the word has bytes.
    std::vector<char> hyphens(encoded.size() + 5, '0');
    char** rep = nullptr;
    int* pos = nullptr;
    int* cut = nullptr;
    const int failed = hnj_hyphen_hyphenate3(
        engine->dict, encoded.data(), static_cast<int>(encoded.size()), hyphens.data(),
        nullptr, &rep, &pos, &cut, kMinPartChars, kMinPartChars, kMinPartChars, kMinPartChars);
    std::size_t found = 0;
    if (failed == 0) {
        // The engine gives the points of a UTF-8 word by character, of any other by byte.
        for (std::size_t k = 0; k < length; ++k) {
            const std::size_t at = engine->dict->utf8 ? k : lastByte[k];
            // The engine answers in digits, and an odd one allows a break. The low bit of the
            // character is that of the digit: '1' is 0x31 and '2' is 0x32.
            const bool odd = (hyphens[at] & 1) != 0;
            const bool replaced = rep && rep[at];
            // With 6 characters k may run from 1 to 3, which gives parts from 2+4 to 4+2. `length`
            // is at least 1 here, so length - 1 - k does not wrap.
            const bool inside = static_cast<int>(k) >= kMinPartChars - 1 &&
                                static_cast<int>(length - 1 - k) >= kMinPartChars;
            if (odd && !replaced && inside) {
                points[k] = kHyphenPointPlain;
                ++found;
            }
        }
    }
    // Runs after failure too, since the engine may have allocated the arrays by then; it comes
    // after the loop because the loop still reads `rep`.
    FreeReplacements(rep, pos, cut, encoded.size());
    if (count)
        *count = found;
    return kNoErr;
}

}  // namespace lc
