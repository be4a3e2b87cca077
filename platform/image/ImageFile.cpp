#include "platform/image/ImageFile.h"

#include "platform/image/ImageCodecInternal.h"
#include "platform/image/ImageFileInternal.h"
#include "platform/base/DurableWrite.h"
#include "platform/image/ImageExportWrite.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <png.h>
#include <tiffio.h>

// How a file becomes an Image:
//   1. The whole file is read into memory (files above 2^31 bytes are refused), so every
//      decoder works from one buffer and the fuzz target can feed bytes directly.
//   2. A decoder (PNG, TIFF or JPEG, chosen by the first bytes, never by the name) produces a
//      Decoded: 8-bit samples (16-bit ones rounded to the nearest 8-bit value), one colour group
//      (grey, RGB, CMYK or a palette index) plus an optional alpha sample per pixel, in a buffer
//      that is not cleared first, so a huge claimed size in a damaged file costs address space
//      but no touched memory before the decoder fails. The JPEG decoder (JpegFile.cpp) also
//      turns the pixels upright as the file's Exif orientation says.
//   3. FinishImage expands palettes, composites or drops alpha and fills the caller's Image.
//      The caller's Image changes only in this last step, so every failure leaves it as it was.
//
// Writing encodes into a temporary file beside the target (lc::DurableFile: a unique name,
// flushed, renamed over the target, the folder flushed); any failure removes the temporary file
// and leaves the target untouched. The format follows the target's extension. The encoders are
// tuned for speed at about today's sizes, measured on 4000 x 3000 photographs and graphics:
//   - PNG: our own writer (PngWrite.cpp), which picks each row's filter as libpng would but
//     far faster, and compresses with libdeflate; see there.
//   - TIFF: deflate at level 2 (libdeflate inside libtiff where it has it) with horizontal
//     differencing, in strips of about 64 KB handed to libtiff whole. Against zlib's default
//     level without differencing, on our effects' results and photographs, this writes in about
//     half the time and a third smaller; graphics too come out smaller. The reader takes whole
//     strips as well, so such files read as fast as single-row strips.
//   - JPEG (JpegFile.cpp): quality 90, 4:2:0 for colour, standard Huffman tables.
//
// No library may print or abort: libpng reports through our error function, which
// records the message and jumps back to the setjmp of a small function with no C++ objects
// on its frame; libjpeg does the same (JpegFile.cpp); libtiff reports through per-file handlers
// that record the first message.

namespace lc::image {

// ---------------------------------------------------------------------------------------------
// What the codecs share (ImageCodecInternal.h).

namespace {

char* ErrorText()
{
    thread_local char text[kMessageSize] = {};
    return text;
}

void ClearError()
{
    ErrorText()[0] = '\0';
}

}  // namespace

ErrCode Refuse(ErrCode code, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(ErrorText(), kMessageSize, format, args);
    va_end(args);
    return Fail(code);
}

bool Fits(std::uint64_t width, std::uint64_t height, std::uint64_t bytesPerPixel,
          std::uint64_t limit)
{
    // Each factor is below 2^32 and bytesPerPixel small, so the product cannot wrap.
    return width * height * bytesPerPixel <= limit;
}

ErrCode RefuseTooLarge(const char* name, std::uint64_t width, std::uint64_t height,
                       std::uint64_t limit)
{
    char limitText[32];
    if (limit == kMaxBytes)
        std::snprintf(limitText, sizeof limitText, "2^31");
    else
        std::snprintf(limitText, sizeof limitText, "%llu", static_cast<unsigned long long>(limit));
    return Refuse(kErrImageTooLarge, "%s: the image (%llux%llu) needs more than %s bytes", name,
                  static_cast<unsigned long long>(width), static_cast<unsigned long long>(height),
                  limitText);
}

std::uint16_t PlanesOf(PixelMode mode)
{
    switch (mode) {
    case PixelMode::Grey: return 1;
    case PixelMode::Rgb: return 3;
    case PixelMode::Cmyk: return 4;
    }
    return 0;
}

ErrCode AllocateSamples(Decoded* decoded, const char* name)
{
    // Both the samples and the finished Image (larger when a palette is expanded) must fit.
    const std::uint64_t perPixel = std::max<std::uint64_t>(decoded->SamplesPerPixel(),
                                                           PlanesOf(decoded->mode));
    const std::uint64_t count = std::uint64_t(decoded->width) * std::uint64_t(decoded->height) *
                                std::uint64_t(decoded->SamplesPerPixel());
    if (!Fits(std::uint64_t(decoded->width), std::uint64_t(decoded->height), perPixel,
              decoded->byteLimit))
        return RefuseTooLarge(name, std::uint64_t(decoded->width), std::uint64_t(decoded->height),
                              decoded->byteLimit);
    // Deliberately not cleared: see the note at the top.
    decoded->samples.reset(new (std::nothrow) std::uint8_t[count]);
    if (!decoded->samples)
        return Refuse(kErrNoMemory, "%s: no memory for %llu bytes of pixels", name,
                      static_cast<unsigned long long>(count));
    return kNoErr;
}

bool FileSink::Write(const void* data, std::size_t size)
{
    if (failed)
        return false;
    if (file->Write(data, size) != kNoErr) {
        std::snprintf(message, sizeof message, "write: %s", std::strerror(file->SystemError()));
        failed = true;
        return false;
    }
    return true;
}

namespace {

// ---------------------------------------------------------------------------------------------
// Finishing a decoded image.

std::uint8_t Blend(unsigned colour, unsigned alpha, unsigned fill, bool premultiplied)
{
    if (premultiplied)
        return static_cast<std::uint8_t>(std::min(255u, colour + (fill * (255 - alpha) + 127) / 255));
    return static_cast<std::uint8_t>((colour * alpha + fill * (255 - alpha) + 127) / 255);
}

std::uint8_t Unpremultiply(unsigned colour, unsigned alpha)
{
    if (alpha == 0)
        return 0;
    return static_cast<std::uint8_t>(std::min(255u, (colour * 255 + alpha / 2) / alpha));
}

// One pixel of a palette or alpha image: the colour looked up, the alpha composited over `fill`
// or dropped.
void FinishPixel(const Decoded& decoded, const ReadOptions& options, const std::uint8_t fill[4],
                 const std::uint8_t* in, std::uint8_t* dest)
{
    const std::uint16_t planes = PlanesOf(decoded.mode);
    std::uint8_t colour[4];
    if (decoded.hasPalette)
        std::memcpy(colour, &decoded.palette[in[0] * 3], 3);
    else
        std::memcpy(colour, in, planes);
    if (decoded.hasAlpha) {
        const unsigned alpha = in[decoded.ColourSamples()];
        for (int c = 0; c < planes; ++c) {
            if (options.fillAlpha)
                colour[c] = Blend(colour[c], alpha, fill[c], decoded.premultiplied);
            else if (decoded.premultiplied)
                colour[c] = Unpremultiply(colour[c], alpha);
        }
    }
    std::memcpy(dest, colour, planes);
}

ErrCode FinishImage(const Decoded& decoded, const ReadOptions& options, Image* out)
{
    const std::uint16_t planes = PlanesOf(decoded.mode);
    const std::size_t pixelCount = std::size_t(decoded.width) * std::size_t(decoded.height);
    std::vector<std::uint8_t> pixels(pixelCount * planes);  // AllocateSamples checked the size

    // Ink values for CMYK: a white fill is no ink.
    std::uint8_t fill[4] = {options.fill[0], options.fill[1], options.fill[2], 0};
    if (decoded.mode == PixelMode::Grey)
        fill[1] = fill[2] = fill[0];
    if (decoded.mode == PixelMode::Cmyk)
        for (int c = 0; c < 3; ++c)
            fill[c] = static_cast<std::uint8_t>(255 - options.fill[c]);

    const int step = decoded.SamplesPerPixel();
    const std::uint8_t* in = decoded.samples.get();
    std::uint8_t* dest = pixels.data();
    // Plain samples, the common case, in one copy: the loop took a quarter to a half of the time
    // to read a large file.
    if (!decoded.hasPalette && !decoded.hasAlpha)
        std::memcpy(dest, in, pixels.size());
    else
        for (std::size_t i = 0; i < pixelCount; ++i, in += step, dest += planes)
            FinishPixel(decoded, options, fill, in, dest);

    out->width = decoded.width;
    out->height = decoded.height;
    out->planes = planes;
    out->mode = decoded.mode;
    out->pixels = std::move(pixels);
    return kNoErr;
}

// ---------------------------------------------------------------------------------------------
// PNG reading.

struct PngSource {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t position = 0;
    char message[kMessageSize] = {};
    std::jmp_buf jump;
};

void PngOnError(png_structp png, png_const_charp message)
{
    auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(source->message, sizeof source->message, "%s", message);
    std::longjmp(source->jump, 1);
}

void PngOnWarning(png_structp, png_const_charp) {}

void PngReadData(png_structp png, png_bytep out, std::size_t count)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->size - source->position)
        png_error(png, "the file ends before its image data does");
    std::memcpy(out, source->data + source->position, count);
    source->position += count;
}

struct PngHeader {
    std::uint32_t width = 0, height = 0;
    int channels = 0;
    std::size_t rowBytes = 0;
    int passes = 1;
};

// The two steps that libpng may leave by a jump. Only trivially destructible objects live on
// their frames, so the jump skips no destructor.
bool PngReadHeader(png_structp png, png_infop info, PngSource* source, PngHeader* header)
{
    if (setjmp(source->jump))
        return false;
    png_set_read_fn(png, source, PngReadData);
    // Size limits are ours (2^31 bytes of pixels), not libpng's default of a million pixels a side.
    png_set_user_limits(png, 0x7fffffffu, 0x7fffffffu);
    png_read_info(png, info);
    const int colourType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (depth == 16)
        png_set_scale_16(png);  // rounds to the nearest 8-bit value, as Reduce16To8 does
    header->passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    header->width = png_get_image_width(png, info);
    header->height = png_get_image_height(png, info);
    header->channels = png_get_channels(png, info);
    header->rowBytes = png_get_rowbytes(png, info);
    return true;
}

bool PngReadPixels(png_structp png, png_infop info, PngSource* source, const PngHeader* header,
                   std::uint8_t* pixels)
{
    if (setjmp(source->jump))
        return false;
    for (int pass = 0; pass < header->passes; ++pass)
        for (std::uint32_t y = 0; y < header->height; ++y)
            png_read_row(png, pixels + std::size_t(y) * header->rowBytes, nullptr);
    png_read_end(png, info);
    return true;
}

class PngReader {
public:
    ~PngReader()
    {
        if (m_png)
            png_destroy_read_struct(&m_png, m_info ? &m_info : nullptr, nullptr);
    }
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
};

ErrCode DecodePng(const std::uint8_t* bytes, std::size_t size, const char* name, Decoded* decoded)
{
    PngSource source;
    source.data = bytes;
    source.size = size;
    PngReader reader;
    reader.m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, PngOnError, PngOnWarning);
    if (reader.m_png)
        reader.m_info = png_create_info_struct(reader.m_png);
    if (!reader.m_png || !reader.m_info)
        return Refuse(kErrNoMemory, "%s: no memory for the PNG reader", name);

    PngHeader header;
    if (!PngReadHeader(reader.m_png, reader.m_info, &source, &header))
        return Refuse(kErrImageDamaged, "%s: damaged PNG: %s", name, source.message);
    if (header.width == 0 || header.height == 0 || header.width > 0x7fffffffu ||
        header.height > 0x7fffffffu)
        return Refuse(kErrImageDamaged, "%s: damaged PNG: size %ux%u", name, header.width,
                      header.height);
    if (header.channels < 1 || header.channels > 4 ||
        header.rowBytes != std::size_t(header.width) * std::size_t(header.channels))
        return Refuse(kErrImageUnsupported, "%s: unsupported PNG layout (%d channels)", name,
                      header.channels);

    decoded->width = static_cast<std::int32_t>(header.width);
    decoded->height = static_cast<std::int32_t>(header.height);
    decoded->mode = header.channels <= 2 ? PixelMode::Grey : PixelMode::Rgb;
    decoded->hasAlpha = header.channels == 2 || header.channels == 4;
    if (ErrCode err = AllocateSamples(decoded, name); err != kNoErr)
        return err;
    if (!PngReadPixels(reader.m_png, reader.m_info, &source, &header, decoded->samples.get()))
        return Refuse(kErrImageDamaged, "%s: damaged PNG: %s", name, source.message);
    return kNoErr;
}

// ---------------------------------------------------------------------------------------------
// TIFF reading and the libtiff plumbing shared with writing.

// The first message libtiff gave about one file. `name` is the name libtiff was given, which
// it puts in some messages as their module or inside the text; our own message names the file
// already, so those copies are left out.
struct TiffMessages {
    explicit TiffMessages(const char* fileName) : name(fileName) {}
    const char* name;
    char first[kMessageSize] = {};
};

// Cuts every "<name>: " out of `text`.
void RemoveName(char* text, const char* name)
{
    const std::size_t length = std::strlen(name);
    if (length == 0)
        return;
    char* at = text;
    while ((at = std::strstr(at, name)) != nullptr) {
        if (at[length] == ':' && at[length + 1] == ' ')
            std::memmove(at, at + length + 2, std::strlen(at + length + 2) + 1);
        else
            at += length;
    }
}

int TiffOnError(TIFF*, void* user, const char* module, const char* format, va_list args)
{
    auto* messages = static_cast<TiffMessages*>(user);
    if (messages->first[0] == '\0') {
        std::size_t used = 0;
        if (module && std::strcmp(module, messages->name) != 0) {
            const int n = std::snprintf(messages->first, sizeof messages->first, "%.200s: ", module);
            used = n > 0 ? static_cast<std::size_t>(n) : 0;
        }
        std::vsnprintf(messages->first + used, sizeof messages->first - used, format, args);
        RemoveName(messages->first, messages->name);
    }
    return 1;  // handled: the process-wide handlers stay silent
}

int TiffOnWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// libtiff's process-wide handlers print to stderr; ours are silenced once, before the first
// file is opened, and every file carries its own handlers that record messages instead.
void SilenceLibtiff()
{
    static const bool silenced = [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
        return true;
    }();
    (void)silenced;
}

class TiffOptions {
public:
    TiffOptions(TiffMessages* messages, std::uint64_t byteLimit) : m_options(TIFFOpenOptionsAlloc())
    {
        if (!m_options)
            return;
        TIFFOpenOptionsSetErrorHandlerExtR(m_options, TiffOnError, messages);
        TIFFOpenOptionsSetWarningHandlerExtR(m_options, TiffOnWarning, nullptr);
        TIFFOpenOptionsSetMaxSingleMemAlloc(m_options, static_cast<tmsize_t>(byteLimit));
    }
    ~TiffOptions() { TIFFOpenOptionsFree(m_options); }
    TiffOptions(const TiffOptions&) = delete;
    TiffOptions& operator=(const TiffOptions&) = delete;
    TIFFOpenOptions* Get() const { return m_options; }

private:
    TIFFOpenOptions* m_options;
};

class TiffCloser {
public:
    explicit TiffCloser(TIFF* tiff) : m_tiff(tiff) {}
    ~TiffCloser()
    {
        if (m_tiff)
            TIFFClose(m_tiff);
    }
    TiffCloser(const TiffCloser&) = delete;
    TiffCloser& operator=(const TiffCloser&) = delete;

private:
    TIFF* m_tiff;
};

struct MemorySource {
    const std::uint8_t* data = nullptr;
    std::uint64_t size = 0;
    std::uint64_t position = 0;
};

tmsize_t MemoryRead(thandle_t handle, void* out, tmsize_t count)
{
    auto* source = static_cast<MemorySource*>(handle);
    if (count <= 0 || source->position >= source->size)
        return 0;
    const std::uint64_t available = source->size - source->position;
    const std::uint64_t n = std::min<std::uint64_t>(available, static_cast<std::uint64_t>(count));
    std::memcpy(out, source->data + source->position, n);
    source->position += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t MemoryWrite(thandle_t, void*, tmsize_t)
{
    return -1;
}

toff_t MemorySeek(thandle_t handle, toff_t offset, int whence)
{
    auto* source = static_cast<MemorySource*>(handle);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = source->position;
    else if (whence == SEEK_END)
        base = source->size;
    else if (whence != SEEK_SET)
        return static_cast<toff_t>(-1);
    // Offsets come from the file itself; a sum that wraps or runs past any sane size is refused.
    if (offset > kMaxBytes * 2 || base + offset < base)
        return static_cast<toff_t>(-1);
    source->position = base + offset;
    return source->position;
}

int MemoryClose(thandle_t)
{
    return 0;
}

toff_t MemorySize(thandle_t handle)
{
    return static_cast<MemorySource*>(handle)->size;
}

int NoMap(thandle_t, void**, toff_t*)
{
    return 0;
}

void NoUnmap(thandle_t, void*, toff_t) {}

// One sample of `bits` bits (1, 2, 4, 8 or 16) at sample index `index` of a row.
unsigned SampleAt(const std::uint8_t* row, std::uint64_t index, int bits)
{
    switch (bits) {
    case 8: return row[index];
    case 16: {
        std::uint16_t value;
        std::memcpy(&value, row + index * 2, 2);  // libtiff hands samples over in host order
        return value;
    }
    default: {
        const std::uint64_t bit = index * static_cast<std::uint64_t>(bits);
        const unsigned shift = 8 - static_cast<unsigned>(bits) - static_cast<unsigned>(bit % 8);
        return (row[bit / 8] >> shift) & ((1u << bits) - 1);
    }
    }
}

// The layout our own sample reader handles; everything else goes through TIFFReadRGBAImage.
struct TiffLayout {
    std::uint32_t width = 0, height = 0;
    std::uint16_t bits = 0, samplesPerPixel = 0, planar = PLANARCONFIG_CONTIG, photometric = 0;
    bool minIsWhite = false;
    int colourSamples = 0;   // grey or palette index 1, RGB 3, CMYK 4
    int alphaSample = -1;    // index of the alpha sample, or -1
    bool premultiplied = false;
    bool tiled = false;
    std::uint32_t tileWidth = 0, tileHeight = 0;
};

// Scales one raw sample to 8 bits; a palette index stays an index.
std::uint8_t ToByte(unsigned raw, int bits, bool isIndex)
{
    if (bits == 16)
        return Reduce16To8(raw);
    if (bits == 8 || isIndex)
        return static_cast<std::uint8_t>(raw);
    return static_cast<std::uint8_t>(raw * 255 / ((1u << bits) - 1));
}

// Stores the used samples of `count` pixels of one decoded row: `row` holds the pixels'
// samples (all of them when `plane` is -1, else only sample `plane`); the results go to the
// Decoded sample buffer from pixel `first` on.
void StoreRow(const TiffLayout& layout, const Decoded& decoded, const std::uint8_t* row,
              int plane, std::uint64_t first, std::uint32_t count)
{
    const int step = decoded.SamplesPerPixel();
    const bool isIndex = decoded.hasPalette;
    // 8-bit samples stored as we keep them, every one used in its order: one copy.
    if (layout.bits == 8 && plane < 0 && !layout.minIsWhite && layout.samplesPerPixel == step &&
        (layout.alphaSample < 0 || layout.alphaSample == layout.colourSamples)) {
        std::memcpy(decoded.samples.get() + first * step, row, std::size_t(count) * step);
        return;
    }
    for (int used = 0; used < step; ++used) {
        const int sample = used < layout.colourSamples ? used : layout.alphaSample;
        if (plane >= 0 && sample != plane)
            continue;
        const bool colour = used < layout.colourSamples;
        const bool invert = colour && layout.minIsWhite;
        std::uint8_t* dest = decoded.samples.get() + first * step + used;
        for (std::uint32_t x = 0; x < count; ++x, dest += step) {
            const std::uint64_t index =
                plane >= 0 ? x : std::uint64_t(x) * layout.samplesPerPixel + std::uint64_t(sample);
            const std::uint8_t value = ToByte(SampleAt(row, index, layout.bits), layout.bits,
                                              colour && isIndex);
            *dest = invert ? static_cast<std::uint8_t>(255 - value) : value;
        }
    }
}

// The planes to read: one pass over interleaved samples, or one per used sample.
int PlaneList(const TiffLayout& layout, int planes[5])
{
    if (layout.planar != PLANARCONFIG_SEPARATE) {
        planes[0] = -1;
        return 1;
    }
    int count = 0;
    for (int c = 0; c < layout.colourSamples; ++c)
        planes[count++] = c;
    if (layout.alphaSample >= 0)
        planes[count++] = layout.alphaSample;
    return count;
}

// Whole strips at a time: libtiff decodes a whole strip in one call (through libdeflate where it
// has it), twice as fast as row by row once strips hold more than one row.
ErrCode ReadTiffStrips(TIFF* tiff, const TiffLayout& layout, const char* name,
                       const TiffMessages& messages, Decoded* decoded)
{
    const std::uint64_t lineSize = TIFFScanlineSize64(tiff);
    std::uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    if (rowsPerStrip == 0 || rowsPerStrip > layout.height)
        rowsPerStrip = layout.height;
    const std::uint64_t stripSize = TIFFStripSize64(tiff);
    if (lineSize == 0 || lineSize > decoded->byteLimit || stripSize == 0 ||
        stripSize > decoded->byteLimit || stripSize / rowsPerStrip < lineSize)
        return Refuse(kErrImageDamaged, "%s: damaged TIFF: %s", name, messages.first);
    std::vector<std::uint8_t> strip(stripSize);
    int planes[5];
    const int planeCount = PlaneList(layout, planes);
    for (int p = 0; p < planeCount; ++p) {
        const auto sample = static_cast<std::uint16_t>(planes[p] < 0 ? 0 : planes[p]);
        for (std::uint32_t top = 0; top < layout.height; top += rowsPerStrip) {
            const std::uint32_t rows = std::min(rowsPerStrip, layout.height - top);
            const tmsize_t got = TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, top, sample),
                                                      strip.data(), static_cast<tmsize_t>(stripSize));
            if (got < 0 || std::uint64_t(got) < rows * lineSize)
                return Refuse(kErrImageDamaged, "%s: damaged TIFF in the strip at row %u: %s", name,
                              top, messages.first[0] ? messages.first : "the strip is short");
            for (std::uint32_t r = 0; r < rows; ++r)
                StoreRow(layout, *decoded, strip.data() + r * lineSize, planes[p],
                         std::uint64_t(top + r) * layout.width, layout.width);
        }
    }
    return kNoErr;
}

ErrCode ReadTiffTiles(TIFF* tiff, const TiffLayout& layout, const char* name,
                      const TiffMessages& messages, Decoded* decoded)
{
    const std::uint64_t tileSize = TIFFTileSize64(tiff);
    const std::uint64_t tileRowSize = TIFFTileRowSize64(tiff);
    if (tileSize == 0 || tileSize > decoded->byteLimit || tileRowSize == 0 ||
        tileRowSize * layout.tileHeight > tileSize)
        return Refuse(kErrImageDamaged, "%s: damaged TIFF tiles: %s", name, messages.first);
    std::vector<std::uint8_t> tile(tileSize);
    int planes[5];
    const int planeCount = PlaneList(layout, planes);
    for (int p = 0; p < planeCount; ++p) {
        const auto sample = static_cast<std::uint16_t>(planes[p] < 0 ? 0 : planes[p]);
        for (std::uint32_t top = 0; top < layout.height; top += layout.tileHeight) {
            for (std::uint32_t left = 0; left < layout.width; left += layout.tileWidth) {
                if (TIFFReadTile(tiff, tile.data(), left, top, 0, sample) < 0)
                    return Refuse(kErrImageDamaged, "%s: damaged TIFF tile at %u,%u: %s", name,
                                  left, top, messages.first);
                const std::uint32_t rows = std::min(layout.tileHeight, layout.height - top);
                const std::uint32_t columns = std::min(layout.tileWidth, layout.width - left);
                for (std::uint32_t r = 0; r < rows; ++r)
                    StoreRow(layout, *decoded, tile.data() + r * tileRowSize, planes[p],
                             std::uint64_t(top + r) * layout.width + left, columns);
            }
        }
    }
    return kNoErr;
}

bool LoadPalette(TIFF* tiff, int bits, Decoded* decoded)
{
    std::uint16_t* red = nullptr;
    std::uint16_t* green = nullptr;
    std::uint16_t* blue = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue)
        return false;
    const int entries = 1 << bits;
    // Some writers store 8-bit values in the 16-bit map; a map with no value above 255 is one.
    bool eightBit = true;
    for (int i = 0; i < entries; ++i)
        if (red[i] > 255 || green[i] > 255 || blue[i] > 255)
            eightBit = false;
    auto toByte = [eightBit](std::uint16_t v) {
        return eightBit ? static_cast<std::uint8_t>(v) : Reduce16To8(v);
    };
    for (int i = 0; i < entries; ++i) {
        decoded->palette[i * 3 + 0] = toByte(red[i]);
        decoded->palette[i * 3 + 1] = toByte(green[i]);
        decoded->palette[i * 3 + 2] = toByte(blue[i]);
    }
    return true;
}

// Fills `layout` and answers true when our own reader handles the file's layout.
bool ReadTiffLayout(TIFF* tiff, TiffLayout* layout)
{
    std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    std::uint16_t inkSet = INKSET_CMYK;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &layout->bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout->samplesPerPixel);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &layout->planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inkSet);
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &layout->photometric))
        return false;
    layout->tiled = TIFFIsTiled(tiff) != 0;
    if (layout->tiled) {
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &layout->tileWidth);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &layout->tileHeight);
        if (layout->tileWidth == 0 || layout->tileHeight == 0)
            return false;
    }
    const int bits = layout->bits;
    if (sampleFormat != SAMPLEFORMAT_UINT ||
        (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16))
        return false;
    switch (layout->photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
        layout->colourSamples = 1;
        layout->minIsWhite = layout->photometric == PHOTOMETRIC_MINISWHITE;
        break;
    case PHOTOMETRIC_PALETTE:
        if (bits > 8)
            return false;
        layout->colourSamples = 1;
        break;
    case PHOTOMETRIC_RGB:
        layout->colourSamples = 3;
        break;
    case PHOTOMETRIC_SEPARATED:
        if (inkSet != INKSET_CMYK)
            return false;
        layout->colourSamples = 4;
        break;
    default:
        return false;
    }
    if (layout->colourSamples > 1 && bits < 8)
        return false;
    if (layout->samplesPerPixel < layout->colourSamples)
        return false;
    std::uint16_t extraCount = 0;
    std::uint16_t* extraTypes = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes) && extraTypes) {
        for (int i = 0; i < extraCount; ++i) {
            if (extraTypes[i] == EXTRASAMPLE_ASSOCALPHA || extraTypes[i] == EXTRASAMPLE_UNASSALPHA) {
                const int sample = layout->colourSamples + i;
                if (sample < layout->samplesPerPixel) {
                    layout->alphaSample = sample;
                    layout->premultiplied = extraTypes[i] == EXTRASAMPLE_ASSOCALPHA;
                }
                break;
            }
        }
    }
    return true;
}

ErrCode DecodeTiffRgba(TIFF* tiff, std::uint32_t width, std::uint32_t height, const char* name,
                       const TiffMessages& messages, Decoded* decoded)
{
    char reason[1024] = {};
    if (!TIFFRGBAImageOK(tiff, reason))
        return Refuse(kErrImageUnsupported, "%s: unsupported TIFF layout: %s", name, reason);
    decoded->mode = PixelMode::Rgb;
    decoded->hasAlpha = true;
    decoded->premultiplied = true;  // libtiff's RGBA raster carries associated alpha
    if (ErrCode err = AllocateSamples(decoded, name); err != kNoErr)
        return err;
    static_assert(sizeof(std::uint32_t) == 4);
    // The raster is exactly the sample buffer: one 32-bit word per pixel, unpacked in place.
    auto* raster = reinterpret_cast<std::uint32_t*>(decoded->samples.get());
    if (!TIFFReadRGBAImageOriented(tiff, width, height, raster, ORIENTATION_TOPLEFT, 1))
        return Refuse(kErrImageDamaged, "%s: damaged TIFF: %s", name, messages.first);
    std::uint8_t* bytes = decoded->samples.get();
    const std::size_t count = std::size_t(width) * height;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t word;
        std::memcpy(&word, bytes + i * 4, 4);
        bytes[i * 4 + 0] = static_cast<std::uint8_t>(TIFFGetR(word));
        bytes[i * 4 + 1] = static_cast<std::uint8_t>(TIFFGetG(word));
        bytes[i * 4 + 2] = static_cast<std::uint8_t>(TIFFGetB(word));
        bytes[i * 4 + 3] = static_cast<std::uint8_t>(TIFFGetA(word));
    }
    return kNoErr;
}

ErrCode DecodeTiff(const std::uint8_t* bytes, std::size_t size, const char* name, Decoded* decoded)
{
    SilenceLibtiff();
    TiffMessages messages(name);
    TiffOptions options(&messages, decoded->byteLimit);
    if (!options.Get())
        return Refuse(kErrNoMemory, "%s: no memory for the TIFF reader", name);
    MemorySource source{bytes, size, 0};
    // "m": the bytes are already in memory; no mapping.
    TIFF* tiff = TIFFClientOpenExt(name, "rm", &source, MemoryRead, MemoryWrite, MemorySeek,
                                   MemoryClose, MemorySize, NoMap, NoUnmap, options.Get());
    if (!tiff)
        return Refuse(kErrImageDamaged, "%s: damaged TIFF: %s", name, messages.first);
    TiffCloser closer(tiff);

    std::uint32_t width = 0, height = 0;
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) || width == 0 || height == 0)
        return Refuse(kErrImageDamaged, "%s: damaged TIFF: no image size", name);
    if (width > 0x7fffffffu || height > 0x7fffffffu || !Fits(width, height, 1, decoded->byteLimit))
        return RefuseTooLarge(name, width, height, decoded->byteLimit);
    decoded->width = static_cast<std::int32_t>(width);
    decoded->height = static_cast<std::int32_t>(height);

    TiffLayout layout;
    layout.width = width;
    layout.height = height;
    if (!ReadTiffLayout(tiff, &layout))
        return DecodeTiffRgba(tiff, width, height, name, messages, decoded);

    decoded->mode = layout.colourSamples == 4 ? PixelMode::Cmyk
                    : layout.photometric == PHOTOMETRIC_PALETTE || layout.colourSamples == 3
                        ? PixelMode::Rgb
                        : PixelMode::Grey;
    decoded->hasPalette = layout.photometric == PHOTOMETRIC_PALETTE;
    decoded->hasAlpha = layout.alphaSample >= 0;
    decoded->premultiplied = layout.premultiplied;
    if (ErrCode err = AllocateSamples(decoded, name); err != kNoErr)
        return err;
    if (decoded->hasPalette && !LoadPalette(tiff, layout.bits, decoded))
        return Refuse(kErrImageDamaged, "%s: damaged TIFF: palette image without a palette", name);
    return layout.tiled ? ReadTiffTiles(tiff, layout, name, messages, decoded)
                        : ReadTiffStrips(tiff, layout, name, messages, decoded);
}

// ---------------------------------------------------------------------------------------------
// Whole files.

ErrCode ReadWholeFile(const std::string& path, std::vector<std::uint8_t>* bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Refuse(kErrImageOpen, "%s: cannot open: %s", path.c_str(), std::strerror(errno));
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return Refuse(kErrImageOpen, "%s: cannot read: %s", path.c_str(), std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        return Refuse(kErrImageOpen, "%s: not a regular file", path.c_str());
    if (static_cast<std::uint64_t>(info.st_size) > kMaxBytes)
        return Refuse(kErrImageTooLarge, "%s: the file is larger than 2^31 bytes", path.c_str());
    bytes->resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes->size()) {
        const ssize_t n = ::read(fd, bytes->data() + done, bytes->size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Refuse(kErrImageOpen, "%s: cannot read: %s", path.c_str(), std::strerror(errno));
        if (n == 0)
            break;  // the file shrank while we read it: decode what is there
        done += static_cast<std::size_t>(n);
    }
    bytes->resize(done);
    return kNoErr;
}

enum class FileKind { Unknown, Png, Tiff, Jpeg };

FileKind KindOfBytes(const std::uint8_t* bytes, std::size_t size)
{
    static constexpr std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (size >= 8 && std::memcmp(bytes, kPng, 8) == 0)
        return FileKind::Png;
    if (size >= 4 && ((bytes[0] == 'I' && bytes[1] == 'I' && (bytes[2] == 42 || bytes[2] == 43) &&
                       bytes[3] == 0) ||
                      (bytes[0] == 'M' && bytes[1] == 'M' && bytes[2] == 0 &&
                       (bytes[3] == 42 || bytes[3] == 43))))
        return FileKind::Tiff;
    // Start of image, then the first marker's lead byte.
    if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return FileKind::Jpeg;
    return FileKind::Unknown;
}

FileKind KindOfName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return FileKind::Unknown;
    std::string extension = path.substr(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (extension == "png")
        return FileKind::Png;
    if (extension == "tif" || extension == "tiff")
        return FileKind::Tiff;
    if (extension == "jpg" || extension == "jpeg")
        return FileKind::Jpeg;
    return FileKind::Unknown;
}

// ---------------------------------------------------------------------------------------------
// Writing.

tmsize_t SinkRead(thandle_t handle, void* out, tmsize_t count)
{
    const int fd = static_cast<FileSink*>(handle)->Descriptor();
    const ssize_t n = ::read(fd, out, static_cast<std::size_t>(count));
    return n < 0 ? -1 : static_cast<tmsize_t>(n);
}

tmsize_t SinkWrite(thandle_t handle, void* data, tmsize_t count)
{
    return static_cast<FileSink*>(handle)->Write(data, static_cast<std::size_t>(count)) ? count : -1;
}

toff_t SinkSeek(thandle_t handle, toff_t offset, int whence)
{
    const int fd = static_cast<FileSink*>(handle)->Descriptor();
    const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence);
    return at < 0 ? static_cast<toff_t>(-1) : static_cast<toff_t>(at);
}

toff_t SinkSize(thandle_t handle)
{
    struct stat info {};
    if (::fstat(static_cast<FileSink*>(handle)->Descriptor(), &info) != 0)
        return 0;
    return static_cast<toff_t>(info.st_size);
}

constexpr int kTiffDeflateLevel = 2;
constexpr std::size_t kTiffStripBytes = 64 * 1024;

// The tile side for `budget` bytes of `bytesPerPixel`: the square root of the pixels, a
// multiple of 16, at least 16 (TIFF wants tiles of whole 16s).
std::uint32_t TileSide(std::uint32_t budget, std::uint32_t bytesPerPixel)
{
    std::uint32_t side = 16;
    while ((side + 16) * (side + 16) * bytesPerPixel <= budget)
        side += 16;
    return side;
}

// One strip or tile of plane `plane` (or of all planes, chunky) copied out of `image`, rows and
// columns past its edge zero; a bilevel image packed 8 pixels a byte, 0 black.
void CopyChunk(const Image& image, const TiffWriteOptions& options, std::uint32_t left,
               std::uint32_t top, std::uint32_t width, std::uint32_t rows, int plane,
               std::uint8_t* out, std::size_t rowBytes)
{
    const std::uint32_t imageWidth = static_cast<std::uint32_t>(image.width);
    const std::uint32_t imageHeight = static_cast<std::uint32_t>(image.height);
    const std::size_t stride = std::size_t(imageWidth) * image.planes;
    std::memset(out, 0, rowBytes * rows);
    for (std::uint32_t y = 0; y < rows && top + y < imageHeight; ++y) {
        const std::uint8_t* src = image.pixels.data() + std::size_t(top + y) * stride;
        std::uint8_t* dst = out + std::size_t(y) * rowBytes;
        const std::uint32_t count = std::min(width, imageWidth - std::min(left, imageWidth));
        if (options.bilevel) {
            for (std::uint32_t x = 0; x < count; ++x)
                if (src[left + x] >= 128)
                    dst[x / 8] = static_cast<std::uint8_t>(dst[x / 8] | (0x80 >> (x % 8)));
        } else if (plane < 0) {
            std::memcpy(dst, src + std::size_t(left) * image.planes, std::size_t(count) * image.planes);
        } else {
            for (std::uint32_t x = 0; x < count; ++x)
                dst[x] = src[std::size_t(left + x) * image.planes + plane];
        }
    }
}

ErrCode EncodeTiff(const Image& image, const std::string& path, FileSink* file,
                   const TiffWriteOptions* chosen = nullptr)
{
    SilenceLibtiff();
    TiffMessages messages(path.c_str());
    TiffOptions options(&messages, kMaxBytes);
    if (!options.Get())
        return Refuse(kErrNoMemory, "%s: no memory for the TIFF writer", path.c_str());
    TIFF* tiff = TIFFClientOpenExt(path.c_str(), "w", file, SinkRead, SinkWrite, SinkSeek,
                                   MemoryClose, SinkSize, NoMap, NoUnmap, options.Get());
    if (!tiff)
        return Refuse(kErrImageWrite, "%s: cannot write: %s", path.c_str(),
                      file->failed ? file->message : messages.first);
    bool ok = true;
    {
        TiffCloser closer(tiff);
        const auto width = static_cast<std::uint32_t>(image.width);
        const auto height = static_cast<std::uint32_t>(image.height);
        const std::uint16_t photometric = image.mode == PixelMode::Grey  ? PHOTOMETRIC_MINISBLACK
                                          : image.mode == PixelMode::Rgb ? PHOTOMETRIC_RGB
                                                                         : PHOTOMETRIC_SEPARATED;
        const bool deflate = !chosen && TIFFIsCODECConfigured(COMPRESSION_ADOBE_DEFLATE) != 0;
        const bool bilevel = chosen && chosen->bilevel && image.mode == PixelMode::Grey;
        const bool planar = chosen && chosen->planar == PLANARCONFIG_SEPARATE && image.planes > 1;
        ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width) &&
             TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height) &&
             TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bilevel ? 1 : 8) &&
             TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, image.planes) &&
             TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric) &&
             TIFFSetField(tiff, TIFFTAG_PLANARCONFIG,
                          planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG) &&
             TIFFSetField(tiff, TIFFTAG_COMPRESSION,
                          chosen    ? chosen->compression
                          : deflate ? COMPRESSION_ADOBE_DEFLATE
                                    : COMPRESSION_NONE);
        // Level 2 with horizontal differencing: see the note at the top for the measurements.
        if (ok && deflate)
            ok = TIFFSetField(tiff, TIFFTAG_ZIPQUALITY, kTiffDeflateLevel) &&
                 TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        if (ok && chosen && chosen->compression == COMPRESSION_LZW && !bilevel &&
            chosen->predictor == PREDICTOR_HORIZONTAL)
            ok = TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL) != 0;
        if (ok && chosen)
            ok = TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<float>(chosen->xResolution)) &&
                 TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<float>(chosen->yResolution)) &&
                 TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        if (ok && image.mode == PixelMode::Cmyk)
            ok = TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_CMYK) != 0;
        const std::uint32_t chunkPlanes = planar ? 1 : image.planes;
        const std::uint32_t budget = chosen && chosen->budget > 0 ? chosen->budget : kTiffStripBytes;
        const bool tiles = chosen && chosen->tiles;
        const std::uint32_t tileSide = TileSide(budget, chunkPlanes);
        const std::uint32_t chunkWidth = tiles ? tileSide : width;
        const std::size_t rowBytes = bilevel ? (std::size_t(chunkWidth) + 7) / 8
                                             : std::size_t(chunkWidth) * chunkPlanes;
        // Strips of about the budget (64 KB when not chosen), each handed over whole.
        const std::uint32_t rows =
            tiles ? tileSide
                  : static_cast<std::uint32_t>(std::clamp<std::size_t>(budget / rowBytes, 1, height));
        if (ok && tiles)
            ok = TIFFSetField(tiff, TIFFTAG_TILEWIDTH, tileSide) &&
                 TIFFSetField(tiff, TIFFTAG_TILELENGTH, tileSide);
        else if (ok)
            ok = TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rows) != 0;
        // libtiff differences the chunk in place, so it gets a copy, never the caller's pixels.
        std::vector<std::uint8_t> chunk(rows * rowBytes);
        const TiffWriteOptions plain;
        const int planeCount = planar ? image.planes : 1;
        for (int plane = 0; ok && plane < planeCount; ++plane)
            for (std::uint32_t top = 0; ok && top < height; top += rows)
                for (std::uint32_t left = 0; ok && left < width; left += chunkWidth) {
                    const std::uint32_t count = tiles ? rows : std::min(rows, height - top);
                    CopyChunk(image, chosen ? *chosen : plain, left, top, chunkWidth, count,
                              planar ? plane : -1, chunk.data(), rowBytes);
                    const auto bytes = static_cast<tmsize_t>(count * rowBytes);
                    const auto sample = static_cast<std::uint16_t>(plane);
                    ok = tiles ? TIFFWriteEncodedTile(tiff, TIFFComputeTile(tiff, left, top, 0, sample),
                                                      chunk.data(), bytes) >= 0
                               : TIFFWriteEncodedStrip(tiff, TIFFComputeStrip(tiff, top, sample),
                                                       chunk.data(), bytes) >= 0;
                }
        // The directory is written here; closing alone would hide a failure to write it.
        ok = ok && TIFFFlush(tiff);
    }
    if (!ok || file->failed)
        return Refuse(kErrImageWrite, "%s: cannot write: %s", path.c_str(),
                      file->failed ? file->message : messages.first);
    return kNoErr;
}

// Opens the temporary file beside the target. A target that exists keeps its permission bits;
// a new one gets what the umask allows.
ErrCode CreateBeside(const std::string& target, DurableFile* file)
{
    file->SetFaults(&ImageWriteFaults());
    if (file->Open(target, 0666) != kNoErr)
        return Refuse(kErrImageWrite, "%s: cannot create a file beside it: %s", target.c_str(),
                      std::strerror(file->SystemError()));
    return kNoErr;
}

// Flushes the temporary file and renames it over the target.
ErrCode Publish(const std::string& target, DurableFile* file)
{
    const ErrCode err = file->Commit();
    if (err == kErrDurableRename)
        return Refuse(kErrImageWrite, "%s: cannot rename the new file over it: %s",
                      target.c_str(), std::strerror(file->SystemError()));
    if (err != kNoErr)
        return Refuse(kErrImageWrite, "%s: cannot flush: %s", target.c_str(),
                      std::strerror(file->SystemError()));
    return kNoErr;
}

ErrCode CheckImage(const Image& image, FileKind kind, const std::string& path)
{
    const std::uint16_t planes = PlanesOf(image.mode);
    if (planes == 0 || image.planes != planes)
        return Refuse(kErrImageBadImage, "%s: the image's planes (%u) do not match its mode",
                      path.c_str(), image.planes);
    if (image.width <= 0 || image.height <= 0)
        return Refuse(kErrImageBadImage, "%s: the image is empty (%dx%d)", path.c_str(),
                      image.width, image.height);
    if (!Fits(std::uint64_t(image.width), std::uint64_t(image.height), planes))
        return Refuse(kErrImageTooLarge, "%s: the image needs more than 2^31 bytes", path.c_str());
    if (image.pixels.size() != std::size_t(image.width) * std::size_t(image.height) * planes)
        return Refuse(kErrImageBadImage, "%s: the image holds %zu bytes, not %dx%dx%u",
                      path.c_str(), image.pixels.size(), image.width, image.height, planes);
    if (kind == FileKind::Png && image.mode == PixelMode::Cmyk)
        return Refuse(kErrImageUnsupported, "%s: PNG holds no CMYK; write a TIFF", path.c_str());
    return kNoErr;
}

// The containers this file fills may throw when memory runs out; the public entries turn that
// into a code, and nothing the caller owns has changed by then.
template <typename Work>
ErrCode GuardMemory(const char* name, Work work)
{
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return Refuse(kErrNoMemory, "%s: out of memory", name);
    }
}

ErrCode ReadBytes(const std::uint8_t* bytes, std::size_t size, const char* name,
                  const ReadOptions& options, Image* out, std::uint64_t byteLimit)
{
    Decoded decoded;
    decoded.byteLimit = std::min(byteLimit, kMaxBytes);
    ErrCode err = kNoErr;
    switch (KindOfBytes(bytes, size)) {
    case FileKind::Png: err = DecodePng(bytes, size, name, &decoded); break;
    case FileKind::Tiff: err = DecodeTiff(bytes, size, name, &decoded); break;
    case FileKind::Jpeg: err = DecodeJpeg(bytes, size, name, &decoded); break;
    case FileKind::Unknown:
        return Refuse(kErrImageFormat, "%s: not a PNG, TIFF or JPEG file", name);
    }
    if (err != kNoErr)
        return err;
    return FinishImage(decoded, options, out);
}

ErrCode RefuseUnknownName(const std::string& path)
{
    return Refuse(kErrImageFormat, "%s: the name ends in none of .png, .tif, .tiff, .jpg and .jpeg",
                  path.c_str());
}

// Checks `image`, encodes it into the temporary file beside `path` and publishes it. The
// temporary file is removed on every early return: DurableFile abandons it unless Publish
// renamed it over the target.
template <typename Encode>
ErrCode WriteEncoded(const std::string& path, const Image& image, FileKind kind, Encode encode)
{
    if (ErrCode err = CheckImage(image, kind, path); err != kNoErr)
        return err;
    DurableFile file;
    if (ErrCode err = CreateBeside(path, &file); err != kNoErr)
        return err;
    FileSink sink;
    sink.file = &file;
    if (ErrCode err = encode(&sink); err != kNoErr)
        return err;
    return Publish(path, &file);
}

ErrCode WriteFile(const std::string& path, const Image& image)
{
    const FileKind kind = KindOfName(path);
    if (kind == FileKind::Unknown)
        return RefuseUnknownName(path);
    return WriteEncoded(path, image, kind, [&](FileSink* sink) {
        switch (kind) {
        case FileKind::Png: return EncodePng(image, path, sink);
        case FileKind::Tiff: return EncodeTiff(image, path, sink);
        case FileKind::Jpeg: return EncodeJpeg(image, path, sink, nullptr);
        case FileKind::Unknown: break;  // refused above
        }
        return kNoErr;
    });
}

}  // namespace

ErrCode ReadImageBytes(const std::uint8_t* bytes, std::size_t size, const char* name,
                       const ReadOptions& options, Image* out, std::uint64_t byteLimit)
{
    ClearError();
    if (!out || (!bytes && size > 0))
        return Refuse(kErrImageOpen, "no image to read into");
    return GuardMemory(name, [&] { return ReadBytes(bytes, size, name, options, out, byteLimit); });
}

ErrCode ReadImageFile(const std::string& path, const ReadOptions& options, Image* out)
{
    ClearError();
    if (!out)
        return Refuse(kErrImageOpen, "no image to read into");
    return GuardMemory(path.c_str(), [&] {
        std::vector<std::uint8_t> bytes;
        if (ErrCode err = ReadWholeFile(path, &bytes); err != kNoErr)
            return err;
        return ReadBytes(bytes.data(), bytes.size(), path.c_str(), options, out, kMaxBytes);
    });
}

ErrCode WriteImageFile(const std::string& path, const Image& image)
{
    ClearError();
    return GuardMemory(path.c_str(), [&] { return WriteFile(path, image); });
}

ErrCode WriteTiffExport(const std::string& path, const Image& image, const TiffWriteOptions& options)
{
    ClearError();
    if ((options.compression != kTiffNone && options.compression != kTiffLzw &&
         options.compression != kTiffPackBits) ||
        (options.bilevel && image.mode != PixelMode::Grey))
        return Refuse(kErrImageBadImage, "%s: no such TIFF layout", path.c_str());
    return GuardMemory(path.c_str(), [&] {
        return WriteEncoded(path, image, FileKind::Tiff,
                            [&](FileSink* sink) { return EncodeTiff(image, path, sink, &options); });
    });
}

ErrCode WriteJpegExport(const std::string& path, const Image& image, const JpegWriteOptions& options)
{
    ClearError();
    if (options.quality < 1 || options.quality > 100)
        return Refuse(kErrImageBadImage, "%s: JPEG quality %d is not 1-100", path.c_str(),
                      options.quality);
    for (const auto& segment : options.app13)
        if (segment.size() > 65533)
            return Refuse(kErrImageBadImage, "%s: an APP13 segment of %zu bytes", path.c_str(),
                          segment.size());
    return GuardMemory(path.c_str(), [&] {
        return WriteEncoded(path, image, FileKind::Jpeg,
                            [&](FileSink* sink) { return EncodeJpeg(image, path, sink, &options); });
    });
}

ErrCode CheckImageFileName(const std::string& path)
{
    ClearError();
    return KindOfName(path) == FileKind::Unknown ? RefuseUnknownName(path) : kNoErr;
}

const char* LastImageError()
{
    return ErrorText();
}

FaultInjector& ImageWriteFaults()
{
    static FaultInjector faults;
    return faults;
}

}  // namespace lc::image
