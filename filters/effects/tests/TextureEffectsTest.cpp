// The four effects that press the image into a texture (chalky strokes, base coat, two-colour
// crayon, refraction), run through the host: their estimates and refusals, the texture keys they
// record and replay, and their pictures against plain models written pixel by pixel over a small
// texture file of known heights, where the texture drops out (no relief, flat images) and where
// a property holds whatever the texture (refraction only moves pixels). The 3 x 3 lighting of
// the models is the shell's own routine, fed with windows the models build themselves.
#include "filters/effects/tests/EffectTestSupport.h"
#include "filters/shell/PixelRoutines.h"
#include "platform/base/FaultInjector.h"
#include "platform/filterhost/Descriptor.h"
#include "platform/filterhost/HostSuites.h"
#include "platform/filterhost/HostTestSupport.h"
#include "platform/image/tests/LayeredFileWriter.h"
#include "platform/win/GlobalMemory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using lc::filter::FourCc;
using lc::filterhost::DescItem;
using lc::filterhost::DescKind;
using namespace lc::effects::testing;

// A smooth picture with soft edges, nicer to look at than the test pattern.
Image Picture(int width, int height)
{
    // Three plain formulas fill the channels. The ramps end below 190 and 180, so the casts to a
    // byte cannot wrap, and the disc's constant colour gives the effects one strong outline to
    // work on.
    Image image = MakeImage(width, height, PixelMode::Rgb);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double dx = x - width / 2.0, dy = y - height / 2.0;
            // The squared radius is a tenth of the area: at 200 x 150 that is 3000, a radius of
            // about 55 pixels around the centre. Dividing by 10.0 keeps the comparison in floating
            // point.
            const bool disc = dx * dx + dy * dy < width * height / 10.0;
            uint8_t* px = &image.pixels[(static_cast<size_t>(y) * width + x) * 3];
            px[0] = static_cast<uint8_t>(disc ? 230 : 40 + 150 * x / width);
            px[1] = static_cast<uint8_t>(disc ? 180 : 60 + 120 * y / height);
            px[2] = static_cast<uint8_t>(disc ? 60 : 200);
        }
    return image;
}

// ---- estimates and refusals ------------------------------------------------------------------

struct SpaceCase {
    // One estimate to check. The settings go to the host as key=value strings, and expected is the
    // whole figure in bytes, worked out by the formula function that belongs to the effect with
    // the same numbers as the settings.
    const char* effect;
    std::vector<std::string> settings;
    int width, height;
    PixelMode mode;
    int64_t expected;
};

// The estimate of the strokes in bytes. The stroke is l = strokeLength + 9 rows, and d rounds it
// up to an odd count: 9 stays 9, 10 becomes 11. For StrL=6, 40 pixels wide in RGB, l = d = 15 and
// a row has 120 bytes, so the sum is 4860 + 138 + 2640 + 1000006 = 1007644. The height does not
// enter, since the working rows are counted by the stroke and not by the picture.
int64_t BelvoniSpace(int strokeLength, int width, int planes)
{
    const int64_t l = strokeLength + 9, d = (l / 2) * 2 + 1, rowBytes = width * planes;
    return 2 * (2 * planes * (l / 2) + rowBytes) * l + 3 * (2 * planes + width) +
           (d + 7) * rowBytes + 1000006;
}

// The estimate of the base coat in bytes, with both windows 9 larger than their settings. dg and
// dc count extra rows that grow with half the windows; dc is smallest at brush = coverage = 0,
// where it is 4 + 4 - 7 = 1, so it cannot turn negative for settings from 0 up. Those settings at
// 40 pixels in RGB give 441 + 441 + 360 + 2646 + 1080 + 1000006 = 1004974.
int64_t KestromSpace(int brush, int coverage, int width, int planes)
{
    const int64_t lb = brush + 9, lt = coverage + 9, rowBytes = width * planes;
    const int64_t dg = lt / 2, dc = lt / 2 + lb / 2 - 7;
    return (width + lt) * lt + (width + lb) * lb + (2 + dg + 3) * width +
           2 * 9 * (27 + rowBytes) + (dc + 8) * rowBytes + 1000006;
}

// The estimate of the crayon in bytes. No setting enters it, because the 5 x 5 mean has a fixed
// size; that is why its cases pass no settings. For 40 pixels in RGB it is 225 + 160 + 1200 +
// 1000006 = 1001591.
int64_t MilvadoSpace(int width, int planes)
{
    return (width + 5) * 5 + 4 * width + 10 * width * planes + 1000006;
}

// The only one of the four estimates that grows with the height: refraction may fetch a pixel from
// a distant row, so the sum holds height + 2 full rows of the picture. For Smth=3 on 40 x 30 in
// RGB it is 1290 + 3840 + 400 + 1002048 = 1007578.
int64_t FurneloSpace(int smooth, int width, int height, int planes)
{
    return 10 * (width + smooth) * smooth + static_cast<int64_t>(height + 2) * width * planes +
           10 * width + 1002048;
}

TEST(TextureEffects, EstimateTheirBuffers)
{
    // The settings cover both ends of the ranges and both parities of the window. StrL=0 and
    // StrL=1 on the same picture differ in that l goes from 9 to 10 while d jumps from 9 to 11, so
    // a formula that mixes up l and d fails on the second.
    const SpaceCase cases[] = {
        {"belvoni", {"StrL=6"}, 40, 30, PixelMode::Rgb, BelvoniSpace(6, 40, 3)},
        {"belvoni", {"StrL=0"}, 33, 28, PixelMode::Grey, BelvoniSpace(0, 33, 1)},
        {"belvoni", {"StrL=1"}, 33, 28, PixelMode::Grey, BelvoniSpace(1, 33, 1)},
        {"belvoni", {"StrL=40"}, 50, 60, PixelMode::Rgb, BelvoniSpace(40, 50, 3)},
        {"kestrom", {"BrsS=0", "TxtC=0"}, 40, 30, PixelMode::Rgb, KestromSpace(0, 0, 40, 3)},
        {"kestrom", {"BrsS=40", "TxtC=17"}, 60, 50, PixelMode::Grey,
         KestromSpace(40, 17, 60, 1)},
        {"milvado", {}, 40, 30, PixelMode::Rgb, MilvadoSpace(40, 3)},
        {"milvado", {}, 9, 8, PixelMode::Grey, MilvadoSpace(9, 1)},
        {"furnelo", {"Smth=3"}, 40, 30, PixelMode::Rgb, FurneloSpace(3, 40, 30, 3)},
        {"furnelo", {"Smth=15"}, 20, 70, PixelMode::Grey, FurneloSpace(15, 20, 70, 1)},
    };
    for (const SpaceCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.effect << " " << c.width << "x" << c.height);
        const Image input = MakeImage(c.width, c.height, c.mode);
        // The first run has the default space and must both succeed and report the expected
        // figure; only then is that figure used to build the tight run.
        EffectRun run = RunEffect(c.effect, input, c.settings);
        ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
        EXPECT_EQ(run.run.bufferSpace, c.expected);
        // An estimate above 90 % of what the host offers is refused before anything changes.
        RunOptions tight;
        // The host now offers exactly what the effect asks for. The request is then 100 % of the
        // offer and over the 90 % limit, so even a host that could just satisfy it is refused.
        tight.maxSpace = static_cast<int32_t>(c.expected);
        run = RunEffect(c.effect, input, c.settings, tight);
        ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
        // The host itself sees no error; the refusal is the effect's own result. It is one of the
        // two results that the test of failed allocations accepts too.
        EXPECT_EQ(run.result, -108);
        EXPECT_EQ(run.output.pixels, input.pixels);
    }
}

TEST(TextureEffects, RefuseSmallSelectionsAndEqualColours)
{
    struct Case { const char* effect; int minimum; };
    // The minimum is the smallest accepted side in pixels. The stroke and base coat effects need
    // 26, the other two 8.
    const Case cases[] = {{"belvoni", 26}, {"kestrom", 26}, {"milvado", 8}, {"furnelo", 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        EffectRun run;
        // One side at a time is a pixel short while the other is ample at 40, so width and height
        // must each be tested by the effect. The two pictures also differ in mode, so that the
        // refusal is seen in grey and in colour.
        for (const Image& small : {MakeImage(c.minimum - 1, 40, PixelMode::Grey),
                                   MakeImage(40, c.minimum - 1, PixelMode::Rgb)}) {
            run = RunEffect(c.effect, small, {});
            ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
            EXPECT_EQ(run.result, 1);
            EXPECT_EQ(run.output.pixels, small.pixels);
        }
        // The limit is inclusive: a square of exactly the minimum has to run. Without this half,
        // an effect that refused everything would pass.
        run = RunEffect(c.effect, MakeImage(c.minimum, c.minimum, PixelMode::Grey), {});
        ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
        EXPECT_EQ(run.result, 0);
    }
    // The crayon paints with both colours, so equal ones are refused.
    RunOptions same;
    // All three channels are set alike in both colours, since colours that differ in a single
    // channel are still different.
    std::fill(same.foreground, same.foreground + 3, 40);
    std::fill(same.background, same.background + 3, 40);
    // The picture is RGB on purpose: in grey the crayon model ignores the chosen colours and
    // paints with black and white.
    const Image input = MakeImage(20, 20, PixelMode::Rgb);
    const EffectRun run = RunEffect("milvado", input, {}, same);
    ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
    EXPECT_EQ(run.result, 1);
    // The user must be told why nothing happened, so a result of 1 alone is not enough here.
    EXPECT_FALSE(run.messages.empty());
    EXPECT_EQ(run.output.pixels, input.pixels);
}

// ---- scripting ---------------------------------------------------------------------------------

struct Recorded {
    // What one recorded item must hold. A single integer field stands for all three kinds, and the
    // kind decides which field of the recorded item it is compared with.
    uint32_t key;
    DescKind kind;
    int32_t integer;  // integer, boolean (0/1) or enumerated value
};

TEST(TextureEffects, RecordTheirTextureKeysInOrder)
{
    struct Case {
        const char* effect;
        std::vector<std::string> settings;
        std::vector<Recorded> expected;
    };
    // The parameter is a reference to an array of five characters, four plus the terminator, so a
    // code of any other length does not compile. The code is stored as a signed number to fit the
    // integer field and is cast back before it is compared.
    const auto e = [](const char (&k)[5]) { return static_cast<int32_t>(FourCc(k)); };
    // The expected items stand in recording order and are complete, defaults included: milvado is
    // given no InvT and must still record it as false. The setting is written Rlf= but its key is
    // four characters long, with a space at the end. In the kestrom case 99 becomes 40, -3 becomes
    // 0, 400 becomes 200 and 80 becomes 50.
    const Case cases[] = {
        {"belvoni",
         {"StrL=12", "StDt=20", "TxtT=TxBr", "Scln=150", "Rlf=7", "InvT=true", "LghD=LDTL"},
         {{FourCc("StrL"), DescKind::Integer, 12},
          {FourCc("StDt"), DescKind::Integer, 20},
          {FourCc("TxtT"), DescKind::Enumerated, e("TxBr")},
          {FourCc("Scln"), DescKind::Integer, 150},
          {FourCc("Rlf "), DescKind::Integer, 7},
          {FourCc("InvT"), DescKind::Boolean, 1},
          {FourCc("LghD"), DescKind::Enumerated, e("LDTL")}}},
        // Values beyond the ranges are pinned on reading.
        {"kestrom",
         {"BrsS=99", "TxtC=-3", "TxtT=TxSt", "Scln=400", "Rlf=80", "InvT=false", "LghD=LDRg"},
         {{FourCc("BrsS"), DescKind::Integer, 40},
          {FourCc("TxtC"), DescKind::Integer, 0},
          {FourCc("TxtT"), DescKind::Enumerated, e("TxSt")},
          {FourCc("Scln"), DescKind::Integer, 200},
          {FourCc("Rlf "), DescKind::Integer, 50},
          {FourCc("InvT"), DescKind::Boolean, 0},
          {FourCc("LghD"), DescKind::Enumerated, e("LDRg")}}},
        {"milvado",
         {"FrgL=1", "BckL=15", "TxtT=TxBu", "Scln=50", "Rlf=0", "LghD=LDBt"},
         {{FourCc("FrgL"), DescKind::Integer, 1},
          {FourCc("BckL"), DescKind::Integer, 15},
          {FourCc("TxtT"), DescKind::Enumerated, e("TxBu")},
          {FourCc("Scln"), DescKind::Integer, 50},
          {FourCc("Rlf "), DescKind::Integer, 0},
          {FourCc("InvT"), DescKind::Boolean, 0},
          {FourCc("LghD"), DescKind::Enumerated, e("LDBt")}}},
        // The refraction build has neither relief nor light, and its own texture names.
        {"furnelo",
         {"Dstr=20", "Smth=1", "TxtT=TxTL", "Scln=75", "InvT=true"},
         {{FourCc("Dstr"), DescKind::Integer, 20},
          {FourCc("Smth"), DescKind::Integer, 1},
          {FourCc("TxtT"), DescKind::Enumerated, e("TxTL")},
          {FourCc("Scln"), DescKind::Integer, 75},
          {FourCc("InvT"), DescKind::Boolean, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        // 30 x 30 lies above the minimum side of all four effects, so one picture size serves them
        // all.
        const Image input = MakeImage(30, 30, PixelMode::Rgb);
        const EffectRun run = RunEffect(c.effect, input, c.settings);
        ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
        ASSERT_TRUE(run.run.hasRecorded);
        const std::vector<DescItem>& items = run.run.recorded.items;
        // The count is asserted first, because the loop below uses one index for both lists. On a
        // mismatch the whole record is printed, which shows at once the key that is missing or
        // extra.
        ASSERT_EQ(items.size(), c.expected.size())
            << lc::filterhost::DescriptorToJson(run.run.recorded);
        for (size_t i = 0; i < items.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "item " << i);
            EXPECT_EQ(items[i].key, c.expected[i].key);
            // The kind must match before the switch, which reads the field that belongs to that
            // kind; with a wrong kind the value comparison would say nothing.
            ASSERT_EQ(items[i].kind, c.expected[i].kind);
            switch (items[i].kind) {
            case DescKind::Integer: EXPECT_EQ(items[i].integer, c.expected[i].integer); break;
            case DescKind::Boolean: EXPECT_EQ(items[i].boolean, c.expected[i].integer != 0); break;
            case DescKind::Enumerated:
                EXPECT_EQ(items[i].enumValue, static_cast<uint32_t>(c.expected[i].integer));
                break;
            default: ADD_FAILURE() << "unexpected kind";
            }
        }
        // Played back, the record reproduces itself (and the picture).
        RunOptions replay;
        // The replay passes no settings at all, so whatever differs from the defaults can only
        // come from the record. The pinned values are within range by now and must come back
        // unchanged, which makes the second record equal to the first.
        replay.hasPlayback = true;
        replay.playback = run.run.recorded;
        const EffectRun replayed = RunEffect(c.effect, input, {}, replay);
        ASSERT_EQ(replayed.hostError, lc::kNoErr) << replayed.error;
        EXPECT_EQ(replayed.run.recorded, run.run.recorded);
        EXPECT_EQ(replayed.result, run.result);
        EXPECT_EQ(replayed.output.pixels, run.output.pixels);
    }
}

// ---- texture files and plain models ----------------------------------------------------------

// A one-channel layered image file of the given pixels (rows after rows), for a texture.
std::string WriteTextureFile(const std::string& name, int width, int height,
                             const std::vector<uint8_t>& pixels)
{
    // Test files go below the build folder when the variable is set and below the current folder
    // otherwise.
    const char* build = std::getenv("LC_BUILD_DIR");
    const std::filesystem::path folder =
        std::filesystem::path(build ? build : ".") / "test-output" / "textures";
    // The overload with an error code does not throw. A folder that cannot be made is not reported
    // here; it shows up later, when the effect cannot open its texture and the run's result is
    // wrong.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::vector<uint8_t> bytes = lc::image::testing::EncodeLayeredFile(
        lc::image::testing::GreyLayeredFile(width, height, pixels));
    // Test programs run side by side: each process writes files of its own.
    const std::string path = (folder / (std::to_string(getpid()) + "-" + name)).string();
    // The stream is a temporary, so it is closed and flushed at the end of this statement. The
    // file is therefore complete before its path is returned and an effect opens it. Several tests
    // write the same name within one process, which is harmless because they write the same bytes.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string WriteFlatTextureFile(const std::string& name, int width, int height, uint8_t value)
{
    // With a width or height of 0 the pixel list is empty. The test of a missing file uses that
    // form just to get a path in the right folder.
    return WriteTextureFile(name, width, height,
                            std::vector<uint8_t>(static_cast<size_t>(width) * height, value));
}

RunOptions WithTextureFile(const std::string& path)
{
    // The path goes in as an alias under TxtT, the key that otherwise holds the enumerated name of
    // a built-in texture. The record holds nothing else; tests that need other settings pass them
    // to RunEffect beside these options. The returned options can still be given colours or a
    // selection.
    RunOptions options;
    options.hasPlayback = true;
    options.playback.Put(DescItem::MakeAlias(FourCc("TxtT"), path));
    return options;
}

// A small bumpy texture that tiles with a seam, so that every light direction finds slopes.
struct TestTexture {
    // The tile is smaller than most pictures laid over it, so the wrap is tested along with the
    // heights: a picture 30 pixels wide starts the tile again at columns 13 and 26, and one 28
    // rows high at rows 11 and 22.
    int width = 13;
    int height = 11;
    std::vector<uint8_t> pixels;
    TestTexture()
    {
        // Rows are appended one after the other, as Row and the file writer expect. The product
        // term keeps the rows from being shifted copies of each other. For x = 5, y = 3 the sum is
        // 265 + 87 + 1 * 11 = 363, which wraps to 107.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.push_back(static_cast<uint8_t>((x * 53 + y * 29 + (x * y) % 7 * 11) % 256));
    }
    // Texture row y (wrapped) across `length` columns, inverted when asked.
    std::vector<uint8_t> Row(int y, int length, bool invert) const
    {
        // The second remainder makes negative rows wrap too: for y = -1 the first gives -1, adding
        // 11 gives 10, and 10 is the last row. Rows from 0 up are not changed by it.
        const int r = ((y % height) + height) % height;
        std::vector<uint8_t> row(static_cast<size_t>(length));
        for (int i = 0; i < length; ++i) {
            const uint8_t v = pixels[static_cast<size_t>(r) * width + i % width];
            // Inversion turns each height h into 255 - h, so slopes keep their size and change
            // their sign; lit and shaded sides trade places.
            row[static_cast<size_t>(i)] = invert ? static_cast<uint8_t>(255 - v) : v;
        }
        return row;
    }
};

// Runs a 3x3 routine of the shell over every row of a w x h grid: the rows above and below
// and the pixels left and right of the edges are mirrored, as the row caches do.
using Window3Routine = std::function<void(uint8_t* const* ring, const lc::filter::FilterRect& rect,
                                          int32_t nextOut, uint8_t* out, int y)>;
std::vector<uint8_t> Apply3x3(const std::vector<uint8_t>& grid, int w, int h, int planes,
                              int outPlanes, const Window3Routine& routine)
{
    // One output row of w * outPlanes bytes is written by each call of the routine. The caller
    // gets them all in one grid, with no margin.
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * outPlanes);
    // The three buffers are reused for every output row and hold one extra pixel at either end.
    // Pixel x of the picture lies at index x + 1, so a 3 x 3 routine can read columns -1 and w
    // without a special case at the borders.
    std::vector<std::vector<uint8_t>> rows(
        3, std::vector<uint8_t>(static_cast<size_t>(w + 2) * planes));
    lc::filter::FilterRect rect{};
    for (int y = 0; y < h; ++y) {
        for (int k = 0; k < 3; ++k) {
            // k = 0, 1, 2 are the rows above, at and below y. Only the first and last y reach
            // outside the grid, and Mirror brings those back inside, as it does for columns -1 and
            // w below.
            const int r = Mirror(y - 1 + k, h);
            for (int x = -1; x <= w; ++x)
                for (int p = 0; p < planes; ++p)
                    rows[k][static_cast<size_t>(x + 1) * planes + p] =
                        grid[(static_cast<size_t>(r) * w + Mirror(x, w)) * planes + p];
        }
        // With the output counter at 2 over a rectangle from row 0 the window is ring 0, 1, 2.
        uint8_t* ring[3] = {rows[0].data(), rows[1].data(), rows[2].data()};
        // The routine gets y as well, since some of the models light the texture over a row of
        // their own that has to be picked to match.
        routine(ring, rect, 2, &out[static_cast<size_t>(y) * w * outPlanes], y);
    }
    return out;
}

// ---- chalky strokes ----------------------------------------------------------------------------

TEST(Belvoni, WithoutReliefTheSourceShowsUntouched)
{
    // No relief means an unlit texture, a zero mask and the delayed source row exactly, which
    // also proves the delay line is level with the output row.
    struct Case { PixelMode mode; int strokeLength; int width, height; };
    // The strokes run from 9 rows (StrL=0) to 49 (StrL=40), with the even length 10 between them.
    // In the last case the 49-row stroke is larger than the whole 27 x 29 picture, so the delay
    // line has to hold through both mirrored borders.
    const Case cases[] = {{PixelMode::Grey, 0, 30, 27},  {PixelMode::Rgb, 1, 31, 40},
                          {PixelMode::Rgb, 6, 26, 26},   {PixelMode::Grey, 40, 40, 60},
                          {PixelMode::Rgb, 40, 27, 29}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "StrL " << c.strokeLength);
        const Image input = MakeImage(c.width, c.height, c.mode);
        // StDt=20 makes the embossed image as strong as these tests ever ask for. If even a small
        // mask leaked through, or the source came out one row late, the bytes would differ from
        // the input.
        const EffectRun run = RunEffect(
            "belvoni", input, {"StrL=" + std::to_string(c.strokeLength), "Rlf=0", "StDt=20"});
        ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
        ASSERT_EQ(run.result, 0);
        EXPECT_EQ(run.output.pixels, input.pixels);
    }
}

TEST(Belvoni, LitTextureBrightensTheSmearedImage)
{
    // This test uses the built-in textures, whose heights are not known here. It therefore checks
    // only how much changes and which settings make a difference; the exact bytes are checked
    // further down with a texture file.
    for (PixelMode mode : {PixelMode::Grey, PixelMode::Rgb}) {
        const Image input = MakeImage(64, 48, mode);
        const EffectRun run = RunEffect("belvoni", input, {"Rlf=30", "LghD=LDTp"});
        ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
        ASSERT_EQ(run.result, 0);
        ASSERT_EQ(run.output.pixels.size(), input.pixels.size());
        size_t changed = 0, kept = 0;
        // The conditional picks which of the two counters is incremented, so together they count
        // every byte once.
        for (size_t i = 0; i < input.pixels.size(); ++i)
            (run.output.pixels[i] != input.pixels[i] ? changed : kept)++;
        // The lit side of the texture changes pixels, the shaded side keeps them.
        EXPECT_GT(changed, input.pixels.size() / 10);
        // Both shares must exceed a tenth, 307 of the 3072 bytes in grey. A mask that is zero
        // everywhere fails the first test and one that covers everything fails this one.
        EXPECT_GT(kept, input.pixels.size() / 10);
        // The inverted texture lights other pixels.
        const EffectRun inverted =
            RunEffect("belvoni", input, {"Rlf=30", "LghD=LDTp", "InvT=true"});
        EXPECT_NE(inverted.output.pixels, run.output.pixels);
        const EffectRun brick =
            RunEffect("belvoni", input, {"Rlf=30", "LghD=LDTp", "TxtT=TxBr"});
        EXPECT_NE(brick.output.pixels, run.output.pixels);
        // The same settings are run again after the inverted and the brick texture. Equal bytes
        // show that nothing of those runs, such as their texture, is carried over into the next
        // one.
        const EffectRun again = RunEffect("belvoni", input, {"Rlf=30", "LghD=LDTp"});
        EXPECT_EQ(again.output.pixels, run.output.pixels);
        if (mode == PixelMode::Rgb)
            KeepForLooking("belvoni", RunEffect("belvoni", Picture(200, 150), {"Rlf=30"}).output);
    }
}

// The strokes written out over whole images: two rising smears of L rows, the emboss lit from
// the right, brighten and stretch, and the blend by the tripled lit relief of the texture.
Image ModelBelvoni(const Image& in, int strokeLength, int detail, int relief, int light,
                   bool invert, const TestTexture& texture, int textureTop = 0)
{
    const int w = in.width, h = in.height, planes = in.planes;
    // For StrL=1 the stroke has l = 10 samples with half = 5, so a window of even length cannot be
    // centred; the smear below fixes which side gets the extra sample.
    const int l = strokeLength + 9, half = l / 2;
    const auto smear = [&](const std::vector<uint8_t>& src) {
        std::vector<uint8_t> out(src.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int p = 0; p < planes; ++p) {
                    // The samples lie on a diagonal: as o grows the row goes up and the column
                    // goes right. For l = 10 they run from (x - 5, y + 5) to (x + 4, y - 4). Both
                    // coordinates are mirrored, so l samples are summed at the borders too and the
                    // divisor stays l.
                    int sum = 0;
                    for (int o = 0; o < l; ++o)
                        sum += src[(static_cast<size_t>(Mirror(y + half - o, h)) * w +
                                    Mirror(x - half + o, w)) * planes + p];
                    out[(static_cast<size_t>(y) * w + x) * planes + p] =
                        static_cast<uint8_t>(sum / l);
                }
        return out;
    };
    // The second smear starts from the bytes of the first, already cut to whole numbers. Joining
    // the two into one weighted sum would round only once and miss the effect's result by a level
    // here and there.
    const std::vector<uint8_t> smeared = smear(smear(in.pixels));
    uint16_t emboss[lc::shell::kTable766], lift[lc::shell::kTable766];
    // StDt enters as half its value, so the default 4 gives a factor of 2.0 and 20 gives 10.0. The
    // second table does the same job for the relief of the texture; the two must not be exchanged,
    // as one shapes the picture and the other the mask.
    lc::shell::BuildScaleTable766(detail * 0.5, emboss);
    lc::shell::BuildScaleTable766(lc::shell::ReliefFactor(relief), lift);
    // The light of the emboss is fixed at 7, which is LDRg in the numbering the tests use. The
    // light setting affects only the texture further down.
    std::vector<uint8_t> lit = Apply3x3(
        smeared, w, h, planes, planes,
        [&](uint8_t* const* ring, const lc::filter::FilterRect& rect, int32_t next, uint8_t* out,
            int) { lc::shell::EmbossRows(7, emboss, w, planes, rect, next, out, ring); });
    for (uint8_t& v : lit) {
        // Brightening multiplies the distance from black, stretching then multiplies the distance
        // from white. 100 becomes 120, then 255 - 162 = 93. Inputs of 213 and more end at 255, and
        // inputs of 35 and less fall below zero and are held at 0, so the order of the two steps
        // and both limits matter.
        const int brighter = std::min(255, RoundHalfUp(v * static_cast<double>(1.2f)));
        const int stretched = 255 - RoundHalfUp((255 - brighter) * static_cast<double>(1.2f));
        v = static_cast<uint8_t>(std::max(0, stretched));
    }
    std::vector<uint8_t> textureGrid;
    for (int y = 0; y < h; ++y) {
        // textureTop is the first row of the selection within the image. With a selection from row
        // 5, model row 0 takes texture row 5, while the columns count from the left edge of the
        // selection.
        const std::vector<uint8_t> row = texture.Row(y + textureTop, w, invert);
        textureGrid.insert(textureGrid.end(), row.begin(), row.end());
    }
    // The texture is lit over a black row instead of over the picture, so what the relief routine
    // returns is the amount of light alone and can serve as the blend mask.
    const std::vector<uint8_t> zeros(static_cast<size_t>(w));
    const std::vector<uint8_t> mask = Apply3x3(
        textureGrid, w, h, 1, 1,
        [&](uint8_t* const* ring, const lc::filter::FilterRect& rect, int32_t next, uint8_t* out,
            int) {
            lc::shell::ApplyTextureRelief(light, lift, w, 1, rect, next, out, ring, zeros.data());
        });
    Image out = in;
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
        // Tripling makes the mask full from a light of 85 upward; without the limit, 86 would give
        // 258 and a negative weight for the source.
        const int m = std::min(255, 3 * mask[i]);
        if (m == 0)
            continue;
        for (int p = 0; p < planes; ++p) {
            const size_t j = i * planes + p;
            // With a source of 200, a lit value of 80 and a mask of 30, m is 90 and the result is
            // (33000 + 7200) / 255 = 157, cut down and not rounded. With m = 255 the source
            // vanishes completely.
            out.pixels[j] = static_cast<uint8_t>((in.pixels[j] * (255 - m) + lit[j] * m) / 255);
        }
    }
    return out;
}

TEST(Belvoni, MatchesThePlainModelOverAKnownTexture)
{
    const TestTexture texture;
    const std::string path =
        WriteTextureFile("bumps.lmf", texture.width, texture.height, texture.pixels);
    struct Case { PixelMode mode; int strokeLength, detail, relief, light; bool invert; int w, h; };
    const Case cases[] = {
        {PixelMode::Grey, 6, 4, 20, 1, false, 30, 28},   // defaults, light from the bottom
        {PixelMode::Rgb, 6, 4, 20, 5, false, 31, 27},
        {PixelMode::Rgb, 0, 1, 50, 3, true, 26, 26},     // L = 9, inverted, deepest relief
        {PixelMode::Grey, 1, 20, 8, 8, false, 33, 40},   // even L = 10: D = 11
        {PixelMode::Rgb, 40, 13, 35, 6, true, 52, 50},   // L = 49
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "StrL " << c.strokeLength << " light " << c.light);
        const Image input = MakeImage(c.w, c.h, c.mode);
        // The light numbers of the shell count from 1, hence light - 1 as the index: 1 is LDBt, 5
        // is LDTp and 8 is LDBR. The order must stay the same as in the two other tests that have
        // this table, or model and effect are lit from different sides.
        static const char* const kLights[8] = {"LDBt", "LDBL", "LDLf", "LDTL",
                                               "LDTp", "LDTR", "LDRg", "LDBR"};
        const EffectRun run = RunEffect(
            "belvoni", input,
            {"StrL=" + std::to_string(c.strokeLength), "StDt=" + std::to_string(c.detail),
             "Rlf=" + std::to_string(c.relief), std::string("LghD=") + kLights[c.light - 1],
             std::string("InvT=") + (c.invert ? "true" : "false")},
            WithTextureFile(path));
        ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
        ASSERT_EQ(run.result, 0);
        const Image want = ModelBelvoni(input, c.strokeLength, c.detail, c.relief, c.light,
                                        c.invert, texture);
        ASSERT_EQ(run.output.pixels.size(), want.pixels.size());
        size_t blended = 0;
        for (size_t i = 0; i < want.pixels.size(); ++i) {
            // The comparison is exact and stops at the first wrong byte. One pixel that differs
            // usually means a shifted row or a rounding step, and the offset tells which row it is
            // in.
            ASSERT_EQ(run.output.pixels[i], want.pixels[i]) << "byte " << i;
            blended += want.pixels[i] != input.pixels[i];
        }
        // Agreement alone could come from a mask that is zero in both model and effect. More than
        // a twentieth of the bytes must differ from the input for the case to prove something.
        EXPECT_GT(blended, want.pixels.size() / 20) << "the texture shows somewhere";
    }
}

// ---- base coat -------------------------------------------------------------------------------

TEST(Kestrom, FlatImagesKeepTheirBrightness)
{
    // Flat: the mode and its mean agree, no edge takes the texture, the value is the grey.
    struct Case { int brush, coverage; int relief; };
    const Case cases[] = {{0, 0, 4}, {6, 16, 50}, {40, 40, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "BrsS " << c.brush << " TxtC " << c.coverage);
        const std::vector<std::string> keys = {"BrsS=" + std::to_string(c.brush),
                                               "TxtC=" + std::to_string(c.coverage),
                                               "Rlf=" + std::to_string(c.relief)};
        // In a flat picture the most frequent value and its mean are both 137, the sum divides
        // without remainder, and the edge mask is 10 * 0. This has to hold for relief 50 as well,
        // because the texture is let in only by the edge mask.
        const Image grey = SolidImage(30, 30, PixelMode::Grey, 137);
        EffectRun run = RunEffect("kestrom", grey, keys);
        ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
        ASSERT_EQ(run.result, 0);
        EXPECT_EQ(run.output.pixels, grey.pixels);
        // A flat colour comes back through the hue, saturation and value bytes, the value
        // being its largest channel.
        Image colour = SolidImage(28, 27, PixelMode::Rgb, 0);
        for (size_t i = 0; i < colour.pixels.size(); i += 3) {
            colour.pixels[i] = 60;
            colour.pixels[i + 1] = 120;
            colour.pixels[i + 2] = 240;
        }
        uint8_t expected[3] = {60, 120, 240};
        // The expected colour is sent through the same two shell routines, since hue and
        // saturation are kept in bytes and the way back need not give exactly 60, 120, 240.
        lc::shell::RgbToHsvRow(expected, 1);
        // The effect replaces the value byte by its simplified grey. That changes nothing here
        // only if the value is the largest channel, 240, so this is checked before it is relied
        // on.
        ASSERT_EQ(expected[2], 240);
        lc::shell::HsvToRgbRow(expected, 1);
        run = RunEffect("kestrom", colour, keys);
        ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
        ASSERT_EQ(run.result, 0);
        for (size_t i = 0; i < run.output.pixels.size(); ++i)
            ASSERT_EQ(run.output.pixels[i], expected[i % 3]) << "byte " << i;
    }
}

TEST(Kestrom, EdgesTakeTheTexture)
{
    // Two flat halves: away from the seam the grey is untouched, along it the relief shows.
    Image input = SolidImage(60, 40, PixelMode::Grey, 60);
    for (int y = 0; y < 40; ++y)
        for (int x = 30; x < 60; ++x)
            input.pixels[static_cast<size_t>(y) * 60 + x] = 200;
    const EffectRun flat = RunEffect("kestrom", input, {"BrsS=0", "TxtC=0", "Rlf=0"});
    // The two runs differ only in relief. Comparing lit with flat, and not with the input, leaves
    // out the softening of the seam, which happens without any texture.
    const EffectRun lit = RunEffect("kestrom", input, {"BrsS=0", "TxtC=0", "Rlf=50"});
    ASSERT_EQ(lit.hostError, lc::kNoErr) << lit.error;
    ASSERT_EQ(lit.result, 0);
    int seamChanges = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            const size_t i = static_cast<size_t>(y) * 60 + x;
            // Both windows are 9 wide, so the simplified grey keeps the seam at column 30 and its
            // mean differs from it only in columns 26 to 33. The bounds 20 and 40 leave some room
            // around that. Those eight columns over 40 rows are 320 pixels, of which more than 40
            // must show the relief.
            if (x < 20 || x >= 40)
                ASSERT_EQ(lit.output.pixels[i], input.pixels[i]) << x << "," << y;
            else if (lit.output.pixels[i] != flat.output.pixels[i])
                ++seamChanges;
        }
    EXPECT_GT(seamChanges, 40);
    const EffectRun rgb = RunEffect("kestrom", Picture(200, 150), {"Rlf=20"});
    ASSERT_EQ(rgb.result, 0);
    KeepForLooking("kestrom", rgb.output);
}

// A seam between a dark top and a light bottom: the output crosses the middle grey between the
// seam's own two rows, in grey and colour, the light side above or below. A brightness one row
// ahead of its edge mask and colour once moved every seam, and the picture, one row up.
TEST(Kestrom, HorizontalEdgesStayOnTheirRows)
{
    struct Case { int seam; bool lightBelow; PixelMode mode; };
    const Case cases[] = {{20, true, PixelMode::Grey}, {13, true, PixelMode::Rgb},
                          {20, false, PixelMode::Rgb}, {27, false, PixelMode::Grey}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "seam " << c.seam << (c.lightBelow ? " light below" : ""));
        const uint8_t above = c.lightBelow ? 60 : 200, below = c.lightBelow ? 200 : 60;
        Image input = SolidImage(40, 40, c.mode, above);
        // Filling from the first byte of the seam row to the end makes the lower part, in one
        // plane or three. The halves are 60 and 200, so 130 lies exactly between them.
        for (size_t i = static_cast<size_t>(c.seam) * 40 * input.planes; i < input.pixels.size(); ++i)
            input.pixels[i] = below;
        // At these settings the mean reaches 4 rows to either side. Rows seam - 5 and seam + 4 are
        // the nearest whose window does not touch the other half, which is why they are compared
        // with the input below; row seam - 4 would already be mixed.
        const EffectRun run = RunEffect("kestrom", input, {"BrsS=0", "TxtC=0", "Rlf=0"});
        ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
        ASSERT_EQ(run.result, 0);
        for (int x = 0; x < 40; ++x)
            for (int p = 0; p < input.planes; ++p) {
                // Traced through the model for seam 20 with light below: row 19 has the mode 60, a
                // full edge mask and the softened value 137 of row 20, so it ends at (60 * 51 +
                // 137 * 204) / 255 = 121. Row 20 has 200 and 153 and ends at 162. Taking the
                // brightness one row further on would put row 19 above 130.
                const int last = At(run.output, x, c.seam - 1, p), first = At(run.output, x, c.seam, p);
                // The flag is compared with the condition itself, so one line serves both
                // directions: with the light half on top, the last row above the seam must not be
                // below 130.
                EXPECT_EQ(last < 130, c.lightBelow) << x << ": " << last;
                EXPECT_EQ(first > 130, c.lightBelow) << x << ": " << first;
            }
        // Away from the seam every row is its own.
        for (int y : {0, c.seam - 5, c.seam + 4, 39})
            EXPECT_EQ(At(run.output, 7, y), At(input, 7, y)) << y;
    }
}

// The base coat written out over whole images. The rows are taken as the pipeline aligns them:
// the simplified grey and the edge mask of row y, lit over the softened row y + 1 (the last row
// over its own).
Image ModelKestrom(const Image& in, int brushSize, int coverage, int relief, int light,
                   bool invert, const TestTexture& texture, int textureTop = 0)
{
    // The order is grey, most frequent value over lb x lb, mean of that over lt x lt, then the
    // texture along the places where the two differ. Each step reads the finished grid of the step
    // before, which the effect has to imitate with delayed rows.
    const int w = in.width, h = in.height, planes = in.planes;
    const int lb = brushSize + 9, lt = coverage + 9;
    const auto at = [&](const std::vector<uint8_t>& g, int y, int x) {
        return g[static_cast<size_t>(Mirror(y, h)) * w + Mirror(x, w)];
    };
    std::vector<uint8_t> grey(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < grey.size(); ++i) {
        const uint8_t* p = &in.pixels[i * planes];
        // The grey is the largest channel because that is the value byte of a colour in hue,
        // saturation and value, and it is put back into that byte at the end. A weighted grey
        // would darken or lighten flat colours.
        grey[i] = planes == 3 ? std::max({p[0], p[1], p[2]}) : p[0];
    }
    // Windows of an even size reach one row further down and one column further left.
    const auto first = [](int n) { return -(n / 2) + (n % 2 == 0 ? 1 : 0); };
    // With an even size such as 10, first gives -4, so the rows run from y - 4 to y + 5, while the
    // columns start at x - 5 and end at x + 4. The effect's row rings lean the same way, and a
    // symmetric window would not match them.
    std::vector<uint8_t> mode(grey.size()), soft(grey.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A fresh histogram for every pixel is slow but has no running state that could drift.
            // With brush 40 the window has 49 x 49 = 2401 entries.
            int counts[256] = {};
            for (int dy = 0; dy < lb; ++dy)
                for (int dx = 0; dx < lb; ++dx)
                    ++counts[at(grey, y + first(lb) + dy, x - lb / 2 + dx)];
            int best = 0;
            // The search goes upward and replaces the best value only for a strictly larger count,
            // so among equally frequent values the darkest wins. Two values with 40 entries each
            // at 40 and 80 give 40.
            for (int v = 1; v < 256; ++v)
                if (counts[v] > counts[best])
                    best = v;
            mode[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(best);
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The mean is taken over the simplified grey, not over the original. In an area with a
            // single mode it equals the mode, so the difference used as edge mask is exactly zero
            // there.
            int sum = 0;
            for (int dy = 0; dy < lt; ++dy)
                for (int dx = 0; dx < lt; ++dx)
                    sum += at(mode, y + first(lt) + dy, x - lt / 2 + dx);
            soft[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(sum / (lt * lt));
        }
    // The colour: two 9 x 9 means of every channel.
    std::vector<uint8_t> colour = in.pixels;
    // Colour is softened with fixed 9 x 9 windows that do not depend on the settings. A grey
    // picture skips this, and the copy in colour is not read for it.
    if (planes == 3)
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<uint8_t> next(colour.size());
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int p = 0; p < 3; ++p) {
                        int sum = 0;
                        for (int dy = -4; dy <= 4; ++dy)
                            for (int dx = -4; dx <= 4; ++dx)
                                sum += colour[(static_cast<size_t>(Mirror(y + dy, h)) * w +
                                               Mirror(x + dx, w)) * 3 + p];
                        next[(static_cast<size_t>(y) * w + x) * 3 + p] =
                            static_cast<uint8_t>(sum / 81);
                    }
            // The second pass reads the truncated bytes of the first, and no pixel of a pass may
            // see results of the same pass; hence the separate grid that is handed over only when
            // complete.
            colour = next;
        }
    uint16_t lift[lc::shell::kTable766];
    lc::shell::BuildScaleTable766(lc::shell::ReliefFactor(relief), lift);
    std::vector<uint8_t> textureGrid;
    for (int y = 0; y < h; ++y) {
        const std::vector<uint8_t> row = texture.Row(y + textureTop, w, invert);
        textureGrid.insert(textureGrid.end(), row.begin(), row.end());
    }
    Image out = in;
    std::vector<uint8_t> k(static_cast<size_t>(w));
    // Apply3x3 is used here for its walk over the texture rows. Its returned grid of lit rows is
    // dropped, as the routine finishes each row itself and writes it straight into out.
    Apply3x3(textureGrid, w, h, 1, 1,
             [&](uint8_t* const* ring, const lc::filter::FilterRect& rect, int32_t next,
                 uint8_t* lit, int y) {
                 // The mask and the mode belong to row y but the row under the texture is y + 1.
                 // On the last row there is no next one, so it uses its own; without the limit the
                 // pointer would run past the grid.
                 const int below = std::min(y + 1, h - 1);
                 const uint8_t* softRow = &soft[static_cast<size_t>(below) * w];
                 lc::shell::ApplyTextureRelief(light, lift, w, 1, rect, next, lit, ring, softRow);
                 std::copy_n(&mode[static_cast<size_t>(y) * w], w, k.begin());
                 for (int x = 0; x < w; ++x) {
                     const size_t i = static_cast<size_t>(y) * w + x;
                     // A difference of 26 levels already gives a full mask, 25 gives 250. Since
                     // equal values give 0, flat areas keep the mode and the texture shows only
                     // along edges.
                     const int edge = std::min(255, 10 * std::abs(mode[i] - soft[i]));
                     if (edge != 0) {
                         // The mask is scaled to four fifths, at most 204 of 255. Even on a hard
                         // edge a fifth of the simplified grey is left beneath the texture.
                         const int b = edge * 204 / 255;
                         k[static_cast<size_t>(x)] = static_cast<uint8_t>(
                             (k[static_cast<size_t>(x)] * (255 - b) + lit[x] * b) / 255);
                     }
                     if (planes == 1) {
                         out.pixels[i] = k[static_cast<size_t>(x)];
                         continue;
                     }
                     // Hue and saturation come from the softened colour, while the value byte is
                     // overwritten by the simplified grey of the same pixel. Both must be from row
                     // y, or the colours would slide against the brightness.
                     uint8_t px[3] = {colour[i * 3], colour[i * 3 + 1], colour[i * 3 + 2]};
                     lc::shell::RgbToHsvRow(px, 1);
                     px[2] = k[static_cast<size_t>(x)];
                     lc::shell::HsvToRgbRow(px, 1);
                     std::copy(px, px + 3, &out.pixels[i * 3]);
                 }
             });
    return out;
}

TEST(Kestrom, MatchesThePlainModelOverAKnownTexture)
{
    const TestTexture texture;
    const std::string path =
        WriteTextureFile("bumps.lmf", texture.width, texture.height, texture.pixels);
    struct Case { PixelMode mode; int brush, coverage, relief, light; bool invert; int w, h; };
    // The parities differ on purpose: brush 1 and coverage 3 make windows of 10 and 12, where the
    // lean of even windows shows, while brush 3 with coverage 0 pairs 12 with 9. Light and
    // inversion change along with them.
    const Case cases[] = {
        {PixelMode::Grey, 6, 16, 4, 5, false, 40, 36},  // defaults
        {PixelMode::Rgb, 6, 16, 30, 5, false, 40, 36},
        {PixelMode::Rgb, 0, 0, 50, 2, true, 26, 26},    // 9 x 9 windows, colour delay 1
        {PixelMode::Grey, 1, 3, 40, 7, false, 31, 29},  // even windows 10 and 12
        {PixelMode::Rgb, 3, 0, 20, 4, true, 33, 27},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "BrsS " << c.brush << " TxtC " << c.coverage
                                        << " planes " << int(c.mode));
        // The picture is reduced to the multiples of 40 from 0 to 240 before both the effect and
        // the model see it. With finer steps many values would be equally rare, and the mode would
        // mostly follow the rule for ties.
        Image input = MakeImage(c.w, c.h, c.mode);
        // Coarser steps than the test pattern, so that the mode has areas to simplify.
        for (uint8_t& v : input.pixels)
            v = static_cast<uint8_t>(v / 40 * 40);
        static const char* const kLights[8] = {"LDBt", "LDBL", "LDLf", "LDTL",
                                               "LDTp", "LDTR", "LDRg", "LDBR"};
        const EffectRun run = RunEffect(
            "kestrom", input,
            {"BrsS=" + std::to_string(c.brush), "TxtC=" + std::to_string(c.coverage),
             "Rlf=" + std::to_string(c.relief), std::string("LghD=") + kLights[c.light - 1],
             std::string("InvT=") + (c.invert ? "true" : "false")},
            WithTextureFile(path));
        ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
        ASSERT_EQ(run.result, 0);
        const Image want =
            ModelKestrom(input, c.brush, c.coverage, c.relief, c.light, c.invert, texture);
        EXPECT_SAME_IMAGE(run.output, want);
    }
}

// ---- two-colour crayon -------------------------------------------------------------------------

// The crayon written out over whole images: masks from the 5 x 5 mean of the grey (edges
// mirrored) lit by the texture, the background toward mid-grey, then the foreground toward that.
// Without a texture the relief is taken as none.
Image ModelMilvado(const Image& in, int foregroundLevel, int backgroundLevel, const uint8_t fg[3],
                   const uint8_t bg[3], int relief = 0, int light = 5, bool invert = false,
                   const TestTexture* texture = nullptr, int textureTop = 0)
{
    const int w = in.width, h = in.height, planes = in.planes;
    std::vector<int> grey(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < grey.size(); ++i) {
        const uint8_t* p = &in.pixels[i * planes];
        // Adding 2 before the division rounds up: 10, 10, 11 sum to 31 and give 33 / 3 = 11. This
        // grey is a mean of the channels, unlike that of the base coat, which takes the largest.
        grey[i] = planes == 3 ? (p[0] + p[1] + p[2] + 2) / 3 : p[0];
    }
    std::vector<uint8_t> smooth(grey.size()), inverse(grey.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Both grids come from the same truncated mean, so before the texture is applied they
            // add up to exactly 255 at every pixel. Computing the inverse from its own sum could
            // be off by one.
            int sum = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    sum += grey[static_cast<size_t>(Mirror(y + dy, h)) * w + Mirror(x + dx, w)];
            smooth[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(sum / 25);
            inverse[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(255 - sum / 25);
        }
    // Copies are the right start: with no texture they are used as they are, which stands for a
    // relief of 0.
    std::vector<uint8_t> litSmooth = smooth, litInverse = inverse;
    if (texture) {
        uint16_t lift[lc::shell::kTable766];
        lc::shell::BuildScaleTable766(lc::shell::ReliefFactor(relief), lift);
        std::vector<uint8_t> textureGrid;
        for (int y = 0; y < h; ++y) {
            const std::vector<uint8_t> row = texture->Row(y + textureTop, w, invert);
            textureGrid.insert(textureGrid.end(), row.begin(), row.end());
        }
        // The same lit texture is laid over the mean and over its inverse, so a raised spot acts
        // on both masks in the same direction. It must not be applied once and then inverted,
        // because that would turn the light around for the background.
        for (auto [image, lit] : {std::pair{&smooth, &litSmooth}, std::pair{&inverse, &litInverse}})
            *lit = Apply3x3(textureGrid, w, h, 1, 1,
                            [&](uint8_t* const* ring, const lc::filter::FilterRect& rect,
                                int32_t next, uint8_t* out, int y) {
                                lc::shell::ApplyTextureRelief(
                                    light, lift, w, 1, rect, next, out, ring,
                                    &(*image)[static_cast<size_t>(y) * w]);
                            });
    }
    const auto scale = [](double f) {
        std::vector<int> t(256);
        for (int i = 0; i < 256; ++i)
            t[i] = std::min(255, RoundHalfUp(i * f));
        return t;
    };
    // The level lowers the factor: 1 gives 4.5, 7 gives 3.0, 11 gives 2.0 and 15 gives 1.0. A
    // smaller factor leaves more of the mask dark, and so more of that colour on the picture.
    const std::vector<int> tf = scale(4.75 - 0.25 * foregroundLevel);
    const std::vector<int> tb = scale(4.75 - 0.25 * backgroundLevel);
    std::vector<int> stretch(256);
    // The contrast is doubled from the white end: 200 becomes 145, 128 becomes 1, and everything
    // up to 127 is held at 0.
    for (int i = 0; i < 256; ++i)
        stretch[i] = std::max(0, 255 - RoundHalfUp(2.0 * (255 - i)));
    // A grey picture is painted with black and white whatever colours are chosen. Only element 0
    // is read then, so the other two may keep the colour's channels.
    const uint8_t dark[3] = {planes == 3 ? fg[0] : uint8_t(0), fg[1], fg[2]};
    const uint8_t light3[3] = {planes == 3 ? bg[0] : uint8_t(255), bg[1], bg[2]};
    Image out = in;
    for (size_t i = 0; i < grey.size(); ++i) {
        // A mask of 0 leaves the pure colour and 255 removes it. With levels 11 and 7 in grey, a
        // mean of 80 gives m5 = 65 and m7 = 255, so mid is 128 and the pixel (0 * 190 + 128 * 65)
        // / 255 = 32. A mean of 60 gives m5 = 0, black; a mean of 230 gives m5 = 255 and m7 = 0,
        // white.
        const int m5 = stretch[tf[litSmooth[i]]];
        const int m7 = stretch[tb[litInverse[i]]];
        for (int p = 0; p < planes; ++p) {
            const int base = light3[p];
            const int mid = m7 == 0 ? base : (base * (255 - m7) + 128 * m7) / 255;
            const int value = m5 == 0 ? dark[p] : (dark[p] * (255 - m5) + mid * m5) / 255;
            out.pixels[i * planes + p] = static_cast<uint8_t>(value);
        }
    }
    return out;
}

TEST(Milvado, WithoutReliefMatchesThePlainModel)
{
    const uint8_t fg[3] = {20, 40, 160};
    const uint8_t bg[3] = {250, 220, 120};
    struct Case { PixelMode mode; int fgLevel, bgLevel; int width, height; };
    // The levels include both ends, factors 4.5 and 1.0, and the crossed pair 1 and 15, which
    // fails if the two levels are exchanged. 8 x 8 is the smallest picture the effect accepts.
    const Case cases[] = {{PixelMode::Grey, 11, 7, 23, 17}, {PixelMode::Rgb, 11, 7, 23, 17},
                          {PixelMode::Rgb, 15, 15, 8, 8},   {PixelMode::Grey, 1, 1, 9, 30},
                          {PixelMode::Rgb, 1, 15, 31, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "FrgL " << c.fgLevel << " BckL " << c.bgLevel);
        const Image input = MakeImage(c.width, c.height, c.mode);
        RunOptions options;
        std::copy(fg, fg + 3, options.foreground);
        std::copy(bg, bg + 3, options.background);
        const EffectRun run = RunEffect(
            "milvado", input,
            {"FrgL=" + std::to_string(c.fgLevel), "BckL=" + std::to_string(c.bgLevel), "Rlf=0"},
            options);
        ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
        ASSERT_EQ(run.result, 0);
        const Image want = ModelMilvado(input, c.fgLevel, c.bgLevel, fg, bg);
        EXPECT_SAME_IMAGE(run.output, want);
    }
    RunOptions options;
    std::copy(fg, fg + 3, options.foreground);
    std::copy(bg, bg + 3, options.background);
    // This run is for looking at: only its success is asserted, and the picture is kept beside
    // those of the other effects.
    const EffectRun lit = RunEffect("milvado", Picture(200, 150), {"Rlf=10"},
                                    options);
    ASSERT_EQ(lit.result, 0);
    KeepForLooking("milvado", lit.output);
}

TEST(Milvado, MatchesThePlainModelOverAKnownTexture)
{
    const TestTexture texture;
    const std::string path =
        WriteTextureFile("bumps.lmf", texture.width, texture.height, texture.pixels);
    const uint8_t fg[3] = {150, 20, 30};
    const uint8_t bg[3] = {230, 240, 200};
    struct Case { PixelMode mode; int fgLevel, bgLevel, relief, light; bool invert; int w, h; };
    const Case cases[] = {
        {PixelMode::Grey, 11, 7, 4, 5, false, 23, 17},  // defaults: black, 128 and white
        {PixelMode::Rgb, 11, 7, 25, 1, false, 24, 18},
        {PixelMode::Rgb, 15, 1, 50, 8, true, 8, 8},
        {PixelMode::Grey, 1, 15, 40, 3, true, 30, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "FrgL " << c.fgLevel << " BckL " << c.bgLevel
                                        << " Rlf " << c.relief);
        const Image input = MakeImage(c.w, c.h, c.mode);
        // The options are made from the texture first and the colours are filled in afterwards, as
        // WithTextureFile returns a fresh set.
        RunOptions options = WithTextureFile(path);
        std::copy(fg, fg + 3, options.foreground);
        std::copy(bg, bg + 3, options.background);
        static const char* const kLights[8] = {"LDBt", "LDBL", "LDLf", "LDTL",
                                               "LDTp", "LDTR", "LDRg", "LDBR"};
        const EffectRun run = RunEffect(
            "milvado", input,
            {"FrgL=" + std::to_string(c.fgLevel), "BckL=" + std::to_string(c.bgLevel),
             "Rlf=" + std::to_string(c.relief), std::string("LghD=") + kLights[c.light - 1],
             std::string("InvT=") + (c.invert ? "true" : "false")},
            options);
        ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
        ASSERT_EQ(run.result, 0);
        const Image want = ModelMilvado(input, c.fgLevel, c.bgLevel, fg, bg, c.relief, c.light,
                                        c.invert, &texture);
        EXPECT_SAME_IMAGE(run.output, want);
    }
}

// ---- refraction --------------------------------------------------------------------------------

TEST(Furnelo, OnlyMovesPixels)
{
    // Every output pixel is some source pixel; the stronger the distortion, the more move.
    Image input = MakeImage(48, 40, PixelMode::Rgb);
    // The set holds whole pixels, not single channels. A pixel mixed from two neighbours could
    // have channels that each occur somewhere, but as a triple it is most likely absent, so
    // interpolation is noticed.
    std::set<std::vector<uint8_t>> sourcePixels;
    for (size_t i = 0; i < input.pixels.size(); i += 3)
        sourcePixels.insert({input.pixels[i], input.pixels[i + 1], input.pixels[i + 2]});
    std::vector<size_t> moved;
    for (int distortion : {0, 10, 20}) {
        SCOPED_TRACE(testing::Message() << "Dstr " << distortion);
        const EffectRun run =
            RunEffect("furnelo", input, {"Dstr=" + std::to_string(distortion), "Smth=3"});
        ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
        ASSERT_EQ(run.result, 0);
        ASSERT_EQ(run.output.pixels.size(), input.pixels.size());
        size_t count = 0;
        for (size_t i = 0; i < input.pixels.size(); i += 3) {
            const std::vector<uint8_t> px = {run.output.pixels[i], run.output.pixels[i + 1],
                                             run.output.pixels[i + 2]};
            ASSERT_TRUE(sourcePixels.count(px)) << "pixel " << i / 3;
            // A pixel that moved onto an equal red and green does not count, so this is a lower
            // bound for the number of moved pixels. That is enough to compare the three strengths.
            count += run.output.pixels[i] != input.pixels[i] ||
                     run.output.pixels[i + 1] != input.pixels[i + 1];
        }
        moved.push_back(count);
        if (distortion == 10)
            KeepForLooking("furnelo", RunEffect("furnelo", Picture(200, 150), {"Dstr=10"}).output);
    }
    // Almost nothing moves at the weakest ratio.
    EXPECT_LT(moved[0], input.pixels.size() / 3 / 10);
    EXPECT_LT(moved[0], moved[1]);
    EXPECT_LE(moved[1], moved[2]);
    // A grey run has the grey image's size and the same geometry as its RGB twin.
    const Image grey = MakeImage(48, 40, PixelMode::Grey);
    const EffectRun greyRun = RunEffect("furnelo", grey, {"Dstr=20", "Smth=3"});
    ASSERT_EQ(greyRun.result, 0);
    ASSERT_EQ(greyRun.output.pixels.size(), grey.pixels.size());
}

TEST(Furnelo, SmoothnessOneAndSelectionParityKeepTheGeometry)
{
    // The texture is anchored to the working rectangle, so the same rectangle of the image
    // filtered alone or inside a selection starting one row lower gives the same picture.
    const Image input = MakeImage(40, 41, PixelMode::Grey);
    for (int top : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "top " << top);
        // Bottom and right are exclusive: for top = 1 the selection covers rows 1 to 40 of the 41,
        // the same 40 rows that the crop copies out.
        RunOptions options;
        options.hasSelection = true;
        options.selection.top = static_cast<int16_t>(top);
        options.selection.left = 0;
        options.selection.bottom = static_cast<int16_t>(top + 40);
        options.selection.right = 40;
        Image crop;
        crop.width = 40;
        crop.height = 40;
        crop.planes = 1;
        crop.mode = PixelMode::Grey;
        crop.pixels.assign(input.pixels.begin() + top * 40, input.pixels.begin() + (top + 40) * 40);
        // One odd and one even window. With an even one the mean leans to one side, so a texture
        // or ring that depended on the parity of the first row would show a shift between top 0
        // and top 1.
        for (const char* smooth : {"Smth=1", "Smth=4"}) {
            const EffectRun whole = RunEffect("furnelo", crop, {"Dstr=15", smooth});
            const EffectRun inSelection = RunEffect("furnelo", input, {"Dstr=15", smooth}, options);
            ASSERT_EQ(whole.result, 0);
            ASSERT_EQ(inSelection.result, 0);
            // Only the rows of the selection are compared with the crop that was filtered alone;
            // the remaining row belongs to no selection.
            const std::vector<uint8_t> inside(inSelection.output.pixels.begin() + top * 40,
                                              inSelection.output.pixels.begin() + (top + 40) * 40);
            EXPECT_EQ(inside, whole.output.pixels) << smooth;
        }
    }
}

// The refraction written out over whole images: the texture from the image's top-left corner,
// two S x S means, the refracted offsets of each pixel from its slopes to the left and upward,
// two S x S means of the offsets, and the source sampled there with bouncing edges.
Image ModelFurnelo(const Image& in, int distortion, int smooth, bool invert,
                   const TestTexture& texture)
{
    // The ratio for each distortion from 0 to 20. It shrinks as the distortion grows, and the
    // further it is from 1 the stronger the bend.
    static const float kRatios[21] = {0.9999f, 0.9975f, 0.995f, 0.9925f, 0.99f, 0.985f, 0.98f,
                                      0.975f,  0.97f,   0.96f,  0.95f,   0.94f, 0.93f,  0.92f,
                                      0.91f,   0.9f,    0.875f, 0.85f,   0.825f, 0.8f,  0.75f};
    const int w = in.width, h = in.height, planes = in.planes;
    float table[511];
    // The table has one entry for each possible height difference from -255 to 255, at index
    // difference + 255. It follows the law of refraction: a difference of 1 is a slope of 45
    // degrees, which at ratio 0.75 is refracted to about 32, and the tangent of the remaining 13
    // degrees is about 0.23. The entry for no difference is set to exactly 0.
    for (int i = 0; i < 511; ++i) {
        const long double theta = std::atan(static_cast<long double>(i - 255));
        const long double phi =
            std::asin(static_cast<long double>(kRatios[distortion]) * std::sin(theta));
        table[i] = i == 255 ? 0.0f : static_cast<float>(std::tan(theta - phi));
    }
    const auto first = [](int n) { return -(n / 2) + (n % 2 == 0 ? 1 : 0); };
    // The S x S mean of `components` interleaved values per pixel, truncated toward zero.
    const auto mean = [&](const std::vector<int>& g, int components) {
        // The result goes to a grid of its own, so no mean sees another. A window of 1 reads just
        // the pixel itself and divides by 1, which makes all passes plain copies. With two
        // components the index steps over pairs, and x and y offsets are not mixed.
        std::vector<int> out(g.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < components; ++c) {
                    int sum = 0;
                    for (int dy = 0; dy < smooth; ++dy)
                        for (int dx = 0; dx < smooth; ++dx)
                            sum += g[(static_cast<size_t>(Mirror(y + first(smooth) + dy, h)) * w +
                                      Mirror(x - smooth / 2 + dx, w)) * components + c];
                    out[(static_cast<size_t>(y) * w + x) * components + c] =
                        sum / (smooth * smooth);
                }
        return out;
    };
    // The heights start at texture row 0 for the first row of the working rectangle. There is no
    // textureTop as in the other three models, because this texture moves with the selection.
    std::vector<int> heights;
    for (int y = 0; y < h; ++y) {
        const std::vector<uint8_t> row = texture.Row(y, w, invert);
        heights.insert(heights.end(), row.begin(), row.end());
    }
    // The heights are smoothed twice before any slope is taken, so a larger window gives flatter
    // slopes and calmer movement. They remain within 0 to 255, which the index into the table
    // relies on.
    heights = mean(mean(heights, 1), 1);
    const auto at = [&](int y, int x) {
        return heights[static_cast<size_t>(Mirror(y, h)) * w + Mirror(x, w)];
    };
    // The shift is the table entry times the height at that spot, with the fraction dropped toward
    // zero in both directions. At ratio 0.75 a difference of 1 at height 200 gives 46 pixels, the
    // same difference at height 4 gives none.
    const auto bend = [&](int d, int v) {
        return static_cast<int>(static_cast<double>(table[d + 255]) * v);
    };
    std::vector<int> pairs;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Heights are read from row y + 1, and its upper neighbour is row y. The offsets are
            // therefore one texture row ahead of the pixel they are for, as in the effect; at the
            // bottom edge the row is mirrored.
            const int v = at(y + 1, x);
            const int dx = v - at(y + 1, x - 1), dy = v - at(y, x);
            const int px = dx == 0 ? x : x + bend(dx, v);
            const int py = dy == 0 ? y : y + bend(dy, v);
            // Positions to the left of or above the picture are cut to 0 before the means, so they
            // pull their neighbours less than their real distance would. Positions beyond the
            // right or lower edge are kept and bounced only when the source is read.
            pairs.push_back(std::max(0, px));
            pairs.push_back(std::max(0, py));
        }
    // What is averaged is the target position of each pixel and not its shift. Inside the picture
    // that makes no difference for a flat texture, but near a border the mirrored positions pull
    // the mean inward.
    pairs = mean(mean(pairs, 2), 2);
    const auto bounce = [](int v, int n) {
        // A side of one pixel would make the period 0 and the remainder undefined, so it is
        // answered first.
        if (n <= 1 || v <= 0)
            return 0;
        // The position runs to the last pixel and back without repeating it. For n = 30 the period
        // is 58: 29 stays 29, 30 becomes 28, 45 becomes 13 and 58 is 0 again.
        const int period = 2 * (n - 1);
        v %= period;
        return v > n - 1 ? period - v : v;
    };
    Image out = in;
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
        // The source is sampled at whole positions and all planes come from the same pixel, so no
        // new colour can arise.
        const int sx = bounce(pairs[2 * i], w), sy = bounce(pairs[2 * i + 1], h);
        for (int p = 0; p < planes; ++p)
            out.pixels[i * planes + p] =
                in.pixels[(static_cast<size_t>(sy) * w + sx) * planes + p];
    }
    return out;
}

TEST(Furnelo, MatchesThePlainModelOverAKnownTexture)
{
    const TestTexture texture;
    const std::string path =
        WriteTextureFile("bumps.lmf", texture.width, texture.height, texture.pixels);
    struct Case { PixelMode mode; int distortion, smooth; bool invert; int w, h; };
    const Case cases[] = {
        {PixelMode::Grey, 5, 3, false, 30, 24},  // defaults
        {PixelMode::Rgb, 5, 3, false, 30, 24},
        {PixelMode::Rgb, 0, 1, false, 9, 8},     // all four means copies
        {PixelMode::Grey, 20, 4, true, 33, 41},  // even windows, the strongest bend
        {PixelMode::Rgb, 12, 15, false, 40, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Dstr " << c.distortion << " Smth " << c.smooth
                                        << " planes " << int(c.mode));
        const Image input = MakeImage(c.w, c.h, c.mode);
        const EffectRun run = RunEffect(
            "furnelo", input,
            {"Dstr=" + std::to_string(c.distortion), "Smth=" + std::to_string(c.smooth),
             std::string("InvT=") + (c.invert ? "true" : "false")},
            WithTextureFile(path));
        ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
        ASSERT_EQ(run.result, 0);
        const Image want = ModelFurnelo(input, c.distortion, c.smooth, c.invert, texture);
        EXPECT_SAME_IMAGE(run.output, want);
        // A run that moved nothing could agree with a model that moves nothing. This rules it out
        // for every case, the weakest ratio included.
        EXPECT_NE(run.output.pixels, input.pixels);
    }
}

// ---- texture files, memory and progress ------------------------------------------------------

TEST(TextureEffects, TextureRowsFollowTheImageOrTheSelection)
{
    // Inside a selection the relief textures keep the image's row numbers (the texture lies
    // still under a moving selection) and start their columns at its left edge; the refraction
    // texture starts at the selection's corner.
    const TestTexture texture;
    const std::string path =
        WriteTextureFile("bumps.lmf", texture.width, texture.height, texture.pixels);
    const Image input = MakeImage(44, 41, PixelMode::Rgb);
    // Top and left are both nonzero and differ, so a texture anchored to the wrong corner, or rows
    // taken for columns, changes the result. 30 x 28 is still above the largest minimum side of
    // 26.
    const int top = 5, left = 3, w = 30, h = 28;
    Image crop;
    crop.width = w;
    crop.height = h;
    crop.planes = 3;
    crop.mode = PixelMode::Rgb;
    // The crop takes 30 pixels from column 3 of rows 5 to 32. The models see it as a whole
    // picture, so their mirrored borders lie at the edges of the selection and not at those of the
    // image.
    for (int y = top; y < top + h; ++y)
        crop.pixels.insert(crop.pixels.end(), input.pixels.begin() + (y * 44 + left) * 3,
                           input.pixels.begin() + (y * 44 + left + w) * 3);
    // The crayon case leaves the colours of the options as they are, and the model is given black
    // and white to match.
    const uint8_t black[3] = {0, 0, 0}, white[3] = {255, 255, 255};
    struct Case {
        const char* effect;
        std::vector<std::string> settings;
        // A callable, so that a model is computed only when its case is reached. It refers to the
        // crop and the texture by reference, and both outlive the loop.
        std::function<Image()> model;
    };
    // Settings not listed are passed to the models as numbers: 6 and 4 for the strokes, 11 and 7
    // for the crayon. Light 5 is LDTp. The first three models get the top row for the texture; the
    // refraction model has no such argument.
    const Case cases[] = {
        {"belvoni", {"Rlf=30", "LghD=LDTp"},
         [&] { return ModelBelvoni(crop, 6, 4, 30, 5, false, texture, top); }},
        {"kestrom", {"Rlf=30", "LghD=LDTp", "BrsS=0", "TxtC=0"},
         [&] { return ModelKestrom(crop, 0, 0, 30, 5, false, texture, top); }},
        {"milvado", {"Rlf=30", "LghD=LDTp"},
         [&] { return ModelMilvado(crop, 11, 7, black, white, 30, 5, false, &texture, top); }},
        {"furnelo", {"Dstr=9", "Smth=2"}, [&] { return ModelFurnelo(crop, 9, 2, false, texture); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        RunOptions options = WithTextureFile(path);
        options.hasSelection = true;
        options.selection.top = top;
        options.selection.left = left;
        options.selection.bottom = top + h;
        options.selection.right = left + w;
        const EffectRun run = RunEffect(c.effect, input, c.settings, options);
        ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
        ASSERT_EQ(run.result, 0);
        const Image want = c.model();
        for (int y = 0; y < 41; ++y)
            for (int x = 0; x < 44; ++x)
                for (int p = 0; p < 3; ++p) {
                    const size_t i = (static_cast<size_t>(y) * 44 + x) * 3 + p;
                    // Inside, the pixel must equal the model at the position counted from the
                    // corner of the selection. Outside, it must be the input, so an effect that
                    // writes past its selection is found as well. The index j has a meaning only
                    // inside.
                    const bool inside = y >= top && y < top + h && x >= left && x < left + w;
                    const size_t j = (static_cast<size_t>(y - top) * w + (x - left)) * 3 + p;
                    const uint8_t expected = inside ? want.pixels[j] : input.pixels[i];
                    ASSERT_EQ(run.output.pixels[i], expected) << x << "," << y << " plane " << p;
                }
    }
}

TEST(TextureEffects, AFlatTextureFileLightsNothingAndBendsNothing)
{
    const std::string path = WriteFlatTextureFile("flat.lmf", 40, 30, 140);
    const RunOptions file = WithTextureFile(path);
    for (PixelMode mode : {PixelMode::Grey, PixelMode::Rgb}) {
        SCOPED_TRACE(static_cast<int>(mode));
        const Image input = MakeImage(50, 45, mode);
        // Flat heights have no slope: every pixel stays where it is, whatever the ratio. Only
        // within two half windows of the border the mean of the mirrored coordinates leans
        // inward by a pixel or so.
        EffectRun run = RunEffect("furnelo", input, {"Dstr=20", "Smth=5"}, file);
        ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
        ASSERT_EQ(run.result, 0) << testing::PrintToString(run.messages);
        // Smth=5 reaches 2 pixels to either side and the positions are averaged twice, so the lean
        // goes no further than 4 pixels in from the border.
        const int planes = input.planes, band = 4;
        for (int y = band; y < input.height - band; ++y)
            for (int x = band; x < input.width - band; ++x)
                for (int p = 0; p < planes; ++p) {
                    const size_t i = (static_cast<size_t>(y) * input.width + x) * planes + p;
                    ASSERT_EQ(run.output.pixels[i], input.pixels[i]) << x << "," << y;
                }
        // The border does change, which shows that the band left out above is needed and that the
        // smoothing ran at all.
        EXPECT_NE(run.output.pixels, input.pixels);
        run = RunEffect("furnelo", input, {"Dstr=20", "Smth=1"}, file);
        EXPECT_EQ(run.output.pixels, input.pixels) << "no smoothing, no lean";
        // A flat texture has no lit side: the strokes never show through.
        run = RunEffect("belvoni", input, {"Rlf=50"}, file);
        ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
        ASSERT_EQ(run.result, 0);
        EXPECT_EQ(run.output.pixels, input.pixels);
        ASSERT_TRUE(run.run.hasRecorded);
        // The record must name the file by its path, as an alias, and not fall back to one of the
        // built-in textures; a replay would otherwise give another picture.
        const DescItem* texture = run.run.recorded.Find(FourCc("TxtT"));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->kind, DescKind::Alias);
        EXPECT_EQ(texture->path, path);
    }
    // A file that is not a texture ends the run after the shell's message.
    const std::string bad = WriteFlatTextureFile("bad.lmf", 0, 0, 0) + ".missing";
    const RunOptions missing = WithTextureFile(bad);
    const Image input = MakeImage(30, 30, PixelMode::Grey);
    for (const char* effect : {"belvoni", "kestrom", "milvado", "furnelo"}) {
        SCOPED_TRACE(effect);
        const EffectRun run = RunEffect(effect, input, {}, missing);
        ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
        EXPECT_EQ(run.result, 1);
        EXPECT_FALSE(run.messages.empty());
        EXPECT_EQ(run.output.pixels, input.pixels);
    }
}

TEST(TextureEffects, FailedAllocationsReportMemoryAndFreeEverything)
{
    const Image input = MakeImage(30, 28, PixelMode::Rgb);
    for (const char* effect : {"belvoni", "kestrom", "milvado", "furnelo"}) {
        SCOPED_TRACE(effect);
        // The balance is taken from a run without faults: whatever blocks such a run leaves behind
        // are allowed later, and nothing beyond that.
        const size_t before = lc::win::GlobalBlockCount();
        const EffectRun reference = RunEffect(effect, input, {});
        ASSERT_EQ(reference.result, 0);
        const size_t kept = lc::win::GlobalBlockCount() - before;
        // Each round fails the n-th allocation only, so every allocation of a run is hit once in
        // turn. The loop has no upper limit of its own; it ends with the first n that the run does
        // not reach.
        for (int n = 1;; ++n) {
            SCOPED_TRACE(n);
            const size_t start = lc::win::GlobalBlockCount();
            lc::win::GlobalAllocFaults().Arm(n, lc::FaultRepeat::Once);
            const EffectRun run = RunEffect(effect, input, {});
            // The fault is disarmed right after the run, before any check can leave the test, so
            // it cannot strike a later one. The returned count tells whether the fault was
            // triggered.
            const int injected = lc::win::GlobalAllocFaults().Disarm();
            ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
            EXPECT_LE(lc::win::GlobalBlockCount() - start, kept);
            if (run.result == 0) {
                // A run may get over a failed allocation, but then the picture has to be the same
                // as without the fault. A half finished picture reported as a success fails here.
                EXPECT_EQ(run.output.pixels, reference.output.pixels);
            } else {
                EXPECT_TRUE(run.result == -108 || run.result == 1) << run.result;
            }
            // With no progress call made, the run had not begun to deliver rows, so the input must
            // be whole. After that, rows already written may stay, and nothing is asked of the
            // picture.
            if (run.result != 0 && run.run.continueCalls == 0) {
                EXPECT_EQ(run.output.pixels, input.pixels);
            }
            if (injected == 0) {
                EXPECT_GT(n, 5) << "every run allocates its rows one by one";
                break;
            }
        }
    }
}

TEST(TextureEffects, ProgressCountsEveryPassAndAnAbortStops)
{
    // The number of times an effect walks over the rows. Refraction has two passes, so for 27 rows
    // its total is 54, while the others count to 27.
    struct Case { const char* effect; PixelMode mode; int passes; };
    const int rows = 27;
    const Case cases[] = {{"belvoni", PixelMode::Rgb, 1},
                          {"kestrom", PixelMode::Grey, 1},
                          {"milvado", PixelMode::Rgb, 1},
                          {"furnelo", PixelMode::Grey, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        const Image input = MakeImage(30, rows, c.mode);
        EffectRun run = RunEffect(c.effect, input, {});
        ASSERT_EQ(run.result, 0);
        // The progress calls are held by the host and not by the returned run, so they are read
        // before the next run is started. The total must be right from the first call on, or the
        // bar would jump.
        const auto& progress = lc::filterhost::CurrentHostRecord().progress;
        ASSERT_FALSE(progress.empty());
        for (const lc::filterhost::ProgressCall& call : progress)
            ASSERT_EQ(call.total, c.passes * rows);
        EXPECT_EQ(progress.back().done, c.passes * rows);

        // The host lets three calls pass and aborts at the fourth. Exactly four calls in the
        // record mean the effect stopped at once and did not ask again.
        lc::filterhost::CurrentHostScript().abortAfter = 3;
        run = RunEffect(c.effect, input, {});
        // The script is shared by all runs in the process. It is reset before the assertions,
        // since a failed one leaves the test and would otherwise have later runs aborted too.
        lc::filterhost::ResetHostScript();
        ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
        EXPECT_EQ(run.result, 1);
        EXPECT_EQ(run.run.continueCalls, 4);
    }
}

}  // namespace
