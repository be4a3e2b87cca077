/*
 * Finds missing link files, updates links whose files were modified, and asks the user where a
 * link requires it. CheckPubLinks runs the search first, then gathers the modified links, then
 * updates them one by one, with a single LinkUpdateQuestions carrying "stop" and "yes to all" from
 * link to link. The questions run through dialog procedures that InstallLinkUpdateQuestions must
 * have set beforehand. RegisterLinkCheckServices puts the check after opening, the filter query
 * and the print and save steps where the store and the link status code call them.
 */
#include "exchange/links/manager/LinkCheck.h"

#include "app/framework/Alerts.h"
#include "app/framework/DialogItems.h"
#include "app/framework/DialogRunner.h"
#include "app/framework/Progress.h"
#include "compose/Recompose.h"
#include "exchange/filters/FilterSetup.h"
#include "exchange/links/LinkRecords.h"
#include "exchange/links/LinkStatus.h"
#include "exchange/links/manager/LinkPrintCheck.h"
#include "exchange/links/manager/LinkSearch.h"
#include "exchange/links/manager/LinkUpdate.h"
#include "exchange/links/manager/SaveAsLinks.h"
#include "store/Progress.h"
#include "store/WaitCursor.h"
#include "store/services/LinkServices.h"

#include <cstring>
#include <vector>

namespace {

struct UpdateLinkQuestion {
    std::string path;
    bool several = false;
    // Skip until a button says otherwise, so a dialog that ends without an answer updates nothing.
    UpdateLinkAnswer answer = UpdateLinkAnswer::Skip;
};

std::int16_t UpdateLinkDlgProc(DialogContext* context, void* raw, std::uintptr_t event)
{
    auto* question = static_cast<UpdateLinkQuestion*>(raw);
    const int item = static_cast<int>(event & 0xFFFF);
    // Event 0 sets the dialog up. For a single link, items 2 and 4 are disabled, since stopping or
    // updating all has no further links to act on.
    if (event == 0) {
        SetDlgText(context, kUpdateLinkItemName, question->path.c_str());
        if (!question->several) {
            SetDlgItemState(context, 2, kItemDisable);
            SetDlgItemState(context, 4, kItemDisable);
        }
        return kDlgNotHandled;
    }
    switch (item) {
    case 1: question->answer = UpdateLinkAnswer::Skip; return kDlgEndOk;
    case 2:
        // Esc as well; with one link to ask about there is nothing further to stop.
        question->answer = question->several ? UpdateLinkAnswer::Stop : UpdateLinkAnswer::Skip;
        return kDlgEndOk;
    case 3: question->answer = UpdateLinkAnswer::Update; return kDlgEndOk;
    case 4:
        // Taken without an answer and without ending the dialog: "update all" must not be recorded
        // when only one link is asked about.
        if (!question->several)
            return kDlgHandled;
        question->answer = UpdateLinkAnswer::UpdateAll;
        return kDlgEndOk;
    default: return kDlgNotHandled;
    }
}

// Shared by both discard dialogs and the file-in-use dialog; `discard` really records that button
// 1 was pressed, whatever that dialog asks.
struct DiscardEditsQuestion {
    std::string path;
    bool discard = false;
};

std::int16_t DiscardEditsDlgProc(DialogContext* context, void* raw, std::uintptr_t event)
{
    auto* question = static_cast<DiscardEditsQuestion*>(raw);
    const int item = static_cast<int>(event & 0xFFFF);
    if (event == 0) {
        SetDlgText(context, kDiscardEditsItemName, question->path.c_str());
        return kDlgNotHandled;
    }
    switch (item) {
    case 1: question->discard = true; return kDlgEndOk;
    case 2: question->discard = false; return kDlgEndCancel;
    default: return kDlgNotHandled;
    }
}

// Bounded by the field's size, so a path that fills the field with no terminating zero is still
// read within the record.
std::string PathOf(const LINKINFO& info)
{
    return std::string(info.rec.spec.path, strnlen(info.rec.spec.path, sizeof info.rec.spec.path));
}

}  // namespace

UpdateLinkAnswer AskUpdateLink(const std::string& path, bool several)
{
    UpdateLinkQuestion question{path, several};
    // A dialog that cannot be shown leaves the link as it is.
    if (RunDialog(&question, kUpdateLinkDialog) != kDlgEndOk)
        return UpdateLinkAnswer::Skip;
    return question.answer;
}

bool AskDiscardEdits(const std::string& path, int dialog)
{
    DiscardEditsQuestion question{path};
    return RunDialog(&question, dialog) == kDlgEndOk && question.discard;
}

bool AskFileInUse(const std::string& name)
{
    // The question's items are those of dialog 49: the name in 3, buttons 1 and 2.
    DiscardEditsQuestion question{name};
    return RunDialog(&question, kFileInUseDialog) == kDlgEndOk && question.discard;
}

// Three dialogs share DiscardEditsDlgProc, so each must keep its numbering: the name in the same
// item, button 1 for yes, button 2 for no.
void InstallLinkUpdateQuestions()
{
    SetDialogProc(kUpdateLinkDialog, &UpdateLinkDlgProc);
    SetDialogProc(kDiscardEditsDialog, &DiscardEditsDlgProc);
    SetDialogProc(kDiscardEditsOtherNameDialog, &DiscardEditsDlgProc);
    SetDialogProc(kFileInUseDialog, &DiscardEditsDlgProc);
}

// Asks up to two questions: a link with kLinkAlert set and an edit time recorded gets both. "Yes
// to all" silences only the first; discarding edits is asked for each link. Once `stop` is set,
// later calls return false without a dialog.
bool ConfirmLinkUpdate(const LINKINFO& info, LinkUpdateQuestions* questions)
{
    if (questions->stop)
        return false;
    if ((info.rec.flags & kLinkAlert) != 0 && !questions->yesToAll) {
        switch (AskUpdateLink(PathOf(info), questions->several)) {
        case UpdateLinkAnswer::Skip: return false;
        case UpdateLinkAnswer::Stop: questions->stop = true; return false;
        case UpdateLinkAnswer::Update: break;
        case UpdateLinkAnswer::UpdateAll: questions->yesToAll = true; break;
        }
    }
    if (info.rec.editedTime != 0xFFFFFFFF)
        return AskDiscardEdits(PathOf(info));
    return true;
}

// The exact counterpart of the tests in ConfirmLinkUpdate: a condition added to one belongs in the
// other, or the walk would pass over a question or miscount the links that ask.
bool LinkUpdatesWithoutQuestion(const LINKINFO& info)
{
    return IsLinkModified(info) && (info.rec.flags & kLinkAlert) == 0 &&
           info.rec.editedTime == 0xFFFFFFFF;
}

namespace {

// One progress level over the walk's links, closed on every path.
class WalkProgress {
public:
    WalkProgress(bool on, std::size_t links)
    {
        // With no links, or when the level cannot be opened, m_open stays false: the walk then
        // runs without a display and Step never reports a cancel.
        if (on && links != 0 && BeginProgress(0, 2, static_cast<std::uint32_t>(links)) == lc::kNoErr)
            m_open = true;
        if (m_open)
            static_cast<void>(SetProgressLine2(kLinkCheckProgressText, nullptr, nullptr));
    }
    // A copy would close the same progress level a second time.
    WalkProgress(const WalkProgress&) = delete;
    WalkProgress& operator=(const WalkProgress&) = delete;
    ~WalkProgress()
    {
        if (m_open)
            static_cast<void>(EndProgress());
    }
    // False once the user cancelled.
    bool Step(std::uint32_t done) const { return !m_open || StepProgress(done) != 0; }
    void Line(std::uint16_t text, const char* path) const
    {
        if (m_open)
            static_cast<void>(SetProgressLine2(text, path, nullptr));
    }

private:
    bool m_open = false;
};

}  // namespace

LinkCheckResult CheckPubLinks(PUBCONTEXT* ctx, std::uint16_t mode, const LinkWalkOptions& options)
{
    LinkCheckResult result;
    if (!ctx || !ctx->store)
        return result;
    if ((mode & kLinkCheckFind) != 0) {
        // A failed search ends the whole check here, before any link is updated.
        const lc::ErrCode err = FindMissingLinkFiles(ctx, BuildSearchFolders(ctx), &result.found);
        if (err != lc::kNoErr) {
            result.first = err;
            return result;
        }
    }
    if ((mode & kLinkCheckUpdate) == 0)
        return result;
    // The modified links in list order; OLE objects are brought up to date by their server,
    // unless the walk is asked to update them too.
    std::vector<std::int32_t> modified;
    // Counts only the links that will ask, not all the modified ones: with five modified links of
    // which one asks, `several` is false and "update all" is not offered.
    std::int32_t asking = 0;
    for (std::int32_t id : CollectLinkIds(ctx)) {
        LINKINFO info;
        if (GetLinkSpec(ctx, id, &info) != lc::kNoErr || !IsLinkModified(info))
            continue;
        const std::uint16_t kind = LinkKindOf(info.rec);
        if (!options.objects && (kind == kLinkKindLinkedObject || kind == kLinkKindEmbeddedObject))
            continue;
        modified.push_back(id);
        if (!LinkUpdatesWithoutQuestion(info))
            ++asking;
    }
    LinkUpdateQuestions questions;
    questions.several = asking > 1;
    questions.yesToAll = options.yesToAll;
    const WalkProgress progress(options.progress, modified.size());
    std::uint32_t done = 0;
    for (std::int32_t id : modified) {
        // Step gets the number of links already dealt with: 0 before the first, 1 before the
        // second. A cancel takes effect between links, never in the middle of an update.
        if (!progress.Step(done++)) {
            result.first = kErrUserCancelled;
            break;
        }
        LINKINFO info;
        // Read again because the list was made before any update ran: a link that is gone or no
        // longer modified by now is passed over.
        if (GetLinkSpec(ctx, id, &info) != lc::kNoErr || !IsLinkModified(info))
            continue;
        // Links that need no question never reach ConfirmLinkUpdate, so they are still updated
        // after the user chose to stop; the others are counted as skipped.
        if (!LinkUpdatesWithoutQuestion(info) && !ConfirmLinkUpdate(info, &questions)) {
            ++result.skipped;
            continue;
        }
        // Overwrites the caller's context with the current one before each update.
        GetPubContext(ctx);
        // Copied before the update, so that the alert names the file as the link had it when the
        // update began.
        const std::string path = PathOf(info);
        progress.Line(kLinkUpdateProgressText, path.c_str());
        bool touched = false;
        const lc::ErrCode err = UpdateLink(ctx, id, &touched);
        progress.Line(kLinkCheckProgressText, nullptr);
        // Taken before the error is looked at: an update that failed may have touched the
        // publication too, and the caller must then recompose.
        result.changed = result.changed || touched;
        if (err == lc::kNoErr) {
            ++result.updated;
            continue;
        }
        if (err == kErrNoLink)
            continue;   // a placed graphic this update does not read
        if (!IsQuietLinkError(err)) {
            if ((info.rec.flags & kLinkSourceMask) == kLinkSourceStory)
                ErrorAlert(0, kAlertTextLinkUpdate, static_cast<std::int16_t>(err));
            else
                ErrorAlert(0, kAlertObjectLinkUpdate, static_cast<std::int16_t>(err), {path.c_str()});
            // Each error that is not quiet shows its own alert, but only the first is returned;
            // firstShown keeps the caller from showing it again.
            if (result.first == lc::kNoErr) {
                result.first = err;
                result.firstShown = true;
            }
        }
        // After a failure the walk goes on only while nothing has changed. If link 1 was updated
        // with a change and link 2 fails, link 3 is not tried; if link 1 fails without a change,
        // link 2 still is.
        if (result.changed)
            break;
    }
    // Reports the final count and catches a cancel made during the last link. An earlier error is
    // kept, since the step is then not taken.
    if (result.first == lc::kNoErr && !progress.Step(done))
        result.first = kErrUserCancelled;
    return result;
}

// Searches for missing files whatever `mode` says, and updates only when the caller's mode asks
// for it. Returns 0 only for a cancel; any other error leaves the result at 1.
std::int16_t CheckPubLinksAfterOpen(std::int16_t, std::int16_t mode, std::int16_t)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    LinkCheckResult result;
    {
        ScopedWaitCursor wait;
        LinkWalkOptions options;
        options.progress = (mode & kLinkCheckProgress) != 0;
        result = CheckPubLinks(&ctx, static_cast<std::uint16_t>(mode | kLinkCheckFind), options);
    }
    // Comes before the cancel test, because links updated before the user cancelled stay updated.
    if (result.changed)
        lc::IgnoreCode(RecomposeStories(1), "the stories compose again when shown");
    // Each failed update was shown by the walk; a cancel stops the open.
    if (result.first == kErrUserCancelled)
        return 0;
    if (!result.firstShown && !IsQuietLinkError(result.first))
        ErrorAlert(0, kAlertLinkCheck, static_cast<std::int16_t>(result.first));
    return 1;
}

bool LinkFilterOffered(const PUBCONTEXT* ctx, const LINKREC& link)
{
    const lc::filtermgr::HFILTERMGR fm = FilterManagerHandle();
    if (fm == 0)
        return true;   // nothing to ask
    ImportSettings settings;
    // Loaded only as a test: settings that cannot be read make the filter count as missing,
    // whatever the manager offers.
    if (LoadImportSettings(ctx, link, &settings) != lc::kNoErr)
        return false;
    LINKFILTER filter{};
    // The filter record's number is the format's distance from kLinkFormatFilter: the format two
    // above it names record 2. The filter is then looked up by its recorded name, and the id that
    // comes back is not used.
    if (GetLinkFilter(ctx, link.format - kLinkFormatFilter, &filter) != lc::kNoErr)
        return false;
    const std::string name(filter.name, strnlen(filter.name, sizeof filter.name));
    std::uint16_t id = 0;
    return lc::filtermgr::FmFilterIdOfName(fm, kLinkFilterQuery, name.c_str(), &id) == lc::kNoErr;
}

lc::ErrCode RegisterLinkCheckServices()
{
    // Set before the table is fetched, so the query stays installed even when the registration
    // below fails.
    SetLinkFilterQuery(&LinkFilterOffered);
    const LinkServices* registered = nullptr;
    if (lc::ErrCode err = GetServices(&registered); err != lc::kNoErr)
        return err;
    // Starts from a copy of the registered table, which keeps the entries set earlier, such as
    // those for creating and deleting links. RegisterLinkServices builds its table from the
    // neutral one, so it has to run before this.
    LinkServices table = *registered;
    table.checkPubLinks = &CheckPubLinksAfterOpen;
    // Whether the file of a record is there: its file-state code, the test never failing.
    table.getSpecFileState = [](const _FILESPEC* spec, std::int16_t* state) {
        if (!spec || !state)
            return lc::Fail(lc::kErrRefused);
        std::uint8_t code = 0;
        static_cast<void>(GetSpecFileState(*spec, &code));
        *state = code;
        return lc::kNoErr;
    };
    table.checkLinksBeforePrint = &CheckLinksBeforePrint;
    table.prepareSaveAsLinks = &PrepareSaveAsLinks;
    table.finishSaveAsLinks = &FinishSaveAsLinks;
    return RegisterServices(table);
}
