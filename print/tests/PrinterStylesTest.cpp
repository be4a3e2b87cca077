/*
 * Drives the printer styles file through adding, deleting, committing, cancelling, loading and
 * menu building, and checks both the returned codes and the raw bytes on disk. The fixture points
 * the settings at a folder of its own, so each test starts without a styles file. Edits go through
 * a PrinterStyleDir that ReadPrinterStyles fills first; they reach the file at once as pending
 * states, which CommitPrinterStyles then settles or takes back. File and Rows read the disk
 * independently of that directory.
 */
#include "print/PrinterStyles.h"

#include "platform/win/Menu.h"
#include "platform/win/Settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class PrinterStylesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running side by side apart; the folder is cleared
        // first because an id can come round again after a run that never reached TearDown.
        m_root = fs::temp_directory_path() / ("lc-styles-" + std::to_string(getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        lc::win::SetSettingsPath((m_root / "settings").string());
    }
    void TearDown() override
    {
        lc::win::SetSettingsPath("");
        fs::remove_all(m_root);
    }
    std::vector<std::uint8_t> File() const
    {
        std::ifstream in(PrinterStylesPath(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    fs::path m_root;
};

PRINTREC Record(std::int16_t copies)
{
    PRINTREC r;
    DefaultPrintRecord({}, &r);
    r.copies = copies;
    // The first test expects -1 back after a load, so this 12 must not survive the trip through
    // the file.
    r.featureListId = 12;
    return r;
}

PRINTERDEV Device(const char* name)
{
    PRINTERDEV d{};
    std::strcpy(d.device, name);
    return d;
}

// Name, state and offset of each directory record of the file as it stands.
struct Row {
    std::string name;
    std::int16_t state;
    std::uint32_t offset;
    bool operator==(const Row&) const = default;
};
// Needs the whole header and directory in bytes, since nothing is checked against its size. The
// literals 6 and 42 pin the layout on disk: a little-endian count at byte 4, then 42-byte records
// from byte 6, so record 1 starts at 48.
std::vector<Row> Rows(const std::vector<std::uint8_t>& bytes)
{
    std::vector<Row> rows;
    const std::uint16_t count = static_cast<std::uint16_t>(bytes[4] | bytes[5] << 8);
    for (std::uint16_t i = 0; i < count; ++i) {
        PrinterStyleEntry e{};
        std::memcpy(&e, bytes.data() + 6 + 42 * i, 42);
        rows.push_back({e.name, e.state, e.offset});
    }
    return rows;
}

TEST_F(PrinterStylesTest, AddsDeletesCancelAndOkLeaveTheDocumentedBytes)
{
    PrinterStyleDir dir;
    ASSERT_EQ(ReadPrinterStyles(&dir), lc::kNoErr);   // made: the header alone
    EXPECT_EQ(File(), (std::vector<std::uint8_t>{'Y', 'T', 'S', 'P', 0, 0}));

    FEATURESEL duplex{};
    std::strcpy(duplex.keyword, "Duplex");
    std::strcpy(duplex.choice, "DuplexTumble");
    ASSERT_EQ(WritePrinterStyles(&dir, true, "Zeta", Record(2), Device("Proof"), {duplex}),
              lc::kNoErr);
    ASSERT_EQ(WritePrinterStyles(&dir, true, "Alpha", Record(3), Device("Plotter"), {}),
              lc::kNoErr);
    // Alpha sorts first; Zeta's data came first.
    EXPECT_EQ(Rows(File()), (std::vector<Row>{{"Alpha", 2, 90 + 1396}, {"Zeta", 2, 90}}));
    // The directory takes 6 + 2 * 42 = 90 bytes. A style without options has 1292 bytes of data,
    // and Zeta's one option adds 104 to make 1396, so the file has 2778 bytes.
    EXPECT_EQ(File().size(), 90u + 1396 + 1292);

    // Both states drop from 2 to 0 and the data is laid out anew: Alpha moves from 1486 to 90,
    // Zeta from 90 to 90 + 1292 = 1382.
    ASSERT_EQ(CommitPrinterStyles(&dir, true), lc::kNoErr);   // OK: data in directory order
    EXPECT_EQ(Rows(File()), (std::vector<Row>{{"Alpha", 0, 90}, {"Zeta", 0, 90 + 1292}}));

    ASSERT_EQ(WritePrinterStyles(&dir, true, "Mu", Record(4), Device("Mu"), {}), lc::kNoErr);
    ASSERT_EQ(DeletePrinterStyle(&dir, "Mu"), lc::kNoErr);
    ASSERT_EQ(DeletePrinterStyle(&dir, "Zeta"), lc::kNoErr);
    EXPECT_EQ(DeletePrinterStyle(&dir, "Zeta"), kErrNoSuchStyle);
    ASSERT_EQ(CommitPrinterStyles(&dir, false), lc::kNoErr);   // Cancel: Zeta back, Mu gone
    const std::vector<std::uint8_t> bytes = File();
    EXPECT_EQ(Rows(bytes), (std::vector<Row>{{"Alpha", 0, 90}, {"Zeta", 0, 90 + 1292}}));
    EXPECT_EQ(bytes.size(), 90u + 1292 + 1396);

    // A second directory, read afresh, shows that the styles come back from the disk and not from
    // what dir remembers.
    PrinterStyleDir again;
    ASSERT_EQ(ReadPrinterStyles(&again), lc::kNoErr);
    PRINTREC record;
    PRINTERDEV device;
    std::vector<FEATURESEL> options;
    ASSERT_EQ(LoadPrinterStyle(again, "Zeta", &record, &device, &options), lc::kNoErr);
    const std::int16_t copies = record.copies, list = record.featureListId;
    EXPECT_EQ(copies, 2);
    EXPECT_EQ(list, -1);
    EXPECT_STREQ(device.device, "Proof");
    ASSERT_EQ(options.size(), 1u);
    EXPECT_STREQ(options[0].choice, "DuplexTumble");
    // options still holds Zeta's entry here, so the load has to clear it.
    ASSERT_EQ(LoadPrinterStyle(again, "Alpha", &record, &device, &options), lc::kNoErr);
    EXPECT_TRUE(options.empty());
    EXPECT_EQ(LoadPrinterStyle(again, "Mu", &record, &device, &options), lc::kErrRefused);

    // Replacing a style that is not there changes nothing.
    EXPECT_EQ(WritePrinterStyles(&again, false, "Omega", Record(1), Device("x"), {}),
              kErrNoSuchStyle);
    EXPECT_EQ(File(), bytes);
}

TEST_F(PrinterStylesTest, ADamagedFileIsRefusedWithoutTouchingIt)
{
    PrinterStyleDir dir;
    ASSERT_EQ(ReadPrinterStyles(&dir), lc::kNoErr);
    ASSERT_EQ(WritePrinterStyles(&dir, true, "Zeta", Record(2), Device("Proof"), {}), lc::kNoErr);
    const std::vector<std::uint8_t> good = File();
    struct Damage {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Damage> damages = {
        {"another magic", good}, {"a huge count", good}, {"data past the end", good},
        {"cut short", std::vector<std::uint8_t>(good.begin(), good.end() - 1)}};
    // The indexes follow the order of the list above. A count of 255 would need 6 + 255 * 42 =
    // 10716 bytes for the directory alone, far more than this one-style file has.
    damages[0].bytes[0] = 'X';
    damages[1].bytes[4] = 0xFF;
    damages[2].bytes[6 + 34] = 0xFF;   // the offset's low byte
    for (const Damage& d : damages) {
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // the read.
        std::ofstream(PrinterStylesPath(), std::ios::binary)
            .write(reinterpret_cast<const char*>(d.bytes.data()), static_cast<std::streamsize>(d.bytes.size()));
        PrinterStyleDir read;
        EXPECT_EQ(ReadPrinterStyles(&read), kErrStylesMagic) << d.what;
        EXPECT_TRUE(read.entries.empty()) << d.what;
        EXPECT_EQ(File(), d.bytes) << d.what;
    }
}

TEST_F(PrinterStylesTest, TheMenuListsTheLiveStylesInNameOrder)
{
    // Without a styles file the menu keeps its first item and makes no file.
    const HMENU bare = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(bare, MF_STRING, 17153, "Define..."));
    ASSERT_EQ(BuildPrinterStylesMenu(bare, true), lc::kNoErr);
    EXPECT_EQ(GetMenuItemCount(bare), 1);
    EXPECT_FALSE(fs::exists(PrinterStylesPath()));
    EXPECT_TRUE(DestroyMenu(bare));

    PrinterStyleDir dir;
    ASSERT_EQ(ReadPrinterStyles(&dir), lc::kNoErr);
    ASSERT_EQ(WritePrinterStyles(&dir, true, "Zeta", Record(1), Device("a"), {}), lc::kNoErr);
    ASSERT_EQ(WritePrinterStyles(&dir, true, "Alpha", Record(1), Device("b"), {}), lc::kNoErr);
    ASSERT_EQ(WritePrinterStyles(&dir, true, "Gone", Record(1), Device("c"), {}), lc::kNoErr);
    // No commit follows, so the menu has to leave out a style whose deletion is still pending.
    ASSERT_EQ(DeletePrinterStyle(&dir, "Gone"), lc::kNoErr);
    const HMENU menu = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(menu, MF_STRING, 17153 - 2, "Define..."));
    ASSERT_TRUE(AppendMenuA(menu, MF_STRING, 9999, "old style"));
    ASSERT_EQ(BuildPrinterStylesMenu(menu, false), lc::kNoErr);
    // The first item stays and 9999 is gone: 1 + a separator + 2 styles = 4. A wrong count must
    // stop the test here, because GetMenuState answers a missing item with all bits set and the
    // flag checks below would pass.
    ASSERT_EQ(GetMenuItemCount(menu), 4);
    EXPECT_TRUE(GetMenuState(menu, 1, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(GetMenuItemID(menu, 2), 17155u);
    EXPECT_EQ(GetMenuItemID(menu, 3), 17156u);
    char text[64] = {};
    GetMenuStringA(menu, 2, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "Alpha");
    GetMenuStringA(menu, 3, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "Zeta");
    EXPECT_TRUE(GetMenuState(menu, 2, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_TRUE(DestroyMenu(menu));
}

}  // namespace
