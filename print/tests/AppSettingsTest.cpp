/*
 * Checks the settings record's defaults, its way to a file and back, and what loading keeps when
 * the file is damaged or missing. Most tests fill an APPSETTINGS, write it behind a 300-byte
 * header through the fixture, then load it into a second record and compare. On disk the record
 * takes 5608 bytes, followed, when there is an extra block, by a four-byte length and the block's
 * bytes. The fixture compares the global block count before and after each test, so a test must
 * free whatever extra block it loads or creates.
 */
#include "print/AppSettings.h"

#include "platform/base/ByteOrder.h"
#include "platform/memory/FileSpecOps.h"
#include "platform/win/GlobalMemory.h"
#include "store/services/DialogsServices.h"
#include "store/services/ServiceRegistry.h"
#include "store/tests/ServiceDoubles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kAt = 300;   // where the record sits in the files below

class AppSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time out of each other's folder;
        // leftovers under the same id are removed first.
        m_root = fs::temp_directory_path() / ("lc-appsettings-" + std::to_string(getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        // The baseline for TearDown's leak check, taken before the test body allocates anything.
        m_blocks = lc::win::GlobalBlockCount();
    }
    void TearDown() override
    {
        EXPECT_EQ(lc::win::GlobalBlockCount(), m_blocks) << "an extra block was left";
        fs::remove_all(m_root);
    }
    std::string Path() const { return (m_root / "defaults").string(); }

    // A defaults file: a header naming the record at kAt (length word `headerLength`), the
    // record written by WriteAppSettings, and `tail` appended.
    void WriteFile(APPSETTINGS* s, std::uint16_t headerLength = 128, std::uint32_t offset = kAt)
    {
        // The 0xAB filler makes the rest of the header noise: only the length word at 2 and the
        // offset at 124, the last four bytes of a 128-byte header, are given real values.
        std::vector<std::uint8_t> header(kAt, 0xAB);
        lc::StoreLE16(header.data() + 2, headerLength);
        lc::StoreLE32(header.data() + 124, offset);
        std::FILE* file = std::fopen(Path().c_str(), "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(std::fwrite(header.data(), 1, header.size(), file), header.size());
        // The record goes to kAt even when the header names another offset, so the "no record"
        // case has one on disk that its header does not point to.
        ASSERT_EQ(WriteAppSettings(s, file, kAt), lc::kNoErr);
        std::fclose(file);
    }
    std::vector<std::uint8_t> Bytes() const
    {
        std::ifstream in(Path(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    fs::path m_root;
    std::size_t m_blocks = 0;
};

HGLOBAL ExtraBlock(const char* text)
{
    const std::size_t n = std::strlen(text);
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, n);
    std::memcpy(GlobalLock(block), text, n);
    GlobalUnlock(block);
    return block;
}

std::string ExtraText(HGLOBAL block)
{
    const char* bytes = static_cast<const char*>(GlobalLock(block));
    // ExtraBlock stores the text without a NUL, so the length has to come from GlobalSize.
    std::string text(bytes, GlobalSize(block));
    GlobalUnlock(block);
    return text;
}

_FILESPEC Spec(const char* path)
{
    _FILESPEC spec{};
    spec.mark = kFileSpecMark;
    // The copy stops one byte short and the struct starts zeroed, so the path stays terminated
    // even when cut.
    std::strncpy(spec.path, path, sizeof spec.path - 1);
    return spec;
}

TEST_F(AppSettingsTest, TheDefaultsAreThoseOfTheTable)
{
    APPSETTINGS s;
    // Filling with 0x5A first means the zeros expected below must have been written by
    // InitAppSettings, not found there by luck.
    std::memset(&s, 0x5A, sizeof s);
    InitAppSettings(&s);
    const auto* b = reinterpret_cast<const std::uint8_t*>(&s);
    EXPECT_EQ(lc::LoadLE16(b + 0), 2);
    EXPECT_EQ(lc::LoadLE32(b + 2), 0u);
    // Ten four-byte words from 22 end at 62, where the export defaults begin.
    const std::int32_t words[10] = {1, 1, 0, 0, 1, 1, 1, 1, 1, 0};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(static_cast<std::int32_t>(lc::LoadLE32(b + 22 + 4 * i)), words[i]) << i;
    // The export defaults at their options-record offsets less 292: TIFF, compression 2, a
    // 72-ppi preview, separate plate files.
    EXPECT_EQ(lc::LoadLE32(b + 62 + 0), 1u);
    EXPECT_EQ(lc::LoadLE16(b + 62 + 28), 1);
    EXPECT_EQ(lc::LoadLE16(b + 62 + 30), 2);
    EXPECT_EQ(lc::LoadLE16(b + 62 + 34), 3);
    EXPECT_EQ(b[62 + 321], 0x02);
    EXPECT_EQ(lc::LoadLE32(b + 676), 1u);
    EXPECT_EQ(lc::LoadLE32(b + 680), 1u);
    EXPECT_EQ(lc::LoadLE16(b + 684), 80);
    EXPECT_EQ(b[686], 0);
    EXPECT_EQ(lc::LoadLE16(b + 3270), 0);
    for (std::size_t i = 3272; i < 5608; ++i)
        ASSERT_EQ(b[i], 0) << i;
}

TEST_F(AppSettingsTest, AWrittenRecordReadsBackWholeWithItsExtraBlock)
{
    APPSETTINGS s;
    InitAppSettings(&s);
    s.words[6] = 7;
    s.number = 12;
    std::strcpy(s.text1, "first text");
    std::strcpy(s.text4, "/home/user/browser");
    s.recentCount = 2;
    const _FILESPEC a = Spec("/pubs/a.g65");
    const _FILESPEC b = Spec("/pubs/b.g65");
    EXPECT_TRUE(SetRecentAppSetting(&s, 0, &a));
    // Slot 7 is accepted although recentCount is 2: the limit is the eight slots, not the count.
    EXPECT_TRUE(SetRecentAppSetting(&s, 7, &b));
    EXPECT_FALSE(SetRecentAppSetting(&s, 8, &a));   // room for eight
    s.extraBlock = ExtraBlock("extra bytes");
    // Copied before the write, which frees the extra block and zeroes the handle in s.
    APPSETTINGS written = s;
    WriteFile(&s);
    EXPECT_EQ(std::uint32_t{s.extraBlock}, 0u);   // the write frees it
    // 300 + 5608 + 4 + 11 = 5923 bytes, 11 being the length of "extra bytes".
    EXPECT_EQ(Bytes().size(), kAt + 5608 + 4 + 11);

    APPSETTINGS live;
    ASSERT_EQ(LoadAppSettings(&live, Path().c_str()), lc::kNoErr);
    ASSERT_NE(std::uint32_t{live.extraBlock}, 0u);
    EXPECT_EQ(ExtraText(live.extraBlock), "extra bytes");
    FreeAppSettings(&live);
    // The copy still holds the old handle value, while FreeAppSettings has left 0 in live; with
    // both at 0 the records can be compared byte for byte.
    written.extraBlock = 0;
    EXPECT_EQ(std::memcmp(&live, &written, sizeof live), 0);
    EXPECT_STREQ(live.recent[7].path, "/pubs/b.g65");
}

// The image appended after the defaults (at the length their header keeps at byte 124) reads
// back; cut short, it is refused and the settings keep their defaults.
TEST_F(AppSettingsTest, TheBlockAfterTheDefaultsReadsBackAndACutOneIsRefused)
{
    APPSETTINGS s;
    InitAppSettings(&s);
    s.recentCount = 1;
    const _FILESPEC a = Spec("/pubs/recent.g65");
    ASSERT_TRUE(SetRecentAppSetting(&s, 0, &a));
    s.extraBlock = ExtraBlock("kept");
    std::vector<std::uint8_t> file(kAt, 0);
    lc::StoreLE16(file.data() + 2, 128);
    lc::StoreLE32(file.data() + 124, kAt);
    AppendAppSettingsImage(&s, &file);
    // Unlike WriteAppSettings, appending leaves the block with the caller, so it needs the
    // FreeAppSettings below.
    ASSERT_NE(std::uint32_t{s.extraBlock}, 0u) << "the image leaves the block in memory";
    EXPECT_EQ(file.size(), kAt + 5608 + 4 + 4);
    FreeAppSettings(&s);
    // Three lengths: 5916 is whole, 5914 loses half of "kept", and 5300 ends inside the record.
    const std::vector<std::uint8_t> cases[] = {file, {file.begin(), file.end() - 2},
                                               {file.begin(), file.begin() + kAt + 5000}};
    for (const auto& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        std::ofstream(Path(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        APPSETTINGS live;
        const lc::ErrCode err = LoadAppSettings(&live, Path().c_str());
        const bool whole = bytes.size() == file.size();
        EXPECT_EQ(err, whole ? lc::kNoErr : kErrSeekFailed);
        // At 5914 bytes the record itself was complete, so its count of 1 stays in spite of the
        // error; at 5300 the default 0 remains.
        EXPECT_EQ(std::int16_t{live.recentCount}, bytes.size() > kAt + 5608 ? 1 : 0);
        EXPECT_EQ(std::uint32_t{live.extraBlock} != 0, whole);
        if (whole) {
            EXPECT_EQ(ExtraText(live.extraBlock), "kept");
        }
        FreeAppSettings(&live);
    }
}

TEST_F(AppSettingsTest, WithoutAnExtraBlockTheFileEndsAfterTheRecord)
{
    APPSETTINGS s;
    InitAppSettings(&s);
    s.number = 5;
    WriteFile(&s);
    // Without a block not even the four-byte length word is written.
    EXPECT_EQ(Bytes().size(), kAt + 5608);
    APPSETTINGS live;
    EXPECT_EQ(LoadAppSettings(&live, Path().c_str()), lc::kNoErr);
    EXPECT_EQ(std::int16_t{live.number}, 5);
    EXPECT_EQ(std::uint32_t{live.extraBlock}, 0u);
}

TEST_F(AppSettingsTest, WhatIsNotTakenLeavesTheDefaults)
{
    APPSETTINGS defaults;
    InitAppSettings(&defaults);
    // None of these is an error to the loader: it returns kNoErr and the record's values are
    // simply not taken.
    struct Case {
        const char* what;
        std::uint16_t headerLength;
        std::uint32_t offset;
        std::int16_t version;
        bool extraRead;
    } cases[] = {
        {"a header whose length word is not 128", 64, kAt, 2, false},
        {"no record", 128, 0, 2, false},
        {"another version: its extra block still counts", 128, kAt, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        APPSETTINGS s;
        InitAppSettings(&s);
        s.version = c.version;
        // 999 differs from the default 80, so finding 80 after the load proves the record was
        // passed over.
        s.number = 999;
        s.extraBlock = ExtraBlock("x");
        WriteFile(&s, c.headerLength, c.offset);
        APPSETTINGS live;
        ASSERT_EQ(LoadAppSettings(&live, Path().c_str()), lc::kNoErr);
        EXPECT_EQ(std::int16_t{live.number}, 80);
        EXPECT_EQ(std::uint32_t{live.extraBlock} != 0, c.extraRead);
        // Freeing also zeroes the handle, without which the version 3 case could not equal the
        // defaults below.
        FreeAppSettings(&live);
        EXPECT_EQ(std::memcmp(&live, &defaults, sizeof live), 0);
    }
}

TEST_F(AppSettingsTest, DamagedFilesKeepTheDefaultsAndStayInBounds)
{
    APPSETTINGS s;
    InitAppSettings(&s);
    // The loader has to end the text itself: the last byte becomes the NUL, leaving one character
    // less than the field's size.
    std::memset(s.text2, 'T', sizeof s.text2);   // no NUL
    // Out of range on purpose; loading brings it down to the eight slots there are.
    s.recentCount = 300;
    WriteFile(&s);
    APPSETTINGS live;
    ASSERT_EQ(LoadAppSettings(&live, Path().c_str()), lc::kNoErr);
    EXPECT_EQ(std::strlen(live.text2), sizeof live.text2 - 1);
    EXPECT_EQ(std::int16_t{live.recentCount}, 8);

    // An extra block length of 65,535 or more is ignored.
    std::vector<std::uint8_t> bytes = Bytes();
    // The file ended at 5908, so this adds just the length word with no bytes behind it.
    bytes.resize(kAt + 5608 + 4, 0);
    lc::StoreLE32(bytes.data() + kAt + 5608, 65535);
    std::ofstream(Path(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                  static_cast<std::streamsize>(bytes.size()));
    EXPECT_EQ(LoadAppSettings(&live, Path().c_str()), lc::kNoErr);
    EXPECT_EQ(std::uint32_t{live.extraBlock}, 0u);

    // A length that runs past the end of the file: no block, and the read's failure.
    lc::StoreLE32(bytes.data() + kAt + 5608, 100);
    std::ofstream(Path(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                  static_cast<std::streamsize>(bytes.size()));
    EXPECT_EQ(LoadAppSettings(&live, Path().c_str()), kErrSeekFailed);
    EXPECT_EQ(std::uint32_t{live.extraBlock}, 0u);

    // A record cut short: the defaults.
    bytes.resize(kAt + 100);
    std::ofstream(Path(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                  static_cast<std::streamsize>(bytes.size()));
    EXPECT_EQ(LoadAppSettings(&live, Path().c_str()), kErrSeekFailed);
    // live still held a count of 8 and a text of T's from the loads above, so these checks also
    // show that a failed load resets the record.
    EXPECT_EQ(std::int16_t{live.recentCount}, 0);
    EXPECT_EQ(live.text2[0], '\0');

    EXPECT_EQ(LoadAppSettings(&live, (m_root / "missing").c_str()), kErrSpecNoFile);
    EXPECT_EQ(std::int16_t{live.number}, 80);
}

TEST_F(AppSettingsTest, TheDefaultsFileIsTheOneTheDialogsTableNames)
{
    APPSETTINGS s;
    InitAppSettings(&s);
    s.number = 42;
    WriteFile(&s);
    // The lambda below captures nothing, so it can reach the path only through a static.
    static std::string path;
    path = Path();
    DialogsServices dialogs = servicetest::QuietDialogs();
    dialogs.openDefaultsFile = [](char* out, std::size_t size) {
        std::snprintf(out, size, "%s", path.c_str());
        return lc::kNoErr;
    };
    ASSERT_EQ(RegisterServices(dialogs), lc::kNoErr);
    APPSETTINGS live;
    EXPECT_EQ(LoadAppSettingsFromDefaults(&live), lc::kNoErr);
    EXPECT_EQ(std::int16_t{live.number}, 42);
    UnregisterAllServices();
    // With no service registered the load fails, yet live goes from 42 back to the default 80.
    EXPECT_EQ(LoadAppSettingsFromDefaults(&live), kErrServiceMissing);
    EXPECT_EQ(std::int16_t{live.number}, 80);
}

TEST_F(AppSettingsTest, TheExportDefaultsTakeTheOptionsAfterTheirFilePath)
{
    APPSETTINGS s;
    InitAppSettings(&s);
    std::uint8_t options[kExportOptionsSize];
    // Each byte equals its index modulo 256, so a copy starting one byte off would differ:
    // options[292] is 36, its neighbour 37.
    for (std::size_t i = 0; i < sizeof options; ++i)
        options[i] = static_cast<std::uint8_t>(i);
    UpdateExportDefaults(&s, options);
    EXPECT_EQ(std::memcmp(s.exportDefaults, options + 292, 322), 0);
    EXPECT_EQ(std::int16_t{s.word674}, 0);   // nothing past the sub-record
}

}  // namespace
