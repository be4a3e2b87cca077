/*
 * Condenses the attributes of the selected objects into one SelectionSummary and maps line styles
 * and fills to menu items. GetSelectionSummary hands each selected object to AddObject, which
 * counts it by kind and adds its values to the merges in Walk. Finish then turns each merge into a
 * value and a common flag, and puts the publication's defaults where the selection carries no such
 * attribute. The menu functions work on the finished summary and on a fixed line table. The custom
 * line dialog is a function pointer that stays null until SetCustomLineDialog sets it.
 */
#include "tools/SelectionSummary.h"

#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/Scopes.h"

namespace {

struct LineEntry {
    std::uint8_t style;
    std::uint32_t weight;
};

// Entries 1-18 of the line menu (weights in 1/64 unit, 1280 one point); entry 0 is custom.
constexpr LineEntry kLineTable[kLineMenuEntries] = {
    {0, 0},     {0, 0},     {0, 320},   {0, 640},   {0, 1280}, {0, 2560}, {0, 5120},
    {0, 7680},  {0, 10240}, {0, 15360}, {1, 5120},  {2, 6400}, {3, 6400}, {4, 7680},
    {5, 1280},  {5, 3840},  {5, 7680},  {6, 5120},  {7, 5120},
};

// Returns a reference, so SetCustomLineDialog can assign through the same function that the reader
// calls.
CustomLineDialogFn& CustomLineDialog()
{
    static CustomLineDialogFn fn = nullptr;
    return fn;
}

// One attribute: the OR of the values and the AND, finalised into a common flag.
template <typename T>
struct Merge {
    // The start values are neutral: OR begins at 0 and AND at all ones, so the first Add sets
    // both. Equal values keep them equal, while 3 and 5 give 7 and 1, which reads as mixed. With
    // nothing added they differ too, so an attribute that no object carried finishes as 0 and not
    // common.
    T orValue{};
    T andValue = static_cast<T>(~T{});
    int added = 0;
    void Add(T v)
    {
        // Finish compares this number with the count of shapes, to tell whether every shape
        // carried the attribute.
        ++added;
        orValue = static_cast<T>(orValue | v);
        andValue = static_cast<T>(andValue & v);
    }
    // On a mixed attribute *value is the OR of all values, for example 7 for 3 and 5, which may
    // belong to no object. Look at *common before trusting it.
    template <typename F>
    void Finish(T* value, F* common, F all = static_cast<F>(~F{})) const
    {
        *value = orValue;
        *common = orValue == andValue ? all : F{};
    }
};

// Scratch state of one walk. Plain counts go straight into the summary; what has to be compared
// across objects gathers here until Finish.
struct Walk {
    Merge<std::uint16_t> lineFlag, colour, lineColour, tint, lineTint;
    Merge<std::uint32_t> fillOverprint, lineOverprint, weight;
    Merge<std::uint8_t> fillPattern, lineStyle, lineOption, corner, polySides, polyInset;
    Merge<std::uint16_t> polyParam;
    std::int32_t firstStory = -1;
    bool verticalConsistent = true;
    bool haveVertical = false;
    int onlyEllipses = 0;   // shapes that are not ellipses
};

// Style, option and weight are passed in because lines and shapes keep them in different parts of
// the record; the flag comes from flags2 for both.
void AddShapeLine(Walk& w, const SEGMENT& seg, std::uint8_t style, std::uint8_t option,
                  std::uint32_t weight)
{
    w.lineStyle.Add(style);
    w.lineOption.Add(option);
    w.weight.Add(weight);
    w.lineFlag.Add(static_cast<std::uint16_t>(seg.flags2 & 0x0002));
}

void AddVerticalFromContent(Walk& w, const SEGMENT& seg, SelectionSummary* s)
{
    // Once two text blocks have disagreed on direction, frames no longer touch verticalText. A
    // frame without content, or with content that is not text, has no direction to give.
    if (!w.verticalConsistent || seg.contentKey == -1 || (seg.frameFlags & kFrameContentNotText) != 0)
        return;
    const HSTORELIST contents = CurrentPub().frameContents;
    if (contents == 0)
        return;
    // A null result means nothing was locked, so the unlock belongs inside this branch, and
    // content must not be used after it.
    if (const SEGMENT* content = LockFrameContent(&seg, contents)) {
        s->verticalText = static_cast<std::uint8_t>((content->flags2 & kSeg2VerticalText) != 0);
        lc::IgnoreCode(UnlockListRecord(contents), "a read-only look");
    }
}

void AddObject(Walk& w, const SEGMENT& seg, SelectionSummary* s)
{
    const std::uint8_t kind = GetSegKind(seg);
    ++s->count;
    // Holds the kind while there is exactly one object and goes back to 0 with the second.
    s->singleKind = s->count == 1 ? kind : 0;
    if (seg.frameKey != -1)
        ++s->frameContentCount;
    if ((seg.flags & kSegCounterpart) != 0)
        ++s->locked;
    else
        ++s->unlocked;
    if ((seg.flags & kSegSelected) != 0 && (seg.flags2 & kSeg2GroupMember) != 0)
        ++s->members;
    if (seg.wrapListId != -1)
        ++s->wrapBoundaries;
    if ((seg.frameFlags & kFrameIsFrame) != 0)
        ++s->frames;
    // Every kind adds these two, so colour and tint are merged over the whole selection, unlike
    // the line and fill attributes below.
    w.colour.Add(seg.attr4);
    w.tint.Add(seg.attr224);
    switch (kind) {
    case kSegKindText: {
        const std::int32_t story = seg.text.storyId;
        const std::uint8_t vertical = (seg.flags2 & kSeg2VerticalText) != 0 ? 1 : 0;
        // The first text block sets the story and direction that later ones are compared with.
        // Stories 7, 7 and 9 set storiesDiffer at the third block.
        if (s->textBlocks == 0) {
            w.firstStory = story;
            s->verticalText = vertical;
        } else {
            if (story != w.firstStory)
                s->storiesDiffer = 1;
            if (vertical != s->verticalText)
                w.verticalConsistent = false;
        }
        ++s->textBlocks;
        break;
    }
    case kSegKindLine:
        ++s->lines;
        w.lineOverprint.Add(seg.flags2 & 0x0001u);
        // A line has no separate line colour field: attr4 and attr224, already added as colour and
        // tint above, count as its line colour and line tint as well.
        w.lineColour.Add(seg.attr4);
        w.lineTint.Add(seg.attr224);
        AddShapeLine(w, seg, seg.line.stroke32, seg.line.stroke33, seg.line.strokeWeight);
        break;
    case kSegKindBox:
    case kSegKindEllipse:
    case kSegKindPolygon: {
        ++s->shapes;
        // Boxes, ellipses and polygons keep the same line and fill fields up to byte 45.
        const SegBoxPart& b = seg.box;
        w.fillOverprint.Add(seg.flags2 & 0x0001u);
        w.lineOverprint.Add(b.attr42);
        w.lineTint.Add(b.attr44);
        w.fillPattern.Add(b.fill);
        w.lineColour.Add(b.attr40);
        AddShapeLine(w, seg, b.stroke32, b.stroke33, b.strokeWeight);
        // Compares the two colours within one object, so this counts shapes whose line differs
        // from their own fill, not differences between shapes.
        if (b.attr40 != seg.attr4)
            ++s->fillLineColourDiffer;
        if (b.attr44 != seg.attr224)
            ++s->tintsDiffer;
        if (kind == kSegKindBox) {
            ++s->boxes;
            // Boxes and polygons raise this, ellipses do not. It is still 0 at the end when no
            // shape had corner or polygon fields, and Finish tests for that.
            ++w.onlyEllipses;
            w.corner.Add(b.corner);
        } else if (kind == kSegKindEllipse) {
            ++s->ellipses;
        } else {
            ++s->polygons;
            ++w.onlyEllipses;
            w.polyParam.Add(seg.polygon.reserved58);
            // Polygons with another selector add no sides or inset. That leaves the merge with
            // fewer values than shapes, so Finish reports both as not common.
            if (seg.polygon.outlineSelector == 0) {
                w.polySides.Add(seg.polygon.outline64);
                w.polyInset.Add(seg.polygon.outline65);
            }
        }
        if ((seg.frameFlags & kFrameIsFrame) != 0)
            AddVerticalFromContent(w, seg, s);
        break;
    }
    case kSegKindImage:
        // 61 is an offset in the whole record; taking off kSegKindPartOffset makes it an index
        // into kindBytes.
        if ((seg.kindBytes[61 - kSegKindPartOffset] & 0x80) != 0)
            ++s->colourableImages;
        else
            ++s->otherImages;
        break;
    case kSegKindEmbedded:
    case 8:
    case 9:
    case 10:
    case kSegKindBuiltInGraphic:
    case kSegKindLast:
        ++s->placedGraphics;
        break;
    default:
        break;
    }
}

// The order counts: first the merges are finished, then allShapes withdraws common flags, and last
// the defaults overwrite what the selection could not supply.
void Finish(const Walk& w, SelectionSummary* s)
{
    const DEFAULTSREC& d = CurrentPub().settings;
    w.lineFlag.Finish(&s->lineFlag, &s->lineFlagCommon);
    w.colour.Finish(&s->colour, &s->colourCommon);
    w.lineColour.Finish(&s->lineColour, &s->lineColourCommon);
    w.tint.Finish(&s->tint, &s->tintCommon);
    w.lineTint.Finish(&s->lineTint, &s->lineTintCommon);
    // The type of this local sets the width of the common pattern, so agreement gives 0xFFFF, the
    // same value the defaults below use.
    std::uint16_t common16 = 0;
    w.fillOverprint.Finish(&s->fillOverprint, &common16);
    s->fillOverprintCommon = common16;
    w.lineOverprint.Finish(&s->lineOverprint, &common16);
    s->lineOverprintCommon = common16;
    w.fillPattern.Finish(&s->fillPattern, &s->fillPatternCommon);
    w.lineStyle.Finish(&s->lineStyle, &s->lineStyleCommon);
    w.lineOption.Finish(&s->lineOption, &s->lineOptionCommon);
    w.corner.Finish(&s->corner, &s->cornerCommon);
    // The shape-only fields read common only when every shape carried them: a box and a
    // polygon give both the corner and the polygon fields mixed.
    const auto allShapes = [&](const auto& merge, auto* common) {
        // A box and a polygon make two shapes but one corner value. That value agrees with itself,
        // so without this test the corner would read as common.
        if (merge.added != static_cast<int>(s->shapes))
            *common = 0;
    };
    w.weight.Finish(&s->weight, &s->weightCommon);
    w.polySides.Finish(&s->polySides, &s->polySidesCommon);
    w.polyInset.Finish(&s->polyInset, &s->polyInsetCommon);
    w.polyParam.Finish(&s->polyParam, &s->polyParamCommon, std::uint16_t{0x00FF});
    allShapes(w.corner, &s->cornerCommon);
    allShapes(w.polySides, &s->polySidesCommon);
    allShapes(w.polyInset, &s->polyInsetCommon);
    allShapes(w.polyParam, &s->polyParamCommon);

    const auto shapeDefaults = [&] {
        s->corner = d.cornerStyle;
        s->cornerCommon = 0xFF;
        s->polySides = d.polygonSides;
        s->polySidesCommon = 0xFF;
        s->polyInset = d.polygonStarInset;
        s->polyInsetCommon = 0xFF;
        s->polyParam = d.polygonWord;
        s->polyParamCommon = 0x00FF;
    };
    // With no shape at all the fill pattern comes from the defaults too. With ellipses alone it
    // stays as merged, and just the corner and polygon fields, which ellipses lack, are filled in.
    if (s->shapes == 0) {
        shapeDefaults();
        s->fillPattern = d.fillMode;
        s->fillPatternCommon = 0xFF;
    } else if (w.onlyEllipses == 0) {
        shapeDefaults();
    }
    // Reached with text or images alone as well as with an empty selection, since neither kind
    // adds line attributes.
    if (s->lines == 0 && s->shapes == 0) {
        s->lineStyle = d.lineStyle;
        s->lineStyleCommon = 0xFF;
        s->weight = d.lineWeight;
        s->weightCommon = 0xFFFFFFFFu;
        s->lineFlag = (d.options1420 & 0x4000) != 0 ? 1 : 0;
        s->lineFlagCommon = 0xFFFF;
        s->lineOption = d.fillStyle;
        s->lineOptionCommon = 0xFF;
        s->fillOverprint = d.options1422 & 0x0001u;
        s->fillOverprintCommon = 0xFFFF;
        s->lineOverprint = (d.options1420 & 0x8000) != 0 ? 1 : 0;
        s->lineOverprintCommon = 0xFFFF;
    }
    // Any object adds a colour and a tint, so these defaults are for an empty selection. A text
    // block alone therefore keeps its own colour, while lineColour stays 0 and not common.
    if (s->count == 0) {
        s->colour = d.fillColor;
        s->colourCommon = 0xFFFF;
        s->lineColour = d.lineColor;
        s->lineColourCommon = 0xFFFF;
        if (d.lineColor != d.fillColor)
            ++s->fillLineColourDiffer;
        s->tint = d.fillTint;
        s->tintCommon = 0xFFFF;
        s->lineTint = d.lineTint;
        s->lineTintCommon = 0xFFFF;
        if (d.lineTint != d.fillTint)
            ++s->tintsDiffer;
    }
}

}  // namespace

bool CountsAsSelected(const SEGMENT& seg)
{
    if ((seg.flags & kSegDeleted) != 0)
        return false;
    // Frame content is judged by its own selected bit alone; everything else goes through
    // IsSegmentSelected.
    if (seg.frameKey != -1)
        return (seg.flags & kSegSelected) != 0;
    return IsSegmentSelected(seg);
}

lc::ErrCode GetSelectionSummary(std::int16_t toolState, SelectionSummary* out)
{
    if (!out)
        return lc::kNoErr;
    SelectionSummary s{};
    Walk w;
    lc::ErrCode err = lc::kNoErr;
    // Accepts odd states from 7 to 29: 7 and 29 pass, 8 and 31 do not.
    const bool walk = (toolState & 1) != 0 && toolState >= 7 && toolState <= 29;
    PUBCONTEXT ctx{};
    // When this is skipped ctx stays zeroed, the walk below does not run, and Finish returns a
    // summary made of defaults.
    if (walk && CurrentPub().store != 0)
        GetPubContext(&ctx);
    if (ctx.store != 0 && ctx.pageObjects != 0) {
        std::uint16_t flags = kWalkObjects | kWalkInline | kWalkGroups | kWalkReadOnly;
        // Content inside frames is visited just when the page is flagged for it.
        if ((CurrentPub().page.flags & kPageSelectionFramed) != 0)
            flags |= kWalkFrameContent;
        SEGITER it;
        InitSegIter(&it, ctx.store);
        {
            SegWalkEnder scope(&it);
            for (const SEGMENT* seg = FirstSegment(&it, &ctx, flags, 0, 1); seg;
                 seg = NextSegment(&it, 1)) {
                if (!CountsAsSelected(*seg))
                    continue;
                if (GetSegKind(*seg) == kSegKindGroup) {
                    // A group also has an end record of the same kind; leaving it out counts the
                    // group once. Group records add no attributes of their own, hence the continue
                    // for both.
                    if (seg->group.hiddenFromKeySearch != kGroupEndWord &&
                        (seg->flags & kSegSelected) != 0)
                        ++s.groups;
                    continue;
                }
                AddObject(w, *seg, &s);
            }
        }
        // Read after the inner block has closed the walk. An error does not hold back the result:
        // the summary of the objects seen so far still goes out.
        err = static_cast<lc::ErrCode>(it.error);
    }
    Finish(w, &s);
    *out = s;
    return err;
}

std::uint16_t GetLineMenuItem(const SelectionSummary& s)
{
    // A mixed style or weight matches no single entry, so 0 is returned before the merged values
    // are looked up.
    if (s.lineStyleCommon == 0 || s.weightCommon == 0)
        return 0;
    if (s.weight == 0)
        return kLineMenuNone;
    // Style 0 with weight 1280 is entry 4 and gives kLineMenuFirst + 4. A pair that is not in the
    // table gives index 0, the custom entry.
    const int index = FindLineMenuIndex(s.lineStyle, s.weight);
    return static_cast<std::uint16_t>(kLineMenuFirst + index);
}

std::uint16_t GetFillMenuItem(const SelectionSummary& s)
{
    return s.fillPatternCommon != 0 ? static_cast<std::uint16_t>(kFillMenuFirst + s.fillPattern)
                                    : std::uint16_t{0};
}

int FindLineMenuIndex(std::uint8_t style, std::uint32_t weight)
{
    // Starts at 1 because entry 0 holds the same pair as entry 1; 0 is kept to mean no match.
    for (int i = 1; i < kLineMenuEntries; ++i)
        if (kLineTable[i].style == style && kLineTable[i].weight == weight)
            return i;
    return 0;
}

void SetCustomLineDialog(CustomLineDialogFn fn)
{
    CustomLineDialog() = fn;
}

// Answers 0 on success and 0xFFFF for a bad index, a missing summary, or a dialog that is absent
// or declined. In the failing cases the outputs are 255 and 0.
std::uint16_t GetLineStyleEntry(int index, std::uint8_t* style, std::uint32_t* weight,
                                SelectionSummary* summary, bool runCustom, bool keepOption)
{
    std::uint8_t styleOut = 255;
    std::uint32_t weightOut = 0;
    std::uint16_t result = 0;
    if (index == 0) {
        if (summary && runCustom) {
            // The block shared with the dialog: style at 0, option at 1, weight at 2 to 5, flag at
            // 6 and 7, one byte each at 8 to 11 telling which of them are common, and keepOption
            // from 12. The reads below use the same offsets, so both sides must change together.
            std::uint8_t r[16] = {};
            r[0] = summary->lineStyle;
            r[1] = summary->lineOption;
            lc::StoreLE32(r + 2, summary->weight);
            lc::StoreLE16(r + 6, summary->lineFlag);
            r[8] = summary->lineFlagCommon != 0 ? 1 : 0;
            r[9] = summary->lineStyleCommon != 0 ? 1 : 0;
            r[10] = summary->lineOptionCommon != 0 ? 1 : 0;
            r[11] = summary->weightCommon != 0 ? 1 : 0;
            lc::StoreLE32(r + 12, keepOption ? 1u : 0u);
            const CustomLineDialogFn dialog = CustomLineDialog();
            if (!dialog || !dialog(r)) {
                result = 0xFFFF;
            } else {
                // The marks are read back after the dialog. A field whose mark is 0 is not
                // written, so an attribute that was mixed and left alone stays mixed.
                if (r[9] != 0) {
                    summary->lineStyle = r[0];
                    summary->lineStyleCommon = 0xFF;
                }
                // With keepOption set, the option stays as it was whatever the dialog put into the
                // block.
                if (r[10] != 0 && !keepOption) {
                    summary->lineOption = r[1];
                    summary->lineOptionCommon = 0xFF;
                }
                if (r[11] != 0) {
                    summary->weight = lc::LoadLE32(r + 2);
                    summary->weightCommon = 0xFFFFFFFFu;
                }
                if (r[8] != 0) {
                    summary->lineFlag = lc::LoadLE16(r + 6);
                    summary->lineFlagCommon = 0xFFFF;
                }
                styleOut = summary->lineStyle;
                weightOut = summary->weight;
            }
        } else if (summary) {
            // Entry 0 without the dialog answers the style and weight that the summary already
            // holds.
            styleOut = summary->lineStyle;
            weightOut = summary->weight;
        } else {
            result = 0xFFFF;
        }
    } else if (index > 0 && index < kLineMenuEntries) {
        styleOut = kLineTable[index].style;
        weightOut = kLineTable[index].weight;
        if (summary) {
            summary->lineStyleCommon = 0xFF;
            summary->weightCommon = 0xFFFFFFFFu;
        }
    } else {
        result = 0xFFFF;
    }
    if (style)
        *style = styleOut;
    if (weight)
        *weight = weightOut;
    return result;
}
