// Scripted answers for modal calls. Headless, nobody is there to click a message box or pick
// from a pop-up menu, so a test (or a scripted session) queues responders before the code
// under test runs; each modal call takes the next responder of its kind, in order, on a
// display as well: a queued responder always comes first. A modal call that finds none is the
// user's on a display (Presenter.h): the message box, the dialog, the pop-up menu and the
// file and colour choosers show and wait for the person (the print chooser has no window yet
// and cancels). Headless, a call that finds none fails at once with its cancel answer and a
// line in the modal log, instead of waiting for input that will never come.
#pragma once

#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace lc::win {

enum class ModalKind { MessageBox, PopupMenu, Dialog, FileChooser, ColourChooser, PrintChooser };

// What the modal call shows. Texts are the caller's code-page bytes (null when the call has
// none); menu is the pop-up being tracked (PopupMenu only), at the screen point `at`.
struct ModalCall {
    ModalKind kind;
    HWND owner;
    const char* text;
    const char* caption;
    UINT style;
    HMENU menu;
    POINT at;
};

// Answers the call as the user would: a button id for a message box, a command id (0 = dismissed)
// for a pop-up menu. It may look at and act on the window system meanwhile (menu states,
// window enable states, injected input, nested modal calls).
using ModalResponder = std::function<LRESULT(const ModalCall&)>;

// Queues a responder for the next call of `kind` not yet answered; an empty function is ignored.
void PushModalResponder(ModalKind kind, ModalResponder responder);
// Queues a fixed answer.
void PushModalAnswer(ModalKind kind, LRESULT answer);
// Responders of `kind` still waiting.
std::size_t PendingModalResponders(ModalKind kind);

// One readable UTF-8 line per modal call since the last reset: what was asked, and who
// answered what, or why it was refused.
std::vector<std::string> ModalLog();
// Drops every queued responder and the log, between the cases of one test as well;
// ResetWindowManager does it too.
void ResetModalResponders();

// For the modal calls themselves. Takes the next responder of `kind` into *out (false and *out
// empty when there is none); AppendModalLog adds a line.
bool TakeModalResponder(ModalKind kind, ModalResponder* out);
void AppendModalLog(std::string line);
// Code-page text as UTF-8 for the log ("" for null).
std::string LogText(const char* text);

}  // namespace lc::win
