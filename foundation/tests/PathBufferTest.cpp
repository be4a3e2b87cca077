// The path helpers: the parts of a path, the cut of a long path, extensions replaced, the file
// queries, the shortening for display at every width of a window, and the file-type names.
#include "foundation/PathBuffer.h"

#include "platform/base/CodePage.h"
#include "platform/base/PlatformGeometry.h"
#include "platform/memory/FileSpecOps.h"
#include "platform/win/Files.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/Window.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lc {
namespace {

// Text in the system code page (949 in these tests) from UTF-8 written here.
std::string Cp(const std::string& utf8)
{
    // The conversion names 949 itself and does not ask for the system code page, so a test that
    // compares the result with display text has to set 949 first.
    std::string bytes;
    EXPECT_EQ(Utf8ToCodePage(utf8, 949, &bytes), kNoErr) << utf8;
    return bytes;
}

// Whether the code-page text decodes without a broken character.
bool DecodesCleanly(const std::string& bytes)
{
    std::string utf8;
    // A halved character can show in two ways, as an error from the converter or as U+FFFD in its
    // output, and both count as broken.
    if (CodePageToUtf8(bytes, 949, &utf8) != kNoErr)
        return false;
    return utf8.find("\xEF\xBF\xBD") == std::string::npos;   // U+FFFD
}

// ---- The parts of a path ------------------------------------------------------------------

struct PartsCase {
    const char* path;
    // The title is the last name with its extension, the name is the title without it, and the
    // extension keeps its dot: "b.tar.gz", "b.tar" and ".gz".
    const char* title;
    const char* name;
    const char* extension;
    const char* what;
};

TEST(PathBuffer, SplitsThePathIntoTitleNameAndExtension)
{
    // The last dot of the last name starts the extension unless it is that name's first character,
    // so ".profile" has none while ".cfg.g65" has one. By this rule alone ".." would split into
    // "." and ".", so it has to be taken whole. After a final slash all three parts are empty.
    const PartsCase cases[] = {
        {"/home/me/spring.g65", "spring.g65", "spring", ".g65", "absolute path"},
        {"spring.g65", "spring.g65", "spring", ".g65", "name alone"},
        {"/a/b.tar.gz", "b.tar.gz", "b.tar", ".gz", "the last dot starts the extension"},
        {"/a.d/file", "file", "file", "", "a dot in a folder is no extension"},
        {"/a/.profile", ".profile", ".profile", "", "a leading dot belongs to the name"},
        {"/a/.cfg.g65", ".cfg.g65", ".cfg", ".g65", "a hidden name with an extension"},
        {"/a/b.", "b.", "b", ".", "a final dot is an empty extension"},
        {"/a/..", "..", "..", "", "the parent folder"},
        {"/a/b/", "", "", "", "a folder path has no last name"},
        {"/", "", "", "", "the root"},
        {"", "", "", "", "the empty path"},
        {"a\\b.g65", "a\\b.g65", "a\\b", ".g65", "a backslash is part of a name"},
        {"/자료/보고서.g65", "보고서.g65", "보고서", ".g65", "UTF-8 names"},
    };
    for (const PartsCase& c : cases) {
        SCOPED_TRACE(c.what);
        PathBuffer path;
        ASSERT_EQ(path.Init(c.path), kNoErr);
        EXPECT_STREQ(path.Path(), c.path);
        EXPECT_STREQ(path.Title(), c.title);
        EXPECT_STREQ(path.Name(), c.name);
        EXPECT_STREQ(path.Extension(), c.extension);
    }
}

TEST(PathBuffer, InitWithoutAPathIsEmpty)
{
    PathBuffer path;
    // A real path goes in first, so that the empty text afterwards proves that Init with null
    // clears what was there.
    ASSERT_EQ(path.Init("/a/b.g65"), kNoErr);
    EXPECT_EQ(path.Init(nullptr), kNoErr);
    EXPECT_STREQ(path.Path(), "");
    // Init takes null as the empty path and succeeds, whereas Set refuses it.
    EXPECT_EQ(path.Set(nullptr), kErrRefused);
    EXPECT_STREQ(path.Path(), "");
}

struct CutCase {
    std::string path;
    std::size_t kept;   // bytes kept
    // The code is kNoErr when the whole path was kept. A cut path is stored all the same, and
    // kErrSpecBadPath tells the caller about the loss.
    ErrCode answer;
    const char* what;
};

TEST(PathBuffer, KeepsTheFirst258BytesOfALongerPathOnACharacterStart)
{
    const std::uint32_t codePageBefore = GetSystemCodePage();
    SetSystemCodePage(949);
    const std::string cp949Word = Cp("가나다");   // 6 bytes, not UTF-8
    // "/" and 256 letters fill 257 bytes, so just one of the three bytes of the Korean character
    // would fit before the limit of 258; it goes whole and 257 remain. With 254 letters the
    // character takes bytes 256 to 258 and stays. A path that is not UTF-8 is cut on the
    // double-byte characters of the system code page, which is why 949 is set above.
    const CutCase cases[] = {
        {"/" + std::string(257, 'a'), 258, kNoErr, "exactly 258 bytes"},
        {"/" + std::string(299, 'a'), 258, kErrSpecBadPath, "300 bytes keep 258"},
        {"/" + std::string(256, 'a') + "가", 257, kErrSpecBadPath,
         "a UTF-8 character across the cut goes whole"},
        {"/" + std::string(254, 'a') + "가b", 258, kErrSpecBadPath,
         "a UTF-8 character ending at the cut stays"},
        {"/" + std::string(256, 'a') + cp949Word, 257, kErrSpecBadPath,
         "a double-byte character across the cut goes whole"},
        {"/" + std::string(257, 'a') + cp949Word, 258, kErrSpecBadPath,
         "a double-byte character after the cut"},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.what);
        PathBuffer path;
        EXPECT_EQ(path.Set(c.path.c_str()), c.answer);
        EXPECT_EQ(std::string(path.Path()), c.path.substr(0, c.kept));
    }
    // The checks above are all EXPECT, which do not return, so this line is reached after a
    // failure too. An ASSERT in the loop could leave 949 set for later tests.
    SetSystemCodePage(codePageBefore);
}

struct ExtensionCase {
    const char* path;
    const char* extension;
    const char* result;   // null: refused, the path unchanged
    const char* what;
};

TEST(PathBuffer, SetExtensionRebuildsTheLastName)
{
    // The extension may come with or without its dot, and null works like the empty text. What
    // counts as the old extension follows the same rule as Extension(): ".profile" has none, so
    // the new one is added behind it instead of replacing it.
    const ExtensionCase cases[] = {
        {"/a/b.txt", ".g65", "/a/b.g65", "replaced"},
        {"/a/b", "g65", "/a/b.g65", "added, the dot supplied"},
        {"/a/b.tar.gz", ".g65", "/a/b.tar.g65", "only the last extension goes"},
        {"/a.d/b", ".t65", "/a.d/b.t65", "a dotted folder stays"},
        {"/a/.profile", ".g65", "/a/.profile.g65", "a hidden name keeps its dot"},
        {"/a/b.txt", "", "/a/b", "an empty extension removes it"},
        {"/a/b.txt", nullptr, "/a/b", "no extension removes it"},
        {"/a/", ".g65", nullptr, "no last name"},
        {"", ".g65", nullptr, "the empty path"},
    };
    for (const ExtensionCase& c : cases) {
        SCOPED_TRACE(c.what);
        PathBuffer path;
        ASSERT_EQ(path.Init(c.path), kNoErr);
        if (c.result) {
            EXPECT_EQ(path.SetExtension(c.extension), kNoErr);
            EXPECT_STREQ(path.Path(), c.result);
        } else {
            // Without a last name there is nothing to carry an extension. The refusal must leave
            // the stored path as it was, so the caller still holds a usable path.
            EXPECT_EQ(path.SetExtension(c.extension), kErrSpecBadPath);
            EXPECT_STREQ(path.Path(), c.path);
        }
    }
}

TEST(PathBuffer, SetExtensionRefusesAPathThatWouldGrowPast258Bytes)
{
    // Without ".txt" 253 bytes remain, so six more are one too many and five fit exactly. The
    // refused call comes first: the length has to be checked before the old extension is taken
    // off, or the path would come back without it.
    const std::string full = "/" + std::string(252, 'a') + ".txt";   // 257 bytes
    PathBuffer path;
    ASSERT_EQ(path.Init(full.c_str()), kNoErr);
    EXPECT_EQ(path.SetExtension(".texts"), kErrSpecBadPath);   // 259 bytes
    EXPECT_EQ(std::string(path.Path()), full);
    EXPECT_EQ(path.SetExtension(".text"), kNoErr);   // 258 bytes still fit
    EXPECT_EQ(std::string(path.Path()).size(), 258u);
}

// ---- The file queries ----------------------------------------------------------------------

class PathFilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so it needs a writable array and not a
        // literal. Each test gets a fresh folder, and files of one test cannot change the answers
        // of another.
        char folder[] = "/tmp/pathbuffer-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
    }
    void TearDown() override
    {
        std::error_code ignored;
        // Access to "locked" is opened before the removal, as a folder closed to its owner could
        // not be emptied. The error_code argument keeps a file-system error from throwing, which
        // matters in tests that never make that folder.
        std::filesystem::permissions(m_folder + "/locked", std::filesystem::perms::owner_all,
                                     ignored);
        std::filesystem::remove_all(m_folder, ignored);
    }
    std::string Make(const std::string& name)
    {
        const std::string path = m_folder + "/" + name;
        // The unnamed stream is closed at the end of this statement, so the file is there with its
        // one byte before the path is returned.
        std::ofstream(path) << "x";
        return path;
    }

    std::string m_folder;
};

TEST_F(PathFilesTest, FullPathIsAbsoluteAndNormalisedByTheText)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const std::string here = cwd;
    struct Case {
        std::string path;
        std::string full;
        const char* what;
    };
    // With "./" in front this is exactly 258 bytes, so Init keeps it whole and the limit is met in
    // FullPath instead. Under a folder such as "/tmp" the absolute form would be 4 + 1 + 256 = 261
    // bytes.
    const std::string longName(258 - 2, 'n');
    // The folder "x" is never made: "x/.." cancels out in the text alone, without asking the file
    // system. When the current folder is the root, adding a slash would double it, hence the
    // separate expected text.
    const Case cases[] = {
        {"/a//b/./c/../d.g65", "/a/b/d.g65", "absolute, dots and doubled slashes removed"},
        {"x/../y.g65", here == "/" ? "/y.g65" : here + "/y.g65", "relative to the current folder"},
        {"", "", "the empty path"},
        {"./" + longName, "", "an absolute form longer than the result gives the empty text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PathBuffer path;
        ASSERT_EQ(path.Init(c.path.c_str()), kNoErr);
        EXPECT_EQ(std::string(path.FullPath()), c.full);
    }
}

TEST_F(PathFilesTest, ExistsAndWritableAskTheFileSystem)
{
    const std::string file = Make("pub.g65");
    const std::string locked = m_folder + "/locked";
    ASSERT_EQ(mkdir(locked.c_str(), 0700), 0);
    const std::string lockedFile = locked + "/ro.g65";
    std::ofstream(lockedFile) << "x";
    // Mode 0444 takes write access from the owner as well, so an ordinary user finds a file that
    // exists but is not writable. That pair of answers keeps the two queries from being one and
    // the same.
    ASSERT_EQ(chmod(lockedFile.c_str(), 0444), 0);
    struct Case {
        std::string path;
        bool exists;
        bool writable;
        const char* what;
    };
    const Case cases[] = {
        {file, true, true, "a file of ours"},
        {m_folder, true, true, "a folder"},
        {m_folder + "/missing.g65", false, false, "a missing file"},
        {file + "/inside", false, false, "a file taken as a folder"},
        {"", false, false, "the empty path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PathBuffer path;
        ASSERT_EQ(path.Init(c.path.c_str()), kNoErr);
        EXPECT_EQ(path.Exists(), c.exists);
        EXPECT_EQ(path.Writable(), c.writable);
    }
    PathBuffer readOnly;
    ASSERT_EQ(readOnly.Init(lockedFile.c_str()), kNoErr);
    EXPECT_TRUE(readOnly.Exists());
    if (geteuid() != 0) {   // root may write anything
        EXPECT_FALSE(readOnly.Writable());
    }
}

// ---- Shortening for display ----------------------------------------------------------------

constexpr const char* kWindowClass = "PathBufferTestWindow";

class ShortenTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_codePageBefore = GetSystemCodePage();
        SetSystemCodePage(949);
        // Each test registers the same class name again, and RegisterClassA refuses a name that is
        // already taken, so the window manager has to be reset first.
        win::ResetWindowManager();
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = kWindowClass;
        ASSERT_NE(RegisterClassA(&wc), 0);
        m_window = MakeWindow(400);
        ASSERT_NE(m_window, 0u);
        m_dc = GetDC(m_window);
        ASSERT_NE(m_dc, 0u);
    }
    void TearDown() override
    {
        // SetUp may have stopped before GetDC, which leaves m_dc at 0. The device context is given
        // back while its window still exists, so this comes before the reset.
        if (m_dc)
            ReleaseDC(m_window, m_dc);
        win::ResetWindowManager();
        SetSystemCodePage(m_codePageBefore);
    }

    // A window whose client area is `width` pixels wide.
    static HWND MakeWindow(int width)
    {
        // A WS_POPUP window has no caption or border, so its client area is as wide as the window
        // itself. The test for width 0 relies on this and checks it.
        return CreateWindowExA(0, kWindowClass, "", WS_POPUP, 0, 0, width, 40, 0, 0, 0,
                               nullptr);
    }
    int Width(const std::string& text) const
    {
        // Measures the bytes in the window's own device context. The expected steps and the
        // answers of ShortenToWidth can be compared only while both are measured in the same font.
        SIZE size{};
        EXPECT_TRUE(GetTextExtentPoint32A(m_dc, text.data(), static_cast<int>(text.size()),
                                          &size));
        return size.cx;
    }
    std::string Shorten(const std::string& path, int width)
    {
        PathBuffer buffer;
        IgnoreCode(buffer.Init(path.c_str()), "a long path is shown from its first bytes");
        // The answer is copied into the returned string, because buffer is gone once this function
        // ends.
        return buffer.ShortenToWidth(m_window, width);
    }
    // The first of `steps` no wider than `width`, else the last.
    std::string FirstFit(const std::vector<std::string>& steps, int width) const
    {
        // The order of the steps decides, not their widths: the first that fits wins. When none
        // fits, the last is still the answer, so a width of 1 yields text that is too wide instead
        // of nothing.
        for (const std::string& step : steps)
            if (Width(step) <= width)
                return step;
        return steps.back();
    }

    // Checks every width from 1 to the full path's width and a few beyond and below: the
    // answer is the first of `steps` (display text) no wider than the width, or the last one.
    void ExpectStepsAtEveryWidth(const std::string& path, const std::vector<std::string>& steps)
    {
        ASSERT_FALSE(steps.empty());
        const int full = Width(steps.front());
        // Trying each pixel width catches the switch from one step to the next wherever the font
        // puts it, so no letter widths are written into the test. A width of -1 is too small for
        // any text and must give the last step.
        for (int width = -1; width <= full + 2; ++width) {
            if (width == 0)
                continue;   // 0 means the window's width
            SCOPED_TRACE(testing::Message() << "width " << width);
            const std::string answer = Shorten(path, width);
            EXPECT_EQ(answer, FirstFit(steps, width));
            EXPECT_TRUE(DecodesCleanly(answer));
        }
    }

    std::uint32_t m_codePageBefore = 0;
    HWND m_window = 0;
    HDC m_dc = 0;
};

TEST_F(ShortenTest, DirectoriesGiveWayFirstThenTheNameIsCutBeforeItsExtension)
{
    // Folders disappear from the left while the root slash stays in front of the ellipsis. Once
    // they are gone, the name loses one character at a time from the end of its stem. The ellipsis
    // also takes the place of the extension's dot, so "file.txt" becomes "fil...txt".
    ExpectStepsAtEveryWidth("/a/b/c/file.txt",
                            {"/a/b/c/file.txt", "/.../b/c/file.txt", "/.../c/file.txt",
                             "/.../file.txt", "/.../fil...txt", "/.../fi...txt", "/.../f...txt",
                             "/.../...txt"});
}

struct StepsCase {
    const char* path;
    // Runs from the whole path to the shortest answer. The texts are UTF-8, so Korean ones have to
    // pass through Cp before they are compared.
    std::vector<std::string> steps;
    const char* what;
};

TEST_F(ShortenTest, EachKindOfPathShortensByItsSteps)
{
    // With a dot the cut starts there, and the first step back takes one character: "file.txt"
    // gives "fil". Without a dot it starts at the last character and then also steps back, so
    // README goes straight to "READ...". A cut of "x.txt" could only give "...txt", which is
    // longer, so that name stays. In "/.../...." the first of the four dots is the name's own.
    const StepsCase cases[] = {
        {"/file.txt", {"/file.txt", "/fil...txt", "/fi...txt", "/f...txt", "/...txt"},
         "no folder after the root: only the name is cut"},
        {"file.txt", {"file.txt", "fil...txt", "fi...txt", "f...txt", "...txt"},
         "a name alone"},
        {"a/b/file.g65", {"a/b/file.g65", ".../b/file.g65", ".../file.g65", ".../fil...g65",
                          ".../fi...g65", ".../f...g65", ".../...g65"},
         "a relative path has no prefix to keep"},
        {"/a/README", {"/a/README", "/.../README", "/.../READ...", "/.../REA...",
                       "/.../RE...", "/.../R...", "/.../..."},
         "a name without a dot is cut from its last character"},
        {"/a/b/x.txt", {"/a/b/x.txt", "/.../b/x.txt", "/.../x.txt"},
         "a name no longer than the ellipsis and extension stays"},
        {"/a/b.tar.gz", {"/a/b.tar.gz", "/.../b.tar.gz", "/.../...gz"},
         "the cut starts at the first dot, the last extension follows"},
        {"/a/.profile", {"/a/.profile", "/.../.profile", "/.../.profi...", "/.../.prof...",
                         "/.../.pro...", "/.../.pr...", "/.../.p...", "/.../....", "/.../..."},
         "a leading dot is part of the stem"},
    };
    for (const StepsCase& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectStepsAtEveryWidth(c.path, c.steps);
    }
}

TEST_F(ShortenTest, DoubleByteCharactersAreNeverCut)
{
    // Each step back removes a whole character, be it one byte or two: the mixed name loses two
    // bytes, then one, then two. The name of three Korean characters without a dot goes straight
    // to its first one, as README does in the test above.
    const StepsCase cases[] = {
        {"/자료/보고서/연간보고서.g65",
         {"/자료/보고서/연간보고서.g65", "/.../보고서/연간보고서.g65", "/.../연간보고서.g65",
          "/.../연간보고...g65", "/.../연간보...g65", "/.../연간...g65", "/.../연...g65",
          "/.../...g65"},
         "Korean folders and name"},
        {"/가/나다라", {"/가/나다라", "/.../나다라", "/.../나...", "/.../..."},
         "a Korean name without a dot is cut at its last character's start"},
        {"/a/가a나.g65", {"/a/가a나.g65", "/.../가a나.g65", "/.../가a...g65", "/.../가...g65",
                         "/.../...g65"},
         "single and double-byte characters mixed"},
    };
    for (const StepsCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> steps;
        // The path is handed over in UTF-8 but the answers come back in the system code page, so
        // the steps are converted and the path is not.
        for (const std::string& step : c.steps)
            steps.push_back(Cp(step));
        ExpectStepsAtEveryWidth(c.path, steps);
    }
}

TEST_F(ShortenTest, APathThatIsNotUtf8IsShortenedAsItStands)
{
    // Here the path itself is in 949 bytes. The steps match those of its UTF-8 form in the test
    // above, with the first one being the input unchanged.
    const std::string path = Cp("/자료/보고서/연간보고서.g65");
    ExpectStepsAtEveryWidth(path, {path, Cp("/.../보고서/연간보고서.g65"),
                                   Cp("/.../연간보고서.g65"), Cp("/.../연간보고...g65"),
                                   Cp("/.../연간보...g65"), Cp("/.../연간...g65"),
                                   Cp("/.../연...g65"), Cp("/.../...g65")});
}

TEST_F(ShortenTest, WidthZeroIsTheClientWidthLessOne)
{
    const std::vector<std::string> steps = {
        "/a/b/c/file.txt", "/.../b/c/file.txt", "/.../c/file.txt", "/.../file.txt",
        "/.../fil...txt", "/.../fi...txt", "/.../f...txt", "/.../...txt"};
    const int width = Width("/.../file.txt");
    // The width is measured from a step, not written in pixels. This makes sure that no earlier
    // step is just as narrow in the font at hand, in which case the expected text below would be
    // wrong.
    ASSERT_EQ(FirstFit(steps, width), "/.../file.txt");
    struct Case {
        int clientWidth;
        std::string expected;
        const char* what;
    };
    // A client area of width + 1 leaves exactly the measured width, so the step fits. A client
    // area of width leaves one pixel less, and the answer must move on to a shorter step.
    const Case cases[] = {
        {width + 1, "/.../file.txt", "the step fits the client width less one"},
        {width, FirstFit(steps, width - 1), "one pixel short: a later step"},
    };
    // If both cases expected the same text, the test could not tell the client width from the
    // client width less one.
    ASSERT_NE(cases[0].expected, cases[1].expected);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HWND window = MakeWindow(c.clientWidth);
        ASSERT_NE(window, 0u);
        RECT client{};
        ASSERT_TRUE(GetClientRect(window, &client));
        ASSERT_EQ(client.right - client.left, c.clientWidth);
        PathBuffer path;
        ASSERT_EQ(path.Init("/a/b/c/file.txt"), kNoErr);
        EXPECT_EQ(std::string(path.ShortenToWidth(window, 0)), c.expected);
        DestroyWindow(window);
    }
}

TEST_F(ShortenTest, AFittingPathComesBackWhole)
{
    const std::string path = "/a/b/c/file.txt";
    // A width equal to that of the text counts as fitting. The empty path stays empty even at
    // width 1, without an ellipsis.
    EXPECT_EQ(Shorten(path, Width(path)), path);
    EXPECT_EQ(Shorten(path, 10000), path);
    EXPECT_EQ(Shorten("", 1), "");
}

TEST_F(ShortenTest, ALongPathIsShortenedFromItsFirst258Bytes)
{
    // The path is 3 + 296 + 4 bytes long. The first 258 hold "/a/" and 255 letters, so the dot is
    // lost and the name is shortened like one without an extension.
    const std::string path = "/a/" + std::string(296, 'n') + ".g65";   // 303 bytes
    const std::string kept = path.substr(0, 258);                        // "/a/nnn..."
    EXPECT_EQ(Shorten(path, 100000), kept);
    const std::string shortest = Shorten(path, 1);
    EXPECT_EQ(shortest, "/.../...");   // the cut took the extension away
}

TEST_F(ShortenTest, NoWindowGivesTheEmptyAnswer)
{
    const HWND gone = MakeWindow(100);
    ASSERT_TRUE(DestroyWindow(gone));
    // The handle of a destroyed window is not zero, so a test for zero alone would let it through.
    // Giving a width does not help either: without a live window the answer is empty for 50 as
    // well as for 0.
    for (const HWND window : {HWND{0}, gone}) {
        SCOPED_TRACE(window);
        PathBuffer path;
        ASSERT_EQ(path.Init("/a/b/c/file.txt"), kNoErr);
        EXPECT_STREQ(path.ShortenToWidth(window, 50), "");
        EXPECT_STREQ(path.ShortenToWidth(window, 0), "");
        char text[64] = "/a/b/c/file.txt";
        // Where ShortenToWidth answers with an empty text, this function refuses and leaves the
        // caller's path alone, so a path is never wiped out by a missing window.
        EXPECT_EQ(ShortenPathForWindow(text, sizeof text, window, 50), kErrRefused);
        EXPECT_STREQ(text, "/a/b/c/file.txt");
    }
}

TEST_F(ShortenTest, ShortenPathForWindowReplacesThePathWhenTheAnswerFits)
{
    char text[64] = "/a/b/c/file.txt";
    ASSERT_EQ(ShortenPathForWindow(text, sizeof text, m_window, Width("/.../c/file.txt")),
              kNoErr);
    EXPECT_STREQ(text, "/.../c/file.txt");

    // An answer may be longer than the path it shortens ("/W/file.txt" as "/.../file.txt"
    // when the wide letter takes more room than the ellipsis): it replaces the path only when
    // the caller's buffer holds it with its NUL.
    const std::string path = "/W/file.txt";
    const int width = Width("/.../file.txt");
    const std::string answer = Shorten(path, width);
    ASSERT_FALSE(answer.empty());
    char tight[64] = {};
    std::memcpy(tight, path.c_str(), path.size() + 1);
    ASSERT_GT(answer.size() + 1, path.size());
    // A size equal to the answer's length has no byte left for the NUL, so the call is refused and
    // the old text stays; one byte more is enough. This holds whether the font lets the path fit
    // as it stands or makes it take the longer, shortened form.
    EXPECT_EQ(ShortenPathForWindow(tight, answer.size(), m_window, width), kErrRefused);
    EXPECT_EQ(std::string(tight), path);
    EXPECT_EQ(ShortenPathForWindow(tight, answer.size() + 1, m_window, width), kNoErr);
    EXPECT_EQ(std::string(tight), answer);

    EXPECT_EQ(ShortenPathForWindow(nullptr, 10, m_window, 50), kErrRefused);
    EXPECT_EQ(ShortenPathForWindow(tight, 0, m_window, 50), kErrRefused);
}

// ---- File-type names -----------------------------------------------------------------------

struct TypeNameCase {
    const char* path;
    const char* description;   // UTF-8; null: no name
    const char* what;
};

TEST(PathBuffer, FileTypeNameComesFromTheTableOfTheProgramsFileTypes)
{
    const std::uint32_t codePageBefore = GetSystemCodePage();
    SetSystemCodePage(949);
    // The whole extension has to match, without regard to case: "g6" and "g655" both miss although
    // they resemble "g65". The extension is the one that Extension() finds, so a hidden name such
    // as ".g65" has no type, nor does a file inside a folder called "a.g65".
    const TypeNameCase cases[] = {
        {"/a/spring.g65", "Leafcraft 6.5 출판물", "a publication"},
        {"/a/SPRING.G65", "Leafcraft 6.5 출판물", "capitals"},
        {"/a/form.t65", "Leafcraft 6.5 서식 파일", "a template"},
        {"/a/old.lc6", "Leafcraft 6.0 출판물", "a publication of the release before"},
        {"/a/old.gt6", "Leafcraft 6.0 서식 파일", "its template"},
        {"/a/old.lc5", "Leafcraft 5.0 출판물", "release 5"},
        {"/a/old.gt5", "Leafcraft 5.0 서식 파일", "release 5 template"},
        {"/a/old.lc4", "Leafcraft 4.x 출판물", "release 4"},
        {"/a/old.gt4", "Leafcraft 4.x 서식 파일", "release 4 template"},
        {"/a/notes.txt", nullptr, "a type the table does not hold"},
        {"/a/spring", nullptr, "no extension"},
        {"/a/.g65", nullptr, "a hidden name has no extension"},
        {"/a.g65/spring", nullptr, "the folder's extension does not count"},
        {"/a/spring.g6", nullptr, "too short"},
        {"/a/spring.g655", nullptr, "too long"},
        {"/a/spring.", nullptr, "an empty extension"},
    };
    for (const TypeNameCase& c : cases) {
        SCOPED_TRACE(c.what);
        PathBuffer path;
        ASSERT_EQ(path.Init(c.path), kNoErr);
        const char* name = path.FileTypeName();
        if (c.description) {
            // Null means that the type is unknown, so this must stop the test before a std::string
            // is built from it. The name comes in the system code page, hence Cp around the
            // expected text.
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(std::string(name), Cp(c.description));
        } else {
            EXPECT_EQ(name, nullptr);
        }
    }
    SetSystemCodePage(codePageBefore);
}

}  // namespace
}  // namespace lc
