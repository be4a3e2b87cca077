// A test fixture: a publication saved to a file (SaveCloseFixture) with three layers, the
// default layer, B and C, and one box of each layer (C at the bottom, the default layer on top)
// on page 1, page 2 and the right master page; page 1 is current.
#pragma once

#include "store/Layers.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/Segment.h"
#include "store/tests/SaveCloseFixture.h"

#include "platform/store/Store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class LayeredPubFixture : public savetest::SaveCloseFixture {
protected:
    // Names the default layer `defaultName` and makes the layers and objects above; the
    // publication is committed and page 1 opened again.
    void MakeLayers(const char* defaultName)
    {
        LAYERREC def;
        ASSERT_EQ(ReadLayerRecord(Store(), Layers(), 0, &def), lc::kNoErr);
        std::strncpy(def.name, defaultName, sizeof def.name - 1);
        ASSERT_EQ(WriteLayerRecord(Store(), Layers(), 0, def), lc::kNoErr);
        m_b = AddLayer("B");
        m_c = AddLayer("C");
        for (const std::int16_t id : Lists()) {
            HSTORELIST list = 0;
            const bool current = id == CurrentPub().page.objectListId;
            if (current) {
                list = CurrentPub().pageObjects;
            } else {
                ASSERT_EQ(FSOpenList(Store(), id, 1, &list), lc::kNoErr);
            }
            for (const std::int32_t key : {m_c, m_b, kDefaultLayerKey}) {
                t_layer = key;
                m_pub.AddObject(list, kSegKindBox, [](SEGMENT* s) { s->layerKey = t_layer; });
            }
            if (!current) {
                ASSERT_EQ(FSCloseList(list), lc::kNoErr);
            }
        }
        std::int16_t toolState = 6;
        ASSERT_EQ(CommitPub(&toolState), lc::kNoErr);
        ASSERT_EQ(OpenPageLists(1, 0, 0, 0, 1), lc::kNoErr);
    }

    static HSTORE Store() { return CurrentPub().store; }
    static std::int16_t Layers() { return CurrentPub().settings.layerListId; }

    std::int32_t AddLayer(const char* name, std::uint16_t flags = kLayerShown)
    {
        LAYERREC rec;
        std::memset(&rec, 0, sizeof rec);
        std::strcpy(rec.name, name);
        rec.flags = flags;
        EXPECT_EQ(AddLayerRecord(Store(), Layers(), -2, &rec, 0), lc::kNoErr);
        return rec.key;
    }

    // Page 1, page 2 and the right master hold objects.
    std::vector<std::int16_t> Lists() const
    {
        return {m_pub.PageObjectListIds()[0], m_pub.PageObjectListIds()[1],
                m_pub.MasterObjectListIds()[1]};
    }

    // The layer names in order, top first: "Default B C".
    static std::string Order()
    {
        std::string out;
        const std::int32_t n = CountLayers();
        for (std::int32_t i = 0; i < n; ++i) {
            LAYERREC rec;
            EXPECT_EQ(ReadLayerRecord(Store(), Layers(), i, &rec), lc::kNoErr);
            out += (out.empty() ? "" : " ") + std::string(rec.name);
        }
        return out;
    }

    static LAYERREC Layer(std::int32_t key)
    {
        LAYERREC rec{};
        std::int32_t index = -1;
        EXPECT_EQ(FindLayerIndex(Store(), Layers(), key, &index), lc::kNoErr);
        EXPECT_EQ(ReadLayerRecord(Store(), Layers(), index, &rec), lc::kNoErr);
        return rec;
    }

    static inline std::int32_t t_layer = 0;
    std::int32_t m_b = 0;
    std::int32_t m_c = 0;
};
