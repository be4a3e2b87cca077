// A colour list for the colour and ink tests: the four fixed entries and whatever a case adds,
// with its name index, in a store of the case's.
#pragma once

#include "color/ColorList.h"
#include "color/ColorRecords.h"

#include "exchange/InkList.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/tests/TestPaths.h"
#include "store/StoreLists.h"
#include "store/tests/PubFixture.h"
#include "text/NameList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace colortest {

// Every record of an open list, as bytes.
inline std::vector<std::uint8_t> Bytes(HSTORELIST list)
{
    std::vector<std::uint8_t> all(FSGetListElementCount(list) * FSGetListElementSize(list));
    if (!all.empty()) {
        EXPECT_EQ(FSReadBytes(list, 0, FSGetListElementCount(list), all.data()), lc::kNoErr);
    }
    return all;
}


inline ColorRecord Cmyk(const char* name, std::uint16_t c, std::uint16_t m, std::uint16_t y,
                        std::uint16_t k)
{
    ColorRecord r{};
    std::strncpy(r.name, name, sizeof r.name - 1);
    r.model = kColorModelCmyk;
    const std::uint16_t v[4] = {c, m, y, k};
    std::memcpy(r.components, v, sizeof v);
    std::memcpy(r.definitionCmyk, v, sizeof v);
    return r;
}

// A colour list holding the four fixed entries ("None", "Registration", "Paper", "Black")
// and whatever a case adds, with its name index, as the current publication's.
class ColorList {
public:
    lc::ErrCode Build(HSTORE store, const std::vector<ColorRecord>& extra = {})
    {
        m_store = store;
        std::vector<ColorRecord> records = {Cmyk("None", 0, 0, 0, 0),
                                            Cmyk("Registration", 65535, 65535, 65535, 65535),
                                            Cmyk("Paper", 0, 0, 0, 0), Cmyk("Black", 0, 0, 0, 65535)};
        records.insert(records.end(), extra.begin(), extra.end());
        if (lc::ErrCode err = NewStoreList(store, 21, &m_id); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = OpenStoreList(store, m_id, 1, &m_colors); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = FSInsertBytes(m_colors, -2, static_cast<std::uint32_t>(records.size()),
                                            0, records.data());
            err != lc::kNoErr)
            return err;
        return Reindex();
    }
    // The name index built again from the list.
    lc::ErrCode Reindex()
    {
        lc::IgnoreCode(CloseStoreList(&m_names.list), "rebuilt");
        lc::IgnoreCode(DeleteStoreList(m_store, &m_indexId), "rebuilt");
        if (lc::ErrCode err = DuplicateColorArray(m_store, m_id, &m_indexId); err != lc::kNoErr)
            return err;
        return OpenStoreList(m_store, m_indexId, 1, &m_names.list);
    }
    ~ColorList()
    {
        lc::IgnoreCode(CloseStoreList(&m_names.list), "test");
        lc::IgnoreCode(CloseStoreList(&m_colors), "test");
    }

    HSTORELIST Colors() const { return m_colors; }
    NameList* Names() { return &m_names; }
    std::int16_t Id() const { return m_id; }
    ColorRecord At(std::int32_t k) const
    {
        ColorRecord r{};
        EXPECT_EQ(FSReadBytes(m_colors, k, 1, &r), lc::kNoErr);
        return r;
    }
    std::vector<std::uint8_t> Bytes() const
    {
        std::vector<std::uint8_t> all(FSGetListElementCount(m_colors) * sizeof(ColorRecord));
        EXPECT_EQ(FSReadBytes(m_colors, 0, FSGetListElementCount(m_colors), all.data()),
                  lc::kNoErr);
        return all;
    }
    // The name index as "name=index" words.
    std::string Index() const
    {
        std::string out;
        const std::uint32_t count = FSGetListElementCount(m_names.list);
        for (std::uint32_t i = 0; i < count; ++i) {
            NameEntry e{};
            EXPECT_EQ(FSReadBytes(m_names.list, static_cast<std::int32_t>(i), 1, &e), lc::kNoErr);
            out += (out.empty() ? "" : " ") + std::string(e.name) + "=" + std::to_string(e.value);
        }
        return out;
    }
    std::int32_t Find(const char* name) const
    {
        bool found = false;
        std::int32_t value = -1;
        EXPECT_EQ(FindNameValue(m_names.list, name, &found, &value), lc::kNoErr);
        return found ? value : -1;
    }

private:
    HSTORE m_store = 0;
    std::int16_t m_id = -1;
    std::int16_t m_indexId = -1;
    HSTORELIST m_colors = 0;
    NameList m_names{};
};

// A case's publication with the Korean resource library current (the process inks' names), a
// colour list of the fixed entries and `extra`, and an ink list of `inks`, writable.
class ColorsAndInksTest : public testing::Test {
protected:
    void Build(const std::vector<ColorRecord>& extra, const std::vector<InkRecord>& inks)
    {
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        ASSERT_EQ(m_colors.Build(m_pub.Store(), extra), lc::kNoErr);
        ASSERT_EQ(NewStoreList(m_pub.Store(), kInkListType, &m_inksId), lc::kNoErr);
        ASSERT_EQ(OpenStoreList(m_pub.Store(), m_inksId, 1, &m_inks), lc::kNoErr);
        if (!inks.empty()) {
            ASSERT_EQ(FSInsertBytes(m_inks, -2, static_cast<std::uint32_t>(inks.size()), 0,
                                    inks.data()),
                      lc::kNoErr);
        }
    }
    void TearDown() override { EXPECT_EQ(CloseStoreList(&m_inks), lc::kNoErr); }

    lc::testres::ScopedResourceModule m_resources;
    PubFixture m_pub;
    ColorList m_colors;
    std::int16_t m_inksId = -1;
    HSTORELIST m_inks = 0;
};

}  // namespace colortest
