/*
 * Checks the plain-text functions on byte strings in memory, without a filter manager. Decoding
 * cuts a text into pieces, which a helper joins again with a mark at each paragraph end, so that
 * expectations read as one string. The other tests cover the encoding guess, the content kind and
 * the way back from paragraphs to lines.
 */
#include "platform/filtermgr/PlainText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lc::filtermgr {
namespace {

// "가나" in UTF-8 and in code page 949.
const std::string kUtf8Ganada = "\xEA\xB0\x80\xEB\x82\x98";
const std::string kCp949Ganada = "\xB0\xA1\xB3\xAA";

// Puts '|' after each piece that ends a paragraph; pieces cut only for length join without a mark.
std::string Joined(const std::vector<TextPiece>& pieces)
{
    std::string out;
    for (const TextPiece& piece : pieces)
        out += piece.text + (piece.paragraphEnd ? "|" : "");
    return out;
}

TEST(PlainText, DecodesEachEncodingIntoTheCodePage)
{
    struct Case {
        const char* what;
        std::string bytes;
        TextEncoding encoding;
        std::uint32_t codePage;
        std::string expected;   // "|" marks a paragraph end
    };
    // In the broken UTF-8 case C3 lacks its second byte and gives one '?', while the "(" after it
    // survives; the cut-off E2 82 gives one '?' per byte. In code page 949 the space after the
    // lone B0 is kept in the same way.
    const Case cases[] = {
        {"utf-8 into 949", kUtf8Ganada + "\n", TextEncoding::Utf8, 949, kCp949Ganada + "|"},
        {"byte-order mark dropped", "\xEF\xBB\xBF" "a", TextEncoding::Utf8, 949, "a"},
        {"949 stays byte for byte", kCp949Ganada + "\r\nb", TextEncoding::Cp949, 949,
         kCp949Ganada + "|b"},
        {"949 into utf-8", kCp949Ganada, TextEncoding::Cp949, 65001, kUtf8Ganada},
        {"CR, LF and CR LF each end one paragraph", "a\rb\nc\r\n\r\nd", TextEncoding::Ascii,
         949, "a|b|c||d"},
        {"broken utf-8 becomes ?", "a\xC3(b\xE2\x82", TextEncoding::Utf8, 949, "a?(b??"},
        {"broken 949 becomes ?", "a\xB0" "\x20" "b\x80\xB0", TextEncoding::Cp949, 949,
         "a? b??"},
        {"ascii keeps no high byte", "a\xE9z", TextEncoding::Ascii, 949, "a?z"},
        {"a character 949 lacks becomes ?", "\xE2\x98\x83x", TextEncoding::Utf8, 949, "?x"},
    };
    for (const Case& c : cases) {
        std::vector<TextPiece> pieces;
        ASSERT_EQ(DecodePlainText(c.bytes, c.encoding, c.codePage, &pieces), kNoErr) << c.what;
        EXPECT_EQ(Joined(pieces), c.expected) << c.what;
    }
}

TEST(PlainText, SplitsLongLinesBetweenCharacters)
{
    // One byte of ASCII first, so that a split by bytes alone would cut a character in two.
    std::string line = "a";
    // Gives 1 + 1200 * 4 = 4801 bytes, with each double-byte character starting at an odd offset.
    for (int i = 0; i < 1200; ++i)
        line += kCp949Ganada;
    std::vector<TextPiece> pieces;
    ASSERT_EQ(DecodePlainText(line, TextEncoding::Cp949, 949, &pieces), kNoErr);
    ASSERT_GT(pieces.size(), 1u);
    std::string whole;
    for (const TextPiece& piece : pieces) {
        EXPECT_LE(piece.text.size(), kMaxPieceBytes);
        // The line has no line end, so even its last piece must not claim a paragraph end.
        EXPECT_FALSE(piece.paragraphEnd);
        EXPECT_NE(static_cast<unsigned char>(piece.text.back()), 0xB0);   // no lone lead byte
        whole += piece.text;
    }
    // The cuts may neither drop nor repeat a byte.
    EXPECT_EQ(whole, line);
}

TEST(PlainText, GuessesTheEncoding)
{
    EXPECT_EQ(GuessTextEncoding("plain"), TextEncoding::Ascii);
    EXPECT_EQ(GuessTextEncoding(kUtf8Ganada), TextEncoding::Utf8);
    EXPECT_EQ(GuessTextEncoding("\xEF\xBB\xBFplain"), TextEncoding::Utf8);
    EXPECT_EQ(GuessTextEncoding(kCp949Ganada), TextEncoding::Cp949);
    // Mostly UTF-8 with one broken byte is still UTF-8.
    EXPECT_EQ(GuessTextEncoding(kUtf8Ganada + kUtf8Ganada + "\xFF"), TextEncoding::Utf8);
}

// Heads that contain zero bytes are built with an explicit length, since a plain literal would end
// at the first zero. Bytes above 7F alone do not make a file unknown: the Korean sample still
// counts as text.
TEST(PlainText, TellsAFilesKindFromItsContent)
{
    const struct {
        std::string head;
        std::uint32_t kind;
    } cases[] = {
        {"\x89PNG\r\n\x1A\n....", kKindImage},
        {"\xFF\xD8\xFF\xE0", kKindImage},
        {"GIF89a", kKindImage},
        {std::string("II*\0", 4), kKindImage},
        {"%!PS-Adobe-3.0 EPSF-3.0\n", kKindEps},
        {"\xD7\xCD\xC6\x9A....", kKindMetafile},
        {std::string("\x7F" "ELF\x02\x01\x01\0", 8), kKindUnknown},
        {"\x1F\x8B\x08\x08\x01\x02\x03\x04\x05\x06\x07\x10\x11\x12\x13\x14", kKindUnknown},
        {"Some text,\twith a tab.\r\n", kKindText},
        {kCp949Ganada, kKindText},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KindOfContent(c.head), c.kind) << c.head;
}

// A carriage return separates paragraphs on the way in and is written as a line feed. With the
// same code page on both sides the bytes stay as they are.
TEST(PlainText, EncodesParagraphsAsLines)
{
    std::string out;
    ASSERT_EQ(EncodePlainText(kCp949Ganada + "\ra", 949, TextEncoding::Utf8, &out), kNoErr);
    EXPECT_EQ(out, kUtf8Ganada + "\na");
    ASSERT_EQ(EncodePlainText(kCp949Ganada, 949, TextEncoding::Cp949, &out), kNoErr);
    EXPECT_EQ(out, kCp949Ganada);
}

}  // namespace
}  // namespace lc::filtermgr
