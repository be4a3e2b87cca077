#include "postscript/PageDispatch.h"

#include "postscript/PSChannel.h"
#include "postscript/PSFontText.h"
#include "postscript/PSJob.h"
#include "postscript/PageObjectsPS.h"
#include "postscript/TrapPass.h"

#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/services/ToolsServices.h"

#include <algorithm>

namespace {

// Sent before the printer's marks (an answer skips them) and after them.
constexpr std::int32_t kEventBeforeMarks = 115;
constexpr std::int32_t kEventAfterMarks = 116;

struct Warnings {
    bool rendererFirst = false;
    bool rendererSecond = false;
    bool fontSubstituted = false;
};

Warnings& State()
{
    static Warnings warnings;
    return warnings;
}

struct Trim {
    double left = 0, bottom = 0, width = 0, height = 0;   // points
};

Trim TrimOf(const PostScriptJob& job)
{
    Trim t;
    t.width = std::max(0, job.frame[2] - job.frame[0]) * 0.05;
    t.height = std::max(0, job.frame[3] - job.frame[1]) * 0.05;
    if (job.caps) {
        t.left = std::max(0.0, (job.caps->paperWidth * 0.05 - t.width) / 2);
        t.bottom = std::max(0.0, (job.caps->paperHeight * 0.05 - t.height) / 2);
    }
    return t;
}

lc::ErrCode WriteCropMarks(const Trim& t)
{
    lc::ErrCode err = PSPrintf("gsave 0.3 setlinewidth 0 setgray\n");
    const double xs[2] = {t.left, t.left + t.width};
    const double ys[2] = {t.bottom, t.bottom + t.height};
    for (int i = 0; i < 2 && err == lc::kNoErr; ++i)
        for (int j = 0; j < 2 && err == lc::kNoErr; ++j) {
            const double x = xs[i], y = ys[j];
            const double dx = i == 0 ? -1 : 1, dy = j == 0 ? -1 : 1;
            // One line across from the corner's side, one up or down from it, both outside.
            err = PSPrintf("%g %g moveto %g %g lineto stroke\n", x + dx * kCropMarkGap, y,
                           x + dx * (kCropMarkGap + kCropMarkLength), y);
            if (err == lc::kNoErr)
                err = PSPrintf("%g %g moveto %g %g lineto stroke\n", x, y + dy * kCropMarkGap, x,
                               y + dy * (kCropMarkGap + kCropMarkLength));
        }
    return err == lc::kNoErr ? PSPrintf("grestore\n") : err;
}

// The page the publication was on when the job turned to its first printed page; 0 while
// the job has not turned a page.
std::int16_t& PageBeforePrinting()
{
    static std::int16_t page = 0;
    return page;
}

// The publication turned to `page` for printing it (the page it was on noted at the first
// turn).
lc::ErrCode TurnToSheetPage(std::int16_t page)
{
    const DocumentState& pub = CurrentPub();
    if (pub.settings.currentPage == page)
        return lc::kNoErr;
    const std::int16_t from = pub.settings.currentPage;
    if (lc::ErrCode err = TurnToPrintPage(page); err != lc::kNoErr)
        return err;
    if (PageBeforePrinting() == 0)
        PageBeforePrinting() = from;
    return lc::kNoErr;
}

// The drawn objects of the current page, its top left corner at (left, top) points.
lc::ErrCode WriteCurrentPageAt(const PostScriptJob& job, double left, double top)
{
    const ShortRect page = CurrentPrintPageRect();
    ResetPSPageText();
    lc::ErrCode err = PSPrintf("%g %g %ld %ld %s\n", left, top,
                               static_cast<std::int32_t>(page.left),
                               static_cast<std::int32_t>(page.top), "pf`65");
    // Traps are worked out against the page's own objects as they are written.
    const bool traps = err == lc::kNoErr && job.record && IsTrappingActive(*job.record) &&
                       BeginTrapPage((job.record->outputFlags & kOutputSpotsToProcess) != 0) ==
                           lc::kNoErr;
    if (traps)
        TrapPageBackground(page);
    if (err == lc::kNoErr)
        err = WritePageListsPS(job.record);
    if (traps) {
        ClearTrapObjects();
        EndTrapPage();
    }
    if (err == lc::kNoErr)
        err = ClosePSPageFontLevels();
    return err == lc::kNoErr ? PSPrintf("%s\n", "pe`65") : err;
}

// The cells of a thumbnail sheet, row by row from the top: each page drawn small in its cell
// (as large as the cell holds it, centred), a frame each, the page number below it in 6-point
// type.
lc::ErrCode WriteThumbnailFrames(const PostScriptJob& job, const PrintSheet& sheet)
{
    const Trim t = TrimOf(job);
    const double sheetWidth = job.caps && job.caps->paperWidth ? job.caps->paperWidth * 0.05
                                                                : t.width;
    const double sheetHeight = job.caps && job.caps->paperHeight ? job.caps->paperHeight * 0.05
                                                                  : t.height;
    const int columns = std::max<int>(sheet.tilesAcross, 1);
    const int rows = std::max<int>(sheet.tilesDown, 1);
    const double cellWidth = sheetWidth / columns;
    const double cellHeight = (sheetHeight - kThumbnailLabelHeight * 0.05) / rows;
    lc::ErrCode err = lc::kNoErr;
    for (int page = sheet.page; err == lc::kNoErr && page <= sheet.lastPage; ++page) {
        const int index = page - sheet.page;
        const double x = (index % columns) * cellWidth + cellWidth * 0.1;
        const double y = sheetHeight - (index / columns + 1) * cellHeight + cellHeight * 0.15;
        const double w = cellWidth * 0.8, h = cellHeight * 0.8;
        if (CurrentPub().store != 0) {
            err = TurnToSheetPage(static_cast<std::int16_t>(page));
            const ShortRect area = CurrentPrintPageRect();
            const double pw = (area.right - area.left) * 0.05, ph = (area.bottom - area.top) * 0.05;
            if (err == lc::kNoErr && pw > 0 && ph > 0) {
                const double scale = std::min(w / pw, h / ph);
                err = PSPrintf("gsave %g %g %g %g rectclip %g %g translate %g %g scale\n", x, y, w,
                               h, x + (w - pw * scale) / 2, y + (h - ph * scale) / 2, scale,
                               scale);
                if (err == lc::kNoErr)
                    err = WriteCurrentPageAt(job, 0, ph);
                if (err == lc::kNoErr)
                    err = PSPrintf("grestore\n");
            }
        }
        if (err == lc::kNoErr)
            err = PSPrintf(
                "gsave 0.5 setlinewidth 0 setgray /Helvetica findfont 6 scalefont setfont\n");
        if (err == lc::kNoErr)
            err = PSPrintf("%g %g %g %g rectstroke\n", x, y, w, h);
        if (err == lc::kNoErr)
            err = PSPrintf("%g %g moveto (%d) show\n", x, y - 7, page);
        if (err == lc::kNoErr)
            err = PSPrintf("grestore\n");
    }
    return err;
}

// The drawn objects of the sheet's page, its top left corner at the trim's.
lc::ErrCode WritePageObjects(const PostScriptJob& job, const PrintSheet& sheet)
{
    if (CurrentPub().store == 0)
        return lc::kNoErr;
    if (lc::ErrCode err = TurnToSheetPage(sheet.page); err != lc::kNoErr)
        return err;
    const Trim t = TrimOf(job);
    return WriteCurrentPageAt(job, t.left, t.bottom + t.height);
}

}  // namespace

lc::ErrCode TurnToPrintPage(std::int16_t page)
{
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    const std::int16_t before = tools->toolState();
    std::int16_t toolState = before;
    const lc::ErrCode err = SwitchPage(&toolState, page, 0, 0, 0, 0);
    if (toolState != before)
        tools->setToolState(toolState);
    return err;
}

void ResetPSWarnings() { State() = {}; }

lc::ErrCode ReturnToPageBeforePrinting()
{
    const std::int16_t page = PageBeforePrinting();
    PageBeforePrinting() = 0;
    if (page == 0 || CurrentPub().store == 0 || CurrentPub().settings.currentPage == page)
        return lc::kNoErr;
    return TurnToPrintPage(page);
}

void RaisePSWarning(PSWarning warning)
{
    switch (warning) {
    case PSWarning::RendererFirst: State().rendererFirst = true; break;
    case PSWarning::RendererSecond: State().rendererSecond = true; break;
    case PSWarning::FontSubstituted: State().fontSubstituted = true; break;
    }
}

std::uint16_t PendingPSWarning()
{
    const Warnings& w = State();
    if (w.rendererFirst)
        return kWarnRendererFirst;
    if (w.rendererSecond)
        return kWarnRendererSecond;
    return w.fontSubstituted ? kWarnFontSubstituted : 0;
}

lc::ErrCode WriteSheetPS(const PostScriptJob& job, const PrintSheet& sheet)
{
    if (sheet.Blank() || !job.record)
        return lc::kNoErr;
    const PRINTREC& r = *job.record;
    lc::ErrCode err = lc::kNoErr;
    if ((r.jobFlags & kJobThumbnails) != 0)
        err = WriteThumbnailFrames(job, sheet);
    else
        err = WritePageObjects(job, sheet);
    // A file of one page to place elsewhere gets no marks.
    const bool epsLike = (r.fileFlags & kFileToFile) != 0 && (r.fileFlags & kFileModeMask) == 4;
    if (err == lc::kNoErr && (r.outputFlags & kOutputPrinterMarks) != 0 && !epsLike &&
        (r.jobFlags & kJobThumbnails) == 0 && SendPSSection(kEventBeforeMarks) == 0) {
        err = WriteCropMarks(TrimOf(job));
        if (err == lc::kNoErr)
            lc::IgnoreCode(SendPSSection(kEventAfterMarks), "the marks are written");
    }
    return err;
}
