// Link frames of the page in view and following them: to an object's page with the page-turn
// events, vetoes honoured, hidden layers and URLs.
#include "hyperlinks/HyperlinkController.h"
#include "hyperlinks/links/LinkList.h"
#include "hyperlinks/online/BrowserHandOff.h"
#include "hyperlinks/online/OnlinePrefs.h"
#include "hyperlinks/tests/ItemHelpers.h"
#include "hyperlinks/ui/HyperlinksRows.h"
#include "hyperlinks/ui/HyperlinksSelection.h"

#include "foundation/ItemTransform.h"
#include "store/Layers.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/services/EditServices.h"
#include "store/services/ShellServices.h"
#include "store/services/ToolsServices.h"
#include "store/services/ViewServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"
#include "text/GenStory.h"
#include "text/Story.h"
#include "text/StoryEdit.h"
#include "text/TextSpecs.h"

#include "platform/plugmgr/EventRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;

std::vector<std::int16_t>& Alerts()
{
    static std::vector<std::int16_t> alerts;
    return alerts;
}

// A press on a frame: the pointer's path while the button is held, then the release.
struct PressScript {
    std::vector<ShortPoint> path;
    std::size_t at = 0;
    std::vector<bool> invertedAfter;   // the frame's state after each inversion
    bool inverted = false;
};

TEST(LinkFrameTest, APressInvertsTheFrameWhileInsideAndFollowsOnlyOnAReleaseInside)
{
    LinkFrame frame;
    frame.rects.push_back({});
    frame.rects[0].rect = ShortRect{100, 100, 200, 150};
    InitFixMatrix(frame.rects[0].matrix);
    const auto poll = [](ShortPoint* point, void* context) {
        auto* script = static_cast<PressScript*>(context);
        if (script->at >= script->path.size())
            return false;
        *point = script->path[script->at++];
        return true;
    };
    const auto invert = [](const LinkFrame&, void* context) {
        auto* script = static_cast<PressScript*>(context);
        script->inverted = !script->inverted;
        script->invertedAfter.push_back(script->inverted);
    };
    struct Case {
        const char* what;
        std::vector<ShortPoint> path;
        bool follows;
        std::size_t inversions;
    };
    const Case cases[] = {
        {"held inside", {{120, 120}, {130, 125}, {130, 125}}, true, 2},
        {"out and back in", {{120, 120}, {300, 120}, {150, 140}}, true, 4},
        {"released outside", {{120, 120}, {150, 130}, {250, 300}}, false, 2},
        {"never inside", {{10, 10}, {20, 20}}, false, 0},
        {"up before the first poll", {}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PressScript script;
        script.path = c.path;
        EXPECT_EQ(TrackPressOnFrame(frame, poll, invert, &script), c.follows);
        EXPECT_EQ(script.invertedAfter.size(), c.inversions);
        EXPECT_FALSE(script.inverted) << "the frame is put back";
    }
}

TEST(LinkFrameTest, HitsExcludeTheRightAndBottomEdgesAndFollowTheTransform)
{
    LinkFrame plain;
    plain.rects.push_back({});
    plain.rects[0].rect = ShortRect{100, 100, 200, 150};
    InitFixMatrix(plain.rects[0].matrix);
    struct Case {
        ShortPoint point;
        bool hit;
    };
    const Case cases[] = {{{100, 100}, true}, {{199, 149}, true}, {{200, 120}, false},
                          {{150, 150}, false}, {{99, 120}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.h << "," << c.point.v);
        EXPECT_EQ(plain.HitTest(c.point), c.hit);
    }
    plain.Offset(10, -10);
    EXPECT_TRUE(plain.HitTest({205, 95}));
    EXPECT_FALSE(plain.HitTest({105, 145}));
    EXPECT_EQ(plain.rects[0].rect.left, 110);

    // A block turned a quarter about the origin: its own space's points hit where the turn
    // puts them, and no longer where they were.
    LinkFrame turned;
    turned.rects.push_back({});
    LinkFrameRect& r = turned.rects[0];
    r.rect = ShortRect{0, 0, 100, 20};
    InitFixMatrix(r.matrix);
    RotateFixMatrix(DegreesToRadiansFix(90000, 1000), r.matrix);
    r.transformed = true;
    ShortPoint inside{80, 10};
    XformShortPoint(inside, r.matrix);
    EXPECT_TRUE(turned.HitTest(inside));
    EXPECT_FALSE(turned.HitTest({80, 10}));
    ASSERT_EQ(turned.OutlineQuads().size(), 1u);
}

class LinkListTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.BuildPaged({}), lc::kNoErr);
        ShellServices shell = servicetest::QuietShell();
        shell.errorAlertWithReason = [](std::int16_t message, std::int16_t) {
            Alerts().push_back(message);
        };
        ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
        ASSERT_EQ(RegisterHyperlinkServices(), lc::kNoErr);
        Alerts().clear();
        for (const std::int16_t id : m_pub.PageObjectListIds()) {
            HSTORELIST list = 0;
            ASSERT_EQ(FSOpenList(m_pub.Store(), id, 1, &list), lc::kNoErr);
            m_pages.push_back(list);
        }
        m_linked = m_pub.AddObject(m_pages[0], kSegKindBox, [](SEGMENT* s) {
            s->bounds = ShortRect{100, 100, 200, 150};
        });
        m_toUrl = m_pub.AddObject(m_pages[0], kSegKindBox, [](SEGMENT* s) {
            s->bounds = ShortRect{300, 100, 400, 150};
        });
        m_plain = m_pub.AddObject(m_pages[0], kSegKindBox);
        m_target = m_pub.AddObject(m_pages[2], kSegKindBox, [](SEGMENT* s) {
            s->bounds = ShortRect{500, 600, 700, 800};
        });
        ASSERT_EQ(OpenPageLists(1, 0, 0, 0, 0), lc::kNoErr);
        HcmContext* context = ContextOf(m_pub.Store(), true);
        ASSERT_NE(context, nullptr);
        HcmItem* anchor = hcmtest::Add(*context, kHcmKindAnchor, {kSegKindBox, m_target, -1}, "A");
        HcmItem* link = hcmtest::Add(*context, kHcmKindHyperlink, {kSegKindBox, m_linked, -1}, "L");
        ASSERT_EQ(link->LinkTo(anchor), lc::kNoErr);
        HcmItem* url = hcmtest::Add(*context, kHcmKindUrl, {-1, -1, -1}, "http://example.org/");
        HcmItem* urlLink =
            hcmtest::Add(*context, kHcmKindHyperlink, {kSegKindBox, m_toUrl, -1}, "U");
        ASSERT_EQ(urlLink->LinkTo(url), lc::kNoErr);
        // A hyperlink to nothing followable gets no frame.
        hcmtest::Add(*context, kHcmKindHyperlink, {kSegKindBox, m_plain, -1}, "N");
        ASSERT_EQ(lc::EventRecorder::Create(&m_events), lc::kNoErr);
        ASSERT_EQ(RefreshHyperlinkState(), lc::kNoErr);
    }
    void TearDown() override
    {
        m_events.reset();
        SetBrowserPathSource(nullptr);
        ForgetLinkList(static_cast<std::uint32_t>(m_pub.Store()));
        ForgetContext(m_pub.Store());
        for (const HSTORELIST list : m_pages)
            lc::IgnoreCode(FSCloseList(list), "test teardown");
    }
    static std::int16_t Page() { return CurrentPub().settings.currentPage; }

    PubFixture m_pub;
    std::vector<HSTORELIST> m_pages;
    std::int32_t m_linked = -1, m_toUrl = -1, m_plain = -1, m_target = -1;
    std::unique_ptr<lc::EventRecorder> m_events;
};

// A text anchor is looked up by its marker's id in its story: a story or a marker that is not
// there, or text that stands on no page, is not found, and the palette's Go to says so.
TEST_F(LinkListTest, ATextAnchorIsFoundByItsMarkerId)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    StoryStorage* story = nullptr;
    ASSERT_EQ(CreateStory(&ctx, &story), lc::kNoErr);
    std::uint8_t type[kTypeSpecSize] = {}, para[kParaSpecSize] = {}, tab[kTabSpecSize] = {};
    const std::string text = "Anchored";
    ASSERT_EQ(InsertTextWithRuns(story, -2, static_cast<std::uint16_t>(text.size()), text.data(),
                                 type, para, tab, nullptr, nullptr),
              lc::kNoErr);
    LinkRef anchor{};
    ASSERT_EQ(MarkTextForLink(story, false, 0, 0, type, para, tab, &anchor), lc::kNoErr);
    ASSERT_EQ(CloseStoryStorage(story), lc::kNoErr);
    struct Case {
        const char* what;
        LinkRef target;
    } const cases[] = {
        {"no such story", {kHcmTextSource, anchor.key + 1000, anchor.id}},
        {"no such marker", {kHcmTextSource, anchor.key, anchor.id + 1000}},
        {"the story on no page", anchor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(GoToDestinationOf(c.target), kJumpNotFound);
    }
    HcmContext* context = CurrentContext();
    ASSERT_NE(context, nullptr);
    HcmItem* item = hcmtest::Add(*context, kHcmKindAnchor, anchor, "T");
    const std::int16_t page = Page();
    Alerts().clear();
    EXPECT_EQ(GoToHyperlinksRow(*context, {item->id, false}), kJumpNotFound);
    EXPECT_THAT(Alerts(), ElementsAre(7504));
    EXPECT_EQ(Page(), page);
}

TEST_F(LinkListTest, TheFramesAreThoseOfFollowableLinksOnThePage)
{
    PubLinkList* list = CurrentLinkList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Count(), 2u);
    EXPECT_EQ(list->At(0).key, m_linked);
    EXPECT_EQ(list->At(0).kind, kFrameToAnchor);
    EXPECT_EQ(list->At(1).key, m_toUrl);
    EXPECT_EQ(list->At(1).kind, kFrameToUrl);
    EXPECT_TRUE(HitLinkFrame({150, 120}));
    EXPECT_EQ(list->Current()->key, m_linked);
    EXPECT_FALSE(HitLinkFrame({5, 5})) << "the object whose link leads nowhere followable";
    EXPECT_EQ(list->Current(), nullptr);
    ASSERT_EQ(SetLayerShown(kDefaultLayerKey, 0), lc::kNoErr);
    EXPECT_FALSE(HitLinkFrame({150, 120})) << "a hidden layer's frame";
}

TEST_F(LinkListTest, FollowingTurnsToTheAnchorsPageWithItsEvents)
{
    ASSERT_TRUE(HitLinkFrame({150, 120}));
    ASSERT_EQ(FollowHitLink(), lc::kNoErr);
    EXPECT_THAT(m_events->EventNumbers(),
                ElementsAre(kEventFollowHyperlink, kEventBeforePageTurn, kEventAfterPageTurn));
    EXPECT_EQ(Page(), 3);
    EXPECT_EQ(CurrentLinkList()->Count(), 0u) << "the frames are those of the new page";
    EXPECT_TRUE(Alerts().empty());
}

struct JumpTarget {
    std::vector<std::int32_t> selected;
    std::vector<ShortPoint> centres;
};
JumpTarget& Target()
{
    static JumpTarget target;
    return target;
}
OnlinePrefs NoSelecting()
{
    OnlinePrefs prefs;
    prefs.selectDestination = false;
    return prefs;
}

TEST_F(LinkListTest, AfterAJumpTheTargetIsSelectedAloneAndCentredUnlessThePreferenceSaysNo)
{
    EditServices edit = servicetest::QuietEdit();
    edit.deselectAll = [] { Target().selected.clear(); };
    edit.selectSegment = [](const SEGREF* ref, PUBCONTEXT*) { Target().selected.push_back(ref->key); };
    ASSERT_EQ(RegisterServices(edit), lc::kNoErr);
    ViewServices view = servicetest::QuietView();
    view.centerViewOnPagePoint = [](std::int16_t x, std::int16_t y) {
        Target().centres.push_back(ShortPoint{x, y});
    };
    ASSERT_EQ(RegisterServices(view), lc::kNoErr);
    Target() = {{99}, {}};
    ASSERT_TRUE(HitLinkFrame({150, 120}));
    ASSERT_EQ(FollowHitLink(), lc::kNoErr);
    EXPECT_EQ(Page(), 3);
    EXPECT_THAT(Target().selected, ElementsAre(m_target));
    ASSERT_EQ(Target().centres.size(), 1u);
    EXPECT_EQ(Target().centres[0].h, 600);
    EXPECT_EQ(Target().centres[0].v, 700);
    // Back on the first page, with the preference off: the page turns, nothing is selected.
    SetOnlinePrefsSource(&NoSelecting);
    ASSERT_EQ(GoToObjectDestination(m_linked), lc::kNoErr);
    ASSERT_EQ(RefreshHyperlinkState(), lc::kNoErr);
    Target() = {};
    ASSERT_TRUE(HitLinkFrame({150, 120}));
    ASSERT_EQ(FollowHitLink(), lc::kNoErr);
    EXPECT_EQ(Page(), 3);
    EXPECT_TRUE(Target().selected.empty());
    EXPECT_TRUE(Target().centres.empty());
    SetOnlinePrefsSource(nullptr);
}

TEST_F(LinkListTest, AVetoLeavesThePage)
{
    struct Case {
        std::int32_t event;
        std::vector<std::int32_t> seen;
    };
    const Case cases[] = {{kEventFollowHyperlink, {kEventFollowHyperlink}},
                          {kEventBeforePageTurn, {kEventFollowHyperlink, kEventBeforePageTurn}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        m_events->Clear();
        m_events->AnswerOnce(c.event, 1);
        ASSERT_TRUE(HitLinkFrame({150, 120}));
        EXPECT_EQ(FollowHitLink(), lc::kNoErr);
        EXPECT_EQ(m_events->EventNumbers(), c.seen);
        EXPECT_EQ(Page(), 1);
    }
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(LinkListTest, AnchorsThatCannotBeReachedAndUrlsWithoutABrowserAreShown)
{
    // No browser configured: the URL is not handed over.
    ASSERT_TRUE(HitLinkFrame({350, 120}));
    EXPECT_EQ(FollowHitLink(), kErrUrlNotHandedOver);
    EXPECT_THAT(Alerts(), ElementsAre(kErrUrlNotHandedOver));
    // The anchor's object gone from every page.
    Alerts().clear();
    HcmContext* context = CurrentContext();
    HcmItem* anchor = nullptr;
    ASSERT_EQ(context->FindByName("A", &anchor), lc::kNoErr);
    context->SetSource(anchor, {kSegKindBox, 0x7FFF0000, -1});
    ASSERT_TRUE(HitLinkFrame({150, 120}));
    EXPECT_EQ(FollowHitLink(), kJumpNotFound);
    EXPECT_THAT(Alerts(), ElementsAre(7504));
    EXPECT_EQ(Page(), 1);
}

TEST_F(LinkListTest, ThePaletteListsDestinationsWithTheirLinksAndGoesToThem)
{
    const HcmContext& context = *CurrentContext();
    std::vector<std::pair<std::string, bool>> rows;
    for (const HyperlinksRow& row : BuildHyperlinksRows(context)) {
        HcmItem* item = nullptr;
        ASSERT_EQ(context.FindById(row.id, &item), lc::kNoErr);
        rows.emplace_back(item->name, row.isLink);
    }
    // The hyperlink that leads nowhere is under no destination.
    EXPECT_THAT(rows, ElementsAre(std::pair<std::string, bool>{"A", false},
                                  std::pair<std::string, bool>{"L", true},
                                  std::pair<std::string, bool>{"http://example.org/", false},
                                  std::pair<std::string, bool>{"U", true}));
    const std::vector<HyperlinksRow> built = BuildHyperlinksRows(context);
    // The anchor's row turns to its page; the URL's row goes to the browser (none here).
    ASSERT_EQ(GoToHyperlinksRow(context, built[0]), lc::kNoErr);
    EXPECT_EQ(Page(), 3);
    EXPECT_THAT(m_events->EventNumbers(), ElementsAre(kEventBeforePageTurn, kEventAfterPageTurn));
    EXPECT_EQ(GoToHyperlinksRow(context, built[2]), kErrUrlNotHandedOver);
    EXPECT_THAT(Alerts(), ElementsAre(kErrUrlNotHandedOver));
    // A hyperlink's row goes to its own source, back on the first page.
    ASSERT_EQ(GoToHyperlinksRow(context, built[1]), lc::kNoErr);
    EXPECT_EQ(Page(), 1);
}

struct DrawLog {
    std::vector<std::pair<ShortPoint, ShortPoint>> lines;
    int invalidations = 0;
    std::int16_t toolState = 28;
};
DrawLog& Drawn()
{
    static DrawLog log;
    return log;
}

TEST_F(LinkListTest, UnderTheHandTheFramesArePaintedAsOutlines)
{
    Drawn() = DrawLog{};
    ViewServices view = servicetest::QuietView();
    view.isPrinting = [] { return false; };
    view.drawLine = [](ShortPoint from, ShortPoint to) { Drawn().lines.emplace_back(from, to); };
    ASSERT_EQ(RegisterServices(view), lc::kNoErr);
    ToolsServices tools = servicetest::QuietTools();
    tools.toolState = [] { return Drawn().toolState; };
    tools.invalPubView = [] { ++Drawn().invalidations; };
    ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
    // Choosing the hand asks for a paint; the paint draws each frame's four sides.
    ASSERT_EQ(RefreshHyperlinkState(), lc::kNoErr);
    EXPECT_EQ(Drawn().invalidations, 1);
    DrawLinkFrames();
    ASSERT_EQ(Drawn().lines.size(), 8u);
    EXPECT_EQ(Drawn().lines[0].first.h, 100);
    EXPECT_EQ(Drawn().lines[0].first.v, 100);
    EXPECT_EQ(Drawn().lines[1].first.v, 150);
    // The pointer tool asks for no paint; a hidden layer's frames are not drawn.
    Drawn().toolState = 6;
    ASSERT_EQ(RefreshHyperlinkState(), lc::kNoErr);
    EXPECT_EQ(Drawn().invalidations, 1);
    Drawn().lines.clear();
    ASSERT_EQ(SetLayerShown(kDefaultLayerKey, 0), lc::kNoErr);
    DrawLinkFrames();
    EXPECT_TRUE(Drawn().lines.empty());
}

OnlinePrefs NoFrames()
{
    OnlinePrefs prefs;
    prefs.showSourceFrames = false;
    return prefs;
}

TEST_F(LinkListTest, TheOnlinePreferenceDecidesWhetherFramesAreShown)
{
    Drawn() = DrawLog{};
    ViewServices view = servicetest::QuietView();
    view.isPrinting = [] { return false; };
    view.drawLine = [](ShortPoint from, ShortPoint to) { Drawn().lines.emplace_back(from, to); };
    ASSERT_EQ(RegisterServices(view), lc::kNoErr);
    ToolsServices tools = servicetest::QuietTools();
    tools.toolState = [] { return Drawn().toolState; };
    tools.invalPubView = [] { ++Drawn().invalidations; };
    ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
    // A list made while the preference is off shows nothing from the start.
    SetOnlinePrefsSource(&NoFrames);
    ForgetLinkList(static_cast<std::uint32_t>(m_pub.Store()));
    ASSERT_NE(CurrentLinkList(), nullptr);
    EXPECT_FALSE(CurrentLinkList()->showFrames);
    ASSERT_EQ(RefreshHyperlinkState(), lc::kNoErr);
    EXPECT_EQ(Drawn().invalidations, 0) << "no frames, no paint under the hand";
    DrawLinkFrames();
    EXPECT_TRUE(Drawn().lines.empty());
    // Turned on in the preferences: the next refresh shows the frames of the page.
    SetOnlinePrefsSource(nullptr);
    ASSERT_EQ(RefreshHyperlinkState(), lc::kNoErr);
    EXPECT_EQ(Drawn().invalidations, 1);
    DrawLinkFrames();
    EXPECT_EQ(Drawn().lines.size(), 8u);
    // And off again: the list built before is kept, its frames no longer drawn.
    SetOnlinePrefsSource(&NoFrames);
    ASSERT_EQ(RefreshHyperlinkState(), lc::kNoErr);
    Drawn().lines.clear();
    DrawLinkFrames();
    EXPECT_TRUE(Drawn().lines.empty());
    SetOnlinePrefsSource(nullptr);
}

}  // namespace
