// LCReload.add, an Addition of the tests: its item asks the command table to reload the
// Additions while it runs. Its value is set before the request and read after it; it answers
// 0 only when the value is still there, that is when it was not unloaded under itself.
#include "platform/plugmgr/AdditionSet.h"
#include "platform/plugmgr/ParamBlock.h"
#include "platform/plugmgr/PlugInterfaces.h"

#include <cstdint>

namespace {

constexpr std::uint32_t kMark = 7;

std::int32_t AskForReload(CIInterfaceManager* manager)
{
    void* object = nullptr;
    if (manager->GetInterface(kIfaceUtility, &object) != lc::kNoErr)
        return 7212;
    auto* utility = static_cast<UtilityIface*>(object);
    lc::ErrCode result = utility->SetAdditionValue(kMark);
    void* tableObject = nullptr;
    if (result == lc::kNoErr && manager->GetInterface(kIfaceCommandTable, &tableObject) == lc::kNoErr) {
        auto* table = static_cast<CmdTableIface*>(tableObject);
        CMDROW row{};
        XLCData params;
        const std::int32_t flags = 4;
        if (table->FindByName("reloadservices", &row) < 0)
            result = 7226;
        else if ((result = params.PutNextParm(kXLong, &flags, 0)) == lc::kNoErr)
            result = table->RunById(row.id, &params, nullptr);
        lc::IgnoreCode(manager->ReleaseInterface(kIfaceCommandTable, tableObject), "made here");
    }
    if (result == lc::kNoErr && utility->GetAdditionValue() != kMark)
        result = 7212;   // reloaded under the running Addition
    lc::IgnoreCode(manager->ReleaseInterface(kIfaceUtility, object), "made here");
    return result;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) extern const LCADDITIONDESC LCAdditionDescriptor;
const LCADDITIONDESC LCAdditionDescriptor = {kAdditionMagic, kAdditionAbi, 1, "LCReload",
                                             {"Reload the Additions"}};

__attribute__((visibility("default"))) std::int32_t LCAdditionMessage(
    std::int32_t message, void*, CIInterfaceManager* manager)
{
    if (!manager)
        return 7212;
    return message == kAddMsgRun ? AskForReload(manager) : 0;
}

}  // extern "C"
