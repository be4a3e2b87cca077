/*
 * Builds property lists and terminologies byte by byte and checks what ParsePipl and ParseAete
 * read from them and what they refuse. The Bytes builder appends little-endian fields in the order
 * they are called. GoodPipl and GoodAete each produce one complete input, which is parsed whole in
 * one test and cut off at each shorter length in another. Further tests build small inputs that
 * have to be refused. Property data is padded to four bytes and terminology text is not, so the
 * builder pads only in Property. The last test covers the text form of four-character codes.
 */
#include "platform/filterhost/FilterResources.h"

#include "platform/filterhost/FilterInterface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using lc::filter::FourCc;
using namespace lc::filterhost;

// Little-endian bytes of a property list or terminology, built in the test.
class Bytes {
public:
    // Returns the builder, as the other writers do, so that a chain of calls reads in the order of
    // the bytes.
    Bytes& U8(std::uint8_t v)
    {
        m_bytes.push_back(v);
        return *this;
    }
    // Low byte first: 0xB000 is written as 00 B0.
    Bytes& U16(std::uint16_t v) { return U8(v & 0xFF).U8(static_cast<std::uint8_t>(v >> 8)); }
    Bytes& U32(std::uint32_t v)
    {
        return U16(static_cast<std::uint16_t>(v & 0xFFFF)).U16(static_cast<std::uint16_t>(v >> 16));
    }
    // Goes through U32, so the low byte of the code comes first. The free function Code has to
    // keep the same order, since both feed the same parser.
    Bytes& Code(const char (&code)[5]) { return U32(FourCc(code)); }
    Bytes& Raw(const std::string& text)
    {
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return *this;
    }
    // The length is a single byte, so the text may have at most 255 bytes.
    Bytes& Pascal(const std::string& text)
    {
        return U8(static_cast<std::uint8_t>(text.size())).Raw(text);
    }
    // One property: header, data, zeros to a multiple of 4.
    Bytes& Property(const char (&key)[5], const std::vector<std::uint8_t>& data)
    {
        // The stored size is that of the data without its padding; a reader has to round it up
        // itself to find the next property.
        Code("8BIM").Code(key).U32(0).U32(static_cast<std::uint32_t>(data.size()));
        m_bytes.insert(m_bytes.end(), data.begin(), data.end());
        // Relies on the 10-byte header having been written first. In GoodPipl the 3 bytes of catg
        // end at 73, and one zero brings the total to 74, which leaves 2 again.
        while (m_bytes.size() % 4 != 2)  // the list header is 10 bytes: data aligns after it
            U8(0);
        return *this;
    }
    const std::vector<std::uint8_t>& Get() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

std::vector<std::uint8_t> Data(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::vector<std::uint8_t> Code(const char (&code)[5])
{
    const std::uint32_t v = FourCc(code);
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

Bytes GoodPipl()
{
    // Four zero bytes, then the event class and the event code, then 128 with its low byte first,
    // which is read back as terminologyId.
    std::vector<std::uint8_t> hstm = {0, 0, 0, 0};
    for (std::uint8_t b : Code("Fltr"))
        hstm.push_back(b);
    for (std::uint8_t b : Code("Embo"))
        hstm.push_back(b);
    hstm.insert(hstm.end(), {128, 0, 0, 0, 0, 0, 0, 0});
    // Seven entries of four bytes. The first byte is the input handling: 1 for the first five and
    // 10 for the last two, which is read back as kFilterCaseFillBackground.
    std::vector<std::uint8_t> fici;
    for (int c = 0; c < 7; ++c)
        fici.insert(fici.end(), {static_cast<std::uint8_t>(c < 5 ? 1 : 10), 1, 1, 0});
    Bytes b;
    // The 7 is the number of properties and has to be changed together with the calls below.
    b.U16(1).U32(0).U32(7);
    b.Property("kind", Code("8BFM"));
    // The literal is split because E is a hex digit and would otherwise be taken into the escape.
    // The 8 counts the length byte and seven characters.
    b.Property("name", Data(std::string("\x07" "Emboss.", 8)));  // 8 bytes
    b.Property("catg", Data(std::string("\x02" "ab", 3)));        // 3 bytes: padding follows
    // The explicit 16 keeps the five zeros after the 11 characters; without it the string would
    // end at the first zero.
    b.Property("wx86", Data(std::string("ENTRYPOINT1\0\0\0\0\0", 16)));
    b.Property("mode", {0x50, 0, 0, 0});
    b.Property("fici", fici);
    b.Property("hstm", hstm);
    return b;
}

TEST(PiplParse, ReadsEveryPropertyAcrossPadding)
{
    const Bytes bytes = GoodPipl();
    PiplInfo info;
    std::string why;
    ASSERT_EQ(ParsePipl(bytes.Get().data(), bytes.Get().size(), &info, &why), lc::kNoErr) << why;
    EXPECT_EQ(info.kind, FourCc("8BFM"));
    EXPECT_EQ(info.name, "Emboss.");
    EXPECT_EQ(info.category, "ab");
    EXPECT_EQ(info.entryName, "ENTRYPOINT1");
    EXPECT_EQ(info.modes, kPiplModeGrey | kPiplModeRgb);
    ASSERT_TRUE(info.hasCases);
    EXPECT_EQ(info.cases[static_cast<std::size_t>(FilterCaseIndex::FlatNoSelection)].inputHandling, 1);
    EXPECT_EQ(info.cases[static_cast<std::size_t>(FilterCaseIndex::PreservedTransparencyNoSelection)]
                  .inputHandling,
              kFilterCaseFillBackground);
    ASSERT_TRUE(info.hasTerminology);
    EXPECT_EQ(info.eventClass, FourCc("Fltr"));
    EXPECT_EQ(info.eventCode, FourCc("Embo"));
    EXPECT_EQ(info.terminologyId, 128);
}

TEST(PiplParse, EveryTruncationIsRefusedAndLeavesTheOutputAlone)
{
    const Bytes good = GoodPipl();
    const std::vector<std::uint8_t>& bytes = good.Get();
    // Stops one short of the full size, which is the only length that may succeed.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        PiplInfo info;
        // A refused list must leave this text in place, so the parser may fill the caller's
        // structure only once the whole list has been accepted.
        info.name = "untouched";
        EXPECT_EQ(ParsePipl(bytes.data(), size, &info), kErrFilterResources) << "size " << size;
        EXPECT_EQ(info.name, "untouched");
    }
}

TEST(PiplParse, RefusesInconsistentLists)
{
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    {
        Bytes b;
        b.U16(2).U32(0).U32(0);
        cases.push_back({"resource version 2", b});
    }
    {
        Bytes b;
        b.U16(1).U32(0).U32(1).Property("wx86", Data(std::string("E\0\0\0", 4)));
        cases.push_back({"no kind", b});
    }
    {
        Bytes b;
        b.U16(1).U32(0).U32(1).Property("kind", Code("8BFM"));
        cases.push_back({"no entry name", b});
    }
    {
        Bytes b;
        // The data would start at offset 26, and 26 + 0xFFFFFFF0 wraps to 10 in 32 bits. The
        // length therefore has to be compared with the bytes that are left, not added to the
        // offset first.
        b.U16(1).U32(0).U32(1).Code("8BIM").Code("kind").U32(0).U32(0xFFFFFFF0u);
        cases.push_back({"length past the end", b});
    }
    {
        Bytes b;
        b.U16(1).U32(0).U32(2).Property("kind", Code("8BFM"))
            .Property("name", Data(std::string("\x09" "ab", 3)));
        cases.push_back({"name longer than its data", b});
    }
    for (const Case& c : cases) {
        PiplInfo info;
        std::string why;
        EXPECT_EQ(ParsePipl(c.bytes.Get().data(), c.bytes.Get().size(), &info, &why),
                  kErrFilterResources)
            << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
}

Bytes GoodAete()
{
    Bytes b;
    b.U16(1).U8(1).U8(0).U16(0).U16(0).U16(1);
    // After the 10 bytes above, the name and the empty description put SUIT at offset 17. Fields
    // may thus start at odd offsets and cannot be read as aligned numbers. The final 1 is the
    // number of events.
    b.Pascal("Suite").Pascal("").Code("SUIT").U16(0).U16(0).U16(1);
    b.Pascal("Emboss").Pascal("").Code("Fltr").Code("Embo");
    b.Code("null").Pascal("").U16(0).Code("#ImR").Pascal("").U16(0xB000);
    // The number of parameters that follow; each has a name, a key, a type, a description and
    // flags.
    b.U16(3);
    b.Pascal("depth").Code("Dpth").Code("long").Pascal("").U16(0);
    b.Pascal("light").Code("LghD").Code("LghD").Pascal("").U16(0x2000);
    b.Pascal("file").Code("TxtT").Code("Pth ").Pascal("").U16(0x8000);
    // The first zero is the number of object classes and the final 1 the number of enumerations.
    b.U16(0).U16(0).U16(1);
    b.Code("LghD").U16(2).Pascal("bottom").Code("LDBt").Pascal("").Pascal("top").Code("LDTp")
        .Pascal("");
    return b;
}

TEST(AeteParse, ReadsParametersAndEnumerationsWithoutPadding)
{
    const Bytes bytes = GoodAete();
    AeteInfo info;
    std::string why;
    ASSERT_EQ(ParseAete(bytes.Get().data(), bytes.Get().size(), &info, &why), lc::kNoErr) << why;
    EXPECT_EQ(info.suiteName, "Suite");
    EXPECT_EQ(info.eventName, "Emboss");
    EXPECT_EQ(info.eventCode, FourCc("Embo"));
    ASSERT_EQ(info.parameters.size(), 3u);
    EXPECT_EQ(info.parameters[0].key, FourCc("Dpth"));
    EXPECT_EQ(info.parameters[1].flags, 0x2000);
    EXPECT_EQ(info.parameters[2].type, FourCc("Pth "));
    const AeteEnumeration* light = info.FindEnumeration(FourCc("LghD"));
    ASSERT_NE(light, nullptr);
    ASSERT_EQ(light->values.size(), 2u);
    EXPECT_EQ(light->values[1].value, FourCc("LDTp"));
    EXPECT_EQ(light->values[1].name, "top");
    // Dpth is the key of a parameter but not an enumeration, so the lookup gives null.
    EXPECT_EQ(info.FindEnumeration(FourCc("Dpth")), nullptr);
}

TEST(AeteParse, EveryTruncationIsRefused)
{
    const Bytes good = GoodAete();
    const std::vector<std::uint8_t>& bytes = good.Get();
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        AeteInfo info;
        // Called without a text for the reason, which is optional here as in ParsePipl.
        EXPECT_EQ(ParseAete(bytes.data(), size, &info), kErrFilterResources) << "size " << size;
    }
}

TEST(AeteParse, RefusesObjectClasses)
{
    Bytes b;
    b.U16(1).U8(1).U8(0).U16(0).U16(0).U16(1);
    // Ends with zero events, so the 1 at the start of the next line falls on the number of object
    // classes.
    b.Pascal("S").Pascal("").Code("SUIT").U16(0).U16(0).U16(0);
    b.U16(1).U16(0).U16(0);
    AeteInfo info;
    EXPECT_EQ(ParseAete(b.Get().data(), b.Get().size(), &info), kErrFilterResources);
}

TEST(FourCcText, PrintableCodesAsTextOthersAsHex)
{
    // The trailing space belongs to the code and is kept in the text.
    EXPECT_EQ(FourCcText(FourCc("Rlf ")), "Rlf ");
    // Written with eight digits, so the leading zero stays.
    EXPECT_EQ(FourCcText(0x01020304u), "0x01020304");
}

}  // namespace
