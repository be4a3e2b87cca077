/*
 * Carries facts to the layout rules and back through a single exchange record. Each Write fills
 * numbered cells and asserts the record; each fact's Read sets the key, if there is one, asks the
 * rules and copies the answer into the struct. Because the record is shared, one fact must be
 * finished before the next begins, and two threads must not do this at once. A spread sends its
 * preferences, sides and objects, but takes back only guides and objects. The old and new page
 * rectangles are process-wide and must be saved before a spread is written.
 */
#include "tools/adjust/LayoutFacts.h"

#include "tools/adjust/LayoutRules.h"
#include "view/PageOffsets.h"

#include <cstring>

namespace {

// The cell order here is a contract with the Set and Get indices below: "top" is cell 3, so
// MarginsFact uses index 3 for it. The blank cell 0 means the template has no key.
const FactTemplate kMargins{{kTemplateMargins, kTemplateMarginsNew},
                            {"", "left", "right", "top", "bottom", "side"}, 6};
const FactTemplate kColumnInfo{{kTemplateColumnInfo, kTemplateColumnInfoNew},
                               {"", "numcolumns", "gutter", "side"}, 4};
const FactTemplate kPageRect{{kTemplatePageRect, kTemplatePageRectNew},
                             {"", "left", "right", "top", "bottom", "side"}, 6};
// The null second name means there is no "_new" variant. Cell 0 is the key, so a guide is looked
// up by its number.
const FactTemplate kVerGuide{{kTemplateVerGuide, nullptr}, {"verguidenumber", "x"}, 2};
const FactTemplate kHorGuide{{kTemplateHorGuide, nullptr}, {"horguidenumber", "y"}, 2};
// The first seven cells, id to dangling, are the ones ObjectFact::Read asks for. Cells from
// "storyrid" on are written but not read back, so a value the rules should return has to sit
// before them.
const FactTemplate kObject{{kTemplateObject, nullptr},
                           {"id", "left", "right", "top", "bottom", "lost", "dangling", "storyrid",
                            "holerix", "toptype", "bottype", "segtype"},
                           12};
const FactTemplate kTextColumn{{kTemplateTextColumn, kTemplateTextColumnNew},
                               {"colnumber", "left", "right", "side"}, 4};
const FactTemplate kPrefs{{kTemplatePrefs, nullptr},
                          {"stretchGraphics", "moveGuides", "stickyGuides", "ignoreGuides",
                           "loosenLocks", "autosnapzone"},
                          6};

// The exchange record of a template, named for the variant and preset with its cells; only
// ever holds the values of the fact being written or read.
FactRecord& Record(const FactTemplate& t, bool isNew, std::int32_t count)
{
    // Every call wipes and returns the same record, so a reference from an earlier call must not
    // be used after another one.
    static FactRecord record;
    std::memset(&record, 0, sizeof record);
    const char* name = isNew && t.names[1] ? t.names[1] : t.names[0];
    // Copying at most 31 characters into the zeroed 32-byte field keeps the final zero in place.
    std::strncpy(record.templateName, name, kFactNameSize - 1);
    // All cells get their names, even when count is smaller. A margins read passes 5, so "side" is
    // named but takes no part.
    for (int i = 0; i < t.cellCount; ++i)
        std::strncpy(record.cells[i].name, t.cells[i] ? t.cells[i] : "", kFactNameSize - 1);
    record.count = count;
    return record;
}

void Set(FactRecord& r, int cell, std::int32_t value)
{
    r.cells[cell].value = value;
}
std::int32_t Get(const FactRecord& r, int cell)
{
    return r.cells[cell].value;
}

// The flags and sides are preset, so a rectangle is labelled correctly even before its first save;
// its edges are all 0 until then.
PageRectFact g_old[2]{{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 1}};
PageRectFact g_new[2]{{0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 1, 1}};

// The array index doubles as the side, so the left page must stay first. The edges are reordered
// to the fact's left, right, top, bottom.
void SaveRects(const DEFAULTSREC& s, PageRectFact* pair, std::int32_t isNew)
{
    const ShortRect* rects[2] = {&s.leftPage, &s.rightPage};
    for (int i = 0; i < 2; ++i) {
        const ShortRect r = *rects[i];
        pair[i] = {r.left, r.right, r.top, r.bottom, isNew, static_cast<std::int16_t>(i)};
    }
}

// Stops at the first nonzero answer; the facts before it have already been handed to the rules.
template <typename Fact>
int WriteAll(const std::vector<Fact>& facts, LayoutRulesIface& rules)
{
    for (const Fact& f : facts)
        if (int r = f.Write(rules); r != 0)
            return r;
    return 0;
}

}  // namespace

const FactTemplate* FindFactTemplate(const char* name)
{
    if (!name)
        return nullptr;
    // Both variants lead to the same template: "margins" and "margins_new" each return kMargins. A
    // caller that needs the variant has to keep the name.
    for (const FactTemplate* t : FactTemplates())
        for (const char* n : t->names)
            if (n && std::strcmp(n, name) == 0)
                return t;
    return nullptr;
}

const std::vector<const FactTemplate*>& FactTemplates()
{
    // Built on the first call and then reused. A new template must be added here, or
    // FindFactTemplate will not find it.
    static const std::vector<const FactTemplate*> all{&kMargins,   &kColumnInfo, &kPageRect,
                                                      &kVerGuide,  &kHorGuide,   &kObject,
                                                      &kTextColumn, &kPrefs};
    return all;
}

// ---- The facts -------------------------------------------------------------------------------

int MarginsFact::Write(LayoutRulesIface& rules) const
{
    // isNew is not a cell; it selects the template name, so a value of 1 writes "margins_new".
    FactRecord& r = Record(kMargins, isNew != 0, 6);
    Set(r, 1, left), Set(r, 2, right), Set(r, 3, top), Set(r, 4, bottom), Set(r, 5, side);
    return rules.AssertFact(r);
}
int MarginsFact::Read(LayoutRulesIface& rules)
{
    // A count of 5 leaves the side cell out, and the struct keeps its own side. On a nonzero
    // answer the edges are unchanged too.
    FactRecord& r = Record(kMargins, isNew != 0, 5);
    if (int e = rules.ReadFact(&r); e != 0)
        return e;
    left = Get(r, 1), right = Get(r, 2), top = Get(r, 3), bottom = Get(r, 4);
    return 0;
}

int ColumnInfoFact::Write(LayoutRulesIface& rules) const
{
    FactRecord& r = Record(kColumnInfo, isNew != 0, 4);
    Set(r, 1, columns), Set(r, 2, gutter), Set(r, 3, side);
    return rules.AssertFact(r);
}
int ColumnInfoFact::Read(LayoutRulesIface& rules)
{
    FactRecord& r = Record(kColumnInfo, isNew != 0, 3);
    if (int e = rules.ReadFact(&r); e != 0)
        return e;
    // Cell values are 32 bits wide, and these two fields keep the low 16.
    columns = static_cast<std::uint16_t>(Get(r, 1));
    gutter = static_cast<std::uint16_t>(Get(r, 2));
    return 0;
}

int PageRectFact::Write(LayoutRulesIface& rules) const
{
    FactRecord& r = Record(kPageRect, isNew != 0, 6);
    Set(r, 1, left), Set(r, 2, right), Set(r, 3, top), Set(r, 4, bottom), Set(r, 5, side);
    return rules.AssertFact(r);
}
int PageRectFact::Read(LayoutRulesIface& rules)
{
    FactRecord& r = Record(kPageRect, isNew != 0, 5);
    r.cells[0].name[0] = '\0';
    if (int e = rules.ReadFact(&r); e != 0)
        return e;
    left = Get(r, 1), right = Get(r, 2), top = Get(r, 3), bottom = Get(r, 4);
    return 0;
}

int GuideFact::Write(LayoutRulesIface& rules) const
{
    // The orientation is not a cell either; it chooses between the two guide templates, so a
    // vertical and a horizontal guide may share a number.
    FactRecord& r = Record(vertical ? kVerGuide : kHorGuide, false, 2);
    Set(r, 0, number), Set(r, 1, position);
    return rules.AssertFact(r);
}
int GuideFact::Read(LayoutRulesIface& rules)
{
    FactRecord& r = Record(vertical ? kVerGuide : kHorGuide, false, 2);
    // The number is the key and must be the one the guide was written with, including anything
    // RenumberGuideFacts added in between.
    Set(r, 0, number);
    if (int e = rules.ReadFact(&r); e != 0)
        return e;
    position = Get(r, 1);
    return 0;
}

int ObjectFact::Write(LayoutRulesIface& rules) const
{
    FactRecord& r = Record(kObject, false, 12);
    Set(r, 0, id), Set(r, 1, left), Set(r, 2, right), Set(r, 3, top), Set(r, 4, bottom);
    // Every object starts out with lost -1 and dangling 0, whatever the struct holds from an
    // earlier read.
    Set(r, 5, -1), Set(r, 6, 0), Set(r, 7, storyId), Set(r, 8, blockIndex);
    Set(r, 9, topType), Set(r, 10, bottomType), Set(r, 11, kind);
    return rules.AssertFact(r);
}
int ObjectFact::Read(LayoutRulesIface& rules)
{
    FactRecord& r = Record(kObject, false, 7);
    // The id identifies the object, and the rules' answers for lost and dangling come back along
    // with the new bounds.
    Set(r, 0, id);
    if (int e = rules.ReadFact(&r); e != 0)
        return e;
    left = Get(r, 1), right = Get(r, 2), top = Get(r, 3), bottom = Get(r, 4);
    lost = Get(r, 5), dangling = Get(r, 6);
    return 0;
}

int TextColumnFact::Write(LayoutRulesIface& rules) const
{
    FactRecord& r = Record(kTextColumn, isNew != 0, 4);
    Set(r, 0, number), Set(r, 1, left), Set(r, 2, right), Set(r, 3, side);
    return rules.AssertFact(r);
}
int TextColumnFact::Read(LayoutRulesIface& rules)
{
    FactRecord& r = Record(kTextColumn, isNew != 0, 3);
    // Only the column number is set as the key; the side lies outside the three cells that take
    // part.
    Set(r, 0, number);
    if (int e = rules.ReadFact(&r); e != 0)
        return e;
    left = Get(r, 1), right = Get(r, 2);
    return 0;
}

// ---- Page and spread ---------------------------------------------------------------------------

PageRectFact PageFacts::OldPageRect() const
{
    // The rectangles are chosen by the side the page had before the change, while the result is
    // labelled with the side described now. The leading :: is needed because this member hides the
    // free function of the same name.
    const PageRectFact& a = ::OldPageRect(ownSide);
    const PageRectFact& b = ::NewPageRect(ownSide);
    const PageOffset d = pageIndex >= 0 && PageOffsetsExist()
                             ? GetPageOffset(masterPage, pageIndex)
                             : PageOffset{};
    // The vertical offset applies every time. The horizontal one waits for the test below: it
    // needs a nonzero dx and a left edge that differs between the old and new rectangles.
    PageRectFact r{a.left, a.right, a.top + d.dy, a.bottom + d.dy, 0, side};
    if (d.dx != 0 && b.left != a.left) {
        // The spine lies at x = 0, so a rectangle with a negative left and a positive right edge
        // crosses it.
        const bool straddles = a.left < 0 && a.right > 0 && spread != 0;
        r.left = a.left + d.dx;
        r.right = a.right + d.dx;
        if (pageIndex != -1 && spread != 0) {
            // On a spread the rectangle also follows the shift of the right margin edge. A former
            // left page at -12240 to 0, now side 1, with dx 12240 and that edge going from 10800
            // to 11000, gets m = 200 and ends at -200 to 12040. The sign turns for a left side
            // that was a right page or straddles the spine, and a right page that stays right is
            // not corrected.
            std::int32_t m = newMargins.right - oldMargins.right;
            if (side == 0 && (ownSide != 0 || straddles))
                m = -m;
            if (side == 1 && ownSide == side)
                m = 0;
            r.left -= m;
            r.right -= m;
        }
    }
    return r;
}

int PageFacts::Write(LayoutRulesIface& rules) const
{
    if (int e = OldPageRect().Write(rules); e != 0)
        return e;
    // The new rectangle goes by the side described now, unlike the old one, which starts from
    // ownSide.
    if (int e = ::NewPageRect(side).Write(rules); e != 0)
        return e;
    if (int e = oldMargins.Write(rules); e != 0)
        return e;
    if (int e = newMargins.Write(rules); e != 0)
        return e;
    if (int e = oldColumns.Write(rules); e != 0)
        return e;
    if (int e = newColumns.Write(rules); e != 0)
        return e;
    if (int e = WriteAll(oldTextColumns, rules); e != 0)
        return e;
    if (int e = WriteAll(newTextColumns, rules); e != 0)
        return e;
    if (int e = WriteAll(verGuides, rules); e != 0)
        return e;
    return WriteAll(horGuides, rules);
}

int PageFacts::Read(LayoutRulesIface& rules)
{
    for (std::vector<GuideFact>* list : {&verGuides, &horGuides})
        std::erase_if(*list, [&](GuideFact& g) { return g.Read(rules) != 0; });
    return 0;
}

// Only the option bits meant for the rules are kept. Both sides get their number but stay absent
// until SetPageFactsSide marks them present.
SpreadFacts::SpreadFacts(const DEFAULTSREC& settings)
    : prefs(static_cast<std::uint16_t>(settings.guideOptions & kGuideOptionRulesBits)),
      snapZone(static_cast<std::int16_t>(settings.word2340))
{
    left.side = 0;
    right.side = 1;
}

int SpreadFacts::Write(LayoutRulesIface& rules) const
{
    FactRecord& r = Record(kPrefs, false, 6);
    Set(r, 0, (prefs & kGuideOptionStretchGraphics) != 0);
    Set(r, 1, (prefs & kGuideOptionMoveGuides) != 0);
    Set(r, 2, (prefs & kGuideOptionStickyGuides) != 0);
    Set(r, 3, (prefs & kGuideOptionIgnoreGuides) != 0);
    Set(r, 4, (prefs & kGuideOptionLoosenLocks) != 0);
    Set(r, 5, snapZone);
    // The preferences must be asserted before any side is written, because the sides' facts reuse
    // the record r refers to.
    if (int e = rules.AssertFact(r); e != 0)
        return e;
    for (const PageFacts* side : {&left, &right})
        if (side->present)
            if (int e = side->Write(rules); e != 0)
                return e;
    return WriteAll(objects, rules);
}

int SpreadFacts::Read(LayoutRulesIface& rules)
{
    for (PageFacts* side : {&left, &right})
        if (side->present)
            if (int e = side->Read(rules); e != 0)
                return e;
    // A failure stops here, with earlier objects already updated and later ones still holding
    // their old bounds, so the spread should not be applied after a nonzero answer.
    for (ObjectFact& f : objects)
        if (int e = f.Read(rules); e != 0)
            return e;
    return 0;
}

void ClearPageFacts(PageFacts* facts)
{
    // DescribeOldPage and DescribeNewPage append to these lists, so anything left over would be
    // sent to the rules again.
    facts->oldTextColumns.clear();
    facts->newTextColumns.clear();
    facts->horGuides.clear();
    facts->verGuides.clear();
    facts->present = 0;
}

void ClearSpreadFacts(SpreadFacts* spread)
{
    ClearPageFacts(&spread->left);
    ClearPageFacts(&spread->right);
    spread->objects.clear();
}

// Must run before the side is described, since both describe functions read facts->side. The side
// is copied into the margin and column facts as well, because those write their own side cell.
void SetPageFactsSide(PageFacts* facts, std::int16_t side, std::int32_t spread)
{
    facts->side = side;
    facts->oldColumns.side = facts->newColumns.side = side;
    facts->oldMargins.side = facts->newMargins.side = side;
    facts->spread = spread;
    facts->present = 1;
}

// Call this while the settings still hold the rectangles from before the change. The values are
// copied, so later changes to the settings do not reach them.
void SaveOldPageRects(const DEFAULTSREC& settings)
{
    SaveRects(settings, g_old, 0);
}
void SaveNewPageRects(const DEFAULTSREC& settings)
{
    SaveRects(settings, g_new, 1);
}
const PageRectFact& OldPageRect(int side)
{
    // Any nonzero side means the right page. The reference is to the shared rectangle, so the next
    // save shows through it.
    return g_old[side == 0 ? 0 : 1];
}
const PageRectFact& NewPageRect(int side)
{
    return g_new[side == 0 ? 0 : 1];
}
