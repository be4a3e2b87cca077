// What the image-file tests share: a private folder, files as bytes, pictures with distinct
// values, and ImageMagick as the outside judge of what a file holds.
//
//   TempFolder folder;
//   ASSERT_EQ(WriteImageFile(folder.File("a.png"), Pattern(37, 13, PixelMode::Rgb)), kNoErr);
//   const Bytes judged = DecodedByImageMagick(folder.File("a.png"), PixelMode::Rgb);
#pragma once

#include "platform/image/ImageFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lc::image::testing {

using Bytes = std::vector<std::uint8_t>;

// A new folder under /tmp, removed with everything in it when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string File(const std::string& name) const;
    std::vector<std::string> Names() const;

private:
    std::string m_path;
};

Bytes ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const Bytes& bytes);

std::uint16_t PlanesFor(PixelMode mode);

// Samples x * 37 + y * 101 + plane * 53, modulo 256: neighbours differ, rows do not repeat.
Image Pattern(std::int32_t width, std::int32_t height, PixelMode mode);

// Runs a shell command and answers what it printed on its standard output.
std::string RunCommand(const std::string& command);
bool HaveImageMagick();

// ImageMagick's own decoding of the file, as samples of `mode` (gray, rgb or cmyk) of `depth`
// bits, after the extra `options` (such as "-auto-orient"); empty when it cannot read the file.
Bytes DecodedByImageMagick(const std::string& path, PixelMode mode, const std::string& options = "",
                           int depth = 8);

// How many times `name` occurs in `text`: a message names its file once.
int NamedTimes(const std::string& text, const std::string& name);

// A damaged or foreign file that a read must refuse: with `code`, a message holding `reason`
// and naming the file once, nothing printed by the libraries, and the caller's image as it was.
struct BadCase {
    const char* what;
    Bytes bytes;
    ErrCode code;
    const char* reason;
};
void ExpectRefused(const BadCase& c, const std::string& path);

// Fails the Nth disk operation of a write of `newImage` over a file holding `oldImage` (the
// creation beside the target, each write, the flush, the rename) for N = 1, 2, ... until a
// write runs through without reaching N. Every time the target holds the old file byte for byte
// or the new image (its pixels too when `exact`), no temporary file is left in `folder`, and a
// failure's message names the file once. Answers how many writes failed.
int FailEveryWriteStep(const TempFolder& folder, const std::string& name, const Image& oldImage,
                       const Image& newImage, bool exact);

// How far apart two pictures of equal size are, sample by sample.
struct Difference {
    double mean = 0;
    int max = 0;
};
Difference Compare(const Bytes& a, const Bytes& b);

}  // namespace lc::image::testing
