/*
 * Checks words and offers alternatives through Hunspell, converting between the caller's code page
 * and the dictionary's encoding on the way in and out. Opening a language tests its files, builds
 * the engine with a converter for each direction and files them under a handle. Later calls look
 * the handle up and use the engine with the one mutex held throughout, so they run one at a time.
 * Alternatives go back as NUL-terminated strings packed into the caller's buffer, from which
 * NthAlternative picks one without any handle or lock.
 */
#include "platform/linguistic/Speller.h"

#include "platform/base/HandleSeeds.h"
#include "platform/base/HandleTable.h"
#include "platform/linguistic/LingFiles.h"

#include <hunspell/hunspell.hxx>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iconv.h>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace lc {
namespace {

// Windows code pages go by their number, 1252 as "CP1252"; 65001 is the number for UTF-8 and gets
// the name iconv knows.
std::string IconvName(std::uint32_t codePage)
{
    if (codePage == 65001)
        return "UTF-8";
    return "CP" + std::to_string(codePage);
}

// One iconv descriptor; Convert refuses any input it cannot convert exactly.
class StrictConverter {
public:
    // iconv_open may fail, and the constructor does not report it: ask IsOpen before the first
    // Convert.
    StrictConverter(const std::string& to, const std::string& from)
        : m_cd(iconv_open(to.c_str(), from.c_str()))
    {
    }
    ~StrictConverter()
    {
        if (IsOpen())
            iconv_close(m_cd);
    }
    // A copy would close the same descriptor a second time.
    StrictConverter(const StrictConverter&) = delete;
    StrictConverter& operator=(const StrictConverter&) = delete;

    bool IsOpen() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    std::optional<std::string> Convert(std::string_view in)
    {
        // Starts from the initial state, whatever an earlier word that failed halfway left behind.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        std::string out;
        // iconv takes a non-const pointer but does not write to the input.
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char buffer[512];
        for (;;) {
            char* dst = buffer;
            std::size_t dstLeft = sizeof buffer;
            // Once the input is used up, the call without a source writes out what the descriptor
            // still holds, such as a closing shift sequence. The loop ends when such a round adds
            // nothing more.
            const std::size_t rc = srcLeft > 0 ? iconv(m_cd, &src, &srcLeft, &dst, &dstLeft)
                                               : iconv(m_cd, nullptr, nullptr, &dst, &dstLeft);
            out.append(buffer, static_cast<std::size_t>(dst - buffer));
            if (rc == static_cast<std::size_t>(-1)) {
                // E2BIG only means that the buffer is full: its contents are already in `out`, and
                // the next round goes on where `src` now stands. Other errors mean bytes that are
                // invalid, incomplete or not in the target encoding.
                if (errno != E2BIG)
                    return std::nullopt;
                continue;
            }
            if (srcLeft == 0 && dst == buffer)
                return out;
        }
    }

private:
    iconv_t m_cd;
};

// Both converters are tied to the encoding of this engine's dictionary. They carry conversion
// state, so they are used only with the state's lock held.
struct Speller {
    std::unique_ptr<Hunspell> engine;
    std::unique_ptr<StrictConverter> toDictionary;
    std::unique_ptr<StrictConverter> fromDictionary;
};

struct State {
    std::mutex lock;
    std::string folder;
    HandleTable<Speller> spellers{lc::kSpellerSeed};
};

State& Global()
{
    static State state;
    return state;
}

// The caller holds the lock already; DictionaryFolder is the form that takes it.
std::string FolderLocked(State& state)
{
    return ling::EngineFolder(state.folder, "LC_DICTIONARY_DIR", "/usr/share/hunspell");
}



// The engine takes any file without complaint and then knows no words, so the two things it
// depends on are checked first: the word list begins with its word count, and the affix file
// names an encoding (UTF-8 when it names none) that iconv knows.
bool LooksUsable(const std::string& aff, const std::string& dic)
{
    std::ifstream words(dic, std::ios::binary);
    std::string first;
    if (!std::getline(words, first))
        return false;
    // A UTF-8 byte order mark may stand before the count.
    if (first.size() >= 3 && static_cast<unsigned char>(first[0]) == 0xEF &&
        static_cast<unsigned char>(first[1]) == 0xBB && static_cast<unsigned char>(first[2]) == 0xBF)
        first.erase(0, 3);
    // getline leaves the '\r' of a file with Windows line ends, so "49568\r" is still taken as a
    // count.
    while (!first.empty() && (first.back() == '\r' || first.back() == ' ' || first.back() == '\t'))
        first.pop_back();
    // At most nine digits, so the count fits in a 32-bit int.
    if (first.empty() || first.size() > 9)
        return false;
    for (const char c : first)
        if (c < '0' || c > '9')
            return false;
    return ling::IsReadableFile(aff);
}

// The length limit applies to the word in the caller's code page, before conversion. *out is
// written only on success.
ErrCode ToDictionary(Speller& speller, std::string_view word, std::string* out)
{
    if (word.empty() || word.size() > kMaxWordBytes)
        return Fail(kErrLingBadWord);
    std::optional<std::string> converted = speller.toDictionary->Convert(word);
    if (!converted || converted->find('\0') != std::string::npos)
        return Fail(kErrLingBadWord);
    *out = std::move(*converted);
    return kNoErr;
}

}  // namespace

void SetDictionaryFolder(std::string folder)
{
    State& state = Global();
    std::lock_guard guard(state.lock);
    state.folder = std::move(folder);
}

std::string DictionaryFolder()
{
    State& state = Global();
    std::lock_guard guard(state.lock);
    return FolderLocked(state);
}

// The code is checked before it becomes part of a path. Both the affix file and the word list must
// be there.
bool HasDictionary(std::string_view languageCode)
{
    if (!ling::IsLanguageCode(languageCode))
        return false;
    const std::string base = DictionaryFolder() + "/" + std::string(languageCode);
    return ling::IsReadableFile(base + ".aff") && ling::IsReadableFile(base + ".dic");
}

ErrCode OpenSpeller(std::string_view languageCode, std::uint32_t codePage, std::uint32_t* outId)
{
    *outId = 0;
    if (!HasDictionary(languageCode))
        return kErrLingNoDictionary;
    const std::string base = DictionaryFolder() + "/" + std::string(languageCode);
    const std::string aff = base + ".aff";
    const std::string dic = base + ".dic";
    if (!LooksUsable(aff, dic))
        return Fail(kErrLingBadDictionary);

    auto speller = std::make_unique<Speller>();
    // Built before the lock is taken, so a large dictionary being loaded does not hold up words
    // checked on other handles.
    speller->engine = std::make_unique<Hunspell>(aff.c_str(), dic.c_str());
    std::string encoding = speller->engine->get_dict_encoding();
    if (encoding.empty())
        encoding = "UTF-8";
    const std::string text = IconvName(codePage);
    {
        // Tries the code page against UTF-8 first, to tell the two failures apart: an unknown code
        // page is the caller's error, while a converter that fails to open after this points to
        // the dictionary's encoding.
        StrictConverter probe(text, "UTF-8");
        if (!probe.IsOpen())
            return Fail(kErrRefused);
    }
    speller->toDictionary = std::make_unique<StrictConverter>(encoding, text);
    speller->fromDictionary = std::make_unique<StrictConverter>(text, encoding);
    if (!speller->toDictionary->IsOpen() || !speller->fromDictionary->IsOpen())
        return Fail(kErrLingBadDictionary);

    State& state = Global();
    std::lock_guard guard(state.lock);
    const std::uint32_t id = state.spellers.Add(std::move(speller));
    if (id == 0)
        return Fail(kErrNoMemory);
    *outId = id;
    return kNoErr;
}

ErrCode CloseSpeller(std::uint32_t id)
{
    State& state = Global();
    // Outlives the locked block, so the engine is torn down without the lock.
    std::unique_ptr<Speller> speller;
    {
        std::lock_guard guard(state.lock);
        speller = state.spellers.Take(id);
    }
    return speller ? kNoErr : Fail(kErrBadHandle);
}

// *correct is false on every error as well, so only the return code tells a misspelled word from
// one that could not be checked.
ErrCode CheckWord(std::uint32_t id, std::string_view word, bool* correct)
{
    *correct = false;
    State& state = Global();
    std::lock_guard guard(state.lock);
    Speller* speller = nullptr;
    if (ErrCode err = state.spellers.Find(id, &speller); err != kNoErr)
        return err;
    std::string inDictionary;
    if (ErrCode err = ToDictionary(*speller, word, &inDictionary); err != kNoErr)
        return err;
    *correct = speller->engine->spell(inDictionary);
    return kNoErr;
}

// Fills the buffer in the order the engine suggests. With 10 bytes, "the" takes 4 and "then" 5;
// one byte is left, so even "a" no longer fits and the count is 2. Running out of room is not an
// error.
ErrCode GetAlternatives(std::uint32_t id, std::string_view word, char* buffer, std::size_t size,
                        std::uint16_t* count)
{
    *count = 0;
    if (size > 0)
        buffer[0] = '\0';
    State& state = Global();
    std::lock_guard guard(state.lock);
    Speller* speller = nullptr;
    if (ErrCode err = state.spellers.Find(id, &speller); err != kNoErr)
        return err;
    std::string inDictionary;
    if (ErrCode err = ToDictionary(*speller, word, &inDictionary); err != kNoErr)
        return err;

    const std::vector<std::string> suggestions = speller->engine->suggest(inDictionary);
    std::size_t used = 0;
    for (const std::string& suggestion : suggestions) {
        // A suggestion that the caller's code page cannot express is passed over, and the ones
        // after it still get their turn.
        std::optional<std::string> text = speller->fromDictionary->Convert(suggestion);
        if (!text || text->empty() || text->size() > kMaxWordBytes ||
            text->find('\0') != std::string::npos)
            continue;
        // `used` never exceeds `size`, so the subtraction cannot wrap. Stopping at the first one
        // that does not fit, rather than trying shorter ones, keeps the list an unbroken start of
        // the engine's order.
        if (size - used < text->size() + 1 || *count == UINT16_MAX)
            break;
        text->copy(buffer + used, text->size());
        used += text->size();
        buffer[used++] = '\0';
        ++*count;
    }
    return kNoErr;
}

// `n` counts from 1. In "the\0then\0" with n = 2 the scan stops at the NUL at offset 3, steps over
// it and returns offset 4. The result points into `buffer` and lives no longer than it does.
const char* NthAlternative(const char* buffer, std::size_t size, std::uint16_t count,
                           std::uint16_t n)
{
    if (n == 0 || n > count)
        return nullptr;
    std::size_t at = 0;
    for (std::uint16_t i = 1; i < n; ++i) {
        while (at < size && buffer[at] != '\0')
            ++at;
        // The buffer ended before the string did, so `count` promises more strings than there are.
        if (at >= size)
            return nullptr;
        ++at;
    }
    if (at >= size)
        return nullptr;
    // The last one must end inside the buffer too.
    for (std::size_t end = at; end < size; ++end)
        if (buffer[end] == '\0')
            return buffer + at;
    return nullptr;
}

}  // namespace lc
