// Layered image files made for tests and fuzz seeds: a writer that follows the reader's byte
// table (platform/image/LayeredImage.cpp) field by field, so that a test can set any field to a
// damaged value. No outside tool writes the format, so this is what fixtures come from.
//
//   lc::image::testing::LayeredFile file = lc::image::testing::GreyLayeredFile(8, 4, pixels);
//   file.version = 2;                                        // damage one field
//   const std::vector<std::uint8_t> bytes = lc::image::testing::EncodeLayeredFile(file);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lc::image::testing {

struct LayeredFile {
    std::string signature = "8BLM";
    std::uint32_t version = 1;
    std::uint32_t channels = 1;
    std::uint32_t rows = 0;
    std::uint32_t columns = 0;
    std::uint32_t depth = 8;
    std::uint32_t mode = 1;
    std::uint32_t colourBytes = 0;     // that many zero bytes of colour data follow
    std::uint32_t resourceBytes = 4;   // that many bytes of image resources (0xEE each)
    std::uint32_t compression = 0;
    std::vector<std::vector<std::uint8_t>> packedRows;  // compression 1: one per plane row
    std::vector<std::uint8_t> raw;                       // compression 0: the planes
};

// The file's bytes: every field as set, 16 or 32 bits big-endian, the row byte count table
// from packedRows' sizes.
std::vector<std::uint8_t> EncodeLayeredFile(const LayeredFile& file);

// PackBits with both kinds of run: repeats of three or more, literals between them.
std::vector<std::uint8_t> PackBitsRow(const std::uint8_t* row, std::int32_t count);

// A one-plane file of `pixels` (rows one after another), raw or PackBits row by row.
LayeredFile GreyLayeredFile(std::int32_t width, std::int32_t height,
                            const std::vector<std::uint8_t>& pixels, bool packed = false);

}  // namespace lc::image::testing
