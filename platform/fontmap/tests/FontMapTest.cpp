// Font substitution over the installed faces: well-known names find their metric
// equivalents, other names the most similar available face of their kind of character set
// (by classification when they carry one), then the default substitute; permanent choices and
// settings come from the data folder, and the ask procedure can change and keep choices.
#include "platform/fontmap/FontMap.h"

#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace lc::fontmap;

// Fontconfig is finished once every test has run, as the program's window layer finishes it
// at exit, so that leak checks see only what the library itself keeps.
class FontconfigEnvironment : public ::testing::Environment {
public:
    void TearDown() override { FcFini(); }
};
const auto* const kFontconfig = ::testing::AddGlobalTestEnvironment(new FontconfigEnvironment);

constexpr BYTE kAnsi = 0;
constexpr BYTE kHangul = 129;
constexpr BYTE kSwiss = 0x20 | 2;
constexpr BYTE kRoman = 0x10 | 2;
constexpr BYTE kFixed = 0x30 | 1;

class FontMap : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/lc-fontmap-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
        ASSERT_EQ(MapContext::Open(0, &m_map), lc::kNoErr);
        ASSERT_NE(m_map, nullptr);
    }
    void TearDown() override
    {
        SetAskProc(nullptr, nullptr);
        if (m_map)
            m_map->Close(kCloseDone);
        fs::remove_all(m_folder);
    }
    // The installed faces of a small font list, classified.
    void AddInstalled()
    {
        for (const auto& [name, charSet] : {std::pair{"DejaVu Sans", kAnsi},
                                            std::pair{"DejaVu Serif", kAnsi},
                                            std::pair{"DejaVu Sans Mono", kAnsi},
                                            std::pair{"NanumGothic", kHangul},
                                            std::pair{"NanumMyeongjo", kHangul}}) {
            AvailableFace face{name, charSet, {}};
            ASSERT_EQ(m_map->FillMapData(name, charSet, &face.mapData), lc::kNoErr) << name;
            m_map->AddAvailable(face);
        }
    }
    std::vector<MapResult> Run(int mode = kModeSilent, lc::ErrCode expect = lc::kNoErr)
    {
        std::vector<MapResult> results;
        EXPECT_EQ(m_map->Run(mode, &results), expect);
        return results;
    }
    void WriteSettings(const std::string& text)
    {
        std::ofstream(m_folder + "/fontmap.txt", std::ios::binary) << text;
    }

    std::string m_folder;
    std::unique_ptr<MapContext> m_map;
};

TEST_F(FontMap, MissingFacesFindEquivalentsThenSimilarFacesThenNothing)
{
    AddInstalled();
    struct Case {
        const char* name;
        BYTE charSet;
        BYTE pitchAndFamily;
        int kind;           // 0: no result
        const char* face;   // the face to use
    };
    const Case cases[] = {
        {"Helvetica", kAnsi, kSwiss, kKindEquivalent, "Helvetica"},
        {"Arial", kAnsi, kSwiss, kKindEquivalent, "Arial"},
        {"Times New Roman", kAnsi, kRoman, kKindEquivalent, "Times New Roman"},
        {"Courier New", kAnsi, kFixed, kKindEquivalent, "Courier New"},
        {"DejaVu Sans", kAnsi, kSwiss, kKindEquivalent, "DejaVu Sans"},
        {"No Such Serif Face", kAnsi, kRoman, kKindSubstitute, "DejaVu Serif"},
        {"No Such Mono Face", kAnsi, kFixed, kKindSubstitute, "DejaVu Sans Mono"},
        {"No Such Face", kAnsi, kSwiss, kKindSubstitute, "DejaVu Sans"},
        {"HYHeadLine", kHangul, kSwiss, kKindSubstitute, "NanumGothic"},
        {"HYMyeongjo", kHangul, kRoman, kKindSubstitute, "NanumMyeongjo"},
    };
    std::uint16_t index = 0;
    for (const Case& c : cases)
        m_map->AddMissing({c.name, index++, c.charSet, c.pitchAndFamily, {}});
    m_map->AddMissing({"", index++, kAnsi, kSwiss, {}});
    m_map->AddMissing({std::string(64, 'x'), index++, kAnsi, kSwiss, {}});
    const std::vector<MapResult> results = Run();
    ASSERT_EQ(results.size(), std::size(cases)) << "the unusable names are dropped";
    for (std::size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(results[i].recordIndex, i);
        EXPECT_EQ(results[i].kind, cases[i].kind);
        EXPECT_EQ(results[i].faceName, cases[i].face);
        EXPECT_FALSE(results[i].permanent);
    }
}

TEST_F(FontMap, ClassificationChoosesTheNearestFace)
{
    MapData serif{};
    MapData sans{};
    ASSERT_EQ(m_map->FillMapData("Liberation Serif", kAnsi, &serif), lc::kNoErr);
    ASSERT_EQ(m_map->FillMapData("Liberation Sans", kAnsi, &sans), lc::kNoErr);
    EXPECT_FALSE(IsMapDataEmpty(serif));
    EXPECT_EQ(serif[1], 2) << "a text face";
    EXPECT_NE(serif, sans);
    MapData mono{};
    ASSERT_EQ(m_map->FillMapData("DejaVu Sans Mono", kAnsi, &mono), lc::kNoErr);
    EXPECT_EQ(mono[16] & 0x01, 1) << "fixed pitch";
    MapData korean{};
    ASSERT_EQ(m_map->FillMapData("NanumGothic", kHangul, &korean), lc::kNoErr);
    EXPECT_EQ(korean[16] & 0x04, 4) << "a double-byte face";

    AddInstalled();
    // Names that say nothing; the classification carried from where they were installed
    // decides, whatever the family bits say.
    m_map->AddMissing({"Gone Serif", 1, kAnsi, kSwiss, serif});
    m_map->AddMissing({"Gone Sans", 2, kAnsi, kRoman, sans});
    const std::vector<MapResult> results = Run();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].faceName, "DejaVu Serif");
    EXPECT_EQ(results[1].faceName, "DejaVu Sans");

    MapData untouched{};
    untouched[0] = 9;
    EXPECT_EQ(m_map->FillMapData("No Such Face At All", kAnsi, &untouched), kErrFontMapNoFace);
    EXPECT_EQ(m_map->FillMapData("", kAnsi, &untouched), kErrFontMapBadName);
    EXPECT_EQ(untouched[0], 9) << "left as it was";
}

TEST_F(FontMap, TheDataFolderGivesSettingsAndPermanentChoices)
{
    EXPECT_TRUE(m_map->AutomaticMapping());
    const std::string systemDefault = m_map->DefaultSubstitute();
    EXPECT_FALSE(systemDefault.empty());
    MapData data{};
    EXPECT_EQ(m_map->FillMapData(systemDefault, 1, &data), lc::kNoErr) << "an installed face";

    WriteSettings("automatic=0\ndefault=DejaVu Serif\npermanent=Old Face\tDejaVu Sans Mono\n"
                  "noise\npermanent=broken\n");
    ASSERT_EQ(m_map->SetDataPath(m_folder), lc::kNoErr);
    EXPECT_FALSE(m_map->AutomaticMapping());
    EXPECT_EQ(m_map->DefaultSubstitute(), "DejaVu Serif");
    AddInstalled();
    m_map->AddMissing({"Old Face", 3, kAnsi, kRoman, {}});
    // A Korean face with only single-byte faces to choose from gets the default substitute.
    m_map->ClearSets();
    m_map->AddAvailable({"DejaVu Sans Mono", kAnsi, {}});
    m_map->AddAvailable({"DejaVu Serif", kAnsi, {}});
    m_map->AddMissing({"Old Face", 3, kAnsi, kRoman, {}});
    m_map->AddMissing({"HYGothic", 4, kHangul, kSwiss, {}});
    std::vector<MapResult> results = Run();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].faceName, "DejaVu Sans Mono");
    EXPECT_TRUE(results[0].permanent);
    EXPECT_EQ(results[1].faceName, "DejaVu Serif");
    EXPECT_EQ(results[1].kind, kKindDefault);

    // Without a default among the available faces there is nothing to give.
    m_map->ClearSets();
    m_map->AddAvailable({"DejaVu Sans Mono", kAnsi, {}});
    m_map->AddMissing({"HYGothic", 4, kHangul, kSwiss, {}});
    EXPECT_TRUE(Run().empty());

    // A damaged or oversized file gives the defaults.
    for (const std::string& text : {std::string("automatic=maybe\ndefault=\x01\n"),
                                    std::string(70000, 'a')}) {
        WriteSettings(text);
        ASSERT_EQ(m_map->SetDataPath(m_folder), lc::kNoErr);
        EXPECT_TRUE(m_map->AutomaticMapping());
        EXPECT_EQ(m_map->DefaultSubstitute(), systemDefault);
    }
    fs::remove(m_folder + "/fontmap.txt");
    EXPECT_EQ(m_map->SetDataPath(m_folder), lc::kNoErr);
    EXPECT_TRUE(m_map->AutomaticMapping());
}

struct Asked {
    int calls = 0;
    std::size_t missing = 0;
    std::string choose;         // the face the user picks for the first proposal
    bool permanent = true;
    bool cancel = false;
};

lc::ErrCode Ask(HWND, const std::vector<MissingFace>& missing, const std::vector<AvailableFace>&,
                std::vector<MapResult>* proposals, void* data)
{
    auto* asked = static_cast<Asked*>(data);
    ++asked->calls;
    asked->missing = missing.size();
    if (asked->cancel)
        return kErrFontMapCancelled;
    if (!proposals->empty()) {
        (*proposals)[0].faceName = asked->choose;
        (*proposals)[0].permanent = asked->permanent;
    }
    return lc::kNoErr;
}

TEST_F(FontMap, TheAskProcedureChangesAndKeepsChoices)
{
    ASSERT_EQ(m_map->SetDataPath(m_folder), lc::kNoErr);
    AddInstalled();
    m_map->AddMissing({"No Such Face", 5, kAnsi, kSwiss, {}});
    Asked asked;
    asked.choose = "DejaVu Serif";
    SetAskProc(&Ask, &asked);

    EXPECT_EQ(Run(kModeSilent).front().faceName, "DejaVu Sans");
    EXPECT_EQ(asked.calls, 0) << "silent runs never ask";
    std::vector<MapResult> results = Run(kModeAsk);
    EXPECT_EQ(asked.calls, 1);
    EXPECT_EQ(asked.missing, 1u);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].faceName, "DejaVu Serif");
    EXPECT_TRUE(results[0].permanent);

    // Kept in the data folder for the next context.
    std::unique_ptr<MapContext> next;
    ASSERT_EQ(MapContext::Open(0, &next), lc::kNoErr);
    ASSERT_EQ(next->SetDataPath(m_folder), lc::kNoErr);
    next->AddAvailable({"DejaVu Sans", kAnsi, {}});
    next->AddAvailable({"DejaVu Serif", kAnsi, {}});
    next->AddMissing({"No Such Face", 9, kAnsi, kSwiss, {}});
    std::vector<MapResult> again;
    ASSERT_EQ(next->Run(kModeSilent, &again), lc::kNoErr);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].faceName, "DejaVu Serif");
    EXPECT_TRUE(again[0].permanent);
    EXPECT_EQ(again[0].recordIndex, 9);
    next->Close(kCloseSingle);

    // A face outside the available set is not taken; turning permanence off forgets it.
    asked.choose = "Not Installed Here";
    EXPECT_TRUE(Run(kModeAsk).empty());
    asked.choose = "DejaVu Sans";
    asked.permanent = false;
    ASSERT_EQ(Run(kModeAsk).size(), 1u);
    EXPECT_EQ(Run(kModeSilent).front().permanent, false);

    asked.cancel = true;
    EXPECT_TRUE(Run(kModeAsk, kErrFontMapCancelled).empty());

    // Without an ask procedure the asking mode runs silently.
    SetAskProc(nullptr, nullptr);
    EXPECT_EQ(Run(kModeAsk).size(), 1u);
}

}  // namespace
