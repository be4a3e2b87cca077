/*
 * Runs a small in-process rule engine over a list of named facts, to move objects and ruler guides
 * when the page, margins or columns change. Consult drives one pass: LoadRules clears the facts
 * and relations and checks the rules file, SpreadFacts writes its facts, RunUntilStatus fires the
 * rule set until "status" is nonzero, and SpreadFacts reads the results back. FireLayoutRule is
 * the default rule set; it works directly on the fact vector and maps edges with MapX and
 * MapThroughSpans. The rules folder is shared by the whole process and must be set before the
 * first load.
 */
#include "tools/adjust/LayoutRules.h"

#include "app/framework/Alerts.h"
#include "compose/ComposedRecords.h"
#include "store/Segment.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

std::string& RulesFolder()
{
    static std::string folder;
    return folder;
}

// A name that fills all kFactNameSize bytes need not end in a zero, so strnlen bounds the read.
std::string CellName(const FactCell& cell)
{
    return std::string(cell.name, strnlen(cell.name, kFactNameSize));
}

std::string TemplateName(const FactRecord& r)
{
    return std::string(r.templateName, strnlen(r.templateName, kFactNameSize));
}

bool TemplateHasField(const FactTemplate& t, const std::string& name)
{
    for (int i = 0; i < t.cellCount; ++i)
        if (t.cells[i] && name == t.cells[i])
            return true;
    return false;
}

std::int32_t ClampCount(std::int32_t count)
{
    return std::clamp<std::int32_t>(count, 0, kFactMaxCells);
}

}  // namespace

void SetLayoutRulesFolder(const std::string& folder)
{
    RulesFolder() = folder;
}

const std::string& LayoutRulesFolder()
{
    return RulesFolder();
}

// The pointer goes into the fact's own vector and lasts until fields are added or removed. With a
// repeated name the first entry answers; AssertFact does not merge repeats.
const std::int32_t* RuleFact::Field(const char* name) const
{
    for (const auto& [n, v] : fields)
        if (n == name)
            return &v;
    return nullptr;
}

std::int32_t* RuleFact::Field(const char* name)
{
    for (auto& [n, v] : fields)
        if (n == name)
            return &v;
    return nullptr;
}

OwnLayoutRules::OwnLayoutRules() : m_rules(&FireLayoutRule) {}

int OwnLayoutRules::Close()
{
    m_facts.clear();
    m_relations.clear();
    // Makes the next consultation check the rules file again. The rule set, poll and firing limit
    // stay as they were set.
    m_loaded = false;
    return 0;
}

// The pointer goes into m_facts, so asserting another fact may leave it dangling.
RuleFact* OwnLayoutRules::FirstFact(const char* templateName)
{
    for (RuleFact& f : m_facts)
        if (!f.retracted && f.templateName == templateName)
            return &f;
    return nullptr;
}

lc::ErrCode OwnLayoutRules::LoadRules(const char* rulesFile)
{
    // Loaded once: a later consultation only drops the facts of the one before.
    m_facts.clear();
    // An old nonzero "status" would end the next run before a single rule fired, so the relations
    // are cleared even when the file is already loaded.
    m_relations.clear();
    m_firings = 0;
    if (m_loaded)
        return lc::kNoErr;
    // Only a bare name is taken: "ALRULES.BIN" passes, "sub/ALRULES.BIN" is reported as missing.
    if (!rulesFile || !*rulesFile || std::strchr(rulesFile, '/') || RulesFolder().empty())
        return lc::Fail(kErrRulesFileMissing);
    const std::filesystem::path path = std::filesystem::path(RulesFolder()) / rulesFile;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return lc::Fail(kErrRulesFileMissing);
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line))
        return lc::Fail(kErrRulesRefused);
    // The file is opened in binary mode, so a line ended by CR LF still carries its CR here.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line != kLayoutRulesSignature)
        return lc::Fail(kErrRulesRefused);
    m_loaded = true;
    return lc::kNoErr;
}

lc::ErrCode OwnLayoutRules::RunUntilStatus()
{
    // Status is looked at before the limit, so a run that posts it on its last allowed firing
    // still succeeds. With 40 objects and 2 guides the default rules fire 43 times: once per fact
    // and once to post the status.
    for (;;) {
        std::int32_t status = 0;
        if (GetRelationValue("status", &status) == 0 && status != 0)
            return lc::kNoErr;
        if (m_firings >= m_limit)
            return lc::Fail(kErrRulesNoStatus);
        if (m_poll && m_firings % kLayoutRulesPollEvery == 0)
            if (lc::ErrCode err = m_poll(); err != lc::kNoErr)
                return err;
        if (!m_rules || !m_rules(*this))
            return lc::Fail(kErrRulesNoStatus);
        ++m_firings;
    }
}

lc::ErrCode OwnLayoutRules::Consult(SpreadFacts& facts, const char* rulesFile)
{
    if (lc::ErrCode err = LoadRules(rulesFile); err != lc::kNoErr)
        return err;
    if (facts.Write(*this) != 0)
        return lc::Fail(kErrRulesFacts);
    // When the run stops early the facts are not read back, so moves made so far stay in the fact
    // base.
    if (lc::ErrCode err = RunUntilStatus(); err != lc::kNoErr)
        return err;
    if (facts.Read(*this) != 0)
        return lc::Fail(kErrRulesFacts);
    return lc::kNoErr;
}

lc::ErrCode OwnLayoutRules::RunRules(SpreadFacts& facts, const char* rulesFile)
{
    const lc::ErrCode err = Consult(facts, rulesFile);
    // These two codes concern the file, so the alert gets its name. Other codes, the poll's
    // included, are shown without one.
    if (err == kErrRulesFileMissing || err == kErrRulesRefused)
        ErrorAlert(0, kAlertLayoutAdjust, static_cast<std::int16_t>(err),
                   {rulesFile ? rulesFile : ""});
    else if (err != lc::kNoErr)
        ErrorAlert(0, kAlertLayoutAdjust, static_cast<std::int16_t>(err));
    return err;
}

// A failed lookup leaves *value untouched, so callers set their own default first.
int OwnLayoutRules::GetRelationValue(const char* name, std::int32_t* value)
{
    if (!name || !value)
        return -1;
    for (const auto& [n, v] : m_relations)
        if (n == name) {
            *value = v;
            return 0;
        }
    return -1;
}

int OwnLayoutRules::SetRelationValue(const char* name, std::int32_t value)
{
    if (!name || !*name)
        return -1;
    for (auto& [n, v] : m_relations)
        if (n == name) {
            v = value;
            return 0;
        }
    m_relations.emplace_back(name, value);
    return 0;
}

int OwnLayoutRules::AssertFact(const FactRecord& record)
{
    const std::string name = TemplateName(record);
    const FactTemplate* t = FindFactTemplate(name.c_str());
    if (!t)
        return -1;
    // The fact is built aside and added only when every named cell has passed, so a refused record
    // leaves the fact base unchanged.
    RuleFact fact{name, {}, false, false};
    for (std::int32_t i = 0; i < ClampCount(record.count); ++i) {
        const std::string cell = CellName(record.cells[i]);
        if (cell.empty())
            continue;
        if (!TemplateHasField(*t, cell))
            return -1;
        fact.fields.emplace_back(cell, record.cells[i].value);
    }
    m_facts.push_back(std::move(fact));
    return 0;
}

// Cell 0 is the search key and the cells after it are filled in. With cell 0 as side = 1, the
// first live fact whose side is 1 answers; an empty name in cell 0 takes the first live fact of
// the template.
int OwnLayoutRules::ReadFact(FactRecord* record)
{
    if (!record)
        return -1;
    const std::string name = TemplateName(*record);
    const FactTemplate* t = FindFactTemplate(name.c_str());
    if (!t)
        return -1;
    const std::string key = CellName(record->cells[0]);
    if (!key.empty() && !TemplateHasField(*t, key))
        return -1;
    const RuleFact* found = nullptr;
    for (const RuleFact& f : m_facts) {
        if (f.retracted || f.templateName != name)
            continue;
        if (key.empty()) {
            found = &f;
            break;
        }
        const std::int32_t* v = f.Field(key.c_str());
        if (v && *v == record->cells[0].value) {
            found = &f;
            break;
        }
    }
    if (!found)
        return -1;
    // On -1 the cells before the failing one have already been overwritten.
    for (std::int32_t i = 1; i < ClampCount(record->count); ++i) {
        const std::string cell = CellName(record->cells[i]);
        const std::int32_t* v = cell.empty() ? nullptr : found->Field(cell.c_str());
        if (!v)
            return -1;
        record->cells[i].value = *v;
    }
    return 0;
}

// ---- The program's rules -------------------------------------------------------------------

std::int32_t MapThroughSpans(std::int32_t v, const AxisSpans& before, const AxisSpans& after)
{
    // Example: edges 0, 720, 11520, 12240 become 0, 1440, 11520, 12240. v = 6120 lies 5400 into
    // the middle span of 10800; the new span is 10080, so the share is 5040 and the result 1440 +
    // 5040 = 6480.
    const auto& b = before.edge;
    const auto& a = after.edge;
    if (v <= b[0])
        return v + (a[0] - b[0]);
    if (v >= b[3])
        return v + (a[3] - b[3]);
    for (int i = 0; i < 3; ++i) {
        if (v > b[i + 1])
            continue;
        const std::int64_t span = std::int64_t{b[i + 1]} - b[i];
        if (span <= 0)
            return a[i + 1];
        const std::int64_t part = (std::int64_t{v} - b[i]) * (std::int64_t{a[i + 1]} - a[i]);
        // The nearest twip.
        const std::int64_t q = (2 * part + (part >= 0 ? span : -span)) / (2 * span);
        // Adding half a span with the sign of part rounds halves away from zero: part 5 over span
        // 2 gives 3, part -5 gives -3.
        return static_cast<std::int32_t>(a[i] + q);
    }
    return v;
}

namespace {

// What the rules know of one side, gathered from the fact base.
struct SideGeometry {
    bool present = false;
    AxisSpans xBefore{}, xAfter{}, yBefore{}, yAfter{};
    std::vector<std::pair<std::int32_t, std::int32_t>> colsBefore, colsAfter;
    std::int32_t gutterBefore = 0;
};

// Needs the page and margin facts of both states; columns and gutter are optional. On false g is
// left untouched.
bool Side(OwnLayoutRules& base, std::int32_t side, SideGeometry* g)
{
    const auto of = [&](const char* t) -> const RuleFact* {
        for (const RuleFact& f : base.Facts())
            if (!f.retracted && f.templateName == t) {
                const std::int32_t* s = f.Field("side");
                if (s && *s == side)
                    return &f;
            }
        return nullptr;
    };
    const RuleFact* pb = of(kTemplatePageRect);
    const RuleFact* pa = of(kTemplatePageRectNew);
    const RuleFact* mb = of(kTemplateMargins);
    const RuleFact* ma = of(kTemplateMarginsNew);
    if (!pb || !pa || !mb || !ma)
        return false;
    const auto f = [](const RuleFact* r, const char* n) {
        const std::int32_t* v = r->Field(n);
        return v ? *v : 0;
    };
    g->present = true;
    g->xBefore = {{f(pb, "left"), f(mb, "left"), f(mb, "right"), f(pb, "right")}};
    g->xAfter = {{f(pa, "left"), f(ma, "left"), f(ma, "right"), f(pa, "right")}};
    g->yBefore = {{f(pb, "top"), f(mb, "top"), f(mb, "bottom"), f(pb, "bottom")}};
    g->yAfter = {{f(pa, "top"), f(ma, "top"), f(ma, "bottom"), f(pa, "bottom")}};
    for (const RuleFact& c : base.Facts()) {
        const bool before = c.templateName == kTemplateTextColumn;
        if (c.retracted || (!before && c.templateName != kTemplateTextColumnNew))
            continue;
        if (f(&c, "side") != side)
            continue;
        auto& cols = before ? g->colsBefore : g->colsAfter;
        const std::int32_t n = f(&c, "colnumber");
        if (n < 1 || n > 64)
            continue;
        // Columns may come in any order. A gap is filled with {0, -1}, whose right edge is below
        // its left, so ColumnCount and MapX pass over it: with only column 3 seen, the first two
        // slots are such fillers.
        if (cols.size() < static_cast<std::size_t>(n))
            cols.resize(static_cast<std::size_t>(n), {0, -1});
        cols[static_cast<std::size_t>(n - 1)] = {f(&c, "left"), f(&c, "right")};
    }
    if (const RuleFact* ci = of(kTemplateColumnInfo))
        g->gutterBefore = f(ci, "gutter");
    return true;
}

std::ptrdiff_t ColumnCount(const std::vector<std::pair<std::int32_t, std::int32_t>>& columns)
{
    return std::count_if(columns.begin(), columns.end(),
                         [](const auto& c) { return c.second > c.first; });
}

// An edge inside old column i goes to the same fraction of new column i; `leading` says
// whether it is a left edge (it belongs to the column it starts in) or a right one (to the
// column it ends in). Any other edge goes through the margin spans, and so does every edge of
// a side that had a single column: its column is the whole text area, and what lay across it
// keeps its place between the margins rather than being pressed into the first new column.
std::int32_t MapX(std::int32_t x, bool leading, const SideGeometry& g)
{
    const auto& before = g.colsBefore;
    if (ColumnCount(before) <= 1)
        return MapThroughSpans(x, g.xBefore, g.xAfter);
    for (std::size_t i = 0; i < before.size(); ++i) {
        const auto [l, r] = before[i];
        if (r <= l)
            continue;
        // The gutter belongs to the column on its left for a left edge and to the one on its right
        // for a right edge. With columns 720..3720 and 3960..6960 and a gutter of 240, x = 3840
        // counts as column 1 when leading and as column 2 when not.
        const bool inside = leading ? (x >= l && x < r + g.gutterBefore)
                                    : (x > l - g.gutterBefore && x <= r);
        if (!inside)
            continue;
        if (i >= g.colsAfter.size() || g.colsAfter[i].second <= g.colsAfter[i].first)
            break;
        // Doubled edges leave the outer spans empty, so an edge in the gutter keeps its distance
        // from the column: with old 720..3720 and new 720..2720, x = 3900 becomes 2900, while x =
        // 2220, halfway across, becomes 1720.
        const AxisSpans b{{l, l, r, r}};
        const AxisSpans a{{g.colsAfter[i].first, g.colsAfter[i].first, g.colsAfter[i].second,
                           g.colsAfter[i].second}};
        return MapThroughSpans(x, b, a);
    }
    return MapThroughSpans(x, g.xBefore, g.xAfter);
}

std::int32_t Get(const RuleFact& f, const char* n)
{
    const std::int32_t* v = f.Field(n);
    return v ? *v : 0;
}

bool IsPlacedGraphic(std::int32_t kind)
{
    return kind == kSegKindEmbedded || kind == kSegKindImage || kind == kSegKindBuiltInGraphic;
}

bool Pref(OwnLayoutRules& base, const char* name)
{
    const RuleFact* p = base.FirstFact(kTemplatePrefs);
    return p && Get(*p, name) != 0;
}

}  // namespace

bool FireLayoutRule(OwnLayoutRules& base)
{
    SideGeometry sides[2];
    const bool have[2] = {Side(base, 0, &sides[0]), Side(base, 1, &sides[1])};
    const auto sideFor = [&](std::int32_t left, std::int32_t right) -> const SideGeometry* {
        // The side whose old page the object's centre lies over; the present one else.
        const std::int64_t mid = (std::int64_t{left} + right) / 2;
        // With both sides present and side 1 starting at x = 0, bounds -3000..-1000 have their
        // centre at -2000 and go to side 0; a centre at 0 goes to side 1.
        const int s = have[0] && (!have[1] || mid < sides[1].xBefore.edge[0]) ? 0 : 1;
        return have[s] ? &sides[s] : nullptr;
    };
    // Rule: place an object.
    for (RuleFact& f : base.Facts()) {
        if (f.retracted || f.done || f.templateName != kTemplateObject)
            continue;
        // This mark makes the next call go on to another fact, even when no side was found and the
        // bounds stay.
        f.done = true;
        const std::int32_t l = Get(f, "left"), r = Get(f, "right");
        const std::int32_t t = Get(f, "top"), b = Get(f, "bottom");
        if (const SideGeometry* g = sideFor(l, r)) {
            std::int32_t nl = MapX(l, true, *g), nr = MapX(r, false, *g);
            std::int32_t nt = MapThroughSpans(t, g->yBefore, g->yAfter);
            std::int32_t nb = MapThroughSpans(b, g->yBefore, g->yAfter);
            if (IsPlacedGraphic(Get(f, "segtype")) && !Pref(base, "stretchGraphics")) {
                nr = nl + (r - l);
                nb = nt + (b - t);
            }
            // The two edges are mapped separately and can cross; the size then becomes zero
            // instead of negative.
            if (nr < nl)
                nr = nl;
            if (nb < nt)
                nb = nt;
            *f.Field("left") = nl, *f.Field("right") = nr;
            *f.Field("top") = nt, *f.Field("bottom") = nb;
        }
        if (std::int32_t* lost = f.Field("lost"))
            *lost = 0;
        // A text block whose story has text left over goes on in the columns its side gained
        // (a side without column guides is one column).
        if (const SideGeometry* g = sideFor(l, r);
            g && Get(f, "segtype") == kSegKindText && Get(f, "bottype") == kThreadOverset &&
            ColumnCount(g->colsAfter) > std::max<std::ptrdiff_t>(ColumnCount(g->colsBefore), 1))
            if (std::int32_t* dangling = f.Field("dangling"))
                *dangling = 1;
        return true;
    }
    // Rule: guides follow the columns (vertical) and the margins (horizontal).
    const bool moveGuides = Pref(base, "moveGuides");
    for (RuleFact& f : base.Facts()) {
        const bool vertical = f.templateName == kTemplateVerGuide;
        if (f.retracted || f.done || (!vertical && f.templateName != kTemplateHorGuide))
            continue;
        // With the preference off a guide still uses up its firing, unmoved, so the run can reach
        // the last rule.
        f.done = true;
        if (!moveGuides)
            return true;
        std::int32_t* v = f.Field(vertical ? "x" : "y");
        if (!v)
            return true;
        if (const SideGeometry* g = sideFor(*v, *v))
            *v = vertical ? MapX(*v, true, *g) : MapThroughSpans(*v, g->yBefore, g->yAfter);
        return true;
    }
    // Rule: all placed.
    std::int32_t status = 0;
    // Reached only when no live object or guide is left undone. Once the status is set, a further
    // call fires nothing.
    if (base.GetRelationValue("status", &status) != 0 || status == 0) {
        base.SetRelationValue("status", 1);
        return true;
    }
    return false;
}
