/*
 * Exports the selected story, or just its selected text, to a text file. ExportStoryThroughFilter
 * checks for a story, starts the filter manager if needed, fills a dialog record from the
 * selection and the story's link, then hands the confirmed path and range to RunStoryExport.
 * SelectedExportRange supplies the range that the dialog offers and the export later uses.
 */
#include "exchange/place/ExportCommand.h"

#include "app/framework/Alerts.h"
#include "dialogs/FileDialogFamily.h"
#include "edit/TextSelection.h"
#include "exchange/filters/FilterSetup.h"
#include "exchange/filters/TextExport.h"
#include "exchange/links/LinkRecords.h"
#include "exchange/place/PlaceCommand.h"
#include "store/PubContext.h"
#include "tools/ToolState.h"

#include <cstring>
#include <memory>

bool SelectedExportRange(std::int16_t toolWord, std::int32_t storyId, std::int32_t* start,
                         std::int32_t* count)
{
    *start = 0;
    *count = -1;
    // The outputs already hold the whole story (0, -1), so each early return leaves a usable
    // range.
    if (toolWord == kToolTextCaret || storyId == -1 || TextEdit().selStoryId != storyId)
        return false;
    std::uint32_t from = 0;
    std::uint32_t length = 0;
    GetTextSelRange(&from, &length, nullptr);
    if (length == 0)
        return false;
    *start = static_cast<std::int32_t>(from);
    *count = static_cast<std::int32_t>(length);
    // A selection from 120 with length 30 gives start 120 and count 30, characters 120 to 149.
    return true;
}

void ExportStoryThroughFilter(std::int16_t* toolState)
{
    PlaceSelection selection;
    if (ThePlaceHooks().selection)
        ThePlaceHooks().selection(&selection);
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    lc::ErrCode err = selection.storyId == -1 ? lc::Fail(kErrNoStoryToExport) : lc::kNoErr;
    // The filter manager is started only on the first need, and not at all when no story is
    // selected.
    if (err == lc::kNoErr && FilterManagerHandle() == 0)
        err = InitFilterManager();
    if (err != lc::kNoErr) {
        ErrorAlert(0, kAlertExportFailed, err);
        return;
    }
    auto record = std::make_unique<ExportDialogRecord>();
    std::int32_t start = 0;
    std::int32_t count = -1;
    // Radio 122, the selected text only, is offered chosen when text is selected.
    const bool selected =
        SelectedExportRange(toolState ? *toolState : 0, selection.storyId, &start, &count);
    // Here asTagged carries the state of radio 122, before and after the dialog.
    record->asTagged = selected ? 1 : 0;
    // A story linked to a text file offers that file.
    LINKINFO link{};
    if (GetStoryLink(&ctx, selection.storyId, &link) == lc::kNoErr && link.rec.id != -1)
        std::memcpy(record->spec.path, link.rec.spec.path, sizeof record->spec.path);
    if (RunExportFileDialog(record.get()) == 0)
        return;
    record->spec.path[sizeof record->spec.path - 1] = '\0';
    GetPubContext(&ctx);
    // Check box 123 asks for paragraph tags; without radio 122 the whole story goes.
    if (record->asTagged == 0 || !selected) {
        // Drops the range taken before the dialog when the user chose the whole story.
        start = 0;
        count = -1;
    }
    err = RunStoryExport(&ctx, selection.storyId, start, count, record->spec.path,
                         ExportFilterForPath(record->spec.path), record->check123 != 0);
    if (err != lc::kNoErr && err != kErrExportVetoed && err != kErrExportQuiet)
        ErrorAlert(0, kAlertExportFailed, err);
}
