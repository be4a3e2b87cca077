// The service tables of every folder this build has, registered in one call: the text model
// and its stories, colour, the dialogs, PostScript, exchange, print, the story editor's
// linguistic modules, text editing, composition (rule sets, fonts, recomposition, the font
// mapping), the page view, the tools and the palettes. The program and the developer tools all register
// the same list, so that a folder added to the build is registered everywhere at once.
//
//   if (lc::ErrCode err = RegisterBuiltFolderServices(); err != lc::kNoErr) ... start-up ends ...
#pragma once

#include "platform/base/ErrCode.h"

#include <vector>

// Registers each folder's table in turn; the first failure's code, the tables before it
// staying registered.
[[nodiscard]] lc::ErrCode RegisterBuiltFolderServices();

struct SEGMENT;
struct DependentFileName;
// The dependent files of a placed illustration as the PostScript renderer lists them, each
// looked for in the current publication's folder: the links manager's lister.
void ListRendererDependentFiles(const SEGMENT& holder, std::vector<DependentFileName>* out);
