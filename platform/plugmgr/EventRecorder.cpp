/*
 * Registers a heap object with the event dispatch and passes its own address as the context, so
 * the static callback can find its way back to the recorder. Each delivery goes from OnEvent to
 * Record, which copies the block, takes the next scripted answer and stores both before the
 * dispatch sees that answer. Sizes and scripts are looked up at delivery time, so a test must set
 * them before the event is sent.
 */
#include "platform/plugmgr/EventRecorder.h"

#include "platform/plugmgr/EventDispatch.h"

#include <algorithm>
#include <utility>

namespace lc {

ErrCode EventRecorder::Create(std::unique_ptr<EventRecorder>* out)
{
    out->reset();
    std::unique_ptr<EventRecorder> recorder(new EventRecorder());
    // If registration fails, the local recorder is destroyed with id 0, which the dispatch
    // refuses, so no other registration is touched.
    if (ErrCode err = LCAddEventListener(&EventRecorder::OnEvent, recorder.get(), &recorder->m_id);
        err != kNoErr)
        return err;
    *out = std::move(recorder);
    return kNoErr;
}

EventRecorder::~EventRecorder()
{
    IgnoreCode(LCRemoveEventListener(m_id), "a test may have ended the registration itself");
}

void EventRecorder::SetDataSize(std::int32_t event, std::size_t bytes)
{
    m_sizes[event] = bytes;
}

void EventRecorder::AnswerOnce(std::int32_t event, std::int32_t answer)
{
    m_scripts[event].once.push_back(answer);
}

void EventRecorder::AnswerSequence(std::int32_t event, std::initializer_list<std::int32_t> answers)
{
    Script& script = m_scripts[event];
    script.once.insert(script.once.end(), answers.begin(), answers.end());
}

void EventRecorder::AnswerAlways(std::int32_t event, std::int32_t answer)
{
    m_scripts[event].always = answer;
}

std::vector<std::int32_t> EventRecorder::EventNumbers() const
{
    std::vector<std::int32_t> numbers;
    numbers.reserve(m_events.size());
    for (const RecordedEvent& recorded : m_events)
        numbers.push_back(recorded.event);
    return numbers;
}

std::size_t EventRecorder::Count(std::int32_t event) const
{
    return static_cast<std::size_t>(std::count_if(
        m_events.begin(), m_events.end(),
        [event](const RecordedEvent& recorded) { return recorded.event == event; }));
}

const RecordedEvent* EventRecorder::Last(std::int32_t event) const
{
    // The result points into m_events: the next recorded event or Clear may invalidate it.
    for (auto it = m_events.rbegin(); it != m_events.rend(); ++it)
        if (it->event == event)
            return &*it;
    return nullptr;
}

std::int32_t EventRecorder::OnEvent(std::int32_t event, void* data, void* context)
{
    return static_cast<EventRecorder*>(context)->Record(event, data);
}

std::int32_t EventRecorder::Record(std::int32_t event, const void* data)
{
    RecordedEvent recorded;
    recorded.event = event;
    recorded.dataWasNull = data == nullptr;
    // The copy is taken now because the sender may change or free its block after the delivery.
    if (const auto size = m_sizes.find(event); data && size != m_sizes.end()) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        recorded.data.assign(bytes, bytes + size->second);
    }
    recorded.answer = NextAnswer(event);
    m_events.push_back(std::move(recorded));
    return m_events.back().answer;
}

std::int32_t EventRecorder::NextAnswer(std::int32_t event)
{
    const auto found = m_scripts.find(event);
    if (found == m_scripts.end())
        return 0;
    // With AnswerSequence(41, {1, 0}) and AnswerAlways(41, 2), successive events 41 get 1, 0, 2,
    // 2: a scripted 0 uses up a turn too.
    Script& script = found->second;
    if (script.used < script.once.size())
        return script.once[script.used++];
    return script.always;
}

}  // namespace lc
