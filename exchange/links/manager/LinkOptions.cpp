/*
 * Edits the store, update and alert options of one link, and the defaults for new links. Both
 * dialogs work alike: a choice is built from stored flags, each box's look is derived from that
 * choice, a click flips one flag and redraws the boxes, and OK clears flags whose condition no
 * longer holds. The result for one link goes to ApplyLinkOptions, which writes the record and
 * drops or reads the stored copy; the defaults go into the options916 word.
 * InstallLinkOptionsDialog registers the procedures and has to run before either dialog is opened.
 */
#include "exchange/links/manager/LinkOptions.h"

#include "app/framework/DialogItems.h"
#include "app/framework/DialogRunner.h"
#include "exchange/links/LinkRecords.h"
#include "exchange/links/LinkStatus.h"
#include "exchange/links/manager/LinkUpdate.h"
#include "exchange/links/manager/LinksDialog.h"
#include "platform/plugmgr/EventDispatch.h"
#include "platform/store/Store.h"
#include "store/PageRecords.h"
#include "store/WaitCursor.h"

namespace {

constexpr std::uint16_t kFilterKindPlain = 1;
// With this bit set and a filter kind other than 1, the store box is fixed while the update box
// can be changed (see LinkOptionChoiceOf).
constexpr std::uint16_t kKindWordReadsFile = 0x0080;

// Handed to the dialog procedure as a raw pointer. The choice is edited in place, so after a
// cancel it holds abandoned clicks and must not be applied.
struct LinkOptionsDialogData {
    LINKINFO info{};
    LinkOptionChoice choice;
};

// Redraws all three boxes, because one flag governs the look of the others: turning store off
// checks and disables update and clears alert.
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
    // The whole event is 0 only for the opening call; otherwise its low 16 bits give the item.
    if (event == 0) {
        // The name item is left alone for an embedded object, which follows no file.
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

void ShowDefaultBoxes(DialogContext* context, const DefaultLinkOptionsChoice& choice)
{
    // Item 3 is drawn with the rest but is missing from the clicks handled below, since its box is
    // fixed.
    for (int item = 3; item <= 8; ++item) {
        const LinkOptionBox box = DefaultLinkOptionBoxOf(choice, item);
        CheckDlgBox(context, item, box.checked ? 1 : 0);
        SetDlgItemState(context, item, box.enabled ? kItemEnable : kItemDisable);
    }
}

std::int16_t DefaultLinkOptionsDlgProc(DialogContext* context, void* raw, std::uintptr_t event)
{
    auto* choice = static_cast<DefaultLinkOptionsChoice*>(raw);
    const int item = static_cast<int>(event & 0xFFFF);
    if (event == 0) {
        ShowDefaultBoxes(context, *choice);
        return kDlgNotHandled;
    }
    switch (item) {
    case 1:
        *choice = FinishDefaultLinkOptions(*choice);
        return kDlgEndOk;
    case 2: return kDlgEndCancel;
    case 4: case 5: case 6: case 7: case 8:
        ToggleDefaultLinkOption(choice, item);
        ShowDefaultBoxes(context, *choice);
        return kDlgHandled;
    default: return kDlgNotHandled;
    }
}

}  // namespace

// Each option has its own bit: 0x0D, for example, gives textUpdate, store and update, with both
// alerts off.
DefaultLinkOptionsChoice DefaultLinkOptionsOf(std::uint16_t options916)
{
    DefaultLinkOptionsChoice c;
    c.textUpdate = (options916 & 0x01) != 0;
    c.textAlert = (options916 & 0x02) != 0;
    c.store = (options916 & 0x04) != 0;
    c.update = (options916 & 0x08) != 0;
    c.alert = (options916 & 0x10) != 0;
    return c;
}

std::uint16_t WithDefaultLinkOptions(std::uint16_t options916, const DefaultLinkOptionsChoice& c)
{
    // Only the bits of the mask are replaced; whatever else the word holds is kept.
    auto word = static_cast<std::uint16_t>(options916 & ~kDefaultLinkOptionBits);
    word = static_cast<std::uint16_t>(word | (c.textUpdate ? 0x01 : 0) | (c.textAlert ? 0x02 : 0) |
                                      (c.store ? 0x04 : 0) | (c.update ? 0x08 : 0) |
                                      (c.alert ? 0x10 : 0));
    return word;
}

// Gives the checked and enabled state of a box without touching the flags. With store off but
// update and alert on, item 7 is checked and disabled and item 8 is clear and disabled. Turning
// store on again brings both earlier settings back.
LinkOptionBox DefaultLinkOptionBoxOf(const DefaultLinkOptionsChoice& c, int item)
{
    switch (item) {
    case 3: return {true, false};   // text is always stored
    case 4: return {c.textUpdate, true};
    case 5: return {c.textUpdate && c.textAlert, c.textUpdate};
    case 6: return {c.store, true};
    // A file that is not stored is always read: update shows checked.
    case 7: return {!c.store || c.update, c.store};
    case 8: return {c.store && c.update && c.alert, c.store && c.update};
    default: return {};
    }
}

void ToggleDefaultLinkOption(DefaultLinkOptionsChoice* c, int item)
{
    // A click on a disabled box must not flip its hidden flag, as the change would show up once
    // the box is enabled again.
    if (!DefaultLinkOptionBoxOf(*c, item).enabled)
        return;
    switch (item) {
    case 4: c->textUpdate = !c->textUpdate; break;
    case 5: c->textAlert = !c->textAlert; break;
    case 6: c->store = !c->store; break;
    case 7: c->update = !c->update; break;
    case 8: c->alert = !c->alert; break;
    default: break;
    }
}

DefaultLinkOptionsChoice FinishDefaultLinkOptions(DefaultLinkOptionsChoice c)
{
    // The order matters: alert is tested against the update flag already cleared by store. Store
    // off with update and alert on therefore ends with all three off.
    c.textAlert = c.textAlert && c.textUpdate;
    c.update = c.update && c.store;
    c.alert = c.alert && c.update;
    return c;
}

lc::ErrCode EditDefaultLinkOptions(bool pubOpen, bool* changed)
{
    *changed = false;
    const std::uint16_t before = CurrentPub().settings.options916;
    DefaultLinkOptionsChoice choice = DefaultLinkOptionsOf(before);
    // Leaving the dialog without OK is reported as kErrLinkKept, before any setting is written.
    if (RunDialog(&choice, kDefaultLinkOptionsDialog) != kDlgEndOk)
        return lc::Fail(kErrLinkKept);
    const std::uint16_t after = WithDefaultLinkOptions(before, choice);
    if (after != before) {
        CurrentPubChange()->settings.options916 = after;
        *changed = true;
    }
    // Runs after every OK, even when the word stayed the same. Without an open publication there
    // is no store to mark.
    if (pubOpen && CurrentPub().store != 0)
        lc::IgnoreCode(FSMarkModified(CurrentPub().store),
                       "a store that cannot be marked has no publication to lose");
    // The event carries no path because no single link is concerned; EditLinkOptionsWithDialog
    // sends the link's path with it.
    LCSetupAndDispatchEvent(kEventLinkOptionsChanged, nullptr);
    return lc::kNoErr;
}

LinkOptionChoice LinkOptionChoiceOf(const LINKINFO& info)
{
    const LINKREC& rec = info.rec;
    const bool linked = IsLinkLinked(rec);
    const bool source = HasLinkSource(rec);
    // The filter kind sits in the upper bits of the flags, above the option bits.
    const auto filterKind = static_cast<std::uint16_t>(rec.flags >> kLinkFilterKindShift);
    const bool text = (rec.flags & kLinkSourceMask) == kLinkSourceStory;
    const bool found = (info.status.flags & kStatusFileFound) != 0;
    LinkOptionChoice c;
    c.store = (rec.flags & kLinkStoreCopy) != 0;
    c.update = linked && (rec.flags & kLinkAutoUpdate) != 0;
    c.alert = linked && (rec.flags & kLinkAlert) != 0;
    // A missing file only prevents starting a stored copy, as there would be nothing to read; a
    // copy that exists can still be dropped. Text and filter kind 1 never let store be changed.
    c.storeEnabled = source && linked && !text && filterKind != kFilterKindPlain && (found || c.store);
    switch (LinkKindOf(rec)) {
    case kLinkKindLinkedObject:
        c.storeEnabled = false;
        // Store is shown as on whatever the record says, because the update and alert boxes can be
        // enabled only while store is on.
        c.store = true;
        c.updateEnabled = true;
        break;
    case kLinkKindEmbeddedObject: c.updateEnabled = false; break;
    default:
        // This case enables update without asking for a source or a linked state, unlike the
        // branch below.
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

// Follows the same rules as the default boxes, further limited by what this link allows. A linked
// text with store and update on and alert off gives store checked but disabled, update checked and
// enabled, and alert clear but enabled.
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
    // Update shows checked for a link that is not stored, yet it is saved as off, and alert goes
    // with it.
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
    // The three option bits are rebuilt from the choice and the others are kept. If the result
    // equals the old flags, nothing is written and *changed stays false.
    auto flags = static_cast<std::uint16_t>(rec.flags & ~(kLinkStoreCopy | kLinkAutoUpdate | kLinkAlert));
    flags |= (choice.store ? kLinkStoreCopy : 0) | (choice.update ? kLinkAutoUpdate : 0) |
             (choice.alert ? kLinkAlert : 0);
    if (flags == rec.flags)
        return lc::kNoErr;
    // The copy is released before the record is written, so a failed release returns with the new
    // options unsaved.
    if (storedBefore && !choice.store)
        if (lc::ErrCode err = ReleaseStoredCopy(ctx, &rec); err != lc::kNoErr)
            return err;
    rec.flags = flags;
    if (lc::ErrCode err = WriteLinkRecord(ctx, rec.id, rec); err != lc::kNoErr)
        return err;
    *changed = true;
    // Only a change from not stored to stored needs the file read. Links held by an object are
    // left out.
    if (!storedBefore && choice.store && (rec.flags & kLinkHeldByObject) == 0) {
        // The file read into a new stored copy.
        ScopedWaitCursor wait;
        // Not passed on, because *changed is already true from the written record. If the read
        // fails, the caller gets the error together with *changed true.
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
    // Tests *changed and not the error, so the event is also sent when the options were saved but
    // reading the file failed.
    if (*changed)
        LCSetupAndDispatchEvent(kEventLinkOptionsChanged, data.info.rec.spec.path);
    return err;
}

void InstallLinkOptionsDialog()
{
    SetDialogProc(kLinkOptionsDialog, &LinkOptionsDlgProc);
    SetDialogProc(kDefaultLinkOptionsDialog, &DefaultLinkOptionsDlgProc);
}
