#include "tools/SelectionAttributes.h"

#include "app/framework/Alerts.h"
#include "app/framework/DialogItems.h"
#include "app/framework/DialogRunner.h"
#include "foundation/ResourceStrings.h"
#include "platform/base/ByteOrder.h"
#include "platform/plugmgr/EventDispatch.h"
#include "platform/win/MessageBox.h"
#include "store/LayoutEvent.h"
#include "store/ObjectRecords.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/Scopes.h"
#include "tools/Invalidate.h"
#include "tools/TextWrap.h"
#include "tools/ToolPolygonPoints.h"
#include "tools/Undo.h"

#include <utility>
#include <vector>

namespace {

inline constexpr std::int32_t kEventLineMenu = 59;
inline constexpr std::int32_t kEventFillMenu = 60;
inline constexpr std::int32_t kEventBoxStyle = 63;
inline constexpr std::int32_t kEventEditColor = 69;
inline constexpr std::uint32_t kOnePoint = 1280;
inline constexpr std::uint16_t kBlack = 3;
inline constexpr std::int16_t kAlertColorEdit = 8409;
inline constexpr int kPolygonShapeDialog = 80;
inline constexpr int kPolygonSidesItem = 3;
inline constexpr int kPolygonInsetItem = 4;
inline constexpr std::int32_t kEventPolygonShape = 62;
inline constexpr std::int16_t kAlertPolygon = 8418;
inline constexpr std::int16_t kReasonSides = 5612;
inline constexpr std::int16_t kReasonInset = 5613;
inline constexpr std::uint8_t kMixed = 255;

inline constexpr int kCustomLineDialog = 76;
inline constexpr int kCustomLineStyleItem = 3;
inline constexpr int kCustomLineWeightItem = 4;
inline constexpr int kCustomLineReverseItem = 8;
inline constexpr int kCustomLineOptionItem = 9;
inline constexpr int kCustomLineStyles = 8;
inline constexpr std::uint16_t kCustomLineStyleNames = 5630;  // style 0's name, then 1-7
inline constexpr std::int32_t kCustomLineMaxTenths = 8000;    // 800 points
inline constexpr std::int16_t kAlertLineWeight = 8413;
inline constexpr std::int16_t kReasonLineWeightRange = 5614;
inline constexpr std::uint16_t kLineFlagBit = 0x0002;           // second flag word, bit 1

bool RunPolygonShapeDialog(PolygonShapeRecord* record)
{
    return RunDialog(record, kPolygonShapeDialog) == 1;
}

PolygonShapeDialogFn& PolygonDialog()
{
    static PolygonShapeDialogFn fn = &RunPolygonShapeDialog;
    return fn;
}

// A field of dialog 80: empty keeps the mixed value (255); else a number within the range.
// False after the field alert.
bool ReadPolygonField(DialogContext* context, int item, std::int32_t minimum, std::int32_t maximum,
                      std::int16_t reason, std::uint8_t* out)
{
    char text[8] = {};
    if (GetDlgText(context, item, text, sizeof text) == 0) {
        *out = kMixed;
        return true;
    }
    std::int32_t value = 0;
    if (GetDlgValueChecked(context, item, &value, kDlgValueInteger, minimum, maximum, kAlertPolygon,
                           reason) != 0)
        return false;
    *out = static_cast<std::uint8_t>(value);
    return true;
}

BoxStyleDialogFn& BoxDialog()
{
    static BoxStyleDialogFn fn = nullptr;
    return fn;
}

// The undo of a corner style change: each box changed, by its place in the walk of the page's
// objects (which no change of the selection moves), with the corner the undo gives it back
// (the redo's after it). The one operation the undo record holds.
struct CornerChange {
    std::int32_t ordinal;
    std::uint8_t corner;
};
struct CornerUndo {
    bool held = false;
    std::vector<CornerChange> boxes;
};

CornerUndo& HeldCorners()
{
    static CornerUndo undo;
    return undo;
}

void SendEvent(std::int32_t event)
{
    lc::IgnoreCode(static_cast<lc::ErrCode>(LCSetupAndDispatchEvent(event, nullptr)),
                   "the command is done whatever a plug-in answers");
}

bool IsShape(std::uint8_t kind)
{
    return kind == kSegKindBox || kind == kSegKindEllipse || kind == kSegKindPolygon;
}

// Walks every object of the current page (`flags` as FirstSegment takes them) and hands each
// to `visit` with its place in the walk; `visit` answers whether it changed the object, and
// changed objects are marked. The number of objects changed comes back.
template <typename Visit>
std::int32_t WalkPageObjects(std::uint16_t flags, Visit visit)
{
    if (CurrentPub().store == 0)
        return 0;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (ctx.store == 0 || ctx.pageObjects == 0)
        return 0;
    std::int32_t applied = 0;
    std::int32_t ordinal = 0;
    SEGITER it;
    InitSegIter(&it, ctx.store);
    SegWalkEnder scope(&it);
    for (SEGMENT* seg = FirstSegment(&it, &ctx, flags, 0, 1); seg;
         seg = NextSegment(&it, 1), ++ordinal) {
        if (visit(seg, ordinal)) {
            DirtyCurSegment(&it);
            ++applied;
        }
    }
    return applied;
}

// Walks the counted objects of the current page (odd tool states only) and hands each to
// `visit`, which answers whether it changed the object; changed objects are marked. The
// number of objects `visit` applied the value to comes back.
template <typename Visit>
std::int32_t WalkSelection(std::int16_t toolState, std::uint16_t flags, Visit visit)
{
    if ((toolState & 1) == 0)
        return 0;
    return WalkPageObjects(flags, [&](SEGMENT* seg, std::int32_t) {
        return CountsAsSelected(*seg) && GetSegKind(*seg) != kSegKindGroup && visit(seg);
    });
}

std::uint16_t WalkFlagsWithContent()
{
    return (CurrentPub().page.flags & kPageSelectionFramed) != 0
               ? static_cast<std::uint16_t>(kWalkObjects | kWalkInline | kWalkFrameContent)
               : static_cast<std::uint16_t>(kWalkObjects | kWalkInline);
}

constexpr std::uint16_t kWalkSelection = kWalkObjects | kWalkInline;

// The line part of lines and shapes: style, option, weight, colour. The record is packed, so
// its fields are reached through the record, never through pointers of their own.
struct LineFields {
    SEGMENT* seg = nullptr;
    bool line = false;
    std::uint8_t& Style() const { return line ? seg->line.stroke32 : seg->box.stroke32; }
    std::uint8_t& Option() const { return line ? seg->line.stroke33 : seg->box.stroke33; }
    std::uint32_t Weight() const { return line ? seg->line.strokeWeight : seg->box.strokeWeight; }
    void SetWeight(std::uint32_t w) const
    {
        if (line)
            seg->line.strokeWeight = w;
        else
            seg->box.strokeWeight = w;
    }
    std::uint16_t Colour() const { return line ? seg->attr4 : seg->box.attr40; }
    void SetColour(std::uint16_t c) const
    {
        if (line)
            seg->attr4 = c;
        else
            seg->box.attr40 = c;
    }
};

bool LineFieldsOf(SEGMENT* seg, LineFields* f)
{
    const std::uint8_t kind = GetSegKind(*seg);
    if (kind != kSegKindLine && !IsShape(kind))
        return false;
    *f = {seg, kind == kSegKindLine};
    return true;
}

void FixLineColour(const LineFields& f)
{
    if (f.Style() == 0 && f.Weight() == 0) {
        f.SetColour(0);
    } else if (f.Colour() == 0) {
        const std::uint16_t def = CurrentPub().settings.lineColor;
        f.SetColour(def != 0 ? def : kBlack);
    }
}

bool ColourIdKnown(std::uint16_t colour)
{
    if (colour == 0)
        return true;
    const HSTORELIST list = CurrentPub().colors;
    return list != 0 && colour < FSGetListElementCount(list);
}

}  // namespace

std::int32_t SetSelectionLine(std::int16_t toolState, const SelectionSummary* summary,
                              std::uint8_t style, std::int32_t weight)
{
    if (!summary)
        return 0;
    const bool setStyle = summary->lineStyleCommon != 0 && style != 255;
    const bool setWeight = summary->weightCommon != 0 && weight != -1;
    std::int32_t refused = 0;
    std::int32_t changed = 0;
    if (toolState != 1) {
        changed = WalkSelection(toolState, kWalkSelection, [&](SEGMENT* seg) {
            LineFields f{};
            if (!LineFieldsOf(seg, &f))
                return false;
            const std::uint8_t kind = GetSegKind(*seg);
            const bool newWeight = setWeight && static_cast<std::uint32_t>(weight) != f.Weight();
            const bool wraps = seg->wrapMode != 1 && newWeight &&
                               (kind == kSegKindLine || kind == kSegKindPolygon);
            if (wraps)
                PrepareRewrap(seg, false, true);
            if (kind == kSegKindLine || kind == kSegKindPolygon)
                InvalSegment(seg);
            if (setStyle)
                f.Style() = style;
            if (setWeight) {
                const std::int32_t stroke = 2 * (weight / 64);
                const std::int32_t width = seg->bounds.right - seg->bounds.left;
                const std::int32_t height = seg->bounds.bottom - seg->bounds.top;
                if (kind != kSegKindLine && (stroke > width || stroke > height)) {
                    ++refused;
                } else {
                    f.SetWeight(static_cast<std::uint32_t>(weight));
                    if (kind != kSegKindLine && newWeight &&
                        (seg->frameFlags & kFrameIsFrame) != 0 && seg->contentKey != -1)
                        seg->frameFlags |= kFrameRefit;
                }
            }
            FixLineColour(f);
            if (kind == kSegKindLine)
                SetLineSegBounds(seg);
            if (wraps)
                lc::IgnoreCode(RewrapAfterChange(seg, false, true),
                               "the object keeps its line when the rewrap fails");
            InvalSegment(seg);
            return true;
        });
    }
    if (refused > 0)
        ErrorAlert(0, changed == 1 ? kAlertLineTooThickOne : kAlertLineTooThickMany,
                   kReasonLineTooThick);
    if ((toolState & 1) == 0 || changed == 0) {
        CurrentPubChange pub;
        DEFAULTSREC& d = pub->settings;
        if (summary->lineStyleCommon != 0 && style != 255)
            d.lineStyle = style;
        if (summary->weightCommon != 0 && weight != -1)
            d.lineWeight = static_cast<std::uint32_t>(weight);
        if (d.lineStyle == 0 && d.lineWeight == 0)
            d.lineColor = 0;
        else if (d.lineColor == 0)
            d.lineColor = kBlack;
    }
    return changed;
}

void SetSelectionLineOptions(std::int16_t toolState, const SelectionSummary* summary)
{
    if (!summary)
        return;
    std::int32_t applied = 0;
    if (toolState != 1) {
        applied = WalkSelection(toolState, kWalkSelection, [&](SEGMENT* seg) {
            LineFields f{};
            if (!LineFieldsOf(seg, &f))
                return false;
            if (summary->lineFlagCommon != 0)
                seg->flags2 = static_cast<std::uint16_t>(
                    (seg->flags2 & ~0x0002u) | (summary->lineFlag != 0 ? 0x0002u : 0u));
            if (summary->lineOptionCommon != 0)
                f.Option() = summary->lineOption;
            InvalSegment(seg);
            return true;
        });
    }
    if ((toolState & 1) == 0 || applied == 0) {
        CurrentPubChange pub;
        DEFAULTSREC& d = pub->settings;
        if (summary->lineFlagCommon != 0)
            d.options1420 = static_cast<std::uint16_t>((d.options1420 & ~0x4000u) |
                                                       (summary->lineFlag != 0 ? 0x4000u : 0u));
        if (summary->lineOptionCommon != 0)
            d.fillStyle = summary->lineOption;
    }
}

void SetShapeFillMode(std::int16_t toolState, std::uint16_t mode)
{
    const auto pattern = static_cast<std::uint8_t>((mode & 0xFF) - 1);
    const std::int32_t applied = WalkSelection(toolState, kWalkSelection, [&](SEGMENT* seg) {
        if (!IsShape(GetSegKind(*seg)))
            return false;
        seg->box.fill = pattern;
        if (pattern == 0) {
            seg->attr4 = 0;
        } else if (seg->attr4 == 0) {
            const std::uint16_t def = CurrentPub().settings.fillColor;
            seg->attr4 = def != 0 ? def : kBlack;
        }
        InvalSegment(seg);
        return true;
    });
    if ((toolState & 1) == 0 || applied == 0) {
        CurrentPubChange pub;
        DEFAULTSREC& d = pub->settings;
        d.fillMode = pattern;
        if (pattern == 0)
            d.fillColor = 0;
        else if (d.fillColor == 0)
            d.fillColor = kBlack;
    }
}

void SetSelectionFillOverprint(std::int16_t toolState, bool on)
{
    std::int32_t applied = 0;
    if (toolState != 1)
        applied = WalkSelection(toolState, kWalkSelection, [&](SEGMENT* seg) {
            if (!IsShape(GetSegKind(*seg)))
                return false;
            seg->flags2 = static_cast<std::uint16_t>((seg->flags2 & ~1u) | (on ? 1u : 0u));
            InvalSegment(seg);
            return true;
        });
    if ((toolState & 1) == 0 || applied == 0) {
        CurrentPubChange pub;
        pub->settings.options1422 =
            static_cast<std::uint16_t>((pub->settings.options1422 & ~1u) | (on ? 1u : 0u));
    }
}

void SetSelectionLineOverprint(std::int16_t toolState, bool on)
{
    std::int32_t applied = 0;
    if (toolState != 1)
        applied = WalkSelection(toolState, kWalkSelection, [&](SEGMENT* seg) {
            const std::uint8_t kind = GetSegKind(*seg);
            if (kind == kSegKindLine)
                seg->flags2 = static_cast<std::uint16_t>((seg->flags2 & ~1u) | (on ? 1u : 0u));
            else if (IsShape(kind))
                seg->box.attr42 = on ? 1 : 0;
            else
                return false;
            InvalSegment(seg);
            return true;
        });
    if ((toolState & 1) == 0 || applied == 0) {
        CurrentPubChange pub;
        pub->settings.options1420 = static_cast<std::uint16_t>(
            (pub->settings.options1420 & ~0x8000u) | (on ? 0x8000u : 0u));
    }
}

namespace {

// A box given the corner style `corner`: its old and new places invalidated, a frame with
// content marked for refitting when the corner changes.
void PutCorner(SEGMENT* seg, std::uint8_t corner)
{
    InvalSegment(seg);
    if (seg->box.corner != corner && (seg->frameFlags & kFrameIsFrame) != 0 &&
        seg->contentKey != -1)
        seg->frameFlags |= kFrameRefit;
    seg->box.corner = corner;
    InvalSegment(seg);
}

void FreeCornerUndo(void*)
{
    CornerUndo& held = HeldCorners();
    held.held = false;
    held.boxes.clear();
}

}  // namespace

void SetSelectionBoxStyle(std::int16_t toolState, std::uint8_t corner)
{
    std::vector<CornerChange> changed;
    std::int32_t applied = 0;
    if ((toolState & 1) != 0)
        applied = WalkPageObjects(kWalkSelection, [&](SEGMENT* seg, std::int32_t ordinal) {
            if (!CountsAsSelected(*seg) || GetSegKind(*seg) != kSegKindBox)
                return false;
            if (seg->box.corner != corner)
                changed.push_back(CornerChange{ordinal, seg->box.corner});
            PutCorner(seg, corner);
            return true;
        });
    if ((toolState & 1) == 0 || applied == 0) {
        CurrentPubChange()->settings.cornerStyle = corner;
        return;
    }
    if (changed.empty())
        return;
    // The boxes' old corners become the undo (10224, then 10225 to redo).
    lc::IgnoreCode(CommitUndo(nullptr), "a commit answers kNoErr");
    CornerUndo& held = HeldCorners();
    held.boxes = std::move(changed);
    held.held = true;
    UndoState& u = CurrentUndo();
    u.undoA = &UndoBoxStyle;
    u.commitA = &FreeCornerUndo;
    u.undoB = nullptr;
    u.commitB = nullptr;
    u.undoString = kUndoStringCorner;
    RefreshUndoItem();
}

void UndoBoxStyle(std::int16_t*)
{
    CornerUndo& held = HeldCorners();
    UndoState& u = CurrentUndo();
    if (!held.held || (u.undoString != kUndoStringCorner && u.undoString != kRedoStringCorner))
        return;
    std::size_t next = 0;
    WalkPageObjects(kWalkSelection, [&](SEGMENT* seg, std::int32_t ordinal) {
        if (next >= held.boxes.size() || held.boxes[next].ordinal != ordinal)
            return false;
        CornerChange& c = held.boxes[next++];
        if (GetSegKind(*seg) != kSegKindBox)
            return false;
        const std::uint8_t now = seg->box.corner;
        PutCorner(seg, c.corner);
        c.corner = now;
        return true;
    });
    u.undoString = u.undoString == kUndoStringCorner ? kRedoStringCorner : kUndoStringCorner;
    RefreshUndoItem();
}

lc::ErrCode SetSelectionColor(std::int16_t toolState, std::uint16_t colourId, std::uint16_t part)
{
    if (!ColourIdKnown(colourId))
        return lc::Fail(lc::kErrRefused);
    const bool palette = (part & kColorPartFromPalette) != 0;
    const std::uint16_t which = static_cast<std::uint16_t>(part & 0x7FFF);
    const bool line = which == kColorPartLine || which == kColorPartBoth;
    const bool fill = which == kColorPartFill || which == kColorPartBoth;
    const std::int32_t applied =
        WalkSelection(toolState, WalkFlagsWithContent(), [&](SEGMENT* seg) {
            InvalSegment(seg);
            switch (GetSegKind(*seg)) {
            case kSegKindText:
                seg->attr4 = 0;
                break;
            case kSegKindLine:
                if (line) {
                    if (colourId == 0) {
                        seg->line.strokeWeight = 0;
                        seg->line.stroke32 = 0;
                    } else if (seg->line.strokeWeight == 0) {
                        seg->line.strokeWeight = kOnePoint;
                        seg->line.stroke32 = 0;
                    }
                    SetLineSegBounds(seg);
                    seg->attr4 = colourId;
                }
                break;
            case kSegKindBox:
            case kSegKindEllipse:
            case kSegKindPolygon: {
                SegBoxPart& b = seg->box;
                const std::uint32_t weightBefore = b.strokeWeight;
                if (line) {
                    if (colourId == 0) {
                        b.strokeWeight = 0;
                        b.stroke32 = 0;
                    } else if (palette && b.strokeWeight == 0) {
                        b.strokeWeight = kOnePoint;
                        b.stroke32 = 0;
                    }
                    b.attr40 = colourId;
                }
                if (fill) {
                    if (colourId == 0)
                        b.fill = 0;
                    else if (palette && b.fill == 0)
                        b.fill = 2;
                    seg->attr4 = colourId;
                }
                if (b.strokeWeight != weightBefore && (seg->frameFlags & kFrameIsFrame) != 0 &&
                    seg->contentKey != -1)
                    seg->frameFlags |= kFrameRefit;
                break;
            }
            case kSegKindImage:
                if (fill) {
                    const bool colourable = (seg->kindBytes[61 - kSegKindPartOffset] & 0x80) != 0;
                    if (!colourable)
                        seg->attr4 = 0;
                    else if (colourId != 0)
                        seg->attr4 = colourId;
                }
                break;
            default:
                if (fill)
                    seg->attr4 = colourId;
                break;
            }
            InvalSegment(seg);
            return true;
        });
    if ((toolState & 1) == 0 || applied == 0) {
        CurrentPubChange pub;
        DEFAULTSREC& d = pub->settings;
        if (line) {
            d.lineColor = colourId;
            if (colourId == 0) {
                d.lineWeight = 0;
                d.lineStyle = 0;
            } else if (d.lineWeight == 0) {
                d.lineWeight = kOnePoint;
                d.lineStyle = 0;
            }
        }
        if (fill) {
            d.fillColor = colourId;
            if (colourId == 0)
                d.fillMode = 0;
            else if (d.fillMode == 0)
                d.fillMode = 2;
        }
    }
    return lc::kNoErr;
}

void SetSelectionTint(std::int16_t toolState, std::uint16_t tint, std::uint16_t part,
                      bool* changed)
{
    const std::uint16_t which = static_cast<std::uint16_t>(part & 0x7FFF);
    const bool line = which == kColorPartLine || which == kColorPartBoth;
    const bool fill = which == kColorPartFill || which == kColorPartBoth;
    bool differed = false;
    const auto set = [&](std::uint16_t* field) {
        differed = differed || *field != tint;
        *field = tint;
    };
    const std::uint16_t walkFlags = kWalkObjects | kWalkInline | kWalkFrameContent;
    const std::int32_t applied = WalkSelection(toolState, walkFlags, [&](SEGMENT* seg) {
        switch (GetSegKind(*seg)) {
        case kSegKindLine:
            if (line)
                set(&seg->attr224);
            break;
        case kSegKindBox:
        case kSegKindEllipse:
        case kSegKindPolygon:
            if (line)
                set(&seg->box.attr44);
            if (fill)
                set(&seg->attr224);
            break;
        case kSegKindImage:
            if ((seg->kindBytes[61 - kSegKindPartOffset] & 0x80) == 0)
                return true;
            if (fill) {
                set(&seg->attr224);
            } else {
                differed = differed || seg->attr224 != 0xEEEE;
                seg->attr224 = 0xEEEE;
            }
            break;
        default:
            if (fill)
                set(&seg->attr224);
            break;
        }
        InvalSegment(seg);
        return true;
    });
    if ((toolState & 1) == 0 || applied == 0) {
        CurrentPubChange pub;
        if (line)
            set(&pub->settings.lineTint);
        if (fill)
            set(&pub->settings.fillTint);
    }
    if (changed)
        *changed = differed;
}

void LineMenuCommand(const LayoutEvent* record, std::int16_t* toolState)
{
    if (!record || !toolState)
        return;
    SelectionSummary s{};
    lc::IgnoreCode(GetSelectionSummary(*toolState, &s), "the summary holds what was read");
    const std::uint16_t command = record->part;
    if (command >= kLineMenuFirst && command <= kLineMenuLast) {
        std::uint8_t style = 255;
        std::uint32_t weight = 0;
        if (GetLineStyleEntry(command - kLineMenuFirst, &style, &weight, &s, true, false) != 0)
            return;
        const std::uint8_t useStyle = s.lineStyleCommon != 0 ? style : std::uint8_t{255};
        const std::int32_t useWeight = s.weightCommon != 0 ? static_cast<std::int32_t>(weight) : -1;
        SetSelectionLine(*toolState, &s, useStyle, useWeight);
    } else if (command == kLineMenuOption) {
        s.lineOption = s.lineOption == 0 ? 1 : 0;
        s.lineOptionCommon = 0xFF;
    } else if (command == kLineMenuFlag) {
        s.lineFlag = s.lineFlag == 0 ? 1 : 0;
        s.lineFlagCommon = 0xFFFF;
    } else {
        return;
    }
    SetSelectionLineOptions(*toolState, &s);
    SendEvent(kEventLineMenu);
}

void FillMenuCommand(const LayoutEvent* record, std::int16_t* toolState)
{
    if (!record || !toolState || record->part < kFillMenuFirst || record->part > kFillMenuFirst + 255)
        return;
    SetShapeFillMode(*toolState, record->part);
    SendEvent(kEventFillMenu);
}

void SetBoxStyleDialog(BoxStyleDialogFn fn)
{
    BoxDialog() = fn;
}

void BoxStyleCommand(std::int16_t* toolState)
{
    if (!toolState)
        return;
    SelectionSummary s{};
    lc::IgnoreCode(GetSelectionSummary(*toolState, &s), "the summary holds what was read");
    std::uint8_t corner = s.cornerCommon != 0 ? s.corner : std::uint8_t{255};
    const BoxStyleDialogFn dialog = BoxDialog();
    if (!dialog || !dialog(&corner) || corner == 255)
        return;
    SetSelectionBoxStyle(*toolState, corner);
    SendEvent(kEventBoxStyle);
}

std::int32_t SetSelectionPolygonShape(std::int16_t toolState, const SelectionSummary* summary,
                                      std::uint8_t sides, std::uint8_t inset, std::uint16_t param)
{
    if (!summary)
        return 0;
    std::int32_t changed = 0;
    if (toolState != 1 && CurrentPub().store != 0) {
        const HSTORE store = CurrentPub().store;
        changed = WalkSelection(toolState, kWalkSelection, [&](SEGMENT* seg) {
            if (GetSegKind(*seg) != kSegKindPolygon || HasOwnPoints(*seg))
                return false;
            SegPolygonPart& p = seg->polygon;
            const std::uint8_t oldSides = p.outline64;
            const std::uint8_t oldInset = p.outline65;
            const std::uint16_t oldParam = p.reserved58;
            const bool differs = (sides != kMixed && sides != oldSides) ||
                                 (inset != kMixed && inset != oldInset) ||
                                 (param != kMixed && param != oldParam);
            const bool wraps = seg->wrapMode != 1 && differs;
            if (wraps)
                PrepareRewrap(seg, false, true);
            InvalSegment(seg);
            const ShortRect rect = seg->bounds;
            if (sides != kMixed)
                p.outline64 = sides;
            if (inset != kMixed)
                p.outline65 = inset;
            if (param != kMixed)
                p.reserved58 = param;
            if (RegeneratePolygonPoints(store, seg, rect, false) != lc::kNoErr) {
                p.outline64 = oldSides;
                p.outline65 = oldInset;
                p.reserved58 = oldParam;
                return false;
            }
            if ((seg->frameFlags & kFrameIsFrame) != 0 && seg->contentKey != -1)
                seg->frameFlags |= kFrameRefit;
            if (wraps)
                lc::IgnoreCode(RewrapAfterChange(seg, false, true),
                               "the polygon keeps its shape when the rewrap fails");
            InvalSegment(seg);
            return true;
        });
    }
    if ((toolState & 1) == 0 || changed == 0) {
        const bool anyPolygon = summary->polygons > 0;
        CurrentPubChange pub;
        DEFAULTSREC& d = pub->settings;
        if (sides != kMixed && (!anyPolygon || summary->polySidesCommon != 0))
            d.polygonSides = sides;
        if (inset != kMixed && (!anyPolygon || summary->polyInsetCommon != 0))
            d.polygonStarInset = inset;
        if (param != kMixed && (!anyPolygon || summary->polyParamCommon != 0))
            d.polygonWord = param;
    }
    return changed;
}

void SetPolygonShapeDialog(PolygonShapeDialogFn fn)
{
    PolygonDialog() = fn ? fn : &RunPolygonShapeDialog;
}

std::int16_t PolygonShapeDialogProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* record = static_cast<PolygonShapeRecord*>(data);
    if (!record)
        return kDlgNotHandled;
    if (event == 0) {
        if (record->sides != kMixed)
            SetDlgInt(context, kPolygonSidesItem, record->sides, false);
        if (record->inset != kMixed)
            SetDlgInt(context, kPolygonInsetItem, record->inset, false);
        return kDlgNotHandled;
    }
    switch (LOWORD(event)) {
    case IDOK: {
        std::uint8_t sides = kMixed;
        std::uint8_t inset = kMixed;
        if (!ReadPolygonField(context, kPolygonSidesItem, 3, 100, kReasonSides, &sides) ||
            !ReadPolygonField(context, kPolygonInsetItem, 0, 100, kReasonInset, &inset))
            return kDlgHandled;
        record->sides = sides;
        record->inset = inset;
        return kDlgEndOk;
    }
    case IDCANCEL: return kDlgEndCancel;
    default: return kDlgNotHandled;
    }
}

std::int16_t CustomLineDialogProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* r = static_cast<std::uint8_t*>(data);
    if (!r)
        return kDlgNotHandled;
    const bool keepOption = lc::LoadLE32(r + 12) != 0;
    if (event == 0) {
        DlgPopupReset(context, kCustomLineStyleItem);
        for (int i = 0; i < kCustomLineStyles; ++i) {
            char name[64] = {};
            lc::GetResString(0, static_cast<std::uint16_t>(kCustomLineStyleNames + i), name,
                             sizeof name);
            DlgPopupAdd(context, kCustomLineStyleItem, name);
        }
        DlgPopupSetSel(context, kCustomLineStyleItem,
                       r[9] != 0 && r[0] < kCustomLineStyles ? r[0] : -1);
        if (r[11] != 0) {
            const std::uint32_t weight = lc::LoadLE32(r + 2);
            SetDlgPointSize(context, kCustomLineWeightItem,
                            static_cast<std::int32_t>((weight * 10u + kOnePoint / 2) / kOnePoint));
        }
        // The reverse line is the line flag shown inverted.
        CheckDlgBox(context, kCustomLineReverseItem,
                    r[8] != 0 ? (lc::LoadLE16(r + 6) == 0 ? 1 : 0) : 2);
        CheckDlgBox(context, kCustomLineOptionItem, r[10] != 0 ? (r[1] != 0 ? 1 : 0) : 2);
        if (keepOption)
            SetDlgItemState(context, kCustomLineOptionItem, kItemDisable);
        return kDlgNotHandled;
    }
    switch (LOWORD(event)) {
    case IDOK: {
        std::uint32_t weight = 0;
        bool weightKnown = false;
        char text[16] = {};
        if (GetDlgText(context, kCustomLineWeightItem, text, sizeof text) != 0) {
            std::int32_t tenths = 0;
            if (GetDlgValueChecked(context, kCustomLineWeightItem, &tenths, kDlgValueTenths, 0,
                                   kCustomLineMaxTenths, kAlertLineWeight,
                                   kReasonLineWeightRange) != 0)
                return kDlgHandled;
            weight = static_cast<std::uint32_t>(tenths) * (kOnePoint / 10);
            weightKnown = true;
        }
        const int style = DlgPopupGetSel(context, kCustomLineStyleItem);
        r[9] = style >= 0 && style < kCustomLineStyles ? 1 : 0;
        if (r[9] != 0)
            r[0] = static_cast<std::uint8_t>(style);
        r[11] = weightKnown ? 1 : 0;
        if (weightKnown)
            lc::StoreLE32(r + 2, weight);
        const std::int16_t reverse = GetDlgBoxState(context, kCustomLineReverseItem);
        r[8] = reverse == 0 || reverse == 1 ? 1 : 0;
        if (r[8] != 0)
            lc::StoreLE16(r + 6, reverse == 1 ? 0 : kLineFlagBit);
        const std::int16_t option = GetDlgBoxState(context, kCustomLineOptionItem);
        r[10] = !keepOption && (option == 0 || option == 1) ? 1 : 0;
        if (r[10] != 0)
            r[1] = option == 1 ? 1 : 0;
        return kDlgEndOk;
    }
    case IDCANCEL: return kDlgEndCancel;
    default: return kDlgNotHandled;
    }
}

bool InstallElementDialogs()
{
    SetCustomLineDialog([](std::uint8_t record[16]) {
        return RunDialog(record, kCustomLineDialog) == 1;
    });
    return SetDialogProc(kPolygonShapeDialog, &PolygonShapeDialogProc) &&
           SetDialogProc(kCustomLineDialog, &CustomLineDialogProc);
}

void PolygonShapeCommand(std::int16_t* toolState)
{
    if (!toolState)
        return;
    SelectionSummary s{};
    lc::IgnoreCode(GetSelectionSummary(*toolState, &s), "the summary holds what was read");
    PolygonShapeRecord r{};
    r.sides = s.polySidesCommon != 0 ? s.polySides : kMixed;
    r.inset = s.polyInsetCommon != 0 ? s.polyInset : kMixed;
    r.param = s.polyParamCommon != 0 ? s.polyParam : std::uint16_t{kMixed};
    const PolygonShapeDialogFn dialog = PolygonDialog();
    if (!dialog || !dialog(&r))
        return;
    if (r.sides != kMixed && r.sides < 3)
        return;
    SetSelectionPolygonShape(*toolState, &s, r.sides, r.inset, CurrentPub().settings.polygonWord);
    SendEvent(kEventPolygonShape);
}

void GetSelectionFeatureWords(std::int16_t toolState, std::uint16_t words[4])
{
    if (!words)
        return;
    SelectionSummary s{};
    lc::IgnoreCode(GetSelectionSummary(toolState, &s), "the summary holds what was read");
    words[0] = s.colourCommon != 0 ? s.colour : std::uint16_t{0};
    words[1] = s.lineColourCommon != 0 ? s.lineColour : std::uint16_t{0};
    words[2] = s.tintCommon != 0 ? s.tint : std::uint16_t{100};
    words[3] = s.lineTintCommon != 0 ? s.lineTint : std::uint16_t{100};
}

lc::ErrCode EditSelectionColorCommand(std::int16_t toolState, std::uint16_t paletteColour,
                                      EditColorFn editColour)
{
    if (!editColour)
        return lc::Fail(lc::kErrRefused);
    SelectionSummary s{};
    lc::IgnoreCode(GetSelectionSummary(toolState, &s), "the summary holds what was read");
    // The colour edited is the palette's, else the selection's common colour; a mixed
    // selection without a palette colour has none to edit.
    std::uint16_t colour = paletteColour;
    if (colour == 0 && s.colourCommon != 0)
        colour = s.colour;
    if (colour == 0)
        return lc::Fail(lc::kErrRefused);
    bool changed = false;
    if (lc::ErrCode err = editColour(colour, &changed); err != lc::kNoErr) {
        ErrorAlert(0, kAlertColorEdit, static_cast<std::int16_t>(err));
        return err;
    }
    if (!changed)
        return lc::kNoErr;
    // The colour the dialog edited is applied, not the OR of the selection's colours.
    if (lc::ErrCode err = SetSelectionColor(toolState, colour, kColorPartBoth); err != lc::kNoErr)
        return err;
    SendEvent(kEventEditColor);
    return lc::kNoErr;
}
