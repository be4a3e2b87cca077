/*
 * Checks the text that describes a style by the parts in which it differs from a base style, each
 * joined by a plus or a minus, in Korean code page 949. The fixture builds a publication whose
 * lists supply font, colour and rule set names, loads the labels from a resource library, and
 * registers shell callbacks with predictable output. Most tests copy Parent(), change some fields
 * and compare the UTF-8 text that Describe() returns. The rest cover the byte limit, store and
 * memory failures, the path that writes into a dialog item, and the lookup of next-style names.
 */
#include "text/StyleDescription.h"

#include "foundation/DoubleByte.h"
#include "foundation/ResourceStrings.h"
#include "foundation/Scripts.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/ByteOrder.h"
#include "platform/base/CodePage.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/memory/Memory.h"
#include "platform/resources/Resources.h"
#include "platform/store/Store.h"
#include "store/NeutralServices.h"
#include "store/PageRecords.h"
#include "store/StyleRecord.h"
#include "store/services/ShellServices.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A failed conversion is reported as a non-fatal failure and the test goes on with whatever text
// came out.
std::string Cp(const char* utf8)
{
    std::string out;
    EXPECT_EQ(lc::Utf8ToCodePage(utf8, 949, &out), lc::kNoErr);
    return out;
}

std::string Utf8(const std::string& cp949)
{
    std::string out;
    EXPECT_EQ(lc::CodePageToUtf8(cp949, 949, &out), lc::kNoErr);
    return out;
}

// The text and the call count live in function statics because the setDlgText callback is a lambda
// without captures and can't reach the fixture. They outlive each test, so SetUp resets both.
std::string& SetText()
{
    static std::string text;
    return text;
}
int& SetCalls()
{
    static int calls = 0;
    return calls;
}

// A publication with three fonts, five colours and two rule sets, the Korean labels loaded,
// and a shell that writes lengths as "<twips>tw" and records what is set into a dialog item.
class StyleDescriptionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lc::SetSystemCodePage(949);
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);

        // Tests refer to these names by position, counted from 0: font 1 is 바탕, colour 4 is 빨강 and
        // rule set 1 is the long 금칙 name. Reordering or shortening a list changes the expected
        // descriptions.
        m_fonts = NamedList(19, {"굴림", "바탕", "돋움"});
        m_colors = NamedList(21, {"없음", "맞춰찍기", "종이", "검정", "빨강"});
        m_ruleSets = NamedList(51, {"없음", "강한 금칙 - 한국어 본문과 제목에 쓰는 규칙"});
        {
            CurrentPubChange change;
            change->fontList = m_fonts;
            change->colors = m_colors;
            change->ruleSets = m_ruleSets;
            lc::TypeSpec type{};
            lc::InitDefaultTypeSpec(type);
            // The publication keeps its default formatting as raw bytes, so the specs are copied
            // in with memcpy. WithoutABaseTheDefaultsAreCompared copies them out in the same way.
            std::memcpy(change->settings.typeSpec, &type, sizeof type);
            lc::ParaSpec para{};
            lc::InitDefaultParaSpec(para, 0, lc::MeasureSystem::Inch);
            std::memcpy(change->settings.paraSpec, &para, sizeof para);
        }

        ShellServices shell = NeutralShell();
        shell.formatMeasureText = [](std::int32_t twips, char* text, std::size_t size) {
            std::snprintf(text, size, "%dtw", twips);
        };
        // The dialog and the item number are ignored, which lets the tests pass a null dialog and
        // an arbitrary item. The count tells "set to the same text" apart from "not set at all".
        shell.setDlgText = [](DialogContext*, int, const char* text) {
            SetText() = text;
            ++SetCalls();
        };
        ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
        SetText().clear();
        SetCalls() = 0;
        // Must come after the resource library is loaded: labels loaded without one are empty
        // strings.
        LoadStyleDescLabels();
    }

    void TearDown() override
    {
        FreeStyleDescLabels();
        {
            // The publication's handles are zeroed before the lists are closed, so that it doesn't
            // go on referring to closed lists.
            CurrentPubChange change;
            change->fontList = 0;
            change->colors = 0;
            change->ruleSets = 0;
        }
        // A handle is still 0 if SetUp stopped at a failed assertion before the lists were made,
        // hence the test before closing.
        for (HSTORELIST list : {m_fonts, m_colors, m_ruleSets})
            if (list)
                lc::IgnoreCode(FSCloseList(list), "test list");
        lc::IgnoreCode(m_resources.Release(), "loaded in SetUp");
    }

    // Makes a list of the given type and appends one record per name, so a name's position in the
    // vector is its index in the list. The caller owns the open handle; TearDown closes the three
    // kept in members.
    HSTORELIST NamedList(std::uint8_t type, const std::vector<const char*>& names)
    {
        std::int16_t id = -1;
        HSTORELIST list = 0;
        EXPECT_EQ(FSNewList(m_pub.Store(), type, &id), lc::kNoErr);
        EXPECT_EQ(FSOpenList(m_pub.Store(), id, 1, &list), lc::kNoErr);
        for (const char* name : names) {
            std::uint8_t* record = nullptr;
            EXPECT_EQ(FSInsertElements(list, -2, 1, 1, &record), lc::kNoErr);
            // Without a record there is nothing to write to or release, so the loop ends and the
            // failed expectation above it reports the cause.
            if (!record)
                break;
            const std::string text = Cp(name);
            // The extra byte copies the terminating zero. The record is written and marked as
            // modified before its element is released, since the pointer is good only while the
            // element is held.
            std::memcpy(record, text.c_str(), text.size() + 1);
            EXPECT_EQ(FSMarkModified(FSGetListCurrentBlock(list)), lc::kNoErr);
            EXPECT_EQ(FSReleaseElement(list), lc::kNoErr);
        }
        return list;
    }

    // The description in UTF-8, and the code the builder answered.
    static std::string Describe(const lc::SpecTriple& triple, const lc::SpecTriple* mask,
                                const lc::SpecTriple* base, const char* prefixUtf8,
                                const char* nextUtf8, lc::ErrCode expected = lc::kNoErr)
    {
        // A null prefix or next name reaches the builder as null, not as an empty string; the
        // converted strings are locals so that their c_str() pointers last through the call.
        const std::string prefix = prefixUtf8 ? Cp(prefixUtf8) : std::string();
        const std::string next = nextUtf8 ? Cp(nextUtf8) : std::string();
        char out[kStyleDescBufferSize];
        // Filling the buffer with a visible letter keeps a missing terminator from being hidden by
        // zeros that happened to be there. This also covers failing calls, whose partial text is
        // read back as well.
        std::memset(out, 'Z', sizeof out);
        EXPECT_EQ(BuildStyleDescription(&triple, mask, base, prefixUtf8 ? prefix.c_str() : nullptr,
                                        nextUtf8 ? next.c_str() : nullptr, out),
                  expected);
        EXPECT_LE(std::strlen(out), kStyleDescMaxLength);
        return Utf8(out);
    }

    // A parent style: 12 pt bold capitals in the default font, black, left aligned.
    static lc::SpecTriple Parent()
    {
        // Value-initialised first, so fields not set here or by the Init functions are zero. Tests
        // copy the result and change the copy, which leaves the changed fields as the sole
        // differences.
        lc::SpecTriple t{};
        lc::InitDefaultTypeSpec(t.type);
        t.type.font = 0;
        t.type.ruleSet = 0;
        t.type.styleBits = lc::kStyleBold | lc::kStyleAllCaps;
        t.type.track = lc::kTrackNormal;
        lc::InitDefaultParaSpec(t.para, 0, lc::MeasureSystem::Inch);
        t.para.alignment = lc::kAlignLeft;
        t.para.flags = 0;
        // A nonzero line-end choice, so that a style with breakOptions 0 differs from the parent
        // and gets its own part.
        t.para.breakOptions = 0x08;
        lc::ClearTabSpec(t.tab);
        return t;
    }

    PubFixture m_pub;
    lc::testres::ScopedResourceModule m_resources;
    HSTORELIST m_fonts = 0;
    HSTORELIST m_colors = 0;
    HSTORELIST m_ruleSets = 0;
};

TEST_F(StyleDescriptionTest, LabelsComeFromTheResourceLibrary)
{
    // Labels are numbered from 1. Number 0 and the number after the last one answer an empty
    // string, as checked below.
    for (int n = 1; n <= kStyleDescLabelCountA; ++n) {
        EXPECT_GT(std::strlen(StyleDescLabelA(n)), 0u) << "A" << n;
        EXPECT_LT(std::strlen(StyleDescLabelA(n)), kStyleDescLabelSize) << "A" << n;
    }
    for (int n = 1; n <= kStyleDescLabelCountB; ++n) {
        EXPECT_GT(std::strlen(StyleDescLabelB(n)), 0u) << "B" << n;
        EXPECT_LT(std::strlen(StyleDescLabelB(n)), kStyleDescLabelSize) << "B" << n;
    }
    EXPECT_EQ(Utf8(StyleDescLabelA(1)), "글꼴");
    EXPECT_EQ(Utf8(StyleDescLabelB(22)), "혼합");
    EXPECT_STREQ(StyleDescLabelA(0), "");
    EXPECT_STREQ(StyleDescLabelB(kStyleDescLabelCountB + 1), "");

    // Without the library the labels are empty entries, and a description still comes out.
    lc::SetResourceModules(kNullHandle, kNullHandle);
    LoadStyleDescLabels();
    EXPECT_STREQ(StyleDescLabelA(1), "");
    // Compared with itself, a style has no differing parts, so just the prefix remains, whatever
    // its style bits are.
    lc::SpecTriple t = Parent();
    EXPECT_EQ(Describe(t, nullptr, &t, "본문", nullptr), "본문");
    t.type.styleBits = 0;
    EXPECT_EQ(Describe(t, nullptr, &t, "본문", nullptr), "본문");
    lc::SpecTriple base = Parent();
    // The parent has bold and all capitals and the style has neither, so two parts are switched
    // off. Each writes " - " followed by its empty label, which gives two joiners in a row.
    EXPECT_EQ(Describe(t, nullptr, &base, "본문", nullptr), "본문 -  - ");
}

// Every part that differs from the parent, in the order the description keeps.
TEST_F(StyleDescriptionTest, EveryPartInItsOrderAgainstTheParent)
{
    const lc::SpecTriple base = Parent();
    lc::SpecTriple t = base;
    t.type.font = 1;
    // Drops the parent's bold, which is written with a minus. All capitals is dropped too but gets
    // no minus of its own, because small capitals take its place in the same part.
    t.type.styleBits = lc::kStyleItalic | lc::kStyleSmallCaps | lc::kStyleSubscript;
    t.type.optionFlags = 0x03;
    t.type.ruleSet = 1;
    t.type.flags |= lc::kTypeFlagNoBreak;
    // Sizes and leading are in tenths of a point: 145 is written as 14.5 and 160 as 16, without a
    // trailing ".0".
    t.type.size = 145;
    t.type.leading = 160;
    // The shift is in twentieths of a point and its sign picks the word for up or down. Here 3/20
    // is 0.15, cut to 0.1 and written as downwards.
    t.type.baselineShift = -3;
    t.type.color = 4;
    // Set width is in tenths of a percent and keeps its decimal even when that is zero: 1200
    // becomes 120.0%.
    t.type.setWidth = 1200;
    t.type.track = lc::kTrackLoose;
    t.para.alignment = lc::kAlignCenter;
    t.para.leftIndent = 720;
    t.para.rightIndent = 360;
    t.para.firstIndent = -360;
    t.para.spaceBefore = 120;
    t.para.spaceAfter = 240;
    t.para.flags = 0x40 | lc::kParaFlagSizeThreshold | 0x08;
    // The pair kerning size is in tenths of a point as well, so 40 is written as 4. The flag set
    // in the line above turns the part on.
    t.para.sizeThreshold = 40;
    // Small counts share this field with single flags. 2 << 1 is written as 다음 단락과 함께: 2, and 3 <<
    // 4 as 외톨이 행 방지: 3.
    t.para.optionBits = 0x0001 | 0x0400 | (2 << 1) | (3 << 4);
    t.para.wordSpacing.desired = 120;
    t.para.letterSpacing.desired = 5;
    t.para.doubleByteSpacing.desired = -5;
    // Bit 0x40 works the other way round: setting it writes 한글과 영문 사이 간격 with a minus, and
    // clearing it writes a plus.
    t.para.breakOptions = 0x10 | 0x02 | 0x40;
    t.para.ruleAbove.flags |= lc::kRuleOn;
    // One differing stop is enough for the tab part, which is written as a bare label without
    // positions.
    t.tab.stops[0].position = 720;

    // All of it is longer than a description may be: the character parts and the paragraph
    // parts are looked at one at a time.
    lc::SpecTriple typeOnly = base;
    typeOnly.type = t.type;
    EXPECT_EQ(Describe(typeOnly, nullptr, &base, "본문", "제목"),
              "본문 + 다음 스타일: 제목 + 글꼴: 바탕"
              " - 굵게 + 기울임꼴 + 작은 대문자 + 아래 첨자"
              " + 반각 문자 회전 + 전각 문자 맞춤"
              " + 금칙 규칙: 강한 금칙 - 한국어 본문과 제목에 쓰는 규칙 + 분리 안 함"
              " + 크기: 14.5 + 행간: 16 + 기준선 아래로: 0.1 + 색상: 빨강 + 장평: 120.0%"
              " + 트래킹: 느슨하게");
    lc::SpecTriple paraOnly = t;
    paraOnly.type = base.type;
    EXPECT_EQ(Describe(paraOnly, nullptr, &base, "본문", nullptr),
              "본문 + 가운데 정렬"
              " + 왼쪽 들여쓰기: 720tw + 오른쪽 들여쓰기: 360tw + 첫 줄 들여쓰기: -360tw"
              " + 단락 앞 간격: 120tw + 단락 뒤 간격: 240tw"
              " + 목차에 포함 + 행 분리 안 함 + 앞에서 단 나누기"
              " + 다음 단락과 함께: 2 + 외톨이 행 방지: 3 + 자동 페어 커닝: 4"
              " + 단어 간격: 120% + 자간: 5% + 전각 문자 간격: -5%"
              " + 밀어내기 우선 + 문장 부호 내걸기 - 한글과 영문 사이 간격"
              " + 위 괘선 + 하이픈 넣기 + 탭");
    // Together they stop at the limit, inside the paragraph parts.
    const std::string both = Describe(t, nullptr, &base, "본문", "제목");
    // The text found here spans the last character part and the first paragraph parts, which shows
    // their order. The tab part comes last of all, so its absence shows that the text was cut.
    EXPECT_NE(both.find(" + 트래킹: 느슨하게 + 가운데 정렬 + 왼쪽 들여쓰기: 720tw"), std::string::npos);
    EXPECT_EQ(both.find(" + 탭"), std::string::npos);
}

TEST_F(StyleDescriptionTest, PartsEqualToTheBaseAreLeftOut)
{
    const lc::SpecTriple base = Parent();
    EXPECT_EQ(Describe(base, nullptr, &base, "본문", nullptr), "본문");

    // Each case changes the style and, where it needs one, the parent.
    struct Case {
        const char* name;
        void (*change)(lc::SpecTriple&);
        void (*changeBase)(lc::SpecTriple&);
        const char* expected;
    };
    const Case cases[] = {
        {"a flag the parent has is switched off",
         [](lc::SpecTriple& t) { t.type.styleBits &= ~lc::kStyleBold; }, nullptr, "본문 - 굵게"},
        {"capitals the parent has are dropped",
         [](lc::SpecTriple& t) { t.type.styleBits &= ~lc::kStyleAllCaps; }, nullptr,
         "본문 - 모두 대문자"},
        {"a shift of 21 twentieths is 1 point upwards",
         [](lc::SpecTriple& t) { t.type.baselineShift = 21; }, nullptr, "본문 + 기준선 위로: 1"},
        {"a set width of 100 percent and no track",
         [](lc::SpecTriple& t) {
             // A full 100 percent is still written with its value, and "no track" is a named
             // choice with a plus, not a part that is switched off with a minus.
             t.type.setWidth = 1000;
             t.type.track = lc::kTrackNone;
         },
         nullptr, "본문 + 장평: 100.0% + 트래킹: 트래킹 없음"},
        {"automatic leading against a fixed one",
         [](lc::SpecTriple& t) { t.type.leading = lc::kLeadingAuto; },
         [](lc::SpecTriple& b) { b.type.leading = 140; }, "본문 + 행간: 자동"},
        {"a count switched off",
         [](lc::SpecTriple& t) { t.para.optionBits = 0; },
         [](lc::SpecTriple& b) { b.para.optionBits = 2 << 7; }, "본문 - 고립 행 방지"},
        {"pair kerning switched off",
         [](lc::SpecTriple& t) { t.para.flags &= ~lc::kParaFlagSizeThreshold; },
         [](lc::SpecTriple& b) { b.para.flags |= lc::kParaFlagSizeThreshold; },
         "본문 - 자동 페어 커닝"},
        {"pair kerning at another size",
         [](lc::SpecTriple& t) { t.para.sizeThreshold = 125; },
         [](lc::SpecTriple& b) { b.para.flags |= lc::kParaFlagSizeThreshold; },
         "본문 + 자동 페어 커닝: 12.5"},
        {"the line-end choice of neither kind",
         [](lc::SpecTriple& t) { t.para.breakOptions = 0; }, nullptr, "본문 + 밀어내기만"},
        {"the inverted option switched back on",
         [](lc::SpecTriple& t) { t.para.breakOptions &= ~0x40; },
         [](lc::SpecTriple& b) { b.para.breakOptions |= 0x40; }, "본문 + 한글과 영문 사이 간격"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lc::SpecTriple parent = base;
        if (c.changeBase)
            c.changeBase(parent);
        // The style is copied after the parent has been changed, so both share that change and
        // differ just in what c.change does. In "pair kerning at another size", for example, the
        // flag is on in both and only the size differs.
        lc::SpecTriple t = parent;
        c.change(t);
        EXPECT_EQ(Describe(t, nullptr, &parent, "본문", nullptr), c.expected);
    }
}

TEST_F(StyleDescriptionTest, WithoutABaseTheDefaultsAreCompared)
{
    // The publication's default formatting with font 0, a 12-point size and left alignment:
    // the size and the automatic leading differ from the fixed values, and the alignment and
    // the line-end choice are always written.
    lc::SpecTriple t{};
    std::memcpy(&t.type, CurrentPub().settings.typeSpec, sizeof t.type);
    std::memcpy(&t.para, CurrentPub().settings.paraSpec, sizeof t.para);
    // Font 0 and rule set 0 agree with the fixed values used when there is no base, so neither
    // gets a part.
    t.type.font = 0;
    t.type.ruleSet = 0;
    t.para.alignment = lc::kAlignLeft;
    t.para.flags = 0;
    EXPECT_EQ(Describe(t, nullptr, nullptr, nullptr, "같은 스타일"),
              "다음 스타일: 같은 스타일 + 크기: 12 + 행간: 자동 + 왼쪽 정렬 + 밀어내기만");
    // Without a next style the first part is a flag and keeps its joiner.
    t.type.size = 0;
    // Zero is the fixed value for both size and leading, so the two parts disappear, while
    // alignment and the line-end choice remain.
    t.type.leading = 0;
    EXPECT_EQ(Describe(t, nullptr, nullptr, nullptr, nullptr), " + 왼쪽 정렬 + 밀어내기만");
}

TEST_F(StyleDescriptionTest, MixedFieldsOfASelection)
{
    const lc::SpecTriple base = Parent();
    lc::SpecTriple t = base;
    lc::SpecTriple mask{};
    // A uniform mask says that the whole selection agrees on each field, so the fields are
    // compared as if there were no mask. The style equals the base here, hence the empty text.
    lc::SetUniformMask(mask);
    EXPECT_EQ(Describe(t, &mask, &base, nullptr, nullptr), "");

    mask.type.size = 0;
    // For bit fields, a cleared mask bit means mixed. Both capitals bits are cleared, so the two
    // kinds give one mixed part, 대문자, and bold gives its own. A mixed part has no plus or minus
    // meaning, and as the first part it has no joiner.
    mask.type.styleBits = static_cast<std::uint16_t>(~(lc::kStyleBold | lc::kStyleAllCaps |
                                                       lc::kStyleSmallCaps));
    mask.type.ruleSet = 0x0100;   // not -1: mixed
    mask.para.leftIndent = 0;
    // Clears just the two bits that hold the 외톨이 행 방지 count, so the other counts and flags in the
    // field stay uniform.
    mask.para.optionBits = static_cast<std::uint16_t>(~0x0030);
    // Any one mixed stop marks the tabs as mixed; here it is the fourth.
    mask.tab.stops[3].position = 0;
    EXPECT_EQ(Describe(t, &mask, &base, nullptr, nullptr),
              "굵게: 혼합 + 대문자: 혼합 + 금칙 규칙: 혼합 + 크기: 혼합"
              " + 왼쪽 들여쓰기: 혼합 + 외톨이 행 방지: 혼합 + 탭: 혼합");
    // One bit of a pair in the mask is not mixed: the pair is compared.
    mask = {};
    lc::SetUniformMask(mask);
    mask.type.styleBits = static_cast<std::uint16_t>(~lc::kStyleSmallCaps);
    EXPECT_EQ(Describe(t, &mask, &base, nullptr, nullptr), "");
}

// The description never grows past 500 bytes, the percent sign needs a byte of room, and a
// double-byte character that does not fit is left out whole.
TEST_F(StyleDescriptionTest, LengthLimit)
{
    const lc::SpecTriple base = Parent();
    lc::SpecTriple wide = base;
    wide.type.setWidth = 1205;
    // The length of the part up to the last digit, without the percent sign. With 장평 at 4 bytes
    // this is 3 + 4 + 7 = 14, so the prefix is 486 bytes for room 0 and 485 for room 1.
    const std::size_t widthPart =
        std::strlen(" + ") + std::strlen(StyleDescLabelA(13)) + std::strlen(": 120.5");
    for (const std::size_t room : {std::size_t{0}, std::size_t{1}}) {
        SCOPED_TRACE(room);
        const std::string prefix(kStyleDescMaxLength - widthPart - room, 'x');
        char out[kStyleDescBufferSize];
        ASSERT_EQ(BuildStyleDescription(&wide, nullptr, &base, prefix.c_str(), nullptr, out),
                  lc::kNoErr);
        EXPECT_EQ(std::strlen(out), kStyleDescMaxLength);
        // With no room the text ends in the digit 5 at byte 500. With one byte of room the percent
        // sign takes that last place.
        EXPECT_EQ(out[kStyleDescMaxLength - 1] == '%', room == 1);
    }

    // Three bytes of room for the next style's name "가나": only "가" fits.
    const std::string next = Cp("가나");
    const std::size_t nextPart =
        std::strlen(" + ") + std::strlen(StyleDescLabelA(14)) + std::strlen(": ");
    const std::string prefix(kStyleDescMaxLength - nextPart - 3, 'x');
    char out[kStyleDescBufferSize];
    ASSERT_EQ(BuildStyleDescription(&base, nullptr, &base, prefix.c_str(), next.c_str(), out),
              lc::kNoErr);
    // 가 takes two of the three free bytes and 나 needs two more, so the last byte stays unused and
    // the length is 499.
    EXPECT_EQ(std::strlen(out), kStyleDescMaxLength - 1);
    // The character is two bytes in code page 949 but three in UTF-8, hence the 3.
    EXPECT_EQ(Utf8(out).substr(Utf8(out).size() - 3), "가");

    // Korean parts over every prefix length near the limit: never more than 500 bytes, never
    // a lead byte without its trail byte.
    lc::SpecTriple t = base;
    t.type.font = 1;
    t.type.color = 4;
    t.type.styleBits = lc::kStyleItalic;
    t.para.alignment = lc::kAlignCenter;
    for (std::size_t length = 400; length <= kStyleDescMaxLength; ++length) {
        std::string longPrefix;
        // Fills the prefix with two-byte characters and adds one single byte for odd lengths.
        // Moving the start by one byte each time makes the limit fall both between and inside the
        // characters that follow.
        while (longPrefix.size() + 2 <= length)
            longPrefix += Cp("본");
        if (longPrefix.size() < length)
            longPrefix += 'x';
        ASSERT_EQ(BuildStyleDescription(&t, nullptr, &base, longPrefix.c_str(), next.c_str(), out),
                  lc::kNoErr);
        const auto n = static_cast<std::int32_t>(std::strlen(out));
        ASSERT_LE(n, static_cast<std::int32_t>(kStyleDescMaxLength));
        // Looks at the last byte in the context of the whole text, since a byte value alone can't
        // tell a lead byte from a trail byte.
        ASSERT_NE(lc::GetDBCSByteKindCP(lc::kScriptKorean, out, n - 1), lc::kByteLead)
            << "prefix of " << length << " bytes";
    }
}

TEST_F(StyleDescriptionTest, StoreErrorEndsTheDescriptionAndLeavesTheItem)
{
    const lc::SpecTriple base = Parent();
    lc::SpecTriple t = base;
    t.type.styleBits = lc::kStyleBold | lc::kStyleAllCaps | lc::kStyleItalic;
    t.type.color = 9;   // past the five colours
    t.type.size = 100;
    // Size comes before colour in the order of parts, so it is already written when the colour
    // lookup fails. The text keeps what was built up to then and the error code is returned.
    EXPECT_EQ(Describe(t, nullptr, &base, "본문", nullptr, kErrStoreNoElement),
              "본문 + 기울임꼴 + 크기: 10");
    EXPECT_EQ(DescribeStyleToItem(nullptr, 7, &t, nullptr, &base, nullptr, nullptr),
              kErrStoreNoElement);
    // The item is set just once the whole description has succeeded, so the partial text never
    // reaches the dialog.
    EXPECT_EQ(SetCalls(), 0);

    t.type.color = 4;
    ASSERT_EQ(DescribeStyleToItem(nullptr, 7, &t, nullptr, &base, nullptr, nullptr), lc::kNoErr);
    EXPECT_EQ(SetCalls(), 1);
    EXPECT_EQ(Utf8(SetText()), " + 기울임꼴 + 크기: 10 + 색상: 빨강");

    // No memory for the text.
    VMAllocationFaults().Arm(1, lc::FaultRepeat::Once);
    EXPECT_EQ(DescribeStyleToItem(nullptr, 7, &t, nullptr, &base, nullptr, nullptr),
              static_cast<lc::ErrCode>(0xFFFF));
    EXPECT_EQ(VMAllocationFaults().Disarm(), 1);
    // Still 1 from the successful call above: after the failed allocation the item keeps its
    // earlier text.
    EXPECT_EQ(SetCalls(), 1);
}

TEST_F(StyleDescriptionTest, NextStyleNames)
{
    std::int16_t id = -1;
    HSTORELIST styles = 0;
    ASSERT_EQ(FSNewList(m_pub.Store(), kStyleRecordType, &id), lc::kNoErr);
    ASSERT_EQ(FSOpenList(m_pub.Store(), id, 1, &styles), lc::kNoErr);
    for (const auto& [key, name] : {std::pair{5, "본문"}, std::pair{9, "캡션"}}) {
        std::uint8_t* record = nullptr;
        ASSERT_EQ(FSInsertElements(styles, -2, 1, 1, &record), lc::kNoErr);
        const std::string text = Cp(name);
        std::memcpy(record + kStyleNameAt, text.c_str(), text.size() + 1);
        // The keys 5 and 9 differ from the positions 0 and 1, so a lookup by position instead of
        // by key would fail here.
        lc::StoreLE32(record + kStyleKeyAt, static_cast<std::uint32_t>(key));
        ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(styles)), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(styles), lc::kNoErr);
    }

    char name[kStyleNameSize] = {};
    // Key -1 means that no particular style follows, and the second argument then picks between
    // the two fixed texts, 스타일 없음 and 같은 스타일.
    ASSERT_EQ(GetNextStyleName(-1, true, styles, name, sizeof name), lc::kNoErr);
    EXPECT_EQ(Utf8(name), "스타일 없음");
    ASSERT_EQ(GetNextStyleName(-1, false, styles, name, sizeof name), lc::kNoErr);
    EXPECT_EQ(Utf8(name), "같은 스타일");
    ASSERT_EQ(GetNextStyleName(9, false, styles, name, sizeof name), lc::kNoErr);
    EXPECT_EQ(Utf8(name), "캡션");
    // A buffer of four bytes takes one character and never half of the next.
    ASSERT_EQ(GetNextStyleName(9, false, styles, name, 4), lc::kNoErr);
    // 캡션 is four bytes and the terminator needs a fifth. Three bytes of text fit, so the second
    // character is dropped whole.
    EXPECT_EQ(Utf8(name), "캡");
    EXPECT_EQ(GetNextStyleName(7, false, styles, name, sizeof name), kErrStoreNoElement);
    // An unknown key also empties the buffer, so a caller that ignores the error doesn't show the
    // name from an earlier call.
    EXPECT_STREQ(name, "");
    EXPECT_EQ(FSCloseList(styles), lc::kNoErr);
}

}  // namespace
