// Every filter library of the build: it loads, exports exactly the names of its build, and its
// property list and terminology say who it is. Libraries whose effect is not written yet refuse a
// run cleanly.
#include "filters/effects/EffectTables.h"
#include "platform/base/CodePage.h"
#include "platform/filterhost/FilterInterface.h"
#include "platform/filterhost/FilterResources.h"
#include "platform/resources/Resources.h"
#include "platform/filterhost/HostTestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using lc::filterhost::testing::FilterLibraryPath;

// The order matters: TerminologyMatchesTheParameterTable casts a value to int to index its array
// of shell build kinds, so Texture must stay 0, Sliders 1 and Combo 2.
enum class Build { Texture, Sliders, Combo };

// One row per library. The name is passed to FilterLibraryPath and also becomes the suffix of the
// test's name. The strings are literals and the definition points at a table that lives elsewhere,
// so a row owns nothing and can be copied freely as a test parameter.
struct Library {
    const char* name;
    // Decides which dialog procedure the library must export, whether its terminology declares
    // enumerations, and how many parameters are compared with the table.
    Build build;
    const char* displayName;  // UTF-8
    const char* category;
    const char* event;
    const lc::effects::EffectDefinition* definition;
};

// The 44 deliverables: display name, category and scripting event of each.
constexpr Library kLibraries[] = {
    {"belvoni", Build::Texture, "纹理涂抹", "笔触", "Blvn", &lc::effects::kBelvoni},
    {"kestrom", Build::Texture, "纹理底漆", "绘画", "Kstr", &lc::effects::kKestrom},
    {"milvado", Build::Texture, "双色蜡笔", "素描", "Mlvd", &lc::effects::kMilvado},
    {"furnelo", Build::Texture, "折射扭曲", "扭曲", "Frnl", &lc::effects::kFurnelo},
    {"pelidra", Build::Sliders, "剪纸效果", "绘画", "Pldr", &lc::effects::kPelidra},
    {"nostiva", Build::Sliders, "淡彩水洗", "绘画", "Nstv", &lc::effects::kNostiva},
    {"ombelin", Build::Sliders, "裂纹浮雕", "纹理", "Ombl", &lc::effects::kOmbelin},
    {"talvesk", Build::Combo, "十种胶片颗粒", "胶片效果", "Tlvs", &lc::effects::kTalvesk},
    {"zerindo", Build::Sliders, "瓷砖与缝隙", "纹理", "Zrnd", &lc::effects::kZerindo},
    {"halvimo", Build::Sliders, "粗糙墙画", "绘画", "Hlvm", &lc::effects::kHalvimo},
    {"strumvel", Build::Sliders, "纸上铅笔排线", "素描", "Strm", &lc::effects::kStrumvel},
    {"dabrenko", Build::Sliders, "墨线轮廓", "笔触", "Dbrn", &lc::effects::kDabrenko},
    {"lumisk", Build::Sliders, "绗缝方块", "纹理", "Lmsk", &lc::effects::kLumisk},
    {"yelvonti", Build::Sliders, "双色斜线", "笔触", "Ylvn", &lc::effects::kYelvonti},
    {"karudel", Build::Sliders, "点彩涂画", "绘画", "Krdl", &lc::effects::kKarudel},
    {"mevolin", Build::Sliders, "斜线排线", "素描", "Mvln", &lc::effects::kMevolin},
    {"selkano", Build::Sliders, "稀疏画笔", "绘画", "Slkn", &lc::effects::kSelkano},
    {"partevo", Build::Sliders, "水墨画笔", "笔触", "Prtv", &lc::effects::kPartevo},
    {"kindolu", Build::Sliders, "湿纤维纸", "素描", "Kndl", &lc::effects::kKindolu},
    {"brevasto", Build::Sliders, "粉笔与炭笔", "素描", "Brvs", &lc::effects::kBrevasto},
    {"hostima", Build::Sliders, "波浪扭曲", "扭曲", "Hsta", &lc::effects::kHostima},
    {"movanek", Build::Sliders, "结块胶片颗粒", "胶片效果", "Mvnk", &lc::effects::kMovanek},
    {"lindamu", Build::Sliders, "暗边海报", "绘画", "Lndm", &lc::effects::kLindamu},
    {"gurvesta", Build::Sliders, "浮雕纸张", "素描", "Gvst", &lc::effects::kGurvesta},
    {"tepolim", Build::Sliders, "涂抹炭笔画", "素描", "Tplm", &lc::effects::kTepolim},
    {"ivorund", Build::Sliders, "刮刀画", "绘画", "Ivrn", &lc::effects::kIvorund},
    {"demuvik", Build::Combo, "模压浮雕", "光影效果", "Dmvk", &lc::effects::kDemuvik},
    {"zolvime", Build::Sliders, "强化边缘", "笔触", "Zlvm", &lc::effects::kZolvime},
    {"febrast", Build::Sliders, "彩色发光", "光影效果", "Fbrs", &lc::effects::kFebrast},
    {"morvitek", Build::Sliders, "双向斜笔", "笔触", "Mrvt", &lc::effects::kMorvitek},
    {"eldravun", Build::Sliders, "涂抹笔触", "绘画", "Eldr", &lc::effects::kEldravun},
    {"wasolin", Build::Sliders, "抛光金属", "光影效果", "Wsln", &lc::effects::kWasolin},
    {"nuderak", Build::Sliders, "光亮薄膜", "光影效果", "Ndrk", &lc::effects::kNuderak},
    {"kolvest", Build::Combo, "画笔点染", "绘画", "Klvs", &lc::effects::kKolvest},
    {"sabrunt", Build::Sliders, "霓虹轮廓", "光影效果", "Sbrn", &lc::effects::kSabrunt},
    {"virmala", Build::Sliders, "撕裂纸页", "素描", "Vrml", &lc::effects::kVirmala},
    {"pesquin", Build::Combo, "网屏图案", "素描", "Psqn", &lc::effects::kPesquin},
    {"dovanit", Build::Combo, "光照浮雕", "光影效果", "Dvnt", &lc::effects::kDovanit},
    {"kalvuro", Build::Sliders, "柔光辉映", "光影效果", "Klvr", &lc::effects::kKalvuro},
    {"obirvan", Build::Sliders, "喷枪斑点", "笔触", "Obrv", &lc::effects::kObirvan},
    {"tundelo", Build::Combo, "墨水条纹", "笔触", "Tndl", &lc::effects::kTundelo},
    {"jorvasil", Build::Combo, "喷枪条纹", "笔触", "Jrvs", &lc::effects::kJorvasil},
    {"rindovel", Build::Sliders, "复印效果", "素描", "Rndv", &lc::effects::kRindovel},
    {"sontavel", Build::Sliders, "斑点胶片", "胶片效果", "Sntv", &lc::effects::kSontavel},
};

// googletest finds this overload by argument-dependent lookup and uses it to print the parameter;
// without it a failure would show the raw bytes of the struct.
void PrintTo(const Library& library, std::ostream* out)
{
    *out << library.name;
}

// The dialog procedure is the one export whose name depends on the build; the other three expected
// names are the same for all libraries.
const char* DialogProcedure(Build build)
{
    return build == Build::Texture ? "DoParameters2" : build == Build::Sliders ? "DoParameters" : "DoParameters1";
}

// Lists what the library really exports by reading the output of nm, since dlsym can confirm a
// name but cannot reveal an extra one. If the command cannot be run the set stays empty, and the
// comparison with the expected names then fails instead of passing unnoticed.
std::set<std::string> DefinedDynamicSymbols(const std::string& path)
{
    std::set<std::string> names;
    std::FILE* pipe = popen(("nm -D --defined-only '" + path + "' 2>/dev/null").c_str(), "r");
    if (!pipe)
        return names;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        // An nm line holds an address, a type letter and the name, as in "0000000000001139 T
        // DllEntry"; the text after the last space is the name, here "DllEntry". A line without a
        // space is taken whole.
        const std::size_t space = text.rfind(' ');
        names.insert(space == std::string::npos ? text : text.substr(space + 1));
    }
    pclose(pipe);
    return names;
}

// Converts resource text from code page 936 for comparison with the UTF-8 literals of the table. A
// failed conversion is reported without stopping the test, because a function that returns a value
// cannot use the ASSERT macros.
std::string Utf8(const std::string& gbk)
{
    std::string out;
    EXPECT_EQ(lc::CodePageToUtf8(gbk, 936, &out), lc::kNoErr);
    return out;
}

class Libraries : public testing::TestWithParam<Library> {};

// A library opened as a host opens it, with its resource module loaded from LcModuleResources.
class OpenLibrary {
public:
    // RTLD_NOW resolves the library's symbols at once, so an unresolved function fails here and
    // not at its first call. RTLD_LOCAL keeps the names that the libraries have in common, such as
    // ENTRYPOINT1, from being bound across libraries. A failure leaves the object closed; callers
    // find out through IsOpen.
    explicit OpenLibrary(const std::string& name)
        : m_handle(dlopen(FilterLibraryPath(name).c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (!m_handle)
            return;
        // The library itself hands out the address and size of its resources. If the export is
        // absent, bytes stays null and no module is loaded.
        const auto resources = reinterpret_cast<lc::filter::FilterModuleResourcesProc>(
            dlsym(m_handle, lc::filter::kFilterModuleResourcesName));
        const void* bytes = nullptr;
        std::size_t size = 0;
        if (resources)
            resources(&bytes, &size);
        // The handle is put back to 0 after a failed load, so that IsOpen and the destructor need
        // to test nothing but m_module.
        if (bytes && ResLoadModuleMemory(bytes, size, &m_module) != lc::kNoErr)
            m_module = 0;
    }
    // The module was built from bytes handed out by the library, so it is freed before the library
    // is unloaded. Each step is skipped if its part was never opened.
    ~OpenLibrary()
    {
        if (m_module) {
            EXPECT_EQ(ResFreeModule(m_module), lc::kNoErr);
        }
        if (m_handle)
            dlclose(m_handle);
    }
    // A copy would free the module and close the library a second time.
    OpenLibrary(const OpenLibrary&) = delete;
    OpenLibrary& operator=(const OpenLibrary&) = delete;

    // True only when both the library and its resource module are there. Tests assert this before
    // they call Read or String, which use m_module without checking it.
    [[nodiscard]] bool IsOpen() const { return m_handle && m_module; }
    [[nodiscard]] HMODULE Module() const { return m_module; }

    // The bytes of resource (type, id), empty when it is missing.
    [[nodiscard]] std::string Read(WORD type, WORD id) const
    {
        const HRSRC found = FindResourceA(m_module, id, type);
        const HGLOBAL loaded = LoadResource(m_module, found);
        const void* data = LockResource(loaded);
        // The bytes are copied before the resource is freed, so the returned string does not
        // depend on the module. The size is given explicitly because the data is binary and may
        // hold zero bytes.
        std::string copy = data ? std::string(static_cast<const char*>(data), SizeofResource(m_module, found))
                                : std::string();
        FreeResource(loaded);
        return copy;
    }

    // String `id` in GBK, as the shell reads it, converted to UTF-8.
    [[nodiscard]] std::string String(std::uint32_t id) const
    {
        // The buffer starts zeroed and the result of the load is ignored, so if nothing is written
        // the string reads as empty and the caller's comparison fails.
        char text[256] = {};
        // The code page is a process-wide setting. It is saved and put back around the single load
        // so that the tests that follow keep the one they started with.
        const std::uint32_t saved = lc::GetSystemCodePage();
        lc::SetSystemCodePage(936);
        static_cast<void>(ResLoadString(m_module, 0, id, text, sizeof text));
        lc::SetSystemCodePage(saved);
        return Utf8(text);
    }

private:
    void* m_handle;
    HMODULE m_module = 0;
};

TEST_P(Libraries, LoadsAndExportsExactlyTheNamesOfItsBuild)
{
    const Library& library = GetParam();
    const std::string path = FilterLibraryPath(library.name);
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    // A set, so the comparison below does not depend on the order in which nm lists the symbols.
    const std::set<std::string> expected = {"ENTRYPOINT1", "DllEntry", "LcModuleResources",
                                            DialogProcedure(library.build)};
    // Looking each name up first tells which one is missing; the set comparison afterwards also
    // fails on a name that should not be exported.
    for (const std::string& name : expected)
        EXPECT_NE(dlsym(handle, name.c_str()), nullptr) << name;
    EXPECT_EQ(DefinedDynamicSymbols(path), expected);
    dlclose(handle);
}

TEST_P(Libraries, PropertyListAndTerminologyNameTheEffect)
{
    const Library& library = GetParam();
    const OpenLibrary open(library.name);
    ASSERT_TRUE(open.IsOpen()) << dlerror();
    const std::string pipl = open.Read(lc::filter::kFilterResTypePipl, lc::filter::kFilterPiplId);
    const std::string aete = open.Read(lc::filter::kFilterResTypeAete, lc::filter::kFilterAeteId);

    lc::filterhost::PiplInfo info;
    std::string error;
    ASSERT_EQ(lc::filterhost::ParsePipl(pipl.data(), pipl.size(), &info, &error), lc::kNoErr) << error;
    EXPECT_EQ(info.kind, lc::filter::FourCc("8BFM"));
    EXPECT_EQ(info.version, 0x00030000u);
    // The property list carries the display name with "..." appended, while the terminology's
    // event name and string 201 carry it bare.
    EXPECT_EQ(Utf8(info.name), std::string(library.displayName) + "...");
    EXPECT_EQ(Utf8(info.category), library.category);
    EXPECT_EQ(info.entryName, "ENTRYPOINT1");
    // An equality and not a bit test: a library that claimed a further image mode would fail here.
    EXPECT_EQ(info.modes, lc::filterhost::kPiplModeGrey | lc::filterhost::kPiplModeRgb);
    ASSERT_TRUE(info.hasCases);
    using lc::filterhost::FilterCaseIndex;
    // Gathers the four fields of a case in a fixed order, so that one comparison covers them and a
    // failure prints them together.
    const auto caseBytes = [&](FilterCaseIndex index) {
        const lc::filterhost::FilterCase& c = info.cases[static_cast<std::size_t>(index)];
        return std::vector<int>{c.inputHandling, c.outputHandling, c.flags1, c.flags2};
    };
    EXPECT_EQ(caseBytes(FilterCaseIndex::FlatNoSelection), (std::vector<int>{1, 1, 1, 0}));
    EXPECT_EQ(caseBytes(FilterCaseIndex::FloatingSelection), (std::vector<int>{1, 1, 1, 0}));
    EXPECT_EQ(caseBytes(FilterCaseIndex::EditableTransparencyWithSelection), (std::vector<int>{0, 0, 1, 0}));
    EXPECT_EQ(caseBytes(FilterCaseIndex::PreservedTransparencyNoSelection), (std::vector<int>{10, 1, 1, 0}));
    ASSERT_TRUE(info.hasTerminology);
    EXPECT_EQ(lc::filterhost::FourCcText(info.eventCode), library.event);
    EXPECT_EQ(info.terminologyId, 128);

    lc::filterhost::AeteInfo terms;
    ASSERT_EQ(lc::filterhost::ParseAete(aete.data(), aete.size(), &terms, &error), lc::kNoErr) << error;
    EXPECT_EQ(terms.suiteName, "Lumenedit");
    EXPECT_EQ(Utf8(terms.eventName), library.displayName);
    // The event code stands in both resources. The property list's copy was compared with the
    // table above, so this ties the terminology to the same code.
    EXPECT_EQ(terms.eventCode, info.eventCode);
    // Two sliders at least; the texture build adds its texture keys, the combo build its list.
    EXPECT_GE(terms.parameters.size(), 2u);
    // Checks both directions: a sliders build must declare no enumeration, and the texture and
    // combo builds must declare at least one.
    EXPECT_EQ(terms.enumerations.empty(), library.build == Build::Sliders);

    // String 201, the dialog's title, is the effect's name too.
    EXPECT_EQ(open.String(201), library.displayName);
}

// The terminology declares what the parameter table scripts: the slider keys as integers, in the
// table's order, and the combo parameter as the enumeration of the table's value keys, whose
// list box has one entry per value before its "0".
TEST_P(Libraries, TerminologyMatchesTheParameterTable)
{
    const Library& library = GetParam();
    const lc::shell::ParameterTable& table = library.definition->table;
    // Indexed by the test's own Build, in its order, because the two enumerations are separate
    // types whose values need not agree.
    const lc::shell::BuildKind kinds[] = {lc::shell::BuildKind::Texture, lc::shell::BuildKind::SlidersOnly,
                                          lc::shell::BuildKind::Combo};
    EXPECT_EQ(library.definition->build, kinds[static_cast<int>(library.build)]);

    const OpenLibrary open(library.name);
    ASSERT_TRUE(open.IsOpen()) << dlerror();
    const std::string aete = open.Read(lc::filter::kFilterResTypeAete, lc::filter::kFilterAeteId);
    lc::filterhost::AeteInfo terms;
    std::string error;
    ASSERT_EQ(lc::filterhost::ParseAete(aete.data(), aete.size(), &terms, &error), lc::kNoErr) << error;

    // A sliders build scripts as many sliders as its table says; the other two builds have two
    // sliders ahead of their own keys.
    const int sliderKeys = library.build == Build::Sliders ? table.scriptedCount : 2;
    // Must be an ASSERT, because the loop indexes parameters up to this count.
    ASSERT_GE(terms.parameters.size(), static_cast<std::size_t>(sliderKeys));
    for (int k = 0; k < sliderKeys; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(terms.parameters[k].key, table.keys[k]);
        EXPECT_EQ(terms.parameters[k].type, lc::filter::FourCc("long"));
    }
    if (library.build == Build::Combo) {
        // Two sliders and the combo parameter, nothing else; the lines below rely on index 2
        // existing.
        ASSERT_EQ(terms.parameters.size(), 3u);
        EXPECT_EQ(terms.parameters[2].key, table.keys[2]);
        EXPECT_EQ(terms.parameters[2].type, table.comboTypeKey);
        EXPECT_EQ(terms.parameters[2].flags, 0x2000);
        const lc::filterhost::AeteEnumeration* values = terms.FindEnumeration(table.comboTypeKey);
        ASSERT_NE(values, nullptr);
        ASSERT_EQ(values->values.size(), static_cast<std::size_t>(table.comboCount));
        for (int n = 0; n < table.comboCount; ++n) {
            EXPECT_EQ(values->values[n].value, table.comboKeys[n]) << n;
            // The list strings are numbered from 500 in the order of the table's value keys, so
            // value 2 is string 502. The loop therefore checks order as well as wording.
            EXPECT_EQ(open.String(static_cast<std::uint32_t>(500 + n)), lc::filterhost::FilterTextToUtf8(values->values[n].name))
                << "the list entry names the enumeration value " << n;
        }
        EXPECT_EQ(open.String(static_cast<std::uint32_t>(500 + table.comboCount)), "0");
    } else if (library.build == Build::Sliders) {
        // Only the colour parameter (febrast's glow colour) follows the sliders.
        const std::size_t colour = std::string(library.name) == "febrast" ? 1 : 0;
        EXPECT_EQ(terms.parameters.size(), static_cast<std::size_t>(sliderKeys) + colour);
        // The third key is nonzero exactly when three sliders are scripted; a table with another
        // count must leave it 0.
        EXPECT_EQ(table.keys[2] != 0, table.scriptedCount == 3);
    }
}

// The library's name becomes the last part of the test's name, so the names in the table must be
// unique and free of punctuation.
INSTANTIATE_TEST_SUITE_P(Filters, Libraries, testing::ValuesIn(kLibraries),
                         [](const testing::TestParamInfo<Library>& info) { return std::string(info.param.name); });

TEST(Libraries, TheBuildHasEveryLibrary)
{
    // The fixed number makes a row lost from the table fail here, where the parameterised tests
    // would merely run fewer times.
    EXPECT_EQ(std::size(kLibraries), 44u);
    for (const Library& library : kLibraries)
        EXPECT_TRUE(std::filesystem::exists(FilterLibraryPath(library.name))) << library.name;
}

}  // namespace
