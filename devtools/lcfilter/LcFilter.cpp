/*
 * Runs an image filter library over a picture from the command line, or prints what the library
 * declares about itself. RunCommand picks the branch by the first argument. A run parses its
 * options, connects the display if a dialog is wanted, opens the library, gathers the parameter
 * values, reads the picture, calls RunFilter and writes the result. A failing step prints its
 * reason to err and returns an exit code at once, so later steps can rely on the earlier ones. The
 * random generator, the modal log and the modal responders are shared with the filter through the
 * platform code, which makes the order of those steps matter.
 */
#include "devtools/lcfilter/LcFilter.h"

#include "platform/base/CodePage.h"
#include "platform/crt/Rand.h"
#include "platform/filterhost/FilterHost.h"
#include "platform/image/ImageFile.h"
#include "platform/win/Clock.h"
#include "platform/win/Dialog.h"
#include "platform/win/Input.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Messages.h"
#include "platform/win/ModalResponder.h"
#if LC_LCFILTER_HAS_PRESENTER
#include "platform/win/Presenter.h"
#endif
#include "platform/win/Window.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <sstream>
#include <thread>

namespace lc::lcfilter {

namespace {

using namespace lc::filterhost;

constexpr const char* kUsage =
    "usage: lcfilter run lib<name>.so --in a.png --out b.png [--set KEY=VALUE ...] [--seed N]\n"
    "                [--record f.json | --replay f.json] [--dialog] [--fg R,G,B] [--bg R,G,B]\n"
    "                [--rect top,left,bottom,right] [--max-space BYTES] [--time]\n"
    "       lcfilter info lib<name>.so\n"
    "The output's format follows the extension of its name, in any case.\n";

// What the command line of a run asked for. An empty in, out, record or replay means the option
// was not given, so an empty argument counts as a missing one. Most of options is filled by the
// parser; Run adds the playback values before it passes them to RunFilter.
struct RunArgs {
    std::string library;
    std::string in;
    std::string out;
    std::vector<std::string> settings;
    // Kept apart from seed because 0 is a valid seed. Without --seed the generator is not seeded
    // here at all, and the default of 1 below goes unused.
    bool hasSeed = false;
    unsigned seed = 1;
    std::string record;
    std::string replay;
    bool time = false;
    RunOptions options;
};

// Returns the exit code so that a caller can report and leave in one statement.
int Usage(std::ostream& err, const std::string& why)
{
    err << "lcfilter: " << why << "\n" << kUsage;
    return kExitUsage;
}

// Accepts a decimal number only if it takes up the whole text and lies in min..max, both ends
// included. On failure *out keeps its old value.
bool ParseLong(const std::string& text, long long min, long long max, long long* out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would make a good number look out of range.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // Comparing end with the full size refuses trailing characters, as in "12abc", and also a NUL
    // inside the string, where strtoll stops early.
    if (errno != 0 || end != text.c_str() + text.size() || value < min || value > max)
        return false;
    *out = value;
    return true;
}

// "a,b,c" into `count` numbers of min..max.
bool ParseList(const std::string& text, std::size_t count, long long min, long long max,
               std::vector<long long>* out)
{
    std::vector<long long> values;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, ',')) {
        long long value = 0;
        if (!ParseLong(part, min, max, &value))
            return false;
        values.push_back(value);
    }
    // getline gives no empty part after a final comma, so "1,2,3," would pass as three numbers
    // without the second test. An empty part in the middle, as in "1,,3", has already failed in
    // ParseLong.
    if (values.size() != count || (!text.empty() && text.back() == ','))
        return false;
    *out = std::move(values);
    return true;
}

// Writes the three bytes only after the whole list has parsed, so a refused colour leaves the
// earlier one in place. The range 0..255 makes the narrowing exact.
bool ParseColour(const std::string& text, std::uint8_t out[3])
{
    std::vector<long long> values;
    if (!ParseList(text, 3, 0, 255, &values))
        return false;
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<std::uint8_t>(values[static_cast<std::size_t>(i)]);
    return true;
}

// args[0] is the word run itself and args[1] the library, so options start at index 2 and may come
// in any order. A repeated option replaces its earlier value, except --set, whose values add up in
// the order given.
int ParseRunArgs(const std::vector<std::string>& args, RunArgs* run, std::ostream& err)
{
    if (args.size() < 2)
        return Usage(err, "run needs a library");
    run->library = args[1];
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string& option = args[i];
        // Takes the argument after the option and moves i onto it, so that the loop's own step
        // goes to the next option. With --seed at index 4 and 7 at index 5, i ends at 5 and the
        // loop continues at 6. It returns false when the option is the last argument.
        auto value = [&](std::string* out) {
            if (i + 1 >= args.size())
                return false;
            *out = args[++i];
            return true;
        };
        std::string text;
        if (option == "--dialog") {
            run->options.showDialog = true;
        } else if (option == "--time") {
            run->time = true;
        } else if (option == "--in") {
            if (!value(&run->in))
                return Usage(err, "--in needs a file");
        } else if (option == "--out") {
            if (!value(&run->out))
                return Usage(err, "--out needs a file");
        } else if (option == "--set") {
            if (!value(&text))
                return Usage(err, "--set needs KEY=VALUE");
            run->settings.push_back(text);
        } else if (option == "--seed") {
            long long seed = 0;
            if (!value(&text) || !ParseLong(text, 0, 4294967295LL, &seed))
                return Usage(err, "--seed needs a number 0..4294967295");
            run->hasSeed = true;
            run->seed = static_cast<unsigned>(seed);
        } else if (option == "--record") {
            if (!value(&run->record))
                return Usage(err, "--record needs a file");
        } else if (option == "--replay") {
            if (!value(&run->replay))
                return Usage(err, "--replay needs a file");
        } else if (option == "--fg" || option == "--bg") {
            // Points straight into the options, so one branch serves both colours and ParseColour
            // fills the chosen one in place.
            std::uint8_t* colour =
                option == "--fg" ? run->options.foreground : run->options.background;
            if (!value(&text) || !ParseColour(text, colour))
                return Usage(err, option + " needs R,G,B with each 0..255");
        } else if (option == "--rect") {
            std::vector<long long> v;
            // 32767 is the largest value of std::int16_t, so the casts below lose nothing.
            if (!value(&text) || !ParseList(text, 4, 0, 32767, &v))
                return Usage(err, "--rect needs top,left,bottom,right with each 0..32767");
            run->options.hasSelection = true;
            run->options.selection = lc::filter::FilterRect{
                static_cast<std::int16_t>(v[0]), static_cast<std::int16_t>(v[1]),
                static_cast<std::int16_t>(v[2]), static_cast<std::int16_t>(v[3])};
        } else if (option == "--max-space") {
            long long bytes = 0;
            if (!value(&text) || !ParseLong(text, 1, 2147483647LL, &bytes))
                return Usage(err, "--max-space needs a byte count 1..2147483647");
            run->options.maxSpace = static_cast<std::int32_t>(bytes);
        } else {
            return Usage(err, "unknown option " + option);
        }
    }
    // Only after the loop is it known what was left out, as the options have no fixed order.
    if (run->in.empty() || run->out.empty())
        return Usage(err, "run needs --in and --out");
    if (!run->record.empty() && !run->replay.empty())
        return Usage(err, "--record and --replay do not go together");
    return kExitOk;
}

// The steady clock never goes back, so a change of the system time during a run cannot give a
// negative duration.
double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string SecondsText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

// An empty file is read as an empty text and counts as success: inserting nothing sets the fail
// bit of the string stream, not that of the file.
bool ReadFile(const std::string& path, std::string* out)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream text;
    text << file.rdbuf();
    *out = text.str();
    return !file.bad();
}

bool WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    // Closing comes before the state is tested because buffered text may reach the disk only now;
    // a full disk would otherwise go unnoticed.
    file.close();
    return static_cast<bool>(file);
}

// The parameters dialog on the display, modal for the user: its messages run until OK, Cancel or
// the window manager's close ends it (EndDialog hides it), or the display goes away (WM_QUIT,
// which is passed on and cancels). The live preview draws from the shared random generator, so
// a seed given restarts it once the dialog is done: the effect over the image is the same as a
// run given the picked values with --set.
LRESULT LetTheUserAnswer(const lc::win::ModalCall& call, bool hasSeed, unsigned seed)
{
    // The owner in the call is taken as the dialog itself: it is the window whose closing ends the
    // loop.
    const HWND dialog = call.owner;
    MSG msg;
    // Looked at again after each message, since any of them may have hidden or destroyed the
    // dialog.
    while (IsWindow(dialog) && IsWindowVisible(dialog)) {
        const BOOL got = GetMessageA(&msg, 0, 0, 0);
        if (got <= 0) {
            // GetMessageA returns 0 for WM_QUIT and -1 for an error. Only the quit is posted
            // again, for the message loops further out, which would not see it once it was taken
            // here.
            if (got == 0)
                PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // Message filter hooks see the message first, as in a system dialog loop; one they have
        // handled must go no further.
        if (CallMsgFilterA(&msg, MSGF_DIALOGBOX))
            continue;
        // Handles the dialog's keyboard moves, such as Tab between controls. A message it has
        // processed must not be dispatched a second time.
        if (!IsDialogMessageA(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // Has to follow the loop: Run seeds before RunFilter, but the preview has drawn numbers since
    // then.
    if (hasSeed)
        CrtSrand(seed);
    return IDCANCEL;
}

// Loops that poll the pointer while a button is held (a slider's drag) run the idle driver
// between their looks: while a button is down the display's events are handled and the loop
// goes on; otherwise there is nothing to do and the waiting loop waits on the display itself.
bool FollowTheDisplayWhileAButtonIsHeld()
{
#if LC_LCFILTER_HAS_PRESENTER
    if (!lc::win::IsPresenting())
        return false;
    // The top bit tells that the button is down now. The mask leaves out the low bit, which can be
    // set by a press that is already over.
    const bool held = (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0 ||
                      (GetAsyncKeyState(VK_RBUTTON) & 0x8000) != 0;
    if (!held)
        return false;
    // The short pause keeps a polling loop from taking up a whole processor core while the button
    // is down.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    lc::win::PresenterFlush();
    return true;
#else
    return false;
#endif
}

// While a --dialog run lasts, the display is connected.
class Presenting {
public:
#if LC_LCFILTER_HAS_PRESENTER
    Presenting() : m_started(lc::win::StartPresenter())
    {
        // The idle driver is installed only on a started presenter, and the destructor undoes both
        // under the same condition.
        if (m_started)
            lc::win::SetIdleDriver(FollowTheDisplayWhileAButtonIsHeld);
    }
#else
    Presenting() : m_started(false) {}
#endif
    // A copy would stop the presenter a second time when it was destroyed.
    Presenting(const Presenting&) = delete;
    Presenting& operator=(const Presenting&) = delete;
    ~Presenting()
    {
#if LC_LCFILTER_HAS_PRESENTER
        if (m_started) {
            // Taken away before the presenter stops, so that no waiting loop calls the driver
            // while the display is being shut down.
            lc::win::SetIdleDriver({});
            lc::win::StopPresenter();
        }
#endif
    }
    bool Started() const { return m_started; }

private:
    bool m_started;
};

// Opens the library for both commands. A failure is printed with the host's own reason and becomes
// kExitUsage; the library pointer is then not to be used.
int OpenLibrary(const std::string& path, std::unique_ptr<FilterLibrary>* library, std::ostream& err)
{
    std::string why;
    if (FilterLibrary::Open(path, library, &why) != kNoErr) {
        err << "lcfilter: " << why << "\n";
        return kExitUsage;
    }
    return kExitOk;
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    RunArgs run;
    if (int code = ParseRunArgs(args, &run, err); code != kExitOk)
        return code;
    // A name that says no format is refused before the filter does any work for nothing.
    if (lc::image::CheckImageFileName(run.out) != lc::kNoErr) {
        err << "lcfilter: " << lc::image::LastImageError() << "\n";
        return kExitUsage;
    }
    // --dialog is for a person at a display; without one nobody could answer the dialog.
    std::unique_ptr<Presenting> presenting;
    if (run.options.showDialog) {
        // Held by a pointer declared outside this block, so the display stays connected until Run
        // returns. As it is declared before the library, the library is released first.
        presenting = std::make_unique<Presenting>();
        if (!presenting->Started()) {
            // An unset and an empty DISPLAY give the same message; otherwise the name that failed
            // is shown.
            const char* display = std::getenv("DISPLAY");
            err << "lcfilter: --dialog shows the filter's dialog on an X display, and "
                << (display == nullptr || *display == '\0'
                        ? std::string("DISPLAY is not set")
                        : "the display " + std::string(display) + " could not be opened")
                << "\n";
            return kExitUsage;
        }
        // Pushed once the display is known to work and before the filter runs. The seed is
        // captured by value, so the responder does not refer to run, which ends with this
        // function.
        lc::win::PushModalResponder(lc::win::ModalKind::Dialog,
                                    [hasSeed = run.hasSeed, seed = run.seed](
                                        const lc::win::ModalCall& call) -> LRESULT {
                                        return LetTheUserAnswer(call, hasSeed, seed);
                                    });
    }
    std::unique_ptr<FilterLibrary> library;
    if (int code = OpenLibrary(run.library, &library, err); code != kExitOk)
        return code;

    // Replayed values are loaded first and --set adds to the same playback afterwards, so the two
    // options can be used together.
    if (!run.replay.empty()) {
        std::string json, why;
        if (!ReadFile(run.replay, &json)) {
            err << "lcfilter: cannot read " << run.replay << "\n";
            return kExitUsage;
        }
        if (DescriptorFromJson(json, &run.options.playback, &why) != kNoErr) {
            err << "lcfilter: " << run.replay << ": " << why << "\n";
            return kExitUsage;
        }
        run.options.hasPlayback = true;
    }
    if (!run.settings.empty()) {
        std::string why;
        if (AddSettings(library->Aete(), run.settings, &run.options.playback, &why) != kNoErr) {
            err << "lcfilter: " << why << "\n";
            return kExitUsage;
        }
        run.options.hasPlayback = true;
    }

    // platform/image's messages name the file already.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point readStart = Clock::now();
    // The library is opened before the picture is read because the read options depend on its
    // declared properties and on the background colour.
    lc::image::Image source;
    if (lc::image::ReadImageFile(run.in, ImageReadOptions(library->Pipl(), run.options.background),
                                 &source) != kNoErr) {
        err << "lcfilter: " << lc::image::LastImageError() << "\n";
        return kExitUsage;
    }
    const double readSeconds = SecondsSince(readStart);
    // Seeded right before the effect, so that nothing done while opening the library or reading
    // the picture can shift the sequence the filter draws from.
    if (run.hasSeed)
        CrtSrand(run.seed);

    // The log may already hold entries. With 2 before the run and 3 after it, only the one at
    // index 2 is printed.
    const std::size_t logged = lc::win::ModalLog().size();
    lc::image::Image destination;
    RunResult result;
    const Clock::time_point effectStart = Clock::now();
    const ErrCode status = RunFilter(*library, source, run.options, &destination, &result);
    const double effectSeconds = SecondsSince(effectStart);
    // Printed before the status is looked at, so what the filter showed is also seen when the run
    // failed.
    const std::vector<std::string> log = lc::win::ModalLog();
    for (std::size_t i = logged; i < log.size(); ++i)
        err << "lcfilter: the filter showed: " << log[i] << "\n";
    if (status != kNoErr) {
        err << "lcfilter: " << result.error << "\n";
        // Of the errors that RunFilter itself returns, these two are put down to the filter and
        // get their own exit code; the others share kExitUsage with bad arguments and unreadable
        // files.
        const bool filterFault = status == kErrFilterTooManyCalls || status == kErrFilterBadRequest;
        return filterFault ? kExitFilterFailed : kExitUsage;
    }
    // The run can go through in the host while the filter still answers with something other than
    // OK. No output is written in that case.
    if (result.result != lc::filter::kFilterResultOk) {
        err << "lcfilter: the filter answered " << result.result << ": "
            << ResultMeaning(result.result) << "\n";
        return kExitFilterFailed;
    }
    const Clock::time_point writeStart = Clock::now();
    if (lc::image::WriteImageFile(run.out, destination) != kNoErr) {
        err << "lcfilter: " << lc::image::LastImageError() << "\n";
        return kExitUsage;
    }
    const double writeSeconds = SecondsSince(writeStart);
    if (!run.record.empty()) {
        // A filter that recorded nothing gives a warning only: the file is still written and the
        // exit code stays kExitOk.
        if (!result.hasRecorded)
            err << "lcfilter: the filter recorded no values; " << run.record
                << " holds none\n";
        // The picture has been written by now, so a failure here returns kExitUsage with the
        // output file in place.
        if (!WriteFile(run.record, DescriptorToJson(result.recorded))) {
            err << "lcfilter: cannot write " << run.record << "\n";
            return kExitUsage;
        }
    }
    out << "lcfilter: " << run.out << " written (" << destination.width << " x "
        << destination.height << ", " << result.continueCalls << " continue calls)\n";
    if (run.time) {
        // The effect's time is the whole run through the host, its copies of the requested
        // rectangles included, without reading or writing the files.
        const double megapixels =
            static_cast<double>(source.width) * static_cast<double>(source.height) / 1e6;
        // The test avoids a division by zero when the clock shows no time passed. A picture of
        // 2000 x 1500 is 3 megapixels; in 0.5 seconds that prints as 6.0.
        const double rate = effectSeconds > 0 ? megapixels / effectSeconds : 0;
        char rateText[32];
        std::snprintf(rateText, sizeof rateText, "%.1f", rate);
        out << "lcfilter: seconds: read " << SecondsText(readSeconds) << ", effect "
            << SecondsText(effectSeconds) << " (" << rateText << " megapixels/s), write "
            << SecondsText(writeSeconds) << "\n";
    }
    return kExitOk;
}

// The numbers come in the order that the heading printed by Info names them.
std::string CaseText(const FilterCase& c)
{
    return std::to_string(c.inputHandling) + " " + std::to_string(c.outputHandling) + " " +
           std::to_string(c.flags1) + " " + std::to_string(c.flags2);
}

// Prints the library's declarations without running the filter. Parts a library does not declare
// are left out and are no error.
int Info(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    // The count includes the word info itself.
    if (args.size() != 2)
        return Usage(err, "info needs exactly one library");
    std::unique_ptr<FilterLibrary> library;
    if (int code = OpenLibrary(args[1], &library, err); code != kExitOk)
        return code;
    const PiplInfo& pipl = library->Pipl();
    out << "library: " << library->Path() << "\n";
    out << "name: " << FilterTextToUtf8(pipl.name) << "\n";
    out << "category: " << FilterTextToUtf8(pipl.category) << "\n";
    // The upper 16 bits of the version go before the dot and the lower 16 after it: 0x00040001
    // prints as 4.1.
    out << "kind: " << FourCcText(pipl.kind) << ", interface " << (pipl.version >> 16) << "."
        << (pipl.version & 0xFFFF) << "\n";
    out << "entry: " << pipl.entryName << "\n";
    out << "modes:";
    // The modes are separate bits, so one library may print several of them on the line.
    if (pipl.modes & kPiplModeGrey)
        out << " grey";
    if (pipl.modes & kPiplModeRgb)
        out << " RGB";
    if (pipl.modes & kPiplModeCmyk)
        out << " CMYK";
    out << "\n";
    if (pipl.hasCases) {
        // The position in pipl.cases picks the name, so the order here must stay that of the
        // cases. The seven names cover indices 0 to 6.
        static const char* const kCaseNames[] = {
            "flat image, no selection",          "flat image with selection",
            "floating selection",                "editable transparency, no selection",
            "editable transparency with selection", "preserved transparency, no selection",
            "preserved transparency with selection"};
        out << "cases (input, output, flags 1, flags 2):\n";
        for (std::size_t i = 0; i < pipl.cases.size(); ++i)
            out << "  " << kCaseNames[i] << ": " << CaseText(pipl.cases[i]) << "\n";
    }
    if (pipl.hasTerminology)
        out << "event: " << FourCcText(pipl.eventClass) << " " << FourCcText(pipl.eventCode)
            << ", terminology " << pipl.terminologyId << "\n";
    // Without this resource there are no parameters to list, and the information printed so far is
    // a complete answer.
    if (!library->HasAete())
        return kExitOk;
    const AeteInfo& aete = library->Aete();
    out << "parameters (--set KEY=VALUE):\n";
    for (const AeteParameter& parameter : aete.parameters) {
        out << "  '" << FourCcText(parameter.key) << "' " << FourCcText(parameter.type) << " \""
            << FilterTextToUtf8(parameter.name) << "\"";
        // An enumerated parameter carries the enumeration's code as its type. For other types the
        // lookup gives null and the line ends after the name.
        if (const AeteEnumeration* enumeration = aete.FindEnumeration(parameter.type)) {
            out << ":";
            // Each value is printed with its index, code and name, with a comma before all but the
            // first.
            for (std::size_t i = 0; i < enumeration->values.size(); ++i)
                out << (i ? "," : "") << " " << i << " '"
                    << FourCcText(enumeration->values[i].value) << "' \""
                    << FilterTextToUtf8(enumeration->values[i].name) << "\"";
        }
        out << "\n";
    }
    return kExitOk;
}

}  // namespace

int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    // The filters' texts are in their own code page; a host of theirs runs with it as the system
    // code page, so that the message boxes and dialogs they show read as written.
    SetSystemCodePage(kFilterTextCodePage);
    if (args.empty())
        return Usage(err, "no command");
    // The whole list is passed on, command word included, which is why both commands look for the
    // library at index 1.
    if (args[0] == "run")
        return Run(args, out, err);
    if (args[0] == "info")
        return Info(args, out, err);
    // Help that was asked for goes to out with kExitOk; the same text after a mistake goes to err
    // with kExitUsage.
    if (args[0] == "--help" || args[0] == "-h") {
        out << kUsage;
        return kExitOk;
    }
    return Usage(err, "unknown command " + args[0]);
}

}  // namespace lc::lcfilter
