/*
 * Checks what an output context answers about a job's kind, plate, ruling, resolution and colour
 * management, and how the print device and the default printer behind it are chosen. A context
 * reads its answers from the print record bound to it and, after setup, from the open device and
 * the colour switches. The open device, the current context, the switches and the settings path
 * are shared by the whole process, so the tests put back what they set. The device has to be open
 * before a context is set up with settings for it.
 */
#include "print/OutputContext.h"

#include "print/PrintDevice.h"

#include "platform/win/Settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

// The record comes back by value, so each test alters its own copy of the defaults.
PRINTREC Record()
{
    PRINTREC record;
    DefaultPrintRecord({}, &record);
    return record;
}

TEST(OutputContextTest, ANullContextAnswersAsTheScreen)
{
    // Code that draws may run with no job, so the getters take null and give fixed screen values:
    // ruling 60, scale 1000, and 0xFFFF rather than 0 or 1 where there is no plate to ask about.
    // The setters below must do nothing on null, while the calls that return a code report
    // kErrOutputContext.
    const OUTPUTCTX* none = nullptr;
    EXPECT_EQ(GetOutputKind(none), 0);
    EXPECT_EQ(GetOutputPlateColor(none), -1);
    EXPECT_EQ(IsOutputPlateInk(none), 0xFFFF);
    EXPECT_FLOAT_EQ(GetOutputRuling(none), 60.0f);
    EXPECT_EQ(GetOutputScale(none), 1000);
    EXPECT_EQ(GetOutputCapsText(none), nullptr);
    EXPECT_TRUE(IsCompositeOutput(none));
    EXPECT_TRUE(TestOutputFileFlag80(none));
    EXPECT_TRUE(TestOutputColorFlag200(none));
    EXPECT_FALSE(IsTiledOutput(none) || IsOutputFileMode0(none) || IsOutputColorManaged(none) ||
                 TestOutputCapsFlag800(none) || IsOutputPSVersionAtLeast2016(none));
    std::int16_t x = 0, y = 0;
    EXPECT_EQ(GetOutputResolution(none, &x, &y), kErrOutputContext);
    SetOutputPrintRec(nullptr, nullptr);
    SetOutputPlate(nullptr, kPlateCyan, 0, "85");
    EXPECT_EQ(SetupOutputContext(nullptr, nullptr, nullptr), kErrOutputContext);
    EXPECT_FALSE(IsPrintingNow());
}

TEST(OutputContextTest, ProcessPlatesTakeTheirRulingFromTheScreenSet)
{
    // The ruling is the first run of digits after the first character. ".133.3lpi.2400dpi" stops
    // at the second dot and gives 133, and ".x1200.5lpi" passes over the x and gives 1200.
    // ".20lpi" is raised to 40, and a suffix with no digits left, such as "1lpi" without its first
    // character, falls back to 150.
    struct Case {
        const char* suffix;
        float ruling;
    } cases[] = {
        {".133.3lpi.2400dpi", 133.0f}, {".85lpi", 85.0f}, {".20lpi", 40.0f},
        {". lpi", 150.0f},             {"", 150.0f},      {"1lpi", 150.0f},   // first never read
        {".x1200.5lpi", 1200.0f},
    };
    PRINTREC record = Record();
    record.outputFlags = 0;   // separations
    OUTPUTCTX* ctx = nullptr;
    ASSERT_EQ(InitOutputContext(&ctx), lc::kNoErr);
    SetOutputPrintRec(ctx, &record);
    for (const Case& c : cases) {
        // The whole field is cleared first, so that nothing of a longer suffix stays behind a
        // shorter one.
        std::memset(record.screenSetSuffix, 0, sizeof record.screenSetSuffix);
        std::strcpy(record.screenSetSuffix, c.suffix);
        // The ruling is worked out when the plate is set, so the suffix has to be in the record
        // before this call.
        SetOutputPlate(ctx, kPlateBlack, 0xFFFF, nullptr);
        EXPECT_FLOAT_EQ(GetOutputRuling(ctx), c.ruling) << c.suffix;
        EXPECT_EQ(GetOutputPlateColor(ctx), kPlateBlack);
    }
    // A spot plate: its colour's ruling text, 150 without one; an ink plate gives its index.
    SetOutputPlate(ctx, 17, 0xFFFF, "65");
    EXPECT_FLOAT_EQ(GetOutputRuling(ctx), 65.0f);
    SetOutputPlate(ctx, kPlateInk, 3, nullptr);
    EXPECT_FLOAT_EQ(GetOutputRuling(ctx), 150.0f);
    // For an ink plate the colour answered is the index given with it, here 3, and not kPlateInk
    // itself.
    EXPECT_EQ(GetOutputPlateColor(ctx), 3);
    EXPECT_EQ(IsOutputPlateInk(ctx), 1);
    // Composite output has no plate, whatever is stored.
    record.outputFlags = kOutputComposite;
    EXPECT_EQ(GetOutputPlateColor(ctx), -1);
    EXPECT_EQ(IsOutputPlateInk(ctx), 0xFFFF);
    FreeOutputContext(&ctx);
    EXPECT_EQ(ctx, nullptr);
}

TEST(OutputContextTest, FileAndImageModesAreReadFromTheRecord)
{
    PRINTREC record = Record();
    OUTPUTCTX* ctx = nullptr;
    ASSERT_EQ(InitOutputContext(&ctx), lc::kNoErr);
    // The context keeps hold of this record rather than a copy: the changes made to record below
    // show in the answers without binding it again. The record must therefore outlive its use by
    // the context.
    SetOutputPrintRec(ctx, &record);
    for (std::uint16_t mode : {0, 2, 4, 6}) {
        // The mode shares fileFlags with the to-file bit, and it counts while that bit is set.
        // Exactly one of the four questions is true for each value.
        record.fileFlags = static_cast<std::uint16_t>(kFileToFile | mode);
        EXPECT_EQ(IsOutputFileMode0(ctx), mode == 0);
        EXPECT_EQ(IsOutputFileMode2(ctx), mode == 2);
        EXPECT_EQ(IsOutputFileMode4(ctx), mode == 4);
        EXPECT_EQ(IsOutputFileMode6(ctx), mode == 6);
    }
    record.fileFlags = 0;   // not to a file: no mode at all
    EXPECT_FALSE(IsOutputFileMode0(ctx));
    // The image mode is written through to the bound record, two bits starting at bit 4. The last
    // pass stores 3, which is 0x0030, and the to-file bit and the file mode stay clear.
    for (int mode = 0; mode < 4; ++mode) {
        SetOutputImageMode(ctx, mode);
        EXPECT_EQ(IsOutputImageMode1(ctx), mode == 1);
        EXPECT_EQ(IsOutputImageMode2(ctx), mode == 2);
        EXPECT_EQ(IsOutputImageMode3(ctx), mode == 3);
    }
    EXPECT_EQ(record.fileFlags, 0x0030);
    FreeOutputContext(&ctx);
}

TEST(OutputContextTest, BindingSettingsTakesTheRulingKindAndColourManagement)
{
    // The switches are lambdas without captures, so the value that the test varies has to be
    // static for them to reach it.
    static std::int16_t output = 1;
    static const OutputColourSwitches on{
        [](std::int16_t* v) { *v = output; return lc::kNoErr; },
        [](std::int16_t* v) { *v = 1; return lc::kNoErr; },
        [](std::int16_t* v) { *v = 1; return lc::kNoErr; }};
    // Set again here because a static keeps its value when the test is repeated in one process,
    // and the test ends with 0.
    output = 1;
    SetOutputColourSwitches(&on);
    ASSERT_EQ(OpenPrintDevice(FilePrinter()), lc::kNoErr);
    PRINTREC record = Record();
    std::strcpy(record.defaultRuling, "85.0");
    record.jobFlags |= kJobPostScript;
    record.resolution = 2400;
    PRINTERCAPS caps;
    caps.capFlags = kCapLevel2;
    OUTPUTCTX* ctx = nullptr;
    ASSERT_EQ(InitOutputContext(&ctx), lc::kNoErr);
    ASSERT_EQ(SetupOutputContext(ctx, &record, &caps), lc::kNoErr);
    EXPECT_EQ(GetOutputKind(ctx), kDriverPostScript);
    EXPECT_FLOAT_EQ(GetOutputRuling(ctx), 85.0f);
    EXPECT_TRUE(IsOutputColorManaged(ctx));
    EXPECT_TRUE(TestOutputCapsFlag800(ctx));
    std::int16_t x = 0, y = 0;
    ASSERT_EQ(GetOutputResolution(ctx, &x, &y), lc::kNoErr);
    // With the PostScript bit set the resolution is the record's 2400. Through the driver, further
    // down, the same record gives 300.
    EXPECT_EQ(x, 2400);
    // The PostScript bit clear: the same device is used through its driver.
    record.jobFlags = static_cast<std::uint16_t>(record.jobFlags & ~kJobPostScript);
    record.fileFlags = kFileToFile | 2;   // per-page files are not colour-managed
    std::strcpy(record.defaultRuling, "none");
    ASSERT_EQ(SetupOutputContext(ctx, &record, &caps), lc::kNoErr);
    EXPECT_EQ(GetOutputKind(ctx), kDriverPostScriptThroughDriver);
    EXPECT_FLOAT_EQ(GetOutputRuling(ctx), 85.0f);   // no number: kept
    EXPECT_FALSE(IsOutputColorManaged(ctx));
    ASSERT_EQ(GetOutputResolution(ctx, &x, &y), lc::kNoErr);
    EXPECT_EQ(x, 300);
    // Without settings: kind 1, and the output switch off leaves it unmanaged.
    output = 0;
    ASSERT_EQ(SetupOutputContext(ctx, nullptr, nullptr), lc::kNoErr);
    EXPECT_EQ(GetOutputKind(ctx), kDriverGdi);
    EXPECT_FALSE(IsOutputColorManaged(ctx));
    // Printing counts as under way while a context is current. Freeing that context also ends its
    // being current, which the check after it proves.
    SetCurrentOutputContext(ctx);
    EXPECT_TRUE(IsPrintingNow());
    FreeOutputContext(&ctx);
    EXPECT_FALSE(IsPrintingNow());
    ClosePrintDevice();
    SetOutputColourSwitches(nullptr);
}

TEST(PrintDeviceTest, OnlyTheFilePrinterOpensAndItTakesTheChannel)
{
    // Without an open device there is no kind to determine, both before the first opening and
    // after closing. A refused printer leaves no device behind. The second argument asks for the
    // route through the driver and changes the kind on the same open device.
    std::int16_t kind = 0;
    EXPECT_EQ(DetermineDriverKind(&kind, false), kErrNoPrinterDC);
    PRINTERDEV other{};
    std::strcpy(other.device, "Proof");
    EXPECT_EQ(OpenPrintDevice(other), kErrUnknownPrinter);
    EXPECT_EQ(CurrentPrintDevice(), nullptr);
    ASSERT_EQ(OpenPrintDevice(FilePrinter()), lc::kNoErr);
    ASSERT_EQ(DetermineDriverKind(&kind, false), lc::kNoErr);
    EXPECT_EQ(kind, kDriverPostScript);
    ASSERT_EQ(DetermineDriverKind(&kind, true), lc::kNoErr);
    EXPECT_EQ(kind, kDriverPostScriptThroughDriver);
    ClosePrintDevice();
    EXPECT_EQ(DetermineDriverKind(&kind, false), kErrNoPrinterDC);
}

TEST(PrintDeviceTest, TheDefaultPrinterIsTheOneWinIniNames)
{
    const std::filesystem::path settings =
        std::filesystem::temp_directory_path() / "lc-printdevice-settings";
    // A file left by an earlier run would supply a printer of its own, so it goes before the
    // settings point to it.
    std::filesystem::remove(settings);
    lc::win::SetSettingsPath(settings.string());
    struct Case {
        const char* value;
        const char* device;
        const char* port;
    } cases[] = {
        {"Proof, PSCRIPT5 ,LPT1:", "Proof", "LPT1:"},
        {"Proof,PSCRIPT5", "", ""},    // no port
        {",PSCRIPT5,LPT1:", "", ""},   // no device
        {"", "", ""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteProfileStringA("windows", "device", c.value));
        PRINTERDEV chosen;
        // Filling the structure with 'x' makes the empty answers mean something: an empty device
        // or port, or the zero at the end of driver, can be there only if the call wrote it.
        std::memset(&chosen, 'x', sizeof chosen);
        ChooseDefaultPrinter(&chosen);
        EXPECT_STREQ(chosen.device, c.device) << c.value;
        EXPECT_STREQ(chosen.port, c.port) << c.value;
        EXPECT_EQ(chosen.driver[255], 0);
    }
    lc::win::SetSettingsPath("");
    std::filesystem::remove(settings);
}

}  // namespace
