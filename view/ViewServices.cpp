// The page display's entries of the view table (ViewServices.h).
#include "view/ViewServices.h"

#include "view/DeviceContexts.h"
#include "view/TargetDevice.h"

#include "store/NeutralServices.h"
#include "store/Services.h"

lc::ErrCode RegisterViewServices()
{
    ViewServices table{};
    const ViewServices* registered = nullptr;
    if (GetServices(&registered) == lc::kNoErr)
        table = *registered;
    else
        table = NeutralView();
    table.getDeviceIC = [](const char* device, const char* driver, const char* port) {
        return GetDeviceIC(device, driver, port);
    };
    table.releaseDeviceIC = [](HDC ic) { ReleaseDeviceIC(ic); };
    table.openDisplayDevice = [] { OpenDisplayDevice(); };
    table.closeTargetDevice = [] { CloseTargetIC(); };
    return RegisterServices(table);
}
