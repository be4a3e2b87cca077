/*
 * Converts menus, accelerator tables and dialogs between in-memory templates and a little-endian
 * byte form, in both directions. The parsers wrap the input in a Reader, check magic and version,
 * then the table sizes, and only then decode entries into a local template that replaces *out on
 * full success. The builders validate first, then send fixed fields through a Writer while a Heap
 * collects the texts, which are appended last. Menus and dialogs depend on both sides visiting
 * texts in the same order, because the Reader's cursor accepts a non-empty text only where the
 * previous one ended. Accelerator tables have no texts and so no heap.
 */
#include "platform/resources/Templates.h"

#include "platform/resources/ResourceFormat.h"

#include "platform/base/ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

namespace lc {
namespace {

// Each tag is exactly four bytes with no terminating NUL, so it is compared and written by length.
// A parser accepts only its own tag: a menu handed to the dialog parser is refused as damaged.
constexpr char kMenuMagic[4] = {'L', 'C', 'M', 'N'};
constexpr char kAccelMagic[4] = {'L', 'C', 'A', 'C'};
constexpr char kDialogMagic[4] = {'L', 'C', 'D', 'G'};

// Reads fields by byte offset so that the layout does not depend on the host's order.
class Reader {
public:
    // Borrows the bytes, which must outlive the reader, and does not test for null; the parsers do
    // that first.
    Reader(const void* bytes, std::size_t size)
        : m_bytes(static_cast<const std::uint8_t*>(bytes)), m_size(size)
    {
    }

    [[nodiscard]] std::size_t Size() const { return m_size; }
    [[nodiscard]] bool Has(std::uint64_t offset, std::uint64_t length) const
    {
        // The order matters: once offset <= m_size holds, the subtraction cannot wrap, whereas
        // offset + length could. With 100 bytes, offset 90 and length 20 fail because 20 > 10,
        // while offset 100 with length 0 passes.
        return offset <= m_size && length <= m_size - offset;
    }
    // Callers check Has() first.
    [[nodiscard]] std::uint16_t U16(std::size_t at) const { return LoadLE16(m_bytes + at); }
    [[nodiscard]] std::int16_t I16(std::size_t at) const
    {
        // Reinterprets the 16 bits as two's complement, so 0xFFFF reads as -1. Writer::I16 does
        // the reverse.
        return static_cast<std::int16_t>(U16(at));
    }
    [[nodiscard]] std::uint32_t U32(std::size_t at) const { return LoadLE32(m_bytes + at); }
    [[nodiscard]] bool MagicIs(const char (&magic)[4]) const
    {
        return Has(0, 4) && std::memcmp(m_bytes, magic, 4) == 0;
    }
    // Texts tile the heap in the order the tables name them, so that a length or offset
    // that is off by any amount is caught, not read as a neighbour's bytes.
    void StartHeap(std::uint32_t heapStart) { m_cursor = heapStart; }
    // Fails both for bytes left over after the last text and for a heap region that no entry
    // names.
    [[nodiscard]] bool HeapEndsAtEnd() const { return m_cursor == m_size; }
    // The next text: at the cursor, inside the bytes, no NUL; offset 0 when empty.
    [[nodiscard]] bool Text(std::uint32_t offset, std::uint32_t length, std::string* out)
    {
        // An empty text takes no heap space, so the cursor stays put and the only offset allowed
        // is 0, which is what Heap::Add hands out.
        if (length == 0) {
            out->clear();
            return offset == 0;
        }
        // With the heap at 40 and a first text of 3 bytes, the cursor moves to 43 and the next
        // non-empty text must name 43. Gaps, overlaps and shared texts are all refused.
        if (offset != m_cursor || !Has(offset, length))
            return false;
        m_cursor += length;
        out->assign(reinterpret_cast<const char*>(m_bytes + offset), length);
        // *out is already filled when a NUL makes this fail, so callers must discard it on false.
        return out->find('\0') == std::string::npos;
    }

private:
    const std::uint8_t* m_bytes;
    std::size_t m_size;
    // Wider than the 32-bit offsets and lengths, so that advancing by a length does not wrap.
    std::uint64_t m_cursor = 0;
};

// Appends little-endian fields to a vector owned by the caller. Fields have no names or padding
// here, so the order of calls is the file layout and must match the offsets that the parsers read.
class Writer {
public:
    explicit Writer(std::vector<std::uint8_t>* out) : m_out(out) {}

    void Bytes(const void* bytes, std::size_t length)
    {
        const auto* p = static_cast<const std::uint8_t*>(bytes);
        m_out->insert(m_out->end(), p, p + length);
    }
    void U16(std::uint16_t value) { StoreLE16(Grow(2), value); }
    void I16(std::int16_t value) { U16(static_cast<std::uint16_t>(value)); }
    void U32(std::uint32_t value) { StoreLE32(Grow(4), value); }

private:
    // The `length` new bytes at the end, for a field to be stored into.
    std::uint8_t* Grow(std::size_t length)
    {
        // The resize may move the buffer, so the returned pointer is good only until the next
        // append; U16 and U32 store through it at once.
        m_out->resize(m_out->size() + length);
        return m_out->data() + m_out->size() - length;
    }

    std::vector<std::uint8_t>* m_out;
};

// Texts go to a heap that follows the fixed tables; offsets count from the template's start.
class Heap {
public:
    // `start` must equal the size of the header and entries together, since the collected bytes
    // are appended right after them.
    explicit Heap(std::uint32_t start) : m_start(start) {}

    // The offset of `text` (0 when empty).
    std::uint32_t Add(const std::string& text)
    {
        if (text.empty())
            return 0;
        // Overflow is remembered rather than reported here. The offset returned below is then
        // truncated, so a builder has to ask Overflowed() and drop its output.
        if (m_start + m_bytes.size() + text.size() > std::numeric_limits<std::uint32_t>::max())
            m_overflowed = true;
        const auto offset = static_cast<std::uint32_t>(m_start + m_bytes.size());
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return offset;
    }
    [[nodiscard]] const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }
    // True when the texts reach past what a 32-bit offset can address.
    [[nodiscard]] bool Overflowed() const { return m_overflowed; }

private:
    std::uint32_t m_start;
    bool m_overflowed = false;
    std::vector<std::uint8_t> m_bytes;
};

bool IsStorableText(const std::string& text)
{
    // Lengths are stored in 16 bits, and Reader::Text refuses a NUL, so a text that breaks either
    // rule could not be read back.
    return text.size() <= 0xFFFF && text.find('\0') == std::string::npos;
}

// Accepts 1 to 255 printable ASCII bytes. Both the dialog parser and the dialog builder use it, so
// they agree on what a class name may be.
bool IsClassName(const std::string& name)
{
    return !name.empty() && name.size() <= kResMaxNameLength &&
           std::all_of(name.begin(), name.end(),
                       [](char c) { return IsResNameByte(static_cast<std::uint8_t>(c)); });
}

// Version is checked after the magic, so that another version is told from damage.
ErrCode CheckStart(const Reader& reader, const char (&magic)[4], std::size_t headerSize)
{
    // Proves the whole fixed header is present, which lets the parsers read header fields
    // afterwards without further bounds checks. Input shorter than the header counts as damage,
    // even when its magic is right.
    if (!reader.Has(0, headerSize) || !reader.MagicIs(magic))
        return Fail(kErrResDamaged);
    if (reader.U16(4) != kTemplateVersion)
        return Fail(kErrResVersion);
    return kNoErr;
}

// Decodes `count` items of one level starting at entry *next; false on damage.
bool ReadMenuLevel(Reader& reader, std::uint32_t itemCount,
                   std::uint32_t count, int depth, std::uint32_t* next,
                   std::vector<MenuTemplateItem>* out)
{
    // The top level has depth 0. This limit bounds the recursion, which the input would otherwise
    // control through its child counts.
    if (depth > kMenuMaxDepth)
        return false;
    for (std::uint32_t k = 0; k < count; ++k) {
        // Child counts come from the input and may claim more entries than exist. Stopping at
        // itemCount keeps the reads below inside the table, whose extent ParseMenuTemplate has
        // already checked.
        if (*next >= itemCount)
            return false;
        // Entries lie in depth-first order with one index shared by all levels. A popup A holding
        // B and C, followed by D, is stored as A, B, C, D: the top count is 2, A's child count is
        // 2, and *next ends at 4.
        const std::size_t at = sizeof(MenuTemplateHeader) + std::size_t{*next} * sizeof(MenuTemplateEntry);
        ++*next;
        MenuTemplateItem item;
        item.flags = reader.U16(at);
        item.command = reader.U16(at + 2);
        const std::uint16_t children = reader.U16(at + 4);
        const std::uint16_t textLength = reader.U16(at + 6);
        const std::uint32_t textOffset = reader.U32(at + 8);
        const bool popup = (item.flags & kMenuItemPopup) != 0;
        const bool separator = (item.flags & kMenuItemSeparator) != 0;
        if ((item.flags & ~kMenuItemKnownFlags) != 0 || (popup && separator))
            return false;
        if ((popup || separator) && item.command != 0)
            return false;
        if (!popup && children != 0)
            return false;
        // A separator carries nothing but its own flag; its command and child count were already
        // forced to 0 above.
        if (separator && (textLength != 0 || (item.flags & ~kMenuItemSeparator) != 0))
            return false;
        // The text must be taken before the children are read, because WriteMenuLevel adds a
        // popup's text to the heap ahead of its children's texts.
        if (!reader.Text(textOffset, textLength, &item.text))
            return false;
        if (popup && !ReadMenuLevel(reader, itemCount, children, depth + 1, next,
                                    &item.children))
            return false;
        out->push_back(std::move(item));
    }
    return true;
}

// Applies the rules of ReadMenuLevel to a menu about to be written and adds its items to *total,
// nested ones included. The caller starts *total at 0.
bool CountMenuItems(const std::vector<MenuTemplateItem>& items, int depth, std::uint64_t* total)
{
    // Child counts, like the top count, are stored in 16 bits, so a longer level would be cut
    // short when written.
    if (depth > kMenuMaxDepth || items.size() > 0xFFFF)
        return false;
    for (const MenuTemplateItem& item : items) {
        ++*total;
        const bool popup = (item.flags & kMenuItemPopup) != 0;
        const bool separator = (item.flags & kMenuItemSeparator) != 0;
        if ((item.flags & ~kMenuItemKnownFlags) != 0 || (popup && separator) ||
            ((popup || separator) && item.command != 0) || (!popup && !item.children.empty()) ||
            (separator && (!item.text.empty() || item.flags != kMenuItemSeparator)) ||
            !IsStorableText(item.text))
            return false;
        if (popup && !CountMenuItems(item.children, depth + 1, total))
            return false;
    }
    // The total runs across all levels visited so far, so a nested level that goes over the limit
    // ends the whole count.
    return *total <= kMenuMaxItems;
}

// Writes each entry followed by its subtree, the order that ReadMenuLevel expects. Relies on
// CountMenuItems having passed: that bounds the depth and makes the 16-bit casts lossless.
void WriteMenuLevel(const std::vector<MenuTemplateItem>& items, Writer* writer, Heap* heap)
{
    for (const MenuTemplateItem& item : items) {
        writer->U16(item.flags);
        writer->U16(item.command);
        writer->U16(static_cast<std::uint16_t>(item.children.size()));
        writer->U16(static_cast<std::uint16_t>(item.text.size()));
        writer->U32(heap->Add(item.text));
        WriteMenuLevel(item.children, writer, heap);
    }
}

// A key is 1..255 in either form. Modifiers are allowed only together with kAccelVirtKey: key 0x41
// with flags 0 passes, but the same key with just a modifier flag does not.
bool IsAcceleratorValid(std::uint16_t flags, std::uint16_t key)
{
    if ((flags & ~(kAccelVirtKey | kAccelModifiers)) != 0 || key == 0)
        return false;
    if ((flags & kAccelVirtKey) == 0)
        return key <= 0xFF && (flags & kAccelModifiers) == 0;
    return key <= 0xFF;
}

}  // namespace

ErrCode ParseMenuTemplate(const void* bytes, std::size_t size, MenuTemplate* out)
{
    if (out == nullptr)
        return Fail(kErrRefused);
    out->items.clear();
    if (bytes == nullptr)
        return Fail(kErrRefused);
    Reader reader(bytes, size);
    if (const ErrCode err = CheckStart(reader, kMenuMagic, sizeof(MenuTemplateHeader)); err != kNoErr)
        return err;
    const std::uint16_t topCount = reader.U16(6);
    const std::uint32_t itemCount = reader.U32(8);
    const std::uint32_t heapStart = reader.U32(12);
    // The heap offset is fully determined by the item count and must match it exactly. The product
    // is computed in 64 bits so that a huge count cannot wrap. With the 16 header bytes and 12
    // bytes per entry that BuildMenuTemplate writes, 4 items put the heap at 64.
    if (itemCount > kMenuMaxItems ||
        heapStart != sizeof(MenuTemplateHeader) + std::uint64_t{itemCount} * sizeof(MenuTemplateEntry) ||
        !reader.Has(0, heapStart))
        return Fail(kErrResDamaged);
    std::uint32_t next = 0;
    MenuTemplate menu;
    reader.StartHeap(heapStart);
    // Damage shows up here in three ways: an invalid entry, entries that no level claims (5 in the
    // header but only 4 reached), or heap bytes that no text covers.
    if (!ReadMenuLevel(reader, itemCount, topCount, 0, &next, &menu.items) ||
        next != itemCount || !reader.HeapEndsAtEnd())
        return Fail(kErrResDamaged);
    *out = std::move(menu);
    return kNoErr;
}

ErrCode BuildMenuTemplate(const MenuTemplate& menu, std::vector<std::uint8_t>* out)
{
    if (out == nullptr)
        return Fail(kErrRefused);
    out->clear();
    // Counting comes before writing because text offsets start at the end of the entry table, so
    // the number of entries must be known when the first one is written.
    std::uint64_t total = 0;
    if (!CountMenuItems(menu.items, 0, &total))
        return Fail(kErrRefused);
    const auto heapStart =
        static_cast<std::uint32_t>(sizeof(MenuTemplateHeader) + total * sizeof(MenuTemplateEntry));
    Writer writer(out);
    Heap heap(heapStart);
    writer.Bytes(kMenuMagic, 4);
    writer.U16(kTemplateVersion);
    writer.U16(static_cast<std::uint16_t>(menu.items.size()));
    writer.U32(static_cast<std::uint32_t>(total));
    writer.U32(heapStart);
    WriteMenuLevel(menu.items, &writer, &heap);
    // Known only after all texts were added; by then the entries may hold truncated offsets, so
    // the output is emptied.
    if (heap.Overflowed()) {
        out->clear();
        return Fail(kErrRefused);
    }
    writer.Bytes(heap.Bytes().data(), heap.Bytes().size());
    return kNoErr;
}

ErrCode ParseAcceleratorTemplate(const void* bytes, std::size_t size, AcceleratorTemplate* out)
{
    if (out == nullptr)
        return Fail(kErrRefused);
    out->items.clear();
    if (bytes == nullptr)
        return Fail(kErrRefused);
    Reader reader(bytes, size);
    if (const ErrCode err = CheckStart(reader, kAccelMagic, sizeof(AcceleratorTemplateHeader));
        err != kNoErr)
        return err;
    const std::uint16_t count = reader.U16(6);
    // With no heap, the size must match exactly, so this one test catches both truncation and
    // trailing bytes. At 8 bytes for the header and for each entry, 3 accelerators take 32 bytes;
    // a count of 0 is a valid empty table.
    if (size != sizeof(AcceleratorTemplateHeader) + std::size_t{count} * sizeof(AcceleratorTemplateEntry))
        return Fail(kErrResDamaged);
    AcceleratorTemplate table;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t at = sizeof(AcceleratorTemplateHeader) + k * sizeof(AcceleratorTemplateEntry);
        AcceleratorTemplateItem item{reader.U16(at), reader.U16(at + 2), reader.U16(at + 4)};
        // The last two bytes of an entry are unused and must be 0, as BuildAcceleratorTemplate
        // writes them.
        if (!IsAcceleratorValid(item.flags, item.key) || reader.U16(at + 6) != 0)
            return Fail(kErrResDamaged);
        table.items.push_back(item);
    }
    *out = std::move(table);
    return kNoErr;
}

ErrCode BuildAcceleratorTemplate(const AcceleratorTemplate& table, std::vector<std::uint8_t>* out)
{
    if (out == nullptr)
        return Fail(kErrRefused);
    out->clear();
    // The header keeps the count in 16 bits, and entries must pass the same test the parser
    // applies.
    if (table.items.size() > 0xFFFF ||
        !std::all_of(table.items.begin(), table.items.end(), [](const AcceleratorTemplateItem& i) {
            return IsAcceleratorValid(i.flags, i.key);
        }))
        return Fail(kErrRefused);
    Writer writer(out);
    writer.Bytes(kAccelMagic, 4);
    writer.U16(kTemplateVersion);
    writer.U16(static_cast<std::uint16_t>(table.items.size()));
    for (const AcceleratorTemplateItem& item : table.items) {
        writer.U16(item.flags);
        writer.U16(item.key);
        writer.U16(item.command);
        writer.U16(0);
    }
    return kNoErr;
}

ErrCode ParseDialogTemplate(const void* bytes, std::size_t size, DialogTemplate* out)
{
    if (out == nullptr)
        return Fail(kErrRefused);
    *out = DialogTemplate{};
    if (bytes == nullptr)
        return Fail(kErrRefused);
    Reader reader(bytes, size);
    if (const ErrCode err = CheckStart(reader, kDialogMagic, sizeof(DialogTemplateHeader)); err != kNoErr)
        return err;
    DialogTemplate dialog;
    const std::uint16_t itemCount = reader.U16(6);
    dialog.style = reader.U32(8);
    dialog.x = reader.I16(12);
    dialog.y = reader.I16(14);
    dialog.cx = reader.I16(16);
    dialog.cy = reader.I16(18);
    dialog.pointSize = reader.U16(20);
    const std::uint16_t faceLength = reader.U16(28);
    const std::uint32_t heapStart = reader.U32(36);
    // With the 40 header and 28 entry bytes the builder writes, 2 controls put the heap at 96. A
    // point size and a face name come together or not at all: size 9 with no face is refused, as
    // is a face with size 0.
    if (heapStart != sizeof(DialogTemplateHeader) + std::size_t{itemCount} * sizeof(DialogTemplateEntry) ||
        !reader.Has(0, heapStart) || dialog.cx < 0 || dialog.cy < 0 || reader.U16(30) != 0 ||
        (dialog.pointSize == 0) != (faceLength == 0))
        return Fail(kErrResDamaged);
    reader.StartHeap(heapStart);
    // The || runs left to right, and the heap cursor needs that: caption, then face name, then
    // each item's class name and text, just as BuildDialogTemplate adds them.
    if (!reader.Text(reader.U32(24), reader.U16(22), &dialog.caption) ||
        !reader.Text(reader.U32(32), faceLength, &dialog.faceName))
        return Fail(kErrResDamaged);
    for (std::size_t k = 0; k < itemCount; ++k) {
        const std::size_t at = sizeof(DialogTemplateHeader) + k * sizeof(DialogTemplateEntry);
        DialogTemplateItem item;
        item.style = reader.U32(at);
        item.id = reader.U16(at + 4);
        item.x = reader.I16(at + 8);
        item.y = reader.I16(at + 10);
        item.cx = reader.I16(at + 12);
        item.cy = reader.I16(at + 14);
        // The class name is read before IsClassName judges it, and that test also refuses an empty
        // one, which Text alone would accept. The item's text may be empty.
        if (item.cx < 0 || item.cy < 0 || reader.U16(at + 26) != 0 ||
            !reader.Text(reader.U32(at + 16), reader.U16(at + 6), &item.className) ||
            !IsClassName(item.className) ||
            !reader.Text(reader.U32(at + 20), reader.U16(at + 24), &item.text))
            return Fail(kErrResDamaged);
        dialog.items.push_back(std::move(item));
    }
    if (!reader.HeapEndsAtEnd())
        return Fail(kErrResDamaged);
    *out = std::move(dialog);
    return kNoErr;
}

ErrCode BuildDialogTemplate(const DialogTemplate& dialog, std::vector<std::uint8_t>* out)
{
    if (out == nullptr)
        return Fail(kErrRefused);
    out->clear();
    // Mirrors the parser's checks on items, so that whatever is written here can be parsed again.
    const bool itemsFit = std::all_of(dialog.items.begin(), dialog.items.end(),
                                      [](const DialogTemplateItem& i) {
                                          return i.cx >= 0 && i.cy >= 0 && IsClassName(i.className) &&
                                                 IsStorableText(i.text);
                                      });
    if (dialog.items.size() > 0xFFFF || !itemsFit || dialog.cx < 0 || dialog.cy < 0 ||
        !IsStorableText(dialog.caption) || !IsStorableText(dialog.faceName) ||
        (dialog.pointSize == 0) != dialog.faceName.empty())
        return Fail(kErrRefused);
    // The cast loses nothing: at most 65535 items of 28 bytes plus the header come to under 2 MB.
    const auto heapStart = static_cast<std::uint32_t>(
        sizeof(DialogTemplateHeader) + dialog.items.size() * sizeof(DialogTemplateEntry));
    Writer writer(out);
    Heap heap(heapStart);
    writer.Bytes(kDialogMagic, 4);
    writer.U16(kTemplateVersion);
    writer.U16(static_cast<std::uint16_t>(dialog.items.size()));
    writer.U32(dialog.style);
    writer.I16(dialog.x);
    writer.I16(dialog.y);
    writer.I16(dialog.cx);
    writer.I16(dialog.cy);
    writer.U16(dialog.pointSize);
    writer.U16(static_cast<std::uint16_t>(dialog.caption.size()));
    // Heap::Add both stores the text and yields its offset, so moving these calls changes the heap
    // order and the parser would refuse the result.
    writer.U32(heap.Add(dialog.caption));
    writer.U16(static_cast<std::uint16_t>(dialog.faceName.size()));
    writer.U16(0);
    writer.U32(heap.Add(dialog.faceName));
    writer.U32(heapStart);
    for (const DialogTemplateItem& item : dialog.items) {
        writer.U32(item.style);
        writer.U16(item.id);
        writer.U16(static_cast<std::uint16_t>(item.className.size()));
        writer.I16(item.x);
        writer.I16(item.y);
        writer.I16(item.cx);
        writer.I16(item.cy);
        // Class name first, then text, for each item; the text's length follows its offset, unlike
        // the class name's, which stands before the coordinates.
        writer.U32(heap.Add(item.className));
        writer.U32(heap.Add(item.text));
        writer.U16(static_cast<std::uint16_t>(item.text.size()));
        writer.U16(0);
    }
    if (heap.Overflowed()) {
        out->clear();
        return Fail(kErrRefused);
    }
    writer.Bytes(heap.Bytes().data(), heap.Bytes().size());
    return kNoErr;
}

}  // namespace lc
