// Complete service tables whose entries do nothing, for tests of store/ and of the folders
// above it that need the other folders to be there without watching what is asked of them.
// A test that watches copies one, replaces the entries it watches and registers it:
//
//   ToolsServices tools = servicetest::QuietTools();
//   tools.invalSegment = [](const SEGMENT*) { ++Log().redrawn; };
//   ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
#pragma once

#include "store/Services.h"

namespace servicetest {

// The tables of the folders that are built, without them: for the tests of store/, which may
// not link them.
// Clears the three spec areas; no style list to rebind.
TextServices QuietText();
// rgbTo8Bit writes four zero bytes; no colours to release. A colour engine that can be used and
// changes nothing (no inks, no values, no profiles); the colour settings are the last block
// installed, kept as it is (empty after RegisterQuietServices); a colour array is the names of
// the colour list (BuildColorNameArray); no palette shows anything.
ColorServices QuietColor();
// Print fields left as read; the target device names left as they are. No defaults file: both
// paths are refused (kErrRefused). No file dialog: each ends as cancelled.
DialogsServices QuietDialogs();
// Ink defaults of 0.
PostScriptServices QuietPostScript();
// Fields left as read, no link mode, no object pool (every pool step succeeds).
ExchangeServices QuietExchange();
// No printers: the list cannot be built (16385).
PrintServices QuietPrint();

// The neutral tables of the folders not built (store/NeutralServices.h), with what the tests
// need of their own:
// - the shell counts one open publication (the test's);
ShellServices QuietShell();
// - the tool state is always 6 (a publication open, the pointer tool);
ToolsServices QuietTools();
// - the document state is saved and loaded as the palettes folder does, without palettes;
PaletteServices QuietPalettes();
// - text blocks recompose with nothing to lay out (kNoErr).
ComposeServices QuietCompose();
// The others are the neutral tables as they are.
ViewServices QuietView();
EditServices QuietEdit();
HyperlinkServices QuietHyperlinks();
ConvertServices QuietConvert();
StoryServices QuietStories();
StoryEditorServices QuietStoryEditor();
LinkServices QuietLinks();
PluginServices QuietPlugins();
FontMapServices QuietFontMap();

// Drops every registration, then registers a quiet table for every folder.
void RegisterQuietServices();

}  // namespace servicetest
