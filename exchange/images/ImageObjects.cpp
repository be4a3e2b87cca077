/*
 * Opens, closes and describes TIFF images whose bytes come from an I/O record. The open wraps the
 * record in a TiffByteSource with three small functions that forward to its callback, so the image
 * library does not deal with the kind of source. That source points at the caller's record rather
 * than a copy, so the record must stay in place while the library may still call back. Objects
 * from OpenImageFileObject go back through CloseImageFileObject with the same kind, which decides
 * whether a commit has any effect.
 */
#include "exchange/images/ImageObjects.h"

#include <cstring>

namespace {

IMAGEIOREC* IoOf(void* user)
{
    return static_cast<IMAGEIOREC*>(user);
}

lc::ErrCode ReadThroughCallback(void* user, std::uint32_t offset, std::uint32_t count, void* buffer)
{
    return IoOf(user)->callback(kImVioRead, IoOf(user), offset, count, buffer, nullptr);
}

lc::ErrCode WriteThroughCallback(void* user, std::uint32_t offset, std::uint32_t count,
                                 const void* buffer)
{
    // The callback's buffer is shared by reads and writes; a write only reads it.
    return IoOf(user)->callback(kImVioWrite, IoOf(user), offset, count, const_cast<void*>(buffer),
                                nullptr);
}

lc::ErrCode SizeThroughCallback(void* user, std::uint32_t* size)
{
    return IoOf(user)->callback(kImVioSize, IoOf(user), 0, 0, nullptr, size);
}

// All four bytes count, so "TIF" followed by a space does not match. Four zero bytes match too,
// standing for a code that was not set.
bool IsTiffCode(const char code[4])
{
    static constexpr char kTiff[4] = {'T', 'I', 'F', '\0'};
    static constexpr char kNone[4] = {};
    return std::memcmp(code, kTiff, 4) == 0 || std::memcmp(code, kNone, 4) == 0;
}

}  // namespace

lc::ErrCode OpenImageFileObject(std::uint16_t kind, IMAGEOPENREC* open,
                                lc::image::TiffObject** image, bool lowResolution,
                                lc::image::TiffObject** subImage)
{
    // Both results are cleared before the checks, so a refused call also leaves them null.
    if (image)
        *image = nullptr;
    if (subImage)
        *subImage = nullptr;
    if (!open || !image || kind < kImageOpenCreate || kind > kImageOpenTags ||
        (lowResolution && !subImage))
        return lc::Fail(lc::kErrRefused);
    open->io.callback = &ImVio;
    if (!IsTiffCode(open->io.typeCode))
        return lc::Fail(kErrImageNotTiff);
    // One byte is enough to test here: a code that passed IsTiffCode and starts with 0 is zero
    // throughout.
    if (open->io.typeCode[0] == '\0')
        std::memcpy(open->io.typeCode, "TIF", 4);

    lc::image::TiffByteSource source;
    source.user = &open->io;
    source.read = &ReadThroughCallback;
    source.write = &WriteThroughCallback;
    source.size = &SizeThroughCallback;
    const bool writing = kind == kImageOpenCreate || kind == kImageOpenWrite;
    if (lc::ErrCode err = lc::image::OpenTiffObject(source, writing, image); err != lc::kNoErr)
        return err;
    // For the writing kinds lowResolution is ignored and *subImage stays null.
    if (lowResolution && !writing) {
        // The reduced image gets an object of its own, because selecting it changes what the
        // object stands for and *image has to stay on the main picture. Finding no reduced image
        // is a success with a null child.
        lc::image::TiffObject* child = nullptr;
        lc::ErrCode err = lc::image::OpenTiffObject(source, false, &child);
        bool found = false;
        if (err == lc::kNoErr)
            err = lc::image::SelectReducedImage(child, &found);
        if (err != lc::kNoErr || !found) {
            lc::IgnoreCode(lc::image::CloseTiffObject(child, false), "read only");
            child = nullptr;
        }
        // A failure with the child also closes the main image, so the caller has nothing to close
        // after an error.
        if (err != lc::kNoErr) {
            lc::IgnoreCode(lc::image::CloseTiffObject(*image, false), "read only");
            *image = nullptr;
            return err;
        }
        *subImage = child;
    }
    return lc::kNoErr;
}

lc::ErrCode CloseImageFileObject(std::uint16_t kind, lc::image::TiffObject* image,
                                 lc::image::TiffObject* subImage, bool commit)
{
    const bool writing = kind == kImageOpenCreate || kind == kImageOpenWrite;
    // Both results are taken before either is looked at, so a failing sub-image does not keep the
    // main image open. For the reading kinds commit is dropped.
    const lc::ErrCode sub = lc::image::CloseTiffObject(subImage, commit && writing);
    const lc::ErrCode whole = lc::image::CloseTiffObject(image, commit && writing);
    return sub != lc::kNoErr ? sub : whole;
}

lc::ErrCode GetImageFlags(lc::image::TiffObject* image, std::uint8_t* flags)
{
    if (!image || !flags)
        return lc::Fail(lc::kErrRefused);
    lc::image::TiffFacts facts;
    if (lc::ErrCode err = lc::image::ReadTiffFacts(image, &facts); err != lc::kNoErr)
        return err;
    // An 8-bit grey image with photometric 1, no colour map and no extra samples gives 0x01 + 0x40
    // + 0x80 = 0xC1.
    std::uint8_t byte = static_cast<std::uint8_t>(facts.photometric & 0x0F);
    if (facts.indexed || facts.hasColorMap)
        byte |= 0x10;
    if (facts.extraSamples > 0)
        byte |= 0x20;
    if (facts.bitsPerSample > 1)
        byte |= 0x40;
    if (facts.grey)
        byte |= 0x80;
    *flags = byte;
    return lc::kNoErr;
}
