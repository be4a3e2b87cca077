// The delete and the close keep one set of rules with the point-list code's, which has
// callers all over the folder: the rules live there, and the release of a locked element
// before the close is the one step added here.
#include "store/StoreLists.h"

#include "store/PointLists.h"

lc::ErrCode NewStoreList(HSTORE store, std::uint8_t recordType, std::int16_t* id)
{
    return FSNewList(store, recordType, id);
}

lc::ErrCode DeleteStoreList(HSTORE store, std::int16_t* id)
{
    return DeleteListById(store, id);
}

lc::ErrCode OpenStoreList(HSTORE store, std::int16_t id, std::int16_t mode, HSTORELIST* list)
{
    if (!list)
        return lc::Fail(lc::kErrRefused);
    *list = 0;
    return FSOpenList(store, id, mode, list);
}

lc::ErrCode CloseStoreList(HSTORELIST* list)
{
    if (!list)
        return lc::Fail(lc::kErrRefused);
    if (*list != 0 && (FSGetListFlags(*list) & kListLocked) != 0)
        lc::IgnoreCode(FSReleaseElement(*list), "the close that follows answers for the handle");
    return CloseListHandle(list);
}
