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
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/resources/Resources.h"
#include "text/tests/OpenStoryFixture.h"

#include <gtest/gtest.h>

class JapaneseStoryTest : public OpenStoryTest {
protected:
    void SetUp() override
    {
        OpenStoryTest::SetUp();
        RegisterQuietLayout();
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        m_library = m_resources.Module();
        lc::SetFontCharsetLookup(&JapaneseTestFontCharset);
    }
    void TearDown() override
    {
        EXPECT_EQ(m_resources.Release(), lc::kNoErr);
        OpenStoryTest::TearDown();
    }

    lc::testres::ScopedResourceModule m_resources;
    HMODULE m_library = 0;
};
