/*
 * Exercises LayeredImageReader with files built in memory, whole and damaged. Most tests start
 * from a small grey file or a bare claim of sizes, change a field, encode it and compare the
 * reader's code for each step. The reader is driven in a fixed order: ReadHeader fills the info,
 * the pixel buffer is sized from pixelBytes, then ReadImageData fills it. Tests that need real
 * paths use a fixture with a temporary folder of its own.
 */
#include "platform/image/LayeredImage.h"

#include "platform/image/tests/LayeredFileWriter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace lc::image {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::EncodeLayeredFile;
using testing::GreyLayeredFile;
using testing::LayeredFile;

// Within a row the values step by 37 modulo 256 before the XOR with a constant of that row, so no
// two neighbours are equal and a shifted or swapped pixel shows in a comparison.
Bytes Pattern(std::int32_t width, std::int32_t height)
{
    // The cast comes before the multiplication, so the product is taken in size_t and not in 32
    // bits.
    Bytes pixels(static_cast<std::size_t>(width) * height);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y) * width + x] =
                static_cast<std::uint8_t>((x * 37 + y * 11) ^ (y * 5));
    return pixels;
}

// A code still at -1 means that its step was not reached: data stays -1 when the header is
// refused.
struct Read {
    std::int16_t header = -1;
    std::int16_t data = -1;
    LayeredImageInfo info;
    Bytes pixels;
};

// The reader's two steps over `reader`, the pixels allocated in between as a caller would.
Read ReadAll(LayeredImageReader& reader)
{
    Read r;
    r.header = reader.ReadHeader(&r.info);
    if (r.header != 0)
        return r;
    r.pixels.resize(r.info.pixelBytes);
    r.data = reader.ReadImageData(r.pixels.data(), r.pixels.size());
    return r;
}

// The reader gets only a pointer and a length; bytes outlives it here.
Read ReadBytes(const Bytes& bytes)
{
    LayeredImageReader reader(bytes.data(), bytes.size());
    return ReadAll(reader);
}

// Gives each test a new folder. TearDown can remove it only when every file made in it is listed
// in m_files, because rmdir refuses a folder that is not empty.
class LayeredFileFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char folder[] = "/tmp/lc-layered-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
    }
    void TearDown() override
    {
        // A name written several times is listed several times; the later removes fail and nothing
        // depends on them.
        for (const std::string& file : m_files)
            std::remove(file.c_str());
        rmdir(m_folder.c_str());
    }
    std::string Write(const std::string& name, const Bytes& bytes)
    {
        const std::string path = m_folder + "/" + name;
        // The stream is a temporary, closed at the end of this statement, so the bytes are on file
        // before the path is handed to a reader. An earlier file of the same name is replaced.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        m_files.push_back(path);
        return path;
    }
    Read ReadFile(const std::string& path)
    {
        LayeredImageReader reader;
        Read r;
        // A failed open is reported in the header field, so callers check one code for both steps.
        r.header = reader.OpenFile(path.c_str());
        if (r.header != 0)
            return r;
        return ReadAll(reader);
    }

    std::string m_folder;
    std::vector<std::string> m_files;
};

TEST_F(LayeredFileFolder, FilesAndBytesReadAlike)
{
    const Bytes grey = Pattern(90, 40);
    LayeredFile rgb;
    rgb.mode = 3;
    rgb.channels = 3;
    rgb.rows = 2;
    rgb.columns = 2;
    // Three planes of 2 x 2, one after another. The same twelve bytes are expected back, so the
    // reader must not interleave them.
    rgb.raw = {30, 30, 30, 30, 60, 60, 60, 60, 91, 91, 91, 91};
    LayeredFile indexed = GreyLayeredFile(90, 40, grey);
    indexed.mode = 2;
    indexed.colourBytes = 768;
    struct Case {
        const char* what;
        LayeredFile file;
        Bytes pixels;
        std::int16_t channels, mode;
    };
    const Case cases[] = {
        {"grey, raw", GreyLayeredFile(90, 40, grey), grey, 1, 1},
        {"grey, PackBits", GreyLayeredFile(90, 40, grey, true), grey, 1, 1},
        {"RGB, planar", rgb, rgb.raw, 3, 3},
        {"indexed with its 768 colour bytes", indexed, grey, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = EncodeLayeredFile(c.file);
        for (const Read& r : {ReadBytes(bytes), ReadFile(Write("file.lmf", bytes))}) {
            ASSERT_EQ(r.header, 0);
            ASSERT_EQ(r.data, 0);
            EXPECT_EQ(r.info.channels, c.channels);
            EXPECT_EQ(r.info.mode, c.mode);
            EXPECT_EQ(r.info.rows, static_cast<std::int32_t>(c.file.rows));
            EXPECT_EQ(r.info.columns, static_cast<std::int32_t>(c.file.columns));
            EXPECT_EQ(r.info.compressed, c.file.compression);
            EXPECT_EQ(r.pixels, c.pixels);
        }
    }
}

// Each claim below would have the caller allocate far more than the file holds: the header
// step refuses it, so the pixels are never allocated at all.
TEST(LayeredImage, SizesAreBoundedByTheFileBeforeAllocation)
{
    // Sets sizes only and adds no pixel bytes; each case supplies its own, usually far fewer than
    // claimed.
    const auto claim = [](std::uint32_t channels, std::uint32_t rows, std::uint32_t columns) {
        LayeredFile f;
        f.channels = channels;
        f.rows = rows;
        f.columns = columns;
        return f;
    };
    struct Case {
        const char* what;
        LayeredFile file;
        std::int16_t code;
        std::size_t cut = 0;  // bytes dropped from the end of the file
    };
    // 2 x 30000 x 30000 is 1,800,000,000, still below 2^31 - 1 = 2,147,483,647, so only the
    // comparison with the file's length can refuse the first case. The third claim passes that
    // limit and gets the other code.
    std::vector<Case> cases = {
        {"raw planes of 1.8 GB in 16 bytes", claim(2, 30000, 30000), kLayeredBadPixels},
        {"raw planes one byte short", GreyLayeredFile(8, 4, Pattern(8, 4)), kLayeredBadPixels, 1},
        {"above 2^31 - 1 pixel bytes", claim(32767, 30000, 30000), kLayeredNoMemory},
    };
    cases[0].file.raw.assign(16, 1);
    LayeredFile table = claim(30000, 1, 30000);  // a count table of 60000 bytes
    table.compression = 1;
    // The table written has 100 counts of two bytes, and with 100 x 470 data bytes that makes
    // 47200, short of the 60000 that 30000 plane rows need.
    table.packedRows.assign(100, Bytes(470, 0));
    cases.push_back({"a row count table longer than the file", table, kLayeredBadPixels});
    LayeredFile empty = claim(1, 30000, 30000);
    empty.compression = 1;
    empty.packedRows.assign(30000, Bytes());  // zero bytes cannot make a row of 30000
    cases.push_back({"rows of no bytes", empty, kLayeredBadPixels});
    // A run makes at most 128 pixels, so 300 need three runs (128 + 128 + 44) of at least two
    // bytes each. The last control byte here, 0xD5, asks for 44 repeats but has no byte to repeat.
    LayeredFile few = claim(1, 2, 300);
    few.compression = 1;
    few.packedRows.assign(2, Bytes{0x81, 7, 0x81, 8, 0xD5});  // five bytes: six at the least
    cases.push_back({"a row count below the fewest a row needs", few, kLayeredBadPixels});
    LayeredFile large = claim(1, 1, 30000);
    large.compression = 1;
    // All 65535 bytes are present, the most a 16-bit count can say, so the count is refused for
    // its size and not for passing the end.
    large.packedRows.assign(1, Bytes(65535, 0));
    cases.push_back({"a row count above the piece", large, kLayeredBadPixels});
    LayeredFile total = claim(1, 3, 8);
    total.compression = 1;
    // 0xF9 is -7, eight repeats, so each row is valid alone. The counts add up to 6 while the cut
    // leaves 5 bytes.
    total.packedRows.assign(3, Bytes{0xF9, 7});
    cases.push_back({"row counts together past the end", total, kLayeredBadPixels, 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = EncodeLayeredFile(c.file);
        bytes.resize(bytes.size() - c.cut);
        LayeredImageReader reader(bytes.data(), bytes.size());
        LayeredImageInfo info;
        // A value no header could give, to show that a refused header leaves the caller's info as
        // it was.
        info.rows = -7;
        EXPECT_EQ(reader.ReadHeader(&info), c.code);
        EXPECT_EQ(info.rows, -7);  // untouched
        Bytes pixels(4);
        // After a refused header the data step must refuse too, whatever buffer it is offered.
        EXPECT_EQ(reader.ReadImageData(pixels.data(), pixels.size()), kLayeredBadPixels);
    }
}

// The largest image a file may claim is 64 times its PackBits bytes: a pair of bytes per 128.
TEST(LayeredImage, PackBitsExpandsAtMostSixtyFourTimes)
{
    LayeredFile f;
    f.rows = 2;
    f.columns = 256;
    f.compression = 1;
    // 0x81 is -127, which repeats the next byte 128 times. Four bytes thus fill a row of 256, and
    // 8 packed bytes make 512 pixels, exactly 64 times.
    f.packedRows.assign(2, Bytes{0x81, 3, 0x81, 4});
    const Bytes bytes = EncodeLayeredFile(f);
    const Read r = ReadBytes(bytes);
    ASSERT_EQ(r.header, 0);
    ASSERT_EQ(r.data, 0);
    EXPECT_EQ(r.info.pixelBytes, 512u);
    // The last pixel of the first run and the first of the second.
    EXPECT_EQ(r.pixels[127], 3);
    EXPECT_EQ(r.pixels[128], 4);
    EXPECT_LE(r.info.pixelBytes, 64 * bytes.size());
}

TEST(LayeredImage, HeaderFieldsAreChecked)
{
    struct Case {
        const char* what;
        void (*damage)(LayeredFile*);
        std::int16_t code;
    };
    // Each damage is made to a file that is otherwise valid. With 30001 rows the pixels are
    // missing as well, yet kLayeredBadHeader is expected: the row limit must be tested before the
    // file's length.
    const Case cases[] = {
        {"foreign signature", [](LayeredFile* f) { f->signature = "8BPS"; }, kLayeredBadHeader},
        {"old signature", [](LayeredFile* f) { f->signature = "8BM2"; }, kLayeredBadHeader},
        {"version 2", [](LayeredFile* f) { f->version = 2; }, kLayeredUnsupported},
        {"no channels", [](LayeredFile* f) { f->channels = 0; }, kLayeredBadHeader},
        {"negative channels", [](LayeredFile* f) { f->channels = 0x8000; }, kLayeredBadHeader},
        {"no columns", [](LayeredFile* f) { f->columns = 0; }, kLayeredBadHeader},
        {"too many rows", [](LayeredFile* f) { f->rows = 30001; }, kLayeredBadHeader},
        {"depth 7", [](LayeredFile* f) { f->depth = 7; }, kLayeredBadHeader},
        {"indexed with 767 colour bytes",
         [](LayeredFile* f) {
             f->mode = 2;
             f->colourBytes = 767;
         },
         kLayeredBadHeader},
        {"compression 2", [](LayeredFile* f) { f->compression = 2; }, kLayeredUnsupported},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LayeredFile f = GreyLayeredFile(8, 4, Pattern(8, 4));
        c.damage(&f);
        EXPECT_EQ(ReadBytes(EncodeLayeredFile(f)).header, c.code);
    }
    // Cut anywhere before the compression field: the header is bad; no bytes at all, or fewer
    // than the signature: no signature.
    const Bytes whole = EncodeLayeredFile(GreyLayeredFile(8, 4, Pattern(8, 4)));
    // The 8 x 4 raw pixels are the last 32 bytes, so all before them is header, up to and
    // including the compression field.
    const std::size_t headerEnd = whole.size() - 32;
    for (std::size_t cut = 0; cut < headerEnd; ++cut) {
        SCOPED_TRACE(cut);
        const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_EQ(ReadBytes(part).header, cut < 4 ? kLayeredNoSignature : kLayeredBadHeader);
    }
    // Skipped blocks that claim more than the file has: colour data, image resources.
    for (const std::size_t lengthAt : {std::size_t{26}, std::size_t{30}}) {
        // The grey file has no colour bytes, so the resource length comes straight after the four
        // bytes of the colour length: 26 + 4 = 30. The claim 0x7FFFFFFF is positive even as a
        // signed number, so a test for negative lengths would not catch it.
        SCOPED_TRACE(lengthAt);
        Bytes bytes = whole;
        for (std::size_t i = 0; i < 4; ++i)
            bytes[lengthAt + i] = i == 0 ? 0x7F : 0xFF;
        EXPECT_EQ(ReadBytes(bytes).header, kLayeredBadHeader);
    }
}

TEST(LayeredImage, PackBitsRowsThatDoNotDecodeAreRefused)
{
    struct Case {
        const char* what;
        Bytes row;  // every one of the four rows of eight
    };
    // In order: nine repeats for eight pixels; nine literals; -128, refused although the run after
    // it would fill the row; seven repeats, one too few; one literal and then seven repeats whose
    // byte is missing.
    const Case cases[] = {
        {"repeat past the row's end", {0xF8, 7}},
        {"literal past the row's end", {8, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"control byte -128", {0x80, 0xF9, 7}},
        {"row ends early", {0xFA, 7}},
        {"repeat without its byte", {0x00, 1, 0xFA}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LayeredFile f = GreyLayeredFile(8, 4, Pattern(8, 4));
        f.compression = 1;
        f.packedRows.assign(4, c.row);
        const Read r = ReadBytes(EncodeLayeredFile(f));
        // The counts are plausible, so the header passes; only decoding finds the damage.
        ASSERT_EQ(r.header, 0);
        EXPECT_EQ(r.data, kLayeredBadPixels);
    }
}

TEST(LayeredImage, ImageDataNeedsItsHeaderAndItsSize)
{
    const Bytes bytes = EncodeLayeredFile(GreyLayeredFile(8, 4, Pattern(8, 4)));
    Bytes pixels(32);
    LayeredImageReader before(bytes.data(), bytes.size());
    EXPECT_EQ(before.ReadImageData(pixels.data(), pixels.size()), kLayeredBadPixels);
    LayeredImageReader reader(bytes.data(), bytes.size());
    LayeredImageInfo info;
    ASSERT_EQ(reader.ReadHeader(&info), 0);
    // Refused calls must leave the reader usable: the correct call after these two still gets the
    // whole image.
    EXPECT_EQ(reader.ReadImageData(pixels.data(), 31), kLayeredBadPixels);
    EXPECT_EQ(reader.ReadImageData(nullptr, 32), kLayeredBadPixels);
    EXPECT_EQ(reader.ReadImageData(pixels.data(), 32), 0);
    EXPECT_EQ(pixels, Pattern(8, 4));
}

TEST_F(LayeredFileFolder, OnlyRegularFilesOpen)
{
    const std::string fifo = m_folder + "/pipe.lmf";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Listed by hand because Write did not make it; otherwise the folder could not be removed.
    m_files.push_back(fifo);
    // Nothing ever writes to the pipe, so a plain blocking open for reading would hang the test
    // here.
    for (const std::string& path : {m_folder + "/none.lmf", m_folder, fifo, std::string()}) {
        SCOPED_TRACE(path);
        LayeredImageReader reader;
        EXPECT_EQ(reader.OpenFile(path.c_str()), kLayeredCannotOpen);
        EXPECT_EQ(reader.Descriptor(), -1);
        LayeredImageInfo info;
        // A reader that opened nothing answers as one with no bytes does.
        EXPECT_EQ(reader.ReadHeader(&info), kLayeredNoSignature);
    }
    LayeredImageReader reader;
    EXPECT_EQ(reader.OpenFile(nullptr), kLayeredCannotOpen);
    EXPECT_EQ(ReadFile(Write("empty.lmf", {})).header, kLayeredNoSignature);
}

}  // namespace
}  // namespace lc::image
