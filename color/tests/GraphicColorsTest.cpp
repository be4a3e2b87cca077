// The colours a placed graphic names, through a stand-in for the import code's colour
// interface: added with a use counted, released again, ink mixes with their inks merged, and
// a graphic that answers badly or names too many inks.
#include "color/GraphicColors.h"

#include "color/Inks.h"
#include "color/tests/ColorListBuilder.h"

#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/tests/TestPaths.h"
#include "store/StoreLists.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using colortest::Bytes;

constexpr const char* kCyanInk = "\xB3\xEC\xC3\xBB";   // the resource library's, code page 949

// A graphic's colours as the stand-in answers them. An empty definition is one the colour
// does not have; `fail` makes the named level answer an error.
struct FakeColor {
    std::string name;
    bool spot = false;
    // Three values when present; the callback copies however many there are, so a wrong length
    // would leave part of the caller's array unset or overrun it.
    std::vector<std::uint16_t> rgb;
    std::vector<std::uint16_t> cmyk;
    // Ink name and its share, from 0.0 to 1.0.
    std::vector<std::pair<std::string, double>> inks;
};

struct FakeGraphic {
    std::vector<FakeColor> colors;
    // Items count from 0, so -1 makes no name fail.
    int failAt = -1;   // the colour item whose name answers 7

    GraphicColorInterface Interface()
    {
        GraphicColorInterface g;
        // The callbacks capture nothing and get the object back through this pointer, so the
        // FakeGraphic must outlive the interface and stay where it is.
        g.graphic = this;
        // Answers 0 for a colour, 1 past the last one and 7 for an error. A walk over the colours
        // has to tell the last two apart, as one is a normal end and the other a failure.
        g.colorName = [](void* p, int item, char* name, bool* spot) -> std::int16_t {
            auto* self = static_cast<FakeGraphic*>(p);
            if (item == self->failAt)
                return 7;
            if (item >= static_cast<int>(self->colors.size()))
                return 1;
            std::strcpy(name, self->colors[item].name.c_str());
            *spot = self->colors[item].spot;
            return 0;
        };
        // The item is not range checked here or in the two callbacks below; it must be one that
        // colorName has answered.
        g.rgbDefinition = [](void* p, int item, char*, std::uint16_t* rgb) -> std::int16_t {
            const auto& c = static_cast<FakeGraphic*>(p)->colors[item];
            std::copy(c.rgb.begin(), c.rgb.end(), rgb);
            // An empty definition copies nothing and answers 1, leaving the caller's values as
            // they were.
            return c.rgb.empty() ? 1 : 0;
        };
        g.cmykDefinition = [](void* p, int item, char*, std::uint16_t* cmyk) -> std::int16_t {
            const auto& c = static_cast<FakeGraphic*>(p)->colors[item];
            std::copy(c.cmyk.begin(), c.cmyk.end(), cmyk);
            return c.cmyk.empty() ? 1 : 0;
        };
        g.inkDefinition = [](void* p, int item, int ink, char* name,
                             double* amount) -> std::int16_t {
            const auto& c = static_cast<FakeGraphic*>(p)->colors[item];
            // Inks are asked for one by one from 0 until 1 is answered, so a colour that is no mix
            // answers 1 at once.
            if (ink >= static_cast<int>(c.inks.size()))
                return 1;
            std::strcpy(name, c.inks[ink].first.c_str());
            *amount = c.inks[ink].second;
            return 0;
        };
        return g;
    }
};

// The base class supplies the store, the colour list and the ink list. Both lists start without
// test entries, so what the tests count and find came from the graphic, apart from the four
// entries every colour list begins with.
class GraphicColorsTest : public colortest::ColorsAndInksTest {
protected:
    void SetUp() override
    {
        Build({}, {});
        SetColorClashQuestion(nullptr);
    }

    GraphicColorLists Lists() { return {m_colors.Colors(), m_inks, m_colors.Names()}; }
    ColorRecord Named(const char* name)
    {
        const std::int32_t at = m_colors.Find(name);
        EXPECT_GE(at, 0) << name;
        // A value-returning helper cannot use ASSERT, so a missing name is reported and answered
        // with a zeroed record instead of reading at a negative index.
        return at >= 0 ? m_colors.At(at) : ColorRecord{};
    }

};

TEST_F(GraphicColorsTest, EachNamedColourIsAddedByItsDefinitionAndReleasedAgain)
{
    FakeGraphic graphic;
    // One colour for each kind of definition. Duo has an RGB definition as well as two inks, and
    // the inks must win: it is expected as an ink mix.
    graphic.colors = {
        {"Leaf", false, {0, 40000, 0}, {}, {}},
        {"Sky", true, {}, {40000, 10000, 0, 0}, {}},
        {"Duo", true, {65535, 0, 0}, {}, {{kCyanInk, 0.5}, {"Gold", 1.0}}},
    };
    const GraphicColorInterface g = graphic.Interface();
    EXPECT_TRUE(GraphicHasColorNames(g));
    ASSERT_EQ(AddGraphicColors(Lists(), g), lc::kNoErr);
    // The second placing must find the colours by name and raise their use counts to 2, not add
    // them again.
    ASSERT_EQ(AddGraphicColors(Lists(), g), lc::kNoErr);   // placed twice

    const ColorRecord leaf = Named("Leaf");
    EXPECT_EQ(leaf.model, kColorModelRgb);
    EXPECT_EQ((leaf.flags & kColorKindMask) >> kColorKindShift, kColorKindProcess);
    EXPECT_EQ(leaf.useCount, 2);
    const ColorRecord sky = Named("Sky");
    EXPECT_EQ(sky.model, kColorModelCmyk);
    EXPECT_EQ((sky.flags & kColorKindMask) >> kColorKindShift, kColorKindSpot);
    const ColorRecord duo = Named("Duo");
    ASSERT_EQ(duo.model, kColorModelInkMix);
    ASSERT_EQ(duo.inkCount, 2);
    // The process ink by its id, the other by the id of the ink the mix brought in.
    std::int32_t gold = -1;
    ASSERT_EQ(FindInkIdByName(m_inks, "Gold", &gold), 1);
    std::int32_t id = 0;
    std::uint16_t amount = 0;
    // Each ink entry takes 6 bytes, a 4-byte id and then a 2-byte amount, so the second starts at
    // offset 6. memcpy avoids reading an id from an address that may not be aligned for it.
    std::memcpy(&id, duo.inkEntries, 4);
    std::memcpy(&amount, duo.inkEntries + 4, 2);
    EXPECT_EQ(id, 0xFF20);
    // Half of 65535 is 32767.5, which is stored rounded up; a share of 1.0 is stored as 65535.
    EXPECT_EQ(amount, 32768);
    std::memcpy(&id, duo.inkEntries + 6, 4);
    std::memcpy(&amount, duo.inkEntries + 10, 2);
    EXPECT_EQ(id, gold);
    EXPECT_EQ(amount, 65535);
    // The process ink is listed too, although the mix refers to it by its fixed id, and the second
    // placing added neither ink again.
    EXPECT_EQ(FSGetListElementCount(m_inks), 2u);

    ASSERT_EQ(ReleaseGraphicColors(Lists(), g), lc::kNoErr);
    EXPECT_EQ(Named("Leaf").useCount, 1);
    ASSERT_EQ(ReleaseGraphicColors(Lists(), g), lc::kNoErr);
    // The second release brings the count to 0 but does not delete the entry: it is still found by
    // name, only no longer marked as coming from a graphic.
    EXPECT_EQ(Named("Sky").useCount, 0);
    EXPECT_EQ(Named("Sky").flags & kColorFromGraphic, 0);
}

TEST_F(GraphicColorsTest, BadAnswersEndTheWalkWithNothingWrittenForTheBadColour)
{
    std::vector<std::pair<std::string, double>> nine;
    for (int i = 0; i < 9; ++i)
        nine.emplace_back("Ink " + std::to_string(i), 0.5);
    // Each bad colour also has a valid RGB definition, so a refusal comes from its inks or its
    // name answer and not from a missing definition.
    const struct {
        const char* what;
        FakeColor bad;
        int failAt;
    } cases[] = {
        {"nine inks", {"Nine", true, {1, 2, 3}, {}, nine}, -1},
        {"one ink", {"Lone", true, {1, 2, 3}, {}, {{"Ink 0", 1.0}}}, -1},
        {"an enumerator's error", {"Err", false, {1, 2, 3}, {}, {}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The colour list is new for each case because Before stays in it; the ink list can be
        // shared since no case may change it.
        colortest::ColorList colors;
        ASSERT_EQ(colors.Build(m_pub.Store()), lc::kNoErr);
        FakeGraphic graphic;
        graphic.colors = {{"Before", false, {9, 9, 9}, {}, {}},
                          c.bad,
                          {"After", false, {1, 1, 1}, {}, {}}};
        graphic.failAt = c.failAt;
        const std::vector<std::uint8_t> inks = Bytes(m_inks);
        // All cases end in the same refusal; the graphic's own error 7 is not passed on.
        EXPECT_EQ(AddGraphicColors({colors.Colors(), m_inks, colors.Names()}, graphic.Interface()),
                  lc::kErrRefused);
        // The colour before stays; the bad one and those after it are not added, its inks
        // not merged.
        EXPECT_GE(colors.Find("Before"), 0);
        EXPECT_LT(colors.Find(c.bad.name.c_str()), 0);
        EXPECT_LT(colors.Find("After"), 0);
        // The four starting entries plus Before.
        EXPECT_EQ(FSGetListElementCount(colors.Colors()), 5u);
        EXPECT_EQ(Bytes(m_inks), inks);
    }
}

}  // namespace
