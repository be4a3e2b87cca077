// The entry every filter library exports, the library entry, and the order of the checks and
// hooks of each phase of a run.
#include "filters/shell/Shell.h"

#include "filters/shell/EffectHooks.h"
#include "filters/shell/ShellInternal.h"
#include "platform/resources/Resources.h"
#include "platform/win/Dialog.h"
#include "platform/win/Input.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Version.h"

#include <cstddef>

namespace lc::shell {

namespace {

// These numbers must match the dialog and message resources of the loaded module.
constexpr int16_t kAboutDialog = 104;
constexpr int16_t kMessageTooSmall = 3;
constexpr int16_t kMessageDialogFailed = 8;
constexpr int16_t kMessageGreyRefused = 11;
constexpr int16_t kMessageSameColors = 18;
constexpr int32_t kGreyRefusingEffect = 19;
// A record the entry cannot work with: no record at all.
constexpr int16_t kResultNoRecord = lc::filter::kFilterErrParam;

// Looked up by name in the module; the order here is the order of globeCursors.
const char* const kGlobeCursorNames[kGlobeCursorCount] = {"GLOBE1", "GLOBE2", "GLOBE3", "GLOBE4",
                                                          "GLOBE5", "GLOBE6", "GLOBE7"};

INT_PTR AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/)
{
    switch (message) {
    // A nonzero answer lets the system give the focus to the first control.
    case WM_INITDIALOG:
        return 1;
    case WM_COMMAND:
        // The low word holds the control's id; the high word carries a notification code and is
        // masked off.
        if ((wParam & 0xFFFFu) == IDOK || (wParam & 0xFFFFu) == IDCANCEL) {
            EndDialog(dialog, IDOK);
            return 1;
        }
        return 0;
    case WM_LBUTTONDOWN:
        EndDialog(dialog, IDOK);
        return 1;
    default:
        return 0;
    }
}

// 0 when the box was shown and closed, 1 when it could not be shown.
int16_t RunAbout(void* record)
{
    HWND owner = 0;
    // The about call hands over its own kind of record, not a FilterRecord. Without one, or
    // without platform data, the box has no owner window.
    const auto* about = static_cast<const lc::filter::AboutRecord*>(record);
    if (about && about->platformData)
        owner = about->platformData->hwnd;
    INT_PTR answer = DialogBoxParamA(State().instance, kAboutDialog, owner, AboutProc, 0);
    // AboutProc closes the box with IDOK, so -1 can only come from a box that could not be made.
    return answer == -1 ? 1 : 0;
}

int32_t Width(const lc::filter::FilterRect& rect) { return rect.right - rect.left; }
int32_t Height(const lc::filter::FilterRect& rect) { return rect.bottom - rect.top; }

void SetPlaneRanges(lc::filter::FilterRecord* record)
{
    // Plane ranges include both ends: three planes are 0 to 2.
    record->inLoPlane = 0;
    record->inHiPlane = static_cast<int16_t>(record->planes - 1);
    record->outLoPlane = 0;
    record->outHiPlane = static_cast<int16_t>(record->planes - 1);
}

// Creates the block when the host has none (with the defaults) and loads it. False when no block
// could be had: the message is shown and the result is 1.
bool MakeParameterBlock()
{
    ShellState& state = State();
    // A block the host already holds is only loaded, so earlier settings survive; defaults are
    // written just once, into a new block.
    if (!state.record->parameters) {
        void* block = NewParameterBlock();
        if (!block) {
            ShowErrorMessage(lc::filter::kFilterErrMemory);
            state.result = lc::filter::kFilterResultReported;
            return false;
        }
        state.record->parameters = block;
        SaveParameters(1);
    }
    LoadParameters();
    return true;
}

uint16_t ColorComponent(uint8_t byte)
{
    // 255 becomes 65280, not 65535: the low byte stays 0.
    return static_cast<uint16_t>(byte << 8);
}

bool SameColor(const lc::filter::FilterRgbColor& a, const lc::filter::FilterRgbColor& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

void DoPrepare()
{
    ShellState& state = State();
    lc::filter::FilterRecord* record = state.record;
    if (!MakeParameterBlock())
        return;
    // A wrong mode goes back as an error code without a message, while the refusals below show
    // their own message and return the result that says so.
    if (record->imageMode != lc::filter::kFilterModeGrey &&
        record->imageMode != lc::filter::kFilterModeRgb) {
        state.result = lc::filter::kFilterErrBadMode;
        return;
    }
    SetImageSize(Width(record->filterRect), Height(record->filterRect));
    SetFilterRect(record->filterRect);
    const int32_t minimum = GetMinimumSelection();
    // Either side being short is enough to refuse the selection.
    if (GetSelectionHeight() < minimum || GetSelectionWidth() < minimum) {
        ShowErrorMessage(kMessageTooSmall);
        state.result = lc::filter::kFilterResultReported;
        return;
    }
    record->foreground = {ColorComponent(record->foreColor[0]),
                          ColorComponent(record->foreColor[1]),
                          ColorComponent(record->foreColor[2])};
    record->background = {ColorComponent(record->backColor[0]),
                          ColorComponent(record->backColor[1]),
                          ColorComponent(record->backColor[2])};
    // Equal colours matter only to an effect that draws with both of them.
    if (UsesForeground() && UsesBackground() && SameColor(record->foreground, record->background)) {
        ShowErrorMessage(kMessageSameColors);
        state.result = lc::filter::kFilterResultReported;
        return;
    }
    if (kParameterTable.effectNumber == kGreyRefusingEffect && record->planes == 1) {
        ShowErrorMessage(kMessageGreyRefused);
        state.result = lc::filter::kFilterResultReported;
        return;
    }
    // Has to precede PrepareFilter, so that the effect prepares for the whole filter area.
    SetWorkingRect(GetFilterRect());
    PrepareFilter();
    if (state.result != 0)
        return;
    // PrepareFilter has just written bufferSpace. A tenth of the host's space is held back: with
    // maxSpace 1000000, 900000 passes and 900001 is refused.
    if (static_cast<double>(record->bufferSpace) > 0.9 * static_cast<double>(record->maxSpace)) {
        state.result = lc::filter::kFilterErrMemory;
        return;
    }
    // Saved only now, once PrepareFilter has had its chance to load, play back and clamp the
    // values.
    SaveParameters(0);
    // Added after the space check, so the preview's share does not count against the limit.
    if (state.dialogWanted)
        record->bufferSpace += ReservePreviewMemory();
}

void BeginRealRun()
{
    SetCursor(State().waitCursor);
    SetWorkingRect(GetFilterRect());
    // Preview mode must be off before PrepareFilter or FinishFilter runs, since their shared parts
    // skip stored values and scripting in a preview.
    SetPreviewMode(false);
}

void DoStart()
{
    ShellState& state = State();
    lc::filter::FilterRecord* record = state.record;
    SetPlaneRanges(record);
    // Without a dialog, the preparation done at the prepare call still holds and the effect can
    // start at once.
    if (!state.dialogWanted) {
        BeginRealRun();
        StartFilter();
        return;
    }
    if (int16_t input = RequestPreviewInput(); input != 0) {
        state.result = input;
        return;
    }
    int16_t answer = RunParametersDialog();
    // Cleared whatever the answer, so the dialog opens once for each request.
    state.dialogWanted = false;
    if (answer != 0) {
        // Any other nonzero answer is itself the number of the message to show.
        ShowErrorMessage(answer == -1 ? kMessageDialogFailed : answer);
        state.result = lc::filter::kFilterResultReported;
        return;
    }
    BeginRealRun();
    // Set again, along with the row sizes, so that the real run does not depend on what the
    // preview left in the record.
    SetPlaneRanges(record);
    const int32_t rowBytes = Width(GetWorkingRect()) * record->planes;
    record->inRowBytes = rowBytes;
    record->outRowBytes = rowBytes;
    // The mask has one byte a pixel: 200 pixels of 3 planes make 600 row bytes and 200 mask bytes.
    // The test on planes guards the division.
    if (record->haveMask && record->planes > 0)
        record->maskRowBytes = rowBytes / record->planes;
    // The dialog may have changed the values, so everything derived from them, bufferSpace
    // included, is worked out again before the effect allocates.
    PrepareFilter();
    if (state.result == 0)
        StartFilter();
}

}  // namespace

void LoadCursors()
{
    ShellState& state = State();
    // System cursors are loaded with a null instance, the module's own with its handle.
    state.arrowCursor = LoadCursorA(0, MAKEINTRESOURCEA(IDC_ARROW));
    state.waitCursor = LoadCursorA(0, MAKEINTRESOURCEA(IDC_WAIT));
    // Module cursors are shown only by the preview; a missing one stays 0.
    for (int i = 0; i < kGlobeCursorCount; ++i)
        state.globeCursors[i] = LoadCursorA(state.instance, kGlobeCursorNames[i]);
    state.handCursor = LoadCursorA(state.instance, "HAND");
}

void DetectWindowsVersion()
{
    // The low byte is the major version, and the high bit is set on systems outside the NT line.
    // High bit with major 4 gives false, true, true; NT 4 gives false, false, true.
    const DWORD version = GetVersion();
    const bool highBit = (version & 0x80000000u) != 0;
    const bool major4 = (version & 0xFFu) >= 4;
    State().os = OsFlags{highBit && !major4, highBit && major4, major4};
}

}  // namespace lc::shell

using lc::shell::State;

extern "C" void ENTRYPOINT1(std::int16_t selector, void* record, std::intptr_t* /*data*/,
                            std::int16_t* result)
{
    // With nowhere to put a result, the call can only be dropped.
    if (!result)
        return;
    if (selector < lc::filter::kFilterSelectorAbout || selector > lc::filter::kFilterSelectorFinish) {
        *result = lc::filter::kFilterErrBadSelector;
        return;
    }
    // Handled before the record is stored, because this record has another type and must not
    // replace the one of a run.
    if (selector == lc::filter::kFilterSelectorAbout) {
        *result = lc::shell::RunAbout(record);
        return;
    }
    if (!record) {
        *result = lc::shell::kResultNoRecord;
        return;
    }
    lc::shell::ShellState& state = State();
    state.record = static_cast<lc::filter::FilterRecord*>(record);
    // Cleared on each call, so an earlier failure does not leak into this one.
    state.result = 0;
    // InitFilter has to run before any other hook. Cursors wait until here as well, by which time
    // the library entry has chosen the module handle.
    if (state.firstCall) {
        state.firstCall = false;
        state.hostWindow = state.record->platformData ? state.record->platformData->hwnd : 0;
        lc::shell::InitFilter();
        state.dialogWanted = false;
        lc::shell::LoadCursors();
    }
    switch (selector) {
    case lc::filter::kFilterSelectorParameters:
        // Only notes that a dialog is wanted; it opens later, in the start phase, when preview
        // input can be requested.
        if (lc::shell::MakeParameterBlock())
            state.dialogWanted = true;
        break;
    case lc::filter::kFilterSelectorPrepare:
        lc::shell::DoPrepare();
        break;
    case lc::filter::kFilterSelectorStart:
        lc::shell::DoStart();
        break;
    case lc::filter::kFilterSelectorContinue:
        lc::shell::ContinueFilter();
        break;
    // The range check and the cases above leave only the finish selector here.
    default:
        lc::shell::FinishFilter();
        state.dialogWanted = false;
        break;
    }
    // Relies on the selectors' numeric order: a failure up to and including start drops the
    // pending dialog, so the next run does not open it unasked.
    if (selector <= lc::filter::kFilterSelectorStart && state.result != 0)
        state.dialogWanted = false;
    *result = state.result;
}

extern "C" BOOL DllEntry(HINSTANCE instance, DWORD reason, void* /*reserved*/)
{
    lc::shell::ShellState& state = State();
    if (reason == lc::filter::kDllProcessAttach) {
        // A repeated attach frees the module of the previous one before its handle is overwritten.
        if (state.ownInstance)
            lc::IgnoreCode(ResFreeModule(state.instance), "attached again: the module is ours");
        const void* bytes = nullptr;
        std::size_t size = 0;
        LcModuleResources(&bytes, &size);
        HMODULE own = 0;
        // ownInstance records which handle is in use, because only a module loaded here may be
        // freed here.
        if (bytes && size > 0 && ResLoadModuleMemory(bytes, size, &own) == lc::kNoErr) {
            state.instance = own;
            state.ownInstance = true;
        } else {
            // The host's copy of the same resources serves as well.
            state.instance = instance;
            state.ownInstance = false;
        }
    } else if (reason == lc::filter::kDllProcessDetach) {
        if (state.ownInstance)
            lc::IgnoreCode(ResFreeModule(state.instance), "the module is ours");
        state.instance = 0;
        state.ownInstance = false;
    }
    // Runs for every reason, thread notices included; it merely rewrites the same flags.
    lc::shell::DetectWindowsVersion();
    return 1;
}
