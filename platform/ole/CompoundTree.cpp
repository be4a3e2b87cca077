// The in-memory tree: element names, and stream contents kept as dirty pages over the bytes of
// the committed file.
#include "platform/ole/CompoundFormatInternal.h"

#include "platform/base/ErrCode.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

namespace lc::ole {

// Records the failure and hands hr back unchanged, so a caller can write return StgFail(...). The
// record keeps just the low 16 bits: STG_E_INVALIDNAME, 0x800300FC, is recorded as 0x00FC.
HRESULT StgFail(HRESULT hr, lc::SourcePlace where)
{
    IgnoreCode(lc::Fail(static_cast<ErrCode>(static_cast<std::uint32_t>(hr) & 0xFFFFu), where),
               "the record is the point; the caller returns hr");
    return hr;
}

Node CloneElement(const Node& node)
{
    // The fields are listed by hand because the unique_ptr pages keep a Node from being copied as
    // a whole; a field added to Node is lost here unless it is listed too. The pages are left out,
    // so the copy shows none of the node's unsaved writes.
    Node copy;
    copy.name = node.name;
    copy.kind = node.kind;
    copy.clsid = node.clsid;
    copy.stateBits = node.stateBits;
    copy.created = node.created;
    copy.modified = node.modified;
    copy.size = node.size;
    copy.baseLimit = node.baseLimit;
    copy.base = node.base;
    copy.parent = node.parent;
    copy.children = node.children;
    copy.live = node.live;
    return copy;
}

Node CloneCommittedNode(const Node& node)
{
    assert(std::all_of(node.pages.begin(), node.pages.end(), [](const auto& p) { return !p; }) &&
           "a committed node has no dirty pages");
    return CloneElement(node);
}

std::vector<Node> CloneCommittedTree(const std::vector<Node>& nodes)
{
    std::vector<Node> copy;
    copy.reserve(nodes.size());
    for (const Node& node : nodes)
        copy.push_back(CloneCommittedNode(node));
    return copy;
}

// --- Names ----------------------------------------------------------------------------------

namespace {

// Decodes one scalar value of strict UTF-8 (no overlong forms, no surrogates); false on error.
bool DecodeUtf8(const unsigned char*& p, const unsigned char* end, char32_t* out)
{
    // Reads the lead byte unchecked, so the caller must ensure p != end. After a failure p may
    // stand in the middle of a sequence.
    const unsigned char lead = *p++;
    if (lead < 0x80) {
        *out = lead;
        return true;
    }
    int extra;
    char32_t value;
    char32_t minimum;
    // The lead byte gives the number of bytes that follow and the top bits of the value; minimum
    // is the smallest value that needs that length. C3 A9 gives extra 1 and value 3, then (3 << 6)
    // | 0x29 = 0xE9.
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, value = lead & 0x07, minimum = 0x10000;
    } else {
        return false;
    }
    for (int i = 0; i < extra; ++i) {
        if (p == end || (*p & 0xC0) != 0x80)
            return false;
        value = (value << 6) | (*p++ & 0x3F);
    }
    // C0 AF would decode to 0x2F, under the minimum of 0x80, so a slash has one accepted spelling.
    // F4 90 80 80 gives 0x110000 and fails the upper bound.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return false;
    *out = value;
    return true;
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

char16_t FoldUnit(char16_t c)
{
    // Only a to z change; é and É stay different. Folding goes to upper case, which matters for
    // order: 'a' becomes 0x41 and sorts before '_' (0x5F).
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - (u'a' - u'A')) : c;
}

}  // namespace

HRESULT MakeElementName(const char* utf8, std::u16string* out)
{
    // out is emptied first and set only once the whole name has passed, so it is empty after a
    // failure. utf8 must not be null, as strlen reads it.
    out->clear();
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    const auto* end = p + std::strlen(utf8);
    std::u16string name;
    while (p != end) {
        char32_t c;
        if (!DecodeUtf8(p, end, &c))
            return StgFail(STG_E_INVALIDNAME);
        if (c == U'/' || c == U'\\' || c == U':' || c == U'!')
            return StgFail(STG_E_INVALIDNAME);
        // Splits a value beyond 16 bits into a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
        // giving 0xD83D and 0xDE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            name += static_cast<char16_t>(0xD800 + (c >> 10));
            name += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            name += static_cast<char16_t>(c);
        }
        // The limit counts UTF-16 units, so a surrogate pair uses up two. Testing inside the loop
        // stops an overlong input early.
        if (name.size() > kMaxNameUnits)
            return StgFail(STG_E_INVALIDNAME);
    }
    if (name.empty())
        return StgFail(STG_E_INVALIDNAME);
    *out = std::move(name);
    return S_OK;
}

std::string ElementNameToUtf8(std::u16string_view name)
{
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char32_t c = name[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
            name[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (name[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A half without its partner has no UTF-8 form and becomes the replacement character,
            // so such a name does not survive a round trip through MakeElementName.
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

int CompareElementNames(std::u16string_view a, std::u16string_view b)
{
    // Length decides before content: "b" sorts before "aa". Only names of equal length are
    // compared unit by unit, which also keeps b[i] in range.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char16_t x = FoldUnit(a[i]);
        const char16_t y = FoldUnit(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool ElementNamesEqual(std::u16string_view a, std::u16string_view b)
{
    return CompareElementNames(a, b) == 0;
}

// --- Stream contents ------------------------------------------------------------------------

namespace {

// Copies [offset, offset + count) of the committed bytes, all below node.baseLimit.
HRESULT ReadBase(OleFile* base, const Node& node, std::uint64_t offset, std::uint8_t* out,
                 std::size_t count)
{
    // Must come before the assert: a node with no committed bytes may have no base file, and
    // ReadClean passes a count of zero for it.
    if (count == 0)
        return S_OK;
    assert(base && offset + count <= node.baseLimit && "committed bytes come from a base file");
    // The extent holding offset: the last one starting at or before it.
    auto it = std::upper_bound(node.base.begin(), node.base.end(), offset,
                               [](std::uint64_t value, const Extent& e) { return value < e.streamOffset; });
    if (it == node.base.begin())
        return StgFail(STG_E_DOCFILECORRUPT);
    --it;
    while (count > 0) {
        // Checked anew for each extent, because the next one must carry on where the last ended.
        // With extents at 0 and 1024, both 512 long, a read of 100 bytes at 500 takes 12 and then
        // fails at 512.
        if (it == node.base.end() || offset < it->streamOffset ||
            offset >= it->streamOffset + it->length)
            return StgFail(STG_E_DOCFILECORRUPT);
        const std::uint64_t within = offset - it->streamOffset;
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(count, it->length - within));
        std::size_t done = 0;
        if (HRESULT hr = base->ReadAt(it->fileOffset + within, out, take, &done); FAILED(hr))
            return hr;
        if (done != take)   // the file shrank under our lock
            return StgFail(STG_E_READFAULT);
        out += take;
        offset += take;
        count -= take;
        ++it;
    }
    return S_OK;
}

// Copies a run of bytes that no dirty page covers.
HRESULT ReadClean(OleFile* base, const Node& node, std::uint64_t offset, std::uint8_t* out,
                  std::size_t count)
{
    std::size_t fromBase = 0;
    // With baseLimit 100, a read of 50 bytes at 80 takes 20 from the file and sets 30 to zero.
    // From baseLimit upwards the file isn't touched at all.
    if (offset < node.baseLimit)
        fromBase = static_cast<std::size_t>(std::min<std::uint64_t>(count, node.baseLimit - offset));
    if (HRESULT hr = ReadBase(base, node, offset, out, fromBase); FAILED(hr))
        return hr;
    std::memset(out + fromBase, 0, count - fromBase);
    return S_OK;
}

std::size_t PageCount(std::uint64_t size)
{
    return static_cast<std::size_t>((size + kPageSize - 1) / kPageSize);
}

}  // namespace

HRESULT ReadNodeContent(OleFile* base, const Node& node, std::uint64_t offset, void* buffer,
                        std::size_t count)
{
    assert(offset + count <= node.size && "reads stay inside the stream");
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (count > 0) {
        std::size_t page = static_cast<std::size_t>(offset / kPageSize);
        const std::size_t within = static_cast<std::size_t>(offset % kPageSize);
        // A page is clean when its entry is null or lies beyond the vector, which may be shorter
        // than the stream.
        if (page < node.pages.size() && node.pages[page]) {
            const std::size_t take = std::min(count, kPageSize - within);
            std::memcpy(out, node.pages[page].get() + within, take);
            out += take, offset += take, count -= take;
            continue;
        }
        // A run of clean pages is read in one go, so that the base file sees few large reads.
        // The run ends with the pages this read covers: scanning further would make reading a
        // stream piece by piece quadratic.
        const std::size_t lastPage = static_cast<std::size_t>((offset + count - 1) / kPageSize);
        std::size_t runEnd = page + 1;
        while (runEnd <= lastPage && runEnd < node.pages.size() && !node.pages[runEnd])
            ++runEnd;
        // Past the end of the vector every page is clean, so the run can jump to the end of the
        // read. If only page 4 is dirty, a read of pages 2 to 7 is done as 2-3, 4 and 5-7.
        if (runEnd >= node.pages.size())
            runEnd = lastPage + 1;
        const std::size_t take = static_cast<std::size_t>(
            std::min<std::uint64_t>(count, std::uint64_t(runEnd) * kPageSize - offset));
        if (HRESULT hr = ReadClean(base, node, offset, out, take); FAILED(hr))
            return hr;
        out += take, offset += take, count -= take;
    }
    return S_OK;
}

HRESULT SetNodeSize(Node& node, std::uint64_t size)
{
    if (size > kMaxStreamSize)
        return StgFail(STG_E_MEDIUMFULL);
    if (size < node.size) {
        // baseLimit is lowered here and not raised again when the stream grows: after a cut from
        // 1000 bytes to 100, growing back to 1000 must not bring back the file's old bytes from
        // 100 on.
        node.baseLimit = std::min(node.baseLimit, size);
        if (node.pages.size() > PageCount(size))
            node.pages.resize(PageCount(size));
        // Keep the promise that bytes of a page past the size are zero.
        const std::size_t tail = static_cast<std::size_t>(size % kPageSize);
        if (tail != 0 && !node.pages.empty() && node.pages.back())
            std::memset(node.pages.back().get() + tail, 0, kPageSize - tail);
    }
    node.size = size;
    return S_OK;
}

HRESULT WriteNodeContent(OleFile* base, Node& node, std::uint64_t offset, const void* buffer,
                         std::size_t count)
{
    if (count == 0)
        return S_OK;
    // Written as a subtraction because offset + count could wrap around; end is computed only
    // after this test.
    if (offset > kMaxStreamSize || count > kMaxStreamSize - offset)
        return StgFail(STG_E_MEDIUMFULL);
    const std::uint64_t end = offset + count;
    // Make every page the write touches first, apart from the node, so that a failure
    // (memory, a read of the base) changes nothing the caller can see: a page the write covers
    // whole is left unfilled until the copy below, and must not be seen before it.
    const std::size_t firstPage = static_cast<std::size_t>(offset / kPageSize);
    const std::size_t lastPage = static_cast<std::size_t>((end - 1) / kPageSize);
    auto isDirty = [&](std::size_t page) { return page < node.pages.size() && node.pages[page]; };
    bool allDirty = true;   // the usual case of a stream written piece by piece: nothing to make
    for (std::size_t page = firstPage; page <= lastPage && allDirty; ++page)
        allDirty = isDirty(page);
    // Indexed from firstPage: for pages 3 to 5, made[0] is page 3. Entries for pages already dirty
    // stay null.
    std::vector<std::unique_ptr<std::uint8_t[]>> made(allDirty ? 0 : lastPage - firstPage + 1);
    for (std::size_t page = firstPage; page <= lastPage && !allDirty; ++page) {
        if (isDirty(page))
            continue;
        std::unique_ptr<std::uint8_t[]> bytes(new (std::nothrow) std::uint8_t[kPageSize]);
        if (!bytes)
            return StgFail(STG_E_INSUFFICIENTMEMORY);
        const std::uint64_t pageStart = std::uint64_t(page) * kPageSize;
        // A write from the middle of page 0 to the middle of page 2 covers page 1 whole; pages 0
        // and 2, if clean, must first get their old bytes, or the part beside the write would be
        // lost.
        const bool whollyOverwritten = pageStart >= offset && pageStart + kPageSize <= end;
        if (!whollyOverwritten) {
            // Bytes of the page at or beyond the current size have no old content and are zeroed
            // below; a page that starts there reads nothing.
            const std::size_t kept = pageStart < node.size
                ? static_cast<std::size_t>(std::min<std::uint64_t>(kPageSize, node.size - pageStart))
                : 0;
            if (HRESULT hr = ReadClean(base, node, pageStart, bytes.get(), kept); FAILED(hr))
                return hr;
            std::memset(bytes.get() + kept, 0, kPageSize - kept);
        }
        made[page - firstPage] = std::move(bytes);
    }
    if (node.pages.size() < PageCount(end))
        node.pages.resize(PageCount(end));   // the last step that can fail
    // From here on there are just pointer moves and copies into pages that all exist, so the node
    // can't end up half changed.
    for (std::size_t page = firstPage; page <= lastPage && !allDirty; ++page)
        if (made[page - firstPage])
            node.pages[page] = std::move(made[page - firstPage]);
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    for (std::uint64_t at = offset; at < end;) {
        const std::size_t page = static_cast<std::size_t>(at / kPageSize);
        const std::size_t within = static_cast<std::size_t>(at % kPageSize);
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(end - at, kPageSize - within));
        std::memcpy(node.pages[page].get() + within, in, take);
        in += take;
        at += take;
    }
    if (end > node.size)
        node.size = end;
    return S_OK;
}

}  // namespace lc::ole
