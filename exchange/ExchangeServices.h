// The exchange folder's table of the services the publication store asks of it (the exchange
// table of store/Services.h): the placed-image and link fields of records read from the other
// byte order, and the embedded-object pool a store copy carries.
#pragma once

#include "platform/base/ErrCode.h"

// Registers the table. Called once at start-up; answers the registration's code.
[[nodiscard]] lc::ErrCode RegisterExchangeServices();
