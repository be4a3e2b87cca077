/*
 * Finds the format run of one kind that covers a range's start, and steps through a story run by
 * run. A RunView is a one-time lookup that fixes the run's index and bounds when it is built. A
 * RunIterator holds a range of its own and builds a new RunView for each question, so its answers
 * follow the range's present start. Next moves that range to the following run, and Record, Word,
 * Byte and StyleKey then read the run found there.
 */
#include "text/RunIterators.h"

#include "platform/base/ByteOrder.h"
#include "text/StoryTextBuffer.h"
#include "text/TextRange.h"
#include "text/TextSpecs.h"

namespace {

// The record sizes of the three kinds, for the readers' bounds.
std::size_t RecordSize(std::int16_t kind)
{
    switch (kind) {
    case kSpecType:
        return kTypeSpecSize;
    case kSpecPara:
        return kParaSpecSize;
    default:
        return kTabSpecSize;
    }
}

}  // namespace

// ---- RunView --------------------------------------------------------------------------------

RunView::RunView(std::int16_t kind, TextRange* range, bool exact, bool before)
{
    m_buffer = range ? range->RangeBuffer() : nullptr;
    if (!m_buffer) {
        FailConstruction(kErrRunViewBuild);
        return;
    }
    TextPos* pos = range->Start();
    UpdateTextPos(pos);
    const std::uint32_t p = pos->offset;
    const std::uint32_t length = m_buffer->Length();
    // The lookup steps back one character at the end of the text, or when `before` is set. With
    // runs [0,4) and [4,10), position 10 looks at 9 and finds the second run; position 4 finds the
    // first run with `before` and the second without.
    std::uint32_t looked = p;
    std::int32_t bias = 1;
    if (exact)
        bias = pos->bias;
    else if (p > 0 && (before || p == length))
        looked = p - 1;
    else if (length == 0)
        bias = 0;

    std::uint32_t runLength = 0;
    // An offset larger than the position would wrap the unsigned subtraction that gives m_start.
    if (m_buffer->RunIndexAt(kind, looked, bias, &m_runIndex, &m_offsetInRun, &runLength) !=
            lc::kNoErr ||
        m_offsetInRun > looked) {
        m_error = kErrRunViewFind;
        m_runIndex = 0;
        m_offsetInRun = 0;
        return;
    }
    m_start = looked - m_offsetInRun;
    m_end = m_start + runLength;
}

// The bounds are relative to the range's start, so *start is negative when the run begins earlier:
// run [4,10) seen from 6 gives -2 and 4.
void RunView::RunBounds(TextRange* range, std::int32_t* start, std::int32_t* end) const
{
    if (m_error != lc::kNoErr || !range) {
        *start = 0;
        *end = 0;
        return;
    }
    const auto at = static_cast<std::int64_t>(TextPosOffset(range->Start()));
    *start = static_cast<std::int32_t>(static_cast<std::int64_t>(m_start) - at);
    *end = static_cast<std::int32_t>(static_cast<std::int64_t>(m_end) - at);
}

// ---- RunIterator ----------------------------------------------------------------------------

RunIterator::RunIterator(std::int16_t kind, TextRange* range) : m_kind(kind)
{
    // Next moves this range, not the caller's. When it is null, the other methods return 0, false
    // or null.
    m_range = range ? new TextRange(range) : nullptr;
    if (!lc::toolbox::IsObjectConstructed(m_range)) {
        delete m_range;
        m_range = nullptr;
        FailConstruction(lc::kErrRefused);
        return;
    }
    m_story = m_range->RangeStory();
    ReadRunIndex();
}

RunIterator::~RunIterator() { delete m_range; }

void RunIterator::ReadRunIndex()
{
    if (!m_range)
        return;
    RunView view(m_kind, m_range, false, false);
    m_runIndex = view.IsConstructed() && view.ErrorState() == lc::kNoErr ? view.RunIndex() : 0;
}

std::uint32_t RunIterator::RunStart()
{
    if (!m_range)
        return 0;
    RunView view(m_kind, m_range, false, false);
    return view.IsConstructed() ? view.RunStart() : 0;
}

std::uint32_t RunIterator::RunEnd()
{
    if (!m_range)
        return 0;
    RunView view(m_kind, m_range, false, false);
    return view.IsConstructed() ? view.RunEnd() : 0;
}

bool RunIterator::Next()
{
    StoryTextBuffer* buffer = m_range ? m_range->RangeBuffer() : nullptr;
    if (!buffer)
        return false;
    const std::uint32_t end = RunEnd();
    // Stops at the last run, and also when the end found would not move the range forward, so a
    // loop over Next terminates.
    if (end >= buffer->Length() || end <= TextPosOffset(m_range->Start()))
        return false;
    // The end moves first, so the start never passes it; the range is left empty at the next run's
    // first character.
    SetTextPosOffset(m_range->End(), end);
    SetTextPosOffset(m_range->Start(), end);
    ReadRunIndex();
    return true;
}

const std::uint8_t* RunIterator::Record()
{
    StoryTextBuffer* buffer = m_range ? m_range->RangeBuffer() : nullptr;
    if (!buffer)
        return nullptr;
    // The index is looked up again because the range may have moved since the last read.
    ReadRunIndex();
    lc::ErrCode err = lc::kNoErr;
    return buffer->FormatRunAt(m_kind, m_runIndex, &err);
}

std::uint16_t RunIterator::Word(std::size_t at)
{
    const std::uint8_t* record = Record();
    // 0 also stands for a missing record or an offset outside it.
    return record && at + 2 <= RecordSize(m_kind) ? lc::LoadLE16(record + at) : 0;
}

std::uint8_t RunIterator::Byte(std::size_t at)
{
    const std::uint8_t* record = Record();
    return record && at < RecordSize(m_kind) ? record[at] : 0;
}

TypeRunIterator::TypeRunIterator(TextRange* range) : RunIterator(kSpecType, range) {}
ParaRunIterator::ParaRunIterator(TextRange* range) : RunIterator(kSpecPara, range) {}
TabRunIterator::TabRunIterator(TextRange* range) : RunIterator(kSpecTab, range) {}

std::int32_t ParaRunIterator::StyleKey()
{
    const std::uint8_t* record = Record();
    // Without a record the result is 0, not the -1 that means no style.
    return record ? static_cast<std::int32_t>(lc::LoadLE32(record + 6)) : 0;
}
