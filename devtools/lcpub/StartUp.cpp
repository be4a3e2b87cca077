#include "devtools/lcpub/StartUp.h"

#include "devtools/lcpub/PubWindows.h"

#include "devtools/common/CodeMeanings.h"

#include "compose/CodePages.h"
#include "services/BuiltFolders.h"
#include "store/DocSetup.h"
#include "store/NeutralServices.h"
#include "store/NewOpen.h"
#include "store/ObjectRecords.h"
#include "store/SaveClose.h"
#include "store/StorageCallbacks.h"
#include "store/StoreDescription.h"
#include "store/services/ConvertServices.h"
#include "store/services/DialogsServices.h"
#include "store/services/ShellServices.h"

#include "foundation/ResourceStrings.h"
#include "platform/memory/FileSpecOps.h"
#include "platform/resources/Resources.h"

#include <cstring>
#include <filesystem>
#include <ostream>
#include <system_error>

namespace {

// The stream is borrowed, not owned: it must outlive its use here or be replaced through
// SetTraceStream. With the initial values nothing is told.
struct Trace {
    std::ostream* out = nullptr;
    bool events = false;
};

Trace& TheTrace()
{
    static Trace trace;
    return trace;
}

std::string& TheDefaultsFilePath()
{
    static std::string path;
    return path;
}

// One line of what the user sees, indented under the command that brought it up.
void Tell(const std::string& line)
{
    // The flush puts the line out at once, so what was told before a crash is not lost in the
    // buffer.
    if (std::ostream* out = TheTrace().out)
        *out << "  " << line << '\n' << std::flush;
}

// Anything but yes and no reads as "cancel", 0 included; the callers here deal with 0 before they
// ask for a name.
const char* AnswerName(std::int16_t answer)
{
    switch (answer) {
    case kAnswerYes: return "yes";
    case kAnswerNo: return "no";
    default: return "cancel";
    }
}

std::string QuestionText(std::int16_t question, const char* text)
{
    // Null and empty text count alike. With "Report" the save question reads "save changes to
    // Report?", without a text "save changes?".
    const std::string about = text && text[0] != '\0' ? text : "";
    switch (question) {
    case kQuestionRevert:
        return "revert to the last save?";
    case kQuestionSaveChanges:
        return "save changes" + (about.empty() ? std::string() : " to " + about) + "?";
    case kQuestionRevertToCheckpoint:
        return "revert to the intermediate commit?";
    case kQuestionRuleSet:
        return "the rule set " + about + " is not installed: go on?";
    case kQuestionCodePage:
        return "the code page of " + about + " differs: go on?";
    default:
        return "question " + std::to_string(question) + (about.empty() ? "" : " (" + about + ")");
    }
}

// A dialog or question the script gives no answer to: cancelled, and the command fails.
void Unanswered(const std::string& what)
{
    // Only records and tells; the caller must still return its own cancelling value. The entry is
    // what sets a missing reply apart from a cancel the script asked for.
    TheScriptedUser().unanswered.push_back(what);
    Tell(what + ": the script gives no answer; cancelled");
}

// ---- The shell -------------------------------------------------------------------------------

void ShowAlert(std::int16_t message)
{
    TheScriptedUser().alerts.emplace_back(message, 0);
    Tell("alert " + std::to_string(message));
}

void ShowAlertWithReason(std::int16_t message, std::int16_t reason)
{
    // The pair keeps the raw reason code, while the trace line gets its description.
    TheScriptedUser().alerts.emplace_back(message, reason);
    Tell("alert " + std::to_string(message) + ": " + lc::devtools::DescribeCode(reason));
}

std::int16_t QueryAlert(std::int16_t question, const char* text)
{
    ScriptedUser& user = TheScriptedUser();
    // Set before the reply is looked at, so a question without an answer also counts as asked.
    user.questionAsked = true;
    const std::string asked = QuestionText(question, text);
    // 0 means the script gave nothing. A scripted kAnswerCancel passes this test and is returned
    // as a proper reply, without an entry in unanswered.
    if (user.answer == 0) {
        Unanswered("the question \"" + asked + "\"");
        return kAnswerCancel;
    }
    Tell("question: " + asked + " " + AnswerName(user.answer));
    return user.answer;
}

// The read-only question of an open: a Yes/No question.
bool AskYesNo(const char*)
{
    ScriptedUser& user = TheScriptedUser();
    user.questionAsked = true;
    const std::string asked = "open the file read-only?";
    // Cancel is no reply to a Yes/No question, so unlike in QueryAlert a scripted kAnswerCancel
    // counts as unanswered here. The false returned then equals a "no"; only the unanswered entry
    // tells them apart.
    if (user.answer != kAnswerYes && user.answer != kAnswerNo) {
        Unanswered("the question \"" + asked + "\"");
        return false;
    }
    Tell("question: " + asked + " " + AnswerName(user.answer));
    return user.answer == kAnswerYes;
}

bool RunDocSetupDialog(DOCSETUP* setup)
{
    const std::int16_t pages = TheScriptedUser().setupPages;
    // A count of 0 or less keeps the pages the caller proposed: proposed 1 and scripted 8 gives 8,
    // scripted 0 leaves 1. The dialog is accepted either way.
    if (pages > 0)
        setup->pageCount = pages;
    Tell("document setup: " + std::to_string(setup->pageCount) +
         (setup->pageCount == 1 ? " page" : " pages"));
    return true;
}

bool RunOpenDialog(OpenDialogRecord* record)
{
    const ScriptedUser& user = TheScriptedUser();
    if (user.openPath.empty()) {
        Unanswered("the open dialog");
        return false;
    }
    // 1 is the success result. A path that fails here is told and cancels the dialog, but is not
    // listed as unanswered, since the script did give a reply.
    if (MakeFileSpec(&record->spec, user.openPath.c_str(), VMMakeFileType("G65")) != 1) {
        Tell("open dialog: " + user.openPath + " cannot be named by a file spec; cancelled");
        return false;
    }
    record->asCopy = user.openAsCopy ? 1 : 0;
    Tell("open dialog: " + user.openPath + (user.openAsCopy ? " (as a copy)" : ""));
    return true;
}

bool RunSaveAsDialog(SaveAsDialogRecord* record)
{
    ScriptedUser& user = TheScriptedUser();
    user.saveAsAsked = true;
    if (user.saveAsPath.empty()) {
        Unanswered("the save-as dialog");
        return false;
    }
    // The chosen type decides the file type in the spec: "T65" for a template, "LC6" for the
    // previous form, "G65" for any other value.
    const bool asTemplate = user.saveAsType == kSaveAsTypeTemplate;
    const bool asPrevious = user.saveAsType == kSaveAsTypePrevious;
    if (MakeFileSpec(&record->spec, user.saveAsPath.c_str(),
                     VMMakeFileType(asTemplate ? "T65" : asPrevious ? "LC6" : "G65")) != 1) {
        Tell("save-as dialog: " + user.saveAsPath + " cannot be named by a file spec; cancelled");
        return false;
    }
    // Type and option go into the record only once the spec is made; the option bits are passed on
    // unchanged.
    record->chosenType = user.saveAsType;
    record->option = user.saveAsOption;
    Tell("save-as dialog: " + user.saveAsPath + (asTemplate ? " (template)" : "") +
         (user.saveAsOption == kSaveAsRequestVariant60  ? " (6.0)"
          : user.saveAsOption == kSaveAsRequestPlain60  ? " (6.0 plain)"
          : user.saveAsOption == kSaveAsRequestPlainCurrent ? " (plain)"
                                                             : ""));
    return true;
}

// The neutral shell, with the user's part taken from the script and lcpub's publication
// windows.
ShellServices Shell()
{
    // Starting from the neutral table keeps its entry wherever none is replaced below.
    ShellServices t = NeutralShell();
    t.errorAlert = &ShowAlert;
    t.errorAlertWithReason = &ShowAlertWithReason;
    // No other dialog is part of the life cycle: any is cancelled, and told.
    t.runDialog = [](std::int16_t id, std::int16_t* answer) {
        // Told only: this cancel adds nothing to unanswered, unlike the dialogs the script can
        // answer.
        Tell("dialog " + std::to_string(id) + ": cancelled");
        *answer = 2;
    };
    t.countOpenPubs = &CountPubWindows;
    t.findPubWindowByFile = &FindPubWindowByFileSpec;
    t.pubStateBlock = &PubWindowStateBlock;
    t.queryAlert = &QueryAlert;
    t.runSaveAsDialog = &RunSaveAsDialog;
    t.closePubWindow = &CloseCurrentPubWindow;
    t.activatePreviousWindow = &ActivatePreviousPubWindow;
    t.activatePubWindow = &ActivatePubWindowOf;
    t.runDocSetupDialog = &RunDocSetupDialog;
    t.runOpenDialog = &RunOpenDialog;
    t.askYesNo = &AskYesNo;
    t.openPubWindow = &OpenPubWindow;
    return t;
}

// ---- The defaults file -------------------------------------------------------------------------

lc::ErrCode CopyDefaultsPath(char* path, std::size_t size)
{
    const std::string& own = TheDefaultsFilePath();
    // The size must leave room for the ending null: a path of 10 characters needs 11 bytes and is
    // refused at 10. An unset path is refused too.
    if (!path || size == 0 || own.empty() || own.size() >= size)
        return lc::Fail(lc::kErrRefused);
    std::memcpy(path, own.c_str(), own.size() + 1);
    return lc::kNoErr;
}

lc::ErrCode CreateDefaultsPath(char* path, std::size_t size)
{
    // The path is checked and copied first, so no folder is made for a refused one.
    if (lc::ErrCode err = CopyDefaultsPath(path, size); err != lc::kNoErr)
        return err;
    // The folder is made as the program makes its settings folder; when it cannot be, the
    // write fails and says so.
    std::error_code error;
    // The form with an error code reports failure without throwing, which also covers a bare file
    // name, whose parent path is empty.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    return lc::kNoErr;
}

// The dialogs' table as the folder registered it, with the defaults file of the tool's own.
lc::ErrCode RegisterDialogs()
{
    const DialogsServices* registered = nullptr;
    if (lc::ErrCode err = GetServices(&registered); err != lc::kNoErr)
        return err;
    // Works on a copy, so the other entries stay as registered. The table must therefore already
    // be registered when this runs.
    DialogsServices dialogs = *registered;
    dialogs.openDefaultsFile = &CopyDefaultsPath;
    dialogs.createDefaultsFile = &CreateDefaultsPath;
    return RegisterServices(dialogs);
}

// The character-class table of composition, from the code-page tables of the Korean resource
// library (CodePageLibraryPath), as the program fills it at start-up from its own library.
// Without it no space is a break and no character 13 ends a paragraph.
lc::ErrCode LoadCodePageTables()
{
    const std::string path = CodePageLibraryPath();
    if (path.empty())
        return lc::Fail(lc::kErrRefused);
    HMODULE library = 0;
    if (lc::ErrCode err = ResLoadModuleFile(path.c_str(), &library); err != lc::kNoErr)
        return err;
    // The library stays current for the whole run, as it is in the program: the records a
    // new publication starts with take their names from it.
    lc::SetResourceModules(library, lc::GetProgramModule());
    // Must follow SetResourceModules: it is given no library and reads the tables from the current
    // one.
    return InitCodePageTables();
}

}  // namespace

std::string CodePageLibraryPath()
{
    std::error_code error;
    // The link names the running program, so the result does not depend on the working directory.
    // A program at /opt/lc/bin/lcpub gives /opt/lc/lang/ko/LC65K.RSL.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return (program.parent_path().parent_path() / "lang" / "ko" / "LC65K.RSL").string();
}

ScriptedUser& TheScriptedUser()
{
    // One object for the whole run: replies stay in force until overwritten, so a command that is
    // not preceded by a reset would see the last one's.
    static ScriptedUser user;
    return user;
}

void SetTraceStream(std::ostream* out, bool events)
{
    // Replaces both settings together; a null stream silences the alerts and dialogs as well as
    // the events.
    TheTrace() = Trace{out, events};
}

const char* EventName(std::int32_t event)
{
    switch (event) {
    case kEventAfterNew: return "after new";
    case kEventBeforeOpen: return "before open";
    case kEventAfterOpen: return "after open";
    case kEventBeforeClose: return "before close";
    case kEventAfterClose: return "after close";
    case kEventBeforeSaveAs: return "before save as";
    case kEventAfterSave: return "after save";
    case kEventBeforeRevert: return "before revert";
    case kEventAfterRevert: return "after revert";
    case kEventBeforeCheckpointRevert: return "before revert to the intermediate commit";
    case kEventAfterCheckpointRevert: return "after revert to the intermediate commit";
    case kEventBeforeSave: return "before save";
    case kEventObjectStored: return "object stored";
    default: return "";
    }
}

void TraceEvent(std::int32_t event)
{
    if (!TheTrace().events)
        return;
    const std::string name = EventName(event);
    // An event without a name is told by its number alone.
    Tell("event " + std::to_string(event) + (name.empty() ? "" : " " + name));
}

void SetDefaultsFilePath(std::string path)
{
    // Takes effect at once, even after registration, because CopyDefaultsPath reads the string at
    // each call.
    TheDefaultsFilePath() = std::move(path);
}

const std::string& DefaultsFilePath()
{
    return TheDefaultsFilePath();
}

lc::ErrCode RegisterLcPubServices()
{
    // Comes first, so a library that cannot be had stops the start before any service table is
    // registered. A later refusal leaves the earlier registrations in place.
    if (lc::ErrCode err = LoadCodePageTables(); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = RegisterBuiltFolderServices(); err != lc::kNoErr)
        return err;
    // Needs the dialogs' table that the step before registered, and replaces it with the changed
    // copy.
    if (lc::ErrCode err = RegisterDialogs(); err != lc::kNoErr)
        return err;
    // The shell goes in ahead of the neutral tables, which are meant for the folders still without
    // one.
    if (lc::ErrCode err = RegisterServices(Shell()); err != lc::kNoErr)
        return err;
    // Every other folder that does not exist yet: its neutral table.
    return RegisterNeutralServices();
}
