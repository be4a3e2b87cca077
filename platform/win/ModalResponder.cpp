/*
 * Keeps one first-in, first-out queue of responders per modal kind, plus a shared text log, in a
 * single state part reached through Modal(). Pushes append at the back and TakeModalResponder
 * removes from the front, so a queued responder is handed out once. Running it and logging the
 * outcome are left to the caller.
 */
#include "platform/win/ModalResponder.h"

#include "platform/win/ProcessStateInternal.h"

#include "platform/base/CodePage.h"

#include <array>
#include <deque>
#include <utility>

namespace lc::win {

namespace {

// Must match the number of ModalKind values, MessageBox (0) to PrintChooser (5).
constexpr std::size_t kKindCount = 6;

struct ModalState : StatePart {
    static constexpr PartId kPart = PartId::ModalResponders;
    std::array<std::deque<ModalResponder>, kKindCount> queues;
    std::vector<std::string> log;
    void Reset() override
    {
        for (auto& queue : queues)
            queue.clear();
        log.clear();
    }
};

ModalState& Modal()
{
    return State().Part<ModalState>();
}

std::deque<ModalResponder>& QueueOf(ModalKind kind)
{
    // The remainder keeps the index in bounds; a seventh kind would share the MessageBox queue, as
    // 6 % 6 is 0.
    return Modal().queues[static_cast<std::size_t>(kind) % kKindCount];
}

}  // namespace

void PushModalResponder(ModalKind kind, ModalResponder responder)
{
    if (responder)
        QueueOf(kind).push_back(std::move(responder));
}

void PushModalAnswer(ModalKind kind, LRESULT answer)
{
    PushModalResponder(kind, [answer](const ModalCall&) { return answer; });
}

std::size_t PendingModalResponders(ModalKind kind)
{
    return QueueOf(kind).size();
}

std::vector<std::string> ModalLog()
{
    return Modal().log;
}

void ResetModalResponders()
{
    Modal().Reset();
}

bool TakeModalResponder(ModalKind kind, ModalResponder* out)
{
    auto& queue = QueueOf(kind);
    if (queue.empty()) {
        *out = nullptr;
        return false;
    }
    // Taken out before it runs, so that a nested modal call inside it takes the next one.
    *out = std::move(queue.front());
    queue.pop_front();
    return true;
}

void AppendModalLog(std::string line)
{
    Modal().log.push_back(std::move(line));
}

std::string LogText(const char* text)
{
    if (!text)
        return {};
    std::string utf8;
    // Text that fails to convert is returned as its raw bytes, so the result may not be UTF-8.
    if (CodePageToUtf8(text, GetSystemCodePage(), &utf8) != kNoErr)
        return text;
    return utf8;
}

}  // namespace lc::win
