#include "exchange/links/manager/LinkInfo.h"

#include "app/framework/Alerts.h"
#include "compose/Recompose.h"
#include "exchange/links/LinkStatus.h"
#include "exchange/links/manager/EditOriginal.h"
#include "exchange/links/manager/LinkOptions.h"
#include "exchange/links/manager/LinkUpdate.h"
#include "platform/memory/FileSpecOps.h"
#include "platform/plugmgr/EventDispatch.h"
#include "platform/win/CommonDialogs.h"
#include "platform/win/Input.h"

#include <cstring>

namespace {

std::string PathOf(const LINKREC& rec)
{
    return std::string(rec.spec.path, strnlen(rec.spec.path, sizeof rec.spec.path));
}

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
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    std::string start = slash == std::string::npos ? path : path.substr(slash + 1);
    if ((link.status.flags & kStatusFileFound) == 0) {
        const std::size_t dot = start.find_last_of('.');
        start = dot == std::string::npos ? std::string("*") : "*" + start.substr(dot);
    }
    char chosen[sizeof(_FILESPEC::path)] = {};
    std::strncpy(chosen, start.c_str(), sizeof chosen - 1);
    if (!ChooseAnyFile(chosen, sizeof chosen, folder))
        return false;
    choice->path = chosen;
    choice->force = GetKeyState(VK_SHIFT) < 0;
    return true;
}

lc::ErrCode RelinkLink(PUBCONTEXT* ctx, std::int32_t linkId, const RelinkChooser& choose,
                       bool* changed)
{
    *changed = false;
    LINKINFO info;
    if (lc::ErrCode err = GetLinkSpec(ctx, linkId, &info); err != lc::kNoErr)
        return err;
    const std::uint16_t kind = LinkKindOf(info.rec);
    if (!HasLinkSource(info.rec) || kind == kLinkKindLinkedObject ||
        kind == kLinkKindEmbeddedObject)
        return lc::Fail(kErrNoLink);
    RelinkChoice choice;
    if (!choose || !choose(info, &choice))
        return lc::kNoErr;
    if (choice.path.empty() || choice.path.size() >= sizeof info.rec.spec.path)
        return lc::Fail(kErrLinkFileMissing);
    RelinkPaths paths{};
    CopyPath(paths.oldPath, PathOf(info.rec));
    CopyPath(paths.newPath, choice.path);
    if (LCEventVetoed(LCSetupAndDispatchEvent(kEventBeforeRelink, &paths)))
        return kErrLinkKept;

    const LINKREC before = info.rec;
    _FILESPEC spec{};
    CopyPath(spec.path, choice.path);
    const bool otherFile = VMSameFile(&spec, &info.rec.spec) == 0;
    if (otherFile) {
        info.rec.spec = spec;
        info.rec.flags = static_cast<std::uint16_t>(info.rec.flags | kLinkHasSpec | kLinkStateLinked);
        if (lc::ErrCode err = WriteLinkRecord(ctx, linkId, info.rec); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = GetLinkSpec(ctx, linkId, &info); err != lc::kNoErr)
            return err;
    }
    const bool found = (info.status.flags & kStatusFileFound) != 0;
    const bool edited = info.rec.editedTime != 0xFFFFFFFF;
    lc::ErrCode err = lc::kNoErr;
    if (otherFile || choice.force || (found && (IsLinkFileChanged(info) || edited))) {
        err = UpdateLink(ctx, linkId, changed);
        if (err != lc::kNoErr && otherFile) {
            // The link keeps the file it had.
            lc::IgnoreCode(WriteLinkRecord(ctx, linkId, before), "the update's failure is told");
        }
    } else {
        *changed = true;   // the same file kept
    }
    LCSetupAndDispatchEvent(kEventAfterRelink, &paths);
    return err;
}

namespace {

// After a command on the selection's link: its failure told, the stories composed again.
void FinishSelectionLinkCommand(std::int16_t alert, lc::ErrCode err, bool changed)
{
    if (!IsQuietLinkError(err))
        ErrorAlert(0, alert, static_cast<std::int16_t>(err));
    if (changed)
        lc::IgnoreCode(RecomposeStories(1), "the stories compose again when shown");
}

}  // namespace

void LinkInfoCommand()
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    std::int32_t linkId = -1;
    if (FindSelectionLinkId(&ctx, &linkId) != lc::kNoErr)
        return;
    bool changed = false;
    const lc::ErrCode err = RelinkLink(&ctx, linkId, &ChooseRelinkFile, &changed);
    FinishSelectionLinkCommand(kAlertLinkInfo, err, changed);
}

void LinkOptionsCommand()
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    std::int32_t linkId = -1;
    if (FindSelectionLinkId(&ctx, &linkId) != lc::kNoErr)
        return;
    bool changed = false;
    const lc::ErrCode err = EditLinkOptionsWithDialog(linkId, &changed);
    FinishSelectionLinkCommand(kAlertLinkOptions, err, changed);
}
