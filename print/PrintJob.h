// The print job: the passes over the page list in its four page modes (pages, reader's spreads,
// tiles, thumbnails), copies, odd and even pages with the blank pages of two-sided printing, and
// one file per page, driven through the PostScript writers' table and the open print device.
//
//   PrintLayout layout = LayoutOfPublication(job, caps);
//   std::vector<PrintSheet> sheets;
//   if (lc::ErrCode err = PlanPageRange(record, layout, 2, 7, true, &sheets); err != lc::kNoErr)
//       return err;                                  // odd pages two-sided: blank, 3, 5, 7
//   PrintJobReport report;
//   lc::ErrCode err = RunPrintJob(job, FilePrinter(), "/tmp/out.ps", &report);
#pragma once

#include "print/PostScriptJob.h"
#include "print/PrintDevice.h"
#include "store/services/PrintServices.h"

#include "platform/base/ErrCode.h"

#include <cstdint>
#include <vector>

inline constexpr lc::ErrCode kErrPrintCancelled = 5222;     // the user (or the device) cancelled
inline constexpr lc::ErrCode kErrJobRunning = lc::kErrRefused;  // a job is already printing
inline constexpr lc::ErrCode kErrThumbnailsDontFit = 5832;  // not one cell fits the sheet
// The stored settings cannot be printed as they are: a tile overlap at least the printable
// extent, a thumbnail count below 1, a page range outside the publication.
inline constexpr lc::ErrCode kErrBadPrintSettings = 5833;
// The device takes no PostScript (a drawing or PCL printer), and this build draws no pages
// for one.
inline constexpr lc::ErrCode kErrNoPostScriptDevice = kErrNoPrinterDC;

// Twips the printer's marks add around a page, and the same for CJK-style marks.
inline constexpr std::int32_t kMarksMargin = 1440;
inline constexpr std::int32_t kCjkMarksMargin = 2267;
// Twips a thumbnail sheet keeps for the labels when it is taller than that.
inline constexpr std::int32_t kThumbnailLabelHeight = 600;

// One sheet side the job prints.
struct PrintSheet {
    std::int16_t page = 0;       // the (first) page on it; 0: a blank page
    std::int16_t lastPage = 0;   // the last page on it (spreads and thumbnail sheets), else page
    std::int16_t tile = 0;       // the tile of the page (row-major), automatic tiling only
    std::int16_t tilesAcross = 1;
    std::int16_t tilesDown = 1;
    bool Blank() const { return page == 0; }
};

// The publication and the sheet the job lays its pages out on, twips.
struct PrintLayout {
    std::int16_t firstPage = 1;
    std::int16_t pageCount = 0;
    std::int32_t pageWidth = 0, pageHeight = 0;
    std::int32_t printableWidth = 0, printableHeight = 0;
};

struct ThumbnailGrid {
    std::int16_t columns = 0;
    std::int16_t rows = 0;
    double scale = 0;
};

// The grid of `count` thumbnails of w x h pages on a W x H sheet (the step is two pages for
// spreads). kErrBadPrintSettings, and *grid untouched, for a count below 1 or an extent of 0 or
// less, where the grid would have no cells.
[[nodiscard]] lc::ErrCode ComputeThumbnailGrid(std::int16_t count, double w, double h, double W,
                                               double H, bool spreads, ThumbnailGrid* grid);

// Tiles across one extent: one when the page (grown by the marks) fits the printable extent,
// else (b - c - 1) / (a - c) + 1. kErrBadPrintSettings for an overlap below 0 or at least the
// printable extent, or a printable extent of 0 or less, when the page does not fit.
[[nodiscard]] lc::ErrCode TileCount(std::int32_t printable, std::int32_t page,
                                    std::int32_t overlap, bool marks, bool cjkMarks,
                                    std::int16_t* count);

// The scale, thousandths, that fits the page extent into the available one (less the marks).
std::int16_t FitPageScale(std::int32_t available, std::int32_t page, bool marks, bool cjkMarks);

// Whether the whole job is one sheet: one page, or two consecutive ones from an odd page when
// two-sided or only odd or even pages print.
bool IsSingleSheetJob(const PRINTREC& record, std::int16_t firstPage, std::int16_t pageCount);

// The sheets of pages first..last (clamped to the publication's; none for a range wholly
// outside it) in the record's page mode, in ascending or descending order.
[[nodiscard]] lc::ErrCode PlanPageRange(const PRINTREC& record, const PrintLayout& layout,
                                        std::int16_t first, std::int16_t last, bool ascending,
                                        std::vector<PrintSheet>* sheets);

// The plates each sheet prints on, in order: kCompositePlate alone for composite output and
// for separations the printer makes, else the process plates the record turns on (none: the
// job has nothing to print).
std::vector<std::int16_t> PlatesToPrint(const PRINTREC& record);

// What a finished job tells its caller beyond its code.
struct PrintJobReport {
    std::uint32_t sheets = 0;     // sheet sides written, over all copies and files
    std::uint32_t files = 0;      // files written (one per page in file mode 2)
    std::uint32_t passes = 0;     // copy passes
    // The deferred warning of the PostScript writers (kWarnFontSubstituted and the like);
    // 0 for none or after a cancel.
    std::uint16_t warning = 0;
};

// Prints `job` on `printer` (the File printer writes into `path`; file mode 2 writes one file
// per page beside it, named after the publication). The job's record is worked on in a copy.
// Separations print each sheet once a plate (PlatesToPrint).
// kErrJobRunning while another job runs; kErrBadPrintSettings for a page-range text that
// does not check against the publication or separations with no plate turned on; kErrNoPostScriptDevice for a device that takes no
// PostScript; kErrPrintCancelled when the device or the status
// asked to stop; else the first code of the job.
[[nodiscard]] lc::ErrCode RunPrintJob(const PostScriptJob& job, const PRINTERDEV& printer,
                                      const char* path, PrintJobReport* report);
