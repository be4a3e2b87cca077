/*
 * Builds dialog windows from templates, moves the keyboard among their items, and runs the loops
 * of modal dialogs. A dialog keeps a record in a handle table, whose id lies in the window's extra
 * bytes; FindDialog leads from window to record, and code that has sent messages looks it up again
 * before relying on it. DialogBoxIndirectParamA picks a scripted driver or the display,
 * RunModalDialog creates and pumps, and EndDialog only marks the record, which makes the loop stop
 * and destroy the window. Loop messages pass the message filter hooks first, then
 * IsDialogMessageA, then plain dispatch. The item helpers at the end work on GetDlgItem and
 * messages.
 */
#include "platform/win/Dialog.h"

#include "platform/win/DialogInternal.h"

#include "platform/base/HandleSeeds.h"
#include "platform/base/HandleTable.h"
#include "platform/win/Clock.h"
#include "platform/win/ControlsInternal.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/GdiInternal.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Paint.h"
#include "platform/win/Presenter.h"
#include "platform/win/ProcessStateInternal.h"
#include "platform/win/Window.h"
#include "platform/win/WindowManagerInternal.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using lc::win::ctl::IsClass;

constexpr const char* kDialogClass = "#32770";
// Must leave room for the LONG at kStateOffset: bytes 24 to 27 of these 32 hold the id.
constexpr int kDialogExtraBytes = 32;
constexpr int kStateOffset = 24;  // the id of the dialog's state record
// A driven modal loop handles at most this many messages: a window that never validates its
// paint must not keep a headless run waiting for ever.
constexpr int kMaxLoopMessages = 200000;

// The table owns the record from the moment CreateDialogWindow adds it until WM_NCDESTROY removes
// it, so a pointer to it may dangle after any call that can destroy the window.
struct DialogState {
    HWND window = 0;
    DLGPROC proc = nullptr;
    bool ended = false;
    // Meaningful once ended is set; EndDialog writes both.
    INT_PTR result = 0;
    int defaultId = 0;  // 0: none (Enter then means IDOK)
    HFONT font = 0;     // made from the template, deleted with the dialog
    // Average character width and height in pixels of the dialog's font: 4 horizontal or 8
    // vertical dialog units make one of them.
    SIZE baseUnits{8, 16};
    HWND focusMemory = 0;  // the item to give the focus back to on activation
    HWND lastFocus = 0;    // the focus the default button's look was last set for
    HWND disabledOwner = 0;  // the owner a modal loop disabled, enabled again by EndDialog
};

// The dialogs' records, and the modal dialogs running now, innermost last. The reset drops
// them with the windows.
struct DialogRecords : lc::win::StatePart {
    static constexpr lc::win::PartId kPart = lc::win::PartId::Dialogs;
    lc::HandleTable<DialogState> dialogs{lc::kDialogSeed};
    std::vector<HWND> modalStack;
    int answeredCalls = 0;   // modal calls a responder is answering now (ModalScope)
    // The three go together: after this IsModalLoopRunning answers false, and an id still kept in
    // a window finds no record.
    void Reset() override
    {
        dialogs.RemoveAll();
        modalStack.clear();
        answeredCalls = 0;
    }
};

lc::HandleTable<DialogState>& Dialogs()
{
    return lc::win::State().Part<DialogRecords>().dialogs;
}

std::vector<HWND>& ModalStack()
{
    return lc::win::State().Part<DialogRecords>().modalStack;
}

// The record of a living dialog, or null. Besides the class and the id it compares the window kept
// in the record, so an id that belongs to another dialog is not accepted. Callers repeat this
// after sending messages, since a dialog procedure may destroy the dialog.
DialogState* FindDialog(HWND hwnd)
{
    if (!IsWindow(hwnd) || !IsClass(hwnd, kDialogClass))
        return nullptr;
    const auto id = static_cast<std::uint32_t>(GetWindowLongA(hwnd, kStateOffset));
    DialogState* state = nullptr;
    // The id is 0 while the window is still being created and again from WM_NCDESTROY on; such
    // messages find no record.
    if (id == 0 || Dialogs().Find(id, &state) != lc::kNoErr || state->window != hwnd)
        return nullptr;
    return state;
}

// Rounds halves away from zero, the same way on both sides: 7 * 6 / 4 gives (42 + 2) / 4 = 11, and
// -7 gives -11. The product is formed in 64 bits so that it cannot overflow; the denominator must
// be positive.
int MulDivRound(int value, int numerator, int denominator)
{
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : (product - half) / denominator);
}

DWORD StyleOf(HWND hwnd)
{
    return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
}

// Visible and enabled by its own style: the dialog may not be shown yet.
bool IsUsable(HWND item)
{
    const DWORD style = StyleOf(item);
    return (style & WS_VISIBLE) != 0 && (style & WS_DISABLED) == 0;
}

// The children in window order, which is the order Tab and the mnemonics follow. It is a copy, so
// messages sent while walking it may create or destroy items without upsetting the walk.
std::vector<HWND> ItemsOf(HWND dialog)
{
    std::vector<HWND> items;
    for (HWND child = GetWindow(dialog, GW_CHILD); child != 0;
         child = GetWindow(child, GW_HWNDNEXT))
        items.push_back(child);
    return items;
}

// The dialog's own item holding `window` (itself, or an ancestor below the dialog).
HWND ItemOf(HWND dialog, HWND window)
{
    // The dialog is not its own child, so a focus on the dialog itself gives 0.
    if (window == 0 || !IsChild(dialog, window))
        return 0;
    // The edit field inside a combo box, for instance, leads up to the combo box, which is the
    // item the dialog knows by id.
    while (window != 0 && GetParent(window) != dialog)
        window = GetParent(window);
    return window;
}

// What the item wants of the keyboard. The list controls are asked too; one that answers
// nothing is given what users expect of its kind.
LRESULT DialogCodeOf(HWND item, const MSG* msg)
{
    const WPARAM key = msg != nullptr ? msg->wParam : 0;
    // With no message the item gets 0 for both parameters and answers for its kind in general;
    // with one it can answer for that very key.
    LRESULT code = SendMessageA(item, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(msg));
    if (code != 0)
        return code;
    if (IsClass(item, "LISTBOX") || IsClass(item, "ComboLBox") || IsClass(item, "SysListView32"))
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    if (IsClass(item, "COMBOBOX")) {
        code = DLGC_WANTARROWS | DLGC_WANTCHARS;
        // A dropped list needs Enter and Esc to close itself; without this they would press the
        // dialog's default or cancel button.
        if (msg != nullptr && msg->message == WM_KEYDOWN &&
            (key == VK_RETURN || key == VK_ESCAPE) &&
            SendMessageA(item, CB_GETDROPPEDSTATE, 0, 0))
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    if (IsClass(item, "SCROLLBAR"))
        return DLGC_WANTARROWS;
    return 0;
}

// Goes by the answer to WM_GETDLGCODE and not by the class, so another class that answers as a
// push button counts as one.
bool IsPushButton(HWND item)
{
    return (DialogCodeOf(item, nullptr) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// While a push button has the focus it is drawn as the default; otherwise the default one is.
void UpdateDefaultLook(HWND dialog)
{
    DialogState* state = FindDialog(dialog);
    if (state == nullptr)
        return;
    const HWND focus = ItemOf(dialog, GetFocus());
    // IsDialogMessageA calls this after each message it dispatches, so an unmoved focus must cost
    // next to nothing. A focus outside the dialog leaves the look as it was.
    if (focus == 0 || focus == state->lastFocus)
        return;
    state->lastFocus = focus;
    state->focusMemory = focus;
    // The record is not used past this line, because the messages sent below run the items'
    // procedures. Without a default id this is 0, which matches no item.
    const HWND defaultButton = state->defaultId != 0 ? GetDlgItem(dialog, state->defaultId) : 0;
    const bool onPushButton = IsPushButton(focus);
    for (const HWND item : ItemsOf(dialog)) {
        if (!IsClass(item, "BUTTON"))
            continue;
        const DWORD kind = StyleOf(item) & BS_TYPEMASK;
        // Check boxes, radio buttons and the other button types share these style bits and must
        // keep their type.
        if (kind != BS_PUSHBUTTON && kind != BS_DEFPUSHBUTTON)
            continue;
        // With OK as default and the focus on Cancel, Cancel gets the heavy look and OK loses it;
        // when the focus moves on to an edit, OK gets it back.
        const bool wanted = onPushButton ? item == focus : item == defaultButton;
        const DWORD shouldBe = wanted ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        // The message takes the low word of the style: the mask keeps its upper twelve bits and
        // clears the type, which is then put in. TRUE asks for a redraw.
        if (kind != shouldBe)
            SendMessageA(item, BM_SETSTYLE, (StyleOf(item) & 0xFFF0u) | shouldBe, TRUE);
    }
}

// Gives an item the focus as the keyboard does: an edit gets its whole text selected.
void FocusItem(HWND dialog, HWND item)
{
    if (item == 0 || !IsChild(dialog, item))
        return;
    // Changing the focus runs the handlers of both items, which may destroy the new one; hence the
    // test before it is asked anything.
    SetFocus(item);
    if (IsWindow(item) && (DialogCodeOf(item, nullptr) & DLGC_HASSETSEL))
        SendMessageA(item, EM_SETSEL, 0, -1);
    // Done here because a focus moved by code passes no message through IsDialogMessageA. It finds
    // the record itself, so a dialog that went away meanwhile does no harm.
    UpdateDefaultLook(dialog);
}

// The command is sent even when no item has the id, with 0 as the item, so Enter and Esc reach a
// dialog procedure that has no OK or Cancel button.
void Command(HWND dialog, int id)
{
    const HWND item = GetDlgItem(dialog, id);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), static_cast<LPARAM>(item));
}

// Enter: the focused push button, else the default button, else IDOK. A disabled one does
// nothing.
void PressDefault(HWND dialog)
{
    DialogState* state = FindDialog(dialog);
    if (state == nullptr)
        return;
    int id = state->defaultId != 0 ? state->defaultId : IDOK;
    const HWND focus = ItemOf(dialog, GetFocus());
    // A focused push button wins over the default id, in step with the look UpdateDefaultLook
    // gives it. With the focus in an edit and no default id, IDOK remains.
    if (focus != 0 && IsPushButton(focus))
        id = GetDlgCtrlID(focus);
    const HWND item = GetDlgItem(dialog, id);
    if (item != 0 && !IsWindowEnabled(item)) {
        MessageBeep(MB_OK);
        return;
    }
    Command(dialog, id);
}

// Esc and WM_CLOSE both come here, so disabling the Cancel button blocks the close box as well.
void PressCancel(HWND dialog)
{
    const HWND item = GetDlgItem(dialog, IDCANCEL);
    if (item != 0 && !IsWindowEnabled(item)) {
        MessageBeep(MB_OK);
        return;
    }
    Command(dialog, IDCANCEL);
}

void SetDefaultId(HWND dialog, DialogState& state, int id)
{
    state.defaultId = id;
    // Forgets the focus the look was set for; otherwise UpdateDefaultLook would see an unmoved
    // focus and leave the old default button drawn as such.
    state.lastFocus = 0;
    const HWND focus = ItemOf(dialog, GetFocus());
    if (focus != 0) {
        UpdateDefaultLook(dialog);
        return;
    }
    // With the focus outside the dialog UpdateDefaultLook does nothing, so the look is set here
    // from the id alone.
    for (const HWND item : ItemsOf(dialog)) {
        if (!IsClass(item, "BUTTON"))
            continue;
        const DWORD kind = StyleOf(item) & BS_TYPEMASK;
        if (kind != BS_PUSHBUTTON && kind != BS_DEFPUSHBUTTON)
            continue;
        const DWORD shouldBe = GetDlgCtrlID(item) == id ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        if (kind != shouldBe)
            SendMessageA(item, BM_SETSTYLE, (StyleOf(item) & 0xFFF0u) | shouldBe, TRUE);
    }
}

// The letter an item's text marks with '&' (upper case), or 0.
int MnemonicOf(const std::string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // A double-byte character is stepped over whole, so that its second byte is not read as a
        // character of its own.
        if (byte >= 0x80 && lc::win::IsLeadByteOfSystemCodePage(byte)) {
            ++i;
            continue;
        }
        // An '&' that ends the text marks nothing.
        if (byte != '&' || i + 1 >= text.size())
            continue;
        const auto next = static_cast<unsigned char>(text[i + 1]);
        // A doubled '&' stands for the character itself: "Cut && &Paste" passes the pair and gives
        // 'P'.
        if (next == '&') {
            ++i;
            continue;
        }
        // Bytes from 0x80 up are compared as they are, without case folding, as RunMnemonic does
        // with the typed character.
        return next < 0x80 ? std::toupper(next) : next;
    }
    return 0;
}

// Carries out the mnemonic `ch`; false when no item has it.
bool RunMnemonic(HWND dialog, WPARAM ch)
{
    // 0 must be refused, as MnemonicOf answers 0 for a text without a mnemonic and each such item
    // would match.
    if (ch == 0 || ch > 0xFF)
        return false;
    const int wanted = ch < 0x80 ? std::toupper(static_cast<int>(ch)) : static_cast<int>(ch);
    const std::vector<HWND> items = ItemsOf(dialog);
    if (items.empty())
        return false;
    const HWND focus = ItemOf(dialog, GetFocus());
    std::size_t start = 0;
    // The search starts after the focused item and wraps, so items sharing a letter take turns.
    // With five items and the focus on index 3 the order is 4, 0, 1, 2, 3. Without a focused item
    // it starts at 0.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == focus)
            start = i + 1;
    for (std::size_t n = 0; n < items.size(); ++n) {
        const std::size_t at = (start + n) % items.size();
        const HWND item = items[at];
        // A label with SS_NOPREFIX shows its '&' as plain text, so it marks no letter there.
        if (!IsUsable(item) || (IsClass(item, "STATIC") && (StyleOf(item) & SS_NOPREFIX)) ||
            MnemonicOf(lc::win::ctl::TextOf(item)) != wanted)
            continue;
        const LRESULT code = DialogCodeOf(item, nullptr);
        if (code & DLGC_STATIC) {
            // A label names the item after it.
            for (std::size_t k = 1; k < items.size(); ++k) {
                const HWND next = items[(at + k) % items.size()];
                // Further labels and items that are hidden or disabled are passed over, until one
                // is found that can take the keyboard.
                if (IsUsable(next) && (DialogCodeOf(next, nullptr) & DLGC_STATIC) == 0) {
                    FocusItem(dialog, next);
                    return true;
                }
            }
            // The letter belonged to the label, so it counts as used up even when nothing after it
            // can take the focus.
            return true;
        }
        if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
            // A push button is clicked without FocusItem first; check boxes and radio buttons
            // below get the focus and then the click, and other items just the focus.
            SendMessageA(item, BM_CLICK, 0, 0);
        } else if (code & DLGC_BUTTON) {
            FocusItem(dialog, item);
            SendMessageA(item, BM_CLICK, 0, 0);
        } else {
            FocusItem(dialog, item);
        }
        return true;
    }
    return false;
}

void RestoreFocus(HWND dialog, DialogState& state)
{
    HWND target = state.focusMemory;
    // The remembered item may have been destroyed, hidden or disabled since; then the first tab
    // stop takes its place. If there is none either, the focus stays where it is.
    if (target == 0 || !IsChild(dialog, target) || !IsUsable(target))
        target = GetNextDlgTabItem(dialog, 0, FALSE);
    if (target != 0)
        FocusItem(dialog, target);
}

// The WM_CTLCOLOR messages have consecutive numbers, so a range covers them.
bool IsColourMessage(UINT message)
{
    return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
}

// Window procedure of the dialog class. The application's procedure sees a message first, and a
// non-zero answer ends the matter; the defaults below run for what it left alone.
LRESULT DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    DialogState* state = FindDialog(hwnd);
    // Messages sent while the window is being created come before the record is attached and go to
    // the default procedure, so the application's procedure does not see them.
    if (state == nullptr)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    const DLGPROC proc = state->proc;
    // The record goes before the procedure gets its last message, so dialog calls made from there
    // find no dialog. Font and id are read beforehand, as removing the record ends the life of
    // state. The font is deleted after that call.
    if (message == WM_NCDESTROY) {
        const HFONT font = state->font;
        const auto id = static_cast<std::uint32_t>(GetWindowLongA(hwnd, kStateOffset));
        lc::IgnoreCode(Dialogs().Remove(id), "the record was just found");
        SetWindowLongA(hwnd, kStateOffset, 0);
        proc(hwnd, message, wParam, lParam);
        if (font != 0)
            DeleteObject(font);
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    const INT_PTR handled = proc(hwnd, message, wParam, lParam);
    // These answers carry a value of their own, a brush or whether to set the focus, which a plain
    // TRUE would lose.
    if (message == WM_INITDIALOG || IsColourMessage(message))
        return handled;
    if (handled)
        return TRUE;
    // The procedure may have destroyed the dialog.
    state = FindDialog(hwnd);
    if (state == nullptr)
        return 0;
    switch (message) {
    // Closing is turned into an IDCANCEL command. The default procedure would destroy the window
    // without EndDialog having set a result.
    case WM_CLOSE:
        PressCancel(hwnd);
        return 0;
    // Serves keys that are dispatched straight to the dialog, as by a message loop that does not
    // call IsDialogMessageA.
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) {
            PressCancel(hwnd);
            return 0;
        }
        if (wParam == VK_RETURN) {
            PressDefault(hwnd);
            return 0;
        }
        break;
    case DM_GETDEFID:
        // The id is in the low word and the flag in the high word; 0 says there is no default.
        return state->defaultId != 0 ? MAKELPARAM(state->defaultId, DC_HASDEFID) : 0;
    case DM_SETDEFID:
        SetDefaultId(hwnd, *state, static_cast<int>(wParam & 0xFFFF));
        return TRUE;
    case WM_NEXTDLGCTL: {
        HWND target = 0;
        // A non-zero low word means wParam is the item's handle; otherwise wParam gives the
        // direction, non-zero for backwards.
        if (LOWORD(static_cast<std::uintptr_t>(lParam)) != 0)
            target = static_cast<HWND>(wParam);
        else
            target = GetNextDlgTabItem(hwnd, ItemOf(hwnd, GetFocus()), wParam != 0);
        FocusItem(hwnd, target);
        return 0;
    }
    case WM_GETFONT:
        return static_cast<LRESULT>(state->font);
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            // Remembers the item at the moment of leaving, for RestoreFocus on the next
            // activation.
            if (const HWND focus = ItemOf(hwnd, GetFocus()))
                state->focusMemory = focus;
        } else {
            RestoreFocus(hwnd, *state);
        }
        return 0;
    // The dialog does not keep the focus for itself but hands it on to an item.
    case WM_SETFOCUS:
        RestoreFocus(hwnd, *state);
        return 0;
    case WM_ERASEBKGND: {
        const HDC dc = static_cast<HDC>(wParam);
        RECT client{};
        GetClientRect(hwnd, &client);
        const LRESULT given = SendMessageA(hwnd, WM_CTLCOLORDLG, wParam, static_cast<LPARAM>(hwnd));
        // The answer comes from the application's procedure, which may return something other than
        // a brush, such as a plain TRUE; the object type is checked before it is used to fill.
        if (given != 0 && GetObjectType(static_cast<HGDIOBJ>(given)) == OBJ_BRUSH) {
            FillRect(dc, &client, static_cast<HBRUSH>(given));
        } else {
            lc::win::ctl::FillSolid(dc, client, GetSysColor(COLOR_3DFACE));
        }
        // Says that the background is erased.
        return 1;
    }
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The control classes come first, because the items of a template are created from them.
bool EnsureDialogClass()
{
    if (!lc::win::EnsureControlClasses())
        return false;
    return lc::win::ctl::EnsureOneClass(kDialogClass, DialogProc, CS_SAVEBITS, kDialogExtraBytes) != FALSE;
}

// 0 when the template asks for no font of its own; CreateDialogWindow then sends the items no
// WM_SETFONT.
HFONT MakeDialogFont(const lc::DialogTemplate& dialog)
{
    if ((dialog.style & DS_SETFONT) == 0 || dialog.pointSize == 0)
        return 0;
    LOGFONTA font{};
    // Points to pixels at 96 to the inch: 8 points give (768 + 36) / 72 = 11. The minus sign asks
    // for that character height, without the internal leading.
    font.lfHeight = -MulDivRound(dialog.pointSize, 96, 72);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    // One byte less than the field, which was zeroed above, so a long name is cut and still ends
    // in a zero.
    const std::size_t length = std::min<std::size_t>(dialog.faceName.size(), LF_FACESIZE - 1);
    std::memcpy(font.lfFaceName, dialog.faceName.data(), length);
    return CreateFontIndirectA(&font);
}

// Creates the dialog and its items and sends WM_INITDIALOG; 0 on failure (nothing left behind).
// *focus is the item to give the focus to once the dialog shows (0: the procedure set it).
HWND CreateDialogWindow(HINSTANCE instance, const lc::DialogTemplate& dialog, HWND owner,
                        DLGPROC proc, LPARAM param, bool modal)
{
    // Checked before anything is made, so that a refusal has nothing to clean up.
    if (proc == nullptr || (owner != 0 && !IsWindow(owner)) || !EnsureDialogClass())
        return 0;
    const HFONT font = MakeDialogFont(dialog);
    SIZE units{8, 16};
    if (lc::win::GetFontBaseUnits(font, &units) != lc::kNoErr || units.cx <= 0 || units.cy <= 0)
        units = SIZE{8, 16};
    // With units of 8 by 16 pixels, an item of 50 by 14 dialog units becomes 100 by 28 pixels.
    auto toX = [&](int v) { return MulDivRound(v, units.cx, 4); };
    auto toY = [&](int v) { return MulDivRound(v, units.cy, 8); };
    // A modal dialog is shown only once it is ready; modeless ones as their template says. A
    // modeless WS_CHILD template with an owner is a child dialog inside that window.
    const bool child = !modal && owner != 0 && (dialog.style & WS_CHILD) != 0;
    // WS_VISIBLE is taken off in both cases, so the items are created and WM_INITDIALOG runs
    // before anything shows.
    const DWORD style = child ? (dialog.style & ~WS_POPUP & ~WS_VISIBLE)
                              : (dialog.style & ~WS_CHILD & ~WS_VISIBLE) | WS_POPUP;
    // The template's size is that of the client area; the frame is added around it. The left and
    // top edges become negative, which is why the width and height are taken as differences.
    RECT frame{0, 0, toX(dialog.cx), toY(dialog.cy)};
    AdjustWindowRect(&frame, style, FALSE);
    const HWND hwnd = CreateWindowExA(0, kDialogClass, dialog.caption.c_str(), style,
                                      toX(dialog.x), toY(dialog.y), frame.right - frame.left,
                                      frame.bottom - frame.top, owner, 0, instance, nullptr);
    if (hwnd == 0) {
        if (font != 0)
            DeleteObject(font);
        return 0;
    }
    auto record = std::make_unique<DialogState>();
    record->window = hwnd;
    record->proc = proc;
    record->font = font;
    record->baseUnits = units;
    DialogState* state = record.get();
    const std::uint32_t id = Dialogs().Add(std::move(record));
    // The window has no record yet, so its WM_NCDESTROY would not free the font; it is deleted
    // here.
    if (id == 0) {
        if (font != 0)
            DeleteObject(font);
        DestroyWindow(hwnd);
        return 0;
    }
    // From here on the dialog procedure gets the messages, and destroying the window frees both
    // record and font. The failures below therefore only destroy the window.
    SetWindowLongA(hwnd, kStateOffset, static_cast<LONG>(id));
    for (const lc::DialogTemplateItem& item : dialog.items) {
        const HWND control = CreateWindowExA(
            0, item.className.c_str(), item.text.c_str(), (item.style | WS_CHILD) & ~WS_POPUP,
            toX(item.x), toY(item.y), toX(item.cx), toY(item.cy), hwnd,
            static_cast<HMENU>(item.id), instance, nullptr);
        // A single item that cannot be made fails the whole dialog.
        if (control == 0) {
            lc::win::AppendModalLog("Dialog \"" + lc::win::LogText(dialog.caption.c_str()) +
                                    "\": item " + std::to_string(item.id) + " of class \"" +
                                    item.className + "\" could not be created");
            DestroyWindow(hwnd);
            return 0;
        }
        if (font != 0)
            SendMessageA(control, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
        // The first default push button of the template wins; later ones do not change the id.
        if (state->defaultId == 0 && IsClass(control, "BUTTON") &&
            (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            state->defaultId = item.id;
    }
    const HWND first = GetNextDlgTabItem(hwnd, 0, FALSE);
    // A non-zero answer leaves the focus to this function, which uses the first tab stop; 0 says
    // the procedure has placed it itself.
    const LRESULT setDefaultFocus =
        SendMessageA(hwnd, WM_INITDIALOG, static_cast<WPARAM>(first), param);
    // The procedure may have destroyed the dialog while handling the message; the old pointer is
    // not used again.
    state = FindDialog(hwnd);
    if (state == nullptr)
        return 0;
    if (setDefaultFocus) {
        state->focusMemory = first;
    } else {
        state->focusMemory = ItemOf(hwnd, GetFocus());
    }
    if (state->ended)
        return hwnd;  // ended in WM_INITDIALOG: never shown
    if (modal || (dialog.style & WS_VISIBLE) != 0)
        ShowWindow(hwnd, SW_SHOW);
    // Showing the window sends messages too, so the record is looked up once more.
    state = FindDialog(hwnd);
    if (state == nullptr)
        return 0;
    // Activation may have set the focus already through RestoreFocus; then just the default
    // button's look is brought up to date.
    if (state->focusMemory != 0 && ItemOf(hwnd, GetFocus()) != state->focusMemory)
        FocusItem(hwnd, state->focusMemory);
    else
        UpdateDefaultLook(hwnd);
    return hwnd;
}

std::string Describe(const lc::DialogTemplate& dialog)
{
    return "DialogBox \"" + lc::win::LogText(dialog.caption.c_str()) + "\"";
}

// ---- hooks ----

struct Hook {
    HOOKPROC proc = nullptr;
};

// The installed hooks, and their chain, newest first. They belong to the thread, not to the
// window manager: the reset keeps them.
struct HookTable : lc::win::StatePart {
    static constexpr lc::win::PartId kPart = lc::win::PartId::Hooks;
    lc::HandleTable<Hook> hooks{lc::kDialogHookSeed};
    // Holds the order of the calls, while the table above owns the hooks; installing and removing
    // must keep both in step.
    std::vector<HHOOK> chain;
};

lc::HandleTable<Hook>& Hooks()
{
    return lc::win::State().Part<HookTable>().hooks;
}

std::vector<HHOOK>& HookChain()
{
    return lc::win::State().Part<HookTable>().chain;
}

// An index past the end answers 0, the same as a hook that leaves the message alone, so the oldest
// hook may call CallNextHookEx without a special case.
LRESULT CallHookAt(std::size_t index, int code, WPARAM wParam, LPARAM lParam)
{
    if (index >= HookChain().size())
        return 0;
    Hook* hook = nullptr;
    if (Hooks().Find(HookChain()[index], &hook) != lc::kNoErr)
        return 0;
    return hook->proc(code, wParam, lParam);
}

// One message of a modal dialog's loop.
void RunLoopMessage(HWND dialog, MSG* msg)
{
    // A message taken by a hook goes no further.
    if (CallMsgFilterA(msg, MSGF_DIALOGBOX))
        return;
    // IsDialogMessageA dispatches what it accepts, so dispatching here is for messages of windows
    // outside the dialog; otherwise they would arrive twice.
    if (!IsDialogMessageA(dialog, msg)) {
        TranslateMessage(msg);
        DispatchMessageA(msg);
    }
}

// False as well when the dialog was destroyed without EndDialog, so the loops stop in that case
// too.
bool IsRunning(HWND dialog)
{
    const DialogState* state = FindDialog(dialog);
    return state != nullptr && !state->ended;
}

}  // namespace

namespace lc::win {

bool RunDialogMnemonic(HWND dialog, WPARAM ch)
{
    // RunMnemonic does not test its window; given one that is no dialog it would search that
    // window's children.
    return FindDialog(dialog) != nullptr && RunMnemonic(dialog, ch);
}

ModalOutcome RunModalDialog(HINSTANCE instance, const lc::DialogTemplate& dialogTemplate,
                            HWND owner, DLGPROC proc, LPARAM param, const ModalResponder* driver)
{
    // Taken before the owner is disabled and the dialog shown, as both can move the focus.
    const FocusKeeper focus;
    // EnableWindow tells whether the window was disabled before. An owner that already was, as by
    // an outer dialog, is not marked and stays disabled afterwards.
    const bool disabledOwner = owner != 0 && !EnableWindow(owner, FALSE);
    const HWND dialog = CreateDialogWindow(instance, dialogTemplate, owner, proc, param, true);
    // Also the case when the procedure destroyed the dialog in WM_INITDIALOG. The owner and the
    // focus are put back as they were.
    if (dialog == 0) {
        if (disabledOwner && IsWindow(owner))
            EnableWindow(owner, TRUE);
        focus.Restore();
        return ModalOutcome{ModalEnd::NotCreated, -1};
    }
    // Hands the owner to EndDialog. If the dialog was already ended in WM_INITDIALOG, this stays
    // set and the code after the loop enables the owner.
    if (DialogState* state = FindDialog(dialog); state != nullptr && disabledOwner)
        state->disabledOwner = owner;
    ModalStack().push_back(dialog);
    ModalOutcome outcome{ModalEnd::GaveUp, IDCANCEL};
    if (driver != nullptr) {
        outcome = ModalOutcome{ModalEnd::DriverAnswered, 0};
        // A dialog ended in WM_INITDIALOG does not ask the driver. The driver's value is a
        // fallback: a result set by EndDialog replaces it below.
        if (IsRunning(dialog))
            outcome.result = (*driver)(ModalCall{ModalKind::Dialog, dialog, nullptr,
                                                 dialogTemplate.caption.c_str(),
                                                 dialogTemplate.style, 0, POINT{0, 0}});
    }
    MSG msg;
    for (long long handled = 0; IsRunning(dialog); ++handled) {
        // A driven loop is bounded; the user's is not, as a person takes the time they take.
        if (driver != nullptr && handled >= kMaxLoopMessages)
            break;
        // Takes messages for any window of the thread, so the rest of the program goes on painting
        // while the dialog runs.
        if (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // Posted again, so that the loop outside this one also learns of it and ends.
                PostQuitMessage(static_cast<int>(msg.wParam));
                if (driver == nullptr)
                    outcome = ModalOutcome{ModalEnd::Quit, IDCANCEL};
                break;
            }
            RunLoopMessage(dialog, &msg);
        } else if (!RunIdleDriver()) {
            break;  // nothing more will come: the driver is done, or the display went away
        }
    }
    // Removed by value rather than popped, as a reset may have emptied the stack in the meantime.
    ModalStack().erase(std::remove(ModalStack().begin(), ModalStack().end(), dialog),
                       ModalStack().end());
    // EndDialog gave the owner back already, unless the dialog went another way.
    bool enableOwner = disabledOwner;
    if (DialogState* state = FindDialog(dialog); state != nullptr) {
        if (state->ended)
            outcome = ModalOutcome{ModalEnd::Ended, state->result};
        // Cleared by EndDialog if it gave the owner back; then the owner is left alone here, even
        // if something has disabled it again since.
        enableOwner = state->disabledOwner != 0;
        state->disabledOwner = 0;
    }
    // The owner first, so that the activation goes to it when the dialog goes.
    if (enableOwner && IsWindow(owner))
        EnableWindow(owner, TRUE);
    if (IsWindow(dialog))
        DestroyWindow(dialog);
    // Comes after the owner is enabled, because Restore refuses a window below a disabled one.
    focus.Restore();
    return outcome;
}

void CentreOverOwner(HWND window, HWND owner)
{
    RECT frame{};
    if (!GetWindowRect(window, &frame))
        return;
    const LONG width = frame.right - frame.left;
    const LONG height = frame.bottom - frame.top;
    const LONG screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const LONG screenHeight = GetSystemMetrics(SM_CYSCREEN);
    RECT over{0, 0, screenWidth, screenHeight};
    // A hidden or minimised owner has no useful place on the screen, so the window is centred on
    // the screen instead.
    if (owner != 0 && IsWindowVisible(owner) && !IsIconic(owner))
        GetWindowRect(owner, &over);
    LONG x = over.left + (over.right - over.left - width) / 2;
    LONG y = over.top + (over.bottom - over.top - height) / 2;
    // On a 1024 by 768 screen, a window 300 by 200 over an owner 400 by 100 at (0, 0) works out to
    // (50, -50) and is moved to (50, 0). The lower bound is applied last, so a window larger than
    // the screen keeps its top left corner in view.
    x = std::max<LONG>(0, std::min<LONG>(x, screenWidth - width));
    y = std::max<LONG>(0, std::min<LONG>(y, screenHeight - height));
    SetWindowPos(window, 0, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace lc::win

INT_PTR DialogBoxIndirectParamA(HINSTANCE hInstance, const lc::DialogTemplate* lpTemplate,
                                HWND hWndParent, DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
    using namespace lc::win;
    if (lpTemplate == nullptr || lpDialogFunc == nullptr ||
        (hWndParent != 0 && !IsWindow(hWndParent))) {
        AppendModalLog("DialogBox: refused, no template, no procedure or a stale owner; answered -1");
        return -1;
    }
    // Scripted drivers first; without one the dialog is the user's when a display is there.
    ModalResponder driver;
    const bool driven = TakeModalResponder(ModalKind::Dialog, &driver);
    // With nobody to answer, the call returns at once and the dialog is not created, so its
    // procedure does not run; a headless run would otherwise wait without end.
    if (!driven && !IsPresenting()) {
        AppendModalLog(Describe(*lpTemplate) + ": no responder and no display; answered IDCANCEL");
        return IDCANCEL;
    }
    const ModalOutcome outcome = RunModalDialog(hInstance, *lpTemplate, hWndParent, lpDialogFunc,
                                                dwInitParam, driven ? &driver : nullptr);
    std::string how;
    switch (outcome.how) {
    case ModalEnd::Ended: how = ": ended with "; break;
    case ModalEnd::DriverAnswered: how = ": the driver answered "; break;
    case ModalEnd::Quit: how = ": the program was told to quit; answered "; break;
    // Reached without a driver only, since a driven call starts out as DriverAnswered.
    case ModalEnd::GaveUp: how = ": the display went away; answered "; break;
    case ModalEnd::NotCreated:
        AppendModalLog(Describe(*lpTemplate) + ": could not be created; answered -1");
        return -1;
    }
    AppendModalLog(Describe(*lpTemplate) + (driven ? "" : " on the display") + how +
                   std::to_string(outcome.result));
    return outcome.result;
}

namespace lc::win {

bool LoadDialogResource(HMODULE module, ResName name, lc::DialogTemplate* dialog)
{
    // A failed step leaves 0 or null and the later ones are skipped. The bytes are parsed before
    // the resource is freed, and the resource is freed whether or not parsing worked.
    const HRSRC found = FindResourceA(module, name, RT_DIALOG);
    const HGLOBAL loaded = found != 0 ? LoadResource(module, found) : 0;
    const void* bytes = loaded != 0 ? LockResource(loaded) : nullptr;
    const bool parsed = bytes != nullptr &&
                        lc::ParseDialogTemplate(bytes, SizeofResource(module, found), dialog) ==
                            lc::kNoErr;
    if (loaded != 0)
        FreeResource(loaded);
    return parsed;
}

}  // namespace lc::win

using lc::win::LoadDialogResource;

INT_PTR DialogBoxParamA(HMODULE hInstance, ResName lpTemplateName, HWND hWndParent,
                        DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
    lc::DialogTemplate dialog;
    if (!LoadDialogResource(hInstance, lpTemplateName, &dialog)) {
        lc::win::AppendModalLog("DialogBox: the dialog resource is missing or damaged; answered -1");
        return -1;
    }
    return DialogBoxIndirectParamA(hInstance, &dialog, hWndParent, lpDialogFunc, dwInitParam);
}

HWND CreateDialogIndirectParamA(HINSTANCE hInstance, const lc::DialogTemplate* lpTemplate,
                                HWND hWndParent, DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
    if (lpTemplate == nullptr)
        return 0;
    // Returns as soon as the dialog is made. The caller's own loop must pass messages to
    // IsDialogMessageA for the keyboard handling to work.
    return CreateDialogWindow(hInstance, *lpTemplate, hWndParent, lpDialogFunc, dwInitParam, false);
}

HWND CreateDialogParamA(HMODULE hInstance, ResName lpTemplateName, HWND hWndParent,
                        DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
    lc::DialogTemplate dialog;
    if (!LoadDialogResource(hInstance, lpTemplateName, &dialog))
        return 0;
    return CreateDialogIndirectParamA(hInstance, &dialog, hWndParent, lpDialogFunc, dwInitParam);
}

// Does not destroy the window: RunModalDialog does so when its loop finds the mark. A modeless
// dialog is just hidden, and its owner has to call DestroyWindow.
BOOL EndDialog(HWND hDlg, INT_PTR nResult)
{
    DialogState* state = FindDialog(hDlg);
    if (state == nullptr)
        return FALSE;
    state->ended = true;
    state->result = nResult;
    // The owner first, so that the activation goes back to it when the dialog hides.
    if (const HWND owner = state->disabledOwner; owner != 0) {
        // Cleared before the owner is enabled, so the modal loop does not enable it a second time.
        state->disabledOwner = 0;
        if (IsWindow(owner))
            EnableWindow(owner, TRUE);
    }
    // Enabling the owner sends messages whose handlers may have destroyed the dialog.
    if (FindDialog(hDlg) != nullptr)
        ShowWindow(hDlg, SW_HIDE);
    return TRUE;
}

// TRUE means the message is dealt with, whether used as a dialog key or dispatched to its window;
// the caller must not dispatch it again. FALSE is for messages of other windows.
BOOL IsDialogMessageA(HWND hDlg, MSG* lpMsg)
{
    if (lpMsg == nullptr || FindDialog(hDlg) == nullptr)
        return FALSE;
    if (lpMsg->hwnd != hDlg && !IsChild(hDlg, lpMsg->hwnd))
        return FALSE;
    const UINT message = lpMsg->message;
    if (message == WM_KEYDOWN || message == WM_CHAR || message == WM_SYSCHAR) {
        // The control is asked about this very message; a key sent to the dialog itself meets no
        // wishes.
        LRESULT code = lpMsg->hwnd != hDlg ? DialogCodeOf(lpMsg->hwnd, lpMsg) : 0;
        // The field of a combo box: Enter and Esc belong to the combo box while it is dropped.
        const HWND item = ItemOf(hDlg, lpMsg->hwnd);
        if (item != 0 && item != lpMsg->hwnd && IsClass(item, "COMBOBOX"))
            code |= DialogCodeOf(item, lpMsg) & DLGC_WANTALLKEYS;
        // An item that wants all keys turns off the whole dialog keyboard for this message, which
        // then goes straight to dispatch.
        if ((code & DLGC_WANTALLKEYS) == 0) {
            const WPARAM key = lpMsg->wParam;
            if (message == WM_KEYDOWN) {
                switch (key) {
                case VK_TAB:
                    // Leaves the switch, so the key goes to the control as an ordinary message.
                    if (code & DLGC_WANTTAB)
                        break;
                    // Sent as a message and not called directly, so the dialog procedure can take
                    // it over. A negative key state means Shift is down, which goes backwards.
                    SendMessageA(hDlg, WM_NEXTDLGCTL, GetKeyState(VK_SHIFT) < 0 ? 1 : 0, 0);
                    return TRUE;
                case VK_LEFT:
                case VK_RIGHT:
                case VK_UP:
                case VK_DOWN: {
                    if (code & DLGC_WANTARROWS)
                        break;
                    const HWND focus = ItemOf(hDlg, GetFocus());
                    if (focus == 0)
                        return TRUE;
                    const HWND next = GetNextDlgGroupItem(hDlg, focus,
                                                          key == VK_LEFT || key == VK_UP);
                    if (next != 0 && next != focus) {
                        FocusItem(hDlg, next);
                        // Arrowing onto a radio button also chooses it. The focus change may have
                        // destroyed the item, hence the test.
                        if (IsWindow(next) && (DialogCodeOf(next, nullptr) & DLGC_RADIOBUTTON))
                            SendMessageA(next, BM_CLICK, 0, 0);
                    }
                    return TRUE;
                }
                case VK_RETURN:
                    PressDefault(hDlg);
                    return TRUE;
                case VK_ESCAPE:
                    PressCancel(hDlg);
                    return TRUE;
                default:
                    break;
                }
            } else if (message == WM_SYSCHAR || (code & DLGC_WANTCHARS) == 0) {
                if (RunMnemonic(hDlg, key))
                    return TRUE;
            }
        }
    }
    TranslateMessage(lpMsg);
    DispatchMessageA(lpMsg);
    // The message may have destroyed the dialog. If not, a mouse click may have moved the focus,
    // and the default button's look has to follow.
    if (IsWindow(hDlg))
        UpdateDefaultLook(hDlg);
    return TRUE;
}

HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious)
{
    if (FindDialog(hDlg) == nullptr || (hCtl != 0 && GetParent(hCtl) != hDlg))
        return 0;
    std::vector<HWND> items = ItemsOf(hDlg);
    // Reversing the list lets one forward walk serve both directions. Backwards from the first of
    // A, B, C: the list is C, B, A, start is 3, and 3 % 3 picks C.
    if (bPrevious)
        std::reverse(items.begin(), items.end());
    std::size_t start = 0;
    if (hCtl != 0) {
        const auto at = std::find(items.begin(), items.end(), hCtl);
        start = static_cast<std::size_t>(at - items.begin()) + 1;
    }
    for (std::size_t n = 0; n < items.size(); ++n) {
        const HWND item = items[(start + n) % items.size()];
        if (IsUsable(item) && (StyleOf(item) & WS_TABSTOP) != 0)
            return item;
    }
    // hCtl itself was the last one tried, so this is reached when no item is a usable tab stop;
    // for hCtl 0 the answer is then 0.
    return hCtl;
}

HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious)
{
    if (FindDialog(hDlg) == nullptr)
        return 0;
    if (hCtl == 0) {
        const HWND first = GetWindow(hDlg, GW_CHILD);
        if (first == 0)
            return 0;
        hCtl = first;
    }
    if (GetParent(hCtl) != hDlg)
        return 0;
    std::vector<HWND> group = lc::win::ctl::GroupOf(hCtl);
    if (bPrevious)
        std::reverse(group.begin(), group.end());
    const auto at = std::find(group.begin(), group.end(), hCtl);
    const std::size_t start = static_cast<std::size_t>(at - group.begin()) + 1;
    // One step fewer than the group has items, so hCtl is not tried; a group of one falls through
    // and gives hCtl back. WS_TABSTOP is not asked for, as the arrows must reach items that Tab
    // passes by.
    for (std::size_t n = 0; n + 1 < group.size(); ++n) {
        const HWND item = group[(start + n) % group.size()];
        if (IsUsable(item))
            return item;
    }
    return hCtl;
}

// Items outside the id range are untouched. A check id outside it leaves the whole range
// unchecked.
BOOL CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton)
{
    if (FindDialog(hDlg) == nullptr || nIDFirstButton > nIDLastButton)
        return FALSE;
    for (const HWND item : ItemsOf(hDlg)) {
        const int id = GetDlgCtrlID(item);
        if (id < nIDFirstButton || id > nIDLastButton)
            continue;
        SendMessageA(item, BM_SETCHECK, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return TRUE;
}

BOOL MapDialogRect(HWND hDlg, RECT* lpRect)
{
    const DialogState* state = FindDialog(hDlg);
    if (state == nullptr || lpRect == nullptr)
        return FALSE;
    // Uses the units saved at creation, so the result agrees with where the template's items were
    // placed. With units of 6 by 13, a right edge of 50 becomes 75 and a bottom edge of 14 becomes
    // 182 / 8, rounded to 23.
    lpRect->left = MulDivRound(lpRect->left, state->baseUnits.cx, 4);
    lpRect->right = MulDivRound(lpRect->right, state->baseUnits.cx, 4);
    lpRect->top = MulDivRound(lpRect->top, state->baseUnits.cy, 8);
    lpRect->bottom = MulDivRound(lpRect->bottom, state->baseUnits.cy, 8);
    return TRUE;
}

BOOL SetDlgItemTextA(HWND hDlg, int nIDDlgItem, const char* lpString)
{
    const HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item != 0 ? SetWindowTextA(item, lpString) : FALSE;
}

UINT GetDlgItemTextA(HWND hDlg, int nIDDlgItem, char* lpString, int cchMax)
{
    if (lpString == nullptr || cchMax <= 0)
        return 0;
    // Set before the item is looked up, so the caller has a valid empty string even when there is
    // none.
    lpString[0] = '\0';
    const HWND item = GetDlgItem(hDlg, nIDDlgItem);
    if (item == 0)
        return 0;
    const int copied = GetWindowTextA(item, lpString, cchMax);
    return copied > 0 ? static_cast<UINT>(copied) : 0;
}

BOOL SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned)
{
    // The longest text, "-2147483648", takes 12 bytes with its end. The same 0xFFFFFFFF is written
    // as -1 when signed and as 4294967295 when not.
    char text[16];
    if (bSigned)
        std::snprintf(text, sizeof text, "%d", static_cast<int>(uValue));
    else
        std::snprintf(text, sizeof text, "%u", uValue);
    return SetDlgItemTextA(hDlg, nIDDlgItem, text);
}

UINT GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned)
{
    // Stays FALSE until the whole text is accepted, which is how a caller tells a real 0 from a
    // failure.
    if (lpTranslated != nullptr)
        *lpTranslated = FALSE;
    char text[64];
    const HWND item = GetDlgItem(hDlg, nIDDlgItem);
    // A text that would not fit is refused, since reading a cut number would give a wrong value
    // without notice.
    if (item == 0 || GetWindowTextLengthA(item) >= static_cast<int>(sizeof text))
        return 0;
    GetWindowTextA(item, text, sizeof text);
    const char* p = text;
    while (*p == ' ')
        ++p;
    bool negative = false;
    // Without bSigned the sign is not skipped and fails the digit test below.
    if (*p == '-' && bSigned) {
        negative = true;
        ++p;
    }
    if (*p < '0' || *p > '9')
        return 0;
    unsigned long long value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + static_cast<unsigned>(*p - '0');
        // Tested after each digit, so value is below 2^32 before the next multiplication and
        // cannot overflow its 64 bits.
        if (value > 0xFFFFFFFFull)
            return 0;
        ++p;
    }
    while (*p == ' ')
        ++p;
    if (*p != '\0')
        return 0;
    // The negative side reaches one further: -2147483648 is accepted, 2147483648 is not.
    if (bSigned && value > (negative ? 0x80000000ull : 0x7FFFFFFFull))
        return 0;
    if (lpTranslated != nullptr)
        *lpTranslated = TRUE;
    // Negated as unsigned, which is defined for 0x80000000 too; -5 comes back as 0xFFFFFFFB.
    return negative ? static_cast<UINT>(0u - static_cast<UINT>(value)) : static_cast<UINT>(value);
}

LRESULT SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    const HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item != 0 ? SendMessageA(item, Msg, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck)
{
    const HWND item = GetDlgItem(hDlg, nIDButton);
    if (item == 0 || uCheck > BST_INDETERMINATE)
        return FALSE;
    SendMessageA(item, BM_SETCHECK, uCheck, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND hDlg, int nIDButton)
{
    // A missing item gives 0, the same as BST_UNCHECKED.
    return static_cast<UINT>(SendDlgItemMessageA(hDlg, nIDButton, BM_GETCHECK, 0, 0));
}

DWORD GetCurrentThreadId()
{
    return static_cast<DWORD>(gettid());
}

HHOOK SetWindowsHookExA(int idHook, HOOKPROC lpfn, HINSTANCE /*hmod*/, DWORD dwThreadId)
{
    // Only the message filter hook is supported, and only for the calling thread, named by its id
    // or by 0.
    if (idHook != WH_MSGFILTER || lpfn == nullptr ||
        (dwThreadId != 0 && dwThreadId != GetCurrentThreadId())) {
        lc::Fail(lc::kErrRefused);
        return 0;
    }
    auto hook = std::make_unique<Hook>();
    hook->proc = lpfn;
    const HHOOK id = Hooks().Add(std::move(hook));
    if (id == 0) {
        lc::Fail(lc::kErrNoMemory);
        return 0;
    }
    HookChain().insert(HookChain().begin(), id);
    return id;
}

BOOL UnhookWindowsHookEx(HHOOK hhk)
{
    if (Hooks().Remove(hhk) != lc::kNoErr)
        return FALSE;
    // The table checked the handle first; the chain must lose it too, or CallHookAt would stop at
    // a dead entry and cut off the older hooks.
    HookChain().erase(std::remove(HookChain().begin(), HookChain().end(), hhk), HookChain().end());
    return TRUE;
}

LRESULT CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam)
{
    const auto at = std::find(HookChain().begin(), HookChain().end(), hhk);
    if (at == HookChain().end())
        return 0;
    // The chain runs from newest to oldest, so the next index is the hook installed before this
    // one.
    return CallHookAt(static_cast<std::size_t>(at - HookChain().begin()) + 1, nCode, wParam,
                      lParam);
}

BOOL CallMsgFilterA(MSG* lpMsg, int nCode)
{
    if (lpMsg == nullptr || HookChain().empty())
        return FALSE;
    // Starts at the newest hook; older ones run only if it calls CallNextHookEx. Non-zero means
    // the message is taken.
    return CallHookAt(0, nCode, 0, reinterpret_cast<LPARAM>(lpMsg)) != 0 ? TRUE : FALSE;
}

namespace lc::win {

bool IsModalLoopRunning()
{
    const DialogRecords& records = State().Part<DialogRecords>();
    // Covers both dialogs with a window of their own and calls that a responder answers within a
    // ModalScope.
    return !records.modalStack.empty() || records.answeredCalls > 0;
}

FocusKeeper::FocusKeeper() : m_focus(GetFocus()) {}

void FocusKeeper::Restore() const
{
    if (m_focus == 0 || !IsWindow(m_focus) || GetFocus() == m_focus)
        return;
    const HWND top = TopLevelOf(m_focus);
    // Restores the focus only inside the window that is active now, so that it does not pull the
    // activation away from another one.
    if (top != GetActiveWindow() || !IsWindowVisible(m_focus))
        return;
    // Walks from the window up to its top-level window, that one included; a disabled window on
    // the way rules out the focus.
    for (HWND w = m_focus; w != 0; w = w == top ? 0 : GetParent(w))
        if (!IsWindowEnabled(w))
            return;
    SetFocus(m_focus);
}

ModalScope::ModalScope()
{
    ++State().Part<DialogRecords>().answeredCalls;
}

ModalScope::~ModalScope()
{
    int& calls = State().Part<DialogRecords>().answeredCalls;
    // A reset inside the scope sets the count to 0; without the test it would fall below zero and
    // a later scope would go unnoticed.
    if (calls > 0)
        --calls;
}

// Handles what is waiting for the innermost modal dialog without blocking, and returns how many
// messages it took. It stops when the queue is empty, the dialog has ended or the limit is
// reached.
int PumpDialogMessages()
{
    if (ModalStack().empty())
        return 0;
    const HWND dialog = ModalStack().back();
    int count = 0;
    MSG msg;
    while (count < kMaxLoopMessages && IsRunning(dialog)) {
        if (!PeekMessageA(&msg, 0, 0, 0, PM_REMOVE))
            break;
        if (msg.message == WM_QUIT) {
            // Put back for RunModalDialog and the loops outside it; it is not counted.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        RunLoopMessage(dialog, &msg);
        ++count;
    }
    return count;
}

ErrCode GetDialogBaseUnitsOf(HWND dialog, SIZE* out)
{
    const DialogState* state = FindDialog(dialog);
    if (state == nullptr || out == nullptr)
        return Fail(kErrBadHandle);
    *out = state->baseUnits;
    return kNoErr;
}

}  // namespace lc::win
