/*
 * Fills a defaults record's device, driver and port names from the default printer, and brings
 * names already there into line with the printers the print services list. Both paths ask the
 * service registry for those services first. When that fails, a new record gets the display names,
 * while matching leaves the record untouched. The list is copied into strings before its handle is
 * given back, so the matching works on its own data.
 */
#include "dialogs/TargetDevices.h"

#include "store/DefaultsRecord.h"
#include "store/services/PrintServices.h"
#include "store/services/ServiceRegistry.h"

#include "foundation/ResourceStrings.h"
#include "platform/memory/Memory.h"
#include "platform/win/Settings.h"

#include <cstring>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

namespace {

constexpr const char kDisplayName[] = "DISPLAY";
constexpr const char kNullPortDefault[] = "None";
constexpr std::uint32_t kFallbackPortString = 10022;
constexpr std::uint32_t kFallbackDriverString = 10066;
constexpr std::uint32_t kFallbackDeviceString = 10067;
constexpr std::size_t kNameSize = 256;

// Copies at most size - 1 characters into the cleared field, so its last byte stays zero: a name
// of 256 characters loses its last one in a 256-byte field.
void SetName(char* field, std::size_t size, const char* name)
{
    std::memset(field, 0, size);
    std::strncpy(field, name, size - 1);
}

// A name of a list entry, which need not end within its 256 bytes.
std::string EntryName(const char (&name)[kNameSize])
{
    return std::string(name, strnlen(name, kNameSize));
}

struct Printer {
    std::string device, driver, port;
};

std::vector<Printer> ReadPrinterList()
{
    std::vector<Printer> printers;
    const PrintServices* print = nullptr;
    std::uint32_t list = 0;
    // Any failure here gives an empty list, which the matching takes as a reason to change
    // nothing.
    if (GetServices(&print) != lc::kNoErr || print->getPrinterList == nullptr ||
        print->getPrinterList(&list, 0) != lc::kNoErr || list == 0)
        return printers;
    void* data = nullptr;
    // Only the reading depends on the lock; the handle is disposed of below even when locking
    // fails.
    if (VMLockHandle(list, &data) == lc::kNoErr) {
        const auto* entries = static_cast<const PRINTERDEV*>(data);
        // The size of the handle is an upper bound: an entry with three empty names ends the list
        // sooner.
        const std::size_t count = VMGetHandleSize(list) / sizeof(PRINTERDEV);
        for (std::size_t i = 0; i < count; ++i) {
            Printer p{EntryName(entries[i].device), EntryName(entries[i].driver),
                      EntryName(entries[i].port)};
            if (p.device.empty() && p.driver.empty() && p.port.empty())
                break;
            printers.push_back(std::move(p));
        }
        lc::IgnoreCode(VMUnlockHandle(list), "locked above");
    }
    lc::IgnoreCode(VMDisposeHandle(list), "the list is the caller's to free");
    return printers;
}

bool SameDriver(const std::string& a, const std::string& b)
{
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

}  // namespace

void MatchPrinterToList(DEFAULTSREC* record)
{
    if (!record)
        return;
    const std::vector<Printer> printers = ReadPrinterList();
    if (printers.empty())
        return;
    const std::string device = EntryName(record->targetDevice);
    const std::string driver = EntryName(record->targetDriver);
    // The best partial matches so far. The search goes on after one is found, because a later
    // entry may match in device and port as well, and then the record stays untouched.
    const Printer* sameName = nullptr;
    const Printer* sameDriver = nullptr;
    if (!driver.empty()) {
        for (const Printer& p : printers) {
            if (!SameDriver(p.driver, driver))
                continue;
            if (p.device == device) {
                if (p.port == EntryName(record->targetPort))
                    return;
                if (!sameName)
                    sameName = &p;
            }
            if (!sameName && !sameDriver)
                sameDriver = &p;
        }
    }
    Printer chosen{device, driver, EntryName(record->targetPort)};
    // For a record of device A, driver PS, port P1 and a list of A/ps/P2 then B/PS/P1, the first
    // entry wins: the port becomes P2 and the driver keeps its spelling PS.
    if (sameName) {
        chosen.port = sameName->port;
    } else if (sameDriver) {
        chosen.device = sameDriver->device;
        chosen.port = sameDriver->port;
    } else {
        chosen = {lc::ResText(kFallbackDeviceString), lc::ResText(kFallbackDriverString),
                  lc::ResText(kFallbackPortString)};
        const Printer* withDriver = nullptr;
        for (const Printer& p : printers)
            if (SameDriver(p.driver, chosen.driver)) {
                withDriver = &p;
                break;
            }
        if (withDriver) {
            chosen.device = withDriver->device;
            chosen.port = withDriver->port;
        } else {
            chosen = printers.front();
        }
    }
    SetName(record->targetDevice, sizeof record->targetDevice, chosen.device.c_str());
    SetName(record->targetDriver, sizeof record->targetDriver, chosen.driver.c_str());
    SetName(record->targetPort, sizeof record->targetPort, chosen.port.c_str());
}

void InitPrinterTriple(DEFAULTSREC* record)
{
    if (!record)
        return;
    const PrintServices* print = nullptr;
    if (GetServices(&print) == lc::kNoErr) {
        // Zeroed first, so that the device test below reads an empty name when the call fills
        // nothing in.
        PRINTERDEV printer{};
        print->chooseDefaultPrinter(&printer);
        if (printer.device[0]) {
            SetName(record->targetDevice, sizeof record->targetDevice, EntryName(printer.device).c_str());
            SetName(record->targetDriver, sizeof record->targetDriver, EntryName(printer.driver).c_str());
            SetName(record->targetPort, sizeof record->targetPort, EntryName(printer.port).c_str());
            return;
        }
    }
    // No default printer: the display, on the port WIN.INI names for no printer.
    SetName(record->targetDevice, sizeof record->targetDevice, kDisplayName);
    SetName(record->targetDriver, sizeof record->targetDriver, kDisplayName);
    std::memset(record->targetPort, 0, sizeof record->targetPort);
    static_cast<void>(GetProfileStringA("windows", "NullPort", kNullPortDefault,
                                        record->targetPort, sizeof record->targetPort));
}
