/*
 * Reorders the records of the current page's object list for the stacking commands, and rewrites
 * flag bits on the selected objects for lock and non-printing. The one-step moves read the list
 * into a table of Entry, plan on that table and then move runs of records in the store, so table
 * and list must stay in step. The moves to front and back go layer by layer through a temporary
 * layer key instead. Lock and non-printing walk the page with a segment iterator and mark each
 * changed record dirty before stepping on. With a publication and its page list open, these
 * commands send their event even when no object changed.
 */
#include "tools/Arrange.h"

#include "platform/plugmgr/EventDispatch.h"
#include "platform/store/Store.h"
#include "store/Groups.h"
#include "store/Layers.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/Scopes.h"
#include "store/Segment.h"
#include "tools/Invalidate.h"
#include "tools/SelectionSummary.h"
#include "tools/Undo.h"

#include <cstring>
#include <vector>

namespace {

void SendEvent(std::int32_t event)
{
    lc::IgnoreCode(static_cast<lc::ErrCode>(LCSetupAndDispatchEvent(event, nullptr)),
                   "the command is done whatever a plug-in answers");
}

// One flag for the whole process, not kept with any publication. It starts false, so the first
// NonPrintingCommand turns the state on.
bool& Toggle()
{
    static bool on = false;
    return on;
}

// What the stacking commands need of one record of the page list.
struct Entry {
    bool selected;      // counts as a block to move (selected, not a member unless a group)
    bool member;        // inside a group
    bool groupStart;    // a group's own record
    bool groupEnd;      // a group's closing record
    bool memberPicked;  // a member selected within its group
    std::int32_t layer;
};

// Fills the table with one Entry per record in list order, so an index into the table is also the
// record's index in the list. Callers first check that the list's element size is sizeof(SEGMENT),
// because the copy below takes that many bytes whatever the list holds.
lc::ErrCode ReadEntries(HSTORELIST list, std::vector<Entry>* out)
{
    const std::int32_t n = static_cast<std::int32_t>(FSGetListElementCount(list));
    out->clear();
    out->reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        std::uint8_t* element = nullptr;
        if (lc::ErrCode err = FSReadElement(list, i, &element, nullptr); err != lc::kNoErr)
            return err;
        SEGMENT seg;
        std::memcpy(&seg, element, sizeof seg);
        const bool group = GetSegKind(seg) == kSegKindGroup;
        // Opening and closing records both have the group kind; this word alone tells them apart,
        // so it has to be known before the other fields are worked out.
        const bool end = group && seg.group.hiddenFromKeySearch == kGroupEndWord;
        Entry e{};
        e.member = (seg.flags2 & kSeg2GroupMember) != 0 && !group;
        e.groupStart = group && !end;
        e.groupEnd = end;
        // Members and closing records never count as selected here, so for a group only its
        // opening record can say that the whole unit moves.
        e.selected = (seg.flags & kSegDeleted) == 0 && (seg.flags & kSegSelected) != 0 &&
                     !e.member && !end;
        e.memberPicked = e.member && (seg.flags & kSegDeleted) == 0 &&
                         (seg.flags2 & kSeg2GroupSelected) != 0;
        e.layer = seg.layerKey;
        out->push_back(e);
    }
    lc::IgnoreCode(FSReleaseElement(list), "nothing stays locked");
    return lc::kNoErr;
}

// The end (exclusive) of the unit starting at `at`: one record, or a group to its closing
// record.
std::int32_t UnitEnd(const std::vector<Entry>& e, std::int32_t at)
{
    const auto n = static_cast<std::int32_t>(e.size());
    if (!e[static_cast<std::size_t>(at)].groupStart)
        return at + 1;
    // Counts nesting so that an inner group's closing record does not end the outer one. For the
    // records group, member, group, member, end, end starting at 0, depth runs 1, 1, 2, 2, 1, 0
    // and the answer is 6. With no matching end the unit runs to the end of the list.
    std::int32_t depth = 0;
    for (std::int32_t i = at; i < n; ++i) {
        if (e[static_cast<std::size_t>(i)].groupStart)
            ++depth;
        else if (e[static_cast<std::size_t>(i)].groupEnd && --depth == 0)
            return i + 1;
    }
    return n;
}

// Moves records [from, to) of `list` to before `target` (an index of the list as it stands),
// keeping their order; the records travel byte for byte, with their keys and layers.
lc::ErrCode MoveRun(HSTORELIST list, std::int32_t from, std::int32_t to, std::int32_t target)
{
    constexpr std::int16_t kMoveElements = 3;
    return FSChangeElements(list, kMoveElements, from, static_cast<std::uint32_t>(to - from), 0,
                            target);
}

// One step forward (or backward) of every selected unit of the top level of the list.
lc::ErrCode StepSelection(bool forward, bool* movedAny)
{
    const HSTORELIST list = CurrentPub().pageObjects;
    // A missing list or one with another record size is treated as nothing to move, not as an
    // error.
    if (list == 0 || FSGetListElementSize(list) != sizeof(SEGMENT))
        return lc::kNoErr;
    std::vector<Entry> e;
    if (lc::ErrCode err = ReadEntries(list, &e); err != lc::kNoErr)
        return err;
    const auto n = static_cast<std::int32_t>(e.size());
    // Top-level units, bottom first.
    std::vector<std::pair<std::int32_t, std::int32_t>> units;
    // UnitEnd answers at least i + 1, so the loop ends, and the units cover the list without gaps.
    // The replay further down relies on that when it adds up unit lengths to find a record index.
    for (std::int32_t i = 0; i < n;) {
        const std::int32_t end = UnitEnd(e, i);
        units.emplace_back(i, end);
        i = end;
    }
    // The moves, worked out on the unit order: a selected unit swaps with the unselected
    // unit of its layer on the side it moves to; a run of selected units moves as one.
    const auto count = static_cast<std::int32_t>(units.size());
    std::vector<std::int32_t> order(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        order[static_cast<std::size_t>(i)] = i;
    // A unit's selection and layer are both read from its first record, which for a group is the
    // group's own record.
    const auto sel = [&](std::int32_t u) {
        return e[static_cast<std::size_t>(units[static_cast<std::size_t>(u)].first)].selected;
    };
    const auto layer = [&](std::int32_t u) {
        return e[static_cast<std::size_t>(units[static_cast<std::size_t>(u)].first)].layer;
    };
    bool any = false;
    if (forward) {
        // Walks from the front down so that a unit which has moved is not met again and moved
        // twice. With A and B selected below an unselected C, the order A B C becomes C A B: C
        // drops below the whole run, and A and B keep their order.
        for (std::int32_t i = count - 2; i >= 0; --i) {
            const std::int32_t u = order[static_cast<std::size_t>(i)];
            const std::int32_t above = order[static_cast<std::size_t>(i + 1)];
            if (sel(u) && !sel(above) && layer(u) == layer(above)) {
                // Carry the whole run of selected units below it along.
                std::int32_t j = i;
                while (j > 0 && sel(order[static_cast<std::size_t>(j - 1)]) &&
                       layer(order[static_cast<std::size_t>(j - 1)]) == layer(u))
                    --j;
                for (std::int32_t k = i + 1; k > j; --k)
                    std::swap(order[static_cast<std::size_t>(k)], order[static_cast<std::size_t>(k - 1)]);
                any = true;
                // Goes on below the place where the passed unit landed; the run just moved has had
                // its one step.
                i = j;
            }
        }
    } else {
        // The mirror walk, from the back up: C A B with A and B selected becomes A B C, and the
        // walk resumes after the run.
        for (std::int32_t i = 1; i < count; ++i) {
            const std::int32_t u = order[static_cast<std::size_t>(i)];
            const std::int32_t below = order[static_cast<std::size_t>(i - 1)];
            if (sel(u) && !sel(below) && layer(u) == layer(below)) {
                std::int32_t j = i;
                while (j + 1 < count && sel(order[static_cast<std::size_t>(j + 1)]) &&
                       layer(order[static_cast<std::size_t>(j + 1)]) == layer(u))
                    ++j;
                for (std::int32_t k = i - 1; k < j; ++k)
                    std::swap(order[static_cast<std::size_t>(k)], order[static_cast<std::size_t>(k + 1)]);
                any = true;
                i = j;
            }
        }
    }
    if (!any)
        return lc::kNoErr;
    // Each swap moved one unselected unit across a run: move those units, in the list as it
    // stands, to their new place. Walking the new order, an unselected unit is put back
    // wherever it no longer follows its predecessor.
    std::int32_t at = 0;
    // Tracks the unit order the store has at each point of the replay, while `order` is the goal.
    // Both hold unit numbers, whose lengths do not change when they move.
    std::vector<std::int32_t> current(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        current[static_cast<std::size_t>(i)] = i;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t want = order[static_cast<std::size_t>(i)];
        if (current[static_cast<std::size_t>(i)] != want) {
            // Find where unit `want` is now and move it to record index `at`.
            std::int32_t k = i;
            // Places before i are already final and take up the records below `at`, so the search
            // starts there and adds the length of each unit it passes. If units of 1, 4 and 1
            // records must become third, first, second, the third is found at 0 + 1 + 4 = 5 and
            // moved to 0, and no further move is needed.
            std::int32_t from = at;
            while (current[static_cast<std::size_t>(k)] != want) {
                const auto& uk = units[static_cast<std::size_t>(current[static_cast<std::size_t>(k)])];
                from += uk.second - uk.first;
                ++k;
            }
            const auto& uw = units[static_cast<std::size_t>(want)];
            const std::int32_t len = uw.second - uw.first;
            if (lc::ErrCode err = MoveRun(list, from, from + len, at); err != lc::kNoErr)
                return err;
            // Repeats the store's move in the table: the units between the two places shift up by
            // one and the wanted unit takes the gap.
            for (std::int32_t m = k; m > i; --m)
                current[static_cast<std::size_t>(m)] = current[static_cast<std::size_t>(m - 1)];
            current[static_cast<std::size_t>(i)] = want;
        }
        const auto& u = units[static_cast<std::size_t>(want)];
        at += u.second - u.first;
    }
    *movedAny = true;
    return lc::kNoErr;
}

// One step forward (or backward) of the members selected within unselected groups, inside
// their group: a picked member changes places with the plain member in front of it (behind
// it); the picked members already at the group's front (back) stay, and a run of picked
// members keeps its order. Nested groups and their members are left where they are.
lc::ErrCode StepWithinGroups(bool forward, bool* movedAny)
{
    const HSTORELIST list = CurrentPub().pageObjects;
    if (list == 0 || FSGetListElementSize(list) != sizeof(SEGMENT))
        return lc::kNoErr;
    // Read afresh, since StepSelection may just have moved records and the earlier indexes would
    // no longer fit.
    std::vector<Entry> e;
    if (lc::ErrCode err = ReadEntries(list, &e); err != lc::kNoErr)
        return err;
    const auto n = static_cast<std::int32_t>(e.size());
    const auto plainMember = [&](std::int32_t i) {
        const Entry& x = e[static_cast<std::size_t>(i)];
        return x.member && !x.groupStart && !x.groupEnd;
    };
    for (std::int32_t start = 0; start < n;) {
        const std::int32_t end = UnitEnd(e, start);  // one past the closing record
        const Entry& own = e[static_cast<std::size_t>(start)];
        // A selected group has already had its step as a whole. Fewer than three records means an
        // opening and a closing record with no member between them.
        if (!own.groupStart || own.selected || end - start < 3) {
            start = end;
            continue;
        }
        const std::int32_t first = start + 1;  // the group's backmost member
        const std::int32_t last = end - 2;     // its frontmost member
        // Walking from the side the members move to: those picked at that edge stay.
        const std::int32_t step = forward ? -1 : 1;
        // Starting on the side the members move to lets the front one of a picked run go first and
        // free the place for the next. Forward, with b and c picked, a b c d becomes a b d c and
        // then a d b c.
        std::int32_t i = forward ? last : first;
        const std::int32_t stop = forward ? first - 1 : last + 1;
        // Stays true while every member met so far was picked; those have nothing in front of them
        // to pass and keep their places.
        bool atEdge = true;
        for (; i != stop; i += step) {
            const bool picked = e[static_cast<std::size_t>(i)].memberPicked && plainMember(i);
            if (!picked) {
                atEdge = false;
                continue;
            }
            if (atEdge)
                continue;
            const std::int32_t other = i - step;  // the record it passes
            // A picked neighbour here is one that could not move itself, so passing it would
            // change the order within the run.
            if (!plainMember(other) || e[static_cast<std::size_t>(other)].memberPicked)
                continue;
            // The target is counted in the list before the move, so going forward past i + 1 means
            // landing before i + 2.
            const std::int32_t target = forward ? i + 2 : i - 1;
            if (lc::ErrCode err = MoveRun(list, i, i + 1, target); err != lc::kNoErr)
                return err;
            // Keeps the table equal to the list, so the next step sees the passed member at i and
            // can move past it too.
            std::swap(e[static_cast<std::size_t>(i)], e[static_cast<std::size_t>(other)]);
            *movedAny = true;
        }
        start = end;
    }
    return lc::kNoErr;
}

lc::ErrCode FrontBack(bool front)
{
    const HSTORELIST list = CurrentPub().pageObjects;
    if (CurrentPub().store == 0 || list == 0)
        return lc::kNoErr;
    InvalPubView();
    // Layer keys are visited one after another; -1 both starts the search and says that no
    // selected layer is left.
    std::int32_t key = NextSelectedLayer(list, -1);
    lc::ErrCode err = lc::kNoErr;
    for (int guard = 0; key != -1 && guard < 4096 && err == lc::kNoErr; ++guard) {
        // The place is looked up while the records still carry their own layer key, because the
        // next step gives the moving ones -2.
        const std::int32_t target = front ? LayerInsertIndex(list, key) : LayerFirstIndex(list, key);
        if (target < 0)
            break;
        err = SetSegLayer(list, key, -2, 0, 1, 0);
        if (err == lc::kNoErr)
            err = FSMoveByPredicate(list, &MoveSegmentPredicate, list, target, nullptr);
        // Runs even when the move failed; otherwise records would be left on the temporary layer
        // -2.
        lc::IgnoreCode(SetSegLayer(list, -2, key, 0, 0, 0), "the records get their layer back");
        key = NextSelectedLayer(list, key);
    }
    if (err == lc::kNoErr)
        err = GatherGroupMembers(front ? 1 : 0);
    lc::IgnoreCode(ClearUndo(), "clearing cannot fail");
    InvalPubView();
    SendEvent(kEventArranged);
    return err;
}

lc::ErrCode Step(bool forward)
{
    if (CurrentPub().store == 0)
        return lc::kNoErr;
    bool moved = false;
    lc::ErrCode err = StepSelection(forward, &moved);
    // Needs no check that a group was already moved, since StepWithinGroups skips selected groups
    // itself.
    if (err == lc::kNoErr)
        err = StepWithinGroups(forward, &moved);
    // With everything already at its edge the undo is kept and the view is not redrawn, yet the
    // event still goes out.
    if (moved) {
        InvalPubView();
        lc::IgnoreCode(ClearUndo(), "clearing cannot fail");
    }
    SendEvent(kEventArranged);
    return err;
}

}  // namespace

lc::ErrCode BringToFrontCommand()
{
    return FrontBack(true);
}

lc::ErrCode SendToBackCommand()
{
    return FrontBack(false);
}

lc::ErrCode BringForwardCommand()
{
    return Step(true);
}

lc::ErrCode SendBackwardCommand()
{
    return Step(false);
}

void ArrangeFrontBack(std::int16_t front, std::int16_t shift)
{
    lc::ErrCode err = lc::kNoErr;
    if (front != 0)
        err = shift != 0 ? BringForwardCommand() : BringToFrontCommand();
    else
        err = shift != 0 ? SendBackwardCommand() : SendToBackCommand();
    lc::IgnoreCode(err, "a failed move leaves the records where the store put them");
}

std::int32_t LockSelectionCommand(std::int16_t lock)
{
    std::int32_t changed = 0;
    PUBCONTEXT ctx{};
    if (CurrentPub().store != 0)
        GetPubContext(&ctx);
    if (ctx.store != 0 && ctx.pageObjects != 0) {
        SEGITER it;
        InitSegIter(&it, ctx.store);
        SegWalkEnder scope(&it);
        const std::uint16_t flags = kWalkObjects | kWalkInline | kWalkGroups;
        for (SEGMENT* seg = FirstSegment(&it, &ctx, flags, 0, 1); seg; seg = NextSegment(&it, 1)) {
            if ((seg->flags & kSegDeleted) != 0 || !IsSegmentSelected(*seg))
                continue;
            // kSegCounterpart serves as the lock bit here. Any nonzero `lock` means locked, so
            // both sides are compared as bool.
            const bool isLocked = (seg->flags & kSegCounterpart) != 0;
            if (isLocked == (lock != 0))
                continue;
            // IsSegmentSelected can also accept objects without kSegSelected; handles are redrawn
            // only for those that have the bit itself.
            const bool own = (seg->flags & kSegSelected) != 0;
            if (own)
                DrawSegHandles(seg, 0);
            seg->flags = static_cast<std::uint16_t>(lock != 0 ? seg->flags | kSegCounterpart
                                                             : seg->flags & ~kSegCounterpart);
            // A frame's content takes the same bit but is not counted: locking one filled frame
            // answers 1. The content record has to be marked dirty and unlocked here, as
            // DirtyCurSegment below concerns the walk's own record.
            if ((seg->frameFlags & kFrameIsFrame) != 0 && ctx.frameContents != 0) {
                if (SEGMENT* content = LockFrameContent(seg, ctx.frameContents)) {
                    content->flags = static_cast<std::uint16_t>(
                        lock != 0 ? content->flags | kSegCounterpart : content->flags & ~kSegCounterpart);
                    lc::IgnoreCode(MarkListDirty(ctx.frameContents), "the content is locked");
                    lc::IgnoreCode(UnlockListRecord(ctx.frameContents), "released");
                }
            }
            if (own)
                DrawSegHandles(seg, 1);
            DirtyCurSegment(&it);
            ++changed;
        }
    }
    if (changed > 0)
        lc::IgnoreCode(ClearUndo(), "clearing cannot fail");
    SendEvent(kEventLocked);
    return changed;
}

bool NonPrintingShown()
{
    return (CurrentPub().settings.options916 & kViewNonPrintingShown) != 0;
}

bool ToggleShowNonPrinting(std::int16_t* toolState)
{
    const bool shown = NonPrintingShown();
    // The selection is ended before the setting changes, while the selected non-printing objects
    // are still shown. Without a tool state it is left as it is.
    if (shown && toolState)
        lc::IgnoreCode(ClearSelection(toolState, -1), "the selection ends as far as it can");
    {
        CurrentPubChange pub;
        pub->settings.options916 = static_cast<std::uint16_t>(
            shown ? pub->settings.options916 & ~kViewNonPrintingShown
                  : pub->settings.options916 | kViewNonPrintingShown);
    }
    if (!toolState || *toolState != 1)
        InvalPubView();
    return true;
}

bool NonPrintingToggle()
{
    return Toggle();
}

std::int32_t NonPrintingCommand()
{
    // The toggle flips even when nothing is selected, and it does not look at the objects. If it
    // was off and the selected object is already non-printing, this use turns it on and answers 0;
    // the next use turns it off and clears the bit.
    Toggle() = !Toggle();
    const bool on = Toggle();
    const bool shown = NonPrintingShown();
    std::int32_t changed = 0;
    bool memberChanged = false;
    PUBCONTEXT ctx{};
    if (CurrentPub().store != 0)
        GetPubContext(&ctx);
    if (ctx.store != 0 && ctx.pageObjects != 0) {
        SEGITER it;
        InitSegIter(&it, ctx.store);
        SegWalkEnder scope(&it);
        const std::uint16_t flags = kWalkObjects | kWalkInline | kWalkGroups | kWalkFrameContent;
        for (SEGMENT* seg = FirstSegment(&it, &ctx, flags, 0, 1); seg; seg = NextSegment(&it, 1)) {
            // A group's own record never takes the bit; its selected members are met as separate
            // records in the walk.
            if ((seg->flags & kSegDeleted) != 0 || GetSegKind(*seg) == kSegKindGroup)
                continue;
            const bool marked = (seg->frameFlags & kFrameHolderSelected) != 0;
            if (!IsSegmentSelected(*seg) && !marked)
                continue;
            const bool was = (seg->flags2 & kSeg2NonPrinting) != 0;
            if (was == on)
                continue;
            const bool own = (seg->flags & kSegSelected) != 0;
            if (own)
                DrawSegHandles(seg, 0);
            seg->flags2 = static_cast<std::uint16_t>(on ? seg->flags2 | kSeg2NonPrinting
                                                        : seg->flags2 & ~kSeg2NonPrinting);
            InvalSegment(seg);
            // All the marks that let an object into this loop are cleared together, so a hidden
            // object cannot be picked up by a later command. Handles taken down above are drawn
            // again only for an object that stays selected.
            if (on && !shown) {
                // Hidden from now on: it leaves the selection.
                seg->flags = static_cast<std::uint16_t>(seg->flags & ~(kSegSelected | kSegHandlesShown));
                seg->flags2 = static_cast<std::uint16_t>(seg->flags2 & ~kSeg2GroupSelected);
                seg->frameFlags = static_cast<std::uint16_t>(seg->frameFlags & ~kFrameHolderSelected);
            } else if (own) {
                DrawSegHandles(seg, 1);
            }
            if ((seg->flags2 & kSeg2GroupMember) != 0)
                memberChanged = true;
            DirtyCurSegment(&it);
            ++changed;
        }
    }
    if (changed > 0)
        lc::IgnoreCode(ClearUndo(), "clearing cannot fail");
    // Left until the walk has ended, and done once however many members changed.
    if (memberChanged) {
        bool moved = false;
        lc::IgnoreCode(UpdateGroupBounds(&ctx, 0, &moved), "the bounds are redone on the next change");
    }
    SendEvent(kEventNonPrinting);
    return changed;
}
