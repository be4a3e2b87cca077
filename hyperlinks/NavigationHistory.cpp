/*
 * Keeps the positions behind Layout > Back and Forward in two rings per history, and owns the
 * histories by handle. A page turn pushes the page left on the back ring and empties the forward
 * ring. A step either way pops one ring and pushes the place left on the other, so that the
 * opposite step can return to it.
 */
#include "hyperlinks/NavigationHistory.h"

#include <memory>
#include <unordered_map>

void HistoryRing::Push(std::int32_t position)
{
    // next stands at 16 after a write to slot 15, so it is wrapped before use. When it meets head
    // in a ring that is not empty, all 16 slots are taken: head moves on and count stays as it is.
    const std::uint16_t index = next % kCapacity;
    if (count != 0 && index == head)
        head = static_cast<std::uint16_t>((head + 1) % kCapacity);
    else
        ++count;
    entries[index] = position;
    next = static_cast<std::uint16_t>(index + 1);
}

std::int32_t HistoryRing::Pop()
{
    if (count == 0) {
        Clear();
        return kNoPosition;
    }
    next = next == 0 ? kCapacity - 1 : static_cast<std::uint16_t>(next - 1);
    --count;
    return entries[next];
}

std::int32_t HistoryRing::Newest() const
{
    if (count == 0)
        return kNoPosition;
    return entries[(next + kCapacity - 1) % kCapacity];
}

std::int32_t HistoryRing::FromOldest(std::uint16_t i) const
{
    return i < count ? entries[(head + i) % kCapacity] : kNoPosition;
}

namespace {

// With A, B on back and C on show, Back returns B and puts C on forward; Forward from B then
// returns C and puts B on back again.
std::int32_t Step(HistoryRing* from, HistoryRing* to, std::int32_t position,
                  std::int32_t* current)
{
    *current = from->Pop();
    if (to->count == 0) {
        to->Clear();
        if (position != kNoPosition)
            to->Push(position);
    } else if (position != to->Newest()) {
        to->Push(position);
    }
    return *current;
}

}  // namespace

std::int32_t NavigationHistory::Back(std::int32_t position)
{
    return Step(&m_back, &m_forward, position, &m_current);
}

std::int32_t NavigationHistory::Forward(std::int32_t position)
{
    return Step(&m_forward, &m_back, position, &m_current);
}

void NavigationHistory::PushPosition(std::int32_t position)
{
    if (m_busy || position == kNoPosition)
        return;
    m_back.Push(position);
    m_forward.Clear();
}

void NavigationHistory::ClearAll()
{
    m_back.Clear();
    m_forward.Clear();
    m_current = kNoPosition;
    for (std::int32_t& entry : m_list)
        entry = kNoPosition;
}

void NavigationHistory::SaveHistory()
{
    // Covers the two rings and nothing else: m_current, m_list and the busy flag are not part of
    // the snapshot.
    m_savedBack = m_back;
    m_savedForward = m_forward;
}

void NavigationHistory::RestoreHistory()
{
    m_back = m_savedBack;
    m_forward = m_savedForward;
}

int NavigationHistory::BuildHistoryList(bool includeCurrent, std::int32_t current)
{
    for (std::int32_t& entry : m_list)
        entry = kNoPosition;
    int n = 0;
    for (std::uint16_t i = 0; i < m_back.count; ++i)
        m_list[n++] = m_back.FromOldest(i);
    if (includeCurrent)
        m_list[n++] = current;
    // The newest forward entry is the nearest page ahead, so this ring is read backwards. Two full
    // rings and the current place make 16 + 1 + 16 = 33 entries, exactly kListSize.
    for (std::uint16_t i = m_forward.count; i > 0; --i)
        m_list[n++] = m_forward.FromOldest(static_cast<std::uint16_t>(i - 1));
    return n;
}

std::int32_t NavigationHistory::ListEntry(int index) const
{
    return index >= 0 && index < kListSize ? m_list[index] : kNoPosition;
}

namespace {

struct Histories {
    std::uint32_t nextHandle = 0x48000001u;
    std::unordered_map<std::uint32_t, std::unique_ptr<NavigationHistory>> open;
};

Histories& TheHistories()
{
    static Histories histories;
    return histories;
}

}  // namespace

std::uint32_t CreateHistory()
{
    Histories& h = TheHistories();
    const std::uint32_t handle = h.nextHandle++;
    // The map holds pointers, so a history keeps its address while others are added, until
    // DeleteHistory destroys it.
    h.open.emplace(handle, std::make_unique<NavigationHistory>());
    return handle;
}

void DeleteHistory(std::uint32_t handle)
{
    TheHistories().open.erase(handle);
}

NavigationHistory* FindHistory(std::uint32_t handle)
{
    const auto found = TheHistories().open.find(handle);
    return found == TheHistories().open.end() ? nullptr : found->second.get();
}
