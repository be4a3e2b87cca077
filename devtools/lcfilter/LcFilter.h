// The filter host's command line:
//   lcfilter run lib<name>.so --in a.png --out b.png [--set KEY=VALUE ...] [--seed N]
//            [--record f.json | --replay f.json] [--dialog] [--fg R,G,B] [--bg R,G,B]
//            [--rect top,left,bottom,right] [--max-space BYTES] [--time]
//   lcfilter info lib<name>.so
// The output's format follows the extension of its name (any case); a name of no known format
// is refused before the filter runs. --time adds a line with the seconds of reading, of the
// effect (the whole run through the host, without the files) and of writing.
// --dialog shows the filter's parameters dialog on the X display (DISPLAY), modal for the user,
// with its live preview; OK runs the effect over the whole image with the values picked there
// (--set and --replay values fill the dialog first; --seed restarts the random generator again
// once the dialog is done, as its preview draws from it). Without a display it is refused with
// kExitUsage before the filter is called.
// Exit codes: kExitOk, kExitFilterFailed (the filter's result was nonzero, or the host had to
// stop a filter that misbehaved), kExitUsage (usage, input and output errors).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace lc::lcfilter {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFilterFailed = 1;
inline constexpr int kExitUsage = 2;

// Runs the command with `args` (without the program name), writing reports to `out` and
// errors to `err`; answers the exit code.
int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace lc::lcfilter
