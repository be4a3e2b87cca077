// The sample is built in memory and copied into a compound file under a private name in a
// fresh folder beside the target; the finished file then gets the user's name by a hard link,
// which the file system refuses when the name exists. So no moment exists at which a file of
// the user's can be replaced, even one created while the sample is being written, and a
// failure at any step leaves nothing behind.
#include "devtools/lcstore/SampleStore.h"

#include "store/AppDefaults.h"
#include "store/DefaultsRecord.h"
#include "store/Segment.h"
#include "store/StorageCallbacks.h"
#include "store/StoreDescription.h"

#include "platform/memory/FileSpec.h"
#include "platform/memory/FileSpecOps.h"
#include "platform/store/Store.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// One page object of the sample: its kind and two corners (a line's end points).
struct ObjectPlan {
    std::uint8_t kind;
    ShortPoint from;
    ShortPoint to;
};

// Offsets from the top-left corner of the right page's margins, in twips: a 2 x 1 inch box,
// a 1-inch circle beside it, and a diagonal line below both. Both paper sizes leave room.
constexpr std::int16_t kInch = 1440;
struct ObjectOffsets {
    std::uint8_t kind;
    std::int16_t left, top, right, bottom;
};
constexpr ObjectOffsets kObjects[] = {
    {kSegKindBox, 0, 0, 2 * kInch, kInch},
    {kSegKindEllipse, 5 * kInch / 2, 0, 7 * kInch / 2, kInch},
    {kSegKindLine, 0, 3 * kInch / 2, 7 * kInch / 2, 5 * kInch / 2},
};

// Removes the private file and its folder on every return path.
class PrivateFolder {
public:
    PrivateFolder() = default;
    ~PrivateFolder()
    {
        if (!m_file.empty())
            ::unlink(m_file.c_str());
        if (!m_folder.empty())
            ::rmdir(m_folder.c_str());
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    // Makes a new folder of a unique name in `folder` (only its maker may enter it) and
    // names the file inside it.
    [[nodiscard]] bool Create(const std::string& folder, const std::string& fileName)
    {
        std::string pattern = folder + "/.lcstore-sample-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            return false;
        m_folder = pattern;
        m_file = m_folder + "/" + fileName;
        return true;
    }
    const std::string& File() const { return m_file; }

private:
    std::string m_folder;
    std::string m_file;
};

// Closes the store on every return path; nothing of it is kept, the file is complete once
// the copy has returned.
class StoreCloser {
public:
    explicit StoreCloser(HSTORE store) : m_store(store) {}
    ~StoreCloser() { lc::IgnoreCode(Close(), "an earlier failure is answered"); }
    StoreCloser(const StoreCloser&) = delete;
    StoreCloser& operator=(const StoreCloser&) = delete;

    [[nodiscard]] lc::ErrCode Close()
    {
        const HSTORE store = m_store;
        m_store = 0;
        return store != 0 ? FSCloseStore(store, 1) : lc::kNoErr;
    }

private:
    HSTORE m_store;
};

class ListCloser {
public:
    explicit ListCloser(HSTORELIST list) : m_list(list) {}
    ~ListCloser()
    {
        if (m_list != 0)
            lc::IgnoreCode(FSCloseList(m_list), "an earlier failure is answered");
    }
    ListCloser(const ListCloser&) = delete;
    ListCloser& operator=(const ListCloser&) = delete;

    [[nodiscard]] lc::ErrCode Close()
    {
        const HSTORELIST list = m_list;
        m_list = 0;
        return FSCloseList(list);
    }

private:
    HSTORELIST m_list;
};

// The fields a new object takes from the defaults, as drawing tools set them; the record
// came zeroed from the store with its key in place, and the key is left alone.
void FillObject(SEGMENT* seg, const ObjectPlan& plan, const DEFAULTSREC& defaults)
{
    seg->flags = static_cast<std::uint16_t>(plan.kind | kSegShown | kSegMarqueeSelectable);
    seg->attr4 = defaults.fillColor;
    seg->wrapMode = defaults.textWrapOption;
    seg->wrapOption = defaults.textFlowOption;
    for (int side = 0; side < 4; ++side)
        seg->wrapStandoffs[side] = defaults.wrapStandoffs[side];
    seg->wrapListId = -1;
    seg->transformRef = kNoTransform;
    seg->groupKey = -1;
    seg->attr224 = defaults.fillTint;
    seg->maskKey = 0;
    seg->layerKey = defaults.currentLayerKey;
    seg->contentKey = -1;
    seg->frameKey = -1;

    if (plan.kind == kSegKindLine) {
        seg->line.stroke32 = defaults.lineStyle;
        seg->line.stroke33 = defaults.fillStyle;
        seg->line.strokeWeight = defaults.lineWeight;
        seg->line.start = plan.from;
        seg->line.end = plan.to;
        // A line's bounds hold its stroke: half its extent on each side of the end points.
        const std::uint32_t extent =
            std::clamp<std::uint32_t>((defaults.lineWeight + 32u) >> 6, 1u, kInch);
        const auto half = static_cast<std::int16_t>((extent + 1) / 2);
        ShortRect bounds(plan.from, plan.to);
        bounds.left = static_cast<std::int16_t>(bounds.left - half);
        bounds.top = static_cast<std::int16_t>(bounds.top - half);
        bounds.right = static_cast<std::int16_t>(bounds.right + half);
        bounds.bottom = static_cast<std::int16_t>(bounds.bottom + half);
        seg->bounds = bounds;
        return;
    }
    seg->box.stroke32 = defaults.lineStyle;
    seg->box.stroke33 = defaults.fillStyle;
    seg->box.strokeWeight = defaults.lineWeight;
    seg->box.fill = defaults.fillMode;
    seg->box.corner = defaults.cornerStyle;
    seg->box.attr40 = defaults.lineColor;
    seg->box.attr44 = defaults.lineTint;
    seg->box.word162 = -1;
    seg->box.prevLink = kClearedSegRef;
    seg->box.nextLink = kClearedSegRef;
    seg->bounds = ShortRect(plan.from, plan.to);
}

lc::ErrCode AppendDefaults(HSTORE store, std::int16_t* listId)
{
    if (lc::ErrCode err = FSNewList(store, kDefaultsRecordType, listId); err != lc::kNoErr)
        return err;
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(store, *listId, 1, &list); err != lc::kNoErr)
        return err;
    ListCloser closer(list);
    if (lc::ErrCode err = AppendDefaultsRecord(list); err != lc::kNoErr)
        return err;
    return closer.Close();
}

lc::ErrCode AppendObjects(HSTORE store, const DEFAULTSREC& defaults, SampleStore* made)
{
    if (lc::ErrCode err = FSNewList(store, kSegmentRecordType, &made->objectListId);
        err != lc::kNoErr)
        return err;
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(store, made->objectListId, 1, &list); err != lc::kNoErr)
        return err;
    ListCloser closer(list);

    const ShortRect margins = defaults.rightMargins;
    for (const ObjectOffsets& o : kObjects) {
        const ObjectPlan plan{
            o.kind,
            ShortPoint(static_cast<std::int16_t>(margins.left + o.left),
                       static_cast<std::int16_t>(margins.top + o.top)),
            ShortPoint(static_cast<std::int16_t>(margins.left + o.right),
                       static_cast<std::int16_t>(margins.top + o.bottom))};
        std::uint8_t* element = nullptr;
        if (lc::ErrCode err = FSInsertElements(list, -2, 1, 1, &element); err != lc::kNoErr)
            return err;
        FillObject(reinterpret_cast<SEGMENT*>(element), plan, defaults);
        FSSetListChanged(list);
        lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(list));
        const lc::ErrCode released = FSReleaseElement(list);
        if (err == lc::kNoErr)
            err = released;
        if (err != lc::kNoErr)
            return err;
        made->objectKinds.push_back(o.kind);
    }
    return closer.Close();
}

// Builds the sample store and copies it into the new file `file`; `shownName` is the name
// the copy's progress shows.
lc::ErrCode WriteSampleFile(const std::string& file, const char* shownName, SampleStore* made)
{
    // An empty store of the publication description, made as the defaults store is made:
    // the extended record-type table, no callbacks.
    HSTORE store = 0;
    if (lc::ErrCode err = CreateDefaultsStore(&store); err != lc::kNoErr)
        return err;
    StoreCloser closer(store);

    // The same built-in record AppendDefaultsRecord stores: the objects take their attributes
    // and their place on the page from it.
    DEFAULTSREC defaults;
    if (lc::ErrCode err = BuildDefaultsRecord(&defaults); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = AppendDefaults(store, &made->rootListId); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = AppendObjects(store, defaults, made); err != lc::kNoErr)
        return err;

    _FILESPEC target;
    if (MakeFileSpec(&target, file.c_str(), VMMakeFileType("G65")) != 1)
        return lc::Fail(lc::kErrRefused);
    if (lc::ErrCode err = FSCopyStoreTo(store, StoreCopyCallback, &target, shownName);
        err != lc::kNoErr)
        return err;
    return closer.Close();
}

}  // namespace

lc::ErrCode WriteSampleStore(const char* path, SampleStore* made)
{
    if (!path || !made || *path == '\0')
        return lc::Fail(lc::kErrRefused);
    *made = SampleStore{};

    struct stat status;
    if (::lstat(path, &status) == 0)
        return lc::Fail(kErrSampleExists);
    if (errno != ENOENT)
        return lc::Fail(kErrNotOpened);

    if (lc::ErrCode err = RegisterStorageCallbacks(); err != lc::kNoErr)
        return err;
    const StorageCallbacks* callbacks = VMGetStorageCallbacks();
    if (!callbacks || callbacks->openCreate != &smCDOpenCreate)
        return lc::Fail(kErrStoreNoCallbacks);

    const std::filesystem::path target(path);
    if (!target.has_filename())
        return lc::Fail(lc::kErrRefused);
    const std::string folder =
        target.has_parent_path() ? target.parent_path().string() : std::string(".");
    PrivateFolder scratch;
    if (!scratch.Create(folder, target.filename().string()))
        return lc::Fail(kErrNotOpened);

    SampleStore building;
    if (lc::ErrCode err = WriteSampleFile(scratch.File(), path, &building); err != lc::kNoErr)
        return err;
    if (::link(scratch.File().c_str(), path) != 0)
        return lc::Fail(errno == EEXIST ? kErrSampleExists : kErrCreateFailed);
    *made = std::move(building);
    return lc::kNoErr;
}
