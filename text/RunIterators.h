// Walking the formatting runs of an open story: run by run (TypeSpec runs), paragraph by
// paragraph (ParaSpec runs) or by tab-format runs (TabSpec runs).
//
//   TypeRunIterator runs(&range);                 // from the range's start
//   if (!lc::toolbox::IsObjectConstructed(&runs)) ...
//   do {
//       Use(runs.RunStart(), runs.RunEnd(), runs.Font());
//   } while (runs.Next());
//
// An iterator works on its own copy of the range, whose start it moves from run to run; the
// copy's position follows edits of the story through its edit log. A RunView is the run of
// one kind around a range's start, read once.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/toolbox/Object.h"

#include <cstdint>

class Story;
class StoryTextBuffer;
class TextRange;

inline constexpr lc::ErrCode kErrRunViewBuild = 12102;   // the range has no text buffer
inline constexpr lc::ErrCode kErrRunViewFind = 12107;    // no run holds the position

class RunView : public lc::toolbox::Object {
public:
    // The run of `kind` (kSpecType, kSpecPara, kSpecTab) at the start of `range`, brought up
    // to date first. The position p looked up: without `exact`, the character before p when
    // p > 0 and (`before` or p is the story's end), else p itself (bias 1, in an empty story
    // bias 0); with `exact`, p with the position's own bias. Construction fails with
    // kErrRunViewBuild when the range has no text buffer; a run that cannot be found leaves
    // the view with ErrorState kErrRunViewFind and every position 0.
    RunView(std::int16_t kind, TextRange* range, bool exact, bool before);
    ~RunView() override = default;

    [[nodiscard]] lc::ErrCode ErrorState() const { return m_error; }
    [[nodiscard]] std::int32_t RunIndex() const { return m_runIndex; }
    [[nodiscard]] std::uint32_t OffsetInRun() const { return m_offsetInRun; }
    [[nodiscard]] std::uint32_t RunStart() const { return m_start; }
    [[nodiscard]] std::uint32_t RunEnd() const { return m_end; }
    [[nodiscard]] StoryTextBuffer* Buffer() const { return m_buffer; }
    // The run's start and end relative to the range's start (0 and 0 in error).
    void RunBounds(TextRange* range, std::int32_t* start, std::int32_t* end) const;

private:
    lc::ErrCode m_error = lc::kNoErr;
    StoryTextBuffer* m_buffer = nullptr;
    std::int32_t m_runIndex = 0;
    std::uint32_t m_offsetInRun = 0;
    std::uint32_t m_start = 0;
    std::uint32_t m_end = 0;
};

// The walk shared by the three iterators; the kind is fixed by the class.
class RunIterator : public lc::toolbox::Object {
public:
    ~RunIterator() override;

    [[nodiscard]] std::uint32_t RunStart();
    [[nodiscard]] std::uint32_t RunEnd();
    // To the run that starts at the current run's end: false (nothing moved) when that is the
    // end of the story's text.
    bool Next();
    [[nodiscard]] std::int32_t RunIndex() const { return m_runIndex; }
    [[nodiscard]] Story* IteratorStory() const { return m_story; }

protected:
    // Fails with lc::kErrRefused when the range cannot be copied.
    RunIterator(std::int16_t kind, TextRange* range);
    // The current run's record (null when it cannot be read).
    const std::uint8_t* Record();
    std::uint16_t Word(std::size_t at);
    std::uint8_t Byte(std::size_t at);

private:
    void ReadRunIndex();

    std::int16_t m_kind;
    TextRange* m_range = nullptr;
    Story* m_story = nullptr;
    std::int32_t m_runIndex = 0;
};

class TypeRunIterator : public RunIterator {
public:
    explicit TypeRunIterator(TextRange* range);

    [[nodiscard]] std::int16_t Font() { return static_cast<std::int16_t>(Word(2)); }
    [[nodiscard]] std::uint16_t Size() { return Word(4); }
    [[nodiscard]] std::uint16_t Leading() { return Word(6); }
    [[nodiscard]] std::int16_t Color() { return static_cast<std::int16_t>(Word(8)); }
    [[nodiscard]] std::uint16_t StyleBits() { return Word(10); }
    [[nodiscard]] std::uint16_t SetWidth() { return Word(12); }
    [[nodiscard]] std::int8_t Track() { return static_cast<std::int8_t>(Byte(14)); }
    [[nodiscard]] std::int16_t Tint() { return static_cast<std::int16_t>(Word(28)); }
    [[nodiscard]] std::int16_t RuleSet() { return static_cast<std::int16_t>(Word(30)); }
};

class ParaRunIterator : public RunIterator {
public:
    explicit ParaRunIterator(TextRange* range);

    [[nodiscard]] std::int32_t StyleKey();
    [[nodiscard]] std::uint8_t Alignment() { return Byte(3); }
    [[nodiscard]] std::uint8_t Language() { return Byte(5); }
    [[nodiscard]] std::uint8_t ModeBits() { return Byte(39); }
};

class TabRunIterator : public RunIterator {
public:
    explicit TabRunIterator(TextRange* range);
};
