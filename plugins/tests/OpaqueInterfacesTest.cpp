// Interfaces 102 and 2001 through the interface manager: handed out, every slot 7206, and 102
// answering its availability test.
#include "plugins/interfaces/OpaqueInterfaces.h"

#include "plugins/InterfaceManager.h"
#include "plugins/commands/HandlerFrame.h"

#include "tools/ToolState.h"

#include <gtest/gtest.h>

namespace {

TEST(OpaqueInterfaces, HandedOutWithTheirTestAndEverySlotUnserved)
{
    ProgInterfaceManager manager;
    const std::int16_t was = CurrentToolState();
    struct Case {
        std::int16_t toolState;
        lc::ErrCode settings;
    };
    for (const Case c : {Case{1, kErrNotAvailable}, Case{3, lc::kNoErr}}) {
        CurrentToolState() = c.toolState;
        void* object = nullptr;
        EXPECT_EQ(manager.GetInterface(kIfaceDocSettings, &object), c.settings) << c.toolState;
        ASSERT_NE(object, nullptr) << "handed out even when it may not be used now";
        EXPECT_EQ(static_cast<DocSettingsIface*>(object)->Call(1, nullptr), kErrNotSupported);
        EXPECT_EQ(manager.ReleaseInterface(kIfaceDocSettings, object), lc::kNoErr);

        object = nullptr;
        ASSERT_EQ(manager.GetInterface(kIfacePlacedImage, &object), lc::kNoErr);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(static_cast<PlacedImageIface*>(object)->Call(3, nullptr), kErrNotSupported);
        EXPECT_EQ(manager.ReleaseInterface(kIfacePlacedImage, object), lc::kNoErr);
    }
    CurrentToolState() = was;
}

}  // namespace
