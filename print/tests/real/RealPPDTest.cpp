// About fifty real printer descriptions compiled by our parser and judged by the reference
// library of the printing system: defaults, choice names and translations, paper sizes and
// imageable areas, constraints and custom-size ranges must agree, and a description the
// library refuses is refused here too.
#include "print/PPDData.h"
#include "print/PPDParser.h"
#include "print/PrintRecord.h"
#include "print/tests/CompiledPPD.h"
#include "print/tests/real/RealPPDs.h"

#include <cups/ppd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The text before the colon names the program under /usr/lib/cups/driver that FetchAll runs. Each
// entry goes into a shell command between single quotes, so it must not contain one, and entries
// must still differ once / and : have both become _, because that is their file name in the shared
// folder.
const std::vector<std::string> kArchived = {
    "openprinting-ppds:0/ppd/openprinting/Brother/BR2600CN_GPL.ppd",
    "openprinting-ppds:0/ppd/openprinting/Gestetner/PDF/Gestetner-MPC1500_GS106_PDF.ppd",
    "openprinting-ppds:0/ppd/openprinting/Gestetner/PS/Gestetner-GS3025_PS.ppd",
    "openprinting-ppds:0/ppd/openprinting/Gestetner/PXL/Gestetner-DSm2560_PXL.ppd",
    "openprinting-ppds:0/ppd/openprinting/Infotec/PDF/Infotec-MP_8001_PDF.ppd",
    "openprinting-ppds:0/ppd/openprinting/Infotec/PS/Infotec-MP_C2504ex_PS.ppd",
    "openprinting-ppds:0/ppd/openprinting/Infotec/PXL/Infotec-Pro_1106EX_PXL.ppd",
    "openprinting-ppds:0/ppd/openprinting/Kyocera/en/Kyocera_KM-C4035E_en.ppd",
    "openprinting-ppds:1/ppd/openprinting/Kyocera/fr/Kyocera_KM-6030_fr.ppd",
    "openprinting-ppds:0/ppd/openprinting/Kyocera/pt/Kyocera_FS-C5400DN.ppd",
    "openprinting-ppds:0/ppd/openprinting/Lanier/PDF/Lanier-MP_C3502_PDF.ppd",
    "openprinting-ppds:0/ppd/openprinting/Lanier/PS/Lanier-MP_1350_LD1135_PS.ppd",
    "openprinting-ppds:0/ppd/openprinting/Lanier/PXL/Lanier-LD115_PXL.ppd",
    "openprinting-ppds:1/ppd/openprinting/Lexmark/Lexmark_CX410_Series.ppd",
    "openprinting-ppds:0/ppd/openprinting/Lexmark/Lexmark_XC8100_Series.ppd",
    "openprinting-ppds:0/ppd/openprinting/NRG/PDF/NRG-Pro_8200S_PDF.ppd",
    "openprinting-ppds:0/ppd/openprinting/NRG/PS/NRG-MP_C3004_PS.ppd",
    "openprinting-ppds:0/ppd/openprinting/NRG/PXL/NRG-MP_3500_PXL.ppd",
    "openprinting-ppds:0/ppd/openprinting/Ricoh/PDF/Ricoh-Aficio_MP_7502_PDF.ppd",
    "openprinting-ppds:0/ppd/openprinting/Ricoh/PDF/Ricoh-SP_C342M_JPN_PDF.ppd",
    "openprinting-ppds:0/ppd/openprinting/Ricoh/PS/Ricoh-IM_C2000_PS.ppd",
    "openprinting-ppds:0/ppd/openprinting/Ricoh/PS/Ricoh-Pro_8200S_PS.ppd",
    "openprinting-ppds:0/ppd/openprinting/Ricoh/PXL/Ricoh-Aficio_MP_3010_PXL.ppd",
    "openprinting-ppds:0/ppd/openprinting/Samsung/PS/Samsung_SCX-681x_Series.ppd",
    "openprinting-ppds:0/ppd/openprinting/Savin/PDF/Savin-Pro_1357EX_PDF.ppd",
    "openprinting-ppds:0/ppd/openprinting/Savin/PS/Savin-MP_2555_PS.ppd",
    "openprinting-ppds:0/ppd/openprinting/Savin/PXL/Savin-C9135_PXL.ppd",
    "openprinting-ppds:0/ppd/openprinting/Sharp/sh160mj.ppd",
    "openprinting-ppds:1/ppd/openprinting/Utax/EU/Italian/TA4006ci.ppd",
    "openprinting-ppds:0/ppd/openprinting/Utax/Global/Italian/TA300ci.ppd",
    "postscript-hp:0/ppd/hplip/HP/hp-business_inkjet_2280-ps.ppd",
    "postscript-hp:8/ppd/hplip/HP/hp-color_laserjet_cm2320fxi_mfp-ps.ppd",
    "postscript-hp:1/ppd/hplip/HP/hp-color_laserjet_e67650_e67660-ps.ppd",
    "postscript-hp:0/ppd/hplip/HP/hp-color_laserjet_m751-ps.ppd",
    "postscript-hp:2/ppd/hplip/HP/hp-color_laserjet_pro_m252-ps.ppd",
    "postscript-hp:0/ppd/hplip/HP/hp-designjet_z6810ps_42in-ps.ppd",
    "postscript-hp:0/ppd/hplip/HP/hp-laserjet_500_color_mfp_m570-ps.ppd",
    "postscript-hp:0/ppd/hplip/HP/hp-laserjet_flow_mfp_e731-ps.ppd",
    "postscript-hp:4/ppd/hplip/HP/hp-laserjet_mfp_e77822-25-30-ps.ppd",
    "postscript-hp:11/ppd/hplip/HP/hp-laserjet_pro_m201_m202-ps.ppd",
    "postscript-hp:0/ppd/hplip/HP/hp-pagewide_pro_452_printer-ps.ppd",
};
// Line 789 lacks its "*": refused by both.
const char kRefused[] = "postscript-hp:0/ppd/hplip/HP/hp-color_laserjet_mfp_e78635-ps.ppd";

// Used where they lie, and left out without a word when absent. The three ghostscript paths name a
// version folder, so they drop out when another version is installed.
const std::vector<std::string> kInstalled = {
    "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd",
    "/usr/share/ppd/cupsfilters/HP-Color_LaserJet_CM3530_MFP-PDF.ppd",
    "/usr/share/ppd/cupsfilters/Fuji_Xerox-DocuPrint_CM305_df-PDF.ppd",
    "/usr/share/ppd/cupsfilters/Ricoh-PDF_Printer-PDF.ppd",
    "/usr/share/ppd/cupsfilters/pxlcolor.ppd",
    "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd",
    "/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd",
    "/usr/share/ghostscript/10.00.0/lib/cbjc600.ppd",
    "/usr/share/ghostscript/10.00.0/lib/cbjc800.ppd",
    "/usr/share/ghostscript/10.00.0/lib/ghostpdf.ppd",
};

std::filesystem::path Folder() { return std::filesystem::path(LC_REAL_PPD_FOLDER); }

// Our keyword id of an option: a table keyword that keeps its own choice list, else the
// OpenUI option of that name.
std::int16_t OurId(PPDView ppd, const char* keyword)
{
    // A table keyword counts only when GetPPDKeywordList gives it a list of zero or more;
    // otherwise the lookup goes on among the declared options, and a negative id then means that
    // the description has no such option.
    const std::int16_t table = FindPPDTableKeyword(keyword, std::strlen(keyword));
    std::int16_t list = 0;
    if (table >= 0 && table < kPPDFirstOption && GetPPDKeywordList(ppd, table, &list) == lc::kNoErr &&
        list >= 0)
        return table;
    return FindPPDOptionId(ppd, keyword);
}

// A translation both sides spell alike: plain ASCII without the quote characters our
// translation table maps.
bool Comparable(const char* text)
{
    // The cast matters where char is signed: a byte such as 0xE9 would be negative and pass as
    // ASCII.
    for (const char* p = text; *p; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80 || *p == '\'' || *p == '`' || *p == '<')
            return false;
    return true;
}

// Gives the text stored for one choice of a keyword, or an empty string when the choice, its value
// or the string is not there. The callers take empty as nothing to compare.
std::string Value(PPDView ppd, std::int16_t id, const char* choice)
{
    PPDVALUE value{};
    if (FindPPDChoice(ppd, id, false, choice, &value) != lc::kNoErr || !value.value)
        return {};
    const char* s = PPDString(ppd, value.value);
    return s ? s : "";
}

// Looks the judge's choices up in our description, so a choice that only ours has goes unnoticed.
// compared grows by one for each default or translation really checked. A failed ASSERT leaves
// just this function, and the caller goes on with the next option.
void CompareOption(PPDView ppd, const ppd_option_t& option, int* compared)
{
    SCOPED_TRACE(option.keyword);
    // A table keyword without a choice list of its own (Password) keeps the option's data
    // under its own slot, not as an option.
    const std::int16_t table = FindPPDTableKeyword(option.keyword, std::strlen(option.keyword));
    std::int16_t list = 0;
    if (table >= 0 && table < kPPDFirstOption &&
        (GetPPDKeywordList(ppd, table, &list) != lc::kNoErr || list < 0))
        return;
    const std::int16_t id = OurId(ppd, option.keyword);
    ASSERT_GE(id, 0) << "option missing";
    PPDITEM def{};
    // Compared only when both sides name a default; a judge's default of Unknown is passed over.
    if (option.defchoice[0] && std::strcmp(option.defchoice, "Unknown") != 0 &&
        GetPPDDefaultChoice(ppd, id, &def) == lc::kNoErr && def.name) {
        EXPECT_STREQ(PPDString(ppd, def.name), option.defchoice) << "default";
        ++*compared;
    }
    for (int c = 0; c < option.num_choices; ++c) {
        const ppd_choice_t& choice = option.choices[c];
        // libcups adds this choice itself for custom sizes, so our list need not have it.
        if (std::strcmp(choice.choice, "Custom") == 0)
            continue;
        PPDITEM item{};
        ASSERT_EQ(FindPPDListChoice(ppd, id, false, choice.choice, &item), lc::kNoErr)
            << "choice " << choice.choice;
        ASSERT_NE(item.name, 0u) << "choice " << choice.choice;
        if (Comparable(choice.text) && item.translation) {
            // The judge drops the blanks that end a translation.
            std::string ours = PPDString(ppd, item.translation), theirs = choice.text;
            // With nothing but blanks find_last_not_of gives npos, and npos + 1 is 0, so the whole
            // string goes.
            ours.erase(ours.find_last_not_of(" \t") + 1);
            theirs.erase(theirs.find_last_not_of(" \t") + 1);
            EXPECT_EQ(ours, theirs) << choice.choice;
            ++*compared;
        }
    }
}

void CompareSizes(PPDView ppd, const ppd_file_t& judge)
{
    for (int s = 0; s < judge.num_sizes; ++s) {
        const ppd_size_t& size = judge.sizes[s];
        if (std::strcmp(size.name, "Custom") == 0)
            continue;
        SCOPED_TRACE(size.name);
        float w = 0, h = 0;
        const std::string dimension = Value(ppd, kPPDPaperDimension, size.name);
        if (dimension.empty())
            continue;   // a PageSize without dimension: libcups makes one of zeros
        // A dimension that is there must parse: "612 792" gives w = 612 and h = 792, and %f skips
        // the blank between them.
        ASSERT_EQ(std::sscanf(dimension.c_str(), "%f%f", &w, &h), 2);
        EXPECT_NEAR(w, size.width, 0.01);
        EXPECT_NEAR(h, size.length, 0.01);
        const std::string area = Value(ppd, kPPDImageableArea, size.name);
        float a[4] = {};
        // The four numbers stand in the order left, bottom, right, top. An area that is missing or
        // does not parse is passed over, unlike a dimension.
        if (!area.empty() && std::sscanf(area.c_str(), "%f%f%f%f", &a[0], &a[1], &a[2], &a[3]) == 4) {
            EXPECT_NEAR(a[0], size.left, 0.01);
            EXPECT_NEAR(a[1], size.bottom, 0.01);
            EXPECT_NEAR(a[2], size.right, 0.01);
            EXPECT_NEAR(a[3], size.top, 0.01);
        }
    }
}

void CompareCustomRange(PPDView ppd, const ppd_file_t& judge)
{
    if (!judge.variable_sizes)
        return;
    for (int axis = 0; axis < 2; ++axis) {
        // Axis 0 is the width and axis 1 the height, the order libcups uses in custom_min and
        // custom_max.
        const std::string param = Value(ppd, kPPDParamCustomPageSize, axis ? "Height" : "Width");
        if (param.empty())
            continue;
        short order = 0;
        char type[32] = {};
        float low = 0, high = 0;
        // A parameter such as "1 points 72 1000" gives low = 72 and high = 1000; the order and the
        // type are read only to get past them. %31s leaves room for the terminator in type[32].
        ASSERT_EQ(std::sscanf(param.c_str(), "%hd%31s%f%f", &order, type, &low, &high), 4);
        EXPECT_NEAR(low, judge.custom_min[axis], 0.01) << axis;
        EXPECT_NEAR(high, judge.custom_max[axis], 0.01) << axis;
    }
}

// Counts in the raw text, because the judge's list does not tell the two kinds of constraint
// apart. Only lines that start with the keyword count, and a file that can't be opened gives 0.
int NonUIConstraintLines(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    int lines = 0;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("*NonUIConstraints:", 0) == 0)
            ++lines;
    return lines;
}

std::vector<std::filesystem::path> Sample()
{
    std::vector<std::filesystem::path> paths = realppd::FetchAll(kArchived, Folder());
    for (const std::string& path : kInstalled)
        if (std::filesystem::exists(path))
            paths.emplace_back(path);
    return paths;
}

TEST(RealPPDTest, OurDescriptionsAgreeWithTheJudge)
{
    const std::vector<std::filesystem::path> sample = Sample();
    // The ten installed files can't reach 40 alone, so without the archives the test skips instead
    // of passing on a thin sample.
    if (sample.size() < 40)
        GTEST_SKIP() << "the driver archives are not installed (scripts/setup)";
    int compared = 0, constraints = 0;
    for (const std::filesystem::path& path : sample) {
        SCOPED_TRACE(path.filename().string());
        ppd_file_t* judge = ppdOpenFile(path.c_str());
        ASSERT_NE(judge, nullptr) << "the judge refuses it";
        Compiled ours(File{path});
        ASSERT_EQ(ours.err, lc::kNoErr);
        // An option sits either in a group itself or in one of its subgroups, so both are walked.
        for (int g = 0; g < judge->num_groups; ++g) {
            const ppd_group_t& group = judge->groups[g];
            for (int o = 0; o < group.num_options; ++o)
                CompareOption(ours.view, group.options[o], &compared);
            for (int s = 0; s < group.num_subgroups; ++s)
                for (int o = 0; o < group.subgroups[s].num_options; ++o)
                    CompareOption(ours.view, group.subgroups[s].options[o], &compared);
        }
        CompareSizes(ours.view, *judge);
        CompareCustomRange(ours.view, *judge);
        // Our compiler keeps a constraint only when both keywords it names are declared options
        // or kept table keywords; the judge keeps every one.
        auto declaredName = [&](const char* name) {
            // ppdFindOption covers the options; the table lookup covers keywords that are no
            // option for the judge but have values in our description.
            const std::int16_t table = FindPPDTableKeyword(name, std::strlen(name));
            PPDVALUEARRAY values{};
            return ppdFindOption(judge, name) ||
                   (table >= 0 && GetPPDValueArray(ours.view, table, &values) == lc::kNoErr);
        };
        // The judge counts *NonUIConstraints among them; the print path reads only UI ones.
        int declared = -NonUIConstraintLines(path);
        // With 10 constraints in the judge's list, all between declared keywords, and 3 of them
        // from non-UI lines, declared runs from -3 to 7, which is the count our description must
        // hold. This relies on each non-UI line being in that list with both keywords declared.
        for (int c = 0; c < judge->num_consts; ++c)
            if (declaredName(judge->consts[c].option1) && declaredName(judge->consts[c].option2))
                ++declared;
        PPDVALUEARRAY kept{};
        if (GetPPDValueArray(ours.view, kPPDUIConstraints, &kept) == lc::kNoErr) {
            EXPECT_EQ(kept.count, declared) << "constraints";
            constraints += kept.count;
        } else {
            // No array at all means that nothing was kept, which is right only when nothing was
            // expected.
            EXPECT_EQ(declared, 0) << "constraints";
        }
        // The groups, sizes and constraints read above belong to judge and go with it, so this
        // comes after the last comparison.
        ppdClose(judge);
    }
    // Many branches above skip quietly, so these floors keep the test from passing with hardly
    // anything compared.
    EXPECT_GT(compared, 1000);
    EXPECT_GT(constraints, 100);
}

TEST(RealPPDTest, ADescriptionTheJudgeRefusesIsRefused)
{
    const std::vector<std::filesystem::path> got = realppd::FetchAll({kRefused}, Folder());
    if (got.empty())
        GTEST_SKIP() << "the driver archives are not installed (scripts/setup)";
    EXPECT_EQ(ppdOpenFile(got[0].c_str()), nullptr);
    HGLOBAL block = 0;
    PPDDiagnostics found;
    EXPECT_EQ(CompilePPD(got[0].c_str(), &block, &found), kErrPPDNoAsterisk);
    // The number belongs to the archive's copy of the file, so another edition of the driver
    // package may move it.
    EXPECT_EQ(found.fatal.line, 789);
    // A refused description hands out no block, so there is nothing to free.
    EXPECT_EQ(block, 0u);
}

}  // namespace
