/*
 * Exercises the filter manager through its public calls, with small files written to a temporary
 * folder. The fixture opens a manager, registers a text and an image handler and then finishes
 * registration, which has to come last. An import reaches a handler, the text handler starts the
 * text import, and its tokens arrive at a collector that flattens them into one string for
 * comparison. Handlers and collector record into one shared record, reset with each fixture. The
 * converter test at the end opens a manager of its own, so the one before it must have been
 * closed.
 */
#include "platform/filtermgr/FilterManager.h"

#include "platform/base/CodePage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <unistd.h>
#include <fstream>
#include <string>
#include <vector>

namespace lc::filtermgr {
namespace {

namespace fs = std::filesystem;

// What the callbacks of one test recorded: a line per handler run in `calls`, and the imported
// tokens flattened in `text`.
struct Seen {
    std::vector<std::string> calls;
    std::string text;
    // Length of `text`, in bytes, from which the collector breaks off; a negative value lets the
    // import run to its end.
    int stopAfter = -1;
};

// Appends text bytes unchanged and turns a paragraph end into '|', so two lines "a" and "b" give
// "a|b". Other token codes leave no trace. `state` must point to a Seen.
lc::ErrCode Collect(void* state, const FmToken& token)
{
    auto* seen = static_cast<Seen*>(state);
    if (token.code == kTokenText)
        seen->text.append(reinterpret_cast<const char*>(token.data), token.size);
    else if (token.code == kTokenParagraphEnd)
        seen->text.push_back('|');
    // Checked after the append, so the token that reaches the limit is kept: with stopAfter 2,
    // "ab" is stored and then the run is ended.
    if (seen->stopAfter >= 0 && static_cast<int>(seen->text.size()) >= seen->stopAfter)
        return 5345;
    return kNoErr;
}

// Where the handlers record their runs. They use it without a null check, so they may run only
// between SetUp and TearDown of the fixture.
Seen* g_seen = nullptr;

// Notes its registration number, then runs the text import itself and hands `client` on as the
// collector's state, so the caller of FmImportFile must pass a Seen.
lc::ErrCode TextHandler(HTRANSFER transfer, const char* path, std::uint32_t registration,
                        void* client)
{
    g_seen->calls.push_back("text " + std::to_string(registration));
    return FmRunTextImport(transfer, path, 3, client, &Collect);
}

// Reads nothing from the file; its entry in `calls` is the evidence that the image route was
// taken.
lc::ErrCode ImageHandler(HTRANSFER, const char*, std::uint32_t registration, void*)
{
    g_seen->calls.push_back("image " + std::to_string(registration));
    return kNoErr;
}

// Memory callback for FmListEntries: operation 1 allocates `bytes` into *block, operation 2 frees
// *block, and any other is answered with an error code.
lc::ErrCode Allocate(std::uint16_t operation, std::uint32_t, std::uint32_t bytes, void** block)
{
    if (operation == 1) {
        *block = std::malloc(bytes);
        return *block ? kNoErr : 28931;
    }
    if (operation == 2) {
        std::free(*block);
        return kNoErr;
    }
    return 28932;
}

class FilterManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The expected strings are code page 949 bytes, so the code page is set before the manager
        // is opened.
        SetSystemCodePage(949);
        g_seen = &m_seen;
        // The process id keeps test processes running side by side out of each other's folder.
        m_dir = fs::temp_directory_path() / ("fm-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        ASSERT_EQ(FmOpen(kFmVersion, 0, 1, nullptr, nullptr, &m_fm), kNoErr);
        // The registration number comes back to the handler as an argument, which is why the tests
        // expect "text 1974683".
        ASSERT_EQ(FmRegisterDataHandler(m_fm, kKindText, kFmImport, 1974683, &TextHandler), kNoErr);
        ASSERT_EQ(FmRegisterDataHandler(m_fm, kKindImage, kFmImport, 2236825, &ImageHandler),
                  kNoErr);
        ASSERT_EQ(FmFinishRegistration(m_fm), kNoErr);
    }
    void TearDown() override
    {
        // Zero means that the test closed the manager itself; closing it twice would fail with
        // kErrBadHandle.
        if (m_fm) {
            EXPECT_EQ(FmClose(m_fm), kNoErr);
        }
        fs::remove_all(m_dir);
        g_seen = nullptr;
    }
    // Writes in binary mode so that line ends reach the disk unchanged. The stream is a temporary,
    // so the file is closed and complete before its path is returned.
    std::string File(const std::string& name, const std::string& bytes)
    {
        const fs::path path = m_dir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    // Runs one whole transfer and returns the code of FmImportFile; a failure to begin or end the
    // transfer is reported as a test failure instead.
    lc::ErrCode Import(const std::string& path)
    {
        HTRANSFER t = 0;
        EXPECT_EQ(FmBeginTransfer(m_fm, kFmImport, &t), kNoErr);
        const lc::ErrCode err = FmImportFile(m_fm, t, path.c_str(), &m_seen, 0);
        // Asked while the transfer is still open. A failed query clears the name, so that none is
        // left over from an earlier import.
        if (FmTransferText(t, kAttrSourceName, &m_sourceName) != kNoErr)
            m_sourceName.clear();
        EXPECT_EQ(FmEndTransfer(t), kNoErr);
        return err;
    }

    HFILTERMGR m_fm = 0;
    Seen m_seen;
    fs::path m_dir;
    std::string m_sourceName;
};

// The bytes EA B0 80 are one UTF-8 character, which becomes B0 A1 in code page 949; the line feed
// after it becomes the '|'.
TEST_F(FilterManagerTest, ImportChoosesTheHandlerByTheFilesContent)
{
    EXPECT_EQ(Import(File("a.txt", "\xEA\xB0\x80\nb")), kNoErr);
    EXPECT_EQ(m_seen.text, "\xB0\xA1|b");
    EXPECT_EQ(m_sourceName, "Plain text (UTF-8)");
    // An image named like text goes to the image handler all the same.
    EXPECT_EQ(Import(File("picture.txt", "GIF89a...")), kNoErr);
    EXPECT_EQ(m_seen.calls, (std::vector<std::string>{"text 1974683", "image 2236825"}));
}

// Each source fails with its own code and without a handler being run. The program file's length
// is given because it holds zero bytes, and its literal is split so that the E is not read as a
// further hex digit.
TEST_F(FilterManagerTest, RefusesWhatItCannotRead)
{
    const struct {
        const char* what;
        std::string path;
        lc::ErrCode code;
    } cases[] = {
        {"a program file", File("prog", std::string("\x7F" "ELF\x02\x01\x01\0\0\0", 10)),
         kErrNoFilter},
        {"an empty file", File("empty.txt", ""), kErrSourceEmpty},
        {"a missing file", (m_dir / "gone.txt").string(), kErrSourceUnreadable},
        {"a folder", m_dir.string(), kErrSourceUnreadable},
        {"EPS without a handler", File("a.eps", "%!PS-Adobe-3.0 EPSF-3.0\n"), kErrNoDataHandler},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Import(c.path), c.code) << c.what;
    EXPECT_TRUE(m_seen.calls.empty());
}

TEST_F(FilterManagerTest, TheChosenFilterReadsInsteadOfTheGuess)
{
    const std::string path = File("k.txt", "\xB0\xA1");
    HTRANSFER t = 0;
    ASSERT_EQ(FmBeginTransfer(m_fm, kFmImport, &t), kNoErr);
    EXPECT_EQ(FmSetTransferFilter(t, kAttrFilter, 999, 64), kErrUnknownFilter);
    ASSERT_EQ(FmSetTransferFilter(t, kAttrFilter, kFilterTextAscii, 64), kNoErr);
    EXPECT_EQ(FmRunTextImport(t, path.c_str(), 3, &m_seen, &Collect), kNoErr);
    EXPECT_EQ(m_seen.text, "??");
    ASSERT_EQ(FmTransferText(t, kAttrSourceName, &m_sourceName), kNoErr);
    EXPECT_EQ(m_sourceName, "Plain text (ASCII)");
    EXPECT_EQ(FmEndTransfer(t), kNoErr);
}

// The first text token fills the limit of 2 bytes. Had the paragraph end still been delivered, the
// text would be "ab|".
TEST_F(FilterManagerTest, ATokenCodeEndsTheRun)
{
    m_seen.stopAfter = 2;
    EXPECT_EQ(Import(File("long.txt", "ab\ncd\nef\n")), 5345);
    EXPECT_EQ(m_seen.text, "ab");
}

TEST_F(FilterManagerTest, ListsTheSelectedFiltersByName)
{
    HSELECTION s = 0;
    ASSERT_EQ(FmChooseFilters(m_fm, kSelectAllImport, &s), kNoErr);
    void* block = nullptr;
    ASSERT_EQ(FmListEntries(m_fm, kListNames, s, &Allocate, 0x7FFF, &block), kNoErr);
    std::uint16_t count = 0;
    std::uint16_t size = 0;
    // The block starts with two 16-bit numbers, the entry count and the entry size; name i then
    // starts at byte 4 + i * size and ends with a zero byte.
    std::memcpy(&count, block, 2);
    std::memcpy(&size, static_cast<char*>(block) + 2, 2);
    ASSERT_EQ(count, 4);
    std::vector<std::string> names;
    for (std::uint16_t i = 0; i < count; ++i)
        names.emplace_back(static_cast<char*>(block) + 4 + i * size);
    EXPECT_EQ(names[1], "Plain text (CP949)");
    EXPECT_EQ(names[3], "Leafcraft Tagged Text");
    std::uint16_t id = 0;
    // The two spaces put in front show that leading blanks do not hinder the lookup.
    ASSERT_EQ(FmFilterIdOfName(m_fm, kAttrFilter, ("  " + names[1]).c_str(), &id), kNoErr);
    EXPECT_EQ(id, kFilterTextCp949);
    // The block came from Allocate and belongs to the caller, so it is given back through the same
    // callback.
    EXPECT_EQ(Allocate(2, 0, 0, &block), kNoErr);
    EXPECT_EQ(FmReleaseSelection(s), kNoErr);
    EXPECT_EQ(FmReleaseSelection(s), kErrBadHandle);
}

TEST_F(FilterManagerTest, ComponentListsMustEnd)
{
    // The zero byte that the compiler adds after the literal is the empty entry closing the list,
    // so `sizeof good` is a whole list and one byte less is not. A length of 20 ends three bytes
    // into the second string. The leading letter of an entry is not part of its name.
    const char good[] = "AVelmo Leafcraft\0" "06.00.00, R1, 5/17/95\0" "FTEXT.FLT\0" "02.00.00\0";
    std::uint16_t count = 0;
    ASSERT_EQ(FmLoadComponentList(m_fm, kListSignature, good, sizeof good, &count), kNoErr);
    EXPECT_EQ(count, 2);
    ASSERT_NE(FmComponents(m_fm, kListSignature), nullptr);
    EXPECT_EQ(FmComponents(m_fm, kListSignature)->at(1).name, "TEXT.FLT");
    // Cut inside an entry, or without the empty entry that ends it.
    EXPECT_EQ(FmLoadComponentList(m_fm, kListCompatible, good, 20, &count), kErrRefused);
    EXPECT_EQ(FmLoadComponentList(m_fm, kListCompatible, good, sizeof good - 1, &count),
              kErrRefused);
    EXPECT_EQ(FmComponents(m_fm, kListCompatible), nullptr);
}

// The transfer is left open on purpose: closing the manager must make its handle invalid too.
TEST_F(FilterManagerTest, HandlesDieWithTheManager)
{
    HTRANSFER t = 0;
    ASSERT_EQ(FmBeginTransfer(m_fm, kFmImport, &t), kNoErr);
    HFILTERMGR second = 0;
    EXPECT_EQ(FmOpen(kFmVersion, 0, 1, nullptr, nullptr, &second), kErrAlreadyOpen);
    ASSERT_EQ(FmClose(m_fm), kNoErr);
    EXPECT_EQ(FmSetSourceFile(t, "x"), kErrBadHandle);
    EXPECT_EQ(FmClose(m_fm), kErrBadHandle);
    // Tells TearDown that nothing is left to close.
    m_fm = 0;
}

// Sends one double-byte character, a paragraph end and "b". The codes between begin and end can be
// ignored because the test compares the finished file byte for byte.
lc::ErrCode ProduceTwoParagraphs(void*, FmTokenSink* sink)
{
    const std::string text = "\xB0\xA1";
    if (lc::ErrCode err = FmExportBegin(sink); err != kNoErr)
        return err;
    lc::IgnoreCode(FmExportData(sink, kTokenText, text.data(), 2), "checked by the file");
    lc::IgnoreCode(FmExportCode(sink, kTokenParagraphEnd), "checked by the file");
    lc::IgnoreCode(FmExportData(sink, kTokenText, "b", 1), "checked by the file");
    return FmExportEnd(sink);
}

// B0 A1 comes out as the UTF-8 bytes EA B0 80 and the paragraph end as a line feed; none follows
// "b", since no paragraph end was sent after it.
TEST_F(FilterManagerTest, AnExportRunWritesTheTextInTheFiltersEncoding)
{
    HTRANSFER t = 0;
    ASSERT_EQ(FmBeginTransfer(m_fm, kFmExport, &t), kNoErr);
    const std::string path = (m_dir / "out.txt").string();
    ASSERT_EQ(FmRunExport(t, path.c_str(), nullptr, &ProduceTwoParagraphs), kNoErr);
    std::ifstream in(path, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, "\xEA\xB0\x80\nb");
    EXPECT_EQ(FmEndTransfer(t), kNoErr);
}

}  // namespace
}  // namespace lc::filtermgr

namespace lc::filtermgr {
namespace {

// Writes each byte twice, {7, 9} giving {7, 7, 9, 9}. It appends, so a vector not emptied
// beforehand would show in the result.
lc::ErrCode Doubled(const std::uint8_t* data, std::uint32_t size, std::vector<std::uint8_t>* out)
{
    for (std::uint32_t i = 0; i < size; ++i)
        out->insert(out->end(), 2, data[i]);
    return kNoErr;
}

lc::ErrCode Damaged(const std::uint8_t*, std::uint32_t, std::vector<std::uint8_t>* out)
{
    out->push_back(1);   // a part written before the failure
    return 16404;
}

// Copies exactly four characters and no terminator, so `code` must hold at least four.
FileTypeCode TypeOf(const char* code)
{
    FileTypeCode type;
    std::memcpy(type.code, code, 4);
    return type;
}

// Stored data goes to the converter of its file type or filter; a kind without one answers
// that no handler serves it, a failing converter its code, and nothing comes out of either.
TEST(FilterManagerData, StoredDataGoesToTheConverterOfItsKind)
{
    HFILTERMGR fm = 0;
    ASSERT_EQ(FmOpenedManager(), 0u);
    ASSERT_EQ(FmOpen(kFmVersion, 0, 1, nullptr, nullptr, &fm), kNoErr);
    EXPECT_EQ(FmOpenedManager(), fm);
    const FileTypeCode eps = TypeOf("EPSF"), pict = TypeOf("PICT"), tiff = TypeOf("TIFF");
    ASSERT_EQ(FmRegisterDataConverter(fm, kConvertByFileType, &eps, &Doubled), kNoErr);
    ASSERT_EQ(FmRegisterDataConverter(fm, kConvertByFileType, &tiff, &Damaged), kNoErr);
    ASSERT_EQ(FmRegisterDataConverter(fm, kConvertByFilter, "Photo filter", &Doubled), kNoErr);
    // PICT is registered for import only and EPSF for conversion only, so the cases below can show
    // that the two modes are looked up separately.
    ASSERT_EQ(FmRegisterDataConverter(fm, kImportByFileType, &pict, &Doubled), kNoErr);
    EXPECT_EQ(FmRegisterDataConverter(fm, kConvertByFilter, "", &Doubled), kErrRefused);
    EXPECT_EQ(FmRegisterDataConverter(fm, 4, &eps, &Doubled), kErrRefused);
    EXPECT_EQ(FmRegisterDataConverter(fm, kConvertByFileType, nullptr, &Doubled), kErrRefused);
    ASSERT_EQ(FmFinishRegistration(fm), kNoErr);
    // The arguments are valid here; the refusal comes from registration being finished.
    EXPECT_EQ(FmRegisterDataConverter(fm, kConvertByFileType, &pict, &Doubled), kErrRefused);

    const std::uint8_t data[] = {7, 9};
    const struct {
        std::uint16_t mode;
        const void* key;
        lc::ErrCode code;
        std::vector<std::uint8_t> out;
    } cases[] = {
        {kConvertByFileType, &eps, kNoErr, {7, 7, 9, 9}},
        {kConvertByFileType, &pict, kErrNoDataHandler, {}},
        {kImportByFileType, &pict, kNoErr, {7, 7, 9, 9}},
        {kImportByFileType, &eps, kErrNoDataHandler, {}},
        {kConvertByFileType, &tiff, 16404, {}},
        {kConvertByFilter, "Photo filter", kNoErr, {7, 7, 9, 9}},
        {kConvertByFilter, "EPSF", kErrNoDataHandler, {}},
        {kConvertByFilter, nullptr, kErrRefused, {}},
    };
    for (const auto& c : cases) {
        // Starts with a stale byte, so an expected {} proves that the vector is emptied on failure
        // as well.
        std::vector<std::uint8_t> out = {5};
        EXPECT_EQ(FmConvertData(fm, c.mode, c.key, data, sizeof data, &out), c.code);
        EXPECT_EQ(out, c.out);
    }
    ASSERT_EQ(FmClose(fm), kNoErr);
    std::vector<std::uint8_t> out;
    EXPECT_EQ(FmConvertData(fm, kConvertByFileType, &eps, data, sizeof data, &out), kErrBadHandle);
    EXPECT_EQ(FmOpenedManager(), 0u);
}

}  // namespace
}  // namespace lc::filtermgr
