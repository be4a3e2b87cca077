/*
 * Builds service tables whose entries answer with fixed, harmless results, so that store code can
 * run in tests without the real providers. Some tables start empty and get every entry here as a
 * captureless lambda or a plain function; the others start from a neutral table and replace at
 * most one entry. RegisterQuietServices drops what was registered and registers one table of each
 * kind. The colour settings are the one piece of state kept here: the install entry writes them,
 * the flatten entry reads them, and RegisterQuietServices clears them.
 */
#include "store/tests/ServiceDoubles.h"

#include "foundation/Geometry.h"
#include "store/AppDefaults.h"
#include "store/NeutralServices.h"
#include "store/PageRecords.h"
#include "store/Segment.h"
#include "store/StoreDescription.h"
#include "store/TextSpecSizes.h"

#include "platform/memory/Memory.h"

#include <cstring>
#include <vector>

namespace servicetest {

namespace {

// The application's colour settings as the quiet colour table keeps them: the last flattened
// block installed.
std::vector<std::uint8_t>& KeptColorSettings()
{
    // Made on the first call and alive until the program ends, so the bytes outlast any table that
    // was registered and any single test.
    static std::vector<std::uint8_t> kept;
    return kept;
}

// Hands out a new handle on each call, filled with a copy of the kept bytes, so writing to the
// block does not change what is kept. The output is zeroed first and set again only after the copy
// is complete: on any failure past the null check the caller finds 0 there.
lc::ErrCode FlattenKeptColorSettings(HGLOBAL* block)
{
    if (!block)
        return lc::Fail(lc::kErrRefused);
    *block = 0;
    const std::vector<std::uint8_t>& kept = KeptColorSettings();
    HGLOBAL copy = 0;
    // With nothing kept this asks for a handle of zero bytes. That handle is still handed out with
    // kNoErr, and the lock and copy below are skipped.
    if (lc::ErrCode err = VMNewHandle(static_cast<std::uint32_t>(kept.size()), &copy);
        err != lc::kNoErr)
        return err;
    if (!kept.empty()) {
        void* to = nullptr;
        if (lc::ErrCode err = VMLockHandle(copy, &to); err != lc::kNoErr) {
            // Only this function knows the handle at this point, so it has to be released here or
            // it would leak. The caller gets the lock's error, not the result of the disposal.
            lc::IgnoreCode(VMDisposeHandle(copy), "never handed out");
            return err;
        }
        std::memcpy(to, kept.data(), kept.size());
        lc::IgnoreCode(VMUnlockHandle(copy), "locked above");
    }
    *block = copy;
    return lc::kNoErr;
}

// Replaces the kept block as a whole: after 12 bytes and then 4, only the 4 remain. A null pointer
// is accepted with size 0, which empties the settings, and refused with any other size, leaving
// the earlier block as it was.
lc::ErrCode KeepColorSettings(const std::uint8_t* data, std::uint32_t size)
{
    if (!data && size != 0)
        return lc::Fail(lc::kErrRefused);
    // With null data and size 0 both ends of the range are null, which C++ allows and treats as an
    // empty range.
    KeptColorSettings().assign(data, data + size);
    return lc::kNoErr;
}

}  // namespace

TextServices QuietText()
{
    // All entries start out null here, and registration refuses a table with a null entry. An
    // entry added to the struct therefore needs an assignment below as well, and the same goes for
    // the other tables built from an empty one.
    TextServices t{};
    // Writes the full fixed size of each spec, so the three buffers must be at least that long;
    // none of the pointers may be null.
    t.initDefaultSpecs = [](std::uint8_t* type, std::uint8_t* para, std::uint8_t* tab, bool) {
        std::memset(type, 0, kTypeSpecSize);
        std::memset(para, 0, kParaSpecSize);
        std::memset(tab, 0, kTabSpecSize);
    };
    // Not finding the style is no error: the code is kNoErr and the index -1 carries the answer,
    // so callers have to look at the index.
    t.findStyleByName = [](HSTORELIST, const char*, std::int32_t* index) {
        *index = -1;
        return lc::kNoErr;
    };
    t.clearNewStyleFlags = [](HSTORELIST) { return lc::kNoErr; };
    t.rebindStyleNameList = [](HSTORELIST) {};
    t.addNewStylesToNameList = [](HSTORELIST, HSTORELIST, std::uint16_t) { return lc::kNoErr; };
    // The words the type spec shares with the old style take the new style's.
    t.restyleTypeRun = [](std::uint8_t* spec, std::size_t size, const void* oldSpec,
                          const void* newSpec, const void*) {
        const auto* from = static_cast<const std::uint8_t*>(oldSpec);
        const auto* to = static_cast<const std::uint8_t*>(newSpec);
        // Compares two bytes at a time and leaves the first word alone. With size 7 it visits
        // offsets 2 and 4, and the odd last byte is never touched. If the old style holds 10 and
        // 12 there, the new one 20 and 22, and the spec 10 and 99, the spec ends up with 20 and
        // 99: a word that differs from the old style is kept as a local change.
        for (std::size_t w = 2; w + 1 < size; w += 2)
            if (std::memcmp(spec + w, from + w, 2) == 0)
                std::memcpy(spec + w, to + w, 2);
    };
    return t;
}

// Returned by value, as all these tables are, so a test can replace entries in its own copy
// without affecting the next caller.
ViewServices QuietView()
{
    return NeutralView();
}

ShellServices QuietShell()
{
    ShellServices t = NeutralShell();
    // The tests' publication is open in a window.
    t.countOpenPubs = [] { return std::int16_t{1}; };
    return t;
}

ToolsServices QuietTools()
{
    ToolsServices t = NeutralTools();
    // A publication is open and the pointer tool is current, whatever was set.
    t.toolState = [] { return std::int16_t{6}; };
    return t;
}

EditServices QuietEdit()
{
    return NeutralEdit();
}

PaletteServices QuietPalettes()
{
    PaletteServices t = NeutralPalettes();
    // Saves before it loads, because loading overwrites the current state: the other order would
    // store the entered document's state in the block of the one being left. Either block may be
    // null, which skips that half; passing the same block twice leaves the state as it was.
    t.switchDocumentState = [](std::int16_t, std::uint8_t* leave, const std::uint8_t* enter,
                               std::int16_t) {
        if (leave)
            SaveDocumentState(leave);
        if (enter)
            LoadDocumentState(enter);
    };
    return t;
}

ColorServices QuietColor()
{
    ColorServices t{};
    t.rgbTo8Bit = [](std::uint8_t* out, std::uint16_t, std::uint16_t, std::uint16_t) {
        std::memset(out, 0, 4);
    };
    t.releaseGraphicColors = [](SEGMENT*) {};
    t.addGraphicColors = [](const SEGMENT*) { return lc::kNoErr; };
    t.releaseEngineHandle = [](std::uint32_t, std::uint32_t) {};
    t.checkColorEngine = [] { return lc::kNoErr; };
    t.adoptEngineSettings = [] { return lc::kNoErr; };
    // These two entries work on the same kept bytes: what is installed through one comes back from
    // the other, which lets a test follow colour settings through a save and a load.
    t.flattenColorSettings = &FlattenKeptColorSettings;
    t.installColorSettings = &KeepColorSettings;
    t.mergeEngineInks = [](HSTORELIST) { return lc::kNoErr; };
    t.setColorEngineValue = [](std::uint8_t*, std::int16_t) { return lc::kNoErr; };
    t.duplicateColorArray = &BuildColorNameArray;
    t.reloadColorList = [](HSTORELIST) { return lc::kNoErr; };
    t.bindLayersPalette = [](HSTORE, std::int16_t) {};
    t.releaseCmsProfile = [](std::uint32_t) {};
    t.setCmsProfile = [](std::uint32_t) {};
    // A size of 0 agrees with the read entry below, which leaves its buffer untouched and still
    // reports success.
    t.cmsDataSize = [](std::uint32_t, std::uint32_t* size) {
        *size = 0;
        return lc::kNoErr;
    };
    t.readCmsData = [](std::uint32_t, std::uint8_t*, std::uint32_t) { return lc::kNoErr; };
    t.writeCmsData = [](const std::uint8_t*, std::uint32_t, std::uint32_t* handle) {
        *handle = 0;
        return lc::kNoErr;
    };
    t.releaseCmsData = [](std::uint32_t, std::uint32_t) {};
    t.getColorRGB = [](std::int16_t, std::int16_t, std::uint32_t* out) {
        *out = 0;
        return lc::kNoErr;
    };
    t.isColorOnOutput = [](const SEGMENT*, std::int16_t) { return std::int16_t{1}; };
    t.inkSetupTrapLimit = [] { return std::int32_t{0}; };
    // Refuses without writing to the output colour, so callers cannot count on its contents after
    // the error.
    t.loadOutputColor = [](std::int16_t, OutputColor*) { return lc::Fail(lc::kErrRefused); };
    t.getCmsState = [](std::int16_t* on) {
        *on = 0;
        return lc::kNoErr;
    };
    t.setCmsState = [](std::int16_t) { return lc::kNoErr; };
    t.checkColorName = [](char*, bool, bool) { return lc::kNoErr; };
    return t;
}

DialogsServices QuietDialogs()
{
    DialogsServices t{};
    t.convertPrintFields = [](std::uint8_t*) {};
    t.getTargetDeviceNames = [](DEFAULTSREC*) {};
    t.insertPopupItem = [](std::uint32_t, std::int16_t, std::int16_t, const char*) {};
    t.setPopupSel = [](std::uint32_t, std::int16_t, std::int16_t, std::int16_t) {};
    t.getPopupSel = [](std::uint32_t, std::int16_t) { return std::int16_t{0}; };
    t.openDefaultsFile = [](char*, std::size_t) { return lc::Fail(lc::kErrRefused); };
    t.createDefaultsFile = [](char*, std::size_t) { return lc::Fail(lc::kErrRefused); };
    t.runCommonFileDialog = [](HMODULE, HWND, CommonDialogHook, int, void*) {
        return std::intptr_t{0};
    };
    t.runAddWordDialog = [](char*, std::size_t, std::int16_t*, std::int32_t*) {
        return std::int16_t{2};
    };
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
    t.copyObjectData = [](HSTORE, std::int32_t, HSTORE, std::int32_t) { return lc::kNoErr; };
    t.writeTransferPool = [](const PUBCONTEXT&, const char*) { return lc::kNoErr; };
    t.readTransferPool = [](const char*, PUBCONTEXT*, const TransferObjectId*, std::size_t) {
        return lc::kNoErr;
    };
    // Value-initialises the whole table, so nothing from an earlier set of drawing procedures
    // stays in it.
    t.initSegDrawProcs = [](SegDrawProcTable* table, std::int16_t) { *table = {}; };
    t.setDrawArea = [](const ShortRect*) {};
    t.redrawSelectionFeedback = [](std::int16_t) {};
    t.readObjectPicture = [](const SEGMENT*, std::int32_t*, std::int32_t*,
                             std::vector<std::uint8_t>*) { return lc::kErrRefused; };
    t.placeFileByCommand = [](_FILESPEC*, std::int16_t, const std::int32_t*, std::uint8_t,
                              const char*, std::int16_t*) { return lc::kErrRefused; };
    t.fetchUrlByCommand = [](const char*, char*, std::size_t) { return lc::kErrRefused; };
    t.isOleServerMissing = [](HSTORE, const LINKREC&) { return false; };
    // Leaves an empty string for callers that print the name in spite of the false result. The
    // size check keeps it from writing into a buffer of length 0.
    t.oleUserType = [](HSTORE, const LINKREC&, char* out, std::size_t size) {
        if (size > 0)
            out[0] = '\0';
        return false;
    };
    t.oleObjectDataSize = [](const PUBCONTEXT*, std::int32_t) { return std::uint32_t{0}; };
    t.changeOleLinkSource = [](const PUBCONTEXT*, std::int32_t, const _FILESPEC&, bool) {
        return lc::kErrRefused;
    };
    return t;
}

HyperlinkServices QuietHyperlinks()
{
    return NeutralHyperlinks();
}

StoryServices QuietStories()
{
    return NeutralStories();
}

StoryEditorServices QuietStoryEditor()
{
    return NeutralStoryEditor();
}

ComposeServices QuietCompose()
{
    ComposeServices t = NeutralCompose();
    // Text blocks recompose, with nothing to lay out, so that placing and refitting go on.
    t.recomposeTextBlock = [](std::int32_t, std::int16_t, std::int16_t) { return lc::kNoErr; };
    return t;
}

LinkServices QuietLinks()
{
    return NeutralLinks();
}

PluginServices QuietPlugins()
{
    return NeutralPlugins();
}

PrintServices QuietPrint()
{
    PrintServices t{};
    // The output is set to 0 even though the call fails, so a caller that goes on to look at the
    // list does not read an uninitialised value.
    t.getPrinterList = [](std::uint32_t* list, std::int32_t) {
        *list = 0;
        return lc::kErrNoMemory;
    };
    t.buildPrinterMenuList = [](std::uint32_t, const PRINTERDEV*, std::uint32_t* strings,
                                std::int16_t* index) {
        *strings = 0;
        *index = 0;
        return lc::kErrNoMemory;
    };
    t.isPrinting = [] { return false; };
    t.chooseDefaultPrinter = [](PRINTERDEV* out) { *out = {}; };
    return t;
}

ConvertServices QuietConvert()
{
    return NeutralConvert();
}

FontMapServices QuietFontMap()
{
    return NeutralFontMap();
}

// Can be called again at any time, also in the middle of a test: whatever was registered before,
// including a test's own tables, is replaced. A test that watches entries must register its table
// after this call.
void RegisterQuietServices()
{
    UnregisterAllServices();
    // Unregistering does not reach these bytes. Without this line a block installed by one test
    // would be flattened in the next.
    KeptColorSettings().clear();
    // Every table is complete, so none of these can be refused.
    lc::IgnoreCode(RegisterServices(QuietText()), "complete");
    // The result is dropped, so a table that was refused would not show here; it would show as
    // entries in ListUnregisteredServices.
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
    lc::IgnoreCode(RegisterServices(QuietStories()), "complete");
    lc::IgnoreCode(RegisterServices(QuietStoryEditor()), "complete");
    lc::IgnoreCode(RegisterServices(QuietCompose()), "complete");
    lc::IgnoreCode(RegisterServices(QuietLinks()), "complete");
    lc::IgnoreCode(RegisterServices(QuietPlugins()), "complete");
    lc::IgnoreCode(RegisterServices(QuietPrint()), "complete");
    lc::IgnoreCode(RegisterServices(QuietFontMap()), "complete");
}

}  // namespace servicetest
