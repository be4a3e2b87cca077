/*
 * Walks a run of text byte by byte, gathers each word without its markers and stops at the first
 * one that is misspelled, repeated or in lower case after a sentence end. What the scan has
 * learned sits in the caller's context, which is already up to date for a reported word. The
 * caller can therefore go on with the text behind that word, or with the next run, and the same
 * context.
 */
#include "platform/linguistic/WordCheck.h"

#include "platform/linguistic/Speller.h"

namespace lc {

namespace {

bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsLetter(unsigned char c, std::uint32_t codePage)
{
    // In the double-byte code pages a byte above 127 belongs to a double-byte character,
    // which the runs never hold; only the single-byte pages have letters up there.
    return IsAsciiLetter(c) || (codePage == 1252 && c >= 192 && c != 215 && c != 247);
}

bool IsSentenceEnd(unsigned char c) { return c == '.' || c == '!' || c == '?'; }

}  // namespace

bool IsWordMarker(unsigned char c)
{
    return c == 14 || c == 17 || c == 18 || (c >= 21 && c <= 24) || c == 31;
}

std::string LowerWord(std::string_view word)
{
    std::string out(word);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

WordProblem FindWordProblem(std::uint32_t speller, std::uint32_t codePage, const char* text,
                            std::int32_t length, WordCheckContext* context,
                            const std::function<bool(const std::string&)>& known,
                            std::int32_t* offset, std::int32_t* wordLength)
{
    *offset = 0;
    *wordLength = 0;
    // Refused before the context is touched. A length of 0 is no refusal: the loop does not run
    // and the answer is None.
    if (speller == 0 || !text || length < 0)
        return WordProblem::Stop;
    const auto at = [&](std::int32_t i) { return static_cast<unsigned char>(text[i]); };
    std::int32_t i = 0;
    while (i < length) {
        const unsigned char c = at(i);
        // The two tests differ on purpose-relevant bytes: a quote, ')' or byte 13 keeps a sentence
        // end alive but still parts two equal words. After `end." the` the flag set by '.'
        // outlasts the quote and the space, so "the" is reported as Capital.
        if (!IsLetter(c, codePage) && !(c >= '0' && c <= '9')) {
            if (IsSentenceEnd(c))
                context->afterSentenceEnd = true;
            else if (c != ' ' && c != '\t' && c != 13 && c != '"' && c != ')' && !IsWordMarker(c))
                context->afterSentenceEnd = false;
            if (c != ' ' && c != '\t' && !IsWordMarker(c))
                context->previousWord.clear();
            ++i;
            continue;
        }
        // A word: letters and digits, apostrophes between them, markers inside.
        const std::int32_t start = i;
        std::int32_t end = i;
        std::string word;
        bool digits = false;
        while (end < length) {
            const unsigned char d = at(end);
            if (IsLetter(d, codePage) || (d >= '0' && d <= '9')) {
                digits = digits || (d >= '0' && d <= '9');
                word.push_back(static_cast<char>(d));
                ++end;
            } else if ((d == '\'' || IsWordMarker(d)) && end + 1 < length &&
                       (IsLetter(at(end + 1), codePage) || IsWordMarker(at(end + 1)))) {
                if (d == '\'')
                    word.push_back('\'');
                ++end;
            } else {
                break;
            }
        }
        // A marker is taken when another marker follows, so "ab", 14, 17, space leaves the loop
        // behind the 14; this steps back to the "b".
        while (end > start && IsWordMarker(at(end - 1)))
            --end;
        i = end;
        // The first word uses up the sentence end, even one skipped below for its digits.
        const bool sentenceStart = context->afterSentenceEnd;
        context->afterSentenceEnd = false;
        if (digits || word.empty() || word.size() > kMaxWordBytes) {
            context->previousWord.clear();
            continue;
        }
        const std::string lower = LowerWord(word);
        bool right = known && (known(word) || known(lower));
        if (!right && CheckWord(speller, word, &right) != kNoErr)
            right = false;
        // Kept aside because previousWord is replaced before any return.
        const std::string before = context->previousWord;
        context->previousWord = lower;
        // The reported length counts inner markers: "ab", 31, "cd" gives 5 for a word of 4 bytes.
        if (!right || (!before.empty() && before == lower) ||
            (sentenceStart && word[0] >= 'a' && word[0] <= 'z')) {
            *offset = start;
            *wordLength = end - start;
            if (!right)
                return WordProblem::Misspelled;
            return before == lower ? WordProblem::Repeated : WordProblem::Capital;
        }
    }
    return WordProblem::None;
}

}  // namespace lc
