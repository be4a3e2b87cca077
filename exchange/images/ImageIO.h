// The image I/O callback: every byte an image object reads or writes goes through ImVio with
// an I/O record that says where the bytes live: an open file, a block of memory, or a byte
// array held as a store list (one byte per element) in the publication.
//
//   IMAGEIOREC io{};
//   io.callback = &ImVio;
//   io.kind = kImageIoMemory;  io.memory = bytes;  io.memorySize = size;
//   std::uint32_t length = 0;
//   lc::ErrCode err = ImVio(kImVioSize, &io, 0, 0, nullptr, &length);
//
// A read answers kErrImageShortRead when fewer bytes than asked could be had (the end of the
// source inside the range, a failing element access): the bytes that were there are copied and
// the rest of the buffer is left as it was, so a caller never decodes stale bytes as data.
// A write into a memory block that does not fit in it answers kErrImageIoFailed (the block
// never grows; what fits is written), so an image cut short is never passed off as written.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <cstddef>
#include <cstdint>

inline constexpr lc::ErrCode kErrImageShortRead = 28993;

inline constexpr std::uint16_t kImVioRead = 1;
inline constexpr std::uint16_t kImVioWrite = 2;
inline constexpr std::uint16_t kImVioSize = 3;

inline constexpr std::uint16_t kImageIoFile = 1;
inline constexpr std::uint16_t kImageIoMemory = 2;
inline constexpr std::uint16_t kImageIoStore = 3;

// Files move in chunks of this many bytes; store arrays grow by this many elements.
inline constexpr std::uint32_t kImageIoChunk = 0x4000;

struct IMAGEIOREC;
using ImVioProc = lc::ErrCode (*)(std::uint16_t op, IMAGEIOREC* io, std::uint32_t offset,
                                  std::uint32_t count, void* buffer, std::uint32_t* size);

// The I/O record (in memory only; callers may put it at the start of a larger open record).
struct IMAGEIOREC {
    ImVioProc callback;
    std::uint16_t kind;           // 1 file, 2 memory block, 3 store byte array
    int file;                     // kind 1: an open file descriptor
    std::uint8_t* memory;         // kind 2: the first byte of the block
    HSTORELIST list;              // kind 3: the open list holding the bytes
    std::uint32_t memorySize;     // kind 2: the block's size in bytes
    char typeCode[4];             // the image's file-type code, read by the open code
};

// The callback: read, write or size. 0xFFFF (kErrRefused) for another operation, another
// source kind or a null record; kErrImageShortRead as above; the file's or store's code.
[[nodiscard]] lc::ErrCode ImVio(std::uint16_t op, IMAGEIOREC* io, std::uint32_t offset,
                                std::uint32_t count, void* buffer, std::uint32_t* size);

// The operations of each kind.
[[nodiscard]] lc::ErrCode ImageSourceRead(IMAGEIOREC* io, std::uint32_t offset,
                                          std::uint32_t count, void* buffer);
[[nodiscard]] lc::ErrCode ImageSourceWrite(IMAGEIOREC* io, std::uint32_t offset,
                                           std::uint32_t count, const void* buffer);
[[nodiscard]] lc::ErrCode ImageSourceSize(IMAGEIOREC* io, std::uint32_t* size);

// File transfer in chunks of kImageIoChunk: a read that meets the end of the file copies what
// is there and answers kErrImageShortRead; a failing transfer answers kErrImageIoFailed.
inline constexpr lc::ErrCode kErrImageIoFailed = 28994;
[[nodiscard]] lc::ErrCode ReadFileChunked(int file, std::uint32_t offset, std::uint32_t count,
                                          void* buffer);
[[nodiscard]] lc::ErrCode WriteFileChunked(int file, std::uint32_t offset, std::uint32_t count,
                                           const void* buffer);

// A store byte array: a read past the list's end or whose element access fails copies what it
// could and answers kErrImageShortRead (or the store's code of the access); a write grows the
// list by kImageIoChunk elements at a time as long as the offset is at or past its end, so its
// length is the end of the last step.
[[nodiscard]] lc::ErrCode ReadStoreBytes(HSTORELIST list, std::uint32_t offset,
                                         std::uint32_t count, void* buffer);
[[nodiscard]] lc::ErrCode WriteStoreBytes(HSTORELIST list, std::uint32_t offset,
                                          std::uint32_t count, const void* buffer);
