// Error and query alerts, the alert flash and window centring.
#include "app/framework/Alerts.h"

#include "app/framework/DialogRunner.h"
#include "foundation/ResourceStrings.h"
#include "platform/resources/Resources.h"
#include "platform/win/Input.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/Window.h"
#include "store/PageRecords.h"
#include "store/services/ShellServices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Reports errors and asks questions in modal windows, and places dialogs on the screen. ErrorAlert
// parks its request in g_request, runs the dialog, and DlgErrorAlert reads the request back while
// it initialises; QueryAlert composes its text from a table of string ids and styles and folds the
// message-box answer to a few codes. Both go through FormatAlertText for program strings, and both
// set the current publication aside before their modal loop and put it back after. While the
// application is in the background and its main window is covered, a timer flashes a window for as
// long as the error dialog runs.
constexpr int kMaxFieldWidth = 64;
constexpr std::size_t kCaptionChars = 64;

// A function-local static is built at first use, so hooks can be set or read from other static
// initialisers. Until SetAlertHooks runs, the entries are empty and the callers skip them.
AlertHooks& Hooks()
{
    static AlertHooks hooks;
    return hooks;
}

// The request of the alert being shown, read by the dialog while it initialises.
struct ErrorRequest {
    std::int16_t context = 0;
    std::int16_t reason = 0;
    // A view, not a copy: it points at the argument list of the ErrorAlert call in progress and is
    // emptied when that call ends.
    AlertArgs args;
    bool searchLibraries = true;
};
ErrorRequest g_request;
HWND g_flashWindow = 0;

constexpr QueryAlertEntry Entry(std::size_t index, std::uint16_t style)
{
    return {static_cast<std::uint16_t>(kFirstQueryString + index), style};
}

// Listed queries get string 10280 plus their index, so 5 maps to 10285. Indexes in no group (20,
// 21 and 60) keep string 0 and style 0: no text and a plain OK box. The styles are message-box
// bits: 0x21 is OK/Cancel with a question mark, 0x23 Yes/No/Cancel, 0x24 Yes/No, and an added
// 0x100 makes the second button the default.
constexpr std::array<QueryAlertEntry, kQueryAlertCount> BuildQueryTable()
{
    std::array<QueryAlertEntry, kQueryAlertCount> table{};
    struct Group {
        std::uint16_t style;
        std::initializer_list<int> entries;
    };
    const Group groups[] = {
        {0x21, {0, 2, 6, 7, 8, 11, 13, 15, 17, 18, 19, 26, 31, 33, 34, 37, 49, 50, 51, 54, 56,
                61, 66, 68, 69}},
        {0x121, {23, 24, 25, 27, 63}},
        {0x31, {9, 22}},
        {0x131, {67}},
        {0x23, {1, 32}},
        {0x24, {5, 16, 59, 62, 70}},
        {0x124, {28, 29, 30, 35, 45}},
        {0x30, {4, 10, 12, 14, 36, 38, 43, 44, 46, 47, 52, 53, 55, 57, 58, 64, 65}},
        {0x10, {39, 42, 48}},
        {0x1010, {3}},
        {0x40, {40, 41}},
    };
    // An index must stay below kQueryAlertCount and appear in one group; in two groups, the later
    // one would win.
    for (const Group& group : groups)
        for (int i : group.entries)
            table[static_cast<std::size_t>(i)] = Entry(static_cast<std::size_t>(i), group.style);
    // 45 asks the question of 1 with other buttons.
    table[45].stringId = kFirstQueryString + 1;
    return table;
}


// Before an alert: the pending repeat command dropped, the capture released and the mouse
// pointer shown.
void Prepare()
{
    ClearRepeatCommand();
    ReleaseCapture();
    // ShowCursor answers the new display count, and the pointer shows from 0 up. Starting at -2,
    // two calls bring it to 0 and end the loop.
    while (ShowCursor(TRUE) < 0) {
    }
}

// Puts one converted field: the conversion rebuilt from its checked parts, with the
// argument of the matching type.
void PutConversion(const std::string& flags, int width, int precision, char conversion,
                   const AlertArg* arg, char* field, std::size_t fieldSize)
{
    // The specification is put together from flags, width and precision that FormatAlertText has
    // already limited, never copied from the message, so the argument type passed below agrees
    // with its letter.
    std::string spec = "%" + flags;
    if (width >= 0)
        spec += std::to_string(width);
    if (precision >= 0)
        spec += "." + std::to_string(precision);
    // A missing argument leaves the field empty, and its width is not padded either.
    field[0] = '\0';
    if (arg == nullptr)
        return;
    const bool wantsText = conversion == 's';
    // Mismatched kinds end up here as text: 42 under %s gives "42", and the text "ab" under %5d is
    // shown as %5s, three blanks and then "ab". A null text counts as empty.
    if (wantsText || arg->kind == AlertArg::Kind::Text) {
        const char* text = arg->kind == AlertArg::Kind::Text
                               ? (arg->text != nullptr ? arg->text : "")
                               : nullptr;
        // Declared outside the inner block because text may point into it until snprintf has run.
        std::string number;
        if (text == nullptr) {
            number = std::to_string(arg->number);
            text = number.c_str();
        }
        spec += 's';
        std::snprintf(field, fieldSize, spec.c_str(), text);
        return;
    }
    spec += conversion;
    // Only the low byte counts for %c: 0x141 prints 'A'. A value of 0 writes a NUL, which the
    // caller's strlen sees as an empty field.
    if (conversion == 'c')
        std::snprintf(field, fieldSize, spec.c_str(), static_cast<int>(arg->number & 0xFF));
    else if (conversion == 'd' || conversion == 'i')
        std::snprintf(field, fieldSize, spec.c_str(), static_cast<int>(arg->number));
    else
        std::snprintf(field, fieldSize, spec.c_str(), static_cast<unsigned>(arg->number));
}

}  // namespace

const std::array<QueryAlertEntry, kQueryAlertCount> QueryAlertTable = BuildQueryTable();

// Replaces the whole set; entries left empty in the new one switch their routing off.
void SetAlertHooks(AlertHooks hooks)
{
    Hooks() = std::move(hooks);
}

// Answers null without shell services. RestoreKeptPub ignores null, so the pair can be called
// around a modal loop without a test.
PubDocument* KeepCurrentPub()
{
    const ShellServices* shell = nullptr;
    return GetServices(&shell) == lc::kNoErr ? shell->swapCurrentPub(nullptr) : nullptr;
}

void RestoreKeptPub(PubDocument* pub)
{
    const ShellServices* shell = nullptr;
    if (pub != nullptr && GetServices(&shell) == lc::kNoErr)
        shell->restoreCurrentPub(pub);
}

// One pass over the format, with arguments taken in order, one for each accepted conversion. Since
// a blank is a valid flag, "50% done" would read "% d" as a conversion; a literal percent sign in
// front of such letters has to be written "%%".
std::size_t FormatAlertText(const char* format, AlertArgs args, char* out, std::size_t size)
{
    if (out == nullptr || size == 0)
        return 0;
    std::size_t length = 0;
    // Keeps length at most size - 1, so the final NUL has its place. With size 8 and 5 bytes
    // written, room is 2 and a longer piece is cut there.
    auto put = [&](const char* text, std::size_t count) {
        const std::size_t room = size - 1 - length;
        const std::size_t n = std::min(count, room);
        std::memcpy(out + length, text, n);
        length += n;
    };
    std::size_t next = 0;
    const char* p = format != nullptr ? format : "";
    while (*p != '\0') {
        if (*p != '%') {
            put(p++, 1);
            continue;
        }
        if (p[1] == '%') {
            put("%", 1);
            p += 2;
            continue;
        }
        // q reads ahead while p stays on the '%', so that a rejected sequence can still be copied
        // from its start.
        const char* q = p + 1;
        std::string flags;
        // strchr also finds the terminating NUL, hence the separate end test.
        while (*q != '\0' && std::strchr("-+ 0#", *q) != nullptr && flags.size() < 5)
            flags += *q++;
        // Answers -1 when there are no digits. The cap of 1000 keeps a long digit run from
        // overflowing int, and is still above kMaxFieldWidth, so the conversion is refused
        // afterwards.
        auto readNumber = [&q]() {
            int value = -1;
            while (*q >= '0' && *q <= '9') {
                value = std::min((value < 0 ? 0 : value) * 10 + (*q - '0'), 1000);
                ++q;
            }
            return value;
        };
        int width = readNumber();
        int precision = -1;
        if (*q == '.') {
            ++q;
            precision = readNumber();
            // A point without digits means precision 0, as in printf; -1 would mean that no
            // precision was given.
            if (precision < 0)
                precision = 0;
        }
        // Length letters are dropped because a number argument has 32 bits whatever the format
        // says.
        while (*q == 'h' || *q == 'l')
            ++q;
        if (*q == '\0' || std::strchr("diuxXcs", *q) == nullptr || width > kMaxFieldWidth ||
            precision > kMaxFieldWidth) {
            // Not a conversion we take: shown as written.
            put(p++, 1);
            // Only the '%' has been consumed and no argument is used up. "%70d" is over the width
            // limit, so its "70d" follows as ordinary characters.
            continue;
        }
        const AlertArg* arg = next < args.size() ? &args[next] : nullptr;
        // Counts on past the end of the list too; the conversions left over then get a null
        // argument.
        ++next;
        char field[kAlertTextSize];
        PutConversion(flags, width, precision, *q, arg, field, sizeof field);
        put(field, std::strlen(field));
        p = q + 1;
    }
    out[length] = '\0';
    return length;
}

// The text is built in a local buffer first, which leaves the caller's buffer alone on failure.
bool GetErrorMessageText(std::uint16_t id, char* text, const AlertArgs* args,
                         bool searchLibraries)
{
    if (text == nullptr)
        return false;
    char found[kAlertTextSize] = {};
    if (searchLibraries) {
        // Sources are asked in their order in the vector and the first that answers true wins,
        // even with an empty text.
        for (const auto& source : Hooks().libraryTexts) {
            if (source && source(id, found)) {
                // A library's text is shown as it is.
                found[kAlertTextSize - 1] = '\0';
                std::memcpy(text, found, std::strlen(found) + 1);
                return true;
            }
        }
    }
    if (lc::GetResString(0, id, found, sizeof found) <= 0)
        return false;
    if (args != nullptr)
        FormatAlertText(found, *args, text, kAlertTextSize);
    else
        std::memcpy(text, found, std::strlen(found) + 1);
    return true;
}

void SetAlertItemText(HWND dialog, int item, std::uint16_t id, const AlertArgs* args,
                      bool searchLibraries)
{
    char text[kAlertTextSize] = {};
    GetErrorMessageText(id, text, args, searchLibraries);
    // Testing the buffer instead of the result covers both a missing message and an empty one. An
    // item reading "Error %d" then shows "Error 128" for id 128.
    if (text[0] == '\0') {
        char own[kAlertTextSize] = {};
        GetDlgItemTextA(dialog, item, own, sizeof own);
        const AlertArg number[] = {static_cast<std::int32_t>(id)};
        FormatAlertText(own, number, text, sizeof text);
    }
    SetDlgItemTextA(dialog, item, text);
}

// The order matters: cancellation and plug-in routing return before anything is changed, the
// request is stored before the dialog reads it, and whatever is set aside before the modal loop is
// put back after it. The cleanup also runs when no module supplies the dialog.
void ErrorAlert(HWND owner, std::int16_t context, std::int16_t reason,
                std::initializer_list<AlertArg> args)
{
    if (reason == kReasonUserCancelled)
        return;
    // The caller's list outlives the modal loop, so a view is enough. Context and reason are each
    // formatted from its first argument.
    const AlertArgs list(args.begin(), args.size());
    const bool programOnly = owner == kAlertOwnerProgramOnly;
    const AlertHooks::PluginRouting& plugin = Hooks().plugin;
    if (!programOnly && plugin.inCall && plugin.inCall()) {
        // Stays empty when the context number has no string; the plug-in's error is started all
        // the same.
        char contextText[kAlertTextSize] = {};
        GetErrorMessageText(static_cast<std::uint16_t>(context), contextText, &list, false);
        if (plugin.setError)
            plugin.setError(contextText, reason);
        // The reason in a buffer of its own: a reason without text adds nothing.
        char reasonText[kAlertTextSize] = {};
        if (GetErrorMessageText(static_cast<std::uint16_t>(reason), reasonText, &list, true) &&
            plugin.appendError)
            plugin.appendError(reasonText);
        // Without this hook the plug-in side counts as having taken the error, and no dialog
        // appears.
        if (!plugin.showErrorAlert || !plugin.showErrorAlert())
            return;
    }

    g_request = ErrorRequest{context, reason, list, !programOnly};
    Prepare();
    // Read before the dialog exists, as the dialog itself becomes the active window.
    const HWND active = GetActiveWindow();
    if (!IsMainWindowUncovered()) {
        const bool mainOwner = owner == 0 || programOnly;
        StartAlertFlash(mainOwner ? DialogMainWindow() : owner);
    }
    HWND dialogOwner = programOnly ? 0 : owner;
    if (dialogOwner == 0)
        dialogOwner = active != 0 ? active : DialogMainWindow();

    RECT pending{};
    bool hasPending = false;
    // A repaint of the publication window that waits is held back until the alert is gone.
    const HWND pubWindow = CurrentPub().windowParts.window;
    if (pubWindow != 0 && GetUpdateRect(pubWindow, &pending, FALSE)) {
        hasPending = true;
        // Validating takes the area out of the update region, so no paint message for it arrives
        // during the modal loop. It is invalidated again below, as a bounding rectangle and with
        // erasing.
        ValidateRect(pubWindow, &pending);
    }
    PubDocument* pub = KeepCurrentPub();

    // The resource library's dialog comes first and the program's own is the fallback; the
    // resource is looked up beforehand to choose between them.
    const HMODULE library = lc::GetResourceLibrary();
    if (library != 0 && FindResourceA(library, kErrorAlertDialog, RT_DIALOG) != 0) {
        DialogBoxParamA(library, kErrorAlertDialog, dialogOwner, DlgErrorAlert, 0);
    } else if (const HMODULE program = lc::GetProgramModule(); program != 0) {
        DialogBoxParamA(program, kErrorAlertDialog, dialogOwner, DlgErrorAlert, 0);
    }

    RestoreKeptPub(pub);
    // The window may have been destroyed while the dialog ran its message loop.
    if (hasPending && IsWindow(pubWindow))
        InvalidateRect(pubWindow, &pending, TRUE);
    StopAlertFlash();
    // The arguments belong to the caller and end with its call, so the view must not stay behind.
    g_request.args = {};
}

void ErrorAlertNum(HWND owner, std::int16_t context, std::int16_t reason, std::int16_t number)
{
    ErrorAlert(owner, context, reason, {static_cast<std::int32_t>(number)});
}

int DlgQueryAlert(DialogContext* context, int number, std::initializer_list<AlertArg> args)
{
    ClearRepeatCommand();
    return QueryAlert(context != nullptr ? context->window : 0, number, args);
}

void FormatQueryText(int number, AlertArgs args, char* out)
{
    if (out == nullptr)
        return;
    out[0] = '\0';
    // A negative number becomes 71, just past the table: string 71 is tried, then "QueryAlert 71."
    // is shown.
    if (number < 0)
        number = static_cast<int>(kQueryAlertCount);
    if (number < static_cast<int>(kQueryAlertCount)) {
        const QueryAlertEntry& entry = QueryAlertTable[static_cast<std::size_t>(number)];
        char format[kAlertTextSize] = {};
        // String id 0 leaves the text empty, as for query 20.
        if (entry.stringId != 0 && lc::GetResString(0, entry.stringId, format, sizeof format) > 0)
            FormatAlertText(format, args, out, kQueryTextSize);
        return;
    }
    // Beyond the table a query is the resource string of its own number, when there is one.
    char format[kAlertTextSize] = {};
    // String ids have 16 bits. 70000 skips the lookup and gives "QueryAlert 70000."
    if (number <= 0xFFFF &&
        lc::GetResString(0, static_cast<std::uint16_t>(number), format, sizeof format) > 0) {
        FormatAlertText(format, args, out, kQueryTextSize);
        return;
    }
    const AlertArg value[] = {number};
    FormatAlertText("QueryAlert %d.\n", value, out, kQueryTextSize);
}

int QueryAlert(HWND owner, int number, std::initializer_list<AlertArg> args)
{
    PubDocument* pub = KeepCurrentPub();
    Prepare();
    char caption[kCaptionChars + 1] = {};
    lc::GetResString(0, kQueryCaptionString, caption, sizeof caption);
    char text[kQueryTextSize] = {};
    FormatQueryText(number, AlertArgs(args.begin(), args.size()), text);
    const bool known = number >= 0 && number < static_cast<int>(kQueryAlertCount);
    const UINT style = known ? QueryAlertTable[static_cast<std::size_t>(number)].style
                             : static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION);
    HWND boxOwner = owner;
    // A given owner is made visible before the box opens on it; without one, the active window is
    // taken, then the main window.
    if (boxOwner != 0) {
        ShowWindow(boxOwner, SW_SHOW);
    } else {
        boxOwner = GetActiveWindow();
        if (boxOwner == 0)
            boxOwner = DialogMainWindow();
    }
    const int answer = MessageBoxA(boxOwner, text, caption, style);
    int result = answer;
    // Callers need to know three answers, whatever the button set: OK in an OK/Cancel box (1) and
    // Yes in a Yes/No box (6) both come back as 6. A failed MessageBoxA answers 0, which passes
    // through the default.
    switch (answer) {
    case IDOK:
    case IDYES:
    case IDIGNORE:
        result = IDYES;
        break;
    case IDNO:
    case IDRETRY:
        result = IDNO;
        break;
    case IDCANCEL:
    case IDABORT:
        result = IDCANCEL;
        break;
    default:
        break;
    }
    RestoreKeptPub(pub);
    return result;
}

INT_PTR DlgErrorAlert(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    switch (message) {
    case WM_INITDIALOG: {
        CenterDialogHigh(dialog);
        SetAlertItemText(dialog, kErrorAlertContextItem,
                         static_cast<std::uint16_t>(g_request.context), &g_request.args, false);
        // The libraries may supply the reason but not the context, which is looked up in the
        // program's strings.
        SetAlertItemText(dialog, kErrorAlertReasonItem,
                         static_cast<std::uint16_t>(g_request.reason), &g_request.args,
                         g_request.searchLibraries);
        char numbers[32] = {};
        // Context 12 with reason 150 reads "0012:0150".
        std::snprintf(numbers, sizeof numbers, "%04d:%04d", static_cast<int>(g_request.context),
                      static_cast<int>(g_request.reason));
        SetDlgItemTextA(dialog, kErrorAlertNumbersItem, numbers);
        // Posted, so it is handled after initialisation, once the dialog's message loop runs; it
        // shows the dialog if that is still hidden then.
        PostMessageA(dialog, kErrorAlertShowMessage, 0, 0);
        return TRUE;
    }
    case kErrorAlertShowMessage:
        if (!IsWindowVisible(dialog))
            ShowWindow(dialog, SW_SHOW);
        return TRUE;
    case WM_COMMAND:
        // The alert has one button: Esc (IDCANCEL) closes it as OK does.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
            EndDialog(dialog, 1);
        return TRUE;
    default:
        return FALSE;
    }
}

void FlashProc(HWND window, UINT message, UINT_PTR id, DWORD time)
{
    (void)window;
    (void)message;
    (void)id;
    (void)time;
    // A timer message already queued can still arrive after KillTimer; the cleared window turns it
    // into a no-op.
    if (g_flashWindow == 0)
        return;
    FlashWindow(g_flashWindow, TRUE);
}

void StartAlertFlash(HWND window)
{
    if (g_flashWindow != 0 || window == 0)
        return;
    // The window is recorded only when the timer was created, so a set g_flashWindow means there
    // is a timer to kill.
    if (SetTimer(window, kAlertFlashTimer, kAlertFlashInterval, FlashProc) != 0)
        g_flashWindow = window;
}

BOOL StopAlertFlash()
{
    if (g_flashWindow == 0)
        return FALSE;
    // KillTimer needs the same window and id that SetTimer was given, so the window is cleared
    // afterwards.
    const BOOL done = KillTimer(g_flashWindow, kAlertFlashTimer);
    g_flashWindow = 0;
    return done;
}

HWND AlertFlashWindow()
{
    return g_flashWindow;
}

bool IsMainWindowUncovered()
{
    if (IsAppActive())
        return true;
    const HWND main = DialogMainWindow();
    RECT mainRect{};
    if (main == 0 || !GetWindowRect(main, &mainRect))
        return true;
    // GW_HWNDPREV steps upwards in the z-order, so only windows above the main window are visited.
    for (HWND above = GetWindow(main, GW_HWNDPREV); above != 0;
         above = GetWindow(above, GW_HWNDPREV)) {
        if (!IsWindowVisible(above) || GetWindow(above, GW_OWNER) == main)
            continue;
        RECT rect{};
        if (!GetWindowRect(above, &rect) || rect.left >= rect.right || rect.top >= rect.bottom)
            continue;
        // Strict comparisons: a window starting at 500 beside a main window ending at 500 touches
        // it but does not cover it.
        const bool meets = rect.left < mainRect.right && mainRect.left < rect.right &&
                           rect.top < mainRect.bottom && mainRect.top < rect.bottom;
        if (meets)
            return false;
    }
    return true;
}

void CenterWindowAt(HWND window, int xNum, int xDen, int yNum, int yDen, bool onDesktop)
{
    RECT own{};
    if (!GetWindowRect(window, &own) || xDen == 0 || yDen == 0)
        return;
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    RECT reference{0, 0, screenWidth, screenHeight};
    const HWND main = DialogMainWindow();
    const bool overMain = !onDesktop && main != 0 && GetClientRect(main, &reference);
    // Without a usable main window the reference goes back to the whole screen, whatever the
    // failed call left in it.
    if (!overMain)
        reference = RECT{0, 0, screenWidth, screenHeight};
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    // Multiplied before dividing to keep the fraction. A 400 by 200 window over an 800 by 600
    // client area at 1/2 and 2/5 goes to (200, 160), relative to that area.
    POINT at{(reference.right - reference.left - width) * xNum / xDen + reference.left,
             (reference.bottom - reference.top - height) * yNum / yDen + reference.top};
    if (overMain)
        ClientToScreen(main, &at);
    // The lower bound is applied last, so a window larger than the screen starts at 0 and keeps
    // its top-left corner visible.
    at.x = std::max(0, std::min(at.x, screenWidth - width));
    at.y = std::max(0, std::min(at.y, screenHeight - height));
    UINT flags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
    if (!IsWindowVisible(window))
        flags |= SWP_NOREDRAW;
    SetWindowPos(window, 0, at.x, at.y, 0, 0, flags);
}

void CenterDialog(HWND window, bool onDesktop)
{
    CenterWindowAt(window, 1, 2, 2, 5, onDesktop);
}

// Puts 3/5 of the free height above the window, so it sits lower than with CenterDialog: 400 free
// pixels give 240 instead of 160.
void CenterDialogHigh(HWND window)
{
    CenterWindowAt(window, 1, 2, 3, 5, false);
}

// Control codes outside the list, such as 9 and 10, count as plain.
bool IsPlainTextChar(std::uint8_t c)
{
    switch (c) {
    case 13:
    case 14:
    case 17:
    case 18:
    case 21:
    case 22:
    case 23:
    case 24:
    case 31:
        return false;
    default:
        return true;
    }
}
