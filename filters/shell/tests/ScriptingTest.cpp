/*
 * Checks how the shell's settings travel to and from a host's scripting descriptors, with fake
 * host suites in the host's place. A test sets the shell's current values or builds a descriptor
 * of keyed values, runs ReadScriptingParameters or WriteScriptingParameters with a callback that
 * picks the key map, and then looks at the values, the error and the count of live handles. The
 * current values are shared by the whole shell, so the fixture resets them around every test. The
 * return value and the error are judged apart: false with error 0 means that something was missing
 * or that there was nothing to do, not that the host failed.
 */
#include "filters/shell/Scripting.h"

#include "filters/shell/Shell.h"
#include "filters/shell/tests/FakeEffect.h"
#include "filters/shell/tests/FakeSuites.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lc::shell {
namespace {

using lc::filter::FourCc;
using testing::AliasValue;
using testing::EnumeratedValue;
using testing::FakeValue;
using testing::FloatValue;
using testing::IntegerValue;
using testing::ObjectValue;

class ScriptingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetShellForTesting();
        testing::ResetFake();
        // 7 lies inside the range of the three slider parameters and differs from what the read
        // tests send, so a parameter still at 7 afterwards was not touched by the reading.
        for (int16_t& value : GetCurrentValues().parameter)
            value = 7;
    }

    void TearDown() override { ResetShellForTesting(); }

    // Reads a played-back descriptor of these values with the sliders-only reading.
    bool Read(std::vector<FakeValue> values, int16_t* error)
    {
        // The reading disposes this descriptor and clears the field, so each call has to make a
        // new one.
        suites.parameters.descriptor = suites.MakeDescriptor(std::move(values));
        return ReadScriptingParameters(
            0, &suites.handleProcs, &suites.parameters,
            [](ScriptReader& reader) { return ReadStandardKeys(reader, kSliderKeyMap); }, error);
    }

    // Leaves the new descriptor in suites.parameters, where Written() finds it.
    bool Write(int16_t* error)
    {
        return WriteScriptingParameters(
            0, &suites.handleProcs, &suites.parameters,
            [](ScriptWriter& writer) { return WriteStandardKeys(writer, kSliderKeyMap); }, error);
    }

    const std::vector<FakeValue>& Written()
    {
        // Static, because the function returns a reference and needs an object that outlives the
        // call when the fake knows no such descriptor.
        static const std::vector<FakeValue> none;
        const std::vector<FakeValue>* values = suites.Descriptor(suites.parameters.descriptor);
        return values ? *values : none;
    }

    testing::FakeSuites suites;
};

// The keys come in another order than the key map's, with a foreign one between them: values are
// matched by key, so "Sz  " lands in parameter 2 although it stands before "Grns".
TEST_F(ScriptingTest, UnknownKeysAreSkippedAndKnownOnesApplied)
{
    // Starts at 99 so that the 0 checked below must have been stored by the call.
    int16_t error = 99;
    EXPECT_TRUE(Read({IntegerValue(FourCc("ImgB"), 12), IntegerValue(FourCc("Zzzz"), 3),
                      IntegerValue(FourCc("Sz  "), -3), IntegerValue(FourCc("Grns"), 4)},
                     &error));
    EXPECT_EQ(error, 0);
    const int16_t* p = GetCurrentValues().parameter;
    EXPECT_EQ(p[0], 12);
    EXPECT_EQ(p[1], 4);
    EXPECT_EQ(p[2], -3);
    // The descriptor is disposed and the field cleared.
    EXPECT_EQ(suites.parameters.descriptor, 0u);
    // Counts every handle the fake still holds, so a descriptor that was merely forgotten by the
    // field would show up here.
    EXPECT_EQ(suites.LiveHandles(), 0u);
}

TEST_F(ScriptingTest, SliderKeysAreReadPinnedToTheParameterRange)
{
    int16_t error = 0;
    EXPECT_TRUE(Read({IntegerValue(FourCc("ImgB"), 500), IntegerValue(FourCc("Grns"), -2),
                      IntegerValue(FourCc("Sz  "), 100)},
                     &error));
    ASSERT_EQ(suites.pinnedAsks.size(), 3u);
    EXPECT_EQ(suites.pinnedAsks[0].min, 0);
    EXPECT_EQ(suites.pinnedAsks[0].max, 50);
    EXPECT_EQ(suites.pinnedAsks[1].max, 20);
    EXPECT_EQ(suites.pinnedAsks[2].min, -24);
    EXPECT_EQ(suites.pinnedAsks[2].max, 24);
    EXPECT_EQ(GetCurrentValues().parameter[0], 50);
    EXPECT_EQ(GetCurrentValues().parameter[1], 0);
    EXPECT_EQ(GetCurrentValues().parameter[2], 24);
}

// "Grns" is absent: the answer is false with error 0, parameter 1 keeps its 7, and the keys on
// both sides of the gap are still applied.
TEST_F(ScriptingTest, AMissingKeyKeepsTheValuesReadWithoutAnError)
{
    int16_t error = 99;
    EXPECT_FALSE(Read({IntegerValue(FourCc("ImgB"), 30), IntegerValue(FourCc("Sz  "), 2)}, &error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(GetCurrentValues().parameter[0], 30);
    EXPECT_EQ(GetCurrentValues().parameter[1], 7);
    EXPECT_EQ(GetCurrentValues().parameter[2], 2);
}

TEST_F(ScriptingTest, AHostErrorStopsTheReading)
{
    int16_t error = 0;
    // A float under a slider key: the pinned read is refused by the host.
    EXPECT_FALSE(Read({FloatValue(FourCc("ImgB"), 1.0), IntegerValue(FourCc("Grns"), 4)}, &error));
    EXPECT_EQ(error, lc::filter::kFilterErrParam);
    // "Grns" was present with 4 but is not applied, since the reading ended at the refused key
    // before it.
    EXPECT_EQ(GetCurrentValues().parameter[1], 7);
}

// The callback is null in these calls, so each has to return before using it: first with no
// descriptor in the parameters, then with no parameters at all.
TEST_F(ScriptingTest, NothingToReadIsNoError)
{
    int16_t error = 99;
    EXPECT_FALSE(ReadScriptingParameters(0, &suites.handleProcs, &suites.parameters, nullptr,
                                         &error));
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(ReadScriptingParameters(0, &suites.handleProcs, nullptr, nullptr, &error));
    EXPECT_EQ(error, 0);
    // The reading above left 0 behind; 99 makes the writing prove that it stores its own result.
    error = 99;
    EXPECT_FALSE(WriteScriptingParameters(0, &suites.handleProcs, nullptr, nullptr, &error));
    EXPECT_EQ(error, 0);
}

TEST_F(ScriptingTest, ADescriptorTheHostCannotOpenIsAMemoryError)
{
    suites.failOpenRead = true;
    int16_t error = 0;
    EXPECT_FALSE(Read({IntegerValue(FourCc("ImgB"), 30)}, &error));
    EXPECT_EQ(error, lc::filter::kFilterErrMemory);
    suites.failOpenWrite = true;
    EXPECT_FALSE(Write(&error));
    EXPECT_EQ(error, lc::filter::kFilterErrMemory);
}

// The descriptor lists the keys in the order of the key map, and the map also ties each key to its
// parameter: "Sz  " comes last and carries the -13 of parameter 2.
TEST_F(ScriptingTest, WritingPutsTheKeysInTableOrder)
{
    GetCurrentValues().parameter[0] = 11;
    GetCurrentValues().parameter[1] = 12;
    GetCurrentValues().parameter[2] = -13;
    suites.parameters.descriptor = suites.MakeDescriptor({});  // an old one, replaced
    int16_t error = 99;
    EXPECT_TRUE(Write(&error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(suites.parameters.recordInfo, 0);
    const std::vector<FakeValue>& written = Written();
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[0].key, FourCc("ImgB"));
    EXPECT_EQ(written[1].key, FourCc("Grns"));
    EXPECT_EQ(written[2].key, FourCc("Sz  "));
    EXPECT_EQ(written[2].integer, -13);
    // The single live handle is the new descriptor; a second one would mean that the old
    // descriptor was not disposed.
    EXPECT_EQ(suites.LiveHandles(), 1u);
}

// The put of the first key fails while those of the later keys would succeed. The host's own code,
// -1, has to survive to the end instead of being overwritten by a later 0.
TEST_F(ScriptingTest, AnEarlierPutFailureIsNotHiddenByLaterSuccesses)
{
    suites.failPutKey = FourCc("ImgB");
    suites.failPutError = -1;
    int16_t error = 0;
    EXPECT_FALSE(Write(&error));
    EXPECT_EQ(error, -1);
}

TEST_F(ScriptingTest, ALongPathIsCutTo255Characters)
{
    SetUsesTexture(true);
    const std::string path(300, 'p');
    int16_t error = 0;
    suites.parameters.descriptor = suites.MakeDescriptor({AliasValue(FourCc("TxtT"), path)});
    // The fake is of the sliders-only build: without its slider keys the reading is no success,
    // but what was read stays.
    EXPECT_FALSE(ReadScriptingParameters(
        0, &suites.handleProcs, &suites.parameters,
        [](ScriptReader& reader) { return ReadStandardKeys(reader, kSliderKeyMap); }, &error));
    EXPECT_EQ(error, 0);
    const TextureSettings& texture = GetCurrentValues().texture;
    // Type 5 is the texture file: an alias under the type key, instead of an enumeration, selects
    // it and supplies the path.
    EXPECT_EQ(texture.type, 5);
    // The path is read as a C string, so the cut must also leave room for its terminating zero.
    EXPECT_EQ(std::string(texture.path), path.substr(0, 255));
    EXPECT_EQ(suites.LiveHandles(), 0u);  // the alias handle is disposed too
}

// With textures in use five keys follow the three slider keys, which makes eight: index 3 is the
// texture type and index 7 the light direction. Type 2 is written as "TxBu" and direction 7 as
// "LDRg".
TEST_F(ScriptingTest, TextureKeysRoundTrip)
{
    SetUsesTexture(true);
    TextureSettings& texture = GetCurrentValues().texture;
    texture = TextureSettings{2, 150, 9, 1, 7, {}};
    int16_t error = 0;
    ASSERT_TRUE(Write(&error));
    // A copy, because Written() refers to the fake's own storage and these values go into another
    // descriptor below.
    const std::vector<FakeValue> written = Written();
    ASSERT_EQ(written.size(), 8u);
    EXPECT_EQ(written[3].key, FourCc("TxtT"));
    EXPECT_EQ(written[3].enumerated, FourCc("TxBu"));
    EXPECT_EQ(written[7].key, FourCc("LghD"));
    EXPECT_EQ(written[7].enumerated, FourCc("LDRg"));

    // Every number differs from the ones written, so a field that the reading skipped could not
    // pass by accident. `texture` refers to the current values and therefore shows the result of
    // the reading directly.
    texture = TextureSettings{1, 50, 0, 0, 1, {}};
    suites.parameters.descriptor = suites.MakeDescriptor(written);
    EXPECT_TRUE(ReadScriptingParameters(
        0, &suites.handleProcs, &suites.parameters,
        [](ScriptReader& reader) { return ReadStandardKeys(reader, kSliderKeyMap); }, &error));
    EXPECT_EQ(texture.type, 2);
    EXPECT_EQ(texture.scaling, 150);
    EXPECT_EQ(texture.relief, 9);
    EXPECT_EQ(texture.invert, 1);
    EXPECT_EQ(texture.lightDirection, 7);
}

TEST_F(ScriptingTest, ATextureFileIsWrittenAsItsPath)
{
    SetUsesTexture(true);
    TextureSettings& texture = GetCurrentValues().texture;
    texture = TextureSettings{5, 100, 4, 0, 5, "/srv/textures/a.tif"};
    int16_t error = 0;
    ASSERT_TRUE(Write(&error));
    // The entry at the type key's place changes its kind: an alias holding the path for a file,
    // where a built-in texture has an enumeration.
    EXPECT_EQ(Written()[3].type, lc::filter::kDescTypeAlias);
    EXPECT_EQ(Written()[3].text, "/srv/textures/a.tif");
}

// A component as the descriptor holds it, and the 16-bit value it must become.
struct ColorCase {
    double component;
    uint16_t expected;
};

// A component is multiplied by 256, rounded and then limited to 16 bits. 255.99609375 gives
// exactly 65535; 0.001953125 gives 0.5, which rounds up to 1; 300.0 would be 76800 and stops at
// 65535; -1.0 stops at 0.
TEST_F(ScriptingTest, ColourComponentsAreScaledRoundedAndKeptInRange)
{
    SetUsesColor(true);
    const ColorCase cases[] = {
        {255.99609375, 65535}, {0.5, 128}, {0.001953125, 1}, {300.0, 65535}, {-1.0, 0},
    };
    for (const ColorCase& c : cases) {
        int16_t error = 0;
        // The answer is ignored on purpose: two slider keys are missing, which makes it false,
        // while the colour is still read and the error stays 0.
        Read({IntegerValue(FourCc("ImgB"), 1),
              ObjectValue(FourCc("Clr "), FourCc("RGBC"),
                          {FloatValue(FourCc("Rd  "), c.component),
                           FloatValue(FourCc("Grn "), 1.0), FloatValue(FourCc("Bl  "), 2.0)})},
             &error);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(GetCurrentValues().color[0], c.expected) << c.component;
        EXPECT_EQ(GetCurrentValues().color[1], 256);
        EXPECT_EQ(GetCurrentValues().color[2], 512);
    }
    // The colour is a nested object with a handle of its own, which has to be released as well as
    // the outer descriptor.
    EXPECT_EQ(suites.LiveHandles(), 0u);
}

// The reverse of the scaling above: 65535 / 256 is 255.99609375 and 128 / 256 is 0.5. Both are
// exact in binary, so the comparisons need no tolerance.
TEST_F(ScriptingTest, ColourIsWrittenAsAnObjectOfThreeFloats)
{
    SetUsesColor(true);
    GetCurrentValues().color[0] = 65535;
    GetCurrentValues().color[1] = 128;
    GetCurrentValues().color[2] = 0;
    int16_t error = 0;
    ASSERT_TRUE(Write(&error));
    // The colour comes after the slider keys, hence the last entry.
    const FakeValue& color = Written().back();
    EXPECT_EQ(color.key, FourCc("Clr "));
    EXPECT_EQ(color.classId, FourCc("RGBC"));
    ASSERT_EQ(color.object.size(), 3u);
    EXPECT_EQ(color.object[0].real, 255.99609375);
    EXPECT_EQ(color.object[1].real, 0.5);
    EXPECT_EQ(suites.LiveHandles(), 1u);  // only the new descriptor
}

// An unknown light key gives 5, and a direction outside 1..8 gives "LDTp"; 0 and 9 are the nearest
// values outside. The texture keys depend on the refraction setting, so the same type number can
// have another key after the switch.
TEST_F(ScriptingTest, KeyMapsFallBackToTheDefaults)
{
    EXPECT_EQ(LightDirectionFromKey(FourCc("LDBt")), 1);
    EXPECT_EQ(LightDirectionFromKey(FourCc("LDBR")), 8);
    EXPECT_EQ(LightDirectionFromKey(FourCc("None")), 5);
    EXPECT_EQ(KeyFromLightDirection(3), FourCc("LDLf"));
    EXPECT_EQ(KeyFromLightDirection(0), FourCc("LDTp"));
    EXPECT_EQ(KeyFromLightDirection(9), FourCc("LDTp"));
    EXPECT_EQ(TextureTypeFromKey(FourCc("TxSt")), 4);
    EXPECT_EQ(TextureTypeFromKey(FourCc("TxFr")), 3);
    EXPECT_EQ(KeyFromTextureType(5), FourCc("TxCa"));
    SetUsesRefractTexture(true);
    EXPECT_EQ(TextureTypeFromKey(FourCc("TxFr")), 3);
    EXPECT_EQ(TextureTypeFromKey(FourCc("TxTL")), 4);
    EXPECT_EQ(KeyFromTextureType(1), FourCc("TxBl"));
    EXPECT_EQ(ComboIndexFromKey(FourCc("CbA2"), 0), 2);
    // The second argument is the fallback: an unknown key answers 1 here, just as the index 3
    // below falls back to 2 and gives "CbA2".
    EXPECT_EQ(ComboIndexFromKey(FourCc("Any "), 1), 1);
    EXPECT_EQ(KeyFromComboIndex(1, 0), FourCc("CbA1"));
    EXPECT_EQ(KeyFromComboIndex(3, 2), FourCc("CbA2"));
    // Neither the index nor the fallback names an entry, so the key is 0.
    EXPECT_EQ(KeyFromComboIndex(-1, 9), 0u);
}

// Parameter 2 as the combo: key 2 is its enumeration.
constexpr ScriptKeyMap kComboMap{{0, 1, 2}, 1};

TEST_F(ScriptingTest, TheComboParameterIsAnEnumeration)
{
    GetCurrentValues().parameter[1] = 2;
    int16_t error = 0;
    ASSERT_TRUE(WriteScriptingParameters(
        0, &suites.handleProcs, &suites.parameters,
        [](ScriptWriter& writer) { return WriteStandardKeys(writer, kComboMap); }, &error));
    const std::vector<FakeValue> written = Written();
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[1].key, FourCc("Grns"));
    EXPECT_EQ(written[1].type, FourCc("CbTp"));
    EXPECT_EQ(written[1].enumerated, FourCc("CbA2"));

    // Goes round the fixture's Read(), which is bound to the slider map; this one has to read with
    // kComboMap.
    auto read = [this](uint32_t value) {
        int16_t error = 0;
        suites.parameters.descriptor = suites.MakeDescriptor(
            {IntegerValue(FourCc("ImgB"), 1),
             EnumeratedValue(FourCc("Grns"), FourCc("CbTp"), value),
             IntegerValue(FourCc("Sz  "), 1)});
        EXPECT_TRUE(ReadScriptingParameters(
            0, &suites.handleProcs, &suites.parameters,
            [](ScriptReader& reader) { return ReadStandardKeys(reader, kComboMap); }, &error));
        return GetCurrentValues().parameter[1];
    };
    EXPECT_EQ(read(FourCc("CbA1")), 1);
    // An unknown enumeration sets the default 10; it neither keeps the 1 of the previous reading
    // nor the 7 of SetUp.
    EXPECT_EQ(read(FourCc("Nope")), 10);  // the parameter's default
    // The pinned reads were only of the two slider keys.
    EXPECT_EQ(suites.pinnedAsks.size(), 4u);
}

}  // namespace
}  // namespace lc::shell
