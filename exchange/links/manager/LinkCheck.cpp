#include "exchange/links/manager/LinkCheck.h"

#include "app/framework/Alerts.h"
#include "compose/Recompose.h"
#include "exchange/links/LinkRecords.h"
#include "exchange/links/LinkStatus.h"
#include "exchange/links/manager/LinkPrintCheck.h"
#include "exchange/links/manager/LinkSearch.h"
#include "exchange/links/manager/LinkUpdate.h"
#include "store/WaitCursor.h"
#include "store/services/LinkServices.h"

bool LinkUpdatesWithoutQuestion(const LINKINFO& info)
{
    return IsLinkModified(info) && (info.rec.flags & kLinkAlert) == 0 &&
           info.rec.editedTime == 0xFFFFFFFF;
}

LinkCheckResult CheckPubLinks(PUBCONTEXT* ctx, std::uint16_t mode)
{
    LinkCheckResult result;
    if (!ctx || !ctx->store)
        return result;
    if ((mode & kLinkCheckFind) != 0) {
        const lc::ErrCode err = FindMissingLinkFiles(ctx, BuildSearchFolders(ctx), &result.found);
        if (err != lc::kNoErr) {
            result.first = err;
            return result;
        }
    }
    if ((mode & kLinkCheckUpdate) == 0)
        return result;
    for (std::int32_t id : CollectLinkIds(ctx)) {
        LINKINFO info;
        if (GetLinkSpec(ctx, id, &info) != lc::kNoErr || !IsLinkModified(info))
            continue;
        const std::uint16_t kind = LinkKindOf(info.rec);
        if (kind == kLinkKindLinkedObject || kind == kLinkKindEmbeddedObject)
            continue;   // OLE objects are brought up to date by their server
        if (!LinkUpdatesWithoutQuestion(info)) {
            // FIXME(links manager): dialogs 47 and 49 ask about these.
            ++result.skipped;
            continue;
        }
        GetPubContext(ctx);
        bool touched = false;
        const lc::ErrCode err = UpdateLink(ctx, id, &touched);
        result.changed = result.changed || touched;
        if (err == lc::kNoErr) {
            ++result.updated;
            continue;
        }
        if (err == kErrNoLink)
            continue;   // a placed graphic this update does not read (EPS, metafiles)
        if (!IsQuietLinkError(err) && result.first == lc::kNoErr)
            result.first = err;
        if (result.changed)
            break;
    }
    return result;
}

std::int16_t CheckPubLinksAfterOpen(std::int16_t, std::int16_t mode, std::int16_t)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    LinkCheckResult result;
    {
        ScopedWaitCursor wait;
        result = CheckPubLinks(&ctx, static_cast<std::uint16_t>(mode | kLinkCheckFind));
    }
    if (result.changed)
        lc::IgnoreCode(RecomposeStories(1), "the stories compose again when shown");
    if (result.first != lc::kNoErr)
        ErrorAlert(0, kAlertTextLinkUpdate, static_cast<std::int16_t>(result.first));
    return 1;
}

lc::ErrCode RegisterLinkCheckServices()
{
    const LinkServices* registered = nullptr;
    if (lc::ErrCode err = GetServices(&registered); err != lc::kNoErr)
        return err;
    LinkServices table = *registered;
    table.checkPubLinks = &CheckPubLinksAfterOpen;
    table.checkLinksBeforePrint = &CheckLinksBeforePrint;
    return RegisterServices(table);
}
