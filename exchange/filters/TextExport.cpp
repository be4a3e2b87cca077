/*
 * Turns a story, or a range of it, into a stream of filter tokens and drives the transfer that
 * writes them to a file. The font table goes first, then colours and style definitions, then the
 * text, with formatting tokens wherever the run records change. One Exporter lives for one run and
 * remembers the records last written, so unchanged formatting costs no tokens, and it holds text
 * back until a formatting change, a paragraph mark or a full buffer sends it. RunStoryExport
 * surrounds this with the plug-in events, opens and closes the lists, and at the end may link the
 * story to the file.
 */
#include "exchange/filters/TextExport.h"

#include "compose/FontList.h"
#include "exchange/filters/FilterSetup.h"
#include "exchange/filters/TextTokens.h"
#include "exchange/links/LinkRecords.h"
#include "platform/base/CodePage.h"
#include "platform/plugmgr/EventDispatch.h"
#include "store/PageRecords.h"
#include "store/Scopes.h"
#include "store/StyleRecord.h"
#include "text/Story.h"
#include "text/StoryEdit.h"
#include "text/Styles.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace lc::filtermgr;

constexpr std::size_t kTextTokenMax = 1023;
// Char tests the size after adding a character, so a text token leaves at 1,023 characters, which
// is kTextTokenMax. The font and colour tables use the same number as the upper limit of their
// payload in bytes.
constexpr std::size_t kFlushAbove = 1022;
constexpr char kParagraphMark = 13;
// The largest piece of the story read at once.
constexpr std::uint32_t kReadPiece = 0x4000;

// Decides whether the codes 147 to 151 may be put into the text. In these four code pages they
// would be read as the first half of a two-byte character and swallow the byte after them.
bool IsDoubleByteCodePage(std::uint32_t codePage)
{
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

// The state of one export run. `type`, `para` and `tab` are copies of the records whose tokens
// went out last, and Formatting compares each new piece with them. Anything that writes tokens in
// between has to leave this state matching what the import has read so far.
struct Exporter {
    FmTokenSink* sink = nullptr;
    HSTORELIST styles = 0;
    HSTORELIST colors = 0;
    std::int32_t fontCount = 0;
    bool tags = false;
    bool paragraphStart = true;   // the next character begins a paragraph
    // Text not yet sent. It belongs to the formatting already written, so it has to be flushed
    // before any further formatting token, otherwise it would arrive after attributes that are not
    // its own.
    std::string buffer;
    std::uint32_t codePage = 0;
    // These three flags tell "nothing written yet" from a record of zeros. Without them a first
    // record that happens to equal the zeroed arrays would count as unchanged and never be sent.
    bool typeWritten = false;
    bool paraWritten = false;
    bool tabWritten = false;
    std::uint8_t type[kTypeSpecSize] = {};
    std::uint8_t para[kParaSpecSize] = {};
    std::uint8_t tab[kTabSpecSize] = {};
    // Bit 0 of the ParaSpec word at 40 as the import has it: token 47 inverts it.
    bool bit40 = false;

    lc::ErrCode FlushText()
    {
        // An empty buffer sends no token, so callers can flush at will, even twice in a row.
        if (buffer.empty())
            return lc::kNoErr;
        const lc::ErrCode err = FmExportData(sink, kTokenText, buffer.data(),
                                             static_cast<std::uint32_t>(buffer.size()));
        buffer.clear();
        return err;
    }

    // Token 77: the publication's fonts in the order of their numbers, so that a font's id
    // in the file is its number; as many tokens as the entries need.
    lc::ErrCode WriteFontTable()
    {
        // Rounded down, so that an entry is never split between two tokens and the payload stays
        // within 1,022 bytes.
        constexpr std::int32_t kEntriesPerToken = static_cast<std::int32_t>(kFlushAbove / kFontEntryBytes);
        fontCount = CountFontRecords();
        std::vector<std::uint8_t> payload;
        for (std::int32_t first = 0; first < fontCount; first += kEntriesPerToken) {
            const std::int32_t n = std::min(kEntriesPerToken, fontCount - first);
            // The zero fill matters for fonts that cannot be read: their slot stays in the table
            // as zeros, and the fonts after them keep their numbers. Leaving the slot out would
            // shift every later id by one.
            payload.assign(static_cast<std::size_t>(n) * kFontEntryBytes, 0);
            for (std::int32_t i = 0; i < n; ++i) {
                FontRecord font{};
                if (!ReadFontRecord(first + i, &font))
                    continue;   // an entry of no name: its id reads as the default font
                std::uint8_t* entry = payload.data() + static_cast<std::size_t>(i) * kFontEntryBytes;
                std::memcpy(entry, font.faceName, kFontNameSize);
                // The name may fill its field without a terminator; the last byte is given up to
                // guarantee one.
                entry[kFontNameSize - 1] = 0;
                entry[kFontNameSize] = font.charSet;
                entry[kFontNameSize + 1] = font.pitchAndFamily;
            }
            if (lc::ErrCode err = FmExportValueData(sink, kTokFontTable, n, payload.data(),
                                                    static_cast<std::uint32_t>(payload.size()));
                err != lc::kNoErr)
                return err;
        }
        return lc::kNoErr;
    }

    // Tokens 70 to 73: the definitions of the styles of the exported paragraphs (from `start`
    // on, at least its first position's), with their based-on and next styles, each once and
    // a based-on style before the styles based on it.
    lc::ErrCode WriteStyleDefinitions(StoryStorage* story, std::int32_t start, std::int32_t count)
    {
        if (!styles)
            return lc::kNoErr;
        const auto length = static_cast<std::int32_t>(StoryCharCount(story));
        // A count of 0 is treated as 1, so that a bare position still yields its style. With start
        // 10, count 0 and length 50, `end` is 11 and the run at 10 is visited.
        const std::int32_t end = std::min(length, start + std::max(count, 1));
        std::vector<std::int32_t> used;
        // A start at the very end is moved back to the last character: with length 50 and start
        // 50, `at` is 49 and `end` is 50. In an empty story `at` is -1 and the loop does not run.
        for (std::int32_t at = std::min(start, length - 1); at >= 0 && at < end;) {
            StoryRunRecords records{};
            std::uint32_t piece = 0;
            if (lc::ErrCode err = GetRunSpecsAt(story, at, static_cast<std::uint32_t>(end - at),
                                                &records, &piece);
                err != lc::kNoErr)
                return err;
            if (piece == 0)
                break;
            const std::int32_t key = ParaStyleKey(records.paraSpec);
            if (key != kNoStyleKey && std::find(used.begin(), used.end(), key) == used.end())
                used.push_back(key);
            at += static_cast<std::int32_t>(piece);
        }
        std::vector<std::int32_t> written;
        // The loop goes by index and reads the size anew each time because WriteStyleDefinition
        // appends next styles to `used`. Iterators would be invalidated by that growth, and the
        // styles added on the way must be visited too.
        for (std::size_t i = 0; i < used.size(); ++i)
            if (lc::ErrCode err = WriteStyleDefinition(used[i], &used, &written, 0); err != lc::kNoErr)
                return err;
        return lc::kNoErr;
    }

    // Writes one style, after first calling itself for the style it is based on. Styles already
    // written, missing from the list or without a name are passed over without an error, so one
    // bad reference does not end the export. `wanted` is the caller's work list and may grow here.
    lc::ErrCode WriteStyleDefinition(std::int32_t key, std::vector<std::int32_t>* wanted,
                                     std::vector<std::int32_t>* written, int depth)
    {
        std::int32_t index = -1;
        StyleRecord style{};
        if (depth > 64 || std::find(written->begin(), written->end(), key) != written->end() ||
            ReadStyleByKey(styles, key, &index, &style) != lc::kNoErr || style.name[0] == '\0')
            return lc::kNoErr;
        // Marked before the recursion, not after it, so that styles based on each other come to an
        // end. If A is based on B and B on A, the inner call for A returns at once, B is written,
        // then A.
        written->push_back(key);
        char base[32] = {};
        const bool based = StyleNameOfKey(styles, style.basedOn, base);
        if (based)
            if (lc::ErrCode err = WriteStyleDefinition(style.basedOn, wanted, written, depth + 1);
                err != lc::kNoErr)
                return err;
        // The name is measured with strlen below, so it must be terminated even when it fills its
        // field.
        style.name[sizeof style.name - 1] = '\0';
        if (lc::ErrCode err = FmExportData(sink, kTokStyleBegin, style.name,
                                           static_cast<std::uint32_t>(std::strlen(style.name)));
            err != lc::kNoErr)
            return err;
        // Token 47 inverts a bit, so its meaning depends on the value before it. A definition
        // therefore counts from its own starting value, and the value that holds for the text is
        // put back afterwards. The recursive call for the base is already finished here and does
        // not disturb it.
        const bool outerBit = bit40;
        bit40 = false;
        if (based) {
            if (lc::ErrCode err = FmExportData(sink, kTokStyleBasedOn, base,
                                               static_cast<std::uint32_t>(std::strlen(base)));
                err != lc::kNoErr)
                return err;
            StyleRecord parent{};
            // A based-on style passes its bit on, so the count starts from the parent's. With the
            // parent's bit set, a style that has it set too writes no token 47, and one that has
            // it clear writes one.
            if (ReadStyleByKey(styles, style.basedOn, &index, &parent) == lc::kNoErr)
                bit40 = (parent.paraSpec[40] & 0x01) != 0;
        }
        char next[32] = {};
        if (style.next != kNoStyleKey && StyleNameOfKey(styles, style.next, next)) {
            if (lc::ErrCode err = FmExportData(sink, kTokStyleNext, next,
                                               static_cast<std::uint32_t>(std::strlen(next)));
                err != lc::kNoErr)
                return err;
            // A next style may be used by no exported paragraph. Putting it on the work list makes
            // sure that the name just written also gets a definition.
            if (std::find(wanted->begin(), wanted->end(), style.next) == wanted->end())
                wanted->push_back(style.next);
        } else if ((style.flags & kStyleNextNone) != 0) {
            // An empty name states expressly that there is no next style. A next key that names no
            // style, without this flag, writes nothing at all.
            if (lc::ErrCode err = FmExportData(sink, kTokStyleNext, "", 0); err != lc::kNoErr)
                return err;
        }
        lc::ErrCode err = WriteChar(style.typeSpec, style.paraSpec);
        // WriteParaAttributes is called here and not WritePara, which would put a style name token
        // inside the definition.
        if (err == lc::kNoErr)
            err = WriteParaAttributes(style.typeSpec, style.paraSpec);
        if (err == lc::kNoErr)
            err = WriteTabs(style.tabSpec);
        bit40 = outerBit;
        if (err == lc::kNoErr)
            err = FmExportCode(sink, kTokStyleEnd);
        return err;
    }

    // Token 78: the colours the exported text uses (from `start` on, at least its first
    // position's), each once, in as many tokens as the entries need.
    lc::ErrCode WriteColorTable(StoryStorage* story, std::int32_t start, std::int32_t count)
    {
        if (!colors)
            return lc::kNoErr;
        const auto length = static_cast<std::int32_t>(StoryCharCount(story));
        const std::int32_t end = std::min(length, start + std::max(count, 1));
        std::vector<std::int16_t> used;
        for (std::int32_t at = std::min(start, length - 1); at >= 0 && at < end;) {
            StoryRunRecords records{};
            std::uint32_t piece = 0;
            if (lc::ErrCode err = GetRunSpecsAt(story, at, static_cast<std::uint32_t>(end - at),
                                                &records, &piece);
                err != lc::kNoErr)
                return err;
            if (piece == 0)
                break;
            std::int16_t color = 0;
            // Copied with memcpy because the record is a plain byte array, in which a 16-bit value
            // need not be aligned.
            std::memcpy(&color, records.typeSpec + 8, sizeof color);
            if (std::find(used.begin(), used.end(), color) == used.end())
                used.push_back(color);
            at += static_cast<std::int32_t>(piece);
        }
        constexpr std::size_t kEntriesPerToken = kFlushAbove / kColorEntryBytes;
        std::vector<std::uint8_t> payload;
        std::int32_t entries = 0;
        // Sends the entries gathered so far and starts a new payload. With no entries it sends
        // nothing, so the last call is harmless when the loop has just flushed a full token or no
        // colour had a name.
        auto flush = [&]() -> lc::ErrCode {
            if (entries == 0)
                return lc::kNoErr;
            const lc::ErrCode err = FmExportValueData(sink, kTokColorTable, entries, payload.data(),
                                                      static_cast<std::uint32_t>(payload.size()));
            payload.clear();
            entries = 0;
            return err;
        };
        for (const std::int16_t color : used) {
            std::uint8_t entry[kColorEntryBytes];
            if (!WriteColorTableEntry(colors, color, entry))
                continue;   // a colour of no name is not written by name either
            payload.insert(payload.end(), entry, entry + kColorEntryBytes);
            if (static_cast<std::size_t>(++entries) == kEntriesPerToken)
                if (lc::ErrCode err = flush(); err != lc::kNoErr)
                    return err;
        }
        return flush();
    }

    // Writes the character attributes in full, not just those that differ from the last ones. The
    // paragraph record is needed as well because AttributeTokenValue is given both.
    lc::ErrCode WriteChar(const std::uint8_t* t, const std::uint8_t* p)
    {
        // The font by its id in the font table, the colour by its name.
        std::int16_t font = 0;
        std::memcpy(&font, t + 2, sizeof font);
        // A font number outside the table becomes 0, since the import could not look it up. With
        // 12 fonts the valid ids are 0 to 11, and a stored 12 or -1 is written as 0. This relies
        // on WriteFontTable having set `fontCount` before.
        if (lc::ErrCode err = FmExportAttribute(sink, kTokFont, font >= 0 && font < fontCount ? font : 0);
            err != lc::kNoErr)
            return err;
        std::int16_t color = 0;
        std::memcpy(&color, t + 8, sizeof color);
        char name[32] = {};
        if (ColorNameOfIndex(colors, color, name) && name[0] != '\0')
            if (lc::ErrCode err = FmExportData(sink, kTokColorByName, name,
                                               static_cast<std::uint32_t>(std::strlen(name)));
                err != lc::kNoErr)
                return err;
        for (const AttributeToken& a : CharAttributeTokens()) {
            std::int32_t value = 0;
            if (AttributeTokenValue(a.code, t, p, &value))
                if (lc::ErrCode err = FmExportAttribute(sink, a.code, value); err != lc::kNoErr)
                    return err;
        }
        // The adjustments at bytes 33 to 36 (byte 37 is token 107's).
        for (std::int32_t i = 0; i < 4; ++i)
            if (lc::ErrCode err = FmExportValueData(sink, kTokTypeByte, i, t + 33 + i, 1);
                err != lc::kNoErr)
                return err;
        return lc::kNoErr;
    }

    // Flags go out only when set; a clear one has no token. That is why Formatting calls this
    // again at a paragraph start even when the paragraph record has not changed.
    lc::ErrCode WriteParagraphFlags(const std::uint8_t* p)
    {
        if ((p[2] & 0x40) != 0)
            if (lc::ErrCode err = FmExportCode(sink, kTokParaFlagBit6); err != lc::kNoErr)
                return err;
        if ((p[41] & 0x04) != 0)
            if (lc::ErrCode err = FmExportCode(sink, kTokParaFlag45); err != lc::kNoErr)
                return err;
        if ((p[41] & 0x08) != 0)
            if (lc::ErrCode err = FmExportCode(sink, kTokParaFlag46); err != lc::kNoErr)
                return err;
        return lc::kNoErr;
    }

    lc::ErrCode WritePara(const std::uint8_t* t, const std::uint8_t* p)
    {
        // The paragraph's style by name first; no style as an empty name. A key that names
        // no style of the list is not written: the import keeps the style it has.
        char name[32] = {};
        const std::int32_t key = ParaStyleKey(p);
        if (key == kNoStyleKey || StyleNameOfKey(styles, key, name))
            if (lc::ErrCode err = FmExportData(sink, kTokStyleByName, name,
                                               static_cast<std::uint32_t>(std::strlen(name)));
                err != lc::kNoErr)
                return err;
        return WriteParaAttributes(t, p);
    }

    lc::ErrCode WriteParaAttributes(const std::uint8_t* t, const std::uint8_t* p)
    {
        if (lc::ErrCode err = WriteParagraphFlags(p); err != lc::kNoErr)
            return err;
        for (const AttributeToken& a : ParaAttributeTokens()) {
            std::int32_t value = 0;
            if (AttributeTokenValue(a.code, t, p, &value))
                if (lc::ErrCode err = FmExportAttribute(sink, a.code, value); err != lc::kNoErr)
                    return err;
        }
        const bool bit = (p[40] & 0x01) != 0;
        // Written only on a change, as a second token would turn the bit back. For paragraphs with
        // the bit 0, 1, 1, 0 the token comes before the second and the fourth.
        if (bit != bit40) {
            if (lc::ErrCode err = FmExportCode(sink, kTokParaInvert47); err != lc::kNoErr)
                return err;
            bit40 = bit;
        }
        return lc::kNoErr;
    }

    lc::ErrCode WriteTabs(const std::uint8_t* tabs)
    {
        std::uint8_t payload[40 * kTabEntryBytes];
        const std::uint32_t size =
            TabTokenPayload(tabs, payload, sizeof payload, CurrentPub().settings.tabLeaders);
        return FmExportValueData(sink, kTokTabs, tabs[3], payload, size);
    }

    // The records of a piece: what changed is written (the text before it first).
    lc::ErrCode Formatting(const StoryRunRecords& r, bool paragraphStart)
    {
        // The first two bytes of each record are left out of the comparison, so runs that differ
        // in nothing else count as equally formatted and their text stays together.
        const bool typeChanged =
            !typeWritten || std::memcmp(type + 2, r.typeSpec + 2, kTypeSpecSize - 2) != 0;
        const bool paraChanged =
            !paraWritten || std::memcmp(para + 2, r.paraSpec + 2, kParaSpecSize - 2) != 0;
        const bool tabChanged =
            !tabWritten || std::memcmp(tab + 2, r.tabSpec + 2, kTabSpecSize - 2) != 0;
        // Within a paragraph, equal records leave the buffer alone, so text can run on across the
        // pieces it was read in.
        if (!typeChanged && !paraChanged && !tabChanged && !paragraphStart)
            return lc::kNoErr;
        if (lc::ErrCode err = FlushText(); err != lc::kNoErr)
            return err;
        if (paraChanged) {
            if (lc::ErrCode err = WritePara(r.typeSpec, r.paraSpec); err != lc::kNoErr)
                return err;
            std::memcpy(para, r.paraSpec, kParaSpecSize);
            paraWritten = true;
        } else if (paragraphStart) {
            if (lc::ErrCode err = WriteParagraphFlags(r.paraSpec); err != lc::kNoErr)
                return err;
        }
        if (typeChanged) {
            if (lc::ErrCode err = WriteChar(r.typeSpec, r.paraSpec); err != lc::kNoErr)
                return err;
            // The copy is made after the tokens have gone out, so that it describes what was
            // written and not what was attempted.
            std::memcpy(type, r.typeSpec, kTypeSpecSize);
            typeWritten = true;
        }
        if (tabChanged) {
            if (lc::ErrCode err = WriteTabs(r.tabSpec); err != lc::kNoErr)
                return err;
            std::memcpy(tab, r.tabSpec, kTabSpecSize);
            tabWritten = true;
        }
        return lc::kNoErr;
    }

    lc::ErrCode Char(char c, const std::uint8_t* paraSpec)
    {
        // With paragraph tags every paragraph's text begins with "<" its style's name ">".
        char name[32] = {};
        if (tags && paragraphStart && buffer.empty() &&
            StyleNameOfKey(styles, ParaStyleKey(paraSpec), name))
            buffer.append("<").append(name).append(">");
        // Set after the tag test and before a character can be dropped. If a paragraph begins with
        // a dropped character, its tag is already in the buffer and the next character does not
        // add a second one.
        paragraphStart = c == kParagraphMark;
        // Plain char may be signed; without the cast every character above 127 would be negative
        // and be taken for a control character.
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 32) {
            const int out = ExportedControlChar(byte, codePage);
            if (out < 0)
                return lc::kNoErr;
            c = static_cast<char>(out);
        }
        buffer.push_back(c);
        // The mark itself is sent as the last character of its token, so no text token reaches
        // into the next paragraph and the buffer is empty when that one's flags and tag are due.
        if (c == kParagraphMark || buffer.size() > kFlushAbove)
            return FlushText();
        return lc::kNoErr;
    }
};

lc::ErrCode Produce(const TextExportRequest& request, FmTokenSink* sink)
{
    StoryStorage* story = request.story;
    const auto length = static_cast<std::int64_t>(StoryCharCount(story));
    // The sum is taken in 64 bits: a start and a count of 2,000,000,000 each would overflow 32
    // bits and could slip past the check.
    if (request.start < 0 || request.count < 0 || request.start + static_cast<std::int64_t>(request.count) > length)
        return lc::Fail(lc::kErrRefused);
    Exporter e;
    e.sink = sink;
    e.styles = request.styles;
    e.tags = request.tags;
    e.codePage = lc::GetSystemCodePage();
    e.buffer.reserve(kTextTokenMax);
    // The font table has to come before the style definitions and the text, because WriteChar
    // checks font numbers against the count it sets.
    if (lc::ErrCode err = e.WriteFontTable(); err != lc::kNoErr)
        return err;
    const PUBCONTEXT& ctx = story->context;
    if (ctx.colorListId == -1 || FSOpenList(ctx.store, ctx.colorListId, 0, &e.colors) != lc::kNoErr)
        e.colors = 0;   // colours are then not written
    ListCloser closeColors(e.colors);
    if (lc::ErrCode err = e.WriteColorTable(story, request.start, request.count); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = e.WriteStyleDefinitions(story, request.start, request.count);
        err != lc::kNoErr)
        return err;
    // With no characters asked for, only the formatting at the position is written; a start at the
    // end of the story takes that of the last character. An empty story has no run to ask about
    // and goes on to the loop below, which does nothing.
    if (request.count == 0 && length > 0) {
        StoryRunRecords records{};
        std::uint32_t piece = 0;
        const std::int32_t at = std::min<std::int32_t>(request.start, static_cast<std::int32_t>(length - 1));
        if (lc::ErrCode err = GetRunSpecsAt(story, at, 1, &records, &piece); err != lc::kNoErr)
            return err;
        return e.Formatting(records, false);
    }
    std::vector<char> text;
    std::int32_t at = request.start;
    const std::int32_t end = request.start + request.count;
    // False is enough even when the range begins a paragraph: nothing has been written yet, so the
    // first Formatting call writes the whole records, flags included.
    bool paragraphStart = false;
    while (at < end) {
        StoryRunRecords records{};
        std::uint32_t piece = 0;
        // Answers the records at `at` and how many characters they hold for. The request is
        // limited to the read piece and the end of the range, so a long run comes in several
        // pieces.
        if (lc::ErrCode err = GetRunSpecsAt(story, at, std::min<std::uint32_t>(kReadPiece, static_cast<std::uint32_t>(end - at)), &records, &piece);
            err != lc::kNoErr)
            return err;
        // A piece of no length would leave `at` where it is and the loop would never end.
        if (piece == 0)
            return lc::Fail(lc::kErrRefused);
        text.resize(piece);
        if (lc::ErrCode err = FSReadBytes(story->lists[kSlotChars], static_cast<std::uint32_t>(at), piece, text.data());
            err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = e.Formatting(records, paragraphStart); err != lc::kNoErr)
            return err;
        for (std::uint32_t i = 0; i < piece; ++i) {
            // A later paragraph of the same run: its own flags before its text.
            if (i > 0 && text[i - 1] == kParagraphMark)
                if (lc::ErrCode err = e.Formatting(records, true); err != lc::kNoErr)
                    return err;
            if (lc::ErrCode err = e.Char(text[i], records.paraSpec); err != lc::kNoErr)
                return err;
        }
        // Carries a paragraph end over to the next piece, whose first character has no predecessor
        // in `text`. The index is valid because a piece of 0 was refused above.
        paragraphStart = text[piece - 1] == kParagraphMark;
        at += static_cast<std::int32_t>(piece);
    }
    // The last paragraph may have no mark in the range, and its text is then still waiting in the
    // buffer.
    return e.FlushText();
}

}  // namespace

// The answer is an int so that -1 stays apart from every byte value. Codes not listed are dropped,
// and that includes 32 and above, so callers must pass control characters only, as Char does.
int ExportedControlChar(std::uint8_t c, std::uint32_t codePage)
{
    switch (c) {
    case 4:
    case 5:
    case 6: return IsDoubleByteCodePage(codePage) ? c : c + 145;
    case 10:
    case 11: return IsDoubleByteCodePage(codePage) ? c : c + 137;
    case 9:
    case 13:
    case 14:
    case 15:
    case 16:
    case 25:
    case 26:
    case 27:
    case 31: return c;
    default: return -1;
    }
}

// Once the begin has succeeded, the end is called whether or not the production failed. The
// closing paragraph end is written only after a complete text, and the first failure takes
// precedence over the code of the end.
lc::ErrCode LCTextExportDH(void* request, FmTokenSink* sink)
{
    const auto* r = static_cast<const TextExportRequest*>(request);
    if (!r || !r->story || !sink)
        return lc::Fail(lc::kErrRefused);
    if (lc::ErrCode err = FmExportBegin(sink); err != lc::kNoErr)
        return err;
    lc::ErrCode err = Produce(*r, sink);
    if (err == lc::kNoErr)
        err = FmExportCode(sink, kTokenParagraphEnd);
    const lc::ErrCode ended = FmExportEnd(sink);
    return err != lc::kNoErr ? err : ended;
}

std::uint16_t ExportFilterForPath(const char* path)
{
    std::string p = path ? path : "";
    // Searching for the slash as well keeps a dot in a directory name from counting:
    // "/a.tag/story" finds the slash last and has no extension, while "/tmp/Story.TAG" gives
    // "tag". A null path is treated as an empty one and gets the plain text filter.
    const std::size_t dot = p.find_last_of("./");
    std::string ext = dot != std::string::npos && p[dot] == '.' ? p.substr(dot + 1) : "";
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // An export filter's id is the filter's number plus 100; RunStoryExport takes the 100 off
    // again to look up the filter's entry.
    return static_cast<std::uint16_t>((ext == "tag" ? kFilterTagged : kFilterTextUtf8) + 100);
}

lc::ErrCode RunStoryExport(PUBCONTEXT* ctx, std::int32_t storyId, std::int32_t start,
                           std::int32_t count, const char* path, std::uint16_t filterId,
                           bool tags)
{
    if (!ctx || !path || !*path)
        return lc::Fail(lc::kErrRefused);
    const HFILTERMGR fm = FilterManagerHandle();
    if (fm == 0)
        return lc::Fail(lc::kErrBadHandle);
    // The plug-ins get a writable copy. The export itself goes on with `path`, so a plug-in that
    // alters the text does not redirect the file.
    std::string pathText = path;
    // Asked before anything is opened, so a veto has nothing to undo.
    if (LCSetupAndDispatchEvent(kEventBeforeStoryExport, pathText.data()) != 0)
        return lc::Fail(kErrExportVetoed);

    StoryStorage* story = nullptr;
    if (lc::ErrCode err = OpenStoryStorage(ctx, storyId, 0, &story); err != lc::kNoErr)
        return err;
    TextExportRequest request;
    request.story = story;
    request.start = start;
    // A negative count means up to the end of the story: with 500 characters and start 120 it
    // becomes 380. A start past the end leaves a negative count, which Produce refuses.
    request.count = count < 0 ? static_cast<std::int32_t>(StoryCharCount(story)) - start : count;
    request.tags = tags;
    if (FSOpenList(ctx->store, ctx->styleListId, 0, &request.styles) != lc::kNoErr)
        request.styles = 0;   // paragraphs then go without their style names
    HTRANSFER transfer = 0;
    lc::ErrCode err = FmBeginTransfer(fm, kFmExport, &transfer);
    if (err == lc::kNoErr) {
        err = FmSetTransferFilter(transfer, kAttrFilter, filterId, 64);
        if (err == lc::kNoErr)
            err = FmRunExport(transfer, path, &request, &LCTextExportDH);
        // A transfer that was begun is ended even if setting the filter or the run failed.
        lc::IgnoreCode(FmEndTransfer(transfer), "the export's own code is answered");
    }
    if (request.styles)
        lc::IgnoreCode(FSCloseList(request.styles), "opened for reading");
    lc::IgnoreCode(CloseStoryStorage(story), "opened for reading");
    // The error is returned only now, after the style list and the story have been closed; a
    // return further up would leave them open.
    if (err != lc::kNoErr)
        return err;

    // The story's link: made when it has none; one to another file, or not of text, stays.
    LINKINFO link{};
    // When the link cannot be read, neither branch is taken and the export still counts as
    // successful.
    if (lc::ErrCode got = GetStoryLink(ctx, storyId, &link); got == lc::kNoErr && link.rec.id == -1) {
        _FILESPEC spec{};
        // The structure starts zeroed and one byte is held back, so the copied path is always
        // terminated.
        std::strncpy(spec.path, path, sizeof spec.path - 1);
        LINKOPTIONS options{};
        InitLinkOptions(&options, nullptr);
        ImportRecord import;
        FilterEntry entry;
        // Without an entry for the filter, `import` keeps its defaults and the link is made all
        // the same.
        if (FmFilterEntry(fm, static_cast<std::uint16_t>(filterId - 100), &entry) == lc::kNoErr) {
            import.filterName = entry.name;
            import.filterKind = 1;
        }
        std::int32_t linkId = -1;
        err = CreateStoryLink(ctx, storyId, &spec, &options, &import, &linkId);
    } else if (got == lc::kNoErr && std::strcmp(link.rec.spec.path, path) == 0) {
        // FIXME(link dates): the renewal of a text link's recorded file date to the file just
        // written waits for the link checking code.
    }
    // If the link cannot be made, its code is returned and the after event is not sent, although
    // the file has been written by then.
    if (err != lc::kNoErr)
        return err;
    // An answer to the after event changes nothing.
    LCSetupAndDispatchEvent(kEventAfterStoryExport, pathText.data());
    return lc::kNoErr;
}

lc::ErrCode ExportStoryToFile(PUBCONTEXT* ctx, std::int32_t storyId, const char* path)
{
    // A null path may be passed on: ExportFilterForPath accepts it and RunStoryExport refuses it.
    // Paragraph tags stay off here, even for a ".tag" file.
    return RunStoryExport(ctx, storyId, 0, -1, path, ExportFilterForPath(path), false);
}
