// Revert and reopen of the current publication: the store is closed and opened again from the
// same file, keeping the publication's window, entry and stories, which are rebound to the
// new store handle (ReplacePubEntryStore).
//
//   revert:  store closed, its changes and any intermediate commit of them dropped ->
//            OpenPubStore from the file's last real save -> entry rebound -> prepared ->
//            on its page again
//   reopen:  store closed with 1 (its file keeps its intermediate commit; what changed since
//            is dropped) -> FSOpenStore in retry mode 2 (the newest commit) -> entry
//            rebound -> prepared -> on its page again
//
// Once the old store is closed there is no way back: a failure of the open or the rebuild
// shows its alert and closes the publication (AbandonRebuild): its entry, under whichever
// store it is by then, the new store when one was opened, and its window. The state then names
// neither store; with no publication left it holds the defaults again and the tools are reset
// (ResetIfNoPubs). Before that point a failure leaves the publication as it was. SaveRevertFaultTest fails each store
// call and allocation in turn and finds one of the two.
#include "store/SaveClose.h"

#include "store/NewOpen.h"
#include "store/OpenPubList.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/PrivateData.h"
#include "store/PubDocument.h"
#include "store/StorageCallbacks.h"
#include "store/StoreDescription.h"
#include "store/services/ColorServices.h"
#include "store/services/HyperlinkServices.h"
#include "store/services/LinkServices.h"
#include "store/services/PaletteServices.h"
#include "store/services/PluginServices.h"
#include "store/services/ShellServices.h"
#include "store/services/TextServices.h"
#include "store/services/ToolsServices.h"

#include "platform/plugmgr/EventDispatch.h"

namespace {


struct RevertTables {
    const ShellServices* shell = nullptr;
    const ToolsServices* tools = nullptr;
    const HyperlinkServices* hyper = nullptr;
    const LinkServices* links = nullptr;
    const PaletteServices* palettes = nullptr;
    const PluginServices* plugins = nullptr;
    const TextServices* text = nullptr;
    const ColorServices* color = nullptr;
};

lc::ErrCode GetRevertTables(RevertTables* t)
{
    return GetServices(&t->shell, &t->tools, &t->hyper, &t->links, &t->palettes, &t->plugins,
                       &t->text, &t->color);
}

// The palettes that show the publication's lists, shown again for the new store: the style
// menu and palette on the new style name list, the colours palette on the new colour array,
// the master-pages and layers palettes, and the control palette.
void RefreshPubPalettes(const RevertTables& t)
{
    const DocumentState& g = CurrentPub();
    t.text->rebindStyleNameList(g.tempListHandles[kTempStyleNames]);
    lc::IgnoreCode(t.color->reloadColorList(g.tempListHandles[kTempColorArray]),
                   "the colours palette shows the colours again at its next refresh");
    t.palettes->redrawColorsPalette();
    t.palettes->syncMasterPaletteToPage();
    t.color->bindLayersPalette(g.store, g.settings.layerListId);
    t.palettes->refreshControlPalette();
}

// The page the publication is on, to come back to after the rebuild or a failure.
struct PageAt {
    std::int16_t page;
    std::int16_t master;
};

PageAt CurrentPageAt()
{
    return {CurrentPub().settings.currentPage,
            static_cast<std::int16_t>(IsOnMasterPage(CurrentPub().settings) ? 1 : 0)};
}

// The current page's record written before the store is let go. A failure is shown and
// the publication is put back on its page, as it was.
lc::ErrCode LeavePage(const RevertTables& t, std::int16_t* toolState, PageAt at)
{
    const lc::ErrCode err = SavePageRecord(toolState);
    if (err == lc::kNoErr)
        return lc::kNoErr;
    t.shell->errorAlertWithReason(kAlertRecordsNotWritten, err);
    lc::IgnoreCode(OpenPageLists(at.page, 0, 1, at.master, 1),
                   "the page record's code is answered");
    return err;
}

// The rebuilt publication on its page again, with its hyper content and view options.
lc::ErrCode ShowRebuiltPage(const RevertTables& t, PageAt at)
{
    if (lc::ErrCode err = OpenPageLists(at.page, 0, 1, at.master, 1); err != lc::kNoErr)
        return err;
    if (t.hyper->openHyperContentPools() != 0)
        t.shell->errorAlert(kErrHyperContentOpen);
    RefreshViewOptions();
    return lc::kNoErr;
}

// How a store is let go before its file is opened again.
struct LetGo {
    std::int16_t linksEvent;   // what the links manager is told before the store goes
    bool releasePData;         // the private-data manager's lists closed before the store
    std::int16_t closeMode;    // FSCloseStore's: 0 drops an intermediate commit, 1 keeps it
};
// Revert: the changes are dropped and so is an intermediate commit of them in the file,
// which would otherwise come back at the next open as work to recover.
constexpr LetGo kLetGoForRevert{kLinksEventReverting, false, 0};
// Reopen: the file keeps its intermediate commit, which the reopen reads.
constexpr LetGo kLetGoForReopen{kLinksEventReopening, true, 1};

// Lets go of `store`, the current one: its scratch lists, hyper content and dependents
// first, then the store itself. `spec` comes in as a copy of the store's spec and leaves
// without the old store's storage, ready to open the file again. From here there is no way
// back to the old store.
void LetGoOfStore(const RevertTables& t, HSTORE store, const LetGo& how, _FILESPEC* spec)
{
    ReleaseTempPubLists();
    lc::IgnoreCode(static_cast<lc::ErrCode>(t.hyper->closeHyperContentPub(0)),
                   "what the store holds is dropped or already in its file");
    lc::IgnoreCode(t.links->notifyLinksManager(how.linksEvent, spec),
                   "the links are read again once the file is open again");
    lc::IgnoreCode(FlushOpenPubFiles(), "the dependents are told; the store goes anyway");
    if (how.releasePData)
        if (PDataManager* pdata = FindPDataManager())
            lc::IgnoreCode(pdata->ReleasePDataLists(store), "its lists are closed either way");
    lc::IgnoreCode(FSCloseStore(store, how.closeMode),
                   "the store closes even when its write fails");
    CurrentPubChange()->store = 0;
    ClearSpecStorage(spec);
}

// The end of a rebuild that failed after the old store was let go: there is no way back, so
// the alert is shown and the publication goes, with its entry (under the old store until it
// was rebound to the new one), the new store when one was opened (fresh 0 when the file
// could not be opened again) and its window. Answers `err`.
lc::ErrCode AbandonRebuild(const RevertTables& t, HSTORE old, HSTORE fresh, std::int16_t alert,
                           lc::ErrCode err, std::int16_t* toolState)
{
    t.shell->errorAlertWithReason(alert, err);
    // Its content, links and window are closed as those of the publication the state names:
    // while no new store was opened, that is the old one's handle.
    if (fresh == 0)
        CurrentPubChange()->store = old;
    lc::IgnoreCode(static_cast<lc::ErrCode>(t.hyper->closeHyperContentPub(0)),
                   "the publication goes; nothing of it is kept");
    ReleaseTempPubLists();
    lc::IgnoreCode(t.links->notifyLinksManager(kLinksEventClosing, nullptr),
                   "the publication goes");
    // The entry goes before the count of open publications decides the tool state below.
    const HSTORE listed = fresh != 0 && FindOpenPub(fresh) ? fresh : old;
    lc::IgnoreCode(ClosePubEntry(listed), "the entry is gone whenever one was found");
    if (fresh != 0)
        lc::IgnoreCode(FSCloseStore(fresh, 0), "the store closes even when its write fails");
    if (CurrentPub().store == fresh || CurrentPub().store == old)
        CurrentPubChange()->store = 0;
    t.shell->closePubWindow();
    t.shell->activatePreviousWindow();
    ResetIfNoPubs(toolState);
    return err;
}

// Marks the store's spec as naming no file of its own again when it did before.
void KeepNoOwnFile(bool noOwnFile)
{
    if (!noOwnFile)
        return;
    if (_FILESPEC* spec = FSGetFileSpec(CurrentPub().store))
        spec->flags = static_cast<std::uint8_t>(spec->flags | kSpecNoOwnFile);
}

}  // namespace

lc::ErrCode RevertPub(std::int16_t* toolState, std::int16_t ask)
{
    if (!toolState)
        return lc::Fail(lc::kErrRefused);
    RevertTables t;
    if (lc::ErrCode err = GetRevertTables(&t); err != lc::kNoErr)
        return err;

    // 1. What the revert keeps.
    const HSTORE store = CurrentPub().store;
    const bool hasFile = FSHasFile(store) != 0;
    const _FILESPEC* own = FSGetFileSpec(store);
    const bool noOwnFile = own && (own->flags & kSpecNoOwnFile) != 0;
    const PageAt at = CurrentPageAt();
    if (*toolState >= 2 && *toolState <= 5) {
        *toolState = 6;
        t.tools->setToolState(6);
    }
    if (*toolState == 1 || !own || !FSHasChanges(store))
        return lc::kNoErr;

    // 2. The user's and the plug-ins' say.
    if (ask) {
        if (t.shell->queryAlert(kQuestionRevert, nullptr) != kAnswerYes)
            return lc::kNoErr;
        if (LCEventVetoed(LCSetupAndDispatchEvent(kEventBeforeRevert, nullptr)))
            return lc::kNoErr;
    }

    // 3. The page left.
    SetPubFontMapState(0);
    if (const PubDocument* doc = CurrentPubDocument(); doc && doc->WindowMenuId() != 0)
        t.shell->notifyWindowMenuItem(doc->WindowMenuId());
    if (lc::ErrCode err = LeavePage(t, toolState, at); err != lc::kNoErr)
        return err;

    // 4. An untitled publication: closed, and a new one made through Document Setup.
    if (!hasFile || noOwnFile) {
        DiscardPub(toolState);
        const lc::ErrCode err = NewPub(toolState, 1, 0);
        if (ask)
            lc::IgnoreCode(static_cast<lc::ErrCode>(
                               LCSetupAndDispatchEvent(kEventAfterRevert, nullptr)),
                           "the after event only tells the plug-ins");
        return err;
    }

    // 5. The store closed, its changes dropped, and opened again.
    _FILESPEC spec = *own;
    LetGoOfStore(t, store, kLetGoForRevert, &spec);
    std::int16_t readOnlyUsed = 0;
    if (lc::ErrCode err = OpenPubStore(*toolState, &spec, 0, &readOnlyUsed, 0, 1);
        err != lc::kNoErr)
        return AbandonRebuild(t, store, 0, kAlertOpenStore, err, toolState);

    // 6. The publication rebuilt on the new store.
    const HSTORE fresh = CurrentPub().store;
    auto rebuildFailed = [&](std::int16_t alert, lc::ErrCode err) {
        return AbandonRebuild(t, store, fresh, alert, err, toolState);
    };
    if (lc::ErrCode err = ReplacePubEntryStore(store, fresh); err != lc::kNoErr)
        return rebuildFailed(kAlertPubNotReady, err);
    if (lc::ErrCode err = ReadOpenedCmsSettings(fresh); err != lc::kNoErr)
        return rebuildFailed(kAlertPubNotReady, err);
    if (lc::ErrCode err = PreparePubForUse(0); err != lc::kNoErr)
        return rebuildFailed(kAlertPubNotReady, err);
    *toolState = 6;
    t.tools->setToolState(6);
    RefreshPubPalettes(t);
    KeepNoOwnFile(noOwnFile);
    if (lc::ErrCode err = t.links->notifyLinksManager(kLinksEventReverted, FSGetFileSpec(fresh));
        err != lc::kNoErr)
        return rebuildFailed(kAlertPubNotReady, err);
    if (lc::ErrCode err = ShowRebuiltPage(t, at); err != lc::kNoErr)
        return rebuildFailed(kAlertOpenPage, err);
    lc::IgnoreCode(FSCommit(fresh), "FSCommit writes nothing");
    if (ask)
        lc::IgnoreCode(
            static_cast<lc::ErrCode>(LCSetupAndDispatchEvent(kEventAfterRevert, nullptr)),
            "the after event only tells the plug-ins");
    return lc::kNoErr;
}

lc::ErrCode ReopenPubStore(std::int16_t* toolState)
{
    if (!toolState)
        return lc::Fail(lc::kErrRefused);
    RevertTables t;
    if (lc::ErrCode err = GetRevertTables(&t); err != lc::kNoErr)
        return err;
    const HSTORE store = CurrentPub().store;
    const _FILESPEC* own = FSGetFileSpec(store);
    if (!own)
        return lc::Fail(lc::kErrBadHandle);
    const bool noOwnFile = (own->flags & kSpecNoOwnFile) != 0;
    const PageAt at = CurrentPageAt();

    // 1. The page left.
    t.tools->clearUndo();
    if (lc::ErrCode err = LeavePage(t, toolState, at); err != lc::kNoErr)
        return err;

    // 2. The store closed; its state stays in the file as the intermediate commit.
    _FILESPEC spec = *own;
    LetGoOfStore(t, store, kLetGoForReopen, &spec);

    // 3. Opened again at the newest commit.
    spec.flags = static_cast<std::uint8_t>(spec.flags & ~kSpecAlreadyOpen);
    STOREDESC desc{};
    if (lc::ErrCode err = InitStoreDesc(&desc, false, true); err != lc::kNoErr)
        return AbandonRebuild(t, store, 0, kAlertOpenStore, err, toolState);
    HSTORE fresh = 0;
    const lc::ErrCode opened = FSOpenStore(&spec, 2, 0, &desc, &fresh, nullptr);
    FreeStoreDesc(&desc);
    if (opened != lc::kNoErr)
        return AbandonRebuild(t, store, 0, kAlertOpenStore, opened, toolState);
    CurrentPubChange()->store = fresh;

    // 4. The publication rebuilt on it.
    KeepNoOwnFile(noOwnFile);
    auto rebuildFailed = [&](std::int16_t alert, lc::ErrCode err) {
        return AbandonRebuild(t, store, fresh, alert, err, toolState);
    };
    if (lc::ErrCode err = LoadPubStateRecord(); err != lc::kNoErr)
        return rebuildFailed(kAlertPubNotReady, err);
    if (lc::ErrCode err = ReplacePubEntryStore(store, fresh); err != lc::kNoErr)
        return rebuildFailed(kAlertPubNotReady, err);
    if (lc::ErrCode err = ReadOpenedCmsSettings(fresh); err != lc::kNoErr)
        return rebuildFailed(kAlertPubNotReady, err);
    if (lc::ErrCode err = PreparePubForUse(0); err != lc::kNoErr)
        return rebuildFailed(kAlertPubNotReady, err);
    if (lc::ErrCode err = t.links->notifyLinksManager(kLinksEventReopened, FSGetFileSpec(fresh));
        err != lc::kNoErr)
        return rebuildFailed(kAlertPubNotReady, err);
    RefreshPubPalettes(t);
    if (lc::ErrCode err = ShowRebuiltPage(t, at); err != lc::kNoErr)
        return rebuildFailed(kAlertOpenPage, err);
    if (*toolState == 28 || *toolState == 36 || *toolState == 37)
        lc::IgnoreCode(t.hyper->refreshHyperlinkState(), "the hand tools read it again later");
    // The reopened state is the intermediate commit's, not the last real save's: it still
    // counts as changed.
    HSTORELIST root = 0;
    if (FSOpenList(fresh, FSRootListId(fresh), 1, &root) == lc::kNoErr) {
        if (FSLockElement(root, 0, 0))
            lc::IgnoreCode(FSMarkModified(FSGetListCurrentBlock(root)),
                           "FSHasChanges stays as the open left it");
        lc::IgnoreCode(FSCloseList(root), "nothing was written through it");
    }
    return lc::kNoErr;
}

lc::ErrCode RevertToCheckpoint(std::int16_t* toolState, std::int16_t ask)
{
    if (!toolState)
        return lc::Fail(lc::kErrRefused);
    RevertTables t;
    if (lc::ErrCode err = GetRevertTables(&t); err != lc::kNoErr)
        return err;
    const HSTORE store = CurrentPub().store;
    if (*toolState == 1 || !FSHasCheckpoint(store) || !FSHasChanges(store))
        return lc::kNoErr;
    if (ask) {
        if (t.shell->queryAlert(kQuestionRevertToCheckpoint, nullptr) != kAnswerYes)
            return lc::kNoErr;
        if (LCEventVetoed(LCSetupAndDispatchEvent(kEventBeforeCheckpointRevert, nullptr)))
            return lc::kNoErr;
    }
    t.shell->setWaitCursor(1);
    t.plugins->suspendScriptRecording();
    lc::ErrCode err = lc::kNoErr;
    // The checkpoint's own revert leaves the tool as its selection wants it.
    void (*const revert)(std::int16_t*) = CurrentPub().checkpointRevert;
    const bool installed = t.plugins->runInstalledReopen(toolState, &err);
    if (!installed && revert)
        revert(toolState);
    else if (!installed)
        err = ReopenPubStore(toolState);
    if ((installed || !revert) && CurrentPub().store != 0 && FSHasFile(CurrentPub().store)) {
        *toolState = 6;
        t.tools->setToolState(6);
    }
    t.plugins->resumeScriptRecording();
    t.shell->setWaitCursor(0);
    if (ask)
        lc::IgnoreCode(static_cast<lc::ErrCode>(
                           LCSetupAndDispatchEvent(kEventAfterCheckpointRevert, nullptr)),
                       "the after event only tells the plug-ins");
    return err;
}
