/*
 * Runs the four dialogs of index work: the index entry, the topic chooser it opens, the index
 * review and the capitalise choice it opens. Each procedure gets event 0 once to fill its items,
 * then events packing an item number (low word) and a notification code (high word), and answers
 * whether the dialog goes on, ends with OK or ends with Cancel. The caller's record holds the real
 * state; a run record around it adds the tables that turn a list row or pop-up entry back into an
 * id, key or kind. Changes go to the record first and the items are then redrawn from it, so the
 * tables must be refilled together with their lists. InstallIndexDialogs has to run before any of
 * these dialogs is opened.
 */
#include "text/IndexDialogs.h"

#include "app/framework/Alerts.h"
#include "app/framework/DialogItems.h"
#include "app/framework/DialogRunner.h"
#include "foundation/CaretCodes.h"
#include "foundation/DoubleByte.h"
#include "foundation/ResourceStrings.h"
#include "platform/win/ListControls.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Window.h"
#include "store/Progress.h"
#include "store/services/ShellServices.h"
#include "text/IndexEntry.h"
#include "text/IndexReview.h"
#include "text/IndexTopics.h"
#include "text/NameList.h"
#include "text/StyleDialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool IsCommand(std::uintptr_t event, int item, WORD code)
{
    // BN_CLICKED is 0, so a click on IDOK (1) arrives as the plain value 1. Event 0 is kept for
    // the opening call and matches no item.
    return event != 0 && LOWORD(event) == item && HIWORD(event) == code;
}

bool Typed(const DialogContext* context)
{
    // An edit item reports EN_CHANGE for text set by the program too. Without this test, showing a
    // chosen topic's texts would count as typing and drop the choice again.
    return context->editState != kEditSetByProgram;
}

// A topic text shown in its item in caret notation.
void ShowTopicText(DialogContext* context, int item, const char* text)
{
    char shown[256] = {};
    // If encoding fails the raw text is shown instead, cut to 255 bytes by snprintf, so the item
    // is not left blank.
    if (lc::EncodeCaretCodes(text, shown, sizeof shown) != lc::kNoErr)
        std::snprintf(shown, sizeof shown, "%s", text);
    SetDlgText(context, item, shown);
}

// An item's caret notation read back into a 52-byte topic text.
void ReadTopicText(DialogContext* context, int item, char* text)
{
    char typed[256] = {};
    GetDlgText(context, item, typed, sizeof typed);
    // The zero fill also ends the string in the fallback below, where memcpy copies the characters
    // without a terminator.
    std::memset(text, 0, kTopicTextSize);
    if (lc::DecodeCaretCodesIndex(typed, text, static_cast<std::int32_t>(kTopicTextSize)) ==
        lc::kNoErr)
        return;
    // Without the code tables the text is taken as typed, cut on a character boundary.
    const auto length = static_cast<std::int32_t>(std::strlen(typed));
    std::int32_t keep = std::min<std::int32_t>(length, kMaxTopicText);
    // If byte `keep` is the second half of a double-byte character, the cut moves back to that
    // character's start and the whole character is dropped. Text that fits needs no such step.
    if (keep < length)
        keep = lc::CharStartAt(lc::GetCurCodePage(), typed, length, keep);
    std::memcpy(text, typed, static_cast<std::size_t>(keep));
}

// The names of the topic sections, in the pop-up of sections (entry s - 1 is section s).
void FillSectionPopup(DialogContext* context, int item, std::int16_t section)
{
    DlgPopupReset(context, item);
    std::int16_t sections = 0;
    // `sections` starts at 0, so when the count fails without setting it the loop below adds
    // nothing and the dialog still opens.
    lc::IgnoreCode(CountIndexSections(&sections), "no sections: an empty pop-up");
    for (std::int16_t s = 1; s <= sections; ++s)
        DlgPopupAdd(context, item,
                    lc::ResText(static_cast<std::uint16_t>(kFirstSectionNameString + s - 1)).c_str());
    // Sections count from 1 and pop-up entries from 0: section 3 is named by string
    // kFirstSectionNameString + 2 and stands at entry 2. The change handlers add the 1 back.
    DlgPopupSetSel(context, item, section - 1);
}

void ShowError(DialogContext* context, std::int16_t alert, lc::ErrCode err)
{
    // Success and a cancel by the user show nothing, so callers pass any result straight in
    // without testing it first.
    if (err != lc::kNoErr && err != kErrUserCancelled)
        ErrorAlert(context->window, alert, static_cast<std::int16_t>(err));
}

// ---- 36: topic -------------------------------------------------------------------------------

struct TopicRun {
    // Belongs to the caller, which must keep it alive until the dialog has ended.
    TOPICDLGREC* rec = nullptr;
    // Row i of the list box is rows[i]; its id is what a click on the row selects.
    std::vector<TopicRow> rows;
};

void ShowTopicTexts(DialogContext* context, const TOPICDLGREC& rec)
{
    // Level and sort texts alternate in the item numbers: level index 1 uses kTopicItemLevel1 + 2
    // for its text and + 3 for its sort text.
    for (int level = 0; level < 3; ++level) {
        ShowTopicText(context, kTopicItemLevel1 + 2 * level, rec.levels[level]);
        ShowTopicText(context, kTopicItemLevel1 + 2 * level + 1, rec.sorts[level]);
    }
}

void ReadTopicTexts(DialogContext* context, TOPICDLGREC* rec)
{
    for (int level = 0; level < 3; ++level) {
        ReadTopicText(context, kTopicItemLevel1 + 2 * level, rec->levels[level]);
        ReadTopicText(context, kTopicItemLevel1 + 2 * level + 1, rec->sorts[level]);
    }
}

lc::ErrCode FillTopicRows(DialogContext* context, TopicRun* run)
{
    // The section can change through the typed name, the next-section button or an added topic, so
    // the pop-up is set again on each fill.
    DlgPopupSetSel(context, kTopicItemSections, run->rec->section - 1);
    DlgListReset(context, kTopicItemList);
    // A failure returns with the list box already emptied and the import button as it was; the
    // caller shows the code.
    if (lc::ErrCode err = ListSectionTopics(run->rec->topicList, run->rec->section, &run->rows);
        err != lc::kNoErr)
        return err;
    // The choice is looked up by topic id, since row numbers shift when topics are added. When the
    // chosen topic is not among the rows, -1 clears the highlight but selectedId stays as it is.
    int selected = -1;
    for (std::size_t i = 0; i < run->rows.size(); ++i) {
        DlgListInsert(context, kTopicItemList, static_cast<int>(i), run->rows[i].line.c_str());
        if (run->rows[i].id == run->rec->selectedId)
            selected = static_cast<int>(i);
    }
    DlgListSetSel(context, kTopicItemList, selected);
    // Importing needs a book list and is offered until the record says it was done.
    const bool importable = run->rec->bookListId != -1 && !run->rec->imported;
    SetDlgItemState(context, kTopicItemImport, importable ? kItemEnable : kItemDisable);
    return lc::kNoErr;
}

std::int16_t TopicProc(DialogContext* context, void* data, std::uintptr_t event)
{
    // The data pointer must be a TopicRun, as ChooseTopic passes it. Texts, section and chosen
    // topic all live in its record; the three ways to change the section end in FillTopicRows.
    auto* run = static_cast<TopicRun*>(data);
    TOPICDLGREC* rec = run->rec;
    if (event == 0) {
        if (rec->mode == kTopicModeTarget)
            SetDlgTitle(context, lc::ResText(kTopicTargetTitleString).c_str());
        ShowTopicTexts(context, *rec);
        FillSectionPopup(context, kTopicItemSections, rec->section);
        ShowError(context, kAlertIndexEntry, FillTopicRows(context, run));
        return kDlgHandled;
    }
    const int item = LOWORD(event);
    const WORD code = HIWORD(event);
    if (item >= kTopicItemLevel1 && item <= kTopicItemSort3) {
        // Typing over a chosen topic turns it into new text: with selectedId at -1, OK adds the
        // texts as a topic instead of taking the old one. The first keystroke does this; later
        // ones find -1 already there.
        if (code == EN_CHANGE && Typed(context) && rec->selectedId != -1) {
            rec->selectedId = -1;
            DlgListSetSel(context, kTopicItemList, -1);
        }
        return kDlgNotHandled;
    }
    if (item == kTopicItemSectionName) {
        if (code != EN_CHANGE || !Typed(context))
            return kDlgNotHandled;
        char typed[kTopicTextSize] = {};
        ReadTopicText(context, kTopicItemSectionName, typed);
        std::int16_t section = 0;
        // The list follows the section the typed name falls into. It is rebuilt just when that
        // section differs, so further letters within the same section cost no refill, and an empty
        // name keeps the current section.
        if (typed[0] != '\0' && ClassifyTopic(typed, &section) == lc::kNoErr &&
            section != rec->section) {
            rec->section = section;
            ShowError(context, kAlertIndexEntry, FillTopicRows(context, run));
        }
        return kDlgHandled;
    }
    if (item == kTopicItemSections && code == CBN_SELCHANGE) {
        rec->section = static_cast<std::int16_t>(DlgPopupGetSel(context, kTopicItemSections) + 1);
        ShowError(context, kAlertIndexEntry, FillTopicRows(context, run));
        return kDlgHandled;
    }
    if (item == kTopicItemList && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
        const int row = DlgListGetSel(context, kTopicItemList);
        // The box answers a negative row when nothing is selected, which must not reach the rows
        // table.
        if (row < 0 || static_cast<std::size_t>(row) >= run->rows.size())
            return kDlgHandled;
        // If the topic cannot be taken, the texts stay as they were and a double click does not
        // close the dialog.
        if (lc::ErrCode err = SelectDialogTopic(rec, run->rows[static_cast<std::size_t>(row)].id);
            err != lc::kNoErr) {
            ShowError(context, kAlertIndexEntry, err);
            return kDlgHandled;
        }
        ShowTopicTexts(context, *rec);
        // A double click is a selection followed by OK, so it notes the Ctrl key just as the OK
        // button does.
        if (code == LBN_DBLCLK) {
            rec->ctrl = (context->keyFlags & kKeyCtrl) != 0 ? 1 : 0;
            return kDlgEndOk;
        }
        return kDlgHandled;
    }
    if (code != BN_CLICKED)
        return kDlgNotHandled;
    switch (item) {
    case kTopicItemNextSection: {
        // `next` is copied to the record after a success, so a failed search leaves the section
        // and its rows unchanged.
        std::int16_t next = rec->section;
        lc::ErrCode err = NextTopicSection(rec->topicList, rec->section, &next);
        if (err == lc::kNoErr) {
            rec->section = next;
            err = FillTopicRows(context, run);
        }
        ShowError(context, kAlertIndexEntry, err);
        return kDlgHandled;
    }
    case kTopicItemAdd: {
        // The record may still hold older texts, because typing in these items does not update it;
        // they have to be read before the topic is added.
        ReadTopicTexts(context, rec);
        lc::ErrCode err = AddDialogTopic(rec);
        if (err == lc::kNoErr)
            err = FillTopicRows(context, run);
        ShowError(context, kAlertIndexEntry, err);
        return kDlgHandled;
    }
    case kTopicItemImport: {
        lc::ErrCode err = ImportBookTopics(rec);
        // The list is filled again even after a failed import, so it matches what the topic list
        // holds now. The import's own code takes precedence, which keeps it to one alert.
        const lc::ErrCode filled = FillTopicRows(context, run);
        ShowError(context, kAlertIndexEntry, err != lc::kNoErr ? err : filled);
        return kDlgHandled;
    }
    case IDOK: {
        // A chosen topic is taken as it stands. Without one the typed texts are added first, and a
        // failure there keeps the dialog open with the texts still in place.
        if (rec->selectedId == -1) {
            ReadTopicTexts(context, rec);
            if (lc::ErrCode err = AddDialogTopic(rec); err != lc::kNoErr) {
                ShowError(context, kAlertIndexEntry, err);
                return kDlgHandled;
            }
        }
        rec->ctrl = (context->keyFlags & kKeyCtrl) != 0 ? 1 : 0;
        return kDlgEndOk;
    }
    case IDCANCEL:
        return kDlgEndCancel;
    default:
        return kDlgNotHandled;
    }
}

// ---- 35: index entry -------------------------------------------------------------------------

struct EntryRun {
    // Entry data belongs to the caller; edits reach it while the dialog is open, before OK is
    // pressed.
    INDEXENTRYREC* rec = nullptr;
    std::vector<std::int32_t> styleKeys;      // the style pop-up's entries
    std::int16_t kinds[kXrefKindCount] = {};  // the kind pop-up's entries
    // Set once at opening and not updated when the kind changes, so it tells an entry that arrived
    // as a cross-reference from one switched to it in the dialog.
    bool openedOnXref = false;
};

// The item of each of the six texts, and the radio button of each page-reference kind.
constexpr int kTextItems[kEntryTextCount] = {13, 15, 17, 14, 16, 18};
// Indexed by the kind value itself, so the order must follow the kRef constants. Index 0 is no
// kind and holds no item; a cross-reference kind must not be used as an index here.
constexpr int kKindButtons[6] = {0, kEntryItemCurrentPage, kEntryItemParas, kEntryItemNoPage,
                                 kEntryItemStyleUse, kEntryItemStyleChange};

void ShowEntryTexts(DialogContext* context, const INDEXENTRYREC& rec)
{
    // The texts are grouped in the record but paired on screen: slots 0 to 2 are items 13, 15 and
    // 17, slots 3 to 5 are items 14, 16 and 18. Slot 4 therefore sits in item 16, next to slot 1
    // in item 15.
    for (int slot = 0; slot < kEntryTextCount; ++slot)
        ShowTopicText(context, kTextItems[slot], rec.texts[slot]);
}

void ReadEntryTexts(DialogContext* context, INDEXENTRYREC* rec)
{
    for (int slot = 0; slot < kEntryTextCount; ++slot)
        ReadTopicText(context, kTextItems[slot], rec->texts[slot]);
}

void UpdateEntryButtons(DialogContext* context, const INDEXENTRYREC& rec)
{
    // OK and "add now" have separate conditions, chosen by the second argument. Both depend on the
    // record, so it must be up to date before this is called.
    SetDlgItemState(context, IDOK, EntryCanConfirm(rec, false) ? kItemEnable : kItemDisable);
    SetDlgItemState(context, kEntryItemAddNow,
                    EntryCanConfirm(rec, true) ? kItemEnable : kItemDisable);
}

// The items of the kind the entry has now: the page-reference kinds or the cross-reference
// kinds, and the labels that go with them.
void ShowKindItems(DialogContext* context, const EntryRun& run)
{
    const INDEXENTRYREC& rec = *run.rec;
    const bool xref = IsXrefKind(rec.kind);
    CheckDlgRadio(context, kEntryItemPageRef, kEntryItemXref,
                  xref ? kEntryItemXref : kEntryItemPageRef);
    SetDlgTextRes(context, kEntryItemKindLabel, xref ? kEntryXrefKindLabel : kEntryPageKindLabel);
    SetDlgTextRes(context, kEntryItemStyleLabel,
                  xref ? kEntryXrefStyleLabel : kEntryPageStyleLabel);
    const std::int16_t page = xref ? kItemHide : kItemShow;
    // The style pop-up needs a style list as well as a page-reference kind; without a list it
    // stays hidden, and the style-use button is disabled further down.
    SetDlgItemState(context, kEntryItemStyle, rec.styleList && !xref ? kItemShow : kItemHide);
    SetDlgItemState(context, kEntryItemParaCount, page);
    // Covers every item number between the two constants, so an item added within that range is
    // shown and hidden along with the page-reference buttons.
    SetDlgItemRangeState(context, kEntryItemCurrentPage, kEntryItemParas2, page);
    SetDlgItemState(context, kEntryItemTarget, xref ? kItemShow : kItemHide);
    SetDlgItemState(context, kEntryItemXrefKind, xref ? kItemShow : kItemHide);
    if (!xref) {
        if (!rec.styleList)
            SetDlgItemState(context, kEntryItemStyleUse, kItemDisable);
        CheckDlgRadio(context, kEntryItemCurrentPage, kEntryItemParas2, kKindButtons[rec.kind]);
        // The paragraph-count kind has two buttons. The radio call marks one button of the range,
        // so the second has to be set after it.
        CheckDlgBox(context, kEntryItemParas2, rec.kind == kRefNextParas ? 1 : 0);
    } else {
        // The order of the pop-up depends on the code page, so the kind's entry is searched for
        // rather than computed.
        for (int i = 0; i < kXrefKindCount; ++i)
            if (run.kinds[i] == rec.kind)
                DlgPopupSetSel(context, kEntryItemXrefKind, i);
    }
}

void FillStylePopup(DialogContext* context, EntryRun* run)
{
    DlgPopupReset(context, kEntryItemStyle);
    run->styleKeys.clear();
    int selected = -1;
    for (const ListedStyle& style : ListedStyles(run->rec->styleList)) {
        // The key has not been added yet, so the current size is the entry it will get: for the
        // third style the size is 2, entry 2. An unknown key leaves -1, no selection, which
        // ValidateEntry refuses for the style-use kind.
        if (style.key == run->rec->styleKey)
            selected = static_cast<int>(run->styleKeys.size());
        run->styleKeys.push_back(style.key);
        DlgPopupAdd(context, kEntryItemStyle, style.shown.c_str());
    }
    DlgPopupSetSel(context, kEntryItemStyle, selected);
}

void InitEntryItems(DialogContext* context, EntryRun* run)
{
    INDEXENTRYREC& rec = *run->rec;
    if (rec.mode == kEntryModeEdit)
        SetDlgTitle(context, lc::ResText(kEntryEditTitleString).c_str());
    ShowEntryTexts(context, rec);
    FillStylePopup(context, run);
    SetDlgInt(context, kEntryItemParaCount, rec.paraCount, false);
    // The kinds must be in place before ShowKindItems at the end, which searches them for the
    // entry to select.
    GetXrefKindOrder(lc::GetCurCodePage(), run->kinds);
    DlgPopupReset(context, kEntryItemXrefKind);
    for (const std::int16_t kind : run->kinds)
        DlgPopupAdd(context, kEntryItemXrefKind, lc::ResText(XrefKindLabelString(kind)).c_str());
    CheckDlgBox(context, kEntryItemBold, rec.bold);
    CheckDlgBox(context, kEntryItemItalic, rec.italic);
    CheckDlgBox(context, kEntryItemUnderline, rec.underline);
    run->openedOnXref = IsXrefKind(rec.kind);
    // A cross-reference has no place in the text, so it cannot become a page reference; nor can
    // an entry without a story.
    if (run->openedOnXref || (rec.mode == kEntryModeNew && rec.storage == nullptr))
        SetDlgItemState(context, kEntryItemPageRef, kItemDisable);
    ShowKindItems(context, *run);
    UpdateEntryButtons(context, rec);
}

void SetEntryKind(DialogContext* context, EntryRun* run, std::int16_t kind)
{
    // User changes of kind go through here, so the changed mark, visible items and buttons stay in
    // step. Opening the dialog calls ShowKindItems directly and so does not mark the entry as
    // changed.
    run->rec->kind = kind;
    run->rec->changed = 1;
    ShowKindItems(context, *run);
    UpdateEntryButtons(context, *run->rec);
}

// OK's and "add now"'s checks; false when a field alert was shown.
bool ValidateEntry(DialogContext* context, EntryRun* run)
{
    // Expects the six texts to be in the record already; both callers run ReadEntryTexts first.
    // The remaining items are read here.
    INDEXENTRYREC& rec = *run->rec;
    // The count is read and checked just for the kind that uses it, so a bad number left in the
    // item does not block another kind. Accepted values are 1 to 255.
    if (rec.kind == kRefNextParas) {
        std::int32_t count = 0;
        if (GetDlgValueChecked(context, kEntryItemParaCount, &count, kDlgValueInteger, 1, 255,
                               kAlertEntryField, kReasonEntryParaCount) != 0)
            return false;
        rec.paraCount = static_cast<std::int16_t>(count);
    }
    // The pop-up may have no selection, for instance when the entry's style key is not in the
    // list; then there is no key to store.
    if (rec.kind == kRefNextStyleUse) {
        const int at = DlgPopupGetSel(context, kEntryItemStyle);
        if (at < 0 || static_cast<std::size_t>(at) >= run->styleKeys.size()) {
            DlgFieldAlert(context, kEntryItemStyle, kAlertEntryField, kReasonEntryNoStyle);
            return false;
        }
        rec.styleKey = run->styleKeys[static_cast<std::size_t>(at)];
    }
    rec.bold = IsDlgBoxChecked(context, kEntryItemBold) ? 1 : 0;
    rec.italic = IsDlgBoxChecked(context, kEntryItemItalic) ? 1 : 0;
    rec.underline = IsDlgBoxChecked(context, kEntryItemUnderline) ? 1 : 0;
    std::int16_t item = 0;
    // On refusal the call also names the item at fault, which is where the alert points the user.
    if (lc::ErrCode reason = ConfirmEntryTexts(&rec, &item); reason != lc::kNoErr) {
        DlgFieldAlert(context, item, kAlertEntryField, static_cast<std::int16_t>(reason));
        return false;
    }
    // The texts may have been trimmed when the topic was bound.
    ShowEntryTexts(context, rec);
    return true;
}

void ChooseTopic(DialogContext* context, EntryRun* run, std::int16_t mode)
{
    INDEXENTRYREC& rec = *run->rec;
    // The chooser is prepared from the record, so the typed texts must be there first. They stay
    // there if the chooser is cancelled.
    ReadEntryTexts(context, &rec);
    TopicRun topic;
    // Both records live on the stack, which is enough because RunDialog answers after the chooser
    // has ended.
    TOPICDLGREC topicRec;
    if (lc::ErrCode err = InitTopicDlgRec(mode, rec, &topicRec); err != lc::kNoErr) {
        ShowError(context, kAlertIndexEntry, err);
        return;
    }
    topic.rec = &topicRec;
    if (RunDialog(&topic, kTopicDialog) != 1)
        return;
    // Reached on OK alone; any other result leaves the entry's topic as it was.
    TakeTopicChoice(topicRec, &rec);
    ShowEntryTexts(context, rec);
    UpdateEntryButtons(context, rec);
}

std::int16_t EntryProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* run = static_cast<EntryRun*>(data);
    INDEXENTRYREC& rec = *run->rec;
    if (event == 0) {
        InitEntryItems(context, run);
        SelectDlgText(context, kEntryItemLevel1, 0, 32767);
        // Tells the runner that the focus is already placed, so the selected first-level text
        // keeps it.
        return kDlgFocusSet;
    }
    const int item = LOWORD(event);
    const WORD code = HIWORD(event);
    if (item >= kEntryItemLevel1 && item <= kEntryItemSort3) {
        if (code != EN_CHANGE || !Typed(context))
            return kDlgNotHandled;
        ReadEntryTexts(context, &rec);
        // Edited text no longer stands for the topic it came from, so the link is cut; choosing a
        // topic or confirming the entry can bind one again.
        rec.topicId = -1;
        rec.textsChanged = 1;
        rec.changed = 1;
        UpdateEntryButtons(context, rec);
        return kDlgHandled;
    }
    if (item == kEntryItemParaCount) {
        // Typing a number implies the paragraph-count kind and switches to it. The number itself
        // is read later, in ValidateEntry.
        if (code == EN_CHANGE && Typed(context) && rec.kind != kRefNextParas)
            SetEntryKind(context, run, kRefNextParas);
        else if (code == EN_CHANGE && Typed(context))
            rec.changed = 1;
        return kDlgNotHandled;
    }
    if (item == kEntryItemStyle && code == CBN_SELCHANGE) {
        const int at = DlgPopupGetSel(context, kEntryItemStyle);
        if (at >= 0 && static_cast<std::size_t>(at) < run->styleKeys.size())
            rec.styleKey = run->styleKeys[static_cast<std::size_t>(at)];
        // Picking a style selects the style-use kind as well, whichever page-reference button was
        // set before.
        SetEntryKind(context, run, kRefNextStyleUse);
        return kDlgHandled;
    }
    if (item == kEntryItemXrefKind && code == CBN_SELCHANGE) {
        const int at = DlgPopupGetSel(context, kEntryItemXrefKind);
        if (at >= 0 && at < kXrefKindCount)
            SetEntryKind(context, run, run->kinds[at]);
        return kDlgHandled;
    }
    if (code != BN_CLICKED)
        return kDlgNotHandled;
    switch (item) {
    case kEntryItemPageRef:
        // Works for an entry that became a cross-reference in this dialog. It comes back as a
        // current-page reference: one that was "next paragraphs" before the switch does not get
        // that kind back.
        if (IsXrefKind(rec.kind) && !run->openedOnXref && IsDlgItemEnabled(context, item))
            SetEntryKind(context, run, kRefCurrentPage);
        return kDlgHandled;
    case kEntryItemXref:
        // A click on the button already set must not replace the chosen cross-reference kind with
        // the default.
        if (!IsXrefKind(rec.kind))
            SetEntryKind(context, run, DefaultXrefKind(lc::GetCurCodePage()));
        return kDlgHandled;
    case kEntryItemCurrentPage:
    case kEntryItemStyleChange:
    case kEntryItemStyleUse:
    case kEntryItemNoPage:
        // Finds the kind by looking the button up in kKindButtons. The paragraph buttons have a
        // case of their own because they also move the user to the count.
        for (std::int16_t kind = kRefCurrentPage; kind <= kRefNextStyleChange; ++kind)
            if (kKindButtons[kind] == item)
                SetEntryKind(context, run, kind);
        return kDlgHandled;
    case kEntryItemParas:
    case kEntryItemParas2:
        SetEntryKind(context, run, kRefNextParas);
        SelectDlgText(context, kEntryItemParaCount, 0, 32767);
        return kDlgHandled;
    case kEntryItemBold:
    case kEntryItemItalic:
    case kEntryItemUnderline:
        // The three boxes are read in ValidateEntry; a click just marks the entry as changed.
        rec.changed = 1;
        UpdateEntryButtons(context, rec);
        return kDlgHandled;
    case kEntryItemRotate:
        ReadEntryTexts(context, &rec);
        RotateEntryLevels(&rec);
        ShowEntryTexts(context, rec);
        UpdateEntryButtons(context, rec);
        return kDlgHandled;
    case kEntryItemTopic:
        ChooseTopic(context, run, kTopicModeEntry);
        return kDlgHandled;
    case kEntryItemTarget:
        ChooseTopic(context, run, kTopicModeTarget);
        return kDlgHandled;
    case kEntryItemAddNow:
        ReadEntryTexts(context, &rec);
        // Both checks must pass before anything is stored, and the dialog stays open afterwards
        // for another entry.
        if (!EntryCanConfirm(rec, true) || !ValidateEntry(context, run))
            return kDlgHandled;
        ShowError(context, kAlertIndexEntry, StoreIndexEntry(&rec));
        UpdateEntryButtons(context, rec);
        return kDlgHandled;
    case IDOK:
        ReadEntryTexts(context, &rec);
        if (!EntryCanConfirm(rec, false))
            return kDlgHandled;   // the press is ignored until the entry is complete
        // OK stores nothing itself: it leaves the finished entry in the record for the caller,
        // unlike "add now", which calls StoreIndexEntry.
        return ValidateEntry(context, run) ? kDlgEndOk : kDlgHandled;
    case IDCANCEL:
        return kDlgEndCancel;
    default:
        return kDlgNotHandled;
    }
}

// ---- 70: capitalise --------------------------------------------------------------------------

std::int16_t CapitaliseProc(DialogContext* context, void* data, std::uintptr_t event)
{
    // Here the data is the review's record itself, without a run record around it.
    auto* rec = static_cast<SHOWINDEXREC*>(data);
    if (event == 0) {
        const bool selected = rec->selectedItem != -1;
        SetDlgItemState(context, kCapitaliseItemSelected, selected ? kItemEnable : kItemDisable);
        // Starts on the selected item if there is one, else on all first-level texts, so the
        // disabled button is not the one marked.
        CheckDlgRadio(context, kCapitaliseItemSelected, kCapitaliseItemAllLevels,
                      selected ? kCapitaliseItemSelected : kCapitaliseItemAllLevel1);
        return kDlgHandled;
    }
    if (IsCommand(event, IDOK, BN_CLICKED)) {
        rec->capitaliseFlags =
            IsDlgBoxChecked(context, kCapitaliseItemSelected)   ? kCapitaliseSelected
            : IsDlgBoxChecked(context, kCapitaliseItemAllLevel1) ? kCapitaliseAllLevel1
                                                                 : kCapitaliseAllLevels;
        return kDlgEndOk;
    }
    if (IsCommand(event, IDCANCEL, BN_CLICKED)) {
        // Clears any choice left from an earlier use of this dialog on the same record.
        rec->capitaliseFlags = kCapitaliseNothing;
        return kDlgEndCancel;
    }
    return kDlgNotHandled;
}

// ---- 37: index review ------------------------------------------------------------------------

struct ReviewRun {
    SHOWINDEXREC* rec = nullptr;
    // Line i of the list box is lines[i]; its index names the review item, which need not equal
    // the line number.
    std::vector<ReviewLine> lines;
};

void UpdateReviewButtons(DialogContext* context, const SHOWINDEXREC& rec)
{
    const bool selected = rec.selectedItem != -1;
    SetDlgItemState(context, kReviewItemEdit, selected ? kItemEnable : kItemDisable);
    SetDlgItemState(context, kReviewItemRemove, selected ? kItemEnable : kItemDisable);
    SetDlgItemState(context, kReviewItemApply, rec.changed ? kItemEnable : kItemDisable);
    // A review over a book cannot capitalise; the button's handler tests the same flag.
    SetDlgItemState(context, kReviewItemCapitalise, rec.book ? kItemDisable : kItemEnable);
}

lc::ErrCode FillReviewLines(DialogContext* context, ReviewRun* run)
{
    SHOWINDEXREC& rec = *run->rec;
    // The code is kept until the end, so after a failure the list and buttons are still redrawn
    // from what `lines` holds. FillTopicRows, by contrast, stops at once.
    lc::ErrCode err = GetReviewLines(&rec, &run->lines);
    DlgPopupSetSel(context, kReviewItemSections, rec.section - 1);
    DlgListReset(context, kReviewItemList);
    for (std::size_t i = 0; i < run->lines.size(); ++i)
        DlgListInsert(context, kReviewItemList, static_cast<int>(i), run->lines[i].text.c_str());
    DlgListSetSel(context, kReviewItemList, rec.selectedLine);
    UpdateReviewButtons(context, rec);
    return err;
}

// Dialog 35 for the review's add and edit: Begin fills the entry, Finish takes it back.
using ReviewEntryStep = lc::ErrCode (*)(SHOWINDEXREC*, INDEXENTRYREC*);
using ReviewEntryEnd = lc::ErrCode (*)(SHOWINDEXREC*, const INDEXENTRYREC&);
lc::ErrCode RunReviewEntry(SHOWINDEXREC* rec, ReviewEntryStep begin, ReviewEntryEnd finish)
{
    INDEXENTRYREC entry;
    if (lc::ErrCode err = begin(rec, &entry); err != lc::kNoErr)
        return err;
    // Cancel counts as success: nothing is taken back and the review shows no alert.
    if (RunIndexEntryDialog(&entry) != 1)
        return lc::kNoErr;
    return finish(rec, entry);
}

std::int16_t ReviewProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* run = static_cast<ReviewRun*>(data);
    SHOWINDEXREC* rec = run->rec;
    // Called with the result of an action, which has therefore already run when the lines are
    // rebuilt. The list is refreshed even if the action failed, and the action's code is shown in
    // preference to the fill's.
    const auto refill = [&](lc::ErrCode err) {
        const lc::ErrCode filled = FillReviewLines(context, run);
        ShowError(context, kAlertIndexReview, err != lc::kNoErr ? err : filled);
        return kDlgHandled;
    };
    if (event == 0) {
        FillSectionPopup(context, kReviewItemSections, rec->section);
        return refill(lc::kNoErr);
    }
    const int item = LOWORD(event);
    const WORD code = HIWORD(event);
    if (item == kReviewItemSections && code == CBN_SELCHANGE) {
        rec->section = static_cast<std::int16_t>(DlgPopupGetSel(context, kReviewItemSections) + 1);
        // The old item belongs to the section being left. Dropping it disables Edit and Remove
        // until a line is chosen again.
        rec->selectedItem = -1;
        return refill(lc::kNoErr);
    }
    if (item == kReviewItemList && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
        const int line = DlgListGetSel(context, kReviewItemList);
        if (line >= 0 && static_cast<std::size_t>(line) < run->lines.size()) {
            SelectReviewItem(rec, run->lines[static_cast<std::size_t>(line)].index);
            rec->selectedLine = line;
        }
        UpdateReviewButtons(context, *rec);
        // The item is tested again because a double click can fall where no line is, with nothing
        // selected.
        if (code == LBN_DBLCLK && rec->selectedItem != -1)
            return refill(RunReviewEntry(rec, &BeginReviewEdit, &FinishReviewEdit));
        return kDlgHandled;
    }
    if (code != BN_CLICKED)
        return kDlgNotHandled;
    const std::uint16_t keys = context->keyFlags;
    const bool alt = (keys & kKeyAlt) != 0;
    const bool ctrl = (keys & kKeyCtrl) != 0;
    const bool shift = (keys & kKeyShift) != 0;
    switch (item) {
    case kReviewItemNextSection:
        return refill(ReviewNextSection(rec));
    case kReviewItemAdd:
        // With Alt held the button does the reverse: it takes the added items out instead of
        // opening an entry.
        if (alt)
            return refill(RemoveAddedReviewItems(rec));
        return refill(RunReviewEntry(rec, &BeginReviewXref, &FinishReviewXref));
    case kReviewItemEdit:
        if (rec->selectedItem == -1)
            return kDlgHandled;
        return refill(RunReviewEntry(rec, &BeginReviewEdit, &FinishReviewEdit));
    case kReviewItemRemove: {
        // The order decides between key combinations, the first match winning. Ctrl+Alt must come
        // before Alt alone: Ctrl+Alt+Shift removes all page references, Alt+Shift restores all,
        // and Ctrl by itself removes just the selected item.
        const ReviewRemoval what = ctrl && alt     ? ReviewRemoval::AllPageRefs
                                   : ctrl && shift ? ReviewRemoval::AllXrefs
                                   : alt           ? ReviewRemoval::RestoreAll
                                                   : ReviewRemoval::Selected;
        return refill(ReviewRemove(rec, what));
    }
    case kReviewItemApply:
        if (rec->book) {
            DlgFieldAlert(context, kReviewItemApply, kAlertReviewApplyNow, kReasonReviewOverBook);
            return kDlgHandled;
        }
        return refill(ReviewApplyNow(rec));
    case kReviewItemCapitalise:
        // CapitaliseProc writes capitaliseFlags before it answers OK, so the next line reads the
        // fresh choice.
        if (rec->book || RunDialog(rec, kCapitaliseDialog) != 1)
            return kDlgHandled;
        return refill(ReviewCapitalise(rec, rec->capitaliseFlags));
    case IDOK:
        return kDlgEndOk;
    case IDCANCEL:
        return kDlgEndCancel;
    default:
        return kDlgNotHandled;
    }
}

// Dialog `id` on the procedure's run record made around `record`: 1 OK, 2 Cancel.
template <typename Run, typename Record>
std::int16_t RunOnRecord(void* record, int id)
{
    constexpr std::int16_t kOk = 1;
    constexpr std::int16_t kCancel = 2;
    // No record is treated as a cancel, so callers need no separate case for it.
    if (!record)
        return kCancel;
    Run run;
    // The cast checks nothing: `record` must really point to a Record, the type named by the
    // wrapper that calls this. Ownership stays with the caller.
    run.rec = static_cast<Record*>(record);
    return RunDialog(&run, id) == 1 ? kOk : kCancel;
}

}  // namespace

std::int16_t RunIndexEntryDialog(void* record)
{
    return RunOnRecord<EntryRun, INDEXENTRYREC>(record, kIndexEntryDialog);
}

std::int16_t RunIndexReviewDialog(void* record)
{
    return RunOnRecord<ReviewRun, SHOWINDEXREC>(record, kIndexReviewDialog);
}

void InstallIndexDialogs(ShellServices& shell)
{
    // The procedures cast their data without a check, so each id must be opened with the matching
    // type: EntryRun, TopicRun and ReviewRun for the first three, SHOWINDEXREC for capitalise.
    SetDialogProc(kIndexEntryDialog, EntryProc);
    SetDialogProc(kTopicDialog, TopicProc);
    SetDialogProc(kIndexReviewDialog, ReviewProc);
    SetDialogProc(kCapitaliseDialog, CapitaliseProc);
    // Just the entry and review dialogs are offered through the shell; the topic and capitalise
    // dialogs are opened from within those two.
    shell.runIndexEntryDialog = &RunIndexEntryDialog;
    shell.runIndexReviewDialog = &RunIndexReviewDialog;
}
