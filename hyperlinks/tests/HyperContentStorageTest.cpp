// The object list in a compound file: what is written is read back whole, and a damaged stream
// is read as far as it goes, reported, and kept as it is by the saves that follow.
#include "hyperlinks/HyperContentStorage.h"
#include "hyperlinks/tests/ItemHelpers.h"

#include "platform/base/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using hcmtest::Add;

// Saves contexts to a compound file made for each test, loads them back, and compares both the
// items and the raw bytes of the stream. The fixture owns the root storage; WriteStream and
// ReadStream go past SaveContext and LoadContext through the pool storage and the hyper-content
// storage to the object list, so a test can plant bytes or see exactly what a save left. Damaged
// input is made by changing a few words of a valid encoding, with offsets computed from the size
// words in it. ItemData, which keeps data under a client's name, is tested at the end.
constexpr std::uint32_t kMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

class HyperContentStorageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name into the pattern, so it has to be a writable array.
        char pattern[] = "/tmp/hcmstoreXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        m_path = m_dir + "/pub.g65";
        ASSERT_EQ(StgCreateDocfile(m_path.c_str(), kMode | STGM_CREATE, &m_root), S_OK);
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp or Reopen failed, and then there may be no root to
        // release.
        if (m_root) {
            EXPECT_EQ(StorageRelease(m_root), S_OK);
        }
        std::filesystem::remove_all(m_dir);
    }
    // The file committed, closed and opened again.
    void Reopen()
    {
        // Committed before the release, so the reopened file holds what was saved.
        ASSERT_EQ(StorageCommit(m_root, 0), S_OK);
        ASSERT_EQ(StorageRelease(m_root), S_OK);
        // Cleared before the open, so a failed open does not leave a released handle for TearDown
        // to release again.
        m_root = 0;
        ASSERT_EQ(StgOpenStorage(m_path.c_str(), kMode | STGM_TRANSACTED, &m_root), S_OK);
    }
    // The stream's bytes, written (with `bytes`) or read.
    void WriteStream(const std::vector<std::uint8_t>& bytes)
    {
        HSTORAGE pool = 0, hyper = 0;
        HSTREAM stream = 0;
        // The elements are created and not opened, so a caller has to remove an earlier pool
        // storage first.
        ASSERT_EQ(StorageCreateStorage(m_root, kHcmPoolStorage, kMode, &pool), S_OK);
        ASSERT_EQ(StorageCreateStorage(pool, kHcmStorageName, kMode, &hyper), S_OK);
        ASSERT_EQ(StorageCreateStream(hyper, kHcmObjectListName, kMode, &stream), S_OK);
        std::uint32_t done = 0;
        ASSERT_EQ(StreamWrite(stream, bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                              &done),
                  S_OK);
        // Released from the inside out, the stream before the storages that hold it.
        EXPECT_EQ(StreamRelease(stream), S_OK);
        EXPECT_EQ(StorageRelease(hyper), S_OK);
        EXPECT_EQ(StorageRelease(pool), S_OK);
    }
    // A missing storage, a missing stream and an empty stream all come back as an empty vector.
    std::vector<std::uint8_t> ReadStream()
    {
        HSTORAGE pool = 0, hyper = 0;
        HSTREAM stream = 0;
        std::vector<std::uint8_t> bytes;
        if (StorageOpenStorage(m_root, kHcmPoolStorage, kMode, &pool) != S_OK)
            return bytes;
        if (StorageOpenStorage(pool, kHcmStorageName, kMode, &hyper) == S_OK &&
            StorageOpenStream(hyper, kHcmObjectListName, kMode, &stream) == S_OK) {
            std::uint64_t size = 0;
            EXPECT_EQ(StreamGetSize(stream, &size), S_OK);
            bytes.resize(size);
            std::uint32_t done = 0;
            // An empty vector may have no buffer to read into, so a size of 0 skips the read.
            if (size) {
                EXPECT_EQ(StreamRead(stream, bytes.data(), static_cast<std::uint32_t>(size),
                                     &done),
                          S_OK);
            }
            EXPECT_EQ(StreamRelease(stream), S_OK);
        }
        // Tested apart from the stream, because the storage may have opened while the stream in it
        // did not.
        if (hyper) {
            EXPECT_EQ(StorageRelease(hyper), S_OK);
        }
        EXPECT_EQ(StorageRelease(pool), S_OK);
        return bytes;
    }

    std::string m_dir;
    std::string m_path;
    HSTORAGE m_root = 0;
};

// Three linked items: an anchor on an object, a hyperlink on another after it, a URL.
void Fill(HcmContext& context)
{
    HcmItem* anchor = Add(context, kHcmKindAnchor, {4, 120, -1}, "Anchor 1");
    // Linked to both other items below, so its record ends with two partner ids; the damage test
    // counts its offsets back from there.
    HcmItem* link = Add(context, kHcmKindHyperlink, {kHcmTextSource, 7, 3}, "Hyperlink 2");
    HcmItem* url = Add(context, kHcmKindUrl, {-1, -1, -1}, "http://example.org/");
    ASSERT_EQ(link->LinkTo(anchor), lc::kNoErr);
    ASSERT_EQ(link->LinkTo(url), lc::kNoErr);
}

// Appends a word in the stream's byte order: 1 becomes 00 00 00 01.
void PutWord(std::vector<std::uint8_t>* out, std::uint32_t v)
{
    std::uint8_t w[4];
    lc::StoreBE32(w, v);
    out->insert(out->end(), w, w + 4);
}

TEST_F(HyperContentStorageTest, ItemsAndLinksSurviveTheFileBigEndian)
{
    HcmContext saved(1);
    Fill(saved);
    ASSERT_EQ(SaveContext(m_root, saved, kHcmObjectListName), lc::kNoErr);
    Reopen();
    const std::vector<std::uint8_t> bytes = ReadStream();
    ASSERT_GE(bytes.size(), 12u);
    // The stream starts with the record count and the format version. Each record follows its size
    // word, so record 1's size is at 8, its version at 12 and its kind at 20.
    EXPECT_EQ(lc::LoadBE32(bytes.data()), 3u);
    EXPECT_EQ(lc::LoadBE32(bytes.data() + 4), kHcmFormatVersion);
    EXPECT_EQ(lc::LoadBE32(bytes.data() + 12), kHcmFormatVersion);   // record 1's version
    EXPECT_EQ(lc::LoadBE32(bytes.data() + 20), kHcmKindAnchor);

    HcmContext loaded(1);
    ASSERT_EQ(LoadContext(m_root, &loaded, kHcmObjectListName), lc::kNoErr);
    ASSERT_EQ(loaded.Count(), 3u);
    EXPECT_FALSE(loaded.LoadIncomplete());
    for (std::size_t i = 0; i < 3; ++i) {
        const HcmItem& a = *saved.At(i);
        const HcmItem& b = *loaded.At(i);
        EXPECT_EQ(a.id, b.id);
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.name, b.name);
        EXPECT_TRUE(a.source == b.source);
        ASSERT_EQ(a.Refs().size(), b.Refs().size());
        for (std::size_t r = 0; r < a.Refs().size(); ++r)
            EXPECT_EQ(a.Refs()[r]->id, b.Refs()[r]->id);
    }
    // The ids 1 to 3 came from the file, so the next one handed out must be past them.
    EXPECT_EQ(loaded.NextFreeId(), 4u);
    // Encoding what was loaded gives the same bytes, which also covers fields not compared above.
    EXPECT_EQ(EncodeObjectList(loaded), bytes);
}

TEST_F(HyperContentStorageTest, AContextWithoutItemsEmptiesTheStream)
{
    HcmContext saved(1);
    Fill(saved);
    ASSERT_EQ(SaveContext(m_root, saved, kHcmObjectListName), lc::kNoErr);
    HcmContext empty(1);
    ASSERT_EQ(SaveContext(m_root, empty, kHcmObjectListName), lc::kNoErr);
    EXPECT_TRUE(ReadStream().empty());
    HcmContext loaded(1);
    // An emptied stream means no hyper-content and is not damage, so the context is not marked
    // incomplete and later saves are not held back.
    EXPECT_EQ(LoadContext(m_root, &loaded, kHcmObjectListName), kErrHcmNoHyperContent);
    EXPECT_EQ(loaded.Count(), 0u);
    EXPECT_FALSE(loaded.LoadIncomplete());
    // A file that never had hyper-content gets none written for an empty context.
    HcmContext none(1);
    // Storage 0 gives the same answer as an emptied stream.
    EXPECT_EQ(LoadContext(0, &none, kHcmObjectListName), kErrHcmNoHyperContent);
}

TEST_F(HyperContentStorageTest, TheOlderLayoutLoads)
{
    std::vector<std::uint8_t> record;
    // This layout has no version words: the record opens with its id, 5, and the stream goes from
    // its count straight to the first size. The last three words are the source; 0xFFFFFFFF reads
    // back as -1.
    for (std::uint32_t v : {5u, kHcmKindAnchor, 0u, 0u, 1u, 4u, 9u, 0xFFFFFFFFu})
        PutWord(&record, v);
    for (char c : std::string("Old"))
        record.push_back(static_cast<std::uint8_t>(c));
    record.push_back(0);
    // A link count of 0 ends the record. Its size is eight words, "Old" with its NUL and this
    // count: 32 + 4 + 4 = 40 bytes.
    PutWord(&record, 0);
    std::vector<std::uint8_t> stream;
    PutWord(&stream, 1);
    PutWord(&stream, static_cast<std::uint32_t>(record.size()));
    stream.insert(stream.end(), record.begin(), record.end());
    HcmContext loaded(1);
    ASSERT_EQ(DecodeObjectList(stream.data(), stream.size(), &loaded), lc::kNoErr);
    ASSERT_EQ(loaded.Count(), 1u);
    EXPECT_EQ(loaded.At(0)->id, 5u);
    EXPECT_EQ(loaded.At(0)->name, "Old");
    EXPECT_TRUE(loaded.At(0)->source == (LinkRef{4, 9, -1}));
}

// Damaged streams: the publication keeps what was read, and its stream is saved unchanged.
TEST_F(HyperContentStorageTest, DamagedStreamsAreReportedAndKeptAsTheyAre)
{
    HcmContext good(1);
    Fill(good);
    const std::vector<std::uint8_t> whole = EncodeObjectList(good);
    // Past the count and version, 8 bytes, then record 1's size word, 4, and as many bytes as that
    // word says.
    const std::size_t record2 = 8 + 4 + lc::LoadBE32(whole.data() + 8);   // record 2's size word
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        lc::ErrCode code;
        std::size_t itemsKept;
    };
    std::vector<Case> cases;
    {
        std::vector<std::uint8_t> b = whole;
        // Three sound records follow, yet none is kept: a count the stream cannot hold is refused
        // before any record is read.
        lc::StoreBE32(b.data(), 1000000);
        cases.push_back({"a million records claimed", b, kErrHcmMovedTooLittle, 0});
    }
    {
        std::vector<std::uint8_t> b = whole;
        // Close to the largest signed 32-bit number: adding the record's offset passes 0x7FFFFFFF,
        // so a signed 32-bit end position would overflow. Record 1 is already read and stays.
        lc::StoreBE32(b.data() + record2, 0x7FFFFFF0u);
        cases.push_back({"a size past the end", b, kErrHcmMovedTooLittle, 1});
    }
    {
        // Record 2 cut just inside its name: the NUL is missing.
        std::vector<std::uint8_t> b(whole.begin(), whole.begin() + record2 + 4 + 50);
        // The size matches the 50 bytes left, so the missing NUL is what the reader has to notice.
        lc::StoreBE32(b.data() + record2, 50);
        cases.push_back({"a name without its NUL", b, kErrHcmMovedTooLittle, 1});
    }
    {
        std::vector<std::uint8_t> b = whole;
        // A bad stream version costs all records, while a bad record version, in the next case,
        // still keeps the record before it.
        lc::StoreBE32(b.data() + 4, 99999 + 100000);
        cases.push_back({"stream version 199999", b, kErrHcmBadArgument, 0});
    }
    {
        std::vector<std::uint8_t> b = whole;
        lc::StoreBE32(b.data() + record2 + 4, 99999);
        cases.push_back({"record version 99999", b, kErrHcmBadArgument, 1});
    }
    {
        // The hyperlink's last partner id points nowhere.
        std::vector<std::uint8_t> b = whole;
        const std::size_t end2 = record2 + 4 + lc::LoadBE32(whole.data() + record2);
        // The last word of record 2 is its second partner id. The records themselves are whole, so
        // all three items stay and only the link fails.
        lc::StoreBE32(b.data() + end2 - 4, 4242);
        cases.push_back({"a link to a missing id", b, kErrHcmBadArgument, 3});
    }
    {
        std::vector<std::uint8_t> b = whole;
        // Two ids take the last 8 bytes, so the count lies 12 bytes before the record's end. The
        // false count 0x40000000 times 4 bytes is 2 to the 32nd, which wraps to 0 in 32 bits and
        // would pass a size check done that way.
        const std::size_t size2 = lc::LoadBE32(whole.data() + record2);
        // The link count claims more ids than the record holds.
        lc::StoreBE32(b.data() + record2 + 4 + size2 - 12, 0x40000000u);
        cases.push_back({"a link count past its record", b, kErrHcmMovedTooLittle, 1});
    }
    for (const Case& c : cases) {
        HSTORAGE pool = 0;
        // The previous case left its pool storage behind. It is released before it is destroyed,
        // because it was opened for exclusive use.
        if (StorageOpenStorage(m_root, kHcmPoolStorage, kMode, &pool) == S_OK) {
            ASSERT_EQ(StorageRelease(pool), S_OK);
            ASSERT_EQ(StorageDestroyElement(m_root, kHcmPoolStorage), S_OK);
        }
        WriteStream(c.bytes);
        HcmContext loaded(1);
        EXPECT_EQ(LoadContext(m_root, &loaded, kHcmObjectListName), c.code) << c.what;
        EXPECT_EQ(loaded.Count(), c.itemsKept) << c.what;
        EXPECT_TRUE(loaded.LoadIncomplete()) << c.what;
        // Edits and saves after a partial load leave every stored record in place.
        Add(loaded, kHcmKindAnchor, {4, 555, -1}, "new");
        // The save reports success although it writes nothing: the added item stays in memory and
        // the stream keeps its bytes.
        EXPECT_EQ(SaveContext(m_root, loaded, kHcmObjectListName), lc::kNoErr) << c.what;
        EXPECT_EQ(ReadStream(), c.bytes) << c.what;
    }
}

TEST_F(HyperContentStorageTest, StreamNamesHoldWhatACompoundFileHolds)
{
    EXPECT_EQ(ObjectListStreamName(false, 3), "ObjectList");
    // The number counts only for the clipboard's name; the publication's stream has the same name
    // whatever is passed.
    EXPECT_EQ(ObjectListStreamName(true, 3), "ClipboardObjectList3");
    HcmContext clip(1);
    Fill(clip);
    ASSERT_EQ(SaveContext(m_root, clip, ObjectListStreamName(true, 2)), lc::kNoErr);
    EXPECT_TRUE(ReadStream().empty());   // not "ObjectList"
    HcmContext loaded(1);
    ASSERT_EQ(LoadContext(m_root, &loaded, ObjectListStreamName(true, 2)), lc::kNoErr);
    EXPECT_EQ(loaded.Count(), 3u);

    // A client name longer than an element name may be is refused before anything is made.
    std::vector<std::uint8_t> data{1, 2, 3};
    std::uint32_t size = 0;
    // An element name in a compound file holds at most 31 characters, so 32 is the first length
    // refused and 31, below, the longest accepted.
    const std::string longName(32, 'c');
    EXPECT_EQ(ItemData(m_root, 1, longName, &data, &size, 2), kErrHcmStreamOpen);
    const std::string name(31, 'c');
    // The last argument picks the action: 2 stores the data, 1 asks for the size and 0 reads the
    // data back.
    ASSERT_EQ(ItemData(m_root, 1, name, &data, &size, 1), lc::kNoErr);
    EXPECT_EQ(size, 0u);   // never stored: size 0 and success
    ASSERT_EQ(ItemData(m_root, 1, name, &data, &size, 2), lc::kNoErr);
    ASSERT_EQ(ItemData(m_root, 1, name, &data, &size, 1), lc::kNoErr);
    EXPECT_EQ(size, 3u);
    // Starts empty, so the three bytes compared below can only have come from the file.
    std::vector<std::uint8_t> back;
    ASSERT_EQ(ItemData(m_root, 1, name, &back, &size, 0), lc::kNoErr);
    EXPECT_EQ(back, data);
}

}  // namespace
