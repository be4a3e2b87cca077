/*
 * Turns the items of a context into a big-endian image and back, and moves that image to and from
 * a stream nested in the publication's compound file. A save encodes the whole context and
 * replaces the stream; a load reads the whole stream into memory before parsing it, so the parser
 * works only on a bounded buffer. An absent storage or stream travels up as kErrHcmNoHyperContent,
 * and each caller decides whether that is an error. Clients' private blocks go through the same
 * open helpers, two storages deeper. Open handles belong to Element objects, which release them on
 * every way out.
 */
#include "hyperlinks/HyperContentStorage.h"

#include "platform/base/ByteOrder.h"

#include <cstdio>
#include <cstring>
#include <unordered_set>

namespace {

// Compound files open nested storages and streams only with exclusive sharing, so an element has
// to be released before it can be opened again.
constexpr std::uint32_t kOpenMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
// Twelve words of four bytes; DecodeRecord's word array has exactly this many places.
constexpr std::size_t kRecordFixed = 48;     // up to the name
// Eight words: the version and the three moved flags are absent, so 12 - 4 = 8 words, or 32 bytes.
constexpr std::size_t kOldRecordFixed = 32;

void PutWord(std::vector<std::uint8_t>* out, std::uint32_t v)
{
    std::uint8_t word[4];
    lc::StoreBE32(word, v);
    out->insert(out->end(), word, word + 4);
}

// A bounded cursor over a stream image.
struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    // Keeps `at` <= `size`, so `size - at` cannot wrap below zero. A failed read leaves both the
    // cursor and *v as they were.
    bool Word(std::uint32_t* v)
    {
        if (size - at < 4)
            return false;
        *v = lc::LoadBE32(data + at);
        at += 4;
        return true;
    }
};

// One record of [data, data + size) into a new item.
lc::ErrCode DecodeRecord(const std::uint8_t* data, std::size_t size, bool oldLayout,
                         HcmItem* item)
{
    Reader r{data, size};
    std::uint32_t w[12] = {};
    const std::size_t fixed = oldLayout ? kOldRecordFixed : kRecordFixed;
    for (std::size_t i = 0; i < fixed / 4; ++i)
        if (!r.Word(&w[i]))
            return lc::Fail(kErrHcmMovedTooLittle);
    std::size_t k = 0;
    // The word is consumed only in the new layout: with oldLayout the && stops before k++, k stays
    // 0, and the id below comes from w[0] instead of w[1].
    if (!oldLayout && w[k++] != kHcmFormatVersion)
        return lc::Fail(kErrHcmBadArgument);
    item->id = w[k++];
    item->kind = w[k++];
    item->nameLocked = w[k++] != 0;
    item->linksLocked = w[k++] != 0;
    item->listed = w[k++] != 0;
    if (!oldLayout) {
        item->movedDest = w[k++] != 0;
        item->movedLink = w[k++] != 0;
        item->movedStor = w[k++] != 0;
    }
    // Here k is 9 in the new layout and 5 in the old one, so the source is w[9] to w[11] or w[5]
    // to w[7].
    item->source = {static_cast<std::int32_t>(w[k]), static_cast<std::int32_t>(w[k + 1]),
                    static_cast<std::int32_t>(w[k + 2])};
    // Id 0 means "no item" elsewhere: ItemsOn skips it and ItemData refuses it.
    if (item->id == 0)
        return lc::Fail(kErrHcmBadArgument);
    // The search stops at the end of the record, so a name without its NUL cannot run on into the
    // next record. A record that ends right after the fixed words has no NUL either and counts as
    // short.
    const void* nul = std::memchr(data + r.at, 0, size - r.at);
    if (!nul)
        return lc::Fail(kErrHcmMovedTooLittle);
    const std::size_t nameEnd = static_cast<const std::uint8_t*>(nul) - data;
    item->name.assign(reinterpret_cast<const char*>(data + r.at), nameEnd - r.at);
    r.at = nameEnd + 1;
    std::uint32_t links = 0;
    // A record may end with its name; it then has no links.
    if (r.at == size)
        return lc::kNoErr;
    if (!r.Word(&links))
        return lc::Fail(kErrHcmMovedTooLittle);
    // Dividing the bytes left avoids the overflow that links * 4 could have, and keeps a damaged
    // count from causing a huge resize. With 12 bytes left, at most 3 links are accepted.
    if (links > (size - r.at) / 4)
        return lc::Fail(kErrHcmMovedTooLittle);
    // Partners may stand in later records, so only their ids are kept here; ResolveLinks joins the
    // items once all records are read.
    item->pendingRefIds.resize(links);
    for (std::uint32_t i = 0; i < links; ++i)
        lc::IgnoreCode(r.Word(&item->pendingRefIds[i]) ? 0 : 1, "bounded above");
    return lc::kNoErr;
}

// Owns one open handle, 0 for none. Declare parents before children: C++ destroys locals in
// reverse order, so a stream is released before the storage that holds it.
struct Element {
    std::uint32_t handle = 0;
    bool stream = false;
    ~Element()
    {
        if (handle)
            lc::IgnoreCode(
                static_cast<lc::ErrCode>(stream ? StreamRelease(handle) : StorageRelease(handle)),
                "its changes are in the root's state already");
    }
};

// Opens (or, with create, creates) the storage `name` under `parent`.
lc::ErrCode OpenStorage(HSTORAGE parent, const char* name, bool create, Element* out)
{
    // Opening is tried first, so that creation never replaces a storage that exists. Absence is
    // answered without lc::Fail, because for many callers it is an ordinary result.
    HRESULT hr = StorageOpenStorage(parent, name, kOpenMode, &out->handle);
    if (hr == STG_E_FILENOTFOUND && create)
        hr = StorageCreateStorage(parent, name, kOpenMode, &out->handle);
    if (hr == STG_E_FILENOTFOUND)
        return kErrHcmNoHyperContent;
    return SUCCEEDED(hr) ? lc::kNoErr : lc::Fail(kErrHcmStorageOpen);
}

lc::ErrCode OpenStream(HSTORAGE parent, const std::string& name, bool create, Element* out)
{
    if (lc::ErrCode err = CheckStreamName(name); err != lc::kNoErr)
        return err;
    // Set before the open, so that the destructor releases the handle as a stream and not as a
    // storage.
    out->stream = true;
    HRESULT hr = StorageOpenStream(parent, name.c_str(), kOpenMode, &out->handle);
    if (hr == STG_E_FILENOTFOUND && create)
        hr = StorageCreateStream(parent, name.c_str(), kOpenMode, &out->handle);
    if (hr == STG_E_FILENOTFOUND)
        return kErrHcmNoHyperContent;
    return SUCCEEDED(hr) ? lc::kNoErr : lc::Fail(kErrHcmStreamOpen);
}

// The HyperContent storage under the root's object pool.
lc::ErrCode OpenHyperContent(HSTORAGE root, bool create, Element* pool, Element* hyper)
{
    // The caller holds both elements, which keeps the pool open for as long as the storage inside
    // it is in use.
    if (lc::ErrCode err = OpenStorage(root, kHcmPoolStorage, create, pool); err != lc::kNoErr)
        return err;
    return OpenStorage(pool->handle, kHcmStorageName, create, hyper);
}

// Replaces the stream's content. It is cut to zero first, so that a shorter image leaves no old
// tail behind and an empty one leaves an empty stream.
lc::ErrCode WriteAll(HSTREAM stream, const std::vector<std::uint8_t>& bytes)
{
    if (!SUCCEEDED(StreamSetSize(stream, 0)) || !SUCCEEDED(StreamSeek(stream, 0, 0, nullptr)))
        return lc::Fail(kErrHcmStreamOpen);
    std::size_t at = 0;
    while (at < bytes.size()) {
        // StreamWrite counts in 32 bits, so the bytes go out in pieces of at most 1 MiB: 2.5 MiB
        // takes three writes, of 1, 1 and 0.5 MiB.
        const std::uint32_t chunk =
            static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size() - at, 1u << 20));
        std::uint32_t done = 0;
        if (!SUCCEEDED(StreamWrite(stream, bytes.data() + at, chunk, &done)))
            return lc::Fail(kErrHcmMovedTooLittle);
        if (done != chunk)
            return lc::Fail(done < chunk ? kErrHcmMovedTooLittle : kErrHcmMovedTooMuch);
        at += chunk;
    }
    return lc::kNoErr;
}

}  // namespace

std::vector<std::uint8_t> EncodeObjectList(const HcmContext& context)
{
    std::vector<std::uint8_t> out;
    // No items give no bytes at all, not a count of 0; DecodeObjectList answers such an image as
    // no hyper-content.
    if (context.Count() == 0)
        return out;
    PutWord(&out, static_cast<std::uint32_t>(context.Count()));
    PutWord(&out, kHcmFormatVersion);
    std::vector<std::uint8_t> record;
    for (std::size_t i = 0; i < context.Count(); ++i) {
        const HcmItem& item = *context.At(i);
        // Each record is built apart because its size goes in front of it. A one-letter name with
        // one partner takes 48 + 2 + 4 + 4 = 58 bytes.
        record.clear();
        // The order of these words is the file format, and DecodeRecord reads them by position;
        // the two must change together, under a new version number.
        for (std::uint32_t v :
             {kHcmFormatVersion, item.id, item.kind, std::uint32_t{item.nameLocked},
              std::uint32_t{item.linksLocked}, std::uint32_t{item.listed},
              std::uint32_t{item.movedDest}, std::uint32_t{item.movedLink},
              std::uint32_t{item.movedStor}, static_cast<std::uint32_t>(item.source.kind),
              static_cast<std::uint32_t>(item.source.key),
              static_cast<std::uint32_t>(item.source.id)})
            PutWord(&record, v);
        record.insert(record.end(), item.name.begin(), item.name.end());
        record.push_back(0);
        PutWord(&record, static_cast<std::uint32_t>(item.Refs().size()));
        for (const HcmItem* partner : item.Refs())
            PutWord(&record, partner->id);
        PutWord(&out, static_cast<std::uint32_t>(record.size()));
        out.insert(out.end(), record.begin(), record.end());
    }
    return out;
}

lc::ErrCode DecodeObjectList(const std::uint8_t* data, std::size_t size, HcmContext* context)
{
    if (!context || (!data && size != 0))
        return lc::Fail(kErrHcmBadArgument);
    if (size == 0)
        return kErrHcmNoHyperContent;
    Reader r{data, size};
    std::uint32_t count = 0;
    std::uint32_t second = 0;
    if (!r.Word(&count) || !r.Word(&second))
        return lc::Fail(kErrHcmMovedTooLittle);
    // In the older layout this word is already the first record's size. A second word of 45
    // therefore means the older layout, and the cursor goes back to byte 4 so that the loop reads
    // 45 as a size.
    const bool oldLayout = second < kHcmFormatVersion;
    if (oldLayout)
        r.at = 4;   // the second word is the first record's size
    else if (second != kHcmFormatVersion)
        return lc::Fail(kErrHcmBadArgument);
    // Every record takes at least its size word.
    if (count > (size - r.at) / 4)
        return lc::Fail(kErrHcmMovedTooLittle);
    std::unordered_set<std::uint32_t> ids;
    std::vector<HcmItem*> loaded;
    lc::ErrCode result = lc::kNoErr;
    for (std::uint32_t i = 0; i < count && result == lc::kNoErr; ++i) {
        std::uint32_t recordSize = 0;
        if (!r.Word(&recordSize) || recordSize > size - r.at) {
            result = lc::Fail(kErrHcmMovedTooLittle);
            break;
        }
        auto item = std::make_unique<HcmItem>();
        result = DecodeRecord(data + r.at, recordSize, oldLayout, item.get());
        // The cursor moves by the stated size, not by what DecodeRecord used, so extra bytes at
        // the end of a record are passed over.
        r.at += recordSize;
        if (result == lc::kNoErr) {
            HcmItem* found = nullptr;
            // An id must be new both to this stream and to the context, since links name their
            // partners by id alone. A repeated one is not appended and ends the loop.
            if (!ids.insert(item->id).second || context->FindById(item->id, &found) == 0)
                result = lc::Fail(kErrHcmBadArgument);
            else
                loaded.push_back(context->Append(std::move(item)));
        }
    }
    // Links to ids that are not there are damage too; the links found are made either way.
    for (HcmItem* item : loaded)
        for (std::uint32_t partner : item->pendingRefIds)
            if (!ids.contains(partner) && result == lc::kNoErr)
                result = lc::Fail(kErrHcmBadArgument);
    // Runs after damage too, so that the items read before it still get the links that can be
    // made.
    lc::IgnoreCode(context->ResolveLinks(false, false), "missing partners answered above");
    context->SetModified(false);
    return result;
}

std::string ObjectListStreamName(bool clipboard, std::int32_t slot)
{
    if (!clipboard)
        return kHcmObjectListName;
    // The longest result is 19 letters and the 11 characters of -2147483648: 30, within the buffer
    // and within kHcmMaxElementName. Slot 3 gives "ClipboardObjectList3".
    char name[48];
    std::snprintf(name, sizeof name, "%s%ld", kHcmClipboardListName, static_cast<long>(slot));
    return name;
}

lc::ErrCode CheckStreamName(const std::string& name)
{
    if (name.empty() || name.size() > kHcmMaxElementName)
        return lc::Fail(kErrHcmStreamOpen);
    return lc::kNoErr;
}

lc::ErrCode SaveContext(HSTORAGE root, const HcmContext& context, const std::string& streamName)
{
    if (root == 0)
        return lc::kNoErr;   // a publication without a file of its own yet
    if (context.LoadIncomplete())
        return lc::kNoErr;
    // Without items nothing is created, and an absent storage or stream then counts as success
    // below: there is nothing to empty.
    const bool create = context.Count() != 0;
    Element pool;
    Element hyper;
    if (lc::ErrCode err = OpenHyperContent(root, create, &pool, &hyper); err != lc::kNoErr)
        return err == kErrHcmNoHyperContent ? lc::kNoErr : err;
    Element stream;
    if (lc::ErrCode err = OpenStream(hyper.handle, streamName, create, &stream);
        err != lc::kNoErr)
        return err == kErrHcmNoHyperContent ? lc::kNoErr : err;
    return WriteAll(stream.handle, EncodeObjectList(context));
}

lc::ErrCode LoadContext(HSTORAGE root, HcmContext* context, const std::string& streamName)
{
    if (!context)
        return lc::Fail(kErrHcmBadArgument);
    if (root == 0)
        return kErrHcmNoHyperContent;
    Element pool;
    Element hyper;
    if (lc::ErrCode err = OpenHyperContent(root, false, &pool, &hyper); err != lc::kNoErr)
        return err;
    Element stream;
    if (lc::ErrCode err = OpenStream(hyper.handle, streamName, false, &stream); err != lc::kNoErr)
        return err;
    std::uint64_t size = 0;
    if (!SUCCEEDED(StreamGetSize(stream.handle, &size)))
        return lc::Fail(kErrHcmStreamOpen);
    // StreamRead takes a 32-bit count, so a larger stream could not be read in one call.
    if (size > 0xFFFFFFFFu)
        return lc::Fail(kErrHcmStreamTooLarge);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::uint32_t done = 0;
    if (!bytes.empty() &&
        (!SUCCEEDED(StreamSeek(stream.handle, 0, 0, nullptr)) ||
         !SUCCEEDED(StreamRead(stream.handle, bytes.data(), static_cast<std::uint32_t>(size),
                               &done)) ||
         done != size))
        return lc::Fail(kErrHcmMovedTooLittle);
    const lc::ErrCode err = DecodeObjectList(bytes.data(), bytes.size(), context);
    // An empty stream is not damage. Marking it would make SaveContext skip every later save of
    // this context.
    if (err != lc::kNoErr && err != kErrHcmNoHyperContent)
        context->SetLoadIncomplete(true);
    return err;
}

lc::ErrCode ItemData(HSTORAGE root, std::uint32_t itemId, const std::string& clientName,
                     std::vector<std::uint8_t>* buffer, std::uint32_t* size, int mode)
{
    // Mode 0 needs both buffer and size, mode 1 only size, mode 2 only buffer.
    if (root == 0 || itemId == 0 || (mode != 2 && !size) || (mode != 1 && !buffer) ||
        mode < 0 || mode > 2)
        return lc::Fail(kErrHcmBadArgument);
    if (lc::ErrCode err = CheckStreamName(clientName); err != lc::kNoErr)
        return err;
    const bool create = mode == 2;
    if (size && mode == 1)
        *size = 0;
    Element pool;
    Element hyper;
    Element items;
    Element mine;
    Element stream;
    char itemName[16];
    // The storage is named by the id in lower-case hex, so item 255 is found under "ff"; a 32-bit
    // id needs at most 8 digits.
    std::snprintf(itemName, sizeof itemName, "%lx", static_cast<unsigned long>(itemId));
    // Each level opens inside the one before, so the first failure skips the rest and its code is
    // the one answered.
    lc::ErrCode err = OpenHyperContent(root, create, &pool, &hyper);
    if (err == lc::kNoErr)
        err = OpenStorage(hyper.handle, kHcmItemPoolName, create, &items);
    if (err == lc::kNoErr)
        err = OpenStorage(items.handle, itemName, create, &mine);
    if (err == lc::kNoErr)
        err = OpenStream(mine.handle, clientName, create, &stream);
    // For a size query an absent block is success, with the 0 stored above; a read (mode 0) gets
    // kErrHcmNoHyperContent instead.
    if (err == kErrHcmNoHyperContent && mode == 1)
        return lc::kNoErr;
    if (err != lc::kNoErr)
        return err;
    if (mode == 2)
        return WriteAll(stream.handle, *buffer);
    std::uint64_t length = 0;
    if (!SUCCEEDED(StreamGetSize(stream.handle, &length)) || length > 0xFFFFFFFFu)
        return lc::Fail(kErrHcmStreamTooLarge);
    if (mode == 1) {
        *size = static_cast<std::uint32_t>(length);
        return lc::kNoErr;
    }
    buffer->resize(static_cast<std::size_t>(length));
    std::uint32_t done = 0;
    if (length != 0 && (!SUCCEEDED(StreamRead(stream.handle, buffer->data(),
                                              static_cast<std::uint32_t>(length), &done)) ||
                        done != length))
        return lc::Fail(kErrHcmMovedTooLittle);
    if (size)
        *size = done;
    return lc::kNoErr;
}
