// The font-mapping table (FontMapServices, store/Services.h) over the font-mapping library:
// the store hands it the font names of a file written elsewhere and takes back, for each, the
// installed face to use -- the name itself when that face is installed, else the mapping's
// substitute.
//
//   if (lc::ErrCode err = RegisterFontMapServices(); err != lc::kNoErr) ... start-up ends ...
#pragma once

#include "platform/base/ErrCode.h"

[[nodiscard]] lc::ErrCode RegisterFontMapServices();
