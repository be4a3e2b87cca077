/*
 * Decides whether a print may start while links are out of date. CheckLinksBeforePrint takes the
 * page numbering from the current publication, turns the range text into PrintedPages, and has the
 * link search give missing files new paths before the links are judged, so a file found elsewhere
 * no longer counts as missing. FindLinkToWarnBeforePrint then looks for one link worth a warning,
 * and only such a link brings up the dialog. WarningProc hands the user's answer back through the
 * WarningData that both sides share.
 */
#include "exchange/links/manager/LinkPrintCheck.h"

#include "app/framework/Alerts.h"
#include "app/framework/DialogItems.h"
#include "app/framework/DialogRunner.h"
#include "exchange/links/LinkRecords.h"
#include "exchange/links/LinkStatus.h"
#include "exchange/links/manager/LinkSearch.h"
#include "exchange/links/manager/LinkUpdate.h"
#include "exchange/links/manager/LinksDialog.h"
#include "platform/store/Store.h"
#include "print/PageRanges.h"
#include "store/DefaultsRecord.h"
#include "store/PageRecords.h"
#include "store/WaitCursor.h"

#include <cstring>
#include <string>

namespace {

constexpr int kItemPubLabel = 4;
constexpr int kItemPubName = 5;
constexpr int kItemSkip = 3;

struct WarningData {
    std::string pubName;
    bool allowSkip = false;
    std::int16_t answer = kPrintCheckStop;
};

// Event 0 sets the dialog up; after that the low 16 bits of the event are the item clicked.
// CheckLinksBeforePrint leaves allowSkip false, so for its dialog item 3 is hidden and a click on
// it is swallowed without an answer.
std::int16_t WarningProc(DialogContext* context, void* raw, std::uintptr_t event)
{
    auto* data = static_cast<WarningData*>(raw);
    if (event == 0) {
        if (data->pubName.empty())
            SetDlgItemState(context, kItemPubLabel, kItemHide);
        else
            SetDlgText(context, kItemPubName, data->pubName.c_str());
        if (!data->allowSkip)
            SetDlgItemState(context, kItemSkip, kItemHide);
        return kDlgNotHandled;
    }
    switch (static_cast<int>(event & 0xFFFF)) {
    case 1: data->answer = kPrintCheckGoOn; return kDlgEndOk;
    case 2: data->answer = kPrintCheckStop; return kDlgEndCancel;
    case kItemSkip:
        if (!data->allowSkip)
            return kDlgHandled;
        data->answer = kPrintCheckSkip;
        return kDlgEndOk;
    default: return kDlgNotHandled;
    }
}

// Whether the link is one the print warns about: a file that was read, now changed or gone.
bool NeedsWarning(const LINKINFO& info)
{
    if (!HasLinkSource(info.rec) || !IsLinkLinked(info.rec) ||
        LinkKindOf(info.rec) == kLinkKindEmbeddedObject)
        return false;
    return IsLinkModified(info) || (info.status.flags & kStatusFileFound) == 0;
}

}  // namespace

PrintedPages PrintedPagesOf(const char* text, std::size_t size, bool all, std::int16_t first,
                            std::int16_t count, bool doubleSided)
{
    PrintedPages pages;
    pages.doubleSided = doubleSided;
    if (all || !text) {
        pages.all = true;
        return pages;
    }
    // The text may fill all its bytes without a NUL; the copy gives the parser an ended string.
    const std::string ranges(text, strnlen(text, size));
    // Every range of the text: the parser answers the position after each one.
    for (std::int16_t at = 0; at >= 0 && static_cast<std::size_t>(at) < ranges.size();) {
        std::int16_t from = 0, to = 0;
        const std::int16_t next =
            ParseNextPageRange(ranges.c_str(), first, count, true, at, &from, &to);
        if (next == kPageRangeSyntax || next == kPageRangeNone)
            break;
        pages.ranges.emplace_back(from, to);
        // The range just read is kept, but a position that does not move forward ends the loop,
        // which would otherwise read the same range for ever.
        if (next <= at)
            break;
        at = next;
    }
    return pages;
}

bool IsPagePrinted(const PrintedPages& pages, std::int32_t page, bool onMaster)
{
    if (pages.all)
        return true;
    if (onMaster) {
        if (!pages.doubleSided)
            return !pages.ranges.empty();
        // A one-page range 4-4 has parity 0, so on a double-sided publication it takes in master
        // 0x7FF0 and not 0x7FF1; a range 4-5 takes in both.
        for (const auto& [from, to] : pages.ranges) {
            if (to > from || (from & 1) == (page & 1))
                return true;
        }
        return false;
    }
    for (const auto& [from, to] : pages.ranges) {
        if (page >= from && page <= to)
            return true;
    }
    return false;
}

lc::ErrCode FindLinkToWarnBeforePrint(const PUBCONTEXT* ctx, const PrintedPages& pages,
                                      std::int32_t* linkId)
{
    *linkId = -1;
    for (const std::int32_t id : CollectLinkIds(ctx)) {
        LINKINFO info;
        if (lc::ErrCode err = GetLinkSpec(ctx, id, &info); err != lc::kNoErr)
            return err;
        if (!NeedsWarning(info))
            continue;
        std::int32_t page = kLinkPageUnknown;
        bool onMaster = false;
        if (lc::ErrCode err = LinkPageOf(ctx, info, &page, &onMaster); err != lc::kNoErr)
            return err;
        // A link whose page cannot be told is passed over, so it never holds up a print.
        if (page == kLinkPageUnknown || !IsPagePrinted(pages, page, onMaster))
            continue;
        *linkId = id;
        return lc::kNoErr;
    }
    return lc::kNoErr;
}

std::int16_t CheckLinksBeforePrint(const char* ranges, std::int16_t allPages)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (!ctx.store)
        return kPrintCheckGoOn;
    const DEFAULTSREC& settings = CurrentPub().settings;
    HSTORELIST pageList = 0;
    std::int16_t count = 0;
    // If the page list cannot be opened, count stays 0 and the check goes on with that.
    if (FSOpenList(ctx.store, settings.pageListId, 0, &pageList) == lc::kNoErr) {
        count = static_cast<std::int16_t>(FSGetListElementCount(pageList));
        lc::IgnoreCode(FSCloseList(pageList), "read only");
    }
    const PrintedPages pages =
        PrintedPagesOf(ranges, ranges ? 64 : 0, allPages != 0, settings.firstPageNumber, count,
                       IsDoubleSided(settings));
    std::int32_t linkId = -1;
    lc::ErrCode err = lc::kNoErr;
    {
        ScopedWaitCursor wait;
        // This can write new paths into link records, so the check itself may change the
        // publication. The number found is not needed here, hence the null.
        err = FindMissingLinkFiles(&ctx, BuildSearchFolders(&ctx), nullptr);
        if (err == lc::kNoErr)
            err = FindLinkToWarnBeforePrint(&ctx, pages, &linkId);
    }
    if (err != lc::kNoErr) {
        ErrorAlert(0, kAlertLinksFill, static_cast<std::int16_t>(err));
        return kPrintCheckStop;
    }
    if (linkId < 0)
        return kPrintCheckGoOn;
    WarningData data;
    // The path is used only when it has a NUL inside its array. "/docs/a" gives "a"; with no
    // slash, npos + 1 wraps to 0 and the whole path is the name. Without a name the dialog hides
    // its label.
    if (const _FILESPEC* spec = FSGetFileSpec(ctx.store);
        spec && std::memchr(spec->path, 0, sizeof spec->path)) {
        const std::string path = spec->path;
        data.pubName = path.substr(path.find_last_of('/') + 1);
    }
    // A negative result stops the print whatever data.answer holds.
    if (RunDialog(&data, kPrintLinkWarningDialog) < 0)
        return kPrintCheckStop;
    return data.answer;
}

void InstallPrintLinkWarning()
{
    SetDialogProc(kPrintLinkWarningDialog, &WarningProc);
}
