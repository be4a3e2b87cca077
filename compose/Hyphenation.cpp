#include "compose/Hyphenation.h"

#include "compose/CodePages.h"
#include "foundation/DoubleByte.h"
#include "platform/plugmgr/EventDispatch.h"
#include "platform/store/Store.h"
#include "store/services/EditServices.h"
#include "store/services/ShellServices.h"
#include "store/services/StoryEditorServices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::uint8_t kInlineGraphicChar = 17;
constexpr std::uint8_t kLinkMarkerChar = 18;
// The word buffer holds one character more than a word may have, to tell a word too long.
constexpr int kWordBufferChars = kMaxHyphenWord + 1;

// The story's characters read forward a chunk at a time.
class CharReader {
public:
    explicit CharReader(const StoryStorage* storage)
        : m_chars(storage->lists[kSlotChars]),
          m_count(static_cast<std::int32_t>(FSGetListElementCount(m_chars)))
    {
    }
    // False at the end of the text or when it cannot be read.
    bool At(std::int32_t position, std::uint8_t* c)
    {
        if (position < 0 || position >= m_count)
            return false;
        if (position < m_start || position >= m_start + m_length) {
            m_start = position;
            m_length = std::min<std::int32_t>(kChunk, m_count - position);
            if (FSReadBytes(m_chars, static_cast<std::uint32_t>(m_start),
                            static_cast<std::uint32_t>(m_length), m_buffer) != lc::kNoErr) {
                m_length = 0;
                return false;
            }
        }
        *c = m_buffer[position - m_start];
        return true;
    }

private:
    static constexpr std::int32_t kChunk = 256;
    HSTORELIST m_chars;
    std::int32_t m_count;
    std::int32_t m_start = 0;
    std::int32_t m_length = 0;
    std::uint8_t m_buffer[kChunk]{};
};

// The word taken from the story: its characters and the story position of each (inline
// graphics and link markers between them are left out, so a character's position counts the
// markers before it).
struct WordBuffer {
    char chars[kWordBufferChars]{};
    std::int32_t positions[kWordBufferChars]{};
    std::int16_t count = 0;
    bool endsAtHyphen = false;
};

bool IsLetter(std::uint8_t c)
{
    return (CharClassWord(c) & kCharClassLetter) != 0;
}

bool IsDoubleByte(std::uint8_t c)
{
    return lc::IsLeadByteOfScript(lc::GetCurCodePage(), c);
}

// From `position` on to the first letter: its position, or -1 when a break character, a
// double-byte character or the end of the text comes first.
std::int32_t FindWordStart(CharReader* reader, std::int32_t position)
{
    std::uint8_t c = 0;
    for (std::int32_t at = std::max(position, 0); reader->At(at, &c); ++at) {
        if (IsDoubleByte(c))
            return -1;
        const std::uint16_t cls = CharClassWord(c);
        if (cls & kCharClassLetter)
            return at;
        if (cls & kCharClassBreakAfter)
            return -1;
    }
    return -1;
}

// The characters of the word from `start` until a double-byte character, a hyphen character,
// a break character, the end of the text or a full buffer.
void CollectWordChars(CharReader* reader, std::int32_t start, WordBuffer* word)
{
    std::uint8_t c = 0;
    for (std::int32_t at = start; word->count < kWordBufferChars && reader->At(at, &c); ++at) {
        if (c == kInlineGraphicChar || c == kLinkMarkerChar)
            continue;
        if (IsDoubleByte(c))
            return;
        const std::uint16_t cls = CharClassWord(c);
        if (cls & kCharClassHyphen) {
            word->endsAtHyphen = true;
            return;
        }
        if (cls & kCharClassBreakAfter)
            return;
        word->chars[word->count] = static_cast<char>(c);
        word->positions[word->count] = at;
        ++word->count;
    }
}

// Drops the characters after the word's last letter.
void TrimWordEnd(WordBuffer* word)
{
    while (word->count > 0 && !IsLetter(static_cast<std::uint8_t>(word->chars[word->count - 1])))
        --word->count;
}

std::uint16_t ModuleOptions(std::uint8_t settings, const WordBuffer& word)
{
    std::uint16_t options = 0;
    if (settings & kHyphenSettingsOption7)
        options = kHyphenOptions7;
    else if (settings & kHyphenSettingsOption6)
        options = kHyphenOptions6;
    bool ascii = true;
    for (std::int16_t k = 0; k < word.count; ++k) {
        const auto c = static_cast<std::uint8_t>(word.chars[k]);
        ascii = ascii && c >= 32 && c <= 127;
    }
    if (ascii)
        options |= kHyphenOptionsAscii;
    return options;
}

// Loads the language's module; when it cannot be loaded the user is told (alert 8218) and
// false answered.
bool EnsureHyphenator(const StoryEditorServices& ling, std::int16_t language)
{
    if (ling.loadHyphenator(language) == lc::kNoErr)
        return true;
    const ShellServices* shell = nullptr;
    if (GetServices(&shell) == lc::kNoErr) {
        char name[64];
        if (!ling.languageName(language, name, sizeof name) || name[0] == '\0')
            std::snprintf(name, sizeof name, "%s", "?????");
        shell->errorAlertText(kAlertNoHyphenator, name);
    }
    return false;
}

std::uint8_t MarkForKind(std::uint8_t point)
{
    switch (point & 0x07) {
    case 4: return kHyphenMarkKind4;
    case 5: return kHyphenMarkKind5;
    default: return kHyphenMark;
    }
}

// Puts a mark before the character that follows each point; a point after the word's last
// character has no place. The positions recorded are those after every insertion, since
// each mark goes in to the right of the ones before it.
void InsertHyphenPoints(const EditServices& edit, StoryStorage* storage, const WordBuffer& word,
                        const std::uint8_t* points, HyphenResult* result)
{
    std::int32_t inserted = 0;
    for (std::int16_t k = 0; k + 1 < word.count; ++k) {
        if (points[k] == 0)
            continue;
        const std::int32_t at = word.positions[k + 1] + inserted;
        if (edit.insertMarkerChar(storage, at, MarkForKind(points[k])) != lc::kNoErr)
            return;
        result->positions[result->count++] = at;
        ++inserted;
    }
}

}  // namespace

bool HyphenateWord(const HyphenRequest& request, HyphenResult* result)
{
    if (!result)
        return false;
    *result = HyphenResult{};
    if (!request.storage || !request.storage->lists[kSlotChars])
        return false;
    const StoryEditorServices* ling = nullptr;
    const EditServices* edit = nullptr;
    if (GetServices(&ling) != lc::kNoErr || GetServices(&edit) != lc::kNoErr)
        return false;
    if ((ling->getLanguageCode(request.language) & kLanguageCodeHyphenates) == 0)
        return false;

    CharReader reader(request.storage);
    const std::int32_t start = FindWordStart(&reader, request.wordStart);
    if (start < 0)
        return false;
    WordBuffer word;
    CollectWordChars(&reader, start, &word);
    TrimWordEnd(&word);
    if (word.endsAtHyphen || word.count < std::max<std::int16_t>(request.minWordLength, 1) ||
        word.count > kMaxHyphenWord)
        return false;
    // An overflow within the first two characters leaves no point that could fit.
    if (word.count < 3 || request.overflow < word.positions[2])
        return false;

    if (!ling->lingManagerRunning() || !EnsureHyphenator(*ling, request.language))
        return false;

    std::uint8_t points[kMaxHyphenWord + 1]{};
    HyphenEventData event{request.language, ModuleOptions(request.settings, word), word.chars,
                          word.count, points};
    if (!LCEventVetoed(LCSetupAndDispatchEvent(kEventHyphenateWord, &event))) {
        if (!ling->hyphenationPoints(request.language, event.options, word.chars, word.count,
                                     points))
            std::memset(points, 0, sizeof points);
    }
    InsertHyphenPoints(*edit, request.storage, word, points, result);
    ling->releaseHyphenator(request.language);
    return result->count > 0;
}
