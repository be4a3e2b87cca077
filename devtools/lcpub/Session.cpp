/*
 * Runs parsed script commands against the program's own store, text, tool, print and view code,
 * and tells on one stream what came of them and on another what failed. Start sets up services,
 * storage callbacks, the defaults store, the publication list, the defaults and an event listener;
 * Finish takes them down. In between, Run gives a fresh ScriptedUser the command's answer and
 * calls the method for its verb. Those methods work on the current publication through CurrentPub
 * and GetPubContext, put result codes through Checked, and print a line of their own.
 */
#include "devtools/lcpub/Session.h"

#include "devtools/lcpub/PubWindows.h"
#include "devtools/lcpub/StartUp.h"

#include "devtools/common/CodeMeanings.h"

#include "exchange/ole/objects/OleObjects.h"
#include "foundation/Geometry.h"
#include "hyperlinks/HyperlinkController.h"
#include "store/AppDefaults.h"
#include "store/DefaultsRecord.h"
#include "store/FrameOptions.h"
#include "store/NewOpen.h"
#include "store/ObjectRecords.h"
#include "store/OpenPubList.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/SaveClose.h"
#include "store/Segment.h"
#include "store/StorageCallbacks.h"
#include "store/services/ConvertServices.h"
#include "store/services/ServiceRegistry.h"
#include "storyeditor/FindChangeController.h"
#include "text/StoryObject.h"
#include "text/TextScanners.h"

#include "color/ColorConvert.h"
#include "color/ColorList.h"
#include "color/ColorRecords.h"
#include "compose/ComposedRecords.h"
#include "compose/Recompose.h"
#include "exchange/filters/FilterSetup.h"
#include "exchange/filters/TextExport.h"
#include "exchange/place/LoadedCursor.h"
#include "exchange/place/PlaceCommand.h"
#include "foundation/DoubleByte.h"
#include "foundation/ResourceStrings.h"
#include "print/PostScriptJob.h"
#include "store/FrameContent.h"
#include "print/PrintJob.h"
#include "text/NameList.h"
#include "text/Story.h"
#include "text/StoryEdit.h"
#include "tools/Autoflow.h"
#include "tools/HandleResize.h"
#include "tools/TextWrap.h"
#include "tools/ToolTransformCodes.h"
#include "tools/adjust/LayoutApply.h"
#include "tools/Guides.h"
#include "tools/ToolState.h"
#include "view/DrawPipeline.h"
#include "view/EngineSession.h"
#include "view/ViewTransform.h"

#include "platform/plugmgr/EventDispatch.h"
#include "platform/plugmgr/HyperContentInterface.h"
#include "platform/resources/Resources.h"
#include "platform/win/Gdi.h"
#include "platform/win/Paint.h"
#include "platform/win/Window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

namespace {

// The listener Start registers: it passes the event number to the trace, whose stream and on/off
// choice were set with SetTraceStream. The 0 is returned for whatever the event is.
std::int32_t OnEvent(std::int32_t event, void*, void*)
{
    TraceEvent(event);
    return 0;
}

// Translates the script's word into the code the dialogs expect. None gives 0; a question that
// comes up all the same is listed in user.unanswered, and Checked makes the command fail for it.
std::int16_t AnswerCode(ScriptAnswer answer)
{
    switch (answer) {
    case ScriptAnswer::Yes: return kAnswerYes;
    case ScriptAnswer::No: return kAnswerNo;
    case ScriptAnswer::Cancel: return kAnswerCancel;
    case ScriptAnswer::None: break;
    }
    return 0;
}

// The count with the fitting noun: 1 gives "1 page", 0 and 2 give "0 pages" and "2 pages".
std::string Plural(std::int64_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string OpenCount()
{
    return Plural(CountPubWindows(), "publication", "publications") + " open";
}

// A publication as the list shows it: its file or "untitled", its pages, whether it changed.
std::string Describe(const DocumentState& state)
{
    // With kSpecNoOwnFile set, the path is not the publication's own file but the one it was made
    // from, so it is shown as "untitled (a copy of ...)". Without a spec or a path the name stays
    // plain "untitled".
    const _FILESPEC* spec = FSGetFileSpec(state.store);
    std::string name = "untitled";
    if (spec && (spec->flags & kSpecNoOwnFile) == 0)
        name = spec->path;
    else if (spec && spec->path[0] != '\0')
        name += " (a copy of " + std::string(spec->path) + ")";
    name += ", " + Plural(state.settings.pageCount, "page", "pages");
    // The object list belongs to the page on show, so its count is told together with that page's
    // number; without a list the part is left out.
    if (state.pageObjects != 0)
        name += ", " +
                Plural(static_cast<std::int32_t>(FSGetListElementCount(state.pageObjects)),
                       "object", "objects") +
                " on page " + std::to_string(state.settings.currentPage);
    if (state.store != 0 && FSHasChanges(state.store))
        name += ", changed";
    return name;
}

// The alerts shown, with the meaning of each one's reason unless it is `told` (the failure
// already described).
std::string Alerts(const ScriptedUser& user, lc::ErrCode told = lc::kNoErr)
{
    std::string text;
    for (const auto& [message, reason] : user.alerts) {
        // The first alert opens the bracket and the later ones are set off by semicolons. Alerts
        // 12 and 15, the second without a reason, read " (alert 12: meaning; alert 15)".
        text += text.empty() ? " (alert " : "; alert ";
        text += std::to_string(message);
        if (reason != 0 && reason != told)
            text += ": " + lc::devtools::DescribeCode(reason);
    }
    // The bracket is closed only when an alert opened it, so that callers can append the result
    // without a test.
    return text.empty() ? text : text + ")";
}

// The wrap lists of the current page's text blocks, in page order ("none" for no block with
// a wrap area): what a wrapping object's change re-wrapped shows as a new list.
std::string WrapAreas()
{
    const HSTORELIST page = CurrentPub().pageObjects;
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(page));
    std::string lists;
    for (std::int32_t i = 0; i < count; ++i) {
        SEGMENT seg;
        // Works on a copy of the record, so nothing has to be unlocked; the first record that
        // cannot be read ends the list.
        if (FSReadBytes(page, i, 1, &seg) != lc::kNoErr)
            break;
        const std::int16_t id = seg.text.frameShapeListId;
        // Both -1 and 0 count as having no wrap list, and the field is used for text blocks alone.
        if (GetSegKind(seg) == kSegKindText && id != -1 && id != 0)
            lists += (lists.empty() ? "" : " ") + std::to_string(id);
    }
    return lists.empty() ? "none" : lists;
}

// The guard of nearly all commands that need a publication. Start sets the tool state to 1 when
// there is none yet, so that state, a store of 0 and an empty window list each mean that nothing
// is open.
bool PubOpen()
{
    return CurrentToolState() != 1 && CurrentPub().store != 0 && CountPubWindows() > 0;
}

}  // namespace

// Keeps references to the streams; they must outlive the session, because the destructor may still
// write to them.
Session::Session(std::ostream& out, std::ostream& err) : m_out(out), m_err(err) {}

// Shuts down a session the caller did not finish. The result of Finish has nowhere to go here, so
// a caller who wants to know whether the defaults were written calls Finish itself.
Session::~Session()
{
    if (m_started)
        static_cast<void>(Finish());
}

// The steps build on one another: the defaults are loaded into a state that already names the
// defaults store. A failure at any of them goes through fail, which undoes the lot and returns
// false.
bool Session::Start(const Options& options)
{
    // Set first, so that whatever the steps below trace already has its stream.
    SetTraceStream(&m_out, options.events);
    SetDefaultsFilePath(options.defaultsFile);
    // The state without a publication, which PubOpen tests for.
    CurrentToolState() = 1;
    TheScriptedUser() = ScriptedUser{};
    // One way out for a failure at whatever step. The listener and the store are tested for having
    // been made; the other undo calls run in any case. Their codes are ignored, because the first
    // failure is the one worth telling.
    auto fail = [&](const std::string& why, lc::ErrCode err, const std::string& detail = {}) {
        m_err << "lcpub: " << why << ": " << lc::devtools::DescribeCode(err, detail) << "\n";
        if (m_listener != 0)
            lc::IgnoreCode(LCRemoveEventListener(m_listener), "start-up failed");
        m_listener = 0;
        DiscardAppDefaults();
        DestroyOpenPubList();
        if (m_defaultsStore)
            lc::IgnoreCode(FSCloseStore(m_defaultsStore, 1), "start-up failed");
        // Cleared after closing, so that the handle of a closed store is not kept.
        m_defaultsStore = 0;
        *CurrentPubChange() = DocumentState{};
        UnregisterAllServices();
        lc::IgnoreCode(UnregisterStorageCallbacks(), "start-up failed");
        return false;
    };

    if (lc::ErrCode err = RegisterLcPubServices(); err != lc::kNoErr) {
        // A resource file's code there is the Korean resource library's, read first.
        const bool library = err == lc::kErrResNoFile || err == lc::kErrResDamaged ||
                             err == lc::kErrResVersion;
        return fail(library ? "the code-page tables of the Korean resource library cannot be read"
                            : "the services cannot be registered",
                    err, library ? CodePageLibraryPath() : std::string());
    }
    // A missing service is found here, at the start, and not in the middle of a script when
    // something first calls it. The first one missing is named.
    if (const std::vector<MissingService> missing = ListUnregisteredServices(); !missing.empty())
        return fail(std::string("the service ") + missing.front().provider + "." +
                        missing.front().entry + " is not registered",
                    kErrServiceMissing);
    if (lc::ErrCode err = RegisterStorageCallbacks(); err != lc::kNoErr)
        return fail("the storage callbacks cannot be registered", err);
    if (lc::ErrCode err = CreateDefaultsStore(&m_defaultsStore); err != lc::kNoErr)
        return fail("the defaults store cannot be made", err);
    *CurrentPubChange() = DocumentState{};
    // Set after the state has been reset, since the reset would wipe the handle.
    CurrentPubChange()->defaultsStore = m_defaultsStore;
    if (lc::ErrCode err = CreateOpenPubList(); err != lc::kNoErr)
        return fail("the list of open publications cannot be made", err);
    DefaultsLoadReport report;
    if (lc::ErrCode err = LoadAppDefaults(&CurrentPubChange()->settings, &report);
        err != lc::kNoErr)
        return fail("the application defaults cannot be loaded", err);
    // A damaged defaults file is not a failure: the built-in defaults are in use and the session
    // starts. The user is told where the old file went, or that it was left in place.
    if (report.source == DefaultsSource::BuiltInFileSetAside) {
        m_err << "lcpub: the defaults file " << options.defaultsFile
              << " is damaged or cannot be read: " << lc::devtools::DescribeCode(report.fileCode)
              << "; the built-in defaults are used; ";
        if (report.keptAs[0] != '\0')
            m_err << "the file is kept as " << report.keptAs << "\n";
        else
            m_err << "the file could not be set aside and is not written over in this run\n";
    }
    // Last of the steps, so events raised while the session is being built do not reach OnEvent.
    if (lc::ErrCode err = LCAddEventListener(&OnEvent, nullptr, &m_listener); err != lc::kNoErr)
        return fail("the plug-in events cannot be listened to", err);
    // Set when everything is up. After a failed Start it stays false, so neither Finish nor the
    // destructor takes down what fail has already undone.
    m_started = true;
    return true;
}

// Closes what is still open, writes the defaults and undoes Start. The result says whether the
// defaults were written; a session that is not running answers true.
bool Session::Finish()
{
    if (!m_started)
        return true;
    // Cleared before the work starts, so that the destructor or a second call does not shut down
    // twice.
    m_started = false;
    std::int16_t& toolState = CurrentToolState();
    // What the shutdown shows is told under a line of its own.
    m_out << "> end of the script";
    if (const std::int16_t open = CountPubWindows(); open > 0) {
        m_out << ": " << Plural(open, "publication", "publications") << " closed without saving\n";
        // The number open at the start bounds the loop, so it ends even if a DiscardPub should
        // leave its window in place; the second test ends it early when several go at once.
        for (std::int16_t i = 0; i < open && CountPubWindows() > 0; ++i)
            DiscardPub(&toolState);
    } else {
        m_out << '\n';
    }
    // Forgets the alerts of the last command and of the closing, so the message below shows those
    // raised by writing the defaults.
    TheScriptedUser() = ScriptedUser{};
    lc::IgnoreCode(static_cast<lc::ErrCode>(SetAppDefaults(&CurrentPubChange()->settings)),
                   "whether the file was written is read from the changed flag");
    // The lists' changed flag is back at 0 once the file has been written, so a value still set
    // means that it was not.
    const bool written = GetAppDefaultsLists().changed == 0;
    if (!written)
        m_err << "lcpub: the defaults file " << DefaultsFilePath()
              << " could not be written" << Alerts(TheScriptedUser()) << "\n";

    // The publications are gone by now. What follows takes Start's work down in the order fail
    // uses: the listener and the defaults first, the services and the storage callbacks last.
    lc::IgnoreCode(LCRemoveEventListener(m_listener), "shutdown");
    m_listener = 0;
    DiscardAppDefaults();
    DestroyOpenPubList();
    lc::IgnoreCode(FSCloseStore(m_defaultsStore, 1), "the defaults store keeps no file");
    m_defaultsStore = 0;
    *CurrentPubChange() = DocumentState{};
    UnregisterAllServices();
    lc::IgnoreCode(UnregisterStorageCallbacks(), "shutdown");
    // The trace holds a pointer to m_out, which belongs to the caller; it is taken back last, so
    // that the steps above can still be traced.
    SetTraceStream(nullptr, false);
    return written;
}

// Echoes the command, calls its method and returns whether it succeeded. A failure has been
// written to the error stream by then.
bool Session::Run(const ScriptCommand& command)
{
    ScriptedUser& user = TheScriptedUser();
    // A fresh user for each command: answers, paths and alerts of the one before must not leak
    // into this one. The methods below add their own values after this point.
    user = ScriptedUser{};
    user.answer = AnswerCode(command.answer);
    // Flushed before the command runs, so that an error message on the other stream appears below
    // the command it belongs to.
    m_out << "> " << command.text << '\n' << std::flush;
    switch (command.verb) {
    case ScriptVerb::New: return RunNew(command);
    case ScriptVerb::Open: return RunOpen(command);
    case ScriptVerb::Save:
    case ScriptVerb::SaveAs: return RunSave(command);
    case ScriptVerb::Revert: return RunRevert(command);
    case ScriptVerb::Close: return RunClose(command);
    case ScriptVerb::Box: return RunBox(command);
    case ScriptVerb::Object: return RunObject(command);
    case ScriptVerb::Verb: return RunVerb(command);
    case ScriptVerb::Place: return RunPlace(command);
    case ScriptVerb::Export: return RunExport(command);
    case ScriptVerb::ChangeAll: return RunChangeAll(command);
    case ScriptVerb::Shape: return RunShape(command);
    case ScriptVerb::Render: return RunRender(command);
    case ScriptVerb::Colour: return RunColour(command);
    case ScriptVerb::Resize: return RunResize(command);
    case ScriptVerb::Print: return RunPrint(command);
    case ScriptVerb::Link: return RunLink(command);
    case ScriptVerb::Links: return RunLinks(command);
    case ScriptVerb::List: RunList(); return true;
    }
    // The cases cover the whole enumeration, so this is reached only with a value outside it.
    return Failed(command, "not a command");
}

// Writes the line number, the command as written and the reason. It returns false in every case,
// so a method can report and leave in one statement.
bool Session::Failed(const ScriptCommand& command, const std::string& why)
{
    m_err << "lcpub: line " << command.line << ": " << command.text << ": " << why << '\n'
          << std::flush;
    return false;
}

// The common test after a call into the program: true to go on, false once a failure has been
// told.
bool Session::Checked(const ScriptCommand& command, lc::ErrCode err)
{
    const ScriptedUser& user = TheScriptedUser();
    // Looked at before the code and even when the code says success: a question the script did not
    // foresee fails the command, and it explains the outcome better than an error that follows
    // from it.
    if (!user.unanswered.empty()) {
        std::string asked;
        for (const std::string& what : user.unanswered)
            asked += (asked.empty() ? "" : ", ") + what;
        return Failed(command, "the script gives no answer to " + asked);
    }
    // The code is passed to Alerts as already told, so an alert with the same reason shows its
    // number without repeating the meaning.
    if (err != lc::kNoErr)
        return Failed(command, "failed: " + lc::devtools::DescribeCode(err) + Alerts(user, err));
    return true;
}

// The closing line of a successful command, such as "  new: untitled, 2 pages, 0 objects on page
// 1; 1 publication open".
void Session::TellCurrent(const char* verb)
{
    m_out << "  " << verb << ": " << Describe(CurrentPub()) << "; " << OpenCount() << '\n';
}

bool Session::RunNew(const ScriptCommand& command)
{
    // Set before NewPub, which brings up the Document Setup dialog that this value answers; 0
    // leaves the pages it proposes.
    TheScriptedUser().setupPages = command.pages;
    if (!Checked(command, NewPub(&CurrentToolState(), 1, 0)))
        return false;
    TellCurrent("new");
    return true;
}

bool Session::RunOpen(const ScriptCommand& command)
{
    ScriptedUser& user = TheScriptedUser();
    user.openPath = command.path;
    user.openAsCopy = command.asCopy ? 1 : 0;
    // An older publication's placed graphics keep their stored data through the filter
    // manager's conversion, which the program opens at start.
    if (FilterManagerHandle() == 0 && !Checked(command, InitFilterManager()))
        return false;
    // Counted before the command, as the comparison below is the one sign that no window was
    // added.
    const std::int16_t before = CountPubWindows();
    if (!Checked(command, OpenPubCommand(&CurrentToolState())))
        return false;
    // Success with an unchanged number of windows means the file was open already and its window
    // was brought to the front.
    if (CountPubWindows() == before && PubOpen()) {
        m_out << "  open: already open, its window made active: " << Describe(CurrentPub())
              << "; " << OpenCount() << '\n';
        return true;
    }
    TellCurrent("open");
    return true;
}

bool Session::RunSave(const ScriptCommand& command)
{
    if (!PubOpen())
        return Failed(command, "no publication is open");
    ScriptedUser& user = TheScriptedUser();
    // Given to the user even for a plain save, which may or may not ask for a name; saveAsAsked
    // tells afterwards whether it was needed.
    user.saveAsPath = command.path;
    // The dialog's type: template first, then the previous version for the two 6.0 forms,
    // otherwise a publication. saveas x lc6 thus gives kSaveAsTypePrevious.
    user.saveAsType = command.asTemplate ? kSaveAsTypeTemplate
                      : (command.olderForm & (kSaveAsRequestVariant60 | kSaveAsRequestPlain60))
                          ? kSaveAsTypePrevious
                          : kSaveAsTypePublication;
    // The type alone cannot tell lc6 from lc6plain, so the request bits go along with it.
    user.saveAsOption = command.olderForm;
    std::int16_t cancelled = 0;
    const lc::ErrCode err = command.verb == ScriptVerb::SaveAs
                                ? SaveAsPubCommand(&CurrentToolState(), &cancelled)
                                : SavePub(&CurrentToolState(), &cancelled);
    if (!Checked(command, err))
        return false;
    // A cancelled save comes back without an error code, so it needs a test of its own or it would
    // be told as a success.
    if (cancelled)
        return Failed(command, "cancelled");
    const char* verb = command.verb == ScriptVerb::SaveAs ? "saveas" : "save";
    // The publication had a file of its own and no dialog came up, so the path in the script was
    // not used. The line says so, lest the user look for a file there.
    if (!user.saveAsAsked && !command.path.empty())
        m_out << "  " << verb << ": no name was asked: saved to the publication's own file\n";
    TellCurrent(verb);
    return true;
}

bool Session::RunRevert(const ScriptCommand& command)
{
    if (!PubOpen())
        return Failed(command, "no publication is open");
    // Read before the revert, which is what does away with the changes.
    const bool changed = FSHasChanges(CurrentPub().store) != 0;
    if (!Checked(command, RevertPub(&CurrentToolState(), 1)))
        return false;
    // Tested before the answer: with nothing changed the answer makes no difference, and yes must
    // not be reported as a revert.
    if (!changed)
        m_out << "  revert: nothing changed since the last save; nothing done\n";
    else if (command.answer == ScriptAnswer::No)
        m_out << "  revert: not reverted\n";
    else
        TellCurrent("revert");
    return true;
}

bool Session::RunClose(const ScriptCommand& command)
{
    if (!PubOpen())
        return Failed(command, "no publication is open");
    // Returns whether the publication was closed, not an error code.
    const std::int16_t closed = ClosePubWithPrompt(&CurrentToolState());
    // There is no code to test; the call is made for its other half, a question the script left
    // unanswered.
    if (!Checked(command, lc::kNoErr))
        return false;
    const ScriptedUser& user = TheScriptedUser();
    if (closed) {
        m_out << "  close: closed; " << OpenCount() << '\n';
        return true;
    }
    // Staying open is the success the script asked for when it answered cancel, provided that the
    // question did come up.
    if (user.questionAsked && command.answer == ScriptAnswer::Cancel) {
        m_out << "  close: cancelled; the publication stays open\n";
        return true;
    }
    // Open for another reason, for instance a save on closing that failed; the alerts say which.
    return Failed(command, "the publication stays open" + Alerts(user));
}

bool Session::RunBox(const ScriptCommand& command)
{
    if (!PubOpen())
        return Failed(command, "no publication is open");
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    const ShortRect bounds(0, 0, 1440, 1440);   // an inch square, in twips
    // Points into the object list, not to a copy; it may be used until the record is unlocked
    // below.
    SEGMENT* box = nullptr;
    if (!Checked(command, NewSegmentRecord(&ctx, 0, kSegKindBox, &bounds, &box)))
        return false;
    // NewSegmentRecord returns with the list's record locked, and the unlock has to follow whether
    // or not the record was changed.
    lc::IgnoreCode(UnlockListRecord(ctx.pageObjects), "the new record was left locked");
    TellCurrent("box");
    return true;
}

bool Session::RunObject(const ScriptCommand& command)
{
    if (!PubOpen())
        return Failed(command, "no publication is open");
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    std::int32_t id = -1;
    if (!Checked(command, CreateOleObjectFromFile(&ctx, command.linked ? kOleKindLinkToFile
                                                                      : kOleKindFromFile,
                                                  command.path.c_str(), &id)))
        return false;
    m_out << "  object: " << (command.linked ? "linked" : "embedded") << ", link id " << id
          << '\n';
    TellCurrent("object");
    return true;
}

bool Session::RunVerb(const ScriptCommand& command)
{
    if (!PubOpen())
        return Failed(command, "no publication is open");
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(ctx.pageObjects));
    // The parser made sure of 1 or more; the upper limit depends on the page and is tested here.
    if (command.object > count)
        return Failed(command, "the current page has " + Plural(count, "object", "objects"));
    SEGMENT seg{};
    // Scripts count objects from 1, the list from 0: object 3 is element 2.
    if (!Checked(command, FSReadBytes(ctx.pageObjects, command.object - 1, 1, &seg)))
        return false;
    // Tested before linkId is used, since the number identifies an object only in a record of the
    // embedded kind.
    if (GetSegKind(seg) != kSegKindEmbedded)
        return Failed(command, "object " + std::to_string(command.object) + " is not an object "
                               "made from a file");
    std::string opened;
    if (!Checked(command, RunOleObjectVerb(&ctx, seg.graphic.linkId, 0, &opened)))
        return false;
    m_out << "  verb: opened " << opened << '\n';
    return true;
}

// Change All over every story of the current publication (the find and change script
// command), then each story's text.
bool Session::RunChangeAll(const ScriptCommand& command)
{
    PUBCONTEXT pub{};
    GetPubContext(&pub);
    if (!pub.store)
        return Failed(command, "no publication is open");
    FindChangeController changer;
    changer.SetPublication(pub);
    std::int32_t count = 0;
    // The texts and the scope are fields of the controller and must be set before ChangeAll, which
    // takes nothing but the counter.
    changer.findText = command.findText;
    changer.changeText = command.changeText;
    changer.scope = kFindScopeAllStories;
    changer.ChangeAll(&count);
    // ChangeAll's outcome is read from the controller; without this test a failed run would be
    // told with whatever count it had reached.
    if (changer.LastError() != lc::kNoErr)
        return Failed(command, "error " + std::to_string(changer.LastError()));
    m_out << "  changed " << count << '\n';
    StoryRef ref(pub);
    // Steps from story to story until StepStoryRef returns something other than kNoErr, which also
    // ends the walk after the last story.
    for (bool more = ref.IsConstructed(); more; more = ref.StepStoryRef(1) == lc::kNoErr) {
        // The story is given a reference made from the id and not the one of the loop, so that
        // opening it does not move the walk.
        Story story(new StoryRef(pub, ref.StoryId()));
        if (!story.IsConstructed())
            return Failed(command, "story " + std::to_string(ref.StoryId()) + " cannot be read");
        StoryCharReader text(story.TextBuffer());
        std::string line;
        // A carriage return is shown as a slash, which keeps a story on one line of output: two
        // paragraphs ab and cd read ab/cd.
        for (std::uint32_t i = 0; i < text.Length(); ++i)
            line.push_back(text.Byte(i) == '\r' ? '/' : static_cast<char>(text.Byte(i)));
        m_out << "  story " << ref.StoryId() << ": " << line << '\n';
    }
    return true;
}

bool Session::RunExport(const ScriptCommand& command)
{
    if (!PubOpen())
        return Failed(command, "no publication is open");
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    // A story number has a meaning only in the store it was placed into, so the store is compared
    // too. After switching to another publication, or after a revert with its new store handle, a
    // story has to be placed first.
    if (m_placedStory == -1 || m_placedStore != ctx.store)
        return Failed(command, "no story has been placed into this publication");
    // The filter manager is opened by whichever command needs it first; a handle other than 0
    // means that it is up.
    if (FilterManagerHandle() == 0 && !Checked(command, InitFilterManager()))
        return false;
    // As File > Export > Text writes it, with the filter the extension names.
    if (!Checked(command, ExportStoryToFile(&ctx, m_placedStory, command.path.c_str())))
        return false;
    lc::filtermgr::FilterEntry filter;
    const std::uint16_t filterId = ExportFilterForPath(command.path.c_str());
    // The name is wanted for the report alone, so failing to find it gives a question mark and not
    // a failed export.
    if (lc::filtermgr::FmFilterEntry(FilterManagerHandle(), filterId, &filter) != lc::kNoErr)
        filter.name = "?";
    std::size_t characters = 0;
    StoryStorage* storage = nullptr;
    // ctx is a copy taken before the export, so it is filled again before the story is opened.
    GetPubContext(&ctx);
    // Just for the count in the report: a story that cannot be opened now leaves the count at 0,
    // and the file already written stands.
    if (OpenStoryStorage(&ctx, m_placedStory, 0, &storage) == lc::kNoErr) {
        characters = StoryCharCount(storage);
        lc::IgnoreCode(CloseStoryStorage(storage), "read only");
    }
    m_out << "  export: " << characters << " characters through " << filter.name << " into "
          << command.path << '\n';
    TellCurrent("export");
    return true;
}

// Places a file without a mouse: the file is loaded as for the cursor, and the columns a user
// would click are found and filled here. A text ends as composed blocks, a graphic as a new object
// on the page.
bool Session::RunPlace(const ScriptCommand& command)
{
    if (!PubOpen())
        return Failed(command, "no publication is open");
    if (FilterManagerHandle() == 0 && !Checked(command, InitFilterManager()))
        return false;

    // The file placed as File > Place places it: a new story in the loaded text cursor.
    _FILESPEC spec{};
    // A path that fills the buffer is refused, as the copy below takes size + 1 bytes to bring the
    // NUL along.
    if (command.path.size() >= sizeof spec.path)
        return Failed(command, "the path is too long: " + command.path);
    std::memcpy(spec.path, command.path.c_str(), command.path.size() + 1);
    std::int16_t tool = kToolPointer;
    PLACEREQ request = NewPlaceRequest(&spec, tool);
    // Asks for the context anew at each call, so the two counts are of the page as it is before
    // and after the file is placed.
    auto pageObjectCount = [] {
        PUBCONTEXT page{};
        GetPubContext(&page);
        return page.pageObjects ? FSGetListElementCount(page.pageObjects) : 0u;
    };
    const std::uint32_t objectsBefore = pageObjectCount();
    if (!Checked(command, PlaceFileIntoPub(&request)))
        return false;
    // The story's number is read and the pending place cleared at once, with the pointer tool
    // back: the flow below does what a click with the loaded cursor would do, and nothing must
    // stay waiting for one.
    const std::int32_t storyId = ThePendingPlace().storyId;
    ThePendingPlace() = PendingPlace{};
    CurrentToolState() = kToolPointer;
    if (storyId == -1) {
        // A graphic is placed at once, at the first column, as a new page object.
        const std::uint32_t objectsAfter = pageObjectCount();
        // Neither a story nor a new object: the file was read without an error but gave nothing to
        // show.
        if (objectsAfter <= objectsBefore)
            return Failed(command, command.path + " gave no story and no graphic");
        m_out << "  place: a graphic from " << command.path << '\n';
        TellCurrent("place");
        return true;
    }
    // Remembered together with the store for a later export, even if the flow below fails.
    m_placedStory = storyId;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    m_placedStore = ctx.store;
    StoryStorage* storage = nullptr;
    std::size_t textSize = 0;
    GetPubContext(&ctx);
    if (OpenStoryStorage(&ctx, storyId, 0, &storage) == lc::kNoErr) {
        textSize = StoryCharCount(storage);
        lc::IgnoreCode(CloseStoryStorage(storage), "read only");
    }

    // The first free column of the current spread, then autoflow; with columns=N the page's
    // own N columns one after the other, and no page turned.
    if (command.placeColumns > 0) {
        // With columns=N both sides of the spread get N column guides between their flow margins.
        // A side is marked as having its own layout only when SpreadColumnGuides reports success
        // for it.
        CurrentPubChange g;
        for (int side = 0; side < 2; ++side) {
            const ShortRect m = FlowSideMargins(side);
            if (SpreadColumnGuides(&g->page, side, static_cast<std::uint16_t>(command.placeColumns), 240,
                                   m.left, m.right))
                SetPageOwnLayout(&g->page, side, 1);
        }
    }
    ShortRect column{};
    // Returns 0 when a column was found. The first call passes true, the later ones in the loop
    // false with the column just filled, from which the search goes on.
    if (FindNextFlowColumn(&column, true, false) != 0)
        return Failed(command, "the current page has no free column");
    if (command.placeColumns > 0) {
        // This branch composes directly and does not go through FlowPlacedStory, so the story is
        // marked as placed here.
        if (!Checked(command, MarkStoryPlaced(storyId)))
            return false;
        // One column, one text block: block is both the number of the column being filled and the
        // block composition starts from. The limit of twice kFlowMaxColumns ends the loop even if
        // the text would go on.
        for (std::int32_t block = 0; block < 2 * kFlowMaxColumns; ++block) {
            if (!Checked(command, RecomposeStoryFrom(storyId, block, &column)))
                return false;
            SEGMENT last{};
            // The last block tells whether text is left. The loop goes on only while it is marked
            // kThreadOverset and another column is free; the search for the column comes last in
            // the test because it overwrites column.
            const std::int32_t at = FindLastStoryTextBlock(storyId);
            GetPubContext(&ctx);
            if (at < 0 || FSReadBytes(ctx.pageObjects, at, 1, &last) != lc::kNoErr ||
                last.text.option41 != kThreadOverset || FindNextFlowColumn(&column, false, false) != 0)
                break;
        }
    } else if (!Checked(command, FlowPlacedStory(storyId, 0, &column, nullptr))) {
        return false;
    }

    // What composition made of it.
    GetPubContext(&ctx);
    if (!Checked(command, OpenStoryStorage(&ctx, storyId, 0, &storage)))
        return false;
    // The characters the blocks took up are compared with the story's length: blocks of 400 and
    // 300 out of 900 make 700, and "(text left over)" is added.
    std::int64_t placed = 0;
    const std::int32_t blocks = BlockRecordCount(storage);
    for (std::int32_t i = 0; i < blocks; ++i) {
        StoryBlockRecord block{};
        if (ReadBlockRecord(storage, i, &block) != lc::kNoErr)
            break;
        placed += block.charCount;
    }
    const std::int32_t lines = LineRecordCount(storage);
    lc::IgnoreCode(CloseStoryStorage(storage), "read only");
    m_out << "  place: " << textSize << " characters into " << blocks << " text blocks, "
          << lines << " lines"
          << (placed < static_cast<std::int64_t>(textSize) ? " (text left over)" : "")
          << '\n';
    TellCurrent("place");
    return true;
}

void Session::RunList()
{
    // The word struct is needed: PubWindow is also the name of a function, used in RunRender, and
    // the bare name would mean the function.
    for (const struct PubWindow& window : ThePubWindows()) {
        const DocumentState* state = PubWindowState(window);
        // Comparing addresses is enough, because PubWindowState returns CurrentPub() itself for
        // the current window and the stored copy for another. A window without a state gives null,
        // which is not the current one.
        const bool current = state == &CurrentPub();
        m_out << "  " << window.id << (current ? " * " : "   ")
              << (state ? Describe(*state) : std::string("(no state)")) << '\n';
    }
    m_out << "  " << OpenCount() << '\n';
}

namespace {

// 1440 twips to the inch divided by 72 points.
constexpr double kTwipsPerPoint = 20.0;
// Stroke weights are kept in 1/64 of a page unit.
constexpr double kWeightPerPoint = kTwipsPerPoint * 64.0;

// Rounds to the nearest twip. The cast cuts towards zero, so the half is added on the side of the
// sign: 10.03 points are 200.6 and give 201, -10.03 gives -201. The result has 16 bits, which hold
// about 1638 points either way.
std::int16_t Twips(double points)
{
    return static_cast<std::int16_t>(points * kTwipsPerPoint + (points < 0 ? -0.5 : 0.5));
}

// The value of a shape option, or `otherwise` when the command does not give it.
double OptionOf(const ScriptCommand& command, const char* name, double otherwise)
{
    // The first match counts when an option is given twice.
    for (const auto& [option, value] : command.shapeOptions)
        if (option == name)
            return value;
    return otherwise;
}

// Works with -1 as the value for "not given" because ParseShape accepts no negative option. A
// colour given by name is not among the options, so it is not found here.
bool HasOption(const ScriptCommand& command, const char* name)
{
    return OptionOf(command, name, -1) >= 0;
}

// box and rbox share a kind; the rounded corners are added by ApplyShapeOptions.
std::uint8_t KindOfShape(const std::string& word)
{
    if (word == "line")
        return kSegKindLine;
    if (word == "ellipse")
        return kSegKindEllipse;
    if (word == "polygon")
        return kSegKindPolygon;
    return kSegKindBox;
}

// Sets the stroke, fill, colour and outline options of a new object.
void ApplyShapeOptions(const ScriptCommand& command, SEGMENT* seg, std::int32_t namedColour)
{
    const std::uint8_t kind = GetSegKind(*seg);
    // Script values go up to 1000 but these fields hold a byte, so larger ones are cut to 255.
    // Passing the field's present value as otherwise leaves it as the new record had it.
    auto byteOption = [&](const char* name, std::uint8_t otherwise) {
        return static_cast<std::uint8_t>(std::min(255.0, OptionOf(command, name, otherwise)));
    };
    const bool coloured = HasOption(command, "colour") || namedColour >= 0;
    // A colour given by name has been looked up by the caller and wins over a number; -1 in
    // namedColour means that no name was given.
    if (coloured)
        seg->attr4 = static_cast<std::uint16_t>(
            namedColour >= 0 ? namedColour : OptionOf(command, "colour", 0));
    // A percentage, so values above 100 count as 100.
    if (HasOption(command, "tint"))
        seg->attr224 = static_cast<std::uint16_t>(std::min(100.0, OptionOf(command, "tint", 100)));
    const bool weighted = HasOption(command, "weight");
    // 0.5 point gives 640 and 2 points give 2560; the half added rounds to the nearest unit. A
    // weight of 0 is stored as such, because weighted tells it from one not given.
    const auto weight =
        static_cast<std::uint32_t>(OptionOf(command, "weight", 0) * kWeightPerPoint + 0.5);
    switch (kind) {
    case kSegKindLine:
        seg->line.stroke32 = byteOption("style", seg->line.stroke32);
        if (weighted)
            seg->line.strokeWeight = weight;
        break;
    case kSegKindBox:
    case kSegKindEllipse:
        seg->box.stroke32 = byteOption("style", seg->box.stroke32);
        seg->box.fill = byteOption("fill", seg->box.fill);
        if (weighted)
            seg->box.strokeWeight = weight;
        // The corner option has an effect for rbox alone; on a plain box it is accepted and
        // ignored.
        if (command.shapeKind == "rbox")
            seg->box.corner = byteOption("corner", 3);
        // Closed shapes carry the colour in attr40 as well as in attr4, so both are set alike; a
        // line has attr4 alone set.
        if (coloured)
            seg->box.attr40 = seg->attr4;
        break;
    case kSegKindPolygon:
        seg->polygon.stroke32 = byteOption("style", seg->polygon.stroke32);
        seg->polygon.fill = byteOption("fill", seg->polygon.fill);
        if (weighted)
            seg->polygon.strokeWeight = weight;
        seg->polygon.outlineSelector = 0;
        // Without options a polygon gets five sides and no inset.
        seg->polygon.outline64 = byteOption("sides", 5);
        seg->polygon.outline65 = byteOption("inset", 0);
        if (coloured)
            seg->polygon.attr40 = seg->attr4;
        break;
    default:
        break;
    }
    if (HasOption(command, "wrap")) {
        // The standoff rectangle pushes text by the flow mode given.
        seg->wrapMode = kWrapModeRect;
        // The parser let through 1, 2, 4 and 8 only, so the cut to 255 does not come into play
        // here.
        seg->wrapOption = byteOption("wrap", 0);
        seg->wrapListId = -1;
    }
}

// The object just before `maskIndex` in the page's list is clipped by the object `maskKey`.
lc::ErrCode MaskPreviousObject(HSTORELIST list, std::int32_t maskIndex, std::int32_t maskKey)
{
    // The first object of the page has nothing before it to clip.
    if (maskIndex < 1)
        return lc::Fail(lc::kErrRefused);
    auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(list, maskIndex - 1, 0));
    if (!seg)
        return lc::Fail(lc::kErrRefused);
    seg->maskKey = maskKey;
    // The record was changed in place through a pointer, so both the list and its block are
    // marked; this must come before the release, while the list's current block is still the one
    // holding the record.
    FSSetListChanged(list);
    lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(list));
    // The release runs in any case, as the element would otherwise stay locked; its code is kept
    // only when nothing failed before it.
    if (lc::ErrCode released = FSReleaseElement(list); err == lc::kNoErr)
        err = released;
    return err;
}

// The object just before `frameIndex` in the page's list goes into the new shape `frameKey`,
// which becomes an empty frame first.
lc::ErrCode FramePreviousObject(PUBCONTEXT* ctx, std::int32_t frameIndex, std::int32_t frameKey)
{
    if (frameIndex < 1) {
        // Nothing drawn before it: an empty frame, waiting for what is placed into it.
        auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(ctx->pageObjects, frameIndex, 0));
        if (!seg)
            return lc::Fail(lc::kErrRefused);
        // The publication's settings go along as the source of the new frame's properties.
        lc::ErrCode err = MakeEmptyFrame(seg, &CurrentPub().settings);
        if (err == lc::kNoErr)
            err = MarkListDirty(ctx->pageObjects);
        if (lc::ErrCode released = FSReleaseElement(ctx->pageObjects); err == lc::kNoErr)
            err = released;
        return err;
    }
    SEGMENT previous;
    // Copied out before the frame is locked; only the key of this record is needed later.
    if (lc::ErrCode err = FSReadBytes(ctx->pageObjects, frameIndex - 1, 1, &previous);
        err != lc::kNoErr)
        return err;
    auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(ctx->pageObjects, frameIndex, 0));
    if (!seg)
        return lc::Fail(lc::kErrRefused);
    seg->frameFlags |= kFrameIsFrame;
    // The content key starts at -1, an empty frame, before AttachContentToFrame puts the previous
    // object into it.
    seg->contentKey = -1;
    FSSetListChanged(ctx->pageObjects);
    lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(ctx->pageObjects));
    if (lc::ErrCode released = FSReleaseElement(ctx->pageObjects); err == lc::kNoErr)
        err = released;
    // Called after the frame's record has been released and told the two objects by key, so no
    // pointer into the list is held while it changes the page.
    return err == lc::kNoErr ? AttachContentToFrame(ctx, frameKey, previous.key, true) : err;
}

}  // namespace

namespace {

// The index of the current publication's colour of that name, -1 when it has none.
std::int32_t ColourNamed(const std::string& name)
{
    const HSTORELIST index = CurrentPub().tempListHandles[kTempColorArray];
    bool found = false;
    std::int32_t value = -1;
    // No list, a failed search and a name that is not there all give -1. RunColour takes that for
    // a new colour, RunShape for an error.
    if (!index || FindNameValue(index, name.c_str(), &found, &value) != lc::kNoErr || !found)
        return -1;
    return value;
}

// The record a colour command defines.
ColorRecord DefinedColour(const ScriptCommand& command)
{
    // The record starts out zeroed and at most one byte less than the field is copied, so the name
    // ends in a NUL.
    ColorRecord r{};
    std::memcpy(r.name, command.colourName.data(),
                std::min(command.colourName.size(), sizeof r.name - 1));
    const double* v = command.colourValues;
    const auto byte = [](double x) { return static_cast<std::uint8_t>(std::lround(x)); };
    if (command.colourModel == "cmyk" || command.colourModel == "spot") {
        r.model = kColorModelCmyk;
        r.flags = WithColorKind(0, command.colourModel == "cmyk" ? kColorKindProcess
                                                                 : kColorKindSpot);
        for (int i = 0; i < 4; ++i) {
            // Percentages are stretched over 16 bits: 100 gives 65535, 50 gives 32767.5 and is
            // rounded to 32768.
            const auto c = static_cast<std::uint16_t>(std::lround(v[i] * 65535.0 / 100.0));
            // components is an array of bytes, so each 16-bit ink takes two of them, at 0, 2, 4
            // and 6; the same value goes into definitionCmyk as a number.
            std::memcpy(r.components + 2 * i, &c, sizeof c);
            r.definitionCmyk[i] = c;
        }
    } else if (command.colourModel == "rgb") {
        // Colours given by RGB or L*a*b* are spot colours, each printing its own plate.
        r.flags = WithColorKind(0, kColorKindSpot);
        r.model = kColorModelRgb;
        for (int i = 0; i < 3; ++i)
            r.components[i] = byte(v[i]);
    } else {
        r.flags = WithColorKind(0, kColorKindSpot);
        r.model = kColorModelLab;
        // L* from 0 to 100 is stretched over a byte, 50 becoming 128. a* and b* are moved up by
        // 128, so that -128 is 0, neutral is 128 and 127 is 255.
        r.components[0] = byte(v[0] * 255.0 / 100.0);
        r.components[1] = byte(v[1] + 128.0);
        r.components[2] = byte(v[2] + 128.0);
    }
    return r;
}

}  // namespace

// Defines a colour, or confirms one that is there with the same definition, so that a script may
// repeat the command. An existing colour is not redefined.
bool Session::RunColour(const ScriptCommand& command)
{
    if (!PubOpen())
        return Failed(command, "no publication is open");
    const DocumentState& state = CurrentPub();
    NameList names{};
    names.list = state.tempListHandles[kTempColorArray];
    if (!state.colors || !names.list)
        return Failed(command, "the publication's colour list is not open");
    ColorRecord r = DefinedColour(command);
    std::int32_t index = ColourNamed(command.colourName);
    ColorRecord stored{};
    // The second call needs the record as the first one completed it; a failure of the first keeps
    // the colour from being added.
    if (index < 0) {
        // A new colour gets its colour-engine entry and the values the engine works out.
        if (!Checked(command, ConvertNewColor(&r, state.inks)) ||
            !Checked(command, AddNamedColor(state.colors, state.inks, &names, r, false)))
            return false;
        // Looked up again by name, which gives the index under which the new colour was filed.
        index = ColourNamed(command.colourName);
    }
    if (index < 0 || FSReadBytes(state.colors, index, 1, &stored) != lc::kNoErr)
        return Failed(command, "the colour is not in the list");
    // Compares the stored record with the wanted one. For a colour that was there before, this is
    // what refuses a different definition under the same name.
    if (!ColorsEqual(stored, r))
        return Failed(command, "the publication has a colour of that name defined otherwise");
    std::uint32_t rgb = 0;
    if (!Checked(command, GetColorRGB(static_cast<std::int16_t>(index), 100, &rgb)))
        return false;
    // Red is in the lowest byte: 0x0000FF is shown as 255 0 0.
    m_out << "  colour: " << command.colourName << " is colour " << index << ", screen "
          << (rgb & 0xFF) << ' ' << ((rgb >> 8) & 0xFF) << ' ' << ((rgb >> 16) & 0xFF) << '\n';
    return true;
}

bool Session::RunShape(const ScriptCommand& command)
{
    if (!PubOpen())
        return Failed(command, "no publication is open");
    // Looked up before the object is made, so an unknown colour name leaves the page as it was.
    std::int32_t colour = -1;
    if (!command.shapeColourName.empty() &&
        (colour = ColourNamed(command.shapeColourName)) < 0)
        return Failed(command, "the publication has no colour " + command.shapeColourName);
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    // From the top left corner of the first page on show.
    const DocumentState& state = CurrentPub();
    // A script gives its positions from the page's corner, while the records use the coordinates
    // of the spread; this rectangle supplies the offset. The left page is taken unless it is
    // absent.
    const ShortRect page = state.leftPageAbsent == 0 ? state.settings.leftPage
                                                     : state.settings.rightPage;
    const double* b = command.shapeBounds;
    // With the page's left edge at 100 twips, an X of 72 points becomes 100 + 1440 = 1540.
    const auto at = [](std::int16_t origin, double points) {
        return static_cast<std::int16_t>(origin + Twips(points));
    };
    // Width and height are added to the position in points before the conversion, so the far edge
    // is rounded once.
    const ShortRect bounds(at(page.left, b[0]), at(page.top, b[1]), at(page.left, b[0] + b[2]),
                           at(page.top, b[1] + b[3]));
    const std::uint8_t kind = KindOfShape(command.shapeKind);
    const bool mask = HasOption(command, "mask");
    // This and the frame test come before NewSegmentRecord, so a refused combination draws
    // nothing.
    if (mask && kind == kSegKindLine)
        return Failed(command, "a line cannot be a mask");
    const bool frame = HasOption(command, "frame");
    if (frame && (kind == kSegKindLine || mask))
        return Failed(command, "a frame is a box, an ellipse or a polygon, and no mask");
    SEGMENT* seg = nullptr;
    if (!Checked(command, NewSegmentRecord(&ctx, 0, kind, &bounds, &seg)))
        return false;
    ApplyShapeOptions(command, seg, colour);
    // Key and index are read while the record is still locked; after the unlock below seg must not
    // be used.
    const std::int32_t key = seg->key;
    const std::int32_t index = FSCurrentIndex(ctx.pageObjects);
    lc::ErrCode err = MarkListDirty(ctx.pageObjects);
    // Unlocked even when marking the list failed, and done before the next steps, which lock
    // records of the same list themselves.
    if (lc::ErrCode unlock = UnlockListRecord(ctx.pageObjects); err == lc::kNoErr)
        err = unlock;
    // The mask and frame steps work on the new object's neighbour at index - 1, so they rely on
    // the object just made being found at index.
    if (err == lc::kNoErr && mask)
        err = MaskPreviousObject(ctx.pageObjects, index, key);
    if (err == lc::kNoErr && frame)
        err = FramePreviousObject(&ctx, index, key);
    if (err == lc::kNoErr && HasOption(command, "wrap")) {
        // The text blocks under the new object are wrapped around it.
        SEGMENT drawn;
        // Read back and not kept from before, as the frame step may have changed the record since.
        err = FSReadBytes(ctx.pageObjects, index, 1, &drawn);
        if (err == lc::kNoErr)
            err = RewrapAfterChange(&drawn, true, true);
    }
    if (!Checked(command, err))
        return false;
    if (HasOption(command, "wrap"))
        m_out << "  shape: text wrap areas: " << WrapAreas() << '\n';
    TellCurrent("shape");
    return true;
}

bool Session::RunResize(const ScriptCommand& command)
{
    if (!PubOpen())
        return Failed(command, "no publication is open");
    const HSTORELIST page = CurrentPub().pageObjects;
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(page));
    if (command.object > count)
        return Failed(command, "the current page has " + Plural(count, "object", "objects"));
    const std::int32_t index = command.object - 1;
    // Rounded to whole twips in 32 bits: the largest movement the parser lets through, 3200
    // points, is 64000 twips.
    const auto move = [](double points) {
        return static_cast<std::int32_t>(std::lround(points * kTwipsPerPoint));
    };
    // The handle code was chosen by the parser. The movement applies to that handle, and the
    // opposite side is a matter for the transform.
    const lc::ErrCode err = ResizeObjectByHandle(page, index, command.handle, move(command.move[0]),
                                                 move(command.move[1]), CurrentToolState());
    // The handle transform's own refusals; nothing was changed.
    switch (err) {
    case kXformOutOfRange:
        return Failed(command, "refused: the object would leave the 16-bit page space or the "
                               "pasteboard; nothing changed");
    case kXformTooSmall:
        return Failed(command, "refused: the object would be too small or turned inside out; "
                               "nothing changed");
    case kXformTooLarge:
        return Failed(command, "refused: the object would be too large; nothing changed");
    default:
        break;
    }
    // The three refusals have been told in words above; other codes, and the success, go the
    // common way.
    if (!Checked(command, err))
        return false;
    SEGMENT seg;
    if (!Checked(command, FSReadBytes(page, index, 1, &seg)))
        return false;
    // Read back from the page, so the line shows the bounds as stored and not the ones asked for.
    const ShortRect b = seg.bounds;
    m_out << "  resize: object " << command.object << " now spans " << b.left << ' ' << b.top
          << ' ' << b.right << ' ' << b.bottom << " twips; text wrap areas: " << WrapAreas()
          << '\n';
    return true;
}

namespace {

constexpr char kRenderWindowClass[] = "LcPubRenderWindow";
// Fixed, so that an image has the same size in pixels whatever the resolution of the user's
// screen.
constexpr int kScreenDpi = 96;
constexpr int kRenderMargin = 24;   // pixels of pasteboard around the spread

// The window procedure of the off-screen picture. PaintPubWindow draws into the window set with
// SetPubWindow, so RunRender sets that before it asks for the paint.
LRESULT RenderWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        lc::IgnoreCode(PaintPubWindow(), "what fails to draw is drawn as a placeholder");
        return 0;
    }
    if (message == WM_ERASEBKGND)
        return 1;   // the paint fills the whole area itself
    return DefWindowProcA(window, message, wParam, lParam);
}

// Device pixels of a length in twips at `percent` on the screen.
int ToPixels(int twips, int percent)
{
    // An inch, 1440 twips, gives 96 pixels at 100 percent and 48 at 50; a page 12240 twips wide
    // gives 816.
    return static_cast<int>(std::lround(twips * static_cast<double>(kScreenDpi) * percent /
                                        (1440.0 * 100.0)));
}

}  // namespace

namespace {

// The command's options over the stored print settings.
void ApplyPrintChoices(PRINTREC* record, const void* context)
{
    // The callback gets its choices through the untyped context, which must point to a
    // PrintChoices. What the command does not mention keeps its stored value.
    const PrintChoices& c = *static_cast<const PrintChoices*>(context);
    if (!c.pages.empty()) {
        // The flag for all pages is cleared, or the range given would have no effect.
        record->jobFlags &= static_cast<std::uint16_t>(~kJobAllPages);
        SetRecordText(record->pageRanges, c.pages.c_str());
    }
    if (c.odd || c.even) {
        // Both bits are cleared first; a stored odd would otherwise stay set beside a new even.
        record->jobFlags &= static_cast<std::uint16_t>(~(kJobOddPages | kJobEvenPages));
        record->jobFlags |= c.odd ? kJobOddPages : kJobEvenPages;
    }
    if (c.twoSided)
        record->jobFlags |= kJobDuplex;
    if (c.copies > 0) {
        // The program makes the copies, so that each is in the file.
        record->copies = c.copies;
        record->jobFlags |= kJobProgramCopies;
    }
    if (c.thumbnails > 0) {
        record->jobFlags |= kJobThumbnails;
        record->thumbnailsPerSheet = c.thumbnails;
    }
    // Tiling is switched on and its manual form off, so the tiles are laid out without stored
    // manual positions.
    if (c.tile)
        record->jobFlags = static_cast<std::uint16_t>((record->jobFlags | kJobTiling) &
                                                      ~kJobManualTiling);
    if (c.marks)
        record->outputFlags |= kOutputPrinterMarks;
    if (c.negative)
        record->outputFlags |= kOutputPrintNegative;
    // Separation on the host: no composite, and the four process plates switched on. With spots
    // the loop does not run, and the plate bits the stored settings may have are cleared.
    if (c.separations) {
        record->outputFlags &= static_cast<std::uint16_t>(~kOutputComposite);
        record->colorFlags &= static_cast<std::uint16_t>(~kColorOption200);
        for (int ink = 0; ink < 4 && !c.spotPlatesOnly; ++ink)
            record->outputFlags |= ProcessPlateBit(ink);
        if (c.spotPlatesOnly)
            record->outputFlags &= static_cast<std::uint16_t>(~kOutputProcessPlates);
    }
    // Comes after the host separations, so when a command names both, kColorOption200 ends up set.
    if (c.printerSeparations) {
        record->outputFlags &= static_cast<std::uint16_t>(~kOutputComposite);
        record->colorFlags |= kColorOption200;
    }
    // Compared with 0 and not tested for being set, because mode=0 is a real choice and -1 means
    // none. The old mode bits are masked out before the new ones go in.
    if (c.mode >= 0)
        record->fileFlags = static_cast<std::uint16_t>(
            (record->fileFlags & ~kFileModeMask) | kFileToFile | c.mode);
}

}  // namespace

bool Session::RunPrint(const ScriptCommand& command)
{
    if (!PubOpen())
        return Failed(command, "no publication is open");
    // The outlines of the drawn objects come from the graphics engine.
    if (lc::ErrCode err = StartEngineSession(); err != lc::kNoErr)
        return Failed(command, "failed: " + lc::devtools::DescribeEngineFailure(err));
    const DocumentState& state = CurrentPub();
    // The procsets come from the resource library, and files beside it override them.
    const std::string library = CodePageLibraryPath();
    HMODULE module = 0;
    if (library.empty() || ResLoadModuleFile(library.c_str(), &module) != lc::kNoErr)
        return Failed(command, "cannot load the resource library " + library);
    // job.prologFolder points into this string, so it has to live until the job has been written.
    const std::string folder = std::filesystem::path(library).parent_path().string();
    const _FILESPEC* spec = FSGetFileSpec(state.store);
    // A copy or an untitled publication has no file of its own; the job then carries the title
    // "untitled" and a null file.
    const bool ownFile = spec && (spec->flags & kSpecNoOwnFile) == 0 && spec->path[0] != '\0';
    PostScriptJob job;
    job.title = "untitled";
    job.file = ownFile ? spec->path : nullptr;
    job.codePage = lc::GetCurCodePage();
    job.prologFolder = folder.c_str();
    // Kept so that the resource library in use before can be put back, whatever the outcome of the
    // job.
    const HMODULE previous = lc::GetResourceLibrary();
    lc::SetResourceModules(module, lc::GetProgramModule());
    PrintJobReport report;
    // The choices are passed as a callback with a pointer into the command, which stays alive
    // throughout the call.
    const PrintRecordEdit edit{&ApplyPrintChoices, &command.print};
    const lc::ErrCode err = PrintStoredSettingsToFile(state.store, state.settings, job,
                                                      command.path.c_str(), edit, &report);
    // Put back before the module is freed, as the lookup would otherwise still point to an
    // unloaded library. Both steps come before the code is tested, so a failed job is tidied up as
    // well.
    lc::SetResourceModules(previous, lc::GetProgramModule());
    lc::IgnoreCode(ResFreeModule(module), "the job has been written");
    if (!Checked(command, err))
        return false;
    m_out << "  print: " << Plural(static_cast<int>(report.sheets), "page", "pages");
    if (report.files != 1)
        m_out << " in " << Plural(static_cast<int>(report.files), "file", "files");
    m_out << " to " << command.path << '\n';
    // A warning is told but does not fail the command, since the file has been written.
    if (report.warning == kWarnFontSubstituted)
        m_out << "  warning: a font was printed in place of one neither the printer has nor "
                 "the job could send\n";
    else if (report.warning != 0)
        m_out << "  warning: the graphic renderer reported " << report.warning << '\n';
    return true;
}

// Draws the spread through the normal window painting: a window of the picture's size is made, the
// view and the publication window are pointed at it for one paint, and its content is saved.
// Everything borrowed is put back before the result is tested.
bool Session::RunRender(const ScriptCommand& command)
{
    if (!PubOpen())
        return Failed(command, "no publication is open");
    // The engine is loaded here, the first time: a failure names the library looked for.
    if (lc::ErrCode err = StartEngineSession(); err != lc::kNoErr)
        return Failed(command, "failed: " + lc::devtools::DescribeEngineFailure(err));
    // The pages on show: the first and last of the spread.
    const DocumentState& state = CurrentPub();
    // With one page on show first and last are the same rectangle; with two they are left and
    // right, and the picture spans both.
    const ShortRect first =
        state.leftPageAbsent == 0 ? state.settings.leftPage : state.settings.rightPage;
    const ShortRect last =
        state.rightPagePresent == 0 ? state.settings.leftPage : state.settings.rightPage;
    const int left = std::min(first.left, last.left);
    const int top = std::min(first.top, last.top);
    // Measured at the wanted percentage without the margin, which is added on both sides: 816
    // pixels of page make a picture 864 wide.
    const int width = ToPixels(std::max(first.right, last.right) - left, command.percent);
    const int height = ToPixels(std::max(first.bottom, last.bottom) - top, command.percent);

    WNDCLASSA wc{};
    wc.lpfnWndProc = RenderWindowProc;
    wc.lpszClassName = kRenderWindowClass;
    RegisterClassA(&wc);   // once a process; later calls find it registered
    // A popup without a border has a client area as large as the window, so the sizes given are
    // those of the picture. It must be visible, because Windows sends no paint message to a hidden
    // window.
    const HWND window = CreateWindowExA(0, kRenderWindowClass, "render", WS_POPUP | WS_VISIBLE, 0,
                                        0, width + 2 * kRenderMargin, height + 2 * kRenderMargin,
                                        0, 0, 0, nullptr);
    if (window == 0)
        return Failed(command, "no window to draw into");

    // A copy and not a reference, because SetViewTransform replaces the view in the state that
    // this refers to.
    const ViewTransform previous = state.view;
    // The scale is the inverse of the percentage in 1/256, rounded: 100 percent gives 256, 200
    // gives 128, 50 gives 512. The two origins put the top left corner of the spread one margin
    // inside the window.
    const ViewRecord view{kScreenDpi,
                          kScreenDpi,
                          1440,
                          1440,
                          static_cast<std::int16_t>((25600 + command.percent / 2) / command.percent),
                          static_cast<std::int16_t>(kRenderMargin - ToPixels(left, command.percent)),
                          static_cast<std::int16_t>(kRenderMargin - ToPixels(top, command.percent))};
    lc::ErrCode err = SetViewTransform(view) ? lc::kNoErr : lc::Fail(lc::kErrRefused);
    // True only when the colour arrays were opened here, so that the close below pairs with a
    // successful open.
    const bool colorsOpen = err == lc::kNoErr && (err = OpenColorArrays(true, false)) == lc::kNoErr;
    const HWND previousWindow = PubWindow();
    if (err == lc::kNoErr) {
        // Must come before UpdateWindow, whose paint looks up the publication window.
        SetPubWindow(window);
        InvalidateRect(window, nullptr, TRUE);
        // Sends the paint message at once and returns after it has been handled, so the drawing is
        // complete when SaveWindowPng reads the window.
        UpdateWindow(window);
        err = lc::win::SaveWindowPng(window, command.path.c_str());
        SetPubWindow(previousWindow);
    }
    if (colorsOpen)
        CloseColorArrays(true, false);
    // The window and the view are dealt with before the code is tested, so a failure does not
    // leave the publication with the picture's view.
    DestroyWindow(window);
    CurrentPubChange()->view = previous;
    if (!Checked(command, err))
        return false;
    m_out << "  render: " << command.path << ", " << width + 2 * kRenderMargin << " x "
          << height + 2 * kRenderMargin << " pixels at " << command.percent << " %\n";
    return true;
}

namespace {

// The hyper-content source of object n (from 1) of the current page; false when there is none.
bool ObjectSourceOf(std::int32_t n, LCLinkRef* source)
{
    const HSTORELIST page = CurrentPub().pageObjects;
    // Objects are counted from 1 here as in the scripts; a number past the end gives false, like a
    // record that cannot be read.
    if (n < 1 || n > static_cast<std::int32_t>(FSGetListElementCount(page)))
        return false;
    SEGMENT seg;
    if (FSReadBytes(page, n - 1, 1, &seg) != lc::kNoErr)
        return false;
    *source = {GetSegKind(seg), seg.key, -1};
    return true;
}

// Spells a kind as its four letters, the highest byte first: 0x4859504C gives HYPL.
std::string KindName(std::uint32_t kind)
{
    std::string name(4, ' ');
    for (int i = 0; i < 4; ++i)
        name[i] = static_cast<char>(kind >> (24 - 8 * i));
    return name;
}

}  // namespace

// A hyperlink from object M to an anchor on object N, made as a plug-in would: through a client
// of the hyper-content manager (program interface 107).
bool Session::RunLink(const ScriptCommand& command)
{
    if (!PubOpen())
        return Failed(command, "no publication is open");
    LCLinkRef anchorAt{};
    LCLinkRef linkAt{};
    // With a URL the parser has set command.object to -1, so no anchor object is looked up and
    // anchorAt stays empty.
    const bool toUrl = !command.url.empty();
    if ((!toUrl && !ObjectSourceOf(command.object, &anchorAt)) ||
        !ObjectSourceOf(command.linkObject, &linkAt))
        return Failed(command, "the current page has no such object");
    const LCHyperContentManager* hcm = LCGetHyperContentManager();
    if (!hcm)
        return Failed(command, "the hyper-content manager is not registered");
    // Registered under a code and a name; the same pair is used below to delete it.
    LCHcmClient* client = nullptr;
    if (!Checked(command, hcm->createClient(LCCharCode("LPUB"), "lcpub", nullptr, &client)))
        return false;
    std::uint32_t anchor = 0;
    std::uint32_t destination = 0, hyperlink = 0, stor = 0;
    lc::ErrCode err = lc::kNoErr;
    if (toUrl) {
        // Made by the hyperlink's creation below, by its name.
    } else if (hcm->client->classifySource(client, &anchorAt, &destination, &hyperlink, &stor) ==
                   lc::kNoErr &&
               destination != 0) {
        // The object is an anchor already, so it is reused; a second link to the same object leads
        // to the same anchor.
        anchor = destination;
    } else {
        auto request = std::make_unique<LCItemRequest>();
        *request = LCItemRequest{};
        // Makes the anchor item on object N; its id comes back in anchor and is what the hyperlink
        // below is aimed at.
        request->kind = LCCharCode("PUBI");
        request->source = anchorAt;
        err = hcm->client->createItem(client, request.get(), &anchor);
    }
    std::uint32_t link = 0;
    // Skipped when the anchor could not be made, as there would be nothing to lead to; err then
    // carries that failure to the test below.
    if (err == lc::kNoErr) {
        auto request = std::make_unique<LCItemRequest>();
        *request = LCItemRequest{};
        request->kind = LCCharCode("HYPL");
        request->source = linkAt;
        request->targetMode = toUrl ? kLCTargetByName : kLCTargetById;
        // An untyped pointer whose meaning follows targetMode: the text of the URL by name, or the
        // address of the anchor's id. Both stay valid through the call.
        request->target = toUrl ? static_cast<const void*>(command.url.c_str()) : &anchor;
        err = hcm->client->createItem(client, request.get(), &link);
    }
    // Deleted before the code is tested, so that a failed link does not leave the client
    // registered for the next command.
    lc::IgnoreCode(hcm->deleteClient(LCCharCode("LPUB"), "lcpub"), "made just now");
    if (!Checked(command, err))
        return false;
    if (toUrl)
        m_out << "  link: hyperlink " << link << " on object " << command.linkObject
              << " leads to " << command.url << '\n';
    else
        m_out << "  link: hyperlink " << link << " on object " << command.linkObject
              << " leads to anchor " << anchor << " on object " << command.object << '\n';
    return true;
}

// Every item of the current publication's hyper-content: id, kind, name, source, partners.
bool Session::RunLinks(const ScriptCommand& command)
{
    if (!PubOpen())
        return Failed(command, "no publication is open");
    const HcmContext* context = CurrentContext();
    // Without a context there are no items, and the command answers "0 items" and succeeds.
    const std::size_t count = context ? context->Count() : 0;
    for (std::size_t i = 0; i < count; ++i) {
        const HcmItem& item = *context->At(i);
        m_out << "  " << item.id << ' ' << KindName(item.kind) << " \"" << item.name << "\" on "
              << item.source.kind << ' ' << item.source.key << ' ' << item.source.id << " ->";
        // The ids after the arrow are the items this one refers to; an item without partners ends
        // at the arrow.
        for (const HcmItem* partner : item.Refs())
            m_out << ' ' << partner->id;
        m_out << '\n';
    }
    m_out << "  " << count << (count == 1 ? " item" : " items") << '\n';
    return true;
}
