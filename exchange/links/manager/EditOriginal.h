// Edit > Edit original: the selected object's linked file opened in the program that edits
// it. The desktop's opener (xdg-open, first of PATH) opens a document; an EPS file carrying an
// embedded object goes to the EPS editor of the settings; Shift, or a document nobody opens,
// lets the user choose the program. Every program is started without a shell, with the
// document's absolute path as one argument of its own.
//
//   EditOriginalCommand(record, &toolState);   // the Edit menu's command 788
#pragma once

#include "platform/base/ErrCode.h"
#include "store/PubContext.h"

#include <cstdint>
#include <string>
#include <vector>

struct LayoutEvent;

// The alert context of a failed Edit original, and its two questions: choose a program for a
// document that none opens (34), the document could not be opened (48).
inline constexpr std::int16_t kAlertEditOriginal = 8911;
inline constexpr int kQueryChooseProgram = 34;
inline constexpr int kQueryCannotOpen = 48;
// The bytes of an EPS file's head that are searched for its comments.
inline constexpr std::size_t kEpsHeadLimit = 64 * 1024;

// The settings values (under the program's key) that name the EPS editor: its program's
// absolute path and, apart, one argument put before the document.
inline constexpr char kEpsEditorProgramValue[] = "EpsEditProgram";
inline constexpr char kEpsEditorArgumentValue[] = "EpsEditArgument";

struct EpsEditor {
    std::string program;
    std::vector<std::string> arguments;
};

// Whether `path` is an EPS file ("%" at byte 0 or 30) whose header comments, closed by
// "%%EndComments" within the first kEpsHeadLimit bytes, name an embedded object. The file is
// read once.
[[nodiscard]] bool IsEpsWithObject(const std::string& path);

// The EPS editor of the settings; false when none is set.
[[nodiscard]] bool GetEpsObjectEditor(EpsEditor* out);

// The linked file of the one selected object: 6802 when the selection is not one object with
// a link that names a file, else the path as the link keeps it.
[[nodiscard]] lc::ErrCode FindSelectionLinkPath(PUBCONTEXT* ctx, std::string* path);
// The linked file of the placed object at `pos`: 6802 when it is none or links no file.
[[nodiscard]] lc::ErrCode FindObjectLinkPath(PUBCONTEXT* ctx, const SEGPOS& pos, std::string* path);
// The link id of that one selected placed object (kErrNoLink as above).
[[nodiscard]] lc::ErrCode FindSelectionLinkId(PUBCONTEXT* ctx, std::int32_t* linkId);

// How the document was handed on.
enum class OpenOutcome : std::uint8_t {
    Started,      // a program was started with it
    NoProgram,    // nobody to open it (no opener on PATH)
    Failed,       // the program could not be started
};

// Starts `program` (an absolute path; empty: the desktop's opener) with `arguments` and the
// document's absolute path after them.
[[nodiscard]] OpenOutcome OpenDocumentWith(const std::string& program,
                                           const std::vector<std::string>& arguments,
                                           const std::string& document);

// Edit original of `document`: 6801 (alert 8911) when it is not a file; `choose` goes straight
// to the program chooser, and a document that nobody opens is offered to it after query 34
// when `allowFallback`. 0 once a program was started, -1 when the user gave up or a start
// failed (query 48 told).
[[nodiscard]] lc::ErrCode EditOriginal(const std::string& document, bool choose,
                                       bool allowFallback);

// The Edit menu's command: the selected object's linked file, Shift for the chooser.
void EditOriginalCommand(const LayoutEvent* record, std::int16_t* toolState);
// A double click on a placed object: its linked file opened as Edit original opens it (Shift
// for the chooser); nothing for an object that links no file.
void EditLinkedSourceAtClick(LayoutEvent* event, std::int16_t* toolState);
