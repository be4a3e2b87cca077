/*
 * Checks that a descriptor survives being written to JSON and read back, that malformed JSON is
 * refused without touching the caller's descriptor, and that Put and Find work by key. EveryKind
 * supplies the sample for the round trip; the other tests build their own input.
 */
#include "platform/filterhost/Descriptor.h"

#include "platform/filterhost/FilterInterface.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using lc::filter::FourCc;
using namespace lc::filterhost;

Descriptor EveryKind()
{
    // These floats are awkward to print: one is exact in binary, 0.1 is not, and -1e-300 is lost
    // unless an exponent or very many digits are written.
    Descriptor colour;
    colour.items.push_back(DescItem::MakeFloat(FourCc("Rd  "), 255.99609375));
    colour.items.push_back(DescItem::MakeFloat(FourCc("Grn "), 0.1));
    colour.items.push_back(DescItem::MakeFloat(FourCc("Bl  "), -1e-300));
    Descriptor d;
    // The lowest 32-bit integer, spelled as a subtraction because 2147483648 does not fit an int
    // literal.
    d.items.push_back(DescItem::MakeInteger(FourCc("Grns"), -2147483647 - 1));
    d.items.push_back(DescItem::MakeBoolean(FourCc("InvT"), true));
    d.items.push_back(DescItem::MakeEnumerated(FourCc("LghD"), FourCc("LghD"), FourCc("LDTp")));
    // The path holds a quote, a backslash, a newline, a control byte and a multi-byte character,
    // so both JSON escaping and non-ASCII text are exercised.
    d.items.push_back(DescItem::MakeAlias(FourCc("TxtT"), "/tmp/a \"b\"\\c\n\x01 \xe7\xba\xb9.lmf"));
    d.items.push_back(DescItem::MakeObject(FourCc("Clr "), FourCc("RGBC"), colour));
    d.items.push_back(DescItem::MakeInteger(0x00000001u, 7));  // not printable: hex form
    return d;
}

TEST(DescriptorJson, RoundTripsEveryKindExactly)
{
    const Descriptor d = EveryKind();
    const std::string json = DescriptorToJson(d);
    Descriptor back;
    std::string why;
    ASSERT_EQ(DescriptorFromJson(json, &back, &why), lc::kNoErr) << why << "\n" << json;
    EXPECT_EQ(back, d);
    EXPECT_NE(json.find("\"key\": \"0x00000001\""), std::string::npos) << json;
}

TEST(DescriptorJson, EmptyDescriptorRoundTrips)
{
    Descriptor back;
    // An item is put in first so that the test shows a successful read replaces the old contents
    // rather than adding to them.
    back.items.push_back(DescItem::MakeInteger(1, 1));
    ASSERT_EQ(DescriptorFromJson(DescriptorToJson(Descriptor{}), &back), lc::kNoErr);
    EXPECT_TRUE(back.items.empty());
}

TEST(DescriptorJson, RefusesBadDocumentsAndKeepsTheOutput)
{
    const char* const cases[] = {
        "",
        "[]",
        "{\"items\": 3}",
        "{\"items\": [{\"key\": \"Grns\", \"type\": \"integer\", \"value\": 1.5}]}",
        "{\"items\": [{\"key\": \"Grns\", \"type\": \"integer\", \"value\": 4294967296}]}",
        "{\"items\": [{\"key\": \"Grn\", \"type\": \"integer\", \"value\": 1}]}",
        "{\"items\": [{\"key\": \"Grns\", \"type\": \"colour\", \"value\": 1}]}",
        "{\"items\": [{\"key\": \"Grns\", \"type\": \"boolean\", \"value\": 1}]}",
        "{\"items\": [{\"key\": \"LghD\", \"type\": \"enumerated\", \"value\": \"LDTp\"}]}",
        "{\"items\": [{\"key\": \"Clr \", \"type\": \"object\", \"class\": \"RGBC\"}]}",
        "{\"items\": [{\"key\": \"TxtT\", \"type\": \"alias\", \"value\": \"\\ud800\"}]}",
        "{\"items\": []} trailing",
        "{\"items\": [}",
        "{\"items\": [\"unterminated]}",
    };
    for (const char* json : cases) {
        Descriptor out;
        // This marker item must still be there, alone, after the refusal.
        out.items.push_back(DescItem::MakeInteger(FourCc("Keep"), 1));
        std::string why;
        EXPECT_EQ(DescriptorFromJson(json, &out, &why), kErrFilterDescriptor) << json;
        EXPECT_FALSE(why.empty()) << json;
        ASSERT_EQ(out.items.size(), 1u) << json;
        EXPECT_EQ(out.items[0].key, FourCc("Keep"));
    }
}

TEST(DescriptorJson, DeepNestingIsRefusedNotOverflowed)
{
    // A reader that recursed once per bracket without a limit could exhaust the stack on these
    // 10000 levels; an error code is expected instead.
    std::string json = "{\"items\": ";
    for (int i = 0; i < 10000; ++i)
        json += "[";
    Descriptor out;
    EXPECT_EQ(DescriptorFromJson(json, &out), kErrFilterDescriptor);
}

TEST(Descriptor, PutReplacesTheFirstItemOfAKey)
{
    Descriptor d;
    d.Put(DescItem::MakeInteger(FourCc("Grns"), 1));
    d.Put(DescItem::MakeBoolean(FourCc("InvT"), false));
    d.Put(DescItem::MakeInteger(FourCc("Grns"), 5));
    // The second Grns took the place of the first at index 0, so the order of keys is kept and
    // InvT stays at index 1.
    ASSERT_EQ(d.items.size(), 2u);
    EXPECT_EQ(d.items[0].integer, 5);
    EXPECT_EQ(d.Find(FourCc("InvT"))->kind, DescKind::Boolean);
    EXPECT_EQ(d.Find(FourCc("None")), nullptr);
}

}  // namespace
