// The seed of every handle table (HandleTable.h) of the program, in one list so that no two
// tables share one: a table's ids carry its seed in their generation bits, and an id handed
// to the wrong kind of call is refused only while the two tables' seeds differ.
//
//   HandleTable<Block> blocks{kMovableBlockSeed};
//
// A new table takes a seed of its own here; the check below refuses a repeated one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lc {

// platform/memory
inline constexpr std::uint32_t kMovableBlockSeed = 0x5A7;
// platform/resources
inline constexpr std::uint32_t kResModuleSeed = 0x3A1;
inline constexpr std::uint32_t kResFoundSeed = 0x5C3;
inline constexpr std::uint32_t kResLoadedSeed = 0x7E5;
// platform/plugmgr
inline constexpr std::uint32_t kEventListenerSeed = 0x3A7;
// platform/linguistic
inline constexpr std::uint32_t kHyphenatorSeed = 0x6B3;
inline constexpr std::uint32_t kSpellerSeed = 0x5B9;
// platform/ole
inline constexpr std::uint32_t kOleStorageSeed = 0x0E1;
inline constexpr std::uint32_t kOleStreamSeed = 0x0E5;
// platform/colorengine
inline constexpr std::uint32_t kCmsSessionSeed = 0x4C1;
inline constexpr std::uint32_t kCmsSettingsSeed = 0x4C3;
inline constexpr std::uint32_t kCmsColorHandleSeed = 0x4C5;
// platform/store
inline constexpr std::uint32_t kStoreSeed = 0x5A1;
inline constexpr std::uint32_t kStoreListSeed = 0x6B2;
inline constexpr std::uint32_t kStoreBlockSeed = 0x7C3;
// platform/filterhost
inline constexpr std::uint32_t kFilterHostHandleSeed = 0x3B1;
inline constexpr std::uint32_t kFilterHostReadSeed = 0x5B2;
inline constexpr std::uint32_t kFilterHostWriteSeed = 0x7D3;
// platform/filtermgr
inline constexpr std::uint32_t kFilterMgrSeed = 0x2F1;
inline constexpr std::uint32_t kFilterTransferSeed = 0x2F3;
inline constexpr std::uint32_t kFilterSelectionSeed = 0x2F5;
// platform/metafile
inline constexpr std::uint32_t kEnhMetafileSeed = 0x1E5;
inline constexpr std::uint32_t kMetafileSeed = 0x1E7;
// platform/win
inline constexpr std::uint32_t kAcceleratorSeed = 0xACC;
inline constexpr std::uint32_t kDialogSeed = 0x0D1;
inline constexpr std::uint32_t kDialogHookSeed = 0x400;
inline constexpr std::uint32_t kEditStateSeed = 0x3ED;
inline constexpr std::uint32_t kFileFindSeed = 0x3F1;
inline constexpr std::uint32_t kGdiObjectSeed = 0x6D1;
inline constexpr std::uint32_t kDeviceContextSeed = 0xDC1;
inline constexpr std::uint32_t kGlobalBlockSeed = 0x6C5;
inline constexpr std::uint32_t kIconSeed = 0x1C0;
inline constexpr std::uint32_t kCursorSeed = 0x3C1;
inline constexpr std::uint32_t kMenuSeed = 0x4E1;
inline constexpr std::uint32_t kLoadedModuleSeed = 0x6E3;
inline constexpr std::uint32_t kPaletteSeed = 0x5F1;
inline constexpr std::uint32_t kSettingsKeySeed = 0x5E7;
inline constexpr std::uint32_t kWindowSeed = 0x2A7;
// text
inline constexpr std::uint32_t kStoryStorageSeed = 0x5D3;

namespace handleseeds {

inline constexpr std::uint32_t kAll[] = {
    kMovableBlockSeed,  kResModuleSeed,        kResFoundSeed,         kResLoadedSeed,
    kEventListenerSeed, kHyphenatorSeed,       kSpellerSeed,          kOleStorageSeed,
    kOleStreamSeed,     kStoreSeed,            kStoreListSeed,        kStoreBlockSeed,
    kFilterHostHandleSeed, kFilterHostReadSeed, kFilterHostWriteSeed,
    kFilterMgrSeed,     kFilterTransferSeed,   kFilterSelectionSeed, kAcceleratorSeed,
    kDialogSeed,        kDialogHookSeed,       kEditStateSeed,        kFileFindSeed,
    kGdiObjectSeed,     kDeviceContextSeed,    kGlobalBlockSeed,      kIconSeed,
    kCursorSeed,        kMenuSeed,             kLoadedModuleSeed,     kPaletteSeed,
    kSettingsKeySeed,   kWindowSeed,           kStoryStorageSeed,
    kCmsSessionSeed,    kCmsSettingsSeed,      kCmsColorHandleSeed,
    kEnhMetafileSeed,   kMetafileSeed,
};

// Seeds are compared as the tables keep them: their low 12 bits.
constexpr bool AllDiffer()
{
    constexpr std::size_t count = sizeof kAll / sizeof kAll[0];
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t j = i + 1; j < count; ++j)
            if ((kAll[i] & 0xFFFu) == (kAll[j] & 0xFFFu))
                return false;
    return true;
}

}  // namespace handleseeds

static_assert(handleseeds::AllDiffer(), "two handle tables share a seed");

}  // namespace lc
