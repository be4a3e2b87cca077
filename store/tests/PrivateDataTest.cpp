#include "store/PrivateData.h"

#include "store/DefaultsRecord.h"
#include "store/PageRecords.h"
#include "store/PointLists.h"
#include "store/StorageCallbacks.h"
#include "store/StoreDescription.h"
#include "store/tests/ServiceDoubles.h"

#include "platform/base/ByteOrder.h"
#include "platform/memory/FileSpecOps.h"
#include "platform/memory/Memory.h"
#include "platform/store/Store.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// The current publication, as the page-switching code makes one current.
void MakeCurrent(HSTORE store)
{
    CurrentPubChange()->store = store;
}

constexpr std::uint32_t Code(const char (&text)[5])
{
    return lc::CharCodeLE(text);
}

const PDataKey kNotes{Code("PLUG"), Code("NOTE"), kPDataPageObject, 0};
const PDataKey kTags{Code("PLUG"), Code("TAGS"), kPDataPageObject, 0};
const PDataKey kOther{Code("OTHR"), Code("NOTE"), kPDataPublication, 7};
const PDataKey kStoryData{Code("PLUG"), Code("STRY"), kPDataStory, 0};

std::string Text(HGLOBAL h, std::uint32_t length)
{
    void* p = nullptr;
    if (VMLockHandle(h, &p) != lc::kNoErr)
        return "<unlockable>";
    std::string s(static_cast<const char*>(p), length);
    lc::IgnoreCode(VMUnlockHandle(h), "locked above");
    return s;
}

class PrivateDataTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(RegisterStorageCallbacks(), lc::kNoErr);
        servicetest::RegisterQuietServices();   // a copy into a file shows progress
        char pattern[] = "/tmp/lcpdata-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        ASSERT_EQ(InitStoreDesc(&m_desc, false, true), lc::kNoErr);
        ASSERT_EQ(FSCreateStore(&m_desc, &m_store), lc::kNoErr);
        BuildPublication();
        MakeCurrent(m_store);
        m_manager = GetPDataManager();
        ASSERT_NE(m_manager, nullptr);
    }

    void TearDown() override
    {
        DeletePDataManager();
        *CurrentPubChange() = DocumentState{};
        UnregisterAllServices();
        lc::IgnoreCode(FSCloseStore(m_store, 1), "test cleanup");
        FreeStoreDesc(&m_desc);
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
        lc::IgnoreCode(UnregisterStorageCallbacks(), "registered in SetUp");
    }

    std::int16_t NewList(std::uint8_t type)
    {
        std::int16_t id = -1;
        EXPECT_EQ(FSNewList(m_store, type, &id), lc::kNoErr);
        return id;
    }

    // Appends one zeroed record, lets `fill` write into it, answers its id.
    template <typename Fill>
    std::int32_t AddRecord(std::int16_t listId, Fill&& fill)
    {
        HSTORELIST list = 0;
        EXPECT_EQ(FSOpenList(m_store, listId, 1, &list), lc::kNoErr);
        std::uint8_t* record = nullptr;
        EXPECT_EQ(FSInsertElements(list, -2, 1, 1, &record), lc::kNoErr);
        fill(record);
        FSSetListChanged(list);
        EXPECT_EQ(FSMarkModified(FSGetListCurrentBlock(list)), lc::kNoErr);
        const std::int32_t id =
            FSIdAtIndex(list, static_cast<std::int32_t>(FSGetListElementCount(list) - 1));
        EXPECT_EQ(FSCloseList(list), lc::kNoErr);
        return id;
    }

    static void PutWord(std::uint8_t* record, std::size_t at, std::int16_t value)
    {
        std::memcpy(record + at, &value, sizeof value);
    }

    // A publication with a defaults record, one page holding two objects, one object on the
    // pasteboard, one story and one master page.
    void BuildPublication()
    {
        const std::int16_t root = NewList(kDefaultsRecordType);
        ASSERT_EQ(FSRootListId(m_store), root);
        const std::int16_t objects = NewList(kSegmentRecordType);
        m_objectA = AddRecord(objects, [](std::uint8_t*) {});
        m_objectB = AddRecord(objects, [](std::uint8_t*) {});
        const std::int16_t pasteboard = NewList(kSegmentRecordType);
        m_pasteboardObject = AddRecord(pasteboard, [](std::uint8_t*) {});
        const std::int16_t pages = NewList(5);
        m_page = AddRecord(pages, [&](std::uint8_t* r) { PutWord(r, 2, objects); });
        const std::int16_t stories = NewList(26);
        m_story = AddRecord(stories, [](std::uint8_t* r) { PutWord(r, 12, -1); });
        const std::int16_t masters = NewList(47);
        m_master = AddRecord(masters, [](std::uint8_t* r) { PutWord(r, 38, -1); });
        AddRecord(root, [&](std::uint8_t* r) {
            for (const std::size_t at :
                 {offsetof(DEFAULTSREC, frameContentListId), offsetof(DEFAULTSREC, pdataListId)})
                PutWord(r, at, -1);
            PutWord(r, offsetof(DEFAULTSREC, pageListId), pages);
            PutWord(r, offsetof(DEFAULTSREC, masterListId), masters);
            PutWord(r, offsetof(DEFAULTSREC, storyListId), stories);
            PutWord(r, offsetof(DEFAULTSREC, pasteboardListId), pasteboard);
        });
        m_objects = objects;
    }

    std::int16_t IndexListId()
    {
        HSTORELIST root = 0;
        EXPECT_EQ(FSOpenList(m_store, FSRootListId(m_store), 0, &root), lc::kNoErr);
        std::vector<std::uint8_t> record(FSGetListElementSize(root));
        EXPECT_EQ(FSReadBytes(root, 0, 1, record.data()), lc::kNoErr);
        EXPECT_EQ(FSCloseList(root), lc::kNoErr);
        return static_cast<std::int16_t>(
            lc::LoadLE16(record.data() + offsetof(DEFAULTSREC, pdataListId)));
    }

    std::vector<PDATAINDEX> IndexRecords()
    {
        std::vector<PDATAINDEX> records;
        const std::int16_t id = IndexListId();
        if (id == -1)
            return records;
        HSTORELIST index = 0;
        EXPECT_EQ(FSOpenList(m_store, id, 0, &index), lc::kNoErr);
        records.resize(FSGetListElementCount(index));
        if (!records.empty()) {
            EXPECT_EQ(FSReadBytes(index, 0, static_cast<std::uint32_t>(records.size()),
                                  records.data()),
                      lc::kNoErr);
        }
        EXPECT_EQ(FSCloseList(index), lc::kNoErr);
        return records;
    }

    // The data list of `key`, -1 when the index has none.
    std::int16_t DataListOf(const PDataKey& key)
    {
        for (const PDATAINDEX& r : IndexRecords()) {
            if (std::memcmp(&r.key, &key, sizeof key) == 0)
                return r.dataListId;
        }
        return -1;
    }

    std::vector<std::uint8_t> DataBytes(std::int16_t id)
    {
        HSTORELIST list = 0;
        EXPECT_EQ(FSOpenList(m_store, id, 0, &list), lc::kNoErr);
        std::vector<std::uint8_t> bytes(FSGetListElementCount(list));
        if (!bytes.empty()) {
            EXPECT_EQ(FSReadBytes(list, 0, static_cast<std::uint32_t>(bytes.size()),
                                  bytes.data()),
                      lc::kNoErr);
        }
        EXPECT_EQ(FSCloseList(list), lc::kNoErr);
        return bytes;
    }

    void AppendRaw(std::int16_t id, const std::vector<std::uint8_t>& bytes)
    {
        HSTORELIST list = 0;
        ASSERT_EQ(FSOpenList(m_store, id, 1, &list), lc::kNoErr);
        ASSERT_EQ(FSInsertBytes(list, -2, static_cast<std::uint32_t>(bytes.size()), 0,
                                bytes.data()),
                  lc::kNoErr);
        ASSERT_EQ(FSCloseList(list), lc::kNoErr);
    }

    lc::ErrCode Write(std::int32_t object, const std::string& text, std::uint16_t flags = 0,
                      std::int16_t replace = 0)
    {
        return m_manager->WritePData(object, text.data(),
                                     static_cast<std::uint32_t>(text.size()), flags, replace);
    }

    // The current key's block of `object` as text, or "<code>" on failure.
    std::string Read(std::int32_t object, std::uint16_t* flagsOut = nullptr)
    {
        HGLOBAL h = 0;
        std::uint32_t length = 0;
        std::uint16_t flags = 0;
        if (lc::ErrCode err = m_manager->ReadPData(object, &h, &length, &flags); err != lc::kNoErr)
            return "<" + std::to_string(err) + ">";
        const std::string text = Text(h, length);
        EXPECT_EQ(VMDisposeHandle(h), lc::kNoErr);
        if (flagsOut)
            *flagsOut = flags;
        return text;
    }

    std::vector<PDataEntry> EnumerateAll(const PDataKey& pattern, std::int32_t object,
                                         lc::ErrCode* end = nullptr)
    {
        std::vector<PDataEntry> entries;
        PDataEntry entry{};
        lc::ErrCode err = m_manager->EnumeratePData(&pattern, object, kPDataEnumFirst, &entry);
        while (err == lc::kNoErr) {
            entries.push_back(entry);
            err = m_manager->EnumeratePData(nullptr, 0, kPDataEnumNext, &entry);
        }
        if (end)
            *end = err;
        EXPECT_EQ(m_manager->EnumeratePData(nullptr, 0, kPDataEnumEnd, nullptr), lc::kNoErr);
        return entries;
    }

    std::string m_dir;
    STOREDESC m_desc{};
    HSTORE m_store = 0;
    PDataManager* m_manager = nullptr;
    std::int16_t m_objects = -1;
    std::int32_t m_objectA = 0, m_objectB = 0, m_pasteboardObject = 0;
    std::int32_t m_page = 0, m_story = 0, m_master = 0;
};

// ---- Write and read --------------------------------------------------------------------------

TEST_F(PrivateDataTest, WritesAndReadsBlocks)
{
    ASSERT_EQ(IndexListId(), -1);
    ASSERT_EQ(m_manager->SelectPData(&kNotes, 0), lc::kNoErr);
    EXPECT_NE(IndexListId(), -1) << "the first key makes the publication's index list";
    ASSERT_EQ(Write(m_objectA, "hello"), lc::kNoErr);
    ASSERT_EQ(Write(m_objectB, "private world"), lc::kNoErr);
    ASSERT_EQ(Write(m_pasteboardObject, ""), lc::kNoErr);
    EXPECT_EQ(Read(m_objectA), "hello");
    EXPECT_EQ(Read(m_objectB), "private world");
    EXPECT_EQ(Read(m_pasteboardObject), "");
    EXPECT_EQ(Read(424242), "<7235>");

    // The stored form: 10-byte headers in our order, then the data.
    const std::vector<std::uint8_t> bytes = DataBytes(DataListOf(kNotes));
    ASSERT_EQ(bytes.size(), 10u + 5 + 10 + 13 + 10);
    PDataBlockHeader first;
    std::memcpy(&first, bytes.data(), sizeof first);
    // Copied out of the packed header: the checks take their arguments by reference.
    const std::int32_t objectId = first.objectId;
    const std::uint16_t flags = first.flags;
    const std::uint32_t length = first.length;
    EXPECT_EQ(objectId, m_objectA);
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(std::string(bytes.begin() + 10, bytes.begin() + 15), "hello");
}

TEST_F(PrivateDataTest, SecondWriteIsRefused)
{
    ASSERT_EQ(m_manager->SelectPData(&kNotes, 0), lc::kNoErr);
    ASSERT_EQ(Write(m_objectA, "first"), lc::kNoErr);
    const std::vector<std::uint8_t> before = DataBytes(DataListOf(kNotes));
    EXPECT_EQ(Write(m_objectA, "second, longer"), kErrPDataExists);
    EXPECT_EQ(Write(m_objectA, "2nd"), kErrPDataExists);
    EXPECT_EQ(DataBytes(DataListOf(kNotes)), before);
    EXPECT_EQ(Read(m_objectA), "first");
}

TEST_F(PrivateDataTest, ReplaceRewritesTheBlock)
{
    ASSERT_EQ(m_manager->SelectPData(&kNotes, 0), lc::kNoErr);
    ASSERT_EQ(Write(m_objectA, "aaaaaaaa"), lc::kNoErr);
    ASSERT_EQ(Write(m_objectB, "bbbb"), lc::kNoErr);
    struct Case { const char* text; const char* what; } cases[] = {
        {"AAAAAAAA", "same length"}, {"AA", "shorter"}, {"", "empty"},
        {"a much longer text", "longer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Write(m_objectA, c.text, 0x0040, 1), lc::kNoErr);
        std::uint16_t flags = 0;
        EXPECT_EQ(Read(m_objectA, &flags), c.text);
        EXPECT_EQ(flags, 0x0040);
        EXPECT_EQ(Read(m_objectB), "bbbb");
        EXPECT_EQ(DataBytes(DataListOf(kNotes)).size(), 10u + 4 + 10 + std::strlen(c.text));
    }
}

TEST_F(PrivateDataTest, NothingCurrent)
{
    HGLOBAL h = 7;
    std::uint32_t length = 7;
    std::uint16_t flags = 0;
    EXPECT_EQ(m_manager->ReadPData(m_objectA, &h, &length, &flags), kErrPDataNotFound);
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(Write(m_objectA, "x"), kErrPDataNoList);
    EXPECT_EQ(m_manager->DeletePDataBlock(m_objectA), kErrPDataNoList);
    EXPECT_EQ(m_manager->SelectPData(&kNotes, 1), kErrPDataNotFound);
    EXPECT_EQ(IndexListId(), -1) << "find only makes nothing";

    MakeCurrent(0);
    EXPECT_EQ(m_manager->SelectPData(&kNotes, 0), kErrPDataNotFound) << "no publication";
    EXPECT_EQ(m_manager->SelectPData(nullptr, 0), kErrPDataNotFound);
}

TEST_F(PrivateDataTest, DeletesOneBlock)
{
    ASSERT_EQ(m_manager->SelectPData(&kNotes, 0), lc::kNoErr);
    ASSERT_EQ(Write(m_objectA, "one"), lc::kNoErr);
    ASSERT_EQ(Write(m_objectB, "two"), lc::kNoErr);
    ASSERT_EQ(m_manager->DeletePDataBlock(m_objectA), lc::kNoErr);
    EXPECT_EQ(Read(m_objectA), "<7235>");
    EXPECT_EQ(Read(m_objectB), "two");
    EXPECT_EQ(m_manager->DeletePDataBlock(m_objectA), kErrPDataNotFound);
    EXPECT_EQ(DataBytes(DataListOf(kNotes)).size(), 13u);
}

// ---- Slots -----------------------------------------------------------------------------------

TEST_F(PrivateDataTest, MoreKeysThanSlots)
{
    constexpr int kKeys = kPDataCacheSlots + 3;
    for (int i = 0; i < kKeys; ++i) {
        const PDataKey key{Code("MANY"), static_cast<std::uint32_t>(i), kPDataPublication, 0};
        ASSERT_EQ(m_manager->SelectPData(&key, 0), lc::kNoErr) << i;
        ASSERT_EQ(Write(0, "key " + std::to_string(i)), lc::kNoErr) << i;
    }
    EXPECT_EQ(IndexRecords().size(), static_cast<std::size_t>(kKeys));
    for (const int i : {0, kKeys - 1, 2, kKeys - 1, 0}) {
        const PDataKey key{Code("MANY"), static_cast<std::uint32_t>(i), kPDataPublication, 0};
        ASSERT_EQ(m_manager->SelectPData(&key, 1), lc::kNoErr) << i;
        EXPECT_EQ(Read(0), "key " + std::to_string(i));
    }
}

TEST_F(PrivateDataTest, ReleaseClosesTheCachedLists)
{
    ASSERT_EQ(m_manager->SelectPData(&kNotes, 0), lc::kNoErr);
    ASSERT_EQ(Write(m_objectA, "x"), lc::kNoErr);
    const std::int16_t data = DataListOf(kNotes);
    EXPECT_EQ(FSDeleteList(m_store, data), kErrStoreBusy) << "the slot holds it open";
    EXPECT_EQ(m_manager->ReleasePDataLists(m_store + 1), lc::kNoErr) << "another store";
    EXPECT_EQ(FSDeleteList(m_store, data), kErrStoreBusy);
    ASSERT_EQ(m_manager->ReleasePDataLists(m_store), lc::kNoErr);
    EXPECT_EQ(Read(m_objectA), "<7235>") << "no current list after a release";
    EXPECT_EQ(FSDeleteList(m_store, data), lc::kNoErr);
}

// ---- In a file -------------------------------------------------------------------------------

TEST_F(PrivateDataTest, TravelsWithTheFile)
{
    ASSERT_EQ(m_manager->SelectPData(&kNotes, 0), lc::kNoErr);
    ASSERT_EQ(Write(m_objectA, "kept in the file", 0x0100), lc::kNoErr);
    ASSERT_EQ(m_manager->SelectPData(&kOther, 0), lc::kNoErr);
    ASSERT_EQ(Write(0, "about the publication"), lc::kNoErr);

    _FILESPEC spec{};
    ASSERT_EQ(MakeFileSpec(&spec, (m_dir + "/doc.g65").c_str(), VMMakeFileType("G65")), 1);
    ASSERT_EQ(m_manager->ReleasePDataLists(m_store), lc::kNoErr);
    ASSERT_EQ(FSCopyStoreTo(m_store, nullptr, &spec, ""), lc::kNoErr);
    ASSERT_EQ(FSCloseStore(m_store, 0), lc::kNoErr);
    m_store = 0;

    ASSERT_EQ(FSOpenStore(&spec, 0, 0, &m_desc, &m_store, nullptr), lc::kNoErr);
    MakeCurrent(m_store);
    ASSERT_EQ(m_manager->SelectPData(&kNotes, 1), lc::kNoErr);
    std::uint16_t flags = 0;
    EXPECT_EQ(Read(m_objectA, &flags), "kept in the file");
    EXPECT_EQ(flags, 0x0100);
    ASSERT_EQ(m_manager->SelectPData(&kOther, 1), lc::kNoErr);
    EXPECT_EQ(Read(0), "about the publication");
    EXPECT_EQ(EnumerateAll(PDataKey{0, 0, -2, -2}, kPDataAnyObject).size(), 2u);
}

// ---- Enumeration -----------------------------------------------------------------------------

TEST_F(PrivateDataTest, EnumeratesByPattern)
{
    ASSERT_EQ(m_manager->SelectPData(&kNotes, 0), lc::kNoErr);
    ASSERT_EQ(Write(m_objectA, "na", 0x0010), lc::kNoErr);
    ASSERT_EQ(Write(m_objectB, "nb"), lc::kNoErr);
    ASSERT_EQ(m_manager->SelectPData(&kTags, 0), lc::kNoErr);
    ASSERT_EQ(Write(m_objectA, "ta"), lc::kNoErr);
    ASSERT_EQ(m_manager->SelectPData(&kOther, 0), lc::kNoErr);
    ASSERT_EQ(Write(0, "pub"), lc::kNoErr);

    struct Case {
        PDataKey pattern;
        std::int32_t object;
        std::size_t count;
        const char* what;
    } cases[] = {
        {{0, 0, -2, -2}, kPDataAnyObject, 4, "everything"},
        {{Code("PLUG"), 0, -2, -2}, kPDataAnyObject, 3, "one creator"},
        {{Code("PLUG"), Code("NOTE"), -2, -2}, kPDataAnyObject, 2, "creator and type"},
        {{Code("OTHR"), Code("NOTE"), kPDataPublication, -2}, kPDataAnyObject, 1,
         "and the record type"},
        {{Code("OTHR"), Code("NOTE"), kPDataPublication, 8}, kPDataAnyObject, 0,
         "another qualifier"},
        {{0, 0, -2, -2}, m_objectA, 2, "one object under every key"},
        {{Code("PLUG"), Code("TAGS"), -2, -2}, m_objectA, 1, "one object under one key"},
        {{Code("NONE"), 0, -2, -2}, kPDataAnyObject, 0, "no such creator"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lc::ErrCode end = 0;
        EXPECT_EQ(EnumerateAll(c.pattern, c.object, &end).size(), c.count);
        EXPECT_EQ(end, kErrPDataNotFound);
    }

    const std::vector<PDataEntry> notes =
        EnumerateAll({Code("PLUG"), Code("NOTE"), -2, -2}, kPDataAnyObject);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].creator, Code("PLUG"));
    EXPECT_EQ(notes[0].dataType, Code("NOTE"));
    EXPECT_EQ(notes[0].recordType, kPDataPageObject);
    EXPECT_EQ(notes[0].objectId, m_objectA);
    EXPECT_EQ(notes[0].flags, 0x0010);
    EXPECT_EQ(notes[0].length, 2u);
    EXPECT_EQ(notes[0].offset, 0);
    EXPECT_EQ(notes[1].objectId, m_objectB);
    EXPECT_EQ(notes[1].offset, 12);

    PDataEntry entry{};
    EXPECT_EQ(m_manager->EnumeratePData(nullptr, 0, kPDataEnumNext, &entry), kErrPDataNotFound)
        << "no walk";
}

// ---- Deleting by key and purging -------------------------------------------------------------

TEST_F(PrivateDataTest, DeletesKeysByPattern)
{
    for (const PDataKey* key : {&kNotes, &kTags, &kOther}) {
        ASSERT_EQ(m_manager->SelectPData(key, 0), lc::kNoErr);
        ASSERT_EQ(Write(m_objectA, "x"), lc::kNoErr);
    }
    const std::int16_t notesList = DataListOf(kNotes);
    ASSERT_EQ(m_manager->SelectPData(&kNotes, 1), lc::kNoErr);   // cached and current

    ASSERT_EQ(m_manager->DeletePData(&kNotes, m_objectB), kErrPDataNotFound)
        << "object B has no block";
    ASSERT_EQ(m_manager->DeletePData(&kNotes, 999999), kErrPDataNoObject);
    EXPECT_EQ(Read(m_objectA), "x");

    const PDataKey notesAnyTarget{Code("PLUG"), Code("NOTE"), -2, -2};
    ASSERT_EQ(m_manager->DeletePData(&notesAnyTarget, kPDataAnyObject), lc::kNoErr);
    EXPECT_EQ(DataListOf(kNotes), -1);
    HSTORELIST gone = 0;
    EXPECT_EQ(FSOpenList(m_store, notesList, 0, &gone), kErrStoreNoList)
        << "its data list went with it, though a slot had it open";
    EXPECT_EQ(m_manager->SelectPData(&kNotes, 1), kErrPDataNotFound);
    EXPECT_EQ(IndexRecords().size(), 2u);

    ASSERT_EQ(m_manager->DeletePData(&kTags, m_objectA), lc::kNoErr);
    ASSERT_EQ(m_manager->SelectPData(&kTags, 1), lc::kNoErr);
    EXPECT_EQ(Read(m_objectA), "<7235>");
}

TEST_F(PrivateDataTest, PurgeRemovesWhatIsGone)
{
    ASSERT_EQ(m_manager->SelectPData(&kNotes, 0), lc::kNoErr);
    ASSERT_EQ(Write(m_objectA, "a"), lc::kNoErr);
    ASSERT_EQ(Write(777777, "orphan"), lc::kNoErr);
    ASSERT_EQ(Write(m_pasteboardObject, "on the pasteboard"), lc::kNoErr);
    ASSERT_EQ(Write(m_objectB, "b"), lc::kNoErr);
    ASSERT_EQ(m_manager->SelectPData(&kStoryData, 0), lc::kNoErr);
    ASSERT_EQ(Write(m_story + 1000, "no such story"), lc::kNoErr);
    const std::int16_t storyList = DataListOf(kStoryData);
    ASSERT_EQ(m_manager->SelectPData(&kOther, 0), lc::kNoErr);
    ASSERT_EQ(Write(0, "the publication"), lc::kNoErr);

    // Object B leaves the page.
    HSTORELIST objects = 0;
    ASSERT_EQ(FSOpenList(m_store, m_objects, 1, &objects), lc::kNoErr);
    ASSERT_EQ(FSChangeElements(objects, 1, FSIndexOfId(objects, m_objectB), 1, 0, 0), lc::kNoErr);
    ASSERT_EQ(FSCloseList(objects), lc::kNoErr);

    ASSERT_EQ(m_manager->PurgeOrphanPData(), lc::kNoErr);
    ASSERT_EQ(m_manager->SelectPData(&kNotes, 1), lc::kNoErr);
    EXPECT_EQ(Read(m_objectA), "a");
    EXPECT_EQ(Read(m_pasteboardObject), "on the pasteboard");
    EXPECT_EQ(Read(777777), "<7235>");
    EXPECT_EQ(Read(m_objectB), "<7235>");
    EXPECT_EQ(DataListOf(kStoryData), -1) << "its list became empty";
    HSTORELIST gone = 0;
    EXPECT_EQ(FSOpenList(m_store, storyList, 0, &gone), kErrStoreNoList);
    ASSERT_EQ(m_manager->SelectPData(&kOther, 1), lc::kNoErr);
    EXPECT_EQ(Read(0), "the publication");
}

TEST_F(PrivateDataTest, LastBlockDeletedThenPurgedTakesTheKey)
{
    ASSERT_EQ(m_manager->SelectPData(&kTags, 0), lc::kNoErr);
    ASSERT_EQ(Write(m_objectA, "only"), lc::kNoErr);
    const std::int16_t data = DataListOf(kTags);
    ASSERT_EQ(m_manager->DeletePDataBlock(m_objectA), lc::kNoErr);
    EXPECT_NE(DataListOf(kTags), -1) << "the empty list stays until a purge";
    ASSERT_EQ(m_manager->PurgeOrphanPData(), lc::kNoErr);
    EXPECT_EQ(DataListOf(kTags), -1);
    HSTORELIST gone = 0;
    EXPECT_EQ(FSOpenList(m_store, data, 0, &gone), kErrStoreNoList);
    EXPECT_TRUE(IndexRecords().empty());
}

TEST_F(PrivateDataTest, ChecksObjects)
{
    struct Case { std::int16_t type; std::int32_t id; lc::ErrCode want; const char* what; };
    const Case cases[] = {
        {kPDataPublication, 12345, lc::kNoErr, "the publication always exists"},
        {kPDataPageObject, m_objectA, lc::kNoErr, "an object on a page"},
        {kPDataPageObject, m_pasteboardObject, lc::kNoErr, "an object on the pasteboard"},
        {kPDataPageObject, 999999, kErrPDataNoObject, "no such object"},
        {kPDataPage, m_page, lc::kNoErr, "a page"},
        {kPDataPage, m_story, kErrPDataNoObject, "a story id is no page"},
        {kPDataStory, m_story, lc::kNoErr, "a story"},
        {kPDataMasterPage, m_master, lc::kNoErr, "a master page"},
        {kPDataMasterPage, 999999, kErrPDataNoObject, "no such master"},
        {30, m_objectA, kErrPDataNoObject, "a record type that holds no private data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(m_manager->CheckPDataObject(c.type, c.id), c.want);
    }
}

// ---- Byte order and damage -------------------------------------------------------------------

// Raw blocks appended to a data list of one key, read back by object id 0x01020304.
struct RawCase {
    std::vector<std::uint8_t> bytes;
    lc::ErrCode want;
    std::uint16_t flags;
    std::string data;
    const char* what;
};

TEST_F(PrivateDataTest, ReadsHeadersOfEitherByteOrder)
{
    const RawCase cases[] = {
        {{0x04, 0x03, 0x02, 0x01, 0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 'h', 'i'},
         lc::kNoErr, 0x0100, "hi", "ours, plug-in flag bit 8 set"},
        {{0x04, 0x03, 0x02, 0x01, 0x20, 0x00, 0x03, 0x00, 0x00, 0x00, 'a', 'b', 'c'},
         lc::kNoErr, 0x0020, "abc", "ours"},
        {{0x01, 0x02, 0x03, 0x04, 0x02, 0x01, 0x00, 0x00, 0x00, 0x02, 'b', 'e'},
         lc::kNoErr, 0x0200, "be", "the other order, flags 0x0201 there"},
        {{0x01, 0x02, 0x03, 0x04, 0x03, 0x01, 0x00, 0x00, 0x00, 0x02, 'b', 'e'},
         lc::kNoErr, 0x0300, "be", "the other order with its flag bit 8 set"},
        {{0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0xE8, 0x03, 0x00, 0x00, 'x'},
         kErrStoreDamaged, 0, "", "length 1000 in a list of 11 bytes"},
        {{0x04, 0x03, 0x02, 0x01, 0x00, 0x01, 0xE8, 0x03, 0x00, 0x00, 'x'},
         kErrStoreDamaged, 0, "", "too long either way, with the mark"},
        {{0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0x00},
         kErrStoreDamaged, 0, "", "a header cut short"},
    };
    int n = 0;
    for (const RawCase& c : cases) {
        SCOPED_TRACE(c.what);
        const PDataKey key{Code("RAW "), static_cast<std::uint32_t>(n++), kPDataPageObject, 0};
        ASSERT_EQ(m_manager->SelectPData(&key, 0), lc::kNoErr);
        AppendRaw(DataListOf(key), c.bytes);
        std::uint16_t flags = 0;
        const std::string got = Read(0x01020304, &flags);
        if (c.want == lc::kNoErr) {
            EXPECT_EQ(got, c.data);
            EXPECT_EQ(flags, c.flags);
        } else {
            EXPECT_EQ(got, "<" + std::to_string(c.want) + ">");
            const std::vector<std::uint8_t> before = DataBytes(DataListOf(key));
            EXPECT_EQ(Write(m_objectA, "new"), c.want) << "a damaged list takes no block";
            EXPECT_EQ(m_manager->DeletePDataBlock(0x01020304), c.want);
            EXPECT_EQ(DataBytes(DataListOf(key)), before);
            lc::ErrCode end = 0;
            EnumerateAll(key, kPDataAnyObject, &end);
            EXPECT_EQ(end, c.want);
        }
    }
}

TEST_F(PrivateDataTest, PluginFlagsSurviveExceptTheMark)
{
    ASSERT_EQ(m_manager->SelectPData(&kNotes, 0), lc::kNoErr);
    struct Case { std::uint16_t in, out; const char* what; } cases[] = {
        {0x0100, 0x0100, "bit 8, the other order's mark position"},
        {0x0101, 0x0100, "bit 0 is the program's"},
        {0xFFFF, 0xFFFE, "all plug-in bits"},
        {0x0000, 0x0000, "none"},
    };
    std::int32_t object = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text(300, static_cast<char>('a' + object));
        ASSERT_EQ(Write(object, text, c.in), lc::kNoErr);
        std::uint16_t flags = 0;
        EXPECT_EQ(Read(object, &flags), text);
        EXPECT_EQ(flags, c.out);
        ++object;
    }
}

// Fail the n-th allocation of a select, write and read until nothing fails: each step either
// works or answers its code, and a failed write leaves no part of a block behind.
TEST_F(PrivateDataTest, AllocationFailures)
{
    int n = 1;
    for (;; ++n) {
        SCOPED_TRACE(n);
        const PDataKey key{Code("FLT "), static_cast<std::uint32_t>(n), kPDataPublication, 0};
        VMAllocationFaults().Arm(n, lc::FaultRepeat::Once);
        lc::ErrCode err = m_manager->SelectPData(&key, 0);
        const bool selected = err == lc::kNoErr;
        if (selected)
            err = Write(0, "payload");
        const bool written = selected && err == lc::kNoErr;
        const std::string got = written ? Read(0) : "";
        const int injected = VMAllocationFaults().Disarm();
        if (!selected) {
            EXPECT_TRUE(err == kErrPDataNotFound || err == lc::kErrNoMemory) << err;
        } else if (!written) {
            EXPECT_EQ(err, lc::kErrNoMemory);
            EXPECT_TRUE(DataBytes(DataListOf(key)).empty());
        } else {
            EXPECT_TRUE(got == "payload" || got == "<16385>") << got;
            EXPECT_EQ(DataBytes(DataListOf(key)).size(), 17u);
        }
        if (injected == 0)
            break;
    }
    EXPECT_GT(n, 1) << "the operations allocate nothing: the loop tested nothing";
}

TEST_F(PrivateDataTest, PredicateOutsideTheManagersFilter)
{
    PDATAINDEX record{};
    record.key = kNotes;
    record.dataListId = 1;
    EXPECT_EQ(IsPDataDeleted(&record), 0) << "not filtering";
    DeletePDataManager();
    m_manager = nullptr;
    EXPECT_EQ(FindPDataManager(), nullptr);
    EXPECT_EQ(IsPDataDeleted(&record), 0) << "no manager";
    m_manager = GetPDataManager();
    EXPECT_NE(m_manager, nullptr);
}

}  // namespace
