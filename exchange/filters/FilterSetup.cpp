/*
 * Opens the filter manager, registers the handlers and file types the program brings itself, and
 * keeps a list of the import filters. InitFilterManager runs the steps in order: open, options,
 * handlers, file types, component lists, finish, and last the list that ImportFilterList hands
 * out. The manager's handle, the list and its count are file-level state shared by these
 * functions. CloseFilterManager frees the list before it closes the manager, and pointers got from
 * ImportFilterList are dead from then on.
 */
#include "exchange/filters/FilterSetup.h"

#include "dialogs/SettingsStorage.h"
#include "exchange/filters/EpsImport.h"
#include "exchange/filters/FilterCallbacks.h"
#include "exchange/filters/ImageImport.h"
#include "exchange/filters/MetafileImport.h"
#include "exchange/filters/TextImport.h"
#include "foundation/ResourceStrings.h"
#include "platform/win/Files.h"

#include <cstring>
#include <string>

namespace {

using namespace lc::filtermgr;

constexpr std::uint16_t kNamedDataType = 10;
constexpr std::uint16_t kFileTypeFlags = 0x0121;

HFILTERMGR g_filterManager = 0;
// Allocated by the manager through AppMemAllocFunc, so it is freed with operation 2 of the same
// function.
void* g_importFilters = nullptr;
std::uint16_t g_importFilterCount = 0;

// The handlers that are not built yet: each answers its own refusal.
lc::ErrCode NotBuiltHandler(HTRANSFER, const char*, std::uint32_t, void*)
{
    return lc::Fail(kErrImportHandlerNotBuilt);
}
// FIXME(HTML Addition): the HTML handler calls an HTML Addition.
lc::ErrCode LCHTMLImportDH(HTRANSFER t, const char* p, std::uint32_t r, void* c)
{
    return NotBuiltHandler(t, p, r, c);
}
// The registered text export entry: a story is exported through FmRunExport with the story's
// own request and token handler (exchange/filters/TextExport), so a call through the
// registration, which carries no story, is refused.
lc::ErrCode LCTextExportDH(HTRANSFER t, const char* p, std::uint32_t r, void* c)
{
    return NotBuiltHandler(t, p, r, c);
}

std::string ProgramFolder()
{
    char path[1024] = {};
    const DWORD length = GetModuleFileNameA(0, path, sizeof path);
    std::string folder(path, length);
    // Cuts the path at its last slash: /opt/app/pub gives /opt/app. A path without a slash gives
    // ".", the current folder.
    const std::size_t slash = folder.rfind('/');
    return slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
}

}  // namespace

HFILTERMGR FilterManagerHandle()
{
    return g_filterManager;
}

void MakeFileTypeCode(std::uint16_t selector, FileTypeCode* code)
{
    *code = FileTypeCode{};
    // Indexed by selector, so the order and the null gaps at 7 to 9 matter: 6 is EPSF, 10 is ..CT.
    // The gaps and selectors above 12 leave the code zeroed, and the caller gets no error.
    static const char* const kCodes[] = {"PICT", ".WMF", "TIFF", "PNTG", ".PCX", ".BMP", "EPSF",
                                         nullptr, nullptr, nullptr, "..CT", "TP1 ", ".HTM"};
    // The range test has to come before the table is read. Four characters are copied, without a
    // terminator.
    if (selector < sizeof kCodes / sizeof kCodes[0] && kCodes[selector])
        std::memcpy(code->code, kCodes[selector], 4);
}

lc::ErrCode SetFilterManagerOptions(HFILTERMGR fm)
{
    if (lc::ErrCode err = FmSetOption(fm, kOptNativeExtension, 0, ".G60"); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = FmSetOption(fm, kOptSignatureList, 4); err != lc::kNoErr)
        return err;
    return FmSetOption(fm, kOptCompatibleList, 64);
}

lc::ErrCode RegisterBuiltInHandlers(HFILTERMGR fm)
{
    const struct {
        std::uint32_t kind;
        std::uint32_t direction;
        std::uint32_t id;
        DataHandler entry;
    } handlers[] = {
        {kKindText, kFmImport, kTextImportHandlerId, &LCTextImportDH},
        {kKindEps, kFmImport, kEpsImportHandlerId, &LCEPSImportDH},
        {kKindImage, kFmImport, kImageImportHandlerId, &LCImageImportDH},
        {kKindMetafile, kFmImport, kMetafileImportHandlerId, &LCWMFImportDH},
        {kKindText, kFmExport, 0, &LCTextExportDH},
    };
    // Stops at the first refusal. Handlers registered before it stay, while the converter and the
    // colour source below are then not set up.
    for (const auto& h : handlers)
        if (lc::ErrCode err = FmRegisterDataHandler(fm, h.kind, h.direction, h.id, h.entry);
            err != lc::kNoErr)
            return err;
    // The PostScript text an older publication kept becomes kept EPS data.
    FileTypeCode eps;
    // The converter is keyed by file type, not by handler kind, so it needs the EPSF code that
    // selector 6 gives.
    MakeFileTypeCode(6, &eps);
    if (lc::ErrCode err = FmRegisterDataConverter(fm, kImportByFileType, &eps, &EpsDataFromText);
        err != lc::kNoErr)
        return err;
    // Placed EPS graphics name their colours through their kept EPS data.
    InstallEpsColorSource();
    return lc::kNoErr;
}

lc::ErrCode RegisterBuiltInFileTypes(HFILTERMGR fm, StringLookup strings)
{
    // Names and extensions are string ids looked up through `strings`. An extension list ends at
    // its first 0; selector 12 fills all five places, so there the array's length ends the loop.
    const struct {
        std::uint16_t selector;
        std::uint32_t name;
        std::uint32_t extensions[5];
        DataHandler entry;
        std::uint32_t id;
    } types[] = {
        {2, 11101, {11102}, &LCImageImportDH, 2236828},
        {11, 11113, {11114}, &LCImageImportDH, 2236828},
        {3, 11103, {11104}, &LCImageImportDH, 2105753},
        {4, 11105, {11106, 11107}, &LCImageImportDH, 2105753},
        {5, 11108, {11109}, &LCImageImportDH, 2105753},
        {10, 11110, {11111, 11112}, &LCImageImportDH, 2236828},
        {12, 11116, {11117, 11118, 11119, 11120, 11121}, &LCHTMLImportDH, kHtmlImportHandlerId},
    };
    FileTypeRegistration registration;
    for (const auto& type : types) {
        char name[65] = {};
        if (strings(0, type.name, name, sizeof name) <= 0)
            return lc::Fail(lc::kErrRefused);
        for (const std::uint32_t extensionId : type.extensions) {
            if (extensionId == 0)
                break;
            char extension[6] = {};
            if (strings(0, extensionId, extension, sizeof extension) <= 0)
                return lc::Fail(lc::kErrRefused);
            // Each extension gets its own registration, begun from an empty record so that nothing
            // carries over from the last one. Selector 4, with 11106 and 11107, is registered
            // twice under one display name.
            registration = FileTypeRegistration{};
            registration.handlerKind = type.selector == 12 ? kKindHtml : kKindImage;
            registration.extension = extension;
            registration.displayName = name;
            registration.flags = kFileTypeFlags;
            registration.entry = type.entry;
            registration.handlerId = type.id;
            MakeFileTypeCode(type.selector, &registration.type);
            if (lc::ErrCode err = FmRegisterFileType(fm, registration); err != lc::kNoErr)
                return err;
        }
    }
    return lc::kNoErr;
}

lc::ErrCode LoadComponentList(HFILTERMGR fm, const char* name, std::uint16_t list)
{
    std::uint32_t handle = 0;
    const void* data = nullptr;
    if (lc::ErrCode err = lc::LoadNamedResData(kNamedDataType, name, &handle, &data);
        err != lc::kNoErr)
        return err;
    const DWORD size = lc::GetNamedResDataSize(kNamedDataType, name);
    std::uint16_t count = 0;
    const lc::ErrCode err = FmLoadComponentList(fm, list, data, size, &count);
    // The data has to stay loaded until the manager has read it. It is freed on failure too, which
    // is why err is returned only afterwards.
    lc::IgnoreCode(lc::FreeResData(handle), "always succeeds");
    return err;
}

lc::ErrCode BuildImportFilterList()
{
    // A list that exists is kept, so InitFilterManager clears the pointer before it calls this.
    if (g_importFilters)
        return lc::kNoErr;
    HSELECTION selection = 0;
    if (lc::ErrCode err = FmChooseFilters(g_filterManager, kSelectAllImport, &selection);
        err != lc::kNoErr)
        return err;
    void* block = nullptr;
    const lc::ErrCode err =
        FmListEntries(g_filterManager, kListReferences, selection, &AppMemAllocFunc, 0x7FFF, &block);
    // Released before err is looked at, so that success and failure both give the selection back.
    lc::IgnoreCode(FmReleaseSelection(selection), "made just above");
    if (err != lc::kNoErr)
        return err;
    g_importFilters = block;
    // The block begins with its 16-bit entry count.
    std::memcpy(&g_importFilterCount, block, sizeof g_importFilterCount);
    return lc::kNoErr;
}

const void* ImportFilterList(std::uint16_t* count)
{
    // The count is 0 and the list null until one is built, and again after CloseFilterManager.
    if (count)
        *count = g_importFilterCount;
    return g_importFilters;
}

lc::ErrCode InitFilterManager()
{
    // A second call with the manager open changes nothing.
    if (g_filterManager != 0)
        return lc::kNoErr;
    const std::string folder = ProgramFolder();
    if (lc::ErrCode err = OpenFilterManager(folder.c_str(), &ORRInfoProc, &g_filterManager);
        err != lc::kNoErr)
        return err;
    const HFILTERMGR fm = g_filterManager;
    // Each step runs only if the one before succeeded. A failure skips the rest of the
    // registration but does not end the function, and it is not in the return value, which tells
    // only of opening the manager and building the filter list.
    bool registered = SetFilterManagerOptions(fm) == lc::kNoErr;
    registered = registered && RegisterBuiltInHandlers(fm) == lc::kNoErr;
    registered = registered && RegisterBuiltInFileTypes(fm, &lc::GetResString) == lc::kNoErr;
    // Stays false when registration failed, so COMPATIBLE_FILTERS is still loaded then; only a
    // failed signature load skips it.
    bool signatureFailed = false;
    if (registered)
        signatureFailed = LoadComponentList(fm, "COMPONENT_SIGNATURE", kListSignature) != lc::kNoErr;
    if (!signatureFailed)
        lc::IgnoreCode(LoadComponentList(fm, "COMPATIBLE_FILTERS", kListCompatible),
                       "the compatible filters are a hint to the manager");
    lc::IgnoreCode(FmSetOption(fm, kOptAutoChoose, 0), "not looked at");
    if (registered)
        lc::IgnoreCode(FmFinishRegistration(fm), "not looked at");
    // BuildImportFilterList returns at once if this pointer is set, so it is cleared first.
    g_importFilters = nullptr;
    g_importFilterCount = 0;
    return BuildImportFilterList();
}

void CloseFilterManager()
{
    if (g_importFilters) {
        // Operation 2 also sets g_importFilters to null through the pointer it is given, so a
        // second close finds nothing to free.
        lc::IgnoreCode(AppMemAllocFunc(2, 0, 0, &g_importFilters), "freeing answers no error");
        g_importFilterCount = 0;
    }
    if (g_filterManager != 0)
        lc::IgnoreCode(FmClose(g_filterManager), "the end of the program");
    g_filterManager = 0;
}
