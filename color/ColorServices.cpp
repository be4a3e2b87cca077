#include "color/ColorServices.h"

#include "color/ColorComponents.h"
#include "color/ColorConvert.h"
#include "color/ColorList.h"
#include "color/ColorRecords.h"

#include "store/services/ColorServices.h"

#include "platform/memory/Memory.h"

#include <cstring>

namespace {

// FIXME: a placed graphic's colours are released by name (ReleaseNamedColorUse) once the
// colour names a graphic holds can be read; until then placing a graphic counts no use of a
// colour, so there is nothing to release.
void ReleaseGraphicColors(SEGMENT*) {}

// FIXME: the colour-engine context is not built yet, so no image holds an engine handle (the
// fields stay 0) and there is nothing to release.
void ReleaseEngineHandle(std::uint32_t, std::uint32_t) {}

// FIXME: the colour engine's session (platform/colorengine) is not opened by this folder yet.
// Until it is, the engine counts as usable and changes nothing: its settings are the block
// last installed, kept as it stands (empty at first), it has no inks of its own, gives no
// colour an engine value and holds no profiles.
HGLOBAL& KeptColorSettings()
{
    static HGLOBAL kept = 0;
    return kept;
}

lc::ErrCode CopyToNewBlock(const void* data, std::uint32_t size, HGLOBAL* block)
{
    HGLOBAL copy = 0;
    if (lc::ErrCode err = VMNewHandle(size, &copy); err != lc::kNoErr)
        return err;
    if (size != 0) {
        void* to = nullptr;
        if (lc::ErrCode err = VMLockHandle(copy, &to); err != lc::kNoErr) {
            lc::IgnoreCode(VMDisposeHandle(copy), "never handed out");
            return err;
        }
        std::memcpy(to, data, size);
        lc::IgnoreCode(VMUnlockHandle(copy), "locked above");
    }
    *block = copy;
    return lc::kNoErr;
}

lc::ErrCode CheckColorEngine()
{
    return lc::kNoErr;
}

lc::ErrCode AdoptEngineSettings()
{
    return lc::kNoErr;
}

lc::ErrCode FlattenColorSettings(HGLOBAL* block)
{
    if (!block)
        return lc::Fail(lc::kErrRefused);
    *block = 0;
    const HGLOBAL kept = KeptColorSettings();
    if (!kept)
        return CopyToNewBlock(nullptr, 0, block);
    void* data = nullptr;
    if (lc::ErrCode err = VMLockHandle(kept, &data); err != lc::kNoErr)
        return err;
    const lc::ErrCode err = CopyToNewBlock(data, VMGetHandleSize(kept), block);
    lc::IgnoreCode(VMUnlockHandle(kept), "locked above");
    return err;
}

lc::ErrCode InstallColorSettings(const std::uint8_t* data, std::uint32_t size)
{
    if (!data && size != 0)
        return lc::Fail(lc::kErrRefused);
    HGLOBAL copy = 0;
    if (lc::ErrCode err = CopyToNewBlock(data, size, &copy); err != lc::kNoErr)
        return err;
    if (KeptColorSettings())
        lc::IgnoreCode(VMDisposeHandle(KeptColorSettings()), "replaced, never locked");
    KeptColorSettings() = copy;
    return lc::kNoErr;
}

lc::ErrCode MergeEngineInks(HSTORELIST)
{
    return lc::kNoErr;
}

lc::ErrCode SetColorEngineValue(std::uint8_t*, std::int16_t)
{
    return lc::kNoErr;
}

void ReleaseCmsProfile(std::uint32_t) {}
void SetCmsProfile(std::uint32_t) {}

// Without the engine no colour holds colour-management data: every handle has none.
lc::ErrCode CmsDataSize(std::uint32_t, std::uint32_t* size)
{
    if (size)
        *size = 0;
    return lc::kNoErr;
}
lc::ErrCode ReadCmsData(std::uint32_t, std::uint8_t*, std::uint32_t) { return lc::kNoErr; }
lc::ErrCode WriteCmsData(const std::uint8_t*, std::uint32_t, std::uint32_t* handle)
{
    if (handle)
        *handle = 0;
    return lc::kNoErr;
}
void ReleaseCmsData(std::uint32_t, std::uint32_t) {}

// FIXME: the colours palette and the layers palette live in palettes/, which does not bind
// lists yet: there is nothing to show them in.
lc::ErrCode ReloadColorList(HSTORELIST)
{
    return lc::kNoErr;
}

void BindLayersPalette(HSTORE, std::int16_t) {}

}  // namespace

lc::ErrCode RegisterColorServices()
{
    ColorServices table{};
    table.rgbTo8Bit = &RgbTo8Bit;
    table.releaseGraphicColors = &ReleaseGraphicColors;
    table.releaseEngineHandle = &ReleaseEngineHandle;
    table.checkColorEngine = &CheckColorEngine;
    table.adoptEngineSettings = &AdoptEngineSettings;
    table.flattenColorSettings = &FlattenColorSettings;
    table.installColorSettings = &InstallColorSettings;
    table.mergeEngineInks = &MergeEngineInks;
    table.setColorEngineValue = &SetColorEngineValue;
    table.duplicateColorArray = &DuplicateColorArray;
    table.reloadColorList = &ReloadColorList;
    table.bindLayersPalette = &BindLayersPalette;
    table.releaseCmsProfile = &ReleaseCmsProfile;
    table.setCmsProfile = &SetCmsProfile;
    table.cmsDataSize = &CmsDataSize;
    table.readCmsData = &ReadCmsData;
    table.writeCmsData = &WriteCmsData;
    table.releaseCmsData = &ReleaseCmsData;
    // The tint is a percentage; the values above 99 (61166 among them) mean full strength.
    table.getColorRGB = [](std::int16_t colorIndex, std::int16_t tint, std::uint32_t* out) {
        return GetColorRGB(colorIndex, static_cast<std::uint16_t>(tint), out);
    };
    table.isColorOnOutput = [](const SEGMENT*, std::int16_t) { return std::int16_t{1}; };
    table.inkSetupTrapLimit = [] { return std::int32_t{0}; };
    return RegisterServices(table);
}
