// Runs the byte-order translation over a fuzzed run of records of a fuzzed type, as the store
// library hands it runs read from a file of the other platform. No input may make it read or
// write outside the run; the record types that convert back to their bytes must do so; a type
// without a converter must come out untouched.
//
// Input: byte 0 the record type, byte 1 how the font mapping behaves (below), the rest the
// records: as many whole records of the type's size as it holds (a type outside the
// publication catalogue counts one byte a record). The run is copied into a buffer of exactly
// its size, so the sanitizers see any access past it.
//
// The owners of the fields the translation hands over are stand-ins that read and write every
// byte of the record they are given (each byte inverted, which is its own inverse), so a
// record handed over at the wrong place or with the wrong size reaches past the run. The font
// mapping stand-in fails at the step byte 1 names and hands back names taken from the input,
// terminated or not.
#include "store/TranslateRecord.h"

#include "store/DefaultsRecord.h"
#include "store/fuzz/FuzzColorServices.h"
#include "store/services/ColorServices.h"
#include "store/services/DialogsServices.h"
#include "store/services/ExchangeServices.h"
#include "store/services/FontMapServices.h"
#include "store/services/ViewServices.h"
#include "store/StoreDescription.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

// The sizes of the records the translation converts: the extended publication catalogue.
struct Catalogue {
    std::uint16_t sizes[256] = {};
    Catalogue()
    {
        STOREDESC desc{};
        Check(InitStoreDesc(&desc, false, true) == lc::kNoErr);
        for (std::uint8_t i = 0; i < desc.typeCount; ++i)
            sizes[kFirstRecordType + i] = desc.types[i].recordSize;
        FreeStoreDesc(&desc);
    }
    std::size_t SizeOf(std::uint8_t type) const { return sizes[type] ? sizes[type] : 1; }
};

const Catalogue& TheCatalogue()
{
    static const Catalogue catalogue;
    return catalogue;
}

template <std::size_t Size>
void InvertRecord(std::uint8_t* record)
{
    for (std::size_t i = 0; i < Size; ++i)
        record[i] = static_cast<std::uint8_t>(~record[i]);
}

// The font mapping's behaviour for one input, and the names it hands back.
struct FontMapState {
    std::uint8_t failAt = 0;   // 1 open, 2 add, 3 map, 4 read back; anything else: no failure
    std::uint16_t added = 0;
    const std::uint8_t* names = nullptr;   // kFontMapNameSize bytes a name, from the input
    std::size_t nameCount = 0;
};

FontMapState& FontMap()
{
    static FontMapState state;
    return state;
}

void RegisterStandIns()
{
    const ColorServices color = FuzzColorServices();
    DialogsServices dialogs{};
    dialogs.convertPrintFields = &InvertRecord<kDefaultsRecordSize>;
    dialogs.getTargetDeviceNames = [](DEFAULTSREC*) {};
    dialogs.insertPopupItem = [](std::uint32_t, std::int16_t, std::int16_t, const char*) {};
    dialogs.setPopupSel = [](std::uint32_t, std::int16_t, std::int16_t, std::int16_t) {};
    dialogs.getPopupSel = [](std::uint32_t, std::int16_t) { return std::int16_t{0}; };
    dialogs.openDefaultsFile = [](char*, std::size_t) { return lc::kErrRefused; };
    dialogs.createDefaultsFile = [](char*, std::size_t) { return lc::kErrRefused; };
    dialogs.runCommonFileDialog = [](HMODULE, HWND, CommonDialogHook, int, void*) {
        return std::intptr_t{0};
    };
    dialogs.runAddWordDialog = [](char*, std::size_t, std::int16_t*, std::int32_t*) {
        return std::int16_t{2};
    };
    ExchangeServices exchange{};
    exchange.convertImageFields = &InvertRecord<52>;
    exchange.setLinkConvertMode = [](std::uint16_t) {};
    exchange.convertLinkFields = &InvertRecord<332>;
    exchange.copyObjectPool = [](_FILESPEC*, _FILESPEC*) { return lc::kNoErr; };
    exchange.closeObjectPool = [](_FILESPEC*) { return lc::kNoErr; };
    exchange.finishPoolCopy = [](_FILESPEC*, _FILESPEC*) { return lc::kNoErr; };
    exchange.copyObjectData = [](HSTORE, std::int32_t, HSTORE, std::int32_t) { return lc::kNoErr; };
    exchange.writeTransferPool = [](const PUBCONTEXT&, const char*) { return lc::kNoErr; };
    exchange.readTransferPool = [](const char*, PUBCONTEXT*, const TransferObjectId*, std::size_t) {
        return lc::kNoErr;
    };
    exchange.initSegDrawProcs = [](SegDrawProcTable* table, std::int16_t) { *table = {}; };
    exchange.setDrawArea = [](const ShortRect*) {};
    exchange.redrawSelectionFeedback = [](std::int16_t) {};
    exchange.readObjectPicture = [](const SEGMENT*, std::int32_t*, std::int32_t*,
                                    std::vector<std::uint8_t>*) { return lc::kErrRefused; };
    exchange.placeFileByCommand = [](_FILESPEC*, std::int16_t, const std::int32_t*, std::uint8_t,
                                     const char*, std::int16_t*) { return lc::kErrRefused; };
    exchange.fetchUrlByCommand = [](const char*, char*, std::size_t) { return lc::kErrRefused; };
    exchange.isOleServerMissing = [](HSTORE, const LINKREC&) { return false; };
    exchange.oleUserType = [](HSTORE, const LINKREC&, char*, std::size_t) { return false; };
    exchange.oleObjectDataSize = [](const PUBCONTEXT*, std::int32_t) { return std::uint32_t{0}; };
    exchange.changeOleLinkSource = [](const PUBCONTEXT*, std::int32_t, const _FILESPEC&, bool) {
        return lc::kErrRefused;
    };
    FontMapServices fontMap{};
    fontMap.openContext = [](std::uint32_t* context) {
        FontMap().added = 0;
        *context = 7;
        return FontMap().failAt == 1 ? lc::kErrRefused : lc::kNoErr;
    };
    fontMap.addFont = [](std::uint32_t, const char* name, const std::uint8_t* attributes) {
        // The name is a terminated copy; the four attribute bytes follow it in the record.
        Check(std::strlen(name) < kFontMapNameSize + 1);
        volatile std::uint8_t touched = attributes[0] ^ attributes[3];
        static_cast<void>(touched);
        ++FontMap().added;
        return FontMap().failAt == 2 ? lc::kErrRefused : lc::kNoErr;
    };
    fontMap.mapFonts = [](std::uint32_t) {
        return FontMap().failAt == 3 ? lc::kErrRefused : lc::kNoErr;
    };
    fontMap.getMappedName = [](std::uint32_t, std::uint16_t index, char* name) {
        Check(index < FontMap().added);
        if (FontMap().failAt == 4)
            return lc::kErrRefused;
        std::memset(name, 'M', kFontMapNameSize);   // unterminated unless the input ends it
        if (FontMap().nameCount > 0) {
            const std::uint8_t* from =
                FontMap().names + (index % FontMap().nameCount) * kFontMapNameSize;
            std::memcpy(name, from, kFontMapNameSize);
        }
        return lc::kNoErr;
    };
    fontMap.closeContext = [](std::uint32_t context) { Check(context == 7); };
    Check(RegisterServices(color) == lc::kNoErr);
    Check(RegisterServices(dialogs) == lc::kNoErr);
    Check(RegisterServices(exchange) == lc::kNoErr);
    Check(RegisterServices(fontMap) == lc::kNoErr);
}

// Types whose translation, given owners that are their own inverse, is its own inverse.
bool TranslatesBack(std::uint8_t type)
{
    constexpr std::uint8_t kTypes[] = {5,  6,  7,  11, 12, 16, 17, 18, 20, 24, 25, 27,
                                       28, 32, 33, 37, 40, 41, 44, 47, 48, 50, 51, 52};
    return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

// Types the translation leaves as they are.
bool LeftAlone(std::uint8_t type)
{
    constexpr std::uint8_t kTypes[] = {4,  8,  10, 13, 14, 15, 22, 23,
                                       29, 34, 35, 36, 38, 39, 42, 43, 46};
    return type > 52 || type < 4 ||
           std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool registered = [] {
        RegisterStandIns();
        return true;
    }();
    static_cast<void>(registered);
    if (size < 2)
        return 0;
    const std::uint8_t type = data[0];
    FontMap().failAt = data[1];
    const std::uint8_t* body = data + 2;
    const std::size_t bodySize = size - 2;

    // The count is bounded by what the input holds and by the callback's 16-bit count, before
    // anything is allocated.
    const std::size_t recordSize = TheCatalogue().SizeOf(type);
    const std::size_t count = std::min<std::size_t>(bodySize / recordSize, 0xFFFF);
    if (count == 0)
        return 0;
    const std::size_t runSize = count * recordSize;
    const std::vector<std::uint8_t> original(body, body + runSize);
    FontMap().names = body + runSize;
    FontMap().nameCount = (bodySize - runSize) / kFontMapNameSize;

    std::vector<std::uint8_t> run = original;
    Check(TranslateRecord(type, run.data(), static_cast<std::uint16_t>(count)) == 0);
    if (LeftAlone(type))
        Check(run == original);
    if (TranslatesBack(type)) {
        Check(TranslateRecord(type, run.data(), static_cast<std::uint16_t>(count)) == 0);
        Check(run == original);
    }
    return 0;
}
