// The page record (store record type 5), the master-page record (type 47), and the globals of
// the current publication that object walks and the page rules read.
//
// Only the fields that object walks, predicates, the spread rules and the guide and layout
// code read are named; every other byte is carried unchanged by whoever copies a record. The
// records are stored in publication files and read by byte offset, so the layout is exact:
// little-endian, packed, every named offset asserted.
//
// DocumentState holds what the current publication keeps while one of its pages is open:
// its state record (DEFAULTSREC), copies of the current page and master records, the store
// and the list handles the page needs, and the spread state. It is in-process only, a fixed
// block that moves whole between open publications (SaveDocumentState, LoadDocumentState).
// Everyone reads it through CurrentPub(), and every change goes through a CurrentPubChange
// scope. The page-switching code fills it through one when it enters a page and clears the
// handles when it leaves; tests set it up the same way.
#pragma once

#include "platform/base/ByteOrder.h"
#include "platform/base/PlatformTypes.h"
#include "platform/store/Store.h"
#include "store/DefaultsRecord.h"
#include "store/Segment.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#pragma pack(push, 1)

// Page record, 472 bytes:
//   offset  size  meaning
//   0       2     flag word: 0x0004 own ruler guides, 0x0008 master-items display, 0x0080
//                 master page (set in the page part of master records), 0x0100 re-sort the
//                 object list by layer on the next entry
//   2       2     list id of the page's object list (type 25); -1 none
//   4       440   view words, layout entries and ruler guides (body4; the accessors below
//                 read the guides and layout entries by offset):
//     4     2       view kind of the page
//     6     2       view percent of the page
//     16    2       first word of the layout entry of side 0 (left); 18 that of side 1 (right)
//     20    2       number of vertical ruler guides
//     22    2       number of horizontal ruler guides
//     24    2       nonzero: the layout entry of side 0 is the page's own (0: the master's is
//                   taken on entry); 26 the same for side 1
//     28    2       second word of the layout entry of side 0; 30 that of side 1
//     32    84      body of the layout entry of side 0; 116-199 that of side 1
//     200   240     120 ruler-guide slots in twips: vertical guides (x, from the spine) fill
//                   them from byte 200 upwards, horizontal guides (y) from byte 438
//                   downwards; together at most 120
//   444     4     id of the master page applied to the page; -5 none, -1 keep the current
//   448     20    values that travel with the layout entries (body448): two 32-bit values of
//                 side 0 at 448, two of side 1 at 456 (the rest carried unchanged here)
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

// The page has a selection; it holds a selected object inside a frame.
inline constexpr std::uint16_t kPageHasSelection = 0x0002;
inline constexpr std::uint16_t kPageSelectionFramed = 0x0200;
inline constexpr std::uint16_t kPageOwnGuides = 0x0004;
inline constexpr std::uint16_t kPageMasterItemsShown = 0x0008;
inline constexpr std::uint16_t kPageIsMaster = 0x0080;
inline constexpr std::uint16_t kPageResortByLayer = 0x0100;

// ---- Ruler guides and layout entries of a page record ----------------------------------------
// Offsets inside the record (table above). A layout entry is the side's word at 16 + 2 x side,
// its word at 28 + 2 x side and its 84 bytes at 32 + 84 x side; what it means is carried, not
// read. Sides are 0 (left) and 1 (right).
inline constexpr std::size_t kPageLayoutWord1At = 16;
inline constexpr std::size_t kPageVGuideCountAt = 20;
inline constexpr std::size_t kPageHGuideCountAt = 22;
inline constexpr std::size_t kPageOwnLayoutAt = 24;
inline constexpr std::size_t kPageLayoutWord2At = 28;
inline constexpr std::size_t kPageLayoutBodyAt = 32;
inline constexpr std::size_t kPageLayoutBodySize = 84;
inline constexpr std::size_t kPageGuidesAt = 200;
inline constexpr std::size_t kPageGuideSlots = 120;
inline constexpr std::size_t kPageGuideBytes = 2 * kPageGuideSlots;
inline constexpr std::size_t kPageSideValuesAt = 448;
inline constexpr std::size_t kPageSideValuesSize = 8;
static_assert(kPageLayoutBodyAt + 2 * kPageLayoutBodySize == kPageGuidesAt);
static_assert(kPageGuidesAt + kPageGuideBytes <= offsetof(PageRecord, masterId));
static_assert(kPageSideValuesAt == offsetof(PageRecord, body448));
static_assert(kPageSideValuesAt + 2 * kPageSideValuesSize <= offsetof(PageRecord, id));

// The view words: byte 4 the view kind, 6 the custom reduction, 8/10 the view centre in page
// units, 12/14 the same centre as a device offset from the page origin.
inline constexpr std::size_t kPageViewKindAt = 4;
inline constexpr std::size_t kPageViewPercentAt = 6;
inline constexpr std::size_t kPageViewCenterAt = 8;         // x, then y at 10
inline constexpr std::size_t kPageViewDeviceOffsetAt = 12;  // x, then y at 14
// The view kind that fits the spread into the window.
inline constexpr std::uint16_t kPageViewFitSpread = 7;

enum class GuideAxis { Vertical, Horizontal };

// The record's bytes, for reading and writing by offset.
inline const std::uint8_t* PageBytes(const PageRecord& page)
{
    return reinterpret_cast<const std::uint8_t*>(&page);
}
inline std::uint8_t* PageBytes(PageRecord* page)
{
    return reinterpret_cast<std::uint8_t*>(page);
}
// The stored count of vertical (byte 20) or horizontal (byte 22) guides, as it stands: a
// damaged record may hold a negative count or counts that add up to more than 120.
inline std::int16_t GetPageGuideCount(const PageRecord& page, GuideAxis axis)
{
    const std::size_t at = axis == GuideAxis::Vertical ? kPageVGuideCountAt : kPageHGuideCountAt;
    return static_cast<std::int16_t>(lc::LoadLE16(PageBytes(page) + at));
}
inline void SetPageGuideCount(PageRecord* page, GuideAxis axis, std::int16_t count)
{
    const std::size_t at = axis == GuideAxis::Vertical ? kPageVGuideCountAt : kPageHGuideCountAt;
    lc::StoreLE16(PageBytes(page) + at, static_cast<std::uint16_t>(count));
}
// The guide counts of a record clamped to its slots: each at least 0, vertical at most 120,
// horizontal at most 120 less the vertical ones. Every reader of the guide table goes
// through this so that a damaged record never reads or writes past the slots.
struct GuideCounts {
    std::int16_t vertical;
    std::int16_t horizontal;
};
[[nodiscard]] inline GuideCounts ClampedGuideCounts(const PageRecord& page)
{
    const auto slots = static_cast<std::int16_t>(kPageGuideSlots);
    const std::int16_t v =
        std::clamp<std::int16_t>(GetPageGuideCount(page, GuideAxis::Vertical), 0, slots);
    const std::int16_t h = std::clamp<std::int16_t>(
        GetPageGuideCount(page, GuideAxis::Horizontal), 0, static_cast<std::int16_t>(slots - v));
    return {v, h};
}
// The byte offset of guide `slot` (0 the first guide of the axis); vertical guides count up
// from byte 200, horizontal ones down from byte 438. Only for slot < 120.
inline std::size_t PageGuideOffset(GuideAxis axis, std::size_t slot)
{
    return axis == GuideAxis::Vertical ? kPageGuidesAt + 2 * slot
                                       : kPageGuidesAt + kPageGuideBytes - 2 - 2 * slot;
}
// Guide `slot` of the axis; 0 for a slot of 120 or more.
inline std::int16_t GetPageGuide(const PageRecord& page, GuideAxis axis, std::size_t slot)
{
    if (slot >= kPageGuideSlots)
        return 0;
    return static_cast<std::int16_t>(lc::LoadLE16(PageBytes(page) + PageGuideOffset(axis, slot)));
}
// Writes guide `slot` of the axis; nothing for a slot of 120 or more.
inline void SetPageGuide(PageRecord* page, GuideAxis axis, std::size_t slot, std::int16_t value)
{
    if (slot < kPageGuideSlots)
        lc::StoreLE16(PageBytes(page) + PageGuideOffset(axis, slot),
                      static_cast<std::uint16_t>(value));
}
// Flag bit 2: the page keeps its own ruler guides instead of taking the master's on entry.
inline bool PageKeepsOwnGuides(const PageRecord& page)
{
    return (page.flags & kPageOwnGuides) != 0;
}
// Word 24 (side 0) or 26 (side 1): the side's layout entry is the page's own. False for
// another side.
inline bool PageKeepsOwnLayout(const PageRecord& page, int side)
{
    if (side != 0 && side != 1)
        return false;
    const std::size_t at = kPageOwnLayoutAt + 2 * static_cast<std::size_t>(side);
    return lc::LoadLE16(PageBytes(page) + at) != 0;
}
// Writes word 24 or 26; nothing for another side.
inline void SetPageOwnLayout(PageRecord* page, int side, std::uint16_t value)
{
    if (side == 0 || side == 1)
        lc::StoreLE16(PageBytes(page) + kPageOwnLayoutAt + 2 * static_cast<std::size_t>(side),
                      value);
}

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
inline bool IsOnMasterPage(const DEFAULTSREC& s)
{
    return (s.options916 & kDefaultsOnMasterPage) != 0;
}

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

// The view transform of the publication's layout view: page coordinates (twips) to the
// window's device pixels and back, one rational scale per axis with a device origin. Set and
// read through view/ViewTransform.h. 22 bytes:
//   0 numX  2 numY  4 denX  6 denY  8 halfNumX  10 halfNumY  12 halfDenX  14 halfDenY
//   16 originX  18 originY  20 zoom (1/256: 256 = 100 %, 512 = 50 %, 64 = 400 %)
struct ViewTransform {
    std::int16_t numX = 1;
    std::int16_t numY = 1;
    std::uint16_t denX = 1;
    std::uint16_t denY = 1;
    std::int16_t halfNumX = 0;
    std::int16_t halfNumY = 0;
    std::uint16_t halfDenX = 0;
    std::uint16_t halfDenY = 0;
    std::int16_t originX = 0;
    std::int16_t originY = 0;
    std::int16_t zoom = 256;
};
static_assert(sizeof(ViewTransform) == 22);
static_assert(offsetof(ViewTransform, originX) == 16 && offsetof(ViewTransform, zoom) == 20);

// The window-system handles of the publication window and its children, in this order; 0
// means the child does not exist.
struct PubWindowParts {
    HWND window = 0;    // the publication window itself
    HWND iconBar = 0;   // page icon bar
    HWND hScroll = 0;
    HWND vScroll = 0;
    HWND sizeBox = 0;   // in the bottom-right corner
    HWND hRuler = 0;
    HWND vRuler = 0;
    HWND zeroBox = 0;   // at the crossing of the rulers
};
static_assert(sizeof(PubWindowParts) == 32);
static_assert(offsetof(PubWindowParts, iconBar) == 4 && offsetof(PubWindowParts, sizeBox) == 16 &&
              offsetof(PubWindowParts, zeroBox) == 28);

// The page-view area of the publication window's client rectangle (device units), and the
// scroll limits: the range of the scroll position on each axis (left/top the minimum x and y,
// right/bottom the maximum x and y).
struct PubViewGeometry {
    ShortRect viewRect{};
    ShortRect scrollLimits{};
};
static_assert(sizeof(PubViewGeometry) == 16);
static_assert(offsetof(PubViewGeometry, scrollLimits) == 8);

// The current publication's state: the globals that walks, page rules and page switching read
// and write, in one block of kDocumentStateSize bytes. Switching between open publications
// saves the whole block into the publication left (SaveDocumentState) and loads the block of
// the one entered (LoadDocumentState); other parts of the program address it by byte offset
// (the plug-in slice at kPubStateSliceAt, the undo state at kDocumentUndoStateAt, the colour
// profile at kDocumentCmsProfileAt), so its layout is fixed and asserted below. Handles are 0
// when closed.
//
//   offset  size  meaning
//   0       2474  the publication state record (DEFAULTSREC)
//   2474    472   the current page record
//   2946    508   the record of the master behind it
//   3454    2     the word kept beside the defaults store handle
//   3456    36    handles: the store, the page-object, master-object, frame-content, type-19,
//                 colour, ink and rule-set lists, the defaults store
//   3492    12    spread and pasteboard words, the scratch master list id, the return page
//   3504    4     the last-commit marker
//   3508    4     the applying-masters flag and padding
//   3512    316   the thread-flow state
//   3828    12    the handles of the three temporary lists (tempListHandles)
//   3840    6     their list ids in the defaults store (tempListIds), and 2 bytes of padding
//   3848    22    the view transform of the layout view
//   3870    2     the zoom stamp: the zoom / 32 (8 at 100 %), kept by image caches
//   3872    4     the region of the window whose drawing was put off (0: none)
//   3924    2     the tool state of the publication (toolState)
//   3926    2     the selection feedback state (selectionFeedback)
//   3928    8     the revert hook of the last checkpoint (checkpointRevert)
//   4480    10    the invalidation count and union of object redraws since the last paint
//   4832    314   the undo state of the current publication (kept here for the tools)
//   5534    142   the transform undo record of the tools (transformUndo)
//   5676    2     the text-wrap pending flag (rewrapPending)
//   5678    4     the publication's colour-management profile value (little-endian)
struct DocumentState {
    DEFAULTSREC settings;              // the publication state record
    PageRecord page;                   // the current page record
    MasterPageRecord master;           // the record of the master behind it
    std::uint16_t defaultsWord;        // kept beside the defaults store handle
    HSTORE store;
    HSTORELIST pageObjects;            // read-write
    HSTORELIST masterObjects;          // read-only; for a master page its own list again
    HSTORELIST frameContents;
    HSTORELIST fontList;               // type 19
    HSTORELIST colors;
    HSTORELIST inks;
    HSTORELIST ruleSets;               // type 51
    HSTORE defaultsStore;
    // Spread state, written only by SetCurrentPageNumber: which halves of the two-page
    // spread are shown for the current page. The two words are also the shown-side words
    // that the pasteboard code reads: leftPageAbsent names the first page rectangle on show
    // and rightPagePresent the second (0 the left page, 1 the right page of the state
    // record); equal words mean one page on show.
    std::int16_t leftPageAbsent;
    std::int16_t rightPagePresent;
    // The pasteboard tolerance in twips, horizontal and vertical: an object of the page that
    // reaches to within it of both opposite pasteboard limits is too large to be brought back
    // inside them (KeepObjectsInsidePasteboard). 0 until the view sets them.
    std::int16_t pasteboardToleranceH;
    std::int16_t pasteboardToleranceV;
    // The scratch master list: SEGMENT records in the defaults store holding the composite
    // master of a spread whose pages use different masters (BuildSpreadMasterList); -1 none.
    // It lives from the entry of the page that builds it until that page is left.
    std::int16_t scratchMasterListId = -1;
    // The last ordinary page left through a page turn; next and previous page on a master
    // page go back to it (GoToPageCmd).
    std::int16_t returnPage = 1;
    // The marker of the last commit: CommitPub clears it, CommitPubMarked sets it, reverting
    // to a checkpoint compares it.
    std::uint32_t lastCommitMarker = 0;
    // Set while master pages are being applied to pages; the master-page pasteboard rule of
    // GetSegPageOfSpread is suspended then.
    bool applyingMasters;
    std::uint8_t pad3509[3]{};
    ThreadFlowState flow;
    // The three temporary lists of the publication in the defaults store, made when it is
    // prepared for use: a copy of its colour array and name lists of its styles and of its
    // frame-option records, in the slots kTempColorArray, kTempStyleNames and
    // kTempFrameOptNames. A handle 0 and an id -1 mean none (ReleaseTempPubLists).
    HSTORELIST tempListHandles[3] = {0, 0, 0};
    std::int16_t tempListIds[3] = {-1, -1, -1};
    std::uint8_t pad3846[2]{};
    ViewTransform view;
    std::int16_t zoomStamp = 8;
    HRGN deferredRedrawRegion = 0;
    PubWindowParts windowParts;
    PubViewGeometry viewGeometry;
    // The publication's tool state (tools/ToolState.h): every open publication keeps its own
    // tool. 1 (no publication) while none is current.
    std::int16_t toolState = 1;
    // The selection feedback drawn over the page (kSelectionFeedbackHidden, ...).
    std::int16_t selectionFeedback = 0;
    // What reverting to the publication's last checkpoint runs in place of reopening its store
    // (CommitPubCheckpoint); null: the plain reopen. Every commit forgets it.
    void (*checkpointRevert)(std::int16_t* toolState) = nullptr;
    std::uint8_t reserved1[4480 - 3936]{};
    // The redraw batching of object changes between two paints: how many objects were
    // invalidated since the last paint and the union of their device areas (empty: left and
    // top 32767, right and bottom -32767; a count of 0 means empty whatever it holds). The
    // page painter resets both (ResetInvalBatch).
    std::int16_t invalCount = 0;
    ShortRect invalUnion{};
    std::uint8_t reserved1b[6]{};
    // The page icon bar's state words and the rulers' state (units, tick tables, zero point,
    // markers), kept whole by the page display.
    std::uint8_t pageIconBarState[16]{};
    std::uint8_t rulerState[320]{};
    std::uint8_t undoState[314]{};
    std::uint8_t reserved2[5534 - 5146]{};
    // The transform undo record of the tools (their TransformUndoRecord), kept whole.
    std::uint8_t transformUndo[142]{};
    // Nonzero while a text-wrap mark waits for its recomputation: set with every wrap mark,
    // cleared by the tools' ClearWrapMarks and RecomputePageTextWrap.
    std::uint16_t rewrapPending = 0;
    std::uint8_t cmsProfileBytes[4]{};
    std::uint8_t reserved3[5704 - 5682]{};
};

inline constexpr std::size_t kDocumentStateSize = 5704;
// DocumentState::selectionFeedback: hidden, shown, hidden until the next paint.
inline constexpr std::int16_t kSelectionFeedbackHidden = 0;
inline constexpr std::int16_t kSelectionFeedbackShown = 1;
inline constexpr std::int16_t kSelectionFeedbackHiddenToPaint = 2;
inline constexpr std::size_t kPubStateSliceAt = 2404;
inline constexpr std::size_t kPubStateSliceSize = 1364;
inline constexpr std::size_t kDocumentUndoStateAt = 4832;
inline constexpr std::size_t kDocumentTransformUndoAt = 5534;
inline constexpr std::size_t kDocumentTransformUndoSize = 142;
inline constexpr std::size_t kDocumentRewrapPendingAt = 5676;
inline constexpr std::size_t kDocumentCmsProfileAt = 5678;
inline constexpr std::size_t kDocumentTempListsAt = 3828;
inline constexpr std::size_t kTempColorArray = 0;
inline constexpr std::size_t kTempStyleNames = 1;
inline constexpr std::size_t kTempFrameOptNames = 2;
static_assert(sizeof(DocumentState) == kDocumentStateSize);
static_assert(std::is_standard_layout_v<DocumentState>);
static_assert(std::is_trivially_copyable_v<DocumentState>);
static_assert(offsetof(DocumentState, settings) == 0);
static_assert(offsetof(DocumentState, page) == 2474);
static_assert(offsetof(DocumentState, master) == 2946);
static_assert(offsetof(DocumentState, store) == 3456);
static_assert(offsetof(DocumentState, defaultsStore) == 3488);
static_assert(offsetof(DocumentState, leftPageAbsent) == 3492);
static_assert(offsetof(DocumentState, lastCommitMarker) == 3504);
static_assert(offsetof(DocumentState, flow) == 3512);
static_assert(sizeof(ThreadFlowState) == kDocumentTempListsAt - 3512);
static_assert(offsetof(DocumentState, tempListHandles) == kDocumentTempListsAt);
static_assert(offsetof(DocumentState, tempListIds) == kDocumentTempListsAt + 12);
static_assert(offsetof(DocumentState, view) == 3848);
static_assert(offsetof(DocumentState, zoomStamp) == 3870);
static_assert(offsetof(DocumentState, deferredRedrawRegion) == 3872);
static_assert(offsetof(DocumentState, windowParts) == 3876);
static_assert(offsetof(DocumentState, viewGeometry) == 3908);
static_assert(offsetof(DocumentState, toolState) == 3924);
static_assert(offsetof(DocumentState, selectionFeedback) == 3926);
static_assert(offsetof(DocumentState, checkpointRevert) == 3928);
static_assert(offsetof(DocumentState, reserved1) == 3936);
static_assert(offsetof(DocumentState, invalCount) == 4480);
static_assert(offsetof(DocumentState, invalUnion) == 4482);
static_assert(offsetof(DocumentState, pageIconBarState) == 4496);
static_assert(offsetof(DocumentState, rulerState) == 4512);
static_assert(offsetof(DocumentState, undoState) == kDocumentUndoStateAt);
static_assert(offsetof(DocumentState, transformUndo) == kDocumentTransformUndoAt);
static_assert(offsetof(DocumentState, rewrapPending) == kDocumentRewrapPendingAt);
static_assert(offsetof(DocumentState, cmsProfileBytes) == kDocumentCmsProfileAt);
static_assert(kPubStateSliceAt + kPubStateSliceSize <= kDocumentStateSize);

// The redraw batching reset, as the page painter does at the start of every paint.
inline void ResetInvalBatch(DocumentState* state)
{
    state->invalCount = 0;
    state->invalUnion.left = 32767;
    state->invalUnion.top = 32767;
    state->invalUnion.right = -32767;
    state->invalUnion.bottom = -32767;
}

// The colour-management profile value of a state.
inline std::uint32_t CmsProfileOf(const DocumentState& state)
{
    return lc::LoadLE32(state.cmsProfileBytes);
}
inline void SetCmsProfile(DocumentState* state, std::uint32_t profile)
{
    lc::StoreLE32(state->cmsProfileBytes, profile);
}

// The current publication's state, for reading. Empty (store 0, no flow pending) at start-up
// and while no publication is current.
const DocumentState& CurrentPub();

// The one way to change the current publication's state: a scope that holds it for changing
// while it lives. Scopes may nest; each reaches the same state. Do not keep the reference it
// gives beyond the scope.
//
//   CurrentPubChange change;
//   change->settings.currentLayerKey = key;
//   ...
//   *CurrentPubChange() = DocumentState{};   // no publication is current
class CurrentPubChange {
public:
    CurrentPubChange();
    CurrentPubChange(const CurrentPubChange&) = delete;
    CurrentPubChange& operator=(const CurrentPubChange&) = delete;

    DocumentState& operator*() const { return m_state; }
    DocumentState* operator->() const { return &m_state; }

private:
    DocumentState& m_state;
};

// Copies the whole current state into `block` (kDocumentStateSize bytes), and replaces the
// current state with the one saved in `block`. The publication left keeps its saved copy; the
// handles in a loaded block are used as they stand.
void SaveDocumentState(std::uint8_t* block);
void LoadDocumentState(const std::uint8_t* block);
// Moves the current state between open publications: saves it into `leave` (null: nothing
// saved), then loads the state kept in `enter` (null, or `leave` itself: the state stays).
void MoveDocumentState(std::uint8_t* leave, const std::uint8_t* enter);
