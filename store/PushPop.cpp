#include "store/PushPop.h"

#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/StorageCallbacks.h"
#include "store/StoreDescription.h"
#include "store/services/ComposeServices.h"
#include "store/services/HyperlinkServices.h"
#include "store/services/LinkServices.h"
#include "store/services/PaletteServices.h"
#include "store/services/ShellServices.h"
#include "store/services/ToolsServices.h"
#include "store/services/ViewServices.h"

#include "platform/memory/Memory.h"

#include <cstring>

namespace {

struct PushServices {
    const ViewServices* view = nullptr;
    const ShellServices* shell = nullptr;
    const ToolsServices* tools = nullptr;
    const PaletteServices* palettes = nullptr;
    const HyperlinkServices* hyperlinks = nullptr;
    const ComposeServices* compose = nullptr;
    const LinkServices* links = nullptr;
};

lc::ErrCode GetPushServices(PushServices* s)
{
    return GetServices(&s->view, &s->shell, &s->tools, &s->palettes, &s->hyperlinks,
                       &s->compose, &s->links);
}

// The store, list handles and scratch master list of the current state let go of: they belong
// to a state saved aside (or to a store closed under them).
void ForgetStoreHandles()
{
    CurrentPubChange change;
    change->store = 0;
    change->scratchMasterListId = -1;
    change->pageObjects = 0;
    change->masterObjects = 0;
    change->frameContents = 0;
    change->fontList = 0;
    change->colors = 0;
    change->inks = 0;
    change->ruleSets = 0;
}

// The saved block, locked for the length of a scope.
class LockedBlock {
public:
    explicit LockedBlock(HGLOBAL block) : m_block(block) {}
    ~LockedBlock()
    {
        if (m_bytes)
            lc::IgnoreCode(VMUnlockHandle(m_block), "the lock this scope took");
    }
    LockedBlock(const LockedBlock&) = delete;
    LockedBlock& operator=(const LockedBlock&) = delete;

    [[nodiscard]] lc::ErrCode Lock()
    {
        void* bytes = nullptr;
        if (lc::ErrCode err = VMLockHandle(m_block, &bytes); err != lc::kNoErr)
            return err;
        m_bytes = static_cast<std::uint8_t*>(bytes);
        return lc::kNoErr;
    }
    std::uint8_t* Bytes() const { return m_bytes; }
    std::uint32_t Owner() const { return lc::LoadLE32(m_bytes); }
    std::uint8_t* State() const { return m_bytes + 4; }

private:
    HGLOBAL m_block;
    std::uint8_t* m_bytes = nullptr;
};

void FreeBlock(HGLOBAL* saved)
{
    if (*saved)
        lc::IgnoreCode(VMDisposeHandle(*saved), "an unlocked block of ours");
    *saved = 0;
}

// A new saved block naming `owner`, holding the current state. 16385 / 16386 (the block
// freed) when it cannot be had.
lc::ErrCode SaveIntoNewBlock(const PushServices& s, std::uint32_t owner, const std::uint8_t* enter,
                             HGLOBAL* saved)
{
    *saved = 0;
    if (lc::ErrCode err = VMNewHandle(kPushBlockSize, saved); err != lc::kNoErr) {
        *saved = 0;
        return lc::Fail(lc::kErrNoMemory);
    }
    LockedBlock block(*saved);
    if (block.Lock() != lc::kNoErr) {
        FreeBlock(saved);
        return lc::Fail(lc::kErrLockFailed);
    }
    lc::StoreLE32(block.Bytes(), owner);
    s.palettes->switchDocumentState(0, block.State(), enter, 1);
    return lc::kNoErr;
}

// Opens the file of `spec` as a publication store for the walk: the file's newest state, for
// reading and writing when it allows, else read-only (nobody is asked during a walk).
lc::ErrCode OpenPushedStore(_FILESPEC* spec, HSTORE* store)
{
    STOREDESC desc;
    if (lc::ErrCode err = InitStoreDesc(&desc, true, true); err != lc::kNoErr)
        return err;
    const lc::ErrCode err = FSOpenStore(spec, 2, 0, &desc, store, nullptr);
    FreeStoreDesc(&desc);
    return err;
}

lc::ErrCode PushPubByFile(const PushServices& s, _FILESPEC* spec, HGLOBAL* saved)
{
    // Open in a window: its saved state is swapped in.
    std::uint32_t pub = 0;
    if (s.shell->countOpenPubs() > 1 && s.shell->findPubWindowByFile(spec, &pub)) {
        const std::uint8_t* enter = s.shell->pubStateBlock(pub);
        if (!enter)
            return lc::Fail(lc::kErrBadHandle);
        return SaveIntoNewBlock(s, pub, enter, saved);
    }

    std::int16_t fileState = 0;
    if (s.links->getSpecFileState(spec, &fileState) != lc::kNoErr)
        return lc::Fail(kErrPushFileUnreachable);
    ClearSpecStorage(spec);
    if (lc::ErrCode err = SaveIntoNewBlock(s, 0, nullptr, saved); err != lc::kNoErr)
        return err;
    // The handles of the state left belong to its store and stay open with it; the block
    // brings them back at the pop.
    ForgetStoreHandles();
    HSTORE store = 0;
    lc::ErrCode err = OpenPushedStore(spec, &store);
    if (err == lc::kNoErr && s.hyperlinks->openHyperContentPools() != 0)
        err = lc::Fail(kErrPushHyperContent);
    if (err == lc::kNoErr) {
        // A template stays a template; every other file is a publication.
        const bool isTemplate = std::memcmp(spec->fileType, "T65", 4) == 0;
        std::memcpy(spec->fileType, isTemplate ? "T65" : "G65", 4);
        err = MakeStoreCurrent(store, 0);
        if (err == lc::kNoErr)
            err = s.links->refreshLinkRecords(1, spec);
        if (err != lc::kNoErr && CurrentPub().store == store) {
            // Entered (or partly): leave the page without writing anything back.
            std::int16_t toolState = s.tools->toolState();
            lc::IgnoreCode(SavePageRecord(&toolState), "the store is closed unsaved next");
            s.view->closeTargetDevice();
            s.hyperlinks->selectHyperContentPub(0);
        }
    }
    if (err != lc::kNoErr) {
        if (store)
            lc::IgnoreCode(FSCloseStore(store, 1), "closed unsaved, the file as it was");
        ForgetStoreHandles();
        {
            LockedBlock block(*saved);
            if (block.Lock() == lc::kNoErr)
                s.palettes->switchDocumentState(0, nullptr, block.State(), 1);
        }
        FreeBlock(saved);
        return err;
    }
    return lc::kNoErr;
}

lc::ErrCode PopPubByFile(const PushServices& s, HSTORE store, std::int16_t saveChanges,
                         HGLOBAL* saved)
{
    LockedBlock block(*saved);
    if (block.Lock() != lc::kNoErr) {
        FreeBlock(saved);
        return lc::Fail(lc::kErrLockFailed);
    }
    if (block.Owner() != 0) {
        s.palettes->switchDocumentState(0, s.shell->pubStateBlock(block.Owner()), block.State(),
                                        1);
        return lc::kNoErr;
    }

    // Opened by the push: released into its store and closed.
    lc::ErrCode err = lc::kNoErr;
    {
        const HSTORE before = CurrentPub().store;
        CurrentPubChange()->store = store;
        if (s.hyperlinks->closeHyperContentPub(saveChanges) != 0)
            err = lc::Fail(kErrPushHyperContent);
        CurrentPubChange()->store = before;
    }
    if (err == lc::kNoErr)
        err = s.links->refreshLinkRecords(2, nullptr);
    if (err == lc::kNoErr)
        err = ReleaseCurrentStore();
    if (err == lc::kNoErr && saveChanges && FSHasChanges(store))
        err = FSSaveStore(store, 1, 0);
    // Closed either way: a pop that fails leaves no store open and no file locked.
    const lc::ErrCode closed = FSCloseStore(store, err == lc::kNoErr ? 0 : 1);
    if (err != lc::kNoErr)
        ForgetStoreHandles();
    s.palettes->switchDocumentState(0, nullptr, block.State(), 1);
    return err != lc::kNoErr ? err : closed;
}

}  // namespace

lc::ErrCode MakeStoreCurrent(HSTORE store, std::int16_t refresh)
{
    PushServices s;
    if (lc::ErrCode err = GetPushServices(&s); err != lc::kNoErr)
        return err;
    CurrentPubChange()->store = store;
    s.hyperlinks->selectHyperContentPub(1);
    if (lc::ErrCode err = LoadPubStateRecord(); err != lc::kNoErr)
        return err;
    s.compose->checkFontList(0);
    s.view->openDisplayDevice();
    if (refresh)
        s.view->placePageIconBar(0);
    const DEFAULTSREC& settings = CurrentPub().settings;
    return OpenPageLists(settings.currentPage, refresh, refresh, IsOnMasterPage(settings) ? 1 : 0,
                         1);
}

lc::ErrCode ReleaseCurrentStore()
{
    PushServices s;
    if (lc::ErrCode err = GetPushServices(&s); err != lc::kNoErr)
        return err;
    std::int16_t toolState = s.tools->toolState();
    s.tools->exitToolMode(toolState);
    toolState = s.tools->toolState();
    if (lc::ErrCode err = SavePageRecord(&toolState); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = WriteDocumentRecord(); err != lc::kNoErr) {
        const DEFAULTSREC& settings = CurrentPub().settings;
        lc::IgnoreCode(OpenPageLists(settings.currentPage, 0, 0, IsOnMasterPage(settings) ? 1 : 0,
                                     1),
                       "the write's code is the answer");
        return err;
    }
    s.view->closeTargetDevice();
    s.hyperlinks->selectHyperContentPub(0);
    CurrentPubChange()->store = 0;
    return lc::kNoErr;
}

lc::ErrCode PushCurrentPub(std::int16_t byStore, std::int16_t refresh, HSTORE store,
                           _FILESPEC* spec, std::int16_t /*openArg*/,
                           std::int32_t paintSuppression, HGLOBAL* saved, std::int16_t /*unused*/)
{
    PushServices s;
    if (lc::ErrCode err = GetPushServices(&s); err != lc::kNoErr)
        return err;
    if (!byStore && (!spec || !saved))
        return lc::Fail(lc::kErrRefused);
    s.view->setPaintSuppressed(paintSuppression);

    if (byStore) {
        if (lc::ErrCode err = MakeStoreCurrent(store, refresh); err != lc::kNoErr) {
            if (CurrentPub().store == store) {
                // The page lists are closed by a failed entry; the store stays its caller's.
                s.view->closeTargetDevice();
                s.hyperlinks->selectHyperContentPub(0);
                CurrentPubChange()->store = 0;
            }
            return err;
        }
    } else if (lc::ErrCode err = PushPubByFile(s, spec, saved); err != lc::kNoErr) {
        return err;
    }

    if (s.tools->toolState() == 1)
        s.tools->setToolState(6);
    if (refresh && (CurrentPub().settings.bookIndexOptions & kBookKeepView) == 0) {
        s.view->updateSelectionCenter();
        const PageRecord& page = CurrentPub().page;
        s.view->setViewSize(static_cast<std::int16_t>(lc::LoadLE16(PageBytes(page) + 4)),
                            static_cast<std::int16_t>(lc::LoadLE16(PageBytes(page) + 6)), 0);
    }
    return lc::kNoErr;
}

lc::ErrCode PopCurrentPub(std::int16_t byStore, HSTORE store, std::int16_t saveChanges,
                          std::int16_t /*unused1*/, HGLOBAL* saved, std::int16_t /*unused2*/)
{
    PushServices s;
    if (lc::ErrCode err = GetPushServices(&s); err != lc::kNoErr)
        return err;
    if (byStore)
        return ReleaseCurrentStore();
    if (!saved || !*saved)
        return lc::Fail(lc::kErrRefused);
    const lc::ErrCode err = PopPubByFile(s, store, saveChanges, saved);
    FreeBlock(saved);
    return err;
}
