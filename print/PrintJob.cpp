// The page loop of a print job over the PostScript writers' table and the open device.
#include "print/PrintJob.h"

#include "print/PageRanges.h"
#include "print/PrintDevice.h"
#include "print/PrintPages.h"
#include "print/PrintStatus.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <span>
#include <string>
#include <utility>

namespace {

// With marks a page grows by 736 for the tile count, or by 736 - 196 = 540 when the CJK option is
// off.
constexpr std::int32_t kMarksTileGrowth = 736;
constexpr std::int32_t kWesternMarksTileCut = 196;
// Tile and grid counts are stored in 16 bits, so larger ones are refused before they are narrowed.
constexpr std::int16_t kMaxTiles = 0x7FFF;

// Both bits set means the same as neither: OddOnly and EvenOnly are then both false and all pages
// print.
bool OddOnly(const PRINTREC& r)
{
    return (r.jobFlags & kJobOddPages) != 0 && (r.jobFlags & kJobEvenPages) == 0;
}

bool EvenOnly(const PRINTREC& r)
{
    return (r.jobFlags & kJobEvenPages) != 0 && (r.jobFlags & kJobOddPages) == 0;
}

bool Marks(const PRINTREC& r) { return (r.outputFlags & kOutputPrinterMarks) != 0; }
bool CjkMarks(const PRINTREC& r) { return (r.fileFlags & kFileCodePageOption) != 0; }

bool PerPageFiles(const PRINTREC& r)
{
    return (r.fileFlags & kFileToFile) != 0 && (r.fileFlags & kFileModeMask) == 2;
}

// Page 0 stands for a blank side.
void AddPage(std::vector<PrintSheet>* sheets, std::int16_t page)
{
    PrintSheet sheet;
    sheet.page = page;
    sheet.lastPage = page;
    sheets->push_back(sheet);
}

// Single pages: every page, or the odd or even ones with the blank pages of two-sided printing.
void PlanPages(const PRINTREC& r, std::int16_t first, std::int16_t last,
               std::vector<PrintSheet>* out)
{
    const bool duplex = (r.jobFlags & kJobDuplex) != 0;
    if (OddOnly(r) || EvenOnly(r)) {
        const int wanted = OddOnly(r) ? 1 : 0;
        // The counter is wider than a page number, so stepping past a last page of 32767 ends the
        // loop instead of wrapping round.
        std::int32_t page = first;
        if ((page & 1) != wanted) {
            // The skipped page's side stays empty so that each page keeps its side.
            if (duplex)
                AddPage(out, 0);
            ++page;
        }
        // For the odd pages of 2 to 5, two-sided, the list is blank, 3, 5, and the last step of
        // this function adds a blank to make four sides.
        for (; page <= last; page += 2)
            AddPage(out, static_cast<std::int16_t>(page));
    } else {
        // An even page is a back: a two-sided range that starts on one starts on a back.
        if (duplex && (first & 1) == 0)
            AddPage(out, 0);
        // Two-sided pages 4 to 6 give blank, 4, 5, 6: page 4 lands on a back and the count is
        // already even.
        for (std::int32_t page = first; page <= last; ++page)
            AddPage(out, static_cast<std::int16_t>(page));
    }
    // A two-sided range ends on a whole sheet.
    if (duplex && out->size() % 2 != 0)
        AddPage(out, 0);
}

// A spread is an even page with the odd page after it. The range is widened so that no spread is
// cut: in a publication of pages 1 to 8, the range 3 to 4 becomes 2 to 5 and prints 2-3 and 4-5.
// The widening stops at the publication's ends, so page 1 and page 8 stand alone.
void PlanSpreads(const PrintLayout& layout, std::int16_t first, std::int16_t last,
                 std::vector<PrintSheet>* out)
{
    const std::int32_t pubLast = layout.firstPage + layout.pageCount - 1;
    std::int32_t from = first, to = last;
    if ((from & 1) != 0 && from - 1 >= layout.firstPage)
        --from;
    if ((to & 1) == 0 && to + 1 <= pubLast)
        ++to;
    for (std::int32_t page = from; page <= to;) {
        PrintSheet sheet;
        sheet.page = static_cast<std::int16_t>(page);
        // The partner must lie within the widened range; without one, page and lastPage are the
        // same.
        const bool pair = (page & 1) == 0 && page + 1 <= to;
        sheet.lastPage = static_cast<std::int16_t>(pair ? page + 1 : page);
        out->push_back(sheet);
        page += pair ? 2 : 1;
    }
}

// The tile counts come from the page size, which is the same for the whole job, so they are worked
// out once. All tiles of a page come before the next page: 3 across and 2 down gives tiles 0 to 5.
lc::ErrCode PlanTiles(const PRINTREC& r, const PrintLayout& layout, std::int16_t first,
                      std::int16_t last, std::vector<PrintSheet>* out)
{
    std::int16_t across = 0, down = 0;
    if (lc::ErrCode err = TileCount(layout.printableWidth, layout.pageWidth, r.tileOverlap,
                                    Marks(r), CjkMarks(r), &across);
        err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = TileCount(layout.printableHeight, layout.pageHeight, r.tileOverlap,
                                    Marks(r), CjkMarks(r), &down);
        err != lc::kNoErr)
        return err;
    for (std::int32_t page = first; page <= last; ++page)
        for (std::int32_t tile = 0; tile < std::int32_t{across} * down; ++tile) {
            PrintSheet sheet;
            sheet.page = static_cast<std::int16_t>(page);
            sheet.lastPage = sheet.page;
            sheet.tile = static_cast<std::int16_t>(tile);
            sheet.tilesAcross = across;
            sheet.tilesDown = down;
            out->push_back(sheet);
        }
    return lc::kNoErr;
}

lc::ErrCode PlanThumbnails(const PRINTREC& r, const PrintLayout& layout, std::int16_t first,
                           std::int16_t last, std::vector<PrintSheet>* out)
{
    const bool spreads = (r.fileFlags & kFileSpreads) != 0;
    std::int32_t height = layout.printableHeight;
    // Room for the label is kept free at this point only if something remains after it, so the
    // height given to the grid is not pushed to zero or below.
    if (height > kThumbnailLabelHeight)
        height -= kThumbnailLabelHeight;
    ThumbnailGrid grid;
    if (lc::ErrCode err = ComputeThumbnailGrid(r.thumbnailsPerSheet, layout.pageWidth,
                                               layout.pageHeight, layout.printableWidth, height,
                                               spreads, &grid);
        err != lc::kNoErr)
        return err;
    // A thumbnail fills at most 80 percent of its cell and is never enlarged beyond full size.
    // With a grid scale of 0.5 it is drawn at 0.4.
    const double scale = std::min(1.0, grid.scale * 0.8);
    const double cellWidth = layout.pageWidth * scale * (spreads ? 2 : 1);
    if (layout.printableHeight < layout.pageHeight * scale || layout.printableWidth < cellWidth)
        return kErrThumbnailsDontFit;
    // One sheet covers a run of pages from page to lastPage. With a grid of 2 by 2, pages 1 to 10
    // give 1-4, 5-8 and 9-10; the min keeps the last sheet from running past the range.
    const std::int32_t perSheet = std::int32_t{grid.columns} * grid.rows;
    for (std::int32_t page = first; page <= last; page += perSheet) {
        PrintSheet sheet;
        sheet.page = static_cast<std::int16_t>(page);
        sheet.lastPage = static_cast<std::int16_t>(std::min<std::int32_t>(last, page + perSheet - 1));
        sheet.tilesAcross = grid.columns;
        sheet.tilesDown = grid.rows;
        out->push_back(sheet);
    }
    return lc::kNoErr;
}

// The ranges of the job in printing order.
lc::ErrCode JobRanges(const PRINTREC& r, const PrintLayout& layout, bool ascending,
                      std::vector<std::pair<std::int16_t, std::int16_t>>* ranges)
{
    // With all pages asked for, the range text is not read at all, so bad text there does no harm.
    const std::int16_t last = static_cast<std::int16_t>(layout.firstPage + layout.pageCount - 1);
    if ((r.jobFlags & kJobAllPages) != 0) {
        ranges->emplace_back(layout.firstPage, last);
        return lc::kNoErr;
    }
    // The whole text is checked before the first range is taken from it; a negative answer refuses
    // the job.
    const std::int16_t end = CheckPageRanges(r.pageRanges, layout.firstPage, layout.pageCount);
    if (end < 0)
        return kErrBadPrintSettings;
    const auto length = static_cast<std::int16_t>(end + 1);
    // Each call continues at the position the previous one answered.
    for (std::int16_t at = 0; at >= 0 && at < length;) {
        std::int16_t from = 0, to = 0;
        at = ParseNextPageRange(r.pageRanges, layout.firstPage, layout.pageCount, true, at, &from,
                                &to);
        if (at == kPageRangeSyntax)
            return kErrBadPrintSettings;
        if (at == kPageRangeNone)
            break;
        ranges->emplace_back(from, to);
        // An answer of 0 ends the list after its range has been kept. Going on would read the text
        // from its start again.
        if (at == 0)
            break;
    }
    // The order within each range is turned round separately by PlanPageRange, so together they
    // reverse the whole job: 1-3 and 7-8 print as 8, 7, 3, 2, 1.
    if (!ascending)
        std::reverse(ranges->begin(), ranges->end());
    return lc::kNoErr;
}

// Gathers the page size and the extent it is printed on, which the tile and thumbnail plans work
// from. A frame with its edges the wrong way round counts as size 0.
PrintLayout LayoutOf(const PostScriptJob& job, const PRINTREC& r, const PRINTERCAPS& caps)
{
    PrintLayout layout;
    layout.firstPage = job.firstPage;
    layout.pageCount = job.pageCount;
    layout.pageWidth = std::max(0, job.frame[2] - job.frame[0]);
    layout.pageHeight = std::max(0, job.frame[3] - job.frame[1]);
    const bool fileJob = (r.fileFlags & kFileToFile) != 0 && (r.fileFlags & kFileModeMask) != 0;
    const bool area = caps.areaRight > caps.areaLeft && caps.areaTop != caps.areaBottom;
    // A file job with a mode set, or a printer that reports neither paper nor area, has no sheet
    // to fit, so the page itself is taken as the printable extent. Such a page needs one tile,
    // unless marks enlarge it.
    if (fileJob || (caps.paperWidth == 0 && !area)) {
        layout.printableWidth = layout.pageWidth;
        layout.printableHeight = layout.pageHeight;
    } else if (area && (r.outputFlags & 0x0002) != 0) {
        layout.printableWidth = caps.areaRight - caps.areaLeft;
        // The top may be above or below the bottom in value, so the distance is taken without its
        // sign.
        layout.printableHeight = std::abs(caps.areaTop - caps.areaBottom);
    } else {
        layout.printableWidth = caps.paperWidth;
        layout.printableHeight = caps.paperHeight;
    }
    // This comes last so that it turns whichever extent was chosen above. The page's own size
    // stays as it is.
    if ((r.jobFlags & kJobOption8000) != 0)
        std::swap(layout.printableWidth, layout.printableHeight);
    return layout;
}

bool& JobRunning()
{
    static bool running = false;
    return running;
}

// Takes the directory from path and drops its last part; the name is made anew for each page from
// the stem of the job's file, or without a base when the job names none. The path must not be null
// here.
std::string PageFilePath(const PostScriptJob& job, const char* path, std::int16_t page)
{
    std::string base;
    if (job.file && *job.file)
        base = std::filesystem::path(job.file).stem().string();
    char name[32] = {};
    const auto last = static_cast<std::int16_t>(job.firstPage + job.pageCount - 1);
    MakePageFileName(name, sizeof name, base.empty() ? nullptr : base.c_str(), last, page,
                     kPageFileEach);
    return (std::filesystem::path(path).parent_path() / name).string();
}

// One sheet on each of its plates: its frame and content; a per-page file job wraps its plates
// in a file and job of their own.
// With `spotsKnown` the plates hold the sheet's spot plates already; else the writers tell
// them after the process plates.
lc::ErrCode PrintOneSheet(const PostScriptWriters& w, PostScriptJob* run, const PrintSheet& sheet,
                          std::span<const std::int16_t> plates, bool spotsKnown,
                          const char* path, bool perPageFile, PrintJobReport* report)
{
    // This is a view of the same object, not a copy. The plate set through run in the loop is what
    // the writers read through job.
    const PostScriptJob& job = *run;
    if (plates.empty())
        return lc::kNoErr;   // a sheet with no ink on the plates printed
    // The writers set this in beginJob, and it, not the error code, tells whether endJob is owed.
    // A beginJob that fails part way can still be ended.
    bool mustEnd = false;
    lc::ErrCode err = lc::kNoErr;
    if (perPageFile) {
        if (sheet.Blank())
            return lc::kNoErr;   // a file per page has no blank pages
        const std::string file = PageFilePath(job, path, sheet.page);
        if (err = StartPrintFile(file.c_str()); err != lc::kNoErr)
            return err;
        err = w.beginJob(job, &mustEnd);
    }
    std::uint32_t sides = 0;
    std::vector<std::int16_t> spots;
    // The bound is computed afresh each time round, because spots can grow inside the loop. With
    // four process plates and two spot plates told after the fourth, i runs from 0 to 3 over
    // plates and then 4 and 5 over spots.
    for (std::size_t i = 0; i < plates.size() + spots.size(); ++i) {
        const std::int16_t plate = i < plates.size() ? plates[i] : spots[i - plates.size()];
        run->plate = plate;
        if (err == lc::kNoErr)
            err = w.beginPage(job, sheet.page);
        if (err == lc::kNoErr && w.writeSheet)
            err = w.writeSheet(job, sheet);
        if (err == lc::kNoErr)
            err = w.endPage(job);
        // A failed plate ends the sheet, and endPage is not called for a page that went wrong.
        if (err != lc::kNoErr)
            break;
        ++sides;
        // The spot plates are asked for once, just after the last process plate. A composite sheet
        // has none of its own, and asking when they are already in plates would print them twice.
        if (i + 1 == plates.size() && plate != kCompositePlate && !spotsKnown && w.spotPlates)
            w.spotPlates(&spots);
    }
    if (perPageFile) {
        if (mustEnd) {
            const lc::ErrCode ended = w.endJob(job, err);
            // The first failure is the one reported; a later code counts only if nothing failed
            // before it. The same rule is used for each closing step of a job.
            err = err != lc::kNoErr ? err : ended;
        }
        // A nonzero code here drops this page's file, while the files of earlier pages stay.
        const lc::ErrCode closed = EndPrintFile(err);
        err = err != lc::kNoErr ? err : closed;
        if (err == lc::kNoErr)
            ++report->files;
    }
    // Plates are counted, not pages: a sheet on four plates adds 4. A sheet that failed adds
    // nothing.
    if (err == lc::kNoErr)
        report->sheets += sides;
    return err;
}

}  // namespace

// Finds the columns and rows for at least count cells of w by h within W by H, and the scale at
// which a cell fits. Here c0 and r0 are the ideal fractional grid: their product is count and
// their quotient is ratio. Both are rounded up and then trimmed while count still fits.
lc::ErrCode ComputeThumbnailGrid(std::int16_t count, double w, double h, double W, double H,
                                 bool spreads, ThumbnailGrid* grid)
{
    // Written as negated comparisons so that a value that is not a number is refused along with
    // zero and negative ones.
    if (count < 1 || !(w > 0) || !(h > 0) || !(W > 0) || !(H > 0))
        return kErrBadPrintSettings;
    const int step = spreads ? 2 : 1;
    const double n = count;
    const double ratio = (W / w) / (H / h);
    const double c0 = std::sqrt(ratio * n);
    const double r0 = std::sqrt(n / ratio);
    int columns = step;
    int rows = 1;
    if (count > 1) {
        columns = static_cast<int>(std::ceil(c0));
        rows = static_cast<int>(std::ceil(r0));
        // Spreads need both pages side by side, so the columns start even, and steps of 2 below
        // keep them even.
        if (spreads && columns % 2 != 0)
            ++columns;
        // Each turn removes a row or a step of columns, so the loop ends. For 5 cells with ratio 1
        // both ideals are 2.24 and the grid starts at 3 by 3. Dropping a column or a row leaves 6
        // places and is equally close to the ideal, so the tie drops a row: 3 columns by 2 rows.
        for (;;) {
            const bool a = columns - step > 0 && (columns - step) * rows >= count;
            const bool b = rows > 1 && (rows - 1) * columns >= count;
            if (a && b) {
                const double d1 = std::pow(columns - step - c0, 2) + std::pow(rows - r0, 2);
                const double d2 = std::pow(columns - c0, 2) + std::pow(rows - 1 - r0, 2);
                if (d2 <= d1)
                    --rows;
                else
                    columns -= step;
            } else if (a) {
                columns -= step;
            } else if (b) {
                --rows;
            } else {
                break;
            }
        }
    }
    if (columns > kMaxTiles || rows > kMaxTiles)
        return kErrBadPrintSettings;
    grid->columns = static_cast<std::int16_t>(columns);
    grid->rows = static_cast<std::int16_t>(rows);
    // The tighter direction sets the scale. In a grid of 3 by 2 with ratio 1, 1.5 is above 1, so
    // the width decides: W / (3 * w).
    grid->scale = static_cast<double>(columns) / rows >= ratio ? W / (columns * w)
                                                               : H / (rows * h);
    return lc::kNoErr;
}

// Answers how many tiles cover one direction of the page. On an error *count is left untouched.
lc::ErrCode TileCount(std::int32_t printable, std::int32_t page, std::int32_t overlap, bool marks,
                      bool cjkMarks, std::int16_t* count)
{
    if (marks)
        page += kMarksTileGrowth - (cjkMarks ? 0 : kWesternMarksTileCut);
    if (printable >= page) {
        *count = 1;
        return lc::kNoErr;
    }
    // Each tile after the first moves on by the printable extent less the overlap: it must
    // move on at all.
    if (printable <= 0 || overlap < 0 || overlap >= printable)
        return kErrBadPrintSettings;
    // Rounds up in whole numbers. With printable 600 and overlap 50 each further tile adds 550: a
    // page of 1150 gives 1099 / 550 + 1 = 2 tiles, and one of 1151 gives 1100 / 550 + 1 = 3.
    const std::int32_t tiles = (page - overlap - 1) / (printable - overlap) + 1;
    if (tiles > kMaxTiles)
        return kErrBadPrintSettings;
    *count = static_cast<std::int16_t>(tiles);
    return lc::kNoErr;
}

// The answer is in thousandths and never enlarges: a page that already fits gives 1000. So does a
// page size of 0 or less, which also keeps the division below from dividing by zero.
std::int16_t FitPageScale(std::int32_t available, std::int32_t page, bool marks, bool cjkMarks)
{
    if (marks)
        available -= cjkMarks ? kCjkMarksMargin : kMarksMargin;
    if (page <= 0 || available >= page)
        return 1000;
    // Rounds down so the scaled page does not exceed the space: 500 available for a page of 792
    // gives 631. Margins larger than the space give 0, not a negative scale.
    return static_cast<std::int16_t>(std::max<std::int32_t>(available, 0) * 1000 / page);
}

// Two pages count as one sheet when the first is odd and sides or odd and even pages are involved:
// 3 to 4 are front and back of one sheet, while 4 to 5 belong to two.
bool IsSingleSheetJob(const PRINTREC& r, std::int16_t firstPage, std::int16_t pageCount)
{
    const bool pairs = (r.jobFlags & kJobDuplex) != 0 || OddOnly(r) || EvenOnly(r);
    std::int32_t from = firstPage, to = firstPage + pageCount - 1;
    if ((r.jobFlags & kJobAllPages) == 0) {
        std::int16_t a = 0, b = 0;
        const std::int16_t next =
            ParseNextPageRange(r.pageRanges, firstPage, pageCount, true, 0, &a, &b);
        if (next < 0 && next != 0)
            return false;
        std::int16_t c = 0, d = 0;
        // A second range means more than one sheet here, whatever pages it names.
        if (ParseSecondRange(r.pageRanges, firstPage, pageCount, true, 0, &c, &d) !=
            kPageRangeNone)
            return false;
        from = a;
        to = b;
    }
    return to == from || (to == from + 1 && pairs && (from & 1) != 0);
}

lc::ErrCode PlanPageRange(const PRINTREC& r, const PrintLayout& layout, std::int16_t first,
                          std::int16_t last, bool ascending, std::vector<PrintSheet>* sheets)
{
    const std::int32_t pubLast = layout.firstPage + layout.pageCount - 1;
    // A range wholly outside the publication, or turned round, plans nothing and is no error. One
    // that overlaps is cut to the pages that exist.
    if (layout.pageCount <= 0 || last < layout.firstPage || first > pubLast || first > last)
        return lc::kNoErr;
    first = std::max(first, layout.firstPage);
    last = static_cast<std::int16_t>(std::min<std::int32_t>(last, pubLast));
    // The range is planned in a list of its own, so reversing it leaves sheets of earlier ranges
    // alone, and an error adds nothing to the caller's list.
    std::vector<PrintSheet> planned;
    lc::ErrCode err = lc::kNoErr;
    // The first setting that applies wins: thumbnails, then automatic tiling, then spreads, then
    // single pages. With manual tiling the job goes on to the last two.
    if ((r.jobFlags & kJobThumbnails) != 0)
        err = PlanThumbnails(r, layout, first, last, &planned);
    else if ((r.jobFlags & kJobTiling) != 0 && (r.jobFlags & kJobManualTiling) == 0)
        err = PlanTiles(r, layout, first, last, &planned);
    else if ((r.fileFlags & kFileSpreads) != 0)
        PlanSpreads(layout, first, last, &planned);
    else
        PlanPages(r, first, last, &planned);
    if (err != lc::kNoErr)
        return err;
    // The blank sides are already in the list, so they turn round with their pages and the pairs
    // of sides stay together.
    if (!ascending)
        std::reverse(planned.begin(), planned.end());
    sheets->insert(sheets->end(), planned.begin(), planned.end());
    return lc::kNoErr;
}

// A composite job has the one composite plate, whatever inks are marked. Otherwise the marked
// process inks follow in the order 0 to 3; the list can be empty, which RunPrintJob accepts when a
// sheet has spot plates.
std::vector<std::int16_t> PlatesToPrint(const PRINTREC& r)
{
    if ((r.outputFlags & kOutputComposite) != 0 || (r.colorFlags & kColorOption200) != 0)
        return {kCompositePlate};
    std::vector<std::int16_t> plates;
    for (std::int16_t ink = 0; ink < 4; ++ink)
        if ((r.outputFlags & ProcessPlateBit(ink)) != 0)
            plates.push_back(ink);
    return plates;
}

lc::ErrCode RunPrintJob(const PostScriptJob& job, const PRINTERDEV& printer, const char* path,
                        PrintJobReport* report)
{
    *report = {};
    // The print state, the open device and the status are shared, so a job started while another
    // runs is turned away before it touches them.
    if (JobRunning())
        return kErrJobRunning;
    const PostScriptWriters* writers = GetPostScriptWriters();
    if (!writers)
        return kErrNoPostScriptWriters;
    // The job works on copies: the writers may take the copies over into the output.
    PRINTREC work{};
    // Without a record the job is planned as all pages, composite, one copy. The writers still see
    // a null record further down, so they can tell that none was given.
    if (job.record) {
        work = *job.record;
    } else {
        work.jobFlags = kJobAllPages;
        work.outputFlags = kOutputComposite;
        work.copies = 1;
    }
    PRINTERCAPS caps{};
    if (job.caps)
        caps = *job.caps;
    else
        caps.capFlags = kCapNormalOrder;
    // The copy points at work and caps, which live on this call's stack, so nothing may hold on to
    // run after the return.
    PostScriptJob run = job;
    run.record = job.record ? &work : nullptr;
    run.caps = job.caps ? &caps : nullptr;

    // Everything the settings decide is planned before the device opens: settings that cannot
    // print leave no output behind.
    const PrintLayout layout = LayoutOf(job, work, caps);
    // Pages go first to last when exactly one of the two flags is set: normal order without
    // reverse, or reverse without normal order. Both or neither give last to first.
    const bool ascending =
        ((work.jobFlags & kJobReverse) != 0) != ((caps.capFlags & kCapNormalOrder) != 0);
    std::vector<std::pair<std::int16_t, std::int16_t>> ranges;
    if (lc::ErrCode err = JobRanges(work, layout, ascending, &ranges); err != lc::kNoErr)
        return err;
    std::vector<PrintSheet> sheets;
    for (const auto& [from, to] : ranges)
        if (lc::ErrCode err = PlanPageRange(work, layout, from, to, ascending, &sheets);
            err != lc::kNoErr)
            return err;

    // A separated job knows each sheet's spot plates before it starts: the status counts
    // them, and a job of spot plates alone has plates to print.
    const std::vector<std::int16_t> plates = PlatesToPrint(work);
    // An empty list means separated too: no process ink was marked, and spot plates may still be
    // found.
    const bool separated = plates.empty() || plates.front() != kCompositePlate;
    const bool spotsKnown = separated && writers->scanSpotPlates;
    std::vector<std::vector<std::int16_t>> sheetPlates(sheets.size(), plates);
    if (spotsKnown) {
        std::vector<std::vector<std::int16_t>> spots;
        if (lc::ErrCode err = writers->scanSpotPlates(run, sheets, &spots); err != lc::kNoErr)
            return err;
        // Each sheet gets its own list, process plates first. A sheet for which the scan returned
        // no entry keeps the process plates alone.
        for (std::size_t i = 0; i < sheets.size() && i < spots.size(); ++i)
            sheetPlates[i].insert(sheetPlates[i].end(), spots[i].begin(), spots[i].end());
    }
    std::uint32_t sides = 0;
    // Ten sheets on four process plates give 40, the total for the status. Spot plates the writers
    // tell during printing are not in it.
    for (const std::vector<std::int16_t>& p : sheetPlates)
        sides += static_cast<std::uint32_t>(p.size());
    // With no process ink marked and no spot plate found there is nothing to print, and the job is
    // refused before a device is opened.
    if (plates.empty() && sides == 0)
        return kErrBadPrintSettings;

    // From here on a way out has to close the device.
    if (lc::ErrCode err = OpenPrintDevice(printer); err != lc::kNoErr)
        return err;
    // The pages go out as PostScript: a device that takes none gets nothing rather than text
    // it would print as it stands.
    std::int16_t kind = 0;
    if (DetermineDriverKind(&kind, false) != lc::kNoErr || kind == kDriverGdi ||
        kind == kDriverPcl) {
        ClosePrintDevice();
        return kErrNoPostScriptDevice;
    }
    const bool file = IsFilePrinter(printer);
    // A job that fits one sheet writes a single file at path itself, even when a file per page was
    // asked for.
    const bool perPageFile = file && PerPageFiles(work) && !IsSingleSheetJob(work, job.firstPage,
                                                                              job.pageCount);
    // Set after the last early return. From here the code runs straight to the line that clears
    // it; a return added in between would leave every later job refused with kErrJobRunning.
    JobRunning() = true;
    if (writers->resetWarnings)
        writers->resetWarnings();
    // Files per page are started and ended in PrintOneSheet instead. This flag and the one for the
    // document record what was really started, so the closing steps below end that and nothing
    // else.
    lc::ErrCode err = file && !perPageFile ? StartPrintFile(path) : lc::kNoErr;
    const bool fileStarted = file && !perPageFile && err == lc::kNoErr;
    bool documentStarted = false;
    if (err == lc::kNoErr) {
        err = StartPrintDocument(job.title, SidesOfJobFlags(work.jobFlags));
        documentStarted = err == lc::kNoErr;
    }
    CreatePrintStatus(sides);
    bool mustEnd = false;
    // With files per page each file gets its own beginJob and endJob in PrintOneSheet, and mustEnd
    // stays false here.
    if (err == lc::kNoErr && !perPageFile)
        err = writers->beginJob(run, &mustEnd);
    if (err == lc::kNoErr) {
        // The writers take the copies the printer makes; the passes make the others.
        std::int32_t copies = std::max<std::int16_t>(work.copies, 1);
        BeginStatusPass(sides, static_cast<std::uint32_t>(copies));
        // Each pass prints the whole list once, so three copies come out as three complete sets.
        // The error is tested first, so a failed pass is not followed by another.
        while (err == lc::kNoErr && copies-- > 0) {
            NextStatusCopy();
            for (std::size_t i = 0; i < sheets.size(); ++i) {
                const PrintSheet& sheet = sheets[i];
                SetStatusPage(sheet.page);
                err = PrintOneSheet(*writers, &run, sheet, sheetPlates[i], spotsKnown, path,
                                    perPageFile, report);
                EndStatusPage();
                // Cancelling is looked for after each sheet, so the plates of the sheet in hand
                // are finished first. The code then takes the same path as a failure and drops the
                // output.
                if (err == lc::kNoErr && AbortPrinting())
                    err = kErrPrintCancelled;
                if (err != lc::kNoErr)
                    break;
            }
            // Only a pass that printed all its sheets is counted.
            if (err == lc::kNoErr)
                ++report->passes;
        }
        EndStatusPass();
    }
    // The steps close in the reverse of the order they opened: job, document, file. The writers
    // may still send bytes in endJob, so the document and the file have to be open until it
    // returns.
    if (mustEnd) {
        const lc::ErrCode ended = writers->endJob(run, err);
        err = err != lc::kNoErr ? err : ended;
    }
    if (documentStarted) {
        const lc::ErrCode ended = EndPrintDocument(err);
        err = err != lc::kNoErr ? err : ended;
    }
    if (fileStarted) {
        // The code passed on includes a failure of endJob or of the document, so the file takes
        // its name only when everything before went well.
        const lc::ErrCode closed = EndPrintFile(err);
        err = err != lc::kNoErr ? err : closed;
        if (err == lc::kNoErr)
            report->files = 1;
    }
    // A cancelled job does not ask for the warning, so the report keeps its cleared value.
    if (err != kErrPrintCancelled && writers->pendingWarning)
        report->warning = writers->pendingWarning();
    EndPrintStatus();
    // This has to follow EndPrintFile, since closing the File printer drops a file that is still
    // open.
    ClosePrintDevice();
    JobRunning() = false;
    return err;
}
