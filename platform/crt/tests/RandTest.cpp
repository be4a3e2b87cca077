#include "platform/crt/Rand.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <thread>
#include <vector>

namespace {

// The first values of the sequence from seed 1, as every caller that replays a recorded
// random effect expects them.
constexpr std::array<int, 5> kFromSeedOne = {41, 18467, 6334, 26500, 19169};

TEST(CrtRand, SeedOneGivesTheKnownSequence)
{
    CrtSrand(1);
    for (int expected : kFromSeedOne)
        EXPECT_EQ(CrtRand(), expected);
}

TEST(CrtRand, SrandRestartsTheSequence)
{
    CrtSrand(1);
    const int first = CrtRand();
    const int second = CrtRand();
    (void)CrtRand();
    CrtSrand(1);
    EXPECT_EQ(CrtRand(), first);
    EXPECT_EQ(CrtRand(), second);
}

TEST(CrtRand, SeedsGiveTheirOwnSequences)
{
    struct SeedCase { unsigned seed; int first; const char* what; };
    // state = seed * 214013 + 2531011; answer = (state >> 16) & 0x7fff.
    constexpr SeedCase kCases[] = {
        {0u, 38, "seed 0"},
        {2u, 45, "seed 2"},
        {0xFFFFFFFFu, 35, "all ones wraps modulo 2^32"},
        {12345u, 7584, "a larger seed"},
    };
    for (const SeedCase& c : kCases) {
        SCOPED_TRACE(c.what);
        CrtSrand(c.seed);
        EXPECT_EQ(CrtRand(), c.first);
    }
}

TEST(CrtRand, StaysWithinFifteenBits)
{
    CrtSrand(7);
    int highest = 0;
    for (int i = 0; i < 100000; ++i) {
        const int value = CrtRand();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 0x7fff);
        highest = value > highest ? value : highest;
    }
    EXPECT_GT(highest, 0x7000);  // the top bits are reached, not masked away
}

TEST(CrtRand, ThreadsShareOneSequence)
{
    // Two threads drawing at once consume distinct steps: together they draw exactly what
    // one thread would, in some interleaving.
    constexpr int kPerThread = 20000;
    CrtSrand(99);
    std::vector<int> serial(2 * kPerThread);
    for (int& v : serial)
        v = CrtRand();

    CrtSrand(99);
    std::vector<int> a(kPerThread), b(kPerThread);
    std::thread ta([&] { for (int& v : a) v = CrtRand(); });
    std::thread tb([&] { for (int& v : b) v = CrtRand(); });
    ta.join();
    tb.join();
    std::vector<int> together(a);
    together.insert(together.end(), b.begin(), b.end());
    std::sort(together.begin(), together.end());
    std::sort(serial.begin(), serial.end());
    EXPECT_EQ(together, serial);
}

// A program that opens the shared library at run time looks the two up by these plain names;
// a C++-mangled export would not be found.
TEST(CrtRand, ExportedUnderTheirPlainNames)
{
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "CrtRand"), reinterpret_cast<void*>(&CrtRand));
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "CrtSrand"), reinterpret_cast<void*>(&CrtSrand));
}

}  // namespace
