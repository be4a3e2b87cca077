// The pages a publication's window has shown, for Layout > Back and Forward: two rings of 16
// positions. A position is a page record id in bits 0-30 with bit 31 set for a master page;
// -1 is none.
//
//   NavigationHistory h;
//   h.PushBack(EncodePosition(pageId, false));   // before every page turn
//   const std::int32_t to = h.Back(EncodePosition(nowId, false));   // -1: nothing to go back to
#pragma once

#include <cstdint>

inline constexpr std::int32_t kNoPosition = -1;

constexpr std::int32_t EncodePosition(std::int32_t pageId, bool master)
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(pageId) & 0x7FFFFFFFu) |
                                     (master ? 0x80000000u : 0u));
}
constexpr std::int32_t PositionPageId(std::int32_t position) { return position & 0x7FFFFFFF; }
constexpr bool PositionIsMaster(std::int32_t position)
{
    return (static_cast<std::uint32_t>(position) & 0x80000000u) != 0;
}

struct HistoryRing {
    static constexpr std::uint16_t kCapacity = 16;
    std::uint16_t head = 0;
    std::uint16_t next = 0;
    std::uint16_t count = 0;
    std::int32_t entries[kCapacity] = {};

    // A full ring drops its oldest entry.
    void Push(std::int32_t position);
    // The newest entry taken out; kNoPosition when empty.
    std::int32_t Pop();
    [[nodiscard]] std::int32_t Newest() const;
    // Entry i from the oldest.
    [[nodiscard]] std::int32_t FromOldest(std::uint16_t i) const;
    void Clear() { head = next = count = 0; }
};

class NavigationHistory {
public:
    static constexpr int kListSize = 33;

    NavigationHistory() { ClearAll(); }

    // Pops `back` (the result, kNoPosition when empty) and remembers `position` on `forward`
    // unless it is already its newest entry.
    std::int32_t Back(std::int32_t position);
    std::int32_t Forward(std::int32_t position);
    // A new page turn: `position` on `back`, `forward` emptied. Nothing while busy.
    void PushPosition(std::int32_t position);
    void DropNewestBack() { m_back.Pop(); }

    [[nodiscard]] bool CanGoBack() const { return m_back.count != 0; }
    [[nodiscard]] bool CanGoForward() const { return m_forward.count != 0; }
    [[nodiscard]] std::uint16_t BackCount() const { return m_back.count; }
    [[nodiscard]] std::uint16_t ForwardCount() const { return m_forward.count; }

    void ClearAll();
    void SaveHistory();
    void RestoreHistory();

    [[nodiscard]] bool Busy() const { return m_busy; }
    void SetBusy(bool on) { m_busy = on; }

    // back oldest..newest, the current position (with includeCurrent), forward newest..oldest.
    int BuildHistoryList(bool includeCurrent, std::int32_t current);
    [[nodiscard]] std::int32_t ListEntry(int index) const;

private:
    std::int32_t m_current = kNoPosition;
    HistoryRing m_back;
    HistoryRing m_forward;
    bool m_busy = false;
    std::int32_t m_list[kListSize] = {};
    HistoryRing m_savedBack;
    HistoryRing m_savedForward;
};

// The histories of the open publications, by 32-bit handle (0 is none).
[[nodiscard]] std::uint32_t CreateHistory();
void DeleteHistory(std::uint32_t handle);
[[nodiscard]] NavigationHistory* FindHistory(std::uint32_t handle);
