// One scripted session over a publication in a real compound file: boxes are drawn, turned
// into frames and threaded, a frame of the thread is deleted, objects are grouped, ungrouped
// and grouped again around a group, a line becomes a placed graphic, graphic and text content
// go into frames and are fitted and aligned in every mode, bad requests are refused, and
// everything is deleted again.
//
// After every step the runner checks what the step promised and what every step must keep:
// the plug-in events of the step, in order; every object the script tracks found by key where
// it lies now (and the ones it removed not found); the integrity pass over the open store;
// a save into the file; and the integrity pass over the saved file, opened a second time
// (read-only, from a copy: the open store holds the file itself), whose object lists must hold
// exactly the bytes of the open store's. The integrity pass must find nothing, except where a
// step names what it leaves: a deleted object's plug-in data stays until the publication is
// saved under a new name, which the step after the deletion does.
#include "store/FrameContent.h"
#include "store/FrameFitting.h"
#include "store/FrameMaintenance.h"
#include "store/FrameOptions.h"
#include "store/FrameSelection.h"
#include "store/Groups.h"
#include "store/Integrity.h"
#include "store/Layers.h"
#include "store/ObjectRecords.h"
#include "store/PageRecords.h"
#include "store/PointLists.h"
#include "store/PrivateData.h"
#include "store/PubContext.h"
#include "store/ReplacePlaced.h"
#include "store/SegXformStore.h"
#include "store/Segment.h"
#include "store/StorageCallbacks.h"
#include "store/StoreDescription.h"
#include "store/Threads.h"
#include "store/services/PluginServices.h"
#include "store/services/ToolsServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"
#include "store/tests/TestRecords.h"

#include "foundation/ItemTransform.h"
#include "platform/memory/FileSpecOps.h"
#include "platform/plugmgr/EventRecorder.h"
#include "platform/store/Store.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kMissingKey = 0x7FFF0000;   // no store of this script gives it out
constexpr PDataKey kNotes{0x53435250, 0x4E4F5445, kPDataPageObject, 0};

// What the doubles of the folders above were asked.
struct Hooks {
    void (*finaliser)() = nullptr;        // the undo record's, made final by the script
    std::vector<std::int32_t> goneKeys;   // objects the plug-ins were told went away
};

Hooks& Asked()
{
    static Hooks hooks;
    return hooks;
}

void RegisterScriptDoubles()
{
    ToolsServices tools = servicetest::QuietTools();
    tools.setUndo = [](std::int16_t, std::int16_t, void (*)(), void (*finalise)()) {
        Asked().finaliser = finalise;
    };
    tools.clearUndo = [] { Asked().finaliser = nullptr; };
    PluginServices plugins = servicetest::QuietPlugins();
    plugins.notifyObjectGone = [](PUBCONTEXT*, std::int32_t key) {
        Asked().goneKeys.push_back(key);
    };
    ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
    ASSERT_EQ(RegisterServices(plugins), lc::kNoErr);
}

// One event the step must send: its number and a check of its block.
struct ExpectedEvent {
    std::int32_t event;
    std::string what;
    std::function<void(const lc::RecordedEvent&)> check;
};

// An expected fault of the integrity pass: its kind and the key of the record it names.
struct ExpectedFault {
    IntegrityFaultKind kind;
    std::int32_t key;
};

std::vector<std::string> Describe(const std::vector<IntegrityFault>& faults)
{
    std::vector<std::string> out;
    for (const IntegrityFault& f : faults)
        out.push_back(std::string(IntegrityFaultName(f.kind)) + " key " + std::to_string(f.key));
    return out;
}

std::vector<std::string> Describe(const std::vector<ExpectedFault>& faults)
{
    std::vector<std::string> out;
    for (const ExpectedFault& f : faults)
        out.push_back(std::string(IntegrityFaultName(f.kind)) + " key " + std::to_string(f.key));
    return out;
}

std::string Texts(const std::vector<IntegrityFault>& faults)
{
    std::string out;
    for (const IntegrityFault& f : faults)
        out += "\n  " + f.text;
    return out;
}

// The bytes of every element of a list, in order.
std::vector<std::uint8_t> BytesOf(HSTORELIST list)
{
    const std::uint32_t count = FSGetListElementCount(list);
    std::vector<std::uint8_t> bytes(std::size_t{count} * FSGetListElementSize(list));
    if (count != 0) {
        EXPECT_EQ(FSReadBytes(list, 0, count, bytes.data()), lc::kNoErr);
    }
    return bytes;
}

std::vector<std::uint8_t> BytesOfList(HSTORE store, std::int16_t id)
{
    HSTORELIST list = 0;
    if (FSOpenList(store, id, 0, &list) != lc::kNoErr) {
        ADD_FAILURE() << "list " << id << " cannot be opened";
        return {};
    }
    std::vector<std::uint8_t> bytes = BytesOf(list);
    EXPECT_EQ(FSCloseList(list), lc::kNoErr);
    return bytes;
}

// A record of the import code: a placed graphic of `kind` with its two rectangles.
SEGMENT ImportedGraphic(std::uint8_t kind)
{
    SEGMENT seg;
    std::memset(&seg, 0, sizeof seg);
    SetSegKind(&seg, kind);
    seg.graphic.rect32 = MakeRect(0, 0, 300, 200);
    seg.graphic.rect40 = MakeRect(0, 0, 600, 400);
    seg.graphic.dataListId = -1;
    seg.graphic.createdKind = kind;
    seg.graphic.linkId = -1;
    seg.graphic.imageRef = -1;
    return seg;
}

// The keys the steps hand on to each other.
struct Keys {
    std::int32_t a = -1, b = -1, c = -1, e = -1;   // boxes, then frames: A -> B -> C, E empty
    std::int32_t d = -1;                          // a polygon with its points
    std::int32_t line = -1;                       // becomes a placed graphic
    std::int32_t graphicFrame = -1, graphic = -1, graphicContent = -1;
    std::int32_t textFrame = -1, text = -1, textContent = -1;
    std::int32_t group = -1, groupEnd = -1;       // the group of the moment
    std::int32_t inner = -1, innerEnd = -1;       // the group taken into another
    std::int16_t bWrapList = -1;
    std::int16_t dPoints = -1;
};

// Removes the script's files once everything else is closed.
struct ScratchFiles {
    std::vector<std::string> paths;
    ~ScratchFiles()
    {
        for (const std::string& p : paths) {
            std::error_code ignored;
            std::filesystem::remove(p, ignored);
        }
    }
};

class Script {
public:
    Script()
    {
        const std::string base = testing::TempDir() + "/object_model_script_" +
                                 std::to_string(getpid());
        m_path = base + ".g65";
        m_reopenedPath = base + "_reopened.g65";
        m_files.paths = {m_path, m_reopenedPath};
    }
    ~Script()
    {
        if (PDataManager* manager = FindPDataManager())
            lc::IgnoreCode(manager->ReleasePDataLists(pub.Store()), "test teardown");
        DeletePDataManager();
        InvalidateLayerCache();
        Asked() = Hooks{};
    }
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    void SetUp()
    {
        Asked() = Hooks{};
        std::filesystem::remove(m_path);
        ASSERT_EQ(pub.BuildOnFile(m_path), lc::kNoErr);
        ASSERT_EQ(pub.AddLayerAndTransformLists(), lc::kNoErr);
        {
            CurrentPubChange change;
            change->settings.pasteboardLimit = MakeRect(-20000, -20000, 20000, 20000);
        }
        RegisterScriptDoubles();
        ASSERT_EQ(lc::EventRecorder::Create(&recorder), lc::kNoErr);
        recorder->SetDataSize(kEventObjectStored, sizeof(ObjectStoredEvent));
        recorder->SetDataSize(kEventGroupSelection, sizeof(GroupSelectionEvent));
        ASSERT_EQ(pub.SaveToFile(), lc::kNoErr);
    }

    // ---- Reading and writing records --------------------------------------------------

    HSTORELIST Page() const { return pub.PageObjects(); }
    HSTORELIST Contents() const { return pub.FrameContents(); }
    static PUBCONTEXT Ctx()
    {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        return ctx;
    }
    static bool Has(HSTORELIST list, std::int32_t key) { return FSIndexOfId(list, key) >= 0; }
    static std::int32_t IndexOf(HSTORELIST list, std::int32_t key)
    {
        return FSIndexOfId(list, key);
    }
    static SEGMENT Read(HSTORELIST list, std::int32_t key)
    {
        SEGMENT seg;
        std::memset(&seg, 0, sizeof seg);
        const std::int32_t index = FSIndexOfId(list, key);
        if (index < 0)
            ADD_FAILURE() << "no record " << key;
        else
            EXPECT_EQ(FSReadBytes(list, index, 1, &seg), lc::kNoErr);
        return seg;
    }
    // What the user's tools or composition would write into a record.
    static void Change(HSTORELIST list, std::int32_t key, const std::function<void(SEGMENT&)>& edit)
    {
        auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(list, FSIndexOfId(list, key), 0));
        ASSERT_NE(seg, nullptr) << "no record " << key;
        SEGMENT copy;
        std::memcpy(&copy, seg, sizeof copy);
        edit(copy);
        std::memcpy(seg, &copy, sizeof copy);
        EXPECT_EQ(MarkListDirty(list), lc::kNoErr);
        EXPECT_EQ(FSReleaseElement(list), lc::kNoErr);
    }
    static std::int32_t LinkKey(HSTORELIST list, std::int32_t key, bool next)
    {
        SEGREF link = kClearedSegRef;
        const SEGMENT seg = Read(list, key);
        return GetFrameLinkRef(&seg, &link, next) && IsSegRefUsable(link) ? link.key : -1;
    }
    static SEGREF RefOf(std::int32_t key)
    {
        SEGREF ref{};
        EXPECT_EQ(FindSegByKey(key, &ref), 0) << "key " << key;
        return ref;
    }
    SEGPOS PosOf(HSTORELIST list, std::int32_t key, std::uint16_t state) const
    {
        return SEGPOS{FSGetListId(list), FSIndexOfId(list, key), state};
    }

    // The keys of the live group headers and end records of the page, in order.
    std::vector<std::int32_t> GroupRecords(std::uint16_t role) const
    {
        std::vector<std::int32_t> keys;
        for (const std::int32_t key : pub.KeysOf(Page())) {
            const SEGMENT seg = Read(Page(), key);
            if (GetSegKind(seg) == kSegKindGroup && (seg.flags & kSegDeleted) == 0 &&
                seg.group.hiddenFromKeySearch == role)
                keys.push_back(key);
        }
        return keys;
    }
    // The page's elements from the header of group `header` to its end record.
    std::vector<std::int32_t> RunOf(std::int32_t header) const
    {
        const std::vector<std::int32_t> all = pub.KeysOf(Page());
        std::vector<std::int32_t> run;
        const auto from = std::find(all.begin(), all.end(), header);
        for (auto it = from; it != all.end(); ++it) {
            run.push_back(*it);
            const SEGMENT seg = Read(Page(), *it);
            if (it != from && GetSegKind(seg) == kSegKindGroup &&
                seg.group.hiddenFromKeySearch == kGroupEndWord && seg.groupKey == header)
                break;
        }
        return run;
    }

    // ---- Commands as the user gives them ----------------------------------------------

    // A new object drawn with a tool: NewSegmentRecord, announced with event 87.
    std::int32_t Draw(std::uint8_t kind, ShortRect bounds)
    {
        PUBCONTEXT ctx = Ctx();
        SEGMENT* seg = nullptr;
        EXPECT_EQ(NewSegmentRecord(&ctx, 0, kind, &bounds, &seg), lc::kNoErr);
        if (!seg)
            return -1;
        const std::int32_t key = seg->key;
        EXPECT_EQ(MarkListDirty(ctx.pageObjects), lc::kNoErr);
        EXPECT_EQ(UnlockListRecord(ctx.pageObjects), lc::kNoErr);
        ExpectStored(Page(), IndexOf(Page(), key), key);
        live.insert(key);
        return key;
    }

    // Clicks on the objects `keys` (group headers select their whole group), nothing else
    // selected.
    void SelectOnly(const std::vector<std::int32_t>& keys)
    {
        constexpr std::uint16_t kOwn = kSegSelected | kSegHandlesShown;
        for (const std::int32_t key : pub.KeysOf(Page())) {
            const SEGMENT before = Read(Page(), key);
            const bool header = GetSegKind(before) == kSegKindGroup &&
                                before.group.hiddenFromKeySearch == kGroupHeaderWord;
            if (header && (before.flags & kSegSelected) != 0 && (before.flags & kSegDeleted) == 0) {
                PUBCONTEXT ctx = Ctx();
                ASSERT_EQ(DeselectGroup(&ctx, key), lc::kNoErr);
            }
            const bool wanted = std::find(keys.begin(), keys.end(), key) != keys.end();
            Change(Page(), key, [&](SEGMENT& s) {
                s.flags = static_cast<std::uint16_t>(s.flags & ~kOwn);
                if (wanted && !header)
                    s.flags = static_cast<std::uint16_t>(s.flags | kOwn);
            });
            if (IsFrame(&before) && before.contentKey != -1) {
                const SEGMENT frame = Read(Page(), key);
                ASSERT_EQ(wanted ? MarkFrameContentSel(&frame, Contents())
                                 : UnmarkFrameContent(&frame, Contents()),
                          lc::kNoErr);
            }
        }
        for (const std::int32_t key : keys) {
            const SEGMENT seg = Read(Page(), key);
            if (GetSegKind(seg) == kSegKindGroup) {
                PUBCONTEXT ctx = Ctx();
                SEGITER it;
                ASSERT_EQ(SelectGroup(&ctx, &it, key), lc::kNoErr);
            }
        }
    }

    // Marks the objects deleted as the delete command does, repairs the threads and purges.
    void Delete(const std::vector<std::int32_t>& keys)
    {
        for (const std::int32_t key : keys) {
            Change(Page(), key, [](SEGMENT& s) {
                s.flags = static_cast<std::uint16_t>((s.flags | kSegDeleted) &
                                                     ~(kSegSelected | kSegHandlesShown));
            });
        }
        PUBCONTEXT ctx = Ctx();
        ASSERT_EQ(RepairThreadsAfterDelete(&ctx), lc::kNoErr);
        ASSERT_EQ(PurgeDeletedSegments(false), lc::kNoErr);
        for (const std::int32_t key : keys) {
            live.erase(key);
            gone.insert(key);
        }
    }

    // Sets options of the frame through the frame options command, the frame alone selected.
    void SetOptions(std::int32_t frame, const std::function<void(FRAMEOPTS&)>& edit)
    {
        SelectOnly({frame});
        FRAMEOPTS opts{};
        ASSERT_EQ(GetFrameOptions(&opts, nullptr), lc::kNoErr);
        edit(opts);
        ASSERT_EQ(SetFrameOptions(&opts, nullptr), lc::kNoErr);
    }

    // The undo record of the last group command becomes final.
    void FinaliseUndo()
    {
        ASSERT_NE(Asked().finaliser, nullptr) << "no undo record to make final";
        void (*finalise)() = Asked().finaliser;
        Asked().finaliser = nullptr;
        finalise();
    }

    // ---- What a step expects ----------------------------------------------------------

    void ExpectStored(HSTORELIST list, std::int32_t index, std::int32_t key,
                      std::uint16_t code = kObjectStoredCode)
    {
        const ObjectStoredEvent block{FSGetListId(list), index, code, key};
        expectedEvents.push_back(
            {kEventObjectStored, "87 for key " + std::to_string(key),
             [block](const lc::RecordedEvent& e) { EXPECT_EQ(e.data, lc::BytesOf(block)); }});
    }
    void ExpectGroupsChanged()
    {
        expectedEvents.push_back({kEventGroupsChanged, "74", [](const lc::RecordedEvent& e) {
                                      EXPECT_TRUE(e.dataWasNull);
                                  }});
    }
    // Event 88 for the header `key` at `index` of the page list (its walk state not compared).
    void ExpectGroupSelection(std::int16_t code, std::int32_t index, std::int32_t key)
    {
        const std::int16_t listId = FSGetListId(Page());
        expectedEvents.push_back(
            {kEventGroupSelection,
             "88 code " + std::to_string(code) + " for " + std::to_string(key),
             [=](const lc::RecordedEvent& e) {
                 GroupSelectionEvent got{};
                 ASSERT_EQ(e.data.size(), sizeof got);
                 std::memcpy(&got, e.data.data(), sizeof got);
                 EXPECT_EQ(V(got.code), code);
                 EXPECT_EQ(V(got.pos.listId), listId);
                 EXPECT_EQ(V(got.pos.index), index);
                 EXPECT_EQ(V(got.key), key);
             }});
    }

    // A request that must be refused with `code` and leave the store exactly as it was.
    void ExpectRefused(const char* what, lc::ErrCode code, const std::function<lc::ErrCode()>& call)
    {
        SCOPED_TRACE(what);
        const std::vector<std::uint8_t> page = BytesOf(Page());
        const std::vector<std::uint8_t> contents = BytesOf(Contents());
        EXPECT_EQ(call(), code);
        EXPECT_TRUE(BytesOf(Page()) == page) << "the page's objects changed";
        EXPECT_TRUE(BytesOf(Contents()) == contents) << "the frame contents changed";
    }

    // ---- After every step -------------------------------------------------------------

    void CheckEvents()
    {
        const std::vector<lc::RecordedEvent>& heard = recorder->Events();
        std::vector<std::int32_t> want;
        for (const ExpectedEvent& e : expectedEvents)
            want.push_back(e.event);
        EXPECT_EQ(recorder->EventNumbers(), want) << "the plug-in events of the step";
        if (recorder->EventNumbers() != want)
            return;
        for (std::size_t i = 0; i < heard.size(); ++i) {
            SCOPED_TRACE(expectedEvents[i].what);
            expectedEvents[i].check(heard[i]);
        }
    }

    void CheckKeys()
    {
        for (const std::int32_t key : live) {
            SEGREF ref{};
            ASSERT_EQ(FindSegByKey(key, &ref), 0) << "key " << key << " is not found";
            EXPECT_EQ(V(ref.key), key);
            EXPECT_EQ(V(ref.pos.listId), FSGetListId(Page())) << "key " << key;
            EXPECT_EQ(V(ref.pos.index), IndexOf(Page(), key)) << "key " << key;
        }
        for (const std::int32_t key : gone) {
            SEGREF ref{};
            EXPECT_EQ(FindSegByKey(key, &ref), 0xFFFF) << "key " << key << " is still found";
            EXPECT_FALSE(Has(Page(), key) || Has(Contents(), key)) << "key " << key;
        }
    }

    void CheckIntact()
    {
        PubListIds lists;
        GetCurrentPubLists(&lists);
        std::vector<IntegrityFault> faults;
        ASSERT_EQ(CheckPubIntegrity(CurrentPub().store, lists, &faults, nullptr), lc::kNoErr);
        EXPECT_EQ(Describe(faults), Describe(expectedFaults)) << "the open store:" << Texts(faults);

        ASSERT_EQ(pub.SaveToFile(), lc::kNoErr);
        std::filesystem::copy_file(m_path, m_reopenedPath,
                                   std::filesystem::copy_options::overwrite_existing);
        _FILESPEC spec{};
        ASSERT_EQ(MakeFileSpec(&spec, m_reopenedPath.c_str(), VMMakeFileType("G65")), 1);
        STOREDESC desc;
        ASSERT_EQ(InitStoreDesc(&desc, true, true), lc::kNoErr);
        HSTORE saved = 0;
        const lc::ErrCode opened = FSOpenStore(&spec, 0, 1, &desc, &saved, nullptr);
        FreeStoreDesc(&desc);
        ASSERT_EQ(opened, lc::kNoErr) << "the saved file does not open";
        EXPECT_EQ(FSIsReadOnly(saved) || !FSHasFile(saved), true);
        PubListIds stored;
        EXPECT_EQ(GetStoredPubLists(saved, &stored), lc::kNoErr);
        std::vector<IntegrityFault> savedFaults;
        EXPECT_EQ(CheckPubIntegrity(saved, stored, &savedFaults, nullptr), lc::kNoErr);
        EXPECT_EQ(Describe(savedFaults), Describe(expectedFaults))
            << "the saved file:" << Texts(savedFaults);
        EXPECT_EQ(stored.frameContentList, FSGetListId(Contents()));
        EXPECT_TRUE(BytesOfList(saved, pub.PageObjectsId()) == BytesOf(Page()))
            << "the file's page objects differ from the open store's";
        EXPECT_TRUE(BytesOfList(saved, FSGetListId(Contents())) == BytesOf(Contents()))
            << "the file's frame contents differ from the open store's";
        EXPECT_EQ(FSCloseStore(saved, 1), lc::kNoErr);
    }

    PubFixture pub;
    std::unique_ptr<lc::EventRecorder> recorder;
    Keys k;
    std::set<std::int32_t> live;   // page objects that must be found by key where they lie
    std::set<std::int32_t> gone;   // objects that must be found nowhere
    std::vector<ExpectedEvent> expectedEvents;
    std::vector<ExpectedFault> expectedFaults;

private:
    ScratchFiles m_files;   // declared first of the private members: removed last
    std::string m_path;
    std::string m_reopenedPath;
};

// ---- The steps --------------------------------------------------------------------------------

void DrawObjects(Script& s)
{
    s.k.a = s.Draw(kSegKindBox, MakeRect(100, 100, 1100, 1100));
    s.k.b = s.Draw(kSegKindBox, MakeRect(1300, 100, 2300, 1100));
    s.k.c = s.Draw(kSegKindBox, MakeRect(2500, 100, 3500, 1100));
    s.k.e = s.Draw(kSegKindBox, MakeRect(3700, 100, 4700, 1100));
    s.k.d = s.Draw(kSegKindPolygon, MakeRect(100, 1300, 1100, 2300));
    s.k.line = s.Draw(kSegKindLine, MakeRect(100, 2500, 1100, 2500));
    EXPECT_EQ(s.pub.KeysOf(s.Page()),
              (std::vector<std::int32_t>{s.k.a, s.k.b, s.k.c, s.k.e, s.k.d, s.k.line}));
    const SEGMENT a = Script::Read(s.Page(), s.k.a);
    EXPECT_EQ(V(a.flags) & (kSegSelected | kSegHandlesShown), kSegSelected | kSegHandlesShown);
    EXPECT_EQ(V(a.layerKey), kDefaultLayerKey);
}

// B gets what a freed object must give back: a stored transform, its own text-wrap boundary
// and a plug-in's private data; the polygon D gets its points.
void GiveOwnedData(Script& s)
{
    const HSTORE store = s.pub.Store();
    const auto points = [&](std::int16_t* id, const std::vector<ShortPoint>& at) {
        HSTORELIST list = 0;
        ASSERT_EQ(NewPointList(store, 1, id, &list), lc::kNoErr);
        ASSERT_EQ(FSInsertBytes(list, -2, static_cast<std::uint32_t>(at.size()), 0, at.data()),
                  lc::kNoErr);
        ASSERT_EQ(FSCloseList(list), lc::kNoErr);
    };
    points(&s.k.bWrapList, {ShortPoint(0, 0), ShortPoint(1000, 0), ShortPoint(1000, 1000)});
    points(&s.k.dPoints, {ShortPoint(100, 1300), ShortPoint(1100, 1300), ShortPoint(600, 2300)});
    const std::int16_t wrap = s.k.bWrapList;
    const std::int16_t polygonPoints = s.k.dPoints;
    Script::Change(s.Page(), s.k.d, [&](SEGMENT& seg) { seg.polygon.pointListId = polygonPoints; });

    auto* b = reinterpret_cast<SEGMENT*>(
        FSLockElement(s.Page(), Script::IndexOf(s.Page(), s.k.b), 0));
    ASSERT_NE(b, nullptr);
    b->wrapListId = wrap;
    SEGXFORM x{};
    x.skew = 10000;
    x.baseRect = MakeRect(1300, 100, 2300, 1100);
    x.refPoint = ShortPoint(1300, 100);
    ASSERT_EQ(CreateSegXformRecord(GetCurrentSegXformContext(), &x, b), lc::kNoErr);
    EXPECT_TRUE(HasStoredTransform(*b));
    ASSERT_EQ(MarkListDirty(s.Page()), lc::kNoErr);
    ASSERT_EQ(FSReleaseElement(s.Page()), lc::kNoErr);

    PDataManager* manager = GetPDataManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->SelectPData(&kNotes, 0), lc::kNoErr);
    ASSERT_EQ(manager->WritePData(s.k.b, "kept for B", 10, 0), lc::kNoErr);
}

void MakeFrames(Script& s)
{
    s.SelectOnly({s.k.a, s.k.b, s.k.c, s.k.e});
    int allFrames = -1;
    EXPECT_TRUE(CanChangeToFrame(&allFrames));
    EXPECT_EQ(allFrames, 0);
    ASSERT_EQ(ChangeToFrame(), lc::kNoErr);
    for (const std::int32_t key : {s.k.a, s.k.b, s.k.c, s.k.e}) {
        const SEGMENT f = Script::Read(s.Page(), key);
        EXPECT_TRUE(IsFrame(&f)) << key;
        EXPECT_EQ(V(f.contentKey), -1);
    }
    const SEGMENT d = Script::Read(s.Page(), s.k.d);
    EXPECT_FALSE(IsFrame(&d)) << "the unselected polygon stays a shape";
}

void RefuseUnfitContent(Script& s)
{
    PUBCONTEXT ctx = Script::Ctx();
    s.ExpectRefused("a polygon cannot go into a frame", kAlertContentIsShape,
                    [&] { return PlaceIntoFrame(&ctx, s.k.e, s.k.d, true); });
    s.ExpectRefused("a frame cannot go into a frame", lc::kErrRefused,
                    [&] { return PlaceIntoFrame(&ctx, s.k.e, s.k.a, true); });
    s.ExpectRefused("a key that names no object", lc::kErrRefused,
                    [&] { return PlaceIntoFrame(&ctx, s.k.e, kMissingKey, true); });
    s.ExpectRefused("a frame key that names no object", lc::kErrRefused,
                    [&] { return PlaceIntoFrame(&ctx, kMissingKey, s.k.line, true); });
}

void ThreadABC(Script& s)
{
    SEGREF a = Script::RefOf(s.k.a);
    SEGREF b = Script::RefOf(s.k.b);
    SEGREF c = Script::RefOf(s.k.c);
    ASSERT_EQ(CanThreadFrames(&b, &a, true, true), lc::kNoErr);
    ASSERT_EQ(ThreadFrames(&b, &a), lc::kNoErr);
    ASSERT_EQ(ThreadFrames(&c, &b), lc::kNoErr);
    EXPECT_EQ(Script::LinkKey(s.Page(), s.k.a, true), s.k.b);
    EXPECT_EQ(Script::LinkKey(s.Page(), s.k.b, false), s.k.a);
    EXPECT_EQ(Script::LinkKey(s.Page(), s.k.b, true), s.k.c);
    EXPECT_EQ(Script::LinkKey(s.Page(), s.k.c, false), s.k.b);
    EXPECT_EQ(Script::LinkKey(s.Page(), s.k.a, false), -1);
    EXPECT_EQ(Script::LinkKey(s.Page(), s.k.c, true), -1);
    SEGREF from = Script::RefOf(s.k.a);
    SEGITER it;
    const SEGMENT* end = FindThreadEnd(&from, &it, false, 0);
    EXPECT_NE(end, nullptr);
    EXPECT_EQ(V(from.key), s.k.c);
    EndSegIter(&it);
}

void RefuseThreadCycles(Script& s)
{
    SEGREF a = Script::RefOf(s.k.a);
    SEGREF b = Script::RefOf(s.k.b);
    SEGREF c = Script::RefOf(s.k.c);
    SEGREF e = Script::RefOf(s.k.e);
    s.ExpectRefused("C -> A closes the circle", kErrThreadCycle,
                    [&] { return ThreadFrames(&a, &c); });
    s.ExpectRefused("B -> A closes the circle", kErrThreadCycle,
                    [&] { return ThreadFrames(&a, &b); });
    s.ExpectRefused("a frame linked to itself", kErrThreadCycle,
                    [&] { return ThreadFrames(&b, &b); });
    s.ExpectRefused("A's next side is linked already", kThreadReasonLinked,
                    [&] { return ThreadFrames(&e, &a); });
    s.ExpectRefused("C's previous side is linked already", kThreadReasonLinked,
                    [&] { return ThreadFrames(&c, &e); });
    SEGREF missing = e;
    missing.key = kMissingKey;
    missing.pos.index = 4000;
    s.ExpectRefused("a key that names no frame", lc::kErrRefused,
                    [&] { return ThreadFrames(&missing, &c); });
    SEGREF found{};
    EXPECT_EQ(FindSegByKey(kMissingKey, &found), 0xFFFF);
    EXPECT_EQ(V(found.key), 0);
    EXPECT_EQ(V(found.pos.listId), 0);
}

void DeleteB(Script& s)
{
    const std::uint32_t transforms = [] {
        HSTORELIST list = 0;
        EXPECT_EQ(FSOpenList(CurrentPub().store, CurrentPub().settings.transformListId, 0, &list),
                  lc::kNoErr);
        const std::uint32_t n = FSGetListElementCount(list);
        EXPECT_EQ(FSCloseList(list), lc::kNoErr);
        return n;
    }();
    ASSERT_EQ(transforms, 1u);
    Asked().goneKeys.clear();
    s.Delete({s.k.b});
    EXPECT_EQ(Script::LinkKey(s.Page(), s.k.a, true), s.k.c) << "A's next is C once B is gone";
    EXPECT_EQ(Script::LinkKey(s.Page(), s.k.c, false), s.k.a);
    EXPECT_EQ(Asked().goneKeys, std::vector<std::int32_t>{s.k.b});
    HSTORELIST list = 0;
    ASSERT_EQ(FSOpenList(CurrentPub().store, CurrentPub().settings.transformListId, 0, &list),
              lc::kNoErr);
    EXPECT_EQ(FSGetListElementCount(list), 0u) << "B's transform went with it";
    ASSERT_EQ(FSCloseList(list), lc::kNoErr);
    HSTORELIST wrap = 0;
    EXPECT_EQ(FSOpenList(CurrentPub().store, s.k.bWrapList, 0, &wrap), kErrStoreNoList)
        << "B's text-wrap boundary went with it";
    // The plug-ins' data went with it: the key's list holds no block of B any more.
    PDataManager* manager = GetPDataManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->SelectPData(&kNotes, 1), lc::kNoErr);
    HGLOBAL data = 0;
    std::uint32_t length = 0;
    std::uint16_t flags = 0;
    EXPECT_EQ(manager->ReadPData(s.k.b, &data, &length, &flags), kErrPDataNotFound)
        << "B's private data went with it";
}

void PurgeOrphanedPrivateData(Script&)
{
    PDataManager* manager = GetPDataManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->PurgeOrphanPData(), lc::kNoErr);
    ASSERT_EQ(manager->SelectPData(&kNotes, 1), kErrPDataNotFound)
        << "the key's list was left empty, and went with its index record";
}

// Groups the selection; the new group's header and end keys are kept in s.k.
void Group(Script& s, const std::vector<std::int32_t>& selection)
{
    s.SelectOnly(selection);
    const std::vector<std::int32_t> before = s.GroupRecords(kGroupHeaderWord);
    ASSERT_EQ(GroupSelection(1), lc::kNoErr);
    std::vector<std::int32_t> headers = s.GroupRecords(kGroupHeaderWord);
    std::vector<std::int32_t> fresh;
    for (const std::int32_t h : headers)
        if (std::find(before.begin(), before.end(), h) == before.end())
            fresh.push_back(h);
    ASSERT_EQ(fresh.size(), 1u) << "one new group";
    s.k.group = fresh.front();
    s.k.groupEnd = s.RunOf(s.k.group).back();
    s.ExpectGroupsChanged();
    s.ExpectStored(s.Page(), Script::IndexOf(s.Page(), s.k.group), s.k.group, kGroupStoredCode);
}

void GroupAC(Script& s)
{
    Group(s, {s.k.a, s.k.c});
    EXPECT_EQ(s.RunOf(s.k.group),
              (std::vector<std::int32_t>{s.k.group, s.k.a, s.k.c, s.k.groupEnd}));
    for (const std::int32_t key : {s.k.a, s.k.c}) {
        const SEGMENT m = Script::Read(s.Page(), key);
        EXPECT_EQ(V(m.groupKey), s.k.group);
        EXPECT_EQ(V(m.flags2) & kSeg2GroupMember, kSeg2GroupMember);
    }
    EXPECT_EQ(Script::LinkKey(s.Page(), s.k.a, true), s.k.c) << "the thread survives the move";
}

void Ungroup(Script& s)
{
    const std::int32_t header = s.k.group;
    const std::int32_t at = Script::IndexOf(s.Page(), header);
    ASSERT_EQ(UngroupSelection(), lc::kNoErr);
    s.ExpectGroupSelection(kGroupEventUngrouped, at, header);
    s.ExpectGroupsChanged();
    for (const std::int32_t key : {s.k.a, s.k.c}) {
        const SEGMENT m = Script::Read(s.Page(), key);
        EXPECT_EQ(V(m.groupKey), -1);
        EXPECT_EQ(V(m.flags2) & kSeg2GroupMember, 0);
        EXPECT_EQ(V(m.flags) & kSegSelected, kSegSelected) << "ungrouping selects the members";
    }
    EXPECT_NE(V(Script::Read(s.Page(), header).flags) & kSegDeleted, 0)
        << "the header waits, deleted, for the undo record to become final";
}

void FinaliseUngroup(Script& s)
{
    const std::int32_t header = s.k.group;
    const std::int32_t end = s.k.groupEnd;
    const std::int32_t at = Script::IndexOf(s.Page(), header);
    s.FinaliseUndo();
    s.ExpectGroupSelection(kGroupEventFreed, at, header);
    EXPECT_FALSE(Script::Has(s.Page(), header));
    EXPECT_FALSE(Script::Has(s.Page(), end));
    s.gone.insert(header);
    s.gone.insert(end);
    s.k.group = s.k.groupEnd = -1;
}

void NestGroups(Script& s)
{
    Group(s, {s.k.a, s.k.c});
    s.k.inner = s.k.group;
    s.k.innerEnd = s.k.groupEnd;
    Group(s, {s.k.inner, s.k.d});
    const std::vector<std::int32_t> run = s.RunOf(s.k.group);
    std::vector<std::int32_t> members;
    for (const std::int32_t key : run) {
        const SEGMENT seg = Script::Read(s.Page(), key);
        if (GetSegKind(seg) != kSegKindGroup)
            members.push_back(key);
    }
    EXPECT_EQ(members, (std::vector<std::int32_t>{s.k.d, s.k.a, s.k.c}))
        << "the inner group's members are the outer group's, in their stacking order";
    for (const std::int32_t key : members)
        EXPECT_EQ(V(Script::Read(s.Page(), key).groupKey), s.k.group);
    for (const std::int32_t key : {s.k.inner, s.k.innerEnd})
        EXPECT_NE(V(Script::Read(s.Page(), key).flags) & kSegDeleted, 0)
            << "groups do not nest: the inner group is dissolved";
    EXPECT_EQ(s.GroupRecords(kGroupHeaderWord), std::vector<std::int32_t>{s.k.group});
}

void RefuseSelfContainingGroups(Script& s)
{
    s.SelectOnly({s.k.group});
    s.ExpectRefused("a lone group grouped into itself", kAlertGroupNotAvailable,
                    [] { return GroupSelection(1); });
    s.SelectOnly({s.k.a, s.k.line});
    s.ExpectRefused("a member selected inside its own group", kAlertGroupNotAvailable,
                    [] { return GroupSelection(1); });
    PUBCONTEXT ctx = Script::Ctx();
    SEGITER it;
    s.ExpectRefused("a group finished from its end to its header", lc::kErrRefused, [&] {
        return FinishGroup(&ctx, &it, s.k.groupEnd, s.k.group, nullptr, false, false, 0, false);
    });
    s.ExpectRefused("a group key that names no group", lc::kErrRefused,
                    [&] { return SelectGroup(&ctx, &it, kMissingKey); });
    s.ExpectRefused("a member as a group key", lc::kErrRefused,
                    [&] { return SelectGroup(&ctx, &it, s.k.a); });
    s.ExpectRefused("a group member cannot go into a frame", kAlertContentGroupMember,
                    [&] { return PlaceIntoFrame(&ctx, s.k.e, s.k.d, true); });
}

void FinaliseNesting(Script& s)
{
    const std::int32_t inner = s.k.inner;
    const std::int32_t at = Script::IndexOf(s.Page(), inner);
    s.FinaliseUndo();
    s.ExpectGroupSelection(kGroupEventFreed, at, inner);
    EXPECT_FALSE(Script::Has(s.Page(), inner));
    EXPECT_FALSE(Script::Has(s.Page(), s.k.innerEnd));
    EXPECT_EQ(s.RunOf(s.k.group),
              (std::vector<std::int32_t>{s.k.group, s.k.d, s.k.a, s.k.c, s.k.groupEnd}));
    s.gone.insert(inner);
    s.gone.insert(s.k.innerEnd);
}

void ReplaceLine(Script& s)
{
    const std::int32_t at = Script::IndexOf(s.Page(), s.k.line);
    s.SelectOnly({s.k.line});
    SEGMENT graphic = ImportedGraphic(kSegKindEmbedded);
    PUBCONTEXT ctx = Script::Ctx();
    const SEGPOS pos = s.PosOf(s.Page(), s.k.line, kIterObject);
    ASSERT_EQ(ReplaceTargetAtPos(&graphic, &pos, &ctx, false, false, false), lc::kNoErr);
    const SEGMENT placed = Script::Read(s.Page(), s.k.line);
    EXPECT_EQ(GetSegKind(placed), kSegKindEmbedded);
    EXPECT_EQ(Script::IndexOf(s.Page(), s.k.line), at) << "it keeps its place in the stacking";
    EXPECT_EQ(V(placed.layerKey), kDefaultLayerKey);
    EXPECT_EQ(V(placed.graphic.rect32.right), 300);
    EXPECT_EQ(V(placed.attr224), kPlacedAttr224);
}

void PlaceGraphicInFrame(Script& s)
{
    s.k.graphicFrame = s.Draw(kSegKindBox, MakeRect(1000, 4000, 1200, 4200));
    s.k.graphic = s.Draw(kSegKindImage, MakeRect(0, 0, 202, 200));
    s.SelectOnly({s.k.graphicFrame});
    ASSERT_EQ(ChangeToFrame(), lc::kNoErr);
    s.SelectOnly({s.k.graphic});
    PUBCONTEXT ctx = Script::Ctx();
    ASSERT_EQ(PlaceIntoFrame(&ctx, s.k.graphicFrame, s.k.graphic, true), lc::kNoErr);
    const SEGMENT frame = Script::Read(s.Page(), s.k.graphicFrame);
    s.k.graphicContent = frame.contentKey;
    ASSERT_TRUE(Script::Has(s.Contents(), s.k.graphicContent));
    const SEGMENT content = Script::Read(s.Contents(), s.k.graphicContent);
    EXPECT_EQ(V(content.frameKey), s.k.graphicFrame);
    EXPECT_EQ(GetSegKind(content), kSegKindImage);
    EXPECT_EQ(V(frame.frameFlags) & kFrameContentNotText, kFrameContentNotText);
    EXPECT_FALSE(Script::Has(s.Page(), s.k.graphic)) << "the placed object's record left the page";
    s.live.erase(s.k.graphic);
    s.gone.insert(s.k.graphic);
}

void ReplaceFrameContent(Script& s)
{
    SEGMENT graphic = ImportedGraphic(kSegKindEmbedded);
    PUBCONTEXT ctx = Script::Ctx();
    const SEGPOS pos = s.PosOf(s.Contents(), s.k.graphicContent, kIterContent);
    ASSERT_EQ(ReplaceTargetAtPos(&graphic, &pos, &ctx, false, false, false), lc::kNoErr);
    const SEGMENT content = Script::Read(s.Contents(), s.k.graphicContent);
    EXPECT_EQ(GetSegKind(content), kSegKindEmbedded);
    EXPECT_EQ(V(content.frameKey), s.k.graphicFrame);
    EXPECT_EQ(V(Script::Read(s.Page(), s.k.graphicFrame).contentKey), s.k.graphicContent);
}

// Left, top, right, bottom, as the tables write them.
struct Edges {
    std::int16_t left, top, right, bottom;
};

// One refit of the graphic frame: the content is given a size (as a new import would), the
// options are set through the frame options command, and the frame and content land where the
// fitting and alignment put them.
struct FitCase {
    const char* name;
    std::int16_t width, height;                 // the content's size before the refit
    std::uint8_t hAlign, vAlign, fitting, proportional;
    Edges frame;                                // the frame's bounds after it
    Edges content;                              // the content's bounds after it
};

constexpr FitCase kFitCases[] = {
    {"fitting 1, content 2 units wider: the frame stays", 202, 200, 0, 0, 1, 0,
     {1000, 4000, 1200, 4200}, {1000, 4000, 1202, 4200}},
    {"fitting 1, content 3 units wider: the frame follows", 203, 200, 0, 0, 1, 0,
     {1000, 4000, 1203, 4200}, {1000, 4000, 1203, 4200}},
    {"fitting 1, content back to 200 square", 200, 200, 0, 0, 1, 0,
     {1000, 4000, 1200, 4200}, {1000, 4000, 1200, 4200}},
    {"centred: 101 in 200 starts at left + 100 - 50", 101, 51, 1, 1, 0, 0,
     {1000, 4000, 1200, 4200}, {1050, 4075, 1151, 4126}},
    {"right and bottom", 101, 51, 2, 2, 0, 0, {1000, 4000, 1200, 4200}, {1099, 4149, 1200, 4200}},
    {"alignment 3 keeps the stored offset", 101, 51, 3, 3, 0, 0, {1000, 4000, 1200, 4200},
     {1099, 4149, 1200, 4200}},
    {"left and top", 101, 51, 0, 0, 0, 0, {1000, 4000, 1200, 4200}, {1000, 4000, 1101, 4051}},
    {"fitting 2 scales the content to the frame", 101, 51, 0, 0, 2, 0, {1000, 4000, 1200, 4200},
     {1000, 4000, 1200, 4200}},
    {"fitting 2 in proportion, a wide graphic", 100, 50, 1, 1, 2, 1, {1000, 4000, 1200, 4200},
     {1000, 4050, 1200, 4150}},
    {"fitting 2 in proportion, a tall graphic: the height limits", 50, 100, 1, 1, 2, 1,
     {1000, 4000, 1200, 4200}, {1050, 4000, 1150, 4200}},
    {"alignment 3 with fitting 2 takes the frame's corner", 50, 100, 3, 3, 2, 1,
     {1000, 4000, 1200, 4200}, {1000, 4000, 1100, 4200}},
};

void ExpectRect(const ShortRect& got, const Edges& want, const char* what)
{
    EXPECT_EQ(got.left, want.left) << what;
    EXPECT_EQ(got.top, want.top) << what;
    EXPECT_EQ(got.right, want.right) << what;
    EXPECT_EQ(got.bottom, want.bottom) << what;
}

void RunFitCase(Script& s, const FitCase& c)
{
    auto* content = reinterpret_cast<SEGMENT*>(
        FSLockElement(s.Contents(), Script::IndexOf(s.Contents(), s.k.graphicContent), 0));
    ASSERT_NE(content, nullptr);
    const ShortRect b = content->bounds;
    const ShortRect sized =
        MakeRect(b.left, b.top, static_cast<std::int16_t>(b.left + c.width),
                 static_cast<std::int16_t>(b.top + c.height));
    ASSERT_EQ(ResizeSegBase(content, &sized), lc::kNoErr);
    ASSERT_EQ(MarkListDirty(s.Contents()), lc::kNoErr);
    ASSERT_EQ(FSReleaseElement(s.Contents()), lc::kNoErr);

    s.SetOptions(s.k.graphicFrame, [&](FRAMEOPTS& o) {
        o.hAlign = c.hAlign;
        o.vAlign = c.vAlign;
        o.fitting = c.fitting;
        o.proportional = c.proportional;
    });
    const SEGMENT frame = Script::Read(s.Page(), s.k.graphicFrame);
    EXPECT_EQ(GetFrameFit(&frame), c.fitting);
    ExpectRect(frame.bounds, c.frame, "frame");
    ExpectRect(Script::Read(s.Contents(), s.k.graphicContent).bounds, c.content, "content");
}

void RefuseContentForAFullFrame(Script& s)
{
    PUBCONTEXT ctx = Script::Ctx();
    s.ExpectRefused("a frame that holds content takes no other", lc::kErrRefused,
                    [&] { return PlaceIntoFrame(&ctx, s.k.graphicFrame, s.k.line, true); });
}

void PlaceTextInFrame(Script& s)
{
    s.k.textFrame = s.Draw(kSegKindBox, MakeRect(3000, 4000, 5000, 6000));
    const std::vector<std::int32_t> before = s.pub.KeysOf(s.Page());
    const ShortRect block = MakeRect(6000, 4000, 8000, 4300);
    ASSERT_EQ(NewTextBlockSegment(7, 70, &block, 0, 0, 0, true), lc::kNoErr);
    for (const std::int32_t key : s.pub.KeysOf(s.Page()))
        if (std::find(before.begin(), before.end(), key) == before.end())
            s.k.text = key;
    ASSERT_NE(s.k.text, -1);
    s.ExpectStored(s.Page(), Script::IndexOf(s.Page(), s.k.text), s.k.text);
    s.live.insert(s.k.text);
    s.SelectOnly({s.k.textFrame});
    ASSERT_EQ(ChangeToFrame(), lc::kNoErr);
    s.SelectOnly({});
    PUBCONTEXT ctx = Script::Ctx();
    ASSERT_EQ(PlaceIntoFrame(&ctx, s.k.textFrame, s.k.text, true), lc::kNoErr);
    s.k.textContent = Script::Read(s.Page(), s.k.textFrame).contentKey;
    const SEGMENT content = Script::Read(s.Contents(), s.k.textContent);
    EXPECT_EQ(GetSegKind(content), kSegKindText);
    EXPECT_EQ(V(content.text.counterpartKey), s.k.text) << "the block stays as the counterpart";
    const SEGMENT counterpart = Script::Read(s.Page(), s.k.text);
    EXPECT_NE(V(counterpart.flags) & kSegCounterpart, 0);
    EXPECT_EQ(V(counterpart.text.counterpartKey), s.k.textContent);

    // Composition filled the block: it is 500 deep, and the content takes that from its
    // counterpart.
    Script::Change(s.Page(), s.k.text, [](SEGMENT& seg) { seg.text.depth = 500; });
    const SEGMENT frame = Script::Read(s.Page(), s.k.textFrame);
    ASSERT_EQ(SyncContentFromCounterpart(&frame, &ctx), lc::kNoErr);
    EXPECT_EQ(V(Script::Read(s.Contents(), s.k.textContent).text.depth), 500);
}

// A square box with stroke weight 640 (edge 10) and insets of 100: its interior is 110 in from
// every side, {3110, 4110, 4890, 5890}.
void AlignText(Script& s, std::uint8_t vAlign, std::int16_t top)
{
    s.SetOptions(s.k.textFrame, [&](FRAMEOPTS& o) {
        o.strokeWeight = 640;
        for (std::int16_t& inset : o.insets)
            inset = 100;
        o.vAlign = vAlign;
    });
    for (const auto& [list, key] : {std::pair{s.Contents(), s.k.textContent},
                                    std::pair{s.Page(), s.k.text}}) {
        const SEGMENT text = Script::Read(list, key);
        EXPECT_EQ(V(text.bounds.top), top) << "key " << key;
        EXPECT_EQ(V(text.bounds.left), 3110) << "key " << key;
    }
}

void AlignTextToBottom(Script& s)
{
    AlignText(s, 2, 5890 - 500);
}

void CentreText(Script& s)
{
    AlignText(s, 1, (5890 - 4110) / 2 + 4110 - 500 / 2);
}

void DeleteFrames(Script& s)
{
    Asked().goneKeys.clear();
    s.Delete({s.k.graphicFrame, s.k.textFrame});
    EXPECT_EQ(FSGetListElementCount(s.Contents()), 0u) << "the frames took their contents along";
    EXPECT_FALSE(Script::Has(s.Page(), s.k.text)) << "and the text's counterpart";
    s.live.erase(s.k.text);
    s.gone.insert(s.k.text);
    s.gone.insert(s.k.graphicContent);
    s.gone.insert(s.k.textContent);
    EXPECT_NE(std::find(Asked().goneKeys.begin(), Asked().goneKeys.end(), s.k.graphicContent),
              Asked().goneKeys.end())
        << "the graphic content was freed with its frame";
}

void DeleteGroup(Script& s)
{
    const std::int16_t points = s.k.dPoints;
    s.Delete(s.RunOf(s.k.group));
    HSTORELIST list = 0;
    EXPECT_EQ(FSOpenList(s.pub.Store(), points, 0, &list), kErrStoreNoList)
        << "the polygon's points went with it";
    EXPECT_EQ(s.pub.KeysOf(s.Page()), (std::vector<std::int32_t>{s.k.e, s.k.line}));
}

struct Step {
    std::string name;
    std::function<void(Script&)> run;
};

std::vector<Step> TheScript()
{
    std::vector<Step> steps = {
        {"draw four boxes, a polygon and a line", DrawObjects},
        {"give B a transform, a wrap boundary and private data; D its points", GiveOwnedData},
        {"turn the boxes into frames", MakeFrames},
        {"refuse content a frame cannot hold", RefuseUnfitContent},
        {"thread A to B to C", ThreadABC},
        {"refuse thread cycles and linked sides", RefuseThreadCycles},
        {"delete B", DeleteB},
        {"save under a new name: the emptied data list goes", PurgeOrphanedPrivateData},
        {"group A and C", GroupAC},
        {"ungroup", Ungroup},
        {"the ungroup's undo record becomes final", FinaliseUngroup},
        {"group a group with another object", NestGroups},
        {"refuse groups that would contain themselves", RefuseSelfContainingGroups},
        {"the grouping's undo record becomes final", FinaliseNesting},
        {"replace the line with a placed graphic", ReplaceLine},
        {"place a graphic into a frame", PlaceGraphicInFrame},
        {"replace the frame's content with a placed graphic", ReplaceFrameContent},
    };
    for (const FitCase& c : kFitCases)
        steps.push_back({c.name, [&c](Script& s) { RunFitCase(s, c); }});
    const std::vector<Step> rest = {
        {"refuse content for a frame that holds some", RefuseContentForAFullFrame},
        {"place a text block into a square box", PlaceTextInFrame},
        {"text at the bottom: edge 10, insets 100, depth 500", AlignTextToBottom},
        {"text centred", CentreText},
        {"delete the frames", DeleteFrames},
        {"delete the group", DeleteGroup},
    };
    steps.insert(steps.end(), rest.begin(), rest.end());
    return steps;
}

TEST(ObjectModelScript, RunsOverARealStoreFile)
{
    Script s;
    s.SetUp();
    ASSERT_FALSE(testing::Test::HasFailure());
    for (const Step& step : TheScript()) {
        SCOPED_TRACE(step.name);
        s.recorder->Clear();
        s.expectedEvents.clear();
        s.expectedFaults.clear();
        step.run(s);
        if (testing::Test::HasFatalFailure())
            return;
        s.CheckEvents();
        s.CheckKeys();
        s.CheckIntact();
        if (testing::Test::HasFatalFailure())
            return;
    }
}

}  // namespace
