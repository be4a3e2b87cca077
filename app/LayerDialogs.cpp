/*
 * Runs four modal dialogs, each on a record the caller passes in. RunLayerDialog hands the record
 * to the dialog runner, and the dialog's procedure gets it back as `data`: event 0 fills the
 * items, and later events carry the item in the low word and the notification in the high word.
 * The return value tells the runner to go on or to end the dialog. Both options dialogs share the
 * colour pop-up, the sample and the name check. A picked colour enters the record at once, while
 * names, box states and the delete choice are taken on OK, so callers must go by the returned
 * button.
 */
#include "app/LayerDialogs.h"

#include "app/framework/Alerts.h"
#include "app/framework/DialogItems.h"
#include "foundation/ResourceStrings.h"
#include "platform/win/CommonDialogs.h"
#include "platform/win/Dialog.h"
#include "platform/win/Gdi.h"
#include "platform/win/ListControls.h"
#include "platform/win/Window.h"
#include "store/LayerCommands.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kNameBufferSize = 256;   // the field is read whole, so a long name is refused
constexpr int kColorPopupCount = kLayerColorPopupCustom;   // 27 table colours and the custom one
// Positions count from 0: the 27 table colours take 0 to 26, which leaves 27 for the custom entry.
constexpr int kCustomPosition = kLayerColorPopupCustom - 1;

// What dialog 105 works on: the command's record and the button it was ended with.
struct UnusedRun {
    UnusedLayerRecord* record;
    // The item number of the button, with 1 meaning keep. RunLayerDialog presets it to 1, so a run
    // that sets nothing deletes nothing.
    std::int16_t answer;
};

// Paints the colour sample: the colour in a black frame; without a colour only the frame.
void PaintColorSample(DialogContext* context, const LayerRGB* rgb)
{
    const HWND item = GetDlgItem(context->window, kLayerItemColorSample);
    const HDC dc = item != 0 ? GetDC(item) : 0;
    if (dc == 0)
        return;
    RECT box{};
    GetClientRect(item, &box);
    if (rgb != nullptr) {
        const HBRUSH brush = CreateSolidBrush(RGB(rgb->red, rgb->green, rgb->blue));
        FillRect(dc, &box, brush);
        DeleteObject(brush);
    }
    // The frame comes after the fill because it covers the outermost pixels of the same box. The
    // stock brush is shared by the system and is not deleted, unlike the solid one above.
    FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(item, dc);
}
void RepaintColorSample(DialogContext* context)
{
    SetDlgItemRedraw(context, kLayerItemColorSample, true);
}

LayerRGB ColorOf(const LAYERREC& layer)
{
    return {layer.rgb[0], layer.rgb[1], layer.rgb[2]};
}
void SetColor(LAYERREC* layer, std::uint16_t index, const LayerRGB& rgb)
{
    // Index and components change together: the pop-up is selected by the index, while the sample
    // is painted from the components.
    layer->colorIndex = index;
    layer->rgb[0] = rgb.red;
    layer->rgb[1] = rgb.green;
    layer->rgb[2] = rgb.blue;
}

// The colour pop-up: the 27 colour names and the custom colour, `layer`'s colour selected
// (none when `mixed`); a custom colour is the one the pop-up shows for its custom entry.
void FillColorPopup(DialogContext* context, const LAYERREC& layer, bool mixed)
{
    DlgPopupReset(context, kLayerItemColor);
    for (int i = 0; i < kColorPopupCount; ++i) {
        char name[64] = {};
        static_cast<void>(lc::GetResString(0, kLayerColorNameStrings + static_cast<std::uint32_t>(i),
                                           name, sizeof name));
        DlgPopupAdd(context, kLayerItemColor, name);
    }
    // Every index from the custom position up means the custom entry: colorIndex 5 selects 5, but
    // 40 is brought down to 27.
    const int index = std::min<int>(layer.colorIndex, kCustomPosition);
    if (index == kCustomPosition)
        SetPopupColor(ColorOf(layer));
    DlgPopupSetSel(context, kLayerItemColor, mixed ? -1 : index);
}

// The user picked an entry of the colour pop-up: a table colour, or the custom one through the
// colour chooser (a cancelled chooser puts the pop-up back). True when *layer's colour was set.
bool TakePickedColor(DialogContext* context, LAYERREC* layer, bool mixed)
{
    const int picked = DlgPopupGetSel(context, kLayerItemColor);
    // A negative position stands for no selection; the record and the sample then stay as they
    // were.
    if (picked < 0 || picked > kCustomPosition)
        return false;
    if (picked == kCustomPosition) {
        LayerRGB chosen{};
        if (!ChooseLayerColor(context, ColorOf(*layer), &chosen)) {
            DlgPopupSetSel(context, kLayerItemColor,
                        mixed ? -1 : std::min<int>(layer->colorIndex, kCustomPosition));
            return false;
        }
        SetColor(layer, kLayerCustomColor, chosen);
        SetPopupColor(chosen);
    } else {
        LayerRGB rgb{};
        GetLayerColor(static_cast<std::int16_t>(picked), &rgb);
        SetColor(layer, static_cast<std::uint16_t>(picked), rgb);
    }
    RepaintColorSample(context);
    return true;
}

bool IsCommand(std::uintptr_t event, int item, WORD code)
{
    // BN_CLICKED is 0, so a click on item 1 arrives as plain 1, while CBN_SELCHANGE, which is 1,
    // on item 5 arrives as 0x10005. The test for 0 keeps the fill event from passing as a click on
    // item 0.
    return event != 0 && LOWORD(event) == item && HIWORD(event) == code;
}

// Reads the name field into name[0..kNameBufferSize) and checks it with `presentName` (null
// for a new name); a bad name is shown with alert 7375 and the field selected again.
bool ReadValidName(DialogContext* context, char* name, const char* presentName)
{
    GetDlgText(context, kLayerItemName, name, kNameBufferSize);
    const lc::ErrCode err = ValidateEditedLayerName(name, presentName);
    if (err == lc::kNoErr)
        return true;
    // Both callers answer the false that follows with kDlgHandled, which keeps the dialog open for
    // another try.
    DlgFieldAlert(context, kLayerItemName, kAlertBadLayerName, static_cast<std::int16_t>(err));
    return false;
}

// ---- 102: the options of one layer -----------------------------------------------------------

std::int16_t LayerOptionsProc(DialogContext* context, void* data, std::uintptr_t event)
{
    // The record is both input and output here: the sample is painted from it, so a picked colour
    // has to be stored before OK and is still there after Cancel.
    auto* layer = static_cast<LAYERREC*>(data);
    if (event == 0) {
        // The record's name may fill its field without a terminator; the extra zero byte ends the
        // text in that case.
        char name[sizeof layer->name + 1] = {};
        std::memcpy(name, layer->name, sizeof layer->name);
        SetDlgText(context, kLayerItemName, name);
        CheckDlgBox(context, kLayerItemShown, (layer->flags & kLayerShown) ? 1 : 0);
        CheckDlgBox(context, kLayerItemLocked, (layer->flags & kLayerLocked) ? 1 : 0);
        FillColorPopup(context, *layer, false);
        // The range up to 32767 covers the whole name whatever its length, so typing replaces it.
        SelectDlgText(context, kLayerItemName, 0, 32767);
        return kDlgFocusSet;
    }
    if (LOWORD(event) == kLayerItemColorSample && context->subEvent == kSubButtonPaint) {
        const LayerRGB rgb = ColorOf(*layer);
        PaintColorSample(context, &rgb);
        return kDlgHandled;
    }
    if (IsCommand(event, kLayerItemColor, CBN_SELCHANGE)) {
        TakePickedColor(context, layer, false);
        return kDlgHandled;
    }
    if (IsCommand(event, kLayerButtonOk, BN_CLICKED)) {
        char name[kNameBufferSize] = {};
        if (!ReadValidName(context, name, nullptr))
            return kDlgHandled;
        // The whole field is cleared first, as the copy brings no terminator: "Text" written over
        // "Background" would otherwise read "Textground". The copy has no bound of its own and
        // relies on ReadValidName having refused a name too long for the field.
        std::memset(layer->name, 0, sizeof layer->name);
        std::memcpy(layer->name, name, std::strlen(name));
        // Only these two bits are rebuilt from the boxes; the layer's other flags pass through
        // unchanged.
        std::uint16_t flags = layer->flags & ~(kLayerShown | kLayerLocked);
        if (IsDlgBoxChecked(context, kLayerItemShown))
            flags |= kLayerShown;
        if (IsDlgBoxChecked(context, kLayerItemLocked))
            flags |= kLayerLocked;
        layer->flags = flags;
        return kDlgEndOk;
    }
    if (IsCommand(event, kLayerButtonCancel, BN_CLICKED))
        return kDlgEndCancel;
    return kDlgNotHandled;
}

// ---- 103: the options of several layers ------------------------------------------------------

// Whether the name of the edited layers can change: one layer, not the default layer.
bool NameEditable(const LayersOptionsRecord& common)
{
    return common.single && common.layer.key != kDefaultLayerKey;
}

// A click on a three-state box: the third state only where the layers differed at the start.
void TakeBoxClick(DialogContext* context, int item, bool wasMixed, std::uint16_t changedBit,
                  LayersOptionsRecord* common)
{
    // A click on a three-state box can step it from checked to mixed. Where the layers agreed at
    // the start that step is turned into unchecked, so the box behaves like one with two states.
    if (!wasMixed && GetDlgBoxState(context, item) == kCheckMixed)
        CheckDlgBox(context, item, 0);
    // The bit records that the box was clicked, not that its value differs: two clicks can bring
    // the old state back with the bit still set.
    common->changed |= changedBit;
}

// Edits what several layers have in common. The record brings the shared or mixed values in and
// takes out the new ones, with a bit in `changed` for each property the user touched.
std::int16_t LayersOptionsProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* common = static_cast<LayersOptionsRecord*>(data);
    if (event == 0) {
        if (common->single) {
            char name[sizeof common->layer.name + 1] = {};
            std::memcpy(name, common->layer.name, sizeof common->layer.name);
            SetDlgText(context, kLayerItemName, name);
        }
        // The stored states go to the boxes as they are, since they may be kCheckMixed as well as
        // 0 or 1.
        CheckDlgBox(context, kLayerItemShown, common->shown);
        CheckDlgBox(context, kLayerItemLocked, common->locked);
        FillColorPopup(context, common->layer, common->colorMixed);
        // The default layer, or a set of layers, gets a disabled name field. Nothing is selected
        // in it, so the procedure does not claim to have set the focus.
        if (!NameEditable(*common)) {
            SetDlgItemState(context, kLayerItemName, kItemDisable);
            return kDlgHandled;
        }
        SelectDlgText(context, kLayerItemName, 0, 32767);
        return kDlgFocusSet;
    }
    if (LOWORD(event) == kLayerItemColorSample && context->subEvent == kSubButtonPaint) {
        const LayerRGB rgb = ColorOf(common->layer);
        PaintColorSample(context, common->colorMixed ? nullptr : &rgb);
        return kDlgHandled;
    }
    if (IsCommand(event, kLayerItemShown, BN_CLICKED)) {
        // `shown` is not written before OK, so this comparison still sees the state the dialog
        // opened with, however often the box was clicked.
        TakeBoxClick(context, kLayerItemShown, common->shown == kCheckMixed, kChangedShown, common);
        return kDlgHandled;
    }
    if (IsCommand(event, kLayerItemLocked, BN_CLICKED)) {
        TakeBoxClick(context, kLayerItemLocked, common->locked == kCheckMixed, kChangedLocked,
                     common);
        return kDlgHandled;
    }
    if (IsCommand(event, kLayerItemColor, CBN_SELCHANGE)) {
        if (TakePickedColor(context, &common->layer, common->colorMixed)) {
            // From here on there is one colour: the sample is painted with it instead of the bare
            // frame, and a cancelled chooser goes back to its entry instead of to no selection.
            common->colorMixed = false;
            common->changed |= kChangedColor;
        }
        return kDlgHandled;
    }
    if (IsCommand(event, kLayerButtonOk, BN_CLICKED)) {
        if (NameEditable(*common)) {
            char name[kNameBufferSize] = {};
            if (!ReadValidName(context, name, common->presentName))
                return kDlgHandled;
            // Unlike the boxes, the name counts as changed only when its text differs, so OK on an
            // untouched name sets no bit.
            if (std::strcmp(name, common->presentName) != 0) {
                std::memset(common->layer.name, 0, sizeof common->layer.name);
                std::memcpy(common->layer.name, name, std::strlen(name));
                common->changed |= kChangedName;
            }
        }
        // The final states are read whether or not the boxes were clicked, and a box may still be
        // mixed.
        common->shown = GetDlgBoxState(context, kLayerItemShown);
        common->locked = GetDlgBoxState(context, kLayerItemLocked);
        return kDlgEndOk;
    }
    if (IsCommand(event, kLayerButtonCancel, BN_CLICKED))
        return kDlgEndCancel;
    return kDlgNotHandled;
}

// ---- 104: delete layers ------------------------------------------------------------------------

std::int16_t DeleteLayersProc(DialogContext* context, void* data, std::uintptr_t event)
{
    // Until OK the record's action and target stay as they came; the fill only forces terminators
    // onto its texts.
    auto* record = static_cast<DeleteLayersRecord*>(data);
    if (event == 0) {
        record->title[sizeof record->title - 1] = '\0';
        SetDlgTitle(context, record->title);
        DlgPopupReset(context, kDeleteItemTarget);
        for (LayerChoice& choice : record->choices) {
            choice.name[sizeof choice.name - 1] = '\0';
            DlgPopupAdd(context, kDeleteItemTarget, choice.name);
        }
        const auto count = static_cast<std::int32_t>(record->choices.size());
        const bool canMove = count > 0;
        // A starting target outside the list is moved to its nearest end: with 3 choices, 7
        // becomes 2 and -1 becomes 0. An empty list must not reach the clamp, whose upper bound
        // would be -1, below the lower one.
        if (canMove)
            DlgPopupSetSel(context, kDeleteItemTarget,
                        static_cast<int>(std::clamp<std::int32_t>(record->chosen, 0, count - 1)));
        // Any action but kDeleteItemDelete starts on moving, provided there is a layer to move to;
        // without one only deleting is offered.
        const bool move = canMove && record->action != kDeleteItemDelete;
        CheckDlgRadio(context, kDeleteItemMove, kDeleteItemDelete,
                      move ? kDeleteItemMove : kDeleteItemDelete);
        if (!canMove) {
            SetDlgItemState(context, kDeleteItemMove, kItemDisable);
            SetDlgItemState(context, kDeleteItemTarget, kItemDisable);
        }
        return kDlgHandled;
    }
    if (IsCommand(event, kLayerButtonOk, BN_CLICKED)) {
        const bool move = !record->choices.empty() && !IsDlgBoxChecked(context, kDeleteItemDelete);
        record->action = move ? kDeleteItemMove : kDeleteItemDelete;
        // A pop-up without a selection gives the first choice. With deleting the stored 0 has no
        // meaning, so readers must look at `action` first.
        record->chosen = move ? std::max(0, DlgPopupGetSel(context, kDeleteItemTarget)) : 0;
        return kDlgEndOk;
    }
    if (IsCommand(event, kLayerButtonCancel, BN_CLICKED))
        return kDlgEndCancel;
    return kDlgNotHandled;
}

// ---- 105: the unused-layer question and the report ----------------------------------------------

// The item's own text is the format of what it shows.
void FormatItem(DialogContext* context, int item, AlertArg arg)
{
    // The result replaces the format in the item, so this can be done just once for each showing
    // of the dialog.
    char format[kAlertTextSize] = {};
    GetDlgText(context, item, format, sizeof format);
    char text[kAlertTextSize] = {};
    const AlertArg args[] = {arg};
    FormatAlertText(format, args, text, sizeof text);
    SetDlgText(context, item, text);
}

// Serves two uses of one template, chosen by the record's mode. Each button ends it with
// kDlgEndOk, and the real answer travels in run->answer, because the runner's result alone could
// not tell the buttons apart.
std::int16_t UnusedLayerProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* run = static_cast<UnusedRun*>(data);
    const bool report = run->record->mode == kUnusedModeReport;
    if (event == 0) {
        if (report) {
            FormatItem(context, kUnusedItemReport, run->record->count);
            // Only the report text and its closing button stay visible. The int{} forms give the
            // list a single element type, which the loop needs.
            for (const int item : {kUnusedItemQuestion, 1, int{kUnusedAnswerDelete},
                                   int{kUnusedAnswerDeleteAll}, int{kUnusedAnswerStop}})
                SetDlgItemState(context, item, kItemHide);
        } else {
            run->record->name[sizeof run->record->name - 1] = '\0';
            FormatItem(context, kUnusedItemQuestion, run->record->name);
            SetDlgItemState(context, kUnusedItemReport, kItemHide);
            SetDlgItemState(context, kUnusedItemClose, kItemHide);
        }
        return kDlgHandled;
    }
    if (HIWORD(event) != BN_CLICKED)
        return kDlgNotHandled;
    switch (LOWORD(event)) {
    case kUnusedAnswerDelete:
        // Esc arrives as item 2, which deletes here: Esc keeps the layer instead.
        run->answer = (report || context->escapeDown) ? 1 : kUnusedAnswerDelete;
        return kDlgEndOk;
    case kUnusedAnswerDeleteAll:
    case kUnusedAnswerStop:
        // The item numbers of these buttons are also the answers the caller receives, so changing
        // one changes the other.
        run->answer = static_cast<std::int16_t>(LOWORD(event));
        return kDlgEndOk;
    case 1:
    case kUnusedItemClose:
        run->answer = 1;
        return kDlgEndOk;
    default:
        return kDlgNotHandled;
    }
}

}  // namespace

void InstallLayerDialogs()
{
    // RunDialog is given only a record and an id, so each procedure must be registered under its
    // id before that dialog is run.
    SetDialogProc(kLayerOptionsDialog, LayerOptionsProc);
    SetDialogProc(kLayersOptionsDialog, LayersOptionsProc);
    SetDialogProc(kDeleteLayersDialog, DeleteLayersProc);
    SetDialogProc(kUnusedLayerDialog, UnusedLayerProc);
}

std::int16_t RunLayerDialog(std::int16_t id, void* record)
{
    // The procedures use the record without testing it, so a null one is turned away before any
    // dialog opens.
    if (record == nullptr)
        return kLayerButtonCancel;
    if (id == kUnusedLayerDialog) {
        // A question that cannot be shown keeps the layer.
        UnusedRun run{static_cast<UnusedLayerRecord*>(record), 1};
        return RunDialog(&run, id) == 1 ? run.answer : std::int16_t{1};
    }
    // Any result other than 1 counts as Cancel, a dialog that failed to open included.
    return RunDialog(record, id) == 1 ? kLayerButtonOk : kLayerButtonCancel;
}

bool ChooseLayerColor(DialogContext* context, const LayerRGB& current, LayerRGB* out)
{
    // The custom colours of the chooser, kept (with the user's changes) for the session.
    static COLORREF custom[16] = {};
    static bool built = false;
    // The table is copied on the first call only; refilling it later would wipe out the custom
    // colours the user has mixed since.
    if (!built) {
        for (std::int16_t i = 0; i < 16; ++i)
            custom[i] = GetLayerColorRef(i);
        built = true;
    }
    if (out == nullptr)
        return false;
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = context != nullptr ? context->window : 0;
    cc.rgbResult = RGB(current.red, current.green, current.blue);
    cc.lpCustColors = custom;
    // CC_RGBINIT makes the chooser start from rgbResult; without it the present colour would be
    // ignored.
    cc.Flags = CC_FULLOPEN | CC_RGBINIT;
    if (!ChooseColorA(&cc))
        return false;
    // A COLORREF keeps red in its lowest byte: 0x00336699 gives red 153, green 102 and blue 51.
    // After a cancelled chooser *out is left untouched.
    out->red = static_cast<std::uint16_t>(cc.rgbResult & 0xFF);
    out->green = static_cast<std::uint16_t>((cc.rgbResult >> 8) & 0xFF);
    out->blue = static_cast<std::uint16_t>((cc.rgbResult >> 16) & 0xFF);
    return true;
}
