#include "devtools/lcpub/Session.h"

#include "devtools/lcpub/PubWindows.h"
#include "devtools/lcpub/StartUp.h"

#include "foundation/Geometry.h"
#include "store/AppDefaults.h"
#include "store/DefaultsRecord.h"
#include "store/NewOpen.h"
#include "store/ObjectRecords.h"
#include "store/OpenPubList.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/SaveClose.h"
#include "store/Segment.h"
#include "store/Services.h"
#include "store/StorageCallbacks.h"

#include "compose/ComposedRecords.h"
#include "compose/Recompose.h"
#include "text/Story.h"
#include "text/StoryEdit.h"
#include "tools/Autoflow.h"

#include "platform/plugmgr/EventDispatch.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

namespace {

std::int32_t OnEvent(std::int32_t event, void*, void*)
{
    TraceEvent(event);
    return 0;
}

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
    const _FILESPEC* spec = FSGetFileSpec(state.store);
    std::string name = "untitled";
    if (spec && (spec->flags & kSpecNoOwnFile) == 0)
        name = spec->path;
    else if (spec && spec->path[0] != '\0')
        name += " (a copy of " + std::string(spec->path) + ")";
    name += ", " + Plural(state.settings.pageCount, "page", "pages");
    if (state.pageObjects != 0)
        name += ", " +
                Plural(static_cast<std::int32_t>(FSGetListElementCount(state.pageObjects)),
                       "object", "objects") +
                " on page " + std::to_string(state.settings.currentPage);
    if (state.store != 0 && FSHasChanges(state.store))
        name += ", changed";
    return name;
}

std::string Alerts(const ScriptedUser& user)
{
    std::string text;
    for (const auto& [message, reason] : user.alerts) {
        text += text.empty() ? " (alert " : ", alert ";
        text += std::to_string(message);
        if (reason != 0)
            text += " with code " + std::to_string(reason);
    }
    return text.empty() ? text : text + ")";
}

bool PubOpen()
{
    return TheToolState() != 1 && CurrentPub().store != 0 && CountPubWindows() > 0;
}

}  // namespace

Session::Session(std::ostream& out, std::ostream& err) : m_out(out), m_err(err) {}

Session::~Session()
{
    if (m_started)
        static_cast<void>(Finish());
}

bool Session::Start(const Options& options)
{
    SetTraceStream(&m_out, options.events);
    SetDefaultsFilePath(options.defaultsFile);
    TheToolState() = 1;
    TheScriptedUser() = ScriptedUser{};
    auto fail = [&](const std::string& why, lc::ErrCode err) {
        m_err << "lcpub: " << why << " (code " << err << ")\n";
        if (m_listener != 0)
            lc::IgnoreCode(LCRemoveEventListener(m_listener), "start-up failed");
        m_listener = 0;
        DiscardAppDefaults();
        DestroyOpenPubList();
        if (m_defaultsStore)
            lc::IgnoreCode(FSCloseStore(m_defaultsStore, 1), "start-up failed");
        m_defaultsStore = 0;
        *CurrentPubChange() = DocumentState{};
        UnregisterAllServices();
        lc::IgnoreCode(UnregisterStorageCallbacks(), "start-up failed");
        return false;
    };

    if (lc::ErrCode err = RegisterLcPubServices(); err != lc::kNoErr)
        return fail("the services cannot be registered", err);
    if (const std::vector<MissingService> missing = ListUnregisteredServices(); !missing.empty())
        return fail(std::string("the service ") + missing.front().provider + "." +
                        missing.front().entry + " is not registered",
                    kErrServiceMissing);
    if (lc::ErrCode err = RegisterStorageCallbacks(); err != lc::kNoErr)
        return fail("the storage callbacks cannot be registered", err);
    if (lc::ErrCode err = CreateDefaultsStore(&m_defaultsStore); err != lc::kNoErr)
        return fail("the defaults store cannot be made", err);
    *CurrentPubChange() = DocumentState{};
    CurrentPubChange()->defaultsStore = m_defaultsStore;
    if (lc::ErrCode err = CreateOpenPubList(); err != lc::kNoErr)
        return fail("the list of open publications cannot be made", err);
    DefaultsLoadReport report;
    if (lc::ErrCode err = LoadAppDefaults(&CurrentPubChange()->settings, &report);
        err != lc::kNoErr)
        return fail("the application defaults cannot be loaded", err);
    if (report.source == DefaultsSource::BuiltInFileSetAside) {
        m_err << "lcpub: the defaults file " << options.defaultsFile
              << " is damaged or cannot be read (code " << report.fileCode
              << "): the built-in defaults are used; ";
        if (report.keptAs[0] != '\0')
            m_err << "the file is kept as " << report.keptAs << "\n";
        else
            m_err << "the file could not be set aside and is not written over in this run\n";
    }
    if (lc::ErrCode err = LCAddEventListener(&OnEvent, nullptr, &m_listener); err != lc::kNoErr)
        return fail("the plug-in events cannot be listened to", err);
    m_started = true;
    return true;
}

bool Session::Finish()
{
    if (!m_started)
        return true;
    m_started = false;
    std::int16_t& toolState = TheToolState();
    // What the shutdown shows is told under a line of its own.
    m_out << "> end of the script";
    if (const std::int16_t open = CountPubWindows(); open > 0) {
        m_out << ": " << Plural(open, "publication", "publications") << " closed without saving\n";
        for (std::int16_t i = 0; i < open && CountPubWindows() > 0; ++i)
            DiscardPub(&toolState);
    } else {
        m_out << '\n';
    }
    TheScriptedUser() = ScriptedUser{};
    lc::IgnoreCode(static_cast<lc::ErrCode>(SetAppDefaults(&CurrentPubChange()->settings)),
                   "whether the file was written is read from the changed flag");
    const bool written = GetAppDefaultsLists().changed == 0;
    if (!written)
        m_err << "lcpub: the defaults file " << DefaultsFilePath()
              << " could not be written" << Alerts(TheScriptedUser()) << "\n";

    lc::IgnoreCode(LCRemoveEventListener(m_listener), "shutdown");
    m_listener = 0;
    DiscardAppDefaults();
    DestroyOpenPubList();
    lc::IgnoreCode(FSCloseStore(m_defaultsStore, 1), "the defaults store keeps no file");
    m_defaultsStore = 0;
    *CurrentPubChange() = DocumentState{};
    UnregisterAllServices();
    lc::IgnoreCode(UnregisterStorageCallbacks(), "shutdown");
    SetTraceStream(nullptr, false);
    return written;
}

bool Session::Run(const ScriptCommand& command)
{
    ScriptedUser& user = TheScriptedUser();
    user = ScriptedUser{};
    user.answer = AnswerCode(command.answer);
    m_out << "> " << command.text << '\n' << std::flush;
    switch (command.verb) {
    case ScriptVerb::New: return RunNew(command);
    case ScriptVerb::Open: return RunOpen(command);
    case ScriptVerb::Save:
    case ScriptVerb::SaveAs: return RunSave(command);
    case ScriptVerb::Revert: return RunRevert(command);
    case ScriptVerb::Close: return RunClose(command);
    case ScriptVerb::Box: return RunBox(command);
    case ScriptVerb::Place: return RunPlace(command);
    case ScriptVerb::List: RunList(); return true;
    }
    return Failed(command, "not a command");
}

bool Session::Failed(const ScriptCommand& command, const std::string& why)
{
    m_err << "lcpub: line " << command.line << ": " << command.text << ": " << why << '\n'
          << std::flush;
    return false;
}

bool Session::Checked(const ScriptCommand& command, lc::ErrCode err)
{
    const ScriptedUser& user = TheScriptedUser();
    if (!user.unanswered.empty()) {
        std::string asked;
        for (const std::string& what : user.unanswered)
            asked += (asked.empty() ? "" : ", ") + what;
        return Failed(command, "the script gives no answer to " + asked);
    }
    if (err != lc::kNoErr)
        return Failed(command, "failed with code " + std::to_string(err) + Alerts(user));
    return true;
}

void Session::TellCurrent(const char* verb)
{
    m_out << "  " << verb << ": " << Describe(CurrentPub()) << "; " << OpenCount() << '\n';
}

bool Session::RunNew(const ScriptCommand& command)
{
    TheScriptedUser().setupPages = command.pages;
    if (!Checked(command, NewPub(&TheToolState(), 1, 0)))
        return false;
    TellCurrent("new");
    return true;
}

bool Session::RunOpen(const ScriptCommand& command)
{
    ScriptedUser& user = TheScriptedUser();
    user.openPath = command.path;
    user.openAsCopy = command.asCopy ? 1 : 0;
    const std::int16_t before = CountPubWindows();
    if (!Checked(command, OpenPubCommand(&TheToolState())))
        return false;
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
    user.saveAsPath = command.path;
    user.saveAsType = command.asTemplate ? kSaveAsTypeTemplate : kSaveAsTypePublication;
    std::int16_t cancelled = 0;
    const lc::ErrCode err = command.verb == ScriptVerb::SaveAs
                                ? SaveAsPubCommand(&TheToolState(), &cancelled)
                                : SavePub(&TheToolState(), &cancelled);
    if (!Checked(command, err))
        return false;
    if (cancelled)
        return Failed(command, "cancelled");
    const char* verb = command.verb == ScriptVerb::SaveAs ? "saveas" : "save";
    if (!user.saveAsAsked && !command.path.empty())
        m_out << "  " << verb << ": no name was asked: saved to the publication's own file\n";
    TellCurrent(verb);
    return true;
}

bool Session::RunRevert(const ScriptCommand& command)
{
    if (!PubOpen())
        return Failed(command, "no publication is open");
    const bool changed = FSHasChanges(CurrentPub().store) != 0;
    if (!Checked(command, RevertPub(&TheToolState(), 1)))
        return false;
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
    const std::int16_t closed = ClosePubWithPrompt(&TheToolState());
    if (!Checked(command, lc::kNoErr))
        return false;
    const ScriptedUser& user = TheScriptedUser();
    if (closed) {
        m_out << "  close: closed; " << OpenCount() << '\n';
        return true;
    }
    if (user.questionAsked && command.answer == ScriptAnswer::Cancel) {
        m_out << "  close: cancelled; the publication stays open\n";
        return true;
    }
    return Failed(command, "the publication stays open" + Alerts(user));
}

bool Session::RunBox(const ScriptCommand& command)
{
    if (!PubOpen())
        return Failed(command, "no publication is open");
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    const ShortRect bounds(0, 0, 1440, 1440);   // an inch square, in twips
    SEGMENT* box = nullptr;
    if (!Checked(command, NewSegmentRecord(&ctx, 0, kSegKindBox, &bounds, &box)))
        return false;
    lc::IgnoreCode(UnlockListRecord(ctx.pageObjects), "the new record was left locked");
    TellCurrent("box");
    return true;
}

namespace {

// The text of a file as story text: each line ends a paragraph (character 13), a line end of
// CR LF or LF alike; other bytes stay as they are (the publication's code page).
std::string StoryTextOfFile(const std::string& bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        text.push_back(bytes[i] == '\n' ? '\r' : bytes[i]);
    }
    return text;
}

}  // namespace

bool Session::RunPlace(const ScriptCommand& command)
{
    if (!PubOpen())
        return Failed(command, "no publication is open");
    std::ifstream file(command.path, std::ios::binary);
    if (!file)
        return Failed(command, "cannot read " + command.path);
    const std::string text = StoryTextOfFile(
        std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
    if (text.empty())
        return Failed(command, command.path + " holds no text");

    // The story, in the publication's default type, paragraph and tab specs.
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    StoryStorage* storage = nullptr;
    if (!Checked(command, CreateStory(&ctx, &storage)))
        return false;
    const DEFAULTSREC& settings = CurrentPub().settings;
    lc::ErrCode err = lc::kNoErr;
    constexpr std::size_t kChunk = 16000;
    for (std::size_t at = 0; at < text.size() && err == lc::kNoErr; at += kChunk) {
        const auto count = static_cast<std::uint16_t>(std::min(kChunk, text.size() - at));
        err = InsertStoryText(storage, -2, count, text.data() + at, settings.typeSpec,
                              settings.paraSpec, settings.tabSpec, nullptr, nullptr, nullptr,
                              nullptr);
    }
    const std::int32_t storyId = storage->storyId;
    const lc::ErrCode closed = CloseStoryStorage(storage);
    if (!Checked(command, err != lc::kNoErr ? err : closed))
        return false;

    // The first free column of the current spread, then autoflow.
    ShortRect column{};
    if (FindNextFlowColumn(&column, true, false) != 0)
        return Failed(command, "the current page has no free column");
    if (!Checked(command, FlowPlacedStory(storyId, 0, &column, nullptr)))
        return false;

    // What composition made of it.
    GetPubContext(&ctx);
    if (!Checked(command, OpenStoryStorage(&ctx, storyId, 0, &storage)))
        return false;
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
    m_out << "  place: " << text.size() << " characters into " << blocks << " text blocks, "
          << lines << " lines"
          << (placed < static_cast<std::int64_t>(text.size()) ? " (text left over)" : "")
          << '\n';
    TellCurrent("place");
    return true;
}

void Session::RunList()
{
    for (const PubWindow& window : ThePubWindows()) {
        const DocumentState* state = PubWindowState(window);
        const bool current = state == &CurrentPub();
        m_out << "  " << window.id << (current ? " * " : "   ")
              << (state ? Describe(*state) : std::string("(no state)")) << '\n';
    }
    m_out << "  " << OpenCount() << '\n';
}
