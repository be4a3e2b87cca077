#include "store/PageRecords.h"

CurrentPubGlobals* GetCurrentPubGlobals()
{
    static CurrentPubGlobals globals{};
    return &globals;
}
