/*
 * Runs the menu commands for type, alignment, kerning and text attributes against a built
 * publication and compares the results. The command tests write known defaults into the
 * publication, run a command with those defaults as its source, then read them back. The stub
 * shell callbacks and the event listener write to one static record; SetUp empties it, and tests
 * clear it again where an earlier command has left entries. The kerning tests use bare numbers and
 * the type runs of a story.
 */
#include "text/TypeCommands.h"

#include "text/AttrRuns.h"
#include "text/RunLists.h"
#include "text/Story.h"
#include "text/StoryEdit.h"

#include "platform/plugmgr/EventDispatch.h"
#include "platform/store/Store.h"
#include "store/NeutralServices.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/services/ShellServices.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// What the commands showed and told.
struct Seen {
    std::vector<std::pair<int, int>> alerts;   // {message, reason}
    std::vector<int> events;
};
// Static because the shell lambdas and OnEvent capture nothing and get no pointer to the test. It
// outlives a test, so SetUp has to assign an empty Seen.
Seen& Recorded()
{
    static Seen seen;
    return seen;
}

std::int32_t OnEvent(std::int32_t event, void*, void*)
{
    Recorded().events.push_back(event);
    return 0;
}

// The publication defaults are the commands' selection here (a source kind with no text).
constexpr std::int16_t kDefaultsKind = 6;

class TypeCommandsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        Recorded() = Seen{};
        // Starts from the neutral table and replaces two callbacks; the font test depends on the
        // others staying as NeutralShell leaves them.
        ShellServices shell = NeutralShell();
        shell.errorAlertWithReason = [](std::int16_t message, std::int16_t reason) {
            Recorded().alerts.emplace_back(message, reason);
        };
        // Fixed steps make the outcome predictable: from 120, one step up by list gives 120 + 60 =
        // 180, one step down by point gives 120 - 10 = 110.
        shell.stepTypeSize = [](std::uint16_t size, bool up, bool byList) {
            return static_cast<std::uint16_t>(size + (up ? 1 : -1) * (byList ? 60 : 10));
        };
        ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
        for (std::int32_t event : {kEventTypeChanged, kEventParaChanged, kEventAlignChanged}) {
            std::uint32_t id = 0;
            ASSERT_EQ(LCAddEventListenerFor(event, &OnEvent, nullptr, &id), lc::kNoErr);
            m_listeners.push_back(id);
        }
    }
    void TearDown() override
    {
        // A listener left registered would go on adding its events to the record during later
        // tests.
        for (std::uint32_t id : m_listeners)
            EXPECT_EQ(LCRemoveEventListener(id), lc::kNoErr);
    }

    static void SetDefaults(const lc::TypeSpec& type, const lc::ParaSpec& para)
    {
        CurrentPubChange change;
        std::memcpy(change->settings.typeSpec, &type, sizeof type);
        std::memcpy(change->settings.paraSpec, &para, sizeof para);
    }
    static lc::TypeSpec DefaultType()
    {
        lc::TypeSpec t{};
        std::memcpy(&t, CurrentPub().settings.typeSpec, sizeof t);
        return t;
    }
    static lc::ParaSpec DefaultPara()
    {
        lc::ParaSpec p{};
        std::memcpy(&p, CurrentPub().settings.paraSpec, sizeof p);
        return p;
    }

    PubFixture m_pub;
    std::vector<std::uint32_t> m_listeners;
};

// Compares bytes, not named fields, so a command that disturbs a field no case mentions still
// fails.
bool SameType(const lc::TypeSpec& a, const lc::TypeSpec& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Each command changes its own fields of the selection and keeps every other one, and the
// plug-ins hear of the change (the size steps excepted).
TEST_F(TypeCommandsTest, EachCommandChangesItsFieldsAndKeepsTheOthers)
{
    // The start values differ from what the commands produce, so a command that did nothing would
    // fail: italic and small caps are on, bold is off, leading is fixed.
    lc::TypeSpec start{};
    start.font = 4;
    start.size = 120;
    start.leading = 144;
    start.color = lc::kColorPaper;
    start.styleBits = lc::kStyleItalic | lc::kStyleSmallCaps;
    start.setWidth = lc::kSetWidthNormal;
    start.track = lc::kTrackNormal;
    start.kerning = 15;
    lc::ParaSpec para{};
    para.alignment = lc::kAlignLeft;
    para.leftIndent = 360;

    using Command = std::function<lc::ErrCode(std::int16_t*)>;
    // `change` turns a copy of the start spec into the expected one, so a field it leaves alone is
    // expected to stay as it was.
    struct Case {
        const char* what;
        Command command;
        std::function<void(lc::TypeSpec&)> change;
        std::vector<int> events;
    };
    const auto styleCmd = [](std::uint16_t id) {
        return [id](std::int16_t* kind) { return TypeStyleMenuCommand(id, kind); };
    };
    // The style rows toggle: bold is off at the start and comes on, italic is on and goes off.
    // Widths are tenths of a percent: id 7682 gives 700 and id 7688, six further on, gives 1300,
    // which is 100 per id.
    const Case cases[] = {
        {"bold on", styleCmd(kCmdTypeStyleBold),
         [](lc::TypeSpec& t) { t.styleBits |= lc::kStyleBold; }, {51}},
        {"italic off", styleCmd(kCmdTypeStyleBold + 1),
         [](lc::TypeSpec& t) { t.styleBits &= ~lc::kStyleItalic; }, {51}},
        {"all caps ends small caps", styleCmd(kCmdTypeStyleAllCaps),
         [](lc::TypeSpec& t) { t.styleBits = lc::kStyleItalic | lc::kStyleAllCaps; }, {51}},
        {"normal clears the group and reverse", styleCmd(kCmdTypeStyleNormal),
         [](lc::TypeSpec& t) {
             // Italic goes while small caps stays set, so normal does not simply zero the style
             // bits. The paper colour turns black, as in the reverse row.
             t.styleBits = lc::kStyleSmallCaps;
             t.color = lc::kColorBlack;
         },
         {51}},
        {"reverse off", [](std::int16_t* kind) { return ReverseCommand(kind); },
         [](lc::TypeSpec& t) { t.color = lc::kColorBlack; }, {51}},
        {"tight track", [](std::int16_t* kind) { return TrackMenuCommand(7943, kind); },
         [](lc::TypeSpec& t) { t.track = lc::kTrackTight; }, {51}},
        {"no track", [](std::int16_t* kind) { return TrackMenuCommand(kCmdTrackNone, kind); },
         [](lc::TypeSpec& t) { t.track = lc::kTrackNone; }, {51}},
        {"70 % width", [](std::int16_t* kind) { return SetWidthMenuCommand(7682, kind); },
         [](lc::TypeSpec& t) { t.setWidth = 700; }, {51}},
        {"130 % width", [](std::int16_t* kind) { return SetWidthMenuCommand(7688, kind); },
         [](lc::TypeSpec& t) { t.setWidth = 1300; }, {51}},
        {"automatic leading",
         [](std::int16_t* kind) { return LeadingMenuCommand(kCmdAutoLeading, kind); },
         [](lc::TypeSpec& t) { t.leading = lc::kLeadingAuto; }, {51}},
        {"a listed size up",
         [](std::int16_t* kind) { return SizeStepCommand(kCmdSizeUpListed, kind); },
         [](lc::TypeSpec& t) { t.size = 180; }, {}},
        {"a point down",
         [](std::int16_t* kind) { return SizeStepCommand(kCmdSizeDownPoint, kind); },
         [](lc::TypeSpec& t) { t.size = 110; }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetDefaults(start, para);
        Recorded().events.clear();
        // Set anew for each case, because the commands take it by non-const pointer and a changed
        // value must not reach the next case.
        std::int16_t kind = kDefaultsKind;
        ASSERT_EQ(c.command(&kind), lc::kNoErr);
        lc::TypeSpec want = start;
        c.change(want);
        EXPECT_TRUE(SameType(DefaultType(), want));
        EXPECT_EQ(DefaultPara().alignment, lc::kAlignLeft);
        EXPECT_EQ(Recorded().events, c.events);
        EXPECT_TRUE(Recorded().alerts.empty());
    }

    // Alignment is a paragraph field; its event is its own.
    SetDefaults(start, para);
    Recorded().events.clear();
    std::int16_t kind = kDefaultsKind;
    ASSERT_EQ(AlignMenuCommand(kCmdAlignRight, &kind), lc::kNoErr);
    lc::ParaSpec wantPara = para;
    wantPara.alignment = lc::kAlignRight;
    const lc::ParaSpec gotPara = DefaultPara();
    // The whole paragraph spec is compared, so the left indent of 360 has to survive the new
    // alignment.
    EXPECT_EQ(std::memcmp(&wantPara, &gotPara, sizeof wantPara), 0);
    EXPECT_TRUE(SameType(DefaultType(), start));
    EXPECT_EQ(Recorded().events, std::vector<int>{kEventAlignChanged});
}

// A selection that cannot be read is reported with the reader's alert and changes nothing; a
// command whose menu the shell translates does nothing without it.
TEST_F(TypeCommandsTest, AFailedReadIsReportedAndNothingIsWritten)
{
    // The source is a text range while none is selected. The same error has to come back as the
    // result and as the alert's reason.
    std::int16_t kind = kSpecSourceTextRange;   // no text selection
    EXPECT_EQ(TypeStyleMenuCommand(kCmdTypeStyleBold, &kind), kErrNoTextSelection);
    EXPECT_EQ(Recorded().alerts,
              (std::vector<std::pair<int, int>>{{kAlertSpecRead, kErrNoTextSelection}}));
    EXPECT_TRUE(Recorded().events.empty());

    Recorded().alerts.clear();
    const lc::TypeSpec before = DefaultType();
    kind = kDefaultsKind;
    // The registered table offers no translation for this menu, so the command has to stop before
    // it writes; the snapshot taken above proves it.
    EXPECT_EQ(FontMenuCommand(6401, &kind), kErrServiceMissing);
    EXPECT_TRUE(SameType(DefaultType(), before));
    EXPECT_TRUE(Recorded().events.empty());
}

// The text attribute command: a selection that cannot be read is reported and no dialog runs;
// otherwise the dialog edits the same bytes the copy-out mode gives.
TEST_F(TypeCommandsTest, TextAttributesAreReadBeforeTheDialogRuns)
{
    const ShellServices* registered = nullptr;
    ASSERT_EQ(GetServices(&registered), lc::kNoErr);
    ShellServices shell = *registered;
    // Static so that the captureless dialog lambda can write to it; it keeps its contents if the
    // test is repeated, hence the clear.
    static std::vector<std::uint8_t> edited;
    edited.clear();
    shell.runTextAttrDialog = [](std::uint8_t* attrs) {
        edited.assign(attrs, attrs + kTextAttrSize);
        return std::int16_t{0};
    };
    ASSERT_EQ(RegisterServices(shell), lc::kNoErr);

    EXPECT_EQ(TextAttrDialogCommand(kSpecSourceTextSelection, nullptr, 0), kErrNoTextSelection);
    EXPECT_EQ(Recorded().alerts,
              (std::vector<std::pair<int, int>>{{kAlertSpecRead, kErrNoTextSelection}}));
    EXPECT_TRUE(edited.empty());

    Recorded().alerts.clear();
    std::uint8_t data[kTextAttrSize] = {};
    // Copy-out mode fills `data`, then mode 0 hands the attributes to the dialog stub. Both read
    // the same defaults, so the bytes must agree.
    ASSERT_EQ(TextAttrDialogCommand(kDefaultsKind, data, kTextAttrCopyOut), lc::kNoErr);
    ASSERT_EQ(TextAttrDialogCommand(kDefaultsKind, nullptr, 0), lc::kNoErr);
    EXPECT_EQ(edited, std::vector<std::uint8_t>(data, data + kTextAttrSize));
    EXPECT_EQ(TextAttrDialogCommand(kDefaultsKind, nullptr, 1), lc::kErrRefused);
    EXPECT_TRUE(Recorded().alerts.empty());
}

TEST(AdjustKern, StaysWithinTheKerningRange)
{
    struct Case {
        std::uint16_t command;
        std::int16_t before;
        std::int16_t after;
    };
    // Ids 1308 and 1310 step by 10: 0 becomes -10 and 5 becomes 15. Ids 1309 and 1311 are tried at
    // the limits, where -995 stops at -1000 and 980 at 1000. Id 1312 returns -700 to 0.
    const Case cases[] = {{1308, 0, -10},    {1309, -995, -1000}, {1310, 5, 15},
                          {1311, 980, 1000}, {1311, 1000, 1000},  {1312, -700, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(AdjustKern(c.command, c.before), c.after) << c.command << " " << c.before;
}

// Kerning a range sets or adjusts only its own runs and leaves them merged.
TEST_F(TypeCommandsTest, KernRangeChangesTheRangeOnly)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    StoryStorage* story = nullptr;
    ASSERT_EQ(CreateStory(&ctx, &story), lc::kNoErr);
    lc::TypeSpec type{};
    type.size = 120;
    type.kerning = -995;
    ASSERT_EQ(InsertStoryText(story, -2, 12, "kerning text", reinterpret_cast<const std::uint8_t*>(&type),
                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              lc::kNoErr);
    // Lists the type runs as pairs of length and kerning, passing over empty ones. A needless
    // split or a missed merge shows up as an extra pair.
    const auto kernings = [&] {
        std::vector<std::pair<int, int>> out;
        const HSTORELIST list = story->lists[kSlotTypeSpecs];
        for (std::uint32_t i = 0; i < FSGetListElementCount(list); ++i) {
            lc::TypeSpec run{};
            std::memcpy(&run, FSLockElement(list, static_cast<std::int32_t>(i), 0), sizeof run);
            if (run.runLength > 0)
                out.emplace_back(run.runLength, run.kerning);
        }
        EXPECT_EQ(FSReleaseElement(list), lc::kNoErr);
        return out;
    };
    // Takes four characters from position 2. The run of 12 splits into 2, 4 and 6, and the middle
    // part stops at -1000.
    ASSERT_EQ(KernRange(story, 2, 4, 1309, 0, 0), lc::kNoErr);
    EXPECT_EQ(kernings(), (std::vector<std::pair<int, int>>{{2, -995}, {4, -1000}, {6, -995}}));
    // With 1 as the fifth argument, the last one is the kerning to set. These six characters
    // already have -995, so nothing may change.
    ASSERT_EQ(KernRange(story, 6, 6, 0, 1, -995), lc::kNoErr);
    EXPECT_EQ(kernings(), (std::vector<std::pair<int, int>>{{2, -995}, {4, -1000}, {6, -995}}));
    // The value 2000 is held to 1000. The three runs are then equal and have to merge into one of
    // 12.
    ASSERT_EQ(KernRange(story, 0, 12, 0, 1, 2000), lc::kNoErr);
    EXPECT_EQ(kernings(), (std::vector<std::pair<int, int>>{{12, 1000}}));
    EXPECT_EQ(CloseStoryStorage(story), lc::kNoErr);
}

}  // namespace
