#include "tools/adjust/LayoutAdjust.h"
#include "tools/adjust/LayoutApply.h"
#include "tools/adjust/LayoutDescribe.h"
#include "tools/adjust/LayoutFacts.h"
#include "tools/adjust/LayoutRules.h"

#include "app/framework/tests/DialogFixture.h"
#include "store/DocSetup.h"
#include "store/Predicates.h"
#include "store/PageSwitching.h"
#include "store/Progress.h"
#include "store/tests/SaveCloseFixture.h"
#include "tools/Autoflow.h"
#include "tools/Guides.h"
#include "tools/Undo.h"
#include "view/PageManagement.h"
#include "view/PageOffsets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A folder holding a rules file with `firstLine`; removed with the object.
class RulesFolder {
public:
    explicit RulesFolder(const char* name, const char* firstLine = kLayoutRulesSignature)
        : m_path(fs::temp_directory_path() / (std::string(name) + "_" + std::to_string(::getpid())))
    {
        fs::create_directories(m_path);
        std::ofstream(m_path / kLayoutRulesFile) << firstLine << "\n";
    }
    ~RulesFolder()
    {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    [[nodiscard]] std::string Path() const { return m_path.string(); }

private:
    fs::path m_path;
};

// ---- The rules on facts alone ------------------------------------------------------------------

TEST(LayoutRulesMapping, PutsAValueAtTheSameFractionOfItsSpan)
{
    const AxisSpans before{{0, 1000, 9000, 10000}};
    const AxisSpans after{{0, 2000, 8000, 12000}};
    struct Case {
        std::int32_t v, want;
    } cases[] = {
        {0, 0},          // page edge stays on the page edge
        {500, 1000},     // half the start margin
        {1000, 2000},    // on the margin
        {5000, 5000},    // the middle of the text area
        {9000, 8000},    // the end margin
        {9500, 10000},   // half the end margin
        {10000, 12000},  // page end
        {10500, 12500},  // beyond the page: its distance from the edge kept
        {-300, -300},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapThroughSpans(c.v, before, after), c.want) << c.v;
}

// The facts of one right page whose two columns (720-6000, 6240-11520) become three.
SpreadFacts TwoToThreeColumns(std::vector<ObjectFact> objects)
{
    DEFAULTSREC s{};
    s.leftPage = ShortRect{-12240, 0, 0, 15840};
    s.rightPage = ShortRect{0, 0, 12240, 15840};
    SaveOldPageRects(s);
    SaveNewPageRects(s);
    SpreadFacts spread(s);
    PageFacts& p = spread.right;
    SetPageFactsSide(&p, 1, 0);
    p.ownSide = 1;
    p.oldMargins = {720, 11520, 720, 15120, 0, 1};
    p.newMargins = {720, 11520, 720, 15120, 1, 1};
    p.oldColumns = {2, 240, 0, 1};
    p.newColumns = {3, 240, 1, 1};
    p.oldTextColumns = {{720, 6000, 1, 0, 1}, {6240, 11520, 2, 0, 1}};
    p.newTextColumns = {{720, 4160, 1, 1, 1}, {4400, 7840, 2, 1, 1}, {8080, 11520, 3, 1, 1}};
    p.verGuides = {{6120, 1, true}};
    p.horGuides = {{3000, 1, false}};
    spread.objects = std::move(objects);
    return spread;
}

ObjectFact Box(std::int32_t id, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b,
               std::uint16_t kind = kSegKindBox)
{
    ObjectFact f;
    f.id = id, f.kind = kind;
    f.left = l, f.top = t, f.right = r, f.bottom = b;
    return f;
}

TEST(LayoutRules, ObjectsFollowTheColumnsTheySatIn)
{
    RulesFolder folder("lc_rules_columns");
    SetLayoutRulesFolder(folder.Path());
    SpreadFacts spread = TwoToThreeColumns({Box(1, 1000, 2000, 5000, 4000),
                                           Box(2, 7000, 2000, 11000, 4000),
                                           Box(3, 300, 500, 600, 700),   // in the margin
                                           Box(4, 7000, 5000, 8000, 6000, kSegKindImage)});
    OwnLayoutRules rules;
    ASSERT_EQ(rules.Consult(spread, kLayoutRulesFile), lc::kNoErr);
    const ObjectFact& a = spread.objects[0];
    const ObjectFact& b = spread.objects[1];
    EXPECT_GE(a.left, 720);
    EXPECT_LE(a.right, 4160);
    EXPECT_GE(b.left, 4400);
    EXPECT_LE(b.right, 7840);
    EXPECT_EQ(a.top, 2000);
    EXPECT_EQ(a.bottom, 4000);
    EXPECT_EQ(a.lost, 0);
    // The margin's object and the unchanged vertical geometry keep their place.
    EXPECT_EQ(spread.objects[2].left, 300);
    EXPECT_EQ(spread.objects[2].right, 600);
    // A placed graphic moves with its column but keeps its size without stretch-graphics.
    const ObjectFact& g = spread.objects[3];
    EXPECT_GE(g.left, 4400);
    EXPECT_EQ(g.right - g.left, 1000);
    EXPECT_EQ(g.bottom - g.top, 1000);
    // Guides stay without move-guides and follow the columns with it.
    EXPECT_EQ(spread.right.verGuides.at(0).position, 6120);

    SpreadFacts moving = TwoToThreeColumns({});
    moving.prefs = kGuideOptionMoveGuides;
    ASSERT_EQ(rules.Consult(moving, kLayoutRulesFile), lc::kNoErr);
    // A guide in the gutter after column 1 stays in the gutter after the new column 1.
    EXPECT_GT(moving.right.verGuides.at(0).position, 4160);
    EXPECT_LT(moving.right.verGuides.at(0).position, 4400);
    EXPECT_EQ(moving.right.horGuides.at(0).position, 3000);
}

TEST(LayoutRules, FactsCarryTheirTemplateAndCellNames)
{
    OwnLayoutRules rules;
    SpreadFacts spread = TwoToThreeColumns({Box(7, 1, 2, 3, 4)});
    ASSERT_EQ(spread.Write(rules), 0);
    std::vector<std::string> names;
    for (const RuleFact& f : rules.Facts())
        names.push_back(f.templateName);
    const std::vector<std::string> want = {
        "prefs",      "pagerect",   "pagerect_new",   "margins",        "margins_new",
        "columninfo", "columninfo_new", "textcolumn", "textcolumn",     "textcolumn_new",
        "textcolumn_new", "textcolumn_new", "verguide", "horguide",     "object"};
    EXPECT_EQ(names, want);
    const RuleFact& object = rules.Facts().back();
    ASSERT_NE(object.Field("segtype"), nullptr);
    EXPECT_EQ(*object.Field("segtype"), kSegKindBox);
    EXPECT_EQ(*object.Field("lost"), -1);
    EXPECT_EQ(*object.Field("holerix"), -1);
    // Margins are written with their side; the empty first cell carries no field.
    EXPECT_EQ(rules.Facts()[3].fields.size(), 5u);
    // A record naming no template, or a field its template lacks, is refused.
    FactRecord bad{};
    std::strcpy(bad.templateName, "nosuch");
    EXPECT_EQ(rules.AssertFact(bad), -1);
    FactRecord odd{};
    std::strcpy(odd.templateName, "verguide");
    odd.count = 1;
    std::strcpy(odd.cells[0].name, "y");
    EXPECT_EQ(rules.AssertFact(odd), -1);
    // An object the rules dropped makes the read fail.
    rules.Facts().back().retracted = true;
    EXPECT_NE(spread.Read(rules), 0);
}

// The rules file comes from the program's own folder only: a publication's language folder
// (byte 1700 of its state record), whatever it names, is never looked at; a file that is not
// ours is refused.
TEST(LayoutRules, RulesFileComesFromTheProgramFolderOnly)
{
    RulesFolder planted("lc_rules_planted");
    DEFAULTSREC s{};
    std::snprintf(s.languageDirectory, sizeof s.languageDirectory, "%s/ko", planted.Path().c_str());
    const std::string empty = (fs::temp_directory_path() / "lc_rules_none").string();
    fs::create_directories(empty);
    struct Case {
        std::string folder;
        const char* file;
        lc::ErrCode want;
    } cases[] = {
        {"", kLayoutRulesFile, kErrRulesFileMissing},
        {empty, kLayoutRulesFile, kErrRulesFileMissing},
        {planted.Path(), "../ALRULES.BIN", kErrRulesFileMissing},
        {planted.Path(), kLayoutRulesFile, lc::kNoErr},
    };
    for (const Case& c : cases) {
        SetLayoutRulesFolder(c.folder);
        SpreadFacts spread(s);
        OwnLayoutRules rules;
        EXPECT_EQ(rules.Consult(spread, c.file), c.want) << c.folder << " " << c.file;
    }
    RulesFolder damaged("lc_rules_damaged", "\x7f" "ELF garbage");
    SetLayoutRulesFolder(damaged.Path());
    SpreadFacts spread(s);
    OwnLayoutRules rules;
    EXPECT_EQ(rules.Consult(spread, kLayoutRulesFile), kErrRulesRefused);
    EXPECT_FALSE(rules.Loaded());
    fs::remove_all(empty);
}

// Rules that never post "status" stop at the firing limit; the progress cancel ends the run.
TEST(LayoutRules, RunStopsAtTheFiringLimitAndOnCancel)
{
    RulesFolder folder("lc_rules_limit");
    SetLayoutRulesFolder(folder.Path());
    DEFAULTSREC s{};
    {
        OwnLayoutRules rules;
        rules.SetRuleSet([](OwnLayoutRules&) { return true; });
        rules.SetFiringLimit(5000);
        SpreadFacts spread(s);
        EXPECT_EQ(rules.Consult(spread, kLayoutRulesFile), kErrRulesNoStatus);
        EXPECT_EQ(rules.Firings(), 5000);
    }
    {
        OwnLayoutRules rules;
        rules.SetRuleSet([](OwnLayoutRules&) { return true; });
        int polls = 0;
        rules.SetCancelPoll([&polls] { return ++polls == 3 ? kErrUserCancelled : lc::kNoErr; });
        SpreadFacts spread(s);
        EXPECT_EQ(rules.Consult(spread, kLayoutRulesFile), kErrUserCancelled);
        EXPECT_EQ(polls, 3);
        EXPECT_LT(rules.Firings(), 3 * kLayoutRulesPollEvery);
    }
    {
        // Rules that have nothing to fire and post nothing end at once.
        OwnLayoutRules rules;
        rules.SetRuleSet([](OwnLayoutRules&) { return false; });
        SpreadFacts spread(s);
        EXPECT_EQ(rules.Consult(spread, kLayoutRulesFile), kErrRulesNoStatus);
    }
}

TEST(LayoutFacts, OffsetTableRecordsShiftsOnlyWhileItExists)
{
    AddPageOffset(false, 0, 5, 5);
    EXPECT_FALSE(PageOffsetsExist());
    ASSERT_TRUE(AllocPageOffsets(2, 3));
    AddPageOffset(false, 1, -12240, 0);
    AddPageOffset(false, 1, 100, 7);
    AddPageOffset(true, 1, 3, 4);
    AddPageOffset(true, 2, 9, 9);    // no third master
    AddPageOffset(false, 3, 9, 9);   // no fourth page
    EXPECT_EQ(GetPageOffset(false, 1).dx, -12140);
    EXPECT_EQ(GetPageOffset(false, 1).dy, 7);
    EXPECT_EQ(GetPageOffset(true, 1).dx, 3);
    EXPECT_EQ(GetPageOffset(false, 0).dx, 0);
    EXPECT_EQ(GetPageOffset(false, 2).dx, 0);
    FreePageOffsets();
    EXPECT_EQ(GetPageOffset(false, 1).dx, 0);
    EXPECT_FALSE(AllocPageOffsets(-1, 3));
}

// ---- On a publication ----------------------------------------------------------------------

std::int16_t g_tool = 6;

class LayoutAdjustTest : public DialogFixtureOn<savetest::SaveCloseFixture> {
protected:
    void SetUp() override
    {
        DialogFixtureOn<savetest::SaveCloseFixture>::SetUp();
        if (HasFatalFailure())
            return;
        g_tool = 6;
        ToolsServices tools = servicetest::QuietTools();
        tools.toolState = [] { return g_tool; };
        tools.setToolState = [](std::int16_t state) { g_tool = state; };
        ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
        ViewServices view = servicetest::QuietView();
        ASSERT_EQ(RegisterServices(view), lc::kNoErr);
        lc::IgnoreCode(ClearUndo(), "a fresh record");
        SetLayoutRulesFolder(m_rules.Path());
        {
            CurrentPubChange g;
            g->settings.rightMargins = ShortRect{720, 720, 11520, 15120};
            g->settings.leftMargins = ShortRect{-11520, 720, -720, 15120};
            ASSERT_TRUE(SpreadColumnGuides(&g->page, 1, 2, 240, 720, 11520));
            SetPageOwnLayout(&g->page, 1, 1);
        }
        m_a = AddBox({1000, 2000, 5000, 4000}, 0);
        m_b = AddBox({7000, 2000, 11000, 4000}, 0);
        // Selected by the user, on the pasteboard: no part of the adjustment.
        m_c = AddBox({-5000, 2000, -3000, 3000}, kSegSelected | kSegHandlesShown);
        // Locked in its place.
        m_d = AddBox({7000, 6000, 9000, 7000}, kSegCounterpart);
    }
    void TearDown() override
    {
        SetLayoutRulesFolder("");
        DialogFixtureOn<savetest::SaveCloseFixture>::TearDown();
    }
    std::int32_t AddBox(ShortRect r, std::uint16_t flags)
    {
        s_rect = r;
        s_flags = flags;
        return m_pub.AddObject(CurrentPub().pageObjects, kSegKindBox, [](SEGMENT* s) {
            s->bounds = s_rect;
            s->flags |= s_flags;
            s->transformRef = -1;
        });
    }
    static ShortRect Bounds(std::int32_t key)
    {
        const HSTORELIST list = CurrentPub().pageObjects;
        SEGMENT s{};
        EXPECT_EQ(FSReadBytes(list, FSIndexOfId(list, key), 1, &s), lc::kNoErr);
        return s.bounds;
    }
    static std::int16_t Columns() { return PageColumnCount(CurrentPub().page, 1); }
    // Document Setup with adjustment, the inside margin `wider` larger.
    void SetupWithWiderInside(std::uint16_t wider)
    {
        DOCSETUP setup{};
        ASSERT_EQ(GetDocSetup(&setup), lc::kNoErr);
        setup.insideMargin = static_cast<std::uint16_t>(setup.insideMargin + wider);
        SetSetupAdjust(&setup, 1);
        AdjustLayoutToSetup(&m_toolState, &setup, kSetupKindAll);
    }

    static inline ShortRect s_rect{};
    static inline std::uint16_t s_flags = 0;
    RulesFolder m_rules{"lc_rules_pub"};
    std::int32_t m_a = 0, m_b = 0, m_c = 0, m_d = 0;
};

// Three columns for two: the boxes go into the columns of their number, the user's selection
// on the pasteboard and the locked box stay, and Undo brings the old layout back.
TEST_F(LayoutAdjustTest, ColumnChangeMovesOnlyTheObjectsOfTheColumns)
{
    const ShortRect c0 = Bounds(m_c), d0 = Bounds(m_d);
    ColumnGuidesCommand(&m_toolState, 0, 3, 240, 0, 1);
    ASSERT_EQ(Columns(), 3);
    const ShortRect a = Bounds(m_a), b = Bounds(m_b);
    EXPECT_GE(a.left, 720);
    EXPECT_LE(a.right, 4160);
    EXPECT_GE(b.left, 4400);
    EXPECT_LE(b.right, 7840);
    EXPECT_EQ(a.top, 2000);
    EXPECT_EQ(b.bottom, 4000);
    EXPECT_EQ(Bounds(m_c), c0);
    EXPECT_EQ(Bounds(m_d), d0);
    EXPECT_EQ(CurrentUndo().undoString, kUndoStringAdjustColumns);
    EXPECT_NE(CurrentUndo().undoA, nullptr);

    RunUndoHooks(&m_toolState);
    EXPECT_EQ(Bounds(m_a), (ShortRect{1000, 2000, 5000, 4000}));
    EXPECT_EQ(Bounds(m_b), (ShortRect{7000, 2000, 11000, 4000}));
    EXPECT_EQ(Columns(), 2);
}

TEST_F(LayoutAdjustTest, ColumnChangeWithoutAdjustingMovesNothing)
{
    ColumnGuidesCommand(&m_toolState, 0, 3, 240, 0, 0);
    EXPECT_EQ(Columns(), 3);
    EXPECT_EQ(Bounds(m_a), (ShortRect{1000, 2000, 5000, 4000}));
    EXPECT_EQ(Bounds(m_b), (ShortRect{7000, 2000, 11000, 4000}));
}

// The dialog: three columns typed with adjustment on.
TEST_F(LayoutAdjustTest, DialogFiveChangesTheColumnsAndAdjusts)
{
    ASSERT_TRUE(InstallColumnGuidesDialog());
    dialogtest::Drive([](HWND dialog) {
        EXPECT_EQ(dialogtest::ItemText(dialog, kColumnItemCount), "2");
        SetDlgItemTextA(dialog, kColumnItemCount, "3");
        if (SendMessageA(GetDlgItem(dialog, kColumnItemAdjust), BM_GETCHECK, 0, 0) == 0)
            dialogtest::Click(dialog, kColumnItemAdjust);
        dialogtest::Click(dialog, IDOK);
    });
    ColumnGuidesCommand(&m_toolState, 1, 0, 0, 0, 0);
    EXPECT_EQ(Columns(), 3);
    EXPECT_LE(Bounds(m_a).right, 4160);
    EXPECT_NE(CurrentPub().settings.guideOptions & kGuideOptionAdjustOnColumns, 0);
}

// A missing rules file is shown as 8041 with 6629 and the publication goes back to the
// checkpoint: the columns and the boxes as they were.
TEST_F(LayoutAdjustTest, MissingRulesFileAlertsAndReverts)
{
    SetLayoutRulesFolder("");
    std::vector<std::string> alerts;
    dialogtest::NoteAlert(&alerts);
    ColumnGuidesCommand(&m_toolState, 0, 3, 240, 0, 1);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("8041"), std::string::npos) << alerts[0];
    EXPECT_NE(alerts[0].find("6629"), std::string::npos) << alerts[0];
    EXPECT_EQ(Columns(), 2);
    EXPECT_EQ(Bounds(m_a), (ShortRect{1000, 2000, 5000, 4000}));
}

// A snapshot that cannot be taken ends the command with alert 8041 before anything changed.
TEST_F(LayoutAdjustTest, FailedSnapshotAlertsAndChangesNothing)
{
    const std::int16_t masters = CurrentPub().settings.masterListId;
    CurrentPubChange()->settings.masterListId = 999;
    std::vector<std::string> alerts;
    dialogtest::NoteAlert(&alerts);
    ColumnGuidesCommand(&m_toolState, 0, 3, 240, 0, 1);
    CurrentPubChange()->settings.masterListId = masters;
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("8041"), std::string::npos) << alerts[0];
    EXPECT_EQ(Columns(), 2);
    EXPECT_EQ(Bounds(m_a), (ShortRect{1000, 2000, 5000, 4000}));
}

// Bounds outside the 16-bit page space are refused with 8041 / 6637; nothing moves.
TEST_F(LayoutAdjustTest, ResultsOutsideThePageSpaceAreRefused)
{
    SpreadFacts spread(CurrentPub().settings);
    spread.objects = {Box(m_a, 40000, 2000, 41000, 4000)};
    std::vector<std::string> alerts;
    dialogtest::NoteAlert(&alerts);
    EXPECT_EQ(ApplyObjectFacts(spread), kErrAdjustOutOfRange);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("6637"), std::string::npos) << alerts[0];
    EXPECT_EQ(Bounds(m_a), (ShortRect{1000, 2000, 5000, 4000}));
    EXPECT_EQ(AdjustErrorCode(12), kErrAdjustTooSmall);
    EXPECT_EQ(AdjustErrorCode(13), kErrAdjustTooLarge);
    EXPECT_EQ(AdjustErrorCode(20517), kErrAdjustFailed);
}

// A page record whose guide count says 500 is read as its 120 slots.
TEST_F(LayoutAdjustTest, DamagedGuideCountsAreClamped)
{
    PageSnapshot z;
    ASSERT_EQ(TakePageSnapshot(&z), lc::kNoErr);
    ASSERT_FALSE(z.pages.empty());
    PageRecord& p = z.pages[0];
    p.flags |= kPageOwnGuides;
    SetPageGuideCount(&p, GuideAxis::Vertical, 500);
    SetPageGuideCount(&p, GuideAxis::Horizontal, 500);
    SaveOldPageRects(CurrentPub().settings);
    SpreadFacts spread(CurrentPub().settings);
    SetPageFactsSide(&spread.right, 1, 0);
    ASSERT_EQ(DescribeOldPage(z, z.firstPage, false, &spread.right), lc::kNoErr);
    EXPECT_LE(spread.right.verGuides.size() + spread.right.horGuides.size(), kPageGuideSlots);
    EXPECT_EQ(DescribeOldPage(z, z.firstPage + 50, false, &spread.right), lc::kErrRefused);
}

// Rules that never finish end with 8041 / 6631 and the command reverts.
TEST_F(LayoutAdjustTest, EndlessRulesStopAndRevert)
{
    PageSnapshot z;
    ASSERT_EQ(TakePageSnapshot(&z), lc::kNoErr);
    SaveOldPageRects(CurrentPub().settings);
    SaveNewPageRects(CurrentPub().settings);
    OwnLayoutRules rules;
    rules.SetRuleSet([](OwnLayoutRules&) { return true; });
    rules.SetFiringLimit(1000);
    SpreadFacts spread(CurrentPub().settings);
    std::vector<std::string> alerts;
    dialogtest::NoteAlert(&alerts);
    EXPECT_EQ(AdjustPageLayout(&spread, CurrentPub().settings.currentPage, z, rules),
              kErrRulesNoStatus);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("6631"), std::string::npos) << alerts[0];
    EXPECT_EQ(Bounds(m_a), (ShortRect{1000, 2000, 5000, 4000}));
    EXPECT_TRUE(spread.objects.empty());
}

}  // namespace

namespace {

// Document Setup with adjustment on: a wider inside margin moves the boxes of the text area
// with it, the pasteboard's and the locked box stay; Undo brings the old layout back.
TEST_F(LayoutAdjustTest, DocumentSetupMarginsMoveTheObjects)
{
    {
        CurrentPubChange g;
        SetPageColumns(&g->page, 1, nullptr, 0, false);
        g->settings.guideOptions |= kGuideOptionAdjustOnSetup;
    }
    const ShortRect d0 = Bounds(m_d);
    const std::int16_t top0 = CurrentPub().settings.rightPage.top;
    ASSERT_NO_FATAL_FAILURE(SetupWithWiderInside(1440));
    EXPECT_EQ(CurrentPub().settings.rightMargins.left - CurrentPub().settings.rightPage.left,
              720 + 1440);
    const ShortRect a = Bounds(m_a);
    EXPECT_GT(a.left, 2160);
    EXPECT_LT(a.right, 11520);
    EXPECT_LT(a.right - a.left, 4000);   // the text area is narrower: so is the box
    // The setup puts the page's middle on y = 0: the box keeps its place on the page.
    EXPECT_EQ(a.top - CurrentPub().settings.rightPage.top, 2000 - top0);
    EXPECT_EQ(Bounds(m_d), d0);
    EXPECT_EQ(CurrentUndo().undoString, kUndoStringAdjustSetup);

    RunUndoHooks(&m_toolState);
    EXPECT_EQ(Bounds(m_a), (ShortRect{1000, 2000, 5000, 4000}));
    EXPECT_EQ(CurrentPub().settings.rightMargins.left, 720);
    EXPECT_EQ(CurrentPub().settings.rightPage.top, top0);
}

}  // namespace

namespace {

// With loosen-locks the locked box follows its column too, and is locked again afterwards.
TEST_F(LayoutAdjustTest, LoosenLocksMovesLockedObjectsAndLocksThemAgain)
{
    CurrentPubChange()->settings.guideOptions |= kGuideOptionLoosenLocks;
    ColumnGuidesCommand(&m_toolState, 0, 3, 240, 0, 1);
    const HSTORELIST list = CurrentPub().pageObjects;
    SEGMENT d{};
    ASSERT_EQ(FSReadBytes(list, FSIndexOfId(list, m_d), 1, &d), lc::kNoErr);
    EXPECT_GE(d.bounds.left, 4400);
    EXPECT_LE(d.bounds.right, 7840);
    EXPECT_NE(d.flags & kSegCounterpart, 0);
}

}  // namespace

namespace {

// The margins of `side` of the two master records named by `ids` set to `margins`.
lc::ErrCode SetMastersMargins(const std::int32_t* ids, int side, const ShortRect& margins)
{
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(CurrentPub().store, CurrentPub().settings.masterListId, 1, &list);
        err != lc::kNoErr)
        return err;
    lc::ErrCode err = lc::kNoErr;
    for (int i = 0; i < 2 && err == lc::kNoErr; ++i) {
        auto* rec = reinterpret_cast<MasterPageRecord*>(FSLockElement(list, FSIndexOfId(list, ids[i]), 0));
        if (!rec) {
            err = lc::Fail(lc::kErrRefused);
            break;
        }
        SetMasterSideMargins(rec, side, margins);
        err = MarkListDirty(list);
        lc::IgnoreCode(FSReleaseElement(list), "written");
    }
    lc::IgnoreCode(FSCloseList(list), "the master records");
    return err;
}

// The changes of a master command on the two master records named by the context: the
// right-page margins moved in by an inch on the inside; the left-page ones.
lc::ErrCode WidenMasterInside(void* context)
{
    return SetMastersMargins(static_cast<const std::int32_t*>(context), 1,
                             ShortRect{720 + 1440, 720, 11520, 15120});
}
lc::ErrCode NarrowLeftInside(void* context)
{
    return SetMastersMargins(static_cast<const std::int32_t*>(context), 0,
                             ShortRect{-11520, 720, -720 - 1440, 15120});
}

lc::ErrCode FailingChange(void*) { return lc::Fail(lc::kErrRefused); }

class MasterAdjustTest : public LayoutAdjustTest {
protected:
    void SetUp() override
    {
        LayoutAdjustTest::SetUp();
        if (HasFatalFailure())
            return;
        // The page shows the document master (its first two records).
        HSTORELIST list = 0;
        ASSERT_EQ(FSOpenList(CurrentPub().store, CurrentPub().settings.masterListId, 0, &list),
                  lc::kNoErr);
        ASSERT_GE(FSGetListElementCount(list), 2);
        for (int i = 0; i < 2; ++i) {
            MasterPageRecord m{};
            ASSERT_EQ(FSReadBytes(list, i, 1, &m), lc::kNoErr);
            m_ids[i] = m.page.id;
        }
        lc::IgnoreCode(FSCloseList(list), "read only");
        CurrentPubChange g;
        SetPageColumns(&g->page, 1, nullptr, 0, false);
        g->page.masterId = m_ids[1];
    }
    std::int32_t m_ids[2] = {-1, -1};
};

// A master's margins changed with adjustment: the box of the page that shows it moves with the
// inside margin, the locked one stays, and one Undo brings back the old layout.
TEST_F(MasterAdjustTest, MasterSettingsChangeMovesThePagesObjects)
{
    const ShortRect d0 = Bounds(m_d);
    ASSERT_EQ(ApplyMasterAdjusted(&m_toolState, m_ids[0], m_ids[1], &WidenMasterInside, m_ids),
              lc::kNoErr);
    const ShortRect a = Bounds(m_a);
    EXPECT_GT(a.left, 2160) << "the box keeps its place in the narrower text area";
    EXPECT_LT(a.right - a.left, 4000);
    EXPECT_EQ(a.top, 2000);
    EXPECT_EQ(Bounds(m_d), d0);
    EXPECT_EQ(CurrentUndo().undoString, kUndoStringAdjustMaster);

    RunUndoHooks(&m_toolState);
    EXPECT_EQ(Bounds(m_a), (ShortRect{1000, 2000, 5000, 4000}));
}

// Masters applied to the page with adjustment: the change, then that page adjusted; undo 10267.
TEST_F(MasterAdjustTest, MastersAppliedToPagesAdjustThosePages)
{
    const std::int32_t page = CurrentPub().settings.currentPage;
    ASSERT_EQ(AdjustLayoutToMaster(&m_toolState, page, page, &WidenMasterInside, m_ids), lc::kNoErr);
    EXPECT_GT(Bounds(m_a).left, 2000);
    EXPECT_EQ(CurrentUndo().undoString, kUndoStringAdjustMastersApplied);
}

// A change that fails leaves the publication as it was, with its code.
TEST_F(MasterAdjustTest, AFailedChangeRevertsAndAnswersItsCode)
{
    const std::int32_t page = CurrentPub().settings.currentPage;
    EXPECT_EQ(AdjustLayoutToMaster(&m_toolState, page, page, &FailingChange, nullptr),
              lc::kErrRefused);
    EXPECT_EQ(Bounds(m_a), (ShortRect{1000, 2000, 5000, 4000}));
    EXPECT_NE(CurrentUndo().undoString, kUndoStringAdjustMastersApplied);
}

// Column Guides in the master view with adjustment: the page that shows the master takes the
// new columns and its objects follow them.
TEST_F(MasterAdjustTest, MasterColumnGuidesAdjustThePagesThatShowTheMaster)
{
    const std::int16_t page = CurrentPub().settings.currentPage;
    SetPageOwnLayout(&CurrentPubChange()->page, 1, 0);
    ASSERT_EQ(SwitchPage(&m_toolState, 1, 0, 0, 1, 1), lc::kNoErr);
    {
        CurrentPubChange g;
        ASSERT_TRUE(SpreadColumnGuides(&g->page, 1, 2, 240, 720, 11520));
    }
    ColumnGuidesCommand(&m_toolState, 0, 3, 240, 0, 1);
    EXPECT_EQ(CurrentUndo().undoString, kUndoStringAdjustColumns);
    EXPECT_TRUE(IsOnMasterPage(CurrentPub().settings)) << "the master view stays";
    ASSERT_EQ(SwitchPage(&m_toolState, page, 0, 0, 1, 0), lc::kNoErr);
    ASSERT_EQ(PageColumnCount(CurrentPub().master.page, 1), 3);
    const ShortRect a = Bounds(m_a), b = Bounds(m_b);
    EXPECT_GE(a.left, 720);
    EXPECT_LE(a.right, 4160);
    EXPECT_GE(b.left, 4400);
    EXPECT_LE(b.right, 7840);
}

// A master spread is adjusted as one: the object on its left page follows the left page's new
// margins, the one on its right page stays.
TEST_F(MasterAdjustTest, MasterSpreadIsAdjustedAsOne)
{
    const std::int16_t page = CurrentPub().settings.currentPage;
    ASSERT_EQ(SwitchPage(&m_toolState, 1, 0, 0, 1, 1), lc::kNoErr);
    const std::int32_t left = AddBox({-6000, 2000, -1000, 4000}, 0);
    const std::int32_t right = AddBox({1000, 2000, 5000, 4000}, 0);
    ASSERT_EQ(SwitchPage(&m_toolState, page, 0, 0, 1, 0), lc::kNoErr);
    ASSERT_EQ(ApplyMasterAdjusted(&m_toolState, m_ids[0], m_ids[1], &NarrowLeftInside, m_ids),
              lc::kNoErr);
    ASSERT_EQ(SwitchPage(&m_toolState, 1, 0, 0, 1, 1), lc::kNoErr);
    EXPECT_LE(Bounds(left).right, -2160) << "inside the narrower left text area";
    EXPECT_EQ(Bounds(right), (ShortRect{1000, 2000, 5000, 4000}));
}

// Document Setup with adjustment takes the master spread as one: the objects on both of its
// pages follow the wider inside margins.
TEST_F(MasterAdjustTest, DocumentSetupAdjustsBothPagesOfTheMasterSpread)
{
    const std::int16_t page = CurrentPub().settings.currentPage;
    CurrentPubChange()->settings.guideOptions |= kGuideOptionAdjustOnSetup;
    ASSERT_EQ(SwitchPage(&m_toolState, 1, 0, 0, 1, 1), lc::kNoErr);
    const std::int32_t left = AddBox({-6000, 2000, -1000, 4000}, 0);
    const std::int32_t right = AddBox({1000, 2000, 6000, 4000}, 0);
    ASSERT_EQ(SwitchPage(&m_toolState, page, 0, 0, 1, 0), lc::kNoErr);
    ASSERT_NO_FATAL_FAILURE(SetupWithWiderInside(1440));
    ASSERT_EQ(CurrentUndo().undoString, kUndoStringAdjustSetup);
    ASSERT_EQ(SwitchPage(&m_toolState, 1, 0, 0, 1, 1), lc::kNoErr);
    const DEFAULTSREC& s = CurrentPub().settings;
    EXPECT_LE(Bounds(left).right - s.leftPage.right, -720 - 1440) << "inside the left text area";
    EXPECT_GE(Bounds(right).left - s.rightPage.left, 720 + 1440) << "inside the right text area";
}

// Document Setup puts the page's middle on y = 0: the objects low on the page shown are off the
// page until adjusted, and pass through the pasteboard when it is left. They stay that page's:
// the master spread and the other page leave them alone and they keep their place on it.
TEST_F(MasterAdjustTest, DocumentSetupKeepsTheShownPagesObjectsOnIt)
{
    CurrentPubChange()->settings.guideOptions |= kGuideOptionAdjustOnSetup;
    const std::int16_t top0 = CurrentPub().settings.rightPage.top;
    const struct Case {
        std::int16_t page;
        ShortRect box;
    } cases[] = {
        {1, {1000, 12000, 5000, 13000}},     // the first page, a right one
        {2, {-5000, 12000, -1000, 13000}},   // the last, a left one: the first page comes before it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        ASSERT_EQ(SwitchPage(&m_toolState, c.page, 0, 0, 1, 0), lc::kNoErr);
        const std::int32_t low = AddBox(c.box, 0);
        ASSERT_NO_FATAL_FAILURE(SetupWithWiderInside(1440));
        ASSERT_EQ(CurrentUndo().undoString, kUndoStringAdjustSetup);
        ASSERT_EQ(SwitchPage(&m_toolState, 1, 0, 0, 1, 1), lc::kNoErr);
        EXPECT_LT(FSIndexOfId(CurrentPub().pageObjects, low), 0) << "not taken by the master";
        ASSERT_EQ(SwitchPage(&m_toolState, c.page, 0, 0, 1, 0), lc::kNoErr);
        ASSERT_GE(FSIndexOfId(CurrentPub().pageObjects, low), 0);
        EXPECT_EQ(Bounds(low).top - CurrentPub().settings.rightPage.top, 12000 - top0)
            << "its place on the page kept";
        RunUndoHooks(&m_toolState);
    }
}

}  // namespace
