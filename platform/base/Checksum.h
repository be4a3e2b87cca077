// A 64-bit checksum of bytes, the same on every host: what the store's file and the compiled
// copies of pattern files are checked with.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lc {

[[nodiscard]] std::uint64_t Checksum64(const void* data, std::size_t size);

}  // namespace lc
