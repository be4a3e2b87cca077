// A publication with one new story open as a Story, for the tests of the live story code
// (text positions, ranges, run iterators, the text buffer, the word reader, find).
//
//   class RangeTest : public OpenStoryTest {};           // SetUp builds it in memory
//   class FileTest : public OpenStoryTest {              // or on a file of its own
//       void SetUp() override { BuildStory(Backing::File, "text_range_"); }
//   };
#pragma once

#include "text/AttrRuns.h"
#include "text/RunLists.h"
#include "text/Story.h"
#include "text/StoryObject.h"
#include "text/StoryTextBuffer.h"
#include "text/TextSpecs.h"
#include "text/tests/CharClassFixture.h"

#include "foundation/DoubleByte.h"

#include "platform/store/Store.h"
#include "platform/toolbox/Object.h"
#include "store/NeutralServices.h"
#include "store/PubContext.h"
#include "store/services/ComposeServices.h"
#include "store/services/EditServices.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>

// Fonts 0 and 1 are set in a single-byte character set, font kKoreanTestFont in the Korean
// one (code page 949); other fonts are unknown.
inline constexpr std::int16_t kKoreanTestFont = 2;
inline bool KoreanTestFontCharset(std::int16_t font, std::uint8_t* charset)
{
    if (font < 0 || font > kKoreanTestFont)
        return false;
    *charset = font == kKoreanTestFont ? 129 : 0;
    return true;
}

class OpenStoryTest : public testing::Test {
protected:
    enum class Backing { Memory, File };

    void SetUp() override { BuildStory(Backing::Memory, "open_story_"); }
    void TearDown() override
    {
        delete m_story;
        m_story = nullptr;
        lc::SetFontCharsetLookup(nullptr);
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder);
    }

    // The publication (on a file in a folder named after `prefix` and the test) and a new
    // story in it open as m_story.
    void BuildStory(Backing backing, const char* prefix)
    {
        if (backing == Backing::File) {
            m_folder = testing::TempDir() + "/" + prefix + std::to_string(::getpid()) + "_" +
                       testing::UnitTest::GetInstance()->current_test_info()->name();
            std::filesystem::create_directories(m_folder);
            ASSERT_EQ(m_pub.BuildOnFile(m_folder + "/a.g65"), lc::kNoErr);
        } else {
            ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        }
        GetPubContext(&m_ctx);
        m_story = new Story(new StoryRef(m_ctx, -1));
        ASSERT_TRUE(lc::toolbox::IsObjectConstructed(m_story));
    }

    // The character-class table of CharClassFixture.h for the code that reads classes.
    static void RegisterCharClasses()
    {
        ComposeServices compose = NeutralCompose();
        compose.charClassFlags = &CharClassFixture::Flags;
        ASSERT_EQ(RegisterServices(compose), lc::kNoErr);
    }
    // The character sets of KoreanTestFontCharset, until TearDown.
    static void UseKoreanTestFonts() { lc::SetFontCharsetLookup(&KoreanTestFontCharset); }
    // The layout-side services a paragraph format change calls: no marker characters to
    // remove, no text blocks to compose again.
    static void RegisterQuietLayout()
    {
        EditServices edit = NeutralEdit();
        edit.removeMarkerChars = [](StoryStorage*, std::int32_t, std::int32_t,
                                    std::int32_t* removed) {
            *removed = 0;
            return lc::kNoErr;
        };
        edit.invalStoryRange = [](HSTORE, std::int32_t, std::int32_t, std::int32_t) {
            return lc::kNoErr;
        };
        ASSERT_EQ(RegisterServices(edit), lc::kNoErr);
    }

    // Inserts `text` at `at` (-1: the end) with caller flag 1.
    void Write(const std::string& text, std::int64_t at = 0)
    {
        const auto position =
            at < 0 ? m_story->Length() : static_cast<std::uint32_t>(at);
        ASSERT_EQ(InsertIntoStory(m_story, position, text.data(),
                                  static_cast<std::uint32_t>(text.size()), 1),
                  lc::kNoErr);
    }

    // Appends `text` as paragraphs of `language` set in font `font`.
    void Append(const std::string& text, std::uint8_t language, std::int16_t font = 0)
    {
        const std::uint32_t at = m_story->Length();
        ASSERT_EQ(InsertIntoStory(m_story, at, text.data(),
                                  static_cast<std::uint32_t>(text.size()), 0),
                  lc::kNoErr);
        const auto start = static_cast<std::int32_t>(at);
        const auto end = static_cast<std::int32_t>(at + text.size());
        lc::ParaSpec para{};
        lc::ParaSpec paraMask{};
        para.language = language;
        paraMask.language = 0xFF;
        ASSERT_EQ(SetRangeParaSpec(m_story->Storage(), start, end, para, paraMask, nullptr),
                  lc::kNoErr);
        lc::TypeSpec type{};
        lc::TypeSpec typeMask{};
        type.font = font;
        typeMask.font = -1;
        ASSERT_EQ(SetRangeTypeSpec(m_story->Storage(), start, end, type, typeMask), lc::kNoErr);
        m_story->TextBuffer()->DropBlockCache();
    }

    // Cuts the runs of `slot` at `cuts` (ascending) and gives run i the byte 100 + i at `at`.
    void NumberRuns(int slot, std::initializer_list<std::int32_t> cuts, std::size_t at)
    {
        StoryStorage* storage = m_story->Storage();
        ASSERT_NE(storage, nullptr);
        const HSTORELIST list = storage->lists[slot];
        for (const std::int32_t cut : cuts)
            ASSERT_EQ(SplitRunAtPos(list, CacheOfSlot(storage, slot), cut), lc::kNoErr);
        for (std::uint32_t i = 0; i < FSGetListElementCount(list); ++i) {
            std::uint8_t* run = FSLockElement(list, static_cast<std::int32_t>(i), 0);
            ASSERT_NE(run, nullptr);
            run[at] = static_cast<std::uint8_t>(100 + i);
            ASSERT_EQ(FSReleaseElement(list), lc::kNoErr);
        }
        m_story->TextBuffer()->DropBlockCache();
    }

    PubFixture m_pub;
    PUBCONTEXT m_ctx{};
    Story* m_story = nullptr;
    std::string m_folder;
};
