#include "store/SpreadMasters.h"

#include "store/DefaultsRecord.h"
#include "store/Layers.h"
#include "store/Predicates.h"
#include "store/Scopes.h"
#include "store/Segment.h"
#include "store/services/ToolsServices.h"

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

// Guides are kept in one array of 120 slots shared by both axes (PageRecords.h): the vertical
// ones count up from the first slot, the horizontal ones down from the last. Everything here
// reads them into plain arrays with counts clamped to the slots (a damaged record may store
// any count) and writes them back slot by slot, so no count read from a record can make a
// copy reach past byte 439.

namespace {

struct GuideSet {
    std::int16_t vertical[kPageGuideSlots];
    std::int16_t horizontal[kPageGuideSlots];
    std::int32_t verticalCount = 0;
    std::int32_t horizontalCount = 0;
};

std::int32_t ClampCount(std::int32_t count, std::int32_t room)
{
    return std::clamp(count, 0, room);
}

GuideSet ReadGuides(const PageRecord& page)
{
    GuideSet set;
    constexpr std::int32_t kSlots = static_cast<std::int32_t>(kPageGuideSlots);
    set.verticalCount = ClampCount(GetPageGuideCount(page, GuideAxis::Vertical), kSlots);
    set.horizontalCount =
        ClampCount(GetPageGuideCount(page, GuideAxis::Horizontal), kSlots - set.verticalCount);
    for (std::int32_t i = 0; i < set.verticalCount; ++i)
        set.vertical[i] = GetPageGuide(page, GuideAxis::Vertical, static_cast<std::size_t>(i));
    for (std::int32_t i = 0; i < set.horizontalCount; ++i)
        set.horizontal[i] =
            GetPageGuide(page, GuideAxis::Horizontal, static_cast<std::size_t>(i));
    return set;
}

// Clears the 240 guide bytes and writes the set with its counts.
void WriteGuides(PageRecord* page, const GuideSet& set)
{
    std::memset(PageBytes(page) + kPageGuidesAt, 0, kPageGuideBytes);
    for (std::int32_t i = 0; i < set.verticalCount; ++i)
        SetPageGuide(page, GuideAxis::Vertical, static_cast<std::size_t>(i), set.vertical[i]);
    for (std::int32_t i = 0; i < set.horizontalCount; ++i)
        SetPageGuide(page, GuideAxis::Horizontal, static_cast<std::size_t>(i), set.horizontal[i]);
    SetPageGuideCount(page, GuideAxis::Vertical, static_cast<std::int16_t>(set.verticalCount));
    SetPageGuideCount(page, GuideAxis::Horizontal, static_cast<std::int16_t>(set.horizontalCount));
}


// Element `index` of a list of records of type T, copied out; the list must hold records of
// exactly that size.
template <typename T>
lc::ErrCode ReadRecordAt(HSTORELIST list, std::int32_t index, T* out)
{
    if (FSGetListElementSize(list) != sizeof(T))
        return lc::Fail(FSGetListFields(list) ? kErrStoreWrongType : lc::kErrBadHandle);
    if (index < 0 || index >= static_cast<std::int32_t>(FSGetListElementCount(list)))
        return lc::Fail(kErrStoreNoElement);
    return FSReadBytes(list, index, 1, out);
}

// The index of record `id` in `list`; kErrStoreNoId when it is not there.
lc::ErrCode IndexOfRecord(HSTORELIST list, std::int32_t id, std::int32_t* index)
{
    *index = FSIndexOfId(list, id);
    return *index < 0 ? lc::Fail(kErrStoreNoId) : lc::kNoErr;
}

// The master whose objects stand for the left page of a spread whose left master is the
// record at `index`: a kind-1 master stands for the record before it (facing or double-sided
// publications), a master of a pair for the right master of its pair (facing publications).
std::int32_t LeftSourceIndex(const DEFAULTSREC& s, HSTORELIST masters, std::int32_t index,
                             std::uint16_t kind)
{
    const std::int32_t count = static_cast<std::int32_t>(FSGetListElementCount(masters));
    if (kind == kMasterKindSingle1 && (IsFacing(s) || IsDoubleSided(s)))
        return index > 0 ? index - 1 : index;
    if (IsFacing(s) && kind == kMasterKindLeft)
        return index + 1 < count ? index + 1 : index;
    return index;
}

// The layer key of the first object of `list` whose layer is not among `done` (nor the moving
// mark); false when there is none.
bool NextLayerMet(HSTORELIST list, const std::vector<std::int32_t>& done, std::int32_t* key)
{
    const std::int32_t count = static_cast<std::int32_t>(FSGetListElementCount(list));
    bool found = false;
    for (std::int32_t i = 0; i < count && !found; ++i) {
        const auto* seg = reinterpret_cast<const SEGMENT*>(FSLockElement(list, i, 0));
        if (!seg)
            break;
        const std::int32_t layer = seg->layerKey;
        if (layer != kMovingLayerKey &&
            std::find(done.begin(), done.end(), layer) == done.end()) {
            *key = layer;
            found = true;
        }
    }
    lc::IgnoreCode(FSReleaseElement(list), "read only");
    return found;
}

// Copies the objects of `right` that lie off the left page into `scratch`, layer by layer,
// each layer at its insertion index there. The marks are put back in both lists whatever
// happens.
lc::ErrCode CopyRightMasterObjects(HSTORELIST right, HSTORELIST scratch)
{
    std::vector<std::int32_t> done;
    std::int32_t key = 0;
    while (NextLayerMet(right, done, &key)) {
        try {
            done.push_back(key);
        } catch (const std::bad_alloc&) {
            return lc::Fail(lc::kErrNoMemory);
        }
        std::int32_t at = LayerInsertIndex(scratch, key);
        if (at == -1)
            at = -2;   // a layer the layer list does not know: at the end
        lc::ErrCode err = SetSegLayer(right, key, kMovingLayerKey, 0, 0, 0);
        if (err == lc::kNoErr)
            err = FSCopyByPredicate(right, &AsStorePredicate<IsMarkedObjectInPageArea>, scratch,
                                    at, nullptr);
        const lc::ErrCode back = SetSegLayer(right, kMovingLayerKey, key, 0, 0, 0);
        const lc::ErrCode backCopy = SetSegLayer(scratch, kMovingLayerKey, key, 0, 0, 0);
        if (err == lc::kNoErr)
            err = back != lc::kNoErr ? back : backCopy;
        if (err != lc::kNoErr)
            return err;
    }
    return FSIterStatus(right);
}

}  // namespace

// ---- Layout entries -------------------------------------------------------------------------

lc::ErrCode CopyPageInfoEntry(PageRecord* dest, int destSide, const PageRecord& src, int srcSide)
{
    if (!dest || (destSide != 0 && destSide != 1) || (srcSide != 0 && srcSide != 1))
        return lc::Fail(lc::kErrRefused);
    const std::size_t d = static_cast<std::size_t>(destSide);
    const std::size_t s = static_cast<std::size_t>(srcSide);
    std::uint8_t* to = PageBytes(dest);
    const std::uint8_t* from = PageBytes(src);
    std::memmove(to + kPageLayoutWord1At + 2 * d, from + kPageLayoutWord1At + 2 * s, 2);
    std::memmove(to + kPageLayoutWord2At + 2 * d, from + kPageLayoutWord2At + 2 * s, 2);
    std::memmove(to + kPageLayoutBodyAt + kPageLayoutBodySize * d,
                 from + kPageLayoutBodyAt + kPageLayoutBodySize * s, kPageLayoutBodySize);
    return lc::kNoErr;
}

// ---- Ruler guides ---------------------------------------------------------------------------

void CopyMasterGuidesBySide(std::int32_t n, PageRecord* page, const PageRecord& master)
{
    if (!page)
        return;
    const DEFAULTSREC& s = CurrentPub().settings;
    const std::int32_t first = s.firstPageNumber;
    const std::int32_t last = first + s.pageCount - 1;
    const bool odd = (n & 1) != 0;
    const bool rtl = IsRightToLeft(s);
    if (IsFacing(s) && n == first && odd) {
        // Alone right of the spine (left of it in right-to-left order).
        CopySideGuides(page, master, rtl, !rtl, 0);
    } else if (IsFacing(s) && n == last && !odd) {
        CopySideGuides(page, master, !rtl, rtl, 0);
    } else {
        CopyAllGuides(page, master);
    }
}

void CopySideGuides(PageRecord* dest, const PageRecord& src, bool left, bool right,
                    std::int16_t position)
{
    if (!dest)
        return;
    const GuideSet from = ReadGuides(src);
    GuideSet to;
    for (std::int32_t i = from.verticalCount - 1; i >= 0; --i) {
        const std::int16_t x = from.vertical[i];
        if ((left && x <= position) || (right && x > position))
            to.vertical[to.verticalCount++] = x;
    }
    for (std::int32_t i = 0; i < from.horizontalCount; ++i)
        to.horizontal[to.horizontalCount++] = from.horizontal[i];
    WriteGuides(dest, to);
}

void CopyAllGuides(PageRecord* dest, const PageRecord& src)
{
    if (!dest)
        return;
    std::memmove(PageBytes(dest) + kPageGuidesAt, PageBytes(src) + kPageGuidesAt, kPageGuideBytes);
    SetPageGuideCount(dest, GuideAxis::Vertical, GetPageGuideCount(src, GuideAxis::Vertical));
    SetPageGuideCount(dest, GuideAxis::Horizontal, GetPageGuideCount(src, GuideAxis::Horizontal));
}

std::int16_t MergeGuides(const PageRecord* source, PageRecord* dest, bool left, bool right,
                         bool horizontal)
{
    if (!source || !dest || (!left && !right))
        return -1;
    const GuideSet from = ReadGuides(*source);
    GuideSet to = ReadGuides(*dest);
    constexpr std::int32_t kSlots = static_cast<std::int32_t>(kPageGuideSlots);
    auto room = [&] { return to.verticalCount + to.horizontalCount < kSlots; };
    for (std::int32_t i = 0; i < from.verticalCount && room(); ++i) {
        const std::int16_t x = from.vertical[i];
        if (((left && x < 0) || (right && x > 0)) &&
            !ContainsGuide(to.vertical, to.verticalCount, x)) {
            SetPageGuide(dest, GuideAxis::Vertical, static_cast<std::size_t>(to.verticalCount), x);
            to.vertical[to.verticalCount++] = x;
        }
    }
    for (std::int32_t i = 0; horizontal && i < from.horizontalCount && room(); ++i) {
        const std::int16_t y = from.horizontal[i];
        if (!ContainsGuide(to.horizontal, to.horizontalCount, y)) {
            SetPageGuide(dest, GuideAxis::Horizontal, static_cast<std::size_t>(to.horizontalCount),
                         y);
            to.horizontal[to.horizontalCount++] = y;
        }
    }
    SetPageGuideCount(dest, GuideAxis::Vertical, static_cast<std::int16_t>(to.verticalCount));
    SetPageGuideCount(dest, GuideAxis::Horizontal, static_cast<std::int16_t>(to.horizontalCount));
    return 0;
}

bool ContainsGuide(const std::int16_t* guides, std::int32_t count, std::int16_t value)
{
    if (!guides)
        return false;
    for (std::int32_t i = 0; i < count; ++i)
        if (guides[i] == value)
            return true;
    return false;
}

// ---- Spread masters ---------------------------------------------------------------------------

lc::ErrCode ComposeSpreadMaster(std::int32_t pageId, std::int32_t otherMasterId, bool rightSide)
{
    const DocumentState& g = CurrentPub();
    // The other source, read before anything changes.
    PageRecord source;
    if (otherMasterId == kNoMasterPageId) {
        HSTORELIST pages = 0;
        if (lc::ErrCode err = FSOpenList(g.store, g.settings.pageListId, 0, &pages);
            err != lc::kNoErr)
            return err;
        ListCloser closer(pages);
        std::int32_t index = -1;
        if (lc::ErrCode err = IndexOfRecord(pages, pageId, &index); err != lc::kNoErr)
            return err;
        if (index == 0)
            return lc::Fail(kErrStoreNoElement);
        if (lc::ErrCode err = ReadRecordAt(pages, index - 1, &source); err != lc::kNoErr)
            return err;
    } else {
        HSTORELIST masters = 0;
        if (lc::ErrCode err = FSOpenList(g.store, g.settings.masterListId, 0, &masters);
            err != lc::kNoErr)
            return err;
        ListCloser closer(masters);
        std::int32_t index = -1;
        if (lc::ErrCode err = IndexOfRecord(masters, otherMasterId, &index); err != lc::kNoErr)
            return err;
        MasterPageRecord other;
        if (lc::ErrCode err = ReadRecordAt(masters, index, &other); err != lc::kNoErr)
            return err;
        source = other.page;
    }

    CurrentPubChange change;
    PageRecord master = change->master.page;
    // The master's own guides of the left page give way to the other master's.
    GuideSet guides = ReadGuides(master);
    const std::int16_t spine = change->settings.leftPage.right;
    for (std::int32_t i = 0; i < guides.verticalCount;) {
        if (guides.vertical[i] <= spine)
            guides.vertical[i] = guides.vertical[--guides.verticalCount];
        else
            ++i;
    }
    for (std::int32_t i = 0; i < guides.verticalCount; ++i)
        SetPageGuide(&master, GuideAxis::Vertical, static_cast<std::size_t>(i),
                     guides.vertical[i]);
    SetPageGuideCount(&master, GuideAxis::Vertical,
                      static_cast<std::int16_t>(guides.verticalCount));

    const int side = rightSide ? 1 : 0;
    lc::IgnoreCode(CopyPageInfoEntry(&master, side, source, side), "sides 0 and 1 only");
    const std::size_t values =
        kPageSideValuesAt + kPageSideValuesSize * static_cast<std::size_t>(side);
    std::memcpy(PageBytes(&master) + values, PageBytes(source) + values, kPageSideValuesSize);
    lc::IgnoreCode(MergeGuides(&source, &master, true, false, true), "both records are there");
    change->master.page = master;
    return lc::kNoErr;
}

lc::ErrCode BuildSpreadMasterList(HSTORE defaultsStore, std::int32_t* leftId, std::int32_t rightId,
                                  std::int16_t* listId)
{
    if (!leftId || !listId)
        return lc::Fail(lc::kErrRefused);
    *listId = -1;
    const DocumentState& g = CurrentPub();

    // Which object lists stand for the two pages, found before anything is made.
    std::int32_t left = *leftId;
    std::int16_t leftObjects = -1;
    std::int16_t rightObjects = -1;
    if (left != kNoMasterPageId || rightId != kNoMasterPageId) {
        HSTORELIST masters = 0;
        if (lc::ErrCode err = FSOpenList(g.store, g.settings.masterListId, 0, &masters);
            err != lc::kNoErr)
            return err;
        ListCloser closer(masters);
        MasterPageRecord record;
        std::int32_t index = -1;
        if (left != kNoMasterPageId) {
            if (lc::ErrCode err = IndexOfRecord(masters, left, &index); err != lc::kNoErr)
                return err;
            if (lc::ErrCode err = ReadRecordAt(masters, index, &record); err != lc::kNoErr)
                return err;
            index = LeftSourceIndex(g.settings, masters, index, record.kind);
            if (lc::ErrCode err = ReadRecordAt(masters, index, &record); err != lc::kNoErr)
                return err;
            left = record.page.id;
            leftObjects = record.page.objectListId;
        }
        if (rightId != kNoMasterPageId) {
            if (lc::ErrCode err = IndexOfRecord(masters, rightId, &index); err != lc::kNoErr)
                return err;
            if (lc::ErrCode err = ReadRecordAt(masters, index, &record); err != lc::kNoErr)
                return err;
            rightObjects = record.page.objectListId;
        }
    }

    std::int16_t id = -1;
    if (lc::ErrCode err = FSNewList(defaultsStore, kSegmentRecordType, &id); err != lc::kNoErr)
        return err;
    HSTORELIST scratch = 0;
    lc::ErrCode err = FSOpenList(defaultsStore, id, 1, &scratch);
    if (err == lc::kNoErr && leftObjects != -1) {
        HSTORELIST source = 0;
        err = FSOpenList(g.store, leftObjects, 0, &source);
        if (err == lc::kNoErr) {
            ListCloser closer(source);
            err = FSCopyByPredicate(source, &AsStorePredicate<ExpIsSegOnLeftPage>, scratch, -2,
                                    nullptr);
        }
        // Copies of counterparts whose content went stand for nothing in the composite.
        if (err == lc::kNoErr)
            err = FSFilterList(scratch, nullptr, &AsStorePredicate<ExpIsProxyDeleted>, nullptr);
    }
    if (err == lc::kNoErr && rightObjects != -1) {
        HSTORELIST source = 0;
        err = FSOpenList(g.store, rightObjects, 1, &source);
        if (err == lc::kNoErr) {
            ListCloser closer(source);
            err = CopyRightMasterObjects(source, scratch);
        }
    }
    if (scratch)
        lc::IgnoreCode(FSCloseList(scratch), "the copies were marked by the store");
    if (err != lc::kNoErr) {
        lc::IgnoreCode(FSDeleteList(defaultsStore, id), "failing already; the list is unused");
        return err;
    }
    *leftId = left;
    *listId = id;
    return lc::kNoErr;
}

int IsMarkedObjectInPageArea(SEGMENT* seg)
{
    if (!seg || seg->layerKey != kMovingLayerKey)
        return 0;
    if ((seg->flags2 & kSeg2GroupMember) != 0)
        return (seg->flags2 & kSeg2LeftPage) == 0 ? 1 : 0;
    ShortRect rect = seg->bounds;
    if (GetSegKind(*seg) != kSegKindText) {
        // Without the tools the failure is recorded and the stored bounds stand: a predicate
        // has no code to answer.
        const ToolsServices* tools = nullptr;
        ShortRect transformed;
        if (GetServices(&tools) == lc::kNoErr && tools->getSegBounds(seg, &transformed)) {
            rect.left = std::min(rect.left, transformed.left);
            rect.top = std::min(rect.top, transformed.top);
            rect.right = std::max(rect.right, transformed.right);
            rect.bottom = std::max(rect.bottom, transformed.bottom);
        }
    }
    if (rect.left < 32767)
        rect.left = static_cast<std::int16_t>(rect.left + 1);
    if (rect.right < rect.left)
        rect.right = rect.left;
    return RectsOverlap(rect, CurrentPub().settings.leftPage) == 0 ? 1 : 0;
}
