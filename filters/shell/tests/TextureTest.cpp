/*
 * Checks how textures are loaded from resources or layered files, scaled, and handed out row by
 * row, together with the in-memory TIFF writer and the file dialog that supply them. Expected
 * pictures come from a generated pattern and from a plain second version of the resampling, so
 * results are compared byte for byte. A load goes through SelectTexture, then LoadTexture, then
 * GetTextureRow, all working on one shared texture state that the fixture resets around each test.
 * Failures are forced with damaged files and injected faults, and are judged by the return code,
 * the message box shown and what is left in memory.
 */
#include "filters/shell/Texture.h"

#include "filters/shell/PixelRoutines.h"
#include "filters/shell/Shell.h"
#include "filters/shell/ShellInternal.h"
#include "platform/base/ByteOrder.h"
#include "platform/crt/Rand.h"
#include "platform/image/LayeredImage.h"
#include "platform/image/tests/LayeredFileWriter.h"
#include "platform/resources/ResourceFormat.h"
#include "platform/resources/ResourceTypes.h"
#include "platform/resources/Resources.h"
#include "platform/win/CommonDialogs.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/ModalResponder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lc::shell {
namespace {

using Bytes = std::vector<uint8_t>;

// An 8-bit grey picture without padding between its rows.
struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    Bytes pixels;  // row after row
    // Does no range check, so x and y must lie inside the picture. The row offset is computed in
    // size_t to stay clear of 32-bit overflow.
    uint8_t At(int32_t x, int32_t y) const { return pixels[std::size_t(y) * width + x]; }
};

// Neighbouring pixels and rows differ, so a shifted, swapped or repeated row cannot pass as the
// right one. The values wrap at 256: (1,0) is 37, (0,1) is 11 ^ 5 = 14 and (1,1) is 48 ^ 5 = 53.
Picture Pattern(int32_t width, int32_t height)
{
    Picture p{width, height, Bytes(std::size_t(width) * height)};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            p.pixels[std::size_t(y) * width + x] =
                static_cast<uint8_t>((x * 37 + y * 11) ^ (y * 5));
    return p;
}

// The resampling as it reads: step by division, the fractions of each destination position
// from its own product, weights truncated one by one, the far neighbour wrapping to 0.
Picture ReferenceScale(const Picture& from, int32_t dw, int32_t dh)
{
    Picture to{dw, dh, Bytes(std::size_t(dw) * dh)};
    // The step is a 16.16 fixed-point number, cut and not rounded: 128 pixels onto 63 gives
    // 133152. The cut keeps the last source position inside the picture.
    const auto sx = static_cast<int64_t>(double(from.width) / dw * 65536);
    const auto sy = static_cast<int64_t>(double(from.height) / dh * 65536);
    for (int32_t j = 0; j < dh; ++j) {
        const int64_t ay = j * sy;
        const auto r = static_cast<int32_t>(ay >> 16);
        // The top eight bits of the fraction serve as the weight, 0 to 255.
        const auto fy = static_cast<int32_t>((ay >> 8) & 255);
        const int32_t r1 = (r + 1) % from.height;
        for (int32_t i = 0; i < dw; ++i) {
            const int64_t ax = i * sx;
            const auto c = static_cast<int32_t>(ax >> 16);
            const auto fx = static_cast<int32_t>((ax >> 8) & 255);
            // Enlarging reaches the wrap: 128 pixels onto 255 has the step 32896, so column 254
            // falls at source 127 with fraction 127, and its right neighbour is column 0. That
            // suits a texture laid out as tiles.
            const int32_t c1 = (c + 1) % from.width;
            // Each weight is divided by 255 before it meets its pixel, and the order matters. With
            // both fractions at 127 the weights are 64, 63, 63 and 63, which add up to 253, so an
            // even area of 255 comes out as 253. Joining the divisions would change the bytes.
            const int32_t sum = (255 - fx) * (255 - fy) / 255 * from.At(c, r) +
                                fx * (255 - fy) / 255 * from.At(c1, r) +
                                (255 - fx) * fy / 255 * from.At(c, r1) +
                                fx * fy / 255 * from.At(c1, r1);
            to.pixels[std::size_t(j) * dw + i] = static_cast<uint8_t>(sum / 255);
        }
    }
    return to;
}

// An 8-bit grey TIFF of `p` from the in-memory writer.
Bytes TiffOf(const Picture& p, int32_t rowsPerStrip)
{
    const HGLOBAL block = NewTiffImage(p.width, p.height, 1, 8, rowsPerStrip, 72, 72, nullptr,
                                       false);
    // Not ASSERT_NE, because a fatal assertion cannot be used in a function that returns a value.
    EXPECT_NE(block, 0u);
    auto* tiff = static_cast<uint8_t*>(GlobalLock(block));
    const std::size_t size = GlobalSize(block);
    std::vector<const uint8_t*> rows(std::size_t(p.height));
    // The table gives the address of each row within its strip. The pixels are then stored through
    // those addresses, so the writer's layout decides where they go; the block is writable, which
    // makes the const_cast below valid.
    EXPECT_TRUE(MakeTiffRowTable(tiff, size, 0, p.height, 0, p.width, rows.data()));
    for (int32_t y = 0; y < p.height; ++y)
        std::memcpy(const_cast<uint8_t*>(rows[y]), &p.pixels[std::size_t(y) * p.width],
                    std::size_t(p.width));
    // Copied out while the block is still locked, so the result does not depend on it once it is
    // freed.
    Bytes out(tiff, tiff + size);
    GlobalUnlock(block);
    GlobalFree(block);
    return out;
}

// A file that cannot be opened gives an empty result and no error; the caller has to check the
// size.
Bytes ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string TexturesFolder()
{
    // Without the variable the path is relative and depends on the directory the test is started
    // from.
    const char* data = std::getenv("LC_TEST_DATA");
    return std::string(data ? data : "filters/shell/tests/data") + "/../../resources/textures/";
}

// ---- layered files ----------------------------------------------------------------------------

using Layered = lc::image::testing::LayeredFile;
using lc::image::kLayeredBadHeader;
using lc::image::kLayeredCannotOpen;
using lc::image::kLayeredNoSignature;
using lc::image::kLayeredUnsupported;

Bytes Encode(const Layered& f) { return lc::image::testing::EncodeLayeredFile(f); }

Layered GreyFile(const Picture& p, bool packed)
{
    return lc::image::testing::GreyLayeredFile(p.width, p.height, p.pixels, packed);
}

// ---- fixture ----------------------------------------------------------------------------------

class TextureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetShellForTesting();
        ResetTextureState();
        SetUsesRefractTexture(false);
        lc::win::ResetModalResponders();
        // Saved before UseResources() puts the test module in its place, so that TearDown can
        // restore it.
        m_savedInstance = State().instance;
        // A writable array and not a string literal, because mkdtemp overwrites the XXXXXX with
        // the name it has chosen.
        char folder[] = "/tmp/lc-texture-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
    }
    void TearDown() override
    {
        // The texture goes first, and the shell gets its old instance back before the test module
        // is freed, so the shell's state never names a freed module. The files are removed before
        // the folder because rmdir takes only an empty one.
        FreeTexture();
        ResetTextureState();
        SetUsesRefractTexture(false);
        State().instance = m_savedInstance;
        if (m_module)
            IgnoreCode(ResFreeModule(m_module), "the test module is dropped");
        for (const std::string& file : m_files)
            std::remove(file.c_str());
        rmdir(m_folder.c_str());
        lc::win::ResetModalResponders();
    }

    // Makes the library's resources: the shell's messages, the filter list and these textures.
    void UseResources(const std::vector<Bytes>& textures)
    {
        lc::ResContent content;
        content.strings = {{0, 300, "no memory"},
                           {0, 305, "dialog failed"},
                           {0, 320, "cannot open the texture"},
                           {0, 321, "cannot read the texture"},
                           {0, 600, "lmf|*.lmf|"}};
        for (std::size_t i = 0; i < textures.size(); ++i)
            content.data.push_back({lc::kResTypeTiff, uint16_t(kTextureResourceBase + 1 + i), "",
                                    textures[i]});
        std::vector<uint8_t> image;
        ASSERT_EQ(lc::BuildResImage(content, &image), lc::kNoErr);
        // A test may call this more than once; the old module is freed before its handle is
        // overwritten.
        if (m_module)
            IgnoreCode(ResFreeModule(m_module), "the test module is dropped");
        ASSERT_EQ(ResLoadModuleMemory(image.data(), image.size(), &m_module), lc::kNoErr);
        State().instance = m_module;
    }

    std::string WriteFile(const std::string& name, const Bytes& bytes)
    {
        const std::string path = m_folder + "/" + name;
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and can be read at once.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Noted for TearDown. A name used twice is listed twice, and the second removal then
        // simply finds nothing.
        m_files.push_back(path);
        return path;
    }

    // The path travels in the settings, so they are set before the selection and the load. Returns
    // LoadTexture's answer: 0 for success and 1 for a failure that has been reported.
    int16_t LoadFile(const std::string& path, int16_t scaling)
    {
        SetTextureSettings(kTextureFileType, scaling, 0, 0, 1, path.c_str());
        SelectTexture(kTextureFileType, scaling);
        return LoadTexture();
    }

    // Every row of the loaded texture against `expected`.
    void ExpectTexture(const Picture& expected)
    {
        // The sizes are fatal checks because the row buffer and the comparisons below rely on
        // them. A failure leaves this helper only, and the test itself goes on.
        ASSERT_EQ(GetTextureWidth(), expected.width);
        ASSERT_EQ(GetTextureHeight(), expected.height);
        Bytes row(std::size_t(expected.width));
        for (int32_t y = 0; y < expected.height; ++y) {
            GetTextureRow(row.data(), expected.width, y, 0);
            ASSERT_EQ(0, std::memcmp(row.data(), &expected.pixels[std::size_t(y) * expected.width],
                                     row.size()))
                << "row " << y;
        }
    }

    // The message boxes shown since the last call, by their texts.
    std::vector<std::string> Messages()
    {
        std::vector<std::string> texts;
        for (const std::string& line : lc::win::ModalLog())
            if (line.rfind("MessageBox", 0) == 0)
                texts.push_back(line);
        // Resetting empties the log, so a message is counted once. It also drops the responders,
        // so a test must push its own after this call.
        lc::win::ResetModalResponders();
        return texts;
    }

    HINSTANCE m_savedInstance = 0;
    HMODULE m_module = 0;
    std::string m_folder;
    std::vector<std::string> m_files;
};

// Wants exactly one line: a failure reported twice is as wrong as one not reported.
bool Mentions(const std::vector<std::string>& lines, const std::string& text)
{
    return lines.size() == 1 && lines[0].find(text) != std::string::npos;
}

// ---- built-in textures --------------------------------------------------------------------------

TEST_F(TextureTest, BuiltInTexturesLoadAtTheSizesOfTheirBuild)
{
    struct Case {
        bool refract;
        const char* files[4];
        int32_t sizes[4][2];
    };
    const Case cases[] = {
        {false,
         {"brick.tif", "burlap.tif", "canvas.tif", "sandstone.tif"},
         {{128, 120}, {128, 128}, {128, 128}, {128, 128}}},
        {true,
         {"refract-block.tif", "refract-canvas.tif", "refract-frost.tif", "refract-lens.tif"},
         {{128, 128}, {128, 128}, {128, 128}, {111, 111}}},
    };
    for (const Case& c : cases) {
        std::vector<Bytes> textures;
        for (const char* file : c.files) {
            textures.push_back(ReadFileBytes(TexturesFolder() + file));
            // Catches a texture that was not found, which ReadFileBytes() returns as empty, before
            // it is made into a resource.
            ASSERT_GT(textures.back().size(), 8u) << file;
        }
        UseResources(textures);
        SetUsesRefractTexture(c.refract);
        for (int16_t type = 1; type <= 4; ++type) {
            SCOPED_TRACE(c.files[type - 1]);
            SelectTexture(type, 100);
            ASSERT_EQ(LoadTexture(), 0);
            EXPECT_EQ(GetTextureWidth(), c.sizes[type - 1][0]);
            EXPECT_EQ(GetTextureHeight(), c.sizes[type - 1][1]);
            // The rows are the picture's own: row y is where the strips put it.
            const Bytes& tiff = textures[type - 1];
            std::vector<const uint8_t*> rows(std::size_t(c.sizes[type - 1][1]));
            ASSERT_TRUE(MakeTiffRowTable(tiff.data(), tiff.size(), 0, c.sizes[type - 1][1], 0,
                                         c.sizes[type - 1][0], rows.data()));
            Bytes row(std::size_t(c.sizes[type - 1][0]));
            // The first and last rows, and 77 and 78, which lie on either side of the border
            // between strips of 78 rows. A mistake in the strip addresses would show there first.
            for (int32_t y : {0, 77, 78, c.sizes[type - 1][1] - 1}) {
                GetTextureRow(row.data(), int32_t(row.size()), y, 0);
                EXPECT_EQ(0, std::memcmp(row.data(), rows[y], row.size())) << "row " << y;
            }
            // Dropped before the next round replaces the module that the textures came from.
            FreeTexture();
        }
    }
    EXPECT_TRUE(Messages().empty());
}

TEST_F(TextureTest, ScalingResamplesBilinearlyFromTheStoredPixels)
{
    const Picture brick = Pattern(128, 120);
    UseResources({TiffOf(brick, 78)});
    struct Case {
        int16_t scaling;
        int32_t width, height;
    };
    // The percent goes through a single-precision 0.01: 128 at 50 % is 63, at 200 % 255.
    for (const Case c : {Case{50, 63, 59}, Case{100, 128, 120}, Case{150, 191, 179},
                         Case{200, 255, 239}}) {
        SCOPED_TRACE(c.scaling);
        SelectTexture(1, c.scaling);
        ASSERT_EQ(LoadTexture(), 0);
        // At 100 % the pixels must be the stored ones at full size. Going through the same product
        // would lose a pixel each way, because the single-precision 0.01 is slightly below 0.01
        // and the result is cut.
        ExpectTexture(c.scaling == 100 ? brick : ReferenceScale(brick, c.width, c.height));
    }
}

// A row number is taken modulo the height, negatives included: -1 is row 119, -121 is 119 again
// and 245 is 245 - 2 * 120 = 5. Across, the 300 pixels hold two whole tiles of 128 and 44 pixels
// of a third. The last argument turns each value v into 255 - v.
TEST_F(TextureTest, RowsWrapRepeatAndInvert)
{
    const Picture brick = Pattern(128, 120);
    UseResources({TiffOf(brick, 78)});
    SelectTexture(1, 100);
    ASSERT_EQ(LoadTexture(), 0);
    Bytes row(300);
    struct Case {
        int32_t y;
        int32_t textureRow;
    };
    for (const Case c : {Case{120, 0}, Case{-1, 119}, Case{-120, 0}, Case{-121, 119},
                         Case{245, 5}}) {
        SCOPED_TRACE(c.y);
        GetTextureRow(row.data(), int32_t(row.size()), c.y, 0);
        for (int32_t i = 0; i < 300; ++i)
            ASSERT_EQ(row[i], brick.At(i % 128, c.textureRow)) << i;
        GetTextureRow(row.data(), int32_t(row.size()), c.y, 1);
        for (int32_t i = 0; i < 300; ++i)
            ASSERT_EQ(row[i], 255 - brick.At(i % 128, c.textureRow)) << i;
    }
}

// With no texture loaded a row is filled from the random generator. Seeding it alike before both
// calls makes the two rows comparable, and shows that GetTextureRow draws nothing beyond
// FillRandomRow's own numbers.
TEST_F(TextureTest, RowsBeforeAnyTextureAreRandom)
{
    Bytes row(64);
    Bytes expected(64);
    CrtSrand(7);
    FillRandomRow(expected.data(), 64);
    CrtSrand(7);
    GetTextureRow(row.data(), 64, 3, 0);
    EXPECT_EQ(row, expected);
}

TEST_F(TextureTest, MissingOrShortBuiltInTextureIsReportedAsNoMemory)
{
    // Only 17001, and that one smaller than the 128 x 120 the brick is known by.
    UseResources({TiffOf(Pattern(64, 64), 0)});
    // Type 1 has a resource that is too small and type 2 has none; both must end in the same
    // message and with no texture left.
    for (int16_t type : {1, 2}) {
        SCOPED_TRACE(type);
        SelectTexture(type, 100);
        EXPECT_EQ(LoadTexture(), 1);
        EXPECT_TRUE(Mentions(Messages(), "no memory"));
        EXPECT_EQ(GetTextureWidth(), 0);
    }
    FreeTexture();  // twice is harmless
}

// Fails one step of a scaled load at a time. The number in a case says which call of that kind
// fails, so it follows the order of allocations and locks inside the load and has to change with
// it.
TEST_F(TextureTest, EveryFailureOfAScaledLoadIsReportedAndLeavesNothing)
{
    const Picture brick = Pattern(128, 120);
    UseResources({TiffOf(brick, 78)});
    // Taken after the resources are loaded, so the count covers what a load adds and nothing of
    // the module.
    const std::size_t blocksBefore = lc::win::GlobalBlockCount();
    struct Case {
        const char* name;
        lc::FaultInjector& faults;
        int n;
    };
    const Case cases[] = {
        {"resource not loaded", ResLoadFaults(), 1},
        {"resource not locked", ResLockFaults(), 1},
        {"no scaled copy", lc::win::GlobalAllocFaults(), 1},
        {"no row addresses", lc::win::GlobalAllocFaults(), 2},
        {"scaled copy not locked", lc::win::GlobalLockFaults(), 1},
        {"row addresses not locked", lc::win::GlobalLockFaults(), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 150 % forces the scaled path, which is the one that needs a second picture and a table
        // of row addresses.
        SelectTexture(1, 150);
        c.faults.Arm(c.n, lc::FaultRepeat::Once);
        EXPECT_EQ(LoadTexture(), 1);
        // Shows that the armed fault was really met; otherwise a load that never reached the step
        // would be judged by mistake.
        EXPECT_EQ(c.faults.Disarm(), 1);
        EXPECT_TRUE(Mentions(Messages(), "no memory"));
        EXPECT_EQ(GetTextureWidth(), 0);
        EXPECT_EQ(lc::win::GlobalBlockCount(), blocksBefore);
    }
    // And the next load works.
    ASSERT_EQ(LoadTexture(), 0);
    ExpectTexture(ReferenceScale(brick, 191, 179));
    FreeTexture();
    EXPECT_EQ(lc::win::GlobalBlockCount(), blocksBefore);
}

// ---- texture files ------------------------------------------------------------------------------

TEST_F(TextureTest, TextureFileRoundTripsThroughTheTiffWriterAndTheReader)
{
    UseResources({});
    // A picture with long repeats and stretches of changing bytes, so both runs are needed.
    Picture picture = Pattern(90, 40);
    // Every third row gets 50 equal bytes from column 10 on, while the rest of the picture keeps
    // changing.
    for (int32_t y = 0; y < 40; y += 3)
        std::memset(&picture.pixels[std::size_t(y) * 90 + 10], y, 50);
    const Bytes tiff = TiffOf(picture, 0);
    std::vector<const uint8_t*> rows(40);
    ASSERT_TRUE(MakeTiffRowTable(tiff.data(), tiff.size(), 0, 40, 0, 90, rows.data()));
    Picture fromTiff{90, 40, {}};
    for (const uint8_t* row : rows)
        fromTiff.pixels.insert(fromTiff.pixels.end(), row, row + 90);
    ASSERT_EQ(fromTiff.pixels, picture.pixels);

    // Both kinds of run take part.
    bool literal = false, repeat = false;
    for (const Bytes& row : GreyFile(fromTiff, true).packedRows)
        for (std::size_t at = 0; at < row.size();) {
            // PackBits control bytes are signed. A value n of 0 or more is followed by n + 1
            // literal bytes, so 4 moves on by 6; a negative one is followed by a single byte to
            // repeat, so it moves on by 2.
            const auto control = static_cast<int8_t>(row[at]);
            literal |= control >= 0;
            repeat |= control < 0;
            at += control >= 0 ? std::size_t(control) + 2 : 2;
        }
    // Guards the test's own data: with one kind of run missing, the packed round below would prove
    // less than it seems to.
    ASSERT_TRUE(literal && repeat);

    for (bool isPacked : {false, true}) {
        SCOPED_TRACE(isPacked ? "PackBits" : "raw");
        const std::string path =
            WriteFile(isPacked ? "packed.lmf" : "raw.lmf", Encode(GreyFile(fromTiff, isPacked)));
        ASSERT_EQ(LoadFile(path, 100), 0);
        ExpectTexture(picture);
        // A file goes through the same scaling as a resource: 90 x 40 at 200 % becomes 179 x 79,
        // one short each way.
        ASSERT_EQ(LoadFile(path, 200), 0);
        ExpectTexture(ReferenceScale(picture, 179, 79));
    }
    EXPECT_TRUE(Messages().empty());
}

// The file holds the colours as whole planes: four bytes of 30, then four of 60, then four of 91.
// The expected 60 agrees with the plain average, 181 / 3 = 60.33; the usual 30/59/11 weighting
// would give about 54.
TEST_F(TextureTest, RgbTextureFileBecomesGrey)
{
    UseResources({});
    Layered f;
    f.mode = 3;
    f.channels = 3;
    f.rows = 2;
    f.columns = 2;
    f.raw = {30, 30, 30, 30, 60, 60, 60, 60, 91, 91, 91, 91};
    ASSERT_EQ(LoadFile(WriteFile("rgb.lmf", Encode(f)), 100), 0);
    Bytes row(2);
    GetTextureRow(row.data(), 2, 1, 0);
    EXPECT_EQ(row, (Bytes{60, 60}));
}

// Each case spoils one thing in a good 8 x 4 file. The named codes stand for a header that is
// refused; code 1 is for pixel data that fails after the header was accepted.
TEST_F(TextureTest, DamagedTextureFilesAreRefused)
{
    const Picture small = Pattern(8, 4);
    struct Case {
        const char* name;
        // A plain function pointer is enough, since the lambdas capture nothing.
        void (*damage)(Layered*);
        int16_t code;
    };
    const Case cases[] = {
        {"foreign signature", [](Layered* f) { f->signature = "8BPS"; }, kLayeredBadHeader},
        {"old signature", [](Layered* f) { f->signature = "8BM1"; }, kLayeredBadHeader},
        {"version 2", [](Layered* f) { f->version = 2; }, kLayeredUnsupported},
        {"no channels", [](Layered* f) { f->channels = 0; }, kLayeredBadHeader},
        {"negative channels", [](Layered* f) { f->channels = 0xFFFF; }, kLayeredBadHeader},
        {"no rows", [](Layered* f) { f->rows = 0; }, kLayeredBadHeader},
        {"too many columns", [](Layered* f) { f->columns = 30001; }, kLayeredBadHeader},
        {"depth 1", [](Layered* f) { f->depth = 1; }, kLayeredBadHeader},
        {"indexed without its colours", [](Layered* f) { f->mode = 2; }, kLayeredBadHeader},
        {"compression 2", [](Layered* f) { f->compression = 2; }, kLayeredUnsupported},
        {"pixels cut short", [](Layered* f) { f->raw.resize(f->raw.size() - 1); }, 1},
        {"repeat past the row's end",
         [](Layered* f) {
             f->compression = 1;
             // A control byte n below 0 means 1 - n copies, so -8 writes nine bytes into a row of
             // eight.
             f->packedRows.assign(4, Bytes{uint8_t(-8), 7});  // nine bytes for eight
         },
         1},
        {"literal past the row's end",
         [](Layered* f) {
             f->compression = 1;
             // A control byte of 8 announces nine literal bytes, again one more than the row
             // holds.
             f->packedRows.assign(4, Bytes{8, 1, 2, 3, 4, 5, 6, 7, 8, 9});
         },
         1},
        {"control byte -128",
         [](Layered* f) {
             f->compression = 1;
             // The -7 alone would fill the row with eight bytes. PackBits readers commonly skip
             // -128, and one that did so would accept this row; here it counts as damage.
             f->packedRows.assign(4, Bytes{0x80, uint8_t(-7), 7});
         },
         1},
        {"row ends early",
         [](Layered* f) {
             f->compression = 1;
             // Seven bytes for a row of eight: the packed data ends and the row is not full.
             f->packedRows.assign(4, Bytes{uint8_t(-6), 7});
         },
         1},
    };
    UseResources({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layered f = GreyFile(small, false);
        c.damage(&f);
        const std::string path = WriteFile("damaged.lmf", Encode(f));
        // Set back to 0 in each round so that a code from the previous case cannot satisfy the
        // check.
        int16_t code = 0;
        EXPECT_EQ(OpenLayeredImageFile(path.c_str(), &code), nullptr);
        EXPECT_EQ(code, c.code);
        // The same file goes through the whole load as well, where the separate codes all come
        // down to one message for the user.
        EXPECT_EQ(LoadFile(path, 100), 1);
        EXPECT_TRUE(Mentions(Messages(), "cannot read the texture"));
        EXPECT_EQ(GetTextureWidth(), 0);
    }

    // A header that ends before its compression field, and an empty file.
    const Bytes whole = Encode(GreyFile(small, false));
    int16_t code = 0;
    // Thirty bytes still include the signature, which is why this is a bad header, while the empty
    // file fails earlier with a code of its own.
    EXPECT_EQ(OpenLayeredImageFile(WriteFile("cut.lmf", Bytes(whole.begin(), whole.begin() + 30))
                                       .c_str(),
                                   &code),
              nullptr);
    EXPECT_EQ(code, kLayeredBadHeader);
    EXPECT_EQ(OpenLayeredImageFile(WriteFile("empty.lmf", {}).c_str(), &code), nullptr);
    EXPECT_EQ(code, kLayeredNoSignature);
}

TEST_F(TextureTest, MissingTextureFileIsReportedAsNotOpened)
{
    UseResources({});
    // POSIX lets a directory be opened for reading, so the folder needs its own check to be
    // reported like a missing file.
    for (const std::string& path : {m_folder + "/none.lmf", m_folder, std::string()}) {
        SCOPED_TRACE(path);
        int16_t code = 0;
        EXPECT_EQ(OpenLayeredImageFile(path.c_str(), &code), nullptr);
        EXPECT_EQ(code, kLayeredCannotOpen);
        EXPECT_EQ(LoadFile(path, 100), 1);
        EXPECT_TRUE(Mentions(Messages(), "cannot open the texture"));
    }
}

// The destination comes first. Unlike LoadTexture, ResampleImage answers 1 for success and 0 for a
// refusal, and it refuses when either record is not grey.
TEST_F(TextureTest, ResampleImageTakesGreyRecordsOnly)
{
    ImageRecord* grey = NewImageRecord(4, 6, 1);
    ImageRecord* same = NewImageRecord(4, 6, 1);
    ImageRecord* rgb = NewImageRecord(4, 6, 3);
    ASSERT_TRUE(grey && same && rgb);
    // A record has one or three channels; two are refused. Its size is width * height * channels,
    // hence 4 * 6 * 3 = 72 below.
    EXPECT_EQ(NewImageRecord(4, 6, 2), nullptr);
    EXPECT_EQ(rgb->size, 72);
    for (int i = 0; i < 24; ++i)
        grey->pixels[i] = uint8_t(i * 10);
    EXPECT_EQ(ResampleImage(same, grey), 1);
    EXPECT_EQ(0, std::memcmp(same->pixels, grey->pixels, 24));  // equal sizes copy unchanged
    EXPECT_EQ(ResampleImage(rgb, grey), 0);
    EXPECT_EQ(ResampleImage(grey, rgb), 0);
    FreeImageRecord(grey);
    FreeImageRecord(same);
    FreeImageRecord(rgb);
}

// ---- the in-memory TIFF -------------------------------------------------------------------------

uint32_t Long(const Bytes& b, std::size_t at)
{
    return lc::LoadLE32At(b.data(), b.size(), at);
}

// Takes over the block: it is freed here, and the caller works on the copy.
Bytes TiffBytes(HGLOBAL block)
{
    const auto* tiff = static_cast<const uint8_t*>(GlobalLock(block));
    Bytes out(tiff, tiff + GlobalSize(block));
    GlobalUnlock(block);
    GlobalFree(block);
    return out;
}

// The layout is a header with the directory's offset, 24, at byte 4, the two resolutions at 8 and
// 16, then the directory: a 2-byte count, 12 bytes per entry and a 4-byte link. Thirteen entries
// end at 24 + 2 + 156 + 4 = 186. Values too long for an entry follow, and the pixels come last.
TEST_F(TextureTest, TiffWriterLaysOutItsDirectoryAndStrips)
{
    struct Case {
        const char* name;
        int32_t width, height;
        int16_t photometric;
        int32_t rowsPerStrip;
        uint32_t entries, directoryEnd, strips, rowsInStrip, dataStart;
    };
    const Case cases[] = {
        // One strip: the offset and the count stand in the entries themselves.
        {"grey, one strip", 10, 3, 1, 0, 13, 186, 1, 3, 186},
        // 20000 bytes in strips of about 8 KiB: three of 67 rows, the last one 66.
        {"grey, strips of 8 KiB", 100, 200, 1, 0, 13, 186, 3, 67, 186 + 24},
        {"grey, strips of 78 rows", 128, 120, 1, 78, 13, 186, 2, 78, 186 + 16},
        {"RGB", 4, 2, 2, 0, 13, 186, 1, 2, 192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes t = TiffBytes(NewTiffImage(c.width, c.height, c.photometric, 8,
                                               c.rowsPerStrip, 300, 150, nullptr, false));
        const uint32_t samples = c.photometric == 2 ? 3 : 1;
        const uint32_t rowBytes = uint32_t(c.width) * samples;
        ASSERT_EQ(t.size(), c.dataStart + rowBytes * uint32_t(c.height));
        EXPECT_EQ(t[0], 'I');
        EXPECT_EQ(Long(t, 4), 24u);
        EXPECT_EQ(Long(t, 8), 300u);
        EXPECT_EQ(Long(t, 16), 150u);
        // The file is little-endian, so this byte is the low half of the entry count.
        EXPECT_EQ(t[24], c.entries);
        EXPECT_EQ(Long(t, c.directoryEnd - 4), 0u);  // no next directory
        EXPECT_EQ(GetTiffTagValue(t.data(), t.size(), 256, 0, 0), uint32_t(c.width));
        EXPECT_EQ(GetTiffTagValue(t.data(), t.size(), 262, 0, 0), uint32_t(c.photometric));
        EXPECT_EQ(GetTiffTagValue(t.data(), t.size(), 277, 0, 0), samples);
        EXPECT_EQ(GetTiffTagValue(t.data(), t.size(), 278, 0, 0), c.rowsInStrip);
        for (uint32_t s = 0; s < samples; ++s)
            EXPECT_EQ(GetTiffTagValue(t.data(), t.size(), 258, s, 0), 8u);
        TiffEntry offsets{};
        ASSERT_TRUE(FindTiffTag(t.data(), t.size(), 273, &offsets));
        EXPECT_EQ(offsets.count, c.strips);
        uint32_t total = 0;
        for (uint32_t s = 0; s < c.strips; ++s) {
            // The strips follow each other without gaps. For 100 x 200 they start at 210, 6910 and
            // 13610, each 67 rows of 100 bytes after the one before.
            EXPECT_EQ(GetTiffTagValue(t.data(), t.size(), 273, s, 0),
                      c.dataStart + s * c.rowsInStrip * rowBytes);
            total += GetTiffTagValue(t.data(), t.size(), 279, s, 0);
        }
        EXPECT_EQ(total, rowBytes * uint32_t(c.height));
        // The last argument is the answer for a value that is not there, so an index past the
        // count gives back the 7.
        EXPECT_EQ(GetTiffTagValue(t.data(), t.size(), 279, c.strips, 7), 7u);  // past the count
        EXPECT_FALSE(FindTiffTag(t.data(), t.size(), 320, nullptr));
    }
}

// The palette goes in as triples of 8-bit values and comes out as 16-bit values times 256, with
// the reds first, then the greens, then the blues. Entry 5 is therefore found at 5, 16 + 5 and 32
// + 5.
TEST_F(TextureTest, TiffWriterPaletteFillAndRefusals)
{
    uint8_t palette[3 * 16] = {};
    palette[3 * 5 + 0] = 1;
    palette[3 * 5 + 1] = 2;
    palette[3 * 5 + 2] = 255;
    const Bytes t = TiffBytes(NewTiffImage(3, 2, 3, 4, 0, 72, 72, palette, true));
    EXPECT_EQ(t[24], 14);
    EXPECT_EQ(Long(t, 194), 0u);
    // The fourteenth entry moves the directory's end to 198. The colour map takes 48 values of 2
    // bytes, and each of the two rows takes 2 bytes, as three 4-bit pixels are rounded up to whole
    // bytes: 298 in all.
    ASSERT_EQ(t.size(), 198u + 6 * 16 + 2 * 2);
    EXPECT_EQ(GetTiffTagValue(t.data(), t.size(), 320, 5, 0), 256u);
    EXPECT_EQ(GetTiffTagValue(t.data(), t.size(), 320, 16 + 5, 0), 512u);
    EXPECT_EQ(GetTiffTagValue(t.data(), t.size(), 320, 32 + 5, 0), 255u * 256);
    EXPECT_EQ(GetTiffTagValue(t.data(), t.size(), 273, 0, 0), 198u + 6 * 16);
    EXPECT_EQ(t.back(), 255);  // filled
    // No palette for a palette image, no size, a size past 4 GiB.
    EXPECT_EQ(NewTiffImage(3, 2, 3, 4, 0, 72, 72, nullptr, false), 0u);
    EXPECT_EQ(NewTiffImage(0, 2, 1, 8, 0, 72, 72, nullptr, false), 0u);
    // 70000 * 70000 * 3 is about 14.7 billion bytes, more than a 32-bit offset can reach, so the
    // size is given as 0.
    EXPECT_EQ(TiffImageSize(70000, 70000, 2, 8, 0), 0u);
    // The row table stays inside the bytes it was given.
    std::vector<const uint8_t*> rows(2);
    const Bytes grey = TiffOf(Pattern(5, 2), 0);
    EXPECT_TRUE(MakeTiffRowTable(grey.data(), grey.size(), 0, 2, 0, 5, rows.data()));
    // One byte less cuts into the last row. The further refusals ask for a third row, for five
    // columns starting at column 1, and for a directory in a buffer that ends before byte 24.
    // `rows` has room for two addresses.
    EXPECT_FALSE(MakeTiffRowTable(grey.data(), grey.size() - 1, 0, 2, 0, 5, rows.data()));
    EXPECT_FALSE(MakeTiffRowTable(grey.data(), grey.size(), 0, 3, 0, 5, rows.data()));
    EXPECT_FALSE(MakeTiffRowTable(grey.data(), grey.size(), 0, 2, 1, 5, rows.data()));
    EXPECT_FALSE(MakeTiffRowTable(grey.data(), 20, 0, 2, 0, 5, rows.data()));
}

// ---- the file dialog ----------------------------------------------------------------------------

TEST_F(TextureTest, ChooseTextureFileKeepsTheChosenPath)
{
    UseResources({});
    const std::string path = WriteFile("Mixed Case.LMF", Encode(GreyFile(Pattern(2, 2), false)));
    std::string filterSeen;
    lc::win::PushModalResponder(lc::win::ModalKind::FileChooser,
                                [&](const lc::win::ModalCall& call) {
                                    // The filter string has its bars turned into zeros, as the
                                    // dialog wants it: "lmf" at 0, "*.lmf" at 4, and at 10 the
                                    // extra zero that closes the list.
                                    filterSeen = std::string(call.text) + "|" +
                                                 std::string(call.text + 4) + "|" +
                                                 (call.text[10] == '\0' ? "end" : "more");
                                    // Static, because the caller reads the returned pointer after
                                    // the lambda has ended.
                                    static std::string chosen;
                                    chosen = path;
                                    return reinterpret_cast<LRESULT>(chosen.c_str());
                                });
    char buffer[kPathBytes] = "old";
    EXPECT_EQ(ChooseTextureFile(0, buffer), 1);
    EXPECT_EQ(std::string(buffer), path);
    EXPECT_EQ(filterSeen, "lmf|*.lmf|end");

    // No responder: a cancel, which is not a failure worth a message.
    std::strcpy(buffer, "old");
    // The responder above served one call. On a cancel the buffer is emptied, so a caller who
    // wants to keep the old path must hold its own copy.
    EXPECT_EQ(ChooseTextureFile(0, buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_TRUE(Messages().empty());
}

}  // namespace
}  // namespace lc::shell
