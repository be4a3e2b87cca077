#include "exchange/place/ExportCommand.h"

#include "app/framework/Alerts.h"
#include "dialogs/FileDialogFamily.h"
#include "exchange/filters/FilterSetup.h"
#include "exchange/filters/TextExport.h"
#include "exchange/links/LinkRecords.h"
#include "exchange/place/PlaceCommand.h"
#include "store/PubContext.h"

#include <cstring>
#include <memory>

void ExportStoryThroughFilter(std::int16_t*)
{
    PlaceSelection selection;
    if (ThePlaceHooks().selection)
        ThePlaceHooks().selection(&selection);
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    lc::ErrCode err = selection.storyId == -1 ? lc::Fail(kErrNoStoryToExport) : lc::kNoErr;
    if (err == lc::kNoErr && FilterManagerHandle() == 0)
        err = InitFilterManager();
    if (err != lc::kNoErr) {
        ErrorAlert(0, kAlertExportFailed, err);
        return;
    }
    auto record = std::make_unique<ExportDialogRecord>();
    // A story linked to a text file offers that file.
    LINKINFO link{};
    if (GetStoryLink(&ctx, selection.storyId, &link) == lc::kNoErr && link.rec.id != -1)
        std::memcpy(record->spec.path, link.rec.spec.path, sizeof record->spec.path);
    if (RunExportFileDialog(record.get()) == 0)
        return;
    record->spec.path[sizeof record->spec.path - 1] = '\0';
    GetPubContext(&ctx);
    // Check box 123 asks for paragraph tags. FIXME(selected text): radio 122 (the selected
    // text only) needs the text selection's range; the whole story is exported.
    err = RunStoryExport(&ctx, selection.storyId, 0, -1, record->spec.path,
                         ExportFilterForPath(record->spec.path), record->check123 != 0);
    if (err != lc::kNoErr && err != kErrExportVetoed && err != kErrExportQuiet)
        ErrorAlert(0, kAlertExportFailed, err);
}
