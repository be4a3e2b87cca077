#include "app/ActivationFeedback.h"

#include "edit/TextCaret.h"
#include "exchange/SelectionFeedback.h"
#include "store/PageRecords.h"
#include "store/services/ToolsServices.h"
#include "view/DrawDC.h"

#include <cstdint>

namespace {

constexpr std::int16_t kInsertionPointState = 3;

// The tool's feedback drawn (inverted) once inside the window's device context: the handles
// of the selected objects while a tool acts on objects. False when it had something to draw
// and no DC to draw it with (the screen then shows what it showed).
bool ToggleSelectionFeedback(HWND window)
{
    const ToolsServices* tools = nullptr;
    if (GetServices(&tools) != lc::kNoErr)
        return true;
    const std::int16_t state = tools->toolState();
    if (state <= 5 || (state & 1) == 0)
        return true;
    if (window == 0 || PushWindowDC(window) == 0)
        return false;
    static_cast<void>(DrawAllSelectionHandles());
    PopWindowDC(window);
    return true;
}

// Whether text editing has an insertion point, whose caret blinks in the active window only.
bool AtInsertionPoint()
{
    const ToolsServices* tools = nullptr;
    return GetServices(&tools) == lc::kNoErr && tools->toolState() == kInsertionPointState;
}

}  // namespace

void ShowSelectionFeedback(HWND window)
{
    if (CurrentPub().selectionFeedback == kSelectionFeedbackHidden &&
        ToggleSelectionFeedback(window))
        CurrentPubChange()->selectionFeedback = kSelectionFeedbackShown;
    if (AtInsertionPoint() && !Caret().active)
        StartCaret();
}

void HideSelectionFeedback(HWND window)
{
    if (CurrentPub().selectionFeedback == kSelectionFeedbackShown &&
        ToggleSelectionFeedback(window))
        CurrentPubChange()->selectionFeedback = kSelectionFeedbackHidden;
    if (AtInsertionPoint())
        StopCaret();
}
