// New and open, over the current state. The states an open or a New passes through:
//
//   current state S --save S into a block--> S kept --defaults / cleared page globals-->
//   a store opened or made and current --prepared--> in a window --page entered--> open
//
// Every step after the block is saved fails the same way (Teardown): the window closed when it
// was opened, the open-publication entry closed when one was added, the store closed leaving
// its file exactly as it was (FSCloseStore with 1), and S loaded back from the block. The
// alert of the failed step is shown with the code as its reason, except for the user's cancel.
#include "store/NewOpen.h"

#include "foundation/ResourceStrings.h"
#include "platform/base/CodePage.h"
#include "platform/memory/Memory.h"
#include "platform/plugmgr/EventDispatch.h"
#include "store/AppDefaults.h"
#include "store/DefaultsRecord.h"
#include "store/DocSetup.h"
#include "store/Groups.h"
#include "store/OpenPubList.h"
#include "store/PageInsertion.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/Progress.h"
#include "store/PubDocument.h"
#include "store/PubStoreFile.h"
#include "store/SaveClose.h"
#include "store/Scopes.h"
#include "store/StorageCallbacks.h"
#include "store/StoreDescription.h"
#include "store/services/ColorServices.h"
#include "store/services/HyperlinkServices.h"
#include "store/services/LinkServices.h"
#include "store/services/PaletteServices.h"
#include "store/services/ShellServices.h"
#include "store/services/StoryEditorServices.h"
#include "store/services/StoryServices.h"
#include "store/services/TextServices.h"
#include "store/services/ToolsServices.h"

#include <cstring>
#include <strings.h>

namespace {

struct NewOpenServices {
    const ShellServices* shell = nullptr;
    const ToolsServices* tools = nullptr;
    const PaletteServices* palettes = nullptr;
    const HyperlinkServices* hyperlinks = nullptr;
    const LinkServices* links = nullptr;
    const ColorServices* color = nullptr;
    const TextServices* text = nullptr;
    const StoryEditorServices* storyEditor = nullptr;
};

lc::ErrCode GetNewOpenServices(NewOpenServices* s)
{
    return GetServices(&s->shell, &s->tools, &s->palettes, &s->hyperlinks, &s->links, &s->color,
                       &s->text, &s->storyEditor);
}

// The state that was current, kept whole in a movable block while a New or an open runs.
class SavedState {
public:
    explicit SavedState(const PaletteServices& palettes) : m_palettes(palettes) {}
    ~SavedState()
    {
        if (m_block) {
            if (m_bytes)
                lc::IgnoreCode(VMUnlockHandle(m_block), "locked by Save");
            lc::IgnoreCode(VMDisposeHandle(m_block), "ours");
        }
    }
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;

    // 16385 / 16386 when the block cannot be had; nothing is saved then.
    [[nodiscard]] lc::ErrCode Save()
    {
        if (VMNewHandle(kDocumentStateSize, &m_block) != lc::kNoErr) {
            m_block = 0;
            return lc::Fail(lc::kErrNoMemory);
        }
        void* bytes = nullptr;
        if (VMLockHandle(m_block, &bytes) != lc::kNoErr)
            return lc::Fail(lc::kErrLockFailed);
        m_bytes = static_cast<std::uint8_t*>(bytes);
        m_palettes.switchDocumentState(0, m_bytes, nullptr, 1);
        return lc::kNoErr;
    }
    void Restore() const
    {
        if (m_bytes)
            m_palettes.switchDocumentState(0, nullptr, m_bytes, 1);
    }
    // After a success: the publication that was current keeps the state it was left in.
    void KeepFor(PubDocument* left) const
    {
        if (left && left->StateCopy() && m_bytes)
            std::memcpy(static_cast<void*>(left->StateCopy()), m_bytes, kDocumentStateSize);
    }

private:
    const PaletteServices& m_palettes;
    HGLOBAL m_block = 0;
    std::uint8_t* m_bytes = nullptr;
};

// The page and master copies, every list handle and the temporary lists of the current state
// cleared, without closing or deleting anything: they belong to the state saved in the block.
void ClearPageGlobals()
{
    CurrentPubChange change;
    DocumentState& c = *change;
    c.page = PageRecord{};
    c.master = MasterPageRecord{};
    c.pageObjects = 0;
    c.masterObjects = 0;
    c.frameContents = 0;
    c.fontList = 0;
    c.colors = 0;
    c.inks = 0;
    c.ruleSets = 0;
    c.scratchMasterListId = -1;
    for (std::size_t i = 0; i < 3; ++i) {
        c.tempListHandles[i] = 0;
        c.tempListIds[i] = -1;
    }
}

// With publications open, the state is reset to the application defaults (the language
// directory kept); with none open the current state holds them already.
lc::ErrCode ResetToDefaults(bool pubsOpen)
{
    if (!pubsOpen)
        return lc::kNoErr;
    char directory[sizeof(DEFAULTSREC::languageDirectory)];
    std::memcpy(directory, CurrentPub().settings.languageDirectory, sizeof directory);
    {
        // The publication left keeps its window and its children in its own state; the new
        // one makes its own.
        CurrentPubChange change;
        change->store = 0;
        change->windowParts = PubWindowParts{};
    }
    ClearPageGlobals();
    DEFAULTSREC defaults{};
    if (lc::ErrCode err = ReadDefaults(&defaults, 1); err != lc::kNoErr)
        return err;
    CurrentPubChange change;
    change->settings = defaults;
    std::memcpy(change->settings.languageDirectory, directory, sizeof directory);
    return lc::kNoErr;
}

// The new or opened publication's entry in the open-publication list, made current before
// its window is made. The entry goes again with a failed New or open (Teardown).
lc::ErrCode AddOpenPubEntry(HSTORE store)
{
    return OpenPubEntryForStore(store, true) ? lc::kNoErr : lc::Fail(lc::kErrNoMemory);
}

// What a failed New or open undoes, in the reverse order of making it. The temporary lists
// and the page's lists in the current state are the new publication's once its store is
// there (the state's own were cleared before).
void Teardown(const NewOpenServices& s, HSTORE store, bool windowOpened,
              const SavedState& saved)
{
    if (windowOpened)
        s.shell->closePubWindow();
    if (store) {
        ReleaseTempPubLists();
        ReleasePageLists();
    }
    if (store && FindOpenPub(store))
        lc::IgnoreCode(ClosePubEntry(store), "the entry is gone either way");
    if (store)
        lc::IgnoreCode(FSCloseStore(store, 1), "closed leaving the file as it was");
    saved.Restore();
}

// A failed New or open: what it made taken down (Teardown) and the failure shown, unless the
// user cancelled. Answers err.
lc::ErrCode FailNewOpen(const NewOpenServices& s, HSTORE store, bool windowOpened,
                        const SavedState& saved, std::int16_t alert, lc::ErrCode err)
{
    Teardown(s, store, windowOpened, saved);
    if (err != kErrUserCancelled)
        s.shell->errorAlertWithReason(alert, err);
    return err;
}

// The first step of a New or an open: *left the publication current until now (null when none
// is open) and, when one is, the current state reset to the application defaults.
lc::ErrCode LeaveCurrentPub(const NewOpenServices& s, PubDocument** left)
{
    const bool pubsOpen = s.shell->countOpenPubs() > 0;
    *left = pubsOpen ? CurrentPubDocument() : nullptr;
    return ResetToDefaults(pubsOpen);
}

bool IsTemplatePath(const char* path)
{
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '/');
    // The extension is a file-type code, not a part of the path to compare: any case.
    return dot && (!slash || dot > slash) && strcasecmp(dot + 1, "T65") == 0;
}

// The code page of the file against the program's: whether question 54 must be asked.
bool CodePageDiffers(const DEFAULTSREC& settings)
{
    const std::uint8_t fileCodePage = settings.newOpenByte2448;
    const std::uint8_t fileScript = settings.newOpenByte2449;
    const std::uint8_t program = ProgramCodePageByte();
    if (fileCodePage == 0 && fileScript != 0) {
        std::uint32_t handle = 0;
        const void* data = nullptr;
        if (lc::LoadResData(kCodePageTableType, kCodePageTableId, &handle, &data) !=
                lc::kNoErr ||
            !data || lc::GetResDataSize(kCodePageTableType, kCodePageTableId) < 2)
        {
            if (handle)
                lc::IgnoreCode(lc::FreeResData(handle), "always succeeds");
            return true;
        }
        const auto* table = static_cast<const std::uint8_t*>(data);
        const bool differs = table[1] != fileScript || table[0] != program;
        lc::IgnoreCode(lc::FreeResData(handle), "always succeeds");
        return differs;
    }
    return fileCodePage != 0 && fileCodePage != program;
}

lc::ErrCode DefaultsCmsSettings()
{
    const DEFAULTSLISTS& lists = GetAppDefaultsLists();
    if (lists.settingsListId == -1)
        return lc::kNoErr;
    return ReadPubCmsSettings(0, CurrentPub().defaultsStore, lists.settingsListId,
                              lists.settingsLength);
}

// The hyper-content pools of the publication made current; a failure is shown and the command
// goes on.
void OpenHyperContent(const NewOpenServices& s)
{
    const std::int16_t answer = s.hyperlinks->openHyperContentPools();
    if (answer != 0 && answer != kHyperContentNothingToOpen)
        s.shell->errorAlert(kErrHyperContentOpen);
}

// The style menu and palette, the colours palette and the layers palette show the lists of the
// publication made current, and every palette is refreshed.
void RefreshAfterOpen(const NewOpenServices& s)
{
    const DocumentState& g = CurrentPub();
    s.text->rebindStyleNameList(g.tempListHandles[kTempStyleNames]);
    lc::IgnoreCode(s.color->reloadColorList(g.tempListHandles[kTempColorArray]),
                   "the colours palette shows the colours again at its next refresh");
    s.color->bindLayersPalette(g.store, g.settings.layerListId);
    s.palettes->refreshPalettes();
}

PubStoreOpenProc& OpenStoreProc()
{
    static PubStoreOpenProc open = &FSOpenStore;
    return open;
}

}  // namespace

lc::ErrCode ReadOpenedCmsSettings(HSTORE store)
{
    const std::int16_t own = CurrentPub().settings.type46ListId;
    if (own > 0)
        return ReadPubCmsSettings(0, store, own, CurrentPub().settings.reserved22);
    return DefaultsCmsSettings();
}

PubStoreOpenProc SetOpenPubStoreProc(PubStoreOpenProc open)
{
    const PubStoreOpenProc before = OpenStoreProc();
    OpenStoreProc() = open ? open : &FSOpenStore;
    return before;
}

std::uint8_t ProgramCodePageByte()
{
    switch (lc::GetSystemCodePage()) {
    case 1252:
        return 0;
    case 932:
        return 128;
    case 949:
        return 129;
    case 1361:
        return 130;
    case 936:
        return 134;
    case 950:
        return 136;
    case 1253:
        return 161;
    case 1254:
        return 162;
    case 1258:
        return 163;
    case 1255:
        return 177;
    case 1256:
        return 178;
    case 1257:
        return 186;
    case 1251:
        return 204;
    case 874:
        return 222;
    case 1250:
        return 238;
    default:
        return 1;
    }
}

void InitOpenDialogRecord(OpenDialogRecord* record)
{
    static constexpr char kTypes[kOpenTypeCount][4] = {"G65", "T65", "LC6", "GT6",
                                                       "LC5", "GT5", "LC4", "GT4"};
    std::memset(record, 0, sizeof *record);
    record->typeCount = kOpenTypeCount;
    std::memcpy(record->types, kTypes, sizeof kTypes);
    record->option = 1;
    record->asCopy = 0;
}

lc::ErrCode CheckPubWindowLimit()
{
    const ShellServices* shell = nullptr;
    if (lc::ErrCode err = GetServices(&shell); err != lc::kNoErr)
        return err;
    if (shell->countOpenPubs() >= kMaxOpenPubs) {
        shell->errorAlertWithReason(kAlertPubNotReady, kErrTooManyPubs);
        return lc::Fail(kErrTooManyPubs);
    }
    return lc::kNoErr;
}

HSTORE FindPubWindowByFile(const _FILESPEC* spec)
{
    if (!spec || spec->path[0] == '\0')
        return 0;
    for (PubStoreFile* entry = FirstOpenPub(); entry; entry = NextOpenPub(entry)) {
        const HSTORE store = entry->Store();
        if (!store || !FSHasFile(store))
            continue;
        if (smCDSameFile(FSGetFileSpec(store), spec))
            return store;
    }
    return 0;
}

std::int16_t AskOpenReadOnly()
{
    const ShellServices* shell = nullptr;
    if (GetServices(&shell) != lc::kNoErr)
        return 1;
    char text[kReadOnlyQuestionSize] = {};
    std::size_t used = 0;
    for (std::uint16_t id = kFirstReadOnlyString; id <= kLastReadOnlyString; ++id) {
        char line[kReadOnlyQuestionSize];
        const std::int32_t length = lc::GetResString(0, id, line, sizeof line);
        if (length <= 0)
            continue;
        const std::size_t room = sizeof text - 1 - used;
        const std::size_t take = std::min(static_cast<std::size_t>(length), room);
        std::memcpy(text + used, line, take);
        used += take;
    }
    text[used] = '\0';
    return shell->askYesNo(text) ? 1 : 0;
}

lc::ErrCode OpenPubStore(std::int16_t /*toolState*/, _FILESPEC* spec, std::int16_t asCopy,
                         std::int16_t* readOnlyUsed, std::int16_t withProgress,
                         std::int16_t withCallbacks)
{
    if (!spec || !readOnlyUsed)
        return lc::Fail(lc::kErrRefused);
    *readOnlyUsed = 0;
    PROGRESSREC progress{};
    if (withProgress) {
        if (lc::ErrCode err = StartProgressRec(1, 3, 0, 0, &progress); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = SetProgressRecText(
                &progress, asCopy ? kStringOpenCopyTitle : kStringOpenTitle, spec->path, 0,
                nullptr);
            err != lc::kNoErr) {
            lc::IgnoreCode(EndProgressRec(&progress), "cancelled already");
            return err;
        }
    }
    STOREDESC desc;
    if (lc::ErrCode err = InitStoreDesc(&desc, withCallbacks != 0, true); err != lc::kNoErr) {
        lc::IgnoreCode(EndProgressRec(&progress), "failed already");
        return err;
    }
    spec->flags = static_cast<std::uint8_t>(spec->flags & ~kSpecAlreadyOpen);
    if (IsStoreSpecUsable(spec))
        spec->mark = kFileSpecMark;

    // Modes 1 and 2 never answer a retry code, so one retry ends the loop.
    HSTORE store = 0;
    std::int16_t mode = 0;
    lc::ErrCode err = lc::kNoErr;
    for (int attempt = 0; attempt < 2; ++attempt) {
        err = OpenStoreProc()(spec, mode, asCopy, &desc, &store, nullptr);
        const bool retry = err == kErrStoreCheckpointPending || err == kErrStoreFileReadOnly ||
                           err == kErrStoreFileInUse;
        if (!retry || attempt == 1)
            break;
        *readOnlyUsed = 1;
        if (err == kErrStoreCheckpointPending)
            mode = withProgress ? 2 : 1;   // the session's work recovered; nobody is asked
        else if (withProgress)
            mode = AskOpenReadOnly() ? 2 : 1;
        else
            mode = 2;
    }
    FreeStoreDesc(&desc);

    if (err == lc::kNoErr) {
        err = StepProgressRec(&progress, 1, 0, 0);
        if (err == lc::kNoErr) {
            CurrentPubChange()->store = store;
            err = LoadPubStateRecord();
        }
        if (err == lc::kNoErr) {
            const StoryServices* stories = nullptr;
            err = GetServices(&stories);
            if (err == lc::kNoErr)
                err = stories->clearStorySessionBits(store);
        }
        if (err != lc::kNoErr) {
            if (FindOpenPub(store))
                lc::IgnoreCode(ClosePubEntry(store), "the entry is gone either way");
            lc::IgnoreCode(FSCloseStore(store, 1), "closed leaving the file as it was");
            CurrentPubChange()->store = 0;
        }
    }
    const lc::ErrCode ended = EndProgressRec(&progress);
    if (err == lc::kNoErr && ended == kErrUserCancelled) {
        if (FindOpenPub(store))
            lc::IgnoreCode(ClosePubEntry(store), "the entry is gone either way");
        lc::IgnoreCode(FSCloseStore(store, 1), "closed leaving the file as it was");
        CurrentPubChange()->store = 0;
        return ended;
    }
    return err;
}

lc::ErrCode NewPub(std::int16_t* toolState, std::int16_t fromDialog, std::int16_t pageCount)
{
    NewOpenServices s;
    if (lc::ErrCode err = GetNewOpenServices(&s); err != lc::kNoErr)
        return err;
    if (!toolState)
        return lc::Fail(lc::kErrRefused);
    if (lc::ErrCode err = CheckPubWindowLimit(); err != lc::kNoErr)
        return err;
    SavedState saved(*s.palettes);
    if (lc::ErrCode err = saved.Save(); err != lc::kNoErr) {
        s.shell->errorAlertWithReason(kAlertPubNotReady, err);
        return err;
    }
    HSTORE store = 0;
    bool window = false;
    auto fail = [&](std::int16_t alert, lc::ErrCode err) {
        s.shell->setWaitCursor(0);
        return FailNewOpen(s, store, window, saved, alert, err);
    };

    PubDocument* left = nullptr;
    if (lc::ErrCode err = LeaveCurrentPub(s, &left); err != lc::kNoErr)
        return fail(kAlertPubNotReady, err);
    DOCSETUP setup;
    if (lc::ErrCode err = GetDocSetup(&setup); err != lc::kNoErr)
        return fail(kAlertPubNotReady, err);
    if (fromDialog) {
        if (!s.shell->runDocSetupDialog(&setup)) {
            saved.Restore();
            return lc::kNoErr;
        }
    } else {
        setup.pageCount = pageCount <= 0 || pageCount > kMaxPubPages ? 1 : pageCount;
    }
    s.shell->setWaitCursor(1);
    if (lc::ErrCode err = DefaultsCmsSettings(); err != lc::kNoErr)
        return fail(kAlertPubNotReady, err);
    ClearPageGlobals();
    {
        CurrentPubChange change;
        change->store = 0;
        change->settings.newOpenByte2448 = ProgramCodePageByte();
        change->settings.newOpenByte2449 = 0;
    }

    // The store first, at the defaults' geometry; the setup then moves its masters.
    if (lc::ErrCode err = CreatePubStore(); err != lc::kNoErr)
        return fail(kAlertNewStore, err);
    store = CurrentPub().store;
    if (lc::ErrCode err = ApplyDocSetup(&setup); err != lc::kNoErr)
        return fail(kAlertNewStore, err);
    CurrentPubChange()->settings.currentPage = CurrentPub().settings.firstPageNumber;
    if (setup.pageCount > 0) {
        const lc::ErrCode err = InsertPages(CurrentPub().settings.firstPageNumber,
                                            setup.pageCount, kNoMasterPageId, kNoMasterPageId);
        if (err != lc::kNoErr)
            s.shell->errorAlertWithReason(kAlertInsertPages, err);
    }
    if (lc::ErrCode err = PreparePubForUse(0); err != lc::kNoErr)
        return fail(kAlertPubNotReady, err);
    if (lc::ErrCode err = AddOpenPubEntry(store); err != lc::kNoErr)
        return fail(kAlertPubNotReady, err);
    if (lc::ErrCode err = s.shell->openPubWindow(); err != lc::kNoErr)
        return fail(kAlertPubNotReady, err);
    window = true;
    *toolState = kToolStatePubOpen;
    s.tools->setToolState(kToolStatePubOpen);

    if (lc::ErrCode err = WriteDocumentRecord(); err != lc::kNoErr)
        return fail(kAlertOpenPage, err);
    const DEFAULTSREC& settings = CurrentPub().settings;
    const bool onMaster = settings.pageCount == 0;
    const std::int16_t page = onMaster
                                  ? static_cast<std::int16_t>(kRightMasterPageNumber -
                                                              kFirstMasterPageNumber)
                                  : settings.firstPageNumber;
    if (lc::ErrCode err = OpenPageLists(page, 1, 1, onMaster ? 1 : 0, 0); err != lc::kNoErr)
        return fail(kAlertOpenPage, err);
    RefreshAfterOpen(s);
    if (lc::ErrCode err = FSCommit(store); err != lc::kNoErr)
        return fail(kAlertPubNotReady, err);
    s.shell->setWaitCursor(0);
    saved.KeepFor(left);
    OpenHyperContent(s);
    if (fromDialog)
        LCSetupAndDispatchEvent(kEventAfterNew, nullptr);
    return lc::kNoErr;
}

lc::ErrCode OpenPub(std::int16_t* toolState, const OpenDialogRecord* record, std::int16_t asCopy)
{
    NewOpenServices s;
    if (lc::ErrCode err = GetNewOpenServices(&s); err != lc::kNoErr)
        return err;
    if (!toolState || !record)
        return lc::Fail(lc::kErrRefused);
    _FILESPEC spec = record->spec;
    spec.path[kFileSpecPathSize - 1] = '\0';

    // An open publication is activated; the limit is checked before the file is touched.
    if (const HSTORE open = FindPubWindowByFile(&spec); open != 0) {
        if (!s.shell->activatePubWindow(open))
            return lc::Fail(lc::kErrBadHandle);
        return lc::kNoErr;
    }
    if (lc::ErrCode err = CheckPubWindowLimit(); err != lc::kNoErr)
        return err;
    const bool isTemplate = IsTemplatePath(spec.path);
    if (isTemplate)
        asCopy = 1;

    SavedState saved(*s.palettes);
    if (lc::ErrCode err = saved.Save(); err != lc::kNoErr) {
        s.shell->errorAlertWithReason(kAlertPubNotReady, err);
        return err;
    }
    if (IsStoreSpecUsable(&spec))
        spec.mark = kFileSpecMark;
    PROGRESSREC progress{};
    HSTORE store = 0;
    bool window = false;
    auto fail = [&](std::int16_t alert, lc::ErrCode err) {
        lc::IgnoreCode(EndProgressRec(&progress), "the open failed already");
        return FailNewOpen(s, store, window, saved, alert, err);
    };

    PubDocument* left = nullptr;
    if (lc::ErrCode err = LeaveCurrentPub(s, &left); err != lc::kNoErr)
        return fail(kAlertPubNotReady, err);
    ClearPageGlobals();
    if (lc::ErrCode err = StartProgressRec(4, 2, 0, 0, &progress); err != lc::kNoErr)
        return fail(kAlertPubNotReady, err);
    if (lc::ErrCode err = SetProgressRecText(
            &progress, asCopy ? kStringOpenCopyTitle : kStringOpenTitle, spec.path, 0, nullptr);
        err != lc::kNoErr)
        return fail(kAlertPubNotReady, err);

    std::int16_t readOnlyUsed = 0;
    if (lc::ErrCode err = OpenPubStore(*toolState, &spec, asCopy, &readOnlyUsed, 1, 1);
        err != lc::kNoErr)
        return fail(kAlertOpenStore, err);
    store = CurrentPub().store;

    // The file's code-page bytes stay as the file has them: its text is not converted.
    if (CodePageDiffers(CurrentPub().settings) &&
        s.shell->queryAlert(kQuestionCodePage, spec.path) == 2)
        return fail(kAlertPubNotReady, lc::Fail(kErrUserCancelled));

    if (_FILESPEC* own = FSGetFileSpec(store); own)
        std::memcpy(own->fileType, isTemplate ? "T65" : "G65", 4);
    if (lc::ErrCode err = SetProgressRecText(&progress, 0, nullptr, kStringOpenLine, spec.path);
        err != lc::kNoErr)
        return fail(kAlertPubNotReady, err);
    if (lc::ErrCode err = StepProgressRec(&progress, 1, 0, 0); err != lc::kNoErr)
        return fail(kAlertPubNotReady, err);

    // A refusal of the colour engine (30484) is shown like every other failure.
    if (lc::ErrCode err = ReadOpenedCmsSettings(store); err != lc::kNoErr)
        return fail(kAlertPubNotReady, err);
    if (lc::ErrCode err = PreparePubForUse(1); err != lc::kNoErr)
        return fail(kAlertPubNotReady, err);
    if (lc::ErrCode err = s.links->notifyLinksManager(kLinksEventPubOpened, FSGetFileSpec(store));
        err != lc::kNoErr)
        return fail(kAlertPubNotReady, err);
    if (lc::ErrCode err = StepProgressRec(&progress, 1, 0, 0); err != lc::kNoErr)
        return fail(kAlertPubNotReady, err);

    if (lc::ErrCode err = AddOpenPubEntry(store); err != lc::kNoErr)
        return fail(kAlertPubNotReady, err);
    if (lc::ErrCode err = s.shell->openPubWindow(); err != lc::kNoErr)
        return fail(kAlertPubNotReady, err);
    window = true;
    *toolState = kToolStatePubOpen;
    s.tools->setToolState(kToolStatePubOpen);

    const DEFAULTSREC& settings = CurrentPub().settings;
    const bool onMaster = IsOnMasterPage(settings);
    if (lc::ErrCode err = OpenPageLists(settings.currentPage, 1, 1, onMaster ? 1 : 0, 0);
        err != lc::kNoErr)
        return fail(kAlertOpenPage, err);
    if (lc::ErrCode err = AdoptOpenedSelection(toolState); err != lc::kNoErr)
        return fail(kAlertOpenPage, err);
    s.tools->setToolState(*toolState);
    OpenHyperContent(s);
    RefreshAfterOpen(s);
    lc::IgnoreCode(s.storyEditor->reopenStoryWindows(store),
                   "the publication is open; the windows after a failed one stay closed");
    if (!readOnlyUsed && !asCopy)
        if (lc::ErrCode err = FSCommit(store); err != lc::kNoErr)
            return fail(kAlertPubNotReady, err);
    if (s.links->checkPubLinks(kLinkCheckMode, kLinkCheckString, kLinkCheckFlag) == 0)
        return fail(kAlertPubNotReady, lc::Fail(kErrUserCancelled));
    if (lc::ErrCode err = StepProgressRec(&progress, 2, 0, 0); err != lc::kNoErr)
        return fail(kAlertPubNotReady, err);

    lc::IgnoreCode(EndProgressRec(&progress), "the publication is open");
    saved.KeepFor(left);
    s.tools->computeMaxViewScale();
    if (!asCopy)
        s.shell->noteOpenedFile(FSGetFileSpec(store));
    return lc::kNoErr;
}

lc::ErrCode OpenPubCommand(std::int16_t* toolState)
{
    NewOpenServices s;
    if (lc::ErrCode err = GetNewOpenServices(&s); err != lc::kNoErr)
        return err;
    OpenDialogRecord record;
    InitOpenDialogRecord(&record);
    if (!s.shell->runOpenDialog(&record)) {
        if (CurrentPub().store && CurrentPub().settings.pendingWrapKind != 0)
            s.tools->recomputePageTextWrap();
        return lc::kNoErr;
    }
    _FILESPEC* chosen = &record.spec;
    OpenEventData data{&chosen, static_cast<std::int16_t>(record.asCopy ? 1 : 0)};
    if ((DispatchStoreGuarded(kEventBeforeOpen, &data) & 0xFFFF) != 0)
        return lc::kNoErr;
    const lc::ErrCode err = OpenPub(toolState, &record, data.asCopy);
    DispatchStoreGuarded(kEventAfterOpen, nullptr);
    return err;
}

std::int32_t DispatchStoreGuarded(std::int32_t event, void* data)
{
    const HSTORE before = CurrentPub().store;
    const bool clean = before != 0 && FSQueryState(before) == 0;
    const std::int32_t answer = LCSetupAndDispatchEvent(event, data);
    if (clean && CurrentPub().store == before)
        lc::IgnoreCode(FSCommit(before), "nothing the user changed is at stake");
    return answer;
}

lc::ErrCode OpenPubOrTemplate(std::uint32_t /*owner*/, HSTORE* store, HSTORELIST* rootList,
                              std::uint8_t** rootRecord, std::uint8_t* record)
{
    const ShellServices* shell = nullptr;
    if (lc::ErrCode err = GetServices(&shell); err != lc::kNoErr)
        return err;
    if (!store || !rootList || !rootRecord || !record)
        return lc::Fail(lc::kErrRefused);
    *store = 0;
    *rootList = 0;
    *rootRecord = nullptr;
    OpenDialogRecord dialog;
    InitOpenDialogRecord(&dialog);
    dialog.typeCount = 2;
    if (!shell->runOpenDialog(&dialog))
        return lc::Fail(kErrUserCancelled);
    _FILESPEC spec = dialog.spec;
    spec.path[kFileSpecPathSize - 1] = '\0';
    const HSTORE current = CurrentPub().store;
    if (current && FSHasFile(current) && smCDSameFile(FSGetFileSpec(current), &spec))
        return lc::Fail(kErrOwnPubFile);
    spec.flags = static_cast<std::uint8_t>(spec.flags & ~kSpecAlreadyOpen);
    if (IsStoreSpecUsable(&spec))
        spec.mark = kFileSpecMark;

    STOREDESC desc;
    if (lc::ErrCode err = InitStoreDesc(&desc, false, true); err != lc::kNoErr)
        return err;
    // Read whole and the file let go at once: nothing is ever written to it.
    HSTORE opened = 0;
    lc::ErrCode err = FSOpenStore(&spec, 2, 1, &desc, &opened, nullptr);
    FreeStoreDesc(&desc);
    if (err != lc::kNoErr)
        return err;
    HSTORELIST root = 0;
    err = FSOpenList(opened, FSRootListId(opened), 0, &root);
    std::uint8_t* first = nullptr;
    if (err == lc::kNoErr)
        err = FSReadElement(root, 0, &first, nullptr);
    if (err == lc::kNoErr && FSGetListElementSize(root) < kPubRootRecordCopySize)
        err = lc::Fail(kErrStoreWrongType);
    if (err != lc::kNoErr) {
        if (root)
            lc::IgnoreCode(FSCloseList(root), "read only");
        lc::IgnoreCode(FSCloseStore(opened, 1), "read only");
        return err;
    }
    std::memcpy(record, first, kPubRootRecordCopySize);
    *store = opened;
    *rootList = root;
    *rootRecord = first;
    return lc::kNoErr;
}
