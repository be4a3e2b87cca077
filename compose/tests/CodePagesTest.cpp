/*
 * Checks how character class words are looked up for the system code page. Synthetic tables,
 * numbered so that a result reveals its source, show which table serves the upper half and which
 * resources are refused. The real resource is then compared with an independent decoding of the
 * same bytes. Selection reads the system code page, so a test that needs a particular one sets it
 * before selecting. Both the code page and the chosen tables outlive a test, which is why the
 * shared teardown resets them.
 */
#include "compose/CodePages.h"

#include "compose/tests/CodePageOracle.h"

#include "foundation/ResourceStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/ByteOrder.h"
#include "platform/base/CodePage.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/resources/Resources.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cwctype>
#include <utility>
#include <vector>

namespace {

// Tables whose entry c holds class word `base` + c, so a table's origin shows in every entry.
std::vector<std::uint8_t> NumberedTables(std::uint16_t count)
{
    // The layout is a two-byte little-endian count followed by the tables. An entry takes four
    // bytes with its class word in the last two, and the rest stays zero. Entry 5 of table 2
    // therefore holds 0x2005.
    std::vector<std::uint8_t> bytes(2 + count * kCodePageTableSize);
    lc::StoreLE16(bytes.data(), count);
    for (std::uint16_t t = 0; t < count; ++t)
        for (int c = 0; c < 128; ++c)
            lc::StoreLE16(bytes.data() + 2 + t * kCodePageTableSize + c * 4 + 2,
                          static_cast<std::uint16_t>(t * 0x1000 + c));
    return bytes;
}

class CodePagesTest : public testing::Test {
protected:
    // Runs after a failed assertion too, so a code page set in one test can't change which table
    // the next one selects.
    void TearDown() override
    {
        ResetCodePageTables();
        lc::SetSystemCodePage(lc::kDefaultCodePage);
    }
};

TEST_F(CodePagesTest, KindFollowsTheSystemCodePage)
{
    // Six tables are the shared lower half plus one upper half for each of the kinds 1 to 5.
    const std::vector<std::uint8_t> tables = NumberedTables(6);
    struct Case {
        std::uint32_t codePage;
        std::uint8_t kind;
    };
    for (const Case c : {Case{1252, 1}, Case{1255, 1}, Case{1256, 1}, Case{949, 1}, Case{932, 1},
                         Case{1251, 2}, Case{1250, 3}, Case{1254, 4}, Case{1253, 5}}) {
        lc::SetSystemCodePage(c.codePage);
        ASSERT_EQ(SelectCodePageTables(tables.data(), tables.size()), lc::kNoErr);
        EXPECT_EQ(GetCodePageKind(), c.kind) << c.codePage;
        EXPECT_EQ(CharClassWord(5), 5) << "the lower half is table 0";
        // Bytes from 0x80 up index the selected table from zero: for 1251, kind 2, byte 0x85 reads
        // entry 5 of table 2, which is 0x2005.
        EXPECT_EQ(CharClassWord(0x85), c.kind * 0x1000 + 5) << c.codePage;
    }
    // The last case of the loop left 1253 in force, and the code page fills the high 16 bits of
    // the word.
    EXPECT_EQ(GetSystemCodePageWord(), (1253u << 16) | 0x0408);
}

TEST_F(CodePagesTest, ATableTheResourceLacksFallsBackToKindOne)
{
    lc::SetSystemCodePage(1251);
    // Code page 1251 would take table 2, but two tables give only indexes 0 and 1. Kind 1 steps
    // in, so byte 0x80 reads entry 0 of table 1, 0x1000.
    const std::vector<std::uint8_t> two = NumberedTables(2);
    ASSERT_EQ(SelectCodePageTables(two.data(), two.size()), lc::kNoErr);
    EXPECT_EQ(GetCodePageKind(), 1);
    EXPECT_EQ(CharClassWord(0x80), 0x1000);
}

TEST_F(CodePagesTest, ADamagedResourceChangesNothing)
{
    const std::vector<std::uint8_t> good = NumberedTables(3);
    ASSERT_EQ(SelectCodePageTables(good.data(), good.size()), lc::kNoErr);
    // Three ways to be refused: a lower half with no upper half, a count of zero, and four
    // declared tables whose data ends one byte early.
    const std::vector<std::uint8_t> one = NumberedTables(1);
    std::vector<std::uint8_t> shortened = NumberedTables(4);
    shortened.resize(shortened.size() - 1);
    const std::vector<std::uint8_t> empty(2, 0);
    for (const std::vector<std::uint8_t>* bad : {&one, &empty, &std::as_const(shortened)}) {
        EXPECT_EQ(SelectCodePageTables(bad->data(), bad->size()), lc::kErrRefused);
        EXPECT_EQ(CharClassWord(0x81), 0x1001);
    }
    // A null pointer is refused even when the size claims there is data.
    EXPECT_EQ(SelectCodePageTables(nullptr, 100), lc::kErrRefused);
}

TEST_F(CodePagesTest, MissingResourceEndsStartUp)
{
    lc::SetResourceModules(0, 0);
    EXPECT_NE(InitCodePageTables(), lc::kNoErr);
    // Kind 0 lies outside the 1 to 5 that a successful selection gives.
    EXPECT_EQ(GetCodePageKind(), 0);
}

// The upper half of every kind's table against the code page's characters as iconv reads
// them; the lower half's special codes and ASCII.
TEST_F(CodePagesTest, ResourceTablesMatchTheCodePages)
{
    lc::testres::ScopedResourceModule library;
    ASSERT_EQ(library.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
    // The wide character functions below follow LC_CTYPE. The default "C" locale would not class
    // accented or Cyrillic characters as letters, so a UTF-8 locale has to be in force before the
    // loop.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    for (const std::uint32_t codePage : {1252u, 1251u, 1250u, 1254u, 1253u}) {
        lc::SetSystemCodePage(codePage);
        ASSERT_EQ(InitCodePageTables(), lc::kNoErr);
        // A resource without the wanted table would quietly give kind 1, so the kind is settled
        // before its 128 entries are compared.
        ASSERT_EQ(GetCodePageKind(), CodePageKindOf(codePage));
        CodePageOracle oracle(("CP" + std::to_string(codePage)).c_str());
        ASSERT_TRUE(oracle.Ok());
        for (int c = 128; c < 256; ++c) {
            const auto u = static_cast<wint_t>(oracle.Decode(static_cast<std::uint16_t>(c)));
            const std::uint16_t word = CharClassWord(static_cast<std::uint8_t>(c));
            const bool letter = u != 0 && std::iswalpha(u);
            EXPECT_EQ((word & kCharClassLetter) != 0, letter) << codePage << " " << c;
            // A lower-case letter counts only if it has a different single-character capital. The
            // German sharp s maps to itself under towupper, so its lower bit is expected to be
            // clear.
            EXPECT_EQ((word & kCharClassLower) != 0, letter && std::iswlower(u) &&
                                                         std::towupper(u) != u)
                << codePage << " " << c;
            EXPECT_EQ(word & kCharClassDigit, 0) << codePage << " " << c;
            // In the upper half, a break may follow the en dash, the em dash and the soft hyphen,
            // whatever byte the code page gives them.
            EXPECT_EQ((word & kCharClassBreakAfter) != 0, u == 0x2013 || u == 0x2014 || u == 0xAD)
                << codePage << " " << c;
        }
    }
    // The lower half is table 0 for each code page, so one check after the loop is enough.
    for (int c = 0; c < 128; ++c) {
        const std::uint16_t word = CharClassWord(static_cast<std::uint8_t>(c));
        EXPECT_EQ((word & kCharClassLetter) != 0, std::isalpha(c) != 0) << c;
        EXPECT_EQ((word & kCharClassDigit) != 0, std::isdigit(c) != 0) << c;
        EXPECT_EQ((word & kCharClassLower) != 0, std::islower(c) != 0) << c;
    }
    // Comparing the masked word with the whole mask requires both bits; a test for nonzero would
    // pass with either.
    EXPECT_EQ(CharClassWord(' ') & (kCharClassWordSpace | kCharClassBreakAfter),
              kCharClassWordSpace | kCharClassBreakAfter);
    EXPECT_NE(CharClassWord(13) & kCharClassLineEnd, 0);
    EXPECT_NE(CharClassWord(9) & kCharClassTab, 0);
    EXPECT_NE(CharClassWord('-') & kCharClassHyphen, 0);
    EXPECT_NE(CharClassWord('e') & kCharClassVowel, 0);
    EXPECT_EQ(CharClassWord('k') & kCharClassVowel, 0);
    ASSERT_EQ(library.Release(), lc::kNoErr);
}

}  // namespace
