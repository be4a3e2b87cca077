// The scripts lcpub runs: one File-menu command a line, with the answers the user gives to the
// dialogs and questions the command brings up.
//
//   new [PAGES]                 New: the Document Setup dialog answered with PAGES pages (or
//                               with the pages it proposes)
//   open PATH [copy]            Open: the open dialog answered with PATH, as a copy with `copy`
//   save [PATH [template]]      Save: PATH answers the save-as dialog when a name is asked
//   saveas PATH [template|lc6|lc6plain|plain]
//                               Save as: the dialog answered with PATH, as a publication, a
//                               template, a 6.0 file (with or without the variant flag) or a
//                               publication in the plain layout
//   revert [yes|no]             Revert: the answer to "revert to the last save?"
//   close [yes|no|cancel]       Close: the answer to "save changes?"
//   box                         a box drawn on the current page, as the box tool draws one
//   place PATH                  the text file PATH placed with autoflow from the current page's
//                               first column: composed column after column, page after page
//   export PATH                 the story placed last exported into PATH through the text
//                               filter of PATH's extension (.tag tagged text, else plain text)
//   object PATH [link]          the file PATH inserted as an object on the current page, as
//                               Edit > Insert Object "from file" does: embedded, or linked
//                               with `link`
//   verb N                      the verb of object N of the current page (an object made with
//                               `object`), as Edit's verb item runs it
//   list                        the open publications
//   shape KIND X Y W H [OPTION...]
//                               a drawn object on the current page: KIND box, rbox (rounded),
//                               ellipse, polygon or line, its bounds in points from the page's
//                               top left corner (a line runs from X Y to X+W Y+H); options
//                               weight=PT, style=N (line style), fill=N, colour=N or
//                               colour=NAME (a colour of the publication), tint=PERCENT,
//                               corner=N (1-5), sides=N and inset=PERCENT (polygons: a star with
//                               an inset), mask (the object clips the object drawn just before it),
//                               frame (the object drawn just before it goes into this box,
//                               ellipse or polygon as its frame content),
//                               wrap=MODE (text runs around its standoff rectangle by text-flow
//                               mode 1 jump over, 2 stop, 4 or 8 wrap around)
//   resize N HANDLE DX DY       object N of the current page (1 the first drawn) resized by
//                               moving HANDLE (topleft, top, topright, left, right, bottomleft,
//                               bottom, bottomright or centre) by DX DY points; the text around
//                               it is wrapped again
//   colour NAME cmyk C M Y K    a colour of the publication defined by its inks in percent
//   colour NAME spot C M Y K    ... a spot colour (its own plate) given by the same inks
//   colour NAME rgb R G B       ... by red, green and blue, 0-255
//   colour NAME lab L A B       ... by L* (0-100), a* and b* (-128 to 127)
//   render PATH [PERCENT]       the current page drawn as the publication window shows it, at
//                               PERCENT (25-800, default 100), written to PATH as a PNG image
//   print PATH                  the publication's print job, as PostScript, through the File
//                               printer into PATH (each page's frame)
//   link N M                    object N of the current page made an anchor (unless it is one)
//                               and object M given a hyperlink to it, through a hyper-content
//                               client
//   link URL M                  object M given a hyperlink to the URL destination URL
//   links                       the current publication's hyperlinks, anchors and their links
//
// Blank lines and lines starting with # are skipped. A PATH with spaces is written in double
// quotes; relative paths are taken from the current folder.
//
//   std::vector<ScriptCommand> commands;
//   ScriptError error;
//   if (!ParseScript(text, &commands, &error)) ... error.line, error.message ...
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class ScriptVerb { New, Open, Save, SaveAs, Revert, Close, Box, Place, Export, List, Shape,
                        Render, Colour, Resize, Print, ChangeAll, Link, Links, Object, Verb };

// The answer a question gets; None: the script gives none, and the command fails when the
// question is asked.
enum class ScriptAnswer { None, Yes, No, Cancel };

// print: changes to the publication's stored print settings for this job.
struct PrintChoices {
    std::string pages;            // pages=R: the page-range text; empty: the stored choice
    bool odd = false, even = false, twoSided = false, tile = false, marks = false;
    bool separations = false;   // the four process plates separated on the host
    bool printerSeparations = false;   // separations=printer: the printer makes the plates
    bool spotPlatesOnly = false;       // separations=spots: the spot colours' plates alone
    bool negative = false;             // the sheets print as a negative
    std::int16_t copies = 0;      // copies=N (1-999); 0: the stored count
    std::int16_t thumbnails = 0;  // thumbnails=N (1-999) per sheet; 0: none
    std::int16_t mode = -1;       // mode=0|2|4: the file mode; -1: the stored one
};

struct ScriptCommand {
    ScriptVerb verb = ScriptVerb::List;
    int line = 0;                 // 1-based line of the script
    std::string text;             // the line as written, without surrounding white space
    std::int16_t pages = 0;       // new: 1-999; 0 takes the pages Document Setup proposes
    std::string path;             // open, save, saveas, place, export: absolute; empty for none
    bool asCopy = false;          // open
    bool asTemplate = false;      // save, saveas: the template type ("T65")
    std::uint16_t olderForm = 0;  // saveas: the request bits of an older form; 0 none
    bool linked = false;          // object: link to the file instead of embedding it
    std::int16_t placeColumns = 0;   // place columns=N: into N columns of the current page only
    ScriptAnswer answer = ScriptAnswer::None;   // revert, close
    // shape: the kind word, the bounds in points and the options; render: the percent.
    std::string shapeKind;
    double shapeBounds[4] = {0, 0, 0, 0};
    std::vector<std::pair<std::string, double>> shapeOptions;   // "mask" has the value 1
    std::string shapeColourName;  // shape: colour=NAME; empty for none
    // colour: the name, the model word (cmyk, rgb, lab) and its three or four values.
    std::string colourName;
    std::string colourModel;
    double colourValues[4] = {0, 0, 0, 0};
    std::int16_t percent = 100;
    // changeall: the text to find and its replacement.
    std::string findText;
    std::string changeText;
    // resize: the object's number, the handle code (tools/ToolTransformCodes.h) and the
    // movement in points.
    std::int32_t object = 0;
    // link: the object given the hyperlink, and the URL it leads to instead of an anchor.
    std::int32_t linkObject = 0;
    std::string url;
    std::int16_t handle = 0;
    double move[2] = {0, 0};
    PrintChoices print;
};

struct ScriptError {
    int line = 0;
    std::string message;
};

// Parses the whole script before anything runs. False on the first line that is not a command
// of the table above (an unknown word, a missing or extra operand, a page count outside
// 1-999, an unterminated quote, a path that does not fit a _FILESPEC's 259 bytes once made
// absolute), with *error naming it and *commands left empty.
[[nodiscard]] bool ParseScript(std::string_view text, std::vector<ScriptCommand>* commands,
                               ScriptError* error);
