// Opening the publications and templates named on the command line, and those a second start
// hands over (SingleInstance.h).
//
//   std::int16_t toolState = 1;
//   for (const std::string& path : GetStartupArguments())
//       OpenCommandLineFiles(&toolState, path.c_str());
#pragma once

#include <cstdint>

// Opens the file `path` names: the path made whole (MakeCommandLinePath: canonical, leading
// blanks skipped, the default extension added), a file spec of type "G65" (a path that gives
// no spec opens nothing), a template when the store library reads the file and its extension
// is "T65" (it then opens as an untitled copy), plug-in event 5 with {the file record's address, the
// template flag} (a nonzero answer opens nothing), OpenPub, and event 6 after a successful
// open. Around each event the current store is kept clean when it had nothing pending, so that
// what a listener does counts as unchanged. Failures end the attempt here; the open shows its
// own alerts. A null path or tool state opens nothing.
void OpenCommandLineFiles(std::int16_t* toolState, const char* path);
