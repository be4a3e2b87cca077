/*
 * Checks the program state, reads the arguments from the parameter block and hands the work to the
 * store's operations, which run on the current tool state. Paths become absolute, normalised file
 * records, and comparing those records tells whether a file is already open. A close acts on the
 * current publication, so any other one has to be made current first. A web document is fetched to
 * a local file, which then takes the same open or place step as a path given directly. Calls into
 * the shell go through hooks that may be null and are tested before use.
 */
#include "plugins/handlers/FileCommands.h"

#include "plugins/commands/HandlerFrame.h"
#include "plugins/recorder/Recorder.h"

#include "platform/memory/FileSpecOps.h"
#include "platform/plugmgr/XvtMgr.h"
#include "platform/store/Store.h"
#include "store/NewOpen.h"
#include "store/OpenPubList.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/PubStoreFile.h"
#include "store/SaveClose.h"
#include "store/StorageCallbacks.h"
#include "store/services/ExchangeServices.h"
#include "store/services/ShellServices.h"
#include "storyeditor/StoryWindow.h"
#include "text/BookList.h"
#include "tools/ToolState.h"
#include "tools/Undo.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

FileCommandHooks DefaultHooks()
{
    // Only clearSelection gets a default; the other three entries start null, and the code that
    // uses them skips a null one.
    FileCommandHooks h{};
    h.clearSelection = [] {
        lc::IgnoreCode(ClearSelection(&CurrentToolState(), -1), "nothing selected stays so");
    };
    return h;
}

bool NoPubOpen() { return CurrentToolState() == 1; }

void ClearSel()
{
    if (FileCommandHooksNow().clearSelection)
        FileCommandHooksNow().clearSelection();
}

void Rebuild()
{
    if (FileCommandHooksNow().rebuildAppPalette)
        FileCommandHooksNow().rebuildAppPalette();
}

// A pending style definition of a plug-in is dropped by every file command.
void DiscardStyleDefinition() { LCXvtMgr_clearStyleDef(); }

// The file record of `path` made absolute (never changed in case), of type `type`. With mustExist a
// missing file is refused.
bool SpecFromPath(_FILESPEC* spec, const char* path, bool mustExist, std::uint32_t type = VMMakeFileType("G65"))
{
    // Cleared first, so a refused path leaves nothing of an earlier file in the record.
    std::memset(spec, 0, sizeof *spec);
    if (!path || !*path)
        return false;
    std::error_code ec;
    // Folds "." and ".." by text alone, so "/a/x/../b.G65" and "/a/b.G65" give one record and
    // SamePath can compare plain characters. Symbolic links are not resolved.
    const std::filesystem::path whole = std::filesystem::absolute(path, ec).lexically_normal();
    if (ec)
        return false;
    // A folder is refused as well as a missing file, since only a regular file passes.
    if (mustExist && !std::filesystem::is_regular_file(whole, ec))
        return false;
    const std::string text = whole.string();
    // Keeps room for the terminating NUL: the longest path accepted has kFileSpecPathSize - 1
    // bytes.
    if (text.size() >= kFileSpecPathSize)
        return false;
    static_cast<void>(MakeFileSpec(spec, text.c_str(), type));
    // The result of MakeFileSpec is discarded, so an empty path field is what shows that it
    // failed.
    if (spec->path[0] == 0)
        return false;
    spec->mark = kFileSpecMark;
    return true;
}

bool SamePath(const _FILESPEC* a, const _FILESPEC* b)
{
    // The length bound keeps the comparison inside the field even if a path fills it without a
    // NUL. A null record matches nothing, and case counts.
    return a && b && std::strncmp(a->path, b->path, sizeof a->path) == 0;
}

bool ActivateStore(HSTORE store)
{
    const ShellServices* shell = nullptr;
    if (GetServices(&shell) != lc::kNoErr || !shell->activatePubWindow)
        return false;
    return shell->activatePubWindow(store);
}

// The store of the open publication whose file is `spec`, 0 when none.
HSTORE OpenStoreOfFile(const _FILESPEC* spec)
{
    for (PubStoreFile* e = FirstOpenPub(); e; e = NextOpenPub(e))
        if (SamePath(FSGetFileSpec(e->Store()), spec))
            return e->Store();
    return 0;
}

// The title a publication's window shows: its file's name.
std::string TitleOf(HSTORE store)
{
    const _FILESPEC* spec = FSGetFileSpec(store);
    if (!spec)
        return {};
    return std::filesystem::path(std::string(spec->path, strnlen(spec->path, sizeof spec->path)))
        .filename()
        .string();
}

HSTORE FindOpenPubByTitle(const char* name)
{
    // The title is the file name with its extension, so "a" does not find "a.G65". When two open
    // files from different folders share a name, the first in the list wins.
    for (PubStoreFile* e = FirstOpenPub(); e; e = NextOpenPub(e))
        if (TitleOf(e->Store()) == name)
            return e->Store();
    return 0;
}

void CloseCurrentNoSave()
{
    // Neither the code nor the cancelled flag reaches the caller; one that must know whether the
    // publication went has to compare CountOpenPubs, as CloseAllPubsNoSave does.
    ClearSel();
    std::int16_t cancelled = 0;
    lc::IgnoreCode(SaveAsPub(&CurrentToolState(), 1, 0, 0, 0, nullptr, 0, 0, &cancelled),
                   "a close without saving has shown its alert");
}

void CloseStoreNoSave(HSTORE store)
{
    // The current store is compared again after the activation because CloseCurrentNoSave closes
    // whatever is current: without that test, a switch that did not take place would discard a
    // different publication. A store of 0 does nothing.
    if (store && (CurrentPub().store == store || ActivateStore(store)) && CurrentPub().store == store)
        CloseCurrentNoSave();
}

void CloseAllPubsNoSave()
{
    while (CountOpenPubs() > 0 && !NoPubOpen()) {
        const std::int16_t before = CountOpenPubs();
        CloseCurrentNoSave();
        if (CountOpenPubs() >= before)
            break;   // the store could not close it: stop rather than loop
    }
}

}  // namespace

FileCommandHooks& FileCommandHooksNow()
{
    static FileCommandHooks hooks = DefaultHooks();
    return hooks;
}

lc::ErrCode CmdNewPub(CMDCONTEXT* c)
{
    DiscardStyleDefinition();
    if (!c->params)
        return kErrNoParamBlock;
    std::int16_t pages = 0;
    if (lc::ErrCode err = ShortArg(c, 0, &pages); err != lc::kNoErr)
        return err;
    // Too many pages are refused, but too few are raised: 1000 answers kErrBadValue, while 0 or -5
    // makes one page.
    if (pages > 999)
        return kErrBadValue;
    if (pages < 1)
        pages = 1;
    ClearSel();
    const lc::ErrCode result = NewPub(&CurrentToolState(), 0, pages);
    // Runs whether or not NewPub succeeded, and its answer is kept for the caller.
    Rebuild();
    return result;
}

namespace {

// Opens the publication or template at `path` (argument 1 names it) as File > Open does:
// `copy` -1 opens a template as a copy and a publication itself, 0 itself, anything else a copy.
// One already open is made current unless a copy is asked for.
lc::ErrCode OpenPubOfPath(const char* path, std::int16_t copy)
{
    OpenDialogRecord record;
    InitOpenDialogRecord(&record);
    if (!SpecFromPath(&record.spec, path, true))
        return ReportBadArg(1);
    const bool isTemplate = std::filesystem::path(record.spec.path).extension() == ".T65" ||
                            std::filesystem::path(record.spec.path).extension() == ".t65";
    // From here on copy is 0 or 1. A -1 becomes 1 for a template and 0 for a publication; a 7
    // becomes 1 for either.
    if (copy == -1)
        copy = isTemplate ? 1 : 0;
    else if (copy != 0)
        copy = 1;
    // SpecFromPath typed the record as a publication by default. The four bytes are the three
    // letters and their NUL.
    if (isTemplate)
        std::memcpy(record.spec.fileType, "T65", 4);
    ClearSel();
    if (const HSTORE open = OpenStoreOfFile(&record.spec); open && copy != 1) {
        ActivateStore(open);
        return lc::kNoErr;
    }
    const std::int16_t before = CountOpenPubs();
    const lc::ErrCode err = OpenPub(&CurrentToolState(), &record, copy);
    // An open that answers kNoErr but leaves the number of publications unchanged counts as a
    // failure too. OpenPub's own code is not passed on; callers see kErrCmdFailed.
    return err != lc::kNoErr || CountOpenPubs() == before ? kErrCmdFailed : lc::kNoErr;
}

// The document of a web URL fetched into the download folder; its path in `path`.
lc::ErrCode FetchUrl(const char* url, char (&path)[260])
{
    char name[260];
    // A URL that yields no usable file name is refused before the exchange service is asked for,
    // so nothing is downloaded.
    if (lc::ErrCode err = LocalNameFromUrl(url, name, sizeof name); err != lc::kNoErr)
        return err;
    const ExchangeServices* exchange = nullptr;
    if (lc::ErrCode err = GetServices(&exchange); err != lc::kNoErr)
        return err;
    return exchange->fetchUrlByCommand(url, path, sizeof path);
}

}  // namespace

lc::ErrCode CmdOpenPub(CMDCONTEXT* c)
{
    DiscardStyleDefinition();
    if (!c->params)
        return kErrNoParamBlock;
    // A null path needs no test here, since SpecFromPath refuses it and OpenPubOfPath then reports
    // argument 1.
    const char* path = StringArg(c, 0);
    std::int16_t copy = 0;
    lc::IgnoreCode(ShortArg(c, 1, &copy), "a missing copy flag opens the file itself");
    const lc::ErrCode result = OpenPubOfPath(path, copy);
    Rebuild();
    return result;
}

lc::ErrCode CmdSavePub(CMDCONTEXT*)
{
    if (NoPubOpen())
        return kErrNotAvailable;
    const _FILESPEC* own = FSGetFileSpec(CurrentPub().store);
    // Without a file of its own the publication cannot be saved in place; CmdSavePubAs has no such
    // test because it is given a path.
    if (!own || (own->flags & kSpecNoOwnFile))
        return kErrNotAvailable;
    ClearSel();
    std::int16_t cancelled = 0;
    // The save's own code: the plug-in manager's error word may still hold an earlier call's.
    const lc::ErrCode result =
        SaveAsPub(&CurrentToolState(), 0, 1, 0, 0, nullptr, 0, 0, &cancelled);
    // A cancelled save can come back with kNoErr, so the flag is turned into kErrCmdFailed; a real
    // error code takes precedence.
    return result != lc::kNoErr ? result : cancelled ? kErrCmdFailed : lc::kNoErr;
}

lc::ErrCode CmdSavePubAs(CMDCONTEXT* c)
{
    if (NoPubOpen())
        return kErrNotAvailable;
    if (!c->params)
        return kErrNoParamBlock;
    const std::int16_t count = c->params->CountParms();
    const char* path = StringArg(c, 0);
    std::int16_t type = 0, copyMode = 0, saveOption = -1;
    lc::IgnoreCode(ShortArg(c, 1, &type), "missing: a publication");
    lc::IgnoreCode(ShortArg(c, 2, &copyMode), "missing: no link copies");
    // An unknown type falls back to a publication, while a copy mode above 2 is refused. The
    // fallback also keeps the index into kTypes within its three entries.
    if (type < 0 || type > 2)
        type = 0;
    if (copyMode > 2)
        return ReportBadArg(3);
    // The script and SaveAsPub number the two copy modes the opposite way round: 1 becomes 2 and 2
    // becomes 1. Anything else left, negative values included, becomes 0.
    copyMode = copyMode == 1 ? 2 : copyMode == 2 ? 1 : 0;
    _FILESPEC spec{};
    if (!SpecFromPath(&spec, path, false))
        return ReportBadArg(1);
    // The file is compared as it is named: on this system names differ by case.
    if (const HSTORE open = OpenStoreOfFile(&spec); open && open != CurrentPub().store)
        return ReportBadArg(1);
    // With fewer than four arguments the option stays as it is. A 1 sets bit 0x80, a 0 clears it,
    // and -1 and -2 keep it. The change object ends with its block, before SaveAsPub runs.
    if (count >= 4) {
        lc::IgnoreCode(ShortArg(c, 3, &saveOption), "missing: keep");
        if (saveOption == 0 || saveOption == 1) {
            CurrentPubChange change;
            change->settings.options916 = static_cast<std::uint16_t>(
                saveOption ? (change->settings.options916 | 0x80)
                           : (change->settings.options916 & ~0x80));
        } else if (saveOption != -1 && saveOption != -2) {
            return ReportBadArg(4);
        }
    }
    static const char* const kTypes[] = {"G65", "T65", "LC6"};
    std::memcpy(spec.fileType, kTypes[type], 4);
    ClearSel();
    std::int16_t cancelled = 0;
    const lc::ErrCode result = SaveAsPub(&CurrentToolState(), 0, 1, 1, 0, &spec, type == 0 ? 1 : 0,
                                         copyMode, &cancelled);
    return result != lc::kNoErr ? result : cancelled ? kErrCmdFailed : lc::kNoErr;
}

lc::ErrCode CmdRevertPub(CMDCONTEXT* c)
{
    DiscardStyleDefinition();
    if (NoPubOpen())
        return kErrNotAvailable;
    std::int16_t mode = 0;
    // A missing block, an unreadable mode and a negative one all mean 0, the last save. A mode
    // above 1 only clears the selection and answers kNoErr.
    if (!c->params || ShortArg(c, 0, &mode) != lc::kNoErr || mode < 0)
        mode = 0;
    ClearSel();
    if (mode == 1)
        return FSHasCheckpoint(CurrentPub().store) ? RevertToCheckpoint(&CurrentToolState(), 0)
                                                    : lc::kNoErr;
    if (mode == 0)
        return RevertPub(&CurrentToolState(), 0);
    return lc::kNoErr;
}

lc::ErrCode CmdClosePub(CMDCONTEXT* c)
{
    DiscardStyleDefinition();
    const char* name = StringArg(c, 0);
    if (!name)
        name = "";
    // Tested before NoPubOpen, so closing everything with nothing open succeeds. An open file
    // named exactly "All" takes precedence over the keyword and is closed alone.
    if (std::strcmp(name, "All") == 0) {
        if (const HSTORE titled = FindOpenPubByTitle("All"))
            CloseStoreNoSave(titled);
        else
            CloseAllPubsNoSave();
        return lc::kNoErr;
    }
    if (NoPubOpen())
        return kErrNotAvailable;
    if (!*name) {
        CloseCurrentNoSave();
        return lc::kNoErr;
    }
    _FILESPEC spec{};
    // A path is tried before a window title. An existing file that is not open gives store 0, so
    // nothing closes and the answer is still kNoErr; only a name that is no file is looked up
    // among the titles.
    if (SpecFromPath(&spec, name, true)) {
        CloseStoreNoSave(OpenStoreOfFile(&spec));
        return lc::kNoErr;
    }
    const HSTORE titled = FindOpenPubByTitle(name);
    if (!titled)
        return ReportBadArg(1);
    CloseStoreNoSave(titled);
    return lc::kNoErr;
}

lc::ErrCode CmdQuit(CMDCONTEXT*)
{
    DiscardStyleDefinition();
    if (!NoPubOpen())
        CloseAllPubsNoSave();
    if (FileCommandHooksNow().closeHelp)
        FileCommandHooksNow().closeHelp();
    // CloseAllPubsNoSave can stop early, so the count is checked again: while a publication is
    // still open the program keeps running, and the answer is kNoErr all the same.
    if (CountOpenPubs() == 0 && FileCommandHooksNow().quitApp)
        FileCommandHooksNow().quitApp();
    return lc::kNoErr;
}

lc::ErrCode CmdReloadPage(CMDCONTEXT*)
{
    // The story editor is tested first, so a reload from there goes ahead whatever the tool state
    // is.
    if (IsStoryEditorActive())
        return ReloadCurPage();
    if (NoPubOpen())
        return lc::kNoErr;
    return ReloadCurPage();
}

lc::ErrCode CmdPlaceFile(CMDCONTEXT* c)
{
    if (NoPubOpen())
        return kErrNotAvailable;
    DiscardStyleDefinition();
    if (!c->params)
        return kErrNoParamBlock;
    const char* path = StringArg(c, 0);
    if (!path)
        return lc::kNoErr;
    std::int16_t kind = 0;
    lc::IgnoreCode(ShortArg(c, 1, &kind), "missing: a new item");
    // Options 1-4 (arguments 3-6): -1 and -2 keep the remembered one; a missing argument ends
    // the reading.
    const std::int16_t count = c->params->CountParms();
    std::int32_t options[4] = {};
    std::uint8_t given = 0;
    // Bit k - 2 of given marks an option that was really set, which tells a set 0 from a kept one.
    // The values 3, -1, 0 leave options at {3, 0, 0, 0} and given at 1 | 4 = 5.
    for (std::int16_t k = 2; k <= 5 && count > k; ++k) {
        std::int16_t value = 0;
        if (lc::ErrCode err = ShortArg(c, k, &value); err != lc::kNoErr)
            return err;
        if (value != -1 && value != -2) {
            options[k - 2] = value;
            given = static_cast<std::uint8_t>(given | (1u << (k - 2)));
        }
    }
    // The import filter's option pairs (argument 7 their count, then name and value texts),
    // NUL-terminated back to back, in fewer than 1,024 bytes.
    constexpr std::size_t kPairBytes = 1024;
    constexpr std::size_t kPairTextMax = 259;
    std::string pairs;
    std::int16_t pairCount = 0;
    if (count > 6)
        if (lc::ErrCode err = ShortArg(c, 6, &pairCount); err != lc::kNoErr)
            return err;
    // Stopping at the limit bounds the text whatever count was passed: at most 1,023 bytes plus
    // one more pair of 2 * 260, or 1,543, before the size test below refuses it.
    for (std::int16_t i = 0; i < pairCount && pairs.size() < kPairBytes; ++i)
        for (std::int16_t part = 0; part < 2; ++part) {
            // Pair 0 sits at indexes 7 and 8, pair 1 at 9 and 10. Errors use numbers counted from
            // 1, so a bad text at index 9 is reported as argument 10.
            const auto index = static_cast<std::int16_t>(7 + 2 * i + part);
            const char* text = StringArg(c, index);
            if (!text || std::strlen(text) > kPairTextMax)
                return ReportBadArg(static_cast<std::int16_t>(index + 1));
            // The extra byte copies the NUL that separates the texts: "a" and "bc" take five
            // bytes.
            pairs.append(text, std::strlen(text) + 1);
        }
    if (pairs.size() >= kPairBytes)
        return kErrValueForm;
    const ExchangeServices* exchange = nullptr;
    if (lc::ErrCode err = GetServices(&exchange); err != lc::kNoErr)
        return err;
    _FILESPEC spec{};
    if (IsWebUrl(path)) {
        // The downloaded document is placed as a new item with the remembered options.
        char fetched[260] = {};
        if (lc::ErrCode err = FetchUrl(path, fetched); err != lc::kNoErr)
            return err;
        // Type 0 replaces SpecFromPath's default, so a file to be placed is not marked as a
        // publication.
        if (!SpecFromPath(&spec, fetched, true, 0))
            return ReportBadArg(1);
        return exchange->placeFileByCommand(&spec, 0, options, 0, nullptr, &CurrentToolState());
    }
    if (!SpecFromPath(&spec, path, true, 0))
        return ReportBadArg(1);
    return exchange->placeFileByCommand(&spec, kind, options, given,
                                        pairCount > 0 ? pairs.c_str() : nullptr, &CurrentToolState());
}

lc::ErrCode CmdOpenUrl(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    const char* url = StringArg(c, 0);
    if (!url)
        return lc::kNoErr;
    std::int16_t flag = 0;
    lc::IgnoreCode(ShortArg(c, 1, &flag), "missing: the document itself");
    if (!IsWebUrl(url))
        return lc::kNoErr;
    // Comes after the checks, so a call turned away above leaves a pending style definition in
    // place.
    DiscardStyleDefinition();
    char fetched[260] = {};
    if (lc::ErrCode err = FetchUrl(url, fetched); err != lc::kNoErr)
        return err;
    // Only -1 and -2 ask for a copy; any other flag, 1 included, opens the downloaded document
    // itself.
    const lc::ErrCode result = OpenPubOfPath(fetched, flag == -1 || flag == -2 ? 1 : 0);
    Rebuild();
    return result;
}

bool IsWebUrl(const char* text)
{
    return text && std::strstr(text, "://") != nullptr;
}

lc::ErrCode LocalNameFromUrl(const char* url, char* name, std::size_t size)
{
    if (!url || !name || size == 0)
        return kErrOutOfRange;
    std::string text = url;
    const std::size_t cut = text.find_first_of("?#");
    if (cut != std::string::npos)
        text.resize(cut);
    const std::size_t slash = text.find_last_of('/');
    const std::string last = slash == std::string::npos ? text : text.substr(slash + 1);
    std::string decoded;
    for (std::size_t i = 0; i < last.size(); ++i) {
        // Decodes once only: "a%20b.G65" gives "a b.G65", and "%2541" gives "%41". A '%' without
        // two hex digits after it is kept as it is.
        if (last[i] == '%' && i + 2 < last.size() && std::isxdigit(static_cast<unsigned char>(last[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(last[i + 2]))) {
            decoded += static_cast<char>(std::stoi(last.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += last[i];
        }
    }
    // Tested after decoding, so "%2F" or "%2e%2e" is refused like the plain characters. The length
    // 3 is spelled out because the set contains a NUL, which would otherwise end it early. The
    // size test leaves room for the terminator.
    if (decoded.empty() || decoded == "." || decoded == ".." ||
        decoded.find_first_of(std::string("/\\\0", 3)) != std::string::npos ||
        decoded.find("..") != std::string::npos || decoded.size() >= size)
        return ReportBadArg(1);
    std::memcpy(name, decoded.c_str(), decoded.size() + 1);
    return lc::kNoErr;
}

lc::ErrCode CmdSetBookList(CMDCONTEXT* c)
{
    if (NoPubOpen())
        return kErrNotAvailable;
    if (!c->params)
        return kErrNoParamBlock;
    std::int16_t mode = 0, count = 0;
    if (lc::ErrCode err = ShortArg(c, 0, &mode); err != lc::kNoErr)
        return err;
    if (mode < 0 || mode > 3)
        return ReportBadArg(1);
    // The mode becomes a single bit: 0 gives 1, and 3 gives 8.
    const auto options = static_cast<std::uint16_t>(1u << mode);
    if (lc::ErrCode err = ShortArg(c, 1, &count); err != lc::kNoErr)
        return err;
    if (count < 0)
        return ReportBadArg(2);
    std::vector<_FILESPEC> specs(static_cast<std::size_t>(count));
    for (std::int16_t i = 0; i < count; ++i) {
        const char* path = StringArg(c, static_cast<std::int16_t>(i + 2));
        // An empty path ends the command as a success, with the book list untouched.
        if (!path || !*path)
            return lc::kNoErr;
        const bool isTemplate = std::filesystem::path(path).extension() == ".T65";
        _FILESPEC& spec = specs[static_cast<std::size_t>(i)];
        if (!SpecFromPath(&spec, path, true, isTemplate ? VMMakeFileType("T65") : VMMakeFileType("G65")))
            return ReportBadArg(static_cast<std::int16_t>(i + 3));
        // Each path is compared with the ones before it, so a duplicate is reported at its later
        // position. Path i is argument i + 3, counted from 1.
        for (std::int16_t j = 0; j < i; ++j)
            if (SamePath(&specs[static_cast<std::size_t>(j)], &spec))
                return ReportBadArg(static_cast<std::int16_t>(i + 3));
    }
    // Reached only when every file was found and none repeats, so a refused list costs neither the
    // selection nor the old book list.
    ClearSel();
    return BookCommand(0, 0, WithBookNumbering(CurrentBookOptions(), options), count,
                       specs.data(), CurrentToolState());
}
