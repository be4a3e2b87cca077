/*
 * Runs a modal dialog that edits the current values in place and saves them only on OK.
 * RunParametersDialogNow registers the window classes, installs a message hook and picks the
 * template; the three exported procedures all forward to ParametersProc, which passes messages on
 * to initialisation, commands, slider notices and the swatch. Edit fields and sliders reach the
 * values through SetControlValue, and a change marks the preview dirty so that it renders again.
 * One shared state object links the dialog procedure, the hook and the preview. LoadParameters has
 * to run before the rows are filled, and the classes are unregistered only after the modal loop
 * has returned.
 */
#include "filters/shell/ParametersDialog.h"

#include "filters/shell/EffectHooks.h"
#include "filters/shell/Preview.h"
#include "filters/shell/Shell.h"
#include "filters/shell/Slider.h"
#include "filters/shell/Texture.h"
#include "platform/win/Controls.h"
#include "platform/win/Dialog.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/Menu.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Messages.h"
#include "platform/win/StringResources.h"
#include "platform/win/Window.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lc::shell {
namespace {

constexpr int kStringTitle = 201;
constexpr int kStringRangeInteger = 400;
constexpr int kStringNearest = 402;
constexpr int kStringLastGood = 403;
constexpr int kStringCancel = 19001;
constexpr int kStringReset = 19002;
constexpr int kFirstComboString = 500;
constexpr int kFirstLightString = 800;
// Upper bound of the string scan in FillCombo: the combo reads ids 500 to 563 at most and the
// light list 800 to 863, so the two ranges cannot meet.
constexpr int kMaxComboEntries = 64;
constexpr int kTypeLoadFile = 5;
// Type selected instead when the user picks the load-file entry but no file is chosen.
constexpr int kTypeFallback = 3;
constexpr int16_t kScalingMin = 50;
constexpr int16_t kScalingMax = 200;
constexpr int16_t kReliefMin = 0;
constexpr int16_t kReliefMax = 50;
// Passed to EndDialog by InitDialog, so it comes back as the result of RunParametersDialogNow.
constexpr int16_t kDialogEndMissingString = 4;
constexpr int16_t kPreviewClassFailed = 8;

// State of the one running dialog. RunParametersDialogNow resets it before each run, so nothing
// carries over from an earlier one.
struct DialogState {
    HWND dialog = 0;
    bool resetShown = false;  // Cancel reads Reset
    // True when the last message to a child of the dialog was addressed to the Cancel button;
    // ValidateEditField then corrects the field without a warning.
    bool cancelTargeted = false;
    // Set as the last step of InitDialog and cleared before closing, so that validation at either
    // end shows no message box.
    bool ready = false;
    bool previewDirty = false;
    HHOOK hook = 0;
};

// A function-local static, because a hook procedure gets no user pointer through which the state
// could reach it.
DialogState& State()
{
    static DialogState state;
    return state;
}

// A changed value: the preview renders again.
void MarkPreviewDirty()
{
    DialogState& state = State();
    state.previewDirty = true;
    // Without a dialog only the flag is set; there is no window to refresh.
    if (state.dialog != 0)
        RefreshPreview(state.dialog);
}

// LoadStringA returns the number of characters copied, so an absent string and an empty one both
// count as failure.
bool LoadText(int id, char* buffer, int size)
{
    return LoadStringA(GetInstance(), static_cast<UINT>(id), buffer, size) > 0;
}

// Maps an edit to its index in values.parameter, or -1 for the texture edits and unknown ids. In
// the combo build parameter 1 belongs to the combo box, so the second row holds parameter 2.
int ParameterOfEdit(int editId)
{
    switch (editId) {
    case kIdEdit1:
        return 0;
    case kIdEdit2:
        return (kParameterTable.rowTwoFlag != 0 || kBuildKind == BuildKind::Combo) ? 2 : 1;
    case kIdEdit3:
        return 2;
    default:
        return -1;
    }
}

bool HasTextureControls()
{
    return UsesTexture() || UsesRefractTexture();
}

// The edits the dialog of this build shows.
int ShownEdits(int* edits)
{
    // The caller's array needs room for four ids, the largest case: a texture build with two
    // sliders and two texture sliders. Both callers pass eight.
    int count = 0;
    const int sliders = kParameterTable.sliderCount;
    switch (kBuildKind) {
    case BuildKind::SlidersOnly:
        edits[count++] = kIdEdit1;
        if (sliders >= 2)
            edits[count++] = kIdEdit2;
        if (sliders >= 3)
            edits[count++] = kIdEdit3;
        break;
    case BuildKind::Combo:
        edits[count++] = kIdEdit1;
        edits[count++] = kIdEdit2;
        break;
    case BuildKind::Texture:
        if (sliders >= 1)
            edits[count++] = kIdEdit1;
        if (sliders >= 2)
            edits[count++] = kIdEdit2;
        if (kParameterTable.textureSliderCount >= 1)
            edits[count++] = kIdScalingEdit;
        if (kParameterTable.textureSliderCount >= 2)
            edits[count++] = kIdReliefEdit;
        break;
    }
    return count;
}

void ShowValue(HWND dialog, int editId, bool repaintSlider)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", GetControlValue(editId));
    SetDlgItemTextA(dialog, editId, text);
    // A clear modify flag tells OnEditChange that the text came from the program and not from
    // typing, so it is not read back as input.
    SendDlgItemMessageA(dialog, editId, EM_SETMODIFY, FALSE, 0);
    const int slider = SliderForEdit(editId);
    if (slider == 0)
        return;
    if (repaintSlider) {
        // The position travels as a 16-bit pattern: -5 is sent as 65531 instead of being
        // sign-extended to the width of WPARAM. OnSliderNotify turns it back with a cast to
        // int16_t.
        SendDlgItemMessageA(dialog, slider, kSliderSetPosition,
                            static_cast<WPARAM>(static_cast<uint16_t>(GetControlValue(editId))), 0);
    }
}

// Prepares one row from the range and current value of its edit. A label or string id of 0 leaves
// the template's label alone, as the texture rows do.
void SetUpRow(HWND dialog, int editId, int labelId, int stringId)
{
    int16_t minimum = 0;
    int16_t maximum = 0;
    GetControlRange(editId, &minimum, &maximum);
    if (labelId != 0 && stringId != 0) {
        char label[256];
        if (LoadText(stringId, label, sizeof label))
            SetDlgItemTextA(dialog, labelId, label);
    }
    const int slider = SliderForEdit(editId);
    // The range goes in before ShowValue sends the position. The minimum is in the low word and
    // the maximum in the high word.
    SendDlgItemMessageA(dialog, slider, kSliderSetRange, 0, MAKELPARAM(minimum, maximum));
    ShowValue(dialog, editId, true);
}

void FillCombo(HWND dialog, int comboId, int firstString, int selection)
{
    SendDlgItemMessageA(dialog, comboId, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < kMaxComboEntries; ++i) {
        char text[256];
        // The list ends at the first string that cannot be loaded or that reads "0"; the entry
        // index is therefore also the offset from firstString.
        if (!LoadText(firstString + i, text, sizeof text) || std::strcmp(text, "0") == 0)
            break;
        SendDlgItemMessageA(dialog, comboId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    // The selection is zero-based; -1 leaves the box with nothing selected, which is what a stored
    // type of 0 turns into after the callers subtract one.
    SendDlgItemMessageA(dialog, comboId, CB_SETCURSEL, static_cast<WPARAM>(selection), 0);
}

// Removes the rows beyond the slider count and shortens the group box and the dialog by them.
void RemoveUnusedRows(HWND dialog)
{
    const int sliders = kParameterTable.sliderCount;
    int removed = 0;
    auto drop = [&](int edit, int slider, int label) {
        for (int id : {slider, edit}) {
            // A control the template does not have is skipped and adds nothing to the height.
            if (HWND item = GetDlgItem(dialog, id)) {
                RECT rect{};
                GetWindowRect(item, &rect);
                removed += rect.bottom - rect.top;
                DestroyWindow(item);
            }
        }
        if (HWND item = GetDlgItem(dialog, label))
            DestroyWindow(item);
    };
    if (sliders < 3)
        drop(kIdEdit3, kIdSlider3, kIdLabel3);
    if (sliders < 2)
        drop(kIdEdit2, kIdSlider2, kIdLabel2);
    if (removed == 0)
        return;
    if (HWND group = GetDlgItem(dialog, kIdOptionsGroup)) {
        RECT rect{};
        GetWindowRect(group, &rect);
        // Only differences of screen coordinates are used, so the size needs no conversion to the
        // dialog's own coordinates. The top edge stays and the bottom edge moves up.
        SetWindowPos(group, 0, 0, 0, rect.right - rect.left, rect.bottom - rect.top - removed,
                     SWP_NOMOVE | SWP_NOZORDER);
    }
    RECT rect{};
    GetWindowRect(dialog, &rect);
    SetWindowPos(dialog, 0, 0, 0, rect.right - rect.left, rect.bottom - rect.top - removed,
                 SWP_NOMOVE | SWP_NOZORDER);
}

void PositionDialog(HWND dialog)
{
    RECT rect{};
    GetWindowRect(dialog, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // Centred horizontally, with one third of the free height above: a dialog 400 high on a screen
    // 1000 high starts at 200.
    SetWindowPos(dialog, 0, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - height) / 3, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// Fills the dialog from the stored parameters. Returns false only when the title string cannot be
// loaded; the dialog is then already ending with code 4.
bool InitDialog(HWND dialog)
{
    DialogState& state = State();
    state.dialog = dialog;
    // Held false while the controls are filled, since setting their text can send change notices.
    state.ready = false;
    state.resetShown = false;
    char title[256];
    if (!LoadText(kStringTitle, title, sizeof title)) {
        DetachPreview(dialog);
        EndDialog(dialog, kDialogEndMissingString);
        return false;
    }
    SetWindowTextA(dialog, title);
    // Comes before the rows and combos, which all read their contents from the current values.
    LoadParameters();
    PositionDialog(dialog);
    const int sliders = kParameterTable.sliderCount;
    CurrentValues& values = GetCurrentValues();
    switch (kBuildKind) {
    case BuildKind::SlidersOnly:
        SetUpRow(dialog, kIdEdit1, kIdLabel1, 202);
        if (sliders >= 2)
            SetUpRow(dialog, kIdEdit2, kIdLabel2, 203);
        if (sliders >= 3)
            SetUpRow(dialog, kIdEdit3, kIdLabel3, 204);
        if (UsesColor()) {
            char label[256];
            if (LoadText(204, label, sizeof label))
                SetDlgItemTextA(dialog, kIdColorLabel, label);
        }
        RemoveUnusedRows(dialog);
        break;
    case BuildKind::Combo: {
        // In this build strings 202, 203 and 204 name parameters 0, 1 and 2. The combo edits
        // parameter 1, so it takes 203 and the second row takes 204.
        SetUpRow(dialog, kIdEdit1, kIdLabel1, 202);
        SetUpRow(dialog, kIdEdit2, kIdLabel2, 204);
        char label[256];
        if (LoadText(203, label, sizeof label))
            SetDlgItemTextA(dialog, kIdComboLabel, label);
        FillCombo(dialog, kIdCombo, kFirstComboString, values.parameter[1]);
        break;
    }
    case BuildKind::Texture:
        if (sliders >= 1)
            SetUpRow(dialog, kIdEdit1, kIdLabel1, 202);
        if (sliders >= 2)
            SetUpRow(dialog, kIdEdit2, kIdLabel2, 203);
        if (kParameterTable.textureSliderCount >= 1)
            SetUpRow(dialog, kIdScalingEdit, 0, 0);
        if (kParameterTable.textureSliderCount >= 2)
            SetUpRow(dialog, kIdReliefEdit, 0, 0);
        // Type and light direction are stored from 1 while combo entries count from 0: a stored
        // type of 3 selects entry 2.
        FillCombo(dialog, kIdCombo, kFirstComboString, values.texture.type - 1);
        if (UsesTexture())
            FillCombo(dialog, kIdLightDirection, kFirstLightString, values.texture.lightDirection - 1);
        CheckDlgButton(dialog, kIdInvert, values.texture.invert != 0 ? BST_CHECKED : BST_UNCHECKED);
        break;
    }
    // Set directly and not through MarkPreviewDirty, which would already refresh the preview
    // before AttachPreview has run.
    state.previewDirty = true;
    AttachPreview(dialog);
    SetCursor(LoadCursorA(0, MAKEINTRESOURCEA(IDC_ARROW)));
    state.ready = true;
    return true;
}

// Kill-focus validation of one field: invalid text goes back to the current value, an out of
// range one is clamped; both are warned about once the dialog is ready.
int ValidateEditField(HWND dialog, int editId)
{
    int16_t minimum = 0;
    int16_t maximum = 0;
    if (!GetControlRange(editId, &minimum, &maximum))
        return kEditInRange;
    char text[32];
    GetDlgItemTextA(dialog, editId, text, sizeof text);
    int16_t value = 0;
    const int code = ReadEditValue(text, minimum, maximum, &value);
    // Clicking Cancel takes the focus from the edit and so triggers this check; a warning would
    // then get in the way of leaving the dialog.
    const bool warn = State().ready && !State().cancelTargeted;
    if (code == kEditInvalid) {
        // The text is corrected before the box opens. If the box itself takes the focus from the
        // edit, the renewed check reads a valid number and does not warn a second time.
        ShowValue(dialog, editId, false);
        if (warn)
            ShowRangeWarning(dialog, code, minimum, maximum);
    } else if (code != kEditInRange) {
        // ReadEditValue has already clamped the value. With relief limited to 0 to 50, typing 70
        // stores and shows 50, and the returned -2 still reports the bad input.
        SetControlValue(editId, value, false);
        ShowValue(dialog, editId, false);
        if (warn)
            ShowRangeWarning(dialog, code, minimum, maximum);
        MarkPreviewDirty();
    } else if (SetControlValue(editId, value, true)) {
        MarkPreviewDirty();
    }
    // Runs for every outcome, so the slider ends on the stored value even if the text was
    // rejected.
    if (const int slider = SliderForEdit(editId))
        SendDlgItemMessageA(dialog, slider, kSliderSetPosition,
                            static_cast<WPARAM>(static_cast<uint16_t>(GetControlValue(editId))), 0);
    return code;
}

// Returns true when a field was bad, which keeps the dialog open on OK. The loop does not stop at
// the first bad field, so all shown fields get corrected in one pass and the next OK reads the
// corrected texts.
bool ValidateAllEditFields(HWND dialog)
{
    int edits[8];
    const int count = ShownEdits(edits);
    bool anyBad = false;
    for (int i = 0; i < count; ++i) {
        if (GetDlgItem(dialog, edits[i]) != 0 && ValidateEditField(dialog, edits[i]) != kEditInRange)
            anyBad = true;
    }
    return anyBad;
}

// Follows typing live. An out of range number is stored clamped while the text stays as typed
// until the focus leaves: with scaling limited to 50 to 200, typing 150 passes through "1" and
// "15", both stored as 50, and ends at 150.
void OnEditChange(HWND dialog, int editId)
{
    if (SendDlgItemMessageA(dialog, editId, EM_GETMODIFY, 0, 0) == 0)
        return;
    // Cleared at once so that the next notice counts as typing only if the user has changed the
    // text again.
    SendDlgItemMessageA(dialog, editId, EM_SETMODIFY, FALSE, 0);
    int16_t minimum = 0;
    int16_t maximum = 0;
    if (!GetControlRange(editId, &minimum, &maximum))
        return;
    char text[32];
    GetDlgItemTextA(dialog, editId, text, sizeof text);
    int16_t value = 0;
    // Half-typed text such as an empty field or a lone minus sign leaves the stored value as it is
    // and shows no warning.
    if (ReadEditValue(text, minimum, maximum, &value) == kEditInvalid) {
        SetFocus(GetDlgItem(dialog, editId));
        return;
    }
    if (SetControlValue(editId, value, true)) {
        SendDlgItemMessageA(dialog, SliderForEdit(editId), kSliderSetPosition,
                            static_cast<WPARAM>(static_cast<uint16_t>(value)), 0);
        MarkPreviewDirty();
    }
}

// Inverse of SliderForEdit, found by trying the five edits, so the pairs are kept in one place.
// Returns 0 for an unknown slider.
int EditForSlider(int sliderId)
{
    for (int edit : {kIdEdit1, kIdEdit2, kIdEdit3, kIdScalingEdit, kIdReliefEdit}) {
        if (SliderForEdit(edit) == sliderId)
            return edit;
    }
    return 0;
}

void OnSliderNotify(HWND dialog, int sliderId, LPARAM lParam)
{
    const int editId = EditForSlider(sliderId);
    if (editId == 0)
        return;
    // The high word carries the notice code and the low word the position as a signed 16-bit
    // number.
    const auto code = HIWORD(static_cast<std::uintptr_t>(lParam));
    const auto value = static_cast<int16_t>(LOWORD(static_cast<std::uintptr_t>(lParam)));
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    SetDlgItemTextA(dialog, editId, text);
    SendDlgItemMessageA(dialog, editId, EM_SETMODIFY, FALSE, 0);
    // While the thumb is dragged only the text follows. The value is stored and the preview
    // rendered once, on release.
    if (code != kSliderReleased)
        return;
    SetControlValue(editId, value, false);
    const HWND edit = GetDlgItem(dialog, editId);
    SetFocus(edit);
    // Selecting the whole text lets the user type a replacement straight away.
    SendMessageA(edit, EM_SETSEL, 0, -1);
    MarkPreviewDirty();
}

// Goes back to the saved parameters, not to defaults: LoadParameters refills the current values
// and the controls are then set from them.
void ResetDialogControls(HWND dialog)
{
    LoadParameters();
    int edits[8];
    const int count = ShownEdits(edits);
    for (int i = 0; i < count; ++i) {
        if (GetDlgItem(dialog, edits[i]) != 0)
            ShowValue(dialog, edits[i], true);
    }
    const CurrentValues& values = GetCurrentValues();
    if (kBuildKind == BuildKind::Combo)
        SendDlgItemMessageA(dialog, kIdCombo, CB_SETCURSEL, static_cast<WPARAM>(values.parameter[1]), 0);
    if (kBuildKind == BuildKind::Texture) {
        SendDlgItemMessageA(dialog, kIdCombo, CB_SETCURSEL, static_cast<WPARAM>(values.texture.type - 1), 0);
        SendDlgItemMessageA(dialog, kIdLightDirection, CB_SETCURSEL,
                            static_cast<WPARAM>(values.texture.lightDirection - 1), 0);
        CheckDlgButton(dialog, kIdInvert, values.texture.invert != 0 ? BST_CHECKED : BST_UNCHECKED);
    }
    if (HWND swatch = GetDlgItem(dialog, kIdColorSwatch))
        InvalidateRect(swatch, nullptr, TRUE);
    MarkPreviewDirty();
}

void SetCancelText(HWND dialog, bool reset)
{
    DialogState& state = State();
    // The hook calls this for each message to a child control, so the button text is touched only
    // when the Alt state has changed.
    if (state.resetShown == reset)
        return;
    char text[64];
    if (LoadText(reset ? kStringReset : kStringCancel, text, sizeof text))
        SetDlgItemTextA(dialog, kIdCancel, text);
    state.resetShown = reset;
}

// Every dialog message passes here: Alt held turns Cancel into Reset.
LRESULT DialogHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    DialogState& state = State();
    const auto* msg = reinterpret_cast<const MSG*>(lParam);
    // A negative code must be passed on unprocessed. The IsChild test leaves out messages of other
    // windows and of the dialog window itself.
    if (code >= 0 && msg != nullptr && state.dialog != 0 && IsChild(state.dialog, msg->hwnd)) {
        // The high bit of GetAsyncKeyState tells whether Alt is down at this moment.
        SetCancelText(state.dialog, (GetAsyncKeyState(VK_MENU) & 0x8000) != 0);
        // The hook sees a mouse press on Cancel before it is dispatched, thus before the edit
        // loses the focus and is validated.
        state.cancelTargeted = msg->hwnd == GetDlgItem(state.dialog, kIdCancel);
    }
    return CallNextHookEx(state.hook, code, wParam, lParam);
}

void EndWith(HWND dialog, int result)
{
    DialogState& state = State();
    // Cleared first, so a field that loses the focus while the dialog closes raises no warning.
    state.ready = false;
    DetachPreview(dialog);
    EndDialog(dialog, result);
}

void OnTextureType(HWND dialog)
{
    CurrentValues& values = GetCurrentValues();
    int type = static_cast<int>(SendDlgItemMessageA(dialog, kIdCombo, CB_GETCURSEL, 0, 0)) + 1;
    if (type == kTypeLoadFile) {
        char path[kPathBytes] = {};
        // The path is copied only after a successful choice; giving up leaves the stored path
        // untouched.
        if (ChooseTextureFile(dialog, path) == 1) {
            std::memcpy(values.texture.path, path, sizeof path);
        } else {
            type = kTypeFallback;
        }
    }
    values.texture.type = static_cast<int16_t>(type);
    // Needed when the type fell back: the box still shows the fifth entry and has to move to the
    // third. CB_SETCURSEL sends no CBN_SELCHANGE, so this does not call the handler again.
    SendDlgItemMessageA(dialog, kIdCombo, CB_SETCURSEL, static_cast<WPARAM>(type - 1), 0);
    MarkPreviewDirty();
}

// Returns true for a command that was handled; ParametersProc hands this on as the dialog
// procedure's answer.
bool OnCommand(HWND dialog, int id, int notification)
{
    CurrentValues& values = GetCurrentValues();
    switch (id) {
    case kIdOk:
        if (ValidateAllEditFields(dialog))
            return true;
        SaveParameters(0);
        EndWith(dialog, 0);
        return true;
    case kIdCancel:
        // The same button serves both actions, and resetShown decides between them. Reset keeps
        // the dialog open.
        if (State().resetShown) {
            ResetDialogControls(dialog);
            return true;
        }
        EndWith(dialog, 1);
        return true;
    case kIdZoomIn:
        ZoomPreviewIn(dialog);
        return true;
    case kIdZoomOut:
        ZoomPreviewOut(dialog);
        return true;
    case kIdCombo:
        // Combo boxes also report events such as opening the list or gaining the focus; only a new
        // selection changes a value.
        if (notification != CBN_SELCHANGE)
            return false;
        if (kBuildKind == BuildKind::Combo) {
            values.parameter[1] =
                static_cast<int16_t>(SendDlgItemMessageA(dialog, kIdCombo, CB_GETCURSEL, 0, 0));
            MarkPreviewDirty();
        } else if (kBuildKind == BuildKind::Texture) {
            OnTextureType(dialog);
        }
        return true;
    case kIdLightDirection:
        if (notification != CBN_SELCHANGE)
            return false;
        values.texture.lightDirection = static_cast<int16_t>(
            SendDlgItemMessageA(dialog, kIdLightDirection, CB_GETCURSEL, 0, 0) + 1);
        MarkPreviewDirty();
        return true;
    case kIdInvert:
        if (notification != BN_CLICKED)
            return false;
        // The stored flag is flipped without reading the box, so initialisation and reset have to
        // set the box from this flag.
        values.texture.invert = values.texture.invert != 0 ? 0 : 1;
        MarkPreviewDirty();
        return true;
    default:
        break;
    }
    // Whatever has a slider is an edit field, so one test covers the rows of all builds.
    if (SliderForEdit(id) != 0) {
        if (notification == EN_KILLFOCUS)
            ValidateEditField(dialog, id);
        else if (notification == EN_CHANGE)
            OnEditChange(dialog, id);
        return true;
    }
    return false;
}

void DrawColorSwatch(const DRAWITEMSTRUCT* item)
{
    const CurrentValues& values = GetCurrentValues();
    RECT rect = item->rcItem;
    const HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    FrameRect(item->hDC, &rect, black);
    DeleteObject(black);
    // Shrinks the rectangle by one pixel on each side, so the black frame, the white frame and the
    // fill nest: a 20 by 20 swatch keeps a 16 by 16 coloured area.
    rect = {rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    const HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FrameRect(item->hDC, &rect, white);
    DeleteObject(white);
    rect = {rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    // Components are stored in 16 bits and RGB takes 8, so the high byte is used: 65280 becomes
    // 255.
    const HBRUSH fill = CreateSolidBrush(RGB(values.color[0] >> 8, values.color[1] >> 8, values.color[2] >> 8));
    FillRect(item->hDC, &rect, fill);
    DeleteObject(fill);
}

// The host's colour picker, started from the current colour; false when there is none or the
// user cancelled it, and the colour then stays as it was.
bool PickColorFromHost(uint16_t* color)
{
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (record == nullptr || record->colorServices == nullptr)
        return false;
    lc::filter::ColorServicesInfo info;
    info.infoSize = static_cast<int32_t>(sizeof info);
    info.selector = lc::filter::kColorServicesChooseColor;
    info.sourceSpace = lc::filter::kColorSpaceRgb;
    info.resultSpace = lc::filter::kColorSpaceRgb;
    // The host gets components from 0 to 255, the high bytes of the stored ones.
    for (int i = 0; i < 3; ++i)
        info.colorComponents[i] = static_cast<uint16_t>(color[i] >> 8);
    info.pickerPrompt = nullptr;
    if (record->colorServices(&info) != lc::filter::kFilterResultOk)
        return false;
    // Scales back to 16 bits: 128 becomes 32768. The low byte is always 0 afterwards, so accepting
    // 32800 unchanged gives 32768.
    for (int i = 0; i < 3; ++i)
        color[i] = static_cast<uint16_t>((info.colorComponents[i] & 0xffu) * 256u);
    return true;
}

void ChooseSwatchColor(HWND dialog)
{
    CurrentValues& values = GetCurrentValues();
    // The picker works on a copy, so the current colour is replaced only after it has succeeded.
    uint16_t color[3] = {values.color[0], values.color[1], values.color[2]};
    if (!PickColorFromHost(color))
        return;
    if (GetPlanes() == 1) {
        // With a single plane the colour becomes its average. Adding 2 rounds up: 65280, 0 and 256
        // sum to 65536, and 65538 / 3 gives 21846.
        const auto grey = static_cast<uint16_t>((uint32_t{color[0]} + color[1] + color[2] + 2) / 3);
        color[0] = color[1] = color[2] = grey;
    }
    for (int i = 0; i < 3; ++i)
        values.color[i] = color[i];
    if (HWND swatch = GetDlgItem(dialog, kIdColorSwatch))
        InvalidateRect(swatch, nullptr, TRUE);
    MarkPreviewDirty();
}

INT_PTR ParametersProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return InitDialog(dialog) ? TRUE : FALSE;
    case WM_ACTIVATE:
        State().dialog = dialog;
        return FALSE;
    case WM_COMMAND:
        return OnCommand(dialog, LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
    case WM_SYSCOMMAND:
        // The low four bits of wParam are used by the system itself and must be masked off before
        // the comparison.
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            EndWith(dialog, 1);
            return TRUE;
        }
        return FALSE;
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (wParam == static_cast<WPARAM>(kIdColorSwatch) && item != nullptr) {
            DrawColorSwatch(item);
            // Selection changes are reported on press and on release; requiring ODS_SELECTED as
            // well opens the picker on the press alone.
            if ((item->itemAction & ODA_SELECT) != 0 && (item->itemState & ODS_SELECTED) != 0)
                ChooseSwatchColor(dialog);
            return TRUE;
        }
        return FALSE;
    }
    default:
        // The slider message is obtained by a call at run time, so it cannot be a case label. The
        // zero test keeps message 0 from matching an id of 0.
        if (message != 0 && message == GetSliderMessage()) {
            OnSliderNotify(dialog, static_cast<int>(wParam), lParam);
            return TRUE;
        }
        return FALSE;
    }
}

}  // namespace

int SliderForEdit(int editId)
{
    switch (editId) {
    case kIdEdit1:
        return kIdSlider1;
    case kIdEdit2:
        return kIdSlider2;
    case kIdEdit3:
        return kIdSlider3;
    case kIdScalingEdit:
        return kIdScalingSlider;
    case kIdReliefEdit:
        return kIdReliefSlider;
    default:
        return 0;
    }
}

// On false the outputs are left untouched, so callers initialise them. The texture ranges exist
// only in builds with texture controls.
bool GetControlRange(int editId, int16_t* minimum, int16_t* maximum)
{
    if (const int parameter = ParameterOfEdit(editId); parameter >= 0) {
        *minimum = GetParameterMin(parameter);
        *maximum = GetParameterMax(parameter);
        return true;
    }
    if (editId == kIdScalingEdit && HasTextureControls()) {
        *minimum = kScalingMin;
        *maximum = kScalingMax;
        return true;
    }
    if (editId == kIdReliefEdit && HasTextureControls()) {
        *minimum = kReliefMin;
        *maximum = kReliefMax;
        return true;
    }
    return false;
}

int16_t GetControlValue(int editId)
{
    const CurrentValues& values = GetCurrentValues();
    if (const int parameter = ParameterOfEdit(editId); parameter >= 0)
        return values.parameter[parameter];
    if (editId == kIdScalingEdit)
        return values.texture.scaling;
    if (editId == kIdReliefEdit)
        return values.texture.relief;
    return 0;
}

// Stores the value as given, without a range check; callers pass one already clamped or taken from
// a slider. An edit without a value behind it returns false in either mode.
bool SetControlValue(int editId, int16_t value, bool onlyIfChanged)
{
    CurrentValues& values = GetCurrentValues();
    int16_t* target = nullptr;
    if (const int parameter = ParameterOfEdit(editId); parameter >= 0)
        target = &values.parameter[parameter];
    else if (editId == kIdScalingEdit)
        target = &values.texture.scaling;
    else if (editId == kIdReliefEdit)
        target = &values.texture.relief;
    if (target == nullptr)
        return false;
    const bool changed = *target != value;
    *target = value;
    return changed || !onlyIfChanged;
}

int ReadEditValue(const char* text, int16_t minimum, int16_t maximum, int16_t* value)
{
    char copy[32];
    std::snprintf(copy, sizeof copy, "%s", text != nullptr ? text : "");
    char* end = nullptr;
    // strtol sets errno only on overflow and never clears it, so a leftover ERANGE would be
    // mistaken for one.
    errno = 0;
    const long number = std::strtol(copy, &end, 10);
    // The whole text has to be a number: "", "-" and "12a" are invalid and leave *value alone,
    // while leading blanks and a sign are accepted.
    if (end == copy || *end != '\0')
        return kEditInvalid;
    if (number < minimum || (errno == ERANGE && number < 0)) {
        *value = minimum;
        return kEditBelow;
    }
    // Reached after the lower bound is ruled out, so ERANGE here means an overflow upwards. With
    // limits 50 and 200, "250" gives 200 and -2.
    if (number > maximum || errno == ERANGE) {
        *value = maximum;
        return kEditAbove;
    }
    *value = static_cast<int16_t>(number);
    return kEditInRange;
}

void ShowRangeWarning(HWND dialog, int code, int16_t minimum, int16_t maximum)
{
    char format[256];
    char second[256];
    char caption[256];
    if (!LoadText(kStringRangeInteger, format, sizeof format))
        std::snprintf(format, sizeof format, "%%d - %%d");
    // The second line matches what validation did: invalid text went back to the last value, an
    // out of range one to the nearest limit.
    if (!LoadText(code == kEditInvalid ? kStringLastGood : kStringNearest, second, sizeof second))
        second[0] = '\0';
    if (!LoadText(kStringTitle, caption, sizeof caption))
        std::snprintf(caption, sizeof caption, "Warning");
    // The format is our own string table's, with exactly two integer conversions.
    char text[600];
    const int length = std::snprintf(text, sizeof text, format, int{minimum}, int{maximum});
    // snprintf returns the length it wanted to write, so the second line is added only if the
    // first was not cut off.
    if (length >= 0 && static_cast<size_t>(length) < sizeof text)
        std::snprintf(text + length, sizeof text - static_cast<size_t>(length), "\n%s", second);
    MessageBoxA(dialog, text, caption, MB_TASKMODAL | MB_ICONERROR | MB_OK);
}

bool IsDialogReady()
{
    return State().ready;
}

// Returned by reference so that the caller can clear the flag in place.
bool& PreviewDirty()
{
    return State().previewDirty;
}

int16_t RunParametersDialogNow()
{
    const HINSTANCE instance = GetInstance();
    if (!RegisterPreviewClass(instance))
        return kPreviewClassFailed;
    if (!RegisterSliderClass(instance)) {
        // A failure here undoes both registrations, so no class stays behind after an early
        // return.
        UnregisterSliderClass(instance);
        UnregisterClassA(kPreviewClassName, instance);
        return -1;
    }
    DialogState& state = State();
    // The reset has to come before the hook is installed, as it would wipe the stored handle.
    state = DialogState{};
    // Limited to the current thread, the one that runs the modal loop. If installing it fails the
    // dialog still works, but Cancel never turns into Reset.
    state.hook = SetWindowsHookExA(WH_MSGFILTER, DialogHookProc, 0, GetCurrentThreadId());
    int templateId = kTemplateSliders;
    DLGPROC proc = DoParameters;
    if (kBuildKind == BuildKind::Combo) {
        templateId = kTemplateCombo;
        proc = DoParameters1;
    } else if (kBuildKind == BuildKind::Texture) {
        templateId = kTemplateTexture;
        proc = DoParameters2;
    }
    // Blocks until EndDialog. The answer is the code given there, 0, 1 or 4, or -1 when the dialog
    // could not be created.
    const INT_PTR answer = DialogBoxParamA(instance, templateId, GetHostWindow(), proc, 0);
    if (state.hook != 0)
        UnhookWindowsHookEx(state.hook);
    state.hook = 0;
    state.dialog = 0;
    state.ready = false;
    // Both classes go with the dialog: another library loaded later must not find a class
    // whose procedure lives in this one.
    UnregisterSliderClass(instance);
    UnregisterClassA(kPreviewClassName, instance);
    if (answer == -1)
        return -1;
    return static_cast<int16_t>(answer);
}

}  // namespace lc::shell

extern "C" {

// The sliders, combo and texture templates each have their own exported procedure; the differences
// between the builds are handled behind it through kBuildKind.
std::intptr_t DoParameters(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return lc::shell::ParametersProc(dialog, message, wParam, lParam);
}

std::intptr_t DoParameters1(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return lc::shell::ParametersProc(dialog, message, wParam, lParam);
}

std::intptr_t DoParameters2(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return lc::shell::ParametersProc(dialog, message, wParam, lParam);
}

}  // extern "C"
