// The objects of a printed page: the master page's objects first (when the page shows them),
// then the page's own, each list in its stored order, each object handed to the writer of its
// kind. An object is printed when its layer is shown, it is shown (kSegShown), its bounds meet
// the page and it is not marked non-printing (unless the job asks for those too). Text blocks
// go through the text block walk on the PostScript device (compose/TextBlockDraw.h) with the
// view at one twip a device unit, so that their runs arrive in page units like the shapes'.
//
//   err = WritePageListsPS(&record);   // inside the page frame (pf`65 ... pe`65)
#pragma once

#include "print/PrintRecord.h"

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "store/Segment.h"

#include <cstdint>
#include <functional>

// The job's fileFlags bit that prints objects marked non-printing as well.
inline constexpr std::uint16_t kFilePrintNonPrinting = 0x0080;

// Plug-ins hear these around every object that prints, with a PrintObjectEvent: an answer to
// the first skips the object (and the second is not sent); an answer to the second ends the
// page with that answer as its code.
inline constexpr std::int32_t kEventBeforeObjectPrint = 111;
inline constexpr std::int32_t kEventObjectPrinted = 112;
struct PrintObjectEvent {
    std::int32_t listId;    // the object list
    std::int32_t index;     // the object's element in it
    std::int32_t key;       // the object's key
};

// The page rectangle of the current page (the left page of a spread when it has one).
[[nodiscard]] ShortRect CurrentPrintPageRect();

// The master page's objects and the page's own objects of the current page; the first code
// ends it (a cancelled job: kErrPrintCancelled). `record` may be null (no job options). With
// `selectedOnly` only the selected objects print (a group's member selected in its group
// too).
[[nodiscard]] lc::ErrCode WritePageListsPS(const PRINTREC* record, bool selectedOnly = false);

// Each object of `list` that prints on `page` (its layer shown; with `selectedOnly` only the
// selected ones), in order, with the part of it that prints and its element in the list;
// the first code `visit` answers ends the walk.
using PrintedObjectVisit =
    std::function<lc::ErrCode(const SEGMENT& seg, const ShortRect& visible, std::int32_t index)>;
[[nodiscard]] lc::ErrCode ForEachPrintedObjectPS(HSTORELIST list, const ShortRect& page,
                                                 const PRINTREC* record, bool selectedOnly,
                                                 const PrintedObjectVisit& visit);

// The current page's master objects when they print with it (its master items shown and the
// list its own, holding objects); 0 otherwise.
[[nodiscard]] HSTORELIST PrintedMasterObjectsPS();

// The current page's object lists in the order they print: its master objects when they print
// with it (PrintedMasterObjectsPS), then its own; the first code `walk` answers ends it.
[[nodiscard]] lc::ErrCode ForEachPrintedPageListPS(
    const std::function<lc::ErrCode(HSTORELIST list)>& walk);

// The content of a frame (a copy); kErrRefused for an empty frame or a deleted content.
[[nodiscard]] lc::ErrCode GetFrameContentPS(const SEGMENT& frame, SEGMENT* content);

// The objects of one list that print on `page`, in order.
[[nodiscard]] lc::ErrCode WritePageObjectsPS(HSTORELIST list, const ShortRect& page,
                                             const PRINTREC* record, bool selectedOnly = false);

// The job's colorFlags bit that gives the images of a file of mode 2 or 4 a wide bleed.
inline constexpr std::uint16_t kColorFileBleed = 0x0040;
// The bleed of an image beyond the page (page units at 100 %): 1440 for a file of mode 2 or
// 4 whose record asks for it (kColorFileBleed), else 180.
inline constexpr std::int32_t kImageBleed = 180;
inline constexpr std::int32_t kImageFileBleed = 1440;
// The part of an image (a placed picture) that prints: the page grown on every side by the
// bleed divided by the record's scale, within the image's bounds; empty when they do not
// meet. `record` may be null (no bleed of a file, scale 100 %).
[[nodiscard]] ShortRect GetImageClipRect(const ShortRect& page, const SEGMENT& seg,
                                         const PRINTREC* record);

// Whether the object prints on `page` (its layer's visibility asked by the caller); an image
// also when it meets its clip rectangle only.
[[nodiscard]] bool PrintsOnPage(const SEGMENT& seg, const ShortRect& page,
                                const PRINTREC* record);

// One object by its kind, `visible` the part of it on the page: text blocks (not the page
// list's counterpart of a frame's text), lines, boxes, ellipses and polygons (a frame with
// its content clipped to the frame's outline), placed pictures with their stored copy and
// placed EPS graphics. A placed graphic or image prints as its placeholder (WritePlaceholder
// BoxPS of postscript/PSShapes.h, an EPS graphic's with its file's name) when the job's
// record asks for placeholders, and a placed picture also on separations (its RGB pixels have
// no plates); a kind without a writer writes a comment and its placeholder. The stored record
// is not changed (the writers work on a copy).
[[nodiscard]] lc::ErrCode DispatchObjectPS(const SEGMENT& seg, const ShortRect& visible);
