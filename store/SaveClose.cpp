// Save, save as and close of the current publication, and the walks over every open one.
// SaveRevert.cpp reverts and reopens.
//
// Promises (the tests check the states, not only the results):
//  1. A save never destroys the file it writes over: a full save copies the store into the
//     target through FSCopyStoreTo, whose new file is created transacted and reaches the
//     target's name by a rename at its one flush, after every block and the object pool are
//     written. Any failure leaves the old target byte for byte and the store on its old file.
//  2. A failed save leaves the publication open and current, on the page it was on, with its
//     changes (FSHasChanges as before). This holds for the store's own failure (20551) too:
//     it gets its alert and the publication stays open, never discarded with its changes.
//  3. A cancelled dialog or a vetoed event changes nothing: no page left, no store touched.
//  4. A close runs only after a successful save (or without one): the window, the entry of
//     the open-publication list and the store go together, in that order.
//  5. A store that gets a file of its own by a save as loses the no-own-file flag, so the
//     next Save writes it without asking.
//
//   on a page --SaveAsPub(save)--> between pages (SavePageRecord, records written)
//        ^                              |
//        |                              +-- in place: FSSaveStore 1, FSCommit
//        |                              +-- full:     FSCopyStoreTo the target, FSCommit
//        +------ OpenPageLists ---------+   (also after every failure of the steps)
//                                       |
//                       close, success  v
//                                    closed: window, entry, store gone; ResetIfNoPubs
#include "store/SaveClose.h"

#include "store/AppDefaults.h"
#include "store/OpenPubList.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/PrivateData.h"
#include "store/Progress.h"
#include "store/PubDocument.h"
#include "store/PubStoreFile.h"
#include "store/StorageCallbacks.h"
#include "store/StoreDescription.h"
#include "store/StoreLists.h"
#include "store/services/ColorServices.h"
#include "store/services/ComposeServices.h"
#include "store/services/ConvertServices.h"
#include "store/services/EditServices.h"
#include "store/services/HyperlinkServices.h"
#include "store/services/LinkServices.h"
#include "store/services/PaletteServices.h"
#include "store/services/ShellServices.h"
#include "store/services/StoryEditorServices.h"
#include "store/services/ToolsServices.h"
#include "store/services/ViewServices.h"

#include "platform/memory/Memory.h"
#include "platform/plugmgr/EventDispatch.h"

#include <cstring>
#include <vector>

namespace {

constexpr char kSaveAsTypes[kSaveAsTypeCount][4] = {{'G', '6', '5', 0},
                                                   {'T', '6', '5', 0},
                                                   {'L', 'C', '6', 0}};


bool HasNoOwnFile(HSTORE store)
{
    const _FILESPEC* spec = FSGetFileSpec(store);
    return spec && (spec->flags & kSpecNoOwnFile) != 0;
}

// The publication's title for the save question: the last part of its file's path, or
// nothing for an untitled one.
const char* TitleOf(HSTORE store)
{
    const _FILESPEC* spec = FSGetFileSpec(store);
    if (!spec || !std::memchr(spec->path, 0, kFileSpecPathSize) || spec->path[0] == '\0')
        return "";
    const char* slash = std::strrchr(spec->path, '/');
    return slash ? slash + 1 : spec->path;
}

std::int32_t SendSpecEvent(std::int32_t event, _FILESPEC* spec)
{
    _FILESPEC* pointer = spec;
    return LCSetupAndDispatchEvent(event, &pointer);
}

// Everything SaveAsPub reaches in the folders above, asked for before anything changes.
struct SaveTables {
    const ShellServices* shell = nullptr;
    const ToolsServices* tools = nullptr;
    const EditServices* edit = nullptr;
    const HyperlinkServices* hyper = nullptr;
    const LinkServices* links = nullptr;
    const ComposeServices* compose = nullptr;
    const StoryEditorServices* storyEditor = nullptr;
};

lc::ErrCode GetSaveTables(SaveTables* t)
{
    return GetServices(&t->shell, &t->tools, &t->edit, &t->hyper, &t->links, &t->compose,
                       &t->storyEditor);
}

// Step 9 and DiscardPub: the window, the entry and the store closed; the window before it
// current again.
void CloseCurrentPub(const ShellServices& shell, std::int16_t* toolState)
{
    const HSTORE store = CurrentPub().store;
    ReleaseTempPubLists();
    ReleasePageLists();
    shell.closePubWindow();
    lc::IgnoreCode(ClosePubEntry(store), "the entry is gone whenever one was found");
    lc::IgnoreCode(FSCloseStore(store, 0), "the store closes even when its file write fails");
    if (CurrentPub().store == store)
        CurrentPubChange()->store = 0;
    shell.activatePreviousWindow();
    ResetIfNoPubs(toolState);
}

// Whether list `id` of `store` holds exactly the `size` bytes at `data`. kNoErr with *same
// set, also for a list that is not there (*exists false); the store's code when it cannot
// be read.
lc::ErrCode CompareSettingsList(HSTORE store, std::int16_t id, const void* data,
                                std::uint32_t size, bool* exists, bool* same)
{
    *exists = false;
    *same = false;
    if (id <= 0)
        return lc::kNoErr;
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(store, id, 0, &list); err != lc::kNoErr)
        return err == kErrStoreNoList ? lc::kNoErr : err;
    *exists = true;
    lc::ErrCode err = lc::kNoErr;
    if (FSGetListElementSize(list) == 1 && FSGetListElementCount(list) == size) {
        std::vector<std::uint8_t> held(size);
        if (size != 0)
            err = FSReadBytes(list, 0, size, held.data());
        *same = err == lc::kNoErr && (size == 0 || std::memcmp(held.data(), data, size) == 0);
    }
    lc::IgnoreCode(FSCloseList(list), "read only");
    return err;
}

// A new settings list of `store` holding the `size` bytes at `data`; *id its id. Nothing is
// left made on failure.
lc::ErrCode NewSettingsList(HSTORE store, const void* data, std::uint32_t size, std::int16_t* id)
{
    if (lc::ErrCode err = NewStoreList(store, kDefaultsSettingsType, id); err != lc::kNoErr)
        return err;
    HSTORELIST list = 0;
    lc::ErrCode err = OpenStoreList(store, *id, 1, &list);
    if (err == lc::kNoErr && size != 0)
        err = FSInsertBytes(list, -2, size, 0, data);
    const lc::ErrCode closed = CloseStoreList(&list);
    if (err == lc::kNoErr)
        err = closed;
    if (err != lc::kNoErr)
        lc::IgnoreCode(DeleteStoreList(store, id), "the first failure is answered");
    return err;
}

}  // namespace

lc::ErrCode WriteCmsSettingsList(HSTORE store, std::int16_t* listId, std::uint32_t* size)
{
    if (!listId || !size)
        return lc::Fail(lc::kErrRefused);
    const ColorServices* color = nullptr;
    if (lc::ErrCode err = GetServices(&color); err != lc::kNoErr)
        return err;
    HGLOBAL flat = 0;
    if (lc::ErrCode err = color->flattenColorSettings(&flat); err != lc::kNoErr)
        return err;
    const std::uint32_t length = VMGetHandleSize(flat);
    void* data = nullptr;
    lc::ErrCode err = length != 0 ? VMLockHandle(flat, &data) : lc::kNoErr;
    bool exists = false;
    bool same = false;
    if (err == lc::kNoErr)
        err = CompareSettingsList(store, *listId, data, length, &exists, &same);
    std::int16_t fresh = -1;
    if (err == lc::kNoErr && !same)
        err = NewSettingsList(store, data, length, &fresh);
    if (data)
        lc::IgnoreCode(VMUnlockHandle(flat), "locked above");
    lc::IgnoreCode(VMDisposeHandle(flat), "ours");
    if (err != lc::kNoErr)
        return err;
    if (same) {
        *size = length;
        return lc::kNoErr;
    }
    std::int16_t old = exists ? *listId : -1;
    if (lc::ErrCode deleted = DeleteStoreList(store, &old); deleted != lc::kNoErr) {
        lc::IgnoreCode(DeleteStoreList(store, &fresh), "the first failure is answered");
        return deleted;
    }
    *listId = fresh;
    *size = length;
    return lc::kNoErr;
}

void ReleaseTempPubLists()
{
    CurrentPubChange temp;
    const HSTORE defaults = temp->defaultsStore;
    for (int i = 0; i < 3; ++i) {
        if (temp->tempListHandles[i] != 0)
            lc::IgnoreCode(FSCloseList(temp->tempListHandles[i]),
                           "a scratch list: nothing to keep");
        temp->tempListHandles[i] = 0;
        if (temp->tempListIds[i] != -1 && defaults != 0)
            lc::IgnoreCode(FSDeleteList(defaults, temp->tempListIds[i]),
                           "a scratch list of the defaults store, never saved");
        temp->tempListIds[i] = -1;
    }
}

void ReleasePageLists()
{
    CurrentPubChange change;
    DocumentState& g = *change;
    for (HSTORELIST* list : {&g.pageObjects, &g.masterObjects, &g.frameContents, &g.fontList,
                             &g.colors, &g.inks, &g.ruleSets})
        lc::IgnoreCode(CloseStoreList(list), "the publication closes; what it holds goes");
    if (g.scratchMasterListId != -1 && g.defaultsStore) {
        std::int16_t id = g.scratchMasterListId;
        lc::IgnoreCode(DeleteStoreList(g.defaultsStore, &id), "a scratch list of the defaults");
    }
    g.scratchMasterListId = -1;
}

void ResetIfNoPubs(std::int16_t* toolState)
{
    if (CountOpenPubs() > 0)
        return;
    *toolState = 1;
    const ToolsServices* tools = nullptr;
    if (GetServices(&tools) == lc::kNoErr)
        tools->setToolState(1);
    lc::IgnoreCode(ReadAppDefaults(&CurrentPubChange()->settings),
                   "the state keeps the record it had; the next New reads the defaults again");
}

void RefreshViewOptions()
{
    const ViewServices* view = nullptr;
    if (GetServices(&view) != lc::kNoErr)
        return;
    const std::uint16_t options = CurrentPub().settings.options;
    view->applyViewOptions((options & kDefaultsShowRulers) != 0 ? 1 : 0,
                           (options & kDefaultsSecondViewOption) != 0 ? 1 : 0);
}

std::int16_t GetPubStateSlice(std::uint8_t* out)
{
    const PubDocument* doc = CurrentPubDocument();
    if (!out || !doc || !doc->StateCopy())
        return 0;
    std::memcpy(out, reinterpret_cast<const std::uint8_t*>(doc->StateCopy()) + kPubStateSliceAt,
                kPubStateSliceSize);
    return 1;
}

std::int16_t SetPubStateSlice(const std::uint8_t* in)
{
    PubDocument* doc = CurrentPubDocument();
    if (!in || !doc || !doc->StateCopy())
        return 0;
    std::memcpy(reinterpret_cast<std::uint8_t*>(doc->StateCopy()) + kPubStateSliceAt, in,
                kPubStateSliceSize);
    return 1;
}

lc::ErrCode SaveAsPub(std::int16_t* toolState, std::int16_t close, std::int16_t save,
                      std::int16_t askName, std::int16_t withDialog, const _FILESPEC* target,
                      std::int32_t /*value*/, std::int16_t kind, std::int16_t* cancelled)
{
    if (!toolState || !cancelled)
        return lc::Fail(lc::kErrRefused);
    *cancelled = 0;
    SaveTables t;
    if (lc::ErrCode err = GetSaveTables(&t); err != lc::kNoErr)
        return err;
    const HSTORE store = CurrentPub().store;
    const _FILESPEC* own = FSGetFileSpec(store);
    if (!own)
        return lc::Fail(lc::kErrBadHandle);

    // 1. The target starts as a copy of the store's own spec.
    _FILESPEC spec = *own;
    ClearSpecStorage(&spec);

    // 2-3. The name, and the plug-ins' say; the linked files that go with the new file.
    std::int16_t linkCopyMode = 0;
    if (askName) {
        std::int16_t type = kSaveAsTypePublication;
        std::uint16_t requestBits = 0;
        if (withDialog) {
            SaveAsDialogRecord record{};
            record.spec = spec;
            record.typeCount = kSaveAsTypeCount;
            std::memcpy(record.types, kSaveAsTypes, sizeof record.types);
            record.chosenType = kSaveAsTypePublication;
            if (!t.shell->runSaveAsDialog(&record)) {
                *cancelled = 1;
                return lc::kNoErr;
            }
            spec = record.spec;
            ClearSpecStorage(&spec);
            type = record.chosenType;
            requestBits = record.option;
            linkCopyMode = static_cast<std::int16_t>(record.copyMode);
            if (LCEventVetoed(SendSpecEvent(kEventBeforeSaveAs, &spec))) {
                *cancelled = 1;
                return lc::kNoErr;
            }
        } else {
            if (!target)
                return lc::Fail(lc::kErrRefused);
            spec = *target;
            ClearSpecStorage(&spec);
            if (std::memcmp(spec.fileType, "LC6", 4) == 0)
                requestBits = kSaveAsRequestVariant60;
            linkCopyMode = kind;
        }
        if (type < kSaveAsTypePublication || type > kSaveAsTypePrevious)
            return lc::Fail(lc::kErrRefused);
        if (type == kSaveAsTypePrevious && (requestBits & kSaveAsRequestBits) == 0)
            requestBits = kSaveAsRequestVariant60;
        if (requestBits & kSaveAsRequestBits) {
            const ConvertServices* convert = nullptr;
            if (lc::ErrCode err = GetServices(&convert); err != lc::kNoErr)
                return err;
            t.shell->setWaitCursor(1);
            spec.mark = kFileSpecMark;
            const lc::ErrCode err = convert->saveAsOlderForm(requestBits & kSaveAsRequestBits, &spec);
            t.shell->setWaitCursor(0);
            if (err == kErrUserCancelled) {
                *cancelled = 1;
                return lc::kNoErr;
            }
            return err;
        }
        if (linkCopyMode != 0 && t.links->prepareSaveAsLinks(&spec, linkCopyMode) == 0) {
            *cancelled = 1;
            return lc::kNoErr;
        }
    } else if (save) {
        lc::IgnoreCode(static_cast<lc::ErrCode>(SendSpecEvent(kEventBeforeSave, &spec)),
                       "event 138 only tells the plug-ins");
    }

    // 4. The wait cursor; a pending place of the place tools is dropped.
    t.shell->setWaitCursor(1);
    if (*toolState >= 30 && *toolState <= 35 && !t.storyEditor->isStoryEditorActive()) {
        t.tools->exitToolMode(*toolState);
        *toolState = 6;
        t.tools->setToolState(6);
    }

    const DEFAULTSREC& settings = CurrentPub().settings;
    const std::int16_t page = settings.currentPage;
    const std::int16_t master = IsOnMasterPage(settings) ? 1 : 0;
    const bool full = askName != 0 || (settings.options & kDefaultsFullSaveNeeded) != 0;
    bool hyperClosed = false;
    bool pageLeft = false;
    lc::ErrCode result = lc::kNoErr;
    bool saved = false;

    // Shows the alert and ends the save with the publication as it was: on its page again,
    // with its hyper content open again.
    auto fail = [&](std::int16_t alert, lc::ErrCode err) {
        t.shell->errorAlertWithReason(alert, err);
        result = err;
    };

    if (save) {
        // 5. Everything pending goes into the store.
        if (lc::ErrCode err = t.compose->recomposeStories(0); err != lc::kNoErr)
            fail(kAlertRecordsNotWritten, err);
        if (result == lc::kNoErr && !full) {
            if (lc::ErrCode err = t.hyper->saveHyperContent(); err != lc::kNoErr) {
                t.shell->errorAlert(kErrHyperContentOpen);
                result = err;
            } else if (close) {
                lc::IgnoreCode(static_cast<lc::ErrCode>(t.hyper->closeHyperContentPub(0)),
                               "its content was committed just now");
                hyperClosed = true;
            }
        }
        if (result == lc::kNoErr)
            if (lc::ErrCode err = t.links->notifyLinksManager(kLinksEventSaving, &spec);
                err != lc::kNoErr)
                fail(kAlertRecordsNotWritten, err);
        if (result == lc::kNoErr) {
            pageLeft = true;
            if (lc::ErrCode err = SavePageRecord(toolState); err != lc::kNoErr)
                fail(kAlertRecordsNotWritten, err);
        }
        if (result == lc::kNoErr) {
            std::int16_t id = CurrentPub().settings.type46ListId;
            std::uint32_t size = CurrentPub().settings.reserved22;
            if (lc::ErrCode err = WriteCmsSettingsList(store, &id, &size); err != lc::kNoErr) {
                fail(kAlertInPlaceSaveFailed, err);
            } else {
                CurrentPubChange change;
                change->settings.type46ListId = id;
                change->settings.reserved22 = size;
            }
        }
        if (result == lc::kNoErr && full)
            t.compose->checkFontList(0);
        if (result == lc::kNoErr)
            t.storyEditor->keepStoryWindows(store);
        if (result == lc::kNoErr)
            if (lc::ErrCode err = WriteDocumentRecord(); err != lc::kNoErr)
                fail(kAlertRecordsNotWritten, err);

        lc::ErrCode pdataErr = lc::kNoErr;
        if (result == lc::kNoErr) {
            if (lc::ErrCode err = FlushOpenPubFiles(); err != lc::kNoErr)
                pdataErr = err;
            else if (PDataManager* pdata = FindPDataManager())
                pdataErr = pdata->ReleasePDataLists(store);
        }
        if (result == lc::kNoErr && pdataErr != lc::kNoErr)
            fail(full ? kAlertCopyFailed : kAlertInPlaceSaveFailed, pdataErr);

        if (result == lc::kNoErr && !full) {
            // 6. In place.
            if (lc::ErrCode err = FSSaveStore(store, 1, askName ? 1 : 0); err != lc::kNoErr) {
                fail(kAlertInPlaceSaveFailed, err);
            } else {
                if (close)
                    lc::IgnoreCode(t.links->notifyLinksManager(kLinksEventClosing, &spec),
                                   "the file is written; the close goes on");
                lc::IgnoreCode(FSCommit(store), "the save is done; FSCommit writes nothing");
                saved = true;
            }
        } else if (result == lc::kNoErr) {
            // 7. The whole store into the target file. The copy is made from the store in
            // memory, so nothing is first committed into the old file: a save as leaves it
            // as it was.
            {
                spec.mark = kFileSpecMark;
                spec.flags = static_cast<std::uint8_t>(spec.flags & ~kSpecAlreadyOpen);
                lc::ErrCode err = t.links->notifyLinksManager(kLinksEventCopying, &spec);
                if (err == lc::kNoErr && close)
                    err = t.links->notifyLinksManager(kLinksEventClosing, &spec);
                if (err != lc::kNoErr)
                    fail(kAlertCopyFailed, err);
            }
            if (result == lc::kNoErr) {
                t.edit->closeSelectionStory();
                const lc::ErrCode err = FSCopyStoreTo(store, &StoreCopyCallback, &spec, spec.path);
                if (err == kErrStoreFailed) {
                    // The store failed its state check: it cannot be written anywhere, but
                    // the publication stays open with its changes for the user to decide.
                    fail(kAlertStoreFailedCopy, err);
                } else if (err != lc::kNoErr) {
                    fail(kAlertCopyFailed, err);
                } else {
                    // The copy's callback (StoreCopyCallback) carried the embedded-object
                    // pool and the file's other root elements into the target.
                    if (t.hyper->saveHyperContent() != lc::kNoErr)
                        t.shell->errorAlert(kErrHyperContentOpen);
                    if (close) {
                        lc::IgnoreCode(static_cast<lc::ErrCode>(t.hyper->closeHyperContentPub(0)),
                                       "its content was committed just now");
                        hyperClosed = true;
                    }
                    if (_FILESPEC* now = FSGetFileSpec(store))
                        now->flags = static_cast<std::uint8_t>(now->flags & ~kSpecNoOwnFile);
                    lc::IgnoreCode(FSCommit(store), "the copy is done; FSCommit writes nothing");
                    t.shell->refreshPubWindowTitle();
                    if (askName)
                        t.shell->noteOpenedFile(FSGetFileSpec(store));
                    saved = true;
                }
            }
        }
    }

    // The linked files follow a finished save as into its folder.
    if (linkCopyMode != 0)
        t.links->finishSaveAsLinks(saved ? 1 : 0);

    if (close && (saved || !save)) {
        // 9. Closing.
        t.shell->setWaitCursor(0);
        CloseCurrentPub(*t.shell, toolState);
        return lc::kNoErr;
    }

    // 8. Back on the page.
    if (pageLeft) {
        if (lc::ErrCode err = OpenPageLists(page, 0, 1, master, 1); err != lc::kNoErr) {
            t.shell->errorAlertWithReason(kAlertOpenPage, err);
            if (result == lc::kNoErr)
                result = err;
        }
    }
    if (hyperClosed && t.hyper->openHyperContentPools() != 0)
        t.shell->errorAlert(kErrHyperContentOpen);
    if (saved && full) {
        t.compose->checkFontList(1);
        lc::IgnoreCode(FSCommit(store), "the save is done; FSCommit writes nothing");
    }
    t.shell->setWaitCursor(0);
    return result;
}

namespace {

enum class AskName { WhenNoOwnFile, Always };

// The Save and Save As commands: the save through the dialog when a name is asked, and the
// after event unless it was cancelled. *cancelled may be null.
lc::ErrCode RunSaveCommand(std::int16_t* toolState, AskName ask, std::int16_t* cancelled)
{
    std::int16_t none = 0;
    std::int16_t* out = cancelled ? cancelled : &none;
    *out = 0;
    if (!toolState)
        return lc::Fail(lc::kErrRefused);
    if (*toolState == 1)
        return lc::kNoErr;
    const std::int16_t askName =
        ask == AskName::Always || HasNoOwnFile(CurrentPub().store) ? 1 : 0;
    const lc::ErrCode err = SaveAsPub(toolState, 0, 1, askName, 1, nullptr, 0, 0, out);
    if (!*out)
        lc::IgnoreCode(static_cast<lc::ErrCode>(LCSetupAndDispatchEvent(kEventAfterSave, nullptr)),
                       "the after event only tells the plug-ins");
    return err;
}

}  // namespace

lc::ErrCode SavePub(std::int16_t* toolState, std::int16_t* cancelled)
{
    return RunSaveCommand(toolState, AskName::WhenNoOwnFile, cancelled);
}

lc::ErrCode SaveAsPubCommand(std::int16_t* toolState, std::int16_t* cancelled)
{
    return RunSaveCommand(toolState, AskName::Always, cancelled);
}

std::int16_t ClosePubWithPrompt(std::int16_t* toolState)
{
    if (!toolState || *toolState == 1)
        return 1;
    const ShellServices* shell = nullptr;
    const PaletteServices* palettes = nullptr;
    if (GetServices(&shell, &palettes) != lc::kNoErr)
        return 0;
    const HSTORE store = CurrentPub().store;
    std::int16_t save = 0;
    std::int16_t askName = 0;
    if (FSHasChanges(store)) {
        const std::int16_t answer = shell->queryAlert(kQuestionSaveChanges, TitleOf(store));
        if (answer == kAnswerYes) {
            save = 1;
            askName = HasNoOwnFile(store) ? 1 : 0;
        } else if (answer != kAnswerNo) {
            return 0;
        }
    }
    if (LCEventVetoed(LCSetupAndDispatchEvent(kEventBeforeClose, nullptr)))
        return 0;
    std::int16_t cancelled = 0;
    const lc::ErrCode err = SaveAsPub(toolState, 1, save, askName, 1, nullptr, 0, 0, &cancelled);
    if (!cancelled)
        lc::IgnoreCode(static_cast<lc::ErrCode>(LCSetupAndDispatchEvent(kEventAfterClose, nullptr)),
                       "the after event only tells the plug-ins");
    palettes->refreshControlPalette();
    palettes->redrawColorsPalette();
    return cancelled || err != lc::kNoErr ? 0 : 1;
}

std::int16_t AskSaveChanges(std::int16_t* toolState)
{
    if (!toolState || *toolState == 1)
        return 0;
    const ShellServices* shell = nullptr;
    if (GetServices(&shell) != lc::kNoErr)
        return 1;
    const HSTORE store = CurrentPub().store;
    if (!FSHasChanges(store))
        return 0;
    const std::int16_t answer = shell->queryAlert(kQuestionSaveChanges, TitleOf(store));
    if (answer == kAnswerNo)
        return 0;
    if (answer != kAnswerYes)
        return 1;
    std::int16_t cancelled = 0;
    const lc::ErrCode err = SaveAsPub(toolState, 0, 1, HasNoOwnFile(store) ? 1 : 0, 1, nullptr,
                                      0, 0, &cancelled);
    return cancelled || err != lc::kNoErr ? 1 : 0;
}

std::int32_t SaveOrAskAll(std::int16_t mode)
{
    const ShellServices* shell = nullptr;
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&shell, &tools); err != lc::kNoErr)
        return err;
    shell->bringMainWindowToTop();
    const HSTORE current = CurrentPub().store;
    std::vector<HSTORE> stores;
    for (PubStoreFile* entry = FirstOpenPub(); entry; entry = NextOpenPub(entry))
        stores.push_back(entry->Store());
    std::int32_t answer = 0;
    for (const HSTORE store : stores) {
        if (store != CurrentPub().store && !shell->activatePubWindow(store))
            continue;
        std::int16_t toolState = tools->toolState();
        if (toolState == 1)
            continue;
        if (mode == 0) {
            answer = SavePub(&toolState);
        } else {
            tools->recomputePageTextWrap();
            answer = AskSaveChanges(&toolState);
        }
        if (answer != 0)
            break;
    }
    if (current != 0 && CurrentPub().store != current)
        lc::IgnoreCode(shell->activatePubWindow(current) ? lc::kNoErr : lc::kErrRefused,
                       "a publication closed meanwhile has no window to activate");
    return answer;
}

void DiscardPub(std::int16_t* toolState)
{
    const ShellServices* shell = nullptr;
    if (!toolState || GetServices(&shell) != lc::kNoErr)
        return;
    CloseCurrentPub(*shell, toolState);
}

void CloseOrDiscardPub(std::int16_t* toolState)
{
    if (!toolState || *toolState == 1)
        return;
    if (FSIsDamaged(CurrentPub().store)) {
        DiscardPub(toolState);
        return;
    }
    std::int16_t cancelled = 0;
    lc::IgnoreCode(SaveAsPub(toolState, 1, 0, 0, 0, nullptr, 0, 0, &cancelled),
                   "a close without saving: its alerts are shown by the steps");
}
