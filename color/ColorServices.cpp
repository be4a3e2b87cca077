/*
 * Connects the colour code to the rest of the program: RegisterColorServices fills one table of
 * functions and registers it, then registers the colour, layer, master and style palettes with
 * their panes. Most of the local functions adapt colour-engine calls to the table's plain types,
 * such as 32-bit handles and byte blocks. They share the engine's currently selected settings, so
 * those that select a publication's own settings to release something select the current ones
 * again before returning.
 */
#include "color/ColorServices.h"

#include "color/ColorComponents.h"
#include "color/ColorEngine.h"
#include "color/ColorConvert.h"
#include "color/ColorEdit.h"
#include "color/ColorList.h"
#include "color/GraphicColors.h"
#include "color/Inks.h"
#include "color/OutputColors.h"
#include "color/OutputHooks.h"
#include "color/ColorRecords.h"
#include "color/ColoursPalette.h"
#include "color/LayersList.h"
#include "color/LayersPane.h"
#include "color/MastersPalette.h"
#include "color/MastersPane.h"
#include "color/StylesPalette.h"
#include "color/StylesPane.h"
#include "color/ColoursPane.h"

#include "palettes/PaletteManager.h"
#include "palettes/PaletteRefresh.h"
#include "store/PageRecords.h"
#include "store/services/ColorServices.h"

#include "platform/base/ByteOrder.h"
#include "platform/memory/Memory.h"

#include <cstring>

namespace {

// A placed graphic's colours, through the colour interface the import code gives for it.
void ReleaseGraphicColors(SEGMENT* seg)
{
    lc::IgnoreCode(ReleaseSegmentColors(seg), "the object goes whatever its colours answer");
}

// An image's engine handle let go with its publication's settings selected.
void ReleaseEngineHandle(std::uint32_t handle, std::uint32_t profile)
{
    if (handle == 0)
        return;
    // A handle is let go under the settings it belongs to; profile 0 leaves the present selection
    // in place. The release goes ahead even when the selection fails.
    if (profile != 0)
        lc::IgnoreCode(CmsSelectSettings(profile), "settings gone take their handles along");
    CmsReleaseHandle(handle);
    lc::IgnoreCode(SelectCurrentCmsSettings(), "selected before");
}

// Only the code matters here: the engine counts as usable when current settings can be had, and
// the handle itself is dropped.
lc::ErrCode CheckColorEngine()
{
    HCMSSETTINGS settings = 0;
    return CurrentCmsSettings(&settings);
}

// The engine's own settings (its defaults) become the application's and the publication's.
lc::ErrCode AdoptEngineSettings()
{
    return InstallCmsSettings(nullptr, 0);
}

// Hands the caller a new block with the current settings in flat form. *block is zeroed first, so
// it is 0 when the settings cannot be had or flattened.
lc::ErrCode FlattenColorSettings(HGLOBAL* block)
{
    if (!block)
        return lc::Fail(lc::kErrRefused);
    *block = 0;
    HCMSSETTINGS settings = 0;
    if (lc::ErrCode err = CurrentCmsSettings(&settings); err != lc::kNoErr)
        return err;
    const void* data = nullptr;
    std::uint32_t size = 0;
    if (lc::ErrCode err = CmsFlattenSettings(settings, &data, &size); err != lc::kNoErr)
        return err;
    // The flat data belongs to the engine until CmsFreeFlatSettings, so it is copied first and
    // freed afterwards, whether or not the copy worked.
    const lc::ErrCode err = CopyToNewBlock(data, size, block);
    CmsFreeFlatSettings();
    return err;
}

// A null pointer with size 0 makes the same call as AdoptEngineSettings and so installs the
// engine's defaults.
lc::ErrCode InstallColorSettings(const std::uint8_t* data, std::uint32_t size)
{
    return InstallCmsSettings(data, size);
}

// A colour record given a new engine entry of its model and its derived values.
lc::ErrCode SetColorEngineValue(std::uint8_t* color, std::int16_t model)
{
    if (!color)
        return lc::Fail(lc::kErrRefused);
    // The range is checked while the model is still signed, so a negative value is refused before
    // the cast to unsigned in the comparison below.
    if (model < kCmsModelRgb || model > kCmsModelInkMix)
        return lc::Fail(kErrCmsUnknownModel);
    // `color` must point to a whole 210-byte record. The work is done on a copy, so a failed
    // conversion leaves the caller's bytes untouched.
    ColorRecord record;
    std::memcpy(&record, color, sizeof record);
    // The record numbers its models differently from the caller's argument, so its own is mapped
    // to the engine's kind first; a record of another model is refused, not converted.
    if (EngineModelKindOf(record.model) != static_cast<std::uint16_t>(model))
        return lc::Fail(kErrCmsUnknownModel);
    if (lc::ErrCode err = ConvertNewColor(&record, CurrentPub().inks); err != lc::kNoErr)
        return err;
    std::memcpy(color, &record, sizeof record);
    return lc::kNoErr;
}

// A publication's settings: one holder less when it goes; selected when it becomes current.
void ReleaseCmsProfile(std::uint32_t profile)
{
    if (profile != 0)
        lc::IgnoreCode(CmsDisposeSettings(profile), "settings the session no longer has");
}

// Profile 0, or one that cannot be selected, falls back to the current settings.
void SetCmsProfile(std::uint32_t profile)
{
    if (profile == 0 || CmsSelectSettings(profile) != lc::kNoErr)
        lc::IgnoreCode(SelectCurrentCmsSettings(), "the next conversion reports it");
}

// The colour-management data behind a colour's engine entry (its id at 170) with the selected
// settings: the entry's model kind (u16) and entry kind (u16). An id the settings do not know
// holds no data.
constexpr std::uint32_t kCmsDataSize = 4;
// Written as the second word of the data, so a stored entry reads as its model, then 2.
// WriteCmsData hands both words on to CmsCreateEntry.
constexpr std::uint16_t kColorEntryKind = 2;

// An unknown handle is no error here: it answers size 0 with kNoErr. WriteCmsData takes size 0
// back as handle 0, so a colour without an engine entry survives being saved and loaded.
lc::ErrCode CmsDataSize(std::uint32_t handle, std::uint32_t* size)
{
    if (!size)
        return lc::Fail(lc::kErrRefused);
    *size = 0;
    std::uint16_t model = 0;
    if (handle != 0 && CEEntryModel(GetCmsSession(), static_cast<std::int32_t>(handle), &model) ==
                           lc::kNoErr)
        *size = kCmsDataSize;
    return lc::kNoErr;
}

// Unlike CmsDataSize, this passes on the engine's error for an unknown handle, so ask for the size
// first and read only when it is not 0. A larger buffer is accepted, but only its first four bytes
// are written.
lc::ErrCode ReadCmsData(std::uint32_t handle, std::uint8_t* data, std::uint32_t size)
{
    if (!data || size < kCmsDataSize)
        return lc::Fail(lc::kErrRefused);
    std::uint16_t model = 0;
    if (lc::ErrCode err = CEEntryModel(GetCmsSession(), static_cast<std::int32_t>(handle), &model);
        err != lc::kNoErr)
        return err;
    lc::StoreLE16(data, model);
    lc::StoreLE16(data + 2, kColorEntryKind);
    return lc::kNoErr;
}

// Creates a new entry from stored data, so the handle it gives need not equal the one the data was
// read from. *handle is 0 on every failure after the argument check.
lc::ErrCode WriteCmsData(const std::uint8_t* data, std::uint32_t size, std::uint32_t* handle)
{
    if (!handle || (!data && size != 0))
        return lc::Fail(lc::kErrRefused);
    *handle = 0;
    if (size == 0)
        return lc::kNoErr;
    // Any length but 0 and 4 is taken as damage, which also keeps the two word reads below inside
    // the data.
    if (size != kCmsDataSize)
        return lc::Fail(kErrCmsSettingsDamaged);
    std::int32_t id = 0;
    if (lc::ErrCode err = CmsCreateEntry(lc::LoadLE16(data), lc::LoadLE16(data + 2), &id);
        err != lc::kNoErr)
        return err;
    *handle = static_cast<std::uint32_t>(id);
    return lc::kNoErr;
}

void ReleaseCmsData(std::uint32_t handle, std::uint32_t profile)
{
    if (handle == 0)
        return;
    // Entry ids are looked up in the selected settings, so the selection has to come before the
    // delete; otherwise the id would be sought among another publication's entries.
    SetCmsProfile(profile);
    lc::IgnoreCode(CEDeleteEntry(GetCmsSession(), static_cast<std::int32_t>(handle)),
                   "an entry the settings no longer have");
    lc::IgnoreCode(SelectCurrentCmsSettings(), "selected before");
}

// The layers palette's rows follow the layer list a publication (or the defaults) opened.
void BindLayersPalette(HSTORE store, std::int16_t layerListId)
{
    lc::IgnoreCode(ReloadLayerRows(store, layerListId), "the rows stay empty");
}

}  // namespace

// Stops at the first registration that fails and returns its code; what was registered before it
// stays registered. The service table goes first, ahead of the palettes and panes.
lc::ErrCode RegisterColorServices()
{
    // Zeroed, so a slot not filled below is null.
    ColorServices table{};
    table.rgbTo8Bit = &RgbTo8Bit;
    table.releaseGraphicColors = &ReleaseGraphicColors;
    table.addGraphicColors = &AddSegmentColors;
    table.releaseEngineHandle = &ReleaseEngineHandle;
    table.checkColorEngine = &CheckColorEngine;
    table.adoptEngineSettings = &AdoptEngineSettings;
    table.flattenColorSettings = &FlattenColorSettings;
    table.installColorSettings = &InstallColorSettings;
    table.mergeEngineInks = &MergeEngineInks;
    table.setColorEngineValue = &SetColorEngineValue;
    table.duplicateColorArray = &DuplicateColorArray;
    table.reloadColorList = &::ReloadColorList;
    table.bindLayersPalette = &BindLayersPalette;
    table.releaseCmsProfile = &ReleaseCmsProfile;
    table.setCmsProfile = &SetCmsProfile;
    table.cmsDataSize = &CmsDataSize;
    table.readCmsData = &ReadCmsData;
    table.writeCmsData = &WriteCmsData;
    table.releaseCmsData = &ReleaseCmsData;
    // The tint is a percentage; the values above 99 (61166 among them) mean full strength.
    table.getColorRGB = [](std::int16_t colorIndex, std::int16_t tint, std::uint32_t* out) {
        // The cast undoes the sign of the 16-bit parameter: 61166 arrives as -4370 and becomes
        // 61166 again, which counts as full strength and not as a negative tint.
        return GetColorRGB(colorIndex, static_cast<std::uint16_t>(tint), out);
    };
    // Answers 1 for every colour, whatever the graphic or index.
    table.isColorOnOutput = [](const SEGMENT*, std::int16_t) { return std::int16_t{1}; };
    // The ink settings are loaded afresh on each call, so a change to them shows at the next
    // query.
    table.inkSetupTrapLimit = [] {
        InkSettings settings;
        OutputHooks().loadInkSettings(&settings);
        return settings.values[2];
    };
    // The colour list is looked up when the service is called, not when it is registered, so it
    // follows the current publication. That list has to be open at the time, as OpenColorArrays
    // leaves it.
    table.loadOutputColor = [](std::int16_t colorIndex, OutputColor* out) {
        return LoadOutputColor(CurrentPub().colors, colorIndex, out);
    };
    table.getCmsState = &CmsGetState;
    table.setCmsState = &CmsSetState;
    table.checkColorName = [](char* name, bool trim, bool replaceBad) {
        return ValidateColorName(name, trim, replaceBad, nullptr);
    };
    if (lc::ErrCode err = RegisterServices(table); err != lc::kNoErr)
        return err;
    // The colours palette: its rows, its pane and its step of the palettes' refresh.
    if (lc::ErrCode err = RegisterColoursPalette(); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = RegisterPaneFactory(kColorsPane, &MakeColoursPane); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = RegisterLayersList(); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = RegisterPaneFactory(kLayersPane, &MakeLayersPane); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = RegisterMastersPalette(); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = RegisterStylesPalette(); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = RegisterPaneFactory(kStylesPane, &MakeStylesPane); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = RegisterPaneFactory(kMastersPane, &MakeMastersPane); err != lc::kNoErr)
        return err;
    // Comes last, so the refresh step exists only once the palettes and panes above are
    // registered; its code is the result of the whole function.
    return RegisterPaletteRefresh(PaletteRefreshStep::Colors,
                                  [] { SyncColorsPaletteToSelection(0); });
}
