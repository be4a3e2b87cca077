// JPEG files through libjpeg (the libjpeg-turbo build of its API).
//
// Reading: the header first, then the checks that need no pixels (the colour space, the size
// against the caller's byte limit, the whole-image coefficient buffer a progressive file
// needs), then the pixels into the Decoded buffer, and last the Exif orientation applied to
// them. CMYK and YCCK files come back as CMYK ink values: a file with an Adobe marker stores
// its CMYK inverted (0 is full ink), as every program that writes one does, so those samples
// are turned back; libjpeg itself undoes the YCCK transform the marker names.
//
// Any message libjpeg raises about the data, warnings included ("premature end of data
// segment", "extraneous bytes before marker", a file cut short), refuses the file: a picture
// decoded past such a point has grey or repeated blocks that a user would take for our fault.
// Only the warnings about metadata we do not use (the JFIF revision, an ICC profile marker) are
// let through.
//
// libjpeg reports every failure through our error manager, which records the message and jumps
// back to the setjmp of a small function with no C++ objects on its frame; the libjpeg object
// is destroyed by its owner after the jump, which frees everything libjpeg allocated. Nothing
// is printed.
//
// Writing: quality 90, 4:2:0 chroma for colour (libjpeg's default), standard Huffman tables
// (optimised ones take a second pass that doubles the encoding time, measured on 4000 x 3000
// pictures, for 2 to 4 % of the size). Grey and RGB get a JFIF marker; CMYK gets an Adobe marker
// and is stored inverted like everyone else's.
#include "platform/image/ImageCodecInternal.h"
#include "platform/image/ImageExportWrite.h"

#include "platform/base/ByteOrder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <jerror.h>

namespace lc::image {
namespace {

// More scans than any real progressive file has (they have about ten); a file of thousands of
// tiny scans would make the decoder redo the whole image for each.
constexpr int kMaxScans = 1000;
constexpr int kTooManyScans = -1;  // our own failure code beside libjpeg's message codes

// ---------------------------------------------------------------------------------------------
// Errors.

struct JpegFailure {
    jpeg_error_mgr manager;  // first, so that libjpeg's pointer to it is a pointer to us
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    int code;  // libjpeg's message code of the failure, or kTooManyScans
};

JpegFailure* FailureOf(j_common_ptr info)
{
    return reinterpret_cast<JpegFailure*>(info->err);
}

[[noreturn]] void JpegErrorExit(j_common_ptr info)
{
    JpegFailure* failure = FailureOf(info);
    failure->code = info->err->msg_code;
    (*info->err->format_message)(info, failure->message);
    std::longjmp(failure->jump, 1);
}

bool IsHarmlessWarning(int code)
{
    return code == JWRN_JFIF_MAJOR || code == JWRN_BOGUS_ICC;
}

void JpegEmitMessage(j_common_ptr info, int level)
{
    // Levels above zero are trace messages; -1 is a warning about the data.
    if (level >= 0 || IsHarmlessWarning(info->err->msg_code))
        return;
    JpegErrorExit(info);
}

void JpegOutputMessage(j_common_ptr) {}

void InstallFailure(JpegFailure* failure)
{
    jpeg_std_error(&failure->manager);
    failure->manager.error_exit = JpegErrorExit;
    failure->manager.emit_message = JpegEmitMessage;
    failure->manager.output_message = JpegOutputMessage;
    failure->message[0] = '\0';
    failure->code = 0;
}

bool IsUnsupported(int code)
{
    return code == JERR_BAD_PRECISION || code == JERR_CONVERSION_NOTIMPL ||
           code == JERR_NOT_COMPILED;
}

// ---------------------------------------------------------------------------------------------
// The Exif orientation.

// A bounded reader of the TIFF structure inside an Exif segment, in the byte order it names.
class ExifReader {
public:
    ExifReader(const std::uint8_t* data, std::size_t size, bool bigEndian)
        : m_data(data), m_size(size), m_bigEndian(bigEndian)
    {
    }
    // False when the field runs past the segment; *value is left alone then.
    bool Read16(std::size_t at, std::uint32_t* value) const
    {
        if (at > m_size || m_size - at < 2)
            return false;
        *value = m_bigEndian ? LoadBE16(m_data + at) : LoadLE16(m_data + at);
        return true;
    }
    bool Read32(std::size_t at, std::uint32_t* value) const
    {
        if (at > m_size || m_size - at < 4)
            return false;
        *value = m_bigEndian ? LoadBE32(m_data + at) : LoadLE32(m_data + at);
        return true;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    bool m_bigEndian;
};

// The orientation (1..8) an APP1 segment gives, or 0 when it is no Exif segment or names none.
//   offset  size  meaning
//   0       6     "Exif\0\0"
//   6       2     byte order of what follows: "II" little-endian, "MM" big-endian
//   8       2     42
//   10      4     offset of the first directory, from offset 6
//   then    2     the directory's entry count, then 12-byte entries: tag (2), type (2),
//                 count (4), value or its offset (4); the orientation is tag 0x0112, a SHORT
int ExifOrientation(const std::uint8_t* segment, std::size_t size)
{
    static constexpr std::uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (size < 6 + 8 || std::memcmp(segment, kExif, 6) != 0)
        return 0;
    const std::uint8_t* tiff = segment + 6;
    const std::size_t tiffSize = size - 6;
    bool bigEndian = false;
    if (tiff[0] == 'M' && tiff[1] == 'M')
        bigEndian = true;
    else if (tiff[0] != 'I' || tiff[1] != 'I')
        return 0;
    const ExifReader reader(tiff, tiffSize, bigEndian);
    std::uint32_t magic = 0, directory = 0, entries = 0;
    if (!reader.Read16(2, &magic) || magic != 42 || !reader.Read32(4, &directory) ||
        !reader.Read16(directory, &entries))
        return 0;
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::size_t entry = std::size_t(directory) + 2 + std::size_t(i) * 12;
        std::uint32_t tag = 0, type = 0, count = 0, value = 0;
        if (!reader.Read16(entry, &tag) || !reader.Read16(entry + 2, &type) ||
            !reader.Read32(entry + 4, &count))
            return 0;  // the directory runs past the segment
        if (tag != 0x0112)
            continue;
        constexpr std::uint32_t kShort = 3, kLong = 4;
        const bool read = count >= 1 && ((type == kShort && reader.Read16(entry + 8, &value)) ||
                                         (type == kLong && reader.Read32(entry + 8, &value)));
        return read && value >= 1 && value <= 8 ? static_cast<int>(value) : 0;
    }
    return 0;
}

// The stored pixel seen at (x, y) of the upright picture, for a stored picture w x h.
struct SourceOf {
    int orientation;
    std::size_t w, h;
    void operator()(std::size_t x, std::size_t y, std::size_t* sx, std::size_t* sy) const
    {
        switch (orientation) {
        case 2: *sx = w - 1 - x, *sy = y; return;
        case 3: *sx = w - 1 - x, *sy = h - 1 - y; return;
        case 4: *sx = x, *sy = h - 1 - y; return;
        case 5: *sx = y, *sy = x; return;
        case 6: *sx = y, *sy = h - 1 - x; return;
        case 7: *sx = w - 1 - y, *sy = h - 1 - x; return;
        case 8: *sx = w - 1 - y, *sy = x; return;
        default: *sx = x, *sy = y; return;
        }
    }
};

// Copies pixels of `Step` bytes (a constant, so that each copy is a move or two) in tiles of
// 64 x 64, so that a turn reads the stored rows a tile at a time instead of one pixel per row.
template <std::size_t Step>
void TurnPixels(const std::uint8_t* in, std::uint8_t* out, std::size_t outWidth,
                std::size_t outHeight, const SourceOf& source)
{
    constexpr std::size_t kTile = 64;
    for (std::size_t top = 0; top < outHeight; top += kTile)
        for (std::size_t left = 0; left < outWidth; left += kTile)
            for (std::size_t y = top; y < std::min(top + kTile, outHeight); ++y)
                for (std::size_t x = left; x < std::min(left + kTile, outWidth); ++x) {
                    std::size_t sx = 0, sy = 0;
                    source(x, y, &sx, &sy);
                    std::memcpy(out + (y * outWidth + x) * Step, in + (sy * source.w + sx) * Step,
                                Step);
                }
}

// Turns the decoded pixels upright. `orientation` says where the stored first row and first
// column belong on the picture as it is meant to be seen:
//   1 top, left (as stored)     2 top, right (mirrored)      3 bottom, right (half turn)
//   4 bottom, left (flipped)    5 left, top (transposed)     6 right, top (turn clockwise)
//   7 right, bottom (transverse)  8 left, bottom (turn counter-clockwise)
// 5 to 8 swap the width and the height.
ErrCode Orient(Decoded* decoded, int orientation, const char* name)
{
    if (orientation <= 1 || orientation > 8)
        return kNoErr;
    const std::size_t w = std::size_t(decoded->width), h = std::size_t(decoded->height);
    const bool swap = orientation >= 5;
    const std::size_t outWidth = swap ? h : w, outHeight = swap ? w : h;
    const std::size_t step = std::size_t(decoded->SamplesPerPixel());
    std::unique_ptr<std::uint8_t[]> turned(new (std::nothrow) std::uint8_t[w * h * step]);
    if (!turned)
        return Refuse(kErrNoMemory, "%s: no memory to turn the image upright", name);
    const SourceOf source{orientation, w, h};
    switch (step) {  // a JPEG gives grey, RGB or CMYK, never alpha
    case 1: TurnPixels<1>(decoded->samples.get(), turned.get(), outWidth, outHeight, source); break;
    case 3: TurnPixels<3>(decoded->samples.get(), turned.get(), outWidth, outHeight, source); break;
    case 4: TurnPixels<4>(decoded->samples.get(), turned.get(), outWidth, outHeight, source); break;
    default: return Refuse(kErrImageUnsupported, "%s: %zu samples a pixel to turn", name, step);
    }
    decoded->samples = std::move(turned);
    decoded->width = static_cast<std::int32_t>(outWidth);
    decoded->height = static_cast<std::int32_t>(outHeight);
    return kNoErr;
}

// ---------------------------------------------------------------------------------------------
// Reading.

struct JpegReadState {
    jpeg_decompress_struct info;  // zeroed first, so destroying it is safe at any step
    JpegFailure failure;
    jpeg_progress_mgr progress;
};

void JpegOnProgress(j_common_ptr info)
{
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (info->is_decompressor && decompress->input_scan_number > kMaxScans) {
        JpegFailure* failure = FailureOf(info);
        failure->code = kTooManyScans;
        std::snprintf(failure->message, sizeof failure->message, "more than %d scans", kMaxScans);
        std::longjmp(failure->jump, 1);
    }
}

class JpegReader {
public:
    JpegReader() : m_state(new (std::nothrow) JpegReadState()) {}
    ~JpegReader()
    {
        if (m_state)
            jpeg_destroy_decompress(&m_state->info);
    }
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;
    JpegReadState* State() const { return m_state.get(); }

private:
    std::unique_ptr<JpegReadState> m_state;
};

// The two steps libjpeg may leave by a jump. Only trivially destructible objects live on their
// frames, so the jump skips no destructor.
bool JpegReadHeader(JpegReadState* state, const std::uint8_t* bytes, std::size_t size)
{
    InstallFailure(&state->failure);
    state->info.err = &state->failure.manager;
    if (setjmp(state->failure.jump))
        return false;
    jpeg_create_decompress(&state->info);
    state->progress.progress_monitor = JpegOnProgress;
    state->info.progress = &state->progress;
    jpeg_mem_src(&state->info, bytes, static_cast<unsigned long>(size));
    jpeg_save_markers(&state->info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&state->info, TRUE);
    return true;
}

bool JpegReadPixels(JpegReadState* state, J_COLOR_SPACE outSpace, int components,
                    std::uint8_t* pixels)
{
    jpeg_decompress_struct& info = state->info;
    if (setjmp(state->failure.jump))
        return false;
    info.out_color_space = outSpace;
    info.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&info);
    if (info.output_components != components || info.output_width != info.image_width ||
        info.output_height != info.image_height) {
        std::snprintf(state->failure.message, sizeof state->failure.message,
                      "the decoder gives %d samples of %ux%u pixels", info.output_components,
                      info.output_width, info.output_height);
        return false;
    }
    const std::size_t stride = std::size_t(info.output_width) * std::size_t(components);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[16];
        const JDIMENSION want = std::min<JDIMENSION>(16, info.output_height - info.output_scanline);
        for (JDIMENSION r = 0; r < want; ++r)
            rows[r] = pixels + std::size_t(info.output_scanline + r) * stride;
        if (jpeg_read_scanlines(&info, rows, want) == 0) {
            std::snprintf(state->failure.message, sizeof state->failure.message,
                          "no rows after row %u", info.output_scanline);
            return false;
        }
    }
    jpeg_finish_decompress(&info);
    return true;
}

// The bytes of the whole-image coefficient buffer libjpeg keeps for a file of several scans:
// 64 coefficients of 2 bytes per block, the blocks of each component rounded up to whole
// sampling units. A file of one scan needs none.
std::uint64_t CoefficientBytes(const jpeg_decompress_struct& info)
{
    if (!jpeg_has_multiple_scans(const_cast<jpeg_decompress_struct*>(&info)))
        return 0;
    std::uint64_t total = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        const std::uint64_t h = std::uint64_t(std::max(component.h_samp_factor, 1));
        const std::uint64_t v = std::uint64_t(std::max(component.v_samp_factor, 1));
        const std::uint64_t across = (component.width_in_blocks + h - 1) / h * h;
        const std::uint64_t down = (component.height_in_blocks + v - 1) / v * v;
        total += across * down * DCTSIZE2 * sizeof(JCOEF);
    }
    return total;
}

ErrCode RefuseJpeg(const JpegFailure& failure, const char* name)
{
    if (IsUnsupported(failure.code))
        return Refuse(kErrImageUnsupported, "%s: unsupported JPEG: %s", name, failure.message);
    return Refuse(kErrImageDamaged, "%s: damaged JPEG: %s", name, failure.message);
}

}  // namespace

ErrCode DecodeJpeg(const std::uint8_t* bytes, std::size_t size, const char* name, Decoded* decoded)
{
    JpegReader reader;
    JpegReadState* state = reader.State();
    if (!state)
        return Refuse(kErrNoMemory, "%s: no memory for the JPEG reader", name);
    if (!JpegReadHeader(state, bytes, size))
        return RefuseJpeg(state->failure, name);
    const jpeg_decompress_struct& info = state->info;

    J_COLOR_SPACE outSpace = JCS_UNKNOWN;
    switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE: outSpace = JCS_GRAYSCALE, decoded->mode = PixelMode::Grey; break;
    case JCS_YCbCr:
    case JCS_RGB: outSpace = JCS_RGB, decoded->mode = PixelMode::Rgb; break;
    case JCS_CMYK:
    case JCS_YCCK: outSpace = JCS_CMYK, decoded->mode = PixelMode::Cmyk; break;
    default:
        return Refuse(kErrImageUnsupported, "%s: unsupported JPEG: %d colour components", name,
                      info.num_components);
    }
    const std::uint32_t width = info.image_width, height = info.image_height;
    if (width == 0 || height == 0)
        return Refuse(kErrImageDamaged, "%s: damaged JPEG: size %ux%u", name, width, height);
    decoded->width = static_cast<std::int32_t>(width);
    decoded->height = static_cast<std::int32_t>(height);
    // The pixels, and for a progressive file the coefficients kept while its scans come in
    // (about twice the pixels), must both fit the limit.
    if (CoefficientBytes(info) > 2 * decoded->byteLimit)
        return RefuseTooLarge(name, width, height, decoded->byteLimit);
    if (ErrCode err = AllocateSamples(decoded, name); err != kNoErr)
        return err;

    int orientation = 0;
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker && orientation == 0;
         marker = marker->next)
        if (marker->marker == JPEG_APP0 + 1)
            orientation = ExifOrientation(marker->data, marker->data_length);

    const int components = PlanesOf(decoded->mode);
    if (!JpegReadPixels(state, outSpace, components, decoded->samples.get()))
        return RefuseJpeg(state->failure, name);
    if (decoded->mode == PixelMode::Cmyk && info.saw_Adobe_marker) {
        std::uint8_t* sample = decoded->samples.get();
        const std::size_t count = std::size_t(width) * height * 4;
        for (std::size_t i = 0; i < count; ++i)
            sample[i] = static_cast<std::uint8_t>(255 - sample[i]);
    }
    return Orient(decoded, orientation, name);
}

// ---------------------------------------------------------------------------------------------
// Writing.

namespace {

constexpr int kQuality = 90;
constexpr std::size_t kOutputBuffer = 64 * 1024;

struct JpegWriteState {
    jpeg_compress_struct info;  // zeroed first, so destroying it is safe at any step
    JpegFailure failure;
    jpeg_destination_mgr destination;
    FileSink* file;
    std::uint8_t buffer[kOutputBuffer];
};

JpegWriteState* WriteStateOf(j_compress_ptr info)
{
    return static_cast<JpegWriteState*>(info->client_data);
}

void JpegStartOutput(j_compress_ptr info)
{
    JpegWriteState* state = WriteStateOf(info);
    state->destination.next_output_byte = state->buffer;
    state->destination.free_in_buffer = kOutputBuffer;
}

boolean JpegEmptyOutput(j_compress_ptr info)
{
    // libjpeg asks for room only when the whole buffer is full, whatever free_in_buffer says.
    JpegWriteState* state = WriteStateOf(info);
    if (!state->file->Write(state->buffer, kOutputBuffer))
        ERREXIT(info, JERR_FILE_WRITE);
    JpegStartOutput(info);
    return TRUE;
}

void JpegEndOutput(j_compress_ptr info)
{
    JpegWriteState* state = WriteStateOf(info);
    const std::size_t used = kOutputBuffer - state->destination.free_in_buffer;
    if (used > 0 && !state->file->Write(state->buffer, used))
        ERREXIT(info, JERR_FILE_WRITE);
}

class JpegWriter {
public:
    JpegWriter() : m_state(new (std::nothrow) JpegWriteState()) {}
    ~JpegWriter()
    {
        if (m_state)
            jpeg_destroy_compress(&m_state->info);
    }
    JpegWriter(const JpegWriter&) = delete;
    JpegWriter& operator=(const JpegWriter&) = delete;
    JpegWriteState* State() const { return m_state.get(); }

private:
    std::unique_ptr<JpegWriteState> m_state;
};

// `scratch` holds one row: CMYK rows are inverted into it, the others go to libjpeg as they are.
bool JpegEncode(JpegWriteState* state, const Image* image, std::uint8_t* scratch,
                const JpegWriteOptions* options)
{
    InstallFailure(&state->failure);
    state->info.err = &state->failure.manager;
    if (setjmp(state->failure.jump))
        return false;
    jpeg_compress_struct& info = state->info;
    jpeg_create_compress(&info);
    info.client_data = state;
    state->destination.init_destination = JpegStartOutput;
    state->destination.empty_output_buffer = JpegEmptyOutput;
    state->destination.term_destination = JpegEndOutput;
    info.dest = &state->destination;

    info.image_width = static_cast<JDIMENSION>(image->width);
    info.image_height = static_cast<JDIMENSION>(image->height);
    info.input_components = image->planes;
    info.in_color_space = image->mode == PixelMode::Grey  ? JCS_GRAYSCALE
                          : image->mode == PixelMode::Rgb ? JCS_RGB
                                                          : JCS_CMYK;
    // The defaults: YCbCr with 2x2 luma sampling for colour, an Adobe marker for CMYK,
    // standard Huffman tables, the accurate integer DCT.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, options ? options->quality : kQuality, TRUE);
    if (options) {
        info.density_unit = 1;  // dots per inch
        info.X_density = options->xResolution;
        info.Y_density = options->yResolution;
    }
    jpeg_start_compress(&info, TRUE);
    if (options)
        for (const auto& segment : options->app13)
            jpeg_write_marker(&info, JPEG_APP0 + 13, segment.data(),
                              static_cast<unsigned>(segment.size()));
    const bool invert = image->mode == PixelMode::Cmyk;
    const std::size_t stride = std::size_t(image->width) * image->planes;
    while (info.next_scanline < info.image_height) {
        const std::uint8_t* row = image->pixels.data() + std::size_t(info.next_scanline) * stride;
        JSAMPROW rows[1];
        if (invert) {
            for (std::size_t i = 0; i < stride; ++i)
                scratch[i] = static_cast<std::uint8_t>(255 - row[i]);
            rows[0] = scratch;
        } else {
            rows[0] = const_cast<JSAMPROW>(row);  // libjpeg only reads the rows it is given
        }
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

}  // namespace

ErrCode EncodeJpeg(const Image& image, const std::string& path, FileSink* file,
                   const JpegWriteOptions* options)
{
    if (image.width > JPEG_MAX_DIMENSION || image.height > JPEG_MAX_DIMENSION)
        return Refuse(kErrImageUnsupported, "%s: JPEG holds at most %ld pixels a side, not %dx%d",
                      path.c_str(), static_cast<long>(JPEG_MAX_DIMENSION), image.width,
                      image.height);
    JpegWriter writer;
    JpegWriteState* state = writer.State();
    if (!state)
        return Refuse(kErrNoMemory, "%s: no memory for the JPEG writer", path.c_str());
    state->file = file;
    std::vector<std::uint8_t> scratch(std::size_t(image.width) * image.planes);
    if (!JpegEncode(state, &image, scratch.data(), options))
        return Refuse(kErrImageWrite, "%s: cannot write: %s", path.c_str(),
                      file->failed ? file->message : state->failure.message);
    return kNoErr;
}

}  // namespace lc::image
