// The old-style file dialogs: their records built from the resource library's type-301 records,
// the names and extensions the hooks judge, the file categories, and the place dialog's list
// kept to the accepted types, on the dialogs themselves where it matters.
#include "dialogs/DialogsServices.h"
#include "dialogs/OldFileDialogs.h"

#include "foundation/ResourceStrings.h"
#include "platform/base/ByteOrder.h"
#include "platform/resources/Resources.h"
#include "platform/win/Dialog.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/ListControls.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/OldFileDialog.h"
#include "platform/win/tests/WmTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using lc::win::ModalCall;
using lc::win::ModalKind;

namespace {

// The build's Korean resource library, beside the test programs' folder.
std::string KoreanLibraryPath()
{
    // Found from the running program's own location, so the tests do not depend on the current
    // directory. The first parent_path drops the program's name and the second its folder.
    return (fs::canonical("/proc/self/exe").parent_path().parent_path() / "lang/ko/LC65K.RSL")
        .string();
}

// A type-301 record written field by field.
class RecordBytes {
public:
    // Low byte first, whatever the host's order: 0x1864 becomes 64 18. Returning the object lets a
    // whole record be written as one chain.
    RecordBytes& U16(std::uint16_t value)
    {
        bytes.push_back(static_cast<std::uint8_t>(value));
        bytes.push_back(static_cast<std::uint8_t>(value >> 8));
        return *this;
    }
    // Low half first, so that with U16 the four bytes run from lowest to highest: 76 becomes 4C 00
    // 00 00.
    RecordBytes& U32(std::uint32_t value)
    {
        U16(static_cast<std::uint16_t>(value));
        return U16(static_cast<std::uint16_t>(value >> 16));
    }
    // A block is its field's offset, a 16-bit length and then the bare bytes. No terminator is
    // added: "Open it" at 48 is written as 30 00 07 00 and seven characters, so the builder has to
    // end the string itself.
    RecordBytes& Block(std::uint16_t offset, const std::string& text)
    {
        U16(offset).U16(static_cast<std::uint16_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    std::vector<std::uint8_t> bytes;
};

// A good record: size, filter index and buffer size; flags and template; filter, buffer,
// title and default extension.
RecordBytes GoodRecord()
{
    RecordBytes r;
    // The record has three sections, each led by its own 16-bit count: two of offset and 32-bit
    // value pairs, then one of blocks. The offsets are those of the 32-bit OPENFILENAMEA, whose
    // size is 76, and not those of a structure with wider pointers: 24 is nFilterIndex, 32 is
    // nMaxFile, 52 is Flags and 72 is lpTemplateName.
    r.U16(3).U16(0).U32(76).U16(24).U32(2).U16(32).U32(16);
    r.U16(2).U16(52).U32(0x1864).U16(72).U32(1731);
    // The filter's length is given as 18 because the text holds zeros, at which a plain string
    // would stop after "Text". The four strings with their zeros take 17 bytes, and the literal's
    // own ending zero is the eighteenth. The buffer block has 16 bytes to match the buffer size
    // given at offset 32.
    r.U16(4)
        .Block(12, std::string("Text\0*.txt\0All\0*\0", 18))
        .Block(28, std::string(16, '\0'))
        .Block(48, "Open it")
        .Block(60, "TXT");
    return r;
}

// Fixture that gives each test the loaded resource library, the installed hooks and services, and
// an empty folder of its own. SetUp can stop at a failed ASSERT, so TearDown must cope with a
// library that was not loaded.
class OldFileDialogsTest : public lc::win::testing::WmTest {
protected:
    void SetUp() override
    {
        WmTest::SetUp();
        ASSERT_EQ(ResLoadModuleFile(KoreanLibraryPath().c_str(), &m_library), lc::kNoErr);
        // The module must be set before a test builds a record by kind or runs a dialog, since
        // their records and templates come from this library.
        lc::SetResourceModules(m_library, 0);
        InstallOldFileDialogHooks();
        ASSERT_EQ(RegisterDialogsServices(), lc::kNoErr);
        // The process id and the test's name keep test programs running side by side out of each
        // other's files.
        m_folder = fs::temp_directory_path() /
                   ("lc-oldfile-" + std::to_string(getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that ended early may have left a folder of the same name, and stray files in it
        // would show up in the dialog's list.
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override
    {
        // Unset before the library is freed, so that the resource lookup does not keep a handle to
        // a freed module.
        lc::SetResourceModules(0, 0);
        // Zero means that the load in SetUp failed and there is nothing to free.
        if (m_library != 0) {
            EXPECT_EQ(ResFreeModule(m_library), lc::kNoErr);
        }
        // The responders pushed by the tests capture local variables by reference, so none may
        // stay queued once its test is over.
        lc::win::ResetModalResponders();
        fs::remove_all(m_folder);
        WmTest::TearDown();
    }
    void Touch(const std::string& name, const std::string& content = "x\n")
    {
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete on disk when the method returns.
        std::ofstream(m_folder / name) << content;
    }

    HMODULE m_library = 0;
    fs::path m_folder;
};

TEST_F(OldFileDialogsTest, BuildFillsTheFieldsAndBlocksAndFreeReleasesThem)
{
    // Block counts are compared with this starting value and not with zero, as blocks made by the
    // set-up may be alive.
    const std::size_t before = lc::win::GlobalBlockCount();
    const RecordBytes good = GoodRecord();
    OldFileRecord record;
    ASSERT_EQ(BuildOldFileRecordFrom(good.bytes.data(), good.bytes.size(), &record), lc::kNoErr);
    const OPENFILENAMEA& ofn = record.ofn;
    EXPECT_EQ(ofn.lStructSize, 76u);
    EXPECT_EQ(ofn.nFilterIndex, 2u);
    EXPECT_EQ(ofn.nMaxFile, 16u);
    EXPECT_EQ(ofn.Flags, 0x1864u);
    // The template is a resource number carried in the pointer field, not the address of a name,
    // so it must not be read as a string.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(ofn.lpTemplateName), 1731u);
    ASSERT_NE(ofn.lpstrFilter, nullptr);
    // Nineteen bytes are compared although the record's block has 18: the last one is the zero
    // that the builder adds after the block.
    EXPECT_EQ(std::memcmp(ofn.lpstrFilter, "Text\0*.txt\0All\0*\0\0", 19), 0);
    EXPECT_STREQ(ofn.lpstrTitle, "Open it");
    EXPECT_STREQ(ofn.lpstrDefExt, "TXT");
    ASSERT_NE(ofn.lpstrFile, nullptr);
    EXPECT_EQ(ofn.lpstrFile[0], '\0');
    // The record gives no owner and no hook, and the builder leaves both fields empty.
    EXPECT_EQ(ofn.hwndOwner, 0u);
    EXPECT_EQ(ofn.lpfnHook, nullptr);
    EXPECT_EQ(record.blockCount, 4u);
    // Filter, file buffer, title and default extension each take one global block, and blockCount
    // tells FreeOldFileRecord how many there are to release.
    EXPECT_EQ(lc::win::GlobalBlockCount(), before + 4);
    FreeOldFileRecord(&record);
    EXPECT_EQ(lc::win::GlobalBlockCount(), before);
    // Freeing also clears the pointers into the released blocks, so a record that was freed does
    // not carry dangling ones.
    EXPECT_EQ(record.ofn.lpstrFilter, nullptr);
    FreeOldFileRecord(&record);  // a second free frees nothing
    EXPECT_EQ(lc::win::GlobalBlockCount(), before);

    // Every kind with a record builds from the resource library, with its template, a file
    // buffer of its size and an ended filter list; kind 7 has none.
    for (int kind = 1; kind <= 12; ++kind) {
        SCOPED_TRACE(kind);
        OldFileRecord built;
        const lc::ErrCode code = BuildOldFileRecord(kind, &built);
        // A refused build leaves no blocks behind, so skipping the free below leaks nothing; the
        // count after the loop covers this kind too.
        if (kind == 7) {
            EXPECT_EQ(code, lc::kErrRefused);
            continue;
        }
        ASSERT_EQ(code, lc::kNoErr);
        EXPECT_EQ(built.ofn.nMaxFile, 260u);
        ASSERT_NE(built.ofn.lpstrFile, nullptr);
        EXPECT_NE(built.ofn.lpstrFilter, nullptr);
        EXPECT_NE(built.ofn.lpstrTitle, nullptr);
        // The hook flag without the Explorer flag is what asks for the old-style dialog with a
        // hook procedure.
        EXPECT_NE(built.ofn.Flags & OFN_ENABLEHOOK, 0u);
        EXPECT_EQ(built.ofn.Flags & OFN_EXPLORER, 0u);
        // The question about overwriting must go with the kinds that save and with no other, so
        // both directions are checked at once.
        EXPECT_EQ(built.ofn.Flags & OFN_OVERWRITEPROMPT, OldFileKindSaves(kind) ? OFN_OVERWRITEPROMPT : 0u);
        // The template number is looked up as a dialog in the same library, so a record that names
        // a template the library lacks fails here and not when the dialog opens.
        EXPECT_NE(FindResourceA(m_library, static_cast<WORD>(reinterpret_cast<std::uintptr_t>(
                                               built.ofn.lpTemplateName)),
                                RT_DIALOG),
                  0u);
        FreeOldFileRecord(&built);
    }
    EXPECT_EQ(lc::win::GlobalBlockCount(), before);
}

TEST_F(OldFileDialogsTest, ADamagedRecordIsRefusedWithoutReadingPastItsEnd)
{
    struct Case {
        const char* what;
        RecordBytes bytes;
    };
    std::vector<Case> cases;
    // The count promises five values and the data ends after the first.
    cases.push_back({"value count past the end", RecordBytes().U16(5).U16(0).U32(76)});
    // The first section is complete, but the record stops where the count of the second should
    // stand.
    cases.push_back({"second count missing", RecordBytes().U16(1).U16(0).U32(76)});
    cases.push_back({"block count past the end",
                     RecordBytes().U16(0).U16(0).U16(3).Block(48, "Title")});
    // The block claims 200 bytes and four follow, so copying by the claimed length would read 196
    // bytes past the end.
    cases.push_back({"block longer than the record",
                     RecordBytes().U16(0).U16(0).U16(1).U16(48).U16(200).U32(0x41414141)});
    cases.push_back({"an offset the record has no field at (the owner)",
                     RecordBytes().U16(1).U16(4).U32(7).U16(0).U16(0)});
    // Offset 48 is the title, a pointer. Stored as a plain value, the 7 would later be followed as
    // an address.
    cases.push_back({"a value at a text field", RecordBytes().U16(1).U16(48).U32(7).U16(0).U16(0)});
    // The reverse case: offset 52 is Flags, where the address of a block would be taken for flag
    // bits.
    cases.push_back({"a block at a number field",
                     RecordBytes().U16(0).U16(0).U16(1).Block(52, "abcd")});
    // The two values for offset 52 stand in different sections, so the check for repeats has to
    // span the sections.
    cases.push_back({"a field given twice",
                     RecordBytes().U16(1).U16(52).U32(1).U16(1).U16(52).U32(2).U16(0)});
    // nMaxFile tells the dialog how much it may write. With 600 over a block of 260 bytes it could
    // write 340 bytes past the block.
    cases.push_back({"a buffer size past its block",
                     RecordBytes().U16(1).U16(32).U32(600).U16(0).U16(1).Block(28, std::string(260, '\0'))});
    // Here the size has no block at all behind it, so lpstrFile would be null while nMaxFile
    // promises 260 bytes.
    cases.push_back({"a buffer size without a buffer", RecordBytes().U16(1).U16(32).U32(260).U16(0).U16(0)});
    cases.push_back({"empty", RecordBytes()});
    const std::size_t before = lc::win::GlobalBlockCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The bytes in a buffer of their exact size, so that a read past the end shows under
        // the address sanitizer.
        std::vector<std::uint8_t> exact(c.bytes.bytes);
        OldFileRecord record;
        EXPECT_EQ(BuildOldFileRecordFrom(exact.data(), exact.size(), &record), lc::kErrRefused);
        // A refusal must also undo what was built before the fault was found: no blocks counted,
        // no pointer kept and the global count back at its start.
        EXPECT_EQ(record.blockCount, 0u);
        EXPECT_EQ(record.ofn.lpstrFile, nullptr);
        EXPECT_EQ(lc::win::GlobalBlockCount(), before);
    }
    // A good record cut anywhere short is refused too.
    const RecordBytes good = GoodRecord();
    // No shorter piece of the record is itself a valid record, because each count and length
    // promises bytes that the cut removes. The longest piece lacks just the last letter of "TXT".
    // The full size is left out, as that one is accepted.
    for (std::size_t size = 0; size < good.bytes.size(); ++size) {
        std::vector<std::uint8_t> cut(good.bytes.begin(), good.bytes.begin() + static_cast<std::ptrdiff_t>(size));
        OldFileRecord record;
        EXPECT_EQ(BuildOldFileRecordFrom(cut.data(), cut.size(), &record), lc::kErrRefused) << size;
    }
    EXPECT_EQ(lc::win::GlobalBlockCount(), before);
}

TEST(OldFileNames, NamePartWildcardAndExtension)
{
    struct Case {
        const char* path;
        const char* name;
        bool wildcard;
        const char* extension;
    };
    // The last dot of the name part decides, so "archive.tar.gz" gives "gz". A dot with nothing
    // after it gives an empty extension, and a path that ends in a slash has an empty name.
    const Case cases[] = {
        {"/home/me/brochure.g65", "brochure.g65", false, "g65"},
        {"brochure", "brochure", false, ""},
        {"/home/me/", "", false, ""},
        {"/home/m*e/report", "report", false, ""},  // a wildcard in a folder does not count
        {"/home/me/*.txt", "*.txt", true, "txt"},
        {"chapter?.doc", "chapter?.doc", true, "doc"},
        {"/tmp/.profile", ".profile", false, ""},  // a leading dot starts no extension
        {"/tmp/archive.tar.gz", "archive.tar.gz", false, "gz"},
        {"/tmp/name.", "name.", false, ""},
        {"\xB9\xAE\xBC\xAD.txt", "\xB9\xAE\xBC\xAD.txt", false, "txt"},  // double-byte name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_STREQ(NamePart(c.path), c.name);
        EXPECT_EQ(HasWildcard(c.path), c.wildcard);
        EXPECT_STREQ(NameExtension(c.path), c.extension);
    }
    char upper[64];
    UpperNamePart("/home/me/Brochure.g65", upper, sizeof upper);
    EXPECT_STREQ(upper, "BROCHURE.G65");
    // Trail bytes in the letter range stay as they are.
    UpperNamePart("/x/\x81\x61.txt", upper, sizeof upper);
    // 0x81 is a lead byte and the 0x61 after it, though equal to 'a', is the second half of the
    // same character. Raising it to 0x41 would name another character, so the upper-casing must
    // step over whole characters.
    EXPECT_STREQ(upper, "\x81\x61.TXT");
    // The size counts the ending zero: six bytes hold the five letters of "AVERY" and the
    // terminator.
    UpperNamePart("/x/averyveryverylongname.txt", upper, 6);
    EXPECT_STREQ(upper, "AVERY");
}

TEST(OldFileNames, FilterExtensionsWithAndWithoutAnExtension)
{
    // Pairs of a label and a pattern, each ended by a zero; the literal's own zero adds the empty
    // string that ends the list. The five pairs have the indexes 0 to 4.
    const char filters[] = "Text\0*.txt;*.TXT\0All files\0*\0Readme\0README\0Dot\0*.\0Any\0*.*\0";
    struct Case {
        int index;
        bool found;
        const char* extension;
    };
    // Pair 0 has two patterns and gives the first one's extension in capitals. "*", "README", "*."
    // and "*.*" name no definite extension. Index 5 is one past the last pair and must stop at the
    // end of the list.
    const Case cases[] = {{0, true, "TXT"}, {1, false, ""}, {2, false, ""}, {3, false, ""},
                          {4, false, ""},   {5, false, ""}, {-1, false, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Filled beforehand, so that the comparison shows the buffer is emptied when nothing is
        // found and not merely left alone.
        char out[8] = "junk";
        EXPECT_EQ(FilterPairExtension(filters, c.index, out, sizeof out), c.found);
        EXPECT_STREQ(out, c.extension);
    }
    char out[8] = "junk";
    EXPECT_FALSE(FilterPairExtension(nullptr, 0, out, sizeof out));
    EXPECT_STREQ(out, "");
}

TEST(OldFileNames, TheExtensionCheckAtOkByKind)
{
    using Action = ExtensionVerdict::Action;
    struct Case {
        int kind;
        const char* name;
        const char* dialogType;
        Action action;
        int alert;
        const char* extension;
    };
    // A name without an extension gets one appended if the kind and type supply it; a name with
    // one is compared without regard to case. On a mismatch the publication dialogs refuse, each
    // with its own alert (8037 or 8038), while the save dialogs ask with alert 13. The publication
    // dialogs append G65 even when the dialog type is empty. Alert and extension stay 0 and ""
    // unless the action uses them.
    const Case cases[] = {
        // The publication dialogs take publications and templates only.
        {kOldKindOpenOther, "brochure.G65", "G65", Action::Accept, 0, ""},
        {kOldKindOpenOther, "brochure.t65", "G65", Action::Accept, 0, ""},
        {kOldKindOpenOther, "brochure.LC6", "G65", Action::Refuse, 8037, ""},
        {kOldKindFindPub, "notes.txt", "G65", Action::Refuse, 8038, ""},
        {kOldKindOpenOther, "brochure", "G65", Action::Append, 0, "G65"},
        {kOldKindFindPub, "/home/me/brochure", "", Action::Append, 0, "G65"},
        // Save as: by the checked type button.
        {kOldKindSaveAs, "brochure", "T65", Action::Append, 0, "T65"},
        {kOldKindSaveAs, "brochure", "LC6", Action::Append, 0, "LC6"},
        {kOldKindSaveAs, "brochure", "G65", Action::Append, 0, "G65"},
        {kOldKindSaveAs, "brochure", "", Action::Accept, 0, ""},
        {kOldKindSaveAs, "brochure.g65", "G65", Action::Accept, 0, ""},
        {kOldKindSaveAs, "brochure.txt", "G65", Action::Ask, 13, ""},
        // Export: the chosen filter's extension; a filter without one adds nothing.
        {kOldKindExport, "story", "RTF", Action::Append, 0, "RTF"},
        {kOldKindExport, "story", "", Action::Accept, 0, ""},
        {kOldKindExport, "story.doc", "RTF", Action::Ask, 13, ""},
        // The image save dialog.
        {kOldKindImageSave, "picture", "TIF", Action::Append, 0, "TIF"},
        {kOldKindImageSave, "picture.tif", "TIF", Action::Accept, 0, ""},
        {kOldKindImageSave, "picture.png", "TIF", Action::Ask, 13, ""},
        // The other kinds add nothing.
        {kOldKindOpen, "brochure", "", Action::Accept, 0, ""},
        {kOldKindPSFile, "job", "", Action::Accept, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.name);
        const ExtensionVerdict verdict = JudgeExtensionAtOK(c.kind, c.name, c.dialogType);
        EXPECT_EQ(verdict.action, c.action);
        EXPECT_EQ(verdict.alert, c.alert);
        EXPECT_STREQ(verdict.extension, c.extension);
    }
}

TEST_F(OldFileDialogsTest, FileCategoryAgreesWithTheFileTool)
{
    Touch("notes.txt", "Chapter one.\nIt was a dark night.\n");
    // A 1x1 grey PNG.
    const unsigned char png[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00, 0x00, 0x00,
        0x00, 0x3A, 0x7E, 0x9B, 0x55, 0x00, 0x00, 0x00, 0x0A, 0x49, 0x44, 0x41, 0x54, 0x78,
        0x9C, 0x63, 0x60, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x48, 0xAF, 0xA4, 0x71, 0x00,
        0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    // Binary mode keeps the PNG's line-end bytes as they are.
    std::ofstream(m_folder / "picture.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png), sizeof png);
    fs::create_directories(m_folder / "chapters");
    struct Case {
        const char* name;
        int category;
    };
    const Case cases[] = {{"notes.txt", kFileCategoryText},
                          {"picture.png", kFileCategoryGraphic},
                          {"chapters", kFileCategoryFolder},
                          {"missing.txt", kFileCategoryUnknown}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (m_folder / c.name).string();
        // Error output is joined to the normal output, so that a complaint by the shell or the
        // tool also arrives as a line that a failure can show.
        const std::string command = "file --mime-type -b '" + path + "' 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char line[512] = {};
        const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
        // The pipe is closed before the assertions below, since a failed ASSERT leaves the test at
        // once and would leave it open.
        const int status = pclose(pipe);
        ASSERT_TRUE(read) << "the file tool said nothing";
        // A shell that cannot find a command exits with 127, and pclose returns a wait status with
        // the exit code in its high byte, hence the shift.
        ASSERT_NE(status, 127 << 8) << "the file tool is not installed (package file)";
        const std::string mime(line);
        // rfind with position 0 can match at the very start only, so it serves as a test for a
        // prefix. What the tool says about the file that does not exist has none of these prefixes
        // and falls through to unknown.
        const int expected = mime.rfind("text/", 0) == 0        ? kFileCategoryText
                             : mime.rfind("image/", 0) == 0     ? kFileCategoryGraphic
                             : mime.rfind("inode/directory", 0) == 0 ? kFileCategoryFolder
                                                                    : kFileCategoryUnknown;
        // The table is checked against the tool first and the code after it, so a failure tells
        // whether the tool or FileCategory differs.
        EXPECT_EQ(expected, c.category) << mime;
        EXPECT_EQ(FileCategory(path.c_str()), expected) << mime;
    }
    EXPECT_EQ(FileCategory(nullptr), kFileCategoryUnknown);
    EXPECT_EQ(FileCategory(""), kFileCategoryUnknown);
    // These files are not created here: the answer comes from the extension. The last path is
    // named "pcd" but has no extension, so it does not count.
    EXPECT_TRUE(IsPhotoCDFile("/photos/roll1.pcd"));
    EXPECT_FALSE(IsPhotoCDFile("/photos/roll1.png"));
    EXPECT_FALSE(IsPhotoCDFile("/photos/pcd"));
}

TEST(OldFilePlaceTypes, TheListIsSortedUniqueAndBoundedByItsCount)
{
    // Zeroed first, because the codes are copied without their terminators and the unused entries
    // must be zero.
    PlaceDialogRecord record{};
    const char* codes[] = {"TIF", "TXT", "TIF", "RTF", "EPS", "TXT"};
    for (std::size_t i = 0; i < std::size(codes); ++i)
        std::memcpy(record.types[i], codes[i], std::strlen(codes[i]));
    struct Case {
        std::uint16_t count;
        std::size_t unique;
        const char* name;
        bool accepted;
    };
    // The six codes hold TIF and TXT twice, which leaves four: EPS, RTF, TIF and TXT. A count of 2
    // takes just TIF and TXT, so RTF is not accepted although it stands in the table. A count of
    // 0xFFFF adds the zero code to the four and makes five.
    const Case cases[] = {
        {6, 4, "/a/picture.tif", true},  {6, 4, "/a/PICTURE.TIF", true},
        {6, 4, "/a/story.rtf", true},    {6, 4, "/a/art.png", false},
        {6, 4, "/a/noextension", false}, {2, 2, "/a/story.rtf", false},  // past the count
        {0, 0, "/a/story.txt", false},
        // A count past the table reads no further than its 80 codes (the unused ones, zero,
        // count once and accept nothing).
        {0xFFFF, 5, "/a/story.txt", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " " + c.name);
        // The table stays the same from case to case and the count alone changes, so any
        // difference in the result comes from the count.
        record.typeCount = c.count;
        PlaceTypeList list;
        BuildPlaceTypeList(record, &list);
        EXPECT_EQ(list.count, c.unique);
        // The check stops at list.count, as the entries of the array after it are not part of the
        // list.
        EXPECT_TRUE(std::is_sorted(list.codes.begin(), list.codes.begin() + static_cast<std::ptrdiff_t>(list.count)));
        EXPECT_EQ(PlaceTypeAccepted(list, c.name), c.accepted);
    }
}

// The place dialog on its template: the file list holds only the accepted types, at the start
// and again after the list was refilled for another type; OK takes the chosen file and the
// options into the record.
TEST_F(OldFileDialogsTest, ThePlaceDialogListsOnlyTheAcceptedTypes)
{
    // Five files for three accepted types: c.png and d.doc are the ones the list must leave out.
    for (const char* name : {"a.txt", "b.tif", "c.png", "d.doc", "e.rtf"})
        Touch(name);
    PlaceDialogRecord record{};
    std::memcpy(record.types[0], "TXT", 3);
    std::memcpy(record.types[1], "TIF", 3);
    std::memcpy(record.types[2], "RTF", 3);
    record.typeCount = 3;
    // Shown by the dialog as button 110, which the responder finds checked. The responder checks
    // 109 itself, and that one comes back as textOptions[0].
    record.textOptions[1] = 1;
    record.form = 2;

    std::vector<std::string> first;
    std::vector<std::string> refilled;
    const std::string folder = m_folder.string();
    // The responder does not run here but inside RunWinDialog below, while the dialog is open.
    // Capturing locals by reference works because that call ends before they go out of scope.
    lc::win::PushModalResponder(ModalKind::FileChooser, [&](const ModalCall& call) -> LRESULT {
        const HWND dialog = call.owner;
        auto rows = [&] {
            // The names are copied out of the control, because the dialog is gone by the time they
            // are compared.
            std::vector<std::string> names;
            const LRESULT count = SendDlgItemMessageA(dialog, lc::win::kOldFileList, LB_GETCOUNT, 0, 0);
            for (LRESULT i = 0; i < count; ++i) {
                char text[256] = {};
                SendDlgItemMessageA(dialog, lc::win::kOldFileList, LB_GETTEXT, static_cast<WPARAM>(i),
                                    reinterpret_cast<LPARAM>(text));
                names.emplace_back(text);
            }
            return names;
        };
        // Into the test's folder, as a person would type it.
        SetDlgItemTextA(dialog, lc::win::kOldNameField, folder.c_str());
        // OK on a folder's name moves the dialog into that folder and does not close it, so the
        // same dialog can be used further.
        SendMessageA(dialog, WM_COMMAND, IDOK, 0);
        // Messages still queued are handled before the list is read; without this the rows might
        // be those from before the filtering.
        Pump();
        first = rows();
        EXPECT_EQ(IsDlgButtonChecked(dialog, 110), static_cast<UINT>(BST_CHECKED));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 130)));
        // The second type ("all files") refills the list: the subclass hears the reset and the
        // hook filters the new rows.
        SendDlgItemMessageA(dialog, lc::win::kOldTypeBox, CB_SETCURSEL, 1, 0);
        // Setting the selection by message does not make a combo box notify its parent, so the
        // notification that a user's choice would cause is sent by hand.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(lc::win::kOldTypeBox, CBN_SELCHANGE),
                     static_cast<LPARAM>(GetDlgItem(dialog, lc::win::kOldTypeBox)));
        Pump();
        refilled = rows();
        CheckDlgButton(dialog, 109, BST_CHECKED);
        // The result is the chosen name passed as a pointer. A literal outlives the responder,
        // which a local string would not.
        return reinterpret_cast<LRESULT>("b.tif");
    });
    // The record goes both ways: its types and options set up the dialog, and the choice is
    // written back into it.
    EXPECT_EQ(RunWinDialog(&record, 3), 1);
    EXPECT_EQ(first, (std::vector<std::string>{"a.txt", "b.tif", "e.rtf"}));
    EXPECT_EQ(refilled, (std::vector<std::string>{"a.txt", "b.tif", "e.rtf"}));
    EXPECT_EQ(std::string(record.spec.path), (m_folder / "b.tif").string());
    // Four bytes are compared, so the zero after the three letters counts too.
    EXPECT_EQ(std::memcmp(record.spec.fileType, "TIF", 4), 0);
    EXPECT_EQ(record.textOptions[0], 1);
    // This option was on at the start and was not touched, so it must come back as it was.
    EXPECT_EQ(record.textOptions[1], 1);
    EXPECT_EQ(record.mode, 114);
}

// A typed name without an extension gets the dialog's type and is chosen with it; one of a
// publication dialog that is no publication is refused and the dialog stays open.
TEST_F(OldFileDialogsTest, TheDialogsAppendOrRefuseExtensionsAtOk)
{
    const std::string folder = m_folder.string();
    struct Case {
        int dialogId;
        std::string typed;
        bool chosen;
        std::string path;  // in the test's folder
    };
    Touch("brochure.G65");
    Touch("notes.txt");
    // The publication dialog opens existing files, which is why brochure.G65 was made and is typed
    // without its extension. The story and the picture are names to save under and do not exist
    // yet.
    const Case cases[] = {
        {20, folder + "/story", true, "story.TXT"},        // export: the first filter's type
        {86, folder + "/picture", true, "picture.TIF"},    // image
        {31, folder + "/brochure", true, "brochure.G65"},  // a publication
        {31, folder + "/notes.txt", false, ""},            // refused: 8037, stays open
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The previous responder captured that round's openAfter, which no longer exists, so it is
        // dropped before a new one is pushed.
        lc::win::ResetModalResponders();
        bool openAfter = false;
        lc::win::PushModalResponder(ModalKind::FileChooser, [&](const ModalCall& call) -> LRESULT {
            SetDlgItemTextA(call.owner, lc::win::kOldNameField, c.typed.c_str());
            SendMessageA(call.owner, WM_COMMAND, IDOK, 0);
            Pump();
            // Read right after OK: a dialog that took the name is closed or hidden by now, while
            // one that refused it is still on the screen.
            openAfter = IsWindow(call.owner) && IsWindowVisible(call.owner);
            // Zero names no file. After a refusal this ends the dialog without a choice; a name
            // already taken by OK still counts.
            return 0;
        });
        _FILESPEC spec{};
        EXPECT_EQ(RunWinDialog(&spec, c.dialogId), c.chosen ? 1 : 0);
        EXPECT_EQ(openAfter, !c.chosen);
        // The spec starts zeroed, so a refused name must leave an empty path and not the text that
        // was typed.
        EXPECT_EQ(std::string(spec.path), c.chosen ? (m_folder / c.path).string() : "");
    }
}

}  // namespace
