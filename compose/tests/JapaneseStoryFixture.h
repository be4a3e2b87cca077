// An open story whose publication sets font 2 in code page 932 (JapaneseTestFontCharset),
// with the Korean resource library loaded for the strings and tables the layout reads.
//
//   class BreakTest : public JapaneseStoryTest {
//       void SetUp() override
//       {
//           JapaneseStoryTest::SetUp();
//           if (HasFatalFailure()) return;
//           ...
//       }
//   };
#pragma once

#include "compose/tests/CodePageOracle.h"

#include "foundation/DoubleByte.h"
#include "foundation/ResourceStrings.h"
#include "platform/resources/Resources.h"
#include "text/tests/OpenStoryFixture.h"

#include <gtest/gtest.h>

class JapaneseStoryTest : public OpenStoryTest {
protected:
    void SetUp() override
    {
        OpenStoryTest::SetUp();
        RegisterQuietLayout();
        ASSERT_EQ(ResLoadModuleFile(LC_KO_RESOURCE_LIBRARY, &m_library), lc::kNoErr);
        lc::SetResourceModules(m_library, 0);
        lc::SetFontCharsetLookup(&JapaneseTestFontCharset);
    }
    void TearDown() override
    {
        lc::SetResourceModules(0, 0);
        EXPECT_EQ(ResFreeModule(m_library), lc::kNoErr);
        OpenStoryTest::TearDown();
    }

    HMODULE m_library = 0;
};
