// Hyper-content in the publication file: the items of a context as big-endian records in the
// stream "ObjectPool/HyperContent/ObjectList" of the publication's compound file (for the
// publication that holds the internal clipboard, "ClipboardObjectList" and the slot number).
//
// Stream: {count, 100000}, then per item {size, record}; every word most significant byte
// first. Record: version (100000), id, kind, nameLocked, linksLocked, listed, movedDest,
// movedLink, movedStor, source {kind, key, id}, name and NUL, link count, partner ids.
// A stream whose second word is below 100000 is of the older layout (no version word; records
// of id, kind, nameLocked, linksLocked, listed, source, name, links).
//
// Reading trusts nothing in the stream: sizes are bounded by the bytes left, names by their
// record, counts by the bytes left. A damaged stream gives 25412 (short) or 25000 (wrong
// version, ids 0, repeated or missing partners) and keeps the items read before the damage;
// the context is then marked LoadIncomplete and its saves leave the stream as it is.
#pragma once

#include "hyperlinks/HyperContent.h"

#include "platform/ole/Storage.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::uint32_t kHcmFormatVersion = 100000;
inline constexpr const char* kHcmPoolStorage = "ObjectPool";
inline constexpr const char* kHcmStorageName = "HyperContent";
inline constexpr const char* kHcmObjectListName = "ObjectList";
inline constexpr const char* kHcmClipboardListName = "ClipboardObjectList";
inline constexpr const char* kHcmItemPoolName = "HcmContentPool";
// Element names of compound files hold at most this many characters.
inline constexpr std::size_t kHcmMaxElementName = 31;

// The records of the context's items.
[[nodiscard]] std::vector<std::uint8_t> EncodeObjectList(const HcmContext& context);
// Appends the items of the stream image to the context and links them. 25407 for an empty
// image.
[[nodiscard]] lc::ErrCode DecodeObjectList(const std::uint8_t* data, std::size_t size,
                                           HcmContext* context);

// "ObjectList", or "ClipboardObjectList" and the slot number for the clipboard's publication.
[[nodiscard]] std::string ObjectListStreamName(bool clipboard, std::int32_t slot);
// 25403 for a name that cannot name a stream (empty or longer than 31 characters).
[[nodiscard]] lc::ErrCode CheckStreamName(const std::string& name);

// Writes the context's records into the stream under `root` (creating the storages only when
// there are items; a context without items empties an existing stream). A context whose load
// stopped part-way writes nothing: the stream keeps every stored record.
[[nodiscard]] lc::ErrCode SaveContext(HSTORAGE root, const HcmContext& context,
                                      const std::string& streamName);
// Reads the stream under `root` into the context. 25407 when the file holds no hyper-content.
[[nodiscard]] lc::ErrCode LoadContext(HSTORAGE root, HcmContext* context,
                                      const std::string& streamName);

// A client's private block of an item (HcmContentPool/"%lx"/client name): mode 0 reads into
// *buffer, 1 answers the size (0 when there is none), 2 writes `buffer`.
[[nodiscard]] lc::ErrCode ItemData(HSTORAGE root, std::uint32_t itemId,
                                   const std::string& clientName, std::vector<std::uint8_t>* buffer,
                                   std::uint32_t* size, int mode);
