/*
 * Turns a page id into an open list of that page's objects and searches such a list for one block
 * of a story. The id lookup keeps the page or master records open only while it runs; the id it
 * yields goes through OpenObjectList, which checks the record size before handing the list over.
 * The caller then owns the open list and must close it; the search neither opens nor closes it.
 */
#include "store/PageObjectLists.h"

#include "store/PageRecords.h"
#include "store/Scopes.h"

#include <cstddef>

lc::ErrCode FindPageObjectListId(HSTORE store, const PageListIds& lists, std::int32_t pageId,
                                 bool onMaster, int beside, std::int16_t* listId)
{
    *listId = -1;
    if (pageId == kPasteboardPageId) {
        if (beside == 0)
            *listId = lists.pasteboard;
        return lc::kNoErr;
    }
    HSTORELIST records = 0;
    if (lc::ErrCode err = FSOpenList(store, onMaster ? lists.masters : lists.pages, 0, &records);
        err != lc::kNoErr)
        return err;
    ListCloser closer(records);
    // One record is read below straight into a fixed struct, so the element size has to match that
    // struct first.
    if (FSGetListElementSize(records) != (onMaster ? sizeof(MasterPageRecord) : sizeof(PageRecord)))
        return lc::Fail(kErrStoreDamaged);
    std::int32_t at = FSIndexOfId(records, pageId);
    // This test must come before `beside` is added: a missing page gives a negative index, and -1
    // + 1 would pick record 0.
    if (at < 0)
        return lc::kNoErr;
    at += beside;
    if (at < 0 || at >= static_cast<std::int32_t>(FSGetListElementCount(records)))
        return lc::kNoErr;
    if (onMaster) {
        MasterPageRecord master{};
        if (lc::ErrCode err = FSReadBytes(records, at, 1, &master); err != lc::kNoErr)
            return err;
        *listId = master.page.objectListId;
    } else {
        PageRecord page{};
        if (lc::ErrCode err = FSReadBytes(records, at, 1, &page); err != lc::kNoErr)
            return err;
        *listId = page.objectListId;
    }
    return lc::kNoErr;
}

lc::ErrCode OpenObjectList(HSTORE store, std::int16_t id, std::int16_t writable,
                           HSTORELIST* list)
{
    *list = 0;
    if (lc::ErrCode err = FSOpenList(store, id, writable, list); err != lc::kNoErr) {
        *list = 0;
        return err;
    }
    if (FSGetListElementSize(*list) != sizeof(SEGMENT)) {
        lc::IgnoreCode(FSCloseList(*list), "not an object list");
        *list = 0;
        return lc::Fail(kErrStoreDamaged);
    }
    return lc::kNoErr;
}

lc::ErrCode OpenPageObjectList(HSTORE store, const PageListIds& lists, std::int32_t pageId,
                               bool onMaster, int beside, HSTORELIST* list)
{
    *list = 0;
    std::int16_t id = -1;
    if (lc::ErrCode err = FindPageObjectListId(store, lists, pageId, onMaster, beside, &id);
        err != lc::kNoErr)
        return err;
    // The lookup reports a missing page or neighbour as success with id -1; here that becomes an
    // error.
    if (id == -1)
        return lc::Fail(kErrStoreNoList);
    return OpenObjectList(store, id, 1, list);
}

lc::ErrCode FindStoryTextBlock(std::int32_t storyId, std::int32_t key, HSTORELIST list,
                               std::int32_t* index, SEGMENT* out)
{
    if (!index)
        return lc::Fail(lc::kErrRefused);
    *index = -1;
    if (list == 0)
        return lc::Fail(lc::kErrRefused);
    if (FSGetListElementSize(list) != sizeof(SEGMENT))
        return lc::Fail(kErrStoreDamaged);
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
    // Block by block: one lookup at each block's start, the records inside read in place.
    std::int32_t i = 0;
    while (i < count) {
        std::uint8_t* element = nullptr;
        std::uint8_t* blockEnd = nullptr;
        if (lc::ErrCode err = FSReadElement(list, i, &element, &blockEnd); err != lc::kNoErr)
            return err;
        // `i` advances with the pointer, so a block holding records 0 to 9 leaves `i` at 10, where
        // the next lookup starts.
        for (; element < blockEnd && i < count; element += sizeof(SEGMENT), ++i) {
            const auto* seg = reinterpret_cast<const SEGMENT*>(element);
            if (GetSegKind(*seg) == kSegKindText && seg->text.storyId == storyId &&
                seg->text.blockEntryId == key) {
                // The copy is taken before the release, because `seg` points into the list's own
                // storage.
                if (out)
                    *out = *seg;
                lc::IgnoreCode(FSReleaseElement(list), "read");
                *index = i;
                return lc::kNoErr;
            }
        }
    }
    lc::IgnoreCode(FSReleaseElement(list), "read");
    return lc::Fail(kErrStoreNoId);
}
