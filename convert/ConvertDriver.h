// The single entry into publication conversion: ConvertFile picks the passes from the old
// store's version word (major in the high byte with bit 15 the variant flag, minor in the low
// byte), chains them through intermediate stores in the 5.0 and 6.0 layouts, and answers one
// code. The store library calls it (through the description's conversion callback) with the
// store it read from the file and a target made from the current description.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <cstdint>

// One pass: fills `target` from `source`; 0, kErrUserCancelled or the first store error.
using ConvertPass = lc::ErrCode (*)(HSTORE source, HSTORE target);

// The passes a run may chain: 4.x to 5.0, 5.x to 6.0, 6.0 (with and without the variant flag)
// to the current layout, and the plain 6.50 layout to the current one.
struct ConvertPasses {
    ConvertPass from4x;
    ConvertPass from5x;
    ConvertPass oldVariant;
    ConvertPass oldPlain;
    ConvertPass from60;
};

// The passes this build has; a pass not built answers kErrNotConvertible.
const ConvertPasses& BuiltConvertPasses();

// Registers the conversion table (store/Services.h) with ConvertFile. Called once at start-up.
[[nodiscard]] lc::ErrCode RegisterConvertServices();

// ConvertFile with the built passes.
[[nodiscard]] std::int16_t ConvertFile(HSTORE source, HSTORE target);

// The run itself, over the given passes:
// 1. a pending error of the source is shown (alert 6685 naming it) and the run goes on;
// 2. refused with kErrNotConvertible: major 6 or more with a minor above 50, 6.05, a major
//    below 4, a 4.x or 5.x store without the variant flag, and every version no pass takes
//    (a major of 7 or more, a plain 6.06-6.49): nothing is ever answered as converted that
//    was not;
// 3. a 4.x store goes through a 5.0-layout store, a 4.x or 5.x store through a 6.0-layout
//    store, then the 6.0 pass (variant or plain) or, for 6.50-6.59, the 6.50 pass fills the
//    target;
// 4. the first pass that fails ends the run with its code; every intermediate store made is
//    closed once.
[[nodiscard]] lc::ErrCode ConvertFileWith(const ConvertPasses& passes, HSTORE source,
                                          HSTORE target);
