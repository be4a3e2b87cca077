// What the text folder's tests and benchmarks of generated-story runs share: the composition
// table as a run needs it (composition itself sits above this folder, so its style append is
// stood in for here: the record at the end of the list, flagged new, its paragraph spec naming
// its own key; the character classes are the test table's), and an image of the current
// publication to compare before and after a run that failed.
//
//   ASSERT_EQ(RegisterServices(genstorytest::ComposeWithStyles()), lc::kNoErr);
//   const genstorytest::PubImage before = genstorytest::ImageOfPub();
//   ... a run that fails ...
//   EXPECT_TRUE(genstorytest::ImageOfPub() == before);
#pragma once

#include "text/TextSpecs.h"
#include "text/tests/CharClassFixture.h"

#include "platform/base/ByteOrder.h"
#include "platform/store/Store.h"
#include "store/DefaultsRecord.h"
#include "store/PageRecords.h"
#include "store/StyleRecord.h"
#include "store/TextSpecSizes.h"
#include "store/services/ComposeServices.h"
#include "store/tests/ServiceDoubles.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

namespace genstorytest {

inline lc::ErrCode AppendStyle(HSTORELIST styles, std::int32_t index, const char* name,
                               const std::uint8_t* typeSpec, const std::uint8_t* paraSpec,
                               const std::uint8_t* tabSpec, std::int32_t* newId)
{
    *newId = -1;
    std::uint8_t* r = nullptr;
    if (lc::ErrCode err = FSInsertElements(styles, index, 1, 1, &r); err != lc::kNoErr)
        return err;
    const std::uint32_t key = lc::LoadLE32(r + kStyleKeyAt);
    lc::StoreLE16(r, kStyleNew);
    std::memcpy(r + kStyleTabSpecAt, tabSpec, kTabSpecSize);
    std::memcpy(r + kStyleParaSpecAt, paraSpec, kParaSpecSize);
    lc::StoreLE32(r + kStyleParaSpecAt + offsetof(lc::ParaSpec, styleKey), key);
    std::memcpy(r + kStyleTypeSpecAt, typeSpec, kTypeSpecSize);
    std::strncpy(reinterpret_cast<char*>(r + kStyleNameAt), name, kStyleNameSize - 1);
    for (std::size_t at : {kStyleBasedOnAt, kStyleNextAt, kStyleFirstBackupAt,
                           kStylePendingBackupAt, kStyleReplacementAt})
        lc::StoreLE32(r + at, 0xFFFFFFFFu);
    FSSetListChanged(styles);
    const lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(styles));
    lc::IgnoreCode(FSReleaseElement(styles), "written");
    *newId = static_cast<std::int32_t>(key);
    return err;
}

inline ComposeServices ComposeWithStyles()
{
    ComposeServices compose = servicetest::QuietCompose();
    compose.addStyleRecord = &AppendStyle;
    compose.charClassFlags = &CharClassFixture::Flags;
    return compose;
}

// Everything of the publication a failed run might have touched: every list of its store but
// the root list, element by element, and its state record.
struct PubImage {
    std::map<std::int16_t, std::vector<std::uint8_t>> lists;   // id: record type, then the elements
    std::vector<std::uint8_t> settings;
    bool operator==(const PubImage&) const = default;
};

inline PubImage ImageOfPub()
{
    PubImage image;
    const HSTORE store = CurrentPub().store;
    const std::int16_t root = FSRootListId(store);
    for (std::int16_t id = 1; id < 1024; ++id) {
        HSTORELIST list = 0;
        if (id == root || FSOpenList(store, id, 0, &list) != lc::kNoErr)
            continue;
        std::vector<std::uint8_t>& bytes = image.lists[id];
        bytes.push_back(FSGetListType(list));
        const std::uint32_t size = FSGetListElementSize(list);
        for (std::uint32_t i = 0; i < FSGetListElementCount(list); ++i) {
            const std::uint8_t* element = FSLockElement(list, static_cast<std::int32_t>(i), 0);
            if (!element)
                break;
            bytes.insert(bytes.end(), element, element + size);
        }
        lc::IgnoreCode(FSReleaseElement(list), "read");
        lc::IgnoreCode(FSCloseList(list), "read only");
    }
    const auto* s = reinterpret_cast<const std::uint8_t*>(&CurrentPub().settings);
    image.settings.assign(s, s + sizeof(DEFAULTSREC));
    return image;
}

}   // namespace genstorytest
