// Stores of the store library in real compound files, through the program's storage
// callbacks and descriptions: a reader nobody here wrote finds the "Leafcraft" stream, and a
// process killed in the middle of a save leaves the previous file readable with its old
// content.
#include "store/StorageCallbacks.h"

#include "store/StoreDescription.h"
#include "store/tests/ServiceDoubles.h"

#include "platform/memory/FileSpecOps.h"
#include "platform/memory/Memory.h"
#include "platform/store/Store.h"
#include "platform/store/StoreFileInternal.h"
#include "platform/store/tests/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

using namespace storetest;

namespace {

// Debian's own interpreter: the python3-olefile package installs into its module path.
constexpr const char* kPython = "/usr/bin/python3";

class StoreCompoundFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A copy through the program's description shows progress and carries the object pool.
        servicetest::RegisterQuietServices();
        ASSERT_EQ(RegisterStorageCallbacks(), lc::kNoErr);
        char pattern[] = "/tmp/lcstore-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }

    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
        lc::IgnoreCode(UnregisterStorageCallbacks(), "registered in SetUp");
        UnregisterAllServices();
    }

    _FILESPEC Spec(const std::string& name)
    {
        _FILESPEC spec{};
        EXPECT_EQ(MakeFileSpec(&spec, (m_dir + "/" + name).c_str(), VMMakeFileType("G65")), 1);
        return spec;
    }

    // A store of every test type with `fill` in the records of its last list.
    HSTORE MakeStore(int records, std::uint8_t fill)
    {
        HSTORE store = 0;
        EXPECT_EQ(FSCreateStore(&m_desc, &store), lc::kNoErr);
        m_ids.clear();
        for (std::uint8_t type : kTestTypes) {
            std::int16_t id = -1;
            EXPECT_EQ(FSNewList(store, type, &id), lc::kNoErr);
            AppendRecords(store, id, records, static_cast<std::uint8_t>(type * 8));
            m_ids.push_back(id);
        }
        std::int16_t marked = -1;
        EXPECT_EQ(FSNewList(store, kSegments, &marked), lc::kNoErr);
        m_ids.push_back(marked);
        Refill(store, records, fill);
        return store;
    }

    // Every record of the last list gets `fill` in its first 254 bytes.
    void Refill(HSTORE store, int records, std::uint8_t fill)
    {
        HSTORELIST list = 0;
        ASSERT_EQ(FSOpenList(store, m_ids.back(), 1, &list), lc::kNoErr);
        const int have = static_cast<int>(FSGetListElementCount(list));
        if (have < records) {
            ASSERT_EQ(FSInsertElements(list, -2, records - have, 0, nullptr), lc::kNoErr);
        }
        for (std::uint8_t* p = FSFirstElement(list, 0); p; p = FSNextElement(list)) {
            for (std::uint8_t* end = FSGetListBlockEnd(list); p < end; p += 258)
                std::memset(p, fill, 254);
            FSSetListChanged(list);
            ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(list)), lc::kNoErr);
        }
        ASSERT_EQ(FSCloseList(list), lc::kNoErr);
    }

    // The fill of the last list, or -1 when its records do not all carry one.
    int FillOf(HSTORE store)
    {
        const std::vector<Record> records = ReadList(store, m_ids.back());
        if (records.empty())
            return -1;
        const std::uint8_t fill = records[0][0];
        for (const Record& r : records)
            for (int i = 0; i < 254; ++i)
                if (r[i] != fill)
                    return -1;
        return fill;
    }

    TestDesc m_desc;
    std::vector<std::int16_t> m_ids;
    std::string m_dir;
};

bool HaveOlefile()
{
    const std::string probe = std::string(kPython) + " -c 'import olefile' 2>/dev/null";
    return std::system(probe.c_str()) == 0;
}

// The program's own descriptions: every record type of each table makes lists of its size,
// and a store of the current table saves and opens through the generic description, which
// names no types at all.
TEST_F(StoreCompoundFileTest, TheProgramsDescriptionsMakeStoresOfEveryType)
{
    struct Case {
        const char* what;
        lc::ErrCode (*init)(STOREDESC*, bool, bool);
        bool extended;
        std::uint16_t formatWord;
        std::uint8_t types;
    };
    const Case cases[] = {
        {"publication, extended", &InitStoreDesc, true, 0x8632, 49},
        {"publication, plain", &InitStoreDesc, false, 0x0632, 47},
        {"4.x conversion, extended", &InitOldStoreDesc4, true, 0x8500, 45},
        {"4.x conversion, plain", &InitOldStoreDesc4, false, 0x0500, 43},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        STOREDESC desc{};
        ASSERT_EQ(c.init(&desc, false, c.extended), lc::kNoErr);
        HSTORE store = 0;
        ASSERT_EQ(FSCreateStore(&desc, &store), lc::kNoErr);
        EXPECT_EQ(FSFileVersion(store), c.formatWord);
        std::vector<std::int16_t> ids;
        for (std::uint8_t i = 0; i < c.types; ++i) {
            const std::uint8_t type = static_cast<std::uint8_t>(kFirstRecordType + i);
            std::int16_t id = -1;
            ASSERT_EQ(FSNewList(store, type, &id), lc::kNoErr);
            HSTORELIST list = 0;
            ASSERT_EQ(FSOpenList(store, id, 1, &list), lc::kNoErr);
            EXPECT_EQ(FSGetListElementSize(list), desc.types[i].recordSize);
            ASSERT_EQ(FSInsertElements(list, -2, 2 * desc.types[i].recordsPerBlock + 1, 0, nullptr),
                      lc::kNoErr);
            ASSERT_EQ(FSCloseList(list), lc::kNoErr);
            ids.push_back(id);
        }
        std::int16_t beyond = 0;
        EXPECT_EQ(FSNewList(store, static_cast<std::uint8_t>(kFirstRecordType + c.types), &beyond),
                  kErrStoreWrongType);
        const _FILESPEC spec = Spec("described.g65");
        ASSERT_EQ(FSCopyStoreTo(store, nullptr, &spec, spec.path), lc::kNoErr);
        const std::vector<ListContent> saved = ReadStore(store, ids);
        ASSERT_EQ(FSCloseStore(store, 0), lc::kNoErr);
        FreeStoreDesc(&desc);

        STOREDESC generic{};
        generic.signature = kStoreSignature;
        generic.formatWord = 0x0400;
        ASSERT_EQ(FSOpenStore(&spec, 0, 0, &generic, &store, nullptr), lc::kNoErr);
        EXPECT_EQ(FSFileVersion(store), c.formatWord);
        EXPECT_EQ(ReadStore(store, ids), saved);
        ASSERT_EQ(FSCloseStore(store, 0), lc::kNoErr);
    }
}

TEST_F(StoreCompoundFileTest, AnOutsideReaderFindsTheStoreStreamInTheFile)
{
    if (!HaveOlefile())
        GTEST_SKIP() << kPython << " cannot import olefile (Debian package python3-olefile)";
    HSTORE store = MakeStore(100, 0x21);
    const _FILESPEC spec = Spec("brochure.g65");
    ASSERT_EQ(FSCopyStoreTo(store, nullptr, &spec, spec.path), lc::kNoErr);
    const std::vector<ListContent> saved = ReadStore(store, m_ids);
    ASSERT_EQ(FSCloseStore(store, 0), lc::kNoErr);

    // olefile lists the streams and copies "Leafcraft" out.
    const std::string copy = m_dir + "/stream.bin";
    const std::string listing = m_dir + "/listing.txt";
    const std::string command = std::string(kPython) +
                                " -c 'import olefile,sys; o=olefile.OleFileIO(sys.argv[1]); "
                                "print(o.listdir()); open(sys.argv[2],\"wb\").write("
                                "o.openstream(\"Leafcraft\").read())' '" +
                                spec.path + "' '" + copy + "' > '" + listing + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream list(listing);
    std::string line;
    std::getline(list, line);
    EXPECT_EQ(line, "[['Leafcraft']]");
    std::ifstream in(copy, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    lc::store::StoreImage image;
    ASSERT_EQ(lc::store::ParseStoreImage(bytes.data(), bytes.size(), &image), lc::kNoErr);
    EXPECT_EQ(bytes[0], 0x43);   // the signature 0x4C43, little-endian
    EXPECT_EQ(bytes[1], 0x4C);
    EXPECT_EQ(image.roots[0].lists.size(), m_ids.size());

    // And the file reopens through the callbacks as it was saved.
    ASSERT_EQ(FSOpenStore(&spec, 0, 0, &m_desc, &store, nullptr), lc::kNoErr);
    EXPECT_EQ(ReadStore(store, m_ids), saved);
    ASSERT_EQ(FSCloseStore(store, 0), lc::kNoErr);
}

TEST_F(StoreCompoundFileTest, RevertAndReopenWorkOnRealFiles)
{
    HSTORE store = MakeStore(40, 1);
    const _FILESPEC spec = Spec("revert.g65");
    ASSERT_EQ(FSCopyStoreTo(store, nullptr, &spec, spec.path), lc::kNoErr);
    Refill(store, 40, 2);
    ASSERT_EQ(FSSaveStore(store, 0, 0), lc::kNoErr);
    Refill(store, 40, 3);
    ASSERT_EQ(FSCloseStore(store, 1), lc::kNoErr);
    EXPECT_EQ(FSOpenStore(&spec, 0, 0, &m_desc, &store, nullptr), kErrStoreCheckpointPending);
    ASSERT_EQ(FSOpenStore(&spec, 1, 0, &m_desc, &store, nullptr), lc::kNoErr);
    EXPECT_EQ(FillOf(store), 1);
    ASSERT_EQ(FSCloseStore(store, 1), lc::kNoErr);
    ASSERT_EQ(FSOpenStore(&spec, 2, 0, &m_desc, &store, nullptr), lc::kNoErr);
    EXPECT_EQ(FillOf(store), 2);
    // A second open of the same file in this process is refused while it is open.
    HSTORE second = 0;
    EXPECT_EQ(FSOpenStore(&spec, 0, 0, &m_desc, &second, nullptr), kErrStoreFileInUse);
    ASSERT_EQ(FSSaveStore(store, 1, 0), lc::kNoErr);
    ASSERT_EQ(FSCloseStore(store, 0), lc::kNoErr);
    ASSERT_EQ(FSOpenStore(&spec, 0, 0, &m_desc, &store, nullptr), lc::kNoErr);
    EXPECT_EQ(FillOf(store), 2);
    ASSERT_EQ(FSCloseStore(store, 0), lc::kNoErr);
}

TEST_F(StoreCompoundFileTest, AProcessKilledDuringASaveLeavesTheFileReadable)
{
    const _FILESPEC spec = Spec("killed.g65");
    {
        HSTORE store = MakeStore(3000, 0);
        ASSERT_EQ(FSCopyStoreTo(store, nullptr, &spec, spec.path), lc::kNoErr);
        ASSERT_EQ(FSCloseStore(store, 0), lc::kNoErr);
    }
    std::ifstream original(spec.path, std::ios::binary);
    const std::vector<char> start((std::istreambuf_iterator<char>(original)),
                                  std::istreambuf_iterator<char>());
    std::mt19937 rng(2024);
    int killedMidSave = 0;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        {
            std::ofstream reset(spec.path, std::ios::binary | std::ios::trunc);
            reset.write(start.data(), static_cast<std::streamsize>(start.size()));
        }
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Saves fill 1, 2, 3 ... in place, telling the parent of each save before it begins.
            close(report[0]);
            HSTORE store = 0;
            if (FSOpenStore(&spec, 0, 0, &m_desc, &store, nullptr) != lc::kNoErr)
                _exit(2);
            for (std::uint8_t fill = 1; fill < 250; ++fill) {
                Refill(store, 3000, fill);
                if (write(report[1], &fill, 1) != 1 || FSSaveStore(store, 1, 0) != lc::kNoErr)
                    _exit(3);
            }
            _exit(0);
        }
        close(report[1]);
        // Let a few saves pass, then kill the child at a random point of the next one.
        std::uint8_t begun = 0;
        const int saves = 1 + static_cast<int>(rng() % 3);
        for (int i = 0; i < saves; ++i)
            ASSERT_EQ(read(report[0], &begun, 1), 1);
        usleep(static_cast<useconds_t>(rng() % 40000));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        std::uint8_t more = 0;
        while (read(report[0], &more, 1) == 1)
            begun = more;
        close(report[0]);
        EXPECT_TRUE(WIFSIGNALED(status)) << "the child ran to its end";

        // The file opens whole, with the content of a save that had begun: the one under
        // way when the kill came, or the one before it.
        HSTORE store = 0;
        ASSERT_EQ(FSOpenStore(&spec, 0, 0, &m_desc, &store, nullptr), lc::kNoErr);
        const int fill = FillOf(store);
        EXPECT_TRUE(fill == begun || fill == begun - 1) << "fill " << fill << " begun " << int(begun);
        killedMidSave += fill == begun - 1;
        ASSERT_EQ(FSCloseStore(store, 1), lc::kNoErr);
    }
    RecordProperty("killed_before_the_save_landed", killedMidSave);
}

}  // namespace
