// The start-up hooks as the program runs: the shell's own start-up checks, resource library,
// single instance, command-line files, start-up resources, services and splash put into the
// hook table (StartupHooks.h) in place of its defaults. The program entry installs them before
// the application runs; tests that start an application in-process keep the defaults, or
// install these to start as the program does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Fills the hook table and the application-service hooks with the shell's functions, and
// keeps `arguments` (the command line after the program's name) for the single-instance
// hand-over and the command-line files.
void InstallProgramHooks(std::vector<std::string> arguments);
// The text selection commands of the layout view.
void InstallTextSelectHooks();

// What the program does whenever its loop would wait for input (InstallProgramHooks installs
// it as the idle driver): second starts are served. A driver of the program that installs its
// own idle driver calls this one from it. Answers false: nothing more will come of it.
bool ProgramIdleTurn();

// When nothing more will come: asks the main window to close, once for each main window, as
// the user closing it would (the orderly end: placement and defaults written). True when it
// asked, false when there is nothing (more) to ask.
bool CloseMainWindowWhenIdle();
