/*
 * Points a link at a file the user picks, reads the link again where needed, and fills the
 * information items of the dialog used for the choice. LinkInfoCommand finds the link of the
 * selected object and hands RelinkLink the chooser ChooseRelinkFile, whose dialog calls back into
 * ShowLinkInfo and CheckRelinkTarget with the link record as raw bytes. RelinkLink writes the new
 * file into the stored record before it calls UpdateLink, which is given only the link's id.
 * Commands on a selected link share one ending that shows the failure and recomposes the stories.
 */
#include "exchange/links/manager/LinkInfo.h"

#include "app/framework/Alerts.h"
#include "compose/Recompose.h"
#include "exchange/links/LinkStatus.h"
#include "dialogs/FileDialogFamily.h"
#include "exchange/links/manager/EditOriginal.h"
#include "exchange/links/manager/LinkCheck.h"
#include "exchange/links/manager/LinkOptions.h"
#include "exchange/links/manager/LinkUpdate.h"
#include "exchange/links/manager/LinksDialog.h"
#include "foundation/ResourceStrings.h"
#include "platform/memory/FileSpecOps.h"
#include "platform/plugmgr/EventDispatch.h"
#include "platform/win/CommonDialogs.h"
#include "platform/win/Dialog.h"
#include "platform/win/Input.h"
#include "platform/win/Window.h"
#include "store/PubContext.h"
#include "view/ViewSize.h"

#include <cstring>
#include <ctime>
#include <strings.h>

namespace {

std::string PathOf(const _FILESPEC& spec)
{
    // strnlen keeps the read inside the array even when a path fills it without a terminating
    // zero.
    return std::string(spec.path, strnlen(spec.path, sizeof spec.path));
}

std::string PathOf(const LINKREC& rec)
{
    return PathOf(rec.spec);
}

// At most size - 1 characters are copied, so the last byte stays zero and the result is
// terminated. A longer path is cut without notice, which is why a new path has its length checked
// before it gets here.
void CopyPath(char (&to)[sizeof(_FILESPEC::path)], const std::string& from)
{
    std::memset(to, 0, sizeof to);
    std::strncpy(to, from.c_str(), sizeof to - 1);
}

}  // namespace

bool ChooseRelinkFile(const LINKINFO& link, RelinkChoice* choice)
{
    const std::string path = PathOf(link.rec);
    const std::size_t slash = path.find_last_of('/');
    // The slash stays with the folder so that folder + start is a whole path again:
    // "/art/logo.tif" splits into "/art/" and "logo.tif".
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string start = slash == std::string::npos ? path : path.substr(slash + 1);
    // For a missing file the dialog starts with a pattern instead of a name: "logo.tif" becomes
    // "*.tif", and a name without a dot becomes "*".
    if ((link.status.flags & kStatusFileFound) == 0) {
        const std::size_t dot = start.find_last_of('.');
        start = dot == std::string::npos ? std::string("*") : "*" + start.substr(dot);
    }
    OpenDialogRecord record;
    InitOpenDialogRecord(&record);
    // The path must leave room for its terminating zero. RelinkLink takes this false as a
    // cancelled choice and changes nothing.
    if (folder.size() + start.size() >= sizeof record.spec.path)
        return false;
    CopyPath(record.spec.path, folder + start);
    // The dialog carries the link record as plain bytes. The assertion ties the two sizes
    // together, and the callbacks copy the bytes back into a LINKREC instead of casting, because a
    // byte array need not have that type's alignment.
    std::uint8_t rec[kUpdateLinkRecordSize];
    static_assert(sizeof rec == sizeof link.rec);
    std::memcpy(rec, &link.rec, sizeof rec);
    UpdateLinkDialogAsks asks;
    asks.showInfo = [](HWND dialog, const std::uint8_t* raw) {
        LINKREC shown{};
        std::memcpy(&shown, raw, sizeof shown);
        ShowLinkInfo(dialog, shown);
    };
    asks.acceptTarget = [](const std::uint8_t* raw, const char* chosen) {
        LINKREC asked{};
        std::memcpy(&asked, raw, sizeof asked);
        // A std::string cannot be built from a null pointer, hence the empty string in its place.
        return CheckRelinkTarget(asked, chosen ? chosen : "");
    };
    if (!RunUpdateLinkFileDialog(&record, rec, asks))
        return false;
    choice->path = PathOf(record.spec);
    choice->force = (record.option & kOptionShiftHeld) != 0;
    return true;
}

// Gives local time to the minute. An empty result means the time is unknown or cannot be
// converted, and ShowLinkInfo then puts its text for unknown values there.
std::string LinkDateText(std::uint32_t time)
{
    if (time == 0xFFFFFFFF)
        return {};
    const std::time_t when = static_cast<std::time_t>(time);
    std::tm local{};
    if (!localtime_r(&when, &local))
        return {};
    char text[64] = {};
    return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) != 0 ? std::string(text)
                                                                            : std::string();
}

namespace {

// The kind of the current publication's link as the Links list names it; a record no longer
// in the store by what it says itself.
std::string LinkKindNameFromStore(const LINKREC& link, const LINKSTATUS& status)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    LINKINFO info{link, status};
    LinkKindFacts facts;
    std::int32_t page = kLinkPageUnknown;
    bool onMaster = false;
    if (!ctx.store || ReadListedLink(&ctx, link.id, &info, &page, &onMaster, &facts) != lc::kNoErr) {
        // The read above was given a pointer to info, so after a failure info is set back to the
        // caller's record and status. Without a store the facts keep their defaults.
        info = LINKINFO{link, status};
        if (ctx.store)
            facts = ReadLinkKindFacts(&ctx, link, nullptr);
    }
    return LinkKindName(info, facts);
}

}  // namespace

void ShowLinkInfo(HWND dialog, const LINKREC& link)
{
    LINKSTATUS status{};
    ComputeLinkStatus(link, &status);
    const std::uint16_t kind = LinkKindOf(link);
    const bool embedded = kind == kLinkKindEmbeddedObject;
    const bool ole = kind == kLinkKindLinkedObject || embedded;
    const bool linked = IsLinkLinked(link);
    const bool withSpec = (link.flags & kLinkHasSpec) != 0;
    const bool found = (status.flags & kStatusFileFound) != 0;
    const std::string unknown = lc::ResText(50036);
    const auto set = [dialog](int item, const std::string& text) {
        SetDlgItemTextA(dialog, item, text.c_str());
    };
    const std::string path = PathOf(link);
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    set(kLinkInfoName, embedded ? std::string() : name);
    // A link with a file it no longer follows shows the file's name, labelled so.
    const bool shortName = HasLinkSource(link) && !linked && !embedded;
    set(kLinkInfoPath, shortName ? name : ((linked && withSpec) || ole) && !path.empty() ? path : unknown);
    // The two labels share the path item and just one of them is visible, depending on whether the
    // item holds a path or a bare name.
    ShowWindow(GetDlgItem(dialog, kLinkInfoPathLabel), shortName ? SW_HIDE : SW_SHOW);
    ShowWindow(GetDlgItem(dialog, kLinkInfoShortNameLabel), shortName ? SW_SHOW : SW_HIDE);
    set(kLinkInfoKind, LinkKindNameFromStore(link, status));
    std::string size = unknown;
    std::uint32_t bytes = 0;
    bool sized = false;
    if (embedded) {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        // An embedded object is measured by its stored data, not by a file. A size of 0 counts as
        // unknown here, whereas a linked file of 0 bytes is shown as 0.
        bytes = ObjectDataSize(&ctx, link.id);
        sized = bytes != 0;
    } else if (linked && found) {
        bytes = status.size;
        sized = true;
    }
    if (sized) {
        // Rounds to the nearest KB: 1535 bytes give 1 and 1536 give 2. The sum is made in 64 bits
        // because adding 512 to a size near 4 GB would wrap in 32. Files of 1 to 511 bytes would
        // round to 0 and are shown as 1.
        std::uint32_t kb = static_cast<std::uint32_t>((std::uint64_t{bytes} + 512) / 1024);
        if (kb == 0 && bytes > 0)
            kb = 1;
        size = std::to_string(kb) + lc::ResText(50038);
    }
    set(kLinkInfoSize, size);
    const std::string created = LinkDateText(link.createdTime);
    set(kLinkInfoCreated, created.empty() ? unknown : created);
    const std::string fileDate = linked && found ? LinkDateText(status.fileTime) : std::string();
    set(kLinkInfoFileDate, fileDate.empty() ? unknown : fileDate);
    std::string edited = unknown;
    if ((withSpec && linked) || ole) {
        // In editedTime the value 0xFFFFFFFF means never edited, so it is tested before
        // LinkDateText, which would turn it into the empty text of an unknown date.
        edited = link.editedTime == 0xFFFFFFFF ? lc::ResText(50037) : LinkDateText(link.editedTime);
        if (edited.empty())
            edited = unknown;
    }
    set(kLinkInfoEdited, edited);
}

bool CheckRelinkTarget(const LINKREC& link, const std::string& chosen)
{
    // The user is asked only when there are edits to lose: the link is linked, has a source and
    // its copy was edited.
    if (!IsLinkLinked(link) || !HasLinkSource(link) || link.editedTime == 0xFFFFFFFF)
        return true;
    const auto nameOf = [](const std::string& path) {
        const std::size_t slash = path.find_last_of('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    };
    // Just the names are compared, without folder or case: "/a/Logo.tif" and "/b/logo.tif" count
    // as the same name and lead to dialog 49.
    const bool sameName = strcasecmp(nameOf(PathOf(link)).c_str(), nameOf(chosen).c_str()) == 0;
    return AskDiscardEdits(chosen, sameName ? kDiscardEditsDialog : kDiscardEditsOtherNameDialog);
}

lc::ErrCode RelinkLink(PUBCONTEXT* ctx, std::int32_t linkId, const RelinkChooser& choose,
                       bool* changed)
{
    *changed = false;
    LINKINFO info;
    if (lc::ErrCode err = GetLinkSpec(ctx, linkId, &info); err != lc::kNoErr)
        return err;
    const std::uint16_t kind = LinkKindOf(info.rec);
    const bool linkedObject = kind == kLinkKindLinkedObject;
    // A linked object is let through even without a source. Embedded objects, and other links
    // without a source, are turned away before the user is asked for a file.
    if (kind == kLinkKindEmbeddedObject || (!HasLinkSource(info.rec) && !linkedObject))
        return lc::Fail(kErrNoLink);
    RelinkChoice choice;
    // An empty chooser counts as a cancelled choice: no error, and *changed stays false.
    if (!choose || !choose(info, &choice))
        return lc::kNoErr;
    if (choice.path.empty() || choice.path.size() >= sizeof info.rec.spec.path)
        return lc::Fail(kErrLinkFileMissing);
    RelinkPaths paths{};
    CopyPath(paths.oldPath, PathOf(info.rec));
    CopyPath(paths.newPath, choice.path);
    // The event goes out before anything is written, so a veto leaves the stored link untouched.
    if (LCEventVetoed(LCSetupAndDispatchEvent(kEventBeforeRelink, &paths)))
        return kErrLinkKept;

    // Kept so that the record can be put back when the update from another file fails.
    const LINKREC before = info.rec;
    _FILESPEC spec{};
    CopyPath(spec.path, choice.path);
    const bool otherFile = VMSameFile(&spec, &info.rec.spec) == 0;
    if (linkedObject) {
        // The object's own code points it at the chosen file and reads the file's time.
        const bool found = (info.status.flags & kStatusFileFound) != 0;
        // An object is read again for another file, when forced, or when its file was found and
        // has changed. Edits of the copy play no part here, unlike for the links below.
        const bool update = otherFile || choice.force || (found && IsLinkFileChanged(info));
        const lc::ErrCode err = PointLinkedObjectAt(ctx, linkId, spec, update);
        *changed = err == lc::kNoErr;
        LCSetupAndDispatchEvent(kEventAfterRelink, &paths);
        return err;
    }
    if (otherFile) {
        info.rec.spec = spec;
        // A link that had no file spec or was not linked gets both flags along with its new file.
        info.rec.flags = static_cast<std::uint16_t>(info.rec.flags | kLinkHasSpec | kLinkStateLinked);
        if (lc::ErrCode err = WriteLinkRecord(ctx, linkId, info.rec); err != lc::kNoErr)
            return err;
        // Read back so that info holds the status of the new file instead of the old one.
        if (lc::ErrCode err = GetLinkSpec(ctx, linkId, &info); err != lc::kNoErr)
            return err;
    }
    const bool found = (info.status.flags & kStatusFileFound) != 0;
    const bool edited = info.rec.editedTime != 0xFFFFFFFF;
    lc::ErrCode err = lc::kNoErr;
    // The link's own file, chosen again, is read if it is found and either it changed or the copy
    // was edited, which replaces the edits. An unchanged file with an unedited copy is read only
    // when Shift forces it.
    if (otherFile || choice.force || (found && (IsLinkFileChanged(info) || edited))) {
        err = UpdateLink(ctx, linkId, changed);
        // With the same file the record was not rewritten above, so there is nothing to put back.
        if (err != lc::kNoErr && otherFile) {
            // The link keeps the file it had.
            lc::IgnoreCode(WriteLinkRecord(ctx, linkId, before), "the update's failure is told");
        }
    } else {
        *changed = true;   // the same file kept
    }
    // Sent after a failed update too; the returns further up skip it.
    LCSetupAndDispatchEvent(kEventAfterRelink, &paths);
    return err;
}

namespace {

// After a command on the selection's link: its failure told, the stories composed again.
void FinishSelectionLinkCommand(std::int16_t alert, lc::ErrCode err, bool changed)
{
    // Success passes through this test as well, so IsQuietLinkError has to count kNoErr as quiet.
    if (!IsQuietLinkError(err))
        ErrorAlert(0, alert, static_cast<std::int16_t>(err));
    // Looked at separately from the error, because a command can fail after it has already changed
    // the publication.
    if (changed)
        lc::IgnoreCode(RecomposeStories(1), "the stories compose again when shown");
}

}  // namespace

void LinkInfoCommand()
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    std::int32_t linkId = -1;
    // Without a selected object that has a link the command ends silently.
    if (FindSelectionLinkId(&ctx, &linkId) != lc::kNoErr)
        return;
    bool changed = false;
    const lc::ErrCode err = RelinkLink(&ctx, linkId, &ChooseRelinkFile, &changed);
    FinishSelectionLinkCommand(kAlertLinkInfo, err, changed);
}

void LinkOptionsCommand(std::int16_t toolState)
{
    bool changed = false;
    switch (toolState) {
    // States outside this list, 4 or 21 for example, go to the default branch and edit the options
    // of new links.
    case 3: case 5: case 7: case 9: case 11: case 13: case 15: case 17: case 19: case 27: {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        std::int32_t linkId = -1;
        if (FindSelectionLinkId(&ctx, &linkId) != lc::kNoErr)
            return;
        const lc::ErrCode err = EditLinkOptionsWithDialog(linkId, &changed);
        FinishSelectionLinkCommand(kAlertLinkOptions, err, changed);
        return;
    }
    default: {
        // No tool acting on a selection: the options new links take.
        const lc::ErrCode err = EditDefaultLinkOptions(toolState != kToolStateNoPub, &changed);
        // The defaults touch no existing link, so no story is recomposed and changed is not looked
        // at.
        if (!IsQuietLinkError(err))
            ErrorAlert(0, kAlertLinkOptions, static_cast<std::int16_t>(err));
        return;
    }
    }
}
