// Line images kept from one drawing to the next: a line piece is imaged once and drawn from
// its kept image until something it was built from changes. Building an image measures every
// character through the fonts and the view transform; reading the inputs back is a small part
// of that, so each image is kept under everything it was built from:
//
//   - the story (store and id), the piece's first position, its line record, rectangle and
//     block record, the storage's drawing flags;
//   - the bytes of its characters and of the run records (type, paragraph, tab, inline
//     object, link marker, range attribute, character feature) that reach over it, with the
//     offset into the first of each: an image holds the stamps of those eight lists
//     (FSListStamp) and a 64-bit digest of the bytes; while the stamps are the same the bytes
//     are not read, and when a list changed the digest is taken again and compared, so that
//     an edit rebuilds only the lines whose bytes it changed. A write through a pointer
//     counts once it is marked (FSMarkModified) or flushed, as every edit of a story does;
//   - the output: its information context, the current view transform's scale and what the
//     view table's conversion makes of the distance between two page points, the target
//     device word; not the view's origin: a kept image is moved to where the origin lies now
//     (its line's left x and baseline, the only device positions an image holds), so that a
//     scroll draws the lines it brings in from their kept images;
//   - a generation that the program-wide inputs move on when they change (DiscardLineImages:
//     the font caches flushed, the publication's devices set, the track table or the rule
//     files let go).
//
// A text edit marks the line runs it touches and composition writes the lines again (what an
// edit invalidates, compose/DESIGN.md): either changes the record or the bytes the image is
// kept under, so the next drawing builds the image again. Lines holding a page number (whose
// text depends on the page the block lies on) are built at every drawing.
//
//   KeptLine kept;
//   if (!KeptImageOfLine(storage, line, pos, rect, block, &kept)) ...   // greeked, as a failed
//   ... draw &kept.header ...                                          // build; the arrays
//                                                                      // live while `kept` does
//
// The cache holds at most kLineImageCacheBytes; when a new image would pass that, the least
// recently drawn images go, down to seven eighths of the bound.
#pragma once

#include "compose/ComposedRecords.h"
#include "compose/LineImage.h"

#include "foundation/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <memory>

struct StoryStorage;

inline constexpr std::size_t kLineImageCacheBytes = std::size_t{48} << 20;

// A kept image as one drawing uses it: the image, and its header with the line moved to where
// the view's origin puts it now (the header's array places are the image's).
struct KeptLine {
    std::shared_ptr<KeptLineImage> image;
    LineImageHeader header{};
};

// The kept image of a piece (built now when none is kept under the same inputs); false when
// it cannot be built (no memory, a store error). Arguments as BuildLineImage's.
[[nodiscard]] bool KeptImageOfLine(StoryStorage* storage, const LineRecord& line,
                                   std::int32_t firstPos, const ShortRect& rect,
                                   const StoryBlockRecord& block, KeptLine* out);

// Every kept image goes: a program-wide input of the builder changed.
void DiscardLineImages();

// What the cache holds, and how often it built (tests, benchmarks).
struct LineImageCacheStats {
    std::size_t images = 0;
    std::size_t bytes = 0;
    std::uint64_t builds = 0;   // images built since the program started
    std::uint64_t hits = 0;     // images drawn from the cache
};
[[nodiscard]] LineImageCacheStats GetLineImageCacheStats();
