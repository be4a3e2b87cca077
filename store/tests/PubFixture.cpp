/*
 * Builds a small publication store in memory for tests, points the current state at it and takes
 * both down again. BuildStore makes the store and its lists; BuildOnFile adds a state record and a
 * page and copies the result to a path, and BuildPaged adds layers, masters, pages and a defaults
 * store to either kind. The fixture keeps its own list handles open, and the Add functions write
 * records through them. In an unpaged build the current state shares those handles; a paged build
 * clears them from the state, so that entering a page can open its own. The destructor depends on
 * that difference to close each handle once, lists before stores.
 */
#include "store/tests/PubFixture.h"

#include "store/Layers.h"
#include "store/StorageCallbacks.h"
#include "store/StoreDescription.h"

#include "foundation/ItemTransform.h"

#include "platform/memory/FileSpecOps.h"
#include "store/tests/ServiceDoubles.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr std::uint8_t kStoryRecordType = 26;
// Byte offsets into a story record, which AddStory fills through plain pointers. They have to
// agree with the layout the program reads.
constexpr std::size_t kStoryInlineListAt = 12;
constexpr std::size_t kStoryFlagsAt = 24;
constexpr std::size_t kStoryIdAt = 36;
constexpr std::uint8_t kInlineRunType = 18;

// A handle of 0 means the list was never opened, so a fixture whose build stopped halfway can be
// torn down by the same code.
void CloseIf(HSTORELIST list)
{
    if (list)
        lc::IgnoreCode(FSCloseList(list), "fixture teardown");
}

}  // namespace

PubFixture::~PubFixture()
{
    // In an unpaged build the state holds the same handles as the members, and closing them here
    // would close them twice. The store is compared because a test may have made another
    // publication current, whose lists are not the fixture's to close.
    if (m_paged && CurrentPub().store == m_store) {
        // BuildPaged cleared the fixture's handles from the state, so whatever it holds now was
        // opened by entering a page (in the defaults store too), and goes before either store.
        CurrentPubChange change;
        DocumentState& g = *change;
        for (HSTORELIST* list : {&g.pageObjects, &g.masterObjects, &g.frameContents, &g.fontList,
                                 &g.colors, &g.inks, &g.ruleSets}) {
            // Zeroed once closed, so the state names no closed list while the rest is taken down.
            CloseIf(*list);
            *list = 0;
        }
    }
    for (HSTORELIST list :
         {m_pageObjects, m_masterObjects, m_frameContents, m_stories, m_pages, m_masters})
        CloseIf(list);
    if (m_store)
        lc::IgnoreCode(FSCloseStore(m_store, 1), "fixture teardown");
    // A defaults store passed in through Paged stays open, as it belongs to the caller.
    if (m_ownsDefaults)
        lc::IgnoreCode(FSCloseStore(m_defaults, 1), "fixture teardown");
    *CurrentPubChange() = DocumentState{};
    UnregisterAllServices();
    if (m_callbacks)
        lc::IgnoreCode(UnregisterStorageCallbacks(), "registered by BuildOnFile");
}

// Makes a list and opens it. The result is 0 if either step fails, and the id may already name a
// list when only the opening failed, so callers test the handle and not the id.
HSTORELIST PubFixture::OpenNew(std::uint8_t type, std::int16_t* id, std::int16_t writable)
{
    *id = -1;
    HSTORELIST list = 0;
    if (FSNewList(m_store, type, id) != lc::kNoErr ||
        FSOpenList(m_store, *id, writable, &list) != lc::kNoErr)
        return 0;
    return list;
}

// No root list is made here, so the state record has nowhere to be written; SaveStateRecord and
// SaveToFile need a store built on a file.
lc::ErrCode PubFixture::Build()
{
    return BuildStore(false);
}

lc::ErrCode PubFixture::BuildOnFile(const std::string& path)
{
    if (lc::ErrCode err = BuildStore(true); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = RegisterStorageCallbacks(); err != lc::kNoErr)
        return err;
    // Set as soon as the registration has succeeded, so that the destructor undoes it even when a
    // later step fails.
    m_callbacks = true;
    const std::vector<std::int32_t> pages = AddPages(1, kNoMasterPageId);
    if (pages.size() != 1)
        return lc::Fail(kErrStoreFailed);
    if (auto* page = reinterpret_cast<PageRecord*>(FSLockElement(m_pages, 0, 0))) {
        // AddPages leaves the page without an object list. Giving it the one BuildStore opened
        // ties the stored page to the objects a test adds through m_pageObjects.
        page->objectListId = m_pageObjectsId;
        // Copied after the list id is set, so the state's page and the stored record agree, the
        // page's own id included.
        CurrentPubChange()->page = *page;
        lc::IgnoreCode(MarkListDirty(m_pages), "a fixture list");
        lc::IgnoreCode(FSReleaseElement(m_pages), "a fixture list");
    }
    _FILESPEC target{};
    if (MakeFileSpec(&target, path.c_str(), VMMakeFileType("G65")) != 1)
        return lc::Fail(lc::kErrRefused);
    // The copy takes what is in the store, not what is in memory, so the settings with their list
    // ids and page count have to be written to the root record first.
    if (lc::ErrCode err = SaveStateRecord(); err != lc::kNoErr)
        return err;
    return FSCopyStoreTo(m_store, StoreCopyCallback, &target, path.c_str());
}

lc::ErrCode PubFixture::BuildPaged(const Paged& paged)
{
    // Only the path decides which base is built; the steps below are the same for both.
    if (lc::ErrCode err = paged.path.empty() ? Build() : BuildOnFile(paged.path);
        err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = AddLayerAndTransformLists(); err != lc::kNoErr)
        return err;
    m_defaults = paged.defaults;
    if (!m_defaults) {
        STOREDESC desc;
        if (lc::ErrCode err = InitStoreDesc(&desc, false, true); err != lc::kNoErr)
            return err;
        const lc::ErrCode created = FSCreateStore(&desc, &m_defaults);
        // Freed before the result is looked at, so that a failed creation does not leave the
        // description behind.
        FreeStoreDesc(&desc);
        if (created != lc::kNoErr)
            return created;
        m_ownsDefaults = true;
    }
    // Masters come before pages because a page record stores its master's id, which exists only
    // once the master has been inserted.
    const std::vector<std::int32_t> masters = AddMasters(paged.masterKinds);
    if (masters.size() != paged.masterKinds.size())
        return lc::Fail(kErrStoreFailed);
    // Pages use the second master when there are two or more: kinds {a, b} give masters[1], while
    // one kind or none leaves the pages without a master.
    const std::int32_t pageMaster = masters.size() >= 2 ? masters[1] : kNoMasterPageId;
    // Only the pages added now are counted. A build on a file already has one page, so asking for
    // 3 leaves 4 in the list while the returned ids still number 3.
    if (AddPages(paged.pages, pageMaster).size() != static_cast<std::size_t>(paged.pages))
        return lc::Fail(kErrStoreFailed);
    if (lc::ErrCode err = FSNewList(m_store, kSegmentRecordType, &m_pasteboardId);
        err != lc::kNoErr)
        return err;
    {
        CurrentPubChange change;
        DocumentState& g = *change;
        g.defaultsStore = m_defaults;
        g.settings.options = paged.options;
        g.settings.pasteboardListId = m_pasteboardId;
        g.settings.pasteboardLimit = ShortRect{-30000, -20000, 30000, 20000};
        // The lists stay open through the fixture's own members. Clearing the state makes whatever
        // appears there later something that entering a page has opened.
        g.pageObjects = g.masterObjects = g.frameContents = 0;
    }
    // Must follow the clearing above: the destructor takes the flag to mean that the state's
    // handles are not the fixture's, and would otherwise close the same lists twice.
    m_paged = true;
    if (lc::ErrCode err = GiveObjectLists(m_pages, 0, &m_pageIds, &m_pageListIds);
        err != lc::kNoErr)
        return err;
    // A master record holds its page part at an offset, whereas a page record is that part itself,
    // hence the 0 in the call for the pages.
    return GiveObjectLists(m_masters, offsetof(MasterPageRecord, page), &m_masterIds,
                           &m_masterListIds);
}

// Walks the records and gives an object list to those that have none. The two result vectors run
// in step: entry i of each belongs to record i. An error returns at once and leaves them shorter
// than the list.
lc::ErrCode PubFixture::GiveObjectLists(HSTORELIST records, std::size_t pageAt,
                                        std::vector<std::int32_t>* ids,
                                        std::vector<std::int16_t>* listIds)
{
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(records));
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint8_t* element = nullptr;
        if (lc::ErrCode err = FSReadElement(records, i, &element, nullptr); err != lc::kNoErr)
            return err;
        PageRecord page;
        // Copied out because the element's address is not to be used once it is released on the
        // next line.
        std::memcpy(&page, element + pageAt, sizeof page);
        lc::IgnoreCode(FSReleaseElement(records), "a fixture list");
        ids->push_back(page.id);
        std::int16_t objects = page.objectListId;
        // A page that already has a list, such as the one BuildOnFile made, keeps it, and its
        // existing id is reported.
        if (objects == -1) {
            // The list is made with no record locked, and the record locked again after it.
            if (lc::ErrCode err = FSNewList(m_store, kSegmentRecordType, &objects);
                err != lc::kNoErr)
                return err;
            if (lc::ErrCode err = FSReadElement(records, i, &element, nullptr); err != lc::kNoErr)
                return err;
            reinterpret_cast<PageRecord*>(element + pageAt)->objectListId = objects;
            const lc::ErrCode marked = MarkListDirty(records);
            lc::IgnoreCode(FSReleaseElement(records), "a fixture list");
            // Looked at only after the release, so that a failed marking does not leave the record
            // locked.
            if (marked != lc::kNoErr)
                return marked;
        }
        listIds->push_back(objects);
    }
    return lc::kNoErr;
}

lc::ErrCode PubFixture::SaveStateRecord()
{
    HSTORELIST root = 0;
    if (lc::ErrCode err = FSOpenList(m_store, m_rootId, 1, &root); err != lc::kNoErr)
        return err;
    lc::ErrCode err = lc::kNoErr;
    if (std::uint8_t* record = FSLockElement(root, 0, 0)) {
        std::memcpy(record, &CurrentPub().settings, sizeof(DEFAULTSREC));
        err = MarkListDirty(root);
        lc::IgnoreCode(FSReleaseElement(root), "a fixture list");
    } else {
        // The lock gives only a null pointer on failure, so the reason is fetched from the list
        // before it is closed.
        err = FSIterStatus(root);
    }
    const lc::ErrCode closed = FSCloseList(root);
    // The list is closed on both paths, and an earlier error wins over one from the closing.
    return err != lc::kNoErr ? err : closed;
}

lc::ErrCode PubFixture::SaveToFile()
{
    if (lc::ErrCode err = SaveStateRecord(); err != lc::kNoErr)
        return err;
    return FSSaveStore(m_store, 1, 0);
}

lc::ErrCode PubFixture::AddLayerAndTransformLists()
{
    std::int16_t layersId = -1;
    std::int16_t transformsId = -1;
    HSTORELIST layers = OpenNew(kLayerRecordType, &layersId, 1);
    if (!layers)
        return lc::Fail(kErrStoreFailed);
    LAYERREC layer;
    std::memset(&layer, 0, sizeof layer);
    layer.flags = kLayerShown;
    layer.key = kDefaultLayerKey;
    // One layer, shown and carrying the default key, is all that the settings below need: their
    // current layer key has to name a layer in this list.
    const lc::ErrCode inserted = FSInsertBytes(layers, -2, 1, 0, &layer);
    const lc::ErrCode closed = FSCloseList(layers);
    // The list has been closed by now even if the insertion failed; the insertion's error is
    // reported first.
    if (inserted != lc::kNoErr || closed != lc::kNoErr)
        return inserted != lc::kNoErr ? inserted : closed;
    if (lc::ErrCode err = FSNewList(m_store, kSegXformRecordType, &transformsId); err != lc::kNoErr)
        return err;
    {
        CurrentPubChange change;
        change->settings.layerListId = layersId;
        change->settings.transformListId = transformsId;
        change->settings.currentLayerKey = kDefaultLayerKey;
    }
    // The settings now name a different layer list, so anything cached from an earlier one must
    // not be used again.
    InvalidateLayerCache();
    return lc::kNoErr;
}

lc::ErrCode PubFixture::BuildStore(bool withRoot)
{
    // Quiet tables are registered at the start of each build, replacing what was there, so a
    // test's own service tables have to be registered after the build.
    servicetest::RegisterQuietServices();
    STOREDESC desc;
    if (const lc::ErrCode err = InitStoreDesc(&desc, false, true); err != lc::kNoErr)
        return err;
    const lc::ErrCode created = FSCreateStore(&desc, &m_store);
    FreeStoreDesc(&desc);
    if (created != lc::kNoErr)
        return created;
    if (withRoot) {
        // The root list is the first one made: the state record's.
        HSTORELIST root = OpenNew(kDefaultsRecordType, &m_rootId, 1);
        std::uint8_t* record = nullptr;
        if (!root || FSInsertElements(root, -2, 1, 1, &record) != lc::kNoErr) {
            CloseIf(root);
            return lc::Fail(kErrStoreFailed);
        }
        lc::IgnoreCode(FSReleaseElement(root), "a fixture list");
        CloseIf(root);
    }

    // Held until the function returns, so all the changes below are made through one change
    // object.
    CurrentPubChange change;
    DocumentState& g = *change;
    g = DocumentState{};
    DEFAULTSREC& s = g.settings;
    // Filling with 0xFF makes every 16-bit id in this range 0xFFFF, that is -1. It covers more
    // than ids, so the options and page numbers have to be set after it.
    std::memset(&s, 0xFF, 64);   // every list id -1 until made
    s.options = 0;
    s.firstPageNumber = 1;
    s.pageCount = 0;
    s.currentPage = 1;
    // The two pages meet at 0: the left one runs from -12240 to 0 and the right one from 0 to
    // 12240, both 15840 high.
    s.leftPage = ShortRect{-12240, 0, 0, 15840};
    s.rightPage = ShortRect{0, 0, 12240, 15840};
    s.frameContentListId = -1;
    s.frameOptionsListId = -1;
    s.contextListId = -1;
    s.pdataListId = -1;
    s.layerListId = -1;

    std::int16_t masterObjectsId = -1;
    std::int16_t contentsId = -1;
    std::int16_t storiesId = -1;
    std::int16_t pagesId = -1;
    std::int16_t mastersId = -1;
    // The handles go straight into members, so those that did open are closed by the destructor
    // even if a later list fails.
    m_pageObjects = OpenNew(kSegmentRecordType, &m_pageObjectsId, 1);
    m_frameContents = OpenNew(kSegmentRecordType, &contentsId, 1);
    m_stories = OpenNew(kStoryRecordType, &storiesId, 1);
    m_pages = OpenNew(kPageRecordType, &pagesId, 1);
    m_masters = OpenNew(kMasterPageRecordType, &mastersId, 1);
    s.storyListId = storiesId;
    s.pageListId = pagesId;
    s.masterListId = mastersId;
    // The page keeps the master's objects open read-only; the fixture fills them, so its
    // handle is writable.
    HSTORELIST masterWriter = OpenNew(kSegmentRecordType, &masterObjectsId, 1);
    if (!m_pageObjects || !m_frameContents || !m_stories || !m_pages || !m_masters ||
        !masterWriter)
        return lc::Fail(kErrStoreFailed);
    m_masterObjects = masterWriter;
    s.frameContentListId = contentsId;

    g.store = m_store;
    g.page.objectListId = m_pageObjectsId;
    g.page.masterId = kNoMasterPageId;
    // No page record has been entered yet, so the state's page has a list of objects but no id of
    // its own.
    g.page.id = -1;
    g.master.page.objectListId = masterObjectsId;
    // The state and the fixture share these three handles from here on, and closing them stays the
    // fixture's task unless BuildPaged separates the two.
    g.pageObjects = m_pageObjects;
    g.masterObjects = m_masterObjects;
    g.frameContents = m_frameContents;
    g.leftPageAbsent = 0;
    g.rightPagePresent = 1;
    return lc::kNoErr;
}

// Inserts one segment with neutral references and returns its key, or 0 if the insertion failed.
// The key is not set here: the insertion has already written it into the record.
std::int32_t PubFixture::AddObject(HSTORELIST list, std::uint8_t kind, void (*fill)(SEGMENT*))
{
    std::uint8_t* element = nullptr;
    if (FSInsertElements(list, -2, 1, 1, &element) != lc::kNoErr || !element)
        return 0;
    auto* seg = reinterpret_cast<SEGMENT*>(element);
    SetSegKind(seg, kind);
    seg->bounds = ShortRect{0, 0, 10, 10};
    seg->transformRef = kNoTransform;
    seg->groupKey = -1;
    seg->maskKey = 0;   // no mask, as the program writes it
    seg->layerKey = 1;
    seg->contentKey = -1;
    seg->frameKey = -1;
    // These members belong to text objects only, so other kinds are left as the insertion made
    // them.
    if (kind == kSegKindText) {
        seg->text.storyId = -1;
        seg->text.blockEntryId = -1;
        seg->text.inlineListId = -1;
    }
    // Runs after the defaults, so a test can override them, and while the element is still locked;
    // the pointer must not be kept beyond the call.
    if (fill)
        fill(seg);
    const std::int32_t key = seg->key;
    lc::IgnoreCode(MarkListDirty(list), "a fixture list");
    lc::IgnoreCode(FSReleaseElement(list), "a fixture list");
    return key;
}

// Makes a frame in the given list and its content in the frame-contents list, then links them both
// ways: the content's frameKey names the frame and the frame's contentKey names the content. Both
// objects must exist first, since each link needs the other's key.
std::pair<std::int32_t, std::int32_t> PubFixture::AddFrame(HSTORELIST list, std::uint8_t contentKind)
{
    const std::int32_t frame = AddObject(list, kSegKindBox);
    const std::int32_t content = AddObject(m_frameContents, contentKind);
    // Looked up again by key, because AddObject has released the element it made.
    if (auto* c = reinterpret_cast<SEGMENT*>(
            FSLockElement(m_frameContents, FSIndexOfId(m_frameContents, content), 0))) {
        c->frameKey = frame;
        c->frameFlags |= kFrameIsContent;
        if (contentKind == kSegKindText) {
            c->text.counterpartListId = -1;
            c->text.counterpartKey = -1;
        }
        lc::IgnoreCode(MarkListDirty(m_frameContents), "a fixture list");
    }
    if (auto* f = reinterpret_cast<SEGMENT*>(FSLockElement(list, FSIndexOfId(list, frame), 0))) {
        f->frameFlags |= kFrameIsFrame;
        f->contentKey = content;
        lc::IgnoreCode(MarkListDirty(list), "a fixture list");
    }
    lc::IgnoreCode(FSReleaseElement(list), "a fixture list");
    lc::IgnoreCode(FSReleaseElement(m_frameContents), "a fixture list");
    return {frame, content};
}

// Writes the runs into an inline list of their own and then a story that refers to that list by
// id. A result with an unset id means the story was not made, even if keys were collected.
PubFixture::Story PubFixture::AddStory(const std::vector<Run>& runs, std::uint16_t flags)
{
    Story result;
    std::int16_t inlineId = -1;
    HSTORELIST inlineList = OpenNew(kInlineRunType, &inlineId, 1);
    if (!inlineList)
        return result;
    for (const Run& run : runs) {
        std::uint8_t* p = nullptr;
        if (FSInsertElements(inlineList, -2, 1, 1, &p) != lc::kNoErr || !p)
            break;
        // The fields of a run element are copied at fixed offsets: length at 0, the present byte
        // at 2, the segment from 4, then the block entry at 262 and the placement at 266. Offset
        // 262 is no multiple of 4, so copying bytes avoids a misaligned access.
        std::memcpy(p + 0, &run.length, 2);
        p[2] = run.present ? 1 : 0;
        auto* seg = reinterpret_cast<SEGMENT*>(p + 4);
        SetSegKind(seg, kSegKindBox);
        seg->groupKey = -1;
        seg->contentKey = -1;
        seg->frameKey = -1;
        seg->layerKey = 1;
        // The segment lies inside a run element, so its key is asked for explicitly, from the same
        // numbering as ordinary segments.
        seg->key = FSNewObjectKey(m_store, kSegmentRecordType);
        // An absent run gets a key as well but is not reported: runs present, absent, present make
        // three elements and two keys.
        if (run.present)
            result.keys.push_back(std::int32_t{seg->key});
        std::memcpy(p + 262, &run.blockEntryId, 4);
        std::memcpy(p + 266, &run.placement, 2);
        lc::IgnoreCode(MarkListDirty(inlineList), "a fixture list");
    }
    CloseIf(inlineList);

    std::uint8_t* story = nullptr;
    if (FSInsertElements(m_stories, -2, 1, 1, &story) != lc::kNoErr || !story)
        return result;
    std::memcpy(story + kStoryInlineListAt, &inlineId, 2);
    std::memcpy(story + kStoryFlagsAt, &flags, 2);
    // Unlike the two lines above, this one copies out of the record: the insertion has given the
    // story its id.
    std::memcpy(&result.id, story + kStoryIdAt, 4);
    result.inlineId = inlineId;
    lc::IgnoreCode(MarkListDirty(m_stories), "a fixture list");
    lc::IgnoreCode(FSReleaseElement(m_stories), "a fixture list");
    return result;
}

// Adds the text object with its references at -1 and fills them in afterwards. The fill callback
// of AddObject is a plain function pointer and could not carry these three arguments.
std::int32_t PubFixture::AddTextBlock(HSTORELIST list, std::int32_t storyId, std::int32_t blockId,
                                      std::int16_t inlineId)
{
    const std::int32_t key = AddObject(list, kSegKindText);
    if (auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(list, FSIndexOfId(list, key), 0))) {
        seg->text.storyId = storyId;
        seg->text.blockEntryId = blockId;
        seg->text.inlineListId = inlineId;
        lc::IgnoreCode(MarkListDirty(list), "a fixture list");
        lc::IgnoreCode(FSReleaseElement(list), "a fixture list");
    }
    return key;
}

// Returns the ids of the pages actually added. A failed insertion ends the loop, so callers
// compare the size with what they asked for.
std::vector<std::int32_t> PubFixture::AddPages(int count, std::int32_t masterId)
{
    std::vector<std::int32_t> ids;
    for (int i = 0; i < count; ++i) {
        std::uint8_t* p = nullptr;
        if (FSInsertElements(m_pages, -2, 1, 1, &p) != lc::kNoErr || !p)
            break;
        auto* page = reinterpret_cast<PageRecord*>(p);
        // No object list yet; GiveObjectLists looks for this -1, and BuildOnFile replaces it by
        // hand.
        page->objectListId = -1;
        page->masterId = masterId;
        ids.push_back(page->id);
        lc::IgnoreCode(MarkListDirty(m_pages), "a fixture list");
    }
    lc::IgnoreCode(FSReleaseElement(m_pages), "a fixture list");
    // Taken from the list and not from the argument, so the count stays right when pages are added
    // in several calls: 1 and then 3 give 4.
    CurrentPubChange()->settings.pageCount =
        static_cast<std::int16_t>(FSGetListElementCount(m_pages));
    return ids;
}

// Ids come back in the order of the kinds, which BuildPaged relies on when it picks the second
// one. The page count is left alone, as masters are not pages of the publication.
std::vector<std::int32_t> PubFixture::AddMasters(const std::vector<std::uint16_t>& kinds)
{
    std::vector<std::int32_t> ids;
    for (const std::uint16_t kind : kinds) {
        std::uint8_t* p = nullptr;
        if (FSInsertElements(m_masters, -2, 1, 1, &p) != lc::kNoErr || !p)
            break;
        auto* master = reinterpret_cast<MasterPageRecord*>(p);
        master->kind = kind;
        master->page.flags = kPageIsMaster;
        master->page.objectListId = -1;
        master->page.masterId = kNoMasterPageId;
        ids.push_back(master->page.id);
        lc::IgnoreCode(MarkListDirty(m_masters), "a fixture list");
    }
    lc::IgnoreCode(FSReleaseElement(m_masters), "a fixture list");
    return ids;
}

// Copies a stored record into the current state and does no more: no list is opened or closed, and
// the state's handles stay as they were. If the record cannot be locked, the state keeps its old
// page.
void PubFixture::MakeCurrent(std::int32_t index, bool master)
{
    CurrentPubChange change;
    DocumentState& g = *change;
    if (master) {
        if (const std::uint8_t* p = FSLockElement(m_masters, index, 0)) {
            std::memcpy(&g.master, p, sizeof g.master);
            // A master carries a page part, which becomes the current page too, so code that looks
            // only at the state's page works on the master.
            g.page = g.master.page;
        }
        lc::IgnoreCode(FSReleaseElement(m_masters), "a fixture list");
    } else if (const std::uint8_t* p = FSLockElement(m_pages, index, 0)) {
        std::memcpy(&g.page, p, sizeof g.page);
        lc::IgnoreCode(FSReleaseElement(m_pages), "a fixture list");
    }
}

// The keys come in list order, so a test can compare both which objects are there and how they are
// ordered.
std::vector<std::int32_t> PubFixture::KeysOf(HSTORELIST list) const
{
    std::vector<std::int32_t> keys;
    const std::int32_t count = static_cast<std::int32_t>(FSGetListElementCount(list));
    for (std::int32_t i = 0; i < count; ++i)
        keys.push_back(FSIdAtIndex(list, i));
    return keys;
}

// Opens a saved file as a store of its own, for reading back what a fixture wrote. It returns 0 on
// any failure; otherwise the caller has to close the store. The current state is not touched.
HSTORE OpenStoreFile(const std::string& path)
{
    STOREDESC desc;
    if (InitStoreDesc(&desc, false, true) != lc::kNoErr)
        return 0;
    _FILESPEC spec{};
    HSTORE store = 0;
    // The file is opened only if the specification could be made; either failure ends with a
    // handle of 0, and the description is freed below in both cases.
    if (MakeFileSpec(&spec, path.c_str(), VMMakeFileType("G65")) != 1 ||
        FSOpenStore(&spec, 0, 0, &desc, &store, nullptr) != lc::kNoErr)
        store = 0;
    FreeStoreDesc(&desc);
    return store;
}
