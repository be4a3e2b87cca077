/*
 * Tests the helper that runs a filter library over an image and collects its output, messages and
 * errors in an EffectRun. The library is the probe filter, whose behaviour is set before a run and
 * whose log is read after it through a pointer into its static state. The fixture therefore keeps
 * its own dlopen reference for the whole test.
 */
#include "platform/filterhost/HostTestSupport.h"

#include "platform/filterhost/tests/ProbeFilter.h"
#include "platform/filterhost/tests/ProbeLibrary.h"
#include "platform/win/ModalResponder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

using lc::testpaths::ProbeLibrary;

using namespace lc::filterhost;
using namespace lc::filterhost::testing;
using lc::filterhost::probe::ProbeState;
using lc::image::PixelMode;

// Loads the probe and clears its state and the modal responders, which would otherwise carry over
// between tests in one process.
class Support : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Held open so that the probe's state survives the helper's own load and unload.
        m_probe = dlopen(ProbeLibrary().c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_probe, nullptr) << dlerror();
        // The symbol is exported with C linkage, so its plain name finds it. The returned pointer
        // is valid while m_probe keeps the library loaded.
        probe = reinterpret_cast<ProbeState* (*)()>(dlsym(m_probe, "ProbeStateOf"))();
        *probe = ProbeState{};
        lc::win::ResetModalResponders();
    }
    void TearDown() override
    {
        lc::win::ResetModalResponders();
        // gtest runs TearDown even after a failed assertion in SetUp, so the handle can still be
        // null here.
        if (m_probe)
            dlclose(m_probe);
    }

    ProbeState* probe = nullptr;

private:
    void* m_probe = nullptr;
};

TEST_F(Support, RunsALibraryOverAnImageWithSettings)
{
    probe->useScripting = true;
    const lc::image::Image input = MakeImage(5, 4, PixelMode::Rgb);
    const EffectRun run = RunEffect(ProbeLibrary(), input, {"Levl=9"});
    ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(run.messages.empty());
    ASSERT_EQ(run.output.pixels.size(), input.pixels.size());
    // The probe's default mode inverts each byte, so an input of 10 comes out as 245.
    EXPECT_EQ(run.output.pixels[7], 255 - input.pixels[7]);
    EXPECT_EQ(probe->readLog, (std::vector<std::string>{"Levl=9"}));
    // The probe writes a descriptor at finish when useScripting is set, and that is what the run
    // reports as recorded.
    EXPECT_TRUE(run.run.hasRecorded);
}

TEST_F(Support, CapturesTheMessageBoxesOfTheRun)
{
    probe->showMessage = true;
    const EffectRun run = RunEffect(ProbeLibrary(), SolidImage(3, 3, PixelMode::Grey, 9));
    ASSERT_EQ(run.hostError, lc::kNoErr) << run.error;
    // The filter's own answer is kept apart from hostError, which stays kNoErr.
    EXPECT_EQ(run.result, lc::filter::kFilterResultReported);
    ASSERT_EQ(run.messages.size(), 1u);
    // The probe passes its text in GBK, and these bytes differ from the ones it passes, so the
    // captured message must have been converted.
    EXPECT_NE(run.messages[0].find("\xe6\xb5\x8b\xe8\xaf\x95"), std::string::npos) << run.messages[0];
}

TEST_F(Support, LoadAndSettingErrorsComeBackAsHostErrors)
{
    const lc::image::Image input = MakeImage(2, 2, PixelMode::Grey);
    EffectRun run = RunEffect("/nonexistent/libx.so", input);
    EXPECT_EQ(run.hostError, kErrFilterLoad);
    EXPECT_FALSE(run.error.empty());
    run = RunEffect(ProbeLibrary(), input, {"Levl=high"});
    EXPECT_EQ(run.hostError, kErrFilterBadOption);
    // A setting that cannot be parsed stops the run before any selector reaches the filter.
    EXPECT_TRUE(probe->calls.empty());
}

TEST(SupportPaths, FilterNamesAreFoundInTheBuildsFilterFolder)
{
    const std::string path = FilterLibraryPath("gurvesta");
    // Just the tail is compared, since the leading folder depends on where the build lives.
    EXPECT_NE(path.find("/filters/libgurvesta.so"), std::string::npos) << path;
}

}  // namespace
