/*
 * Hands out stand-alone objects made from one template, Unserved, which refuses each call with the
 * same code, and answers separately whether the print-settings interface may be used now.
 */
#include "plugins/interfaces/OpaqueInterfaces.h"

#include "plugins/commands/HandlerFrame.h"

#include "storyeditor/StoryWindow.h"
#include "tools/ToolState.h"

#include <new>

namespace {

template <class Iface>
class Unserved final : public Iface {
public:
    void Release(std::int32_t flags) override
    {
        // Only bit 0 destroys the object; Release(0) leaves it alive.
        if (flags & 1)
            delete this;
    }
    lc::ErrCode Call(std::int32_t, void*) override { return kErrNotSupported; }
};

}  // namespace

DocSettingsIface* MakeDocSettingsInterface() { return new (std::nothrow) Unserved<DocSettingsIface>; }

BrowserChooserIface* MakeBrowserChooserInterface()
{
    return new (std::nothrow) Unserved<BrowserChooserIface>;
}

PlacedImageIface* MakePlacedImageInterface() { return new (std::nothrow) Unserved<PlacedImageIface>; }

// FIXME(plug-in windows): the plug-in manager has no window classes yet.
PluginWindowIface* MakePluginWindowInterface()
{
    return new (std::nothrow) Unserved<PluginWindowIface>;
}

lc::ErrCode DocSettingsAvailability()
{
    // The story editor is tested first, so 7231 wins when no publication is open either.
    if (IsStoryEditorActive())
        return kErrNotInStoryEditor;
    if (CurrentToolState() == 1)
        return kErrNotAvailable;
    return lc::kNoErr;
}
