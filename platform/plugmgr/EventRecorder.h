// A recording, scripted event listener for the tests of code that sends events.
//
//   std::unique_ptr<lc::EventRecorder> recorder;
//   ASSERT_EQ(lc::EventRecorder::Create(&recorder), lc::kNoErr);
//   recorder->SetDataSize(41, 4);     // event 41 carries a 4-byte block: copy it
//   recorder->AnswerOnce(41, 1);      // veto the next event 41
//   TurnThePage();
//   EXPECT_THAT(recorder->EventNumbers(), ElementsAre(41));
//
// The recorder hears every event, after the listeners registered before it, and only while it
// lives: destroying it ends its registration. It answers what the test scripted for the
// event, or 0.
#pragma once

#include "platform/base/ErrCode.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <type_traits>
#include <vector>

namespace lc {

struct RecordedEvent {
    std::int32_t event = 0;
    bool dataWasNull = true;
    // A copy of the block's first bytes, as many as SetDataSize gave for the event, taken
    // when the event arrived; empty for a null block or an event without a size.
    std::vector<std::uint8_t> data;
    // What the recorder answered.
    std::int32_t answer = 0;
};

class EventRecorder {
public:
    // Registers a new recorder after the listeners already registered. On failure *out is
    // empty and the dispatch's code is returned.
    [[nodiscard]] static ErrCode Create(std::unique_ptr<EventRecorder>* out);
    ~EventRecorder();

    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;

    // How many bytes of data to copy for `event`; 0 (the default) copies none. Every block
    // sent with the event must hold at least that many bytes.
    void SetDataSize(std::int32_t event, std::size_t bytes);

    // Scripted answers to `event`. One-time answers are used first, in the order they were
    // given; then the standing answer of AnswerAlways (0 unless set; AnswerAlways(event, 0)
    // clears it).
    void AnswerOnce(std::int32_t event, std::int32_t answer);
    void AnswerSequence(std::int32_t event, std::initializer_list<std::int32_t> answers);
    void AnswerAlways(std::int32_t event, std::int32_t answer);

    // Everything heard since creation or the last Clear, oldest first.
    [[nodiscard]] const std::vector<RecordedEvent>& Events() const { return m_events; }
    // The event numbers alone, for EXPECT_THAT(..., ElementsAre(...)).
    [[nodiscard]] std::vector<std::int32_t> EventNumbers() const;
    [[nodiscard]] std::size_t Count(std::int32_t event) const;
    // The latest arrival of `event`, or null when it never came.
    [[nodiscard]] const RecordedEvent* Last(std::int32_t event) const;
    // Copies the data of Events()[index] into *out when exactly sizeof(T) bytes were
    // recorded; false (and *out untouched) for a bad index or another size.
    template <typename T>
    [[nodiscard]] bool GetData(std::size_t index, T* out) const;

    // Forgets what was heard; sizes and scripted answers stay.
    void Clear() { m_events.clear(); }

    // The recorder's registration, e.g. to remove it from inside another listener.
    [[nodiscard]] std::uint32_t Id() const { return m_id; }

private:
    EventRecorder() = default;
    static std::int32_t OnEvent(std::int32_t event, void* data, void* context);
    std::int32_t Record(std::int32_t event, const void* data);
    std::int32_t NextAnswer(std::int32_t event);

    struct Script {
        std::vector<std::int32_t> once;   // pending one-time answers, oldest first
        std::size_t used = 0;             // how many of `once` were given
        std::int32_t always = 0;
    };

    std::uint32_t m_id = 0;
    std::map<std::int32_t, std::size_t> m_sizes;
    std::map<std::int32_t, Script> m_scripts;
    std::vector<RecordedEvent> m_events;
};

// The bytes of a block, to compare with RecordedEvent::data.
template <typename T>
std::vector<std::uint8_t> BytesOf(const T& block)
{
    static_assert(std::is_trivially_copyable_v<T>);
    std::vector<std::uint8_t> bytes(sizeof(T));
    std::memcpy(bytes.data(), &block, sizeof(T));
    return bytes;
}

template <typename T>
bool EventRecorder::GetData(std::size_t index, T* out) const
{
    static_assert(std::is_trivially_copyable_v<T>);
    if (index >= m_events.size() || m_events[index].data.size() != sizeof(T))
        return false;
    std::memcpy(out, m_events[index].data.data(), sizeof(T));
    return true;
}

}  // namespace lc
