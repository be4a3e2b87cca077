/*
 * Drives the shell through ENTRYPOINT1 the way a host does, with one FilterRecord and a selector
 * per call, and checks the result code, the record and the message boxes. A fake effect stands
 * behind the shell: its settings choose what the hooks answer, and its counters show which hooks
 * ran. A run goes parameters (when the dialog is wanted), prepare, start, continue, finish, and
 * the parameter block stays in the record between calls. Shell, fake effect and modal responders
 * keep their state outside the fixture, so it is reset before each test.
 */
#include "filters/shell/Shell.h"

#include "filters/shell/RowCache.h"
#include "filters/shell/tests/FakeEffect.h"
#include "filters/shell/tests/FakeSuites.h"
#include "platform/filterhost/FilterInterface.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModalResponder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace lc::shell {
namespace {

using lc::filter::FilterRecord;
using testing::Fake;

// One message box as the shell raised it; the style is kept so that tests can check the icon.
struct Shown {
    std::string text;
    UINT style;
};

// Gives each test an attached shell, a default fake effect and a record that passes the checks at
// prepare. Tests then spoil one thing at a time.
class EntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetShellForTesting();
        testing::ResetFake();
        SetParametersDialogForTesting(nullptr);
        lc::win::ResetModalResponders();
        // Attaching gives the shell its instance, without which the about box cannot be shown.
        ASSERT_EQ(DllEntry(0, lc::filter::kDllProcessAttach, nullptr), 1);
        // Queues four answers, more than a single test here uses; each records its box in shown
        // and presses OK.
        for (int i = 0; i < 4; ++i)
            lc::win::PushModalResponder(lc::win::ModalKind::MessageBox,
                                        [this](const lc::win::ModalCall& call) -> LRESULT {
                                            // A null text becomes an empty string, since a
                                            // std::string must not be built from a null pointer.
                                            shown.push_back({call.text ? call.text : "", call.style});
                                            return IDOK;
                                        });
        record.platformData = &platform;
        // The order is top, left, bottom, right, as the size test below shows.
        record.filterRect = {0, 0, 100, 100};
        record.planes = 3;
        record.imageMode = lc::filter::kFilterModeRgb;
        record.maxSpace = 1000000;
        // Black on white, so the equal-colours check passes by default. The bytes include zeros,
        // hence a copy by length and not by string.
        std::memcpy(record.foreColor, "\x00\x00\x00\x00", 4);
        std::memcpy(record.backColor, "\xff\xff\xff\x00", 4);
    }

    void TearDown() override
    {
        // The queued answers capture this fixture, so leftovers must go before it is destroyed.
        lc::win::ResetModalResponders();
        SetParametersDialogForTesting(nullptr);
    }

    int16_t Call(int16_t selector)
    {
        // A value no test expects, so a call that leaves the result unwritten is noticed.
        int16_t result = 12345;
        ENTRYPOINT1(selector, &record, nullptr, &result);
        return result;
    }

    // Drops the styles so that the boxes can be compared with a plain list of texts.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const Shown& s : shown)
            texts.push_back(s.text);
        return texts;
    }

    lc::filter::PlatformData platform{};
    FilterRecord record{};
    std::vector<Shown> shown;
};

using Strings = std::vector<std::string>;

TEST_F(EntryTest, UnknownSelectorsAreRefusedAndChangeNothing)
{
    for (int16_t selector : {int16_t{6}, int16_t{-1}, int16_t{200}}) {
        // A copy of the whole record, compared byte by byte, catches a write to any field. The
        // null GetFilterRecord below shows that the shell does not even keep the record's address.
        FilterRecord before = record;
        EXPECT_EQ(Call(selector), lc::filter::kFilterErrBadSelector) << selector;
        EXPECT_EQ(std::memcmp(&before, &record, sizeof record), 0) << selector;
    }
    EXPECT_EQ(Fake().initCalls, 0);
    EXPECT_EQ(GetFilterRecord(), nullptr);
}

TEST_F(EntryTest, AboutBeforeAnythingElseRunsNoHook)
{
    // The about call passes an AboutRecord where the other selectors pass a FilterRecord. The
    // shell must not keep it as its filter record, which the null GetFilterRecord checks.
    lc::filter::AboutRecord about{};
    about.platformData = &platform;
    lc::win::PushModalAnswer(lc::win::ModalKind::Dialog, IDOK);
    int16_t result = 12345;
    ENTRYPOINT1(lc::filter::kFilterSelectorAbout, &about, nullptr, &result);
    EXPECT_EQ(result, 0);
    // The queued answer has been used up, which proves that the dialog was really shown.
    EXPECT_EQ(lc::win::PendingModalResponders(lc::win::ModalKind::Dialog), 0u);
    EXPECT_EQ(Fake().initCalls, 0);
    EXPECT_EQ(GetFilterRecord(), nullptr);
    // The init hook runs here for the first time: the about call neither ran it nor marked it as
    // done.
    EXPECT_EQ(Call(lc::filter::kFilterSelectorPrepare), 0);
    EXPECT_EQ(Fake().initCalls, 1);
}

TEST_F(EntryTest, AnAboutBoxThatCannotBeShownAnswersOne)
{
    // Detaching clears the instance, so the about box has nothing to load from and the call
    // answers 1.
    ASSERT_EQ(DllEntry(0, lc::filter::kDllProcessDetach, nullptr), 1);
    EXPECT_EQ(GetInstance(), 0u);
    int16_t result = 12345;
    ENTRYPOINT1(lc::filter::kFilterSelectorAbout, nullptr, nullptr, &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Fake().initCalls, 0);
}

TEST_F(EntryTest, PrepareWithoutABlockCreatesOneWithTheDefaults)
{
    EXPECT_EQ(Call(lc::filter::kFilterSelectorPrepare), 0);
    ParameterData* data = GetParameterData(record.parameters);
    ASSERT_NE(data, nullptr);
    // The values begin kParameterDataOffset bytes into the block; record.parameters itself points
    // to the start of the block.
    EXPECT_EQ(static_cast<uint8_t*>(record.parameters) + kParameterDataOffset,
              reinterpret_cast<uint8_t*>(data));
    EXPECT_EQ(data->parameter[0], 25);
    EXPECT_EQ(data->parameter[1], 10);
    EXPECT_EQ(data->parameter[2], 5);
    EXPECT_EQ(data->path[0], '\0');
    EXPECT_EQ(Fake().valuesAtPrepare[0], 25);
    EXPECT_EQ(Fake().valuesAtPrepare[2], 5);

    // The second prepare must keep this block and read the edited 40 from it, not create a new one
    // with 25. Init still runs once.
    void* block = record.parameters;
    data->parameter[0] = 40;
    EXPECT_EQ(Call(lc::filter::kFilterSelectorPrepare), 0);
    EXPECT_EQ(record.parameters, block);
    EXPECT_EQ(Fake().valuesAtPrepare[0], 40);
    EXPECT_EQ(Fake().initCalls, 1);
    EXPECT_TRUE(shown.empty());
}

// 99 is cut to 50, -5 raised to 0 and -30 raised to -24. The last lower bound is stored as 65512,
// which as a signed 16-bit value is 65512 - 65536 = -24.
TEST_F(EntryTest, StoredValuesOutsideTheirRangesAreClamped)
{
    ASSERT_EQ(Call(lc::filter::kFilterSelectorPrepare), 0);
    ParameterData* data = GetParameterData(record.parameters);
    data->parameter[0] = 99;
    data->parameter[1] = -5;
    data->parameter[2] = -30;  // the range stored as 65512..24 is -24..24
    ASSERT_EQ(Call(lc::filter::kFilterSelectorPrepare), 0);
    EXPECT_EQ(Fake().valuesAtPrepare[0], 50);
    EXPECT_EQ(Fake().valuesAtPrepare[1], 0);
    EXPECT_EQ(Fake().valuesAtPrepare[2], -24);
    EXPECT_EQ(data->parameter[2], -24);  // saved back at prepare
}

TEST_F(EntryTest, ANewBlockHoldsTheTextureAndColourDefaultsButNoPath)
{
    // Set before the first call, because the defaults are written when the block is created.
    Fake().usesTexture = true;
    Fake().usesColor = true;
    ASSERT_EQ(Call(lc::filter::kFilterSelectorParameters), 0);
    ParameterData* data = GetParameterData(record.parameters);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->textureType, 3);
    EXPECT_EQ(data->scaling, 100);
    EXPECT_EQ(data->relief, 4);
    EXPECT_EQ(data->invert, 0);
    EXPECT_EQ(data->lightDirection, 5);
    EXPECT_EQ(data->color[2], 65535);
    EXPECT_EQ(data->path[0], '\0');

    // A reference to the shell's working values, not to the block: edits reach the block when
    // SaveParameters runs.
    TextureSettings& texture = GetCurrentValues().texture;
    std::strcpy(texture.path, "a.tif");
    texture.type = 2;
    SaveParameters(0);
    EXPECT_EQ(data->textureType, 2);
    EXPECT_EQ(data->path[0], '\0');  // only a texture file's path is kept
    // Type 5 is the one whose path is saved; with type 2 above, the path stayed empty although the
    // working values held one.
    texture.type = 5;
    SaveParameters(0);
    EXPECT_STREQ(data->path, "a.tif");

    // A stored path without its terminator is cut, never overrun.
    std::memset(data->path, 'q', sizeof data->path);
    // Every byte of the stored path is now q, with no terminator. Loading must stop at 255
    // characters and end the string itself.
    LoadParameters();
    EXPECT_EQ(std::strlen(texture.path), 255u);
}

TEST_F(EntryTest, NoBlockPossibleShowsTheMemoryMessage)
{
    // Makes the first global allocation fail, so no block can be created. Prepare then shows its
    // own message, answers 1 and never reaches the effect's hook.
    lc::win::GlobalAllocFaults().Arm(1, lc::FaultRepeat::Once);
    EXPECT_EQ(Call(lc::filter::kFilterSelectorPrepare), 1);
    EXPECT_EQ(lc::win::GlobalAllocFaults().Disarm(), 1);
    EXPECT_EQ(record.parameters, nullptr);
    EXPECT_EQ(Texts(), Strings{"no memory"});
    // The mask keeps the icon bits alone, so the box's buttons do not matter to the check.
    EXPECT_EQ(shown[0].style & MB_ICONMASK, MB_ICONSTOP);
    EXPECT_EQ(Fake().prepareCalls, 0);
}

// A selection size with the result and the messages that prepare must give for it.
struct SizeCase {
    int16_t width, height;
    int16_t result;
    Strings texts;
};

// Ten pixels is the least on either side: 9 x 100 and 100 x 9 are refused, 10 x 10 passes.
TEST_F(EntryTest, SelectionsBelowTheMinimumAreRefused)
{
    const SizeCase cases[] = {
        {9, 100, 1, {"selection too small"}},
        {100, 9, 1, {"selection too small"}},
        {10, 10, 0, {}},
    };
    for (const SizeCase& c : cases) {
        shown.clear();
        // The selection starts at row 5, column 7, so sizes must come from differences: 10 x 10 is
        // {5, 7, 15, 17}, and a check on bottom or right alone would fail.
        record.filterRect = {5, 7, static_cast<int16_t>(5 + c.height),
                             static_cast<int16_t>(7 + c.width)};
        EXPECT_EQ(Call(lc::filter::kFilterSelectorPrepare), c.result) << c.width << "x" << c.height;
        EXPECT_EQ(Texts(), c.texts) << c.width << "x" << c.height;
    }
    // Just the accepted case got as far as the effect's hook.
    EXPECT_EQ(Fake().prepareCalls, 1);
    EXPECT_EQ(GetSelectionWidth(), 10);
}

// A wrong mode gives the host an error code and no message box, unlike a selection that is too
// small.
TEST_F(EntryTest, OnlyGreyAndRgbImagesAreAccepted)
{
    for (int16_t mode : {int16_t{0}, int16_t{2}, int16_t{4}, int16_t{9}}) {
        record.imageMode = mode;
        EXPECT_EQ(Call(lc::filter::kFilterSelectorPrepare), lc::filter::kFilterErrBadMode) << mode;
    }
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(Fake().prepareCalls, 0);
    record.imageMode = lc::filter::kFilterModeGrey;
    record.planes = 1;
    EXPECT_EQ(Call(lc::filter::kFilterSelectorPrepare), 0);
}

// Which colours the effect uses, and the host's two colours as three raw bytes each.
struct ColorCase {
    bool usesForeground, usesBackground;
    const char* fore;
    const char* back;
    int16_t result;
    Strings texts;
};

// Refusal needs both colours in use and all three bytes equal. The last case differs by one in the
// third byte, and that is enough to pass.
TEST_F(EntryTest, EqualColoursAreRefusedOnlyWhenBothAreUsed)
{
    const ColorCase cases[] = {
        {true, true, "\x00\x00\x00", "\x00\x00\x00", 1, {"same colours"}},
        {true, false, "\x00\x00\x00", "\x00\x00\x00", 0, {}},
        {false, true, "\x10\x20\x30", "\x10\x20\x30", 0, {}},
        {true, true, "\x00\x00\x00", "\x00\x00\x01", 0, {}},
    };
    for (const ColorCase& c : cases) {
        // Each case starts from a fresh shell and fake effect, so the use flags are set after the
        // reset and before prepare.
        ResetShellForTesting();
        testing::ResetFake();
        shown.clear();
        lc::win::PushModalAnswer(lc::win::ModalKind::MessageBox, IDOK);
        Fake().usesForeground = c.usesForeground;
        Fake().usesBackground = c.usesBackground;
        std::memcpy(record.foreColor, c.fore, 3);
        std::memcpy(record.backColor, c.back, 3);
        EXPECT_EQ(Call(lc::filter::kFilterSelectorPrepare), c.result);
        EXPECT_EQ(Texts(), c.texts);
    }
}

// Each byte moves to the high half and the low half stays zero: 0x12 becomes 0x1200, and 0xff
// becomes 0xFF00, not 0xFFFF.
TEST_F(EntryTest, HostColoursAreWidenedToSixteenBits)
{
    std::memcpy(record.foreColor, "\x12\x34\x56", 3);
    std::memcpy(record.backColor, "\xff\x80\x01", 3);
    ASSERT_EQ(Call(lc::filter::kFilterSelectorPrepare), 0);
    EXPECT_EQ(record.foreground.red, 0x1200);
    EXPECT_EQ(record.foreground.green, 0x3400);
    EXPECT_EQ(record.foreground.blue, 0x5600);
    EXPECT_EQ(record.background.red, 0xFF00);
    EXPECT_EQ(record.background.green, 0x8000);
    EXPECT_EQ(record.background.blue, 0x0100);
}

// The limit itself is allowed: of 1000 bytes, 900 pass and 901 are refused, with an error code and
// no message.
TEST_F(EntryTest, AnEstimateAboveNinetyPercentOfTheSpaceIsRefused)
{
    record.maxSpace = 1000;
    Fake().bufferSpace = 901;
    EXPECT_EQ(Call(lc::filter::kFilterSelectorPrepare), lc::filter::kFilterErrMemory);
    Fake().bufferSpace = 900;
    EXPECT_EQ(Call(lc::filter::kFilterSelectorPrepare), 0);
    EXPECT_TRUE(shown.empty());
}

TEST_F(EntryTest, AHookFailureReachesTheHost)
{
    ASSERT_EQ(Call(lc::filter::kFilterSelectorPrepare), 0);
    Fake().startFails = true;
    EXPECT_EQ(Call(lc::filter::kFilterSelectorStart), lc::filter::kFilterErrMemory);
    // No finish selector was sent: the shell runs the finish hook itself when the start hook
    // fails.
    EXPECT_EQ(Fake().finishCalls, 1);
    // The hook's own code must come back unchanged and without a message.
    Fake().prepareResult = -1;
    EXPECT_EQ(Call(lc::filter::kFilterSelectorPrepare), -1);
    EXPECT_TRUE(shown.empty());
}

TEST_F(EntryTest, StartSetsThePlanesAndRunsTheEffect)
{
    ASSERT_EQ(Call(lc::filter::kFilterSelectorPrepare), 0);
    EXPECT_EQ(Call(lc::filter::kFilterSelectorStart), 0);
    EXPECT_EQ(record.inLoPlane, 0);
    // Planes are numbered from 0, so three planes end at 2.
    EXPECT_EQ(record.inHiPlane, 2);
    EXPECT_EQ(record.outHiPlane, 2);
    EXPECT_EQ(Fake().startCalls, 1);
    EXPECT_EQ(Call(lc::filter::kFilterSelectorContinue), 0);
    EXPECT_EQ(Call(lc::filter::kFilterSelectorFinish), 0);
    EXPECT_EQ(Fake().continueCalls, 1);
    EXPECT_EQ(Fake().finishCalls, 1);
    EXPECT_FALSE(IsPreviewMode());
}

// The dialog functions take no arguments, so they count their calls here; a test that reads the
// count sets it to zero first.
int dialogCalls = 0;
// A nonzero answer means cancel to the shell; OkDialog's 0 lets the run go on.
int16_t CancelDialog()
{
    ++dialogCalls;
    return 1;
}
int16_t OkDialog()
{
    ++dialogCalls;
    return 0;
}

// The parameters call just asks for the dialog; start shows it. A cancel makes start answer 1
// before the effect's hook runs, and the request is used up, so the next prepare and start run
// without a dialog.
TEST_F(EntryTest, CancelInTheDialogGivesOneWithoutAMessage)
{
    dialogCalls = 0;
    SetParametersDialogForTesting(&CancelDialog);
    EXPECT_EQ(Call(lc::filter::kFilterSelectorParameters), 0);
    EXPECT_NE(record.parameters, nullptr);
    EXPECT_EQ(Call(lc::filter::kFilterSelectorPrepare), 0);
    EXPECT_EQ(Call(lc::filter::kFilterSelectorStart), 1);
    EXPECT_EQ(dialogCalls, 1);
    EXPECT_EQ(Fake().startCalls, 0);
    EXPECT_TRUE(shown.empty());
    // The next run without the parameters call does not show it.
    EXPECT_EQ(Call(lc::filter::kFilterSelectorPrepare), 0);
    EXPECT_EQ(Call(lc::filter::kFilterSelectorStart), 0);
    EXPECT_EQ(dialogCalls, 1);
    EXPECT_EQ(Fake().startCalls, 1);
}

// With no function set and no answer queued for a dialog, showing it fails. Start answers 1 as
// after a cancel; the message is what tells the two apart.
TEST_F(EntryTest, ADialogThatCannotBeShownGivesItsMessage)
{
    EXPECT_EQ(Call(lc::filter::kFilterSelectorParameters), 0);
    EXPECT_EQ(Call(lc::filter::kFilterSelectorPrepare), 0);
    EXPECT_EQ(Call(lc::filter::kFilterSelectorStart), 1);
    EXPECT_EQ(Texts(), Strings{"dialog failed"});
    EXPECT_EQ(Fake().startCalls, 0);
}

TEST_F(EntryTest, OkInTheDialogPreparesAgainAndStarts)
{
    dialogCalls = 0;
    SetParametersDialogForTesting(&OkDialog);
    record.haveMask = 1;
    record.filterRect = {0, 0, 20, 30};
    EXPECT_EQ(Call(lc::filter::kFilterSelectorParameters), 0);
    EXPECT_EQ(Call(lc::filter::kFilterSelectorPrepare), 0);
    EXPECT_EQ(Call(lc::filter::kFilterSelectorStart), 0);
    EXPECT_EQ(dialogCalls, 1);
    // Once for the prepare selector and once more inside start, after OK.
    EXPECT_EQ(Fake().prepareCalls, 2);
    EXPECT_EQ(Fake().startCalls, 1);
    // The selection is 20 rows by 30 columns: 30 x 3 planes = 90 bytes a row, and 30 for the
    // one-plane mask.
    EXPECT_EQ(record.inRowBytes, 90);
    EXPECT_EQ(record.outRowBytes, 90);
    EXPECT_EQ(record.maskRowBytes, 30);
}

TEST_F(EntryTest, ScriptedValuesArePinnedAndTheUsedValuesAreRecorded)
{
    testing::FakeSuites suites;
    record.handleProcs = &suites.handleProcs;
    record.descriptorParameters = &suites.parameters;
    using lc::filter::FourCc;
    // Scripted values take the place of the defaults: 40 lies in range, 99 is pinned to 20 and -30
    // to -24. Keys have four characters, so the short one is filled with spaces.
    suites.parameters.descriptor = suites.MakeDescriptor(
        {testing::IntegerValue(FourCc("ImgB"), 40), testing::IntegerValue(FourCc("Grns"), 99),
         testing::IntegerValue(FourCc("Sz  "), -30)});

    ASSERT_EQ(Call(lc::filter::kFilterSelectorPrepare), 0);
    EXPECT_EQ(Fake().valuesAtPrepare[0], 40);
    EXPECT_EQ(Fake().valuesAtPrepare[1], 20);
    EXPECT_EQ(Fake().valuesAtPrepare[2], -24);
    // Prepare leaves the field at 0, so the descriptor found after finish is one the shell has
    // newly written.
    EXPECT_EQ(suites.parameters.descriptor, 0u);
    ASSERT_EQ(suites.pinnedAsks.size(), 3u);
    // The range must reach the host as signed numbers, -24 and not 65512.
    EXPECT_EQ(suites.pinnedAsks[2].min, -24);
    EXPECT_EQ(suites.pinnedAsks[2].max, 24);

    ASSERT_EQ(Call(lc::filter::kFilterSelectorFinish), 0);
    EXPECT_EQ(suites.parameters.recordInfo, 0);
    const std::vector<testing::FakeValue>* written = suites.Descriptor(suites.parameters.descriptor);
    ASSERT_NE(written, nullptr);
    ASSERT_EQ(written->size(), 3u);
    EXPECT_EQ((*written)[0].key, FourCc("ImgB"));
    EXPECT_EQ((*written)[0].integer, 40);
    // The record holds the value the effect used, not the -30 that the script asked for.
    EXPECT_EQ((*written)[2].integer, -24);
}

TEST_F(EntryTest, AHostThatCannotOpenTheDescriptorGivesMemoryError)
{
    testing::FakeSuites suites;
    record.handleProcs = &suites.handleProcs;
    record.descriptorParameters = &suites.parameters;
    // The descriptor is empty but present, so the shell tries to open it; a failed open ends
    // prepare instead of falling back to the defaults.
    suites.parameters.descriptor = suites.MakeDescriptor({});
    suites.failOpenRead = true;
    EXPECT_EQ(Call(lc::filter::kFilterSelectorPrepare), lc::filter::kFilterErrMemory);
}

// The host callbacks carry no context argument, so their answer and their log live at namespace
// scope.
uint8_t abortAnswer = 0;
uint8_t AbortProc() { return abortAnswer; }
std::vector<std::pair<int32_t, int32_t>> progressCalls;
void ProgressProc(int32_t done, int32_t total) { progressCalls.emplace_back(done, total); }

TEST_F(EntryTest, ProgressReachesTheHostOnlyInRealRuns)
{
    record.abortProc = &AbortProc;
    record.progressProc = &ProgressProc;
    progressCalls.clear();
    abortAnswer = 0;
    ASSERT_EQ(Call(lc::filter::kFilterSelectorPrepare), 0);
    ResetProgress(50);
    AdvanceRowProgress();
    EXPECT_EQ(ReportProgress(), 0);
    EXPECT_EQ(progressCalls, (std::vector<std::pair<int32_t, int32_t>>{{1, 50}}));
    // When the host asks to abort, ReportProgress answers 1 and sends no progress; the log still
    // has one entry at the end.
    abortAnswer = 1;
    EXPECT_EQ(ReportProgress(), 1);
    // In preview mode the host is left alone: the answer is 0 although the abort callback would
    // still say 1.
    SetPreviewMode(true);
    EXPECT_EQ(ReportProgress(), 0);
    EXPECT_EQ(progressCalls.size(), 1u);
    SetPreviewMode(false);
}

TEST_F(EntryTest, ProgressStepsSpreadOverTheRows)
{
    ResetProgress(10);
    BeginProgressSteps(3, 10);
    std::vector<int32_t> done;
    for (int i = 0; i < 3; ++i) {
        AdvanceProgressSteps();
        done.push_back(GetProgressDone());
    }
    // Ten rows do not divide by three. The counts match i x 10 / 3 truncated, so the last step
    // lands exactly on the total.
    EXPECT_EQ(done, (std::vector<int32_t>{3, 6, 10}));
    int32_t d = -1, total = -1;
    ComputeProgressTotal(120, 3, &d, &total);
    EXPECT_EQ(d, 0);
    // 120 rows times 3 passes; the -1 start values show that both outputs are written.
    EXPECT_EQ(total, 360);
}

// A code without a string gives 0 and no box. Otherwise the answer is the string's number, as with
// code 6 and 306; codes 22 and -108 share string 300.
TEST_F(EntryTest, MessagesOfCodesWithoutAStringShowNothing)
{
    EXPECT_EQ(ShowErrorMessage(1), 0);
    EXPECT_EQ(ShowErrorMessage(0), 0);
    EXPECT_EQ(ShowErrorMessage(13), 0);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(ShowErrorMessage(6), 306);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "settings not updated");
    EXPECT_EQ(shown[0].style & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_EQ(ErrorMessageString(22), 300);
    EXPECT_EQ(ErrorMessageString(-108), 300);
}

// The instance is nonzero because SetUp attached the shell; the three flags describe the system
// the shell believes it runs on.
TEST_F(EntryTest, TheSystemIsOfTheNewShell)
{
    const OsFlags os = GetOsFlags();
    EXPECT_FALSE(os.old32BitSubsystem);
    EXPECT_FALSE(os.family95);
    EXPECT_TRUE(os.newShell);
    EXPECT_NE(GetInstance(), 0u);
}

}  // namespace
}  // namespace lc::shell
