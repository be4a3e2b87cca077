// Which pages a job prints and the names of the files a job writes one per page.
//
//   const std::int32_t pages = CountPagesToPrint(record, first, count);
//   char name[32];
//   MakePageFileName(name, sizeof name, "Brochure", first + count - 1, page, kPageFileEach);
#pragma once

#include "print/PrintRecord.h"

#include <cstddef>
#include <cstdint>

// Program strings of the file names: the base of an untitled publication and the extensions.
inline constexpr std::uint32_t kUntitledFileString = 10031;
inline constexpr std::uint32_t kFileExtensionString = 10156;
inline constexpr std::uint32_t kPageFileExtensionString = 10157;
inline constexpr std::uint32_t kPlateFileExtensionString = 10158;

// Name kinds: one file per page (the page number in the name), and the other whole-job kind.
inline constexpr int kPageFileEach = 1;
inline constexpr int kPageFilePlates = 2;

// Per-page names are at most this long (base, number and extension).
inline constexpr std::size_t kPageFileNameLength = 12;

// The pages the job of `record` prints from a publication of `count` pages from `first`: all
// of them or the ranges of its page-range text, halved for odd or even pages only.
std::int32_t CountPagesToPrint(const PRINTREC& record, std::int16_t first, std::int16_t count);

// The extension of a name kind (program string 10157, 10158 or 10156).
void GetFileKindSuffix(char* out, std::size_t size, int kind);

// The file name of `page`: `base` (a publication's file name without folder or extension;
// null or empty for an untitled one, string 10031) with, for kPageFileEach, "_" and the page
// number in as many digits as `lastPage` needs (two at least from 10, up to four) and its
// extension, the base cut so that the whole is at most 12 bytes and never inside a
// double-byte character; other kinds append their extension to the whole base.
void MakePageFileName(char* out, std::size_t size, const char* base, std::int16_t lastPage,
                      std::int16_t page, int kind);
