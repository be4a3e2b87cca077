// What several place cases share: the services a place that composes for real needs, and the
// hex digits of a tagged-text payload.
#pragma once

#include "compose/Recompose.h"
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
