// lcpub: drives the publication life cycle of the store (New, Open, Save, Save as, Revert,
// Close) from a script, as the File menu will, for developers and tests. See --help.
#include "devtools/lcpub/Script.h"
#include "devtools/lcpub/Session.h"

#include "store/AppDefaults.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

// Also returned when the session cannot start or Finish() reports failure, so it does not prove
// that a command of the script failed.
constexpr int kExitFailed = 1;
// Covers a script that cannot be read or parsed as well as a wrong command line. Nothing of the
// script has run when this is returned.
constexpr int kExitUsage = 2;

// Goes to standard output whole for --help, while Usage() prints one line to standard error. The
// options and exit statuses it lists repeat by hand what main() does, so a change to either has to
// be made in both places.
constexpr char kHelp[] =
    "usage: lcpub [--events] [--defaults FOLDER] run SCRIPT\n"
    "\n"
    "Runs the File-menu commands of SCRIPT (- for the standard input) one a line, through the\n"
    "store's own New, Open, Save, Save as, Revert and Close, and stops at the first that fails.\n"
    "Each command is echoed after \"> \"; what a user would see follows it, indented: the\n"
    "dialogs and questions with the script's answers, and the alerts with their codes.\n"
    "\n"
    "  new [PAGES]                 New, with PAGES pages (1-999) in Document Setup\n"
    "  open PATH [copy]            Open PATH, as an untitled copy with `copy`\n"
    "  save [PATH [template]]      Save; PATH answers the save-as dialog when it is shown\n"
    "  saveas PATH [template]      Save as PATH, as a publication or a template (T65)\n"
    "  saveas PATH lc6|lc6plain|plain  ... as a 6.0 file (with or without the variant flag)\n"
    "                              or in the plain current layout\n"
    "  revert [yes|no]             Revert, answering \"revert to the last save?\"\n"
    "  close [yes|no|cancel]       Close, answering \"save changes?\"\n"
    "  box                         draw a box on the current page (a change)\n"
    "  place PATH                  place the text file PATH with autoflow (composed into\n"
    "                              columns and pages; pages are added as the text needs)\n"
    "  place PATH columns=N        ... into N column guides (1-20) made on the current page,\n"
    "                              filling them and no further page (text may be left over)\n"
    "  export PATH                 export the story placed last into PATH (.tag: tagged text,\n"
    "                              else plain text), linked to PATH when it had no link\n"
    "  changeall FIND CHANGE       Change All over every story of the current publication\n"
    "                              (case kept as found), then each story's text\n"
    "  list                        the open publications (* the current one)\n"
    "  shape KIND X Y W H [OPTION...]\n"
    "                              a drawn object on the current page: KIND box, rbox, ellipse,\n"
    "                              polygon or line; bounds in points from the page's top left\n"
    "                              (a line runs from X Y to X+W Y+H); options weight=PT, style=N,\n"
    "                              fill=N, colour=N, tint=PERCENT, corner=N, sides=N, inset=PERCENT,\n"
    "                              mask (the object clips the object drawn just before it),\n"
    "                              frame (a frame holding the object drawn just before it; the\n"
    "                              page's first object becomes an empty frame)\n"
    "  render PATH [PERCENT]       the current page as the publication window draws it, at\n"
    "                              PERCENT (25-800, default 100), written to PATH as PNG\n"
    "  print PATH [OPTIONS]        the publication's print job as PostScript, through the File\n"
    "                              printer, into PATH; options pages=R (a page-range text such\n"
    "                              as 2-7,9), odd or even, twosided, copies=N, thumbnails=N (per\n"
    "                              sheet), tile, marks (printer's marks), separations (a plate\n"
    "                              for each process ink and each spot colour a page paints),\n"
    "                              separations=printer (the printer makes the plates: each\n"
    "                              spot colour in a colour space of its own name),\n"
    "                              separations=spots (the spot colours' plates alone),\n"
    "                              negative, mode=0|2|4 (the file\n"
    "                              mode; 2 writes one EPS file per page beside PATH)\n"
    "\n"
    "Blank lines and lines starting with # are skipped; a PATH with spaces goes in double\n"
    "quotes. A question or dialog that comes up without an answer in the script is cancelled\n"
    "and its command fails. Publications still open at the end are closed without saving.\n"
    "\n"
    "  --events            tell every plug-in event as it is sent: \"event 9 before save as\"\n"
    "  --defaults FOLDER   keep the application defaults in FOLDER/defaults (read at start,\n"
    "                      written at the end when they changed; a damaged file is kept as\n"
    "                      FOLDER/defaults.damaged). Without it: $LCPUB_DEFAULTS, else\n"
    "                      $XDG_CONFIG_HOME/lcpub, else $HOME/.config/lcpub.\n"
    "\n"
    "Exit status: 0 every command succeeded, 1 a command failed (the message names its line)\n"
    "or lcpub could not start or write the defaults, 2 a wrong command line or script.\n";

// Hands back the exit status so that main() can report and leave in one statement. An empty reason
// leaves just the usage line.
int Usage(const std::string& why)
{
    if (!why.empty())
        std::cerr << "lcpub: " << why << "\n";
    std::cerr << "usage: lcpub [--events] [--defaults FOLDER] run SCRIPT (lcpub --help)\n";
    return kExitUsage;
}

// The folder of the defaults file when none is given: empty when there is no home folder.
std::string DefaultFolder()
{
    // Set but empty counts as not set. Unlike the two variables below, this one may hold a
    // relative path, which main() makes absolute.
    if (const char* own = std::getenv("LCPUB_DEFAULTS"); own && own[0] != '\0')
        return own;
    // A relative value is passed over rather than refused: with XDG_CONFIG_HOME=cfg and
    // HOME=/home/u the result is /home/u/.config/lcpub.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        return std::string(config) + "/lcpub";
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return std::string(home) + "/.config/lcpub";
    // main() takes the empty string as "no folder" and asks for --defaults.
    return {};
}

// An empty script is not a failure: it gives an empty text and true. When the file cannot be
// opened, *text keeps what it had.
bool ReadScript(const std::string& name, std::string* text)
{
    if (name == "-") {
        *text = std::string(std::istreambuf_iterator<char>(std::cin), {});
        return !std::cin.bad();
    }
    // Binary mode hands the line ends to ParseScript as they stand in the file, without conversion
    // on any platform.
    std::ifstream in(name, std::ios::binary);
    if (!in)
        return false;
    *text = std::string(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv)
{
    // The views point into argv, which lasts as long as main(). Operands are copied into strings
    // because ReadScript() takes one.
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    bool events = false;
    std::string folder;
    std::vector<std::string> operands;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Takes effect when the loop reaches it, so an earlier mistake wins: "--bogus --help"
        // exits 2 without the help, and "--defaults --help" takes "--help" as the folder.
        if (args[i] == "--help" || args[i] == "-h") {
            std::cout << kHelp;
            return 0;
        }
        if (args[i] == "--events") {
            events = true;
        } else if (args[i] == "--defaults") {
            // An empty folder is refused here because further down an empty string means that the
            // option was not given.
            if (i + 1 == args.size() || args[i + 1].empty())
                return Usage("--defaults needs a folder");
            // Steps over the value so that the loop does not read it again as an operand. When the
            // option is repeated, the last folder counts.
            folder = args[++i];
        } else if (args[i].size() > 1 && args[i].starts_with("-")) {
            // The length test above lets a lone "-" through as an operand, which ReadScript()
            // takes as standard input.
            return Usage("unknown option " + std::string(args[i]));
        } else {
            // Operands and options may come in any order: "run a.txt --events" works like
            // "--events run a.txt".
            operands.emplace_back(args[i]);
        }
    }
    if (operands.size() != 2 || operands[0] != "run")
        return Usage("");
    // The environment is consulted after the whole command line is read, and just when no folder
    // was given there.
    if (folder.empty())
        folder = DefaultFolder();
    if (folder.empty())
        return Usage("no folder for the defaults: give --defaults FOLDER");
    // With an error code, absolute() reports a failure here instead of throwing.
    std::error_code absolute;
    // Run in /home/u, the folder "a/../d" becomes /home/u/d/defaults. The dots are resolved in the
    // text alone, so the folder need not exist yet, and a symbolic link before ".." is not
    // followed.
    const std::string defaultsFile =
        (std::filesystem::absolute(folder, absolute) / "defaults").lexically_normal().string();
    // After an error the path would be the bare name "defaults", so the code is tested too. The
    // length must stay below kDefaultsPathSize, hence the limit less one in the message.
    if (absolute || defaultsFile.size() >= kDefaultsPathSize)
        return Usage("the defaults folder does not make a path of at most " +
                     std::to_string(kDefaultsPathSize - 1) + " bytes: " + folder);

    std::string text;
    if (!ReadScript(operands[1], &text)) {
        std::cerr << "lcpub: cannot read the script " << operands[1] << "\n";
        return kExitUsage;
    }
    // The whole script is parsed before the session starts: a mistake in its last line means that
    // not even the first command runs.
    std::vector<ScriptCommand> commands;
    ScriptError error;
    if (!ParseScript(text, &commands, &error)) {
        // Written as script:line: message, the form that editors can jump from.
        std::cerr << "lcpub: " << operands[1] << ":" << error.line << ": " << error.message
                  << "\n";
        return kExitUsage;
    }

    // What the user sees and the failures interleave as they happen, also through a pipe.
    std::cout << std::unitbuf;
    Session session(std::cout, std::cerr);
    // A session that did not start is left without Finish().
    if (!session.Start({.defaultsFile = defaultsFile, .events = events}))
        return kExitFailed;
    // Stays true for a script without commands, which then succeeds if Finish() does.
    bool ok = true;
    // The assignment in the condition is meant: it keeps the result for the exit status and ends
    // the loop at the first failure.
    for (const ScriptCommand& command : commands)
        if (!(ok = session.Run(command)))
            break;
    // Finish() runs after a failed command too. Its result is taken first because "ok &&
    // session.Finish()" would skip the call when ok is false.
    const bool finished = session.Finish();
    return ok && finished ? 0 : kExitFailed;
}
