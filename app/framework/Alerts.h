// Alerts: the error alert (dialog 128, a context message and a reason message, both also
// shown by number as "cccc:rrrr"), the query alerts (a message box whose text and buttons come
// from QueryAlertTable), the flashing of a window while an alert waits in the background, and
// the window centring the dialogs use.
//
// Message texts. The program's own strings (group 0 of the resource library) may be formats:
// they take typed arguments (AlertArg) and the output is bounded. Texts that come from outside
// the program (the libraries asked for a reason's text, plug-ins) are inserted as they are:
// a conversion in such a text is shown as written.
//
// While a plug-in call runs, an error goes to the plug-in manager first, and it decides
// whether the dialog is shown (AlertHooks::plugin).
#pragma once

#include "platform/base/PlatformTypes.h"
#include "platform/win/Dialog.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <vector>

class PubDocument;

// One argument of a message format. A number conversion (%d %i %u %x %X %c) takes a number,
// %s takes a text; an argument of the other kind is shown as its text or decimal value, and
// a missing argument as nothing.
struct AlertArg {
    enum class Kind : std::uint8_t { Number, Text };
    Kind kind = Kind::Number;
    std::int32_t number = 0;
    const char* text = nullptr;

    constexpr AlertArg(std::int32_t value) : number(value) {}  // NOLINT: spelled like a number
    constexpr AlertArg(const char* value) : kind(Kind::Text), text(value) {}  // NOLINT
};
using AlertArgs = std::span<const AlertArg>;

inline constexpr std::size_t kAlertTextSize = 256;  // every message text, with its NUL
inline constexpr std::size_t kQueryTextSize = 284;  // the composed query text, with its NUL

inline constexpr int kErrorAlertDialog = 128;
inline constexpr int kErrorAlertContextItem = 1000;
inline constexpr int kErrorAlertReasonItem = 1001;
inline constexpr int kErrorAlertNumbersItem = 1002;
inline constexpr UINT kErrorAlertShowMessage = 1588;  // posted to itself at initialisation
inline constexpr std::int16_t kReasonUserCancelled = 6506;
inline constexpr std::uint16_t kQueryCaptionString = 10004;
inline constexpr std::uint16_t kFirstQueryString = 10280;
inline constexpr UINT_PTR kAlertFlashTimer = 46;
inline constexpr UINT kAlertFlashInterval = 500;

// Owner -1 of ErrorAlert: the active window owns the alert, the error is never routed to a
// plug-in and the reason text comes from the program's strings only.
inline constexpr HWND kAlertOwnerProgramOnly = static_cast<HWND>(-1);

struct QueryAlertEntry {
    std::uint16_t stringId;  // 0: the query has no text
    std::uint16_t style;     // message-box style
};
inline constexpr std::size_t kQueryAlertCount = 71;
extern const std::array<QueryAlertEntry, kQueryAlertCount> QueryAlertTable;

// What the alerts ask of the folders above the dialog framework and of the subsystems not
// built yet; an empty entry does nothing (or answers false / 0). The repeat command, the
// pointer, the publication window's pending repaint, whether the application is active
// (IsAppActive) and the caption flash (FlashWindow) the alerts see to themselves.
struct AlertHooks {
    // The plug-in manager's error routing while a plug-in call runs (plugins/).
    struct PluginRouting {
        std::function<bool()> inCall;
        // Starts the plug-in's error with the context text and the reason number.
        std::function<void(const char* text, std::int16_t reason)> setError;
        // Appends a text to the plug-in's error.
        std::function<void(const char* text)> appendError;
        // False: the plug-in handles the error and no dialog is shown.
        std::function<bool()> showErrorAlert;
    } plugin;
    // FIXME(library error texts): the libraries asked in turn for a reason's text (store,
    // image library, colour engine, linguistic modules, filter manager); each answers true
    // with the text in `text` (kAlertTextSize bytes) when it knows the number. None of them
    // has a table of its own texts yet.
    std::vector<std::function<bool(std::uint16_t id, char* text)>> libraryTexts;
};
void SetAlertHooks(AlertHooks hooks);
// The current publication as the shell's frame holds it (ShellServices::swapCurrentPub; null
// without a shell), kept around an alert, and a publication it answered made current again
// (ShellServices::restoreCurrentPub). The progress indicator keeps the current publication
// across its cancel check through them as well.
[[nodiscard]] PubDocument* KeepCurrentPub();
void RestoreKeptPub(PubDocument* pub);

// Formats `format` (one of the program's own texts) with `args` into `out` of `size` bytes,
// cut to fit; answers the length written. Conversions: %d %i %u %x %X %c %s with the flags
// "-+ 0#", a width and a precision (each at most 64), an ignored length letter (h l), and %%.
// Anything else after a '%' is copied as written.
std::size_t FormatAlertText(const char* format, AlertArgs args, char* out, std::size_t size);

// The text of message `id` into `text` (kAlertTextSize bytes): with searchLibraries first
// from the libraries (copied as they are), else from the program's strings, formatted with
// *args when given, copied otherwise. Answers false, `text` untouched, when none has it.
bool GetErrorMessageText(std::uint16_t id, char* text, const AlertArgs* args,
                         bool searchLibraries);
// Sets `item` of `dialog` to the text of message `id`; a message without text shows the
// item's own text used as a format with the number.
void SetAlertItemText(HWND dialog, int item, std::uint16_t id, const AlertArgs* args,
                      bool searchLibraries);

// Reports a failure: context = what was being done, reason = what went wrong. Owner 0: the
// active window, else the main window; kAlertOwnerProgramOnly: see above. Reason 6506 (the
// user cancelled) shows nothing.
void ErrorAlert(HWND owner, std::int16_t context, std::int16_t reason,
                std::initializer_list<AlertArg> args = {});
void ErrorAlertNum(HWND owner, std::int16_t context, std::int16_t reason, std::int16_t number);

// Asks query `number`: answers IDYES (6) for OK, Yes or Ignore, IDNO (7) for No or Retry,
// IDCANCEL (2) for Cancel or Abort, 0 when the box cannot be shown.
int QueryAlert(HWND owner, int number, std::initializer_list<AlertArg> args = {});
// The composed text of query `number` into `out` (kQueryTextSize bytes); "" for a query
// without text.
void FormatQueryText(int number, AlertArgs args, char* out);
// A question asked from inside a framework dialog: the dialog runner's pending repeat
// command is dropped and the query is owned by the dialog's window (the usual owner when
// context is null). Answers as QueryAlert.
struct DialogContext;
int DlgQueryAlert(DialogContext* context, int number, std::initializer_list<AlertArg> args = {});

INT_PTR DlgErrorAlert(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void FlashProc(HWND window, UINT message, UINT_PTR id, DWORD time);

// Starts flashing `window` every 500 ms unless a flash runs already.
void StartAlertFlash(HWND window);
// Stops the flash; the system's answer, 0 when none ran.
BOOL StopAlertFlash();
// The window being flashed, 0 when none.
HWND AlertFlashWindow();

// True when the application owns the active window or no other visible window that the main
// window does not own lies over the main window.
bool IsMainWindowUncovered();

// Moves `window` so that the free space of the reference area (the main window's client area,
// or the screen with onDesktop) is split xNum/xDen to its left and yNum/yDen above it, kept on
// the screen.
void CenterWindowAt(HWND window, int xNum, int xDen, int yNum, int yDen, bool onDesktop);
void CenterDialog(HWND window, bool onDesktop);
void CenterDialogHigh(HWND window);

// False for the story control codes (13, 14, 17, 18, 21, 22, 23, 24, 31).
bool IsPlainTextChar(std::uint8_t c);
