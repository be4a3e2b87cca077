/*
 * Compiles printer descriptions, from text or from files, and checks the compiled form through the
 * same lookups the program uses. A keyword is found by a fixed number, or by kPPDFirstOption plus
 * its place among the options declared with OpenUI, and its choices, default and values hang from
 * that. The later tests cover faulty input, nested includes and the cached description. Failures
 * that stop the compiling must leave no image, while warnings keep it and drop the statement at
 * fault.
 */
#include "print/PPDParser.h"

#include "print/PPDData.h"
#include "print/tests/CompiledPPD.h"

#include "platform/base/ByteOrder.h"
#include "platform/memory/Memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// One description that several tests read, so a change here moves their expected counts and
// places. It holds on purpose a comment with an unmatched quote, a query over two lines, an
// unknown keyword, a default ahead of its choices, a value broken by a bare LF among CR LF lines,
// a Letter size without an ImageableArea, and a constraint on InputSlot, which has no statement of
// its own.
const char kSample[] =
    "*PPD-Adobe: \"4.3\"\r\n"
    "*FormatVersion: \"4.3\"\r\n"
    "*% A comment with \"quotes\r\n"
    "*?Query: \"line one\r\n"
    "line two\"\r\n"
    "*NotAKeyword: \"still skipped\"\r\n"
    "*ModelName: \"Proof 600\"\r\n"
    "*NickName: \"Proof 600 PS\"\r\n"
    "*LanguageLevel: \"3\"\r\n"
    "*ColorDevice: True\r\n"
    "*OpenUI *PageSize/Media Size: PickOne\r\n"
    "*OrderDependency: 10 AnySetup *PageSize\r\n"
    "*DefaultPageSize: A4\r\n"
    "*PageSize Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\r\n"
    "*PageSize A4/A4 <B0>: \"<</PageSize[595 842]\n/ImagingBBox null>>setpagedevice\"\r\n"
    "*CloseUI: *PageSize\r\n"
    "*ImageableArea A4: \"12 12 583 830\"\r\n"
    "*PaperDimension A4: \"595 842\"\r\n"
    "*PaperDimension Letter: \"612 792\"\r\n"
    "*OpenUI *Duplex/Two-sided: PickOne\r\n"
    "*DefaultDuplex: None\r\n"
    "*Duplex None/Off: \"<</Duplex false>>setpagedevice\"\r\n"
    "*Duplex DuplexNoTumble/Long edge: \"<</Duplex true>>setpagedevice\"\r\n"
    "*CloseUI: *Duplex\r\n"
    "*OpenGroup: InstallableOptions/Options Installed\r\n"
    "*OpenUI *Tray3/Tray 3: Boolean\r\n"
    "*DefaultTray3: False\r\n"
    "*Tray3 True/Installed: \"\"\r\n"
    "*Tray3 False/Not installed: \"\"\r\n"
    "*CloseUI: *Tray3\r\n"
    "*CloseGroup: InstallableOptions\r\n"
    "*JCLOpenUI *JCLEcono/Economode: PickOne\r\n"
    "*DefaultJCLEcono: Off\r\n"
    "*JCLEcono Off/Off: \"@PJL SET ECONOMODE=OFF<0A>\"\r\n"
    "*JCLCloseUI: *JCLEcono\r\n"
    "*JCLBegin: \"<1B>%-12345X@PJL JOB<0A>\"\r\n"
    "*UIConstraints: *Duplex DuplexNoTumble *PageSize Letter\r\n"
    "*UIConstraints: *Tray3 False *InputSlot Tray3\r\n"
    "*UIConstraints: *Tray3 False *Duplex\r\n";

TEST(PPDParserTest, CompilesDefaultsChoicesAndValues)
{
    const Compiled ppd(kSample);
    ASSERT_EQ(ppd.err, lc::kNoErr) << ppd.found.fatal.reason << " line " << ppd.found.fatal.line;
    EXPECT_TRUE(ppd.found.warnings.empty());

    struct Case { std::string got, want; const char* what; };
    const Case cases[] = {
        {ppd.Plain(1), "Proof 600", "a quoted plain value"},
        {ppd.Plain(2), "3", "LanguageLevel"},
        {ppd.Plain(36), "True", "an unquoted word"},
        {ppd.Default(kPPDPageSize), "A4", "a default before its choices"},
        {ppd.Default(kPPDDuplex), "None", "the default of a table keyword with an OpenUI"},
        {ppd.Choice(kPPDPageSize, "Letter"), "<</PageSize[612 792]>>setpagedevice",
         "\"<<\" in code is kept"},
        {ppd.Choice(kPPDPageSize, "A4"), "<</PageSize[595 842]\n/ImagingBBox null>>setpagedevice",
         "a value over two lines"},
        {ppd.Choice(kPPDImageableArea, "A4"), "12 12 583 830", "a shared list's value"},
        {ppd.Choice(kPPDImageableArea, "Letter"), "<none>", "a list item without its value"},
        {ppd.Choice(kPPDPaperDimension, "US Letter", true), "612 792", "by translation"},
        {ppd.Choice(kPPDPageSize, "Legal"), "<absent>", "no such choice"},
        {ppd.Choice(kPPDPageSize, ""), "<absent>", "an empty text"},
        {ppd.Plain(kPPDJCLBegin), "\x1b%-12345X@PJL JOB\n", "hexadecimal in a JCL value"},
        {ppd.Plain(kPPDOrderDependency), "10 AnySetup *PageSize", "OrderDependency"},
        {ppd.Plain(12), "<absent>", "an absent keyword"},
    };
    // The "US Letter" case finds a PaperDimension value although that statement carries no
    // translation: the translation came with the PageSize statement, through the list they share.
    // Hexadecimal is decoded in JCL values and translations, so "<0A>" ends the JCLBegin value
    // with a line feed, while code for the page keeps its angle brackets.
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;

    // The paper list is one for PageSize, ImageableArea and PaperDimension; the translation is
    // split off at "/" and its hexadecimal decoded.
    EXPECT_EQ(ppd.Items(6), (std::vector<std::string>{"Letter/US Letter", "A4/A4 \xB0"}));
    // PageSize's OpenUI declares no option; Duplex's does, and so do the other two.
    EXPECT_EQ(ppd.Items(kPPDOptionList),
              (std::vector<std::string>{"Duplex/Two-sided", "Tray3/Tray 3", "JCLEcono/Economode"}));
    // List 0 belongs to Duplex, and its choices keep the order of the description.
    EXPECT_EQ(ppd.Items(0), (std::vector<std::string>{"None/Off", "DuplexNoTumble/Long edge"}));
}

// A default may carry the translation of the choice it names after a "/": the name alone
// matches the choice.
TEST(PPDParserTest, ADefaultWithATranslationNamesItsChoice)
{
    const Compiled ppd(std::string("*PPD-Adobe: \"4.3\"\n"
                                   "*DefaultColorSep: ProcessBlack.60lpi.300dpi/60 lpi\n"
                                   "*ColorSepScreenAngle ProcessBlack.60lpi.300dpi/60 lpi: \"45\"\n"
                                   "*OpenUI *Duplex/Two-sided: PickOne\n"
                                   "*DefaultDuplex: None/Off\n"
                                   "*Duplex None/Off: \"\"\n"
                                   "*CloseUI: *Duplex\n"
                                   "*DefaultResolution: 600dpi/600 DPI\n"));
    ASSERT_EQ(ppd.err, lc::kNoErr);
    EXPECT_TRUE(ppd.found.warnings.empty());
    // The choice itself comes from the ColorSepScreenAngle statement, which also has a
    // translation. Both are cut at the "/", so the two names agree and no warning arises.
    EXPECT_EQ(ppd.Default(26), "ProcessBlack.60lpi.300dpi");
    EXPECT_EQ(ppd.Default(kPPDDuplex), "None");
    // The same cut applies where the default is kept as a plain value and no list of choices is
    // present.
    EXPECT_EQ(ppd.Plain(kPPDDefaultResolution), "600dpi");
}

TEST(PPDParserTest, OpenUIOptionsReachTheirDataById)
{
    const Compiled ppd(kSample);
    ASSERT_EQ(ppd.err, lc::kNoErr);
    // Options are numbered in the order of the sample. PageSize has a fixed number of its own and
    // takes no place here, so Duplex is 0, Tray3 is 1 and JCLEcono is 2. A new OpenUI block before
    // these would shift the numbers.
    const std::int16_t duplex = kPPDFirstOption + 0, tray = kPPDFirstOption + 1,
                       econo = kPPDFirstOption + 2;
    // The option that names the table keyword gives the table keyword's data.
    EXPECT_EQ(ppd.Choice(duplex, "None"), ppd.Choice(kPPDDuplex, "None"));
    EXPECT_EQ(ppd.Default(duplex), "None");
    std::int16_t list = 0;
    // Asking by option number leads to list 0, the list that the fixed Duplex number uses, so the
    // choices are not stored twice.
    EXPECT_EQ(GetPPDKeywordList(ppd.view, duplex, &list), lc::kNoErr);
    EXPECT_EQ(list, 0);
    EXPECT_EQ(std::string(GetPPDKeywordName(ppd.view, duplex)), "Duplex");
    EXPECT_EQ(std::string(GetPPDKeywordName(ppd.view, kPPDPageSize)), "PageSize");

    EXPECT_EQ(ppd.Default(tray), "False");
    EXPECT_EQ(ppd.Items(tray), (std::vector<std::string>{"True/Installed", "False/Not installed"}));
    // The kind comes from where the OpenUI stands: inside the InstallableOptions group gives 2, a
    // JCLOpenUI gives 1, and anything else here 0.
    EXPECT_EQ(GetPPDKeywordKind(ppd.view, tray), 2) << "installable";
    EXPECT_EQ(GetPPDKeywordKind(ppd.view, econo), 1) << "JCL group";
    EXPECT_EQ(GetPPDKeywordKind(ppd.view, kPPDPageSize), 0);
    EXPECT_EQ(ppd.Choice(econo, "Off"), "@PJL SET ECONOMODE=OFF\n");
    // The UI types are stored in option order, so index 1 is that of Tray3.
    EXPECT_EQ(ppd.Plain(kPPDOpenUI, 1), "Boolean") << "the option's UI type";

    // An index equal to the count gives zeros, not the next entry.
    PPDITEM item{1, 1};
    EXPECT_EQ(GetPPDListItem(ppd.view, 6, 2, &item), lc::kNoErr);
    EXPECT_EQ(item.name, 0u);
    PPDVALUE value{1, 1};
    EXPECT_EQ(GetPPDValue(ppd.view, kPPDPageSize, 2, &value), lc::kNoErr);
    EXPECT_EQ(value.value, 0u);
    // There are three options, so the number after the last has no name and kind 0.
    EXPECT_EQ(GetPPDKeywordName(ppd.view, kPPDFirstOption + 3), nullptr);
    EXPECT_EQ(GetPPDKeywordKind(ppd.view, kPPDFirstOption + 3), 0);
    EXPECT_EQ(GetPPDKeywordList(ppd.view, 12, &list), lc::kErrRefused);
    // The output is written even when the call is refused, so a caller must go by the returned
    // code and not by the list number.
    EXPECT_EQ(list, kPPDOptionList);
}

// A plain JCL value goes on over the lines up to the next statement; other plain values end
// with their line, and a line without "*" after one is refused.
TEST(PPDParserTest, PlainJCLValuesContinueOverLines)
{
    const Compiled ppd("*PPD-Adobe: \"4.3\"\n"
                       "*JCLBegin: @PJL JOB\n@PJL SET RET=ON  \n\n"
                       "*JCLOpenUI *JCLRet/Resolution: PickOne\n"
                       "*JCLRet On/On: @PJL SET RET=ON\r\n  @PJL SET DENSITY=3\r\n"
                       "*JCLRet Off/Off: @PJL SET RET=OFF\n"
                       "*JCLCloseUI: *JCLRet\n"
                       "*JCLEnd: @PJL EOJ\n");
    ASSERT_EQ(ppd.err, lc::kNoErr) << ppd.found.fatal.reason << " line " << ppd.found.fatal.line;
    // The line break inside the value stays, while the blanks and empty lines before the next
    // statement are trimmed. In the choice below, the inner CR LF and the indent of the second
    // line are kept as they stand.
    EXPECT_EQ(ppd.Plain(kPPDJCLBegin), "@PJL JOB\n@PJL SET RET=ON");
    EXPECT_EQ(ppd.Choice(kPPDFirstOption, "On"), "@PJL SET RET=ON\r\n  @PJL SET DENSITY=3");
    EXPECT_EQ(ppd.Choice(kPPDFirstOption, "Off"), "@PJL SET RET=OFF");
    EXPECT_EQ(ppd.Plain(49), "@PJL EOJ");

    const Compiled other("*PPD-Adobe: \"4.3\"\n*ColorDevice: True\nFalse\n");
    EXPECT_EQ(other.err, kErrPPDNoAsterisk);
    EXPECT_EQ(other.found.fatal.line, 3);
}

TEST(PPDParserTest, ConstraintsStayOnlyOverKeywordsThatExist)
{
    const Compiled ppd(kSample);
    ASSERT_EQ(ppd.err, lc::kNoErr);
    PPDVALUEARRAY values{};
    ASSERT_EQ(GetPPDValueArray(ppd.view, kPPDUIConstraints, &values), lc::kNoErr);
    // The dropped constraint is the middle one of three. The last moves up to index 1, so the
    // places in the array are not those in the description.
    ASSERT_EQ(values.count, 2) << "the InputSlot one goes: no InputSlot statement";
    PPDVALUE v{};
    ASSERT_EQ(GetPPDValue(ppd.view, kPPDUIConstraints, 0, &v), lc::kNoErr);
    // The two halves of a constraint are kept as separate strings, each with its asterisk. The
    // second half of the last one names no choice, and it is kept that way.
    EXPECT_EQ(ppd.Str(v.value), "*Duplex DuplexNoTumble");
    EXPECT_EQ(ppd.Str(v.second), "*PageSize Letter");
    ASSERT_EQ(GetPPDValue(ppd.view, kPPDUIConstraints, 1, &v), lc::kNoErr);
    EXPECT_EQ(ppd.Str(v.value), "*Tray3 False");
    EXPECT_EQ(ppd.Str(v.second), "*Duplex");
}

TEST(PPDParserTest, ADescriptionWithoutOpenUICompilesWithNoOptions)
{
    const Compiled ppd(std::string("*PPD-Adobe: \"4.3\"\n*ModelName: \"Bare\"\n"));
    ASSERT_EQ(ppd.err, lc::kNoErr);
    PPDLIST list{};
    // With no option the list itself is missing, and the lookup is refused rather than answering
    // an empty list.
    EXPECT_EQ(GetPPDList(ppd.view, kPPDOptionList, &list), lc::kErrRefused);
    EXPECT_EQ(ppd.Plain(1), "Bare");
    // This description has no *FormatVersion line, and the "4.3" of its first line is not taken in
    // its place, so the starting value remains.
    EXPECT_EQ(lc::LoadLE16(ppd.view.base + 12), 4) << "format version 4 until read";
}

// Faults of the input: fatal ones keep nothing, warnings leave the statement out.
TEST(PPDParserTest, BadInputIsRefusedOrWarned)
{
    // Each text is compiled alone, and the header line is missing from all of them, so the parser
    // must not demand it. The expected warnings are the full list: one too many fails the case as
    // well.
    struct Case {
        const char* what;
        std::string text;
        lc::ErrCode fatal;
        std::vector<lc::ErrCode> warnings;
    };
    const Case cases[] = {
        {"a line without an asterisk", "*ModelName: \"x\"\n@PJL SET HOLD=1\"\n", kErrPPDNoAsterisk,
         {}},
        {"a quoted value that never ends", "*ModelName: \"x\n*NickName: y\n",
         kErrPPDUnterminated, {}},
        {"a bad character in a translation's hex", "*PageSize A4/A<4X>: \"x\"\n", kErrPPDBadHex,
         {}},
        {"a bad character in a JCL value's hex", "*JCLBegin: \"<<1B>\"\n", kErrPPDBadHex, {}},
        {"hex cut by the end of a translation", "*PageSize A4/A<4: \"x\"\n*ModelName: \"m\"\n",
         lc::kNoErr, {kWarnPPDCutHex}},
        {"hex cut by the end of a JCL value", "*JCLEnd: \"<1B\"\n", lc::kNoErr, {kWarnPPDCutHex}},
        {"\"<<\" in code is no hexadecimal", "*PageSize A4: \"<< /x <4142> >>\"\n", lc::kNoErr,
         {}},
        {"a repeated choice", "*PageSize A4: \"a\"\n*PageSize A4: \"b\"\n", lc::kNoErr,
         {kWarnPPDRepeatedChoice}},
        {"a repeated default", "*DefaultPageSize: A4\n*DefaultPageSize: A5\n", lc::kNoErr,
         {kWarnPPDRepeatedDefault}},
        {"a repeated default of its own keyword",
         "*DefaultResolution: 300dpi\n*DefaultResolution: 600dpi\n", lc::kNoErr,
         {kWarnPPDRepeatedDefault}},
        {"a kept keyword without a value", "*ModelName\n", lc::kNoErr, {kWarnPPDNoValue}},
        {"an Include without a folder", "*Include: \"other.ppd\"\n", kErrPPDInclude, {}},
        {"an empty file", "", lc::kNoErr, {}},
        {"blanks and NULs only", std::string(" \t\0\r\n\n\r", 7), lc::kNoErr, {}},
    };
    // The explicit length of 7 in the last case is needed because the text holds a NUL, where a
    // plain C string would end.
    for (const Case& c : cases) {
        const Compiled ppd(c.text);
        EXPECT_EQ(ppd.err, c.fatal) << c.what;
        // The image must exist exactly when there is no fatal error, warnings or not.
        EXPECT_EQ(ppd.view.base != nullptr, c.fatal == lc::kNoErr) << c.what;
        std::vector<lc::ErrCode> warnings;
        for (const PPDAlert& a : ppd.found.warnings)
            warnings.push_back(a.reason);
        EXPECT_EQ(warnings, c.warnings) << c.what;
    }
    const Compiled cut("*ModelName: \"m\"\n*PageSize A4: \"x\"\r\n\r\n@bad\n");
    EXPECT_EQ(cut.found.fatal.line, 4) << "CR LF counts as one line end";
    const Compiled kept("*PageSize A4: \"<< /x <4142> >>\"\n");
    EXPECT_EQ(kept.Choice(kPPDPageSize, "A4"), "<< /x <4142> >>");
}

// Gives each test its own folder with a sub-folder, and checks that no memory handle is left over.
class PPDIncludeTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process number keeps test programs that run at the same time out of each other's
        // folders.
        m_folder = std::filesystem::temp_directory_path() /
                   ("lc-ppd-include-" + std::to_string(getpid()));
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder / "sub");
        m_handles = VMGetHandleCount();
    }
    void TearDown() override
    {
        // The compiled descriptions are locals of the test body and are gone by now, so any handle
        // beyond the count taken in SetUp is a leak. A test that fills the cache must free it
        // itself.
        EXPECT_EQ(VMGetHandleCount(), m_handles);
        std::filesystem::remove_all(m_folder);
    }
    // Writing under the same name replaces the file, which the tests use to change a description
    // between two reads.
    std::filesystem::path Write(const std::string& name, const std::string& text)
    {
        std::ofstream(m_folder / name, std::ios::binary) << text;
        return m_folder / name;
    }
    std::filesystem::path m_folder;
    std::size_t m_handles = 0;
};

TEST_F(PPDIncludeTest, NestedIncludesKeepTheOuterFilesPlaceAndLines)
{
    Write("inner.ppd", "*PageSize A4: \"a4\"\n");
    Write("middle.ppd", "*Include: \"inner.ppd\"\n*PageSize A5: \"a5\"\n");
    const auto outer = Write("outer.ppd", "*ModelName: \"m\"\n*Include: \"middle.ppd\"\n"
                                          "*PageSize B5: \"b5\"\n*ModelName: \"again\"\n");
    const Compiled ppd(File{outer});
    ASSERT_EQ(ppd.err, lc::kNoErr);
    EXPECT_EQ(ppd.Items(6), (std::vector<std::string>{"A4/<none>", "A5/<none>", "B5/<none>"}));
    ASSERT_EQ(ppd.found.warnings.size(), 1u);
    EXPECT_EQ(ppd.found.warnings[0].reason, kWarnPPDRepeatedChoice);
    EXPECT_EQ(ppd.found.warnings[0].line, 4) << "the outer file's line after the include";
    EXPECT_EQ(ppd.found.warnings[0].file, outer.string());
}

TEST_F(PPDIncludeTest, IncludesOutsideTheFolderOrInACycleAreRefused)
{
    Write("sub/inside.ppd", "*ModelName: \"x\"\n");
    Write("loop-a.ppd", "*Include: \"loop-b.ppd\"\n");
    Write("loop-b.ppd", "*Include: \"loop-a.ppd\"\n");
    // The target of the link exists and is a sound description, so the refusal is due to the path
    // and not to a missing file. The same holds for the sub-folder case.
    std::filesystem::create_symlink(m_folder / "sub/inside.ppd", m_folder / "link.ppd");
    // Each file includes the next, up to number kPPDIncludeDepth + 2, which includes nothing.
    // Starting from self.ppd, reaching the end takes kPPDIncludeDepth + 3 includes, which is past
    // the limit.
    for (int i = 0; i <= kPPDIncludeDepth + 1; ++i)
        Write("deep" + std::to_string(i) + ".ppd",
              "*Include: \"deep" + std::to_string(i + 1) + ".ppd\"\n");
    Write("deep" + std::to_string(kPPDIncludeDepth + 2) + ".ppd", "*ModelName: \"x\"\n");
    struct Case { const char* what; std::string text; };
    const Case cases[] = {
        {"itself", "*Include: \"self.ppd\"\n"},
        {"a cycle of two", "*Include: \"loop-a.ppd\"\n"},
        {"a path into a sub-folder", "*Include: \"sub/inside.ppd\"\n"},
        {"an absolute path", "*Include: \"/etc/passwd\"\n"},
        {"the parent folder", "*Include: \"../x.ppd\"\n"},
        {"a symbolic link", "*Include: \"link.ppd\"\n"},
        {"a folder", "*Include: \"sub\"\n"},
        {"a missing file", "*Include: \"missing.ppd\"\n"},
        {"too deep", "*Include: \"deep0.ppd\"\n"},
    };
    for (const Case& c : cases) {
        // self.ppd is rewritten for each case and is the file that gets compiled, so the first
        // case truly includes itself.
        const Compiled ppd(File{Write("self.ppd", c.text)});
        EXPECT_EQ(ppd.err, kErrPPDInclude) << c.what;
        EXPECT_EQ(ppd.view.base, nullptr) << c.what;
    }
    // Within the limit the same chain compiles.
    const Compiled ok(File{m_folder / "deep2.ppd"});
    EXPECT_EQ(ok.err, lc::kNoErr);
}

// The cached description: compiled once, recompiled when its file changes, kept when a new
// one fails.
TEST_F(PPDIncludeTest, TheCacheRecompilesAChangedFileAndKeepsTheOldOnFailure)
{
    const auto file = Write("cached.ppd", "*ModelName: \"one\"\n");
    const std::uint8_t* base = nullptr;
    // A null path asks for no new file, and with nothing cached yet there is nothing to give.
    EXPECT_EQ(GetCachedPPD(nullptr, &base), kErrNoPPD);
    ASSERT_EQ(GetCachedPPD(file.c_str(), &base), lc::kNoErr);
    PPDVALUE v{};
    // The lookups without a view work on the cached description, so they need a successful
    // GetCachedPPD before them.
    ASSERT_EQ(GetPPDValue(1, 0, &v), lc::kNoErr);
    EXPECT_STREQ(PPDString(base, v.value), "one");
    UnlockCachedPPD();

    // The path stays the same and the content changes, in length too, so the second request must
    // notice the file and not just the name.
    Write("cached.ppd", "*ModelName: \"two, longer\"\n");
    ASSERT_EQ(GetCachedPPD(file.c_str(), &base), lc::kNoErr);
    ASSERT_EQ(GetPPDValue(1, 0, &v), lc::kNoErr);
    EXPECT_STREQ(PPDString(base, v.value), "two, longer");

    const auto bad = Write("bad.ppd", "oops\n");
    EXPECT_EQ(GetCachedPPD(bad.c_str(), &base), kErrPPDNoAsterisk);
    // The failed file does not take the place of the cached one: the name is still that of the
    // last description that compiled.
    EXPECT_STREQ(GetCachedPPDName(), file.c_str());
    // An empty path gives the description already cached. The base is fetched again here, since
    // the failed call may not be relied on to have left a usable one.
    ASSERT_EQ(GetCachedPPD("", &base), lc::kNoErr);
    ASSERT_EQ(GetPPDValue(1, 0, &v), lc::kNoErr);
    EXPECT_STREQ(PPDString(base, v.value), "two, longer");
    // Freeing here also satisfies the handle count in TearDown. Afterwards the lookups report that
    // there is no description instead of reading the freed one.
    FreeCachedPPD();
    EXPECT_EQ(GetPPDValue(1, 0, &v), kErrNoPPD);
    EXPECT_EQ(GetPPDKeywordName(1), nullptr);
}

}  // namespace
