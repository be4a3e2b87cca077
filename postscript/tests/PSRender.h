// What the tests of printed pages share: the colours and outlines the page display would
// hand the writers, and a job rendered by the interpreter read back as pixels.
#pragma once

#include "postscript/tests/PSJobFixture.h"

#include "store/services/ViewServices.h"
#include "store/Segment.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace pstest {

// Little-endian fields of stored records.
inline void Put16(std::vector<std::uint8_t>* w, std::uint32_t v)
{
    w->push_back(static_cast<std::uint8_t>(v));
    w->push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void Put32(std::vector<std::uint8_t>* w, std::uint32_t v)
{
    Put16(w, v & 0xFFFF);
    Put16(w, v >> 16);
}

// Kept EPS data naming `path`, a box of (x1, y1, x2, y2) points and the section at offset 0.
inline std::vector<std::uint8_t> EpsHead(const std::string& path, int x1, int y1, int x2, int y2,
                                         std::uint32_t length)
{
    std::vector<std::uint8_t> w = {'E', 'P', 'S', 'D'};
    Put16(&w, 1);
    Put16(&w, 0);
    for (const int v : {x1, y1, x2, y2})
        Put32(&w, static_cast<std::uint32_t>(v * 1000));
    for (const std::uint32_t v : {0u, 0u, length, 0u, 0u})
        Put32(&w, v);
    w.resize(256, 0);
    std::memcpy(w.data() + 44, path.data(), path.size());
    return w;
}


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

// A filled box without a stroke, in points from the page's top left corner, in `color` at
// full strength.
inline SEGMENT FilledBox(int l, int t, int r, int b, std::uint16_t color)
{
    SEGMENT seg;
    std::memset(&seg, 0, sizeof seg);
    seg.flags = kSegKindBox;
    seg.bounds = ShortRect(static_cast<std::int16_t>(l * 20), static_cast<std::int16_t>(t * 20),
                           static_cast<std::int16_t>(r * 20), static_cast<std::int16_t>(b * 20));
    seg.box.fill = 2;
    seg.attr4 = color;
    seg.attr224 = 100;
    return seg;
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

// One plate of the separating device's output (an uncompressed 8-bit TIFF in Intel byte
// order): the ink at (x, y) pixels from the top left, 0 none to 255 full.
struct Plate {
    int width = 0, height = 0;
    std::vector<std::uint8_t> ink;
    int At(int x, int y) const { return ink[static_cast<std::size_t>(y) * width + x]; }
};

inline bool ReadPlate(const std::string& path, Plate* out)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
    auto u16 = [&b](std::size_t at) -> std::uint32_t {
        return at + 2 <= b.size() ? b[at] | (b[at + 1] << 8) : 0;
    };
    auto u32 = [&u16](std::size_t at) { return u16(at) | (u16(at + 2) << 16); };
    if (b.size() < 8 || b[0] != 'I' || b[1] != 'I')
        return false;
    const std::size_t ifd = u32(4);
    std::uint32_t width = 0, height = 0, rowsPerStrip = 0, bits = 0, compression = 0;
    std::uint32_t photometric = 0, strips = 0, stripsAt = 0, stripsType = 0;
    for (std::uint32_t i = 0; i < u16(ifd); ++i) {
        const std::size_t e = ifd + 2 + 12 * static_cast<std::size_t>(i);
        const std::uint32_t type = u16(e + 2), count = u32(e + 4);
        const std::uint32_t value = type == 3 ? u16(e + 8) : u32(e + 8);
        switch (u16(e)) {
        case 256: width = value; break;
        case 257: height = value; break;
        case 258: bits = value; break;
        case 259: compression = value; break;
        case 262: photometric = value; break;
        case 273:
            strips = count;
            stripsAt = count == 1 ? static_cast<std::uint32_t>(e + 8) : u32(e + 8);
            stripsType = type;
            break;
        case 278: rowsPerStrip = value; break;
        default: break;
        }
    }
    if (bits != 8 || compression != 1 || width == 0 || height == 0 || rowsPerStrip == 0 ||
        strips == 0)
        return false;
    out->width = static_cast<int>(width);
    out->height = static_cast<int>(height);
    out->ink.assign(static_cast<std::size_t>(width) * height, 0);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint32_t strip = y / rowsPerStrip;
        if (strip >= strips)
            return false;
        const std::size_t start =
            stripsType == 3 ? u16(stripsAt + 2 * strip) : u32(stripsAt + 4 * strip);
        const std::size_t at = start + static_cast<std::size_t>(y % rowsPerStrip) * width;
        if (at + width > b.size())
            return false;
        for (std::uint32_t x = 0; x < width; ++x) {
            // The device writes its plates with 0 for full ink.
            const std::uint8_t v = b[at + x];
            out->ink[static_cast<std::size_t>(y) * width + x] =
                photometric == 1 ? static_cast<std::uint8_t>(255 - v) : v;
        }
    }
    return true;
}

// `job` through the separating device (uncompressed, 72 dpi, letter paper): the files it
// wrote, sorted, and each plate ("p(Cyan).tif" ...) by its file's name. False, with what the
// interpreter said in *log, when it fails or a plate does not read.
struct SeparatedJob {
    std::vector<std::string> files;
    std::map<std::string, Plate> plates;
};
inline bool RenderPlates(const std::string& job, SeparatedJob* out, std::string* log)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("lc-psplates-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const int status = RunInterpreter(
        job,
        "tiffsep -r72 -sCompression=none -sPAPERSIZE=letter -dFIXEDMEDIA -sOutputFile='" +
            (dir / "p.tif").string() + "'",
        log);
    bool read = status == 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        out->files.push_back(name);
        if (read && name.rfind("p(", 0) == 0)
            read = ReadPlate(entry.path().string(), &out->plates[name]);
    }
    std::sort(out->files.begin(), out->files.end());
    std::filesystem::remove_all(dir);
    return read;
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
