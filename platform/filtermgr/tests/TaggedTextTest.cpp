/*
 * Tests the tagged-text format first as plain functions, writing tokens to a string and parsing
 * them back, then through the filter manager with a real file. One list of sample tokens serves
 * both routes, so each has to return the same codes, values and payloads. The remaining tests pin
 * down how long text is cut, how a text tag merges with its surroundings, and that a malformed
 * file yields no tokens.
 */
#include "platform/filtermgr/TaggedText.h"

#include "platform/base/CodePage.h"
#include "platform/filtermgr/FilterManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace lc::filtermgr {
namespace {

namespace fs = std::filesystem;

// Builds a token that carries a value unless told otherwise, although the struct's own default is
// a token without one.
TaggedToken Tok(std::uint16_t code, std::int32_t value, std::string payload = {},
                bool hasValue = true)
{
    TaggedToken t;
    t.code = code;
    t.value = value;
    t.payload = std::move(payload);
    t.hasValue = hasValue;
    return t;
}

// Keeps the rule that a text token's value is its byte count + 1: "aBCd" gets 5.
TaggedToken Text(const std::string& text)
{
    return Tok(61, static_cast<std::int32_t>(text.size() + 1), text);
}

// Compares hasValue too, so a token written as a bare code differs from one with the value 0.
bool operator==(const TaggedToken& a, const TaggedToken& b)
{
    return a.code == b.code && a.value == b.value && a.payload == b.payload &&
           a.hasValue == b.hasValue;
}

// Every token the import reads and the export writes, with payloads of every byte value.
std::vector<TaggedToken> EveryKindOfToken()
{
    std::string allBytes;
    for (int b = 0; b < 256; ++b)
        allBytes.push_back(static_cast<char>(b));
    // The text tokens are kept apart by other tokens, because adjoining text would be read back as
    // one token and the counts would differ. Code 65535 and the lowest 32-bit value test the ends
    // of the ranges; that value is written as a subtraction because 2147483648 does not fit an
    // int.
    std::vector<TaggedToken> tokens = {
        Tok(77, 2, std::string(132, 'F')),           // font table
        Tok(78, 1, std::string(41, '\x01')),         // colour table
        Tok(70, 5, "Body"), Tok(72, 8, "Heading"), Tok(73, 1, ""), Tok(71, 0, {}, false),
        Tok(58, 5, "Body"), Tok(8, 1), Tok(9, 24), Tok(10, 0x0101), Tok(16, -1), Tok(19, -30),
        Tok(44, 0, {}, false), Tok(34, 2, std::string(12, '\x07')),
        Tok(56, 70, std::string(70, '\0')), Tok(82, 76, allBytes.substr(180, 76)),
        Tok(74, 160, allBytes.substr(0, 160)), Tok(96, 2, "\x05"),
        Text("a <tag> \\ back"), Tok(11, 5), Text("\t\x0A\x04\x05\x06\x0B\x7F\xB0\xA1\r"),
        Tok(3, 0, {}, false), Tok(15, 4, "Red"), Tok(65535, -2147483647 - 1, allBytes),
        Text("end\r"), Tok(3, 0, {}, false),
    };
    return tokens;
}

// The sizes are compared with ASSERT before the loop, since it indexes both lists by the same i.
TEST(TaggedText, EveryTokenAndPayloadRoundTrips)
{
    const std::vector<TaggedToken> tokens = EveryKindOfToken();
    std::string file;
    WriteTaggedText(tokens, &file);
    EXPECT_TRUE(IsTaggedText(file));
    std::vector<TaggedToken> back;
    ASSERT_EQ(ParseTaggedText(file, 949, &back), kNoErr);
    ASSERT_EQ(back.size(), tokens.size());
    for (std::size_t i = 0; i < tokens.size(); ++i)
        EXPECT_TRUE(back[i] == tokens[i]) << "token " << i << " code " << tokens[i].code;
}

// The text has 1 + 600 * 2 = 1201 bytes. The first token takes 1021 of them and the second the
// other 180, so its value is 181.
TEST(TaggedText, LongTextIsCutWithoutSplittingADoubleByteCharacter)
{
    std::string text = "a";
    for (int i = 0; i < 600; ++i)
        text += "\xB0\xA1";
    std::string file;
    WriteTaggedText({Text(text)}, &file);
    std::vector<TaggedToken> back;
    ASSERT_EQ(ParseTaggedText(file, 949, &back), kNoErr);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].payload.size(), 1021u);   // 1 + 510 pairs: the next pair would pass 1,022
    EXPECT_EQ(back[0].payload + back[1].payload, text);
    EXPECT_EQ(back[1].value, static_cast<std::int32_t>(back[1].payload.size() + 1));
}

// The payload 42 43 is "BC" and joins the text on both sides into one token. The 5000 in the tag
// is not kept: the value is counted anew as 4 + 1.
TEST(TaggedText, ATextTagIsText)
{
    std::vector<TaggedToken> back;
    ASSERT_EQ(ParseTaggedText(std::string(kTaggedSignature) + "a<61 5000 #2 4243>d<3>", 949, &back),
              kNoErr);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_TRUE(back[0] == Text("aBCd"));
}

// Several of these bodies begin with good text or a readable code, yet nothing of them may be
// handed out.
TEST(TaggedText, MalformedFilesAreRefusedWhole)
{
    const std::string sig(kTaggedSignature);
    const char* const bad[] = {
        "<9 24",                  // tag not closed
        "<x>",                    // code not a number
        "<70000>",                // code past 16 bits
        "<9 99999999999>",        // value past 32 bits
        "<61 3 #2 41>",           // fewer hex digits than the length says
        "<61 3 #1 4142>",         // more
        "<61 3 #1 4G>",           // not hex
        "<61 3 2 41>",            // no length mark
        "ab\\q",                  // unknown escape
        "ab\\x4",                 // short escape
        "ab\\",                   // escape at the end
    };
    for (const char* body : bad) {
        // Filled beforehand, so that an empty vector afterwards shows it was cleared and not
        // merely left alone.
        std::vector<TaggedToken> out = {Text("kept?")};
        EXPECT_EQ(ParseTaggedText(sig + body, 949, &out), kErrRefused) << body;
        EXPECT_TRUE(out.empty()) << body;
    }
    std::vector<TaggedToken> out;
    // Text without the signature is refused as well, not taken as untagged text.
    EXPECT_EQ(ParseTaggedText("plain text", 949, &out), kErrRefused);
}

// Copies each token's bytes into a string of its own. hasValue is set to true for every token,
// which is why the round trip below does not compare it.
lc::ErrCode Collect(void* state, const FmToken& token)
{
    auto* seen = static_cast<std::vector<TaggedToken>*>(state);
    seen->push_back(Tok(token.code, token.value,
                        std::string(reinterpret_cast<const char*>(token.data), token.size)));
    return kNoErr;
}

// Picks the export call by the token's shape: a bare code, a value without payload, or a value
// with payload. A text token takes the last route even when empty. The first error ends the run
// and is returned.
lc::ErrCode ProduceEveryToken(void*, FmTokenSink* sink)
{
    if (lc::ErrCode err = FmExportBegin(sink); err != kNoErr)
        return err;
    for (const TaggedToken& t : EveryKindOfToken()) {
        const lc::ErrCode err =
            !t.hasValue ? FmExportCode(sink, t.code)
            : t.payload.empty() && t.code != kTokenText
                ? FmExportAttribute(sink, t.code, t.value)
                : FmExportValueData(sink, t.code, t.value, t.payload.data(),
                                    static_cast<std::uint32_t>(t.payload.size()));
        if (err != kNoErr)
            return err;
    }
    return FmExportEnd(sink);
}

// Opens a manager without registering handlers, since the test calls FmRunTextImport and
// FmRunExport directly.
class TaggedFilterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetSystemCodePage(949);
        m_dir = fs::temp_directory_path() / ("fmtag-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        // An ASSERT failure here ends SetUp and the test body is skipped, but TearDown still runs.
        ASSERT_EQ(FmOpen(kFmVersion, 0, 1, nullptr, nullptr, &m_fm), kNoErr);
        ASSERT_EQ(FmFinishRegistration(m_fm), kNoErr);
    }
    void TearDown() override
    {
        EXPECT_EQ(FmClose(m_fm), kNoErr);
        fs::remove_all(m_dir);
    }
    HFILTERMGR m_fm = 0;
    fs::path m_dir;
};

// Out through the filter manager's tagged export and back through its import: the tokens
// the program handed over, the tagged filter named by its registered name.
TEST_F(TaggedFilterTest, AnExportThroughTheTaggedFilterImportsAsTheSameTokens)
{
    FilterEntry entry;
    ASSERT_EQ(FmFilterEntry(m_fm, kFilterTagged + 100, &entry), kNoErr);
    EXPECT_EQ(entry.name, "Leafcraft Tagged Text");
    HTRANSFER out = 0;
    ASSERT_EQ(FmBeginTransfer(m_fm, kFmExport, &out), kNoErr);
    // The export filter is named by the same id whose entry was looked up above, kFilterTagged +
    // 100.
    ASSERT_EQ(FmSetTransferFilter(out, kAttrFilter, kFilterTagged + 100, 64), kNoErr);
    const std::string path = (m_dir / "story.tag").string();
    ASSERT_EQ(FmRunExport(out, path.c_str(), nullptr, &ProduceEveryToken), kNoErr);
    ASSERT_EQ(FmEndTransfer(out), kNoErr);

    // No filter is set on this transfer, so the import has to recognise the file by itself; the
    // source name checked below shows that it did.
    HTRANSFER in = 0;
    ASSERT_EQ(FmBeginTransfer(m_fm, kFmImport, &in), kNoErr);
    std::vector<TaggedToken> seen;
    ASSERT_EQ(FmRunTextImport(in, path.c_str(), 0, &seen, &Collect), kNoErr);
    std::string source;
    ASSERT_EQ(FmTransferText(in, kAttrSourceName, &source), kNoErr);
    EXPECT_EQ(source, "Leafcraft Tagged Text");
    ASSERT_EQ(FmEndTransfer(in), kNoErr);
    // The list is built again from constants, so it equals the one the producer sent.
    const std::vector<TaggedToken> sent = EveryKindOfToken();
    ASSERT_EQ(seen.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(seen[i].code, sent[i].code) << i;
        EXPECT_EQ(seen[i].payload, sent[i].payload) << i;
        // A bare code carries no value in the file, so the value delivered for it is left
        // unchecked.
        if (sent[i].hasValue) {
            EXPECT_EQ(seen[i].value, sent[i].value) << i;
        }
    }
}

}  // namespace
}  // namespace lc::filtermgr
