// The store library's open of a file in an older layout, through the registered conversion.
#include "convert/ConvertDriver.h"
#include "convert/ConvToolkit.h"
#include "convert/fixture/Old4xFixture.h"
#include "convert/fixture/Old5xFixture.h"
#include "convert/fixture/Old60Fixture.h"

#include "store/DefaultsRecord.h"
#include "store/StorageCallbacks.h"
#include "store/StoreDescription.h"
#include "store/tests/ServiceDoubles.h"

#include "platform/memory/FileSpecOps.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Reads the file in binary so the bytes compare exactly. A file that cannot be opened gives an
// empty vector instead of an error, so a caller that needs the file to exist has to check for that
// itself.
std::vector<char> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test writes an older file at m_path, opens it with FSOpenStore and compares the file's
// bytes from before and after. The loops reuse the one path, so each case removes its file before
// the next one writes.
class OpenOlderFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        servicetest::RegisterQuietServices();
        // FSOpenStore is the only entry point these tests use, so the conversion has to be
        // registered before any open; the tests never call the driver directly.
        ASSERT_EQ(RegisterConvertServices(), lc::kNoErr);
        ASSERT_EQ(RegisterStorageCallbacks(), lc::kNoErr);
        // The process id in the name keeps test processes running at the same time from sharing a
        // file.
        m_path = (std::filesystem::temp_directory_path() /
                  ("convert_open_" + std::to_string(::getpid()) + ".lc6"))
                     .string();
        // Process ids are reused, so a file left by an earlier run that ended abruptly could have
        // this very name.
        std::filesystem::remove(m_path);
    }
    void TearDown() override
    {
        // A failed ASSERT leaves a test body before its own remove, so the file is removed here
        // too; removing an absent file is no error.
        std::filesystem::remove(m_path);
        lc::IgnoreCode(UnregisterStorageCallbacks(), "registered in SetUp");
        UnregisterAllServices();
    }

    // A store of the given layout on the file: its document list with one zeroed record.
    void WriteStore(lc::ErrCode (*init)(STOREDESC*, bool, bool), bool extended,
                    std::uint16_t formatWord)
    {
        STOREDESC desc;
        ASSERT_EQ(init(&desc, false, extended), lc::kNoErr);
        // Replaces the word that init chose, so a layout can carry a version it does not normally
        // have, such as InitOldStoreDesc5 with 0x0610 or InitStoreDesc with 0x8700.
        desc.formatWord = formatWord;
        desc.copy = nullptr;
        HSTORE store = 0;
        ASSERT_EQ(FSCreateStore(&desc, &store), lc::kNoErr);
        FreeStoreDesc(&desc);
        std::int16_t root = -1;
        ASSERT_EQ(FSNewList(store, kDefaultsRecordType, &root), lc::kNoErr);
        HSTORELIST list = 0;
        ASSERT_EQ(FSOpenList(store, root, 1, &list), lc::kNoErr);
        // Index -2 appends. With no source bytes the record is zeroed, so each list id in it reads
        // as 0; that is the "names list 0" of the refusal cases.
        ASSERT_EQ(FSInsertElements(list, -2, 1, 0, nullptr), lc::kNoErr);
        ASSERT_EQ(FSCloseList(list), lc::kNoErr);
        _FILESPEC file;
        // MakeFileSpec answers 1 on success, unlike the calls around it that answer kNoErr.
        ASSERT_EQ(MakeFileSpec(&file, m_path.c_str(), VMMakeFileType("LC6")), 1);
        ASSERT_EQ(FSCopyStoreTo(store, nullptr, &file, m_path.c_str()), lc::kNoErr);
        ASSERT_EQ(FSCloseStore(store, 1), lc::kNoErr);
    }

    std::string m_path;
};

// A store that no built pass converts, or whose document record names no lists, is refused:
// no store comes back (so no empty publication opens in its place) and the file is not
// touched.
TEST_F(OpenOlderFileTest, AStoreNoPassConvertsIsRefusedAndLeftAsItWas)
{
    struct Case {
        const char* what;
        lc::ErrCode (*init)(STOREDESC*, bool, bool);
        bool extended;
        std::uint16_t formatWord;
    };
    const Case cases[] = {
        {"6.0 variant whose document record names list 0", &InitOldStoreDesc5, true, 0x8600},
        {"6.0 plain whose document record names list 0", &InitOldStoreDesc5, false, 0x0600},
        {"a plain 6.10", &InitOldStoreDesc5, false, 0x0610},
        {"a newer major version", &InitStoreDesc, true, 0x8700},
        {"5.0 without the variant flag", &InitOldStoreDesc4, false, 0x0500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The low byte alone does not decide: 0x8600 and 0x0600 reach a 6.0 pass and fail on list
        // 0, while 0x0610 has low byte 0x10 and finds no pass. 0x8700 and 0x0500 also have a zero
        // low byte, so the init comparison is what keeps them at kErrNotConvertible.
        const lc::ErrCode expected =
            c.init == &InitOldStoreDesc5 && (c.formatWord & 0xFF) == 0 ? kErrConvListMismatch
                                                                       : kErrNotConvertible;
        WriteStore(c.init, c.extended, c.formatWord);
        const std::vector<char> before = FileBytes(m_path);
        // An ASSERT that fails inside WriteStore returns only from WriteStore. This check stops
        // the case when no file was written, since two empty reads would otherwise compare equal.
        ASSERT_FALSE(before.empty());
        STOREDESC desc;
        ASSERT_EQ(InitStoreDesc(&desc, true, true), lc::kNoErr);
        _FILESPEC spec;
        ASSERT_EQ(MakeFileSpec(&spec, m_path.c_str(), VMMakeFileType("LC6")), 1);
        // Starts nonzero so that the later check for 0 shows the failed open cleared the handle,
        // not that it was left alone.
        HSTORE store = 7;
        std::uint16_t found = 0;
        EXPECT_EQ(FSOpenStore(&spec, 0, 1, &desc, &store, &found), expected);
        FreeStoreDesc(&desc);
        EXPECT_EQ(store, 0u);
        // The version word found in the file is reported even though the open is refused.
        EXPECT_EQ(found, c.formatWord);
        EXPECT_EQ(FileBytes(m_path), before);
        std::filesystem::remove(m_path);
    }
}

// Built 6.0 publications, whole and damaged, open as stores of the current layout; the old
// file is only read. A truncated file opens nothing and stays as it was.
TEST_F(OpenOlderFileTest, SixPointZeroFilesOpenConvertedAndStayAsTheyWere)
{
    struct Case {
        const char* what;
        bool variant;
        bool damaged;
        std::size_t truncateTo;   // 0: the whole file
    };
    const Case cases[] = {
        {"variant", true, false, 0},
        {"plain", false, false, 0},
        {"damaged variant", true, true, 0},
        {"damaged plain", false, true, 0},
        {"truncated", true, false, 8192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Old60Options options;
        options.variant = c.variant;
        options.damaged = c.damaged;
        ASSERT_EQ(WriteOld60File(options, m_path.c_str()), lc::kNoErr);
        // Cut only after a complete write, so what remains is the true beginning of a publication.
        // The built file must be longer than truncateTo, because resize_file would otherwise
        // extend it with zeros.
        if (c.truncateTo)
            std::filesystem::resize_file(m_path, c.truncateTo);
        const std::vector<char> before = FileBytes(m_path);
        STOREDESC desc;
        ASSERT_EQ(InitStoreDesc(&desc, true, true), lc::kNoErr);
        _FILESPEC spec;
        // A truncated file may already be refused by its _FILESPEC check (0); its open fails either way.
        const std::int16_t made = MakeFileSpec(&spec, m_path.c_str(), VMMakeFileType("LC6"));
        ASSERT_TRUE(made == 1 || c.truncateTo);
        HSTORE store = 0;
        std::uint16_t found = 0;
        const lc::ErrCode err = FSOpenStore(&spec, 0, 1, &desc, &store, &found);
        // Freed before the checks, because a failing ASSERT below would return and skip it.
        FreeStoreDesc(&desc);
        if (c.truncateTo) {
            EXPECT_NE(err, lc::kNoErr);
            EXPECT_EQ(store, 0u);
        } else {
            ASSERT_EQ(err, lc::kNoErr);
            ASSERT_NE(store, 0u);
            // Plain sources come out in the extended layout as well: 0x0600 and 0x8600 both end at
            // this word.
            EXPECT_EQ(FSFileVersion(store), kFormatWordExtended);
            HSTORELIST doc = 0;
            ASSERT_EQ(FSOpenList(store, FSRootListId(store), 0, &doc), lc::kNoErr);
            EXPECT_EQ(FSGetListElementSize(doc), kDefaultsRecordSize);
            EXPECT_EQ(FSGetListElementCount(doc), 1u);
            EXPECT_EQ(FSCloseList(doc), lc::kNoErr);
            EXPECT_EQ(FSCloseStore(store, 1), lc::kNoErr);
        }
        // Compared after the store is closed, so a write made while closing would show up too.
        EXPECT_EQ(FileBytes(m_path), before);
        std::filesystem::remove(m_path);
    }
}

// Built 5.x and 4.x publications, whole and damaged, open as stores of the current layout
// through the 6.0 layout (a 4.x one through the 5.0 layout first), with their pages and
// stories; the old file is only read.
TEST_F(OpenOlderFileTest, FiveXAndFourXFilesOpenConvertedAndStayAsTheyWere)
{
    for (const bool fourX : {false, true}) {
        for (const bool damaged : {false, true}) {
            SCOPED_TRACE(fourX ? "4.x" : "5.x");
            SCOPED_TRACE(damaged ? "damaged" : "whole");
            if (fourX) {
                Old4xOptions options;
                options.damaged = damaged;
                ASSERT_EQ(WriteOld4xFile(options, m_path.c_str()), lc::kNoErr);
            } else {
                Old5xOptions options;
                options.damaged = damaged;
                ASSERT_EQ(WriteOld5xFile(options, m_path.c_str()), lc::kNoErr);
            }
            const std::vector<char> before = FileBytes(m_path);
            STOREDESC desc;
            ASSERT_EQ(InitStoreDesc(&desc, true, true), lc::kNoErr);
            _FILESPEC spec;
            // The file type has to follow the generation being opened, LC4 or LC5, where the 6.0
            // tests use LC6.
            ASSERT_EQ(MakeFileSpec(&spec, m_path.c_str(),
                                   fourX ? VMMakeFileType("LC4") : VMMakeFileType("LC5")),
                      1);
            HSTORE store = 0;
            std::uint16_t found = 0;
            ASSERT_EQ(FSOpenStore(&spec, 0, 1, &desc, &store, &found), lc::kNoErr);
            FreeStoreDesc(&desc);
            // found keeps the version word of the old file, while the returned store already
            // carries the current one.
            EXPECT_EQ(found, fourX ? 0x8400 : 0x8500);
            EXPECT_EQ(FSFileVersion(store), kFormatWordExtended);
            HSTORELIST doc = 0;
            ASSERT_EQ(FSOpenList(store, FSRootListId(store), 0, &doc), lc::kNoErr);
            std::vector<std::uint8_t> rec(FSGetListElementSize(doc));
            ASSERT_EQ(FSReadBytes(doc, 0, 1, rec.data()), lc::kNoErr);
            EXPECT_EQ(FSCloseList(doc), lc::kNoErr);
            // Bytes 2 and 6 of the document record hold the ids of the page list and the story
            // list.
            for (const std::size_t at : {std::size_t{2}, std::size_t{6}}) {
                HSTORELIST list = 0;
                // The id is stored low byte first: bytes 0x2C 0x01 give 0x2C | 0x0100 = 300. The
                // cast to 16 bits makes 0xFF 0xFF come out as -1, the value for no list, instead
                // of 65535.
                ASSERT_EQ(FSOpenList(store, static_cast<std::int16_t>(rec[at] | rec[at + 1] << 8),
                                     0, &list),
                          lc::kNoErr);
                // The counts are the same for whole and damaged files, so a conversion that
                // dropped a damaged page or story would fail here.
                EXPECT_EQ(FSGetListElementCount(list), at == 2 ? 4u : 1u) << "pages, stories";
                EXPECT_EQ(FSCloseList(list), lc::kNoErr);
            }
            EXPECT_EQ(FSCloseStore(store, 1), lc::kNoErr);
            EXPECT_EQ(FileBytes(m_path), before);
            std::filesystem::remove(m_path);
        }
    }
}

}  // namespace
