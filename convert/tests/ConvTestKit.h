// Reading and making the lists of a store in the conversion tests.
#pragma once

#include "store/StoreDescription.h"

#include "platform/base/ByteOrder.h"
#include "platform/store/Store.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace convtest {

using Bytes = std::vector<std::uint8_t>;

inline std::int16_t W16(const Bytes& r, std::size_t at)
{
    return static_cast<std::int16_t>(lc::LoadLE16(r.data() + at));
}

inline std::int32_t W32(const Bytes& r, std::size_t at)
{
    return static_cast<std::int32_t>(lc::LoadLE32(r.data() + at));
}

inline std::string TextAt(const Bytes& r, std::size_t at)
{
    return reinterpret_cast<const char*>(r.data() + at);
}

// Every record of list `id`; none when the list does not open.
inline std::vector<Bytes> Records(HSTORE store, std::int16_t id)
{
    std::vector<Bytes> out;
    HSTORELIST list = 0;
    if (FSOpenList(store, id, 0, &list) != lc::kNoErr)
        return out;
    for (std::uint32_t i = 0; i < FSGetListElementCount(list); ++i) {
        Bytes r(FSGetListElementSize(list));
        EXPECT_EQ(FSReadBytes(list, static_cast<std::int32_t>(i), 1, r.data()), lc::kNoErr);
        out.push_back(r);
    }
    EXPECT_EQ(FSCloseList(list), lc::kNoErr);
    return out;
}

// An empty store of the current layout, or of the 6.0 one (variant or plain).
inline HSTORE NewStore(bool current = true, bool variant = true)
{
    STOREDESC desc;
    EXPECT_EQ(current ? InitStoreDesc(&desc, false, true) : InitOldStoreDesc5(&desc, false, variant),
              lc::kNoErr);
    HSTORE store = 0;
    EXPECT_EQ(FSCreateStore(&desc, &store), lc::kNoErr);
    FreeStoreDesc(&desc);
    return store;
}

}  // namespace convtest
