// The page record (store record type 5), the master-page record (type 47), and the globals of
// the current publication that object walks and the page rules read.
//
// Only the fields that object walks, predicates and the spread rules read are named; every
// other byte is carried unchanged by whoever copies a record. The records are stored in
// publication files and read by byte offset, so the layout is exact: little-endian, packed,
// every named offset asserted.
//
// CurrentPubGlobals holds what the current publication keeps while one of its pages is
// open: the store, its state record (DEFAULTSREC), copies of the current page and master
// records, the list handles the page needs, and the spread state. It is in-process only and
// has one owner: everyone reads it through CurrentPub(), and every change goes through a
// CurrentPubChange scope. The page-switching code fills it through one when it enters a page
// and clears the handles when it leaves; tests set it up the same way.
#pragma once

#include "platform/store/Store.h"
#include "store/DefaultsRecord.h"
#include "store/Segment.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Page record, 472 bytes:
//   offset  size  meaning
//   0       2     flag word: 0x0004 own ruler guides, 0x0008 master-items display, 0x0080
//                 master page (set in the page part of master records), 0x0100 re-sort the
//                 object list by layer on the next entry
//   2       2     list id of the page's object list (type 25); -1 none
//   4       440   layout entries, view words, ruler guides (carried unchanged here)
//   444     4     id of the master page applied to the page; -5 none, -1 keep the current
//   448     20    values that travel with the layout entries (carried unchanged here)
//   468     4     record id of the page record (written by the store library)
struct PageRecord {
    std::uint16_t flags;
    std::int16_t objectListId;
    std::uint8_t body4[440];
    std::int32_t masterId;
    std::uint8_t body448[20];
    std::int32_t id;
};
static_assert(sizeof(PageRecord) == 472);
static_assert(offsetof(PageRecord, objectListId) == 2);
static_assert(offsetof(PageRecord, body4) == 4);
static_assert(offsetof(PageRecord, masterId) == 444);
static_assert(offsetof(PageRecord, body448) == 448);
static_assert(offsetof(PageRecord, id) == 468);

// Master-page record, 508 bytes:
//   0       34    the master's header (carried unchanged here)
//   34      2     master kind: 0 and 1 single masters, 2 the left and 3 the right master of a
//                 pair (the right one follows its left partner in the master list)
//   36      472   a complete page record: object list id at 38, record id at 504
struct MasterPageRecord {
    std::uint8_t header[34];
    std::uint16_t kind;
    PageRecord page;
};
static_assert(sizeof(MasterPageRecord) == 508);
static_assert(offsetof(MasterPageRecord, kind) == 34);
static_assert(offsetof(MasterPageRecord, page) == 36);
static_assert(offsetof(MasterPageRecord, page) + offsetof(PageRecord, objectListId) == 38);
static_assert(offsetof(MasterPageRecord, page) + offsetof(PageRecord, masterId) == 480);
static_assert(offsetof(MasterPageRecord, page) + offsetof(PageRecord, id) == 504);

#pragma pack(pop)

inline constexpr std::uint8_t kPageRecordType = 5;
inline constexpr std::uint8_t kMasterPageRecordType = 47;

inline constexpr std::uint16_t kPageOwnGuides = 0x0004;
inline constexpr std::uint16_t kPageMasterItemsShown = 0x0008;
inline constexpr std::uint16_t kPageIsMaster = 0x0080;
inline constexpr std::uint16_t kPageResortByLayer = 0x0100;

inline constexpr std::uint16_t kMasterKindSingle0 = 0;
inline constexpr std::uint16_t kMasterKindSingle1 = 1;
inline constexpr std::uint16_t kMasterKindLeft = 2;
inline constexpr std::uint16_t kMasterKindRight = 3;

// Page ids -15 to -1 are special values, never record ids.
inline constexpr std::int32_t kPasteboardPageId = -2;
inline constexpr std::int32_t kNoMasterPageId = -5;
inline constexpr bool IsSpecialPageId(std::int32_t id)
{
    return id >= -15 && id <= -1;
}

// Master pages have the numbers 0x7FF0 + their index in the master list.
inline constexpr std::int16_t kFirstMasterPageNumber = 0x7FF0;

// Bit 10 of DEFAULTSREC word 916: the current page is a master page.
inline constexpr std::uint16_t kDefaultsOnMasterPage = 0x0400;

// The state of text flowing into the frames of a thread, and of the thread and text tools
// working with frames, kept with the current publication.
struct ThreadFlowState {
    // Set while composition flows the pending story into the frames of a thread: every object
    // stored then goes into the pending frame (PlaceNewIntoFrame).
    bool composeIntoFrames = false;
    std::int32_t pendingStoryId = -1;     // the story being flowed
    std::int32_t pendingBlockIndex = 0;   // the index of its block entry to compose from
    // The pending text-block template and the frame it fills next.
    SEGMENT templateSeg{};
    SEGREF pendingFrame = kClearedSegRef;
    // The index of the last object stored (StoreNewSegment), which the flow reads.
    std::int32_t lastStoredIndex = -1;
    // The frame the text tool works inside (the new text goes into it); cleared: none.
    SEGREF textToolFrame = kClearedSegRef;
    // The thread tool's pending link source; state bit 0x0800 when started on the next side.
    SEGREF threadLinkSource = kClearedSegRef;
    // Vertical-text mode of the text tool.
    bool verticalText = false;
};

// The current publication's globals that walks and page rules read (see the file comment).
// Handles are 0 when closed.
struct CurrentPubGlobals {
    HSTORE store;
    DEFAULTSREC settings;              // the publication state record
    PageRecord page;                   // the current page record
    MasterPageRecord master;           // the record of the master behind it
    HSTORELIST pageObjects;            // read-write
    HSTORELIST masterObjects;          // read-only; for a master page its own list again
    HSTORELIST frameContents;
    HSTORELIST fontList;               // type 19
    HSTORELIST colors;
    HSTORELIST inks;
    HSTORELIST ruleSets;               // type 51
    HSTORE defaultsStore;
    std::uint16_t defaultsWord;        // kept beside the defaults store handle
    std::uint32_t cmsProfile;          // the publication's colour-management profile value
    // Spread state, written only by SetCurrentPageNumber: which halves of the two-page
    // spread are shown for the current page.
    std::int16_t leftPageAbsent;
    std::int16_t rightPagePresent;
    // Set while master pages are being applied to pages; the master-page pasteboard rule of
    // GetSegPageOfSpread is suspended then.
    bool applyingMasters;
    ThreadFlowState flow;
};

// The current publication's state, for reading. Empty (store 0, no flow pending) at start-up
// and while no publication is current.
const CurrentPubGlobals& CurrentPub();

// The one way to change the current publication's state: a scope that holds it for changing
// while it lives. Scopes may nest; each reaches the same state. Do not keep the reference it
// gives beyond the scope.
//
//   CurrentPubChange change;
//   change->settings.currentLayerKey = key;
//   ...
//   *CurrentPubChange() = CurrentPubGlobals{};   // no publication is current
class CurrentPubChange {
public:
    CurrentPubChange();
    CurrentPubChange(const CurrentPubChange&) = delete;
    CurrentPubChange& operator=(const CurrentPubChange&) = delete;

    CurrentPubGlobals& operator*() const { return m_state; }
    CurrentPubGlobals* operator->() const { return &m_state; }

private:
    CurrentPubGlobals& m_state;
};
