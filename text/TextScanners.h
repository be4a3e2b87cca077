// Stepping through the text of an open story by words and by paragraphs, and reading the
// paragraph formatting and the style name at a position.
//
//   WordScanner words(&pos);
//   while (words.ErrorState() == lc::kNoErr && words.WordCount() > 0) {
//       Use(words.WordText(), words.WordCount());
//       words.NextWord();
//   }
//   ParaScanner para(&pos);
//   std::int16_t left = 0, first = 0, right = 0;
//   para.ParaIndentsAt(&left, &first, &right);
//
// Characters are classed by the character-class table (ComposeServices::charClassFlags, the
// bits of foundation/CharClasses.h);
// double-byte characters are those of the code page of the font of their character run.
// Every scanner holds a TextPos of its own: it must go before the Story does.
#pragma once

#include "foundation/CharClasses.h"
#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"
#include "store/services/ComposeServices.h"
#include "text/EditLog.h"

#include <cstdint>

class StoryTextBuffer;

inline constexpr lc::ErrCode kErrWordTextCopy = 12009;   // the word's copy cannot be made
inline constexpr lc::ErrCode kErrWordRead = 12010;       // the story text cannot be read
inline constexpr lc::ErrCode kErrParaRead = 12204;       // the story text cannot be read
inline constexpr lc::ErrCode kErrParaNoRecord = 12205;   // no paragraph record
inline constexpr lc::ErrCode kErrParaNoStyle = 12207;    // the style cannot be read

// Byte-wise reading of a story's text with its characters: the bytes through the buffer's
// block cache, the code page of each character run's font cached run by run. Reads past the
// story's end answer 0.
class StoryCharReader {
public:
    explicit StoryCharReader(StoryTextBuffer* buffer);

    [[nodiscard]] bool IsReadable() const { return m_buffer != nullptr; }
    [[nodiscard]] std::uint32_t Length() const { return m_length; }
    [[nodiscard]] std::uint8_t Byte(std::uint32_t offset)
    {
        if (m_block && offset >= m_blockStart && offset - m_blockStart < m_blockLength)
            return static_cast<std::uint8_t>(m_block[offset - m_blockStart]);
        return LoadByte(offset);
    }
    // The story's bytes from `offset` to the end of the text block holding it (*length of
    // them), through the same cache as Byte; null (0) past the end.
    [[nodiscard]] const char* BlockAt(std::uint32_t offset, std::uint32_t* length)
    {
        *length = 0;
        static_cast<void>(Byte(offset));   // loads the block holding it
        if (!m_block || offset < m_blockStart || offset - m_blockStart >= m_blockLength)
            return nullptr;
        *length = m_blockLength - (offset - m_blockStart);
        return m_block + (offset - m_blockStart);
    }
    // The script and font of the character run holding `offset` (0 and -1 when none).
    [[nodiscard]] std::int16_t ScriptAt(std::uint32_t offset);
    [[nodiscard]] std::int16_t FontAt(std::uint32_t offset);
    // 2 for a lead byte of the run's double-byte code page with a byte after it, else 1.
    [[nodiscard]] std::uint32_t CharLength(std::uint32_t offset)
    {
        // No lead byte is below 0x80: the run's script need not be asked.
        return Byte(offset) < 0x80 ? 1 : LeadCharLength(offset);
    }
    // Whether a byte is a marker (kCharClassMarker; no byte from kMarkerCodeLimit up is).
    [[nodiscard]] bool IsMarker(std::uint8_t byte) const
    {
        return byte < kMarkerCodeLimit && IsMarkerClass(Flags(byte));
    }
    // The class word of a byte (0 without the table).
    [[nodiscard]] std::uint16_t Flags(std::uint8_t byte) const
    {
        return m_compose ? m_compose->charClassFlags(byte) : std::uint16_t{0};
    }
    // The start of the character before `offset` (0 at 0), safe for double-byte text.
    [[nodiscard]] std::uint32_t PrevCharStart(std::uint32_t offset);
    [[nodiscard]] StoryTextBuffer* Buffer() const { return m_buffer; }
    // The composition services the flags come from (null without them).
    [[nodiscard]] const ComposeServices* Compose() const { return m_compose; }

private:
    std::uint8_t LoadByte(std::uint32_t offset);
    std::uint32_t LeadCharLength(std::uint32_t offset);
    void LoadRun(std::uint32_t offset);

    StoryTextBuffer* m_buffer = nullptr;
    const ComposeServices* m_compose = nullptr;
    std::uint32_t m_length = 0;
    const char* m_block = nullptr;
    std::uint32_t m_blockStart = 0;
    std::uint32_t m_blockLength = 0;
    std::uint32_t m_runStart = 1;   // empty: nothing cached
    std::uint32_t m_runEnd = 0;
    std::int16_t m_script = 0;
    std::int16_t m_font = -1;
};

// Flags of a WordScanner.
inline constexpr std::uint16_t kWordAfterParaStart = 0x01;   // at the story start or after 13
inline constexpr std::uint16_t kWordEndsPara = 0x02;         // the word ends its paragraph or the story
inline constexpr std::uint16_t kWordEndsBreak = 0x04;        // trailing text ends with a forced line end
inline constexpr std::uint16_t kWordEndsTab = 0x08;          // trailing text ends with a tab

class WordScanner {
public:
    // Scans the word at `pos` (copied; the scanner has its own stamp).
    explicit WordScanner(TextPos* pos);
    ~WordScanner();
    WordScanner(const WordScanner&) = delete;
    WordScanner& operator=(const WordScanner&) = delete;

    // A token: leading word spaces, the word, trailing word spaces and at most one tab or
    // forced line end (kCharClassLineEnd: the paragraph mark 13, the line break 14). A word
    // runs up to a blank or a forced line end, or through a character a break may follow
    // (a hyphen, a dash); it also ends where the font changes, and does not mix double-byte
    // with single-byte characters, double-byte characters of different kinds, or ASCII with
    // higher single-byte codes (markers excepted).
    //
    // The position moved past the leading spaces, the word and the trailing text, then
    // scanned again.
    void NextWord();
    // Scans again at `pos`.
    void ResetAt(TextPos* pos);

    [[nodiscard]] lc::ErrCode ErrorState() const { return m_error; }
    [[nodiscard]] TextPos* Position() { return &m_pos; }
    [[nodiscard]] std::uint16_t LeadingCount() const { return m_leading; }
    [[nodiscard]] std::uint16_t WordCount() const { return m_word; }
    [[nodiscard]] std::uint16_t TrailingCount() const { return m_trailing; }
    [[nodiscard]] std::uint16_t Flags() const { return m_flags; }
    // The word's characters (WordCount bytes): inside the story's text block, or a copy in
    // global memory when the word crosses a block. Null with kErrWordTextCopy when the copy
    // fails, or kErrWordRead when the text cannot be read.
    const char* WordText();

private:
    void Scan();
    void FreeCopy();

    TextPos m_pos{};
    lc::ErrCode m_error = lc::kNoErr;
    std::uint16_t m_leading = 0;
    std::uint16_t m_word = 0;
    std::uint16_t m_trailing = 0;
    std::uint16_t m_flags = 0;
    HGLOBAL m_copy = 0;
    const char* m_text = nullptr;
};

class ParaScanner {
public:
    explicit ParaScanner(TextPos* pos);
    ~ParaScanner();
    ParaScanner(const ParaScanner&) = delete;
    ParaScanner& operator=(const ParaScanner&) = delete;

    [[nodiscard]] lc::ErrCode ErrorState() const { return m_error; }
    [[nodiscard]] TextPos* Position() { return &m_pos; }

    // `out` (a fresh record, filled here; the caller releases it) at the start of the
    // paragraph holding the position, or at the start of the next one (after the next 13, or
    // the story's end). `lines` (may be null), line starts of the story, is asked first.
    void ParaStartBefore(PositionList* lines, TextPos* out);
    void ParaStartAfter(PositionList* lines, TextPos* out);
    // One character back, then ParaStartBefore; false (out at 0) at the story start.
    bool PrevParagraph(TextPos* out);

    // The indents of the paragraph at the position: left and right at least 0, first line
    // left + the first-line indent, a hanging first line making left its depth and first 0.
    // All 0 with kErrParaNoRecord when there is no paragraph record.
    lc::ErrCode ParaIndentsAt(std::int16_t* left, std::int16_t* first, std::int16_t* right);
    // Space before and after; with `clamp` each held within 80 .. 720. 80 and 80 with
    // kErrParaNoRecord.
    lc::ErrCode ParaSpaceAt(std::int16_t* before, std::int16_t* after, bool clamp);
    // The paragraph's style name (NUL-terminated, at most 32 bytes with the NUL) from the
    // publication's style list; empty for a paragraph without a style. kErrParaNoStyle (name
    // empty) when the style cannot be read, kErrParaNoRecord without a paragraph record.
    lc::ErrCode ParaStyleNameAt(char* name);

private:
    std::uint32_t StartBefore(PositionList* lines, std::uint32_t offset);
    std::uint32_t StartAfter(PositionList* lines, std::uint32_t offset);
    const std::uint8_t* ParaRecord();

    TextPos m_pos{};
    lc::ErrCode m_error = lc::kNoErr;
};

// `out` (a fresh record) on the scanner's story, placed at the start (`atStart` 1) or the end
// (0: the start of the next paragraph) of the paragraph holding the scanner's position, with
// `lines` as a hint.
void InitTextPosAtPara(TextPos* out, ParaScanner* scanner, PositionList* lines,
                       std::int16_t atStart);
