// Copies of embedded and linked objects through the copy engine's clipboard slots: each pasted
// copy has its own link record and its own sub-storage in the pool of the publication it lands
// in, whether that is the original's or another publication's file.
#include "exchange/ole/objects/OleObjects.h"

#include "edit/StyleReformat.h"
#include "edit/clipboard/CopyPaste.h"
#include "edit/clipboard/EditOps.h"
#include "edit/clipboard/TransferBlock.h"
#include "exchange/ExchangeServices.h"
#include "exchange/links/LinkTable.h"
#include "exchange/ole/ObjectPool.h"
#include "platform/memory/FileSpec.h"
#include "store/services/ViewServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"
#include "tools/ToolState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Runs copy and paste on publications in a temporary folder. The clipboard slots are not part of a
// publication and outlast it, which the tests with two publications rely on, so TearDown has to
// empty them.
class OleCopyTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/lc-olecopy-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
        std::ofstream(m_dir + "/a.txt") << "the embedded file";
        ResetEditOps();
    }
    void TearDown() override
    {
        ResetClipboardForTests();
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    // A publication on file `name` with the copy engine, the links and the objects' services.
    void Build(PubFixture* pub, const char* name)
    {
        ASSERT_EQ(pub->BuildOnFile(m_dir + "/" + name), lc::kNoErr);
        ASSERT_EQ(pub->AddLayerAndTransformLists(), lc::kNoErr);
        {
            // The change object lives only in this block, so the edit to the publication is over
            // before the services are registered. The limit is set wide on all sides, leaving room
            // for the pasted copies.
            CurrentPubChange change;
            change->settings.pasteboardLimit = ShortRect{-30000, -20000, 30000, 20000};
        }
        // Build runs twice in the tests with two publications, so these registrations must also
        // succeed when the tables are already there.
        ASSERT_EQ(RegisterEditServices(), lc::kNoErr);
        ASSERT_EQ(RegisterExchangeServices(), lc::kNoErr);
        ASSERT_EQ(RegisterOleObjectServices(), lc::kNoErr);
        // A quiet double of the view serves here, with just the two length conversions replaced: a
        // device length of 10 becomes 30 on the page.
        ViewServices view = servicetest::QuietView();
        view.deviceToPageLengthX = [](std::int32_t length) { return length * 3; };
        view.deviceToPageLengthY = [](std::int32_t length) { return length * 3; };
        ASSERT_EQ(RegisterServices(view), lc::kNoErr);
        CurrentToolState() = 7;   // the pointer with a selection
    }

    // The page objects of the current publication.
    static std::vector<SEGMENT> Objects()
    {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        // The vector is sized from the element count and filled by one read. An empty page skips
        // the read and gives an empty vector.
        std::vector<SEGMENT> out(FSGetListElementCount(ctx.pageObjects));
        if (!out.empty()) {
            EXPECT_EQ(FSReadBytes(ctx.pageObjects, 0, static_cast<std::uint32_t>(out.size()),
                                  out.data()),
                      lc::kNoErr);
        }
        return out;
    }

    // The embedded file's bytes as sub-storage `id` of the current publication's pool keeps
    // them ("\1Ole10Native"); empty when it is not there.
    static bool HasNativeData(std::int32_t id)
    {
        // Opens the pool, the object's sub-storage and the stream in turn, and lets them go in the
        // reverse order. Only the presence of the stream is tested; its bytes are not compared.
        _FILESPEC* spec = FSGetFileSpec(CurrentPub().store);
        if (OpenPubObjectPool(spec) != lc::kNoErr)
            return false;
        HSTORAGE object = 0;
        bool found = false;
        if (OpenObjectStorage(GetPubObjectPool(spec), id, &object) == lc::kNoErr) {
            HSTREAM stream = 0;
            // The escape ends after 01 because O is not a hex digit. A stream inside a storage has
            // to be opened with exclusive sharing.
            found = SUCCEEDED(StorageOpenStream(object, "\x01Ole10Native",
                                                STGM_READ | STGM_SHARE_EXCLUSIVE, &stream));
            if (found) {
                EXPECT_EQ(StreamRelease(stream), S_OK);
            }
            // The sub-storage goes back to the pool while the pool is still open, whether or not
            // the stream was found.
            EXPECT_EQ(ReleaseSubStorage(GetPubObjectPool(spec), object), lc::kNoErr);
        }
        ClosePubObjectPool(spec);
        return found;
    }

    // Inserts the object and selects it alone.
    std::int32_t InsertSelected()
    {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        std::int32_t id = -1;
        EXPECT_EQ(CreateOleObjectFromFile(&ctx, kOleKindFromFile, (m_dir + "/a.txt").c_str(), &id),
                  lc::kNoErr);
        // Element 0 is the new object because the callers insert into a publication just built,
        // with nothing on its page.
        auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(ctx.pageObjects, 0, 0));
        EXPECT_NE(seg, nullptr);
        if (seg) {
            // The flags are written straight into the locked element, so the list and its block
            // must be marked as changed by hand before the lock is released.
            seg->flags |= kSegSelected | kSegShown;
            FSSetListChanged(ctx.pageObjects);
            EXPECT_EQ(FSMarkModified(FSGetListCurrentBlock(ctx.pageObjects)), lc::kNoErr);
            lc::IgnoreCode(FSReleaseElement(ctx.pageObjects), "locked above");
        }
        return id;
    }

    // Each pasted object (after the first `originals`) names a link record of its own whose
    // sub-storage holds the data and draws.
    static void ExpectPastedCopies(std::size_t originals, std::size_t pasted,
                                   std::vector<std::int32_t> ids)
    {
        // ids comes in by value and grows as the loop runs, so a copy is checked against the
        // originals and against the copies before it. With one original and two copies, the second
        // copy's link must differ from both other ids. Pasted objects are expected after the
        // originals in the list.
        const std::vector<SEGMENT> objects = Objects();
        ASSERT_EQ(objects.size(), originals + pasted);
        for (std::size_t i = originals; i < objects.size(); ++i) {
            const SEGMENT& seg = objects[i];
            ASSERT_EQ(GetSegKind(seg), kSegKindEmbedded) << i;
            const std::int32_t link = seg.graphic.linkId;
            ASSERT_NE(link, -1) << i;
            EXPECT_EQ(std::count(ids.begin(), ids.end(), link), 0) << i;
            ids.push_back(link);
            EXPECT_TRUE(HasNativeData(link)) << i;
            std::int32_t width = 0;
            std::int32_t height = 0;
            std::vector<std::uint8_t> rgb;
            EXPECT_EQ(ReadOleObjectPicture(&seg, &width, &height, &rgb), lc::kNoErr) << i;
            EXPECT_EQ(width, 32) << i;
        }
    }

    // A copy of the object and a box as the first program puts it on the system clipboard
    // (with a pool hook that fails when `poolFails`): the block, and the pool file it names in
    // *poolPath (empty for none).
    void CopyObjectAndBox(bool poolFails, std::vector<std::uint8_t>* block, std::string* poolPath)
    {
        // This publication ends with the function, so the block and the pool file are all that the
        // second program gets.
        PubFixture from;
        ASSERT_NO_FATAL_FAILURE(Build(&from, "from.g65"));
        InsertSelected();
        // The box is selected as it is added, and the object was selected before it, so the copy
        // takes both.
        from.AddObject(from.PageObjects(), kSegKindBox, [](SEGMENT* seg) {
            seg->flags |= kSegSelected | kSegShown;
            seg->bounds = ShortRect{100, 200, 300, 400};
        });
        ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
        TransferPoolHooks pool = ProgramPoolHooks();
        if (poolFails)
            pool.writePool = [](const PUBCONTEXT&, const char*) { return lc::Fail(lc::kErrNoMemory); };
        // Success is expected with the failing hook too: a pool that cannot be written costs the
        // object, not the whole block.
        ASSERT_EQ(WriteTransferBlock(*CurrentClipboardSlot(), block, pool), lc::kNoErr);
        _FILESPEC spec{};
        // Copied out because the block is plain bytes with no promised alignment for the struct.
        // The last byte of the path is then set to zero, so it can be read as a string.
        std::memcpy(&spec, block->data() + kTransferPoolSpecAt, sizeof spec);
        spec.path[sizeof spec.path - 1] = '\0';
        *poolPath = spec.path;
        // The other program has clipboard slots of its own.
        ResetClipboardForTests();
    }

    // The second program: publication `to` takes the block onto its clipboard and pastes it.
    void PasteInAnotherProgram(PubFixture* to, const std::vector<std::uint8_t>& block)
    {
        // Build makes this publication the current one, and it has to come first, since
        // PasteObjects takes no publication and works on the current one.
        ASSERT_NO_FATAL_FAILURE(Build(to, "to.g65"));
        bool fetched = false;
        ASSERT_EQ(ReadIntoNextSlot(block.data(), block.size(), &fetched), lc::kNoErr);
        ASSERT_TRUE(fetched);
        ASSERT_EQ(PasteObjects(kPasteNudged, 0, 0), lc::kNoErr);
    }

    std::string m_dir;
};

// Removes a file when the test ends.
struct FileRemover {
    // Filled in by CopyObjectAndBox. When it stays empty, unlink simply fails and nothing is
    // removed. Declared before the second publication, it is destroyed after it, so the pool file
    // is there as long as that publication is.
    std::string path;
    ~FileRemover() { ::unlink(path.c_str()); }
};

TEST_F(OleCopyTest, PastedCopiesInTheSamePublicationGetSubStoragesOfTheirOwn)
{
    PubFixture pub;
    ASSERT_NO_FATAL_FAILURE(Build(&pub, "pub.g65"));
    const std::int32_t original = InsertSelected();
    ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
    // Two pastes from one copy: the slot must serve again, and the second paste must not reuse the
    // first one's sub-storage.
    ASSERT_EQ(PasteObjects(kPasteNudged, 0, 0), lc::kNoErr);
    ASSERT_EQ(PasteObjects(kPasteNudged, 0, 0), lc::kNoErr);
    ASSERT_NO_FATAL_FAILURE(ExpectPastedCopies(1, 2, {original}));
    EXPECT_TRUE(HasNativeData(original)) << "the original keeps its own";
}

TEST_F(OleCopyTest, APasteIntoAnotherPublicationCarriesTheDataIntoItsFile)
{
    std::int32_t original = -1;
    {
        // The source publication is gone before the next is built, so the data can come only from
        // the clipboard slot.
        PubFixture from;
        ASSERT_NO_FATAL_FAILURE(Build(&from, "from.g65"));
        original = InsertSelected();
        ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
    }
    PubFixture to;
    ASSERT_NO_FATAL_FAILURE(Build(&to, "to.g65"));
    ASSERT_EQ(PasteObjects(kPasteNudged, 0, 0), lc::kNoErr);
    // No id is ruled out here: link ids belong to their own publication, so the copy may carry the
    // same number as the original did in the other file.
    ASSERT_NO_FATAL_FAILURE(ExpectPastedCopies(0, 1, {}));
    (void)original;
}

TEST_F(OleCopyTest, ACopyGoesToAnotherProgramWithItsObjectsThroughTheTransferBlock)
{
    std::vector<std::uint8_t> block;
    FileRemover pool;
    ASSERT_NO_FATAL_FAILURE(CopyObjectAndBox(false, &block, &pool.path));
    ASSERT_TRUE(IsClipboardPoolFile(pool.path)) << pool.path;
    PubFixture to;
    ASSERT_NO_FATAL_FAILURE(PasteInAnotherProgram(&to, block));
    std::vector<SEGMENT> objects = Objects();
    ASSERT_EQ(objects.size(), 2u);
    // The order in which the two objects arrive is not fixed by this test, so the embedded one is
    // moved to the front before the checks.
    if (GetSegKind(objects[0]) != kSegKindEmbedded)
        std::swap(objects[0], objects[1]);
    EXPECT_EQ(GetSegKind(objects[1]), kSegKindBox);
    ASSERT_EQ(GetSegKind(objects[0]), kSegKindEmbedded);
    EXPECT_TRUE(HasNativeData(objects[0].graphic.linkId));
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> rgb;
    EXPECT_EQ(ReadOleObjectPicture(&objects[0], &width, &height, &rgb), lc::kNoErr);
    EXPECT_EQ(width, 32);
}

TEST_F(OleCopyTest, APoolFileThatDoesNotReadLeavesTheOtherProgramsSlotEmpty)
{
    std::vector<std::uint8_t> block;
    FileRemover pool;
    ASSERT_NO_FATAL_FAILURE(CopyObjectAndBox(false, &block, &pool.path));
    ASSERT_TRUE(IsClipboardPoolFile(pool.path)) << pool.path;
    // The file stays in place under the name the block gives, but its contents are replaced, so it
    // can be found and yet not opened as a pool.
    std::ofstream(pool.path, std::ios::trunc) << "not a compound file";
    PubFixture to;
    ASSERT_NO_FATAL_FAILURE(Build(&to, "to.g65"));
    // Starts as true, so the false expected below must have been set by the call.
    bool fetched = true;
    EXPECT_EQ(ReadIntoNextSlot(block.data(), block.size(), &fetched), kErrOleSourceUnreadable);
    EXPECT_FALSE(fetched);
    // The code the paste returns is left open; what counts is that nothing reaches the page.
    lc::IgnoreCode(PasteObjects(kPasteNudged, 0, 0), "nothing to paste");
    EXPECT_TRUE(Objects().empty());
}

TEST_F(OleCopyTest, APoolThatCannotBeWrittenLeavesTheObjectOutAndTheRestGoes)
{
    std::vector<std::uint8_t> block;
    FileRemover pool;
    // With the pool hook failing, the block must name no file, and the paste must bring the box
    // alone.
    ASSERT_NO_FATAL_FAILURE(CopyObjectAndBox(true, &block, &pool.path));
    EXPECT_TRUE(pool.path.empty()) << "no pool file named";
    PubFixture to;
    ASSERT_NO_FATAL_FAILURE(PasteInAnotherProgram(&to, block));
    const std::vector<SEGMENT> objects = Objects();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(GetSegKind(objects[0]), kSegKindBox);
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    // A publication without links may have no link list at all, shown by -1 or 0, and then there
    // is nothing to count. When the list exists it must be empty.
    if (ctx.linkListId != -1 && ctx.linkListId != 0) {
        HSTORELIST links = 0;
        ASSERT_EQ(FSOpenList(ctx.store, ctx.linkListId, 0, &links), lc::kNoErr);
        EXPECT_EQ(FSGetListElementCount(links), 0u) << "no link record without its object";
        EXPECT_EQ(FSCloseList(links), lc::kNoErr);
    }
}

}  // namespace
