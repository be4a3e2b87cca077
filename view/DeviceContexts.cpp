// The device information-context cache (DeviceContexts.h).
#include "view/DeviceContexts.h"

#include "platform/memory/Memory.h"
#include "platform/win/Gdi.h"
#include "store/services/PrintServices.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// One cached printer context with the three names it was made from. Free slots stay in the vector
// between used ones because the current entry is remembered by index, and erasing from the middle
// would shift it.
struct Entry {
    std::int16_t uses = 0;   // 0: a free slot
    HDC ic = 0;
    std::string device;
    std::string driver;
    std::string port;
};

struct DeviceICCache {
    std::vector<Entry> entries;
    // -1 means no printer is current: nothing selected yet, or the display was selected last.
    std::int32_t current = -1;
    HDC display = 0;
};

DeviceICCache& Cache()
{
    static DeviceICCache cache;
    return cache;
}

std::string Text(const char* s)
{
    return s ? std::string(s) : std::string();
}

bool IsDisplay(const char* device)
{
    return Text(device) == kDisplayDeviceName;
}

std::int32_t FindEntry(const char* device, const char* driver, const char* port)
{
    const DeviceICCache& c = Cache();
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
        const Entry& e = c.entries[i];
        if (e.uses > 0 && e.driver == Text(driver) && e.port == Text(port) &&
            e.device == Text(device))
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

// Free slots hold a 0 context, so without the use test a null `ic` would match one of them.
std::int32_t FindIC(HDC ic)
{
    const DeviceICCache& c = Cache();
    for (std::size_t i = 0; i < c.entries.size(); ++i)
        if (c.entries[i].uses > 0 && c.entries[i].ic == ic)
            return static_cast<std::int32_t>(i);
    return -1;
}

// Only trailing slots go, so the indexes of the remaining entries hold. The current slot stays
// even when it is free.
void TrimFreeEntries()
{
    DeviceICCache& c = Cache();
    while (!c.entries.empty() && c.entries.back().uses == 0 &&
           static_cast<std::int32_t>(c.entries.size()) - 1 != c.current)
        c.entries.pop_back();
}

// Needs a used entry. The last use deletes the context and empties the slot; trimming may then
// remove that slot, so `e` must not be touched afterwards.
void DropUse(std::int32_t index)
{
    Entry& e = Cache().entries[static_cast<std::size_t>(index)];
    if (--e.uses > 0)
        return;
    DeleteDC(e.ic);
    e = Entry{};
    TrimFreeEntries();
}

// The entry index of a new or shared context, -1 when it cannot be made; *ic the context.
std::int32_t UseEntry(const char* device, const char* driver, const char* port, HDC* ic)
{
    *ic = 0;
    if (const std::int32_t found = FindEntry(device, driver, port); found >= 0) {
        Entry& e = Cache().entries[static_cast<std::size_t>(found)];
        ++e.uses;
        *ic = e.ic;
        return found;
    }
    // The context is made before a slot is chosen, so a failure leaves the table as it was.
    const HDC made = CreateICA(driver, device, port, nullptr);
    if (made == 0)
        return -1;
    DeviceICCache& c = Cache();
    std::size_t slot = 0;
    while (slot < c.entries.size() && c.entries[slot].uses != 0)
        ++slot;
    if (slot == c.entries.size())
        c.entries.emplace_back();
    c.entries[slot] = Entry{1, made, Text(device), Text(driver), Text(port)};
    *ic = made;
    return static_cast<std::int32_t>(slot);
}

}  // namespace

HDC GetDisplayIC()
{
    DeviceICCache& c = Cache();
    // A failed attempt leaves 0 here, so the next call tries again.
    if (c.display == 0)
        c.display = CreateICA(kDisplayDeviceName, nullptr, nullptr, nullptr);
    return c.display;
}

HDC GetDeviceIC(const char* device, const char* driver, const char* port)
{
    if (IsDisplay(device))
        return GetDisplayIC();
    HDC ic = 0;
    UseEntry(device, driver, port, &ic);
    return ic;
}

// Takes the new use before giving up the old one. Selecting the current printer again moves its
// count from 1 to 2 and back to 1, where the reverse order would delete the context and make it
// anew. On failure the previous selection stays.
HDC SelectTargetIC(const char* device, const char* driver, const char* port)
{
    DeviceICCache& c = Cache();
    HDC ic = 0;
    std::int32_t index = -1;
    if (IsDisplay(device))
        ic = GetDisplayIC();
    else
        index = UseEntry(device, driver, port, &ic);
    if (ic == 0)
        return 0;
    const std::int32_t previous = c.current;
    // Set before DropUse, whose trimming must spare the new current slot, not the old one.
    c.current = index;
    if (previous >= 0 && static_cast<std::size_t>(previous) < c.entries.size() &&
        c.entries[static_cast<std::size_t>(previous)].uses > 0)
        DropUse(previous);
    TrimFreeEntries();
    return ic;
}

void ReleaseDeviceIC(HDC ic)
{
    if (ic == 0 || ic == Cache().display)
        return;
    if (const std::int32_t index = FindIC(ic); index >= 0)
        DropUse(index);
}

void ForEachOtherDeviceIC(const PRINTERDEV* listed, DeviceICCallback callback, void* data)
{
    const DeviceICCache& c = Cache();
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
        const Entry& e = c.entries[i];
        if (e.uses == 0)
            continue;
        if (static_cast<std::int32_t>(i) == c.current && e.uses == 1)
            continue;
        bool isListed = false;
        // A null list or an empty first name ends the loop at once, so the entry counts as
        // unlisted.
        for (const PRINTERDEV* p = listed; p && p->device[0] != '\0' && !isListed; ++p)
            isListed = e.device == p->device && e.driver == p->driver && e.port == p->port;
        if (!isListed && callback)
            callback(e.device.c_str(), e.driver.c_str(), e.port.c_str(), data);
    }
}

void ReleaseUnlistedPrinterICs()
{
    const PrintServices* print = nullptr;
    if (GetServices(&print) != lc::kNoErr)
        return;
    std::uint32_t list = 0;
    if (print->getPrinterList(&list, 0) != lc::kNoErr || list == 0)
        return;
    void* data = nullptr;
    if (VMLockHandle(list, &data) == lc::kNoErr) {
        ForEachOtherDeviceIC(static_cast<const PRINTERDEV*>(data),
                             [](const char*, const char*, const char*, void*) {}, nullptr);
        lc::IgnoreCode(VMUnlockHandle(list), "locked above");
    }
    // The list is unlocked before it is disposed of, and disposed of even when locking failed.
    lc::IgnoreCode(VMDisposeHandle(list), "ours to free");
}

std::int32_t DeviceICUseCount(HDC ic)
{
    const std::int32_t index = FindIC(ic);
    return index < 0 ? 0 : Cache().entries[static_cast<std::size_t>(index)].uses;
}

std::int32_t DeviceICEntryCount()
{
    return static_cast<std::int32_t>(Cache().entries.size());
}

void DestroyDeviceICCache()
{
    DeviceICCache& c = Cache();
    for (const Entry& e : c.entries)
        if (e.uses > 0)
            DeleteDC(e.ic);
    if (c.display != 0)
        DeleteDC(c.display);
    // A fresh cache also resets the current index to -1 and the display to 0, so later calls start
    // by making new contexts.
    c = DeviceICCache{};
}
