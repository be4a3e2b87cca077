// DCS output: plate suffixes and DSC texts, the single-file form's plate offsets, the
// multi-file form's plate files, and cancels and failures that leave no file of the export.
#include "exchange/images/DcsExport.h"
#include "exchange/images/ImageExport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using lc::image::Image;
using lc::image::PixelMode;

// Binary mode keeps the bytes as they are, so offsets into the string are offsets into the file. A
// file that cannot be opened gives an empty string.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Sample i holds i * 7 modulo 256, so the four inks of a pixel differ and a plate taken from the
// wrong ink is noticed. The first pixel is 0, 7, 14, 21.
Image Cmyk(int w, int h)
{
    Image image;
    image.width = w;
    image.height = h;
    image.planes = 4;
    image.mode = PixelMode::Cmyk;
    for (int i = 0; i < w * h * 4; ++i)
        image.pixels.push_back(static_cast<std::uint8_t>(i * 7));
    return image;
}

// Gives each test a folder named after the process and the test, so that Files() counts only what
// this test's exports leave behind. The request points at m_picture, which therefore has to live
// as long as the request is used.
class DcsExportTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = testing::TempDir() + "/dcs_" + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(m_folder);
        SetImageExportDefaults(&m_options);
        m_picture = Cmyk(9, 5);
        m_request.picture = &m_picture;
        m_request.path = m_folder + "/pic.eps";
        m_request.sourceName = "pic (1).tif";
    }
    void TearDown() override
    {
        // The write faults are shared by the process; one left armed by a test that ended early
        // would hit the next test's export.
        lc::image::ImageWriteFaults().Disarm();
        fs::remove_all(m_folder);
    }
    std::size_t Files() const
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()));
    }
    std::string m_folder;
    ImageExportOptions m_options{};
    Image m_picture;
    DcsRequest m_request;
};

// A suffix takes the first character of a word in capitals, three at most: "Warm Red 2" gives WR2
// and "a b c d" stops at ABC. A word that begins with punctuation adds nothing, so "../x y" gives
// Y and no path characters get into a file name. With nothing usable left the suffix is P.
TEST(DcsNames, PlateSuffixesAndDscTexts)
{
    const struct {
        const char* name;
        const char* suffix;
    } suffixes[] = {{"Cyan", "C"}, {"Black", "B"}, {"Warm Red 2", "WR2"}, {"a\tb c d", "ABC"},
                    {"../x y", "Y"}, {"*?", "P"}, {"PANTONE 185 C", "P1C"}};
    for (const auto& c : suffixes)
        EXPECT_EQ(PlateSuffix(c.name), c.suffix) << c.name;
    EXPECT_EQ(DscText("plain.tif"), "plain.tif");
    EXPECT_EQ(DscText("pic (1).tif"), "(pic \\(1\\).tif)");
    // A text that needs escaping is put in parentheses: the backslash is doubled and the line feed
    // becomes octal \012. An empty text and one with a leading space are wrapped too, while a
    // space between words is not enough.
    EXPECT_EQ(DscText("a\\b\nc"), "(a\\\\b\\012c)");
    EXPECT_EQ(DscText(""), "()");
    EXPECT_EQ(DscText("two words"), "two words");
    EXPECT_EQ(DscText(" lead"), "( lead)");
    EXPECT_EQ(DscText("\xB1\xE2.tif"), "\xB1\xE2.tif");  // the system code page's text stays
}

TEST_F(DcsExportTest, OneFileHoldsThePlatesAtTheOffsetsItNames)
{
    m_options.dcsFlags = 0x01;  // binary, one file
    ASSERT_EQ(ExportDcsFile(m_request, m_options), lc::kNoErr);
    EXPECT_EQ(Files(), 1u);
    const std::string file = Read(m_request.path);
    EXPECT_EQ(file.rfind("%!PS-Adobe-3.0 EPSF-3.0\n", 0), 0u);
    EXPECT_NE(file.find("%%Title: (pic \\(1\\).tif)\n"), std::string::npos);
    EXPECT_NE(file.find("%%BoundingBox: 0 0 9 5\n"), std::string::npos);
    std::size_t at = 0;
    for (const char* plate : {"Cyan", "Magenta", "Yellow", "Black"}) {
        // The search goes on from the previous plate's entry, so the plates must be listed in the
        // order cyan, magenta, yellow, black.
        at = file.find(std::string("%%PlateFile: (") + plate + ") EPS #", at);
        ASSERT_NE(at, std::string::npos) << plate;
        unsigned offset = 0, length = 0;
        ASSERT_EQ(std::sscanf(file.c_str() + file.find('#', at) + 1, "%10u %10u", &offset, &length), 2);
        // Widening before the addition keeps a large offset and length from wrapping round and
        // passing the check.
        ASSERT_LE(std::size_t(offset) + length, file.size()) << plate;
        const std::string part = file.substr(offset, length);
        EXPECT_EQ(part.rfind("%!PS-Adobe-3.0 EPSF-3.0\n", 0), 0u) << plate;
        EXPECT_EQ(part.substr(part.size() - 6), "%%EOF\n") << plate;
        EXPECT_NE(part.find(std::string("%%Title: (pic \\(1\\).tif.") + plate + ")"), std::string::npos);
        // The plate's binary data: the inverted ink of every pixel.
        const std::size_t data = part.find(">> image\n") + 9;
        // The plate's first letter gives its sample within a pixel: Cyan 0, Magenta 1, Yellow 2,
        // Black 3. For the first pixel the black sample is 21, so the plate must hold 255 - 21 =
        // 234.
        const int plane = std::string("CMYB").find(plate[0]);
        for (int i = 0; i < 45; ++i)
            ASSERT_EQ(std::uint8_t(part[data + i]), 255 - m_picture.pixels[i * 4 + plane]) << plate << i;
        ++at;
    }
}

TEST_F(DcsExportTest, PlateFilesBesideTheCompositeInHexText)
{
    m_options.dcsFlags = 0x02;  // hexadecimal, separate files
    ASSERT_EQ(ExportDcsFile(m_request, m_options), lc::kNoErr);
    // The composite and one file for each of the four inks.
    EXPECT_EQ(Files(), 5u);
    const std::string composite = Read(m_request.path);
    for (const char* suffix : {"C", "M", "Y", "B"}) {
        const std::string plate = m_request.path + "." + suffix;
        ASSERT_TRUE(fs::exists(plate)) << suffix;
        // The composite names a plate by its file name without the folder.
        EXPECT_NE(composite.find("EPS Local pic.eps." + std::string(suffix) + "\n"), std::string::npos);
        EXPECT_NE(Read(plate).find("/ASCIIHexDecode filter"), std::string::npos);
    }
    // The composite's own image: four samples a pixel in hexadecimal.
    EXPECT_NE(composite.find("\"IMcmykimage\""), std::string::npos);
    // The first pixel's samples 0, 7, 14 and 21 as hexadecimal digits.
    EXPECT_NE(composite.find("00070e15"), std::string::npos);
}

TEST_F(DcsExportTest, CancelAndFailuresLeaveNoFileOfTheExport)
{
    { std::ofstream(m_request.path) << "earlier"; }
    for (const std::uint8_t flags : {std::uint8_t{0x00}, std::uint8_t{0x02}}) {
        m_options.dcsFlags = flags;
        // A cancel at each of the points the export asks, until it asks no more.
        int points = 0;
        for (int after = 0;; ++after) {
            int asked = 0;
            // True for exactly one question, number `after` counted from 0. Each round cancels one
            // question later, until the export finishes before that question comes up and the loop
            // ends.
            m_request.cancelled = [&] { return asked++ == after; };
            const lc::ErrCode err = ExportDcsFile(m_request, m_options);
            if (err == lc::kNoErr)
                break;
            ++points;
            EXPECT_EQ(err, kErrDcsCancelled) << int(flags) << after;
            EXPECT_EQ(Read(m_request.path), "earlier");
            EXPECT_EQ(Files(), 1u) << int(flags) << after;
        }
        EXPECT_GE(points, 5) << int(flags);
        // The cancel loop ended with a successful export, which may have left plate files. They
        // must go, and the earlier text must be put back, before the folder can again be expected
        // to hold one file.
        for (const auto& plate : DcsPlatePaths(m_request.path))
            fs::remove(plate);
        { std::ofstream(m_request.path) << "earlier"; }
        // The last callback refers to a counter of a loop round that is over, so it has to be
        // removed before the next export could call it.
        m_request.cancelled = nullptr;
        // Fails disk step 1, then 2 and so on, one failure per export. A step number beyond the
        // last write is never reached, so the export succeeds and ends the loop; the disarm
        // beforehand clears the unused fault.
        for (int step = 1; step <= 12; ++step) {
            lc::image::ImageWriteFaults().Arm(step, lc::FaultRepeat::Once);
            const lc::ErrCode err = ExportDcsFile(m_request, m_options);
            lc::image::ImageWriteFaults().Disarm();
            if (err == lc::kNoErr)
                break;  // past the last disk step
            EXPECT_EQ(err, lc::image::kErrImageWrite);
            EXPECT_EQ(Read(m_request.path), "earlier") << int(flags) << step;
            EXPECT_EQ(Files(), 1u) << int(flags) << step;
        }
        for (const auto& plate : DcsPlatePaths(m_request.path))
            fs::remove(plate);
        { std::ofstream(m_request.path) << "earlier"; }
    }
    // A picture that is not CMYK has no plates.
    Image rgb = m_picture;
    rgb.mode = PixelMode::Rgb;
    rgb.planes = 3;
    // The samples are cut to 9 * 5 * 3 = 135 so that the size fits the new mode and only the
    // colour model can be the reason for the refusal.
    rgb.pixels.resize(9 * 5 * 3);
    m_request.picture = &rgb;
    EXPECT_EQ(ExportDcsFile(m_request, m_options), kErrDcsNoColourSource);
}

TEST_F(DcsExportTest, ThePicturesOwnFileIsNoTarget)
{
    { std::ofstream(m_request.path) << "the placed EPS"; }
    // The second spelling names the same file through "/./", which a plain comparison of the two
    // strings would not notice.
    for (const std::string& source : {m_request.path, m_folder + "/./pic.eps"}) {
        m_request.sourcePath = source;
        EXPECT_EQ(ExportDcsFile(m_request, m_options), kErrExportSameFile) << source;
        EXPECT_EQ(Read(m_request.path), "the placed EPS");
        EXPECT_EQ(Files(), 1u);
    }
}

}  // namespace
