// Filling one text block with rows, top to bottom: paragraph space, breaks before paragraphs,
// rows of line pieces in the free intervals of their band, keeping the lines of a paragraph
// together, and taking the stored rows as they are once a row comes out as it was stored.
//
//   // the driver, with state->block open and the position at a row start:
//   if (lc::ErrCode err = ComposeBlockLines(state); err != lc::kNoErr) return err;
//   // state->blockChars / blockLines / blockDepth are the block's counts now
#pragma once

#include "compose/ComposeState.h"
#include "platform/base/ErrCode.h"

#include <cstdint>

// The paragraph options word (ParaSpec byte 40) as rows read it.
inline constexpr std::uint16_t kParaKeepTogether = 0x0001;
inline constexpr std::uint16_t kParaKeepNextMask = 0x0006;   // keep with next: 0-3 rows
inline constexpr int kParaKeepNextShift = 1;
inline constexpr std::uint16_t kParaFirstCountMask = 0x0030;  // rows kept at the start
inline constexpr int kParaFirstCountShift = 4;
inline constexpr std::uint16_t kParaSecondCountMask = 0x0180; // rows kept at the end
inline constexpr int kParaSecondCountShift = 7;
inline constexpr std::uint16_t kParaPageBreakBefore = 0x0400;
inline constexpr std::uint16_t kParaColumnBreakBefore = 0x0800;

// Two widths the same for reuse: within 10 twips.
[[nodiscard]] constexpr bool WidthsClose(std::int32_t a, std::int32_t b)
{
    return (a > b ? a - b : b - a) < 11;
}

// What MakeRow made.
struct RowResult {
    std::int16_t skipDepth = 0;    // depth to skip because nothing fits here (0: a row)
    bool nothingFits = false;      // the block takes no row at all
    bool inlineGraphic = false;
    bool paraEnd = false;          // the row ends a paragraph
    bool reused = false;           // taken as stored (mode 2)
    bool same = false;             // made anew and equal to the stored row
    bool fillsBlock = false;       // the block is full after this row
    std::int16_t height = 0;
    std::int16_t baseline = 0;
    std::int32_t records = 0;
    std::int32_t chars = 0;
};

// Fills the current block from the state's position until it is full or the text ends
// (position -1). Store codes pass through (also kept in state->error).
[[nodiscard]] lc::ErrCode ComposeBlockLines(ComposeState* state);

// Makes one row at the position: its pieces measured (or taken as stored in line-making
// mode 2), fitted into the depth left and written into the line list. A row that does not fit
// is not written: the state is as at the row's start and result->skipDepth the depth left.
// `start` is the state saved at the row's start (SaveRowState).
[[nodiscard]] lc::ErrCode MakeRow(ComposeState* state, const ComposeRowState& start,
                                  RowResult* result, bool retryAllowed);

// The row state of the composition state, and back.
[[nodiscard]] ComposeRowState SaveRowState(const ComposeState* state);
void RestoreRowState(ComposeState* state, const ComposeRowState& saved);

// The paragraph-space record at the line index: `space` twips before a paragraph (`before`,
// with the baseline grid of the paragraph) or after one. A zero total removes a stored
// paragraph-space record there; otherwise it is updated or inserted. *height the space taken.
[[nodiscard]] lc::ErrCode ParagraphSpace(ComposeState* state, std::int16_t space, bool before,
                                         std::int16_t* height);

// Whether the row just made allows a break after it: 1 forbids it, 2 allows it keeping the
// saved states, 0 allows it. `paraEnd` the row ends its paragraph.
[[nodiscard]] std::int16_t KeepStatus(const ComposeState* state, bool paraEnd);

// Lets a block that may grow take `needed` twips of depth: true when the allowed depth now
// reaches it.
bool GrowBlockDepth(ComposeState* state, std::int32_t needed);

// The first anchored marker (an inline-object run of kind 1) whose character lies at or after
// `position`: *at that character, *index the run's index; -1 both when there is none. Runs
// flagged as passed over count only `withPassedOver`.
[[nodiscard]] lc::ErrCode FindMarkerRunAt(StoryStorage* storage, std::int32_t position,
                                          bool withPassedOver, std::int32_t* at,
                                          std::int32_t* index);

// Gives every anchored marker in the characters of the block just composed (the state's
// block, its blockChars characters ending at the position) the block's key; a marker that
// comes from a block on another page loses its placement bits.
[[nodiscard]] lc::ErrCode UpdateBlockMarkers(ComposeState* state);

// Shows a row that changed in an interactive pass: its area of the text block is invalidated
// through the tools' invalidation (the row is drawn by the next paint).
void DrawComposedRow(ComposeState* state, std::int16_t top, std::int16_t height);
