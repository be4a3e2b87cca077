/*
 * Exercises the text buffer of an open story: edits with their formatting, the format block kept
 * for an end without characters, messages to listeners, reading by blocks, searches, and closing
 * of the storage underneath. Edits go through the story functions or straight to the buffer and
 * are then checked per character in the storage. The story belongs to the fixture and m_buffer is
 * borrowed from it, so the pointer has to be fetched again after a reload. Some tests install a
 * font lookup or hyperlink services that outlast a single call and are put back afterwards.
 */
#include "text/StoryTextBuffer.h"

#include "text/EditLog.h"
#include "text/ScratchStory.h"
#include "text/Story.h"
#include "text/StoryObject.h"
#include "text/tests/OpenStoryFixture.h"
#include "text/tests/StoryEditFixture.h"

#include "foundation/DoubleByte.h"
#include "foundation/ResourceStrings.h"
#include "platform/base/ByteOrder.h"
#include "platform/base/FaultInjector.h"
#include "platform/resources/Resources.h"
#include "platform/store/Store.h"
#include "platform/toolbox/Dependents.h"
#include "store/NeutralServices.h"
#include "store/OpenPubList.h"
#include "store/PubStoreFile.h"
#include "store/PubContext.h"
#include "store/services/HyperlinkServices.h"
#include "text/Paragraphs.h"
#include "text/TextSpecs.h"
#include "platform/base/tests/TestPaths.h"
#include "foundation/tests/ScopedResourceModule.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <algorithm>
#include <string>
#include <vector>

namespace {

using story_edit_test::ImageOf;
using story_edit_test::PerChar;
using story_edit_test::TextOf;

// Ends a paragraph in these texts; formatting of a paragraph is carried by its characters up to
// and including this mark.
constexpr char kCr = 13;

// A SpecTriple whose TypeSpec names font `font` and whose ParaSpec and TabSpec carry `tag` in
// their word at 2.
std::vector<std::uint8_t> Triple(std::uint16_t font, std::uint16_t tag)
{
    // Words that are not set stay zero, so two triples differ only in font and tag.
    std::vector<std::uint8_t> t(kEndFormatSize, 0);
    lc::StoreLE16(t.data() + kEndFormatTypeAt + 2, font);
    lc::StoreLE16(t.data() + kEndFormatParaAt + 2, tag);
    lc::StoreLE16(t.data() + kEndFormatTabAt + 2, tag);
    return t;
}

// Fonts of the double-byte tests: font 2 is set in the Korean character set, font 1 is not.
constexpr std::uint16_t kLatinFont = 1;
constexpr std::uint16_t kKoreanFont = 2;
// Answers for the two fonts above and refuses others, leaving *charset untouched. The character
// set decides whether the bytes of a run are read in pairs.
bool TestCharset(std::int16_t font, std::uint8_t* charset)
{
    if (font != kLatinFont && font != kKoreanFont)
        return false;
    *charset = font == kKoreanFont ? 129 : 0;
    return true;
}

// Keeps a copy of each message in order of arrival, so a test can check how many were sent, and in
// which order, after the edit is over.
struct Recorder : lc::toolbox::Dependent {
    std::vector<lc::toolbox::DependentMessage> messages;
    static void Handle(lc::toolbox::Dependent& self, const lc::toolbox::DependentMessage& m)
    {
        // The cast holds because Handle is registered together with a Recorder in these tests.
        static_cast<Recorder&>(self).messages.push_back(m);
    }
};

class StoryTextBufferTest : public OpenStoryTest {
protected:
    void SetUp() override
    {
        BuildStory(Backing::File, "text_buffer_");
        // Borrowed from the story, which the base class builds and takes down.
        m_buffer = m_story->TextBuffer();
        ASSERT_NE(m_buffer, nullptr);
    }
    void TearDown() override
    {
        // The story goes first, while the font lookup is still installed. The lookup and the
        // double-byte cache are then reset, or the next test would read its fonts through
        // TestCharset.
        OpenStoryTest::TearDown();
        lc::SetFontCharsetLookup(nullptr);
        ResetDbcsCache();
    }

    // Appends `text` with the formats of `triple`.
    void Append(const std::string& text, const std::vector<std::uint8_t>& triple)
    {
        auto length = static_cast<std::uint32_t>(text.size());
        // `length` goes in as the wanted count and comes back as the count taken, so it is
        // compared with the text's size afterwards.
        ASSERT_EQ(m_buffer->InsertBufferText(m_buffer->Length(), text.data(), &length, false,
                                             triple.data()),
                  lc::kNoErr);
        ASSERT_EQ(length, text.size());
    }
    // One value per character instead of one per run, so the expectations do not depend on how the
    // text is cut into runs.
    std::vector<std::uint16_t> Fonts() { return PerChar(m_story->Storage(), kSlotTypeSpecs); }
    std::vector<std::uint16_t> Paras() { return PerChar(m_story->Storage(), kSlotParaSpecs); }
    // Reads the word at 2, where Triple puts the font or the tag.
    std::uint16_t WordOf(const std::uint8_t* record) { return lc::LoadLE16(record + 2); }

    StoryTextBuffer* m_buffer = nullptr;
};

using V = std::vector<std::uint16_t>;

// Text ending in a paragraph mark has an empty last paragraph with no character to carry its
// formatting. The end format block holds it until something is typed there.
TEST_F(StoryTextBufferTest, TypingAfterTheLastParagraphWasDeletedTakesItsFormatting)
{
    Append(std::string("ab") + kCr, Triple(1, 1));
    Append("cd", Triple(9, 7));
    Recorder listener;
    ASSERT_EQ(m_story->Listeners().Add(&listener, &Recorder::Handle), lc::kNoErr);

    // Removing "cd" leaves "ab" and its mark. Font 9 and tag 7 of the removed text move into the
    // block.
    ASSERT_EQ(DeleteStoryRange(m_story, 3, 2, true, 0), lc::kNoErr);
    ASSERT_TRUE(m_buffer->HasEndFormat());
    lc::ErrCode err = lc::kNoErr;
    const std::uint8_t* para = m_buffer->SpecAt(kSpecPara, 3, false, &err);
    ASSERT_NE(para, nullptr);
    EXPECT_EQ(WordOf(para), 7u);

    ASSERT_EQ(InsertIntoStory(m_story, 3, "xy", 2, 0), lc::kNoErr);
    EXPECT_FALSE(m_buffer->HasEndFormat());   // used up
    EXPECT_EQ(TextOf(m_story->Storage()), std::string("ab") + kCr + "xy");
    EXPECT_EQ(Fonts(), (V{1, 1, 1, 9, 9}));
    EXPECT_EQ(Paras(), (V{1, 1, 1, 7, 7}));
    ASSERT_EQ(listener.messages.size(), 2u);   // no paragraph formatting spread
}

// Follows the block through three situations: an empty story, an end without a paragraph mark, and
// a masked change.
TEST_F(StoryTextBufferTest, TheEndFormatAppliesOnlyWhereNoCharacterCarriesFormatting)
{
    // An empty story with a block answers the block's records at its end.
    ASSERT_EQ(m_buffer->SetEndFormat(Triple(5, 0).data() + kEndFormatTypeAt, nullptr, nullptr,
                                     nullptr, nullptr, nullptr),
              lc::kNoErr);
    lc::ErrCode err = lc::kNoErr;
    // With no character on either side, looking before or after offset 0 has to give the same
    // record.
    for (bool before : {false, true}) {
        const std::uint8_t* type = m_buffer->SpecAt(kSpecType, 0, before, &err);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(WordOf(type), 5u);
    }
    // Kind 3 is outside the known kinds: the answer is null and the error says why.
    EXPECT_EQ(m_buffer->SpecAt(3, 0, false, &err), nullptr);
    EXPECT_EQ(err, kErrBufferSpecKind);

    // Typed into the empty story, the text takes the block, which goes.
    ASSERT_EQ(InsertIntoStory(m_story, 0, "ab", 2, 0), lc::kNoErr);
    EXPECT_FALSE(m_buffer->HasEndFormat());
    EXPECT_EQ(Fonts(), (V{5, 5}));

    // At the end of a story that does not end with a paragraph mark the block is dropped and
    // the last character's formatting goes on.
    ASSERT_EQ(m_buffer->SetEndFormat(Triple(8, 0).data() + kEndFormatTypeAt, nullptr, nullptr,
                                     nullptr, nullptr, nullptr),
              lc::kNoErr);
    ASSERT_EQ(InsertIntoStory(m_story, 2, "c", 1, 0), lc::kNoErr);
    EXPECT_FALSE(m_buffer->HasEndFormat());
    EXPECT_EQ(Fonts(), (V{5, 5, 5}));

    // A masked part merges only the masked words into what is in force at the end.
    std::vector<std::uint8_t> type = Triple(0, 0);
    std::vector<std::uint8_t> mask(kEndFormatSize, 0);
    lc::StoreLE16(type.data() + kEndFormatTypeAt + 4, 0x1234);
    // Only the word at 4 is masked in. The font word in `type` is 0 but unmasked, so font 5 of the
    // last character stays in force, and the word at 4 becomes 0x1234.
    lc::StoreLE16(mask.data() + kEndFormatTypeAt + 4, 0xFFFF);
    ASSERT_EQ(m_buffer->SetEndFormat(type.data() + kEndFormatTypeAt,
                                     mask.data() + kEndFormatTypeAt, nullptr, nullptr, nullptr,
                                     nullptr),
              lc::kNoErr);
    // The pointer is used between this call and UnlockEndFormat, which ends the access.
    const std::uint8_t* block = m_buffer->GetEndFormat();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(lc::LoadLE16(block + kEndFormatTypeAt + 2), 5u);
    EXPECT_EQ(lc::LoadLE16(block + kEndFormatTypeAt + 4), 0x1234u);
    m_buffer->UnlockEndFormat();
}

// An insertion touches the characters and several run lists, so a failure halfway has to undo the
// steps already made. The image taken here is compared after each failure.
TEST_F(StoryTextBufferTest, AFailedInsertionLeavesTextLengthAndRunsAsTheyWere)
{
    Append(std::string("abc") + kCr + "def", Triple(1, 1));
    const story_edit_test::StoryImage before = ImageOf(m_story->Storage());

    // More than one insertion takes.
    const std::string big(kMaxInsertCount + 1, 'x');
    std::uint32_t length = static_cast<std::uint32_t>(big.size());
    EXPECT_EQ(m_buffer->InsertBufferText(2, big.data(), &length, false, nullptr),
              kErrBufferInsert);
    EXPECT_EQ(ImageOf(m_story->Storage()), before);

    // A store failure at each step in turn: a new run for the text in every list.
    const std::vector<std::uint8_t> triple = Triple(4, 4);
    int failures = 0;
    // Round n makes the nth store step fail once. Each round moves the failure one step further,
    // until n lies beyond the last step and the insertion succeeds, which ends the loop.
    for (int n = 1;; ++n) {
        // Set again in each round, because InsertBufferText may have changed it.
        length = 2;
        FSFaults().Arm(n, lc::FaultRepeat::Once);
        const lc::ErrCode err = m_buffer->InsertBufferText(2, "XY", &length, false, triple.data());
        const int injected = FSFaults().Disarm();
        if (err == lc::kNoErr) {
            EXPECT_EQ(TextOf(m_story->Storage()), std::string("abXYc") + kCr + "def");
            EXPECT_EQ(m_buffer->Length(), 9u);
            break;
        }
        ++failures;
        // The injector has to report exactly one failure; otherwise the error would have come from
        // somewhere else.
        EXPECT_EQ(injected, 1) << "failure " << n;
        EXPECT_EQ(err, kErrBufferInsert) << "failure " << n;
        EXPECT_EQ(ImageOf(m_story->Storage()), before) << "failure " << n;
        EXPECT_EQ(m_buffer->Length(), 7u) << "failure " << n;
        EXPECT_EQ(CheckStoryStreams(m_story->Storage()), lc::kNoErr);
        // Stops the loop if the insertion never succeeds.
        ASSERT_LT(n, 200);
    }
    // Shows that the loop did reach several different steps and did not succeed almost at once.
    EXPECT_GT(failures, 3);
}

// Without the mark at 2, "cd" and its mark join the first paragraph and take its tag: 1, 1, 1, 1,
// 1, and 2 for the "e" after the remaining mark.
TEST_F(StoryTextBufferTest, DeletingAParagraphMarkSpreadsTheFirstParagraphsFormat)
{
    Append(std::string("ab") + kCr, Triple(1, 1));
    Append(std::string("cd") + kCr + "e", Triple(1, 2));
    Recorder listener;
    ASSERT_EQ(m_story->Listeners().Add(&listener, &Recorder::Handle), lc::kNoErr);

    ASSERT_EQ(DeleteStoryRange(m_story, 2, 1, true, 0), lc::kNoErr);
    EXPECT_EQ(Paras(), (V{1, 1, 1, 1, 1, 2}));
    ASSERT_EQ(listener.messages.size(), 2u);
    EXPECT_EQ(listener.messages[0].kind, kStoryDeleted);
    // The count word carries a flag beside the number of characters, so it cannot be read as a
    // plain count.
    EXPECT_EQ(listener.messages[0].count, 1u | kStoryWiden);
    EXPECT_EQ(listener.messages[1].kind, kStoryFormatted);
    EXPECT_EQ(listener.messages[1].count, 3u);   // "cd" and its mark
    // The formatted range starts at 2, where "cd" stands after the deletion.
    EXPECT_EQ(listener.messages[1].detail, 2u);

    // A single ordinary character spreads nothing.
    ASSERT_EQ(DeleteStoryRange(m_story, 0, 1, true, 0), lc::kNoErr);
    // Two messages came from the first deletion, and this one adds only its own.
    EXPECT_EQ(listener.messages.size(), 3u);
}

TEST_F(StoryTextBufferTest, TheBlockCacheServesAStoryOfManyBlocks)
{
    constexpr std::uint32_t kLength = 150000;
    std::string text(kLength, '\0');
    // The i / 251 term shifts the alphabet pattern, so it does not simply repeat every 26
    // characters and a block from the wrong place would show.
    for (std::uint32_t i = 0; i < kLength; ++i)
        text[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    // One insertion takes at most kMaxInsertCount characters, so the text goes in by pieces, the
    // last one cut to what remains.
    for (std::uint32_t at = 0; at < kLength; at += kMaxInsertCount) {
        std::uint32_t n = std::min<std::uint32_t>(kMaxInsertCount, kLength - at);
        ASSERT_EQ(InsertIntoStory(m_story, at, text.data() + at, n, 0), lc::kNoErr);
    }
    ASSERT_EQ(m_buffer->Length(), kLength);

    // Walking the blocks gives the text back, in more than one block.
    std::string walked;
    int blocks = 0;
    std::uint32_t n = 0;
    for (const char* block = m_buffer->TextBlockAt(0, &n); block;
         block = m_buffer->NextTextBlock(&n)) {
        walked.append(block, n);
        ++blocks;
    }
    // The walk ends at the first null block, so the error state and the full text are both checked
    // to tell the end of the story from a walk that broke off.
    EXPECT_EQ(m_buffer->ErrorState(), lc::kNoErr);
    EXPECT_EQ(walked, text);
    EXPECT_GT(blocks, 1);

    // Covers both ends of the story and both sides of 65536, where an offset held in 16 bits would
    // wrap.
    for (std::uint32_t at : {0u, 1u, 65535u, 65536u, 99999u, kLength - 1}) {
        SCOPED_TRACE(at);
        EXPECT_EQ(*m_buffer->CharAt(at), text[at]);
        std::uint32_t start = at;
        std::uint32_t length = 0;
        // `start` goes in as the wanted offset and comes back as the block's first offset, so the
        // character stands at index at - start.
        const char* block = m_buffer->TextBlockAround(&start, &length);
        ASSERT_NE(block, nullptr);
        ASSERT_LE(start, at);
        ASSERT_LT(at - start, length);
        EXPECT_EQ(std::string(block, length), text.substr(start, length));
        // The margin before the offset is there unless the block cannot give it.
        EXPECT_TRUE(at - start >= 200 || start == 0 || at - start == 0 ||
                    m_buffer->TextBlockAt(at - 200, &length) != nullptr);

        TextPos pos;
        InitTextPos(&pos, m_story, 0);
        // The position is set one past the character, which makes it the last one in the text
        // before the position, at index inBlock - 1.
        SetTextPosOffset(&pos, at + 1);
        std::uint32_t inBlock = 0;
        const char* before = GetTextBefore(&pos, &inBlock, &length);
        ASSERT_NE(before, nullptr);
        ASSERT_GE(inBlock, 1u);
        EXPECT_EQ(before[inBlock - 1], text[at]);
        ReleaseTextPos(&pos);
    }
    // The offset just behind the text is allowed for both calls: a zero character from one, no
    // block from the other.
    EXPECT_EQ(*m_buffer->CharAt(kLength), '\0');
    EXPECT_EQ(m_buffer->TextBlockAt(kLength, &n), nullptr);
}

// The text is a, b, marker, c, a, b, marker at offsets 0 to 6. A search that finds nothing leaves
// `at` at the end, 7, even with a limit of 100.
TEST_F(StoryTextBufferTest, CharacterSearchesFollowThePatternRules)
{
    // The literal is split because a hex escape goes on as long as hex digits follow, and "cab"
    // consists of them.
    Append(std::string("ab\x12" "cab\x12"), Triple(0, 0));
    struct Case {
        const char* name;
        char a;
        const char* pattern;
        bool found;
        std::uint32_t at;
    };
    const Case cases[] = {
        {"a lone caret never takes the marker", 18, "^", false, 7},
        {"a caret with another letter neither", 18, "^q", false, 7},
        {"without a pattern any character", 'b', nullptr, true, 1},
        {"the pattern's second character follows", 'a', "ac", false, 7},
        {"the pattern's second character follows", 'c', "ca", true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint32_t at = 0;
        EXPECT_EQ(m_buffer->FindCharInText(c.a, c.a, &at, 100, c.pattern), c.found);
        EXPECT_EQ(at, c.at);
    }

    // With the caret letters of the Korean library and a link source marker at 2.
    lc::testres::ScopedResourceModule library;
    ASSERT_EQ(library.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
    HyperlinkServices links = NeutralHyperlinks();
    // Only the marker at 2 is a link source here; the one at 6 looks the same in the text but must
    // be passed over.
    links.isSourceMarkerAt = [](HSTORE, std::int32_t, std::uint32_t offset) {
        return offset == 2;
    };
    ASSERT_EQ(RegisterServices(links), lc::kNoErr);
    std::uint32_t at = 0;
    EXPECT_TRUE(m_buffer->FindCharInText(18, 18, &at, 100, "^;"));
    EXPECT_EQ(at, 2u);
    at = 3;
    EXPECT_FALSE(m_buffer->FindCharInText(18, 18, &at, 100, "^;"));   // no source at 6
    at = 0;
    EXPECT_FALSE(m_buffer->FindCharInText(18, 18, &at, 100, "^:"));   // no anchor anywhere
    // The registered services outlast this test, so the neutral ones are put back.
    ASSERT_EQ(RegisterServices(NeutralHyperlinks()), lc::kNoErr);
    EXPECT_EQ(library.Release(), lc::kNoErr);

    // Codes and the two together.
    at = 0;
    EXPECT_TRUE(m_buffer->FindCodeInText(0x6212, 0x6212, &at, 100));   // "b" and the marker
    EXPECT_EQ(at, 1u);
    std::int16_t kind = 0;
    at = 2;
    // The character 'c' at 3 comes before the pair "ab" at 4, so the character wins and kind is 1.
    // In the next search 'x' occurs nowhere, the pair is found and kind is 2.
    EXPECT_TRUE(m_buffer->FindCharOrCodeInText('x', 'c', 0x6162, 0, 0, &at, 100, &kind));
    EXPECT_EQ(at, 3u);
    EXPECT_EQ(kind, 1);
    at = 3;
    EXPECT_TRUE(m_buffer->FindCharOrCodeInText('x', 'x', 0x6162, 0, 0, &at, 100, &kind));
    EXPECT_EQ(at, 4u);
    EXPECT_EQ(kind, 2);
}

// A byte counts as a character or as half of one depending on the run's font, so the searches have
// to step through the text by whole characters.
TEST_F(StoryTextBufferTest, DoubleByteSearchesNeverMatchOnATrailByte)
{
    lc::SetFontCharsetLookup(&TestCharset);
    // Drops answers cached before the lookup was installed.
    ResetDbcsCache();
    // Two Korean syllables (0xB0A1 0xB0A1), then "a" and a Latin 0xA1.
    Append("\xB0\xA1\xB0\xA1" "a", Triple(kKoreanFont, 0));
    Append("\xA1", Triple(kLatinFont, 0));
    TextPos pos;
    InitTextPos(&pos, m_story, 0);

    // 0xA1 is the trail byte of both syllables; in the Latin run it is passed over too.
    EXPECT_FALSE(FindCharFrom(&pos, '\xA1', '\xA1', 100, nullptr));
    EXPECT_EQ(TextPosOffset(&pos), 6u);
    // A search moves the position, to the match or to the end, so it is set again before the next
    // one.
    SetTextPosOffset(&pos, 0);
    EXPECT_TRUE(FindCharFrom(&pos, 'a', 'a', 100, nullptr));
    EXPECT_EQ(TextPosOffset(&pos), 4u);

    // The pair 0xA1B0 starts on a trail byte; 0xB0A1 matches at the second syllable.
    SetTextPosOffset(&pos, 0);
    EXPECT_FALSE(FindCodeFrom(&pos, 0xA1B0, 0xA1B0, 100));
    // Starting inside the first syllable must not throw the pairing off: the match is the whole
    // syllable at 2.
    SetTextPosOffset(&pos, 1);
    EXPECT_TRUE(FindCodeFrom(&pos, 0xB0A1, 0xB0A1, 100));
    EXPECT_EQ(TextPosOffset(&pos), 2u);

    std::int16_t kind = 0;
    SetTextPosOffset(&pos, 0);
    EXPECT_TRUE(FindCharOrCodeFrom(&pos, 'a', 'a', 0xA1B0, 0, 0, 100, &kind));
    EXPECT_EQ(TextPosOffset(&pos), 4u);   // the pair at the trail byte 1 counts as none
    EXPECT_EQ(kind, 1);
    ReleaseTextPos(&pos);
}

// Copies "bcd" out of "abcde" through a scratch story and writes it back at the end, giving
// "abcdebcd".
TEST_F(StoryTextBufferTest, ARangeIsReadIntoAReaderAndWrittenBack)
{
    ASSERT_EQ(InsertIntoStory(m_story, 0, "abcde", 5, 0), lc::kNoErr);
    std::unique_ptr<ScratchStory> reader;
    ASSERT_EQ(ScratchStory::Create(&m_ctx, -1, false, &reader), lc::kNoErr);
    ASSERT_EQ(ReadStoryRange(m_story, 1, 3, reader.get(), false), lc::kNoErr);
    EXPECT_EQ(reader->Length(), 3u);

    Recorder listener;
    ASSERT_EQ(m_story->Listeners().Add(&listener, &Recorder::Handle), lc::kNoErr);
    TextPos end;
    InitTextPos(&end, m_story, 1);
    // The position stands exactly where the text goes in and has to end up behind it: 5 plus 3
    // gives 8.
    SetTextPosOffset(&end, 5);
    ASSERT_EQ(WriteReaderToStory(m_story, 5, reader.get()), lc::kNoErr);
    EXPECT_EQ(TextOf(m_story->Storage()), "abcdebcd");
    EXPECT_EQ(m_buffer->Length(), 8u);
    EXPECT_EQ(TextPosOffset(&end), 8u);
    ASSERT_EQ(listener.messages.size(), 2u);
    // Listeners hear first that the storage was changed and then which characters came in.
    EXPECT_EQ(listener.messages[0].kind, kStoryChangedInStorage);
    EXPECT_EQ(listener.messages[1].kind, kStoryInserted);
    EXPECT_EQ(listener.messages[1].count, 3u);
    ReleaseTextPos(&end);

    // While detached, the story refuses both directions. It is attached again at the end, before
    // the fixture takes it down.
    ASSERT_EQ(SetStoryAttachment(m_story, kStoryDetach), lc::kNoErr);
    EXPECT_EQ(ReadStoryRange(m_story, 0, 1, reader.get(), false), kErrStoryDetached);
    EXPECT_EQ(WriteReaderToStory(m_story, 0, reader.get()), kErrStoryDetached);
    ASSERT_EQ(SetStoryAttachment(m_story, kStoryReattach), lc::kNoErr);
}

// Construction fails without an exception, so a caller has to ask IsConstructed. The failed
// attempt leaves the layout's hold in place and does not mark the story as being in a buffer.
TEST_F(StoryTextBufferTest, AStoryHeldByTheLayoutSelectionIsNotTakenUnasked)
{
    StoryRef ref(m_ctx, -1);
    ASSERT_TRUE(ref.IsConstructed());
    ASSERT_EQ(ref.SetStoryRecordFlags(true, true, false, false), lc::kNoErr);
    StoryTextBuffer buffer(&ref, false);
    EXPECT_FALSE(buffer.IsConstructed());
    EXPECT_EQ(buffer.ErrorState(), kErrBufferBuild);
    EXPECT_EQ(buffer.ConstructionError(), kErrBufferBuild);
    EXPECT_FALSE(ref.IsStoryInBuffer());   // nothing left marked
    EXPECT_TRUE(ref.IsStoryLayoutLocked());
}

// The characters are mapped in place, and the return value is 1 for a single byte. Digits and the
// byte 0xB0 come back unchanged from both tables.
TEST(CaseTables, MapSingleBytesAndLeaveTheRest)
{
    const struct {
        char in, upper, lower;
    } cases[] = {{'a', 'A', 'a'}, {'Z', 'Z', 'z'}, {'5', '5', '5'}, {'\xB0', '\xB0', '\xB0'}};
    for (const auto& c : cases) {
        char up = c.in;
        char low = c.in;
        EXPECT_EQ(UpperCaseChar(&up), 1);
        EXPECT_EQ(LowerCaseChar(&low), 1);
        EXPECT_EQ(up, c.upper);
        EXPECT_EQ(low, c.lower);
    }
}

// Closing the storage is not the end of the buffer: it keeps its length and opens the storage
// again at the next read.
TEST_F(StoryTextBufferTest, ThePublicationCanCloseItsBuffersStorage)
{
    ASSERT_EQ(InsertIntoStory(m_story, 0, "abc", 3, 0), lc::kNoErr);
    ASSERT_TRUE(m_buffer->IsStorageOpen());
    CloseStoryBuffersOf(m_ctx.store);
    EXPECT_FALSE(m_buffer->IsStorageOpen());
    EXPECT_EQ(m_buffer->Length(), 3u);
    EXPECT_EQ(*m_buffer->CharAt(1), 'b');   // opened again on demand
    EXPECT_TRUE(m_buffer->IsStorageOpen());

    // A buffer built while the publication is open listens to its entry: a flush closes the
    // storage, and a buffer gone is no longer called.
    PubStoreFile* entry = OpenPubEntryForStore(m_ctx.store, true);
    ASSERT_NE(entry, nullptr);
    // The fixture's buffer was built before this entry was asked for. The count taken here serves
    // as the base for the buffer built by the reload.
    const std::int32_t listed = entry->DependentCount();
    ASSERT_EQ(ReloadStoryText(m_story, new StoryRef(m_story->Ref())), lc::kNoErr);
    // The reload builds a new buffer, so the borrowed pointer is fetched again.
    m_buffer = m_story->TextBuffer();
    EXPECT_EQ(entry->DependentCount(), listed + 1);
    ASSERT_TRUE(m_buffer->IsStorageOpen());
    entry->FlushPubStoreFile();
    EXPECT_FALSE(m_buffer->IsStorageOpen());
    EXPECT_EQ(*m_buffer->CharAt(2), 'c');
    delete m_story;
    // Cleared so that the fixture does not work on the deleted story; m_buffer must not be used
    // from here on either.
    m_story = nullptr;
    EXPECT_EQ(entry->DependentCount(), listed);
    DestroyOpenPubList();
}

}  // namespace
