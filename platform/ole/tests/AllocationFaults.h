// Test support: the allocation fault injector. While armed, the Nth allocation through
// operator new on the arming thread fails (std::bad_alloc, or null from the nothrow forms), so
// the fault loops reach every real allocation point of a structured-storage call.
//
//   oletest::ArmAllocationFault(n, lc::FaultRepeat::Once);
//   const HRESULT hr = StorageCommit(root, STGC_DEFAULT);   // only the call under test
//   const int injected = oletest::DisarmAllocationFault();  // 0: the call reached no nth
//
// Arm right before the call and disarm right after: test code in between would have its own
// allocations refused. The replacement operator new lives in this test program only, never
// in a library, so no other program pays for it.
#pragma once

#include "platform/base/FaultInjector.h"

namespace oletest {

// The injector the hook asks; Arm and Disarm go through the two calls below.
lc::FaultInjector& AllocationFaults();
// Arms the injector for the calling thread (see FaultInjector::Arm).
void ArmAllocationFault(int n, lc::FaultRepeat repeat);
// Disarms it and answers how many allocations were refused since the arming.
int DisarmAllocationFault();

}  // namespace oletest
