// Outside judges: python3-olefile and libgsf's gsf read the files we write, and we read the
// files gsf writes, element for element and byte for byte.
#include "platform/ole/Storage.h"

#include "platform/ole/tests/OleTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace oletest;

// Debian's interpreter, where python3-olefile is installed (not whatever python3 is first on
// the path).
constexpr const char* kPython = "/usr/bin/python3";

// The exit status of the import decides, so an interpreter without the module counts as missing
// too.
bool HavePythonOlefile()
{
    std::string out;
    return RunCommand(std::string(kPython) + " -c 'import olefile' 2>/dev/null", &out) == 0;
}

bool HaveGsf()
{
    std::string out;
    // "command -v" is a shell builtin that succeeds only if the name can be run, so nothing is
    // executed here.
    return RunCommand("command -v gsf >/dev/null 2>&1", &out) == 0;
}

// Makes one shell word of any text. A single quote can't stand inside single quotes, so it closes
// them, adds an escaped one and opens them again: it's becomes 'it'\''s'.
std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The same CRC-32 as zlib.crc32 in the script, so the two listings can be compared as text.
// Without bytes the start value is simply inverted, giving 0, as zlib does.
std::uint32_t Crc32(const std::vector<std::uint8_t>& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) {
        crc ^= b;
        // One bit per turn. 0u - (crc & 1u) is all ones when the low bit is set and 0 when it
        // isn't, so the polynomial is mixed in only for a set bit, without a branch.
        for (int i = 0; i < 8; ++i)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Names in hex stay one word in the listing, whatever spaces or non-ASCII characters they hold.
// The loop takes unsigned char because a negative char would be widened to ffffff.. and lose its
// real digits.
std::string Hex(const std::string& text)
{
    std::string hex;
    char digits[3];
    for (unsigned char c : text) {
        std::snprintf(digits, sizeof digits, "%02x", c);
        hex += digits;
    }
    return hex;
}

// One line per element, as the olefile script prints it: kind, size, bytes read, CRC-32, path in hex.
std::vector<std::string> ExpectedOlefileListing(const Tree& tree)
{
    // A stream "small" of 10 bytes gives "f 10 10 ", its CRC, and 736d616c6c. The size appears
    // twice because the script prints the directory's size and the length it really read, and both
    // must be right.
    std::vector<std::string> lines;
    for (const Element& e : tree) {
        char line[64];
        if (e.storage)
            std::snprintf(line, sizeof line, "d 0 0 00000000 ");
        else
            std::snprintf(line, sizeof line, "f %zu %zu %08x ", e.bytes.size(), e.bytes.size(), Crc32(e.bytes));
        lines.push_back(line + Hex(e.path));
    }
    // olefile lists in its own order, so both sides are sorted as text before they are compared.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// raise_defects makes olefile raise an exception for incorrect structures that it would otherwise
// tolerate. The script then ends with a nonzero status, which OlefileListing reports.
constexpr const char* kOlefileScript = R"(
import sys, zlib, olefile
path = sys.argv[1]
if not olefile.isOleFile(path):
    sys.exit(3)
ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
for entry in ole.listdir(streams=True, storages=True):
    name = "/".join(entry).encode("utf-8").hex()
    if ole.get_type(entry) == olefile.STGTY_STREAM:
        data = ole.openstream(entry).read()
        print("f %d %d %08x %s" % (ole.get_size(entry), len(data), zlib.crc32(data) & 0xffffffff, name))
    else:
        print("d 0 0 00000000 %s" % name)
ole.close()
)";

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

struct GsfEntry {
    char kind;
    std::string date;   // empty when the element has none
    std::uint64_t size;
    std::string name;
    // Ordering by name alone lets ExpectGsfReads pair the entries by index with a sorted tree.
    bool operator<(const GsfEntry& o) const { return name < o.name; }
};

// Parses `gsf list`: "<d|f>  [<date> <time>]  <size> <name>", the root as "*root*".
std::vector<GsfEntry> ParseGsfList(const std::string& text)
{
    std::vector<GsfEntry> entries;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);   // "<archive>:"
    while (std::getline(in, line)) {
        if (line.size() < 2 || (line[0] != 'd' && line[0] != 'f'))
            continue;
        GsfEntry entry{line[0], "", 0, ""};
        std::size_t at = line.find_first_not_of(' ', 1);
        std::size_t end = line.find(' ', at);
        // A size has no hyphen, so one before the end of the first word means that this word is a
        // date. A hyphen in the name comes after that end and doesn't count.
        if (line.find('-', at) < end) {   // a date and a time come first
            // The first space found after the date ends the time, so the text kept holds both. The
            // size is then the next word.
            entry.date = line.substr(at, line.find(' ', end + 1) - at);
            at = line.find_first_not_of(' ', line.find(' ', end + 1));
            end = line.find(' ', at);
        }
        entry.size = std::stoull(line.substr(at, end - at));
        // Takes the rest of the line, so that a name with spaces such as "Entry 1" stays whole.
        entry.name = line.substr(end + 1);
        // A Tree has no element for the root, so keeping it would shift the count and the indexes.
        if (entry.name != "*root*")
            entries.push_back(entry);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

class InteropTest : public testing::Test {
protected:
    std::vector<std::string> OlefileListing(const std::string& path)
    {
        const std::string script = m_dir.File("list.py");
        // The temporary stream is closed at the end of this statement, so the script is completely
        // written before Python starts.
        std::ofstream(script) << kOlefileScript;
        std::string out;
        // Error output is merged in, so a Python traceback appears in the failure message.
        const int status = RunCommand(std::string(kPython) + " " + Quote(script) + " " + Quote(path) + " 2>&1", &out);
        EXPECT_EQ(status, 0) << out;
        return Lines(out);
    }

    std::vector<GsfEntry> GsfList(const std::string& path)
    {
        std::string out;
        EXPECT_EQ(RunCommand("gsf list " + Quote(path) + " 2>&1", &out), 0) << out;
        return ParseGsfList(out);
    }

    void ExpectGsfReads(const std::string& path, const Tree& tree)
    {
        const std::vector<GsfEntry> listed = GsfList(path);
        // The loop below indexes both lists together, so a different count has to stop here.
        ASSERT_EQ(listed.size(), tree.size());
        const Tree sorted = Sorted(tree);
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            SCOPED_TRACE(sorted[i].path);
            EXPECT_EQ(listed[i].name, sorted[i].path);
            // gsf lists a storage without elements as a file, its own ones too.
            const bool hasElements = i + 1 < sorted.size() && sorted[i + 1].path.rfind(sorted[i].path + "/", 0) == 0;
            // hasElements looks at the next path in sorted order: "sub" followed by "sub/deeper"
            // is expected as 'd', a storage with nothing of its own behind it as 'f'.
            EXPECT_EQ(listed[i].kind, sorted[i].storage && hasElements ? 'd' : 'f');
            EXPECT_EQ(listed[i].size, sorted[i].bytes.size());
            if (sorted[i].storage)
                continue;
            std::string out;
            // Unlike the listing, error output is not merged here, because it would end up among
            // the stream's bytes.
            ASSERT_EQ(RunCommand("gsf cat " + Quote(path) + " " + Quote(sorted[i].path), &out), 0);
            EXPECT_TRUE(std::vector<std::uint8_t>(out.begin(), out.end()) == sorted[i].bytes);
        }
    }

    ScratchDir m_dir;
};

TEST_F(InteropTest, OlefileReadsWhatWeWrite)
{
    if (!HavePythonOlefile())
        GTEST_SKIP() << kPython << " has no olefile module: install Debian's python3-olefile";
    struct Case {
        Tree tree;
        const char* what;
    };
    // The streams run from 60 to 209 bytes, all below the 4096-byte cutoff, so their data goes
    // into the mini stream.
    Tree many;
    for (int i = 0; i < 150; ++i)
        many.push_back({"Entry " + std::to_string(i), false, Pattern(60 + i, i), 0});
    // The last case is sized for the FAT: in 512-byte sectors 8 MiB takes 16384 of them, and with
    // 128 entries to a FAT sector that needs at least 128 FAT sectors, while the header has room
    // for 109.
    const Case cases[] = {
        {BoundaryTree(), "streams at every boundary"},
        {{}, "an empty root"},
        {many, "a mini FAT of two sectors, many directory sectors"},
        {{{"Leafcraft", false, Pattern(8 << 20, 3), 0}, {"small", false, Pattern(10, 4), 0}}, "a FAT past the header's DIFAT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = m_dir.File("ours.lc");
        ASSERT_EQ(MakeFile(path, c.tree), S_OK);
        EXPECT_EQ(OlefileListing(path), ExpectedOlefileListing(c.tree));
    }
}

TEST_F(InteropTest, GsfListsAndCatsWhatWeWrite)
{
    if (!HaveGsf())
        GTEST_SKIP() << "gsf is missing: install Debian's libgsf-bin";
    const std::string path = m_dir.File("ours.lc");
    Tree tree = BoundaryTree();
    // Adds a stream of 8 MiB to the boundary sizes, so that gsf has to follow a long chain as
    // well.
    tree.push_back({"Big", false, Pattern(8 << 20, 11), 0});
    ASSERT_EQ(MakeFile(path, tree), S_OK);
    ExpectGsfReads(path, tree);
}

TEST_F(InteropTest, WeReadWhatGsfWritesAndKeepItThroughARewrite)
{
    if (!HaveGsf())
        GTEST_SKIP() << "gsf is missing: install Debian's libgsf-bin";
    const std::string in = m_dir.File("in");
    ASSERT_EQ(::mkdir(in.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((in + "/sub").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((in + "/sub/deeper").c_str(), 0755), 0);
    // Mirrors the folders made above and what gsf should pack from them: an empty file, small and
    // large ones, and a nested storage. Folders are listed too, since they become storages.
    const Tree files{
        {"a.txt", false, {'h', 'e', 'l', 'l', 'o', '\n'}, 0},
        {"big.bin", false, Pattern(10000, 1), 0},
        {"empty", false, {}, 0},
        {"sub", true, {}, 0},
        {"sub/deeper", true, {}, 0},
        {"sub/deeper/x", false, Pattern(70, 2), 0},
        {"sub/inner.bin", false, Pattern(5000, 3), 0},
    };
    for (const Element& e : files)
        if (!e.storage)
            WriteBytes(in + "/" + e.path, e.bytes);
    const std::string made = m_dir.File("made.ole");
    std::string out;
    // The cd makes the stored names relative to the folder. The output path must be absolute to
    // still be right after it, and "sub" brings its whole contents along.
    ASSERT_EQ(RunCommand("cd " + Quote(in) + " && gsf createole " + Quote(made) + " a.txt big.bin empty sub 2>&1", &out), 0)
        << out;
    Tree read;
    ASSERT_EQ(ReadFile(made, &read), S_OK);
    EXPECT_EQ(read, Sorted(files));

    // Listed before the rewrite, to have gsf's own dates to compare with afterwards.
    const std::vector<GsfEntry> before = GsfList(made);
    HSTORAGE root = 0;
    ASSERT_EQ(StgOpenStorage(made.c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED, &root), S_OK);
    HSTREAM stream = 0;
    // Only one stream is added. Everything gsf wrote is left alone, so the commit itself has to
    // carry it into the rewritten file.
    ASSERT_EQ(StorageCreateStream(root, "Leafcraft", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &stream), S_OK);
    const std::vector<std::uint8_t> store = Pattern(20000, 4);
    ASSERT_EQ(StreamWrite(stream, store.data(), static_cast<std::uint32_t>(store.size()), nullptr), S_OK);
    ASSERT_EQ(StreamRelease(stream), S_OK);
    ASSERT_EQ(StorageCommit(root, STGC_DEFAULT), S_OK);
    ASSERT_EQ(StorageRelease(root), S_OK);
    EXPECT_EQ(CheckStrict(made), S_OK);

    Tree expected = files;
    expected.push_back({"Leafcraft", false, store, 0});
    ExpectGsfReads(made, expected);
    if (HavePythonOlefile()) {
        EXPECT_EQ(OlefileListing(made), ExpectedOlefileListing(expected));
    }
    // gsf's own marks (the modification times it lists) came through the rewrite.
    std::vector<GsfEntry> after = GsfList(made);
    // The added stream has no counterpart in the first listing. Removing it keeps the others in
    // name order, so equal indexes mean the same element.
    after.erase(std::remove_if(after.begin(), after.end(), [](const GsfEntry& e) { return e.name == "Leafcraft"; }),
                after.end());
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(before[i].name);
        EXPECT_EQ(after[i].date, before[i].date);
        EXPECT_EQ(after[i].name, before[i].name);
    }
}

}  // namespace
