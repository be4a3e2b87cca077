/*
 * Runs the two style dialogs: each has a procedure that receives event 0 once to set itself up and
 * then one packed command event per user action. RunStyleDialog picks the dialog by id, hands its
 * record to RunDialog and frees the description labels afterwards if that dialog holds them. The
 * edit dialog keeps vectors parallel to its pop-ups, turns the selected positions back into style
 * keys, and writes its record only on OK. The define dialog works directly on its record, and each
 * of its operations ends by selecting and describing a style or by closing the dialog with an
 * error stored. Both need the labels loaded before the first description is built.
 */
#include "text/StyleDialogs.h"

#include "app/framework/DialogItems.h"
#include "app/framework/DialogRunner.h"
#include "foundation/ResourceStrings.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Window.h"
#include "store/services/ShellServices.h"
#include "text/NameList.h"
#include "text/StyleCommands.h"
#include "text/StyleDescription.h"
#include "text/Styles.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The event packs the item in its low word and the notification code in its high word. BN_CLICKED
// is 0, so an OK click (IDOK is 1) arrives as plain 1. The test for 0 keeps the set-up event from
// passing as a click on item 0.
bool IsCommand(std::uintptr_t event, int item, WORD code)
{
    return event != 0 && LOWORD(event) == item && HIWORD(event) == code;
}

// A name the style list keeps for itself, shown in brackets like the list's fixed entries.
std::string FixedName(std::uint16_t id)
{
    char name[kStyleNameSize] = {};
    lc::GetResString(0, id, name, sizeof name);
    char shown[kNameDisplaySize] = {};
    FormatNameEntry(kNameEntryFixed, name, shown, sizeof shown);
    return shown;
}

// Loads the description labels unless the caller's dialog has them; true when this dialog
// must free them.
bool TakeLabels(std::int16_t* loaded)
{
    // The label tables are shared by both dialogs. When the flag shows that they are loaded
    // already, this dialog must neither reload nor later free them, or the dialog that loaded them
    // would describe styles with empty labels.
    if (loaded && *loaded)
        return false;
    LoadStyleDescLabels();
    if (loaded)
        *loaded = 1;
    return true;
}
void DropLabels(std::int16_t* loaded)
{
    // The flag is cleared together with the tables, so that the next TakeLabels on the same record
    // loads them again.
    FreeStyleDescLabels();
    if (loaded)
        *loaded = 0;
}

// ---- 23: edit style ----------------------------------------------------------------------------

struct NextChoice {
    // A style's key, with mode 0, or -1, where mode tells the two fixed entries apart.
    std::int32_t key;
    std::int16_t mode;   // with key -1: 1 no style, 0 the same style
};

// What dialog 23 works on: the record and what each pop-up entry stands for.
struct EditStyleRun {
    StyleEditRecord* edit = nullptr;
    // Position n here stands for line n of the pop-up, and likewise in next. Every line added to a
    // pop-up therefore needs its push in the same order.
    std::vector<std::int32_t> basedOn;
    std::vector<NextChoice> next;
    // Set at event 0 and read by RunStyleDialog once the dialog has closed; it stays false if the
    // set-up never ran.
    bool ownLabels = false;
};

void FillEditPopups(DialogContext* context, EditStyleRun* run)
{
    const StyleEditRecord& edit = *run->edit;
    const std::vector<ListedStyle> styles = ListedStyles(edit.names);

    DlgPopupReset(context, kEditItemBasedOn);
    // The fixed "no style" line takes position 0, which is also what stays selected when the
    // record's parent is not among the styles.
    run->basedOn.assign(1, kNoStyleKey);
    DlgPopupAdd(context, kEditItemBasedOn, FixedName(kStyleNameNoStyleString).c_str());
    int basedOn = 0;
    for (const ListedStyle& style : styles) {
        if (style.key == edit.key && edit.key != kNoStyleKey)
            continue;   // a style is not based on itself
        // The size before the push is the position this style is about to get. With styles 3, 7
        // and 9, editing 7 based on 9, the vector becomes -1, 3, 9 and position 2 is selected.
        if (style.key == edit.basedOn)
            basedOn = static_cast<int>(run->basedOn.size());
        run->basedOn.push_back(style.key);
        DlgPopupAdd(context, kEditItemBasedOn, style.shown.c_str());
    }
    DlgPopupSetSel(context, kEditItemBasedOn, basedOn);

    DlgPopupReset(context, kEditItemNext);
    // Two fixed lines share key -1 and differ only in mode: position 0 is no style, position 1 the
    // same style. Styles start at position 2.
    run->next = {{kNoStyleKey, 1}, {kNoStyleKey, 0}};
    DlgPopupAdd(context, kEditItemNext, FixedName(kStyleNameNoStyleString).c_str());
    DlgPopupAdd(context, kEditItemNext, FixedName(kStyleNameSameString).c_str());
    int next = edit.nextMode ? 0 : 1;
    for (const ListedStyle& style : styles) {
        // The edited style is not skipped here, unlike in the based-on pop-up. With styles 3, 7
        // and 9 and next style 7, position 3 is selected; a key that is not found leaves the
        // choice made from nextMode.
        if (style.key == edit.next && edit.next != kNoStyleKey)
            next = static_cast<int>(run->next.size());
        run->next.push_back({style.key, 0});
        DlgPopupAdd(context, kEditItemNext, style.shown.c_str());
    }
    DlgPopupSetSel(context, kEditItemNext, next);
}

std::int32_t ChosenBasedOn(DialogContext* context, const EditStyleRun& run)
{
    // Without a selection the position is negative, so it is checked before it becomes an index;
    // the answer is then "no style".
    const int at = DlgPopupGetSel(context, kEditItemBasedOn);
    return at >= 0 && static_cast<std::size_t>(at) < run.basedOn.size()
               ? run.basedOn[static_cast<std::size_t>(at)]
               : kNoStyleKey;
}
NextChoice ChosenNext(DialogContext* context, const EditStyleRun& run)
{
    const int at = DlgPopupGetSel(context, kEditItemNext);
    // The fallback here is key -1 with mode 0, the same style.
    return at >= 0 && static_cast<std::size_t>(at) < run.next.size()
               ? run.next[static_cast<std::size_t>(at)]
               : NextChoice{kNoStyleKey, 0};
}

// The description of the style as the dialog shows it now: its formatting against the chosen
// parent, with the chosen next style.
void DescribeEditedStyle(DialogContext* context, const EditStyleRun& run)
{
    // Parent and next style come from the pop-ups, not from the record, which keeps its old values
    // until OK. The pop-ups must therefore be filled before this is called.
    const StyleEditRecord& edit = *run.edit;
    lc::SpecTriple base{};
    char parentName[kStyleNameSize] = {};
    bool hasParent = false;
    const std::int32_t parent = ChosenBasedOn(context, run);
    if (parent != kNoStyleKey && edit.styles) {
        std::int32_t index = -1;
        StyleRecord record;
        // Only a parent that was read counts as one; otherwise the style is described without base
        // and parent name.
        if (ReadStyleByKey(edit.styles, parent, &index, &record) == lc::kNoErr) {
            GetStyleTriple(record, &base);
            // One byte less than the buffer is copied, so the zero it was initialised with still
            // ends the name.
            std::memcpy(parentName, record.name, kStyleNameSize - 1);
            hasParent = true;
        }
    }
    const NextChoice next = ChosenNext(context, run);
    char nextName[kStyleNameSize] = {};
    lc::IgnoreCode(GetNextStyleName(next.key, next.mode != 0, edit.styles, nextName,
                                    sizeof nextName),
                   "an unknown next style is described without its name");
    lc::IgnoreCode(DescribeStyleToItem(context, kEditItemDescription, &edit.triple, &edit.mask,
                                       hasParent ? &base : nullptr,
                                       hasParent ? parentName : nullptr, nextName),
                   "the description item keeps its text when a list cannot be read");
}

// The name field read and checked: a valid style name that no other style has. A bad one is
// shown in a field alert and the field selected again.
bool ReadEditedName(DialogContext* context, const StyleEditRecord& edit, char* name)
{
    char typed[256] = {};
    GetDlgText(context, kEditItemName, typed, sizeof typed);
    lc::ErrCode err = ValidateStyleName(typed);
    if (err == lc::kNoErr && edit.names) {
        bool found = false;
        std::int32_t owner = kNoStyleKey;
        // Finding the name under the edited style's own key is no clash, so OK works with the name
        // unchanged.
        if (FindNameValue(edit.names, typed, &found, &owner) == lc::kNoErr && found &&
            owner != edit.key)
            err = kReasonStyleNameTaken;
    }
    if (err != lc::kNoErr) {
        // The error code itself serves as the reason number of the alert.
        DlgFieldAlert(context, kEditItemName, kAlertEditStyle, static_cast<std::int16_t>(err));
        return false;
    }
    // The rest of the buffer is zeroed because the caller copies all kStyleNameSize bytes into the
    // record.
    std::memset(name, 0, kStyleNameSize);
    std::memcpy(name, typed, std::strlen(typed));
    return true;
}

std::int16_t EditStyleProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* run = static_cast<EditStyleRun*>(data);
    StyleEditRecord* edit = run->edit;
    if (event == 0) {
        // Labels come first and the pop-ups second, since the description below uses both.
        run->ownLabels = TakeLabels(edit->labelsLoaded);
        char name[kStyleNameSize] = {};
        std::memcpy(name, edit->name, kStyleNameSize - 1);
        SetDlgText(context, kEditItemName, name);
        FillEditPopups(context, run);
        DescribeEditedStyle(context, *run);
        SelectDlgText(context, kEditItemName, 0, 32767);
        return kDlgFocusSet;
    }
    if (IsCommand(event, kEditItemBasedOn, CBN_SELCHANGE) ||
        IsCommand(event, kEditItemNext, CBN_SELCHANGE)) {
        DescribeEditedStyle(context, *run);
        return kDlgHandled;
    }
    if (IsCommand(event, IDOK, BN_CLICKED)) {
        char name[kStyleNameSize] = {};
        // The name is checked before anything is stored: a refused name leaves the record
        // untouched and the dialog open.
        if (!ReadEditedName(context, *edit, name))
            return kDlgHandled;
        std::memcpy(edit->name, name, kStyleNameSize);
        edit->basedOn = ChosenBasedOn(context, *run);
        edit->savedBasedOn = edit->basedOn;
        const NextChoice next = ChosenNext(context, *run);
        edit->next = next.key;
        // The mode counts only with key -1. The "no style" line stores -1 and 1, the "same style"
        // line -1 and 0, and style 7 stores 7 and 0.
        edit->nextMode = next.key == kNoStyleKey ? next.mode : 0;
        return kDlgEndOk;
    }
    if (IsCommand(event, IDCANCEL, BN_CLICKED))
        return kDlgEndCancel;
    return kDlgNotHandled;
}

// ---- 22: Define styles -------------------------------------------------------------------------

// A failure ends the dialog; the command reports it and drops the definition's changes.
std::int16_t EndWithError(DefineStylesRecord* define, lc::ErrCode err)
{
    // The dialog's answer tells only OK from Cancel, so the code travels in the record.
    define->error = err;
    return kDlgEndCancel;
}

std::int32_t SelectedStyle(const DefineStylesRecord& define)
{
    std::int32_t key = kNoStyleKey;
    // No selection and a failed query both read as -1, which the callers treat as nothing to act
    // on.
    if (GetSelectedNameValue(&define.list, &key) != lc::kNoErr)
        return kNoStyleKey;
    return key;
}

// Edit and Remove only with a style selected; item 9 describes the style (-1: the current
// formatting). A list the description reads names from (fonts, colours) that fails leaves the
// text as far as it got: the styles themselves are not at stake, so the dialog stays.
void ShowStyleDescription(DialogContext* context, DefineStylesRecord* define, std::int32_t key)
{
    const bool style = key != kNoStyleKey;
    // This has to happen before the buttons are disabled below, while the focus can still be found
    // on one of them.
    if (!style && context->window) {
        // Remove going grey hands the focus to the list, not to the next button.
        const HWND focus = GetFocus();
        // GetFocus and GetDlgItem both return null when they find nothing; without the first test
        // two nulls would count as a match.
        if (focus != 0 && (focus == GetDlgItem(context->window, kDefineItemRemove) ||
                           focus == GetDlgItem(context->window, kDefineItemEdit)))
            SetFocus(GetDlgItem(context->window, kDefineItemList));
    }
    SetDlgItemState(context, kDefineItemEdit, style ? kItemEnable : kItemDisable);
    SetDlgItemState(context, kDefineItemRemove, style ? kItemEnable : kItemDisable);
    char text[kStyleDescBufferSize] = {};
    lc::IgnoreCode(DescribeDefineStyle(define, key, text), "the text holds what could be read");
    SetDlgText(context, kDefineItemDescription, text);
}

// `key` selected in the list (-1: nothing) and described.
std::int16_t SelectAndDescribe(DialogContext* context, DefineStylesRecord* define,
                               std::int32_t key)
{
    // Key -1 has no row to select, so the selection is cleared instead.
    const lc::ErrCode selected = key != kNoStyleKey
                                     ? SelectNameInList(&define->list, nullptr, key)
                                     : SelectNoneInNameList(&define->list);
    if (selected != lc::kNoErr)
        return EndWithError(define, selected);
    ShowStyleDescription(context, define, key);
    return kDlgHandled;
}

std::int16_t EditFromList(DialogContext* context, DefineStylesRecord* define, std::int16_t mode)
{
    std::int32_t key = kNoStyleKey;
    if (lc::ErrCode err = EditStyleFromDefineDialog(define, mode, SelectedStyle(*define), &key);
        err != lc::kNoErr)
        return EndWithError(define, err);
    // A key of -1 means there is no style to select, so the list and the description stay as they
    // are.
    return key != kNoStyleKey ? SelectAndDescribe(context, define, key) : kDlgHandled;
}

std::int16_t DefineStylesProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* define = static_cast<DefineStylesRecord*>(data);
    if (event == 0) {
        // The result is not needed: the flag in the record tells RunStyleDialog to free the
        // labels, even when opening the list fails below.
        TakeLabels(&define->labelsLoaded);
        if (lc::ErrCode err = OpenDefineStylesList(context, define); err != lc::kNoErr)
            return EndWithError(define, err);
        // Nothing is selected at first, so Edit and Remove start disabled and the current
        // formatting is described.
        ShowStyleDescription(context, define, kNoStyleKey);
        return kDlgHandled;
    }
    const int item = LOWORD(event);
    const WORD code = HIWORD(event);
    if (item == kDefineItemList) {
        const std::int32_t key = SelectedStyle(*define);
        // A double-click with no style selected is taken as handled and does nothing.
        if (code == LBN_DBLCLK)
            return key != kNoStyleKey ? EditFromList(context, define, kStyleEditModeEdit)
                                      : kDlgHandled;
        if (code == LBN_SELCHANGE) {
            ShowStyleDescription(context, define, key);
            return kDlgHandled;
        }
        return kDlgNotHandled;
    }
    if (code != BN_CLICKED)
        return kDlgNotHandled;
    switch (item) {
    case kDefineItemOk:
        // This is -1 when no style is selected. Cancel leaves the field alone.
        define->chosen = SelectedStyle(*define);
        return kDlgEndOk;
    case kDefineItemCancel:
        return kDlgEndCancel;
    case kDefineItemNew:
        // New works without a selection too; the selected style, or -1, is passed on with the
        // mode.
        return EditFromList(context, define, kStyleEditModeBasedOn);
    case kDefineItemEdit:
        return SelectedStyle(*define) != kNoStyleKey
                   ? EditFromList(context, define, kStyleEditModeEdit)
                   : kDlgHandled;
    case kDefineItemRemove: {
        const std::int32_t key = SelectedStyle(*define);
        if (key == kNoStyleKey)
            return kDlgHandled;
        // Receives the key to select once the style is gone; -1 clears the selection.
        std::int32_t next = kNoStyleKey;
        if (lc::ErrCode err = RemoveStyleFromDefineDialog(define, key, &next); err != lc::kNoErr)
            return EndWithError(define, err);
        return SelectAndDescribe(context, define, next);
    }
    case kDefineItemCopy: {
        if (lc::ErrCode err = CopyStylesFromFile(define); err != lc::kNoErr)
            return EndWithError(define, err);
        // The rows moved under the selection: the style described before is selected again.
        std::int32_t key = define->describedKey;
        // The search goes by key because row numbers do not survive the copy: a style in row 2 is
        // in row 4 once two rows come in above it. If the key is no longer found, nothing is
        // selected and the current formatting is described.
        std::int32_t position = -1;
        if (key != kNoStyleKey &&
            (FindNameListPos(&define->list, nullptr, key, &position, nullptr) != lc::kNoErr ||
             position < 0))
            key = kNoStyleKey;
        return SelectAndDescribe(context, define, key);
    }
    default:
        return kDlgNotHandled;
    }
}

}  // namespace

std::int16_t RunStyleDialog(std::int16_t id, void* record)
{
    constexpr std::int16_t kOk = 1;
    constexpr std::int16_t kCancel = 2;
    if (record == nullptr)
        return kCancel;
    if (id == kDefineStylesDialog) {
        // The id alone decides how the untyped record is cast, so the caller must pass the record
        // type belonging to that id.
        auto* define = static_cast<DefineStylesRecord*>(record);
        const std::int16_t answer = RunDialog(define, id) == 1 ? kOk : kCancel;
        if (define->labelsLoaded)
            DropLabels(&define->labelsLoaded);
        // The list's rows went with the dialog; the record keeps only the store entries.
        define->list.dialog = nullptr;
        define->list.view = kNameViewNone;
        return answer;
    }
    if (id == kEditStyleDialog) {
        // Lives on this stack frame, which is enough because RunDialog returns only after the
        // dialog has ended.
        EditStyleRun run;
        run.edit = static_cast<StyleEditRecord*>(record);
        const std::int16_t answer = RunDialog(&run, id) == 1 ? kOk : kCancel;
        if (run.ownLabels)
            DropLabels(run.edit->labelsLoaded);
        return answer;
    }
    return kCancel;
}

void InstallStyleDialogs(ShellServices& shell)
{
    // RunDialog is given only an id, so the procedures must be registered under these ids before a
    // style dialog is run.
    SetDialogProc(kDefineStylesDialog, DefineStylesProc);
    SetDialogProc(kEditStyleDialog, EditStyleProc);
    shell.runStyleDialog = &RunStyleDialog;
}

std::vector<ListedStyle> ListedStyles(HSTORELIST names)
{
    std::vector<ListedStyle> styles;
    // A null list counts as empty.
    const std::int32_t count = names ? static_cast<std::int32_t>(FSGetListElementCount(names)) : 0;
    for (std::int32_t i = 0; i < count; ++i) {
        NameEntry entry{};
        // An entry that cannot be read ends the walk, and the styles read before it are still
        // returned.
        if (FSReadBytes(names, i, 1, &entry) != lc::kNoErr)
            break;
        // Skipping fixed entries shifts the positions: with two of them in front, list entry 2
        // becomes result 0. Callers should identify a style by its key.
        if (entry.flags & kNameEntryFixed)
            continue;
        // Ends the name inside the local copy before it is formatted, even if it fills the whole
        // field.
        entry.name[kStyleNameSize - 1] = '\0';
        char shown[kNameDisplaySize] = {};
        FormatNameEntry(entry.flags, entry.name, shown, sizeof shown);
        styles.push_back({entry.value, shown});
    }
    return styles;
}
