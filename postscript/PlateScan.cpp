/*
 * Works out which spot plates each sheet of a separated job needs before the job is written.
 * ScanSheetSpotPlates turns the publication to each sheet's page, ScanPage walks the objects that
 * print there, ScanObject finds the colours of each by its kind, and NoteColor turns a colour into
 * a plate. A SpotScan carries the current sheet's results through these steps. Text colours arrive
 * through a plain function, so the scan is also parked in a static pointer while a text block is
 * walked.
 */
#include "postscript/PlateScan.h"

#include "postscript/PSImages.h"
#include "postscript/PSPlates.h"
#include "postscript/PSShapes.h"
#include "postscript/PlacedGraphicPS.h"
#include "postscript/PageDispatch.h"
#include "postscript/PageObjectsPS.h"
#include "postscript/Procsets.h"

#include "compose/LineOutput.h"
#include "store/PageRecords.h"
#include "store/Segment.h"
#include "store/services/ColorServices.h"

#include "platform/base/ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The picture kinds (6 and 7) and the most inks a picture names (their ids from byte 84, the
// count at 82).
constexpr std::uint8_t kSegKindOtherImage = 7;
constexpr std::uint16_t kImageInksMax = 8;

// The spot colours met on one sheet: colour index and output name.
struct SpotScan {
    const ColorServices* colors = nullptr;
    // Points at the list of the sheet being scanned and is moved on for each sheet.
    std::vector<std::int16_t>* plates = nullptr;
    // Output names already handled on this sheet, with or without a plate.
    std::vector<std::string> names;
};

// The scan the text colour walk reports to (the walk takes a plain function).
SpotScan*& CurrentScan()
{
    static SpotScan* scan = nullptr;
    return scan;
}

// Adds the plates of one colour to the sheet, if it paints at all; a colour that needs no spot
// plate is a success, not an error.
lc::ErrCode NoteColor(SpotScan* scan, std::uint16_t index, std::int16_t percent)
{
    OutputColor c{};
    const lc::ErrCode err = scan->colors->loadOutputColor(static_cast<std::int16_t>(index), &c);
    if (err == lc::kErrRefused)
        return lc::kNoErr;   // no colour of the list (the colour pair's ink): no plate
    if (err != lc::kNoErr)
        return err;
    // Strength is the use's percent times the colour's own tint: 50 percent of tint 0x8000 is
    // about 0.25. Only zero matters, since any visible amount needs the plate.
    const double share = std::clamp<int>(percent, 0, 100) * 0.01 *
                         (c.tint == 0xFFFF ? 1.0 : c.tint / 65535.0);
    if (c.paper != 0 || c.registration != 0 || !(share > 0))
        return lc::kNoErr;
    // A colour mixed from inks has no single output name, so its plates are added directly and the
    // name check below is bypassed.
    if (c.inkCount > 0)
        return AddMultiInkPlatesPS(c, scan->plates);
    if (c.process != 0 || c.ownPlate == 0)
        return lc::kNoErr;   // a spot colour without its own plate prints on none
    // The length is bounded because the name may fill its array without a closing zero.
    std::string name(c.name, strnlen(c.name, sizeof c.name));
    if (std::find(scan->names.begin(), scan->names.end(), name) != scan->names.end())
        return lc::kNoErr;
    // This value doubles as "no plate": if it is still there after the call, nothing is added.
    std::int16_t plate = kCompositePlate;
    if (lc::ErrCode err = SpotColorPlatePS(index, name, &plate); err != lc::kNoErr)
        return err;
    // Remembered even when no plate came back, so that the next object in this colour does not ask
    // again.
    scan->names.push_back(std::move(name));
    // Different names can lead to one plate, and a mixed colour may have added it already, so the
    // plate itself is checked too.
    if (plate != kCompositePlate &&
        std::find(scan->plates->begin(), scan->plates->end(), plate) == scan->plates->end())
        scan->plates->push_back(plate);
    return lc::kNoErr;
}

lc::ErrCode NoteTextColor(std::int16_t color, std::int16_t tint, std::int16_t)
{
    SpotScan* scan = CurrentScan();
    // The text's tint is passed on as the percent of the colour.
    return scan ? NoteColor(scan, static_cast<std::uint16_t>(color), tint) : lc::kNoErr;
}

lc::ErrCode ScanObject(SpotScan* scan, const SEGMENT& seg)
{
    switch (GetSegKind(seg)) {
    case kSegKindText: {
        if ((seg.frameFlags & kFrameIsContent) != 0 && seg.frameKey == -1)
            return lc::kNoErr;   // the page list's counterpart of a frame's text
        SEGMENT copy;
        std::memcpy(&copy, &seg, sizeof copy);
        TextColourSink& sink = CurrentTextColourSink();
        // Sink and scan are saved and put back together, so a walk already using them finds its
        // own again afterwards.
        const TextColourSink saved = sink;
        SpotScan* const savedScan = CurrentScan();
        sink = &NoteTextColor;
        CurrentScan() = scan;
        const lc::ErrCode err = ForEachTextBlockColour(&copy, 1);
        sink = saved;
        CurrentScan() = savedScan;
        return err;
    }
    case kSegKindLine:
    case kSegKindBox:
    case kSegKindEllipse:
    case kSegKindPolygon: {
        if (!HasShapeStylePS(seg))
            return lc::kNoErr;   // left out, with a frame's content
        PSShapePaint paints[2];
        const int count = GetShapePaintsPS(seg, paints);
        for (int i = 0; i < count; ++i)
            if (lc::ErrCode err = NoteColor(scan, paints[i].color, paints[i].percent);
                err != lc::kNoErr)
                return err;
        // Reached after the frame's own fill and stroke, so an empty frame still counts for those.
        if ((seg.frameFlags & kFrameIsFrame) == 0 || seg.contentKey == -1)
            return lc::kNoErr;
        SEGMENT content;
        // An empty frame or deleted content adds no plates and must not end the scan; other codes
        // do.
        if (lc::ErrCode err = GetFrameContentPS(seg, &content); err != lc::kNoErr)
            return err == lc::kErrRefused ? lc::kNoErr : err;
        // The content is scanned by its own kind, so text or a picture in a frame is treated as it
        // would be on the page.
        return ScanObject(scan, content);
    }
    case kSegKindPlain:
    case kSegKindGroup:
        return lc::kNoErr;
    // The order of the tests decides: a colour given to the object hides the ones it names itself,
    // and a rendered illustration is not read again as an EPS graphic.
    default: {
        // A placed graphic or picture given a colour of the list prints in it.
        if (seg.attr4 != 0 && seg.attr224 != 0)
            return NoteColor(scan, seg.attr4, static_cast<std::int16_t>(seg.attr224));
        // A placed illustration: the spot colours its renderer names.
        if (IsRenderedGraphicPS(seg))
            return ForEachGraphicSpotColorPS(seg, [scan](std::uint16_t index, const OutputColor&) {
                // Full strength, because naming the colour is enough to need its plate.
                return NoteColor(scan, index, 100);
            });
        // An EPS graphic: the spot colours its file names.
        if (IsPlacedEpsPS(seg))
            return ForEachEpsSpotColorPS(seg, [scan](std::uint16_t index, const OutputColor&) {
                return NoteColor(scan, index, 100);
            });
        // A picture of inks of its own: their plates.
        const std::uint8_t kind = GetSegKind(seg);
        if (kind != kSegKindImage && kind != kSegKindOtherImage)
            return lc::kNoErr;
        // Caps a stored count to the array: 12 becomes 8, so only bytes 84 to 115 are read.
        const std::uint16_t count = std::min<std::uint16_t>(seg.graphic.word82, kImageInksMax);
        std::int32_t ids[kImageInksMax] = {};
        for (std::uint16_t i = 0; i < count; ++i)
            ids[i] = static_cast<std::int32_t>(lc::LoadLE32(seg.graphic.imageData84 + 4 * i));
        return AddInkPlatesPS(std::span<const std::int32_t>(ids, count), scan->plates);
    }
    }
}

lc::ErrCode ScanPage(const PRINTREC& record, SpotScan* scan)
{
    // Depends on the current page, so the publication must already be turned to the sheet's page.
    const ShortRect page = CurrentPrintPageRect();
    const auto visit = [scan](const SEGMENT& seg, const ShortRect&, std::int32_t) {
        return ScanObject(scan, seg);
    };
    return ForEachPrintedPageListPS([&](HSTORELIST list) {
        return ForEachPrintedObjectPS(list, page, &record, false, visit);
    });
}

}  // namespace

lc::ErrCode ScanSheetSpotPlates(const PostScriptJob& job, std::span<const PrintSheet> sheets,
                                std::vector<std::vector<std::int16_t>>* plates)
{
    // Sized before the early returns, so callers can index the result by sheet even when nothing
    // is scanned.
    plates->assign(sheets.size(), {});
    const PRINTREC* record = job.record;
    if (!record || !IsHostSeparations(*record) ||
        (record->outputFlags & kOutputSpotsToProcess) != 0 ||
        (record->jobFlags & kJobThumbnails) != 0 || CurrentPub().store == 0)
        return lc::kNoErr;
    SpotScan scan;
    if (lc::ErrCode err = GetServices(&scan.colors); err != lc::kNoErr)
        return err;
    // Remembered because the scan moves the publication's current page.
    const std::int16_t before = CurrentPub().settings.currentPage;
    lc::ErrCode err = lc::kNoErr;
    for (std::size_t i = 0; err == lc::kNoErr && i < sheets.size(); ++i) {
        const PrintSheet& sheet = sheets[i];
        if (sheet.Blank())
            continue;
        if (CurrentPub().settings.currentPage != sheet.page)
            err = TurnToPrintPage(sheet.page);
        // The pointer stays valid because the outer vector is not resized after the assignment
        // above.
        scan.plates = &(*plates)[i];
        // Names start afresh for each sheet; otherwise a spot colour used on two sheets would be
        // listed for the first alone.
        scan.names.clear();
        if (err == lc::kNoErr)
            err = ScanPage(*record, &scan);
    }
    // Also runs after a failed scan, whose code is kept over one from turning back.
    if (CurrentPub().settings.currentPage != before) {
        const lc::ErrCode back = TurnToPrintPage(before);
        err = err != lc::kNoErr ? err : back;
    }
    return err;
}
