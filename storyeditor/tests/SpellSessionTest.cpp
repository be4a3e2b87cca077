// The spelling walk over two stories of a publication with the installed English dictionary.
#include "storyeditor/SpellSession.h"

#include "storyeditor/LingManager.h"
#include "storyeditor/LingModules.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/linguistic/Speller.h"
#include "text/StoryObject.h"
#include "text/TextRange.h"
#include "text/TextScanners.h"
#include "text/tests/OpenStoryFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

class SpellSessionTest : public OpenStoryTest {
protected:
    void SetUp() override
    {
        lc::SetDictionaryFolder("");
        if (!lc::HasDictionary("en_US"))
            GTEST_SKIP() << "no en_US dictionary (scripts/setup installs hunspell-en-us)";
        ResetLingModules();
        BuildStory(Backing::Memory, "spell_session_");
        ASSERT_EQ(RegisterStoryEditorServices(), lc::kNoErr);
        RegisterQuietLayout();
        RegisterCharClasses();
        SetDefaultLingLanguage(kLingLanguageEnglish);
        Append("Teh cat sat sat on the mat.", kLingLanguageEnglish, 0);
        m_ids.push_back(m_story->Ref()->StoryId());
        delete m_story;
        m_story = new Story(new StoryRef(m_ctx, -1));
        ASSERT_TRUE(lc::toolbox::IsObjectConstructed(m_story));
        Append("A secnd story.", kLingLanguageEnglish, 0);
        m_ids.push_back(m_story->Ref()->StoryId());
        delete m_story;
        m_story = nullptr;
        m_session.SetPublication(m_ctx);
    }
    void TearDown() override
    {
        m_session.Restart();
        OpenStoryTest::TearDown();
        ResetLingModules();
    }
    std::string Text(std::size_t index)
    {
        Story story(new StoryRef(m_ctx, m_ids[index]));
        if (!story.IsConstructed())
            return "<unreadable>";
        StoryCharReader reader(story.TextBuffer());
        std::string text;
        for (std::uint32_t i = 0; i < reader.Length(); ++i)
            text.push_back(static_cast<char>(reader.Byte(i)));
        return text;
    }

    std::vector<std::int32_t> m_ids;
    SpellingSession m_session;
};

TEST_F(SpellSessionTest, WalksEveryStoryFlaggingMisspelledAndRepeatedWords)
{
    ASSERT_EQ(m_session.CheckNextProblem(false), 1);
    EXPECT_EQ(m_session.FlaggedWord(), "Teh");
    EXPECT_EQ(m_session.StatusString(), kSpellStatusMisspelled);
    bool offersThe = false;
    for (std::int16_t n = 1; n <= m_session.SuggestionCount(); ++n)
        offersThe = offersThe || m_session.Suggestion(n) == "The";
    EXPECT_TRUE(offersThe);
    ASSERT_TRUE(m_session.Replace("The"));
    ASSERT_EQ(m_session.CheckNextProblem(false), 1);
    // A repeated word comes with the space before it, so that replacing it by nothing takes
    // the repetition out.
    EXPECT_EQ(m_session.FlaggedWord(), " sat");
    EXPECT_EQ(m_session.StatusString(), kSpellStatusRepeated);
    EXPECT_EQ(m_session.FlaggedStart(), 11);
    ASSERT_EQ(m_session.CheckNextProblem(false), 1);
    EXPECT_EQ(m_session.FlaggedWord(), "secnd");
    EXPECT_EQ(m_session.FlaggedStory(), m_ids[1]);
    EXPECT_EQ(m_session.CheckNextProblem(false), 0);
    EXPECT_EQ(m_session.StatusString(), kSpellStatusDone);
    EXPECT_EQ(Text(0), "The cat sat sat on the mat.");
}

// Each flagged word is shown: a story the walk opened itself goes to a new window (the
// hook), and the walk goes on in that window's story; a word in a story a window shows is
// selected there.
TEST_F(SpellSessionTest, FlaggedWordsAreShownInStoryWindows)
{
    struct Adopted {
        std::unique_ptr<Story> story;
        std::unique_ptr<TextSelection> selection;   // goes before its story
    };
    std::vector<Adopted> windows;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> shown;
    auto offsets = [](TextSelection* sel) {
        sel->UpdateRange();
        return std::make_pair(TextPosOffset(sel->Start()), TextPosOffset(sel->End()));
    };
    m_session.SetShowHook([&](TextSelection* word, bool own) -> TextSelection* {
        shown.push_back(offsets(word));
        if (!own) {
            delete word;
            return windows.back().selection.get();
        }
        Adopted adopted;
        adopted.story.reset(word->RangeStory());
        adopted.selection.reset(word);
        windows.push_back(std::move(adopted));
        return word;
    });
    m_session.SetSelectionSource(
        [&] { return windows.empty() ? nullptr : windows.back().selection.get(); });
    ASSERT_EQ(m_session.CheckNextProblem(false), 1);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(shown.back(), std::make_pair(0u, 3u));
    EXPECT_EQ(offsets(windows[0].selection.get()), std::make_pair(0u, 3u));
    // The replacement goes into the window's story.
    ASSERT_TRUE(m_session.Replace("The"));
    ASSERT_EQ(m_session.CheckNextProblem(false), 1);
    EXPECT_EQ(m_session.FlaggedWord(), " sat");
    EXPECT_EQ(windows.size(), 1u);
    EXPECT_EQ(shown.back(), std::make_pair(11u, 15u));
    ASSERT_EQ(m_session.CheckNextProblem(false), 1);
    EXPECT_EQ(m_session.FlaggedWord(), "secnd");
    EXPECT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[1].story->Ref()->StoryId(), m_ids[1]);
    EXPECT_EQ(m_session.CheckNextProblem(false), 0);
    m_session.Restart();
    StoryCharReader reader(windows[0].story->TextBuffer());
    std::string text;
    for (std::uint32_t i = 0; i < reader.Length(); ++i)
        text.push_back(static_cast<char>(reader.Byte(i)));
    EXPECT_EQ(text, "The cat sat sat on the mat.");
    // A window that cannot be made ends the walk.
    windows.clear();
    m_session.SetShowHook([](TextSelection* word, bool own) -> TextSelection* {
        Story* story = own ? word->RangeStory() : nullptr;
        delete word;
        delete story;
        return nullptr;
    });
    m_session.SetSelectionSource({});
    EXPECT_EQ(m_session.CheckNextProblem(false), 0);
    EXPECT_EQ(m_session.FlaggedStory(), -1);
}

// Ignore on a misspelled word passes over it for the rest of the session, a later walk too;
// on a repeated word it only moves on.
TEST_F(SpellSessionTest, IgnoreKeepsAMisspelledWordFromBeingFlaggedAgain)
{
    ASSERT_EQ(m_session.CheckNextProblem(false), 1);
    EXPECT_EQ(m_session.FlaggedWord(), "Teh");
    ASSERT_EQ(m_session.CheckNextProblem(true), 1);
    EXPECT_EQ(m_session.FlaggedWord(), " sat");
    ASSERT_EQ(m_session.CheckNextProblem(true), 1);
    EXPECT_EQ(m_session.FlaggedWord(), "secnd");
    EXPECT_EQ(m_session.CheckNextProblem(false), 0);
    std::vector<std::string> again;
    while (m_session.CheckNextProblem(false) == 1)
        again.push_back(m_session.FlaggedWord());
    EXPECT_EQ(again, (std::vector<std::string>{" sat", "secnd"}));
}

// Each step answers the verdict of the word it flagged, 0 once the walk is over; the window's
// status string follows the same result.
TEST_F(SpellSessionTest, TheScriptCommandAnswersTheVerdictOfEachStep)
{
    EXPECT_EQ(m_session.ScriptSpellCheck(-1, -1, -1, -1, 0), kSpellVerdictMisspelled);
    EXPECT_EQ(m_session.StatusString(), kSpellStatusMisspelled);
    EXPECT_EQ(m_session.ScriptSpellCheck(-1, -1, -1, -1, -1), kSpellVerdictRepeated);
    EXPECT_EQ(m_session.StatusString(), kSpellStatusRepeated);
    // Repeated words off: the next step goes on to the second story.
    EXPECT_EQ(m_session.ScriptSpellCheck(-1, -1, -1, 0, -1), kSpellVerdictMisspelled);
    EXPECT_EQ(m_session.FlaggedWord(), "secnd");
    EXPECT_EQ(m_session.ScriptSpellCheck(-1, -1, -1, -1, -1), 0);
    EXPECT_EQ(m_session.StatusString(), kSpellStatusDone);
    // Ignore off all along: a second walk flags "Teh" again.
    m_session.showRepeated = true;
    EXPECT_EQ(m_session.ScriptSpellCheck(-1, -1, -1, -1, -1), kSpellVerdictMisspelled);
    EXPECT_EQ(m_session.FlaggedWord(), "Teh");
}

// With ignore on, each unknown word the script finds is passed over for the rest of the
// session: the next walk no longer flags it, while a repeated word is flagged again. The
// suggestions option decides what is listed; the script checks the current publication.
TEST_F(SpellSessionTest, TheScriptCommandIgnoresWhatItFindsAndSetsItsOptions)
{
    m_session.pubScope = kFindWhereAllPubs;
    bool told = false;
    m_session.SetScriptStepHook([&told](int found, bool repeatedGiven) {
        told = found == 1 && !repeatedGiven;
    });
    EXPECT_EQ(m_session.ScriptSpellCheck(kFindScopeAllStories, -1, 0, -1, 1),
              kSpellVerdictMisspelled);
    EXPECT_EQ(m_session.FlaggedWord(), "Teh");
    EXPECT_TRUE(told);
    EXPECT_EQ(m_session.pubScope, kFindWhereCurrentPub);
    EXPECT_GT(m_session.SuggestionCount(), 0);
    EXPECT_TRUE(m_session.ListedSuggestions().empty()) << "suggestions listed with the option off";
    // Ignore off from here: "secnd" stays unknown, "Teh" was ignored as soon as it was found.
    EXPECT_EQ(m_session.ScriptSpellCheck(-1, -1, 1, -1, 0), kSpellVerdictRepeated);
    EXPECT_EQ(m_session.ScriptSpellCheck(-1, -1, -1, -1, -1), kSpellVerdictMisspelled);
    EXPECT_EQ(m_session.FlaggedWord(), "secnd");
    EXPECT_FALSE(m_session.ListedSuggestions().empty());
    EXPECT_EQ(m_session.ScriptSpellCheck(-1, -1, -1, -1, -1), 0);
    std::vector<std::string> again;
    while (again.size() < 4 && m_session.ScriptSpellCheck(-1, -1, -1, -1, -1) != 0)
        again.push_back(m_session.FlaggedWord());
    EXPECT_EQ(again, (std::vector<std::string>{" sat", "secnd"}));
    m_session.SetScriptStepHook({});
}

TEST_F(SpellSessionTest, TheWalkGoesThroughTheModuleManagerWhenItRuns)
{
    const std::string install = lc::testpaths::BuildPath("lang");
    const std::string language = lc::testpaths::BuildPath("lang/ko");
    ASSERT_EQ(LingInit(nullptr, 7, '~', install.c_str(), nullptr, language.c_str(), nullptr), 0);
    EXPECT_EQ(GetLanguageCode(kLingLanguageEnglish),
              kLingCodeModule | kLingCodeHasEngine | kLingCodeHyphenation);
    ASSERT_EQ(m_session.CheckNextProblem(false), 1);
    EXPECT_EQ(m_session.FlaggedWord(), "Teh");
    ASSERT_EQ(m_session.CheckNextProblem(false), 1);
    EXPECT_EQ(m_session.FlaggedWord(), " sat");
    m_session.Restart();
    ResetLingModules();   // ends the manager's spelling session
    EXPECT_EQ(LingShutdown(), 0);
}

// What the window offers for a flagged word: the word itself when the engine is not sure of
// a correction (the installed dictionary never is), every suggestion listed; a sure
// correction (the fake module's) in the change-to field and left out of the list; nothing
// for a repeated word; no list with the suggestions option off.
TEST_F(SpellSessionTest, TheChangeToTextIsTheFlaggedWordUnlessACorrectionIsSure)
{
    ASSERT_EQ(m_session.CheckNextProblem(false), 1);
    EXPECT_FALSE(m_session.SureCorrection());
    EXPECT_EQ(m_session.ChangeToText(), "Teh");
    const std::vector<std::string> listed = m_session.ListedSuggestions();
    ASSERT_EQ(listed.size(), static_cast<std::size_t>(m_session.SuggestionCount()));
    EXPECT_EQ(listed.front(), m_session.Suggestion(1));
    m_session.showSuggestions = false;
    EXPECT_TRUE(m_session.ListedSuggestions().empty());
    m_session.showSuggestions = true;
    ASSERT_EQ(m_session.CheckNextProblem(false), 1);
    EXPECT_EQ(m_session.FlaggedWord(), " sat");
    EXPECT_EQ(m_session.ChangeToText(), "");
    EXPECT_TRUE(m_session.ListedSuggestions().empty());
    m_session.Restart();

    namespace fs = std::filesystem;
    const fs::path root = fs::path(testing::TempDir()) / ("spell_sure_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "ko");
    fs::create_directories(root / "lingmods" / "fake");
    fs::copy_file(lc::testpaths::BuildPath("lang/ko/inlng1.rsl"), root / "ko" / "inlng1.rsl");
    const fs::path module = root / "lingmods" / "fake" / "fake.lcling";
    fs::copy_file(lc::testpaths::BuildPath("storyeditor/lingfake/liblc_ling_fake.so"), module);
    std::ofstream(module.string() + ".conf") << "languages 1 1\n";
    ASSERT_EQ(LingInit(nullptr, 7, '~', root.c_str(), nullptr, (root / "ko").c_str(), nullptr), 0);
    ASSERT_EQ(m_session.CheckNextProblem(false), 1);
    EXPECT_EQ(m_session.FlaggedWord(), "Teh");
    EXPECT_EQ(m_session.StatusString(), kSpellStatusMisspelled) << m_session.Verdict();
    EXPECT_TRUE(m_session.SureCorrection());
    EXPECT_EQ(m_session.ChangeToText(), "The");
    EXPECT_TRUE(m_session.ListedSuggestions().empty());   // the one suggestion is in the field
    m_session.Restart();
    ResetLingModules();
    EXPECT_EQ(LingShutdown(), 0);
    fs::remove_all(root);
}

}  // namespace

// The story scopes over "Teh cat sat sat on the mat." (the current story) and "A secnd
// story.": the selected text is widened to whole words and never wraps; the current story
// runs from the word at the caret to the end and then, with wrap, from the start up to it;
// all stories take the second story too.
TEST_F(SpellSessionTest, EachStoryScopeFlagsItsOwnWords)
{
    struct Case {
        const char* name;
        std::int16_t scope;
        std::uint32_t start, end;   // the story window's selection
        bool wrap;
        std::vector<std::string> flagged;
    };
    const std::vector<Case> cases = {
        {"selection widened to its words", kFindScopeSelection, 1, 13, true, {"Teh", " sat"}},
        {"selection of one word", kFindScopeSelection, 5, 6, true, {}},
        {"current story, wrapping", kFindScopeStory, 8, 8, true, {" sat", "Teh"}},
        {"current story, no wrap", kFindScopeStory, 8, 8, false, {" sat"}},
        {"current story from its start", kFindScopeStory, 0, 0, false, {"Teh", " sat"}},
        {"all stories", kFindScopeAllStories, 8, 8, true, {"Teh", " sat", "secnd"}},
    };
    Story story(new StoryRef(m_ctx, m_ids[0]));
    ASSERT_TRUE(story.IsConstructed());
    TextSelection selection(&story);
    m_session.SetSelectionSource([&selection] { return &selection; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetTextPosOffset(selection.Start(), c.start);
        SetTextPosOffset(selection.End(), c.end);
        m_session.storyScope = c.scope;
        m_session.wrap = c.wrap;
        std::vector<std::string> flagged;
        while (flagged.size() < 6 && m_session.CheckNextProblem(false) == 1)
            flagged.push_back(m_session.FlaggedWord());
        EXPECT_EQ(flagged, c.flagged);
        m_session.Restart();
        // The script command, given the scope and the wrap over other settings; the widest
        // scope is what the selection allows (its words, else the current story).
        const std::int16_t other = c.scope == kFindScopeAllStories ? kFindScopeSelection
                                                                   : kFindScopeAllStories;
        for (const std::int16_t scope : {c.scope, kFindScopeWidest}) {
            if (scope == kFindScopeWidest && c.scope == kFindScopeAllStories)
                continue;
            SCOPED_TRACE(scope);
            m_session.storyScope = other;
            m_session.wrap = !c.wrap;
            flagged.clear();
            static_cast<void>(m_session.ScriptSpellCheck(scope, c.wrap ? 1 : 0, -1, -1, 0));
            EXPECT_EQ(m_session.storyScope, c.scope);
            while (flagged.size() < 6 && m_session.FlaggedStart() >= 0) {
                flagged.push_back(m_session.FlaggedWord());
                static_cast<void>(m_session.ScriptSpellCheck(-1, -1, -1, -1, 0));
            }
            EXPECT_EQ(flagged, c.flagged);
            m_session.Restart();
        }
    }
    m_session.SetSelectionSource({});
}
