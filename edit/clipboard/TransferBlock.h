// The object transfer block: the program's private clipboard format for page objects. It
// carries every record of an internal clipboard context (objects, frame contents, stories,
// links, fonts, colours, inks, styles, layers and the further list slots) together with the
// lists those records name, so that another instance can rebuild them in a context of its own.
//
//   std::vector<std::uint8_t> block;
//   if (lc::ErrCode err = WriteTransferBlock(*slot, &block); err != lc::kNoErr) return err;
//   ... the block goes onto the system clipboard; later, perhaps in another process ...
//   lc::ErrCode err = ReadTransferBlock(block.data(), block.size(), dest);
//
// Layout (little-endian): a 394-byte header, the records of every entry one after the other,
// then the table of 13-byte entries. Header:
//   0    4    offset of the entry table (= end of the record data; 394 with no data)
//   4    2    number of entries, entry 0 included
//   6    2    signature 0xAC84
//   8    2    the source store's format version (only the high byte must match)
//   10   2    context flags (kSlotContentFlags of the source; the reader adds the group bit)
//   10+k 2    for the list slot at offset k of PUBCONTEXT (6 objects, 8 stories, 10 fonts,
//             12 links, 14 styles, 16 colours, 18 inks, 20, 22 layers, 62, 64 transforms,
//             66, 78 rule sets, 84 frame contents): its entry number; -1 none
//   102  292  file spec of the object-pool file when an embedded object was copied; else 0
// Entry: kind (record type; 255 the header) u8, record size u16, offset of the first record
// u32, record count u32, destination list id u16 (-1 in the block; the reader's own mark).
// Entry 0 is {255, 394, 0, 1, -1}. List ids inside records (objects' point, wrap and graphic
// lists, stories' streams, links' lists, inline objects' records) are entry numbers while in
// the block.
//
// Every count, offset and reference of a block is checked against the block's real size
// before anything is read from it or placed in the destination; a bad block is refused with
// kErrTransferBlock and the destination is as it was.
#pragma once

#include "platform/base/ErrCode.h"
#include "store/PubContext.h"
#include "store/services/ExchangeServices.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::size_t kTransferHeaderSize = 394;
inline constexpr std::size_t kTransferEntrySize = 13;
inline constexpr std::uint16_t kTransferSignature = 0xAC84;
inline constexpr std::size_t kTransferPoolSpecAt = 102;
// A wrong, oversized or inconsistent block (also a copy past a stream's limit).
inline constexpr lc::ErrCode kErrTransferBlock = 6024;

// The record types that name other lists, and how many of each one block may carry (each
// stream's bytes stay within 65,535).
inline constexpr std::uint8_t kTransferLinkType = 16;
inline constexpr std::uint8_t kTransferInlineType = 18;
inline constexpr std::uint8_t kTransferObjectType = 25;
inline constexpr std::uint8_t kTransferStoryType = 26;
// The size of a link record (kind kTransferLinkType).
inline constexpr std::size_t kTransferLinkRecordSize = 332;
// The byte offsets of the list ids a record of one of those kinds names (the record at
// `record`, of the kind's size); none for other kinds.
[[nodiscard]] std::vector<std::size_t> TransferListFields(std::uint8_t kind,
                                                          const std::uint8_t* record);
inline constexpr std::uint32_t kTransferMostLinks = 197;
inline constexpr std::uint32_t kTransferMostInlines = 222;
inline constexpr std::uint32_t kTransferMostObjects = 254;
inline constexpr std::uint32_t kTransferMostStories = 1638;

// What writes and reads the object pool of embedded objects: the pool of the source
// publication written into `path` (a file made for it in the clipboard folder), and a pool
// file read into the destination. Null: a block with an embedded object cannot be written
// (kErrRefused) or read (kErrRefused, everything placed removed again). A pool that cannot be
// written (the hook or its file fails) leaves the embedded objects and their link records out
// of the block; everything else is written.
struct TransferPoolHooks {
    lc::ErrCode (*writePool)(const PUBCONTEXT& source, const char* path) = nullptr;
    lc::ErrCode (*readPool)(const char* path, PUBCONTEXT* dest, const TransferObjectId* ids,
                            std::size_t count) = nullptr;
};
// The program's pool hooks: the exchange services' transfer-pool entries.
[[nodiscard]] TransferPoolHooks ProgramPoolHooks();

// Flattens `source` into *block (replaced). On failure *block is empty.
[[nodiscard]] lc::ErrCode WriteTransferBlock(const PUBCONTEXT& source,
                                             std::vector<std::uint8_t>* block,
                                             const TransferPoolHooks& pool = {});
// Rebuilds the records of a block in `dest` (inserted before the records its lists hold);
// every list a record names is made anew in dest's store. 0 or the first failure's code, after
// which only what this read placed is removed again.
[[nodiscard]] lc::ErrCode ReadTransferBlock(const std::uint8_t* block, std::size_t size,
                                            PUBCONTEXT* dest,
                                            const TransferPoolHooks& pool = {});

// The folder of the clipboard's pool files: a folder of this user's own (mode 0700) under
// the temporary folder, made when missing. kErrTempFolderUnusable when it cannot be made or
// is not a plain folder of ours with that mode.
[[nodiscard]] lc::ErrCode ClipboardPoolFolder(std::string* folder);
// A new, uniquely named, empty pool file in that folder; its path.
[[nodiscard]] lc::ErrCode MakeClipboardPoolFile(std::string* path);
// Whether `path` names a pool file of ours: a plain file (no link) of this user directly in
// the clipboard folder whose name MakeClipboardPoolFile gives.
[[nodiscard]] bool IsClipboardPoolFile(const std::string& path);
// The pool files this program's clipboard holds are deleted: called when the clipboard no
// longer holds this program's copy.
void ReleaseClipboardPoolFiles();
// Deletes the pool files in the clipboard folder that no running program holds and that were
// not written within the last minute (those of programs that have ended, and copies a
// clipboard manager kept after its program ended): called when this program takes the
// clipboard with a new copy, which replaces whatever the clipboard held.
void SweepClipboardPoolFiles();
