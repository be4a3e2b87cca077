// Used only inside platform/image, its tests and its fuzz target: the reader's memory entry.
#pragma once

#include "platform/image/ImageFile.h"

#include <cstddef>
#include <cstdint>

namespace lc::image {

// ReadImageFile without the file: decodes `size` bytes at `bytes` the same way. `name` only
// labels the messages. `byteLimit` lowers the largest image accepted (never above 2^31
// bytes), so that a fuzz run is not judged on the memory a huge valid image needs.
[[nodiscard]] ErrCode ReadImageBytes(const std::uint8_t* bytes, std::size_t size, const char* name,
                                     const ReadOptions& options, Image* out,
                                     std::uint64_t byteLimit = std::uint64_t{1} << 31);

}  // namespace lc::image
