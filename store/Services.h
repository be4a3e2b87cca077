// The tables of services through which store/ reaches the folders above it, and the
// font-mapping library that is not built yet. store/ may not link any of them.
//
// The convention, the one way every service between the floors works:
//   1. One table per providing folder: a struct of function pointers named for that folder
//      (TextServices for text/, ToolsServices for tools/, ...). Each operation sits in exactly
//      one table, the one of the folder that owns it.
//   2. One registration call per table, RegisterServices(table), made by that folder at
//      start-up. It copies the table; a table with a null entry is refused with kErrRefused
//      and the registration stays as it was, so a registered table is always complete.
//   3. A caller in store/ asks for the table where it needs it, with GetServices(&table),
//      before it changes anything. A table not registered answers kErrServiceMissing (through
//      lc::Fail) and the caller hands that code back. Nothing stands in silently for a missing
//      folder; where an operation defines what happens without its service, its header says
//      so (a font mapping that cannot run leaves the names as they are).
//   4. ListUnregisteredServices() names every entry of every table not registered. Start-up
//      requires it to name nothing of a folder the program is built with.
//   5. Inside store/ calls are direct; a table is never a way round a call within one folder.
//
//   // In tools/, at start-up:
//   ToolsServices tools{};
//   tools.invalSegment = &InvalSegment;   // ... and every other entry
//   if (lc::ErrCode err = RegisterServices(tools); err != lc::kNoErr) return err;
//
//   // In store/, where the service is needed:
//   const ToolsServices* tools = nullptr;
//   if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr) return err;
//   tools->invalSegment(seg);
//
// Registration is process-wide and meant for start-up, shutdown and tests, not for concurrent
// use.
//
// Each table has its own header in store/services/ (its struct and its RegisterServices and
// GetServices), and what they share is store/services/ServiceRegistry.h: include only the
// tables a file uses. This header includes every table, in the order the registry walks them
// (ListUnregisteredServices, ListRegisteredServices); a table added goes into the registry
// (store/Services.cpp) and into this list at the same place.
#pragma once

// clang-format off
#include "store/services/TextServices.h"
#include "store/services/ViewServices.h"
#include "store/services/ShellServices.h"
#include "store/services/ToolsServices.h"
#include "store/services/EditServices.h"
#include "store/services/PaletteServices.h"
#include "store/services/ColorServices.h"
#include "store/services/DialogsServices.h"
#include "store/services/PostScriptServices.h"
#include "store/services/ExchangeServices.h"
#include "store/services/HyperlinkServices.h"
#include "store/services/ConvertServices.h"
#include "store/services/StoryServices.h"
#include "store/services/StoryEditorServices.h"
#include "store/services/ComposeServices.h"
#include "store/services/LinkServices.h"
#include "store/services/PluginServices.h"
#include "store/services/PrintServices.h"
#include "store/services/FontMapServices.h"
#include "store/services/ServiceRegistry.h"
// clang-format on
