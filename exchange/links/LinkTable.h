// The links entries of the service table the publication store asks of exchange/
// (store/services/LinkServices.h): link records made and deleted for the objects the store
// creates and frees. The checks of the links manager stay neutral until it is built.
#pragma once

#include "platform/base/ErrCode.h"

[[nodiscard]] lc::ErrCode RegisterLinkServices();
