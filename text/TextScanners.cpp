/*
 * Reads story text byte by byte through cached blocks and formatting runs, and cuts it into words
 * and paragraphs. The scanners hold their own clone of a position and build a short-lived
 * character reader for a scan, since that reader takes the story length once. BufferOfPos comes
 * first in these scans: it finds the buffer and also brings the position up to date, after which
 * the offset field may be read directly. A word is measured as leading spaces, word and trailing
 * characters, and the sum of the three leads to the next scan. Paragraph starts are found from
 * byte 13, with a list of line starts as an optional shortcut.
 */
#include "text/TextScanners.h"

#include "foundation/DoubleByte.h"
#include "store/PubContext.h"
#include "store/StyleRecord.h"
#include "store/services/ComposeServices.h"
#include "text/StoryObject.h"
#include "text/StoryTextBuffer.h"
#include "text/TextSpecs.h"

#include "platform/base/ByteOrder.h"
#include "platform/memory/Memory.h"
#include "platform/store/Store.h"

#include <algorithm>
#include <cstring>

namespace {

StoryTextBuffer* BufferOfPos(TextPos* pos)
{
    // Callers rely on this update: they read the position's offset field directly afterwards.
    UpdateTextPos(pos);
    if (!pos->log || !pos->log->OwningStory())
        return nullptr;
    Story* story = pos->log->OwningStory();
    return story->Storage() ? story->TextBuffer() : nullptr;
}

std::int16_t Word16(const std::uint8_t* record, std::size_t at)
{
    return static_cast<std::int16_t>(lc::LoadLE16(record + at));
}

}  // namespace

// ---- StoryCharReader -----------------------------------------------------------------------

StoryCharReader::StoryCharReader(StoryTextBuffer* buffer) : m_buffer(buffer)
{
    // Without the services the pointer stays null and the reader is still built.
    if (GetServices(&m_compose) != lc::kNoErr)
        m_compose = nullptr;
    // Taken once: text added after construction lies beyond this reader's end.
    if (m_buffer)
        m_length = m_buffer->Length();
}

// Beyond the end, or when no block can be had, the byte is 0, so a caller that must tell this from
// a stored zero has to compare with the length.
std::uint8_t StoryCharReader::LoadByte(std::uint32_t offset)
{
    if (offset >= m_length || !m_buffer)
        return 0;
    // The lower bound is tested before the subtraction, which would otherwise wrap. A fetched
    // block starts at the asked offset, so a step back before it fetches again.
    if (!m_block || offset < m_blockStart || offset - m_blockStart >= m_blockLength) {
        std::uint32_t length = 0;
        m_block = m_buffer->TextBlockAt(offset, &length);
        if (!m_block || length == 0) {
            // Forgets the block, so that the next read tries to fetch again instead of using an
            // empty one.
            m_block = nullptr;
            return 0;
        }
        m_blockStart = offset;
        m_blockLength = length;
    }
    return static_cast<std::uint8_t>(m_block[offset - m_blockStart]);
}

void StoryCharReader::LoadRun(std::uint32_t offset)
{
    if (m_runStart <= offset && offset < m_runEnd)
        return;
    // Defaults for a run that cannot be read: single-byte script, font -1, valid for this one
    // byte, so the next offset is looked up afresh.
    m_script = 0;
    m_font = -1;
    m_runStart = offset;
    m_runEnd = offset + 1;
    if (!m_buffer)
        return;
    std::int32_t index = 0;
    std::uint32_t inRun = 0;
    std::uint32_t runLength = 0;
    if (m_buffer->RunIndexAt(kSpecType, offset, 1, &index, &inRun, &runLength) != lc::kNoErr)
        return;
    lc::ErrCode err = lc::kNoErr;
    const std::uint8_t* run = m_buffer->FormatRunAt(kSpecType, index, &err);
    if (!run)
        return;
    m_font = Word16(run, offsetof(lc::TypeSpec, font));
    m_script = lc::GetFontCodePage(m_font);
    // The lookup gives the distance into the run: offset 25, 5 into a run of 12, caches 20..32
    // with the end excluded.
    m_runStart = offset - inRun;
    // The cached span covers at least the asked byte, even when the reported run is shorter.
    m_runEnd = std::max(m_runStart + runLength, offset + 1);
}

std::int16_t StoryCharReader::ScriptAt(std::uint32_t offset)
{
    LoadRun(offset);
    return m_script;
}

std::int16_t StoryCharReader::FontAt(std::uint32_t offset)
{
    LoadRun(offset);
    return m_font;
}

std::uint32_t StoryCharReader::LeadCharLength(std::uint32_t offset)
{
    // A lead byte at the very end of the story counts as one byte, so a length of 2 does not reach
    // past the text.
    const std::int16_t script = ScriptAt(offset);
    return script != 0 && offset + 1 < m_length && lc::IsLeadByteOfScript(script, Byte(offset))
               ? 2
               : 1;
}

std::uint32_t StoryCharReader::PrevCharStart(std::uint32_t offset)
{
    if (offset == 0)
        return 0;
    // The byte before decides the script; in a single-byte script it is the answer itself.
    const std::uint32_t before = offset - 1;
    const std::int16_t script = ScriptAt(before);
    if (script == 0 || before == 0)
        return before;
    // Back over the bytes that may be lead bytes, then forward by characters.
    std::uint32_t from = before;
    // A trail byte can have a lead byte's value, so one byte alone does not settle where a
    // character starts. The loop stops behind a byte that cannot be a lead byte, which is a
    // certain boundary.
    while (from > 0 && lc::IsLeadByteOfScript(script, Byte(from - 1)))
        --from;
    std::uint32_t at = from;
    while (true) {
        const std::uint32_t next = at + CharLength(at);
        // With a plain byte at 5 and a pair at 6 and 7, offset 8 goes back to 6; the character
        // there ends at 8, so 6 is the answer.
        if (next >= offset)
            return at;
        at = next;
    }
}

// ---- WordScanner ---------------------------------------------------------------------------

WordScanner::WordScanner(TextPos* pos)
{
    // A clone of its own, so moving from word to word leaves the caller's position alone.
    CloneTextPos(pos, &m_pos);
    Scan();
}

WordScanner::~WordScanner()
{
    FreeCopy();
    ReleaseTextPos(&m_pos);
}

// Drops both the copy and the text pointer, whether that pointed into the copy or into the
// buffer's block. Text got from WordText must not be used after the next scan.
void WordScanner::FreeCopy()
{
    if (m_copy) {
        lc::IgnoreCode(VMUnlockHandle(m_copy), "disposed next");
        lc::IgnoreCode(VMDisposeHandle(m_copy), "the word's copy");
    }
    m_copy = 0;
    m_text = nullptr;
}

void WordScanner::NextWord()
{
    // At the end of the story, or after a failed scan, the three counts are 0 and the position
    // stays, so a loop over words needs its own end test.
    OffsetTextPos(&m_pos, m_leading + m_word + m_trailing);
    Scan();
}

void WordScanner::ResetAt(TextPos* pos)
{
    AssignTextPos(&m_pos, pos);
    Scan();
}

void WordScanner::Scan()
{
    FreeCopy();
    m_error = lc::kNoErr;
    // Cleared before the buffer is looked for, so a failed scan leaves no counts of the word
    // before.
    m_leading = m_word = m_trailing = 0;
    m_flags = 0;
    StoryTextBuffer* buffer = BufferOfPos(&m_pos);
    if (!buffer || buffer->ErrorState() != lc::kNoErr) {
        m_error = kErrWordRead;
        return;
    }
    StoryCharReader text(buffer);
    const std::uint32_t length = text.Length();
    std::uint32_t at = std::min(m_pos.offset, length);
    // The test for 0 comes first because there is no byte before the first one.
    if (at == 0 || text.Byte(at - 1) == 13)
        m_flags |= kWordAfterParaStart;
    // The three counts are stored in 16 bits; a longer stretch is cut here and its rest is left to
    // what is scanned next.
    constexpr std::uint32_t kMaxCount = 0xFFFF;

    const auto isSpace = [&text](std::uint32_t offset) {
        return (text.Flags(text.Byte(offset)) & kCharClassWordSpace) != 0;
    };
    const std::uint32_t leadStart = at;
    while (at < length && at - leadStart < kMaxCount && isSpace(at))
        ++at;
    m_leading = static_cast<std::uint16_t>(at - leadStart);

    // The word: characters of one font, one width and, double-byte, one kind.
    const std::uint32_t wordStart = at;
    if (at < length) {
        // The first character sets what the following ones must match: font, width, and either the
        // double-byte kind or the side of 0x7E.
        const std::int16_t font = text.FontAt(at);
        const std::int16_t script = text.ScriptAt(at);
        const bool firstDouble = text.CharLength(at) == 2;
        std::int16_t kind = 0;
        bool high = text.Byte(at) > 0x7E;
        if (firstDouble) {
            const char pair[3] = {static_cast<char>(text.Byte(at)),
                                  static_cast<char>(text.Byte(at + 1)), 0};
            kind = lc::GetDBCSCharKind(script, pair);
        }
        while (at < length) {
            const std::uint8_t c = text.Byte(at);
            const std::uint32_t n = text.CharLength(at);
            // The character's full length is counted before it is taken, so the limit does not
            // split a double-byte character.
            if (at + n - wordStart > kMaxCount || text.FontAt(at) != font)
                break;
            // The class table is for single bytes; a lead byte looked up there could pass for a
            // blank or a line end.
            const std::uint16_t flags = n == 1 ? text.Flags(c) : std::uint16_t{0};
            if ((flags & (kCharClassBlank | kCharClassLineEnd)) != 0)
                break;
            if (firstDouble) {
                // A double-byte word ends at the first single-byte character or at a change of
                // kind.
                if (n != 2)
                    break;
                const char pair[3] = {static_cast<char>(c), static_cast<char>(text.Byte(at + 1)),
                                      0};
                if (lc::GetDBCSCharKind(script, pair) != kind)
                    break;
            } else if (n == 2 || ((c > 0x7E) != high && !IsMarkerClass(flags))) {
                // A single-byte word ends at a double-byte character or where the bytes cross
                // 0x7E: 0x61 followed by 0x8E splits, unless the second byte is of the marker
                // class, which joins either side.
                break;
            }
            at += n;
            // A break may follow a hyphen or a dash: it ends the word it belongs to.
            if ((flags & kCharClassBreakAfter) != 0)
                break;
        }
    }
    m_word = static_cast<std::uint16_t>(at - wordStart);

    const std::uint32_t trailStart = at;
    std::uint8_t last = 0;
    bool paraEnd = false;
    // Trailing spaces are followed by at most one line end or tab: "one", a space and a tab give
    // word 3 and trailing 2, and a second tab is left to the next scan.
    while (at < length && at - trailStart < kMaxCount && isSpace(at))
        ++at;
    if (at < length && at - trailStart < kMaxCount) {
        const std::uint8_t c = text.Byte(at);
        if ((text.Flags(c) & (kCharClassLineEnd | kCharClassTab)) != 0) {
            last = c;
            ++at;
            paraEnd = c == 13;
        }
    }
    if (last != 0 && (text.Flags(last) & kCharClassLineEnd) != 0)
        m_flags |= kWordEndsBreak;
    if (last != 0 && (text.Flags(last) & kCharClassTab) != 0)
        m_flags |= kWordEndsTab;
    // The paragraph mark that ends the word's paragraph goes with it, so that the next scan
    // starts the next paragraph.
    if (!paraEnd && at < length && at - trailStart < kMaxCount && text.Byte(at) == 13) {
        // Reached when the 13 was not taken above, as after a tab: the tab and the 13 then both
        // count as trailing, and both flags are set. A second 13 in a row stays for the next scan,
        // so an empty paragraph gets a scan of its own.
        ++at;
        paraEnd = true;
    }
    m_trailing = static_cast<std::uint16_t>(at - trailStart);
    // The end of the story closes the last paragraph even without a 13.
    if (paraEnd || at >= length)
        m_flags |= kWordEndsPara;
}

const char* WordScanner::WordText()
{
    // The text is fetched on first request and kept until the next scan.
    if (m_text)
        return m_text;
    StoryTextBuffer* buffer = BufferOfPos(&m_pos);
    if (!buffer) {
        m_error = kErrWordRead;
        return nullptr;
    }
    const std::uint32_t start = m_pos.offset + m_leading;
    std::uint32_t blockLength = 0;
    const char* block = buffer->TextBlockAt(start, &blockLength);
    // A word that lies wholly in one block is returned in place, without a copy. The bytes behind
    // it may be further story text, so the word's count, not a terminator, gives its length.
    if (block && blockLength >= m_word) {
        m_text = block;
        return m_text;
    }
    // Only a word that crosses a block is copied; the helper position is released before the
    // result is checked, so both outcomes free it. The copy belongs to the scanner.
    TextPos from{};
    CloneTextPos(&m_pos, &from);
    SetTextPosOffset(&from, start);
    char* copy = CopyTextFromPos(&from, m_word, &m_copy);
    ReleaseTextPos(&from);
    if (!copy) {
        m_error = kErrWordTextCopy;
        return nullptr;
    }
    m_text = copy;
    return m_text;
}

// ---- ParaScanner ---------------------------------------------------------------------------

ParaScanner::ParaScanner(TextPos* pos) { CloneTextPos(pos, &m_pos); }

ParaScanner::~ParaScanner() { ReleaseTextPos(&m_pos); }

// The nearest paragraph start at or before the offset; an offset already at a start returns
// itself. Without a buffer it returns 0 and sets the error, which tells this from a real 0.
std::uint32_t ParaScanner::StartBefore(PositionList* lines, std::uint32_t offset)
{
    StoryTextBuffer* buffer = BufferOfPos(&m_pos);
    if (!buffer) {
        m_error = kErrParaRead;
        return 0;
    }
    StoryCharReader text(buffer);
    offset = std::min(offset, text.Length());
    std::uint32_t from = offset;
    if (lines && lines->Count() > 0) {
        lines->ReplayPositionList();
        // The line starts at or before the offset, newest first: the first at a paragraph
        // start answers; else the text is read back from the earliest one.
        std::int16_t index = lines->Count() - 1;
        while (index >= 0 && lines->PositionOffsetAt(index) > offset)
            --index;
        for (; index >= 0; --index) {
            const std::uint32_t line = lines->PositionOffsetAt(index);
            if (line == 0 || (line <= text.Length() && text.Byte(line - 1) == 13))
                return line;
            // No paragraph starts at this line, so the search can go on from here instead of from
            // the offset.
            from = line;
        }
    }
    // A 13 is never the trail byte of a double-byte character: the bytes are read back.
    while (from > 0 && text.Byte(from - 1) != 13)
        --from;
    return from;
}

// The first paragraph start behind the offset, or the story length when no 13 follows. An offset
// on the 13 itself gives the next byte.
std::uint32_t ParaScanner::StartAfter(PositionList* lines, std::uint32_t offset)
{
    StoryTextBuffer* buffer = BufferOfPos(&m_pos);
    if (!buffer) {
        m_error = kErrParaRead;
        return 0;
    }
    StoryCharReader text(buffer);
    const std::uint32_t length = text.Length();
    offset = std::min(offset, length);
    std::uint32_t limit = length;
    if (lines && lines->Count() > 0) {
        lines->ReplayPositionList();
        std::int16_t index = 0;
        // Equal offsets are passed over, because the answer must lie behind the offset.
        while (index < lines->Count() && lines->PositionOffsetAt(index) <= offset)
            ++index;
        // Only a list that starts at or before the offset covers it.
        if (index > 0) {
            for (; index < lines->Count(); ++index) {
                // Lines past the end are cut to the length, which then serves as the limit. The
                // others lie behind the offset, so the byte before them exists.
                const std::uint32_t line = std::min(lines->PositionOffsetAt(index), length);
                if (line >= length || text.Byte(line - 1) == 13) {
                    limit = line;
                    break;
                }
            }
        }
    }
    std::uint32_t at = offset;
    while (at < limit && text.Byte(at) != 13)
        ++at;
    // A 13 at 51 gives 52; a scan that reaches the limit without one returns the limit.
    return at < limit ? at + 1 : limit;
}

void ParaScanner::ParaStartBefore(PositionList* lines, TextPos* out)
{
    CloneTextPos(&m_pos, out);
    // When the buffer is missing, `out` lands at 0 and the scanner's error is the only sign of it.
    SetTextPosOffset(out, StartBefore(lines, TextPosOffset(&m_pos)));
}

void ParaScanner::ParaStartAfter(PositionList* lines, TextPos* out)
{
    CloneTextPos(&m_pos, out);
    SetTextPosOffset(out, StartAfter(lines, TextPosOffset(&m_pos)));
}

bool ParaScanner::PrevParagraph(TextPos* out)
{
    // `out` is cloned before the test, so it holds a position even when the answer is false.
    CloneTextPos(&m_pos, out);
    const std::uint32_t offset = TextPosOffset(&m_pos);
    if (offset == 0)
        return false;
    StoryTextBuffer* buffer = BufferOfPos(&m_pos);
    StoryCharReader text(buffer);
    // One character back from a paragraph start is the 13 of the paragraph before: with starts at
    // 0 and 10, offset 10 gives 0. From inside a paragraph, as at 14, the result is that
    // paragraph's own start, 10.
    SetTextPosOffset(out, StartBefore(nullptr, text.PrevCharStart(offset)));
    return true;
}

const std::uint8_t* ParaScanner::ParaRecord()
{
    StoryTextBuffer* buffer = BufferOfPos(&m_pos);
    lc::ErrCode err = lc::kNoErr;
    // Asks for the record at the position itself, not that of the character before. The pointer is
    // passed on without a copy.
    const std::uint8_t* record =
        buffer ? buffer->SpecAt(kSpecPara, m_pos.offset, false, &err) : nullptr;
    if (!record)
        m_error = kErrParaNoRecord;
    return record;
}

// Gives the first line as a distance from the margin, not from the left indent: left 360 with
// first -180 gives 360 and 180. All three are 0 when there is no record.
lc::ErrCode ParaScanner::ParaIndentsAt(std::int16_t* left, std::int16_t* first,
                                       std::int16_t* right)
{
    *left = *first = *right = 0;
    const std::uint8_t* record = ParaRecord();
    if (!record)
        return lc::Fail(kErrParaNoRecord);
    const std::int32_t l = std::max<std::int32_t>(0, Word16(record, offsetof(lc::ParaSpec, leftIndent)));
    const std::int32_t f = Word16(record, offsetof(lc::ParaSpec, firstIndent));
    const std::int32_t r = std::max<std::int32_t>(0, Word16(record, offsetof(lc::ParaSpec, rightIndent)));
    std::int32_t firstLine = l + f;
    std::int32_t leftIndent = l;
    // A first line that would start left of the margin is put at 0 and the left indent grows to
    // keep the hanging distance: left 100 with first -300 gives left 300 and first 0.
    if (firstLine < 0) {
        leftIndent = -f;
        firstLine = 0;
    }
    *left = static_cast<std::int16_t>(std::clamp<std::int32_t>(leftIndent, 0, 0x7FFF));
    *first = static_cast<std::int16_t>(std::min<std::int32_t>(firstLine, 0x7FFF));
    *right = static_cast<std::int16_t>(r);
    return lc::kNoErr;
}

// Both spaces are 80 on failure, so the outputs are usable without the code. With `clamp` the
// stored values are held within 80..720: 0 becomes 80 and 1000 becomes 720.
lc::ErrCode ParaScanner::ParaSpaceAt(std::int16_t* before, std::int16_t* after, bool clamp)
{
    *before = *after = 80;
    const std::uint8_t* record = ParaRecord();
    if (!record)
        return lc::Fail(kErrParaNoRecord);
    *before = Word16(record, offsetof(lc::ParaSpec, spaceBefore));
    *after = Word16(record, offsetof(lc::ParaSpec, spaceAfter));
    if (clamp) {
        *before = std::clamp<std::int16_t>(*before, 80, 720);
        *after = std::clamp<std::int16_t>(*after, 80, 720);
    }
    return lc::kNoErr;
}

// `name` must have room for kStyleNameSize bytes. An empty name with kNoErr means that the
// paragraph has no style; a key that is not found is an error.
lc::ErrCode ParaScanner::ParaStyleNameAt(char* name)
{
    name[0] = '\0';
    const std::uint8_t* record = ParaRecord();
    if (!record)
        return lc::Fail(kErrParaNoRecord);
    const auto key =
        static_cast<std::int32_t>(lc::LoadLE32(record + offsetof(lc::ParaSpec, styleKey)));
    if (key == lc::kStyleKeyNone)
        return lc::kNoErr;
    // The log and its story are known to exist here, since ParaRecord found a buffer through them.
    const PUBCONTEXT& pub = m_pos.log->OwningStory()->Ref()->Publication();
    HSTORELIST styles = 0;
    if (FSOpenList(pub.store, pub.styleListId, 0, &styles) != lc::kNoErr) {
        m_error = kErrParaNoStyle;
        return lc::Fail(kErrParaNoStyle);
    }
    const std::int32_t index = FSIndexOfId(styles, key);
    const std::uint8_t* style = index >= 0 ? FSLockElement(styles, index, 0) : nullptr;
    if (style) {
        // Copied while the element is still locked. The last byte is then set to zero, so a name
        // that fills the field loses its final character.
        std::memcpy(name, style + kStyleNameAt, kStyleNameSize);
        name[kStyleNameSize - 1] = '\0';
        lc::IgnoreCode(FSReleaseElement(styles), "read lock");
    }
    lc::IgnoreCode(FSCloseList(styles), "opened read-only");
    // From here on the pointer is only tested, not read, because the element and the list have
    // been released.
    if (!style) {
        m_error = kErrParaNoStyle;
        return lc::Fail(kErrParaNoStyle);
    }
    return lc::kNoErr;
}

// Either way `out` becomes a clone of the scanner's position, moved to the paragraph start at or
// before it, or with `atStart` 0 to the next one.
void InitTextPosAtPara(TextPos* out, ParaScanner* scanner, PositionList* lines,
                       std::int16_t atStart)
{
    if (atStart)
        scanner->ParaStartBefore(lines, out);
    else
        scanner->ParaStartAfter(lines, out);
}
