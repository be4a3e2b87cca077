// Stepping by character over 100,000 characters of mixed CP949 text (hangul syllables,
// hanja and ASCII words), forward and backward: the walk of caret movement and selection.
#include "foundation/DoubleByte.h"

#include "foundation/Scripts.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

namespace {

constexpr int kCharacters = 100000;

// Of the ten equally likely kinds, six give a syllable, one a hanja, two a letter and one a space,
// so a character averages 1.7 bytes and the text comes to about 170,000 bytes. Lead and trail
// bytes share the high range, so a high byte alone does not tell which half it is. The fixed seed
// repeats the same text in every run.
std::string MakeMixedKoreanText()
{
    std::mt19937 random(949);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<int> syllableLead(0xB0, 0xC8);
    std::uniform_int_distribution<int> hanjaLead(0xCA, 0xFD);
    std::uniform_int_distribution<int> trail(0xA1, 0xFE);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::string text;
    for (int i = 0; i < kCharacters; ++i) {
        const int k = kind(random);
        if (k < 6) {
            text += static_cast<char>(syllableLead(random));
            text += static_cast<char>(trail(random));
        } else if (k < 7) {
            text += static_cast<char>(hanjaLead(random));
            text += static_cast<char>(trail(random));
        } else if (k < 9) {
            text += static_cast<char>(letter(random));
        } else {
            text += ' ';
        }
    }
    return text;
}

const std::string& Text()
{
    // Built on the first call and shared by the three benchmarks; each fetches it before its
    // timing loop, so building it is never timed.
    static const std::string text = MakeMixedKoreanText();
    return text;
}

void BM_StepForward(benchmark::State& state)
{
    const std::string& text = Text();
    const auto length = static_cast<std::int32_t>(text.size());
    for (auto _ : state) {
        std::int32_t steps = 0;
        // The offset moves only by what the call returns, so the loop ends only if each result
        // lies beyond the last.
        for (std::int32_t at = 0; at < length; ++steps)
            at = lc::NextCharOffset(lc::kScriptKorean, text.data(), length, at);
        benchmark::DoNotOptimize(steps);
    }
    // Counts characters, where BM_ByteKindOfEveryByte counts bytes; the two rates are not directly
    // comparable.
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_StepForward)->Unit(benchmark::kMicrosecond);

void BM_StepBackward(benchmark::State& state)
{
    const std::string& text = Text();
    const auto length = static_cast<std::int32_t>(text.size());
    for (auto _ : state) {
        std::int32_t steps = 0;
        // Starts one past the last byte and stops at 0, the start of the first character.
        for (std::int32_t at = length; at > 0; ++steps)
            at = lc::PrevCharOffset(lc::kScriptKorean, text.data(), length, at);
        benchmark::DoNotOptimize(steps);
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_StepBackward)->Unit(benchmark::kMicrosecond);

void BM_ByteKindOfEveryByte(benchmark::State& state)
{
    const std::string& text = Text();
    const auto length = static_cast<std::int32_t>(text.size());
    for (auto _ : state) {
        std::int32_t trails = 0;
        // Asks about every offset afresh, including the middle of characters, and carries nothing
        // from one byte to the next.
        for (std::int32_t at = 0; at < length; ++at)
            trails += lc::GetDBCSByteKindCP(lc::kScriptKorean, text.data(), at) == lc::kByteTrail;
        benchmark::DoNotOptimize(trails);
    }
    state.SetItemsProcessed(state.iterations() * length);
}
BENCHMARK(BM_ByteKindOfEveryByte)->Unit(benchmark::kMicrosecond);

}  // namespace
