#include "text/TextServices.h"

#include "text/AttrRuns.h"
#include "text/OpenStoryList.h"
#include "text/Restyle.h"
#include "text/StyleList.h"
#include "text/Styles.h"
#include "text/Story.h"
#include "text/TextSpecs.h"

#include "store/NeutralServices.h"
#include "store/TextSpecSizes.h"
#include "store/services/StoryEditorServices.h"
#include "store/services/StoryServices.h"
#include "store/services/TextServices.h"

#include <cstring>

namespace {

// The program's language: the default language the shell takes from the locale record at
// start-up and hands to the linguistic side. 0 (no language) before that table is registered,
// and for a number that does not fit the paragraph spec's language byte.
std::uint8_t ProgramLanguage()
{
    const StoryEditorServices* ling = nullptr;
    if (GetServices(&ling) != lc::kNoErr)
        return 0;
    const std::int16_t language = ling->defaultLingLanguage();
    return language > 0 && language <= 0xFF ? static_cast<std::uint8_t>(language) : 0;
}

// The range readers of the store's story table, over a storage named by its handle: the
// record of the run at `start` and the mask over [start, end), copied out whole.
template <typename Spec, lc::ErrCode (*Read)(StoryStorage*, std::int32_t, std::int32_t, Spec*,
                                             Spec*)>
lc::ErrCode ReadRangeOfHandle(std::uint32_t handle, std::int32_t start, std::int32_t end,
                              std::uint8_t* spec, std::uint8_t* mask)
{
    if (!spec || !mask)
        return lc::Fail(lc::kErrRefused);
    StoryStorage* storage = nullptr;
    if (lc::ErrCode err = FindStoryStorage(handle, &storage); err != lc::kNoErr)
        return err;
    Spec readSpec{};
    Spec readMask{};
    if (lc::ErrCode err = Read(storage, start, end, &readSpec, &readMask); err != lc::kNoErr)
        return err;
    std::memcpy(spec, &readSpec, sizeof readSpec);
    std::memcpy(mask, &readMask, sizeof readMask);
    return lc::kNoErr;
}

// The layout selection's format for the tool state, as whole records.
template <typename Spec, lc::ErrCode (*Read)(std::int16_t, Spec*, Spec*)>
lc::ErrCode ReadLayoutSpec(std::int16_t toolState, std::uint8_t* spec, std::uint8_t* mask)
{
    if (!spec || !mask)
        return lc::Fail(lc::kErrRefused);
    Spec readSpec{};
    Spec readMask{};
    if (lc::ErrCode err = Read(toolState, &readSpec, &readMask); err != lc::kNoErr)
        return err;
    std::memcpy(spec, &readSpec, sizeof readSpec);
    std::memcpy(mask, &readMask, sizeof readMask);
    return lc::kNoErr;
}

static_assert(sizeof(lc::TypeSpec) == kTypeSpecSize && sizeof(lc::ParaSpec) == kParaSpecSize,
              "the story table passes whole records of these sizes");

}  // namespace

void InitDefaultSpecs(std::uint8_t* typeSpec, std::uint8_t* paraSpec, std::uint8_t* tabSpec,
                      bool metric)
{
    // The records are built whole and copied: the areas of a state record sit at offsets
    // that do not keep the records' alignment.
    if (typeSpec) {
        lc::TypeSpec type;
        lc::InitDefaultTypeSpec(type);   // the script it answers is not needed here
        std::memcpy(typeSpec, &type, sizeof type);
    }
    if (paraSpec) {
        lc::ParaSpec para;
        lc::InitDefaultParaSpec(para, ProgramLanguage(),
                                metric ? lc::MeasureSystem::Metric : lc::MeasureSystem::Inch);
        std::memcpy(paraSpec, &para, sizeof para);
    }
    if (tabSpec) {
        lc::TabSpec tabs;
        lc::ClearTabSpec(tabs);
        std::memcpy(tabSpec, &tabs, sizeof tabs);
    }
}

lc::ErrCode RegisterTextServices()
{
    TextServices table{};
    table.initDefaultSpecs = &InitDefaultSpecs;
    table.findStyleByName = &FindStyleByName;
    table.clearNewStyleFlags = &ClearNewStyleFlags;
    table.addNewStylesToNameList = &AddNewStylesToNameList;
    table.rebindStyleNameList = [](HSTORELIST names) {
        lc::IgnoreCode(RebindStyleNameList(names), "the palette shows what it could take");
    };
    table.restyleTypeRun = &RestyleTypeRun;
    if (lc::ErrCode err = RegisterServices(table); err != lc::kNoErr)
        return err;
    // The story storage's entries, which the store asks of the story code, and the range
    // readers; the open story list provides the rest once it is built.
    StoryServices stories = NeutralStories();
    SetStoryStorageEntries(&stories);
    SetOpenStoryListEntries(&stories);
    stories.getRangeTypeSpec = &ReadRangeOfHandle<lc::TypeSpec, &GetRangeTypeSpec>;
    stories.getRangeParaSpec = &ReadRangeOfHandle<lc::ParaSpec, &GetRangeParaSpec>;
    stories.selectionDiffersFromStyle = &SelectionDiffersFromStyle;
    stories.getLayoutTypeSpec = &ReadLayoutSpec<lc::TypeSpec, &GetLayoutTypeSpec>;
    stories.getLayoutParaSpec = &ReadLayoutSpec<lc::ParaSpec, &GetLayoutParaSpec>;
    return RegisterServices(stories);
}
