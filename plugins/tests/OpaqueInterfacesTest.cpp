// Interfaces 102 and 2001 through the interface manager: handed out, every slot 7206, and 102
// answering its availability test.
#include "plugins/interfaces/OpaqueInterfaces.h"

#include "plugins/InterfaceManager.h"
#include "plugins/commands/HandlerFrame.h"
#include "plugins/tests/ScriptProgramSupport.h"

#include "tools/ToolState.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Asks the interface manager for both interfaces in two tool states, calls one slot on each object
// and releases it, then repeats the use from inside lc65k through a test Addition. GetInterface
// can return an error and still fill in the object, so its result and the pointer are checked
// separately. The tool state is global and decides whether the settings interface may be used.
TEST(OpaqueInterfaces, HandedOutWithTheirTestAndEverySlotUnserved)
{
    ProgInterfaceManager manager;
    const std::int16_t was = CurrentToolState();
    struct Case {
        std::int16_t toolState;
        lc::ErrCode settings;
    };
    // State 1 makes the settings interface answer kErrNotAvailable and state 3 lets it through;
    // the placed-image interface must succeed in both.
    for (const Case c : {Case{1, kErrNotAvailable}, Case{3, lc::kNoErr}}) {
        CurrentToolState() = c.toolState;
        void* object = nullptr;
        EXPECT_EQ(manager.GetInterface(kIfaceDocSettings, &object), c.settings) << c.toolState;
        ASSERT_NE(object, nullptr) << "handed out even when it may not be used now";
        EXPECT_EQ(static_cast<DocSettingsIface*>(object)->Call(1, nullptr), kErrNotSupported);
        // The release is due after a refusal as well, since the object was handed out all the
        // same.
        EXPECT_EQ(manager.ReleaseInterface(kIfaceDocSettings, object), lc::kNoErr);

        // Cleared so that the null check below tests this request and not the pointer just
        // released.
        object = nullptr;
        ASSERT_EQ(manager.GetInterface(kIfacePlacedImage, &object), lc::kNoErr);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(static_cast<PlacedImageIface*>(object)->Call(3, nullptr), kErrNotSupported);
        EXPECT_EQ(manager.ReleaseInterface(kIfacePlacedImage, object), lc::kNoErr);
    }
    CurrentToolState() = was;
}

// The test Addition that goes through them (and the private-data commands) from the running
// program: refused by interface 102's test without a publication, every check passed with one.
class ProbeAddition : public pluginstest::ScriptProgram {};

TEST_F(ProbeAddition, TheInterfacesAnswerAnAdditionAsPromised)
{
    namespace fs = std::filesystem;
    const fs::path folder = m_root / "data" / "lc65k" / "additions";
    fs::create_directories(folder);
    fs::copy_file(lc::testpaths::BuildPath("lib/lc65k/testadditions/LCProbe.add"),
                  folder / "LCProbe.add");
    // This replaces the whole mode of the copy, leaving read and write for the owner whatever the
    // built library had.
    fs::permissions(folder / "LCProbe.add", fs::perms::owner_read | fs::perms::owner_write);
    const pluginstest::Outcome none = Script("invokeaddition \"LCProbe\"\n");
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.err, "line 1: 7215\n");
    // The script writes no private data itself, so the entry that the query finds under PRBE was
    // left by the Addition.
    const pluginstest::Outcome open = Script("new 1\ninvokeaddition \"LCProbe\"\n"
                                             "privatedata3? \"PRBE\" \"\" 24 -2\n");
    EXPECT_EQ(open.exitCode, 0) << open.err;
    EXPECT_EQ(open.out, "1,PRBE,NOTE,1,0,11,24,0\n");
}

}  // namespace
