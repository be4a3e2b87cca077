// A plain model of a story's composed text for the cursor tests and the cursor benchmark:
// CP949 text cut into line runs (at character boundaries) and blocks, written into a story's
// streams, and the cursor state a forward walk from each block's start has at every run.
#pragma once

#include "text/RunLists.h"
#include "text/Story.h"
#include "text/TextCursor.h"

#include "platform/base/ByteOrder.h"
#include "platform/store/Store.h"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace cursor_model {

struct Run {
    // Counted in bytes, not characters: a run of three hangul has length 6.
    std::uint16_t length = 0;
    std::uint16_t kind = 0;
    std::uint16_t flags = 0;
    std::int16_t height = 0;
};

// The runs cut the text in order, so the run lengths of all blocks together must add up to
// text.size(). WriteLayout does not check this, and ForwardStates works from the lengths alone.
struct Layout {
    std::string text;                      // CP949 bytes
    std::vector<std::vector<Run>> blocks;  // the line runs of each block
};

// What a cursor standing on a run shows.
struct State {
    std::int32_t block = 0;
    std::int32_t blockStart = 0;
    // Counted through the whole story, with anchored empty runs included even where ForwardStates
    // gives them no state. A run number is therefore not an index into the list of states.
    std::int32_t run = 0;
    std::int32_t runStart = 0;
    std::int32_t runLength = 0;
    std::int32_t lineFirstRun = 0;
    std::int32_t lineStart = 0;
    // Measured from the top of the block, so it starts again in each block; the heights of leading
    // anchored runs are part of it.
    std::int32_t lineY = 0;
    std::int32_t lineHeight = 0;
    // 1 when the next run of the same block goes on with this line; 0 on a block's last run,
    // whatever its kind.
    std::int32_t sameLine = 0;
    std::int32_t joinKind = 0;

    // Compares every field, so a cursor at the right position with a wrong line field still counts
    // as different.
    bool operator==(const State&) const = default;
    std::int32_t End() const { return runStart + runLength; }
};

// Lets gtest print a mismatch field by field. The two flags stand side by side: "flags 10" is
// sameLine 1 and joinKind 0.
inline std::ostream& operator<<(std::ostream& out, const State& s)
{
    return out << "{block " << s.block << " @" << s.blockStart << ", run " << s.run << " @"
               << s.runStart << "+" << s.runLength << ", line " << s.lineFirstRun << " @"
               << s.lineStart << " y " << s.lineY << " h " << s.lineHeight << ", flags "
               << s.sameLine << s.joinKind << "}";
}

inline State StateOf(const TextCursor& c)
{
    // Values go to State's members by position, so the two orders must stay the same; swapped
    // fields of one type would still compile.
    return {c.block,      c.blockStart, c.run,    c.runStart,   c.runLength, c.lineFirstRun,
            c.lineStart,  c.lineY,      c.lineHeight, c.sameLine, c.joinKind};
}

// Looks only at the masked kind bits and knows nothing of block ends; ForwardStates adds that
// condition itself.
inline bool Continues(const Run& r)
{
    const std::uint16_t kind = r.kind & kLineRunKindMask;
    return kind == 0 || kind == kLineRunKindJoin;
}

// A random layout: about `characters` characters (hangul, hanja and ASCII) in `blockCount`
// blocks of lines of one to four runs. Some blocks start with anchored empty runs, some runs
// are empty (flagged), and runs that continue a line carry small heights of their own.
inline Layout MakeLayout(std::uint32_t seed, int characters, int blockCount)
{
    // All draws come from this one generator, so adding or moving a pick changes everything drawn
    // after it, for every seed.
    std::mt19937 random(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    Layout layout;
    // Rounds down: 1500 characters in 7 blocks give 214 each, 1498 in all. blockCount must not be
    // 0.
    const int perBlock = characters / blockCount;
    for (int b = 0; b < blockCount; ++b) {
        std::vector<Run> runs;
        // About one block in four. These runs have length 0, no flag and a kind of at least 0x20,
        // which is exactly what ForwardStates skips as leading runs.
        if (pick(0, 3) == 0) {
            for (int n = pick(1, 2); n > 0; --n)
                runs.push_back({0, static_cast<std::uint16_t>(pick(0, 1) ? 0x80 : 0x20), 0,
                                static_cast<std::int16_t>(pick(50, 400))});
        }
        // Counted in characters, not bytes. Empty runs take nothing from it, so lines are added
        // until the block's text is used up.
        int left = perBlock;
        while (left > 0) {
            const int lineRuns = pick(1, 4);
            for (int i = 0; i < lineRuns && left > 0; ++i) {
                Run run;
                const bool last = i == lineRuns - 1;
                // A line's last run gets a kind from 0x20 to 0xA0 in steps of 0x20, the earlier
                // ones 0 or the join kind. When the text runs out in mid-line, the block can end
                // on a run that continues; ForwardStates ends the line there all the same.
                run.kind = static_cast<std::uint16_t>(
                    last ? (pick(1, 5) << 5) : (pick(0, 1) ? kLineRunKindJoin : 0));
                // The last run has to end its line, so a draw equal to the join kind is replaced.
                if (run.kind == kLineRunKindJoin && last)
                    run.kind = 0x40;
                // A line takes its height from its first run. Later runs stay at 30 or less, so a
                // cursor that read the height from one of them would differ from the model.
                run.height = static_cast<std::int16_t>(i == 0 ? pick(100, 300) : pick(0, 30));
                // The flag also keeps such a run from being taken for an anchored one when it
                // opens a block.
                if (pick(0, 9) == 0) {
                    run.flags = kLineRunEmpty;   // its text went; composition not run yet
                } else {
                    const int count = std::min(left, pick(1, 8));
                    for (int k = 0; k < count; ++k) {
                        // Six in ten are hangul, one hanja, three ASCII. Both bytes of a character
                        // go into the same run, so no run boundary splits one.
                        const int kind = pick(0, 9);
                        if (kind < 6) {
                            layout.text += static_cast<char>(pick(0xB0, 0xC8));
                            layout.text += static_cast<char>(pick(0xA1, 0xFE));
                            run.length += 2;
                        } else if (kind < 7) {
                            layout.text += static_cast<char>(pick(0xCA, 0xFD));
                            layout.text += static_cast<char>(pick(0xA1, 0xFE));
                            run.length += 2;
                        } else {
                            layout.text += static_cast<char>(pick('a', 'z'));
                            run.length += 1;
                        }
                    }
                    left -= count;
                }
                runs.push_back(run);
            }
        }
        layout.blocks.push_back(runs);
    }
    return layout;
}

// The sum is in bytes, as the run lengths are: a hangul adds 2.
inline std::uint32_t BlockChars(const std::vector<Run>& runs)
{
    std::uint32_t n = 0;
    for (const Run& r : runs)
        n += r.length;
    return n;
}

// The state at every run from each block's first real run on, in story order.
inline std::vector<State> ForwardStates(const Layout& layout)
{
    std::vector<State> out;
    std::int32_t start = 0, firstRun = 0;
    for (std::size_t b = 0; b < layout.blocks.size(); ++b) {
        const std::vector<Run>& runs = layout.blocks[b];
        const auto n = static_cast<std::int32_t>(runs.size());
        std::int32_t real = 0, leading = 0;
        while (real < n && runs[real].length == 0 && (runs[real].flags & kLineRunEmpty) == 0 &&
               runs[real].kind >= 32) {
            leading += runs[real].height;
            ++real;
        }
        // A block of nothing but such runs has no later run to begin on, so its states start at
        // its first run with y 0. A block without runs gives no state.
        if (real == n) {
            real = 0;
            leading = 0;
        }
        // With one leading run of height 200 and a first line of runs with heights 150 and 20,
        // both runs get y 200 and line height 150, and the next line gets y 350.
        std::int32_t pos = start, lineFirst = real, lineStart = start, y = leading;
        for (std::int32_t j = real; j < n; ++j) {
            State s;
            s.block = static_cast<std::int32_t>(b);
            s.blockStart = start;
            s.run = firstRun + j;
            s.runStart = pos;
            s.runLength = runs[j].length;
            s.lineFirstRun = firstRun + lineFirst;
            s.lineStart = lineStart;
            s.lineY = y;
            s.lineHeight = runs[lineFirst].height;
            const bool last = j == n - 1;
            s.sameLine = !last && Continues(runs[j]) ? 1 : 0;
            s.joinKind = !last && (runs[j].kind & kLineRunKindMask) == kLineRunKindJoin ? 1 : 0;
            out.push_back(s);
            // Moved on before the line test, so that a new line starts at the byte after this run.
            pos += runs[j].length;
            if (s.sameLine == 0) {
                y += runs[lineFirst].height;
                lineFirst = j + 1;
                lineStart = pos;
            }
        }
        start += static_cast<std::int32_t>(BlockChars(runs));
        firstRun += n;
    }
    return out;
}

// Writes the layout into an empty story: its text (every run list growing with it) and its
// block list and line runs.
inline lc::ErrCode WriteLayout(StoryStorage* story, const Layout& layout)
{
    // The first error ends the writing and is returned; what was inserted before it stays in the
    // story.
    const auto count = static_cast<std::uint32_t>(layout.text.size());
    if (lc::ErrCode err = FSInsertBytes(story->lists[kSlotChars], -2, count, 0,
                                        layout.text.data());
        err != lc::kNoErr)
        return err;
    for (int slot : {kSlotTypeSpecs, kSlotParaSpecs, kSlotTabSpecs, kSlotCharFeatures}) {
        // Pieces of at most 60000 fit in 16 bits: 150000 bytes go in as 60000, 60000 and 30000.
        // Without text the loop does nothing.
        for (std::uint32_t done = 0; done < count;) {
            const std::uint32_t piece = std::min<std::uint32_t>(count - done, 60000);
            if (lc::ErrCode err = ExtendRunForInsert(story->lists[slot], CacheOfSlot(story, slot),
                                                     static_cast<std::int32_t>(done), nullptr,
                                                     piece);
                err != lc::kNoErr)
                return err;
            done += piece;
        }
    }
    for (std::uint32_t done = 0; done < count;) {
        const std::uint32_t piece = std::min<std::uint32_t>(count - done, 60000);
        if (lc::ErrCode err = InsertRangeAttrRun(story, static_cast<std::int32_t>(done), nullptr,
                                                 piece);
            err != lc::kNoErr)
            return err;
        done += piece;
    }
    // An entry is given only the counts of its bytes and runs, not where they begin, so entries
    // and runs must go in in the same block order.
    for (const std::vector<Run>& runs : layout.blocks) {
        BlockEntry entry{};
        // Both counts are cut to 16 bits, so a block must stay within 65535 bytes and 65535 runs.
        entry.charCount = static_cast<std::uint16_t>(BlockChars(runs));
        entry.lineRunCount = static_cast<std::uint16_t>(runs.size());
        if (lc::ErrCode err = FSInsertBytes(story->lists[kSlotBlocks], -2, 1, 0, &entry);
            err != lc::kNoErr)
            return err;
        std::vector<LineRun> lines;
        for (const Run& r : runs)
            lines.push_back(LineRun{r.length, r.kind, r.flags, r.height, {0, 0, 0, 0}});
        // A block without runs still has its entry, with a run count of 0.
        if (!lines.empty()) {
            if (lc::ErrCode err = FSInsertBytes(story->lists[kSlotLineRuns], -2,
                                                static_cast<std::uint32_t>(lines.size()), 0,
                                                lines.data());
                err != lc::kNoErr)
                return err;
        }
    }
    return lc::kNoErr;
}

}  // namespace cursor_model
