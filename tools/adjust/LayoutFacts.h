// The facts of a layout adjustment: what a page or a two-page spread looked like before its
// setup, margins or column guides changed and what it looks like now, handed to the rules
// (tools/adjust/LayoutRules.h) as facts of eight named templates, and the object bounds and
// guide positions the rules give back.
//
// Every value is a signed 32-bit integer in page coordinates (twips, the spine at x = 0);
// flags are 0 or 1; a side is 0 for a left page and 1 for a right page. A fact is written as
// one FactRecord (the template's name and its named cells) and read back through the same
// record: cell 0 is the key (an empty name takes the template's first fact).
//
//   SpreadFacts spread(CurrentPub().settings);
//   ... DescribeOldPage / DescribeNewPage / CollectObjectFacts (LayoutDescribe.h) ...
//   if (lc::ErrCode err = rules.RunRules(spread, kLayoutRulesFile); err != lc::kNoErr) ...
//   ... ApplyObjectFacts(spread) (LayoutApply.h) ...
#pragma once

#include "foundation/Geometry.h"
#include "store/DefaultsRecord.h"
#include "store/DocSetup.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class LayoutRulesIface;

inline constexpr std::size_t kFactNameSize = 32;
inline constexpr int kFactMaxCells = 12;

#pragma pack(push, 1)
struct FactCell {
    char name[kFactNameSize];   // empty: the cell carries no field
    std::int32_t value;
};
// The exchange record of one template: its name, how many cells take part (from cell 0), the
// cells.
struct FactRecord {
    char templateName[kFactNameSize];
    std::int32_t count;
    FactCell cells[kFactMaxCells];
};
#pragma pack(pop)
static_assert(sizeof(FactCell) == 36);
static_assert(offsetof(FactRecord, count) == 32 && offsetof(FactRecord, cells) == 36);

// The template names and their cells, as the rules see them.
inline constexpr const char* kTemplateMargins = "margins";
inline constexpr const char* kTemplateMarginsNew = "margins_new";
inline constexpr const char* kTemplateColumnInfo = "columninfo";
inline constexpr const char* kTemplateColumnInfoNew = "columninfo_new";
inline constexpr const char* kTemplatePageRect = "pagerect";
inline constexpr const char* kTemplatePageRectNew = "pagerect_new";
inline constexpr const char* kTemplateVerGuide = "verguide";
inline constexpr const char* kTemplateHorGuide = "horguide";
inline constexpr const char* kTemplateObject = "object";
inline constexpr const char* kTemplateTextColumn = "textcolumn";
inline constexpr const char* kTemplateTextColumnNew = "textcolumn_new";
inline constexpr const char* kTemplatePrefs = "prefs";

// The template a name stands for and the cell names of its record ("" for a cell without a
// field); null for a name that is no template.
struct FactTemplate {
    const char* names[2];        // the old and the "_new" variant (the second null: none)
    const char* cells[kFactMaxCells];
    int cellCount;
};
[[nodiscard]] const FactTemplate* FindFactTemplate(const char* name);
// Every template, for the rules' own fact base.
[[nodiscard]] const std::vector<const FactTemplate*>& FactTemplates();

// The preference bits that travel to the rules: store/DocSetup.h (kGuideOption...).

// ---- Facts -----------------------------------------------------------------------------------

// Every fact writes itself with AssertFact and reads itself back with ReadFact; both answer 0,
// or the rules' nonzero answer.
struct MarginsFact {
    std::int32_t left = 0, right = 0, top = 0, bottom = 0;
    std::int32_t isNew = 0;
    std::int16_t side = 0;
    int Write(LayoutRulesIface& rules) const;
    int Read(LayoutRulesIface& rules);
};
struct ColumnInfoFact {
    std::uint16_t columns = 0;
    std::uint16_t gutter = 0;
    std::int32_t isNew = 0;
    std::int16_t side = 0;
    int Write(LayoutRulesIface& rules) const;
    int Read(LayoutRulesIface& rules);
};
struct PageRectFact {
    std::int32_t left = 0, right = 0, top = 0, bottom = 0;
    std::int32_t isNew = 0;
    std::int16_t side = 0;
    int Write(LayoutRulesIface& rules) const;
    int Read(LayoutRulesIface& rules);
};
struct GuideFact {
    std::int32_t position = 0;
    std::uint16_t number = 0;
    bool vertical = true;
    int Write(LayoutRulesIface& rules) const;
    int Read(LayoutRulesIface& rules);
};
struct ObjectFact {
    std::uint16_t kind = 0;
    std::int32_t left = 0, right = 0, top = 0, bottom = 0;
    std::int32_t id = 0;
    std::int32_t storyId = -1;
    std::int32_t blockIndex = -1;
    std::uint8_t topType = 255;
    std::uint8_t bottomType = 255;
    std::int32_t lost = -1;
    std::int32_t dangling = 0;
    int Write(LayoutRulesIface& rules) const;
    int Read(LayoutRulesIface& rules);
};
struct TextColumnFact {
    std::int32_t left = 0, right = 0;
    std::uint16_t number = 0;
    std::int32_t isNew = 0;
    std::int16_t side = 0;
    int Write(LayoutRulesIface& rules) const;
    int Read(LayoutRulesIface& rules);
};

// One side of a page or master page, before and after the change.
struct PageFacts {
    ColumnInfoFact oldColumns{0, 0, 0, 0};
    ColumnInfoFact newColumns{0, 0, 1, 0};
    MarginsFact oldMargins{0, 0, 0, 0, 0, 0};
    MarginsFact newMargins{0, 0, 0, 0, 1, 0};
    std::vector<TextColumnFact> oldTextColumns;
    std::vector<TextColumnFact> newTextColumns;
    std::vector<GuideFact> horGuides;
    std::vector<GuideFact> verGuides;
    std::int16_t side = 0;
    std::int32_t spread = 0;
    std::int32_t present = 0;
    std::int32_t pageIndex = -1;   // index in the snapshot when an offset table exists
    bool masterPage = false;
    std::int16_t ownSide = 0;

    // The old page rectangle (the process-wide old rectangle brought into the new
    // coordinates), then the new one, the margins, the column info, the text columns and the
    // guides; the first failure.
    int Write(LayoutRulesIface& rules) const;
    // The guides read back; one the rules no longer hold is dropped. 0.
    int Read(LayoutRulesIface& rules);
    // The old page rectangle as the rules see it.
    [[nodiscard]] PageRectFact OldPageRect() const;
};

// A page or a spread: both sides, the objects on it and the preferences.
struct SpreadFacts {
    PageFacts left;
    PageFacts right;
    std::vector<ObjectFact> objects;
    std::uint16_t prefs = 0;      // bits 0-4 of the preference word
    std::int16_t snapZone = 0;

    explicit SpreadFacts(const DEFAULTSREC& settings);
    // The preferences, the present sides, every object; the first failure.
    int Write(LayoutRulesIface& rules) const;
    // The present sides, then the objects; an object the rules dropped fails the read.
    int Read(LayoutRulesIface& rules);
};

// Empties the side's lists and marks it absent (the column info and margins stay: each
// description overwrites them). ClearSpreadFacts clears both sides and the objects.
void ClearPageFacts(PageFacts* facts);
void ClearSpreadFacts(SpreadFacts* spread);
// Side, spread flag and present for a side about to be described.
void SetPageFactsSide(PageFacts* facts, std::int16_t side, std::int32_t spread);

// ---- The page rectangles before and after the change ------------------------------------------

// The old (SaveOldPageRects) and new (SaveNewPageRects) rectangles of the left (0) and right
// (1) page, from the publication state's left- and right-page rectangles.
void SaveOldPageRects(const DEFAULTSREC& settings);
void SaveNewPageRects(const DEFAULTSREC& settings);
[[nodiscard]] const PageRectFact& OldPageRect(int side);
[[nodiscard]] const PageRectFact& NewPageRect(int side);
