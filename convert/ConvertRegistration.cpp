/*
 * Registers the neutral conversion table with two entries replaced, so the entries not set here
 * keep their neutral values.
 */
#include "convert/ConvertDriver.h"
#include "convert/SaveAs60.h"

#include "store/NeutralServices.h"
#include "store/services/ConvertServices.h"

lc::ErrCode RegisterConvertServices()
{
    ConvertServices t = NeutralConvert();
    t.convertFile = &ConvertFile;
    t.saveAsOlderForm = &SaveAsOlderForm;
    return RegisterServices(t);
}
