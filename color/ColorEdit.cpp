#include "color/ColorEdit.h"

lc::ErrCode RunColourCommand(int, std::int32_t, bool)
{
    return lc::kNoErr;
}
