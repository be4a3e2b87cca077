// LCSample.add, the Addition built with the program: its first menu item makes a new
// publication through the command table, of 2 + N pages on its Nth run (the count kept as its
// Addition value through the utility interface, in a block of the utility's memory); its
// second offers the named interface "LCSample.Counter", whose value is that count.
#include "platform/plugmgr/AdditionSet.h"
#include "platform/plugmgr/ParamBlock.h"
#include "platform/plugmgr/PlugInterfaces.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr std::int16_t kCmdNew = 222;
constexpr char kCounterName[] = "LCSample.Counter";

std::int32_t MakePublication(CIInterfaceManager* manager)
{
    void* object = nullptr;
    if (manager->GetInterface(kIfaceUtility, &object) != lc::kNoErr)
        return 7212;
    auto* utility = static_cast<UtilityIface*>(object);
    if (utility->GetInterfaceVersion() != kUtilityVersion) {
        lc::IgnoreCode(manager->ReleaseInterface(kIfaceUtility, object), "made here");
        return 7212;
    }
    auto* count = static_cast<std::uint32_t*>(utility->AllocMemory(sizeof(std::uint32_t)));
    if (!count) {
        lc::IgnoreCode(manager->ReleaseInterface(kIfaceUtility, object), "made here");
        return 7208;
    }
    *count = utility->GetAdditionValue() + 1;
    lc::ErrCode result = utility->SetAdditionValue(*count);
    const std::int16_t pages = static_cast<std::int16_t>(2 + *count);
    utility->FreeMemory(count);
    lc::IgnoreCode(manager->ReleaseInterface(kIfaceUtility, object), "made here");
    if (result != lc::kNoErr)
        return result;

    if (manager->GetInterface(kIfaceCommandTable, &object) != lc::kNoErr)
        return 7212;
    auto* table = static_cast<CmdTableIface*>(object);
    XLCData params;
    result = params.PutNextParm(kXShort, &pages, 0);
    if (result == lc::kNoErr)
        result = table->RunById(kCmdNew, &params, nullptr);
    lc::IgnoreCode(manager->ReleaseInterface(kIfaceCommandTable, object), "made here");
    return result;
}

std::uint32_t Count(CIInterfaceManager* manager)
{
    void* object = nullptr;
    if (manager->GetInterface(kIfaceUtility, &object) != lc::kNoErr)
        return 0;
    const std::uint32_t value = static_cast<UtilityIface*>(object)->GetAdditionValue();
    lc::IgnoreCode(manager->ReleaseInterface(kIfaceUtility, object), "made here");
    return value;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) extern const LCADDITIONDESC LCAdditionDescriptor;
const LCADDITIONDESC LCAdditionDescriptor = {
    kAdditionMagic, kAdditionAbi, 2, "LCSample", {"Sample publication", "Offer the counter"}};

__attribute__((visibility("default"))) std::int32_t LCAdditionMessage(
    std::int32_t message, void* param, CIInterfaceManager* manager)
{
    if (!manager)
        return 7212;
    switch (message) {
    case kAddMsgRun: {
        const std::int16_t item = param ? *static_cast<const std::int16_t*>(param) : 0;
        if (item == 0)
            return MakePublication(manager);
        if (item == 1) {
            const lc::ErrCode err = manager->RegisterAdditionInterface(kCounterName);
            return err == lc::kErrRefused ? 0 : err;   // offered already
        }
        return 7209;
    }
    case kAddMsgGetInterface: {
        auto* request = static_cast<LCNAMEDIFACEPARAM*>(param);
        if (!request || std::strcmp(request->name, kCounterName) != 0)
            return 7248;
        request->value = Count(manager);
        return 0;
    }
    case kAddMsgReleaseInterface:
        return 0;
    default:
        return 0;
    }
}

}  // extern "C"
