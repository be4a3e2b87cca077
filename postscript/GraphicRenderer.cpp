/*
 * Turns the block description of a placed illustration into PostScript, and answers questions
 * about its bounds, colours and linked files. OpenGraphicRenderer reads the description from the
 * publication's store, works out the source file's path and the folder for linked files, and
 * passes them to OpenGraphicRendererForData, which creates a reference-counted renderer and brings
 * the bytes into little-endian order. The getters find a block by type and index, walking the
 * headers from the front. WritePostScript copies a range of the source file to the output callback
 * and, at the sections listed by Sections(), drops bytes or puts others in their place. The
 * procset folder and the missing-file flags are shared by the whole process, so the folder has to
 * be set before writing.
 */
#include "postscript/GraphicRenderer.h"

#include "postscript/PSText.h"
#include "postscript/Procsets.h"

#include "platform/base/ByteOrder.h"
#include "foundation/ResourceStrings.h"
#include "platform/store/Store.h"
#include "store/PageRecords.h"
#include "store/services/LinkServices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>

namespace {

// Stands for "no block". At() tests for it by name because kNone + 4 wraps round to 3 and would
// slip through the size test.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);
constexpr std::size_t kCopyBuffer = 32768;
// The stride between gradient stops. WriteGradientSection reads only the first 14 bytes of each
// record.
constexpr std::size_t kGradientRecord = 272;
// The limit counts the placed file too, so with a source path there is room for 100 plate files.
constexpr std::size_t kMaxLinkedFiles = 101;

// The layout of a block's payload in the other byte order: "L" 32 bits, "W" 16 bits, any other
// letter a byte.
const char* LayoutOf(std::uint16_t type)
{
    // Only the leading fields are described; payload bytes past the layout stay in file order.
    // Type 7, for example, has bytes 0-3 and 4-5 reversed and nothing after them. Types that fall
    // to the default, such as 44, are left as stored, and so their numbers must be read with the
    // renderer's swapped_ flag.
    switch (type) {
    case 2: return "LLLL";
    case 6: case 8: case 9: case 25: return "LL";
    case 7: case 19: return "LW";
    case 10: case 17: case 22: case 26: return "WWWW";
    case 11: return "WWW";
    case 12: case 31: return "W";
    case 13: return "LLWW";
    case 18: case 30: return "WWLLL";
    case 21: case 28: case 45: return "WW";
    case 24: return "LLLLLLLL";
    case 32: return "WWWWWWWWWLWLWLWLWLWLWLWLW";
    case 34: return "LLWWL";
    case 35: return "LWW";
    default: return "";
    }
}

std::uint16_t Rd16(const std::uint8_t* p) { return lc::LoadLE16(p); }
std::uint32_t Rd32(const std::uint8_t* p) { return lc::LoadLE32(p); }
// For fields that ToNativeOrder leaves alone: with `swapped` the high byte comes first, so 12 34
// reads as 0x1234.
std::uint16_t Rd16(const std::uint8_t* p, bool swapped)
{
    return swapped ? static_cast<std::uint16_t>(p[0] << 8 | p[1]) : Rd16(p);
}
std::uint32_t Rd32(const std::uint8_t* p, bool swapped)
{
    return swapped ? (std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
                      std::uint32_t{p[2]} << 8 | p[3])
                   : Rd32(p);
}

// A function-local static, so it is constructed on first use. It stays empty until
// SetGraphicProcsetFolder is called.
std::string& ProcsetFolder()
{
    static std::string folder;
    return folder;
}

bool FileExists(const std::string& path)
{
    // The error_code overload makes a file system failure count as "not a file" instead of
    // throwing.
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// Where a block lies in the description.
struct Block {
    std::size_t at = kNone;   // its header
    std::uint16_t type = 0;
    std::uint16_t length = 0;
    // Points into the renderer's data_, so a Block must not be used after SetLinkedFileName has
    // replaced that vector.
    const std::uint8_t* payload = nullptr;
    explicit operator bool() const { return at != kNone; }
};

struct LinkedFile {
    std::string name;
    std::size_t blockAt = kNone;  // the block naming it (none for the placed file)
    // 0 is the placed file itself, 1 a type 20 block, 2 a plate entry of type 13, 4 a type 38
    // block. SetLinkedFileName depends on it to know how the payload is laid out.
    int kind = 0;
};

// One section of the source that the writing replaces.
struct Section {
    std::uint16_t type = 0;
    Block block;
    // An offset in the source file, not in the description.
    std::uint32_t start = 0;
    std::uint32_t length = 0;
};

// Owned through its reference count: it starts at 1 for the creator, and Release deletes the
// object when the count reaches 0. The private destructor keeps others from deleting it or putting
// it on the stack.
class GraphicRenderer final : public IGraphicRenderer {
public:
    GraphicRenderer(std::string source, std::string folder)
        : source_(std::move(source)), folder_(std::move(folder))
    {
    }

    // Works once per object. open_ is set only after the blocks have passed the walk, and until
    // then the getters answer kRendMalformed.
    int Open(std::span<const std::uint8_t> bytes)
    {
        if (open_)
            return kRendBadArgs;
        try {
            data_.assign(bytes.begin(), bytes.end());
        } catch (const std::bad_alloc&) {
            return kRendNoMemory;
        }
        if (int err = ToNativeOrder(); err != kRendOk)
            return err;
        open_ = true;
        return kRendOk;
    }

    std::uint32_t QueryInterface(std::string_view iid, void** out) override
    {
        if (!out)
            return kNoInterface;
        if (iid != kGraphicRendererIID && iid != kUnknownIID) {
            *out = nullptr;
            return kNoInterface;
        }
        *out = static_cast<IGraphicRenderer*>(this);
        // The caller gets a reference of its own and has to release it.
        AddRef();
        return 0;
    }
    std::uint32_t AddRef() override { return ++count_; }
    // Returns the references left. After a 0 the object is gone and must not be touched.
    std::uint32_t Release() override
    {
        if (count_ > 0)
            --count_;
        if (count_ > 0)
            return count_;
        delete this;
        return 0;
    }

    int Draw(void*, const ShortRect*, int, int (*)(void*), void*) override
    {
        // The screen draws a placed illustration from its preview; a renderer has no graphic
        // record of the page to draw.
        return kRendBadArgs;
    }

    int GetBounds(std::int32_t* l, std::int32_t* t, std::int32_t* r, std::int32_t* b) override
    {
        if (!open_)
            return kRendMalformed;
        // The first type 2 block holds left, top, right and bottom as four 32-bit values, hence
        // the 16 bytes required below.
        const Block k = Find(2, 0);
        if (!k)
            return kRendNoBlock;
        if (k.length < 16)
            return kRendMalformed;
        if (!l || !t || !r || !b)
            return kRendBadArgs;
        *l = static_cast<std::int32_t>(Rd32(k.payload));
        *t = static_cast<std::int32_t>(Rd32(k.payload + 4));
        *r = static_cast<std::int32_t>(Rd32(k.payload + 8));
        *b = static_cast<std::int32_t>(Rd32(k.payload + 12));
        return kRendOk;
    }

    int GetBlock3Name(int index, char* text, std::size_t size) override
    {
        return NameOf(3, index, 0, text, size);
    }
    int GetBlock4Name(int index, char* text, std::size_t size) override
    {
        return NameOf(4, index, 0, text, size);
    }

    int GetColorDef(int index, char* name, std::size_t size, GraphicColorDef* def) override
    {
        const Block k = open_ ? Find(32, index) : Block{};
        if (!open_)
            return kRendMalformed;
        if (!k)
            return kRendNoBlock;
        // 66 bytes are nine words (18) plus eight pairs of a 32-bit ink id and a 16-bit amount
        // (48). The name fills the rest of the payload.
        if (k.length < 66)
            return kRendMalformed;
        GraphicColorDef d;
        for (int i = 0; i < 9; ++i)
            d.values[i] = Rd16(k.payload + 2 * i);
        // The ninth word is the number of inks in use. All eight slots are read whatever it says,
        // but a count above 8 is refused because the arrays end there.
        d.count = d.values[8];
        if (d.count > 8)
            return kRendMalformed;
        for (int i = 0; i < 8; ++i) {
            d.inkIds[i] = Rd32(k.payload + 18 + 6 * i);
            // An id of 0 is replaced by the slot's number counted from 1, so slot 2 with id 0
            // becomes ink 3.
            if (d.inkIds[i] == 0)
                d.inkIds[i] = static_cast<std::uint32_t>(i + 1);
            d.amounts[i] = Rd16(k.payload + 22 + 6 * i);
        }
        // The name goes first: if its buffer is too small, *def is left as it was.
        if (int err = Text(k, 66, 0, name, size); err != kRendOk)
            return err;
        if (def)
            *def = d;
        return kRendOk;
    }

    int GetBlock31Entry(int index, char* name, std::size_t size, std::uint16_t* value) override
    {
        return Valued(31, index, 1, name, size, value);
    }

    // Spreads the low four bits of the first type 12 block's word over the array, lowest bit
    // first: 5 gives 1, 0, 1, 0.
    int GetFlags(std::uint16_t flags[4]) override
    {
        std::uint16_t word = 0;
        if (int err = Valued(12, 0, 1, nullptr, 0, &word); err != kRendOk)
            return err;
        for (int i = 0; i < 4; ++i)
            flags[i] = (word >> i) & 1;
        return kRendOk;
    }

    int GetColorTriple(int index, char* name, std::size_t size, std::uint16_t values[3]) override
    {
        return Valued(11, index, 3, name, size, values);
    }

    int GetColorQuad(int index, char* name, std::size_t size, std::uint16_t values[4],
                     int* isBlock10) override
    {
        if (!open_)
            return kRendMalformed;
        // One index runs over two block types, first the 17s and then the 10s. With three blocks
        // of type 17, index 4 means the second block of type 10. *isBlock10 is set before the
        // block is looked up, so it is written even when the index turns out to be too large.
        const int seventeens = Count(17);
        const bool ten = index >= seventeens;
        if (isBlock10)
            *isBlock10 = ten ? 1 : 0;
        return Valued(ten ? 10 : 17, ten ? index - seventeens : index, 4, name, size, values);
    }

    // Item `index` of the linked-file list, built when not yet built.
    int LinkedItem(int index, const LinkedFile** out)
    {
        if (!open_)
            return kRendMalformed;
        // The pointer handed out refers to an element of linked_ and holds only until the list is
        // cleared or rebuilt.
        BuildLinkedFiles();
        if (index < 0 || static_cast<std::size_t>(index) >= linked_.size())
            return kRendNoBlock;
        *out = &linked_[static_cast<std::size_t>(index)];
        return kRendOk;
    }

    int GetLinkedFileName(int index, char* name, std::size_t size, int* kind) override
    {
        const LinkedFile* item = nullptr;
        if (int err = LinkedItem(index, &item); err != kRendOk)
            return err;
        const LinkedFile& f = *item;
        // The size must include the closing NUL. On failure neither the name nor the kind is
        // written.
        if (!name || size < f.name.size() + 1)
            return kRendTooSmall;
        std::memcpy(name, f.name.c_str(), f.name.size() + 1);
        if (kind)
            *kind = f.kind;
        return kRendOk;
    }

    // Replaces the file name in one block and rebuilds the whole description around it, since a
    // longer or shorter name moves the blocks behind it. The change stays in memory; Data() gives
    // the new bytes. Kind 0 is refused because no block names the placed file.
    int SetLinkedFileName(int index, const char* name) override
    {
        const LinkedFile* item = nullptr;
        if (int err = LinkedItem(index, &item); err != kRendOk)
            return err;
        // A copy, because linked_ is cleared at the end.
        const LinkedFile f = *item;
        if (f.kind == 0 || f.blockAt == kNone)
            return kRendOtherKind;
        if (!name || !*name)
            return kRendBadArgs;
        const Block old = At(f.blockAt);
        if (!old)
            return kRendBadArgs;
        const std::string_view newName(name);
        std::vector<std::uint8_t> payload;
        // For a plate named "Cyan" the first 12 + 4 bytes are kept, and a new name of five letters
        // puts 5 into the word at offset 10, giving a payload of 21 bytes. For the other kinds the
        // payload becomes just the name.
        if (f.kind == 2) {
            // A plate entry: its header and plate name, then the new file name.
            const std::uint16_t plateLength = Rd16(old.payload + 8);
            payload.assign(old.payload, old.payload + 12 + plateLength);
            lc::StoreLE16(payload.data() + 10, static_cast<std::uint16_t>(newName.size()));
        }
        payload.insert(payload.end(), newName.begin(), newName.end());
        // A block's length is a 16-bit field, and one call may add at most 500 bytes: from 20
        // bytes, 520 is accepted and 521 is not. The subtraction is signed so that a shorter name
        // passes.
        if (payload.size() > 0xFFFF ||
            static_cast<long>(payload.size()) - static_cast<long>(old.length) > 500)
            return kRendBadArgs;
        // The new description is put together in a separate vector because old.payload still
        // points into data_.
        std::vector<std::uint8_t> next(data_.begin(), data_.begin() + static_cast<long>(old.at));
        const std::uint16_t length = static_cast<std::uint16_t>(payload.size());
        next.push_back(static_cast<std::uint8_t>(old.type));
        next.push_back(static_cast<std::uint8_t>(old.type >> 8));
        next.push_back(static_cast<std::uint8_t>(length));
        next.push_back(static_cast<std::uint8_t>(length >> 8));
        next.insert(next.end(), payload.begin(), payload.end());
        next.insert(next.end(), data_.begin() + static_cast<long>(old.at + 4 + old.length),
                    data_.end());
        data_ = std::move(next);
        // The list holds names and block offsets that may have changed; the next LinkedItem call
        // builds it again.
        linkedBuilt_ = false;
        linked_.clear();
        return kRendOk;
    }

    int WritePostScript(const RenderOptions& o, RenderOutputFn output, void* context) override;

    const std::vector<std::uint8_t>& Data() const { return data_; }

private:
    ~GraphicRenderer() override = default;

    // The block whose header lies at `at`; none past the end, at the end block or for a block
    // running past the data.
    Block At(std::size_t at) const
    {
        if (at == kNone || at + 4 > data_.size())
            return {};
        Block k;
        k.type = Rd16(data_.data() + at);
        k.length = Rd16(data_.data() + at + 2);
        // A block that would run past the end counts as no block, so a walk stops there and
        // callers can read `length` bytes of payload unchecked.
        if (k.type == kBlockEnd || at + 4 + k.length > data_.size())
            return {};
        k.at = at;
        k.payload = data_.data() + at + 4;
        return k;
    }
    Block Next(const Block& k) const { return k ? At(After(k)) : Block{}; }
    // Gives kNone for an empty block, so a Find that starts from there finds nothing.
    static std::size_t After(const Block& k) { return k ? k.at + 4 + k.length : kNone; }
    Block First() const { return At(0); }

    // The index-th block of `type` from `from` (the first block when none), stopping at a
    // block of `stop`.
    Block Find(std::uint16_t type, int index, std::size_t from = 0,
               std::uint16_t stop = kBlockEnd) const
    {
        if (index < 0)
            return {};
        for (Block k = At(from); k; k = Next(k)) {
            // The stop type is tested before the wanted type, so the stop block itself is never
            // returned. The default, kBlockEnd, means no stop, as At() already ends the walk at
            // that block.
            if (k.type == stop && stop != kBlockEnd)
                return {};
            if (k.type == type && index-- == 0)
                return k;
        }
        return {};
    }
    int Count(std::uint16_t type) const
    {
        int n = 0;
        for (Block k = First(); k; k = Next(k))
            n += k.type == type;
        return n;
    }

    // If the first word reads as kBlockNativeOrder the bytes are already in order and only the
    // block lengths are checked. Otherwise the headers and the fields known to LayoutOf are
    // reversed in place, and swapped_ records that other fields are still in the old order. It
    // must run only once, since a second pass would turn the bytes back.
    int ToNativeOrder()
    {
        if (data_.size() >= 2 && Rd16(data_.data()) == kBlockNativeOrder)
            return ValidateBlocks();
        swapped_ = true;
        std::size_t at = 0;
        while (at + 4 <= data_.size()) {
            std::uint8_t* p = data_.data() + at;
            // The header has to be turned first: the type selects the layout, and the length leads
            // to the next header.
            std::swap(p[0], p[1]);
            std::swap(p[2], p[3]);
            const std::uint16_t type = Rd16(p);
            const std::uint16_t length = Rd16(p + 2);
            if (type == kBlockEnd)
                break;
            if (at + 4 + length > data_.size())
                return kRendBadArgs;
            std::size_t off = 0;
            for (const char* c = LayoutOf(type); *c; ++c) {
                const std::size_t width = *c == 'L' ? 4 : *c == 'W' ? 2 : 1;
                // A payload too short for its layout is refused; otherwise the reversal would
                // reach into the next block.
                if (off + width > length)
                    return kRendBadArgs;
                std::reverse(p + 4 + off, p + 4 + off + width);
                off += width;
            }
            at += 4 + length;
        }
        return kRendOk;
    }
    int ValidateBlocks() const
    {
        std::size_t at = 0;
        while (at + 4 <= data_.size()) {
            const std::uint16_t type = Rd16(data_.data() + at);
            const std::uint16_t length = Rd16(data_.data() + at + 2);
            if (type == kBlockEnd)
                break;
            // Same length check as in ToNativeOrder, without changing a byte. The end block, or
            // fewer than four bytes left, ends the walk.
            if (at + 4 + length > data_.size())
                return kRendBadArgs;
            at += 4 + length;
        }
        return kRendOk;
    }

    // The payload from `offset` (`length` 0: the rest) as a NUL-terminated text.
    static int Text(const Block& k, std::size_t offset, std::size_t length, char* out,
                    std::size_t size)
    {
        if (offset > k.length || (length != 0 && offset + length > k.length))
            return kRendMalformed;
        if (length == 0)
            length = k.length - offset;
        // Without a buffer only the range is checked, so a caller can leave the name out.
        if (!out)
            return kRendOk;
        if (size < length + 1)
            return kRendTooSmall;
        std::memcpy(out, k.payload + offset, length);
        out[length] = '\0';
        return kRendOk;
    }
    // Unlike Text, this reports no error: an empty block or a range outside the payload gives an
    // empty string. The result is cut at the first NUL, so padding after a name does not spoil
    // comparisons.
    static std::string TextOf(const Block& k, std::size_t offset, std::size_t length = 0)
    {
        if (!k || offset > k.length || (length != 0 && offset + length > k.length))
            return {};
        if (length == 0)
            length = k.length - offset;
        std::string s(reinterpret_cast<const char*>(k.payload + offset), length);
        s.resize(strnlen(s.c_str(), s.size()));
        return s;
    }

    int NameOf(std::uint16_t type, int index, std::size_t offset, char* text, std::size_t size)
    {
        if (!open_)
            return kRendMalformed;
        const Block k = Find(type, index);
        return k ? Text(k, offset, 0, text, size) : kRendNoBlock;
    }
    // `n` 16-bit values, then the name.
    int Valued(std::uint16_t type, int index, int n, char* name, std::size_t size,
               std::uint16_t* values)
    {
        if (!open_)
            return kRendMalformed;
        const Block k = Find(type, index);
        if (!k)
            return kRendNoBlock;
        // The values take 2 * n bytes at the front: a colour quad needs at least 8, and its name
        // starts at offset 8.
        if (k.length < 2 * n)
            return kRendMalformed;
        if (name)
            if (int err = Text(k, 2 * static_cast<std::size_t>(n), 0, name, size); err != kRendOk)
                return err;
        // Reached only after the name has been copied, so a failed call leaves the values alone.
        // GetFlags passes no name, other callers may pass no values.
        for (int i = 0; values && i < n; ++i)
            values[i] = Rd16(k.payload + 2 * i);
        return kRendOk;
    }

    void BuildLinkedFiles()
    {
        if (linkedBuilt_)
            return;
        linkedBuilt_ = true;
        linked_.clear();
        // The placed file, when there is one, takes index 0 and moves the others up by one.
        if (!source_.empty())
            linked_.push_back({source_, kNone, 0});
        // Only one of the three sources is used: the first type 20 block, failing that the first
        // type 38 block, and failing both the plate entries.
        if (const Block image = Find(20, 0)) {
            linked_.push_back({TextOf(image, 0), image.at, 1});
        } else if (const Block second = Find(38, 0)) {
            linked_.push_back({TextOf(second, 0), second.at, 4});
        } else {
            for (Block k = Find(13, 0); k && linked_.size() < kMaxLinkedFiles; k = Find(13, 0, After(k)))
                if (k.length >= 12 && Rd16(k.payload + 10) > 0)
                    linked_.push_back({PlateFile(k), k.at, 2});
        }
    }
    static std::string PlateName(const Block& k)
    {
        return k.length < 12 ? std::string{} : TextOf(k, 12, Rd16(k.payload + 8));
    }
    // A plate entry holds a data offset and a length (32 bits each), the lengths of the plate name
    // and the file name (16 bits each), and from offset 12 the two names with nothing between
    // them. With a plate name of 4 bytes, the file name starts at 16.
    static std::string PlateFile(const Block& k)
    {
        if (k.length < 12)
            return {};
        const std::size_t nameLength = Rd16(k.payload + 8);
        const std::size_t fileLength = Rd16(k.payload + 10);
        // A zero must be caught here because TextOf takes a length of 0 to mean the rest of the
        // payload.
        return fileLength == 0 ? std::string{} : TextOf(k, 12 + nameLength, fileLength);
    }

    // ---- Writing ----
    struct Writer {
        const RenderOptions& options;
        RenderOutputFn output;
        void* context;
        std::vector<char> buffer;
        std::ifstream source;
        // The offset just past the last source byte to be written.
        std::uint32_t rangeEnd = 0;
        // The next source byte not yet dealt with. It only moves forward, past replaced bytes as
        // well as copied ones.
        std::uint32_t position = 0;
        int Emit(std::string_view text)
        {
            // Empty text counts as success, and the callback is not called with zero bytes.
            return text.empty() ? 0
                                : output(text.data(), static_cast<std::uint32_t>(text.size()), context);
        }
    };
    int CopyFile(Writer* w, std::ifstream& in, std::uint32_t from, std::uint32_t length)
    {
        // An earlier read may have left the stream in a failed state, in which a seek does
        // nothing. Starting with clear and seek also lets the plate and source copies share one
        // stream.
        in.clear();
        in.seekg(from);
        while (length > 0) {
            // The buffer bounds each piece: 70000 bytes go out as 32768, 32768 and 4464.
            const std::uint32_t piece = std::min<std::uint32_t>(length, kCopyBuffer);
            in.read(w->buffer.data(), piece);
            // A short read is an error, so a file that ends too soon does not pass as complete.
            if (in.gcount() != static_cast<std::streamsize>(piece))
                return kRendReadError;
            // Any nonzero answer from the callback ends the copying and is returned unchanged.
            if (int err = w->output(w->buffer.data(), piece, w->context); err != 0)
                return err;
            length -= piece;
        }
        return kRendOk;
    }
    // Copies from the current position up to `upTo`, which is not included, and moves the position
    // there. Equal values copy nothing; going back is refused.
    int CopySource(Writer* w, std::uint32_t upTo)
    {
        if (upTo < w->position)
            return kRendBadArgs;
        const int err = CopyFile(w, w->source, w->position, upTo - w->position);
        w->position = upTo;
        return err;
    }
    int WriteFileWhole(Writer* w, const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return kRendFileMissing;
        in.seekg(0, std::ios::end);
        const auto size = static_cast<std::uint32_t>(in.tellg());
        return CopyFile(w, in, 0, size);
    }
    int WriteDictionary(Writer* w);
    int WritePlateSection(Writer* w, const Section& s, int* plateIndex);
    int WritePlateEntry(Writer* w, const Block& entry, const Section& s, bool opened);
    int WriteProcsetSection(Writer* w, const Section& s);
    int WriteGradientSection(Writer* w, const Section& s);
    std::vector<Section> Sections() const;

    std::uint32_t count_ = 1;
    bool open_ = false;
    bool swapped_ = false;
    std::string source_;
    std::string folder_;
    std::vector<std::uint8_t> data_;
    bool linkedBuilt_ = false;
    std::vector<LinkedFile> linked_;
};

// Lists the places in the source that need attention, in block order. Inside the switch,
// `continue` moves the loop to the next block, so a block that is too short or has no range is
// dropped without an error.
std::vector<Section> GraphicRenderer::Sections() const
{
    std::vector<Section> out;
    for (Block k = First(); k; k = Next(k)) {
        Section s;
        s.type = k.type;
        s.block = k;
        switch (k.type) {
        case 18:
            if (k.length < 12)
                continue;
            s.start = Rd32(k.payload + 4);
            s.length = Rd32(k.payload + 8);
            break;
        case 20: {
            // A later image of the second form stands for it.
            if (const Block second = Find(38, 0, After(k))) {
                // Without this step the type 38 block would be met again and listed twice. Blocks
                // lying between the two are passed over.
                k = second;  // the walk goes on from it
                s.type = 38;
                s.block = second;
            } else {
                // The range must come before the next type 20 block, otherwise it belongs to that
                // one.
                const Block range = Find(30, 0, After(k), 20);
                if (!range || range.length < 12)
                    continue;
                s.start = Rd32(range.payload + 4);
                s.length = Rd32(range.payload + 8);
                break;
            }
            [[fallthrough]];
        }
        case 38: {
            const Block range = Find(44, 0, After(k), 38);
            if (!range || range.length < 8)
                continue;
            // Type 44 has no layout in LayoutOf, so its numbers may still be in the other byte
            // order.
            s.start = Rd32(range.payload, swapped_);
            s.length = Rd32(range.payload + 4, swapped_);
            break;
        }
        case 34:
            if (k.length < 16)
                continue;
            s.start = Rd32(k.payload);
            s.length = Rd32(k.payload + 4);
            break;
        case 35:
            if (k.length < 8)
                continue;
            s.start = Rd32(k.payload);
            // A length of zero marks a point of insertion: the gradient is added at `start` and no
            // source bytes are dropped.
            s.length = 0;
            break;
        default:
            continue;
        }
        out.push_back(s);
    }
    return out;
}

int GraphicRenderer::WriteDictionary(Writer* w)
{
    // The dictionary is written only if some type 19 block names it; the name follows six bytes of
    // numbers.
    bool needed = false;
    for (Block k = Find(19, 0); k; k = Find(19, 0, After(k)))
        needed = needed || TextOf(k, 6) == "OrrinDict2";
    if (!needed)
        return kRendOk;
    const std::string& folder = ProcsetFolder();
    // A file in the procset folder takes precedence over the built-in resources.
    if (!folder.empty() && FileExists(folder + "/orrprep.ps"))
        return WriteFileWhole(w, folder + "/orrprep.ps");
    PrologDirectory directory;
    if (LoadPrologDirectory(&directory) != lc::kNoErr)
        return kRendMalformed;
    const PrologEntry entry = directory[kProcsetImage];
    // The dictionary is split over resources with consecutive ids, written in ascending order:
    // firstId 200 and count 3 would give 200, 201 and 202.
    for (std::uint32_t i = 0; i < entry.count; ++i) {
        const auto id = static_cast<std::uint16_t>(entry.firstId + i);
        std::uint32_t handle = 0;
        const void* bytes = nullptr;
        if (lc::LoadResData(kProcsetResourceType, id, &handle, &bytes) != lc::kNoErr)
            return kRendMalformed;
        const DWORD size = lc::GetResDataSize(kProcsetResourceType, id);
        const int err = w->output(static_cast<const char*>(bytes), size, w->context);
        // Freed before the result is tested, so the handle is not lost when the callback fails.
        lc::IgnoreCode(lc::FreeResData(handle), "always succeeds");
        if (err != 0)
            return err;
    }
    return kRendOk;
}

int GraphicRenderer::WritePlateEntry(Writer* w, const Block& entry, const Section& s, bool opened)
{
    const std::uint32_t offset = Rd32(entry.payload);
    const std::uint32_t length = Rd32(entry.payload + 4);
    const std::string file = PlateFile(entry);
    std::string path;
    // A plate file that can't be found does not stop the writing: the flag is raised for the
    // caller, and nothing is written for this entry.
    if (!file.empty() && ResolveGraphicFileName(file, folder_, &path) != kRendOk) {
        RenderMissingFlags().plateFile = true;
        return kRendOk;
    }
    // `opened` means that the caller has already written the opening line, with the plate's name
    // in it.
    if (!opened)
        if (int err = w->Emit("\ne2a`65\n"); err != 0)
            return err;
    int err = kRendOk;
    if (!file.empty()) {
        std::ifstream in(path, std::ios::binary);
        err = in ? CopyFile(w, in, offset, length) : kRendFileMissing;
    } else {
        // The offset of an embedded plate counts from the start of its section: section 1000 and
        // offset 200 read from 1200. This does not touch w->position, which WritePostScript moves
        // past the section afterwards.
        err = CopyFile(w, w->source, s.start + offset, length);
    }
    return err != kRendOk ? err : w->Emit("\ne2b`65\n");
}

int GraphicRenderer::WritePlateSection(Writer* w, const Section& s, int* plateIndex)
{
    const int plates = Rd16(s.block.payload);
    std::vector<Block> entries;
    // Plate entries are numbered through the whole description. If the first section has 4 plates,
    // the second one starts at entry 4, so *plateIndex must grow by the stated number, even when
    // some entries were too short to use.
    Block k = Find(13, *plateIndex);
    for (int i = 0; i < plates && k; ++i, k = Find(13, 0, After(k)))
        if (k.length >= 12)
            entries.push_back(k);
    *plateIndex += plates;
    if (w->options.mode == kRenderOnePlate) {
        for (const Block& e : entries)
            if (PlateName(e) == w->options.plateName)
                return WritePlateEntry(w, e, s, false);
        // No such plate: the illustration's area in the paper colour.
        std::int32_t l = 0, t = 0, r = 0, b = 0;
        if (int err = GetBounds(&l, &t, &r, &b); err != kRendOk)
            return err;
        char text[400];
        // The area is outlined by its corners, starting at (l, t) and going on through (r, t), (r,
        // b) and (l, b).
        std::snprintf(text, sizeof text,
                      "\n%s 0 %s %s\n%s %s\n0 0 1000 0 %s\n%u %u %s\n%u %u %u %u %u %u 3 %s\n%s\n%s\n%s\n",
                      "null", "_paper", "b`65", "F", "yy`65", "Qy65", static_cast<unsigned>(l),
                      static_cast<unsigned>(t), "@m65", static_cast<unsigned>(r),
                      static_cast<unsigned>(t), static_cast<unsigned>(r), static_cast<unsigned>(b),
                      static_cast<unsigned>(l), static_cast<unsigned>(b), "yy^65", "@cp65",
                      "@fp65", "yyq65");
        return w->Emit(text);
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The first plate is introduced with `false`, the later ones with `true`. The name stands
        // inside a PostScript string, so it goes through AppendPSStringText.
        std::string line = i == 0 ? "\nfalse (" : "\ntrue (";
        AppendPSStringText(PlateName(entries[i]), &line);
        line += ") e2a`65\n";
        if (int err = w->Emit(line); err != 0)
            return err;
        if (int err = WritePlateEntry(w, entries[i], s, true); err != kRendOk)
            return err;
    }
    return kRendOk;
}

int GraphicRenderer::WriteProcsetSection(Writer* w, const Section& s)
{
    std::string name = TextOf(s.block, 16);
    if (name == "Velmo_Curvelab_CL6_vars")
        name = "Velmo_ColorImage_CL6";
    // Without a type 36 block the version is empty, no folder matches below, and the call ends
    // with kRendBadArgs.
    const std::string version = TextOf(Find(36, 0), 0);
    const char* type = nullptr;
    if (version.rfind("1.1", 0) == 0 || version.rfind("1.2", 0) == 0) {
        type = "CURVELAB12";
    } else {
        // Accepts versions from 2 up to but not including 3, such as "2.5".
        const double number = std::atof(version.c_str());
        if (number >= 2 && number < 3)
            type = "CURVELAB20";
    }
    if (!type)
        return kRendBadArgs;
    // The name comes from the description and becomes the last part of a path, so an empty one, or
    // one with a slash or two dots in a row, is refused.
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos)
        return kRendMalformed;
    const std::string path = ProcsetFolder() + "/" + type + "/" + name;
    std::error_code ec;
    // With no folder set, the path would start at the root. An empty file is refused as well, so
    // the procset is not silently left out.
    if (ProcsetFolder().empty() || !FileExists(path) || std::filesystem::file_size(path, ec) == 0)
        return kRendMalformed;
    return WriteFileWhole(w, path);
}

int GraphicRenderer::WriteGradientSection(Writer* w, const Section& s)
{
    const std::uint16_t order = Rd16(s.block.payload + 4);
    const std::uint16_t count = Rd16(s.block.payload + 6);
    // Computed in size_t, so that a large count can't overflow: two stops need 8 + 544 = 552
    // bytes.
    if (8 + std::size_t{count} * kGradientRecord > s.block.length)
        return kRendMalformed;
    std::vector<GradientStop> stops;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = s.block.payload + 8 + i * kGradientRecord;
        GradientStop stop;
        // The type 35 layout covers only the 8-byte head, so the stop records are still in file
        // order.
        stop.kind = Rd16(p, swapped_);
        for (int c = 0; c < 4; ++c)
            stop.values[c] = Rd16(p + 2 + 2 * c, swapped_);
        stop.midpoint = Rd16(p + 10, swapped_);
        stop.samples = Rd16(p + 12, swapped_);
        stops.push_back(stop);
    }
    // An order word of 0 means that the stops are used from last to first.
    if (order == 0)
        std::reverse(stops.begin(), stops.end());
    std::string text;
    // Neighbouring stops form a ramp, so n stops give n - 1 ramps. Writing i + 1 < size keeps an
    // empty list from wrapping below zero.
    for (std::size_t i = 0; i + 1 < stops.size(); ++i)
        AppendGradientRamp(stops[i], stops[i + 1], &text);
    text += "[\n";
    return w->Emit(text);
}

int GraphicRenderer::WritePostScript(const RenderOptions& o, RenderOutputFn output, void* context)
{
    // A plate name is required in one-plate mode and refused in the others.
    if (o.mode < 0 || o.mode > 3 || (o.mode == kRenderOnePlate) != (o.plateName != nullptr) ||
        o.imageHandling < 0 || o.imageHandling > 2 || !output)
        return kRendBadArgs;
    if (!open_)
        return kRendMalformed;
    BuildLinkedFiles();
    Writer w{o, output, context, {}, {}, 0, 0};
    try {
        w.buffer.resize(kCopyBuffer);
    } catch (const std::bad_alloc&) {
        return kRendNoMemory;
    }
    const Block range = Find(9, 0);
    if (!range || range.length < 8)
        return kRendMalformed;
    w.source.open(source_, std::ios::binary);
    if (!w.source)
        return kRendFileMissing;
    w.source.seekg(0, std::ios::end);
    const auto size = static_cast<std::uint64_t>(w.source.tellg());
    const std::uint32_t offset = Rd32(range.payload);
    const std::uint32_t length = Rd32(range.payload + 4);
    // Added in 64 bits, since a 32-bit sum could wrap and pass the test. A length of 0 means up to
    // the end of the file.
    if (offset > size || (length != 0 && std::uint64_t{offset} + length > size))
        return kRendBadArgs;
    w.position = offset;
    w.rangeEnd = length == 0 ? static_cast<std::uint32_t>(size) : offset + length;
    // Goes out before the first source byte, so that the illustration can use the dictionary.
    if (int err = WriteDictionary(&w); err != kRendOk)
        return err;
    int plateIndex = 0;
    // A copy, because the start and length of a type 18 section may be filled in below.
    for (Section s : Sections()) {
        if (s.type == 18) {
            // Zeros in a type 18 section mean "from here" and "to the end of the range". The min
            // keeps the length from wrapping when the start lies past the end.
            if (s.start == 0)
                s.start = w.position;
            if (s.length == 0)
                s.length = w.rangeEnd - std::min(w.rangeEnd, s.start);
        }
        // Sections must follow one another without overlap and end within the range, as the source
        // is written in a single forward pass.
        if (s.start < w.position || std::uint64_t{s.start} + s.length > w.rangeEnd)
            return kRendBadArgs;
        if (int err = CopySource(&w, s.start); err != kRendOk)
            return err;
        int err = kRendOk;
        const bool copy = o.mode == kRenderCopySource;
        switch (s.type) {
        case 18:
            if (copy || o.mode == kRenderComposite)
                err = CopySource(&w, s.start + s.length);
            else
                err = WritePlateSection(&w, s, &plateIndex);
            break;
        case 20:
        case 38:
            // Breaking without a copy leaves the image out, since the position is moved past it
            // below.
            if (!copy && o.imageHandling == kRenderImagesLeftOut)
                break;
            if (!copy && o.imageHandling == kRenderImagesFromFiles) {
                std::string path;
                if (ResolveGraphicFileName(TextOf(s.block, 0), folder_, &path) != kRendOk)
                    RenderMissingFlags().image = true;
            }
            err = CopySource(&w, s.start + s.length);
            break;
        case 34:
            err = copy ? CopySource(&w, s.start + s.length) : WriteProcsetSection(&w, s);
            break;
        case 35:
            // When only copying, there is nothing to do: this section has no bytes in the source.
            err = copy ? kRendOk : WriteGradientSection(&w, s);
            break;
        default:
            break;
        }
        if (err != kRendOk)
            return err;
        // Passes the section whether its bytes were copied or replaced. Otherwise the next
        // CopySource would write the replaced bytes after all.
        w.position = s.start + s.length;
    }
    return CopySource(&w, w.rangeEnd);
}

// Rounds to two places and drops trailing zeros and then a bare point: 0.5 gives "0.5", 1 gives
// "1", 0 gives "0". The trimming stops at the point, so 10 stays "10".
void AppendTwoDecimals(double v, std::string* out)
{
    const double r = std::trunc((v + 0.005) * 100) / 100;
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", r);
    std::string s(text);
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    *out += s.empty() ? "0" : s;
    *out += '\n';
}

}  // namespace

// Appends the samples from one stop to the next. Kind 1 has four channels, other kinds use only
// the first value. A channel that hardly changes is written as a number, the others as hex
// strings, and a closing line carries a count.
void AppendGradientRamp(const GradientStop& from, const GradientStop& to, std::string* out)
{
    // The midpoint is kept inside (0, 1): at either end the exponent would divide by log 1.
    const double m = std::clamp(from.midpoint, std::uint16_t{1}, std::uint16_t{65534}) / 65535.0;
    // Chosen so that the curve is halfway at the midpoint: for m near 0.75 the exponent is about
    // 2.41, and 0.75 to that power is 0.5. Below the middle the curve is mirrored, with 1 - m and
    // 1 - t in place of m and t.
    const double exponent =
        m > 0.5 ? std::log10(0.5) / std::log10(m) : std::log10(0.5) / std::log10(1 - m);
    const bool curved = std::fabs(exponent - 1) > 1e-12;
    const int channels = from.kind == 1 ? 4 : 1;
    double start[4] = {}, change[4] = {};
    double largest = 0;
    for (int c = 0; c < channels; ++c) {
        start[c] = from.values[c] / 65535.0;
        change[c] = to.values[c] / 65535.0 - start[c];
        largest = std::max(largest, std::fabs(change[c]));
    }
    double samples = from.samples;
    if (curved) {
        const double g = std::pow(0.996078432, 1 / exponent);
        // The quotient equals 1 + 1 / (1 - g), so g must stay below 1. A midpoint next to the
        // centre asks for about 256 samples; one near 0.75 would ask for about 615 and is held to
        // 600.
        if (g < 1)
            samples = std::max(samples, std::round((g - 2) / (g - 1)));
        samples = std::min(samples, 600.0);
    }
    int groups = 0;
    for (int c = 0; c < channels; ++c) {
        if (std::fabs(change[c]) < 0.0001) {
            AppendTwoDecimals(start[c], out);
            continue;
        }
        ++groups;
        // In a four-channel ramp the largest change sets the length for all strings, so they come
        // out equally long. With 256 samples and a largest change of 0.5, each has 128.
        const double scale = channels == 4 ? largest : std::fabs(change[c]);
        long n = std::lround(samples * scale);
        if (n < 2)
            n = 1;
        *out += "<\n";
        for (long i = 0; i < n; ++i) {
            // A single sample takes the start value; the test avoids dividing by zero.
            double t = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0;
            if (curved)
                t = m > 0.5 ? std::pow(t, exponent) : 1 - std::pow(1 - t, exponent);
            // Adding 0.5 before the cast rounds to the nearest byte: a value of 0.5 becomes 128,
            // written as 80. The clamp keeps the number to two hex digits, which is what `hex` has
            // room for.
            const double v = std::clamp((start[c] + change[c] * t) * 255 + 0.5, 0.0, 255.0);
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(v));
            *out += hex;
            // Breaks the line after 40 samples, or 80 digits, and after the last one.
            if ((i + 1) % 40 == 0 || i + 1 == n)
                *out += '\n';
        }
        *out += ">\n";
    }
    // Four-channel ramps give the number of changing channels, held between 1 and 3, so four
    // changing channels give 3 and none gives 1. Single-channel ramps give 0.
    const int number = channels == 4 ? std::clamp(groups, 1, 3) : 0;
    *out += std::to_string(number) + " %_Br\n";
}

// One set of flags for the whole process. Writing only raises them, so a caller who wants the
// result of one run has to clear them first.
RenderMissing& RenderMissingFlags()
{
    static RenderMissing flags;
    return flags;
}

// With an empty folder WriteDictionary falls back on the resources, while WriteProcsetSection
// fails.
void SetGraphicProcsetFolder(const std::string& folder) { ProcsetFolder() = folder; }

int ResolveGraphicFileName(std::string_view name, const std::string& folder, std::string* out)
{
    if (name.empty())
        return kRendFileMissing;
    const bool drive = name.size() > 4 && std::isalpha(static_cast<unsigned char>(name[0])) &&
                       name[1] == ':' && name[2] == '\\';
    const bool unc = name.size() > 4 && name[0] == '\\' && name[1] == '\\';
    const bool full = drive || unc || (name.size() > 4 && name[0] == '/');
    std::string path;
    // Only a path starting with a slash is tried as it stands. Drive and network paths go straight
    // to the search in the folder, so "C:\Art\logo.eps" is looked for as "logo.eps" there.
    if (full && name[0] == '/' && FileExists(std::string(name))) {
        path = std::string(name);
    } else {
        // The last component, in the publication's folder.
        const std::size_t cut = name.find_last_of(full ? "\\/" : ":\\/");
        const std::string_view last = cut == std::string_view::npos ? name : name.substr(cut + 1);
        // A name ending in a separator leaves nothing, and the dot names would mean a folder.
        if (last.empty() || last == "." || last == "..")
            return kRendFileMissing;
        path = (std::filesystem::path(folder) / std::string(last)).string();
        if (path.size() > 259 || !FileExists(path))
            return kRendFileMissing;
    }
    *out = path;
    return kRendOk;
}

int OpenGraphicRendererForData(std::span<const std::uint8_t> bytes, const std::string& sourcePath,
                               const std::string& folder, IGraphicRenderer** out)
{
    if (!out)
        return kRendBadArgs;
    *out = nullptr;
    auto* renderer = new (std::nothrow) GraphicRenderer(sourcePath, folder);
    if (!renderer)
        return lc::kErrNoMemory;
    // Whatever error Open reports, the caller sees -1. Release drops the only reference and so
    // deletes the object.
    if (renderer->Open(bytes) != kRendOk) {
        renderer->Release();
        return -1;
    }
    *out = renderer;
    return kRendOk;
}

namespace {

bool ReadDescription(const SEGMENT& seg, std::vector<std::uint8_t>* bytes)
{
    if (GetSegKind(seg) != kSegKindBuiltInGraphic || seg.builtIn.dataListId < 0)
        return false;
    HSTORELIST list = 0;
    if (FSOpenList(CurrentPub().store, seg.builtIn.dataListId, 0, &list) != lc::kNoErr)
        return false;
    // The number of list elements is taken as the number of bytes.
    bytes->resize(FSGetListElementCount(list));
    const bool read = !bytes->empty() &&
                      FSReadBytes(list, 0, static_cast<std::uint32_t>(bytes->size()),
                                  bytes->data()) == lc::kNoErr;
    // Closed before the result is looked at, so a failed read does not leave the list open.
    lc::IgnoreCode(FSCloseList(list), "read only");
    if (!read)
        return false;
    // Kept EPS data is not a description: it has a head of its own.
    return bytes->size() >= 4 && std::memcmp(bytes->data(), "EPSD", 4) != 0;
}

}  // namespace

bool IsRenderedGraphicPS(const SEGMENT& seg)
{
    std::vector<std::uint8_t> bytes;
    // Tells only that a description can be read; its blocks are not checked, so opening a renderer
    // may still fail. Each call reads the bytes anew.
    return ReadDescription(seg, &bytes);
}

int OpenGraphicRenderer(const SEGMENT& seg, IGraphicRenderer** out)
{
    if (!out)
        return kRendBadArgs;
    *out = nullptr;
    std::vector<std::uint8_t> bytes;
    if (!ReadDescription(seg, &bytes))
        return kRendBadArgs;
    const LinkServices* links = nullptr;
    char path[1024] = {};
    // The order matters: the services are fetched only when the graphic has a link, and the
    // function pointer is tested before it is called.
    if (seg.builtIn.word52 == -1 || GetServices(&links) != lc::kNoErr || !links->linkedFilePath ||
        links->linkedFilePath(nullptr, seg.builtIn.word52, path, sizeof path) != lc::kNoErr)
        return -1;
    std::string folder;
    // Linked files are looked for beside the publication. If its store has no path, the folder of
    // the placed file is used.
    if (const _FILESPEC* spec = FSGetFileSpec(CurrentPub().store); spec && spec->path[0])
        folder = std::filesystem::path(spec->path).parent_path().string();
    else
        folder = std::filesystem::path(path).parent_path().string();
    return OpenGraphicRendererForData(bytes, path, folder, out);
}
