// Fault injection for tests: make the Nth operation of one kind fail, once or from then on.
//
//   FaultInjector& faults = AllocationFaults();   // the instance a folder exposes
//   faults.Arm(3, FaultRepeat::Once);              // the 3rd call from now fails
//   ... run the operation under test ...
//   int injected = faults.Disarm();                // how many failures were injected
//
// The code under test asks ShouldFail() once per operation. Every injected failure passes
// FaultInjected(), the one breakpoint for all of them.
#pragma once

#include <cstdint>

namespace lc {

enum class FaultRepeat { Once, FromThenOn };

class FaultInjector {
public:
    // The nth call of ShouldFail from now (1 = the next one) answers true; with FromThenOn
    // every later call does too. n <= 0 disarms.
    void Arm(int n, FaultRepeat repeat);
    // Stops injecting and answers how many failures were injected since Arm.
    int Disarm();
    // Asked by the guarded operation; true means "fail this one".
    [[nodiscard]] bool ShouldFail();
    [[nodiscard]] bool IsArmed() const { return m_countdown > 0 || m_failing; }

private:
    int m_countdown = 0;
    bool m_failing = false;
    FaultRepeat m_repeat = FaultRepeat::Once;
    int m_injected = 0;
};

// Called for every injected failure; a place to put a breakpoint.
void FaultInjected();

}  // namespace lc
