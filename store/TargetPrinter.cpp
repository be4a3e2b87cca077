#include "store/TargetPrinter.h"

#include "platform/base/ByteOrder.h"
#include "platform/memory/Memory.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <utility>

static_assert(offsetof(DOCSETUP, reserved832) == kSetupPrinterListAt);

namespace {

// The setup record's printer list; written and read by offset, the record being packed.
std::uint32_t PrinterListOf(const DOCSETUP& setup)
{
    return lc::LoadLE32(reinterpret_cast<const std::uint8_t*>(&setup) + kSetupPrinterListAt);
}
void SetPrinterList(DOCSETUP* setup, std::uint32_t list)
{
    lc::StoreLE32(reinterpret_cast<std::uint8_t*>(setup) + kSetupPrinterListAt, list);
}

// The printer list of the target-printer pop-up leaves out no printer.
constexpr std::int32_t kAllPrinters = 0;

// A movable block disposed of when the scope ends, unless handed on.
class BlockOwner {
public:
    BlockOwner() = default;
    ~BlockOwner()
    {
        if (m_block)
            lc::IgnoreCode(VMDisposeHandle(m_block), "unlocked; nothing else holds it");
    }
    BlockOwner(const BlockOwner&) = delete;
    BlockOwner& operator=(const BlockOwner&) = delete;
    std::uint32_t* Out() { return &m_block; }
    std::uint32_t Get() const { return m_block; }
    std::uint32_t Release() { return std::exchange(m_block, 0); }

private:
    std::uint32_t m_block = 0;
};

// Unlocks a block locked before it was made.
class BlockUnlocker {
public:
    explicit BlockUnlocker(std::uint32_t block) : m_block(block) {}
    ~BlockUnlocker() { lc::IgnoreCode(VMUnlockHandle(m_block), "locked by the caller"); }
    BlockUnlocker(const BlockUnlocker&) = delete;
    BlockUnlocker& operator=(const BlockUnlocker&) = delete;

private:
    std::uint32_t m_block;
};

// Inserts the NUL-separated texts of `strings` (size bytes) one after another, until the empty
// text that ends them or the end of the block; a last text without its NUL is not shown.
void InsertDisplayStrings(const DialogsServices& dialogs, std::uint32_t dialog,
                          const char* strings, std::size_t size)
{
    std::int16_t position = 1;
    std::size_t at = 0;
    while (at < size && strings[at] != '\0' &&
           position < std::numeric_limits<std::int16_t>::max()) {
        const void* end = std::memchr(strings + at, '\0', size - at);
        if (!end)
            break;
        dialogs.insertPopupItem(dialog, kTargetPrinterPopupItem, position++, strings + at);
        at = static_cast<std::size_t>(static_cast<const char*>(end) - strings) + 1;
    }
}

}  // namespace

bool FillTargetPrinterPopup(std::uint32_t dialog, DOCSETUP* setup, const PRINTERDEV* current)
{
    if (!setup) {
        lc::IgnoreCode(lc::Fail(lc::kErrRefused), "answered as false");
        return false;
    }
    const PrintServices* print = nullptr;
    const DialogsServices* dialogs = nullptr;
    if (GetServices(&print, &dialogs) != lc::kNoErr)
        return false;

    BlockOwner list;
    if (print->getPrinterList(list.Out(), kAllPrinters) != lc::kNoErr)
        return false;
    BlockOwner strings;
    std::int16_t index = 0;
    if (print->buildPrinterMenuList(list.Get(), current, strings.Out(), &index) != lc::kNoErr)
        return false;
    void* data = nullptr;
    if (VMLockHandle(strings.Get(), &data) != lc::kNoErr)
        return false;
    {
        BlockUnlocker unlock(strings.Get());
        InsertDisplayStrings(*dialogs, dialog, static_cast<const char*>(data),
                             VMGetHandleSize(strings.Get()));
    }
    dialogs->setPopupSel(dialog, kTargetPrinterPopupItem,
                         static_cast<std::int16_t>(std::clamp<std::int16_t>(index, 0, 32766) + 1), 1);

    ReleaseTargetPrinterList(setup);
    SetPrinterList(setup, list.Release());
    return true;
}

bool GetChosenTargetPrinter(std::uint32_t dialog, const DOCSETUP* setup, PRINTERDEV* out)
{
    if (!setup || !out) {
        lc::IgnoreCode(lc::Fail(lc::kErrRefused), "answered as false");
        return false;
    }
    const DialogsServices* dialogs = nullptr;
    if (GetServices(&dialogs) != lc::kNoErr)
        return false;
    const std::uint32_t printerList = PrinterListOf(*setup);
    void* data = nullptr;
    if (VMLockHandle(printerList, &data) != lc::kNoErr)
        return false;
    BlockUnlocker unlock(printerList);

    // Item n is entry n - 1. Nothing chosen (0) names no entry; neither does a place at or
    // past the list's end entry, which a pop-up holding more items than the list could give.
    const std::int16_t chosen = dialogs->getPopupSel(dialog, kTargetPrinterPopupItem);
    if (chosen <= 0)
        return true;
    const std::size_t wanted = static_cast<std::size_t>(chosen) - 1;
    const std::size_t capacity = VMGetHandleSize(printerList) / sizeof(PRINTERDEV);
    const auto* entries = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < capacity && i <= wanted; ++i) {
        const std::uint8_t* entry = entries + i * sizeof(PRINTERDEV);
        if (entry[0] == 0)
            return true;   // the end entry: never copied
        if (i == wanted)
            std::memcpy(out, entry, sizeof(PRINTERDEV));
    }
    return true;
}

void ReleaseTargetPrinterList(DOCSETUP* setup)
{
    if (!setup || PrinterListOf(*setup) == 0)
        return;
    lc::IgnoreCode(VMDisposeHandle(PrinterListOf(*setup)), "unlocked; the record's own block");
    SetPrinterList(setup, 0);
}
