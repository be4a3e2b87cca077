// A publication to compose stories in: the font machinery of FontFixture measuring on a
// target of 1440 units per inch, pages with object lists of their own (page 0 the current
// page), one story built from text with its TypeSpec and ParaSpec, and text blocks threaded
// into it as the program makes them (a block record in the story's block list and a text
// block object of kind 1 on its page naming the story and the record's key).
//
//   ComposeFixture f;
//   ASSERT_EQ(f.Build(3), lc::kNoErr);                       // three pages
//   lc::ParaSpec para = ComposeFixture::Para();               // left aligned, no hyphenation
//   para.alignment = lc::kAlignJustify;
//   ASSERT_EQ(f.Append("First paragraph.\r", f.Type(120), para), lc::kNoErr);
//   f.AddBlock(0, {1440, 1440, 10080, 14400});                // left, top, right, bottom
//   f.AddBlock(1, {1440, 1440, 10080, 14400});
//   ASSERT_EQ(f.ComposeAll(), lc::kNoErr);                    // from block 0, lines cleared
//   EXPECT_TRUE(f.CheckInvariants()) << f.Dump();
//   const std::vector<LineRecord> lines = f.Lines();
//
// Edits go through the text model (InsertText / DeleteText keep the composed counts in step
// and mark what changed); Recompose composes again from the first block flagged for it.
#pragma once

#include "compose/ComposeState.h"
#include "compose/ComposedRecords.h"
#include "compose/WrapContours.h"
#include "compose/tests/FontFixture.h"

#include "foundation/Geometry.h"
#include "text/Story.h"
#include "text/TextSpecs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

class ComposeFixture {
public:
    ComposeFixture() = default;
    ~ComposeFixture();
    ComposeFixture(const ComposeFixture&) = delete;
    ComposeFixture& operator=(const ComposeFixture&) = delete;

    // The publication with `pages` pages (at least 1), the twips target, the font `face`
    // (fonts-urw-base35's "Nimbus Sans", fonts-nanum's "NanumGothic" ...) and an empty story.
    [[nodiscard]] lc::ErrCode Build(int pages = 1, const char* face = "Nimbus Sans");

    FontFixture& Fonts() { return m_fonts; }
    std::int16_t Font() const { return m_font; }
    // A plain TypeSpec of the fixture's font at `tenths` of a point (automatic leading).
    lc::TypeSpec Type(std::uint16_t tenths = 120) const;
    // The program's default paragraph, left aligned and without hyphenation.
    static lc::ParaSpec Para();
    // A TabSpec with the stops given as {position, kind}.
    static lc::TabSpec Tabs(const std::vector<std::pair<std::int16_t, std::uint8_t>>& stops);

    StoryStorage* Story() const { return m_story; }
    std::int32_t StoryId() const;
    // Appends text (character 13 ends a paragraph) with its formatting; tabs null: none.
    [[nodiscard]] lc::ErrCode Append(const std::string& text, const lc::TypeSpec& type,
                                     const lc::ParaSpec& para, const lc::TabSpec* tabs = nullptr);
    [[nodiscard]] lc::ErrCode Append(const std::string& text);   // default Type() and Para()

    // A text block of the story on page `page` with `bounds` (page coordinates), appended to
    // the thread; its block index.
    std::int32_t AddBlock(int page, const ShortRect& bounds);
    // Gives block `index` the wrap area of `work`: the list in the block record and in the
    // text block object, as the tools' wrap leaves them.
    void SetBlockWrap(std::int32_t index, WrapWorkRecord* work);
    // The object list of page `page`, and the text block object of block `index`.
    HSTORELIST PageList(int page) const;
    SEGMENT BlockObject(std::int32_t index) const;

    // Frames on the page lists, as the frame code keeps them: an empty box frame on `page`
    // with `bounds` (its key); the text block object of block `index` (on page 0) made the
    // text content of a new frame at `bounds`, its counterpart in the frame-content list (the
    // frame's key); the next-frame link of frame `from` to frame `to` and the link back (both
    // on page 0).
    std::int32_t AddEmptyFrame(int page, const ShortRect& bounds);
    std::int32_t FrameBlock(std::int32_t index, const ShortRect& bounds);
    void LinkFrames(std::int32_t from, std::int32_t to);

    // Clears the composed lines and counts and composes from block 0 (the text from
    // scratch); *stop the stop position ComposeStory answers.
    [[nodiscard]] lc::ErrCode ComposeAll(std::uint16_t mode = 0, std::int32_t* stop = nullptr);
    // Composes from the first block flagged for recomposition (nothing when none is).
    [[nodiscard]] lc::ErrCode Recompose(std::uint16_t mode = 0, std::int32_t* stop = nullptr);
    // Edits through the text model, keeping the composed counts in step.
    [[nodiscard]] lc::ErrCode InsertText(std::int32_t position, const std::string& text);
    [[nodiscard]] lc::ErrCode DeleteText(std::int32_t position, std::int32_t count);

    std::vector<StoryBlockRecord> Blocks() const;
    std::vector<LineRecord> Lines() const;
    // The lines of block `index`.
    std::vector<LineRecord> BlockLines(std::int32_t index) const;
    std::string Text() const;

    // One line per block record and per line record.
    std::string Dump() const;
    // The records agree with each other and with the text: block counts add up to the
    // characters placed and to the line records, rows are well formed (every piece of a row
    // but the last ends with kind 0 or 3, the height only in the first piece, one baseline),
    // space records hold no characters, no record is left obsolete or marked, blocks that hold
    // text are not flagged for recomposition.
    [[nodiscard]] testing::AssertionResult CheckInvariants() const;

private:
    FontFixture m_fonts;
    StoryStorage* m_story = nullptr;
    std::int16_t m_font = -1;
    std::vector<HSTORELIST> m_pageLists;
    std::vector<std::int32_t> m_pageIds;
    bool m_codePages = false;
};

// Line records with the redraw mark left out, for comparing two compositions.
[[nodiscard]] std::vector<LineRecord> WithoutRedrawMarks(std::vector<LineRecord> lines);
bool operator==(const LineRecord& a, const LineRecord& b);
void PrintTo(const LineRecord& r, std::ostream* os);
