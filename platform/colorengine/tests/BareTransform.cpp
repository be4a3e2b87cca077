/*
 * Makes one perceptual transform from the default CMYK profile to a built-in sRGB one, runs it
 * colour by colour over the array and then closes whatever was opened.
 */
#include "platform/colorengine/tests/BareTransform.h"

#include "platform/colorengine/ColorEngine.h"

#include <lcms2.h>

namespace lc::cmstest {

long long BareCmykToRgbLoop(const std::uint16_t (*cmyk)[4], std::size_t count)
{
    cmsHPROFILE in = cmsOpenProfileFromFile(CEDefaultCmykProfilePath(), "r");
    cmsHPROFILE out = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform =
        in && out ? cmsCreateTransform(in, TYPE_CMYK_16, out, TYPE_RGB_8, INTENT_PERCEPTUAL, 0)
                  : nullptr;
    // Stays -1 unless a transform is made, so a count of 0 with a working transform still answers
    // 0.
    long long sum = -1;
    if (transform) {
        sum = 0;
        for (std::size_t i = 0; i < count; ++i) {
            std::uint8_t rgb[3];
            cmsDoTransform(transform, cmyk[i], rgb, 1);
            sum += rgb[0] + rgb[1] + rgb[2];
        }
        cmsDeleteTransform(transform);
    }
    if (in)
        cmsCloseProfile(in);
    if (out)
        cmsCloseProfile(out);
    return sum;
}

}  // namespace lc::cmstest
