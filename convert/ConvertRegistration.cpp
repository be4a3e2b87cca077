#include "convert/ConvertDriver.h"

#include "store/NeutralServices.h"
#include "store/services/ConvertServices.h"

lc::ErrCode RegisterConvertServices()
{
    ConvertServices t = NeutralConvert();
    t.convertFile = &ConvertFile;
    return RegisterServices(t);
}
