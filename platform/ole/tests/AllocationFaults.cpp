#include "platform/ole/tests/AllocationFaults.h"

#include <cstdlib>
#include <new>

namespace oletest {
namespace {

// The injector of the thread that armed it; other threads allocate as usual.
thread_local lc::FaultInjector* t_armed = nullptr;

bool RefuseThisOne()
{
    return t_armed && t_armed->ShouldFail();
}

void* Allocate(std::size_t size)
{
    if (RefuseThisOne())
        return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

lc::FaultInjector& AllocationFaults()
{
    static lc::FaultInjector faults;
    return faults;
}

void ArmAllocationFault(int n, lc::FaultRepeat repeat)
{
    lc::FaultInjector& faults = AllocationFaults();
    faults.Arm(n, repeat);
    t_armed = &faults;
}

int DisarmAllocationFault()
{
    t_armed = nullptr;
    return AllocationFaults().Disarm();
}

}  // namespace oletest

// The replaceable allocation functions (the aligned forms keep the library's own, which the
// code under test never reaches). They pair with free, so the sanitizers still see every
// block and every leak.
void* operator new(std::size_t size)
{
    if (void* block = oletest::Allocate(size))
        return block;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return ::operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return oletest::Allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return oletest::Allocate(size);
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete[](void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}
