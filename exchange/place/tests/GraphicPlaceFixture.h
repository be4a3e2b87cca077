// A publication on a file in a folder of the case's own, the Korean resource library and the
// filter manager set up, for the cases that place files.
#pragma once

#include "exchange/filters/FilterSetup.h"
#include "exchange/place/LoadedCursor.h"
#include "exchange/place/PlaceCommand.h"

#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/CodePage.h"
#include "platform/base/tests/TestPaths.h"
#include "store/tests/PubFixture.h"
#include "tools/ToolState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

class GraphicPlaceFixture : public testing::Test {
protected:
    // The bytes of stored list `id` of the current publication (a graphic's kept data).
    std::vector<std::uint8_t> StoredBits(std::int16_t id)
    {
        HSTORELIST list = 0;
        EXPECT_EQ(FSOpenList(CurrentPub().store, id, 0, &list), lc::kNoErr);
        std::vector<std::uint8_t> bytes(FSGetListElementCount(list));
        EXPECT_EQ(FSReadBytes(list, 0, static_cast<std::uint32_t>(bytes.size()), bytes.data()), lc::kNoErr);
        EXPECT_EQ(FSCloseList(list), lc::kNoErr);
        return bytes;
    }
    void SetUp() override
    {
        lc::SetSystemCodePage(949);
        m_folder = testing::TempDir() + "/graphicplace_" + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(m_folder);
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        ASSERT_EQ(m_pub.BuildOnFile(m_folder + "/a.g65"), lc::kNoErr);
        ASSERT_EQ(m_pub.AddLayerAndTransformLists(), lc::kNoErr);
        ASSERT_EQ(InitFilterManager(), lc::kNoErr);
    }
    void TearDown() override
    {
        ThePendingPlace() = PendingPlace{};
        CloseFilterManager();
        std::filesystem::remove_all(m_folder);
    }
    std::string File(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_folder + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string File(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        return File(name, std::string(bytes.begin(), bytes.end()));
    }
    // File > Place of `path` as a new item, with `options` (null: the publication's).
    lc::ErrCode Place(const std::string& path, const LINKOPTIONS* options = nullptr)
    {
        _FILESPEC spec{};
        std::strncpy(spec.path, path.c_str(), sizeof spec.path - 1);
        PLACEREQ request = NewPlaceRequest(&spec, CurrentToolState());
        request.linkOptions = options;
        return PlaceFileIntoPub(&request);
    }

    lc::testres::ScopedResourceModule m_resources;
    PubFixture m_pub;
    std::string m_folder;
};
