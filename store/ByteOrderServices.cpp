// The registered byte-order hooks live in one function-local record: registration copies a
// table in, and every caller reads the copy, so a subsystem's table may be a temporary.
#include "store/ByteOrderServices.h"

namespace {

// The two flags say whether a table is held, because the tables are stored by value and have no
// null state; the two single hooks use null itself for that.
struct RegisteredHooks {
    RgbTo8BitProc rgbTo8Bit = nullptr;
    RecordFieldsProc printFields = nullptr;
    bool hasExchange = false;
    ExchangeByteOrderHooks exchange{};
    bool hasFontMap = false;
    FontMapHooks fontMap{};
};

// The record is built on the first call, so a registration made during another file's static
// initialisation already finds it constructed.
RegisteredHooks& Hooks()
{
    static RegisteredHooks hooks;
    return hooks;
}

}  // namespace

void RegisterRgbTo8BitHook(RgbTo8BitProc reduce)
{
    Hooks().rgbTo8Bit = reduce;
}

RgbTo8BitProc GetRgbTo8BitHook()
{
    return Hooks().rgbTo8Bit;
}

void RegisterPrintFieldsHook(RecordFieldsProc convert)
{
    Hooks().printFields = convert;
}

RecordFieldsProc GetPrintFieldsHook()
{
    return Hooks().printFields;
}

lc::ErrCode RegisterExchangeByteOrderHooks(const ExchangeByteOrderHooks* hooks)
{
    if (!hooks) {
        Hooks().hasExchange = false;
        Hooks().exchange = {};
        return lc::kNoErr;
    }
    // Checking all entries here lets code that gets a table call them without testing each for
    // null.
    if (!hooks->convertImageFields || !hooks->setLinkConvertMode || !hooks->convertLinkFields)
        return lc::Fail(lc::kErrRefused);
    Hooks().exchange = *hooks;
    Hooks().hasExchange = true;
    return lc::kNoErr;
}

const ExchangeByteOrderHooks* GetExchangeByteOrderHooks()
{
    // The pointer leads into the shared record, so a later registration changes the table under a
    // caller that kept it.
    return Hooks().hasExchange ? &Hooks().exchange : nullptr;
}

lc::ErrCode RegisterFontMapHooks(const FontMapHooks* hooks)
{
    if (!hooks) {
        Hooks().hasFontMap = false;
        Hooks().fontMap = {};
        return lc::kNoErr;
    }
    if (!hooks->openContext || !hooks->addFont || !hooks->mapFonts || !hooks->getMappedName ||
        !hooks->closeContext)
        return lc::Fail(lc::kErrRefused);
    // The copy is made only after the check above, so a refused table cannot leave a half-replaced
    // one behind.
    Hooks().fontMap = *hooks;
    Hooks().hasFontMap = true;
    return lc::kNoErr;
}

const FontMapHooks* GetFontMapHooks()
{
    return Hooks().hasFontMap ? &Hooks().fontMap : nullptr;
}
