// What the tests of printed pages share: the colours and outlines the page display would
// hand the writers, and a job rendered by the interpreter read back as pixels.
#pragma once

#include "postscript/tests/PSJobFixture.h"

#include "store/services/ViewServices.h"
#include "store/Segment.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pstest {

// Colours as RGB by index: 3 black, 4 red, 5 blue, 2 paper.
inline lc::ErrCode TestColorRGB(std::int16_t index, std::int16_t, std::uint32_t* out)
{
    switch (index) {
    case 3: *out = 0x000000; break;
    case 4: *out = 0x0000FF; break;
    case 5: *out = 0xFF0000; break;
    default: *out = 0xFFFFFF; break;
    }
    return lc::kNoErr;
}

// The outline of a closed shape as the display hands it: its bounds as a rectangle.
inline lc::ErrCode RectanglePath(const SEGMENT* seg, SegPathPointProc proc, void* context)
{
    const ShortRect b = seg->bounds;
    const std::int32_t k = 4096;
    lc::ErrCode err = proc(context, b.left * k, b.top * k, kSegPathStart);
    const std::int32_t pts[3][2] = {{b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}};
    for (const auto& p : pts)
        if (err == lc::kNoErr)
            err = proc(context, p[0] * k, p[1] * k, kSegPathPoint);
    if (err == lc::kNoErr)
        err = proc(context, b.left * k, b.top * k, kSegPathEnd | kSegPathClosed);
    return err == lc::kNoErr ? proc(context, 0, 0, kSegPathDone) : err;
}

struct Raster {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    // The pixel at (x, y) points from the top left: 0xRRGGBB.
    std::uint32_t At(int x, int y) const
    {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return (rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2];
    }
};

inline bool ReadPPM(const std::string& path, Raster* out)
{
    std::ifstream in(path, std::ios::binary);
    // The header's fields, past any comment lines.
    auto field = [&in] {
        std::string token;
        while (in >> token && token[0] == '#') {
            std::string rest;
            std::getline(in, rest);
        }
        return token;
    };
    const std::string magic = field();
    out->width = std::atoi(field().c_str());
    out->height = std::atoi(field().c_str());
    const int maxval = std::atoi(field().c_str());
    in.get();
    if (magic != "P6" || maxval != 255)
        return false;
    out->rgb.resize(static_cast<std::size_t>(out->width) * out->height * 3);
    in.read(reinterpret_cast<char*>(out->rgb.data()), static_cast<std::streamsize>(out->rgb.size()));
    return static_cast<bool>(in);
}

// `job` rendered at 72 dpi on letter paper (one pixel a point) into *raster.
inline bool RenderLetter(const std::string& job, Raster* raster, std::string* log)
{
    const std::string file = std::filesystem::temp_directory_path() /
                             ("lc-psrender-" + std::to_string(::getpid()) + ".ppm");
    const int status = RunInterpreter(
        job, "ppmraw -r72 -sPAPERSIZE=letter -dFIXEDMEDIA -sOutputFile='" + file + "'", log);
    const bool read = status == 0 && ReadPPM(file, raster);
    std::filesystem::remove(file);
    return read;
}

}  // namespace pstest
