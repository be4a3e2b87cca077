/*
 * Draws lines, boxes, ellipses and polygons from script coordinates, and groups or ungroups the
 * selection. A draw command checks the editor, layer and publication, then all corners, and passes
 * them to CreateDrawnObject, which builds the record, stores it and sets the tool state and
 * toolbox button as after drawing by hand. Both group commands share one function that differs in
 * the query and the action.
 */
#include "plugins/handlers/DrawCommands.h"

#include "plugins/commands/HandlerFrame.h"

#include "palettes/PaletteManager.h"
#include "store/Groups.h"
#include "store/Layers.h"
#include "store/PageRecords.h"
#include "store/Segment.h"
#include "storyeditor/StoryWindow.h"
#include "tools/DrawShapes.h"
#include "tools/ShapeDrag.h"
#include "tools/ToolState.h"
#include "tools/ToolTransform.h"
#include "tools/Undo.h"

namespace {

struct ShapeTool {
    std::uint8_t kind;
    std::int16_t state;         // the tool's acting state after the drawing
    std::int16_t button;        // its toolbox button
    std::int16_t frameButton;   // the frame variant's button
};

// The line has the same button twice because a line is never made a frame.
constexpr ShapeTool kShapeTools[] = {
    {kSegKindLine, kToolLine + 1, 5, 5},
    {kSegKindBox, kToolRectangle + 1, 7, 8},
    {kSegKindEllipse, kToolEllipse + 1, 9, 10},
    {kSegKindPolygon, kToolPolygon + 1, 11, 12},
};

const ShapeTool* ToolOfKind(std::uint8_t kind)
{
    for (const ShapeTool& t : kShapeTools)
        if (t.kind == kind)
            return &t;
    return nullptr;
}

// A corner must also keep the pasteboard's handle margin, and -1 (a missing value) is no
// corner at all.
lc::ErrCode CheckCorner(std::int32_t value, bool vertical, std::int16_t argument, std::int16_t* out)
{
    if (value == -1)
        return ReportBadArg(argument);
    if (lc::ErrCode err = vertical ? CheckPasteboardY(value, argument, out)
                                   : CheckPasteboardX(value, argument, out);
        err != lc::kNoErr)
        return err;
    // The check before this one has already filled *out, so the margin test works on the converted
    // coordinate. Values on the edge of the inner rectangle pass.
    const ShortRect inner = PasteboardLessMargins();
    const bool inside = vertical ? *out >= inner.top && *out <= inner.bottom
                                 : *out >= inner.left && *out <= inner.right;
    return inside ? lc::kNoErr : ReportBadArg(argument);
}

lc::ErrCode GroupCommand(bool group)
{
    if (IsStoryEditorActive())
        return kErrNotInStoryEditor;
    if (CurrentToolState() == kToolNoPub)
        return kErrNotAvailable;
    // The query matches the action asked for, so a selection that cannot be grouped or ungrouped
    // is refused before anything changes.
    if (!CanGroupOrUngroup(group ? kQueryCanGroup : kQueryCanUngroup, 0))
        return kErrNotAvailable;
    return group ? GroupSelection(1) : UngroupSelection();
}

}  // namespace

lc::ErrCode CreateDrawnObject(std::int16_t* toolState, std::uint8_t kind, ShortPoint first,
                              ShortPoint second, bool frame, std::int32_t* key)
{
    const ShapeTool* tool = ToolOfKind(kind);
    if (!tool || !toolState)
        return lc::Fail(lc::kErrRefused);
    SEGMENT rec;
    NewShapeRecord(kind, kind == kSegKindBox, CurrentPub().settings, first, &rec);
    // The drag's last step from the first corner to the second: the minimum size and the
    // pasteboard as the tool keeps them.
    ShapeTrack track = BeginShapeTrack(&rec, second, first, kTrackBoth);
    // The record is adjusted through the track, so this has to happen before it is stored.
    ConstrainTrackPoint(&track);
    const bool asFrame = frame && kind != kSegKindLine;
    // The old selection is cleared before the new shape is stored. The tool state and the button
    // change only after storing has worked.
    lc::IgnoreCode(ClearSelection(toolState, -1), "nothing selected stays so");
    if (lc::ErrCode err = StoreDrawnShape(&rec, asFrame); err != lc::kNoErr)
        return err;
    // The key is optional; CmdDrawShape passes null.
    if (key)
        *key = rec.key;
    *toolState = tool->state;
    SetToolboxButton(asFrame ? tool->frameButton : tool->button);
    return lc::kNoErr;
}

lc::ErrCode CmdDrawShape(CMDCONTEXT* c)
{
    if (IsStoryEditorActive())
        return kErrNotInStoryEditor;
    // Without a publication the layer is not asked about; the later test answers kErrNotAvailable,
    // unless the parameter block is missing, which is reported first.
    if (CurrentToolState() != kToolNoPub && IsLayerEditable(GetCurLayer()) == 0)
        return kErrLayerNotEditable;
    if (!c->params)
        return kErrNoParamBlock;
    if (CurrentToolState() == kToolNoPub)
        return kErrNotAvailable;
    std::uint8_t kind = 0;
    switch (c->row.id) {
    case kCmdDrawLine: kind = kSegKindLine; break;
    case kCmdDrawBox: kind = kSegKindBox; break;
    case kCmdDrawEllipse: kind = kSegKindEllipse; break;
    case kCmdDrawPolygon: kind = kSegKindPolygon; break;
    default: return kErrNotSupported;
    }
    // Every corner is checked before anything changes.
    std::int16_t corner[4] = {};
    // Corners arrive as x, y, x, y, so an odd i is a vertical value. A bad second y is i = 3 and
    // is reported as argument 4.
    for (std::int16_t i = 0; i < 4; ++i) {
        std::int32_t value = 0;
        if (lc::ErrCode err = LongArg(c, i, &value); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = CheckCorner(value, (i & 1) != 0, static_cast<std::int16_t>(i + 1),
                                          &corner[i]);
            err != lc::kNoErr)
            return err;
    }
    bool frame = false;
    // The fifth argument is read for polygons alone, and just the value 1 asks for a frame.
    if (kind == kSegKindPolygon && c->params->CountParms() > 4) {
        std::int16_t flag = 0;
        if (lc::ErrCode err = ShortArg(c, 4, &flag); err != lc::kNoErr)
            return err;
        frame = flag == 1;
    }
    // The tool state is passed by address, so the drawing updates the current state itself.
    return CreateDrawnObject(&CurrentToolState(), kind, ShortPoint(corner[0], corner[1]),
                             ShortPoint(corner[2], corner[3]), frame, nullptr);
}

lc::ErrCode CmdGroup(CMDCONTEXT*) { return GroupCommand(true); }

lc::ErrCode CmdUngroup(CMDCONTEXT*) { return GroupCommand(false); }
