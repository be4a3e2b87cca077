// The file format: the layouts our writer makes, the shape of its directory trees, and what
// damaged, truncated and hostile files get.
#include "platform/ole/CompoundFormatInternal.h"

#include "platform/ole/tests/OleTestSupport.h"
#include "platform/base/ByteOrder.h"
#include "platform/ole/CompoundFileExercise.h"
#include "platform/ole/MemoryFileSystem.h"
#include "platform/ole/OleFile.h"
#include "platform/ole/Storage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace oletest;
using lc::ole::MemoryFileSystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;

// Fields of a file, to damage it in place; a field past the end fails the test (at() throws).
void Put8(Bytes& b, std::size_t at, std::uint8_t v) { b.at(at) = v; }
// Checking the last byte of the field and stepping back to its first covers the whole field: if
// its end is inside the vector, so is its start.
void Put16(Bytes& b, std::size_t at, std::uint16_t v) { lc::StoreLE16(&b.at(at + 1) - 1, v); }
void Put32(Bytes& b, std::size_t at, std::uint32_t v) { lc::StoreLE32(&b.at(at + 3) - 3, v); }
std::uint32_t Get32(const Bytes& b, std::size_t at) { return lc::LoadLE32(&b.at(at + 3) - 3); }
// An element name as the directory holds it: UTF-16 units, then a terminating zero unit.
void PutName(Bytes& b, std::size_t at, const std::u16string& name)
{
    // Writes the name and one zero unit only. Bytes of a longer earlier name stay behind the zero,
    // and the length field at offset 64 of the entry is left to the caller.
    for (std::size_t i = 0; i < name.size(); ++i)
        Put16(b, at + 2 * i, name[i]);
    Put16(b, at + 2 * name.size(), 0);
}
bool HasName(const Bytes& b, std::size_t at, const std::u16string& name)
{
    // The loop runs one unit past the name to compare the terminating zero too; without it "s"
    // would match an entry named "small".
    for (std::size_t i = 0; i <= name.size(); ++i)
        if (lc::LoadLE16(&b.at(at + 2 * i + 1) - 1) != (i < name.size() ? name[i] : 0))
            return false;
    return true;
}

// Puts a memory file system in place of the current one for each test, so that the storage calls
// work on files whose bytes the test can take out, damage and put back.
class CompoundFormatTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The file system is a process-wide setting, so the former one is kept for TearDown to
        // restore; otherwise later tests would use a destroyed m_fs.
        m_before = lc::ole::SetOleFileSystem(&m_fs);
        ASSERT_EQ(&lc::ole::CurrentOleFileSystem(), &m_fs);
    }
    void TearDown() override { lc::ole::SetOleFileSystem(m_before); }

    // Gives the bytes exactly as our writer lays them out. The offset helpers below count on that
    // layout, so they suit only such files.
    Bytes MakeBytes(const Tree& tree)
    {
        EXPECT_EQ(MakeFile("/made", tree), S_OK);
        Bytes bytes;
        EXPECT_TRUE(m_fs.GetFile("/made", &bytes));
        return bytes;
    }

    // Opens the bytes read-only; when they open, reads everything in them.
    HRESULT OpenBytes(const Bytes& bytes, Tree* tree = nullptr)
    {
        // The bytes stay under "/damaged" after the call, and tests go on to run CheckStrict on
        // that path. Each call replaces those of the call before.
        m_fs.PutFile("/damaged", bytes);
        Tree read;
        const HRESULT hr = ReadFile("/damaged", &read);
        if (tree)
            *tree = read;
        return hr;
    }

    // Offset of the directory entry with this name in a file of our writer (whose directory
    // is contiguous).
    static std::size_t EntryAt(const Bytes& bytes, const std::u16string& name)
    {
        // Header offset 48 holds the first directory sector. The header takes the first 512 bytes,
        // so sector n starts at (n + 1) * 512: sector 2 at 1536.
        const std::size_t directory = (Get32(bytes, 48) + 1) * std::size_t(lc::ole::kSectorSize);
        // Steps through entries of 128 bytes and takes the first match, so a name used in two
        // storages finds only the earlier entry.
        for (std::size_t at = directory; at + lc::ole::kDirEntrySize <= bytes.size(); at += lc::ole::kDirEntrySize) {
            if (HasName(bytes, at, name))
                return at;
        }
        ADD_FAILURE() << "no such entry";
        return 0;
    }
    // The entry's index in the directory, which is what the left, right and child fields hold: an
    // entry 384 bytes into the directory has id 3.
    static std::uint32_t EntryId(const Bytes& bytes, const std::u16string& name)
    {
        const std::size_t directory = (Get32(bytes, 48) + 1) * std::size_t(lc::ole::kSectorSize);
        return static_cast<std::uint32_t>((EntryAt(bytes, name) - directory) / lc::ole::kDirEntrySize);
    }
    // Takes the FAT to start in sector 0, right behind the header, where our writer puts it. Each
    // entry is 4 bytes, so the one for sector 100 is at 512 + 400 = 912.
    static std::size_t FatAt(std::uint32_t sector) { return lc::ole::kSectorSize + 4 * std::size_t(sector); }
    static std::size_t MiniFatAt(const Bytes& bytes, std::uint32_t miniSector)
    {
        // Header offset 60 holds the first mini FAT sector; its entries are numbered by mini
        // sector, not by sector.
        return (Get32(bytes, 60) + 1) * std::size_t(lc::ole::kSectorSize) + 4 * std::size_t(miniSector);
    }

    MemoryFileSystem m_fs;
    lc::ole::OleFileSystem* m_before = nullptr;
    // One regular stream (10 sectors), mini streams of 4 and 1 mini sectors, a storage.
    const Tree m_small{
        {"Leafcraft", false, Pattern(5000, 1), 0},
        {"small", false, Pattern(200, 2), 0},
        {"tiny", false, Pattern(10, 3), 0},
        {"Pool", true, {}, 0},
        {"Pool/Object", false, Pattern(100, 4), 0},
    };
};

// An independent check of the red-black rules over the slots BuildBalancedTree gives.
int BlackHeight(const std::vector<lc::ole::TreeSlot>& slots, std::uint32_t at, std::uint8_t parentColor,
                std::vector<std::uint32_t>& inOrder)
{
    // An empty subtree counts as one black level. A valid tree therefore always gives more than 0,
    // which leaves -1 free to mean a broken rule.
    if (at == lc::ole::kNoStream)
        return 1;
    const lc::ole::TreeSlot& slot = slots[at];
    if (slot.color == lc::ole::kColorRed && parentColor == lc::ole::kColorRed)
        return -1;
    const int left = BlackHeight(slots, slot.left, slot.color, inOrder);
    // Adding the slot between its two subtrees collects the slots in search order, which the
    // caller compares with the item order.
    inOrder.push_back(at);
    const int right = BlackHeight(slots, slot.right, slot.color, inOrder);
    // Every path down must pass the same number of black slots, so unequal sides fail, and a
    // failure below is passed up.
    if (left < 0 || right < 0 || left != right)
        return -1;
    // Only a black slot adds a level: a single black slot gives 2, a red one 1.
    return left + (slot.color == lc::ole::kColorBlack ? 1 : 0);
}

TEST(BalancedTree, IsARedBlackSearchTreeForEveryCount)
{
    // The range takes in the counts that fill every level, such as 1, 3, 7 and 511, and all the
    // partly filled bottom levels between them.
    for (std::uint32_t count = 0; count <= 600; ++count) {
        SCOPED_TRACE(count);
        std::vector<lc::ole::TreeSlot> slots;
        // Starts at a valid index, so that for a count of 0 the kNoStream expected below must come
        // from the function itself.
        std::uint32_t top = 0;
        lc::ole::BuildBalancedTree(count, &slots, &top);
        ASSERT_EQ(slots.size(), count);
        if (count == 0) {
            EXPECT_EQ(top, lc::ole::kNoStream);
            continue;
        }
        EXPECT_EQ(slots[top].color, lc::ole::kColorBlack);
        std::vector<std::uint32_t> inOrder;
        // The top slot has no parent; passing black for it keeps the red-under-red check from
        // firing there.
        EXPECT_GT(BlackHeight(slots, top, lc::ole::kColorBlack, inOrder), 0);
        std::vector<std::uint32_t> expected(count);
        for (std::uint32_t i = 0; i < count; ++i)
            expected[i] = i;
        EXPECT_EQ(inOrder, expected) << "every item once, in order";
    }
}

TEST(ElementNames, CompareByLengthThenFoldedUnits)
{
    struct Case {
        std::u16string a, b;
        int order;
        const char* what;
    };
    const Case cases[] = {
        {u"b", u"aa", -1, "shorter first, whatever the letters"},
        {u"abc", u"ABC", 0, "ASCII case folded"},
        {u"abc", u"abd", -1, "then unit by unit"},
        {u"Zeta", u"alfa", 1, "folded: Z after A"},
        {u"_", u"a", 1, "letters fold to upper case, which sorts before an underscore"},
        {u"\u00e9", u"\u00c9", 1, "beyond ASCII, cases differ"},
        {u"", u"", 0, "empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int order = lc::ole::CompareElementNames(c.a, c.b);
        // Reduces the result to -1, 0 or 1, so the test depends on the sign alone and not on the
        // size of the difference.
        EXPECT_EQ((order > 0) - (order < 0), c.order);
        // Equality must agree with the ordering, or a name could be found by one and missed by the
        // other.
        EXPECT_EQ(lc::ole::ElementNamesEqual(c.a, c.b), c.order == 0);
    }
}

TEST_F(CompoundFormatTest, LayoutsOfEveryShapeKeepEveryRule)
{
    // Lengths vary by up to 6 bytes. From 64 up, every seventh stream fits one mini sector and the
    // others need two, so 300 streams take 557 mini sectors; at 128 entries to a sector, that is
    // five mini FAT sectors.
    auto manyStreams = [](int count, std::size_t size) {
        Tree tree;
        for (int i = 0; i < count; ++i)
            tree.push_back({"s" + std::to_string(i), false, Pattern(size + i % 7, i), 0});
        return tree;
    };
    Tree deep;
    std::string path;
    // Each path extends the one before, so every storage is listed after its parent and holds the
    // next one. The stream added at the end lies below all 200.
    for (int i = 0; i < 200; ++i) {
        path += (i ? "/" : "") + std::string("d") + std::to_string(i);
        deep.push_back({path, true, {}, 0});
    }
    deep.push_back({path + "/bottom", false, Pattern(5000, 9), 0});
    struct Case {
        Tree tree;
        const char* what;
    };
    // The 16 MB stream has 32768 sectors and needs more than 256 FAT sectors at 128 entries each.
    // The header lists 109 and a DIFAT sector 127 more, 236 together, so a second DIFAT sector is
    // needed.
    const Case cases[] = {
        {{}, "an empty root"},
        {BoundaryTree(), "streams at every boundary"},
        {manyStreams(50, 700), "many directory sectors"},
        {manyStreams(300, 64), "a mini FAT of several sectors"},
        {{{"big", false, Pattern(16 << 20, 5), 0}}, "a FAT long enough for two DIFAT sectors"},
        {deep, "storages 200 deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(MakeFile("/made", c.tree), S_OK);
        EXPECT_EQ(CheckStrict(m_fs, "/made"), S_OK);
        Tree read;
        ASSERT_EQ(ReadFile("/made", &read), S_OK);
        // ReadFile gives the elements in sorted order, so the tree as declared has to be sorted
        // before the two can be compared.
        EXPECT_TRUE(read == Sorted(c.tree));
    }
}

TEST_F(CompoundFormatTest, DamagedFilesAreRefusedWithAReason)
{
    const Bytes good = MakeBytes(m_small);
    // The undamaged file must open first; otherwise the refusals below would not show that the
    // damage caused them.
    ASSERT_EQ(OpenBytes(good), S_OK);
    const std::size_t leafcraft = EntryAt(good, u"Leafcraft");
    const std::size_t small = EntryAt(good, u"small");
    const std::size_t tiny = EntryAt(good, u"tiny");
    const std::size_t pool = EntryAt(good, u"Pool");
    const std::uint32_t poolId = EntryId(good, u"Pool");
    // Offsets within a directory entry used here: 66 type, 68 left sibling, 72 right sibling, 76
    // child, 116 start sector, 120 size.
    const std::uint32_t leafStart = Get32(good, leafcraft + 116);
    const std::uint32_t firstDir = Get32(good, 48);
    // The root is the first directory entry, and its start field gives the first sector of the
    // mini stream.
    const std::uint32_t miniStream = Get32(good, (firstDir + 1) * 512 + 116);
    const std::uint32_t smallStart = Get32(good, small + 116);
    // The header error is for a fixed field with a value the format does not allow. Counts, sector
    // numbers and chains that do not hold together get the corrupt error.
    const HRESULT kHeader = STG_E_INVALIDHEADER;
    const HRESULT kCorrupt = STG_E_DOCFILECORRUPT;
    struct Case {
        std::function<void(Bytes&)> damage;
        HRESULT result;
        const char* what;
    };
    // The numbers are chosen against the size of m_small: 15 sectors, so 40 is past the end, and 7
    // mini sectors, so mini sector 100 is too. Leafcraft has 10 sectors, 5120 bytes, so a size of
    // 6000 outruns its chain. The loops point a chain's second link back at its first sector.
    const Case cases[] = {
        {[](Bytes& b) { Put8(b, 0, 0); }, kHeader, "signature"},
        {[](Bytes& b) { Put16(b, 28, 0xFEFF); }, kHeader, "byte order"},
        {[](Bytes& b) { Put16(b, 26, 5); }, kHeader, "major version 5"},
        {[](Bytes& b) { Put16(b, 30, 12); }, kHeader, "version 3 with 4096-byte sectors"},
        {[](Bytes& b) { Put16(b, 32, 7); }, kHeader, "mini sector shift"},
        {[](Bytes& b) { Put32(b, 56, 8192); }, kHeader, "mini stream cutoff"},
        {[](Bytes& b) { Put32(b, 44, 0); }, kCorrupt, "no FAT"},
        {[](Bytes& b) { Put32(b, 44, 0x7FFFFFFF); }, kCorrupt, "more FAT sectors than the file has"},
        {[](Bytes& b) { Put32(b, 44, 2); Put32(b, 80, 0); }, kCorrupt, "one FAT sector listed twice"},
        {[](Bytes& b) { Put32(b, 76, 0xFFFFFFF0); }, kCorrupt, "FAT sector number out of range"},
        {[](Bytes& b) { Put32(b, 76, 40); }, kCorrupt, "FAT sector past the end"},
        {[](Bytes& b) { Put32(b, 48, 1000000); }, kCorrupt, "directory past the end"},
        {[](Bytes& b) { Put32(b, 48, lc::ole::kEndOfChain); }, kCorrupt, "no directory"},
        {[&](Bytes& b) { Put32(b, FatAt(firstDir + 1), firstDir); }, kCorrupt, "directory chain loops"},
        {[&](Bytes& b) { Put32(b, FatAt(leafStart + 1), leafStart); }, kCorrupt, "stream chain loops"},
        {[&](Bytes& b) { Put32(b, leafcraft + 116, miniStream); }, kCorrupt, "stream in the mini stream's sector"},
        {[&](Bytes& b) { Put32(b, leafcraft + 120, 6000); }, kCorrupt, "stream longer than its chain"},
        {[&](Bytes& b) { Put32(b, leafcraft + 120, 0x7FFFFFFF); }, kCorrupt, "stream larger than the file"},
        {[&](Bytes& b) { Put32(b, small + 116, 100); }, kCorrupt, "mini sector past the mini stream"},
        {[&](Bytes& b) { Put32(b, MiniFatAt(b, smallStart + 1), smallStart); }, kCorrupt, "mini chain loops"},
        {[&](Bytes& b) { Put32(b, tiny + 116, smallStart); }, kCorrupt, "two mini streams share"},
        {[&](Bytes& b) { Put32(b, (firstDir + 1) * 512 + 120, 100000); }, kCorrupt, "mini stream past the end"},
        {[&](Bytes& b) { Put8(b, (firstDir + 1) * 512 + 66, lc::ole::kTypeStorage); }, kCorrupt, "no root entry"},
        {[&](Bytes& b) { Put32(b, tiny + 68, 0); }, kCorrupt, "a tree reaching the root entry"},
        {[&](Bytes& b) { Put32(b, tiny + 72, EntryId(good, u"tiny")); }, kCorrupt, "an entry its own sibling"},
        {[&](Bytes& b) { Put32(b, tiny + 72, 5000); }, kCorrupt, "sibling out of range"},
        {[&](Bytes& b) { Put8(b, tiny + 66, 3); }, kCorrupt, "an unknown type in the tree"},
        {[&](Bytes& b) { Put32(b, pool + 76, poolId); }, kCorrupt, "a storage inside itself"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case damages a fresh copy, so no case inherits the damage of the one before.
        Bytes bytes = good;
        c.damage(bytes);
        EXPECT_EQ(OpenBytes(bytes), c.result);
    }
}

TEST_F(CompoundFormatTest, HarmlessOdditiesOfOtherWritersAreRead)
{
    const Bytes good = MakeBytes(m_small);
    const std::size_t leafcraft = EntryAt(good, u"Leafcraft");
    Bytes leaf4600 = Pattern(5000, 1);
    // 4600 stays above the 4096-byte cutoff, so the stream remains a regular one. It needs only 9
    // sectors (4608 bytes) of the 10 in its chain.
    leaf4600.resize(4600);
    Tree shorter = Sorted(m_small);
    for (Element& e : shorter)
        if (e.path == "Leafcraft")
            e.bytes = leaf4600;
    struct Case {
        std::function<void(Bytes&)> change;
        Tree expected;
        // Whether the strict check accepts the file as well. Only the unchanged file passes both;
        // the other cases are readable but not as our writer makes them.
        bool strictToo;
        const char* what;
    };
    // The cut relies on Leafcraft's last sector ending the file. 5000 bytes fill 9 sectors and 392
    // bytes of the tenth, so the 120 bytes removed are all padding.
    const Case cases[] = {
        {[&](Bytes& b) { Put32(b, leafcraft + 124, 0xDEADBEEF); }, Sorted(m_small), false,
         "garbage in the high half of a version-3 size"},
        {[&](Bytes& b) { Put32(b, leafcraft + 120, 4600); }, shorter, false, "a chain longer than its stream"},
        {[&](Bytes& b) { b.resize(b.size() - (512 - 5000 % 512)); }, Sorted(m_small), false,
         "the last sector cut after the stream's last byte"},
        {[](Bytes&) {}, Sorted(m_small), true, "as written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = good;
        c.change(bytes);
        Tree read;
        ASSERT_EQ(OpenBytes(bytes, &read), S_OK);
        EXPECT_TRUE(read == c.expected);
        // Checks the file that OpenBytes has just stored, so it must come after that call.
        EXPECT_EQ(CheckStrict(m_fs, "/damaged") == S_OK, c.strictToo) << "the strict check knows our rules";
    }
}

TEST_F(CompoundFormatTest, StrictCheckRefusesWhatOurWriterNeverDoes)
{
    const Bytes good = MakeBytes(m_small);
    const std::uint32_t firstDir = Get32(good, 48);
    // The offset of the root entry: the start of the directory's first sector.
    const std::size_t root = (firstDir + 1) * std::size_t(512);
    const std::size_t small = EntryAt(good, u"small");
    const std::size_t tiny = EntryAt(good, u"tiny");
    struct Case {
        std::function<void(Bytes&)> change;
        const char* what;
    };
    // The file uses 15 of the 128 entries in its FAT sector and 7 of those in its mini FAT, so
    // entry 100 is free in both and no chain runs through it.
    const Case cases[] = {
        {[&](Bytes& b) { Put8(b, root + 67, lc::ole::kColorRed); }, "a red root entry"},
        {[&](Bytes& b) { Put32(b, FatAt(100), 3); }, "a used FAT entry for a free sector"},
        {[&](Bytes& b) { Put32(b, MiniFatAt(b, 100), 3); }, "a used mini FAT entry for a free mini sector"},
        {[&](Bytes& b) {
             // Swaps the two names but not their places in the tree, so the shorter name no longer
             // sorts first. The length at offset 64 counts bytes with the terminating zero: 10 for
             // "tiny", 12 for "small".
             PutName(b, small, u"tiny"), Put16(b, small + 64, 10);
             PutName(b, tiny, u"small"), Put16(b, tiny + 64, 12);
         },
         "names out of directory order"},
        {[&](Bytes& b) { Put32(b, 52, 1); }, "a transaction signature"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = good;
        c.change(bytes);
        // Opening comes first for two reasons: it stores the file for the strict check, and it
        // shows that the strict check alone refuses it.
        EXPECT_EQ(OpenBytes(bytes), S_OK) << "harmless to a reader";
        EXPECT_EQ(CheckStrict(m_fs, "/damaged"), STG_E_DOCFILECORRUPT);
    }
}

TEST_F(CompoundFormatTest, FileTruncatedAtAnySectorBoundaryDoesNotOpen)
{
    const Bytes good = MakeBytes(BoundaryTree());
    // The writer ends on a full sector, so every cut below the size removes at least one whole
    // sector.
    ASSERT_EQ(good.size() % 512, 0u);
    // Starts at 0, so the empty file is among the cases.
    for (std::size_t cut = 0; cut < good.size(); cut += 512) {
        SCOPED_TRACE(cut);
        const Bytes bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        const HRESULT hr = OpenBytes(bytes);
        EXPECT_TRUE(hr == STG_E_INVALIDHEADER || hr == STG_E_DOCFILECORRUPT) << std::hex << hr;
    }
    // Cuts inside sectors may leave a readable file; none may crash.
    for (std::size_t cut = 0; cut < good.size(); cut += 64) {
        const Bytes bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        IgnoreResult(OpenBytes(bytes), "only that it returns");
    }
}

TEST_F(CompoundFormatTest, RandomDamageIsRefusedOrReadAndRewrittenFaithfully)
{
    const Bytes good = MakeBytes(BoundaryTree());
    MemoryFileSystem scratch;
    // A fixed seed gives the same damage in every run, and mt19937's sequence is set by the
    // standard. Taking remainders keeps it so, since the library's distributions may differ
    // between implementations. A failing round can be repeated from its number in the trace.
    std::mt19937 random(1234);
    int opened = 0;
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        Bytes bytes = good;
        // Between 1 and 12 bytes are overwritten in each round.
        const int flips = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < flips; ++i) {
            // Most damage lands in the header, FAT and directory, where it matters most.
            const std::size_t span = random() % 4 ? std::min<std::size_t>(bytes.size(), 4096) : bytes.size();
            // Three draws in four stay within the first 4096 bytes. The new value may equal the
            // old one, so a round can leave a byte as it was.
            bytes[random() % span] = static_cast<std::uint8_t>(random());
        }
        // Uses its own file system, so that whatever it writes stays apart from the "/damaged"
        // file that OpenBytes uses next.
        EXPECT_TRUE(lc::ole::ExerciseCompoundFile(scratch, bytes.data(), bytes.size()));
        opened += OpenBytes(bytes) == S_OK;
    }
    // If no damaged file opened, the rounds would have tested refusal only and never reading and
    // rewriting.
    EXPECT_GT(opened, 0) << "some damage is harmless";
}

TEST(KeptFindings, AreRefusedOrReadAndRewrittenFaithfully)
{
    const char* data = std::getenv("LC_TEST_DATA");
    // Without LC_TEST_DATA the path is relative, so the test must then run from the folder that
    // holds tests/data.
    const std::filesystem::path folder = std::filesystem::path(data ? data : "tests/data") / "damaged";
    MemoryFileSystem scratch;
    int replayed = 0;
    // Throws when the folder does not exist, which fails the test.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        const Bytes bytes = ReadBytes(entry.path().string());
        EXPECT_TRUE(lc::ole::ExerciseCompoundFile(scratch, bytes.data(), bytes.size()));
        ++replayed;
    }
    // An empty folder would otherwise pass without having checked anything.
    EXPECT_GT(replayed, 0) << "the findings are kept in " << folder;
}

TEST_F(CompoundFormatTest, ReadsVersion4FilesAndRewritesThemAsVersion3)
{
    // A hand-made version-4 file: 4096-byte sectors. Sector 0 FAT, 1 directory, 2 mini FAT,
    // 3 mini stream, 4-5 a regular stream.
    constexpr std::size_t kSector = 4096;
    // Seven blocks: the header, which takes a whole 4096-byte block in version 4, and sectors 0 to
    // 5.
    Bytes bytes(7 * kSector, 0);
    std::memcpy(bytes.data(), lc::ole::kSignature, 8);
    // Minor version, major version 4, byte order mark, then the sector sizes as powers of two: 12
    // for 4096 bytes and 6 for mini sectors of 64.
    Put16(bytes, 24, 0x3E), Put16(bytes, 26, 4), Put16(bytes, 28, 0xFFFE), Put16(bytes, 30, 12), Put16(bytes, 32, 6);
    // One directory sector (a count that version 3 leaves at zero), one FAT sector, the directory
    // starting at sector 1, and the mini stream cutoff.
    Put32(bytes, 40, 1), Put32(bytes, 44, 1), Put32(bytes, 48, 1), Put32(bytes, 56, 4096);
    // The mini FAT is the single sector 2, and there are no DIFAT sectors: the header's own list
    // is enough for one FAT sector.
    Put32(bytes, 60, 2), Put32(bytes, 64, 1), Put32(bytes, 68, lc::ole::kEndOfChain), Put32(bytes, 72, 0);
    // Fills the 109 FAT slots in the header: the first names sector 0, the rest are marked unused.
    for (int i = 0; i < 109; ++i)
        Put32(bytes, 76 + 4 * i, i == 0 ? 0 : lc::ole::kFreeSect);
    auto sector = [&](std::uint32_t s) { return (s + 1) * kSector; };
    for (std::uint32_t i = 0; i < kSector / 4; ++i)
        Put32(bytes, sector(0) + 4 * i, lc::ole::kFreeSect);
    // The FAT marks its own sector as a FAT sector. The directory, mini FAT and mini stream are
    // chains of one sector each.
    Put32(bytes, sector(0) + 0, lc::ole::kFatSect);
    Put32(bytes, sector(0) + 4, lc::ole::kEndOfChain);
    Put32(bytes, sector(0) + 8, lc::ole::kEndOfChain);
    Put32(bytes, sector(0) + 12, lc::ole::kEndOfChain);
    // 5000 bytes need two sectors of 4096, so sector 4 links to sector 5, which ends the chain.
    Put32(bytes, sector(0) + 16, 5);
    Put32(bytes, sector(0) + 20, lc::ole::kEndOfChain);
    auto entry = [&](std::uint32_t id, const std::u16string& name, std::uint8_t type, std::uint32_t left,
                     std::uint32_t right, std::uint32_t child, std::uint32_t start, std::uint32_t size) {
        const std::size_t at = sector(1) + id * 128;
        PutName(bytes, at, name);
        // The length is in bytes and includes the terminating zero: 8 for "big".
        Put16(bytes, at + 64, static_cast<std::uint16_t>((name.size() + 1) * 2));
        Put8(bytes, at + 66, type), Put8(bytes, at + 67, 1);
        Put32(bytes, at + 68, left), Put32(bytes, at + 72, right), Put32(bytes, at + 76, child);
        Put32(bytes, at + 116, start), Put32(bytes, at + 120, size);
    };
    // Sets up all 32 entries of the sector as unused before the real ones are written. Their links
    // must be kNoStream, since a zero would name the root entry.
    for (std::uint32_t id = 0; id < 32; ++id)
        entry(id, u"", 0, lc::ole::kNoStream, lc::ole::kNoStream, lc::ole::kNoStream, 0, 0);
    // The root's child is entry 1, the top of its tree. Its start and size describe the mini
    // stream: sector 3, 128 bytes, which is two mini sectors.
    entry(0, u"Root Entry", 5, lc::ole::kNoStream, lc::ole::kNoStream, 1, 3, 128);
    // "big" is the left sibling of "small" because shorter names sort first. The start is 0 in
    // mini sectors, since 100 bytes are below the cutoff.
    entry(1, u"small", 2, 2, lc::ole::kNoStream, lc::ole::kNoStream, 0, 100);
    entry(2, u"big", 2, lc::ole::kNoStream, lc::ole::kNoStream, lc::ole::kNoStream, 4, 5000);
    for (std::uint32_t i = 0; i < kSector / 4; ++i)
        Put32(bytes, sector(2) + 4 * i, lc::ole::kFreeSect);
    // The chain of "small": mini sector 0 leads to 1, which ends it.
    Put32(bytes, sector(2) + 0, 1);
    Put32(bytes, sector(2) + 4, lc::ole::kEndOfChain);
    const Bytes smallBytes = Pattern(100, 1);
    const Bytes bigBytes = Pattern(5000, 2);
    std::memcpy(&bytes[sector(3)], smallBytes.data(), smallBytes.size());
    std::memcpy(&bytes[sector(4)], bigBytes.data(), bigBytes.size());

    const Tree expected{{"big", false, bigBytes, 0}, {"small", false, smallBytes, 0}};
    Tree read;
    ASSERT_EQ(OpenBytes(bytes, &read), S_OK);
    EXPECT_TRUE(read == expected);
    HSTORAGE root = 0;
    ASSERT_EQ(StgOpenStorage("/damaged", STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED, &root), S_OK);
    // The destroyed stream must come back with the revert, content included; the read at the end
    // finds it.
    ASSERT_EQ(StorageDestroyElement(root, "big"), S_OK);
    ASSERT_EQ(StorageRevert(root), S_OK);
    HSTREAM stream = 0;
    // After the revert nothing is changed, so a new empty stream gives the commit something to
    // write.
    ASSERT_EQ(StorageCreateStream(root, "new", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &stream), S_OK);
    ASSERT_EQ(StreamRelease(stream), S_OK);
    ASSERT_EQ(StorageCommit(root, STGC_DEFAULT), S_OK);
    ASSERT_EQ(StorageRelease(root), S_OK);
    // Passing the strict check shows that the commit rewrote the file by our writer's rules.
    EXPECT_EQ(CheckStrict(m_fs, "/damaged"), S_OK);
    ASSERT_EQ(ReadFile("/damaged", &read), S_OK);
    EXPECT_TRUE(read == Sorted(Tree{{"big", false, bigBytes, 0}, {"new", false, {}, 0}, {"small", false, smallBytes, 0}}));
}

TEST_F(CompoundFormatTest, UnknownElementsSurviveARewriteWithTheirMarks)
{
    Bytes bytes = MakeBytes(m_small);
    // Class ids and state bits as another program would leave them.
    const std::size_t pool = EntryAt(bytes, u"Pool");
    const std::size_t object = EntryAt(bytes, u"Object");
    // The class id takes 16 bytes from offset 80 of an entry. Two different fillers show whether
    // the marks of the two entries get mixed up.
    for (int i = 0; i < 16; ++i) {
        Put8(bytes, pool + 80 + i, 0xA5);
        Put8(bytes, object + 80 + i, 0x5A);
    }
    // The state bits are at offset 96, and the creation time is the 8 bytes from 100, written here
    // as two halves.
    Put32(bytes, pool + 96, 0x12345678);
    Put32(bytes, pool + 100, 0x11111111), Put32(bytes, pool + 104, 0x22222222);
    m_fs.PutFile("/kept", bytes);
    HSTORAGE root = 0;
    ASSERT_EQ(StgOpenStorage("/kept", STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED, &root), S_OK);
    HSTREAM stream = 0;
    ASSERT_EQ(StorageOpenStream(root, "Leafcraft", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &stream), S_OK);
    // Changes another element only, so that the commit has to carry the marked ones over without
    // the program having opened them.
    ASSERT_EQ(StreamWrite(stream, "changed", 7, nullptr), S_OK);
    ASSERT_EQ(StreamRelease(stream), S_OK);
    ASSERT_EQ(StorageCommit(root, STGC_DEFAULT), S_OK);
    ASSERT_EQ(StorageRelease(root), S_OK);
    EXPECT_EQ(CheckStrict(m_fs, "/kept"), S_OK);

    Bytes after;
    ASSERT_TRUE(m_fs.GetFile("/kept", &after));
    // The entries are looked up again because the rewrite may have given them other places in the
    // directory.
    const std::size_t poolAfter = EntryAt(after, u"Pool");
    const std::size_t objectAfter = EntryAt(after, u"Object");
    EXPECT_EQ(Bytes(after.begin() + poolAfter + 80, after.begin() + poolAfter + 112),
              Bytes(bytes.begin() + pool + 80, bytes.begin() + pool + 112))
        << "class id, state bits and creation time";
    EXPECT_EQ(Bytes(after.begin() + objectAfter + 80, after.begin() + objectAfter + 96),
              Bytes(bytes.begin() + object + 80, bytes.begin() + object + 96));
    Tree read;
    ASSERT_EQ(ReadFile("/kept", &read), S_OK);
    Tree expected = Sorted(m_small);
    // Only the first 7 bytes differ: writing over the start of the stream must leave it 5000 bytes
    // long with the rest unchanged.
    std::memcpy(expected[0].bytes.data(), "changed", 7);
    // The indexes follow the sorted order: Leafcraft, Pool, Pool/Object. Adding an element to
    // m_small can shift them.
    expected[1].clsidByte = 0xA5;
    expected[2].clsidByte = 0x5A;
    EXPECT_TRUE(read == expected);
}

}  // namespace
