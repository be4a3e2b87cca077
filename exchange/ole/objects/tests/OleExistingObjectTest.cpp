// Existing objects: the OLE 1 form of older publications converted on first use (and refused
// whole when its stream does not read), the data size, a linked object's new source, the
// missing-server test and the verbs an object has.
#include "exchange/ole/objects/OleObjects.h"

#include "exchange/links/LinkTable.h"
#include "exchange/ole/ObjectPool.h"
#include "exchange/ole/objects/Ole1Data.h"
#include "platform/base/ByteOrder.h"
#include "platform/ole/OleStreams.h"
#include "store/StoreLists.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Appends the value low byte first, as the stream stores its numbers.
void Put32(std::vector<std::uint8_t>* out, std::uint32_t value)
{
    std::uint8_t b[4];
    lc::StoreLE32(b, value);
    out->insert(out->end(), b, b + 4);
}

// The length counts the terminator: "Package" gives 8, seven characters and a zero, 12 bytes in
// all; an empty name still takes 5.
void PutName(std::vector<std::uint8_t>* out, const std::string& name)
{
    Put32(out, static_cast<std::uint32_t>(name.size() + 1));
    out->insert(out->end(), name.begin(), name.end());
    out->push_back(0);
}

// A 2 x 2 DIB of 24 bits.
std::vector<std::uint8_t> SmallDib()
{
    // A row of two pixels is 6 bytes, padded to 8, so two rows need 16 bytes after the 40-byte
    // header. The 0x80 fill makes the pixels grey once the header is zeroed.
    std::vector<std::uint8_t> dib(40 + 16, 0x80);
    std::memset(dib.data(), 0, 40);
    lc::StoreLE32(dib.data(), 40);
    lc::StoreLE32(dib.data() + 4, 2);
    lc::StoreLE32(dib.data() + 8, 2);
    dib[12] = 1;    // planes
    dib[14] = 24;   // bits
    return dib;
}

// An OLE 1 embedded object of class `className` with `native` and a DIB presentation.
std::vector<std::uint8_t> Ole1Stream(const std::string& className,
                                     const std::vector<std::uint8_t>& native)
{
    std::vector<std::uint8_t> out;
    Put32(&out, 0x0501);
    // 2 marks an embedded object; the linked case below overwrites this word, at offset 4, with 1.
    Put32(&out, 2);
    PutName(&out, className);
    PutName(&out, "");
    PutName(&out, "");
    // The native size stands at offset 30: 8 bytes of header, 12 of class name and 5 for each of
    // the two empty names.
    Put32(&out, static_cast<std::uint32_t>(native.size()));
    out.insert(out.end(), native.begin(), native.end());
    Put32(&out, 0x0501);
    Put32(&out, 5);
    PutName(&out, "DIB");
    Put32(&out, 2000);
    Put32(&out, 1000);
    const std::vector<std::uint8_t> dib = SmallDib();
    // The DIB comes last, so its 56 bytes can be found by counting back from the end of the
    // stream.
    Put32(&out, static_cast<std::uint32_t>(dib.size()));
    out.insert(out.end(), dib.begin(), dib.end());
    return out;
}

// A publication on a file in a temporary folder of its own, with two text files to embed or link
// to. The helpers work through m_ctx, which has to be fetched again after an insertion.
class OleExistingObjectTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the folder's name over the X's, so the pattern has to be a writable
        // array.
        char pattern[] = "/tmp/lc-oleold-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
        std::ofstream(m_dir + "/a.txt") << "the first file";
        std::ofstream(m_dir + "/b.txt") << "the second file";
        ASSERT_EQ(m_pub.BuildOnFile(m_dir + "/pub.g65"), lc::kNoErr);
        ASSERT_EQ(m_pub.AddLayerAndTransformLists(), lc::kNoErr);
        ASSERT_EQ(RegisterLinkServices(), lc::kNoErr);
        GetPubContext(&m_ctx);
    }
    void TearDown() override
    {
        std::error_code ignored;
        // The error_code form does not throw on a file system error, so a failed clean-up cannot
        // fail the test.
        fs::remove_all(m_dir, ignored);
    }

    std::int32_t Insert(std::int16_t kind, const char* name)
    {
        std::int32_t id = -1;
        // EXPECT is used because a fatal assertion cannot stand in a function that returns a
        // value; after a failure the caller gets whatever id was set, -1 at the start.
        EXPECT_EQ(CreateOleObjectFromFile(&m_ctx, kind, (m_dir + "/" + name).c_str(), &id),
                  lc::kNoErr);
        GetPubContext(&m_ctx);
        return id;
    }
    // Reads the record from the store at each call, so a test sees what the code under test has
    // written since.
    LINKREC Link(std::int32_t id) const
    {
        LINKREC link{};
        EXPECT_EQ(GetLinkRecord(&m_ctx, -1, id, &link), lc::kNoErr);
        return link;
    }
    // The object's sub-storage given up and its data put in the OLE 1 form instead.
    void MakeOle1(std::int32_t id, const std::vector<std::uint8_t>& stream)
    {
        _FILESPEC* spec = FSGetFileSpec(m_ctx.store);
        ASSERT_EQ(OpenPubObjectPool(spec), lc::kNoErr);
        // With the sub-storage gone, any data found in the pool later must come from the
        // conversion.
        ASSERT_EQ(DestroyObjectStorage(GetPubObjectPool(spec), id), lc::kNoErr);
        ClosePubObjectPool(spec);
        std::int16_t list = -1;
        ASSERT_EQ(FSNewList(m_ctx.store, 14, &list), lc::kNoErr);   // a byte list
        HSTORELIST open = 0;
        ASSERT_EQ(FSOpenList(m_ctx.store, list, 1, &open), lc::kNoErr);
        ASSERT_EQ(FSInsertBytes(open, -2, static_cast<std::uint32_t>(stream.size()), 0,
                                stream.data()),
                  lc::kNoErr);
        FSSetListChanged(open);
        ASSERT_EQ(FSCloseList(open), lc::kNoErr);
        // The record is read, changed in one field and written back, so its class record and kind
        // word stay those of the inserted package.
        LINKREC link = Link(id);
        link.dataListId = list;
        ASSERT_EQ(WriteLinkRecord(&m_ctx, id, link), lc::kNoErr);
    }
    SEGMENT PageObject(std::uint32_t index) const
    {
        SEGMENT seg{};
        EXPECT_EQ(FSReadBytes(m_ctx.pageObjects, static_cast<std::int32_t>(index), 1, &seg),
                  lc::kNoErr);
        return seg;
    }

    std::string m_dir;
    PubFixture m_pub;
    PUBCONTEXT m_ctx{};
};

// The first reading of the picture has to convert the object: the 2 x 2 size can come only from
// the DIB in the old stream, since the inserted sub-storage was destroyed. The test then follows
// the conversion's other effects, from the deleted list to the package's bytes and verb.
TEST_F(OleExistingObjectTest, AnOle1ObjectIsConvertedOnItsFirstDraw)
{
    const std::int32_t id = Insert(kOleKindFromFile, "a.txt");
    OlePackage package;
    package.label = "old.txt";
    package.path = "C:\\\\old.txt";
    package.bytes = {'o', 'l', 'd'};
    // The package's native data is its "\1Ole10Native" stream without the size in front.
    const std::vector<std::uint8_t> stream = EncodeOlePackage(package);
    // The first 4 bytes are the size; the OLE 1 stream writes its own size in front of the native
    // data.
    const std::vector<std::uint8_t> native(stream.begin() + 4, stream.end());
    // A fatal assertion inside the helper only leaves the helper; this wrapper makes it end the
    // test too.
    ASSERT_NO_FATAL_FAILURE(MakeOle1(id, Ole1Stream("Package", native)));
    const std::int16_t ole1 = Link(id).dataListId;
    EXPECT_EQ(GetOleObjectDataSize(&m_ctx, id), 0u) << "no sub-storage before the conversion";

    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> rgb;
    const SEGMENT seg = PageObject(0);
    ASSERT_EQ(ReadOleObjectPicture(&seg, &width, &height, &rgb), lc::kNoErr);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(Link(id).dataListId, -1);
    HSTORELIST gone = 0;
    EXPECT_NE(FSOpenList(m_ctx.store, ole1, 0, &gone), lc::kNoErr) << "the OLE 1 list goes";
    // More than the three bytes of "old", as the streams also hold the package's label and path.
    EXPECT_GT(GetOleObjectDataSize(&m_ctx, id), 3u);

    // The converted package is the package server's: its verb is there, others are not.
    _FILESPEC* spec = FSGetFileSpec(m_ctx.store);
    ASSERT_EQ(OpenPubObjectPool(spec), lc::kNoErr);
    HSTORAGE object = 0;
    ASSERT_EQ(OpenObjectStorage(GetPubObjectPool(spec), id, &object), lc::kNoErr);
    OlePackage read;
    EXPECT_EQ(ReadOlePackage(object, &read), S_OK);
    EXPECT_EQ(read.bytes, package.bytes);
    EXPECT_EQ(read.label, "old.txt");
    // The sub-storage is released before the pool it was opened from is closed.
    EXPECT_EQ(ReleaseSubStorage(GetPubObjectPool(spec), object), lc::kNoErr);
    ClosePubObjectPool(spec);
    EXPECT_EQ(OleObjectVerbs(&m_ctx, id), std::vector<std::int16_t>{0});
    EXPECT_EQ(RunOleObjectVerb(&m_ctx, id, 1, nullptr), kErrOleGeneral);
    EXPECT_EQ(EnsureOleItem(&m_ctx, id), lc::kNoErr) << "a converted object is ready at once";
}

// Each case damages the same good stream in one place. A refused conversion must change nothing:
// the error is answered, the picture is refused, the record still names its list and no
// half-written sub-storage remains.
TEST_F(OleExistingObjectTest, AnOle1StreamThatDoesNotReadIsKeptAndDrawsNothing)
{
    const std::vector<std::uint8_t> good = Ole1Stream("Package", {1, 2, 3, 4});
    struct Case {
        const char* what;
        std::vector<std::uint8_t> stream;
    };
    std::vector<Case> cases;
    // 30 bytes end just after the three names, so the native size is missing.
    cases.push_back({"cut short", {good.begin(), good.begin() + 30}});
    std::vector<std::uint8_t> longNative = good;
    lc::StoreLE32(longNative.data() + 8 + 12 + 4 + 4, 0xFFFFFF00u);   // the native size
    cases.push_back({"native data past the end", longNative});
    std::vector<std::uint8_t> longName = good;
    // Offset 8 holds the length of the class name, the first field after the two header words.
    lc::StoreLE32(longName.data() + 8, 0x7FFFFFFFu);
    cases.push_back({"a class name past the end", longName});
    std::vector<std::uint8_t> linked = good;
    lc::StoreLE32(linked.data() + 4, 1);
    cases.push_back({"a linked OLE 1 object", linked});
    std::vector<std::uint8_t> badDib = good;
    // The width is 4 bytes into the 56-byte DIB. 100000 pixels of 24 bits need 300000 bytes a row,
    // and only 16 bytes of pixels follow the header.
    lc::StoreLE32(badDib.data() + badDib.size() - 56 + 4, 100000);   // the DIB's width
    cases.push_back({"a DIB wider than its rows", badDib});
    cases.push_back({"empty", {}});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int32_t id = Insert(kOleKindFromFile, "a.txt");
        if (c.stream.empty()) {
            // A list with no bytes at all.
            ASSERT_NO_FATAL_FAILURE(MakeOle1(id, {0}));
        } else {
            ASSERT_NO_FATAL_FAILURE(MakeOle1(id, c.stream));
        }
        const std::int16_t ole1 = Link(id).dataListId;
        EXPECT_EQ(EnsureOleItem(&m_ctx, id), kErrOleSourceUnreadable);
        // The object inserted in this round is the last of the page's list; those of earlier
        // rounds stand before it.
        const SEGMENT seg = PageObject(FSGetListElementCount(m_ctx.pageObjects) - 1);
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::vector<std::uint8_t> rgb;
        EXPECT_EQ(ReadOleObjectPicture(&seg, &width, &height, &rgb), lc::kErrRefused);
        EXPECT_EQ(Link(id).dataListId, ole1) << "the record keeps its OLE 1 data";
        EXPECT_EQ(GetOleObjectDataSize(&m_ctx, id), 0u) << "no sub-storage is left";
    }
}

// Covers the type rule from both sides, with the current file there and gone, and checks after
// each call which path the record holds, so a refused change must leave it at a.txt.
TEST_F(OleExistingObjectTest, ALinkedObjectTakesANewSourceByTheTypeRule)
{
    const auto spec = [&](const char* name, const char* type) {
        _FILESPEC s{};
        s.mark = kFileSpecMark;
        const std::string path = m_dir + "/" + name;
        std::memcpy(s.path, path.c_str(), path.size() + 1);
        // The type is four characters without a terminator.
        std::memcpy(s.fileType, type, 4);
        return s;
    };
    struct Case {
        const char* what;
        bool removeCurrent;
        const char* newName;
        const char* newType;
        bool update;
        lc::ErrCode answer;
        const char* pathAfter;   // the record's file afterwards
    };
    const Case cases[] = {
        {"another file of the same type", false, "b.txt", "TEXT", false, lc::kNoErr, "b.txt"},
        {"another type while the file is there", false, "b.txt", "PICT", false, kErrOleLinkFailed,
         "a.txt"},
        {"the same path", false, "a.txt", "TEXT", true, lc::kNoErr, "a.txt"},
        {"the current file gone: any type", true, "b.txt", "PICT", true, lc::kNoErr, "b.txt"},
        {"an update of a file that is not there", false, "none.txt", "TEXT", true,
         kErrOleUpdateFailed, "a.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew in each round, because one of the cases removes it.
        std::ofstream(m_dir + "/a.txt") << "the first file";
        const std::int32_t id = Insert(kOleKindLinkToFile, "a.txt");
        LINKREC link = Link(id);
        // Gives the current file a known type, so the outcome depends on the case's new type
        // alone.
        std::memcpy(link.spec.fileType, "TEXT", 4);
        ASSERT_EQ(WriteLinkRecord(&m_ctx, id, link), lc::kNoErr);
        if (c.removeCurrent)
            fs::remove(m_dir + "/a.txt");
        // For none.txt the type matches and the rule lets it through; the update then cannot read
        // the file, and the record must still name a.txt.
        EXPECT_EQ(ChangeOleLinkSource(&m_ctx, id, spec(c.newName, c.newType), c.update), c.answer);
        EXPECT_EQ(std::string(Link(id).spec.path), m_dir + "/" + c.pathAfter);
    }
    // An embedded object has no source to change.
    const std::int32_t embedded = Insert(kOleKindFromFile, "b.txt");
    EXPECT_EQ(ChangeOleLinkSource(&m_ctx, embedded, spec("b.txt", "TEXT"), false), kErrOleGeneral);
}

// The bit alone does not make a server missing: the class record decides, and one that cannot be
// read counts as missing. The cases pass changed copies of one record straight to the function, so
// nothing is written to the store for them.
TEST_F(OleExistingObjectTest, AServerIsMissingOnlyForAForeignClass)
{
    const std::int32_t id = Insert(kOleKindFromFile, "a.txt");
    const LINKREC package = Link(id);
    std::int16_t foreign = -1;
    ASSERT_EQ(WriteOleClassRecord(m_ctx.store, "{00020906-0000-0000-C000-000000000046}",
                                  "Document", &foreign),
              lc::kNoErr);
    struct Case {
        const char* what;
        std::uint16_t setBits;
        std::int16_t classList;
        bool missing;
    };
    const Case cases[] = {
        {"no foreign-server bit", 0, foreign, false},
        {"the package server's own class", kOleForeignServer, package.list326, false},
        {"another program's class", kOleForeignServer, foreign, true},
        {"no class record", kOleForeignServer, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LINKREC link = package;
        // Added to the package's own kind word, so the record remains an embedded OLE object's.
        link.kindWord = static_cast<std::uint16_t>(link.kindWord | c.setBits);
        link.list326 = c.classList;
        EXPECT_EQ(IsOleServerMissing(m_ctx.store, link), c.missing);
    }
    // A record that is not an OLE object's has no server at all to miss.
    LINKREC plain = package;
    // Replaces the whole word, which clears the kind nibble and the object bits and leaves the
    // foreign-server bit alone.
    plain.kindWord = kOleForeignServer;
    EXPECT_FALSE(IsOleServerMissing(m_ctx.store, plain));
    // An object of another server has no verb to run here.
    LINKREC other = package;
    other.list326 = foreign;
    // This record has to be stored, since the verb functions take an id and look the record up
    // themselves.
    ASSERT_EQ(WriteLinkRecord(&m_ctx, id, other), lc::kNoErr);
    EXPECT_TRUE(OleObjectVerbs(&m_ctx, id).empty());
    // Verb 0 is the one a package has; here it is refused because the object's list of verbs is
    // empty.
    EXPECT_EQ(RunOleObjectVerb(&m_ctx, id, 0, nullptr), kErrOleGeneral);
}

}  // namespace
