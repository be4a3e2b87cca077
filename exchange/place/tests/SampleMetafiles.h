// Two small metafiles for the cases that place them: a placeable 16-bit one of a blue
// rectangle and an enhanced one of a line, each 2 x 1 inches.
#pragma once

#include "platform/metafile/tests/MetafileWriter.h"

#include <cstdint>
#include <vector>

inline std::vector<std::uint8_t> SampleWmf()
{
    lc::metafile::testing::WmfWriter w;
    w.WindowExt(200, 100);
    w.Brush(0, 0x0000FF, 0);
    w.Select(0);
    w.Rectangle(0, 0, 200, 100);
    return w.Bytes(true, {0, 0, 200, 100}, 100);
}

inline std::vector<std::uint8_t> SampleEmf()
{
    lc::metafile::testing::EmfWriter w;
    w.Record(27, {10, 10});
    w.Record(54, {50, 40});
    return w.Bytes(192, 96, 0);   // at 96 per inch
}
