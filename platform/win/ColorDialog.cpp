// The colour dialog: a template built here. A ColourChooser responder (not a Dialog one)
// drives it on a loop of its own; without one, on a display, it is the user's and runs on the
// dialog manager's modal loop.
#include "platform/win/CommonDialogs.h"

#include "platform/win/Dialog.h"
#include "platform/win/DialogInternal.h"
#include "platform/win/Gdi.h"
#include "platform/win/ListControls.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Messages.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Presenter.h"
#include "platform/win/Window.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

using namespace lc::win;

// The caller's lpCustColors must hold at least this many entries, since drawing and clicking index
// it from 0 to 15.
constexpr int kSwatchCount = 16;
// Messages handled by one colour dialog's loop at most, as a guard against a loop that posts
// to itself forever.
constexpr int kMaxLoopMessages = 100000;

// Lives on the stack of ChooseColorA and is reached from the dialog procedure through the window's
// user data. When done is set, chosen tells OK from cancel.
struct ColourRun {
    CHOOSECOLORA* cc = nullptr;
    bool done = false;
    bool chosen = false;
};

std::string ColourText(COLORREF colour)
{
    // Red is the low byte of a COLORREF, so pure red reads 0x0000FF. The text needs 11 bytes with
    // its NUL.
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", static_cast<unsigned>(colour & 0xFFFFFF));
    return text;
}

std::string Describe(const CHOOSECOLORA& cc)
{
    return "ChooseColor from " + ColourText(cc.rgbResult);
}

lc::DialogTemplate ColourTemplate()
{
    lc::DialogTemplate dialog;
    dialog.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    dialog.cx = 196;
    dialog.cy = 118;
    dialog.caption = "Color";
    for (int i = 0; i < kSwatchCount; ++i) {
        // Two rows of eight: swatch 9 lands in column 1 of row 1, at x 20 and y 20.
        const auto x = static_cast<std::int16_t>(6 + (i % 8) * 14);
        const auto y = static_cast<std::int16_t>(6 + (i / 8) * 14);
        // Only the first swatch starts a group and is a tab stop, so the keyboard treats the
        // swatches as one group.
        dialog.items.push_back({WS_VISIBLE | (i == 0 ? WS_GROUP | WS_TABSTOP : 0u) | BS_OWNERDRAW,
                                static_cast<std::uint16_t>(kColourFirstSwatch + i), "BUTTON", x,
                                y, 12, 12, ""});
    }
    // Disabled because it only shows the colour of the three fields; it is painted through
    // WM_DRAWITEM.
    dialog.items.push_back({WS_VISIBLE | WS_DISABLED | BS_OWNERDRAW,
                            static_cast<std::uint16_t>(kColourSample), "BUTTON", 124, 6, 66, 26,
                            ""});
    const char* labels[3] = {"&Red:", "&Green:", "&Blue:"};
    const int fields[3] = {kColourRed, kColourGreen, kColourBlue};
    for (int i = 0; i < 3; ++i) {
        // Rows start at 40, 56 and 72. Each label comes directly before its edit field, so that
        // the label's mnemonic leads to that field.
        const auto y = static_cast<std::int16_t>(40 + i * 16);
        dialog.items.push_back({WS_VISIBLE, 0xFFFF, "STATIC", 6, static_cast<std::int16_t>(y + 2),
                                40, 10, labels[i]});
        dialog.items.push_back({WS_VISIBLE | WS_TABSTOP | WS_GROUP | WS_BORDER | ES_NUMBER,
                                static_cast<std::uint16_t>(fields[i]), "EDIT", 48, y, 30, 12,
                                ""});
    }
    dialog.items.push_back({WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, IDOK,
                            "BUTTON", 84, 98, 50, 14, "OK"});
    dialog.items.push_back({WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, "BUTTON", 140, 98,
                            50, 14, "Cancel"});
    return dialog;
}

ColourRun* RunOf(HWND dialog)
{
    // Null until WM_INITDIALOG has stored the pointer, so messages that can arrive earlier need a
    // check.
    return reinterpret_cast<ColourRun*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
}

void ShowColour(HWND dialog, COLORREF colour)
{
    SetDlgItemInt(dialog, kColourRed, GetRValue(colour), FALSE);
    SetDlgItemInt(dialog, kColourGreen, GetGValue(colour), FALSE);
    SetDlgItemInt(dialog, kColourBlue, GetBValue(colour), FALSE);
}

int FieldValue(HWND dialog, int item)
{
    BOOL translated = FALSE;
    const UINT value = GetDlgItemInt(dialog, item, &translated, FALSE);
    // An empty or unreadable field counts as 0 and a large one is capped: 999 gives 255.
    return translated ? static_cast<int>(std::min<UINT>(value, 255)) : 0;
}

COLORREF FieldColour(HWND dialog)
{
    return RGB(FieldValue(dialog, kColourRed), FieldValue(dialog, kColourGreen),
               FieldValue(dialog, kColourBlue));
}

void DrawSwatch(const DRAWITEMSTRUCT& item, COLORREF colour, bool framed)
{
    // This brush is created here and must be deleted, while the black one is a stock object and is
    // not.
    const HBRUSH fill = CreateSolidBrush(colour & 0xFFFFFF);
    FillRect(item.hDC, &item.rcItem, fill);
    DeleteObject(fill);
    const auto black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    FrameRect(item.hDC, &item.rcItem, black);
    if (framed) {
        // A second frame one pixel further in makes the border two pixels thick, marking the
        // focused or pressed swatch.
        RECT inner = item.rcItem;
        inner.left += 1;
        inner.top += 1;
        inner.right -= 1;
        inner.bottom -= 1;
        FrameRect(item.hDC, &inner, black);
    }
}

void Finish(HWND dialog, bool chosen)
{
    ColourRun* run = RunOf(dialog);
    // Ending twice has no effect, so a late OK or cancel cannot change a result that is already
    // settled.
    if (!run || run->done)
        return;
    // The fields are read before EndDialog, while they certainly exist. On cancel the caller's
    // rgbResult stays untouched.
    if (chosen)
        run->cc->rgbResult = FieldColour(dialog);
    run->chosen = chosen;
    run->done = true;
    EndDialog(dialog, chosen ? IDOK : IDCANCEL);
}

INT_PTR ColourProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        // Stored first, because the other cases find the run through this value.
        SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
        CentreOverOwner(dialog, GetWindow(dialog, GW_OWNER));
        const ColourRun* run = reinterpret_cast<const ColourRun*>(lParam);
        // Three digits still allow 256 to 999, which FieldValue caps at 255.
        for (const int field : {kColourRed, kColourGreen, kColourBlue})
            SendDlgItemMessageA(dialog, field, EM_LIMITTEXT, 3, 0);
        // Without CC_RGBINIT the caller's rgbResult is ignored and the dialog starts from black.
        ShowColour(dialog, (run->cc->Flags & CC_RGBINIT) ? run->cc->rgbResult : RGB(0, 0, 0));
        return TRUE;
    }
    case WM_COMMAND: {
        const int item = LOWORD(wParam);
        const WORD code = HIWORD(wParam);
        if (item == IDOK || item == IDCANCEL) {
            Finish(dialog, item == IDOK);
        } else if (item >= kColourFirstSwatch && item < kColourFirstSwatch + kSwatchCount &&
                   code == BN_CLICKED) {
            const ColourRun* run = RunOf(dialog);
            // A click only fills the fields; the result is taken from them on OK, so the user can
            // still adjust the colour.
            ShowColour(dialog, run->cc->lpCustColors[item - kColourFirstSwatch] & 0xFFFFFF);
        } else if ((item == kColourRed || item == kColourGreen || item == kColourBlue) &&
                   code == EN_CHANGE) {
            // The sample reads the fields when it is painted, so a repaint is all that an edit
            // needs.
            InvalidateRect(GetDlgItem(dialog, kColourSample), nullptr, TRUE);
        }
        return TRUE;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        const ColourRun* run = RunOf(dialog);
        if (!item || !run)
            return FALSE;
        const int id = static_cast<int>(wParam);
        if (id == kColourSample)
            DrawSwatch(*item, FieldColour(dialog), false);
        else if (id >= kColourFirstSwatch && id < kColourFirstSwatch + kSwatchCount)
            DrawSwatch(*item, run->cc->lpCustColors[id - kColourFirstSwatch],
                       (item->itemState & (ODS_FOCUS | ODS_SELECTED)) != 0);
        return TRUE;
    }
    case WM_CLOSE:
        Finish(dialog, false);
        return TRUE;
    default:
        return FALSE;
    }
}

// Runs what waits in the queue through the dialog until it is done or nothing more comes;
// false when a WM_QUIT came (posted again for the caller's loop).
bool Pump(HWND dialog, const ColourRun& run)
{
    MSG msg;
    // The run is const here but changes during dispatch, when Finish writes to it through the
    // window's user data. Reaching the limit ends the loop with true, like an empty queue.
    for (int handled = 0; handled < kMaxLoopMessages && !run.done; ++handled) {
        if (!PeekMessageA(&msg, 0, 0, 0, PM_REMOVE))
            return true;
        if (msg.message == WM_QUIT) {
            // The quit message has been removed from the queue, so it is posted again; otherwise
            // the caller's own loop would never see it.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        // A message taken by a filter hook goes no further. The rest are offered to the dialog's
        // keyboard handling before normal dispatch.
        if (CallMsgFilterA(&msg, MSGF_DIALOGBOX))
            continue;
        if (!IsDialogMessageA(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    return true;
}

BOOL Fail(DWORD error)
{
    // Cancelling does not come through here, so a FALSE answer with error 0 means cancelled and
    // any other error means failure.
    CommonDialogError() = error;
    return FALSE;
}

}  // namespace

BOOL ChooseColorA(CHOOSECOLORA* cc)
{
    CommonDialogError() = 0;
    if (!cc || cc->lStructSize != sizeof(CHOOSECOLORA))
        return Fail(CDERR_STRUCTSIZE);
    if (!cc->lpCustColors || (cc->hwndOwner != 0 && !IsWindow(cc->hwndOwner)))
        return Fail(CDERR_INITIALIZATION);

    // Described before the dialog runs, because Finish overwrites rgbResult and the log should
    // name the starting colour.
    const std::string described = Describe(*cc);
    const lc::DialogTemplate dialogTemplate = ColourTemplate();
    ColourRun run;
    run.cc = cc;
    ModalResponder responder;
    if (!TakeModalResponder(ModalKind::ColourChooser, &responder)) {
        if (!IsPresenting()) {
            AppendModalLog(described + ": no responder and no display; cancelled");
            return FALSE;
        }
        const ModalOutcome outcome = RunModalDialog(0, dialogTemplate, cc->hwndOwner, ColourProc,
                                                    reinterpret_cast<LPARAM>(&run), nullptr);
        if (outcome.how == ModalEnd::NotCreated) {
            AppendModalLog(described + ": could not be created; cancelled");
            return Fail(CDERR_INITIALIZATION);
        }
        // A dialog that ended without passing through Finish counts as cancelled.
        const bool chosen = run.done && run.chosen;
        AppendModalLog(described + " on the display" +
                       (chosen ? ": chose " + ColourText(cc->rgbResult)
                               : std::string(": cancelled")));
        return chosen ? TRUE : FALSE;
    }
    const HWND owner = cc->hwndOwner;
    // EnableWindow answers whether the window was disabled before, so this is true only when the
    // owner was enabled until now. An owner that was already disabled is left that way afterwards.
    const bool disabledOwner = owner != 0 && !EnableWindow(owner, FALSE);
    const HWND dialog = CreateDialogIndirectParamA(0, &dialogTemplate, owner, ColourProc,
                                                   reinterpret_cast<LPARAM>(&run));
    if (dialog == 0) {
        if (disabledOwner && IsWindow(owner))
            EnableWindow(owner, TRUE);
        AppendModalLog(described + ": could not be created; cancelled");
        return Fail(CDERR_INITIALIZATION);
    }
    ShowWindow(dialog, SW_SHOW);
    const ModalScope modal;
    const LRESULT answer =
        responder(ModalCall{ModalKind::ColourChooser, dialog, nullptr,
                            dialogTemplate.caption.c_str(), cc->Flags, 0, POINT{0, 0}});
    std::string outcome;
    // Input that the responder posted is handled first. If it has already ended the dialog, the
    // answer is ignored; after a WM_QUIT no command is sent and the dialog is simply destroyed.
    if (IsWindow(dialog) && Pump(dialog, run) && !run.done) {
        // An answer in range is a colour: 0x00FF00 fills the fields with 0, 255 and 0. It then
        // goes through the same OK command as a user's choice.
        if (answer >= 0 && answer <= 0xFFFFFF) {
            ShowColour(dialog, static_cast<COLORREF>(answer));
            SendMessageA(dialog, WM_COMMAND, IDOK, 0);
        } else {
            // The agreed cancel value passes silently, while any other value outside the range is
            // noted in the log and also cancels.
            if (answer != kColourCancelled)
                outcome = ": the responder answered " + std::to_string(answer) +
                          ", not a colour";
            SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        }
    }
    if (IsWindow(dialog))
        DestroyWindow(dialog);
    // The owner may have been destroyed while the dialog ran, so it is checked again.
    if (disabledOwner && IsWindow(owner))
        EnableWindow(owner, TRUE);
    const bool chosen = run.done && run.chosen;
    AppendModalLog(described + outcome +
                   (chosen ? ": chose " + ColourText(cc->rgbResult) : std::string(": cancelled")));
    return chosen ? TRUE : FALSE;
}

namespace lc::win {

void PushChosenColour(COLORREF colour)
{
    // The mask keeps the queued answer between 0 and 0xFFFFFF, so ChooseColorA accepts it as a
    // colour: 0xFF0000FF becomes 0x0000FF.
    PushModalResponder(ModalKind::ColourChooser,
                       [colour](const ModalCall&) { return static_cast<LRESULT>(colour & 0xFFFFFF); });
}

}  // namespace lc::win
