// Save As in the 6.0 layouts: round trips through the 6.0 readers, the record edge cases, and
// the rule that nothing is written after a cancel or a failure.
#include "convert/Convert650.h"
#include "convert/ConvertDriver.h"
#include "convert/SaveAs60.h"
#include "convert/fixture/Old60Fixture.h"
#include "convert/tests/ConvTestKit.h"

#include "store/DefaultsRecord.h"
#include "store/PageRecords.h"
#include "store/StorageCallbacks.h"
#include "store/StoreDescription.h"
#include "store/services/ExchangeServices.h"
#include "store/services/PaletteServices.h"
#include "store/tests/ServiceDoubles.h"

#include "platform/base/ByteOrder.h"
#include "platform/memory/FileSpecOps.h"
#include "platform/ole/MemoryFileSystem.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using convtest::Bytes;
using convtest::NewStore;
using convtest::Records;
using convtest::W16;
using convtest::W32;

struct Seen {
    int alerts = 0;
    std::int16_t alert = 0;
    std::int16_t reason = 0;
    int stories = 0;
    int cancelAtStory = -1;
};

Seen& TheSeen()
{
    static Seen seen;
    return seen;
}

Bytes Document(HSTORE store)
{
    const auto doc = Records(store, FSRootListId(store));
    return doc.empty() ? Bytes{} : doc[0];
}

std::int16_t NewListOf(HSTORE store, std::uint8_t type, const std::vector<Bytes>& records)
{
    std::int16_t id = -1;
    EXPECT_EQ(FSNewList(store, type, &id), lc::kNoErr);
    HSTORELIST list = 0;
    EXPECT_EQ(FSOpenList(store, id, 1, &list), lc::kNoErr);
    for (const Bytes& r : records)
        EXPECT_EQ(FSInsertBytes(list, -2, 1, 0, r.data()), lc::kNoErr);
    FSSetListChanged(list);
    EXPECT_EQ(FSCloseList(list), lc::kNoErr);
    return id;
}

// Puts files in memory behind the compound-file layer for one test.
class InMemoryFiles {
public:
    InMemoryFiles() : m_before(lc::ole::SetOleFileSystem(&m_files)) {}
    ~InMemoryFiles() { lc::ole::SetOleFileSystem(m_before); }
    InMemoryFiles(const InMemoryFiles&) = delete;
    InMemoryFiles& operator=(const InMemoryFiles&) = delete;
    lc::ole::MemoryFileSystem* operator->() { return &m_files; }

private:
    lc::ole::MemoryFileSystem m_files;
    lc::ole::OleFileSystem* m_before;
};

class SaveAs60Test : public testing::Test {
protected:
    void SetUp() override
    {
        servicetest::RegisterQuietServices();
        ShellServices shell = servicetest::QuietShell();
        shell.errorAlertWithReason = [](std::int16_t message, std::int16_t reason) {
            ++TheSeen().alerts;
            TheSeen().alert = message;
            TheSeen().reason = reason;
        };
        shell.queryAlert = [](std::int16_t, const char*) -> std::int16_t { return 7; };
        shell.setProgressLine2 = [](std::uint16_t id, const char*, const char*) {
            if (id == kConvertingStoryString)
                ++TheSeen().stories;
            return TheSeen().cancelAtStory < 0 || TheSeen().stories < TheSeen().cancelAtStory;
        };
        shell.pollProgressCancel = [] {
            return TheSeen().cancelAtStory < 0 || TheSeen().stories < TheSeen().cancelAtStory;
        };
        ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
        ASSERT_EQ(RegisterStorageCallbacks(), lc::kNoErr);
        TheSeen() = Seen{};
        *CurrentPubChange() = DocumentState{};
    }
    void TearDown() override
    {
        for (HSTORE store : m_stores)
            if (store)
                lc::IgnoreCode(FSCloseStore(store, 1), "test stores");
        m_stores.clear();
        *CurrentPubChange() = DocumentState{};
        lc::IgnoreCode(UnregisterStorageCallbacks(), "registered in SetUp");
        UnregisterAllServices();
    }

    HSTORE Keep(HSTORE store)
    {
        m_stores.push_back(store);
        return store;
    }

    // The built 6.0 publication opened in the current layout.
    HSTORE Current(const Old60Options& options, Old60Made* made = nullptr)
    {
        HSTORE old = 0;
        EXPECT_EQ(BuildOld60Store(options, &old, made), lc::kNoErr);
        Keep(old);
        HSTORE current = Keep(NewStore(true, true));
        EXPECT_EQ(ConvertFile(old, current), lc::kNoErr);
        return current;
    }

    HSTORE SaveAs(HSTORE current, bool variant)
    {
        HSTORE older = 0;
        EXPECT_EQ(BuildSaveAs60Store(current, variant, &older), lc::kNoErr);
        return Keep(older);
    }

    HSTORE Reopen(HSTORE older)
    {
        HSTORE current = Keep(NewStore(true, true));
        EXPECT_EQ(ConvertFile(older, current), lc::kNoErr);
        return current;
    }

    std::vector<HSTORE> m_stores;
};

// What a round trip must keep of a publication in the current layout: its pages and their
// objects (kind, flags, geometry, key), the stories' text, the styles, links and print record.
void ExpectSamePublication(HSTORE a, HSTORE b, bool plain = false)
{
    const Bytes da = Document(a);
    const Bytes db = Document(b);
    ASSERT_EQ(da.size(), db.size());
    EXPECT_EQ(W16(da, 50), W16(db, 50));
    const auto pagesA = Records(a, W16(da, 2));
    const auto pagesB = Records(b, W16(db, 2));
    ASSERT_EQ(pagesA.size(), pagesB.size());
    for (std::size_t p = 0; p < pagesA.size(); ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(W32(pagesA[p], 468), W32(pagesB[p], 468));
        const auto objectsA = Records(a, W16(pagesA[p], 2));
        const auto objectsB = Records(b, W16(pagesB[p], 2));
        ASSERT_EQ(objectsA.size(), objectsB.size());
        for (std::size_t i = 0; i < objectsA.size(); ++i) {
            EXPECT_EQ(std::memcmp(objectsA[i].data(), objectsB[i].data(), 26), 0) << i;
            EXPECT_EQ(W32(objectsA[i], 254), W32(objectsB[i], 254)) << i;
        }
    }
    const auto storiesA = Records(a, W16(da, 6));
    const auto storiesB = Records(b, W16(db, 6));
    ASSERT_EQ(storiesA.size(), storiesB.size());
    for (std::size_t s = 0; s < storiesA.size(); ++s) {
        EXPECT_EQ(W32(storiesA[s], 36), W32(storiesB[s], 36));
        EXPECT_EQ(Records(a, W16(storiesA[s], 4)), Records(b, W16(storiesB[s], 4)));
        // A plain form keeps the first 30 bytes of a TypeSpec.
        auto ra = Records(a, W16(storiesA[s], 6));
        auto rb = Records(b, W16(storiesB[s], 6));
        ASSERT_EQ(ra.size(), rb.size());
        for (std::size_t r = 0; r < ra.size(); ++r)
            EXPECT_EQ(Bytes(ra[r].begin(), ra[r].begin() + (plain ? 30 : 38)),
                      Bytes(rb[r].begin(), rb[r].begin() + (plain ? 30 : 38)));
    }
    const auto stylesA = Records(a, W16(da, 14));
    const auto stylesB = Records(b, W16(db, 14));
    ASSERT_EQ(stylesA.size(), stylesB.size());
    for (std::size_t s = 0; s < stylesA.size(); ++s) {
        // The style's fields, less what a plain record lacks: ParaSpec bytes 80-91 and
        // TypeSpec bytes 30-37.
        Bytes sa = stylesA[s];
        Bytes sb = stylesB[s];
        for (Bytes* r : {&sa, &sb}) {
            r->resize(354);
            if (plain) {
                std::memset(r->data() + 166 + 80, 0, 12);
                std::memset(r->data() + 258 + 30, 0, 8);
            }
        }
        EXPECT_EQ(sa, sb) << s;
    }
    EXPECT_EQ(Records(a, W16(da, 10)).size(), Records(b, W16(db, 10)).size());
    EXPECT_EQ(Records(a, W16(da, 2450)).size(), Records(b, W16(db, 2450)).size());
}

// Each 6.0 form, opened again, is the publication it was saved from; saved again it gives the
// same lists; and it agrees with the builder's own 6.0 form of the publication.
TEST_F(SaveAs60Test, EachFormRoundTripsThroughTheReaders)
{
    for (const bool variant : {true, false}) {
        SCOPED_TRACE(variant ? "variant" : "plain");
        Old60Options options;
        options.variant = variant;
        const HSTORE current = Current(options);
        const HSTORE older = SaveAs(current, variant);
        ASSERT_NE(older, 0u);
        EXPECT_EQ(FSFileVersion(older), variant ? 0x8600 : 0x0600);
        EXPECT_EQ(TheSeen().alerts, 0) << TheSeen().reason;
        const Bytes doc = Document(older);
        ASSERT_EQ(doc.size(), variant ? kOld60DocSizeVariant : kOld60DocSizePlain);

        const HSTORE again = Reopen(older);
        ExpectSamePublication(current, again);

        const HSTORE twice = SaveAs(again, variant);
        const Bytes doc2 = Document(twice);
        for (std::size_t slot = 0; slot < 7; ++slot) {
            if (slot == 2)
                continue;   // in-line graphics take new keys
            EXPECT_EQ(Records(older, W16(doc, 2 + 2 * slot)),
                      Records(twice, W16(doc2, 2 + 2 * slot)))
                << slot;
        }

        // Record for record as the builder wrote the same publication, but for the bits a
        // save sets.
        HSTORE built = 0;
        ASSERT_EQ(BuildOld60Store(options, &built), lc::kNoErr);
        Keep(built);
        const Bytes builtDoc = Document(built);
        auto builtStyles = Records(built, W16(builtDoc, 14));
        auto styles = Records(older, W16(doc, 14));
        ASSERT_EQ(builtStyles.size(), styles.size());
        for (std::size_t i = 0; i < styles.size(); ++i) {
            EXPECT_EQ(styles[i][1], 0) << "style flag bits 8-15 are not written";
            builtStyles[i][1] = 0;
            EXPECT_EQ(builtStyles[i], styles[i]) << i;
        }
        const auto builtPages = Records(built, W16(builtDoc, 2));
        const auto pages = Records(older, W16(doc, 2));
        ASSERT_EQ(builtPages.size(), pages.size());
        for (std::size_t p = 0; p < pages.size(); ++p) {
            Bytes a = builtPages[p];
            Bytes b = pages[p];
            // The flag bits 8-15, the object-list id, and the guide words no count covers
            // (written as 0).
            const std::size_t first = 200 + 2 * static_cast<std::size_t>(W16(a, 20));
            const std::size_t last = 440 - 2 * static_cast<std::size_t>(W16(a, 22));
            for (Bytes* r : {&a, &b}) {
                std::memset(r->data() + 1, 0, 3);
                std::memset(r->data() + first, 0, last - first);
            }
            EXPECT_EQ(a, b) << p;
        }
        TearDown();
        SetUp();
    }
}

// The document record's texts are cut within their fields in both forms; a group left without
// members goes with both its records; framed content takes the frame's place.
TEST_F(SaveAs60Test, RecordEdgeCases)
{
    Bytes source(kDefaultsRecordSize, 0);
    std::memset(source.data() + 80, 'a', 300);   // runs over into the next field
    for (const bool variant : {true, false}) {
        Bytes target(kOld60DocSizeVariant, 0x55);
        ASSERT_EQ(SaveAsDocFields60(source.data(), target.data(), variant), lc::kNoErr);
        const std::size_t at = variant ? 80 : 78;
        EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(target.data() + at)), 255u);
        EXPECT_EQ(target[at + 255], 0);
    }

    const HSTORE current = Keep(NewStore(true, true));
    const HSTORE older = Keep(NewStore(false, true));
    const auto seg = [](std::uint8_t kind, std::uint16_t word40, std::uint8_t frame,
                        std::int32_t content, std::int32_t key) {
        Bytes r(258, 0);
        r[0] = kind;
        lc::StoreLE16(r.data() + 26, 0xFFFF);
        lc::StoreLE16(r.data() + 40, word40);
        r[218] = frame;
        lc::StoreLE32(r.data() + 220, 77);
        lc::StoreLE32(r.data() + 246, static_cast<std::uint32_t>(content));
        lc::StoreLE32(r.data() + 254, static_cast<std::uint32_t>(key));
        return r;
    };
    Bytes frame = seg(4, 0, 1, 500, 103);
    frame[1] = 0x1F;
    const std::int16_t contents = NewListOf(current, 25, {seg(3, 0, 0, -1, 500)});
    const std::int16_t objects = NewListOf(
        current, 25,
        {seg(14, 2, 0, -1, 100), seg(4, 0, 1, -1, 101), seg(5, 0, 1, -1, 102),
         seg(14, 1, 0, -1, 104), seg(4, 0, 0, -1, 105), frame, seg(4, 0, 2, -1, 106)});
    std::int16_t target = -1;
    ASSERT_EQ(FSNewList(older, 25, &target), lc::kNoErr);
    ConvContext ctx;
    ctx.source = current;
    ctx.target = older;
    ctx.sourceVersion = 0x8632;
    ctx.targetVersion = 0x8600;
    ctx.sourceListIds[8] = contents;
    EXPECT_EQ(SaveAsObjectList60(&ctx, objects, target), lc::kNoErr);
    const auto written = Records(older, target);
    ASSERT_EQ(written.size(), 2u) << "the empty group, the empty frames and the left-out box go";
    EXPECT_EQ(W32(written[0], 132), 105);
    EXPECT_EQ(written[1][0], 3) << "the frame's content in its place";
    EXPECT_EQ(written[1][1], 0x1F) << "with the frame's flag bits";
    EXPECT_EQ(W32(written[1], 118), 0) << "and no group";
    EXPECT_EQ(W32(written[1], 132), 500);
}

// The type-6 list goes with the text lists its records name in both forms, so no record of
// the file names a list the file lacks.
TEST_F(SaveAs60Test, TheType6ListKeepsItsTextListsInBothForms)
{
    const HSTORE current = Current(Old60Options{});
    const std::int16_t text = NewListOf(current, 8, {{'a'}, {'b'}, {'c'}});
    Bytes entry(22, 0);
    lc::StoreLE16(entry.data() + 14, static_cast<std::uint16_t>(text));
    const std::int16_t entries = NewListOf(current, 6, {entry});
    {
        HSTORELIST doc = 0;
        ASSERT_EQ(FSOpenList(current, FSRootListId(current), 1, &doc), lc::kNoErr);
        std::uint8_t* rec = FSLockElement(doc, 0, 0);
        ASSERT_NE(rec, nullptr);
        lc::StoreLE16(rec + 2442, static_cast<std::uint16_t>(entries));
        FSSetListChanged(doc);
        ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(doc)), lc::kNoErr);
        ASSERT_EQ(FSCloseList(doc), lc::kNoErr);
    }
    for (const bool variant : {true, false}) {
        SCOPED_TRACE(variant ? "variant" : "plain");
        const HSTORE older = SaveAs(current, variant);
        const Bytes doc = Document(older);
        const auto records = Records(older, W16(doc, variant ? 2406 : 2382));
        ASSERT_EQ(records.size(), 1u);
        const auto texts = Records(older, W16(records[0], 14));
        ASSERT_EQ(texts.size(), 3u) << "the text list is in the file";
        EXPECT_EQ(texts[2][0], 'c');
    }
}

// The palette bits of the 6.0 record follow the screen; link kinds move to the 6.0 numbers;
// only the first print record is written, without bit 11 of its word 4.
TEST_F(SaveAs60Test, PaletteBitsLinkKindsAndThePrintRecord)
{
    PaletteServices palettes = servicetest::QuietPalettes();
    palettes.isPaletteShown = [](std::int16_t type) { return type == 1 || type == -3; };
    ASSERT_EQ(RegisterServices(palettes), lc::kNoErr);
    Bytes source(kDefaultsRecordSize, 0);
    lc::StoreLE16(source.data(), 0x0E01);          // stored palette bits 9-11 set
    lc::StoreLE16(source.data() + 916, 0xFFFF);
    for (const bool variant : {true, false}) {
        Bytes target(kOld60DocSizeVariant, 0);
        ASSERT_EQ(SaveAsDocFields60(source.data(), target.data(), variant), lc::kNoErr);
        EXPECT_EQ(W16(target, 0), 0x0201) << "the toolbox shown, the others not";
        EXPECT_EQ(static_cast<std::uint16_t>(W16(target, variant ? 916 : 914)), 0x059F | 0x0200)
            << "copied bits and the master pages palette";
    }

    const HSTORE current = Keep(NewStore(true, true));
    const HSTORE older = Keep(NewStore(false, true));
    std::vector<Bytes> links;
    for (std::uint16_t kind : {12, 500, 503}) {
        Bytes link(332, 0);
        lc::StoreLE16(link.data() + 306, kind);
        for (std::size_t at : {312, 314, 316, 326})
            lc::StoreLE16(link.data() + at, 0xFFFF);
        links.push_back(link);
    }
    std::vector<Bytes> prints(2, Bytes(524, 0));
    for (Bytes& print : prints) {
        lc::StoreLE16(print.data() + 4, 0x0801);
        lc::StoreLE16(print.data() + 514, 0xFFFF);
    }
    prints[1][0] = 2;
    ConvContext ctx;
    ctx.source = current;
    ctx.target = older;
    ctx.sourceVersion = 0x8632;
    ctx.targetVersion = 0x8600;
    ctx.sourceListIds[4] = NewListOf(current, 16, links);
    ctx.sourceListIds[7] = NewListOf(current, 45, prints);
    ASSERT_EQ(FSNewList(older, 16, &ctx.targetListIds[4]), lc::kNoErr);
    ASSERT_EQ(FSNewList(older, 45, &ctx.targetListIds[7]), lc::kNoErr);
    EXPECT_EQ(ConvertLinkList60(&ctx), lc::kNoErr);
    EXPECT_EQ(SaveAsPrintRecord60(&ctx), lc::kNoErr);
    const auto written = Records(older, ctx.targetListIds[4]);
    ASSERT_EQ(written.size(), 3u);
    const std::int16_t kinds[] = {12, 0, 10};
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(W16(written[i], 306), kinds[i]) << i;
    const auto print = Records(older, ctx.targetListIds[7]);
    ASSERT_EQ(print.size(), 1u);
    EXPECT_EQ(print[0][0], 0) << "the first record";
    EXPECT_EQ(W16(print[0], 4), 0x0001);
    EXPECT_EQ(TheSeen().alerts, 0) << TheSeen().reason;
}

// Too many page records for the page count: only page-count many reach the file, none blank.
TEST_F(SaveAs60Test, PagesBeyondTheCountAreNotWritten)
{
    const HSTORE current = Keep(NewStore(true, true));
    const HSTORE older = Keep(NewStore(false, false));
    const std::int16_t objects = NewListOf(current, 25, {});
    std::vector<Bytes> pages;
    for (int i = 0; i < 4; ++i) {
        Bytes page(472, 0);
        lc::StoreLE16(page.data() + 2, static_cast<std::uint16_t>(objects));
        lc::StoreLE32(page.data() + 468, static_cast<std::uint32_t>(1000 + i));
        pages.push_back(page);
    }
    ConvContext ctx;
    ctx.source = current;
    ctx.target = older;
    ctx.sourceVersion = 0x8632;
    ctx.targetVersion = 0x0600;
    ctx.docWord = 3;
    ctx.sourceListIds[0] = NewListOf(current, 5, pages);
    ASSERT_EQ(FSNewList(older, 5, &ctx.targetListIds[0]), lc::kNoErr);
    EXPECT_EQ(ConvertPageList60(&ctx), lc::kNoErr);
    const auto written = Records(older, ctx.targetListIds[0]);
    ASSERT_EQ(written.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(W32(written[static_cast<std::size_t>(i)], 468), 1000 + i);
    EXPECT_EQ(TheSeen().reason, kErrConvListMismatch);
}

// A written file opens in the current layout again; a cancel during the stories, store
// failures anywhere in the conversion, failed writes and a missing folder leave the chosen
// file byte for byte as it was (or absent), with the failure shown and answered.
// Each older form's write of `current` into `file`.
constexpr OlderForm kForms[] = {OlderForm::Variant60, OlderForm::Plain60, OlderForm::PlainCurrent};

lc::ErrCode WriteIn(OlderForm form, HSTORE current, const _FILESPEC* pool, _FILESPEC* file)
{
    if (form == OlderForm::PlainCurrent)
        return WriteSaveAsPlainFile(current, pool, file);
    return WriteSaveAs60File(current, pool, form == OlderForm::Variant60, file);
}

TEST_F(SaveAs60Test, NothingIsWrittenAfterACancelOrAFailure)
{
    InMemoryFiles files;
    const std::string path = "/mem/brochure.lc6";
    const Bytes before = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    Old60Options options;
    options.extraStories = 3;
    const HSTORE current = Current(options);
    const auto spec = [](const std::string& at) {
        _FILESPEC file{};
        EXPECT_EQ(VMMakeFileSpec(&file, at.c_str(), VMMakeFileType("LC6")), lc::kNoErr);
        file.mark = kFileSpecMark;
        return file;
    };

    // Written, and opened again through the store library.
    for (const OlderForm form : kForms) {
        SCOPED_TRACE(static_cast<int>(form));
        _FILESPEC file = spec(path);
        ASSERT_EQ(WriteIn(form, current, nullptr, &file), lc::kNoErr);
        EXPECT_EQ(std::memcmp(file.fileType, form == OlderForm::PlainCurrent ? "G65" : "LC6", 4),
                  0);
        ASSERT_EQ(RegisterConvertServices(), lc::kNoErr);
        STOREDESC desc;
        ASSERT_EQ(InitStoreDesc(&desc, true, true), lc::kNoErr);
        HSTORE opened = 0;
        std::uint16_t found = 0;
        _FILESPEC open = spec(path);
        EXPECT_EQ(FSOpenStore(&open, 0, 1, &desc, &opened, &found), lc::kNoErr);
        FreeStoreDesc(&desc);
        EXPECT_EQ(found, form == OlderForm::Variant60 ? 0x8600
                         : form == OlderForm::Plain60 ? 0x0600
                                                      : 0x0632);
        ASSERT_NE(opened, 0u);
        ExpectSamePublication(current, Keep(opened), form != OlderForm::Variant60);
    }

    // Each failure in the variant 6.0 form and in the plain current layout.
    for (const OlderForm form : {OlderForm::Variant60, OlderForm::PlainCurrent}) {
        SCOPED_TRACE(static_cast<int>(form));
        struct Case {
            const char* what;
            int storeFault;     // the nth store call fails, and every later one; 0 none
            int cancelAtStory;  // -1 none
        };
        const Case cases[] = {
            {"first store call", 1, -1},
            {"a middle store call", 60, -1},
            {"a late store call", 400, -1},
            {"cancel during the stories", 0, 2},
        };
        const auto expectUntouched = [&] {
            Bytes now;
            ASSERT_TRUE(files->GetFile(path, &now));
            EXPECT_EQ(now, before);
            EXPECT_EQ(files->ListFiles(), std::vector<std::string>{path});
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            files->Clear();
            files->PutFile(path, before);
            TheSeen() = Seen{};
            TheSeen().cancelAtStory = c.cancelAtStory;
            _FILESPEC file = spec(path);
            if (c.storeFault)
                FSFaults().Arm(c.storeFault, lc::FaultRepeat::FromThenOn);
            const lc::ErrCode err = WriteIn(form, current, nullptr, &file);
            const int injected = FSFaults().Disarm();
            if (c.storeFault) {
                EXPECT_GT(injected, 0);
            }
            EXPECT_NE(err, lc::kNoErr);
            if (c.cancelAtStory < 0) {
                EXPECT_GE(TheSeen().alerts, 1) << "the failure is shown";
            } else {
                EXPECT_EQ(err, kErrUserCancelled);
            }
            expectUntouched();
        }

        // A failed copy of the object pool: the new file is not published.
        {
            ExchangeServices exchange = servicetest::QuietExchange();
            exchange.copyObjectPool = [](_FILESPEC*, _FILESPEC*) -> lc::ErrCode { return 16401; };
            ASSERT_EQ(RegisterServices(exchange), lc::kNoErr);
            files->Clear();
            files->PutFile(path, before);
            TheSeen() = Seen{};
            _FILESPEC file = spec(path);
            const _FILESPEC pool = spec("/mem/open.G65");
            EXPECT_EQ(WriteIn(form, current, &pool, &file), 16401);
            EXPECT_EQ(TheSeen().reason, 16401);
            expectUntouched();
            ASSERT_EQ(RegisterServices(servicetest::QuietExchange()), lc::kNoErr);
        }

        // Every file operation of the write in turn fails once, from the first to the last.
        // Only a failure after the new file was published under its name (the last operation,
        // the folder's flush) may leave it there, and it is then the whole file.
        int n = 1;
        int published = 0;
        for (;; ++n) {
            SCOPED_TRACE(n);
            files->Clear();
            files->PutFile(path, before);
            TheSeen() = Seen{};
            _FILESPEC file = spec(path);
            files->IoFaults().Arm(n, lc::FaultRepeat::Once);
            const lc::ErrCode err = WriteIn(form, current, nullptr, &file);
            const int injected = files->IoFaults().Disarm();
            if (injected == 0) {
                EXPECT_EQ(err, lc::kNoErr) << "past the last file operation";
                break;
            }
            if (err == lc::kNoErr)
                continue;   // an operation the write retries or does without
            EXPECT_EQ(TheSeen().alert, kAlertSaveAsWriteFailed);
            EXPECT_EQ(TheSeen().reason, err) << "the code is answered and shown";
            Bytes now;
            ASSERT_TRUE(files->GetFile(path, &now));
            if (now != before) {
                ++published;
                EXPECT_EQ(files->ListFiles(), std::vector<std::string>{path});
                continue;
            }
            expectUntouched();
        }
        EXPECT_GT(n, 3);
        EXPECT_LE(published, 1);
    }
    // The publication itself is unchanged by all of it.
    const Bytes doc = Document(current);
    EXPECT_EQ(doc.size(), kDefaultsRecordSize);
}

// The plain current layout: saved and opened again it is the publication but for what plain
// records lack; saved again its lists are the same; the records keep their fields both ways.
TEST_F(SaveAs60Test, ThePlainCurrentLayoutRoundTrips)
{
    Old60Options options;
    options.extraStories = 2;
    const HSTORE current = Current(options);
    HSTORE plain = 0;
    ASSERT_EQ(BuildSaveAsPlainStore(current, &plain), lc::kNoErr);
    Keep(plain);
    EXPECT_EQ(FSFileVersion(plain), 0x0632);
    EXPECT_EQ(TheSeen().alerts, 0) << TheSeen().reason;
    const Bytes doc = Document(plain);
    ASSERT_EQ(doc.size(), kPlainDocSize);
    // A list the publication lacks is not made empty in the copy: its field stays -1.
    const Bytes source = Document(current);
    for (const auto& [plainAt, extendedAt] :
         {std::pair<std::size_t, std::size_t>{28, 30}, {2420, 2444}}) {
        if (W16(source, extendedAt) == -1) {
            EXPECT_EQ(W16(doc, plainAt), -1) << plainAt;
        }
    }
    const auto stories = Records(plain, W16(doc, 6));
    ASSERT_FALSE(stories.empty());
    for (const Bytes& story : stories) {
        EXPECT_EQ(story.size(), kStorySizePlain);
        EXPECT_NE(W16(story, 20) & 0x0004, 0) << "bit 2 of the story flags is set";
        for (const Bytes& run : Records(plain, W16(story, 6)))
            EXPECT_EQ(run.size(), kPlainTypeSpecSize);
    }

    const HSTORE again = Reopen(plain);
    ExpectSamePublication(current, again, true);
    const Bytes reopened = Document(again);
    EXPECT_EQ(W16(reopened, 2462), -1);
    EXPECT_TRUE(Records(again, W16(reopened, 28)).empty()) << "an empty type-51 list";
    for (const Bytes& story : Records(again, W16(reopened, 6))) {
        EXPECT_NE(W16(story, 16), -1);
        EXPECT_NE(W16(story, 18), -1);
    }

    HSTORE twice = 0;
    ASSERT_EQ(BuildSaveAsPlainStore(again, &twice), lc::kNoErr);
    Keep(twice);
    const Bytes doc2 = Document(twice);
    for (std::size_t slot : {0, 3, 4, 6})
        EXPECT_EQ(Records(plain, W16(doc, 2 + 2 * slot)), Records(twice, W16(doc2, 2 + 2 * slot)))
            << slot;
    const auto pages = Records(plain, W16(doc, 2));
    const auto pages2 = Records(twice, W16(doc2, 2));
    ASSERT_EQ(pages.size(), pages2.size());
    for (std::size_t p = 0; p < pages.size(); ++p)
        EXPECT_EQ(Records(plain, W16(pages[p], 2)), Records(twice, W16(pages2[p], 2))) << p;
}

// A plain style without a name, or whose key is not the one its paragraph record
// holds, opens rebuilt from the defaults under a numbered name; the pass reports it once.
TEST_F(SaveAs60Test, UnsoundPlainStylesOpenRebuilt)
{
    const HSTORE current = Current(Old60Options{});
    HSTORE plain = 0;
    ASSERT_EQ(BuildSaveAsPlainStore(current, &plain), lc::kNoErr);
    Keep(plain);
    const std::int16_t stylesId = W16(Document(plain), 14);
    std::vector<std::uint32_t> keys;
    {
        HSTORELIST styles = 0;
        ASSERT_EQ(FSOpenList(plain, stylesId, 1, &styles), lc::kNoErr);
        ASSERT_GE(FSGetListElementCount(styles), 2u);
        for (std::int32_t i = 0; i < 2; ++i) {
            std::uint8_t* style = FSLockElement(styles, i, 0);
            ASSERT_NE(style, nullptr);
            keys.push_back(lc::LoadLE32(style + 330));
            if (i == 0)
                style[276] = 0;   // no name
            else
                lc::StoreLE32(style + 172, keys.back() + 1);   // another style's key
            ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(styles)), lc::kNoErr);
        }
        FSSetListChanged(styles);
        ASSERT_EQ(FSCloseList(styles), lc::kNoErr);
    }
    TheSeen() = Seen{};
    const HSTORE again = Reopen(plain);
    EXPECT_EQ(TheSeen().alerts, 1);
    EXPECT_EQ(TheSeen().reason, kErrStyleRebuilt);
    const auto styles = Records(again, W16(Document(again), 14));
    ASSERT_GE(styles.size(), 2u);
    const Bytes defaults = Document(again);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const Bytes& style = styles[i];
        EXPECT_EQ(static_cast<std::uint32_t>(W32(style, 350)), keys[i]);
        EXPECT_EQ(static_cast<std::uint32_t>(W32(style, 172)), keys[i]);
        EXPECT_EQ(W16(style, 262), 120);
        EXPECT_EQ(W16(style, 178), 480);
        EXPECT_EQ(W32(style, 328), -1);
        EXPECT_EQ(W16(style, 336), -1);
        EXPECT_EQ(Bytes(style.begin() + 2, style.begin() + 2 + kTabSpecSize),
                  Bytes(defaults.begin() + 1090, defaults.begin() + 1090 + kTabSpecSize));
        const auto* field = reinterpret_cast<const char*>(style.data() + 296);
        const std::string name(field, strnlen(field, 32));
        ASSERT_FALSE(name.empty());
        EXPECT_EQ(name.back(), static_cast<char>('1' + i)) << name;
    }
}

// Opening the plain layout ties its text blocks again: a block lying on a page names the
// page in its story's block record; a frame's content block names the frame-content list,
// its content record names the page's object list and the block's key back, and its block
// record is marked as inside a frame.
TEST_F(SaveAs60Test, PlainLayoutTextBlocksAreRelinked)
{
    const HSTORE current = Current(Old60Options{});
    HSTORE plain = 0;
    ASSERT_EQ(BuildSaveAsPlainStore(current, &plain), lc::kNoErr);
    Keep(plain);
    const Bytes doc = Document(plain);
    const auto pages = Records(plain, W16(doc, 2));
    ASSERT_GE(pages.size(), 2u);
    const std::int16_t contentsId = W16(doc, 2434);
    ASSERT_NE(contentsId, -1);
    // A box in the frame-content list; the text block of page 2 becomes its content.
    std::int32_t contentKey = 0;
    std::int32_t framedKey = 0;
    {
        HSTORELIST contents = 0;
        ASSERT_EQ(FSOpenList(plain, contentsId, 1, &contents), lc::kNoErr);
        Bytes box(kNewObjectSize, 0);
        box[0] = 4;
        lc::StoreLE16(box.data() + 26, 0xFFFF);
        lc::StoreLE32(box.data() + 246, 0xFFFFFFFFu);
        lc::StoreLE32(box.data() + 250, 0xFFFFFFFFu);
        ASSERT_EQ(FSInsertBytes(contents, -2, 1, 0, box.data()), lc::kNoErr);
        contentKey = FSIdAtIndex(
            contents, static_cast<std::int32_t>(FSGetListElementCount(contents)) - 1);
        ASSERT_NE(contentKey, 0);
        ASSERT_EQ(FSCloseList(contents), lc::kNoErr);
        HSTORELIST objects = 0;
        ASSERT_EQ(FSOpenList(plain, W16(pages[1], 2), 1, &objects), lc::kNoErr);
        bool found = false;
        for (std::uint32_t i = 0; i < FSGetListElementCount(objects) && !found; ++i) {
            std::uint8_t* seg = FSLockElement(objects, static_cast<std::int32_t>(i), 0);
            ASSERT_NE(seg, nullptr);
            if (seg[0] != 1)
                continue;
            found = true;
            seg[218] = static_cast<std::uint8_t>(seg[218] | 0x02);
            lc::StoreLE16(seg + 54, 0);
            lc::StoreLE32(seg + 56, static_cast<std::uint32_t>(contentKey));
            framedKey = static_cast<std::int32_t>(lc::LoadLE32(seg + 254));
            ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(objects)), lc::kNoErr);
        }
        ASSERT_TRUE(found) << "page 2 holds a text block";
        FSSetListChanged(objects);
        ASSERT_EQ(FSCloseList(objects), lc::kNoErr);
    }

    TheSeen() = Seen{};
    const HSTORE again = Reopen(plain);
    EXPECT_EQ(TheSeen().alerts, 0) << TheSeen().reason;
    const Bytes opened = Document(again);
    const auto openedPages = Records(again, W16(opened, 2));
    ASSERT_GE(openedPages.size(), 2u);
    const std::int16_t openedContents = W16(opened, 2458);
    int textBlocks = 0;
    for (std::size_t p = 0; p < 2; ++p) {
        for (const Bytes& seg : Records(again, W16(openedPages[p], 2))) {
            if (seg[0] != 1)
                continue;
            ++textBlocks;
            SCOPED_TRACE(testing::Message() << "page " << p + 1);
            HSTORELIST stories = 0;
            ASSERT_EQ(FSOpenList(again, W16(opened, 6), 0, &stories), lc::kNoErr);
            const std::int32_t storyAt = FSIndexOfId(stories, W32(seg, 32));
            ASSERT_GE(storyAt, 0);
            Bytes story(FSGetListElementSize(stories));
            ASSERT_EQ(FSReadBytes(stories, storyAt, 1, story.data()), lc::kNoErr);
            ASSERT_EQ(FSCloseList(stories), lc::kNoErr);
            HSTORELIST blocks = 0;
            ASSERT_EQ(FSOpenList(again, W16(story, 0), 0, &blocks), lc::kNoErr);
            const std::int32_t blockAt = FSIndexOfId(blocks, W32(seg, 36));
            ASSERT_GE(blockAt, 0);
            Bytes rec(24);
            ASSERT_EQ(FSReadBytes(blocks, blockAt, 1, rec.data()), lc::kNoErr);
            ASSERT_EQ(FSCloseList(blocks), lc::kNoErr);
            EXPECT_EQ(W16(rec, 16), W16(seg, 44));
            if (p == 0) {
                EXPECT_EQ(W32(rec, 6), W32(openedPages[0], 468)) << "the block's page";
                continue;
            }
            EXPECT_EQ(W16(seg, 66), openedContents);
            EXPECT_NE(rec[18] & 0x04, 0) << "inside a frame";
            const auto contents = Records(again, openedContents);
            ASSERT_EQ(contents.size(), 1u);
            EXPECT_EQ(W16(contents[0], 66), W16(openedPages[1], 2));
            EXPECT_EQ(W32(contents[0], 68), framedKey);
        }
    }
    EXPECT_EQ(textBlocks, 2);
}

TEST_F(SaveAs60Test, PlainLayoutRecordsBothWays)
{
    // The document record: every field the layouts share comes back; the texts are cut within
    // their fields; 5 in word 2356 comes up as 6.
    Bytes extended(kDefaultsRecordSize);
    for (std::size_t i = 0; i < extended.size(); ++i)
        extended[i] = static_cast<std::uint8_t>(i * 7 + 3);
    std::memset(extended.data() + 848, 'a', 32);   // no terminator in its field
    lc::StoreLE16(extended.data() + 2356, 5);
    Bytes plain(kPlainDocSize);
    PlainDocFieldsDown(extended.data(), plain.data());
    EXPECT_EQ(plain[846 + 30], 'a');
    EXPECT_EQ(plain[846 + 31], 0) << "the text is kept within its field";
    EXPECT_EQ(plain[878], extended[880]);
    EXPECT_EQ(W16(plain, 2282), W16(extended, 2306) & 0x1F);
    EXPECT_EQ(W16(plain, 2428), W16(extended, 2452) & 0x07);
    Bytes up(kDefaultsRecordSize);
    PlainDocFieldsUp(plain.data(), up.data());
    EXPECT_EQ(W16(up, 2356), 6);
    struct Span {
        std::size_t at, width;
    };
    for (const Span span : {Span{0, 2}, Span{22, 4}, Span{36, 8}, Span{48, 32}, Span{912, 6},
                            Span{918, 11}, Span{930, 8}, Span{942, 18}, Span{942 + 18, 30},
                            Span{942 + 56, 80}, Span{942 + 148, 246}, Span{942 + 396, 968},
                            Span{2308, 26}, Span{2346, 10}, Span{2360, 64}, Span{2424, 18},
                            Span{2448, 2}}) {
        SCOPED_TRACE(span.at);
        EXPECT_EQ(Bytes(up.begin() + span.at, up.begin() + span.at + span.width),
                  Bytes(extended.begin() + span.at, extended.begin() + span.at + span.width));
    }

    // A style: its fields both ways, the bytes a plain record lacks zero, flag bits 8-15 gone.
    Bytes style(kStyleSizeVariant);
    for (std::size_t i = 0; i < style.size(); ++i)
        style[i] = static_cast<std::uint8_t>(i + 1);
    style[296 + 31] = 0;
    Bytes narrow(kStyleSizePlain);
    PlainStyleDown(style.data(), narrow.data());
    Bytes wide(kStyleSizeVariant);
    PlainStyleUp(narrow.data(), wide.data());
    Bytes expected = style;
    expected[1] = 0;
    std::memset(expected.data() + 166 + 80, 0, 12);
    std::memset(expected.data() + 258 + 30, 0, 8);
    EXPECT_EQ(wide, expected);
}

// Page objects: the text block's content link moves, bit 14 of the plain flags is bit 15 of
// the extended ones, a kind neither layout knows is kept empty and reported.
TEST_F(SaveAs60Test, PlainLayoutObjects)
{
    const HSTORE store = Keep(NewStore(true, true));
    struct Case {
        std::uint8_t kind;
        std::uint16_t flags;        // word 218 of the source
        bool up;
        std::uint16_t wantFlags;
        lc::ErrCode want;
    };
    const Case cases[] = {
        {1, 0x4003, true, 0x8003, lc::kNoErr},   {1, 0x8003, false, 0x4003, lc::kNoErr},
        {1, 0x4001, false, 0x0001, lc::kNoErr},  {4, 0x0002, true, 0x0002, lc::kNoErr},
        {7, 0x0000, true, 0x0000, kErrObjectKindUnknown},
        {13, 0x0000, false, 0x0000, kErrObjectKindUnknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << (c.up ? " up" : " down"));
        ConvContext ctx;
        ctx.source = store;
        ctx.target = store;
        ctx.targetVersion = c.up ? 0x8632 : 0x0632;
        Bytes seg(kNewObjectSize, 0);
        seg[0] = c.kind;
        seg[1] = 0x0F;
        for (std::size_t at : {26, 44, 46, 48, 60})
            lc::StoreLE16(seg.data() + at, 0xFFFF);
        lc::StoreLE16(seg.data() + 218, c.flags);
        lc::StoreLE32(seg.data() + 254, 77);
        const std::size_t linkFrom = c.up ? 54 : 66;
        lc::StoreLE16(seg.data() + linkFrom, 9);
        lc::StoreLE32(seg.data() + linkFrom + 2, 1234);
        Bytes out(kNewObjectSize, 0xEE);
        EXPECT_EQ(RelayoutSegment(&ctx, seg.data(), out.data()), c.want);
        EXPECT_EQ(W32(out, 254), 77);
        if (c.want == kErrObjectKindUnknown) {
            EXPECT_EQ(out[1], 0x10) << "bits 8-11 cleared, bit 12 set";
            continue;
        }
        EXPECT_EQ(static_cast<std::uint16_t>(W16(out, 218)), c.wantFlags);
        if (c.kind == 1) {
            const std::size_t linkTo = c.up ? 66 : 54;
            EXPECT_EQ(W16(out, linkTo), 9);
            EXPECT_EQ(W32(out, linkTo + 2), 1234);
            EXPECT_EQ(W16(out, 46), -1);
        }
    }
}

// A plain text block with an implicit transform (-2) opens with the base rectangle of that
// transform: its extents turned and centred, its corner the bounds' right top.
TEST_F(SaveAs60Test, PlainTextBlocksWithAnImplicitTransformGetItsRectangle)
{
    const HSTORE store = Keep(NewStore(true, true));
    for (const std::int32_t transform : {-2, -1, 0}) {
        SCOPED_TRACE(transform);
        ConvContext ctx;
        ctx.source = store;
        ctx.target = store;
        ctx.targetVersion = 0x8632;
        Bytes seg(kNewObjectSize, 0);
        seg[0] = 1;
        for (std::size_t at : {26, 44})
            lc::StoreLE16(seg.data() + at, 0xFFFF);
        for (const auto& [at, value] : {std::pair<std::size_t, std::int16_t>{6, 100}, {8, 0},
                                        {10, 140}, {12, 200}})
            lc::StoreLE16(seg.data() + at, static_cast<std::uint16_t>(value));
        lc::StoreLE32(seg.data() + 28, static_cast<std::uint32_t>(transform));
        Bytes out(kNewObjectSize, 0xEE);
        ASSERT_EQ(RelayoutSegment(&ctx, seg.data(), out.data()), lc::kNoErr);
        EXPECT_EQ(W32(out, 28), transform);
        const std::vector<std::int16_t> base = {W16(out, 54), W16(out, 56), W16(out, 58),
                                                W16(out, 60), W16(out, 62), W16(out, 64)};
        if (transform == -2) {
            EXPECT_EQ(base, (std::vector<std::int16_t>{-100, -20, 100, 20, 140, 0}));
        } else {
            EXPECT_EQ(base, std::vector<std::int16_t>(6, 0));
        }
    }
}

// Damaged plain stores are refused before anything is read past: two document records, or a
// document record of the extended size.
TEST_F(SaveAs60Test, DamagedPlainStoresAreRefused)
{
    for (const bool two : {true, false}) {
        SCOPED_TRACE(two ? "two document records" : "an extended-size document record");
        // Two records in the plain layout, or one of the extended size.
        STOREDESC desc;
        ASSERT_EQ(InitStoreDesc(&desc, false, !two), lc::kNoErr);
        HSTORE source = 0;
        ASSERT_EQ(FSCreateStore(&desc, &source), lc::kNoErr);
        FreeStoreDesc(&desc);
        Keep(source);
        const Bytes doc(two ? kPlainDocSize : kDefaultsRecordSize, 0);
        NewListOf(source, kDefaultsRecordType, two ? std::vector<Bytes>{doc, doc} : std::vector<Bytes>{doc});
        const HSTORE target = Keep(NewStore(true, true));
        EXPECT_EQ(ConvertFrom650(source, target), kErrNotConvertible);
        HSTORELIST list = 0;
        ASSERT_EQ(FSOpenList(target, FSRootListId(target), 0, &list), lc::kNoErr);
        EXPECT_EQ(FSGetListElementCount(list), 0u) << "no document record is made";
        EXPECT_EQ(FSCloseList(list), lc::kNoErr);
    }
}

// The fuzz target's corpus holds the writers' files of the built publication beside the
// builder's own (LC_WRITE_CONVERT_SEEDS=<folder> writes them anew).
TEST_F(SaveAs60Test, FuzzSeedsHoldTheWritersFiles)
{
    const char* folder = std::getenv("LC_WRITE_CONVERT_SEEDS");
    for (const OlderForm form : kForms) {
        const std::string name = form == OlderForm::Variant60 ? "saved-variant"
                                 : form == OlderForm::Plain60 ? "saved-plain"
                                                              : "saved-current-plain";
        SCOPED_TRACE(name);
        const HSTORE current = Current(Old60Options{});
        HSTORE older = 0;
        if (form == OlderForm::PlainCurrent) {
            ASSERT_EQ(BuildSaveAsPlainStore(current, &older), lc::kNoErr);
            Keep(older);
        } else {
            older = SaveAs(current, form == OlderForm::Variant60);
        }
        Bytes image;
        ASSERT_EQ(Old60StoreImage(older, &image), lc::kNoErr);
        const std::string path = std::string(folder ? folder : "fuzz/corpus") + "/" + name;
        if (folder)
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(image.data()),
                       static_cast<std::streamsize>(image.size()));
        std::ifstream in(path, std::ios::binary);
        const Bytes kept{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(kept, image) << "the seed " << path << " is not the writer's file";
    }
}

// A target in a folder that does not exist: the failure is shown and answered, nothing is made.
TEST_F(SaveAs60Test, ATargetInAMissingFolderWritesNothing)
{
    const HSTORE current = Current(Old60Options{});
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("saveas60_missing_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    const std::string path = (folder / "brochure.lc6").string();
    _FILESPEC file{};
    ASSERT_EQ(VMMakeFileSpec(&file, path.c_str(), VMMakeFileType("LC6")), lc::kNoErr);
    file.mark = kFileSpecMark;
    const lc::ErrCode err = WriteSaveAs60File(current, nullptr, false, &file);
    EXPECT_NE(err, lc::kNoErr);
    EXPECT_EQ(TheSeen().alert, kAlertSaveAsWriteFailed);
    EXPECT_EQ(TheSeen().reason, err);
    EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
