// Text across the clipboard. The quotes and dashes of plain text come from the code page
// itself (converted once per code page and kept), so that a double-byte code page gets its own
// two-byte characters instead of single bytes that would be read as the lead of the next one.
#include "exchange/clipboard/ClipText.h"

#include "edit/clipboard/TextClip.h"
#include "foundation/DoubleByte.h"
#include "foundation/Scripts.h"
#include "platform/base/CodePage.h"
#include "platform/store/Store.h"
#include "store/Scopes.h"
#include "store/Segment.h"
#include "text/Story.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <vector>

namespace {

constexpr char kCarriageReturn = 13;
constexpr char kLineFeed = 10;
// Bytes read from a story at a time, 16,384, which bounds the buffer however long the story is.
constexpr std::uint32_t kReadPiece = 0x4000;

// The code page's own typographic characters for story characters 5, 6, 10 and 11.
struct Typographic {
    // Strings rather than single characters, because a double-byte code page needs two bytes and
    // the em dash may fall back to "--".
    std::string enDash, emDash, openQuote, closeQuote;
};

// Text of UTF-8 `utf8` in `codePage`, or `fallback` when the code page lacks it.
std::string InCodePage(const char* utf8, std::uint32_t codePage, const char* fallback)
{
    std::string out;
    // None of the characters converted here is a question mark, so one in the result is taken as a
    // substitute for a character the code page lacks.
    if (lc::Utf8ToCodePage(utf8, codePage, &out) != lc::kNoErr || out.empty() ||
        out.find('?') != std::string::npos)
        return fallback;
    return out;
}

const Typographic& TypographicOf(std::uint32_t codePage)
{
    // Entries are never removed, and a std::map keeps its elements in place when others are added.
    // PlainTextOfStoryChar relies on this when it returns views into these strings.
    static std::map<std::uint32_t, Typographic> known;
    auto it = known.find(codePage);
    if (it == known.end()) {
        Typographic t;
        t.enDash = InCodePage("\u2013", codePage, "-");
        // Without an em dash, the horizontal bar that stands for it in East Asian code pages.
        t.emDash = InCodePage("\u2014", codePage, "");
        // The empty fallback above marks a missing em dash, so the bar is tried next and "--" is
        // used only when both are missing.
        if (t.emDash.empty())
            t.emDash = InCodePage("\u2015", codePage, "--");
        t.openQuote = InCodePage("\u201C", codePage, "\"");
        t.closeQuote = InCodePage("\u201D", codePage, "\"");
        it = known.emplace(codePage, std::move(t)).first;
    }
    return it->second;
}

}  // namespace

std::string_view PlainTextOfStoryChar(std::uint8_t c, std::uint32_t codePage)
{
    // Gives the default case one lasting byte for each value to point at; a view of the parameter
    // c would dangle after the return. All other answers are literals, cached strings or empty, so
    // callers may keep the view.
    static constexpr std::array<char, 256> kSelf = [] {
        std::array<char, 256> a{};
        for (int i = 0; i < 256; ++i)
            a[static_cast<std::size_t>(i)] = static_cast<char>(i);
        return a;
    }();
    switch (c) {
    case 5: return TypographicOf(codePage).enDash;
    case 6: return TypographicOf(codePage).emDash;
    case 10: return TypographicOf(codePage).openQuote;
    case 11: return TypographicOf(codePage).closeQuote;
    case 13:
    case 14: return "\r\n";
    case 15: return "/";
    case 16: return "-";
    case 20:
    case 25: return "  ";
    case 26:
    case 27: return " ";
    case 17: case 18: case 21: case 22: case 23: case 24: case 31: return {};
    default: return {&kSelf[c], 1};
    }
}

namespace {

// Appends chars[0..count) and answers how many bytes it took: with `more` (the text goes on
// after these bytes) a lead byte at the very end is left for the next piece.
std::size_t AppendPiece(const char* chars, std::size_t count, std::uint32_t codePage, bool more,
                        std::string* out)
{
    // Script 0 turns lead byte handling off, and each byte is then translated alone.
    const std::int16_t script = lc::ScriptOfCodePage(codePage);
    std::size_t i = 0;
    while (i < count) {
        const auto c = static_cast<std::uint8_t>(chars[i]);
        if (script != 0 && lc::IsLeadByteOfScript(script, c)) {
            if (i + 1 < count) {
                // The pair is copied untranslated and stepped over together, so its trail byte is
                // never taken for a story character of its own.
                out->append(chars + i, 2);
                i += 2;
                continue;
            }
            // With more text to come, i stays on the lead byte and the count returned is one
            // short. At the true end there is no partner to wait for, so the byte goes out alone.
            if (more)
                break;
        }
        out->append(PlainTextOfStoryChar(c, codePage));
        ++i;
    }
    return i;
}

}  // namespace

void AppendPlainText(const char* chars, std::size_t count, std::uint32_t codePage,
                     std::string* out)
{
    // The text counts as complete here, so a caller that feeds it in parts must not cut between
    // the two bytes of a character.
    if (chars && out)
        static_cast<void>(AppendPiece(chars, count, codePage, false, out));
}

lc::ErrCode StoryToPlainText(StoryStorage* story, std::string* out)
{
    if (!out)
        return lc::Fail(kErrNoPlainTextOut);
    out->clear();
    if (!story)
        return lc::Fail(kErrContentCannotGo);
    const std::uint32_t length = StoryCharCount(story);
    const std::uint32_t codePage = lc::GetSystemCodePage();
    std::vector<char> piece;
    std::uint32_t at = 0;
    while (at < length) {
        const std::uint32_t n = std::min(kReadPiece, length - at);
        piece.resize(n);
        if (lc::ErrCode err = FSReadBytes(story->lists[kSlotChars], static_cast<std::int32_t>(at),
                                          n, piece.data());
            err != lc::kNoErr) {
            // Drops the pieces already converted, so a failed read never leaves part of a story in
            // out.
            out->clear();
            return err;
        }
        // A double-byte character split by the piece goes whole into the next one.
        const std::size_t taken = AppendPiece(piece.data(), n, codePage, at + n < length, out);
        // Moves on by what was used, not by what was read. With 20,000 characters and a lead byte
        // at offset 16,383, the first pass takes 16,383 and the second reads the remaining 3,617
        // from that byte on. The case for 0 keeps the loop moving.
        at += taken == 0 ? n : static_cast<std::uint32_t>(taken);
    }
    // Covers an empty story and also one made up only of characters that become nothing, such as
    // 17.
    if (out->empty())
        return lc::Fail(kErrContentCannotGo);
    return lc::kNoErr;
}

namespace {

// Appends the plain text of story `id` of `ctx`, a story without text adding nothing.
lc::ErrCode AppendStoryPlainText(const PUBCONTEXT& ctx, std::int32_t id, std::string* out)
{
    StoryStorage* story = nullptr;
    if (lc::ErrCode err = OpenStoryStorage(&ctx, id, 0, &story); err != lc::kNoErr)
        return err;
    // A string of its own is needed because StoryToPlainText clears its output, which would wipe
    // the text of earlier stories.
    std::string text;
    const lc::ErrCode err = StoryToPlainText(story, &text);
    // Closed before the result is looked at, so a failed conversion does not leave the story open.
    lc::IgnoreCode(CloseStoryStorage(story), "opened read-only");
    if (err != lc::kNoErr && err != kErrContentCannotGo)
        return err;
    *out += text;
    return lc::kNoErr;
}

}  // namespace

lc::ErrCode SlotPlainText(const PUBCONTEXT& slot, std::string* out)
{
    if (!out)
        return lc::Fail(kErrNoPlainTextOut);
    // After a failure further down, out may still hold the text of earlier stories, so only the
    // returned code tells whether it is complete. A slot without any text succeeds with out empty,
    // unlike StoryToPlainText.
    out->clear();
    // Copied text: the slot's stories as they are, without line ends of their own.
    if (SlotHoldsText(&slot)) {
        for (const std::int32_t id : SlotStories(&slot))
            if (lc::ErrCode err = AppendStoryPlainText(slot, id, out); err != lc::kNoErr)
                return err;
        return lc::kNoErr;
    }
    HSTORELIST page = 0;
    if (lc::ErrCode err = FSOpenList(slot.store, slot.pageListId, 0, &page); err != lc::kNoErr)
        return err;
    ListCloser closer(page);
    const std::uint32_t count = FSGetListElementCount(page);
    for (std::uint32_t i = 0; i < count; ++i) {
        SEGMENT seg{};
        if (lc::ErrCode err = FSReadBytes(page, static_cast<std::int32_t>(i), 1, &seg); err != lc::kNoErr)
            return err;
        if (GetSegKind(seg) != kSegKindText)
            continue;
        // Comparing sizes is how a block without text is noticed, since AppendStoryPlainText
        // reports it as success; such a block gets no line end.
        const std::size_t before = out->size();
        if (lc::ErrCode err = AppendStoryPlainText(slot, seg.text.storyId, out); err != lc::kNoErr)
            return err;
        if (out->size() == before)
            continue;
        // A story ending in character 13 already gave CR LF and gets no second one: blocks "A" and
        // "B" plus 13 give "A", CR LF, "B", CR LF. The size test comes first because size() - 2
        // would wrap for a single byte.
        if (out->size() < 2 || out->compare(out->size() - 2, 2, "\r\n") != 0)
            *out += "\r\n";
    }
    return lc::kNoErr;
}

lc::ErrCode SplitTextIntoParagraphs(const char* text, std::size_t length, const TextPieceSink& sink)
{
    if (!text || !sink)
        return lc::Fail(lc::kErrRefused);
    std::size_t start = 0;
    // Counts the bytes handed on, not the place in text, since skipped line feeds are left out.
    // For "ab", CR, LF, "cd" the second piece is reported at 3 although it starts at 4 in the
    // source.
    std::size_t reached = 0;
    while (start < length) {
        const void* found = std::memchr(text + start, kCarriageReturn, length - start);
        const std::size_t end =
            found ? static_cast<std::size_t>(static_cast<const char*>(found) - text) + 1 : length;
        if (lc::ErrCode err = sink(text + start, end - start, reached); err != lc::kNoErr)
            return err;
        reached += end - start;
        start = end;
        // Skips a line feed only directly after a carriage return; one standing elsewhere stays in
        // its piece. Empty text never reaches the sink.
        if (found && start < length && text[start] == kLineFeed)
            ++start;
    }
    return lc::kNoErr;
}

std::string StoryCharsOfClipboardText(const char* text, std::size_t length)
{
    std::string out;
    if (!text)
        return out;
    // The cut comes before the split, so bytes that follow the terminator in a larger block are
    // never read as text.
    const void* nul = std::memchr(text, '\0', length);
    if (nul)
        length = static_cast<std::size_t>(static_cast<const char*>(nul) - text);
    out.reserve(length);
    lc::IgnoreCode(SplitTextIntoParagraphs(text, length,
                                           [&out](const char* piece, std::size_t count, std::size_t) {
                                               for (std::size_t i = 0; i < count; ++i) {
                                                   // Unsigned, because bytes from 0x80 up would be
                                                   // negative in a signed char and fail the test
                                                   // against 0x20.
                                                   const auto c = static_cast<unsigned char>(piece[i]);
                                                   // Trail bytes of double-byte characters lie above
                                                   // the control range, so testing byte by byte cannot
                                                   // break a pair. "a", byte 5, "b", CR, LF, "c"
                                                   // becomes "ab", CR, "c".
                                                   if (c >= 0x20 || c == '\t' || c == kCarriageReturn)
                                                       out.push_back(static_cast<char>(c));
                                               }
                                               return lc::kNoErr;
                                           }),
                   "the sink never fails");
    return out;
}

void ReadBookmarkRecord(const std::uint8_t* block, std::size_t size, BookmarkRecord* out)
{
    if (!out)
        return;
    // Cleared before the block is tested, so a null block gives an empty record and not the values
    // of an earlier one.
    out->url.clear();
    out->title.clear();
    if (!block)
        return;
    const auto field = [&](std::size_t from) {
        // Must come before the subtraction below, which would wrap for a short block. With 1,100
        // bytes the title gets at most 76; with 1,024 or fewer it is empty.
        if (size <= from)
            return std::string{};
        const std::size_t most = std::min(kBookmarkFieldSize, size - from);
        const auto* begin = reinterpret_cast<const char*>(block + from);
        // The search stops at the field's limit, so a URL that fills all 1,024 bytes without a NUL
        // is taken whole and does not run into the title.
        const void* nul = std::memchr(begin, 0, most);
        return std::string(begin, nul ? static_cast<const char*>(nul) - begin
                                      : static_cast<std::ptrdiff_t>(most));
    };
    out->url = field(0);
    out->title = field(kBookmarkFieldSize);
}
