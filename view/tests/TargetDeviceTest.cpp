/*
 * Checks how a publication's target device is chosen, shared, replaced and released. The fixture
 * builds a publication with new font and style lists and quiet service doubles; its tests then
 * take contexts from a use-counted cache, select a target directly, or open one from the
 * publication's settings or a document setup. The last test works on a composed story instead and
 * records what a change of device asks of the edit services. Alerts and marking requests land in
 * function-local statics, which are reset before the calls whose effects are checked.
 */
#include "view/TargetDevice.h"

#include "view/DeviceContexts.h"
#include "view/ViewServices.h"

#include "compose/FontCache.h"
#include "compose/FontList.h"
#include "compose/FontServices.h"
#include "compose/tests/ComposeFixture.h"
#include "platform/win/Gdi.h"
#include "platform/win/Settings.h"
#include "store/DocSetup.h"
#include "store/PageRecords.h"
#include "store/StyleRecord.h"
#include "store/services/EditServices.h"
#include "store/services/ShellServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Pairs of message and reason, in the order raised. The alert double is a lambda without captures,
// so it needs a place with static lifetime to write to; SetUp empties it so that one test's alerts
// don't count in the next.
std::vector<std::pair<std::int16_t, std::int16_t>>& Alerts()
{
    static std::vector<std::pair<std::int16_t, std::int16_t>> alerts;
    return alerts;
}

// strncpy fills the rest of a field with zeros, so a short name leaves nothing of a longer one
// before it. The last byte of each field is not written: a name that fills its field ends properly
// only if that byte is already zero.
void SetTarget(DEFAULTSREC* s, const char* device, const char* driver, const char* port)
{
    std::strncpy(s->targetDevice, device, sizeof s->targetDevice - 1);
    std::strncpy(s->targetDriver, driver, sizeof s->targetDriver - 1);
    std::strncpy(s->targetPort, port, sizeof s->targetPort - 1);
}

class TargetDeviceTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Comes first because the lists made below live in this publication's store.
        ASSERT_EQ(pub.Build(), lc::kNoErr);
        // The process id keeps test processes running at the same time from sharing, or deleting,
        // one another's settings file.
        m_settings = std::string("/tmp/lc-view-test-") + std::to_string(getpid()) + ".settings";
        lc::win::SetSettingsPath(m_settings);
        Alerts().clear();
        ShellServices shell = servicetest::QuietShell();
        shell.errorAlertWithReason = [](std::int16_t message, std::int16_t reason) {
            Alerts().emplace_back(message, reason);
        };
        ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
        ASSERT_EQ(RegisterViewServices(), lc::kNoErr);
        ASSERT_EQ(RegisterFontServices(), lc::kNoErr);
        std::int16_t fonts = -1;
        std::int16_t styles = -1;
        ASSERT_EQ(FSNewList(pub.Store(), kFontListRecordType, &fonts), lc::kNoErr);
        ASSERT_EQ(FSNewList(pub.Store(), kStyleRecordType, &styles), lc::kNoErr);
        CurrentPubChange change;
        change->settings.fontListId = fonts;
        change->settings.styleListId = styles;
    }
    // Runs before the member pub is destroyed, so fonts and the font list are let go while their
    // store still exists. The target's contexts are forgotten before the cache that holds them is
    // destroyed.
    void TearDown() override
    {
        ReleaseAppFonts();
        DestroyFontCaches();
        lc::IgnoreCode(CloseFontList(), "the fixture's store goes");
        ForgetTargetICs();
        DestroyDeviceICCache();
        // The path is reset before the file is removed, so the settings no longer point at it.
        lc::win::SetSettingsPath("");
        std::remove(m_settings.c_str());
    }

    PubFixture pub;
    std::string m_settings;
};

// Printers are information contexts of a driver this system knows by another device name;
// the display driver stands in for one.
constexpr const char* kProof[3] = {"Proof", "DISPLAY", "LPT1:"};

TEST_F(TargetDeviceTest, PublicationsWithOnePrinterShareItsContext)
{
    const HDC first = GetDeviceIC(kProof[0], kProof[1], kProof[2]);
    const HDC second = GetDeviceIC(kProof[0], kProof[1], kProof[2]);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, GetDisplayIC());
    // Two requests with equal names give one handle with two uses, so each needs its own release:
    // 2, then 1, then 0.
    EXPECT_EQ(DeviceICUseCount(first), 2);
    ReleaseDeviceIC(first);
    EXPECT_EQ(DeviceICUseCount(first), 1) << "closing one publication keeps the context";
    // A non-zero answer shows that the handle still works after the first release.
    EXPECT_NE(GetDeviceCaps(first, LOGPIXELSY), 0);
    ReleaseDeviceIC(second);
    EXPECT_EQ(DeviceICUseCount(first), 0);
    // GetDisplayIC was called above and yet no entry is left, so the display's own context is not
    // counted here.
    EXPECT_EQ(DeviceICEntryCount(), 0) << "the last entry goes with its last use";
    EXPECT_EQ(GetDeviceIC("DISPLAY", nullptr, nullptr), GetDisplayIC());
}

TEST_F(TargetDeviceTest, TheCurrentTargetKeepsAUseUntilAnotherIsSelected)
{
    // The selection itself holds the single use. The test never releases it; selecting another
    // target does.
    const HDC proof = SelectTargetIC(kProof[0], kProof[1], kProof[2]);
    ASSERT_NE(proof, 0u);
    EXPECT_EQ(DeviceICUseCount(proof), 1);
    const HDC other = SelectTargetIC("Other", "DISPLAY", "LPT2:");
    ASSERT_NE(other, 0u);
    EXPECT_EQ(DeviceICUseCount(proof), 0) << "the previous target's use went with it";
    EXPECT_EQ(DeviceICUseCount(other), 1);
    std::vector<std::string> reported;
    // The callback captures nothing, so the vector reaches it through the data pointer.
    ForEachOtherDeviceIC(
        nullptr,
        [](const char* device, const char*, const char*, void* data) {
            static_cast<std::vector<std::string>*>(data)->push_back(device);
        },
        &reported);
    EXPECT_TRUE(reported.empty()) << "the current target with a single use is not another's";
}

TEST_F(TargetDeviceTest, AMissingPrinterFallsBackToTheDisplayWithTheNullPort)
{
    {
        CurrentPubChange change;
        SetTarget(&change->settings, "Missing Printer", "PSCRIPT", "LPT1:");
    }
    const HDC ic = OpenTargetIC();
    EXPECT_EQ(ic, GetDisplayIC());
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0], std::make_pair(kAlertTargetPrinter, kReasonTargetPrinter));
    const DEFAULTSREC& s = CurrentPub().settings;
    EXPECT_STREQ(s.targetDevice, "DISPLAY");
    EXPECT_STREQ(s.targetDriver, "DISPLAY");
    EXPECT_STREQ(s.targetPort, "None");
    EXPECT_GT(CountFontRecords(), 0) << "the font list was rebuilt for the display";

    // A NullPort of the profile is taken as it is.
    ASSERT_TRUE(WriteProfileStringA("windows", "NullPort", "Nul:"));
    {
        // The first fallback has overwritten the settings with the display's names, so the missing
        // printer must be set again to take the same path.
        CurrentPubChange change;
        SetTarget(&change->settings, "Missing Printer", "PSCRIPT", "LPT1:");
    }
    OpenTargetIC();
    EXPECT_STREQ(CurrentPub().settings.targetPort, "Nul:");
}

TEST_F(TargetDeviceTest, TheDisplayMeasuresInPixelsAPrinterInTwips)
{
    {
        CurrentPubChange change;
        SetTarget(&change->settings, "DISPLAY", "DISPLAY", "None");
    }
    OpenDisplayDevice();
    ASSERT_NE(GetTargetDevice(), nullptr);
    ASSERT_NE(GetViewDevice(), nullptr);
    const HDC display = GetDisplayIC();
    EXPECT_EQ(GetTargetDevice()->DpiY(), GetDeviceCaps(display, LOGPIXELSY));
    EXPECT_EQ(GetMapMode(GetTargetDevice()->Dc()), MM_TEXT);
    // On the display this word holds the pixels per inch, not the 1440 that a printer target gives
    // in the neighbouring word below.
    EXPECT_EQ(CurrentPub().settings.targetDeviceWord914, GetDeviceCaps(display, LOGPIXELSY));
    EXPECT_TRUE(Alerts().empty());

    DOCSETUP setup{};
    std::strcpy(setup.targetDevice, kProof[0]);
    std::strcpy(setup.targetDriver, kProof[1]);
    std::strcpy(setup.targetPort, kProof[2]);
    ASSERT_EQ(OpenTargetDevice(&setup, 0), lc::kNoErr);
    ASSERT_NE(GetTargetDevice(), nullptr);
    EXPECT_STREQ(GetTargetDevice()->DeviceName(), "Proof");
    // A twip is 1/1440 inch, so a device measured in MM_TWIPS counts 1440 units to the inch
    // whatever its real resolution.
    EXPECT_EQ(GetTargetDevice()->DpiX(), 1440);
    EXPECT_EQ(GetTargetDevice()->DpiY(), 1440);
    EXPECT_EQ(GetMapMode(GetTargetDevice()->Dc()), MM_TWIPS);
    EXPECT_EQ(CurrentPub().settings.targetDeviceWord912, 1440);
    // Opening a printer as target leaves the view on the display.
    EXPECT_STREQ(GetViewDevice()->DeviceName(), "DISPLAY");
}

// What the stories' marking was asked, and what marking a story answers.
struct MarkLog {
    std::vector<std::string> events;
    lc::ErrCode answer = lc::kNoErr;
};

MarkLog& Marks()
{
    static MarkLog log;
    return log;
}

// Lines composed on one device are measured again on another: a new target marks every
// story's whole text for recomposition (the selection's story closed first), and a marking
// that fails is told with alert 8203 and its code while the new device stays.
TEST(TargetDeviceRecomposeTest, ANewTargetMarksEveryStoryForRecomposition)
{
    struct Case {
        lc::ErrCode answer;
        bool alerted;
        const char* what;
    };
    const Case cases[] = {
        {lc::kNoErr, false, "the stories are marked"},
        {6504, true, "a story that cannot be marked is told"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so the second starts with a freshly composed story and not the
        // one already marked.
        ComposeFixture f;
        ASSERT_EQ(f.Build(), lc::kNoErr);
        ASSERT_EQ(f.Append("Composed for the first device.\r"), lc::kNoErr);
        f.AddBlock(0, {1440, 1440, 10080, 14400});
        ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
        // The text must have lines composed before the device changes, or there would be nothing
        // measured on the old one.
        ASSERT_FALSE(f.Lines().empty());
        Marks() = MarkLog{};
        Marks().answer = c.answer;
        // Registered only after composing, so the log starts with what OpenTargetDevice asks for.
        EditServices edit = servicetest::QuietEdit();
        edit.closeSelectionStory = [] { Marks().events.push_back("close selection"); };
        edit.invalOpenStoryRange = [](StoryStorage* storage, std::int32_t position,
                                      std::int32_t length) {
            Marks().events.push_back("mark " + std::to_string(storage->storyId) + " " +
                                     std::to_string(position) + " " + std::to_string(length));
            return Marks().answer;
        };
        ASSERT_EQ(RegisterServices(edit), lc::kNoErr);
        FontFixture::Alerts().clear();

        DOCSETUP setup{};
        std::strcpy(setup.targetDevice, kProof[0]);
        std::strcpy(setup.targetDriver, kProof[1]);
        std::strcpy(setup.targetPort, kProof[2]);
        // Succeeds in both cases: a marking that answers 6504 does not make the opening fail.
        ASSERT_EQ(OpenTargetDevice(&setup, 0), lc::kNoErr);
        // Position 0 and the text's full length: the whole story is marked, not just a part.
        const std::string mark = "mark " + std::to_string(f.StoryId()) + " 0 " +
                                 std::to_string(f.Text().size());
        // Comparing the whole list also checks the order and that nothing is asked twice.
        EXPECT_EQ(Marks().events, (std::vector<std::string>{"close selection", mark}));
        // Searches for the one pair, whatever other alerts were raised. The cast gives the pair
        // the same type as the list's elements, which std::find needs to compare them.
        const bool alerted =
            std::find(FontFixture::Alerts().begin(), FontFixture::Alerts().end(),
                      std::make_pair(kAlertRecompose, static_cast<std::int16_t>(6504))) !=
            FontFixture::Alerts().end();
        EXPECT_EQ(alerted, c.alerted);
        ASSERT_NE(GetTargetDevice(), nullptr);
        EXPECT_STREQ(GetTargetDevice()->DeviceName(), "Proof");

        // The same target again changes no device: nothing is marked.
        Marks().events.clear();
        // Holds after the failed marking too: the device is already the current one, so the
        // marking is not tried again.
        ASSERT_EQ(OpenTargetDevice(&setup, 0), lc::kNoErr);
        EXPECT_TRUE(Marks().events.empty());

        // This test has no fixture to tidy up after it. Dropping the target here lets the next
        // case meet Proof as a new device again.
        ForgetTargetICs();
        DestroyDeviceICCache();
    }
}

}  // namespace
