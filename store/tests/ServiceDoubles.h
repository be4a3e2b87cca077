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

// Clears the three spec areas; no style list to rebind.
TextServices QuietText();
// A half-scale word of 0; no layout view in front; no rulers to set units on.
ViewServices QuietView();
// Shows no alert and no progress; nothing is ever cancelled. No Window-menu id (0) and no
// print and tiling words.
ShellServices QuietShell();
// Tool state 6 (a publication open, the pointer tool), nothing redrawn or wrapped, no
// transformed bounds (getSegBounds answers false), polygons keep their size, no column guides.
ToolsServices QuietTools();
// Nothing selected, no clipboard lists (0). No story range can be marked for recomposition
// (kErrServiceMissing), as without text editing.
EditServices QuietEdit();
// The document state is saved and loaded as the palettes folder does, without palettes. No
// style is selected in the style list (-6), which takes no selection or flag change
// (kErrServiceMissing). No control palette to set units on.
PaletteServices QuietPalettes();
// rgbTo8Bit writes four zero bytes; no colours to release. A colour engine that can be used and
// changes nothing (no inks, no values, no profiles); the colour settings are the last block
// installed, kept as it is (empty after RegisterQuietServices); a colour array is the names of
// the colour list (BuildColorNameArray); no palette shows anything.
ColorServices QuietColor();
// Print fields left as read; the target device names left as they are. No defaults file: both
// paths are refused (kErrRefused).
DialogsServices QuietDialogs();
// Ink defaults of 0.
PostScriptServices QuietPostScript();
// Fields left as read, no link mode, no object pool (every pool step succeeds).
ExchangeServices QuietExchange();
// No navigation history and no link list (0).
HyperlinkServices QuietHyperlinks();
// No conversion: kErrCallbackInert.
ConvertServices QuietConvert();
// Every story has one block; removing text reports the story's last block gone. No story is
// open as the current one (-1), dropping and rebinding a publication's stories succeed, and
// no selection's specifications can be read (kErrServiceMissing); no selection differs from
// its style.
StoryServices QuietStories();
// No story editor is active.
StoryEditorServices QuietStoryEditor();
// No rule set is installed.
ComposeServices QuietCompose();
// Links are created with id -1; images release their data reference (set to -1).
LinkServices QuietLinks();
PluginServices QuietPlugins();
// No printers: the list cannot be built (16385).
PrintServices QuietPrint();
// A mapping that cannot open its context (kErrRefused): names stay as they are.
FontMapServices QuietFontMap();

// Drops every registration, then registers a quiet table for every folder.
void RegisterQuietServices();

}  // namespace servicetest
