#include "exchange/links/manager/LinkOptions.h"

#include "app/framework/DialogItems.h"
#include "app/framework/DialogRunner.h"
#include "exchange/links/LinkRecords.h"
#include "exchange/links/LinkStatus.h"
#include "exchange/links/manager/LinkUpdate.h"
#include "exchange/links/manager/LinksDialog.h"
#include "platform/plugmgr/EventDispatch.h"
#include "store/WaitCursor.h"

namespace {

constexpr std::uint16_t kFilterKindPlain = 1;
constexpr std::uint16_t kKindWordReadsFile = 0x0080;

struct LinkOptionsDialogData {
    LINKINFO info{};
    LinkOptionChoice choice;
};

void ShowBoxes(DialogContext* context, const LinkOptionChoice& choice)
{
    for (int item : {kLinkOptionsItemStore, kLinkOptionsItemUpdate, kLinkOptionsItemAlert}) {
        const LinkOptionBox box = LinkOptionBoxOf(choice, item);
        CheckDlgBox(context, item, box.checked ? 1 : 0);
        SetDlgItemState(context, item, box.enabled ? kItemEnable : kItemDisable);
    }
}

std::int16_t LinkOptionsDlgProc(DialogContext* context, void* raw, std::uintptr_t event)
{
    auto* data = static_cast<LinkOptionsDialogData*>(raw);
    const int item = static_cast<int>(event & 0xFFFF);
    if (event == 0) {
        if (LinkKindOf(data->info.rec) != kLinkKindEmbeddedObject)
            SetDlgText(context, kLinkOptionsItemName, LinkNameColumn(data->info.rec).c_str());
        ShowBoxes(context, data->choice);
        return kDlgNotHandled;
    }
    switch (item) {
    case 1:
        data->choice = FinishLinkOptions(data->choice);
        return kDlgEndOk;
    case 2: return kDlgEndCancel;
    case kLinkOptionsItemStore:
    case kLinkOptionsItemUpdate:
    case kLinkOptionsItemAlert:
        ToggleLinkOption(&data->choice, item);
        ShowBoxes(context, data->choice);
        return kDlgHandled;
    default: return kDlgNotHandled;
    }
}

}  // namespace

LinkOptionChoice LinkOptionChoiceOf(const LINKINFO& info)
{
    const LINKREC& rec = info.rec;
    const bool linked = IsLinkLinked(rec);
    const bool source = HasLinkSource(rec);
    const auto filterKind = static_cast<std::uint16_t>(rec.flags >> kLinkFilterKindShift);
    const bool text = (rec.flags & kLinkSourceMask) == kLinkSourceStory;
    const bool found = (info.status.flags & kStatusFileFound) != 0;
    LinkOptionChoice c;
    c.store = (rec.flags & kLinkStoreCopy) != 0;
    c.update = linked && (rec.flags & kLinkAutoUpdate) != 0;
    c.alert = linked && (rec.flags & kLinkAlert) != 0;
    c.storeEnabled = source && linked && !text && filterKind != kFilterKindPlain && (found || c.store);
    switch (LinkKindOf(rec)) {
    case kLinkKindLinkedObject:
        c.storeEnabled = false;
        c.store = true;
        c.updateEnabled = true;
        break;
    case kLinkKindEmbeddedObject: c.updateEnabled = false; break;
    default:
        if (filterKind != kFilterKindPlain && (rec.kindWord & kKindWordReadsFile) != 0) {
            c.storeEnabled = false;
            c.updateEnabled = true;
        } else {
            c.updateEnabled = source && linked;
        }
        break;
    }
    c.alertEnabled = c.updateEnabled;
    return c;
}

LinkOptionBox LinkOptionBoxOf(const LinkOptionChoice& c, int item)
{
    switch (item) {
    case kLinkOptionsItemStore: return {c.store, c.storeEnabled};
    // A file that is not stored is always read: update shows checked.
    case kLinkOptionsItemUpdate: return {!c.store || c.update, c.store && c.updateEnabled};
    case kLinkOptionsItemAlert:
        return {c.store && c.update && c.alert, c.store && c.update && c.alertEnabled};
    default: return {};
    }
}

void ToggleLinkOption(LinkOptionChoice* choice, int item)
{
    if (!LinkOptionBoxOf(*choice, item).enabled)
        return;
    switch (item) {
    case kLinkOptionsItemStore: choice->store = !choice->store; break;
    case kLinkOptionsItemUpdate: choice->update = !choice->update; break;
    case kLinkOptionsItemAlert: choice->alert = !choice->alert; break;
    default: break;
    }
}

LinkOptionChoice FinishLinkOptions(LinkOptionChoice choice)
{
    choice.update = choice.update && choice.store;
    choice.alert = choice.alert && choice.update;
    return choice;
}

lc::ErrCode ApplyLinkOptions(PUBCONTEXT* ctx, const LINKINFO& info, const LinkOptionChoice& choice,
                             bool* changed)
{
    *changed = false;
    LINKREC rec = info.rec;
    const bool storedBefore = (rec.flags & kLinkStoreCopy) != 0;
    auto flags = static_cast<std::uint16_t>(rec.flags & ~(kLinkStoreCopy | kLinkAutoUpdate | kLinkAlert));
    flags |= (choice.store ? kLinkStoreCopy : 0) | (choice.update ? kLinkAutoUpdate : 0) |
             (choice.alert ? kLinkAlert : 0);
    if (flags == rec.flags)
        return lc::kNoErr;
    if (storedBefore && !choice.store)
        if (lc::ErrCode err = ReleaseStoredCopy(ctx, &rec); err != lc::kNoErr)
            return err;
    rec.flags = flags;
    if (lc::ErrCode err = WriteLinkRecord(ctx, rec.id, rec); err != lc::kNoErr)
        return err;
    *changed = true;
    if (!storedBefore && choice.store && (rec.flags & kLinkHeldByObject) == 0) {
        // The file read into a new stored copy.
        ScopedWaitCursor wait;
        bool touched = false;
        return UpdateLink(ctx, rec.id, &touched);
    }
    return lc::kNoErr;
}

lc::ErrCode EditLinkOptionsWithDialog(std::int32_t linkId, bool* changed)
{
    *changed = false;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    LinkOptionsDialogData data;
    if (lc::ErrCode err = GetLinkSpec(&ctx, linkId, &data.info); err != lc::kNoErr)
        return err;
    data.choice = LinkOptionChoiceOf(data.info);
    if (RunDialog(&data, kLinkOptionsDialog) != kDlgEndOk)
        return lc::Fail(kErrLinkKept);
    const lc::ErrCode err = ApplyLinkOptions(&ctx, data.info, data.choice, changed);
    if (*changed)
        LCSetupAndDispatchEvent(kEventLinkOptionsChanged, data.info.rec.spec.path);
    return err;
}

void InstallLinkOptionsDialog()
{
    SetDialogProc(kLinkOptionsDialog, &LinkOptionsDlgProc);
}
