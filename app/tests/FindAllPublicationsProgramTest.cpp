// Find and change over every open publication in the running program: the search turns to
// each publication in the order they were opened, starting with the current story's, and
// comes back to it at the end.
#include "app/tests/ProgramRunFixture.h"

#include "app/CommandLineFiles.h"
#include "foundation/ResourceStrings.h"
#include "platform/memory/FileSpecOps.h"
#include "platform/win/Dialog.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModalResponder.h"
#include "storyeditor/FindWindows.h"
#include "storyeditor/LingModules.h"
#include "storyeditor/SpellSession.h"
#include "storyeditor/StoryKeys.h"
#include "storyeditor/StoryWindow.h"
#include "text/AttrRuns.h"
#include "text/EditStory.h"
#include "text/OpenStoryList.h"
#include "text/StoryObject.h"
#include "text/TextRange.h"
#include "text/TextScanners.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

class FindAllPublicationsProgramTest : public ProgramRunTest {
protected:
    void SetUp() override
    {
        ProgramRunTest::SetUpWithFile("first.G65");
        m_second = (Folder() / "second.G65").string();
        std::filesystem::copy_file(PubPath(), m_second);
    }
    void TearDown() override
    {
        FindChangeController& fc = TheFindChange();
        fc.where = kFindWhereCurrentPub;
        fc.findPattern = FindAttrPattern{};
        fc.SetHost({});
        ProgramRunTest::TearDown();
    }
    std::string m_second;

    // A story window on a new story of the current publication, with `text` typed into it.
    static StoryEditorWindow* TypeStory(const char* text)
    {
        Drain();
        EditStoryCommand(6);
        StoryEditorWindow* window = CurrentStoryEditorWindow();
        if (!window)
            return nullptr;
        Drain();
        SetFocus(window->Handle());
        if (StoryTypeText(window, text) != lc::kNoErr)
            return nullptr;
        return window;
    }
};

std::string PathOfCurrent() { return FSGetFileSpec(CurrentPub().store)->path; }

std::string TextOf(StoryEditorWindow* window)
{
    StoryCharReader reader(window->Selection()->RangeStory()->TextBuffer());
    std::string text;
    for (std::uint32_t i = 0; i < reader.Length(); ++i)
        text.push_back(static_cast<char>(reader.Byte(i)));
    return text;
}

// The first publication's story says "A cat.", the second's (current) two cats; the find
// window's "all publications" starts in the second.
TEST_F(FindAllPublicationsProgramTest, FindTurnsToEachPublicationAndBackAgain)
{
    const std::string second = m_second;
    const std::string first = PubPath();
    RunWith(PubPath(), [first, second](HWND main) {
        StoryEditorWindow* inFirst = TypeStory("A cat.");
        ASSERT_NE(inFirst, nullptr);
        std::int16_t toolState = 1;
        OpenCommandLineFiles(&toolState, second.c_str());
        ASSERT_EQ(PathOfCurrent(), second);
        StoryEditorWindow* inSecond = TypeStory("One cat, two cats.");
        ASSERT_NE(inSecond, nullptr);

        ASSERT_EQ(OpenFindWindow(FindWindowKind::Find, main), lc::kNoErr);
        const HWND window = FindWindowHandle(FindWindowKind::Find);
        SetDlgItemTextA(window, kFindItemFindText, "cat");
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(kFindItemWhereAll, BN_CLICKED), 0);
        FindChangeController& fc = TheFindChange();
        EXPECT_EQ(fc.where, kFindWhereAllPubs);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, kFindItemScopeSelection)))
            << "all publications leaves only the all-stories scope";
        const auto find = [window] {
            SendMessageA(window, WM_COMMAND, MAKEWPARAM(kFindItemFind, BN_CLICKED), 0);
        };
        struct Step {
            const char* path;
            std::int32_t start;
        };
        for (const Step& step : {Step{second.c_str(), 4}, Step{second.c_str(), 13},
                                 Step{first.c_str(), 2}}) {
            find();
            EXPECT_EQ(PathOfCurrent(), step.path) << "the match's publication is not current";
            EXPECT_EQ(fc.FoundStart(), step.start);
            ASSERT_NE(CurrentStoryEditorWindow(), nullptr);
            EXPECT_EQ(CurrentStoryEditorWindow()->Selection()->RangeStory(),
                      (std::string(step.path) == first ? inFirst : inSecond)
                          ->Selection()
                          ->RangeStory());
        }
        // Past the last match: "not found", and the publication where it began is current.
        lc::win::PushModalAnswer(lc::win::ModalKind::MessageBox, IDOK);
        find();
        EXPECT_FALSE(fc.HasFound());
        EXPECT_EQ(PathOfCurrent(), second);
        EXPECT_EQ(lc::win::PendingModalResponders(lc::win::ModalKind::MessageBox), 0u)
            << "the not-found alert did not show";
        CloseFindWindow(FindWindowKind::Find);
        inFirst->SetAnswerGiven(true);
        inSecond->SetAnswerGiven(true);
    });
}

// Change All over all publications changes both, each in its case; a find paragraph style
// is set aside, with alert 316, while the other publication is searched and is back after.
TEST_F(FindAllPublicationsProgramTest, ChangeAllChangesEveryPublicationAndSetsTheStyleAside)
{
    const std::string second = m_second;
    RunWith(PubPath(), [second](HWND main) {
        StoryEditorWindow* inFirst = TypeStory("A Cat and a CAT.");
        ASSERT_NE(inFirst, nullptr);
        std::int16_t toolState = 1;
        OpenCommandLineFiles(&toolState, second.c_str());
        StoryEditorWindow* inSecond = TypeStory("One cat.");
        ASSERT_NE(inSecond, nullptr);
        ASSERT_EQ(OpenFindWindow(FindWindowKind::Change, main), lc::kNoErr);
        FindChangeController& fc = TheFindChange();
        fc.where = kFindWhereAllPubs;
        fc.findText = "cat";
        fc.changeText = "dog";
        std::int32_t changes = 0;
        EXPECT_EQ(fc.ChangeAll(&changes), 1);
        EXPECT_EQ(changes, 3);
        EXPECT_EQ(TextOf(inFirst), "A Dog and a DOG.");
        EXPECT_EQ(TextOf(inSecond), "One dog.");
        EXPECT_EQ(PathOfCurrent(), second) << "Change All did not come back";

        // By font: the second publication's number of the text's font is looked up by name
        // in the first, which is searched with its own number for it.
        lc::TypeSpec spec{};
        lc::TypeSpec mask{};
        Story* story = inSecond->Selection()->RangeStory();
        ASSERT_EQ(GetRangeTypeSpec(story->Storage(), 0, 1, &spec, &mask), lc::kNoErr);
        fc.findPattern.font = static_cast<std::uint16_t>(spec.font);
        fc.findText = "dog";
        fc.changeText = "cat";
        EXPECT_EQ(fc.ChangeAll(&changes), 1);
        EXPECT_EQ(changes, 3) << "a publication with the font was left out";
        EXPECT_EQ(TextOf(inFirst), "A Cat and a CAT.");
        EXPECT_EQ(fc.findPattern.font, static_cast<std::uint16_t>(spec.font))
            << "the font number of the publication where the search began is not back";
        // A font no publication has: nothing is searched, nothing changed.
        fc.findPattern.font = 0x7FFF;
        EXPECT_EQ(fc.ChangeAll(&changes), 0);
        fc.findPattern = FindAttrPattern{};
        fc.findText = "cat";
        fc.changeText = "dog";
        EXPECT_EQ(fc.ChangeAll(&changes), 1);
        EXPECT_EQ(changes, 3);

        // A style in the find pattern that only this publication could have: set aside, with
        // alert 316 once, while the other publication is searched, and back at the end.
        fc.findPattern.styleKey = 12345;
        fc.findText = "dog";
        std::string alerted;
        lc::win::PushModalResponder(lc::win::ModalKind::MessageBox,
                                    [&alerted](const lc::win::ModalCall& call) -> LRESULT {
                                        alerted = call.text ? call.text : "";
                                        return IDOK;
                                    });
        int found = 0;
        while (found < 5 && fc.RunFind() == 1) {
            ++found;
            EXPECT_EQ(fc.findPattern.styleKey, kFindStyleKeyAny) << "searched with the style";
        }
        EXPECT_EQ(found, 2) << "the other publication's two dogs";
        char expected[256] = {};
        ASSERT_GT(lc::GetResString(0, kAlertFindStyleSetAside, expected, sizeof expected), 0);
        EXPECT_EQ(alerted, expected);
        EXPECT_EQ(lc::win::PendingModalResponders(lc::win::ModalKind::MessageBox), 0u);
        EXPECT_EQ(fc.findPattern.styleKey, 12345u) << "the style was not put back";
        CloseFindWindow(FindWindowKind::Change);
        inFirst->SetAnswerGiven(true);
        inSecond->SetAnswerGiven(true);
    });
}

// The walk over two publications of 100 pages' text takes no more than twice one of them
// (each publication is searched once; nothing is searched again on turning).
TEST_F(FindAllPublicationsProgramTest, TheWalkOverTwoPublicationsStaysWithinTwiceOne)
{
    const std::string second = m_second;
    RunWith(PubPath(), [second](HWND main) {
        // About 100 pages of running text, one "needle" at its end.
        std::string page;
        for (int i = 0; i < 60; ++i)
            page += "The quick brown fox jumps over the lazy dog again. ";
        const auto typeBody = [&page] {
            StoryEditorWindow* window = TypeStory("x");
            for (int i = 0; window && i < 100; ++i)
                if (window->Selection()->InsertRangeText(
                        page.data(), static_cast<std::uint32_t>(page.size()), 0, false,
                        nullptr) != lc::kNoErr)
                    return static_cast<StoryEditorWindow*>(nullptr);
            if (window && window->Selection()->InsertRangeText("needle.", 7, 0, false, nullptr) !=
                              lc::kNoErr)
                return static_cast<StoryEditorWindow*>(nullptr);
            return window;
        };
        StoryEditorWindow* inFirst = typeBody();
        ASSERT_NE(inFirst, nullptr);
        std::int16_t toolState = 1;
        OpenCommandLineFiles(&toolState, second.c_str());
        StoryEditorWindow* inSecond = typeBody();
        ASSERT_NE(inSecond, nullptr);
        ASSERT_GE(inSecond->Selection()->RangeStory()->Length(), 100 * page.size());
        ConnectFindWindows(main);
        FindChangeController& fc = TheFindChange();
        const auto time = [&fc](const char* find, const char* change, std::int16_t where) {
            fc.where = where;
            fc.scope = kFindScopeAllStories;
            fc.findText = find;
            fc.changeText = change;
            const auto start = std::chrono::steady_clock::now();
            std::int32_t changes = 0;
            static_cast<void>(fc.ChangeAll(&changes));
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            return std::pair{changes, seconds};
        };
        // One publication (the current one), then both; the change put back between.
        const auto [oneChanges, one] = time("needle", "pin", kFindWhereCurrentPub);
        EXPECT_EQ(oneChanges, 1);
        static_cast<void>(time("pin", "needle", kFindWhereCurrentPub));
        const auto [bothChanges, both] = time("needle", "pin", kFindWhereAllPubs);
        EXPECT_EQ(bothChanges, 2);
        std::printf("change all over one publication %.3f s, over two %.3f s (%.2fx)\n", one,
                    both, both / std::max(one, 1e-6));
        EXPECT_LE(both, 2.0 * one + 0.05) << "the walk searched something twice";
        inFirst->SetAnswerGiven(true);
        inSecond->SetAnswerGiven(true);
    });
}

// The paragraphs of the window's story in `language`.
void SetStoryLanguage(StoryEditorWindow* window, std::int16_t language)
{
    Story* story = window->Selection()->RangeStory();
    lc::ParaSpec para{};
    lc::ParaSpec mask{};
    para.language = static_cast<std::uint8_t>(language);
    mask.language = 0xFF;
    ASSERT_EQ(SetRangeParaSpec(story->Storage(), 0, static_cast<std::int32_t>(story->Length()),
                               para, mask, nullptr),
              lc::kNoErr);
}

// Spelling over all publications from the spelling window: the misspelt words of the second
// (current) publication, then the first's, each shown in its own story window with its
// publication current, and back to the second at the end.
TEST_F(FindAllPublicationsProgramTest, SpellingTurnsToEachPublicationAndBackAgain)
{
    const std::string second = m_second;
    const std::string first = PubPath();
    RunWith(PubPath(), [first, second](HWND main) {
        StoryEditorWindow* inFirst = TypeStory("The wrold is big.");
        ASSERT_NE(inFirst, nullptr);
        SetStoryLanguage(inFirst, kLingLanguageEnglish);
        std::int16_t toolState = 1;
        OpenCommandLineFiles(&toolState, second.c_str());
        ASSERT_EQ(PathOfCurrent(), second);
        StoryEditorWindow* inSecond = TypeStory("Teh cat sat on teh mat.");
        ASSERT_NE(inSecond, nullptr);
        SetStoryLanguage(inSecond, kLingLanguageEnglish);

        ASSERT_EQ(OpenFindWindow(FindWindowKind::Spelling, main), lc::kNoErr);
        const HWND window = FindWindowHandle(FindWindowKind::Spelling);
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(kSpellItemWhereAll, BN_CLICKED), 0);
        SpellingSession& session = TheSpelling();
        EXPECT_EQ(session.pubScope, kFindWhereAllPubs);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, kSpellItemScopeSelection)));
        const auto next = [window] {
            SendMessageA(window, WM_COMMAND, MAKEWPARAM(kSpellItemStart, BN_CLICKED), 0);
        };
        struct Step {
            const char* path;
            const char* word;
            std::int32_t start;
        };
        for (const Step& step : {Step{second.c_str(), "Teh", 0}, Step{second.c_str(), "teh", 15},
                                 Step{first.c_str(), "wrold", 4}}) {
            next();
            EXPECT_EQ(session.FlaggedWord(), step.word);
            EXPECT_EQ(session.FlaggedStart(), step.start);
            EXPECT_EQ(PathOfCurrent(), step.path) << "the word's publication is not current";
            ASSERT_NE(CurrentStoryEditorWindow(), nullptr);
            EXPECT_EQ(CurrentStoryEditorWindow()->Selection()->RangeStory(),
                      (std::string(step.path) == first ? inFirst : inSecond)
                          ->Selection()
                          ->RangeStory());
        }
        // Nothing more: the walk is over and the publication where it began is current.
        next();
        EXPECT_EQ(session.StatusString(), kSpellStatusDone);
        EXPECT_EQ(PathOfCurrent(), second);
        session.pubScope = kFindWhereCurrentPub;
        CloseFindWindow(FindWindowKind::Spelling);
        inFirst->SetAnswerGiven(true);
        inSecond->SetAnswerGiven(true);
    });
}

// Over all publications (more than one open) the paragraph attribute dialog offers no style
// to find or change; over the current publication it does.
TEST_F(FindAllPublicationsProgramTest, TheParagraphDialogOffersNoStyleOverAllPublications)
{
    const std::string second = m_second;
    RunWith(PubPath(), [second](HWND main) {
        std::int16_t toolState = 1;
        OpenCommandLineFiles(&toolState, second.c_str());
        StoryEditorWindow* story = TypeStory("A cat.");
        ASSERT_NE(story, nullptr);
        ASSERT_EQ(OpenFindWindow(FindWindowKind::Change, main), lc::kNoErr);
        const HWND window = FindWindowHandle(FindWindowKind::Change);
        for (const int where : {kFindItemWhereAll, kFindItemWhereCurrent}) {
            SCOPED_TRACE(where);
            SendMessageA(window, WM_COMMAND, MAKEWPARAM(where, BN_CLICKED), 0);
            bool findStyle = false;
            bool changeStyle = false;
            bool alignment = false;
            lc::win::PushModalResponder(
                lc::win::ModalKind::Dialog, [&](const lc::win::ModalCall& call) -> LRESULT {
                    findStyle = IsWindowEnabled(GetDlgItem(call.owner, kParaItemFindStyle)) != 0;
                    changeStyle =
                        IsWindowEnabled(GetDlgItem(call.owner, kParaItemChangeStyle)) != 0;
                    alignment =
                        IsWindowEnabled(GetDlgItem(call.owner, kParaItemFindAlignment)) != 0;
                    EndDialog(call.owner, 0);
                    return IDCANCEL;
                });
            SendMessageA(window, WM_COMMAND, MAKEWPARAM(kFindItemParaAttributes, BN_CLICKED),
                         static_cast<LPARAM>(GetDlgItem(window, kFindItemParaAttributes)));
            EXPECT_EQ(lc::win::PendingModalResponders(lc::win::ModalKind::Dialog), 0u);
            EXPECT_EQ(findStyle, where == kFindItemWhereCurrent);
            EXPECT_EQ(changeStyle, where == kFindItemWhereCurrent);
            EXPECT_TRUE(alignment);
        }
        CloseFindWindow(FindWindowKind::Change);
        story->SetAnswerGiven(true);
    });
}

// A story of the current publication that no window shows, holding `text` in English.
bool AddWindowlessStory(const char* text)
{
    PUBCONTEXT pub{};
    GetPubContext(&pub);
    Story story(new StoryRef(pub, -1));
    if (!story.IsConstructed())
        return false;
    TextRange range(&story);
    if (range.InsertRangeText(text, static_cast<std::uint32_t>(std::strlen(text)), 0, false,
                              nullptr) != lc::kNoErr)
        return false;
    lc::ParaSpec para{};
    lc::ParaSpec mask{};
    para.language = static_cast<std::uint8_t>(kLingLanguageEnglish);
    mask.language = 0xFF;
    return SetRangeParaSpec(story.Storage(), 0, static_cast<std::int32_t>(story.Length()), para,
                            mask, nullptr) == lc::kNoErr;
}

std::vector<StoryEditorWindow*> StoryWindows()
{
    std::vector<StoryEditorWindow*> windows;
    OpenStoryList* list = TheOpenStoryList();
    for (HWND window = list ? list->FirstStoryWindow() : 0; window != 0;
         window = list->NextStoryWindow(window))
        if (StoryEditorWindow* editor = StoryEditorWindow::FromHandle(window))
            windows.push_back(editor);
    return windows;
}

// Stories no window shows, in both publications: the walk opens one story window for the
// first word and moves that same window to the story of each later one, in the other
// publication too.
TEST_F(FindAllPublicationsProgramTest, TheSpellingWalkKeepsOneWindowAcrossPublications)
{
    const std::string second = m_second;
    const std::string first = PubPath();
    RunWith(PubPath(), [first, second](HWND main) {
        ASSERT_TRUE(AddWindowlessStory("The wrold is big."));
        std::int16_t toolState = 1;
        OpenCommandLineFiles(&toolState, second.c_str());
        ASSERT_EQ(PathOfCurrent(), second);
        ASSERT_TRUE(AddWindowlessStory("Teh cat."));
        ASSERT_TRUE(StoryWindows().empty());

        ASSERT_EQ(OpenFindWindow(FindWindowKind::Spelling, main), lc::kNoErr);
        const HWND window = FindWindowHandle(FindWindowKind::Spelling);
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(kSpellItemWhereAll, BN_CLICKED), 0);
        SpellingSession& session = TheSpelling();
        for (const auto& [path, word] : {std::pair{second, "Teh"}, std::pair{first, "wrold"}}) {
            SendMessageA(window, WM_COMMAND, MAKEWPARAM(kSpellItemStart, BN_CLICKED), 0);
            EXPECT_EQ(session.FlaggedWord(), word);
            EXPECT_EQ(PathOfCurrent(), path);
            const std::vector<StoryEditorWindow*> windows = StoryWindows();
            ASSERT_EQ(windows.size(), 1u) << "a second story window for " << word;
            EXPECT_EQ(windows[0], CurrentStoryEditorWindow());
            EXPECT_EQ(FSGetFileSpec(GetStoryPublication(windows[0]->Selection()->RangeStory()).store)->path,
                      path);
        }
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(kSpellItemStart, BN_CLICKED), 0);
        EXPECT_EQ(session.StatusString(), kSpellStatusDone);
        EXPECT_EQ(PathOfCurrent(), second);
        session.pubScope = kFindWhereCurrentPub;
        CloseFindWindow(FindWindowKind::Spelling);
        for (StoryEditorWindow* story : StoryWindows())
            story->SetAnswerGiven(true);
    });
}

// The same for find: the story window the search over all publications opened for its first
// match is the one that shows the match in the other publication.
TEST_F(FindAllPublicationsProgramTest, FindKeepsOneWindowAcrossPublications)
{
    const std::string second = m_second;
    const std::string first = PubPath();
    RunWith(PubPath(), [first, second](HWND main) {
        ASSERT_TRUE(AddWindowlessStory("The cat is big."));
        std::int16_t toolState = 1;
        OpenCommandLineFiles(&toolState, second.c_str());
        ASSERT_EQ(PathOfCurrent(), second);
        ASSERT_TRUE(AddWindowlessStory("A cat."));
        ASSERT_TRUE(StoryWindows().empty());

        ASSERT_EQ(OpenFindWindow(FindWindowKind::Find, main), lc::kNoErr);
        const HWND window = FindWindowHandle(FindWindowKind::Find);
        SetDlgItemTextA(window, kFindItemFindText, "cat");
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(kFindItemWhereAll, BN_CLICKED), 0);
        FindChangeController& fc = TheFindChange();
        for (const auto& [path, start] : {std::pair{second, 2}, std::pair{first, 4}}) {
            SendMessageA(window, WM_COMMAND, MAKEWPARAM(kFindItemFind, BN_CLICKED), 0);
            ASSERT_TRUE(fc.HasFound());
            EXPECT_EQ(fc.FoundStart(), start);
            EXPECT_EQ(PathOfCurrent(), path);
            const std::vector<StoryEditorWindow*> windows = StoryWindows();
            ASSERT_EQ(windows.size(), 1u) << "a second story window in " << path;
            EXPECT_EQ(FSGetFileSpec(GetStoryPublication(windows[0]->Selection()->RangeStory()).store)->path,
                      path);
        }
        CloseFindWindow(FindWindowKind::Find);
        for (StoryEditorWindow* story : StoryWindows())
            story->SetAnswerGiven(true);
    });
}

}  // namespace
