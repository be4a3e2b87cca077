#include "dialogs/TargetDevices.h"

#include "store/DefaultsRecord.h"

#include <cstring>

namespace {

constexpr const char kDisplayName[] = "DISPLAY";
constexpr const char kNullPortDefault[] = "None";

void SetName(char* field, std::size_t size, const char* name)
{
    std::memset(field, 0, size);
    std::strncpy(field, name, size - 1);
}

}  // namespace

void GetTargetDeviceNames(DEFAULTSREC* record)
{
    if (!record)
        return;
    // FIXME: ask the printer list for the default printer once printing exists; until then
    // every set of defaults targets the display.
    SetName(record->targetDevice, sizeof record->targetDevice, kDisplayName);
    SetName(record->targetDriver, sizeof record->targetDriver, kDisplayName);
    SetName(record->targetPort, sizeof record->targetPort, kNullPortDefault);
}
