#include "platform/win/ModalResponder.h"

#include "platform/base/CodePage.h"

#include <array>
#include <deque>
#include <utility>

namespace lc::win {

namespace {

constexpr std::size_t kKindCount = 6;

struct ModalState {
    std::array<std::deque<ModalResponder>, kKindCount> queues;
    std::vector<std::string> log;
};

ModalState& State()
{
    static ModalState state;
    return state;
}

std::deque<ModalResponder>& QueueOf(ModalKind kind)
{
    return State().queues[static_cast<std::size_t>(kind) % kKindCount];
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
    return State().log;
}

void ResetModalResponders()
{
    for (auto& queue : State().queues)
        queue.clear();
    State().log.clear();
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
    State().log.push_back(std::move(line));
}

std::string LogText(const char* text)
{
    if (!text)
        return {};
    std::string utf8;
    if (CodePageToUtf8(text, GetSystemCodePage(), &utf8) != kNoErr)
        return text;
    return utf8;
}

}  // namespace lc::win
