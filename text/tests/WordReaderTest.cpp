/*
 * Walks a word reader over small stories and checks the words, ranges and alternatives it reports,
 * with a scripted engine in place of a real spelling module. The reader hands chunks of story text
 * to Scan, which flags the first word it objects to; the reader then narrows the caller's range to
 * that word. To go on, the caller has to move the range's start past it. The service callbacks log
 * their calls in one static engine record, which SetUp resets after the story is built.
 */
#include "text/WordReader.h"

#include "foundation/DoubleByte.h"
#include "store/NeutralServices.h"
#include "store/PubContext.h"
#include "store/services/StoryEditorServices.h"
#include "text/AttrRuns.h"
#include "text/StoryObject.h"
#include "text/StoryTextBuffer.h"
#include "text/TextRange.h"
#include "text/TextSpecs.h"
#include "text/tests/CharClassFixture.h"
#include "text/tests/OpenStoryFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::int16_t kKoreanFont = kKoreanTestFont;

// A scripted engine: languages 1 and 20 have one, language 2 has a module without its
// dictionary. A word holding "zz" is misspelled (1), "again" is repeated (5), "lower" wants a
// capital (12); markers are left out of the words it compares.
struct ScriptedEngine {
    std::vector<std::int16_t> selected;
    std::vector<std::string> chunks;
    std::vector<std::int16_t> notices;
    struct WordOp {
        std::int16_t which, language, mode;
        std::string word;
    };
    std::vector<WordOp> ops;
    std::int16_t defaultLanguage = 0;
    std::int16_t alternativeCount = 3;
};

// Shared through a static because the service callbacks capture nothing; settings such as
// alternativeCount are changed here by a test before it reads.
ScriptedEngine& Engine()
{
    static ScriptedEngine engine;
    return engine;
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Returns the code of the first flagged word in the chunk, or 0 with both outputs untouched. Byte
// 18 is a marker: it continues a word and counts in `wordLength`, but is left out of the text
// compared, so "hel", a marker and "zzo" give length 7 and the word "helzzo".
std::int16_t Scan(const char* chunk, std::int32_t length, std::int32_t* offset,
                  std::int32_t* wordLength)
{
    Engine().chunks.emplace_back(chunk, static_cast<std::size_t>(length));
    std::int32_t i = 0;
    while (i < length) {
        if (!IsLetter(chunk[i])) {
            ++i;
            continue;
        }
        const std::int32_t start = i;
        std::string word;
        while (i < length && (IsLetter(chunk[i]) || chunk[i] == 18)) {
            if (chunk[i] != 18)
                word.push_back(chunk[i]);
            ++i;
        }
        std::int16_t code = 0;
        if (word.find("zz") != std::string::npos)
            code = 1;
        else if (word == "again")
            code = 5;
        else if (word == "lower")
            code = 12;
        if (code != 0) {
            *offset = start;
            *wordLength = i - start;
            return code;
        }
    }
    return 0;
}

// Alternatives "alt01" ... of 19 characters each, so that later ones lie past 256 bytes.
std::int16_t Alternatives(const char* word, char* buffer, std::int32_t size)
{
    // Entries take 20 bytes, 19 characters and a terminating null, so entry n starts at 20 * (n -
    // 1). When the next one does not fit, the number already written is returned.
    std::int32_t used = 0;
    for (std::int16_t n = 1; n <= Engine().alternativeCount; ++n) {
        char text[32];
        std::snprintf(text, sizeof text, "alt%02d-%s", n, std::string(word).substr(0, 8).c_str());
        std::string padded(text);
        padded.resize(19, '.');
        if (used + 20 > size)
            return static_cast<std::int16_t>(n - 1);
        std::memcpy(buffer + used, padded.c_str(), 20);
        used += 20;
    }
    return Engine().alternativeCount;
}

StoryEditorServices ScriptedServices()
{
    StoryEditorServices t = NeutralStoryEditor();
    t.getLanguageCode = [](std::int16_t language) -> std::uint16_t {
        if (language == 1 || language == 20)
            return 0x0005;
        return language == 2 ? 0x0001 : 0;
    };
    t.defaultLingLanguage = [] { return Engine().defaultLanguage; };
    t.selectLingLanguage = [](std::int16_t language) {
        Engine().selected.push_back(language);
        return language == 1 || language == 20;
    };
    t.lingNotice = [](std::int16_t notice) { Engine().notices.push_back(notice); };
    t.lingWordScan = &Scan;
    t.lingAlternatives = &Alternatives;
    t.lingWordOp = [](std::int16_t which, std::int16_t language, const char* word,
                      std::int32_t length, std::int16_t mode) {
        Engine().ops.push_back({which, language, mode,
                                std::string(word, static_cast<std::size_t>(length))});
        return std::int16_t{0};
    };
    return t;
}

class WordReaderTest : public OpenStoryTest {
protected:
    void SetUp() override
    {
        BuildStory(Backing::Memory, "word_reader_");   // registers the quiet services first
        Engine() = ScriptedEngine{};
        // Has to follow BuildStory, whose quiet services would otherwise replace the scripted
        // ones.
        ASSERT_EQ(RegisterServices(ScriptedServices()), lc::kNoErr);
        RegisterQuietLayout();
        RegisterCharClasses();
        UseKoreanTestFonts();
    }

    // The range [start, end) of the story.
    void SetRange(TextRange& range, std::uint32_t start, std::uint32_t end)
    {
        // Both offsets arrive by value, so a caller can pass EndOf(range) as the new start even
        // though the end is overwritten first.
        SetTextPosOffset(range.End(), end);
        SetTextPosOffset(range.Start(), start);
    }
};

std::uint32_t StartOf(TextRange& range)
{
    return TextPosOffset(range.Start());
}
std::uint32_t EndOf(TextRange& range)
{
    return TextPosOffset(range.End());
}

TEST_F(WordReaderTest, TextWithoutLanguageGivesNoWordsAndReachesTheEnd)
{
    // Both paragraphs hold "zz", which the engine would flag; language 0 has to keep them from
    // reaching it.
    Append("no zzlanguage here\r", 0);
    Append("nor zzhere\r", 0);
    TextRange range(m_story);
    LingWordReader reader;
    EXPECT_EQ(reader.NextLingWord(&range), kLingWordNone);
    EXPECT_TRUE(reader.IsEndReached());
    EXPECT_EQ(StartOf(range), m_story->Length());
    EXPECT_TRUE(Engine().chunks.empty()) << "nothing went to an engine";
}

TEST_F(WordReaderTest, WalksMisspelledWordsAndKeepsAlternatives)
{
    Append("skipped zzone\r", 0);
    Append("a fine wozzrd and a bazzd one\r", 1);
    TextRange range(m_story);
    LingWordReader reader;
    const std::uint32_t end = m_story->Length();
    std::vector<std::string> words;
    // The bound of 10 ends the test if the reader keeps finding the same word. The SetRange at the
    // bottom of the loop is what moves the search on.
    for (int guard = 0; guard < 10; ++guard) {
        const std::int16_t code = reader.NextLingWord(&range);
        if (code == kLingWordNone)
            break;
        ASSERT_EQ(code, 1);
        words.emplace_back(reader.CurrentWord());
        const std::uint32_t wordStart = StartOf(range);
        EXPECT_EQ(EndOf(range) - wordStart, words.back().size());
        EXPECT_EQ(reader.AlternativeCount(), 3);
        EXPECT_EQ(std::string(reader.GetLingAlternative(1)).substr(0, 6), "alt01-");
        SetRange(range, EndOf(range), end);
    }
    EXPECT_EQ((std::vector<std::string>{"wozzrd", "bazzd"}), words);
    EXPECT_EQ(Engine().selected.front(), 1);
}

TEST_F(WordReaderTest, MarkersAreDroppedFromTheWordAndCounted)
{
    Append("a hel\x12zzo b\r", 1);
    TextRange range(m_story);
    LingWordReader reader;
    ASSERT_EQ(reader.NextLingWord(&range), 1);
    EXPECT_STREQ(reader.CurrentWord(), "helzzo");
    EXPECT_EQ(reader.MarkerCount(), 1);
    // The word starts after "a " at 2. Six letters and one marker follow, so the end is 2 + 7 = 9
    // although the word has six characters.
    EXPECT_EQ(StartOf(range), 2u);
    EXPECT_EQ(EndOf(range), 9u) << "the range covers the marker";
}

TEST_F(WordReaderTest, LanguagesAreFoldedBeforeTheEngineIsChosen)
{
    Append("one wozzrd\r", 37);
    TextRange range(m_story);
    LingWordReader reader;
    ASSERT_EQ(reader.NextLingWord(&range), 1);
    EXPECT_EQ(Engine().selected, (std::vector<std::int16_t>{1}));
    EXPECT_EQ(reader.CurrentLanguage(), 1);

    struct Case {
        std::int16_t language, folded;
    };
    // The rows sit on the edges of the folding: 35 stays, 36 and 39 become 1, 40 and above become
    // 2. Language 37 above therefore selects engine 1.
    for (const Case c : {Case{0, 0}, {1, 1}, {35, 35}, {36, 1}, {39, 1}, {40, 2}, {200, 2}})
        EXPECT_EQ(FoldLingLanguage(c.language), c.folded) << c.language;
}

TEST_F(WordReaderTest, ALanguageWithoutEngineNamesItsText)
{
    Append("fine text\r", 1);
    Append("no zzdictionary\r", 45);   // folds to 2: a module without its dictionary
    Append("more wozzrd\r", 1);
    TextRange range(m_story);
    LingWordReader reader;
    ASSERT_EQ(reader.NextLingWord(&range), kErrLingNoLanguage);
    // "fine text" and its return take 10 characters and the next paragraph 16, so the range has to
    // cover exactly 10 to 26, the text without an engine.
    EXPECT_EQ(StartOf(range), 10u);
    EXPECT_EQ(EndOf(range), 26u);

    // The caller skips that text and goes on.
    SetRange(range, EndOf(range), m_story->Length());
    ASSERT_EQ(reader.NextLingWord(&range), 1);
    EXPECT_STREQ(reader.CurrentWord(), "wozzrd");
}

TEST_F(WordReaderTest, DoubleByteTextIsSkipped)
{
    // Four double-byte bytes follow "one " at 4 to 7, so "zz" begins at 8. It counts as a word of
    // its own though no blank precedes it.
    Append("one \xC7\xD1\xB1\xB9zz wozzrd \xC7\xD1\r", 20, kKoreanFont);
    TextRange range(m_story);
    LingWordReader reader;
    ASSERT_EQ(reader.NextLingWord(&range), 1);
    EXPECT_STREQ(reader.CurrentWord(), "zz");
    EXPECT_EQ(StartOf(range), 8u);
    SetRange(range, EndOf(range), m_story->Length());
    ASSERT_EQ(reader.NextLingWord(&range), 1);
    EXPECT_STREQ(reader.CurrentWord(), "wozzrd");
    // The cast matters where char is signed: 0xC7 would be negative there and pass the comparison
    // with 126.
    for (const std::string& chunk : Engine().chunks)
        for (const char c : chunk)
            EXPECT_LE(static_cast<std::uint8_t>(c), 126) << "a double-byte byte reached the engine";
    EXPECT_NE(std::find(Engine().notices.begin(), Engine().notices.end(), 1),
              Engine().notices.end())
        << "skipping at a chunk's start is told";
}

TEST_F(WordReaderTest, RepeatedWordsStopOnlyWhenAsked)
{
    Append("say it again now\r", 1);
    TextRange range(m_story);
    LingWordReader reader;
    EXPECT_EQ(reader.NextLingWord(&range), kLingWordNone);

    // A new range is needed because the first search has run to the end. The blank at 6 and
    // "again" up to 12 are covered together, so cutting the range out leaves "say it now" with
    // single blanks.
    TextRange again(m_story);
    reader.SetStopAtRepeated(true);
    ASSERT_EQ(reader.NextLingWord(&again), kLingWordRepeated);
    EXPECT_EQ(StartOf(again), 6u) << "the blank before the word is taken in";
    EXPECT_EQ(EndOf(again), 12u);
    EXPECT_EQ(reader.AlternativeCount(), 0);
}

TEST_F(WordReaderTest, CapitalCodeOffersTheCapital)
{
    Append("a lower case\r", 1);
    TextRange range(m_story);
    LingWordReader reader;
    ASSERT_EQ(reader.NextLingWord(&range), kLingWordCapital);
    // The engine would offer three entries starting with "alt"; the single "L" shows that the
    // reader makes this one itself.
    ASSERT_EQ(reader.AlternativeCount(), 1);
    EXPECT_STREQ(reader.GetLingAlternative(1), "L");
}

TEST_F(WordReaderTest, AlternativesAreFoundAnywhereInTheirBuffer)
{
    Engine().alternativeCount = 40;   // 800 bytes
    Append("a wozzrd\r", 1);
    TextRange range(m_story);
    LingWordReader reader;
    ASSERT_EQ(reader.NextLingWord(&range), 1);
    ASSERT_EQ(reader.AlternativeCount(), 40);
    // Entry 40 starts at byte 780, so its position does not fit in one byte. Numbers run from 1 to
    // the count; 0 and 41 give null.
    ASSERT_NE(reader.GetLingAlternative(40), nullptr);
    EXPECT_EQ(std::string(reader.GetLingAlternative(40)).substr(0, 6), "alt40-");
    EXPECT_EQ(reader.GetLingAlternative(41), nullptr);
    EXPECT_EQ(reader.GetLingAlternative(0), nullptr);
}

TEST_F(WordReaderTest, ALongWordIsCutAndStillReported)
{
    // At 302 characters the word exceeds the reader's buffer, whose last byte is kept for the
    // terminating null.
    const std::string word = "zz" + std::string(300, 'q');
    Append("a " + word + " b\r", 1);
    TextRange range(m_story);
    LingWordReader reader;
    ASSERT_EQ(reader.NextLingWord(&range), 1);
    EXPECT_EQ(std::strlen(reader.CurrentWord()), kLingWordBytes - 1);
    EXPECT_EQ(std::string(reader.CurrentWord()), word.substr(0, kLingWordBytes - 1));
    EXPECT_EQ(StartOf(range), 2u);
}

TEST_F(WordReaderTest, WordOperationsAndLanguageSelection)
{
    LingWordReader reader;
    // The engine callback returns 0 and the reader reports 1. The flag becomes mode 1 for false
    // and 2 for true, and language 37 is folded to 1 before the call.
    EXPECT_EQ(reader.ApplyLingWordOp(1, "word", false), 1);
    EXPECT_EQ(reader.ApplyLingWordOp2(37, "other", true), 1);
    ASSERT_EQ(Engine().ops.size(), 2u);
    EXPECT_EQ(Engine().ops[0].which, 1);
    EXPECT_EQ(Engine().ops[0].mode, 1);
    EXPECT_EQ(Engine().ops[1].which, 2);
    EXPECT_EQ(Engine().ops[1].language, 1);
    EXPECT_EQ(Engine().ops[1].mode, 2);
    EXPECT_EQ(Engine().ops[1].word, "other");

    // Selecting a language without an engine returns 0 and leaves the language unknown; a later
    // selection that works recovers from this.
    EXPECT_EQ(reader.SelectLingLanguage(2), 0);
    EXPECT_FALSE(reader.IsLanguageKnown());
    EXPECT_EQ(reader.SelectLingLanguage(20), 1);
    EXPECT_EQ(reader.CurrentLanguage(), 20);

    Engine().defaultLanguage = 20;
    EXPECT_EQ(reader.SetDefaultLanguage(), 1);
    EXPECT_EQ(reader.CurrentLanguage(), 20);
    Engine().defaultLanguage = 2;
    EXPECT_EQ(reader.SetDefaultLanguage(), 1);
    EXPECT_EQ(reader.CurrentLanguage(), 1) << "no engine for the default: language 1";
}

}  // namespace
