// Typing into the middle of a 1 MB story with its story window open: the average time of a
// key and the slowest key, printed; fails when the average reaches 1 ms or a key 16 ms.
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
    // Paragraphs of about 600 characters, as running text has them.
    int sentences = 0;
    while (text.size() < 1024 * 1024) {
        text += "The quick brown fox jumps over the lazy dog and runs on. ";
        if (++sentences % 10 == 0)
            text += "\r";
    }
    text += "\r";
    StoryEditorWindow* w = OpenWindow(text, 512 * 1024, 512 * 1024);
    ASSERT_NE(w, nullptr);
    constexpr int kKeys = 10000;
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
    EXPECT_LT(average, 1.0);
    EXPECT_LT(worst, 16.0);
}

}  // namespace
