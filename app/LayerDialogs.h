// The layer dialogs: layer options (102, one LAYERREC), options of several layers (103), delete
// layers (104) and the unused-layer question and report (105), and the colour chooser the two
// options dialogs open for a custom layer colour.
//
// The layer commands (store/LayerCommands.h) run them through the shell's runLayerDialog,
// which is RunLayerDialog below; the procedures fill their items from the command's record and
// write the user's choices back into it on OK.
//
//   InstallLayerDialogs();                                 // at start-up
//   std::int16_t button = RunLayerDialog(kLayerOptionsDialog, &layer);   // 1 OK, 2 Cancel
#pragma once

#include "app/framework/DialogRunner.h"
#include "store/Layers.h"

#include <cstdint>

// Items of the options dialogs beside those of store/LayerCommands.h: the colour sample.
inline constexpr int kLayerItemColorSample = 10;
// Items of dialog 105: the question (a format with the layer's name), the report (a format
// with the number of layers deleted) and the button that closes the report.
inline constexpr int kUnusedItemQuestion = 10;
inline constexpr int kUnusedItemReport = 11;
inline constexpr int kUnusedItemClose = 12;

// Installs the procedures of dialogs 102-105.
void InstallLayerDialogs();

// Runs layer dialog `id` on its record: 1 for OK, 2 for Cancel (and for a dialog that cannot be
// shown); dialog 105 asking answers the button it was ended with (2 delete, 3 delete all,
// 4 stop, 1 keep).
std::int16_t RunLayerDialog(std::int16_t id, void* record);

// The colour chooser over `context`'s dialog, starting at `current`, its custom colours the
// first 16 colours of the layer colour table. True with the chosen colour in *out for OK.
bool ChooseLayerColor(DialogContext* context, const LayerRGB& current, LayerRGB* out);
