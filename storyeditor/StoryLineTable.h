// Where each display line of a story editor window starts: a sorted table of line starts for a
// window of whole paragraphs around what is shown, broken into lines (word wrap) on demand,
// extended and trimmed as the view scrolls, and repaired from the story's change notices.
// It owns no pixels: its owner, the StoryTextLayout, hears which visible lines changed.
//
// Element i of the table is a TextPos (the first character of line i) followed by the
// LineRecord of line i - 1, the line that ends where element i starts. The last element is
// the sentinel at the story end; the one before it always starts a paragraph that is not laid
// out yet (the story end once the table reaches it). Visible lines are
// [FirstVisible(), EndVisible()); ParaFirst() and ParaEnd() are the paragraph starts around
// them.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/toolbox/Dependents.h"
#include "platform/toolbox/Object.h"
#include "text/EditLog.h"
#include "text/TextScanners.h"

#include <cstdint>
#include <string>
#include <vector>

class Story;
class StoryTextLayout;

inline constexpr lc::ErrCode kErrLineTableNotMade = 12302;
inline constexpr lc::ErrCode kErrLineTextUnread = 12307;
inline constexpr lc::ErrCode kErrLineTableAtEnd = 12310;
inline constexpr lc::ErrCode kErrLineNextParagraph = 12311;
inline constexpr lc::ErrCode kErrLineTableAtStart = 12312;
inline constexpr lc::ErrCode kErrLinePrevParagraph = 12313;
inline constexpr lc::ErrCode kErrLineEmptiedStory = 12316;
inline constexpr lc::ErrCode kErrLineResetParagraph = 12318;
inline constexpr lc::ErrCode kErrLineInsertStart = 12320;

// Line events to the layout: the low four bits select; kLineEventNow asks for the repaint at
// once.
inline constexpr std::uint32_t kLineEventReset = 0;
inline constexpr std::uint32_t kLineEventLinesLeft = 1;
inline constexpr std::uint32_t kLineEventRelaid = 2;
inline constexpr std::uint32_t kLineEventTail = 3;
inline constexpr std::uint32_t kLineEventInserted = 4;
inline constexpr std::uint32_t kLineEventRemoved = 5;
inline constexpr std::uint32_t kLineEventFlush = 6;
inline constexpr std::uint32_t kLineEventClosing = 7;
inline constexpr std::uint32_t kLineEventReleasing = 8;
inline constexpr std::uint32_t kLineEventBack = 9;
inline constexpr std::uint32_t kLineEventFont = 10;
inline constexpr std::uint32_t kLineEventFreeze = 11;
inline constexpr std::uint32_t kLineEventThaw = 12;
inline constexpr std::uint32_t kLineEventNow = 0x10;

// Lines kept beyond the shown paragraphs before they are trimmed.
inline constexpr std::int16_t kKeptLines = 10;
// An insertion of more characters than this relays its paragraph from the start.
inline constexpr std::uint32_t kPatchInsertLimit = 100;

class StoryLineTable : public lc::toolbox::Object, public lc::toolbox::Dependent {
public:
    // The four words kept with each element.
    struct LineRecord {
        std::uint16_t endX;     // bits 0-14 end of the text from the left x; bit 15 tab follows
        std::uint16_t height;   // top of the line to the top of the next
        std::int16_t left;      // the text column's left edge to the first character
        std::uint16_t depth;    // baseline to the bottom of the line
        bool operator==(const LineRecord&) const = default;
    };
    static constexpr std::uint16_t kEndsAtTab = 0x8000;

    // Lines of the paragraph holding `start` on the layout's story, listening to its change
    // notices. Fails with kErrLineTableNotMade.
    StoryLineTable(TextPos* start, StoryTextLayout* layout);
    ~StoryLineTable() override;

    [[nodiscard]] lc::ErrCode ErrorState() const { return m_error; }
    [[nodiscard]] std::int16_t Count() const;
    [[nodiscard]] std::int16_t FirstVisible() const { return m_firstVisible; }
    [[nodiscard]] std::int16_t EndVisible() const { return m_endVisible; }
    [[nodiscard]] std::int16_t ParaFirst() const { return m_paraFirst; }
    [[nodiscard]] std::int16_t ParaEnd() const { return m_paraEnd; }
    [[nodiscard]] std::int16_t VisibleCount() const { return m_endVisible - m_firstVisible; }

    // The (replayed) offset of element `index`.
    [[nodiscard]] std::uint32_t ElementOffset(std::int16_t index) const;
    [[nodiscard]] std::uint32_t VisibleLineStart(std::int16_t n) const;
    [[nodiscard]] std::uint32_t VisibleLineEnd(std::int16_t n) const;
    [[nodiscard]] LineRecord VisibleRecord(std::int16_t n) const;
    [[nodiscard]] std::int16_t FindVisibleLine(std::uint32_t offset) const;
    // The bytes of visible line n, copied together (valid until the next call); null, with
    // kErrLineTextUnread kept, when they cannot be read.
    [[nodiscard]] const char* LineText(std::int16_t n);
    [[nodiscard]] bool AtStoryStart() const;
    [[nodiscard]] bool AtStoryEnd() const;

    // One element of the table, for checks against a table laid out from scratch.
    struct Entry {
        std::uint32_t offset;
        LineRecord record;   // of the line that ends here
        bool operator==(const Entry&) const = default;
    };
    // Every element but the sentinel.
    [[nodiscard]] std::vector<Entry> Entries() const;

    // ---- the window of visible lines (each returns the error word) ----------------------
    lc::ErrCode ShowNextLine();
    lc::ErrCode ShowPreviousLine();
    lc::ErrCode DropBottomLines(std::int16_t k);
    lc::ErrCode DropTopLines(std::int16_t k);
    lc::ErrCode ScrollToPos(std::uint32_t offset);
    lc::ErrCode RelayoutFromTop();
    lc::ErrCode ResetToParagraph(std::uint32_t offset, bool sendEvent, bool now);

private:
    struct Token {
        std::uint32_t start = 0;   // of the leading bytes
        std::uint32_t leading = 0;
        std::uint32_t word = 0;
        std::uint32_t trailing = 0;
        std::uint16_t flags = 0;
        std::int8_t ascii = -1;    // -1 not known yet
        bool continues = false;    // the scanner's longest word, the same word going on after it
        [[nodiscard]] std::uint32_t End() const { return start + leading + word + trailing; }
    };
    struct LineBreak {
        std::uint32_t end = 0;
        std::uint16_t endX = 0;
        bool paraEnd = false;
    };

    static void OnStoryChange(lc::toolbox::Dependent& listener,
                              const lc::toolbox::DependentMessage& message);
    void HandleChange(std::uint32_t kind, std::uint32_t count, std::uint32_t position);

    void Event(std::uint32_t kind, std::int16_t line, std::int16_t count);
    lc::ErrCode SetError(lc::ErrCode err);
    void Replay();
    [[nodiscard]] Story* TableStory() const;
    [[nodiscard]] std::uint32_t StoryLength() const;
    [[nodiscard]] bool IsParaStartOffset(StoryCharReader& text, std::uint32_t offset) const;
    [[nodiscard]] bool IsParaStartIndex(StoryCharReader& text, std::int16_t index) const;
    [[nodiscard]] std::uint32_t ParaStartBefore(std::uint32_t offset);
    [[nodiscard]] std::uint32_t ParaStartAfter(std::uint32_t offset);
    [[nodiscard]] std::uint32_t ParaBound(std::uint32_t offset, bool atStart);
    [[nodiscard]] std::int16_t SentinelIndex() const { return static_cast<std::int16_t>(Count() - 1); }
    // Bisection over elements low..high: the last whose offset is at or before `offset`.
    [[nodiscard]] std::int16_t LastAtOrBefore(std::int16_t low, std::int16_t high,
                                              std::uint32_t offset) const;
    // The last element whose offset is at or before `offset` (ties: the first of them).
    [[nodiscard]] std::int16_t LineHolding(std::uint32_t offset) const;

    std::int16_t InsertLineStart(std::uint32_t offset, const LineRecord* record);
    void RemoveLineStart(std::int16_t index);
    void MoveLineStart(std::int16_t index, std::uint32_t offset);
    void StoreRecord(std::int16_t index, const LineRecord& record);
    void DropLeadingLines(std::int16_t k);
    void DropTrailingLines();
    void NormaliseIndexes();

    void ReadToken(StoryCharReader& text, std::uint32_t at, Token* token);
    [[nodiscard]] bool TokenIsAscii(StoryCharReader& text, Token* token);
    // One line from `start`; `carry` is the token the line before left over (the rest of a
    // split word, a token that moved down) and gets what this line leaves.
    LineBreak BreakLine(StoryCharReader& text, std::uint32_t start, std::int32_t available,
                        std::int16_t left, Token* carry);
    std::uint32_t FitPrefix(StoryCharReader& text, std::uint32_t from, std::uint32_t count,
                            std::int32_t available, bool oneAtLeast, std::int32_t* width);
    // Breaks lines from `line` to its paragraph's end, or until an unchanged line start
    // beyond `limit` is met; the index of the element ending the last line made.
    lc::ErrCode LayoutLines(std::int16_t line, std::uint32_t limit, std::int16_t* lastEnd);
    // LayoutLines from the line holding `from`, paragraph by paragraph until `limit` is
    // passed, within the laid-out span; `afterDelete` when text was deleted at `from`.
    lc::ErrCode RelayoutFrom(std::uint32_t from, std::uint32_t limit, bool afterDelete = false);
    lc::ErrCode RebuildAround();

    lc::ErrCode m_error = kErrLineTableNotMade;
    StoryTextLayout* m_layout;
    PositionList* m_lines = nullptr;
    std::int16_t m_firstVisible = 0;
    std::int16_t m_endVisible = 0;
    std::int16_t m_paraFirst = 0;
    std::int16_t m_paraEnd = 0;
    std::int16_t m_currentLine = 0;
    bool m_listening = false;
    std::string m_lineCopy;
};
