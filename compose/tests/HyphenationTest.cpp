// Hyphenation of the word that overflows a line: the word taken from the story, the points
// asked of the linguistic module (a stand-in here that knows a few words) or of a plug-in,
// and the marks written into the story text.
#include "compose/Hyphenation.h"

#include "compose/CodePages.h"
#include "platform/base/CodePage.h"
#include "platform/plugmgr/EventDispatch.h"
#include "store/NeutralServices.h"
#include "store/PubContext.h"
#include "store/services/EditServices.h"
#include "store/services/ShellServices.h"
#include "store/services/StoryEditorServices.h"
#include "store/tests/PubFixture.h"
#include "text/Story.h"
#include "text/StoryEdit.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::int16_t kGerman = 4;
constexpr std::int16_t kNoHyphenation = 9;

// What the stand-in module and the shell saw.
struct Calls {
    std::map<std::string, std::string> known;   // word -> digits of its points ('0' none)
    bool managerRunning = true;
    bool loadFails = false;
    int loads = 0;
    int releases = 0;
    std::vector<std::string> asked;
    std::vector<std::uint16_t> options;
    std::vector<std::int16_t> alerts;
    std::vector<std::string> alertTexts;
};
Calls& Log()
{
    static Calls calls;
    return calls;
}

// "Sil-ben" -> the points "00100", kind 1 at each '-'; another digit after a '-' gives the
// kind ("Sil-4ben").
void Know(const std::string& marked)
{
    std::string word, points;
    for (std::size_t i = 0; i < marked.size(); ++i) {
        if (marked[i] == '-') {
            char kind = '1';
            if (i + 1 < marked.size() && marked[i + 1] >= '2' && marked[i + 1] <= '7')
                kind = marked[++i];
            points.back() = kind;
            continue;
        }
        word.push_back(marked[i]);
        points.push_back('0');
    }
    Log().known[word] = points;
}

void InstallDoubles()
{
    StoryEditorServices ling = NeutralStoryEditor();
    ling.getLanguageCode = [](std::int16_t language) -> std::uint16_t {
        return language == kGerman ? 0x0003 : 0x0001;
    };
    ling.lingManagerRunning = [] { return Log().managerRunning; };
    ling.loadHyphenator = [](std::int16_t) -> lc::ErrCode {
        if (Log().loadFails)
            return 28707;
        ++Log().loads;
        return lc::kNoErr;
    };
    ling.releaseHyphenator = [](std::int16_t) { ++Log().releases; };
    ling.hyphenationPoints = [](std::int16_t, std::uint16_t options, const char* word,
                                std::int32_t length, std::uint8_t* points) {
        const std::string text(word, static_cast<std::size_t>(length));
        Log().asked.push_back(text);
        Log().options.push_back(options);
        const auto found = Log().known.find(text);
        if (found == Log().known.end())
            return false;
        for (std::int32_t i = 0; i < length; ++i)
            points[i] = static_cast<std::uint8_t>(found->second[static_cast<std::size_t>(i)] - '0');
        return true;
    };
    ASSERT_EQ(RegisterServices(ling), lc::kNoErr);

    EditServices edit = NeutralEdit();
    edit.insertMarkerChar = [](StoryStorage* storage, std::int32_t position,
                               std::uint8_t code) {
        const char c = static_cast<char>(code);
        return InsertStoryText(storage, position, 1, &c, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr);
    };
    ASSERT_EQ(RegisterServices(edit), lc::kNoErr);

    ShellServices shell = NeutralShell();
    shell.errorAlertText = [](std::int16_t message, const char* text) {
        Log().alerts.push_back(message);
        Log().alertTexts.push_back(text ? text : "");
    };
    ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
}

class HyphenationTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_codePage = lc::GetSystemCodePage();
        lc::SetSystemCodePage(1252);
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        Log() = Calls{};
        InstallDoubles();
        // Letters, the word space and paragraph end as breaks, '-' a hyphen that breaks.
        ResetCodePageTables();
        for (int c = 0; c < 256; ++c) {
            const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= 0xC0 && c != 0xD7 && c != 0xF7);
            SetCharClassBits(static_cast<std::uint8_t>(c), kCharClassLetter, letter);
        }
        SetCharClassBits(' ', kCharClassBreakAfter | kCharClassWordSpace, true);
        SetCharClassBits(13, kCharClassBreakAfter | kCharClassLineEnd, true);
        SetCharClassBits('-', kCharClassBreakAfter | kCharClassHyphen, true);
        Know("Sil-ben-tren-nung");
        Know("Do-nau-dampf-schiff-fahrt");
        Know("Ge-b\xE4u-de");
        Know("Hau-se");
        Know("Sil-ben");
        Know("ex-4am-5ple");
    }
    void TearDown() override
    {
        if (m_story) {
            EXPECT_EQ(CloseStoryStorage(m_story), lc::kNoErr);
        }
        for (std::uint32_t id : m_listeners)
            EXPECT_EQ(LCRemoveEventListener(id), lc::kNoErr);
        ResetCodePageTables();
        lc::SetSystemCodePage(m_codePage);
    }
    // A story holding `text` (code page 1252 bytes).
    void MakeStory(const std::string& text)
    {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        ASSERT_EQ(CreateStory(&ctx, &m_story), lc::kNoErr);
        ASSERT_EQ(InsertStoryText(m_story, 0, static_cast<std::uint16_t>(text.size()),
                                  text.data(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr),
                  lc::kNoErr);
    }
    std::string Text() const
    {
        std::string text(StoryCharCount(m_story), '\0');
        EXPECT_EQ(FSReadBytes(m_story->lists[kSlotChars], 0,
                              static_cast<std::uint32_t>(text.size()), text.data()),
                  lc::kNoErr);
        return text;
    }
    // Hyphenates the word searched from `start` that overflows at `overflow` (the story's
    // end when -1).
    bool Hyphenate(std::int32_t start, std::int32_t overflow = -1, std::uint8_t settings = 0,
                   std::int16_t language = kGerman, std::int16_t minimum = 5)
    {
        HyphenRequest request;
        request.storage = m_story;
        request.wordStart = start;
        request.overflow = overflow < 0 ? static_cast<std::int32_t>(StoryCharCount(m_story))
                                        : overflow;
        request.language = language;
        request.settings = settings;
        request.minWordLength = minimum;
        return HyphenateWord(request, &m_result);
    }
    std::vector<std::int32_t> Positions() const
    {
        return {m_result.positions, m_result.positions + m_result.count};
    }

    PubFixture m_pub;
    StoryStorage* m_story = nullptr;
    HyphenResult m_result{};
    std::uint32_t m_codePage = 0;
    std::vector<std::uint32_t> m_listeners;
};

// The marks land between the letters the module names, also past an inline graphic inside
// the word, after opening punctuation before it and with closing punctuation after it; the
// positions answered are where the marks stand in the story afterwards.
TEST_F(HyphenationTest, TheModulesPointsBecomeMarksBetweenTheRightLetters)
{
    struct Case {
        const char* text;
        std::int32_t start;
        const char* marked;
        std::vector<std::int32_t> positions;
    } const cases[] = {
        {"Silbentrennung", 0, "Sil\x15" "ben\x15tren\x15nung", {3, 7, 12}},
        {"Das Donaudampfschifffahrt.", 4,
         "Das Do\x15nau\x15" "dampf\x15schiff\x15" "fahrt.", {6, 10, 16, 23}},
        {"\x84Geb\xE4ude\x93 ist", 0, "\x84Ge\x15" "b\xE4u\x15" "de\x93 ist", {3, 7}},
        {"Sil\x11" "bentren\x12nung", 0, "Sil\x11\x15" "ben\x15tren\x12\x15nung", {4, 8, 14}},
        {"ex\x11" "ample", 0, "ex\x11\x16" "am\x17ple", {3, 6}},   // the kinds 4 and 5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MakeStory(c.text);
        EXPECT_TRUE(Hyphenate(c.start));
        EXPECT_EQ(Text(), c.marked);
        EXPECT_EQ(Positions(), c.positions);
        ASSERT_EQ(CloseStoryStorage(m_story), lc::kNoErr);
        m_story = nullptr;
    }
    EXPECT_EQ(Log().loads, 5);
    EXPECT_EQ(Log().releases, 5);
    EXPECT_EQ(Log().asked[3], "Silbentrennung") << "the markers are left out of the word";
    EXPECT_TRUE(Log().alerts.empty());
}

// Nothing is asked and nothing inserted for these; the story stays as it was.
TEST_F(HyphenationTest, WordsThatAreNotHyphenated)
{
    std::string longWord(128, 'a');
    longWord[0] = 'S';
    struct Case {
        const char* why;
        std::string text;
        std::int32_t start;
        std::int32_t overflow;
        std::int16_t language;
        std::int16_t minimum;
    } const cases[] = {
        {"a hyphen ends the word", "Silben-trennung", 0, -1, kGerman, 5},
        {"four letters, at least five wanted", "Haus", 0, -1, kGerman, 5},
        {"four letters and a full stop", "Haus.", 0, -1, kGerman, 5},
        {"a break before the first letter", "  Silbentrennung", 0, -1, kGerman, 5},
        {"no letter at all", "1234", 0, -1, kGerman, 5},
        {"128 letters", longWord, 0, -1, kGerman, 5},
        {"overflow in the first two letters", "Silbentrennung", 0, 1, kGerman, 5},
        {"overflow before the word", "Das Silbentrennung", 4, 3, kGerman, 5},
        {"a language without hyphenation", "Silbentrennung", 0, -1, kNoHyphenation, 5},
        {"the start past the text", "Silbentrennung", 20, -1, kGerman, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        MakeStory(c.text);
        EXPECT_FALSE(Hyphenate(c.start, c.overflow, 0, c.language, c.minimum));
        EXPECT_EQ(m_result.count, 0);
        EXPECT_EQ(Text(), c.text);
        ASSERT_EQ(CloseStoryStorage(m_story), lc::kNoErr);
        m_story = nullptr;
    }
    EXPECT_TRUE(Log().asked.empty());
    EXPECT_EQ(Log().loads, 0);

    // The limits themselves: five letters with a minimum of five, 127 letters, an overflow at
    // the third letter.
    MakeStory("Hause");
    EXPECT_TRUE(Hyphenate(0));
    EXPECT_EQ(Text(), "Hau\x15se");
    ASSERT_EQ(CloseStoryStorage(m_story), lc::kNoErr);
    MakeStory(longWord.substr(1));
    EXPECT_FALSE(Hyphenate(0)) << "asked, but the stand-in knows no points";
    EXPECT_EQ(Log().asked.back().size(), 127u);
    ASSERT_EQ(CloseStoryStorage(m_story), lc::kNoErr);
    MakeStory("Silben");
    EXPECT_TRUE(Hyphenate(0, 2));
    EXPECT_EQ(Text(), "Sil\x15" "ben");
}

TEST_F(HyphenationTest, WithoutTheManagerOrTheModuleNothingIsInserted)
{
    MakeStory("Silbentrennung");
    Log().managerRunning = false;
    EXPECT_FALSE(Hyphenate(0));
    EXPECT_TRUE(Log().alerts.empty());
    EXPECT_EQ(Log().loads, 0);

    Log().managerRunning = true;
    Log().loadFails = true;
    EXPECT_FALSE(Hyphenate(0));
    EXPECT_EQ(Log().alerts, std::vector<std::int16_t>{kAlertNoHyphenator});
    ASSERT_EQ(Log().alertTexts.size(), 1u);
    EXPECT_FALSE(Log().alertTexts[0].empty());
    EXPECT_TRUE(Log().asked.empty());
    EXPECT_EQ(Text(), "Silbentrennung");
}

// Without the tables of the story editor or of text editing nothing happens either.
TEST_F(HyphenationTest, MissingServicesInsertNothing)
{
    MakeStory("Silbentrennung");
    UnregisterAllServices();
    EXPECT_FALSE(Hyphenate(0));
    EXPECT_EQ(Text(), "Silbentrennung");
    EXPECT_FALSE(HyphenateWord(HyphenRequest{}, &m_result));
    EXPECT_FALSE(HyphenateWord(HyphenRequest{}, nullptr));
}

std::int32_t FillFromPlugin(std::int32_t, void* data, void* context)
{
    auto* event = static_cast<HyphenEventData*>(data);
    auto* seen = static_cast<std::vector<HyphenEventData>*>(context);
    seen->push_back(*event);
    if (std::string(event->word, static_cast<std::size_t>(event->length)) != "Silbentrennung")
        return 0;
    event->points[5] = 1;   // "Silben-trennung"
    return 1;
}

// Event 119 goes before the module is asked: a plug-in that answers gives the points itself;
// one that does not leaves the word to the module. The options word follows the paragraph's
// settings and whether the word is plain ASCII.
TEST_F(HyphenationTest, APluginSeesTheRequestFirstAndMayGiveThePoints)
{
    std::vector<HyphenEventData> seen;
    std::uint32_t id = 0;
    ASSERT_EQ(LCAddEventListenerFor(kEventHyphenateWord, &FillFromPlugin, &seen, &id),
              lc::kNoErr);
    m_listeners.push_back(id);

    MakeStory("Silbentrennung");
    EXPECT_TRUE(Hyphenate(0, -1, 0x10));
    EXPECT_EQ(Text(), "Silben\x15trennung");
    EXPECT_TRUE(Log().asked.empty()) << "the plug-in answered";
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].language, kGerman);
    EXPECT_EQ(seen[0].options, kHyphenOptions6 | kHyphenOptionsAscii);
    EXPECT_EQ(seen[0].length, 14);
    EXPECT_EQ(Log().releases, 1);
    ASSERT_EQ(CloseStoryStorage(m_story), lc::kNoErr);

    MakeStory("Geb\xE4ude");
    EXPECT_TRUE(Hyphenate(0, -1, 0x30));
    EXPECT_EQ(Text(), "Ge\x15" "b\xE4u\x15" "de");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].options, kHyphenOptions7);
    ASSERT_EQ(Log().options.size(), 1u);
    EXPECT_EQ(Log().options[0], kHyphenOptions7) << "the module gets the same word";
}

// In a double-byte system code page the word ends at the first double-byte character.
TEST_F(HyphenationTest, ADoubleByteCharacterEndsTheWord)
{
    lc::SetSystemCodePage(949);
    MakeStory("Silben\xB0\xA1trennung");
    EXPECT_TRUE(Hyphenate(0));
    EXPECT_EQ(Log().asked, std::vector<std::string>{"Silben"});
    EXPECT_EQ(Text(), "Sil\x15" "ben\xB0\xA1trennung");
}

}  // namespace
