#include "color/ColorServices.h"

#include "color/ColorComponents.h"

#include "store/Services.h"

namespace {

// FIXME: colour use counts come with the publication's colour list, which is not built yet.
// Until then a placed graphic holds no use of a colour, so there is nothing to release.
void ReleaseGraphicColors(SEGMENT*) {}

}  // namespace

lc::ErrCode RegisterColorServices()
{
    ColorServices table{};
    table.rgbTo8Bit = &RgbTo8Bit;
    table.releaseGraphicColors = &ReleaseGraphicColors;
    return RegisterServices(table);
}
