// Typing into the middle of a 1 MB story with its story window open: the average time of a
// key and the slowest key, printed (the goal: under 1 ms on average, no key over 16 ms).
#include "storyeditor/tests/StoryEditingFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

using namespace story_editing_test;

TEST_F(StoryEditingTest, TypingIntoTheMiddleOfAMegabyteStoryKeepsUp)
{
    std::string text;
    while (text.size() < 1024 * 1024)
        text += "The quick brown fox jumps over the lazy dog and runs on. ";
    text += "\r";
    StoryEditorWindow* w = OpenWindow(text, 512 * 1024, 512 * 1024);
    ASSERT_NE(w, nullptr);
    constexpr int kKeys = 2000;
    double worst = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < kKeys; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        StoryKeyEvent key;
        key.character = static_cast<std::uint8_t>('a' + i % 26);
        StoryKeyChar(w, key);
        worst = std::max(worst, std::chrono::duration<double, std::milli>(
                                    std::chrono::steady_clock::now() - t0).count());
    }
    const double average = std::chrono::duration<double, std::milli>(
                               std::chrono::steady_clock::now() - begin).count() / kKeys;
    EXPECT_EQ(w->Selection()->RangeStory()->Length(), text.size() + kKeys);
    RecordProperty("average_ms", std::to_string(average));
    RecordProperty("worst_ms", std::to_string(worst));
    std::printf("typing into a 1 MB story: %.3f ms a key on average, %.3f ms the slowest\n",
                average, worst);
}

}  // namespace
