// Text across the clipboard: story characters as plain text in a single- and a double-byte
// code page, clipboard text cut into paragraphs, and bookmark records from other programs.
#include "exchange/clipboard/ClipText.h"

#include "edit/clipboard/CopyPaste.h"
#include "edit/clipboard/EditOps.h"
#include "edit/clipboard/TextClip.h"
#include "platform/base/CodePage.h"
#include "store/PubContext.h"
#include "store/tests/PubFixture.h"
#include "text/Story.h"
#include "text/StoryEdit.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

std::string Plain(const std::string& chars, std::uint32_t codePage)
{
    std::string out;
    AppendPlainText(chars.data(), chars.size(), codePage, &out);
    return out;
}

TEST(ClipText, StoryCharactersBecomePlainText)
{
    const std::pair<std::string, std::string> cases[] = {
        {std::string("a\x0D" "b", 3), "a\r\nb"},
        {std::string("a\x0E" "b", 3), "a\r\nb"},
        {std::string("1\x0F" "2\x10" "3", 5), "1/2-3"},
        {std::string("x\x14y\x19z", 5), "x  y  z"},
        {std::string("x\x1Ay\x1Bz", 5), "x y z"},
        {std::string("a\x11\x12\x15\x16\x17\x18\x1F" "b", 9), "ab"},
        {std::string("tab\tend", 7), "tab\tend"},
    };
    for (const auto& [chars, plain] : cases) {
        EXPECT_EQ(Plain(chars, 1252), plain);
        EXPECT_EQ(Plain(chars, 949), plain);
    }
}

TEST(ClipText, QuotesAndDashesAreTheCodePagesOwn)
{
    const std::string chars("\x0A" "a\x0B\x05\x06", 5);
    EXPECT_EQ(Plain(chars, 1252), "\x93" "a\x94\x96\x97");
    // In code page 949 the single bytes 0x93 to 0x97 are lead bytes: the quotes are its
    // two-byte quotes, the em dash its horizontal bar, the en dash (which it lacks) a hyphen.
    const std::string korean = Plain(chars, 949);
    EXPECT_EQ(korean, "\xA1\xB0" "a\xA1\xB1-\xA1\xAA");
    std::string utf8;
    ASSERT_EQ(lc::CodePageToUtf8(korean, 949, &utf8), lc::kNoErr);
    EXPECT_EQ(utf8, "\u201C" "a\u201D-\u2015");
    // A double-byte character whose trail byte is a control code is copied whole.
    EXPECT_EQ(Plain(std::string("\x81\x0A", 2), 949), std::string("\x81\x0A", 2));
}

TEST(ClipText, TextIsCutIntoParagraphsAtCarriageReturns)
{
    struct Case {
        std::string text;
        std::vector<std::pair<std::string, std::size_t>> pieces;
    };
    const Case cases[] = {
        {"one\r\ntwo\r\n", {{"one\r", 0}, {"two\r", 4}}},
        {"one\rtwo", {{"one\r", 0}, {"two", 4}}},
        {"\r\n\r\nx", {{"\r", 0}, {"\r", 1}, {"x", 2}}},
        {"no end", {{"no end", 0}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, std::size_t>> got;
        ASSERT_EQ(SplitTextIntoParagraphs(c.text.data(), c.text.size(),
                                          [&](const char* piece, std::size_t n, std::size_t at) {
                                              got.emplace_back(std::string(piece, n), at);
                                              return lc::kNoErr;
                                          }),
                  lc::kNoErr);
        EXPECT_EQ(got, c.pieces) << c.text;
    }
    int calls = 0;
    const std::string text = "a\rb\rc";
    EXPECT_EQ(SplitTextIntoParagraphs(text.data(), text.size(),
                                      [&](const char*, std::size_t, std::size_t) {
                                          return ++calls == 2 ? lc::ErrCode{7} : lc::kNoErr;
                                      }),
              7);
    EXPECT_EQ(calls, 2);
}

TEST(ClipText, AnotherProgramsTextBecomesStoryCharacters)
{
    struct Case {
        std::string text;
        std::string chars;
    };
    const Case cases[] = {
        {"GPL\r\nthree\r\n", "GPL\rthree\r"},
        {"tab\there", "tab\there"},
        // Bytes a story reads as quotes, dashes and markers (and a lone line feed) go.
        {std::string("a\x05\x06\x0A\x0B\x0C\x1F" "b", 8), "ab"},
        // A double-byte character stays whole; the text ends at its NUL.
        {std::string("\xB0\xA1\r\n\0after", 10), "\xB0\xA1\r"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StoryCharsOfClipboardText(c.text.data(), c.text.size()), c.chars) << c.text;
}

TEST(ClipText, BookmarkFieldsEndWithinTheirOwnBytes)
{
    std::vector<std::uint8_t> record(kBookmarkRecordSize, 0);
    const std::string url = "https://example.org/";
    const std::string title = "Example";
    std::copy(url.begin(), url.end(), record.begin());
    std::copy(title.begin(), title.end(), record.begin() + kBookmarkFieldSize);
    BookmarkRecord read;
    ReadBookmarkRecord(record.data(), record.size(), &read);
    EXPECT_EQ(read.url, url);
    EXPECT_EQ(read.title, title);

    // Unended fields: the URL stops at its 1,024 bytes and does not run into the title, the
    // title at the record's end.
    std::vector<std::uint8_t> unended(kBookmarkRecordSize, 'u');
    std::fill(unended.begin() + kBookmarkFieldSize, unended.end(), 't');
    ReadBookmarkRecord(unended.data(), unended.size(), &read);
    EXPECT_EQ(read.url, std::string(kBookmarkFieldSize, 'u'));
    EXPECT_EQ(read.title, std::string(kBookmarkFieldSize, 't'));
    // A block longer than the record: nothing past it.
    unended.resize(kBookmarkRecordSize + 100, 'x');
    ReadBookmarkRecord(unended.data(), unended.size(), &read);
    EXPECT_EQ(read.title, std::string(kBookmarkFieldSize, 't'));
    // A short block: its title is cut where the block ends, a block of half a URL has none.
    ReadBookmarkRecord(unended.data(), kBookmarkFieldSize + 3, &read);
    EXPECT_EQ(read.title, "ttt");
    ReadBookmarkRecord(unended.data(), 10, &read);
    EXPECT_EQ(read.url, std::string(10, 'u'));
    EXPECT_EQ(read.title, "");
}

TEST(ClipText, AStoryIsWrittenOutWhole)
{
    PubFixture pub;
    ASSERT_EQ(pub.Build(), lc::kNoErr);
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    StoryStorage* story = nullptr;
    ASSERT_EQ(CreateStory(&ctx, &story), lc::kNoErr);
    std::string out = "old";
    EXPECT_EQ(StoryToPlainText(story, &out), kErrContentCannotGo);
    EXPECT_TRUE(out.empty());
    // More than one read piece, with a double-byte character across the pieces' seam.
    std::string text(0x3FFF, 'a');
    text += "\xB0\xA1";
    text += "\x0A" "q\x0B\x0D" "end";
    ASSERT_EQ(InsertTextWithRuns(story, 0, static_cast<std::uint16_t>(text.size()), text.data(),
                                 nullptr, nullptr, nullptr, nullptr, nullptr),
              lc::kNoErr);
    lc::SetSystemCodePage(949);
    ASSERT_EQ(StoryToPlainText(story, &out), lc::kNoErr);
    EXPECT_EQ(out, std::string(0x3FFF, 'a') + "\xB0\xA1" "\xA1\xB0q\xA1\xB1\r\nend");
    EXPECT_EQ(StoryToPlainText(story, nullptr), kErrNoPlainTextOut);
    EXPECT_EQ(CloseStoryStorage(story), lc::kNoErr);
}

// What a copy's CF_TEXT renders: the text of the slot's text blocks, a line a paragraph; and
// another program's text comes back through a slot unchanged.
TEST(ClipText, ASlotsTextBlocksAreWrittenOutAsPlainText)
{
    PubFixture pub;
    ASSERT_EQ(pub.Build(), lc::kNoErr);
    lc::SetSystemCodePage(949);
    const std::string chars = StoryCharsOfClipboardText("GPL\r\nthree\r\n", 12);
    ASSERT_EQ(ReadStoryTextIntoNextSlot(chars.data(), chars.size(), ShortRect{0, 0, 1440, 1440}),
              lc::kNoErr);
    std::string out;
    ASSERT_EQ(SlotPlainText(*CurrentClipboardSlot(), &out), lc::kNoErr);
    EXPECT_EQ(out, "GPL\r\nthree\r\n");
    // A text without a last paragraph end still ends its line.
    ASSERT_EQ(ReadStoryTextIntoNextSlot("no end", 6, ShortRect{0, 0, 1440, 1440}), lc::kNoErr);
    ASSERT_EQ(SlotPlainText(*CurrentClipboardSlot(), &out), lc::kNoErr);
    EXPECT_EQ(out, "no end\r\n");
    EXPECT_EQ(SlotPlainText(*CurrentClipboardSlot(), nullptr), kErrNoPlainTextOut);
    ResetClipboardForTests();
}

// A slot of copied text (a range of a story, no text block) renders that range as it is:
// no line end added, its special characters mapped as for any story.
TEST(ClipText, ASlotOfCopiedTextIsWrittenOutAsItsRange)
{
    PubFixture pub;
    ASSERT_EQ(pub.Build(), lc::kNoErr);
    lc::SetSystemCodePage(949);
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    StoryStorage* story = nullptr;
    ASSERT_EQ(CreateStory(&ctx, &story), lc::kNoErr);
    const std::string text = "one\rtwo\x14three";
    const DEFAULTSREC& d = CurrentPub().settings;
    ASSERT_EQ(InsertTextWithRuns(story, -2, static_cast<std::uint16_t>(text.size()), text.data(),
                                 d.typeSpec, d.paraSpec, d.tabSpec, nullptr, nullptr),
              lc::kNoErr);
    ASSERT_EQ(EnsureClipboardSlots(), lc::kNoErr);
    PUBCONTEXT* slot = GetClipboardSlot();
    ASSERT_EQ(ClearClipboardSlot(slot), lc::kNoErr);
    ASSERT_EQ(CopyStoryRangeIntoSlot(story, 2, 12, slot), lc::kNoErr);
    EXPECT_EQ(CloseStoryStorage(story), lc::kNoErr);
    ASSERT_TRUE(SlotHoldsText(slot));
    std::string out;
    ASSERT_EQ(SlotPlainText(*slot, &out), lc::kNoErr);
    EXPECT_EQ(out, "e\r\ntwo  thre");
    ResetClipboardForTests();
}

}  // namespace
