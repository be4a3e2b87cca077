// The integrity pass over one publication store: a read-only walk of every object list that
// reports orphaned records and keys that name nothing, for the tests of the page-object
// operations (run after every step) and for the store inspector.
//
//   PubListIds lists;
//   GetCurrentPubLists(&lists);                    // or GetStoredPubLists(store, &lists)
//   std::vector<IntegrityFault> faults;
//   if (lc::ErrCode err = CheckPubIntegrity(CurrentPub().store, lists, &faults, nullptr);
//       err != lc::kNoErr)
//       return err;                                // the store could not be read
//   for (const IntegrityFault& f : faults) ... IntegrityFaultName(f.kind), f.text ...
//
// What counts as a fault (every rule is checked on the records as stored; nothing is followed
// further than the lists hold elements, and a damaged record is reported, never trusted):
// - frames: a frame's content key names no record of the frame-content list, or a record
//   whose containing-frame key is another; a record of the frame-content list that no frame
//   holds;
// - text content and counterpart: link words that name no page object, or one that does not
//   name this record back;
// - threads: a link whose key names no frame (or a frame marked deleted), A.next = B without
//   B.previous = A (and the reverse), a chain that comes back on itself; a link counts when
//   its position is usable or its key is not -1 or 0 (one never written, all zero, is none);
// - groups (in each object list, proxies of frame content passed over): a header without its
//   end record, an end record without a header, a member outside its group's run, a header
//   inside the run of its own group, a header whose byte 32 is not its end record's key or an
//   end record whose byte 32 is not its own key;
// - point lists (polygons, text-wrap boundaries, frame shapes) and transform records that no
//   object references, and references to lists or records that do not exist;
// - plug-in private data whose object names nothing of its record type, and index records
//   whose data list is missing or damaged;
// - layer keys that name no layer (when the publication has a layer list), and the move mark
//   -2 left on an object;
// - list ids of the state record and of page and master records that name no list of the
//   right record type; live records of kind 0 or above 15, group records of no known role.
// Records marked deleted still own what they name (a purge frees it), so their content keys,
// point lists and transforms are checked and count as references; their links, group and
// layer keys are not checked, and a deleted record is no member of any group run. Objects
// anchored in text count as references and have their point lists checked; their transform
// travels in their run.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <cstdint>
#include <string>
#include <vector>

// What kind of fault a record shows.
enum class IntegrityFaultKind : std::uint16_t {
    ListMissing,            // a list id names no list, or a list of another record type
    RecordDamaged,          // a live record of kind 0 or above 15, a group record of no role
    FrameContentMissing,    // a frame's content key names no frame-content record
    FrameContentNotBack,    // the content's containing-frame key is not the frame
    ContentOrphan,          // a frame-content record no frame holds
    CounterpartMissing,     // text link words that name no page object
    CounterpartNotBack,     // the named text block does not name this record back
    ThreadLinkMissing,      // a thread link whose key names no frame
    ThreadLinkNotBack,      // A.next = B without B.previous = A, or the reverse
    ThreadCycle,            // following the links comes back to a frame already passed
    GroupWithoutEnd,        // a group header whose run has no end record
    GroupEndWithoutHeader,  // an end record outside any run of its group key
    GroupMemberOutsideRun,  // a member whose group key names no header of the run it is in
    GroupHeaderInOwnRun,    // a second header inside the run of its own group
    GroupEndKeyMismatch,    // header byte 32 not the end key, or end byte 32 not its own key
    PointListMissing,       // a point-list id that names no list of points
    PointListOrphan,        // a list of points no object references
    TransformMissing,       // a transform reference that names no transform record
    TransformOrphan,        // a transform record no object references
    PDataObjectMissing,     // a private-data block whose object does not exist
    PDataListDamaged,       // an index record whose data list is missing or damaged
    LayerMissing,           // a layer key that names no layer, or the move mark left behind
};

// The short name of a kind, for messages ("frame-content-missing", ...); "unknown" for a value
// outside the enumeration.
const char* IntegrityFaultName(IntegrityFaultKind kind);

// One fault. listId and index say where the faulty record is (an orphaned list: its own id
// and index -1); key is the record's key (-1 when it has none).
struct IntegrityFault {
    IntegrityFaultKind kind = IntegrityFaultKind::ListMissing;
    std::int16_t listId = -1;
    std::int32_t index = -1;
    std::int32_t key = -1;
    std::string text;
};

// The lists the pass starts from; -1 and 0 name no list. extraObjectLists are object lists
// that no stored page or master record names yet: the current page's and its master's while
// their records are held only by the current publication's state.
struct PubListIds {
    std::int16_t pageList = -1;          // page records (type 5)
    std::int16_t masterList = -1;        // master-page records (type 47)
    std::int16_t storyList = -1;         // stories (type 26)
    std::int16_t pasteboardList = -1;    // objects on the shared pasteboard (type 25)
    std::int16_t frameContentList = -1;  // frame contents (type 25)
    std::int16_t transformList = -1;     // transforms (type 40)
    std::int16_t layerList = -1;         // layers (type 49)
    std::int16_t pdataIndexList = -1;    // private-data index (type 6)
    std::vector<std::int16_t> extraObjectLists;
};

// How much the pass walked (objects of the object lists and the frame-content list).
struct IntegritySummary {
    std::int32_t objectLists = 0;
    std::int32_t objects = 0;
};

// The lists of the current publication: its state record (CurrentPub().settings) and the
// object lists of its current page and master as extras. Null: nothing.
void GetCurrentPubLists(PubListIds* out);

// The lists named by the state record of `store`: the first record of its root list, which
// must be a list of type 24. A record of the plain table, too short for the later ids, names
// no list there. kErrRefused when the store has no root list, the root list is of another
// type or empty, or out is null (*out is then left alone); store errors pass up.
[[nodiscard]] lc::ErrCode GetStoredPubLists(HSTORE store, PubListIds* out);

// Runs the pass over `store` from `lists`, read-only (every list is opened read-only and
// closed again). *faults is cleared and then receives every fault found, in a fixed order;
// *summary (may be null) what was walked. Faults of the data are never errors: the answer is
// kNoErr however damaged the records are. A store that cannot be read answers the store's
// code (kErrBadHandle for an unknown store), with the faults found until then; kErrRefused for
// a null faults pointer.
[[nodiscard]] lc::ErrCode CheckPubIntegrity(HSTORE store, const PubListIds& lists,
                                            std::vector<IntegrityFault>* faults,
                                            IntegritySummary* summary);
