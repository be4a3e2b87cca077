/*
 * Turns the printers named in the registry into a movable block of PRINTERDEV entries, and that
 * block into a second one of display texts for a pop-up. GetPrinterList reads the registry anew on
 * each call and adds the File printer; BuildPrinterMenuList walks the result up to its zero end
 * entry. ListInstalledPrinters runs the two in that order, copies both blocks into vectors and
 * disposes of them, and PrinterEntryOf then picks an entry from those vectors. The last two
 * functions carry the chosen printer between a PRINTERDEV and the publication's settings.
 */
#include "print/PrinterList.h"

#include "print/PrintDevice.h"

#include "foundation/ResourceStrings.h"
#include "store/DefaultsRecord.h"
#include "platform/memory/Memory.h"
#include "platform/win/Settings.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

// One size serves all three name fields; PutName, Field and SameDevice rely on the assertion below
// for that.
constexpr std::size_t kNameSize = sizeof(PRINTERDEV{}.device);   // 256, with the NUL
static_assert(sizeof(PRINTERDEV{}.driver) == kNameSize && sizeof(PRINTERDEV{}.port) == kNameSize);

// A pop-up counts its entries in 16 bits; the end entry needs a place too.
constexpr std::size_t kMaxPrinters = std::numeric_limits<std::int16_t>::max() - 1;

constexpr const char kDefaultSeparator[] = " - ";

// Opens the printers' key of the user, else of the machine; 0 when neither has it.
HKEY OpenPrinterKey()
{
    // The first key that opens is used alone: the lists of user and machine are not merged.
    for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        HKEY key = kNullHandle;
        if (RegOpenKeyExA(root, kPrinterSettingsKey, 0, KEY_READ, &key) == ERROR_SUCCESS)
            return key;
    }
    return kNullHandle;
}

// The result points into the characters of `text`, so it lives no longer than they do. A text of
// blanks alone becomes empty, which PutName then refuses.
std::string_view Trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Copies a name that fits its field with its NUL; false (the field left as it is) otherwise.
bool PutName(char* field, std::string_view name)
{
    // A name is refused rather than cut: 255 characters still fit with the NUL, 256 do not.
    if (name.empty() || name.size() >= kNameSize)
        return false;
    std::memcpy(field, name.data(), name.size());
    field[name.size()] = '\0';
    return true;
}

// The driver takes no part, so the same device and port under another driver counts as a
// duplicate. The comparison is case-sensitive and ignores whatever follows the NUL.
bool SameDevice(const PRINTERDEV& a, const PRINTERDEV& b)
{
    return std::strncmp(a.device, b.device, kNameSize) == 0 &&
           std::strncmp(a.port, b.port, kNameSize) == 0;
}

// The entries of one printer's value: "driver,port[,port...]".
void AddPrinter(std::string_view device, std::string_view text, std::vector<PRINTERDEV>* out)
{
    PRINTERDEV entry{};
    // For "PSCRIPT5,LPT1:,FILE:" the comma is at 8: the driver is "PSCRIPT5" and `ports` starts as
    // "LPT1:,FILE:". The loop then takes "LPT1:" (next is 5) and, finding no further comma,
    // "FILE:".
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos || !PutName(entry.device, Trimmed(device)) ||
        !PutName(entry.driver, Trimmed(text.substr(0, comma))))
        return;
    std::string_view ports = text.substr(comma + 1);
    // The limit is tested for each port, since a single value can add many entries.
    while (out->size() < kMaxPrinters) {
        const std::size_t next = ports.find(',');
        // Device and driver stay the same for every port of the value; the port is cleared so that
        // no tail of a longer earlier name stays behind the NUL.
        std::memset(entry.port, 0, kNameSize);
        // An empty or overlong port is passed over without ending the list: "A,,B" still gives the
        // port B.
        if (PutName(entry.port, Trimmed(ports.substr(0, next))) &&
            std::none_of(out->begin(), out->end(),
                         [&](const PRINTERDEV& p) { return SameDevice(p, entry); }))
            out->push_back(entry);
        if (next == std::string_view::npos)
            break;
        ports.remove_prefix(next + 1);
    }
}

// Every printer the settings name, in the order of their values.
std::vector<PRINTERDEV> ReadPrinters()
{
    std::vector<PRINTERDEV> printers;
    const HKEY key = OpenPrinterKey();
    if (key == kNullHandle)
        return printers;
    // The buffer grows when a value needs it and keeps that size for the values after it.
    std::vector<BYTE> data(512);
    for (DWORD index = 0; printers.size() < kMaxPrinters;) {
        char name[kNameSize];
        DWORD nameSize = sizeof name;
        DWORD type = REG_NONE;
        DWORD dataSize = static_cast<DWORD>(data.size());
        const LONG answer =
            RegEnumValueA(key, index, name, &nameSize, nullptr, &type, data.data(), &dataSize);
        // `index` has not moved yet, so the next call reads the same value. Asking for more room
        // than the buffer has makes every retry grow it, so the loop cannot spin on one value.
        if (answer == ERROR_MORE_DATA && nameSize < sizeof name && dataSize > data.size()) {
            data.resize(dataSize);   // the same value again with room for its text
            continue;
        }
        if (answer != ERROR_SUCCESS && answer != ERROR_MORE_DATA)
            break;   // ERROR_NO_MORE_ITEMS, or a key gone meanwhile
        ++index;
        if (answer != ERROR_SUCCESS || type != REG_SZ)
            continue;   // a device name too long for its field, or not a text
        const char* text = reinterpret_cast<const char*>(data.data());
        // Registry text need not end with a NUL, so its length is bounded by the bytes received.
        AddPrinter(std::string_view(name, nameSize),
                   std::string_view(text, strnlen(text, dataSize)), &printers);
    }
    static_cast<void>(RegCloseKey(key));   // opened above: the close cannot be refused
    return printers;
}

// A new block holding `size` bytes of `bytes` (the rest of the block zero).
lc::ErrCode NewBlockWith(const void* bytes, std::size_t used, std::size_t size,
                         std::uint32_t* block)
{
    // Block sizes are 32-bit; a larger size would be cut by the cast below.
    if (size > std::numeric_limits<std::uint32_t>::max())
        return lc::Fail(lc::kErrNoMemory);
    HGLOBAL made = 0;
    if (lc::ErrCode err = VMNewHandle(static_cast<std::uint32_t>(size), &made);
        err != lc::kNoErr)
        return err;
    void* data = nullptr;
    if (lc::ErrCode err = VMLockHandle(made, &data); err != lc::kNoErr) {
        // The caller gets a handle only on success, so a block that cannot be locked is disposed
        // of here.
        lc::IgnoreCode(VMDisposeHandle(made), "unlocked, ours");
        return err;
    }
    // An empty source may have a null pointer, which memcpy must not be given even for 0 bytes.
    if (used)
        std::memcpy(data, bytes, used);
    lc::IgnoreCode(VMUnlockHandle(made), "locked above");
    *block = made;
    return lc::kNoErr;
}

std::string_view Field(const char* field)
{
    return std::string_view(field, strnlen(field, kNameSize));
}

}  // namespace

lc::ErrCode GetPrinterList(std::uint32_t* list, std::int32_t /*value*/)
{
    if (!list)
        return lc::Fail(lc::kErrRefused);
    *list = 0;
    std::vector<PRINTERDEV> printers = ReadPrinters();
    // The reader stops at 32766 entries. Dropping one leaves room for the File printer, and the
    // highest index, 32765, still fits the 16-bit index of the menu.
    if (printers.size() == kMaxPrinters)
        printers.pop_back();   // the built-in printer keeps its place
    if (std::none_of(printers.begin(), printers.end(),
                     [](const PRINTERDEV& p) { return SameDevice(p, FilePrinter()); }))
        printers.push_back(FilePrinter());
    // The block is one entry longer than the data, and that zero entry ends the list. With
    // 768-byte entries, three printers fill 2304 bytes of a 3072-byte block.
    return NewBlockWith(printers.data(), printers.size() * sizeof(PRINTERDEV),
                        (printers.size() + 1) * sizeof(PRINTERDEV), list);
}

lc::ErrCode BuildPrinterMenuList(std::uint32_t list, const PRINTERDEV* current,
                                 std::uint32_t* strings, std::int16_t* index)
{
    if (!strings || !index)
        return lc::Fail(lc::kErrRefused);
    *strings = 0;
    *index = 0;

    char separator[64];
    if (lc::GetResString(0, kPrinterPortSeparatorString, separator, sizeof separator) == 0)
        std::strcpy(separator, kDefaultSeparator);

    void* data = nullptr;
    if (lc::ErrCode err = VMLockHandle(list, &data); err != lc::kNoErr)
        return err;
    // The division drops a partial entry at the end of the block, so a list without an end entry
    // is still read within its bounds.
    const std::size_t capacity = VMGetHandleSize(list) / sizeof(PRINTERDEV);
    const auto* entries = static_cast<const PRINTERDEV*>(data);
    std::string texts;
    bool found = false;
    for (std::size_t i = 0; i < std::min(capacity, kMaxPrinters); ++i) {
        const PRINTERDEV& entry = entries[i];
        if (entry.device[0] == '\0')
            break;
        // With the default separator an entry becomes "Proof Printer - LPT1:" and a NUL.
        texts.append(Field(entry.device)).append(separator).append(Field(entry.port));
        texts.push_back('\0');
        // Only the device name is compared, so a device listed on two ports selects its first
        // port. PrinterEntryOf is the search that also looks at the port.
        if (!found && current && current->device[0] != '\0' &&
            std::strncmp(current->device, entry.device, kNameSize) == 0) {
            *index = static_cast<std::int16_t>(i);
            found = true;
        }
    }
    // The texts are copies by now, so the list can be unlocked before the new block is made and no
    // later failure leaves it locked.
    lc::IgnoreCode(VMUnlockHandle(list), "locked above");

    texts.push_back('\0');   // the empty text that ends them
    // The search above may already have set *index, so a failure here has to set it back to 0.
    if (lc::ErrCode err = NewBlockWith(texts.data(), texts.size(), texts.size(), strings);
        err != lc::kNoErr) {
        *index = 0;
        return err;
    }
    return lc::kNoErr;
}

InstalledPrinters ListInstalledPrinters(const PRINTERDEV* target, int* current)
{
    InstalledPrinters found;
    if (current)
        *current = 0;
    std::uint32_t list = 0;
    if (GetPrinterList(&list, 0) != lc::kNoErr)
        return found;
    void* entries = nullptr;
    if (VMLockHandle(list, &entries) == lc::kNoErr) {
        const auto* at = static_cast<const PRINTERDEV*>(entries);
        const std::size_t count = VMGetHandleSize(list) / sizeof(PRINTERDEV);
        for (std::size_t i = 0; i < count && at[i].device[0] != '\0'; ++i)
            found.devices.push_back(at[i]);
        lc::IgnoreCode(VMUnlockHandle(list), "locked above");
    }
    std::uint32_t strings = 0;
    std::int16_t index = 0;
    // The menu list is built from the same block the devices were copied from, which keeps both in
    // one order.
    if (BuildPrinterMenuList(list, target, &strings, &index) == lc::kNoErr) {
        void* data = nullptr;
        if (VMLockHandle(strings, &data) == lc::kNoErr) {
            const char* at = static_cast<const char*>(data);
            const char* end = at + VMGetHandleSize(strings);
            while (at < end && *at != '\0') {
                // The search for the NUL stops at the end of the block, so an unterminated last
                // text is left out rather than read past the end.
                const void* nul = std::memchr(at, '\0', static_cast<std::size_t>(end - at));
                if (!nul)
                    break;
                found.texts.emplace_back(at);
                at = static_cast<const char*>(nul) + 1;
            }
            lc::IgnoreCode(VMUnlockHandle(strings), "locked above");
        }
        lc::IgnoreCode(VMDisposeHandle(strings), "done");
        if (current)
            *current = index;
    }
    lc::IgnoreCode(VMDisposeHandle(list), "done");
    // When the texts could not be had, this empties the devices too, so no device is left without
    // its text.
    found.devices.resize(std::min(found.devices.size(), found.texts.size()));
    return found;
}

int PrinterEntryOf(const InstalledPrinters& printers, const PRINTERDEV& target)
{
    // Taking the fields as references to arrays keeps their size, so `sizeof a` is 256 and not the
    // size of a pointer.
    auto same = [](const char (&a)[256], const char (&b)[256]) {
        return strncmp(a, b, sizeof a) == 0;
    };
    int device = -1;
    int file = -1;
    for (std::size_t i = 0; i < printers.devices.size(); ++i) {
        const PRINTERDEV& entry = printers.devices[i];
        // For a target "Proof Printer" on LPT2:, with entries on LPT1: and FILE:, neither port
        // matches; the first entry is remembered in `device` and returned after the loop. An exact
        // match ends the search at once.
        if (target.device[0] != '\0' && same(entry.device, target.device)) {
            if (same(entry.port, target.port))
                return static_cast<int>(i);
            if (device < 0)
                device = static_cast<int>(i);
        }
        if (IsFilePrinter(entry))
            file = static_cast<int>(i);
    }
    if (device >= 0)
        return device;
    // Without a File printer the last entry is taken; for an empty list the same sum gives -1.
    return file >= 0 ? file : static_cast<int>(printers.devices.size()) - 1;
}

PRINTERDEV TargetPrinterOf(const DEFAULTSREC& settings)
{
    PRINTERDEV printer{};
    std::memcpy(printer.device, settings.targetDevice, sizeof printer.device);
    std::memcpy(printer.driver, settings.targetDriver, sizeof printer.driver);
    std::memcpy(printer.port, settings.targetPort, sizeof printer.port);
    // The settings' bytes are copied whole, so the last byte of each field is set to NUL in case a
    // stored name fills it.
    printer.device[sizeof printer.device - 1] = '\0';
    printer.driver[sizeof printer.driver - 1] = '\0';
    printer.port[sizeof printer.port - 1] = '\0';
    return printer;
}

// The sizes here are those of the settings' fields, while TargetPrinterOf uses those of
// PRINTERDEV, so each pair of fields must stay equally long.
void StoreTargetPrinter(DEFAULTSREC* settings, const PRINTERDEV& printer)
{
    std::memcpy(settings->targetDevice, printer.device, sizeof settings->targetDevice);
    std::memcpy(settings->targetDriver, printer.driver, sizeof settings->targetDriver);
    std::memcpy(settings->targetPort, printer.port, sizeof settings->targetPort);
}
