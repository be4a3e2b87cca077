/*
 * Checks the coders that turn control characters into caret codes and back, under code page 949
 * and with the Korean code tables loaded. The fixture puts both in place before each test and
 * undoes them afterwards. Most checks pass through Run, which calls one coder on a guarded buffer
 * and returns the text it wrote. The tests cover the round trip, the differences between the
 * decoders, short destinations and refused calls.
 */
#include "foundation/CaretCodes.h"

#include "foundation/ResourceStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/CodePage.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/resources/Resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace lc {
namespace {

// The code tables are those of the Korean resource library (resources/ko/textcodes.lcr).
class CaretCodesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Read before it is replaced, so that TearDown can put it back; the code page is not held
        // by the fixture and would otherwise carry over into later tests.
        m_codePageBefore = GetSystemCodePage();
        SetSystemCodePage(949);
        // A failed load ends SetUp here and the test body is not run, but TearDown still is.
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        m_library = m_resources.Module();
    }
    void TearDown() override
    {
        EXPECT_EQ(m_resources.Release(), lc::kNoErr);
        SetSystemCodePage(m_codePageBefore);
    }

    using Coder = ErrCode (*)(const char*, char*, std::int32_t);
    static std::string Run(Coder coder, const std::string& in, std::int32_t size)
    {
        // One byte longer than the coder is told, and filled with 'x': the last byte shows a write
        // past the size, and the filling shows a missing terminator as trailing letters.
        std::string out(static_cast<std::size_t>(size) + 1, 'x');
        EXPECT_EQ(coder(in.c_str(), out.data(), size), kNoErr);
        EXPECT_EQ(out[static_cast<std::size_t>(size)], 'x');   // nothing past the size
        return out.substr(0, std::strlen(out.c_str()));
    }

private:
    std::uint32_t m_codePageBefore = 0;
    lc::testres::ScopedResourceModule m_resources;
    HMODULE m_library = kNullHandle;
};

// Every byte value that can stand in a text, once, between letters and hangul syllables.
std::string EveryByteText()
{
    std::string text = "\xC7\xD1 ^";   // a syllable, a space and a caret
    // Starts at 1 because a zero byte would end the C string that Run passes on.
    for (int b = 1; b < 0x80; ++b) {
        text += static_cast<char>(b);
        text += "\xB1\xDB";
    }
    // Makes 26 leads with 12 trails each. The trails 0x41, 0x52, 0x63 and 0x74 are also ASCII
    // letters, so a coder that went byte by byte would take them for characters of their own.
    for (int lead = 0x81; lead <= 0xFE; lead += 5)
        for (int trail = 0x41; trail <= 0xFE; trail += 17) {
            text += static_cast<char>(lead);
            text += static_cast<char>(trail);
        }
    return text;
}

TEST_F(CaretCodesTest, EncodedTextsReadBack)
{
    const std::string text = EveryByteText();
    // Room for every byte to become two, plus the terminator.
    const auto size = static_cast<std::int32_t>(text.size() * 2 + 1);
    const std::string encoded = Run(&EncodeCaretCodes, text, size);
    EXPECT_NE(encoded.find("^t"), std::string::npos);
    EXPECT_NE(encoded.find("^^"), std::string::npos);
    EXPECT_EQ(encoded.find('\t'), std::string::npos);
    EXPECT_EQ(Run(&DecodeCaretCodes, encoded, size), text);
    // DecodeCaretCodesIndex is not asked to read the text back, since it knows fewer codes:
    // DecodersDiffer shows it turning "^p" into a plain "p".
    EXPECT_EQ(Run(&DecodeCaretCodesFind, encoded, size), text);
}

TEST_F(CaretCodesTest, DecodersDiffer)
{
    struct Case {
        Coder coder;
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {&DecodeCaretCodes, "a^pb^T^#", "a\rb\t\x18"},
        {&DecodeCaretCodes, "^x^?", "x?"},               // no code: the letter itself
        {&DecodeCaretCodesIndex, "a^pb^n^#^t", "apbn#\t"},
        {&DecodeCaretCodesFind, "^?^w^$", "\x01\x02\x17"},
        {&DecodeCaretCodes, "ab^", "ab"},                // a caret that ends the text
        {&DecodeCaretCodes, "^\xB0\xA1", "\xB0\xA1"},    // before a syllable it stands for nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.coder, c.in, 64), c.out) << c.in;
}

TEST_F(CaretCodesTest, ShortDestinations)
{
    struct Case {
        Coder coder;
        const char* in;
        std::int32_t size;
        const char* out;
    };
    // The size counts the terminator. "a" followed by a tab needs four bytes once encoded, so with
    // three only the "a" is written, and the third byte stays unused.
    const Case cases[] = {
        {&EncodeCaretCodes, "ab", 2, "a"},
        {&EncodeCaretCodes, "\t", 2, ""},                  // never half a code
        {&EncodeCaretCodes, "a\t", 3, "a"},
        {&EncodeCaretCodes, "a\xB0\xA1", 3, "a"},          // never half a character
        {&EncodeCaretCodes, "x", 1, ""},
        {&DecodeCaretCodes, "a\xB0\xA1", 3, "a"},
        {&DecodeCaretCodes, "^t^t", 2, "\t"},
        {&DecodeCaretCodes, "abc", 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.coder, c.in, c.size), c.out) << c.in << " in " << c.size;
}

TEST_F(CaretCodesTest, RefusalsLeaveTheDestination)
{
    char out[8] = "keep";
    EXPECT_EQ(EncodeCaretCodes(nullptr, out, 8), kErrRefused);
    EXPECT_EQ(DecodeCaretCodes("a", out, 0), kErrRefused);
    EXPECT_EQ(DecodeCaretCodes("a", nullptr, 8), kErrRefused);
    // Comes after the argument checks, which are thus made with the tables still present. From
    // here on the calls fail for want of tables alone.
    SetResourceModules(kNullHandle, kNullHandle);   // no code tables
    EXPECT_NE(EncodeCaretCodes("a\t", out, 8), kNoErr);
    EXPECT_NE(DecodeCaretCodes("a^t", out, 8), kNoErr);
    EXPECT_NE(DecodeCaretCodesIndex("a^t", out, 8), kNoErr);
    // The failing texts begin with a plain "a", so an untouched buffer shows that nothing is
    // written before the failure is known.
    EXPECT_STREQ(out, "keep");
}

}  // namespace
}  // namespace lc
