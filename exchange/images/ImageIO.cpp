/*
 * Moves bytes between a caller's buffer and an image source that is a file, a memory block or a
 * store list. ImVio picks the operation, the ImageSource functions pick the kind of source, and
 * the file and store helpers do the transfer in steps. Offsets are absolute and no position is
 * kept between calls. The ends of the sources differ: a read past the end is short, a write to a
 * store list makes the list longer, and a write to a memory block is cut off.
 */
#include "exchange/images/ImageIO.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

// Uses pread, so the descriptor's own position is neither used nor moved. A count of 0x9000 is
// read as 0x4000, 0x4000 and 0x1000 bytes; a count of 0 succeeds without touching the file.
lc::ErrCode ReadFileChunked(int file, std::uint32_t offset, std::uint32_t count, void* buffer)
{
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (count > 0) {
        const std::uint32_t chunk = std::min(count, kImageIoChunk);
        ssize_t got = 0;
        // EINTR means a signal came before any byte was read, so the same chunk is simply asked
        // for again.
        do {
            got = ::pread(file, out, chunk, static_cast<off_t>(offset));
        } while (got < 0 && errno == EINTR);
        if (got < 0)
            return lc::Fail(kErrImageIoFailed);
        // At the end of the file pread answers 0, which lands here as well. Any count below the
        // chunk is taken as the end, with no second try for the remainder.
        if (static_cast<std::uint32_t>(got) < chunk)
            // The file ends inside the range: what was there is copied, the rest is not data.
            return lc::Fail(kErrImageShortRead);
        out += chunk;
        offset += chunk;
        count -= chunk;
    }
    return lc::kNoErr;
}

lc::ErrCode WriteFileChunked(int file, std::uint32_t offset, std::uint32_t count,
                             const void* buffer)
{
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    while (count > 0) {
        const std::uint32_t chunk = std::min(count, kImageIoChunk);
        std::uint32_t done = 0;
        // pwrite may take fewer bytes than it was given, so this loop carries on from done until
        // the chunk is complete.
        while (done < chunk) {
            const ssize_t put = ::pwrite(file, in + done, chunk - done,
                                         static_cast<off_t>(offset) + done);
            if (put < 0 && errno == EINTR)
                continue;
            // A result of 0 counts as a failure, because done would not advance and the loop would
            // never end.
            if (put <= 0)
                return lc::Fail(kErrImageIoFailed);
            done += static_cast<std::uint32_t>(put);
        }
        in += chunk;
        offset += chunk;
        count -= chunk;
    }
    return lc::kNoErr;
}

// Each element is one byte, so the offset is also the element index. An access yields a run of
// bytes from start to end, and the copy goes on run by run: with 300 bytes wanted and 100 left in
// the first run, 100 are copied and the next access begins at offset + 100.
lc::ErrCode ReadStoreBytes(HSTORELIST list, std::uint32_t offset, std::uint32_t count,
                           void* buffer)
{
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (count > 0) {
        // Tested before each access, since the last run may have ended exactly at the end of the
        // list.
        if (offset >= FSGetListElementCount(list))
            return lc::Fail(kErrImageShortRead);
        std::uint8_t* start = nullptr;
        std::uint8_t* end = nullptr;
        if (lc::ErrCode err = FSReadElement(list, static_cast<std::int32_t>(offset), &start, &end);
            err != lc::kNoErr)
            return err;
        // An empty run would leave count unchanged and repeat forever, so it ends the read; the
        // element is released first.
        if (!start || !end || end <= start) {
            lc::IgnoreCode(FSReleaseElement(list), "the short read is answered");
            return lc::Fail(kErrImageShortRead);
        }
        const std::uint32_t run = std::min<std::uint32_t>(count, static_cast<std::uint32_t>(end - start));
        std::memcpy(out, start, run);
        lc::IgnoreCode(FSReleaseElement(list), "a read changes nothing");
        out += run;
        offset += run;
        count -= run;
    }
    return lc::kNoErr;
}

lc::ErrCode WriteStoreBytes(HSTORELIST list, std::uint32_t offset, std::uint32_t count,
                            const void* buffer)
{
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    while (count > 0) {
        // Tested again for each run, as the range may start inside the list and go past its end.
        // Writing at offset 0x5000 into an empty list inserts two steps, giving 0x8000 elements;
        // those in front of the offset are not filled by this write.
        while (offset >= FSGetListElementCount(list)) {
            std::uint8_t* first = nullptr;
            if (lc::ErrCode err = FSInsertElements(list, -2, kImageIoChunk, 0, &first);
                err != lc::kNoErr)
                return err;
        }
        std::uint8_t* start = nullptr;
        std::uint8_t* end = nullptr;
        if (lc::ErrCode err = FSReadElement(list, static_cast<std::int32_t>(offset), &start, &end);
            err != lc::kNoErr)
            return err;
        if (!start || !end || end <= start) {
            lc::IgnoreCode(FSReleaseElement(list), "the failure is answered");
            return lc::Fail(kErrStoreNoElement);
        }
        const std::uint32_t run = std::min<std::uint32_t>(count, static_cast<std::uint32_t>(end - start));
        std::memcpy(start, in, run);
        // The block is marked while the element is still held, because the mark goes by the list's
        // current block. The release runs even when the mark fails, and the mark's error is
        // answered first.
        FSSetListChanged(list);
        lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(list));
        const lc::ErrCode released = FSReleaseElement(list);
        if (err == lc::kNoErr)
            err = released;
        if (err != lc::kNoErr)
            return err;
        in += run;
        offset += run;
        count -= run;
    }
    return lc::kNoErr;
}

lc::ErrCode ImageSourceRead(IMAGEIOREC* io, std::uint32_t offset, std::uint32_t count,
                            void* buffer)
{
    if (!io || (!buffer && count > 0))
        return lc::Fail(lc::kErrRefused);
    switch (io->kind) {
    case kImageIoFile:
        return ReadFileChunked(io->file, offset, count, buffer);
    case kImageIoMemory: {
        // An offset past the end gives 0 instead of a wrapped difference. With a block of 100
        // bytes, offset 90 and count 20, there is 10: ten bytes are copied and the answer is a
        // short read.
        const std::uint32_t there = offset < io->memorySize ? io->memorySize - offset : 0;
        const std::uint32_t run = std::min(count, there);
        if (run > 0)
            std::memcpy(buffer, io->memory + offset, run);
        return run == count ? lc::kNoErr : lc::Fail(kErrImageShortRead);
    }
    case kImageIoStore:
        return ReadStoreBytes(io->list, offset, count, buffer);
    default:
        return lc::Fail(lc::kErrRefused);
    }
}

lc::ErrCode ImageSourceWrite(IMAGEIOREC* io, std::uint32_t offset, std::uint32_t count,
                             const void* buffer)
{
    if (!io || (!buffer && count > 0))
        return lc::Fail(lc::kErrRefused);
    switch (io->kind) {
    case kImageIoFile:
        return WriteFileChunked(io->file, offset, count, buffer);
    case kImageIoMemory: {
        // The block never grows: bytes past its end are not written, and a write that does
        // not fit says so, so that an image cut short is never taken for a whole one.
        const std::uint32_t there = offset < io->memorySize ? io->memorySize - offset : 0;
        const std::uint32_t run = std::min(count, there);
        if (run > 0)
            std::memcpy(io->memory + offset, buffer, run);
        return run == count ? lc::kNoErr : lc::Fail(kErrImageIoFailed);
    }
    case kImageIoStore:
        return WriteStoreBytes(io->list, offset, count, buffer);
    default:
        return lc::Fail(lc::kErrRefused);
    }
}

// When the answer is an error, *size is left as it was.
lc::ErrCode ImageSourceSize(IMAGEIOREC* io, std::uint32_t* size)
{
    if (!io || !size)
        return lc::Fail(lc::kErrRefused);
    switch (io->kind) {
    case kImageIoFile: {
        // Sizes are 32-bit throughout this interface, so a file of 4 GiB or more is reported as
        // 0xFFFFFFFF.
        struct stat st {};
        if (::fstat(io->file, &st) != 0)
            return lc::Fail(kErrImageIoFailed);
        *size = static_cast<std::uint32_t>(std::min<off_t>(st.st_size, 0xFFFFFFFF));
        return lc::kNoErr;
    }
    case kImageIoMemory:
        *size = io->memorySize;
        return lc::kNoErr;
    case kImageIoStore:
        *size = FSGetListElementCount(io->list);
        return lc::kNoErr;
    default:
        return lc::Fail(lc::kErrRefused);
    }
}

// Has the signature of ImVioProc, so that it can serve as a record's callback. Reads and writes
// ignore size; the size operation ignores offset, count and buffer.
lc::ErrCode ImVio(std::uint16_t op, IMAGEIOREC* io, std::uint32_t offset, std::uint32_t count,
                  void* buffer, std::uint32_t* size)
{
    switch (op) {
    case kImVioRead:
        return ImageSourceRead(io, offset, count, buffer);
    case kImVioWrite:
        return ImageSourceWrite(io, offset, count, buffer);
    case kImVioSize:
        return ImageSourceSize(io, size);
    default:
        return lc::Fail(lc::kErrRefused);
    }
}
