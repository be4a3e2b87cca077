// A publication in a real store file holding one story written from a cursor_model::Layout,
// saved and opened again read-only, for the cursor tests.
#pragma once

#include "text/tests/CursorModel.h"

#include "text/Story.h"
#include "text/TextCursor.h"

#include "store/PubContext.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

class CursorFixture : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = testing::TempDir() + "/cursor_test_" + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(m_folder);
        ASSERT_EQ(m_pub.BuildOnFile(m_folder + "/pub.g65"), lc::kNoErr);
        GetPubContext(&m_ctx);
    }
    void TearDown() override
    {
        EXPECT_EQ(CloseStoryStorage(m_story), lc::kNoErr);
        std::filesystem::remove_all(m_folder);
    }

    // Writes the layout into a new story, saves the file and opens the story again
    // (writable when asked).
    void Open(const cursor_model::Layout& layout, std::int32_t writable = 0)
    {
        StoryStorage* story = nullptr;
        ASSERT_EQ(CreateStory(&m_ctx, &story), lc::kNoErr);
        ASSERT_EQ(cursor_model::WriteLayout(story, layout), lc::kNoErr);
        m_storyId = story->storyId;
        ASSERT_EQ(CloseStoryStorage(story), lc::kNoErr);
        ASSERT_EQ(m_pub.SaveToFile(), lc::kNoErr);
        ASSERT_EQ(OpenStoryStorage(&m_ctx, m_storyId, writable, &m_story), lc::kNoErr);
        m_layout = layout;
        m_states = cursor_model::ForwardStates(layout);
    }

    TextCursor Start()
    {
        TextCursor cursor{};
        EXPECT_EQ(InitTextCursor(m_story, &cursor, 0), lc::kNoErr);
        return cursor;
    }

    // Every run from the start, one StepCursorRun at a time: the cursors at the model's states.
    std::vector<TextCursor> Walk()
    {
        std::vector<TextCursor> out{Start()};
        for (;;) {
            TextCursor next = out.back();
            LineRun* run = nullptr;
            EXPECT_EQ(StepCursorRun(&next, &run, 0), lc::kNoErr);
            if (run == nullptr)
                break;
            out.push_back(next);
        }
        return out;
    }

    // The index of the state after (before) `i` whose run has text, -1 when none.
    int NextWithText(int i) const
    {
        for (int j = i + 1; j < static_cast<int>(m_states.size()); ++j)
            if (m_states[j].runLength != 0)
                return j;
        return -1;
    }
    int PrevWithText(int i) const
    {
        for (int j = i - 1; j >= 0; --j)
            if (m_states[j].runLength != 0)
                return j;
        return -1;
    }
    int IndexOfRun(std::int32_t run) const
    {
        for (int j = 0; j < static_cast<int>(m_states.size()); ++j)
            if (m_states[j].run == run)
                return j;
        return -1;
    }

    PubFixture m_pub;
    PUBCONTEXT m_ctx{};
    std::string m_folder;
    std::int32_t m_storyId = 0;
    StoryStorage* m_story = nullptr;
    cursor_model::Layout m_layout;
    std::vector<cursor_model::State> m_states;
};
