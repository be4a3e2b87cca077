/*
 * Checks the sending of a Type 1 font file to the printer as a resource inside a job. One test
 * builds a PFB from a font on the machine, prints a page that sends and uses it, and asks the
 * interpreter whether that very font is present. The other feeds in damaged files and expects an
 * empty job text, a cleared flag and a warning, but no error. Files live in a directory of the
 * test process, and the pending warnings are reset around each test because they outlast a single
 * call.
 */
#include "postscript/PSFontDownload.h"

#include "postscript/PSFontText.h"
#include "postscript/PageDispatch.h"
#include "postscript/tests/PSJobFixture.h"

#include "compose/LineOutput.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr const char* kUrwSans = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";

// Builds one PFB segment: the byte 0x80, the type, the length in four bytes with the lowest first,
// then the data. A length of 300 goes out as 2C 01 00 00. The end marker, type 3, has no length,
// so callers append its two bytes themselves.
std::string Segment(unsigned char type, const std::string& bytes)
{
    std::string s{'\x80', static_cast<char>(type)};
    const auto n = static_cast<std::uint32_t>(bytes.size());
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    return s + bytes;
}

// A PFB of the machine's raw Type 1 file, its font renamed so that only the sent copy can
// answer for it: cleartext to "eexec" and its line end, the binary part, the zeros trailer.
bool MakePfb(const std::string& renamed, std::string* pfb)
{
    std::ifstream in(kUrwSans, std::ios::binary);
    if (!in)
        return false;
    std::string t1((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t eexec = t1.find("eexec");
    // The first run of 64 zeros marks where the binary part ends and the trailer begins.
    const std::size_t trailer = t1.find(std::string(64, '0'));
    if (eexec == std::string::npos || trailer == std::string::npos)
        return false;
    // Steps over the five letters of the keyword. The line end after it belongs to the cleartext;
    // left in the binary segment it would be taken for font data.
    eexec += 5;
    while (t1[eexec] == '\r' || t1[eexec] == '\n')
        ++eexec;
    std::string clear = t1.substr(0, eexec);
    const std::string old = "/FontName /NimbusSans-Regular";
    const std::size_t at = clear.find(old);
    if (at == std::string::npos)
        return false;
    // The new name may have another length. That does no harm, as the segment length is measured
    // only afterwards.
    clear.replace(at, old.size(), "/FontName /" + renamed);
    *pfb = Segment(1, clear) + Segment(2, t1.substr(eexec, trailer - eexec)) +
           Segment(1, t1.substr(trailer)) + std::string{'\x80', '\x03'};
    return true;
}

class PSFontDownloadTest : public pstest::JobTest {
protected:
    void SetUp() override
    {
        pstest::JobTest::SetUp();
        // The process id keeps test runs going on at the same time out of each other's files.
        m_dir = std::filesystem::temp_directory_path() /
                ("lc-psfont-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        ResetPSWarnings();
    }
    void TearDown() override
    {
        std::filesystem::remove_all(m_dir);
        ResetPSWarnings();
        pstest::JobTest::TearDown();
    }
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = (m_dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::filesystem::path m_dir;
};

TEST_F(PSFontDownloadTest, APfbGoesOutAsOneResourceAndTheInterpreterShowsTextInIt)
{
    std::string pfb;
    if (!MakePfb("LcTestSans-Regular", &pfb))
        GTEST_SKIP() << "no URW base-35 Type 1 file on this machine";
    const std::string path = Write("sans.pfb", pfb);
    job.pageCount = 1;
    bool sent = false;
    // Parentheses and the backslash are special inside a PostScript string, so these words come
    // back intact only if they were escaped.
    const std::string words = "Sent (and) back\\slashed";
    // Runs later, within Print(), and refers to the locals of this test, which therefore have to
    // stay alive until then.
    pageContent = [&] {
        lc::ErrCode err = DownloadType1Font(path.c_str(), "LcTestSans-Regular", &sent);
        if (err == lc::kNoErr)
            err = BeginPSPageText(caps.paperHeight);
        PSTextRun run{};
        run.size = run.horizontalSize = 360;
        run.x = 1440;
        run.y = 2880;
        std::strcpy(run.faceName, "LcTestSans-Regular");
        run.byteCount = static_cast<std::int32_t>(words.size());
        run.bytes = reinterpret_cast<const std::uint8_t*>(words.data());
        if (err == lc::kNoErr)
            err = CurrentPSTextOutput().writeText(run);
        // The interpreter says whether the font it showed the text in is the one sent.
        if (err == lc::kNoErr)
            err = WritePSText("FontDirectory /LcTestSans-Regular known {(=sent=)} {(=missing=)} "
                              "ifelse print flush\n");
        return err == lc::kNoErr ? EndPSPageText() : err;
    };
    const std::string ps = Print();
    EXPECT_TRUE(sent);
    EXPECT_EQ(PendingPSWarning(), 0u);
    const std::size_t begin = ps.find("%%BeginResource: font LcTestSans-Regular\n");
    const std::size_t end = ps.find("%%EndResource\n");
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    // Only the resource itself is examined, since the rest of the job could contain the same
    // words.
    const std::string body = ps.substr(begin, end - begin);
    EXPECT_NE(body.find("currentfile eexec"), std::string::npos);
    EXPECT_NE(body.find("cleartomark"), std::string::npos);
    for (const char c : body)
        ASSERT_TRUE(c == '\n' || c == '\r' || c == '\t' || (c >= 0x20 && c < 0x7F))
            << "binary segments go out as hex";
    if (pstest::Interpreter().empty())
        GTEST_SKIP() << "no PostScript interpreter on this machine";
    std::string text;
    ASSERT_EQ(pstest::RunInterpreter(ps, "txtwrite -sOutputFile=-", &text), 0) << text;
    EXPECT_NE(text.find(words), std::string::npos) << text;
    EXPECT_NE(text.find("=sent="), std::string::npos) << "the sent font answered: " << text;
}

// Damages a whole font in one way at a time and expects each file to be refused before any part of
// it is written.
TEST_F(PSFontDownloadTest, AFileThatIsNoWholeFontSendsNothingAndTheFontIsSubstituted)
{
    const std::string good = Segment(1, "%!FontType1-1.0: X\n/FontName /X def currentfile eexec\n") +
                             Segment(2, std::string(40, '\x5A')) +
                             Segment(1, std::string(64, '0') + "\ncleartomark\n") +
                             std::string{'\x80', '\x03'};
    std::string text;
    // Unless the undamaged bytes are accepted, the refusals below would prove nothing about the
    // single change in each case.
    ASSERT_TRUE(Type1FontText(good, &text)) << "the fixture itself is whole";
    // The whole font is 191 bytes: segments of 60, 46 and 83 and the two-byte end. Half of that,
    // 95, falls inside the binary data, which runs from 66 to 105. The overlong segment claims
    // 0x7FFFFFFF bytes, and four bytes end within the first six-byte header.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"first byte not 0x80", "\x7F" + good.substr(1)},
        {"cut inside its binary segment", good.substr(0, good.size() / 2)},
        {"a segment longer than the file", good.substr(0, 2) + "\xFF\xFF\xFF\x7F" + good.substr(6)},
        {"a segment type of no meaning", good.substr(0, 1) + "\x07" + good.substr(2)},
        {"cut inside a segment header", good.substr(0, 4)},
        {"no end segment", good.substr(0, good.size() - 2)},
        {"empty", ""},
    };
    ASSERT_EQ(OpenPSChannel(), lc::kNoErr);
    for (const auto& c : cases) {
        ResetPSWarnings();
        out.text.clear();
        const std::string path = Write("bad.pfb", c.bytes);
        // Starts as true, so the later check shows that the function cleared it.
        bool sent = true;
        // A bad font does not fail the job: the call succeeds, and only the flag and the warning
        // tell the caller.
        EXPECT_EQ(DownloadType1Font(path.c_str(), "X", &sent), lc::kNoErr) << c.what;
        ASSERT_EQ(FlushPSBuffer(), lc::kNoErr);
        EXPECT_FALSE(sent) << c.what;
        EXPECT_EQ(out.text, "") << c.what << ": nothing of it reaches the job";
        EXPECT_EQ(PendingPSWarning(), kWarnFontSubstituted) << c.what;
    }
    bool sent = true;
    // A file that cannot be opened is treated like a damaged one.
    EXPECT_EQ(DownloadType1Font((m_dir / "missing.pfb").c_str(), "X", &sent), lc::kNoErr);
    EXPECT_FALSE(sent);
}

}  // namespace
