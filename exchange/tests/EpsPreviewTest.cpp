// The raster preview of a placed EPS, painted by Ghostscript: the bitmap's layout, painted
// white kept apart from the background, the refusals, and an EPS that tries to touch files.
#include "exchange/images/EpsPreview.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Tests that paint skip themselves when this is false, so a machine without the interpreter
// reports them as skipped and not as failed.
bool HaveGhostscript()
{
    return ::access("/usr/bin/gs", X_OK) == 0;
}

class EpsPreviewTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = testing::TempDir() + "/epsprev_" + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(m_folder);
        SetEpsInterpreter("");
        SetEpsPreviewCancelPoll(nullptr);
    }
    void TearDown() override
    {
        // The interpreter path and the cancel poll are settings of the whole process. Both are
        // reset before and after each test, as some tests replace them and a poll may refer to a
        // local variable of the test that set it.
        SetEpsInterpreter("");
        SetEpsPreviewCancelPoll(nullptr);
        fs::remove_all(m_folder);
    }
    // An EPS of 100 x 50 points: the left half painted white, a red square at the right.
    EpsSource Write(const std::string& name, const std::string& body)
    {
        const std::string path = m_folder + "/" + name;
        const std::string text = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 10 20 110 70\n"
                                 "%%EndComments\n" + body + "\n%%EOF\n";
        std::ofstream(path, std::ios::binary) << text;
        EpsSource s;
        s.path = path;
        // The PostScript section is the whole file, so one byte more already passes its end; the
        // refusal test uses this. The corners below repeat the BoundingBox of the text and have to
        // change together with it.
        s.psLength = text.size();
        s.x1 = 10, s.y1 = 20, s.x2 = 110, s.y2 = 70;
        return s;
    }
    std::string m_folder;
};

// With the box's lower left corner at 10,20 the white covers pixels x 0 to 50 over the full
// height. The red square spans 80 to 100 across and 30 to 50 up, which is x 70 to 90 and, counted
// from the top at 70, y 20 to 40. Pixel 80,30 is therefore red and 80,10 is bare background.
const char kHalves[] = "1 setgray 10 20 50 50 rectfill 1 0 0 setrgbcolor 80 30 20 20 rectfill";

// White laid down by the EPS comes back as 254 in each channel and untouched background as 255.
// That one step is what lets a reader of the bitmap tell a white object from an empty place.
TEST_F(EpsPreviewTest, PaintedWhiteStaysApartFromTheBackgroundAtBothDepths)
{
    if (!HaveGhostscript())
        GTEST_SKIP() << "ghostscript is not installed";
    const EpsSource eps = Write("halves.eps", kHalves);
    for (const std::uint16_t depth : {std::uint16_t{8}, std::uint16_t{32}}) {
        SCOPED_TRACE(depth);
        EpsPreviewBitmap bmp;
        // 100 x 50 points at 72 per inch: one pixel a point, the rows from the top.
        ASSERT_EQ(PaintEpsPreview(eps, ShortRect(0, 0, 100, 50), 72, depth, &bmp), 0);
        ASSERT_EQ(bmp.width, 100);
        ASSERT_EQ(bmp.height, 50);
        struct Probe {
            int x, y;
            std::uint8_t rgb[3];
        } probes[] = {
            {20, 25, {254, 254, 254}},   // painted white
            {60, 25, {255, 255, 255}},   // nothing painted
            {80, 30, {255, 0, 0}},       // the red square (y up in the EPS, down here)
            {80, 10, {255, 255, 255}},
        };
        for (const Probe& p : probes) {
            std::uint8_t rgb[3];
            bmp.GetRgb(p.x, p.y, rgb);
            EXPECT_EQ(rgb[0], p.rgb[0]) << p.x << "," << p.y;
            EXPECT_EQ(rgb[1], p.rgb[1]) << p.x << "," << p.y;
            EXPECT_EQ(rgb[2], p.rgb[2]) << p.x << "," << p.y;
        }
        const std::uint8_t* d = bmp.dib.data();
        EXPECT_EQ(d[0], 'B');
        EXPECT_EQ(d[1], 'M');
        std::int32_t height = 0;
        std::uint16_t bits = 0;
        std::uint32_t size = 0, offset = 0, perMetre = 0;
        // The header fields lie at offsets that need not be aligned for their types, so they are
        // copied out and not read through a cast pointer.
        std::memcpy(&size, d + 2, 4);
        std::memcpy(&offset, d + 10, 4);
        std::memcpy(&height, d + 22, 4);
        std::memcpy(&bits, d + 28, 2);
        std::memcpy(&perMetre, d + 38, 4);
        EXPECT_EQ(size, bmp.dib.size());
        // The headers take 14 + 40 = 54 bytes. At 8 bits a table of 256 entries of four bytes
        // follows, and 54 + 1024 = 1078.
        EXPECT_EQ(offset, depth == 8 ? 1078u : 54u);
        // A negative height marks rows stored from the top down, which is why the probes below
        // find row 25 at 25 * rowBytes.
        EXPECT_EQ(height, -50);
        EXPECT_EQ(bits, depth);
        // 72 pixels an inch is 72 / 0.0254 = 2834.6 a metre, rounded up.
        EXPECT_EQ(perMetre, 2835u);
        if (depth == 8) {
            // The background is entry 255, white; painted white an entry of 254s.
            EXPECT_EQ(d[1078 + 60 + 25 * bmp.rowBytes], 255);
            EXPECT_EQ(d[54 + 255 * 4], 255);
        } else {
            // A painted pixel's fourth byte is 0, an unpainted one stays 255.
            EXPECT_EQ(d[54 + 25 * bmp.rowBytes + 20 * 4 + 3], 0);
            EXPECT_EQ(d[54 + 25 * bmp.rowBytes + 60 * 4 + 3], 255);
        }
    }
}

// A file with a binary header: only its PostScript section is interpreted, not the preview
// bytes after it.
TEST_F(EpsPreviewTest, OnlyThePostScriptSectionOfABinaryFileIsRead)
{
    if (!HaveGhostscript())
        GTEST_SKIP() << "ghostscript is not installed";
    const std::string ps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 10 20 110 70\n%%EndComments\n" +
                           std::string(kHalves) + "\n";
    std::string file("\xC5\xD0\xD3\xC6", 4);
    // The header is four signature bytes, these six words of four bytes and two more bytes: 4 + 24
    // + 2 = 30. The first pair gives the start and length of the PostScript, the last pair those
    // of the nine preview bytes behind it.
    const std::uint32_t words[6] = {30, static_cast<std::uint32_t>(ps.size()), 0, 0,
                                    static_cast<std::uint32_t>(30 + ps.size()), 9};
    file.append(reinterpret_cast<const char*>(words), sizeof words);
    // The trailing bytes are deliberately no valid PostScript, so reading past psLength would end
    // in an error instead of passing unnoticed.
    file += "\xFF\xFF" + ps + "not ] ps!";
    EpsSource eps;
    eps.path = m_folder + "/binary.eps";
    std::ofstream(eps.path, std::ios::binary) << file;
    eps.psOffset = 30;
    eps.psLength = ps.size();
    eps.x1 = 10, eps.y1 = 20, eps.x2 = 110, eps.y2 = 70;
    EpsPreviewBitmap bmp;
    ASSERT_EQ(PaintEpsPreview(eps, ShortRect(0, 0, 100, 50), 72, 32, &bmp), 0);
    std::uint8_t rgb[3];
    bmp.GetRgb(80, 30, rgb);
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[1], 0);
    bmp.GetRgb(20, 25, rgb);
    EXPECT_EQ(rgb[0], 254);
}

TEST_F(EpsPreviewTest, EightBitRowsArePaddedToFourBytes)
{
    if (!HaveGhostscript())
        GTEST_SKIP() << "ghostscript is not installed";
    const EpsSource eps = Write("row.eps", kHalves);
    EpsPreviewBitmap bmp;
    // 101 one-byte pixels are filled up to the next multiple of four, 104. Seven such rows and the
    // 1078 bytes in front make 1806.
    ASSERT_EQ(PaintEpsPreview(eps, ShortRect(0, 0, 101, 7), 72, 8, &bmp), 0);
    EXPECT_EQ(bmp.rowBytes, 104u);
    EXPECT_EQ(bmp.dib.size(), 104u * 7u + 1078u);
}

TEST_F(EpsPreviewTest, RefusalsComeBeforeAnythingRuns)
{
    const EpsSource eps = Write("a.eps", kHalves);
    EpsPreviewBitmap bmp;
    // A marker value: the last check finds it again only if none of the refused calls wrote to the
    // bitmap.
    bmp.width = 7;
    EXPECT_EQ(PaintEpsPreview(eps, ShortRect(0, 0, 10, 10), 72, 24, &bmp), kEpsPreviewBadDepth);
    EXPECT_EQ(PaintEpsPreview(eps, ShortRect(0, 0, 10, 10), 72, 8, nullptr),
              kEpsPreviewNullArgument);
    EpsSource missing = eps;
    missing.path = m_folder + "/none.eps";
    // The open failures are checked only where an interpreter exists, since without one the
    // missing interpreter may be the error reported.
    if (HaveGhostscript()) {
        EXPECT_EQ(PaintEpsPreview(missing, ShortRect(0, 0, 10, 10), 72, 8, &bmp),
                  kEpsPreviewOpenFailed);
    }
    // A PostScript section passing the end of the file.
    EpsSource beyond = eps;
    beyond.psLength += 1;
    if (HaveGhostscript()) {
        EXPECT_EQ(PaintEpsPreview(beyond, ShortRect(0, 0, 10, 10), 72, 8, &bmp),
                  kEpsPreviewOpenFailed);
    }
    // No interpreter: 212, nothing asked.
    SetEpsInterpreter(m_folder + "/no-gs");
    EXPECT_EQ(PaintEpsPreview(eps, ShortRect(0, 0, 10, 10), 72, 8, &bmp),
              kEpsPreviewNoInterpreter);
    EXPECT_EQ(bmp.width, 7);   // untouched
}

TEST_F(EpsPreviewTest, AFailingProgramAndACancelAreReported)
{
    if (!HaveGhostscript())
        GTEST_SKIP() << "ghostscript is not installed";
    EpsPreviewBitmap bmp;
    EXPECT_EQ(PaintEpsPreview(Write("bad.eps", "this is no postscript ]"), ShortRect(0, 0, 10, 10),
                              72, 8, &bmp),
              kEpsPreviewParseFailed);
    // An endless loop ends with the cancel.
    int polls = 0;
    // Answers no forty times and yes from the 41st call on, so the program is already being waited
    // for when the cancel comes. The EPS never ends by itself, so the test finishes only if the
    // poll keeps being asked during the run.
    SetEpsPreviewCancelPoll([&] { return ++polls > 40; });
    EXPECT_EQ(PaintEpsPreview(Write("loop.eps", "{ } loop"), ShortRect(0, 0, 10, 10), 72, 8, &bmp),
              kEpsPreviewCancelled);
}

TEST_F(EpsPreviewTest, AnEpsCannotWriteOrDeleteFiles)
{
    if (!HaveGhostscript())
        GTEST_SKIP() << "ghostscript is not installed";
    const std::string victim = m_folder + "/victim.txt";
    std::ofstream(victim) << "keep me";
    const std::string made = m_folder + "/made.txt";
    // Each file operation runs inside `stopped`, which catches its error, and `pop` drops the
    // result. A refused operation thus does not end the program, the rectangle is still painted
    // and the preview succeeds; the files themselves have to show that nothing happened.
    const std::string body = "{ (" + victim + ") deletefile } stopped pop\n" +
                             "{ (" + made + ") (w) file dup (x) writestring closefile } stopped pop\n" +
                             "{ (" + victim + ") (" + made + ") renamefile } stopped pop\n" +
                             "0 setgray 10 20 10 10 rectfill";
    EpsPreviewBitmap bmp;
    EXPECT_EQ(PaintEpsPreview(Write("evil.eps", body), ShortRect(0, 0, 100, 50), 72, 8, &bmp), 0);
    EXPECT_TRUE(fs::exists(victim));
    EXPECT_FALSE(fs::exists(made));
    std::ifstream in(victim);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "keep me");
}

// Pixels agree with the interpreter's own 24-bit rendering of the same file.
TEST_F(EpsPreviewTest, PixelsAgreeWithTheInterpretersOwnRendering)
{
    const char* logo = "/usr/share/tcltk/tk8.6/images/logo.eps";
    if (!HaveGhostscript() || ::access(logo, R_OK) != 0)
        GTEST_SKIP() << "ghostscript or libtk8.6's logo.eps is not installed";
    EpsSource s;
    s.path = logo;
    s.psLength = fs::file_size(logo);
    // The box is 371 - 251 = 120 points wide and 512 - 331 = 181 high, so at 72 per inch the
    // preview and the reference have one pixel a point and the same size.
    s.x1 = 251, s.y1 = 331, s.x2 = 371, s.y2 = 512;
    EpsPreviewBitmap bmp;
    ASSERT_EQ(PaintEpsPreview(s, ShortRect(0, 0, 120, 181), 72, 32, &bmp), 0);
    const std::string png = m_folder + "/ref.png";
    // Moves the box's lower left corner to the origin, because the reference page starts there and
    // the logo does not.
    const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -r72 -g120x181 -sDEVICE=png16m "
                                "-dGraphicsAlphaBits=4 -dTextAlphaBits=4 -sOutputFile=" + png +
                                " -c '<</Install {-251 -331 translate}>> setpagedevice' -f " + logo;
    ASSERT_EQ(std::system(command.c_str()), 0);
    lc::image::Image ref;
    ASSERT_EQ(lc::image::ReadImageFile(png, {}, &ref), lc::kNoErr);
    ASSERT_EQ(ref.width, 120);
    ASSERT_EQ(ref.height, 181);
    int agree = 0, probes = 0;
    for (int y = 5; y < 181; y += 11)
        for (int x = 5; x < 120; x += 9) {
            std::uint8_t rgb[3];
            bmp.GetRgb(x, y, rgb);
            const std::uint8_t* r = ref.pixels.data() + (std::size_t(y) * 120 + x) * 3;
            ++probes;
            bool same = true;
            // A difference of 2 in a channel is allowed, which also covers painted white, 254 in
            // the preview and 255 in the reference.
            for (int c = 0; c < 3; ++c)
                same = same && std::abs(int(rgb[c]) - int(r[c])) <= 2;
            agree += same ? 1 : 0;
        }
    // The grid has 16 rows of 13 probes, 208 in all. At 97 percent at least 202 must agree, so six
    // may differ, for instance at smoothed edges.
    EXPECT_GE(agree * 100, probes * 97) << agree << " of " << probes;
}

}  // namespace
