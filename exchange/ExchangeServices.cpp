#include "exchange/ExchangeServices.h"

#include "exchange/ByteOrderFields.h"
#include "exchange/SegDrawProcs.h"
#include "exchange/SelectionFeedback.h"
#include "exchange/links/LinkTable.h"
#include "exchange/ole/ObjectPool.h"

#include "store/services/ExchangeServices.h"

lc::ErrCode RegisterExchangeServices()
{
    ExchangeServices table{};
    table.convertImageFields = &ConvertImageFields;
    table.setLinkConvertMode = &SetLinkConvertMode;
    table.convertLinkFields = &ConvertLinkFields;
    table.copyObjectPool = &CopyPubObjectPool;
    table.closeObjectPool = &ClosePubObjectPool;
    table.finishPoolCopy = &CopyRootElements;
    table.initSegDrawProcs = &InitSegDrawProcs;
    table.setDrawArea = &SetFeedbackDrawArea;
    table.redrawSelectionFeedback = &RedrawSelectionFeedback;
    // The embedded-object code above gives objects their pictures when it is built in.
    table.readObjectPicture = [](const SEGMENT*, std::int32_t*, std::int32_t*,
                                 std::vector<std::uint8_t>*) { return lc::kErrRefused; };
    table.copyObjectData = [](HSTORE, std::int32_t, HSTORE, std::int32_t) {
        return lc::Fail(kErrServiceMissing);
    };
    table.writeTransferPool = [](const PUBCONTEXT&, const char*) {
        return lc::Fail(kErrServiceMissing);
    };
    table.readTransferPool = [](const char*, PUBCONTEXT*, const TransferObjectId*, std::size_t) {
        return lc::Fail(kErrServiceMissing);
    };
    // The place code above (exchange/place) gives scripts their place when it is built in.
    table.placeFileByCommand = [](_FILESPEC*, std::int16_t, const std::int32_t*, std::uint8_t,
                                  const char*, std::int16_t*) { return lc::Fail(kErrServiceMissing); };
    // The shell gives scripts their downloads when it has a web client.
    table.fetchUrlByCommand = [](const char*, char*, std::size_t) {
        return lc::Fail(kErrServiceMissing);
    };
    // The embedded-object code above answers for its servers when it is built in.
    table.isOleServerMissing = [](HSTORE, const LINKREC&) { return false; };
    table.oleUserType = [](HSTORE, const LINKREC&, char* out, std::size_t size) {
        if (size > 0)
            out[0] = '\0';
        return false;
    };
    table.oleObjectDataSize = [](const PUBCONTEXT*, std::int32_t) { return std::uint32_t{0}; };
    table.changeOleLinkSource = [](const PUBCONTEXT*, std::int32_t, const _FILESPEC&, bool) {
        return lc::Fail(kErrServiceMissing);
    };
    if (lc::ErrCode err = RegisterServices(table); err != lc::kNoErr)
        return err;
    return RegisterLinkServices();
}
