// Find, Change All and the spelling walk over a story of 100 pages (about 2,600 characters a
// page, one misspelled word and about ten "cat"s on each), the spelling walk side by side with
// `hunspell -d en_US -l` over the same text written to a file. The goal: the walk within 2x of
// hunspell (the best of three runs of each side), flagging the same 100 words. Find and
// Change All are timed and printed. The test fails when the goal is missed.
#include "storyeditor/FindChangeController.h"
#include "storyeditor/LingManager.h"
#include "storyeditor/LingModules.h"
#include "storyeditor/SpellSession.h"
#include "platform/linguistic/Speller.h"
#include "text/StoryObject.h"
#include "text/tests/OpenStoryFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <unistd.h>

namespace {

constexpr int kPages = 100;

// One page: sentences of common words, one misspelling at its end, cats (some capitalised).
std::string Page(int n)
{
    static const char* const kSentences[] = {
        "The committee met on a quiet morning to discuss the plans for the new library. ",
        "Several members brought notes, and the chairman read the minutes of the last meeting. ",
        "A small cat slept on the window while the discussion went on for an hour. ",
        "Nobody could agree on the color of the walls or the number of reading tables. ",
        "In the end they decided to ask the architect for three different drawings. ",
        "The Cat woke up, stretched, and walked slowly along the length of the shelf. ",
        "Outside, the rain had stopped and the streets were full of people going home. ",
        "Everyone hoped that the building would be finished before the winter came. ",
    };
    std::string page;
    int i = n;
    while (page.size() < 2600) {
        page += kSentences[i % 8];
        ++i;
    }
    page += "They will recieve the answer next week, and a cat will be there. \r";
    return page;
}

double Seconds(const std::function<void()>& run, int times)
{
    double best = 1e9;
    for (int i = 0; i < times; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                                            start)
                                  .count());
    }
    return best;
}

class FindSpellBench : public OpenStoryTest {
protected:
    void SetUp() override
    {
        lc::SetDictionaryFolder("");
        if (!lc::HasDictionary("en_US"))
            GTEST_SKIP() << "no en_US dictionary (scripts/setup installs hunspell-en-us)";
        ResetLingModules();
        BuildStory(Backing::Memory, "find_spell_bench_");
        ASSERT_EQ(RegisterStoryEditorServices(), lc::kNoErr);
        RegisterQuietLayout();
        RegisterCharClasses();
        SetDefaultLingLanguage(kLingLanguageEnglish);
        for (int n = 0; n < kPages; ++n) {
            const std::string page = Page(n);
            m_text += page;
            Append(page, kLingLanguageEnglish, 0);
        }
        delete m_story;
        m_story = nullptr;
    }
    void TearDown() override
    {
        OpenStoryTest::TearDown();
        ResetLingModules();
    }
    std::string m_text;
};

TEST_F(FindSpellBench, SpellingWithinTwiceHunspellAndFindAndChangeTimed)
{
    // The spelling walk: every misspelled word of the story (repeated words not flagged).
    int flagged = 0;
    const double walk = Seconds(
        [&] {
            SpellingSession session;
            session.SetPublication(m_ctx);
            session.showRepeated = false;
            flagged = 0;
            while (session.CheckNextProblem(false) == 1 && flagged <= 2 * kPages)
                ++flagged;
        },
        3);
    // hunspell over the same text, a line a paragraph.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("find_spell_bench_" + std::to_string(::getpid()));
    {
        std::string lines = m_text;
        std::replace(lines.begin(), lines.end(), '\r', '\n');
        std::ofstream(file, std::ios::binary) << lines;
    }
    int listed = -1;
    const std::string command = "hunspell -d en_US -l < " + file.string();
    const double hunspell = Seconds(
        [&] {
            FILE* pipe = popen(command.c_str(), "r");
            ASSERT_NE(pipe, nullptr);
            char line[256];
            listed = 0;
            while (std::fgets(line, sizeof line, pipe))
                ++listed;
            const int status = pclose(pipe);
            if (status != 0)
                listed = -1;
        },
        3);
    std::filesystem::remove(file);

    // Find: every "cat" of the story (whole words, any case), step by step; Change All of them
    // to "dog".
    int cats = 0;
    for (std::size_t at = 0; (at = m_text.find("at ", at)) != std::string::npos; ++at)
        cats += at > 0 && (m_text[at - 1] == 'c' || m_text[at - 1] == 'C') &&
                (at == 1 || m_text[at - 2] == ' ');
    FindChangeController fc;
    fc.SetPublication(m_ctx);
    int found = 0;
    const double find = Seconds(
        [&] {
            found = 0;
            fc.SetFoundState(false);
            if (fc.ScriptFind("cat", kFindScopeAllStories, 0, 0, 1, 1) == 1)
                for (++found; fc.ScriptFindNext() == 1 && found <= cats;)
                    ++found;
        },
        1);
    std::int32_t changed = 0;
    const double change = Seconds(
        [&] {
            fc.findText = "cat";
            fc.changeText = "dog";
            fc.scope = kFindScopeAllStories;
            fc.ChangeAll(&changed);
        },
        1);

    std::printf("%d pages, %zu characters\n", kPages, m_text.size());
    std::printf("spelling walk   %8.1f ms, %d words flagged\n", walk * 1000, flagged);
    std::printf("hunspell -l     %8.1f ms, %d words listed\n", hunspell * 1000, listed);
    std::printf("walk / hunspell %8.2f (goal: at most 2)\n", walk / hunspell);
    std::printf("find, step by step %6.1f ms, %d matches\n", find * 1000, found);
    std::printf("change all      %8.1f ms, %d changes\n", change * 1000, static_cast<int>(changed));
    if (listed < 0)
        GTEST_SKIP() << "the hunspell program is not installed (scripts/setup installs it)";
    EXPECT_EQ(flagged, kPages);
    EXPECT_EQ(listed, kPages);
    EXPECT_LE(walk, 2 * hunspell) << "the spelling walk is more than twice hunspell's time";
    EXPECT_EQ(found, cats);
    EXPECT_EQ(changed, cats);
}

}  // namespace
