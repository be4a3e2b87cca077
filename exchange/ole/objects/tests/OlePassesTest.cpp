// The objects' side of save, close and revert: a deleted object's sub-storage stays in the
// file until the next save (so an undone deletion finds it) and goes then; a revert or close
// keeps it; a new object that takes a deleted one's id starts clean; the private files made
// for a publication go with it.
#include "exchange/ole/objects/OlePasses.h"

#include "exchange/ExchangeServices.h"
#include "exchange/links/LinkTable.h"
#include "exchange/ole/ObjectPool.h"
#include "exchange/ole/objects/OleObjects.h"
#include "platform/memory/FileSpecOps.h"
#include "platform/plugmgr/EventDispatch.h"
#include "store/SaveClose.h"
#include "store/StorageCallbacks.h"
#include "store/StoreDescription.h"
#include "store/services/LinkServices.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class OlePassesTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/lc-passes-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
        std::ofstream(m_dir + "/a.txt") << "first file";
        std::ofstream(m_dir + "/b.txt") << "second file";
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    // A publication on a file with the real link store and the passes chained in.
    void Build(PubFixture* pub)
    {
        ASSERT_EQ(pub->BuildOnFile(m_dir + "/pub.g65"), lc::kNoErr);
        ASSERT_EQ(pub->AddLayerAndTransformLists(), lc::kNoErr);
        ASSERT_EQ(RegisterLinkServices(), lc::kNoErr);
        ASSERT_EQ(RegisterOleObjectPasses(), lc::kNoErr);
    }
    std::int32_t Insert(const char* name)
    {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        std::int32_t id = -1;
        EXPECT_EQ(CreateOleObjectFromFile(&ctx, kOleKindFromFile, (m_dir + "/" + name).c_str(), &id),
                  lc::kNoErr);
        return id;
    }
    static const LinkServices& Links()
    {
        const LinkServices* links = nullptr;
        EXPECT_EQ(GetServices(&links), lc::kNoErr);
        return *links;
    }
    // The sub-storages of the current publication's pool.
    static std::vector<std::string> PoolNames()
    {
        _FILESPEC* spec = FSGetFileSpec(CurrentPub().store);
        std::vector<std::string> names;
        if (OpenPubObjectPool(spec) != lc::kNoErr)
            return names;
        std::vector<StorageElementInfo> elements;
        EXPECT_EQ(StorageEnumElements(GetPubObjectPool(spec), &elements), S_OK);
        for (const StorageElementInfo& e : elements)
            names.push_back(e.name);
        ClosePubObjectPool(spec);
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string Name(std::int32_t id) { return std::to_string(id); }

    std::string m_dir;
};

TEST_F(OlePassesTest, ADeletedObjectsDataWaitsForTheSaveAndGoesThen)
{
    PubFixture pub;
    Build(&pub);
    const std::int32_t kept = Insert("a.txt");
    const std::int32_t deleted = Insert("b.txt");
    ASSERT_GE(kept, 0);
    ASSERT_GE(deleted, 0);
    EXPECT_FALSE(TakePoolChanged(false));

    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    ASSERT_EQ(Links().deleteLink(&ctx, deleted), lc::kNoErr);
    EXPECT_TRUE(TakePoolChanged(true));
    EXPECT_EQ(DeferredOleObjects(pub.Store()), (std::vector<std::int32_t>{deleted}));
    EXPECT_EQ(PoolNames(), (std::vector<std::string>{Name(kept), Name(deleted)}))
        << "kept until the save, for an undo";

    _FILESPEC target = *FSGetFileSpec(pub.Store());
    ASSERT_EQ(Links().notifyLinksManager(kLinksEventSaving, &target), lc::kNoErr);
    EXPECT_EQ(PoolNames(), (std::vector<std::string>{Name(kept)}));
    EXPECT_TRUE(DeferredOleObjects(pub.Store()).empty());
    ASSERT_EQ(pub.SaveToFile(), lc::kNoErr);
    EXPECT_EQ(PoolNames(), (std::vector<std::string>{Name(kept)})) << "and stays gone in the file";
}

TEST_F(OlePassesTest, RevertAndCloseKeepTheDataTheFileStillNames)
{
    PubFixture pub;
    Build(&pub);
    const std::int32_t first = Insert("a.txt");
    const std::int32_t second = Insert("b.txt");
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    for (const std::int16_t event : {kLinksEventReverting, kLinksEventClosing}) {
        ASSERT_EQ(Links().deleteLink(&ctx, event == kLinksEventClosing ? first : second),
                  lc::kNoErr);
        ASSERT_EQ(DeferredOleObjects(pub.Store()).size(), 1u);
        ASSERT_EQ(Links().notifyLinksManager(event, nullptr), lc::kNoErr);
        EXPECT_TRUE(DeferredOleObjects(pub.Store()).empty()) << event;
    }
    _FILESPEC target = *FSGetFileSpec(pub.Store());
    ASSERT_EQ(Links().notifyLinksManager(kLinksEventSaving, &target), lc::kNoErr);
    EXPECT_EQ(PoolNames(), (std::vector<std::string>{Name(first), Name(second)}));
}

TEST_F(OlePassesTest, TheDeferredListHasNoLimit)
{
    PubFixture pub;
    Build(&pub);
    std::vector<std::int32_t> ids;
    for (int i = 0; i < 120; ++i)
        ids.push_back(Insert("a.txt"));
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    for (const std::int32_t id : ids)
        ASSERT_EQ(Links().deleteLink(&ctx, id), lc::kNoErr);
    EXPECT_EQ(DeferredOleObjects(pub.Store()), ids);
    _FILESPEC target = *FSGetFileSpec(pub.Store());
    ASSERT_EQ(Links().notifyLinksManager(kLinksEventSaving, &target), lc::kNoErr);
    EXPECT_TRUE(PoolNames().empty());
}

TEST_F(OlePassesTest, APublicationClosedUnsavedTakesItsPrivateFilesWithIt)
{
    // Private folders are made here, and the viewer is a stand-in that only says it started.
    const std::string bin = m_dir + "/bin";
    fs::create_directory(bin);
    std::ofstream(bin + "/xdg-open") << "#!/bin/sh\nexit 0\n";
    fs::permissions(bin + "/xdg-open", fs::perms::owner_all);
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    const char* oldTmp = std::getenv("TMPDIR");
    const std::string savedTmp = oldTmp ? oldTmp : "";
    ::setenv("PATH", (bin + ":" + savedPath).c_str(), 1);
    ::setenv("TMPDIR", m_dir.c_str(), 1);
    const auto privateFolders = [this] {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(m_dir))
            count += entry.path().filename().string().rfind("lc-", 0) == 0;
        return count;
    };

    PubFixture pub;
    Build(&pub);
    const std::int32_t id = Insert("a.txt");
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    std::string opened;
    const lc::ErrCode verb = RunOleObjectVerb(&ctx, id, 0, &opened);
    // The private pool of a publication that has no file yet stands in for the file's.
    _FILESPEC untitled{};
    ASSERT_EQ(OpenOrCreatePubObjectPool(&untitled), lc::kNoErr);
    _FILESPEC* own = FSGetFileSpec(pub.Store());
    const HSTORAGE filePool = GetPubObjectPool(own);
    SetSpecPool(own, GetPubObjectPool(&untitled));
    ::setenv("PATH", savedPath.c_str(), 1);
    if (oldTmp)
        ::setenv("TMPDIR", savedTmp.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    ASSERT_EQ(verb, lc::kNoErr);
    ASSERT_TRUE(fs::exists(opened));
    EXPECT_EQ(privateFolders(), 2) << "the private pool and the viewer's copy";

    // The fixture's publication is in no list of open ones: after its close events it counts
    // as closed.
    LCSetupAndDispatchEvent(kEventBeforeClose, nullptr);
    LCSetupAndDispatchEvent(kEventAfterClose, nullptr);
    EXPECT_EQ(privateFolders(), 0);
    SetSpecPool(own, filePool);
}

}  // namespace

namespace {

// A publication's first save carries its private pool into the new file; the private one goes
// then, at the next use of the file's pool or at the latest when the publication closes.
TEST_F(OlePassesTest, TheFirstSaveLetsThePrivatePoolGo)
{
    const char* oldTmp = std::getenv("TMPDIR");
    const std::string savedTmp = oldTmp ? oldTmp : "";
    ::setenv("TMPDIR", m_dir.c_str(), 1);
    const auto privateFolders = [this] {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(m_dir))
            count += entry.path().filename().string().rfind("lc-pool-", 0) == 0;
        return count;
    };
    for (const bool closeAtOnce : {false, true}) {
        SCOPED_TRACE(closeAtOnce ? "closed after the save" : "its pool used after the save");
        const std::string path = m_dir + (closeAtOnce ? "/closed.g65" : "/used.g65");
        {
            PubFixture pub;
            ASSERT_EQ(pub.Build(), lc::kNoErr);
            ASSERT_EQ(pub.AddLayerAndTransformLists(), lc::kNoErr);
            ASSERT_EQ(RegisterLinkServices(), lc::kNoErr);
            ASSERT_EQ(RegisterOleObjectPasses(), lc::kNoErr);
            ASSERT_EQ(RegisterExchangeServices(), lc::kNoErr);
            ASSERT_EQ(RegisterStorageCallbacks(), lc::kNoErr);
            // The fixture's publication without a file has no state record to name lists in.
            std::int16_t links = -1;
            ASSERT_EQ(FSNewList(pub.Store(), 16, &links), lc::kNoErr);
            CurrentPubChange()->settings.linkListId = links;
            const std::int32_t id = Insert("a.txt");
            ASSERT_NE(id, -1);
            EXPECT_EQ(privateFolders(), 1);

            _FILESPEC target{};
            ASSERT_EQ(MakeFileSpec(&target, path.c_str(), VMMakeFileType("G65")), 1);
            ASSERT_EQ(FSCopyStoreTo(pub.Store(), StoreCopyCallback, &target, path.c_str()),
                      lc::kNoErr);
            _FILESPEC* own = FSGetFileSpec(pub.Store());
            if (closeAtOnce) {
                LCSetupAndDispatchEvent(kEventBeforeClose, nullptr);
                LCSetupAndDispatchEvent(kEventAfterClose, nullptr);
            } else {
                // The object is in the file's own pool.
                ASSERT_EQ(OpenPubObjectPool(own), lc::kNoErr);
                HSTORAGE object = 0;
                EXPECT_EQ(OpenObjectStorage(GetPubObjectPool(own), id, &object), lc::kNoErr);
                EXPECT_EQ(ReleaseSubStorage(GetPubObjectPool(own), object), lc::kNoErr);
                ClosePubObjectPool(own);
            }
            EXPECT_EQ(privateFolders(), 0);
        }
        EXPECT_EQ(UnregisterStorageCallbacks(), lc::kNoErr);
    }
    if (oldTmp)
        ::setenv("TMPDIR", savedTmp.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

}  // namespace
