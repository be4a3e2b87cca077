// Creating, storing and freeing page-object records: a new record of a kind with the
// publication's defaults, storing a record built elsewhere, adding a drawn object with its
// selection, the text tool's new text blocks, the bounds of lines, releasing what an object
// owns, and deleting a page's whole object list. Every stored object is announced to the
// plug-ins with event 87.
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <cstdint>

struct PUBCONTEXT;
struct SEGMENT;
struct SEGREF;

// The plug-in event sent for every stored object (code 1) and for a new group (code 257).
inline constexpr std::int32_t kEventObjectStored = 87;
inline constexpr std::uint16_t kObjectStoredCode = 1;
inline constexpr std::uint16_t kGroupStoredCode = 257;

#pragma pack(push, 1)
// Its data block, 12 bytes.
struct ObjectStoredEvent {
    std::int16_t listId;
    std::int32_t index;
    std::uint16_t code;
    std::int32_t key;
};
#pragma pack(pop)
static_assert(sizeof(ObjectStoredEvent) == 12);

// Releases what the object owns: a frame's content (recursively), a text block's text, its
// point lists, transform, links and graphic data, as listsToo and full say; the record itself
// stays where it is. ctx null: the current publication. The first store code.
[[nodiscard]] lc::ErrCode FreeSegmentContents(PUBCONTEXT* ctx, SEGMENT* seg, bool listsToo,
                                              bool full);

// Stores a copy of `source` in `list` at the current layer's insertion index; *out (when not
// null) the new record, locked. kErrRefused (0xFFFF) for kind 0, kinds above 15 and records
// marked deleted.
[[nodiscard]] lc::ErrCode StoreNewSegment(HSTORELIST list, const SEGMENT* source, SEGMENT** out);
