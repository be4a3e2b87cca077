// lcdrive's scripts: one command a line, run in order while the program waits for input.
//
//   # a comment; blank lines are skipped
//   command 535              WM_COMMAND with that id to the main window
//   key ctrl+o               a key pressed and released (ctrl+, shift+, alt+ hold modifiers);
//                            a letter, a digit, a name (return, escape, tab, space, back,
//                            delete, insert, home, end, prior, next, left, up, right, down,
//                            f1..f12) or a virtual-key number (65, 0x41)
//   ime 한글 text            the rest of the line (UTF-8) committed by the input method, as the
//                            display's input method hands it to the focus window
//   click 100 80 [right]     a mouse click at a point of the main window's client area
//   move 100 80              the mouse moved there
//   drag 10 20 300 200 [shift|ctrl|alt]
//                            the left button pressed at the first point, the mouse moved in
//                            steps to the second and released there, the modifier held
//   hold 500                 the left button pressed where the mouse is, held still that
//                            many milliseconds of the virtual clock, released
//   wait 500                 the virtual clock advanced by that many milliseconds
//   answer message 6         the next modal call of that kind answered so (message, menu,
//                            dialog, file, colour, print); queue it before the line that asks;
//                            a dialog answered so is over before the next line runs
//   answer dialog 1 3=2 5=on the next dialog's items filled in first (ITEM=TEXT; ITEM=on or
//                            ITEM=off checks a check box; ITEM=click clicks it, as a person
//                            would; a drop-down list picks the item of that text), then its
//                            button 1 pressed
//   answer file /a/b c.g65   the next file dialog gets that path typed into its name field
//                            and OK pressed (the rest of the line is the path)
//   await 1567 5000          real time, at most that many milliseconds, until message 1567 is
//                            posted to the main window; second starts are served meanwhile
//   screenshot out.png       the main window (or the window whose title follows the path, in
//                            double quotes: one of its children or the active dialog) with
//                            its children written as PNG
//   script make.lcs          a script file of the program's script language run through its
//                            command table (the rest of the line is the path); its queries'
//                            replies are printed, and a failing line fails the drive
//   windows                  the main window and its children listed, title and size, and
//                            the active window (a dialog) with its children
//   quit                     WM_CLOSE to the main window
//
// Parsing checks every line before the program starts; a bad line is reported with its number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lcdrive {

enum class Op { Command, Key, Ime, Click, Move, Drag, Hold, Wait, Answer, Await, Screenshot, Script, Windows, Quit };

enum class AnswerKind { Message, Menu, Dialog, File, Colour, Print };
enum class Button { Left, Right, Middle };

struct Line {
    int number = 0;          // 1-based, in the script file
    std::string text;        // as written, without the line end
    Op op = Op::Quit;
    std::int64_t value = 0;  // command id, key, milliseconds, answer, message number
    std::int64_t x = 0, y = 0;  // click, move and the start of a drag; await's milliseconds in x
    std::int64_t x2 = 0, y2 = 0;  // the end of a drag
    unsigned modifiers = 0;  // lc::win::kModShift / kModControl / kModAlt (key, drag)
    Button button = Button::Left;
    AnswerKind answer = AnswerKind::Message;
    std::string path;        // screenshot, script; a file answer's path (empty: the number); ime's text
    std::string window;      // screenshot: the window's title, empty for the main window
    std::vector<std::pair<int, std::string>> items;   // answer dialog: items filled in first
};

// At most this many items an answer fills in.
inline constexpr std::size_t kMaxDialogItems = 16;

struct ParseError {
    int line = 0;            // 0: none
    std::string message;
};

// Every line of `text`; *error names the first bad line (and the result is then empty).
[[nodiscard]] std::vector<Line> ParseScript(std::string_view text, ParseError* error);

}  // namespace lcdrive
