/*
 * Exercises the index topic list from end to end against a real store: which section a key files
 * under, how topics are added, read, marked, swept, copied, capitalised and renumbered. The
 * fixture opens a new list in a freshly built publication. Tests that check contents compare them
 * through Dump, which reads the list element by element and verifies the section directory on the
 * way, so a comparison of texts also catches wrong section counts. Korean keys are written as
 * UTF-8 and turned into code page 949 before they reach the list. The failure tests make one store
 * operation after another fail until a run gets through.
 */
#include "text/IndexTopics.h"

#include "text/IndexRefs.h"
#include "text/tests/CharClassFixture.h"

#include "foundation/ResourceStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/resources/Resources.h"
#include "store/NeutralServices.h"
#include "store/PageRecords.h"
#include "store/StoreLists.h"
#include "store/StyleRecord.h"
#include "store/services/ComposeServices.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Text converted between two encodings by iconv; empty when it cannot be.
std::string Convert(const char* to, const char* from, const std::string& text)
{
    // iconv_open reports failure as the value -1 cast to its handle type, not as null.
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    std::string in = text;
    // Two bytes of code page 949 become three in UTF-8, so four per input byte is ample; the extra
    // 4 keep the buffer from being empty for an empty text.
    std::string out(4 * text.size() + 4, '\0');
    char* src = in.data();
    char* dst = out.data();
    std::size_t srcLeft = in.size();
    std::size_t dstLeft = out.size();
    const std::size_t done = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    // Closed before the result is looked at, so the failing path releases the descriptor too.
    iconv_close(cd);
    if (done == static_cast<std::size_t>(-1))
        return {};
    // dstLeft is what iconv did not use. A single syllable going to UTF-8 has a buffer of 12
    // bytes, leaves 9 and is cut to 3.
    out.resize(out.size() - dstLeft);
    return out;
}
std::string Ko(const std::string& utf8) { return Convert("CP949", "UTF-8", utf8); }

// Writes the three-byte UTF-8 form and no other, so cp must lie in U+0800 to U+FFFF, as the
// syllables do. U+AC00 gives EA B0 80.
std::string Utf8Of(char32_t cp)
{
    std::string s;
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
    return s;
}

// Three level texts followed by their three sort strings. Each defaults to empty, so a test names
// the leading ones it needs: {"chairs", "", "", "Chairs"} is a level 1 with a sort string of its
// own.
struct Topic {
    std::string l1 = {}, l2 = {}, l3 = {}, s1 = {}, s2 = {}, s3 = {};
};

// What a topic list holds, topic by topic: its section, its texts joined by '/' and its id.
struct Listed {
    std::int16_t section;
    // Level 1 stands bare and each further text that is not empty carries its number: 2 and 3 for
    // the levels, 4 to 6 for the sort strings, as in "chairs/4:Bhairs".
    std::string texts;
    std::int32_t id;
};

// Holds one open topic list for each test. A test that closes m_topics has to open a list into it
// again, because TearDown closes it and expects that to succeed.
class IndexTopicsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The publication comes first because its store is where the topic list is created at the
        // end.
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        m_library = m_resources.Module();
        ComposeServices compose = NeutralCompose();
        // Classifying a key needs character classes; the fixture's flags replace the neutral
        // service's, and the other compose services stay neutral.
        compose.charClassFlags = &CharClassFixture::Flags;
        ASSERT_EQ(RegisterServices(compose), lc::kNoErr);
        ASSERT_EQ(OpenTopicList(m_pub.Store(), &m_listId, &m_topics), lc::kNoErr);
    }
    void TearDown() override
    {
        EXPECT_EQ(CloseStoreList(&m_topics), lc::kNoErr);
        EXPECT_EQ(m_resources.Release(), lc::kNoErr);
    }

    // Calls AddTopic without judging the result, for tests that expect a refusal or a failure. The
    // topic is taken by value because its texts are enlarged here.
    static lc::ErrCode Add(HSTORELIST list, Topic t, std::int32_t* id = nullptr,
                           std::int32_t* index = nullptr)
    {
        // AddTopic gets the levels as writable buffers, so each has room for at least
        // kTopicTextSize bytes. The size is added to the text's own length rather than set, since
        // a plain resize to kTopicTextSize could cut an overlong text and hide the case that must
        // be refused.
        t.l1.resize(kTopicTextSize + t.l1.size());
        t.l2.resize(kTopicTextSize + t.l2.size());
        t.l3.resize(kTopicTextSize + t.l3.size());
        // AddTopic takes the index before the id, the reverse of this helper's order.
        return AddTopic(list, t.l1.data(), t.l2.data(), t.l3.data(), t.s1.c_str(), t.s2.c_str(),
                        t.s3.c_str(), index, id);
    }
    // For topics that must be accepted: a refusal fails the test but does not stop it, and the id
    // returned is then not usable.
    std::int32_t Add(const Topic& t)
    {
        std::int32_t id = -1;
        EXPECT_EQ(Add(m_topics, t, &id), lc::kNoErr) << t.l1;
        return id;
    }

    // The topics in list order; checks on the way that the directory counts cover the list
    // exactly and that every element carries its topic's section and count.
    static std::vector<Listed> Dump(HSTORELIST list)
    {
        std::vector<Listed> out;
        INDEXTOPIC first{};
        EXPECT_EQ(FSReadBytes(list, 0, 1, &first), lc::kNoErr);
        // The first count is where section 0, the directory itself, ends, and so the index of the
        // first topic. With a directory of two elements the topics start at index 2.
        std::int32_t index = first.counts[0];
        std::int16_t sections = 0;
        EXPECT_EQ(CountIndexSections(&sections), lc::kNoErr);
        std::int32_t total = 0;
        for (std::int16_t s = 0; s <= sections; ++s) {
            std::int32_t a = 0, b = 0;
            EXPECT_EQ(SectionRange(list, s, &a, &b), lc::kNoErr);
            // Each section must begin where the one before ended, starting from 0, so neither a
            // gap nor an overlap can pass.
            EXPECT_EQ(a, total) << "section " << s;
            total = b;
            // Section 0 is left out because its elements are directory records and carry no topic
            // section.
            for (std::int32_t i = a; s > 0 && i < b; ++i) {
                INDEXTOPIC e{};
                EXPECT_EQ(FSReadBytes(list, i, 1, &e), lc::kNoErr);
                // Copied to a plain local first, as EXPECT_EQ takes its arguments by reference.
                const std::uint16_t section = e.topic.section;
                EXPECT_EQ(section, s) << "element " << i;
            }
        }
        EXPECT_EQ(static_cast<std::uint32_t>(total), FSGetListElementCount(list));
        while (static_cast<std::uint32_t>(index) < FSGetListElementCount(list)) {
            char t[6][kTopicTextSize];
            std::int32_t id = -1;
            std::int16_t count = 0;
            const std::int32_t at = index;
            // The 0 asks for sort strings as stored. Expanded ones would repeat the level texts,
            // and a topic without sort strings would look like one that has them.
            EXPECT_EQ(ReadTopicAt(list, 0, &index, &id, &count, t[0], t[1], t[2], t[3], t[4], t[5]),
                      lc::kNoErr);
            // ReadTopicAt moves the index back to the topic's head when given a later element.
            // Here it must stay put, which shows that the previous count led exactly to a head.
            EXPECT_EQ(index, at);
            // A count of zero would leave the index where it is and the loop would not end.
            if (count <= 0)
                break;
            INDEXTOPIC head{};
            EXPECT_EQ(FSReadBytes(list, index, 1, &head), lc::kNoErr);
            std::string texts = t[0];
            for (int k = 1; k < 6; ++k)
                if (t[k][0])
                    texts += "/" + std::to_string(k + 1) + ":" + t[k];
            out.push_back({static_cast<std::int16_t>(head.topic.section), texts, id});
            // A topic takes one element for each of its texts that is not empty, so its count
            // leads to the next head.
            index += count;
        }
        return out;
    }
    // Goes through Dump, so each comparison of texts repeats the directory checks as well.
    static std::vector<std::string> Texts(HSTORELIST list)
    {
        std::vector<std::string> out;
        for (const Listed& l : Dump(list))
            out.push_back(l.texts);
        return out;
    }

    PubFixture m_pub;
    lc::testres::ScopedResourceModule m_resources;
    HMODULE m_library = kNullHandle;
    // OpenTopicList makes a new list when the id is -1 and writes the new id back; with an
    // existing id it opens that list.
    std::int16_t m_listId = -1;
    HSTORELIST m_topics = 0;
};

// ---- Sections ---------------------------------------------------------------------------------

// The fourteen simple initial consonants among the nineteen of the Unicode syllable block; the
// others (the doubled ones) file under the simple consonant before them.
constexpr int kSimpleInitials[] = {0, 2, 3, 5, 6, 7, 9, 11, 12, 14, 15, 16, 17, 18};
// The syllable block is laid out by initial consonant, 21 vowels times 28 endings for each, which
// gives the 588 below. Initial 2 therefore starts at U+AC00 + 1176 = U+B098.
constexpr char32_t kFirstSyllable = 0xAC00;
constexpr char32_t kSyllablesPerInitial = 588;

// The section a syllable belongs in: 28 for the first simple initial, and one more for each
// further simple initial whose first syllable it reaches.
std::int16_t ExpectedSection(char32_t cp)
{
    // Starts one below the first Hangul section, and the first simple initial raises it to 28.
    // U+AE4C, the first syllable of the doubled initial 1, reaches initial 0 but not 2 and stays
    // at 28; U+B098 reaches both and gets 29.
    std::int16_t section = kFirstHangulSection - 1;
    for (const int n : kSimpleInitials)
        if (cp >= kFirstSyllable + kSyllablesPerInitial * static_cast<char32_t>(n))
            ++section;
    return section;
}

TEST_F(IndexTopicsTest, EveryHangulSyllableOfTheCodePageLandsUnderItsInitialConsonant)
{
    // The first syllable of each simple consonant, as iconv spells it in code page 949, starts
    // its section.
    std::int16_t expected = kFirstHangulSection;
    for (const int n : kSimpleInitials) {
        const std::string first =
            Ko(Utf8Of(kFirstSyllable + kSyllablesPerInitial * static_cast<char32_t>(n)));
        // Ko gives an empty string when iconv cannot convert, so this stops the test before an
        // empty key is classified.
        ASSERT_EQ(first.size(), 2u);
        std::int16_t section = 0;
        EXPECT_EQ(ClassifyTopic(first.c_str(), &section), lc::kNoErr);
        EXPECT_EQ(section, expected++) << "initial " << n;
    }
    // Fourteen initials counted up from 28 leave 42, so the last Hangul section has to be 41.
    EXPECT_EQ(expected, kLastHangulSection + 1);

    // Every double-byte code iconv reads as a syllable, those of the older national set and
    // the code page's additions alike.
    int syllables = 0;
    // The ranges are wider than the valid codes. Pairs iconv rejects come back empty, and the
    // length check below drops them.
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x41; trail <= 0xFE; ++trail) {
            const std::string code = {static_cast<char>(lead), static_cast<char>(trail)};
            const std::string utf8 = Convert("UTF-8", "CP949", code);
            if (utf8.size() != 3)
                continue;
            const auto* u = reinterpret_cast<const unsigned char*>(utf8.data());
            // Undoes the three-byte form: EA B0 80 gives 0xA000, 0xC00 and 0, together U+AC00.
            const char32_t cp = (u[0] & 0x0Fu) << 12 | (u[1] & 0x3Fu) << 6 | (u[2] & 0x3Fu);
            // Hanja and many symbols are three bytes long in UTF-8 too, so the length alone does
            // not pick out syllables.
            if (cp < kFirstSyllable || cp > 0xD7A3)
                continue;
            ++syllables;
            std::int16_t section = 0;
            // The letter after the syllable has a section of its own, 25, so a classifier that
            // passed over the syllable would be caught.
            ASSERT_EQ(ClassifyTopic((code + "x").c_str(), &section), lc::kNoErr);
            // Asserted rather than expected, so that one wrong rule stops at its first code
            // instead of reporting thousands.
            ASSERT_EQ(section, ExpectedSection(cp))
                << std::hex << "code 0x" << lead << trail << " U+" << static_cast<int>(cp);
        }
    }
    // 19 initials times 588 syllables. The count also shows that the filters above did not skip
    // codes they should have tested.
    EXPECT_EQ(syllables, 11172);
}

TEST_F(IndexTopicsTest, LatinSymbolAndUnsortableKeys)
{
    struct Case {
        std::string key;
        std::int16_t section;   // 0: refused
        const char* what;
    };
    // Letters give 2 for 'a' up to 27 for 'z', whatever their case or width. Single-byte
    // punctuation is passed over to reach the first character that counts, but a full-width symbol
    // counts itself and files under 1 with digits and hanja.
    const Case cases[] = {
        {"apple", 2, "a lower-case letter"},
        {"Zebra", 27, "an upper-case letter"},
        {Ko("Ｚ"), 27, "a full-width capital"},
        {Ko("ｂｅｅ"), 3, "a full-width small letter"},
        {"1999", 1, "a digit"},
        {"(apple)", 2, "leading punctuation is passed over"},
        {"..." + Ko("나무"), 29, "punctuation before a syllable"},
        {Ko("漢字"), 1, "hanja"},
        {Ko("★표"), 1, "a full-width symbol"},
        {"...", 0, "nothing but punctuation"},
        {"", 0, "empty"},
        {std::string(1, '\xB0'), 0, "a lead byte at the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts at a value no case expects, so a refused key must have its section set to 0
        // rather than left alone.
        std::int16_t section = -1;
        const lc::ErrCode err = ClassifyTopic(c.key.c_str(), &section);
        EXPECT_EQ(err, c.section ? lc::kNoErr : kErrTopicRefused);
        EXPECT_EQ(section, c.section);
    }
}

// ---- Adding and reading -------------------------------------------------------------------------

TEST_F(IndexTopicsTest, TopicsAreFiledBySectionAndSortedWithinIt)
{
    // Added out of order and with the doubled initials mixed in, so the result depends on the
    // insertion finding the right place each time.
    for (const char* word : {"하늘", "가방", "나무", "까치", "똠방각하", "가구", "나비"})
        Add({Ko(word)});
    for (const char* word : {"pear", "Apple", "apple", "apricot", "1st", "banana"})
        Add({word});
    std::vector<std::string> want = {"1st", "Apple", "apple", "apricot", "banana", "pear"};
    // The doubled initials sort inside the section of their simple consonant: 까치 follows 가방 in 28,
    // and 똠방각하 stands alone in 30, after both words of 29.
    for (const char* word : {"가구", "가방", "까치", "나무", "나비", "똠방각하", "하늘"})
        want.push_back(Ko(word));
    EXPECT_EQ(Texts(m_topics), want);
    std::vector<std::int16_t> sections;
    for (const Listed& l : Dump(m_topics))
        sections.push_back(l.section);
    EXPECT_EQ(sections, (std::vector<std::int16_t>{1, 2, 2, 2, 3, 17, 28, 28, 28, 29, 29, 30, 41}));
}

TEST_F(IndexTopicsTest, AnEqualTopicIsFoundAndAnotherSortStringMakesAnother)
{
    const std::int32_t chairs = Add({"chairs", "kitchen"});
    const std::uint32_t elements = FSGetListElementCount(m_topics);
    std::int32_t again = -1;
    std::int32_t index = -1;
    // Blanks around the texts are trimmed before the search, so this matches the topic above: same
    // id, and no element is added.
    EXPECT_EQ(Add(m_topics, {"  chairs ", "kitchen  "}, &again, &index), lc::kNoErr);
    EXPECT_EQ(again, chairs);
    EXPECT_EQ(FSIdAtIndex(m_topics, index), chairs);
    EXPECT_EQ(FSGetListElementCount(m_topics), elements);

    // The same text under two sort strings: two topics, ordered by their sort keys, which come
    // before the text "chairs" itself (upper case before lower case once letters compare equal).
    const std::int32_t b = Add({"chairs", "", "", "Chairs"});
    const std::int32_t a = Add({"chairs", "", "", "Bhairs"});
    EXPECT_NE(a, b);
    EXPECT_EQ(Texts(m_topics),
              (std::vector<std::string>{"chairs/4:Bhairs", "chairs/4:Chairs", "chairs/2:kitchen"}));
}

TEST_F(IndexTopicsTest, RefusedTopicsChangeNothing)
{
    struct Case {
        Topic topic;
        const char* what;
    };
    // The two overlong cases guard different paths: 52 bytes is just one over the limit for a
    // level, and the other puts the excess in a sort string while its level is fine.
    const Case cases[] = {
        {{"   "}, "a level 1 of blanks"},
        {{"\x19\x1A" + Ko("　") + " "}, "control codes and a full-width space"},
        {{"chairs", "", "oak"}, "level 3 without level 2"},
        {{std::string(52, 'a')}, "a text over 51 bytes"},
        {{"chairs", "", "", std::string(60, 'b')}, "a sort string over 51 bytes"},
        {{"..."}, "a key without a section"},
    };
    const std::uint32_t elements = FSGetListElementCount(m_topics);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Neither variable starts at -1, so the checks below prove that a refusal overwrites both
        // results.
        std::int32_t id = 7;
        std::int32_t index = 7;
        EXPECT_EQ(Add(m_topics, c.topic, &id, &index), kErrTopicRefused);
        EXPECT_EQ(id, -1);
        EXPECT_EQ(index, -1);
    }
    EXPECT_EQ(FSGetListElementCount(m_topics), elements);
}

TEST_F(IndexTopicsTest, TextsAreTrimmedAndReadBackFromAnyElement)
{
    const std::string fullSpace = Ko("　");
    // Five of the six texts are not empty. The missing sort string for level 2 takes no element,
    // which is why the count below is 5.
    const std::int32_t id = Add({fullSpace + " tables " + fullSpace, "\x19 oak", "legs ", "Tables",
                                 "", "Legs"});
    std::int32_t head = FSIndexOfId(m_topics, id);
    // Whichever of the five elements the reading starts from, it must find the head and return the
    // whole topic.
    for (std::int32_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        std::int32_t at = head + k;
        std::int32_t gotId = -1;
        std::int16_t count = 0;
        char t[6][kTopicTextSize];
        // The 1 asks for expansion: a sort string that is empty is returned as the text of its
        // level.
        ASSERT_EQ(ReadTopicAt(m_topics, 1, &at, &gotId, &count, t[0], t[1], t[2], t[3], t[4], t[5]),
                  lc::kNoErr);
        EXPECT_EQ(at, head);
        EXPECT_EQ(gotId, id);
        EXPECT_EQ(count, 5);
        EXPECT_STREQ(t[0], "tables");
        EXPECT_STREQ(t[1], "oak");
        EXPECT_STREQ(t[2], "legs");
        EXPECT_STREQ(t[3], "Tables");
        EXPECT_STREQ(t[4], "oak");   // expanded from level 2
        EXPECT_STREQ(t[5], "Legs");
    }
    char l1[kTopicTextSize], s2[kTopicTextSize];
    // Null stands for a text the caller does not want.
    ASSERT_EQ(ReadTopic(m_topics, id, l1, nullptr, nullptr, nullptr, s2, nullptr), lc::kNoErr);
    EXPECT_STREQ(l1, "tables");
    EXPECT_STREQ(s2, "");   // not expanded
    EXPECT_EQ(ReadTopic(m_topics, id + 1000, l1, nullptr, nullptr, nullptr, nullptr, nullptr),
              kErrStoreNoId);
}

TEST_F(IndexTopicsTest, AFailedSectionCountTakesTheInsertionBack)
{
    Add({"apple"});
    // Each pass makes the nth store operation fail, once. When Disarm reports that nothing was
    // injected, the call finished in fewer than n operations, so each of its failure points has
    // been tried.
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        FSFaults().Arm(n, lc::FaultRepeat::Once);
        std::int32_t id = 0;
        // Two elements are added for this topic, so there is a state to undo between the insertion
        // and the updated count.
        const lc::ErrCode err = Add(m_topics, {"banana", "ripe"}, &id);
        // Disarmed before the list is read back, or a pending fault could hit the checks instead
        // of the call.
        const int injected = FSFaults().Disarm();
        if (injected == 0) {
            EXPECT_EQ(err, lc::kNoErr);
            break;
        }
        EXPECT_NE(err, lc::kNoErr);
        EXPECT_EQ(id, -1);
        // Dump also compares the directory with the elements, so a count left raised would fail
        // here even with the texts restored.
        EXPECT_EQ(Texts(m_topics), std::vector<std::string>{"apple"});
    }
    EXPECT_EQ(Texts(m_topics), (std::vector<std::string>{"apple", "banana/2:ripe"}));
}

// ---- Marks and sweeping -------------------------------------------------------------------------

TEST_F(IndexTopicsTest, UnreferencedAndAddedTopicsAreSweptAway)
{
    for (const char* word : {"apple", "banana", "cherry", "date"})
        Add({word, "sub"});
    // Clears both marks, "added" and "referenced". Topics added later carry the first, and
    // MarkTopicReferenced sets the second.
    EXPECT_EQ(ClearTopicMarks(m_topics, 1, 1), lc::kNoErr);
    const std::int32_t extra = Add({"elder"});   // added after the marks were cleared
    for (const Listed& l : Dump(m_topics))
        if (l.texts == "banana/2:sub" || l.texts == "date/2:sub" || l.id == extra) {
            EXPECT_EQ(MarkTopicReferenced(m_topics, FSIndexOfId(m_topics, l.id)), lc::kNoErr);
        }
    // "elder" is the last topic, so the element before it is the "sub" of "date". A mark belongs
    // on a topic's head, and any other element is refused.
    EXPECT_EQ(MarkTopicReferenced(m_topics, FSIndexOfId(m_topics, extra) - 1),
              kErrTopicListMalformed);   // a continuation

    // The last flag sweeps topics without a reference, here "apple" and "cherry"; the flag before
    // it sweeps those added since the marks were cleared.
    EXPECT_EQ(RemoveMarkedTopics(m_topics, 0, 1), lc::kNoErr);
    EXPECT_EQ(Texts(m_topics), (std::vector<std::string>{"banana/2:sub", "date/2:sub", "elder"}));
    // "elder" goes although it is referenced: the two marks are judged separately.
    EXPECT_EQ(RemoveMarkedTopics(m_topics, 1, 0), lc::kNoErr);
    EXPECT_EQ(Texts(m_topics), (std::vector<std::string>{"banana/2:sub", "date/2:sub"}));
    EXPECT_EQ(TopicListIsEmpty(m_topics), 0);

    // Only the reference marks are cleared this time, which leaves both remaining topics
    // unreferenced for the next sweep.
    EXPECT_EQ(ClearTopicMarks(m_topics, 0, 1), lc::kNoErr);
    EXPECT_EQ(RemoveMarkedTopics(m_topics, 0, 1), lc::kNoErr);
    EXPECT_EQ(TopicListIsEmpty(m_topics), 1);
    EXPECT_EQ(FSGetListElementCount(m_topics), 2u);   // the directory of 41 sections
    EXPECT_TRUE(Texts(m_topics).empty());
}

TEST_F(IndexTopicsTest, AMalformedListIsRefusedWithoutHarm)
{
    Add({"apple", "red"});
    Add({"banana"});
    // The head of "banana" loses its head flag: a continuation where a head belongs.
    std::uint8_t* e = FSLockElement(m_topics, 4, 0);
    ASSERT_NE(e, nullptr);
    e[0] = static_cast<std::uint8_t>(kTopicLevel2);
    // The list and its block are marked as changed while the element is still locked; the release
    // then ends the lock taken above.
    FSSetListChanged(m_topics);
    ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(m_topics)), lc::kNoErr);
    ASSERT_EQ(FSReleaseElement(m_topics), lc::kNoErr);

    EXPECT_EQ(ClearTopicMarks(m_topics, 1, 1), kErrTopicListMalformed);
    EXPECT_EQ(RemoveMarkedTopics(m_topics, 0, 1), kErrTopicListMalformed);
    std::int32_t at = 1;
    EXPECT_EQ(ReadTopicAt(m_topics, 0, &at, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr),
              kErrTopicListMalformed);   // a directory element
    // The refusals must let go of any element they had locked, or the list would stay locked for
    // its next user.
    EXPECT_EQ(FSGetListFlags(m_topics) & kListLocked, 0);
}

// ---- Copying, capitalising, renumbering ---------------------------------------------------------

TEST_F(IndexTopicsTest, ATopicIsCopiedWithItsSortStringsIntoAnotherList)
{
    std::int16_t otherId = -1;
    HSTORELIST other = 0;
    ASSERT_EQ(OpenTopicList(m_pub.Store(), &otherId, &other), lc::kNoErr);
    // Only level 2 has a sort string, so the copy must also keep which level it belongs to.
    const std::int32_t id = Add({"tables", "oak", "", "", "Oak"});
    std::int32_t copy = -1;
    ASSERT_EQ(CopyTopic(m_topics, id, other, &copy), lc::kNoErr);
    EXPECT_EQ(Texts(other), Texts(m_topics));
    std::int32_t again = -1;
    // Copying is adding: an equal topic in the target is found, and its id is returned instead of
    // a second copy.
    EXPECT_EQ(CopyTopic(m_topics, id, other, &again), lc::kNoErr);
    EXPECT_EQ(again, copy);
    EXPECT_EQ(CopyTopic(m_topics, id + 999, other, &again), kErrStoreNoId);
    EXPECT_EQ(again, -1);
    EXPECT_EQ(CloseStoreList(&other), lc::kNoErr);
}

TEST_F(IndexTopicsTest, CapitalisingRaisesTheFirstLetterOfTheLevelsAskedAndIsUndone)
{
    const std::int32_t id = Add({"apple", "green", Ko("사과")});
    INDEXITEM item{};
    item.flags = kItemPageRef;
    item.page.topicId = id;
    // The flags go in as the levels to raise and come back as the levels that really changed.
    std::uint16_t flags = kCapitaliseLevel1 | kCapitaliseLevel3;
    ASSERT_EQ(CapitaliseTopic(m_topics, &item, &flags), lc::kNoErr);
    EXPECT_EQ(flags, kCapitaliseLevel1);   // level 3 starts with no single-byte letter
    EXPECT_EQ(Texts(m_topics), std::vector<std::string>{"Apple/2:green/3:" + Ko("사과")});
    flags = kCapitaliseLevel1;
    ASSERT_EQ(CapitaliseTopic(m_topics, &item, &flags), lc::kNoErr);
    EXPECT_EQ(flags, kCapitaliseNothing);   // already upper case

    // A section header has no topic to capitalise. That is a success with nothing changed, not an
    // error.
    INDEXITEM header{};
    header.flags = kItemSectionHeader;
    flags = kCapitaliseLevels;
    EXPECT_EQ(CapitaliseTopic(m_topics, &header, &flags), lc::kNoErr);
    EXPECT_EQ(flags, kCapitaliseNothing);

    // The undo still works after the second call above, which changed nothing and so must not have
    // lost what the first one did.
    ASSERT_EQ(UncapitaliseTopic(m_topics, &item), lc::kNoErr);
    EXPECT_EQ(Texts(m_topics), std::vector<std::string>{"apple/2:green/3:" + Ko("사과")});
}

TEST_F(IndexTopicsTest, CapitalisingAWorkListMarksTheItemsThatChangedTheirTopic)
{
    const std::int32_t apple = Add({"apple", "green"});
    const std::int32_t pear = Add({"Pear", "ripe"});
    std::int16_t workId = -1;
    HSTORELIST work = 0;
    ASSERT_EQ(CreateIndexItemList(m_pub.Store(), &workId, &work), lc::kNoErr);
    struct Ref {
        std::int32_t topic;
        std::uint16_t page;
        std::uint16_t flags;
    };
    // Two references to one topic, one to a topic whose level 1 is already upper case, and one
    // that is removed.
    for (const Ref& r : {Ref{apple, 1, 0}, Ref{apple, 2, 0}, Ref{pear, 3, 0},
                         Ref{pear, 4, kItemRemoved}}) {
        INDEXITEM item{};
        item.flags = static_cast<std::uint16_t>(kItemPageRef | r.flags);
        item.page.topicId = r.topic;
        item.page.firstPage = r.page;
        item.page.lastPage = r.page;
        ASSERT_EQ(AddPageRefItem(work, m_topics, &item, 0, nullptr), lc::kNoErr);
    }

    std::uint16_t flags = kCapitaliseLevel1 | kCapitaliseLevel2;
    ASSERT_EQ(CapitaliseAllTopics(work, m_topics, &flags), lc::kNoErr);
    // The result is gathered over all the topics: level 1 changed in "apple" alone, level 2 in
    // both.
    EXPECT_EQ(flags, kCapitaliseLevel1 | kCapitaliseLevel2);
    EXPECT_EQ(Texts(m_topics), (std::vector<std::string>{"Apple/2:Green", "Pear/2:Ripe"}));
    std::vector<bool> marked;
    for (std::uint32_t i = 0; i < FSGetListElementCount(work); ++i) {
        INDEXITEM e{};
        ASSERT_EQ(FSReadBytes(work, static_cast<std::int32_t>(i), 1, &e), lc::kNoErr);
        // Leaves out the items that are not references, such as section headers.
        if (e.flags & (kItemPageRef | kItemXref))
            marked.push_back((e.flags & kItemCapitalised) != 0);
    }
    // The first item of each topic changed it; the second of "apple" found it changed, and the
    // removed item was left alone.
    EXPECT_EQ(marked, (std::vector<bool>{true, false, true, false}));

    ASSERT_EQ(UncapitaliseAllTopics(work, m_topics), lc::kNoErr);
    // "Pear" had its capital before, so only its level 2 is lowered again.
    EXPECT_EQ(Texts(m_topics), (std::vector<std::string>{"apple/2:green", "Pear/2:ripe"}));
    EXPECT_EQ(CloseStoreList(&work), lc::kNoErr);
}

TEST_F(IndexTopicsTest, RenumberingSortsAfreshAndKeepsEveryTopicId)
{
    {
        // RenumberTopicList takes no argument and finds the list through the current publication's
        // settings. The inner block ends the change before anything else runs.
        CurrentPubChange change;
        change->settings.indexTopicListId = m_listId;
    }
    const std::int32_t apple = Add({"apple"});
    const std::int32_t upper = Add({"Apple"});
    const std::int32_t pear = Add({"pear", "ripe"});
    // Capitalising "apple" makes two topics "Apple".
    INDEXITEM item{};
    item.flags = kItemPageRef;
    item.page.topicId = apple;
    std::uint16_t flags = kCapitaliseLevel1;
    ASSERT_EQ(CapitaliseTopic(m_topics, &item, &flags), lc::kNoErr);
    // Renumbering replaces the list and deletes the old one, as the failed open below shows, so
    // the fixture's handle is given up first.
    ASSERT_EQ(CloseStoreList(&m_topics), lc::kNoErr);

    ASSERT_EQ(RenumberTopicList(), lc::kNoErr);
    const std::int16_t renumbered = CurrentPub().settings.indexTopicListId;
    EXPECT_NE(renumbered, m_listId);
    HSTORELIST old = 0;
    EXPECT_EQ(FSOpenList(m_pub.Store(), m_listId, 0, &old), kErrStoreNoList);
    m_listId = renumbered;
    ASSERT_EQ(OpenTopicList(m_pub.Store(), &m_listId, &m_topics), lc::kNoErr);
    const std::vector<Listed> listed = Dump(m_topics);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].texts, "Apple");
    EXPECT_EQ(listed[1].texts, "Apple");
    EXPECT_EQ(listed[2].texts, "pear/2:ripe");
    EXPECT_EQ(listed[2].id, pear);
    // The two topics now have equal texts, so their order is open; what counts is that both ids
    // are still there.
    EXPECT_TRUE((listed[0].id == apple && listed[1].id == upper) ||
                (listed[0].id == upper && listed[1].id == apple));
    char l1[kTopicTextSize];
    for (const std::int32_t id : {apple, upper, pear})
        EXPECT_EQ(ReadTopic(m_topics, id, l1, nullptr, nullptr, nullptr, nullptr, nullptr),
                  lc::kNoErr);
}

TEST_F(IndexTopicsTest, AFailedRenumberingKeepsTheOldList)
{
    {
        CurrentPubChange change;
        change->settings.indexTopicListId = m_listId;
    }
    for (const char* word : {"cherry", "apple", "banana"})
        Add({word});
    ASSERT_EQ(CloseStoreList(&m_topics), lc::kNoErr);
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        FSFaults().Arm(n, lc::FaultRepeat::Once);
        const lc::ErrCode err = RenumberTopicList();
        const int injected = FSFaults().Disarm();
        // Unlike the other fault loops this one also stops when the call succeeds in spite of a
        // fault. The settings may then name a new list, and the old id would no longer serve for
        // another pass.
        if (injected == 0 || err == lc::kNoErr) {
            EXPECT_EQ(err, lc::kNoErr);
            break;
        }
        // The unary plus makes a temporary value of the field, as EXPECT_EQ takes its arguments by
        // reference.
        EXPECT_EQ(+CurrentPub().settings.indexTopicListId, m_listId);
        HSTORELIST list = 0;
        // OpenTopicList can write to the id it is given, so it gets a copy and m_listId stays as
        // the value to compare with.
        std::int16_t id = m_listId;
        ASSERT_EQ(OpenTopicList(m_pub.Store(), &id, &list), lc::kNoErr);
        EXPECT_EQ(Texts(list), (std::vector<std::string>{"apple", "banana", "cherry"}));
        // Closed before the next pass, which renumbers this same list again.
        EXPECT_EQ(CloseStoreList(&list), lc::kNoErr);
    }
    m_listId = CurrentPub().settings.indexTopicListId;
    ASSERT_EQ(OpenTopicList(m_pub.Store(), &m_listId, &m_topics), lc::kNoErr);
    EXPECT_EQ(Texts(m_topics), (std::vector<std::string>{"apple", "banana", "cherry"}));
}

TEST_F(IndexTopicsTest, ANewListIsDeletedAgainWhenItsDirectoryCannotBeWritten)
{
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        // Reset on each pass: an id of -1 is what asks for a new list.
        std::int16_t id = -1;
        HSTORELIST list = 0;
        FSFaults().Arm(n, lc::FaultRepeat::Once);
        const lc::ErrCode err = OpenTopicList(m_pub.Store(), &id, &list);
        const int injected = FSFaults().Disarm();
        if (injected == 0) {
            EXPECT_EQ(err, lc::kNoErr);
            EXPECT_EQ(FSGetListElementCount(list), 2u);
            EXPECT_EQ(CloseStoreList(&list), lc::kNoErr);
            break;
        }
        EXPECT_NE(err, lc::kNoErr);
        // After a failure the caller must hold neither an id nor a handle, since either would name
        // a list that was never finished.
        EXPECT_EQ(id, -1);
        EXPECT_EQ(list, 0u);
    }
}

}  // namespace
