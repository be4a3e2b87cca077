/*
 * Exercises the engine through its public calls and judges its colours by two outside programs:
 * the colour library's command-line calculator for conversions and Ghostscript for PostScript
 * text. A shared fixture opens a session, makes settings and selects them, in that order, because
 * entries and handles are looked up in the selected settings. The conversion tests then create an
 * entry, take a handle of it and convert through that handle. The others check exact rules: how
 * ids, handles and settings live and end together, what a flattened block must hold, and which
 * code answers a bad argument.
 */
#include "platform/colorengine/ColorEngine.h"

#include "platform/colorengine/tests/Transicc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using lc::cmstest::Transicc;

// Gives each test a session of its own, so entry ids start again. The fixture is the one holder of
// the settings made in SetUp. A test may dispose of them or replace the session, as long as
// `session` is open when TearDown closes it.
class ColorEngineTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(CEOpenSession(&session), lc::kNoErr);
        ASSERT_EQ(CENewSettings(session, &settings), lc::kNoErr);
        ASSERT_EQ(CESelectSettings(session, settings), lc::kNoErr);
    }
    void TearDown() override { EXPECT_EQ(CECloseSession(session), lc::kNoErr); }

    // Makes a new entry and answers its handle, with one reference that tests need not give back,
    // as closing the session disposes of its handles. The checks are EXPECT because ASSERT returns
    // without a value and cannot stand in a function that answers one.
    HCMSCOLOR Handle(std::uint16_t model, std::uint16_t kind)
    {
        std::int32_t entry = 0;
        EXPECT_EQ(CECreateEntry(session, model, 2, &entry), lc::kNoErr);
        HCMSCOLOR handle = 0;
        EXPECT_EQ(CEGetColorHandle(session, entry, model, kind, &handle), lc::kNoErr);
        return handle;
    }

    std::vector<std::uint8_t> Flatten(HCMSSETTINGS which)
    {
        std::uint32_t size = 0;
        EXPECT_EQ(CEFlattenSettings(session, which, nullptr, 0, &size), lc::kNoErr);
        std::vector<std::uint8_t> block(size);
        EXPECT_EQ(CEFlattenSettings(session, which, block.data(), size, &size), lc::kNoErr);
        return block;
    }

    HCMSSESSION session = 0;
    HCMSSETTINGS settings = 0;
};

// Each byte within 1 of the reference.
void ExpectNear(const std::uint8_t* got, const std::array<double, 3>& want, const std::string& what)
{
    // The reference is not rounded, so a byte of 120 passes against 119.0 to 121.0 and fails
    // against 118.9. The int{} prints a number where a byte would print as a character.
    for (int i = 0; i < 3; ++i)
        EXPECT_LE(std::fabs(got[i] - want[i]), 1.0)
            << what << " channel " << i << ": " << int{got[i]} << " against " << want[i];
}

TEST_F(ColorEngineTest, ConversionsAgreeWithTheLibrarysCalculator)
{
    ASSERT_TRUE(lc::cmstest::HaveTransicc()) << "liblcms2-utils is not installed (scripts/setup)";
    const std::string cmykProfile = CEDefaultCmykProfilePath();
    const HCMSCOLOR cmykToScreen = Handle(kCmsModelCmyk, kCmsHandleScreen);
    const HCMSCOLOR rgbToScreen = Handle(kCmsModelRgb, kCmsHandleScreen);
    const HCMSCOLOR labToScreen = Handle(kCmsModelLab, kCmsHandleScreen);

    // CMYK definitions on the screen.
    const std::vector<std::vector<std::uint16_t>> cmyk = {
        {65535, 0, 0, 0}, {0, 65535, 0, 0}, {0, 0, 65535, 0}, {0, 0, 0, 65535},
        {32768, 16384, 0, 8192}, {0, 0, 0, 0}, {65535, 65535, 65535, 65535}};
    std::vector<std::vector<double>> percent;
    for (const auto& c : cmyk)
        percent.push_back({c[0] / 655.35, c[1] / 655.35, c[2] / 655.35, c[3] / 655.35});
    const auto cmykRgb = Transicc(cmykProfile, "*sRGB", percent);
    // Has to end the test on a mismatch: the loop below uses one index for both lists and would
    // read past a shorter answer.
    ASSERT_EQ(cmykRgb.size(), cmyk.size());
    for (std::size_t i = 0; i < cmyk.size(); ++i) {
        std::uint8_t rgb[3] = {};
        ASSERT_EQ(CEConvert(cmykToScreen, kCmsSpaceCmyk, cmyk[i].data(), kCmsSpaceRgb, rgb),
                  lc::kNoErr);
        ExpectNear(rgb, cmykRgb[i], "CMYK " + std::to_string(i));
    }

    // L*a*b* definitions (bytes: L 0-255, a and b with 128 neutral) on the screen, inside the
    // screen's gamut (outside it the two clip differently).
    const std::vector<std::vector<std::uint8_t>> lab = {
        {255, 128, 128}, {128, 128, 128}, {140, 200, 160}, {200, 110, 150}, {60, 150, 100}};
    // The calculator takes L as 0-100 and a and b as signed numbers: {140, 200, 160} becomes about
    // 54.9, 72, 32.
    std::vector<std::vector<double>> labUnits;
    for (const auto& l : lab)
        labUnits.push_back({l[0] * 100.0 / 255.0, l[1] - 128.0, l[2] - 128.0});
    const auto labRgb = Transicc("*Lab", "*sRGB", labUnits);
    ASSERT_EQ(labRgb.size(), lab.size());
    for (std::size_t i = 0; i < lab.size(); ++i) {
        std::uint8_t rgb[3] = {};
        ASSERT_EQ(CEConvert(labToScreen, kCmsSpaceLab, lab[i].data(), kCmsSpaceRgb, rgb),
                  lc::kNoErr);
        ExpectNear(rgb, labRgb[i], "L*a*b* " + std::to_string(i));
    }

    // RGB definitions in L*a*b* and in the output's CMYK.
    const HCMSCOLOR rgbToLab = Handle(kCmsModelRgb, kCmsHandleLab);
    const HCMSCOLOR rgbToOutput = Handle(kCmsModelRgb, kCmsHandleOutput);
    const std::vector<std::vector<std::uint8_t>> rgb = {
        {255, 0, 0}, {0, 128, 255}, {200, 200, 40}, {255, 255, 255}, {10, 20, 30}};
    std::vector<std::vector<double>> rgbUnits;
    for (const auto& c : rgb)
        rgbUnits.push_back({double(c[0]), double(c[1]), double(c[2])});
    const auto rgbLab = Transicc("*sRGB", "*Lab", rgbUnits);
    ASSERT_EQ(rgbLab.size(), rgb.size());
    const auto rgbCmyk = Transicc("*sRGB", cmykProfile, rgbUnits);
    ASSERT_EQ(rgbCmyk.size(), rgb.size());
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        std::uint8_t got[3] = {};
        ASSERT_EQ(CEConvert(rgbToLab, kCmsSpaceRgb, rgb[i].data(), kCmsSpaceLab, got), lc::kNoErr);
        // Brings the calculator's units to the engine's bytes: white, L 100 with a and b 0,
        // becomes 255, 128, 128.
        const std::array<double, 3> encoded = {rgbLab[i][0] * 2.55, rgbLab[i][1] + 128.0,
                                               rgbLab[i][2] + 128.0};
        ExpectNear(got, encoded, "RGB in L*a*b* " + std::to_string(i));
        std::uint16_t sep[4] = {};
        ASSERT_EQ(CEConvert(rgbToOutput, kCmsSpaceRgb, rgb[i].data(), kCmsSpaceCmyk, sep),
                  lc::kNoErr);
        // Compared in percent of full ink, so 0.5 allows a difference of about 328 in the engine's
        // 0-65535 values.
        for (int c = 0; c < 3; ++c)   // transicc prints three of the four inks on one line
            EXPECT_LE(std::fabs(sep[c] / 655.35 - rgbCmyk[i][c]), 0.5)
                << "RGB " << i << " ink " << c;
    }
    EXPECT_EQ(CEReleaseColorHandle(rgbToScreen), lc::kNoErr);
}

// New settings use the perceptual intent, which measures white relative to the paper. No ink is
// therefore L 100 with a and b 0, encoded as 255, 128, 128, whatever tint the profile gives its
// paper.
TEST_F(ColorEngineTest, UnprintedPaperIsWhiteInLab)
{
    const HCMSCOLOR toLab = Handle(kCmsModelCmyk, kCmsHandleLab);
    const std::uint16_t paper[4] = {0, 0, 0, 0};
    std::uint8_t lab[3] = {};
    ASSERT_EQ(CEConvert(toLab, kCmsSpaceCmyk, paper, kCmsSpaceLab, lab), lc::kNoErr);
    EXPECT_EQ(lab[0], 255);
    EXPECT_EQ(lab[1], 128);
    EXPECT_EQ(lab[2], 128);
}

// An ink adds amount x value / 65535 to each channel. Cyan gives 65535 x 65535 / 65535 = 65535,
// the spot ink 32768 x 65535 / 65535 = 32768 to both magenta and yellow.
TEST_F(ColorEngineTest, InkSetsCombineTheirInksProcessValues)
{
    const HCMSCOLOR mix = Handle(kCmsModelInkMix, kCmsHandleOutput);
    const HCMSCOLOR screen = Handle(kCmsModelInkMix, kCmsHandleScreen);
    // Full cyan and half of a spot ink that prints as magenta and yellow.
    const CmsInk inks[2] = {{65535, {65535, 0, 0, 0}}, {32768, {0, 65535, 65535, 0}}};
    std::uint16_t cmyk[4] = {};
    ASSERT_EQ(CEConvert(mix, kCmsSpaceInks2, inks, kCmsSpaceCmyk, cmyk), lc::kNoErr);
    EXPECT_EQ(cmyk[0], 65535);
    EXPECT_EQ(cmyk[1], 32768);
    EXPECT_EQ(cmyk[2], 32768);
    EXPECT_EQ(cmyk[3], 0);
    // Three full inks over one channel stop at full.
    const CmsInk over[3] = {{65535, {0, 0, 0, 40000}}, {65535, {0, 0, 0, 40000}},
                            {65535, {0, 0, 0, 40000}}};
    // The space number alone tells the engine how many CmsInk to read: 12 means three. The sum is
    // 3 x 40000 = 120000, which would wrap to 54464 if it were kept in 16 bits.
    ASSERT_EQ(CEConvert(mix, kCmsSpaceInks2 + 1, over, kCmsSpaceCmyk, cmyk), lc::kNoErr);
    EXPECT_EQ(cmyk[3], 65535);
    // On the screen an ink set is the CMYK it combines to.
    const std::uint16_t same[4] = {65535, 32768, 32768, 0};
    std::uint8_t viaInks[3] = {};
    std::uint8_t viaCmyk[3] = {};
    ASSERT_EQ(CEConvert(screen, kCmsSpaceInks2, inks, kCmsSpaceRgb, viaInks), lc::kNoErr);
    ASSERT_EQ(CEConvert(screen, kCmsSpaceCmyk, same, kCmsSpaceRgb, viaCmyk), lc::kNoErr);
    EXPECT_EQ(std::memcmp(viaInks, viaCmyk, 3), 0);
}

// A publication's flattened settings carry the id counter: read again in a later session
// (where other settings already hand out low ids), its colours' old ids are unknown, so each
// gets a new entry of its own model, and new ids lie above every id the block was saved with.
TEST_F(ColorEngineTest, EntryIdsNeverRepeatAcrossSessions)
{
    std::int32_t ids[3] = {};
    ASSERT_EQ(CECreateEntry(session, kCmsModelCmyk, 2, &ids[0]), lc::kNoErr);
    ASSERT_EQ(CECreateEntry(session, kCmsModelRgb, 2, &ids[1]), lc::kNoErr);
    ASSERT_EQ(CECreateEntry(session, kCmsModelLab, 2, &ids[2]), lc::kNoErr);
    const std::vector<std::uint8_t> saved = Flatten(settings);
    // Closing ends the settings too, so the member `settings` is stale from here on and only the
    // bytes in `saved` survive. `session` is filled again below, so TearDown closes the second
    // session.
    ASSERT_EQ(CECloseSession(session), lc::kNoErr);

    ASSERT_EQ(CEOpenSession(&session), lc::kNoErr);
    HCMSSETTINGS other = 0;
    ASSERT_EQ(CENewSettings(session, &other), lc::kNoErr);
    ASSERT_EQ(CESelectSettings(session, other), lc::kNoErr);
    std::int32_t otherId = 0;
    // This L*a*b* entry has the same id as the first colour above. The loop below asks for L*a*b*
    // handles, so it would find this entry if the look-up reached beyond the selected settings.
    ASSERT_EQ(CECreateEntry(session, kCmsModelLab, 2, &otherId), lc::kNoErr);
    EXPECT_EQ(otherId, ids[0]) << "a fresh session starts its counter again";

    HCMSSETTINGS reopened = 0;
    ASSERT_EQ(CELoadSettings(session, saved.data(), static_cast<std::uint32_t>(saved.size()),
                             &reopened),
              lc::kNoErr);
    ASSERT_EQ(CESelectSettings(session, reopened), lc::kNoErr);
    for (std::int32_t id : ids) {
        HCMSCOLOR handle = 0;
        EXPECT_EQ(CEGetColorHandle(session, id, kCmsModelLab, kCmsHandleScreen, &handle),
                  kErrCmsUnknownEntry);
        EXPECT_EQ(handle, 0u);
    }
    std::int32_t fresh = 0;
    ASSERT_EQ(CECreateEntry(session, kCmsModelCmyk, 2, &fresh), lc::kNoErr);
    // If loading did not raise the counter, the session would go on from `otherId` and could hand
    // out an id that the saved colours still carry.
    EXPECT_GT(fresh, ids[2]);
    // The other settings' next id is above it too: the counter is the session's.
    ASSERT_EQ(CESelectSettings(session, other), lc::kNoErr);
    std::int32_t next = 0;
    ASSERT_EQ(CECreateEntry(session, kCmsModelCmyk, 2, &next), lc::kNoErr);
    EXPECT_GT(next, fresh);
    // An id whose entry has another model is unknown as well.
    HCMSCOLOR handle = 0;
    // The settings that made `next` are still selected, so the id itself is known and only the
    // model differs.
    EXPECT_EQ(CEGetColorHandle(session, next, kCmsModelRgb, kCmsHandleScreen, &handle),
              kErrCmsUnknownEntry);
}

TEST_F(ColorEngineTest, HandlesAreCachedAndGoWithTheirSettings)
{
    std::int32_t entry = 0;
    ASSERT_EQ(CECreateEntry(session, kCmsModelCmyk, 2, &entry), lc::kNoErr);
    HCMSCOLOR first = 0;
    HCMSCOLOR again = 0;
    ASSERT_EQ(CEGetColorHandle(session, entry, kCmsModelCmyk, kCmsHandleScreen, &first), lc::kNoErr);
    ASSERT_EQ(CEReleaseColorHandle(first), lc::kNoErr);
    ASSERT_EQ(CEGetColorHandle(session, entry, kCmsModelCmyk, kCmsHandleScreen, &again), lc::kNoErr);
    // `first` was released before the second request, so an equal handle shows that the entry
    // keeps it cached without a holder.
    EXPECT_EQ(first, again);
    std::uint16_t colorClass = 0;
    HCMSCOLOR output = 0;
    ASSERT_EQ(CEGetColorHandle(session, entry, kCmsModelCmyk, kCmsHandleOutput, &output), lc::kNoErr);
    ASSERT_EQ(CEHandleClass(output, &colorClass), lc::kNoErr);
    EXPECT_EQ(colorClass, kCmsClassCmyk);

    // The fixture is the only holder, so this one call ends the settings, although `again` and
    // `output` still count as references: a reference does not keep a handle alive beyond its
    // settings.
    ASSERT_EQ(CEDisposeSettings(session, settings), lc::kNoErr);
    const std::uint16_t cyan[4] = {65535, 0, 0, 0};
    std::uint8_t rgb[3] = {};
    EXPECT_EQ(CEConvert(first, kCmsSpaceCmyk, cyan, kCmsSpaceRgb, rgb), lc::kErrBadHandle);
    EXPECT_EQ(CESelectedSettings(session), 0u);
    EXPECT_EQ(CECreateEntry(session, kCmsModelCmyk, 2, &entry), kErrCmsNoSettings);
}

// Intent and management are moved off their defaults, so a load that fell back to defaults would
// flatten to a different block. No entry is made in between, so the id counter is the same in both
// blocks and they can be compared whole.
TEST_F(ColorEngineTest, FlattenedSettingsRoundTrip)
{
    ASSERT_EQ(CESetIntent(session, settings, kCmsIntentRelative), lc::kNoErr);
    ASSERT_EQ(CESetState(session, 0), lc::kNoErr);
    ASSERT_EQ(CESetCmykProfile(session, settings, CEDefaultCmykProfilePath()), lc::kNoErr);
    const std::vector<std::uint8_t> block = Flatten(settings);
    HCMSSETTINGS copy = 0;
    ASSERT_EQ(CELoadSettings(session, block.data(), static_cast<std::uint32_t>(block.size()), &copy),
              lc::kNoErr);
    EXPECT_EQ(Flatten(copy), block);
    ASSERT_EQ(CESelectSettings(session, copy), lc::kNoErr);
    std::int16_t on = 1;
    ASSERT_EQ(CEGetState(session, &on), lc::kNoErr);
    EXPECT_EQ(on, 0);
}

// Blocks that cannot be read: a clear code, no settings made and the id counter unchanged.
TEST_F(ColorEngineTest, DamagedSettingsAreRefusedAndChangeNothing)
{
    // Naming the profile puts a path into the block from byte 16 on. The cases below need it: one
    // cuts off its last byte and one puts a NUL at byte 20.
    ASSERT_EQ(CESetCmykProfile(session, settings, "/usr/share/color/icc/ghostscript/default_cmyk.icc"),
              lc::kNoErr);
    const std::vector<std::uint8_t> good = Flatten(settings);
    ASSERT_GT(good.size(), 16u);
    // Changes one byte in a copy of the good block. The cases use offset 0 for the block's mark, 4
    // for the version, 6 for the intent, 8 for the management switch and 12 to 15 for the next id.
    const auto with = [&](std::size_t at, std::uint8_t value) {
        std::vector<std::uint8_t> b = good;
        b[at] = value;
        return b;
    };
    // Builds a block that is well formed apart from the profile it names, so only the profile can
    // be the reason to refuse it. The path's length goes into byte 10 alone, with byte 11 fixed at
    // 0, so a path must be shorter than 256 bytes.
    const auto pathTo = [](const std::string& path) {
        std::vector<std::uint8_t> b(16 + path.size());
        const std::uint8_t header[16] = {'L', 'C', 'C', 'E', 1, 0, 0, 0, 1, 0,
                                         static_cast<std::uint8_t>(path.size()), 0, 1, 0, 0, 0};
        std::memcpy(b.data(), header, sizeof header);
        std::memcpy(b.data() + 16, path.data(), path.size());
        return b;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> block;
        lc::ErrCode code;
    };
    // The expected code separates two stages: bytes that break the format are damaged settings,
    // while a well-formed block with an unusable profile is a profile error. Intent 4 is one past
    // the last intent, 3. /dev/zero opens but never ends, so reading it to its end would hang.
    const std::vector<Case> cases = {
        {"empty", {}, kErrCmsSettingsDamaged},
        {"cut inside the header", std::vector<std::uint8_t>(good.begin(), good.begin() + 15),
         kErrCmsSettingsDamaged},
        {"cut inside the path", std::vector<std::uint8_t>(good.begin(), good.end() - 1),
         kErrCmsSettingsDamaged},
        {"a byte too many", [&] { auto b = good; b.push_back('x'); return b; }(),
         kErrCmsSettingsDamaged},
        {"another kind of block", with(0, 'X'), kErrCmsSettingsDamaged},
        {"a later version", with(4, 2), kErrCmsSettingsDamaged},
        {"no such intent", with(6, 4), kErrCmsSettingsDamaged},
        {"management neither on nor off", with(8, 2), kErrCmsSettingsDamaged},
        {"no next id", [&] { auto b = with(12, 0); b[13] = b[14] = b[15] = 0; return b; }(),
         kErrCmsSettingsDamaged},
        {"a NUL in the path", with(20, 0), kErrCmsSettingsDamaged},
        {"a folder for a profile", pathTo("/usr/share/color/icc"), kErrCmsProfile},
        {"a device for a profile", pathTo("/dev/zero"), kErrCmsProfile},
        {"a missing profile", pathTo("/nonexistent/cmyk.icc"), kErrCmsProfile},
        {"an RGB profile", pathTo("/usr/share/color/icc/ghostscript/srgb.icc"), kErrCmsProfile},
        {"not a profile at all", pathTo("/etc/passwd"), kErrCmsProfile},
    };
    for (const Case& c : cases) {
        // Starts at a value other than 0, so the check below passes only if the refusing call
        // itself writes 0.
        HCMSSETTINGS made = 123;
        EXPECT_EQ(CELoadSettings(session, c.block.data(), static_cast<std::uint32_t>(c.block.size()),
                                 &made),
                  c.code)
            << c.what;
        EXPECT_EQ(made, 0u) << c.what;
    }
    std::int32_t id = 0;
    ASSERT_EQ(CECreateEntry(session, kCmsModelCmyk, 2, &id), lc::kNoErr);
    EXPECT_EQ(id, 1) << "no damaged block raised the counter";
    EXPECT_EQ(CESelectedSettings(session), settings);
}

TEST_F(ColorEngineTest, UnknownModelsSpacesAndKindsAreRefused)
{
    std::int32_t id = 0;
    EXPECT_EQ(CECreateEntry(session, 0, 2, &id), kErrCmsUnknownModel);
    EXPECT_EQ(CECreateEntry(session, 5, 2, &id), kErrCmsUnknownModel);
    ASSERT_EQ(CECreateEntry(session, kCmsModelCmyk, 2, &id), lc::kNoErr);
    HCMSCOLOR handle = 0;
    EXPECT_EQ(CEGetColorHandle(session, id, kCmsModelCmyk, 5, &handle), kErrCmsUnknownModel);
    ASSERT_EQ(CEGetColorHandle(session, id, kCmsModelCmyk, kCmsHandleScreen, &handle), lc::kNoErr);
    const std::uint16_t values[4] = {1, 2, 3, 4};
    std::uint8_t out[8] = {};
    // These are gaps and ends of the list: 4 lies between RGB (3) and CMYK (7), 9 and 10 between
    // L*a*b* (8) and the ink sets, and 18 just past eight inks (17).
    for (std::uint16_t space : {0, 4, 9, 10, 18, 0xFFFF})
        EXPECT_EQ(CEConvert(handle, space, values, kCmsSpaceRgb, out), kErrCmsUnknownModel) << space;
    // An ink set is accepted as a source but not as a target: many mixes of inks combine to the
    // same CMYK, so there is no single way back.
    EXPECT_EQ(CEConvert(handle, kCmsSpaceCmyk, values, kCmsSpaceInks2, out), kErrCmsUnknownModel);
    EXPECT_EQ(CEConvert(0, kCmsSpaceCmyk, values, kCmsSpaceRgb, out), lc::kErrBadHandle);
}

}  // namespace

namespace {

// The colour of a 1 x 1 page that Ghostscript paints with `program`, as RGB bytes; empty when
// gs fails.
std::vector<std::uint8_t> RenderPixel(const std::string& program)
{
    const std::string path = testing::TempDir() + "ce_ps_" + std::to_string(::getpid()) + ".ps";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(program.data(), 1, program.size(), f);
        std::fclose(f);
    }
    // At 72 dots an inch a PostScript unit is one pixel, so filling the unit square covers the
    // whole page. -q keeps start-up messages out of the picture data, which arrives on standard
    // output.
    const std::string command =
        "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -g1x1 -r72 -sOutputFile=- " + path +
        " 2>/dev/null";
    std::vector<std::uint8_t> out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        std::uint8_t buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
            out.insert(out.end(), buffer, buffer + got);
        // gs may write something before it fails, so the exit status decides, not the amount of
        // output.
        if (::pclose(p) != 0)
            out.clear();
    }
    std::remove(path.c_str());
    if (out.size() < 3)
        return {};
    // A raw PPM is a text header followed by the pixels, so the last three bytes are the single
    // pixel and the header needs no parsing.
    return {out.end() - 3, out.end()};
}

}  // namespace

// The colour spaces and rendering dictionary the engine writes render in a PostScript
// interpreter as the engine converts: mid grey in L*a*b* and in sRGB, and a strong red.
TEST_F(ColorEngineTest, PostScriptColourSpacesRenderAsTheEngineConverts)
{
    struct Case {
        std::uint16_t model, kind;
        const char* values;
        std::array<double, 3> want;
    };
    // 0.50196 is 128 / 255, a neutral a or b. L 50 is about 119 in sRGB, whereas 0.5 given
    // directly as sRGB is 0.5 x 255, about 128, so the two greys also show which space was
    // written.
    const Case cases[] = {
        // L*a*b* 50 0 0 as the space takes it: L / 100, (a + 128) / 255, (b + 128) / 255.
        {kCmsModelLab, kCmsHandleLab, "0.5 0.50196 0.50196", {119, 119, 119}},
        {kCmsModelRgb, kCmsHandleLab, "0.5 0.50196 0.50196", {119, 119, 119}},  // kind 4: L*a*b*
        {kCmsModelRgb, kCmsHandleScreen, "0.5 0.5 0.5", {128, 128, 128}},
        {kCmsModelRgb, kCmsHandleScreen, "1 0 0", {255, 0, 0}},
    };
    for (const Case& c : cases) {
        const HCMSCOLOR handle = Handle(c.model, c.kind);
        std::string csa, crd;
        ASSERT_EQ(CEGetPostScriptCSA(handle, &csa), lc::kNoErr);
        ASSERT_EQ(CEGetPostScriptCRD(handle, &crd), lc::kNoErr);
        EXPECT_NE(csa.find("/CIEBased"), std::string::npos) << csa.substr(0, 80);
        EXPECT_NE(crd.find("/ColorRenderingType"), std::string::npos) << crd.substr(0, 80);
        const std::vector<std::uint8_t> pixel = RenderPixel(
            csa + " setcolorspace " + c.values + " setcolor 0 0 1 1 rectfill showpage\n");
        ASSERT_EQ(pixel.size(), 3u) << "gs refused the colour space of " << c.values;
        // Ghostscript works the colour out for itself from the array, so the margin is 12 levels
        // and not the 1 of ExpectNear.
        for (int i = 0; i < 3; ++i)
            EXPECT_LE(std::fabs(pixel[i] - c.want[i]), 12.0)
                << c.values << " channel " << i << ": " << int{pixel[i]};
        // The dictionary is one gs sets as its rendering.
        EXPECT_EQ(RenderPixel(crd + " setcolorrendering 0 0 1 1 rectfill showpage\n").size(), 3u);
    }
    // The text starts non-empty to show that a refused handle leaves the caller's string as it
    // was.
    std::string text = "kept";
    EXPECT_EQ(CEGetPostScriptCSA(0, &text), lc::kErrBadHandle);
    EXPECT_EQ(text, "kept");
}
