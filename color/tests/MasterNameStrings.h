// The strings the master list's fixed entries are named by ("None", "Document master"),
// loaded into a test's resource module.
#pragma once

#include "color/MasterRecords.h"
#include "foundation/tests/ScopedResourceModule.h"

#include "platform/base/ErrCode.h"

namespace mastertest {

[[nodiscard]] inline lc::ErrCode LoadMasterNameStrings(lc::testres::ScopedResourceModule* module)
{
    lc::ResContent strings;
    strings.strings = {{0, kNoneMasterString, "None"},
                       {0, kDocumentMasterString, "Document master"}};
    return module->LoadContent(strings);
}

}  // namespace mastertest
