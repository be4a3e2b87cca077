/*
 * Builds a small consistent publication in a store, alters it in one way at a time and runs the
 * integrity pass over it, to pin which faults are reported and which states are accepted. The
 * builder struct keeps the keys and list ids of what it made, so that a table row can reach a
 * record, break one link and answer the key that a fault has to name. One table holds damage with
 * the expected fault kind, the other holds states that must raise nothing. A fresh sample is built
 * for every row, so rows don't influence one another. Further tests cover rings in threads and
 * groups, the promise to leave the store unchanged, failure codes, the reading of list ids from a
 * bare store, and the fault names.
 */
#include "store/Integrity.h"

#include "store/DefaultsRecord.h"
#include "store/Layers.h"
#include "store/PageRecords.h"
#include "store/PointLists.h"
#include "store/PrivateData.h"
#include "store/PubContext.h"
#include "store/Segment.h"
#include "store/StoreDescription.h"
#include "store/tests/PubFixture.h"

#include "foundation/ItemTransform.h"
#include "platform/base/ByteOrder.h"
#include "platform/store/Store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Differs from -1, the value the sample's keys start with, so a row that answers a key that was
// never filled in fails instead of passing as a row without a key.
constexpr std::int32_t kAnyKey = -100;   // a table row that names no key

// A publication with one of everything the pass judges, all consistent:
//   page list: F1 (box frame, image content C1), F2 (box frame, text content C2), P2 (the
//   counterpart of C2), T1 -> T2 -> T3 (a thread of empty frames), the group H {M1, M2} E,
//   PG (polygon with its point list), W (box with a text-wrap boundary), X (box with a
//   stored transform); the master list one box; C2 and P2 share C2's frame-shape list; one
//   layer that every object is on; private data for F1 and for the page record.
struct Sample {
    // The ids and keys below stay -1 until Build has run. Every other helper works on the store
    // that this fixture sets up, so Build comes first in each test.
    PubFixture pub;
    std::int16_t contentsId = -1;
    std::int16_t transformsId = -1;
    std::int16_t layersId = -1;
    std::int16_t indexId = -1;
    std::int16_t objectDataId = -1;
    std::int16_t pageDataId = -1;
    std::int16_t shapeId = -1;
    std::int16_t polygonPointsId = -1;
    std::int16_t wrapId = -1;
    std::int32_t layer = -1;
    std::int32_t pageId = -1;
    std::int32_t f1 = -1, c1 = -1, f2 = -1, c2 = -1, p2 = -1;
    std::int32_t t1 = -1, t2 = -1, t3 = -1;
    std::int32_t h = -1, m1 = -1, m2 = -1, e = -1;
    std::int32_t pg = -1, w = -1, x = -1, xform = -1;

    HSTORELIST Page() const { return pub.PageObjects(); }
    HSTORELIST Contents() const { return pub.FrameContents(); }

    // Locks the record `key` of `list`, lets `change` alter it, and marks it changed.
    template <typename Edit>
    void Change(HSTORELIST list, std::int32_t key, Edit change)
    {
        // The record is altered in place. The change gets the same address twice, as a SEGMENT and
        // as plain bytes, the latter for values reached by offset. A failed ASSERT leaves only
        // this helper: the failure is recorded and the caller goes on.
        auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(list, FSIndexOfId(list, key), 0));
        ASSERT_NE(seg, nullptr) << "key " << key;
        change(seg, reinterpret_cast<std::uint8_t*>(seg));
        // Marked while the record is still locked. Releasing first would leave no locked record
        // for the mark to refer to.
        ASSERT_EQ(MarkListDirty(list), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(list), lc::kNoErr);
    }

    void Remove(HSTORELIST list, std::int32_t key)
    {
        // The index is looked up from the key at the moment of removal, because earlier inserts
        // and removals shift positions. Records that name the key are left as they are, which is
        // just the dangling reference the damage rows want.
        ASSERT_EQ(FSChangeElements(list, 1, FSIndexOfId(list, key), 1, 0, 0), lc::kNoErr);
    }

    // Uses EXPECT where the void helpers use ASSERT: an ASSERT returns without a value, so it
    // can't stand in a function that has a result. If the list can't be made and no id is written,
    // the answer is -1.
    std::int16_t NewList(std::uint8_t type)
    {
        std::int16_t id = -1;
        EXPECT_EQ(FSNewList(pub.Store(), type, &id), lc::kNoErr);
        return id;
    }

    // Appends `count` zeroed records to list `id`; the id of the first.
    std::int32_t Append(std::int16_t id, std::uint32_t count = 1)
    {
        HSTORELIST list = 0;
        EXPECT_EQ(FSOpenList(pub.Store(), id, 1, &list), lc::kNoErr);
        std::uint8_t* first = nullptr;
        EXPECT_EQ(FSInsertElements(list, -2, count, 1, &first), lc::kNoErr);
        // A record's id is its last four bytes, little-endian: in a record of 20 bytes it would be
        // read at offset 16. It has to be read before the list is closed, since the pointer leads
        // into the list's own memory.
        const std::int32_t recordId =
            first ? static_cast<std::int32_t>(lc::LoadLE32(first + FSGetListElementSize(list) - 4))
                  : 0;
        EXPECT_EQ(FSCloseList(list), lc::kNoErr);
        return recordId;
    }

    // The points are all zero. The tests that use these lists are about who names a list, not
    // about the shape it describes.
    std::int16_t NewPoints(std::uint32_t count)
    {
        const std::int16_t id = NewList(kPointRecordType);
        Append(id, count);
        return id;
    }

    // Appends one block of private data for `objectId`, its header as given.
    void AppendBlock(std::int16_t dataId, const std::uint8_t (&header)[10])
    {
        HSTORELIST list = 0;
        ASSERT_EQ(FSOpenList(pub.Store(), dataId, 1, &list), lc::kNoErr);
        // Ten bytes of header and four zero bytes of data. The header is copied unjudged, so its
        // length may promise more than the four bytes that follow.
        std::uint8_t block[14] = {};
        std::memcpy(block, header, 10);
        ASSERT_EQ(FSInsertBytes(list, -2, sizeof block, 0, block), lc::kNoErr);
        ASSERT_EQ(FSCloseList(list), lc::kNoErr);
    }
    void AppendBlock(std::int16_t dataId, std::int32_t objectId, std::uint32_t length = 4)
    {
        // Header layout: object key at 0, a 16-bit word at 4 that stays zero for little-endian
        // blocks, data length at 6. The default length of 4 matches the data appended by the other
        // overload; passing 1000 makes a block that claims to run on past the end of its list.
        std::uint8_t header[10];
        lc::StoreLE32(header, static_cast<std::uint32_t>(objectId));
        lc::StoreLE16(header + 4, 0);
        lc::StoreLE32(header + 6, length);
        AppendBlock(dataId, header);
    }

    void AddIndexRecord(std::int16_t recordType, std::int16_t dataId)
    {
        HSTORELIST list = 0;
        ASSERT_EQ(FSOpenList(pub.Store(), indexId, 1, &list), lc::kNoErr);
        std::uint8_t* p = nullptr;
        ASSERT_EQ(FSInsertElements(list, -2, 1, 1, &p), lc::kNoErr);
        // The new record is copied out, filled in and copied back. Bytes that aren't assigned here
        // keep what the insert put there, and no PDATAINDEX is accessed through a pointer that may
        // not be aligned for it. indexId must already name the index list.
        PDATAINDEX record;
        std::memcpy(&record, p, sizeof record);
        record.key = PDataKey{0x54455354, 0x4E4F5445, recordType, 0};
        record.dataListId = dataId;
        record.flags = 0;
        std::memcpy(p, &record, sizeof record);
        FSSetListChanged(list);
        ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(list)), lc::kNoErr);
        ASSERT_EQ(FSCloseList(list), lc::kNoErr);
    }

    // Sets one direction of a thread link, and a key of -1 clears it. The neighbour isn't touched,
    // so a sound link takes two calls, one on each frame; the damage rows make just one of them to
    // get a one-sided link.
    static void Link(SEGMENT* seg, bool next, std::int32_t key)
    {
        const SEGREF ref = key == -1 ? kClearedSegRef : SEGREF{{1, 0, kIterObject}, key};
        if (next)
            seg->box.nextLink = ref;
        else
            seg->box.prevLink = ref;
    }

    // Turns an object into a frame outside any thread. It wipes both links, so it has to run
    // before Link and not after it.
    void MakeEmptyFrame(std::int32_t key)
    {
        Change(Page(), key, [](SEGMENT* s, std::uint8_t*) {
            s->frameFlags = static_cast<std::uint16_t>(s->frameFlags | kFrameIsFrame);
            s->box.prevLink = kClearedSegRef;
            s->box.nextLink = kClearedSegRef;
        });
    }

    // Writes what makes a record a group's header (role 2) or its end (role 1). Both carry the
    // header's key as group key and the end record's key at byte 32, so for the end record that is
    // its own key. The layer isn't set here; a record added after Build needs its layer key
    // written separately.
    void SetGroupRole(HSTORELIST list, std::int32_t key, std::uint16_t role,
                      std::int32_t groupKey, std::int32_t byte32)
    {
        Change(list, key, [&](SEGMENT* s, std::uint8_t* bytes) {
            s->groupKey = groupKey;
            s->flags2 = static_cast<std::uint16_t>(s->flags2 | kSeg2GroupMember);
            lc::StoreLE16(bytes + 40, role);
            lc::StoreLE32(bytes + 32, static_cast<std::uint32_t>(byte32));
        });
    }

    void BuildFrames()
    {
        std::tie(f1, c1) = pub.AddFrame(Page(), kSegKindImage);
        std::tie(f2, c2) = pub.AddFrame(Page(), kSegKindText);
        // P2 is added before C2 is altered because the two name each other, and C2 needs a key to
        // point to.
        p2 = pub.AddObject(Page(), kSegKindText);
        // One shape list for both C2 and P2. As long as either still names it the list has an
        // owner, so removing P2 alone damages the counterpart link and orphans no point list.
        shapeId = NewPoints(4);
        const std::int16_t pageListId = pub.PageObjectsId();
        Change(Contents(), c2, [&](SEGMENT* s, std::uint8_t*) {
            s->frameFlags = kFrameIsContent;
            s->text.counterpartListId = pageListId;
            s->text.counterpartKey = p2;
            s->text.frameShapeListId = shapeId;
        });
        const std::int16_t contentsList = contentsId;
        const std::int32_t frame = f2;
        const std::int32_t content = c2;
        const std::int16_t shape = shapeId;
        // The way back: C2 names the page list and P2, P2 names the frame contents and C2. P2 also
        // carries the key of frame F2, although F2's content is C2.
        Change(Page(), p2, [&](SEGMENT* s, std::uint8_t*) {
            s->flags = static_cast<std::uint16_t>(s->flags | kSegCounterpart);
            s->frameFlags = kFrameIsContent;
            s->frameKey = frame;
            s->text.counterpartListId = contentsList;
            s->text.counterpartKey = content;
            s->text.frameShapeListId = shape;
        });
    }

    // All three frames exist and have cleared links before the first link is set. T1's previous
    // link and T3's next link stay cleared and so mark the two ends of the chain. T3 is an
    // ellipse, which shows that a thread isn't tied to boxes; its links are still reached through
    // the box fields.
    void BuildThread()
    {
        t1 = pub.AddObject(Page(), kSegKindBox);
        t2 = pub.AddObject(Page(), kSegKindBox);
        t3 = pub.AddObject(Page(), kSegKindEllipse);
        for (const std::int32_t t : {t1, t2, t3})
            MakeEmptyFrame(t);
        Change(Page(), t1, [&](SEGMENT* s, std::uint8_t*) { Link(s, true, t2); });
        Change(Page(), t2, [&](SEGMENT* s, std::uint8_t*) {
            Link(s, false, t1);
            Link(s, true, t3);
        });
        Change(Page(), t3, [&](SEGMENT* s, std::uint8_t*) { Link(s, false, t2); });
    }

    void BuildGroup()
    {
        // Added in the order in which a group stands in its list: header, members, end. Position
        // matters as well as keys, since a box that names H but stands after E counts as a fault.
        h = pub.AddObject(Page(), kSegKindGroup);
        m1 = pub.AddObject(Page(), kSegKindLine);
        m2 = pub.AddObject(Page(), kSegKindBox);
        e = pub.AddObject(Page(), kSegKindGroup);
        // H needs E's key and E needs H's, so the roles are written once all four records exist.
        SetGroupRole(Page(), h, 2, h, e);
        SetGroupRole(Page(), e, 1, h, e);
        for (const std::int32_t m : {m1, m2}) {
            const std::int32_t group = h;
            Change(Page(), m, [&](SEGMENT* s, std::uint8_t*) {
                s->groupKey = group;
                s->flags2 = static_cast<std::uint16_t>(s->flags2 | kSeg2GroupMember);
            });
        }
        // -1 says that the group has no transform. Any other value would be looked up in the
        // transform list.
        Change(Page(), h, [](SEGMENT* s, std::uint8_t*) { s->group.transformRef = -1; });
        Change(Page(), e, [](SEGMENT* s, std::uint8_t*) { s->group.transformRef = -1; });
    }

    // Gives the polygon, the text-wrap box and the transformed box one record or list each that no
    // other object names, so a single deletion or cleared reference shows up as exactly one broken
    // tie.
    void BuildOwnedLists()
    {
        pg = pub.AddObject(Page(), kSegKindPolygon);
        polygonPointsId = NewPoints(3);
        const std::int16_t points = polygonPointsId;
        Change(Page(), pg, [&](SEGMENT* s, std::uint8_t*) { s->polygon.pointListId = points; });
        w = pub.AddObject(Page(), kSegKindBox);
        wrapId = NewPoints(4);
        const std::int16_t wrap = wrapId;
        Change(Page(), w, [&](SEGMENT* s, std::uint8_t*) { s->wrapListId = wrap; });
        x = pub.AddObject(Page(), kSegKindBox);
        transformsId = NewList(kSegXformRecordType);
        xform = Append(transformsId);
        const std::int32_t ref = xform;
        Change(Page(), x, [&](SEGMENT* s, std::uint8_t*) { s->transformRef = ref; });
        pub.AddObject(pub.MasterObjects(), kSegKindBox);
    }

    // Runs after the steps that add objects, because it stamps the layer key on the records that
    // are there at that moment. Whatever a test adds later has to set layerKey itself, or the pass
    // would report LayerMissing beside the fault under test.
    void BuildLayers()
    {
        layersId = NewList(kLayerRecordType);
        layer = Append(layersId);
        for (const HSTORELIST list : {Page(), pub.MasterObjects(), Contents()}) {
            const std::uint32_t count = FSGetListElementCount(list);
            for (std::uint32_t i = 0; i < count; ++i) {
                // The lock moves from record to record and is released once after the loop, so the
                // dirty mark is made for each record in its turn. All three lists hold at least
                // one record here, so there is a lock to release.
                auto* s = reinterpret_cast<SEGMENT*>(
                    FSLockElement(list, static_cast<std::int32_t>(i), 0));
                ASSERT_NE(s, nullptr);
                s->layerKey = layer;
                ASSERT_EQ(MarkListDirty(list), lc::kNoErr);
            }
            ASSERT_EQ(FSReleaseElement(list), lc::kNoErr);
        }
    }

    // Two data lists, filed in the index under different record types: one for page objects, one
    // for pages. The type decides where a block's key is looked up, so F1's key is good in the
    // first list and a fault in the second.
    void BuildPrivateData()
    {
        // The index list comes first, since AddIndexRecord opens it by indexId.
        indexId = NewList(kPDataIndexRecordType);
        objectDataId = NewList(kPDataListRecordType);
        pageDataId = NewList(kPDataListRecordType);
        AddIndexRecord(kPDataPageObject, objectDataId);
        AddIndexRecord(kPDataPage, pageDataId);
        AppendBlock(objectDataId, f1);
        pageId = pub.AddPages(1, kNoMasterPageId).at(0);
        AppendBlock(pageDataId, pageId);
    }

    // The order matters. The fixture must exist before anything is added, contentsId must be known
    // before P2 is pointed at it, the layers follow the objects, and private data needs F1's key.
    void Build()
    {
        ASSERT_EQ(pub.Build(), lc::kNoErr);
        contentsId = CurrentPub().settings.frameContentListId;
        BuildFrames();
        BuildThread();
        BuildGroup();
        BuildOwnedLists();
        BuildLayers();
        BuildPrivateData();
        // The transform, layer and index lists belong to the publication only once its settings
        // name them. Without this step the pass would get no ids for them and the references into
        // them couldn't be resolved.
        CurrentPubChange change;
        change->settings.transformListId = transformsId;
        change->settings.layerListId = layersId;
        change->settings.pdataListId = indexId;
    }

    std::vector<IntegrityFault> Check(IntegritySummary* summary = nullptr)
    {
        // The list ids are fetched anew for each call, so a row that alters the settings, such as
        // one that drops the layer list, is judged by the altered ones.
        PubListIds lists;
        GetCurrentPubLists(&lists);
        std::vector<IntegrityFault> faults;
        EXPECT_EQ(CheckPubIntegrity(pub.Store(), lists, &faults, summary), lc::kNoErr);
        return faults;
    }
};

// One line for each fault, used as the message of a failed expectation, so a failure shows what
// was reported and not just that the lists differ.
std::string Describe(const std::vector<IntegrityFault>& faults)
{
    std::string text;
    for (const IntegrityFault& f : faults)
        text += std::string(IntegrityFaultName(f.kind)) + " list " + std::to_string(f.listId) +
                " index " + std::to_string(f.index) + " key " + std::to_string(f.key) + ": " +
                f.text + "\n";
    return text;
}

TEST(Integrity, ConsistentPublicationHasNoFault)
{
    Sample s;
    s.Build();
    IntegritySummary summary;
    const std::vector<IntegrityFault> faults = s.Check(&summary);
    EXPECT_TRUE(faults.empty()) << Describe(faults);
    EXPECT_EQ(summary.objectLists, 3);                 // page, master, frame contents
    // 13 on the page: F1, F2, P2, T1 to T3, H, M1, M2, E, PG, W and X. One box is in the master
    // list, and C1 and C2 are in the frame contents. An object added to the sample changes this
    // sum.
    EXPECT_EQ(summary.objects, 13 + 1 + 2);
}

struct DamageCase {
    const char* what;
    IntegrityFaultKind kind;
    // A plain function pointer, so a row's lambda can't capture anything and gets all it needs
    // from the sample. Its return type must come out as exactly std::int32_t, or it won't convert.
    std::int32_t (*damage)(Sample& s);   // answers the key a fault must name, or kAnyKey
};

// A row must cause faults of its own kind and no other, because the test compares the kind of
// every fault. That is why rows that add a record also fill in its layer key and whatever else
// would otherwise be wrong with it.
const DamageCase kDamageCases[] = {
    // ---- Frames and their content
    {"a frame's content record was removed", IntegrityFaultKind::FrameContentMissing,
     [](Sample& s) { s.Remove(s.Contents(), s.c1); return s.f1; }},
    {"the content names another frame", IntegrityFaultKind::FrameContentNotBack,
     [](Sample& s) {
         // F1 still names C1, but C1 now names F2. The fault is expected on the frame whose link
         // isn't answered, not on the content.
         s.Change(s.Contents(), s.c1, [&](SEGMENT* c, std::uint8_t*) { c->frameKey = s.f2; });
         return s.f1;
     }},
    {"a frame let go of its content", IntegrityFaultKind::ContentOrphan,
     [](Sample& s) {
         // With -1 the frame is simply empty, which is no fault in itself; what remains is C1
         // without an owner.
         s.Change(s.Page(), s.f1, [](SEGMENT* f, std::uint8_t*) { f->contentKey = -1; });
         return s.c1;
     }},
    {"a content record no frame names", IntegrityFaultKind::ContentOrphan,
     [](Sample& s) {
         const std::int32_t key = s.pub.AddObject(s.Contents(), kSegKindImage);
         s.Change(s.Contents(), key, [&](SEGMENT* c, std::uint8_t*) {
             c->frameFlags = kFrameIsContent;
             c->layerKey = s.layer;
         });
         return key;
     }},
    // ---- Counterparts
    {"the counterpart was removed", IntegrityFaultKind::CounterpartMissing,
     [](Sample& s) { s.Remove(s.Page(), s.p2); return s.c2; }},
    {"link words that name the layer list", IntegrityFaultKind::CounterpartMissing,
     [](Sample& s) {
         // The list named here exists but holds layers. Finding a list under the id isn't enough:
         // it has to be one that can hold the counterpart.
         const std::int32_t key = s.pub.AddObject(s.Page(), kSegKindText);
         const std::int16_t layers = s.layersId;
         s.Change(s.Page(), key, [&](SEGMENT* t, std::uint8_t*) {
             t->layerKey = s.layer;
             t->text.counterpartListId = layers;
             t->text.counterpartKey = 5;
         });
         return key;
     }},
    {"a second text block links to a content that names another",
     IntegrityFaultKind::CounterpartNotBack,
     [](Sample& s) {
         // C2 exists and has a counterpart, but that is P2. The new block's link leads somewhere
         // real and still isn't returned.
         const std::int32_t key = s.pub.AddObject(s.Page(), kSegKindText);
         s.Change(s.Page(), key, [&](SEGMENT* t, std::uint8_t*) {
             t->layerKey = s.layer;
             t->text.counterpartListId = s.contentsId;
             t->text.counterpartKey = s.c2;
         });
         return key;
     }},
    // ---- Threads
    {"a next link names no object", IntegrityFaultKind::ThreadLinkMissing,
     [](Sample& s) {
         s.Change(s.Page(), s.t3, [](SEGMENT* f, std::uint8_t*) { Sample::Link(f, true, 777777); });
         return s.t3;
     }},
    {"a next link names a line", IntegrityFaultKind::ThreadLinkMissing,
     [](Sample& s) {
         // M1 is a real object of the same list, but a line is no frame, so the link counts as
         // missing just as if the key were unknown.
         s.Change(s.Page(), s.t3, [&](SEGMENT* f, std::uint8_t*) { Sample::Link(f, true, s.m1); });
         return s.t3;
     }},
    {"a previous link names a frame marked deleted", IntegrityFaultKind::ThreadLinkMissing,
     [](Sample& s) {
         // A live frame may not lead to one marked deleted. T1 still carries the mark's owner and
         // its link to T2, yet the fault is expected on T2, the live side.
         s.Change(s.Page(), s.t1, [](SEGMENT* f, std::uint8_t*) { f->flags |= kSegDeleted; });
         return s.t2;
     }},
    {"the later frame lost its previous link", IntegrityFaultKind::ThreadLinkNotBack,
     [](Sample& s) {
         // T2 still names T3 as its next frame, and T3 names none before it. The fault belongs to
         // T2, whose link goes unanswered.
         s.Change(s.Page(), s.t3, [](SEGMENT* f, std::uint8_t*) { Sample::Link(f, false, -1); });
         return s.t2;
     }},
    {"the chain comes back to its first frame", IntegrityFaultKind::ThreadCycle,
     [](Sample& s) {
         // Both directions are joined, so every next link has its matching previous link and a
         // check of neighbours finds nothing. Only following T1, T2, T3 and back to T1 shows the
         // ring, and the frame named is T3, whose link closes it.
         s.Change(s.Page(), s.t3, [&](SEGMENT* f, std::uint8_t*) { Sample::Link(f, true, s.t1); });
         s.Change(s.Page(), s.t1, [&](SEGMENT* f, std::uint8_t*) { Sample::Link(f, false, s.t3); });
         return s.t3;
     }},
    // ---- Groups
    {"the end record was removed", IntegrityFaultKind::GroupWithoutEnd,
     [](Sample& s) { s.Remove(s.Page(), s.e); return s.h; }},
    {"a stray end record", IntegrityFaultKind::GroupEndWithoutHeader,
     [](Sample& s) {
         const std::int32_t key = s.pub.AddObject(s.Page(), kSegKindGroup);
         // The record carries its own key at byte 32, as a proper end does, so the one thing wrong
         // is that no header has the key 666666.
         s.SetGroupRole(s.Page(), key, 1, 666666, key);
         s.Change(s.Page(), key, [&](SEGMENT* g, std::uint8_t*) { g->layerKey = s.layer; });
         return key;
     }},
    {"a member after its group's end", IntegrityFaultKind::GroupMemberOutsideRun,
     [](Sample& s) {
         const std::int32_t key = s.pub.AddObject(s.Page(), kSegKindBox);
         // The group key alone makes the box a member; the member flag isn't set here.
         s.Change(s.Page(), key, [&](SEGMENT* m, std::uint8_t*) {
             m->layerKey = s.layer;
             m->groupKey = s.h;
         });
         return key;
     }},
    {"a second header inside the group's run", IntegrityFaultKind::GroupHeaderInOwnRun,
     [](Sample& s) {
         HSTORELIST page = s.Page();
         std::uint8_t* p = nullptr;
         // Inserted at M2's index, which lies between H and E. AddObject isn't used, so the kind,
         // the layer and the -1 for no content and no frame are written by hand.
         EXPECT_EQ(FSInsertElements(page, FSIndexOfId(page, s.m2), 1, 1, &p), lc::kNoErr);
         auto* g = reinterpret_cast<SEGMENT*>(p);
         SetSegKind(g, kSegKindGroup);
         g->layerKey = s.layer;
         g->contentKey = -1;
         g->frameKey = -1;
         // The key is copied while the record is locked. SetGroupRole takes a lock of its own, so
         // the release comes before that call.
         const std::int32_t key = g->key;
         EXPECT_EQ(MarkListDirty(page), lc::kNoErr);
         EXPECT_EQ(FSReleaseElement(page), lc::kNoErr);
         s.SetGroupRole(page, key, 2, s.h, s.e);
         return key;
     }},
    {"the header names another end record", IntegrityFaultKind::GroupEndKeyMismatch,
     [](Sample& s) { s.SetGroupRole(s.Page(), s.h, 2, s.h, 555555); return s.h; }},
    {"the end record's byte 32 is not its key", IntegrityFaultKind::GroupEndKeyMismatch,
     [](Sample& s) { s.SetGroupRole(s.Page(), s.e, 1, s.h, s.h); return s.e; }},
    // ---- Point lists
    {"a polygon's point list was deleted", IntegrityFaultKind::PointListMissing,
     [](Sample& s) {
         EXPECT_EQ(FSDeleteList(s.pub.Store(), s.polygonPointsId), lc::kNoErr);
         return s.pg;
     }},
    {"a text-wrap boundary names the layer list", IntegrityFaultKind::PointListMissing,
     [](Sample& s) {
         const std::int16_t layers = s.layersId;
         s.Change(s.Page(), s.m2, [&](SEGMENT* m, std::uint8_t*) { m->wrapListId = layers; });
         return s.m2;
     }},
    {"a deleted object names a wrap list that is gone", IntegrityFaultKind::PointListMissing,
     [](Sample& s) {
         // The deletion mark doesn't free an object from its lists: until the record is gone, the
         // list it names has to exist.
         s.Change(s.Page(), s.w, [](SEGMENT* o, std::uint8_t*) { o->flags |= kSegDeleted; });
         EXPECT_EQ(FSDeleteList(s.pub.Store(), s.wrapId), lc::kNoErr);
         return s.w;
     }},
    {"a point list no object names", IntegrityFaultKind::PointListOrphan,
     [](Sample& s) {
         // No object is involved, so there is no key to expect and the kind alone is compared.
         s.NewPoints(5);
         return kAnyKey;
     }},
    {"a text content freed without its frame shape", IntegrityFaultKind::PointListOrphan,
     [](Sample& s) {
         // Both holders have to let go. If C2 or P2 kept the id, the shape list would still have
         // an owner and nothing would be reported.
         auto noShape = [](SEGMENT* t, std::uint8_t*) { t->text.frameShapeListId = -1; };
         s.Change(s.Contents(), s.c2, noShape);
         s.Change(s.Page(), s.p2, noShape);
         return kAnyKey;
     }},
    // ---- Transforms
    {"a transform record was removed", IntegrityFaultKind::TransformMissing,
     [](Sample& s) {
         HSTORELIST list = 0;
         EXPECT_EQ(FSOpenList(s.pub.Store(), s.transformsId, 1, &list), lc::kNoErr);
         // Takes out the record at index 0, the only one in the list, while X goes on naming it.
         // The list itself stays, so this is a missing record and not a missing list.
         EXPECT_EQ(FSChangeElements(list, 1, 0, 1, 0, 0), lc::kNoErr);
         EXPECT_EQ(FSCloseList(list), lc::kNoErr);
         return s.x;
     }},
    {"a group names a transform that is not there", IntegrityFaultKind::TransformMissing,
     [](Sample& s) {
         s.Change(s.Page(), s.h, [](SEGMENT* g, std::uint8_t*) { g->group.transformRef = 333333; });
         return s.h;
     }},
    {"a transform record no object names", IntegrityFaultKind::TransformOrphan,
     [](Sample& s) { return s.Append(s.transformsId); }},
    // ---- Private data
    {"a block for an object that is not there", IntegrityFaultKind::PDataObjectMissing,
     [](Sample& s) { s.AppendBlock(s.objectDataId, 222222); return 222222; }},
    {"a block for a page that is not there", IntegrityFaultKind::PDataObjectMissing,
     [](Sample& s) { s.AppendBlock(s.pageDataId, s.f1); return s.f1; }},
    {"an index record whose data list was deleted", IntegrityFaultKind::PDataListDamaged,
     [](Sample& s) {
         EXPECT_EQ(FSDeleteList(s.pub.Store(), s.objectDataId), lc::kNoErr);
         return kAnyKey;
     }},
    {"a block longer than its list", IntegrityFaultKind::PDataListDamaged,
     [](Sample& s) { s.AppendBlock(s.objectDataId, s.f1, 1000); return kAnyKey; }},
    // ---- Layers
    {"a layer key that names no layer", IntegrityFaultKind::LayerMissing,
     [](Sample& s) {
         s.Change(s.Page(), s.m1, [](SEGMENT* m, std::uint8_t*) { m->layerKey = 12345; });
         return s.m1;
     }},
    {"the move mark left on an object", IntegrityFaultKind::LayerMissing,
     [](Sample& s) {
         // The mark is a value for objects on their way between layers. Left behind in a finished
         // publication, it is judged like any other key that names no layer.
         s.Change(s.Page(), s.w, [](SEGMENT* m, std::uint8_t*) { m->layerKey = kMovingLayerKey; });
         return s.w;
     }},
    // ---- Records and lists
    {"a live record of kind 0", IntegrityFaultKind::RecordDamaged,
     [](Sample& s) { return s.Append(s.pub.PageObjectsId()); }},
    {"a record of kind 16", IntegrityFaultKind::RecordDamaged,
     [](Sample& s) {
         s.Change(s.Page(), s.m2, [](SEGMENT* m, std::uint8_t*) { SetSegKind(m, 16); });
         return s.m2;
     }},
    {"a group record of no known role", IntegrityFaultKind::RecordDamaged,
     [](Sample& s) {
         const std::int32_t key = s.pub.AddObject(s.Page(), kSegKindGroup);
         // Roles 1 and 2 are the ones the sample uses for end and header; 7 is neither, so the
         // record can't be placed in any group.
         s.SetGroupRole(s.Page(), key, 7, -1, key);
         s.Change(s.Page(), key, [&](SEGMENT* g, std::uint8_t*) { g->layerKey = s.layer; });
         return key;
     }},
    {"a page record names an object list that is not there", IntegrityFaultKind::ListMissing,
     [](Sample& s) {
         HSTORELIST pages = 0;
         EXPECT_EQ(FSOpenList(s.pub.Store(), CurrentPub().settings.pageListId, 1, &pages),
                   lc::kNoErr);
         std::uint8_t* page = FSLockElement(pages, 0, 0);
         // An ASSERT can't be used in a lambda that answers a key, so the pointer is expected and
         // then tested before the write.
         EXPECT_NE(page, nullptr);
         if (page)
             lc::StoreLE16(page + 2, 30000);
         FSSetListChanged(pages);
         EXPECT_EQ(FSMarkModified(FSGetListCurrentBlock(pages)), lc::kNoErr);
         EXPECT_EQ(FSCloseList(pages), lc::kNoErr);
         return kAnyKey;
     }},
};

TEST(Integrity, EachDamageIsFoundWithItsKind)
{
    for (const DamageCase& c : kDamageCases) {
        SCOPED_TRACE(c.what);
        Sample s;
        s.Build();
        // The sample has to be clean before the damage, or a fault found afterwards would prove
        // nothing about this row. A failure here ends the whole test, and the rows that follow
        // aren't run.
        ASSERT_TRUE(s.Check().empty()) << Describe(s.Check());
        const std::int32_t key = c.damage(s);
        const std::vector<IntegrityFault> faults = s.Check();
        EXPECT_FALSE(faults.empty()) << "the damage went unnoticed";
        // Every fault must be of the row's kind, but only one of them has to name the expected
        // key, since one damage may be reported from several records.
        bool named = key == kAnyKey;
        for (const IntegrityFault& f : faults) {
            EXPECT_EQ(f.kind, c.kind) << Describe(faults);
            EXPECT_FALSE(f.text.empty());
            named = named || f.key == key;
        }
        EXPECT_TRUE(named) << "no fault names key " << key << "\n" << Describe(faults);
    }
}

// States the program passes through that are no faults.
struct SoundCase {
    const char* what;
    // Returns nothing, unlike the damage function, so a row may use ASSERT in its lambda.
    void (*change)(Sample& s);
};

const SoundCase kSoundCases[] = {
    {"a frame marked deleted keeps its links until it is purged",
     [](Sample& s) {
         // T3 keeps its previous link to T2, while the live T2 no longer leads to T3. The damage
         // row with a deleted frame differs in just this: there the live frame keeps its link.
         s.Change(s.Page(), s.t3, [](SEGMENT* f, std::uint8_t*) { f->flags |= kSegDeleted; });
         s.Change(s.Page(), s.t2, [](SEGMENT* f, std::uint8_t*) { Sample::Link(f, true, -1); });
     }},
    {"a group being dissolved: its end record marked deleted",
     [](Sample& s) {
         // The end record is still in its list and still closes the run of H. Removing it outright
         // is the GroupWithoutEnd damage.
         s.Change(s.Page(), s.e, [](SEGMENT* g, std::uint8_t*) { g->flags |= kSegDeleted; });
     }},
    {"an ungrouped group: header and end marked deleted, members free",
     [](Sample& s) {
         for (const std::int32_t g : {s.h, s.e})
             s.Change(s.Page(), g, [](SEGMENT* r, std::uint8_t*) { r->flags |= kSegDeleted; });
         for (const std::int32_t m : {s.m1, s.m2})
             s.Change(s.Page(), m, [](SEGMENT* r, std::uint8_t*) { r->groupKey = -1; });
     }},
    {"the counterpart of a grouped frame's text stands outside the run",
     [](Sample& s) {
         // P2 was added before H, so it stands outside the run and yet carries the group's key. A
         // box in that position would be reported as GroupMemberOutsideRun; a counterpart is
         // exempt.
         s.Change(s.Page(), s.p2, [&](SEGMENT* p, std::uint8_t*) { p->groupKey = s.h; });
     }},
    {"a publication without a layer list keeps its objects on layer 1",
     [](Sample& s) {
         CurrentPubChange()->settings.layerListId = -1;
         s.Change(s.Page(), s.m1, [](SEGMENT* m, std::uint8_t*) { m->layerKey = 1; });
     }},
    {"an object anchored in text owns its wrap list",
     [](Sample& s) {
         // The wrap list is named only by the segment stored inside the story's inline run, and by
         // nothing in the page list. The pass has to look into the runs to find the owner, or it
         // would report the list as an orphan.
         const PubFixture::Story story = s.pub.AddStory({{3, true, -1, kInlinePlaced}});
         const std::int16_t wrap = s.NewPoints(4);
         HSTORELIST runs = 0;
         ASSERT_EQ(FSOpenList(s.pub.Store(), story.inlineId, 1, &runs), lc::kNoErr);
         std::uint8_t* run = FSLockElement(runs, 0, 0);
         ASSERT_NE(run, nullptr);
         // The field's place in the run is the start of the embedded segment plus the field's
         // offset in SEGMENT. It is written as bytes, so the run needs no particular alignment.
         lc::StoreLE16(run + kInlineRunSegmentAt + offsetof(SEGMENT, wrapListId),
                       static_cast<std::uint16_t>(wrap));
         ASSERT_EQ(MarkListDirty(runs), lc::kNoErr);
         ASSERT_EQ(FSCloseList(runs), lc::kNoErr);
     }},
    {"a block of private data written in the other byte order",
     [](Sample& s) {
         const std::int32_t key = s.f2;
         std::uint8_t header[10];
         // All three header values are big-endian, with the mark between key and length to tell
         // the reader so. Read the wrong way round, the length 4 would be 67108864 and the block
         // would seem to run far past its list.
         lc::StoreBE32(header, static_cast<std::uint32_t>(key));
         lc::StoreBE16(header + 4, kPDataByteOrderMark);
         lc::StoreBE32(header + 6, 4);
         s.AppendBlock(s.objectDataId, header);
     }},
};

TEST(Integrity, StatesOnTheWayAreNoFaults)
{
    for (const SoundCase& c : kSoundCases) {
        SCOPED_TRACE(c.what);
        Sample s;
        s.Build();
        c.change(s);
        const std::vector<IntegrityFault> faults = s.Check();
        EXPECT_TRUE(faults.empty()) << Describe(faults);
    }
}

TEST(Integrity, CyclesInThreadsEnd)
{
    Sample s;
    // Two rings that the links of a sound thread can't form. The other faults these links cause
    // aren't compared, only the cycles and their order.
    s.Build();
    // T1 names itself as its next frame; T2 and T3 name each other as previous frames only.
    s.Change(s.Page(), s.t1, [&](SEGMENT* f, std::uint8_t*) { Sample::Link(f, true, s.t1); });
    s.Change(s.Page(), s.t2, [&](SEGMENT* f, std::uint8_t*) {
        Sample::Link(f, false, s.t3);
        Sample::Link(f, true, -1);
    });
    s.Change(s.Page(), s.t3, [&](SEGMENT* f, std::uint8_t*) { Sample::Link(f, false, s.t2); });
    const std::vector<IntegrityFault> faults = s.Check();
    std::vector<std::int32_t> cycles;
    for (const IntegrityFault& f : faults) {
        if (f.kind == IntegrityFaultKind::ThreadCycle)
            cycles.push_back(f.key);
    }
    // Each ring is reported once, on the frame whose link closes it. T1 leads straight to itself;
    // from T2 the previous link goes to T3, whose own previous link comes back to T2, so T3 is
    // named.
    EXPECT_EQ(cycles, (std::vector<std::int32_t>{s.t1, s.t3})) << Describe(faults);
}

TEST(Integrity, DamagedGroupsEnd)
{
    Sample s;
    s.Build();
    // Two headers whose group keys and end keys name each other, and no end record that
    // belongs to either: a walk that followed the keys would go round for ever.
    const std::int32_t a = s.pub.AddObject(s.Page(), kSegKindGroup);
    const std::int32_t b = s.pub.AddObject(s.Page(), kSegKindGroup);
    s.SetGroupRole(s.Page(), a, 2, b, b);
    s.SetGroupRole(s.Page(), b, 2, a, a);
    s.SetGroupRole(s.Page(), s.e, 1, a, b);
    for (const std::int32_t g : {a, b})
        s.Change(s.Page(), g, [&](SEGMENT* r, std::uint8_t*) { r->layerKey = s.layer; });
    const std::vector<IntegrityFault> faults = s.Check();
    // The kinds are compared as a whole sequence, so the order of the reports is fixed too, and so
    // is the absence of further faults for M1 and M2, which still carry H's key.
    std::vector<IntegrityFaultKind> kinds;
    for (const IntegrityFault& f : faults)
        kinds.push_back(f.kind);
    // The group H {M1, M2} lost its end record to group a; a is cut by b; b has no end.
    EXPECT_EQ(kinds, (std::vector<IntegrityFaultKind>{IntegrityFaultKind::GroupEndWithoutHeader,
                                                      IntegrityFaultKind::GroupWithoutEnd,
                                                      IntegrityFaultKind::GroupWithoutEnd,
                                                      IntegrityFaultKind::GroupWithoutEnd}))
        << Describe(faults);
}

TEST(Integrity, ReadsWithoutChangingTheStore)
{
    Sample s;
    s.Build();
    // Committing what Build wrote gives a store without pending changes; otherwise a change made
    // by the pass couldn't be told from those of the sample.
    ASSERT_EQ(FSCommit(s.pub.Store()), lc::kNoErr);
    ASSERT_EQ(FSHasChanges(s.pub.Store()), 0);
    // The list has a changed state of its own, which is remembered and compared instead of being
    // taken to be zero after the commit.
    const std::int16_t pageChanged = FSListChanged(s.Page());
    EXPECT_TRUE(s.Check().empty());
    EXPECT_EQ(FSHasChanges(s.pub.Store()), 0);
    EXPECT_EQ(FSListChanged(s.Page()), pageChanged);
    // The publication's own handles are as they were: the lists can be changed through them.
    EXPECT_EQ(s.pub.AddObject(s.Page(), kSegKindBox) != 0, true);
}

TEST(Integrity, StoreFailuresAreAnswered)
{
    PubListIds lists;
    // Starts with one entry, so that an empty result shows that the pass clears the vector even
    // when it fails.
    std::vector<IntegrityFault> faults{IntegrityFault{}};
    EXPECT_EQ(CheckPubIntegrity(0, lists, &faults, nullptr), lc::kErrBadHandle);
    EXPECT_TRUE(faults.empty());
    // The store handle is bad here as well, but the missing result vector decides the answer.
    EXPECT_EQ(CheckPubIntegrity(0, lists, nullptr, nullptr), lc::kErrRefused);
}

TEST(Integrity, StoredListsComeFromTheStateRecord)
{
    // The state record comes in two sizes, and the shorter one has no room for the frame-content
    // list's id.
    for (const bool extended : {true, false}) {
        SCOPED_TRACE(extended);
        STOREDESC desc;
        ASSERT_EQ(InitStoreDesc(&desc, false, extended), lc::kNoErr);
        HSTORE store = 0;
        ASSERT_EQ(FSCreateStore(&desc, &store), lc::kNoErr);
        FreeStoreDesc(&desc);

        PubListIds lists;
        EXPECT_EQ(GetStoredPubLists(store, &lists), lc::kErrRefused);   // no root list yet
        std::int16_t root = -1;
        ASSERT_EQ(FSNewList(store, kDefaultsRecordType, &root), lc::kNoErr);
        HSTORELIST list = 0;
        ASSERT_EQ(FSOpenList(store, root, 1, &list), lc::kNoErr);
        EXPECT_EQ(GetStoredPubLists(store, &lists), lc::kErrRefused);   // no record in it
        std::uint8_t* record = nullptr;
        ASSERT_EQ(FSInsertElements(list, -2, 1, 1, &record), lc::kNoErr);
        const std::size_t size = FSGetListElementSize(list);
        // Every field gets a different id, so two fields read in each other's place would show.
        const struct {
            std::size_t at;
            std::int16_t id;
        } ids[] = {{offsetof(DEFAULTSREC, pageListId), 11},
                   {offsetof(DEFAULTSREC, masterListId), 12},
                   {offsetof(DEFAULTSREC, storyListId), 13},
                   {offsetof(DEFAULTSREC, pasteboardListId), 14},
                   {offsetof(DEFAULTSREC, transformListId), 15},
                   {offsetof(DEFAULTSREC, pdataListId), 16},
                   {offsetof(DEFAULTSREC, layerListId), 17},
                   {offsetof(DEFAULTSREC, frameContentListId), 18}};
        for (const auto& field : ids) {
            // An id takes two bytes, and one that doesn't fit wholly in the record is left out: a
            // field at offset 40 needs a record of at least 42 bytes. Without the test, the plain
            // record would be written past its end.
            if (field.at + 2 <= size)
                lc::StoreLE16(record + field.at, static_cast<std::uint16_t>(field.id));
        }
        FSSetListChanged(list);
        ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(list)), lc::kNoErr);
        ASSERT_EQ(FSCloseList(list), lc::kNoErr);

        ASSERT_EQ(GetStoredPubLists(store, &lists), lc::kNoErr);
        EXPECT_EQ(lists.pageList, 11);
        EXPECT_EQ(lists.masterList, 12);
        EXPECT_EQ(lists.storyList, 13);
        EXPECT_EQ(lists.pasteboardList, 14);
        EXPECT_EQ(lists.transformList, 15);
        EXPECT_EQ(lists.pdataIndexList, 16);
        EXPECT_EQ(lists.layerList, 17);
        // The plain record ends before the frame-content list's id: it names none.
        EXPECT_EQ(lists.frameContentList, extended ? 18 : -1);
        EXPECT_TRUE(lists.extraObjectLists.empty());

        // None of those lists exists: each id of the state record is reported once.
        std::vector<IntegrityFault> faults;
        ASSERT_EQ(CheckPubIntegrity(store, lists, &faults, nullptr), lc::kNoErr);
        // Eight ids in the extended record, seven in the plain one, where the frame-content id is
        // -1 and so names no list to be missed.
        EXPECT_EQ(faults.size(), extended ? 8u : 7u) << Describe(faults);
        for (const IntegrityFault& f : faults)
            EXPECT_EQ(f.kind, IntegrityFaultKind::ListMissing);
        ASSERT_EQ(FSCloseStore(store, 1), lc::kNoErr);
    }
}

TEST(Integrity, EveryKindHasAName)
{
    std::vector<std::string> names;
    // Relies on the kinds being numbered from 0 without gaps and on LayerMissing being the last. A
    // kind added behind it wouldn't be visited until this bound is moved.
    for (int k = 0; k <= static_cast<int>(IntegrityFaultKind::LayerMissing); ++k) {
        const std::string name = IntegrityFaultName(static_cast<IntegrityFaultKind>(k));
        EXPECT_NE(name, "unknown") << k;
        // Looks among the names gathered so far, so two kinds that share a name are caught at the
        // second one.
        EXPECT_EQ(std::find(names.begin(), names.end(), name), names.end()) << name;
        names.push_back(name);
    }
    EXPECT_STREQ(IntegrityFaultName(static_cast<IntegrityFaultKind>(999)), "unknown");
}

}  // namespace
