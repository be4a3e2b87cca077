// Every effect through the host over a 2000 x 1500 picture, as a user's image editor runs it on
// a real photograph: at its defaults and with each parameter at either end of its range (the
// others at their defaults), in colour and in grey. Every run finishes without a refusal or a
// message, keeps the size, and a second run from the same seed gives the same pixels.
//
// These runs take minutes of processor time in all, so the program's tests carry the label
// "large" and the sanitizer build leaves them out; each effect and mode is a test of its own so
// that `ctest -j` spreads them.
#include "filters/effects/EffectTables.h"
#include "filters/effects/tests/EffectTestSupport.h"
#include "platform/crt/Rand.h"
#include "platform/filterhost/FilterHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace lc::effects::testing;
using lc::effects::EffectDefinition;
using lc::filterhost::AeteInfo;
using lc::filterhost::FilterLibrary;
using lc::filterhost::testing::FilterLibraryPath;

constexpr int kWidth = 2000;
constexpr int kHeight = 1500;
constexpr unsigned kSeed = 1;

struct Effect {
    const char* name;
    const EffectDefinition* definition;
};

constexpr Effect kEffects[] = {
    {"belvoni", &lc::effects::kBelvoni},   {"kestrom", &lc::effects::kKestrom},
    {"milvado", &lc::effects::kMilvado},   {"furnelo", &lc::effects::kFurnelo},
    {"pelidra", &lc::effects::kPelidra},   {"nostiva", &lc::effects::kNostiva},
    {"ombelin", &lc::effects::kOmbelin},   {"talvesk", &lc::effects::kTalvesk},
    {"zerindo", &lc::effects::kZerindo},   {"halvimo", &lc::effects::kHalvimo},
    {"strumvel", &lc::effects::kStrumvel}, {"dabrenko", &lc::effects::kDabrenko},
    {"lumisk", &lc::effects::kLumisk},     {"yelvonti", &lc::effects::kYelvonti},
    {"karudel", &lc::effects::kKarudel},   {"mevolin", &lc::effects::kMevolin},
    {"selkano", &lc::effects::kSelkano},   {"partevo", &lc::effects::kPartevo},
    {"kindolu", &lc::effects::kKindolu},   {"brevasto", &lc::effects::kBrevasto},
    {"hostima", &lc::effects::kHostima},   {"movanek", &lc::effects::kMovanek},
    {"lindamu", &lc::effects::kLindamu},   {"gurvesta", &lc::effects::kGurvesta},
    {"tepolim", &lc::effects::kTepolim},   {"ivorund", &lc::effects::kIvorund},
    {"demuvik", &lc::effects::kDemuvik},   {"zolvime", &lc::effects::kZolvime},
    {"febrast", &lc::effects::kFebrast},   {"morvitek", &lc::effects::kMorvitek},
    {"eldravun", &lc::effects::kEldravun}, {"wasolin", &lc::effects::kWasolin},
    {"nuderak", &lc::effects::kNuderak},   {"kolvest", &lc::effects::kKolvest},
    {"sabrunt", &lc::effects::kSabrunt},   {"virmala", &lc::effects::kVirmala},
    {"pesquin", &lc::effects::kPesquin},   {"dovanit", &lc::effects::kDovanit},
    {"kalvuro", &lc::effects::kKalvuro},   {"obirvan", &lc::effects::kObirvan},
    {"tundelo", &lc::effects::kTundelo},   {"jorvasil", &lc::effects::kJorvasil},
    {"rindovel", &lc::effects::kRindovel}, {"sontavel", &lc::effects::kSontavel},
};
static_assert(std::size(kEffects) == 44);

struct LargeCase {
    Effect effect;
    PixelMode mode;
};

void PrintTo(const LargeCase& c, std::ostream* out)
{
    *out << c.effect.name << (c.mode == PixelMode::Rgb ? " rgb" : " grey");
}

std::vector<LargeCase> AllCases()
{
    std::vector<LargeCase> cases;
    for (const Effect& effect : kEffects)
        for (const PixelMode mode : {PixelMode::Rgb, PixelMode::Grey})
            cases.push_back({effect, mode});
    return cases;
}

// A photograph's kinds of content in one picture, different in every plane: smooth ramps, soft
// discs, hard-edged bars, a band of grain, a fine checkerboard, and flat black and white patches.
Image Photograph(PixelMode mode, int width = kWidth, int height = kHeight)
{
    Image image = BlankImage(width, height, mode == PixelMode::Rgb ? 3 : 1);
    std::uint32_t grain = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            grain = grain * 1103515245u + 12345u;
            const int noise = static_cast<int>((grain >> 16) & 0x7F) - 64;
            for (int p = 0; p < image.planes; ++p) {
                double v = 30 + 160.0 * (x + 0.7 * y) / (width + 0.7 * height) + 35 * p;
                for (const auto& [cx, cy, radius, lift] :
                     {std::array<double, 4>{0.3, 0.35, 0.2, 80}, {0.7, 0.6, 0.25, -70},
                      {0.55, 0.2, 0.08, 110}}) {
                    const double dx = x - cx * width, dy = y - cy * height;
                    const double r = std::sqrt(dx * dx + dy * dy) / (radius * height);
                    if (r < 1)
                        v += lift * (1 - r * r) * (p == 1 ? 0.5 : 1.0);
                }
                if (x > width / 10 && x < width / 10 + 60)
                    v = 25 + 20 * p;
                if (y > height * 3 / 4 && y < height * 3 / 4 + 40)
                    v = 220 - 30 * p;
                if (y > height / 2 && y < height / 2 + 200)
                    v += noise;
                if (x > width * 3 / 4 && y < height / 5)
                    v = ((x / 3 + y / 3) % 2) ? 200 - 40 * p : 40 + 20 * p;
                if (x < width / 12 && y > height * 5 / 6)
                    v = 0;
                if (x > width * 11 / 12 && y > height * 5 / 6)
                    v = 255;
                At(image, x, y, p) = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
            }
        }
    image.mode = mode;
    return image;
}

const Image& PictureOf(PixelMode mode)
{
    static const Image rgb = Photograph(PixelMode::Rgb);
    static const Image grey = Photograph(PixelMode::Grey);
    return mode == PixelMode::Rgb ? rgb : grey;
}

// The low 16 bits of a table value, as the shell reads its ranges.
int Low16(std::int32_t value)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF));
}

// One run's settings and what it is called.
struct Variant {
    std::string what;
    std::vector<std::string> settings;
};

// The defaults, then each scripted parameter of the terminology at either end of its range: a
// slider at the minimum and maximum of the table's range for it (skipped where that end is the
// default), a list at its first and last value, a switch off and on. A texture file's path is
// the one parameter left out: the built-in textures cover the texture build.
std::vector<Variant> Variants(const Effect& effect, const AeteInfo& terms)
{
    const lc::shell::ParameterTable& table = effect.definition->table;
    std::vector<Variant> variants{{"defaults", {}}};
    const auto add = [&](const std::string& key, const std::string& value) {
        variants.push_back({key + "=" + value, {key + "=" + value}});
    };
    for (const lc::filterhost::AeteParameter& parameter : terms.parameters) {
        std::string key = lc::filterhost::FourCcText(parameter.key);
        while (!key.empty() && key.back() == ' ')
            key.pop_back();
        if (parameter.type == lc::filter::FourCc("long")) {
            const lc::shell::ParameterRange* range = nullptr;
            for (int k = 0; k < 3; ++k)
                if (table.keys[k] == parameter.key)
                    range = &(effect.definition->slots.slot[k] == 1   ? table.slotB
                              : effect.definition->slots.slot[k] == 2 ? table.slotC
                                                                      : table.slotA);
            if (parameter.key == lc::filter::FourCc("Scln"))
                range = &table.scaling;
            if (parameter.key == lc::filter::FourCc("Rlf "))
                range = &table.relief;
            EXPECT_NE(range, nullptr) << "no range for " << key;
            if (!range)
                continue;
            for (const int end : {Low16(range->min), Low16(range->max)})
                if (end != Low16(range->def))
                    add(key, std::to_string(end));
        } else if (parameter.type == lc::filter::FourCc("bool")) {
            add(key, "false");
            add(key, "true");
        } else if (const lc::filterhost::AeteEnumeration* values =
                       terms.FindEnumeration(parameter.type)) {
            EXPECT_FALSE(values->values.empty()) << key;
            if (values->values.empty())
                continue;
            add(key, lc::filterhost::FourCcText(values->values.front().value));
            add(key, lc::filterhost::FourCcText(values->values.back().value));
        }
    }
    return variants;
}

lc::filterhost::testing::EffectRun SeededRun(const Effect& effect, const Image& input,
                                             const std::vector<std::string>& settings)
{
    CrtSrand(kSeed);
    return RunEffect(effect.name, input, settings);
}

class LargeImages : public testing::TestWithParam<LargeCase> {};

TEST_P(LargeImages, FinishAtDefaultsAndRangeEndsKeepTheSizeAndRepeat)
{
    const LargeCase& c = GetParam();
    std::unique_ptr<FilterLibrary> library;
    std::string error;
    ASSERT_EQ(FilterLibrary::Open(FilterLibraryPath(c.effect.name), &library, &error), lc::kNoErr)
        << error;
    const std::vector<Variant> variants = Variants(c.effect, library->Aete());
    library.reset();
    ASSERT_GE(variants.size(), 3u);

    const Image& input = PictureOf(c.mode);
    std::uint64_t atDefaults = 0;
    for (const Variant& variant : variants) {
        SCOPED_TRACE(variant.what);
        // A fresh library for each run, as a user starts one: the parameters not set are the
        // effect's defaults, not the last run's values.
        const auto run = SeededRun(c.effect, input, variant.settings);
        EXPECT_EQ(run.hostError, lc::kNoErr) << run.error;
        EXPECT_EQ(run.result, 0);
        EXPECT_TRUE(run.messages.empty()) << run.messages.front();
        EXPECT_EQ(run.output.width, input.width);
        EXPECT_EQ(run.output.height, input.height);
        EXPECT_EQ(run.output.planes, input.planes);
        EXPECT_EQ(run.output.pixels.size(), input.pixels.size());
        if (variant.settings.empty())
            atDefaults = Checksum(run.output);
    }
    const auto again = SeededRun(c.effect, input, {});
    EXPECT_EQ(again.hostError, lc::kNoErr) << again.error;
    EXPECT_EQ(Checksum(again.output), atDefaults) << "a second run from the same seed differs";
}

INSTANTIATE_TEST_SUITE_P(Effects, LargeImages, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<LargeCase>& info) {
                             return std::string(info.param.effect.name) +
                                    (info.param.mode == PixelMode::Rgb ? "_rgb" : "_grey");
                         });

// The cut paper at a camera's size, 4000 x 3000 in colour, at its defaults and with the most
// levels: its passes grow with the levels, (2 n + 3) x height calls and more, and it finishes
// through the host like any other effect. Its last row is no darker than the rows above it.
// The outputs are kept for looking at.
TEST(CutPaperAtFullSize, FinishesAtTwelveMegapixels)
{
    const Image input = Photograph(PixelMode::Rgb, 4000, 3000);
    for (const Variant& variant : {Variant{"defaults", {}}, Variant{"8-levels", {"NmbL=8"}}}) {
        SCOPED_TRACE(variant.what);
        const auto run = RunEffect("pelidra", input, variant.settings);
        EXPECT_RAN(run);
        ASSERT_EQ(run.output.pixels.size(), input.pixels.size());
        const Image last = CropImage(run.output, 0, 2999, 4000, 1);
        const Image above = CropImage(run.output, 0, 2996, 4000, 1);
        std::int64_t darker = 0;
        for (std::size_t i = 0; i < last.pixels.size(); ++i)
            darker += above.pixels[i] - last.pixels[i];
        EXPECT_LT(darker / static_cast<std::int64_t>(last.pixels.size()), 2);
        KeepForLooking("pelidra-4000x3000-" + variant.what, run.output);
    }
}

}  // namespace
