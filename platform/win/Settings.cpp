/*
 * Keeps a registry-like tree of keys and values in memory, backed by one text file, and serves it
 * through the Reg calls and the profile string calls. Calls that touch the shared tree hold the
 * mutex in SettingsState and load the file on first need through EnsureLoaded. Resolve turns a
 * handle into a live key; a change edits the tree first and then calls Commit, which saves the
 * whole file or runs the caller's undo. Profile files live under the INI root as file, section and
 * value. What AppendKey and AppendValue write must read back through Parse, so both sides change
 * together.
 */
#include "platform/win/Settings.h"

#include "platform/base/HexDigit.h"
#include "platform/win/ProcessStateInternal.h"
#include "platform/win/SettingsInternal.h"

#include "platform/base/ByteOrder.h"
#include "platform/base/DurableWrite.h"
#include "platform/base/HandleSeeds.h"
#include "platform/base/HandleTable.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// Invariants of the settings engine:
//  1. The tree in memory is what the file on disk says plus the volatile keys, except after
//     a damaged read, when the tree starts empty and the file on disk is the damaged one.
//  2. Every change to a lasting key ends with a successful write of the whole file, or is
//     undone before the call returns (Commit).
//  3. A volatile key has only volatile keys below it, so a key's own flag tells whether
//     it is written.
//  4. An open handle names its key by serial; deleting a key retires its serial, so the
//     handle can tell "deleted" from a live key of the same name made later.
//
// States of the file:  absent --write--> good;  damaged --write--> good (+ settings.bad);
//                      good --write--> good.  A failed write leaves the state unchanged.

namespace lc::win {
namespace {

// Checked when a value is set and again when the file is read, so a value that was accepted cannot
// make the file unreadable later. The same holds for the name limits below.
constexpr std::size_t kMaxValueBytes = 1u << 20;
// Counted in bytes, not characters, and without the closing NUL.
constexpr std::size_t kMaxKeyNameBytes = 255;
constexpr std::size_t kMaxValueNameBytes = 16383;
// Keys below a root, at most: the tree is walked by recursion, so a file of one long path
// must not nest it without end.
constexpr std::size_t kMaxKeyDepth = 512;
// The first line of the file has to match this exactly; Parse refuses a file that starts
// otherwise.
constexpr const char kHeader[] = "lc65k-settings 1";

// An empty name is the key's default value, written as @ in the file. The data is kept byte for
// byte as it was given, including any closing NUL of a text.
struct Value {
    std::string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// A key owns its subkeys, and their addresses stay fixed while the vector grows because each sits
// behind a unique_ptr. The parent pointer and the entries of bySerial own nothing; parent is null
// for roots.
struct Key {
    std::string name;
    std::uint64_t serial = 0;
    bool isVolatile = false;
    Key* parent = nullptr;
    std::vector<Value> values;
    std::vector<std::unique_ptr<Key>> subkeys;
};

// Indexes both roots and kRootNames, so the two orders must agree. The names are the first part of
// each path in the file, and changing one would make existing files fail to parse. The INI root
// has no handle value in Resolve; the profile calls reach it directly.
enum RootIndex { kRootMachine, kRootUser, kRootUsers, kRootIni, kRootCount };
constexpr const char* kRootNames[kRootCount] = {"HKLM", "HKCU", "HKU", "INI"};

// Holds the serial and not a pointer, so a handle that outlives its key can be answered without
// touching freed memory.
struct OpenKey {
    std::uint64_t serial = 0;
    DWORD access = 0;
};

// Kept by the reset: SetSettingsPath and DropSettingsCache start the settings afresh.
struct SettingsState : StatePart {
    static constexpr PartId kPart = PartId::Settings;
    std::mutex mutex;
    std::string path;   // empty: the default
    bool loaded = false;
    // The file exists but could not be read or parsed. The next successful Save first keeps it
    // under another name and then clears this.
    bool damaged = false;
    // Null until EnsureLoaded has run, and again after DropSettingsCache.
    std::unique_ptr<Key> roots[kRootCount];
    // Must list the keys that are in the tree and no others. Code that takes a key out calls
    // ForgetSerials, and code that puts it back calls RememberSerials.
    std::unordered_map<std::uint64_t, Key*> bySerial;
    // Keeps counting when the tree is rebuilt, so a serial from an earlier tree cannot match a new
    // key.
    std::uint64_t nextSerial = 1;
    HandleTable<OpenKey> handles{lc::kSettingsKeySeed};
    FaultInjector writeFaults;
};

SettingsState& Settings()
{
    return State().Part<SettingsState>();
}

// Folds without the locale, so a name matches the same way on every system.
unsigned char FoldAscii(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// ASCII letters fold; the byte after a lead byte (0x81 and above) is compared exactly.
bool NamesEqual(std::string_view a, std::string_view b)
{
    // Folding does not change lengths, so names of different size cannot match.
    if (a.size() != b.size())
        return false;
    bool trail = false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        // In a two-byte character the second byte can look like a letter: 0x83 0x61 and 0x83 0x41
        // are different characters, although 0x61 and 0x41 alone would fold together.
        if (trail) {
            if (ca != cb)
                return false;
            trail = false;
            continue;
        }
        if (FoldAscii(ca) != FoldAscii(cb))
            return false;
        // Testing one side is enough. Bytes from 0x81 up are not folded, so both names hold the
        // same byte here.
        trail = ca >= 0x81;
    }
    return true;
}

// Tries XDG_CONFIG_HOME, then HOME, then the user database, and skips a value that is not an
// absolute path. XDG_CONFIG_HOME=/x gives /x/lc65k/settings, while HOME=/h gives
// /h/.config/lc65k/settings.
std::string DefaultPath()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return std::string(config) + "/lc65k/settings";
    std::string home;
    if (const char* variable = std::getenv("HOME"); variable && variable[0] == '/') {
        home = variable;
    } else {
        // The strings in entry point into this buffer, so the folder is copied to home before the
        // buffer goes out of scope.
        std::vector<char> scratch(16384);
        passwd entry {};
        passwd* result = nullptr;
        if (getpwuid_r(getuid(), &entry, scratch.data(), scratch.size(), &result) == 0 &&
            result && result->pw_dir && result->pw_dir[0] == '/')
            home = result->pw_dir;
    }
    // Without a home folder there is nowhere to keep settings: reads find nothing and
    // writes fail, rather than landing in a folder of the system.
    return home.empty() ? std::string() : home + "/.config/lc65k/settings";
}

std::string PathOf(const SettingsState& state)
{
    return state.path.empty() ? DefaultPath() : state.path;
}

// Registers the serial at once but does not attach the key: the caller puts it into
// parent->subkeys. An undo that removes the key must therefore also call ForgetSerials.
std::unique_ptr<Key> NewKey(SettingsState& state, std::string name, bool isVolatile,
                            Key* parent)
{
    auto key = std::make_unique<Key>();
    key->name = std::move(name);
    key->serial = state.nextSerial++;
    key->isVolatile = isVolatile;
    key->parent = parent;
    state.bySerial[key->serial] = key.get();
    return key;
}

// Covers the whole subtree. Handles to these keys stay in the table, and Resolve answers them with
// ERROR_KEY_DELETED from now on.
void ForgetSerials(SettingsState& state, const Key& key)
{
    state.bySerial.erase(key.serial);
    for (const auto& sub : key.subkeys)
        ForgetSerials(state, *sub);
}

// Reverses ForgetSerials when a deletion is undone. The keys keep their serials, so handles opened
// before the deletion work again.
void RememberSerials(SettingsState& state, Key& key)
{
    state.bySerial[key.serial] = &key;
    for (const auto& sub : key.subkeys)
        RememberSerials(state, *sub);
}

// The map is cleared before the old roots go, since its pointers lead into them. Roots are lasting
// keys and have no parent.
void ResetTree(SettingsState& state)
{
    state.bySerial.clear();
    for (int i = 0; i < kRootCount; ++i)
        state.roots[i] = NewKey(state, kRootNames[i], false, nullptr);
}

// Keys from the root down to `key`, the root not counted.
std::size_t DepthOf(const Key& key)
{
    std::size_t depth = 0;
    for (const Key* k = &key; k->parent; k = k->parent)
        ++depth;
    return depth;
}

// Returns the first match. Sibling names stay unique under NamesEqual because the code that adds a
// subkey searches here first.
Key* FindSubkey(const Key& key, std::string_view name)
{
    for (const auto& sub : key.subkeys)
        if (NamesEqual(sub->name, name))
            return sub.get();
    return nullptr;
}

// The pointer holds only until the vector of values changes; callers that erase or restore a value
// ask for the index.
Value* FindValue(Key& key, std::string_view name, std::size_t* index = nullptr)
{
    for (std::size_t i = 0; i < key.values.size(); ++i)
        if (NamesEqual(key.values[i].name, name)) {
            if (index)
                *index = i;
            return &key.values[i];
        }
    return nullptr;
}

// Splits "a\b\c"; an empty name anywhere, or one too long, refuses the path.
bool SplitPath(const char* path, std::vector<std::string>* names)
{
    names->clear();
    // No path means the key itself: success with no names, which Walk answers with its starting
    // key.
    if (!path || !*path)
        return true;
    std::string_view rest(path);
    for (;;) {
        const std::size_t cut = rest.find('\\');
        const std::string_view name = rest.substr(0, cut);
        if (name.empty() || name.size() > kMaxKeyNameBytes)
            return false;
        names->emplace_back(name);
        if (cut == std::string_view::npos)
            return true;
        rest.remove_prefix(cut + 1);
    }
}

// ---- the file format ---------------------------------------------------------------------

const char* TypeName(DWORD type)
{
    switch (type) {
    case REG_NONE: return "none";
    case REG_SZ: return "sz";
    case REG_EXPAND_SZ: return "expand_sz";
    case REG_BINARY: return "binary";
    case REG_DWORD: return "dword";
    case REG_DWORD_BIG_ENDIAN: return "dword_be";
    case REG_LINK: return "link";
    case REG_MULTI_SZ: return "multi_sz";
    case REG_QWORD: return "qword";
    default: return nullptr;
    }
}

// Accepts the words of TypeName or a decimal number. A number that also has a word means the same
// type, so 1 and sz both give REG_SZ.
bool ParseTypeName(std::string_view word, DWORD* type)
{
    for (DWORD t = 0; t <= REG_QWORD; ++t) {
        const char* name = TypeName(t);
        if (name && word == name) {
            *type = t;
            return true;
        }
    }
    // The largest 32-bit number has ten digits. The limit also keeps the 64-bit sum below from
    // overflowing before the range test.
    if (word.empty() || word.size() > 10)
        return false;
    std::uint64_t number = 0;
    for (char c : word) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + static_cast<unsigned>(c - '0');
    }
    if (number > 0xFFFFFFFFu)
        return false;
    *type = static_cast<DWORD>(number);
    return true;
}

// Escapes quotes, backslashes and bytes outside printable ASCII. A line feed becomes \x0a, which
// keeps each record on one line, as Parse cuts the text at line feeds.
void AppendQuoted(std::string* out, std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out->push_back('"');
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out->push_back('\\');
            out->push_back(ch);
        } else if (c < 0x20 || c >= 0x7F) {
            out->append("\\x");
            out->push_back(kHex[c >> 4]);
            out->push_back(kHex[c & 15]);
        } else {
            out->push_back(ch);
        }
    }
    out->push_back('"');
}

// True for exactly one NUL, at the very end. Data such as ab without a NUL, or with a second one
// inside, must be written as hex, because the quoted form adds one closing NUL on reading and
// would change the bytes.
bool IsText(const std::vector<BYTE>& data)
{
    return !data.empty() && data.back() == 0 &&
           std::find(data.begin(), data.end() - 1, BYTE{0}) == data.end() - 1;
}

// "a\0b\0\0" with no empty string inside: a list of one or more texts.
bool IsTextList(const std::vector<BYTE>& data)
{
    if (data.size() < 3 || data[data.size() - 1] != 0 || data[data.size() - 2] != 0 ||
        data[0] == 0)
        return false;
    // Stops one byte before the end, so the closing pair of NULs is not taken for an empty text.
    // An empty text inside would end the list early for a reader, and such data goes out as hex.
    for (std::size_t i = 1; i + 1 < data.size(); ++i)
        if (data[i] == 0 && data[i - 1] == 0)
            return false;
    return true;
}

// Writes one line: v, the name, the type, the data. The readable forms are used only when
// ParseData rebuilds the same bytes from them; other data goes out as hex. A dword of 640 named
// Width becomes v "Width" dword 640.
void AppendValue(std::string* out, const Value& value)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out->append("v ");
    if (value.name.empty())
        out->push_back('@');
    else
        AppendQuoted(out, value.name);
    out->push_back(' ');
    const char* typeName = TypeName(value.type);
    out->append(typeName ? typeName : std::to_string(value.type));
    out->push_back(' ');
    const auto& data = value.data;
    if ((value.type == REG_SZ || value.type == REG_EXPAND_SZ) && IsText(data)) {
        AppendQuoted(out, std::string_view(reinterpret_cast<const char*>(data.data()),
                                           data.size() - 1));
    } else if (value.type == REG_DWORD && data.size() == 4) {
        // The four bytes are little-endian: 80 02 00 00 is written as 640.
        out->append(std::to_string(LoadLE32(data.data())));
    } else if (value.type == REG_MULTI_SZ && IsTextList(data)) {
        std::size_t start = 0;
        // Each text is written when its own NUL is met. The loop leaves out the final NUL, which
        // ends the list and belongs to no text.
        for (std::size_t i = 0; i + 1 < data.size(); ++i)
            if (data[i] == 0) {
                if (start != 0)
                    out->push_back(' ');
                AppendQuoted(out, std::string_view(
                                      reinterpret_cast<const char*>(data.data()) + start,
                                      i - start));
                start = i + 1;
            }
    } else {
        // Empty data gives hex: with no digits, which reads back as empty data.
        out->append("hex:");
        for (BYTE b : data) {
            out->push_back(kHex[b >> 4]);
            out->push_back(kHex[b & 15]);
        }
    }
    out->push_back('\n');
}

// Writes the key, its values and then its subkeys. A key without values still gets its line, so it
// survives a restart. Joining with a backslash is unambiguous because SplitPath and the profile
// calls keep that character out of names.
void AppendKey(std::string* out, const Key& key, const std::string& path)
{
    // Skipping the whole branch loses no lasting key, as a volatile key has only volatile ones
    // below it.
    if (key.isVolatile)
        return;
    out->append("k ");
    AppendQuoted(out, path);
    out->push_back('\n');
    for (const Value& value : key.values)
        AppendValue(out, value);
    for (const auto& sub : key.subkeys)
        AppendKey(out, *sub, path + "\\" + sub->name);
}

std::string Serialize(const SettingsState& state)
{
    std::string out = std::string(kHeader) + "\n";
    out.append("# The program's settings. Written whole on every change.\n");
    for (int i = 0; i < kRootCount; ++i)
        for (const auto& sub : state.roots[i]->subkeys)
            AppendKey(&out, *sub, std::string(kRootNames[i]) + "\\" + sub->name);
    return out;
}

// Reads one quoted text at the start of *line and moves past it and the blanks after it.
bool TakeQuoted(std::string_view* line, std::string* out)
{
    // On failure the line is left where it was, while out may hold the part read so far.
    out->clear();
    if (line->empty() || line->front() != '"')
        return false;
    std::size_t i = 1;
    for (;;) {
        if (i >= line->size())
            return false;
        const char c = (*line)[i];
        if (c == '"')
            break;
        if (c == '\\') {
            if (i + 1 >= line->size())
                return false;
            // For a hex escape both digits must lie inside the line before they are read;
            // otherwise -1 stands for a missing digit and the text is refused. \x0a gives 0 * 16 +
            // 10, a line feed.
            const char e = (*line)[i + 1];
            if (e == '"' || e == '\\') {
                out->push_back(e);
                i += 2;
            } else if (const int hi = i + 3 < line->size() ? lc::HexDigitValue((*line)[i + 2]) : -1,
                       lo = i + 3 < line->size() ? lc::HexDigitValue((*line)[i + 3]) : -1;
                       e == 'x' && hi >= 0 && lo >= 0) {
                out->push_back(static_cast<char>(hi * 16 + lo));
                i += 4;
            } else {
                return false;
            }
            continue;
        }
        out->push_back(c);
        ++i;
    }
    line->remove_prefix(i + 1);
    while (!line->empty() && line->front() == ' ')
        line->remove_prefix(1);
    return true;
}

std::string_view TakeWord(std::string_view* line)
{
    // Without a blank find answers npos, and the minimum turns that into the whole line. A line
    // that starts with a blank gives an empty word and loses its leading blanks.
    const std::size_t cut = std::min(line->find(' '), line->size());
    const std::string_view word = line->substr(0, cut);
    line->remove_prefix(cut);
    while (!line->empty() && line->front() == ' ')
        line->remove_prefix(1);
    return word;
}

// Reads the forms AppendValue writes and fails if anything is left over. Hex is tried first and is
// valid for each type; the readable forms depend on the type.
bool ParseData(DWORD type, std::string_view rest, std::vector<BYTE>* data)
{
    data->clear();
    std::string text;
    if (rest.substr(0, 4) == "hex:") {
        rest.remove_prefix(4);
        // Two digits make a byte, so an odd count means that something is missing.
        if (rest.size() % 2 != 0)
            return false;
        for (std::size_t i = 0; i < rest.size(); i += 2) {
            const int hi = lc::HexDigitValue(rest[i]);
            const int lo = lc::HexDigitValue(rest[i + 1]);
            if (hi < 0 || lo < 0)
                return false;
            data->push_back(static_cast<BYTE>(hi * 16 + lo));
        }
        return true;
    }
    if ((type == REG_SZ || type == REG_EXPAND_SZ) && !rest.empty() && rest.front() == '"') {
        // A NUL written as an escape is refused here, because the value would then hold a second
        // one; the writer uses hex for such data.
        if (!TakeQuoted(&rest, &text) || !rest.empty() ||
            text.find('\0') != std::string::npos)
            return false;
        data->assign(text.begin(), text.end());
        data->push_back(0);
        return true;
    }
    if (type == REG_MULTI_SZ && !rest.empty() && rest.front() == '"') {
        // Each text brings its own closing NUL, and one more after the loop ends the list: "a" "b"
        // becomes a, 0, b, 0, 0.
        while (!rest.empty()) {
            if (!TakeQuoted(&rest, &text) || text.empty() ||
                text.find('\0') != std::string::npos)
                return false;
            data->insert(data->end(), text.begin(), text.end());
            data->push_back(0);
        }
        data->push_back(0);
        return true;
    }
    if (type == REG_DWORD && !rest.empty() && rest.size() <= 10) {
        std::uint64_t number = 0;
        for (char c : rest) {
            if (c < '0' || c > '9')
                return false;
            number = number * 10 + static_cast<unsigned>(c - '0');
        }
        if (number > 0xFFFFFFFFu)
            return false;
        // Stored little-endian, matching LoadLE32 in AppendValue.
        data->resize(4);
        StoreLE32(data->data(), static_cast<std::uint32_t>(number));
        return true;
    }
    return false;
}

// Builds the trees from the file's text into `state`; false when the text is damaged, and
// then the trees are left empty.
bool Parse(SettingsState& state, std::string_view text)
{
    // Reads the text line by line. The line with the header has to come first; after it a k line
    // selects the current key and the v lines below it add values to that key. Anything unknown
    // refuses the whole file rather than losing a setting silently.
    ResetTree(state);
    bool first = true;
    Key* current = nullptr;
    while (!text.empty()) {
        const std::size_t cut = text.find('\n');
        if (cut == std::string_view::npos)
            return false;   // a write that stopped part way
        std::string_view line = text.substr(0, cut);
        text.remove_prefix(cut + 1);
        if (first) {
            if (line != kHeader)
                return false;
            first = false;
            continue;
        }
        // Blank lines and comments are allowed only after the header. They are not kept, so the
        // next save drops them.
        if (line.empty() || line.front() == '#')
            continue;
        const std::string_view tag = TakeWord(&line);
        if (tag == "k") {
            std::string path;
            if (!TakeQuoted(&line, &path) || !line.empty())
                return false;
            // The part before the first backslash must be one of kRootNames in the same case;
            // HKCU\A\B selects the user root and the names A and B. A root alone is refused, as a
            // k line has to name a key below it.
            const std::size_t rootCut = path.find('\\');
            int root = -1;
            for (int i = 0; i < kRootCount; ++i)
                if (path.substr(0, rootCut) == kRootNames[i])
                    root = i;
            std::vector<std::string> names;
            if (root < 0 || rootCut == std::string::npos ||
                !SplitPath(path.c_str() + rootCut + 1, &names) || names.size() > kMaxKeyDepth)
                return false;
            current = state.roots[root].get();
            // Missing keys on the way are created, so a key may appear without lines for its
            // parents. Keys that come from the file are lasting.
            for (const std::string& name : names) {
                Key* sub = FindSubkey(*current, name);
                if (!sub) {
                    current->subkeys.push_back(NewKey(state, name, false, current));
                    sub = current->subkeys.back().get();
                }
                current = sub;
            }
        } else if (tag == "v") {
            if (!current)
                return false;
            Value value;
            if (!line.empty() && line.front() == '@') {
                line.remove_prefix(1);
                // The @ must stand alone, followed by a blank or the end of the line.
                if (!line.empty() && line.front() != ' ')
                    return false;
                // The line now starts with a blank, so this takes an empty word and just skips to
                // the type.
                TakeWord(&line);
            } else if (!TakeQuoted(&line, &value.name) || value.name.empty() ||
                       value.name.size() > kMaxValueNameBytes) {
                return false;
            }
            // A value name that occurs twice under one key, compared without ASCII case, also
            // makes the file damaged.
            if (!ParseTypeName(TakeWord(&line), &value.type) ||
                !ParseData(value.type, line, &value.data) ||
                value.data.size() > kMaxValueBytes || FindValue(*current, value.name))
                return false;
            current->values.push_back(std::move(value));
        } else {
            return false;
        }
    }
    // An empty text never passed the header test, so it counts as damaged too.
    return !first;
}

// ---- reading and writing the file ----------------------------------------------------------

void EnsureLoaded(SettingsState& state)
{
    if (state.loaded)
        return;
    // Set before reading, so a damaged file is read once and not again at each call;
    // DropSettingsCache clears it.
    state.loaded = true;
    state.damaged = false;
    ResetTree(state);
    const std::string path = PathOf(state);
    // Without an absolute path the tree stays empty and is not marked damaged. Save tests the same
    // condition and fails, so lasting changes are refused.
    if (path.empty() || path[0] != '/')
        return;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is a normal first start. Another error, such as missing permission, means
        // there may be settings that cannot be seen, so Save must keep that file before replacing
        // it.
        if (errno != ENOENT) {
            state.damaged = true;
            IgnoreCode(Fail(kErrSettingsDamaged), "reported by GetSettingsStatus");
        }
        return;
    }
    std::string text;
    char chunk[65536];
    bool ok = true;
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        // The size is checked before the chunk is appended, so a huge file cannot fill memory. An
        // interrupted read has already been retried above.
        if (got < 0 ||
            text.size() + static_cast<std::size_t>(got) > kMaxSettingsFileBytes) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        text.append(chunk, static_cast<std::size_t>(got));
    }
    close(fd);
    if (!ok || !Parse(state, text)) {
        // Parse may stop with part of the tree built, and nothing of a damaged file should show.
        ResetTree(state);
        state.damaged = true;
        IgnoreCode(Fail(kErrSettingsDamaged), "reported by GetSettingsStatus");
    }
}

// Creates the folders above the file, outermost first: /a/b/settings makes /a and /a/b. Existing
// ones are fine, and new ones get mode 0700 and are open to their owner alone. The search starts
// at 1 to pass the leading slash, so the path must be absolute.
bool MakeFolders(const std::string& path)
{
    for (std::size_t cut = path.find('/', 1); cut != std::string::npos;
         cut = path.find('/', cut + 1)) {
        const std::string folder = path.substr(0, cut);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// Keeps the damaged file for the user as "<settings>.bad" (replacing an older one). A hard
// link keeps the settings name in place until the new file is renamed over it.
bool KeepDamagedFile(const std::string& path)
{
    // No file to set aside counts as success, since nothing can be lost then.
    const ErrCode err = SetDamagedFileAside(path, path + ".bad", AsideMode::KeepName);
    return err == kNoErr || err == kErrAsideNoFile;
}

// Writes the whole file beside the old one under a name of its own and renames it over: a
// crash at any point leaves one complete file under the settings name, and two programs
// saving at once each publish a whole file (the last one wins). A text the reader would
// refuse is never written, so that a change cannot cost every setting at the next start.
ErrCode Save(SettingsState& state)
{
    // Serializes the tree as it stands, so the change must already be in it. On any failure the
    // caller gets kErrSettingsWrite and has to undo its change.
    const std::string path = PathOf(state);
    const std::string text = Serialize(state);
    if (path.empty() || path[0] != '/' || text.size() > kMaxSettingsFileBytes ||
        !MakeFolders(path))
        return Fail(kErrSettingsWrite);
    DurableFile file;
    file.SetFaults(&state.writeFaults);
    // The new content is written in full before the damaged file is touched, so a full disk stops
    // the save with nothing moved.
    if (file.Open(path, 0600) != kNoErr || file.Write(text.data(), text.size()) != kNoErr)
        return Fail(kErrSettingsWrite);
    // Must come before Commit, which replaces the file under the settings name and with it the
    // only copy of the damaged one.
    if (state.damaged && !KeepDamagedFile(path))
        return Fail(kErrSettingsWrite);
    if (file.Commit() != kNoErr)
        return Fail(kErrSettingsWrite);
    // Cleared only once the new file is in place; after a failed save the next one tries again to
    // keep the damaged file.
    state.damaged = false;
    return kNoErr;
}

// Ends a change to `key`: writes the file when the key lasts, and undoes the change when
// the write fails.
LONG Commit(SettingsState& state, const Key& key, const std::function<void()>& undo)
{
    // A volatile key is not in the file, so there is nothing to write and the undo is not needed.
    if (key.isVolatile)
        return ERROR_SUCCESS;
    if (Save(state) == kNoErr)
        return ERROR_SUCCESS;
    // Runs under the caller's lock. It must restore the tree and bySerial together, because the
    // file still holds the state before the change.
    undo();
    return ERROR_WRITE_FAULT;
}

// Sets value `name` of `key` and commits. When the write fails the value is put back as it was
// (or removed again), then `undoMore` undoes what the caller made on the way.
LONG SetValueAndCommit(SettingsState& state, Key& key, std::string_view name, DWORD type,
                       const BYTE* data, std::size_t size,
                       const std::function<void()>& undoMore = {})
{
    // The undo works by index and not by pointer, so an existing value goes back to its own place
    // and the enumeration order stays the same.
    std::size_t index = 0;
    std::optional<Value> old;
    if (Value* existing = FindValue(key, name, &index)) {
        old = *existing;
    } else {
        index = key.values.size();
        // A new value is appended, which is why the undo can remove it with pop_back.
        key.values.push_back(Value{std::string(name), REG_NONE, {}});
    }
    Value& value = key.values[index];
    value.type = type;
    value.data.assign(data, data + size);
    return Commit(state, key, [&] {
        if (old)
            key.values[index] = std::move(*old);
        else
            key.values.pop_back();
        // Comes last, because it may destroy the key that holds the value: the profile writer
        // removes a section it made for this call.
        if (undoMore)
            undoMore();
    });
}

// ---- handles -----------------------------------------------------------------------------

Key* ClassesRoot(SettingsState& state, bool create)
{
    // HKEY_CLASSES_ROOT is the branch SOFTWARE\Classes of the machine root. Keys made here are not
    // saved at once; they reach the file with the next lasting change.
    Key* key = state.roots[kRootMachine].get();
    for (const char* name : {"SOFTWARE", "Classes"}) {
        Key* sub = FindSubkey(*key, name);
        if (!sub) {
            if (!create)
                return nullptr;
            key->subkeys.push_back(NewKey(state, name, false, key));
            sub = key->subkeys.back().get();
        }
        key = sub;
    }
    return key;
}

// Turns a handle into its key and the rights it was opened with. The caller must hold the mutex,
// and the key pointer is good only while it does. Predefined roots have full rights.
LONG Resolve(SettingsState& state, HKEY handle, Key** key, DWORD* access)
{
    *key = nullptr;
    *access = KEY_ALL_ACCESS;
    // The roots are null until the file has been loaded, so this comes before the switch.
    EnsureLoaded(state);
    switch (handle) {
    case HKEY_LOCAL_MACHINE: *key = state.roots[kRootMachine].get(); return ERROR_SUCCESS;
    case HKEY_CURRENT_USER: *key = state.roots[kRootUser].get(); return ERROR_SUCCESS;
    case HKEY_USERS: *key = state.roots[kRootUsers].get(); return ERROR_SUCCESS;
    case HKEY_CLASSES_ROOT: *key = ClassesRoot(state, true); return ERROR_SUCCESS;
    default: break;
    }
    OpenKey* open = state.handles.Lookup(handle);
    if (!open) {
        IgnoreCode(Fail(kErrBadHandle), "answered as ERROR_INVALID_HANDLE");
        return ERROR_INVALID_HANDLE;
    }
    // A handle in the table whose serial is gone belongs to a deleted key. That gets an answer of
    // its own, distinct from a handle that was never issued or is closed.
    const auto found = state.bySerial.find(open->serial);
    if (found == state.bySerial.end())
        return ERROR_KEY_DELETED;
    *key = found->second;
    *access = open->access;
    return ERROR_SUCCESS;
}

// Relies on the predefined root handles being consecutive, from HKEY_CLASSES_ROOT to HKEY_USERS.
bool IsRootHandle(HKEY handle)
{
    return handle >= HKEY_CLASSES_ROOT && handle <= HKEY_USERS;
}

HKEY IssueHandle(SettingsState& state, const Key& key, DWORD access)
{
    for (;;) {
        auto open = std::make_unique<OpenKey>();
        open->serial = key.serial;
        open->access = access;
        const HKEY id = state.handles.Add(std::move(open));
        // Zero means the table took no new handle; the open and create calls report that as
        // ERROR_NOT_ENOUGH_MEMORY.
        if (id == 0 || !IsRootHandle(id))
            return id;
        // An id that spells a root would be read as the root: retire it and take another.
        IgnoreCode(state.handles.Remove(id), "the id was never handed out");
    }
}

// Creates nothing and returns null at the first missing name. An empty list returns the starting
// key.
Key* Walk(Key* key, const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        key = FindSubkey(*key, name);
        if (!key)
            return nullptr;
    }
    return key;
}

// The buffer needs room for the name and its NUL; both enumeration calls check that first.
void CopyName(const std::string& name, char* buffer)
{
    std::memcpy(buffer, name.data(), name.size());
    buffer[name.size()] = '\0';
}

}  // namespace

// The inner block releases the mutex before DropSettingsCache takes it again. The mutex is not
// recursive, so holding it across the call would deadlock.
void SetSettingsPath(std::string path)
{
    SettingsState& state = Settings();
    {
        std::lock_guard lock(state.mutex);
        state.path = std::move(path);
    }
    DropSettingsCache();
}

std::string GetSettingsPath()
{
    SettingsState& state = Settings();
    std::lock_guard lock(state.mutex);
    return PathOf(state);
}

void DropSettingsCache()
{
    SettingsState& state = Settings();
    std::lock_guard lock(state.mutex);
    // Open handles become invalid and volatile keys are lost; lasting keys come back when the next
    // call loads the file.
    state.handles.RemoveAll();
    state.bySerial.clear();
    for (auto& root : state.roots)
        root.reset();
    state.loaded = false;
    state.damaged = false;
}

// Loads the file if that has not happened yet, so the answer does not depend on an earlier call.
ErrCode GetSettingsStatus()
{
    SettingsState& state = Settings();
    std::lock_guard lock(state.mutex);
    EnsureLoaded(state);
    return state.damaged ? kErrSettingsDamaged : kNoErr;
}

FaultInjector& SettingsWriteFaults()
{
    return Settings().writeFaults;
}

// Parses and writes back a text without touching the shared tree or the disk. Comments disappear,
// and keys come out in the writer's order. The text must not be a view into *written, which is
// cleared before it is read.
ErrCode RewriteSettingsText(std::string_view text, std::string* written)
{
    written->clear();
    SettingsState scratch;
    if (text.size() > kMaxSettingsFileBytes || !Parse(scratch, text))
        return Fail(kErrSettingsDamaged);
    *written = Serialize(scratch);
    return kNoErr;
}

namespace {

// ---- profile strings: one branch of the INI tree per file ----------------------------------

std::string IniFileName(const char* fileName)
{
    if (!fileName)
        return "win.ini";
    std::string_view name(fileName);
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    return std::string(name);
}

// Copies a list of names, each NUL-terminated, with one more NUL; cut to fit as customary.
DWORD CopyNameList(const std::vector<std::string>& names, char* buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    if (size == 1) {
        buffer[0] = '\0';
        return 0;
    }
    DWORD used = 0;
    // Each name is followed by its NUL and counted with it, while the NUL that ends the list is
    // not counted: ab and cd in a large buffer give ab, 0, cd, 0, 0 and the answer 6.
    for (const std::string& name : names) {
        if (used + name.size() + 2 > size) {
            // Cut: copy what fits and end the list with two NULs.
            const DWORD room = size - 2 - used;
            std::memcpy(buffer + used, name.data(), room);
            buffer[size - 2] = '\0';
            buffer[size - 1] = '\0';
            return size - 2;
        }
        std::memcpy(buffer + used, name.data(), name.size());
        used += static_cast<DWORD>(name.size());
        buffer[used++] = '\0';
    }
    buffer[used] = '\0';
    return used == 0 ? 0 : used;
}

DWORD CopyText(std::string_view text, char* buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    // Leaves room for the NUL, so the result is terminated even when it is cut: hello with size 4
    // gives hel and the answer 3.
    const DWORD length = static_cast<DWORD>(std::min<std::size_t>(text.size(), size - 1));
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return length;
}

// Takes the bytes up to the first NUL whatever the type, so a text saved with its closing NUL
// comes back without it.
std::string ValueText(const Value& value)
{
    std::string text(value.data.begin(), value.data.end());
    const std::size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
    return text;
}

// The caller holds the mutex and passes a section and key that are not null. On a miss *text is
// left alone, and callers supply the default.
bool FindProfileText(SettingsState& state, const char* section, const char* key,
                     const char* fileName, std::string* text)
{
    EnsureLoaded(state);
    Key* file = FindSubkey(*state.roots[kRootIni], IniFileName(fileName));
    Key* sectionKey = file ? FindSubkey(*file, section) : nullptr;
    Value* value = sectionKey ? FindValue(*sectionKey, key) : nullptr;
    if (!value)
        return false;
    *text = ValueText(*value);
    return true;
}

}  // namespace
}  // namespace lc::win

using namespace lc::win;

LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD /*options*/, DWORD access,
                   HKEY* result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = kNullHandle;
    SettingsState& state = Settings();
    std::lock_guard lock(state.mutex);
    Key* base = nullptr;
    DWORD baseAccess = 0;
    if (LONG err = Resolve(state, key, &base, &baseAccess); err != ERROR_SUCCESS)
        return err;
    std::vector<std::string> names;
    if (!SplitPath(subKey, &names))
        return ERROR_INVALID_PARAMETER;
    // With an empty path this is the base key itself, which gives the caller a second handle to it
    // with its own rights.
    Key* target = Walk(base, names);
    if (!target)
        return ERROR_FILE_NOT_FOUND;
    *result = IssueHandle(state, *target, access);
    return *result ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
}

LONG RegCreateKeyExA(HKEY key, const char* subKey, DWORD /*reserved*/,
                     const char* /*className*/, DWORD options, DWORD access,
                     const void* /*security*/, HKEY* result, DWORD* disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = kNullHandle;
    SettingsState& state = Settings();
    std::lock_guard lock(state.mutex);
    Key* base = nullptr;
    DWORD baseAccess = 0;
    if (LONG err = Resolve(state, key, &base, &baseAccess); err != ERROR_SUCCESS)
        return err;
    std::vector<std::string> names;
    if (!SplitPath(subKey, &names))
        return ERROR_INVALID_PARAMETER;
    // The file reader refuses deeper paths, so creating one would make the saved file unreadable.
    // A base at depth 510 with three more names would reach 513 and is refused.
    if (DepthOf(*base) + names.size() > kMaxKeyDepth)
        return ERROR_INVALID_PARAMETER;
    const bool wantVolatile = (options & REG_OPTION_VOLATILE) != 0;
    Key* current = base;
    std::size_t depth = 0;
    // Follows the path as far as it exists; what remains in names from depth on has to be created.
    while (depth < names.size()) {
        Key* sub = FindSubkey(*current, names[depth]);
        if (!sub)
            break;
        current = sub;
        ++depth;
    }
    if (depth < names.size()) {
        // The right is needed only when something is really created, so opening an existing key
        // through this call works without it.
        if ((baseAccess & KEY_CREATE_SUB_KEY) == 0)
            return ERROR_ACCESS_DENIED;
        // A lasting key below a volatile one could not be written, as AppendKey skips that branch.
        if (current->isVolatile && !wantVolatile)
            return ERROR_CHILD_MUST_BE_VOLATILE;
        Key* parentOfNew = current;
        for (; depth < names.size(); ++depth) {
            // The missing keys on the way get the same volatile flag as the last one.
            current->subkeys.push_back(NewKey(state, names[depth], wantVolatile, current));
            current = current->subkeys.back().get();
        }
        // The topmost new key owns the rest of the chain, so removing this one undoes them all.
        Key* created = parentOfNew->subkeys.back().get();
        const LONG err = Commit(state, *created, [&] {
            ForgetSerials(state, *created);
            parentOfNew->subkeys.pop_back();
        });
        // After the undo the new keys are destroyed and current points at nothing valid, so the
        // function has to leave here.
        if (err != ERROR_SUCCESS)
            return err;
        if (disposition)
            *disposition = REG_CREATED_NEW_KEY;
    } else if (disposition) {
        *disposition = REG_OPENED_EXISTING_KEY;
    }
    *result = IssueHandle(state, *current, access);
    return *result ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
}

LONG RegCloseKey(HKEY key)
{
    // Predefined roots are not in the handle table; closing one does nothing and succeeds.
    if (IsRootHandle(key))
        return ERROR_SUCCESS;
    SettingsState& state = Settings();
    std::lock_guard lock(state.mutex);
    return state.handles.Remove(key) == lc::kNoErr ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueExA(HKEY key, const char* name, DWORD* /*reserved*/, DWORD* type, BYTE* data,
                      DWORD* size)
{
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    SettingsState& state = Settings();
    std::lock_guard lock(state.mutex);
    Key* target = nullptr;
    DWORD access = 0;
    if (LONG err = Resolve(state, key, &target, &access); err != ERROR_SUCCESS)
        return err;
    if ((access & KEY_QUERY_VALUE) == 0)
        return ERROR_ACCESS_DENIED;
    // A null name means the default value, which is stored under the empty name.
    const Value* value = FindValue(*target, name ? name : "");
    if (!value)
        return ERROR_FILE_NOT_FOUND;
    // The type is given even when the data does not fit or no size was asked for.
    if (type)
        *type = value->type;
    if (!size)
        return ERROR_SUCCESS;
    const DWORD needed = static_cast<DWORD>(value->data.size());
    // Nothing is copied when the buffer is too small; *size tells how much is needed. With no
    // buffer the call goes on and reports the size as success. The bytes come back as stored,
    // without an added NUL.
    if (data && *size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (data && needed > 0)
        std::memcpy(data, value->data.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, const char* name, DWORD /*reserved*/, DWORD type,
                    const BYTE* data, DWORD size)
{
    // Null data is fine with size 0 and stores an empty value.
    if ((!data && size > 0) || size > kMaxValueBytes)
        return ERROR_INVALID_PARAMETER;
    const std::string valueName = name ? name : "";
    if (valueName.size() > kMaxValueNameBytes)
        return ERROR_INVALID_PARAMETER;
    SettingsState& state = Settings();
    std::lock_guard lock(state.mutex);
    Key* target = nullptr;
    DWORD access = 0;
    if (LONG err = Resolve(state, key, &target, &access); err != ERROR_SUCCESS)
        return err;
    if ((access & KEY_SET_VALUE) == 0)
        return ERROR_ACCESS_DENIED;
    return SetValueAndCommit(state, *target, valueName, type, data, size);
}

LONG RegEnumValueA(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* /*reserved*/,
                   DWORD* type, BYTE* data, DWORD* dataSize)
{
    if (!name || !nameSize || (data && !dataSize))
        return ERROR_INVALID_PARAMETER;
    SettingsState& state = Settings();
    std::lock_guard lock(state.mutex);
    Key* target = nullptr;
    DWORD access = 0;
    if (LONG err = Resolve(state, key, &target, &access); err != ERROR_SUCCESS)
        return err;
    if ((access & KEY_QUERY_VALUE) == 0)
        return ERROR_ACCESS_DENIED;
    // Values are numbered in stored order, so deleting one while enumerating moves the later ones
    // down.
    if (index >= target->values.size())
        return ERROR_NO_MORE_ITEMS;
    const Value& value = target->values[index];
    const DWORD nameNeeded = static_cast<DWORD>(value.name.size());
    const DWORD dataNeeded = static_cast<DWORD>(value.data.size());
    // The size going in counts the closing NUL and the size coming out does not: the name Width
    // needs at least 6 and reports 5.
    const bool nameFits = *nameSize > nameNeeded;
    const bool dataFits = !data || *dataSize >= dataNeeded;
    // If either buffer is too small nothing is copied and both needed sizes are reported, so one
    // retry can be enough.
    if (!nameFits || !dataFits) {
        *nameSize = nameNeeded;
        if (dataSize)
            *dataSize = dataNeeded;
        return ERROR_MORE_DATA;
    }
    CopyName(value.name, name);
    *nameSize = nameNeeded;
    if (type)
        *type = value.type;
    if (data && dataNeeded > 0)
        std::memcpy(data, value.data.data(), dataNeeded);
    if (dataSize)
        *dataSize = dataNeeded;
    return ERROR_SUCCESS;
}

LONG RegEnumKeyExA(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* /*reserved*/,
                   char* className, DWORD* classSize, FILETIME* lastWriteTime)
{
    if (!name || !nameSize)
        return ERROR_INVALID_PARAMETER;
    SettingsState& state = Settings();
    std::lock_guard lock(state.mutex);
    Key* target = nullptr;
    DWORD access = 0;
    if (LONG err = Resolve(state, key, &target, &access); err != ERROR_SUCCESS)
        return err;
    if ((access & KEY_ENUMERATE_SUB_KEYS) == 0)
        return ERROR_ACCESS_DENIED;
    if (index >= target->subkeys.size())
        return ERROR_NO_MORE_ITEMS;
    const std::string& subName = target->subkeys[index]->name;
    const DWORD needed = static_cast<DWORD>(subName.size());
    // Equal is already too small, because the closing NUL needs one more byte.
    if (*nameSize <= needed) {
        *nameSize = needed;
        return ERROR_MORE_DATA;
    }
    CopyName(subName, name);
    *nameSize = needed;
    // Class names and write times are not stored, so these outputs are answered as empty and zero.
    if (className && classSize && *classSize > 0)
        className[0] = '\0';
    if (classSize)
        *classSize = 0;
    if (lastWriteTime)
        *lastWriteTime = FILETIME{0, 0};
    return ERROR_SUCCESS;
}

LONG RegDeleteValueA(HKEY key, const char* name)
{
    SettingsState& state = Settings();
    std::lock_guard lock(state.mutex);
    Key* target = nullptr;
    DWORD access = 0;
    if (LONG err = Resolve(state, key, &target, &access); err != ERROR_SUCCESS)
        return err;
    if ((access & KEY_SET_VALUE) == 0)
        return ERROR_ACCESS_DENIED;
    std::size_t index = 0;
    if (!FindValue(*target, name ? name : "", &index))
        return ERROR_FILE_NOT_FOUND;
    // The value is kept until the save has succeeded. The undo puts it back at the same index, so
    // the enumeration order does not change.
    Value removed = std::move(target->values[index]);
    target->values.erase(target->values.begin() + static_cast<std::ptrdiff_t>(index));
    return Commit(state, *target, [&] {
        target->values.insert(target->values.begin() + static_cast<std::ptrdiff_t>(index),
                              std::move(removed));
    });
}

LONG RegDeleteKeyA(HKEY key, const char* subKey)
{
    SettingsState& state = Settings();
    std::lock_guard lock(state.mutex);
    Key* base = nullptr;
    DWORD access = 0;
    if (LONG err = Resolve(state, key, &base, &access); err != ERROR_SUCCESS)
        return err;
    std::vector<std::string> names;
    if (!SplitPath(subKey, &names))
        return ERROR_INVALID_PARAMETER;
    // An empty path would name the handle's own key, which may be a root. Refusing it means that
    // the target found below has a parent.
    if (names.empty())
        return ERROR_ACCESS_DENIED;
    Key* target = Walk(base, names);
    if (!target)
        return ERROR_FILE_NOT_FOUND;
    // Deletes no branches: subkeys have to be removed first by the caller.
    if (!target->subkeys.empty())
        return ERROR_ACCESS_DENIED;
    Key* parent = target->parent;
    const auto place = std::find_if(parent->subkeys.begin(), parent->subkeys.end(),
                                    [&](const auto& sub) { return sub.get() == target; });
    const std::ptrdiff_t index = place - parent->subkeys.begin();
    // Keeps the key alive through Commit, which still reads its volatile flag and may need to put
    // it back.
    std::unique_ptr<Key> removed = std::move(*place);
    parent->subkeys.erase(place);
    ForgetSerials(state, *removed);
    return Commit(state, *removed, [&] {
        // The serials return before the insert, because the move leaves removed empty.
        RememberSerials(state, *removed);
        parent->subkeys.insert(parent->subkeys.begin() + index, std::move(removed));
    });
}

DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultText,
                               char* buffer, DWORD size, const char* fileName)
{
    SettingsState& state = Settings();
    std::lock_guard lock(state.mutex);
    EnsureLoaded(state);
    // A null section asks for the section names of the file, and a null key for the value names of
    // the section; the section is looked at first. A missing file or section gives an empty list.
    if (!section || !key) {
        std::vector<std::string> names;
        Key* file = FindSubkey(*state.roots[kRootIni], IniFileName(fileName));
        if (file && !section) {
            for (const auto& sub : file->subkeys)
                names.push_back(sub->name);
        } else if (Key* sectionKey = file ? FindSubkey(*file, section) : nullptr) {
            for (const Value& value : sectionKey->values)
                names.push_back(value.name);
        }
        return CopyNameList(names, buffer, size);
    }
    std::string text;
    if (!FindProfileText(state, section, key, fileName, &text)) {
        // Trailing blanks are cut from the default only; a stored text is returned as it was
        // written.
        text = defaultText ? defaultText : "";
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
    }
    return CopyText(text, buffer, size);
}

DWORD GetProfileStringA(const char* section, const char* key, const char* defaultText,
                        char* buffer, DWORD size)
{
    return GetPrivateProfileStringA(section, key, defaultText, buffer, size, nullptr);
}

UINT GetPrivateProfileIntA(const char* section, const char* key, int defaultValue,
                           const char* fileName)
{
    if (!section || !key)
        return static_cast<UINT>(defaultValue);
    // The text is copied out under the lock and read after the lock is released.
    std::string text;
    {
        SettingsState& state = Settings();
        std::lock_guard lock(state.mutex);
        if (!FindProfileText(state, section, key, fileName, &text))
            return static_cast<UINT>(defaultValue);
    }
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    // A negative number gives 0. Text without digits gives 0 as well; the default is used only
    // when the value is missing.
    if (i < text.size() && text[i] == '-')
        return 0;
    std::uint64_t number = 0;
    // Reads digits up to the first other character, so 42px gives 42. Capping at each step keeps
    // the 64-bit sum small, and a number that is too large gives 0xFFFFFFFF.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        number = std::min<std::uint64_t>(number * 10 + static_cast<unsigned>(text[i] - '0'),
                                         0xFFFFFFFFu);
    return static_cast<UINT>(number);
}

UINT GetProfileIntA(const char* section, const char* key, int defaultValue)
{
    return GetPrivateProfileIntA(section, key, defaultValue, nullptr);
}

BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* text,
                                const char* fileName)
{
    const std::string file = IniFileName(fileName);
    // Names go into the file as parts of a key path, so a backslash in the section would split it,
    // and an empty or overlong name would make Parse refuse the file. The text limit counts the
    // closing NUL.
    if (!section || !*section || std::strchr(section, '\\') || (key && !*key) || file.empty() ||
        std::strlen(section) > kMaxKeyNameBytes || file.size() > kMaxKeyNameBytes ||
        (key && std::strlen(key) > kMaxValueNameBytes) ||
        (text && std::strlen(text) + 1 > kMaxValueBytes)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    SettingsState& state = Settings();
    std::lock_guard lock(state.mutex);
    EnsureLoaded(state);
    Key* root = state.roots[kRootIni].get();
    Key* fileKey = FindSubkey(*root, file);
    Key* sectionKey = fileKey ? FindSubkey(*fileKey, section) : nullptr;
    LONG err = ERROR_SUCCESS;
    // A null key deletes the section and a null text deletes one value.
    if (!key || !text) {
        // Deleting what is not there succeeds and writes nothing.
        if (!sectionKey)
            return 1;
        if (!key) {
            const auto place =
                std::find_if(fileKey->subkeys.begin(), fileKey->subkeys.end(),
                             [&](const auto& sub) { return sub.get() == sectionKey; });
            const std::ptrdiff_t index = place - fileKey->subkeys.begin();
            std::unique_ptr<Key> removed = std::move(*place);
            fileKey->subkeys.erase(place);
            ForgetSerials(state, *removed);
            // Commits against the file's key, which stays in the tree. The undo puts the section
            // back at its old index with its old serials.
            err = Commit(state, *fileKey, [&] {
                RememberSerials(state, *removed);
                fileKey->subkeys.insert(fileKey->subkeys.begin() + index, std::move(removed));
            });
        } else {
            std::size_t index = 0;
            if (!FindValue(*sectionKey, key, &index))
                return 1;
            Value removed = std::move(sectionKey->values[index]);
            sectionKey->values.erase(sectionKey->values.begin() +
                                     static_cast<std::ptrdiff_t>(index));
            err = Commit(state, *sectionKey, [&] {
                sectionKey->values.insert(
                    sectionKey->values.begin() + static_cast<std::ptrdiff_t>(index),
                    std::move(removed));
            });
        }
    } else {
        // Recorded before anything is created, because the undo removes only what this call has
        // made.
        const bool newFile = !fileKey;
        const bool newSection = !sectionKey;
        if (newFile) {
            root->subkeys.push_back(NewKey(state, file, false, root));
            fileKey = root->subkeys.back().get();
        }
        if (newSection) {
            fileKey->subkeys.push_back(NewKey(state, section, false, fileKey));
            sectionKey = fileKey->subkeys.back().get();
        }
        // The closing NUL is stored with the text, which lets AppendValue write it in the quoted
        // form.
        err = SetValueAndCommit(state, *sectionKey, key, REG_SZ,
                                reinterpret_cast<const BYTE*>(text), std::strlen(text) + 1, [&] {
            // The section goes before the file that owns it. Both were appended last and the mutex
            // is still held, so back() is the key made here.
            if (newSection) {
                ForgetSerials(state, *fileKey->subkeys.back());
                fileKey->subkeys.pop_back();
            }
            if (newFile) {
                ForgetSerials(state, *root->subkeys.back());
                root->subkeys.pop_back();
            }
        });
    }
    if (err != ERROR_SUCCESS) {
        // The error is already a Windows error code, so it can be passed on as it is.
        SetLastError(static_cast<DWORD>(err));
        return 0;
    }
    return 1;
}

BOOL WriteProfileStringA(const char* section, const char* key, const char* text)
{
    return WritePrivateProfileStringA(section, key, text, nullptr);
}
