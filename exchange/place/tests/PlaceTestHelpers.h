// What several place cases share: the services a place that composes for real needs, and the
// hex digits of a tagged-text payload.
#pragma once

#include "compose/FontList.h"
#include "compose/Recompose.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/services/PaletteServices.h"
#include "store/services/ShellServices.h"
#include "store/services/StoryServices.h"
#include "store/tests/ServiceDoubles.h"
#include "text/Story.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// The shell and palettes as quiet doubles, story storage and recomposition for real: a
// loaded cursor's click then composes the story into its block.
inline void RegisterComposingServices()
{
    EXPECT_EQ(RegisterServices(servicetest::QuietShell()), lc::kNoErr);
    EXPECT_EQ(RegisterServices(servicetest::QuietPalettes()), lc::kNoErr);
    StoryServices stories = servicetest::QuietStories();
    SetStoryStorageEntries(&stories);
    EXPECT_EQ(RegisterServices(stories), lc::kNoErr);
    EXPECT_EQ(RegisterRecomposeServices(), lc::kNoErr);
}

// The current publication's font list, made when it has none, open in the list handle for
// the life of the object (the handle is closed before the store goes).
class TestFontList {
public:
    TestFontList()
    {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        if (CurrentPub().settings.fontListId <= 0) {
            std::int16_t id = -1;
            EXPECT_EQ(FSNewList(ctx.store, kFontListRecordType, &id), lc::kNoErr);
            CurrentPubChange()->settings.fontListId = id;
        }
        EXPECT_EQ(OpenFontList(&m_list), lc::kNoErr);
    }
    ~TestFontList() { lc::IgnoreCode(CloseFontList(), "the test's end"); }
    TestFontList(const TestFontList&) = delete;
    TestFontList& operator=(const TestFontList&) = delete;
    [[nodiscard]] HSTORELIST List() const { return m_list; }

private:
    HSTORELIST m_list = 0;
};

// The hex digits of `bytes` for a tag's payload.
inline std::string TaggedHex(const std::string& bytes)
{
    std::string hex;
    for (const char c : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(c));
        hex += pair;
    }
    return hex;
}
