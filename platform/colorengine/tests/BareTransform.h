// The yardstick of the colour benchmarks: the colour management library's own transform from
// the default CMYK profile to the screen, called once a colour with nothing around it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lc::cmstest {

// Converts each of `count` CMYK colours (four u16 each) to RGB bytes through a transform made
// once, as a bare loop of single-colour calls; answers the sum of all bytes (so the loop is
// not optimised away), or -1 when the transform cannot be made.
long long BareCmykToRgbLoop(const std::uint16_t (*cmyk)[4], std::size_t count);

}  // namespace lc::cmstest
