// Typing into a large story: 10,000 single-character inserts into a story of 1,000,000 CP949
// characters in 10,000 TypeSpec runs, at a point that moves on with each character as typing
// does, and at scattered points. Prints the mean time of one insert of each kind and fails
// when the typing kind's exceeds 20 microseconds.
#include "text/StoryEdit.h"

#include "text/Story.h"

#include "platform/base/ByteOrder.h"
#include "store/PubContext.h"
#include "store/tests/PubFixture.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 10000;
constexpr int kRunChars = 100;   // 10,000 runs of 100 characters: 1,000,000 characters
constexpr int kInserts = 10000;
constexpr double kGoalMicros = 20.0;

std::vector<std::uint8_t> TypeSpecOf(std::uint16_t font)
{
    std::vector<std::uint8_t> spec(kStorySlotSizes[kSlotTypeSpecs], 0);
    lc::StoreLE16(spec.data() + 2, font);
    return spec;
}

// 50 Hangul syllables, two bytes each.
std::string RunText(int seed)
{
    std::string text;
    for (int i = 0; i < kRunChars / 2; ++i) {
        text += static_cast<char>(0xB0 + (seed + i) % 25);
        text += static_cast<char>(0xA1 + (seed + 3 * i) % 94);
    }
    return text;
}

bool Build(const PUBCONTEXT& ctx, StoryStorage** story)
{
    if (CreateStory(&ctx, story) != lc::kNoErr)
        return false;
    for (int run = 0; run < kRuns; ++run) {
        const std::string text = RunText(run);
        const std::vector<std::uint8_t> spec = TypeSpecOf(static_cast<std::uint16_t>(run % 2 + 1));
        if (InsertStoryText(*story, -2, static_cast<std::uint16_t>(text.size()), text.data(),
                            spec.data(), nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr) != lc::kNoErr)
            return false;
    }
    return StoryCharCount(*story) == static_cast<std::uint32_t>(kRuns * kRunChars) &&
           FSGetListElementCount((*story)->lists[kSlotTypeSpecs]) ==
               static_cast<std::uint32_t>(kRuns);
}

// The mean microseconds of one insert at the positions `next` gives.
template <typename Next>
double Measure(StoryStorage* story, Next next)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kInserts; ++i) {
        const char c = static_cast<char>('a' + i % 26);
        if (InsertStoryText(story, next(i), 1, &c, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr) != lc::kNoErr)
            return -1;
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return std::chrono::duration<double, std::micro>(elapsed).count() / kInserts;
}

}  // namespace

int main()
{
    PubFixture pub;
    if (pub.Build() != lc::kNoErr) {
        std::fprintf(stderr, "no publication\n");
        return 1;
    }
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    StoryStorage* story = nullptr;
    if (!Build(ctx, &story)) {
        std::fprintf(stderr, "the story could not be built\n");
        return 1;
    }
    const std::int32_t typingAt = kRuns * kRunChars / 2 + 37;
    const double typing = Measure(story, [&](int i) { return typingAt + i; });
    std::mt19937 random(25);
    const double scattered = Measure(story, [&](int) {
        return static_cast<std::int32_t>(random() % (StoryCharCount(story) + 1));
    });
    const bool sound = CheckStoryStreams(story) == lc::kNoErr;
    lc::IgnoreCode(CloseStoryStorage(story), "measured");
    if (typing < 0 || scattered < 0 || !sound) {
        std::fprintf(stderr, "an insert failed\n");
        return 1;
    }
    std::printf("single-character insert, 1,000,000 characters, 10,000 runs:\n");
    std::printf("  typing (moving point): %.2f us per insert (goal %.0f)\n", typing, kGoalMicros);
    std::printf("  scattered points:      %.2f us per insert\n", scattered);
    return typing <= kGoalMicros ? 0 : 1;
}
