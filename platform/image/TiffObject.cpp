/*
 * Adapts libtiff's client interface to the caller's three byte callbacks and keeps per-object
 * state, so that nothing here opens a file itself. libtiff asks for bytes through the Source
 * functions, which turn its seek-then-read model into offset-based calls by tracking a position
 * and an end. Reading goes from open to facts, rows or colour map of the current directory, which
 * SelectReducedImage may change. Writing must go layout, rows, then either StartNextTiffImage and
 * a new layout, or a committing close. A failed callback is remembered on the object, so a later
 * write step reports it even if libtiff did not.
 */
#include "platform/image/TiffObject.h"

#include "platform/image/ImageFile.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace lc::image {

// libtiff holds this object's address twice, as the client handle and as the error handler's user
// data, so it must stay at one address until the TIFF handle is gone.
class TiffObject {
public:
    TiffByteSource source;
    bool writing = false;
    // True from an accepted SetTiffLayout until StartNextTiffImage ends that image. Rows are
    // refused while it is false, and a committing close uses it to tell whether a directory is
    // still owed.
    bool laidOut = false;
    std::uint64_t position = 0;
    std::uint64_t end = 0;  // the source's length when read, the written end when written
    // Once set it stays set: one failed callback makes each later row write, image change or
    // committing close on a writing object fail.
    bool ioFailed = false;
    TIFF* tiff = nullptr;
    TIFFOpenOptions* options = nullptr;
    char error[256] = {};
};

namespace {

// Offsets and lengths go through 32-bit callbacks.
constexpr std::uint64_t kMaxSource = std::numeric_limits<std::uint32_t>::max();

// Keeps only the first message, since later ones tend to be consequences of it. The non-zero
// result tells libtiff the message is dealt with, so it does not go on to the global handler.
int OnError(TIFF*, void* user, const char* module, const char* format, va_list args)
{
    auto* object = static_cast<TiffObject*>(user);
    if (object->error[0] == '\0') {
        int used = module ? std::snprintf(object->error, sizeof object->error, "%.100s: ", module) : 0;
        // snprintf answers the length it wanted, or a negative number on failure. Clamping to
        // 0..255 keeps the start of the second print inside the buffer and its remaining size at
        // least 1.
        used = std::clamp(used, 0, static_cast<int>(sizeof object->error) - 1);
        std::vsnprintf(object->error + used, sizeof object->error - static_cast<std::size_t>(used),
                       format, args);
    }
    return 1;
}

int OnWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// Shortens a read that runs over the end instead of failing it: with end 100 and position 90, a
// request for 16 bytes gives 10, and the next one gives 0. On a writing object the end is what has
// been written so far, so old bytes of the source beyond it cannot be read.
tmsize_t SourceRead(thandle_t handle, void* out, tmsize_t count)
{
    auto* object = static_cast<TiffObject*>(handle);
    if (count <= 0 || object->position >= object->end)
        return 0;
    const std::uint64_t n =
        std::min<std::uint64_t>(object->end - object->position, static_cast<std::uint64_t>(count));
    // The narrowing is lossless: end never exceeds the 32-bit limit, and both the position and the
    // count lie within it here.
    if (object->source.read(object->source.user, static_cast<std::uint32_t>(object->position),
                            static_cast<std::uint32_t>(n), out) != kNoErr) {
        object->ioFailed = true;
        return -1;
    }
    object->position += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t SourceWrite(thandle_t handle, void* data, tmsize_t count)
{
    auto* object = static_cast<TiffObject*>(handle);
    // The position is at most 32 bits wide and count is a non-negative signed value, so this sum
    // cannot wrap around before it is compared.
    if (!object->writing || count < 0 ||
        object->position + static_cast<std::uint64_t>(count) > kMaxSource) {
        object->ioFailed = true;
        return -1;
    }
    if (count > 0 &&
        object->source.write(object->source.user, static_cast<std::uint32_t>(object->position),
                             static_cast<std::uint32_t>(count), data) != kNoErr) {
        object->ioFailed = true;
        return -1;
    }
    object->position += static_cast<std::uint64_t>(count);
    // The end only grows. libtiff goes back to patch offsets in earlier bytes, and such a write
    // must not shorten the file.
    object->end = std::max(object->end, object->position);
    return count;
}

// The offset is unsigned, so a negative relative seek arrives as a huge number and is refused.
// Testing the offset alone first also keeps the sum from wrapping: base 4294967290 with offset 10
// gives 4294967300, past the limit of 4294967295.
toff_t SourceSeek(thandle_t handle, toff_t offset, int whence)
{
    auto* object = static_cast<TiffObject*>(handle);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = object->position;
    else if (whence == SEEK_END)
        base = object->end;
    else if (whence != SEEK_SET)
        return static_cast<toff_t>(-1);
    // Offsets come from the file itself: a sum past what the callbacks can address is refused.
    if (offset > kMaxSource || base + offset > kMaxSource)
        return static_cast<toff_t>(-1);
    // A position past the end is accepted. A read there gives 0 bytes, and a write there moves the
    // end beyond the gap.
    object->position = base + offset;
    return object->position;
}

// The source belongs to the caller, so there is nothing to release here.
int SourceClose(thandle_t)
{
    return 0;
}

toff_t SourceSize(thandle_t handle)
{
    return static_cast<TiffObject*>(handle)->end;
}

// Answering 0 says that mapping is not available, which sends libtiff to SourceRead for its bytes.
int NoMap(thandle_t, void**, toff_t*)
{
    return 0;
}

void NoUnmap(thandle_t, void*, toff_t) {}

// Also serves an open that failed part way, when the TIFF handle may still be null. The handle
// goes first because its cleanup can still call the callbacks with this object.
void Free(TiffObject* object)
{
    if (object->tiff)
        TIFFCleanup(object->tiff);
    TIFFOpenOptionsFree(object->options);
    delete object;
}

bool IsGreyPalette(TIFF* tiff, std::uint16_t bits)
{
    std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    // The bound on bits comes before the shift below and keeps the entry count at 65536 or less.
    // An image without a colour map counts as not grey.
    if (bits == 0 || bits > 16 || !TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue))
        return false;
    const std::uint32_t entries = 1u << bits;
    for (std::uint32_t i = 0; i < entries; ++i)
        if (red[i] != green[i] || green[i] != blue[i])
            return false;
    return true;
}

bool ValidDepth(std::uint16_t bits)
{
    return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16;
}

}  // namespace

ErrCode OpenTiffObject(const TiffByteSource& source, bool forWriting, TiffObject** out)
{
    if (!out)
        return Fail(kErrRefused);
    *out = nullptr;
    // Reading is needed for a writing object too, because libtiff reads back earlier directories
    // when it links a new one to them.
    if (!source.read || !source.size || (forWriting && !source.write))
        return Fail(kErrRefused);
    auto* object = new (std::nothrow) TiffObject;
    if (!object)
        return Fail(kErrNoMemory);
    object->source = source;
    object->writing = forWriting;
    if (!forWriting) {
        std::uint32_t size = 0;
        // The callback's own error is handed on as it came. A writing object skips this call and
        // starts with end 0, which is what makes it begin as an empty file.
        if (ErrCode err = source.size(source.user, &size); err != kNoErr) {
            Free(object);
            return err;
        }
        object->end = size;
    }
    // These two settings hold for the whole process. They silence libtiff's default printing,
    // while the handlers set on the options below belong to this one handle.
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    object->options = TIFFOpenOptionsAlloc();
    if (!object->options) {
        Free(object);
        return Fail(kErrNoMemory);
    }
    TIFFOpenOptionsSetErrorHandlerExtR(object->options, OnError, object);
    TIFFOpenOptionsSetWarningHandlerExtR(object->options, OnWarning, nullptr);
    // A damaged directory may claim any size: no single allocation above 256 MB.
    TIFFOpenOptionsSetMaxSingleMemAlloc(object->options, tmsize_t{256} << 20);
    // The m in the read mode turns memory mapping off. Opening for reading also reads the first
    // directory, so damage there shows up as a null handle.
    object->tiff = TIFFClientOpenExt("image", forWriting ? "w" : "rm", object, SourceRead,
                                     SourceWrite, SourceSeek, SourceClose, SourceSize, NoMap,
                                     NoUnmap, object->options);
    if (!object->tiff) {
        // The flag has to be copied out before Free deletes the object.
        const bool ioFailed = object->ioFailed && forWriting;
        Free(object);
        return Fail(ioFailed ? kErrImageWrite : kErrImageDamaged);
    }
    *out = object;
    return kNoErr;
}

// The object is freed whatever the outcome, so the caller must not use it again even when an error
// is answered.
ErrCode CloseTiffObject(TiffObject* tiff, bool commit)
{
    if (!tiff)
        return kNoErr;
    ErrCode err = kNoErr;
    if (commit && tiff->writing) {
        // Without a pending layout there is no directory to write: a close straight after
        // StartNextTiffImage does not append an empty image.
        if (tiff->laidOut && !TIFFWriteDirectory(tiff->tiff))
            err = kErrImageWrite;
        if (err == kNoErr && !TIFFFlush(tiff->tiff))
            err = kErrImageWrite;
        if (tiff->ioFailed)
            err = kErrImageWrite;
    }
    Free(tiff);
    return err == kNoErr ? kNoErr : Fail(err);
}

// The search starts at the directory after the current one, so the current image is never the
// answer and a second call goes on from the last find. When one is found the object stays there,
// and facts and rows then come from it.
ErrCode SelectReducedImage(TiffObject* tiff, bool* found)
{
    if (!tiff || !found || tiff->writing)
        return Fail(kErrRefused);
    *found = false;
    const tdir_t start = TIFFCurrentDirectory(tiff->tiff);
    // At most as many directories as the file could hold, so that a loop of directories ends.
    for (std::uint32_t steps = 0; steps < 65535 && TIFFReadDirectory(tiff->tiff); ++steps) {
        std::uint32_t type = 0;
        // Only bit 0 is tested, so type 1 and type 5 both match, while type 2 does not. A
        // directory without the tag is passed over.
        if (TIFFGetField(tiff->tiff, TIFFTAG_SUBFILETYPE, &type) && (type & FILETYPE_REDUCEDIMAGE)) {
            *found = true;
            return kNoErr;
        }
    }
    // The loop has moved the object, so it goes back to where it began. If that directory no
    // longer reads, the object has no dependable current image.
    if (!TIFFSetDirectory(tiff->tiff, start))
        return Fail(kErrImageDamaged);
    return kNoErr;
}

// Fills a local copy and hands it over at the end, so a failure leaves *out as it was.
ErrCode ReadTiffFacts(TiffObject* tiff, TiffFacts* out)
{
    if (!tiff || !out)
        return Fail(kErrRefused);
    TIFF* t = tiff->tiff;
    TiffFacts facts;
    if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &facts.width) ||
        !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &facts.height) || facts.width == 0 ||
        facts.height == 0)
        return Fail(kErrImageDamaged);
    // The defaulted calls supply the TIFF default where a tag is absent: one bit per sample and
    // one sample per pixel. A zero below therefore comes from the file.
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &facts.bitsPerSample);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &facts.samplesPerPixel);
    if (facts.bitsPerSample == 0 || facts.samplesPerPixel == 0)
        return Fail(kErrImageDamaged);
    // libtiff has no default for this tag, so it is chosen from the sample count: three or more
    // samples read as RGB, fewer as min-is-black grey.
    if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &facts.photometric))
        facts.photometric = facts.samplesPerPixel >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &facts.planar);
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &facts.compression);
    TIFFGetFieldDefaulted(t, TIFFTAG_PREDICTOR, &facts.predictor);
    TIFFGetFieldDefaulted(t, TIFFTAG_SUBFILETYPE, &facts.subfileType);
    std::uint16_t extraCount = 0;
    std::uint16_t* extraKinds = nullptr;
    if (TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds))
        facts.extraSamples = extraCount;
    std::uint16_t indexed = 0;
    facts.indexed = TIFFGetField(t, TIFFTAG_INDEXED, &indexed) && indexed != 0;
    std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    facts.hasColorMap = TIFFGetField(t, TIFFTAG_COLORMAP, &red, &green, &blue) != 0;
    facts.tiled = TIFFIsTiled(t) != 0;
    facts.grey = facts.photometric == PHOTOMETRIC_MINISWHITE ||
                 facts.photometric == PHOTOMETRIC_MINISBLACK ||
                 (facts.photometric == PHOTOMETRIC_PALETTE && IsGreyPalette(t, facts.bitsPerSample));
    float x = 0, y = 0;
    if (TIFFGetField(t, TIFFTAG_XRESOLUTION, &x))
        facts.xResolution = x;
    if (TIFFGetField(t, TIFFTAG_YRESOLUTION, &y))
        facts.yResolution = y;
    *out = facts;
    return kNoErr;
}

ErrCode ReadTiffColorMap(TiffObject* tiff, std::uint16_t red[256], std::uint16_t green[256],
                         std::uint16_t blue[256])
{
    if (!tiff || !red || !green || !blue)
        return Fail(kErrRefused);
    std::uint16_t bits = 0;
    TIFFGetFieldDefaulted(tiff->tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    // The caller's arrays hold 256 entries, and 2^8 is the most that fits.
    if (bits == 0 || bits > 8)
        return Fail(kErrImageUnsupported);
    std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (!TIFFGetField(tiff->tiff, TIFFTAG_COLORMAP, &r, &g, &b))
        return Fail(kErrImageDamaged);
    // A 4-bit image copies 16 entries to each array and leaves the other 240 untouched. The source
    // arrays belong to libtiff, hence the copy.
    const std::size_t entries = std::size_t{1} << bits;
    std::memcpy(red, r, entries * sizeof *red);
    std::memcpy(green, g, entries * sizeof *green);
    std::memcpy(blue, b, entries * sizeof *blue);
    return kNoErr;
}

ErrCode SetTiffLayout(TiffObject* tiff, const TiffLayout& layout)
{
    if (!tiff || !tiff->writing || tiff->laidOut)
        return Fail(kErrRefused);
    // Extra samples are counted within samplesPerPixel, so at least one real sample must remain: 4
    // with 1 extra passes, 1 with 1 extra does not. The limit of 8 is the size of the kinds array
    // below.
    if (layout.width == 0 || layout.height == 0 || layout.samplesPerPixel <= layout.extraSamples ||
        layout.extraSamples > 8 ||
        !ValidDepth(layout.bitsPerSample) ||
        (layout.predictor != 1 && layout.compression != COMPRESSION_LZW) ||
        (layout.photometric == PHOTOMETRIC_PALETTE &&
         (!layout.red || !layout.green || !layout.blue || layout.bitsPerSample > 8)))
        return Fail(kErrImageBadImage);
    TIFF* t = tiff->tiff;
    // Order matters in this function. The predictor tag is known to libtiff only once the
    // compression is set, the default strip size is worked out from the row size, and the colour
    // map's length follows from the bits per sample.
    bool ok = TIFFSetField(t, TIFFTAG_IMAGEWIDTH, layout.width) &&
              TIFFSetField(t, TIFFTAG_IMAGELENGTH, layout.height) &&
              TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, layout.bitsPerSample) &&
              TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, layout.samplesPerPixel) &&
              TIFFSetField(t, TIFFTAG_PHOTOMETRIC, layout.photometric) &&
              TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(t, TIFFTAG_COMPRESSION, layout.compression) &&
              TIFFSetField(t, TIFFTAG_SUBFILETYPE, layout.subfileType);
    if (ok && layout.predictor != 1)
        ok = TIFFSetField(t, TIFFTAG_PREDICTOR, layout.predictor);
    if (ok)
        ok = TIFFSetField(t, TIFFTAG_ROWSPERSTRIP,
                          layout.rowsPerStrip ? layout.rowsPerStrip
                                              : TIFFDefaultStripSize(t, 0));
    if (ok && layout.extraSamples > 0) {
        const std::uint16_t kinds[8] = {};  // EXTRASAMPLE_UNSPECIFIED
        ok = TIFFSetField(t, TIFFTAG_EXTRASAMPLES, layout.extraSamples, kinds);
    }
    if (ok && layout.photometric == PHOTOMETRIC_PALETTE)
        ok = TIFFSetField(t, TIFFTAG_COLORMAP, layout.red, layout.green, layout.blue);
    if (ok && layout.xResolution > 0 && layout.yResolution > 0)
        ok = TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(layout.xResolution)) &&
             TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(layout.yResolution)) &&
             TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    if (!ok)
        return Fail(kErrImageBadImage);
    tiff->laidOut = true;
    return kNoErr;
}

ErrCode StartNextTiffImage(TiffObject* tiff)
{
    if (!tiff || !tiff->writing || !tiff->laidOut)
        return Fail(kErrRefused);
    // Writing the directory also leaves libtiff with a fresh one, so no tag of the finished image
    // carries over.
    if (!TIFFWriteDirectory(tiff->tiff) || tiff->ioFailed)
        return Fail(kErrImageWrite);
    tiff->laidOut = false;
    return kNoErr;
}

// Rounds up to whole bytes: 10 pixels of one 1-bit sample give (10 + 7) / 8 = 2. Widening the
// width first makes the product 64-bit, where even the largest field values fit.
std::uint64_t TiffRowBytes(const TiffFacts& facts)
{
    return (std::uint64_t{facts.width} * facts.bitsPerSample * facts.samplesPerPixel + 7) / 8;
}

ErrCode ReadTiffRow(TiffObject* tiff, std::uint32_t row, std::uint8_t* out, std::uint64_t size)
{
    if (!tiff || !out || tiff->writing)
        return Fail(kErrRefused);
    TiffFacts facts;
    // Read anew for each row, so that the checks match the current directory even after
    // SelectReducedImage has moved the object.
    if (ErrCode err = ReadTiffFacts(tiff, &facts); err != kNoErr)
        return err;
    // Planar data with a single sample is laid out just like chunky data, so it is let through.
    if (facts.tiled || (facts.planar != PLANARCONFIG_CONTIG && facts.samplesPerPixel > 1))
        return Fail(kErrImageUnsupported);
    if (row >= facts.height)
        return Fail(kErrImageDamaged);
    // libtiff writes its own scanline size into the buffer, which need not equal the computed one,
    // so the buffer must hold both.
    if (size < TiffRowBytes(facts) || static_cast<std::uint64_t>(TIFFScanlineSize64(tiff->tiff)) > size)
        return Fail(kErrRefused);
    if (TIFFReadScanline(tiff->tiff, out, row, 0) < 0)
        return Fail(kErrImageDamaged);
    return kNoErr;
}

// The caller's buffer must hold a full scanline as libtiff counts it from the layout, since that
// many bytes are copied without a length to check against.
ErrCode WriteTiffRow(TiffObject* tiff, std::uint32_t row, const std::uint8_t* bytes)
{
    if (!tiff || !bytes || !tiff->writing || !tiff->laidOut)
        return Fail(kErrRefused);
    // libtiff's writer takes a buffer it may use as scratch (the predictor works in place).
    const tmsize_t rowBytes = TIFFScanlineSize(tiff->tiff);
    if (rowBytes <= 0)
        return Fail(kErrImageBadImage);
    std::unique_ptr<std::uint8_t[]> scratch(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(rowBytes)]);
    if (!scratch)
        return Fail(kErrNoMemory);
    std::memcpy(scratch.get(), bytes, static_cast<std::size_t>(rowBytes));
    // Rows are gathered in libtiff's strip buffer, so a callback failure may belong to earlier
    // rows than this one.
    if (TIFFWriteScanline(tiff->tiff, scratch.get(), row, 0) < 0 || tiff->ioFailed)
        return Fail(kErrImageWrite);
    return kNoErr;
}

// The text lives inside the object, so the pointer is good only until CloseTiffObject.
const char* TiffObjectError(const TiffObject* tiff)
{
    return tiff ? tiff->error : "";
}

}  // namespace lc::image
