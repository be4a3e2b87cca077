/*
 * Fetches four 16-bit words from a table resource and hands them to the caller. The size check and
 * the load both come before the first output is written, so no early return leaves a partly filled
 * set.
 */
#include "postscript/ProcessInks.h"

#include "foundation/ResourceStrings.h"

#include <cstring>

lc::ErrCode GetProcessInkDefaults(std::uint16_t* cyan, std::uint16_t* magenta,
                                  std::uint16_t* yellow, std::uint16_t* black)
{
    if (!cyan || !magenta || !yellow || !black)
        return lc::Fail(lc::kErrRefused);
    std::uint16_t densities[4];
    // A shorter table would be read past its end.
    if (lc::GetResDataSize(kProcessInkTableType, kProcessInkTableId) < sizeof densities)
        return lc::Fail(lc::kErrRefused);
    std::uint32_t handle = 0;
    const void* data = nullptr;
    if (lc::ErrCode err = lc::LoadResData(kProcessInkTableType, kProcessInkTableId, &handle,
                                          &data);
        err != lc::kNoErr)
        return err;
    // Copied out while the handle is still held, since data points into the loaded resource.
    std::memcpy(densities, data, sizeof densities);
    lc::IgnoreCode(lc::FreeResData(handle), "always succeeds");
    *cyan = densities[0];
    *magenta = densities[1];
    *yellow = densities[2];
    *black = densities[3];
    return lc::kNoErr;
}
