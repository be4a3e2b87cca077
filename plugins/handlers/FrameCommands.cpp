/*
 * Carries out script commands on the selected frames and answers queries about them: options,
 * insets, content, threads and typed text. Except for QuerySelectionIsFrame, the commands refuse
 * while the story editor is in front. The two setters start from a record in which each field
 * means "leave alone" and fill in just the values given. Commands that need a particular object,
 * or a count of selected frames, walk the current page and pass on its key or a result.
 */
#include "plugins/handlers/FrameCommands.h"

#include "plugins/commands/HandlerFrame.h"
#include "plugins/handlers/FrameRefs.h"

#include "platform/plugmgr/ParamBlock.h"
#include "store/FrameContent.h"
#include "store/FrameOptions.h"
#include "store/FrameSelection.h"
#include "store/PubContext.h"
#include "store/Segment.h"
#include "store/Threads.h"
#include "storyeditor/StoryWindow.h"
#include "tools/ToolState.h"

#include <cstdint>
#include <cstring>

namespace {

// Works both ways: as an argument it keeps a setting, as an answer it says that there is no single
// value to give.
constexpr std::int16_t kLeave = -2;
constexpr std::uint8_t kShapeBox = 4;

// Every field of the options left as it is.
FRAMEOPTS UnchangedOptions()
{
    // Zeroing is not enough, since 0 is itself a valid setting; a field left at 0 would be applied
    // to the selection.
    FRAMEOPTS o{};
    o.stroke32 = o.stroke33 = o.fill = o.corner = kFrameOptMixed;
    o.strokeWeight = kFrameOptMixed;
    o.attr40 = o.attr42 = o.attr44 = kFrameOptMixed;
    for (std::int16_t& inset : o.insets)
        inset = kFrameOptMixed;
    o.option58 = o.hAlign = o.vAlign = o.fitting = o.proportional = kFrameOptMixed;
    o.optionWord1 = o.optionWord2 = kFrameOptMixed;
    return o;
}

lc::ErrCode Reply(CMDCONTEXT* c, std::int16_t slot, std::int16_t type, std::int32_t value)
{
    if (!c->reply)
        return kErrNoReplyBlock;
    if (type == kXLong)
        return c->reply->PutParm(slot, kXLong, &value, 0);
    // Types other than kXLong are sent as 16 bits, so the value must fit a short; -1 and -2 do.
    const auto v = static_cast<std::int16_t>(value);
    return c->reply->PutParm(slot, type, &v, 0);
}

// The frame shape of the selection: 0 none selected, 4 boxes, 255 mixed, another shape.
std::uint8_t SelectedShape()
{
    std::uint8_t shape = 0;
    return GetSelFrameShape(&shape) ? shape : std::uint8_t{0};
}

// Insets apply to text frames and empty ones of one shape.
bool InsetsApplicable()
{
    const std::uint8_t kind = GetSelFrameContentKind();
    return SelectedShape() != kFrameOptMixed && (kind == 0 || kind == 1);
}

// Walks the objects of the current page; `visit` answers true to stop. The walk's error.
template <class Visit>
lc::ErrCode WalkPage(Visit visit)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    SEGITER it{};
    for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkObjects, 0, 1); seg; seg = NextSegment(&it, 1))
        if (visit(seg, &it)) {
            // A walk that is stopped early has to be ended here; one that runs out has already
            // come to its null segment.
            EndSegIter(&it);
            break;
        }
    return it.error;
}

// Answers the object's selection flag as it was, or 0 if the key is not on the page. A `set` of 1
// or 0 then turns the flag on or off; a negative one just reads it.
std::uint16_t SelectedBit(std::int32_t key, std::int16_t set)
{
    std::uint16_t before = 0;
    lc::IgnoreCode(WalkPage([&](SEGMENT* seg, SEGITER* it) {
                       if (seg->key != key)
                           return false;
                       before = seg->flags & kSegSelected;
                       if (set >= 0) {
                           // Clears and sets the selection bit alone; the segment's other flags
                           // keep their values.
                           seg->flags = static_cast<std::uint16_t>(
                               (seg->flags & ~kSegSelected) | (set ? kSegSelected : 0));
                           // This marks the iterator's current segment, so it must come before the
                           // walk moves on or ends.
                           DirtyCurSegment(it);
                       }
                       return true;
                   }),
                   "a walk that stops early has nothing to report");
    return before;
}

bool OnCurrentPage(std::int32_t key)
{
    bool found = false;
    // The assignment is also the visitor's answer, so the walk stops at the match with `found`
    // true.
    lc::IgnoreCode(WalkPage([&](SEGMENT* seg, SEGITER*) { return found = seg->key == key; }),
                   "not found is the answer");
    return found;
}

}  // namespace

lc::ErrCode CmdMakeFrames(CMDCONTEXT*)
{
    if (IsStoryEditorActive())
        return kErrNotInStoryEditor;
    if (!CanChangeToFrame(nullptr))
        return kErrNoSuchObject;
    return ChangeToFrame();
}

lc::ErrCode CmdSetFrameOptions(CMDCONTEXT* c)
{
    if (IsStoryEditorActive())
        return kErrNotInStoryEditor;
    if (!c->params)
        return kErrNoParamBlock;
    std::int16_t v[4] = {};   // option 60, option 59, option 61, option 62
    if (lc::ErrCode err = c->params->Lock(v, sizeof v); err != lc::kNoErr)
        return err;
    // The values are in `v` by now, so the early returns below need no release.
    c->params->Release();
    if (GetSelFrameContentKind() == kFrameOptMixed)
        return kErrNoSuchObject;
    // The highest value of each argument in turn: vertical alignment, horizontal alignment,
    // fitting, proportional. Arguments are reported from 1, so a 2 for proportional is refused as
    // argument 4.
    const std::int16_t highest[4] = {2, 2, 2, 1};
    for (std::int16_t i = 0; i < 4; ++i)
        if (v[i] != kLeave && (v[i] < 0 || v[i] > highest[i]))
            return ReportBadArg(static_cast<std::int16_t>(i + 1));
    // Fitting 1 is refused while a selected frame is marked; QueryFrameOptions hides the same
    // combination by answering -2.
    if (v[2] == 1 && AnySelFrameMarked())
        return ReportBadArg(3);
    FRAMEOPTS opts{};
    // The read serves for its error alone. Its values are replaced at once, so that settings the
    // script left at -2 are not written back.
    if (lc::ErrCode err = GetFrameOptions(&opts, nullptr); err != lc::kNoErr)
        return err;
    opts = UnchangedOptions();
    const auto take = [](std::int16_t value, std::uint8_t* field) {
        if (value != kLeave)
            *field = static_cast<std::uint8_t>(value);
    };
    take(v[0], &opts.vAlign);
    take(v[1], &opts.hAlign);
    take(v[2], &opts.fitting);
    take(v[3], &opts.proportional);
    return SetFrameOptions(&opts, nullptr);
}

lc::ErrCode CmdSetFrameInsets(CMDCONTEXT* c)
{
    if (IsStoryEditorActive())
        return kErrNotInStoryEditor;
    if (!c->params)
        return kErrNoParamBlock;
    std::int32_t v[4] = {};   // top, left, bottom, right
    if (lc::ErrCode err = c->params->Lock(v, sizeof v); err != lc::kNoErr)
        return err;
    c->params->Release();
    if (!InsetsApplicable())
        return kErrNoSuchObject;
    std::int16_t minWidth = 0;
    std::int16_t minHeight = 0;
    GetSelFramesMinSize(&minWidth, &minHeight);
    // Top and bottom are bounded by the smallest selected height, left and right by the smallest
    // width. With a width of 200 and a height of 100, 150 is refused as the top inset but accepted
    // as the left.
    const std::int16_t limits[4] = {minHeight, minWidth, minHeight, minWidth};
    // All four are checked, even for shapes that use just the top one. The limits are shorts, so a
    // value that passes loses nothing when narrowed below.
    for (std::int16_t i = 0; i < 4; ++i)
        if (v[i] != kLeave && (v[i] < 0 || v[i] > limits[i]))
            return ReportBadArg(static_cast<std::int16_t>(i + 1));
    const std::uint8_t shape = SelectedShape();
    // Boxes, or no reported shape, take four insets; any other shape takes the first alone, as its
    // single inset.
    const bool allSides = shape == 0 || shape == kShapeBox;
    FRAMEOPTS opts = UnchangedOptions();
    const auto take = [](std::int32_t value, std::int16_t* field) {
        if (value != kLeave)
            *field = static_cast<std::int16_t>(value);
    };
    // The options keep left, top, right, bottom, so arguments 10, 20, 30, 40 are stored as 20, 10,
    // 40, 30.
    take(v[0], &opts.insets[1]);
    if (allSides) {
        take(v[1], &opts.insets[0]);
        take(v[2], &opts.insets[3]);
        take(v[3], &opts.insets[2]);
    }
    return SetFrameOptions(&opts, nullptr);
}

lc::ErrCode CmdPlaceInFrame(CMDCONTEXT* c)
{
    if (IsStoryEditorActive())
        return kErrNotInStoryEditor;
    if (!c->params)
        return kErrNoParamBlock;
    std::int32_t key = 0;
    if (c->params->GetParm(0, kXLong, &key, sizeof key) != lc::kNoErr)
        return ReportBadArg(1);
    // Key -1 works with the selection as it stands; any other key first adds that object to it.
    if (key == -1)
        return AttachFrameContent(true, false) ? lc::kNoErr : kErrNoSuchObject;
    // SelectedBit does nothing for a key it can't find, so a wrong key must be caught here.
    if (!OnCurrentPage(key))
        return kErrNoSuchKey;
    const std::uint16_t before = SelectedBit(key, 1);
    if (AttachFrameContent(true, false))
        return lc::kNoErr;
    // Puts the object's flag back as it was, so a refused placement doesn't leave it selected.
    // After a success it stays selected.
    SelectedBit(key, before ? 1 : 0);
    return kErrNoSuchObject;
}

lc::ErrCode CmdDetachFrameContent(CMDCONTEXT*)
{
    if (IsStoryEditorActive())
        return kErrNotInStoryEditor;
    // The call with true runs only if the one with false succeeded; either refusal gives the same
    // answer.
    if (!DetachSelFrameContent(false, true) || !DetachSelFrameContent(true, true))
        return kErrNoSuchObject;
    return lc::kNoErr;
}

lc::ErrCode CmdDeleteFrameContent(CMDCONTEXT*)
{
    if (IsStoryEditorActive())
        return kErrNotInStoryEditor;
    // As in CmdDetachFrameContent, a refusal of the first call keeps the second from running.
    if (!DeleteSelFrameContent(false) || !DeleteSelFrameContent(true))
        return kErrNoSuchObject;
    return lc::kNoErr;
}

// Argument 0 is the number of keys, which follow in thread order. Keys A, B, C link A to B, then B
// to C. A count of 0 or 1 links nothing and succeeds. Links are made as the keys are read, so
// those before a refused pair are not undone here.
lc::ErrCode CmdThreadFrames(CMDCONTEXT* c)
{
    if (IsStoryEditorActive())
        return kErrNotInStoryEditor;
    if (!c->params)
        return kErrNoParamBlock;
    std::int16_t count = 0;
    if (c->params->GetParm(0, kXShort, &count, sizeof count) != lc::kNoErr || count < 0)
        return ReportBadArg(1);
    // -1 stands for "no frame before this one", so the first key is just remembered.
    std::int32_t previous = -1;
    for (std::int16_t i = 1; i <= count; ++i) {
        std::int32_t key = -1;
        if (c->params->GetParm(i, kXLong, &key, sizeof key) != lc::kNoErr)
            return ReportBadArg(static_cast<std::int16_t>(i + 1));
        if (previous != -1) {
            SEGREF earlier{};
            SEGREF later{};
            // The order matters: both frames must be found before the pair is tested, and the pair
            // must pass before it is threaded.
            if (FindSegByKey(previous, &earlier) == 0xFFFF || FindSegByKey(key, &later) == 0xFFFF ||
                CanThreadFrames(&later, &earlier, true, true) != lc::kNoErr ||
                ThreadFrames(&later, &earlier) != lc::kNoErr) {
                // Reports the later key of the pair, but the command answers kErrNoSuchKey instead
                // of the code this call returns. If the second and third keys can't be linked,
                // argument 4 is reported.
                static_cast<void>(ReportBadArg(static_cast<std::int16_t>(i + 1)));
                return kErrNoSuchKey;
            }
        }
        previous = key;
    }
    return lc::kNoErr;
}

lc::ErrCode CmdUnthreadFrames(CMDCONTEXT*)
{
    if (IsStoryEditorActive())
        return kErrNotInStoryEditor;
    bool found = false;
    // The first call tells through `found` whether the selection has anything to unthread; the
    // second, with true, follows only if it does.
    if (lc::ErrCode err = RemoveSelFromThread(false, 0, false, &found); err != lc::kNoErr)
        return err;
    if (!found)
        return kErrNoSuchObject;
    return RemoveSelFromThread(true, 0, false, &found);
}

lc::ErrCode QueryFrameOptions(CMDCONTEXT* c)
{
    if (IsStoryEditorActive())
        return kErrNotInStoryEditor;
    const std::uint8_t kind = GetSelFrameContentKind();
    if (kind == kFrameOptMixed)
        return kErrNoSuchObject;
    FRAMEOPTS opts{};
    if (lc::ErrCode err = GetFrameOptions(&opts, nullptr); err != lc::kNoErr)
        return err;
    // A mixed field is answered as -2, the same value that leaves it alone in CmdSetFrameOptions,
    // so the answers can be passed back as arguments.
    const auto value = [](std::uint8_t field) {
        return field == kFrameOptMixed ? std::int32_t{kLeave} : std::int32_t{field};
    };
    std::int32_t replies[4] = {value(opts.vAlign), value(opts.hAlign), value(opts.fitting),
                               value(opts.proportional)};
    // Kind 1 is text, for which just the vertical alignment is answered. A vertical alignment of 2
    // gives 2, -2, -2, -2.
    if (kind == 1)
        replies[1] = replies[2] = replies[3] = kLeave;
    if (replies[2] == 1 && AnySelFrameMarked())
        replies[2] = kLeave;
    for (std::int16_t i = 0; i < 4; ++i)
        if (lc::ErrCode err = Reply(c, i, kXShort, replies[i]); err != lc::kNoErr)
            return err;
    return lc::kNoErr;
}

lc::ErrCode QueryFrameInsets(CMDCONTEXT* c)
{
    if (IsStoryEditorActive())
        return kErrNotInStoryEditor;
    if (!InsetsApplicable())
        return kErrNoSuchObject;
    FRAMEOPTS opts{};
    if (lc::ErrCode err = GetFrameOptions(&opts, nullptr); err != lc::kNoErr)
        return err;
    const std::uint8_t shape = SelectedShape();
    const bool allSides = shape == 0 || shape == kShapeBox;
    // Insets are the options' left, top, right, bottom; the replies top, left, bottom, right.
    const std::int16_t order[4] = {1, 0, 3, 2};
    std::int32_t replies[4] = {};
    // Stored insets 20, 10, 40, 30 are answered as 10, 20, 30, 40 for a box. Other shapes answer
    // their first inset and three zeros, and a mixed value in the unused three doesn't matter.
    for (int i = 0; i < 4; ++i) {
        const std::int16_t inset = opts.insets[order[i]];
        if ((i == 0 || allSides) && inset == kFrameOptMixed)
            return kErrNoSuchObject;
        replies[i] = (i == 0 || allSides) ? inset : 0;
    }
    // Replies start after all four insets have passed, so a mixed one refuses the query with
    // nothing written.
    for (std::int16_t i = 0; i < 4; ++i)
        if (lc::ErrCode err = Reply(c, i, kXLong, replies[i]); err != lc::kNoErr)
            return err;
    return lc::kNoErr;
}

lc::ErrCode QueryFrameContentKind(CMDCONTEXT* c)
{
    if (IsStoryEditorActive())
        return kErrNotInStoryEditor;
    int frames = 0;
    std::int32_t contentKey = -1;
    lc::ErrCode err = WalkPage([&](SEGMENT* seg, SEGITER*) {
        if (IsSegmentSelected(*seg) && (seg->frameFlags & kFrameIsFrame)) {
            ++frames;
            contentKey = seg->contentKey;
        }
        // The walk never stops early, because a second selected frame has to be noticed.
        // `contentKey` is from the last one seen and is used only if the count is 1.
        return false;
    });
    if (err != lc::kNoErr)
        return err;
    if (frames != 1) {
        // The script gets -1 in the reply as well as the error; failing to write it doesn't change
        // the error.
        lc::IgnoreCode(Reply(c, 0, kXShort, -1), "the refusal is the answer");
        return kErrNoSuchObject;
    }
    // A content key of -1 means an empty frame, answered as 0 without asking for the kind.
    return Reply(c, 0, kXShort, contentKey == -1 ? 0 : GetSelFrameContentKind());
}

lc::ErrCode QueryThreadNeighbour(CMDCONTEXT* c)
{
    if (IsStoryEditorActive())
        return kErrNotInStoryEditor;
    if (!c->params)
        return kErrNoParamBlock;
    std::int16_t next = 0;
    if (c->params->GetParm(0, kXShort, &next, sizeof next) != lc::kNoErr)
        return ReportBadArg(1);
    const std::int32_t key = GoToLinkedFrame(next != 0, false, &CurrentToolState());
    // The key is put in the reply even when it is 0, before the command refuses.
    if (lc::ErrCode err = Reply(c, 0, kXLong, key); err != lc::kNoErr)
        return err;
    return key == 0 ? kErrNoSuchObject : lc::kNoErr;
}

lc::ErrCode QuerySelectionIsFrame(CMDCONTEXT* c)
{
    int selected = 0;
    bool frame = false;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    SEGITER it{};
    // WalkPage leaves out kWalkMaster, so this query has a walk of its own that takes in those
    // objects too.
    for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkObjects | kWalkMaster, 0, 1); seg;
         seg = NextSegment(&it, 1))
        if (IsSegmentSelected(*seg)) {
            ++selected;
            frame = (seg->frameFlags & kFrameIsFrame) != 0;
        }
    if (it.error != lc::kNoErr)
        return it.error;
    if (selected > 1)
        return kErrNoSuchObject;
    // `frame` describes the last selected object, so it counts only when there is exactly one. An
    // empty selection answers 0 and is no error; several objects were refused above.
    return Reply(c, 0, kXShort, selected == 1 && frame ? 1 : 0);
}

lc::ErrCode CmdTypeTextInFrame(CMDCONTEXT* c)
{
    if (IsStoryEditorActive())
        return kErrNotInStoryEditor;
    // Checked before the page walk below, which needs a current publication.
    if (CurrentToolState() == kToolNoPub)
        return kErrNotAvailable;
    if (!c->params)
        return kErrNoParamBlock;
    const char* text = StringArg(c, 0);
    // A missing text and an empty one are both refused as argument 1.
    if (!text || *text == '\0')
        return ReportBadArg(1);
    int frames = 0;
    std::int32_t key = -1;
    if (lc::ErrCode err = WalkPage([&](SEGMENT* seg, SEGITER*) {
            if (IsSegmentSelected(*seg) && (seg->frameFlags & kFrameIsFrame)) {
                ++frames;
                key = seg->key;
            }
            return false;
        });
        err != lc::kNoErr)
        return err;
    // The text needs one target, so no selected frame and several are refused alike.
    if (frames != 1)
        return kErrNoSuchObject;
    // The frame is named by its key alone; the part before it holds just -1, -1, 0.
    const SEGREF ref{{-1, -1, 0}, key};
    return TypeTextInFrameRef(&ref, text);
}
