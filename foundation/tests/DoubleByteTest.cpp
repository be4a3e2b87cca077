/*
 * Checks the double-byte text routines from two sides: against iconv, which acts as an independent
 * reader of the same code pages, and against tables of hand-picked codes with known answers.
 * Random text is encoded by iconv and split into characters by iconv, and the byte-kind, stepping
 * and copying tests compare the routines with that text. The base fixture makes code page 949
 * current and resets the module's state on both sides of a test, because font -1 stands for the
 * current script. A second fixture builds on it and puts the text in a store in memory, so that
 * range copies run across block borders and into injected store errors.
 */
#include "foundation/DoubleByte.h"

#include "foundation/Scripts.h"
#include "platform/base/CodePage.h"
#include "platform/memory/Memory.h"
#include "platform/store/Store.h"
#include "platform/store/tests/StoreTestSupport.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <cctype>
#include <cstring>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace lc {
namespace {

// A text of one script's code page made by iconv, and where its characters start as iconv
// reads them back.
struct GeneratedText {
    // Stays empty, as does starts, when iconv lacks the code page or cannot read its own output
    // back, so callers test starts before they use the text.
    std::string bytes;
    // The closing entry lets character i be measured as starts[i + 1] - starts[i], the last one
    // included. N characters give N + 1 entries.
    std::vector<std::int32_t> starts;   // every character start, then bytes.size()
};

// Owns one conversion descriptor from construction to destruction. Ok() has to be true before
// either convert method is called.
class Iconv {
public:
    // iconv_open takes the target encoding first, and so does this constructor. It reports failure
    // as the value -1 cast to iconv_t, not as null.
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Iconv()
    {
        // A failed open leaves nothing to close, and -1 is no valid argument for iconv_close.
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
    }
    // A copy would close the same descriptor a second time.
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool Ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts `in` whole; false when iconv refuses any of it.
    bool Convert(const std::string& in, std::string* out)
    {
        // A call without buffers puts the descriptor back in its initial state, so a refused
        // conversion before this one leaves no trace in it.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        // This caps the result at 64 bytes. Longer output makes iconv fail, and Convert then
        // returns false, so sample lines must stay within that size once encoded.
        char buffer[64];
        // iconv's signature wants a non-const pointer, although it only reads the input.
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        // A positive return counts irreversible conversions and is accepted; only -1 or input left
        // over is a refusal.
        if (iconv(m_cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1) ||
            srcLeft != 0)
            return false;
        // dstLeft is what remains free, so the difference is the number of bytes written. On
        // failure `out` keeps its old contents.
        out->assign(buffer, sizeof buffer - dstLeft);
        return true;
    }

    // Converts one character of `in` from `at` into 4 bytes of UTF-32: the number of bytes
    // it took, 0 when iconv cannot read one.
    std::size_t ConvertOne(const std::string& in, std::size_t at)
    {
        // Room for exactly one UTF-32 character is what makes iconv stop after one. With more
        // input waiting it reports a full buffer as an error, so the return value is ignored and a
        // filled buffer is the sign of success. For "A\xB0\xA1" in CP949 read from offset 1, the
        // result is 2.
        char buffer[4];
        char* src = const_cast<char*>(in.data()) + at;
        std::size_t srcLeft = in.size() - at;
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        const std::size_t before = srcLeft;
        iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
        return dstLeft == 0 ? before - srcLeft : 0;
    }

private:
    iconv_t m_cd;
};

// Lowest byte first and without a byte order mark, to match "UTF-32LE": U+AC00 becomes 00 AC 00
// 00.
std::string Utf32(char32_t c)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[static_cast<std::size_t>(i)] = static_cast<char>((c >> (8 * i)) & 0xFF);
    return s;
}

// `count` characters drawn at random from the code points of ASCII, CJK punctuation, kana,
// hangul, ideographs, full-width and half-width forms that the code page can encode.
GeneratedText Generate(const char* codePage, int count, std::uint32_t seed)
{
    // Returned as it is, with starts empty, if either direction cannot be opened.
    GeneratedText text;
    Iconv encode(codePage, "UTF-32LE");
    Iconv decode("UTF-32LE", codePage);
    if (!encode.Ok() || !decode.Ok())
        return text;
    // Both ends are inclusive, as uniform_int_distribution takes them.
    struct Block {
        char32_t first;
        char32_t last;
    };
    // The block is drawn before the character, so the 95 ASCII characters come up about as often
    // as the 20902 ideographs are tried. That keeps one-byte and two-byte characters well mixed.
    static constexpr Block kBlocks[] = {
        {0x20, 0x7E},     {0x2010, 0x2312}, {0x3000, 0x30FF}, {0x3131, 0x318E},
        {0x4E00, 0x9FA5}, {0xAC00, 0xD7A3}, {0xFF01, 0xFF9F},
    };
    // The seed is fixed by the caller, so a failure can be repeated with the same standard
    // library. The distributions may yield other text under another library.
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> pickBlock(0, std::size(kBlocks) - 1);
    // Here starts serves only as a counter of accepted characters. A draw that the code page
    // cannot encode is not counted, so the loop ends with exactly `count` characters.
    while (static_cast<int>(text.starts.size()) < count) {
        const Block& block = kBlocks[pickBlock(random)];
        std::uniform_int_distribution<char32_t> pick(block.first, block.last);
        std::string encoded;
        if (!encode.Convert(Utf32(pick(random)), &encoded) || encoded.empty())
            continue;
        text.starts.push_back(static_cast<std::int32_t>(text.bytes.size()));
        text.bytes += encoded;
    }
    // The boundaries come from reading the text back one character at a time.
    text.starts.clear();
    // Each step begins where the last character ended, so a single wrong length would shift what
    // follows. Unreadable bytes give up the whole text instead of returning partial boundaries.
    for (std::size_t at = 0; at < text.bytes.size();) {
        const std::size_t taken = decode.ConvertOne(text.bytes, at);
        if (taken == 0)
            return GeneratedText{};
        text.starts.push_back(static_cast<std::int32_t>(at));
        at += taken;
    }
    text.starts.push_back(static_cast<std::int32_t>(text.bytes.size()));
    return text;
}

// Pairs the script code that the tested routines take with the name under which iconv knows the
// same code page.
struct ScriptCase {
    std::int16_t script;
    const char* codePage;
};
constexpr ScriptCase kScripts[] = {
    {kScriptJapanese, "CP932"},
    {kScriptTraditionalChinese, "CP950"},
    {kScriptKorean, "CP949"},
    {kScriptSimplifiedChinese, "CP936"},
};

class DoubleByteTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The code page is a process-wide setting, so the value found here is put back in
        // TearDown.
        m_codePageBefore = GetSystemCodePage();
        // Korean becomes the current script, which is what GetDBCSByteKind and calls with font -1
        // are expected to use.
        SetSystemCodePage(949);
        ResetDoubleByteState();
    }
    void TearDown() override
    {
        // Tests such as LineBreaks install a table and do not remove it themselves; they leave
        // that to this reset.
        ResetDoubleByteState();
        SetSystemCodePage(m_codePageBefore);
    }

private:
    std::uint32_t m_codePageBefore = 0;
};

TEST_F(DoubleByteTest, ByteKindsAgreeWithIconvBoundaries)
{
    for (const ScriptCase& c : kScripts) {
        SCOPED_TRACE(c.codePage);
        // Adding the script to the seed gives each code page its own sequence of draws.
        const GeneratedText text = Generate(c.codePage, 4000, 25u + static_cast<unsigned>(c.script));
        // 4000 characters give 4001 starts. An empty text from a failed iconv stops here too.
        ASSERT_GT(text.starts.size(), 4000u);
        // Bytes start out as single, and two-byte characters then overwrite their pair.
        std::vector<std::int16_t> expected(text.bytes.size(), kByteSingle);
        int doubles = 0;
        for (std::size_t i = 0; i + 1 < text.starts.size(); ++i) {
            const std::int32_t start = text.starts[i];
            const std::int32_t length = text.starts[i + 1] - start;
            ASSERT_LE(length, 2);
            if (length == 2) {
                expected[static_cast<std::size_t>(start)] = kByteLead;
                expected[static_cast<std::size_t>(start) + 1] = kByteTrail;
                ++doubles;
            }
        }
        // Without enough two-byte characters the comparison below would pass while proving little.
        EXPECT_GT(doubles, 1000);
        // Offsets are asked for one by one, trail bytes included. A trail byte may have the value
        // of an ASCII letter, as in CP932 where 83 41 is one katakana, so the byte's value alone
        // does not settle its kind.
        for (std::size_t at = 0; at < text.bytes.size(); ++at)
            ASSERT_EQ(GetDBCSByteKindCP(c.script, text.bytes.data(), static_cast<std::int32_t>(at)),
                      expected[at])
                << "offset " << at;
        // The script of the latest lookup is remembered, so it must be the one just passed in.
        EXPECT_EQ(GetLastByteKindScript(), c.script);
    }
}

TEST_F(DoubleByteTest, SteppingVisitsIconvBoundariesBothWays)
{
    for (const ScriptCase& c : kScripts) {
        SCOPED_TRACE(c.codePage);
        const GeneratedText text = Generate(c.codePage, 3000, 7u * static_cast<unsigned>(c.script));
        ASSERT_FALSE(text.starts.empty());
        const char* bytes = text.bytes.data();
        const auto length = static_cast<std::int32_t>(text.bytes.size());

        // Starts with 0 and takes in each offset reached, the last being the text length, so it
        // has the same shape as starts.
        std::vector<std::int32_t> forward{0};
        for (std::int32_t at = 0; at < length;)
            forward.push_back(at = NextCharOffset(c.script, bytes, length, at));
        EXPECT_EQ(forward, text.starts);

        // Inserting at the front keeps the offsets ascending although the walk runs from the end.
        std::vector<std::int32_t> backward{length};
        for (std::int32_t at = length; at > 0;)
            backward.insert(backward.begin(), at = PrevCharOffset(c.script, bytes, length, at));
        EXPECT_EQ(backward, text.starts);

        // From any byte, the start of its character.
        std::size_t next = 1;
        for (std::int32_t at = 0; at < length; ++at) {
            // next is the index of the first start beyond `at`. The closing entry equals length,
            // and `at` stays below it, so next cannot run off the vector.
            if (at >= text.starts[next])
                ++next;
            ASSERT_EQ(CharStartAt(c.script, bytes, length, at), text.starts[next - 1])
                << "offset " << at;
        }
    }
}

TEST_F(DoubleByteTest, ByteKindEdges)
{
    const char text[] = "AB\xB0\xA1";   // two letters and a hangul syllable
    EXPECT_EQ(GetDBCSByteKindCP(kScriptKorean, text, 0), kByteSingle);
    EXPECT_EQ(GetDBCSByteKindCP(kScriptKorean, text, 1), kByteSingle);
    EXPECT_EQ(GetDBCSByteKindCP(kScriptKorean, text, 2), kByteLead);
    EXPECT_EQ(GetDBCSByteKindCP(kScriptKorean, text, 3), kByteTrail);
    EXPECT_EQ(GetDBCSByteKind(text, 3), kByteTrail);   // the current script is Korean
    EXPECT_EQ(GetDBCSByteKindCP(kScriptRoman, text, 3), kByteSingle);
    // Null text counts as single at whatever offset is asked for, here 3.
    EXPECT_EQ(GetDBCSByteKindCP(kScriptKorean, nullptr, 3), kByteSingle);

    // A lead byte that ends the text is a character of its own when stepping.
    const char cut[] = "A\xB0";
    EXPECT_EQ(NextCharOffset(kScriptKorean, cut, 2, 1), 2);
    EXPECT_EQ(PrevCharOffset(kScriptKorean, cut, 2, 2), 1);
    // An offset beyond the end is pulled back to the length: 5 becomes 2.
    EXPECT_EQ(CharStartAt(kScriptKorean, cut, 2, 5), 2);
    // Stepping back from the beginning stays at 0.
    EXPECT_EQ(PrevCharOffset(kScriptKorean, cut, 2, 0), 0);
}

TEST_F(DoubleByteTest, FullWidthFormsAreTheCodePagesOwn)
{
    // Letters and digits: the full-width form iconv reads back is U+FF10.. / U+FF21.. / U+FF41..
    for (const ScriptCase& c : kScripts) {
        SCOPED_TRACE(c.codePage);
        Iconv decode("UTF-32LE", c.codePage);
        ASSERT_TRUE(decode.Ok());
        // The space, 32, is left out because it breaks the pattern of the letters, and is tested
        // on its own below.
        for (int b = 33; b <= 126; ++b) {
            const auto byte = static_cast<std::uint8_t>(b);
            const std::uint16_t full = HalfToFullWidth(c.script, byte);
            // Zero means that the script has no full-width form for this byte, as for '^' in
            // Traditional Chinese.
            if (full == 0)
                continue;
            // The code holds the lead byte in its high half, and the text needs that byte first.
            const std::string code{static_cast<char>(full >> 8), static_cast<char>(full & 0xFF)};
            std::string utf32;
            const bool alnum = std::isalnum(b) != 0;
            // Only letters and digits have to sit at U+FEE0 plus the byte: 'A', 0x41, gives
            // U+FF21. A punctuation mark may map to a different character.
            if (alnum) {
                ASSERT_TRUE(decode.Convert(code, &utf32)) << b;
                EXPECT_EQ(utf32, Utf32(static_cast<char32_t>(0xFEE0 + b))) << b;
            }
            // Every form that has a way back leads back to its byte.
            const std::uint8_t half = FullToHalfWidth(c.script, full);
            // For a letter or digit a missing way back is a failure, while a punctuation mark may
            // lack one.
            if (half != 0 || alnum) {
                EXPECT_EQ(half, byte) << b;
            }
        }
    }
    EXPECT_EQ(HalfToFullWidth(kScriptJapanese, 'A'), 0x8260);
    EXPECT_EQ(HalfToFullWidth(kScriptTraditionalChinese, 'A'), 0xA2CF);
    EXPECT_EQ(HalfToFullWidth(kScriptKorean, 'A'), 0xA3C1);
    // The space is the ideographic space, both ways (0xA3A0 is no character).
    for (const std::int16_t script : {kScriptKorean, kScriptSimplifiedChinese}) {
        // By the letters' pattern, 0xA380 plus the byte, 'A' gives 0xA3C1 and the space would give
        // 0xA3A0, so it needs a case of its own.
        EXPECT_EQ(HalfToFullWidth(script, ' '), 0xA1A1);
        EXPECT_EQ(FullToHalfWidth(script, 0xA1A1), ' ');
        EXPECT_EQ(FullToHalfWidth(script, 0xA3A0), 0);
    }
    EXPECT_EQ(HalfToFullWidth(kScriptTraditionalChinese, '^'), 0);
    EXPECT_EQ(HalfToFullWidth(kScriptTraditionalChinese, 200), 0);
    EXPECT_EQ(HalfToFullWidth(kScriptRoman, 'A'), 0);
    EXPECT_EQ(FullToHalfWidth(kScriptKorean, 0xA3C1), 'A');
    EXPECT_EQ(FullToHalfWidth(kScriptJapanese, 0x8281), 'a');
    EXPECT_EQ(FullToHalfWidth(kScriptJapanese, 0x8168), '"');
    EXPECT_EQ(FullToHalfWidth(kScriptKorean, 0xB0A1), 0);
}

TEST_F(DoubleByteTest, CharKinds)
{
    struct Case {
        std::int16_t script;
        const char* text;
        std::int16_t kind;
    };
    // The script decides as much as the bytes do: B0 A1 is a hangul syllable in Korean, an
    // ideograph in Simplified Chinese and a plain single in Roman.
    const Case cases[] = {
        {kScriptKorean, "\xB0\xA1", kCharHangul},         // hangul syllable
        {kScriptKorean, "\xA4\xA1", kCharHangulJamo},
        {kScriptKorean, "\xA3\xC1", kCharFullWidthAlnum},
        {kScriptKorean, "\xA1\xA1", kCharSymbol},
        {kScriptKorean, "\xCA\xA1", kCharIdeograph},      // hanja
        {kScriptKorean, "a", kCharSingle},
        {kScriptJapanese, "\x82\xA0", kCharHiragana},
        {kScriptJapanese, "\x83\x41", kCharKatakana},
        {kScriptJapanese, "\x81\x5B", kCharProlongedSound},
        {kScriptJapanese, "\xB1", kCharHalfWidthKana},
        {kScriptJapanese, "\x88\x9F", kCharIdeograph},
        {kScriptTraditionalChinese, "\xA2\xCF", kCharFullWidthAlnum},
        {kScriptSimplifiedChinese, "\xB0\xA1", kCharIdeograph},
        {kScriptRoman, "\xB0\xA1", kCharSingle},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetDBCSCharKind(c.script, c.text), c.kind) << c.script << " " << c.text;
}

TEST_F(DoubleByteTest, SubstituteChars)
{
    // The result depends on script and code together: 160 gives 10 in Japanese but 9 in Korean. A
    // code without a substitute, such as 'x', comes back unchanged.
    EXPECT_EQ(GetSubstituteChar(kScriptRoman, 10), 147);
    EXPECT_EQ(GetSubstituteChar(kScriptRoman, 11), 148);
    EXPECT_EQ(GetSubstituteChar(kScriptJapanese, 11), '"');
    EXPECT_EQ(GetSubstituteChar(kScriptJapanese, 160), 10);
    EXPECT_EQ(GetSubstituteChar(kScriptKorean, 160), 9);
    EXPECT_EQ(GetSubstituteChar(kScriptKorean, 'x'), 'x');
}

TEST_F(DoubleByteTest, Classes)
{
    struct Case {
        std::int16_t script;   // the current script
        std::uint16_t code;
        std::int16_t flags;
        std::int32_t cls;
    };
    // Flags can change the class of one and the same code: Japanese 0x8141 is closing punctuation
    // without flags and a full stop with kClassifyStops.
    const Case cases[] = {
        {kScriptKorean, '(', 0, kClassOpening},
        {kScriptKorean, 9, 0, kClassOther},
        {kScriptKorean, ' ', 0, kClassSpace},
        {kScriptKorean, 20, 0, kClassIdeograph},
        {kScriptKorean, '.', 0, kClassExclamation},
        {kScriptKorean, 'a', 0, kClassOther},
        {kScriptKorean, 0xCAA1, 0, kClassIdeograph},         // hanja
        {kScriptKorean, 0xA1A1, 0, kClassIdeographicSpace},
        {kScriptKorean, 0xA1B4, 0, kClassOpening},           // bit 7 set, flag not given
        {kScriptKorean, 0xA1B4, kClassifyNoBit7, kClassIdeograph},
        {kScriptJapanese, '.', 0, kClassOther},
        {kScriptJapanese, '!', kClassifyJapaneseBytes, kClassOther},
        {kScriptJapanese, 0xA7, 0, kClassSmallKana},         // half-width small a
        {kScriptJapanese, 0x8141, 0, kClassClosing},
        {kScriptJapanese, 0x8141, kClassifyStops, kClassFullStop},
        {kScriptJapanese, 0x8144, kClassifyNoBit7, kClassIdeograph},
    };
    for (const Case& c : cases) {
        // ClassifyChar is called with font -1, so the case's script has to be made current first.
        // The table uses only Japanese and Korean.
        SetSystemCodePage(c.script == kScriptJapanese ? 932 : 949);
        const std::int32_t classified = ClassifyChar(-1, c.code, c.flags);
        // One return value carries both the class and the original code, and both parts must
        // survive the packing.
        EXPECT_EQ(ClassOf(classified), c.cls) << std::hex << c.code;
        EXPECT_EQ(CodeOf(classified), c.code);
    }
    // The last case ran under code page 932, which is why Japanese is expected in the first slot.
    std::int16_t scripts[2];
    GetClassifiedScripts(scripts);
    EXPECT_EQ(scripts[0], kScriptJapanese);
}

TEST_F(DoubleByteTest, LineBreaks)
{
    // The packed result, not the bare class, goes into CanBreakBetween, because some codes are
    // judged by more than their class.
    const auto classify = [](std::uint16_t code) { return ClassifyChar(-1, code, 0); };
    // Below class 32 always breaks.
    std::int32_t a = classify(' ');
    std::int32_t b = classify(0xCAA1);
    EXPECT_EQ(CanBreakBetween(-1, a, b, 0), 1);
    // Two ideographs: a line may break between them, as the rule sets have it.
    a = classify(0xCAA1);
    b = classify(0xCAA2);
    EXPECT_EQ(CanBreakBetween(-1, a, b, 0), 1);
    // No line ends after an opening bracket (row 34).
    a = classify('(');
    b = classify(0xCAA1);
    EXPECT_EQ(CanBreakBetween(-1, a, b, 0), 0);
    // An ideograph that the Korean bracket list makes an opening bracket (row 34, where an
    // ideograph's row 33 would break).
    a = classify(0xA15D);
    b = classify(0xCAA1);
    // The class stays ideograph here. The bracket list acts on the code inside CanBreakBetween, so
    // a caller that passed on the class alone would lose this case.
    EXPECT_EQ(ClassOf(a), kClassIdeograph);
    EXPECT_EQ(CanBreakBetween(-1, a, b, 0), 0);
    // With the flag a second class of 36 counts as 33: row 32 differs in those columns.
    SetSystemCodePage(932);
    a = classify('a');
    b = classify(0x829F);   // small hiragana a
    ASSERT_EQ(ClassOf(b), kClassSmallKana);
    EXPECT_EQ(CanBreakBetween(-1, a, b, 0), 0);
    EXPECT_EQ(CanBreakBetween(-1, a, b, 1), 1);
    // Classes above 43 go through the rule set's table.
    SetSystemCodePage(949);
    a = classify(0xA1A4);   // class 47
    b = classify(0xCAA1);
    ASSERT_EQ(ClassOf(a), 47);
    EXPECT_EQ(CanBreakBetween(-1, a, b, 0), 1);   // 47 -> 33 until a table is set
    // The four entries serve classes 44 to 47, so class 47 takes entry 47 - 44 = 3, which is 34.
    // The answer then turns from break to no break, as after an opening bracket.
    const std::uint8_t remap[4] = {35, 36, 37, 34};
    SetBreakClassRemap(remap);
    EXPECT_EQ(CanBreakBetween(-1, a, b, 0), 0);   // 47 -> 34
}

// Korean, Japanese and Chinese lines as their code pages store them: the class of every
// character, and where a line may break between two neighbours ('1' after the character).
TEST_F(DoubleByteTest, ClassesAndBreaksOfSampleLines)
{
    // breaks is one shorter than classes, since it describes the gaps between characters. In the
    // Korean line the opening quote and the syllable after it, 34 then 33, give '0', and the next
    // two syllables give '1'.
    struct Case {
        std::uint32_t codePage;
        const char* utf8;
        std::vector<std::int32_t> classes;
        const char* breaks;
    };
    const Case cases[] = {
        // "Hangul" is easy, really! (full-width exclamation mark; ASCII comma and space)
        {949, "\u201C\uD55C\uAD6D\uC5B4\u201D\uB294 \uC27D\uB2E4, \uC815\uB9D0\uFF01",
         {34, 33, 33, 33, 35, 33, 31, 33, 33, 35, 31, 33, 33, 37},
         "0110111101110"},
        // "Japanese" is the sentence. A little "quote" (small kana, vendor-row double primes).
        {932,
         "\u300C\u65E5\u672C\u8A9E\u300D\u306E\u6587\u7AE0\u3067\u3059\u3002"
         "\u3061\u3087\u3063\u3068\u301D\u5F15\u7528\u301F",
         {34, 33, 33, 33, 35, 33, 33, 33, 33, 33, 39, 33, 36, 36, 33, 34, 33, 33, 35},
         "011011111010011010"},
        // "Chinese" sentence, including (brackets). (full-width comma and brackets)
        {936,
         "\u201C\u4E2D\u6587\u201D\u53E5\u5B50\uFF0C\u5305\u62EC\uFF08\u62EC\u53F7"
         "\uFF09\u3002",
         {34, 33, 33, 35, 33, 33, 35, 33, 33, 34, 33, 33, 35, 39},
         "0101101110100"},
    };
    for (const Case& c : cases) {
        SetSystemCodePage(c.codePage);
        // Read after the code page is set, since it returns the script that is current now.
        const std::int16_t script = GetCurCodePage();
        Iconv encode(("CP" + std::to_string(c.codePage)).c_str(), "UTF-8");
        ASSERT_TRUE(encode.Ok()) << c.codePage;
        std::string bytes;
        ASSERT_TRUE(encode.Convert(c.utf8, &bytes)) << c.codePage;
        std::vector<std::int32_t> classes;
        std::string breaks;
        // No pair exists before the first character, and -1 marks that.
        std::int32_t previous = -1;
        for (std::size_t at = 0; at < bytes.size();) {
            const auto lead = static_cast<std::uint8_t>(bytes[at]);
            std::uint16_t code = lead;
            // Joins lead and trail into one code, so B0 A1 becomes 0xB0A1, and moves on to the
            // trail; the step below then leaves the character. A lead byte at the very end would
            // be classified by itself.
            if (IsLeadByteOfScript(script, lead) && at + 1 < bytes.size())
                code = static_cast<std::uint16_t>(lead << 8 | static_cast<std::uint8_t>(bytes[++at]));
            ++at;
            const std::int32_t classified = ClassifyChar(-1, code, 0);
            classes.push_back(ClassOf(classified));
            if (previous >= 0)
                breaks += CanBreakBetween(-1, previous, classified, 0) ? '1' : '0';
            previous = classified;
        }
        EXPECT_EQ(classes, c.classes) << c.codePage;
        EXPECT_EQ(breaks, c.breaks) << c.codePage;
    }
}

TEST_F(DoubleByteTest, SpecialPairs)
{
    // The first argument has the class in the upper 16 bits and the code in the lower ones, built
    // by hand here.
    EXPECT_EQ(IsSpecialClassPair((kClassOpening << 16) | 'x', 0), 1);
    EXPECT_EQ(IsSpecialClassPair((kClassClosing << 16) | 0x8141, 1), 1);
    EXPECT_EQ(IsSpecialClassPair((kClassClosing << 16) | 0x8143, 0), 1);
    // The second argument matters: the same closing 0x8143 is special with 0 and not with 1.
    EXPECT_EQ(IsSpecialClassPair((kClassClosing << 16) | 0x8143, 1), 0);
    EXPECT_EQ(IsSpecialClassPair((kClassFullStop << 16) | 0x8141, 0), 0);
}

// Stands in for a font lookup. False means an unknown font and leaves *charset untouched, and
// fonts other than 1, 2 and 99 report charset 0.
bool TestFontCharset(std::int16_t fontId, std::uint8_t* charset)
{
    if (fontId == 99)
        return false;
    *charset = fontId == 1 ? 128 : fontId == 2 ? 255 : 0;
    return true;
}

TEST_F(DoubleByteTest, FontScripts)
{
    EXPECT_EQ(GetFontCodePage(1), kScriptRoman);   // no lookup installed
    SetFontCharsetLookup(&TestFontCharset);
    // The lookup would answer charset 0 for -1, which reads as Roman for font 3 below, so Korean
    // shows that -1 means the current script.
    EXPECT_EQ(GetFontCodePage(-1), kScriptKorean);
    EXPECT_EQ(GetFontCodePage(1), kScriptJapanese);
    EXPECT_EQ(GetFontCodePage(2), kScriptKorean);   // 255: the current script
    EXPECT_EQ(GetFontCodePage(3), kScriptRoman);
    // A lookup that fails falls back to Roman and not to the current script.
    EXPECT_EQ(GetFontCodePage(99), kScriptRoman);
    // Under the current Korean script '.' would be kClassExclamation, so this result shows that
    // the font's script takes precedence.
    EXPECT_EQ(ClassOf(ClassifyChar(1, '.', 0)), kClassOther);   // a Japanese font
    SetFontCharsetLookup(nullptr);
    // Charset numbers are translated directly, so this works with the lookup removed.
    EXPECT_EQ(ScriptOfCharset(136), kScriptTraditionalChinese);
    EXPECT_EQ(ScriptOfCharset(134), kScriptSimplifiedChinese);
    EXPECT_EQ(ScriptOfCharset(2), kScriptRoman);
}

TEST_F(DoubleByteTest, EmWidthOfTheReferenceCharacter)
{
    const HDC dc = GetDC(0);
    // The widths below need a real device context, and the one obtained here is given back at the
    // end.
    ASSERT_NE(dc, 0u);
    EXPECT_GT(GetDBCSEmWidth(129, dc), 0);
    EXPECT_EQ(GetDBCSEmWidth(0, dc), 0);
    EXPECT_EQ(GetDBCSEmWidth(129, 0), 0);   // no DC: no width
    ReleaseDC(0, dc);
}

TEST_F(DoubleByteTest, IdentityTable)
{
    // The table belongs to the caller, who releases it with VMFree.
    std::uint8_t* table = NewIdentityTable();
    ASSERT_NE(table, nullptr);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(table[i], i);
    VMFree(table);
}

// A character stream of a store in memory (64 bytes a block, so texts cross blocks).
class StoredTextTest : public DoubleByteTest {
protected:
    void SetUp() override
    {
        // The base goes first so that Korean is current while the stored bytes are read. TearDown
        // undoes the steps in reverse: list, store, then base.
        DoubleByteTest::SetUp();
        ASSERT_EQ(FSCreateStore(&m_desc, &m_store), kNoErr);
        std::int16_t id = -1;
        ASSERT_EQ(FSNewList(m_store, storetest::kBytes, &id), kNoErr);
        ASSERT_EQ(FSOpenList(m_store, id, 1, &m_chars), kNoErr);
    }
    void TearDown() override
    {
        EXPECT_EQ(FSCloseList(m_chars), kNoErr);
        EXPECT_EQ(FSCloseStore(m_store, 1), kNoErr);
        DoubleByteTest::TearDown();
    }
    void Fill(const std::string& text)
    {
        ASSERT_EQ(FSInsertBytes(m_chars, -2, static_cast<std::uint32_t>(text.size()), 0,
                                text.data()),
                  kNoErr);
    }
    std::string Range(std::int32_t start, std::int32_t end, std::int32_t size, ErrCode want = kNoErr)
    {
        // The buffer is one byte larger than the size passed on, and that extra 'x' must survive,
        // so a write just past the destination is noticed.
        std::string out(static_cast<std::size_t>(size) + 1, 'x');
        EXPECT_EQ(GetStoredTextRange(m_chars, start, end, out.data(), size), want);
        EXPECT_EQ(out[static_cast<std::size_t>(size)], 'x');
        // The result ends at the terminating zero, which hides whatever filler is left after it.
        return out.substr(0, std::strlen(out.c_str()));
    }

    storetest::TestDesc m_desc;
    HSTORE m_store = 0;
    HSTORELIST m_chars = 0;
};

TEST_F(StoredTextTest, CopiesWholeCharactersAcrossBlocks)
{
    // Korean text from iconv, long enough for several blocks, with paragraph ends, markers
    // and an automatic page number among it.
    const GeneratedText generated = Generate("CP949", 300, 949);
    ASSERT_FALSE(generated.starts.empty());
    std::string text;
    // What the copy should deliver: the same characters without the control bytes, which are
    // stored but not copied.
    std::string shown;
    for (std::size_t i = 0; i + 1 < generated.starts.size(); ++i) {
        const std::string c = generated.bytes.substr(
            static_cast<std::size_t>(generated.starts[i]),
            static_cast<std::size_t>(generated.starts[i + 1] - generated.starts[i]));
        text += c;
        shown += c;
        // The first group follows character 0 and the last follows character 296, so nine groups
        // make the stored text 36 bytes longer than the shown text.
        if (i % 37 == 0)
            text += "\r\x12\x18\x1F";
    }
    Fill(text);
    const auto length = static_cast<std::int32_t>(text.size());
    // The extra byte in the size leaves room for the terminating zero.
    EXPECT_EQ(Range(0, length, length + 1), shown);
    EXPECT_EQ(Range(length, 0, length + 1), shown);          // ends in either order
    EXPECT_EQ(Range(0, length + 500, length + 1), shown);    // the range ends at the stream's end
    EXPECT_EQ(Range(length, length + 5, 16), "");

    // Short destinations hold the characters that fit whole.
    for (const std::int32_t size : {1, 2, 3, 10, 101}) {
        const std::string part = Range(0, length, size);
        // One byte is reserved for the terminating zero, so size 1 yields an empty string. Size 2
        // does as well when the first character takes two bytes.
        ASSERT_LE(part.size(), static_cast<std::size_t>(size - 1));
        EXPECT_EQ(shown.compare(0, part.size(), part), 0);
        // If the copy had stopped inside a character, CharStartAt would return an offset before
        // this end.
        const auto end = static_cast<std::int32_t>(part.size());
        EXPECT_EQ(CharStartAt(kScriptKorean, shown.data(), static_cast<std::int32_t>(shown.size()), end),
                  end) << size;
    }
}

TEST_F(StoredTextTest, RangeThatCutsACharacter)
{
    // The literal is split because a 'b' directly after \xA1 would be read as another hex digit.
    Fill("a\xB0\xA1" "b");
    EXPECT_EQ(Range(0, 2, 16), "a");        // the lead byte without its trail
    EXPECT_EQ(Range(1, 3, 16), "\xB0\xA1");
    char out[4] = "xyz";
    // With size 0 there is no room even for the terminating zero, so the call is refused and the
    // buffer stays as it was.
    EXPECT_EQ(GetStoredTextRange(m_chars, 0, 4, out, 0), kErrRefused);
    EXPECT_STREQ(out, "xyz");
}

TEST_F(StoredTextTest, StoreErrorEndsTheCopy)
{
    // At 64 bytes a block, 200 bytes cannot fit in one, so the copy has to step to another.
    Fill(std::string(200, 'k'));
    // Armed after Fill, so the insert's own store operations do not use up the count.
    FSFaults().Arm(2, FaultRepeat::Once);   // the first block reads, the step to the next fails
    const std::string part = Range(0, 200, 256, kErrSeekFailed);
    // Disarmed before TearDown, which expects the list and the store to close without error.
    FSFaults().Disarm();
    // The error is returned, yet the characters read before it remain in the destination,
    // terminated: more than none and fewer than 200.
    EXPECT_FALSE(part.empty());
    EXPECT_LT(part.size(), 200u);
    EXPECT_EQ(part, std::string(part.size(), 'k'));
}

}  // namespace
}  // namespace lc
