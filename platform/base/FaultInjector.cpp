/*
 * Counts calls down to the chosen one and fails it; Arm and Disarm both zero the tally, so it
 * covers one armed run.
 */
#include "platform/base/FaultInjector.h"

namespace lc {

void FaultInjector::Arm(int n, FaultRepeat repeat)
{
    m_countdown = n > 0 ? n : 0;
    m_failing = false;
    m_repeat = repeat;
    m_injected = 0;
}

int FaultInjector::Disarm()
{
    const int injected = m_injected;
    m_countdown = 0;
    m_failing = false;
    m_injected = 0;
    return injected;
}

bool FaultInjector::ShouldFail()
{
    if (m_failing) {
        ++m_injected;
        FaultInjected();
        return true;
    }
    if (m_countdown == 0)
        return false;
    // After Arm(3) two calls pass and the third reaches 0 and fails; with Once, that 0 lets later
    // calls through.
    if (--m_countdown > 0)
        return false;
    m_failing = m_repeat == FaultRepeat::FromThenOn;
    ++m_injected;
    FaultInjected();
    return true;
}

void FaultInjected()
{
    // Deliberately empty: the breakpoint for every injected failure.
    asm volatile("");
}

}  // namespace lc
