#include "store/tests/ServiceDoubles.h"

#include "store/StoreDescription.h"
#include "store/TextSpecSizes.h"

#include <cstring>

namespace servicetest {

TextServices QuietText()
{
    TextServices t{};
    t.initDefaultSpecs = [](std::uint8_t* type, std::uint8_t* para, std::uint8_t* tab, bool) {
        std::memset(type, 0, kTypeSpecSize);
        std::memset(para, 0, kParaSpecSize);
        std::memset(tab, 0, kTabSpecSize);
    };
    return t;
}

ViewServices QuietView()
{
    ViewServices t{};
    t.viewHalfScale = [] { return std::int16_t{0}; };
    return t;
}

ShellServices QuietShell()
{
    ShellServices t{};
    t.errorAlert = [](std::int16_t) {};
    t.openProgressLevel = [](std::int16_t, std::int32_t) {};
    t.stepProgressTo = [](std::int32_t) {};
    t.setProgressFirstLine = [](const char*) {};
    t.closeProgressLevel = [] {};
    return t;
}

ToolsServices QuietTools()
{
    ToolsServices t{};
    t.toolState = [] { return std::int16_t{6}; };
    t.invalSegment = [](const SEGMENT*) {};
    t.invalLayerSegs = [](HSTORELIST, std::int32_t) {};
    t.invalPubView = [] {};
    t.drawSegHandles = [](const SEGMENT*, std::int16_t) {};
    t.markWrapAffectedBlocks = [](const SEGMENT*) {};
    t.recomputePageTextWrap = [] {};
    t.applyMasterWraps = [](std::int32_t, std::int32_t, std::uint16_t, const ShortRect*) {};
    t.getSegBounds = [](const SEGMENT*, ShortRect*) { return false; };
    t.resizePolygonBase = [](SEGMENT*, const ShortRect*) {};
    return t;
}

EditServices QuietEdit()
{
    EditServices t{};
    t.deselectLayerObjects = [](std::int32_t) {};
    t.selectLayerObjects = [](std::int32_t, std::int16_t) {};
    t.clipboardObjectList = [] { return HSTORELIST{0}; };
    t.clipboardContentList = [] { return HSTORELIST{0}; };
    return t;
}

PaletteServices QuietPalettes()
{
    PaletteServices t{};
    t.layerRowChanged = [](std::int32_t) {};
    t.layerRowInserted = [](std::int32_t) {};
    return t;
}

ColorServices QuietColor()
{
    ColorServices t{};
    t.rgbTo8Bit = [](std::uint8_t* out, std::uint16_t, std::uint16_t, std::uint16_t) {
        std::memset(out, 0, 4);
    };
    t.releaseGraphicColors = [](SEGMENT*) {};
    return t;
}

DialogsServices QuietDialogs()
{
    DialogsServices t{};
    t.convertPrintFields = [](std::uint8_t*) {};
    t.getTargetDeviceNames = [](DEFAULTSREC*) {};
    return t;
}

PostScriptServices QuietPostScript()
{
    PostScriptServices t{};
    t.getProcessInkDefaults = [](std::uint16_t* c, std::uint16_t* m, std::uint16_t* y,
                                 std::uint16_t* k) {
        *c = *m = *y = *k = 0;
        return lc::kNoErr;
    };
    return t;
}

ExchangeServices QuietExchange()
{
    ExchangeServices t{};
    t.convertImageFields = [](std::uint8_t*) {};
    t.setLinkConvertMode = [](std::uint16_t) {};
    t.convertLinkFields = [](std::uint8_t*) {};
    t.copyObjectPool = [](_FILESPEC*, _FILESPEC*) { return lc::kNoErr; };
    t.closeObjectPool = [](_FILESPEC*) { return lc::kNoErr; };
    t.finishPoolCopy = [](_FILESPEC*, _FILESPEC*) { return lc::kNoErr; };
    return t;
}

HyperlinkServices QuietHyperlinks()
{
    HyperlinkServices t{};
    t.deleteObjectHyperlink = [](SEGMENT*) {};
    return t;
}

ConvertServices QuietConvert()
{
    ConvertServices t{};
    t.convertFile = [](HSTORE, HSTORE) { return kErrCallbackInert; };
    return t;
}

FontMapServices QuietFontMap()
{
    FontMapServices t{};
    t.openContext = [](std::uint32_t*) { return lc::kErrRefused; };
    t.addFont = [](std::uint32_t, const char*, const std::uint8_t*) { return lc::kErrRefused; };
    t.mapFonts = [](std::uint32_t) { return lc::kErrRefused; };
    t.getMappedName = [](std::uint32_t, std::uint16_t, char*) { return lc::kErrRefused; };
    t.closeContext = [](std::uint32_t) {};
    return t;
}

void RegisterQuietServices()
{
    UnregisterAllServices();
    // Every table is complete, so none of these can be refused.
    lc::IgnoreCode(RegisterServices(QuietText()), "complete");
    lc::IgnoreCode(RegisterServices(QuietView()), "complete");
    lc::IgnoreCode(RegisterServices(QuietShell()), "complete");
    lc::IgnoreCode(RegisterServices(QuietTools()), "complete");
    lc::IgnoreCode(RegisterServices(QuietEdit()), "complete");
    lc::IgnoreCode(RegisterServices(QuietPalettes()), "complete");
    lc::IgnoreCode(RegisterServices(QuietColor()), "complete");
    lc::IgnoreCode(RegisterServices(QuietDialogs()), "complete");
    lc::IgnoreCode(RegisterServices(QuietPostScript()), "complete");
    lc::IgnoreCode(RegisterServices(QuietExchange()), "complete");
    lc::IgnoreCode(RegisterServices(QuietHyperlinks()), "complete");
    lc::IgnoreCode(RegisterServices(QuietConvert()), "complete");
    lc::IgnoreCode(RegisterServices(QuietFontMap()), "complete");
}

}  // namespace servicetest
