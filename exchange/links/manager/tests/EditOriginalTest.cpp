// Edit original: the EPS head test read once and bounded, the selected object's linked file,
// and the program started with the document's absolute path as its only argument (a fake
// xdg-open first on PATH writes down what it was given).
#include "exchange/links/LinkRecords.h"
#include "exchange/links/manager/EditOriginal.h"
#include "exchange/links/manager/LinkUpdate.h"

#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/CodePage.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Settings.h"
#include "store/SettingsKeys.h"
#include "store/Threads.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Checks that a linked file opens in the right program with the right arguments, and that the link
// behind a selected object is found. FakeProgram writes a shell script into bin/ and puts that
// folder first on PATH, EditOriginal starts the script, and ArgumentsOf waits for the .out file it
// leaves. Answers to message boxes and file choosers are queued before the call that asks for
// them. PATH, the settings path and the queued answers outlive a test object, so TearDown puts
// them back.
class EditOriginalTest : public testing::Test {
protected:
    void SetUp() override
    {
        lc::SetSystemCodePage(949);
        // The process id and test name keep parallel runs apart, and the normalised form lets
        // tests compare the folder as text with the path a program was given.
        m_folder = (fs::path(testing::TempDir()) /
                    ("editoriginal_" + std::to_string(::getpid()) + "_" +
                     testing::UnitTest::GetInstance()->current_test_info()->name()))
                       .lexically_normal()
                       .string();
        fs::create_directories(m_folder + "/bin");
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        // Settings live in the test's own folder, so an editor set by one test does not reach the
        // next.
        lc::win::SetSettingsPath(m_folder + "/settings");
        const char* path = std::getenv("PATH");
        // The value is copied because later setenv calls may invalidate the pointer from getenv.
        m_savedPath = path ? path : "";
    }
    void TearDown() override
    {
        ::setenv("PATH", m_savedPath.c_str(), 1);
        lc::win::SetSettingsPath({});
        // Answers left over from a failed test would otherwise be taken by the next test's
        // questions.
        lc::win::ResetModalResponders();
        fs::remove_all(m_folder);
    }
    // Replaces an earlier file of that name and returns its full path. The temporary stream closes
    // at the end of its statement, so the bytes are written out before a test uses the file.
    std::string File(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_folder + "/" + name;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }
    // A program in bin/ that writes its argument count and arguments, one a line, to
    // `name`.out; bin/ goes first on PATH.
    std::string FakeProgram(const std::string& name)
    {
        const std::string program = m_folder + "/bin/" + name;
        std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << program
                               << ".out.tmp'\nmv '" << program << ".out.tmp' '" << program
                               << ".out'\n";
        // A newly written file has no execute permission. PATH keeps its old folders after bin/
        // because the script itself calls mv.
        fs::permissions(program, fs::perms::owner_all);
        ::setenv("PATH", (m_folder + "/bin:" + m_savedPath).c_str(), 1);
        return program;
    }
    // The lines the fake program wrote (it runs detached: waited for up to 10 s).
    static std::vector<std::string> ArgumentsOf(const std::string& program)
    {
        // Output from an earlier run is accepted at once, so a test that starts the same program
        // again must remove it first.
        const std::string out = program + ".out";
        // 1,000 polls of 10 ms make the 10 s. If the file never comes, the stream does not open
        // and the result is empty, which fails the caller's comparison.
        for (int i = 0; i < 1000 && !fs::exists(out); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(out);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    lc::testres::ScopedResourceModule m_resources;
    std::string m_folder;
    std::string m_savedPath;
};

// The object comment counts only in PostScript, before %%EndComments, and only when that closing
// line lies within the bounded head.
TEST_F(EditOriginalTest, TheEpsHeadIsReadOnceAndBounded)
{
    const std::string object = "%%KELP Object\n";
    const std::string end = "%%EndComments\n";
    // Only the first of the 30 header bytes is set; the comments must be found although the rest
    // are zero.
    std::string binaryHeader(30, '\0');
    binaryHeader[0] = '\xC5';
    const struct {
        const char* what;
        // A std::string with an explicit length keeps embedded zeros: 7 bytes hold the five of the
        // first line and two zeros, which a plain character pointer would lose.
        std::string bytes;
        bool expected;
    } cases[] = {
        {"object in the comments", "%!PS-Adobe-3.0 EPSF-3.0\n" + object + end, true},
        {"object after the comments", "%!PS-Adobe-3.0 EPSF-3.0\n" + end + object, false},
        {"no object", "%!PS-Adobe-3.0 EPSF-3.0\n" + end, false},
        {"comments never closed", "%!PS-Adobe-3.0 EPSF-3.0\n" + object, false},
        {"binary header, then the comments", binaryHeader + "%!PS\n" + object + end, true},
        {"zero bytes inside the comments", std::string("%!PS\n\0\0", 7) + object + end, true},
        {"not PostScript", "GIF89a" + object + end, false},
        {"closed only past the bounded head",
         "%!PS\n" + object + std::string(kEpsHeadLimit, ' ') + end, false},
        {"empty", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsEpsWithObject(File("t.eps", c.bytes)), c.expected) << c.what;

    // Neither a folder nor a FIFO is opened; a 50 MB file without the closing comment is
    // answered from its head alone.
    EXPECT_FALSE(IsEpsWithObject(m_folder));
    // Opening a FIFO for reading blocks while nobody writes to it, so a head test that opened it
    // would hang here.
    const std::string fifo = m_folder + "/fifo.eps";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(IsEpsWithObject(fifo));
    const std::string big = File("big.eps", "%!PS\n" + object);
    // Growing the file fills it with zero bytes, so 52,428,800 bytes hold no closing comment; the
    // time limit below catches a search through all of them.
    fs::resize_file(big, 50u << 20);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(IsEpsWithObject(big));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

// A name that starts with a dash cannot be taken for an option once the path is absolute, because
// the argument then starts with a slash.
TEST_F(EditOriginalTest, TheOpenerGetsTheAbsolutePathAsItsOnlyArgument)
{
    const std::string opener = FakeProgram("xdg-open");
    const struct {
        const char* what;
        std::string name;
    } cases[] = {
        {"a plain name", "picture.tif"},
        {"a name read as an option", "-rf --help.tif"},
        {"blanks and a quote", "my 'odd' \"file\".tif"},
    };
    // The current folder belongs to the whole process and TearDown deletes m_folder, so the old
    // one is kept to be put back.
    const fs::path before = fs::current_path();
    fs::current_path(m_folder);
    for (const auto& c : cases) {
        File(c.name, "bytes");
        // Output of the previous round would end the wait at once and show the wrong name.
        fs::remove(opener + ".out");
        // Given relative to the current folder: the program sees it absolute.
        EXPECT_EQ(EditOriginal(c.name, false, false), lc::kNoErr) << c.what;
        const std::vector<std::string> got = ArgumentsOf(opener);
        // The count line and one argument make 2 lines; stopping here on another size guards the
        // indexing below.
        ASSERT_EQ(got.size(), 2u) << c.what;
        EXPECT_EQ(got[0], "1") << c.what;
        EXPECT_EQ(got[1], m_folder + "/" + c.name) << c.what;
    }
    fs::current_path(before);
}

// The editor needs both a file with the object comment and a program in the settings. With either
// one lacking, xdg-open gets the file.
TEST_F(EditOriginalTest, AnEpsWithAnObjectGoesToTheEditorOfTheSettings)
{
    const std::string opener = FakeProgram("xdg-open");
    const std::string editor = FakeProgram("eps editor");
    const std::string eps = File("drawing.eps", "%!PS\n%%KELP Object\n%%EndComments\n");
    const std::string plain = File("plain.eps", "%!PS\n%%EndComments\n");

    // No editor set: the opener opens it.
    EXPECT_FALSE(GetEpsObjectEditor(nullptr));
    EXPECT_EQ(EditOriginal(eps, false, false), lc::kNoErr);
    EXPECT_EQ(ArgumentsOf(opener), (std::vector<std::string>{"1", eps}));

    HKEY key = kNullHandle;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kProgramSettingsKey, 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::string argument = "--edit object";
    ASSERT_EQ(RegSetValueExA(key, kEpsEditorProgramValue, 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(editor.c_str()),
                             static_cast<DWORD>(editor.size() + 1)),
              ERROR_SUCCESS);
    // The size of a REG_SZ value counts its terminating zero: the 13 characters of this argument
    // are stored as 14 bytes.
    ASSERT_EQ(RegSetValueExA(key, kEpsEditorArgumentValue, 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(argument.c_str()),
                             static_cast<DWORD>(argument.size() + 1)),
              ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    // The program's path with a blank is one path, its argument one argument.
    EXPECT_EQ(EditOriginal(eps, false, false), lc::kNoErr);
    EXPECT_EQ(ArgumentsOf(editor), (std::vector<std::string>{"2", argument, eps}));
    // The opener's output from the first call is still there and names the other file.
    fs::remove(opener + ".out");
    EXPECT_EQ(EditOriginal(plain, false, false), lc::kNoErr);
    EXPECT_EQ(ArgumentsOf(opener), (std::vector<std::string>{"1", plain}));
}

// A folder is answered like a missing file. For a file that exists but has no opener, query 34
// comes first and the chooser only after OK.
TEST_F(EditOriginalTest, AMissingFileOrNoOpenerIsToldAndNothingStarts)
{
    EXPECT_EQ(EditOriginal(m_folder + "/gone.tif", false, true), kErrLinkFileMissing);
    EXPECT_EQ(EditOriginal(m_folder, false, true), kErrLinkFileMissing);

    // Nobody opens it: query 34 offers the chooser; declined, nothing more is asked.
    ::setenv("PATH", (m_folder + "/bin").c_str(), 1);
    const std::string doc = File("doc.tif", "bytes");
    // bin/ is still empty, so PATH offers no opener. The answer is queued beforehand because the
    // question is asked inside EditOriginal.
    lc::win::PushModalAnswer(lc::win::ModalKind::MessageBox, IDCANCEL);
    EXPECT_EQ(EditOriginal(doc, false, true), -1);
    // Nothing pending means the queued Cancel was used, so the question really was asked.
    EXPECT_EQ(lc::win::PendingModalResponders(lc::win::ModalKind::MessageBox), 0u);
    EXPECT_EQ(lc::win::PendingModalResponders(lc::win::ModalKind::FileChooser), 0u);

    // Chosen from the chooser: the chosen program gets the document.
    const std::string chosen = FakeProgram("viewer");
    lc::win::PushModalResponder(lc::win::ModalKind::FileChooser,
                                [&chosen](const lc::win::ModalCall&) {
                                    // The caller reads the returned pointer after the responder
                                    // has ended, so the string behind it must be static.
                                    static std::string path;
                                    path = chosen;
                                    return reinterpret_cast<LRESULT>(path.c_str());
                                });
    // With true as the second argument the chooser comes directly; no message box answer is queued
    // for this call.
    EXPECT_EQ(EditOriginal(doc, true, true), lc::kNoErr);
    EXPECT_EQ(ArgumentsOf(chosen), (std::vector<std::string>{"1", doc}));

    // Query 34 agreed to (its OK): the chooser follows and its program gets the document.
    const std::string agreed = FakeProgram("other");
    lc::win::PushModalAnswer(lc::win::ModalKind::MessageBox, IDOK);
    lc::win::PushModalResponder(lc::win::ModalKind::FileChooser,
                                [&agreed](const lc::win::ModalCall&) {
                                    static std::string path;
                                    path = agreed;
                                    return reinterpret_cast<LRESULT>(path.c_str());
                                });
    EXPECT_EQ(EditOriginal(doc, false, true), lc::kNoErr);
    // The used-up chooser answer shows that OK led on to the chooser.
    EXPECT_EQ(lc::win::PendingModalResponders(lc::win::ModalKind::FileChooser), 0u);
    EXPECT_EQ(ArgumentsOf(agreed), (std::vector<std::string>{"1", doc}));
}

// The lambdas that fill in new objects capture nothing and read the link id from here, so
// CreateLink must set it before AddObject runs.
std::int32_t g_linkId = -1;

// A search by selection needs exactly one selected object; a search by position ignores the
// selection.
TEST_F(EditOriginalTest, TheSelectedObjectNamesItsLinkedFile)
{
    PubFixture pub;
    ASSERT_EQ(pub.BuildOnFile(m_folder + "/a.g65"), lc::kNoErr);
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    const std::string picture = File("p.tif", "bytes");
    _FILESPEC spec{};
    // Copying at most one byte less than the field into a zeroed record keeps the path terminated.
    std::strncpy(spec.path, picture.c_str(), sizeof spec.path - 1);
    LINKOPTIONS options{};
    InitLinkOptions(&options, nullptr);
    ImportRecord import;
    ASSERT_EQ(CreateLink(&ctx, kLinkSourceObject, kLinkFormatNone, -1, &spec, &options, &import,
                         1, &g_linkId),
              lc::kNoErr);
    std::string path;
    EXPECT_EQ(FindSelectionLinkPath(&ctx, &path), kErrNoLink);   // nothing selected

    // The returned key finds the object's position later on.
    const std::int32_t image = pub.AddObject(pub.PageObjects(), kSegKindImage, [](SEGMENT* seg) {
        seg->graphic.linkId = g_linkId;
        seg->flags = static_cast<std::uint16_t>(seg->flags | kSegSelected);
    });
    GetPubContext(&ctx);
    ASSERT_EQ(FindSelectionLinkPath(&ctx, &path), lc::kNoErr);
    EXPECT_EQ(path, picture);

    // Two objects selected: none is meant.
    const std::int32_t box = pub.AddObject(pub.PageObjects(), kSegKindBox, [](SEGMENT* seg) {
        seg->flags = static_cast<std::uint16_t>(seg->flags | kSegSelected);
    });
    GetPubContext(&ctx);
    // Only the image has a link, yet it is not answered: the second selected object makes the
    // selection ambiguous.
    EXPECT_EQ(FindSelectionLinkPath(&ctx, &path), kErrNoLink);

    // A double click names the object clicked, whatever else is selected.
    SEGREF at{};
    ASSERT_EQ(FindSegByKey(image, &at), 0);
    // Cleared so that the path left by the earlier search cannot pass the comparison.
    path.clear();
    ASSERT_EQ(FindObjectLinkPath(&ctx, at.pos, &path), lc::kNoErr);
    EXPECT_EQ(path, picture);
    ASSERT_EQ(FindSegByKey(box, &at), 0);
    EXPECT_EQ(FindObjectLinkPath(&ctx, at.pos, &path), kErrNoLink);
    // Only the index changes, to one far beyond the page's few objects; such a position gives an
    // error code and no path.
    at.pos.index = 999;
    EXPECT_EQ(FindObjectLinkPath(&ctx, at.pos, &path), kErrNoLink);
}

// Every kind of object that holds a file's link names it when it alone is selected: placed
// graphics and embedded objects, images, placed pictures (9, 10) and metafiles (15), built-in
// graphics; a drawn object does not.
TEST_F(EditOriginalTest, EveryLinkHolderKindNamesItsLink)
{
    const std::string picture = File("p.png", "bytes");
    const std::pair<std::uint8_t, bool> cases[] = {
        {kSegKindEmbedded, true}, {kSegKindImage, true},         {9, true},
        {10, true},               {kSegKindBuiltInGraphic, true}, {15, true},
        {kSegKindBox, false},
    };
    for (const auto& [kind, holds] : cases) {
        // A new publication for each kind keeps the object under test the only one selected.
        PubFixture pub;
        ASSERT_EQ(pub.BuildOnFile(m_folder + "/k" + std::to_string(kind) + ".g65"), lc::kNoErr);
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        _FILESPEC spec{};
        std::strncpy(spec.path, picture.c_str(), sizeof spec.path - 1);
        LINKOPTIONS options{};
        InitLinkOptions(&options, nullptr);
        ImportRecord import;
        ASSERT_EQ(CreateLink(&ctx, kLinkSourceObject, kLinkFormatNone, -1, &spec, &options,
                             &import, 1, &g_linkId),
                  lc::kNoErr);
        pub.AddObject(pub.PageObjects(), kind, [](SEGMENT* seg) {
            // The box gets the link id too, so its kErrNoLink comes from its kind and not from a
            // lacking id.
            seg->graphic.linkId = g_linkId;
            seg->flags = static_cast<std::uint16_t>(seg->flags | kSegSelected);
        });
        GetPubContext(&ctx);
        // A failed search must leave this -1 untouched, as the last check of the loop requires.
        std::int32_t found = -1;
        EXPECT_EQ(FindSelectionLinkId(&ctx, &found), holds ? lc::kNoErr : kErrNoLink)
            << int(kind);
        EXPECT_EQ(found, holds ? g_linkId : -1) << int(kind);
    }
}

}  // namespace
