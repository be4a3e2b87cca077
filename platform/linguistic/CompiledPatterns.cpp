// The compiled copy, little-endian throughout:
//
//   header   "LCHYPAT" 0x01 (8 bytes), u32 version, u32 levels, u64 source size,
//            i64 source modification time (ns), u32 path length, the path,
//            u64 body length, u64 body checksum (lc::Checksum64)
//   body     for each level:
//              i8 lhmin, rhmin, clhmin, crhmin; i32 utf8; cset (MAX_NAME bytes, NUL-ended);
//              u32 nohyphen strings (nohyphenl + 1, 0 for none), u32 their bytes, the bytes;
//              u32 states, u32 transitions, u32 string bytes;
//              per state: i32 match offset (-1 none), i32 replacement offset (-1 none),
//                         i8 replindex, i8 replcut, i32 fallback state, u32 transitions;
//              per transition: u8 character, i32 new state;
//              the strings
#include "platform/linguistic/CompiledPatterns.h"

#include "platform/base/ByteOrder.h"
#include "platform/base/Checksum.h"
#include "platform/base/DurableWrite.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace lc::ling {
namespace {

constexpr char kMagic[8] = {'L', 'C', 'H', 'Y', 'P', 'A', 'T', 0x01};
// ReadCompiledPatterns refuses any other number, so a change to the layout needs a new one here.
constexpr std::uint32_t kVersion = 1;
// The pattern engine makes two levels; more is no copy of ours.
constexpr std::uint32_t kMaxLevels = 8;
// 4 + 4 for the string offsets, 1 + 1 for index and cut, 4 for the fallback and 4 for the
// transition count. WriteLevel and ReadLevel both depend on this sum.
constexpr std::size_t kStateBytes = 18;
constexpr std::size_t kTransBytes = 5;

// Collects bytes in memory, so that a part can be measured and checksummed before it is put after
// its own length.
class Writer {
public:
    void Bytes(const void* data, std::size_t size)
    {
        const auto* p = static_cast<const std::uint8_t*>(data);
        m_out.insert(m_out.end(), p, p + size);
    }
    void U8(std::uint8_t v) { m_out.push_back(v); }
    void U32(std::uint32_t v)
    {
        std::uint8_t b[4];
        StoreLE32(b, v);
        Bytes(b, 4);
    }
    void U64(std::uint64_t v)
    {
        std::uint8_t b[8];
        StoreLE64(b, v);
        Bytes(b, 8);
    }
    std::vector<std::uint8_t>& Out() { return m_out; }

private:
    std::vector<std::uint8_t> m_out;
};

// Reads forward through bytes it was given; every read past the end fails the reader.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : m_p(data), m_end(data + size) {}
    // Compares n with what is left and does not advance the pointer first, so a huge length from a
    // damaged file cannot carry it past the end.
    bool Has(std::size_t n) const { return m_ok && static_cast<std::size_t>(m_end - m_p) >= n; }
    // A failure is lasting: later reads give null or 0 even if they would fit. Callers can
    // therefore read several numbers in a row and check Ok once, before they use any of them.
    const std::uint8_t* Take(std::size_t n)
    {
        if (!Has(n)) {
            m_ok = false;
            return nullptr;
        }
        const std::uint8_t* at = m_p;
        m_p += n;
        return at;
    }
    std::uint8_t U8()
    {
        const std::uint8_t* p = Take(1);
        return p ? *p : 0;
    }
    std::uint32_t U32()
    {
        const std::uint8_t* p = Take(4);
        return p ? LoadLE32(p) : 0;
    }
    std::uint64_t U64()
    {
        const std::uint8_t* p = Take(8);
        return p ? LoadLE64(p) : 0;
    }
    bool Ok() const { return m_ok; }
    bool AtEnd() const { return m_ok && m_p == m_end; }
    const std::uint8_t* Here() const { return m_p; }

private:
    const std::uint8_t* m_p;
    const std::uint8_t* m_end;
    bool m_ok = true;
};

// Writes one level in the order ReadLevel expects. The state records are built in a buffer of
// their own, because the counts and the string size that stand before them are known only after
// all states have been visited.
void WriteLevel(const HyphenDict& d, Writer* w)
{
    for (char v : {d.lhmin, d.rhmin, d.clhmin, d.crhmin})
        w->U8(static_cast<std::uint8_t>(v));
    w->U32(static_cast<std::uint32_t>(d.utf8));
    // Only the name is copied: the engine leaves the bytes after its end as they were.
    char cset[MAX_NAME] = {};
    // At most MAX_NAME - 1 bytes are copied into a zeroed array, so the last byte is always NUL,
    // as ReadLevel demands.
    std::memcpy(cset, d.cset, strnlen(d.cset, MAX_NAME - 1));
    w->Bytes(cset, MAX_NAME);
    // The engine keeps nohyphenl + 1 strings (nohyphenl counts the commas between them).
    std::string nohyphen;
    const std::uint32_t items = d.nohyphen ? static_cast<std::uint32_t>(d.nohyphenl) + 1 : 0;
    const char* item = d.nohyphen;
    // The strings lie back to back, each with its NUL, so the next begins one past the end of the
    // last.
    for (std::uint32_t i = 0; i < items; ++i) {
        const std::size_t length = std::strlen(item);
        nohyphen.append(item, length + 1);
        item += length + 1;
    }
    w->U32(items);
    w->U32(static_cast<std::uint32_t>(nohyphen.size()));
    w->Bytes(nohyphen.data(), nohyphen.size());

    std::string strings;
    std::uint32_t transitions = 0;
    // Appends the text with its NUL and gives back where it began: "a" and then "bc" get offsets 0
    // and 2 and leave 5 bytes. Equal texts are stored again each time.
    auto offsetOf = [&strings](const char* text) {
        if (!text)
            return std::uint32_t{0xFFFFFFFFu};
        const auto at = static_cast<std::uint32_t>(strings.size());
        strings.append(text, std::strlen(text) + 1);
        return at;
    };
    Writer states;
    for (int i = 0; i < d.num_states; ++i) {
        const HyphenState& s = d.states[i];
        states.U32(offsetOf(s.match));
        states.U32(offsetOf(s.repl));
        // The engine sets the replacement's index and cut only for a state with one.
        states.U8(s.repl ? static_cast<std::uint8_t>(s.replindex) : 0);
        states.U8(s.repl ? static_cast<std::uint8_t>(s.replcut) : 0);
        states.U32(static_cast<std::uint32_t>(s.fallback_state));
        states.U32(static_cast<std::uint32_t>(s.num_trans));
        transitions += static_cast<std::uint32_t>(s.num_trans);
    }
    w->U32(static_cast<std::uint32_t>(d.num_states));
    w->U32(transitions);
    w->U32(static_cast<std::uint32_t>(strings.size()));
    w->Bytes(states.Out().data(), states.Out().size());
    // Transitions follow in state order with no index of their own; the reader finds each state's
    // share by adding up the counts before it. Both loops must keep the same order.
    for (int i = 0; i < d.num_states; ++i) {
        const HyphenState& s = d.states[i];
        for (int t = 0; t < s.num_trans; ++t) {
            w->U8(static_cast<std::uint8_t>(s.trans[t].ch));
            w->U32(static_cast<std::uint32_t>(s.trans[t].new_state));
        }
    }
    w->Bytes(strings.data(), strings.size());
}

// A string offset read from the copy: -1 (none) or the start of a string of the level.
bool StringAt(std::uint32_t offset, const std::vector<char>& strings, char** out)
{
    if (offset == 0xFFFFFFFFu) {
        *out = nullptr;
        return true;
    }
    // Any offset that passes leads to a terminated string, because ReadLevel has already refused
    // string bytes that do not end in NUL.
    if (offset >= strings.size())
        return false;
    *out = const_cast<char*>(strings.data() + offset);
    return true;
}

// Fills the level's vectors and points its dict into them, so the dict is valid only as long as
// the level lives and the vectors keep their size. On false the level is half filled and the
// caller must drop it.
bool ReadLevel(Reader* r, CompiledPatterns::Level* level)
{
    HyphenDict& d = level->dict;
    d.lhmin = static_cast<char>(r->U8());
    d.rhmin = static_cast<char>(r->U8());
    d.clhmin = static_cast<char>(r->U8());
    d.crhmin = static_cast<char>(r->U8());
    d.utf8 = static_cast<int>(r->U32());
    const std::uint8_t* cset = r->Take(MAX_NAME);
    if (!cset || cset[MAX_NAME - 1] != 0)
        return false;
    std::memcpy(d.cset, cset, MAX_NAME);

    const std::uint32_t items = r->U32();
    const std::uint32_t nohyphenBytes = r->U32();
    const std::uint8_t* nohyphen = r->Take(nohyphenBytes);
    // Each string takes at least its NUL, so there cannot be more strings than bytes.
    if (!r->Ok() || items > nohyphenBytes)
        return false;
    level->nohyphen.assign(nohyphen, nohyphen + nohyphenBytes);
    std::uint32_t ends = 0;
    for (char c : level->nohyphen)
        ends += c == '\0' ? 1 : 0;
    // As many NULs as strings, the last of them at the very end, means the bytes split exactly
    // into the strings counted. For "a" and "bc" that is 5 bytes, 2 NULs and a nohyphenl of 1.
    if (ends != items || (nohyphenBytes > 0 && level->nohyphen.back() != '\0'))
        return false;
    d.nohyphenl = items > 0 ? static_cast<int>(items - 1) : 0;
    d.nohyphen = items > 0 ? level->nohyphen.data() : nullptr;

    const std::uint32_t stateCount = r->U32();
    const std::uint32_t transCount = r->U32();
    // The three sizes are added up in 64 bits, where even the largest 32-bit counts cannot wrap
    // round. The state count must also fit the int of num_states.
    const std::uint32_t stringBytes = r->U32();
    // The sizes must fit what is left before anything is made of them.
    if (stateCount == 0 || stateCount > 0x7FFFFFFF ||
        !r->Has(std::uint64_t{stateCount} * kStateBytes + std::uint64_t{transCount} * kTransBytes +
                stringBytes))
        return false;
    const std::uint8_t* stateBytes = r->Take(std::size_t{stateCount} * kStateBytes);
    const std::uint8_t* transBytes = r->Take(std::size_t{transCount} * kTransBytes);
    const std::uint8_t* strings = r->Take(stringBytes);
    if (!r->Ok() || (stringBytes > 0 && strings[stringBytes - 1] != 0))
        return false;
    level->strings.assign(strings, strings + stringBytes);
    // Both vectors get their final size before any pointer into them is taken; growing them later
    // would leave the states pointing at freed memory.
    level->states.resize(stateCount);
    level->trans.resize(transCount);
    for (std::uint32_t t = 0; t < transCount; ++t) {
        const std::uint8_t* p = transBytes + std::size_t{t} * kTransBytes;
        const auto next = static_cast<std::int32_t>(LoadLE32(p + 1));
        // The new state is used as an index into the states, so one outside the level is refused
        // here.
        if (next < 0 || static_cast<std::uint32_t>(next) >= stateCount)
            return false;
        level->trans[t] = HyphenTrans{static_cast<char>(p[0]), next};
    }
    // Transitions given out so far. Counts of 2, 0 and 3 give the first state the transitions from
    // 0, the second none and the third those from 2. As used never passes transCount, the
    // subtraction in the check below cannot wrap.
    std::uint64_t used = 0;
    for (std::uint32_t i = 0; i < stateCount; ++i) {
        const std::uint8_t* p = stateBytes + std::size_t{i} * kStateBytes;
        HyphenState& s = level->states[i];
        if (!StringAt(LoadLE32(p), level->strings, &s.match) ||
            !StringAt(LoadLE32(p + 4), level->strings, &s.repl))
            return false;
        s.replindex = static_cast<signed char>(p[8]);
        s.replcut = static_cast<signed char>(p[9]);
        // Stored as unsigned, so -1 comes back from 0xFFFFFFFF through the signed cast; it is the
        // one value allowed that is not a state of the level.
        s.fallback_state = static_cast<int>(static_cast<std::int32_t>(LoadLE32(p + 10)));
        const std::uint32_t transitions = LoadLE32(p + 14);
        if (s.fallback_state < -1 || s.fallback_state >= static_cast<int>(stateCount) ||
            transitions > transCount - used)
            return false;
        s.num_trans = static_cast<int>(transitions);
        s.trans = transitions > 0 ? level->trans.data() + used : nullptr;
        used += transitions;
    }
    // Transitions that belong to no state mean that the counts disagree.
    if (used != transCount)
        return false;
    d.num_states = static_cast<int>(stateCount);
    d.states = level->states.data();
    // The caller links the levels once the next one has been read.
    d.nextlevel = nullptr;
    return true;
}

}  // namespace

// Follows symbolic links and accepts only regular files. On false *out is left as it was.
bool StampOf(const std::string& path, SourceStamp* out)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    out->path = path;
    out->size = static_cast<std::uint64_t>(st.st_size);
    // Widened to 64 bits before the multiplication: 1 s and 5 ns become 1000000005.
    out->modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

// Gives null for a missing, stale or damaged copy alike, so a caller cannot tell these apart.
// Size, time and path must all equal the source's stamp.
std::unique_ptr<CompiledPatterns> ReadCompiledPatterns(const std::string& path,
                                                       const SourceStamp& source)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return nullptr;
    // The file was opened at its end, so the position is its length.
    const std::streamoff length = file.tellg();
    if (length <= 0)
        return nullptr;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), length))
        return nullptr;
    Reader header(bytes.data(), bytes.size());
    const std::uint8_t* magic = header.Take(sizeof kMagic);
    if (!magic || std::memcmp(magic, kMagic, sizeof kMagic) != 0 || header.U32() != kVersion)
        return nullptr;
    const std::uint32_t levels = header.U32();
    const std::uint64_t size = header.U64();
    const auto modified = static_cast<std::int64_t>(header.U64());
    const std::uint32_t pathLength = header.U32();
    const std::uint8_t* named = header.Take(pathLength);
    const std::uint64_t bodyLength = header.U64();
    const std::uint64_t checksum = header.U64();
    // Ok comes first because the fields above are 0 or null after a short read, and the path
    // lengths are compared before memcmp so that it stays inside both buffers. The body must reach
    // exactly to the end of the file.
    if (!header.Ok() || levels == 0 || levels > kMaxLevels || size != source.size ||
        modified != source.modifiedNs || pathLength != source.path.size() ||
        std::memcmp(named, source.path.data(), pathLength) != 0 ||
        bodyLength != bytes.size() - static_cast<std::size_t>(header.Here() - bytes.data()))
        return nullptr;
    // Covers the body only. A wrong level count in the header is caught later, when the body runs
    // out or has bytes left over.
    if (Checksum64(header.Here(), bodyLength) != checksum)
        return nullptr;

    auto compiled = std::make_unique<CompiledPatterns>();
    Reader body(header.Here(), bodyLength);
    for (std::uint32_t i = 0; i < levels; ++i) {
        // Each level has its own allocation, so the nextlevel pointer to its dict stays good when
        // the list of levels grows.
        auto level = std::make_unique<CompiledPatterns::Level>();
        if (!ReadLevel(&body, level.get()))
            return nullptr;
        if (!compiled->Levels().empty())
            compiled->Levels().back()->dict.nextlevel = &level->dict;
        compiled->Levels().push_back(std::move(level));
    }
    if (!body.AtEnd())
        return nullptr;
    return compiled;
}

ErrCode WriteCompiledPatterns(const HyphenDict& dict, const SourceStamp& source,
                              const std::string& path)
{
    std::uint32_t levels = 0;
    for (const HyphenDict* d = &dict; d; d = d->nextlevel) {
        // Counted before anything is written; the limit also ends the walk if the levels were
        // linked in a ring.
        if (++levels > kMaxLevels)
            return Fail(kErrRefused);
    }
    // Built first, since its length and checksum stand before it in the file.
    Writer body;
    for (const HyphenDict* d = &dict; d; d = d->nextlevel)
        WriteLevel(*d, &body);
    Writer w;
    w.Bytes(kMagic, sizeof kMagic);
    w.U32(kVersion);
    w.U32(levels);
    w.U64(source.size);
    w.U64(static_cast<std::uint64_t>(source.modifiedNs));
    w.U32(static_cast<std::uint32_t>(source.path.size()));
    w.Bytes(source.path.data(), source.path.size());
    w.U64(body.Out().size());
    w.U64(Checksum64(body.Out().data(), body.Out().size()));
    w.Bytes(body.Out().data(), body.Out().size());
    std::error_code ignored;
    // An error here is dropped; the caller gets the result of the write that follows.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    return WriteFileDurably(path, w.Out().data(), w.Out().size());
}

}  // namespace lc::ling
