// A story open as a Story in a publication whose font list holds three faces (0 "Liberation
// Mono" and 1 "Liberation Serif", single-byte; 2 "NanumGothic", Korean), the character classes
// of the Korean resource library, the icon font, and a memory port at 96 to the inch, for the
// tests of the story editor's layout.
//
//   class WrapTest : public LayoutFixture {};
//   SetText("One two\r");
//   StoryTextLayout* layout = Open(0, 400, 300, kMonoFont);
#pragma once

#include "storyeditor/StoryDisplayFont.h"
#include "storyeditor/StoryLineTable.h"
#include "storyeditor/StoryTextLayout.h"

#include "compose/FontList.h"
#include "platform/base/CodePage.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/store/Store.h"
#include "platform/toolbox/FontObject.h"
#include "platform/win/FontMetrics.h"
#include "store/PageRecords.h"
#include "text/tests/OpenStoryFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

inline constexpr std::int16_t kMonoFont = 0;
inline constexpr std::int16_t kSerifFont = 1;
inline constexpr std::int16_t kHangulFont = kKoreanTestFont;   // 2
// A font id the list does not hold.
inline constexpr std::int16_t kUnlistedFont = 7;

class LayoutFixture : public OpenStoryTest {
protected:
    void SetUp() override
    {
        lc::SetSystemCodePage(949);
        BuildStory(StoryBacking(), "story_layout_");
        RegisterQuietLayout();
        RegisterCharClasses();
        UseKoreanTestFonts();
        ASSERT_TRUE(CharClassFixture::Loaded());
        static const bool iconFont = AddFontResourceA(lc::testpaths::IconFontFile().c_str()) > 0;
        ASSERT_TRUE(iconFont);
        ASSERT_NO_FATAL_FAILURE(AddFontList({"Liberation Mono", "Liberation Serif", "NanumGothic"},
                                            {0, 0, 129}));
        ASSERT_EQ(lc::toolbox::OpenMemoryPort(&m_port), lc::kNoErr);
    }
    void TearDown() override
    {
        delete m_layout;
        m_layout = nullptr;
        DestroyStoryIconFont();
        DestroyDisplayFontSlots();
        lc::toolbox::ClosePort(&m_port);
        OpenStoryTest::TearDown();
        lc::SetSystemCodePage(949);
    }

    // Where the publication is kept: in memory, or on a file (with the state record that the
    // open-publication list reads).
    [[nodiscard]] virtual Backing StoryBacking() const { return Backing::Memory; }

    // A font list in the publication, and the story made again in it so that its context
    // names the list.
    void AddFontList(const std::vector<std::string>& faces, const std::vector<std::uint8_t>& sets)
    {
        std::int16_t id = -1;
        ASSERT_EQ(FSNewList(m_ctx.store, kFontListRecordType, &id), lc::kNoErr);
        HSTORELIST list = 0;
        ASSERT_EQ(FSOpenList(m_ctx.store, id, 1, &list), lc::kNoErr);
        for (std::size_t i = 0; i < faces.size(); ++i) {
            FontRecord record{};
            std::strncpy(record.faceName, faces[i].c_str(), sizeof record.faceName - 1);
            record.charSet = sets[i];
            record.otherIndex = kNoOtherFont;
            ASSERT_EQ(FSInsertBytes(list, -2, 1, 0, &record), lc::kNoErr);
        }
        ASSERT_EQ(FSCloseList(list), lc::kNoErr);
        m_ctx.fontListId = id;
        delete m_story;
        m_story = new Story(new StoryRef(m_ctx, -1));
        ASSERT_TRUE(lc::toolbox::IsObjectConstructed(m_story));
    }

    // Replaces the story's text (font `font` throughout).
    void SetText(const std::string& text, std::int16_t font = kMonoFont)
    {
        if (m_story->Length() > 0) {
            ASSERT_EQ(DeleteStoryRange(m_story, 0, m_story->Length(), true, 0), lc::kNoErr);
        }
        // In pieces an insertion takes (an even length keeps double-byte characters whole).
        constexpr std::size_t kPiece = 60000;
        for (std::size_t at = 0; at < text.size(); at += kPiece) {
            ASSERT_NO_FATAL_FAILURE(Append(text.substr(at, kPiece), 0, font));
        }
    }

    StoryTextLayout* Open(std::uint32_t at, std::int16_t wrap, std::int16_t height,
                          std::int16_t font, std::int16_t sizeTenths = 120)
    {
        delete m_layout;
        m_layout = MakeLayout(at, wrap, height, font, sizeTenths);
        return m_layout;
    }
    // A layout the caller owns.
    StoryTextLayout* MakeLayout(std::uint32_t at, std::int16_t wrap, std::int16_t height,
                                std::int16_t font, std::int16_t sizeTenths = 120)
    {
        TextPos start;
        InitTextPos(&start, m_story, 0);
        SetTextPosOffset(&start, at);
        SetDisplaySettings(font, sizeTenths);
        auto* layout = new StoryTextLayout(wrap, height, kMinWidth, &start, &m_port);
        ReleaseTextPos(&start);
        return layout;
    }

    // The story editor font and size of the publication's state record.
    static void SetDisplaySettings(std::int16_t font, std::int16_t sizeTenths)
    {
        CurrentPubChange change;
        change->settings.prefFontNumber = font;
        change->settings.prefTypeSize = static_cast<std::uint16_t>(sizeTenths);
    }

    // Lays out every paragraph after the table's own to the story end.
    static void ExtendToEnd(StoryLineTable* lines)
    {
        while (lines->ShowNextLine() == lc::kNoErr) {
        }
    }

    // The text of a file, every run of non-blank lines one paragraph (its lines joined by a
    // space), each paragraph ended by a paragraph mark.
    static std::string Paragraphs(const std::string& file)
    {
        std::FILE* f = std::fopen(file.c_str(), "rb");
        if (!f)
            return {};
        std::string out, line;
        bool inPara = false;
        for (int c = std::fgetc(f);; c = std::fgetc(f)) {
            if (c == '\n' || c == EOF) {
                const bool blank = line.find_first_not_of(" \t") == std::string::npos;
                if (!blank) {
                    out += inPara ? " " + line : line;
                    inPara = true;
                } else if (inPara) {
                    out += '\r';
                    inPara = false;
                }
                line.clear();
                if (c == EOF)
                    break;
            } else {
                line += static_cast<char>(c);
            }
        }
        if (inPara)
            out += '\r';
        std::fclose(f);
        return out;
    }

    // UTF-8 text as CP949 bytes, made by the iconv program.
    static std::string ToCp949(const std::string& utf8)
    {
        const std::string path = testing::TempDir() + "/story_layout_utf8.txt";
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            return {};
        std::fwrite(utf8.data(), 1, utf8.size(), f);
        std::fclose(f);
        std::FILE* pipe = ::popen(("iconv -f UTF-8 -t CP949 '" + path + "'").c_str(), "r");
        if (!pipe)
            return {};
        std::string out;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        ::pclose(pipe);
        return out;
    }

    static constexpr std::int16_t kMinWidth = 144;   // 2160 twips at 96 to the inch

    lc::toolbox::Port m_port;
    StoryTextLayout* m_layout = nullptr;
};
