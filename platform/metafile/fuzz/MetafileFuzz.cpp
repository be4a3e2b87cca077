// Fuzzed bytes played as both stored formats into a small colour memory DC, and made into
// handles of both kinds.
#include "platform/metafile/Metafile.h"
#include "platform/metafile/MetafileHandles.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/tests/GdiTestSupport.h"

#include <cstddef>
#include <cstdint>

namespace {

std::int32_t StopLate(std::int32_t, std::int32_t data)
{
    return data;  // 0: go on
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    lc::win::testing::MemoryDc memory(64, 64);
    const HDC dc = memory.dc();
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 1000, 1000, nullptr);
    SetViewportExtEx(dc, 64, 64, nullptr);
    // Stock objects are made on first use: make them before counting.
    for (int i = 0; i <= DEFAULT_GUI_FONT; ++i)
        static_cast<void>(GetStockObject(i));
    const int before = lc::win::CountGdiObjects();
    lc::IgnoreCode(PlayMetafileBits(dc, data, size, StopLate, 0), "any answer will do");
    lc::IgnoreCode(PlayEnhMetafileBits(dc, data, size, nullptr, StopLate, 0), "any answer will do");
    // Every object a picture made is gone again.
    if (lc::win::CountGdiObjects() != before)
        __builtin_trap();
    // Bits a handle takes come back whole.
    const auto n = static_cast<std::uint32_t>(size);
    if (const HENHMETAFILE emf = SetEnhMetaFileBits(n, data)) {
        if (GetEnhMetaFileBits(emf, 0, nullptr) != n || !DeleteEnhMetaFile(emf))
            __builtin_trap();
    }
    if (const HMETAFILE wmf = SetMetaFileBitsEx(n, data)) {
        if (GetMetaFileBitsEx(wmf, 0, nullptr) != n || !DeleteMetaFile(wmf))
            __builtin_trap();
    }
    return 0;
}
