#include "storyeditor/LayoutRangeAttrs.h"

#include "storyeditor/StoryEditMenu.h"

#include "app/framework/Alerts.h"
#include "compose/Recompose.h"
#include "edit/TextCaret.h"
#include "edit/TextLocate.h"
#include "edit/TextSelection.h"
#include "edit/TextTyping.h"
#include "edit/TextUndo.h"
#include "store/services/ServiceRegistry.h"
#include "store/services/ShellServices.h"
#include "edit/TextChanges.h"
#include "text/RangeAttrs.h"
#include "text/RunLists.h"
#include "text/Story.h"
#include "tools/ToolState.h"
#include "tools/Undo.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr RangeAttrCommandInfo kRangeAttrCommands[] = {
    {kCmdAnnotateRange, kRangeAttrOverText, 118, 8117},
    {kCmdInsertMarker, kRangeAttrMarker, 119, 8118},
    {kCmdMarkRange, kRangeAttrMark, 121, 8119},
    {kCmdInsertMarker4, kRangeAttrMarker4, 120, 8118},
};

RangeAttrRun g_defaults[5]{};

}  // namespace

const RangeAttrCommandInfo* FindRangeAttrCommand(std::uint16_t command)
{
    for (const RangeAttrCommandInfo& c : kRangeAttrCommands)
        if (c.command == command)
            return &c;
    return nullptr;
}

RangeAttrRun& RangeAttrDefaults(std::int16_t kind)
{
    return g_defaults[std::clamp<std::int16_t>(kind, 0, 4)];
}

bool RunRangeAttrCommandDialog(const RangeAttrCommandInfo& info, RangeAttrSpec* spec)
{
    const ShellServices* shell = nullptr;
    if (GetServices(&shell) != lc::kNoErr || !shell->runRangeAttrDialog)
        return false;
    return shell->runRangeAttrDialog(info.dialog, reinterpret_cast<std::uint8_t*>(spec)) == 1 &&
           spec->ended == 1;
}

namespace {

// The range-attribute runs over a stretch of a story, whole: what Undo and Redo write back.
struct RunsImage {
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::vector<RangeAttrRun> runs;   // kind 0 runs included; empty: the story had no list
};

// The runs holding [start, end) (at least the character at start), from the first one's start
// to the last one's end.
lc::ErrCode TakeRuns(StoryStorage* storage, std::int32_t start, std::int32_t end, RunsImage* out)
{
    *out = RunsImage{start, end, {}};
    const HSTORELIST list = storage->lists[kSlotRangeAttrs];
    if (!list)
        return lc::kNoErr;
    if (FSGetListElementSize(list) != sizeof(RangeAttrRun))
        return lc::Fail(kErrStoreDamaged);
    RunSpan span{};
    if (lc::ErrCode err = FindRunSpan(list, CacheOfSlot(storage, kSlotRangeAttrs), start,
                                      std::max(end - start, 1), &span);
        err != lc::kNoErr)
        return err;
    std::int32_t length = 0;
    for (std::int32_t i = span.first; i <= span.last; ++i) {
        RangeAttrRun run{};
        if (lc::ErrCode err = FSReadBytes(list, i, 1, &run); err != lc::kNoErr)
            return err;
        length += run.runLength;
        out->runs.push_back(run);
    }
    out->start = start - span.startOffset;
    out->end = out->start + length;
    return lc::kNoErr;
}

// The image's runs written over its stretch again: the annotations there cleared, then each
// run of a kind put back over its own characters.
lc::ErrCode PutRuns(StoryStorage* storage, const RunsImage& image)
{
    const std::int32_t count = static_cast<std::int32_t>(StoryCharCount(storage));
    if (image.start < 0 || image.end > count)
        return lc::Fail(lc::kErrRefused);
    if (storage->lists[kSlotRangeAttrs] == 0)
        return lc::kNoErr;
    if (lc::ErrCode err = ClearRangeAnnotations(storage, image.start, image.end);
        err != lc::kNoErr)
        return err;
    std::int32_t at = image.start;
    for (const RangeAttrRun& run : image.runs) {
        const std::int32_t next = std::min(at + std::int32_t{run.runLength}, image.end);
        if (run.kind != kRangeAttrNone && next > at) {
            RangeAttrSpec spec{};
            spec.run = run;
            spec.run.runLength = 1;
            spec.distinct = 1;
            spec.start = at;
            spec.end = next;
            if (lc::ErrCode err = ApplyRangeAttrs(storage, spec); err != lc::kNoErr)
                return err;
        }
        at = next;
    }
    return lc::kNoErr;
}

// The layout's one undo of a range-attribute change: the runs before and after it.
struct LayoutRangeUndo {
    std::int32_t storyId = -1;
    RunsImage before;
    RunsImage after;
    bool undone = false;
};
LayoutRangeUndo g_undo;

// The selection's story recomposed over [start, end) and the selection shown again.
lc::ErrCode RecomposeRange(std::int32_t start, std::int32_t end)
{
    TextEditState& t = TextEdit();
    const std::int32_t count = static_cast<std::int32_t>(StoryCharCount(t.selStory));
    const std::int32_t from = std::clamp(start, 0, count);
    const std::int32_t length = std::clamp(end - from, 0, count - from);
    if (lc::ErrCode err = InvalStoryRange(t.selStory, from, std::max(length, count > from ? 1 : 0));
        err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = RecomposeAtPos(t.selStory, from,
                                         static_cast<std::int16_t>(std::min(length, 0x7FFF)), 1, 0);
        err != lc::kNoErr)
        return err;
    return LocateTextSelection();
}

void DropLayoutRangeUndo(void*)
{
    g_undo = LayoutRangeUndo{};
}

void LayoutRangeUndoHook(std::int16_t*)
{
    TextEditState& t = TextEdit();
    UndoState& u = CurrentUndo();
    lc::ErrCode err = t.selStoryId == g_undo.storyId ? OpenSelectionStory()
                                                     : lc::Fail(lc::kErrRefused);
    const RunsImage& image = g_undo.undone ? g_undo.after : g_undo.before;
    if (err == lc::kNoErr)
        err = PutRuns(t.selStory, image);
    if (err == lc::kNoErr)
        err = RecomposeRange(image.start, image.end);
    if (err != lc::kNoErr) {
        // Nothing to go back to any more.
        ErrorAlert(0, kUndoTypingAlert, err);
        DropLayoutRangeUndo(nullptr);
        lc::IgnoreCode(ClearUndo(), "a clear answers kNoErr");
        u.undoString = kUndoStringNone;
        RefreshUndoItem();
        return;
    }
    g_undo.undone = !g_undo.undone;
    u.undoString = g_undo.undone ? kRedoStringTyping : kUndoStringTyping;
    RefreshUndoItem();
}

}  // namespace

lc::ErrCode GatherRangeAttrSpec(StoryStorage* storage, std::uint32_t start, std::uint32_t end,
                                std::int16_t kind, bool wantsRange, RangeAttrSpec* spec)
{
    *spec = RangeAttrSpec{};
    std::uint32_t gatherEnd = end;
    if (!wantsRange && start < StoryCharCount(storage)) {
        std::uint8_t c = 0;
        RangeAttrRun run{};
        if (FSReadBytes(storage->lists[kSlotChars], start, 1, &c) == lc::kNoErr &&
            c == kRangeAttrMarkerChar &&
            ReadRangeAttrRun(storage, static_cast<std::int32_t>(start), &run) == lc::kNoErr &&
            run.kind == kind)
            gatherEnd = start + 1;
    }
    if (gatherEnd > start) {
        if (lc::ErrCode err = GatherRangeAttrs(storage, static_cast<std::int32_t>(start),
                                               static_cast<std::int32_t>(gatherEnd), spec);
            err != lc::kNoErr)
            return err;
    }
    if (spec->run.kind != kind) {
        spec->run = RangeAttrDefaults(kind);
        spec->distinct = 1;
    }
    spec->run.kind = kind;
    spec->start = static_cast<std::int32_t>(start);
    spec->end = static_cast<std::int32_t>(gatherEnd);
    return lc::kNoErr;
}

namespace {

// The record gathered from the layout's selection for the command: the runs there (a marker
// of the kind under a caret is the one edited), else the kind's defaults.
lc::ErrCode GatherLayout(const RangeAttrCommandInfo& info, RangeAttrSpec* spec)
{
    TextEditState& t = TextEdit();
    std::uint32_t start = 0, length = 0;
    GetTextSelRange(&start, &length, nullptr);
    const bool wantsRange = info.kind == kRangeAttrOverText || info.kind == kRangeAttrMark;
    if (wantsRange != (length > 0))
        return lc::Fail(lc::kErrRefused);
    if (lc::ErrCode err = OpenSelectionStory(); err != lc::kNoErr)
        return err;
    StoryStorage* storage = t.selStory;
    const std::uint32_t count = StoryCharCount(storage);
    if (start + length > count)
        return lc::Fail(lc::kErrRefused);
    if (lc::ErrCode err = GatherRangeAttrSpec(storage, start, start + length, info.kind,
                                              wantsRange, spec);
        err != lc::kNoErr)
        return err;
    std::memcpy(spec->typeSpec, t.typingTypeSpec, sizeof spec->typeSpec);
    const std::uint32_t own = std::min<std::uint32_t>(length, sizeof spec->chars);
    if (own > 0) {
        if (lc::ErrCode err = FSReadBytes(storage->lists[kSlotChars], start, own, spec->chars);
            err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

// A new marker at the caret: the character typed inside a text change (its undo is the typing
// undo's), then given the record's run; a failed write takes the character out again.
lc::ErrCode InsertMarker(const RangeAttrSpec& record, std::int16_t* toolState)
{
    TextEditChange change{};
    if (lc::ErrCode err = BeginTextChange(&change, true, toolState); err != lc::kNoErr)
        return err;
    TextEditState& t = TextEdit();
    const std::uint32_t at = change.position;
    const char marker = static_cast<char>(kRangeAttrMarkerChar);
    lc::ErrCode err = InsertTextString(&change, &marker, 1);
    if (err == lc::kNoErr) {
        RangeAttrSpec spec = record;
        spec.run.runLength = 1;
        spec.start = static_cast<std::int32_t>(at);
        spec.end = static_cast<std::int32_t>(at + 1);
        err = ApplyRangeAttrs(t.selStory, spec);
        if (err != lc::kNoErr)
            lc::IgnoreCode(DeleteBackward(&change, 1), "the first failure is answered");
    }
    err = FirstFailure(err, RecomposeTextChange(&change, 1));
    return FirstFailure(err, EndTextChange(&change, toolState));
}

// `change` made to the runs of [start, end) of the selection's story, the runs kept for Undo.
template <typename Change>
lc::ErrCode ChangeRuns(std::int32_t start, std::int32_t end, Change change,
                       std::int16_t* toolState)
{
    // The operation before becomes final first, as any text change makes it.
    lc::IgnoreCode(CommitUndo(nullptr), "a commit answers kNoErr");
    TextEditState& t = TextEdit();
    if (lc::ErrCode err = OpenSelectionStory(); err != lc::kNoErr)
        return err;
    StoryStorage* storage = t.selStory;
    LayoutRangeUndo undo;
    undo.storyId = t.selStoryId;
    if (lc::ErrCode err = TakeRuns(storage, start, end, &undo.before); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = change(storage); err != lc::kNoErr) {
        lc::IgnoreCode(PutRuns(storage, undo.before), "the first failure is answered");
        return err;
    }
    if (lc::ErrCode err = TakeRuns(storage, undo.before.start, undo.before.end, &undo.after);
        err != lc::kNoErr)
        return err;
    undo.after.start = std::min(undo.after.start, undo.before.start);
    undo.after.end = std::max(undo.after.end, undo.before.end);
    g_undo = std::move(undo);
    UndoState& u = CurrentUndo();
    u.undoA = &LayoutRangeUndoHook;
    u.commitA = &DropLayoutRangeUndo;
    u.undoString = kUndoStringTyping;
    RefreshUndoItem();
    lc::ErrCode err = RecomposeRange(start, end);
    if (toolState)
        *toolState = t.anchor.position == t.active.position ? kToolTextCaret : kToolTextRange;
    return err;
}

// The record written over [start, end) of the selection's story.
lc::ErrCode WriteOverRange(const RangeAttrSpec& record, std::int16_t* toolState)
{
    return ChangeRuns(record.start, record.end,
                      [&record](StoryStorage* storage) {
                          RangeAttrSpec spec = record;
                          spec.run.runLength = 1;
                          return ApplyRangeAttrs(storage, spec);
                      },
                      toolState);
}

// Command 23303: each marker of kinds 2 and 4 in [start, start + length) of the selection's
// story gives way to its text (never more than the run's text field holds), each in a text
// change of its own at the marker, with the typing attributes; the first failure ends the walk.
// The selection then covers the expanded range.
lc::ErrCode ExpandLayoutMarkers(std::uint32_t start, std::uint32_t length, std::int16_t* toolState)
{
    TextEditState& t = TextEdit();
    if (lc::ErrCode err = OpenSelectionStory(); err != lc::kNoErr)
        return err;
    std::uint32_t end = start + length;
    lc::ErrCode err = lc::kNoErr;
    for (std::uint32_t at = start; at < end && at < StoryCharCount(t.selStory);) {
        std::uint8_t c = 0;
        RangeAttrRun run{};
        if (FSReadBytes(t.selStory->lists[kSlotChars], at, 1, &c) != lc::kNoErr ||
            c != kRangeAttrMarkerChar ||
            ReadRangeAttrRun(t.selStory, static_cast<std::int32_t>(at), &run) != lc::kNoErr ||
            !IsRangeAttrMarker(run)) {
            ++at;
            continue;
        }
        const std::uint16_t textLength = RangeAttrTextLength(run);
        t.anchor.position = t.extAnchor.position = at;
        t.active.position = at + 1;
        std::int16_t state = kToolTextRange;
        TextEditChange change{};
        if (err = BeginTextChange(&change, true, &state); err != lc::kNoErr)
            break;
        err = textLength > 0 ? InsertTextString(&change, run.text, textLength)
                             : DeleteTextRange(&change, at, 1);
        err = FirstFailure(err, RecomposeTextChange(&change, 1));
        err = FirstFailure(err, EndTextChange(&change, &state));
        if (err != lc::kNoErr)
            break;
        at += textLength;
        end = end - 1 + textLength;
    }
    end = std::min(end, StoryCharCount(t.selStory));
    // The typing undo of the last marker replaces the selection it finds; with the selection
    // over the whole expanded range it would scramble the text, so the changes become final.
    lc::IgnoreCode(CommitUndo(nullptr), "a commit answers kNoErr");
    RefreshUndoItem();
    t.anchor.position = t.extAnchor.position = start;
    t.active.position = end;
    if (toolState)
        *toolState = end > start ? kToolTextRange : kToolTextCaret;
    return FirstFailure(err, LocateTextSelection());
}

}  // namespace

lc::ErrCode LayoutRangeAttrCommand(std::uint16_t command, std::int16_t* toolState)
{
    if (command == kCmdRangeAttrNone)
        return lc::kNoErr;
    const std::int16_t state = toolState ? *toolState : CurrentToolState();
    if ((state != kToolTextCaret && state != kToolTextRange) || TextEdit().selStoryId == -1)
        return lc::Fail(lc::kErrRefused);
    if (command == kCmdRemoveAnnotations) {
        std::uint32_t start = 0, length = 0;
        GetTextSelRange(&start, &length, nullptr);
        if (length == 0)
            return lc::kNoErr;
        const auto from = static_cast<std::int32_t>(start);
        const auto to = static_cast<std::int32_t>(start + length);
        // As in a story window, a failure leaves the annotations as they were.
        return ChangeRuns(
            from, to,
            [from, to](StoryStorage* storage) {
                return storage->lists[kSlotRangeAttrs] ? ClearRangeAnnotations(storage, from, to)
                                                       : lc::kNoErr;
            },
            toolState);
    }
    if (command == kCmdExpandMarkers) {
        std::uint32_t start = 0, length = 0;
        GetTextSelRange(&start, &length, nullptr);
        return length == 0 ? lc::kNoErr : ExpandLayoutMarkers(start, length, toolState);
    }
    const RangeAttrCommandInfo* info = FindRangeAttrCommand(command);
    if (!info)
        return lc::Fail(lc::kErrRefused);
    RangeAttrSpec spec{};
    if (lc::ErrCode err = GatherLayout(*info, &spec); err != lc::kNoErr) {
        if (err != lc::kErrRefused)
            ErrorAlert(0, info->errorContext, err);
        return err;
    }
    if (!RunRangeAttrCommandDialog(*info, &spec))
        return lc::kNoErr;
    spec.run.kind = info->kind;
    const bool insert = spec.start == spec.end;
    const lc::ErrCode err = insert ? InsertMarker(spec, toolState) : WriteOverRange(spec, toolState);
    if (err != lc::kNoErr) {
        ErrorAlert(0, info->errorContext, err);
        return err;
    }
    RangeAttrDefaults(info->kind) = spec.run;
    return lc::kNoErr;
}

void TextFeatureCommand(std::uint16_t command, std::int16_t* toolState)
{
    lc::IgnoreCode(LayoutRangeAttrCommand(command, toolState), "shown in the command's alert");
}
