/*
 * Reads and writes the colour and tint words of the selected page objects, and routes a palette
 * click to them, to layout text or to the front story editor. GatherSelectionColours and
 * SetSelectionWords walk the page through ForEachSelected, and in an open publication both turn to
 * the defaults for new objects when nothing is selected. ShapeOf, LineColorWord and LineTintWord
 * decide which words an object has, so that reading and writing agree on them. ChooseTargets works
 * from the gathered summary alone, so the summary must be gathered again after a change.
 */
#include "color/ColorApply.h"

#include "color/ColorRecords.h"

#include "platform/plugmgr/EventDispatch.h"
#include "store/ObjectRecords.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/Scopes.h"
#include "store/Segment.h"
#include "store/services/StoryEditorServices.h"
#include "store/services/ToolsServices.h"
#include "text/AttrRuns.h"
#include "text/OpenStoryList.h"
#include "text/TextSpecs.h"

namespace {

// A common value over the objects that have one.
class Common {
public:
    void Take(std::int32_t v)
    {
        // The first value is taken as it is, and a different one after it makes the result kMixed
        // for good, since the values come from 16-bit words and cannot equal -1. The values 3, 5,
        // 5 give 3, then kMixed, and the last 5 differs from -1 again.
        if (!m_any)
            m_value = v;
        else if (m_value != v)
            m_value = kMixed;
        m_any = true;
    }
    [[nodiscard]] std::int32_t Value() const { return m_any ? m_value : kMixed; }

private:
    std::int32_t m_value = kMixed;
    bool m_any = false;
};

enum class Shape { Line, Box, Colourable, Image, Colourless };

Shape ShapeOf(const SEGMENT& seg)
{
    // The kind alone does not settle the matter: IsPlacedGraphicSeg parts the images that take a
    // colour from those that do not, and moves an otherwise unlisted kind from Colourless to
    // Image.
    switch (GetSegKind(seg)) {
    case kSegKindLine: return Shape::Line;
    case kSegKindBox:
    case kSegKindEllipse:
    case kSegKindPolygon: return Shape::Box;
    case kSegKindImage:
        return IsPlacedGraphicSeg(&seg) ? Shape::Image : Shape::Colourable;
    default: return IsPlacedGraphicSeg(&seg) ? Shape::Image : Shape::Colourless;
    }
}

// The stroke colour and tint words of a shape (a box's 40 and 44; another object's 4 and 224).
std::uint16_t* LineColorWord(SEGMENT* seg)
{
    switch (GetSegKind(*seg)) {
    case kSegKindBox:
    case kSegKindEllipse: return &seg->box.attr40;
    case kSegKindPolygon: return &seg->polygon.attr40;
    default: return &seg->attr4;
    }
}
std::uint16_t* LineTintWord(SEGMENT* seg)
{
    switch (GetSegKind(*seg)) {
    case kSegKindBox:
    case kSegKindEllipse: return &seg->box.attr44;
    case kSegKindPolygon: return &seg->polygon.attr44;
    default: return &seg->attr224;
    }
}

// Each selected object of the current page handed to `visit` (which answers whether it
// changed it); the number visited in *count.
template <typename Visit>
lc::ErrCode ForEachSelected(bool write, std::int32_t* count, Visit visit)
{
    *count = 0;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    // Without a store or page objects the walk succeeds with *count 0, which the callers take as
    // nothing selected.
    if (!ctx.store || !ctx.pageObjects)
        return lc::kNoErr;
    SEGITER it;
    SegWalkEnder ender(&it);
    // A reading walk is opened read-only, so its visitor has to answer false and keep
    // DirtyCurSegment from being called.
    const std::uint16_t flags = write ? kWalkObjects : kWalkObjects | kWalkReadOnly;
    for (SEGMENT* seg = FirstSegment(&it, &ctx, flags, 0, 1); seg; seg = NextSegment(&it, 1)) {
        if ((it.state & kIterInSecondList) || (seg->flags & kSegDeleted) ||
            !IsSegmentSelected(*seg) || GetSegKind(*seg) == kSegKindGroup)
            continue;
        ++*count;
        if (visit(seg))
            DirtyCurSegment(&it);
    }
    return it.error;
}

// Writes `value` into the words of `seg` that `target` names; true when one changed.
bool WriteWords(SEGMENT* seg, std::int16_t target, std::uint16_t value, bool tint)
{
    const Shape shape = ShapeOf(*seg);
    if (shape == Shape::Image || shape == Shape::Colourless)
        return false;
    std::uint16_t* words[2] = {nullptr, nullptr};
    // A line takes the value whatever the target: under kTargetFill or kTargetBoth both pointers
    // lead to the same word, and the second pass finds the value already there. A box under
    // kTargetBoth gets words 4 and 40. A colourable image has no fill, so kTargetFill leaves both
    // pointers null and nothing changes.
    const bool fill = target != kTargetLine && (shape == Shape::Box || shape == Shape::Line);
    const bool line = target != kTargetFill || shape == Shape::Line;
    if (fill)
        words[0] = tint ? &seg->attr224 : &seg->attr4;
    if (line)
        words[1] = tint ? LineTintWord(seg) : LineColorWord(seg);
    bool changed = false;
    for (std::uint16_t* w : words) {
        if (w && *w != value) {
            *w = value;
            changed = true;
        }
    }
    return changed;
}

lc::ErrCode SetSelectionWords(std::int16_t target, std::uint16_t value, bool tint, bool* changed)
{
    bool local = false;
    bool& any = changed ? *changed : local;
    any = false;
    if (target < kTargetFill || target > kTargetBoth)
        return lc::Fail(lc::kErrRefused);
    if (!tint) {
        // Indexes run from 0 to the count less one: with 12 colours, 11 passes and 12 is refused.
        // Tints skip this, as SetSelectionTint has already checked their range.
        const HSTORELIST colors = CurrentPub().colors;
        if (colors && value >= FSGetListElementCount(colors))
            return lc::Fail(lc::kErrRefused);
    }
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    std::int32_t count = 0;
    bool committed = false;
    lc::ErrCode err = ForEachSelected(true, &count, [&](SEGMENT* seg) {
        // The write is tried on a copy first, so that commitUndo runs once, before the first real
        // change, and not at all when the selected objects already have the value. Answering false
        // also leaves the object unmarked and not redrawn.
        SEGMENT before = *seg;
        if (!WriteWords(&before, target, value, tint))
            return false;
        if (!committed) {
            tools->commitUndo();
            committed = true;
        }
        WriteWords(seg, target, value, tint);
        tools->invalSegment(seg);
        any = true;
        return true;
    });
    // The count includes images and colourless objects, so a selection that cannot take the value
    // still leaves the defaults alone.
    if (err != lc::kNoErr || count != 0)
        return err;
    // Nothing selected: the defaults of new objects.
    CurrentPubChange change;
    DEFAULTSREC& d = change->settings;
    std::uint16_t* fill = tint ? &d.fillTint : &d.fillColor;
    std::uint16_t* line = tint ? &d.lineTint : &d.lineColor;
    for (std::uint16_t* w : {target != kTargetLine ? fill : nullptr,
                             target != kTargetFill ? line : nullptr}) {
        if (w && *w != value) {
            *w = value;
            any = true;
        }
    }
    return lc::kNoErr;
}

bool StoryEditorInFront()
{
    const StoryEditorServices* editor = nullptr;
    // A failed lookup or an absent service entry counts as no editor in front, and the click goes
    // on to the layout.
    return GetServices(&editor) == lc::kNoErr && editor->isStoryEditorActive &&
           editor->isStoryEditorActive();
}

std::int16_t TextKind(std::int16_t toolState)
{
    return toolState == 5 ? kSpecSourceTextRange : kSpecSourceTextSelection;
}

}  // namespace

void GatherSelectionColours(SelectionColours* out)
{
    *out = {};
    Common lineColor, lineTint, fillColor, fillTint;
    std::int32_t count = 0;
    lc::IgnoreCode(ForEachSelected(false, &count, [&](SEGMENT* seg) {
                       ++out->objects;
                       const Shape shape = ShapeOf(*seg);
                       switch (shape) {
                       case Shape::Box: ++out->boxes; break;
                       case Shape::Line: ++out->lines; break;
                       case Shape::Colourable: ++out->colourable; break;
                       case Shape::Image: ++out->images; break;
                       case Shape::Colourless: ++out->colourless; break;
                       }
                       if (shape == Shape::Image || shape == Shape::Colourless)
                           return false;
                       lineColor.Take(*LineColorWord(seg));
                       lineTint.Take(*LineTintWord(seg));
                       if (shape == Shape::Box || shape == Shape::Line) {
                           // Lines feed the fill values too: a box filled with 3 beside a line of
                           // colour 5 makes the fill mixed.
                           fillColor.Take(seg->attr4);
                           fillTint.Take(seg->attr224);
                       }
                       if (shape == Shape::Box) {
                           // Compared within each box, because the common values cannot tell:
                           // boxes of fill 3, stroke 4 and fill 4, stroke 3 come out mixed on both
                           // sides, and so do boxes of 3, 3 and 4, 4, which do not differ.
                           out->fillDiffersFromLine |= seg->attr4 != *LineColorWord(seg);
                           out->fillTintDiffersFromLine |= seg->attr224 != *LineTintWord(seg);
                       }
                       return false;
                   }),
                   "a page that cannot be read shows no selection");
    if (out->objects == 0) {
        // The defaults of new objects.
        const DEFAULTSREC& d = CurrentPub().settings;
        if (!CurrentPub().store)
            return;
        out->lineColor = d.lineColor;
        out->lineTint = d.lineTint;
        out->fillColor = d.fillColor;
        out->fillTint = d.fillTint;
        out->fillDiffersFromLine = d.fillColor != d.lineColor;
        out->fillTintDiffersFromLine = d.fillTint != d.lineTint;
        return;
    }
    out->lineColor = lineColor.Value();
    out->lineTint = lineTint.Value();
    out->fillColor = fillColor.Value();
    out->fillTint = fillTint.Value();
}

PaletteTargets ChooseTargets(const SelectionColours& s, std::int16_t toolState,
                             std::int16_t current)
{
    PaletteTargets t;
    const bool lineTool = toolState >= 8 && toolState <= 11;
    // Also true for an empty selection, where 0 + 0 equals 0, so the default fill can be shown.
    const bool boxesOrLines = s.boxes + s.lines == s.objects;
    // This case is tested first, so an active line tool decides for any selection without boxes.
    // Fill can be the target because WriteWords colours a line under it.
    if (s.boxes == 0 && (s.lines > 0 || lineTool)) {
        t.target = kTargetFill;
        t.lineEnabled = false;
    } else if (s.colourable > 0 && s.colourable == s.objects) {
        t.target = kTargetLine;
        t.fillEnabled = false;
    } else if (s.objects > 0 && (s.images == s.objects || s.colourless == s.objects)) {
        t.target = -1;
        t.fillEnabled = t.lineEnabled = false;
    } else {
        t.target = current;
        t.keepTarget = true;
    }
    switch (t.target) {
    case kTargetLine:
        t.color = s.lineColor;
        t.tint = s.lineTint;
        break;
    case kTargetFill:
        t.color = boxesOrLines ? s.fillColor : kMixed;
        t.tint = boxesOrLines ? s.fillTint : kMixed;
        break;
    case kTargetBoth:
        // When no box differs, each one fills as it strokes, so the line colour stands for both.
        t.color = s.fillDiffersFromLine ? kMixed : s.lineColor;
        t.tint = s.fillTintDiffersFromLine ? kMixed : s.lineTint;
        break;
    default: break;
    }
    if (t.color == 0 || t.color == kPaperColor)
        t.tint = kNoTint;
    // Two boxes stroked with 4 and filled with 3 and 5 give a line swatch of 4 and a fill swatch
    // of kMixed. A mixed line colour sets no swatches, even if the fills agree.
    if (s.lineColor != kMixed) {
        t.setSwatches = true;
        if (s.objects > 0 && s.lines == s.objects) {
            t.fillSwatch = s.lineColor;
        } else {
            t.lineSwatch = s.lineColor;
            if (boxesOrLines)
                t.fillSwatch = s.fillColor;
        }
    }
    return t;
}

lc::ErrCode SetSelectionColor(std::int16_t color, std::int16_t target, bool* changed)
{
    // Refused before the cast, which would turn -1 into 65535; without a colour list
    // SetSelectionWords has no upper bound to stop it.
    if (color < 0)
        return lc::Fail(lc::kErrRefused);
    return SetSelectionWords(target, static_cast<std::uint16_t>(color), false, changed);
}

lc::ErrCode SetSelectionTint(std::int16_t tint, std::int16_t target, bool* changed)
{
    if (tint < 0 || tint > 100)
        return lc::Fail(lc::kErrRefused);
    return SetSelectionWords(target, static_cast<std::uint16_t>(tint), true, changed);
}

lc::ErrCode ApplyColourTo(std::int16_t color, std::int16_t target, std::int16_t toolState,
                          std::uint16_t* context)
{
    lc::ErrCode err = lc::kNoErr;
    // The front story editor comes before the tool state. Each route sets *context before its
    // call, so a failure finds it filled in.
    if (StoryEditorInFront()) {
        *context = kContextStoryColour;
        err = ApplyStoryEdColor(color);
    } else if (!IsTextToolState(toolState)) {
        *context = kContextObjectColour;
        err = SetSelectionColor(color, target, nullptr);
    } else {
        *context = kContextStoryColour;
        const std::int16_t kind = TextKind(toolState);
        lc::TypeSpec spec{}, mask{};
        err = GetLayoutTypeSpec(kind, &spec, &mask);
        if (err == lc::kNoErr) {
            spec.color = color;
            lc::TypeSpec only{};
            only.color = -1;
            err = SetLayoutTypeSpec(kind, spec, only, 1);
        }
    }
    // Sent after every success, even if the objects already had the colour; ApplyTintTo sends it
    // only when *changed is true.
    if (err == lc::kNoErr)
        static_cast<void>(LCSetupAndDispatchEvent(kEventColourApplied, nullptr));
    return err;
}

lc::ErrCode ApplyTintTo(std::int16_t tint, std::int16_t target, std::int16_t toolState,
                        std::int32_t paletteColor, bool* changed)
{
    *changed = false;
    lc::ErrCode err = lc::kNoErr;
    if (StoryEditorInFront()) {
        err = SetStoryEdSelTint(tint, changed);
    } else if (!IsTextToolState(toolState)) {
        err = SetSelectionTint(tint, target, changed);
    } else {
        const std::int16_t kind = TextKind(toolState);
        lc::TypeSpec spec{}, mask{};
        err = GetLayoutTypeSpec(kind, &spec, &mask);
        if (err == lc::kNoErr) {
            *changed = spec.color != paletteColor || mask.tint != -1;
            spec.tint = tint;
            lc::TypeSpec only{};
            only.tint = -1;
            err = SetLayoutTypeSpec(kind, spec, only, 1);
        }
    }
    if (err == lc::kNoErr && *changed)
        static_cast<void>(LCSetupAndDispatchEvent(kEventColourApplied, nullptr));
    return err;
}
