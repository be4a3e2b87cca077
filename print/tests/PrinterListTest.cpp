/*
 * Checks how the installed printers are read from the settings, turned into display texts and
 * matched with a publication's printer. Printer entries are written under a settings key in a
 * temporary folder; GetPrinterList turns them into a memory block of entries closed by a zero one,
 * and BuildPrinterMenuList turns that block into NUL-separated texts. The fixture owns the blocks
 * that tests hand to Keep, and compares the handle count at the end with the one at the start, so
 * a leaked block fails its test. Fault injectors make single allocations and locks fail.
 */
#include "print/PrinterList.h"

#include "print/PrintDevice.h"
#include "print/PrintServices.h"

#include "store/DefaultsRecord.h"
#include "store/services/PrintServices.h"
#include "store/tests/ServiceDoubles.h"

#include "foundation/ResourceStrings.h"
#include "platform/memory/Memory.h"
#include "platform/resources/ResourceFormat.h"
#include "platform/resources/Resources.h"
#include "platform/win/Settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Holds one list entry as strings, so that whole lists can be compared with == and the blocks
// unlocked before the comparison.
struct Entry {
    std::string device, driver, port;
    bool operator==(const Entry&) const = default;
};

// GoogleTest prints entries through this when a comparison fails. It finds it because it stands in
// the same namespace as Entry.
std::ostream& operator<<(std::ostream& out, const Entry& e)
{
    return out << "{" << e.device << ", " << e.driver << ", " << e.port << "}";
}

// The built-in printer, listed after the settings' printers.
const Entry kFile{"File", "PostScript", "FILE:"};

// The entries of a printer list block up to its end entry, and whether the end entry is there
// and is all zeros.
std::vector<Entry> EntriesOf(std::uint32_t list, bool* endIsZero)
{
    std::vector<Entry> entries;
    *endIsZero = false;
    void* data = nullptr;
    // A function that returns a value cannot use ASSERT, so a failed lock is recorded here and the
    // null pointer handled by an early return.
    EXPECT_EQ(VMLockHandle(list, &data), lc::kNoErr);
    if (!data)
        return entries;
    const std::size_t count = VMGetHandleSize(list) / sizeof(PRINTERDEV);
    EXPECT_EQ(VMGetHandleSize(list) % sizeof(PRINTERDEV), 0u);
    const auto* p = static_cast<const PRINTERDEV*>(data);
    for (std::size_t i = 0; i < count; ++i) {
        // An empty device name marks the end entry. It must also be the block's last one, and
        // every byte of it zero, for the end to count as right.
        if (p[i].device[0] == '\0') {
            const PRINTERDEV zero{};
            *endIsZero = i + 1 == count && std::memcmp(&p[i], &zero, sizeof zero) == 0;
            break;
        }
        entries.push_back({p[i].device, p[i].driver, p[i].port});
    }
    EXPECT_EQ(VMUnlockHandle(list), lc::kNoErr);
    return entries;
}

// The NUL-separated texts of a display block, and whether it ends with the empty one exactly
// at its end.
std::vector<std::string> TextsOf(std::uint32_t strings, bool* endsRight)
{
    std::vector<std::string> texts;
    *endsRight = false;
    void* data = nullptr;
    EXPECT_EQ(VMLockHandle(strings, &data), lc::kNoErr);
    if (!data)
        return texts;
    const char* bytes = static_cast<const char*>(data);
    const std::size_t size = VMGetHandleSize(strings);
    // For the texts "A" and "B" the block is A, NUL, B, NUL, NUL: at moves from 0 to 2 to 4, and 4
    // + 1 equals the size of 5. A block of one NUL gives no texts and a right end. When a text
    // lacks its NUL, at passes the size and the check fails.
    std::size_t at = 0;
    while (at < size && bytes[at] != '\0') {
        const std::size_t length = strnlen(bytes + at, size - at);
        texts.emplace_back(bytes + at, length);
        at += length + 1;
    }
    *endsRight = at + 1 == size;
    EXPECT_EQ(VMUnlockHandle(strings), lc::kNoErr);
    return texts;
}

// Each test has a settings file of its own, and no resource library.
class PrinterListTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // settings.
        m_folder = std::filesystem::temp_directory_path() /
                   ("lc-printers-test-" + std::to_string(getpid()));
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        lc::win::SetSettingsPath((m_folder / "settings").string());
        // Without a string resource the separator between device and port is the built-in " - ",
        // which the expected texts rely on.
        lc::SetResourceModules(0, 0);
        // Taken before a test makes any block; TearDown and the failure tests compare with it.
        m_handles = VMGetHandleCount();
    }
    void TearDown() override
    {
        for (std::uint32_t block : m_blocks)
            EXPECT_EQ(VMDisposeHandle(block), lc::kNoErr);
        // A fault that a test armed but never reached would otherwise strike in a later test.
        VMAllocationFaults().Disarm();
        VMLockFaults().Disarm();
        EXPECT_EQ(VMGetHandleCount(), m_handles) << "every block freed";
        lc::win::SetSettingsPath("");
        lc::SetResourceModules(0, 0);
        std::filesystem::remove_all(m_folder);
    }

    // Installs printers under `root`: each pair is a value name and its text.
    static void Install(HKEY root, const std::vector<std::pair<std::string, std::string>>& values)
    {
        // Creating a key that exists opens it, so a second Install in a test changes the values it
        // names and leaves the others. The ASSERTs end just this function, not the calling test.
        HKEY key = kNullHandle;
        ASSERT_EQ(RegCreateKeyExA(root, kPrinterSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The size passed includes the NUL, as a REG_SZ value expects.
        for (const auto& [name, text] : values)
            ASSERT_EQ(RegSetValueExA(key, name.c_str(), 0, REG_SZ,
                                     reinterpret_cast<const BYTE*>(text.c_str()),
                                     static_cast<DWORD>(text.size() + 1)),
                      ERROR_SUCCESS);
        ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    }

    // Hands a block to the fixture, which frees it in TearDown. A zero handle means that nothing
    // was made and is not kept.
    std::uint32_t Keep(std::uint32_t block)
    {
        if (block)
            m_blocks.push_back(block);
        return block;
    }

    // The block stays kept until TearDown, so a test can look at its size through m_blocks
    // afterwards.
    std::vector<Entry> ListedPrinters()
    {
        std::uint32_t list = 0;
        EXPECT_EQ(GetPrinterList(&list, 0), lc::kNoErr);
        bool endIsZero = false;
        std::vector<Entry> entries = EntriesOf(Keep(list), &endIsZero);
        EXPECT_TRUE(endIsZero) << "one zero entry ends the block";
        return entries;
    }

    std::filesystem::path m_folder;
    std::vector<std::uint32_t> m_blocks;
    std::size_t m_handles = 0;
};

// ---- The printer list --------------------------------------------------------------------

TEST_F(PrinterListTest, NoPrintersInstalledGiveTheFilePrinterAlone)
{
    EXPECT_EQ(ListedPrinters(), std::vector<Entry>{kFile});
    ASSERT_EQ(m_blocks.size(), 1u);
    // One entry is the File printer and the other the zero entry that ends the list.
    EXPECT_EQ(VMGetHandleSize(m_blocks[0]), 2 * sizeof(PRINTERDEV));
}

// The settings may name the built-in printer themselves: on its own port it is listed once,
// where they put it; on another port it is another entry.
TEST_F(PrinterListTest, TheFilePrinterIsListedOnce)
{
    Install(HKEY_CURRENT_USER, {{"File", "PostScript,FILE:"}, {"Proof", "PSCRIPT5,LPT1:"}});
    EXPECT_EQ(ListedPrinters(), (std::vector<Entry>{kFile, {"Proof", "PSCRIPT5", "LPT1:"}}));
    Install(HKEY_CURRENT_USER, {{"File", "PostScript,LPT2:"}, {"Proof", "PSCRIPT5,LPT1:"}});
    EXPECT_EQ(ListedPrinters(), (std::vector<Entry>{{"File", "PostScript", "LPT2:"},
                                                    {"Proof", "PSCRIPT5", "LPT1:"},
                                                    kFile}));
}

// Blanks around the driver and the port are dropped, and a port named twice for a printer counts
// once: Office gives one LPT1: entry.
TEST_F(PrinterListTest, EachPortOfEachPrinterIsAnEntryInSettingsOrder)
{
    Install(HKEY_CURRENT_USER, {{"Proof Printer", "PSCRIPT5,LPT1:,FILE:"},
                                {"Plotter", " HPGL , COM2: "},
                                {"Office", "PCL5,LPT1:,LPT1:"}});
    EXPECT_EQ(ListedPrinters(), (std::vector<Entry>{{"Proof Printer", "PSCRIPT5", "LPT1:"},
                                                    {"Proof Printer", "PSCRIPT5", "FILE:"},
                                                    {"Plotter", "HPGL", "COM2:"},
                                                    {"Office", "PCL5", "LPT1:"},
                                                    kFile}));
}

TEST_F(PrinterListTest, WhatNamesNoPrinterIsLeftOut)
{
    // A name needs its NUL within 256 bytes, so 255 characters are the most that fit and 256 are
    // too many. A port that is too long drops only itself: "Long port" keeps COM1:, while a long
    // driver or device name drops the whole printer.
    const std::string longName(256, 'L');
    const std::string longest(255, 'M');
    Install(HKEY_CURRENT_USER, {{"No port", "DRIVER"},
                                {"Empty port", "DRIVER,"},
                                {"No driver", ",LPT1:"},
                                {"Empty", ""},
                                {"Long driver", longName + ",LPT1:"},
                                {"Long port", "DRIVER," + longName + ",COM1:"},
                                {longName, "DRIVER,LPT1:"},
                                {longest, "DRIVER,LPT2:"},
                                {"  ", "DRIVER,LPT3:"}});
    HKEY key = kNullHandle;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kPrinterSettingsKey, 0, KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    // A value that is not a text is passed over without ending the list.
    const DWORD number = 7;
    ASSERT_EQ(RegSetValueExA(key, "Not a text", 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&number), sizeof number),
              ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(ListedPrinters(), (std::vector<Entry>{{"Long port", "DRIVER", "COM1:"},
                                                    {longest, "DRIVER", "LPT2:"},
                                                    kFile}));
}

// A text longer than the first buffer the list reads with.
TEST_F(PrinterListTest, ALongValueIsReadWhole)
{
    std::string ports;
    std::vector<Entry> expected;
    // The 200 ports take 10 * 6 + 90 * 7 + 100 * 8 = 1490 characters with their commas, and the
    // driver name one more.
    for (int i = 0; i < 200; ++i) {
        const std::string port = "PORT" + std::to_string(i);
        ports += "," + port;
        expected.push_back({"Many", "D", port});
    }
    expected.push_back(kFile);
    Install(HKEY_CURRENT_USER, {{"Many", "D" + ports}});
    EXPECT_EQ(ListedPrinters(), expected);
}

TEST_F(PrinterListTest, TheMachinesPrintersServeAUserWithoutAny)
{
    Install(HKEY_LOCAL_MACHINE, {{"Shared", "PSCRIPT5,\\\\server\\queue"}});
    EXPECT_EQ(ListedPrinters(),
              (std::vector<Entry>{{"Shared", "PSCRIPT5", "\\\\server\\queue"}, kFile}));
    // The two lists are not merged: one printer of the user's own is enough to hide the machine's.
    Install(HKEY_CURRENT_USER, {{"Mine", "PCL5,LPT1:"}});
    EXPECT_EQ(ListedPrinters(), (std::vector<Entry>{{"Mine", "PCL5", "LPT1:"}, kFile}));
}

TEST_F(PrinterListTest, AFailedListKeepsNothing)
{
    Install(HKEY_CURRENT_USER, {{"Proof", "PSCRIPT5,LPT1:"}});
    // The 99 shows that a failed call resets the output to 0 instead of leaving an old handle for
    // a caller to use.
    std::uint32_t list = 99;
    VMAllocationFaults().Arm(1, lc::FaultRepeat::Once);
    EXPECT_EQ(GetPrinterList(&list, 0), lc::kErrNoMemory);
    EXPECT_EQ(list, 0u);
    list = 99;
    // This time the block has already been allocated when its lock fails, so it must be freed
    // again; the handle count below proves it.
    VMLockFaults().Arm(1, lc::FaultRepeat::Once);
    EXPECT_EQ(GetPrinterList(&list, 0), lc::kErrLockFailed);
    EXPECT_EQ(list, 0u);
    EXPECT_EQ(VMGetHandleCount(), m_handles);
    EXPECT_EQ(GetPrinterList(nullptr, 0), lc::kErrRefused);
}

// ---- Display texts -------------------------------------------------------------------------

class PrinterTextsTest : public PrinterListTest {
protected:
    // The base SetUp comes first because it points the settings at the temporary folder and takes
    // the handle count. The list made here therefore counts as one handle above m_handles.
    void SetUp() override
    {
        PrinterListTest::SetUp();
        Install(HKEY_CURRENT_USER, {{"Proof", "PSCRIPT5,LPT1:,FILE:"}, {"Plotter", "HPGL,COM2:"}});
        ASSERT_EQ(GetPrinterList(&m_list, 0), lc::kNoErr);
        Keep(m_list);
    }

    // Builds the texts for m_list, which a test may have replaced, and checks that the call leaves
    // no lock on the list.
    std::vector<std::string> Texts(const PRINTERDEV* current, std::int16_t* index)
    {
        std::uint32_t strings = 0;
        EXPECT_EQ(BuildPrinterMenuList(m_list, current, &strings, index), lc::kNoErr);
        bool endsRight = false;
        std::vector<std::string> texts = TextsOf(Keep(strings), &endsRight);
        EXPECT_TRUE(endsRight) << "an empty text ends the block, and nothing follows it";
        EXPECT_EQ(VMGetLockCount(m_list), 0);
        return texts;
    }

    std::uint32_t m_list = 0;
};

// Device, driver and port must be shorter than their fields, since strcpy does not check. The
// zeroed struct ends each of them.
PRINTERDEV Printer(const char* device, const char* driver, const char* port)
{
    PRINTERDEV p{};
    std::strcpy(p.device, device);
    std::strcpy(p.driver, driver);
    std::strcpy(p.port, port);
    return p;
}

TEST_F(PrinterTextsTest, EachEntryShowsItsDeviceAndPort)
{
    std::int16_t index = -7;
    EXPECT_EQ(Texts(nullptr, &index),
              (std::vector<std::string>{"Proof - LPT1:", "Proof - FILE:", "Plotter - COM2:",
                                        "File - FILE:"}));
    // Without a current printer the index is 0, and it is written in any case: the -7 must be
    // gone.
    EXPECT_EQ(index, 0);
}

// Index 0 has two meanings, the first entry and a printer not found, so the cases that look for a
// later entry are the ones that prove the search.
struct CurrentCase {
    const char* device;
    std::int16_t index;
    const char* what;
};
constexpr CurrentCase kCurrentCases[] = {
    {"Proof", 0, "the first entry of its device"},
    {"Plotter", 2, "a later entry"},
    {"File", 3, "the built-in printer"},
    {"Absent", 0, "not installed"},
    {"", 0, "no device"},
    {"proof", 0, "names compare exactly"},
};

TEST_F(PrinterTextsTest, TheIndexIsTheCurrentPrintersEntry)
{
    for (const CurrentCase& c : kCurrentCases) {
        SCOPED_TRACE(c.what);
        // Driver and port match no installed printer, so a case can find its entry by the device
        // name alone.
        const PRINTERDEV current = Printer(c.device, "D", "P");
        std::int16_t index = -7;
        EXPECT_EQ(Texts(&current, &index).size(), 4u);
        EXPECT_EQ(index, c.index);
    }
}

TEST_F(PrinterTextsTest, TheSeparatorIsTheProgramsString)
{
    lc::ResContent content;
    // The string takes the whole place of the built-in separator, blanks included.
    content.strings = {{0, kPrinterPortSeparatorString, " on "}};
    std::vector<std::uint8_t> image;
    ASSERT_EQ(lc::BuildResImage(content, &image), lc::kNoErr);
    HMODULE module = 0;
    ASSERT_EQ(ResLoadModuleMemory(image.data(), image.size(), &module), lc::kNoErr);
    lc::SetResourceModules(module, 0);
    std::int16_t index = 0;
    EXPECT_EQ(Texts(nullptr, &index),
              (std::vector<std::string>{"Proof on LPT1:", "Proof on FILE:", "Plotter on COM2:",
                                        "File on FILE:"}));
    // The module is taken out of use before it is freed, so no later string lookup goes through a
    // dead handle.
    lc::SetResourceModules(0, 0);
    EXPECT_EQ(ResFreeModule(module), lc::kNoErr);
}

// Entries filled to their last byte, and a block that ends without its end entry.
TEST_F(PrinterTextsTest, DamagedEntriesAreReadWithinTheirFieldsAndTheBlock)
{
    // No field holds a NUL, so reading one as an ordinary string would run on into the next field
    // or past the block.
    PRINTERDEV full{};
    std::memset(full.device, 'D', sizeof full.device);
    std::memset(full.driver, 'R', sizeof full.driver);
    std::memset(full.port, 'P', sizeof full.port);
    HGLOBAL block = 0;
    ASSERT_EQ(VMNewHandle(2 * sizeof(PRINTERDEV), &block), lc::kNoErr);
    // The list from SetUp is only replaced here. It was kept already, so TearDown still frees it.
    m_list = Keep(block);
    void* data = nullptr;
    ASSERT_EQ(VMLockHandle(block, &data), lc::kNoErr);
    std::memcpy(data, &full, sizeof full);
    std::memcpy(static_cast<PRINTERDEV*>(data) + 1, &full, sizeof full);
    ASSERT_EQ(VMUnlockHandle(block), lc::kNoErr);
    std::int16_t index = -1;
    // Each text has 256 + 3 + 256 = 515 characters: both fields in full with the separator between
    // them.
    const std::string text = std::string(256, 'D') + " - " + std::string(256, 'P');
    EXPECT_EQ(Texts(&full, &index), (std::vector<std::string>{text, text}));
    EXPECT_EQ(index, 0);
}

TEST_F(PrinterTextsTest, NoPrintersGiveTheEmptyTextAlone)
{
    HGLOBAL block = 0;
    // The block is not written to. Its zero bytes are taken as the end entry, so the list is
    // empty.
    ASSERT_EQ(VMNewHandle(sizeof(PRINTERDEV), &block), lc::kNoErr);
    m_list = Keep(block);
    std::int16_t index = -1;
    EXPECT_TRUE(Texts(nullptr, &index).empty());
    EXPECT_EQ(index, 0);
}

TEST_F(PrinterTextsTest, AFailureGivesNoTextsAndLeavesTheListAsItWas)
{
    const PRINTERDEV current = Printer("Plotter", "HPGL", "COM2:");
    for (lc::FaultInjector* faults : {&VMAllocationFaults(), &VMLockFaults()}) {
        std::uint32_t strings = 99;
        std::int16_t index = 5;
        // A call locks the list first and its new text block second. The second lock is made to
        // fail here; failing the first is tried after the loop. For memory, the first allocation
        // is the one refused.
        faults->Arm(faults == &VMLockFaults() ? 2 : 1, lc::FaultRepeat::Once);
        const lc::ErrCode err = BuildPrinterMenuList(m_list, &current, &strings, &index);
        EXPECT_EQ(faults->Disarm(), 1);
        EXPECT_EQ(err, faults == &VMLockFaults() ? lc::kErrLockFailed : lc::kErrNoMemory);
        EXPECT_EQ(strings, 0u);
        // Plotter is entry 2 of the list, so 0 shows that a failed call does not hand out an index
        // found along the way.
        EXPECT_EQ(index, 0);
        EXPECT_EQ(VMGetLockCount(m_list), 0);
    }
    SCOPED_TRACE("the list itself would not lock");
    std::uint32_t strings = 99;
    std::int16_t index = 5;
    VMLockFaults().Arm(1, lc::FaultRepeat::Once);
    EXPECT_EQ(BuildPrinterMenuList(m_list, &current, &strings, &index), lc::kErrLockFailed);
    EXPECT_EQ(strings, 0u);
    // A zero list is a bad handle, while a missing place for either result is refused.
    EXPECT_EQ(BuildPrinterMenuList(0, &current, &strings, &index), lc::kErrBadHandle);
    EXPECT_EQ(BuildPrinterMenuList(m_list, &current, nullptr, &index), lc::kErrRefused);
    EXPECT_EQ(BuildPrinterMenuList(m_list, &current, &strings, nullptr), lc::kErrRefused);
    // The list from SetUp is the one handle above the starting count; a text block left over from
    // any failure would make it more.
    EXPECT_EQ(VMGetHandleCount(), m_handles + 1) << "only the list";
}

// ---- The print table ---------------------------------------------------------------------

TEST(PrintServices, TheTableHoldsThePrinterList)
{
    servicetest::RegisterQuietServices();
    ASSERT_EQ(RegisterPrintServices(), lc::kNoErr);
    const PrintServices* print = nullptr;
    ASSERT_EQ(GetServices(&print), lc::kNoErr);
    // The addresses are compared, so the table has to hold these very functions and not wrappers
    // around them.
    EXPECT_EQ(print->getPrinterList, &GetPrinterList);
    EXPECT_EQ(print->buildPrinterMenuList, &BuildPrinterMenuList);
    UnregisterAllServices();
}

// The dialog opens on the publication's printer; a publication naming none the program has
// (a new one names the display) opens on the File printer.
TEST(PrinterEntryTest, ThePublicationsPrinterElseTheFilePrinter)
{
    // The driver is the same in every entry made here, so the cases turn on device and port.
    auto dev = [](const char* device, const char* port) {
        PRINTERDEV p{};
        std::strcpy(p.device, device);
        std::strcpy(p.driver, "PSCRIPT5");
        std::strcpy(p.port, port);
        return p;
    };
    InstalledPrinters printers;
    // The File printer stands third, not last, so that the answer 2 cannot come from simply taking
    // the final entry.
    printers.devices = {dev("Proof", "LPT1:"), dev("Proof", "FILE:"), FilePrinter(),
                        dev("Plotter", "COM1:")};
    // The texts run parallel to the devices and get the same length, though they stay empty.
    printers.texts.resize(printers.devices.size());
    struct Case {
        PRINTERDEV target;
        // The exact device and port win, then the first entry of the same device: Proof on LPT9:
        // gives 0. With no such device the File printer's entry, 2, is the answer.
        int entry;
    } cases[] = {
        {dev("Proof", "FILE:"), 1},
        {dev("Proof", "LPT9:"), 0},     // the device on another port
        {dev("Plotter", "COM1:"), 3},
        {dev("DISPLAY", "None"), 2},
        {PRINTERDEV{}, 2},
        {FilePrinter(), 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrinterEntryOf(printers, c.target), c.entry) << c.target.device;
    // An empty list has no File printer to fall back on, and the answer is -1.
    EXPECT_EQ(PrinterEntryOf(InstalledPrinters{}, dev("Proof", "LPT1:")), -1);

    // Stores a printer in the settings record and reads it back, to show that all three names
    // survive the trip.
    DEFAULTSREC settings{};
    StoreTargetPrinter(&settings, dev("Proof", "FILE:"));
    const PRINTERDEV back = TargetPrinterOf(settings);
    EXPECT_STREQ(back.device, "Proof");
    EXPECT_STREQ(back.driver, "PSCRIPT5");
    EXPECT_STREQ(back.port, "FILE:");
}

}  // namespace
