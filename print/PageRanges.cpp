// The page-range parser of the print settings.
#include "print/PageRanges.h"

#include <cstring>

namespace {

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Page numbers beyond any publication's saturate here, so that the range check refuses them
// instead of wrapping.
constexpr std::int32_t kNumberCeiling = 32767;

// Reads digits from *at up to `end` and leaves *at on the first character that is no digit.
// Capping after each digit keeps the product well inside 32 bits and the answer inside 16: "99999"
// is read to its end and gives 32767.
std::int16_t ReadNumber(const char* text, int end, int* at)
{
    std::int32_t value = 0;
    while (*at < end && IsDigit(text[*at])) {
        value = value * 10 + (text[*at] - '0');
        if (value > kNumberCeiling)
            value = kNumberCeiling;
        ++*at;
    }
    return static_cast<std::int16_t>(value);
}

}  // namespace

std::int16_t ParseNextPageRange(const char* text, std::int16_t first, std::int16_t count,
                                bool forward, std::int16_t position, std::int16_t* from,
                                std::int16_t* to)
{
    if (!text)
        return kPageRangeSyntax;
    // One character past the limit is enough to tell that a text is too long, so no more than 64
    // are looked at.
    const int length = static_cast<int>(strnlen(text, kPageRangeMaxLength + 1));
    if (length == 0 || length > kPageRangeMaxLength)
        return kPageRangeSyntax;
    if ((forward && position >= length) || (!forward && position < 0))
        return kPageRangeNone;
    if (!forward && position >= length)
        position = static_cast<std::int16_t>(length - 1);

    // The item is text[start, end); `next` is where the following one is.
    int start = position, end = position, next = 0;
    if (forward) {
        while (end < length && text[end] != ',')
            ++end;
        next = end < length ? end + 1 : length;
    } else {
        // Backward, `position` is the item's last character. In "1-3,5", position 4 gives the item
        // "5" and next 2, the "3" before the comma; position 2 gives "1-3" and next -2, which is
        // raised to -1, the answer for the start of the text.
        end = position + 1;
        while (start > 0 && text[start - 1] != ',')
            --start;
        next = start - 2;
        if (next < -1)
            next = -1;
    }

    const std::int16_t last = static_cast<std::int16_t>(first + count - 1);
    int at = start;
    while (at < end && IsBlank(text[at]))
        ++at;
    std::int16_t low = 0, high = 0;
    // A leading hyphen sets the first page but is not consumed here; the hyphen branch below takes
    // it. With pages 3 to 10, "-4" gives 3 to 4 and "-" gives 3 to 10.
    if (at < end && IsDigit(text[at]))
        low = ReadNumber(text, end, &at);
    else if (at < end && text[at] == '-')
        low = first;
    else
        return kPageRangeSyntax;
    while (at < end && IsBlank(text[at]))
        ++at;
    if (at == end) {
        high = low;
    } else if (text[at] == '-') {
        ++at;
        while (at < end && IsBlank(text[at]))
            ++at;
        if (at < end && IsDigit(text[at]))
            high = ReadNumber(text, end, &at);
        else if (at == end)
            high = last;
        else
            return kPageRangeSyntax;
        while (at < end && IsBlank(text[at]))
            ++at;
        // Anything left over, as in "1-2-3", refuses the item before *from and *to are written.
        if (at != end)
            return kPageRangeSyntax;
    } else {
        return kPageRangeSyntax;
    }
    *from = low;
    *to = high;
    return static_cast<std::int16_t>(next);
}

std::int16_t CheckPageRanges(const char* text, std::int16_t first, std::int16_t count)
{
    if (!text)
        return kPageRangeSyntax;
    const int length = static_cast<int>(strnlen(text, kPageRangeMaxLength + 1));
    if (length == 0 || length > kPageRangeMaxLength)
        return kPageRangeSyntax;
    // Summed in 32 bits, so a high first page with a large count cannot wrap.
    const std::int32_t last = std::int32_t{first} + count - 1;
    std::int16_t at = 0;
    for (;;) {
        std::int16_t from = 0, to = 0;
        at = ParseNextPageRange(text, first, count, true, at, &from, &to);
        if (at == kPageRangeSyntax)
            return kPageRangeSyntax;
        if (from < first || to < from || to > last)
            return kPageRangeSyntax;
        if (at <= 0 || at >= length)
            break;
    }
    if (at < length)
        return kPageRangeSyntax;
    return static_cast<std::int16_t>(length - 1);
}

// Does not compare the ranges with the publication's pages. Pages named twice count twice, so
// "1-3,2" gives 4, and a backward range adds nothing. The loop ends on either negative answer,
// kPageRangeNone after the last item or kPageRangeSyntax.
std::int32_t CountRangePages(const char* text, std::int16_t first, std::int16_t count)
{
    std::int32_t pages = 0;
    std::int16_t at = 0;
    for (;;) {
        std::int16_t from = 0, to = 0;
        at = ParseNextPageRange(text, first, count, true, at, &from, &to);
        if (at < 0)
            return pages;
        if (to >= from)
            pages += to - from + 1;
    }
}

std::int16_t ParseSecondRange(const char* text, std::int16_t first, std::int16_t count,
                              bool forward, std::int16_t position, std::int16_t* from,
                              std::int16_t* to)
{
    std::int16_t ignoredFrom = 0, ignoredTo = 0;
    const std::int16_t next =
        ParseNextPageRange(text, first, count, forward, position, &ignoredFrom, &ignoredTo);
    // A -1 from a backward parse passes this test; the second call then finds a position below 0
    // and answers kPageRangeNone. Forward, a position at the text's end leads to the same answer.
    if (next == kPageRangeSyntax || next == kPageRangeNone)
        return next;
    return ParseNextPageRange(text, first, count, forward, next, from, to);
}
