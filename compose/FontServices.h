// What the font machinery hands the rest of the program: its entries of the compose table
// (releasing a publication's fonts, checking the font list, adding style records) and the
// font-list lookup the double-byte helpers ask for a font's character set.
//
//   if (lc::ErrCode err = RegisterFontServices(); err != lc::kNoErr) ... start-up ends ...
//   ...
//   DestroyFontCaches();   // shutdown (FontCache.h)
#pragma once

#include "platform/base/ErrCode.h"

// Copies the registered compose table (or the neutral one when none is registered), sets the
// font entries (releaseFont, checkFontList, addStyleRecord) and registers it; installs the
// font-list character-set lookup. The table's other entries are left as they were.
[[nodiscard]] lc::ErrCode RegisterFontServices();
