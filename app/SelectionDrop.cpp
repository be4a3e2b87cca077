#include "app/SelectionDrop.h"

#include "app/AppFrame.h"
#include "edit/clipboard/CopyPaste.h"
#include "edit/clipboard/EditOps.h"
#include "platform/win/Window.h"
#include "store/PageRecords.h"
#include "store/services/PluginServices.h"
#include "store/services/ServiceRegistry.h"
#include "tools/SelectionMove.h"
#include "view/ViewTransform.h"

#include <algorithm>

namespace {

// A device coordinate held to 16 bits.
std::int16_t Device16(LONG v)
{
    return static_cast<std::int16_t>(std::clamp<LONG>(v, -32767, 32767));
}

bool IsOtherPubWindow(HWND window)
{
    const AppFrame* frame = TheAppFrame();
    return frame && window != 0 && window != CurrentPub().windowParts.window &&
           frame->FindPubOfLayoutWindow(window) != nullptr;
}

}  // namespace

bool DropSelectionOnPub(const LayoutEvent* event, ShortPoint press, HWND target, POINT screen)
{
    AppFrame* frame = TheAppFrame();
    if (!event || !frame || !IsOtherPubWindow(target))
        return false;
    PubDocument* origin = frame->GetCurrentPub();
    PubDocument* destination = frame->FindPubOfLayoutWindow(target);
    if (!origin || !destination)
        return false;
    // The press in the origin's page units, as the tools took it before the view scrolled at
    // its edge (the event's device point is no longer over it then): the copies keep their
    // offset from it.
    const std::int32_t pressX = press.h;
    const std::int32_t pressY = press.v;

    // The copy goes through the drag slot, the operation state standing ready, and both
    // come back afterwards so that the user's clipboard is untouched.
    SavedClipboardSlot saved{};
    static_cast<void>(SaveClipboardSlot(&saved));
    const std::int16_t editState = GetEditOpState();
    SetEditOpState(kEditStateReady);
    bool pasted = false;
    if (CopySelectionToClipboard() == lc::kNoErr && ClipboardObjectCount() > 0 &&
        frame->SetCurrentPubOf(destination, true)) {
        POINT client = screen;
        ScreenToClient(target, &client);
        const std::int32_t delta[2] = {DeviceToPageXLong(Device16(client.x)) - pressX,
                                       DeviceToPageYLong(Device16(client.y)) - pressY};
        const PluginServices* plugins = nullptr;
        const bool quiet = GetServices(&plugins) == lc::kNoErr;
        if (quiet)
            plugins->suspendScriptRecording();
        if (ClearSelectedMarks() == lc::kNoErr && PasteObjects(kPasteInPlace, 0, 0) == lc::kNoErr) {
            MoveSelectionBy(delta);
            pasted = true;
        }
        if (quiet)
            plugins->resumeScriptRecording();
        static_cast<void>(frame->SetCurrentPubOf(origin, true));
    }
    lc::IgnoreCode(RestoreClipboardSlot(saved), "the drag slot is emptied at the next drag");
    SetEditOpState(editState);
    return pasted;
}

void InstallSelectionDrop()
{
    SetPubWindowTest(&IsOtherPubWindow);
    SetSelectionDropHook(&DropSelectionOnPub);
}
