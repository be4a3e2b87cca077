// An EPS whose binary header carries a TIFF preview is shown by that preview: the interpreter is
// not run for it. A preview section that does not read leaves the preview to the interpreter.
#include "exchange/filters/EpsImport.h"
#include "exchange/images/ImageExport.h"
#include "exchange/place/tests/GraphicPlaceFixture.h"

#include "platform/image/ImageFile.h"
#include "store/ObjectRecords.h"
#include "store/PageRecords.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using lc::image::Image;
using lc::image::PixelMode;

// The bytes of `image` written as a TIFF file.
std::string TiffBytes(const Image& image)
{
    // An array and not a pointer to the literal, because mkstemp writes the unique name over the X
    // characters.
    char path[] = "/tmp/epspreviewXXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    ::close(fd);
    // WriteImageFile gets no format, so the name has to end in .tif. The file from mkstemp only
    // reserves a unique stem, and both files are removed once the bytes are read.
    const std::string tif = std::string(path) + ".tif";
    EXPECT_EQ(lc::image::WriteImageFile(tif, image), lc::kNoErr);
    std::ifstream in(tif, std::ios::binary);
    // The parentheses around the first iterator keep the compiler from reading this line as a
    // function declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(tif.c_str());
    std::remove(path);
    return bytes;
}

// An EPS of the binary form: the 30-byte header, the PostScript, then the TIFF section.
std::string EpsWithTiff(const std::string& ps, const std::string& tiff)
{
    std::string out("\xC5\xD0\xD3\xC6", 4);
    // The preview's offset follows from this length. The 108 bytes of kPs after the 30-byte header
    // put the TIFF at 138.
    const auto psLength = static_cast<std::uint32_t>(ps.size());
    for (std::uint32_t v : {30u, psLength, 0u, 0u, 30u + psLength, static_cast<std::uint32_t>(tiff.size())})
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>(v >> (8 * i)));
    out += "\xFF\xFF";
    return out + ps + tiff;
}

// 100 x 50: the left half one colour, the right half another.
Image Halves(PixelMode mode, std::uint8_t left[3], std::uint8_t right[3])
{
    Image image;
    image.width = 100;
    image.height = 50;
    image.mode = mode;
    // The colour arrays need only as many entries as there are planes. They arrive as pointers
    // despite the [3], so the grey case may pass arrays of one byte.
    image.planes = mode == PixelMode::Rgb ? 3 : 1;
    // Rows run from the top and the samples of a pixel lie side by side, giving 15000 bytes for
    // RGB and 5000 for grey. Columns 0 to 49 are the left half.
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            for (int c = 0; c < image.planes; ++c)
                image.pixels.push_back(x < 50 ? left[c] : right[c]);
    return image;
}

// Takes the interpreter away for the length of each test, so a successful place proves that the
// preview came from the TIFF section.
class EpsTiffPreviewTest : public GraphicPlaceFixture {
protected:
    void SetUp() override
    {
        GraphicPlaceFixture::SetUp();
        // No interpreter: a preview painted by it would fail the place.
        SetEpsInterpreter("/nonexistent/gs");
    }
    // The interpreter path is a setting outside the fixture object and would carry over into later
    // tests if it were not set again here.
    void TearDown() override
    {
        SetEpsInterpreter("");
        GraphicPlaceFixture::TearDown();
    }
    // Reads the whole preview list that the segment refers to and decodes it to pixels, so tests
    // compare what is shown and not how it is stored. A failure is reported by EXPECT and the
    // function goes on, since ASSERT cannot be used where a value is returned.
    Image KeptPreview(const SEGMENT& seg)
    {
        HSTORELIST list = 0;
        EXPECT_EQ(FSOpenList(CurrentPub().store, seg.builtIn.word48, 0, &list), lc::kNoErr);
        std::vector<std::uint8_t> bytes(FSGetListElementCount(list));
        EXPECT_EQ(FSReadBytes(list, 0, static_cast<std::uint32_t>(bytes.size()), bytes.data()),
                  lc::kNoErr);
        EXPECT_EQ(FSCloseList(list), lc::kNoErr);
        Image kept;
        EXPECT_EQ(ReadStoredCopyPixels(bytes.data(), bytes.size(), &kept), lc::kNoErr);
        return kept;
    }
};

// Paints the whole box red, a colour that none of the TIFF previews contains, so a preview made
// from the PostScript could not be mistaken for one of them.
const char kPs[] = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 50\n%%EndComments\n"
                   "1 0 0 setrgbcolor 0 0 100 50 rectfill\n%%EOF\n";

TEST_F(EpsTiffPreviewTest, TheFilesTiffPreviewIsShownWithoutTheInterpreter)
{
    // Green 200 is C8, grey 40 is 28 and grey 230 is E6 in the expected values below. The two
    // halves differ, so a mirrored preview would fail too.
    std::uint8_t blue[3] = {0, 0, 255}, green[3] = {0, 200, 0};
    std::uint8_t dark[1] = {40}, light[1] = {230};
    const struct {
        const char* what;
        Image image;
        std::uint32_t left, right;   // 0xRRGGBB
    } cases[] = {
        {"RGB", Halves(PixelMode::Rgb, blue, green), 0x0000FF, 0x00C800},
        {"grey", Halves(PixelMode::Grey, dark, light), 0x282828, 0xE6E6E6},
    };
    // Serves both as part of the file name and as the object's position on the page, since objects
    // from earlier rounds stay there.
    std::uint32_t index = 0;
    for (const auto& c : cases) {
        const std::string name = "preview" + std::to_string(index) + ".eps";
        ASSERT_EQ(Place(File(name, EpsWithTiff(kPs, TiffBytes(c.image)))), lc::kNoErr) << c.what;
        SEGMENT seg{};
        ASSERT_EQ(FSReadBytes(CurrentPub().pageObjects, index, 1, &seg), lc::kNoErr);
        EXPECT_EQ(GetSegKind(seg), kSegKindBuiltInGraphic) << c.what;
        const ShortRect bounds = seg.bounds;
        // 100 points at 20 twips each: the size on the page is that of the bounding box.
        EXPECT_EQ(bounds.right - bounds.left, 2000) << c.what;
        const Image kept = KeptPreview(seg);
        ASSERT_EQ(kept.width, 100) << c.what;
        ASSERT_EQ(kept.height, 50) << c.what;
        // Packs a pixel as 0xRRGGBB. Three bytes per pixel holds for the grey case as well,
        // because the kept preview is decoded as RGB: grey 40 comes back as 0x282828. Pixel (10,
        // 25) starts at byte (25 * 100 + 10) * 3 = 7530.
        const auto at = [&](int x, int y) {
            const std::uint8_t* p = kept.pixels.data() + (std::size_t(y) * kept.width + x) * 3;
            return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
        };
        EXPECT_EQ(at(10, 25), c.left) << c.what;
        EXPECT_EQ(at(90, 25), c.right) << c.what;
        ++index;
    }
}

// The preview-carrying forms epstool writes: 24-bit RGB uncompressed and PackBits, and 1-bit
// (dithered: the blue half about half black).
TEST_F(EpsTiffPreviewTest, EpstoolsPreviewsAreShown)
{
    // Ghostscript is needed by epstool, which renders the previews with it. The place itself still
    // has no interpreter, as the fixture sets it.
    if (::access("/usr/bin/epstool", X_OK) != 0 || ::access("/usr/bin/gs", X_OK) != 0)
        GTEST_SKIP() << "epstool or ghostscript is not installed";
    const std::string plain = File("plain.eps", std::string("%!PS-Adobe-3.0 EPSF-3.0\n"
                                                            "%%BoundingBox: 0 0 100 50\n"
                                                            "%%EndComments\n0 0 1 setrgbcolor "
                                                            "0 0 50 50 rectfill\n%%EOF\n"));
    const struct {
        std::vector<std::string> options;
        std::uint32_t left;   // 0xFFFFFFFF: dithered black and white
    } forms[] = {
        {{"--add-tiff-preview", "--device", "tiff24nc"}, 0x0000FF},
        {{"-t6p"}, 0x0000FF},
        {{"-t4"}, 0xFFFFFFFF},
    };
    std::uint32_t index = 0;
    for (const auto& form : forms) {
        // Each form gets a file of its own, such as plain.eps0.eps, and the plain input stays
        // unchanged for the next one.
        const std::string out = plain + std::to_string(index) + ".eps";
        std::vector<std::string> args = {"epstool"};
        args.insert(args.end(), form.options.begin(), form.options.end());
        args.push_back(plain);
        args.push_back(out);
        // Filled only when args is complete: the pointers lead into its strings, and a later
        // push_back could move them. The list has to end with a null pointer.
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Sends the child's output and error streams to /dev/null, so that its messages do not mix
        // with the test's own.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        ASSERT_EQ(posix_spawn(&child, "/usr/bin/epstool", &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        // Waits for the tool to finish, because the output file may be incomplete before that. The
        // exit status is checked next, so a failure of the tool is not taken for one of the place.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << form.options[0];

        ASSERT_EQ(Place(out), lc::kNoErr) << form.options[0];
        SEGMENT seg{};
        ASSERT_EQ(FSReadBytes(CurrentPub().pageObjects, index, 1, &seg), lc::kNoErr);
        const Image kept = KeptPreview(seg);
        ASSERT_EQ(kept.width, 100) << form.options[0];
        ASSERT_EQ(kept.height, 50) << form.options[0];
        const auto at = [&](int x, int y) {
            const std::uint8_t* p = kept.pixels.data() + (std::size_t(y) * kept.width + x) * 3;
            return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
        };
        // Colours here use 24 bits, so 0xFFFFFFFF cannot be one of them and can mark the dithered
        // form.
        if (form.left != 0xFFFFFFFF) {
            EXPECT_EQ(at(10, 25), form.left) << form.options[0];
        } else {
            // Where dithering puts its dots is not fixed, so no single pixel can be checked. The
            // black ones are counted over 30 x 30 pixels well inside the blue half, and the low
            // threshold leaves room for different patterns while an empty preview still fails.
            int black = 0;
            for (int y = 10; y < 40; ++y)
                for (int x = 10; x < 40; ++x)
                    black += at(x, y) == 0 ? 1 : 0;
            EXPECT_GT(black, 200) << form.options[0];   // of 900
        }
        // The right half is unpainted and has to be pure white in each form, dithered or not.
        EXPECT_EQ(at(90, 25), 0xFFFFFFu) << form.options[0];
        ++index;
    }
}

// The section's offset and length are right, so the header is accepted and only the decoding of
// the preview fails.
TEST_F(EpsTiffPreviewTest, APreviewThatDoesNotReadIsLeftToTheInterpreter)
{
    // Bytes that are no TIFF: the interpreter is asked, and there is none.
    const std::string eps = EpsWithTiff(kPs, std::string(300, 'x'));
    // This code proves that the interpreter was tried after the TIFF failed: a damaged header
    // would give kErrEpsDamaged instead. The place then fails as a whole, and no graphic without a
    // preview is left on the page.
    EXPECT_EQ(Place(File("notiff.eps", eps)), static_cast<lc::ErrCode>(kEpsPreviewNoInterpreter));
    EXPECT_EQ(FSGetListElementCount(CurrentPub().pageObjects), 0u);
}

}  // namespace
