#include "dialogs/TargetDevices.h"

#include "store/DefaultsRecord.h"

#include "platform/win/Settings.h"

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

void InitPrinterTriple(DEFAULTSREC* record)
{
    if (!record)
        return;
    // FIXME: ask the printer list for the default printer once printing names one; until then
    // every set of defaults targets the display, on the port WIN.INI names for no printer.
    SetName(record->targetDevice, sizeof record->targetDevice, kDisplayName);
    SetName(record->targetDriver, sizeof record->targetDriver, kDisplayName);
    std::memset(record->targetPort, 0, sizeof record->targetPort);
    static_cast<void>(GetProfileStringA("windows", "NullPort", kNullPortDefault,
                                        record->targetPort, sizeof record->targetPort));
}
