#include "exchange/ExchangeServices.h"

#include "exchange/ByteOrderFields.h"
#include "exchange/SegDrawProcs.h"
#include "exchange/SelectionFeedback.h"
#include "exchange/links/LinkTable.h"

#include "store/services/ExchangeServices.h"

namespace {

// FIXME: the embedded-object pool comes with OLE objects, which are not built yet. Until then
// no publication file holds a pool, so a store copy has nothing to carry and these succeed
// without touching either file.
lc::ErrCode CopyObjectPool(_FILESPEC*, _FILESPEC*)
{
    return lc::kNoErr;
}

lc::ErrCode CloseObjectPool(_FILESPEC*)
{
    return lc::kNoErr;
}

lc::ErrCode FinishPoolCopy(_FILESPEC*, _FILESPEC*)
{
    return lc::kNoErr;
}

}  // namespace

lc::ErrCode RegisterExchangeServices()
{
    ExchangeServices table{};
    table.convertImageFields = &ConvertImageFields;
    table.setLinkConvertMode = &SetLinkConvertMode;
    table.convertLinkFields = &ConvertLinkFields;
    table.copyObjectPool = &CopyObjectPool;
    table.closeObjectPool = &CloseObjectPool;
    table.finishPoolCopy = &FinishPoolCopy;
    table.initSegDrawProcs = &InitSegDrawProcs;
    table.setDrawArea = &SetFeedbackDrawArea;
    table.redrawSelectionFeedback = &RedrawSelectionFeedback;
    if (lc::ErrCode err = RegisterServices(table); err != lc::kNoErr)
        return err;
    return RegisterLinkServices();
}
