/*
 * Supplies image tests with scratch folders, synthetic pictures, damaged-file checks and a second
 * opinion from ImageMagick. A test takes paths from a TempFolder, fills files through WriteBytes
 * or WriteImageFile, and then reads them back to compare bytes or pixels. The two Expect-style
 * drivers report through gtest expectations, so they run on after a mismatch. They also depend on
 * shared state outside their arguments: the text from LastImageError and the fault switch from
 * ImageWriteFaults.
 */
#include "platform/image/tests/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace lc::image::testing {

TempFolder::TempFolder()
{
    // mkdtemp replaces the X's in place, so this must be a writable array, not a pointer to a
    // literal.
    char name[] = "/tmp/lc-image-test-XXXXXX";
    const char* made = ::mkdtemp(name);
    m_path = made ? made : "";
}

TempFolder::~TempFolder()
{
    if (m_path.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string TempFolder::File(const std::string& name) const
{
    // Without a folder, joining onto an empty path would give a name relative to the working
    // directory; the /nonexistent prefix prevents that.
    return (std::filesystem::path(m_path.empty() ? "/nonexistent" : m_path) / name).string();
}

std::vector<std::string> TempFolder::Names() const
{
    std::vector<std::string> names;
    std::error_code ignored;
    // Entries come in no particular order, and a folder that can't be opened yields an empty list.
    for (const auto& entry : std::filesystem::directory_iterator(m_path, ignored))
        names.push_back(entry.path().filename().string());
    return names;
}

Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::uint16_t PlanesFor(PixelMode mode)
{
    return mode == PixelMode::Grey ? 1 : mode == PixelMode::Rgb ? 3 : 4;
}

Image Pattern(std::int32_t width, std::int32_t height, PixelMode mode)
{
    Image image;
    image.width = width;
    image.height = height;
    image.mode = mode;
    image.planes = PlanesFor(mode);
    // Samples are interleaved by plane, row by row, and wrap at 256: x=3, y=1, p=1 gives
    // 111+101+53=265, stored as 9.
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            for (int p = 0; p < image.planes; ++p)
                image.pixels.push_back(static_cast<std::uint8_t>(x * 37 + y * 101 + p * 53));
    return image;
}

std::string RunCommand(const std::string& command)
{
    std::string output;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        ::pclose(pipe);
    }
    return output;
}

bool HaveImageMagick()
{
    return !RunCommand("command -v convert").empty() && !RunCommand("command -v identify").empty();
}

Bytes DecodedByImageMagick(const std::string& path, PixelMode mode, const std::string& options,
                           int depth)
{
    const char* format = mode == PixelMode::Grey ? "gray" : mode == PixelMode::Rgb ? "rgb" : "cmyk";
    Bytes bytes;
    // The output is bare samples without a header. The options stay outside the quotes so the
    // shell splits them into separate arguments.
    const std::string command =
        "convert '" + path + "' " + options + " -depth " + std::to_string(depth) + " " + format +
        ":- 2>/dev/null";
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        std::uint8_t buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        ::pclose(pipe);
    }
    return bytes;
}

int NamedTimes(const std::string& text, const std::string& name)
{
    int times = 0;
    // Matches don't overlap, so "aa" counts twice in "aaaa". An empty name would match at the same
    // spot forever, hence the check.
    for (std::size_t at = text.find(name); !name.empty() && at != std::string::npos;
         at = text.find(name, at + name.size()))
        ++times;
    return times;
}

Difference Compare(const Bytes& a, const Bytes& b)
{
    Difference difference;
    // Empty input scores the worst difference, so two failed decodes can't pass as a perfect
    // match.
    if (a.size() != b.size() || a.empty()) {
        difference.mean = 255;
        difference.max = 255;
        return difference;
    }
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const int d = std::abs(int(a[i]) - int(b[i]));
        sum += static_cast<std::uint64_t>(d);
        difference.max = std::max(difference.max, d);
    }
    // Differences of 0, 0, 4 and 0 give a mean of 1 and a max of 4.
    difference.mean = double(sum) / double(a.size());
    return difference;
}

void ExpectRefused(const BadCase& c, const std::string& path)
{
    SCOPED_TRACE(c.what);
    WriteBytes(path, c.bytes);
    // The target starts with known content, so the last checks can show that a refused read left
    // its pixels and width alone.
    Image read = Pattern(2, 2, PixelMode::Grey);
    const Image before = read;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ReadImageFile(path, {}, &read), c.code);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");  // the libraries stay quiet
    EXPECT_NE(std::string(LastImageError()).find(c.reason), std::string::npos) << LastImageError();
    const std::string name = path.substr(path.find_last_of('/') + 1);
    EXPECT_EQ(NamedTimes(LastImageError(), name), 1) << LastImageError();
    EXPECT_EQ(read.pixels, before.pixels);
    EXPECT_EQ(read.width, before.width);
}

int FailEveryWriteStep(const TempFolder& folder, const std::string& name, const Image& oldImage,
                       const Image& newImage, bool exact)
{
    const std::string path = folder.File(name);
    EXPECT_EQ(WriteImageFile(path, oldImage), kNoErr);
    const Bytes oldFile = ReadBytes(path);
    int failures = 0;
    // Each round restores the old file, then arms the fault for n. If rounds 1 to 3 inject a fault
    // and round 4 doesn't, the result is 3.
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(WriteImageFile(path, oldImage), kNoErr);
        ImageWriteFaults().Arm(n, lc::FaultRepeat::Once);
        const ErrCode err = WriteImageFile(path, newImage);
        // Copied now because the read further down may replace the message.
        const std::string why = LastImageError();
        const int injected = ImageWriteFaults().Disarm();
        EXPECT_TRUE(err == kNoErr || err == kErrImageWrite) << err;
        // The folder must hold nothing but this file, so a leftover from a failed write shows up
        // here.
        EXPECT_EQ(folder.Names(), std::vector<std::string>{name});
        if (err != kNoErr) {
            EXPECT_EQ(ReadBytes(path), oldFile);
        } else {
            Image read;
            EXPECT_EQ(ReadImageFile(path, {}, &read), kNoErr) << LastImageError();
            EXPECT_EQ(read.width, newImage.width);
            EXPECT_EQ(read.height, newImage.height);
            // Pixels are compared only on request; otherwise matching dimensions are enough.
            if (exact) {
                EXPECT_EQ(read.pixels, newImage.pixels);
            }
        }
        if (injected == 0)
            return failures;
        EXPECT_EQ(err, kErrImageWrite);
        EXPECT_EQ(NamedTimes(why, path), 1) << why;
        ++failures;
        if (failures > 1000)
            return failures;  // a write that never runs through: the caller's count says so
    }
}

}  // namespace lc::image::testing
