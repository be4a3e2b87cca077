#include "color/ColorServices.h"

#include "color/ColorComponents.h"

#include "store/Services.h"

namespace {

// FIXME: colour use counts come with the publication's colour list, which is not built yet.
// Until then a placed graphic holds no use of a colour, so there is nothing to release.
void ReleaseGraphicColors(SEGMENT*) {}

// FIXME: the colour-engine context is not built yet, so no image holds an engine handle (the
// fields stay 0) and there is nothing to release.
void ReleaseEngineHandle(std::uint32_t, std::uint32_t) {}

}  // namespace

lc::ErrCode RegisterColorServices()
{
    ColorServices table{};
    table.rgbTo8Bit = &RgbTo8Bit;
    table.releaseGraphicColors = &ReleaseGraphicColors;
    table.releaseEngineHandle = &ReleaseEngineHandle;
    return RegisterServices(table);
}
